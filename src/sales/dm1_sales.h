#pragma once
// The main data module's part for sales: the rules of issue documents on the
// outgoing chain the goods part declares (QList_iz, Qizlez1, Qizlez2,
// Qmag_iz, Qdok_iz). The header's block is the list and header rules, the
// lines' block the line item, its price chain, saving and the stock check.
// Calls into areas built later are hooks (std::function or core::Signal)
// those areas fill; empty, they do nothing.

#include "core/signal.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "goods/dm1_goods.h"
#include "goods/guards.h"
#include "goods/receipt/incoming.h"
#include "sales/invoicemail.h"
#include "sales/issuenumbers.h"
#include "sales/outsidesales.h"

#include <functional>
#include <memory>
#include <optional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods { class Dm1Goods; }

namespace kovra::sales {

class Dm1Sales {
public:
    Dm1Sales(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
             goods::Dm1Goods& goods);
    ~Dm1Sales() { m_goods.doz2 = nullptr; }
    Dm1Sales(const Dm1Sales&) = delete;
    Dm1Sales& operator=(const Dm1Sales&) = delete;

    // ---- Writes (sales/dm1_sales.cpp)
    // The issue desk's change right: the goods module's f02, or r02 with
    // r10 (a salesperson on the outgoing tab).
    static const data::Right& issueRight();
    // The rule every write of an issue passes (data/guard.h): the issue
    // desk's right, work of the business year, under the session the hub
    // made current (the one the rows were entered in, also while datasets
    // close during a switch to another client).
    data::WriteRule issueWriteRule() const;
    // The same for rows of document `dokbroj1` that must not be posted:
    // refused once it carries a voucher, unless the program writes past
    // that (doz2, or a bulk writer's flagprengg).
    data::WriteRule issueRowsRule(const QString& dokbroj1) const;
    // ---- end of Writes

    // Issue header (sales/dm1_sales_header.cpp): the rules of QList_iz and
    // Qizlez1. Refusals cancel silently; their reasons go to the goods
    // part's guardStatus (the material-records window's status bar).
    bool doz2 = false;   // the program itself writes the header: past its edit guard
    // Deletes the list's current document, every row of it in one
    // transaction, when its guards allow; whether it did. A database error
    // deletes nothing, reopens the chain on the document and is rethrown.
    bool deleteIssue();
    // Hooks: the partner's credit-limit check (the header's and the list's
    // partner), the reservations view after the list moved, the lines'
    // prices with VAT to recalculate after a VAT flag or the document
    // discount changed, the lines' free-text column shown or hidden, and the
    // number box showing the list's number.
    std::function<void(int firma)> creditLimitCheck;
    std::function<void()> reservationsRefresh;
    core::Signal<> linesToRecalc;
    core::Signal<bool> descriptionShown;
    core::Signal<qint64> numberShown;

    // Issue lines (sales/dm1_sales_lines.cpp): the rules of Qizlez2. The
    // price chain answers to Qizlez2's selected field (the lines grid's
    // column; code selects one with data::FieldSelection), the quantity rule
    // to the quantity or packages column or an automatic issue. The flags
    // netestiraj, flagimport and flagprengg are the goods part's.
    data::Query Qcenitender;   // the tender line of the header's order number, partner and item
    data::Query Qrez_list;     // reserving lines of a buyer, work order or shop (datafak) in a warehouse
    data::Query Qlot_vlez;     // the first warehouse price of a lot: receipts, then transfers in
    int mpoIzlez = 0;          // the lines' saves since the last write (50: written at the next save)
    QString prenfa;            // fa and model2 of the last saved line, for the next line of a trbp
    QString prenmodel2;
    bool poslednaCenaIz = false;   // "Последна цена" shown and ticked: a new item takes the buyer's last price
    // A price tool wrote the line's warehouse price: saving the line keeps
    // it even at 0 instead of filling it from the cost.
    bool keepWarehousePrice = false;
    bool* autoizlez = nullptr;     // the material-records window's automatic issue (no dialogs, cut to stock)
    // Writes the pending lines, and deletes the colour rows of deleted
    // ones, in one transaction under the header's lock; a document posted
    // meanwhile refuses them (core::KovraError, "Има книговодствен налог")
    // unless doz2 or flagprengg is raised, and they stay pending.
    void applyIssueLines();
    // Hooks: the production sub-tab writes raw-material issues (the
    // quantity rule runs for them) and its "Земи колку има"; the default
    // price label; the status bar; the lines grid to the quantity column;
    // after an item choice and a line scroll, the colour/size captions and
    // the other documents' reservations of the item.
    std::function<bool()> productionPage;
    std::function<bool()> takeAvailable;
    std::function<void(core::Currency)> defaultPriceShown;
    std::function<void(const QString&)> lineStatus;
    std::function<void()> quantityColumnWanted;
    std::function<void()> lineItemShown;

