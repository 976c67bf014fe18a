#pragma once
// "УЈП образци" (Tf_obrazci, f_obrazci): the returns a bookkeeping office
// files with the tax office for the session's client and year, one tab
// each: "ДДВ-04" (the VAT return), "Е-ПДД", "КИПО", "МДБ", "Останати",
// "Power Bi", "Камати". The window is made once at start-up; every
// activation reads the VAT return's tables again, completes the tenant's
// formula rows from the central ones and rebuilds the interest kinds.

#include "statutory/dm5_statutory.h"
#include "statutory/ddv04lists.h"
#include "statutory/ddv04post.h"
#include "statutory/dm7_statutory.h"
#include "statutory/kipo.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}

namespace kovra::statutory {

class Tf_obrazci : public ui::Form {
    Q_OBJECT
public:
    Tf_obrazci(Dm5Statutory& dm5, std::function<Dm7Statutory&()> dm7, shell::Dm1Shell& shell,
               shell::Dm1Clients& clients, QWidget* parent = nullptr);
    // The data module outlives the window: its calls into the window end here.
    ~Tf_obrazci() override;

    ui::DBText* DBText49;          // the session's year
    ui::DBText* DBText48;          // the client's name
    QTabWidget* PageControl1;
    QStatusBar* StatusBar1;
    QTimer* Timer1;                // 200 ms, one shot: the monthly advances recalculated
    bool vogrid8 = false;          // line entry of the income-tax tab

    // "ДДВ-04"
    ui::DBGrid* DBGrid1;           // the returns
    QPushButton* Button1;          // "Нова пријава"
    QCheckBox* CheckBox2;          // "Дата налог"
    ui::ClickLabel* Image6;        // recalculate every position
    ui::ClickLabel* Image10;       // the return's documents in the store
    ui::ClickLabel* Image1;        // the tax office's page of the form
    ui::DBGrid* DBGrid2;           // the tenant's formula rows
    ui::ClickLabel* Label8;        // "Ф1"
    ui::ClickLabel* Label9;        // "Ф2"
    ui::ClickLabel* Label3;        // "ДДВ": the check again
    ui::DBText* DBTextFormula2;
    ui::DBText* DBTextFormula3;
    ui::DBText* DBTextOpis;
    QScrollArea* ScrollBox1;       // the positions
    QHash<QString, ui::DBEdit*> boxes;           // by field: pole01 .. polep7, drugo, ...
    QHash<QString, ui::ClickLabel*> numbers;     // by code: "01" .. "28"
    ui::ClickLabel* Label68;       // "20=2+4+6+13+15+17+19"
    ui::ClickLabel* Label96;       // "29=22+24+26+28"
    ui::ClickLabel* Label97;       // "30=p1+p2+..+p7"
    ui::ClickLabel* Label77;       // "1. Излезни факт."
    ui::ClickLabel* Label80;       // "2. Влезни факт."
    ui::ClickLabel* Label91;       // "3. Креирај XML"
    ui::ClickLabel* Label161;      // "Од финансии 2200+" and the input-VAT account: fills IPDOP
    ui::ClickLabel* Label162;      // the input-VAT account and "_?": changes it in Edit4
    ui::ClickLabel* Label163;      // the sales account and "_?": changes it in Edit5
    ui::ClickLabel* Label164;      // "Од финансии 1200+" and the sales account: fills IPDO
    ui::ClickLabel* Label153;      // "Од материјално, испратници по чл. 32": fills IPDO
    ui::ClickLabel* Label159;      // "Од материјално, приемници по чл. 32": fills IPDOP
    ui::ClickLabel* Label44;       // "Бриши листа !" PRED
    ui::ClickLabel* Label152;      // "Бриши листа !" IPDO
    ui::ClickLabel* Label158;      // "Бриши листа !" IPDOP
    QLineEdit* Edit4;              // the input-VAT account typed
    QLineEdit* Edit5;              // the sales account typed
    ui::DBCheckBox* DBCheckBox1;   // zapovrat
    ui::DBCheckBox* DBCheckBox2;   // otstapuvanje
    ui::DBEdit* DBEdit38;          // pred_sostojba2
    ui::DBEdit* DBEdit61;          // nalog
    ui::DBEdit* DBEdit44;          // kontakt
    ui::DBEdit* DBEdit45;          // embg1
    ui::DBEdit* DBEdit46;          // upravitel
    ui::DBEdit* DBEdit47;          // embg2
    ui::ClickLabel* Label36;       // "ЕМБГ"
    ui::DBGrid* DBGrid3;           // list PRED
    ui::DBGrid* DBGrid4;           // list IPDO
    ui::DBGrid* DBGrid15;          // list IPDOP
    QPlainTextEdit* Memo1;         // the XML return just built
    ui::ClickLabel* Image2;        // "Креирање на XML фајл"
    ui::ClickLabel* Label134;      // "Export 2 Excel": the year's returns in a workbook
    QPushButton* Button16;         // "Печати ДП": the return on its form
    QPushButton* Button10;         // "Контирај"
    QPushButton* Button12;         // "Спроведи"
    QLabel* Label132;              // the entry's difference, "0" when balanced
    ui::DBGrid* DBGrid22;          // the entry (the posting preview; its source set by the module)

