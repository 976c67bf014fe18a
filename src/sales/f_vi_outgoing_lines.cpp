// The outgoing tab's lines grid: item entry by search (codes, barcodes,
// weighing-scale barcodes, serial numbers, OEM numbers, colour/size
// barcodes), the side lists a click or a column brings up, the colouring of
// lines, the line text panel, the colour rows of the line, and the
// save-and-total step when the operator leaves the grid.

#include "sales/f_vi_outgoing.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/dm1_items.h"
#include "goods/receipt/sizegrid.h"
#include "ledger/masters/lookups.h"
#include "sales/dm1_sales.h"
#include "sales/receiving_price.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/doubleclick.h"
#include "ui/layout.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::hasRows;
using data::putPosted;
using data::startEdit;
using data::text;

namespace {

// Columns of the lines grid the tab's rules name.
constexpr int kSearchColumn = 0;
// These constants are zero-based positions in kLineColumns, for example "lot" is entry 5 and
// "poz1" entry 23. Inserting, removing or moving a column there means changing them here,
// otherwise the rules below act on the wrong column.
constexpr int kItemColumn = 1;
constexpr int kLotColumn = 5;
constexpr int kQuantityColumn = 9;
constexpr int kUnitColumn = 10;
constexpr int kWarehousePriceColumn = 11;
constexpr int kPositionColumn = 23;
// A line whose stored values miss their rules in more places is drawn on yellow.
constexpr int kMismatchShown = 10;
// The partner range of the item documents panel: every partner.
constexpr int kAllPartnersFrom = 1;
constexpr int kAllPartnersTo = 9999999;

// The lines grid's columns; the line rules read the selected column by
// these indices.
const ui::ColumnSpec kLineColumns[31] = {
    {"baraj", "Барај", 70, false},
    {"itemno", "Артикал", 90, false},
    {"opis_item", "Опис", 220, true},
    {"opis", "Опис на производ/услуга", 160, false},
    {"pack_num", "Пакувања", 60, false},
    {"lot", "Лот / ECD", 80, false},
    {"icolor", "Боја", 40, false},
    {"opis_color", "Опис боја", 80, true},
    {"isize", "Величина", 55, false},
    {"kol0", "Количина", 70, false},
    {"em", "ед.м.", 40, true},
    {"cena_m1", "Маг.изл.цена", 80, true},
    {"pobaruva_m1", "Маг.изл.вред.", 90, true},
    {"cena0", "Зашт.мп.цена", 80, false},
    {"rabatp", "Раб%", 45, false},
    {"cena01", "Цена без ддв", 85, false},
    {"iznos01", "Износ без ддв", 95, true},
    {"rabatp2", "Раб%", 45, false},
    {"ddvp", "ддв%", 45, true},
    {"cena_m2", "Маг.вл.цена", 80, false},
    {"dolguva_m2", "Маг.вл.вред.", 90, true},
    {"cena02", "Цена со ддв", 85, false},
    {"iznos02", "Износ со ддв", 95, false},
    {"poz1", "Позиција", 60, false},
    {"poz2", "Поз.2", 50, false},
    {"itemno2", "За гот. производ", 90, false},
    {"verz", "Верз.", 40, false},
    {"fa", "FA", 50, false},
    {"model2", "Order", 60, false},
    {"ec", "Eur/C", 60, false},
    {"pobaruva_m1", "Маг.изл.вред.", 90, false},
};

// price × (1 + vat / 100) compared with `than`, exactly: -1, 0 or 1.
int withVatComparedTo(Currency price, Currency vat, Currency than)
{
    // Both sides are kept as integers, so no rounding can tip the comparison. With 100% held as
    // 1000000 raw units, a price of 100 and VAT of 18 give 1000000 × 1180000, which equals 1180000
    // × 1000000 for a price of 118, so the result is 0. The 128-bit type keeps the products from
    // overflowing.
    const __int128 left = __int128(price.raw()) * (1000000 + vat.raw());
    const __int128 right = __int128(than.raw()) * 1000000;
    return left < right ? -1 : left > right ? 1 : 0;
}

// A shop's price with VAT rounded up to whole denars: the whole part of
// cena_m1 × (1 + ddvp / 100) + 0.99, so a fraction below 0.01 is dropped.
Currency shopPriceWithVat(Currency cena_m1, Currency ddvp)
{
    // in ten-thousandths of ten-thousandths of a unit
    constexpr __int128 unit = __int128(Currency::Scale) * Currency::Scale * 100;
    // Adds 0.99 of a whole unit before the cut. For 84.75 with 18% VAT the price is 100.005, the
    // sum 100.995 and the result 100; for 85 the price is 100.30, the sum 101.29 and the result
    // 101.
    const __int128 value = __int128(cena_m1.raw()) * (1000000 + ddvp.raw()) + unit * 99 / 100;
    // Integer division cuts towards zero, so negative values take their own branch to be rounded
    // down: -0.5 becomes -1 and not 0.
    const __int128 whole = value >= 0 ? value / unit : -((-value + unit - 1) / unit);
    return Currency::fromUnits(qint64(whole));
}

} // namespace

