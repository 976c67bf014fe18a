#pragma once
// The offers and orders tab "Порачки-понуди " of the material-records
// window: the kinds and document lists, the switches, "Нова" and the number
// box, the header boxes, the searches, the lines grid with its delivery plan,
// the sub-tabs around the current document and the two pop-up menus. The
// tab is built into the window's t_komercija by the offers module and owned
// by the window; it owns the deferred recalculation of the lines.
//
// The tab owns the web-shop exchange once the goods reports are attached:
// its page in the "web" sub-tab and the panel "WEB Нарачки".

#include "books/docstore.h"
#include "goods/f_vi.h"
#include "sales/f_vi_offers_data.h"
#include "sales/forming.h"
#include "sales/minimum.h"
#include "sales/offerprint.h"
#include "sales/reservations.h"
#include "shell/subsystem.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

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
class OffersDeferred;
class LineTextPanel;
class OutgoingTab;
class WebOrdersPanel;
class WebShop;
class WebTasksPage;

class OffersTab : public QObject {
    Q_OBJECT
public:
    OffersTab(goods::Tf_vi& vi, Dm1Offers& offers, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
              shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger);
    ~OffersTab() override;

    OffersTabData& work() { return *m_work; }
    OffersDeferred& deferred() { return *m_deferred; }

    // Sub-tabs of PageControl6 at fixed indices (the orders view brings the
    // currency page forward for the foreign kinds).
    static constexpr int kSubExtra = 0, kSubPrevious = 1, kSubCurrency = 2, kSubBuyerOrders = 3, kSubWeb = 4;
    QTabWidget* PageControl6;

    // ---- Printing (sales/f_vi_offers_print.cpp)
    // The current document on its layout (offerprint.h) after the header is
    // saved: mode 1 on screen ("Печати"), mode 4 as a PDF; "@Мail" writes
    // the PDF and fills the mail window.
    void pecati_prof(int mode);
    void mailOfferClick();
    QCheckBox* CheckBox49;      // "proforma" (the English offer's title)
    QCheckBox* CheckBox64;      // "Поврз.кл": the letterhead of the linked client
    QLineEdit* Edit71;          // the letterhead's client number
    QCheckBox* CBpecat2;        // "печат и потпис" (on "Дополнителни")

    // ---- Web-shop exchange (sales/f_vi_offers_web.cpp)
    // The "web" sub-tab page the web-shop exchange fills, and its showing.
    QWidget* webPage = nullptr;
    std::function<void()> webPageShown;
    // A web-shop order taken over into an order of the current kind.
    WebTakeOver takeOverWebOrder(const WebOrder& order, const std::vector<WebOrderItem>& items);
    // The exchange over the goods reports: the task page in the "web"
    // sub-tab, the panel "WEB Нарачки" over the tab, the daily run started
    // for every client-year made active (stopped before), the send after
    // every stock-cache rebuild while the window's webapi is set.
    void attachWebShop(goods::Dm1GoodsReports& reports);
    WebShop* webShop() const { return m_webShop.get(); }
    WebTasksPage* webTasks = nullptr;
    WebOrdersPanel* PanelWebOrders = nullptr;
    // The panel's current order (MOrders1 with its Morders2 items) taken
    // over; it leaves the panel, which closes after the last one.
    void takeOverCurrentWebOrder();
    // The material records opened on the session's client-year: the web
    // tasks read again, API mode or the daily run chosen.
    void startWebShop();

    // The pick code of the window's partner and item lists into this tab
    // (the offer header's partner, the current offer line's item).
    static constexpr int kPickCode = 12;

    // ---- Switches, number, lists
    QCheckBox* CheckBox20;      // "Може промени"
    QCheckBox* CheckBox21;      // "Може нов"
    QPushButton* Button88;      // "Нова"
    QLineEdit* Edit19;          // the number
    void Button88Click();
    void Edit19Exit();
    ui::DBGrid* DBGrid69;       // kinds
    ui::DBGrid* DBGrid31;       // documents (hidden until BitBtn6)
    QPushButton* BitBtn6;       // "Листа на сите документи"
    void DBGrid69CellClick();
    void DBGrid69TitleClick();
    void BitBtn6Click();
    void DBGrid31CellClick();

