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

private:
    void buildHeader();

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
