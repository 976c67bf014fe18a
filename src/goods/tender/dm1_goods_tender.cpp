// DM1's tender balance: the balance query and the partner's tender prices,
// the balance written into the stock-list table, and what the incoming
// tab's sub-tab "Тендер" takes from it into the open receipt.

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/tender/tender.h"
#include "ledger/dm1_ledger.h"
#include "shell/dm1shell.h"

#include <map>

namespace kovra::goods {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::hasRows;
using data::Query;
using data::startEdit;
using data::text;

namespace {

// The documents of both years carrying the tender number; an empty number
// carries none.
const char* const kTenderScope =
    "where ((b.kcg=:kcg) or (b.kcg=:kcg_pret)) and (b.orderno=:orderno) and (b.orderno>'')";

} // namespace

// This only gives the two queries their connection and SQL; Sredi_tender sets the parameters and
// opens them.
void Dm1Goods::setUpTender()
{
    for (Query* q : {&Qvliz_tender, &Qcenitender2}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    Qvliz_tender.setObjectName(QStringLiteral("Qvliz_tender"));
    // The one placeholder takes the four summed columns. The contracted half fills kolvlez and
    // dolguva and the delivered half the other two, with zeros in place of the rest, so both
    // halves have the same columns, as a union needs. Rows are grouped by itemno alone, hence max
    // around the columns of parts; an item missing there is kept with empty texts.
    const QString perItem = QStringLiteral(
        "select a.itemno, coalesce(max(p.em),'') as em, coalesce(max(p.opis_item),'') as opis_item, %1,"
        " max(a.cena02) as cena02 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
        " left outer join parts p on (p.citemno=a.citemno)");
    // An item both contracted and delivered comes as two rows. The final order puts rows of the
    // same description and code together, which tenderBalance relies on to sum them.
    Qvliz_tender.setSql(QStringList{
        perItem.arg(QLatin1String("sum(a.kol0) as kolvlez, 0 as koliz, sum(a.iznos02) as dolguva, 0 as pobaruva")),
        QLatin1String(kTenderScope), "and (b.dok='tend')", "group by a.itemno", "union all",
        perItem.arg(QLatin1String("0 as kolvlez, sum(a.kol0) as koliz, 0 as dolguva, sum(a.iznos02) as pobaruva")),
        QLatin1String(kTenderScope), "and (b.dok in ('prd','povd','isk','povK'))", "group by a.itemno",
        "order by opis_item, itemno"});
    Qcenitender2.setObjectName(QStringLiteral("Qcenitender2"));
    // Within an item the newest document comes first, and iddok2 settles equal dates. Sredi_tender
    // keeps the first row of each item, so changing this order changes the price it picks.
    Qcenitender2.setSql(QStringList{"select a.itemno, a.cena02, a.cena01, a.rabatp2 from dok2 a",
                                    "join dok1 b on (b.dokbroj1=a.dokbroj1)", QLatin1String(kTenderScope),
                                    "and (b.dok='tend') and (b.firma=:firma)",
                                    "order by a.itemno, b.data desc, a.iddok2"});
}

// Rebuilds Mvlezizlez from scratch: prices are collected per item, tenderBalance sums the
// quantities and values, and each item becomes one row.
void Dm1Goods::Sredi_tender(const QString& orderno)
{
    const data::Session s = m_shell.scope();
    // The partner is the current row of m_ledger.Qfirmi, not the one in the open receipt, so
    // callers have to set it first. Without a row the query is run for -1.
    const int firma = hasRows(m_ledger.Qfirmi) ? F(m_ledger.Qfirmi, "firma")->asInteger() : -1;
    auto reopen = [&](Query& q) {
        q.close();
        q.setParam(QStringLiteral("kcg"), s.kcg());
        // The year before is included, so in 2024 the deliveries of 2023 on the same tender number
        // count as well.
        q.setParam(QStringLiteral("kcg_pret"), s.kcgOf(s.godina - 1));
        q.setParam(QStringLiteral("orderno"), orderno);
        // Only the price query has a :firma parameter; the balance itself covers the tender
        // whoever the partner is.
        if (&q == &Qcenitender2)
            q.setParam(QStringLiteral("firma"), firma);
        q.open();
    };
    reopen(Qcenitender2);
    reopen(Qvliz_tender);
    // The latest tender line of an item gives its price.
    std::map<QString, Currency> prices;
    const int itemno = F(Qcenitender2, "itemno")->index();
    const int cena02 = F(Qcenitender2, "cena02")->index();
    // try_emplace leaves an existing entry alone, so for rows of 120 and then 110 the item keeps
    // 120, the newer price.
    for (int r = 0; r < Qcenitender2.rowCount(); ++r)
        prices.try_emplace(Qcenitender2.valueAt(r, itemno).toString(), Qcenitender2.currencyAt(r, cena02));
    // An item without a price gets zero, which takeTenderPrices reads as "no tender price".
    const std::vector<TenderItem> items = tenderBalance(Qvliz_tender, [&](const QString& code) {
        const auto found = prices.find(code);
        return found == prices.end() ? Currency() : found->second;
    });

    // The bound grid is held still while the table is emptied and refilled, and is released after
    // the cursor is back on the first row.
    Mvlezizlez.disableControls();
    Mvlezizlez.emptyTable();
    for (const TenderItem& i : items) {
        Mvlezizlez.append();
        F(Mvlezizlez, "itemno")->setAsString(i.itemno);
        F(Mvlezizlez, "em")->setAsString(i.em);
        F(Mvlezizlez, "opis_item")->setAsString(i.opis_item);
        F(Mvlezizlez, "kvlez")->setAsCurrency(i.kvlez);
        F(Mvlezizlez, "kizlez")->setAsCurrency(i.kizlez);
        F(Mvlezizlez, "ksaldo")->setAsCurrency(i.ksaldo());
        F(Mvlezizlez, "cena")->setAsCurrency(i.cena);
        F(Mvlezizlez, "dolguva")->setAsCurrency(i.dolguva);
        F(Mvlezizlez, "pobaruva")->setAsCurrency(i.pobaruva);
        F(Mvlezizlez, "saldo")->setAsCurrency(i.saldo());
        Mvlezizlez.post();
    }
    Mvlezizlez.first();
    Mvlezizlez.enableControls();
}

// Adds one line to the open receipt from the balance row the cursor is on. False means that
// nothing was added: there is no balance row, no receipt, its lines are not open, or the append
// was aborted.
bool Dm1Goods::takeTenderRest()
{
    if (!hasRows(Mvlezizlez) || !hasRows(Qvlez1) || !Qvlez2.isActive())
        return false;
    const QString itemno = text(Mvlezizlez, "itemno");
    // With 10 contracted and 4 delivered, the new line gets the quantity 6.
    const Currency rest = F(Mvlezizlez, "ksaldo")->asCurrency();
    const Currency cena = F(Mvlezizlez, "cena")->asCurrency();
    Query& lines = Qvlez2;
    // As typed into the price-with-VAT column: its price rule follows.
    FieldSelection typed(lines, QStringLiteral("cena02"));
    lines.append();
    // After an aborted append there is no new line, so the values below must not be set.
    if (lines.lastOperationAborted())
        return false;
    // The price goes in last, when the line already has its item and quantity.
    F(lines, "itemno")->setAsString(itemno);
    F(lines, "kol0")->setAsCurrency(rest);
    F(lines, "cena02")->setAsCurrency(cena);
    lines.post();
    applyPending({&Qvlez2});
    Qvlapdate();
    return true;
}

// Returns how many lines were given a price, 0 also when there is no open receipt. A line counts
// even if its price was the same before.
int Dm1Goods::takeTenderPrices()
{
    if (!hasRows(Qvlez1) || !Qvlez2.isActive())
        return 0;
    const QString orderno = text(Qvlez1, "orderno");
    // The balance is rebuilt first, so the prices come from the receipt's own tender number and
    // not from what the table held before.
    Sredi_tender(orderno);
    // An item the partner has no tender price for keeps the price it has.
    std::map<QString, Currency> prices;
    // Zero prices are left out, so the lookup below misses them. The walk leaves the cursor at the
    // end of the table; the second Sredi_tender puts it back on the first row.
    for (Mvlezizlez.first(); !Mvlezizlez.eof(); Mvlezizlez.next())
        if (F(Mvlezizlez, "cena")->asCurrency() != Currency())
            prices.emplace(text(Mvlezizlez, "itemno"), F(Mvlezizlez, "cena")->asCurrency());
    int taken = 0;
    Query& lines = Qvlez2;
    {
        FieldSelection typed(lines, QStringLiteral("cena02"));
        // Rows are reached by number, so the loop does not depend on where the cursor stood. It is
        // left on the last row visited.
        for (int r = 0; r < lines.rowCount(); ++r) {
            lines.setCurrentRow(r);
            const auto price = prices.find(text(lines, "itemno"));
            if (price == prices.end())
                continue;
            // If a line cannot be edited the loop stops, but the lines already posted stay counted
            // and are applied below.
            if (!startEdit(lines))
                break;
            F(lines, "cena02")->setAsCurrency(price->second);
            lines.post();
            ++taken;
        }
    }
    // Applied once for all lines, after the block has ended the selection of cena02.
    applyPending({&Qvlez2});
    Qvlapdate();
    // Line values on deliveries feed the delivered value, so the balance is built again from the
    // new prices.
    Sredi_tender(orderno);
    return taken;
}

} // namespace kovra::goods
