/*
 * Computes the monthly TRUD-1 labour statistics from the payroll and fills its short form (a
 * workbook) or extended form (a report). input() gathers the pay rows, holidays and employees into
 * plain values, computeTrud1 counts them without touching a dataset, and store() writes the result
 * into Mstat1 to Mstat3. Both forms read those tables, and the extended one also the header row in
 * Mtemp, so compute() has to run before either. Row order matters, because a change of employment
 * is looked for from a given row onwards.
 */
#include "payrollreports/trud1.h"

#include "payrollreports/templatefile.h"

#include "core/errors.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/sql.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "office/workbook_template.h"
#include "core/paths.h"
#include "payroll/dm2_payroll.h"
#include "payroll/exact.h"
#include "payroll/personalnumber.h"
#include "payrollreports/dm2_payrolllists.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/clients.h"
#include "ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <tuple>

namespace kovra::payrollreports {

using core::Currency;
using data::F;

namespace {

const char* const MonthNames[] = {"Јануари", "Февруари", "Март",      "Април",    "Мај",      "Јуни",
                                  "Јули",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};

// Mstat1's columns.
enum Stat1 { Pole1 = 1, Pole3 = 3, Pole4 = 4, Prest2 = 6, Prest3 = 7, Prest4 = 8 };

// The net-pay bands of table 9 (upper bounds included), rows 4 to 19; above
// the last is row 20.
const int NetBands[] = {8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000,
                        22000, 24000, 26000, 28000, 30000, 35000, 40000, 50000};

// Both ends count, and a `from` after `to` gives 0. Weekdays are not looked at, so each listed
// date in the span counts.
int holidaysBetween(const QList<QDate>& holidays, const QDate& from, const QDate& to)
{
    return int(std::count_if(holidays.cbegin(), holidays.cend(),
                             [&](const QDate& d) { return d >= from && d <= to; }));
}

// The day `text` names in the month, or `otherwise` when it names none.
QDate dayOf(const QString& text, const QDate& first, const QDate& otherwise)
{
    // Text that is no number converts to 0 and takes `otherwise`; a day past the month's end is
    // held at its last day, so "31" in April gives 30 April.
    const int day = text.trimmed().toInt();
    return day > 0 ? first.addDays(std::min(day, first.daysInMonth()) - 1) : otherwise;
}

} // namespace

// Rows 2 to 10 are five-year bands: 20 to 24 give 2, and 64 gives 2 + 44 / 5 = 10.
int ageRow(int age)
{
    if (age <= 19)
        return 1;
    if (age >= 65)
        return 11;
    return 2 + (age - 20) / 5;
}

// computeTrud1 raises both counts in the same branch, so a text here means that later changes have
// let tables 1 and 3 drift apart.
QString trud1Check(int prest4, qint64 t511)
{
    if (prest4 == t511)
        return {};
    return QStringLiteral("T5,1,1 ") + QString::number(t511) + QStringLiteral("<>") + QStringLiteral("T2,4,12 ")
           + QString::number(prest4);
}

// Works on `in` alone and may be called without `progress`. Year and month must form a real date.
// Rows are taken in the order given, and a code may have several, one per payment.
Trud1Tables computeTrud1(const Trud1Input& in, const std::function<void(const QString&)>& progress)
{
    // A status text for every 250th row keeps the count visible without
    // repainting the bar for each employee.
    auto tell = [&](qsizetype i, const QString& text) {
        if (progress && i % 250 == 0)
            progress(text);
    };
    Trud1Tables t;
    const QDate first(in.year, in.month, 1);
    const QDate last(in.year, in.month, first.daysInMonth());
    const int monthHolidayHours = 8 * holidaysBetween(in.holidays, first, last);
    const QList<StatRow>& rows = in.rows;

    // Every age first: a personal number that cannot be read stops the run
    // before anything is counted.
    QList<int> ages;
    for (const StatRow& r : rows) {
        const std::optional<QDate> born = payroll::birthDateInRange(r.mbroj);
        if (!born)
            throw core::KovraError(QStringLiteral("Матичниот број „%1“ на вработениот %2 не е исправен: денот, месецот и "
                                                  "годината на раѓање мора да се цифри. ТРУД-1 не е составен.")
                                       .arg(r.mbroj)
                                       .arg(r.sifra));
        // Age is counted in whole years of 365 days up to the reference date: 9125 days give 25,
        // hence row 3. The list runs parallel to `rows` and is read by the same index.
        ages << ageRow(int(born->daysTo(in.reference) / 365));
    }
    QHash<int, qsizetype> firstOfCode;
    QHash<QString, QList<qsizetype>> byNumber;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Keeps the smallest index of a code: one found at rows 4 and 9 stays at 4.
        firstOfCode.insert(rows[i].sifra, std::min(firstOfCode.value(rows[i].sifra, i), i));
        byNumber[rows[i].mbroj] << i;
    }
    // Whether the rows of the same personal number from `from` on carry a
    // start ("1") and an end ("2").
    auto changes = [&](qsizetype i, qsizetype from) {
        // Rows are matched by personal number and not by code, so a person listed under two codes
        // is seen as one.
        std::pair<bool, bool> has{false, false};
        for (const qsizetype j : byNumber.value(rows[i].mbroj))
            if (j >= from) {
                has.first = has.first || rows[j].sif_prom == u"1";
                has.second = has.second || rows[j].sif_prom == u"2";
            }
        return has;
    };
    // Rows 1 to 11 are the age bands, 12 the total and 13 the women among them. Each count goes
    // through here so that the totals always agree with the bands.
    auto add1 = [&](int row, int col, bool woman) {
        ++t.stat1[size_t(row)][size_t(col)];
        ++t.stat1[12][size_t(col)];
        if (woman)
            ++t.stat1[13][size_t(col)];
    };
    // Same scheme as table 1, with education in rows 1 to 9, the total in 10 and women in 11.
    auto add2 = [&](int row, int col, bool woman) {
        ++t.stat2[size_t(row)][size_t(col)];
        ++t.stat2[10][size_t(col)];
        if (woman)
            ++t.stat2[11][size_t(col)];
    };
    auto add3 = [&](const char* all, const char* women, qint64 v, bool woman) {
        t.stat3[QLatin1String(all)] += v;
        if (woman)
            t.stat3[QLatin1String(women)] += v;
    };
    // Seeding zeros makes store() write a 0 where nothing was counted. Field t101 is left out
    // because it may have to stay empty; lowestNet carries it.
    for (const QString& f : Dm2PayrollLists::stat3Fields())
        if (f != u"t101")
            t.stat3.insert(f, 0);

