/*
 * Adds the colour/size, serial-number and lot controls to the review tab and to the lot panel of
 * the stock card, and runs the lists behind them. A list handler takes its filter from the review
 * page, fills the in-memory table Mvlezizlez of the goods module and passes it to ledger::f_reps
 * for a preview, or to a workbook for serial numbers. Button179, Button194, Button86, Button120
 * and Label232 share that one table, so none may rely on rows another has left there. The stock
 * card has to be built first, because its panel and its grid handler are extended here.
 */
#include "stockreports/f_vi_finelists.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/dm1_items.h"
#include "stockreports/dm1_stockreports.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/fineprints.h"
#include "stockreports/pagewidgets.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kovra::stockreports {

using data::F;
using data::hasRows;
using data::text;

namespace {

const char* const kPageName = "FineListsPage";

} // namespace

// The window owns the page as its QObject parent. items may be null, and the search by serial
// number then does nothing.
FineListsPage::FineListsPage(goods::Tf_vi& vi, StockReviewsPage& reviews, StockCardPage& card, Dm1StockReports& dm,
                             goods::Dm1Goods& goods, shell::Dm1Shell& shell, goods::Dm1Items* items)
    : QObject(&vi), m_vi(vi), m_reviews(reviews), m_card(card), m_dm(dm), m_goods(goods), m_shell(shell),
      m_items(items)
{
    setObjectName(QString::fromLatin1(kPageName));
    build();
}

FineListsPage::~FineListsPage() = default;

FineListsPage* FineListsPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<FineListsPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

