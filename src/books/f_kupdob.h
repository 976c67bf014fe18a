#pragma once
// The additional-overviews window (Tf_kupdob, f_kupdob, "Дополнителни
// прегледи"): the receivables and payables page "120-220" with its cumulative
// review, open items, reconciliation letters, statements of open items,
// dunning letters (one partner or mailed in bulk), maturity analyses, the
// payment plan and the time-barred items, the central bank's rate
// list, the balance test of the client-year and the general test of every
// voucher of the tenant, and the preparation of the tax-office forms. The
// other pages are hosts that their own areas fill. The overviews themselves
// are books/partneroverviews.h, partnerletters.h and maturity.h; this window
// reads its controls into them.

#include "books/overview_parts.h"
#include "books/partnerletters.h"
#include "books/partneroverviews.h"
#include "books/statementworkbooks.h"
#include "books/vatrecords.h"
#include "ui/form.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace kovra::ui {
class Box;
class ClickLabel;
class DBCheckBox;
class DBEdit;
class DBGrid;
class DBText;
}
namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}

namespace kovra::ledger {
class Dm1Journal;
}
namespace kovra::data {
struct Session;
}

namespace kovra::books {

class Dm1Books;

class Tf_kupdob : public ui::Form {
    Q_OBJECT
public:
    Tf_kupdob(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Books& books, OverviewParts parts,
              QWidget* parent = nullptr);
    ~Tf_kupdob() override;

    QString helpLocation() const override { return QStringLiteral("Dunel:"); }

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet7, *TabSheet8;
    QStatusBar* StatusBar1;

    // ---- "120-220"
    QLineEdit* ME2;             // "Состојба до"
    QLineEdit* ME3;             // "Фактури  до"
    QRadioButton* rbden;        // "Денарски дел"
    QRadioButton* rbdev;        // "Девизен дел"
    QRadioButton* rbsite;       // "Сите фирми"
    QRadioButton* rbedna;       // "Една фирма"
    QCheckBox* cbkup;           // "Купувачи"
    QCheckBox* cbdob;           // "Добавувачи"
    QCheckBox* CheckBox3;       // "Физички лица"
    QCheckBox* CheckBox6;       // "12#,22#"
    QLineEdit* Edit1;           // "Постари од" (months)
    QLineEdit* Edit2;           // "Поголеми од" (amount)
    QCheckBox* CheckBox12;      // "Само што имаат салда"
    QCheckBox* cbpecat;         // "Печат и потпис"
    ui::DBCheckBox* DBCheckBox5;   // "Привремено Хронолошки" (clients.hrono)
    ui::DBCheckBox* DBCheckBox1;   // "Распредели Преплата (-)" (clients.fl19)
    QLineEdit* LE1;             // "Фирма": partner search
    ui::DBGrid* DBGrid15;       // the partners found
    ui::DBText* DBText13;       // current partner's number
    ui::DBText* DBText4;        // and name
    QPushButton* Button1;       // "Кумулативен преглед"
    QPushButton* Button2;       // "Отворени ставки"
    QPushButton* Button4;       // "Усогласување на салда"
    QPushButton* Button12;      // "План за плаќање"
    QPushButton* Button19;      // "Мулти компензација"
    QPushButton* Button3;       // "Предлог за компензација"
    QPushButton* Button24;      // "Контирај комензации во тековен налог"
    ui::ClickLabel* Label4;     // "Листа на книжени компензации"
    QLineEdit* Edit5;           // "Од фирма": the bulk dunning's partner range
    QLineEdit* Edit6;           // "До фирма"
    QCheckBox* CheckBox15;      // "Известување": the dunning letter as a notice
    QCheckBox* CheckBox16;      // "Кумулативно": time-barred items per partner
    QPushButton* Button5;       // "ИОС 1 фирма"
    ui::ClickLabel* Label263;   // "ИОС@Мail"
    QPushButton* Button18;      // "Опомена за заостанат долг до Дата состојба"
    ui::ClickLabel* Label30;    // "Опомена@Мail": the bulk dunning
    QPushButton* Button6;       // "Доспевање на отворени ф."
    QPushButton* Button7;       // "Доспевање кумулативно"
    QPushButton* Button23;      // "Доспеани кумулутивно"
    QPushButton* Button11;      // "2 формат"
    QPushButton* Button15;      // "Застарени"

