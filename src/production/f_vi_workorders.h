#pragma once
// Production's reviews on the material-records window: the page "Работни
// налози" of the analysis tab (every work order with its receipts and
// requisitions side by side, its workbook, the materials an order used and
// the costing re-run over many receipts) and the panel "Артикал во
// производство", opened from the pictures on the receipts' and issues'
// production pages and on the review tab. The work is the UI-free
// production/workorderoverview.h.

#include "production/workorderoverview.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::production {

class WorkOrdersPage : public QObject {
    Q_OBJECT
public:
    // `Mpro2` the stock reviews' list table; `orderList` the work-order
    // window's list a click in the panel positions (none: nothing to position).
    WorkOrdersPage(goods::Tf_vi& vi, data::MemTable& Mpro2, goods::Dm1Goods& goods, shell::Dm1Shell& shell,
                   std::function<data::Query*()> orderList = {});
    ~WorkOrdersPage() override;

    static WorkOrdersPage* of(goods::Tf_vi& vi);

    WorkOrderOverview overview;

    // ---- "Работни налози"
    QLineEdit* Edit37;          // order-number filter
    QCheckBox* CheckBox74;      // "+ мината год."
    QCheckBox* CheckBox31;      // "Само активни"
    QPushButton* Button153;     // "Освежи"
    ui::DBGrid* DBGrid81;       // the orders (Mpro2)
    ui::DBGrid* DBGrid82;       // the order's receipts (Qpro21)
    ui::DBGrid* DBGrid83;       // its requisitions (Qpro22)
    QLabel* Label247;           // "Експорт во Excel"
    QCheckBox* CheckBox61;      // "Може промени"
    QPushButton* Button159;     // "% распределба" over every receipt
    QPushButton* Button174;     // "Recalc" over every receipt
    QRadioButton* RadioButton22;  // "По Документи"
    QRadioButton* RadioButton23;  // "По Налози"
    QPushButton* Button207;     // "Употребен материјал"
    void Button153Click();
    void DBGrid81CellClick();
    void DBGrid82DblClick();
    void DBGrid83DblClick();
    void Label247Click();
    void CheckBox61Click();
    void Button159Click();
    void Button174Click();
    void Button207Click();

    // ---- "Артикал во производство"
    QFrame* Panel8;
    QLabel* Label285;           // " x "
    ui::DBGrid* DBGrid96;       // work orders of the item
    ui::DBGrid* DBGrid97;       // receipts from production
    ui::DBGrid* DBGrid99;       // requisitions for it as product
    ui::DBGrid* DBGrid98;       // requisitions issuing it
    ui::DBGrid* DBGrid100;      // sales
    ui::DBGrid* DBGrid112;      // quantities per order, warehouse and kind
    ui::DBGrid* DBGrid113;      // the lines behind a row of DBGrid112
    // The three pictures: the receipts' and issues' production pages, the review tab.
    QLabel* pictures[3] = {};
    void panel8_podesi();
    void positionOrderList();
    void DBGrid112CellClick();

private:
    void buildPage(QWidget* page);
    void buildPanel();
    void attachPictures();
    void status(const QString& text);
    // Before a bulk run: the receipts tab on a production receipt kind,
    // shown on its production page; false (nothing to do) for another kind.
    bool prepareReceipts();
    // After a bulk run: stock rebuilt, failures said, the window back on `dokbroj1`.
    void finishRun(const BulkRun& run, const QString& dokbroj1);
    bool lastYearCosting() const;

    goods::Tf_vi& m_vi;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
    std::function<data::Query*()> m_orderList;
};

} // namespace kovra::production
