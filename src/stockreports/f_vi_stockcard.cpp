/*
 * Runs the stock card of one item in one warehouse, once as a grid on TabSheet4 and once as a
 * floating grid laid over the tabs. Both grids read the same data source, m_reports.DQmkart, and
 * both serial grids read card.DQMkart_sb, so opening either card replaces the rows of the other.
 * On the tab, a search, a list click or a date change leads to postavi_kartica, which checks the
 * dates, opens `card` and refreshes the serials; printing then hands `card` to a report builder.
 * The floating card takes its warehouse and item from a document line and goes through
 * postavi_kartica2. The reviews page must be built first, because build() takes over its date
 * boxes and wraps its click handlers.
 */
#include "stockreports/f_vi_stockcard.h"

#include "books/archive_module.h"
#include "core/formats.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/items/dm1_items.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "stockreports/cardprints.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/stocklists.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <span>

namespace kovra::stockreports {

using data::F;
using data::hasRows;
using data::text;

namespace {

// The constructor gives the page this object name and of() searches by it, so both must use the
// same constant.
const char* const kPageName = "StockCardPage";
// The pick lists' target of the review tab's item search.
constexpr int kPickReviewItem = 4;

// The parent goes last, after the forwarded arguments, which is the order Qt widget constructors
// expect. The object name matters beyond debugging: findChild finds controls by it. With a null
// parent the caller owns the widget.
template <class W, class... Args>
W* make(QWidget* parent, const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The card's columns; the floating card adds the work order and the ledger
// voucher after "од во".
QList<ui::ColumnSpec> cardColumns(bool floating)
{
    QList<ui::ColumnSpec> cols{{"data", "Дата", 84},
                               {"dok_opis", "Документ", 110},
                               {"cbroj", "Број", 70},
                               {"fir_ime", "Фирма", 150},
                               {"mag2", "од во", 45}};
    if (floating)
        cols += QList<ui::ColumnSpec>{{"orderno", "Раб.налог", 70}, {"nalog", "Книг. налог", 70}};
    cols += QList<ui::ColumnSpec>{{"vlez", "Кол. влез", 70, false, "#,##0.00"},
             {"izlez", "Кол. излез", 70, false, "#,##0.00"},
             {"cena", "Маг.цена", 80, false, "#,##0.0000"},
             {"dolguva", "Долгува", 85, false, "#,##0.00"},
             {"pobaruva", "Побарува", 85, false, "#,##0.00"},
             {"ddvp", "ддв%", 40, false, "0.##"},
             {"cena2", "Цена со ддв", 80, false, "#,##0.00"},
             {"lot", "Лот/УЦД", 70},
             {"poz1", "Позиција", 60},
             {"poz2", "Поз.2", 60}};
    return cols;
}

// A field the grid doesn't have gives a negative index and is passed over, so a caller may name
// columns that one of the grids lacks. columnsChanged() has to follow the flag for the grid to
// take it up.
void setColumnShown(ui::DBGrid* grid, const char* field, bool shown)
{
    const int col = grid->columnOf(QLatin1String(field));
    if (col >= 0) {
        grid->column(col).setVisible(shown);
        grid->columnsChanged();
    }
}

} // namespace

// The window is the QObject parent and deletes the page with itself. `items` may be null, in which
// case the item search does nothing. The event filter goes in after build(), because the Show
// handler writes to controls and handlers that build() sets up.
StockCardPage::StockCardPage(goods::Tf_vi& vi, StockReviewsPage& reviews, goods::Dm1Goods& goods,
                             goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell, goods::Dm1Items* items)
    : QObject(&vi), card(goods.connection(), reports), m_vi(vi), m_reviews(reviews), m_goods(goods),
      m_reports(reports), m_shell(shell), m_items(items)
{
    setObjectName(QString::fromLatin1(kPageName));
    build();
    m_vi.installEventFilter(this);
}

// Showing the window puts the period back to the whole session year and reopens the card through
// Label66Click. The event is only observed: the base class result is returned, so the window still
// handles it.
bool StockCardPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_vi && event->type() == QEvent::Show)
        ui::guard([this] { Label66Click(); });
    return QObject::eventFilter(watched, event);
}

StockCardPage::~StockCardPage() = default;

// Returns null when no card page was made for this window. The search stops at direct children,
// which is enough because the constructor parents the page to the window itself.
StockCardPage* StockCardPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<StockCardPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

