#pragma once
// Production's pages on the material-records window: the receipts tab's
// sub-tab "Производство" ("Производство N->1": the order's requisitions,
// raw materials pulled from the bills, the costing of the receipts), the
// outgoing tab's sub-tab "Производство" ("Производство 1->N": the order's
// receipts from production, outputs handed over by the bills, the quick
// pull of one bill), the outgoing tab's sub-tab "Раб.налог" (the
// materials of the requisition's work order: still to issue, can issue
// now, taken into the requisition) and the Admin page's "Месечен работен
// налог" (the monthly and periodic batches). Both production sub-tabs also
// check and print the order: the shortage test and its workbook, the needs
// report and the production calculations. Built by the production module
// on the window, as a child of it; the work is the UI-free services
// (production/costing.h, generators.h, batches.h, needs.h) and the report
// datasets (Dm1ProductionReports).

#include "production/batches.h"
#include "production/dm1_production.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

namespace kovra::shell { class Dm1Shell; }
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods
namespace kovra::sales {
class Dm1Sales;
class OutgoingTab;
} // namespace kovra::sales

namespace kovra::production {


class ProductionPages : public QObject {
    Q_OBJECT
public:
    // `outgoing` the outgoing tab the sales module built (none: its page is left out).
    ProductionPages(goods::Tf_vi& vi, sales::OutgoingTab* outgoing, goods::Dm1Goods& goods, sales::Dm1Sales& sales,
                    shell::Dm1Shell& shell);

    static ProductionPages* of(goods::Tf_vi& vi);

    // ---- receipts: "Производство N->1"
    QPushButton* Button11;     // "Повлечи сировини од составници"
    QPushButton* Button177;    // "1": one product
    QPushButton* Button22;     // "рефреш"
    QCheckBox* CheckBox47;     // "Земи колку има"
    QCheckBox* CheckBox75;     // "g-1"
    ui::DBGrid* DBGrid23;      // the order's requisitions (Qdok_pro)
    QLabel* Label93;           // their credit total
    QPushButton* Button23;     // "Рекалк"
    QPushButton* Button147;    // "распред. %"
    QPushButton* Button149;    // "рек. цена 0"
    void Button11Click();
    void Button177Click();
    void Button22Click();
    void CheckBox47Click();
    void DBGrid23DblClick();
    void Button23Click();
    void Button147Click();
    void Button149Click();
    QPushButton* Label297;     // "Тест матер. недостаток"
    ui::DBGrid* DBGrid106;     // the components short of stock (sales' Qproizv5), hidden at start
    QPushButton* Label298;     // "материј. потреб. требув."
    QPushButton* Button32;     // "Печати произв. калкулација"
    // The shortage test: the order's components whose need is above the
    // stock, counted with "Земи колку има" ticked for the while; pressed
    // again it hides the list.
    void Label297Click();
    // The listed shortages into the workbook "Kovra_Nedostatok_Materijali_RN.xlsx".
    void DBGrid106DblClick();
    void Label298Click();
    void Button32Click();

    // ---- issues: "Производство 1->N"
    QPushButton* Button28;     // "Предај готови производи по составници"
    QPushButton* Button29;     // "рефреш"
    QPushButton* Button26;     // "Рекалк"
    QCheckBox* CheckBox66;     // enables the three
    ui::DBGrid* DBGrid25;      // the order's receipts from production (Qdok_pro)
    QLabel* Label96;           // their debit total
    QLineEdit* Edit82;         // "За ГП": product
    QLineEdit* Edit83;         // version
    QLineEdit* Edit84;         // "кол", "1"
    QPushButton* Button278;    // "Повлечи"
    void Button28Click();
    void Button29Click();
    void Button26Click();
    void CheckBox66Click();
    void DBGrid25DblClick();
    void Button278Click();
    QPushButton* Button33;     // "Печати произв. калкулац."
    void Button33Click();

