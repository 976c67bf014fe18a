#pragma once
// The stock-list engine: every stock list of a warehouse for a period reads
// the movement sums (Dm1GoodsReports::Qvlezizlez), takes per item its sums,
// applies the filters of the review tab (item groups, services, sign of the
// balance, VAT class) and the price rule, and writes one row per listed item
// into the stock-list table (Dm1Goods::Mvlezizlez). The lists differ only in
// which filters they apply and what they print.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::data { class MemTable; }
namespace kovra::goods { class Dm1GoodsReports; }

namespace kovra::stockreports {

// The choices of the review tab a list runs with.
struct StockListFilter {
    QString mag;                 // warehouse code
    QString cgrupa;              // its price group (mag.cgrupa) as text
    QDate d1, d2;                // period, both days included
    QString me1, me2;            // the period boxes' texts, for the header
    // Groups: every item passes with allGroups or when none is marked.
    bool allGroups = false;      // "all"
    QStringList groups;          // the marked groups
    bool services = false;       // "Услуги": service items are listed
    bool plus = true;            // "+": positive balance
    bool zero = true;            // "0": zero balance
    bool minus = true;           // "-": negative balance
    bool vat0 = true, vat5 = true, vat18 = true, vat10 = true;
    bool inventory = false;      // "Попис"
    bool withQuantities = false; // "со кол."
    bool bySummaryName = false;  // the client's rediabc: group, summary name, code
    // Which rules a list applies (the group selection always).
    bool applyServices = true;
    bool applySign = true;
    bool applyVat = true;
};

// One item as the engine read it: the first row's item fields and the sums.
struct StockListItem {
    QString itemno, grp, grupa_opis, opis_item, em, brend, vidsize;
    int ddvt = 0;
    bool usluga = false;
    core::Currency tezina;
    core::Currency kvlez, kizlez, dolguva, pobaruva;
    core::Currency cena;
    core::Currency ksaldo() const { return kvlez - kizlez; }
    core::Currency saldo() const { return dolguva - pobaruva; }
};

// Every item that moved in warehouse `mag` in d1..d2, whatever its group,
// kind, sign or VAT class: the filter of the commands that run over a whole
// warehouse.
StockListFilter everyItemFilter(const QString& mag, const QDate& d1, const QDate& d2, bool bySummaryName);

bool groupPasses(const StockListFilter& f, const QString& grp);
// VAT class: 0 "0%", 1 "18%", 2 "5%", 3 "10%"; any other class never passes.
bool vatClassPasses(const StockListFilter& f, int ddvt);
bool signPasses(const StockListFilter& f, core::Currency quantity);

// The item's price column of a price-group text: "cena1" to "cena5" for
// "1" to "5", else "cena1" (a text naming no price column, "0" or empty).
QString priceColumn(const QString& group);
// A warehouse whose code begins with "P" (a shop kept at selling prices)
// prices an item by its price group's column; any other at average cost:
// value balance / quantity balance, 0 when the quantity balance is 0.
bool sellingPriceWarehouse(const QString& mag);
core::Currency averageCost(core::Currency saldo, core::Currency ksaldo);

// The header line of a list: opis1 and the "со кол." switch ima. `full`
// applies the inventory and VAT-class parts too.
struct StockListHeader {
    QString opis1;
    int ima = 0;
};
StockListHeader stockListHeader(const StockListFilter& f, bool full);

// The engine's walk: opens the movement sums for the filter's warehouse and
// period (the ordering slot set by bySummaryName) and gives `take` each item
// that passes the filters, in the list's order, with its sums and price.
void walkStockList(goods::Dm1GoodsReports& reports, const data::Session& session, const StockListFilter& f,
                   const std::function<void(const StockListItem&)>& take);
// The engine. Empties `Mvlezizlez`, opens the movement sums for the filter's
// warehouse and period (the ordering slot set by bySummaryName) and writes a
// row for each item that passes: grp, grupa_opis, itemno, opis_item, em,
// brend, ddvt, tezina, kvlez, kizlez, ksaldo, dolguva, pobaruva, saldo,
// cena. `accept`, when given, is asked last and may refuse an item or fill
// more of the row (the row is in insert then). Returns how many rows.
int fillStockList(goods::Dm1GoodsReports& reports, data::MemTable& Mvlezizlez, const data::Session& session,
                  const StockListFilter& f,
                  const std::function<bool(const StockListItem&, data::MemTable&)>& accept = {});

} // namespace kovra::stockreports