// Creates the controls, hooks into the reviews page and the incoming tab, and lays everything out
// last. Controls made with `page` as parent move into the group box when they are added to its
// layouts.
void StockCardPage::build()
{
    QWidget* page = m_vi.TabSheet4;
    auto label = [this, page](const char* name, const char* caption, const char* hint, void (StockCardPage::*h)()) {
        return ui::asCommand(make<ui::ClickLabel>(page, name, QString::fromUtf8(caption)),
                             hint ? QString::fromUtf8(hint) : QString(),
                             [this, h] { ui::guard([this, h] { (this->*h)(); }); });
    };
    auto button = [this, page](const char* name, const char* caption, void (StockCardPage::*h)()) {
        auto* b = make<QPushButton>(page, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };

    Edit3 = make<QLineEdit>(page, "Edit3");
    Edit3->setPlaceholderText(QStringLiteral("Барај "));
    Edit3->setMaximumWidth(160);
    // The search hangs on leaving the box, so the key handler below never calls it: Enter starts a
    // search only because it moves the focus away.
    ui::onExit(Edit3, [this] { ui::guard([this] { Edit3Exit(); }); });
    // Enter goes on to the next control, Shift+Enter back; the key is used up.
    ui::onKeyDown(Edit3, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
            return false;
        if (e->modifiers() & Qt::ShiftModifier)
            Edit3->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
        else
            Edit3->nextInFocusChain()->setFocus(Qt::TabFocusReason);
        return true;
    });
    // A choice from a pick list comes back through this slot, so Edit3Exit must pass the same
    // number when it opens a list. The callback captures this page, which must stay alive for as
    // long as the route can be called.
    m_goods.pickRoutes.item[kPickReviewItem] = [this] { ui::guard([this] { itemFound(); }); };

    DBGrid13 = make<ui::DBGrid>(page, "DBGrid13");
    DBGrid13->setReadOnly(true);
    DBGrid13->setDataSource(&m_reports.DQmkart);
    const QList<ui::ColumnSpec> cols = cardColumns(false);
    DBGrid13->addColumns(std::span<const ui::ColumnSpec>(cols.constData(), size_t(cols.size())));
    DBGrid13->setCopyOnShiftClick(true);
    DBGrid13->onDblClick = [this] { ui::guard([this] { DBGrid13DblClick(); }); };
    // These start hidden; DBGrid11CellClick shows them according to the chosen warehouse.
    for (const char* f : {"lot", "poz1", "poz2"})
        setColumnShown(DBGrid13, f, false);

    Panel_sb2 = make<QGroupBox>(page, "Panel_sb2", QStringLiteral("Сериски броеви 2"));
    DBGrid56 = make<ui::DBGrid>(Panel_sb2, "DBGrid56");
    DBGrid56->setReadOnly(true);
    DBGrid56->setDataSource(&card.DQMkart_sb);
    DBGrid56->addColumns({{"sbroj", "Сериски број", 130},
                          {"garancija", "Гаранција", 60},
                          {"sbv", "Влез", 40},
                          {"sbi", "Излез", 40},
                          {"klasa", "Кл.", 35},
                          {"kolvl", "Влез", 40},
                          {"koliz", "Излез", 40}});
    (new QVBoxLayout(Panel_sb2))->addWidget(DBGrid56);

    PanelPoz = make<QGroupBox>(page, "PanelPoz", QStringLiteral("Просторна позиција"));
    DBGrid62 = make<ui::DBGrid>(PanelPoz, "DBGrid62");
    DBGrid62->setReadOnly(true);
    DBGrid62->setDataSource(&card.DMitpoz12);
    DBGrid62->addColumns({{"poz1", "Позиција", 70}, {"poz2", "Поз.2", 60}, {"kol", "Количина", 70, false, "#,##0.00"}});
    DBGrid62->setCopyOnShiftClick(true);
    Button78 = make<QPushButton>(PanelPoz, "Button78", QStringLiteral("Поз1"));
    ui::onClick(Button78, [this] { Button78Click(); });
    Button79 = make<QPushButton>(PanelPoz, "Button79", QStringLiteral("Поз 2"));
    ui::onClick(Button79, [this] { Button79Click(); });
    {
        auto* in = new QVBoxLayout(PanelPoz);
        in->addWidget(DBGrid62, 1);
        auto* lists = new QHBoxLayout;
        lists->addWidget(Button78);
        lists->addWidget(Button79);
        lists->addStretch(1);
        in->addLayout(lists);
    }
    // Stays hidden until DBGrid11CellClick meets a warehouse whose poz is 1.
    PanelPoz->setVisible(false);
    // The lots: shown and opened only for a warehouse that keeps lots.
    PanelLot = make<QGroupBox>(page, "PanelLot", QStringLiteral("ЛОТ - УЦД"));
    PanelLot->setCheckable(true);
    PanelLot->setChecked(false);
    DBGrid75 = make<ui::DBGrid>(PanelLot, "DBGrid75");
    DBGrid75->setReadOnly(true);
    // The data source has the page as its parent and is deleted with it.
    DBGrid75->setDataSource(new data::DataSource(&m_goods.lots.Mlot_vi, this));
    DBGrid75->addColumns({{"lot", "Лот / ECD", 80},
                          {"ec", "ec", 50},
                          {"kol", "Количина", 70, false, "#,##0.00"},
                          {"cena", "Маг.цена", 70, false, "#,##0.0000"}});
    DBGrid75->setCopyOnShiftClick(true);
    (new QVBoxLayout(PanelLot))->addWidget(DBGrid75);
    // The panel's check box folds the list away: unchecking it hides the grid and leaves the title
    // in place.
    connect(PanelLot, &QGroupBox::toggled, DBGrid75, &QWidget::setVisible);
    // The panel was unchecked before the signal was connected, so the grid has to be hidden by
    // hand once to match.
    DBGrid75->setVisible(false);
    PanelLot->setVisible(false);

    Label66 = label("Label66", "Од", "Цела година", &StockCardPage::Label66Click);
    Label319 = label("Label319", "<<", "Картица за претходна година", &StockCardPage::Label319Click);
    Label320 = label("Label320", ">>", "Картица за следна година", &StockCardPage::Label320Click);
    Label321 = label("Label321", "[ ]", "Печати ја картицата", &StockCardPage::Label321Click);
    Label302 = label("Label302", "МЕТГ", "Материјална евиденција во трговијата на големо", &StockCardPage::Label302Click);
    Button14 = button("Button14", "Картица", &StockCardPage::Button14Click);
    Button197 = button("Button197", "k2", &StockCardPage::Button197Click);
    Button197->setToolTip(QStringLiteral("Картица по бои и величини"));
    CheckBox70 = make<QCheckBox>(page, "CheckBox70", QStringLiteral("сб"));
    CheckBox70->setToolTip(QStringLiteral("Сериски броеви на картицата"));
    Button13 = button("Button13", "Влез - Излез", &StockCardPage::Button13Click);
    Button259 = button("Button259", "поч - вл - изл", &StockCardPage::Button259Click);

    // The floating card and its serial numbers, over whichever tab is shown.
    DBGrid24 = make<ui::DBGrid>(&m_vi, "DBGrid24");
    DBGrid24->setReadOnly(true);
    DBGrid24->setDataSource(&m_reports.DQmkart);
    const QList<ui::ColumnSpec> floating = cardColumns(true);
    DBGrid24->addColumns(std::span<const ui::ColumnSpec>(floating.constData(), size_t(floating.size())));
    DBGrid24->setVisible(false);
    DBGrid24->onExit = [this] { DBGrid24->setVisible(false); };
    DBGrid24->onTitleClick = [this](int) { ui::guard([this] { DBGrid24TitleClick(); }); };
    DBGrid24->onDblClick = [this] { ui::guard([this] { m_goods.najdi_dokument(m_reports.Qmkart); }); };
    DBGrid109 = make<ui::DBGrid>(&m_vi, "DBGrid109");
    DBGrid109->setReadOnly(true);
    DBGrid109->setDataSource(&card.DQMkart_sb);
    DBGrid109->addColumns({{"sbroj", "Сериски број", 160}});
    DBGrid109->setVisible(false);
    DBGrid109->onCellClick = [this](int) { DBGrid109->setVisible(false); };

    // Period boxes: leaving one rebuilds the card; "До" goes on to the
    // equalisations' date box.
    ui::onExit(m_reviews.ME1, [this] { m_vi.ME1Exit(); });
    ui::onExit(m_reviews.ME2, [this] { m_vi.ME2Exit(); });
    connect(m_reviews.ME2, &QLineEdit::textChanged, this, [this] { ME2Change(); });
    // The year is read when the callback runs, not when it is set, so a later change of session
    // year is followed. The result of postavi_kartica is dropped; it has already shown its own
    // message on a bad date.
    m_vi.stockCardRebuild = [this](const QString& mag, const QString& itemno) {
        postavi_kartica(mag, itemno, sessionYear());
    };
    // A warehouse chosen: its stock list (the reviews page), then the card's
    // columns and panels of that warehouse.
    auto stockList = m_reviews.DBGrid11->onCellClick;
    // onCellClick holds a single handler, so the earlier one is kept as a copy and called first.
    // Without that call a click would no longer open the warehouse's stock list.
    m_reviews.DBGrid11->onCellClick = [this, stockList](int col) {
        if (stockList)
            stockList(col);
        ui::guard([this] { DBGrid11CellClick(); });
    };
    // An item of the stock list: its storage positions in the warehouse
    // after its card.
    auto itemClick = m_reviews.DBGrid12->onCellClick;
    m_reviews.DBGrid12->onCellClick = [this, itemClick](int col) {
        if (itemClick)
            itemClick(col);
        ui::guard([this] {
            // Both queries need a current row, because the item and warehouse codes are read from
            // them.
            if (hasRows(m_goods.Qmag) && hasRows(m_goods.Qparts))
                it_poz12(currentItem(), currentMag(), data::number(m_goods.Qmag, "poz") == 1);
        });
    };
    m_reviews.DBGrid61->onDblClick = [this] { ui::guard([this] { DBGrid61DblClick(); }); };
    m_reviews.DBGrid11->setCopyOnShiftClick(true);
    m_reviews.DBGrid61->setCopyOnShiftClick(true);

    // The incoming tab's "Картица"; a line clicked while the floating card
    // is shown brings the card of the line's item.
    Button25 = addCardButton(m_vi.Label_artikli, "Button25", [this] { return incomingLine(); });
    auto lineClick = m_vi.DBGrid6->onCellClick;
    m_vi.DBGrid6->onCellClick = [this, lineClick](int col) {
        if (lineClick)
            lineClick(col);
        // isHidden() tests the grid's own flag, set by setVisible(false), and not whether its
        // parents happen to be on screen.
        if (!DBGrid24->isHidden())
            ui::guard([this] {
                if (const std::optional<CardLine> line = incomingLine())
                    showFloatingCard(*line);
            });
    };

    auto* box = new QGroupBox(QStringLiteral("Картица за артикал"), page);
    box->setObjectName(QStringLiteral("GroupKartica"));
    auto* v = new QVBoxLayout(box);
    auto* commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("Барај "), box));
    commands->addWidget(Edit3);
    for (QWidget* w : std::initializer_list<QWidget*>{Label66, Label319, Label320, Label321, Label302, Button14,
                                                      CheckBox70, Button197})
        commands->addWidget(w);
    commands->addSpacing(24);
    commands->addWidget(Button13);
    commands->addWidget(Button259);
    commands->addStretch(1);
    v->addLayout(commands);
    auto* rows = new QHBoxLayout;
    rows->addWidget(DBGrid13, 4);
    auto* side = new QVBoxLayout;
    side->addWidget(Panel_sb2, 1);
    side->addWidget(PanelPoz, 1);
    side->addWidget(PanelLot, 1);
    rows->addLayout(side, 1);
    v->addLayout(rows, 1);
    // The box takes row 1 across the columns that exist at this moment, and that row gets the
    // spare height. With a different kind of layout on the page the box is not placed in it.
    if (auto* grid = qobject_cast<QGridLayout*>(page->layout())) {
        grid->addWidget(box, 1, 0, 1, grid->columnCount());
        grid->setRowStretch(1, 1);
    }
}