    // ---- Outgoing tab lists and searches (sales/dm1_sales_tab.cpp)
    // Writes the pending header changes with doz2 raised (past the header's
    // edit guard); nothing when the header is closed.
    void Qizapdate();
    // Deletes the current document's lines without an item, unless the
    // document is closed for changes.
    void brisi_prazen_izlez();
    // "Нов": the number offered in the outgoing warehouse and kind (1 for
    // an empty list, else the last + 1). The operator's own last document
    // with at most one line and no item on it is made current and offered
    // again, with the message.
    goods::NumberOffer offerIssueNumber();
    // The number box left with `number`: the list made current on it; when
    // it is missing and "Може нов" is ticked, its header is appended through
    // Qizlez1 (the header's defaults, rules and insert guard) and written
    // under the lock of the header numbering (goods::claimNumber): a number
    // `proposed` by "Нов" that another workstation took meanwhile moves on
    // to the next free one, one typed by hand that exists is only opened. A
    // text that does not sort after "0" does nothing. Whether a header was
    // created.
    bool openIssue(const QString& number, bool proposed);
    // The chain reopened on document `broj` of the session's outgoing
    // warehouse and kind (pending lines and header written first); when it
    // is missing, the list stays where it was. Whether it was found.
    bool reopenIssue(qint64 broj);
    // Partner entry by search text into the header: the typed number of the
    // partner found (nothing changes), one hit written, several listed in
    // the ledger's Qnajfir, or none.
    enum class PartnerEntry { Unchanged, Written, Listed, None };
    PartnerEntry partnerFromText(const QString& typed);
    // Document search: the issues of the session's year, warehouse and kind
    // whose order number, invoice, mzr or partner's search text contain
    // `typed` (as its search key) in Qnajizlez; whether any.
    bool searchIssues(const QString& typed);
    data::Query Qnajizlez;
    data::DataSource DQnajizlez{&Qnajizlez};
    // The list on document `iddok1` (the header and lines follow).
    void showIssue(qint64 iddok1);
    // The lines on the first one whose item code begins with `prefix`;
    // whether one was found (an empty prefix does nothing).
    bool locateLineItem(const QString& prefix);
    // Pick lists of the header: the partner's delivery points (follows the
    // header's cfirma) and the operators of the session's group (the
    // shell's Qusers2).
    data::Query Qfir_deli;
    data::DataSource DQfir_deli{&Qfir_deli};
    data::DataSource DQusers2;
    // ---- end of Outgoing tab lists and searches

    // ---- Outgoing lines grid (sales/dm1_sales_grid.cpp)
    // Leaving the outgoing lines grid and the check of the header's amount
    // against its lines.
    data::Query Qtestiz2a;   // the header's dolguva_f and its lines' sum of iznos2, by dokbroj1
    // The session warehouse's (mag_iz) documents of the kind (dok_iz) whose
    // header amount (iznos1: dolguva_f) is more than 100 off the sum of its
    // lines' iznos2, by number; razlika the two in whole denars apart.
    data::Query Qtestiz2;
    // The current line saved again (its save recomputes the header's totals
    // from every line), then the lines and the header written; nothing while
    // the document is closed for changes (DaliMatIzlez). A new line nothing
    // was typed into is dropped.
    void izlez_total();
    // After the header's VAT flags or document discount changed (the tab's
    // one-shot timer on linesToRecalc): every line's price and amount with
    // VAT again from its net price and amount, each line saved by its rules,
    // then lines and header written. Nothing for a document closed for
    // changes, of kind DP or without lines; whether the lines were redone.
    bool recalcLinesAfterHeader();
    // Leaving the lines grid: the lines written, izlez_total, the header
    // written, the queued stock rebuilt, the line's item made current; then
    // totalsCheck's warning.
    QString leaveIssueLines();
    // For every kind but islon: the header's dolguva_f and its lines' iznos2
    // as stored; more than 1 apart, the lines and the header written and
    // totalled again, up to four times. The warning when they still differ,
    // empty when they agree.
    QString totalsCheck();
    // ---- end of Outgoing lines grid

    // ---- Numbers and links (sales/dm1_sales_numbers.cpp)
    // The current issue's numbers given on demand, each once (a field set
    // already is left; an operator clears it by hand to renumber) and only
    // when the header's edit guard lets the document change: one unit of
    // the transaction runner under the client's numbering lock
    // (sales/issuenumbers.h) writes the field through Qizlez1, whose rules
    // give `faktura`, `afaktura` and `opis`; the header is read again. The
    // number given, 0 when none was.
    qint64 nextInvoice();          // "Фактура": nfakt, the next of the kind's series
    qint64 joinLastInvoice();      // "(Ф+)": nfakt, the client-year's last invoice
    qint64 nextAdvanceInvoice();   // "Авансна фак.": anfakt
    qint64 nextReceiptSheet();     // "ПЛТ": NPLT of a delivery into a shop
    // The header's voucher from its kind's voucher subgroup (`grnal` of
    // Qdok_iz, through the goods part's subgroupVoucher), written past the
    // edit guard and saved, as the voucher box writes it.
    goods::Dm1Goods::VoucherFromGroup voucherFromGroup(goods::Dm1Goods::VoucherPick pick);
    // The typed invoice number, as an invoice box of the header is left:
    // on an `isk` of a client numbering per client-year, a number an `isk`
    // or `OdKns` of another partner carries is taken back (nfakt 0, saved);
    // else an unposted `isk`'s description follows its invoice while "Може
    // промени" is ticked.
    struct InvoiceCheck {
        bool taken = false;
        QString status;    // the other document: warehouse, kind, number, date, key, id
        QString message;   // "Оваа фактура е веќе доделена на фирма " + its partner
    };
    InvoiceCheck checkInvoiceNumber();
    // ---- end of Numbers and links

