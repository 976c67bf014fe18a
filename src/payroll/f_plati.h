#pragma once
// The first-generation payroll window (Tf_plati, f_plati, "Плата"): a
// client's years and payroll months with their locks, the month's pay rows
// in the employee grid with the search that finds or adds employees, the
// month's parameters with the calendar that turns a day into working hours,
// the holidays and the reminder signal, the per-client settings with the
// column rule, the business-unit filter, and the refreshes and the month
// dialog.

#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "data/query.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenuBar>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ui {
class ClickLabel;
}

#include "payroll/payroll_posting.h"

#include <optional>

namespace kovra::payroll {

class Dm2Payroll;
class Dm2LaterPayroll;

class Tf_plati : public ui::Form {
    Q_OBJECT
public:
    Tf_plati(shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later, QWidget* parent = nullptr);

    // Height of a collapsible list: closed 41, open rows x 18 + 23 up to `cap`.
    static int listHeight(int rows, bool open, int cap);

    QTabWidget* PageControl1;
    // Header of the month.
    ui::DBEdit* DBEditObvrska;      // "Обврска"
    QLabel* LabelVid;               // "Обврзник": the client's kind
    ui::DBEdit* DBEditDatapresm;    // "Дата пресм."
    ui::DBEdit* DBEditCenabod;      // "Цена на бод"
    ui::DBEdit* DBEditKoeficient;   // "Коефициент"
    ui::DBEdit* DBEditVidPl;
    ui::DBCheckBox* DBCheckBox1;    // "Заклучен"
    ui::DBCheckBox* DBCheckBox2;    // "Активна плата"
    ui::DBCheckBox* DBCheckBox3;    // "Без одбитоци"
    ui::DBCheckBox* DBCheckBoxZ[4]; // "Пуштена во УЈП", "Вратена од УЈП", "Печатени листиња", "Предадена на клиент"
    QLabel* LabelCenabod;
    QLabel* LabelKoeficient;
    // Years and months.
    ui::DBGrid* DBGrid1;
    ui::DBGrid* DBGrid2;
    // The employee rows and the search.
    ui::DBGrid* DBGrid3;
    QLineEdit* Edit1;               // "Барај"
    QCheckBox* CheckBox5;           // "во тековен месец"
    ui::DBGrid* DBGrid4;            // the search's hits
    ui::ClickLabel* Image4;         // "Вработени - матична евиденција "
    ui::ClickLabel* Image5;         // "Освежи еден ред"
    ui::ClickLabel* Image6;         // "Освежи ја целата пресметка"
    ui::ClickLabel* Image9;         // "Нова плата или бришење"
    ui::ClickLabel* Image18;        // "Отвори потсетник"
    ui::ClickLabel* Image19;        // "Имате актуелно потсетување !"
    QLabel* Image33;                // the payroll's documents (shown by the document store)
    // "Параметри": the month's parameters, calendar and holidays.
    QCalendarWidget* Calendar1;
    ui::ClickLabel* Label55;        // working hours from the start
    ui::ClickLabel* Label56;        // working hours to the end
    ui::DBGrid* DBGrid9;            // the month's holidays
    // "Поставености": the client's settings, the units and the filter.
    ui::DBCheckBox* DBCheckBox4;    // "Предлог Нето"
    ui::DBCheckBox* DBCheckBox5;    // "Бод+Стаж+Додаток во Нето"
    ui::DBCheckBox* DBCheckBox6;    // "Бод+Стаж+Додаток во Бруто"
    ui::DBCheckBox* DBCheckBox7;    // "Дополнителни колони"
    QList<ui::DBCheckBox*> Settings;// every settings box
    ui::DBGrid* DBGrid7;            // the business units
    QCheckBox* CheckBox18;          // "За деловна единица"
    QCheckBox* CheckBox3;           // the units option (shown by the client's adaptation)
    QTimer* Timer1;                 // re-applies the column rule
    // "Шеми": the client's posting settings; entering either ticks "Може
    // промени" of the client register.
    ui::DBCheckBox* DBCheckBoxRabFir; // "Нето поединечно по вработен"
    ui::DBCheckBox* DBCheckBoxFl15;   // "Контирај задршка по вработен"
    // "По клиенти": the tenant's clients by payroll month.
    ui::DBGrid* DBGrid10;
    QPushButton* Button18;          // "освежи"
    // "Пресметана", "Пуштена УЈП", "Вратена УЈП", "Листиња", "Предадена"
    QRadioButton* RadioStatus[5];
    QStatusBar* StatusBar1;
    // The monthly return for the tax office.
    ui::ClickLabel* Image3;         // "Креирај МПИН ТХТ фајл"
    ui::ClickLabel* Image2;         // "Отвори МПИН клиентски софтвер"
    QPushButton* ButtonMpin;        // "МПИН": the hand-over window
    QMenuBar* MainMenu1;
    QMenu* MenuMpin;                // "МПИН"
    QAction* N_pddgi;               // "ПДД-ГИ": onAnnualReturn
    QAction* N_dogdelo;             // "Договор за дело": onServiceContracts
    // Payslips, the pay card and the certificate (filled by payroll reports
    // through the hooks below; a control whose hook is unset does nothing).
    QMenu* MenuPrint;               // "Печати"
    QAction* N_isplatno;            // "Исплатно листе": the current employee's payslip
    QLineEdit* EditMonths;          // months back, "12"
    QPushButton* Button11;          // "Картица"
    QPushButton* Button24;          // "Карт 2"
    QPushButton* Button27;          // "Потврда"
    // sifra 0 = every employee; kade 0 screen, 1 PDF and mail, 2 PDF.
    std::function<void(int sifra, int kade)> onPayslip;
    std::function<void(const QString& from, const QString& to)> onMailAll;
    std::function<void()> onPdfAll;
    // print 0 the card, 1 the hours card, 2 the certificate; months the box.
    std::function<void(int print, const QString& months)> onPayCard;
    // Set by the modules that own those windows; an item whose hook is unset
    // is disabled.
    std::function<void()> onAnnualReturn;
    std::function<void()> onServiceContracts;
    // The hand-over window ("МПИН"); set by the module.
    std::function<void()> onMpinWindow;
    // Told the return's path and the line for the hand-over window's status.
    std::function<void(const QString&)> mpinStatus;
    // "Import": returns of earlier months taken in.
    QLineEdit* Edit5;               // taxpayer searched
    QPushButton* Button30;          // "Барај"
    ui::DBGrid* DBGrid16;           // Mkli
    ui::DBGrid* DBGrid17;           // Mmpinfiles
    QPushButton* Button29;          // "Вчитај ги платите"
    // "Контирање": the payroll's posting.
    QPushButton* Button3;           // "Контирај декларација"
    QPushButton* Button4;           // "Контирај извод"
    QPushButton* Button5;           // "Пренеси во налог"
    QPushButton* Button6;           // "испразни листа"
    QCheckBox* CheckBoxUnits;       // "По дел. единици "
    QCheckBox* CheckBoxStatementDed;   // "Одбитоци во извод"
    QCheckBox* CheckBoxDeclarationDed; // "Одбитоци во декларација"
    QTableWidget* GridKnizi;        // the preview lines
    QLabel* LabelBalance;           // debit less credit
    QPushButton* Button7;           // "Активирај" (tab "Шеми")

