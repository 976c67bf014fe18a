#pragma once
// The main data module's part for goods: warehouses and the kinds allowed in
// each with their rules and guards, the warehouse and kind lists the
// material-records window picks from (its picks go into the session record),
// the incoming and outgoing document chains, and the stock cache's queue
// and rebuild.

#include "core/signal.h"
#include "data/datamodule.h"
#include "data/memtable.h"
#include "data/query.h"
#include "goods/buyoff/buyoff.h"
#include "goods/declarations/declarations.h"
#include "goods/receipt/colorsize.h"
#include "goods/guards.h"
#include "goods/import/costing.h"
#include "goods/invoicing/invoicing.h"
#include "goods/receipt/incoming.h"
#include "goods/kindviews.h"
#include "goods/items/pricechain.h"
#include "goods/stock.h"
#include "goods/receipt/totals.h"
#include "goods/reports/valuation.h"
#include "ledger/posting/dm1_schemes.h"

#include <QScopedValueRollback>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger {
class Dm1Journal;
class Dm1Ledger;
struct PartnerHit;
} // namespace kovra::ledger

namespace kovra::goods {

class Dm1Goods {
public:
    Dm1Goods(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger);
    virtual ~Dm1Goods() = default;
    Dm1Goods(const Dm1Goods&) = delete;
    Dm1Goods& operator=(const Dm1Goods&) = delete;

    // ---- warehouses (mag) and their allowed kinds (mag_dok)
    data::Query Qmag;          // warehouses the operator sees, editable
    data::DataSource DQmag{&Qmag};
    data::Query QMag_vl;       // incoming warehouses
    data::DataSource DQMag_vl{&QMag_vl};
    data::Query Qmag_iz;       // outgoing warehouses
    data::DataSource DQmag_iz{&Qmag_iz};
    data::Query Qmag5;         // every warehouse with "code - description"
    data::DataSource DQmag5{&Qmag5};
    data::Query Qmag6;         // every warehouse; never deleted through it
    data::DataSource DQmag6{&Qmag6};
    data::Query& Qdok;         // kinds of one class (the shell's list)
    data::DataSource DQdok;
    data::Query Qmag_dok;      // kinds of one class allowed in the current Qmag warehouse
    data::DataSource DQmag_dok{&Qmag_dok};
    data::Query Qdok_vl;       // receipt kinds of the current incoming warehouse
    data::DataSource DQdok_vl{&Qdok_vl};
    data::Query Qdok_iz;       // issue kinds of the current outgoing warehouse
    data::DataSource DQdok_iz{&Qdok_iz};
    data::Query Qmag_dok5;     // kinds of the current Qmag5 warehouse with their unposted documents
    data::DataSource DQmag_dok5{&Qmag_dok5};
    data::Query Qdok_fin;      // financial kinds
    data::DataSource DQdok_fin{&Qdok_fin};
    data::Query Qdok_pro;      // documents of one order and kind in two client-years
    data::Query QNdok;         // documents per warehouse and kind of the year

    // ---- the document chains
    data::Query QList_vl;      // incoming documents of the session's warehouse and kind
    data::DataSource DQList_vl{&QList_vl};
    data::Query Qvlez1;        // incoming header
    data::DataSource DQvlez1{&Qvlez1};
    data::Query Qvlez2;        // its lines
    data::DataSource DQvlez2{&Qvlez2};
    data::Query QList_iz;      // outgoing documents
    data::DataSource DQList_iz{&QList_iz};
    data::Query Qizlez1;
    data::DataSource DQizlez1{&Qizlez1};
    data::Query Qizlez2;
    data::DataSource DQizlez2{&Qizlez2};

    // ---- the current partner, item and document (goods/dm1_goods_lookups.cpp)
    // The program's lookups: the material-records window delegates to them
    // and other subsystems call them without showing it. None gives an
    // error; what is not found leaves the dataset empty or the list where it
    // was.
    data::Query Qparts;        // the current item, with its VAT percent and producer
    data::DataSource DQparts{&Qparts};
    data::Query Qnajdokbroj1;  // a document header by its key, with its kind's class
    bool flagimport = false;   // an import runs: no "unknown item" message
    // A generation of documents runs (production's documents from bills):
    // dok_avtomatski lets the tabs' edit guards pass without the tab's
    // "Може промени" (the generation checks the switch of its own page);
    // bez_proverka_zaliha skips the issue lines' stock check ("Земи колку
    // има" caps by stock itself). Raised only by AutomaticDocuments.
    bool dok_avtomatski = false;
    bool bez_proverka_zaliha = false;
    int dp_orig = 0;
    QString novitemno;
    // Where a partner, item or account search came from; its list's pick
    // goes where the code says (pickRoutes).
    int kadebaraj = 0;

    // Makes partner `firma` current in DM1's Qfirmi (empty when unknown).
    void postavi_firma(int firma);
    // Makes item `itemno` current; nothing for an empty or the current code.
    void postaviPart(const QString& itemno);
    // Positions as postaviPart and reports: 2 empty code, 1 found (or any
    // outcome for povik <= 0), 0 unknown (with the message unless
    // flagimport). The incoming tab's not-found marker follows.
    int postaviItemno(const QString& itemno, int povik);
    // Reopens the item always and puts its code on the clipboard (empty
    // when unknown).
    void set_itemno(const QString& itemno);
    // A receipt or issue of the session's client and year onto its tab
    // from its key; anything else does nothing.
    void lociraj_dokument(const QString& dokbroj1);
    // A document and one of its lines from list coordinates (class 1 or 2).
    void postavi_dokument(int vid, const QString& mag, const QString& dok, qint64 iddok1, qint64 iddok2);
    // postavi_dokument for the current row of a stock card (vid, mag, mag2,
    // vlez, dok, iddok1, iddok2) or of a serial-number search (viddok ...).
    void najdi_dokument(const data::Dataset& card);
    void najdi_dokument2(const data::Dataset& serials);
    // The tab a lookup brings forward (the window's PG1 index).
    core::Signal<int> pageWanted;
    // The incoming tab's not-found marker (Shape4): shown or hidden.
    std::function<void(bool)> itemNotFoundShown;

