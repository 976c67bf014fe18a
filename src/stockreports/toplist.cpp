/*
 * Values the items of one warehouse, as stock or as turnover of a period, and lists them item by
 * item or as one row per group and brand. run prepares the shared state first (VAT rates, partner
 * item sets and, where cost prices are needed, the purchase scope); then one of two passes appends
 * rows to the caller's table and returns their total, from which run works out the percentages.
 * Both passes read in query order and rely on equal groups and brands being adjacent.
 * topListWorkbook writes such a table to a sheet.
 */
#include "stockreports/toplist.h"

#include "data/fields.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"
#include "office/workbook.h"
#include "stockreports/dm1_analyses.h"
#include "stockreports/dm3_stockreports.h"

namespace kovra::stockreports {

using core::Currency;
using data::F;

namespace {

const Currency kHundred = Currency::fromUnits(100);

Currency cur(data::Dataset& ds, const char* name) { return F(ds, name)->asCurrency(); }

// The item's price column named by a price-group digit; columns run from
// cena0 to cena5, so any other digit takes cena1.
Currency priceOf(data::Dataset& ds, QChar digit)
{
    if (digit >= u'0' && digit <= u'5')
        return cur(ds, QByteArray("cena").append(char(digit.unicode())).constData());
    return cur(ds, "cena1");
}

// The selling price: the price group's column when the group is one of
// "1" .. "6", else cena1.
Currency sellingPrice(data::Dataset& ds, const QString& cgrupa)
{
    // The length test matters because contains is also true for an empty string and for a piece
    // such as "12". Group "3" gives cena3; "0" is not in the set and gives cena1.
    if (cgrupa.size() == 1 && QStringLiteral("123456").contains(cgrupa))
        return priceOf(ds, cgrupa.at(0));
    return cur(ds, "cena1");
}

struct Row {
    QString grp, grupa_opis, itemno, opis_item, em, brend;
    Currency ksaldo, cena, saldo;
    std::optional<Currency> pobaruva;
};

void append(data::MemTable& M, const Row& r)
{
    M.append();
    F(M, "grp")->setAsString(r.grp);
    F(M, "grupa_opis")->setAsString(r.grupa_opis);
    F(M, "itemno")->setAsString(r.itemno);
    F(M, "opis_item")->setAsString(r.opis_item);
    F(M, "em")->setAsString(r.em);
    F(M, "brend")->setAsString(r.brend);
    F(M, "ksaldo")->setAsCurrency(r.ksaldo);
    F(M, "cena")->setAsCurrency(r.cena);
    F(M, "saldo")->setAsCurrency(r.saldo);
    if (r.pobaruva)
        F(M, "pobaruva")->setAsCurrency(*r.pobaruva);
    M.post();
}

// The group row of a run: "# " and the count in place of the code.
Row groupRow(const QString& grp, const QString& name, const QString& brend, int n, Currency value)
{
    // A run of 12 items shows "# 12" as its code; quantity and price stay zero.
    Row r;
    r.grp = grp;
    r.grupa_opis = name;
    r.itemno = QStringLiteral("# ") + QString::number(n);
    r.opis_item = name;
    r.brend = brend;
    r.saldo = value;
    return r;
}

} // namespace

bool isStockMeasure(TopMeasure m)
{
    return m == TopMeasure::StockValue || m == TopMeasure::ShopStockAtCost || m == TopMeasure::StockAtSelling;
}

QStringList turnoverKinds(TopMeasure measure, bool foreign)
{
    QStringList kinds;
    if (measure == TopMeasure::PurchaseValue)
        kinds = foreign ? QStringList{QStringLiteral("uvoz")}
                        : QStringList{QStringLiteral("prd"), QStringLiteral("povd"), QStringLiteral("otkb"),
                                      QStringLiteral("pr2d"), QStringLiteral("fnzd")};
    else
        kinds = foreign ? QStringList{QStringLiteral("izvoz")}
                        : QStringList{QStringLiteral("isk"), QStringLiteral("povK"), QStringLiteral("DP"),
                                      QStringLiteral("is2k"), QStringLiteral("OdKns"), QStringLiteral("fnod"),
                                      QStringLiteral("fnzdi")};
    // analiza_promet binds exactly seven kinds by index, so shorter lists are filled up: foreign
    // purchases give uvoz and six fillers.
    while (kinds.size() < 7)
        kinds << QStringLiteral("###");
    return kinds;
}

int partnerBox(const QString& text)
{
    // Text that is not a whole number gives 0, which openPartnerLists takes as no partner filter.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

TopList::TopList(goods::Dm1GoodsReports& reports, Dm1Analyses& analyses, Dm3StockReports& dm3,
                 std::function<data::Query&(const QString&, const QDate&)> purchases)
    : m_reports(reports), m_analyses(analyses), m_dm3(dm3), m_purchases(std::move(purchases))
{
}

void TopList::preparePurchases(const data::Session& session, const QString& mag, const QDate& d2)
{
    // Dropping both caches makes the next Vrati_pc read again for the new scope; without it,
    // prices of the previous warehouse or date would be returned. Nothing is queried here.
    m_purchaseScope = {session.kcg(), mag, d2};
    m_local.reset();
    m_all.reset();
}

// Returns the average purchase price, value over quantity, from the purchases of the scope's
// warehouse, or from Q_nabp2 when these give nothing above zero. Rows of 10 pieces for 500 and 5
// for 280 give 780 / 15 = 52. The result can be zero or less, so callers with a fallback test for
// that. preparePurchases must have set the scope before.
Currency TopList::Vrati_pc(const QString& itemno)
{
    // Each source is read whole the first time a price needs it.
    if (!m_local) {
        // Set before the reading, so that a source without rows also counts as read and is not
        // queried again for every item.
        m_local.emplace();
        data::Query& local = m_purchases(m_purchaseScope.mag, m_purchaseScope.d2);
        for (local.first(); !local.eof(); local.next()) {
            Sums& s = (*m_local)[F(local, "itemno")->asString()];
            s.kolicina += cur(local, "kolicina");
            s.iznos += cur(local, "iznos");
        }
    }
    Currency price;
    const auto local = m_local->constFind(itemno);
    if (local != m_local->cend() && local->kolicina > Currency())
        price = local->iznos / local->kolicina;
    if (price > Currency())
        return price;
    if (!m_all) {
        m_all.emplace();
        data::Query& all = m_analyses.Q_nabp2;
        data::reopen(all, {{"kcg", m_purchaseScope.kcg}, {"d2", m_purchaseScope.d2}});
        for (all.first(); !all.eof(); all.next())
            m_all->insert(F(all, "itemno")->asString(), {cur(all, "kolicina"), cur(all, "iznos")});
    }
    const auto all = m_all->constFind(itemno);
    if (all != m_all->cend() && all->kolicina > Currency())
        price = all->iznos / all->kolicina;
    return price;
}

Currency TopList::fallbackPrice(Currency ps, Currency procm, Currency ddvp) const
{
    // Takes the margin off first, then the VAT, each as a percentage on top of the lower price:
    // 141.60 with 20 margin and 18 VAT goes to 118 and then to 100.
    return ps * kHundred / (kHundred + procm) * kHundred / (kHundred + ddvp);
}

void TopList::openPartnerLists(const TopChoice& choice)
{
    auto read = [this](data::Query& q, int firma) {
        m_dm3.open(q, firma);
        QSet<QString> items;
        for (q.first(); !q.eof(); q.next())
            items.insert(F(q, "itemno")->asString());
        return items;
    };
    // An unset list means no filter, and a set but empty one lets no item through, so both are
    // cleared before each run to drop the earlier choice.
    m_supplierItems.reset();
    m_buyerItems.reset();
    if (choice.supplier >= 1)
        m_supplierItems = read(m_dm3.Qvlezni_matf, choice.supplier);
    if (choice.buyer > 0)
        m_buyerItems = read(m_dm3.Qizlezni_matf, choice.buyer);
}

bool TopList::passes(const QString& itemno) const
{
    return (!m_supplierItems || m_supplierItems->contains(itemno)) && (!m_buyerItems || m_buyerItems->contains(itemno));
}

Currency TopList::run(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                      data::MemTable& Mvlezizlez)
{
    m_vatRates.clear();
    {
        auto rs = m_analyses.Q_nabp2.connection().query(data::Sql("select ddvt, ddvp from ddvtarifi"));
        while (rs.next())
            m_vatRates.insert(rs.value(0).toInt(), rs.amount(1));
    }
    openPartnerLists(choice);
    const bool shop = wh.vid == u"P";
    // These are the only cases in which the passes call Vrati_pc, so other measures leave the
    // purchase caches alone.
    if (choice.measure == TopMeasure::ShopStockAtCost || (!isStockMeasure(choice.measure) && shop))
        preparePurchases(session, wh.mag, choice.d2);

    // The passes append and never empty the table, so it has to come in empty for the percentages
    // to cover just this list.
    const Currency total = isStockMeasure(choice.measure) ? analiza_zaliha(session, wh, choice, Mvlezizlez)
                                                          : analiza_promet(session, wh, choice, Mvlezizlez);
    // The shares need the finished total, hence the second walk. A row of 250 in a total of 1000
    // gets 25; with a total of zero or less procent is not written.
    if (total > Currency()) {
        for (Mvlezizlez.first(); !Mvlezizlez.eof(); Mvlezizlez.next()) {
            Mvlezizlez.edit();
            F(Mvlezizlez, "procent")->setAsCurrency(cur(Mvlezizlez, "saldo") / total * kHundred);
            Mvlezizlez.post();
        }
    }
    Mvlezizlez.first();
    return total;
}

Currency TopList::analiza_zaliha(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                                 data::MemTable& M)
{
    QHash<QString, QString> groupNames;
    {
        auto rs = m_analyses.Q_nabp2.connection().query(
            data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)", {session.knig, session.grupap}));
        while (rs.next())
            groupNames.insert(rs.text(0), rs.text(1));
    }
    data::Query& q = m_reports.Qvlezizlez;
    // The order is set before the query opens, since the grouping below only joins rows that
    // follow each other.
    m_reports.setVlezizlezOrder(false);
    data::reopen(q, {{"kcg", session.kcg()}, {"mag", wh.mag}, {"d1", choice.d1}, {"d2", choice.d2},
                     {"kn_pgr", session.kn_pgr()}});

    const bool atSelling = choice.measure == TopMeasure::StockAtSelling;
    const bool atCost = choice.measure == TopMeasure::ShopStockAtCost;
    const bool shopCode = wh.mag.startsWith(u'P');
    bool minusOne = false;
    const int cg = wh.cgrupa.trimmed().toInt(&minusOne);
    minusOne = minusOne && cg == -1;
    Currency total;

    // The price at cost of a shop's item, with the margin and VAT stripped
    // from its selling price when it has no purchases.
    auto costPrice = [&](const QString& itemno, Currency ps) {
        // The fallback reads ddvt from the current record, so this must be called before q moves
        // on. A tariff code missing from m_vatRates counts as a rate of zero.
        Currency p = Vrati_pc(itemno);
        if (p <= Currency() && wh.procm > Currency())
            p = fallbackPrice(ps, wh.procm, m_vatRates.value(F(q, "ddvt")->asInteger()));
        return p;
    };

    q.first();
    while (!q.eof()) {
        const QString grp = F(q, "grp")->asString();
        const QString brend = F(q, "brend")->asString();
        int n = 0;
        Currency runValue;
        // One item per row; by groups the rows of one group and brand form a run.
        do {
            const QString itemno = F(q, "itemno")->asString();
            if (passes(itemno)) {
                const Currency qty = cur(q, "kol_vl") - cur(q, "kol_iz");
                Currency v = cur(q, "dolguva") - cur(q, "pobaruva");
                const Currency ps = sellingPrice(q, wh.cgrupa);
                Currency p;
                if (!choice.byGroups) {
                    // By item, a shop shows the selling price and other warehouses the average
                    // value per unit, with a zero quantity giving a zero price instead of a
                    // division by zero.
                    p = shopCode ? ps : (qty == Currency() ? Currency() : v / qty);
                    // Replaces the price with a price column and revalues the quantity. Unlike
                    // sellingPrice, this also accepts group "0", which reads cena0. For a group
                    // that is neither listed nor -1, the price set above stays.
                    if (atSelling && wh.vid == u"M") {
                        if (minusOne)
                            p = cur(q, "cena1");
                        else if (wh.cgrupa.size() == 1 && QStringLiteral("1234560").contains(wh.cgrupa))
                            p = priceOf(q, wh.cgrupa.at(0));
                        v = qty * p;
                    }
                    if (atCost && shopCode) {
                        p = costPrice(itemno, ps);
                        v = qty * p;
                    }
                } else if (atCost) {
                    v = qty * costPrice(itemno, ps);
                } else if (atSelling && wh.mag.startsWith(u'M')) {
                    v = qty * cur(q, "cena1");
                }
                // Only stock above zero is listed. Items worth zero or less are dropped too,
                // except at selling prices, where an item without a price still appears with value
                // 0.
                if (qty > Currency() && (v > Currency() || atSelling)) {
                    total += v;
                    if (choice.byGroups) {
                        ++n;
                        runValue += v;
                    } else {
                        Row r;
                        r.grp = grp;
                        r.grupa_opis = groupNames.value(grp);
                        r.itemno = itemno;
                        r.opis_item = F(q, "opis_item")->asString();
                        r.em = F(q, "em")->asString();
                        r.brend = brend;
                        r.ksaldo = qty;
                        r.cena = p;
                        r.saldo = v;
                        append(M, r);
                    }
                }
            }
            q.next();
        } while (choice.byGroups && !q.eof() && F(q, "grp")->asString() == grp && F(q, "brend")->asString() == brend);
        if (choice.byGroups && n >= 1)
            append(M, groupRow(grp, groupNames.value(grp), brend, n, runValue));
    }
    return total;
}

Currency TopList::analiza_promet(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                                 data::MemTable& M)
{
    const bool shop = wh.vid == u"P";
    const QStringList kinds = turnoverKinds(choice.measure, choice.foreign);
    data::Query& q = m_analyses.Q_real1;
    q.close();
    q.setParam(QStringLiteral("kcg"), session.kcg());
    q.setParam(QStringLiteral("kn_pgr"), session.kn_pgr());
    q.setParam(QStringLiteral("mag"), wh.mag);
    for (int i = 0; i < 7; ++i)
        q.setParam(QStringLiteral("dok%1").arg(i + 1), kinds.at(i));
    q.setParam(QStringLiteral("d1"), choice.d1);
    q.setParam(QStringLiteral("d2"), choice.d2);
    q.open();

    const bool difference = choice.measure == TopMeasure::PriceDifference;
    Currency total;
    q.first();
    while (!q.eof()) {
        const QString grp = F(q, "grp")->asString();
        const QString grupa_opis = F(q, "grupa_opis")->asString();
        const QString brend = F(q, "brend")->asString();
        int n = 0;
        Currency runValue, runCost;
        do {
            const QString itemno = F(q, "itemno")->asString();
            const bool pass = passes(itemno);
            Row r;
            r.grp = grp;
            r.grupa_opis = grupa_opis;
            r.itemno = itemno;
            r.opis_item = F(q, "opis_item")->asString();
            r.em = F(q, "em")->asString();
            r.brend = brend;
            // The texts and the selling price are taken from the item's first record, since the
            // loop below leaves q on the next item or at the end.
            const Currency ps = sellingPrice(q, wh.cgrupa);
            Currency qty, u, d;
            // The item's rows, one per document kind.
            while (!q.eof() && F(q, "itemno")->asString() == itemno) {
                // Records of a filtered item are still stepped over, otherwise q would never reach
                // the next item.
                if (pass) {
                    const Currency kizlez = cur(q, "kizlez");
                    qty += cur(q, "kvlez") + kizlez;
                    const Currency pc = shop ? Vrati_pc(itemno) : Currency();
                    // u collects the cost: for a shop the quantity out times the purchase price,
                    // otherwise the recorded pobaruva_m1. d collects the value that is listed and
                    // totalled.
                    u += shop ? kizlez * pc : cur(q, "pobaruva_m1");
                    if (!difference) {
                        d += (shop && !choice.byGroups) ? cur(q, "pobaruva_m1") : cur(q, "iznos2");
                    } else if (!shop) {
                        d += cur(q, "razlika");
                    } else {
                        const Currency ddvp = cur(q, "ddvp");
                        Currency price = pc;
                        if (price <= Currency() && wh.procm > Currency())
                            price = fallbackPrice(ps, wh.procm, ddvp);
                        // Takes the VAT out of the turnover and subtracts the cost: promet 1180 at
                        // 18 gives 1000, and 10 pieces out at 70 leave 300.
                        d += cur(q, "promet") * kHundred / (kHundred + ddvp) - kizlez * price;
                    }
                }
                q.next();
            }
            // In a do-while loop continue goes to the condition, so the end of the run is still
            // checked.
            if (!pass)
                continue;
            if (choice.byGroups) {
                runCost += u;
                // A group counts and totals an item only when quantity and value are both
                // non-zero; an item row needs just the quantity.
                if (qty != Currency() && d != Currency()) {
                    ++n;
                    runValue += d;
                    total += d;
                }
            } else if (qty != Currency()) {
                r.ksaldo = qty;
                // The quantity was tested just above, so the division cannot be by zero. A shop
                // shows its selling price, thus quantity times price need not equal saldo.
                r.cena = shop ? ps : d / qty;
                r.saldo = d;
                r.pobaruva = u.roundTo(2);
                append(M, r);
                total += d;
            }
        } while (choice.byGroups && !q.eof() && F(q, "grp")->asString() == grp && F(q, "brend")->asString() == brend);
        if (choice.byGroups && n >= 1) {
            Row g = groupRow(grp, grupa_opis, brend, n, runValue);
            g.pobaruva = runCost;
            append(M, g);
        }
    }
    return total;
}

QString topListWorkbook(data::Dataset& rows, const QString& caption, const QString& me1, const QString& me2,
                        const std::function<QString(const QString&)>& tr,
                        const std::function<QList<Currency>(const QString& itemno)>& prices, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    const double widths[] = {10, 10, 25, 3, 12, 12, 12, 8, 15, 15};
    for (int c = 0; c < 10; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
    sheet.cell(1, 1).setValue(tr(caption)).setBold();
    // In a spreadsheet a leading apostrophe marks an entry as text, which keeps a code such as
    // 00125 from turning into the number 125.
    sheet.setValue(2, 1, QStringLiteral("'") + me1 + u' ' + me2);
    // The headings, the widths and the field order in the row loop go together column by column;
    // the last one takes pobaruva.
    const char* headings[] = {"Група", "Артикал", "Опис артикал", "ем", "Количина",
                              "Цена", "износ", "Проц.", "Бренд", "Набавна без ддв"};
    for (int c = 0; c < 10; ++c)
        sheet.cell(4, c + 1).setValue(tr(QString::fromUtf8(headings[c]))).setBold();
    int row = 5;
    for (rows.first(); !rows.eof(); rows.next(), ++row) {
        int c = 1;
        for (const char* f : {"grupa_opis", "itemno", "opis_item", "em"})
            sheet.setValue(row, c++, QStringLiteral("'") + F(rows, f)->asString());
        for (const char* f : {"ksaldo", "cena", "saldo", "procent"}) {
            data::Field* field = F(rows, f);
            // A null field gives an empty cell, as procent does when run found no total above
            // zero.
            sheet.setValue(row, c++, field->isNull() ? QVariant() : QVariant(field->asCurrency().toDouble()));
        }
        sheet.setValue(row, c++, F(rows, "brend")->asString());
        sheet.setValue(row, c++, cur(rows, "pobaruva").toDouble());
        if (prices) {
            const QList<Currency> p = prices(F(rows, "itemno")->asString());
            // The extra prices begin in column 12, leaving column 11 empty; how many there are is
            // up to the function passed in.
            for (int i = 0; i < p.size(); ++i)
                sheet.setValue(row, 12 + i, p.at(i).toDouble());
        }
    }
    rows.first();
    return book.saveToTemp(QStringLiteral("Kovra_Analiza.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::stockreports
