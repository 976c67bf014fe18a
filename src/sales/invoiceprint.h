#pragma once
// The invoice print of the current issue (pecati_izlezna): which layout of
// reports/sales/ prints it, the print record Mtemp the layouts read, and the
// four outputs. Every layout serves every mode:
//
//   1 preview, 2 archive copy (a PDF in the client's archive folder and its
//   register entry, only with an archive number above 0), 3 straight to the
//   default printer, 4 a PDF "Faktura <invoice>.pdf" in the program's temp
//   folder (never registered).
//
// The issue is the goods part's current one (Qizlez1, Qizlez2, Qdok_iz,
// Qmag_iz); the client and the buyer are read from the database.

#include "core/currency.h"
#include "data/session.h"
#include "report/prepared.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace kovra::data {
class Connection;
class Dataset;
class MemTable;
class Sql;
}
namespace kovra::goods { class Dm1Goods; }
namespace kovra::report {
class MemorySource;
class Report;
} // namespace kovra::report

namespace kovra::sales {

enum class InvoiceMode { Preview = 1, Archive = 2, Print = 3, Pdf = 4 };

// What the layout choice reads.
struct InvoiceFacts {
    QString dok;            // document kind
    int layoutKind = 1;     // invoiceLayoutKind()
    int documents = 1;      // documents sharing the invoice (Qfak2b.kolku)
    bool discount = false;  // any of rabat1..rabat3
    int plice = 0;          // the buyer is a natural person
    int fisk = 0;           // the document is fiscalised
    int fl8 = 0;            // clients.fl8
    QString speccode;       // "BR1": the meter invoice
    int nfakt = 0;
};

struct InvoiceChoice {
    enum class Kind { Layout, Advance, NoInvoice };
    Kind kind = Kind::Layout;
    QString layout;
    bool translate = false;
    bool english = false;
    // The print record's field that takes the first line's text (opis15 on
    // the natural-person layout, opis1 on the meter invoice); empty: none.
    QString firstLineField;
    bool subAccount = false;   // layout kind 6: the payment sub-account into opis5..opis7
    bool allDocuments = false; // lines of every document of the invoice
};

// The client's invoice layout kind, replaced by the warehouse's when that is
// above 0.
int invoiceLayoutKind(int clientKind, int warehouseKind);
InvoiceChoice chooseInvoiceLayout(const InvoiceFacts& facts);
bool isEnglishInvoice(const QString& dok);

// The VAT-law sentence of the header's flags (later flags win), the amount
// with thousands separators and two decimals.
QString vatLawText(int fl2, int fl3, int fl6, const QString& poclen, core::Currency amount);
// "IF-12/14": book, number and the year's last two digits.
QString archiveStamp(const QString& book, int number, int year);
// The unpaid-balance line (opis11): with the option and a balance above 0
// "Имате претходна неплатена обврска 1,234.50"; on the meter invoice
// ("BR1") any balance but 0 as "Вашата претходна финансиска состојба
// изнесува -500 денари.".
QString balanceText(bool option, const QString& speccode, qint64 balance);

// The archive book of an issue kind: the kind's kod_doks, for every kind but
// avf replaced by kod_doks1 of the tenant's account pair "1200" when set.
QString archiveBook(data::Connection& conn, int knig, const QString& dok);
// The kind's own kod_doks (the register's folder list).
QString kindBook(data::Connection& conn, const QString& dok);

// The partner's unpaid balance before `date` on the receivable accounts
// (account pairs with den = 1), in whole denars, halves to even.
qint64 unpaidBalance(data::Connection& conn, const data::Session& session, int firma, const QDate& date);

// The pieces every print on the invoice layouts shares (the invoice and the
// dispatch note on the invoice layout).

// The session client's row, as the layouts read it ("clients").
struct InvoiceClient {
    std::shared_ptr<report::MemorySource> row;
    QVariant v(const char* name) const;
    QString s(const char* name) const { return v(name).toString(); }
    int i(const char* name) const { return v(name).toInt(); }
};
InvoiceClient invoiceClient(data::Connection& conn, const data::Session& session);
// The buyer's row (`cfirma`), as the layouts read it ("firmi").
std::shared_ptr<report::MemorySource> invoiceBuyer(data::Connection& conn, const QString& cfirma);

// The discount flags of documents (rabat1: a line discount on a list price,
// rabat2: a second line discount, rabat3: a document discount) and their
// reverse-charge VAT summed.
struct InvoiceDiscounts {
    int rabat1 = 0;
    int rabat2 = 0;
    int rabat3 = 0;
    core::Currency prenddv;
};
InvoiceDiscounts invoiceDiscounts(data::Connection& conn, const QStringList& documents);

// The name of the client's authorised person `ovl` (empty when there is none).
QString authorisedPerson(data::Connection& conn, const data::Session& session, int ovl);
// The signatory: the client's manager (upravitel, upravitel2 in English),
// replaced by the document's authorised person `ovl` when `lookup` and found.
QString invoiceSignatory(data::Connection& conn, const data::Session& session, const InvoiceClient& client,
                         bool english, bool lookup, int ovl);
// A logo or stamp picture is printed when its file is set and exists.
bool pictureExists(const QString& path);

// Lays out `layout` of reports/sales/ over the goods part's current issue:
// the header (izlez1), the print record (Mtemp), the client, the buyer
// (firmi), the kind (dok), the lines with the item's long description
// (izlez2; with `allDocuments` those of every document of the invoice, with
// their sums as "sumi"), their serial numbers and the logo files.
report::PreparedReport layOutInvoice(goods::Dm1Goods& goods, data::MemTable& mtemp, const InvoiceClient& client,
                                     const QString& layout, bool allDocuments,
                                     const std::function<QString(const QString&, const QString&)>& translator = {});
// What every layout of the current issue reads besides its lines: the
// header (izlez1), the print record (Mtemp), the client, the buyer (firmi),
// the kind (dok) and the logo files; translated by `translator` when given.
void bindInvoiceHeader(report::Report& rep, goods::Dm1Goods& goods, data::MemTable& mtemp, const InvoiceClient& client,
                       const std::function<QString(const QString&, const QString&)>& translator = {});
// The same for any goods document's header dataset, bound as `headerName`.
void bindDocumentHeader(report::Report& rep, data::Connection& conn, const data::Dataset& header,
                        const QString& headerName, data::MemTable& mtemp, const InvoiceClient& client,
                        const std::function<QString(const QString&, const QString&)>& translator = {});
// The rows of a statement as the layouts read them (amounts as numbers).
std::shared_ptr<report::MemorySource> reportRows(data::Connection& conn, const data::Sql& sql);

// An issue's PDF in the client's archive: the file written and whether its
// register entry was added now (a number already registered keeps its
// first entry, the file is replaced); the status bar's text.
struct ArchiveCopy {
    QString pdf;
    bool registered = false;
    QString status;
};
// `pages` as PDF `fileName` in the client's archive folder (root / year /
// book) and the register entry of the issue `header` under archive number
// `number`.
ArchiveCopy archiveCopy(data::Connection& conn, const data::Session& session, const data::Query& header,
                        const report::PreparedReport& pages, const QString& book, int number, const QString& fileName);

class InvoicePrinter {
public:
    // `mtemp` is the report form's print record; `translate(layout)` gives
    // the session language's translator of a layout (none: as drawn).
    using Translators = std::function<std::function<QString(const QString&, const QString&)>(const QString&)>;
    InvoicePrinter(goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp, Translators translators = {});

