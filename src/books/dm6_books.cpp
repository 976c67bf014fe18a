/*
 * Keeps one client-year's income and expense book in memory datasets and hands each write of it to
 * the service object that book() makes. The months lead: the current month selects the income
 * lines of every unit and the unit rows, and the current unit row selects its expense lines.
 * Saving or deleting an expense line brings back new unit totals, which wait in m_pendingTotals
 * until the line's own operation is over and are then shown in the unit row. Carrying, copying and
 * analysis read further queries bound to the session's scope, and the goods documents supply
 * figures that putIncome can write into an income line. The book has to be opened with openBook
 * before any of this, since the other methods start from the selected month or from rows already
 * open.
 */
#include "books/dm6_books.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "goods/registers/dm1_registers.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

namespace kovra::books {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::Sql;

namespace {

using data::F;
using data::editing;
using data::startEdit;

// A code kept in its Latin capital form: written only when it differs, so
// the change that runs again on the new value stops.
bool toLatinCode(Field& f)
{
    // The conversion must give back its own result unchanged; otherwise each assignment would
    // start another one.
    const QString key = core::mb_en2(f.asString());
    if (key == f.asString())
        return false;
    // Assigning runs the field's change handler again, nested in this call. The nested run does
    // the rest of the work with the converted code, so a caller that gets true leaves at once and
    // does not look things up twice.
    f.setAsString(key);
    return true;
}

// Columns of a line read from its kind (the tenant's first kind of the code).
QString kindColumn(const char* column, const char* alias)
{
    // A scalar subquery and not a join: with two kinds of the same code a join would return the
    // line twice, while this takes the one with the lowest red. Both arguments are pasted into the
    // SQL text, so pass only literals.
    return QStringLiteral("(select t.%1 from es_trosvid t where t.knig=a.knig and t.vid_tros=a.vid_tros"
                          " order by t.red, t.ides_trosvid limit 1) as %2")
        .arg(QLatin1String(column), QLatin1String(alias));
}

// Units are keyed by book and client joined with '#': knig 12 and client 3 read the units stored
// under '12#3'. The outer table must carry the alias a, as in the other fragments here.
const char* const UnitName = "(select e.opis_edin from edinici e where e.kn_cli=concat(a.knig,'#',a.client)"
                             " and e.edin=a.edin order by e.idedinici limit 1) as opis_edin";
// The three parameters are filled by bindScope, or by the master row's fields of the same names
// where the query is a detail.
const char* const Scope = "(a.knig=:knig) and (a.client=:client) and (a.godina=:godina)";
// This and IsExpense test with exists, so duplicate kinds do not multiply a line. A code marked
// both prih=1 and tros=1 passes both tests, and a code absent from the kinds passes neither,
// though its amounts still count in the sums of the analyses.
const char* const IsIncome =
    "exists (select 1 from es_trosvid t where t.knig=a.knig and t.vid_tros=a.vid_tros and t.prih=1)";
const char* const IsExpense =
    "exists (select 1 from es_trosvid t where t.knig=a.knig and t.vid_tros=a.vid_tros and t.tros=1)";
// Used without a test of the kind, so one row holds the income and the expenses of its group
// together, as calcProfit needs.
const char* const Sums = "sum(a.promet1) as promet1, sum(a.promet2) as promet2, sum(a.prihod1) as prihod1,"
                         " sum(a.prihod2) as prihod2, sum(a.rashod1) as rashod1, sum(a.rashod2) as rashod2,"
                         " sum(a.ddv) as ddv";

// razlika1 (white profit, the VAT of white expenses added back) and
// razlika2 (grey profit) of a row of sums.
void addProfit(Query& q)
{
    // These fields stay empty unless the query's onCalcFields also calls calcProfit, and
    // calcProfit needs them declared first.
    q.addCalculatedField(QStringLiteral("razlika1"), FieldType::Currency);
    q.addCalculatedField(QStringLiteral("razlika2"), FieldType::Currency);
}
void calcProfit(Dataset& ds)
{
    // With prihod1 1000, rashod1 118 and ddv 18 the result is 1000 + 18 - 118 = 900: the expense
    // counts at 100, without its VAT.
    F(ds, "razlika1")->setAsCurrency(F(ds, "prihod1")->asCurrency() + F(ds, "ddv")->asCurrency()
                                     - F(ds, "rashod1")->asCurrency());
    // No VAT is added back here, because ddv is worked out from rashod1 alone.
    F(ds, "razlika2")->setAsCurrency(F(ds, "prihod2")->asCurrency() - F(ds, "rashod2")->asCurrency());
}

} // namespace

Dm6Books::Dm6Books(data::Connection& conn, shell::Dm1Shell& shell)
    : kvif(conn, shell, Qes_trosvid), knslag(conn), m_conn(conn), m_shell(shell)
{
    // The casts give the list one element type: the three queries written through the service are
    // of a derived class, and a braced list of mixed pointer types would not compile.
    for (Query* q : {&Qes_trosvid, &Qes_mesec, static_cast<Query*>(&Qes_mesedint), static_cast<Query*>(&Qes_prih2),
                     static_cast<Query*>(&Qes_trosok), &Qes_pprihod, &Qes_ptrosok, &Qes_analiza1, &Qes_analiza2,
                     &Qes_kart1, &Qes_analiza3, &Q_nabp1, &Qreal_belo, &Q_real1, &Qreal_sivo})
        q->setConnection(&conn);
    setUpKinds();
    setUpMonths();
    setUpLines();
    setUpReviews();
    setUpGoods();
}

// The session the rows were entered in (the hub's): a line still being
// edited is posted as its dataset closes during a switch, and is written to
// the client-year it belongs to, under that year's lock.
IncomeBook Dm6Books::book() const { return IncomeBook(m_conn, m_shell.activation.current()); }

QString Dm6Books::monthName(int mesec) const
{
    // Months count from 1 and the list from 0, so month 3 reads entry 2. Any number outside 1 to
    // 12, such as the 0 of a month not selected, gives an empty name.
    return mesec >= 1 && mesec <= 12 ? monthNames.value(mesec - 1) : QString();
}

void Dm6Books::bindScope(Query& q) const
{
    // Only knig is taken for granted in the query; client and godina are set where the SQL has
    // them. The kinds, for instance, are kept per knig and have neither.
    const Session s = m_shell.scope();
    q.setParam(QStringLiteral("knig"), s.knig);
    if (q.findParam(QStringLiteral("client")))
        q.setParam(QStringLiteral("client"), s.client);
    if (q.findParam(QStringLiteral("godina")))
        q.setParam(QStringLiteral("godina"), s.godina);
}

QString Dm6Books::unitName(const QString& edin) const
{
    // Picks the unit by the same key and order as the UnitName fragment, so the name shown while a
    // code is typed agrees with the one read back at the next refresh.
    const Session s = m_shell.scope();
    return m_conn
        .scalar(Sql("select opis_edin from edinici where kn_cli=? and edin=? order by idedinici limit 1",
                    {s.kn_cli(), edin}))
        .toString();
}

QString Dm6Books::partnerName(const QString& cfirma) const
{
    // The query has no tenant condition of its own; cfirma must already be the full partner code
    // that the session builds from the short number.
    return m_conn.scalar(Sql("select fir_ime from firmi where cfirma=?", {cfirma})).toString();
}

// ------------------------------------------------------------------ kinds

void Dm6Books::setUpKinds()
{
    Qes_trosvid.setObjectName(QStringLiteral("Qes_trosvid"));
    // The same order as in kindColumn, so the first row of a code here is also the row whose
    // columns the line queries show.
    Qes_trosvid.setSql(QStringList{"select * from es_trosvid", "where (knig=:knig)", "order by red, ides_trosvid"});
    Qes_trosvid.setUpdatingTable(QStringLiteral("es_trosvid"));
    Qes_trosvid.setKeyFields(QStringLiteral("ides_trosvid"));
    // A new kind starts as an expense and, with red 100, sorts after the kinds that have lower
    // numbers. Its lines therefore appear among the expenses until tros and prih are changed.
    Qes_trosvid.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(m_shell.scope().knig);
        F(ds, "red")->setAsInteger(100);
        F(ds, "tros")->setAsInteger(1);
        F(ds, "prih")->setAsInteger(0);
        F(ds, "ddv1")->setAsInteger(0);
    };
    Qes_trosvid.addDataField(QStringLiteral("vid_tros"), FieldType::String, 8)->onChange = [](Field& f) {
        toLatinCode(f);
    };
    // The tenant's kinds outlive the years: the administrator's right alone.
    Qes_trosvid.setWriteRule([this] {
        // Built at the moment of the call and not once at set-up, so the rule carries the session
        // that is current when the kind is written.
        return data::WriteRule(m_shell.activation.current(), data::Right("f00"), data::WriteScope::Any);
    });
    goods::guardRegister(Qes_trosvid, [this] {
        return data::mayWrite(m_shell.session(), data::Right("f00"), data::WriteScope::Any);
    });
    // The parameters come from the session handed to the callback and not from scope(), so the
    // query is bound to exactly the session it is being moved to.
    m_shell.activation.followDataset(&Qes_trosvid, [](Query& q, const Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
    });
}