    // Employed at the end of the previous month.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Searched from the first row of the code, so that a change noted on any of its later
        // payments counts too. A person is left out when the rows show a start without an end.
        const auto [start, end] = changes(i, firstOfCode.value(rows[i].sifra));
        if (rows[i].brpri == u"1" && (!start || end))
            add1(ages[i], Pole1, rows[i].woman);
    }

    // Slot 0 sums everyone, slot 1 women only. Amounts stay unrounded until all rows are added.
    Currency gross[2], net[2], paidHours[2], overtime[2], sick[2], leave[2], holiday[2];
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const StatRow& r = rows[i];
        tell(i, QString::number(r.sifra));
        const bool w = r.woman;
        // Searched from this row on, unlike above. If payment 1 carries the end and payment 2 the
        // start, row 1 sees both and counts the person once as employed; row 2 sees only the start
        // and, not being payment 1, is skipped.
        const auto [start, end] = changes(i, i);
        const bool startAndEnd = in.morePayments.contains(r.sifra) && start && end;
        if (r.brpri == u"1" || startAndEnd) {
            if (r.sif_prom == u"1" && !startAndEnd)
                add1(ages[i], r.st_rabisk == 1 ? Pole3 : Pole4, w);
            // Someone leaving goes into one leaver column only, and is kept out of the
            // end-of-month column, table 2 and t511 to t523.
            const bool ends = r.sif_prom == u"2" && !startAndEnd;
            if (ends) {
                add1(ages[i], r.st_otkaz == 1 ? Prest3 : Prest2, w);
            } else {
                add1(ages[i], Prest4, w);
                // An education code outside 1 to 9 is counted in row 5, which keeps the table's
                // total equal to the number employed.
                const int school = r.st_obraz >= 1 && r.st_obraz <= 9 ? r.st_obraz : 5;
                add2(school, 1, w);
                // Column 1 is split into 5 (st_opredeleno is 1) and 2 (the rest). Columns 6 and 7
                // are parts of 5, and column 3 is part of 2, so they must not be added to the
                // total again.
                if (r.st_opredeleno == 1) {
                    add2(school, 5, w);
                    if (r.st_agencija == 1)
                        add2(school, 7, w);
                    if (r.st_sezonski == 1)
                        add2(school, 6, w);
                } else {
                    add2(school, 2, w);
                    if (r.st_drzaven == 1)
                        add2(school, 3, w);
                }
                // Raised together with column Prest4 above, which is what trud1Check relies on;
                // t512 and t513 add up to t511.
                add3("t511", "t521", 1, w);
                if (r.pola != 0)
                    add3("t513", "t523", 1, w);
                else
                    add3("t512", "t522", 1, w);
            }
            // Outside the branch above, so that those leaving in the month count as paid persons
            // too.
            if (r.brpri == u"1")
                add3("t713", "t723", 1, w);
        }
        // Sums take every row, second and later payments included, whereas persons were counted
        // once. A man's row runs the loop once, a woman's twice.
        for (int k = 0; k < (w ? 2 : 1); ++k) {
            gross[k] += r.plata_vkup;
            net[k] += r.plataef1;
            paidHours[k] += r.cas_r + r.cas_pr + r.nad_cas;
        }

        // Paid hours not worked: the holidays of the row's days in the month
        // and its annual leave, a part-time employee's as its share of 40 hours.
        int holidayHours = monthHolidayHours;
        // With either day given, only holidays within the row's own days count, and a missing day
        // falls back to the month's edge. With holidays on the 1st and 2nd, a start on day 2 gives
        // 8 hours instead of 16.
        if (!r.pocet.trimmed().isEmpty() || !r.prest.trimmed().isEmpty())
            holidayHours = 8 * holidaysBetween(in.holidays, dayOf(r.pocet, first, first), dayOf(r.prest, first, last));
        payroll::Exact holidayShare{qint64(holidayHours)};
        payroll::Exact leaveShare{r.cas_odmor};
        // At 20 weekly hours the share is 20 / 40, so 16 holiday hours become 8. Each product is
        // rounded once to whole hours.
        if (r.pola == 1) {
            const payroll::Exact part = payroll::Exact(r.casned) / payroll::Exact(qint64(40));
            holidayShare = payroll::Exact((holidayShare * part).round());
            leaveShare = payroll::Exact((leaveShare * part).round());
        }
        // The row's cas_dp hours are taken off, but never below zero: 16 less 8 leaves 8, and 16
        // less 24 leaves 0 instead of lowering the total.
        const Currency unworkedHoliday = std::max(Currency(), holidayShare.toCurrency() - r.cas_dp);
        for (int k = 0; k < (w ? 2 : 1); ++k) {
            overtime[k] += r.cas_pr;
            sick[k] += r.nad_cas;
            leave[k] += leaveShare.toCurrency();
            holiday[k] += unworkedHoliday;
        }
    }
    const std::pair<const char*, Currency*> sums[] = {{"t711", &gross[0]},  {"t721", &gross[1]}, {"t712", &net[0]},
                                                      {"t722", &net[1]},    {"t714", &paidHours[0]},
                                                      {"t724", &paidHours[1]}, {"t811", &overtime[0]},
                                                      {"t812", &overtime[1]}, {"t821", &sick[0]}, {"t822", &sick[1]},
                                                      {"t831", &leave[0]},  {"t832", &leave[1]}, {"t841", &holiday[0]},
                                                      {"t842", &holiday[1]}};
    // Rounding once per total keeps the rounding differences of single rows from piling up.
    for (const auto& [field, value] : sums)
        t.stat3[QLatin1String(field)] = value->roundToUnits();

    t.check = trud1Check(t.stat1[12][Prest4], t.stat3.value(QStringLiteral("t511")));

    // Net pay of the employees paid 160 to 200 hours.
    qint64 highest = 0;
    // Each employee raises t91 and exactly one of t92, t93 and t921, so those three add up to t91.
    for (qsizetype i = 0; i < in.employees.size(); ++i) {
        const StatEmployee& e = in.employees[i];
        tell(i, QStringLiteral("2 ") + QString::number(e.sifra));
        ++t.stat3[QStringLiteral("t91")];
        // Fractions of an hour decide: 159 goes to t92, 159.5 and 200 to t93, 200.5 to t921.
        if (e.hours <= Currency::fromUnits(159)) {
            ++t.stat3[QStringLiteral("t92")];
        } else if (e.hours > Currency::fromUnits(200)) {
            ++t.stat3[QStringLiteral("t921")];
        } else {
            ++t.stat3[QStringLiteral("t93")];
            const auto band = std::find_if(std::cbegin(NetBands), std::cend(NetBands),
                                           [&](int upper) { return e.net <= Currency::fromUnits(upper); });
            // The band's position forms the field name: 8000 gives t94, 8000.50 gives t95, 50000
            // gives t919 and anything above t920. One more band would push the last name to t921,
            // which already counts those over 200 hours.
            ++t.stat3[QStringLiteral("t9") + QString::number(4 + int(band - std::cbegin(NetBands)))];
            const qint64 n = e.net.roundToUnits();
            // Stays unset when nobody falls in this group, so that no false lowest pay of 0
            // appears; the highest is 0 in that case.
            t.lowestNet = t.lowestNet ? std::min(*t.lowestNet, n) : n;
            highest = std::max(highest, n);
        }
    }
    t.stat3[QStringLiteral("t102")] = highest;
    return t;
}