    bool stamp = false;        // "печат и потпис": the stamp picture printed
    bool advancePayment = false;   // "advance payment" of the export sub-tab

    struct Outcome {
        InvoiceChoice choice;
        QString message;                // "Внеси фактура"
        report::PreparedReport pages;   // empty when nothing was laid out
        QString pdf;                    // the file written (modes 2 and 4)
        bool registered = false;        // mode 2: a register entry was written
        QString status;                 // for the status bar
        bool laidOut = false;
    };
    // Lays the invoice out for `mode` and writes its PDF (modes 2 and 4) and
    // register entry (mode 2). Previewing and printing are the caller's.
    Outcome prepare(InvoiceMode mode);

    // The facts of the current issue (the layout choice reads them).
    InvoiceFacts facts();

    // The shared pieces above for this printer's issue, session, print
    // record, translators and stamp choice.
    InvoiceClient client();
    // The signatory of a domestic (or English) layout, the issue's
    // authorised person on a domestic one.
    QString signatory(const InvoiceClient& cl, bool english);
    int logoShown(const InvoiceClient& cl, bool english) const;
    int stampShown(const InvoiceClient& cl) const;
    report::PreparedReport layOut(const InvoiceChoice& choice, const InvoiceClient& cl);
    void bindHeader(report::Report& rep, const InvoiceClient& cl, const QString& layout, bool translate);
    ArchiveCopy archiveCopy(const report::PreparedReport& pages, const QString& book, int number, const QString& fileName);

private:
    void fillRecord(const InvoiceChoice& choice, InvoiceMode mode, const InvoiceClient& cl);
    int documentCount();
    std::function<QString(const QString&, const QString&)> translator(const QString& layout, bool translate) const;

    goods::Dm1Goods& m_goods;
    data::Session m_session;
    data::MemTable& m_mtemp;
    Translators m_translators;
};

} // namespace kovra::sales
