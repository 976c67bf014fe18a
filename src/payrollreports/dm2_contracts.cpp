/*
 * Keeps contract kinds and their payments as a master and detail pair of datasets, with
 * calculation rules hung on field changes and on posting. Scrolling to another kind reloads the
 * payments; changing the paid amount or the expense percentage works out tax and contributions,
 * and posting derives the totals from them. Two read-only queries and an in-memory table give the
 * month's views of the same payments. Payments live in pdd_gi as the rows with gioz=3, so
 * statements on that table need this condition to leave other rows alone.
 */
#include "payrollreports/dm2_contracts.h"

#include "core/errors.h"
#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "payroll/siderules.h"
#include "payrollreports/returnrows.h"
#include "shell/dm1shell.h"

namespace kovra::payrollreports {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::Sql;

namespace {

// The message in expensePercentText spells out the same five values, so a change here needs one
// there.
constexpr int KnownPercents[] = {0, 25, 30, 50, 60};
constexpr const char* PaymentAmounts[] = {"isplateno", "pio", "zdrav", "persdan", "odbitoci", "bruto", "danos"};

Currency denars(qint64 n) { return Currency::fromUnits(n); }

} // namespace

// Compares exact amounts, so 25 is accepted and 25.5 is not.
bool knownExpensePercent(const Currency& ptrosok)
{
    for (int p : KnownPercents)
        if (ptrosok == denars(p))
            return true;
    return false;
}

QString expensePercentText()
{
    return QStringLiteral("Процентот на признаени трошоци може да биде 0, 25, 30, 50 или 60");
}

// The connection is set before the setup methods run. The kinds come before the payments, whose
// session handler reads the current kind.
Dm2Contracts::Dm2Contracts(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll)
    : m_conn(conn), m_shell(shell), m_payroll(payroll)
{
    for (data::Query* q : {&Qdog_delo1, &Qdog_delo2, &Qdog_delo3, &Qdog_delo4})
        q->setConnection(&conn);
    setUpKinds();
    setUpPayments();
    setUpViews();
}

data::Session Dm2Contracts::session() const { return m_shell.activation.current(); }

data::WriteRule Dm2Contracts::writeRule() const { return returnWriteRule(session()); }

// The kinds go first, because the payments are selected by the vid of the kind that is current
// after reopening.
void Dm2Contracts::reopenAll()
{
    data::reopen(Qdog_delo1, {{"kcg", session().kcg()}});
    reopenPayments();
}

void Dm2Contracts::reopenPayments()
{
    data::reopen(Qdog_delo2, {{"kcg", session().kcg()}, {"vid", data::text(Qdog_delo1, "vid")}});
}

// ---------------------------------------------------------------- kinds

void Dm2Contracts::setUpKinds()
{
    data::Query& q = Qdog_delo1;
    q.setObjectName(QStringLiteral("Qdog_delo1"));
    // Sorting by the numeric value puts kind 10 after kind 9; the text itself decides between
    // equal numbers.
    q.setSql(QStringList{QStringLiteral("select * from pdd_givid"), QStringLiteral("where kcg=:kcg"),
                         QStringLiteral("order by cast(vid as unsigned), vid")});
    q.setUpdatingTable(QStringLiteral("pdd_givid"));
    q.setKeyFields(QStringLiteral("idpdd_givid"));
    // The rule is asked for at the time of writing, so it follows the session and isn't fixed at
    // setup.
    q.setWriteRule([this] { return writeRule(); });
    q.addDataField(QStringLiteral("vid"), FieldType::String, 5);
    q.addDataField(QStringLiteral("opis"), FieldType::String, 45);
    q.addDataField(QStringLiteral("kod"), FieldType::String, 8);
    q.addDataField(QStringLiteral("programa"), FieldType::String, 5);
    q.addDataField(QStringLiteral("konto"), FieldType::String, 10);
    q.addDataField(QStringLiteral("bezprid"), FieldType::Integer);
    q.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "kcg")->setAsString(s.kcg());
        F(ds, "kod")->setAsString(QStringLiteral("08"));
        F(ds, "bezprid")->setAsInteger(0);
    };
    // Only deleteKind removes a kind: its payments go with it.
    q.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };
    // Keeps the payments in step with the current kind. While they are closed nothing is loaded,
    // so opening the kinds for the first time doesn't open the payments early.
    q.afterScroll = [this](Dataset&) {
        if (Qdog_delo2.isActive())
            reopenPayments();
    };
    m_shell.activation.followDataset(&q, [](data::Query& kinds, const data::Session& s) {
        kinds.setParam(QStringLiteral("kcg"), s.kcg());
    });
}

