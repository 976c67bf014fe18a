// The serial-number and colour/size sub-tabs of the incoming page and the
// floating colour/size stock popup of the material-records window.

#include "goods/f_vi.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/receipt/sizegrid.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QMouseEvent>

#include <algorithm>

namespace kovra::goods {

using data::hasRows;
using data::startEdit;

namespace {

// Both numbers are positions in PageControl2, so adding or moving a tab before them means changing
// them here. kColourPage is also what Postavi_ColorSize_vlez compares the current tab with.
constexpr int kSerialPage = 5;
constexpr int kColourPage = 9;

// A control that answers a left click.
template <class Base>
class Clickable : public Base {
public:
    using Base::Base;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The handler runs before the base class sees the event, and the base call still uses this
        // widget, so a handler must not delete the widget it was clicked on.
        if (e->button() == Qt::LeftButton && onClick)
            ui::guard(onClick);
        Base::mouseReleaseEvent(e);
    }
};

// A title that moves its panel while the mouse drags it.
class DragTitle : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The grab point is kept in global coordinates because the title moves along with its panel,
    // which would shift any position measured inside it.
    void mousePressEvent(QMouseEvent* e) override { m_grab = e->globalPosition().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton) || !parentWidget())
            return;
        const QPoint now = e->globalPosition().toPoint();
        // Moves the panel by the distance since the last event, then takes the new point as the
        // next start. A grab at (500,300) and a move to (510,305) shift the panel by 10 and 5;
        // without the update below, the next event would add that distance again.
        parentWidget()->move(parentWidget()->pos() + now - m_grab);
        m_grab = now;
    }

private:
    QPoint m_grab;
};

using data::F;

// The line quantity as typed into the lines grid's quantity column.
void setQuantity(data::Dataset& lines, qint64 units)
{
    // When the dataset can't go into edit, the quantity stays as it was and nothing is posted.
    if (!startEdit(lines))
        return;
    // A named local, so that it lives until the function returns and covers both the assignment
    // and the post.
    const data::FieldSelection quantity(lines, QStringLiteral("kol0"));
    F(lines, "kol0")->setAsCurrency(core::Currency::fromUnits(units));
    lines.post();
}

} // namespace

