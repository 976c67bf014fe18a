/*
 * Works out yearly leave entitlements from length of service, stores them as list rows per
 * employee, and books or removes leave parts against those rows. The functions entitlement and
 * nextWorkingDay do the arithmetic with no database access; the AnnualLeave methods load their
 * inputs, choose employees through selectedEmployees and write inside data::runTransaction.
 * carryOut gives leave only to employees with a list row, so refreshList or addToList has to run
 * first. The used days on a row are a stored sum of the parts, which is why carryOut and
 * deleteParts call recomputeRow in the transaction that changes the parts.
 */
#include "hr_assets/annualleave.h"

#include "core/errors.h"
#include "core/rounding.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "payroll/hr_rows.h"

#include <algorithm>

namespace kovra::hr_assets {

namespace {

// Service counts up to 40 years.
constexpr int kMaxMonths = 480;
// Base days of a full-time employee; entitlement scales them, so 20 hours a week give 20 * 20 / 40
// = 10.
constexpr int kBaseDays = 20;

// The list and its criteria change with the HR right, as the HR rows do.
data::WriteRule listRule(const data::Session& s) { return payroll::hrRowRule(s); }

// Key of the lock taken by refreshList and addToList before they look for existing rows. It holds
// knig, client and godina, so work on the lists of two different years does not wait on one
// another.
QString listSeries(const data::Session& s)
{
    return QStringLiteral("pl_obrazec1:%1#%2#%3").arg(s.knig).arg(s.client).arg(s.godina);
}

} // namespace

// Base days plus the extra days. addRow stores this sum as vkup_odmor; recomputeRow later adds
// slozenost, uslovi and zdrav, so the stored total can be higher than this one.
int Entitlement::total() const
{
    int t = den0;
    for (int d : den)
        t += d;
    return t;
}

// Pure calculation on its arguments. Without a usable reference date the years stay 0, and the
// earlier service in godini and meseci is then left out as well.
Entitlement entitlement(const LeaveCriteria& criteria, const ServiceRecord& service, const QDate& calculation)
{
    Entitlement e;
    if (service.datapoc.isValid() && service.datapoc > QDate(1950, 1, 1)) {
        // The + 1 counts the calculation month as a full one, and days of the month play no part.
        // From March 2015 to February 2020 with no earlier service: 24243 - 24183 = 60 months,
        // which is 5 years.
        const int c = calculation.year() * 12 + calculation.month() + 1;
        int months = service.godini * 12 + service.meseci + c - (service.datapoc.year() * 12 + service.datapoc.month());
        // A reference date after the calculation date gives a negative count, which becomes 0
        // here.
        months = std::clamp(months, 0, kMaxMonths);
        e.years = months / 12;
    }
    // Part-time work scales the base days and criteria 1, 3 and 5.
    const bool partTime = service.pola && service.casned >= 1;
    // Multiplies before dividing, so rounding happens once: 30 hours and 3 days give 90 / 40 =
    // 2.25, stored as 2.
    auto scaled = [&](int days) {
        return partTime ? int(core::Round(service.casned * days / 40.0)) : days;
    };
    e.den0 = scaled(kBaseDays);
    // Runs from the last criterion down and stops at the first one reached, so the extra days do
    // not add up. This relies on krit rising with its index: with the defaults, 12 years fail 25,
    // 20 and 15, reach 10 and give 3 days.
    for (int k = 5; k >= 0; --k) {
        if (e.years >= criteria.krit[size_t(k)]) {
            const int days = criteria.dn[size_t(k)];
            // Index k is criterion k + 1, so the even indexes 0, 2 and 4 are the scaled criteria
            // 1, 3 and 5.
            e.den[size_t(k)] = (k % 2 == 0) ? scaled(days) : days;
            break;
        }
    }
    return e;
}

// For n of 0 or less the counting loop does not run, and the result is the start moved past its
// leading holidays. For n = 1 from a Friday with free Saturdays, k passes Saturday and Sunday and
// stops on Monday.
QDate nextWorkingDay(int n, const QDate& start, const QSet<QDate>& holidays, bool saturdays)
{
    int k = 0;
    // Looks at holidays alone, not at weekends. The day reached here is not counted, because the
    // loop below moves on before it tests a day.
    while (k < 6 && holidays.contains(start.addDays(k)))
        ++k;
    int j = 0;
    while (j < n) {
        ++k;
        const QDate d = start.addDays(k);
        const int dow = d.dayOfWeek();
        const bool working = dow <= 5 || (dow == 6 && saturdays);
        if (working && !holidays.contains(d))
            ++j;
    }
    return start.addDays(k);
}

// Reads first and writes only when no row exists. A session without the write right gets the
// struct's defaults back and leaves the table as it was.
LeaveCriteria leaveCriteria(data::Connection& conn, const data::Session& session)
{
    auto read = [&](data::Connection& c) -> std::optional<LeaveCriteria> {
        data::ResultSet rs = c.query(data::Sql(
            "select krit1,krit2,krit3,krit4,krit5,krit6,dn1,dn2,dn3,dn4,dn5,dn6 from pl_obrazec0 where (knig=?) and (client=?)",
            {session.knig, session.client}));
        if (!rs.next())
            return std::nullopt;
        LeaveCriteria k;
        for (int i = 0; i < 6; ++i) {
            k.krit[size_t(i)] = rs.value(i).toInt();
            k.dn[size_t(i)] = rs.value(6 + i).toInt();
        }
        while (rs.next()) {
        }
        return k;
    };
    if (const auto k = read(conn))
        return *k;
    // The client's row with its defaults, made once (the key is unique).
    if (data::mayWrite(session, data::Right("f07").orAll({"f03"}), data::WriteScope::Any))
        data::runTransaction(conn, [&](data::Connection& c) {
            data::guardWrite(c, listRule(session));
            // If another workstation has inserted the row since the first read, the ignore turns
            // this into a no-op and the read below picks up that row.
            c.exec(data::Sql("insert ignore into pl_obrazec0 (knig,client) values (?,?)", {session.knig, session.client}));
        });
    return read(conn).value_or(LeaveCriteria{});
}

// Inserts or overwrites in one statement, so it does not matter whether leaveCriteria has created
// the row yet. The values are bound by position: the six thresholds first, then the six day
// counts.
void saveLeaveCriteria(data::Connection& conn, const data::Session& session, const LeaveCriteria& k)
{
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, listRule(session));
        c.exec(data::Sql("insert into pl_obrazec0 (knig,client,krit1,krit2,krit3,krit4,krit5,krit6,dn1,dn2,dn3,dn4,dn5,dn6)"
                         " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?) on duplicate key update krit1=values(krit1),"
                         " krit2=values(krit2), krit3=values(krit3), krit4=values(krit4), krit5=values(krit5),"
                         " krit6=values(krit6), dn1=values(dn1), dn2=values(dn2), dn3=values(dn3), dn4=values(dn4),"
                         " dn5=values(dn5), dn6=values(dn6)",
                         {session.knig, session.client, k.krit[0], k.krit[1], k.krit[2], k.krit[3], k.krit[4], k.krit[5],
                          k.dn[0], k.dn[1], k.dn[2], k.dn[3], k.dn[4], k.dn[5]}));
    });
}