// Returns hours, 8 for each working day of leave between d1 and d2. A week's leave from Monday to
// Sunday with a holiday on Wednesday gives 4 days, so 32.
int denovi_na_odmor(data::Connection& conn, const data::Session& s, int sifra, const QDate& d1, const QDate& d2)
{
    // A set of dates, so that a day covered by two overlapping leave rows counts once.
    QSet<QDate> covered;
    // Also fetches leave that began up to 30 days before d1; the part outside the period is cut
    // off below.
    data::ResultSet rs = conn.query(data::Sql(
        "select data1, data2 from pl_obrazec2 where (knig=?) and (client=?) and (godina=?) and (sifra=?)"
        " and (kod_doks='0402-011') and (data1 between ? and ?)",
        {s.knig, s.client, s.godina, sifra, d1.addDays(-30), d2}));
    while (rs.next()) {
        const QDate from = std::max(rs.value(0).toDate(), d1);
        const QDate to = std::min(rs.value(1).toDate(), d2);
        for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
            covered.insert(d);
    }
    QSet<QDate> holidays;
    data::ResultSet h = conn.query(data::Sql("select data from praznici where data between ? and ?", {d1, d2}));
    while (h.next())
        holidays.insert(h.value(0).toDate());
    // Qt numbers Monday 1 and Sunday 7, so `<= 5` leaves out the weekend.
    int days = 0;
    for (const QDate& d : covered)
        if (d.dayOfWeek() <= 5 && !holidays.contains(d))
            ++days;
    return 8 * days;
}