// Fills the two tab pages with their grids and labels, joins their events to the handlers below,
// and ends by building the floating panel. The handlers use the member pointers set here, so this
// has to run before any of them.
void Tf_vi::buildSerials()
{
    auto itemCaption = [this](QWidget* page, const char* caption) {
        ui::Box row = ui::Box::vertical(page).row();
        row.add(new QLabel(QString::fromUtf8(caption), page));
        for (const char* name : {"itemno", "opis_item"}) {
            auto* t = new ui::DBText(page);
            t->setDataSource(&m_goods.DQvlez2);
            t->setDataField(QLatin1String(name));
            row.add(t);
        }
        // The row is handed back so that each page can append its own figures after the item's
        // number and description.
        return row;
    };

    // "Сериски бр."
    QWidget* serials = PageControl2->widget(kSerialPage);
    ui::Box serialTop = itemCaption(serials, "Сериски броеви за");
    DBGrid41 = create<ui::DBGrid>("DBGrid41");
    DBGrid41->setDataSource(&m_goods.DQvlezSB);
    DBGrid41->addColumns({{"sbroj", "Сериски број", 160}, {"kolvl", "Количина", 70}, {"klasa", "Класа", 50},
                          {"garancija", "Гаранција", 70}, {"note", "Забелешка", 200}});
    DBGrid41->onEnter = [this] { DBGrid41Enter(); };
    DBGrid41->onExit = [this] { DBGrid41Exit(); };
    auto* kolSb = create<Clickable<ui::DBText>>("DBText88");
    kolSb->setDataSource(&m_goods.DQvlez2);
    kolSb->setDataField(QStringLiteral("kol_sb"));
    kolSb->onClick = [this] { DBText88Click(); };
    DBText88 = kolSb;
    auto* elsewhere = create<Clickable<ui::DBText>>("DBText161");
    elsewhere->setDataSource(&m_goods.DQsb_test1);
    elsewhere->setDataField(QStringLiteral("kolku1"));
    elsewhere->setToolTip(QStringLiteral("Каде го има серискиот број"));
    elsewhere->onClick = [this] { DBText161Click(); };
    DBText161 = elsewhere;
    // The target is set through the reference at once, while the inner lambda copies `this` and
    // the handler because it is called long after link has returned.
    auto link = [this](QLabel*& target, const char* name, const char* caption, void (Tf_vi::*handler)()) {
        target = ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(caption)), {},
                               [this, handler] { (this->*handler)(); });
    };
    link(Label139, "Label139", "Пренеси гаранција", &Tf_vi::Label139Click);
    link(Label172, "Label172", "*", &Tf_vi::Label172Click);
    for (QLabel* t : {DBText88, DBText161}) {
        t->setCursor(Qt::PointingHandCursor);
        t->setMinimumWidth(50);
        t->setFrameShape(QFrame::StyledPanel);
    }
    serialTop.labelled(QStringLiteral("Бр."), DBText88).labelled(QStringLiteral("Дупли"), DBText161);
    serialTop.add(Label139).add(Label172).stretch();
    // The cast is unchecked: the page must already have a QBoxLayout by now. The stretch of 1
    // gives the grid the height left below the caption row.
    static_cast<QBoxLayout*>(serials->layout())->addWidget(DBGrid41, 1);

    // One result grid serves several pages: it starts on TabSheet2 without a data source, and
    // showSerialSearch gives it the source and moves it to the page that asks.
    DBGrid59 = create<ui::DBGrid>("DBGrid59");
    DBGrid59->setParent(TabSheet2);
    DBGrid59->setReadOnly(true);
    DBGrid59->addColumns({{"dok", "Док.", 45}, {"data", "Дата", 75}, {"broj", "Број", 50}, {"mag", "Маг.", 40},
                          {"mag2", "Маг.2", 40}, {"fir_ime", "Партнер", 150}, {"itemno", "Артикал", 80},
                          {"sbroj", "Сериски број", 120}, {"sbv", "Вл.", 30}, {"sbi", "Изл.", 30},
                          {"kolvl", "Кол. вл.", 50}, {"koliz", "Кол. изл.", 50}, {"garancija", "Гаранција", 60},
                          {"note", "Забелешка", 120}});
    DBGrid59->onDblClick = [this] {
        DBGrid59->hide();
        if (m_items)
            m_goods.najdi_dokument2(m_items->Qbaraj_sb);
    };
    // A click on any column title closes the result; the column index is ignored.
    DBGrid59->onTitleClick = [this](int) { DBGrid59->hide(); };
    DBGrid59->hide();

    // "Бои и велич."
    QWidget* colours = PageControl2->widget(kColourPage);
    ui::Box colourTop = itemCaption(colours, "Бои и величини за");
    auto* fa = create<Clickable<ui::DBText>>("DBText127");
    fa->setDataSource(&m_goods.DQvlez2);
    fa->setDataField(QStringLiteral("fa"));
    fa->setCursor(Qt::PointingHandCursor);
    fa->setMinimumWidth(50);
    fa->setFrameShape(QFrame::StyledPanel);
    fa->onClick = [this] { DBText127Click(); };
    DBText127 = fa;
    colourTop.labelled(QStringLiteral("Вкупно"), DBText127).stretch();
    // The grid lies over the note: an item without a size group hides it.
    auto* under = new QWidget(colours);
    auto* note = new QLabel(QStringLiteral("Нема дефиниција за групи на величини за овој артикал"), under);
    DBGrid101 = create<ui::DBGrid>("DBGrid101");
    DBGrid101->setParent(under);
    DBGrid101->setDataSource(&m_goods.DQvlez_cs);
    DBGrid101->addColumn(QStringLiteral("icolor"), QStringLiteral("Боја"), 45);
    DBGrid101->addColumn(QStringLiteral("opis_color"), QStringLiteral("Опис боја"), 110);
    // The size columns follow two fixed ones, so size 1 is column 2. showColourSizes relies on
    // this offset when it selects a column.
    addSizeColumns(DBGrid101);
    DBGrid101->columnsChanged();
    DBGrid101->onEnter = [this] { m_goods.lineReadyForDetails(); };
    DBGrid101->onExit = [this] { DBGrid101Exit(); };
    ui::Box stack = ui::Box::vertical(under);
    stack.add(note);
    stack.add(DBGrid101, 1);
    static_cast<QBoxLayout*>(colours->layout())->addWidget(under, 1);
    // The grid is set up again on each tab change and whenever m_goods calls colorSizeShown.
    // Postavi_ColorSize_vlez returns at once unless the colour page is current, so the other tabs
    // cost little.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { ui::guard([this] { Postavi_ColorSize_vlez(); }); });
    m_goods.colorSizeShown = [this] { Postavi_ColorSize_vlez(); };

    buildPanel9();
}

