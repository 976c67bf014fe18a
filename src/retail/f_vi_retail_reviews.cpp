// The reviews and trade books of the page "Прегледи" and the page "Дневен
// промет": the period labels, "F7+F8", "во Excel", the eleven buttons, the
// sales day's report number, and the daily turnover of shops without a
// till with the report numbers of their sales days.

#include "retail/f_vi_retail.h"

#include "books/archive_module.h"
#include "books/f_arh.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "report/report.h"
#include "retail/dm1_retail.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QScopeGuard>

namespace kovra::retail {

using data::F;
using data::editing;
using data::hasRows;
using data::text;

// Runs its body once: m_reviews doubles as the marker, so a second call returns before a widget is
// created and the page never gets a second group or tab. The reviews object is made first because
// reviewChoice() refuses every button while the pointer is null. The shops are opened at the very
// end, when the grids of both parts are already bound to their data sources.
void RetailTab::installReviews(goods::Dm1GoodsReports& reports)
{
    if (m_reviews)
        return;
    m_reviews = std::make_unique<RetailReviews>(m_goods.connection(), m_shell, m_retail, m_goods, reports);
    m_reviews->progress = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };

    // The page must already stand in subPages and carry a box layout. The cast gives null for
    // another kind of layout, and the group is inserted through this pointer at the end.
    QWidget* page = subPages[kSubReviews];
    auto* box = qobject_cast<QBoxLayout*>(page->layout());
    Label124 = create<QPushButton>("Label124", QStringLiteral("Од"));
    Label125 = create<QPushButton>("Label125", QStringLiteral("До"));
    for (QPushButton* l : {Label124, Label125})
        l->setFlat(true);
    ui::onClick(Label124, [this] { Label124Click(); });
    ui::onClick(Label125, [this] { Label125Click(); });
    CBf8 = create<QCheckBox>("CBf8", QStringLiteral("F7+F8"));
    // Ticked from the start, so ReviewChoice::everyBill is true until the user clears the box.
    CBf8->setChecked(true);
    CheckBox95 = create<QCheckBox>("CheckBox95", QStringLiteral("во Excel"));
    CheckBox95->setToolTip(QStringLiteral("Влез Излез го експортира во Excel"));
    CheckBox18 = create<QCheckBox>("CheckBox18", QStringLiteral("сите групи"));
    Edit68 = create<QLineEdit>("Edit68", QStringLiteral("0"));
    Edit68->setMaximumWidth(40);
    DBEdit78 = create<ui::DBEdit>("DBEdit78");
    DBEdit78->setDataSource(&m_retail.DQPdata);
    DBEdit78->setDataField(QStringLiteral("cbroj"));
    DBEdit78->setMaximumWidth(100);
    DBEdit78->onExit = [this] { DBEdit78Exit(); };

    // The handlers return whether a review came out. A click has no use for that, so the lambda
    // drops the result, while code that calls a handler directly can still read it.
    auto button = [this](const char* name, const char* caption, bool (RetailTab::*handler)()) {
        auto* b = create<QPushButton>(name, QString::fromUtf8(caption));
        ui::onClick(b, [this, handler] { (this->*handler)(); });
        return b;
    };
    Button105 = button("Button105", "Дневна реализација", &RetailTab::Button105Click);
    Button116 = button("Button116", "Дневни сметки", &RetailTab::Button116Click);
    Button59 = button("Button59", "Преглед по дати", &RetailTab::Button59Click);
    Button60 = button("Button60", "Промет за период", &RetailTab::Button60Click);
    Button247 = button("Button247", "Продажба - вид и ддв", &RetailTab::Button247Click);
    Button103 = button("Button103", "Печати документи Корекции за период", &RetailTab::Button103Click);
    Button208 = button("Button208", "Анализа P1, P2...", &RetailTab::Button208Click);
    Button57 = button("Button57", "Евиденција во трговија ЕТ", &RetailTab::Button57Click);
    Button58 = button("Button58", "Картица по документи", &RetailTab::Button58Click);
    Button54 = button("Button54", "Евиденција за трговски услуги ЕТУ", &RetailTab::Button54Click);
    Button87 = button("Button87", "Книга на дневен финансиски извештај КДФИ-01", &RetailTab::Button87Click);

