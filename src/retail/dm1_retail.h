#pragma once
// The main data module's part for retail: the sales day of a shop and till
// (a goods document of kind "DP"), its bills with their lines, the daily
// turnover report and the direct charges of persons. Every write asks
// mayWrite() first and passes writeRule() inside its transaction.

#include "core/currency.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Documents;
} // namespace kovra::goods

namespace kovra::sales { class Dm1Sales; }

namespace kovra::retail {

// What "Во фактура" made of the bill: the outgoing document, or why not.
struct BillInvoice {
    qint64 iddok1 = 0;   // the new document; 0 when none was made
    QString refusal;     // the message when the bill cannot become an invoice
};

class Dm1Retail {
public:
    // ---- Shared (retail/dm1_retail.cpp)
public:
    Dm1Retail(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger,
              goods::Dm1Goods& goods, sales::Dm1Sales& sales);
    Dm1Retail(const Dm1Retail&) = delete;
    Dm1Retail& operator=(const Dm1Retail&) = delete;

    // The window's status bar; the tab sets it. Empty, messages go nowhere.
    std::function<void(const QString&)> status;
    // The right that works the till: the goods module's change right f02,
    // or a salesperson's r10 (the operator the main window starts on the
    // retail tab, the sellers' list).
    static const data::Right& retailRight();
    // The rule every write of days, bills, lines and charges passes inside
    // its transaction (data/guard.h): that right, work of the business year,
    // under the session the hub made current.
    data::WriteRule writeRule() const;
    // Whether the session may write retail data (live server, not view-only,
    // the year not locked, the right held), decided on the workstation's
    // record before an edit starts. When not, the reason ("Годината е
    // заклучена !" for a locked year) goes to the status bar, except on a
    // backup server, which refuses without a word.
    bool mayWrite();

protected:
    // The partner rules bills and direct charges share: the number gives the
    // key, the key gives the name.
    void partnerKeyRule(data::Field& firma);
    void partnerNameRule(data::Field& cfirma);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;

public:
    // ---- end of Shared

    // ---- Sales day (retail/dm1_retail_day.cpp)
public:
    // The sales days ("DP" documents of dok1) of the session's shop
    // (comp.prod_mp) and till (comp.kasa2), by date and number.
    data::Query QPdata;
    data::DataSource DQPdata{&QPdata};
    // One dok1 row by dokbroj1: the day the last activation opened.
    data::Query Qmpdok1;
    data::DataSource DQmpdok1{&Qmpdok1};
    // The highest bill `broj` of the client-year and shop.
    data::Query Qdok3Nmax;
    data::DataSource DQdok3Nmax{&Qdok3Nmax};
    // The daily turnover reports ("dnpr" documents) of the client-year and
    // the shop in the parameter `mag`, by date and till; Qdnprmax their
    // highest number and date. A new report follows the last one; its key
    // is Qdnpr_bks, its VAT split and total follow the turnovers.
    data::Query Qdnpr;
    data::DataSource DQdnpr{&Qdnpr};
    data::Query Qdnprmax;
    data::DataSource DQdnprmax{&Qdnprmax};
    // kcg#mag#dnpr#broj-smena, and #kasa2 for a report of a till.
    void Qdnpr_bks();

    // The activation of a sales day, as the tab's boxes give it.
    struct DayChoice {
        QString date;              // "dd-MM-yy" (a four-digit year is read too)
        QString shift;             // 1..3; anything else counts as 0
        bool previousYear = false; // "Претходна година"
    };
    enum class DayOutcome {
        Opened,         // the day is current in QPdata with its bills open
        OtherYear,      // a date outside the session year: nothing done
        BadInput,       // shift, shop, till or date refused: nothing done
        Refused,        // no write allowed (the write check's status shown)
        NoFreeNumber,   // every candidate number taken: nothing created
    };
    struct DayOpening {
        DayOutcome outcome = DayOutcome::Opened;
        QString dokbroj1;   // the day opened
        bool created = false;
        QString message;    // what the operator is told; empty when opened
    };
    // Finds the day of the session's shop and till with that date and
    // shift, or creates it under the first free internal number (one
    // transaction of the runner holding the shop's "DP" series, lock row
    // "dok1:" + kcg + ":" + shop + ":DP"; a key some other row holds is
    // skipped, at most kDayCandidates are tried), positions QPdata on it
    // and opens its bills and their lines. The progress marks "A 1".."A 17"
    // go to the status bar.
    DayOpening activateDay(const DayChoice& choice);
    // The retail page's day and shift boxes as they stand, for a day header
    // appended through Qmpdok1; the tab sets it.
    std::function<DayChoice()> dayBoxes;
    static constexpr int kDayCandidates = 370;
    // The open day's next bill: its last bill again while that is unused
    // (no total, at most one line, nothing paid; its card part and partner
    // cleared), else a new one numbered after it, appended through Qdok3
    // in one transaction of the runner that holds the day's bill series
    // (lock row "dok3:" + the day's key) and reads the last bill locked.
    // The current bill then has its blank line and the stock queue is
    // worked off. The current bill's number, 0 when none could be given.
    int nextBill();
    // The price group of the session's shop (mag.cgrupa) when it is one of
    // 1..5, else 0.
    int shopPriceGroup();
    // The day's date and now more than one day apart.
    bool sellingUnderOtherDate();

