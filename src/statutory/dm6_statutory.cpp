/*
 * Maintains the tax calculations of a client-year, a header in epdd1 with its payee lines in
 * epdd2, and keeps net, gross, tax, VAT and header totals in step. Moving to another header
 * reopens the lines by its number, and moving to another line makes the sub-kind list follow the
 * line's income kind. An amount typed on a line is converted by amountChanged, tax and VAT are
 * derived from the result, and the line's post writes the header's totals in the same transaction.
 * A voucher number on the header stops changes to its lines. While `batchRunning` is set, the
 * per-line voucher question and totals are skipped, so whoever sets it has to see to both.
 */
#include "statutory/dm6_statutory.h"

#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "ledger/posting/epddreturns.h"
#include "ledger/posting/epddrules.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::statutory {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldType;
using data::Sql;

namespace {

const QString PostedText = QStringLiteral("Има книговодствен налог");
const QString WholeDocumentText = QStringLiteral("Потребна е дозвола за бришење на цел документ");

void bindScope(data::Query& q, const data::Session& s)
{
    q.setParam(QStringLiteral("knig"), s.knig);
    q.setParam(QStringLiteral("client"), s.client);
    q.setParam(QStringLiteral("godina"), s.godina);
}

// Amounts are worked on in whole units; a fraction in the field is rounded away before any
// conversion sees it.
qint64 units(const Dataset& ds, const char* name)
{
    return F(ds, name)->asCurrency().roundToUnits();
}

void setUnits(Dataset& ds, const char* name, qint64 v)
{
    F(ds, name)->setAsCurrency(Currency::fromUnits(v));
}

// The payee's tax and VAT as every change leaves them: the tax is what the
// gross holds beyond the net and the advance.
void taxAndVat(Dataset& ds)
{
    // A gross of 1000 with a net of 800 and an advance of 100 leaves a tax of 100. The VAT comes
    // from the whole gross at the rate in isddv.
    const qint64 bruto = units(ds, "bruto");
    setUnits(ds, "pdd", bruto - units(ds, "neto") - units(ds, "avans"));
    setUnits(ds, "ddv", ledger::epddVat(bruto, F(ds, "isddv")->asInteger()));
}

} // namespace

Dm6Statutory::Dm6Statutory(data::Connection& conn, shell::Dm1Shell& shell) : m_conn(conn), m_shell(shell)
{
    setUpCodes(conn);
    setUpHeaders(conn);
    setUpLines(conn);
    setUpViews(conn);
}

data::Session Dm6Statutory::session() const { return m_shell.activation.current(); }

// The rule is the one EpddReturns uses, so right and scope are defined in one place for both.
data::WriteRule Dm6Statutory::writeRule() const
{
    return ledger::EpddReturns::writeRule(session());
}

// Adds the condition that the current header has no voucher. The id is taken when the rule is
// built, so the rule is good only for the calculation current at that moment.
data::WriteRule Dm6Statutory::lineWriteRule() const
{
    data::WriteRule rule = writeRule();
    rule.unposted("epdd1", "idepdd1", currentId());
    return rule;
}

int Dm6Statutory::currentNumber() const { return data::number(Qepdd1, "broj"); }

// Without a header the id is 0 rather than null, so it can still be bound in a statement.
QVariant Dm6Statutory::currentId() const
{
    return data::hasRows(Qepdd1) ? F(Qepdd1, "idepdd1")->value() : QVariant(0);
}

// No current calculation counts as not posted. Each call costs a query, which refuseWhenPosted
// spares a running batch.
bool Dm6Statutory::posted() const
{
    if (!data::hasRows(Qepdd1))
        return false;
    // The stored mark, not the row as the list read it.
    return !m_conn.scalar(Sql("select nalog from epdd1 where idepdd1=?", {currentId()})).toString().isEmpty();
}

// ---------------------------------------------------------------- code lists