Trud1::Trud1(Dm2PayrollLists& dm, payroll::Dm2Payroll& payroll) : m_dm(dm), m_payroll(payroll) {}

Trud1Input Trud1::input()
{
    const data::Query& header = m_payroll.Qplata1;
    const QString vrska = data::text(header, "vrska");
    Trud1Input in;
    const data::Query& params = m_payroll.Qpl_mpar;
    // The payroll's parameter row decides the year and month when there is one, otherwise the
    // payroll header does.
    in.year = data::hasRows(params) ? data::number(params, "godina") : data::number(header, "godina");
    in.month = (data::hasRows(params) ? data::text(params, "mes") : data::text(header, "mes")).toInt();
    const QDate first(in.year, in.month, 1);
    const QDate last(in.year, in.month, first.daysInMonth());
    // Ages are taken at this date; without it, at the last day of the month.
    in.reference = F(header, "datapresm")->asDate();
    if (!in.reference.isValid())
        in.reference = last;
    data::reopen(m_dm.Qpraznici2, {{"od", first}, {"do", last}});
    data::eachRow(m_dm.Qpraznici2, [&](data::Dataset& ds) { in.holidays << F(ds, "data")->asDate(); });
    for (data::Query* q : {&m_dm.Qpl_stat1, &m_dm.Qpl_stat1a, &m_dm.Qpl_stat2})
        data::reopen(*q, {{"vrska", vrska}});
    data::eachRow(m_dm.Qpl_stat1, [&](data::Dataset& ds) {
        StatRow r;
        r.sifra = data::number(ds, "sifra");
        // Trimmed because computeTrud1 compares payment numbers and change codes exactly with "1"
        // and "2"; a padded value would match neither.
        for (auto [field, target] : {std::pair{"brpri", &r.brpri}, {"pocet", &r.pocet}, {"prest", &r.prest},
                                     {"sif_prom", &r.sif_prom}, {"mbroj", &r.mbroj}})
            *target = data::text(ds, field).trimmed();
        // Any other value, blank included, is counted in the totals but not among women.
        r.woman = data::text(ds, "pol").trimmed() == u"Z";
        for (auto [field, target] : {std::pair{"st_rabisk", &r.st_rabisk}, {"st_otkaz", &r.st_otkaz},
                                     {"st_obraz", &r.st_obraz}, {"st_drzaven", &r.st_drzaven},
                                     {"st_agencija", &r.st_agencija}, {"st_sezonski", &r.st_sezonski},
                                     {"st_opredeleno", &r.st_opredeleno}, {"pola", &r.pola}})
            *target = data::number(ds, field);
        for (auto [field, target] : {std::pair{"cas_r", &r.cas_r}, {"cas_pr", &r.cas_pr}, {"nad_cas", &r.nad_cas},
                                     {"plata_vkup", &r.plata_vkup}, {"plataef1", &r.plataef1}, {"casned", &r.casned},
                                     {"cas_dp", &r.cas_dp}, {"cas_odmor", &r.cas_odmor}})
            *target = data::amount(ds, field);
        in.rows << r;
    });
    data::eachRow(m_dm.Qpl_stat1a, [&](data::Dataset& ds) { in.morePayments.insert(data::number(ds, "sifra")); });
    data::eachRow(m_dm.Qpl_stat2, [&](data::Dataset& ds) {
        in.employees << StatEmployee{data::number(ds, "sifra"), data::amount(ds, "plataef1"), data::amount(ds, "casovi")};
    });
    return in;
}