    auto* group = new QGroupBox(QStringLiteral("Прегледи и книги"), page);
    auto* g = new QGridLayout(group);
    auto* period = new QHBoxLayout;
    // The list type is spelled out because the four controls have different classes, and the
    // compiler could not deduce a common element type from the bare braces.
    for (QWidget* w : std::initializer_list<QWidget*>{Label124, Label125, CBf8, CheckBox95})
        period->addWidget(w);
    period->addWidget(new QLabel(QStringLiteral("Д.Ф.И."), group));
    period->addWidget(DBEdit78);
    period->addStretch(1);
    g->addLayout(period, 0, 0, 1, 3);
    g->addWidget(Button105, 1, 0);
    g->addWidget(Button116, 2, 0);
    g->addWidget(Button59, 3, 0);
    g->addWidget(Button60, 4, 0);
    g->addWidget(Button247, 1, 1);
    g->addWidget(Button103, 2, 1);
    auto* analysis = new QHBoxLayout;
    analysis->addWidget(Button208);
    analysis->addWidget(CheckBox18);
    g->addLayout(analysis, 3, 1);
    g->addWidget(Button57, 1, 2);
    g->addWidget(Button58, 2, 2);
    g->addWidget(Button54, 3, 2);
    auto* kdfi = new QHBoxLayout;
    kdfi->addWidget(Button87);
    kdfi->addWidget(new QLabel(QStringLiteral("Каса"), group));
    kdfi->addWidget(Edit68);
    g->addLayout(kdfi, 4, 2);
    // Index 1 places the group after the first item of the page's layout and ahead of whatever
    // followed it.
    box->insertWidget(1, group);

    buildDailyTurnover();
    m_retail.openShops();
}

// Three grids work together here: the shop list on the left picks the shop, and a click on it
// reloads the turnover rows in the middle and the report numbers on the right.
void RetailTab::buildDailyTurnover()
{
    TabSheet61 = new QWidget(PageControl5);
    TabSheet61->setObjectName(QStringLiteral("TabSheet61"));
    // Appended at the end, so positions already in use, such as kSubReviews, keep pointing at the
    // same pages.
    subPages.push_back(TabSheet61);
    PageControl5->addTab(TabSheet61, QStringLiteral("Дневен промет"));
    auto* v = new QVBoxLayout(TabSheet61);
    v->addWidget(new QLabel(QStringLiteral("Директен внес на дневен промет за продавница за евиденција во ЕТ и КДФИ "
                                           "кога не се користи Малопродажба"),
                            TabSheet61));
    DBGrid122 = create<ui::DBGrid>("DBGrid122");
    DBGrid122->setDataSource(&m_retail.DQprodav);
    DBGrid122->setReadOnly(true);
    DBGrid122->addColumn(QStringLiteral("mag"), QStringLiteral("#"), 50);
    DBGrid122->addColumn(QStringLiteral("mag_opis"), QStringLiteral("Продавница"), 180);
    DBGrid122->onCellClick = [this](int) { DBGrid122CellClick(); };
    DBGrid123 = create<ui::DBGrid>("DBGrid123");
    DBGrid123->setDataSource(&m_retail.DQdnpr);
    DBGrid123->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80);
    DBGrid123->addColumn(QStringLiteral("kasa2"), QStringLiteral("Каса"), 40);
    DBGrid123->addColumn(QStringLiteral("smena"), QStringLiteral("Смена"), 40);
    DBGrid123->addColumn(QStringLiteral("broj"), QStringLiteral("Број"), 50);
    DBGrid123->addColumn(QStringLiteral("vkup1"), QStringLiteral("18%"), 80);
    DBGrid123->addColumn(QStringLiteral("vkup2"), QStringLiteral("5%"), 80);
    DBGrid123->addColumn(QStringLiteral("vkup5"), QStringLiteral("10%"), 80);
    DBGrid123->addColumn(QStringLiteral("osn0"), QStringLiteral("0%"), 80);
    DBGrid123->addColumn(QStringLiteral("pobaruva_m1"), QStringLiteral("Вкупно"), 90).setReadOnly(true);
    DBGrid123->addColumn(QStringLiteral("tros3"), QStringLiteral("Картичка"), 80);
    DBGrid123->addColumn(QStringLiteral("tros4"), QStringLiteral("Блок"), 80);
    DBGrid123->addColumn(QStringLiteral("tros7"), QStringLiteral("МК ддв 18%"), 80);
    DBGrid123->addColumn(QStringLiteral("tros8"), QStringLiteral("МК ддв 5%"), 80);
    DBGrid123->addColumn(QStringLiteral("tros5"), QStringLiteral("МК  10%"), 80);
    DBGrid123->addColumn(QStringLiteral("nalog"), QStringLiteral("Налог"), 60).setReadOnly(true);
    DBGrid152 = create<ui::DBGrid>("DBGrid152");
    DBGrid152->setDataSource(&m_retail.DQpdfi);
    DBGrid152->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 80).setReadOnly(true);
    DBGrid152->addColumn(QStringLiteral("kasa2"), QStringLiteral("Каса"), 40).setReadOnly(true);
    // The report number is the one column of this grid not set read-only; date and till only show
    // which sales day it belongs to.
    DBGrid152->addColumn(QStringLiteral("cbroj"), QStringLiteral("ДФИ"), 90);
    Label346 = create<QPushButton>("Label346", QStringLiteral("*"));
    Label346->setFlat(true);
    ui::onClick(Label346, [this] { Label346Click(); });
    Image36 = create<QPushButton>("Image36", QStringLiteral("Поврзани документи"));
    Image36->setToolTip(QStringLiteral("Поврзани документи со дневен промет"));
    ui::onClick(Image36, [this] { Image36Click(); });

    auto* row = new QHBoxLayout;
    // The stretches 1, 4 and 1 give the turnover grid about four sixths of the width and each side
    // grid one sixth.
    row->addWidget(DBGrid122, 1);
    auto* middle = new QVBoxLayout;
    auto* strip = new QHBoxLayout;
    strip->addWidget(Label346);
    strip->addWidget(Image36);
    strip->addStretch(1);
    middle->addLayout(strip);
    middle->addWidget(DBGrid123, 1);
    row->addLayout(middle, 4);
    row->addWidget(DBGrid152, 1);
    v->addLayout(row, 1);
}