    static inline const QString kOtherYear =
        QStringLiteral("Внимавајте, активирате дата на продажба различна од тековната година !");
    static inline const QString kBadInput = QStringLiteral("Неправилни појдовни податоци !");
    static inline const QString kNoFreeNumber =
        QStringLiteral("Нема слободен број за нов ден на продажба (проверени се 370 броеви). Ништо не е создадено.");
    static inline const QString kBadPriceGroup =
        QStringLiteral("Погрешна дефиниција на ценовната група за продавницата! Прекинете ја постапката и обидете "
                       "се повторно или повикајте го Администраторот!");

private:
    void initDay();
    void mark(const char* text);
    // The outgoing lists moved to the shop and kind "DP"; the number after
    // their document list's last (1 for an empty list).
    qint64 nextListNumber(const QString& shop);
    void openDayBills();

public:
    // ---- end of Sales day

    // ---- Bill and lines (retail/dm1_retail_bill.cpp)
public:
    // The bills of the current day (detail of QPdata) and the current bill's
    // lines (detail of Qdok3) with their colour and size rows; written at
    // once.
    data::Query Qdok3;
    data::DataSource DQdok3{&Qdok3};
    data::Query Qpblok;
    data::DataSource DQpblok{&Qpblok};
    data::Query Qpblok_cs;
    data::DataSource DQpblok_cs{&Qpblok_cs};
    // The lines of bill :dokbroj2 grouped by item, description and price.
    data::Query Qpbsmet2;
    data::DataSource DQpbsmet2{&Qpbsmet2};
    // The day's bills on hold with a total (detail of QPdata).
    data::Query Qonwait;
    data::DataSource DQonwait{&Qonwait};
    // A partner's deferred bills and charges at a shop (:knig, :client,
    // :mag, :firma) and the balances of the partners :f1..:f2 there.
    data::Query Qdok3fin1;
    data::DataSource DQdok3fin1{&Qdok3fin1};
    data::Query Qdok3fin2;
    data::DataSource DQdok3fin2{&Qdok3fin2};
    // No stock check while set (a fiscal receipt is being made).
    bool bez_kontrola = false;
    // An item code waiting to become a new line: the goods part's, so the
    // program keeps one.
    QString& novitemno = novitemnoOf(m_goods);

    // The rules of a bill dataset over its day dataset: a new bill's
    // defaults, the key from pblok, the partner's key, the partner made
    // current and the description from firma, platgot and ostatok.
    void bindBillHeader(data::Query& header, const data::Dataset& day);
    // Writes the current bill's totals and VAT groups from its lines: the
    // sums kept up as lines are saved and deleted, or counted over every
    // line when those do not hold (another bill, rows changed otherwise).
    void Qpblok_total();
    // Tells boxControlsShown whether the current line's item is sold out of
    // a box.
    void vidlivost_pb_delkutija();
    // The bill's discount box was left: every line saved again, priced in
    // whole denars with its discount.
    void repriceBillDiscount();
    // Deletes these bills inside the caller's transaction, each with its
    // lines and their colour and size rows (goods::Documents::removeBillLines);
    // returns the (warehouse, item) pairs of the deleted lines for the stock
    // queue.
    static std::vector<std::pair<QString, QString>> deleteBillRows(data::Connection& c, goods::Documents& docs,
                                                                   const QStringList& dokbroj2);
    // Deletes the current bill with its lines in one transaction (the
    // guards of a delete of Qdok3) and queues their items for the stock
    // rebuild.
    void deleteBill();

