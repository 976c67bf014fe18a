#pragma once
// The general-ledger window "Финансии": voucher groups and subgroups, the
// voucher header row, the lines grid where vouchers are typed, the voucher
// list with its lock, searches and the lists that lead to a voucher line, and
// the history of visited vouchers. It holds no data of its own: everything
// lives in the journal part of DM1.

#include "ledger/journal/autofill.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/exchangediff.h"
#include "ledger/masters/lookups.h"
#include "ledger/reports/trialbalance.h"
#include "ui/dbcontrols.h"
#include "ui/dbctrlgrid.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QDate>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

#include <memory>
#include <optional>

namespace kovra::report {
class Report;
struct PreparedReport;
}

namespace kovra::ledger {

class Dm1Cards;
class Dm1Analytic;
class Dm1Schemes;
class Dm1Reports;
struct CardForm;
class Tf_reps;
struct ReportFilter;
struct ReportTitle;

// Column indexes of the lines grid DBGrid3.
enum LineColumn {
    ColKonto = 0, ColKontoIme, ColBaraj1, ColFirma, ColFirIme, ColJgr, ColJpgr, ColData, ColDval, ColMes, ColOpis,
    ColVvrska, ColZabeleska, ColDolguva, ColPobaruva, ColKurs, ColSvaluta, ColDoleur, ColPobeur, ColCozp, ColEdin
};

class Tf_finansii : public ui::Form, public JournalView {
    Q_OBJECT
public:
    explicit Tf_finansii(Dm1Journal& dm, QWidget* parent = nullptr);
    ~Tf_finansii() override;

    // ---- controls
    ui::DBCtrlGrid* DBCtrlGrid1;
    QCheckBox* CheckBox1;       // "едит": the editable subgroup list
    ui::DBGrid* DBGrid1;        // subgroups with voucher counts
    ui::DBGrid* DBGrid4;        // subgroups, editable
    QLineEdit* Edit1;           // voucher number
    ui::DBEdit* DBEdit1;        // voucher date
    QPushButton* Button1;       // "Нов налог"
    ui::DBNavigator* DBNavigator1;
    QPushButton* Button9;       // "Листа налози"
    QToolButton* BitBtn1;       // refresh
    ui::DBText* DBText12;       // debit total
    ui::DBText* DBText11;       // credit total
    ui::DBText* DBText10;       // balance of the voucher
    ui::DBText* DBText17;
    ui::DBText* DBText18;
    ui::DBText* DBText19;
    ui::DBCheckBox* DBCheckBox1;   // "Девизен дел"
    QToolButton* Image1;        // lock
    QToolButton* Image3;        // history back
    QToolButton* Image4;        // history forward
    QLineEdit* Edit2;           // search by description
    QLineEdit* Edit3;           // search by amount
    QPushButton* Button30;      // unbalanced vouchers
    QPushButton* Button37;      // headers differing from their lines
    ui::DBGrid* DBGrid3;        // lines
    ui::DBGrid* DBGrid2;        // voucher list
    ui::DBGrid* DBGrid6;        // account picks
    ui::DBGrid* DBGrid7;        // partner picks
    ui::DBGrid* DBGrid8;        // found by description
    ui::DBGrid* DBGrid9;        // found by amount
    ui::DBGrid* DBGrid13;       // unbalanced vouchers
    ui::DBGrid* DBGrid16;       // headers differing from their lines
    ui::DBGrid* DBGrid27;       // earlier invoice with the same link
    QCheckBox* CheckBox6;       // running subtotal
    QCheckBox* CheckBox3;       // due date or days
    QLabel* DBText20;           // bank-statement balance
    QPushButton* Button35;      // income-type code
    QStatusBar* StatusBar1;
    QMenu* Menu_nalog;
    QAction* N12;               // "Нов налог"
    QAction* N14;               // "Бриши налог"
    QAction* N19;               // "Дозволена манипулација со цел налог"
    QAction* CopyExcel1;
    QAction* N15;               // "Copy налог": marks the voucher for copying
    QAction* N20;               // "Paste налог (во тековниот)"

    // ---- open items of the current line (finansii_links.cpp)
    data::Query Qotvoreni;      // open links of the line's account and partner
    data::DataSource DQotvoreni{&Qotvoreni};
    data::Query Qbezvv;         // payments without a link
    data::DataSource DQbezvv{&Qbezvv};
    ui::DBGrid* DBGrid5;        // the open-items panel
    QPushButton* Label10;       // sum of the selected denar balances; a click splits the line
    QPushButton* Label16;       // sum of the selected currency balances; a click splits the line
    QPushButton* Button31;      // "неповрзани"
    QPushButton* Button32;      // "платен аванс"
    ui::DBGrid* DBGrid14;       // payments without a link

