#pragma once
// The stock cards of every item of a warehouse, one under the other in a
// workbook or one PDF file per item in the cards folder of the year and
// client; and the detailed card: the bare movements of one item in one
// warehouse over the whole year with their quantity totals, a check of the
// card and of the stock cache.

#include "core/currency.h"
#include "data/query.h"
#include "data/session.h"
#include "stockreports/engine.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
} // namespace kovra::goods
namespace kovra::office { class Sheet; }

namespace kovra::stockreports {

class StockCard;

// The items that get a card: every item with a movement of warehouse `mag`
// in d1..d2 (its own lines or transfers it received), in the stock lists'
// order (group, code; group, summary name, code when `bySummaryName`).
std::vector<StockListItem> cardItems(goods::Dm1GoodsReports& reports, goods::Dm1Goods& goods,
                                     const data::Session& session, const QString& mag, const QDate& d1,
                                     const QDate& d2, bool bySummaryName);

// The card rows of one item written from row `row` on (the warehouse, the
// item and its name on each row, both running balances starting at 0);
// the next free row.
int writeItemCardRows(office::Sheet& sheet, int row, data::Dataset& card, const QString& mag, const QString& itemno,
                      const QString& opis_item);
// The cards of `items` in warehouse `mag` over d1..d2 written from row `row`
// on, in their order, as writeItemCardRows writes each item's card: the
// warehouse's card lines are read in one statement rather than a card query
// per item. `progress` is told each item before its rows. The next free row.
int writeWarehouseCards(office::Sheet& sheet, int row, data::Connection& conn, const data::Session& session,
                        const QString& mag, const QDate& d1, const QDate& d2, const std::vector<StockListItem>& items,
                        const std::function<void(const StockListItem&)>& progress = {});
// The heading of the all-cards workbook: A1 the title, A2/B2 the warehouse,
// the column titles in row 4 and the widths of the first ten columns.
void writeCardsHeading(office::Sheet& sheet, const QString& mag,
                       const std::function<QString(const QString&)>& translate);
// The workbook's name in the temp folder.
QString cardsWorkbookName(const QString& mag);

// The PDF file name of an item's card: "Materijalna kartica " + warehouse +
// " " + item, every "/", "*" and "." a "-", then made a plain file name.
QString cardPdfName(const QString& mag, const QString& itemno);
// The cards folder of the session's year and client: the setting
// folders.cards (default "kartici" in the working folder) / year /
// "client - name" (the client folders' rule), created with its parents.
QString cardsFolder(const data::Session& session, const QString& clientName);

// The detailed card: Qzaliha2a of the item in the warehouse, the whole
// business year, services included, with the transfers received.
class DetailedCard {
public:
    explicit DetailedCard(data::Connection& conn);
    data::Query Qzaliha2a;
    data::DataSource DQzaliha2a{&Qzaliha2a};
    void open(const data::Session& session, const QString& mag, const QString& itemno);
    struct Totals {
        core::Currency vlez, izlez;
    };
    Totals totals();
};
// "Вкупно за картица:  ... Влез: ... Излез: ... Состојба: ..." with
// thousands separators and two decimals.
QString detailedCardStatus(const DetailedCard::Totals& t);

} // namespace kovra::stockreports
