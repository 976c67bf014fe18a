#pragma once
// The offers and orders tab "Порачки-понуди " of the material-records
// window: the kinds and document lists, the switches, "Нова" and the number
// box, the header boxes, the searches, the lines grid with its delivery plan,
// the sub-tabs around the current document and the two pop-up menus. The
// tab is built into the window's t_komercija by the offers module and owned
// by the window; it owns the deferred recalculation of the lines.
//
// The web-shop exchange is wired in through the hooks below.

#include "goods/f_vi.h"
#include "sales/f_vi_offers_data.h"
#include "shell/subsystem.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Offers;
class Dm1Sales;
class OffersDeferred;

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

    // ---- Hook wired to the web-shop exchange
    // The "web" sub-tab page the web-shop exchange fills, and its showing.
    QWidget* webPage = nullptr;
    std::function<void()> webPageShown;
    // A web-shop order taken over into an order of the current kind; the
    // message of a refusal is shown. The panel closes after it.
    WebTakeOver takeOverWebOrder(const WebOrder& order, const std::vector<WebOrderItem>& items);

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

    // ---- Menus
    QMenu* Menu_p1;
    QMenu* Menu_p2;
    void N28Click();            // "Нов документ"
    void N30Click();            // "Бриши го документот !!!"
    void N31Click();            // "Сите документи за фирмата"
    void N23Click();            // "Селектирај ги сите редови"
    void N25Click();            // "Бриши ги селектираните редови !!!"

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
    bool m_kindsCollapsed = false;
};

// The offers tab as a module: built on the material-records window once
// every window exists.
class OffersModule : public shell::Module {
public:
    OffersModule(Dm1Offers& offers, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                 shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger);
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
    QPointer<OffersTab> m_tab;
};

} // namespace kovra::sales