    // The window as "Плати МПИН" opens it for a client that is not a group.
    void open();
    void vidlivost();
    void Filter_ded();
    void postavi_mesec(int year, int month);
    void Calendar1Change();
    void imareminder();
    void DBGrid3CellClick(int col);
    void Edit1Exit();
    void DBGrid4CellClick();
    void hoursLabelClick(ui::ClickLabel* label);
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image9Click();
    void yearTitleClick();
    void monthTitleClick();
    void yearClick();
    void monthClick(int col);
    void Button18Click();
    void postingSettingEnter();
    // The return of the open payroll written (all rows, the unit filter
    // dropped); its path, empty when nothing was written.
    QString plata_txt();
    void Image3Click();
    void Image2Click();
    void Button30Click();
    void DBGrid16CellClick();
    void DBGrid17DblClick();
    // Every listed file imported; the lines for the operator.
    QStringList Button29Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Isp_Listi(int sifra, int kade);
    // The current pay row's employee code, 0 without one.
    int currentCode() const;
    void Button11Click();
    void Button24Click();
    void Button27Click();
    const std::optional<PayrollPreview>& preview() const { return m_preview; }
    // The codes of the selected employee rows, or of the current one.
    QList<int> chosenEmployees();
    // The calendar shown on the open month (after the month dialog).
    void showMonthOnCalendar();

