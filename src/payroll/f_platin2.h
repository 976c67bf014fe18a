#pragma once
// The later payroll window (Tf_platin2, f_platin2, "Пресметка на плата"):
// the year and its months with their locks, the employees of the month with
// their periods of effective work, compensation of pay and pay by another
// body, the refreshes, agreed pay, the employee search, the XML calculation
// for the tax office; below, the month's parameters with the calendar and
// holidays, the time chart of the employee's periods, the tax office's
// error report followed into the file, and the posting into the
// declaration voucher.

#include "payroll/mpin_errors.h"
#include "payroll/payroll_posting.h"
#include "payroll/periodgross.h"
#include "report/prepared.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <optional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ui {
class TimeChart;
class ClickLabel;
}

namespace kovra::payroll {

class Dm2Payroll;
class Dm2LaterPayroll;

class Tf_platin2 : public ui::Form {
    Q_OBJECT
public:
    Tf_platin2(data::Connection& conn, shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later,
               QWidget* parent = nullptr);

    enum MonthColumn { ColMes, ColKroz, ColObvrska, ColZk };
    enum RowColumn { ColSifra, ColIme, ColPrezime, ColDen, ColCas, ColBol, ColDrug, ColBruto, ColNeto, ColOdbit, ColIsplata, ColDogBruto, ColDogNeto };

    // Above: the month.
    QLabel* Label1;                 // client code and name
    ui::DBEdit* DBEdit1;            // "Обврска"
    ui::DBEdit* DBEdit2;            // "Цена на бод"
    ui::ClickLabel* LabelBod;       // "Цена на бод": the point-value refresh
    ui::DBCheckBox* DBCheckBox1;    // "Заклучен"
    ui::DBGrid* DBGrid6;            // "Година"
    ui::DBGrid* DBGrid7;            // the months with "зк"
    // The employees.
    ui::DBGrid* DBGrid1;
    QPushButton* Button2;           // "Освежи еден ред"
    QPushButton* Button3;           // "Освежи ја целата пресметка"
    QPushButton* Button4;           // "Креирање на XML фајл"
    QPushButton* Button5;           // "Нова пресметка"
    QPushButton* Button6;           // "Бриши пресметка !!!"
    ui::ClickLabel* LinkMonths;     // the month window "Манипулации со плата"
    QPushButton* Button7;           // "Одбитоци"
    QPushButton* ButtonKum;         // "Кумулативен преглед"
    QPushButton* ButtonList;        // "Список"
    ui::ClickLabel* Image7;         // "Исплатни листи за сите вработени"
    ui::ClickLabel* Image8;         // "Исплатно листе за тековен вработен"
    // The payslips (filled by payroll reports; unset: the images do nothing).
    std::function<void(int sifra, int kade)> onPayslip;
    // The F-1 form and Annex 6 of the payroll (filled by payroll reports;
    // unset: the buttons do nothing), with the boxes beside them.
    QPushButton* Button31;          // "Obrazec F-1.xls"
    QLineEdit* Edit6;
    QPushButton* Button28;          // "Прилог 6"
    QLineEdit* Edit7;
    std::function<void(const QString& box)> onF1;
    std::function<void(const QString& box)> onAnnex6;
    QMenu* PopupRows;               // the employee grid's menu
    QAction* ActionWhole;           // "Специјална дозвола"
    QAction* ActionSelectAll;       // "Селектирај ги сите редови"
    QAction* ActionDeleteRows;      // "Бриши селектирани редови !!!"
    QLineEdit* Edit1;               // "Барај"
    QCheckBox* CheckBox1;           // the search within this month
    ui::DBGrid* DBGrid5;            // the search's hits
    QCheckBox* CheckBox2;           // "Договoрена плата"
    ui::ClickLabel* LinkTake;       // "превземи"
    ui::ClickLabel* LinkCalc;       // "калкулирај"
    ui::ClickLabel* LinkCancel;     // "поништи"
    ui::ClickLabel* LinkPortal;     // " е-ПДД "
    // The employee's periods.
    QTabWidget* PageControl1;
    ui::DBGrid* DBGrid2;            // effective work
    ui::DBGrid* DBGrid3;            // compensation
    ui::DBGrid* DBGrid4;            // another payer
    QPushButton* Button1;           // "+1" effective work
    QPushButton* Button8;           // "+1" compensation
    QPushButton* Button9;           // "+1" another payer
    QWidget* PageOverview;          // "Преглед": the employee's result
    // Below.
    QTabWidget* PageControl2;
    QCalendarWidget* MonthCalendar1;
    QLabel* LabelOdPocetok;         // "Работни часови од почетокот"
    QLabel* LabelDoKraj;            // "Работни часови до крајот"
    ui::DBGrid* DBGrid8;            // the month's holidays
    // "Додатоци": the effective-work types with their counts and the
    // periods of the chosen type of every employee, with its own search.
    ui::DBGrid* DBGrid9;
    ui::DBGrid* DBGrid10;
    QLineEdit* Edit2;
    // "Одбитоци": the employee's deductions of the month with their total
    // (a double click opens the deductions window on one), the deduction
    // rows of this year and the last, the employee's loans, and the client's
    // loans not paid off.
    ui::DBGrid* DBGridOdbn1;
    ui::DBText* DBTextOdbn2;
    ui::DBGrid* DBGridOdbitslob;
    ui::DBGrid* DBGridOdbitRati;
    ui::DBGrid* DBGridOst;
    // "Прегледи": the business units with the unit filter and the folio.
    ui::DBGrid* DBGrid14;
    QCheckBox* CheckBox3;           // "Филтер за деловна единица"
    ui::DBEdit* DBEdit3;            // "Фолио број"
    // "Контирање": the header's voucher and the date of its lines.
    ui::DBEdit* DBEditNalog;        // "Кн. налог за Декларација"
    ui::DBEdit* DBEditDataispl;     // "Дата"
    // "Табели": the types of effective work, compensation and another payer.
    ui::DBGrid* DBGrid11;
    ui::DBGrid* DBGrid12;
    ui::DBGrid* DBGrid13;
    ui::TimeChart* Chart1;          // "Граф"
    QPlainTextEdit* MemoPaste;      // the pasted report
    QPlainTextEdit* RichText;       // the return file
    QTextEdit* RichDetail;          // "Работник и податоци"
    QPlainTextEdit* WebView;        // the same file, read only, for "web"
    QLineEdit* EditLine;            // "линија"
    QLineEdit* EditFind;            // "барај текст"
    ui::ClickLabel* LinkNext;       // "следно"
    QRadioButton* RadioWeb;
    QRadioButton* RadioText;
    QTableWidget* Mgreski;          // "Локации на пријавени грешки"
    QCheckBox* CheckUnits;          // "По дел. единици "
    QCheckBox* CheckDeductions;     // "Одбитоци"
    QCheckBox* CheckPerEmployee;    // "Нето по вработен" (the client's option, shown)
    QPushButton* ButtonPost;        // "Контирај"
    QLabel* LabelBalance;           // debit less credit
    QPushButton* ButtonTransfer;    // "Во финансии"
    ui::ClickLabel* LinkSchemes;    // "Шеми"
    QTableWidget* GridPreview;      // the preview lines
    QStatusBar* StatusBar1;

