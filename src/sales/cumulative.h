#pragma once
// Advance and cumulative invoices of the current issue: the partner's list
// of documents of its invoice (Qnfakt5) with its sum, the invoice carried
// back into the earlier documents of the list, the cumulative invoice
// (frxRFaktura3), the breakdown by business unit (frxRQfak2d), the
// margin calculation (frxRcalc_izl) and the advance invoice with its archive
// copy (frxRFaktura1). The datasets are the goods part's Dm1GoodsReports
// (Qfak2a, Qfak2b, Qfak2c, Qfak2d, Qnfakt5); the layouts' print record is
// the report form's Mtemp, filled here and read through InvoicePrinter.

#include "core/currency.h"
#include "data/guard.h"
#include "data/session.h"
#include "report/prepared.h"
#include "sales/invoiceprint.h"

#include <QString>

namespace kovra::data {
class Connection;
class MemTable;
class Query;
} // namespace kovra::data

namespace kovra::goods { class Dm1GoodsReports; }

namespace kovra::sales {

// ---------------------------------------------------------------- print records

// The title of a cumulative invoice (opis15) by the kind.
QString cumulativeTitle(const QString& dok);

// What the cumulative invoice's print record says beyond the client's
// texts; an invoice without a number leaves the flags, the amount and the
// balance at 0.
struct CumulativeRecord {
    QString dok;
    QString signatory;
    int ima = 0;
    int ima2 = 0;
    InvoiceDiscounts discounts;   // the flags and the reverse-charge amount
    int fl2 = 0;
    int fl3 = 0;
    int fl6 = 0;
    QString poclen;
    bool dolgvofakt = false;      // clients.dolgvofakt: the unpaid balance printed
    qint64 balance = 0;
};
// Empties the print record and fills its one row: opis15, ovlastenolice,
// ima, ima2, rabat1..3, isp 0, odjava (OdKns), the VAT-law text in opis5
// and the unpaid balance in opis11 when above 0.
void fillCumulativeRecord(data::MemTable& mtemp, const CumulativeRecord& r);

// The advance invoice's print record.
struct AdvanceRecord {
    QString signatory;
    int ima = 0;
    int ima2 = 0;
    InvoiceDiscounts discounts;   // of the issue's own lines and header
    QString book;                 // the kind's archive book
    int number = 0;               // the archive number
    int year = 0;                 // the business year
    int fl2 = 0;
    int fl3 = 0;
    int fl6 = 0;
    QString poclen;
};
// Empties the print record and fills its one row: ovlastenolice, ima, ima2,
// rabat1..3, isp 2, odjava 0, arh 2, celarhivski and the VAT-law text.
void fillAdvanceRecord(data::MemTable& mtemp, const AdvanceRecord& r);

// "Avansna faktura <afaktura> 0007.pdf".
QString advanceFileName(const QString& afaktura, int number);

// ---------------------------------------------------------------- the list

// Qnfakt5 opened on the partner, kind and invoice number (every
// business unit, or only the issue's); the sum of dolguva_f of all its
// rows, the list positioned on the issue. Without a partner nothing is done
// and the list keeps what it had (opened false).
struct InvoiceList {
    bool opened = false;
    core::Currency sum;
};
InvoiceList refreshInvoiceList(goods::Dm1GoodsReports& reports, const data::Query& header, bool allUnits);

// The invoice of issue `dokbroj1` carried into the partner's earlier (or
// same-day) documents of its kind in the list (the unit, or all
// with `allUnits`): one without an invoice number that is not posted takes
// the nfakt and faktura; one that carries the invoice and has no
// archive number takes the issue's. One unit of the transaction runner
// under `rule`; the documents and their posting are read locked there.
struct CarriedBack {
    int invoices = 0;         // documents that took the invoice
    int archiveNumbers = 0;   // documents that took the archive number
};
CarriedBack carryInvoiceBack(data::Connection& conn, const data::WriteRule& rule, const QString& dokbroj1,
                             bool allUnits);

// ---------------------------------------------------------------- prints

struct CumulativeOutcome {
    QString message;                // "Внеси фактура" (shown before the layout) or why no archive copy
    report::PreparedReport pages;
    bool listed = false;            // the list was refreshed: its sum
    core::Currency listSum;
    QString pdf;                    // the advance invoice's archive copy
    bool registered = false;
    QString status;                 // for the status bar
};

// The advance invoice of the current issue (`printer`'s) on frxRFaktura1;
// with an archive number above 0 also its PDF in the archive and the
// register entry (once per number: a second print replaces the file).
CumulativeOutcome prepareAdvanceInvoice(InvoicePrinter& printer, data::Connection& conn, const data::Query& header,
                                        data::MemTable& mtemp, const data::Session& session);

class CumulativePrints {
public:
    // `printer` reads the current issue and holds the print record.
    CumulativePrints(goods::Dm1GoodsReports& reports, InvoicePrinter& printer, data::Connection& conn,
                     const data::Query& header, data::MemTable& mtemp, data::Session session);

    using Outcome = CumulativeOutcome;
    // Qfak2b and Qfak2a opened on the partner, kind and invoice text.
    void openInvoice();
    // The cumulative invoice: the print record from Qfak2a (without an
    // invoice number the message and no flags, amount or balance), the lines
    // summed per item (Qfak2c), the sums (Qfak2b) and the listed documents
    // that carry an invoice number. `allUnits`: the list's unit condition.
    Outcome cumulative(bool allUnits);
    // The lines summed per business unit and item (Qfak2d).
    report::PreparedReport unitBreakdown();
    // The margin of every line of the invoice (Qfak2a, sums Qfak2b).
    report::PreparedReport margin();

private:
    report::PreparedReport layOut(const QString& layout, bool translate,
                                  const std::function<void(report::Report&)>& bind);

    goods::Dm1GoodsReports& m_reports;
    InvoicePrinter& m_printer;
    data::Connection& m_conn;
    const data::Query& m_header;
    data::MemTable& m_mtemp;
    data::Session m_session;
};

} // namespace kovra::sales
