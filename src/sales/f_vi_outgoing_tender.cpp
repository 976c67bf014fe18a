// The outgoing tab's sub-tabs "Тендер" (the balance of the issue's tender
// and its undelivered rest taken into the issue) and "Минимална" (the items
// of the receiving warehouse below their minimum, put into the issue).

#include "sales/f_vi_outgoing_tender.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/issuetender.h"
#include "sales/minimumprint.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/form.h"
#include "ui/layout.h"

namespace kovra::sales {

using data::hasRows;
using data::text;

// The tab is the QObject parent, so it deletes this object together with itself. The member
// minimum is constructed before the body runs, which buildMinimum relies on when it binds the grid
// to minimum.DQminimalna.
OutgoingStockPages::OutgoingStockPages(OutgoingTab& tab, Dm1Sales& sales, goods::Dm1Goods& goods,
                                       shell::Dm1Shell& shell)
    : QObject(&tab), minimum(data::Connection::main(), shell), m_tab(tab), m_sales(sales), m_goods(goods),
      m_shell(shell)
{
    setObjectName(QStringLiteral("OutgoingStockPages"));
    buildTender();
    buildMinimum();
}

void OutgoingStockPages::buildTender()
{
    // One constant serves both as the index into subTabs and as the tab's index in PageControl1,
    // so the two orders must stay the same.
    QWidget* page = m_tab.subTabs[size_t(OutgoingTab::kSubTender)];
    Button252 = m_tab.create<QPushButton>("Button252", QStringLiteral("Рефреш"));
    ui::onClick(Button252, [this] { Button252Click(); });
    DBGrid136 = m_tab.create<ui::DBGrid>("DBGrid136");
    DBGrid136->setDataSource(&m_goods.DMvlezizlez);
    DBGrid136->setReadOnly(true);
    DBGrid136->addColumns({{"itemno", "Артикал", 90},
                           {"opis_item", "Име на артиклот", 260},
                           {"cena", "Цена", 95},
                           {"ksaldo", "Неиспорачано", 95}});
    DBGrid136->onDblClick = [this] { ui::guard([this] { DBGrid136DblClick(); }); };
    DBGrid136->onDrawCell = [this](int row, int col, ui::CellStyle& style) { DBGrid136DrawCell(row, col, style); };
    ui::Box box = ui::Box::vertical(page);
    box.row().add(new QLabel(QStringLiteral("Тендер"), page)).add(Button252).stretch();
    box.add(DBGrid136, 1);
    m_tab.PageControl1->setTabVisible(OutgoingTab::kSubTender, true);
    // The tab calls this hook after a tender number is picked, and so refreshes the balance
    // without knowing this class.
    m_tab.tenderShown = [this] { Button252Click(); };
}

// The guard sits inside the handler because the method is reached both from the button and through
// tenderShown.
void OutgoingStockPages::Button252Click()
{
    ui::guard([this] { refreshIssueTender(m_goods); });
}

// The price column is selected before the rest is taken, so that when the focus moves to the lines
// the cursor already stands on the new line's price. If nothing was taken, the focus stays on the
// tender grid.
void OutgoingStockPages::DBGrid136DblClick()
{
    ui::DBGrid* lines = m_tab.DBGrid10;
    lines->setSelectedColumn(lines->columnOf(QStringLiteral("cena02")));
    if (takeTenderRest(m_sales, m_goods))
        lines->setFocus();
}

void OutgoingStockPages::DBGrid136DrawCell(int row, int col, ui::CellStyle& style)
{
    const data::MemTable& balance = m_goods.Mvlezizlez;
    if (DBGrid136->column(col).field != u"ksaldo")
        return;
    // The rest is judged in whole units, not exactly: 0.3 left rounds to 0 and turns green, while
    // 0.8 rounds to 1 and stays plain. The row is read straight from the table by its index, so
    // painting does not move the cursor.
    if (balance.currencyAt(row, data::F(balance, "ksaldo")->index()).roundToUnits() == 0)
        style.background = QColor(Qt::green);
}

// ---------------------------------------------------------------- "Минимална"

void OutgoingStockPages::buildMinimum()
{
    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::Minimum)];
    Button138 = m_tab.create<QPushButton>("Button138", QStringLiteral("Рефреш"));
    Button139 = m_tab.create<QPushButton>("Button139", QStringLiteral("Печати"));
    Button141 = m_tab.create<QPushButton>("Button141", QStringLiteral("Сите"));
    ui::onClick(Button138, [this] { Button138Click(); });
    ui::onClick(Button139, [this] { Button139Click(); });
    ui::onClick(Button141, [this] { Button141Click(); });
    DBGrid78 = m_tab.create<ui::DBGrid>("DBGrid78");
    DBGrid78->setDataSource(&minimum.DQminimalna);
    DBGrid78->setReadOnly(true);
    DBGrid78->addColumns({{"grp", "Група", 50},
                          {"itemno", "Артикал", 90},
                          {"opis_item", "Опис на артиклот", 260},
                          {"minkol", "Миним.", 70},
                          {"kolicina", "Залиха", 70}});
    DBGrid78->onCellClick = [this](int) { ui::guard([this] { DBGrid78CellClick(); }); };
    DBGrid78->onDblClick = [this] { ui::guard([this] { DBGrid78DblClick(); }); };
    ui::Box box = ui::Box::vertical(page);
    box.row().add(Button138).add(Button139).add(Button141).stretch();
    box.add(DBGrid78, 1);
    m_tab.PageControl1->setTabVisible(goods::outgoingpage::Minimum, true);
}