void FineListsPage::build()
{
    QWidget* page = m_vi.TabSheet4;
    // Wraps a handler in ui::guard for the controls that are not wired through ui::onClick. The
    // closure copies this and the member pointer, so it can outlive build().
    auto guarded = [this](void (FineListsPage::*h)()) { return [this, h] { ui::guard([this, h] { (this->*h)(); }); }; };

    PanelCS = make<QGroupBox>(page, "PanelCS", QStringLiteral("Бои и Величини"));
    Button179 = make<QPushButton>(PanelCS, "Button179", QStringLiteral("Влез - Излез"));
    ui::onClick(Button179, [this] { Button179Click(); });
    RadioButton19 = make<QRadioButton>(PanelCS, "RadioButton19", QStringLiteral("Влез"));
    RadioButton20 = make<QRadioButton>(PanelCS, "RadioButton20", QStringLiteral("Излез"));
    RadioButton21 = make<QRadioButton>(PanelCS, "RadioButton21", QStringLiteral("Состојба"));
    // The three buttons share the parent PanelCS and so exclude each other; the balance is the
    // choice until the user picks another.
    RadioButton21->setChecked(true);
    CheckBox56 = make<QCheckBox>(PanelCS, "CheckBox56", QStringLiteral("Само прометни"));
    Button194 = make<QPushButton>(PanelCS, "Button194", QStringLiteral("Анализа"));
    ui::onClick(Button194, [this] { Button194Click(); });
    {
        auto* g = new QGridLayout(PanelCS);
        g->addWidget(Button179, 0, 0);
        g->addWidget(RadioButton19, 0, 1);
        g->addWidget(RadioButton20, 0, 2);
        g->addWidget(RadioButton21, 0, 3);
        g->addWidget(CheckBox56, 1, 1, 1, 2);
        g->addWidget(Button194, 1, 0);
    }

    Panel_sb1 = make<QGroupBox>(page, "Panel_sb1", QStringLiteral("Сериски броеви 1"));
    DBGrid63 = make<ui::DBGrid>(Panel_sb1, "DBGrid63");
    DBGrid63->setReadOnly(true);
    // The grid follows the goods module's own source. Button86Click fills Mvlezizlez, so its list
    // does not appear here.
    DBGrid63->setDataSource(&m_goods.DMvi_sb);
    DBGrid63->addColumns(
        {{"sbroj", "Сериски број", 130}, {"kol", "На залиха", 60, false, "#,##0.##"}, {"klasa", "Класа", 40}});
    DBGrid63->setCopyOnShiftClick(true);
    // Column 2, counted from 0, is "klasa" in the list above and has to be changed here if the
    // columns are reordered. Class 1 keeps its normal background, 2 and higher turn yellow.
    DBGrid63->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        if (col == 2 && DBGrid63->valueAt(row, QStringLiteral("klasa")).toInt() >= 2)
            style.background = QColor(Qt::yellow);
    };
    Edit77 = make<QLineEdit>(Panel_sb1, "Edit77", QStringLiteral("0"));
    Edit77->setMaximumWidth(40);
    CheckBox5 = make<QCheckBox>(Panel_sb1, "CheckBox5", QStringLiteral("=1"));
    CheckBox14 = make<QCheckBox>(Panel_sb1, "CheckBox14", QStringLiteral("(-1)"));
    CheckBox15 = make<QCheckBox>(Panel_sb1, "CheckBox15", QStringLiteral(">=2"));
    for (QCheckBox* c : {CheckBox5, CheckBox14, CheckBox15})
        c->setChecked(true);
    Button86 = make<QPushButton>(Panel_sb1, "Button86", QStringLiteral("Залиха по с. бр."));
    ui::onClick(Button86, [this] { Button86Click(); });
    Edit17 = make<QLineEdit>(Panel_sb1, "Edit17");
    Edit17->setPlaceholderText(QStringLiteral("барај с.б."));
    // The search starts when the field loses focus, so it needs no button.
    ui::onExit(Edit17, guarded(&FineListsPage::Edit17Exit));
    {
        auto* v = new QVBoxLayout(Panel_sb1);
        v->addWidget(DBGrid63, 1);
        auto* filters = new QHBoxLayout;
        filters->addWidget(new QLabel(QStringLiteral("Класа"), Panel_sb1));
        filters->addWidget(Edit77);
        for (QWidget* w : std::initializer_list<QWidget*>{CheckBox5, CheckBox14, CheckBox15, Button86})
            filters->addWidget(w);
        filters->addStretch(1);
        v->addLayout(filters);
        auto* search = new QHBoxLayout;
        search->addWidget(new QLabel(QStringLiteral("барај с.б."), Panel_sb1));
        search->addWidget(Edit17, 1);
        v->addLayout(search);
    }

    // These controls are children of the stock card's panel, although the handlers are here.
    // PanelLot must therefore exist before build() runs.
    QWidget* lotPanel = m_card.PanelLot;
    Edit34 = make<QLineEdit>(lotPanel, "Edit34");
    Edit34->setMaximumWidth(100);
    CheckBox22 = make<QCheckBox>(lotPanel, "CheckBox22", QStringLiteral("#0"));
    Button120 = make<QPushButton>(lotPanel, "Button120", QStringLiteral("Залиха по лотови"));
    ui::onClick(Button120, [this] { Button120Click(); });
    Label232 = ui::asCommand(make<ui::ClickLabel>(lotPanel, "Label232", QStringLiteral("Лот")), QString(),
                             guarded(&FineListsPage::Label232Click));
    Label494 = ui::asCommand(make<ui::ClickLabel>(lotPanel, "Label494", QStringLiteral("FA")),
                             QStringLiteral("Сите работни налози во кои влегува тој лот"),
                             guarded(&FineListsPage::Label494Click));
    if (auto* v = qobject_cast<QVBoxLayout*>(lotPanel->layout())) {
        auto* row = new QHBoxLayout;
        for (QWidget* w : std::initializer_list<QWidget*>{Edit34, CheckBox22, Button120, Label232, Label494})
            row->addWidget(w);
        row->addStretch(1);
        v->addLayout(row);
    }
    // onCellClick holds a single handler, so the one already set is saved and called first, then
    // the lot is copied. Assigning without the saved copy would cut off the earlier reaction to a
    // click, and a later assignment elsewhere would drop this one.
    auto lotClick = m_card.DBGrid75->onCellClick;
    m_card.DBGrid75->onCellClick = [this, lotClick](int col) {
        if (lotClick)
            lotClick(col);
        DBGrid75CellClick();
    };

    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
        auto* side = new QHBoxLayout;
        side->addWidget(PanelCS);
        side->addWidget(Panel_sb1, 1);
        // rowCount is one past the last row, so the panels go below what the grid already holds:
        // with rows 0 to 2 in use they take row 3, across the full width.
        grid->addLayout(side, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void FineListsPage::status(const QString& text) { showStatusNow(m_vi.StatusBar1, text); }

// Code and description of the current Qmag row, for report headings. The callers have checked that
// Qmag has rows.
QString FineListsPage::magacin() const
{
    return text(m_goods.Qmag, "mag").trimmed() + u' ' + text(m_goods.Qmag, "mag_opis");
}

std::optional<StockListFilter> FineListsPage::listFilter()
{
    // The warehouse is tested first, so the review page is not asked to check its dates when there
    // is nothing to list.
    if (!hasRows(m_goods.Qmag))
        return std::nullopt;
    return m_reviews.filter();
}

QString FineListsPage::periodText(const StockListFilter& f) { return f.me1 + QStringLiteral("  ") + f.me2; }

bool FineListsPage::reviewTabShown() const { return m_vi.PG1->currentWidget() == m_vi.TabSheet4; }

void FineListsPage::Button179Click()
{
    std::optional<StockListFilter> f = listFilter();
    if (!f)
        return;
    // Balance is the fallback, so it also applies if no button is ticked.
    const ColourMode mode = RadioButton19->isChecked()   ? ColourMode::In
                            : RadioButton20->isChecked() ? ColourMode::Out
                                                         : ColourMode::Balance;
    const data::Session s = m_shell.scope();
    status(QStringLiteral("Бои и величини ..."));
    // The fill writes two tables, and the report below needs both from the same run.
    m_dm.colours.fillList(m_goods.Mvlezizlez, m_goods.Mcs2, s, *f, mode, CheckBox56->isChecked());
    m_vi.StatusBar1->clearMessage();
    const StockListHeader h = stockListHeader(*f, true);
    // The tables are filled in any case; the preview is added only while the review tab is in
    // front and f_reps exists.
    if (!reviewTabShown() || !ledger::f_reps)
        return;
    ledger::f_reps->showPreview(colourSizeReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez,
                                                 m_goods.Mcs2, false, {h.opis1, colourModeText(mode), h.ima, magacin()}),
                                QStringLiteral("frxRQvl_iz_cs"));
}

