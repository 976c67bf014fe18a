#pragma once
// "Приходи и расходи по месеци и единици" (Tf_esap, f_esap): the income and
// expense book of the session's client and year: the month list, the income
// lines with the income worked out from the goods documents, the units and
// their expense lines, the kinds and units, and the analysis with its two
// overviews.

#include "report/prepared.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}
namespace kovra::goods {
class Dm1GoodsRegisters;
}

namespace kovra::books {

class Dm6Books;

class Tf_esap : public ui::Form {
    Q_OBJECT
public:
    Tf_esap(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, goods::Dm1GoodsRegisters& registers, Dm6Books& dm,
            QWidget* parent = nullptr);

    // The twelve months made when missing, the lists opened and the month
    // of `today` selected (the main window's button).
    void prepare(const QDate& today);

    QLabel* Label1;                  // heading
    ui::DBGrid* DBGrid1;             // months
    QTabWidget* PageControl1;
    QWidget* TabSheet1;              // "Приходи"
    QWidget* TabSheet2;              // "Расходи"
    QWidget* TabSheet3;              // "Табели"
    QWidget* TabSheet4;              // "Анализа"

    // income
    ui::DBGrid* DBGrid2;             // income lines
    QLabel* Label2;                  // the current line's unit
    QPushButton* Button1;            // "Од материјално"
    QLineEdit* Edit1;                // turnover white
    QLineEdit* Edit2;                // turnover grey
    QLineEdit* Edit3;                // income white
    QLineEdit* Edit4;                // income grey
    QLabel* Label3;                  // turnover sum
    QLabel* Label4;                  // income sum
    QPushButton* Button2;            // "Во табела"
    QPushButton* Label5;             // "Во Excel"
    QPushButton* Button3;            // "Активирај од претходен месец" (income)

    // expenses
    ui::DBGrid* DBGrid3;             // units of the month
    QPushButton* Button4;            // "→"
    QLabel* Label6;                  // unit code
    QLabel* Label7;                  // unit name
    QLabel* Label8;                  // rashod1
    QLabel* Label9;                  // rashod2
    QLabel* Label10;                 // rashod "Вкупно"
    QPushButton* Label11;            // ddv: recomputes the unit's VAT
    ui::DBGrid* DBGrid4;             // expense lines
    QLineEdit* Edit5;                // "Барај"
    ui::DBGrid* DBGrid7;             // partner hits
    QPushButton* Button5;            // "Активирај од претходен месец" (expenses)

    // registers
    ui::DBGrid* DBGrid5;             // kinds
    ui::DBGrid* DBGrid6;             // units

    // analysis
    ui::DBGrid* DBGrid8;             // per unit
    ui::DBGrid* DBGrid9;             // per month
    QPushButton* Button6;            // "Освежи"
    QPushButton* Button7;            // "Преглед за месец за продажно место"
    QPushButton* Button8;            // "Преглед по видови на трошоци по месеци за продажно место"

    QStatusBar* StatusBar1;

    void DBGrid1CellClick();
    void DBGrid1TitleClick();
    void DBGrid2CellClick();
    void DBGrid4DblClick();
    void DBGrid5CellClick(int col);
    void DBGrid7CellClick();
    void DBGrid9CellClick();
    void Button1Click();
    void Button2Click();
    void Label5Click();
    void Button3Click();
    void Button4Click();
    void Label11Click();
    void Edit5Exit();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void PageControl1Change();

    // The last overview made (tests read it; the preview shows it).
    const report::PreparedReport& lastReport() const { return m_lastReport; }

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void resetFigures();
    void showFigures();
    void showUnit();
    void refreshKindPicks();
    void showReport(report::PreparedReport pages);

    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    goods::Dm1GoodsRegisters& m_registers;
    Dm6Books& m_dm;
    report::PreparedReport m_lastReport;
    int m_partnerHits = 0;
};

extern Tf_esap* f_esap;

} // namespace kovra::books
