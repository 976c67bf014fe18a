// The outgoing tab's tender balance: the goods part's balance of the issue's
// tender number and its undelivered rest taken into the issue.

#include "sales/issuetender.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"

namespace kovra::sales {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

void refreshIssueTender(goods::Dm1Goods& goods)
{
    if (!hasRows(goods.Qizlez1))
        return;
    // The tender prices are the issue's partner's.
    goods.postavi_firma(data::number(goods.Qizlez1, "firma"));
    goods.Sredi_tender(text(goods.Qizlez1, "orderno"));
}

bool takeTenderRest(Dm1Sales& sales, goods::Dm1Goods& goods)
{
    data::MemTable& balance = goods.Mvlezizlez;
    data::Query& lines = goods.Qizlez2;
    if (!hasRows(balance) || !hasRows(goods.Qizlez1))
        return false;
    if (!lines.isActive())
        lines.open();
    const QString itemno = text(balance, "itemno");
    const Currency rest = F(balance, "ksaldo")->asCurrency();
    const Currency cena = F(balance, "cena")->asCurrency();
    lines.append();
    if (lines.lastOperationAborted())
        return false;
    {
        data::FieldSelection none(lines, {});
        F(lines, "itemno")->setAsString(itemno);
        F(lines, "kol0")->setAsCurrency(rest);
    }
    {
        data::FieldSelection typed(lines, QStringLiteral("cena02"));
        F(lines, "cena02")->setAsCurrency(cena);
    }
    lines.post();
    if (lines.lastOperationAborted())
        return false;
    sales.applyIssueLines();
    sales.Qizapdate();
    return true;
}

} // namespace kovra::sales