void Dm6Statutory::setUpCodes(data::Connection& conn)
{
    Qprihodi.setConnection(&conn);
    Qprihodi.setObjectName(QStringLiteral("Qprihodi"));
    Qprihodi.setSql(QStringLiteral("select * from prihodi order by prihod_kod"));
    Qprihodi.setReadOnly(true);
    Qprihodi.addCalculatedField(QStringLiteral("prihod_opis2"), FieldType::String, 120);
    Qprihodi.onCalcFields = [](Dataset& ds) {
        // Codes below 10 get three blanks instead of one, to line them up with two-digit codes: "
        // 5 | ..." above " 12 | ...".
        const QString lead = F(ds, "prihod_kod")->asInteger() < 10 ? QStringLiteral("   ") : QStringLiteral(" ");
        F(ds, "prihod_opis2")->setAsString(lead + F(ds, "prihod_kodc")->asString() + QStringLiteral(" | ")
                                           + F(ds, "prihod_opis")->asString());
    };
    // Brings the sub-kinds along with the income kind. followKind relies on this when it moves
    // Qprihodi.
    Qprihodi.afterScroll = [this](Dataset&) {
        if (Qpodprihodi.isActive() || Qprihodi.isActive())
            data::reopen(Qpodprihodi, {{"prihod_kodc", data::text(Qprihodi, "prihod_kodc")}});
    };

    Qpodprihodi.setConnection(&conn);
    Qpodprihodi.setObjectName(QStringLiteral("Qpodprihodi"));
    // Only sub-kinds with vazi=1 are offered for choice.
    Qpodprihodi.setSql(QStringList{QStringLiteral("select * from podprihodi"),
                                   QStringLiteral("where (prihod_kodc=:prihod_kodc) and (vazi=1)"),
                                   QStringLiteral("order by podprih_kod")});
    Qpodprihodi.setReadOnly(true);
    Qpodprihodi.addCalculatedField(QStringLiteral("podpr_opis2"), FieldType::String, 200);
    Qpodprihodi.onCalcFields = [](Dataset& ds) {
        F(ds, "podpr_opis2")->setAsString(QStringLiteral(" ") + F(ds, "podprih_kodc")->asString() + QStringLiteral(" | ")
                                          + F(ds, "podpr_opis")->asString());
    };

    // Unlike Qpodprihodi this list has no vazi filter and no income kind, so a line finds its
    // caption and rates even when its sub-kind is not offered now.
    Qvidprihodi.setConnection(&conn);
    Qvidprihodi.setObjectName(QStringLiteral("Qvidprihodi"));
    Qvidprihodi.setSql(QStringLiteral("select * from podprihodi order by podprih_kod"));
    Qvidprihodi.setReadOnly(true);
}

// ---------------------------------------------------------------- headers

void Dm6Statutory::setUpHeaders(data::Connection& conn)
{
    Qepdd1.setConnection(&conn);
    Qepdd1.setObjectName(QStringLiteral("Qepdd1"));
    Qepdd1.setSql(QStringList{QStringLiteral("select * from epdd1"),
                              QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"),
                              QStringLiteral("order by broj")});
    Qepdd1.setUpdatingTable(QStringLiteral("epdd1"));
    Qepdd1.setKeyFields(QStringLiteral("idepdd1"));
    Qepdd1.setWriteRule([this] { return writeRule(); });
    for (const char* f : {"neto", "pdd", "bruto"})
        Qepdd1.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    for (const char* f : {"data", "dataod", "datado"})
        Qepdd1.addDataField(QLatin1String(f), FieldType::Date)->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // The number `broj` is left out on purpose of this step: postUnit sets it when the row is
    // written.
    Qepdd1.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        // The hook may be unset; the account then starts empty. The text is cut to 25 characters.
        F(ds, "smetka")->setAsString(defaultAccount ? defaultAccount().left(25) : QString());
        F(ds, "data")->setAsDate(today());
    };
    // A change of date overwrites both ends of the period, so a period that differs from the date
    // has to be entered after it.
    F(Qepdd1, "data")->onChange = [](Field& f) {
        F(*f.dataset(), "dataod")->setAsDate(f.asDate());
        F(*f.dataset(), "datado")->setAsDate(f.asDate());
    };
    // A new calculation takes the client-year's next number as it is
    // written, under the numbering's lock.
    Qepdd1.postUnit = [this](const std::function<void()>& post) {
        // An edited header keeps its number; only an insert claims one.
        if (Qepdd1.state() != data::DatasetState::Insert)
            return post();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // Claim and insert share one transaction. Were they apart, another user could take the
            // same number between the two.
            F(Qepdd1, "broj")->setAsInteger(ledger::claimEpddNumber(c, session()));
            post();
        });
    };
    // Both refusals come before the first statement, so a refused delete leaves the lines in
    // place. The lines have to go with the header because `broj` is all that ties them to it: left
    // behind, they would turn up under any later calculation given the same number.
    Qepdd1.beforeDelete = [this](Dataset& ds) {
        if (!m_shell.wholeDocument()) {
            ui::dialogs().message(WholeDocumentText);
            ds.abortSilently();
        }
        if (posted()) {
            ui::dialogs().message(PostedText);
            ds.abortSilently();
        }
        const data::Session s = session();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The statement bypasses Qepdd2 and with it that dataset's write rule, so the guard is
            // called by hand, including its voucher condition.
            data::guardWrite(c, lineWriteRule());
            c.exec(Sql("delete from epdd2 where knig=? and client=? and godina=? and broj=?",
                       {s.knig, s.client, s.godina, currentNumber()}));
        });
    };
    // Both events may fire for one move; reopenLines returns at once when the lines already match.
    Qepdd1.afterScroll = [this](Dataset&) { reopenLines(); };
    Qepdd1.afterOpen = [this](Dataset&) { reopenLines(); };
    m_shell.activation.followDataset(&Qepdd1, bindScope);
}