// ----------------------------------------------------------------- months

void Dm6Books::setUpMonths()
{
    Qes_mesec.setObjectName(QStringLiteral("Qes_mesec"));
    Qes_mesec.setSql(QStringList{"select * from es_mesec", "where (knig=:knig) and (client=:client) and (godina=:godina)",
                                 "order by mesec"});
    // Months are not entered through this dataset; openBook has the service provide them before it
    // is opened. Its current row is the master of the unit rows, the income lines and the first
    // analysis.
    Qes_mesec.setReadOnly(true);
    Qes_mesec.addCalculatedField(QStringLiteral("imemesec"), FieldType::String, 12);
    Qes_mesec.onCalcFields = [this](Dataset& ds) {
        F(ds, "imemesec")->setAsString(monthName(F(ds, "mesec")->asInteger()));
    };
    m_shell.activation.followDataset(&Qes_mesec, [](Query& q, const Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("client"), s.client);
        q.setParam(QStringLiteral("godina"), s.godina);
    });

    Qes_mesedint.setObjectName(QStringLiteral("Qes_mesedint"));
    Qes_mesedint.setSql(QStringList{QStringLiteral("select a.*, ") + QLatin1String(UnitName),
                                    QStringLiteral("from es_mesedin a"),
                                    QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.mesec=:mesec)"),
                                    QStringLiteral("order by a.edin, a.ides_mesedin")});
    Qes_mesedint.setMasterSource(&DQes_mesec);
    Qes_mesedint.setKeyFields(QStringLiteral("ides_mesedin"));
    // The scope is copied from the month row and not from the session, so the new row belongs to
    // the month it is shown under.
    Qes_mesedint.onNewRecord = [this](Dataset& ds) {
        for (const char* f : {"knig", "client", "godina", "mesec"})
            F(ds, f)->setAsInteger(F(Qes_mesec, f)->asInteger());
    };
    // A code that the conversion changes passes here twice: the nested run finds it already
    // converted and fills in the unit's name, and the outer run then returns.
    Qes_mesedint.addDataField(QStringLiteral("edin"), FieldType::String, 8)->onChange = [this](Field& f) {
        if (toLatinCode(f))
            return;
        F(*f.dataset(), "opis_edin")->setAsString(unitName(f.asString()));
    };
    // While showTotals puts figures into the row the right is not asked for, since nothing is
    // being changed by the user. In every other case an insert or edit needs the right f00 for the
    // year.
    auto guard = [this](Dataset& ds) {
        if (m_writingTotals)
            return;
        if (!data::mayWrite(m_shell.session(), data::Right("f00"), data::WriteScope::Year))
            ds.abortSilently();
    };
    Qes_mesedint.beforeInsert = guard;
    Qes_mesedint.beforeEdit = guard;
    // A unit row's totals come from its lines only; its rows are not deleted.
    Qes_mesedint.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };
    Qes_mesedint.beforePost = [this](Dataset& ds) {
        // Figures put in by showTotals are already stored, so this post must neither save the row
        // nor read the sums again.
        if (m_writingTotals)
            return;
        // The service writes the row and returns its id, which goes into the key field so that a
        // new row can be found by its key afterwards.
        const int id = book().saveUnitMonth(F(ds, "ides_mesedin")->asInteger(), F(ds, "mesec")->asInteger(),
                                            F(ds, "edin")->asString());
        F(ds, "ides_mesedin")->setAsInteger(id);
        // Read after the save and for the code just saved: if edin was changed, the totals shown
        // have to be those of the lines under the new code, not the ones left over from the old.
        const UnitTotals t = book().sums(F(ds, "mesec")->asInteger(), F(ds, "edin")->asString());
        F(ds, "rashod1")->setAsCurrency(t.rashod1);
        F(ds, "rashod2")->setAsCurrency(t.rashod2);
        F(ds, "ddv")->setAsCurrency(t.ddv);
        F(ds, "rashod")->setAsCurrency(t.rashod);
    };
}

