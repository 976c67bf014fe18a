#pragma once
// The outgoing tab "Излез" of the material-records window: the issuing
// warehouse, kind and document lists, the new document and its header, the
// lines grid with its totals, the numbers and the posting link, the lots and
// serial numbers. The tab is built into the window's TabSheet3 by the sales
// module (goods cannot depend on sales); the window owns it.
//
// The tab's areas lay their controls into shared containers: headerArea
// (lists, number box, header boxes, searches), numbersBar (invoice numbers,
// posting link, prints), linesArea (the lines grid) and the sub-tabs of
// PageControl1 at fixed indices.

#include "data/memtable.h"
#include "data/query.h"
#include "goods/f_vi.h"
#include "goods/kindviews.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <vector>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell

namespace kovra::ledger { class Dm1Ledger; }

namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsReports;
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;

class OutgoingTab : public QObject {
    Q_OBJECT
public:
    OutgoingTab(goods::Tf_vi& vi, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger);

    // Sub-tabs of PageControl1 (a hidden page keeps its index), as the
    // goods part's outgoing view names them (goods/kindviews.h).
    static constexpr int kSubBooking = goods::outgoingpage::Booking;
    static constexpr int kSubSerials = goods::outgoingpage::Serials;
    static constexpr int kSubPosition = goods::outgoingpage::Position;
    static constexpr int kSubLot = goods::outgoingpage::Lot;
    static constexpr int kSubColourSize = goods::outgoingpage::ColourSize;
    static constexpr int kSubReservations = goods::outgoingpage::Reservations;
    static constexpr int kSubTender = goods::outgoingpage::Tender;

    // The shared containers, top to bottom.
    QWidget* headerArea;
    QWidget* numbersBar;
    QWidget* linesArea;
    QTabWidget* PageControl1;
    std::vector<QWidget*> subTabs;   // subTabs[i] is PageControl1's page i