// Translates the selection into a code range and a unit range, and the query applies both
// together. Employees with aktiven other than 1 are left out in the three modes, also when one
// employee is named.
QList<int> selectedEmployees(data::Connection& conn, const data::Session& session, const Selection& sel)
{
    int from = sel.codeFrom, to = sel.codeTo;
    QString unitFrom, unitTo = QStringLiteral("zzzzz");
    switch (sel.mode) {
    case Selection::Mode::One:
        from = to = sel.current;
        break;
    // Narrows the unit only; codeFrom and codeTo still apply within it.
    case Selection::Mode::Unit:
        unitFrom = unitTo = sel.unit;
        break;
    case Selection::Mode::All:
        break;
    }
    QList<int> codes;
    data::ResultSet rs = conn.query(data::Sql(
        "select sifra from pl_rab where (kn_cli=?) and (aktiven=1) and (sifra between ? and ?) and (edin between ? and ?)"
        " order by edin, sifra",
        {session.kn_cli(), from, to, unitFrom, unitTo}));
    while (rs.next())
        codes << rs.value(0).toInt();
    return codes;
}

AnnualLeave::AnnualLeave(data::Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

// Both ends are included. The set gives nextWorkingDay a quick test per day without a query for
// it.
QSet<QDate> AnnualLeave::holidays(const QDate& from, const QDate& to)
{
    QSet<QDate> days;
    data::ResultSet rs = m_conn.query(data::Sql("select data from praznici where data between ? and ?", {from, to}));
    while (rs.next())
        days.insert(rs.value(0).toDate());
    return days;
}

// A client without a row yields an invalid value, which converts to 0 and so means free Saturdays.
bool AnnualLeave::workingSaturdays()
{
    return m_conn.scalar(data::Sql("select saboti from clients where (knig=?) and (client=?)",
                                   {m_session.knig, m_session.client}))
               .toInt()
        == 1;
}

// The holidays are loaded ahead for n + 32 calendar days, since n working days stretch over
// weekends: 20 of them take 28 calendar days, and 52 are loaded.
QDate AnnualLeave::sledenden(int n, const QDate& start)
{
    return nextWorkingDay(n, start, holidays(start, start.addDays(n + 32)), workingSaturdays());
}

// The first day of leave is the start itself, hence days - 1. Five days from a Monday without
// holidays end on Friday, and the return is the next working day, Monday.
LeaveDates AnnualLeave::leaveDates(int days, const QDate& start)
{
    LeaveDates d;
    d.end = sledenden(days - 1, start);
    d.back = sledenden(1, d.end);
    return d;
}

namespace {

// Adds the employee's list row with the entitlement, unless on the list.
bool addRow(data::Connection& c, const data::Session& s, const LeaveCriteria& criteria, int sifra,
            const QDate& calculation, bool needPayLine)
{
    // The placeholders in the two subselects come before those of the outer where, so the bound
    // list starts with the list key, then the payroll client, then the employee.
    data::ResultSet rs = c.query(data::Sql(
        "select r.edin, r.datapoc, r.godini, r.meseci, r.pola, r.casned, r.aktiven, r.st_otkaz,"
        " (select count(*) from pl_obrazec1 o where (o.knig=?) and (o.client=?) and (o.godina=?) and (o.sifra=r.sifra)),"
        " (select count(*) from plata2 p, clients k where (k.knig=?) and (k.client=?) and (p.vrska=k.plata_vrska)"
        "  and (k.plata_vrska<>'') and (p.sifra=r.sifra))"
        " from pl_rab r where (r.kn_cli=?) and (r.sifra=?)",
        {s.knig, s.client, s.godina, s.knig, s.client, s.kn_cli(), sifra}));
    if (!rs.next())
        return false;
    const QString edin = rs.text(0);
    ServiceRecord rec;
    rec.datapoc = rs.value(1).toDate();
    rec.godini = rs.value(2).toInt();
    rec.meseci = rs.value(3).toInt();
    rec.pola = rs.value(4).toInt() == 1;
    rec.casned = rs.value(5).toDouble();
    const bool active = rs.value(6).toInt() == 1 && rs.value(7).toInt() == 0;
    const bool listed = rs.value(8).toInt() > 0;
    const bool paid = rs.value(9).toInt() > 0;
    while (rs.next()) {
    }
    // With needPayLine, as refreshList passes it, the employee must also be active, not resigned
    // and on the payroll. addToList passes false, so a person picked by hand skips those tests but
    // is still not listed twice.
    if (listed || (needPayLine && (!active || !paid)))
        return false;
    const Entitlement e = entitlement(criteria, rec, calculation);
    // den0 holds the base days and den[0] to den[5] go to den1 to den6, one position apart from
    // the array index.
    c.exec(data::Sql("insert into pl_obrazec1 (knig,client,godina,sifra,csifra,edin,den0,den1,den2,den3,den4,den5,den6,"
                     "vkup_odmor) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {s.knig, s.client, s.godina, sifra, s.kn_cli() + u'#' + QString::number(sifra), edin, e.den0,
                      e.den[0], e.den[1], e.den[2], e.den[3], e.den[4], e.den[5], e.total()}));
    return true;
}

// The used days of the employee's list row from the parts, and its total.
void recomputeRow(data::Connection& c, const data::Session& s, int sifra)
{
    // Recalculates both totals from their sources instead of adjusting them, so running it twice
    // changes nothing. With den0 20, den3 3, uslovi 1 and parts of 10 and 5 days, vkup_odmor
    // becomes 24 and isk_odmor 15. Without parts the coalesce gives 0; without a list row nothing
    // is updated.
    c.exec(data::Sql(
        "update pl_obrazec1 set vkup_odmor=den0+den1+den2+den3+den4+den5+den6+slozenost+uslovi+zdrav,"
        " isk_odmor=(select coalesce(sum(p.denovi),0) from pl_obrazec2 p where (p.knig=pl_obrazec1.knig)"
        " and (p.client=pl_obrazec1.client) and (p.godina=pl_obrazec1.godina) and (p.sifra=pl_obrazec1.sifra)"
        " and (p.kod_doks=?)) where (knig=?) and (client=?) and (godina=?) and (sifra=?)",
        {kLeaveKind, s.knig, s.client, s.godina, sifra}));
}

} // namespace