    // ---- menus, pictures and row operations (f_plati_menus.cpp)
    QMenu* Menu_Plata2;             // the employee grid's menu
    QAction* N3;                    // "Исплатно листе"
    QAction* N11;                   // "Потврда за 1 месец"
    QAction* N2;                    // "Боледување"
    QAction* N16;                   // "Селектирај ги сите редови"
    QAction* N1031;                 // "103 за селектирани редови"
    QAction* N5;                    // "Престанок па Почеток - во нов ред"
    QAction* N1;                    // "Бриши селектирани редови !!!"
    QAction* HELPDESK1;
    QAction* N7;                    // "Специјална дозвола"
    QMenu* Menu_plata1;             // the window's menu
    QAction* N8;                    // "Нова пресметка"
    QAction* N10;                   // "Корекција 103"
    QAction* CopyExcel1;            // "Copy пресметка за Excel"
    QAction* N9;                    // "Бриши пресметка !!!"
    QAction* N15;                   // "Рекалкулирај"
    QAction* N14;                   // "МПИН"
    QAction* HELPDESK2;
    QAction* N13;                   // "Специјална дозвола"
    ui::ClickLabel* Image1;         // "Дефинирање на посебни податоци за пресметка "
    ui::ClickLabel* Image7;         // "Дефинирање на додатоци на плата"
    ui::ClickLabel* Image8;         // "Дефинирање на одбитоци на нето"
    ui::ClickLabel* Image10;        // "Исплатни листи за сите вработени"
    ui::ClickLabel* Image11;        // "Исплатно листе за тековен вработен"
    ui::ClickLabel* Image12;        // "Помош при боледување"
    ui::ClickLabel* Label264;       // "Исп.лис@Мail"
    ui::ClickLabel* Label69;        // "Сите исплатни листи@Мail 1x1"
    QLineEdit* Edit3;               // the first and last employee number of Label69
    QLineEdit* Edit4;
    ui::ClickLabel* Label76;        // "Сите исплатни листи во PDF"
    ui::ClickLabel* Label62;        // "Превземи од Договор"
    ui::ClickLabel* Label71;        // "Отстрани двојни редови"
    // "Додатоци и Одбитоци ": the current row's allowances and deductions.
    ui::DBGrid* DBGridDod;
    ui::DBGrid* DBGridOdb;
    ui::ClickLabel* LabelTest;      // "тест"
    // The deduction views across payrolls (f_plati_deductions.cpp): each
    // label shows its grid over the page's lists and hides the other two.
    ui::ClickLabel* LabelOdbitslob; // "Oдбитоци на работник": DBGrid11
    ui::ClickLabel* LabelOdbitRati; // "Одбитоци на рати 1": DBGrid12
    ui::ClickLabel* LabelOst;       // "Неодбиени кредити": DBGrid13
    ui::DBGrid* DBGrid11;           // Qpl_odbitslob
    ui::DBGrid* DBGrid12;           // Qpl_odbit_rati
    ui::DBGrid* DBGrid13;           // Qpl_ost
    // "2+": a further row for the employee (set by the page "Прегледи",
    // buildTools); its item stays hidden while unset. The payslips and the
    // certificate go through onPayslip, onMailAll, onPdfAll and onPayCard.
    std::function<void()> onFurtherRow;
    // The monthly lists and the labour statistics (f_plati_lists.cpp),
    // filled by payroll reports through the hooks below.
    QPushButton* Button1;           // "За потпис"
    QPushButton* Button2;           // "Придонеси"
    QCheckBox* CheckBox9;           // "во Excel"
    ui::ClickLabel* Label77;        // "Збирма пресметка за исплата на плата"
    ui::ClickLabel* Image13;        // "Кумулативен преглед"
    ui::ClickLabel* Image16;        // "Кумулативен преглед" per business unit
    ui::ClickLabel* Image17;        // "Декларација"
    QPushButton* Button13;          // "Статистика ТРУД1"
    QRadioButton* RadioTrud1;       // "Скратен во Excel"
    QRadioButton* RadioTrud2;       // "Проширен PDF"
    // list: 0 signature, 1 contributions, 2 summary statement, 3 cumulative,
    // 4 per unit, 5 declaration; excel: "во Excel".
    std::function<void(int list, bool excel)> onPayrollList;
    std::function<void(bool extended)> onTrud1;
    void buildLists(ui::Box row);
    void Button1Click();
    void Button2Click();
    void Label77Click();
    void Image13Click();
    void Image16Click();
    void Image17Click();
    void Button13Click();
    void buildMenus(ui::Box page);
    void Menu_Plata2Popup();
    void Menu_plata1Popup();
    void N1Click();
    void N10Click();
    void N16Click();
    void Image7Click();
    void Image8Click();
    void Image12Click();
    void Label62Click();
    void Label71Click();
    void LabelTestClick();
    void buildDeductionViews(QWidget* page);
    // Shows `grid`'s view on employee csifra (hiding the other two), or
    // hides it when it is shown and `toggle`.
    void showDeductionView(ui::DBGrid* grid, const QString& csifra, bool toggle);
    void LabelOdbitslobClick();
    void LabelOdbitRatiClick();
    void LabelOstClick();
    void DBGrid11DblClick();
    void DBGrid12DblClick();
    void DBGrid13CellClick();
    void DBGrid13DblClick();
    void N8Click();
    void N9Click();
    void N15Click();
    void Label69Click();
    void Label76Click();
    QString helpLocation() const override;

