/*
 * Fills two pages of a material-records window, the stock review tab and an admin group box, and
 * wires their controls to handlers on this object. The handlers keep no copy of the selection:
 * they take the warehouse from the current row of Qmag and the item from Qparts at the moment of
 * the click. Stock is recalculated by queueing warehouse and item pairs with dodaj_nesred and then
 * running sredi_nesred, after which the list on screen is loaded again. Reports follow a similar
 * path: a data module fills a query or memory table, which is then handed to a preview or a
 * workbook. The dates and tick boxes become a StockListFilter in filter(), which refuses an
 * invalid period before anything is filled.
 */
#include "stockreports/f_vi_stockreviews.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/stock.h"
#include "ledger/reports/reps.h"
#include "sales/minimum.h"
#include "sales/minimumprint.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/engine.h"
#include "stockreports/pagewidgets.h"
#include "stockreports/printouts.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kovra::stockreports {

using data::F;
using data::hasRows;
using data::text;

namespace {

// The constructor gives the page this object name and of() looks it up by the same one, so both
// must go on using this constant.
const char* const kPageName = "StockReviewsPage";

// The selection column's two pictures: an empty and a ticked square.
QIcon checkPicture(bool ticked)
{
    // A new pixmap has undefined contents, so it is cleared to transparent before painting. The
    // square runs from 1.5 to 14.5, which keeps its 1.2 wide outline inside the 16 pixels.
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 100, 115), 1.2));
    p.setBrush(ticked ? QColor(214, 234, 214) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    if (ticked) {
        p.setPen(QPen(QColor(30, 120, 40), 2.2));
        p.drawPolyline(QPolygonF{QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 4.5)});
    }
    return QIcon(pix);
}

} // namespace

// The window becomes the QObject parent and so deletes the page. The other arguments are kept as
// references and must outlive it. The minimum-stock helper works on the goods connection, not on
// one of its own.
StockReviewsPage::StockReviewsPage(goods::Tf_vi& vi, Dm1StockReports& dm, goods::Dm1Goods& goods,
                                   goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell)
    : QObject(&vi), m_vi(vi), m_dm(dm), m_goods(goods), m_reports(reports), m_shell(shell),
      m_minimum(std::make_unique<sales::MinimumStock>(goods.connection(), shell))
{
    setObjectName(QString::fromLatin1(kPageName));
    buildReviews();
    buildAdmin();
}

// Defined here, where sales/minimum.h is included, so that the object held by m_minimum can be
// deleted as a complete type.
StockReviewsPage::~StockReviewsPage() = default;

// Searches the window's direct children, where the constructor's parent argument puts the page.
// The result is null for a window that has no such page, so callers must test it.
StockReviewsPage* StockReviewsPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<StockReviewsPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