void OutgoingStockPages::Button138Click()
{
    // Without a document mag2 is empty, and the list is still asked for with that value. Qmag is
    // moved to the warehouse only if it is already open; warehouse() then gives what
    // postavi_minimalna loads.
    ui::guard([this] {
        // The receiving warehouse: a transfer replenishes it.
        const QString mag2 = hasRows(m_goods.Qizlez1) ? text(m_goods.Qizlez1, "mag2").trimmed() : QString();
        if (m_goods.Qmag.isActive())
            m_goods.Qmag.locate(QStringLiteral("mag"), mag2);
        minimum.postavi_minimalna(minimum.warehouse(mag2));
    });
}

void OutgoingStockPages::Button139Click()
{
    ui::guard([this] {
        // Loads the list only when it has not been opened yet. A list already on screen is printed
        // as it stands, so the paper matches the grid; "Рефреш" brings it up to date.
        if (!minimum.Qminimalna.isActive())
            Button138Click();
        shell::openPreview(minimumStockReport(minimum.Qminimalna, m_shell.session(),
                                              text(m_goods.Qizlez1, "mag2").trimmed()),
                           QStringLiteral("frxRminimalna"));
    });
}

// Puts the listed items into the current issue. The double click on a row takes the same steps and
// differs only in passing false to addListed.
void OutgoingStockPages::Button141Click()
{
    ui::guard([this] {
        if (!hasRows(m_goods.Qizlez1))
            return;
        // addListed writes into Qizlez2, so the lines must be open before it is called.
        if (!m_goods.Qizlez2.isActive())
            m_goods.Qizlez2.open();
        minimum.addListed(m_goods.Qizlez2, true);
        // The lines are applied first and Qizapdate follows, the order used wherever lines are
        // added to an issue here.
        m_sales.applyIssueLines();
        m_sales.Qizapdate();
    });
}

// A click on the still unopened grid loads the list, so the page works without pressing "Рефреш"
// first. Once the query is active, a click only selects and does not reload.
void OutgoingStockPages::DBGrid78CellClick()
{
    if (!minimum.Qminimalna.isActive())
        Button138Click();
}

// A double click is preceded by a click, and that click may be the one that loads the list. The
// same preconditions hold as for the whole list: a current document and open lines.
void OutgoingStockPages::DBGrid78DblClick()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    if (!m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.open();
    minimum.addListed(m_goods.Qizlez2, false);
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
}

} // namespace kovra::sales