    // ---- issues: "Раб.налог", "Материјали за работен налог"
    QWidget* TabRabNalog;      // the sub-tab, shown with the header's work order
    QPushButton* Button95;     // "Рефреш"
    QPushButton* Button96;     // "Земи ги сите"
    ui::DBGrid* DBGrid71;      // the order's materials of the issue's warehouse (Qvi_rn1)
    void Button95Click();
    // Every material that can be issued now, with what can be, onto the
    // requisition through its line rules; then "Рефреш".
    void Button96Click();
    // The current material the same way.
    void DBGrid71DblClick();

    // The order's documents of kind `dok` into the list, their sums under it.
    void dok_orderno(const QString& orderno, const QString& dok);

    // The datasets the pages print and show.
    Dm1ProductionReports& reports() { return m_reports; }

    // ---- Admin: "Месечен работен налог"
    QLineEdit* Edit39;         // raw-material warehouse, "M1"
    QLineEdit* Edit40;         // goods warehouse, "M2"
    QLineEdit* Edit41;         // month, "0"
    QLineEdit* ME13;           // "Дата за работен налог"
    QLineEdit* ME14;           // "Крајна дата сировини"
    QLineEdit* Edit54;         // "РН број"
    QCheckBox* CheckBox42;     // step 1
    QCheckBox* CheckBox43;     // monthly step 2
    QCheckBox* CheckBox44;     // step 3
    QCheckBox* CheckBox45;     // monthly step 4
    QCheckBox* CheckBox46;     // step 5
    QCheckBox* CheckBox62;     // periodic step 2
    QCheckBox* CheckBox63;     // periodic step 4's pull
    QCheckBox* CheckBox96;     // "Само за готови производи со составници"
    QCheckBox* CheckBox97;     // "Земи сировини колку има"
    QPushButton* Button167;    // "1"
    QPushButton* Button168;    // "2"
    QPushButton* Button169;    // "3"
    QPushButton* Button171;    // "1+2+3"
    QPushButton* Button170;    // "4"
    QPushButton* Button172;    // "5"
    QPushButton* Button173;    // "Месечен 2+4+5"
    QPushButton* Button211;    // periodic "2"
    QPushButton* Button212;    // periodic "4"
    QPushButton* Button210;    // "Дневен 2+4+5"
    // Each step runs while its box is ticked and unticks it when done; false
    // when it stopped (a combination ends there).
    bool step1();
    bool step2();
    bool step3();
    bool step4();
    bool step5();
    bool periodicStep2();
    bool periodicStep4();
    void Button171Click();
    void Button173Click();
    void Button210Click();

private:
    void buildReceipts(QWidget* page);
    void buildIssues(QWidget* page);
    void buildBatches(QWidget* page);
    void buildMaterials();
    // The listed materials (all, or the current one) that can be issued.
    void takeMaterials(bool all);
    PullOptions pullOptions() const;
    // A generator's or step's outcome told, the window back on `dokbroj1`.
    void finish(const Generated& g, const QString& dokbroj1);
    void status(const QString& text);
    QString currentReceipt();
    QString currentIssue();
    void showTab(int page);
    // The batch service on the session, its progress in the status bar.
    Batches batches();
    // The month's order with the goods warehouse's sign; none (said) for a bad month.
    std::optional<MonthlyOrder> month(Batches& b);
    // The periodic steps' dates (work order, end); none (said) when one is not a date.
    std::optional<std::pair<QDate, QDate>> periodDates();
    // A step's document shown on tab `tab`, or its refusal said.
    bool made(const Step& s, int tab);
    // Step 4's pull told, the window back on `receipt`.
    bool pulled(const Step& s, const QString& receipt);

    goods::Tf_vi& m_vi;
    sales::OutgoingTab* m_outgoing;
    goods::Dm1Goods& m_goods;
    sales::Dm1Sales& m_sales;
    shell::Dm1Shell& m_shell;
    Dm1ProductionReports m_reports;
    // The requisition the materials list was read for.
    QString m_materialsOf;
};

} // namespace kovra::production
