// Commands of the later payroll window over a month: the refreshes of one
// row and of the whole month (with the automatic instalments taken afresh),
// the point-value refresh, agreed pay, the employee search of the month, a
// new period with its defaults, the time chart's periods with the overlap
// flag, and the public holidays of a span.

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/dm2_later.h"
#include "payroll/laterrules.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopedValueRollback>

namespace kovra::payroll {

using data::amount;
using data::Dataset;
using data::F;
using data::hasRows;
using data::Query;

namespace {

// Period type that carries the agreed-pay difference: calculateAgreed() finds or makes one such
// period per employee, cancelAgreed() deletes them for the month.
constexpr const char* kAgreedType = "099";

// A code list tested as text: `code` occurs within `list` ("123#223").
bool within(const QString& code, const char* list)
{
    // Every string contains the empty one, so a blank code has to be ruled out before the search.
    return !code.trimmed().isEmpty() && QString::fromLatin1(list).contains(code.trimmed());
}

} // namespace

void Dm2LaterPayroll::setUpCommands()
{
    Qpraznici.setConnection(&m_conn);
    Qpraznici.setObjectName(QStringLiteral("Qpraznici"));
    Qpraznici.setSql(QStringList{QStringLiteral("select data, opis from praznici"),
                                 QStringLiteral("where data between :od and :do"), QStringLiteral("order by data")});
    // The employee master's "Бод бруто" values points at the later
    // payroll's point value of the month on screen.
    m_payroll.laterPointValue = [this] {
        const Currency v = amount(Qplatan1, "cenabod");
        // A month whose cenabod is zero or negative counts as one denar, so the master never gets
        // a point value of nothing.
        return v > Currency() ? v : denars(1);
    };
}

void Dm2LaterPayroll::openHolidays(const QDate& from, const QDate& to)
{
    // SQL between takes both bounds, so holidays on the first and the last day of the span are
    // listed too.
    data::reopen(Qpraznici, {{"od", from}, {"do", to}});
}

// ---------------------------------------------------------------- refreshes

// The current employee's effective-work and compensation periods from the
// points, each posted.
void Dm2LaterPayroll::periodsFromPoints()
{
    // Each list is paired with the rule that calculates its gross. The rule gets no row as
    // argument, so it has to run inside the walk, between startEdit() and post() of the row the
    // list stands on.
    const std::pair<Query*, void (Dm2LaterPayroll::*)()> kinds[] = {
        {&Qplatan3ef, &Dm2LaterPayroll::Qplatan3ef_vobruto}, {&Qplatan3nad, &Dm2LaterPayroll::Qplatan3nad_vobruto}};
    for (const auto& [q, rule] : kinds)
        data::eachRow(*q, [&](Dataset& ds) {
            if (!data::startEdit(ds))
                return false;
            (this->*rule)();
            ds.post();
            return !ds.lastOperationAborted();
        });
}

// The order matters: the deductions are posted first, then the periods are rewritten if points
// changed, and only then is the pay calculated from them. The counter bodpromeni is cleared last,
// once its changes are worked in.
void Dm2LaterPayroll::refreshRow()
{
    if (!hasRows(Qplatan2))
        return;
    {
        // The flag holds only for this post. The rollback restores it at the end of the block,
        // also on an exception, so the calculation below runs with its former value.
        QScopedValueRollback deductionsOnly(m_payroll.samozadrski, true);
        if (data::startEdit(Qplatan2))
            Qplatan2.post();
    }
    if (m_payroll.bodpromeni > 0)
        periodsFromPoints();
    NormalnaPlata2(1);
    m_payroll.bodpromeni = 0;
}

// Unlike the other refreshes this rewrites the periods whatever bodpromeni says, since a new point
// value touches every period made from points.
void Dm2LaterPayroll::pointValueRefresh()
{
    if (!hasRows(Qplatan2))
        return;
    data::eachRow(Qplatan2, [this](Dataset&) { periodsFromPoints(); });
    NormalnaPlata2(0);
}

void Dm2LaterPayroll::refreshMonth()
{
    if (!hasRows(Qplatan2))
        return;
    // periodsFromPoints() works on the current employee only, so the walk over Qplatan2 brings
    // each one up in turn.
    if (m_payroll.bodpromeni > 0)
        data::eachRow(Qplatan2, [this](Dataset&) { periodsFromPoints(); });
    m_payroll.bodpromeni = 0;
    NormalnaPlata2(0);
    // With zakl at 1 the periods and the pay above are still calculated, but the deductions of the
    // month stay as they are.
    if (F(Qplatan1, "zakl")->asInteger() == 1)
        return;
    // Clears the automatic instalments and leaves in imaautok whether the month has kinds to take
    // them for. It must follow the calculation, as the new instalments are spread over the fresh
    // net.
    ponisti_kreditin();
    // The instalments come back from each row's net: taken here row by row,
    // since a net that did not change would not take them again.
    if (imaautok == 1)
        data::eachRow(Qplatan2, [this](Dataset&) { auto_kreditn(); });
    {
        QScopedValueRollback deductionsOnly(m_payroll.samozadrski, true);
        int done = 0;
        const int of = Qplatan2.rowCount();
        data::eachRow(Qplatan2, [&](Dataset& ds) {
            if (laterStatus)
                laterStatus(QStringLiteral("3 ") + F(ds, "sifra")->asString());
            if (data::startEdit(ds))
                ds.post();
            // Counted even when the row could not be edited, so with 40 rows the last report is 40
            // of 40.
            if (laterProgress)
                laterProgress(++done, of);
        });
    }
    // auto_kreditn() writes by SQL and re-reads only the kinds and their rows. Without this the
    // employee's own lists would keep the amounts from before it.
    for (Query* q : {&Qpl_odbn1, &Qpl_odbn2, &Qpl_odbitokn1, &Qpl_odbitokn2})
        if (q->isActive())
            q->refresh();
    openSeries();
}

// Removes the month's automatic instalments but keeps their kinds. imaautok starts at 0, so on an
// early return or a locked month refreshMonth() takes no new instalments.
void Dm2LaterPayroll::ponisti_kreditin()
{
    imaautok = 0;
    if (!hasRows(Qplatan1) || !mayChange())
        return;
    const QString vrska = F(Qplatan1, "vrska")->asString();
    imaautok = data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, laterRule(data::WriteScope::Year));
        // The lock is read on the transaction's own connection, because the month on screen may be
        // older than the stored one.
        if (headerLocked(c, vrska, "zakl"))
            return 0;
        // A kind is automatic when its fixed amount and its percentage of the net add up to more
        // than zero: fiks 0 with proc_neto 20 counts, 0 with 0 does not, and its hand-entered rows
        // survive.
        const int kinds = c.scalar(data::Sql("select count(*) from pl_odbitok1 where vrska=? and fiks+proc_neto>0",
                                             {vrska}))
                              .toInt();
        c.exec(data::Sql("delete b from pl_odbitok2 b join pl_odbitok1 a on a.vrska2=b.vrska2"
                         " where a.vrska=? and a.fiks+a.proc_neto>0",
                         {vrska}));
        // The delete above bypasses the list's afterDelete, which would otherwise total the kind,
        // so the stored total is zeroed here.
        c.exec(data::Sql("update pl_odbitok1 set vkiznos=0 where vrska=? and fiks+proc_neto>0", {vrska}));
        return kinds > 0 ? 1 : 0;
    });
    for (Query* q : {&Qpl_odbitokn1, &Qpl_odbitokn2, &Qpl_odbn1, &Qpl_odbn2})
        if (q->isActive())
            q->refresh();
}

