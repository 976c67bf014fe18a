/*
 * Computes the rows of the annual return and keeps them in pdd_gi under gioz 1. The free functions
 * work on plain values: amounts in whole units, payroll months, and the rows those months give.
 * The AnnualReturn fills read payroll or contract data, build ReturnRow lists and hand them to
 * writeRows, which writes pending edits, removes replaced rows, inserts the new ones in one
 * guarded transaction and reopens the grid. refreshMonths must have filled Mmeseci before
 * gatherFromPayroll, which takes the ticked months from it. Two of the fills share the payroll
 * module's query Qplata12, reopening it for a payroll and closing it afterwards.
 */
#include "payrollreports/annualreturn.h"

#include "core/errors.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/importedfiles.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/posting/scheme.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/dm2_payrollreports.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QSet>

namespace kovra::payrollreports {

using core::Currency;
using data::F;
using data::Sql;

namespace {

const QString WholeDocumentText = QStringLiteral("Потребна е дозвола за бришење на цел документ");

// num / den to the nearest integer, halves to even (den > 0).
qint64 divRound(qint64 num, qint64 den)
{
    // C++ division truncates toward zero, so a negative num leaves a negative remainder; the step
    // below moves q down to the floor and brings r into 0..den-1. For -7 / 2, q = -3 and r = -1
    // become -4 and 1, a tie, and the even -4 stays.
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        q += 1;
    return q;
}

bool isOneOf(const QString& s, std::initializer_list<const char*> codes)
{
    for (const char* c : codes)
        if (s == QLatin1String(c))
            return true;
    return false;
}

// A trailing "*" marks rows from a payroll that replaces another of the same month; without it
// both forms compare as one month.
QString withoutStar(const QString& godmes)
{
    return godmes.endsWith(u'*') ? godmes.chopped(1) : godmes;
}

// Rows appended by one statement each, a few hundred at a time.
constexpr int InsertChunk = 400;

void insertRows(data::Connection& c, const data::Session& s, const QList<ReturnRow>& rows)
{
    // The constant 1 in the values is gioz, so the 14 placeholders must match the order of the
    // values appended per row below. 900 rows go out as statements of 400, 400 and 100; an empty
    // list runs none.
    static const QByteArray head = "insert into pdd_gi (knig,client,godina,kcg,gioz,vid,godmes,srab,embg,imeprez,"
                                   "bruto,odbitoci,danos,persdan,neto) values ";
    static const QByteArray one = "(?,?,?,?,1,?,?,?,?,?,?,?,?,?,?)";
    for (qsizetype from = 0; from < rows.size(); from += InsertChunk) {
        const qsizetype to = std::min(rows.size(), from + InsertChunk);
        QByteArray text = head;
        QVariantList values;
        for (qsizetype i = from; i < to; ++i) {
            const ReturnRow& r = rows.at(i);
            if (i > from)
                text += ',';
            text += one;
            // An srab of 0 is stored as null, and embg and imeprez are cut to 18 and 40
            // characters.
            values << s.knig << s.client << s.godina << s.kcg() << r.vid << r.godmes
                   << (r.srab > 0 ? QVariant(r.srab) : QVariant()) << r.embg.left(18) << r.imeprez.left(40)
                   << qlonglong(r.bruto) << qlonglong(r.odbitoci) << qlonglong(r.danos) << qlonglong(r.persdan)
                   << qlonglong(r.neto);
        }
        c.exec(Sql(text, values));
    }
}

} // namespace

// ---------------------------------------------------------------- amount rules

bool isPropertyCode(const QString& kod) { return kod == QLatin1String("09") || kod == QLatin1String("14"); }

// Works back from the net: gross less a tax of 10 % of (gross less expenses) must equal neto. For
// neto 1000 and 25 %, g = 1000000 / 925 = 1081, expenses 270, tax 811 / 10 = 81, so bruto is 1081
// and odbitoci 270. Gross is rebuilt as neto plus the rounded tax, so those three agree exactly.
PropertyIncome propertyIncome(qint64 neto, int procent)
{
    PropertyIncome p;
    // divRound needs a positive divisor; a percentage of -900 or lower gives all zeros.
    if (procent + 900 <= 0)
        return p;
    // g = n / (p / 1000 + 0.9), and the tax is 10 % of g less its expenses.
    const qint64 g = divRound(neto * 1000, procent + 900);
    p.persdan = divRound(g - divRound(g * procent, 100), 10);
    p.bruto = neto + p.persdan;
    p.odbitoci = divRound(p.bruto * procent, 100);
    return p;
}

// The net is taken as 90 % of gross. With amount 9000 and 20 weekly hours, neto is 4500, bruto
// 5000 and persdan 500. A part-time employee without hours gets the full amount. The tax is the
// difference, not a rounding of its own, so gross always equals its parts.
Allowance holidayAllowance(qint64 amount, bool pola, Currency casned)
{
    Allowance a;
    a.neto = amount;
    // casned.raw() carries the factor Currency::Scale, which the divisor cancels. Multiplying
    // before dividing keeps the fraction until the end.
    if (pola && casned > Currency())
        a.neto = casned.raw() * amount / (40 * Currency::Scale);   // truncated toward zero
    a.bruto = divRound(a.neto * 10, 9);
    a.persdan = a.bruto - a.neto;
    return a;
}

RowCheck checkRow(const QString& kod, qint64 bruto, qint64 odbitoci, qint64 persdan, qint64 neto)
{
    RowCheck r;
    // For code 09 gross is net plus tax, as propertyIncome builds it, so odbitoci stays out of the
    // sum and counts only in the 10 % check.
    if (kod == QLatin1String("09")) {
        r.red = bruto - persdan - neto != 0;
        r.green = persdan - divRound(bruto - odbitoci, 10) != 0;
    } else {
        r.red = bruto - odbitoci - persdan - neto != 0;
    }
    return r;
}

std::optional<qint64> repairedDeductions(qint64 bruto, qint64 odbitoci, qint64 persdan, qint64 neto)
{
    // Example: bruto 1000, odbitoci 270, persdan 73 and neto 654 differ by 3, so the deductions
    // become 1000 - 73 - 654 = 273. A row that already balances, or is 10 or more off in either
    // direction, gives no value.
    const qint64 d = std::abs(bruto - odbitoci - persdan - neto);
    if (d < 1 || d > 9)
        return std::nullopt;
    return bruto - persdan - neto;
}

// ---------------------------------------------------------------- gathering

QList<PayrollMonth> payrollMonths(data::Connection& c, const data::Session& s, const QString& kod)
{
    // The sort order matters to gatherRows: a replacing payroll removes only rows gathered before
    // it, so within a month it must follow the payrolls it replaces.
    QList<PayrollMonth> months;
    data::ResultSet rs = c.query(Sql("select godmes, kroz, obvrska, vrska, vid_pl, mes, godina from plata1"
                                     " where (knig=?) and (client=?) and (godina in (?,?)) and (aktiven=1) and (vid_pl=?)"
                                     " order by godmes, obvrska, kroz",
                                     {s.knig, s.client, s.godina, s.godina - 1, kod}));
    while (rs.next()) {
        PayrollMonth m;
        m.godmes = rs.text(0);
        m.kroz = rs.text(1);
        m.obvrska = rs.text(2);
        m.vrska = rs.text(3);
        m.vid_pl = rs.text(4);
        // Months outside the default span are still listed, only unticked: in a 2012 session
        // December 2012 appears with dane false, December 2011 with dane true.
        const bool december = rs.text(5).toInt() == 12;
        const int godina = rs.value(6).toInt();
        // December of the year before to November of the year.
        m.dane = (december && godina == s.godina - 1) || (!december && godina == s.godina);
        months << m;
    }
    return months;
}

QList<ReturnRow> gatherRows(const QList<PayrollMonth>& months, const QString& startVid, const QString& startKod,
                            const std::function<QString(const QString& kod)>& kinds, const ClientFacts& client,
                            const std::function<QList<PaidEmployee>(const QString& vrska)>& paid)
{
    QList<ReturnRow> rows;
    const QString vid1g = kinds(QStringLiteral("1g"));
    const QString vid1a = kinds(QStringLiteral("1a"));
    for (const PayrollMonth& m : months) {
        if (!m.dane)
            continue;
        // Payrolls of obvrska 103 and 223 take the place of earlier ones for the same month; their
        // rows carry the "*".
        const bool replaces = m.obvrska == QLatin1String("103") || m.obvrska == QLatin1String("223");
        const QString godmes = replaces ? m.godmes + u'*' : m.godmes;
        for (const PaidEmployee& e : paid(m.vrska)) {
            const QString& s = e.sif_drug;
            // These sif_drug codes send a row to another kind: that of code 1g, or of 1a for an
            // invalid employee unless the client has pl_invalid. 247 counts only when gathering
            // into code 01. If the tenant has no such kind, the row stays in startVid.
            const bool special = isOneOf(s, {"242", "243", "245"}) || s.startsWith(u'3')
                                 || (s == QLatin1String("247") && startKod == QLatin1String("01"));
            QString vid = startVid;
            if (special) {
                if (!e.invalid && !vid1g.isEmpty())
                    vid = vid1g;
                else if (e.invalid && !client.pl_invalid && !vid1a.isEmpty())
                    vid = vid1a;
            }
            // Matches on kind, employee and month with the star ignored, so a second replacing
            // payroll also displaces the starred rows of the first. It runs before the owner is
            // skipped, and therefore for owners too.
            if (replaces)
                rows.removeIf([&](const ReturnRow& r) {
                    return r.vid == vid && r.srab == e.sifra && withoutStar(r.godmes) == m.godmes;
                });
            if (client.vid == QLatin1String("112") && e.sopstvenik)
                continue;
            ReturnRow r;
            r.vid = vid;
            r.godmes = godmes;
            r.srab = e.sifra;
            r.embg = e.embg;
            r.imeprez = e.imeprez;
            // Each amount is rounded on its own, so the parts may miss gross slightly: 1001.2 =
            // 300.4 + 100.4 + 600.4 becomes 1001 against 1000. checkRow marks such a row and
            // repairRow can settle it.
            r.bruto = e.bruto.roundToUnits();
            r.odbitoci = e.odbitoci.roundToUnits();
            r.danos = e.danos.roundToUnits();
            r.persdan = e.persdan.roundToUnits();
            r.neto = e.neto.roundToUnits();
            // A service contract paid through the payroll: net after tax.
            if (m.obvrska == QLatin1String("201"))
                r.neto -= r.persdan;
            // Must follow the 201 step above, which still needs the real tax to take it off the
            // net. Only persdan is cleared; neto keeps its value.
            if (isOneOf(s, {"243", "244", "245", "247"}) || (s.startsWith(u'3') && e.z3) || client.pl_invalid)
                r.persdan = 0;
            rows << r;
        }
    }
    return rows;
}

// ---------------------------------------------------------------- the commands

AnnualReturn::AnnualReturn(Dm2PayrollReports& dm) : m_dm(dm) {}

bool AnnualReturn::allowed() const { return m_dm.mayChange(); }

ClientFacts AnnualReturn::clientFacts() const
{
    const payroll::ClientOptions o = m_dm.payroll().clientOptions();
    return {o.vid, o.pl_invalid};
}

int AnnualReturn::initKinds()
{
    if (!allowed())
        return 0;
    const data::Session s = m_dm.session();
    const int templ = ledger::SchemeStore::templateTenant();
    int added = 0;
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        // Reset inside the body, so that running the body again would count from zero.
        added = 0;
        data::guardWrite(c, m_dm.writeRule());
        data::ResultSet rs = c.query(Sql("select vid, opis, kod from pdd_givid where (knig=?) and (kcg='') order by vid", {templ}));
        // The template's kinds are read completely before the inserts start on the same
        // connection.
        QList<QVariantList> kinds;
        while (rs.next())
            kinds << QVariantList{rs.text(0), rs.text(1), rs.text(2)};
        for (const QVariantList& k : kinds)
            added += int(c.exec(Sql("insert ignore into pdd_givid (knig, client, godina, kcg, vid, opis, kod)"
                                    " values (?, 0, 0, '', ?, ?, ?)",
                                    {s.knig, k.at(0), k.at(1), k.at(2)})));
    });
    m_dm.reopenAll();
    m_dm.Qpdd_givid.first();
    return added;
}

