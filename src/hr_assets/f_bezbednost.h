#pragma once
// The safety-at-work window (Tf_bezbednost, f_bezbednost, "Безбедност"):
// one partner firm at a time (DM1's current partner), three pages for
// employees, work equipment and measuring places, each with its subjects,
// plan, record panel and the current record's lines; above them the firms
// with activities falling due, the notice to one firm and the history of
// one subject. Every rule is DM7's safety part's; the window moves, appends
// and posts.

#include "hr_assets/safety.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
}

namespace kovra::hr_assets {

// The controls of one page; the same layout on each.
struct SafetyPage {
    SafetyKind kind = SafetyKind::Employees;
    QWidget* page = nullptr;
    ui::DBGrid* subjects = nullptr;        // DBGrid1, DBGrid6, DBGrid10
    QPushButton* plusOne = nullptr;        // "+1"
    QLineEdit* search = nullptr;           // "Барај"
    ui::ClickLabel* takeOver = nullptr;    // "Превземи ги активните ..."
    ui::ClickLabel* payroll = nullptr;     // "Листа на вработени" (employees only)
    ui::DBGrid* plan = nullptr;
    ui::ClickLabel* presets = nullptr;     // "Листа на периодични активности"
    ui::ClickLabel* numberCaption = nullptr;   // "Записник број"
    QLineEdit* number = nullptr;           // the hidden number box
    ui::DBText* mark = nullptr;            // oznaka
    ui::DBEdit* kod = nullptr;
    ui::DBLookupComboBox* kodList = nullptr;
    ui::ClickLabel* dateCaption = nullptr; // "Дата"
    ui::DBEdit* date = nullptr;
    ui::DBEdit* performer = nullptr;
    ui::DBEdit* invoice = nullptr;
    ui::DBCheckBox* own = nullptr;         // "Сопствена изведба"
    ui::DBCheckBox* lock = nullptr;        // "Заклучи од промени"
    QCheckBox* nov = nullptr;              // "нов"
    QPushButton* newRecord = nullptr;      // "Нова"
    ui::DBNavigator* navigator = nullptr;
    QPushButton* allRecords = nullptr;     // "Листа на сите документи"
    ui::DBGrid* records = nullptr;         // the hidden record list
    ui::DBGrid* hits = nullptr;            // the hidden subject search list
    ui::ClickLabel* linkRecord = nullptr;  // "Записник"
    ui::DBEdit* link1 = nullptr;
    QPushButton* open1 = nullptr;
    ui::ClickLabel* linkLine = nullptr;    // "Работник", "Средство", "Локација"
    ui::DBEdit* link2 = nullptr;
    QPushButton* open2 = nullptr;
    ui::DBGrid* lines = nullptr;
};

class Tf_bezbednost : public ui::Form {
    Q_OBJECT
public:
    Tf_bezbednost(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm7Safety& safety, QWidget* parent = nullptr);
    ~Tf_bezbednost() override;

    QLabel* LabelFirma;              // the current partner's name and place
    QLineEdit* Edit1;                // "барај фирма"
    ui::DBGrid* DBGrid7;             // the partner search hits
    QLineEdit* Edit4;                // the horizon in days
    ui::ClickLabel* Label18;         // "31"
    ui::ClickLabel* Label19;         // "92"
    ui::ClickLabel* Label20;         // "Листа по фирми"
    ui::DBGrid* DBGrid8;             // "Фирми со доспеани активности"
    QRadioButton* RadioPreview;
    QRadioButton* RadioExcel;
    QRadioButton* RadioMail;
    QRadioButton* RadioInteractive;  // "Интерактивно"
    QCheckBox* CheckStamp;           // "Печат и потпис"
    QPushButton* Button4;            // "Спецификација за 1 фирма"
    QPushButton* Button8;            // "Историја на активности за 1 субјект"
    ui::DBGrid* DBGrid19;            // the due grid (hidden)
    ui::DBGrid* DBGrid18;            // the history grid (hidden)
    QTabWidget* PageControl1;
    QStatusBar* StatusBar1;
    SafetyPage pages[3];
    SafetyPage& page(SafetyKind kind) { return pages[int(kind) - 1]; }

    // Where the last subject search started: 1, 3, 4 a page's search box,
    // 2 the search cell of a line.
    int smm = 0;
    // The last notice files written (workbook, PDF).
    QString lastWorkbook() const { return m_lastWorkbook; }
    QString lastPdf() const { return m_lastPdf; }

    // The main window's "Безбедност": the lock override off, a partner made
    // current when none is, the lists opened, the firm list built, page 0.
    void otvori();

    void Edit1Exit();
    void DBGrid7CellClick();
    void Label20Click();                 // the firm list
    void horizon(const QString& days);   // "31", "92"
    void DBGrid8CellClick();
    void Button4Click();                 // the notice of the firm chosen
    void Button8Click();                 // the history of the page's subject
    void DBGrid19DblClick();
    void DBGrid18DblClick();

    void plusOne(SafetyKind kind);
    void subjectClick(SafetyKind kind, int col);
    void searchExit(SafetyKind kind);
    void hitChosen(SafetyKind kind);
    void presets(SafetyKind kind);
    void takeOver(SafetyKind kind);
    void importPayroll();
    void numberCaptionClick(SafetyKind kind);
    void numberExit(SafetyKind kind);
    void newRecordClick(SafetyKind kind);
    void dateCaptionClick(SafetyKind kind);
    void lockEnter();
    void lockExit();
    void lineClick(SafetyKind kind, int col);
    void lineSearchExit(SafetyKind kind);
    void linkRecordClick(SafetyKind kind);
    void linkLineClick(SafetyKind kind);
    void openLink(const QString& path);

    // The mail form for the notice (the shell's, made by the module).
    std::function<void(const QString& to, const QString& subject, const QString& attachment, const QString& body)>
        showMail;

    QString helpLocation() const override;

protected:
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPage(SafetyPage& p, SafetyKind kind);
    void showPartner();
    void makeCurrent(int firma);
    // The page of the kind on the record and line (a jump from a grid).
    void jumpTo(SafetyKind kind, int akt1, int akt2);
    void showOver(QWidget* w, int top, int left, int height, int width);
    int firmOfList() const;
    // The client's archive folder, where the file dialogs start.
    QString archiveFolder() const;

    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    Dm7Safety& m_safety;
    SafetyKind m_searchKind = SafetyKind::Employees;
    QString m_lastWorkbook;
    QString m_lastPdf;
};

extern Tf_bezbednost* f_bezbednost;

} // namespace kovra::hr_assets
