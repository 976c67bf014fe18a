#pragma once
// The periodic count ("Периодичен попис"): the count documents of a
// warehouse on one date compared with the book stock from 1 January to that
// date, item by item, with serial numbers on request; the shortage (kusok)
// and surplus (visok) documents written from the differences; and the tools
// that prepare a count document: filled with the stock, negative lines
// settled, purchase prices cleared or taken from last year.

#include "core/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// A row of the comparison (DM1's Mvlezizlez in this use).
struct CountRow {
    QString grp, grupa_opis, itemno, opis_item, em;
    int ddvt = 0;
    core::Currency ksaldo;    // book quantity on the count date
    core::Currency saldo;     // book value
    core::Currency kvlez;     // counted quantity
    core::Currency cena;      // valuation price
    core::Currency dolguva;   // counted value
    core::Currency kusok, ikusok, visok, ivisok;
    QString ec;               // "*": counted
    QString sbroj;            // "***": came from the book stock
};

// A serial number of the comparison (Msb_vi): book and counted pieces.
struct CountSerial {
    QString itemno;
    QString sbroj;            // or "***" (book), "###" (counted) for pieces no number accounts for
    qint64 kv = 0;
    qint64 ki = 0;
    qint64 kkus() const { return ki < kv ? kv - ki : 0; }
    qint64 kvis() const { return kv < ki ? ki - kv : 0; }
};

inline const QString kBookMark = QStringLiteral("***");
inline const QString kCountMark = QStringLiteral("###");

struct CountOptions {
    bool kusok = false;       // "Кусок": only rows with a shortage
    bool visok = false;       // "Вишок": only rows with a surplus
    bool serials = false;     // "СБ"
    bool partial = false;     // "Парцијален/целосен": items not counted left out
    bool bySummaryName = false;   // the client's rediabc: group, summary name, code
};

// The serial numbers of an item in the book over d1..d2 with their net
// quantity (the serial balances of the incoming tab).
using BookSerials = std::function<std::vector<std::pair<QString, core::Currency>>(
    const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2)>;

struct CountComparison {
    std::vector<CountRow> rows;
    std::vector<CountSerial> serials;
};

// kusok_visok: the count of kind `dok` in `mag` dated `data` against the
// book stock. An item counted at several warehouse prices counts with the
// sum of its counted quantities.
CountComparison compareCount(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok,
                             const QDate& data, const CountOptions& o, const BookSerials& bookSerials = {});

// "Генерирај Кусок" / "Генерирај Вишок": the difference document of the
// count, dated the count date, a line per row (kol0 −kusok or +visok,
// cena01 the row's price) with the serial numbers whose pieces differ.
struct GeneratedDifference {
    QString message;          // the message shown instead (nothing written)
    QString dokbroj1;
    qint64 broj = 0;
    int lines = 0;
};
enum class Difference { Shortage, Surplus };
inline const QString kNoShortage = QStringLiteral("Нема кусок");
inline const QString kNoSurplus = QStringLiteral("Нема вишок");
GeneratedDifference generateDifference(data::Connection& conn, const data::Session& s, const QDateTime& now,
                                       Difference which, const QString& mag, const QString& dok, const QDate& data,
                                       CountOptions o, const BookSerials& bookSerials = {});

// "Среди пописи по ЛОТ": per item of document `key`, its lines in ascending
// quantity; each negative line takes what it misses from the positive lines
// after it (each giving at most what it holds), keeping what could not be
// covered; lines left at 0 are deleted. Lots play no part.
struct LotLine {
    qint64 iddok2 = 0;
    core::Currency kol0;
};
// The settled quantities of one item's lines (given in ascending quantity).
std::vector<LotLine> settleNegative(std::vector<LotLine> lines);
struct SettleOutcome {
    int changed = 0;
    int deleted = 0;
};
SettleOutcome settleCountLots(data::Connection& conn, const data::Session& s, const QString& key);

// "Пополни период.  со залиха": the count document `key` filled with a line
// per item of the warehouse's stock (lots summed; services left out; items
// at 0 left out when `withoutZeros`). Needs the whole-document permission
// and a document of at most one line (which is deleted first).
inline const QString kNeedsWholeDocument = QStringLiteral("Потребна е дозвола за корекција на цел документ");
inline const QString kHasLines = QStringLiteral("Ima stavki vo dokumentot !");
struct FillOutcome {
    QString status;    // kNeedsWholeDocument (status bar)
    QString message;   // kHasLines
    int lines = 0;
};
FillOutcome fillCountWithStock(data::Connection& conn, const data::Session& s, const QString& key,
                               bool wholeDocument, bool withoutZeros);

// "Поништи набавни цени во Попис П1": every line's purchase prices and
// amounts set to 0.
int clearCountPrices(data::Connection& conn, const data::Session& s, const QString& key);
// "Набавни цени за попис П1 од  лани": lines of items purchased last year
// take last year's average purchase price (iznos1 / kol_vl) without VAT,
// with the line's VAT for the prices with VAT.
int countPricesFromLastYear(data::Connection& conn, const data::Session& s, const QString& key);
// "Превземи цени за попис од состојба од мината година за МАГАЦИН": each
// line with an item priced at last year's closing stock value over
// quantity in the document's warehouse (per lot when the warehouse keeps
// lots; a negative price as 0), else last year's average receipt price in
// the "M" warehouses. Outside a shop ("P...") the line takes the price as
// cena01 and cena1 with the item's VAT percent; a shop's lines keep theirs.
// How many lines were written.
int countPricesFromLastYearStock(data::Connection& conn, const data::Session& s, const QString& key);
// "Пополни цени за попис П1": a count (popis) in a shop takes each item's
// price of the shop's group ("0".."5", else its first price) as the retail
// price cena3. How many lines were written.
int countRetailPrices(data::Connection& conn, const data::Session& s, const QString& key);

} // namespace kovra::goods