    // ---- Header boxes
    ui::DBEdit *DBEdit39, *DBEdit71, *DBEdit42, *DBEdit40, *DBEdit60, *DBEdit41, *DBEdit44, *DBEdit76, *DBEdit45,
        *DBEdit54, *DBEdit55, *DBEdit43;
    ui::DBText* DBText101;      // the partner's name
    ui::DBText* DBText100;      // vkup3: "Рекалкулирај цени со ддв"
    QLabel* Label237;           // "Раб.налог" / "Тендер бр."
    ui::DBCheckBox *DBCheckBox19, *DBCheckBox25, *DBCheckBox26, *DBCheckBox29;
    ui::DBLookupComboBox* DBLookupComboBox4;   // the line's supplier nb2 (plpor)
    QPushButton* ButtonPon;     // "Печати"
    QPushButton* Label269;      // "@Мail"
    QPushButton* Button94;      // "<": the buyer's order number
    void Button94Click();

    // ---- Searches
    QLineEdit* Edit22;          // "барај проф."
    ui::DBGrid* DBGrid65;
    QLineEdit* Edit20;          // "барај ф."
    void Edit22Exit();
    void Edit20Exit();
    void DBGrid65CellClick();

    // ---- Lines grid
    ui::DBGrid* DBGrid64;
    static constexpr int kColumns = 33;
    QCheckBox* CheckBox105;     // "Барај ако има цена": the item search in the header's price group
    // "Барај" left with a text: the item search of the header's warehouse;
    // one item goes into the line, several open the window's lists.
    void searchLine(const QString& typed);
    void DBGrid64CellClick(int col);
    void DBGrid64Exit();
    void DBGrid64DrawCell(int row, int col, ui::CellStyle& style);
    // The view of the kind, with the two "Сокри кол" boxes (the quantities
    // and prices, the stock and delivery columns hidden).
    QCheckBox* CheckBox106;     // "Сокри кол 1"
    QCheckBox* CheckBox107;     // "Сокри кол 2"
    void vidlivost6();
    // The current reserved order line (`source`, the reservations' lines
    // list) copied into the current outgoing document's lines.
    void pren_pon3(data::Dataset& source);

    // ---- Sub-tabs
    void setCurrency(const QString& code, const QString& symbol);
    QLineEdit* Edit93;          // "Трансфер во број"
    void Label522Click();
    ui::DBGrid* DBGrid66;       // previous prices
    void DBGrid66DblClick();
    ui::DBGrid* DBGrid70;       // buyer's orders
    void DBGrid70DblClick();

    // ---- Item, line-text, archive and operator controls (sales/f_vi_offers_side.cpp)
    QPushButton* Button262;     // "OEM други": the current item's alternatives
    QPushButton* Button282;     // "text": the line text panel
    LineTextPanel* Panel19;     // the current line's descrplus
    QToolButton* Image12;       // "Продажни информации за артикал"
    QToolButton* Image26;       // "Бои и величини на залиха"
    QToolButton* Image35;       // "Поврзани фајлови со овој документ"
    ui::DBText* DBText152;      // the responsible operator kmc_ime
    ui::DBGrid* DBLookupListBox4;   // the operators a click on DBText152 lists
    ui::DBGrid* DBGrid150;      // service jobs found (Qnajservis)
    ui::DBLookupComboBox* DBLookupComboBox6;   // "Овластено лице" (ovl)
    ui::DBEdit* DBEdit_sm12;    // "Сметка во профакт. 012"
    void Button262Click();
    void Button282Click();
    void Label_panel19Click();
    void Image12Click();
    void Image26Click();
    void Image35Click();
    void DBText152Click();
    void DBLookupListBox4Click();
    // The service jobs of the workstation's shop matching `typed` in
    // DBGrid150; none: "Не постои избор".
    void showServiceSearch(const QString& typed);
    void DBGrid150CellClick();
    // The document archive's link of the shown document (empty without one).
    books::DocLink archiveLink() const;

    // ---- Menus
    QMenu* Menu_p1;
    QMenu* Menu_p2;
    void N28Click();            // "Нов документ"
    void N30Click();            // "Бриши го документот !!!"
    void N31Click();            // "Сите документи за фирмата"
    void N23Click();            // "Селектирај ги сите редови"
    void N25Click();            // "Бриши ги селектираните редови !!!"