// Returns false both when there is no calculation and when the delete was refused; the user has
// then been told why by beforeDelete.
bool Dm6Statutory::deleteCalculation()
{
    if (!data::hasRows(Qepdd1))
        return false;
    // The lines' statement of the delete rule joins the header's delete.
    data::runTransaction(m_conn, [&](data::Connection&) { Qepdd1.remove(); });
    // A refusal is read from this flag, as abortSilently shows nothing of its own.
    if (Qepdd1.lastOperationAborted())
        return false;
    // Another header, or none, is current after the delete, so the lines have to follow it.
    reopenLines();
    return true;
}

// ---------------------------------------------------------------- lines

void Dm6Statutory::setUpLines(data::Connection& conn)
{
    Qepdd2.setConnection(&conn);
    Qepdd2.setObjectName(QStringLiteral("Qepdd2"));
    Qepdd2.setSql(QStringList{QStringLiteral("select * from epdd2"),
                              QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina) and (broj=:broj)"),
                              QStringLiteral("order by idepdd2")});
    Qepdd2.setUpdatingTable(QStringLiteral("epdd2"));
    Qepdd2.setKeyFields(QStringLiteral("idepdd2"));
    Qepdd2.setWriteRule([this] { return lineWriteRule(); });
    for (const char* f : {"avans", "neto", "bruto", "bezdan", "pdd", "odbitoci", "ddv"})
        Qepdd2.addDataField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    // Change handlers are attached to several of these fields further down, so the fields must be
    // declared here, before the query is opened.
    for (const char* f : {"firma", "srab", "isddv", "opstina", "nacin", "podprih_kod"})
        Qepdd2.addDataField(QLatin1String(f), FieldType::Integer);
    Qepdd2.addDataField(QStringLiteral("prihod_kodc"), FieldType::String, 10);
    Qepdd2.addDataField(QStringLiteral("podprih_kodc"), FieldType::String, 12);
    Qepdd2.addDataField(QStringLiteral("transakciona"), FieldType::String, 25);
    for (const char* f : {"zaisplata", "bruto2", "ddv18", "ddv5"})
        Qepdd2.addCalculatedField(QLatin1String(f), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0"));
    Qepdd2.addLookupField(QStringLiteral("prihod_opis"), FieldType::String, 120, QStringLiteral("prihod_kodc"), &Qprihodi,
                          QStringLiteral("prihod_kodc"), QStringLiteral("prihod_opis"));
    Qepdd2.addLookupField(QStringLiteral("podpr_opis"), FieldType::String, 200, QStringLiteral("podprih_kodc"),
                          &Qvidprihodi, QStringLiteral("podprih_kodc"), QStringLiteral("podpr_opis"));
    Qepdd2.addCalculatedField(QStringLiteral("podrp_opis2"), FieldType::String, 200);
    Qepdd2.addLookupField(QStringLiteral("ime_opstina"), FieldType::String, 45, QStringLiteral("opstina"), &m_shell.Qopstini,
                          QStringLiteral("opstina_kod"), QStringLiteral("ime_opstina"));
    // With neto 800, bruto 1000 and ddv 180 at rate 18, zaisplata is 980, bruto2 1180, ddv18 180
    // and ddv5 zero. VAT at a rate other than 18 or 5 appears in neither of the two rate columns.
    Qepdd2.onCalcFields = [this](Dataset& ds) {
        const Currency neto = F(ds, "neto")->asCurrency();
        const Currency bruto = F(ds, "bruto")->asCurrency();
        const Currency ddv = F(ds, "ddv")->asCurrency();
        const int isddv = F(ds, "isddv")->asInteger();
        F(ds, "zaisplata")->setAsCurrency(neto + ddv);
        F(ds, "bruto2")->setAsCurrency(bruto + ddv);
        F(ds, "ddv18")->setAsCurrency(isddv == 18 ? ddv : Currency());
        F(ds, "ddv5")->setAsCurrency(isddv == 5 ? ddv : Currency());
        const QString kod = F(ds, "podprih_kodc")->asString();
        // A closed list or an unknown code gives an empty caption rather than a bare code with a
        // bar.
        const QString opis = Qvidprihodi.isActive()
                                 ? Qvidprihodi.lookup(QStringLiteral("podprih_kodc"), kod, QStringLiteral("podpr_opis")).toString()
                                 : QString();
        F(ds, "podrp_opis2")->setAsString(opis.isEmpty() ? QString() : QStringLiteral(" ") + kod + QStringLiteral(" | ") + opis);
    };

    Qepdd2.onNewRecord = [this](Dataset& ds) {
        const data::Session s = session();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "client")->setAsInteger(s.client);
        F(ds, "godina")->setAsInteger(s.godina);
        F(ds, "broj")->setAsInteger(currentNumber());
        // Ways of payment are 1 and 2: before a first line the default one.
        F(ds, "nacin")->setAsInteger(nacin > 0 ? nacin : 1);
        // The codes of the last line entered are offered again, so a run of payees with the same
        // kind of income needs them chosen once.
        F(ds, "prihod_kodc")->setAsString(kod3);
        F(ds, "podprih_kodc")->setAsString(kod4);
        // Zeroed after the codes are set, because the change handler of podprih_kodc writes a
        // gross itself.
        for (const char* f : {"avans", "neto", "bruto", "bezdan", "pdd", "odbitoci", "ddv"})
            F(ds, f)->setAsCurrency(Currency());
    };
    Qepdd2.beforeInsert = [this](Dataset& ds) { refuseWhenPosted(ds); };
    Qepdd2.beforeEdit = [this](Dataset& ds) { refuseWhenPosted(ds); };
    Qepdd2.beforeDelete = [this](Dataset& ds) { refuseWhenPosted(ds); };
    // Has the last word on tax and VAT: whatever the change handlers showed in between is replaced
    // here before the row is written.
    Qepdd2.beforePost = [](Dataset& ds) { taxAndVat(ds); };
    // A line and its calculation's totals are written in one transaction.
    Qepdd2.postUnit = [this](const std::function<void()>& post) {
        const QVariant id = currentId();
        data::runTransaction(m_conn, [&](data::Connection& c) {
            post();
            // An aborted post leaves the totals as they were. In a batch they are not written per
            // line, so they must be written once at its end.
            if (!batchRunning && !Qepdd2.lastOperationAborted())
                ledger::writeEpddTotals(c, id);
        });
        // The header is read again only after the transaction, to show the new totals. One being
        // edited is left alone, so that values typed there are not replaced.
        if (!batchRunning && !data::editing(Qepdd1))
            Qepdd1.refresh();
    };
    Qepdd2.afterPost = [this](Dataset& ds) {
        // Only lines entered by hand set the defaults for the next one; lines written by other
        // means leave them unchanged.
        if (lineEntry) {
            nacin = F(ds, "nacin")->asInteger();
            kod3 = F(ds, "prihod_kodc")->asString();
            kod4 = F(ds, "podprih_kodc")->asString();
        }
    };
    Qepdd2.afterDelete = [this](Dataset&) { Qepdd2_total(); };

    for (const char* f : {"neto", "avans", "bruto", "bezdan"})
        F(Qepdd2, f)->onChange = [this](Field& field) { amountChanged(field); };
    // A new rate changes the VAT alone; net, gross and tax do not depend on it.
    F(Qepdd2, "isddv")->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        setUnits(ds, "ddv", ledger::epddVat(units(ds, "bruto"), f.asInteger()));
    };
    // A new sub-code converts whatever the column: the gross of the net paid.
    F(Qepdd2, "podprih_kodc")->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        const std::optional<ledger::IncomeKind> kind = incomeKind(f.asString());
        setUnits(ds, "bruto", ledger::epdd_n2b(kind, units(ds, "neto") + units(ds, "avans"), units(ds, "bezdan")));
        if (kind)
            F(ds, "podprih_kod")->setAsInteger(kind->podprih_kod);
    };
    // The sub-kinds offered on a line are those of its income kind.
    F(Qepdd2, "prihod_kodc")->onChange = [this](Field&) { followKind(); };
    Qepdd2.afterScroll = [this](Dataset&) { followKind(); };
    F(Qepdd2, "firma")->onChange = [this](Field& f) { partnerChanged(f); };
    F(Qepdd2, "srab")->onChange = [this](Field& f) { employeeChanged(f); };
    // An account is kept as its digits.
    F(Qepdd2, "transakciona")->onChange = [](Field& f) {
        QString digits;
        for (const QChar ch : f.asString())
            if (ch >= u'0' && ch <= u'9')
                digits += ch;
        if (digits != f.asString())
            f.setAsString(digits);
    };
    m_shell.activation.followDataset(&Qepdd2, [this](data::Query& q, const data::Session& s) {
        bindScope(q, s);
        q.setParam(QStringLiteral("broj"), currentNumber());
    });
}

