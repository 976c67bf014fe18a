// The current issue's export data and the bulk tools' writes: the customs
// tariffs of its lines, the lines posted again after the header's rate
// changed, and the buyer's last outgoing price into the lines.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/exportdocs.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using core::Currency;
using data::F;
using data::hasRows;
using data::Query;
using data::text;

// Reads the customs tariffs of the current issue from its stored lines, and runs two bulk passes
// over the lines open in Qizlez2. setUpExport has to run before customsTariffs, since it gives the
// query its connection and SQL. Both passes walk the dataset from the first row, edit and post
// line by line, and then call applyIssueLines to send on what was posted. They differ on a refused
// line: the repost stops there and reports failure, while the price pass skips it and carries on.
void Dm1Sales::setUpExport()
{
    Quvoz1.setObjectName(QStringLiteral("Quvoz1"));
    Quvoz1.setConnection(&m_conn);
    // The left join keeps lines whose item has no row in parts, so they form a group of their own
    // instead of dropping out.
    Quvoz1.setSql(QStringList{"select p.ctarifa, sum(a.iznos01) as iznos01 from dok2 a",
                              "left outer join parts p on (p.citemno=a.citemno)", "where a.dokbroj1=:dokbroj1",
                              "group by p.ctarifa", "order by p.ctarifa"});
    Quvoz1.setReadOnly(true);
}

QStringList Dm1Sales::customsTariffs()
{
    QStringList tariffs;
    if (!hasRows(m_goods.Qizlez1))
        return tariffs;
    data::reopen(Quvoz1, {{"dokbroj1", text(m_goods.Qizlez1, "dokbroj1")}});
    for (Quvoz1.first(); !Quvoz1.eof(); Quvoz1.next())
        tariffs << text(Quvoz1, "ctarifa");
    return tariffs;
}

bool Dm1Sales::repostIssueLines()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return true;
    const int at = lines.currentRow();
    bool done = true;
    for (lines.first(); !lines.eof(); lines.next()) {
        if (!data::startEdit(lines)) {
            done = false;
            break;
        }
        lines.post();
        // A line still in edit after post was not accepted. Lines posted before it stay posted and
        // are applied below, although the result is false.
        if (data::editing(lines)) {
            lines.cancel();
            done = false;
            break;
        }
    }
    applyIssueLines();
    // The row count may have shrunk: standing on row 4 with 3 rows left, min(4, 2) selects the
    // last one.
    if (hasRows(lines))
        lines.setCurrentRow(std::min(at, lines.rowCount() - 1));
    return done;
}

int Dm1Sales::lastOutgoingPrices()
{
    const Query& h = m_goods.Qizlez1;
    // -1 means the pass did not apply to this document, while 0 means it ran and changed nothing.
    if (!hasRows(h) || !takesLastOutgoingPrice(text(h, "dok")))
        return -1;
    Query& lines = m_goods.Qizlez2;
    if (!lines.isActive())
        lines.open();
    const int firma = F(h, "firma")->asInteger();
    const QString kcg = m_shell.scope().kcg();
    Query& sold = m_goods.Qprodazbi;
    int changed = 0;
    {
        // The price column selected: the price chain follows the new price.
        data::FieldSelection price(lines, QStringLiteral("cena02"));
        for (lines.first(); !lines.eof(); lines.next()) {
            const QString itemno = text(lines, "itemno");
            if (itemno.trimmed().isEmpty())
                continue;
            data::reopen(sold, {{"kcg", kcg}, {"f1", firma}, {"f2", firma}, {"itemno", itemno}});
            std::vector<SoldPrice> sales;
            for (sold.first(); !sold.eof(); sold.next())
                sales.push_back({F(sold, "iddok2")->asLargeInt(), F(sold, "cena2")->asCurrency()});
            const Currency price = lastOutgoingPrice(sales, F(lines, "iddok2")->asLargeInt());
            // A zero or negative price is no price to take over, and testing it first keeps such a
            // line out of edit.
            if (price <= Currency() || !data::startEdit(lines))
                continue;
            F(lines, "cena02")->setAsCurrency(price);
            lines.post();
            if (data::editing(lines)) {
                lines.cancel();
                continue;
            }
            ++changed;
        }
    }
    applyIssueLines();
    Qizapdate();
    return changed;
}

} // namespace kovra::sales
