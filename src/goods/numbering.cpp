/*
 * Decides document numbers per kind across warehouses and builds the query for a shop's highest
 * receipt sheet. The series strings name the lock rows, so writers of one series must build the
 * same string to wait for each other.
 */
#include "goods/numbering.h"

#include "data/connection.h"
#include "data/numbers.h"
#include "data/sql.h"

namespace kovra::goods {

QString kindNumberSeries(const QString& kcg, const QString& dok)
{
    return QStringLiteral("dok1:") + kcg + QStringLiteral(":*:") + dok;
}

NumberClaim claimKindNumber(data::Connection& c, const QString& kcg, const QString& dok, qint64 broj, bool proposed)
{
    const QString series = kindNumberSeries(kcg, dok);
    // The lock precedes the count; otherwise two workstations could both find the number free and
    // take it.
    data::lockRow(c, series);
    const bool taken =
        c.scalar(data::Sql("select count(*) from dok1 where (kcg=?) and (dok=?) and (broj=?) and (dokbroj1>'')",
                           {kcg, dok, broj}))
            .toLongLong()
        > 0;
    if (!taken)
        return {broj, false};
    if (!proposed)
        return {broj, true};
    // With 12 proposed but taken and 15 the highest stored, the claim moves on to 16, not to a gap
    // such as 13.
    return {data::claimNumber(c, series,
                              data::Sql("select max(broj) from dok1 where (kcg=?) and (dok=?) and (dokbroj1>'')",
                                        {kcg, dok})),
            false};
}

QString receiptSheetSeries(const QString& kcg, const QString& shop)
{
    return QStringLiteral("nplt:") + kcg + u':' + shop;
}

data::Sql receiptSheetsTaken(const QString& kcg, const QString& shop, const QString& exceptDokbroj1)
{
    // max over no rows is null, hence the coalesce to 0. Receipts up to 14 and transfers up to 17
    // give 17.
    return data::Sql("select greatest("
                     "coalesce((select max(a.nplt) from dok1 a join dok d on (d.dok=a.dok)"
                     " where (a.kcg=:kcg) and (d.vid=1) and (a.mag=:shop) and (a.dokbroj1<>:doc)),0),"
                     "coalesce((select max(a.nplt) from dok1 a join dok d on (d.dok=a.dok)"
                     " where (a.kcg=:kcg) and (d.vid=2) and (a.mag2=:shop) and (a.dokbroj1<>:doc)),0))")
        .bind("kcg", kcg)
        .bind("shop", shop)
        .bind("doc", exceptDokbroj1);
}

} // namespace kovra::goods
