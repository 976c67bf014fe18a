/*
 * Computes how much material a production quantity needs, how much of that the stock fails to
 * cover, and the stock itself from document lines. The first two are plain arithmetic on
 * fixed-point amounts; only the stock figure reads the database.
 */
#include "sales/materialneed.h"

#include "data/connection.h"
#include "data/sql.h"

namespace kovra::sales {

using core::Currency;

Currency materialNeeded(Currency kol0, Currency kol1, Currency kol2, Currency rezerva, bool cel)
{
    // Guards the division below against a zero batch size.
    if (kol1 == Currency())
        return {};
    // For 10 products in batches of 4 taking 3 each with 5 percent allowance: 3 x 10 x 105 / 400 =
    // 7.875.
    const Currency hundred = Currency::fromUnits(100);
    // One division, so the four decimals are rounded once.
    const Currency x = kol2 * kol0 * (hundred + rezerva) / (hundred * kol1);
    if (!cel)
        return x;
    // Whole units: x + 0.95 with its fraction cut off (toward zero).
    const Currency raised = x + Currency::fromRaw(9500);
    // Integer division drops the fraction: 7.875 becomes 8.825 and gives 8, while 7.04 becomes
    // 7.99 and gives 7.
    return Currency::fromUnits(raised.raw() / Currency::Scale);
}

MissingMaterial missingMaterial(Currency potrebna, Currency stock, bool countStock)
{
    if (!countStock)
        return {};
    MissingMaterial m;
    // With a need of 10 and a stock of -3, the missing amount is 10, not 13.
    m.zaliha = stock > Currency() ? stock : Currency();
    const Currency missing = potrebna - m.zaliha;
    m.nedostasuva = missing > Currency() ? missing : Currency();
    return m;
}

Currency materialStock(data::Connection& c, const QString& kcg, const QString& magsir, const QString& itemno,
                       const QDate& upTo, const QString& orderno)
{
    // An empty orderno switches the exclusion off, which is why it is bound twice. The exclusion
    // applies to the first sum only, not to what was moved in.
    auto rs = c.query(data::Sql(
        "select coalesce(sum(case when (a.mag=?) and (k.vid in (1,2)) and ((?='') or (a.orderno<>?))"
        " then b.kol_vl-b.kol_iz else 0 end),0)"
        " + coalesce(sum(case when (a.mag2=?) and (k.vid=2) then b.kol_vl2-b.kol_iz2 else 0 end),0)"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=a.dok)"
        " where (a.kcg=?) and (b.itemno=?) and (a.data<=?) and ((a.mag=?) or (a.mag2=?))",
        {magsir, orderno, orderno, magsir, kcg, itemno, upTo, magsir, magsir}));
    return rs.next() ? rs.amount(0) : Currency();
}

} // namespace kovra::sales