// Creates the grid with its handlers, the two timers, the line text panel, the colour and size
// sub-tab and the receiving price label. Most of the work is wiring: the grid's events lead to the
// DBGrid10 methods below, while the signals of DQizlez2 keep the panel and the colour rows on the
// current line.
void OutgoingTab::buildLinesGrid()
{
    DBGrid10 = create<ui::DBGrid>("DBGrid10");
    DBGrid10->setDataSource(&m_goods.DQizlez2);
    DBGrid10->addColumns(kLineColumns);
    DBGrid10->columnsChanged();
    DBGrid10->onColEnter = [this] {
        // A line's price rules answer to the column the operator is in.
        data::setSelectedField(m_goods.Qizlez2, DBGrid10->column(DBGrid10->selectedColumn()).field);
        // Runs after the field selection above, so the line rules already know the new column when
        // the handler starts to change the line.
        DBGrid10ColEnter();
    };
    DBGrid10->onColExit = [this] { DBGrid10ColExit(); };
    DBGrid10->onKeyDown = [this](QKeyEvent* e) { return DBGrid10KeyDown(e); };
    DBGrid10->onCellClick = [this](int) { DBGrid10CellClick(); };
    DBGrid10->onDrawCell = [this](int r, int c, ui::CellStyle& style) { DBGrid10DrawColumnCell(r, c, style); };
    DBGrid10->onExit = [this] { DBGrid10Exit(); };
    // A double click on "ед.м." prices a shop's line; elsewhere it edits.
    DBGrid10->onDblClick = [this] {
        if (DBGrid10->currentIndex().column() == kUnitColumn)
            DBGrid10DblClick();
        else
            DBGrid10->edit(DBGrid10->currentIndex());
    };

    Timer14 = create<QTimer>("Timer14");
    // Started by DBGrid10ColExit after a scanned line. The short delay lets the grid finish its
    // own move before Timer14Timer puts the cursor in the search column.
    Timer14->setInterval(300);
    Timer14->setSingleShot(true);
    connect(Timer14, &QTimer::timeout, this, [this] { ui::guard([this] { Timer14Timer(); }); });
    // A VAT flag or the discount of the header changed: the lines are
    // redone once, a second after the last change.
    Timer1 = create<QTimer>("Timer1");
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
    // The subscription holds a guarded pointer and not the tab itself, so a notice that comes
    // after the timer is destroyed does nothing. Starting a running timer begins its second anew,
    // which joins several quick changes into one recalculation.
    m_sales.linesToRecalc.subscribe([timer = QPointer<QTimer>(Timer1)] {
        if (timer)
            timer->start();
    });
    // What the line rules tell the operator: the stock texts in the status
    // bar, a cut quantity with the grid on "Количина", the item's default
    // price beside the lines.
    m_sales.lineStatus = [this](const QString& status) { m_vi.StatusBar1->showMessage(status); };
    m_sales.quantityColumnWanted = [this] { DBGrid10->setSelectedColumn(kQuantityColumn); };
    m_sales.defaultPriceShown = [this](Currency price) {
        Label225->setText(core::formatFloat(QStringLiteral("#,##0.00"), price));
    };

    auto* groupPrice = create<ui::ClickLabel>("Label225");
    connect(groupPrice, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label225Click(); }); });
    Label225 = groupPrice;
    Label225->setToolTip(QStringLiteral("Цена на артиклот од ценовната група на документот"));
    Label225->setMinimumWidth(90);
    Label225->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The line text panel, over the tab.
    Button281 = create<QPushButton>("Button281", QStringLiteral("text"));
    Button281->setToolTip(QStringLiteral("Можност за дополнителен голем текст во редот"));
    Button281->setMaximumWidth(50);
    connect(Button281, &QPushButton::clicked, this, [this] { ui::guard([this] { Button281Click(); }); });
    // The panel belongs to the tab sheet and to no layout, so it keeps this fixed place over the
    // other controls and has to be raised when shown.
    Panel18 = new QFrame(m_vi.TabSheet3);
    Panel18->setObjectName(QStringLiteral("Panel18"));
    Panel18->setFrameShape(QFrame::Panel);
    Panel18->setAutoFillBackground(true);
    Panel18->setGeometry(743, 0, 411, 249);
    auto* caption = new QLabel(QStringLiteral("Дополнителен текст кон артиклот"), Panel18);
    auto* itemno = new ui::DBText(Panel18);
    itemno->setDataSource(&m_goods.DQizlez2);
    itemno->setDataField(QStringLiteral("itemno"));
    auto* name = new ui::DBText(Panel18);
    name->setDataSource(&m_goods.DQizlez2);
    name->setDataField(QStringLiteral("opis_item"));
    auto* close = new ui::ClickLabel(QStringLiteral("X"), Panel18);
    close->setObjectName(QStringLiteral("Label526"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &ui::ClickLabel::clicked, this, [this] { ui::guard([this] { Label526Click(); }); });
    Label526 = close;
    DBMemo12 = new QPlainTextEdit(Panel18);
    DBMemo12->setObjectName(QStringLiteral("DBMemo12"));
    // The memo is not bound to the data: showLineText() fills it and this exit handler writes it
    // back, so text that is still being typed is not yet in the line.
    ui::onExit(DBMemo12, [this] { DBMemo12Exit(); });
    {
        ui::Box panel = ui::Box::vertical(Panel18);
        panel.row().add(caption, 1).add(Label526);
        panel.row().add(itemno).add(name, 1);
        panel.add(DBMemo12, 1);
    }
    Panel18->hide();
    // The memo shows the current line's text.
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_goods.DQizlez2, signal, this, [this] { showLineText(); });
    // Opening, closing or resetting the query changes the current line too; without these signals
    // the memo could go on showing the text of a line that is gone.
    for (auto signal : {&data::DataSource::opened, &data::DataSource::closed, &data::DataSource::rowsReset})
        connect(&m_goods.DQizlez2, signal, this, [this] { showLineText(); });

    // "Бои и велич.": the current line's colour rows.
    QWidget* colours = subTabs[size_t(kSubColourSize)];
    DBGrid102 = create<ui::DBGrid>("DBGrid102");
    DBGrid102->setDataSource(&m_goods.DQizlez_cs);
    DBGrid102->addColumn(QStringLiteral("icolor"), QStringLiteral("Боја"), 45);
    DBGrid102->addColumn(QStringLiteral("opis_color"), QStringLiteral("Опис боја"), 110);
    goods::addSizeColumns(DBGrid102);
    DBGrid102->columnsChanged();
    // Entering the grid makes sure the line is posted, has its key and has its own colour rows
    // open before anything is typed into them.
    DBGrid102->onEnter = [this] { lineReadyForColours(); };
    DBGrid102->onExit = [this] { DBGrid102Exit(); };
    DBText130 = ui::asCommand(create<ui::ClickLabel>("DBText130"), QString(), [this] { DBText130Click(); });
    DBText130->setMinimumWidth(50);
    DBText130->setFrameShape(QFrame::StyledPanel);
    ui::Box colourBox = ui::Box::vertical(colours);
    colourBox.row().labelled(QStringLiteral("Вкупно"), DBText130).stretch();
    colourBox.add(DBGrid102, 1);
    PageControl1->setTabVisible(kSubColourSize, true);
    // Another way into the same step that the line signals below use, for when the sub-tab is
    // shown and the line itself has not changed.
    colourSizeShown = [this] { Postavi_ColorSize_izlez(); };
    // The total follows the line; the grid follows the line's item.
    auto showTotal = [this] { DBText130->setText(text(m_goods.Qizlez2, "fa")); };
    auto adapt = [this] { ui::guard([this] { Postavi_ColorSize_izlez(); }); };
    // The total also listens to rowChanged, since an edit of the line can change "fa". The size
    // columns depend on the item and are adapted only on a move to another line or on opening.
    for (auto signal : {&data::DataSource::currentChanged, &data::DataSource::rowChanged})
        connect(&m_goods.DQizlez2, signal, this, showTotal);
    for (auto signal : {&data::DataSource::opened, &data::DataSource::closed})
        connect(&m_goods.DQizlez2, signal, this, showTotal);
    connect(&m_goods.DQizlez2, &data::DataSource::currentChanged, this, adapt);
    connect(&m_goods.DQizlez2, &data::DataSource::opened, this, adapt);

    // One label has two commands: a click sets the receiving price of the current line, a double
    // click goes through all lines and needs the permission checked in Label50DblClick.
    Label50 = ui::asCommand(new ui::ClickLabel(QStringLiteral("Маг. вл. цена"), linesArea),
                            QStringLiteral("Рекалкулирај влезна цена во вториот магацин"),
                            [this] { ui::guard([this] { Label50Click(); }); });
    Label50->setObjectName(QStringLiteral("Label50"));
    ui::onDoubleClick(Label50, [this] { ui::guard([this] { Label50DblClick(); }); });

    ui::Box area = ui::Box::vertical(linesArea);
    area.row().add(Button281).add(Label50).stretch().labelled(QStringLiteral("Цена од групата"), Label225);
    area.add(DBGrid10, 1);
}