// Answers from the list in memory, because it is asked on every typed amount, and queries the
// database only while the list is closed. Should a code occur twice, the first row in podprih_kod
// order wins. No match gives nullopt, which callers pass on to the conversions.
std::optional<ledger::IncomeKind> Dm6Statutory::incomeKind(const QString& podprih_kodc) const
{
    if (!Qvidprihodi.isActive())
        return ledger::incomeKind(m_conn, podprih_kodc);
    const Dataset& t = Qvidprihodi;
    const auto col = [&t](const char* f) { return t.fieldByName(QLatin1String(f))->index(); };
    const int code = col("podprih_kodc");
    for (int row = 0; row < t.rowCount(); ++row) {
        if (t.valueAt(row, code).toString() != podprih_kodc)
            continue;
        ledger::IncomeKind k;
        k.podprih_kod = t.valueAt(row, col("podprih_kod")).toInt();
        k.podprih_kodc = podprih_kodc;
        k.prihod_kodc = t.valueAt(row, col("prihod_kodc")).toString();
        // procent is read as a whole number and made a currency value, while procent1 and poslob
        // are read as currency directly.
        k.procent = Currency::fromUnits(t.valueAt(row, col("procent")).toLongLong());
        k.procent1 = t.currencyAt(row, col("procent1"));
        k.granica1 = t.valueAt(row, col("granica1")).toLongLong();
        k.poslob = t.currencyAt(row, col("poslob"));
        return k;
    }
    return std::nullopt;
}