    // A list's pick goes to the action of the current kadebaraj code; the
    // windows that own a code register it. Run only when the picked
    // partner (item) is exactly one row.
    struct PickRoutes {
        std::map<int, std::function<void()>> partner;
        std::map<int, std::function<void()>> item;
        std::map<int, std::function<void()>> account;
    };
    PickRoutes pickRoutes;
    // A partner picked from the partner list: current, its search rate up,
    // then the code's action.
    void partnerPicked(int firma);
    // An item made current by a list; the code's action.
    void itemPicked();
    // An account picked from the account list: current, then the code's
    // action when the account exists and has more than 3 characters.
    void accountPicked(const QString& konto);

    // ---- kind views (goods/kindviews.h) of the current lists and headers;
    // each is announced on viewChanged for the tab that shows it.
    // Incoming: also clears the discounts carried to the next line.
    KindView vidlivost3();
    // Outgoing: also clears prenrabat3, prenrabat4.
    KindView vidlivost4();
    // Direct financial entries: the kind list Qdok_fin.
    KindView vidlivost7();
    core::Signal<KindViewTab, const KindView&> viewChanged;
    core::Currency prenrabat, prenrabat2, prenrabat3, prenrabat4;

    // ---- stock cache
    StockCache stock;
    // Queues a pair of the session's client-year (see StockCache).
    void dodaj_nesred(const QString& mag, const QString& itemno, int dali);
    // Applies the pending lines and headers, then rebuilds the queued pairs.
    void sredi_nesred();
    // Posts and applies the open incoming and outgoing lines and headers.
    void saveOpenDocuments();
    // Where the rebuild's progress text goes (the material-records window's
    // status bar).
    std::function<void(const QString&)> stockStatus;

    // The session record's pick `field` from `list`'s current `column`
    // ("zzz" for an empty list), posted when it differs.
    void writeSelection(const char* field, const data::Dataset& list, const char* column);

    // ---- purchase price and lots (goods/reports/valuation.h) for the session
    // Sets moznanabavna; the current outgoing document's kind decides the
    // "pprm2" fallback.
    core::Currency nab_cena(int cgrupa, const QString& mag, const QString& itemno, const QString& dokbroj1,
                            const QDate& data, qint64 iddok1, qint64 iddok2);
    core::Currency moznanabavna;
    LotList lots;
    void postavi_lot1(const QString& mag, const QString& itemno, const QDate& data);

    // ---- edit guards (goods/guards.h) of the incoming, outgoing and offers tabs
    struct TabSwitches {
        bool mozeNov = false;       // "Може нов"
        bool mozePromeni = false;   // "Може промени"
    };
    TabSwitches vlezSwitches;
    TabSwitches izlezSwitches;
    TabSwitches profSwitches;   // the offers-and-orders tab's
    // What the guards take for a tab's "Може промени": ticked, or a
    // generation of documents running (dok_avtomatski).
    bool mayChange(const TabSwitches& s) const { return s.mozePromeni || dok_avtomatski; }
    // The offers-and-orders chain DaliMatProf reads: the sales part's list
    // (Qprof) and header (Qprof1); none: no document is open.
    data::Query* profList = nullptr;
    data::Query* profHeader = nullptr;
    // DM1's bulk-writer flag (kept with the journal); none means not set.
    bool* flagprengg = nullptr;
    // The sales part's flag of its own writes of the outgoing header, past
    // its edit guard (doz2); none means not set.
    bool* doz2 = nullptr;
    // The write rule (goods/guards.h) of the tab's document `dokbroj1` in
    // the session its rows were entered in (the session hub's): past a
    // posted header while the program writes its own (doz1, doz2) or a bulk
    // writer is at work. Every dataset of the document chains writes by it.
    data::WriteRule documentWriteRule(GuardedTab tab, const QString& dokbroj1) const;
    // The session rows were entered in: the one the session hub made
    // current (with the rights read at login), which the write rules of the
    // goods datasets take; the shell's record may already show another
    // client while pending rows are written.
    const data::Session& writer() const;
    // Where a refusal's reason goes (the material-records window's status bar).
    std::function<void(const QString&)> guardStatus;
    // True when the current document may NOT be changed.
    bool DaliMatVlez();
    bool DaliMatIzlez();
    // The offers-and-orders tab's: also closed by the header's fl4 or fl5.
    bool DaliMatProf();
    // The two read the server once per document; after a write the guard
    // refused, the next asks it again.
    void forgetGuardReads();

    // ---- the incoming header (goods/receipt/dm1_goods_incoming.cpp)
    bool doz1 = false;           // the program itself writes the header: past its edit guard
    bool netestiraj = false;     // no duplicate-invoice test
    QString prenlot;             // the lot carried to new lines (the header's order number)
    // "Нов": the number offered in the session's incoming warehouse and
    // kind. The operator's own empty last document is made current and
    // offered again, with the message.
    NumberOffer offerIncomingNumber();
    // The number box's exit: the document numbered `number` made current,
    // its header created when missing and "Може нов" is ticked. `proposed`:
    // the number is the one "Нов" offered (taken meanwhile, it moves on).
    void openIncoming(const QString& number, bool proposed);
    // Writes the pending header changes past the edit guard.
    void Qvlapdate();
    // Deletes the list's current document when its guards allow; whether it did.
    bool deleteIncoming();
    // Deletes the current document's lines without an item, when it may be changed.
    void brisi_prazen_vlez();
    data::Query Qdupfak;         // other receipts booked with the header's invoice number
    data::DataSource DQdupfak{&Qdupfak};
    core::Signal<> duplicateInvoice;     // Qdupfak holds the earlier documents
    core::Signal<> pricesToRecalc;       // fl2 changed: Timer8
    core::Signal<> discountToRecalc;     // grabat changed: Timer9
    core::Signal<bool> descriptionShown; // imaopis