// ---------------------------------------------------------------- entry

void OutgoingTab::DBGrid10ColExit()
{
    // Ends the hold that searchLine() puts on DBGrid10Exit. It is cleared before the checks below,
    // so it cannot stay set when there are no lines.
    m_vi.nesreduvaj = false;
    data::Query& q = m_goods.Qizlez2;
    if (!hasRows(q))
        return;
    const int col = DBGrid10->selectedColumn();
    // Without the right to change the document nothing is searched or written on leaving a column;
    // only the discount at the end is still remembered.
    if (m_goods.izlezSwitches.mozePromeni) {
        const QString baraj = F(q, "baraj")->asString().trimmed();
        bool scanned = false;
        // Text left in the search column starts the search. Leaving another column clears whatever
        // the search column still holds, so the same text is not searched again later.
        if (col == kSearchColumn && !baraj.isEmpty())
            scanned = searchLine(baraj);
        else if (col != kSearchColumn && !F(q, "baraj")->asString().isEmpty())
            putPosted(q, "baraj", QString());
        // The rows are checked a second time because the search above may have changed the lines.
        if (col == kItemColumn && hasRows(q)) {
            const QString itemno = F(q, "itemno")->asString();
            // Brings Qparts to the item of the line. The comparison that follows proves the item
            // was really found, so "imasb" is not read from some other item.
            m_vi.postaviPart(itemno);
            if (!itemno.isEmpty() && text(m_goods.Qparts, "itemno") == itemno && text(m_goods.Qparts, "imasb") == u"1"
                && F(q, "iddok2")->asLargeInt() < 1) {
                // The line takes its key before serial numbers hang on it.
                if (startEdit(q))
                    q.post();
                m_sales.applyIssueLines();
            }
        }
        if (col == kQuantityColumn)
            refreshSerialStock();
        // True only after a weighing-scale barcode, which brings both item and quantity. Other
        // hits leave the line open for the operator to enter the quantity.
        if (scanned) {
            // The next scan goes into a new line's search column.
            q.append();
            Timer14->start();
        }
    }
    // Remembers the discount of the line that is current now; after a scan that is the newly
    // appended one.
    if (hasRows(q))
        m_goods.prenrabat2 = F(q, "rabatp")->asCurrency();
}