// Makes the sub-kinds match the line's income kind, or an empty kind when there is no line. It
// runs on every scroll, so it first tests whether the list already follows and then reads nothing.
void Dm6Statutory::followKind()
{
    if (!Qprihodi.isActive())
        return;
    const QString kind = data::hasRows(Qepdd2) || data::editing(Qepdd2) ? F(Qepdd2, "prihod_kodc")->asString() : QString();
    const auto following = [&] {
        return Qpodprihodi.isActive() && Qpodprihodi.paramByName(QStringLiteral("prihod_kodc")).asString() == kind;
    };
    if (following())
        return;
    // A successful move fires Qprihodi's afterScroll, which reopens the sub-kinds; hence the
    // second test before reopening them here.
    Qprihodi.locate(QStringLiteral("prihod_kodc"), kind);
    // A kind not in the list offers no sub-kinds.
    if (!following())
        data::reopen(Qpodprihodi, {{"prihod_kodc", kind}});
}

// True only for the column the user is in during line entry. This stops conversions from chasing
// each other: a gross set from a typed net fires the gross handler, which is not the selected
// field and so does not convert back.
bool Dm6Statutory::typed(const Field& f) const
{
    return lineEntry && data::isSelected(f);
}

// Runs for net, advance, gross and bezdan, whether typed or set by code. Only a typed value
// converts the other side; tax and VAT are worked out in either case.
void Dm6Statutory::amountChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString name = f.name().toLower();
    const bool fromNet = name == QLatin1String("neto") || name == QLatin1String("avans");
    if (typed(f)) {
        const std::optional<ledger::IncomeKind> kind = incomeKind(F(ds, "podprih_kodc")->asString());
        const qint64 avans = units(ds, "avans");
        const qint64 bezdan = units(ds, "bezdan");
        // Net and advance lead to the gross, while gross and bezdan lead to the net. With a net of
        // 800 and an advance of 100 the gross is worked out from 900; backwards, a converted net
        // of 900 less the advance gives 800.
        if (fromNet)
            setUnits(ds, "bruto", ledger::epdd_n2b(kind, units(ds, "neto") + avans, bezdan));
        else
            setUnits(ds, "neto", ledger::epdd_b2n(kind, units(ds, "bruto"), bezdan) - avans);
    }
    if (name == QLatin1String("bezdan")) {
        // Shown so until the line is posted, when the general rule applies.
        const qint64 bruto = units(ds, "bruto");
        // Comes after the conversion, whose write to the net has already run taxAndVat. With gross
        // 1000, net 700 and advance 100 the tax shows as 300 here and becomes 200 at the post.
        setUnits(ds, "pdd", bruto - units(ds, "neto"));
        setUnits(ds, "ddv", ledger::epddVat(bruto - units(ds, "bezdan"), F(ds, "isddv")->asInteger()));
        return;
    }
    taxAndVat(ds);
}