    // Incoming lines (goods/receipt/dm1_goods_incoming_lines.cpp): the rules of
    // Qvlez2. The price rules answer to Qvlez2's selected field (the lines
    // grid's column; code selects one with data::FieldSelection).
    data::Query Qnabprod;        // the partner's latest receipt prices of an item
    data::Query Qimazaliha1;     // the cached stock of an item in a warehouse
    bool poslednaCena = false;   // "Последна цена" shown and ticked: entry takes the last price
    QString prenec;              // the expiry code carried to new lines
    int mpoVlez = 0;             // saves of incoming lines since the last write
    // The colour and size matrix of the current line (Postavi_ColorSize_vlez).
    std::function<void()> colorSizeShown;
    // Writes the pending lines, and the serial and colour rows of deleted
    // ones, in one transaction that passes the document's write rule
    // (guardDocumentWrite: the year, the right, the header's posted mark
    // read locked, another operator's document); a refusal leaves them
    // pending.
    void applyIncomingLines();
    // "Paste документ": appends every line of document `source` to the
    // current incoming document as typed (item, cena0, description; then with
    // the quantity column selected kol0, cena01, iznos01, cena02, and with the
    // amount-with-VAT column selected when `fromOutgoing`, iznos02; cena3),
    // posting each. A client keeping serial numbers gets the source line's
    // serial numbers too. Nothing is appended to a document that may not change.
    void pasteIncoming(const QString& source, bool fromOutgoing);
    // The header "Нов" makes in the session's incoming warehouse and kind
    // (goods::Documents::create numbers it).
    NewHeader incomingHeader();

    // ---- Taking documents over (goods/takeover/dm1_goods_takeover.cpp)
    enum class TakeOver {
        Done,
        HasLines,    // the open document has a line with an item: "Ima stavki vo dokumentot !"
        NoSource,    // no document has the key (or it is not the tenant's)
        Refused,     // the open document may not change (the guard's reason in guardStatus)
    };
    // "Превземи од поврзан клиент": the header, lines and voucher of the
    // linked client's (clients.client2) document of the open document's
    // kind, typed warehouse and number, into the open document; an import
    // also takes the source's customs and cost rows.
    TakeOver takeFromLinkedClient(const QString& typedMag, const QString& typedBroj);
    // "Формирај нов документ од појдовниот": the lines of incoming document
    // `source` (a key of the session's tenant) pasted into the open
    // document or, `intoNew`, into a new one that takes the source's header
    // (its date only from the session year; else the zero date stays);
    // an import also takes the customs and cost rows. The key of the
    // document formed, empty when nothing was.
    QString formFromSource(const QString& source, bool intoNew);
    // "Трансфер во број": the open incoming document renumbered to
    // `typedTarget` (goods::Documents::renumberDocument) when the number is
    // above 0 and another, the document has no voucher, "Може нов" is
    // ticked and the operator is an administrator; the list follows it.
    enum class Renumber { Done, BadParameters, Exists };
    Renumber renumberIncoming(const QString& typedTarget);
    // "Импорт ПЛТ 1" of one workbook: read whole first; imported only into
    // the incoming kind "prd" of the client numbered as the setting
    // goods.plt1_import_client (2), when every partner name is known, and
    // when the same workbook was not imported before; all its documents
    // and lines in one transaction.
    struct Plt1Result {
        bool imported = false;
        int documents = 0;        // documents made or added to
        int lines = 0;
        QString problem;          // for Memo1: the unknown partner, the broken cell, the repeat
    };
    Plt1Result importPlt1(const QString& path);
    // The row being imported, for the status bar.
    std::function<void(const QString&)> plt1Progress;
    // ---- File links and costs (goods/links/dm1_goods_links.cpp): rows of the
    // incoming and outgoing headers by their key, with the rules of
    // goods/links/links.h (the tab's guard, written at once under the
    // document's rule).
    data::Query Qvlez_link;      // files linked to the incoming document
    data::DataSource DQvlez_link{&Qvlez_link};
    data::Query Qizlez_link;     // files linked to the outgoing document
    data::DataSource DQizlez_link{&Qizlez_link};
    data::Query Qizlez1_tros;    // costs of the outgoing document
    data::DataSource DQizlez1_tros{&Qizlez1_tros};
    // ---- Incoming totals and page (goods/receipt/dm1_goods_totals.cpp, dm1_goods_header.cpp)
    // Header totals from the lines (goods/receipt/totals.h). None gives an error of
    // its own; a document without lines gets zeros.
    // The current incoming document's totals, then Quvoz1_total.
    void QVlez2_total();
    // After a saved or deleted incoming line: QVlez2_total unless a bulk
    // writer (flagprengg) recomputes once at its end.
    void incomingLineSaved();
    // The current outgoing document's totals.
    void QIzlez2_total();
    // An import receipt's customs rows (Quvoz2) follow the lines' tariffs.
    void Quvoz1_total();
    void QUvoz2_total();         // customs totals into the header
    void QUvoz3_total();         // cost totals into the header
    void Qvlezsb_total();        // the current incoming line's serial count kol_sb
    void QizlezSB_total(const data::Dataset& rows);   // the current outgoing line's kol_sb and nsb from its serial rows
    void QvlezCS_total();        // the current incoming line's colour/size total fa
    void QizlezCS_total();       // the current outgoing line's fa
    // Every line of the current incoming document priced again after the
    // header's VAT switch fl2 (Timer8) or discount grabat (Timer9) changed;
    // nothing when the document may not be changed or has no lines.
    void vatSwitchPrices();
    void documentDiscountPrices();
    int bez_refresh = 0;         // 1 while the incoming totals walk the lines
    bool m_bulkLines = false;    // a pass writes many lines (goods/receipt/dm1_goods_totals.cpp)
    bool m_savingIncomingLine = false;   // the save writes its values into the line: no calculated field yet

    // A document's exact sums kept up as its lines are saved and deleted
    // through the lines dataset's events (goods/receipt/dm1_goods_totals.cpp). They
    // hold while the lines' rows change only that way (the dataset's data
    // version is the one they last saw) and the document, its kind and its
    // rate are the ones they were built for; otherwise sums() walks every
    // line again. The incoming lines' events keep incomingRunning, the
    // sales part's keep outgoingRunning.
    class RunningTotals {
    public:
        RunningTotals(data::Query& header, data::Query& lines, TotalsSums::Direction direction);
        bool holds() const;
        // Before an insert (no stored line), edit or delete of the lines'
        // current row; `recount` for a pass or bulk writer that recomputes
        // once at its end.
        void leaving(bool stored, bool recount);
        // After the lines' post (the current row) or delete.
        void saved(bool deleted);
        // After the pending lines were written (which changes no value the
        // sums read); `held` what holds() said before.
        void written(bool held);
        // The sums of the current document, built from every line when the
        // running ones do not hold.
        const TotalsSums& sums();