// Searches the typed text in the issuing warehouse and puts a single hit into the line. It returns
// true only when the line is complete and posted, which is the case for scale barcodes; every
// other outcome, found or not, returns false, and the caller then starts no new line.
bool OutgoingTab::searchLine(const QString& typed)
{
    // While this is set, DBGrid10Exit returns at once, so a list or message that takes the focus
    // during the search does not start the save-and-total step.
    m_vi.nesreduvaj = true;
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const int found = m_items.barajPart(text(m_goods.Qmag_iz, "mag"), typed, activ, {});
    switch (found) {
    case goods::NothingFound:
        // The scale reading is tried only after the ordinary search finds nothing, so a code that
        // is known as an item or barcode wins over its reading as a weight.
        if (scaleBarcode(typed))
            return true;
        ui::dialogs().message(QStringLiteral("Нема избор"));
        return false;
    case goods::ExactCode:
    case goods::ItemBarcode:
    case goods::SerialNumber:
    case goods::OneItem:
    case goods::ColourSizeBarcode:
    case goods::ColourSizeBarcodeWithSize:
        // All single hits share this step: the search has left the item in Qparts and its code is
        // posted into the line first. The colour and serial steps below need the line to carry the
        // item already.
        putPosted(m_goods.Qizlez2, "itemno", text(m_goods.Qparts, "itemno"));
        if (found == goods::ColourSizeBarcodeWithSize)
            scannedColourSizeLine();
        else if (found == goods::SerialNumber)
            serialNumberFound();
        return false;
    // With several candidates the line stays as it is and the operator picks from the list. The
    // default branch does the same with the word hits and reports only when there are none to
    // show.
    case goods::SeveralByOem:
        m_goods.kadebaraj = 2;
        m_vi.showAlternatives(&m_items.DQoemdrugi);
        return false;
    default:
        if (!m_vi.showWordHits(2))
            ui::dialogs().message(QStringLiteral("Нема избор"));
        return false;
    }
}