// Copies the partner's data into the line. Zero, a negative number or an unknown partner leaves
// the line as it is.
void Dm6Statutory::partnerChanged(Field& f)
{
    if (f.asInteger() <= 0)
        return;
    Dataset& ds = *f.dataset();
    auto rs = m_conn.query(Sql("select fir_edb, opstina, fir_smetka1, isddv, fir_ime from firmi where kn_fgr=? and firma=?",
                               {session().kn_fgr(), f.asInteger()}));
    if (!rs.next())
        return;
    F(ds, "embg")->setAsString(core::mb_en2(rs.text(0)).remove(QStringLiteral("MK")).trimmed().left(25));
    F(ds, "opstina")->setAsInteger(rs.value(1).toInt());
    // The text is cut to 25 characters first; the field's change handler then reduces it to
    // digits.
    F(ds, "transakciona")->setAsString(rs.text(2).left(25));
    // Setting the rate fires its handler, so the line's VAT is worked out again for this partner.
    F(ds, "isddv")->setAsInteger(rs.value(3).toInt());
    const QString name = rs.text(4);
    // The name is split at its first blank: "One Two Three" gives ime "One" and prezime "Two
    // Three". Without a blank, prezime keeps what it held.
    const qsizetype blank = name.indexOf(u' ');
    if (blank < 0) {
        F(ds, "ime")->setAsString(name.left(25));
    } else {
        F(ds, "ime")->setAsString(name.left(blank).left(25));
        F(ds, "prezime")->setAsString(name.mid(blank + 1).left(25));
    }
}

// Fills the line from the employee's record. The session's kn_cli limits the search, and with
// several records for one number the lowest idpl_rab is taken.
void Dm6Statutory::employeeChanged(Field& f)
{
    if (f.asInteger() <= 0)
        return;
    Dataset& ds = *f.dataset();
    auto rs = m_conn.query(Sql("select firma, mbroj, opstina, transakciona, ime, prezime from pl_rab where kn_cli=? and sifra=?"
                               " order by idpl_rab limit 1",
                               {session().kn_cli(), f.asInteger()}));
    if (!rs.next())
        return;
    // The partner has to be set first: its change handler fills the same fields from the firm's
    // data, and the employee's own values below then replace them. An employee without a firm
    // leaves the line's partner untouched.
    if (rs.value(0).toInt() > 0)
        F(ds, "firma")->setAsInteger(rs.value(0).toInt());
    F(ds, "embg")->setAsString(rs.text(1).left(25));
    F(ds, "opstina")->setAsInteger(rs.text(2).trimmed().toInt());
    F(ds, "transakciona")->setAsString(rs.text(3).left(25));
    F(ds, "ime")->setAsString(rs.text(4).left(25));
    F(ds, "prezime")->setAsString(rs.text(5).left(25));
}

// Shared by insert, edit and delete of a line, so the user is stopped before typing and not only
// at the post.
void Dm6Statutory::refuseWhenPosted(Dataset& ds) const
{
    // A batch asked once before its first line; the guard reads the mark
    // again with every write.
    if (!batchRunning && posted()) {
        ui::dialogs().message(PostedText);
        ds.abortSilently();
    }
}