    private:
        struct Kept {
            TotalsSums sums;
            quint64 version = 0;
            QString dokbroj1;
            core::Currency kurs;
        };
        data::Query& m_header;
        data::Query& m_lines;
        TotalsSums::Direction m_direction;
        std::optional<Kept> m_kept;
        std::optional<TotalsLine> m_before;   // the stored line an edit or delete changes
        bool m_armed = false;                 // a save or delete of the lines is under way
    };
    RunningTotals incomingRunning{Qvlez1, Qvlez2, TotalsSums::Direction::Incoming};
    RunningTotals outgoingRunning{Qizlez1, Qizlez2, TotalsSums::Direction::Outgoing};
    bool uvz = false;            // the import-tariff refresh does nothing
    data::Query Quvoz2;          // customs rows (uvoz2 vid 1) of the incoming header
    data::DataSource DQuvoz2{&Quvoz2};
    data::Query Quvoz3;          // cost rows (uvoz2 vid 2)
    data::DataSource DQuvoz3{&Quvoz3};
    data::Query QvlezSB;         // serial numbers of the current incoming line
    data::DataSource DQvlezSB{&QvlezSB};
    data::Query Qvlez_cs;        // colour/size rows of the current incoming line
    data::DataSource DQvlez_cs{&Qvlez_cs};
    // The supplier's purchases: lines of receipts of the current partner
    // (Qfirmi) in the session year, or the year before; whether any.
    bool supplierPurchases(bool lastYear);
    data::Query Qmat_vi;
    data::DataSource DQmat_vi{&Qmat_vi};
    // Document search (goods/receipt/dm1_goods_header.cpp): the receipts of the
    // session's year, warehouse and kind whose invoice, order number, mzr or
    // partner's search text contain `typed` (as its search key) in Qnajdok;
    // whether any.
    bool searchIncoming(const QString& typed);
    data::Query Qnajdok;
    data::DataSource DQnajdok{&Qnajdok};
    // The incoming list on document `iddok1` (the header and lines follow).
    void showIncoming(qint64 iddok1);
    // Partner entry by search text: one hit is written into the header's
    // firma and applied (true); several leave their list in the ledger's
    // Qnajfir (false, with hits); none gives false without hits.
    struct PartnerSearch {
        bool written = false;
        int hits = 0;
    };
    PartnerSearch partnerFromText(const QString& typed);
    // The partner a typed search text names (firma 0: several or none; the
    // count goes to out.hits); both partner boxes start with it.
    ledger::PartnerHit searchPartner(const QString& typed, PartnerSearch& out);
    // The partner account K5 typed into the header: an account of the chart
    // (4 characters or more) is kept; else the account search: one hit is
    // written (4 or more typed), several, or any for a shorter text, stay
    // in the ledger's Qnajkon. The header is applied. How it ended:
    enum class AccountEntry { None, Written, Listed };
    AccountEntry accountK5(const QString& typed);

    // Incoming header commands (goods/receipt/dm1_goods_header.cpp)
    // The header's voucher from its kind's voucher subgroup (`grnal`): the
    // subgroup's last voucher, or the next number "grnal-NNNN" ("0001" when
    // the subgroup has none). The session's voucher group and subgroup
    // become the kind's; the header is written past its edit guard, so a
    // posted document takes it too. How it ended:
    enum class VoucherPick { Last, Next };
    enum class VoucherFromGroup {
        Written,
        NoGroup,        // the kind has no grnal: "Не постои дефинирана група на налози"
        NotASubgroup,   // grnal is no subgroup of the tenant's group of its first character
        NoVoucher,      // "последен" in a subgroup without vouchers: nothing written
        Refused,        // no header, or its edit refused
    };
    VoucherFromGroup voucherFromGroup(VoucherPick pick);
    // Deletes lines of the current incoming document: the given rows of
    // Qvlez2 with the whole-document permission, else the current line
    // alone; each through the line delete rules. How many went.
    int deleteIncomingLines(QList<int> rows);
    // The tenders of the header's partner (its documents of kind `tend`
    // with an order number, not closed, this year and last) in Qdok_t2; and
    // the current one written into the header's order number.
    data::Query Qdok_t2;
    data::DataSource DQdok_t2{&Qdok_t2};
    void openTenders();
    void tenderPicked();

    // ---- Import costing (goods/import/dm1_goods_import.cpp)
    // The customs rows Quvoz2 and cost rows Quvoz3 (declared above) of the
    // incoming header: a new row takes the client row's tenant and client,
    // the session's year, the receipt and its vid; insert, edit and delete
    // are refused silently while the receipt may not change; every 26th
    // post (each post under the client's fl12), every delete and the close
    // write them under the receipt's rule; each post and delete writes the
    // header's customs or cost totals. A cost row's partner gives cfirma
    // and its name, its currency amount the base at the receipt's rate, and
    // base, VAT and fee typed give the amount with VAT, which typed gives
    // the base back.
    int mpoUvoz2 = 0;            // customs-row posts since the last write
    int mpoUvoz3 = 0;            // cost-row posts since the last write
    // The cost row's partner by search text (Edit38): one hit is written
    // into the current cost row and posted (true); several stay in the
    // ledger's Qnajfir (hits) with the choice code 38, whose pick writes
    // the row's partner.
    PartnerSearch costPartnerFromText(const QString& typed);
    // Leaving a grid of the rows or their sub-tabs: the current row posted
    // and the rows written, when the receipt may change.
    void saveImportRows(data::Query& rows);
    // "Тест царина" and "Тест ддв" on the current receipt (0 for another kind).
    qint64 testCustoms();
    ExpectedVat testVat();
    // "Распредели царина" (customs paid) and "Распредели ддв" (VAT paid at
    // the three tariffs) over the customs rows, each row written; nothing
    // when the expected amount is 0 or the receipt may not change. Whether
    // rows changed.
    bool spreadPaidCustoms(core::Currency paid);
    bool spreadPaidVat(core::Currency paid1, core::Currency paid2, core::Currency paid3);
    // "Калкулирај" (costImport) on the current receipt: its pending lines,
    // header and rows written first (the header's import totals current),
    // then every receipt of its invoice costed in one transaction, the
    // queued stock rebuilt and the receipt read again. Nothing for a
    // receipt of another kind.
    CostingRun calculateImport();
    // "ПЛТ": the receipt's retail receipt-sheet number claimed when it has
    // none (Documents::claimReceiptSheet), the header read again; the
    // number it holds, 0 without a receipt or when its edit is refused.
    qint64 giveReceiptSheet();
    // "Превземи договорени цени добав." on a receipt of kind "prd": every
    // line with an item and no price takes the supplier's agreed price
    // (supply.cena1) as typed into the price column; how many lines did.
    int agreedSupplierPrices();