// Splits the text into item and weight and writes both into the current line. It gives false if
// the text is no scale barcode, the item is unknown or the line refuses the values; searchLine()
// then reports that nothing was found.
bool OutgoingTab::scaleBarcode(const QString& typed)
{
    const std::optional<goods::ScaleBarcode> scale = goods::scaleBarcode(typed);
    if (!scale)
        return false;
    const QString& itemno = scale->itemno;
    m_vi.postaviPart(itemno);
    // The first test compares text, not numbers: an empty code and "0" are refused, "05" passes.
    // The second refuses an item that postaviPart() did not find.
    if (itemno <= QLatin1String("0") || text(m_goods.Qparts, "itemno") != itemno)
        return false;
    DBGrid10->setSelectedColumn(kQuantityColumn);
    data::Query& q = m_goods.Qizlez2;
    if (!startEdit(q))
        return false;
    // The weight as typed into the quantity column, so its stock rule runs.
    const data::FieldSelection quantity(q, QStringLiteral("kol0"));
    // Item, quantity and the emptied search text go in with one edit and one post, so the line is
    // not stored halfway with the new item and the old quantity.
    F(q, "itemno")->setAsString(itemno);
    F(q, "kol0")->setAsCurrency(scale->kol);
    F(q, "baraj")->setAsString(QString());
    q.post();
    // A rule may abort the post. The edit is then cancelled, which gives the line back its former
    // values.
    if (q.lastOperationAborted()) {
        q.cancel();
        return false;
    }
    return true;
}

// Takes a barcode that names colour and size as far as the right cell of the colour grid. The
// quantity is not written here; the operator types it into the selected cell.
void OutgoingTab::scannedColourSizeLine()
{
    PageControl1->setCurrentIndex(kSubColourSize);
    if (m_items.nicolor.isEmpty())
        return;
    // Applied before lineReadyForColours(), since the colour rows hang on the line's key "iddok2".
    m_sales.applyIssueLines();
    m_vi.StatusBar1->showMessage(QStringLiteral("Боја:") + m_items.nicolor + QStringLiteral("  Величина:")
                                 + m_items.nisize);
    if (!lineReadyForColours())
        return;
    data::Query& rows = m_goods.Qizlez_cs;
    // A colour already on the line is reused, so scanning a second size of it leads to the same
    // row. Only a new colour gets a row of its own.
    if (!rows.locate(QStringLiteral("icolor"), m_items.nicolor)) {
        rows.append();
        if (rows.lastOperationAborted())
            return;
        F(rows, "icolor")->setAsString(m_items.nicolor);
        rows.post();
    }
    // Two columns, colour and its description, stand before the sizes, and grid columns count from
    // 0. Size position 1 is therefore column 2, and position 3 is column 4. A position out of
    // range leaves the selection alone.
    if (m_items.nidx >= 1 && m_items.nidx <= goods::kSizePositions)
        DBGrid102->setSelectedColumn(m_items.nidx + 1);
    if (DBGrid102->isVisible())
        DBGrid102->setFocus();
}

// Prepares the current line to own colour rows: a pending edit is posted, a missing key is
// obtained, and the rows are opened for that key. It returns false without a line or when the line
// still has no key, and callers must not add rows then.
bool OutgoingTab::lineReadyForColours()
{
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return false;
    if (lines.state() != data::DatasetState::Browse)
        lines.post();
    if (F(lines, "iddok2")->isNull())
        m_sales.applyIssueLines();
    // Read only after the two steps above, because they are what can give the line its key.
    const QVariant iddok2 = F(lines, "iddok2")->value();
    data::Query& rows = m_goods.Qizlez_cs;
    // The rows are reopened only when closed or opened for another line. Reopening on each entry
    // would lose the operator's place in them.
    if (!rows.isActive() || rows.paramByName(QStringLiteral("iddok2")).value() != iddok2) {
        rows.close();
        rows.setParam(QStringLiteral("iddok2"), iddok2);
        rows.open();
    }
    return !iddok2.isNull();
}