// The list is rebuilt from the payroll headers, so each dane returns to its default and ticks
// changed in the table are lost.
void AnnualReturn::refreshMonths()
{
    data::MemTable& m = m_dm.Mmeseci;
    m.emptyTable();
    if (!m.isActive())
        m.open();
    for (const PayrollMonth& p : payrollMonths(m_dm.connection(), m_dm.session(), m_dm.currentKod())) {
        m.append();
        F(m, "godmes")->setAsString(p.godmes);
        F(m, "kroz")->setAsString(p.kroz);
        F(m, "obvrska")->setAsString(p.obvrska);
        F(m, "vrska")->setAsString(p.vrska);
        F(m, "vid_pl")->setAsString(p.vid_pl);
        F(m, "dane")->setAsInteger(p.dane ? 1 : 0);
        m.post();
    }
    m.first();
}

int AnnualReturn::gatherFromPayroll()
{
    if (!allowed() || !data::hasRows(m_dm.Qpdd_givid))
        return 0;
    QList<PayrollMonth> months;
    data::MemTable& mm = m_dm.Mmeseci;
    // Without an active month table the list stays empty, and the run then neither removes nor
    // adds rows. vid_pl is not copied because gatherRows does not use it.
    if (mm.isActive())
        for (int row = 0; row < mm.rowCount(); ++row) {
            PayrollMonth p;
            p.godmes = mm.valueAt(row, F(mm, "godmes")->index()).toString();
            p.kroz = mm.valueAt(row, F(mm, "kroz")->index()).toString();
            p.obvrska = mm.valueAt(row, F(mm, "obvrska")->index()).toString();
            p.vrska = mm.valueAt(row, F(mm, "vrska")->index()).toString();
            p.dane = mm.valueAt(row, F(mm, "dane")->index()).toInt() == 1;
            if (p.dane)
                months << p;
        }
    const data::Query& kinds = m_dm.Qpdd_givid;
    // Gives the first kind with the code, or an empty text when there is none, which gatherRows
    // takes as "leave the row in the start kind".
    const auto vidOf = [&kinds](const QString& kod) {
        for (int row = 0; row < kinds.rowCount(); ++row)
            if (kinds.valueAt(row, F(kinds, "kod")->index()).toString() == kod)
                return kinds.valueAt(row, F(kinds, "vid")->index()).toString();
        return QString();
    };
    data::Query& q = m_dm.payroll().Qplata12;
    int read = 0;
    // One step per payroll and a last one for the writing: 11 payrolls make 12 steps.
    const int steps = int(months.size()) + 1;
    // Copies the payroll's employees into a list so the shared query can be closed before the next
    // payroll reopens it.
    const auto paid = [&](const QString& vrska) {
        data::reopen(q, {{"vrska", vrska}});
        QList<PaidEmployee> list;
        for (q.first(); !q.eof(); q.next()) {
            PaidEmployee e;
            e.sifra = F(q, "sifra")->asInteger();
            e.embg = F(q, "embg")->asString();
            e.imeprez = F(q, "imeprez")->asString();
            e.sif_drug = F(q, "sif_drug")->asString();
            e.invalid = F(q, "invalid")->asInteger() == 1;
            e.sopstvenik = F(q, "sopstvenik")->asInteger() == 1;
            e.z3 = F(q, "z3")->asInteger() == 1;
            e.bruto = F(q, "bruto")->asCurrency();
            e.odbitoci = F(q, "odbitoci")->asCurrency();
            e.danos = F(q, "danos")->asCurrency();
            e.persdan = F(q, "persdan")->asCurrency();
            e.neto = F(q, "neto")->asCurrency();
            list << e;
        }
        q.close();
        if (progress)
            progress(++read, steps);
        return list;
    };
    const QString startVid = m_dm.currentVid();
    const QList<ReturnRow> rows = gatherRows(months, startVid, m_dm.currentKod(), vidOf, clientFacts(), paid);
    // Several payrolls can share a month, so each godmes is listed once. Months that gave no rows
    // are passed too, which clears what an earlier run stored for them in the start kind.
    QStringList godmes;
    for (const PayrollMonth& p : months)
        if (!godmes.contains(p.godmes))
            godmes << p.godmes;
    writeRows(rows, startVid, godmes);
    if (progress)
        progress(steps, steps);
    return int(rows.size());
}