    // ---- Forming documents from the order (sales/f_vi_offers_forming.cpp)
    // Sub-tab "Влез-Излез" (appended to PageControl6).
    int kSubForming = -1;
    std::unique_ptr<OrderForming> forming;
    ui::DBEdit* DBEdit_ecd = nullptr;      // "Поврзан документ" (ECD)
    ui::DBEdit* DBEdit_nfakt = nullptr;    // "Фактура" (nfakt)
    QRadioButton *RadioButton47 = nullptr, *RadioButton48 = nullptr, *RadioButton49 = nullptr,
                 *RadioButton50 = nullptr, *RadioButton51 = nullptr, *RadioButton52 = nullptr,
                 *RadioButton53 = nullptr;
    QPushButton* Button104 = nullptr;      // "Формирај материјален документ"
    QPushButton* Button149 = nullptr;      // the supplier receipt
    QPushButton* Button150 = nullptr;      // the issue in the set kind
    QPushButton* Button219 = nullptr;      // the transfer of the confirmed quantities
    QPushButton* Button221 = nullptr;      // "Листа на неиспорачани нарачки"
    QPushButton* Button292 = nullptr;      // "web orders"
    QPushButton* Button192 = nullptr;      // "Понуда во Малопродажба"
    ui::DBGrid* DBGrid126 = nullptr;       // the undelivered shop orders
    // Forms by the radio choice.
    void Button104Click();
    void Button149Click();
    void Button150Click();
    void Button219Click();
    // The undelivered list shown or hidden; a row's order made current.
    void Button221Click();
    void DBGrid126CellClick();
    void Button292Click();
    // The offer sold at the till ("Малопродажба", "Понуда во Малопродажба"):
    // the retail tab's, which connects it; until then the choice and the
    // button stay disabled.
    void connectRetail(std::function<void(Dm1Offers&)> sell);
    void Button192Click();
    // The formed document's result: its message, or the tab it was formed
    // on brought forward with "Ok".
    void formed(const OrderForming::Formed& f, int page);

private:
    void buildForming();
    std::function<void(Dm1Offers&)> m_sellAtTill;

public:
    // ---- end of Forming documents from the order

    // ---- Reservations on the outgoing tab (sales/f_vi_offers_reservations.cpp)
    // The outgoing sub-tabs "Резерв." and "Порачки" work with the offers
    // and orders: this tab builds them on the outgoing tab once both exist.
    void attachOutgoing(OutgoingTab& outgoing);
    std::unique_ptr<Reservations> reservations;
    QLabel* Label303 = nullptr;       // "Резервации": the lists refreshed
    ui::DBGrid* DBGrid107 = nullptr;  // "Резервирано за овој купувач или налог"
    QLabel* Label304 = nullptr;       // "Ослободи од Резервација !!!" (own)
    QLabel* Label305 = nullptr;       // "Превземи селекција"
    QLabel* Label537 = nullptr;       // "Превз. сите"
    ui::DBGrid* DBGrid108 = nullptr;  // "Други резервации"
    QLabel* Label341 = nullptr;       // "Ослободи од Резервација !!!" (others)
    QPushButton* Button90 = nullptr;  // "Рефреш"
    QPushButton* Button91 = nullptr;  // "Пренеси артикли"
    QPushButton* Button92 = nullptr;  // "Поништи резервација"
    ui::DBGrid* DBGrid67 = nullptr;   // the undelivered reservations (Qpon2)
    ui::DBGrid* DBGrid68 = nullptr;   // their lines (Qpon3)
    void releaseReservations(bool own);
    void takeReservedRows(bool all);
    // A reservation of either list shown on this tab.
    void showReservationOf(const data::Dataset& list);
    void Button90Click();
    void Button91Click();
    void Button92Click();
    void DBGrid67CellClick();
    void DBGrid67TitleClick();
    void DBGrid68CellClick();
    void DBGrid68DblClick();

private:
    OutgoingTab* m_outgoing = nullptr;

public:
    // ---- end of Reservations on the outgoing tab