    // ---- "Завршна сметка"
    QLineEdit* ME1;             // the postings-up-to date of the closing voucher and the statements
    ui::ClickLabel* Label2;     // "За книжења до дата": today into ME1
    QCheckBox* CheckBox2;       // "За цела година "
    QCheckBox* CheckBox1;       // "Затворање на 663"
    QCheckBox* CheckBox13;      // "од 663 минусирај  664 "
    QPushButton* Button9;       // "Креирај налог за затварање на 4 и 7"
    ui::ClickLabel* Label5;     // "Сите финансиски книжења во Excel"
    QPushButton* Button25;      // "Експорт во Excel на сите финансиски книжења за сите клиенти"
    ui::ClickLabel* Label33;    // "ДЗР: FinansovaBaza_Urnek.xslx"
    ui::ClickLabel* Label20;    // "Печати ги сите налози"
    QRadioButton* RadioButton1; // PDF: every voucher into the vouchers folder
    QRadioButton* RadioButton2; // "На принтер"
    QPushButton* Button8;       // "XML": the annual accounts, once their area is there

    // ---- "  Образци"
    QPushButton* Button16;      // " УЈП Образци ..."
    ui::ClickLabel* Label7;     // "FINANSISKI IZVESTAI 1.xls"
    ui::ClickLabel* Label10;    // "FINANSISKI IZVESTAI 2.xls"
    ui::ClickLabel* Label19;    // "FINANSISKI IZVESTAI 3.xls"
    ui::ClickLabel* Label21;    // "Excel model.xlsx d1-d2"
    QCheckBox* CheckBox4;       // "Finansiski izvestaj ###.xlsx"
    QCheckBox* CheckBox14;      // "Controlling ###.xlsx"
    QListWidget* FLB1;          // the template files of the chosen family
    QPushButton* Button22;      // "Пополни извештај"
    ui::ClickLabel* Label32;    // "Finansiska podrska 2021"

    // ---- "ДДВ Евиденци"
    QLineEdit* MaskEdit1;       // "Од дата"
    QLineEdit* MaskEdit2;       // "До дата"
    QPushButton* Button14;      // "Тест"
    QPushButton* Button13;      // "Пополни образец", enabled by "Тест"
    QCheckBox* CheckBox7;       // "Материјално прием од добавувачи"
    QCheckBox* CheckBox8;       // "Од финансии 2200+1300+1301"
    QCheckBox* CheckBox10;      // "Материјално излез купувачи (без платено во готово)"
    QCheckBox* CheckBox11;      // "Од финансии 1200+2300+2301"
    QCheckBox* CheckBox9;       // "Извоз 121"
    ui::DBGrid* DBGrid3;        // the received-VAT accounts (M1300)
    ui::DBGrid* DBGrid4;        // the issued-VAT accounts (M2300)
    ui::DBGrid* DBGrid9;        // the export accounts (M2310)
    ui::DBGrid* DBGrid5;        // one account's debit lines (Qkn_vlf2)
    ui::DBGrid* DBGrid6;        // one account's credit lines (Qkn_izf2)
    ui::DBGrid* DBGrid7;        // the incoming hand lines of the fill (Qkn_vlf)
    ui::DBGrid* DBGrid8;        // the outgoing ones (Qkn_izf)
    QLabel* Label16;            // the ledger's VAT not found in the workbook
    ui::ClickLabel* Label14;    // "Влезни"
    ui::ClickLabel* Label15;    // "Излезни"

    // ---- "Курсна листа"
    QLabel* Label8;
    ui::DBGrid* DBGrid1;        // the central bank's currencies
    ui::DBGrid* DBGrid2;        // the current currency's rates
    ui::DBEdit* DBEdit1;        // the selected rate
    QDateEdit* DateTimePicker1;
    QToolButton* Image1;        // the rate chart
    QGroupBox* DBRadioGroup1;   // "Користи курсна листа" (clients.k_lista)
    QRadioButton* klista[3];

    // ---- "Import" ("Импорт во финансии")
    QPlainTextEdit* Memo1;      // the transfer file's path when it exists
    ui::DBGrid* DBGrid16;       // the account mapping (Qkonta_paralel)
    QPushButton* Button10;      // "Импорт Nalozi.txt"
    QLineEdit* Edit3;           // first row of the utility's invoice workbook
    QLineEdit* Edit4;           // its sheet number
    ui::ClickLabel* Label31;    // "Import Фактури КЈП Тривелка.xlsx"
    ui::ClickLabel* Label34;    // "Veldora"
    ui::ClickLabel* Label35;    // "Специјален импорт 1"
    QPushButton* Button21;      // "Импорт на извод"