int AnnualReturn::takeHolidayAllowance(const QString& text, const QString& vrska)
{
    // The text is compared as text, not as a number: an empty one, "0" or "-5" ends here silently,
    // while "abc" passes and is refused by the conversion below.
    if (!allowed() || !data::hasRows(m_dm.Qpdd_givid) || !(text > QLatin1String("0")))
        return 0;
    bool ok = false;
    const qint64 amount = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw core::KovraError(QStringLiteral("Износот на регресот треба да е цел број: %1").arg(text));
    data::Query& q = m_dm.payroll().Qplata12;
    data::reopen(q, {{"vrska", vrska}});
    QList<ReturnRow> rows;
    const QString vid = m_dm.currentVid();
    for (q.first(); !q.eof(); q.next()) {
        if (F(q, "brpri")->asString() != QLatin1String("1"))
            continue;
        const Allowance a = holidayAllowance(amount, F(q, "pola")->asInteger() == 1, F(q, "casned")->asCurrency());
        ReturnRow r;
        r.vid = vid;
        r.srab = F(q, "sifra")->asInteger();
        r.embg = F(q, "embg")->asString();
        r.imeprez = F(q, "imeprez")->asString();
        r.neto = a.neto;
        r.bruto = a.bruto;
        r.persdan = a.persdan;
        rows << r;
    }
    q.close();
    // No months are passed, so nothing is removed first: another run appends the same employees
    // again.
    writeRows(rows);
    return int(rows.size());
}

