#pragma once
// "Калкулатор" (Tf_knig_calc, f_knig_calc): the accounting bureau's fee for
// the current client, from the office's price list and the work counted in a
// period (money/feecalc.h), and the overview of the work per client and
// operator as a workbook.

#include "ui/commandlabel.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

class Dm6Money;

class Tf_knig_calc : public ui::Form {
    Q_OBJECT
public:
    Tf_knig_calc(shell::Dm1Shell& shell, Dm6Money& dm, QWidget* parent = nullptr);

    QLabel* Label1;            // "Пресметка на сметководствените услуги"
    QLabel* Label2;            // "Пресметка за клиент" and the client
    ui::DBGrid* DBGrid1;       // the tenant's price list
    ui::DBGrid* DBGrid2;       // "Предвидени услуги": the client's fee rows
    ui::ClickLabel* Label3;    // the total
    QLineEdit* ME1;            // period from
    QLineEdit* ME2;            // period to
    QPushButton* Button1;      // "Рекалк"
    QPushButton* Button3;      // "0"
    QPushButton* Button4;      // "1"
    QPushButton* Button5;      // "Период"
    QPushButton* Button6;      // "Преглед по оператори и клиенти и документи"
    QLabel* StatusBar1;

    // The main menu's "Сметководствен калкулатор" (administrators only).
    void N31Click();
    // A fee row for every kind of the price list.
    void Button2Click();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    // The work overview; its file.
    QString Button6Click();
    // The charging flag of the current fee row switched.
    void toggleCharged();

    // Translation of free texts (the session language); the module sets it.
    std::function<QString(const QString&)> prevedi;
    // Whether the workbook is opened on the desktop (tests switch it off).
    bool openWorkbook = true;

protected:
    void FormClose() override;

private:
    // The period boxes as dates; a message and nothing when either is none.
    bool period(QDate& d1, QDate& d2);
    void say(const QString& text);

    shell::Dm1Shell& m_shell;
    Dm6Money& m_dm;
};

extern Tf_knig_calc* f_knig_calc;

} // namespace kovra::money