    // ---- Serial numbers of issue lines (sales/dm1_sales_serials.cpp)
    // QizlezSB: the serial rows (sbroevi) of the current issue line, a
    // cached detail of Qizlez2 ordered by sbroj. Every write of them takes
    // the header's lock (applyIssueSerials), also when the line moves or
    // they close.
    data::Query QizlezSB;
    data::DataSource DQizlezSB{&QizlezSB};
    bool notestsb = false;   // a bulk entry of serial numbers: no stock warnings
    int mpoSB = 0;           // serial-row saves since the last write
    // Writes the pending serial rows in one transaction under the header's
    // lock; a document posted meanwhile refuses them (core::KovraError,
    // "Има книговодствен налог") unless doz2 or flagprengg is raised, and
    // they stay pending.
    void applyIssueSerials();
    // Saves the current line and, when it has no key yet, writes the
    // pending lines, so that serial rows can hang on it; QizlezSB open on
    // its key. Whether the line has one.
    bool issueLineReadyForSerials();
    // The serial stock Mvi_sb of the current line's item from 1 January of
    // the session year to the issue date, in the issue's warehouse; with
    // `bySign`, in its second warehouse for a line with a negative quantity.
    void refreshSerialStock(bool bySign);
    // Serial number `sbroj` with quantity `koliz` added to the current line
    // and written, unless the line holds it already; whether it was added.
    bool addIssueSerial(const QString& sbroj, qint64 koliz);
    // The stock list's current number added with its stock as the quantity;
    // the list refilled (bySign).
    void takeStockSerial();
    // A serial number the item search found, added to the current line
    // unless it holds it already, with its quantity in the serial stock (0
    // when it has none).
    void takeFoundSerial(const QString& sbroj);
    // "*": the serial rows without an out direction of every document of
    // the outgoing list take their lines' signs; each document's number
    // goes to `progress`.
    void repairIssueSerials(const std::function<void(const QString&)>& progress);

    // Lots of issue lines (sales/dm1_sales_lots.cpp), from the lot list
    // Mlot_vi filtered to the lots in stock.
    struct LotDistribution {
        enum Result { Nothing, Written, TooMuch };
        Result result = Nothing;
        core::Currency available;   // TooMuch: what the lots hold
    };
    // "Спроведи во испратница": a positive `quantity` over the lots, oldest
    // first: the current line takes the first part when its quantity is 0,
    // every further part a new line of the item; more than the lots hold
    // changes nothing. 0 or less: the current line without a lot split over
    // the lots, the further lines keeping its prices, the rest (when any
    // part was written) on a last line without a lot. The lines are written.
    LotDistribution distributeLots(core::Currency quantity);
    // The lot list's current lot, its expiry code and price into the
    // current line, written; the list refilled.
    void takeLot();
    // The lot list of the current line's item in the issue's warehouse at
    // its date, filtered, on its first lot.
    void refreshLineLots();
    // ---- end of Serial numbers of issue lines

    // ---- Storage positions of issue lines (sales/dm1_sales_positions.cpp)
    // The stock per position pair of an item in a warehouse (itemno, poz1,
    // poz2, kol; goods::positionStock), shown on the sub-tab "Позиција".
    data::MemTable Mitpoz12;
    data::DataSource DMitpoz12{&Mitpoz12};
    // Whether the issuing warehouse keeps positions (mag.poz 1).
    bool issuePositionsKept() const;
    // The list emptied and, when `show`, filled for `itemno` in `mag`.
    void it_poz12(const QString& itemno, const QString& mag, bool show);
    // "Рефреш": in a warehouse that keeps positions, the lines written and
    // the list filled for the current line's item.
    void refreshPositions();
    // The list's current pair into the current line. With `normalise` and
    // a line quantity above the pair's (a pair that holds stock), the line
    // keeps the pair's quantity and a line of the same item and prices
    // takes the rest without a position. Whether a line was written.
    bool takePosition(bool normalise);
    // "Постави позиција за сите": every line whose item lies at exactly one
    // pair of the issuing warehouse gets that pair; in a warehouse without
    // positions nothing changes. The number of lines given a pair.
    int setPositionsForAll();
    // The current line's colour/size total fa as its quantity, as typed
    // into the quantity column: a whole number, 0 when fa is none; the
    // line saved and written. Whether it was.
    bool quantityFromColourTotal();
    // ---- end of Storage positions of issue lines

    // ---- Invoice sub-tab (sales/dm1_sales_invoicetab.cpp)
    // Invoice search ("Барај фактура"): the isk and OdKns documents of the
    // session's client-year with invoice number `nfakt`, by warehouse
    // (Qnajfakt). The first whose warehouse and kind the outgoing lists
    // offer is made current (warehouse, kind and document list); whether
    // one was.
    data::Query Qnajfakt;
    bool showInvoice(qint64 nfakt);
    // What the invoice mail is made of: the current header's invoice and
    // kind, its buyer's address and contact, the operator's name and the
    // client's names and addresses.
    InvoiceMailFacts invoiceMailFacts();
    // The distinct non-empty drivers (vozac) and vehicles (vozilo) of the
    // client-year's documents of the outgoing warehouse and kind,
    // alphabetical; refreshed by refreshDriverList.
    data::Query Qiz_vozac;
    data::DataSource DQiz_vozac{&Qiz_vozac};
    data::Query Qiz_vozilo;
    data::DataSource DQiz_vozilo{&Qiz_vozilo};
    enum class DriverList { Drivers, Vehicles };
    // The list reopened; whether it has rows.
    bool refreshDriverList(DriverList which);
    // The list's current value written into the header (its edit guard
    // decides) and the header saved; whether it was written.
    bool takeDriverListValue(DriverList which);
    // The client's letterhead logo (clients.logo) set to `path` through the
    // client list's row; whether the row took it.
    bool setClientLogo(const QString& path);
    // ---- end of Invoice sub-tab