// The warehouse code is trimmed, while the item code below is passed on exactly as the query gives
// it.
QString StockCardPage::currentMag() const { return text(m_goods.Qmag, "mag").trimmed(); }
QString StockCardPage::currentItem() const { return text(m_goods.Qparts, "itemno"); }
int StockCardPage::sessionYear() const { return m_shell.scope().godina; }

// The translation object is looked up once, here, and captured as a plain pointer, so the returned
// function must not outlive it. Without a translation object the text comes back unchanged.
std::function<QString(const QString&)> StockCardPage::translator() const
{
    shell::Translation* tr = shell::Glaven0 ? shell::Glaven0->translation : nullptr;
    return [tr](const QString& t) { return tr ? tr->Prevedi(t) : t; };
}

// Opens the tab's card and its serials. The date boxes count only for the session year: with
// session year 2024, a call for 2024 reads ME1 and ME2, while a call for 2023 ignores them and
// hands two null dates to cardPeriod along with both years. Returns false, with a message, when a
// box doesn't hold a valid date; callers must then stop, because no card is open.
bool StockCardPage::postavi_kartica(const QString& mag, const QString& itemno, int year)
{
    const data::Session s = m_shell.scope();
    QDate me1, me2;
    if (year == s.godina) {
        me1 = core::parseDate(m_reviews.ME1->text().trimmed());
        me2 = core::parseDate(m_reviews.ME2->text().trimmed());
        if (!me1.isValid() || !me2.isValid()) {
            // Closing the card and the serials first keeps the previous rows from standing beside
            // dates they don't belong to.
            m_reports.Qmkart.close();
            card.QMkart_sb.close();
            ui::dialogs().message(QStringLiteral("Невалиден датум !"));
            return false;
        }
    }
    const CardPeriod p = cardPeriod(year, s.godina, me1, me2);
    card.open(s, mag, itemno, year, p.d1, p.d2);
    DBGrid13->viewport()->update();
    card.refreshSerials(s, itemno);
    showSerialColumns(itemno);
    return true;
}

