#pragma once
// The colour and size lists of a warehouse: the in/out matrix (per item its
// quantity in, out or balance for the period, under it a row per colour with
// the quantity per size) and the analysis (per item and colour the intake
// and balance since 1 January, the period's outgoing quantity, the dates of
// the last intake and sale). Item rows go to the stock-list table
// Mvlezizlez with the names of the item's sizes (isize1..isize16), colour
// rows to Mcs2 (Dm1Goods); the prints join them by itemno.

#include "data/query.h"
#include "stockreports/engine.h"

#include <QDate>
#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::stockreports {

// What the matrix counts: "Влез", "Излез" or "Состојба".
enum class ColourMode { In, Out, Balance };
QString colourModeText(ColourMode mode);

// The signs of a mode: the warehouse's own colour rows of sign vi1 or vi2
// count (each size times its sign), and the transfers in of sign vi3.
struct ColourSigns {
    int vi1, vi2, vi3;
};
ColourSigns colourSigns(ColourMode mode);

class ColourSizeLists {
public:
    ColourSizeLists(data::Connection& conn, goods::Dm1GoodsReports& reports);
    ColourSizeLists(const ColourSizeLists&) = delete;
    ColourSizeLists& operator=(const ColourSizeLists&) = delete;

    // Per item the latest date of the warehouse's stock-moving documents up
    // to d2, a second row for the transfers in (kcg, mag, d2).
    data::Query Qdatanab;

    // "Влез - Излез": the items the filter passes (groups, "Само прометни"
    // = `onlyMoving`, sign and VAT class on the mode's quantity) with ksaldo
    // = that quantity, and their colours' k1..k16 (issues positive).
    // Returns the item rows.
    int fillList(data::MemTable& Mvlezizlez, data::MemTable& Mcs2, const data::Session& s, const StockListFilter& f,
                 ColourMode mode, bool onlyMoving);
    // "Анализа": year-to-date intake (kvlez, n) and balance (ksaldo, s) to
    // the period's end, the period's outgoing quantity (kizlez, k), the
    // dates data (item), data1 and data2 (colour). Returns the item rows.
    int fillAnalysis(data::MemTable& Mvlezizlez, data::MemTable& Mcs2, const data::Session& s,
                     const StockListFilter& f);

private:
    data::Connection& m_conn;
    goods::Dm1GoodsReports& m_reports;
};

} // namespace kovra::stockreports
