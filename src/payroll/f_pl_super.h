#pragma once
// The collective payments of a group client (Tf_pl_super, f_pl_super,
// "Збирни исплати"): the month's payrolls of the subsidiaries with their
// gross, a payment number 1..8 given or cleared by a click in its column,
// the gross per payment, the payment filter with the obligation box, the
// summary report and the collective return file for the tax office's
// client program.

#include "report/prepared.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_pl_super : public ui::Form {
    Q_OBJECT
public:
    Tf_pl_super(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);

    // Columns of the subsidiaries grid: the payment columns "1".."8" are
    // ColPayment1 + number - 1.
    enum Column { ColClient, ColName, ColGross, ColOk, ColPayment1, ColCenabod = ColPayment1 + 8, ColKoeficient };
    // Images of the grids: an empty box, a ticked box, a ready payroll.
    enum Image { ImgEmpty, ImgTicked, ImgReady };
    // A grid's height: collapsed 41, else 18 a row + 23, at least 93.
    static int gridHeight(bool collapsed, int rows);

    ui::DBGrid* DBGrid1;        // "Година"
    ui::DBGrid* DBGrid2;        // "Месец"
    ui::DBGrid* DBGrid3;        // the subsidiaries
    ui::DBGrid* DBGrid4;        // the payments ("МПИН", "Бруто")
    QLineEdit* Edit1;           // the obligation, "101"
    QLabel* Label1;             // the gross of the listed subsidiaries
    QPushButton* BitBtn1;       // "Рефреш"
    QPushButton* BitBtn2;       // "Преглед"
    QPushButton* Image3;        // "Креирај МПИН ТХТ фајл"
    QPushButton* Image4;        // "Отвори МПИН клиентски софтвер"
    QStatusBar* StatusBar1;

    // The month selected in the month list ("" when none).
    QString godmes() const;

    void BitBtn1Click();        // refresh, then the totals
    void Osvezi_zb3();          // the totals
    // A click in the subsidiaries grid's column `col`.
    void DBGrid3CellClick(int col);
    // A click on a payment (nullopt: on the title): the filter and the
    // obligation box.
    void DBGrid4Click(std::optional<int> payment);
    void BitBtn2Click();        // the summary report, previewed
    // The summary report of the subsidiaries (as filtered), prepared.
    report::PreparedReport summary();
    // The collective return; its path, empty when none was written.
    QString Image3Click();
    void Image4Click();         // the tax office's client program
    // The year and month grids' title clicks and the month grid's click.
    void toggleYears();
    void toggleMonths(bool collapse);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    bool m_yearsCollapsed = false;
    bool m_monthsCollapsed = false;
};

extern Tf_pl_super* f_pl_super;

} // namespace kovra::payroll