    // What the window shows of the rules; each may be empty.
    std::function<bool()> posPageActive;                   // the point of sale is the page shown
    std::function<void(const QString&)> stockShown;        // the shop's stock of the line's item
    std::function<void(bool)> boxControlsShown;            // the pieces-out-of-a-box box
    std::function<void()> quantityCut;                     // the saved quantity was cut to the stock
    std::function<void()> newLineWanted;                   // novitemno waits for a line of its own
    std::function<void(bool)> descriptionShown;            // the bill's lines carry descriptions
    std::function<void(bool)> otherDateShown;              // the day is more than a day from today
    std::function<void(const QString&, int)> cardTurnover; // the bill's loyalty card (kind, number)

private:
    struct ShopRules {
        QString vid;
        int cgrupa = -1;
        int kontrola1 = 0;
        int kontrola2 = 0;
    };
    struct Shortage {
        core::Currency stock;
        bool cut = false;
    };
    static QString& novitemnoOf(goods::Dm1Goods& goods);
    void initBill();
    void setUpLines();
    void billBeforeDelete(data::Dataset& ds);
    void lineNewRecord(data::Dataset& ds);
    void lineItemChanged(data::Field& f);
    void lineQuantityChanged(data::Field& f);
    void postLine(const std::function<void()>& post);
    void stockCheck(data::Dataset& ds);
    void lineBeforePost(data::Dataset& ds);
    void lineAfterPost();
    void writeColourRow();
    void lineBeforeDelete(data::Dataset& ds);
    QString billShop() const;
    ShopRules shopRules(const QString& mag) const;
    std::optional<Shortage> m_shortage;   // what the stock check of the line being saved found
    bool m_linePosted = false;

    // What the totals count of a bill's lines. Each line adds its amounts
    // and its whole-denar amount to its VAT code's group, so a line saved or
    // deleted changes the sums exactly as a count over every line would.
    struct BillSums {
        core::Currency iznos2, iznos3, popust;
        std::array<qint64, 4> groups{};   // VAT codes 0..3
        void add(const BillSums& line, int sign);
    };
    BillSums lineSums(int row) const;
    // The kept sums hold for the bill and lines as they stand.
    bool billSumsHold() const;
    // Before an insert (nothing stored yet), edit or delete of a line.
    void lineLeaving(bool stored);
    // After a line's save or delete, before its totals are written.
    void lineSaved(bool deleted);
    const BillSums& billSums();
    struct KeptBill {
        BillSums sums;
        quint64 version = 0;   // the lines' data version the sums saw
        QString dokbroj2;
    };
    std::optional<KeptBill> m_bill;
    std::optional<BillSums> m_lineBefore;   // the stored line an edit or delete changes
    bool m_lineArmed = false;               // a save or delete of a line is under way
    quint64 m_lineArmedAt = 0;              // the kept sums' version when it began

public:
    // ---- end of Bill and lines

    // ---- Point of sale (retail/dm1_retail_pos.cpp)
public:
    // At most 8 items of the session's item group (:kn_pgr) that are active,
    // coded and priced (cena1 > 0), by search rate and name, with the
    // shop's cached stock (:kcgm = kcg#shop).
    data::Query Qnajbarani;
    data::DataSource DQnajbarani{&Qnajbarani};
    // The sellers: operators of the tenant in the session operator's group
    // with r10 = 1.
    data::Query Qprodavac;
    data::DataSource DQprodavac{&Qprodavac};
    void openMostRequested();
    void openSellers();

