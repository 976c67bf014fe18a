// The offers tab's sub-tab "Бои и велич.": the current order line's colour
// rows under the sizes of its item's size group, its colour/size total as
// the line's quantity, and the note to the warehouse that is to deliver.

#include "sales/f_vi_offers.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/sizegrid.h"
#include "sales/dm1_offers.h"
#include "sales/ordermessage.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/form.h"
#include "ui/layout.h"

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// The order lines grid's quantity column.
constexpr int kOrderQuantityColumn = 4;

} // namespace

// kSubColours takes the index addTab returns, and Postavi_ColorSize_prof compares the front page
// with it, so the page has to be added before the signals below can do useful work.
void OffersTab::buildColours()
{
    auto* page = new QWidget(PageControl6);
    kSubColours = PageControl6->addTab(page, QStringLiteral("Бои и велич."));
    DBGrid125 = create<ui::DBGrid>("DBGrid125");
    DBGrid125->setDataSource(&m_offers.DQprof_cs);
    DBGrid125->setReadOnly(true);
    DBGrid125->addColumn(QStringLiteral("icolor"), QStringLiteral("Боја"), 45);
    DBGrid125->addColumn(QStringLiteral("opis_color"), QStringLiteral("Опис боја"), 110);
    // The size columns follow the two fixed colour columns. They are made once here; showSizes
    // later fits them to the size group of the current item.
    goods::addSizeColumns(DBGrid125);
    DBGrid125->columnsChanged();
    DBGrid125->onExit = [this] { DBGrid125Exit(); };
    DBText155 = ui::asCommand(create<ui::ClickLabel>("DBText155"), QString(), [this] { DBText155Click(); });
    DBText155->setMinimumWidth(50);
    DBText155->setFrameShape(QFrame::StyledPanel);
    Button220 = create<QPushButton>("Button220", QStringLiteral("Прати порака"));
    ui::onClick(Button220, [this] { Button220Click(); });

    ui::Box box = ui::Box::vertical(page);
    box.row().labelled(QStringLiteral("Вкупно"), DBText155).add(Button220).stretch();
    box.add(DBGrid125, 1);

    // The total is read from the order line, not summed from the colour rows, so it follows every
    // signal of the lines' source, closing included.
    auto showTotal = [this] { DBText155->setText(text(m_offers.Qprof2, "fa")); };
    auto adapt = [this] { ui::guard([this] { Postavi_ColorSize_prof(); }); };
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_offers.DQprof2, signal, this, showTotal);
    for (auto signal : {&data::DataSource::opened, &data::DataSource::closed})
        connect(&m_offers.DQprof2, signal, this, showTotal);
    // The grid is adapted only when another line becomes current or the lines open. A change
    // within the same line, such as a new quantity, refreshes the total alone.
    connect(&m_offers.DQprof2, &data::DataSource::currentChanged, this, adapt);
    connect(&m_offers.DQprof2, &data::DataSource::opened, this, adapt);
    connect(PageControl6, &QTabWidget::currentChanged, this, [this] { ui::guard([this] { Postavi_ColorSize_prof(); }); });
}

void OffersTab::Postavi_ColorSize_prof()
{
    if (!m_offers.clients() || m_offers.clients()->clientFlag(QStringLiteral("colorsize")) != 1
        || PageControl6->currentIndex() != kSubColours)
        return;
    // The colour rows are opened on first need, and only over open lines, since they belong to the
    // current line.
    if (!m_offers.Qprof_cs.isActive() && m_offers.Qprof2.isActive())
        m_offers.Qprof_cs.open();
    // The line's item is made current in Qparts first, because vidsize is read from there and
    // would otherwise be that of an item chosen elsewhere.
    if (hasRows(m_offers.Qprof2))
        m_vi.postaviPart(text(m_offers.Qprof2, "itemno"));
    const QString vidsize = text(m_goods.Qparts, "vidsize");
    if (vidsize.isEmpty()) {
        DBGrid125->hide();
        return;
    }
    // When a group is named but no sizes are found for it, the grid keeps the titles and
    // visibility it had.
    if (const std::optional<goods::SizeColumns> sizes = m_goods.sizeColumns(vidsize)) {
        DBGrid125->show();
        goods::showSizes(DBGrid125, *sizes);
    }
}

// An empty total leaves the quantity alone, so lines without colour rows keep what was typed. The
// result is posted at once, without waiting for the operator to leave the line.
void OffersTab::DBText155Click()
{
    data::Query& lines = m_offers.Qprof2;
    if (!hasRows(lines) || text(lines, "fa").isEmpty())
        return;
    DBGrid64->setSelectedColumn(kOrderQuantityColumn);
    if (!data::startEdit(lines))
        return;
    bool number = false;
    // A total of "12" gives the quantity 12; one that toInt cannot read, such as "12.5", gives 0.
    const int fa = text(lines, "fa").trimmed().toInt(&number);
    {
        // The inner block ends the selection of kol0 before the line is posted.
        const data::FieldSelection quantity(lines, QStringLiteral("kol0"));
        data::F(lines, "kol0")->setAsCurrency(core::Currency::fromUnits(number ? fa : 0));
    }
    lines.post();
}

void OffersTab::DBGrid125Exit()
{
    if (!m_goods.DaliMatProf() || m_goods.writer().rights.has(QStringLiteral("r10")))
        DBText155Click();
}

// Two warehouses take part: mag2 is the one named in the message, while mag, the order's own,
// decides which operators receive it. The status bar reports the recipients.
void OffersTab::Button220Click()
{
    const data::Query& header = m_offers.Qprof1;
    if (!hasRows(header))
        return;
    const QString mag2 = text(header, "mag2");
    data::Query& warehouses = m_goods.Qmag5;
    if (!warehouses.isActive())
        warehouses.open();
    // A warehouse code that is not in the list gives an empty description, and the note is still
    // sent.
    const QString opis = warehouses.locate(QStringLiteral("mag"), mag2) ? text(warehouses, "mag_opis") : QString();
    const OrderMessage message = orderMessage(mag2, opis);
    shell::Notifications& notes = m_shell.notes;
    notes.openLists();
    const QList<shell::NoteOperator> recipients = orderMessageRecipients(notes.operators(), text(header, "mag"));
    for (const shell::NoteOperator& o : recipients)
        notes.prati_poraka(o.userId, message.subject, message.text);
    m_vi.StatusBar1->showMessage(orderMessageStatus(recipients));
}

} // namespace kovra::sales
