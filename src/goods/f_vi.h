#pragma once
// The material-records window (Tf_vi, f_vi, "Материјална евиденција"): the
// tabs every goods document passes through, the header strip with the
// client, the current item and partner, the partner and account pick lists
// and the quick partner search. Its lookups are the goods part's
// (Dm1Goods); the window delegates to them. The tabs' own work comes with
// their features: a tab here is the host they fill.

#include "goods/kindviews.h"
#include "goods/posting/posting.h"
#include "goods/posting/postingtab.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <optional>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {

class Dm1Goods;
class Dm1Items;
class Dm1MatFin;

// The posting tab's to-date on activation: 31 December of an earlier
// session year; in January 31 January of this year; else the last day of
// the previous month.
QDate postingToDate(int sessionYear, const QDate& today);

class Tf_vi : public ui::Form {
    Q_OBJECT
public:
    // Indices of PG1's tabs (a hidden tab keeps its index).
    enum Page {
        PageIncoming = 0,
        PageOutgoing = 1,
        PageRetail = 2,
        PageReviews = 3,
        PagePosting = 4,
        PageOtherFinance = 5,
        PageOrders = 6,
        PageService = 7,
        PageLoans = 8,
        PageMatFin = 9,
        PageAnalysis = 10,
        PageAdmin = 11,
    };

    Tf_vi(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger, Dm1Goods& goods,
          Dm1MatFin& matfin, QWidget* parent = nullptr);
    ~Tf_vi() override;

    // ---- public fields other features set
    int status1 = 0;
    int status2 = 0;
    int stop2 = 0;
    bool nesreduvaj = false;
    bool nesopiraj = false;
    bool vobroila = false;
    bool webapi = false;
    bool autoizlez = false;
    bool ordersvotek = false;
    QString kopidokbroj1;

    // ---- the lookups (the goods part's)
    void postavi_firma(int firma);
    void postaviPart(const QString& itemno);
    int postaviItemno(const QString& itemno, int povik);
    void set_itemno(const QString& itemno);
    void lociraj_dokument(const QString& dokbroj1);
    void postavi_dokument(int vid, const QString& mag, const QString& dok, qint64 iddok1, qint64 iddok2);

    // The help-desk location: "Materijalno: ", the tab's caption, and the
    // current document of the tab.
    QString helpLocation() const override;

