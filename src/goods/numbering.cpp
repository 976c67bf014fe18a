#include "goods/numbering.h"

#include "data/sql.h"

namespace kovra::goods {

QString receiptSheetSeries(const QString& kcg, const QString& shop)
{
    return QStringLiteral("nplt:") + kcg + u':' + shop;
}

data::Sql receiptSheetsTaken(const QString& kcg, const QString& shop, const QString& exceptDokbroj1)
{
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