    // ---- Serial numbers, colours and sizes (goods/receipt/dm1_goods_serials.cpp,
    // goods/receipt/dm1_goods_colorsize.cpp)
    // Serial rows of the incoming line are QvlezSB, its colour rows Qvlez_cs
    // (declared above). Their writes go through writeLineDetails: one
    // transaction under the document's write rule, refused for a document
    // posted meanwhile (data::Refused, the rows stay pending).
    data::Query Qsb_test1;       // incoming rows of other lines with the current serial number
    data::DataSource DQsb_test1{&Qsb_test1};
    int mpoSB = 0;               // serial-row saves since the last write
    // Writes the pending serial rows of the incoming line.
    void applyIncomingSerials();
    // Posts the current incoming line and, when it has no key yet, writes
    // the pending lines, so that serial and colour rows can hang on it;
    // whether it has a key.
    bool lineReadyForDetails();
    // Qsb_test1 reopened on the current serial row.
    void openSerialDuplicates();
    // "Пренеси гаранција": the guarantee of the line's first serial row
    // into every serial row of the line.
    void transferGuarantee();
    // "*": the serial rows of every document of the incoming list take the
    // movement signs of their lines again; each document's number goes to
    // `progress`.
    void resaveSerials(const std::function<void(const QString&)>& progress);
    // The same pass over the documents of `list` (an incoming or outgoing
    // document list), one transaction per document; with `withoutOut` only
    // the rows whose sbi is 0.
    void resaveSerialSigns(const data::Query& list, bool withoutOut, const std::function<void(const QString&)>& progress);
    // Writes a line's pending serial or colour rows in one transaction that
    // passes the document's write rule (guardDocumentWrite, the header read
    // locked); a document posted meanwhile refuses them (data::Refused, the
    // rows stay pending) unless `pastPosted` (the program's own writes past
    // the edit guard), and so do a locked year, a missing right and another
    // operator's document.
    void writeDetailRows(data::Query& rows, const QString& dokbroj1, bool pastPosted);
    // The item's sbkol (1: serial numbers carry quantities); 0 for an
    // unknown item.
    int sbkol(const QString& citemno);
    data::Query Qizlez_cs;       // colour/size rows of the current outgoing line
    data::DataSource DQizlez_cs{&Qizlez_cs};
    data::Query Qcolor_names;    // the client's colours, for the rows' opis_color
    // The colour/size stock popup: stock per colour of the item in one
    // warehouse (mag, itemno), one colour in every warehouse (itemno,
    // icolor), and the warehouses that hold the item (kcgi).
    data::Query Qzaliha_cs3;
    data::DataSource DQzaliha_cs3{&Qzaliha_cs3};
    data::Query Qzaliha_cs4;
    data::DataSource DQzaliha_cs4{&Qzaliha_cs4};
    // Each reopened for the session's tenant, client and year.
    void openColourStock(const QString& mag, const QString& itemno);
    void openColourInWarehouses(const QString& itemno, const QString& icolor);
    void openHolders(const QString& itemno);
    // The size columns of size group `vidsize`; none when the group is
    // not registered.
    std::optional<SizeColumns> sizeColumns(const QString& vidsize);
    // The popup's colour stock taken into the current outgoing line: the
    // row of `icolor` found or appended, its sizes as takeSizes says, then
    // the line's quantity from its colour total. Whether it was written.
    bool takeColourStock(const QString& icolor, const SizeRow& stock, int gridColumn);
    // Analyses: per item and colour received / issued / balance per size
    // position, and serial numbers in the books against those counted.
    data::MemTable Mcs2;
    data::MemTable Msb_vi;

private:
    void setUpSerials();
    void setUpColourSizes();
    // Writes a line's pending serial or colour rows under their document's
    // write rule.
    void writeLineDetails(data::Query& rows);
    // Whether `rows` hang on the incoming document (else on the outgoing one).
    bool incomingDetail(const data::Query& rows) const
    {
        return &rows == &QvlezSB || &rows == &Qvlez_cs || &rows == &Quvoz2 || &rows == &Quvoz3;
    }
    // The document dependent rows belong to: the key they carry, else (none
    // shown) that of their chain's lines.
    QString detailDocument(const data::Query& rows);
    void colourRowsOf(data::Query& rows, data::DataSource& lines, int vi);

public:
    // ---- Bulk passes, printing and panels (goods/receipt/dm1_goods_bulk.cpp, dm1_goods_panels.cpp)
    // Leaving the incoming lines: the serial numbers, lines and import
    // costs written, the queued stock rebuilt, the current line's item made
    // current, the import totals and the header written; then, for every
    // kind but "uvoz" and "otkb", the total check: a header whose
    // pobaruva_f and the lines' iznos2 differ by more than 1 is written
    // again (the current line posted once more when the document may
    // change). The check's warning, empty when the totals agree.
    QString leaveIncomingLines();
    // Passes over every line of the current receipt under flagimport;
    // nothing for a posted document or one that may not change.
    // "*" beside the retail total: a shop's iznos3 = kol0 x cena3 in whole
    // denars; every line saved again.
    void retailValuePass();
    // "*" beside the VAT column: a shop line takes its item's VAT percent
    // and keeps its amount with VAT; every line saved again.
    void vatResetPass();
    // Leaving the header's discount: cena02 and iznos02 from cena01 and
    // iznos01 by the VAT and, for a line without a list price, the line's
    // and the document's discounts.
    void documentDiscountPass();
    // "ЕЦД во ЛОТ": every line's lot is the header's ECD.
    void ecdToLot();
    // A pass's progress (lines done, lines in all); the window shows it.
    std::function<void(int, int)> bulkProgress;
    // The panels about the current item (Qparts).
    data::Query Qprodazbi;       // its sales lines in a partner range
    data::DataSource DQprodazbi{&Qprodazbi};
    data::Query Qnabavna;        // its purchase lines, with the price with VAT cena2
    data::DataSource DQnabavna{&Qnabavna};
    data::Query Qkajgoima;       // its stock in every warehouse, non-zero only
    data::DataSource DQkajgoima{&Qkajgoima};
    data::Query Qrez_itn;        // its reservations in one warehouse from a day on
    data::DataSource DQrez_itn{&Qrez_itn};
    data::Query Qoemdrugi;       // items sharing one of its OEM numbers, with stock
    data::DataSource DQoemdrugi{&Qoemdrugi};
    data::Query Qvi_sb;          // serial-number movements in a warehouse and period
    data::MemTable Mvi_sb;       // their balances per serial number
    data::DataSource DMvi_sb{&Mvi_sb};
    // Reopens the sales and purchases of the item for partners `f1`..`f2`
    // in the client-year `year` (each on its last row).
    void itemDocuments(int f1, int f2, int year);
    // Reopens the stock per warehouse (kcg # item).
    void itemStock();
    // Reopens the reservations in warehouse `mag` from `today` on.
    void itemReservations(const QString& mag, const QDate& today);
    // Reopens the alternatives in warehouse `mag`; false (nothing opened)
    // when the item has no OEM number.
    bool itemAlternatives(const QString& mag);
    // Osvezi_vi_sb: the serial numbers of `itemno` in `mag` with their
    // balance over d1..d2 into Mvi_sb; nothing for a client without serial
    // numbers. The item becomes current.
    void serialBalances(const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2);
    // The same for the client-year `kcg` (the year-end transfer reads the
    // year before, or another client's year).
    void serialBalances(const QString& kcg, const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2);
    // The stock of the current item in the workstation's shop, a negative
    // or missing stock as 0.
    core::Currency shopStock();
    // The panels' datasets declared (the constructor).
    void setUpPanels();
    // The import rows' datasets and rules (the constructor).
    void setUpImport();