// Serial kind 1 shows the class and the in and out quantities; other kinds show the warranty and
// the sbv and sbi columns. The serial number column stays in both cases.
void StockCardPage::showSerialColumns(const QString& itemno)
{
    const bool quantities = card.serialKind(m_shell.scope(), itemno) == 1;
    for (const char* f : {"garancija", "sbv", "sbi"})
        setColumnShown(DBGrid56, f, !quantities);
    for (const char* f : {"klasa", "kolvl", "koliz"})
        setColumnShown(DBGrid56, f, quantities);
}

// Opens the floating card. It doesn't read the date boxes: the period is 1 January to 31 December
// of the session year, so no date check is needed. The totals for the status bar are taken from
// Qmkart right after it is opened.
void StockCardPage::postavi_kartica2(const QString& mag, const QString& itemno)
{
    const data::Session s = m_shell.scope();
    card.open(s, mag, itemno, s.godina, QDate(s.godina, 1, 1), QDate(s.godina, 12, 31));
    m_vi.StatusBar1->showMessage(cardStatusText(mag, itemno, cardTotals(m_reports.Qmkart)));
    // The other warehouse list follows the card's warehouse, but only if it is already open.
    if (m_goods.Qmag5.isActive())
        m_goods.Qmag5.locate(QStringLiteral("mag"), mag);
    // The flag is asked from the table because the line's warehouse need not be the current row of
    // m_goods.Qmag.
    const bool positions =
        m_goods.connection()
            .scalar(data::Sql("select poz from mag where (knig=?) and (client=?) and (mag=?)", {s.knig, s.client, mag}))
            .toInt()
        != 0;
    setColumnShown(DBGrid24, "poz1", positions);
    setColumnShown(DBGrid24, "poz2", positions);
    setColumnShown(DBGrid24, "lot", true);
    // In a window 1200 wide the grid is 1184 wide with 8 left free on each side. Below a window
    // width of 616 it stops shrinking and keeps 600.
    DBGrid24->setGeometry(8, 60, std::max(600, m_vi.width() - 16), 246);
    DBGrid24->setVisible(true);
    DBGrid24->raise();
    if (card.refreshSerials(s, itemno)) {
        // In a window 1200 wide this starts at 980 and ends at 1180. It overlaps the card grid, so
        // it must be raised after it.
        DBGrid109->setGeometry(std::max(8, m_vi.width() - 220), 66, 200, 134);
        DBGrid109->setVisible(true);
        DBGrid109->raise();
    } else {
        DBGrid109->setVisible(false);
    }
}

