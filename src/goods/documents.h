#pragma once
// The one writer of goods documents: the headers (dok1), their lines (dok2)
// and what hangs on them (serial numbers, colour and size quantities, file
// links, import and transport costs), for every kind: receipts, issues,
// invoices, the retail days and their bills, transfers. No statement outside
// this class inserts, updates or deletes a header or a line; a dataset that
// edits them through its cached updates (setUpdatingTable "dok1"/"dok2")
// writes under its own write rule.
//
// Every method runs in one unit of the transaction runner that first passes
// the write guard with the rule the object was made with; called inside an
// open transaction it joins it (the guard's locking reads are then taken
// again, on rows the transaction already holds). The locks follow the one
// order: the client-year row, the lock rows, the header, its lines, stock.
//
//     Documents docs(conn, documentRule(session, GuardedTab::Incoming, key, false));
//     docs.spreadVoucher({nalog, kcg, "prd", firma, faktura, iddok1});

#include "data/guard.h"
#include "goods/document.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace kovra::data { class Connection; }

namespace kovra::goods {

// Column → value of a row to insert; the column names are the program's own
// words, the values are bound.
using Columns = std::vector<std::pair<QByteArray, QVariant>>;

// A warehouse and item whose stock a removed line moved.
struct StockPlace {
    QString mag;
    QString itemno;
    friend bool operator==(const StockPlace&, const StockPlace&) = default;
};

// The partner's other documents of one invoice, which take the voucher of
// the one edited.
struct VoucherSpread {
    QString nalog;
    QString kcg;
    QString dok;
    int firma = 0;
    QString faktura;
    qint64 exceptIddok1 = 0;   // the document the voucher was typed into
};

// Storage positions of an item, as one line of a receipt carries them.
struct StoragePosition {
    QString itemno;
    QString poz1;
    QString poz2;
};

// The partner's other issues of one invoice (an advance invoice matched by
// its advance number) without an archive number.
struct ArchiveSpread {
    int number = 0;
    QString kcg;
    int firma = 0;
    int nfakt = 0;
    qint64 exceptIddok1 = 0;
};

class Documents {
public:
    Documents(data::Connection& conn, data::WriteRule rule);

    const data::WriteRule& rule() const { return m_rule; }

    // ---- headers
    // The header numbered `broj` in (kcg, mag, dok): the number claimed on
    // the series' lock row (goods::claimNumber) and the row inserted in one
    // unit. When the number exists, one `proposed` by "Нов" moves on to the
    // next free number (another workstation took it meanwhile); one typed by
    // hand is reported taken and nothing is written. A key stored meanwhile
    // by a writer outside the series' turn runs the unit again.
    CreatedHeader create(const NewHeader& h, qint64 broj, bool proposed);
    // A header of a kind numbered on its own series (the retail day takes
    // its number from its bills): the caller holds that series' turn. The
    // new header's iddok1.
    qint64 insertHeader(const Columns& row);

    // ---- lines
    // A line (its dokbroj1 among the columns); the new line's iddok2.
    qint64 addLine(const Columns& row);
    // Lines of one or more documents in one unit, the guard passed once;
    // their iddok2 in the order given.
    std::vector<qint64> addLines(const std::vector<Columns>& rows);
    // One line with its serial numbers and colour/size rows; the stock place
    // it moved (none when there was no such line).
    std::vector<StockPlace> removeLine(qint64 iddok2);
    // The lines of one retail bill (dok2.dokbroj2) with their serial numbers
    // and colour/size rows; the stock places they moved.
    std::vector<StockPlace> removeBillLines(const QString& dokbroj2);
    // Stored lines given new values (a calculation over whole documents):
    // each (iddok2, columns) one UPDATE, all in one unit.
    void updateLines(const std::vector<std::pair<qint64, Columns>>& lines);
    // Each item's positions given to every line of that item in warehouse
    // `mag` of the client-year that has neither position yet, in the order
    // given (an item named twice keeps the first one's); lines with a
    // position keep theirs. How many lines took positions.
    qint64 fillStoragePositions(int knig, int client, int godina, const QString& mag,
                                const std::vector<StoragePosition>& positions);
    // Every line of item `oldCitemno` in tenant `knig` becomes item
    // (`itemno`, `citemno`); how many lines changed.
    qint64 renameItem(int knig, const QString& oldCitemno, const QString& itemno, const QString& citemno);

    // The header `dokbroj1` given new values (its totals after its lines
    // were calculated again).
    void updateHeader(const QString& dokbroj1, const Columns& values);

    // ---- voucher link and archive
    // Gives voucher `nalog` (empty: takes it away) to the headers `which`
    // selects, a condition on dok1's columns; how many changed.
    qint64 linkVoucher(const QString& nalog, const data::Sql& which);
    // The voucher typed into one document spread over the partner's other
    // documents of the same kind and invoice.
    qint64 spreadVoucher(const VoucherSpread& s);
    // The archive number of one header.
    void setArchiveNumber(qint64 iddok1, int number);
    // The archive number spread over the partner's other issues of the invoice.
    qint64 spreadArchiveNumber(const ArchiveSpread& s);
    // The document-store mark (arh2) of one header, when it differs; whether
    // it changed.
    bool markFiled(const QString& dokbroj1, int mark);
    // The retail receipt-sheet number of receipt `dokbroj1`, claimed in its
    // warehouse's series (receiptSheetSeries: the series' turn, then the
    // header read locked): a number the receipt holds already stays, else
    // the series' highest + 1 is written. The receipt's number; 0 when
    // there is no such receipt.
    qint64 claimReceiptSheet(const QString& dokbroj1);
    // Every header of the rule session's tenant entered by operator
    // `oldCode` passes to `newCode` (cut to five characters); only in the
    // collection mode (an administrator with the collection right), refused
    // otherwise with nothing changed. How many headers changed.
    qint64 changeOwner(const QString& oldCode, const QString& newCode);

    // ---- whole documents
    // Document `dokbroj1` takes number `broj` of its series (client-year,
    // warehouse, kind): under the series' lock row, its header gets the new
    // key and printed number, and its lines, serial numbers, colour/size
    // rows, file links, transport costs and import rows move to the new
    // key, in one unit. Only an administrator renumbers (core::KovraError
    // otherwise); the rule names the document, so a posted one is refused.
    enum class Renumbered { Done, Missing, Exists };
    Renumbered renumberDocument(const QString& dokbroj1, qint64 broj);
    // The document `dokbroj1` (header `iddok1`) and everything hanging on it:
    // its header, lines, serial numbers, colour/size rows, file links,
    // import costs and transport costs. The stock places its lines moved.
    std::vector<StockPlace> remove(qint64 iddok1, const QString& dokbroj1);

private:
    template <class Unit>
    auto guarded(Unit&& unit);

    data::Connection& m_conn;
    data::WriteRule m_rule;
};

} // namespace kovra::goods
