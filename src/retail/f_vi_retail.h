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

#include "goods/f_vi.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>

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
    QPushButton* Button43 = nullptr;    // "Активирај продажба"
    QPushButton* Button41 = nullptr;    // "Нова F7"
    QPushButton* Button42 = nullptr;    // "Фискална сметкa F8"
    QPushButton* Button114 = nullptr;   // "Врати се една сметка"
    QLabel* Image16 = nullptr;          // the marker on the bill commands

private:
    void buildDay();

public:
    // ---- end of Sales day and tab controls

    // ---- Bill and lines (retail/f_vi_retail_bill.cpp)
private:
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