// Makes a button that toggles the floating card for the tab `anchor` stands on. `line` is called
// at each click, so the card follows the row current at that time. Returns null when the button
// can't be placed, after deleting it, so callers must allow for null.
QPushButton* StockCardPage::addCardButton(QWidget* anchor, const char* name,
                                          std::function<std::optional<CardLine>()> line)
{
    auto* b = make<QPushButton>(anchor ? anchor->parentWidget() : nullptr, name, QStringLiteral("Картица"));
    b->setToolTip(QStringLiteral("Картица за артикалот од тековната ставка"));
    if (!books::placeBeside(anchor, b)) {
        delete b;
        return nullptr;
    }
    ui::onClick(b, [this, line = std::move(line)] { toggleFloatingCard(line()); });
    return b;
}

// A shown card is put away whatever the line is. With the card hidden and no usable line nothing
// happens.
void StockCardPage::toggleFloatingCard(const std::optional<CardLine>& line)
{
    if (!DBGrid24->isHidden())
        hideFloatingCard();
    else if (line)
        showFloatingCard(*line);
}

// After opening, the cursor goes to the movement with the line's iddok2, so the user sees where
// the line stands in the card. An iddok2 of 0 skips the search.
void StockCardPage::showFloatingCard(const CardLine& line)
{
    postavi_kartica2(line.mag, line.itemno);
    if (line.iddok2 != 0)
        m_reports.Qmkart.locate(QStringLiteral("iddok2"), line.iddok2);
}

// The status bar is cleared too, since it holds the totals of the card being put away.
void StockCardPage::hideFloatingCard()
{
    DBGrid24->setVisible(false);
    DBGrid109->setVisible(false);
    m_vi.StatusBar1->clearMessage();
}

namespace {

// The current line of `lines` in the warehouse of `warehouse`'s row.
std::optional<StockCardPage::CardLine> lineOf(const data::Query& warehouse, const data::Query& lines)
{
    // Gives no line when either query has no row or the item code is blank, for example on a newly
    // added line. The code is trimmed only for this test and returned as it is stored.
    if (!hasRows(lines) || !hasRows(warehouse) || F(lines, "itemno")->asString().trimmed().isEmpty())
        return std::nullopt;
    return StockCardPage::CardLine{text(warehouse, "mag"), F(lines, "itemno")->asString(),
                                   F(lines, "iddok2")->asLargeInt()};
}

} // namespace

// The incoming card is of the document's own warehouse, the outgoing one of
// the warehouse list's.
std::optional<StockCardPage::CardLine> StockCardPage::incomingLine() const { return lineOf(m_goods.Qvlez1, m_goods.Qvlez2); }
std::optional<StockCardPage::CardLine> StockCardPage::outgoingLine() const { return lineOf(m_goods.Qmag_iz, m_goods.Qizlez2); }