    // The current bill's total (vkupno2) is not 0.
    bool billHasTotal() const;
    // The current bill or line put into edit mode (kept when it is being
    // edited); false when a guard refused.
    bool editBill();
    bool editLine();
    // The current line takes item `itemno` as if typed into the first
    // column (its search text too; the item's rule runs); not saved. False
    // when the line could not be edited.
    bool takeItem(const QString& itemno);
    // The current bill gets partner `firma` and is saved; whether it was.
    bool setBillPartner(int firma);
    // Walks the current bill's lines with the controls frozen, saving the
    // line being edited first and standing on the same line afterwards;
    // `step` returns false to stop the walk.
    void forEachLine(const std::function<bool(data::Query& line)>& step);
    // The current line saved when it is being edited; whether it is stored.
    bool saveLine();
    // The current bill saved when it is being edited; whether it is stored.
    bool saveBill();
    // A bill being typed put on hold (onwait = 1) and saved: only one with
    // a total that is not on hold yet. Whether it went on hold.
    bool holdBill();
    // The day's bill `pblok` made current, taken off hold and saved; a
    // blank line appended when its last line has an item. Whether found.
    bool takeUpBill(int pblok);
    // A bill closed without a receipt: now as vreme1 when it has a total.
    void stampClosed();
    // A bill closed with a receipt: fisk = 1, onwait = 0 and now as vreme1
    // when it has a total.
    void markFiscal();
    // The bill with the number one lower made current (none below 1).
    void stepBack();
    // Every line of the current bill from the item's price group `cg`
    // (cena0..cena5; other groups cena1); a line whose item has no price
    // there keeps its own.
    void priceLinesFromGroup(int cg);
    // The current line at price `cg` of the current item (the item box);
    // false when the line has no item.
    bool priceLineFromItem(int cg);
    // Every line priced 0 priced again from its item.
    void repriceZeroLines();
    // The current bill's lines deleted one by one through the line rules.
    void deleteLines();
    // The seller of the current bill, also kept in the session record for
    // the bills that follow.
    void setSeller(const QString& userId);
    // The card amount is the whole total.
    void payAllByCard();
    // The shop of the bill and the item of every line queued for the stock
    // rebuild, when the shop checks stock.
    void queueBillStock();
    // Stock of one colour and size of an item in a warehouse (the colour
    // and size cache); 0 when any is empty or none is kept.
    int colourSizeStock(const QString& mag, const QString& itemno, const QString& isize, const QString& icolor);
    // The item box's price group for the item search: the shop's group
    // when the shop shows its own prices (f_imacena) and has one, else "".
    QString searchPriceGroup() const;
    // The price of group `cg` (0..5; others 1) of the current item.
    core::Currency itemPrice(int cg) const;

private:
    void initPos();

public:
    // ---- end of Point of sale

    // ---- Guards and direct charges (retail/dm1_retail_charges.cpp)
public:
    // The direct charges of persons (dok3 rows of vid "2") of the
    // client-year, by date, with the partner's name `fir_ime`.
    data::Query Qdok3b;
    data::DataSource DQdok3b{&Qdok3b};
    // A partner by its short code (`ckod`), read by the tab's baraj_firkod.
    data::Query Qfirkod;

    // Guards of the sales days: refused (with mayWrite's status) unless the
    // session may write. A delete takes the day's bills with their lines
    // and the day in one transaction (deleteDay), then queues the items.
    void QPdataBeforeInsert(data::Dataset& ds);
    void QPdataBeforeEdit(data::Dataset& ds);
    void QPdataBeforeDelete(data::Dataset& ds);
    // A day's date of another year moved into the session year.
    void QPdatadataChange(data::Field& f);
    // Deletes the sales day `iddok1`, its bills with their lines and their
    // colour and size rows, and the day's row, in one unit of the
    // transaction runner that reads the year's lock first (data::Refused
    // when it is locked); the (warehouse, item) pairs of the deleted lines.
    std::vector<std::pair<QString, QString>> deleteDay(qint64 iddok1);
    // The current direct charge gets partner `firma` (its key and name
    // follow) and is saved; whether it was.
    bool setChargePartner(int firma);
    // The current direct charge's search text emptied and the row saved;
    // whether it was.
    bool clearChargeSearch();

private:
    void initCharges();
    void Qdok3bNewRecord(data::Dataset& ds);
    // A date of another year moved into the session year (same month and
    // day, the month's last day when the day does not exist there).
    void intoSessionYear(data::Field& f);

public:
    // ---- end of Guards and direct charges

    // ---- Bill into invoice (retail/dm1_retail_invoice.cpp)
public:
    // Why the current bill cannot become an outgoing invoice (no partner,
    // no lines with an item, already sent to the fiscal register); empty
    // when it can.
    QString billToInvoiceRefusal();
    // The current bill as an outgoing document of kind "isk" of the shop:
    // a new document ("Нов"; the operator's own empty last one is reused)
    // for the bill's partner, one line per bill line (item, quantity, the
    // price with VAT as typed into "Цена со ддв"), its invoice number, and
    // the bill's lines deleted and totals zeroed, in one transaction. A
    // refusal of the outgoing rules rolls all of it back: the bill keeps its
    // lines and no document stays.
    BillInvoice billToInvoice();
    static inline const QString kInvoiceKind = QStringLiteral("isk");
    static inline const QString kBillWithoutPartner =
        QStringLiteral("Сметката нема купувач: изберете фирма пред да ја носите во фактура.");
    static inline const QString kNoBillLines = QStringLiteral("Сметката нема ставки за фактура.");
    static inline const QString kBillFiscalised = QStringLiteral(
        "Сметката е веќе издадена на фискален апарат: фактура за неа би била втор фискален запис.");
    static inline const QString kNoInvoiceKind = QStringLiteral("Во продавницата %1 нема испратница (isk).");
    // ---- end of Bill into invoice