    // "Е-ПДД"
    QLabel* LabelTrezor;           // "Трезор"

    void Button1Click();
    // The ledger fills of IPDOP and IPDO: invoices not yet listed are added.
    void Label161Click();
    void Label164Click();
    // The goods fills: issue invoices into IPDO, receipts into IPDOP.
    void goodsFill(bool issued);
    // Deleting every row of a list (a posted return keeps its PRED rows).
    void deleteList(data::Query& list);
    // The tenant's list accounts: the box shown with the current account;
    // leaving it writes the account ("Restartirajte go programot !").
    void editAccount(QLineEdit* edit, const char* field);
    void accountBoxExit(QLineEdit* edit);
    // The XML file of the current return, its text in Memo1.
    void Kreiraj_DDV_04();
    // The year's returns side by side, saved in the temp folder and opened.
    void Label134Click();
    // "Контирај": the closing entry built and shown; "Спроведи" enabled only
    // for a balanced entry with a voucher number.
    void Button10Click();
    // "Спроведи": the entry written into the voucher of the return.
    void Button12Click();
    // Ctrl+Delete in the returns grid: the current return deleted once the
    // operator confirms.
    void DBGrid1Delete();
    void Image6Click();
    void Image10Click();
    void Image1Click();
    void Label8Click();
    void Label9Click();
    void Parsiraj(const QString& kod);
    void test_ddv04();
    void ddv04A_snimi();
    void PageControl1Change(int index);
    // Starts the timer unless it runs already: a burst of changes gives one
    // recalculation, 200 ms after the first.
    void startTimer1();
    void Timer1Timer();

    // The input-VAT and sales accounts of the ledger lists (1306, 7408 when
    // the tenant has none).
    QString inputVatAccount() const;
    QString salesAccount() const;
    // The colour of a position box as the check left it.
    bool marked(const QString& field) const;

    // Set by the areas that own them: the main window's treasury button, the
    // document store (after the link fields are set), the interest-list
    // tab's opening, the monthly advances' recalculation, the web-shop stock
    // file.
    std::function<bool()> treasuryVisible;
    std::function<void(const QString& vrska, const QString& opis2)> showDocuments;
    std::function<void()> openInterestLists;
    std::function<void()> recalculateAdvances;
    std::function<void()> webShopStockFile;
    // The goods documents' rows of a list (the module: the goods reports'
    // Qizlpo32 for issued, Qvlpo32 for received).
    std::function<std::vector<DdvListRow>(bool issued, const QString& kcg, const QDate& d1, const QDate& d2)>
        goodsInvoices;
    // The entry shown in the posting preview (the module: DM1.Mknizi).
    std::function<void(const ledger::Preview&)> showEntry;
    // The main window's month names (the workbook's period names).
    std::function<QStringList()> monthNames;
    // The ledger window after a posting.
    std::function<void()> showLedger;
    // Today's date (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The e-PDD tab's activation and closing with the window (the module).
    std::function<void()> epddActivate;
    std::function<void()> epddClose;

    // The operator's rights, read afresh.
    data::Rights operatorRights();

    // "ДДВ-04": the return's payment order PP50 (print, by e-mail).
    ui::ClickLabel* Label113;      // "ПП50"
    ui::ClickLabel* Label114;      // "@"
    void pp50(int mode);