    // ---- Copies of documents (sales/dm1_sales_copies.cpp)
    // A line as a copy carries it from one document into the current issue.
    struct CarriedLine {
        qint64 iddok2 = 0;   // the source line (its colour rows)
        QString itemno, opis, descrplus;
        core::Currency kol0, cena0, rabatp, cena01, iznos01, cena02, iznos02, cena3, cena1, cena_m1;
        QString itemno2, verz;   // the product and version a raw material is issued for
    };
    // How the carried lines are written into the current issue.
    enum class Carry {
        Paste,        // item, cena0 0, opis, kol0, the prices and amounts, cena3: no rule recomputes them
        NewInvoice,   // item, opis, descrplus, kol0, cena0, rabatp, the prices and amounts, as stored
        Transfer,     // as NewInvoice without descrplus, written with the quantity column selected
        // Raw materials issued to production: item, opis, itemno2, verz and
        // kol0 as typed into the quantity column, priced by the line rules;
        // in a warehouse that keeps lots each line is split over the lots in
        // stock as "Спроведи во испратница" splits it (distributeLots).
        Production,
    };
    // DM1's Qdok2copy: the tenant's lines of one document by dokbroj1, in
    // their order. Mdok2copy: the lines a copy taken on the backup server
    // keeps in memory until they are pasted on the live server.
    data::Query Qdok2copy;
    data::MemTable Mdok2copy;
    // The lines of document `dokbroj1` (Qdok2copy).
    std::vector<CarriedLine> documentLines(const QString& dokbroj1);
    // The lines of `dokbroj1` copied into Mdok2copy, open until pasted or dropped.
    void copyToMemory(const QString& dokbroj1);
    bool memoryCopyHeld() const { return Mdok2copy.isActive(); }
    std::vector<CarriedLine> memoryCopyLines();
    void dropMemoryCopy() { Mdok2copy.close(); }
    // Appends `lines` to the current issue `how` says, each through the line
    // rules, and writes them with the header's totals in one transaction
    // under the header's lock: a posted or closed document, a refused line
    // or a database error leaves the document as it was stored (the lines
    // read again) and writes nothing. `shown` gets each item code. The lines
    // appended; 0 when none were (a refusal's reason is in guardStatus),
    // a database error or a refusal of the write is rethrown.
    int carryLines(const std::vector<CarriedLine>& lines, Carry how,
                   const std::function<void(const QString&)>& shown = {});
    // "Превземи од Приемница": the lines of the incoming tab's current
    // receipt (Qvlez2) appended as typed into the quantity column: item,
    // the receipt's warehouse price and quantity. With `priced` the
    // warehouse price is the receipt's cena01 and cena01 the receipt's
    // cena1 x (1 + `percent`/100), as typed into its column. A client keeping
    // colours and sizes gets each line's colour rows too. One transaction
    // as carryLines; the lines appended.
    int takeReceiptLines(bool priced, core::Currency percent, const std::function<void(const QString&)>& shown = {});
    // "Бриши ги селектираните редови !!!": the lines at `rows` deleted, from
    // the last up, each through the line delete rule; without the
    // whole-document permission only the current line. How many were.
    int deleteIssueLines(QList<int> rows);
    // ---- end of Copies of documents

