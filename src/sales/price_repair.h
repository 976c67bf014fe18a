#pragma once
// Repairs of the issues' warehouse prices and the shop's price levelling.
// The warehouse outgoing price of a line is the one "Маг.изл. цена" gives
// (a service 0; an "M" warehouse priced at cost the item's cena0; a kept
// lot's receipt price; else the price of the warehouse's price basis or
// the cost before the line). The walks write it by statement into whole
// documents, one transaction each through goods::Documents under the
// issues' rule: the lines still at 0 or every line, with the stock card's
// last valid price where no price is found. A document with a voucher, or
// one the write guard refuses, is skipped and counted. The levelling
// receipt (krcen) puts a transfer's shop prices into the shop where they
// differ from the shop's current retail prices.

#include "core/currency.h"
#include "goods/prices/documentpass.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::sales {

// What the warehouse outgoing price of a line is decided from.
struct WarehousePriceInput {
    QString mag;          // the issuing warehouse
    QString basis;        // its price basis cgrupa
    int f_lot = 0;        // the warehouse keeps lots
    bool usluga = false;  // the item is a service
    core::Currency cena0; // the item's cena0
    QString dok, itemno, lot, dokbroj1;
    QDate data;
    qint64 iddok1 = 0, iddok2 = 0;
};
// The line's warehouse outgoing price; none leaves the line as it is (a
// kept lot that no receipt or transfer names).
std::optional<core::Currency> warehouseOutgoingPrice(data::Connection& conn, const data::Session& s,
                                                     const WarehousePriceInput& in);

// The columns a new warehouse price `price` writes on a stored line of an
// issue of kind `dok` into `mag2` (none): the outgoing value, and for a
// transfer into an M, K or O warehouse (not pprm2) the receiving price and
// values as well.
struct StoredIssueLine {
    QString dok, mag2;
    core::Currency kol0, kol_vl2, kol_iz2;
};
goods::Columns warehousePriceColumns(const StoredIssueLine& l, const core::Currency& price);

// A movement of an item's stock card (Qmkart): its line, price and incoming quantity.
struct CardMovement {
    qint64 iddok2 = 0;
    core::Currency cena;
    core::Currency vlez;
};
// The last valid price of line `iddok2` on its item's card: the price of
// the last incoming movement with a price before the line's own movement;
// without one the first price on the card; 0 when the card has none.
core::Currency lastValidCardPrice(const std::vector<CardMovement>& card, qint64 iddok2);
// The card of `itemno` in `mag` over the year for a line, read by the caller.
using CardReader = std::function<std::vector<CardMovement>(const QString& mag, const QString& itemno)>;

enum class RepairScope { UnpricedLines, AllLines };
struct RepairOutcome {
    int documents = 0;   // documents written
    int lines = 0;       // lines given a price
    int skipped = 0;     // documents with a voucher or refused
};
// The documents `keys` in order, each repriced in `scope`; with `card`, a
// line still at 0 takes its card's last valid price (when above 0).
// `progress` gets each document's number before it is worked on.
RepairOutcome repriceDocuments(data::Connection& conn, const data::Session& s, const QStringList& keys,
                               RepairScope scope, const CardReader& card = {},
                               const std::function<void(qint64 broj)>& progress = {});

// "Во магацин" over whole documents: the lines of `keys` without a voucher
// that have a quantity, no quantity into the receiving warehouse, and a
// receiving warehouse on their header get their movement and values there
// again. Lines written and documents skipped.
RepairOutcome repostReceivingMovement(data::Connection& conn, const data::Session& s, const QStringList& keys,
                                      const std::function<void(qint64 broj)>& progress = {});

inline const QString kLevellingNotNeeded = QStringLiteral(
    "Сите влезни цени во продавницата се исти како тековните малопродажни, нема потреба од Корекција на цени.");
inline const QString kNoLevellingKind = QStringLiteral("Не постои документ Корекција на цена, треба да се дефинира!");
// The levelling receipt of transfer `transferKey` into its shop: a krcen of
// the transfer's date and "Ispratnica MP " + warehouse + " " + number, a
// line per line whose shop price cena_m2 (above 0, the item known) is not
// the item's price of the transfer's price group cg2 (0 for a group that
// is no digit 0..5): cena01 and cena3 the shop price, staracena the group
// price, kol0 the shop's stock. `message` says why nothing was made.
struct LevellingOutcome {
    goods::CreatedDocument doc;
    QString message;
};
LevellingOutcome levelShopPrices(data::Connection& conn, const data::Session& s, const QDateTime& now,
                                 const QString& transferKey);

} // namespace kovra::sales
