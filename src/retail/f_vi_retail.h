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

#include "devices/fiscal_library.h"
#include "goods/f_vi.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales { class Dm1Sales; }

namespace kovra::retail {

class Dm1Retail;
class Dm6Retail;

class RetailTab : public QObject {
    Q_OBJECT
public:
    RetailTab(goods::Tf_vi& vi, Dm1Retail& retail, Dm6Retail& dm6, goods::Dm1Goods& goods, goods::Dm1Items& items,
              shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, sales::Dm1Sales& sales);
    ~RetailTab() override;

    // Sub-pages of PageControl5.
    static constexpr int kSubPos = 0;       // "Малопродажба": the point of sale
    static constexpr int kSubCharges = 1;   // "Директно задолжување"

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
    // refused or unanswered receipt, a file or program that failed. A void
    // receipt failing after its regular one was taken is shown and logged,
    // and the bill still counts as sent.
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
