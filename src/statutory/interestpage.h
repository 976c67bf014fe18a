#pragma once
// The "Камати" tab of the tax-forms window: the current default-interest
// list with its partner, items and totals, the list of lists, the partner
// search, the rate table of the list's kind, and the commands that fill,
// recompute, copy, delete, print and mail the list. Every command writes
// through the lists' service (interest.h) in one transaction.

#include "statutory/interest.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
class Dm1OpenItems;
}

namespace kovra::statutory {

class Dm7Statutory;

class InterestPage : public QWidget {
    Q_OBJECT
public:
    InterestPage(data::Connection& conn, Dm7Statutory& dm, shell::Dm1Shell& shell, QWidget* parent = nullptr);

    ui::DBEdit* DBEdit71;          // list date
    ui::DBEdit* DBEdit72;          // partner number
    QLineEdit* Edit23;             // partner search
    ui::DBEdit* DBEdit73;          // note
    ui::DBEdit* DBEdit74;          // calculation date
    ui::DBEdit* DBEdit75;          // currency
    ui::DBText* DBText16;          // number
    ui::DBText* DBText17;          // partner name
    ui::DBText* DBText18;          // zbirosn
    ui::DBText* DBText19;          // zbirkam
    ui::DBLookupComboBox* DBLookupComboBox4;   // the list's kind
    ui::DBLookupComboBox* DBLookupComboBox5;   // the same, beside the rates
    QLineEdit* Edit24;             // list number to copy, "0"
    QLineEdit* Edit25;             // kind to copy rates from, "1"
    QLineEdit* Edit26;             // account of the card fill, "1200"
    QLineEdit* Edit27;             // years back, "0"
    QCheckBox* CheckBox3;          // "Наслов - Лого"
    QCheckBox* CheckBox7;          // "Печат и потпис"
    QCheckBox* CheckBox10;         // "Mail and Send"
    ui::DBGrid* DBGrid19;          // items
    ui::DBGrid* DBGrid17;          // all lists
    ui::DBGrid* DBGrid18;          // partner search result
    ui::DBGrid* DBGrid16;          // rates
    ui::DBNavigator* DBNavigator2; // first, previous, next, last list
    QPushButton* Button26;         // "Нов"
    QPushButton* BitBtn2;          // the list of lists
    QPushButton* Button27;         // "Печати каматна листа"
    ui::ClickLabel* Label198;      // "€"
    ui::ClickLabel* Label199;      // "$"
    ui::ClickLabel* Label200;      // "Д"
    ui::ClickLabel* Label197;      // "Рекалкулирај до датата"
    ui::ClickLabel* Label209;      // "Рекалк"
    ui::ClickLabel* Label201;      // "Бриши листа"
    ui::ClickLabel* Label202;      // "Превземи од број"
    ui::ClickLabel* Label206;      // "Пополни од отворени ставки 1200"
    ui::ClickLabel* Label212;      // "Пополни со салда од картица"
    ui::ClickLabel* Label203;      // "Бриши стапки"
    ui::ClickLabel* Label204;      // "Превземи од вид"
    ui::ClickLabel* Label205;      // "Превземи пропишани стапки"
    ui::ClickLabel* Label208;      // "НБРМ"

    // Hooks of the module: the partner search's and the open items' parts
    // of DM1, the window's status bar, today's date.
    std::function<ledger::Dm1Ledger*()> ledger;
    std::function<ledger::Dm1OpenItems*()> openItems;
    std::function<void(const QString&)> status;
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // The tab shown: lists opened when they are not, a first list made, the
    // prescribed rates fetched for an empty kind-1 table, the last list current.
    void open();

    void Button26Click();
    void currencyClick(const QString& valuta);
    void Label197Click();
    void Label209Click();
    void Label201Click();
    void Label202Click();
    void Label206Click();
    void Label212Click();
    void Label203Click();
    void Label204Click();
    // With `quiet`, a missing connection is told in the status bar only.
    void Label205Click(bool quiet = false);
    void Label208Click();
    // Print, or with "Mail and Send" the PDF and the mail form; the PDF's
    // path then.
    QString Button27Click();
    void searchPartner();
    void pickPartner(int firma);
    // The list deleted with its items, after the operator confirms.
    void deleteList();

private:
    // Posts a header being edited; false when there is no list.
    bool settle();
    // The lists and items read again, the list `broj` current.
    void reload(int broj);
    // Whether items may be added to the current list: it has none, or the
    // operator agrees to add more.
    bool mayAdd();
    void added(int count);
    void say(const QString& text);

    data::Connection& m_conn;
    Dm7Statutory& m_dm;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
