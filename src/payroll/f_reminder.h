#pragma once
// The reminder window (Tf_reminder, f_reminder, "Потсетник"): the client's
// reminders over DM2's Qreminder, drawn by the payroll month and the days
// left, the description in a memo box, "+1" for the employee of the current
// pay row, the code or name search with its hit list, and the clean-up of
// done and old reminders. The payroll window opens it on its current pay row
// (openForPayRow).

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_reminder : public ui::Form {
    Q_OBJECT
public:
    Tf_reminder(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    // Columns of the reminder grid.
    enum Column {
        ColSifra, ColIme, ColPrezime, ColDataPoc, ColDataKraj, ColDenovi, ColOpis, ColBolfirproc, ColFondsifra,
        ColZavrsen
    };
    // Height of the hit list for a number of hits.
    static int hitGridHeight(int hits);

    QLabel* Label1;             // "Потсетник за активности во иднина"
    ui::DBGrid* DBGrid1;        // the reminders
    QPlainTextEdit* Memo1;      // the current reminder's description
    QPushButton* Button1;       // "+1"
    QPushButton* Button2;       // "Бриши искористени и стари потсетници"
    QLineEdit* Edit1;           // "Барај"
    ui::DBGrid* DBGrid2;        // the search hits

    // Shows the window on the reminders of the employee of the payroll
    // window's current pay row (its "Отвори потсетник" and alert picture).
    void openForPayRow();

    void Button1Click();
    void Button2Click();
    void Edit1Exit();
    void Memo1Exit();
    // A click on a reminder: the pay rows follow its employee; a click in
    // "Зав" toggles it.
    void DBGrid1CellClick(int col);
    // A click on a hit: that employee's reminder, added when it has none.
    void DBGrid2CellClick();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void showMemo();

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
};

extern Tf_reminder* f_reminder;

} // namespace kovra::payroll