void StockCardPage::Button25Click() { toggleFloatingCard(incomingLine()); }

// Brings the card of the incoming tab's current line; without such a line the present card stays
// as it is.
void StockCardPage::DBGrid24TitleClick()
{
    if (const std::optional<CardLine> line = incomingLine())
        showFloatingCard(*line);
}

// When the warehouse keeps no positions the table is emptied as well as hidden, so that the
// positions of an earlier item don't remain in it.
void StockCardPage::it_poz12(const QString& itemno, const QString& mag, bool show)
{
    DBGrid62->setVisible(show);
    if (show) {
        card.fillPositions(m_shell.scope(), mag, itemno);
    } else {
        card.Mitpoz12.emptyTable();
    }
}

// Reopens the card for the current rows of the warehouse and item queries. The print commands call
// it first and stop when it returns false.
bool StockCardPage::currentCard() { return postavi_kartica(currentMag(), currentItem(), sessionYear()); }

// Searches for what was typed and ends in one of three ways: one item found goes straight to
// itemFound, several open a pick list that returns there through the route, and none gives a
// message. An empty box, a missing item module or no warehouse row ends it silently, so merely
// passing through the box with Tab does nothing.
void StockCardPage::Edit3Exit()
{
    const QString typed = Edit3->text();
    if (!m_items || typed.trimmed().isEmpty() || !hasRows(m_goods.Qmag))
        return;
    const int cgrupa = data::number(m_goods.Qmag, "cgrupa");
    // The price group goes along only when f_imacena is 1 and the group is at least 1: group 3
    // gives "3", while group 0, or f_imacena 0, gives an empty text.
    const QString digit = data::number(m_goods.Qmag, "f_imacena") == 1 && cgrupa >= 1 ? QString::number(cgrupa) : QString();
    // A closed or empty year query counts as activ 0.
    const int activ = m_shell.Qgod.isActive() && !m_shell.Qgod.isEmpty() ? data::number(m_shell.Qgod, "activ") : 0;
    switch (m_items->barajPart(currentMag(), typed, activ, digit)) {
    case goods::NothingFound:
        ui::dialogs().message(QStringLiteral("Нема избор"));
        break;
    case goods::ExactCode:
    case goods::ItemBarcode:
    case goods::SerialNumber:
    case goods::OneItem:
    case goods::ColourSizeBarcode:
        itemFound();
        break;
    case goods::SeveralByOem:
        // Set before the list is shown, so that the choice is led to this page's slot in
        // pickRoutes.
        m_goods.kadebaraj = kPickReviewItem;
        m_vi.showAlternatives(&m_items->DQoemdrugi);
        m_vi.DBGrid44->setGeometry(m_vi.DBGrid44->x(), 3, m_vi.DBGrid44->width(), 314);
        break;
    default:
        // The remaining results fall back to the list of word hits. When that has nothing to show,
        // the user gets the same message as for NothingFound.
        if (!m_vi.showWordHits(kPickReviewItem))
            ui::dialogs().message(QStringLiteral("Нема избор"));
        break;
    }
}

// Expects Qparts to stand on the found item already. Both codes are copied before the stock list
// can be reloaded, so the card is opened for the found item whatever the reload does to the
// cursors.
void StockCardPage::itemFound()
{
    if (!hasRows(m_goods.Qparts) || !hasRows(m_goods.Qmag))
        return;
    const QString mag = currentMag();
    const QString itemno = currentItem();
    // A successful locate moves the list to the item and the reload is skipped; the list is
    // rebuilt only when it has no data or doesn't hold the item.
    if (!m_reviews.DBGrid12->dataset() || !m_reviews.DBGrid12->dataset()->locate(QStringLiteral("itemno"), itemno))
        m_reviews.postavi_lager();
    if (!postavi_kartica(mag, itemno, sessionYear()))
        return;
    m_reviews.CategoryPanel2->setChecked(true);
    m_reviews.Button108Click();
    // postavi_kartica has just accepted both boxes, because it was called for the session year, so
    // these dates are valid here.
    const QDate d1 = core::parseDate(m_reviews.ME1->text().trimmed());
    const QDate d2 = core::parseDate(m_reviews.ME2->text().trimmed());
    m_vi.Osvezi_vi_sb(itemno, mag, d1, d2);
    if (data::number(m_goods.Qmag, "f_lot") == 1)
        m_goods.postavi_lot1(mag, itemno, d2);
}