int AnnualLeave::refreshList(const Selection& selection, const QDate& calculation,
                             const std::function<void(int)>& progress)
{
    // Fetched before the transaction below, because leaveCriteria may run one of its own to create
    // the row.
    const LeaveCriteria criteria = leaveCriteria(m_conn, m_session);
    const QList<int> codes = selectedEmployees(m_conn, m_session, selection);
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, listRule(m_session));
        // Two workstations refreshing one list add each employee once.
        data::lockRow(c, listSeries(m_session));
        int added = 0;
        for (int sifra : codes) {
            // Called for each selected employee, added or not, and while the list lock is held, so
            // a slow callback makes other workstations wait.
            if (progress)
                progress(sifra);
            if (addRow(c, m_session, criteria, sifra, calculation, true))
                ++added;
        }
        return added;
    });
}

bool AnnualLeave::addToList(int sifra, const QDate& calculation)
{
    const LeaveCriteria criteria = leaveCriteria(m_conn, m_session);
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, listRule(m_session));
        data::lockRow(c, listSeries(m_session));
        return addRow(c, m_session, criteria, sifra, calculation, false);
    });
}

void AnnualLeave::clearList()
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, listRule(m_session));
        c.exec(data::Sql("delete from pl_obrazec1 where (knig=?) and (client=?) and (godina=?)",
                         {m_session.knig, m_session.client, m_session.godina}));
    });
}