    // The window as the main window opens it: the types in step with the
    // template, the client's last payroll month, the change count at 0.
    void open();
    void gantogram();
    void postavi_mesec(int year, int month);
    void calendarChanged();
    void monthClick(int column);
    void searchExit();
    void searchPick();
    // "Нова пресметка" and "Бриши пресметка !!!": the month window filled
    // from the current month runs its forming or its delete (the delete once
    // confirmed) and closes; "Манипулации" shows it filled. A client without
    // a month gets its first one (firstMonth).
    void newMonth();
    void firstMonth();
    void showMonthWindow();
    // A double click on the employee's deduction of the month: the
    // deductions window on that deduction and employee.
    void openDeduction();
    void deleteMonth();
    void createXml();
    void agreedPay(bool on);
    // The payslips on screen: `sifra` 0 or less every employee.
    void Isp_Listin2(int sifra, int kade);
    // "Кумулативен преглед" and "Список", prepared (the buttons preview them).
    report::PreparedReport cumulativeReport();
    report::PreparedReport listReport();
    // The employee grid's menu.
    void selectAllRows();
    void deleteSelectedRows();
    // "Нето по вработен" changed by the operator.
    void netPerEmployee(bool on);
    // A click in a type table's column.
    void typeClick(PeriodKind kind, ui::DBGrid* grid, int col);
    // The employee rows of the unit chosen on "Прегледи" while the filter
    // box is checked, else all.
    void Filter_ded();
    // "Додатоци" on the current effective-work period: its type chosen and
    // the period current in the per-type list (a click on the caption
    // "вид час" opens the page first).
    void showAllowanceOf(bool openPage);
    // "Додатоци": the search box left and a picked employee there.
    void allowanceSearchExit();
    // "Грешки".
    void loadReturnFile();
    void parsePasted();
    void goToLine(int n);
    void findText(bool next);
    void errorClick(int row);
    void applyView();
    // "Контирање".
    void kontiraj();
    void voFinansii();
    void schemes();
    const std::optional<PayrollPreview>& preview() const { return m_preview; }
    Dm2LaterPayroll& later() { return m_later; }

protected:
    void FormShow() override;

private:
    void status(const QString& text);
    void run(const std::function<void()>& command);
    data::Session session() const;
    bool fillMonthWindow();
    QString returnFilePath() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    Dm2LaterPayroll& m_later;
    QStringList m_file;   // the return file's lines
    int m_mmesto = 3;     // where a picked employee goes: 3 the employee rows, 5 the per-type list
    std::optional<PayrollPreview> m_preview;
};

extern Tf_platin2* f_platin2;

} // namespace kovra::payroll