    // ---- Invoices billed from other registers (sales/dm1_sales_billing.cpp)
    // One line of a billed invoice: the item, its text (at most 120
    // characters are kept), the quantity and the price typed into the column
    // with VAT (cena02) or without it (cena01), so the line rules take it as
    // the entered price. A line at the warehouse price has its price
    // without VAT typed as the warehouse price (cena_m1) the line rules
    // set for its item (`price` is not read).
    struct BilledLine {
        QString itemno;
        QString opis;
        core::Currency kol0;
        core::Currency price;
        bool withVat = false;
        bool atWarehousePrice = false;
    };
    struct BilledInvoice {
        qint64 broj = 0;        // the number wanted ("Нов" moves on past a taken one)
        QDate data;
        int firma = 0;
        QString ovl;            // the signatory
        bool reverseCharge = false;   // fl2: the reverse-charge VAT mark
        QString datafak;        // the header's note (empty: left as the rules set it)
        std::vector<BilledLine> lines;
    };
    struct Billed {
        qint64 broj = 0;        // 0: nothing was written
        qint64 nfakt = 0;
        QString faktura;
        QString dokbroj1;
        qint64 iddok1 = 0;
    };
    // A new issue of the outgoing warehouse and kind, made the way the tab
    // makes one (openIssue with "Може нов" ticked, the header's rules, the
    // next invoice number of its series under the numbering lock, each line
    // through the line rules), and `alongside` (what the billing register
    // writes of it), all in one transaction: a refusal or a database error
    // leaves none of it and the chain as stored. A refusal gives an empty
    // Billed (the reason is in guardStatus); a database error is rethrown.
    Billed billInvoice(const BilledInvoice& invoice,
                       const std::function<void(data::Connection&, const Billed&)>& alongside);
    // The outgoing lists on warehouse `mag` and, when it is allowed there,
    // kind `dok` (empty or not allowed: the selected kind stays), the chain
    // reopened on the issue the list shows; false when the warehouse cannot
    // be selected.
    bool selectOutgoing(const QString& mag, const QString& dok);
    // A series of billed invoices: while one is held, what the header, line
    // and number rules read of the client's options, the operator's rights,
    // the partners, the warehouse, the kinds and the exchange rates is read
    // once for the series and dropped when it ends. Year and voucher locks
    // and posted marks are never kept: the write guard reads them in each
    // writing transaction.
    class BillingRun {
    public:
        explicit BillingRun(Dm1Sales& sales);
        ~BillingRun();
        BillingRun(const BillingRun&) = delete;
        BillingRun& operator=(const BillingRun&) = delete;
        // The series' issues are made current one by one without reading
        // the kind's list again after each; once the series ends its last
        // issue is opened as "Нов" leaves one, the list read again.
        void showLast();
        // The buyers' last selling prices of the items (the default price
        // of an issue line without a group price), read in one statement
        // for the partners the series bills where each line would read its
        // own. A partner's prices are read the ordinary way again once the
        // series has billed it.
        void readLastSales(const QVariantList& partners, const QVariantList& items);

    private:
        Dm1Sales& m_sales;
    };
    // ---- end of Invoices billed from other registers
    // ---- Retail bills into invoices (retail/dm1_retail_invoice.cpp)
    // The current issue's pending changes dropped and its rows read again
    // as stored, after a caller's transaction that wrote them was rolled back.
    void restoreIssueAfterRollback() { restoreIssue(); }
    // ---- end of Retail bills into invoices

    // ---- Outside point-of-sale sales (sales/dm1_sales_outside.cpp)
    // Each booking is one transaction through the header and line rules
    // (the issue desk's write rule, the header's lock), with the stock
    // checks and the missing-item message off (netestiraj, flagimport);
    // quantities go in as typed into the quantity column, prices into the
    // price column. A refusal or a database error leaves nothing of it and
    // the chain as stored; a refusal gives an empty Booked.
    struct Booked {
        qint64 broj = 0;      // 0: nothing was written
        qint64 iddok1 = 0;
        QString dokbroj1;
    };
    // The cash sales of one shift into the cash dispatch note (is2k of the
    // outgoing warehouse) dated `data` whose orderno is "SMENA " + shift,
    // created when missing (datafak the same text): every line it holds
    // first set to quantity 0, then each summed sale's line (same item,
    // cena02 = price charged, staracena = list price) takes its quantity or
    // is appended; tros3 the shift's card payments. So the same export
    // read again replaces the quantities.
    Booked bookShift(const ShiftSales& shift, QDate data);
    // The sale numbers already invoiced: orderno of the isk documents of the
    // outgoing warehouse dated `data`.
    QList<qint64> invoicedSales(QDate data);
    // The partner of the session's group with registry number `maticna`;
    // with `create`, a new one (the next number, `maticna`, the name) when
    // none has it. 0 when there is none.
    int partnerByRegistry(qint64 maticna, const QString& name, bool create);
    // One sale as an invoice: a new isk of the outgoing warehouse dated
    // `data` for partner `firma`, orderno the sale number, datafak `datafak`,
    // the next invoice number and one line (item, quantity, price charged
    // with VAT, the list price in staracena).
    Booked bookSaleInvoice(const OutsideSale& sale, int firma, QDate data, const QString& datafak);
    // A cash-register receipt as a line (item, quantity, price, opis the
    // receipt's file name) of the is2k dated the receipt's date, created
    // when missing.
    Booked bookReceiptLine(const OutsideSale& sale);
    // The current is2k line of a receipt deleted (and the lines written);
    // whether it was.
    bool removeReceiptLine();
    // ---- end of Outside point-of-sale sales