// Replaces the three tables as a whole, so a second run leaves no rows of the first. Each key of
// stat3 must be a field name of Mstat3.
void Trud1::store(const Trud1Tables& t)
{
    auto refill = [](data::MemTable& table, int rows, auto text, auto values) {
        table.emptyTable();
        // `red` is also the row index in the computed arrays, whose index 0 goes unused.
        for (int red = 1; red <= rows; ++red) {
            table.append();
            F(table, "red")->setAsInteger(red);
            F(table, "opis")->setAsString(text(red));
            values(table, red);
            table.post();
        }
        table.first();
    };
    refill(m_dm.Mstat1, 13, &Dm2PayrollLists::stat1Text, [&](data::Dataset& ds, int red) {
        // The empty first entry lines the names up with the Stat1 values: Pole1 = 1 is "pole1" and
        // Prest4 = 8 is "prest4".
        const char* const fields[] = {"", "pole1", "pole2", "pole3", "pole4", "prest1", "prest2", "prest3", "prest4"};
        for (int c = 1; c <= 8; ++c)
            F(ds, fields[c])->setAsInteger(t.stat1[size_t(red)][size_t(c)]);
    });
    refill(m_dm.Mstat2, 11, &Dm2PayrollLists::stat2Text, [&](data::Dataset& ds, int red) {
        for (int c = 1; c <= 7; ++c)
            F(ds, QStringLiteral("pole%1").arg(c).toLatin1().constData())->setAsInteger(t.stat2[size_t(red)][size_t(c)]);
    });
    m_dm.Mstat3.emptyTable();
    m_dm.Mstat3.append();
    for (auto it = t.stat3.cbegin(); it != t.stat3.cend(); ++it)
        m_dm.Mstat3.fieldByName(it.key())->setAsLargeInt(it.value());
    // An empty field, not 0, shows that nobody was in the hours group.
    if (t.lowestNet)
        F(m_dm.Mstat3, "t101")->setAsLargeInt(*t.lowestNet);
    else
        F(m_dm.Mstat3, "t101")->clear();
    m_dm.Mstat3.post();
}