int AnnualReturn::takeContracts()
{
    if (!allowed() || !data::hasRows(m_dm.Qpdd_givid))
        return 0;
    const data::Session s = m_dm.session();
    QList<ReturnRow> rows;
    data::ResultSet rs = m_dm.connection().query(
        Sql("select a.embg, max(a.imeprez), sum(a.persdan), sum(a.isplateno), sum(a.pio+a.zdrav) from pdd_gi a"
            " join pdd_givid b on (b.knig=a.knig) and (b.kcg=a.kcg) and (b.vid=a.vid)"
            " where (a.kcg=?) and (a.gioz=3) and (a.persdan>0) and (b.kod=?)"
            " group by a.embg order by max(a.imeprez)",
            {s.kcg(), m_dm.currentKod()}));
    while (rs.next()) {
        ReturnRow r;
        r.vid = m_dm.currentVid();
        r.embg = rs.text(0);
        r.imeprez = rs.text(1);
        r.persdan = rs.amount(2).roundToUnits();
        r.neto = rs.amount(3).roundToUnits();
        r.odbitoci = rs.amount(4).roundToUnits();
        // Gross is the sum of the already rounded parts, not a rounded sum, so the row adds up
        // exactly. As with the allowance, a repeated run appends.
        r.bruto = r.neto + r.persdan + r.odbitoci;
        rows << r;
    }
    writeRows(rows);
    return int(rows.size());
}