    // ---- Minimum stock, purchases and service jobs (sales/f_vi_offers_service.cpp)
    // Sub-tabs "Минимални", "Набавки" and "Сервис" (appended to PageControl6).
    int kSubMinimum = -1, kSubPurchases = -1, kSubService = -1;
    std::unique_ptr<MinimumStock> minimum;
    QPushButton* Button134 = nullptr;   // "Рефреш": the order's warehouse
    QPushButton* Button136 = nullptr;   // "Печати"
    QPushButton* Button137 = nullptr;   // "Сите"
    ui::DBGrid* DBGrid77 = nullptr;
    void Button134Click();
    void Button136Click();
    void Button137Click();
    void DBGrid77CellClick();
    void DBGrid77DblClick();
    QPushButton* Button145 = nullptr;   // "Освежи"
    QPushButton* Button146 = nullptr;   // "Пренеси селекција"
    ui::DBGrid* DBGrid80 = nullptr;     // "Претходни набавки од фирма"
    void Button145Click();
    void Button146Click();
    void DBGrid80CellClick();
    void DBGrid80DblClick();
    // "Сервис": the job's reception data, its prints and its closing.
    QPushButton* Button270 = nullptr;   // "Потврда за Прием"
    QPushButton* Button276 = nullptr;   // "Прием и спец."
    QCheckBox* CheckBoxStorage = nullptr;   // the storage-fee notice (ticked)
    QPushButton* Button271 = nullptr;   // "Завршена услуга"
    QPushButton* Button272 = nullptr;   // "Во фактура"
    QPushButton* Button273 = nullptr;   // "Во малопродажба"
    QLabel* Label501 = nullptr;         // "Завршен": a double click clears the date
    QLineEdit* Edit80 = nullptr;        // the search of the workstation shop's jobs
    void Button270Click();
    void Button276Click();
    // An open job finished now (dfak, fl4, fl5), then the job printed.
    void Button271Click();
    void Button272Click();
    void Button273Click();
    void Label501DblClick();
    void Edit80Exit();

private:
    void buildService();
    void showReception(OfferPrinter::Reception kind);

public:
    // ---- end of Minimum stock, purchases and service jobs

    // ---- Colours and sizes (sales/f_vi_offers_colours.cpp)
public:
    // Sub-tab "Бои и велич." (appended to PageControl6): the current order
    // line's colour rows (Dm1Offers::Qprof_cs) under the sizes of its item's
    // size group, its total fa and the note to the delivering warehouse.
    int kSubColours = -1;
    ui::DBGrid* DBGrid125 = nullptr;
    ui::ClickLabel* DBText155 = nullptr;   // the line's fa
    QPushButton* Button220 = nullptr;      // "Прати порака"
    // For a client selling by colour and size while the sub-tab is in
    // front: the grid hidden for an item without a size group, else shown
    // with the group's sizes as its column titles.
    void Postavi_ColorSize_prof();
    // A total that is there made the line's quantity (a whole number, 0
    // when it is none).
    void DBText155Click();
    // Leaving the grid does the same while the order may be changed, or
    // when it is closed and the operator is a salesperson (r10).
    void DBGrid125Exit();
    // The note to the operators of the order's warehouse with r10.
    void Button220Click();

private:
    void buildColours();

public:
    // ---- end of Colours and sizes

    // ---- File links (sales/f_vi_offers_links.cpp)
public:
    // Sub-tab "Линкови" (appended to PageControl6): the files linked to the
    // current document (Dm1Offers::Qprof_link; goods/links/links.h).
    int kSubLinks = -1;
    ui::DBGrid* DBGrid148 = nullptr;
    QCheckBox* CheckBox94 = nullptr;     // "Нов линк"
    QPushButton* Button265 = nullptr;    // "Поврзи фајл"
    QPushButton* Button266 = nullptr;    // "Фолдер"
    QPushButton* Button267 = nullptr;    // "Отвори фајл "
    void Button265Click();
    void Button266Click();
    void Button267Click();

private:
    void buildLinks();

public:
    // ---- end of File links

private:
    template <class W, class... Args>
    W* create(const char* name, Args&&... args)
    {
        W* w = new W(std::forward<Args>(args)..., m_vi.t_komercija);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    void buildHeader();
    void buildLines();
    void buildSubTabs();
    void buildMenus();
    void buildSide();
    // `action` on a left click of `w` (a text), errors shown.
    void onLabelClick(QWidget* w, std::function<void()> action);
    void layOut();
    void Qprofapdate();
    void focusNextIfEditing();

    goods::Tf_vi& m_vi;
    Dm1Offers& m_offers;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    std::unique_ptr<OffersTabData> m_work;
    OffersDeferred* m_deferred;
    std::unique_ptr<WebShop> m_webShop;
    bool m_kindsCollapsed = false;
};

// The offers tab as a module: built on the material-records window once
// every window exists.
class OffersModule : public shell::Module {
public:
    // Without `reports` the tab has no web-shop exchange.
    OffersModule(Dm1Offers& offers, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                 shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, goods::Dm1GoodsReports* reports = nullptr);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;
    OffersTab* offersTab() const { return m_tab.data(); }

private:
    Dm1Offers& m_offers;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1GoodsReports* m_reports;
    QPointer<OffersTab> m_tab;
};

} // namespace kovra::sales