    // ---- line operations (finansii_links.cpp)
    QPushButton* Button11;      // "1+": insert after
    QPushButton* Button26;      // "+1": insert before
    QPushButton* Button27;      // "^": move up
    QPushButton* Button28;      // "v": move down
    QPushButton* Button29;      // "><": order of entry
    QMenu* Menu_red1;           // the lines grid's popup
    QAction* N1;                // "Вметни празен ред"
    QAction* COPY1;             // "COPY - селектирани редови"
    QAction* N23;               // "PASTE - копирани редови"
    QAction* N16;               // "Селектирај ги сите редови"
    QAction* N21;               // "Селектирај редови од документ"
    QAction* N22;               // "Селектирај редови од опис"
    QAction* N6;                // "DELETE селектирани редови"
    QAction* N25;               // "Собери износи за едно конто во 1 ред"
    QAction* N18;               // "Дозволена манипулација со цел налог" (mirror)
    QPushButton* Label25;       // copy the lines of another voucher by number
    QLineEdit* Edit6;
    // The copied lines, the voucher they were copied in, and the voucher
    // marked for copying.
    QList<int> copy_red;
    QString copy_nalog;
    QString kcgpn_copy;

    // ---- report inputs and buttons (finansii_reports.cpp)
    QLineEdit* ME1;             // period from
    QLineEdit* ME2;             // period to
    QLineEdit* Edit4;           // VAT month from
    QLineEdit* Edit5;           // VAT month to
    QLineEdit* odkonto;
    QLineEdit* dokonto;
    QLineEdit* Edit7;           // unit
    QLineEdit* Edit10;          // partner region
    QCheckBox* CheckBox4;       // "групи"
    QCheckBox* CheckBox5;       // "кк"
    QPushButton* Label5;        // "Од": the whole session year
    QPushButton* Label9;        // "Од": the whole account range
    QPushButton* Label7;        // "м.ддв": every VAT month
    QPushButton* Label37;       // "мес"
    QPushButton* Label38;       // "квт"
    QPushButton* lgodina;       // the year reported
    QPushButton* Label27;       // "→"
    QPushButton* Label28;       // "←"
    QPushButton* Label29;       // "▲"
    QPushButton* Label30;       // "Минати години"
    ui::DBGrid* DBGrid29;       // months or quarters
    ui::DBGrid* DBGrid26;       // interactive trial balance
    QRadioButton* RadioButton1; // print preview
    QRadioButton* RadioButton2; // export to a workbook
    QRadioButton* RadioButton3; // interactive
    QRadioButton* RadioButton4; // workbook in EUR
    QPushButton* Button12;      // "ББ"
    QPushButton* Button36;      // "С"
    QPushButton* Button25;      // "ф"
    QPushButton* Button8;       // "Синтетики"
    QPushButton* Button2;       // "Печати налог"
    // The cumulatives (finansii_cumulative.cpp).
    QPushButton* Button14;      // "Збир Опис"
    QPushButton* Button39;      // "Збир забел"
    QPushButton* Button38;      // "скратен"
    QPushButton* Label23;       // "ф>кон"
    QPushButton* Label24;       // "син"
    QPushButton* Button23;      // "Расходи 4"
    QPushButton* Button24;      // "Приходи 7"
    ui::DBGrid* DBGrid10;       // the voucher by description
    ui::DBGrid* DBGrid28;       // the voucher by remark

    // ---- account and partner cards (finansii_cards.cpp)
    QPushButton* Button3;       // "Конто"
    QPushButton* Button4;       // "Фирма"
    QPushButton* Button5;       // "Конто+фирма"
    QPushButton* Label40;       // "0>ф+к": every year of the account and partner
    QPushButton* Label263;      // "Картица@Мail"
    QAction* N2;                // the lines grid's "Картица за Конто"
    QAction* N3;                // "Картица за Фирма"
    QAction* N4;                // "Картица Конто+Фирма"
    QAction* N10;               // "Картица за сите години за фирма 120-220"
    ui::DBGrid* DBGrid17;       // partner card
    ui::DBGrid* DBGrid18;       // account card, denars
    ui::DBGrid* DBGrid19;       // account card, currency
    ui::DBGrid* DBGrid20;       // account and partner, currency
    ui::DBGrid* DBGrid21;       // account and partner, denars
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Label40Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N10Click();
    // The denar partner card as a PDF in the temp folder and a mail to the
    // partner prepared with it.
    void Label263Click();
    // The card datasets, made on first use.
    Dm1Cards& cards();

