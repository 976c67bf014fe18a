#pragma once
// The employee window (Tf_rab, f_rab, "Вработени"): the client's employees
// over DM2's Qpl_rab with flag cells toggled by a click, the code or search
// box with its result list over Qbaraj, and the commands of the employee
// master. On closing, the employees created while it was open are placed in
// the payroll month of the payroll window that opened it.

#include "data/memtable.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm2Payroll;

class Tf_rab : public ui::Form {
    Q_OBJECT
public:
    Tf_rab(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent = nullptr);
    ~Tf_rab() override;

    // Which payroll window opened this one: 1 the first-generation payroll
    // window, 2 the later payroll window, 0 none. Read on closing.
    int mestoplata = 0;
    // mestoplata 2: the later payroll takes the chosen employees on closing.
    std::function<void(const QList<int>& codes)> placeInLater;
    // The employees created during this visit of the window (sifra).
    data::MemTable Mrab;
    // Shows the business-unit window ("дел.един."); set by the program.
    std::function<void()> showUnits;

    // Grid columns (indexes count hidden columns too).
    enum Column {
        ColSopstvenik = 16, ColInvalid = 17, ColPola = 18, ColCasned = 19, ColZ1 = 20, ColZ2 = 21, ColZ3 = 22,
        ColKr1 = 23, ColKr6 = 28, ColAktiven = 29, ColUcinok = 30, ColEdin2 = 31, ColNevrab = 35, ColLast = 42
    };

    QPushButton* Button1;     // "нов"
    QPushButton* Button2;     // "конвертирај во Мак"
    QPushButton* Button3;     // "Вработени во фирми"
    QPushButton* Button4;     // "дел.един."
    QCheckBox* CheckBox1;     // "Дополнителни колони"
    QCheckBox* CheckBox2;     // "Може промени"
    QCheckBox* CheckBox3;     // "Прикажи замо активни"
    QLineEdit* Edit1;         // code or search ("Барај")
    QPushButton* Label2;      // "Конто+Програма"
    QPushButton* Label3;      // "без дата"
    QPushButton* Label4;      // "Бод бруто"
    QPushButton* Label5;      // "*"
    QPushButton* Label6;      // "Копирај во нов вработен"
    // The employee's linked documents; hidden until the document store exists.
    QLabel* Image33;
    ui::DBGrid* DBGrid1;      // the employees
    ui::DBGrid* DBGrid2;      // the search result list

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void Edit1Exit();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void Label6Click();
    // A click on a cell of the employee grid: flag cells toggle.
    void DBGrid1CellClick(int col);
    // A click on a row of the result list: the employee becomes current.
    void DBGrid2CellClick();

    QString helpLocation() const override;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    // Runs a command over the listed employees and returns to the employee
    // that was current.
    void overListed(const std::function<void()>& command);
    void addToMrab(int sifra);
    bool monthOpen() const;

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
};

extern Tf_rab* f_rab;

} // namespace kovra::payroll