// Hands the serial number found by the search over to the line.
void OutgoingTab::serialNumberFound()
{
    if (!m_items.Qbaraj_sb.isActive() || m_items.Qbaraj_sb.isEmpty())
        return;
    // The number is copied before anything is applied or reloaded, so it does not depend on where
    // the search query stands later.
    const QString sbroj = text(m_items.Qbaraj_sb, "sbroj");
    m_sales.applyIssueLines();
    const data::Query& h = m_goods.Qizlez1;
    m_vi.Osvezi_vi_sb(text(m_goods.Qizlez2, "itemno"), text(h, "mag"), QDate(m_shell.scope().godina, 1, 1),
                      F(h, "data")->asDate());
    if (serialFound)
        serialFound(sbroj);
    // Loaded again after the hook, since the warehouse to show depends on the sign of the line's
    // quantity.
    refreshSerialStock();
}

void OutgoingTab::refreshSerialStock()
{
    const data::Query& q = m_goods.Qizlez2;
    const data::Query& h = m_goods.Qizlez1;
    if (!hasRows(q) || !hasRows(h))
        return;
    // The sign decides whose stock is listed: a quantity of 3 or 0 looks in "mag", a quantity of
    // -3 looks in "mag2". The period runs from 1 January of the working year to the document's
    // date.
    const char* side = F(q, "kol0")->asCurrency() >= Currency() ? "mag" : "mag2";
    m_vi.Osvezi_vi_sb(F(q, "itemno")->asString(), text(h, side), QDate(m_shell.scope().godina, 1, 1),
                      F(h, "data")->asDate());
}

// Returns true when the key is dealt with here, which keeps the grid from handling it again. Enter
// in the search column is the only such case, and the move to the item column is what starts the
// search through DBGrid10ColExit.
bool OutgoingTab::DBGrid10KeyDown(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid10->selectedColumn() == kSearchColumn) {
        // Through the grid's own move, so the search column's exit runs.
        DBGrid10->setCurrentIndex(DBGrid10->model()->index(DBGrid10->currentIndex().row(), kItemColumn));
        return true;
    }
    return false;
}

void OutgoingTab::Timer1Timer()
{
    Timer1->stop();
    m_sales.recalcLinesAfterHeader();
}

void OutgoingTab::Timer14Timer()
{
    Timer14->stop();
    DBGrid10->setSelectedColumn(kSearchColumn);
}

// ---------------------------------------------------------------- side lists

void OutgoingTab::DBGrid10CellClick()
{
    const data::Query& q = m_goods.Qizlez2;
    const data::Query& h = m_goods.Qizlez1;
    if (!hasRows(q) || !hasRows(h))
        return;
    const QString itemno = F(q, "itemno")->asString();
    // Must come first: the price shown at the end of this method is read from Qparts, which has to
    // stand on the clicked item.
    m_vi.postaviPart(itemno);
    if (m_vi.Panel3->isVisible())
        m_vi.panel3_podesi2(kAllPartnersFrom, kAllPartnersTo);
    // The side lists are optional hooks set by other parts of the tab; an unset one is skipped.
    if (stockCardRefresh)
        stockCardRefresh(text(m_goods.Qmag_iz, "mag"), itemno);
    if (positionsRefresh)
        positionsRefresh();
    refreshSerialStock();
    if (text(m_goods.Qmag_iz, "f_lot") == u"1")
        fillLots();
    // The item's price of the document's price group.
    const QString group = text(h, "cg2");
    // Only a single digit from 0 to 5 names a price column: "3" gives "cena3", while an empty
    // group, "7" or "12" gives "cena1". The check also keeps other text out of the field name.
    const bool priceGroup = group.size() == 1 && group[0] >= u'0' && group[0] <= u'5';
    const QString column = priceGroup ? QStringLiteral("cena") + group : QStringLiteral("cena1");
    const data::Query& item = m_goods.Qparts;
    // If Qparts does not stand on the clicked item the label is emptied, so it does not show the
    // price of another item.
    Label225->setText(hasRows(item) && text(item, "itemno") == itemno
                          ? core::formatFloat(QStringLiteral("#,##0.00"), item.fieldByName(column)->asCurrency())
                          : QString());
}

// Lists the lots of the line's item in the issuing warehouse as of the document's date. It is
// called on a click in warehouses that keep lots and on entering the lot column.
void OutgoingTab::fillLots()
{
    const data::Query& q = m_goods.Qizlez2;
    if (!hasRows(q) || !hasRows(m_goods.Qizlez1))
        return;
    m_goods.postavi_lot1(text(m_goods.Qmag_iz, "mag"), F(q, "itemno")->asString(),
                         F(m_goods.Qizlez1, "data")->asDate());
    m_goods.lots.Mlot_vi.setFiltered(true);
}

