#pragma once
// The retail tab "Малопродажба" of the material-records window: the sales
// day of a shop and till, the bills of the day with their lines, and the
// direct charges of persons. The retail module builds it into the window's
// t_malop (goods cannot depend on retail); the window owns it.
//
// The tab's areas lay their controls into shared containers: dayBar (the
// shop, till, date and shift, the activation, the earlier days' lists) on
// top and the sub-pages of PageControl5 at fixed indices below it. Each
// sub-page has a vertical layout; the point-of-sale page starts with the
// strip posButtons (a horizontal layout) and its areas add below it.

#include "devices/dispatch.h"
#include "devices/fiscal_library.h"
#include "report/prepared.h"
#include "report/report.h"
#include "goods/f_vi.h"
#include "retail/corrections.h"
#include "retail/reviews.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales {
class Dm1Offers;
class Dm1Sales;
class OffersTab;
class OutgoingTab;
} // namespace kovra::sales


namespace kovra::retail {

class Dm1Retail;
class Dm6Retail;

// What a fiscal operation of the tab came to.
enum class FiscalDone {
    Refused,       // refused before anything went out (with or without a message)
    NothingSent,   // nothing to send, or the register did not take it
    Sent,
};

class RetailTab : public QObject {
    Q_OBJECT
public:
    RetailTab(goods::Tf_vi& vi, Dm1Retail& retail, Dm6Retail& dm6, goods::Dm1Goods& goods, goods::Dm1Items& items,
              shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, sales::Dm1Sales& sales);
    ~RetailTab() override;

    // Sub-pages of PageControl5.
    static constexpr int kSubPos = 0;       // "Малопродажба": the point of sale
    static constexpr int kSubCharges = 1;   // "Директно задолжување"
    static constexpr int kSubReviews = 2;   // "Прегледи"

    // The shared containers, top to bottom.
    QWidget* dayBar;
    QTabWidget* PageControl5;
    std::vector<QWidget*> subPages;   // subPages[i] is PageControl5's page i
    QWidget* posButtons;              // on the point-of-sale page: the bill commands