// Builds the popup once and leaves it hidden; panel9_podesi fills, places and shows it. DBGrid103
// lists the colours in one warehouse, DBGrid104 the warehouses with their stock of the item, and
// DBGrid105 one colour across warehouses.
void Tf_vi::buildPanel9()
{
    Panel9 = create<QFrame>("Panel9");
    Panel9->setFrameShape(QFrame::Box);
    Panel9->setAutoFillBackground(true);
    Label293 = new DragTitle(QStringLiteral(" Бои и величини "), Panel9);
    Label293->setObjectName(QStringLiteral("Label293"));
    Label293->setStyleSheet(QStringLiteral("QLabel { background: #1a4f8b; color: white; padding: 2px; }"));
    auto clickLabel = [this](const char* name, const char* caption, std::function<void()> action) {
        auto* l = new Clickable<QLabel>(QString::fromUtf8(caption), Panel9);
        l->setObjectName(QLatin1String(name));
        l->setCursor(Qt::PointingHandCursor);
        l->onClick = std::move(action);
        return l;
    };
    Label294 = clickLabel("Label294", "X", [this] { Label294Click(); });
    // The empty warehouse matters: it makes panel9_podesi reload the open panel, where a named
    // warehouse would close it.
    Label295 = clickLabel("Label295", " Рефреш ", [this] { panel9_podesi({}); });

    auto grid = [this](ui::DBGrid*& g, const char* name, data::DataSource* source) {
        g = new ui::DBGrid(Panel9);
        g->setObjectName(QLatin1String(name));
        g->setDataSource(source);
        g->setReadOnly(true);
    };
    grid(DBGrid103, "DBGrid103", &m_goods.DQzaliha_cs3);
    DBGrid103->addColumn(QStringLiteral("icolor"), QStringLiteral("#"), 45);
    DBGrid103->addColumn(QStringLiteral("opis_color"), QStringLiteral("Опис боја"), 110);
    addSizeColumns(DBGrid103);
    grid(DBGrid104, "DBGrid104", &m_goods.DQkajgoima);
    DBGrid104->addColumn(QStringLiteral("mag"), QStringLiteral("МП"), 40);
    DBGrid104->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Магацин-продавн."), 140);
    DBGrid104->addColumn(QStringLiteral("kolicina"), QStringLiteral("На лагер"), 70).format = QStringLiteral("#,##0.##");
    // Like DBGrid103 this grid has two fixed columns before the sizes, so a selected column index
    // means the same size in both. The click handlers copy the index across unchanged and need the
    // two layouts to stay alike.
    grid(DBGrid105, "DBGrid105", &m_goods.DQzaliha_cs4);
    DBGrid105->addColumn(QStringLiteral("mag"), QStringLiteral("МП"), 45);
    DBGrid105->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Маг-Продавница"), 110);
    addSizeColumns(DBGrid105);
    for (ui::DBGrid* g : {DBGrid103, DBGrid104, DBGrid105})
        g->columnsChanged();
    DBGrid103->onCellClick = [this](int) { DBGrid103CellClick(); };
    DBGrid103->onDblClick = [this] { DBGrid103DblClick(); };
    DBGrid104->onCellClick = [this](int) { DBGrid104CellClick(); };
    DBGrid105->onCellClick = [this](int) { DBGrid105CellClick(); };
    Edit61 = new QLineEdit(Panel9);
    Edit61->setObjectName(QStringLiteral("Edit61"));
    Edit62 = new QLineEdit(Panel9);
    Edit62->setObjectName(QStringLiteral("Edit62"));
    for (QLineEdit* e : {Edit61, Edit62})
        e->setMaximumWidth(60);

    ui::Box box = ui::Box::vertical(Panel9);
    box.row().add(Label293, 1).add(Label295).add(Label294);
    ui::Box middle = box.row(1);
    middle.add(DBGrid103, 3).add(DBGrid104, 1);
    ui::Box bottom = box.row(1);
    bottom.add(DBGrid105, 1);
    bottom.column().labelled(QStringLiteral("Од"), Edit61).labelled(QStringLiteral("Во"), Edit62).stretch();
    Panel9->hide();
}