void Trud1::fillHeader()
{
    ledger::Tf_reps& reps = *ledger::f_reps;
    const data::Query& header = m_payroll.Qplata1;
    const int year = data::number(m_payroll.Qpl_god, "godina");
    // Held within 1 to 12 so that the index into MonthNames stays valid even if the text is no
    // number.
    const int month = std::clamp(data::text(header, "mes").toInt(), 1, 12);
    const QString name = QString::fromUtf8(MonthNames[month - 1]);
    const int days = QDate(data::number(header, "godina"), month, 1).daysInMonth();
    reps.newHeaderRow();
    F(reps.Mtemp, "opis1")->setAsString(name.toLower());
    // The first arg() fills both %1 places: 2024 and March give "2024 до 31 Март 2024".
    F(reps.Mtemp, "opis15")->setAsString(QStringLiteral("%1 до %2 %3 %1").arg(year).arg(days).arg(name));
    reps.Mtemp.post();
}

// Nothing is stored until the whole count has succeeded, so an unreadable personal number leaves
// the previous tables as they were. The last status call replaces the progress text with the
// check, which is empty when the tables agree.
QString Trud1::compute()
{
    status(QStringLiteral("ТРУД-1 ..."));
    const Trud1Tables t = computeTrud1(input(), status);
    store(t);
    fillHeader();
    status(t.check);
    return t.check;
}

