#pragma once
// "Корекција на цени": the operations that change prices after goods were
// received. Levelling documents (krcen) for a shop from a receipt, from a
// transfer into the shop or as a copy of another levelling; receipt prices
// carried into the issues that took the goods out; a fixed margin, the
// group prices and the planned prices written into documents; the
// documents still without a warehouse price. The documents are read and
// written by statement through goods::Documents (goods/prices/documentpass.h);
// a document the write guard refuses is skipped and counted.

#include "core/currency.h"
#include "goods/items/items.h"
#include "goods/prices/documentpass.h"

#include "data/memtable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::goods {

// A row of the levelling list (DM1's Mvlezizlez as these operations fill it).
struct LevellingRow {
    QString itemno;
    core::Currency cena;        // the new retail price
    core::Currency kvlez;       // the stock the price applies to
    core::Currency staracena;   // the old price
};

// The levelling of a receipt's retail prices against the item prices of its
// warehouse's price group: a row per line with an item and cena3 above 0
// whose price differs, with the stock from 1 January to the day before the
// receipt. A group other than "0".."5" compares against 0.
std::vector<LevellingRow> levellingFromReceipt(data::Connection& conn, const data::Session& s,
                                               const QString& receiptKey);
// The same for transfer `transferKey` into its second warehouse (the shop):
// its lines' second-warehouse price cena_m2 against the shop's group price,
// the shop's stock before the transfer. `shop` gets the second warehouse.
std::vector<LevellingRow> levellingFromTransfer(data::Connection& conn, const data::Session& s,
                                                const QString& transferKey, QString& shop);
// A levelling document (krcen) in `shop` with a line per row (kol0 the
// row's stock, staracena its old price, cena3 its new price); nothing for
// no rows or a shop that does not allow the kind.
CreatedDocument writeLevelling(data::Connection& conn, const data::Session& s, const QDateTime& now,
                               const QString& shop, const std::vector<LevellingRow>& rows);
// The lines of levelling `levellingKey` copied into a new levelling of shop
// `otherShop` (its code as typed, taken as its search key): each line's
// new price, with the quantity from the other shop's stock cache (negative
// as 0) and the old price from its group price. Nothing for an unknown shop,
// a shop without the kind or a levelling without lines.
CreatedDocument copyLevelling(data::Connection& conn, const data::Session& s, const QDateTime& now,
                              const QString& levellingKey, const QString& otherShop);

// The fixed margin of "Фиксна маржа %" over every line of document `key`:
// not a levelling: with margin m >= 0, cena3 = cena02 x (1 + m/100) in whole
// units (halves to even); with a negative margin the item's group price
// (a line keeps its price when the group names none). A levelling takes the
// text as its price cut rabatp2. A margin that does not read (a whole
// number; on a levelling an amount) changes nothing: `error` gets the text.
struct MarginOutcome {
    int lines = 0;
    QString error;
};
MarginOutcome fixedMargin(data::Connection& conn, const data::Session& s, const QString& key, const QString& margin);
// The retail price with margin `margin` over `cena02`.
core::Currency marginPrice(core::Currency cena02, int margin);

// Every line of document `key` saved again as it stands; how many.
int recalculateLines(data::Connection& conn, const data::Session& s, const QString& key);
// The group prices of the warehouse into the retail price cena3 of every
// line of `key` (only for a group "0".."5"); how many lines.
int groupPricesIntoLines(data::Connection& conn, const data::Session& s, const QString& key);

// "Смени цени во материјали": the retail price cena3 of every line of `key`
// above 0 becomes the item's price of the warehouse's group (group "1" for
// a warehouse of kind "M"). Only a shop ("P") with group "1".."5", or a
// warehouse of kind "M" while the lines grid shows the retail price; the
// item form's "Може корекција" and the item right are checked first.
struct ItemPriceOutcome {
    int items = 0;
    std::optional<ItemRefusal> refused;
};
ItemPriceOutcome linePricesIntoItems(data::Connection& conn, const data::Session& s, const ItemSwitches& sw,
                                     const QString& key, bool retailColumnShown);
// "Последна цена во мат. ако е 0": every item of the client's item group
// whose price of warehouse `mag`'s group is 0 takes the warehouse price of
// its last count, receipt or levelling line (by date) in `mag` over d1..d2
// with a price above 0; an item without one stays at 0. Nothing for a
// warehouse whose group names no item price.
ItemPriceOutcome lastPriceIntoZeroItems(data::Connection& conn, const data::Session& s, const ItemSwitches& sw,
                                        const QString& mag, const QDate& d1, const QDate& d2,
                                        const std::function<void(const QString&)>& status = {});

// A purchase line's price with VAT: an import's warehouse price cena_m1
// with the item's VAT (tariff 1: 18 %, tariff 5: 5 %), else its price.
core::Currency purchasePriceWithVat(const QString& dok, const QString& ddvt, core::Currency cenanab,
                                    core::Currency cena_m1);