void OutgoingTab::DBGrid10ColEnter()
{
    data::Query& q = m_goods.Qizlez2;
    if (!hasRows(q))
        return;
    const int col = DBGrid10->selectedColumn();
    // The position sub-tab comes up only if its hook is set; the lot sub-tab needs none.
    if (col == kPositionColumn && positionsShown) {
        positionsShown();
        PageControl1->setCurrentIndex(kSubPosition);
    } else if (col == kLotColumn) {
        fillLots();
        PageControl1->setCurrentIndex(kSubLot);
        data::MemTable& lots = m_goods.lots.Mlot_vi;
        const QString lot = F(q, "lot")->asString();
        // A lot is taken without asking only when the line has none and exactly one is in stock.
        // With two or more the choice stays with the operator.
        if (lot.isEmpty() && lots.recordCount() == 1) {
            // Taken without a post: the grid posts the line when the operator moves on.
            lots.first();
            if (!startEdit(q))
                return;
            // No column counts as selected while lot and price are written, so the rules that
            // answer to the selected column do not treat them as typed by the operator.
            const data::FieldSelection none(q, {});
            F(q, "lot")->setAsString(text(lots, "lot"));
            F(q, "cena_m1")->setAsCurrency(F(lots, "cena")->asCurrency());
        } else if (!lot.isEmpty()) {
            // A line that already has a lot is not changed; the list only moves to that lot.
            lots.locate(QStringLiteral("lot"), lot);
        }
    }
}

void OutgoingTab::DBGrid10DblClick()
{
    data::Query& q = m_goods.Qizlez2;
    // Applies only to a receiving warehouse whose code starts with P, the ones whose prices
    // include VAT. An issue price of zero or below gives no shop price and leaves the line
    // untouched.
    if (!hasRows(q) || !text(m_goods.Qizlez1, "mag2").startsWith(u'P'))
        return;
    const Currency cena_m1 = F(q, "cena_m1")->asCurrency();
    if (cena_m1 <= Currency())
        return;
    putPosted(q, "cena_m2", QVariant::fromValue(shopPriceWithVat(cena_m1, F(q, "ddvp")->asCurrency())));
}

void OutgoingTab::DBGrid10DrawColumnCell(int row, int col, ui::CellStyle& style)
{
    const data::Query& q = m_goods.Qizlez2;
    if (row < 0 || row >= q.rowCount())
        return;
    // Values are read by the row being drawn. The query's current record is the operator's line
    // and would give every row the same colours.
    auto amount = [&](const char* name) { return q.currencyAt(row, F(q, name)->index()); };
    if (col == kUnitColumn || col == kWarehousePriceColumn) {
        const Currency zero;
        const Currency cena_m1 = amount("cena_m1");
        const QString mag2 = text(m_goods.Qizlez1, "mag2").trimmed();
        // What the issue price is measured against depends on the receiver: with VAT against
        // "cena_m2" for a code starting with P, plainly against "cena_m2" for another warehouse,
        // and against the sale price "cena01" when there is none. For 100 with 18% VAT, a shop
        // price of 117 counts as below and 118 does not.
        bool below = false;
        if (mag2.startsWith(u'P'))
            below = withVatComparedTo(cena_m1, amount("ddvp"), amount("cena_m2")) > 0;
        else if (!mag2.isEmpty())
            below = amount("cena_m2") < cena_m1;
        else
            below = amount("cena01") < cena_m1;
        // The order sets the priority: a service is green whatever its prices are, a quantity
        // without an issue price is red, and only then does a price below the issue price show as
        // blue.
        if (q.valueAt(row, F(q, "usluga")->index()).toInt() == 1) {
            style.foreground = Qt::darkGreen;
        } else if (cena_m1 == zero && amount("kol0") != zero) {
            style.foreground = Qt::red;
            style.background = Qt::white;
        } else if (below) {
            style.foreground = Qt::blue;
            style.background = Qt::white;
        }
    }
    // Checked last and for every column, so yellow replaces the white set above while the text
    // keeps its colour. A value of 10 is still not marked, 11 is.
    if (q.valueAt(row, F(q, "test_razlika")->index()).toInt() > kMismatchShown)
        style.background = Qt::yellow;
}

// ---------------------------------------------------------------- save and total

void OutgoingTab::DBGrid10Exit()
{
    // Set during a search, when the focus may leave the grid although the operator has not
    // finished the line.
    if (m_vi.nesreduvaj)
        return;
    // The serial numbers are applied before the lines are saved and totalled by the next step.
    if (serialsApply)
        serialsApply();
    const QString warning = m_sales.leaveIssueLines();
    if (!warning.isEmpty())
        ui::dialogs().message(warning);
}