// Inserts the kind with SQL and then reopens the datasets and moves to the new row. Returns the
// number given to it, as text.
QString Dm2Contracts::addKind()
{
    const data::Session s = session();
    QString vid;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // Checked inside the transaction and before a number is claimed, so a refused write uses
        // up nothing.
        data::guardWrite(c, writeRule());
        // Numbers are counted separately for each kcg. The query supplies the highest number in
        // the table, compared as a number because vid is text and "9" would otherwise rank above
        // "10".
        const qint64 n = data::claimNumber(c, QStringLiteral("pdd_givid:") + s.kcg(),
                                           Sql("select max(cast(vid as unsigned)) from pdd_givid where kcg=?", {s.kcg()}));
        vid = QString::number(n);
        c.exec(Sql("insert into pdd_givid (knig, client, godina, kcg, vid, kod, bezprid) values (?,?,?,?,?,'08',0)",
                   {s.knig, s.client, s.godina, s.kcg(), vid}));
    });
    reopenAll();
    Qdog_delo1.locate(QStringLiteral("vid"), vid);
    return vid;
}

// Returns false, with nothing deleted, when there is no kind or the user may not delete whole
// documents; the second case is also reported if a status callback is set.
bool Dm2Contracts::deleteKind()
{
    if (!data::hasRows(Qdog_delo1))
        return false;
    if (!m_shell.wholeDocument()) {
        if (m_payroll.materialStatus)
            m_payroll.materialStatus(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return false;
    }
    const data::Session s = session();
    // Read before the deletes, since the dataset is reopened afterwards and will stand on another
    // kind.
    const QString vid = data::text(Qdog_delo1, "vid");
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, writeRule());
        // Payments and kind go in one transaction, so a failure can't leave payments without their
        // kind.
        c.exec(Sql("delete from pdd_gi where (kcg=?) and (gioz=3) and (vid=?)", {s.kcg(), vid}));
        c.exec(Sql("delete from pdd_givid where (kcg=?) and (vid=?)", {s.kcg(), vid}));
    });
    reopenAll();
    return true;
}

// Flips the flag and recalculates the kind's payments. The flag is posted first because
// presmetaj_dog reads it from the kind's row, and the payments would otherwise be worked out with
// the old value.
void Dm2Contracts::toggleBezprid()
{
    if (!data::hasRows(Qdog_delo1))
        return;
    data::putPosted(Qdog_delo1, "bezprid", data::number(Qdog_delo1, "bezprid") == 1 ? 0 : 1);
    data::eachRow(Qdog_delo2, [this](Dataset& ds) {
        if (!data::startEdit(ds))
            return false;
        presmetaj_dog();
        ds.post();
        return true;
    });
}

// Goes from the current row to the end, not from the first row, and stops at a row that can't be
// edited. Posting runs the payment rules again, so the totals are derived anew, while tax and
// contributions keep their stored values.
void Dm2Contracts::repostFromCurrent()
{
    Dataset& q = Qdog_delo2;
    if (!data::hasRows(q))
        return;
    for (; !q.eof(); q.next()) {
        if (!data::startEdit(q))
            return;
        q.post();
    }
}

// ---------------------------------------------------------------- payments