void Dm6Books::openBook(const QDate& today)
{
    // Must come before Qes_mesec is opened, or months the service adds would be absent from the
    // rows read below.
    book().ensureMonths();
    for (Query* q : {&Qes_trosvid, &Qes_mesec}) {
        q->close();
        bindScope(*q);
        q->open();
    }
    // Only the month's number is used. A book of 2023 opened in March 2025 starts on March 2023;
    // if that month is not among the rows, no other is chosen here.
    selectMonth(today.month());
}

void Dm6Books::closeBook()
{
    // Details close before their masters. A line still in edit is posted as its dataset closes,
    // and its totals then go to the unit row, which has to be open still.
    for (Query* q : {static_cast<Query*>(&Qes_prih2), static_cast<Query*>(&Qes_trosok),
                     static_cast<Query*>(&Qes_mesedint), &Qes_mesec, &Qes_trosvid})
        q->close();
}

int Dm6Books::selectedMonth() const
{
    // Zero stands for no month, either because the book is closed or because it has no rows; the
    // carrying, copying and goods methods take it as the sign to do nothing.
    return Qes_mesec.isActive() && !Qes_mesec.isEmpty() ? F(Qes_mesec, "mesec")->asInteger() : 0;
}

bool Dm6Books::selectMonth(int mesec) { return Qes_mesec.isActive() && Qes_mesec.locate(QStringLiteral("mesec"), mesec); }

// ------------------------------------------------------------------ lines

BookLine Dm6Books::lineOf(const Dataset& ds) const
{
    // The full partner code is left out on purpose of the record: only the short number firma goes
    // to the service, and beforePost derives cfirma from it again.
    BookLine l;
    l.id = F(ds, "ides_promet")->asInteger();
    l.mesec = F(ds, "mesec")->asInteger();
    l.edin = F(ds, "edin")->asString();
    l.vid_tros = F(ds, "vid_tros")->asString();
    l.promet1 = F(ds, "promet1")->asCurrency();
    l.promet2 = F(ds, "promet2")->asCurrency();
    l.prihod1 = F(ds, "prihod1")->asCurrency();
    l.prihod2 = F(ds, "prihod2")->asCurrency();
    l.rashod1 = F(ds, "rashod1")->asCurrency();
    l.rashod2 = F(ds, "rashod2")->asCurrency();
    l.ddv = F(ds, "ddv")->asCurrency();
    l.firma = F(ds, "firma")->asInteger();
    l.opis = F(ds, "opis")->asString();
    return l;
}

// The unit row shows what the lines' save wrote, without being written again.
void Dm6Books::showTotals(const UnitTotals& t)
{
    Dataset& u = Qes_mesedint;
    // A unit row the user is editing is left alone; its own post reads the sums afresh. The totals
    // go to whatever row is current, so t must be the totals of that unit and month.
    if (!u.isActive() || u.isEmpty() || editing(u))
        return;
    // Raised before startEdit, because both the edit guard and beforePost look at it. The scope
    // guard lowers it on every way out, including an exception from the post; left raised, it
    // would switch off the right check and the saving of unit rows.
    m_writingTotals = true;
    const auto reset = qScopeGuard([this] { m_writingTotals = false; });
    if (!startEdit(u))
        return;
    F(u, "rashod1")->setAsCurrency(t.rashod1);
    F(u, "rashod2")->setAsCurrency(t.rashod2);
    F(u, "ddv")->setAsCurrency(t.ddv);
    F(u, "rashod")->setAsCurrency(t.rashod);
    u.post();
}