// ---------------------------------------------------------------- agreed pay

void Dm2LaterPayroll::takeAgreed()
{
    // Only copies the agreed amounts from the employee's record to the row; calculateAgreed()
    // turns them into pay.
    data::eachRow(Qplatan2, [this](Dataset& ds) {
        const Employee e = employeeOf(F(ds, "csifra")->asString());
        if (!data::startEdit(ds))
            return false;
        data::putChanged(ds, "dog_neto", e.dog_neto);
        data::putChanged(ds, "dog_bruto", e.dog_bruto);
        ds.post();
        return !ds.lastOperationAborted();
    });
}

// Brings each row to its agreed gross or net by trying amounts in one extra period and
// recalculating the row after each trial.
void Dm2LaterPayroll::calculateAgreed()
{
    int done = 0;
    const int of = Qplatan2.rowCount();
    data::eachRow(Qplatan2, [&](Dataset& row) {
        if (laterProgress)
            laterProgress(++done, of);
        const Currency dogNeto = amount(row, "dog_neto"), dogBruto = amount(row, "dog_bruto");
        // Less than one denar means nothing is agreed, and a row already at its amount is skipped.
        // The gross goes first: with dog_bruto 50000 equal to bruto, but dog_neto 33000 against a
        // neto of 32500, byGross is false and the search aims at a net of 33000.
        const bool byGross = dogBruto >= denars(1) && dogBruto != amount(row, "bruto");
        const bool byNet = dogNeto >= denars(1) && dogNeto != amount(row, "neto");
        if (!byGross && !byNet)
            return true;
        // The "099" period that carries the difference, made with "+1".
        Query& ef = Qplatan3ef;
        if (!(hasRows(ef) && ef.locate(QStringLiteral("tiprcas"), QLatin1String(kAgreedType)))) {
            if (!appendPeriod(PeriodKind::Effective))
                return false;
        }
        if (!data::startEdit(ef))
            return false;
        F(ef, "tiprcas")->setAsString(QLatin1String(kAgreedType));
        // A repeated run finds the period with its earlier difference, so it is posted as zero
        // before the first trial.
        F(ef, "bruto")->setAsCurrency(Currency());
        ef.post();
        const char* field = byGross ? "bruto" : "neto";
        const qint64 target = (byGross ? dogBruto : dogNeto).roundToUnits();
        bool refused = false;
        // The callback answers one question: what the row's gross or net becomes when the period
        // holds this trial amount. Both sides are in whole denars, so they can meet exactly.
        agreedGross(target, [&](qint64 gross) {
            // The calculation may have moved the list (the seniority period).
            if (refused || !ef.locate(QStringLiteral("tiprcas"), QLatin1String(kAgreedType)) || !data::startEdit(ef)) {
                // Answering with the target makes the trial look like a hit, so the search has no
                // reason to go on; should it still ask, the flag keeps further trials from
                // writing.
                refused = true;
                return target;
            }
            F(ef, "bruto")->setAsCurrency(denars(gross));
            ef.post();
            NormalnaPlata2(1);
            return amount(row, field).roundToUnits();
        });
        return !refused;
    });
}