    // The report context datavomemo sets.
    int i_godina = 0;
    QDate i_oddata;
    QDate i_dodata;
    QString i_kcg;

    // The report datasets and the shared report form; once, when both exist.
    void attachReports(Dm1Reports& reports, Tf_reps& reps);
    // Header row and report context of every ledger report; false (after
    // the message) when a period box holds no date.
    bool datavomemo();
    void Label5Click();
    void Label9Click();
    void Label7Click();
    void Label37Click();
    void Label38Click();
    void Label27Click();
    void Label28Click();
    void Label29Click();
    void Label30Click();
    void lgodinaClick();
    void lgodina_setcolor();
    void DBGrid29CellClick();
    void DBGrid26CellClick();
    void DBGrid26DblClick();
    void Button12Click();
    void Button36Click();
    void Button25Click();
    void Button8Click();
    // Prints the current voucher (voucherprint.cpp); a balanced one is
    // locked once its preview is closed.
    void Button2Click();
    void Button14Click();
    void Button39Click();
    void Button38Click();
    void Label23Click();
    void Label24Click();
    void Button23Click();
    void Button24Click();
    // The account range, VAT months, unit and region the reports read.
    ReportFilter reportFilter() const;

    // ---- state
    int povikuva = 0;
    // Last key released in the lines grid.
    int lastGridKey = 0;

    // ---- public methods
    void postavi_vo_nalog(const QString& nalog, const QString& podgrupa_kn, int idgkniga);
    void postavi_bckfor() override;
    void postavi_zakluceno();
    void BitBtn1Click();
    void Button1Click();
    // The main window's ledger button: current account and partner of the
    // line, a new history, the window shown.
    void showFromMainWindow();
    // The session's whole-document permission changed: the menu items and
    // the lines grid's selection of several rows follow it.
    void wholeDocumentChanged(bool on);

    // ---- open items of the line
    void postavi_vvrska();
    void izvrsi_selekcija1();
    void raspredeli_selekcija1();
    void DBGrid5CellClick();
    void Button31Click();
    void Button32Click();

    // ---- line operations
    void Button11Click();
    void Button26Click();
    void Button27Click();
    void Button28Click();
    void Button29Click();
    void COPY1Click();
    void N23Click();
    void N15Click();
    void N20Click();
    void N16Click();
    void N21Click();
    void N22Click();
    void N6Click();
    void N25Click();
    void Label25Click();
    void Edit6Exit();
    void kopirajodnalog(const QString& kcgpn);
    // Enabling of Menu_red1's items as it opens.
    void Menu_red1Popup();
    // The ids of the selected lines in grid order.
    QList<int> selectedLineIds() const;

    // ---- lookups (delegated to the shared lookups)
    SearchOutcome barajFirma(const QString& text, int activ);
    SearchOutcome barajkonto(const QString& text);
    QString postavi_firma(int firma);
    QString postavi_konto(const QString& konto);
    static QString vodeckinuli(const QString& text) { return ledger::vodeckinuli(text); }

    // ---- line entry
    void dbg3cellclick();
    void Sredi_kumulativi();
    void devizi_vidlivost() override;
    void vidi_zbir_dotuka();
    void zbir_na_izvod();
    AutofillAccounts Aktiviraj_autofill2(qint64 izn220, int vid, const QString& konto220, const QString& prencfirma,
                                         const QString& prenopis);

    // ---- handlers
    void DBCtrlGrid1Click();
    void DBGrid1CellClick();
    void DBGrid4CellClick();
    void Edit1Exit();
    void DBEdit1Exit();
    void Button9Click();
    void Image1Click();
    void DBGrid2DblClick();
    void N14Click();
    void N19Click();
    void Image3Click();
    void Image4Click();
    void Edit2Click();
    void Edit2Exit();
    void Edit3Click();
    void Edit3Exit();
    void Button30Click();
    void Button37Click();
    void Button35Click();
    void DBGrid3Enter();
    void DBGrid3Exit();
    void DBGrid3ColExit();
    bool DBGrid3KeyDown(QKeyEvent* e);
    void DBGrid3DrawColumnCell(int row, int col, ui::CellStyle& style);
    void DBGrid6Pick();
    void DBGrid7Pick();