void Dm6Books::setUpLines()
{
    auto guard = [this](Dataset& ds) {
        if (!data::mayWrite(m_shell.session(), data::Right("f00"), data::WriteScope::Year))
            ds.abortSilently();
    };

    // Income lines of the month, every unit.
    Qes_prih2.setObjectName(QStringLiteral("Qes_prih2"));
    // Filtered by month but not by unit, so one list holds the income of all units; hence each
    // line's unit name is read here and edin can be typed in the line.
    Qes_prih2.setSql(QStringList{QStringLiteral("select a.*, ") + kindColumn("opis_tros", "opis_tros") + QStringLiteral(", ")
                                     + kindColumn("red", "red") + QStringLiteral(", ") + QLatin1String(UnitName),
                                 QStringLiteral("from es_promet a"),
                                 QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.mesec=:mesec) and ")
                                     + QLatin1String(IsIncome),
                                 QStringLiteral("order by a.edin, red, a.ides_promet")});
    Qes_prih2.setMasterSource(&DQes_mesec);
    Qes_prih2.setKeyFields(QStringLiteral("ides_promet"));
    Qes_prih2.onNewRecord = [this](Dataset& ds) {
        for (const char* f : {"knig", "client", "godina", "mesec"})
            F(ds, f)->setAsInteger(F(Qes_mesec, f)->asInteger());
        if (!Qes_trosvid.isActive())
            return;
        // Proposes the first income kind in the kinds' order: with prih 0, 0, 1, 1 the third row
        // is taken. The rows are read by number, which leaves the kinds' current row out of it.
        // Without an income kind the code stays unset.
        const int prih = F(Qes_trosvid, "prih")->index();
        for (int row = 0; row < Qes_trosvid.rowCount(); ++row)
            if (Qes_trosvid.valueAt(row, prih).toInt() == 1) {
                // The assignment runs the change handler of vid_tros, which also fills in the
                // description.
                F(ds, "vid_tros")->setAsString(Qes_trosvid.valueAt(row, F(Qes_trosvid, "vid_tros")->index()).toString());
                return;
            }
    };
    Qes_prih2.addDataField(QStringLiteral("edin"), FieldType::String, 8)->onChange = [this](Field& f) {
        if (toLatinCode(f))
            return;
        F(*f.dataset(), "opis_edin")->setAsString(unitName(f.asString()));
    };

    // Expense lines of the selected unit row.
    Qes_trosok.setObjectName(QStringLiteral("Qes_trosok"));
    // The outer join keeps lines that have no partner or one not found in firmi; an inner join
    // would drop them from the list.
    Qes_trosok.setSql(QStringList{QStringLiteral("select a.*, ") + kindColumn("red", "red") + QStringLiteral(", ")
                                      + kindColumn("ddv1", "ddv1") + QStringLiteral(", ")
                                      + kindColumn("opis_tros", "opis_tros") + QStringLiteral(", f.fir_ime"),
                                  QStringLiteral("from es_promet a left outer join firmi f on (f.cfirma=a.cfirma)"),
                                  QStringLiteral("where ") + QLatin1String(Scope)
                                      + QStringLiteral(" and (a.mesec=:mesec) and (a.edin=:edin) and ")
                                      + QLatin1String(IsExpense),
                                  QStringLiteral("order by red, a.ides_promet")});
    Qes_trosok.setMasterSource(&DQes_mesedint);
    Qes_trosok.setKeyFields(QStringLiteral("ides_promet"));
    Qes_trosok.onNewRecord = [this](Dataset& ds) {
        for (const char* f : {"knig", "client", "godina", "mesec"})
            F(ds, f)->setAsInteger(F(Qes_mesedint, f)->asInteger());
        // The detail is filtered by edin, so a line without its unit row's code would vanish from
        // the list at the next refresh.
        F(ds, "edin")->setAsString(F(Qes_mesedint, "edin")->asString());
    };
    Qes_trosok.beforeInsert = [this, guard](Dataset& ds) {
        // Without a unit row the new line would have no month or unit to copy, so the insert is
        // stopped before onNewRecord runs.
        if (!Qes_mesedint.isActive() || Qes_mesedint.isEmpty())
            ds.abortSilently();
        guard(ds);
    };
    // The VAT follows the white amount and the kind's flag.
    auto vat = [](Field& f) {
        Dataset& ds = *f.dataset();
        // Runs after a change of either field. Choosing a kind sets ddv1, which leads here, so the
        // VAT is right whichever of kind and amount is entered first.
        const Currency ddv = expenseVat(F(ds, "rashod1")->asCurrency(), F(ds, "ddv1")->asInteger() == 1);
        if (F(ds, "ddv")->asCurrency() != ddv)
            F(ds, "ddv")->setAsCurrency(ddv);
    };
    Qes_trosok.addDataField(QStringLiteral("rashod1"), FieldType::Currency)->onChange = vat;
    Qes_trosok.addDataField(QStringLiteral("ddv1"), FieldType::Integer)->onChange = vat;

    // Both line queries share these handlers; expenses is captured by value so each keeps its own
    // setting. Fields that only the expense query selects, ddv1 and fir_ime, are touched only
    // under it.
    for (data::ServiceWrittenQuery* q : {&Qes_prih2, &Qes_trosok}) {
        const bool expenses = q == &Qes_trosok;
        // The expense query has its own beforeInsert, set above, which also asks for a unit row;
        // assigning here would replace it.
        if (!expenses)
            q->beforeInsert = guard;
        q->beforeEdit = guard;
        q->addDataField(QStringLiteral("vid_tros"), FieldType::String, 8)->onChange = [this, expenses](Field& f) {
            if (toLatinCode(f))
                return;
            Dataset& ds = *f.dataset();
            const QVariant found = Qes_trosvid.isActive()
                                       ? Qes_trosvid.lookup(QStringLiteral("vid_tros"), f.asString(),
                                                            QStringLiteral("opis_tros;ddv1"))
                                       : QVariant();
            // The values come in the order asked for, description then VAT flag. For an unknown
            // code the list is empty, so the description is cleared and the flag becomes 0, and
            // nothing of the former kind remains.
            const QVariantList values = found.toList();
            F(ds, "opis_tros")->setAsString(values.value(0).toString());
            if (expenses)
                F(ds, "ddv1")->setAsInteger(values.value(1).toInt());
        };
        // Choosing a kind by its description gives the line its code.
        q->addDataField(QStringLiteral("opis_tros"), FieldType::String, 45)->onChange = [this](Field& f) {
            // The handler of vid_tros sets this field too, and that must not lead back to a code.
            // If two kinds share a description, typing the second one's code would otherwise look
            // up the description and put the first one's code in its place.
            if (!f.changedByControl() || !Qes_trosvid.isActive())
                return;
            const QVariant code = Qes_trosvid.lookup(QStringLiteral("opis_tros"), f.asString(), QStringLiteral("vid_tros"));
            if (!code.isNull() && code.toString() != F(*f.dataset(), "vid_tros")->asString())
                F(*f.dataset(), "vid_tros")->setAsString(code.toString());
        };
        q->addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this, expenses](Field& f) {
            Dataset& ds = *f.dataset();
            const QString cfirma = m_shell.scope().cfirma(f.asInteger());
            F(ds, "cfirma")->setAsString(cfirma);
            if (expenses)
                F(ds, "fir_ime")->setAsString(partnerName(cfirma));
        };
        q->beforePost = [this, expenses](Dataset& ds) {
            BookLine l = lineOf(ds);
            // The line is stored before the dataset takes the post, so an exception from the
            // service stops the post and the row stays unsaved. A new line's id comes back in l.
            const UnitTotals t = book().saveLine(l);
            F(ds, "ides_promet")->setAsInteger(l.id);
            // Derived again from the session that book() writes under, because the value set while
            // typing came from scope(), which can differ during a switch.
            F(ds, "cfirma")->setAsString(m_shell.activation.current().cfirma(l.firma));
            // Kept for afterPost, when the line is no longer in the middle of its own post. Income
            // needs no such step: the unit row's totals hold only expenses and their VAT.
            if (expenses)
                m_pendingTotals = t;
        };
        q->beforeDelete = [this, guard, expenses](Dataset& ds) {
            guard(ds);
            const int id = F(ds, "ides_promet")->asInteger();
            // A line with no id was not stored, so there is nothing to delete and the present sums
            // are read instead. The line's own month and unit are used for that.
            const UnitTotals t = id > 0 ? book().deleteLine(id) : book().sums(F(ds, "mesec")->asInteger(),
                                                                              F(ds, "edin")->asString());
            if (expenses)
                m_pendingTotals = t;
        };
        auto show = [this](Dataset&) {
            if (m_pendingTotals) {
                // Taken out and cleared before showing, so one save is shown once and the totals
                // cannot be applied again to another unit row later.
                const UnitTotals t = *m_pendingTotals;
                m_pendingTotals.reset();
                showTotals(t);
            }
        };
        q->afterPost = show;
        q->afterDelete = show;
    }
}