void AnnualReturn::writeRows(const QList<ReturnRow>& rows, const QString& startVid, const QStringList& months,
                             const data::ImportedFile* imported)
{
    // Edits still pending in the window are written before the transaction, so the deletes below
    // see them and the reopening at the end does not drop them.
    m_dm.applyRows();
    const data::Session s = m_dm.session();
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        // The file is recorded before any delete or insert, so one taken in earlier ends the work
        // with no row touched.
        if (imported && !data::recordImported(c, *imported))
            throw core::FileError(data::alreadyImported(imported->name));
        // Clears the start kind's month for all employees, in both the plain and the starred form,
        // whichever the new rows use.
        for (const QString& godmes : months)
            c.exec(Sql("delete from pdd_gi where (kcg=?) and (gioz=1) and (vid=?) and (godmes in (?,?))",
                       {s.kcg(), startVid, godmes, godmes + u'*'}));
        if (!months.isEmpty()) {
            // Rows moved to another kind replace that kind's rows of the
            // same employee and month only.
            QSet<QString> done;
            for (const ReturnRow& r : rows) {
                const QString month = withoutStar(r.godmes);
                // The "#" keeps the parts apart: kind "1" with employee 23 and kind "12" with
                // employee 3 would otherwise give the same key. Rows of the start kind are
                // skipped, as the loop above has cleared their months.
                const QString key = r.vid + u'#' + QString::number(r.srab) + u'#' + month;
                if (r.vid == startVid || done.contains(key))
                    continue;
                done.insert(key);
                c.exec(Sql("delete from pdd_gi where (kcg=?) and (gioz=1) and (vid=?) and (srab=?) and (godmes in (?,?))",
                           {s.kcg(), r.vid, r.srab, month, month + u'*'}));
            }
        }
        // The inserts come after the last delete, which would otherwise remove the new rows as
        // well.
        insertRows(c, s, rows);
    });
    m_dm.reopenRows();
}

