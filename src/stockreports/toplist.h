#pragma once
// The top list of a warehouse ("Топ 100"): its items, or its item groups
// per brand run, ranked by one of six measures (stock value, sales value,
// price difference on sales, purchase value, a shop's stock at average
// purchase prices, a warehouse's stock at selling prices), each row with
// its share of the total, optionally only the items bought from one
// supplier and/or sold to one buyer in the business year. Rows go into the
// stock-list table (Dm1Goods::Mvlezizlez); the caller empties it.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data {
class Dataset;
class MemTable;
class Query;
} // namespace kovra::data
namespace kovra::goods { class Dm1GoodsReports; }

namespace kovra::stockreports {

class Dm1Analyses;
class Dm3StockReports;

enum class TopMeasure {
    StockValue,        // "Вредност на залиха"
    SalesValue,        // "Вредност на продажба"
    PriceDifference,   // "Разлика во цена"
    PurchaseValue,     // "Вредност на набавка"
    ShopStockAtCost,   // "Залиха прод. по набав."
    StockAtSelling,    // "Залиха маг. по продажни"
};
bool isStockMeasure(TopMeasure m);

// The current warehouse as the list reads it.
struct TopWarehouse {
    QString mag;
    QString vid;        // "P" shop, "M" warehouse
    QString cgrupa;     // price group: a digit, "-1" or empty
    core::Currency procm;   // shop margin percent
};

struct TopChoice {
    TopMeasure measure = TopMeasure::StockValue;
    bool byGroups = false;   // "Групи"
    bool foreign = false;    // "121-221": the foreign kinds of the turnover measures
    QDate d1, d2;
    int supplier = 0;        // Edit89
    int buyer = 0;           // Edit90
};

// The document kinds of a turnover measure, seven places ("###" matches
// no kind).
QStringList turnoverKinds(TopMeasure measure, bool foreign);

// A partner number box: its integer, 0 when empty or not a number.
int partnerBox(const QString& text);

// The list to "Kovra_Analiza.xlsx" in the temp folder, one row per row of
// `rows` from row 5 in their order; `caption` the measure's caption, `me1`
// and `me2` the period boxes' texts. With `prices` (the warehouse stock at
// selling prices) each row's item prices cena0..cena5 go to columns L..Q.
// Returns the path.
QString topListWorkbook(data::Dataset& rows, const QString& caption, const QString& me1, const QString& me2,
                        const std::function<QString(const QString&)>& tr,
                        const std::function<QList<core::Currency>(const QString& itemno)>& prices, bool open = true);

class TopList {
public:
    // `purchases` opens the warehouse's purchase base (Q_nabp1: kcg, mag,
    // d2) and returns it.
    TopList(goods::Dm1GoodsReports& reports, Dm1Analyses& analyses, Dm3StockReports& dm3,
            std::function<data::Query&(const QString& mag, const QDate& d2)> purchases);

    // Appends the list's rows to `Mvlezizlez` and fills procent when the
    // total is positive; returns the total T.
    core::Currency run(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                       data::MemTable& Mvlezizlez);

    // The average purchase price of an item in the purchase data prepared
    // for this run: the warehouse's purchases and transfers in, else the
    // purchases of every warehouse; 0 when none. Four decimals.
    core::Currency Vrati_pc(const QString& itemno);
    // The purchase data of `mag` up to `d2` for the prices that follow, each
    // source read once into a map when a price first needs it.
    void preparePurchases(const data::Session& session, const QString& mag, const QDate& d2);

private:
    struct Sums { core::Currency kolicina, iznos; };
    bool passes(const QString& itemno) const;
    void openPartnerLists(const TopChoice& choice);
    core::Currency analiza_zaliha(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                                  data::MemTable& M);
    core::Currency analiza_promet(const data::Session& session, const TopWarehouse& wh, const TopChoice& choice,
                                  data::MemTable& M);
    core::Currency fallbackPrice(core::Currency ps, core::Currency procm, core::Currency ddvp) const;

    goods::Dm1GoodsReports& m_reports;
    Dm1Analyses& m_analyses;
    Dm3StockReports& m_dm3;
    std::function<data::Query&(const QString&, const QDate&)> m_purchases;
    std::optional<QSet<QString>> m_supplierItems, m_buyerItems;
    struct PurchaseScope {
        QString kcg, mag;
        QDate d2;
    } m_purchaseScope;
    std::optional<QHash<QString, Sums>> m_local, m_all;
    QHash<int, core::Currency> m_vatRates;
};

} // namespace kovra::stockreports