    // ---- controls
    ui::DBText* DBText1;      // client number (session record)
    ui::DBText* DBText2;      // client name
    ui::DBText* DBText3;      // session year
    ui::DBText* DBText4;      // current item code
    ui::DBText* DBText5;      // its name
    ui::DBText* DBText6;      // current partner number: shows the partner register
    ui::DBText* DBText7;      // its name: opens the quick partner search
    QLabel* Image_note;       // "Имате порака "
    QLineEdit* Edit23;        // quick partner search
    QTabWidget* PG1;
    QWidget* TabSheet2;       // "Влез"
    QWidget* TabSheet3;       // "Излез"
    QWidget* t_malop;         // "Малопродажба"
    QWidget* TabSheet4;       // "Прегледи"
    QWidget* TabSheet5;       // "Контирање"
    QWidget* TabSheet1;       // "Останати финансии"
    QWidget* t_komercija;     // "Порачки-понуди "
    QWidget* t_servis;        // "Сервис"
    QWidget* t_revers;        // "Реверси"
    QWidget* TabSheet22;      // "Тест Мат-Фин"
    QWidget* TabSheet34;      // "Анализа"
    QWidget* Admin;           // "Admin"
    QCheckBox* CheckBox2;     // incoming "Може нов"
    QCheckBox* CheckBox3;     // incoming "Може промени"
    QPushButton* Button1;     // incoming "Нов"
    QLineEdit* Edit1;         // incoming document number
    ui::DBEdit* DBEdit1;      // incoming document date
    QLabel* Shape4;           // incoming: the item code is unknown
    QLabel* Image31;          // outgoing: the blinking warning
    QLineEdit* ME7;           // retail day
    QLineEdit* Edit9;         // retail shift
    QLineEdit* me11;          // retail reviews from
    QLineEdit* me12;          // retail reviews to
    // "Тест Мат-Фин"
    ui::DBGrid* DBGrid33;     // warehouses
    ui::DBGrid* DBGrid34;     // per voucher
    ui::DBGrid* DBGrid35;     // a voucher per date
    ui::DBGrid* DBGrid36;     // its material documents
    ui::DBGrid* DBGrid37;     // its ledger descriptions
    ui::DBGrid* DBGrid38;     // totals
    QPushButton* Button112;   // "Материјални документи"
    ui::DBGrid* DBGrid7;      // partner hits
    ui::DBGrid* DBGrid114;    // account hits
    ui::DBGrid* DBGrid8;      // item hits of the word search (Qnajpart)
    // ---- the incoming page "Влез" (goods/receipt/f_vi_incoming.cpp)
    ui::DBGrid* DBGrid1;      // incoming warehouses (QMag_vl)
    ui::DBGrid* DBGrid2;      // their receipt kinds (Qdok_vl)
    QCheckBox* CheckBox1;     // "Проширување на избор на магацин и документ"
    QPushButton* BitBtn1;     // "Листа на сите документи"
    ui::DBGrid* DBGrid5;      // the full document list, hidden until BitBtn1
    ui::DBNavigator* DBNavigator1;   // the document list
    QLineEdit* Edit16;        // document search
    ui::DBGrid* DBGrid4;      // its hits (Qnajdok)
    QLineEdit* Edit2;         // partner search
    ui::DBEdit* DBEdit2;      // partner number
    ui::DBText* DBText8;      // partner name
    ui::DBEdit* DBEdit4;      // invoice
    ui::DBEdit* DBEdit5;      // invoice date
    ui::DBEdit* DBEdit3;      // days to pay
    ui::DBText* DBText9;      // due date
    ui::DBEdit* DBEdit6;      // voucher
    ui::DBEdit* DBEdit7;      // NPLT
    ui::DBEdit* DBEdit8;      // order number
    ui::DBEdit* DBEdit20;     // document discount %
    ui::DBEdit* DBEdit67;     // partner account K5
    ui::DBEdit* DBEdit9;      // invoice-dates text
    ui::DBCheckBox* DBCheckBox1;    // "Во гот"
    ui::DBCheckBox* DBCheckBox2;    // "Прив."
    ui::DBCheckBox* DBCheckBox3;    // "Опис+"
    ui::DBCheckBox* DBCheckBox9;    // "Рабат"
    ui::DBCheckBox* DBCheckBox24;   // "За преработка"
    ui::DBCheckBox* DBCheckBox28;   // "Чл.32 "
    ui::DBGrid* DBGrid6;      // the lines (Qvlez2), 32 columns at fixed indices
    QTabWidget* PageControl2; // the sub-tabs under the lines
    QLineEdit* Edit32;        // "Превземи": the list's number
    QPushButton* Button235;   // "Превземи": "Баркод скенер"
    // Opens the barcode scanner for the incoming document.
    void Button235Click();
    // "Превземи": taking documents over (goods/takeover/f_vi_takeover.cpp)
    QLineEdit* Edit55;        // "Магацин" of the linked client's document (with Edit32, its number)
    QPushButton* Button123;   // "Превземи од поврзан клиент"
    QLabel* Label400;         // "Појдовен документ": marks the open document as the source
    QLabel* Label401;         // the source's kind description
    QLabel* Label402;         // its number
    QLabel* Label403;         // its kind
    QLabel* Label404;         // its warehouse
    QLabel* Label412;         // its key, "-" when none is marked
    QCheckBox* CheckBox86;    // "во нов"
    QPushButton* Button243;   // "Формирај нов документ од појдовниот"
    QLabel* Label523;         // "Трансфер во број"
    QLineEdit* Edit94;        // its target number
    QLabel* Label378;         // "Импорт ПЛТ 1"
    QPlainTextEdit* Memo1;    // the import's problems
    void Button123Click();
    void Label400Click();
    void Button243Click();
    void CheckBox88Click();
    void Label523Click();
    void Label378Click();
    // The outgoing tab's marked source document, for "од излезен документ"
    // (the sales module fills them; empty, no outgoing source is offered):
    // its key taken, the mark reset to "-"; and the outgoing mark's panel
    // refreshed once lines were taken from it.
    std::function<QString()> takeOutgoingSource;
    std::function<void()> outgoingSourceUsed;
    // Run as the window closes, before its documents are saved (the sales
    // module's last import of outside sales); empty, nothing.
    std::function<void()> closing;
    // One workbook of "Импорт ПЛТ 1".
    void zemi_Belvika_xls(const QString& path);
    // "Линкови": files linked to the incoming document (goods/links/f_vi_links.cpp)
    QLabel* Label_linkovi;    // "Линкови до фајлови поврзани со тековниот документ"
    ui::DBGrid* DBGrid49;     // the links (Qvlez_link)
    QCheckBox* CheckBox10;    // "Нов линк"
    QPushButton* Button68;    // "Поврзи фајл"
    QPushButton* Button69;    // "Фолдер"
    QPushButton* Button70;    // "Отвори фајл "
    void Button68Click();
    void Button69Click();
    void Button70Click();
    QLabel* Image13;          // the supplier's purchases this year
    QLabel* Image19;          // ... and last year
    ui::DBGrid* DBGrid73;     // those purchases (Qmat_vi)
    QTimer* Timer8;           // one shot, 1 s after fl2 changed
    QTimer* Timer9;           // one shot, 1 s after grabat changed
    void Edit2Exit();
    void DBEdit67Exit();
    void Edit16Exit();
    void DBGrid4CellClick();
    void Timer8Timer();
    void Timer9Timer();
    void Image13Click();
    void Image19Click();
    void DBGrid73CellClick();
    // Lays the warehouse and kind grids out compact or expanded (CheckBox1).
    void postavi_vlez_magdok();
    // "Листа на сите документи": the full list shown or hidden.
    void BitBtn1Click();
    // ---- incoming header commands and the lines grid (goods/receipt/f_vi_incoming.cpp)
    QMenu* menu_v1;           // the tab's document menu
    QAction* NovDok1;         // "Нов документ": "Може нов" ticked, then "Нов"
    QAction* Copy1;           // "Copy документ"
    QAction* Paste1;          // "Paste документ (во тековниот)"
    QAction* CopyExcel1;      // "Copy документ за Excel"
    QAction* SiteDok1;        // "Сите документи од добавувачот"
    QAction* BrisiDok1;       // "Бриши го документот !!!"
    QAction* Dozvola1;        // "Дозвола за манипулација со цел документ"
    QAction* HELPDESK1;
    QMenu* menu_v2;           // the lines grid's menu
    QAction* SelektAll2;      // "Селектирај ги сите редови"
    QAction* BrisiRedovi2;    // "Бриши ги селектираните редови !!!"
    QAction* Dozvola2;        // "Дозвола за манипулација со цел документ"
    QAction* HELPDESK2;
    QLabel* Label84;          // "последен": the kind's subgroup's last voucher
    QLabel* Label85;          // "следен": its next voucher number
    QLabel* Label_dobavuvac;  // "Добавувач": the partner register on the header's partner
    QLabel* Label_artikli;    // "Артикли": the item form on the line's item
    QLineEdit* Edit_itemno;   // the item-code box above the lines
    QCheckBox* CheckBox88;    // "Превземи": "од излезен документ"
    QPushButton* ButtonPrv;   // "<": the first sub-tab
    QPushButton* ButtonPosl;  // ">": the last visible sub-tab
    QLabel* Label13;          // "Работен налог": the partner's tenders
    ui::DBGrid* DBGrid138;    // those tenders (Qdok_t2); a click takes one
    void menu_v1Popup();
    void NovDok1Click();
    void Copy1Click();
    void Paste1Click();
    void CopyExcel1Click();
    void SiteDok1Click();
    void BrisiDok1Click();
    // Both permission items: the session-wide whole-document permission
    // toggled; the main window and the lines grid follow it.
    void DozvolaClick();
    void SelektAll2Click();
    void BrisiRedovi2Click();
    void Label84Click();
    void Label85Click();
    // The header's voucher from its kind's subgroup: the next number, or the last.
    void voucherFromGroup(bool next);
    void Label_dobavuvacClick();
    void Label_artikliClick();
    void Label13Click();
    void DBGrid138CellClick();
    void Edit_itemnoChange();
    // Item entry as the operator leaves a column of the lines grid.
    void DBGrid6ColExit();
    // The search column's text through the item search: the item written
    // into the line, or its hits listed.
    void searchColumn(const QString& typed);
    // The word search's hits (Qnajpart) in front, their stock column titled
    // with the operator's extra warehouse, a pick going to choice target
    // `target`; false (nothing shown) when there are none.
    bool showWordHits(int target, bool takeFocus = true);
    // A colour/size barcode with a size: "Бои и велич." on the line's row
    // of that colour, at the size's column.
    void scannedColourSize();
    bool DBGrid6KeyDown(QKeyEvent* e);
    void DBGrid6DrawCell(int row, int col, ui::CellStyle& style);
    QStatusBar* StatusBar1;
    QTimer* Timer10;          // 500 ms: Image31 blinks