// Sets the period from 1 January of the working year to the clock's date. With working year 2024
// and a clock at 15 March 2025 it spans both years. With a working year later than the clock's
// year the start falls after the end, and reviewChoice() then refuses the period.
void RetailTab::Label124Click()
{
    m_vi.me11->setText(core::dateText(QDate(m_shell.scope().godina, 1, 1)));
    m_vi.me12->setText(core::dateText(m_shell.clock().date()));
}

void RetailTab::Label125Click()
{
    // The clock is read once, so both fields get the same day even if midnight passes between the
    // two assignments.
    const QString today = core::dateText(m_shell.clock().date());
    m_vi.me11->setText(today);
    m_vi.me12->setText(today);
}

// The common gate of all eleven buttons. It checks in order and stops at the first failure, so the
// user sees at most one message. An empty result means nothing may be opened. A returned choice
// has a shop and two valid dates in order.
std::optional<ReviewChoice> RetailTab::reviewChoice(bool silenced)
{
    // Holders of the right r12 are turned away without a message, but only by callers that pass
    // true. Button208Click passes false, so the analysis stays open to them.
    if (silenced && m_shell.activation.current().rights.has(QStringLiteral("r12")))
        return std::nullopt;
    // Also silent. f_reps is tested here because showReview() dereferences it later without asking
    // again.
    if (!m_reviews || !ledger::f_reps)
        return std::nullopt;
    if (!hasRows(m_retail.Qprodav)) {
        ui::dialogs().message(kNoShop);
        return std::nullopt;
    }
    ReviewChoice c;
    // The shop is the current row of the shop list, so the row selected at the moment of the click
    // decides which shop is reviewed.
    c.shop = text(m_retail.Qprodav, "mag").trimmed();
    c.shopName = text(m_retail.Qprodav, "mag_opis").trimmed();
    c.d1Text = m_vi.me11->text().trimmed();
    c.d2Text = m_vi.me12->text().trimmed();
    // The typed text is kept beside the parsed date. Text that does not parse gives an invalid
    // QDate and is caught by the next test, before the two dates are compared.
    c.d1 = core::parseDate(c.d1Text);
    c.d2 = core::parseDate(c.d2Text);
    if (!c.d1.isValid() || !c.d2.isValid()) {
        ui::dialogs().message(kBadPeriod);
        return std::nullopt;
    }
    // Equal dates pass, which the one-day period of Label125Click() needs: 5 March to 5 March is
    // accepted, 5 March to 4 March is refused.
    if (c.d2 < c.d1) {
        ui::dialogs().message(kPeriodOrder);
        return std::nullopt;
    }
    c.everyBill = CBf8->isChecked();
    return c;
}