    // ---- Taking documents over (sales/dm1_sales_takeover.cpp)
    // The number a take-over opens: 1 for an empty list; the last number
    // when the last document has no lines, or one line without an item
    // entered by this operator; else the last + 1.
    qint64 takeOverNumber();
    // "Превземи податоци од појдовниот": the lines of `source` (a key of the
    // session's tenant, else nothing) pasted into the current document, or
    // with `intoNew` into the document takeOverNumber opens (created with
    // "Може нов"), which first takes the source's date (only of the session
    // year), dfak, partner, days, currency and rate. One transaction; the
    // lines taken (-1 when nothing was done).
    int takeOverSource(const QString& source, bool intoNew);
    // "Прев.од поврз.клиент" (lines only) and "Превземи од поврзан клиент"
    // (`withHeader`: date, dfak, partner, invoice, days, currency, rate and
    // the voucher too): the linked client's (clients.client2) document of the
    // warehouse typed (its search key), the current kind and number `broj`.
    enum class LinkedTake { Done, HasLines, NoSource, Refused };
    LinkedTake takeFromLinkedClient(bool withHeader, const QString& typedMag, const QString& broj);
    // Open orders of the shops (kind pormp, into the outgoing warehouse, fl4
    // 1 and fl5 0): the client-year's (mesto 1) and the linked client's same
    // year (mesto 2; none when clients.client2 is 0).
    data::Query Qprofnar2;
    data::DataSource DQprofnar2{&Qprofnar2};
    bool openShopOrders();
    // The current Qprofnar2 order into a new document: isMP for an own
    // order (with the order's second warehouse and the next invoice number),
    // isk for the linked client's; datafak "Порачка од " + mag2 + " број " +
    // number, the partner, its lines copied as an automatic issue
    // (autoizlez); the order marked taken (fl5 1). One transaction.
    enum class ShopOrder { Done, NoTransferKind, NoDispatchKind, Refused };
    ShopOrder takeShopOrder();
    // Every item of the outgoing warehouse with a balance (negative too, no
    // services) from 1 January to the document's date as a line: quantity the
    // balance and, with `level`, cena02 the average value. `moves` is the
    // goods reports' stock movements per item (Qvlezizlez), opened here.
    // Refused with two lines or more (a single line is deleted). The lines
    // taken, -1 when refused.
    int transferStock(bool level, data::Query& moves);
    // The shrinkage allowance (parts.kalo %) of what the outgoing warehouse
    // received in the period (prd, prp, uvoz; isMP transfers into it) as a
    // new rshd document dated `to`: one line per item and way, quantity
    // received x kalo / 100, opis "received x kalo %". `typedFrom`/`typedTo`
    // as the boxes show them for datafak.
    enum class Shrinkage { Done, NoKind, Nothing, Refused };
    Shrinkage shrinkage(QDate from, QDate to, const QString& typedFrom, const QString& typedTo);
    // "Трансфер во број": the current document to number `target`.
    enum class Renumber { Done, BadParameters, Exists };
    Renumber renumberIssue(const QString& typedTarget);
    // ---- end of Taking documents over

    // ---- Export and bulk tools (sales/dm1_sales_export.cpp)
    // The current issue's lines grouped by their items' customs tariff
    // (parts.ctarifa, with the sum of iznos01), by tariff.
    data::Query Quvoz1;
    // The current issue's tariffs as Quvoz1 lists them.
    QStringList customsTariffs();
    // Every line of the current issue edited and posted unchanged (each post
    // runs the line rules: the header's rate, the price chain's save), then
    // the lines written, the current line kept; false when a line refused.
    bool repostIssueLines();
    // "Стави посл. излезна цена" on an isk, is2k, isKns or OdKns: with the
    // price column selected (the price chain runs), every line with an item
    // takes the buyer's last outgoing price of it (Qprodazbi; the one before
    // when the last is the line itself) when that is above 0; lines and
    // header written. The lines changed, -1 for another kind.
    int lastOutgoingPrices();
    // ---- end of Export and bulk tools
    // ---- Costs of the outgoing document (sales/dm1_sales_costs.cpp)
    // The tenant's cost kinds with a workbook column (col > 0), by column;
    // the goods part's Qizlez1_tros looks its opis_tros and col up here.
    data::Query Qdok_trosvid;
    data::DataSource DQdok_trosvid{&Qdok_trosvid};
    // "Освежи листа": a row of amount 0 for every kind of Qdok_trosvid the
    // current document's cost list lacks, written at once under the
    // document's rule. The rows added; -1 when the document may not be
    // changed (or none is shown), nothing written.
    int refreshCosts();
    // "Тест FA": the work-order numbers of the current document's lines
    // that name no work order of the client, one per such line.
    QStringList missingWorkOrders();
    // The RECO workbook of the outgoing list's documents from the template
    // `templatePath` into `target` (sales/reco.h); a core::FileError when
    // the template cannot be read or the target written.
    void writeReco(const QString& templatePath, const QString& target);
    // ---- end of Costs of the outgoing document

    // ---- Material need of work orders (sales/dm1_sales_materialneed.cpp)
    // Per material warehouse, product, material and bill version: the
    // products of kind :dok and work order :orderno in client-years :kcg and
    // :kcg2 with their bills' batch, quantity, allowance and whole-units
    // flag; kol5 the material needed (sales/materialneed.h).
    data::Query Qproizv1;
    // Per material warehouse and material: the need (potrebna) with the
    // material's name and unit; magsir, zaliha and nedostasuva calculated
    // against the incoming warehouse's raw-material warehouse up to the
    // current receipt's date. Its filter "nedostasuva>0" is the list's to
    // switch on.
    data::Query Qproizv5;
    // "Земи колку има" of the incoming tab's production sub-tab: whether
    // the stock is counted; unset, it is not.
    std::function<bool()> countMaterialStock;
    // ---- end of Material need of work orders