    // ---- Bulk passes, printing and panels (goods/receipt/f_vi_panels.cpp)
    // Leaving the lines grid (also called by other areas after they wrote
    // lines): lines written, stock rebuilt, totals checked with the
    // warning; nothing while an item search from the grid is open.
    void DBGrid6Exit();
    QPushButton* Button3;       // "Печати документ"
    QCheckBox* CheckBox_A5;     // "A5"
    QCheckBox* CheckBox_pecat;  // "печат и потпис"
    QPushButton* Button_p2;     // "п2": colours and sizes
    QPushButton* Button_mpz;    // "*" beside the retail total
    QPushButton* Button_ddvz;   // "*" beside the VAT column
    QPushButton* Button_ecd;    // "ЕЦД во ЛОТ" (sub-tab "Увоз")
    void Button3Click();
    void Button_p2Click();
    // The current item's documents panel (Panel3).
    QFrame* Panel3;
    ui::DBGrid* DBGrid15;       // sales (Qprodazbi)
    ui::DBGrid* DBGrid52;       // purchases (Qnabavna)
    ui::DBGrid* DBGrid14;       // stock per warehouse (Qkajgoima)
    ui::DBGrid* DBGrid157;      // reservations (Qrez_itn)
    ui::DBText* DBText_cena1;   // the item's sale price
    ui::DBText* DBText_nabcena; // the latest purchase price with VAT
    QLabel* Label253;           // "Претходна година"
    QLabel* Label254;           // "Следна година"
    QLabel* Label541;           // "R"
    QLabel* Image6;             // hides the panel
    QPushButton* Button81;      // "Рефреш"
    QPushButton* Button82;      // "1 Фирма"
    // Toggles the panel; nothing for an operator with f_mag1.
    void panel3_podesi();
    // Fills it for partners f1..f2.
    void panel3_podesi2(int f1, int f2);
    void Label253Click();
    void Label254Click();
    void Label541Click();
    void DBGrid15DblClick();
    void DBGrid52DblClick();
    void DBGrid157DblClick();
    // The items sharing the current item's OEM numbers with stock in `mag`.
    ui::DBGrid* DBGrid44;
    void prikazi_oemdrugi(const QString& mag);
    // DBGrid44 over `list`: the panel's alternatives or the item search's
    // candidates of one OEM number.
    void showAlternatives(data::DataSource* list);
    void DBGrid44CellClick();
    // The picture of the colour/size panel: CheckBox6 and WebImage1 live
    // in PictureBox, which that panel holds.
    QWidget* PictureBox;
    QCheckBox* CheckBox6;
    QLabel* WebImage1;
    void Prikazi_slika1();
    // Serial-number balances of an item into Mvi_sb.
    void Osvezi_vi_sb(const QString& itemno, const QString& mag, const QDate& d1, const QDate& d2);
    // The current item's stock in the workstation's shop (retail page).
    QLabel* Label335;
    void prikzaliha_pb();

