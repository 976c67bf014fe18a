#pragma once
// "Изводи" (Tf_izvodi, f_izvodi): the import of the bank statements of the
// session's client: the statement folder read into the statement tables, the
// check that the statements are the client's, the lines matched to partners
// and accounts, the headers and lines to review.

#include "money/statement_account.h"
#include "money/statement_import.h"
#include "money/statement_lines.h"
#include "money/statement_posting.h"
#include "money/statements.h"
#include "money/typed_entry.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::ledger {
class Dm1Ledger;
class PartnerPickGrid;
class AccountPickGrid;
}

namespace kovra::money {

class Tf_izvodi : public ui::Form {
    Q_OBJECT
public:
    Tf_izvodi(data::Connection& conn, shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, QWidget* parent = nullptr);
    ~Tf_izvodi() override;

    QLabel* Label1;                 // heading
    QLabel* Label2;                 // bank caption
    QLabel* Label3;                 // account caption
    QLabel* Image1;                 // the statements match the client
    QLabel* Image2;                 // they do not
    QPushButton* Button1;           // "Импорт од фајлови"
    QCheckBox* CheckBox4;           // "Нов импорт"
    QCheckBox* CheckBox6;           // "ansi"
    QPushButton* Label8;            // "Од": the period is the year
    QLineEdit* ME1;                 // period from
    QLineEdit* ME2;                 // period to
    QPushButton* Label21;           // "Карго"
    QList<QLabel*> clientAccounts;  // cl_smetka1..3, cl_dep1..3, cl_tel1, cl_tel2
    QList<QLabel*> accountMarkers;  // beside them, the one that matched
    QLabel* Label4;                 // the current partner's name
    QLabel* Label5;                 // and its four accounts
    ui::DBGrid* DBGrid1;            // headers
    ui::DBGrid* DBGrid2;            // lines of the current header
    ui::DBGrid* DBGrid3;            // open items of the current line (Mraspored)
    QCheckBox* CheckBox1;           // "Отворени ставки"
    QCheckBox* CheckBox2;           // "цел": the purpose into the note
    QCheckBox* CheckBox3;           // "повик": the references into the note
    QLineEdit* Edit1;               // "Налог": the voucher number
    QPushButton* Button6;           // "Пренеси во финансии"
    QPushButton* Label16;           // "Освежи"
    QPushButton* Label17;           // "Одстрани од налог"
    QPushButton* Label19;           // "Одстрани период"
    QPushButton* Label69;           // "последен"
    QPushButton* Label70;           // "следен"
    QPushButton* Label20;           // "Отвори финансии"
    QPushButton* Label13;           // "Шеми"
    QPushButton* Label31;           // "пополни"
    QPushButton* Label32;           // "Стави во Службени сметки"
    QPushButton* Label24;           // "V": the account into the empty ones
    QPushButton* Label26;           // "П-З": the references change places
    QPushButton* Label18;           // "Освежи конта"
    QPushButton* Button3;           // "Додели ги сметките на фирмите"
    QPushButton* Label25;           // "Пронајди по повикување задолжување"
    QPushButton* Button4;           // "recalc"
    QPushButton* Button5;           // "Пронајди по име"
    QCheckBox* CheckBox7;           // "Барај и во службени"
    QPushButton* Label7;            // "Фирми": the line's partner in the partners form
    QPushButton* Label6;            // "[#]": shows or hides the official accounts
    ui::DBGrid* DBGrid4;            // official accounts ("Службена сметка")
    ledger::PartnerPickGrid* DBGrid7;    // partner hits of the lines' search
    ledger::AccountPickGrid* DBGrid11;   // account hits of the lines' account entry
    ui::DBGrid* DBGrid10;           // reference lookup list (Qnajopis)
    ui::DBGrid* DBGrid12;           // partners holding the line's counter account
    // The bank scheme panel: payment-code rules, the client's bank accounts,
    // the payment codes.
    QFrame* Panel1;
    ui::DBGrid* DBGrid5;            // rules (Qak2)
    ledger::AccountPickGrid* DBGrid9;    // account hits of the rules' account entry
    ui::DBGrid* DBGrid6;            // "Конта за банки" (Qakban)
    ui::DBGrid* DBGrid8;            // "Шифри за плаќање" (Qbanki_sifri)
    QPushButton* Label12;           // "X"
    // The treasury panel: the client's bank accounts, additional postings.
    QFrame* Panel2;
    ui::DBGrid* DBGrid13;           // "Конта за банки" (Qakban)
    ui::DBGrid* DBGrid14;           // "Дополнителни раскнижувања за конто" (Qakt)
    QPushButton* Label29;           // "X"
    QPushButton* Button2;           // "Преглед на фајлови за импорт"
    QPushButton* Button7;           // "3 во 1": today's downloads
    QFrame* Panel3;                 // the take-over panel
    QListWidget* ListBox1;          // today's statement files in Downloads
    QPushButton* Button8;           // "Спроведи"
    QPushButton* Label23;           // "X"
    QStatusBar* StatusBar1;

