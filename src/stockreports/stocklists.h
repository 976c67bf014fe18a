#pragma once
// The period lists of a warehouse built on the stock-list engine: the
// in/out list (sums of the period's documents, which with a period from
// 1 January include the year's opening document), the opening/in/out list
// (an opening balance from the business year's documents before the period,
// then the period's movements) and the inventory list drawn from either.
// Both are printed or written to the workbook "Kovra_VlezIzlez.xlsx".

#include "stockreports/engine.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
class MemTable;
} // namespace kovra::data
namespace kovra::office { class Sheet; }

namespace kovra::stockreports {

// The two ranges of the opening/in/out list inside business year `godina`:
// the opening from 1 January to the day before `from`, the movements from
// `from` to `to`. A period from 1 January takes that day's documents (the
// year's opening documents) as the opening and moves from 2 January.
struct OpeningRanges {
    QDate open1, open2;
    QDate move1, move2;
};
OpeningRanges openingRanges(int godina, const QDate& from, const QDate& to);

// The price of a row of the opening/in/out list once both passes are in:
// the closing value over the closing quantity when more than 0.1 is left;
// when that price is not above 0 or the quantity is within ±0.1, the
// average cost of the opening stock and the intake when those exceed 0.1;
// otherwise `current`.
core::Currency closingPrice(core::Currency kvlez0, core::Currency kdolguva0, core::Currency kvlez,
                            core::Currency dolguva, core::Currency ksaldo, core::Currency saldo, core::Currency current);

// The opening/in/out list of `f` (warehouse, period, filters) into
// `Mvlezizlez`: per item kvlez0 and kdolguva0 (opening), kvlez, kizlez,
// dolguva, pobaruva (period), ksaldo and saldo (closing), cena. Each pass
// applies the filters to its own net quantity. `progress` gets each pass's
// announcement. Returns the number of rows.
int fillOpeningList(goods::Dm1GoodsReports& reports, data::MemTable& Mvlezizlez, const data::Session& session,
                    const StockListFilter& f, const std::function<void(const QString&)>& progress = {});

// Which list a workbook holds.
enum class StockListKind { InOut, Opening };

// The list in `Mvlezizlez` as the workbook holds it: B1 the title with the
// warehouse (`magacin`: code and name), B2 the period (the closing date for
// an inventory), bold titles in row 4, from row 5 per group an empty row and
// a bold group row, then its items; an inventory gives quantity, price and
// their product as a formula instead of the movements.
void writeStockListSheet(office::Sheet& sheet, data::MemTable& Mvlezizlez, StockListKind kind, const StockListFilter& f,
                         const QString& magacin, const std::function<QString(const QString&)>& translate);
QString stockListWorkbook(data::MemTable& Mvlezizlez, StockListKind kind, const StockListFilter& f,
                          const QString& magacin, const std::function<QString(const QString&)>& translate,
                          bool openIt = true);

// The stock of warehouse `mag` per storage position in d1..d2 into
// `Mvlezizlez`: per item and position pair (poz1, poz2 of the document lines,
// the transfers received included) the quantities in and out and their
// balance; a pair whose balance lies within 0.001 of zero is left out, the
// value fields stay 0. Ordered by group and item, or by position first.
enum class PositionOrder { ByItem, ByPosition };
int fillPositionList(data::Connection& conn, data::MemTable& Mvlezizlez, const data::Session& session, const QString& mag,
                     const QDate& d1, const QDate& d2, PositionOrder order);

} // namespace kovra::stockreports