    // A control of the window: created with `args` and the window as
    // parent, objectName set to `name` (the window's kind views and lookups
    // find it by that name).
    template <class W, class... Args>
    W* create(const char* name, Args&&... args)
    {
        W* w = new W(std::forward<Args>(args)..., &m_vi);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // ---- Header entry, lists and searches (sales/f_vi_outgoing.cpp)
public:
    QCheckBox* CheckBox1;       // "Може промени"
    QCheckBox* CheckBox4;       // "Може нов"
    ui::DBEdit* DBEdit15;       // the header's voucher `nalog`
    // Writes the pending header changes past the edit guard (doz2).
    void Qizapdate();
    // Deletes the current document's lines without an item, when it may be changed.
    void brisi_prazen_izlez();
    // Entering the voucher box raises doz2; leaving it saves and lowers it.
    void DBEdit15Enter();
    void DBEdit15Exit();
    // Hooks other areas fill; empty, they do nothing: a box of the invoice
    // numbers was left; "Бои и велич." and "Тендер" were brought forward.
    std::function<void()> invoiceNumberBoxLeft;
    std::function<void()> colourSizeShown;
    std::function<void()> tenderShown;
    // The sub-tab brought forward: its refresh.
    void PageControl1Change();

    // The warehouse, kind and document lists.
    ui::DBGrid* DBGrid3;        // issuing warehouses (Qmag_iz)
    ui::DBGrid* DBGrid4;        // their issue kinds (Qdok_iz)
    QToolButton* Image3;        // the expanded choice mode
    QPushButton* BitBtn2;       // "Листа на сите документи"
    ui::DBGrid* DBGrid9;        // the document list (QList_iz), hidden until BitBtn2
    ui::DBNavigator* DBNavigator2;
    // Lays the lists out for the expanded choice mode or back to one row.
    void postavi_izlez_magdok();
    void Image3Click();
    void BitBtn2Click();
    void DBGrid9CellClick();
    // "Нов" (also called by other areas after they ticked "Може нов"): the
    // next number into Edit4, the header created through Edit4Exit and
    // applied; the date box takes the focus.
    QPushButton* Button4;
    QLineEdit* Edit4;           // the document number
    QLineEdit* Edit64;          // "Док.број" on "Превземи": the list's number
    void Button4Click();
    // The number box left (also called by other areas): the document
    // numbered there made current, created when missing and "Може нов" is
    // ticked; Edit64 shows the list's number.
    void Edit4Exit();
    // The header boxes, bound to the header (DQizlez1).
    ui::DBEdit* DBEdit9;        // data
    ui::DBEdit* DBEdit10;       // firma
    ui::DBText* DBText10;       // the partner's name
    QLabel* Label90;            // "Оператор:": the header's iddok1 in the status bar
    ui::DBText* DBText51;       // the operator who made the document; a click shows when
    ui::DBEdit* DBEdit11;       // nfakt
    ui::DBEdit* DBEdit48;       // faktura
    ui::DBEdit* DBEdit46;       // anfakt
    ui::DBEdit* DBEdit17;       // mag2
    ui::DBLookupComboBox* DBLookupComboBox1;   // mag2 from the warehouse list (DQmag5)
    ui::DBEdit* DBEdit18;       // datafak
    ui::DBEdit* DBEdit12;       // dfak
    ui::DBEdit* DBEdit13;       // dval
    ui::DBEdit* DBEdit14;       // orderno
    ui::DBEdit* DBEdit16;       // NPLT
    ui::DBEdit* DBEdit62;       // poclen
    ui::DBEdit* DBEdit21;       // grabat
    ui::DBEdit* DBEdit51;       // rnedin
    ui::DBEdit* DBEdit75;       // firdel
    ui::DBLookupComboBox* DBLookupComboBox5;   // firdel from the partner's delivery points
    ui::DBEdit* DBEdit79;       // cbroj
    ui::DBLookupComboBox* DBLookupListBox3;    // kmc_id from the operators (DQusers2)
    ui::DBEdit* DBEdit19;       // the current line's cena_m1
    ui::DBCheckBox* DBCheckBox16;   // "Фискална"
    ui::DBCheckBox* DBCheckBox4;    // "Плат.во готово"
    ui::DBCheckBox* DBCheckBox6;    // "Обука"
    ui::DBCheckBox* DBCheckBox7;    // "Пренесена даночна обврска"
    ui::DBCheckBox* DBCheckBox8;    // "Отпад"
    ui::DBCheckBox* DBCheckBox22;   // "По член"
    ui::DBCheckBox* DBCheckBox10;   // "Рабат"
    ui::DBCheckBox* DBCheckBox2;    // "Опис+"
    void DBEdit10Exit();
    void DBEdit19Exit();
    void DBLookupComboBox5CloseUp();
    void DBLookupListBox3Click();
    // Partner search, document search and the item locate of the lines.
    QLineEdit* Edit6;           // "барај фирма"
    QLineEdit* Edit15;          // "барај излез"
    ui::DBGrid* DBGrid54;       // the document search's hits (Qnajizlez)
    QLineEdit* Edit45;          // item code: the lines to its first line
    void Edit6Exit();
    void Edit15Exit();
    void DBGrid54CellClick();
    void Edit45Change();

private:
    void buildHeader();
    void buildLists();
    void layOutHeader();
    // A check box clicked while the header is edited moves the focus on, so
    // that its exit saves.
    void focusNextIfEditing();
    bool m_expanded = false;    // the expanded choice mode
    qint64 m_proposed = 0;      // the number "Нов" put into Edit4

public:
    // ---- end of Header entry, lists and searches

    // ---- Lines grid and totals (sales/f_vi_outgoing_lines.cpp)
public:
    // The lines of the current issue (Qizlez2): 31 columns at fixed indices,
    // the current column selecting its field in Qizlez2's edit context.
    ui::DBGrid* DBGrid10 = nullptr;
    ui::DBGrid* DBGrid102 = nullptr;      // "Бои и велич.": the line's colour rows (Qizlez_cs)
    ui::ClickLabel* DBText130 = nullptr;  // the line's colour/size total fa
    QTimer* Timer14 = nullptr;            // 300 ms, one shot: the grid back to the search column
    QTimer* Timer1 = nullptr;             // 1 s, one shot: the lines redone after the header's VAT or discount
    QLabel* Label225 = nullptr;           // the item's price of the document's price group
    QLabel* Label50 = nullptr;            // "Маг. вл. цена": the receiving warehouse's price
    QPushButton* Button281 = nullptr;     // "text": the line text panel shown or hidden
    QFrame* Panel18 = nullptr;            // "Дополнителен текст кон артиклот"
    QPlainTextEdit* DBMemo12 = nullptr;   // the line's descrplus
    QLabel* Label526 = nullptr;           // "X": hides the panel
    // The serial rows of issue lines: a serial number the search found
    // added to the current line (called with the lines written and the
    // item's balances from the issuing warehouse in Mvi_sb), and the
    // pending rows written when the grid is left. Empty, they do nothing.
    std::function<void(const QString& sbroj)> serialFound;
    std::function<void()> serialsApply;
    // Areas built later: the stock card of an item in a warehouse and the
    // storage positions of the line's item, refreshed by a cell click while
    // they are shown; the positions of the item in the warehouse shown when
    // the position column is entered.
    std::function<void(const QString& mag, const QString& itemno)> stockCardRefresh;
    std::function<void()> positionsRefresh;
    std::function<void()> positionsShown;
    // Item entry as the operator leaves a column (the search column's text,
    // the scale barcode, the serial number's item, the quantity's stock).
    void DBGrid10ColExit();
    // Enter in the search column moves to the item column.
    bool DBGrid10KeyDown(QKeyEvent* e);
    void DBGrid10CellClick();
    // The position and lot columns entered.
    void DBGrid10ColEnter();
    // On "ед.м.": a shop's price with VAT from the warehouse price, rounded
    // up to whole denars.
    void DBGrid10DblClick();
    void DBGrid10DrawColumnCell(int row, int col, ui::CellStyle& style);
    // Leaving the grid (also called by areas that write lines): serial rows
    // and lines written, the totals recomputed, the header written, the
    // queued stock rebuilt and the totals checked; nothing while an item
    // search from the grid is open.
    void DBGrid10Exit();
    void Timer1Timer();
    void Timer14Timer();
    void Button281Click();
    void DBMemo12Exit();
    void Label526Click();
    // "Маг. вл. цена" (sales/receiving_price.h): the current line at the
    // receiving warehouse's price, lines and header written; a double click
    // every line, with the whole-document permission only.
    void Label50Click();
    void Label50DblClick();
    // "Бои и велич.", for a client selling by colour and size while the
    // sub-tab is in front: the grid hidden for an item without a size
    // group, else shown with the group's sizes as its column titles.
    void Postavi_ColorSize_izlez();
    // The line's colour/size total made its quantity (Dm1Sales::
    // quantityFromColourTotal), the lines grid on the quantity column.
    void DBText130Click();
    // Leaving the colour grid writes its row and, while the issue may be
    // changed, takes the total as the quantity.
    void DBGrid102Exit();

    // ---- Price tools and the credit limit (sales/f_vi_outgoing_prices.cpp)
    QLabel* Label49 = nullptr;     // "Маг.изл. цена": the current line at its warehouse price
    QLabel* Label497 = nullptr;    // "Маржа поврат": receiving prices by the margin in Edit85
    QLineEdit* Edit85 = nullptr;   // the margin return's percent
    QLabel* Label191 = nullptr;    // "**": the lines' amounts from their net prices
    QLabel* Label105 = nullptr;    // "*": a daily retail report's missing retail prices
    QLabel* Label221 = nullptr;    // "%": a shop's unposted documents recalculated
    // The current line at its warehouse price, posted (price levelling and
    // other areas call it for a line they made current).
    void Label49Click();
    void Label497Click();
    void Label191Click();
    void Label105Click();
    void Label221Click();
    // The line's selling price set to the item's price of the document's
    // price group that Label225 shows.
    void Label225Click();
    // The credit-limit warning of a sale on credit: the status bar and the
    // blinking sign while the partner's overdue debt reaches its limit.
    void dali_e_vo_limit(int firma);

    // ---- Side lists (sales/f_vi_outgoing_side.cpp)
    QPushButton* Button225 = nullptr;   // ">": the last visible sub-tab
    QPushButton* Button226 = nullptr;   // "<": the first sub-tab
    QLabel* Label48 = nullptr;          // "Забел/рег": other documents with the same note
    ui::DBGrid* DBGrid142 = nullptr;    // over Qzabel2
    ui::DBGrid* DBGrid144 = nullptr;    // over Dm1Sales::Qtestiz2, filled by the bulk checks
    // Other documents of the session's warehouse and kind with the current
    // document's note (datafak).
    data::Query Qzabel2;
    data::DataSource DQzabel2;
    data::DataSource DQtestiz2;
    void Button225Click();
    void Button226Click();
    void Label48Click();
    // A row clicked: its document made current in the list; either way the
    // grid hides.
    void DBGrid142CellClick();
    void DBGrid144CellClick();
    // The current line saved again (recomputing the header's totals) and the
    // lines and header written, unless the document is closed for changes.
    void izlez_total();
    // The header saved, izlez_total, header and lines read again, the header
    // saved again; printing, forming and imports call it first.
    void iz_ap_total();

private:
    void buildLinesGrid();
    // The search column's text through the item search; true for a
    // weighing-scale barcode, which a new line follows.
    bool searchLine(const QString& typed);
    // The weighing-scale barcode: whether it gave the line its item and weight.
    bool scaleBarcode(const QString& typed);
    void scannedColourSizeLine();
    void serialNumberFound();
    // The serial-number balances of the line's item (from mag, or mag2 for a
    // negative quantity) from 1 January to the document's date.
    void refreshSerialStock();
    // The lot list of the line's item in the warehouse at the document's date.
    void fillLots();
    // The current line posted and given its key, and its colour rows open
    // on it; whether it has one.
    bool lineReadyForColours();
    void showLineText();

public:
    // ---- end of Lines grid and totals

    // ---- Numbers, posting link and prints (sales/f_vi_outgoing_numbers.cpp)
public:
    // numbersBar: the invoice numbers, the posting link with the voucher
    // labels, and the prints (the invoice print "Фактура" is the invoice
    // block's, below).
    QLabel* Label41;          // "Фактура": the next invoice number
    QLabel* Label_fplus;      // "(Ф+)": the client-year's last invoice
    QLabel* Label_avans;      // "Авансна фак.": the next advance invoice
    QLabel* Label46;          // "ПЛТ": the receipt sheet's number, then its print
    QLabel* Label45;          // "Книг. налог": the document posted into its voucher
    QLabel* Label_posleden;   // "последен": the kind's subgroup's last voucher
    QLabel* Label_sleden;     // "следен": its next voucher number
    QPushButton* Button8;     // "Печати документ"
    QPushButton* Button198;   // "и2": the dispatch note by colours and sizes
    QPushButton* Button5;     // "ПЛТ": the receipt sheet
    // Sub-tab "Книжење": the document's posting preview and ledger side.
    ui::DBGrid* DBGrid17;     // the preview (the goods part's Mknizi)
    QLabel* Label74;          // its debit minus credit
    QLabel* Label241;         // "Тест": the preview without writing
    QLabel* Label450;         // "Ставки": the ledger on the voucher holding the document
    QLabel* Label451;         // "Ослоб": the document's lines there detached
    QPushButton* Button16;    // "фин": the ledger on the document's own voucher
    QPushButton* Button39;    // "X": the document's lines out of the ledger
    // Also called by other areas: afterwards the header has its number,
    // saved and read again (nothing when it had one).
    void Label41Click();
    void Label_fplusClick();
    void Label_avansClick();
    // The receipt sheet's number, and the sheet printed when it was given.
    void Label46Click();
    // Posts the document into the voucher in its `nalog`.
    void Label45Click();
    void Label_posledenClick();
    void Label_sledenClick();
    void Button8Click();
    void Button198Click();
    void Button5Click();
    void Label241Click();
    void Label450Click();
    void Label451Click();
    void Button16Click();
    void Button39Click();
    // The typed invoice number checked (invoiceNumberBoxLeft).
    void checkInvoiceNumber();

private:
    void buildNumbers();
    QLabel* commandLabel(const char* name, const char* caption, const char* hint, void (OutgoingTab::*click)());
    QPushButton* commandButton(const char* name, const char* caption, const char* hint, void (OutgoingTab::*click)());
    // "последен" (next false) or "следен" into the header's voucher.
    void voucherFromGroup(bool next);
    void showPreviewDifference();
    // The header written and read again with its lines, the empty lines
    // removed; false without a document.
    bool readyToPrint();

public:
    // ---- end of Numbers, posting link and prints

    // ---- Lots and serial numbers (sales/f_vi_outgoing_lots.cpp, sales/f_vi_outgoing_serials.cpp)
public:
    // "Лот" (sub-tab 11): the lots of the current line's item in stock.
    data::DataSource* DMlot_vi;   // the lot list Mlot_vi
    ui::DBGrid* DBGrid57;         // "Лотови на залиха за": lot, E/C, quantity, warehouse price
    QLineEdit* Edit18;            // "Распредели количина"
    QPushButton* Button84;        // "Спроведи во испратница"
    // "Сериски бр." (sub-tab 5): the current line's serial numbers.
    ui::DBGrid* DBGrid48;         // QizlezSB: number and quantity
    ui::DBGrid* DBGrid58;         // the item's serial stock Mvi_sb; class 2 and up in yellow
    QLabel* Label64;              // "*": the list's serial numbers take their lines' directions
    QLineEdit* Edit21;            // "барај": a serial number's movements
    // The quantity of "Распредели количина" distributed over the lots (0:
    // the current line split over them); the lot list refilled, the focus
    // back in the lines grid.
    void Button84Click();
    // The lot list's current lot into the current line (the reviews tab's
    // lot grid calls it too).
    void DBGrid57DblClick();
    void DBGrid48Enter();
    // Leaving the serial grid writes its rows.
    void DBGrid48Exit();
    // The stock list's number into the line; a title click refills the list.
    void DBGrid58DblClick();
    void DBGrid58TitleClick();
    // The typed number's movements in front of the tab, or "Nema izbor !".
    void Edit21Exit();
    void Label64Click();

private:
    void buildLots();
    void buildSerials();
    void serialsShown();
    void focusLines();

public:
    // ---- end of Lots and serial numbers

    // ---- Invoice print, archive and XML (sales/f_vi_outgoing_invoice.cpp)
public:
    static constexpr int kSubInvoice = goods::outgoingpage::Invoice;
    static constexpr int kSubDocuments = goods::outgoingpage::Documents;
    static constexpr int kSubExport = goods::outgoingpage::Export;
    QPushButton* Button7 = nullptr;       // "Фактура": the invoice totalled and previewed
    QCheckBox* CBpecat = nullptr;         // "печат и потпис": the stamp picture on the invoice
    QLabel* Label445 = nullptr;           // "XML" ("Фактура")
    QCheckBox* CheckBox93 = nullptr;      // "advance payment" ("Извоз")
    QLabel* Label196 = nullptr;           // "Архивски број" ("Документи")
    ui::DBEdit* DBEdit_arh = nullptr;     // the header's arhivskibroj
    QLabel* LabelArhGrupa = nullptr;      // "Архивска група": the kind's archive book
    QPushButton* Button117 = nullptr;     // "отвори": the archived file in its folder
    QPlainTextEdit* Memo1 = nullptr;      // "Превземи": the last invoice XML
    // Hooks of areas built later; empty, they do nothing: the advance
    // invoice's print (an avf issue in any mode) and, for a warehouse whose
    // invoice layout kind is 8, the meter billing's automatic obligations
    // run before the invoice print.
    std::function<void(int mode)> advanceInvoice;
    std::function<void()> meterObligations;
    // The invoice of the current issue in `mode` (1 preview, 2 archive copy,
    // 3 default printer, 4 PDF in the temp folder).
    void pecati_izlezna(int mode);
    void Button7Click();
    void Label196Click();
    void Button117Click();
    void XML_exportna();
    void Label445Click() { XML_exportna(); }

private:
    void buildInvoice();
    void showArchiveBook();

public:
    // ---- end of Invoice print, archive and XML

    // ---- Invoice settings, search, mail and drivers (sales/f_vi_outgoing_invoicetab.cpp)
public:
    // "Фактура": the client's invoice settings on DM1's client row (each box
    // and check box writes its row when left; a click on a check box moves
    // the focus on, so the change is written at once), the document's
    // authorised person, bank account, driver and vehicle (saved with the
    // header when left), the invoice mail and the automatic obligations.
    ui::DBEdit* DBEdit_logo = nullptr;          // clients.logo
    QPushButton* Button12 = nullptr;            // "415x90 dpi": the logo picture chosen
    ui::DBCheckBox* DBCheckBoxFl16 = nullptr;   // "Без лого "
    QLabel* Label57 = nullptr;                  // "Забелешка": the note memo shown or hidden
    QPlainTextEdit* DBMemo_tekst = nullptr;     // clients.faktura_tekst
    ui::DBEdit* DBEdit_vid = nullptr;           // clients.faktura_vid
    ui::DBCheckBox* DBCheckBox3 = nullptr;      // "Лево прозорче адреса"
    ui::DBCheckBox* DBCheckBox5 = nullptr;      // "Лево Лого"
    ui::DBEdit* DBEdit_denval = nullptr;        // clients.denval
    ui::DBCheckBox* DBCheckBox17 = nullptr;     // "Без валута во фактура?!"
    ui::DBCheckBox* DBCheckBoxDolg = nullptr;   // "Неплатено во фактура"
    ui::DBCheckBox* DBCheckBoxFl21 = nullptr;   // "Линии"
    ui::DBCheckBox* DBCheckBoxNodoc = nullptr;  // "Без "Исп...""
    ui::DBEdit* DBEdit63 = nullptr;             // the header's ovl
    ui::DBLookupComboBox* DBLookupComboBox3 = nullptr;   // ovl from the client's authorised persons
    ui::DBEdit* DBEdit_sm12 = nullptr;          // the header's sm12
    QLabel* LabelVozac = nullptr;
    ui::DBEdit* DBEdit_vozac = nullptr;         // the header's vozac
    QPushButton* Button200 = nullptr;           // "▼": the drivers' list
    QLabel* LabelVozilo = nullptr;
    ui::DBEdit* DBEdit_vozilo = nullptr;        // the header's vozilo
    QPushButton* Button201 = nullptr;           // "▼": the vehicles' list
    ui::DBGrid* DBGrid120 = nullptr;            // earlier drivers (Qiz_vozac), over the sub-tab
    ui::DBGrid* DBGrid121 = nullptr;            // earlier vehicles (Qiz_vozilo)
    QLabel* Label264 = nullptr;                 // "Фактура@Мail"
    QLabel* Label231 = nullptr;                 // "Автоматски обврски"
    // "Документи": "Барај фактура".
    QLineEdit* Edit29 = nullptr;
    // What "Автоматски обврски" hands to the billing windows of other
    // areas (hooks those areas fill; empty, they do nothing): today, the
    // current document's year and month and, for meter billing, the
    // client's billing year and month and whether the warehouse bills
    // electricity (invoice layout kind 8). The recurring-obligation window
    // filters its list by its own name box.
    struct AutomaticObligations {
        QDate today;
        int documentYear = 0;
        int documentMonth = 0;
        int billingYear = 0;    // clients.br_godina
        int billingMonth = 0;   // clients.br_mesec
        bool electricity = false;
    };
    // A client without meter billing (clients.flbroila 0): the recurring
    // obligations reopened on today and shown; with it, the meter billing
    // (which reopens the recurring obligations too) shown.
    std::function<void(const AutomaticObligations&)> recurringObligations;
    std::function<void(const AutomaticObligations&)> meterBilling;
    // The typed invoice number's dispatch note made current and its
    // invoice previewed; "Нема таква фактура" when there is none; text that
    // is no whole number above 0 is ignored.
    void Edit29Exit();
    // The invoice's PDF in the temp folder and the mail window filled with
    // it (the operator sends it there).
    void Label264Click();
    void Label231Click();
    void Label57Click();
    void Button12Click();
    void Button200Click();
    void Button201Click();
    void DBGrid120CellClick();
    void DBGrid121CellClick();
    void DBEdit63Exit();
    void DBLookupComboBox3Exit();
    // A client check box clicked while the client row is edited.
    void DBCheckBox17Click();

private:
    void buildInvoiceTab();
    void showNote();
    void DBMemo_tekstExit();
    // The drivers' (or the vehicles') list shown or hidden, and its value taken.
    void toggleDriverList(bool vehicles);
    void takeDriverListValue(bool vehicles);
    void invoiceSettingsShown();

public:
    // ---- end of Invoice settings, search, mail and drivers

    // ---- Menus and copies of documents (sales/f_vi_outgoing_copies.cpp)
public:
    // The tab's menu: the document's operations.
    QMenu* menu_i1 = nullptr;
    QAction* N12 = nullptr;          // "Нов документ"
    QAction* Copy2 = nullptr;        // "Copy документ"
    QAction* Paste2 = nullptr;       // "Paste документ (во тековниот)"
    QAction* CopyExcel2 = nullptr;   // "Copy документ за Excel"
    QAction* N14 = nullptr;          // "Бриши го документот !!!"
    QAction* N16 = nullptr;          // "Сите документи за купувачот"
    QAction* PDF1 = nullptr;         // "Печати и PDF за сите фактури од купувачот"
    QAction* HELPDESK5 = nullptr;    // "HELP DESK"
    QAction* N17 = nullptr;          // "Дозвола манипулација со цел документ"
    // The lines grid's menu.
    QMenu* menu_i2 = nullptr;
    QAction* N18 = nullptr;          // "Селектирај ги сите редови"
    QAction* N20 = nullptr;          // "Бриши ги селектираните редови !!!"
    QAction* HELPDESK2 = nullptr;    // "HELP DESK"
    QAction* N22 = nullptr;          // "Дозвола за манипулација со цел документ"
    // "Документи": copies into a new document and from the current receipt.
    QPushButton* Button106 = nullptr;   // "Копирај во Нова фактура"
    QPushButton* Button125 = nullptr;   // "Прен ПM во Испратница М"
    QPushButton* Button107 = nullptr;   // "Превземи од Приемница"
    QCheckBox* CheckBox_cen = nullptr;  // "Цен": the receipt's prices with a markup
    QLineEdit* Edit_cen = nullptr;      // the markup in percent
    // Paste is offered on the live server with a copy to paste.
    void menu_i1Popup();
    void N12Click();
    // On the live server the document's key is remembered; on the backup
    // server its lines are kept in memory until pasted on the live one.
    void Copy2Click();
    // The remembered document's lines (kept for further pastes), else the
    // backup server's copy (dropped once pasted), into the current document.
    void Paste2Click();
    void CopyExcel2Click();
    void N14Click();
    void N16Click();
    // The buyer's invoices printed and written as PDF, one after another,
    // with progress; a cancel stops between documents.
    void PDF1Click();
    void HELPDESKClick();
    void N17Click();
    void N18Click();
    void N20Click();
    void Button106Click();
    void Button125Click();
    void Button107Click();

private:
    void buildCopies();
    // The carry's item codes in the status bar.
    std::function<void(const QString&)> itemShown();

public:
    // ---- end of Menus and copies of documents

    // ---- Accompanying documents (sales/f_vi_outgoing_accompanying.cpp)
public:
    // "Документи": the papers that travel with the goods, each shown on
    // screen; the workbook of the serial numbers opened by the desktop.
    QPushButton* Button122 = nullptr;   // "Испратница"
    QCheckBox* CBfirma = nullptr;       // "Фирма": the buyer on the dispatch note
    QCheckBox* CBceni = nullptr;        // "Цени": the prices on both dispatch notes
    QPushButton* Button21 = nullptr;    // "Испратница со лого" (the invoice layout)
    QPushButton* Button131 = nullptr;   // "ТЛ": the loading list
    QPushButton* Button242 = nullptr;   // "жп": food of animal origin
    QLabel* Label545 = nullptr;         // "риба"
    QLabel* Label540 = nullptr;         // "Отпад трансп+идент"
    QLabel* Label500 = nullptr;         // "PM2excel": the serial numbers with their reel data
    void Button122Click();
    void Button21Click();
    void Button131Click();
    void Button242Click();
    void Label545Click();
    void Label540Click();
    void Label500Click();

private:
    void buildAccompanying();
    // The header and the pending serial rows written, header and lines read
    // again; false without a document.
    bool rereadIssue();

public:
    // ---- end of Accompanying documents

    // ---- Advance and cumulative invoices (sales/f_vi_outgoing_cumulative.cpp)
public:
    static constexpr int kSubCumulative = goods::outgoingpage::Cumulative;
    // The goods part's report datasets (the list Qnfakt5 and the invoice's
    // Qfak2a..Qfak2d), given by the sales module after building the tab;
    // without them the commands do nothing.
    void setGoodsReports(goods::Dm1GoodsReports* reports);
    // "Документи": the advance invoice, the cumulative invoice, the margin.
    QPushButton* Button97 = nullptr;      // "Авансна фактура"
    QPushButton* Button98 = nullptr;      // "Фактура кумул."
    QPushButton* Button195 = nullptr;     // "Излезна калкулација"
    // "Збирна фак.": the partner's documents of the invoice and those
    // without one (Qnfakt5), their sum, the carry-back and the prints.
    ui::DBGrid* DBGrid74 = nullptr;
    QLabel* Label_zbir74 = nullptr;       // the sum of the list's amounts
    QPushButton* Button10 = nullptr;      // "Освежи листа"
    QPushButton* Button9 = nullptr;       // "Пренеси фактура во претходни испратници"
    QPushButton* Button214 = nullptr;     // "Фактура кумул."
    QLabel* Label512 = nullptr;           // "Спец. по дел.ед."
    ui::DBCheckBox* CheckBox_fl20 = nullptr;   // "Без дел.ед.": the client option fl20
    // The advance invoice previewed on frxRFaktura1; with an archive number
    // its PDF goes into the archive with a register entry.
    void Button97Click();
    // The cumulative invoice (frxRFaktura3); without an invoice number
    // "Внеси фактура" first.
    void Button98Click();
    void Button214Click() { Button98Click(); }
    // The list refreshed with its sum (nothing without a partner).
    void Button10Click();
    // The invoice carried into the earlier listed documents ("Може промени").
    void Button9Click();
    // The listed document made the current outgoing document.
    void DBGrid74DblClick();
    void Label512Click();
    void Button195Click();

private:
    void buildCumulative();
    void buildPrices();
    void buildSideLists();
    bool allUnits() const;
    goods::Dm1GoodsReports* goodsReports = nullptr;

public:
    // ---- end of Advance and cumulative invoices

    // ---- Price repair, re-posting and the price group (sales/f_vi_outgoing_repair.cpp)
public:
    // The header's price group (cg2): a click on DBText157 takes the
    // receiving warehouse's group, a double click on DBText158 prices every
    // line by the group (cena02 typed, the price chain derives the rest).
    ui::DBText* DBText157 = nullptr;
    ui::DBText* DBText158 = nullptr;
    // "Во магацин": every line of the document posted again; with the
    // whole-document permission the list's documents from this one on get
    // their movement into the receiving warehouse where it is missing.
    QLabel* Label47 = nullptr;
    void DBText157Click();
    void DBText158DblClick();
    void Label47Click();
    // "Документи": the documents with lines at no warehouse price (Qizl_cen0)
    // and the repairs (sales/price_repair.h).
    data::MemTable Qizl_cen0;
    data::DataSource DQizl_cen0;
    QPushButton* Button99 = nullptr;    // "Документи без магацинска цена"
    ui::DBGrid* DBGrid72 = nullptr;     // over Qizl_cen0
    QPushButton* Button40 = nullptr;    // the missing prices of the listed unposted documents
    QPushButton* Button148 = nullptr;   // "Стави последна валидна цена !"
    QPushButton* Button175 = nullptr;   // "Рекалку- лирај ги излезните цени"
    QLabel* Label308 = nullptr;         // "*": the current document
    QLabel* Label481 = nullptr;         // "**": every line's shop incoming price (double click)
    QPushButton* Button143 = nullptr;   // "Формирај Нивелација"
    void Button99Click();
    void DBGrid72CellClick();
    void Button40Click();
    void Button148Click();
    void Button175Click();
    void Label308Click();
    void Label481DblClick();
    void Button143Click();

private:
    void buildRepair();
    // The listed documents (Qizl_cen0) repaired, with the card's fallback.
    void repairListed(bool lastValid);
    // Every line at the receiving warehouse's price; false when a line was refused.
    bool receivingPricesOfAllLines();
    // The lines priced by the header's price group as DBText158 does.
    void priceGroupIntoLines();
    // After a walk by statement: the lists and the open document read again,
    // the status bar's count.
    void afterWalk(const QString& done, int skipped);

public:
    // ---- end of Price repair, re-posting and the price group

    // ---- Header lookups (sales/f_vi_outgoing_side.cpp)
public:
    QLabel* Label39 = nullptr;     // "Купувач": the partner form on the header's partner
    QLabel* Label44 = nullptr;     // "Р.нал/Тенд.": the partner's tenders
    QLabel* Label345 = nullptr;    // "д.е.": the delivery points' list
    QLabel* Label54 = nullptr;     // "Артикли": the item form on the line's item
    QLabel* Image8 = nullptr;      // the item's sales information panel
    QLabel* Image25 = nullptr;     // the colour/size stock popup
    QPushButton* Button260 = nullptr;   // "OEM други"
    ui::DBGrid* DBGrid137 = nullptr;    // the partner's tenders (Qdok_t2)
    void Label39Click();
    // The partner name: a click shows the price group, a double click takes
    // the partner's name and price group into the header again.
    void DBText10Click();
    void Label90Click();
    void DBText51Click();
    void DBText10DblClick();
    void Label44Click();
    void DBGrid137CellClick();
    void Label345Click();
    void Label54Click();
    void Image8Click();
    void Image25Click();
    void Button260Click();

private:
    // The header's command labels and lookups, before the header is laid out.
    void buildHeaderLookups();

public:
    // ---- end of Header lookups

    // ---- Storage positions (sales/f_vi_outgoing_positions.cpp)
public:
    // "Позиција": the current line's item per position pair of the issuing
    // warehouse (Dm1Sales::Mitpoz12).
    ui::DBGrid* DBGrid53 = nullptr;
    QPushButton* Button76 = nullptr;   // "Рефреш"
    QCheckBox* CheckBox12 = nullptr;   // "Нормализирај количини"
    QLabel* Label362 = nullptr;        // "Постави позиција за сите"
    QPushButton* Button77 = nullptr;   // "Печати налог за излез"
    void Button76Click();
    // The list's pair into the current line (split with CheckBox12).
    void DBGrid53DblClick();
    void Label362Click();
    // The issue's lines by their positions (sales/f_vi_outgoing_numbers.cpp).
    void Button77Click();

private:
    void buildPositions();

public:
    // ---- end of Storage positions

    // ---- Declarations and file links (sales/f_vi_outgoing_labels.cpp)
public:
    static constexpr int kSubLinks = goods::outgoingpage::Links;
    static constexpr int kSubDeclarations = goods::outgoingpage::Declarations;
    // "Декларации": a label or declaration a piece of the issue's lines
    // (sales/issuelabels.h).
    QCheckBox* CheckBox76 = nullptr;        // "Со цени"
    QCheckBox* CheckBox115 = nullptr;       // "Увозник"
    QRadioButton* RadioButton35 = nullptr;  // "Обувки"
    QRadioButton* RadioButton36 = nullptr;  // "Текстил"
    QLineEdit* Edit75 = nullptr;            // "Бренд"
    QLineEdit* Edit76 = nullptr;            // "Извозник": a partner number
    QPushButton* Button206 = nullptr;       // "5x13"
    QPushButton* Button257 = nullptr;       // "Печати"
    void Button206Click();
    void Button257Click();
    // "Линкови": the files linked to the issue (goods/links/links.h).
    ui::DBGrid* DBGrid50 = nullptr;
    QCheckBox* CheckBox11 = nullptr;        // "Нов линк"
    QPushButton* Button71 = nullptr;        // "Поврзи фајл"
    QPushButton* Button72 = nullptr;        // "Фолдер"
    QPushButton* Button73 = nullptr;        // "Отвори фајл "
    void Button71Click();
    void Button72Click();
    void Button73Click();

private:
    void buildLabels();
    void buildLinks();
    // The issue's lines written and read again for the label tables.
    bool labelLinesReady();

public:
    // ---- end of Declarations and file links

protected:
    goods::Tf_vi& m_vi;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    goods::Dm1Items& m_items;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Ledger& m_ledger;
};

} // namespace kovra::sales
