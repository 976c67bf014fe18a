#include "goods/receipt/enteredlines.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/bulklines_p.h"

namespace kovra::goods {

using data::F;
using data::FieldSelection;
using data::Query;
using data::text;

namespace {

// A rule refused a line (its reason went to the status bar): the carry's
// transaction is rolled back.
struct CarryRefused {};

} // namespace

bool selectIncoming(Dm1Goods& goods, const QString& mag, const QString& dok)
{
    // The lists follow the warehouse and kind as the tab's pick does.
    goods.postavi_dokument(1, mag, dok, 0, 0);
    return text(goods.QMag_vl, "mag") == mag && text(goods.Qdok_vl, "dok") == dok;
}

int carryIncomingLines(Dm1Goods& goods, const std::vector<EnteredLine>& lines)
{
    Query& h = goods.Qvlez1;
    Query& rows = goods.Qvlez2;
    if (lines.empty() || !data::hasRows(h))
        return 0;
    if (!rows.isActive())
        rows.open();
    // What the operator left pending is written on its own first.
    if (data::editing(rows))
        rows.post();
    goods.applyIncomingLines();
    goods.Qvlapdate();
    const QString dokbroj1 = text(h, "dokbroj1");
    int attempt = 0;
    try {
        data::runTransaction(goods.connection(), [&](data::Connection& c) {
            // A conflict runs the unit again from the document as stored.
            if (attempt++ > 0)
                restoreIncoming(goods);
            // A document posted meanwhile refuses the carry before a line is appended.
            guardDocumentWrite(c, goods.documentWriteRule(GuardedTab::Incoming, dokbroj1), dokbroj1);
            {
                // The header's totals once, after the last line.
                const detail::BulkLines bulk(goods.m_bulkLines, rows);
                for (const EnteredLine& l : lines) {
                    rows.append();
                    if (rows.lastOperationAborted())
                        throw CarryRefused();
                    F(rows, "itemno")->setAsString(l.itemno);
                    F(rows, "itemno2")->setAsString(l.itemno2);
                    F(rows, "verz")->setAsString(l.verz);
                    {
                        const FieldSelection typed(rows, QStringLiteral("kol0"));
                        F(rows, "kol0")->setAsCurrency(l.kol0);
                    }
                    rows.post();
                    if (rows.lastOperationAborted())
                        throw CarryRefused();
                }
            }
            goods.applyIncomingLines();
            goods.QVlez2_total();
            goods.Qvlapdate();
        });
    } catch (const CarryRefused&) {
        restoreIncoming(goods);
        return 0;
    } catch (...) {
        restoreIncoming(goods);
        throw;
    }
    return int(lines.size());
}

void restoreIncoming(Dm1Goods& goods)
{
    for (Query* q : {&goods.Qvlez_cs, &goods.QvlezSB, &goods.Qvlez2, &goods.Qvlez1}) {
        if (!q->isActive())
            continue;
        if (data::editing(*q))
            q->cancel();
        q->cancelUpdates();
    }
    goods.forgetGuardReads();
    // A header the rolled-back transaction had made is gone from the list.
    for (Query* q : {&goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2})
        if (q->isActive())
            q->refresh();
    // The lines follow the header the tab shows, however the list moved.
    if (goods.Qvlez1.isActive() && !goods.Qvlez2.isActive())
        goods.Qvlez2.open();
}

} // namespace kovra::goods
