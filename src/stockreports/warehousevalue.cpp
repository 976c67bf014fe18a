/*
 * Builds a dated statement of one warehouse's stock value and copies it into a table.
 * warehouseValue reads daily sums in date order, folds the days up to the start into one opening
 * row, rounds through roundedQuotient, then accumulates the balances in a second pass. Because the
 * balance adds amounts already rounded, each saldo follows exactly from the rows shown above it.
 */
#include "stockreports/warehousevalue.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"

namespace kovra::stockreports {

using core::Currency;
using data::F;

Currency roundedQuotient(Currency a, Currency b)
{
    // Both hold ten-thousandths: the quotient of the raw values is in units.
    const __int128 n = a.raw(), d = b.raw();
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    const __int128 ad = d < 0 ? -d : d;
    // The sign comes from the operands because q may be 0: -0.7 / 1 gives q = 0 and still has to
    // go to -1.
    const bool negative = (n < 0) != (d < 0);
    // A tie moves only an odd q: 2.5 / 1 leaves remainder 5000, twice that equals 10000 and 2
    // stays, while 3.5 goes to 4.
    if (twice > ad || (twice == ad && (q % 2 != 0)))
        q += negative ? -1 : 1;
    return Currency::fromUnits(qint64(q));
}

QList<ValueDay> warehouseValue(data::Connection& c, const QString& kcg, const QString& mag, const QDate& start,
                               const QDate& end, Currency divisor)
{
    // Per day of the business year up to the later of the two dates; the
    // own lines and the transfers received summed into one row per day.
    const QDate last = end > start ? end : start;
    // A transfer counts by its m1 amounts where mag sent it and by its m2 amounts where mag2
    // received it. union all keeps both halves even when their day totals are equal; a plain union
    // would drop one.
    auto rs = c.query(
        data::Sql("select x.data, sum(x.d), sum(x.p) from ("
                  "select a.data, sum(b.dolguva_m1) as d, sum(b.pobaruva_m1) as p from dok1 a"
                  " join dok k on (k.dok=a.dok) join dok2 b on (b.dokbroj1=a.dokbroj1)"
                  " where (a.kcg=:kcg) and (a.mag=:mag) and (k.vid in (1,2,4)) and (b.itemno<>'') and (a.data<=:last)"
                  " group by a.data"
                  " union all "
                  "select a.data, sum(b.dolguva_m2), sum(b.pobaruva_m2) from dok1 a"
                  " join dok k on (k.dok=a.dok) join dok2 b on (b.dokbroj1=a.dokbroj1)"
                  " where (a.kcg=:kcg) and (a.mag2=:mag) and (k.vid=2) and (b.itemno<>'') and (a.data<=:last)"
                  " group by a.data) x where x.data is not null group by x.data order by x.data")
            .bind("kcg", kcg)
            .bind("mag", mag)
            .bind("last", last));
    Currency opening;
    QList<ValueDay> days;
    days.append({start, {}, {}, {}});
    while (rs.next()) {
        const QDate d = rs.date(0);
        if (d <= start) {
            // Summed unrounded and divided once after the loop, so the opening carries a single
            // rounding.
            opening += rs.amount(1) - rs.amount(2);
            continue;
        }
        if (d > end)
            break;
        days.append({d, roundedQuotient(rs.amount(1), divisor), roundedQuotient(rs.amount(2), divisor), {}});
    }
    opening = roundedQuotient(opening, divisor);
    days[0].dolguva = opening;
    Currency running;
    for (ValueDay& day : days) {
        running += day.dolguva - day.pobaruva;
        day.saldo = running;
    }
    return days;
}

void fillWarehouseValue(const QList<ValueDay>& days, data::MemTable& M)
{
    M.emptyTable();
    for (const ValueDay& day : days) {
        M.append();
        F(M, "data")->setAsDate(day.data);
        F(M, "dolguva")->setAsCurrency(day.dolguva);
        F(M, "pobaruva")->setAsCurrency(day.pobaruva);
        F(M, "saldo")->setAsCurrency(day.saldo);
        M.post();
    }
    M.first();
}

} // namespace kovra::stockreports