// Runs the fixed sequence of gate, open, print, preview. The print function takes no choice, so it
// relies on what open has just left in m_reviews; calling it first would print the data of an
// earlier review or none.
bool RetailTab::showReview(bool silenced, const std::function<bool(const ReviewChoice&)>& open,
                           const std::function<report::PreparedReport()>& print, const QString& name)
{
    // The test of c comes first and guards the dereference. When open returns false, the callback
    // has told the user itself, so no message is added here.
    const auto c = reviewChoice(silenced);
    if (!c || !open(*c))
        return false;
    // Covers building the report and showing it. The open callback ran before the try, so an error
    // thrown while data is gathered goes on to the caller.
    try {
        ledger::f_reps->showPreview(print(), name);
    } catch (const report::ReportError& e) {
        ui::dialogs().message(e.message());
        return false;
    }
    return true;
}

// Saves the workbook as a temporary file and shows its path in the status bar. When saving throws
// a FileError, the assignment does not happen and lastWorkbook still holds the path of the
// previous successful export.
bool RetailTab::writeWorkbook(const office::Workbook& wb, const QString& fileName)
{
    try {
        lastWorkbook = wb.saveToTemp(fileName);
    } catch (const core::FileError& e) {
        ui::dialogs().message(e.text());
        return false;
    }
    m_vi.StatusBar1->showMessage(lastWorkbook);
    return true;
}

bool RetailTab::Button105Click()
{
    if (CheckBox95->isChecked()) {
        const auto c = reviewChoice(true);
        // The && keeps *c from being read when the gate refused. The workbook is built as an
        // argument, before writeWorkbook() is entered, so the catch there covers only the saving.
        return c && writeWorkbook(m_reviews->dayLinesWorkbook(*c), QStringLiteral("Kovra_Dnevna_prodazba.xlsx"));
    }
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->dayLines(c); return true; },
        [this] { return m_reviews->printDayLines(); }, QStringLiteral("frxRQprdata2"));
}

// Does not look at the Excel box: this review goes to the preview even when the box is ticked,
// unlike Button105Click() and Button60Click().
bool RetailTab::Button116Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->dayBills(c); return true; },
        [this] { return m_reviews->printDayBills(); }, QStringLiteral("frxRQprdata3"));
}

bool RetailTab::Button59Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->movements(c); return true; },
        [this] { return m_reviews->printMovements(); }, QStringLiteral("frxRQprdata"));
}

bool RetailTab::Button60Click()
{
    // Same fork as in Button105Click(). Both branches pass the same gate with the same silent
    // refusal, so the box changes only the form of the output.
    if (CheckBox95->isChecked()) {
        const auto c = reviewChoice(true);
        return c && writeWorkbook(m_reviews->turnoverWorkbook(*c), QStringLiteral("Kovra_Dnevna_realizacija.xlsx"));
    }
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->turnover(c); return true; },
        [this] { return m_reviews->printTurnover(); }, QStringLiteral("frxRQprprom"));
}

bool RetailTab::Button247Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->salesByVat(c); return true; },
        [this] { return m_reviews->printSalesByVat(); }, QStringLiteral("frxQdp_test"));
}

bool RetailTab::Button103Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->priceCorrections(c); return true; },
        [this] { return m_reviews->printPriceCorrections(); }, QStringLiteral("frxRkcena2"));
}

// The one review that can refuse after the gate has passed, and the one that skips the r12 test.
bool RetailTab::Button208Click()
{
    return showReview(
        false,
        [this](const ReviewChoice& c) {
            // An empty string means the data is ready and printing may follow. Other text is the
            // reason for refusing; it is shown here, and false stops showReview() before it
            // prints.
            const QString refusal = m_reviews->analysis(c, CheckBox18->isChecked());
            if (refusal.isEmpty())
                return true;
            ui::dialogs().message(refusal);
            return false;
        },
        [this] { return m_reviews->printAnalysis(); }, QStringLiteral("frxpr_analiza"));
}

bool RetailTab::Button57Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->tradeBook(c); return true; },
        [this] { return m_reviews->printTradeBook(); }, QStringLiteral("frxQetm"));
}

bool RetailTab::Button58Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->documentsCard(c); return true; },
        [this] { return m_reviews->printDocumentsCard(); }, QStringLiteral("frxRprod"));
}

bool RetailTab::Button54Click()
{
    return showReview(
        true, [this](const ReviewChoice& c) { m_reviews->servicesBook(c); return true; },
        [this] { return m_reviews->printServicesBook(); }, QStringLiteral("frxRQetu"));
}