    // ---- Posting tab (goods/posting/dm1_goods_postingtab.cpp)
    // Qmag5 -> Qmag_dok5 -> Qknizdok1 -> Qknizdok2, each the detail of the
    // one before.
    data::Query Qknizdok1;       // the kind's documents per voucher number: nalog, kolku
    data::DataSource DQknizdok1{&Qknizdok1};
    data::Query Qknizdok2;       // the documents of one voucher number (number not 0), in number order
    data::DataSource DQknizdok2{&Qknizdok2};
    data::MemTable Mmes;         // the month list: mes 1..12, cmes
    data::DataSource DMmes{&Mmes};
    // The kinds of class `vid` (1 incoming, 2 outgoing) in Qmag_dok5,
    // reopened; the lists open.
    void postingSide(int vid);
    // After an assignment or release: the kinds' counts read again (the
    // kind kept), Qknizdok1 on voucher `nalog` (else its first group), the
    // incoming and outgoing document lists refreshed.
    void refreshPostingLists(const QString& nalog);
    // Mmes with the twelve months named `names`.
    void fillMonths(const QStringList& names);
    // The last voucher of subgroup `grnal` (its group the first character),
    // or its next free number, into `nalog`; the session record takes the
    // group and subgroup. Written, NoGroup, NotASubgroup or NoVoucher.
    VoucherFromGroup subgroupVoucher(const QString& grnal, VoucherPick pick, QString* nalog);
    // A retail day report's totals rewritten through the outgoing lists,
    // moved to it; nothing when the list does not hold it.
    void retailDayTotals(const QString& dokbroj1);
    // The tab's datasets declared (the constructor).
    void setUpPostingTab();

    // ---- warehouse form services
    // Reopens the allowed kinds and the class list on class `vid`.
    void postavigrupa(int vid);
    int selectedClass() const { return m_class; }
    // Adds kind `dok` to the current warehouse unless the warehouse allows
    // it already (in any class); whether a row was added.
    bool addKind(const QString& dok);
    // "M1, P1": the first warehouse and shop, when missing.
    void addStarterWarehouses();
    // "Активирај препорачани": every warehouse gets its letter's kinds.
    void activateRecommended();
    // "Активирај цела група": every kind of the selected class.
    void activateWholeClass();
    // "Предложено": the current allowed kind's flags from the recommendation.
    void applyRecommendedFlags();
    // Double click on the class list: its current kind, with the second
    // warehouse shown when the kind moves goods into one.
    void addKindFromClassList();
    // "Отстрани двојни документи": a kind that follows itself in a
    // warehouse's receipt or issue kinds is deleted.
    void removeDuplicateKinds();
    // "Акт": flips the current warehouse's activity.
    void flipActive();
    // Refreshes the lists the material-records window picks from.
    void refreshLists();
    // The warehouses and allowed kinds as the scheme editor shares them.
    ledger::WarehouseLists warehouseLists();

    // The current allowed kind's posting kind, as it scrolls (the scheme
    // editor positions its list on it).
    core::Signal<const QString&> postingKindShown;

    // ---- rules
    void QmagNewRecord(data::Dataset& ds);
    void QmagmagChange(data::Field& f);
    void Qmag_dokNewRecord(data::Dataset& ds);
    void Qmag_dokdokChange(data::Field& f);

