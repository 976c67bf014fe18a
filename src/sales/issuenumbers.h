#pragma once
// The numbers an issue document is given on demand: its invoice number
// (`nfakt`) from the series its kind draws from, the advance-invoice number
// (`anfakt`) and the retail receipt-sheet number (`NPLT`) of a delivery
// into a shop. A number is the series' largest + 1 (joining the last
// invoice: the largest itself), read and written in one unit of the
// transaction runner on the series' lock row (data/numbers.h), so two
// workstations asking at once get two numbers.

#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
class WriteRule;
} // namespace kovra::data

namespace kovra::sales {

// The invoice series an issue kind draws from: the kinds of
// "izvoz#islon#is2k#crdnt#dbtnt#" each their own, else the warehouse's
// (clients.faktmag) or the client-year's. A kind of no list is counted in
// the series it draws from, so its number is never given again.
enum class InvoiceSeries { Kind, Warehouse, ClientYear };
InvoiceSeries invoiceSeries(const QString& dok, bool faktmag);

// What is numbered.
enum class IssueNumber {
    Invoice,          // nfakt: the largest of the kind's series + 1
    LastInvoice,      // nfakt: the largest of the client-year's series ("(Ф+)")
    AdvanceInvoice,   // anfakt: the largest of the client-year + 1
    ReceiptSheet,     // NPLT: the largest of the shop's receipts and deliveries into it + 1 (goods::receiptSheetsTaken)
};

// The issue being numbered.
struct IssueRef {
    int knig = 0;
    int client = 0;
    QString kcg;
    QString dokbroj1;
    QString dok;
    QString mag;
    QString mag2;
    bool faktmag = false;   // clients.faktmag: invoices numbered per warehouse
};

// The shop whose receipt sheets a delivery counts: the receiving warehouse,
// for a shop's return into a warehouse (`pprm2`) the issuing one.
QString receiptSheetShop(const QString& dok, const QString& mag, const QString& mag2);

// The largest number of the series `what` reads for `doc` (the document
// itself left out), 0 when there is none; a plain read, for the unit that
// holds the series' lock row.
qint64 seriesMaximum(data::Connection& c, const IssueRef& doc, IssueNumber what);

// The lock row of the series `what` of `doc`: "nfakt:" kcg for the
// client-year's invoices (every kind of no series of its own, in every
// warehouse; joining the last invoice too), "nfakt:" kcg ":mag:" mag for a
// warehouse's (clients.faktmag), "nfakt:" kcg ":dok:" dok for a kind's own,
// "anfakt:" kcg for advance invoices, and for the receipt sheets of a shop
// the goods series (goods::receiptSheetSeries), which the incoming tab
// numbers on too.
QString numberSeries(const IssueRef& doc, IssueNumber what);

// One unit of the transaction runner: the write rule (data/guard.h: the
// client-year rows first, so a year locked by another workstation gives no
// number; data::Refused), the series' lock row, the series' largest number,
// and `write` with the number given (the header's row, after the lock row:
// data/numbers.h). Returns it; 0 when joining the last invoice finds none
// (nothing written).
qint64 takeIssueNumber(data::Connection& conn, const data::WriteRule& rule, const IssueRef& doc, IssueNumber what,
                       const std::function<void(data::Connection&, qint64)>& write);

} // namespace kovra::sales