CarryResult Dm6Books::carryIncome()
{
    const int mesec = selectedMonth();
    if (mesec == 0)
        return {};
    const Session s = m_shell.scope();
    const BookMonth prev = BookMonth{s.godina, mesec}.previous();
    Qes_pprihod.close();
    bindScope(Qes_pprihod);
    // Overrides the year bindScope has just set, since the month before January lies in the year
    // before. The order of these calls matters.
    Qes_pprihod.setParam(QStringLiteral("godina"), prev.godina);
    Qes_pprihod.setParam(QStringLiteral("mesec"), prev.mesec);
    Qes_pprihod.open();
    QList<CarryLine> lines;
    // Each row is one unit and kind, so the partner is given as 0. Amounts are not handed over,
    // only which lines there were.
    for (int row = 0; row < Qes_pprihod.rowCount(); ++row)
        lines.append({Qes_pprihod.valueAt(row, F(Qes_pprihod, "edin")->index()).toString(),
                      Qes_pprihod.valueAt(row, F(Qes_pprihod, "vid_tros")->index()).toString(), 0});
    Qes_pprihod.close();
    const CarryResult r = book().carryIncome(mesec, lines);
    // With nothing added the list is left as it is, which also spares the user's place in it.
    if (r.lines > 0 && Qes_prih2.isActive())
        Qes_prih2.refresh();
    return r;
}

CarryResult Dm6Books::carryExpenses()
{
    const int mesec = selectedMonth();
    if (mesec == 0)
        return {};
    const Session s = m_shell.scope();
    const BookMonth prev = BookMonth{s.godina, mesec}.previous();
    Qes_ptrosok.close();
    // Cleared before the query is touched, so if the read fails, copyPrevious does not mistake
    // what is there for the rows of a known month.
    m_previousRead.reset();
    bindScope(Qes_ptrosok);
    Qes_ptrosok.setParam(QStringLiteral("godina"), prev.godina);
    Qes_ptrosok.setParam(QStringLiteral("mesec"), prev.mesec);
    Qes_ptrosok.open();
    QList<CarryLine> lines;
    for (int row = 0; row < Qes_ptrosok.rowCount(); ++row)
        lines.append({Qes_ptrosok.valueAt(row, F(Qes_ptrosok, "edin")->index()).toString(),
                      Qes_ptrosok.valueAt(row, F(Qes_ptrosok, "vid_tros")->index()).toString(),
                      Qes_ptrosok.valueAt(row, F(Qes_ptrosok, "firma")->index()).toInt()});
    // The query stays open and is labelled with what it holds; copyPrevious then finds its amounts
    // without reading the month again.
    m_previousRead = PreviousRead{s.knig, s.client, prev.godina, prev.mesec};
    const CarryResult r = book().carryExpenses(mesec, lines);
    if ((r.lines > 0 || r.units > 0) && Qes_mesedint.isActive()) {
        // The unit is remembered by code across the refresh. Units added by the carrying can shift
        // row numbers, and the expense lines shown depend on which unit row is current.
        const QString edin = Qes_mesedint.isEmpty() ? QString() : F(Qes_mesedint, "edin")->asString();
        Qes_mesedint.refresh();
        if (!edin.isEmpty())
            Qes_mesedint.locate(QStringLiteral("edin"), edin);
    }
    return r;
}