    // ---- Posting: preview and writing (goods/posting/dm1_goods_posting_preview.cpp)
    // The posting page's preview (DM1.Mknizi): one row per proposed voucher
    // line, every column of ledger::PreviewLine.
    data::MemTable Mknizi;
    data::DataSource DMknizi{&Mknizi};
    data::MemTable QMknizi;        // documents of the preview that do not balance
    data::DataSource DQMknizi{&QMknizi};
    data::MemTable QMknizi33;      // partner invoices of the preview that do not balance
    data::DataSource DQMknizi33{&QMknizi33};
    // The journal the writes address vouchers in (DM1 sets it).
    ledger::Dm1Journal* journal = nullptr;
    // While the preview is corrected by hand: new rows take this voucher,
    // and each saved or deleted row reports the new difference.
    bool kniziManual = false;
    QString kniziNalog;
    std::function<void(qint64)> kniziTotalChanged;
    // Shows `preview` in Mknizi with account and partner names.
    void showKnizi(const ledger::Preview& preview);
    // Mknizi as a preview, in row order.
    ledger::Preview knizi();
    // TDM1.Mknizi_total: debit minus credit in whole units, the current row kept.
    qint64 Mknizi_total();
    // Refills QMknizi and QMknizi33 from the preview.
    void openUnbalanced();
    // The session's posting scope and the client's run options.
    ledger::PostingScope postingScope() const;
    ledger::RunOptions postingRunOptions() const;

    // ---- Farm buy-off (goods/buyoff/dm1_goods_buyoff.cpp): the open
    // incoming note of kind otkb, its tax and its e-PDD lines.
    QString otkupKod = QStringLiteral("S4.2.");   // Edit69: the notes' e-PDD income sub-code
    BuyOffAmounts otkup;                 // the sub-tab's amounts of the open note
    EpddTarget epddTarget = EpddTarget::New;
    int epddCurrent = 0;                 // the return the last e-PDD line went into
    // The period overviews (parameters kcg, mag_vl, dok_vl, d1, d2).
    data::Query Qotkup1;                 // notes with pobaruva_f > 0 and their partners, by number
    data::DataSource DQotkup1{&Qotkup1};
    data::Query Qotkup5;                 // per item: quantity and amount bought
    data::DataSource DQotkup5{&Qotkup5};
    data::Query Qotkup4;                 // every line with its note and partner
    data::DataSource DQotkup4{&Qotkup4};
    // Whether the open incoming document is a buy-off note.
    bool buyOffOpen() const;
    // osvezi_otkup: the amounts of the open note's vkup3 by the rates of
    // otkupKod; a buy-off note then stores the gross view's tax.
    const BuyOffAmounts& osvezi_otkup();
    // Label391Click, Label394Click: tros7 := `tax` and the header written,
    // unless the note has a voucher or tros7 already holds it (or the edit
    // guard refuses); whether it was written.
    bool storeBuyOffTax(qint64 tax);
    // "Одземи персонален" (toNet: every line's iznos02 × net / gross) or
    // "Додај персонален" (× gross / net), each as typed into the amount
    // column; lines and header written, then the tax stored as osvezi_otkup
    // does. Nothing for a note that may not change.
    void scaleBuyOff(bool toNet);
    // A kind of buy-off chosen: its code, and clients.vidotkup when it differs.
    void chooseBuyOffKind(int vidotkup);
    // "во Нето" / "во Бруто": the open note's vkup3 as the net or the gross of
    // a line of the target return (epddCurrent follows); false without a note.
    bool buyOffToEpdd(ledger::EpddLineInput::Given given);
    // "Пренеси во Е-ПДД": the notes of the session's warehouse and kind dated
    // d1..d2 as gross lines (EpddTransfer::period); a run that adds lines
    // leaves "Во тековен Е-ПДД" as the target.
    EpddTransfer::PeriodResult buyOffPeriodToEpdd(const QDate& d1, const QDate& d2);
    // One of the overviews reopened on d1..d2.
    void openBuyOffOverview(data::Query& q, const QDate& d1, const QDate& d2);

    // ---- Declarations and labels (goods/declarations/dm1_goods_declarations.cpp)
    DeclarationTable Mdeklaracii;        // one row a declaration or label to print
    // The open receipt's lines as its lines dataset holds them, in line
    // order, each with its item's price, barcode, producer and product
    // group; none without a receipt.
    std::vector<DeclarationLine> declarationLines();
    // "Постави позиции !!!": the positions of each line of the open receipt
    // with an item and a position poz1 (both trimmed) given to the lines of
    // that item in the receipt's warehouse and year that have none yet
    // (Documents::fillStoragePositions, the goods right for the year); the
    // lines are read again. How many lines took positions.
    qint64 spreadStoragePositions();
    // ---- The stock-list scratch table (goods/dm1_goods_stocklist.cpp):
    // one row per listed item, which every list that uses it empties
    // first. A new row starts with its quantities and values at 0 and
    // tezina 1; tvlez = (kvlez + kvlez0) x tezina and tizlez = kizlez x
    // tezina are worked out on every read.
    data::MemTable Mvlezizlez;
    data::DataSource DMvlezizlez{&Mvlezizlez};

    // ---- Collective invoice and dependent costs (goods/invoicing/)
    // The receipts of the open receipt's kind and partner dated up to its
    // invoice date that carry its invoice number or none (any warehouse).
    data::Query Qnvlfak;
    data::DataSource DQnvlfak{&Qnvlfak};
    // "Освежи листа": Qnvlfak reopened on the open receipt, on that
    // receipt; the sum of their invoice amounts. None (the list as it
    // was) for a receipt without partner.
    std::optional<core::Currency> refreshInvoiceReceipts();
    // A double click on the list: its receipt made current on the incoming
    // tab in its warehouse, the kind kept.
    void showInvoiceReceipt();
    // "Пренеси фактура во претходни приеми": every listed receipt without
    // an invoice number and without a voucher takes the open receipt's
    // invoice number, invoice date, days and due date, each receipt written
    // on its own (one refused or given an invoice meanwhile is left); the
    // list read again. Nothing for a receipt without invoice number.
    struct InvoiceCarry {
        bool ran = false;  // the receipt had an invoice number
        int filled = 0;
        QString refusal;   // the last refusal's reason
    };
    InvoiceCarry carryInvoice();
    // "Распредели трошоци ЕДНАШ": the open document applied, then `costs`
    // spread over every receipt of its invoice (spreadDependentCosts, one
    // transaction; data::Refused when one may not change), their stock
    // rebuilt and the open document read again. None when nothing took
    // the costs (the receipts' amounts sum to 0).
    std::optional<CostSpread> spreadCosts(core::Currency costs);