// Returns the stored totals without recalculating them; an employee who is not on the list gives
// an empty result.
std::optional<AnnualLeave::ListRow> AnnualLeave::listRow(int sifra)
{
    data::ResultSet rs = m_conn.query(data::Sql(
        "select idpl_obrazec1, vkup_odmor, isk_odmor from pl_obrazec1 where (knig=?) and (client=?) and (godina=?)"
        " and (sifra=?)",
        {m_session.knig, m_session.client, m_session.godina, sifra}));
    if (!rs.next())
        return std::nullopt;
    ListRow r;
    r.id = rs.value(0).toInt();
    r.sifra = sifra;
    r.vkup = rs.value(1).toInt();
    r.isk = rs.value(2).toInt();
    while (rs.next()) {
    }
    return r;
}

int AnnualLeave::carryOut(const Selection& selection, const QDate& start, int days, bool remainder,
                          const std::function<void(int)>& progress)
{
    const QList<int> codes = selectedEmployees(m_conn, m_session, selection);
    // Loaded once for the whole run, as the parts share one start date; the dates lambda then
    // applies the rule of leaveDates without a query per employee.
    const QSet<QDate> free = holidays(start, start.addDays(std::max(days, 0) + 64));
    const bool saturdays = workingSaturdays();
    auto dates = [&](int n) {
        LeaveDates d;
        d.end = nextWorkingDay(n - 1, start, free, saturdays);
        d.back = nextWorkingDay(1, d.end, free, saturdays);
        return d;
    };
    const QDate today = QDate::currentDate();
    int added = 0;
    for (int sifra : codes) {
        if (progress)
            progress(sifra);
        // Each employee is one unit: the list row locked, the part and the
        // used days written together.
        added += data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, listRule(m_session));
            // The for update holds the row until the transaction ends, so two workstations cannot
            // both spend the same remaining days. An invalid value means that the employee has no
            // list row.
            const QVariant ostV = c.scalar(data::Sql(
                "select vkup_odmor-isk_odmor from pl_obrazec1 where (knig=?) and (client=?) and (godina=?) and (sifra=?)"
                " for update",
                {m_session.knig, m_session.client, m_session.godina, sifra}));
            if (!ostV.isValid())
                return 0;
            const int ost = ostV.toInt();
            if (ost < 1)
                return 0;
            // Makes a repeated run with the same start harmless: employees served the first time
            // are passed over.
            const bool exists = c.scalar(data::Sql("select count(*) from pl_obrazec2 where (knig=?) and (client=?)"
                                                   " and (godina=?) and (sifra=?) and (kod_doks=?) and (data1=?)",
                                                   {m_session.knig, m_session.client, m_session.godina, sifra,
                                                    kLeaveKind, start}))
                                    .toInt()
                > 0;
            if (exists)
                return 0;
            // With 7 days left and 10 asked the part gets 7; with 12 left it gets 10, or 12 with
            // remainder. Asking for 0 days without remainder gives 0 and stops below.
            const int n = (remainder || ost < days) ? ost : days;
            if (n < 1)
                return 0;
            const LeaveDates d = dates(n);
            payroll::HrRow row;
            row.sifra = sifra;
            row.godina = m_session.godina;
            row.kind = kLeaveKind;
            row.data1 = start;
            row.data2 = d.end;
            row.data3 = d.back;
            row.denovi = n;
            payroll::appendHrRow(c, m_session, row, today);
            // Has to follow the append, since it sums the stored parts and would otherwise miss
            // the new one.
            recomputeRow(c, m_session, sifra);
            return 1;
        });
    }
    return added;
}