bool Dm6Books::copyPrevious()
{
    Dataset& e = Qes_trosok;
    if (!e.isActive() || e.isEmpty() || selectedMonth() == 0)
        return false;
    const Session s = m_shell.scope();
    const BookMonth prev = BookMonth{s.godina, selectedMonth()}.previous();
    const PreviousRead want{s.knig, s.client, prev.godina, prev.mesec};
    // The previous month is read again only when book, client, year or month differ from the last
    // read, so copying line after line in one month costs one query.
    if (m_previousRead != want || !Qes_ptrosok.isActive()) {
        Qes_ptrosok.close();
        bindScope(Qes_ptrosok);
        Qes_ptrosok.setParam(QStringLiteral("godina"), prev.godina);
        Qes_ptrosok.setParam(QStringLiteral("mesec"), prev.mesec);
        Qes_ptrosok.open();
        m_previousRead = want;
    }
    // The previous month's line must agree in unit, kind and partner. Comparing by kind alone
    // would bring in another partner's amounts.
    const QVariant found = Qes_ptrosok.lookup(
        QStringLiteral("edin;vid_tros;firma"),
        QVariantList{F(e, "edin")->asString(), F(e, "vid_tros")->asString(), F(e, "firma")->asInteger()},
        QStringLiteral("rashod1;rashod2"));
    if (found.isNull())
        return false;
    const QVariantList amounts = found.toList();
    if (!startEdit(e))
        return false;
    // The VAT is not copied: setting rashod1 works it out anew from the current line's kind. The
    // post then saves the line and renews the unit's totals like any entry by hand.
    F(e, "rashod1")->setValue(amounts.value(0));
    F(e, "rashod2")->setValue(amounts.value(1));
    e.post();
    return true;
}

void Dm6Books::recomputeVat()
{
    Dataset& u = Qes_mesedint;
    if (!u.isActive() || u.isEmpty())
        return;
    // Posts a line still in edit first, so the service recomputes from its new amount and the
    // refresh below has no unsaved change to lose.
    if (Qes_trosok.isActive())
        Qes_trosok.checkBrowseMode();
    const UnitTotals t = book().recomputeVat(F(u, "mesec")->asInteger(), F(u, "edin")->asString());
    // Noted before the unit row is posted and the lines are refreshed, so the same line can be
    // made current again afterwards. Zero means there is none to return to.
    const int id = Qes_trosok.isActive() && !Qes_trosok.isEmpty() ? F(Qes_trosok, "ides_promet")->asInteger() : 0;
    showTotals(t);
    if (Qes_trosok.isActive()) {
        Qes_trosok.refresh();
        if (id > 0)
            Qes_trosok.locate(QStringLiteral("ides_promet"), id);
    }
}

// ---------------------------------------------------------------- reviews