    // ---- Tender balance (goods/tender/dm1_goods_tender.cpp)
    data::Query Qvliz_tender;    // per item: contracted and delivered quantities and values of a tender
    data::Query Qcenitender2;    // the current partner's tender lines, by item
    // Mvlezizlez emptied and filled with the balance of tender `orderno`
    // (goods/tender/tender.h) over this year and the last, priced for the
    // current partner (Qfirmi); an empty number gives no rows.
    void Sredi_tender(const QString& orderno);
    // The balance row's undelivered rest as a new line of the open receipt
    // (its item, quantity ksaldo and price with VAT cena as typed), the
    // lines and header written; whether a line was added.
    bool takeTenderRest();
    // "Превземи цени": the balance of the receipt's tender rebuilt, every
    // line of an item with a tender price takes it as typed into the price
    // with VAT, the document written and the balance rebuilt again; how
    // many lines took a price.
    int takeTenderPrices();

    data::Connection& connection() const { return m_conn; }

private:
    void setUpWarehouses();
    void setUpStockList();
    void setUpInvoicing();
    void setUpTender();
    void openInvoiceReceipts();
    // The (warehouse, item) pairs a service wrote queued for the stock cache.
    void queueStockPlaces(const std::vector<StockPlace>& places);
    void setUpPostingPreview();
    void setUpBuyOff();
    void setUpLinks();
    void setUpDocuments();
    void setUpLookups();
    void setUpIncoming();
    void setUpIncomingLines();   // Incoming lines
    void Qvlez2itemnoChange(data::Field& f);
    void Qvlez2NewRecord(data::Dataset& ds);
    void Qvlez2CalcFields(data::Dataset& ds);
    void Qvlez2BeforePost(data::Dataset& ds);
    void Qvlez2AfterPost(data::Dataset& ds);
    void runPriceRule(int column);
    void queueLineItem(const QString& itemno);
    PriceContext priceContext();
    std::vector<qint64> m_deletedLines;   // stored lines deleted since the last write
    void setUpIncomingPage();
    HeaderGuardState incomingGuardState();
    void incomingRefused(const GuardVerdict& v, data::Dataset& ds);
    void QvlezNewRecord(data::Dataset& ds);
    void QvlezFirmaChange(data::Field& f);
    void QvlezFakturaChange(data::Field& f);
    void QvlezNalogChange(data::Field& f);
    // Reopens the list (the header and lines applied first) on number
    // `broj`; whether it is there. Missing, the list stays where it was.
    bool reopenIncoming(qint64 broj);
    KindViewInputs viewInputs(const data::Query& warehouse, const data::Query& kinds, const data::Query& header);
    void openParts(const QString& itemno);
    // The warehouse, the kind, then the document: locating each reopens
    // the lists chained to it.
    void showDocument(int vid, const QString& mag, const QString& dok, const char* listKey, const QVariant& listValue,
                      qint64 iddok2, bool anyLine);
    void followSession();
    // Insert and delete: only on the live server, in a session that may
    // write, while the warehouse form owns editing.
    void guardOwner(data::Dataset& ds);
    void guardWrite(data::Dataset& ds);
    // Warehouses and their kinds outlive years: the goods right.
    data::WriteRule warehouseRule() const;
    // The session record's current pick, "zzz" for an empty list.
    void applyPending(std::initializer_list<data::Query*> datasets);
    QString operatorGroup(const data::Session& s);
    bool documentGuard(GuardedTab tab, data::Query& header, data::Query& list, const TabSwitches& switches);
    // The guard's reads for the incoming and the outgoing tab's document.
    KeptGuardReads m_incomingGuardReads;
    KeptGuardReads m_outgoingGuardReads;
    KeptGuardReads m_offersGuardReads;
    // Qparts keeps the items it read for the documents the two tabs show
    // (their keys, incoming then outgoing); another document drops them.
    void keepPartsFor(const QString& documents);
    QString m_partsDocuments;

    // A pass or bulk writer of incoming lines is under way: the running
    // totals recount once at its end.
    bool incomingBulk() const { return m_bulkLines || (flagprengg && *flagprengg); }
    // Taking documents over: the open incoming header takes the source's
    // date (withDate), invoice date, partner, days, currency, invoice and
    // rate; a header's fields written past its edit guard and applied; the
    // customs and cost rows of an import source into the open import.
    void copyHeaderFrom(const QString& source, bool withDate);
    void writeHeaderFields(const std::function<void(data::Dataset&)>& set);
    void takeImportRows(const QString& source);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    int m_class = 1;
};

// The goods part's dok_avtomatski and bez_proverka_zaliha raised for this
// object's lifetime and put back as they were when it ends, however it ends.
class AutomaticDocuments {
public:
    explicit AutomaticDocuments(Dm1Goods& goods)
        : m_automatic(goods.dok_avtomatski, true), m_unchecked(goods.bez_proverka_zaliha, true)
    {
    }

private:
    QScopedValueRollback<bool> m_automatic;
    QScopedValueRollback<bool> m_unchecked;
};

// The rules a line's serial rows (sbroevi) share, incoming or outgoing. A
// new row takes the line's key, document and item.
void serialRowOfLine(data::Dataset& row, const data::Dataset& line);
// The typed number kept as its search key (trimmed) and csbroj =
// kn_cli#number; whether the number was rewritten (its handler then runs
// again on the new value).
bool serialNumberKey(data::Field& sbroj, const QString& kn_cli);
// Before a row is saved: sbv and sbi take the signs of the line's kol_vl
// and kol_iz.
void serialDirections(data::Dataset& row, const data::Dataset& line);

// The date rules every goods document header shares: a date is moved into
// the business year and brings the day's rate and the invoice date; the
// invoice date and the days give the due date; the currency brings its rate.
void addDateRules(data::Query& header, shell::Dm1Shell& shell);

} // namespace kovra::goods