    // A control of the window: created with `args` and the window as
    // parent, objectName set to `name`.
    template <class W, class... Args>
    W* create(const char* name, Args&&... args)
    {
        W* w = new W(std::forward<Args>(args)..., &m_vi);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // A text of the window bound to `field` of `source`.
    ui::DBText* boundText(const char* name, data::DataSource* source, const char* field)
    {
        auto* t = create<ui::DBText>(name);
        t->setDataSource(source);
        t->setDataField(QLatin1String(field));
        return t;
    }

    // ---- Sales day and tab controls (retail/f_vi_retail.cpp)
public:
    // dayBar: the shop and till of the workstation (the session record,
    // locked until "Малопродажба" unlocks them), the date (the window's ME7)
    // and shift (Edit9), the activation, and the earlier days' lists.
    ui::DBEdit* DBEditShop = nullptr;       // comp.prod_mp
    ui::DBEdit* DBEditTill = nullptr;       // comp.kasa2
    QCheckBox* CheckPrevYear = nullptr;     // "Претходна година"
    QPushButton* Button43 = nullptr;        // "Активирај продажба"
    QLabel* LabelRetail = nullptr;          // "Малопродажба": unlocks the day choice
    QPushButton* ButtonPrevDays = nullptr;  // "Претходни продажби"
    ui::DBGrid* GridDays = nullptr;         // the shop's days (QPdata)
    ui::DBGrid* GridDayBills = nullptr;     // the chosen day's bills (Qdok3)
    // posButtons: the bill commands and the other-date marker.
    QPushButton* Button41 = nullptr;        // "Нова F7"
    QPushButton* Button42 = nullptr;        // "Фискална сметкa F8"
    QPushButton* Button114 = nullptr;       // "Врати се една сметка"
    QLabel* Image16 = nullptr;              // "Продавате под друга дата"
    // The day's parked bills (Qonwait), in front of the point of sale while
    // there are any, the day list is hidden and the point of sale enabled.
    ui::DBGrid* DBGrid85 = nullptr;
    // Its height for `rows` bills: 18 px a row and 23 more, 106 to 282.
    static int parkedBillsHeight(int rows);
    // After every refresh of Qonwait.
    void showParkedBills();

    // "Активирај продажба": the day chosen by the boxes found or created
    // with its bills open and a new or reused empty bill current; messages
    // for refused input, the price group checked.
    void Button43Click();
    // "Нова F7": the next bill of the open day.
    void Button41Click();
    // The open day's next bill (Dm1Retail::nextBill) and the tab made
    // ready for typing it.
    void nov_fisk();
    // "Малопродажба": the day choice locked or unlocked (administrators
    // and fiscal administrators), the activation enabled again.
    void LabelRetailClick();
    // "Претходни продажби": logged, the two lists shown or hidden.
    void ButtonPrevDaysClick();
    // A day clicked: its date and shift into the boxes.
    void GridDaysCellClick();
    // The lists' heights: shown 40 px, a title click toggles the taller one.
    static constexpr int kListLow = 40;
    static constexpr int kDaysHigh = 272;
    static constexpr int kBillsHigh = 549;

private:
    void buildDay();
    void dayChoiceChanged();
    void toggleHeight(ui::DBGrid* grid, int high);

public:
    // ---- end of Sales day and tab controls

    // ---- Bill and lines (retail/f_vi_retail_bill.cpp)
public:
    // DBGrid30's columns that the bill's rules move to or show.
    static constexpr int kColDescription = 2;   // "Дополнителен опис"
    static constexpr int kColQuantity = 6;      // "Количина"
    ui::DBGrid* DBGrid30 = nullptr;    // the entry grid: the current bill's lines
    ui::DBText* DBText63 = nullptr;    // "Сметка број"
    ui::DBText* DBText66 = nullptr;    // "Вкупно" before discounts
    ui::DBText* DBText67 = nullptr;    // the amount due
    ui::DBEdit* DBEdit34 = nullptr;    // "Платил F9"
    ui::DBText* DBText68 = nullptr;    // "За враќање"
    ui::DBText* DBText107 = nullptr;   // "Во готово"
    ui::DBEdit* DBEdit81 = nullptr;    // pieces out of a box
    ui::DBText* DBText172 = nullptr;   // pieces per box of the line's item
    // The turnover of loyalty card (kind, number) in DM6.Qkart_real, for a
    // client that keeps cards; closed without a card.
    void realizacija_karticka(const QString& vid_kart, int broj_kart);

private:
    QWidget* boxSale = nullptr;        // "F2", DBEdit81, "/", DBText172
    void buildBill();

public:
    // ---- end of Bill and lines

    // ---- Point of sale (retail/f_vi_retail_pos.cpp)
public:
    // DBGrid30's other columns the screen moves to.
    static constexpr int kColSearch = 0;       // "шифра, бар-код, име"
    static constexpr int kColColour = 4;       // "Боја"
    static constexpr int kColSize = 5;         // "Велич."
    static constexpr int kColDiscount = 7;     // "Попуст"
    static constexpr int kColPrice = 8;        // "Цена"
    // Where a pick of the shared item, OEM and partner lists goes
    // (Dm1Goods::kadebaraj): into the bill, or only shown with its stock.
    static constexpr int kPickIntoBill = 3;
    static constexpr int kPickShowOnly = 15;
    // The timers' intervals in ms.
    static constexpr int kNewLineDelay = 200;  // Timer2
    static constexpr int kNextBillDelay = 500; // Timer3, Timer5, Timer6
    static constexpr int kSlideTick = 100;     // Timer4
    static constexpr int kItemBoxWidth = 300;  // the item box at the right

    // Payment, marks and the seller.
    ui::DBEdit* DBEdit49 = nullptr;            // the card amount (platviza)
    QPushButton* Image15 = nullptr;            // the whole total on the card
    ui::DBEdit* DBEdit35 = nullptr;            // "Рабат" (grabat)
    ui::DBText* DBText146 = nullptr;           // "%": the bill's popust
    ui::DBCheckBox* DBCheckBox11 = nullptr;    // "Фискална"
    ui::DBCheckBox* DBCheckBox12 = nullptr;    // "Во готово"
    ui::DBCheckBox* DBCheckBox13 = nullptr;    // "Кредитна картичка"
    ui::DBCheckBox* DBCheckBox23 = nullptr;    // "На чекање F4"
    ui::DBCheckBox* DBCheckBox27 = nullptr;    // "На блокче"
    ui::DBCheckBox* DBCheckBox18 = nullptr;    // "Опис+"
    ui::DBEdit* DBEdit64 = nullptr;            // the mark of a bill on hold (masa)
    QPushButton* Image17 = nullptr;            // "Сметката се става на чекање"
    ui::DBLookupComboBox* DBLookupListBox1 = nullptr;   // the seller (Qprodavac)
    // The item box: search, the found item, its OEM numbers and stock.
    QLineEdit* Edit12 = nullptr;               // "Барај артикал"
    ui::DBText* DBText70 = nullptr;            // name
    ui::DBText* DBText71 = nullptr;            // code
    ui::DBText* DBText72 = nullptr;            // "Цена" of the shop's price group
    ui::DBText* DBMemo2 = nullptr;             // pasuva
    ui::DBText* DBEdit37 = nullptr;            // vozilo
    ui::DBGrid* DBGrid43 = nullptr;            // "OEM броеви"
    QPushButton* Button55 = nullptr;           // "Пренеси артикал"
    QPushButton* Button66 = nullptr;           // "OEM други"
    ui::DBText* DBText147 = nullptr;           // the line's colour
    ui::DBText* DBText148 = nullptr;           // the line's size
    QLabel* Label336 = nullptr;                // stock of the line's colour and size
    QPushButton* Image27 = nullptr;            // "Бои и величини на залиха"
    QPushButton* Image9 = nullptr;             // "Продажни информации за артикал"
    // Prices and discounts.
    QCheckBox* CheckBox7 = nullptr;            // "Може рабат"
    QWidget* Panel6 = nullptr;                 // the found item's prices and the group buttons
    ui::DBText* DBText117 = nullptr;           // cena1 .. cena5 of the found item
    ui::DBText* DBText118 = nullptr;
    ui::DBText* DBText119 = nullptr;
    ui::DBText* DBText120 = nullptr;
    ui::DBText* DBText121 = nullptr;
    QPushButton* Button285 = nullptr;          // "1" .. "5": every line from that price group
    QPushButton* Button286 = nullptr;
    QPushButton* Button287 = nullptr;
    QPushButton* Button288 = nullptr;
    QPushButton* Button289 = nullptr;
    QPushButton* Label496 = nullptr;           // "*": lines priced 0 priced again
    QPushButton* Label534 = nullptr;           // "Најбарани"
    ui::DBGrid* DBGrid154 = nullptr;           // the most-requested items (Qnajbarani)
    QPushButton* BitBtn5 = nullptr;            // "Бриши цела сметка"
    QPushButton* Image5 = nullptr;             // the tab's picture: activation, slides after a bill
    QTimer* Timer2 = nullptr;                  // a scanned quantity's new line
    QTimer* Timer3 = nullptr;                  // the next bill
    QTimer* Timer4 = nullptr;                  // the picture's slide
    QTimer* Timer5 = nullptr;                  // on hold
    QTimer* Timer6 = nullptr;                  // a held bill taken up
    // Set while the pointer is over "На чекање F4" (and by the mark box and
    // the on-hold picture): only then does Timer5 act.
    bool holdPointer = false;
    // The sliding picture's step (1 after every bill, up to 30).
    int slideStep = 1;
    static constexpr int kSlideHome = 415;
    static constexpr int kSlideEnd = 1228;

    // Keys of the grid and of the two close buttons (key release).
    void DBGrid30KeyUp(QKeyEvent* e);
    // Enter in the grid (key press); true when consumed.
    bool DBGrid30KeyPress(QKeyEvent* e);
    // Leaving a column of the grid: the typed text looked up.
    void DBGrid30ColExit();
    void DBGrid30ColEnter();
    void DBGrid30Exit();
    void DBGrid30Enter();
    void DBGrid30CellClick();
    // "Фискална сметкa F8": the bill closed with a fiscal receipt.
    void Button42Click();
    void Timer2Timer();
    void Timer4Timer();
    void Timer5Timer();
    void Timer6Timer();
    // On hold: the box clicked, the mark box left, the picture.
    void DBCheckBox23Click();
    void DBEdit64Exit();
    void Image17Click();
    void DBGrid85CellClick();
    // "Може рабат" applied as the box stands.
    void CheckBox7Click();
    // Every line priced from the item's price group `cg` (cena0..cena5,
    // other groups cena1); a line whose price there is 0 keeps its own.
    void postavi_ceni_dp(int cg);
    // A price of the found item (1..5) clicked: the current line's price.
    void priceClick(int cg);
    void Label496Click();
    // The bill's discount box left: every line priced again.
    void DBEdit35Exit();
    void Button55Click();
    void Label534Click();
    void DBGrid154CellClick();
    void Edit12Exit();
    void Image15Click();
    void DBLookupListBox1Click();
    void DBEdit81Exit();
    void Button114Click();
    void BitBtn5Click();
    void Image27Click();
    void Image9Click();
    void Button66Click();
    void Image5Click();
    // Queues the shop and every line's item of the current bill for the
    // stock rebuild, when the shop checks stock.
    void dodaj_nesred_DP();
    // The stock of one colour and size of an item in a warehouse; 0 when
    // any is empty or unknown.
    int Colorsize_zaliha(const QString& mag, const QString& itemno, const QString& isize, const QString& icolor);
    // The on-hold list read again (it shows itself while it has rows).
    void refreshOnHold();
    // The colour and size columns shown for a client that keeps them.
    void showColourColumns();
    // The grid focused in column `col`, editing, the cursor at the start.
    void focusGrid(int col = kColSearch);

protected:
    // The pointer over "На чекање F4", the close buttons' keys, the clicks
    // on the found item's prices.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPos();
    // A loyalty card's barcode typed into the first column: the card put on
    // the bill; true when its discount was applied, which ends the lookup.
    bool cardScanned(const QString& typed);
    int m_lastSearch = -1;   // the item search's result of the last lookup
    // The typed text of column 0 looked up (card, weight barcode, item
    // search); true when the lookup finished the line itself.
    bool lookUpTyped(const QString& typed);
    bool weightBarcode(const QString& typed);
    void itemSearchResult(int found);
    void showLineColourStock();
    // The selected column left for `col` with the rules of leaving and
    // entering a column; false when the rule of the column left moved on
    // by itself (to another column or line), which then stands.
    bool walkTo(int col);
    // Appends a line after the last one and selects column 0.
    void appendLine();
    // The current line saved when it is being edited; whether it was.
    bool saveLine();
    void saveBill();
    // A check box's click rule: the bill saved, then the focus.
    void markClicked(QWidget* next);
    void refreshMostRequested();

public:
    // ---- end of Point of sale

    // ---- Loyalty card (retail/f_vi_retail_card.cpp)
public:
    // The panel of the bill's loyalty card on the point-of-sale page, in
    // front of it and hidden until "Loyality card" opens it: the card's kind
    // (description, criterion, discount), its holder, its turnover
    // ("Промет"), the search box with "?", "+1" (the card register) and
    // "X0" (the card taken off the bill). A press on it drags it.
    QFrame* Panel10 = nullptr;
    QLabel* Label326 = nullptr;            // "Loyality card" (posButtons): opens or closes the panel
    ui::DBText* DBTextCardKind = nullptr;  // opis_kart
    ui::DBText* DBTextCardRule = nullptr;  // kriterium
    ui::DBText* DBTextCardDiscount = nullptr;   // popust
    ui::DBText* DBTextHolder = nullptr;    // kupuvac
    ui::DBText* DBTextPlace = nullptr;     // mesto
    ui::DBText* DBTextAddress = nullptr;   // adresa
    ui::DBText* DBTextPhone = nullptr;     // tel
    ui::DBText* DBTextTurnover = nullptr;  // "Промет": realizacija of Qkart_real
    QLabel* Label329 = nullptr;            // "X": closes the panel
    QLineEdit* Edit48 = nullptr;           // card number, holder's words, phone
    QPushButton* Button188 = nullptr;      // "?"
    QPushButton* Button189 = nullptr;      // "+1"
    QPushButton* Button190 = nullptr;      // "X0"
    // The search's result list (Qkart_poime), in front of the page.
    ui::DBGrid* DBGrid115 = nullptr;
    static constexpr int kCardPanelHeight = 220;
    static constexpr int kCardListHeight = 426;
    static constexpr int kCardCorner = 25;

    // Shown: 220 px high, in front, "Може рабат" ticked, the corners
    // rounded, and for a bill without a card the search box with the
    // focus. Shown or hidden, the card's turnover follows the bill's card.
    void Label326Click();
    void Label329Click();
    void Button188Click();
    // The card register of the main window.
    void Button189Click();
    // The card and its discount taken off the bill, every line priced again.
    void Button190Click();
    void Edit48Enter();
    // The search box left with text: the card found put on the bill, else
    // the list shown, else "Нема избор !".
    void Edit48Exit();
    // Enter moves the focus on, Shift+Enter back; true when consumed.
    bool Edit48KeyPress(QKeyEvent* e);
    void DBGrid115CellClick();
    void DBGrid115TitleClick();
    void Panel10MouseDown(QMouseEvent* e);
    // The card (kind, number) put on the current bill and saved; with a
    // valid card whose kind grants a discount, the discount becomes the
    // bill's and every line is priced again. True when the discount was
    // applied.
    bool putCard(const QString& vid_kart, int broj_kart);

private:
    void buildCard();
    // The bill's card (kind, number); empty and 0 without a bill.
    std::pair<QString, int> billCard() const;
    // Qkarticka_broj1 on the current bill's card (`force`: read again even
    // when it already stands on that card).
    void followBillCard(bool force = false);
    std::pair<QString, int> m_cardShown{QString(), 0};
    QPoint m_cardGrab;   // where the drag of Panel10 stands

public:
    // ---- end of Loyalty card

    // ---- Order tickets (retail/f_vi_retail_ticket.cpp)
public:
    QPushButton* Button215 = nullptr;      // "F6": order ticket, then "Нова F7"
    QPushButton* Button231 = nullptr;      // "F5+f": order ticket, then "Фискална сметкa F8"
    void Button215Click();
    void Button231Click();
    // The current bill's order ticket: f_reps' Mtemp gets the waiter, the
    // bill's number and the time; in the developer mode frxRQtext is shown
    // on screen and false comes back, else frxRQtext2 is printed through
    // ticketPrinter. False after a message when it could not be printed.
    bool orderTicket();
    // Prints a ticket without the print dialog (the default printer);
    // false when it could not. Tests put another.
    std::function<bool(const report::PreparedReport&)> ticketPrinter;
    // The session's developer mode (the main window's nolimit). Tests put
    // another.
    std::function<bool()> developerMode;
    static inline const QString kTicketNotPrinted =
        QStringLiteral("Нарачката не може да се испечати, сметката не е затворена !");

private:
    void buildTicket();

public:
    // ---- end of Order tickets

    // ---- Direct charges (retail/f_vi_retail_charges.cpp)
public:
    QLabel* Label_charges = nullptr;   // "Почетни салда, директни финансии и прегледи "
    ui::DBGrid* DBGrid42 = nullptr;    // the direct charges (Qdok3b)
    // The partner whose short code is `kod` made current (DM1.Qfirmi): 1;
    // 0 for an empty code, an unknown one or a partner number not above 0.
    int baraj_firkod(const QString& kod);
    // Leaving a column of DBGrid42: the search text of "Барај лице" finds
    // the row's partner (by short code, else through the partner list),
    // leaving another column empties it; the current partner follows the
    // row's.
    void DBGrid42ColExit();
    // The current partner follows the clicked row's.
    void DBGrid42CellClick();

private:
    void buildCharges();
    // "Барај лице" left with `typed`.
    void chargeSearch(const QString& typed);

public:
    // ---- end of Direct charges

    // ---- Fiscal receipt (retail/f_vi_retail_fiscal.cpp)
public:
    // "Попуст на сметка" on the point-of-sale page: hidden until the page's
    // "Може рабат" shows it; shown and ticked, a line without a small-price
    // discount goes to the register at its old price with the combined
    // discount.
    QCheckBox* CheckBox114 = nullptr;
    // Sends the current bill (Qdok3 with its lines Qpblok) to the
    // workstation's register by its kind (comp.vidfisk): the regular
    // receipt, then the void one. True when the bill counts as fiscalised
    // (sent now, or before); false, after a message, when nothing was
    // sent: cash above the limit, an unknown kind, too many lines, a
    // refused or unanswered receipt, a file or program that failed, an
    // earlier unanswered receipt the register does not account for. A void
    // receipt failing after its regular one was taken is shown and logged,
    // and the bill still counts as sent. A bill whose earlier attempt got
    // no answer but printed counts as sent without printing again.
    bool smetka_na_fisk();
    // Cash above 61500 is refused (61500 itself passes).
    static bool stop_fiskalna(qint64 amount);
    // The fiscal library of the kinds "S" and "S5": the line driver unless
    // a test puts another one (nullptr puts the driver back).
    void setFiscalLibrary(devices::FiscalLibrary* library);

    static inline const QString kCashLimit = QStringLiteral(
        "Излегувате надвор од дозволениот лимит за готовинско плаќање, сметката треба да се плати преку банка !");
    static inline const QString kAlreadySent = QStringLiteral("Smetkata e veke fiskalizirana !");
    static inline const QString kOutsideVatVoid = QStringLiteral("Не ддв обврзник, сторно сметка");

private:
    void buildFiscal();
    std::unique_ptr<devices::FiscalLibrary> m_driver;
    devices::FiscalLibrary* m_fiscalLibrary = nullptr;

public:
    // ---- end of Fiscal receipt

    // ---- Bill confirmation and deferred bills (retail/f_vi_retail_partner.cpp)
public:
    // The partner panel of the point-of-sale page, in front of it, hidden
    // until "Сметкопотврда" or postavi_dok3fin shows it; a press drags it.
    QLabel* Label143 = nullptr;            // "Сметкопотврда" (posButtons)
    QFrame* Panel1 = nullptr;
    ui::DBEdit* DBEdit31 = nullptr;        // the bill's firma
    ui::DBText* DBText65 = nullptr;        // fir_ime
    ui::DBEdit* DBEdit32 = nullptr;        // opis1
    ui::DBEdit* DBEdit33 = nullptr;        // opis2
    ui::DBText* DBText89 = nullptr;        // "Обврска": saldo of Qdok3fin2
    QLineEdit* Edit10 = nullptr;           // partner search: short code, number, name
    ui::DBCheckBox* DBCheckBox14 = nullptr;   // "Ќе се фактурира" (odlozeno)
    QPushButton* Button46 = nullptr;       // "Сметка"
    QPushButton* Button129 = nullptr;      // "Сметка x2"
    QPushButton* Button65 = nullptr;       // "Преглед"
    QPushButton* Button67 = nullptr;       // "Картица"
    QPushButton* Button277 = nullptr;      // "Во фактура"
    static constexpr int kPartnerPanelHeight = 115;
    static constexpr int kPartnerPanelWidth = 760;

    void Label143Click();
    void Panel1MouseDown(QMouseEvent* e);
    // Qdok3fin2 reopened on the bill's partner at the workstation's shop
    // and the panel shown.
    void postavi_dok3fin();
    // Left: a short code sets the bill's partner; other text searches
    // (a partner's number only makes it current, hits are listed for a
    // pick into the bill, none: "Не постои избор"); then postavi_dok3fin.
    void Edit10Exit();
    bool Edit10KeyPress(QKeyEvent* e);
    void DBCheckBox14Click();
    // "Сметка": frxRsmetka shown, then the choice how the bill is closed.
    void Button46Click();
    // "Сметка x2": frxRsmet2 (the lines grouped, two copies), then the choice.
    void Button129Click();
    // "Преглед": the balances of all partners of the shop.
    void Button65Click();
    // "Картица": the bill partner's deferred bills with a running balance.
    void Button67Click();
    // "Во фактура": refused with a message for a bill without partner,
    // without lines or already fiscalised; else the bill becomes an
    // outgoing invoice (Dm1Retail::billToInvoice), the next bill is made
    // current and invoiceShown runs.
    void Button277Click();
    // The prints, laid out.
    report::PreparedReport layOutSmetka();
    report::PreparedReport layOutSmet2();
    report::PreparedReport layOutBalances();
    report::PreparedReport layOutPartnerCard();
    // How the bill is closed after a confirmation (Tf_posmetkopotvrda's
    // fisiline); tests put another.
    std::function<int()> closeChoice;
    // The outgoing tab brought forward on the new invoice (the module sets it).
    std::function<void()> invoiceShown;

    static inline const QString kTitleConfirmation = QStringLiteral("СМЕТКОПОТВРДА");
    static inline const QString kTitleDispatch = QStringLiteral("ИСПРАТНИЦА");
    static inline const QString kToBeInvoiced = QStringLiteral("Сметката ќе се ФАКТУРИРА !");
    static inline const QString kNotPaidToBeInvoiced = QStringLiteral("Сметката не е платена, ќе се ФАКТУРИРА !");
    static inline const QString kPaidInCash = QStringLiteral("Сметката е платена во ГОТОВО!");

private:
    void buildPartner();
    void showPartnerPanel();
    void closeAsChosen();
    report::Report retailLayout(const QString& name);
    void showReport(report::PreparedReport pages, const QString& name);
    QPoint m_partnerGrab;

public:
    // ---- end of Bill confirmation and deferred bills

    // ---- Cash invoice, balancing amounts and the register's reports (retail/f_vi_retail_register.cpp)
public:
    // The page "Прегледи": the balancing amounts (0 %, 5 %, 18 %, 10 %).
    QLineEdit* Edit51 = nullptr;
    QLineEdit* Edit52 = nullptr;
    QLineEdit* Edit53 = nullptr;
    QLineEdit* Edit87 = nullptr;
    QPushButton* Button209 = nullptr;      // "Пушти низ фискален износ за порамнување"
    // The register's reports of the page.
    QCheckBox* CheckBox79 = nullptr;       // "Може нулирање на каса"
    QPushButton* Button51 = nullptr;       // daily report, enabled while CheckBox79 is ticked
    QPushButton* Button52 = nullptr;       // control report
    QLineEdit* Edit13 = nullptr;           // service money, copied into Edit11
    QPushButton* Button53 = nullptr;
    QLineEdit* Edit59 = nullptr;           // short report dates (ddMMyy), copied into Edit27, Edit28
    QLineEdit* Edit60 = nullptr;
    QPushButton* Button216 = nullptr;      // short report
    QPushButton* Button217 = nullptr;      // "Подеси време"
    QPushButton* Button250 = nullptr;      // "Тест COM"
    ui::DBText* DBText159 = nullptr;       // comp.vidfisk
    ui::DBText* DBText160 = nullptr;       // comp.port
    QListWidget* ListBox2 = nullptr;       // the serial ports
    // The sub-tab "Фискален" of the outgoing tab (installOutgoing).
    ui::DBEdit* DBEdit68 = nullptr;        // the card part tros6
    ui::DBText* DBTextPlatgot = nullptr;   // "Во готово"
    QPushButton* Image20 = nullptr;        // the whole amount on the card
    QPushButton* Button47 = nullptr;       // "На фискален"
    QPushButton* Button48 = nullptr;       // daily report with zeroing
    QPushButton* Button49 = nullptr;       // control report
    QLineEdit* Edit11 = nullptr;           // service money amount
    QPushButton* Button50 = nullptr;       // "Службени пари"
    QLineEdit* Edit27 = nullptr;           // short report from, to (ddMMyy)
    QLineEdit* Edit28 = nullptr;
    QPushButton* Button110 = nullptr;      // "Скратен фин. ddMMyy"

    // The sub-tab "Фискален" added to the outgoing tab's PageControl1.
    void installOutgoing(sales::OutgoingTab& out);
    // The offers tab's sale at the till connected to sellOffer.
    void installOffers(sales::OffersTab& offers);
    // The current offer's lines into the current bill (retail/offerbill.h):
    // the tab brought forward, the day activated first when none is open
    // and the bill waiting to become current made current at once; a
    // refusal is told, a sale ends with "Ok" and the lines grid focused.
    void sellOffer(sales::Dm1Offers& offers);
    // The tab brought forward for a sale another window types into the
    // bill: the day activated first when none is open and the bill waiting
    // to become current made current at once.
    void readyBill();
    // Button47 and the header's "Фискална" shown only for the kinds isk,
    // povK, DP, is2k, fnod, avf on a workstation with a device kind.
    void fiscalVisibility();
    void Image20Click();
    void DBEdit68Exit();
    // "На фискален": the outgoing document's lines as receipts (the kind's
    // sign decides regular or void), card tros6 and cash the rest; marked
    // fisk = 1 only when the register took it.
    FiscalDone Button47Click();
    // The four balancing amounts as single lines; the boxes set to "0".
    FiscalDone Button209Click();
    FiscalDone Button48Click();    // daily report with zeroing
    FiscalDone Button49Click();    // control report
    FiscalDone Button50Click();    // service money (Edit11)
    FiscalDone Button110Click();   // short report (Edit27, Edit28)
    FiscalDone Button217Click();   // the register's clock
    void Button250Click();         // COM test
    FiscalDone Button51Click();    // daily report, then CheckBox79 cleared
    void CheckBox79Click();
    FiscalDone Button52Click();
    FiscalDone Button53Click();
    // The workstation's serial ports; tests put another.
    std::function<QStringList()> serialPorts;

    static inline const QString kNothingToRegister =
        QStringLiteral("Документот нема ставки за фискалниот апарат: ништо не е испратено.");
    static inline const QString kNotWholeNumber =
        QStringLiteral("Износот мора да биде цел број: ништо не е испратено.");
    static inline const QString kBadShortDates = QStringLiteral(
        "Датумите на скратениот извештај се пишуваат како ddMMyy (на пр. 010325): ништо не е испратено.");

private:
    void buildRegister();
    devices::FiscalDispatch dispatch();
    FiscalDone registerReport(const devices::ReportRequest& request);
    sales::OutgoingTab* m_outgoing = nullptr;

public:
    // ---- end of Cash invoice, balancing amounts and the register's reports

    // ---- Retail corrections (retail/f_vi_retail_corrections.cpp)
public:
    // The shop list, the source box, the two choices and the six buttons
    // laid onto the page "Прегледи"; the operations read the stock
    // movements of `reports`.
    void installCorrections(goods::Dm1GoodsReports& reports);
    ui::DBGrid* DBGrid32 = nullptr;        // the shops (Dm1Retail::Qprodav)
    QLineEdit* Edit31 = nullptr;           // the source warehouse, "М1" at first
    QCheckBox* CheckBox19 = nullptr;       // "замени ги старите корекции"
    QCheckBox* CheckBox41 = nullptr;       // "Земи количина иако нема на залиха"
    QPushButton* Button56 = nullptr;       // price corrections per day
    QPushButton* Button224 = nullptr;      // one price correction for the period
    QPushButton* Button258 = nullptr;      // levelling of discounted dispatch notes
    QPushButton* Button227 = nullptr;      // financial balancing up to D2
    QPushButton* Button119 = nullptr;      // negative stock filled from the source
    QPushButton* Button279 = nullptr;      // the shop filled with what it sold
    // The handlers: nothing for an operator "без финансии" (r12), except
    // the financial balancing; an unreadable period, no shop chosen or a
    // message of the operation is shown; the documents formed.
    QStringList Button56Click();
    QStringList Button224Click();
    QStringList Button258Click();
    QStringList Button227Click();
    QStringList Button119Click();
    QStringList Button279Click();
    RetailCorrections* corrections() const { return m_corrections.get(); }

    static inline const QString kBadPeriod =
        QStringLiteral("Периодот Од - До не е исправен датум: внесете ги датумите како dd-MM-yyyy.");
    static inline const QString kNoShop = QStringLiteral("Изберете продавница во листата на продавници.");

private:
    enum class Finance { Silenced, Always };
    QStringList runCorrection(Finance finance, const std::function<CorrectionOutcome(const CorrectionChoice&)>& run);
    std::unique_ptr<RetailCorrections> m_corrections;

public:
    // ---- end of Retail corrections

    // ---- Reviews and trade books (retail/f_vi_retail_reviews.cpp)
public:
    // The reviews' and books' controls laid onto the page "Прегледи" and
    // the page "Дневен промет" added after it; `reports` holds the books'
    // datasets and the product groups.
    void installReviews(goods::Dm1GoodsReports& reports);
    QPushButton* Label124 = nullptr;       // "Од": 1 January .. today
    QPushButton* Label125 = nullptr;       // "До": today .. today
    QCheckBox* CBf8 = nullptr;             // "F7+F8": every bill counts
    QCheckBox* CheckBox95 = nullptr;       // "во Excel"
    QCheckBox* CheckBox18 = nullptr;       // the analysis takes every product group
    QLineEdit* Edit68 = nullptr;           // the till of KDFI, 0 every till
    ui::DBEdit* DBEdit78 = nullptr;        // "Д.Ф.И.": the current sales day's report number
    QPushButton* Button105 = nullptr;      // "Дневна реализација"
    QPushButton* Button116 = nullptr;      // "Дневни сметки"
    QPushButton* Button59 = nullptr;       // "Преглед по дати"
    QPushButton* Button60 = nullptr;       // "Промет за период"
    QPushButton* Button247 = nullptr;      // "Продажба - вид и ддв"
    QPushButton* Button103 = nullptr;      // "Печати документи Корекции за период"
    QPushButton* Button208 = nullptr;      // "Анализа P1, P2..."
    QPushButton* Button57 = nullptr;       // "Евиденција во трговија ЕТ"
    QPushButton* Button58 = nullptr;       // "Картица по документи"
    QPushButton* Button54 = nullptr;       // "Евиденција за трговски услуги ЕТУ"
    QPushButton* Button87 = nullptr;       // "Книга на дневен финансиски извештај КДФИ-01"
    // The page "Дневен промет".
    QWidget* TabSheet61 = nullptr;
    ui::DBGrid* DBGrid122 = nullptr;       // the shops (Qprodav)
    ui::DBGrid* DBGrid123 = nullptr;       // the shop's daily turnover reports (Qdnpr)
    ui::DBGrid* DBGrid152 = nullptr;       // the shop's sales days (Qpdfi): only "ДФИ" is entered
    QPushButton* Label346 = nullptr;       // "*": every report saved again
    QPushButton* Image36 = nullptr;        // "Поврзани документи со дневен промет"
    void Label124Click();
    void Label125Click();
    // The reviews and books: nothing for an operator "без финансии" (r12);
    // a period that is not a date, or "До" before "Од", gives a message.
    // Whether the review was shown (or its workbook written).
    bool Button105Click();
    bool Button116Click();
    bool Button59Click();
    bool Button60Click();
    bool Button247Click();
    bool Button103Click();
    // The analysis: administrators only, whatever "без финансии" says.
    bool Button208Click();
    bool Button57Click();
    bool Button58Click();
    bool Button54Click();
    bool Button87Click();
    // The shop chosen on "Дневен промет": its reports and sales days, both
    // on their last row.
    void DBGrid122CellClick();
    // Every daily turnover report saved again, so its derived columns are
    // worked out anew.
    void Label346Click();
    // The document store on the current daily turnover report.
    void Image36Click();
    // "Д.Ф.И." left: the number saved into the sales day.
    void DBEdit78Exit();
    RetailReviews* reviews() const { return m_reviews.get(); }
    // The path of the last workbook written ("во Excel").
    QString lastWorkbook;

    static inline const QString kPeriodOrder =
        QStringLiteral("Датумот „До“ е пред датумот „Од“: внесете исправен период.");

private:
    std::optional<ReviewChoice> reviewChoice(bool silenced);
    bool showReview(bool silenced, const std::function<bool(const ReviewChoice&)>& open,
                    const std::function<report::PreparedReport()>& print, const QString& name);
    bool writeWorkbook(const office::Workbook& wb, const QString& fileName);
    void buildDailyTurnover();
    std::unique_ptr<RetailReviews> m_reviews;

public:
    // ---- end of Reviews and trade books

protected:
    goods::Tf_vi& m_vi;
    Dm1Retail& m_retail;
    Dm6Retail& m_dm6;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    sales::Dm1Sales& m_sales;
};

} // namespace kovra::retail