void FineListsPage::Button194Click()
{
    std::optional<StockListFilter> f = listFilter();
    if (!f)
        return;
    const data::Session s = m_shell.scope();
    status(QStringLiteral("Анализа на бои и величини ..."));
    // Neither the radio buttons nor CheckBox56 count here: the analysis takes no mode.
    m_dm.colours.fillAnalysis(m_goods.Mvlezizlez, m_goods.Mcs2, s, *f);
    m_vi.StatusBar1->clearMessage();
    if (!reviewTabShown() || !ledger::f_reps)
        return;
    // The flag true goes with the layout frxRQvl_iz_cs2, as false goes with frxRQvl_iz_cs in
    // Button179Click; the two have to change together.
    ledger::f_reps->showPreview(colourSizeReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez,
                                                 m_goods.Mcs2, true,
                                                 {periodText(*f), {}, 0, magacin()}),
                                QStringLiteral("frxRQvl_iz_cs2"));
}

void FineListsPage::Button86Click()
{
    SerialFilter sf;
    sf.klasa = serialClass(Edit77->text());
    sf.one = CheckBox5->isChecked();
    sf.negative = CheckBox14->isChecked();
    sf.twoAndMore = CheckBox15->isChecked();
    std::optional<StockListFilter> f = listFilter();
    if (!f)
        return;
    // listFilter() returned a copy, so this changes the serial list alone and leaves the choice on
    // the review page as it was.
    f->allGroups = false;
    const data::Session s = m_shell.scope();
    // Only 1 in ima_sb counts as keeping serial numbers; a null turns into 0 and is refused like
    // any other value.
    const bool keepsSerials = m_goods.connection()
                                  .scalar(data::Sql("select ima_sb from clients where (knig=?) and (client=?)",
                                                    {s.knig, s.client}))
                                  .toInt()
                              == 1;
    if (!keepsSerials) {
        // Emptied so that rows of an earlier list do not pass for the answer to this one.
        m_goods.Mvlezizlez.emptyTable();
        m_vi.StatusBar1->showMessage(QStringLiteral("Клиентот не води сериски броеви"));
        return;
    }
    QElapsedTimer shown;
    shown.start();
    // Progress is held to one message per 100 ms so that repainting does not slow the fill. Items
    // reached at 40 and 90 ms are skipped, one at 130 ms is shown, and the next can follow from
    // 230 ms. The timer is captured by reference and must outlive the callback.
    m_dm.fine.fillSerialList(m_goods.Mvlezizlez, s, *f, sf, [this, &shown](const QString& itemno) {
        if (shown.elapsed() < 100)
            return;
        shown.restart();
        status(itemno);
    });
    const QString period = periodText(*f);
    // CheckBox34 of the review page sends the list to a workbook instead of a preview. This branch
    // returns before the f_reps test, so the export does not depend on it.
    if (m_reviews.CheckBox34->isChecked()) {
        status(QStringLiteral("Експорт во ексцел фајл"));
        m_vi.StatusBar1->showMessage(
            serialListWorkbook(m_goods.Mvlezizlez, magacin(), f->me1 + u' ' + f->me2, translated));
        return;
    }
    m_vi.StatusBar1->clearMessage();
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(
        serialListReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez, {period, {}, 0, magacin()}),
        QStringLiteral("frxRsbVlezizlez"));
}