bool AnnualReturn::deleteList()
{
    if (!allowed() || !data::hasRows(m_dm.Qpdd_givid))
        return false;
    // Asked before anything is written, so a refusal leaves pending edits as they were.
    if (!m_dm.shell().wholeDocument()) {
        ui::dialogs().message(WholeDocumentText);
        return false;
    }
    m_dm.applyRows();
    const data::Session s = m_dm.session();
    const QString vid = m_dm.currentVid();
    data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        data::guardWrite(c, m_dm.writeRule());
        // The gioz condition spares the contract rows (gioz 3) that takeContracts reads.
        c.exec(Sql("delete from pdd_gi where (kcg=?) and (gioz=1) and (vid=?)", {s.kcg(), vid}));
    });
    m_dm.reopenRows();
    return true;
}

bool AnnualReturn::repairRow()
{
    data::Query& q = m_dm.Qpdd_gi1;
    if (!data::hasRows(q))
        return false;
    const auto units = [&q](const char* f) { return F(q, f)->asCurrency().roundToUnits(); };
    // The current row's amounts are rounded to whole units first, so a difference that exists only
    // in the fractions does not count. Only odbitoci is changed, and nothing is posted when put
    // reports false.
    const std::optional<qint64> odbitoci = repairedDeductions(units("bruto"), units("odbitoci"), units("persdan"), units("neto"));
    if (!odbitoci || !data::put(q, "odbitoci", Currency::fromUnits(*odbitoci)))
        return false;
    q.post();
    return true;
}

} // namespace kovra::payrollreports