// One transaction covers the whole selection, unlike carryOut with one per employee. As
// selectedEmployees returns active employees, the parts of inactive ones stay.
int AnnualLeave::deleteParts(const Selection& selection, const QDate& start)
{
    const QList<int> codes = selectedEmployees(m_conn, m_session, selection);
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        int deleted = 0;
        for (int sifra : codes) {
            deleted += payroll::deleteHrRows(c, m_session, sifra, m_session.godina, kLeaveKind, start);
            // Gives the deleted days back to the list row, so they count as left again.
            recomputeRow(c, m_session, sifra);
        }
        return deleted;
    });
}

void AnnualLeave::recomputeUsed()
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, listRule(m_session));
        QList<int> codes;
        {
            // Takes its codes from the list rather than from a selection, so rows of employees who
            // are no longer active are recalculated too. The rows are locked first, and the result
            // set goes out of scope before the updates start.
            data::ResultSet rs = c.query(data::Sql(
                "select sifra from pl_obrazec1 where (knig=?) and (client=?) and (godina=?) for update",
                {m_session.knig, m_session.client, m_session.godina}));
            while (rs.next())
                codes << rs.value(0).toInt();
        }
        for (int sifra : codes)
            recomputeRow(c, m_session, sifra);
    });
}

} // namespace kovra::hr_assets
