#pragma once
// The output-based entries of one employee (Tf_plmat1, f_plmat1, "Пресметка
// по реализација"): the entries of the current plata5 row over DM2's
// Qpl_mat1 with the row's four totals, the kinds list (a double click adds
// an entry of that kind), "!" for the kinds window and the employee box.
// Closing makes the row's regular hours and amount the entries' totals.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_plmat1 : public ui::Form {
    Q_OBJECT
public:
    Tf_plmat1(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    static int hitGridHeight(int hits);

    QLabel* LabelClient;       // the client's name
    QLabel* LabelMonth;        // month and run
    QLabel* LabelEmployee;     // the employee's name
    ui::DBText* DBTextMcas;
    ui::DBText* DBTextMiznos;
    ui::DBText* DBTextMefikasnost;
    ui::DBText* DBTextM3;
    QLineEdit* Edit1;          // employee code or name
    QPushButton* Button1;      // "!"
    ui::DBGrid* DBGrid1;       // the entries
    ui::DBGrid* DBGrid2;       // the kinds
    ui::DBGrid* DBGrid3;       // the search hits

    // The kinds window, wired by the module.
    std::function<void()> showKinds;

    void Edit1Exit();
    void DBGrid2DblClick();
    void DBGrid3CellClick();
    // Leaving the entries grid saves the current entry.
    void DBGrid1Exit();
    // After a code or a choice: the messages for a missing row or an
    // employee not paid by output (false then).
    bool checkEmployee(int sifra);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void showHeader();

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
};

extern Tf_plmat1* f_plmat1;

} // namespace kovra::payroll