void Tf_vi::Postavi_ColorSize_vlez()
{
    if (m_clients.clientFlag(QStringLiteral("colorsize")) != 1 || PageControl2->currentIndex() != kColourPage)
        return;
    // The current line's item goes to postaviPart before vidsize is read from Qparts below; the
    // other way round, the sizes could be those of the item shown before.
    if (hasRows(m_goods.Qvlez2))
        postaviPart(F(m_goods.Qvlez2, "itemno")->asString());
    const QString vidsize = hasRows(m_goods.Qparts) ? F(m_goods.Qparts, "vidsize")->asString() : QString();
    // An item without a size group hides the grid, which uncovers the note lying in the same
    // place.
    if (vidsize.isEmpty()) {
        DBGrid101->hide();
        return;
    }
    if (const std::optional<SizeColumns> sizes = m_goods.sizeColumns(vidsize)) {
        DBGrid101->show();
        showSizes(DBGrid101, *sizes);
    }
}

void Tf_vi::showColourSizes(int size)
{
    PageControl2->setCurrentIndex(kColourPage);
    // Called explicitly because QTabWidget emits currentChanged only when the index really
    // changes; with the colour page already open, setCurrentIndex alone would leave the grid as it
    // was.
    Postavi_ColorSize_vlez();
    // Skips the two fixed columns: size 3 selects column 4. A size outside 1 to kSizePositions
    // keeps the present selection, and the grid still gets the focus.
    if (size >= 1 && size <= kSizePositions)
        DBGrid101->setSelectedColumn(size + 1);
    DBGrid101->setFocus();
}

void Tf_vi::DBGrid41Enter()
{
    m_goods.lineReadyForDetails();
    m_goods.openSerialDuplicates();
}

// Leaving the grid first settles a row still being edited, so that applyIncomingSerials doesn't
// run in the middle of an edit. The duplicates query is closed last and belongs only to the time
// spent in the grid.
void Tf_vi::DBGrid41Exit()
{
    if (m_goods.QvlezSB.isActive())
        m_goods.QvlezSB.checkBrowseMode();
    m_goods.applyIncomingSerials();
    m_goods.Qsb_test1.close();
}

void Tf_vi::DBText88Click()
{
    if (!hasRows(m_goods.Qvlez2))
        return;
    // Makes the line's quantity equal to its serial count, kol_sb, read as a whole number, and
    // then returns the focus to the lines grid.
    setQuantity(m_goods.Qvlez2, F(m_goods.Qvlez2, "kol_sb")->asLargeInt());
    DBGrid6->setFocus();
}