void StockReviewsPage::buildReviews()
{
    QWidget* page = m_vi.TabSheet4;
    // Takes the handler as a member pointer, so one helper serves buttons with different commands.
    // A null hint leaves the button without a tooltip.
    auto button = [this, page](const char* name, const char* caption, const char* hint, void (StockReviewsPage::*h)()) {
        auto* b = make<QPushButton>(page, name, QString::fromUtf8(caption));
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };
    // Same idea for clickable labels, but here the handler is wrapped in ui::guard explicitly, and
    // a null hint is passed on as an empty string.
    auto label = [this, page](const char* name, const char* caption, const char* hint, void (StockReviewsPage::*h)()) {
        return ui::asCommand(make<ui::ClickLabel>(page, name, QString::fromUtf8(caption)),
                             hint ? QString::fromUtf8(hint) : QString(),
                             [this, h] { ui::guard([this, h] { (this->*h)(); }); });
    };
    auto box = [page](const char* name, const char* caption, bool ticked) {
        auto* c = make<QCheckBox>(page, name, QString::fromUtf8(caption));
        c->setChecked(ticked);
        return c;
    };

    DBGrid11 = make<ui::DBGrid>(page, "DBGrid11");
    DBGrid11->setReadOnly(true);
    DBGrid11->setDataSource(&m_goods.DQmag);
    DBGrid11->addColumns({{"mag", "Магацин", 60}, {"mag_opis", "Име на магацинот", 170}});
    // The clicked column is ignored: a click anywhere in a warehouse row reloads the stock list
    // for the current warehouse.
    DBGrid11->onCellClick = [this](int) { ui::guard([this] { postavi_lager(); }); };

    // The period starts as the whole session year: 2024 gives 1 January to 31 December 2024. A
    // year of zero or less falls back to today's calendar year.
    const int godina = m_shell.scope().godina;
    ME1 = make<QLineEdit>(page, "ME1", core::dateText(QDate(godina > 0 ? godina : QDate::currentDate().year(), 1, 1)));
    ME2 = make<QLineEdit>(page, "ME2",
                          core::dateText(QDate(godina > 0 ? godina : QDate::currentDate().year(), 12, 31)));
    for (QLineEdit* e : {ME1, ME2})
        e->setMaximumWidth(90);

    // The sign and VAT boxes start ticked, so an untouched page asks for positive, zero and
    // negative stock at all four rates. The numbers in the member names do not follow the rates;
    // filter() holds the mapping.
    CheckBox25 = box("CheckBox25", "+", true);
    CheckBox8 = box("CheckBox8", "0", true);
    CheckBox26 = box("CheckBox26", "-", true);
    CheckBox13 = box("CheckBox13", "0%", true);
    CheckBox16 = box("CheckBox16", "5%", true);
    CheckBox17 = box("CheckBox17", "18%", true);
    CheckBox91 = box("CheckBox91", "10%", true);
    CheckBox18 = box("CheckBox18", "all", false);
    CheckBox67 = box("CheckBox67", "Услуги", false);
    CheckBox32 = box("CheckBox32", "Попис", false);
    CheckBox33 = box("CheckBox33", "со кол.", false);
    for (QCheckBox* c : {CheckBox32, CheckBox33})
        c->setToolTip(QStringLiteral("Во комбинација со Влез-Излез печати празна Пописна листа"));
    CheckBox34 = box("CheckBox34", "во Excel", false);
    CheckBox34->setToolTip(QStringLiteral("Влез Излез го експортира во Excel"));
    // Free text that Label230Click passes unparsed to fillPriceList, so its interpretation belongs
    // there.
    Edit26 = make<QLineEdit>(page, "Edit26", QStringLiteral("1"));
    Edit26->setMaximumWidth(30);

    Button83 = button("Button83", "V", "Продолжи ја листата", &StockReviewsPage::Button83Click);
    Button261 = button("Button261", "OEM други", "Прикажи други акртикли со исти ОЕМ броеви",
                       &StockReviewsPage::Button261Click);
    Button142 = button("Button142", "min", nullptr, &StockReviewsPage::Button142Click);
    Label230 = label("Label230", "ценовн", nullptr, &StockReviewsPage::Label230Click);
    Label365 = label("Label365", "Збирна залиха ГР", "Залиха на група на артикли во сите магацински места",
                     &StockReviewsPage::Label365Click);
    Label366 = label("Label366", "Фин.кар.", nullptr, &StockReviewsPage::Label366Click);
    Button109 = button("Button109", "R", "Рефреш на табела за брза залиха", &StockReviewsPage::Button109Click);

    // The stock list and the warehouses of its current item.
    Panel2 = make<QWidget>(page, "Panel2");
    CategoryPanelGroup1 = make<QWidget>(Panel2, "CategoryPanelGroup1");
    DBGrid12 = make<ui::DBGrid>(CategoryPanelGroup1, "DBGrid12");
    DBGrid12->setReadOnly(true);
    DBGrid12->setDataSource(&m_dm.DQnazaliha);
    DBGrid12->addColumns({{"grupa_opis", "Група", 110},
                          {"itemno", "Шифра", 80},
                          {"opis_item", "Име на артиклот", 230},
                          {"kolicina", "Количина", 80, false, "#,###.####"},
                          {"rezerv", "Резервирано", 75, false, "#,###.####"}});
    DBGrid12->onCellClick = [this](int) { ui::guard([this] { DBGrid12CellClick(); }); };
    // Shows the current item of Qparts, which is also what DBText39Click recalculates, rather than
    // reading the row of DBGrid12.
    DBText39 = make<ui::DBText>(CategoryPanelGroup1, "DBText39");
    DBText39->setDataSource(&m_goods.DQparts);
    DBText39->setDataField(QStringLiteral("itemno"));
    DBText39->setToolTip(QStringLiteral("Освежи залиха на овој артикал"));
    DBText39->setCursor(Qt::PointingHandCursor);
    // Clicks on this text arrive through eventFilter(), which turns a mouse release into
    // DBText39Click.
    DBText39->installEventFilter(this);
    CategoryPanel2 = make<QGroupBox>(CategoryPanelGroup1, "CategoryPanel2",
                                     QStringLiteral("Магацини во кои се наоѓа артиклот"));
    // Making a group box checkable also checks it, so it is unchecked right away. This happens
    // before the toggled handler is connected, so no lookup runs while the page is being built;
    // the grid and button inside are therefore hidden by hand below.
    CategoryPanel2->setCheckable(true);
    CategoryPanel2->setChecked(false);
    DBGrid61 = make<ui::DBGrid>(CategoryPanel2, "DBGrid61");
    DBGrid61->setReadOnly(true);
    DBGrid61->setDataSource(&m_goods.DQkajgoima);
    DBGrid61->addColumns({{"mag", "Магацин", 60},
                          {"mag_opis", "Има на магацинот", 150},
                          {"kolicina", "Количина", 80, false, "#,###.####"},
                          {"rezerv", "Резерв.", 70, false, "#,###.####"}});
    DBGrid61->setVisible(false);
    Button108 = make<QPushButton>(CategoryPanel2, "Button108", QStringLiteral("R"));
    ui::onClick(Button108, [this] { Button108Click(); });
    Button108->setVisible(false);
    // An unchecked group box merely disables its children, so they are shown and hidden here.
    // postavi_kajgoima then opens or closes the query to match the new state.
    connect(CategoryPanel2, &QGroupBox::toggled, this, [this](bool open) {
        DBGrid61->setVisible(open);
        Button108->setVisible(open);
        ui::guard([this] { postavi_kajgoima(); });
    });
    {
        auto* in = new QHBoxLayout(CategoryPanel2);
        in->addWidget(DBGrid61, 1);
        in->addWidget(Button108, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout(CategoryPanelGroup1);
        col->setContentsMargins(0, 0, 0, 0);
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("Артикли на залиха"), CategoryPanelGroup1));
        head->addStretch(1);
        head->addWidget(DBText39);
        head->addWidget(Button109);
        col->addLayout(head);
        col->addWidget(DBGrid12, 3);
        col->addWidget(CategoryPanel2, 1);
        auto* p2 = new QVBoxLayout(Panel2);
        p2->setContentsMargins(0, 0, 0, 0);
        p2->addWidget(CategoryPanelGroup1);
        // One of the two heights Button83Click switches between; its comparison uses the same 379,
        // so the two must change together.
        Panel2->setMinimumHeight(379);
    }

    DBGrid60 = make<ui::DBGrid>(page, "DBGrid60");
    DBGrid60->setReadOnly(true);
    DBGrid60->setDataSource(&m_reports.DQmgrupi);
    // The last column has no field and exists for the tick picture. Its index, 3, is hard-coded in
    // onDrawCell and DBGrid60CellClick, so inserting a column before it means changing both.
    DBGrid60->addColumns({{"grp", "Група", 45}, {"grupa_opis", "Име на групата", 140},
                          {"kolku2", "#", 35, false, "#,##0"}, {QString(), "В-И", 34}});
    DBGrid60->setMinimumWidth(300);
    // The order matters: onDrawCell picks picture 1 when the row's "dane" is 1 and picture 0 for
    // other values.
    DBGrid60->setImageList({checkPicture(false), checkPicture(true)});
    DBGrid60->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        if (col == 3)
            style.image = DBGrid60->valueAt(row, QStringLiteral("dane")).toInt() == 1 ? 1 : 0;
    };
    DBGrid60->onCellClick = [this](int col) { ui::guard([this, col] { DBGrid60CellClick(col); }); };
    DBGrid60->onTitleClick = [this](int) { ui::guard([this] { DBGrid60TitleClick(); }); };

    // Layout: warehouses and boxes on the left, the stock list in the
    // middle, the groups on the right.
    auto* grid = new QGridLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid11, 1);
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Од"), page));
    period->addWidget(ME1);
    period->addWidget(new QLabel(QStringLiteral("До"), page));
    period->addWidget(ME2);
    period->addStretch(1);
    left->addLayout(period);
    auto* signs = new QHBoxLayout;
    for (QWidget* w : {CheckBox25, CheckBox8, CheckBox26})
        signs->addWidget(w);
    signs->addStretch(1);
    left->addLayout(signs);
    auto* vat = new QHBoxLayout;
    for (QWidget* w : {CheckBox13, CheckBox16, CheckBox17, CheckBox91})
        vat->addWidget(w);
    vat->addStretch(1);
    left->addLayout(vat);
    auto* more = new QHBoxLayout;
    for (QWidget* w : {CheckBox18, CheckBox67, CheckBox34})
        more->addWidget(w);
    more->addStretch(1);
    left->addLayout(more);
    auto* inv = new QHBoxLayout;
    inv->addWidget(CheckBox32);
    inv->addWidget(CheckBox33);
    inv->addStretch(1);
    left->addLayout(inv);
    auto* commands = new QGridLayout;
    commands->addWidget(Label230, 0, 0);
    commands->addWidget(Edit26, 0, 1);
    commands->addWidget(Button142, 0, 2);
    commands->addWidget(Button261, 1, 0);
    commands->addWidget(Button83, 1, 2);
    commands->addWidget(Label365, 2, 0, 1, 2);
    commands->addWidget(Label366, 2, 2);
    left->addLayout(commands);
    grid->addLayout(left, 0, 0);
    grid->addWidget(Panel2, 0, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Групи на артикли во магацинот"), page));
    right->addWidget(DBGrid60, 1);
    grid->addLayout(right, 0, 2);
    // Gives spare window width to the stock list; the columns on either side have no stretch.
    grid->setColumnStretch(1, 1);
}