void FineListsPage::Edit17Exit()
{
    const QString typed = core::mb_en2(Edit17->text()).trimmed();
    // Passing through the empty field must stay silent, so this is tested before the search that
    // can end in a message.
    if (typed.isEmpty() || !m_items)
        return;
    if (!m_items->serialMovements(typed)) {
        ui::dialogs().message(QStringLiteral("Nema izbor !"));
        return;
    }
    // Reached only when serialMovements succeeded, so the search view does not open without a
    // result.
    m_vi.showSerialSearch(m_vi.TabSheet4);
}

void FineListsPage::Button120Click()
{
    std::optional<StockListFilter> f = listFilter();
    if (!f)
        return;
    const data::Session s = m_shell.scope();
    status(QStringLiteral("Залиха по лотови ..."));
    m_dm.fine.fillLotList(m_goods.Mvlezizlez, s, *f, CheckBox22->isChecked());
    m_vi.StatusBar1->clearMessage();
    // The period and the ticked VAT classes only.
    StockListFilter heading = *f;
    // Cleared on a copy, and after the fill: the rows keep the inventory choice of the filter and
    // the heading alone leaves it out.
    heading.inventory = false;
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(lotListReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez, false,
                                              {stockListHeader(heading, true).opis1, {}, 0, magacin()}),
                                QStringLiteral("frxRVlezizl_lot"));
}

void FineListsPage::Label232Click()
{
    std::optional<StockListFilter> f = listFilter();
    if (!f)
        return;
    const data::Session s = m_shell.scope();
    // Unlike Button120Click, this passes the lot typed in Edit34 or copied there by a click in the
    // lot grid.
    m_dm.fine.fillLotsByLot(m_goods.Mvlezizlez, s, *f, Edit34->text().trimmed(), CheckBox22->isChecked());
    if (!ledger::f_reps)
        return;
    // Here true goes with frxRlot2, while Button120Click pairs false with frxRVlezizl_lot.
    ledger::f_reps->showPreview(lotListReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez, true,
                                              {periodText(*f), {}, 0, magacin()}),
                                QStringLiteral("frxRlot2"));
}

void FineListsPage::Label494Click()
{
    // Tests the warehouse directly instead of calling listFilter(), since the orders of a lot need
    // no period and a wrong date should not block them.
    if (!hasRows(m_goods.Qmag))
        return;
    const data::Session s = m_shell.scope();
    const QString lot = Edit34->text().trimmed();
    // The result is the query QLotvoFA, so Mvlezizlez keeps its rows. The lot is read once above,
    // which keeps the query and the heading on the same value.
    m_dm.fine.openLotOrders(s, text(m_goods.Qmag, "mag").trimmed(), lot);
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(lotOrdersReport(m_goods.connection(), s, *ledger::f_reps, m_dm.fine.QLotvoFA, lot, magacin()),
                                QStringLiteral("frxRLotvoFA"));
}

void FineListsPage::DBGrid75CellClick()
{
    data::MemTable& lots = m_goods.lots.Mlot_vi;
    // The lot comes from the current row, whichever column was clicked. A closed or empty table
    // leaves the text in Edit34 as typed.
    if (lots.isActive() && !lots.isEmpty())
        Edit34->setText(F(lots, "lot")->asString());
}

} // namespace kovra::stockreports