    // ---- JournalView
    void statusText(const QString& text) override;
    void headerShown() override;
    void showEarlierInvoice() override;
    void lineScrolled() override;
    void cozpChanged(const QString& code) override;

    Dm1Journal& dm() const { return *m_dm; }

    // ---- analytic summaries (finansii_analytic.cpp)
    QPushButton* Button6;       // "Аналитики"
    QPushButton* Button7;       // "Аналит.+фирма"
    QCheckBox* CheckBox2;       // the summaries per business unit as well
    ui::DBGrid* DBGrid22;       // per account, denars
    ui::DBGrid* DBGrid23;       // per account and currency
    ui::DBGrid* DBGrid24;       // per account and partner, denars
    ui::DBGrid* DBGrid25;       // per account, partner and currency
    // The summaries' datasets; once, after attachReports.
    void attachAnalytic(Dm1Analytic& analytic);
    void Button6Click();
    void Button7Click();
    // A click makes the row's account (and partner) current; a double
    // click also hides the grid and opens the account card ("Button3") or
    // the account-and-partner card ("Button5").
    void analyticGridClick(ui::DBGrid* grid);
    void analyticGridDblClick(ui::DBGrid* grid);

    // ---- exchange-rate differences (finansii_exchange.cpp)
    QPushButton* Label32;       // "курсни разлики": shows the panel
    QFrame* Panel3;             // "Курсни разлики"
    QRadioButton* RadioButton5; // "За плаќања во тековниот налог"
    QRadioButton* RadioButton6; // "За фактури по аванси"
    QRadioButton* RadioButton7; // "Порамнување до дата"
    QLineEdit* Edit8;           // account of positive differences
    QLineEdit* Edit9;           // account of negative differences
    QPushButton* Button40;      // "Спроведи"
    QPushButton* Label36;       // "бриши курсни разлики"
    QPushButton* Label355;      // "X": hides the panel
    using RateLookup = std::function<core::Currency(const QString& currency, const QDate& date)>;
    // The scheme rows that hold the difference accounts and the rate list;
    // once, after attachAnalytic.
    void attachExchange(Dm1Schemes& schemes, RateLookup rate);
    void Label32Click();
    void Button40Click();
    void Label36Click();
    void Label355Click();
    // Leaving Edit8 ("P") or Edit9 ("N"): the account into its scheme row.
    void exchangeAccountExit(QLineEdit* edit, const QString& mag2);

    // ---- analytic programmes (finansii_programmes.cpp)
    QPushButton* ButtonProgrammes;  // "Програми..." in the report strip: shows Panel2
    QFrame* Panel2;             // the programme panel, dragged by its background
    QPushButton* Label17;       // "Програми": edit mode of DBGrid11
    QPushButton* Label18;       // "Подпрограми": edit mode of DBGrid12
    ui::DBGrid* DBGrid11;       // programmes: jgr, opisprog
    ui::DBGrid* DBGrid12;       // subprogrammes: jpgr, opispodprog
    QPushButton* Button15;      // programme: "Аналитички"
    QPushButton* Button16;      // "Кумулатив по конта"
    QPushButton* Button17;      // "Кумулатив синтетики"
    QPushButton* Button18;      // "Кумулатив програми"
    QPushButton* Button19;      // subprogramme: "Аналитички"
    QPushButton* Button20;      // "Кумулатив по конта"
    QPushButton* Button21;      // "Кумулатив синтетики"
    QPushButton* Button22;      // "Кумулатив потпрограми"
    bool javpedit = false;
    bool javppedit = false;
    void Label17Click();
    void Label18Click();
    void DBGrid11CellClick();
    void DBGrid12CellClick();
    // The report of `kind` over the typed period (or the year shown).
    void programmeReport(ProgrammeReportKind kind);