    // ---- Import costing and receipt sheets (goods/import/f_vi_import.cpp)
    // Sub-tab "Увоз": the customs rows per tariff and the cost rows, the
    // customs and VAT panel, "Калкулирај" and "Печати увоз"; "ПЛТ" beside
    // the header's sheet number and the lines' print; the period's sheets
    // on the sub-tab "Документи".
    QTabWidget* PageControl3;   // "По цар. тарифи", "Трошкови"
    ui::DBGrid* DBGrid26;       // customs rows (Quvoz2)
    ui::DBGrid* DBGrid27;       // cost rows (Quvoz3)
    QLineEdit* Edit38;          // the cost row's partner search
    QPushButton* Button30;      // "Калкулирај"
    QPushButton* Button31;      // "Печати увоз"
    QPushButton* Button100;     // "рефр": the customs rows follow the lines
    QCheckBox* CheckBox_vodok;  // "Во док": the import print carries the posting preview
    QFrame* Panel_carina;       // "Распределба на вкупно платена царина и ддв по царински тарифи"
    QLineEdit* Edit56;          // customs
    QLineEdit* Edit57;          // VAT at 18 %
    QLineEdit* Edit58;          // VAT at 5 %
    QLineEdit* Edit86;          // VAT at 10 %
    QLabel* Label354;           // "Превземи договорени цени добав." (sub-tab "Корекција на цени")
    QLabel* Label355;           // "X"
    QLabel* Label357;           // "Тест царина"
    QLabel* Label358;           // "Тест ддв"
    QLabel* Label359;           // "Распредели царина"
    QLabel* Label360;           // "Распредели ддв"
    QLabel* Label361;           // "Помош"
    QLabel* Label11;            // "ПЛТ" beside the sheet number
    QPushButton* Button2;       // "ПЛТ": the receipt sheet shown
    QLineEdit* MaskEdit5;       // "Документи": period from
    QLineEdit* MaskEdit6;       // period to
    QLineEdit* Edit73;          // numbers from
    QLineEdit* Edit74;          // numbers to
    QCheckBox* CheckBox100;     // "pdf"
    QLabel* Label398;           // "Период"
    QLabel* Label399;           // "ПЛТ": the period's sheets
    void Button30Click();
    void Button31Click();
    void Button100Click();
    void Label11Click();
    void Button2Click();
    void Label354Click();
    void Label355Click();
    void Label357Click();
    void Label358Click();
    void Label359Click();
    void Label360Click();
    void Label361Click();
    void Edit38Exit();
    void DBGrid26Exit();
    void DBGrid27Exit();
    void PageControl3Exit();
    // "Период": the period boxes on the session's year.
    void Label398Click();
    // "ПЛТ" of the period: the sheet of every listed receipt with a sheet
    // number in the period and number range, printed or (CheckBox100) as PDF.
    void Label399Click();
    // The receipt sheet of the current receipt (frxRQplt): `nacin` 1 shown,
    // 2 printed without the print dialog, 3 a PDF "PLT <number>.pdf" in the
    // client's folder of the year under the materials folder
    // (receiptSheetPdf), the status bar naming it. Also called by other
    // features (the farm buy-off).
    void pecati_plt_vlez(int nacin);