// Writes the totals again outside a line's post, as after a delete. The guard here is the plain
// rule, without the voucher condition of the lines.
void Dm6Statutory::Qepdd2_total()
{
    if (!data::hasRows(Qepdd1))
        return;
    const QVariant id = currentId();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, writeRule());
        ledger::writeEpddTotals(c, id);
    });
    if (!data::editing(Qepdd1))
        Qepdd1.refresh();
}

// Does nothing when the lines already stand on this number and client. The client is compared too,
// because numbering runs per client-year and two clients can have the same number.
void Dm6Statutory::reopenLines()
{
    const int broj = currentNumber();
    if (Qepdd2.isActive() && Qepdd2.paramByName(QStringLiteral("broj")).asInteger() == broj
        && Qepdd2.paramByName(QStringLiteral("client")).asInteger() == session().client)
        return;
    Qepdd2.close();
    bindScope(Qepdd2, session());
    Qepdd2.setParam(QStringLiteral("broj"), broj);
    // With the headers closed the lines stay closed, though already bound.
    if (Qepdd1.isActive())
        Qepdd2.open();
}

// Shows the lines as stored at the time of the call; after a change to them it has to be called
// again.
void Dm6Statutory::openTaxByMunicipality()
{
    Qepdd_opst.close();
    bindScope(Qepdd_opst, session());
    Qepdd_opst.setParam(QStringLiteral("broj"), currentNumber());
    Qepdd_opst.open();
}

// Empties the calculation but keeps its header and number. The direct statement runs none of
// Qepdd2's handlers, so the guard, the totals and the reading again are all done here, the first
// two in one transaction with the delete.
void Dm6Statutory::deleteLines()
{
    if (!data::hasRows(Qepdd1))
        return;
    const data::Session s = session();
    const QVariant id = currentId();
    const int broj = currentNumber();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, lineWriteRule());
        c.exec(Sql("delete from epdd2 where knig=? and client=? and godina=? and broj=?", {s.knig, s.client, s.godina, broj}));
        ledger::writeEpddTotals(c, id);
    });
    Qepdd2.refresh();
    Qepdd1.refresh();
}

// ---------------------------------------------------------------- views

void Dm6Statutory::setUpViews(data::Connection& conn)
{
    Qepdd_opst.setConnection(&conn);
    Qepdd_opst.setObjectName(QStringLiteral("Qepdd_opst"));
    // Lines without a positive tax are left out before grouping, so a municipality that has only
    // such lines does not appear.
    Qepdd_opst.setSql(QStringList{QStringLiteral("select opstina, sum(pdd) as pdd from epdd2"),
                                  QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina)"
                                                 " and (broj=:broj) and (pdd>0)"),
                                  QStringLiteral("group by opstina order by opstina")});
    Qepdd_opst.setReadOnly(true);
    Qepdd_opst.addDataField(QStringLiteral("pdd"), FieldType::Currency);

    // No query text is set here, so one has to be given before it is opened.
    Qnajfirrab.setConnection(&conn);
    Qnajfirrab.setObjectName(QStringLiteral("Qnajfirrab"));
    Qnajfirrab.setReadOnly(true);

    Qepddgod.setConnection(&conn);
    Qepddgod.setObjectName(QStringLiteral("Qepddgod"));
    // The caption comes from a subquery limited to one row, not from a join: with a sub-kind
    // stored twice, a join would repeat the payee's line and double its amounts. Sorting by embg
    // and date keeps each payee's payments together.
    Qepddgod.setSql(QStringList{
        QStringLiteral("select l.embg, l.ime, l.prezime, h.data, l.podprih_kod, l.bruto, l.neto, l.pdd,"
                       " (select p.podpr_opis from podprihodi p where p.podprih_kod=l.podprih_kod"
                       " order by p.idpodprihodi limit 1) as podpr_opis"),
        QStringLiteral("from epdd2 l join epdd1 h on (h.knig=l.knig and h.client=l.client and h.godina=l.godina"
                       " and h.broj=l.broj)"),
        QStringLiteral("where (l.knig=:knig) and (l.client=:client) and (l.godina=:godina)"),
        QStringLiteral("order by l.embg, h.data")});
    Qepddgod.setReadOnly(true);

    Mpdd.setObjectName(QStringLiteral("Mpdd"));
    Mpdd.addFieldDef(QStringLiteral("idepdd2"), FieldType::Integer);
    Mpdd.createTable();
}

} // namespace kovra::statutory