void Dm2LaterPayroll::cancelAgreed()
{
    if (!hasRows(Qplatan1) || !mayChange())
        return;
    const QString vrska = F(Qplatan1, "vrska")->asString();
    Qplatan2.checkBrowseMode();
    const bool done = data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, laterRule(data::WriteScope::Year));
        // This is pay, so the month's zakl2 decides; the deduction commands test zakl.
        if (headerLocked(c, vrska, "zakl2"))
            return false;
        c.exec(data::Sql("delete from platan3 where vrska=? and stip='1' and tiprcas=?", {vrska, QLatin1String(kAgreedType)}));
        // With both amounts at zero calculateAgreed() passes over these rows until takeAgreed() or
        // an entry fills them again.
        c.exec(data::Sql("update platan2 set dog_neto=0, dog_bruto=0 where vrska=?", {vrska}));
        return true;
    });
    if (done)
        Qplatan2.refresh();
}

// ---------------------------------------------------------------- search and new rows

void Dm2LaterPayroll::barajime2(const QString& text)
{
    // A single space counts as no search. Qbaraj then stays closed, which searchBox() reports as
    // Blank.
    if (text.isEmpty() || text == QLatin1String(" ") || !hasRows(Qplatan1))
        return;
    m_payroll.searchMonthRows(QStringLiteral("platan2"), F(Qplatan1, "vrska")->asString(), text);
}

// Tries the text as an employee number first and searches by text only when no row of the month
// has it.
Dm2LaterPayroll::SearchResult Dm2LaterPayroll::searchBox(const QString& text, bool thisMonthOnly)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Digits are gathered from anywhere in the text, so "Nr 12" looks for sifra 12. Six or more
    // digits go straight to the text search.
    if (!digits.isEmpty() && digits.size() <= 5 && hasRows(Qplatan2)
        && Qplatan2.locate(QStringLiteral("sifra"), digits.toInt()))
        return SearchResult::Moved;
    // Closed first, so that an active Qbaraj below can only come from this search and not from an
    // earlier one.
    m_payroll.Qbaraj.close();
    if (thisMonthOnly)
        barajime2(text);
    else
        m_payroll.barajime(text, 1);
    if (text.isEmpty() || !m_payroll.Qbaraj.isActive())
        return SearchResult::Blank;
    return m_payroll.Qbaraj.isEmpty() ? SearchResult::NothingFound : SearchResult::Listed;
}

void Dm2LaterPayroll::pickEmployee(int sifra)
{
    Dm2Payroll::pickRow(Qplatan2, sifra);
}

