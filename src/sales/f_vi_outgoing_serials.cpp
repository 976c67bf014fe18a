// The outgoing tab's sub-tab "Сериски бр.": the serial numbers of the
// current line, the serial stock of its item, the search of a number's
// movements and the repair of the numbers' directions.

#include "sales/f_vi_outgoing.h"

#include "core/text.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "sales/dm1_sales.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QLabel>

namespace kovra::sales {

// Two grids share the page: DBGrid48 edits the numbers of the current line, while DBGrid58 shows
// the item's stock read-only and hands a number over on a double click. The handlers here hold no
// data of their own; Dm1Sales keeps both datasets in step.
void OutgoingTab::buildSerials()
{
    QWidget* page = subTabs[size_t(kSubSerials)];
    ui::Box box = ui::Box::vertical(page);
    ui::Box top = box.row();
    top.add(new QLabel(QStringLiteral("Сериски броеви за"), page));
    for (const char* name : {"itemno", "opis_item"}) {
        auto* t = new ui::DBText(page);
        t->setDataSource(&m_goods.DQizlez2);
        t->setDataField(QLatin1String(name));
        top.add(t);
    }
    Label64 = ui::asCommand(create<ui::ClickLabel>("Label64", QStringLiteral("*")),
                            QStringLiteral("Насоки на серискиот број на сите документи од листата"),
                            [this] { Label64Click(); });
    Edit21 = create<QLineEdit>("Edit21");
    Edit21->setMaximumWidth(160);
    ui::onExit(Edit21, [this] { Edit21Exit(); });
    top.stretch().add(Label64).labelled(QStringLiteral("барај"), Edit21);

    ui::Box grids = box.row(1);
    DBGrid48 = create<ui::DBGrid>("DBGrid48");
    DBGrid48->setDataSource(&m_sales.DQizlezSB);
    DBGrid48->addColumn(QStringLiteral("sbroj"), QStringLiteral("Сериски број"), 180);
    DBGrid48->addColumn(QStringLiteral("koliz"), QStringLiteral("Количина"), 70);
    DBGrid48->columnsChanged();
    DBGrid48->onEnter = [this] { DBGrid48Enter(); };
    DBGrid48->onExit = [this] { DBGrid48Exit(); };
    grids.add(DBGrid48, 3);

    DBGrid58 = create<ui::DBGrid>("DBGrid58");
    DBGrid58->setDataSource(&m_goods.DMvi_sb);
    DBGrid58->setReadOnly(true);
    DBGrid58->addColumns(
        {{"sbroj", "Сериски број", 160}, {"kol", "На залиха", 70, false, "#,##0.##"}, {"klasa", "кл.", 35}});
    DBGrid58->columnsChanged();
    DBGrid58->onDblClick = [this] { DBGrid58DblClick(); };
    DBGrid58->onTitleClick = [this](int) { DBGrid58TitleClick(); };
    DBGrid58->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        // Column 2 is "klasa", so only that cell is coloured, not the whole row. A class of 2 or
        // more turns yellow; 1, or a value that does not read as a number, stays plain.
        if (col == 2 && DBGrid58->valueAt(row, QStringLiteral("klasa")).toInt() >= 2)
            style.background = QColor(Qt::yellow);
    };
    grids.add(DBGrid58, 2);

    // The line's numbers and its item's stock follow the sub-tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kSubSerials)
            ui::guard([this] { serialsShown(); });
    });
    PageControl1->setTabVisible(kSubSerials, true);
}

// Runs each time the sub-tab becomes current. The serials query is opened only if it is closed,
// but the stock is refreshed on every visit, because the current line may have changed in between.
void OutgoingTab::serialsShown()
{
    if (!m_sales.QizlezSB.isActive())
        m_sales.QizlezSB.open();
    m_sales.refreshSerialStock(true);
}

void OutgoingTab::DBGrid48Enter()
{
    m_sales.issueLineReadyForSerials();
    // The stock warnings of a typed number read the line's item's stock.
    m_sales.refreshSerialStock(true);
}

// A row still being typed is settled before the serials are applied; otherwise the apply could run
// without the last number entered. The apply is called even when the query is closed.
void OutgoingTab::DBGrid48Exit()
{
    if (m_sales.QizlezSB.isActive())
        m_sales.QizlezSB.checkBrowseMode();
    m_sales.applyIssueSerials();
}

void OutgoingTab::DBGrid58DblClick()
{
    m_sales.takeStockSerial();
}

void OutgoingTab::DBGrid58TitleClick()
{
    m_sales.refreshSerialStock(true);
}

// Runs when the focus leaves the box, so passing through an empty box must do nothing. The text
// goes through mb_en2 and is trimmed before the search, and the result page opens only when
// movements were found.
void OutgoingTab::Edit21Exit()
{
    const QString typed = core::mb_en2(Edit21->text()).trimmed();
    if (typed.isEmpty())
        return;
    if (!m_items.serialMovements(typed)) {
        ui::dialogs().message(QStringLiteral("Nema izbor !"));
        return;
    }
    m_vi.showSerialSearch(m_vi.TabSheet3);
}

void OutgoingTab::Label64Click()
{
    m_sales.repairIssueSerials([this](const QString& broj) {
        m_vi.StatusBar1->showMessage(broj);
        // The repair holds the event loop, and showMessage alone only schedules a paint.
        // Repainting at once makes each document number visible while the loop runs.
        m_vi.StatusBar1->repaint();
    });
    m_vi.StatusBar1->clearMessage();
}

} // namespace kovra::sales