void Dm2Contracts::setUpPayments()
{
    data::Query& q = Qdog_delo2;
    setUpReturnRows(q, "Qdog_delo2",
                    {QStringLiteral("select * from pdd_gi"), QStringLiteral("where (kcg=:kcg) and (gioz=3) and (vid=:vid)"),
                     QStringLiteral("order by data, idpdd_gi")},
                    [this] { return writeRule(); });
    // The fields are declared before the handlers further down are attached, as those look them up
    // by name.
    for (const char* f : PaymentAmounts)
        q.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    q.addDataField(QStringLiteral("ptrosok"), FieldType::Currency)->setDisplayFormat(QStringLiteral("0"));
    for (const char* f : {"srab", "sfirma", "status"})
        q.addDataField(QLatin1String(f), FieldType::Integer);
    q.addDataField(QStringLiteral("data"), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yy"));
    for (const auto& [f, size] : {std::pair{"baraj", 20}, {"imeprez", 40}, {"embg", 18}, {"smetka", 25}, {"opis", 45},
                                  {"viddog", 5}, {"csifra", 20}, {"zbirno", 100}})
        q.addDataField(QLatin1String(f), FieldType::String, size);
    // The texts are cleared last, after srab and sfirma are set, so nothing their handlers may
    // have filled in stays in a new row. For the same reason zbirno comes after imeprez, whose
    // handler writes it.
    q.onNewRecord = [this](Dataset& ds) {
        seedReturnRow(ds, session(), 3);
        F(ds, "vid")->setAsString(data::text(Qdog_delo1, "vid"));
        F(ds, "data")->setAsDate(today());
        for (const char* f : PaymentAmounts)
            F(ds, f)->setAsCurrency(Currency());
        F(ds, "ptrosok")->setAsCurrency(Currency());
        F(ds, "sfirma")->setAsInteger(0);
        F(ds, "srab")->setAsInteger(0);
        F(ds, "status")->setAsInteger(9);
        F(ds, "viddog")->setAsString(QStringLiteral("1"));
        for (const char* f : {"baraj", "imeprez", "embg", "smetka", "opis", "csifra", "zbirno"})
            F(ds, f)->setAsString(QString());
    };
    // A new payment needs a kind to belong to.
    q.beforeInsert = [this](Dataset& ds) {
        if (!data::hasRows(Qdog_delo1))
            ds.abortSilently();
    };
    // Refuses an unknown percentage, then derives the totals from the amounts. Paid 9000 with pio
    // 500, zdrav 200 and persdan 1000 gives odbitoci 700, bruto 10700 and danos 10000.
    q.beforePost = [](Dataset& ds) {
        if (!knownExpensePercent(F(ds, "ptrosok")->asCurrency()))
            throw core::KovraError(expensePercentText());
        const Currency odbitoci = F(ds, "pio")->asCurrency() + F(ds, "zdrav")->asCurrency();
        const Currency bruto = F(ds, "isplateno")->asCurrency() + odbitoci + F(ds, "persdan")->asCurrency();
        F(ds, "odbitoci")->setAsCurrency(odbitoci);
        F(ds, "bruto")->setAsCurrency(bruto);
        F(ds, "danos")->setAsCurrency(bruto - odbitoci);
    };
    F(q, "isplateno")->onChange = [this](Field&) { presmetaj_dog(); };
    F(q, "ptrosok")->onChange = [this](Field&) { presmetaj_dog(); };
    // Recognised expenses belong to author contracts only.
    F(q, "viddog")->onChange = [](Field& f) {
        Field* p = F(*f.dataset(), "ptrosok");
        // Written just when it isn't zero already; the change then sets off the percentage's own
        // handler, which recalculates the payment.
        if (f.asString().trimmed() != QLatin1String("2") && p->asCurrency() != Currency())
            p->setAsCurrency(Currency());
    };
    F(q, "srab")->onChange = [this](Field& f) { employeeChanged(f); };
    // imeprez is last in the list because its handler builds zbirno from embg, which should be
    // filled by then.
    F(q, "sfirma")->onChange = [this](Field& f) { fillPayee(f, m_conn, session(), {"embg", "smetka", "imeprez"}); };
    m_shell.activation.followDataset(&q, [this](data::Query& payments, const data::Session& s) {
        payments.setParam(QStringLiteral("kcg"), s.kcg());
        payments.setParam(QStringLiteral("vid"), data::text(Qdog_delo1, "vid"));
    });
    F(q, "imeprez")->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        // Combines the name and embg as they are at this moment, joined by #, converts the text
        // and cuts it to the field's 100 characters. A later change of embg alone doesn't refresh
        // it.
        F(ds, "zbirno")->setAsString(core::mb_en2(f.asString() + u'#' + F(ds, "embg")->asString()).left(100));
    };
}