    // ---- Corrections (retail/dm1_retail_corrections.cpp)
public:
    // The client's shops (warehouses of kind "P") the operator's warehouse
    // group may see, by `red`: mag, mag_opis, cgrupa (knig, client, ifmag,
    // grm2). openShops opens it for the session.
    data::Query Qprodav;
    data::DataSource DQprodav{&Qprodav};
    void openShops();
    // A shop's sales at a price other than the booked one (kcg, mag, d1,
    // d2): per item, booked price `staracena` and sold price `cena3`, the
    // quantity `kol` and the kind `dok`: the lines of its sales days (DP)
    // more than 0.1 from the booked price, and of its dispatch notes and
    // returns (isk, povK) with their price cena2; by item.
    data::Query Qdpkor;
    // A shop's discounted dispatch-note lines (kcg, mag, d1, d2): the note's
    // broj, data, faktura and the line's itemno, kol0, iznos01, ddvp,
    // iznos2, rabatp2; by the note's number.
    data::Query Qdpkor3;

private:
    void initCorrections();
    // ---- end of Corrections

    // ---- Reviews and trade books (retail/dm1_retail_reviews.cpp)
public:
    // Bills count by `dalifisk`: 0 every bill, 1 only bills sent to the
    // fiscal register (fisk) or typed in from a paper pad (nablok).
    //
    // The bill lines (iznos3 <> 0) of a shop's sales days of one date
    // (kcg, mag, data, dalifisk) with their bill, seller, partner and card,
    // by till, shift and bill; calculated platgot (cash part, not below 0),
    // fiskal ("Фискална", "На блок"), codlozeno and rabatp (the line's
    // discount, else the bill's).
    data::Query Qprdata2;
    data::DataSource DQprdata2{&Qprdata2};
    // The bills with a total of a shop's sales days of one date (kcg, mag,
    // data, dalifisk), by shift, till and bill; calculated platgot, storno
    // (a negative total), fiskal, nafisk and bezfisk (the total on or off
    // the register).
    data::Query Qprdata3;
    data::DataSource DQprdata3{&Qprdata3};
    // Per seller: the number of bills with a total, their sum and discounts
    // (kcg, mag, d1, d2, dalifisk).
    data::Query Qprdata4;
    data::DataSource DQprdata4{&Qprdata4};
    // A shop's movements per date (kcg, mag, d1, d2, dalifisk): vlez1
    // receipts, vlez2 price corrections, vlez3 goods sent into it, izlez1
    // bill lines, izlez2 its other issues; calculated saldo.
    data::Query Qprdata;
    data::DataSource DQprdata{&Qprdata};
    // A shop's turnover by kind and item (kcg, mag, d1, d2): quantities in
    // and out and the values booked, own lines and issues into the shop.
    data::Query Qprprom;
    data::DataSource DQprprom{&Qprprom};
    // The lines of a shop's price corrections (kcg, mag, d1, d2) and the
    // corrections' VAT and value sums.
    data::Query Qkrcena2;
    data::DataSource DQkrcena2{&Qkrcena2};
    data::Query Qkrcena3;
    data::DataSource DQkrcena3{&Qkrcena3};
    // The book of daily financial reports of a shop (kcg, mag, d1, d2,
    // kasa: the till, 0 every till): turnover and VAT per date and tariff
    // from fiscal bills, fiscalised issues and sales days without bills
    // (their lines summed per date and tariff), and per daily turnover
    // report and paper pad; calculated pr0..pr3, ddv0..ddv3,
    // ddv0_mk..ddv3_mk by tariff, imemes and izn_ddvmk2.
    data::Query Qdfi;
    data::DataSource DQdfi{&Qdfi};
    // The shop's sales days (kcg, mag) by date and till: only the daily
    // financial report number cbroj is entered; new rows and deletions are
    // refused without a word.
    data::Query Qpdfi;
    data::DataSource DQpdfi{&Qpdfi};
    // The analysis of all shops: the shops' codes in column order
    // (isize1..isize16), one row.
    data::MemTable Mcs3;
    static constexpr int kAnalysisShops = 16;

private:
    void initReviews();
    // ---- end of Reviews and trade books
};

} // namespace kovra::retail