void Dm6Books::setUpReviews()
{
    Qes_pprihod.setObjectName(QStringLiteral("Qes_pprihod"));
    // The grouping folds repeated lines into one per unit and kind, and also undoes the doubling
    // that the join would cause with duplicate kinds; min(t.red) then settles the order.
    Qes_pprihod.setSql(QStringList{QStringLiteral("select a.edin, a.vid_tros, min(t.red) as red from es_promet a"),
                                   QStringLiteral("join es_trosvid t on (t.knig=a.knig) and (t.vid_tros=a.vid_tros) and (t.prih=1)"),
                                   QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.mesec=:mesec)"),
                                   QStringLiteral("group by a.edin, a.vid_tros"), QStringLiteral("order by a.edin, red")});
    Qes_pprihod.setReadOnly(true);

    Qes_ptrosok.setObjectName(QStringLiteral("Qes_ptrosok"));
    // Unlike Qes_trosok it takes all units of the month, because carrying needs them together and
    // copyPrevious looks up by unit within the rows.
    Qes_ptrosok.setSql(QStringList{QStringLiteral("select a.*, ") + kindColumn("red", "red"),
                                   QStringLiteral("from es_promet a"),
                                   QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.mesec=:mesec) and ")
                                       + QLatin1String(IsExpense),
                                   QStringLiteral("order by a.edin, red, a.ides_promet")});
    Qes_ptrosok.setReadOnly(true);

    Qes_analiza1.setObjectName(QStringLiteral("Qes_analiza1"));
    // knig, client and godina are the same in every row through the where clause. They are
    // selected because Qes_analiza2 takes its parameters of those names from this query's current
    // row.
    Qes_analiza1.setSql(QStringList{QStringLiteral("select a.knig, a.client, a.godina, a.edin, ") + QLatin1String(UnitName)
                                        + QStringLiteral(", ") + QLatin1String(Sums),
                                    QStringLiteral("from es_promet a"),
                                    QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.mesec=:mesec)"),
                                    QStringLiteral("group by a.edin"), QStringLiteral("order by a.edin")});
    Qes_analiza1.setReadOnly(true);
    Qes_analiza1.setMasterSource(&DQes_mesec);
    addProfit(Qes_analiza1);
    Qes_analiza1.onCalcFields = calcProfit;

    Qes_analiza2.setObjectName(QStringLiteral("Qes_analiza2"));
    // Has no month condition: for the unit current in Qes_analiza1 it gives one row per month of
    // the whole year.
    Qes_analiza2.setSql(QStringList{QStringLiteral("select a.mesec, ") + QLatin1String(Sums),
                                    QStringLiteral("from es_promet a"),
                                    QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.edin=:edin)"),
                                    QStringLiteral("group by a.mesec"), QStringLiteral("order by a.mesec")});
    Qes_analiza2.setReadOnly(true);
    Qes_analiza2.setMasterSource(&DQes_analiza1);
    addProfit(Qes_analiza2);
    Qes_analiza2.addCalculatedField(QStringLiteral("imemesec"), FieldType::String, 12);
    Qes_analiza2.onCalcFields = [this](Dataset& ds) {
        calcProfit(ds);
        F(ds, "imemesec")->setAsString(monthName(F(ds, "mesec")->asInteger()));
    };

    Qes_kart1.setObjectName(QStringLiteral("Qes_kart1"));
    // Has no master, so moving through the analysis does not change it; openKart1 fixes the month
    // and unit. Income and expenses come together, as no kind is tested.
    Qes_kart1.setSql(QStringList{QStringLiteral("select a.*, ") + kindColumn("opis_tros", "opis_tros") + QStringLiteral(", ")
                                     + kindColumn("red", "red") + QStringLiteral(", f.fir_ime"),
                                 QStringLiteral("from es_promet a left outer join firmi f on (f.cfirma=a.cfirma)"),
                                 QStringLiteral("where ") + QLatin1String(Scope)
                                     + QStringLiteral(" and (a.mesec=:mesec) and (a.edin=:edin)"),
                                 QStringLiteral("order by red, a.ides_promet")});
    Qes_kart1.setReadOnly(true);

    Qes_analiza3.setObjectName(QStringLiteral("Qes_analiza3"));
    // The year's lines of one unit, with those of the same kind and partner next to each other in
    // order of month, so a repeated expense can be followed from month to month.
    Qes_analiza3.setSql(QStringList{QStringLiteral("select a.*, ") + kindColumn("opis_tros", "opis_tros") + QStringLiteral(", ")
                                        + kindColumn("red", "red") + QStringLiteral(", f.fir_ime"),
                                    QStringLiteral("from es_promet a left outer join firmi f on (f.cfirma=a.cfirma)"),
                                    QStringLiteral("where ") + QLatin1String(Scope) + QStringLiteral(" and (a.edin=:edin)"),
                                    QStringLiteral("order by red, a.vid_tros, a.firma, a.mesec, a.ides_promet")});
    Qes_analiza3.setReadOnly(true);
    Qes_analiza3.addCalculatedField(QStringLiteral("imemesec"), FieldType::String, 12);
    Qes_analiza3.onCalcFields = [this](Dataset& ds) {
        F(ds, "imemesec")->setAsString(monthName(F(ds, "mesec")->asInteger()));
    };
}

void Dm6Books::openAnalysis(bool again)
{
    if (Qes_analiza1.isActive() && !again)
        return;
    // Read before the close, since afterwards there is no current row to take it from. If the unit
    // has no lines in the month now selected, the search finds nothing.
    const QString edin = analysisUnit();
    Qes_analiza1.close();
    bindScope(Qes_analiza1);
    Qes_analiza1.setParam(QStringLiteral("mesec"), selectedMonth());
    Qes_analiza1.open();
    if (!edin.isEmpty())
        Qes_analiza1.locate(QStringLiteral("edin"), edin);
    // Needs opening only once; as a detail of Qes_analiza1 it then follows the unit.
    if (!Qes_analiza2.isActive())
        Qes_analiza2.open();
}

QString Dm6Books::analysisUnit() const
{
    // Empty when the analysis is closed or has no rows. The two detailed views take their unit
    // from here, so openAnalysis has to come before them.
    return Qes_analiza1.isActive() && !Qes_analiza1.isEmpty() ? F(Qes_analiza1, "edin")->asString() : QString();
}

QString Dm6Books::analysisUnitName() const
{
    return Qes_analiza1.isActive() && !Qes_analiza1.isEmpty() ? F(Qes_analiza1, "opis_edin")->asString() : QString();
}

void Dm6Books::openKart1()
{
    // Closed and bound afresh at each call, so the card shows the month and unit selected now and
    // not those of the previous opening.
    Qes_kart1.close();
    bindScope(Qes_kart1);
    Qes_kart1.setParam(QStringLiteral("mesec"), selectedMonth());
    Qes_kart1.setParam(QStringLiteral("edin"), analysisUnit());
    Qes_kart1.open();
}

void Dm6Books::openAnaliza3()
{
    Qes_analiza3.close();
    bindScope(Qes_analiza3);
    // Only the unit is set beside the scope; the month selected has no effect on this view.
    Qes_analiza3.setParam(QStringLiteral("edin"), analysisUnit());
    Qes_analiza3.open();
}

// ------------------------------------------------------ goods documents