    // ---- "Тест" and "Генерален тест"
    QPushButton* Button17;      // "Тест"
    ui::DBGrid *DBGrid10, *DBGrid11, *DBGrid12, *DBGrid13;
    QPushButton* Button20;      // "Тест"
    QCheckBox* CheckBox5;       // "Тековна година"
    ui::DBGrid* DBGrid14;

    // ---- public fields the open-items engine's callers set
    bool komp = false;
    bool pofirmi = false;
    QStringList kon = QStringList(20, QString());
    static bool po_dospevanje;

    // The page's choices as the overviews take them.
    PageChoices choices() const;

    // What a dunning letter of one partner came to.
    enum class Dunning { NoLetter, Shown, Sent, Failed };
    // What a bulk dunning run did.
    struct BulkDunning {
        QList<int> partners;   // the qualifying partners (Mitpoz12)
        int sent = 0;
        int withoutAddress = 0;
        int withoutLetter = 0;
        int failed = 0;
    };

    // The statement of open items of the current partner: "P" shows it,
    // "M" writes "IOS.pdf" and shows the mail form filled; false when the
    // partner has no journal line (the message shown, no file).
    bool ios(const QString& pm);
    // The dunning letter: "P" (or all partners) shows it; with one partner
    // "M" writes the PDF and shows the mail form, "S" sends it at once.
    Dunning opomena(const QString& pm);
    // "Опомена@Мail".
    BulkDunning Label30Click();

    // ---- handlers
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button12Click();
    void Button19Click();
    // The compensation proposal; its posting into the ledger window's voucher.
    void Button3Click();
    void Button24Click();
    // "Листа на книжени компензации" over the ledger window's period.
    void Label4Click();
    // The closing voucher of classes 4 and 7 into the ledger window's voucher.
    void Button9Click();
    void Label2Click();
    // The workbook of every line of the client-year, opened; its path.
    QString Label5Click();
    // The same workbook of every active client into the dated backup folder
    // (folders.backup_fin), which then opens; the folder.
    QString Button25Click();
    // The audit office's template filled with every line of the
    // client-year, opened; its path (empty when the template is missing).
    QString Label33Click();
    // Every voucher of the client-year as "Nalog <number>.pdf" into the
    // client's vouchers folder (folders.vouchers), or to the printer; the
    // folder, which then opens.
    QString Label20Click();
    // Shows the annual accounts once their area has built them; until then
    // "XML" stays hidden.
    void setStatementsOpener(std::function<void()> opener);
    void CheckBox2Click();
    void Button6Click();
    void Button7Click();
    void Button23Click();
    void Button11Click();
    void Button15Click();
    // The tax-office forms' preparation; the one routine the main window,
    // the material-records window and the travel bills call.
    void Button16Click();
    // The financial-statement workbooks; each returns the saved copy (empty
    // when nothing was saved) and shows its path in the status bar.
    QString Label7Click();
    QString Label10Click();
    QString Label19Click();
    QString Label21Click();
    QString Button22Click();
    QString Label32Click();
    // The family boxes: checking one unchecks the other and reads the
    // templates folder into FLB1 with the family's mask.
    void CheckBox4Click();
    void CheckBox14Click();
    void TabSheet3Enter();
    // The VAT records page.
    void Button14Click();
    QString Button13Click();
    void DBGrid3CellClick(int col);
    void DBGrid4CellClick(int col);
    void DBGrid3DblClick();
    void DBGrid4DblClick();
    void DBGrid9DblClick();
    void Label14Click();
    void Label15Click();
    VatRecords& vatRecords();
    void Button17Click();
    void Button20Click();
    void DBGrid13DblClick();
    void LE1Exit();
    void DBGrid15CellClick();
    void DBGrid15TitleClick();
    void DBRadioGroup1Exit();
    void Image1Click();
    void TabSheet4Enter();
    void TabSheet5Enter();
    // The transfer file of the import folder into the client-year's
    // vouchers; after a good import the window closes.
    void Button10Click();
    // The utility's invoice workbook into the voucher open in the ledger
    // window.
    void Label31Click();
    // The sales workbook into the (empty) voucher open in the ledger window.
    void Label34Click();
    // Every shop workbook of the import folder into its own new voucher;
    // only for the tenant of books.special_import_tenant.
    void Label35Click();
    // The bank-statement window prepared for a statement and shown.
    void Button21Click();
    void DateTimePicker1Change();

