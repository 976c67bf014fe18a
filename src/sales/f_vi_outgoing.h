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

#include "goods/f_vi.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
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
class Dm1Items;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;

class OutgoingTab : public QObject {
    Q_OBJECT
public:
    OutgoingTab(goods::Tf_vi& vi, Dm1Sales& sales, goods::Dm1Goods& goods, goods::Dm1Items& items,
                shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Ledger& ledger);

    // Sub-tabs of PageControl1 (a hidden page keeps its index).
    static constexpr int kSubBooking = 4;
    static constexpr int kSubSerials = 5;
    static constexpr int kSubPosition = 10;
    static constexpr int kSubLot = 11;
    static constexpr int kSubColourSize = 16;
    static constexpr int kSubReservations = 17;
    static constexpr int kSubTender = 20;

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
private:
    void buildLinesGrid();

public:
    // ---- end of Lines grid and totals

    // ---- Numbers, posting link and prints (sales/f_vi_outgoing_numbers.cpp)
private:
    void buildNumbers();

public:
    // ---- end of Numbers, posting link and prints

    // ---- Lots and serial numbers (sales/f_vi_outgoing_lots.cpp, sales/f_vi_outgoing_serials.cpp)
private:
    void buildLots();

public:
    // ---- end of Lots and serial numbers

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