    // State the statement operations share.
    int smetka_no = 0;
    QString k120 = QStringLiteral("1200");
    QString k220 = QStringLiteral("2200");
    bool importodfile = false;
    bool pass2 = false;
    bool vo_izvod = false;   // moving to a line makes its partner current
    QString folder;          // the statement folder
    QString fdownloads;      // the Downloads folder of the take-over

    StatementTables tables;
    StatementScheme scheme;
    StatementPartners partners;
    StatementLineRules rules;
    StatementImport import;
    data::Query Qnajopis;     // ledger lines whose description holds a reference
    data::MemTable Mholders;  // partners holding a counter account: firma, fir_ime

    // The overviews' command "Импорт на извод": the scheme's lists anew,
    // the period of the year, shown.
    void otvori();

    void Button1Click();
    void CheckBox4Click();
    void Label8Click();
    void Label21Click();
    void dali_odgovara_smetka();
    // Posting and removal.
    void Button6Click();
    void Label16Click();
    bool otstrani_nalog();
    void Label17Click();
    void Label19Click();
    void Label69Click();
    void Label70Click();
    void Label20Click();
    void DBGrid1CellClick();
    // The open items of the current line.
    void CheckBox1Click();
    void osvezi_vvrska();
    // Review of the current statement's lines.
    void Label13Click();
    void Label31Click();
    void Label32Click();
    void Label24Click();
    void Label26Click();
    void Label18Click();
    void Button3Click();
    void Label25Click();
    void Button4Click();
    void Button5Click();
    void Label7Click();
    void Label6Click();
    void Label12Click();
    void Label29Click();
    // The lines grid: typed partner and account, clicks, colours.
    void DBGrid2ColExit();
    void DBGrid2CellClick();
    void DBGrid2DblClick();
    void DBGrid2DrawCell(int row, int col, ui::CellStyle& style);
    // `value` into a field of the current line, posted.
    void putIntoLine(const char* field, const QVariant& value);
    void DBGrid7Pick(int firma);
    void DBGrid11Pick(const QString& konto);
    void DBGrid10CellClick();
    void DBGrid12CellClick();
    // The rules grid: account entry and its pick list.
    void DBGrid5ColExit();
    void DBGrid9Pick(const QString& konto);
    void showCodeOfRule();
    // The statement folder and the take-over of today's downloads.
    void Button2Click();
    void Button7Click();
    void Button8Click();
    void Label23Click();
    // The guard of every step towards the ledger.
    bool moze_ponatamu();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    QStringList clientFields() const;
    void headerChanged();
    void lineChanged();
    void showPartner(int firma);
    void readScheme();
    StatementPosting posting() const;
    // The period boxes as dates; false (with a message) when one is no date.
    bool period(QDate& od, QDate& doo);
    void showLedger(const QString& nalog);
    // Runs `write` on every line of the current statement.
    void eachLine(const std::function<void(data::Dataset&)>& write);
    // The partner search on `text` for the current line: the partner found
    // goes into the line; several open the pick list while pass2 is set.
    Typed searchPartner(const QString& text);
    void showList(ui::DBGrid* list, QWidget* over);
    ledger::Lookups lookups();
    void schemeChanged();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    ledger::Dm1Ledger& m_ledger;
    data::DataSource m_headers;
    data::DataSource m_lines;
    data::DataSource m_items;
    data::DataSource m_opis;
    data::DataSource m_holders;
    data::DataSource m_official;
    data::DataSource m_rules;
    data::DataSource m_banks;
    data::DataSource m_codes;
    data::DataSource m_treasury;
    QString m_ruleColumn;     // the account column of the rules grid left last
    AccountCheck m_check;
};

extern Tf_izvodi* f_izvodi;

} // namespace kovra::money