    // The rate list on the picker's date (from 15 days before it).
    void osvezi_kl();
    qint64 pobaruva_za_del_od_konto(int yearsBack, int month);
    static QString Izdvoj_fra(const QString& text) { return books::Izdvoj_fra(text); }

    // Shows the tax-office forms once their area has built them; until
    // then the button stays hidden.
    void setTaxFormsOpener(std::function<void()> opener);
    // Shows the ledger window (with the session year as its period when
    // `yearPeriod`) and gives its journal, whose open voucher takes the
    // lines the page writes; none without a ledger window.
    std::function<ledger::Dm1Journal*(bool yearPeriod)> ledgerVoucher;
    // Prepares and shows the bank-statement window ("Импорт на извод").
    std::function<void()> openStatement;
    // Whether the ledger window's output choice is "Export to Excel".
    std::function<bool()> exportChosen;
    // Moves the ledger window to a voucher line (voucher, subgroup, line key).
    std::function<void(const QString&, const QString&, int)> showVoucherLine;
    // The arrears template folder.
    std::function<QString()> templatesDir;
    // The ledger window's period as typed (its start, the VAT months): the
    // statement's account headings read the partner's sums over it.
    struct LedgerPeriod {
        QString from;
        QString mes1 = QStringLiteral("1");
        QString mes2 = QStringLiteral("12");
        QString to;
        QString odkonto = QStringLiteral("0");
        QString dokonto = QStringLiteral("99999999");
        QString edin;   // the unit box
    };
    std::function<LedgerPeriod()> ledgerPeriod;

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormClose() override;

private:
    void buildPartnerPage();
    void buildRatePage();
    void buildImportPage();
    // A workbook import into the voucher open in the ledger window: its
    // typed lines stored first, the bulk-posting flag raised while `run`
    // writes, the voucher read again after it.
    void importProgress(const QString& file, int row);
    void importIntoOpenVoucher(const std::function<void(const data::Session&, const QString& kcgpn)>& run);
    void buildTestPages();
    void buildTemplatesPage(ui::Box& page);
    void buildVatPage();
    std::pair<QDate, QDate> vatPeriod() const;
    void showVatLines(ui::DBGrid* grid, data::MemTable& accounts);
    void readTemplateList(const QString& mask);
    // A workbook run: the period read from the ledger window, a bad date's
    // message shown, the run's message shown, the saved path in the status bar.
    QString runWorkbook(const std::function<WorkbookRun(StatementWorkbooks&, const StatementPeriod&)>& run);
    // A run's end: the saved path in the status bar, its message shown, the copy opened.
    QString showRun(const WorkbookRun& run);
    void buildClosingPage();
    void status(const QString& text);
    void buildLetterControls(ui::Box& page);
    // The engine's page settings the dunning sets (customers, denar part).
    void customersInDenars();
    books::PartnerAddress currentAddress() const;
    QString currentPartnerText(const char* field) const;
    std::vector<PartnerAccount> partnerAccounts(int firma, const QDate& stateDate);
    // A letter's PDF in the temp folder (an older one replaced); its path.
    QString letterPdf(const report::PreparedReport& pages, const QString& name);
    // The mail form filled with a letter.
    void fillMail(const QString& to, const LetterMail& mail, const QString& attachment);
    MailSigner signer(bool foreign) const;
    OverviewPrint letterPrint(bool translate) const;
    // The maturity overviews' common start: Misp3 of the page's choices.
    OverviewPrint maturityStart(const PageChoices& c);
    // Runs an overview: a box's bad input is shown and nothing happens.
    void runOverview(const std::function<void()>& overview);
    ledger::ReportTitle reportTitle(int kluc);
    // Every line of client-year `kcg` with its names (Qfinsite), opened.
    data::Query& ledgerLines(const QString& kcg);
    // The title with the standards row located before.
    ledger::ReportTitle locatedTitle();
    void showReport(report::PreparedReport pages, const QString& name);
    QString prevedi(const QString& text) const;
    void storeRateChoice();
    void attachLists();
    void loadRateChoice();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    Dm1Books& m_books;
    OverviewParts m_parts;
    std::function<void()> m_taxForms;
    std::function<void()> m_statements;
    bool m_listsAttached = false;
    std::unique_ptr<VatRecords> m_vat;
};

extern Tf_kupdob* f_kupdob;

} // namespace kovra::books
