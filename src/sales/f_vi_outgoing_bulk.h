#pragma once
// The outgoing tab's bulk tools on "Превземи": over the documents of the
// outgoing list in the sub-tab's period (its date boxes, "Период") and number
// range, the invoices printed or written as PDF, the receipt sheets printed
// and the lines exported to one workbook; the invoices whose header amount
// is off its lines listed; the current document's lines exported; its lines
// repriced at the buyer's last outgoing price. Built on the tab by the sales
// module after the take-overs (whose period boxes it reads); owned by the tab.

#include "sales/exportdocs.h"
#include "ui/commandlabel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>

namespace kovra::shell {
class Dm1Clients;
class Dm1Shell;
} // namespace kovra::shell
namespace kovra::goods {
class Dm1Goods;
class Tf_vi;
} // namespace kovra::goods

namespace kovra::sales {

class Dm1Sales;
class OutgoingExchange;
class OutgoingTab;

class OutgoingBulk : public QObject {
    Q_OBJECT
public:
    OutgoingBulk(goods::Tf_vi& vi, OutgoingTab& tab, OutgoingExchange& exchange, Dm1Sales& sales,
                 goods::Dm1Goods& goods, shell::Dm1Shell& shell, shell::Dm1Clients& clients);

    QLineEdit* Edit_brod;     // the number range's start, "0"
    QLineEdit* Edit_brdo;     // its end, "99999"
    QCheckBox* CheckBox_pdf;  // "pdf": the invoices as PDF files, not printed
    // "Фактури печати сите од период " (the take-overs' key label holds the
    // name Label411, so this one is Label411p).
    QLabel* Label411p;
    QLabel* Label431;         // "ПЛТ М->P"
    QLabel* Label455;         // "TEST 120"
    QLabel* Label459;         // "Export 2 Excel"
    QLabel* Label460;         // "Export 2 Excel на група"
    QLabel* Label467;         // "Стави посл. излезна цена"

    // The period of the take-overs' date boxes and the number boxes.
    BulkRange range() const;
    // Every listed document with an invoice number in the range: its invoice
    // straight to the printer (mode 3), or with "pdf" as "Faktura <invoice>.pdf"
    // in the temp folder (mode 4).
    void Label411Click();
    // Every listed document whose receipt-sheet number is in the range: its
    // receipt sheet straight to the printer.
    void Label431Click();
    // The documents of the warehouse and kind whose header amount is more
    // than 100 off their lines (Dm1Sales::Qtestiz2) in DBGrid144.
    void Label455Click();
    void Label459Click();
    void Label460Click();
    void Label467Click();

private:
    QLabel* command(const char* name, const char* caption, const char* hint, void (OutgoingBulk::*click)());
    // The list's rows `rows` made current one after another, `each` run on
    // each with a progress box; the header's pending changes written first.
    void walk(const std::vector<int>& rows, const QString& caption, const std::function<void()>& each);

    goods::Tf_vi& m_vi;
    OutgoingTab& m_tab;
    OutgoingExchange& m_exchange;
    Dm1Sales& m_sales;
    goods::Dm1Goods& m_goods;
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
};

} // namespace kovra::sales
