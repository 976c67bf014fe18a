#pragma once
// "XML фајлови" (Tf_xml, f_xml): the annual accounts of the session's client
// and year. The client's form set, the trial balance of the last first
// calculation with "Прв рефреш", and the tabs: the filing header
// ("Основни параметри", with the decision and the statement), the formulas
// with their first calculation ("Прва пресметка") and the values
// ("Финална пресметка"). The tabs stay disabled until the first "Прв
// рефреш" of the window.

#include "data/session.h"
#include "books/docstore.h"
#include "statutory/annual.h"
#include "statutory/annualcommands.h"
#include "statutory/notes.h"
#include "statutory/profittax.h"
#include "statutory/profittaxxml.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}

namespace kovra::statutory {

class Dm3Statutory;

class Tf_xml : public ui::Form {
    Q_OBJECT
public:
    Tf_xml(Dm3Statutory& dm, shell::Dm1Shell& shell, shell::Dm1Clients& clients, QWidget* parent = nullptr);

    QLabel* Label1;                       // client and year
    ui::DBEdit* DBEdit1;                  // the client's form set
    ui::DBLookupComboBox* DBLookupComboBox5;
    QLabel* Label2;                       // the letters of the formulas
    QCheckBox* CheckBox6;
    QLabel* Label3;                       // "Кумулативи од финансии"
    ui::DBGrid* DBGrid2;                  // trial balance
    QPushButton* Button1;                 // "Прв рефреш"
    QTabWidget* PageControl1;
    QStatusBar* StatusBar1;

    // "Основни параметри"
    ui::DBEdit* DBEditMeseci;
    ui::DBEdit* DBEditPeriod;
    ui::DBEdit* DBEditMb;
    ui::DBEdit* DBEditDokument;
    ui::DBEdit* DBEditAatip;
    ui::DBEdit* DBEditData;
    ui::DBEdit* DBEditDejnost[4];
    ui::DBLookupComboBox* DBLookupDejnost[4];
    ui::DBEdit* DBEditPrihod[4];
    ui::DBEdit* DBEditZnalog;
    QPushButton* Button11;                // "Одлука"
    QPushButton* Button12;                // "Изјава"
    QPushButton* Image1;                  // the registry's XML file
    QPushButton* Image2;                  // the registry's test page
    ui::ClickLabel* Label15;              // the account types; opens the test page too
    QPlainTextEdit* Memo1;                // the XML as built; the verification's lines
    QPlainTextEdit* Memo2;                // the failed rules

    // "Прва пресметка"
    ui::DBGrid* DBGrid1;
    ui::DBText* DBTextFormula0;
    ui::DBText* DBTextFormula3;
    ui::DBText* DBTextFormulaLani;
    ui::DBText* DBTextPresmetka;
    QLineEdit* Edit2;
    QPushButton* Button2;                 // "Рекалкулирај": the first calculation

    // "Финална пресметка"
    ui::DBGrid* DBGrid3;
    ui::DBText* DBTextCaop;
    ui::DBText* DBTextFormula;
    QLineEdit* Edit12;
    QCheckBox* CheckBox1;                 // "Со прва пресметка"
    QCheckBox* CheckBox4;                 // "Прикажи само грешки"
    QCheckBox* CheckBox5;                 // "Тест по апсолутна вредност (-)"
    QPushButton* Button3;                 // "Рекалкулирај": the final calculation
    QPushButton* Button4;                 // "АОП Кумулативи"
    QPushButton* Button5;                 // "Математичка и логичка верификација"

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // Shows fresh results, or hides them when they are shown.
    void Button5Click();
    void Image1Click();
    void Image2Click();
    void Button11Click();
    void Button12Click();
    void DBGrid1CellClick(int col);
    void DBGrid3CellClick(int col);
    void DBGrid2TitleClick();
    void DBGrid3Exit();
    void Edit2Change();
    void Edit12Change();
    // Filters the trial balance to the 2- and 3-character accounts a
    // formula names plainly.
    void postavi_filter(const QString& sto);

    // The operator's rights, read afresh.
    data::Rights operatorRights();
    // The kinds of company read again (before the window is shown).
    void reopenCompanyKinds();

    // The service behind the window's commands.
    AnnualAccounts& accounts() { return m_accounts; }