    // ---- Transfer notes (sales/dm1_sales_transfer.cpp)
    // Each workbook is read whole and imported in one transaction through
    // the issue rules, into the outgoing kind prePP of the client its
    // setting names; a workbook of another layout, client or kind is
    // skipped, the same workbook twice refused.
    struct TransferResult {
        bool skipped = false;   // another layout, client or kind: nothing said
        int documents = 0;
        int lines = 0;
        QString problem;        // for the memo: the file (row, column) and what is wrong
    };
    // "Импорт Прен ПП": a prePP document a row of the summary workbook
    // (client: setting sales.transfer_summary_client, 2), numbered on from
    // the list's last: the partner by its exact name (every name checked
    // before anything is written), the second warehouse the client's
    // warehouse of that partner; a row whose document (second warehouse,
    // date, text) exists is skipped. Lines "1" and "2" (sales/transfernotes.h).
    TransferResult importTransferSummary(const QString& path);
    // "Импорт EXPORT_P_": the items of the list created or updated in the
    // item register and appended as lines of the current, empty document
    // with their quantities reversed (client: setting
    // sales.transfer_items_client, 16). A document with lines is refused
    // with kTransferNotEmpty.
    TransferResult importTransferItems(const QString& path);
    static inline const QString kTransferNotEmpty = QStringLiteral("Tekovniot dokument ne e prazen");
    // The row being imported, for the status bar.
    std::function<void(const QString&)> transferProgress;
    // ---- end of Transfer notes

private:
    void setUpCosts();
    void setUpMaterialNeed();
    // Whether the workbook at `path` is to be imported: read whole (`read`
    // gives whether it is of its layout; `bytes` takes the file), of the
    // client the setting `clientKey` names (`fallback` unless set) and the
    // current kind prePP. Otherwise `out` says why: a problem, or skipped.
    bool transferWanted(const QString& path, const std::function<bool()>& read, const char* clientKey,
                        const char* fallback, QByteArray& bytes, TransferResult& out);
    // A transfer line: the item, quantity 1 and every price and value the
    // amount.
    void appendTransferLine(const QString& itemno, core::Currency amount);
    // The program writes past a posted document's mark: doz2, or a bulk
    // writer's flagprengg.
    bool pastPosted() const;

    // The session a window-side guard decides on before an edit starts: the
    // workstation's record with the operator's rights the hub carries.
    data::Session entrySession() const;

    // Issue header
    struct ClientOptions {
        bool fl22 = false;      // invoice numbers follow document numbers
        bool faktmag = false;   // invoice numbers carry the warehouse sign
        bool fl5 = false;       // documents belong to their operator
        int denval = 0;         // default days to payment
    };
    ClientOptions clientOptions();
    // The partner's row as the header's rules read it (within a billing run,
    // once a partner).
    struct PartnerRow {
        QString name, group;
        int plice = 0, dval = 0;
    };
    PartnerRow partnerRow(const QString& cfirma);
    QString warehouseSign(const QString& mag);
    QString kindDescription(const QString& dok);
    void setUpHeader();
    void setUpHeaderFields(data::Query& h);
    void setUpHeaderCalcFields(data::Query& h);
    void headerNewRecord(data::Dataset& ds);
    void headerBeforePost(data::Dataset& ds);
    void numberChanged(data::Field& f);
    void partnerChanged(data::Field& f);
    void voucherChanged(data::Field& f);
    goods::HeaderGuardState guardState();
    void refused(const goods::GuardVerdict& v, data::Dataset& ds);
    // Cancels the header's insert or edit of an operator without the issue
    // desk's right, with the goods guard's status.
    void refusedWithoutRight(data::Dataset& ds);
    void refusedStatus(const goods::GuardVerdict& v);
    // The lines' and the header's pending changes written.
    void applyLines();
    void applyHeader();
    void listScrolled(data::Dataset& list);

    // Issue lines
    void setUpLines();
    void runIssuePriceRule(int entry);
    // The document guard of a line insert, edit or delete, on the session
    // and the client's fl5 kept for it (ownDocumentsOnly); the write passes
    // the write rule and checks the document again under its lock
    // (lockIssueHeader).
    void lineGuard(data::Dataset& ds);
    bool ownDocumentsOnly(const data::Session& s);
    bool automaticIssue() const;
    // The kind checks stock (with `movesStock`, only when it moves stock)
    // and neither netestiraj nor bez_proverka_zaliha is raised.
    bool stockChecked(bool movesStock);
    // The issuing warehouse warns or refuses on missing stock.
    bool stockControlled();
    void queueLinePairs(const QString& itemno);
    int receivingBrzo(const QString& mag2);
    void linesNewRecord(data::Dataset& ds);
    void itemChanged(data::Field& f);
    void fillFromItem(data::Dataset& ds, const QString& itemno);
    void packagesChanged(data::Field& f);
    void lotChanged(data::Field& f);
    core::Currency lotPrice(const QString& itemno, const QString& lot);
    void warehousePriceChanged(data::Field& f);
    void quantityChanged(data::Field& f);
    // The stock verdict on the requested quantity; whether it fell short.
    bool cutToStock(data::Dataset& ds, core::Currency requested, core::Currency available, const QString& lot);
    // A refusing warehouse: the quantity rule decides again when the lines
    // are written (lockedStockCheck), for the items noted here.
    bool refusesShortStock();
    void linesBeforePost(data::Dataset& ds);
    // While a save writes the line's values back, its calculated fields are
    // left alone: the post works them out once from the stored line.
    bool m_savingLine = false;
    void linesAfterPost(data::Dataset& ds);
    // The header's totals (not under flagprengg), written with doz2 raised.
    void headerTotals();
    void linesCalcFields(data::Dataset& ds);
    // The client's fl5 as the line guard read it: kept for one client while
    // this program writes nothing of `clients`; dropped when the list moves
    // and on an activation.
    struct KeptOwnership {
        int knig = 0, client = 0;
        quint64 stamp = 0;
        bool ownDocumentsOnly = false;
    };
    std::optional<KeptOwnership> m_ownership;
    std::vector<qint64> m_deletedIssueLines;   // stored lines deleted since the last write
    QStringList m_drawnItems;                   // items saved since the last write that a refusing warehouse checks
    QList<std::pair<QString, QString>> m_drawnLots;   // and their lots (item, lot) in a lot-kept one
    // The issue header as the transaction writing its lines locked it.
    struct IssueHeaderRow {
        QString dokbroj1, mag, user_id;
        int firma = 0;
        QDate data;
    };
    // Inside the transaction writing rows of issue `dokbroj1` (its lines or
    // their serial numbers), in the order of every write: the write rule
    // (the client-year rows first), the client's fl5 share-locked, then the
    // header locked for the write. A document posted meanwhile refuses
    // (data::Refused) unless the program writes past it, and under fl5
    // another operator's document refuses an operator who is no
    // administrator (core::KovraError). The header as locked; empty when it
    // is not stored.
    IssueHeaderRow lockIssueHeader(data::Connection& c, const QString& dokbroj1);
    // Inside the transaction writing the lines: the quantity rule on the
    // stock of each noted item, and on the balance of each noted lot, read
    // under the items' lock; throws the rule's message when the document
    // would draw more than is free.
    void lockedStockCheck(data::Connection& c, const IssueHeaderRow& header);