// Reads the tables left by compute(). The filled workbook is saved under a name of its own in the
// temp folder, so the template stays blank for the next month; with no template the result is
// empty.
std::optional<QString> Trud1::shortForm()
{
    const QString path = templateFile(data::templatesDir(), QStringLiteral("Trud 1 mesecen"));
    if (path.isEmpty())
        return std::nullopt;
    office::WorkbookTemplate book = office::WorkbookTemplate::open(path);
    const QString sheet = QStringLiteral("str 1");
    shell::Dm1Clients& clients = m_payroll.clients();
    const QString godmes = data::text(m_payroll.Qplata1, "godmes");
    book.setValue(sheet, 9, 1, QStringLiteral("za mesec ") + godmes + QStringLiteral(" godina"));
    const std::tuple<int, int, const char*> texts[] = {{17, 13, "cl_ime"},   {20, 20, "cl_mb"},  {24, 6, "cl_mesto"},
                                                       {24, 23, "cl_mesto"}, {26, 4, "cl_adresa"}, {28, 6, "cl_tel1"},
                                                       {28, 21, "email"},    {30, 15, "st_dejnost"}};
    for (const auto& [row, col, field] : texts)
        book.setValue(sheet, row, col, clients.clientText(QLatin1String(field)));
    // One digit a box, the last in column `last`.
    auto digits = [&](int row, const QString& text, int last) {
        // Digits are aligned to the right: "125" with last column 38 fills columns 36, 37 and 38.
        for (qsizetype i = 0; i < text.size(); ++i)
            book.setValue(sheet, row, last - int(text.size() - 1 - i), QString(text.at(i)));
    };
    auto number = [&](int row, qint64 value) {
        // Zero or less writes nothing and leaves the template's boxes as they are.
        if (value > 0)
            digits(row, QString::number(value), 38);
    };
    auto stat1 = [&](const char* field) { return qint64(F(m_dm.Mstat1, field)->asInteger()); };
    auto stat3 = [&](const char* field) { return F(m_dm.Mstat3, field)->asLargeInt(); };
    // The helpers read whichever row the table stands on, and store() leaves it on the first, so
    // the totals row has to be found before any number is taken.
    m_dm.Mstat1.locate(QStringLiteral("red"), 12);
    number(34, stat1("pole1"));
    number(35, stat1("pole3") + stat1("pole4"));
    number(36, stat1("prest2") + stat1("prest3"));
    m_dm.Mstat2.locate(QStringLiteral("red"), 10);
    number(37, F(m_dm.Mstat2, "pole2")->asInteger());
    number(38, F(m_dm.Mstat2, "pole5")->asInteger());
    const std::pair<int, const char*> rows[] = {{39, "t512"}, {40, "t513"}, {41, "t511"}, {46, "t711"},
                                                {47, "t712"}, {48, "t713"}, {56, "t714"}, {57, "t811"},
                                                {58, "t821"}, {59, "t831"}, {60, "t841"}};
    for (const auto& [row, field] : rows)
        number(row, stat3(field));
    // Expects four digits of year, one separator, then two of month: the month fills columns 32
    // and 33, the year 35 to 38.
    digits(43, godmes.mid(5, 2), 33);
    digits(43, godmes.left(4), 38);
    const QString target =
        office::pathUnder(core::paths::tempDir(), QStringLiteral("TRUD 1 mesecen ") + godmes + QStringLiteral(".xlsx"));
    QDir().mkpath(core::paths::tempDir());
    book.saveAs(target);
    status(target);
    office::Desktop::instance().openFile(target);
    return target;
}

// Needs compute() first, for the tables and for the period in Mtemp. Everything is bound before
// rep.prepare() renders, and each table under its object name, which the layout must use as well.
report::PreparedReport Trud1::extendedForm()
{
    report::Report rep(report::Layout::load(report::Layout::filePath(QStringLiteral("payrollreports/frxRTrud.xml"))));
    shell::Dm1Clients& clients = m_payroll.clients();
    for (const char* f : {"cl_ime", "cl_mb", "opst", "cl_mesto", "st_ulicasif", "cl_adresa", "cl_tel1", "email", "web",
                          "st_dejnost"})
        rep.setVariable(QLatin1String(f), clients.clientText(QLatin1String(f)));
    rep.setVariable(QStringLiteral("dataispl"), F(m_payroll.Qplata1, "dataispl")->asDate());
    ledger::Tf_reps& reps = *ledger::f_reps;
    report::bindDataset(rep, QStringLiteral("Mtemp"), reps.Mtemp);
    for (data::MemTable* t : {&m_dm.Mstat1, &m_dm.Mstat2, &m_dm.Mstat3})
        report::bindDataset(rep, t->objectName(), *t);
    return rep.prepare();
}

void Trud1::Button13Click(bool extended)
{
    // Recomputed on every click, so the form shows the payroll as it is now. A failed check does
    // not stop the form; it is only shown through `status`.
    compute();
    if (extended)
        ledger::f_reps->showPreview(extendedForm(), QStringLiteral("frxRTrud"));
    else
        shortForm();
}

} // namespace kovra::payrollreports
