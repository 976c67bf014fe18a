#pragma once
// The stock of a warehouse at a finer key than the item: by serial number
// (the serial stock of every item with a balance in the period), by item
// and lot, by lot, and the work orders a lot went into. Each fills the
// stock-list table Mvlezizlez (Dm1Goods) the prints and the workbook read.

#include "data/query.h"
#include "stockreports/engine.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::data { class Connection; }
namespace kovra::office { class Sheet; }

namespace kovra::stockreports {

// The quantity filters of the serial list: a serial number passes its class
// (0 = every class), then one ticked box: "=1" a balance of 1, "(-1)" a
// negative one, ">=2" 2 and more.
struct SerialFilter {
    int klasa = 0;
    bool one = true;
    bool negative = true;
    bool twoAndMore = true;
};
// The class box's number; 0 (every class) when it holds none.
int serialClass(const QString& edit77);
bool serialPasses(const SerialFilter& sf, int klasa, core::Currency kol);

// The zero rule of the lot lists: a run whose four sums are 0 is left out;
// with "#0" one whose quantity in equals its quantity out too.
bool lotRunShown(core::Currency kvlez, core::Currency kizlez, core::Currency dolguva, core::Currency pobaruva,
                 bool hideIssued);

class FineLists {
public:
    FineLists(data::Connection& conn, goods::Dm1GoodsReports& reports);
    FineLists(const FineLists&) = delete;
    FineLists& operator=(const FineLists&) = delete;

    // Per item and lot of a warehouse in d1..d2 (kcg, mag, d1, d2, kn_pgr):
    // grp, itemno, lot, ec, kvlez, kizlez, dolguva, pobaruva, opis_item, em,
    // ddvt, zbirno; the transfers in as intake with their own ec. Ordered
    // through setLotOrder.
    data::Query Qvlezizl_lot;
    // The same by lot (every lot, or lot1..lot2 with alllots 0), ordered by
    // lot, item, ec.
    data::Query Qlot2;
    // The issues of a warehouse that took lot `lot` into a work order, per
    // order and item (kcg, mag, lot, kn_pgr): lot, orderno, itemno, ec,
    // kizlez, pobaruva, opis_item, em.
    data::Query QLotvoFA;
    // Group, summary name, code and lot order instead of group, code, lot.
    void setLotOrder(bool bySummaryName);

    // The serial list of the filter's warehouse and period: every item the
    // movement sums (the ordering they were last given) show with its in
    // other than its out, of the marked groups; per serial number that
    // passes `sf` a row, the item's fields (itemno, em, opis_item, ksaldo,
    // saldo, cena, zbr = Σ times in - times out of its passing numbers) on
    // its first. `progress` is told each item examined. Returns the rows.
    int fillSerialList(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f,
                       const SerialFilter& sf, const std::function<void(const QString&)>& progress = {});
    // Per item and lot, the marked groups (or "all"), the zero rule
    // (`hideIssued` = "#0") and the VAT classes. Returns the rows.
    int fillLotList(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f, bool hideIssued);
    // By lot: lot `lot` only, or every lot when it is empty; the zero rule
    // only, no group fields.
    int fillLotsByLot(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f,
                      const QString& lot, bool hideIssued);
    // QLotvoFA reopened for the warehouse and lot.
    void openLotOrders(const data::Session& s, const QString& mag, const QString& lot);

private:
    int fillLots(data::Query& q, data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter* groups,
                 bool hideIssued);

    data::Connection& m_conn;
    goods::Dm1GoodsReports& m_reports;
};

// The serial list in `Mvlezizlez` on a sheet: B1 the title with `magacin`
// (code and name), B2 the period, translated titles in row 4, a row each
// from row 5 (codes, names and serial numbers as text).
void writeSerialListSheet(office::Sheet& sheet, data::MemTable& Mvlezizlez, const QString& magacin,
                          const QString& period, const std::function<QString(const QString&)>& translate);
// Saved as "Kovra_VlezIzlez_SB.xlsx" in the temp folder; its path.
QString serialListWorkbook(data::MemTable& Mvlezizlez, const QString& magacin, const QString& period,
                           const std::function<QString(const QString&)>& translate, bool openIt = true);

} // namespace kovra::stockreports