    // ---- Outgoing tab lists and searches (sales/dm1_sales_tab.cpp)
    void setUpTab();
    // A new header numbered `wanted` (or the next free one when `proposed`)
    // appended and written under the numbering's lock, the chain reopened on
    // it; its number, 0 when none was created.
    qint64 appendIssue(qint64 wanted, bool proposed);
    // ---- end of Outgoing tab lists and searches

    // ---- Outgoing lines grid (sales/dm1_sales_grid.cpp)
    void setUpGrid();
    // ---- end of Outgoing lines grid

    // ---- Numbers and links (sales/dm1_sales_numbers.cpp)
    qint64 giveIssueNumber(const char* field, IssueNumber what);
    // ---- end of Numbers and links

    // ---- Serial numbers of issue lines (sales/dm1_sales_serials.cpp)
    void setUpSerials();
    void serialNumberChanged(data::Field& f);
    // ---- end of Serial numbers of issue lines

    // ---- Invoice sub-tab (sales/dm1_sales_invoicetab.cpp)
    void setUpInvoiceTab();
    // ---- end of Invoice sub-tab

    // ---- Copies of documents (sales/dm1_sales_copies.cpp)
    void setUpCopies();
    // The unit of carryLines and takeReceiptLines: `append` appends and
    // posts the lines (throwing CarryAborted when the line rules refuse one)
    // inside one transaction that also writes them and the header.
    int carryUnit(const std::function<int(data::Connection&)>& append);
    // Inside carryUnit: the item its lines last read (empty at the start of
    // each attempt); nothing outside one. itemChanged reads an item afresh
    // once for the lines of that item in a row.
    std::optional<QString> m_carriedItem;
    // The issue back as stored: pending rows dropped, header and lines read again.
    void restoreIssue();
    // ---- end of Copies of documents

    // ---- Outside point-of-sale sales (sales/dm1_sales_outside.cpp)
    // A rule refused a booking (its reason went to the status bar): the
    // transaction is rolled back.
    struct BookingAborted {};
    // One booking of kind `dok` (made current in the outgoing warehouse's
    // list): `fill` makes its document current (openBookingDocument) and
    // writes it, in one transaction.
    Booked bookingUnit(const QString& dok, const std::function<void(data::Connection&)>& fill);
    // Inside the unit: the document `find` names (iddok1, dokbroj1) made
    // current under its lock, else a new one numbered after the last, its
    // header filled by `newHeader` and written.
    void openBookingDocument(data::Connection& c, const data::Sql& find,
                             const std::function<void(data::Dataset&)>& newHeader);
    // A new line: item, quantity as typed, price with VAT as typed,
    // staracena (and opis when given) as they stand.
    void appendBookedLine(const QString& itemno, core::Currency kol0, core::Currency cena02, core::Currency staracena,
                          const QString& opis);
    void setBookedQuantity(core::Currency kol0);
    // ---- end of Outside point-of-sale sales

    // ---- Taking documents over (sales/dm1_sales_takeover.cpp)
    void setUpTakeOver();
    void setUpExport();
    // The source header's columns a take-over copies.
    struct SourceHeader {
        QDate data, dfak;
        int firma = 0, dval = 0;
        qint64 nfakt = 0;
        QString svaluta, nalog;
        core::Currency kurs;
    };
    std::optional<SourceHeader> sourceHeader(const QString& dokbroj1);
    // ---- end of Taking documents over

    // What a held BillingRun keeps (sales/billingrun.h); empty outside one.
    struct RunReads;
    std::shared_ptr<RunReads> m_run;
    // The partner's last selling price of the item as the run read it (0:
    // none); nothing outside a run or for a partner it did not read.
    std::optional<core::Currency> runLastSale(int firma, const QString& itemno) const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
};

} // namespace kovra::sales