// For session year 2024 the period becomes 1 January to 31 December 2024. It runs from the "Од"
// label and also each time the window is shown.
void StockCardPage::Label66Click()
{
    const int godina = sessionYear();
    m_reviews.ME1->setText(core::dateText(QDate(godina, 1, 1)));
    m_reviews.ME2->setText(core::dateText(QDate(godina, 12, 31)));
    // The period boxes of the pages "Материјали" (me8, me9) and "Анализа"
    // (MaskEdit1, MaskEdit2) take the same dates where the window has them.
    const std::pair<const char*, const char*> others[] = {{"me8", "me9"}, {"MaskEdit1", "MaskEdit2"}};
    for (const auto& [from, to] : others) {
        if (auto* box = m_vi.findChild<QLineEdit*>(QLatin1String(from)))
            box->setText(m_reviews.ME1->text());
        if (auto* box = m_vi.findChild<QLineEdit*>(QLatin1String(to)))
            box->setText(m_reviews.ME2->text());
    }
    // Setting the text of the boxes is not leaving them, so the card has to be rebuilt here. On a
    // window without a current warehouse or item only the dates are set.
    if (hasRows(m_goods.Qmag) && hasRows(m_goods.Qparts))
        currentCard();
}

// Runs on every change of the text, so the other box also receives half-typed dates.
void StockCardPage::ME2Change()
{
    if (auto* box = m_vi.findChild<QLineEdit*>(QStringLiteral("MaskEdit9")))
        box->setText(m_reviews.ME2->text());
}

// Steps from the year, warehouse and item held by `card`, not from the rows selected in the lists,
// so repeated clicks go on from 2024 to 2023 to 2022. A year of 0 means there is no card to step
// from.
void StockCardPage::Label319Click()
{
    if (card.year() > 0)
        postavi_kartica(card.mag(), card.itemno(), card.year() - 1);
}

// When the step arrives at the session year the date boxes count again, so the card may cover less
// than the whole year.
void StockCardPage::Label320Click()
{
    if (card.year() > 0)
        postavi_kartica(card.mag(), card.itemno(), card.year() + 1);
}

namespace {

// The warehouse and the item come from the current rows of their queries, not from the opened
// card. Without an item row the item fields keep their defaults. The serials option is left to the
// caller.
CardPrintHeader printHeader(goods::Dm1Goods& goods, const QString& opis1)
{
    CardPrintHeader h;
    h.opis1 = opis1;
    h.magacin = text(goods.Qmag, "mag") + u' ' + text(goods.Qmag, "mag_opis");
    if (hasRows(goods.Qparts)) {
        h.itemno = text(goods.Qparts, "itemno");
        h.opis_item = text(goods.Qparts, "opis_item");
        h.em = text(goods.Qparts, "em");
        h.cena1 = core::formatFloat(QStringLiteral("#,##0.00"), F(goods.Qparts, "cena1")->asCurrency());
    }
    return h;
}

} // namespace

// Prints the card as it stands, without reopening it, so a card of another year reached with "<<"
// or ">>" can be printed. Button14Click, in contrast, first goes back to the session year.
void StockCardPage::Label321Click()
{
    if (!ledger::f_reps || !m_reports.Qmkart.isActive())
        return;
    ledger::f_reps->showPreview(
        stockCardReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, card, printHeader(m_goods, card.itemno())),
        QStringLiteral("frxRQmkart"));
}

void StockCardPage::Button14Click()
{
    if (!currentCard())
        return;
    CardPrintHeader h = printHeader(m_goods, m_reviews.ME1->text() + QStringLiteral("  ") + m_reviews.ME2->text());
    // Only the printed form takes this option; the workbook call below isn't given the header.
    h.serials = CheckBox70->isChecked();
    // The export comes before the test for the report form, because it doesn't need that form.
    if (m_reviews.CheckBox34->isChecked()) {
        m_vi.StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
        const QString path = card.workbook(text(m_goods.Qmag, "mag_opis"), h.opis_item, translator());
        m_vi.StatusBar1->showMessage(path);
        return;
    }
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(stockCardReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, card, h),
                                QStringLiteral("frxRQmkart"));
}

// The card is opened first and the report form tested second, so the screen shows the current card
// even when nothing can be printed.
void StockCardPage::Label302Click()
{
    if (!currentCard() || !ledger::f_reps)
        return;
    ledger::f_reps->showPreview(metgReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, card,
                                           printHeader(m_goods, QString())),
                                QStringLiteral("frxRMETG"));
}

void StockCardPage::Button197Click()
{
    if (!currentCard() || !ledger::f_reps)
        return;
    // Mvlezizlez is a work table shared with the stock and position lists, so it must be filled
    // again right before each print.
    card.colourSizes(m_shell.scope(), m_goods.Mvlezizlez);
    ledger::f_reps->showPreview(
        colourSizeCardReport(m_goods.connection(), m_shell.scope(), *ledger::f_reps, card,
                             printHeader(m_goods, m_reviews.ME1->text() + QStringLiteral("  ") + m_reviews.ME2->text()),
                             m_goods.Mvlezizlez),
        QStringLiteral("frxRQmkart_cs2"));
}

