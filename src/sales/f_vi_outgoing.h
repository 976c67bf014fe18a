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
public:
    // numbersBar: the invoice numbers, the posting link with the voucher
    // labels, and the prints. The invoice print "Фактура" comes with the
    // invoice printing.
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
