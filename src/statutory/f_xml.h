#pragma once
// "XML фајлови" (Tf_xml, f_xml): the annual accounts of the session's client
// and year. The client's form set, the trial balance of the last first
// calculation with "Прв рефреш", and the tabs: the filing header
// ("Основни параметри", with the decision and the statement), the formulas
// with their first calculation ("Прва пресметка") and the values
// ("Финална пресметка"). The tabs stay disabled until the first "Прв
// рефреш" of the window.

#include "data/session.h"
#include "statutory/annual.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