void Tf_vi::DBText161Click()
{
    if (!m_items || !hasRows(m_goods.QvlezSB) || F(m_goods.QvlezSB, "sbroj")->asString().isEmpty())
        return;
    // The result grid appears only when serialMovements reports success; otherwise the page stays
    // as it is.
    if (m_items->serialMovements(F(m_goods.QvlezSB, "sbroj")->asString()))
        showSerialSearch(TabSheet2);
}

void Tf_vi::showSerialSearch(QWidget* page)
{
    if (!m_items)
        return;
    // QWidget::setParent hides the widget and resets its position, so it is called only for a real
    // change of page, and the geometry and show calls have to come after it.
    if (DBGrid59->parentWidget() != page)
        DBGrid59->setParent(page);
    DBGrid59->setDataSource(&m_items->DQbaraj_sb);
    // Leaves 10 pixels on either side up to a width of 1000: a page 800 wide gives 780, one 1400
    // wide gives 1000.
    DBGrid59->setGeometry(10, 66, std::min(page->width() - 20, 1000), 246);
    DBGrid59->show();
    DBGrid59->raise();
}

void Tf_vi::Label139Click()
{
    m_goods.transferGuarantee();
}

void Tf_vi::Label172Click()
{
    m_goods.resaveSerials([this](const QString& broj) {
        StatusBar1->showMessage(broj);
        // repaint draws the number immediately. showMessage alone only schedules a paint, which
        // would wait until the whole run returns to the event loop.
        StatusBar1->repaint();
    });
    StatusBar1->clearMessage();
}

void Tf_vi::DBGrid101Exit()
{
    data::Query& rows = m_goods.Qvlez_cs;
    // DaliMatVlez returning true means the document may not be changed, so the row is left alone.
    // Otherwise the current row is put into edit and posted on leaving, even if nothing was typed.
    if (m_goods.DaliMatVlez() || !hasRows(rows))
        return;
    if (startEdit(rows))
        rows.post();
}

void Tf_vi::DBText127Click()
{
    if (!hasRows(m_goods.Qvlez2))
        return;
    DBGrid6->setSelectedColumn(9);
    bool number = false;
    const int fa = F(m_goods.Qvlez2, "fa")->asString().toInt(&number);
    // fa is a text field: "12" sets the quantity to 12, while an empty or non-numeric text sets it
    // to 0.
    setQuantity(m_goods.Qvlez2, number ? fa : 0);
    DBGrid6->setFocus();
}

void Tf_vi::panel9_podesi(const QString& mag)
{
    m_goods.sredi_nesred();
    // A named warehouse works as a toggle: it opens the panel when hidden and closes it when
    // visible. An empty one never closes it.
    if (Panel9->isVisible() && !mag.isEmpty()) {
        Panel9->hide();
        return;
    }
    const data::Query& item = m_goods.Qparts;
    const QString vidsize = hasRows(item) ? F(item, "vidsize")->asString() : QString();
    const std::optional<SizeColumns> sizes = m_goods.sizeColumns(vidsize);
    if (!sizes) {
        StatusBar1->showMessage(QStringLiteral("Нема доделено видови на величини во артикли"));
        return;
    }
    QString warehouse = mag;
    // A refresh names no warehouse, so the one last used as the `mag` parameter of Qzaliha_cs3 is
    // taken again. Without such a parameter it stays empty.
    if (warehouse.isEmpty())
        if (const data::Param* last = m_goods.Qzaliha_cs3.findParam(QStringLiteral("mag")))
            warehouse = last->asString();
    const QString itemno = F(item, "itemno")->asString();
    Label293->setText(QStringLiteral(" Бои и величини  ") + itemno + u' ' + F(item, "opis_item")->asString());
    // The panel sits near the top on the retail page and lower on the others. Its width follows
    // the window but never falls below 600: a window of 1400 gives 980, one of 900 gives 600.
    Panel9->setGeometry(403, PG1->currentIndex() == PageRetail ? 6 : 311, std::max(600, width() - 420), 334);
    Panel9->show();
    Panel9->raise();
    m_goods.openHolders(itemno);
    m_goods.Qkajgoima.locate(QStringLiteral("mag"), warehouse);
    // The order counts from here: this loads the colours of the warehouse, the current row then
    // supplies icolor, and only with that can the colour's stock in the other warehouses be
    // opened.
    m_goods.openColourStock(warehouse, itemno);
    const QString icolor = hasRows(m_goods.Qzaliha_cs3) ? F(m_goods.Qzaliha_cs3, "icolor")->asString() : QString();
    m_goods.openColourInWarehouses(itemno, icolor);
    // The headings of the two warehouse columns carry the chosen colour's code and description,
    // since the rows themselves don't name it. Without any colour row both are blank.
    DBGrid105->column(0).title = icolor;
    DBGrid105->column(1).title =
        hasRows(m_goods.Qzaliha_cs3) ? F(m_goods.Qzaliha_cs3, "opis_color")->asString() : QString();
    showSizes(DBGrid103, *sizes);
    showSizes(DBGrid105, *sizes);
    Prikazi_slika1();
}

