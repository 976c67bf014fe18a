#pragma once
// The additional calculation window (Tf_pldop, f_pldop, "Дополнителна
// пресметка"): the month's plata5 rows split into hour columns with their
// amounts, the tenant's column definitions above them, the employee search,
// the output-based entries of an employee ("Реализација"), the minimum
// regular amount search, the refresh of every row, the hours import and the
// sync of the rows into the pay rows when it closes.

#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <array>
#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_pldop : public ui::Form {
    Q_OBJECT
public:
    Tf_pldop(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    // Columns of DBGrid1: code, names, percent, then cas0/izn0 .. cas11/izn11.
    enum Column { ColSifra, ColIme, ColPrezime, ColProcent, ColCas0, ColIzn0, ColBrpri = 28, ColVkupcas, ColOstcas,
                  ColVkupiznos };
    static int hitGridHeight(int hits);
    // The cell style of a row and column, as the grid draws it.
    ui::CellStyle cellStyle(int row, int col) const;

    QLabel* Label1;            // "Посебни податоци за пресметка"
    QLabel* LabelClient;       // the client's name
    ui::DBText* DBTextGodmes;  // plata1.godmes
    ui::DBText* DBTextKroz;    // plata1.kroz
    ui::DBText* DBTextCasovi;  // pl_mpar.casovi
    ui::ClickLabel* LabelMinimalna;   // pl_mpar.minimalna: the minimum search
    ui::DBText* DBTextIznos1;  // "Дополни 1 до"
    QLineEdit* Edit1;          // employee code or name
    QPushButton* Button1;      // ">"
    QPushButton* Button2;      // "Реализација"
    QPushButton* Button3;      // "Освежи ја целата пресметка"
    ui::ClickLabel* LabelImport;   // "Plata casovi.xlsx"
    std::array<ui::DBEdit*, 12> EditOpis{};
    std::array<ui::DBEdit*, 12> EditProc{};     // nullptr where the column has none
    std::array<ui::DBEdit*, 12> EditProc3{};
    std::array<ui::DBCheckBox*, 12> CheckCas{};
    ui::DBGrid* DBGrid1;       // the month's plata5 rows
    ui::DBGrid* DBGrid2;       // the search hits
    QStatusBar* StatusBar1;

    // Opens the output-based entries of the current row's employee; the
    // window that shows them is wired by the module.
    std::function<void()> openEntries;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Exit();
    void DBGrid1DblClick();
    void DBGrid2CellClick();
    void MinimalnaClick();
    void ImportClick();
    bool definitionsShown() const;
    QString helpLocation() const override;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void showHeader();
    void showStatus(const QString& text);
    void showProgress(const QString& what, int done, int of);
    void toCurrentOf(int sifra);

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    QWidget* m_definitions = nullptr;
};

extern Tf_pldop* f_pldop;

} // namespace kovra::payroll