bool RetailTab::Button87Click()
{
    return showReview(
        true,
        [this](const ReviewChoice& c) {
            // The till is read inside the callback, so it is taken from the field only after shop
            // and period have passed the gate. The field starts as "0".
            m_reviews->dailyReportsBook(c, RetailReviews::tillOf(Edit68->text()));
            return true;
        },
        [this] { return m_reviews->printDailyReportsBook(); }, QStringLiteral("frxRQdfi"));
}

// Loads both detail queries for the clicked shop. They get the same kcg and mag, so the turnover
// rows and the report numbers on screen belong to one shop.
void RetailTab::DBGrid122CellClick()
{
    if (!hasRows(m_retail.Qprodav))
        return;
    const QString shop = text(m_retail.Qprodav, "mag").trimmed();
    const QString kcg = m_shell.scope().kcg();
    for (data::Query* q : {&m_retail.Qdnpr, &m_retail.Qpdfi}) {
        // Closed before the parameters change and opened after, because the rows already fetched
        // belong to the shop chosen before. The cursor then goes to the last row.
        q->close();
        q->setParam(QStringLiteral("kcg"), kcg);
        q->setParam(QStringLiteral("mag"), shop);
        q->open();
        q->last();
    }
}

// Opens and posts each turnover row of the current shop again. The loop sets no field itself; what
// changes in a row comes from what editing and posting it set off.
void RetailTab::Label346Click()
{
    data::Query& q = m_retail.Qdnpr;
    if (!hasRows(q) || !m_retail.mayWrite())
        return;
    // Every row in one transaction: a refusal or an error leaves every
    // report as it was stored, and the list is read again.
    struct Refused {};
    // Keeps the grid from following the cursor through the loop. The guard below switches the
    // controls on again on every way out.
    q.disableControls();
    bool saved = false;
    // Runs on success, on Refused and on any other exception. Unless saved is set, a row still in
    // edit is cancelled first, then the query is read again. If the third of five rows refuses,
    // the first two are already posted in the query, and the refresh is what brings their stored
    // values back to the screen.
    auto done = qScopeGuard([&q, &saved] {
        if (!saved) {
            if (editing(q))
                q.cancel();
            q.refresh();
        }
        q.enableControls();
    });
    try {
        // Leaving the loop by an exception matters: a plain return would look like success to
        // runTransaction(), and the rows posted so far would be kept.
        data::runTransaction(m_goods.connection(), [&q](data::Connection&) {
            for (q.first(); !q.eof(); q.next()) {
                q.edit();
                // edit() can be turned down without throwing; the only sign is that the query is
                // still not in edit state.
                if (!editing(q))
                    throw Refused{};
                q.post();
                // The same holds for post(), where a quiet refusal shows in
                // lastOperationAborted().
                if (q.lastOperationAborted())
                    throw Refused{};
            }
        });
        // Reached only after runTransaction() has returned, so a failure while the transaction is
        // being closed also counts as not saved.
        saved = true;
    } catch (const Refused&) {
    }
}

// Opens the document store for the current turnover row. It does nothing without a row, the main
// window or the archive form.
void RetailTab::Image36Click()
{
    data::Query& q = m_retail.Qdnpr;
    if (!hasRows(q) || !shell::Glaven0 || !books::f_arh)
        return;
    books::DocLink link;
    link.poteklo = QStringLiteral("MAT4");
    link.poteklo2 = QStringLiteral("DP2");
    // The origin marks above are the same for every row, so this number is what ties the documents
    // to one sales day. The group is derived from it.
    link.vrska = text(q, "dokbroj1");
    link.grupa = core::bez_posledna_taraba(link.vrska);
    link.firma = 0;
    link.opis1 = QStringLiteral("Materijalno: Dneven promet 2") + text(q, "mag") + QStringLiteral(" Дневен промет");
    link.opis2 = core::shortDateText(F(q, "data")->asDate()) + QStringLiteral("  Дневен промет ") + text(q, "broj");
    // For till 1 and shift 2 this reads "Kasa 1 Smena 2".
    link.opis3 = QStringLiteral("Kasa ") + text(q, "kasa2") + QStringLiteral(" Smena ") + text(q, "smena");
    // The link is set before the store is shown, so the window opens with this sales day already
    // in place.
    books::setLink(*shell::Glaven0, link);
    books::showDocumentStore(*shell::Glaven0);
}

// Leaving the field stores a typed report number at once. The test lets the user pass through the
// field without a post when nothing is being edited.
void RetailTab::DBEdit78Exit()
{
    if (editing(m_retail.QPdata))
        m_retail.QPdata.post();
}

} // namespace kovra::retail