void StockCardPage::DBGrid13DblClick() { m_goods.najdi_dokument(m_reports.Qmkart); }

// Fits the card to the chosen warehouse: f_lot 1 brings the lot column and panel, poz 1 the
// position columns and panel. Checking PanelLot is what shows its grid, through the toggled signal
// connected in build().
void StockCardPage::DBGrid11CellClick()
{
    if (!hasRows(m_goods.Qmag))
        return;
    const bool lots = data::number(m_goods.Qmag, "f_lot") == 1;
    const bool positions = data::number(m_goods.Qmag, "poz") == 1;
    setColumnShown(DBGrid13, "lot", lots);
    setColumnShown(DBGrid13, "poz1", positions);
    setColumnShown(DBGrid13, "poz2", positions);
    PanelPoz->setVisible(positions);
    DBGrid62->setVisible(positions);
    PanelLot->setVisible(lots);
    PanelLot->setChecked(lots);
}

// Goes to the warehouse of the double-clicked row and opens the same item's card there. Both codes
// are read before Qmag moves, since the steps after it reload lists. If the warehouse isn't in
// Qmag, nothing changes.
void StockCardPage::DBGrid61DblClick()
{
    data::Query& where = m_goods.Qkajgoima;
    if (!hasRows(where))
        return;
    const QString mag = F(where, "mag")->asString();
    const QString itemno = currentItem();
    if (!m_goods.Qmag.locate(QStringLiteral("mag"), mag))
        return;
    m_reviews.postavi_lager();
    if (data::Dataset* list = m_reviews.DBGrid12->dataset())
        list->locate(QStringLiteral("itemno"), itemno);
    // Moving the cursor in code is not a click, so the columns and panels must be set for the new
    // warehouse by hand.
    DBGrid11CellClick();
    m_vi.set_itemno(itemno);
    if (postavi_kartica(mag, itemno, sessionYear()))
        it_poz12(itemno, mag, data::number(m_goods.Qmag, "poz") == 1);
}

// Fills the shared work table and then either exports it or previews it. It does nothing when the
// reviews page gives no filter.
void StockCardPage::printList(StockListKind kind)
{
    const std::optional<StockListFilter> f = m_reviews.filter();
    if (!f)
        return;
    const data::Session s = m_shell.scope();
    auto status = [this](const QString& t) {
        m_vi.StatusBar1->showMessage(t);
        // Lets the status bar repaint while the list is being filled. User input is held back so
        // that a second click can't start another fill on the same work table.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Only the opening list reports its progress through the status function.
    if (kind == StockListKind::Opening)
        fillOpeningList(m_reports, m_goods.Mvlezizlez, s, *f, status);
    else
        fillStockList(m_reports, m_goods.Mvlezizlez, s, *f);
    const QString magacin = f->mag + u' ' + text(m_goods.Qmag, "mag_opis");
    if (m_reviews.CheckBox34->isChecked()) {
        status(QStringLiteral("Експорт во ексцел фајл"));
        m_vi.StatusBar1->showMessage(stockListWorkbook(m_goods.Mvlezizlez, kind, *f, magacin, translator()));
        return;
    }
    m_vi.StatusBar1->clearMessage();
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(
        stockListReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez, kind, *f, magacin),
        stockListLayout(kind, f->inventory));
}

// Checks the dates itself, since it doesn't pass through postavi_kartica. The same order must go
// to the fill, the report and the layout name, or the layout wouldn't match the rows.
void StockCardPage::printPositions(PositionOrder order)
{
    if (!hasRows(m_goods.Qmag))
        return;
    const QDate d1 = core::parseDate(m_reviews.ME1->text().trimmed());
    const QDate d2 = core::parseDate(m_reviews.ME2->text().trimmed());
    if (!d1.isValid() || !d2.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return;
    }
    const data::Session s = m_shell.scope();
    const QString mag = currentMag();
    fillPositionList(m_goods.connection(), m_goods.Mvlezizlez, s, mag, d1, d2, order);
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(
        positionListReport(m_goods.connection(), s, *ledger::f_reps, m_goods.Mvlezizlez, order,
                           m_reviews.ME1->text() + QStringLiteral("  ") + m_reviews.ME2->text(),
                           mag + u' ' + text(m_goods.Qmag, "mag_opis")),
        order == PositionOrder::ByItem ? QStringLiteral("frxRVlezizlezp") : QStringLiteral("frxRVlezizlezq"));
}

void StockCardPage::Button78Click() { printPositions(PositionOrder::ByItem); }
void StockCardPage::Button79Click() { printPositions(PositionOrder::ByPosition); }

void StockCardPage::Button13Click() { printList(StockListKind::InOut); }
void StockCardPage::Button259Click() { printList(StockListKind::Opening); }

} // namespace kovra::stockreports