// Works on the current payment, which must be open for editing. It copies the inputs to a plain
// row, lets the payroll rule calculate, and writes back three amounts; the totals wait for the
// post.
void Dm2Contracts::presmetaj_dog()
{
    Dataset& ds = Qdog_delo2;
    payroll::ServiceContract row;
    row.isplateno = F(ds, "isplateno")->asCurrency();
    row.ptrosok = F(ds, "ptrosok")->asCurrency();
    // An unknown percentage is refused on post; nothing is worked out from it.
    if (!knownExpensePercent(row.ptrosok))
        return;
    // The flag belongs to the kind, so it is read from the kind's current row and applies to all
    // of its payments.
    row.bezprid = data::number(Qdog_delo1, "bezprid") == 1;
    row.persdan = F(ds, "persdan")->asCurrency();
    payroll::presmetajDog(row);
    // These three fields have no change handler here, so writing them doesn't start the
    // calculation again.
    F(ds, "persdan")->setAsCurrency(row.persdan);
    F(ds, "pio")->setAsCurrency(row.pio);
    F(ds, "zdrav")->setAsCurrency(row.zdrav);
}

// Fills the payee from the employee register. The key is kn_cli, # and the employee number, so
// employee 17 ends in "#17". It is stored even when no such employee is found, and the payee's
// fields then stay as they were.
void Dm2Contracts::employeeChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString csifra = session().kn_cli() + u'#' + QString::number(f.asInteger());
    F(ds, "csifra")->setAsString(csifra);
    data::ResultSet rs = m_conn.query(
        Sql("select concat(ime,' ',prezime), mbroj, transakciona from pl_rab where csifra=?", {csifra}));
    if (!rs.next())
        return;
    // Cut to the declared field sizes. embg is set before imeprez, as the name's handler puts both
    // into zbirno.
    F(ds, "embg")->setAsString(rs.text(1).left(18));
    F(ds, "smetka")->setAsString(rs.text(2).left(25));
    F(ds, "imeprez")->setAsString(rs.text(0).left(40));
}

// ---------------------------------------------------------------- the month's views

void Dm2Contracts::setUpViews()
{
    Qdog_delo4.setObjectName(QStringLiteral("Qdog_delo4"));
    // One row per code, contract type, person, percentage and status, so a person with payments at
    // 25 and 50 percent appears twice. The name isn't part of the grouping: differently spelled
    // names still make one row and max picks one of them. Groups whose paid sum isn't positive are
    // left out.
    Qdog_delo4.setSql(QStringList{
        QStringLiteral("select b.kod, a.viddog, a.embg, max(a.imeprez) as imeprez, a.ptrosok, a.status,"
                       " sum(a.pio) as pio, sum(a.zdrav) as zdrav, sum(a.persdan) as persdan,"
                       " sum(a.isplateno) as isplateno from pdd_gi a"),
        QStringLiteral("join pdd_givid b on (b.kcg=a.kcg) and (b.vid=a.vid)"),
        QStringLiteral("where (a.kcg=:kcg) and (a.gioz=3) and (a.data between :od and :do)"),
        QStringLiteral("group by b.kod, a.viddog, a.embg, a.ptrosok, a.status having sum(a.isplateno)>0"),
        QStringLiteral("order by b.kod, a.viddog, a.embg, a.ptrosok, a.status")});
    Qdog_delo4.setReadOnly(true);
    Qdog_delo4.addCalculatedField(QStringLiteral("opis_dog"), FieldType::String, 20);
    Qdog_delo4.onCalcFields = [](Dataset& ds) {
        const QString v = F(ds, "viddog")->asString().trimmed();
        // A type other than 1, 2 or 3 gets an empty description.
        F(ds, "opis_dog")->setAsString(v == u"1"   ? QStringLiteral("Договор на дело")
                                       : v == u"2" ? QStringLiteral("Авторски договор")
                                       : v == u"3" ? QStringLiteral("Друг договор")
                                                   : QString());
    };

    Qdog_delo3.setObjectName(QStringLiteral("Qdog_delo3"));
    // Payments without an employee number count as number 0, so all of them fall into one row.
    Qdog_delo3.setSql(QStringList{
        QStringLiteral("select coalesce(srab,0) as srab, max(csifra) as csifra, sum(isplateno) as isplateno from pdd_gi"),
        QStringLiteral("where (kcg=:kcg) and (gioz=3) and (data between :od and :do)"),
        QStringLiteral("group by coalesce(srab,0) having sum(isplateno)>0"), QStringLiteral("order by srab")});
    Qdog_delo3.setReadOnly(true);

    Mdog_delo.setObjectName(QStringLiteral("Mdog_delo"));
    Mdog_delo.addFieldDef(QStringLiteral("sifra"), FieldType::Integer);
    Mdog_delo.addFieldDef(QStringLiteral("ime"), FieldType::String, 25);
    Mdog_delo.addFieldDef(QStringLiteral("prezime"), FieldType::String, 30);
    for (const char* f : {"isplateno", "limit", "osnovica", "bruto", "pio", "zdravstvo", "persdan", "pd"})
        Mdog_delo.addFieldDef(QLatin1String(f), FieldType::Currency);
    Mdog_delo.createTable();
}

