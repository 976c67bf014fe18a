#pragma once
// Whole-document passes of the price and count tools: a stored incoming
// document read with its lines, lines changed and saved again by the line's
// save rule (goods/receipt/incoming_lines.h), the header totals written from
// the stored lines, and a new document of a kind created with its lines.
// Every write goes through goods::Documents in one unit of the transaction
// runner; a refused document is reported, never half written.

#include "core/currency.h"
#include "data/guard.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/items/pricechain.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::goods {

// A warehouse as the tools read it.
struct WarehouseInfo {
    QString mag;
    QString vid;      // the kind letter: M, P, K ...
    QString cgrupa;   // price group: "0".."5" name an item price
    QString znak;
    QString mag_opis;
    int f_lot = 0;
    bool found = false;
};
WarehouseInfo warehouseInfo(data::Connection& conn, const data::Session& s, const QString& mag);

// Whether warehouse `mag` allows kind `dok`; its key and flags when it does.
struct AllowedKind {
    bool allowed = false;
    QString magdok;
    QString dokOpis;
    int f2 = 0;
    KindFlags flags;
};
AllowedKind allowedKind(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok);

// The item's price of a price group "0".."5" (cena0..cena5); none for any
// other group or an unknown item.
bool isPriceGroup(const QString& cgrupa);
std::optional<core::Currency> groupPrice(data::Connection& conn, const QString& citemno, const QString& cgrupa);

// The stock of an item in a warehouse over d1..d2 as its stock card sums
// it: the warehouse's lines of receipt and issue kinds, in less out, and
// what issues carried into it as their second warehouse.
core::Currency stockOnCard(data::Connection& conn, const QString& kcg, const QString& mag, const QString& itemno,
                           const QDate& d1, const QDate& d2);

// A stored goods document's header.
struct StoredDocument {
    qint64 iddok1 = 0;
    QString dokbroj1;
    QString mag;
    QString mag2;
    QString dok;
    QDate data;
    QString nalog;
    QString orderno;   // the work order it belongs to, trimmed
    QString magsir;    // its warehouse's raw-material warehouse, trimmed
    int fl2 = 0;
    core::Currency grabat;
    core::Currency kurs;
    KindFlags flags;
    bool found = false;
};
StoredDocument storedDocument(data::Connection& conn, const QString& dokbroj1);

// One stored line with what its save reads and writes.
struct PassLine {
    qint64 iddok2 = 0;
    QString itemno;
    QString lot;
    PriceLine price;
    core::Currency ddvpp;   // the item's VAT tariff percent
    int ddvt = 0;
    core::Currency cena1, cena2, iznos1, iznos2, cena_m1, dolguva_m1, pobaruva_m1;
};
std::vector<PassLine> storedLines(data::Connection& conn, const QString& dokbroj1);

// The header totals of incoming document `d` from its stored lines, written
// through `docs` (in the caller's unit).
void writeIncomingTotals(data::Connection& c, Documents& docs, const StoredDocument& d);
// The same for an issue document (the outgoing totals: its warehouse value
// pobaruva_m1 among them).
void writeOutgoingTotals(data::Connection& c, Documents& docs, const StoredDocument& d);

// The rule of the program's own write of incoming document `dokbroj1` for
// `s`: the goods right, the year, the header not posted.
data::WriteRule incomingRule(const data::Session& s, const QString& dokbroj1);

// Lines of `d` saved again after `change` (given each stored line; false
// leaves it as it is), then the header totals, in one unit. How many lines
// were written. A refused document throws data::Refused and keeps every line.
int resaveLines(data::Connection& conn, const data::Session& s, const StoredDocument& d,
                const std::function<bool(PassLine&)>& change);

// A new line of a document to create: the item and what is entered.
struct NewLine {
    QString itemno;
    PriceLine price;
    QString lot;
    QString opis;   // the line's own text
};
// The columns a saved line writes, from the save rule over `price`.
Columns savedColumns(data::Connection& c, const data::Session& s, const StoredDocument& d, const QString& magVid,
                     const QString& itemno, const PriceLine& price);

// The same for a caller that read the item's VAT tariff percent `ddvpp`
// already.
Columns savedColumns(const data::Session& s, const StoredDocument& d, const QString& magVid, const QString& itemno,
                     const PriceLine& price, core::Currency ddvpp);

// What a new header of kind `dok` in warehouse `w` starts with for `s`
// (its keys from the warehouse and the kind row `k`), made at `now` and
// dated `data` (today moved into the year when invalid).
NewHeader newHeader(const data::Session& s, const WarehouseInfo& w, const QString& dok, const AllowedKind& k,
                    const QDateTime& now, const QDate& data);

// A new document of kind `dok` in warehouse `mag` (numbered last + 1 in its
// series, dated `data` or today moved into the year when invalid) with its
// lines, in one unit; the new document's key. Nothing is created for a kind
// the warehouse does not allow (empty key).
struct CreatedDocument {
    QString dokbroj1;
    qint64 broj = 0;
    std::vector<qint64> lines;   // iddok2 of each line, in order
};
// `after` runs in the same unit once the lines are written (the header's
// own fields, rows hanging on the lines), before the header's totals.
CreatedDocument createDocument(data::Connection& conn, const data::Session& s, const QString& mag, const QString& dok,
                               const QDateTime& now, const QDate& data, const std::vector<NewLine>& lines,
                               const std::function<void(data::Connection&, Documents&, const CreatedDocument&)>&
                                   after = {});

} // namespace kovra::goods
