#pragma once
// The chart-of-accounts window (Tf_konta, f_konta): the chart of the
// session's chart key with its account rules as events of Qkonta, searches,
// new accounts, the flag columns, and the chart operations of ChartOfAccounts
// (copies, credit ban, missing accounts, re-coding, deletion, export, names
// in other languages).

#include "data/session.h"
#include "data/query.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/konta.h"
#include "ledger/masters/lookups.h"
#include "ledger/masters/pickgrid.h"
#include "ledger/session.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

class Tf_konta : public ui::Form {
    Q_OBJECT
public:
    // On the program's connection and DM1 (the form-creation order).
    Tf_konta(shell::Dm1Shell& shell, Dm1Ledger& dm1, QWidget* parent = nullptr);
    // On its own connection and session (setSession), following no activation.
    Tf_konta(data::Connection& conn, Dm1Ledger& dm1, QWidget* parent = nullptr);
    // The session record's session, with the rights as they now stand.
    void takeSession();
    Dm1Ledger& ledgerPart() const { return m_dm1; }

    // The session the window works in; the chart reopens on it when shown.
    // Every activation of the main window gives it the session as the
    // program then stands and the chart reopens on the new chart key.
    void setSession(const data::Session& session);
    const data::Session& session() const { return m_session; }
    // Reopens the chart (and the translated names) on the session's keys.
    void reopen();

    data::Query Qkonta;       // the chart; other windows read it as the session's chart
    data::DataSource DQkonta;
    data::Query Qkonta_eng;   // names in the session language
    data::DataSource DQkonta_eng;

    QLabel* Label1;
    QCheckBox* CheckBox1;     // "Овозможи манипулации"
    QCheckBox* CheckBox3;     // "Пренос на конта !?!"
    QLineEdit* Edit2;         // "Барај конто"
    QLineEdit* Edit3;         // "Барај име"
    QPushButton* Button4;     // "Ново конто"
    QLineEdit* Edit4;         // the new account's number
    QCheckBox* CheckBox2;     // "Прикажи само аналитики"
    QPushButton* Label5;      // "En>Mak"
    QPushButton* Label8;      // credit ban
    QPushButton* Label6;      // "2 Excel"
    QGroupBox* Panel1;        // chart operations
    QPushButton* Label2;      // "Годишна група за контен план": unlocks DBEdit1
    QWidget* Panel3;          // holds DBEdit1, enabled by Label2
    ui::DBEdit* DBEdit1;      // the year's chart group, DM1.Qkngrupakon.grupak
    ui::DBEdit* DBEdit2;      // the client's chart suffix, DM1.Qcomp.grkplus (read only)
    data::DataSource DQkngrupakon;
    QLineEdit* Edit1;         // source chart group
    QLineEdit* Edit5;         // source chart suffix
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button1;
    QPushButton* Label7;
    QPushButton* Label9;
    QPushButton* Button6;
    QGroupBox* Panel2;        // re-coding
    QLineEdit* Edit6;
    QCheckBox* CheckBox4;     // "за сите години"
    QPushButton* Button5;
    ui::DBGrid* DBGrid7;      // the chart
    ui::DBGrid* DBGrid1;      // translated names
    AccountPickGrid* DBGrid6; // search results
    QLabel* StatusBar1;

    // ---- handlers
    void Edit2Change();
    void Edit3Exit();
    void DBGrid6Pick(const QString& konto);
    void Button4Click();
    void Edit4Change();
    void Edit4Exit();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void Label5Click();
    void Label6Click();
    void Label7Click();
    void Label8Click();
    void Label9Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void Label2Click();
    // Leaving DBEdit1 or DBEdit2: the year's chart group is saved (when it
    // may change) and the session record takes it, so the chart key follows.
    void DBEdit1Exit();

    // The chart year's group for the predefined chart: the business-year
    // list's current row when DM1 has one, else the session's.
    QString predefinedGroup() const;
    // The re-coding year range ends at this year (the calendar year).
    std::function<int()> calendarYear = [] { return QDate::currentDate().year(); };

protected:
    void FormShow() override;
    void FormClose() override;

private:
    ChartOfAccounts chart() const { return ChartOfAccounts(m_conn, m_session); }
    void refreshChart(const QString& konto = {});
    void report(const ChartResult& r);
    void setUpDatasets();
    void setUpControls();
    // Chart parameters and the controls that depend on the session.
    void bindChart();
    // DBEdit1 and DBEdit2 on DM1's year group and session record.
    void bindGroup();

    data::Connection& m_conn;
    void followSession(data::SessionHub& hub);
    Dm1Ledger& m_dm1;
    shell::Dm1Shell* m_shell = nullptr;
    data::Session m_session;
};

// The program's chart window, created at start-up.
extern Tf_konta* f_konta;
// Shows the chart window for the session as it stands (main window button).
Tf_konta* showF_konta();

} // namespace kovra::ledger
