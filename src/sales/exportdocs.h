#pragma once
// What the outgoing tab's export sub-tabs ("Извоз", "Шпед") and its bulk
// tools on "Превземи" compute without a window: the currency sign, the
// export texts, the packing and line workbooks, the walk over the document
// list by period and number range, and the buyer's last outgoing price.
// The windows are f_vi_outgoing_export.cpp and f_vi_outgoing_bulk.cpp.

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
class Query;
} // namespace kovra::data
namespace kovra::office { class Workbook; }

namespace kovra::sales {

// The sign printed beside an amount of `svaluta`: "€" for EUR, "$" for USD,
// "£" for GBP.
QString currencySymbol(const QString& svaluta);

// "Cust.No.>": the export text `opis5` trimmed, a line break and "Customs
// Tariff Number:" (only the caption when the text is empty), then a line
// break and each non-empty tariff in turn.
QString withCustomsTariffs(const QString& opis5, const QStringList& tariffs);

// "Trs/CMR>": the transport template's five lines.
QString transportTemplate();

// "Pck2Exc": from row 5 one row per line of the issue lines dataset (its
// cursor moves) with its packing, quantity, weights and the item's width
// (read from the items); row 4 the titles. Saved as packingWorkbookName.
office::Workbook packingWorkbook(data::Connection& conn, data::Dataset& lines);
QString packingWorkbookName(const QString& faktura);

// "Export 2 Excel": from row 5 one row per line of the issue lines dataset
// (its cursor moves); codes and texts as text. Saved as issueWorkbookName.
office::Workbook issueWorkbook(data::Dataset& lines);
QString issueWorkbookName(const QString& cbroj);

// The bulk tools' period (the sub-tab's date boxes) and number range (its
// number boxes, both ends included).
struct BulkRange {
    QDate from, to;
    qint64 low = 0, high = 0;
    // A number box's text; one that is no whole number counts as 0.
    static qint64 boxNumber(const QString& typed);
    bool counts(QDate data, qint64 number) const;
};
// Rows of the outgoing document list (QList_iz: data and the number column
// `numberColumn`) a bulk tool visits and counts: from its first row dated
// on the period's start (the first row when none is), to its end; a row
// counts when its date lies within the period and its number within the
// range. With `positive` a number of 0 or less never counts.
std::vector<int> bulkRows(const data::Query& list, const BulkRange& range, const char* numberColumn, bool positive);

// "Export 2 Excel на група": one row per line of the documents `keys` (of the
// session's client-year, outgoing warehouse `mag` and kind `dok`, numbers
// within `range`), in number and line order, the header's values repeated on
// each row; row 4 the titles through `translate` (except "ем"), bold.
// `shown(broj)` is told each document's number as it is written; false stops.
office::Workbook groupWorkbook(data::Connection& conn, const data::Session& session, const QString& mag,
                               const QString& dok, const BulkRange& range, const QStringList& keys,
                               const std::function<QString(const QString&)>& translate,
                               const std::function<bool(qint64 broj)>& shown);
QString groupWorkbookName();

// "Стави посл. излезна цена" takes it for these kinds only.
bool takesLastOutgoingPrice(const QString& dok);
// The buyer's sales of an item by date (Qprodazbi: iddok2, cena2): the last
// one's price, or the one's before it when the last is the line `iddok2`
// itself; 0 when there is none.
struct SoldPrice {
    qint64 iddok2 = 0;
    core::Currency cena2;
};
core::Currency lastOutgoingPrice(const std::vector<SoldPrice>& sales, qint64 iddok2);

} // namespace kovra::sales