    // "КИПО": claims and liabilities abroad (f_obrazci_kipo.cpp).
    QLineEdit* Edit3;              // "Квартал"
    QCheckBox* CheckBox4;          // "По конта"
    QCheckBox* CheckBox5;          // "По фирми"
    QCheckBox* CheckBox6;          // only the groups 121, 221, 111, 123, 223, 211
    QPushButton* Button11;         // "КИПО"
    ui::ClickLabel* Image5;        // the XML file
    ui::DBGrid* DBGrid10;          // claims (MkipoA)
    ui::DBGrid* DBGrid11;          // liabilities (MKipoB)
    void Button11Click();
    void Image5Click();
    KipoTab& kipo() { return *m_kipo; }

    // "МДБ": the monthly profit-tax advances (f_obrazci_mdb.cpp).
    ui::DBEdit* DBEdit54;          // godisnaobvrska
    ui::DBEdit* DBEdit55;          // zameseci
    ui::DBEdit* DBEdit56;          // mesobvrska
    ui::DBEdit* DBEdit57;          // pretakontacija
    ui::DBEdit* DBEdit58;          // the previous year's mesobvrska
    ui::DBText* DBTextSumPresmetano;
    ui::DBText* DBTextSumPlateno;
    ui::DBText* DBTextSumNeiskoristeno;
    ui::DBGrid* DBGrid12;          // the percentages
    ui::DBGrid* DBGrid13;          // the months
    ui::DBEdit* DBEdit62;          // the month's voucher
    ui::DBEdit* DBEdit63;          // debit account
    ui::DBEdit* DBEdit64;          // credit account
    ui::DBGrid* DBGrid14;          // the posting buffer (its source set by the module)
    QPushButton* Button9;          // "+1"
    QPushButton* Button13;         // "Контирај"
    QPushButton* Button14;         // "Спроведи"
    QPushButton* Button17;         // "МДБ Образец"
    ui::ClickLabel* Label125;      // "Месечна ревалоризација"
    ui::ClickLabel* Label135;      // "Налог"
    ui::ClickLabel* Label127;      // "ПП50"
    ui::ClickLabel* Label128;      // "@"
    ui::ClickLabel* Image7;        // "Активирај ги сите месеци"
    ui::ClickLabel* Image8;        // "Освежи ја целата пресметка"

    void Button9Click();
    void Button13Click();
    void Button14Click();
    void Button17Click();
    void Label125Click();
    void Label135Click();
    void Image7Click();
    void Image8Click();
    void DBGrid12DblClick();
    void pp50_mdb(int mode);
    // The entry "Контирај" built last.
    const ledger::Preview& mdbEntry() const { return m_mdbEntry; }
    // The monthly form's print (the module: the report preview of frxRMDB).
    std::function<void()> printMdbForm;

    QString helpLocation() const override { return QStringLiteral("Fin.obrazci:"); }

    // Every activation: the VAT return's tables read again, the formula
    // rows completed, the captions and the interest kinds set.
    void FormActivate() override;

protected:
    void FormClose() override;

private:
    void status(const QString& text);
    QString tenantAccount(const char* field, const QString& fallback) const;
    void selectFormula(const QString& kod);
    void copyReference(const char* field);
    int currentReturnId() const;
    Ddv04Lists lists() const;
    // The return and its lists read again after a write of their own.
    void listsChanged();

    Dm5Statutory& m_dm5;
    std::function<Dm7Statutory&()> m_dm7;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    QHash<QString, bool> m_marked;
    DdvEntry m_entry;
    int m_entryReturn = 0;
    ledger::Preview m_mdbEntry;
    bool m_mdbOpened = false;
    void buildMdbTab();
    void buildKipoTab();
    std::unique_ptr<KipoTab> m_kipo;
    data::DataSource m_kipoA, m_kipoB;
    void openMdb();
    void closeMdb();
    Dm7Statutory* mdb();
};

extern Tf_obrazci* f_obrazci;

// Shows the tax-office forms window for an operator with a finance right
// (f00, f01 or r01; read afresh), else says "Немате овластување".
void showF_obrazci();

} // namespace kovra::statutory