void StockReviewsPage::buildAdmin()
{
    QWidget* page = m_vi.Admin;
    auto* group = make<QGroupBox>(page, "TabSheetZaliha", QStringLiteral("Залиха во магацини"));
    auto button = [this, group](const char* name, const char* caption, void (StockReviewsPage::*h)()) {
        auto* b = make<QPushButton>(group, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };
    Button6 = button("Button6", "Освежи Залиха во сите магацини", &StockReviewsPage::Button6Click);
    // The doubled ampersand shows as a single one; a lone "&" would be taken as a keyboard
    // mnemonic.
    Button27 = button("Button27", "Бриши залиха тековен магацин", &StockReviewsPage::Button27Click);
    Button229 = button("Button229", "Бриши залиха C&&s 1M", &StockReviewsPage::Button229Click);
    Button230 = button("Button230", "Освежи залиха C&&S 1M", &StockReviewsPage::Button230Click);
    auto* g = new QVBoxLayout(group);
    for (QWidget* w : {Button6, Button27, Button229, Button230})
        g->addWidget(w);
    // Reuses the page's vertical layout if it has one, so the group lands above what is already
    // there. The page must have either that or no layout, because Qt does not install a second
    // layout on a widget.
    QVBoxLayout* column = qobject_cast<QVBoxLayout*>(page->layout());
    if (!column)
        column = new QVBoxLayout(page);
    column->insertWidget(0, group);
    column->addStretch(1);
}

// The warehouse code is trimmed here, while the item number below is returned as stored.
QString StockReviewsPage::currentMag() const { return text(m_goods.Qmag, "mag").trimmed(); }
QString StockReviewsPage::currentItem() const { return text(m_goods.Qparts, "itemno"); }
// Serves as the progress callback that Button6Click hands to the rebuild.
void StockReviewsPage::status(const QString& t) { showStatusNow(m_vi.StatusBar1, t); }

// Gate for the four admin commands, which call it before touching any stock. On refusal it has
// already put the reason in the status bar, so the caller simply returns.
bool StockReviewsPage::mayRunBulk()
{
    if (m_shell.wholeDocument())
        return true;
    m_vi.StatusBar1->showMessage(QStringLiteral("Потребна е дозвола за корекција на цел документ"));
    return false;
}

// Reloads the list through the data module and repaints both grids, the group grid included
// because its ticks are drawn from row data. Commands that recalculate listed stock finish with
// this call so the new quantities appear.
void StockReviewsPage::postavi_lager()
{
    m_dm.postavi_lager(currentMag(), currentItem());
    DBGrid12->viewport()->update();
    DBGrid60->viewport()->update();
}

// Gathers the page's settings into one value. An unreadable date shows a message and yields
// nullopt, so callers stop without a message of their own. The typed dates are kept beside the
// parsed ones because the workbook heading uses the text.
std::optional<StockListFilter> StockReviewsPage::filter()
{
    StockListFilter f;
    f.me1 = ME1->text().trimmed();
    f.me2 = ME2->text().trimmed();
    f.d1 = core::parseDate(f.me1);
    f.d2 = core::parseDate(f.me2);
    if (!f.d1.isValid() || !f.d2.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return std::nullopt;
    }
    f.mag = currentMag();
    f.cgrupa = text(m_goods.Qmag, "cgrupa");
    // The marked groups are passed along even when this box is ticked; the code that receives the
    // filter decides between them.
    f.allGroups = CheckBox18->isChecked();
    f.groups = m_reports.markedGroups();
    f.services = CheckBox67->isChecked();
    f.plus = CheckBox25->isChecked();
    f.zero = CheckBox8->isChecked();
    f.minus = CheckBox26->isChecked();
    f.vat0 = CheckBox13->isChecked();
    f.vat5 = CheckBox16->isChecked();
    f.vat18 = CheckBox17->isChecked();
    f.vat10 = CheckBox91->isChecked();
    f.inventory = CheckBox32->isChecked();
    f.withQuantities = CheckBox33->isChecked();
    // Read from the client's record on every call, so a changed setting takes effect with the next
    // list. Just the value 1 turns it on; 0 or 2 leaves it off.
    f.bySummaryName =
        m_goods.connection()
            .scalar(data::Sql("select rediabc from clients where (knig=?) and (client=?)",
                              {m_shell.scope().knig, m_shell.scope().client}))
            .toInt()
        == 1;
    return f;
}

// Makes the clicked stock row the current item and refreshes what depends on it: the card, the
// warehouses holding it, the serial numbers and, where kept, the lots.
void StockReviewsPage::DBGrid12CellClick()
{
    if (!hasRows(m_dm.Qnazaliha))
        return;
    // Checked before set_itemno, so an invalid period leaves the current item and its card as they
    // were.
    const QDate d1 = core::parseDate(ME1->text().trimmed());
    const QDate d2 = core::parseDate(ME2->text().trimmed());
    if (!d1.isValid() || !d2.isValid()) {
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
        return;
    }
    const QString mag = currentMag();
    const QString itemno = text(m_dm.Qnazaliha, "itemno");
    // Comes before the refreshes below, since they follow the current item. Warehouse and item are
    // already in locals, so the later calls work on one fixed pair.
    m_vi.set_itemno(itemno);
    // An optional hook: without a card attached to the window it is empty, and calling it untested
    // would throw.
    if (m_vi.stockCardRebuild)
        m_vi.stockCardRebuild(mag, itemno);
    postavi_kajgoima();
    m_vi.Osvezi_vi_sb(itemno, mag, d1, d2);
    // Lots are loaded just for a warehouse whose f_lot is 1, with the end of the period as their
    // date.
    if (data::number(m_goods.Qmag, "f_lot") == 1)
        m_goods.postavi_lot1(mag, itemno, d2);
}

void StockReviewsPage::DBGrid60CellClick(int col)
{
    // Column 3 is the tick picture, and the flag tells the data module whether the click fell
    // there. In that case the selection is then moved to the count column, index 2.
    m_dm.groupClicked(col == 3);
    if (col == 3)
        DBGrid60->setSelectedColumn(2);
    DBGrid60->viewport()->update();
}

void StockReviewsPage::DBGrid60TitleClick()
{
    m_dm.toggleAllGroups();
    // The ticks are painted from the rows by onDrawCell, so the grid is redrawn after they change.
    DBGrid60->viewport()->update();
}

void StockReviewsPage::Button83Click()
{
    for (QWidget* w : {Panel2, CategoryPanelGroup1}) {
        // A widget exactly 379 high goes to 580; any other height, say 500, goes to 379.
        const int h = w->height() == 379 ? 580 : 379;
        // The minimum is set before the resize because Qt will not shrink a widget below it: going
        // from 580 to 379 would otherwise stay at 580.
        w->setMinimumHeight(h);
        w->resize(w->width(), h);
    }
    Panel2->raise();
}

void StockReviewsPage::Button261Click()
{
    m_goods.kadebaraj = 4;
    m_vi.prikazi_oemdrugi(currentMag());
}

void StockReviewsPage::Button142Click()
{
    const QString mag = currentMag();
    // Must run before the report is built, as it fills Qminimalna, which the report reads.
    m_minimum->postavi_minimalna(m_minimum->warehouse(mag));
    shell::openPreview(sales::minimumStockReport(m_minimum->Qminimalna, m_shell.session(), mag),
                       QStringLiteral("frxRminimalna"));
}

void StockReviewsPage::Label230Click()
{
    // The preview window is a global pointer that may be null. Testing it first avoids filling the
    // price list with nowhere to show it.
    if (!ledger::f_reps)
        return;
    // Fills the shared table Mvlezizlez of the goods module, replacing what the report below will
    // read.
    m_dm.fillPriceList(m_goods.Mvlezizlez, Edit26->text());
    ledger::f_reps->showPreview(
        priceListReport(m_goods.connection(), m_shell.session(), *ledger::f_reps, m_goods.Mvlezizlez),
        QStringLiteral("frxRcenovnik"));
}

void StockReviewsPage::Label365Click()
{
    // Works on the current group row, not on the ticked groups, and does nothing when there are no
    // groups.
    if (!hasRows(m_reports.Qmgrupi))
        return;
    const QString path = m_dm.groupStockWorkbook(F(m_reports.Qmgrupi, "grp")->asString());
    m_vi.StatusBar1->showMessage(path);
}

void StockReviewsPage::Label366Click()
{
    const std::optional<StockListFilter> f = filter();
    if (!f)
        return;
    // Filled once, before the choice of output, so the workbook and the preview show the same
    // figures.
    m_dm.fillFinancialListing(f->mag, f->d1, f->d2);
    const QString magacin = f->mag + u' ' + text(m_goods.Qmag, "mag_opis");
    if (CheckBox34->isChecked()) {
        m_vi.StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
        const QString path = m_dm.financialListingWorkbook(magacin, f->me1 + u' ' + f->me2, translated);
        m_vi.StatusBar1->showMessage(path);
        return;
    }
    // Tested this late on purpose of order: the workbook branch above needs no preview window and
    // works without one.
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(financialListingReport(m_goods.connection(), m_shell.session(), *ledger::f_reps,
                                                       m_dm.Mvlezizlez_fin, stockListHeader(*f, false).opis1,
                                                       magacin),
                                QStringLiteral("frxRQvlezizlez_fin"));
}

void StockReviewsPage::Button6Click()
{
    if (!mayRunBulk())
        return;
    try {
        // The lambda passes progress texts to the status bar while the warehouses are rebuilt.
        m_dm.rebuildAllWarehouses(m_goods.writer(), m_shell.clock().date(), [this](const QString& t) { status(t); });
    } catch (const goods::WarehouseRebuildError& e) {
        // Leaves the failure text in the status bar, then rethrows so the caller's error handling
        // still sees the exception. Clearing the bar below is reached only on success.
        m_vi.StatusBar1->showMessage(e.text());
        throw;
    }
    m_vi.StatusBar1->showMessage(QString());
}

void StockReviewsPage::Button27Click()
{
    if (!mayRunBulk())
        return;
    // Deletes the stock records of the current warehouse, then reloads the list so that it does
    // not go on showing deleted rows.
    m_goods.stock.deleteWarehouse(m_goods.writer(), currentMag());
    postavi_lager();
}

void StockReviewsPage::Button229Click()
{
    if (!mayRunBulk())
        return;
    m_goods.stock.deleteWarehouseColourSizes(m_goods.writer(), currentMag());
}

void StockReviewsPage::Button230Click()
{
    if (!mayRunBulk())
        return;
    // The queue is built from this list, so it is reloaded first; otherwise items of a previously
    // shown warehouse could be queued under the current one.
    postavi_lager();
    const QString mag = currentMag();
    data::Query& list = m_dm.Qnazaliha;
    // The numbers are copied out before the second loop, so set_itemno and the queue calls do not
    // run while the list's cursor is being walked.
    QStringList items;
    for (list.first(); !list.eof(); list.next())
        items << F(list, "itemno")->asString();
    for (const QString& itemno : items) {
        // The item current, so that its size group is known to the queue.
        m_vi.set_itemno(itemno);
        m_goods.dodaj_nesred(mag, itemno, 1);
    }
    // Runs once after the whole list is queued: 200 items make 200 queue calls but a single
    // processing call.
    m_goods.sredi_nesred();
    postavi_lager();
}

void StockReviewsPage::Button109Click()
{
    const QString mag = currentMag();
    data::Query& list = m_dm.Qnazaliha;
    // Works on the list as already loaded, unlike Button230Click, which reloads it first. With no
    // list open there is nothing to queue.
    if (!list.isActive())
        return;
    for (list.first(); !list.eof(); list.next())
        m_goods.dodaj_nesred(mag, F(list, "itemno")->asString(), 1);
    m_goods.sredi_nesred();
    postavi_lager();
}

void StockReviewsPage::DBText39Click()
{
    const QDateTime start = QDateTime::currentDateTime();
    // Queues one item in one warehouse; Button108Click does the same item across the warehouses
    // that hold it.
    m_goods.dodaj_nesred(currentMag(), currentItem(), 1);
    m_goods.sredi_nesred();
    postavi_lager();
    // The time it took as a fraction of a day.
    const double days = double(start.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
    // Four decimals make one step 8.64 seconds: a run of 10 seconds is about 0.000116 and shows
    // 0.0001, while one under 4.32 seconds shows 0.0000.
    m_vi.StatusBar1->showMessage(QString::number(days, 'f', 4));
}

// Keeps the query in step with the group box: collapsed, it is closed and costs no lookup; open,
// it is loaded by itemStock. Call it after the current item or its stock changes.
void StockReviewsPage::postavi_kajgoima()
{
    if (!CategoryPanel2->isChecked())
        m_goods.Qkajgoima.close();
    else
        m_goods.itemStock();
    DBGrid61->viewport()->update();
}

void StockReviewsPage::Button108Click()
{
    data::Query& list = m_goods.Qkajgoima;
    // The query is closed while the group box is collapsed, so there are no warehouses to walk.
    if (!list.isActive())
        return;
    // Read once, as the item stays the same and just the warehouse varies: three rows queue three
    // pairs with this number.
    const QString itemno = currentItem();
    for (list.first(); !list.eof(); list.next())
        m_goods.dodaj_nesred(F(list, "mag")->asString(), itemno, 1);
    m_goods.sredi_nesred();
    postavi_kajgoima();
}

bool StockReviewsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling of this release, so the text widget does not receive it.
    // Other events take the default path.
    if (watched == DBText39 && event->type() == QEvent::MouseButtonRelease) {
        ui::guard([this] { DBText39Click(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kovra::stockreports
