#pragma once
// The "Е-ПДД" tab of the tax-forms window: the current advance income-tax
// calculation's header, its payee lines, the list of calculations, the
// client's payment accounts, the payees a search found, and the commands of
// EpddTab, the prints and the hand-over to the posting window. The areas it
// reaches outside statutory reporting (payroll, payments, the document
// store, the posting window) come in as hooks the module sets.

#include "statutory/epddprints.h"
#include "statutory/epddtab.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace kovra::statutory {

class EpddPage : public QWidget {
    Q_OBJECT
public:
    EpddPage(data::Connection& conn, Dm6Statutory& dm, shell::Dm1Shell& shell, QWidget* parent = nullptr);

    EpddTab& tab() { return m_tab; }

    ui::DBEdit* DBEditBroj;
    ui::DBEdit* DBEditData;
    ui::DBEdit* DBEditSmetka;
    ui::DBEdit* DBEditZabeleska;
    ui::DBEdit* DBEditNalog;
    ui::DBEdit* DBEditFolio;
    ui::DBEdit* DBEditPovikuva;
    ui::DBEdit* DBEditDataod;
    ui::DBEdit* DBEditDatado;
    ui::DBText* DBTextBruto;
    ui::DBText* DBTextPdd;
    ui::DBText* DBTextNeto;
    QPushButton* Button2;          // "Новa"
    QPushButton* Button3;          // "Фактура"
    QPushButton* Button15;         // "Ф2"
    QPushButton* Button4;          // "Уверенија"
    QPushButton* Button8;          // "Преглед"
    QPushButton* Button5;          // "Решение"
    QPushButton* Button7;          // "од плата"
    QPushButton* Button6;          // "Книжење"
    ui::ClickLabel* Image4;        // the XML file
    ui::ClickLabel* Image11;       // the voucher's documents in the store
    ui::ClickLabel* Label88;       // "Бриши список !!!"
    ui::ClickLabel* Label93;       // "Копирај во нова пресметка"
    ui::ClickLabel* Label103;      // "Copy редови"
    ui::ClickLabel* Label104;      // "Paste редови"
    ui::ClickLabel* Label107;      // "Трезор"
    ui::ClickLabel* Label108;      // "Регрес"
    ui::ClickLabel* Label131;      // "Годишни прегледи"
    ui::ClickLabel* Label188;      // "Пренеси надолу код, подпр, нето"
    QPushButton* BitBtn1;          // the list of calculations
    QCheckBox* CheckBox1;          // account / sub-account grid
    QLineEdit* Edit1;              // printed on the invoices
    QLineEdit* Edit2;              // the holiday allowance
    QLineEdit* me1;                // the decision's date
    ui::DBGrid* DBGrid5;           // the calculations
    ui::DBGrid* DBGrid6;           // the client's payment accounts
    ui::DBGrid* DBGrid7;           // the same, as sub-accounts
    ui::DBGrid* DBGrid8;           // the lines
    ui::DBGrid* DBGrid9;           // the payees found

    // Hooks of the module.
    std::function<void(ui::DBGrid* grid6, ui::DBGrid* grid7)> bindAccounts;
    // The payroll chosen in the payroll window: its lines' query and link,
    // none when no payroll is open.
    std::function<std::pair<data::Query*, QString>()> payroll;
    std::function<void(const ledger::EpddList&, int podprih_kod)> openPosting;
    std::function<void(const QString& kcgpn, int broj)> showDocuments;
    std::function<bool()> treasuryVisible;
    std::function<void()> openTreasury;
    std::function<void()> xmlFile;
    std::function<QString()> manager;   // the client's manager
    std::function<data::Query*()> holidayAllowances;   // for the decision

    // The window's activation and closing.
    void windowActivated();
    void windowClosed();

    void Button2Click();
    void Button6Click();
    void Button7Click();
    void print(EpddPrint which);
    void Label103Click();
    void Label104Click();
    void Image11Click();
    // Leaving the search column with a search text.
    void searchPayee();

private:
    EpddPrintInput printInput() const;

    Dm6Statutory& m_dm;
    shell::Dm1Shell& m_shell;
    EpddTab m_tab;
};

} // namespace kovra::statutory