    // ---- Declarations and labels (goods/declarations/f_vi_declarations.cpp)
    // Sub-tab "Декларации": the declarations print, the label sheets and
    // the declaration workbook of the open receipt; "Постави позиции !!!"
    // on the sub-tab "Документи".
    QLineEdit* Edit42;                // extra declarations, percent ("2")
    QLineEdit* Edit43;                // "Бренд"
    QRadioButton* RadioButton17;      // "Обувки"
    QRadioButton* RadioButton18;      // "Текстил"
    QPushButton* Button178;           // "Печати"
    QLabel* Label533;                 // "dekl.xlsx"
    QFrame* Panel_etiketi;            // the labels' panel
    QCheckBox* CheckBox87;            // "Со цени"
    QPushButton* Button205;           // "Декларации"
    QRadioButton* RadioButton_5x10;   // "5 x 10"
    QRadioButton* RadioButton_5x13;   // "5 x 13"
    QRadioButton* RadioButton_5x13bc; // "5x13 +bc"
    QRadioButton* RadioButton_5x13c;  // "5 x 13 увоз"
    QRadioButton* RadioButton_ean128; // "EAN128C"
    QRadioButton* RadioButton_5x13a;  // "5 x 13 B"
    QLabel* Label531;                 // "Постави позиции !!!"
    // "Печати": the declarations, Edit42 percent more of every line.
    void Button178Click();
    // "Декларации": the labels of the chosen sheet, one a piece.
    void Button205Click();
    // "dekl.xlsx": the declaration workbook from its template.
    void Label533Click();
    // "Постави позиции !!!": the receipt's positions into the other lines
    // of its items.
    void Label531Click();

private:
    void buildDeclarations();

public:
    // ---- Incoming document exports and printed forms (goods/exports/f_vi_exports.cpp)
    // On the sub-tab "Документи": the receipt and the whole incoming list
    // into workbooks, the retail calculation and the waste forms.
    QLabel* Label249;           // "Export 2 Excel": the current receipt
    QLabel* Label259;           // the whole list with serial numbers
    QPushButton* Button144;     // "Калкулација"
    ui::DBEdit* DBEdit_kasa2;   // "трнс.": the header's collector and transporter (kasa2)
    QLabel* Label542;           // "Отпад трансп+идент"
    void Label249Click();
    void Label259Click();
    void Button144Click();
    void Label542Click();
    // Leaving a period box (MaskEdit5 and MaskEdit6 here; the reviews
    // page's ME1, ME2 and the other period boxes are wired to them): the
    // stock card of the current item (Qparts) in the warehouse current in
    // Qmag is rebuilt through stockCardRebuild.
    void ME1Exit();
    void ME2Exit();
    // The reviews page's stock-card rebuild (postavi_kartica) for a
    // warehouse and an item in the session year; the stock reviews set it,
    // until then leaving a period box rebuilds nothing.
    std::function<void(const QString& mag, const QString& itemno)> stockCardRebuild;

private:
    void buildExports();

public:
    // ---- Posting tab (goods/posting/f_vi_postingtab.cpp)
    // Page "Контирање": the documents of each warehouse and kind per voucher
    // number, their assignment to a voucher and its release, the month run,
    // and a document's lines in the ledger opened, detached or removed.
    ui::DBGrid* DBGrid18;     // warehouses (Qmag5)
    ui::DBGrid* DBGrid19;     // their kinds of the side, with the unposted count (Qmag_dok5)
    ui::DBGrid* DBGrid20;     // the kind's documents per voucher number (Qknizdok1)
    ui::DBGrid* DBGrid21;     // the documents of that number (Qknizdok2)
    ui::DBGrid* DBGrid146;    // the month list (Mmes), shown by "мес"
    QPushButton* Button17;    // "Спроведи налог во неконтирани документи"
    QPushButton* Button18;    // "Ослободи налог"
    QPushButton* Image32;     // the month run
    QPushButton* Button37;    // "X": the DBGrid21 document out of the ledger
    QPushButton* Button34;    // "Шеми за книжење"
    QPushButton* Button35;    // "Финансии"
    QPushButton* Label84k;    // "последен" (Label84 is the incoming header's)
    QPushButton* Label85k;    // "следен"
    QPushButton* Label473;    // "мес"
    QPushButton* Label498;    // "Од дата"
    // On the incoming tab's sub-tab "Книжење": the current document's lines.
    QPushButton* Button38;    // "X"
    QPushButton* Label448;    // "Ставки фин"
    QPushButton* Label449;    // "Ослободи !!!"
    QPushButton* Button15;    // "Отвори финан."
    void Button17Click();
    // Ticks the outgoing tab's "Може промени" as Button17 assigns a retail
    // day report (the outgoing tab fills it).
    std::function<void()> outgoingMayChange;
    void Button18Click();
    void Image32Click();
    void Button34Click();
    void Button35Click();
    void Label84kClick();
    void Label85kClick();
    void Label473Click();
    void DBGrid146CellClick();
    void Label498Click();
    void Edit5Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void DBGrid18TitleClick();
    void DBGrid19TitleClick();
    void DBGrid20CellClick();
    void DBGrid20DblClick();
    void DBGrid21CellClick();
    void DBGrid21DblClick();
    void Button37Click();
    void Button38Click();
    void Button39Click();     // the outgoing tab's "X"
    void Label448Click();
    void Label449Click();
    void Label450Click();     // the outgoing tab's "Ставки"
    void Label451Click();     // the outgoing tab's "Ослоб"
    void Button15Click();
    void Button16Click();     // the outgoing tab's "фин"
    // "X": the document's lines out of the first voucher that holds them,
    // the voucher's totals recomputed (ledger::PostingService::removeDocument).
    void brisi_dokbroj_fin(const QString& dokbroj1);
    // The ledger on the first voucher holding the document's lines, at its
    // first line.
    void openLinkedVoucher(const QString& dokbroj1);
    // The document's lines in that voucher detached from it through the
    // journal's lines dataset; the lines stay.
    void releaseLinkedVoucher(const QString& dokbroj1);
    // The ledger on voucher `nalog`, at the document's first line there
    // (none: the voucher alone).
    void openOwnVoucher(const QString& nalog, const QString& dokbroj1);

private:
    void buildTakeover(QWidget* page);
    void buildLinks(QWidget* page);
    void buildPostingTab();
    // The tab's dates and numbers; none (after the message) when a date
    // is not one.
    std::optional<AssignmentRange> postingRange();
    // A message; during the month run the status bar and the activity log.
    void postingNotice(const QString& text);
    // DBGrid18/19: the normal height or 18 a row plus 23, brought forward.
    void expandPostingGrid(ui::DBGrid* grid, int maxHeight);

public:

    // ---- handlers
    void FormCreate();
    // "Нов" (also called by other subsystems): the next number into Edit1,
    // its document made current or created.
    void Button1Click();
    // Edit1's exit (also called by other subsystems): the document numbered
    // there made current, created when missing and "Може нов" is ticked.
    void Edit1Exit();
    // Writes the pending changes of the incoming header.
    void Qvlapdate();
    // Deletes the current incoming document's lines without an item.
    void brisi_prazen_vlez();
    void PG1Change();
    void Image_noteClick();
    void DBText6Click();
    void DBText7Click();
    void Edit23Exit();
    void DBGrid7CellClick();
    void DBGrid7TitleClick();
    void DBGrid114CellClick();
    void DBGrid114TitleClick();
    void DBGrid8CellClick();
    void DBGrid8TitleClick();
    // The item part whose word-search hits DBGrid8 lists; set once, when
    // the data modules exist.
    void attachItems(Dm1Items& items);
    // Shows the item hits in front; a pick goes where kadebaraj says.
    void showItemList(bool takeFocus = true);
    // Shows the partner hits (DBGrid7) in front; a pick goes where kadebaraj says.
    void showPartnerList();
    void Timer10Timer();
    void m_helpdesk();
    void DBGrid33CellClick();
    void DBGrid34CellClick();
    void DBGrid35CellClick();
    void DBGrid36DblClick();
    void Button112Click();

    // ---- Serial numbers, colours and sizes (goods/receipt/f_vi_serials.cpp)
    // "Сериски бр." (PageControl2 page 5): the current line's serial rows.
    ui::DBGrid* DBGrid41;     // QvlezSB
    ui::DBText* DBText88;     // kol_sb: a click makes it the line quantity
    ui::DBText* DBText161;    // the same number on other lines: a click lists its movements
    QLabel* Label139;         // "Пренеси гаранција"
    QLabel* Label172;         // "*": the list's serial rows take their lines' signs again
    ui::DBGrid* DBGrid59;     // the serial number's movements (Qbaraj_sb)
    // "Бои и велич." (page 9): the current line's colour rows.
    ui::DBGrid* DBGrid101;    // Qvlez_cs: colour, its name, k1..k16
    ui::DBText* DBText127;    // fa: a click makes it the line quantity
    // The colour/size stock popup.
    QFrame* Panel9;
    QLabel* Label293;         // " Бои и величини " and the item: drags the panel
    QLabel* Label294;         // "X"
    QLabel* Label295;         // " Рефреш "
    ui::DBGrid* DBGrid103;    // the item's stock per colour in one warehouse
    ui::DBGrid* DBGrid104;    // the warehouses that hold it
    ui::DBGrid* DBGrid105;    // one colour in every warehouse
    QLineEdit* Edit61;        // "Од"
    QLineEdit* Edit62;        // "Во"
    // The colour/size grid of the current line set up for its item's size
    // group, when the client keeps colours and the sub-tab is showing.
    void Postavi_ColorSize_vlez();
    // "Бои и велич." brought forward on size position `size` (1..16; 0
    // stays on the colour).
    void showColourSizes(int size);
    // The popup for the current item in warehouse `mag` (empty: the last
    // one); called again with a warehouse while shown, it hides.
    void panel9_podesi(const QString& mag);
    void DBGrid41Enter();
    void DBGrid41Exit();
    void DBText88Click();
    void DBText161Click();
    // DBGrid59 in front of tab page `page` (the incoming or outgoing one),
    // at top 66, 246 pixels high, on the serial search's rows.
    void showSerialSearch(QWidget* page);
    void Label139Click();
    void Label172Click();
    void DBGrid101Exit();
    void DBText127Click();
    void Label294Click();
    void DBGrid103CellClick();
    void DBGrid103DblClick();
    void DBGrid104CellClick();
    void DBGrid105CellClick();