    // ---- the page "Прегледи": payroll reports' workbooks and the window
    // tools (f_plati_tools.cpp). The workbooks are filled by payroll
    // reports through the hooks below; a control whose hook is unset does
    // nothing.
    QPushButton* Button10;          // "Obrazec F1"
    QPushButton* Button15;          // "F1 koreg."
    QPushButton* Button31;          // "Obrazec F-1.xls"
    QLineEdit* Edit6;               // the F-1 template's folder suffix
    QPushButton* Button12;          // "Плата во Excel"
    ui::ClickLabel* Label78;        // "Дополнителна пресметка во Excel"
    ui::ClickLabel* Label79;        // "Боледувања во Excel" (the open payroll)
    QPushButton* Button14;          // "Боледувања во Excel" (the year)
    QPushButton* Button17;          // "Присутност во Excel"
    QPushButton* Button19;          // "Neto+Boled-Preku"
    QPushButton* Button20;          // "Кумулатив по месеци"
    QPushButton* Button21;          // "Искористеност на одмори"
    QPushButton* Button23;          // "Прекуврем. часови во година"
    ui::ClickLabel* Label83;        // "Картица на одбитоци во Excel"
    ui::ClickLabel* Label81;        // "ДЗР: Dulm -bazi - plati.xslx"
    QPushButton* Button28;          // "Прилог 6"
    QLineEdit* Edit7;               // the box beside it
    QPushButton* Button26;          // "2+"
    ui::ClickLabel* Label82;        // "<- боледување"
    ui::DBGrid* DBGridSick;         // the current row's sick-leave notes, over the rows
    QPushButton* Button22;          // "Се што е одбиено во годината"
    ui::DBGrid* DBGridDeducted;     // Qpl_odbitvkup
    QPushButton* Button16;          // "фин"
    ui::ClickLabel* Label80;        // "ед=ед"
    // Every deduction of the year's active payrolls but obligation 103.
    data::Query Qpl_odbitvkup;
    // variant 0..2: A, B, C with Edit6's text.
    std::function<void(int variant, const QString& box)> onF1;
    // which: payrollreports::PayrollWorkbook.
    std::function<void(int which)> onWorkbook;
    std::function<void()> onAuditExport;
    std::function<void(const QString& box)> onAnnex6;
    void buildTools(ui::Box page);
    void Button26Click();
    void Label82Click();
    void Button22Click();
    void Button16Click();
    void Label80Click();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void run(const std::function<void()>& command);
    void status(const QString& text);
    void showPreview();
    // The declaration (the preview emptied first) or the bank statement of
    // the open payroll added to the preview.
    void addToPreview(bool statement);
    PayrollPostingChoices postingChoices() const;

    shell::Dm1Shell& m_shell;
    Dm2Payroll& m_dm2;
    Dm2LaterPayroll& m_later;
    std::optional<PayrollPreview> m_preview;
    data::DataSource m_reminders;
    data::DataSource m_deductions;
};

extern Tf_plati* f_plati;

} // namespace kovra::payroll
