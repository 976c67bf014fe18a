/*
 * Turns the rows of the movement query into stock-list items. walkStockList opens
 * reports.Qvlezizlez, folds the adjacent rows of one item code into a single StockListItem, prices
 * it, runs it through the filter predicates and hands it to a callback. fillStockList is such a
 * callback around a memory table: it writes a row per item and lets the caller refuse it before it
 * is posted. The predicates and price helpers keep no state, but the query is shared: it stays
 * open after a walk, and a callback must not move or reopen it while the walk runs.
 */
#include "stockreports/engine.h"

#include "data/fields.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"

#include <QHash>

namespace kovra::stockreports {

using core::Currency;
using data::F;

// With the three apply switches off, the walk never looks at the service, sign or VAT choices.
// cgrupa stays empty, so a warehouse at selling prices is read with "cena1".
StockListFilter everyItemFilter(const QString& mag, const QDate& d1, const QDate& d2, bool bySummaryName)
{
    StockListFilter f;
    f.mag = mag;
    f.d1 = d1;
    f.d2 = d2;
    f.allGroups = true;
    f.applyServices = false;
    f.applySign = false;
    f.applyVat = false;
    f.bySummaryName = bySummaryName;
    return f;
}

// The match is exact and case-sensitive, so a group code with a trailing space differs from the
// same code without it.
bool groupPasses(const StockListFilter& f, const QString& grp)
{
    return f.allGroups || f.groups.isEmpty() || f.groups.contains(grp);
}

// The class codes do not follow the rates: 1 is 18% and 2 is 5%. An unlisted class is dropped even
// with all four boxes ticked, as long as applyVat is on.
bool vatClassPasses(const StockListFilter& f, int ddvt)
{
    switch (ddvt) {
    case 0:
        return f.vat0;
    case 1:
        return f.vat18;
    case 2:
        return f.vat5;
    case 3:
        return f.vat10;
    default:
        return false;
    }
}

// The walk passes the quantity balance, not the value: an item with quantity 0 and value 500
// counts as zero.
bool signPasses(const StockListFilter& f, Currency quantity)
{
    if (quantity > Currency())
        return f.plus;
    if (quantity < Currency())
        return f.minus;
    return f.zero;
}

// The result is used as a field name, so only five fixed names can come out: " 3 " gives "cena3",
// while "12" has two characters and gives "cena1".
QString priceColumn(const QString& group)
{
    const QString g = group.trimmed();
    if (g.size() == 1 && g[0] >= u'1' && g[0] <= u'5')
        return QStringLiteral("cena") + g;
    return QStringLiteral("cena1");
}

bool sellingPriceWarehouse(const QString& mag)
{
    return mag.startsWith(u'P');
}

// The test for 0 keeps the division defined. A value of 500 on a quantity of 20 gives 25, and so
// does -500 on -20.
Currency averageCost(Currency saldo, Currency ksaldo)
{
    return ksaldo == Currency() ? Currency() : saldo / ksaldo;
}

StockListHeader stockListHeader(const StockListFilter& f, bool full)
{
    StockListHeader h;
    h.opis1 = f.me1 + QStringLiteral("  ") + f.me2;
    if (!full)
        return h;
    h.ima = f.withQuantities ? 1 : 0;
    if (f.inventory)
        h.opis1 = QStringLiteral("на дата ") + f.me2;
    // Captions are added only when a box is unticked. With 5% and 18% left ticked the line ends in
    // "  5%  18%"; with none ticked nothing is added, as with all four.
    if (!(f.vat0 && f.vat5 && f.vat18 && f.vat10)) {
        const std::pair<bool, const char*> boxes[] = {{f.vat0, "0%"}, {f.vat5, "5%"}, {f.vat18, "18%"}, {f.vat10, "10%"}};
        for (const auto& [ticked, caption] : boxes)
            if (ticked)
                h.opis1 += QStringLiteral("  ") + QLatin1String(caption);
    }
    return h;
}

void walkStockList(goods::Dm1GoodsReports& reports, const data::Session& session, const StockListFilter& f,
                   const std::function<void(const StockListItem&)>& take)
{
    // The group names, read once: a list walks many items of few groups.
    QHash<QString, QString> groupNames;
    {
        // A group without a row here leaves grupa_opis empty; the item is still listed.
        auto rs = reports.Qvlezizlez.connection().query(
            data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)", {session.knig, session.grupap}));
        while (rs.next())
            groupNames.insert(rs.text(0), rs.text(1));
    }

    data::Query& q = reports.Qvlezizlez;
    // A walk leaves the query open, so it is closed before the new parameters are set and opened
    // again with them.
    reports.setVlezizlezOrder(f.bySummaryName);
    q.close();
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("mag"), f.mag);
    q.setParam(QStringLiteral("d1"), f.d1);
    q.setParam(QStringLiteral("d2"), f.d2);
    q.setParam(QStringLiteral("kn_pgr"), session.kn_pgr());
    q.open();