// "Брза промена на цени": a row per item of the warehouse's stock cache
// with a non-zero quantity.
struct QuickPriceRow {
    QString grp;
    QString grupa_opis;
    QString itemno;
    QString opis_item;
    QString em;
    core::Currency kvlez;   // the stock
    core::Currency cena0;   // the latest purchase price with VAT, in whole units
    core::Currency cena;    // the item's price of the warehouse's group
    core::Currency cena2;   // the new price
};
// The list of warehouse `mag` (its group: cgrupa above 0, else 1); in a
// shop ("P") the new price of an item that a line of document `key` prices
// (cena3 > 0) is that line's price.
std::vector<QuickPriceRow> quickPriceList(data::Connection& conn, const data::Session& s, const QString& mag,
                                          const QString& key);
// The new prices into levelling `key` (nothing for another kind): each row
// with cena2 above 0 and unlike cena sets cena3 of the item's line, or adds
// a line with the row's stock as kol0. One unit; how many lines were
// written. A refused document throws data::Refused and keeps every line.
int applyQuickPrices(data::Connection& conn, const data::Session& s, const QString& key,
                     const std::vector<QuickPriceRow>& rows);

// Issue-line repricing: filled by the sales part; true when the line was
// written, false when the write guard refused it.
using IssueRepricer = std::function<bool(data::Connection&, const data::Session&, qint64 iddok2)>;

inline const QString kNotPlanned = QStringLiteral("Овој магацин не е по Плански цени !");
// Planned prices into every unposted document of warehouse `mag`: incoming
// lines whose warehouse price or value disagrees with the item's planned
// price cena0 take it as cena01 (the price chain runs); issue lines whose
// warehouse price or value disagrees are repriced. `error` is kNotPlanned
// for a warehouse not priced by planned prices, and nothing is written.
struct PassOutcome {
    int documents = 0;
    int lines = 0;
    int skipped = 0;   // documents or lines the write guard refused
    QString error;
};
PassOutcome plannedPrices(data::Connection& conn, const data::Session& s, const QString& mag,
                          const IssueRepricer& reprice, const std::function<void(const QString&)>& status = {});

// Qkartfor: an unposted issue line (a document of a kind of class 2 with
// an issued quantity) of an item and lot in a warehouse.
struct IssueRow {
    QDate data;
    qint64 iddok2;
    QString mag, mag2, dok, orderno, itemno2;
};
// The issue lines of `itemno` and `lot` in `mag` of client-year `kcg` dated
// `d1` or later and not posted, by date, warehouse, kind and line.
std::vector<IssueRow> issuesFrom(data::Connection& conn, const QString& kcg, const QString& mag, const QString& itemno,
                                 const QString& lot, const QDate& d1);

// Qmitfor: a transfer whose receiving warehouse is followed as well.
struct TransferFollow {
    int level = 1;
    QString mag;
    QString itemno;
    QDate data;
    QString orderno;
    QString lot;
};
// Production's side of the follow-up: the material price of the work
// orders of order `orderno` that use the receipt's item in `mag` becomes
// `cena` (filled by production).
using MaterialPricer = std::function<void(const QString& kcgmi, const QString& orderno, core::Currency cena)>;

// "!!! Проследи ги влезните цени на излезните документи ": the unposted
// issue lines of each receipt line's item and lot in the receipt's
// warehouse from its date on are repriced; the receiving warehouse of a
// transfer among them is followed one level further (its issues from the
// transfer's date). An issue to production ("trbp") of an order line for a
// finished product queues its order once; with the production button
// visible the order's material prices follow.
struct FollowOutcome {
    int repriced = 0;
    int skipped = 0;
    std::vector<TransferFollow> Qmitfor;
    QStringList Morder_nesred;     // orders queued for production's recalculation
    std::vector<std::pair<QString, QString>> touched;   // (warehouse, item) pairs for the stock cache
};
FollowOutcome followIncomingPrices(data::Connection& conn, const data::Session& s, const QString& receiptKey,
                                   const IssueRepricer& reprice, bool productionVisible = false,
                                   const MaterialPricer& materials = {});

// Qizl_cen0: documents of a warehouse and kind with lines of goods (not
// services) that have a quantity and no warehouse price.
struct UnpricedDocument {
    qint64 broj = 0;
    QDate data;
    QString nalog;
    int firma = 0;
    QString faktura;   // first 15 characters
    QString fir_ime;   // first 15 characters
    QString mag2;
    QString mag_opis;  // of the second warehouse
};
std::vector<UnpricedDocument> unpricedDocuments(data::Connection& conn, const data::Session& s, const QString& mag,
                                                const QString& dok);
// The list's table (Qizl_cen0's columns) for the grids of both tabs:
// defined once, then filled again with each list, its first row current.
void defineUnpricedTable(data::MemTable& t);
void fillUnpricedTable(data::MemTable& t, const std::vector<UnpricedDocument>& rows);

} // namespace kovra::goods