    // ---- Collective invoice and dependent costs (goods/invoicing/f_vi_invoicing.cpp)
    // Sub-tab "Збирна фактура" (PageControl2 page 11): the receipts of the
    // open receipt's partner and kind that carry its invoice or none.
    QLabel* Label383;         // their total
    QPushButton* Button236;   // "Пренеси фактура во претходни приеми"
    QPushButton* Button203;   // "Освежи листа"
    ui::DBGrid* DBGrid130;    // the receipts (Qnvlfak)
    // On "Превземи" (laid out there): the invoice's dependent costs with VAT.
    QLineEdit* Edit50;        // the amount, "0" when none
    QPushButton* Button204;   // "Распредели трошоци ЕДНАШ"
    void Button236Click();
    void Button203Click();
    void DBGrid130DblClick();
    void Button204Click();

    // ---- Tender (goods/tender/f_vi_tender.cpp): sub-tab "Тендер"
    // (PageControl2 page 12), the balance of the receipt's tender.
    QLabel* Label430;         // "Превземи цени"
    QPushButton* Button249;   // "Рефреш"
    ui::DBGrid* DBGrid132;    // the balance (Mvlezizlez)
    // The balance of tender `orderno` priced for the current partner; the
    // outgoing tab and the reviews call it too.
    void Sredi_tender(const QString& orderno);
    void Button249Click();
    void Label430Click();
    void DBGrid132DblClick();
    void DBGrid132DrawCell(int row, int col, ui::CellStyle& style);

private:
    void buildInvoicing();
    void buildTender();

public:
    // ---- Farm buy-off (goods/buyoff/f_vi_buyoff.cpp): sub-tab "Откуп"
    // (PageControl2 page 13) of a buy-off note.
    QRadioButton* RadioButton29;  // "лековити билки и шумски  плодови"
    QRadioButton* RadioButton30;  // "сопствени земјоделски производи"
    QRadioButton* RadioButton31;  // "корисен цврст отпад"
    QRadioButton* RadioButton38;  // "Авторски"
    QLineEdit* Edit69;            // the e-PDD income sub-code
    QRadioButton* RadioButton27;  // "Во нов Е-ПДД"
    QRadioButton* RadioButton26;  // "Во последен Е-ПДД"
    QRadioButton* RadioButton28;  // "Во тековен Е-ПДД"
    QLabel* Label397;             // the note's total
    QLabel* Label396;             // net view: net
    QLabel* Label394;             // net view: tax (stores it)
    QLabel* Label393;             // net view: gross ("Додај персонален")
    QLabel* Label392;             // gross view: gross
    QLabel* Label395;             // gross view: net ("Одземи персонален")
    QLabel* Label391;             // gross view: tax (stores it)
    QLabel* Label389;             // "Одземи персонален"
    QLabel* Label390;             // "Додај персонален"
    ui::DBEdit* DBEdit_tros7;     // "Перс.дан."
    QPushButton* Button240;       // "во Нето"
    QPushButton* Button241;       // "во Бруто"
    QLabel* Label438;             // "Пренеси во Е-ПДД"
    QLabel* Label434;             // "Изјава"
    QLabel* Label466;             // "Белешка"
    QLabel* Label468;             // "Јаболко"
    QLabel* Label437;             // "Преглед на откупни белешки"
    QLabel* Label439;             // "Преглед на откупена роба"
    QLabel* Label440;             // "Евиденција за откуп"
    QLabel* Image30;              // "УЈП Образци", shown once taxFormsOpener is set
    QLineEdit* me15;              // period from
    QLineEdit* me16;              // period to
    // Opens the tax-forms window on its e-PDD tab (the statutory area sets it).
    std::function<void()> taxFormsOpener;
    // The labels from the open note (the goods part's osvezi_otkup).
    void osvezi_otkup();
    void chooseBuyOffKind(int vidotkup);   // RadioButton29/30/31/38
    void Edit69Change();
    void Label389Click();
    void Label390Click();
    void Label391Click();
    void Label394Click();
    void Button240Click();
    void Button241Click();
    void Label438Click();
    void Label434Click();
    void Label466Click();
    void Label468Click();
    void Label437Click();
    void Label439Click();
    void Label440Click();
    void Image30Click();

private:
    void buildBuyOff();
    // me15..me16; none (after the message) when a box holds no date.
    std::optional<std::pair<QDate, QDate>> buyOffPeriod();
    void buyOffEpddNote(bool gross);
    void printBuyOffNote(const QString& layout, const QString& opis1, int color1, int color2);
    void printBuyOffPeriod(data::Query& overview, const QString& layout, const QString& opis2);

public:
private:
    void buildSerials();
    void buildPanel9();

public:
    // ---- Posting: preview and writing (goods/posting/f_vi_posting.cpp)
    // The page's shared controls; the page's layout places them.
    QLineEdit* Edit5;         // voucher number of the preview
    QLineEdit* ME3;           // "До дата"
    QLineEdit* ME4;           // "Од дата"
    QLineEdit* Edit7;         // "Од број"
    QLineEdit* Edit8;         // "До број"
    QCheckBox* CheckBox40;
    QCheckBox* CheckBox83;    // "Дополни во налог"
    QCheckBox* CheckBox109;
    QRadioButton* RadioButton1;   // "Влез"
    QRadioButton* RadioButton2;   // "Излез"
    QPushButton* BitBtn3;     // "Контирај"
    QPushButton* Button20;    // "Тест"
    QPushButton* BitBtn4;     // "Раскнижи во финансии"
    QWidget* PanelKontPreview;    // the preview, its totals and merge tools
    ui::DBGrid* DBGrid22;     // the preview (Mknizi); editable in manual correction
    QLabel* Label80;          // "Предлог книжење": manual correction
    QLabel* Label87;          // debit minus credit: shows the unbalanced documents
    QLabel* Label490;         // "?": the unbalanced partner invoices
    QPushButton* Button19;    // "+12-22"
    QPushButton* Button165;   // "++347"
    ui::DBGrid* DBGrid79;     // unbalanced documents (QMknizi)
    ui::DBGrid* DBGrid149;    // unbalanced partner invoices (QMknizi33)
    ui::DBGrid* DBGrid16;     // incoming "Книжење" sub-tab: the document's preview
    QLabel* Label73;          // its debit minus credit
    QLabel* Label240;         // "Тест книж"
    // The preview of every document carrying the voucher number in Edit5.
    void BitBtn3Click();
    // The check before writing: enables BitBtn4 when it passes.
    void Button20Click();
    // Writes the whole preview into the voucher of its current line.
    void BitBtn4Click();
    // Makes the voucher `nalog` current: 0 bad form or group, 1 subgroup
    // unknown, 2 voucher absent, 3 voucher current.
    int postavi_nalog(const QString& nalog);
    // Posts one document into `nalog` by the scheme of `vidkn`.
    void rasknizi_nalog(const QString& dokbroj1, const QString& nalog, const QString& vidkn);
    // Posts every document of the current document's kind, partner and
    // invoice ("V" incoming, "I" outgoing) into `nalog`.
    void rasknizi_nalog2(const QString& nalog, const QString& vidkn, const QString& side);
    // The number range of "Дополни во налог" (Edit7..Edit8) takes `broj`.
    bool uslov_kniz(const QString& broj) const;
    void Label80Click();
    void Label87Click();
    void Label490Click();
    // "+12-22": the invoice lines of one partner merged on 12.. and 22...
    void Button19Click();
    // "++347": the lines of one invoice and account merged.
    void Button165Click();
    // "Тест книж": the incoming document's preview without writing.
    void Label240Click();
    // "Тест" of the outgoing "Книжење" sub-tab: the same for the outgoing
    // document (its tab has no label yet).
    void Label241Click();

private:
    void buildPostingControls();
    void setPreviewManual(bool manual);
    // A refusal: a message box (not during the month run) and the status bar.
    void showPostingMessage(const QString& text);
    void raiseFlagKontiraj();
    void showDocumentPreview(const ledger::Preview& preview);
    // Writes `preview` into `nalog`; false when refused (the message shown).
    bool writeKnizi(const QString& nalog, const ledger::Preview& preview, const WriteOptions& options);
    // The "Книг. налог" posting of the current incoming document.
    void knigNalogVlez();

public:
    // The same for the current outgoing document (the outgoing tab's label).
    void knigNalogIzlez();
    // The kind views of the tabs whose controls are here (goods/kindviews.h).
    void applyView(KindViewTab tab, const KindView& view);

protected:
    void FormActivate() override;
    void FormClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildPages();
    void buildLists();
    void buildMatFin();
    void buildIncoming();
    void buildPanels();         // Bulk passes, printing and panels
    void buildImport();         // Import costing and receipt sheets
    void showPurchases(bool lastYear);
    void wireRoutes();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
    Dm1Goods& m_goods;
    Dm1MatFin& m_matfin;
    Dm1Items* m_items = nullptr;
    bool m_expandedIncoming = false;
    bool m_expandedOutgoing = false;
    bool m_testPosting = false;
    qint64 m_proposed = 0;    // the number "Нов" put into Edit1
};

extern Tf_vi* f_vi;

} // namespace kovra::goods