void Dm6Books::setUpGoods()
{
    const QString lines = QStringLiteral("from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)");
    Q_nabp1.setObjectName(QStringLiteral("Q_nabp1"));
    // Quantities and amounts up to d2 with no starting date. The first part takes entries into the
    // warehouse, the second the 'isMP' documents that name it in mag2. An item found in both gives
    // two rows, since union all does not merge them: 10 and 5 pieces stay 10 and 5, to be added by
    // the reader.
    Q_nabp1.setSql(QStringList{
        QStringLiteral("select * from ("),
        QStringLiteral("select b.itemno, max(b.ddvp) as ddvp, sum(b.kol_vl) as kolicina, sum(b.iznos1) as iznos ") + lines,
        QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in ('prd','uvoz','otkb','pr2d','popis'))"
                       " and (a.data<=:d2) and (b.kol_vl>0) and (b.iznos1>0)"),
        QStringLiteral("group by b.itemno"),
        QStringLiteral("union all"),
        QStringLiteral("select b.itemno, max(b.ddvp), sum(b.kol_iz), sum(b.pobaruva_m1) ") + lines,
        QStringLiteral("where (a.kcg=:kcg) and (a.mag2=:mag) and (a.dok='isMP') and (a.data<=:d2)"
                       " and (b.kol_iz>0) and (b.pobaruva_m1>0)"),
        QStringLiteral("group by b.itemno) x"),
        QStringLiteral("order by itemno")});
    Q_nabp1.setReadOnly(true);

    // Bill lines of the warehouse's sales days; `white` chooses the bills
    // with a fiscal receipt or from a paper pad, or the others.
    auto retail = [](Query& q, const char* name, const char* bills) {
        q.setObjectName(QLatin1String(name));
        // The join on dokbroj2 ties each item line to its own bill, so the condition on the bill
        // decides for its lines. An item sold under two values of ddvp gives two rows.
        q.setSql(QStringList{
            QStringLiteral("select b.itemno, b.ddvp, sum(b.pobaruva_m1) as promet, sum(b.kol_iz) as kizlez"),
            QStringLiteral("from dok1 a join dok3 c on (c.dokbroj1=a.dokbroj1) and (c.vid='1')"),
            QStringLiteral("join dok2 b on (b.dokbroj1=a.dokbroj1) and (b.dokbroj2=c.dokbroj2)"),
            QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok='DP') and (a.data between :d1 and :d2)"
                           " and (b.itemno<>'') and ")
                + QLatin1String(bills),
            QStringLiteral("group by b.itemno, b.ddvp"), QStringLiteral("order by b.itemno")});
        q.setReadOnly(true);
    };
    // The two conditions divide the bills between the queries: fisk 1 and nablok 0 add up to 1 and
    // go here, both 0 go to Qreal_sivo. Change them together, or a bill could be counted twice or
    // left out.
    retail(Qreal_belo, "Qreal_belo", "(c.fisk+c.nablok>=1)");
    retail(Qreal_sivo, "Qreal_sivo", "(c.fisk+c.nablok=0)");

    Q_real1.setObjectName(QStringLiteral("Q_real1"));
    // Grouped by document kind as well, so the reader can treat the kinds differently. The column
    // named iznos1 is here a difference: a line with iznos1 500 and pobaruva_m1 120 adds 380.
    Q_real1.setSql(QStringList{
        QStringLiteral("select b.itemno, b.ddvp, a.dok, sum(b.kol_iz) as kizlez, sum(b.iznos2) as iznos2,"
                       " sum(b.kol_vl) as kol_vl, sum(b.iznos1-b.pobaruva_m1) as iznos1, sum(b.pobaruva_m1) as pobaruva_m1 ")
            + lines,
        QStringLiteral("where (a.kcg=:kcg) and (a.mag=:mag) and (a.dok in ('isk','izvoz','is2k','OdKns'))"
                       " and (a.data between :d1 and :d2)"),
        QStringLiteral("group by b.itemno, b.ddvp, a.dok"), QStringLiteral("order by b.itemno, a.dok")});
    Q_real1.setReadOnly(true);
}

GoodsIncome Dm6Books::incomeFromGoods()
{
    const int mesec = selectedMonth();
    if (mesec == 0 || !Qes_prih2.isActive() || Qes_prih2.isEmpty())
        return {};
    const Session s = m_shell.scope();
    const QDate d1(s.godina, mesec, 1);
    // Stepping to the next month's first day and one day back gives the right end for any length:
    // February 2024 goes to 1 March and back to the 29th.
    const QDate d2 = d1.addMonths(1).addDays(-1);
    // The unit code of the current income line serves as the warehouse code in the goods
    // documents, so the result belongs to that line only.
    const QString mag = F(Qes_prih2, "edin")->asString();
    for (Query* q : {&Q_nabp1, &Qreal_belo, &Q_real1, &Qreal_sivo}) {
        q->close();
        q->setParam(QStringLiteral("kcg"), s.kcg());
        q->setParam(QStringLiteral("mag"), mag);
        q->setParam(QStringLiteral("d2"), d2);
        // Q_nabp1 has no lower date, so the parameter is set only where the query has it.
        if (q->findParam(QStringLiteral("d1")))
            q->setParam(QStringLiteral("d1"), d1);
        q->open();
    }
    // The figures are only returned; nothing is written to the line until putIncome is called.
    return computeGoodsIncome(Q_nabp1, Qreal_belo, Q_real1, Qreal_sivo);
}

void Dm6Books::putIncome(qint64 promet1, qint64 promet2, qint64 prihod1, qint64 prihod2)
{
    Dataset& l = Qes_prih2;
    if (!l.isActive() || l.isEmpty())
        return;
    if (!startEdit(l))
        return;
    // The amounts arrive as whole currency units of the Currency type's own scale. All four are
    // set in one edit, so the line is checked and saved once, by the same beforePost as an entry
    // by hand.
    F(l, "promet1")->setAsCurrency(Currency::fromUnits(promet1));
    F(l, "promet2")->setAsCurrency(Currency::fromUnits(promet2));
    F(l, "prihod1")->setAsCurrency(Currency::fromUnits(prihod1));
    F(l, "prihod2")->setAsCurrency(Currency::fromUnits(prihod2));
    l.post();
}

} // namespace kovra::books