    const bool selling = sellingPriceWarehouse(f.mag);
    const data::Field* const itemno = F(q, "itemno");
    const data::Field* const grp = F(q, "grp");
    const data::Field* const opis = F(q, "opis_item");
    const data::Field* const em = F(q, "em");
    const data::Field* const brend = F(q, "brend");
    const data::Field* const vidsize = F(q, "vidsize");
    const data::Field* const ddvt = F(q, "ddvt");
    const data::Field* const usluga = F(q, "usluga");
    const data::Field* const tezina = F(q, "tezina");
    // Null for a warehouse at average cost, so each use has to stay behind `selling`.
    const data::Field* const price = selling ? q.fieldByName(priceColumn(f.cgrupa)) : nullptr;
    const data::Field* const kol_vl = F(q, "kol_vl");
    const data::Field* const kol_iz = F(q, "kol_iz");
    const data::Field* const dolguva = F(q, "dolguva");
    const data::Field* const pobaruva = F(q, "pobaruva");
    q.first();
    // This loop has no next() of its own: the inner loop moves past the item's rows. The
    // `continue` statements below therefore cannot stall it.
    while (!q.eof()) {
        StockListItem it;
        it.itemno = itemno->asString();
        it.grp = grp->asString();
        it.grupa_opis = groupNames.value(it.grp);
        it.opis_item = opis->asString();
        it.em = em->asString();
        it.brend = brend->asString();
        it.vidsize = vidsize->asString();
        it.ddvt = ddvt->asInteger();
        it.usluga = usluga->asInteger() == 1;
        it.tezina = tezina->asCurrency();
        if (selling)
            it.cena = price->asCurrency();
        // The item's own movements and its transfers in come as adjacent rows.
        while (!q.eof() && itemno->asString() == it.itemno) {
            // Rows of 10 in, 4 out and of 5 in, 0 out add up to kvlez 15, kizlez 4 and a balance
            // of 11. An ordering that separated an item's rows would list it twice with partial
            // sums.
            it.kvlez += kol_vl->asCurrency();
            it.kizlez += kol_iz->asCurrency();
            it.dolguva += dolguva->asCurrency();
            it.pobaruva += pobaruva->asCurrency();
            q.next();
        }
        // Average cost needs the complete sums, so it waits for the inner loop; a selling price
        // was taken from the item's first row.
        if (!selling)
            it.cena = averageCost(it.saldo(), it.ksaldo());

        if (!groupPasses(f, it.grp))
            continue;
        if (f.applyServices && it.usluga && !f.services)
            continue;
        // The sign can be judged only here, once every adjacent row of the item is summed.
        if (f.applySign && !signPasses(f, it.ksaldo()))
            continue;
        if (f.applyVat && !vatClassPasses(f, it.ddvt))
            continue;
        take(it);
    }
}

int fillStockList(goods::Dm1GoodsReports& reports, data::MemTable& Mvlezizlez, const data::Session& session,
                  const StockListFilter& f, const std::function<bool(const StockListItem&, data::MemTable&)>& accept)
{
    Mvlezizlez.emptyTable();
    data::Field* const grp = F(Mvlezizlez, "grp");
    data::Field* const grupa_opis = F(Mvlezizlez, "grupa_opis");
    data::Field* const itemno = F(Mvlezizlez, "itemno");
    data::Field* const opis_item = F(Mvlezizlez, "opis_item");
    data::Field* const em = F(Mvlezizlez, "em");
    data::Field* const brend = F(Mvlezizlez, "brend");
    data::Field* const ddvt = F(Mvlezizlez, "ddvt");
    data::Field* const tezina = F(Mvlezizlez, "tezina");
    data::Field* const kvlez = F(Mvlezizlez, "kvlez");
    data::Field* const kizlez = F(Mvlezizlez, "kizlez");
    data::Field* const ksaldo = F(Mvlezizlez, "ksaldo");
    data::Field* const dolguva = F(Mvlezizlez, "dolguva");
    data::Field* const pobaruva = F(Mvlezizlez, "pobaruva");
    data::Field* const saldo = F(Mvlezizlez, "saldo");
    data::Field* const cena = F(Mvlezizlez, "cena");
    int rows = 0;
    walkStockList(reports, session, f, [&](const StockListItem& it) {
        Mvlezizlez.append();
        grp->setAsString(it.grp);
        grupa_opis->setAsString(it.grupa_opis);
        itemno->setAsString(it.itemno);
        opis_item->setAsString(it.opis_item);
        em->setAsString(it.em);
        brend->setAsString(it.brend);
        ddvt->setAsInteger(it.ddvt);
        tezina->setAsCurrency(it.tezina);
        kvlez->setAsCurrency(it.kvlez);
        kizlez->setAsCurrency(it.kizlez);
        ksaldo->setAsCurrency(it.ksaldo());
        dolguva->setAsCurrency(it.dolguva);
        pobaruva->setAsCurrency(it.pobaruva);
        saldo->setAsCurrency(it.saldo());
        cena->setAsCurrency(it.cena);
        // Asked after the engine's own fields are set and before the post, so `accept` can
        // overwrite them as well as add to the row.
        if (accept && !accept(it, Mvlezizlez)) {
            // Drops the row being inserted. The return leaves just this callback, so the walk goes
            // on and the item is not counted.
            Mvlezizlez.cancel();
            return;
        }
        Mvlezizlez.post();
        ++rows;
    });
    Mvlezizlez.first();
    return rows;
}

} // namespace kovra::stockreports