    // ---- archive number, loan contract, corrections, help desk (finansii_extras.cpp)
    QPushButton* Label21;       // "Архивски број"
    QPushButton* Label42;       // "Договор за позајмица", shown on loan lines
    QPushButton* Label19;       // "*": check every line of the client-year
    QPushButton* Label20;       // "*": income-type code on bank-statement payments
    QPushButton* Label22;       // "En>Mak"
    QPushButton* Label157;      // "€"
    QAction* HELPDESK1;         // the lines menu's "HELP DESK"
    QAction* HELPDESK2;         // the voucher menu's "HELP DESK"
    // The goods module shows the goods document `dokbroj1` (Image6, N8).
    std::function<void(const QString& dokbroj1)> lociraj_dokument;
    QAction* N8;                // "Оди на материјалниот документ"
    QToolButton* Image6;        // the same as a picture
    void Label21Click();
    void Label42Click();
    void Label19Click();
    void Label20Click();
    void Label22Click();
    void Label157Click();
    void HELPDESK1Click();
    void Image6Click();
    // Label42 shown exactly on a loan line.
    void dalipozajmica();
    // "Finansii: nalog N" CR LF "konto K, firma F" CR LF "opis O".
    QString helpLocation() const override;

private:
    QWidget* extraControls();

private:
    void buildProgrammeControls(QWidget* strip);
    void switchEditMode(ui::DBGrid* grid, QPushButton* label, bool& flag);
    void foldGrid(ui::DBGrid* grid, bool editing);

private:
    void buildExchangeControls(QWidget* strip);
    // The accounts of both boxes, each checked against the chart; nothing
    // when one is not there (after the message).
    std::optional<DifferenceAccounts> exchangeAccounts();
    Dm1Schemes* m_schemes = nullptr;
    RateLookup m_rate;

private:
    void buildAnalyticControls(QWidget* strip);
    void showAnalytic(const CardForm& form, const QString& bindName, bool partners);
    Dm1Analytic* m_analytic = nullptr;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // The history arrows: one step back (-1) or forward (+1) through the visited vouchers.
    void goThroughHistory(int step);
    void buildControls();
    void buildLinkControls();
    QWidget* linkPanel();
    QWidget* lineButtons();
    // Runs a line operation; a refusal at the lock read shows its message.
    void lineOperation(const std::function<bool()>& op);
    // Selects exactly the lines whose `field` equals the current line's,
    // or the lines `ids`.
    void selectLinesLike(const char* field);
    void selectLines(const QList<int>& ids);
    // Button27 (-1) and Button28 (+1).
    void moveLines(int step);
    void buildLayout();
    QWidget* buildReportStrip();
    void buildCumulativeControls(QWidget* strip);
    void attachCumulatives();
    void toggleVoucherSums(ui::DBGrid* grid, data::Query& q);
    void voucherSumsClick(ui::DBGrid* grid, const char* field);
    void classLevels(QChar klasa);
    void outlineInputs(std::initializer_list<QWidget*> inputs);
    void removeOutlines();
    void showMonthPicker(int rows);
    void trialBalance(int kind);
    ReportTitle reportTitle(const data::Session& s);
    void setUpLinesGrid();
    void setUpPopups();
    // Shows a pop-up list over the window, in front.
    void showPopup(ui::DBGrid* grid, const QRect& geometry, bool focus);
    // Opens a list of the current year's journal (its other parameters set,
    // closed before); an empty one says `whenEmpty` instead.
    bool openYearList(data::Query& q, const QString& whenEmpty);
    // The voucher checks: a second press hides the list again.
    void toggleCheckList(ui::DBGrid* grid, data::Query& q, const QRect& geometry);
    void ruleA(ui::DBGrid* grid);
    void ruleB(ui::DBGrid* grid);
    void saveCurrentLine();
    Lookups lookups() const;
    void writeIntoLine(const char* field, const QVariant& value);
    // A search list's pick: the list goes, the line called from takes the
    // picked `field`, and the window follows the value.
    void takePick(ui::DBGrid* list, const data::Query& hits, const char* field,
                  const std::function<void(const QVariant&)>& follow);

    // Cards (finansii_cards.cpp).
    void buildCardControls(QWidget* strip);
    void runCard(int kind);
    void showCardGrid(ui::DBGrid* grid, data::Dataset& rows, bool currency);
    void cardGridDblClick(ui::DBGrid* grid);
    // The card layout `name` over `rows` with the header row and the title;
    // the session language's translation when `translate`.
    report::Report cardReport(const QString& name, data::Dataset& rows, bool translate);
    std::shared_ptr<Dm1Cards> m_cards;   // shared: destroyed where its type is known

    Dm1Journal* m_dm;
    Dm1Reports* m_reports = nullptr;
    Tf_reps* m_reps = nullptr;
    QList<QWidget*> m_outlined;
    // Accounts of the tenant's pairs (k120, k220) for the open-items panel;
    // read again after each activation.
    QSet<QString> m_receivable;
    QSet<QString> m_payable;
    bool m_pairsRead = false;
    QString m_proposed;      // the number Button1 proposed as new
    QList<QIcon> m_lockIcons;
};

extern Tf_finansii* f_finansii;

} // namespace kovra::ledger