void OutgoingTab::izlez_total() { m_sales.izlez_total(); }

void OutgoingTab::iz_ap_total()
{
    // Nothing is totalled without a header or when DaliMatIzlez() holds.
    if (!hasRows(m_goods.Qizlez1) || m_goods.DaliMatIzlez())
        return;
    Qizapdate();
    izlez_total();
    // Header and lines are read again after the total, so that the screen shows what is stored;
    // the lines only if their query is open.
    m_goods.Qizlez1.refresh();
    if (m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.refresh();
    Qizapdate();
}

// ---------------------------------------------------------------- the line text panel

void OutgoingTab::Button281Click()
{
    Qizapdate();
    // isHidden() tells the panel's own state, apart from whether its parent is shown, so each
    // click turns the panel over.
    Panel18->setVisible(Panel18->isHidden());
    if (Panel18->isVisible()) {
        Panel18->raise();
        showLineText();
    }
}

void OutgoingTab::DBMemo12Exit()
{
    const data::Query& q = m_goods.Qizlez2;
    // Compared first, so leaving the memo with its text unchanged does not post the line.
    if (hasRows(q) && F(q, "descrplus")->asString() != DBMemo12->toPlainText())
        putPosted(m_goods.Qizlez2, "descrplus", DBMemo12->toPlainText());
    Qizapdate();
}

void OutgoingTab::Label50Click()
{
    if (!hasRows(m_goods.Qizlez2))
        return;
    // Any result other than Set ends here, so lines are applied only when a price was really
    // written.
    if (setReceivingPrice(m_goods) != ReceivingPrice::Set)
        return;
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
}

void OutgoingTab::Label50DblClick()
{
    // Changing all lines needs the right to correct the whole document; without it the operator
    // gets a text in the status bar and no line is touched.
    if (!m_shell.wholeDocument()) {
        m_vi.StatusBar1->showMessage(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
        return;
    }
    receivingPricesOfAllLines();
}

void OutgoingTab::Label526Click()
{
    Panel18->hide();
    Qizapdate();
    DBGrid10->setFocus();
}

void OutgoingTab::showLineText()
{
    // A change in the line's row would otherwise overwrite text being typed. The line gets that
    // text when the memo is left.
    if (DBMemo12->hasFocus())
        return;
    DBMemo12->setPlainText(text(m_goods.Qizlez2, "descrplus"));
}

// ---------------------------------------------------------------- colours and sizes

void OutgoingTab::Postavi_ColorSize_izlez()
{
    // This runs on each move between lines, so it stops early unless the client uses colours and
    // sizes and the sub-tab is in front.
    if (m_clients.clientFlag(QStringLiteral("colorsize")) != 1 || PageControl1->currentIndex() != kSubColourSize)
        return;
    if (!m_goods.Qizlez_cs.isActive() && m_goods.Qizlez2.isActive())
        m_goods.Qizlez_cs.open();
    // The item is brought into Qparts first, because the kind of sizes is read from there.
    if (hasRows(m_goods.Qizlez2))
        m_vi.postaviPart(text(m_goods.Qizlez2, "itemno"));
    const QString vidsize = text(m_goods.Qparts, "vidsize");
    // An item without a kind of sizes has no columns to show, so the grid is hidden. It comes back
    // with the next item that has them; a kind that sizeColumns() does not know leaves the grid as
    // it was.
    if (vidsize.isEmpty()) {
        DBGrid102->hide();
        return;
    }
    if (const std::optional<goods::SizeColumns> sizes = m_goods.sizeColumns(vidsize)) {
        DBGrid102->show();
        goods::showSizes(DBGrid102, *sizes);
    }
}

void OutgoingTab::DBText130Click()
{
    if (!hasRows(m_goods.Qizlez2))
        return;
    // The quantity column is selected before the total is taken over, because the line rules
    // answer to the selected column. The focus then returns to the lines.
    DBGrid10->setSelectedColumn(kQuantityColumn);
    m_sales.quantityFromColourTotal();
    DBGrid10->setFocus();
}

void OutgoingTab::DBGrid102Exit()
{
    data::Query& rows = m_goods.Qizlez_cs;
    if (m_goods.DaliMatIzlez() || !hasRows(rows))
        return;
    // A colour row still being edited is posted first, otherwise its quantities would be missing
    // from the total taken by DBText130Click().
    if (startEdit(rows))
        rows.post();
    DBText130Click();
}

} // namespace kovra::sales