    // "ДБ": the tax balance (f_xml_db.cpp).
    ui::DBGrid* DBGrid6;                  // formulas (Qdb1)
    ui::DBGrid* DBGrid7;                  // amounts typed directly (Qdb2)
    QRadioButton* RadioButton1;           // "Формули"
    QRadioButton* RadioButton2;           // "Директен внес"
    QPushButton* Button7;                 // "Рефреш ДБ"
    QPushButton* Button8;                 // "Рекалкулирај по формули"
    QPushButton* Button9;                 // "Рекалк збирни полиња"
    ui::DBText* DBText10;                 // the recommended formula
    QLabel* LabelPrevzemi;                // "Превземи  препорачани"
    ui::ClickLabel* Image5;               // DB.xml
    ui::ClickLabel* Label127;             // "ПП50"
    ui::ClickLabel* Label128;             // "@"
    // "ДБ-ВП"
    QLineEdit* Edit4;                     // 1. total revenue (read only)
    QLineEdit* Edit5;                     // 1.1 operating revenue, АОП 201
    QLineEdit* Edit6;                     // 1.2 financial revenue, АОП 223
    QLineEdit* Edit7;                     // 1.3 share in associates' profit, АОП 244
    QLineEdit* Edit8;                     // 2. rate (read only, "1")
    QLineEdit* Edit9;                     // 3. annual tax (read only)
    QLineEdit* Edit10;                    // 4. advances paid
    QLineEdit* Edit11;                    // the year the tax on total revenue was chosen for
    QPushButton* Button10;                // "АОП рефреш"
    ui::ClickLabel* Image7;               // DB_VP.xml
    ui::ClickLabel* Label97;              // "ПП50"
    ui::ClickLabel* Label98;              // "@"

    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void DBText10DblClick();
    void db_vp_zbir();
    qint64 rekalk_zbir(const QString& aop) const;
    void Kreiraj_DB();
    void Kreiraj_DBVP();
    // The payment order PP50: mode 1 print, 2 by e-mail; DB or DB-VP.
    void pp50(int mode, bool dbvp);
    ProfitTaxBalance& profitTax() { return m_profitTax; }
    // The ledger window's period boxes (ME1, ME2); the module sets it.
    std::function<std::pair<QString, QString>()> ledgerPeriod;
    // The time the returns are filled (tests set another).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // The notes and the small commands (f_xml_notes.cpp).
    // "Белешки 1-6"
    QWidget* NoteBoxes[16];               // forma .. rizik6 (edits and memos), saved on leaving (b0_update)
    QPushButton* Button6;                 // "Рефреш белешки"
    QLineEdit* Edit3;                     // the other client's number
    ui::ClickLabel* Label54;              // "Превземи од клиент"
    // "Белешки 7-9", "Белешки 10-20"
    ui::DBGrid* DBGrid4;
    ui::DBText* DBEdit25[5];              // formula01 .. formula05 (DBEdit25..DBEdit29)
    ui::ClickLabel* Label73;              // "Превземи  препорачани"
    ui::DBGrid* DBGrid5;
    ui::DBText* DBEdit30;                 // formula01
    ui::ClickLabel* Label74;
    // "Прва пресметка"
    ui::ClickLabel* Label4;               // "Појдовна формула"
    ui::ClickLabel* Label33;              // "Препорачана формула"
    ui::ClickLabel* Label96;              // "Ланска формула"
    ui::ClickLabel* Label29;
    ui::ClickLabel* Label30;
    ui::ClickLabel* Label27;
    QCheckBox* CheckBox7;
    ui::ClickLabel* Label24[3];           // Label24, Label25, Label26: forms 36, 37, 38
    // "Финална пресметка"
    ui::ClickLabel* Label31;
    ui::ClickLabel* Label32;              // the previous-year values file
    QLineEdit* Edit1;                     // its starting position (hidden, 900)
    ui::ClickLabel* Label9;               // the employee figures
    // "Основни параметри"
    ui::ClickLabel* Label16;
    ui::ClickLabel* Label17;
    ui::ClickLabel* Label34;
    ui::ClickLabel* Image8;               // the documents of the annual accounts
    // "ДБ"
    ui::ClickLabel* Label75;
    // The workbooks (f_xml_workbooks.cpp): the form set's, the notes', the
    // tax balance's from their templates, the formula list; the notes'
    // texts read back from the notes workbook.
    ui::ClickLabel* Image3;
    ui::ClickLabel* Image4;
    ui::ClickLabel* Image6;
    ui::ClickLabel* Label28;              // "export во Excel"
    ui::ClickLabel* Label72;              // "Превземи основни од Excel"
    void Image3Click();
    void Image4Click();
    void Image6Click();
    void Label28Click();
    void Label72Click();

    void b0_update();
    void Button6Click();
    void DBEdit25DblClick(int k);
    void Label54Click();
    void Label4Click();
    void Label4DblClick();
    void Label33Click();
    void Label33DblClick();
    void Label96DblClick();
    void Label29Click();
    void Label30Click();
    void Label27Click();
    void Label31Click();
    void Label32Click();
    void Label73Click();
    void Label74Click();
    void Label75Click();
    void Label24Click(int form);
    void Label16Click();
    void Label17Click();
    void Label34Click();
    void Label9Click();
    void Image8Click();
    // Sets the locks of notes 7-9 (the window is activated).
    void FormActivate() override;
    // Gate W (the whole-document permission) and gate G (CheckBox6); a
    // refusal is written to the status bar.
    bool gateW();
    bool gateG();
    AnnualNotes& notes() { return m_notes; }
    AnnualCommands& commands() { return m_commands; }
    // Shows the document store on a link; the module sets it.
    std::function<void(const books::DocLink&)> showDocuments;

protected:
    void FormClose() override;

private:
    void status(const QString& text);
    void dejnostExit(QWidget* box);
    // Runs a calculation command; a formula that stops is shown.
    void calculate(const std::function<void()>& run);

    Dm3Statutory& m_dm;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    AnnualAccounts m_accounts;
    ProfitTaxBalance m_profitTax;
    void buildProfitTaxTabs();
    bool profitTaxFiling(ProfitTaxFiling& f);
    AnnualNotes m_notes;
    AnnualCommands m_commands;
    void buildNotesTabs();
    void buildWorkbookCommands();
    // The layout of the tab with that caption, for a row of commands.
    ui::Box tabPage(const QString& caption) const;
    // Runs a workbook command; a missing template or a cell that does not
    // read is shown as a message.
    void workbook(const std::function<void()>& run);
};

extern Tf_xml* f_xml;

// The statutory windows open for an operator with a finance right (f00,
// f01 or r01); another is told "Немате овластување".
bool financeWindowAllowed(const data::Rights& rights);

// Shows the annual-accounts window in its normal state, the kinds of
// company read afresh; the overviews window's "XML" calls it. An operator
// without a finance right (f00, f01 or r01) is told so and nothing opens.
void showF_xml();

} // namespace kovra::statutory