// Returns false with nothing added when the kind has no list, no employee is current, the list is
// closed, or the append or post is refused.
bool Dm2LaterPayroll::appendPeriod(PeriodKind kind)
{
    Query* q = kind == PeriodKind::Effective      ? &Qplatan3ef
               : kind == PeriodKind::Compensation ? &Qplatan3nad
               : kind == PeriodKind::OtherPayer   ? &Qplatan3drorg
                                                  : nullptr;
    if (!q || !hasRows(Qplatan2) || !q->isActive())
        return false;
    // The last period made (the highest key) of effective work, whatever
    // the list's order.
    int lastEnd = 0;
    if (kind == PeriodKind::Effective && hasRows(*q)) {
        int newest = -1;
        data::eachRow(*q, [&](Dataset& ds) {
            // With key 10 ending on day 15 and key 12 ending on day 10, key 12 wins, lastEnd is 10
            // and the new period starts on day 11.
            if (F(ds, "idplatan3")->asInteger() > newest) {
                newest = F(ds, "idplatan3")->asInteger();
                lastEnd = F(ds, "den2")->asInteger();
            }
        });
    }
    const Employee e = employeeOf(F(Qplatan2, "csifra")->asString());
    q->append();
    if (q->lastOperationAborted())
        return false;
    if (lastEnd > 0)
        F(*q, "den1")->setAsInteger(lastEnd + 1);
    if (kind == PeriodKind::OtherPayer)
        F(*q, "den1")->setAsInteger(1);
    if (e.pola) {
        const bool shortened = within(F(Qplatan1, "obvrska")->asString(), "123#223");
        F(*q, "vidstaz")->setAsString(shortened ? QStringLiteral("0057") : QStringLiteral("0047"));
    }
    const int vid = m_clients.clientFlag(QStringLiteral("vid"));
    if (kind != PeriodKind::OtherPayer && (vid == 111 || vid == 112))
        F(*q, "sif_osl")->setAsString(e.sopstvenik ? QStringLiteral("001") : QStringLiteral("050"));
    q->post();
    if (q->lastOperationAborted()) {
        // A refused post leaves the new row pending, so it is dropped before the caller goes on.
        q->cancel();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- time chart

std::vector<Dm2LaterPayroll::ChartPeriod> Dm2LaterPayroll::chartPeriods()
{
    std::vector<ChartPeriod> out;
    if (!hasRows(Qplatan2))
        return out;
    // The inner join keeps only types marked vocas=1 in the current knig, while the left join
    // keeps periods without a movement. The values bind by position: knig first, then the row's
    // key.
    auto rs = m_conn.query(data::Sql(
        "select p.den1, p.den2, p.denovi, p.stip, p.tiprcas, p.sifdviz, p.vidstaz, t.opis, d.opis"
        " from platan3 p join pln_tiprabcas t on t.knig=? and t.stip=p.stip and t.tiprcas=p.tiprcas"
        " left join pln_dvizenje d on d.sifdviz=p.sifdviz"
        " where p.vrska2=? and t.vocas=1 order by p.den1, p.den2",
        {m_shell.scope().knig, F(Qplatan2, "vrska2")->asString()}));
    while (rs.next()) {
        ChartPeriod p{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), {}};
        const QString stip = rs.text(3), tiprcas = rs.text(4);
        // Ordinary work, type 001, is labelled by its movement, other effective work by its type.
        if (stip == QLatin1String("1"))
            p.label = tiprcas != QLatin1String("001") ? rs.text(7) : rs.text(8);
        else if (stip == QLatin1String("2"))
            p.label = QStringLiteral("Боледување");
        else if (stip == QLatin1String("3"))
            p.label = QStringLiteral("На ФЗО");
        else
            p.label = rs.text(5) + u' ' + tiprcas + u' ' + rs.text(6);
        out.push_back(p);
    }
    return out;
}

// Besides returning the chart line of each period this stores the overlap flag on the current
// employee row, so the periods passed in must be that row's own.
std::vector<int> Dm2LaterPayroll::chartOverlap(const std::vector<ChartPeriod>& periods)
{
    std::vector<ChartSpan> spans;
    for (const ChartPeriod& p : periods)
        spans.push_back({p.den1, p.den2, p.denovi});
    const std::vector<int> lines = chartLines(spans);
    // With zakl2 at 1 the lines are still returned, but the flag is left alone.
    if (hasRows(Qplatan2) && F(Qplatan1, "zakl2")->asInteger() != 1) {
        const int ok2 = chartLineCount(lines) > 1 ? 1 : 0;
        // Posting only a changed flag keeps a mere redraw of the chart from writing to the row.
        if (F(Qplatan2, "ok2")->asInteger() != ok2)
            data::putPosted(Qplatan2, "ok2", ok2);
    }
    return lines;
}

} // namespace kovra::payroll