// The last day is found by going a month forward and a day back, which copes with months of any
// length: for February 2024 the range ends on the 29th. The month must be 1 to 12, or the dates
// are invalid.
void Dm2Contracts::openMonth(int month)
{
    const QDate od(session().godina, month, 1);
    data::reopen(Qdog_delo4, {{"kcg", session().kcg()}, {"od", od}, {"do", od.addMonths(1).addDays(-1)}});
}

// Rebuilds the in-memory listing, one row per employee number with a positive sum in the month.
// Names come from the register, and the payroll columns from the open payroll if it is of the
// right kind and has that employee.
void Dm2Contracts::fillEmployeeListing(int month)
{
    data::MemTable& m = Mdog_delo;
    m.emptyTable();
    const Currency limit = data::amount(m_payroll.Qpl_mpar, "minplata");
    // Payroll figures are shown just for a payroll whose obvrska is 201; for others these columns
    // stay zero.
    const bool paidAfterTax = data::text(m_payroll.Qplata1, "obvrska") == QLatin1String("201");
    const QDate od(session().godina, month, 1);
    data::Query& q = Qdog_delo3;
    data::reopen(q, {{"kcg", session().kcg()}, {"od", od}, {"do", od.addMonths(1).addDays(-1)}});
    for (q.first(); !q.eof(); q.next()) {
        const int srab = F(q, "srab")->asInteger();
        const Currency isplateno = F(q, "isplateno")->asCurrency();
        m.append();
        F(m, "sifra")->setAsInteger(srab);
        // Set to zero first, so that a row with no match in the payroll shows 0 and not null.
        for (const char* f : {"osnovica", "bruto", "pio", "zdravstvo", "persdan"})
            F(m, f)->setAsCurrency(Currency());
        // Number 0 stands for the payments without an employee, so there is no name to look up.
        if (srab > 0) {
            data::ResultSet rs = m_conn.query(
                Sql("select ime, prezime from pl_rab where csifra=?", {F(q, "csifra")->asString()}));
            if (rs.next()) {
                F(m, "ime")->setAsString(rs.text(0).left(25));
                F(m, "prezime")->setAsString(rs.text(1).left(30));
            }
        }
        F(m, "isplateno")->setAsCurrency(isplateno);
        // The paid sum is what remains after 10 percent, so a ninth of it is the tax: 9000 paid
        // gives 1000, which is 10 percent of 10000. The division is done in the exact type and
        // rounded once at the end.
        F(m, "pd")->setAsCurrency(payroll::rounded(payroll::Exact(isplateno) / payroll::Exact(9)));
        F(m, "limit")->setAsCurrency(limit);
        // The search runs just when the payroll is open, and it moves that dataset's current row,
        // which isn't put back afterwards.
        if (paidAfterTax && srab > 0 && m_payroll.Qplata2.isActive() && m_payroll.Qplata2.locate(QStringLiteral("sifra"), srab)) {
            data::Dataset& p = m_payroll.Qplata2;
            F(m, "bruto")->setAsCurrency(F(p, "plata_vkup")->asCurrency());
            F(m, "pio")->setAsCurrency(F(p, "pio1")->asCurrency());
            F(m, "zdravstvo")->setAsCurrency(F(p, "zdrav1")->asCurrency());
            F(m, "persdan")->setAsCurrency(F(p, "persdan")->asCurrency());
        }
        m.post();
    }
    q.close();
    m.first();
}

} // namespace kovra::payrollreports
