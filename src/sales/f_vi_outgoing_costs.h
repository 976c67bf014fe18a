#pragma once
// The outgoing tab's sub-tab "Трошкови": the costs of the current document
// by cost kind, "Освежи листа" and the RECO workbook of the listed
// documents; and "Тест FA", the check of the work orders the lines name.
// Built on the tab by the sales module; owned by the tab. The data side is
// Dm1Sales's (dm1_sales_costs.cpp).

#include "ui/dbgrid.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>

namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;
class OutgoingTab;

class OutgoingCosts : public QObject {
    Q_OBJECT
public:
    OutgoingCosts(goods::Tf_vi& vi, OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods);

    QLabel* Label373;          // "Евидентни трошкови по видови"
    ui::DBGrid* DBGrid129;     // the costs (Qizlez1_tros): "Опис ", "Износ"
    QPushButton* Button223;    // "Освежи листа"
    QLabel* Label374;          // "RECO Report"
    QLabel* Label375;          // "Тест FA"
    // A row of amount 0 for every cost kind the list lacks.
    void Button223Click();
    // "Reco model.xlsx" of the working folder's "xls" filled and saved as
    // "Reco report.xlsx" in the temp folder, then opened; "Ne postoi fajl "
    // and the path when the template is missing.
    void Label374Click();
    // "Не постои налог " and the number, once for every line naming a work
    // order that does not exist.
    void Label375Click();

    // Where the template is looked for.
    static QString recoTemplate();

private:
    goods::Tf_vi& m_vi;
    OutgoingTab& m_tab;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
};

} // namespace kovra::sales