void Tf_vi::Label294Click()
{
    Panel9->hide();
    m_goods.sredi_nesred();
}

void Tf_vi::DBGrid103CellClick()
{
    if (!hasRows(m_goods.Qzaliha_cs3))
        return;
    const QString icolor = F(m_goods.Qzaliha_cs3, "icolor")->asString();
    // Reopening the query loses its position, so the warehouse chosen in DBGrid104 is looked up
    // again below.
    m_goods.openColourInWarehouses(F(m_goods.Qzaliha_cs3, "itemno")->asString(), icolor);
    const QString mag = hasRows(m_goods.Qkajgoima) ? F(m_goods.Qkajgoima, "mag")->asString() : QString();
    m_goods.Qzaliha_cs4.locate(QStringLiteral("mag"), mag);
    DBGrid105->column(0).title = icolor;
    DBGrid105->column(1).title = F(m_goods.Qzaliha_cs3, "opis_color")->asString();
    // The titles were changed on the column objects, so the grid is told afterwards, as after its
    // columns were built.
    DBGrid105->columnsChanged();
    DBGrid105->setSelectedColumn(DBGrid103->selectedColumn());
    Edit61->setText(mag);
}

void Tf_vi::DBGrid104CellClick()
{
    if (!Panel9->isVisible() || !hasRows(m_goods.Qkajgoima))
        return;
    const QString mag = F(m_goods.Qkajgoima, "mag")->asString();
    // Only the colour list is reloaded for the clicked warehouse. DBGrid105 keeps its colour and
    // just moves to that warehouse's row.
    m_goods.openColourStock(mag, hasRows(m_goods.Qparts) ? F(m_goods.Qparts, "itemno")->asString() : QString());
    if (m_goods.Qzaliha_cs4.isActive())
        m_goods.Qzaliha_cs4.locate(QStringLiteral("mag"), mag);
    DBGrid105->setSelectedColumn(DBGrid103->selectedColumn());
}

void Tf_vi::DBGrid105CellClick()
{
    // The reverse of the copying in the other two handlers, so the same size stays marked
    // whichever grid is clicked.
    DBGrid103->setSelectedColumn(DBGrid105->selectedColumn());
}

void Tf_vi::DBGrid103DblClick()
{
    // Taking stock by double click works only while the outgoing page is open; elsewhere it does
    // nothing.
    if (PG1->currentIndex() != PageOutgoing || !hasRows(m_goods.Qzaliha_cs3))
        return;
    SizeRow stock{};
    // Fields k1, k2 and so on count from one and the array from zero, so k1 lands in stock[0].
    for (int k = 1; k <= kSizePositions; ++k)
        stock[size_t(k - 1)] = m_goods.Qzaliha_cs3.fieldByName(QStringLiteral("k%1").arg(k))->asInteger();
    // The column is passed as a grid index, with the two fixed columns still counted: size 1
    // arrives as 2.
    m_goods.takeColourStock(F(m_goods.Qzaliha_cs3, "icolor")->asString(), stock, DBGrid103->selectedColumn());
}

} // namespace kovra::goods
