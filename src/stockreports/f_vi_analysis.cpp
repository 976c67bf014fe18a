/*
 * Builds a three-part analysis tab inside the goods window and runs the reports behind it. A list
 * button turns the shared date, voucher and number boxes into a range, opens a query for it, shows
 * the row count, previews the rows and, where ticked, writes a workbook. The top list works
 * differently: a click on a choice starts a short timer, and the refresh reads all choices at
 * once, fills a shared memory table and reopens the view under the grid. Partner numbers for that
 * list can come back from the window's partner list through callbacks registered in the goods
 * module. Widgets must be built before the default values are set, and those callbacks must be
 * removed when the page goes.
 */
#include "stockreports/f_vi_analysis.h"

#include "books/dm6_books.h"
#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/translation.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"
#include "stockreports/f_vi_doclists.h"
#include "stockreports/f_vi_salesanalysis.h"
#include "stockreports/pagewidgets.h"
#include "stockreports/printouts.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kovra::stockreports {

using data::F;
using data::text;

namespace {

// Set as the object name in the constructor and searched for in of(), so both places have to use
// this one constant.
const char* const kPageName = "AnalysisPage";
// The two pick numbers play a double part: buildTop registers callbacks under them in
// pickRoutes.partner, and searchPartner writes the same number to m_goods.kadebaraj. If the two
// uses drift apart, a picked partner no longer reaches its box.
constexpr int kSupplierPick = 89;
constexpr int kBuyerPick = 90;

} // namespace

// The window becomes the QObject parent, so it deletes this page. The other arguments are kept as
// references or plain pointers and must outlive the page; m_goods in particular is still used in
// the destructor.
AnalysisPage::AnalysisPage(goods::Tf_vi& vi, Dm1StockReports& dm, goods::Dm1Goods& goods,
                           goods::Dm1GoodsReports& reports, shell::Dm1Shell& shell, const AnalysisParts& parts)
    : QObject(&vi), m_vi(vi), m_dm(dm), m_goods(goods), m_reports(reports), m_shell(shell), m_parts(parts)
{
    setObjectName(QString::fromLatin1(kPageName));
    QWidget* page = m_vi.TabSheet34;
    // TabSheet34 has to exist already and must not carry a layout, because Qt refuses to put a
    // second layout on a widget.
    auto* column = new QVBoxLayout(page);
    // Creates the shared boxes first; the row below places them, and the inner pages receive this
    // object and may read them.
    buildBoxes(page);
    auto* boxesRow = new QHBoxLayout;
    boxesRow->addWidget(Label185);
    boxesRow->addWidget(MaskEdit1);
    boxesRow->addWidget(new QLabel(QStringLiteral("До"), page));
    boxesRow->addWidget(MaskEdit2);
    boxesRow->addSpacing(12);
    boxesRow->addWidget(Label190);
    boxesRow->addWidget(Edit24);
    boxesRow->addWidget(Edit25);
    boxesRow->addSpacing(12);
    boxesRow->addWidget(new QLabel(QStringLiteral("За маг"), page));
    boxesRow->addWidget(Edit35);
    boxesRow->addStretch(1);
    column->addLayout(boxesRow);
    PageControl = make<QTabWidget>(page, "PageControl9");
    column->addWidget(PageControl, 1);
    auto* lists = make<QWidget>(PageControl, "TabSheet35");
    PageControl->addTab(lists, QStringLiteral("Анализа 1"));
    buildLists(lists);
    // Handed this page while it is half built: the boxes, PageControl and the first inner tab
    // exist, but the members created in buildTop are still unset pointers. A constructor called
    // here must not touch those; SalesAnalysisPage comes after buildTop and has no such limit.
    new DocumentListsPage(*this, m_vi, m_dm, m_goods, m_reports, m_shell, m_parts);
    auto* top = make<QWidget>(PageControl, "TabSheet36");
    top->setToolTip(QStringLiteral("Преглед по интересни критеруми"));
    PageControl->addTab(top, QStringLiteral("Топ 100"));
    buildTop(top);
    new SalesAnalysisPage(*this, m_vi, m_goods, m_shell);
    // The reset handlers double as the source of the default values, so the starting state and the
    // state after a click on the label are the same.
    Label185Click();
    Label190Click();
    Label479Click();
    // The main form's opening of the window resets the number range.
    m_vi.installEventFilter(this);
}

// The registered callbacks capture this page and write to its boxes, so they are taken out of the
// longer-living goods module before the page is gone. A new callback added to pickRoutes needs its
// own erase here.
AnalysisPage::~AnalysisPage()
{
    m_goods.pickRoutes.partner.erase(kSupplierPick);
    m_goods.pickRoutes.partner.erase(kBuyerPick);
}

// Looks among the window's direct children, which works because the constructor passes the window
// as parent. Gives nullptr when the window has no such page.
AnalysisPage* AnalysisPage::of(goods::Tf_vi& vi)
{
    return vi.findChild<AnalysisPage*>(QString::fromLatin1(kPageName), Qt::FindDirectChildrenOnly);
}

void AnalysisPage::buildBoxes(QWidget* page)
{
    Label185 = ui::asCommand(make<ui::ClickLabel>(page, "Label185", QStringLiteral("Од")), QString(),
                             [this] { ui::guard([this] { Label185Click(); }); });
    MaskEdit1 = make<QLineEdit>(page, "MaskEdit1");
    MaskEdit2 = make<QLineEdit>(page, "MaskEdit2");
    Label190 = ui::asCommand(make<ui::ClickLabel>(page, "Label190", QStringLiteral("Налог")), QString(),
                             [this] { ui::guard([this] { Label190Click(); }); });
    Edit24 = make<QLineEdit>(page, "Edit24");
    Edit25 = make<QLineEdit>(page, "Edit25");
    Edit35 = make<QLineEdit>(page, "Edit35");
    for (QLineEdit* e : {MaskEdit1, MaskEdit2, Edit24, Edit25})
        e->setMaximumWidth(90);
    Edit35->setMaximumWidth(50);
    // Connected to textChanged and not to an edit by the user alone, so setText and clear on
    // Edit24 from code also run Edit24Change.
    connect(Edit24, &QLineEdit::textChanged, this, [this] { Edit24Change(); });
}

void AnalysisPage::buildLists(QWidget* page)
{
    // The click handler copies the member pointer h, since the helper and its arguments are gone
    // by the time a button is pressed. The handler must be a member without parameters that
    // returns nothing.
    auto button = [this, page](const char* name, const char* caption, void (AnalysisPage::*h)()) {
        auto* b = make<QPushButton>(page, name, QString::fromUtf8(caption));
        ui::onClick(b, [this, h] { (this->*h)(); });
        return b;
    };
    // These boxes get no signal connection here; the list handlers read their state at the moment
    // a button is pressed.
    auto box = [page](const char* name, const char* caption, bool ticked) {
        auto* c = make<QCheckBox>(page, name, QString::fromUtf8(caption));
        c->setChecked(ticked);
        return c;
    };
    Label479 = ui::asCommand(make<ui::ClickLabel>(page, "Label479", QStringLiteral("Од број")), QString(),
                             [this] { ui::guard([this] { Label479Click(); }); });
    Edit78 = make<QLineEdit>(page, "Edit78");
    Edit79 = make<QLineEdit>(page, "Edit79");
    for (QLineEdit* e : {Edit78, Edit79})
        e->setMaximumWidth(80);
    CheckBox80 = box("CheckBox80", "Excel", false);
    CheckBox35 = box("CheckBox35", "Фискални", false);
    CheckBox113 = box("CheckBox113", "Export to Transfer Fakturi", false);
    CheckBox37 = box("CheckBox37", "Неплатени во готово", true);
    CheckBox38 = box("CheckBox38", "Платени во готово", true);
    RadioButton15 = make<QRadioButton>(page, "RadioButton15", QStringLiteral("По прием број"));
    RadioButton16 = make<QRadioButton>(page, "RadioButton16", QStringLiteral("По откупна белешка"));
    RadioButton15->setChecked(true);
    Button126 = button("Button126", "Влезни фактури", &AnalysisPage::Button126Click);
    Button127 = button("Button127", "Излезни фактури", &AnalysisPage::Button127Click);
    Button151 = button("Button151", "Увоз", &AnalysisPage::Button151Click);
    Realizacija = button("Realizacija", "Realizacija", &AnalysisPage::RealizacijaClick);
    Button161 = button("Button161", "По артикли", &AnalysisPage::Button161Click);

    auto* grid = new QGridLayout(page);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(Label479);
    numbers->addWidget(Edit78);
    numbers->addWidget(new QLabel(QStringLiteral("До број"), page));
    numbers->addWidget(Edit79);
    numbers->addStretch(1);
    grid->addLayout(numbers, 0, 0, 1, 3);
    // The buttons and check boxes were created as children of the page. Adding them to a layout
    // installed on a group box makes Qt move them under that box, so each keeps a single owner.
    auto* invoices = make<QGroupBox>(page, "GroupBoxFakturi", QStringLiteral("Фактури по ДДВ стапки"));
    auto* inv = new QVBoxLayout(invoices);
    for (QWidget* w : std::initializer_list<QWidget*>{Button126, Button127, Button151, Realizacija})
        inv->addWidget(w);
    for (QWidget* w : {CheckBox80, CheckBox35, CheckBox113})
        inv->addWidget(w);
    inv->addStretch(1);
    grid->addWidget(invoices, 1, 0);
    auto* buyoff = make<QGroupBox>(page, "GroupBoxOtkup", QStringLiteral("Откуп по артикли"));
    auto* bo = new QVBoxLayout(buyoff);
    // Both radio buttons move to the same new parent and so go on excluding each other. The
    // handler therefore needs to ask RadioButton15 alone.
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox37, CheckBox38, RadioButton15, RadioButton16, Button161})
        bo->addWidget(w);
    bo->addStretch(1);
    grid->addWidget(buyoff, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
}

void AnalysisPage::buildTop(QWidget* page)
{
    auto radio = [this, page](const char* name, const char* caption, const char* hint) {
        auto* r = make<QRadioButton>(page, name, QString::fromUtf8(caption));
        if (hint)
            r->setToolTip(QString::fromUtf8(hint));
        // Uses clicked, which setChecked does not emit. That matters below: the defaults are
        // ticked before Timer7 is created, and deferRefresh would otherwise go through an unset
        // pointer. It also gives one signal per choice, where toggled would fire for the button
        // switched off as well.
        connect(r, &QRadioButton::clicked, this, [this] { deferRefresh(); });
        return r;
    };
    RadioButton9 = radio("RadioButton9", "Вредност на залиха",
                         "Вредност на позитивната залиха на магацин по набавна цена без ддв или во Продавница по "
                         "малопродажна цена со ддв");
    RadioButton10 = radio("RadioButton10", "Вредност на продажба", "Вредност на продажба на купувачи со ДДВ");
    RadioButton11 = radio("RadioButton11", "Разлика во цена", "Чиста разлика во цена при продажба без ДДВ");
    RadioButton14 = radio("RadioButton14", "Вредност на набавка", "Вредност на набавката од добавувач со ДДВ");
    RadioButton24 = radio("RadioButton24", "Залиха прод. по набав.", nullptr);
    RadioButton25 = radio("RadioButton25", "Залиха маг. по продажни", nullptr);
    RadioButton12 = radio("RadioButton12", "Артикли", nullptr);
    RadioButton13 = radio("RadioButton13", "Групи", nullptr);
    RadioButton5 = radio("RadioButton5", "120-220", nullptr);
    RadioButton6 = radio("RadioButton6", "121-221", nullptr);
    // Three groups of choices, each its own exclusive set.
    auto* measures = make<QGroupBox>(page, "GroupBoxMerka", QString());
    auto* grouping = make<QGroupBox>(page, "GroupBoxGrupi", QString());
    auto* origin = make<QGroupBox>(page, "GroupBoxPoteklo", QString());
    auto* ml = new QVBoxLayout(measures);
    for (QRadioButton* r : {RadioButton9, RadioButton10, RadioButton11, RadioButton14, RadioButton24, RadioButton25}) {
        // Qt makes radio buttons exclusive among those with the same parent, so the parent decides
        // which set a button belongs to. A new measure must be added to this list, to measure()
        // and to the loop in Label379Click.
        r->setParent(measures);
        ml->addWidget(r);
    }
    auto* gl = new QHBoxLayout(grouping);
    for (QRadioButton* r : {RadioButton12, RadioButton13}) {
        r->setParent(grouping);
        gl->addWidget(r);
    }
    auto* ol = new QHBoxLayout(origin);
    for (QRadioButton* r : {RadioButton5, RadioButton6}) {
        r->setParent(origin);
        ol->addWidget(r);
    }
    // Has to come after the reparenting. With all ten buttons still under the page, ticking
    // RadioButton12 would clear RadioButton9, and RadioButton5 would then clear RadioButton12.
    RadioButton9->setChecked(true);
    RadioButton12->setChecked(true);
    RadioButton5->setChecked(true);
    CheckBox36 = make<QCheckBox>(page, "CheckBox36", QStringLiteral("за период"));
    CheckBox36->setToolTip(QStringLiteral("Се користи периодот меѓу двете дати Од До"));
    connect(CheckBox36, &QCheckBox::clicked, this, [this] { deferRefresh(); });

    Edit89 = make<QLineEdit>(page, "Edit89");
    Edit90 = make<QLineEdit>(page, "Edit90");
    Edit91 = make<QLineEdit>(page, "Edit91");
    Edit92 = make<QLineEdit>(page, "Edit92");
    for (QLineEdit* e : {Edit89, Edit90})
        e->setMaximumWidth(60);
    // editingFinished comes on Enter and again when the box loses focus, so one search can produce
    // two calls. searchPartner copes with that by emptying the box before it does anything else.
    connect(Edit91, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit91Exit(); }); });
    connect(Edit92, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit92Exit(); }); });
    // The filter lets eventFilter see mouse presses in the two number boxes, for which QLineEdit
    // has no signal.
    Edit89->installEventFilter(this);
    Edit90->installEventFilter(this);
    Label520 = ui::asCommand(make<ui::ClickLabel>(page, "Label520", QStringLiteral("Доб.")), QString(),
                             [this] { Label520Click(); });
    Label521 = ui::asCommand(make<ui::ClickLabel>(page, "Label521", QStringLiteral("Куп.")), QString(),
                             [this] { Label521Click(); });
    Button162 = make<QPushButton>(page, "Button162", QStringLiteral("Рефреш"));
    ui::onClick(Button162, [this] { Button162Click(); });
    Label268 = make<QLabel>(page, "Label268", QStringLiteral("Збир"));
    Label268->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label268->setMinimumWidth(110);
    Label379 = ui::asCommand(make<ui::ClickLabel>(page, "Label379", QStringLiteral("Excel")), QString(),
                             [this] { ui::guard([this] { Label379Click(); }); });

    DBGrid91 = make<ui::DBGrid>(page, "DBGrid91");
    DBGrid91->setReadOnly(true);
    DBGrid91->setDataSource(&m_goods.DQmag);
    DBGrid91->addColumns({{"mag", "Магацин", 60}, {"mag_opis", "Име на магацинот", 160}});
    // The clicked row is not passed on. The refresh reads the warehouse from the current row of
    // m_goods.Qmag when the timer fires.
    DBGrid91->onCellClick = [this](int) { deferRefresh(); };
    DBGrid91->onTitleClick = [this](int) { deferRefresh(); };
    DBGrid92 = make<ui::DBGrid>(page, "DBGrid92");
    DBGrid92->setReadOnly(true);
    DBGrid92->setDataSource(&m_dm.analyses.DMQvlezizlez1);
    DBGrid92->addColumns({{"grupa_opis", "Група", 110},
                          {"itemno", "Шифра", 80},
                          {"opis_item", "Име на артиклот", 230},
                          {"em", "ем", 35},
                          {"ksaldo", "Количина", 80, false, "#,##0.000"},
                          {"cena", "Цена", 70, false, "#,##0"},
                          {"saldo", "Вредност", 90, false, "#,##0"},
                          {"procent", "%", 50, false, "#0.00"},
                          {"brend", "Бренд", 60},
                          {"pobaruva", "Набавна", 90, false, "#,##0"}});
    DBGrid92->onCellClick = [this](int) { ui::guard([this] { DBGrid92CellClick(); }); };

    // A single shot of 200 ms gathers quick successive clicks into one run of the list. It must
    // exist before the user can click a choice, since deferRefresh uses it unchecked.
    Timer7 = new QTimer(this);
    Timer7->setObjectName(QStringLiteral("Timer7"));
    Timer7->setSingleShot(true);
    Timer7->setInterval(200);
    connect(Timer7, &QTimer::timeout, this, [this] { ui::guard([this] { Timer7Timer(); }); });

    // Each callback copies the number of the ledger's current partner into its box. Setting the
    // text does not start Timer7, so the list follows at the next refresh.
    m_goods.pickRoutes.partner[kSupplierPick] = [this] { Edit89->setText(QString::number(m_parts.ledger->currentFirma())); };
    m_goods.pickRoutes.partner[kBuyerPick] = [this] { Edit90->setText(QString::number(m_parts.ledger->currentFirma())); };

    auto* grid = new QGridLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(DBGrid91, 1);
    left->addWidget(measures);
    left->addWidget(grouping);
    left->addWidget(origin);
    left->addWidget(CheckBox36);
    auto* partners = new QGridLayout;
    partners->addWidget(Label520, 0, 0);
    partners->addWidget(Edit89, 0, 1);
    partners->addWidget(Edit91, 0, 2);
    partners->addWidget(Label521, 1, 0);
    partners->addWidget(Edit90, 1, 1);
    partners->addWidget(Edit92, 1, 2);
    left->addLayout(partners);
    grid->addLayout(left, 0, 0);
    auto* right = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(Button162);
    head->addWidget(Label379);
    head->addStretch(1);
    head->addWidget(new QLabel(QStringLiteral("Збир"), page));
    head->addWidget(Label268);
    right->addLayout(head);
    right->addWidget(DBGrid92, 1);
    grid->addLayout(right, 0, 1);
    grid->setColumnStretch(1, 1);
}

void AnalysisPage::status(const QString& t) { showStatusNow(m_vi.StatusBar1, t); }

// The values are given by position in the order of the struct's fields. All are strings, so a
// swapped pair would compile and quietly filter by the wrong box. Just the two dates are trimmed
// here; the rest goes on as typed.
AnalysisBoxes AnalysisPage::boxes() const
{
    return {MaskEdit1->text().trimmed(), MaskEdit2->text().trimmed(), Edit24->text(), Edit25->text(),
            Edit35->text(), Edit78->text(), Edit79->text()};
}

// Shows the message itself when the boxes give no range, so callers simply return on an empty
// result and must not report it again.
std::optional<goods::InvoiceRange> AnalysisPage::range()
{
    std::optional<goods::InvoiceRange> r = analysisRange(boxes());
    if (!r)
        ui::dialogs().message(QStringLiteral("Невалиден датум !"));
    return r;
}

void AnalysisPage::Label185Click()
{
    // A working year of zero or less falls back to the current calendar year. With godina 2024 the
    // boxes become 1 January 2024 and 31 December 2024.
    const int godina = m_shell.scope().godina > 0 ? m_shell.scope().godina : QDate::currentDate().year();
    MaskEdit1->setText(core::dateText(QDate(godina, 1, 1)));
    MaskEdit2->setText(core::dateText(QDate(godina, 12, 31)));
}

void AnalysisPage::Label190Click()
{
    // The order matters: clearing a filled Edit24 runs Edit24Change at once, which overwrites
    // Edit25. The upper bound is therefore written afterwards, or it would be lost.
    Edit24->clear();
    Edit25->setText(QStringLiteral("99-99999"));
}

// Copies the lower voucher bound into the upper one on each change, so a wider range is entered by
// filling Edit24 first and Edit25 after it.
void AnalysisPage::Edit24Change()
{
    const QString latin = core::mb_en2(Edit24->text());
    // Text that changes in conversion is written back, which calls this method again from inside
    // setText; the inner call finds no difference and fills Edit25, and the outer one returns.
    // This relies on mb_en2 leaving its own output unchanged, otherwise the calls would not end.
    if (latin != Edit24->text()) {
        Edit24->setText(latin);   // comes back here with the Latin text
        return;
    }
    Edit25->setText(latin);
}

void AnalysisPage::Label479Click()
{
    Edit78->setText(QStringLiteral("0"));
    Edit79->setText(QStringLiteral("99999999"));
}

void AnalysisPage::preview(const char* layout, const QString& alias, data::Dataset& rows, const QString& opis1)
{
    // Without the report form the preview is skipped silently. The callers have opened their query
    // by then and still go on to the workbook export.
    if (!ledger::f_reps)
        return;
    ledger::f_reps->showPreview(
        analysisListReport(m_goods.connection(), m_shell.session(), *ledger::f_reps, layout, alias, rows, opis1),
        QString::fromLatin1(layout));
}

void AnalysisPage::Button126Click()
{
    const std::optional<goods::InvoiceRange> r = range();
    if (!r)
        return;
    goods::Dm1GoodsInvoices& inv = *m_parts.invoices;
    // Opens the queries for the range first, because the counts, the preview and the workbook
    // below all read them. With 3 rows in Qvlezni_fm and 17 in Qvlezni_f the status reads "3 /
    // 17".
    inv.openIncoming(*r);
    status(QString::number(inv.Qvlezni_fm.recordCount()) + QStringLiteral(" / ")
           + QString::number(inv.Qvlezni_f.recordCount()));
    const AnalysisBoxes b = boxes();
    preview("frxRQvlezni_f", QStringLiteral("vlezni"), inv.Qvlezni_f, listHeader(b, *r, QStringLiteral(" ")));
    if (CheckBox80->isChecked()) {
        // Shown before the export starts, then replaced by the text that the export function
        // returns.
        status(QStringLiteral("Експорт во ексцел фајл"));
        status(incomingInvoicesWorkbook(inv.Qvlezni_f, b, translated));
    }
}

void AnalysisPage::Button127Click()
{
    const std::optional<goods::InvoiceRange> r = range();
    if (!r)
        return;
    goods::Dm1GoodsInvoices& inv = *m_parts.invoices;
    inv.openOutgoing(*r, CheckBox35->isChecked());
    status(QString::number(inv.Qizlezni_fm.recordCount()) + QStringLiteral(" / ")
           + QString::number(inv.Qizlezni_f.recordCount()));
    const AnalysisBoxes b = boxes();
    preview("frxRQizlezni_f", QStringLiteral("izlezni"), inv.Qizlezni_f, listHeader(b, *r, QStringLiteral(" ")));
    if (CheckBox80->isChecked()) {
        status(QStringLiteral("Експорт во ексцел фајл"));
        status(outgoingInvoicesWorkbook(inv.Qizlezni_f, b, translated));
    }
    // Independent of the Excel box: with both ticked, one press writes both workbooks from the
    // same open rows, and the status of this second one stays on view.
    if (CheckBox113->isChecked()) {
        const QString templatePath = transferTemplatePath();
        // An empty result is answered with a message that names the template path, so the user
        // learns which file has to be there.
        const std::optional<QString> written = transferWorkbook(inv.Qizlezni_f, templatePath);
        if (!written)
            ui::dialogs().message(QStringLiteral("Потребен е фајлот ") + templatePath);
        else
            status(*written);
    }
}

void AnalysisPage::Button151Click()
{
    const std::optional<goods::InvoiceRange> r = range();
    if (!r)
        return;
    // A reference to the member query, so the rows that openImports loads are seen through q
    // without fetching it again. Of the three export and filter boxes on this tab, CheckBox80
    // alone is read here.
    data::Query& q = m_dm.analyses.Quvoz_an;
    m_dm.analyses.openImports(*r);
    status(QString::number(q.recordCount()));
    const AnalysisBoxes b = boxes();
    preview("frxRQuvoz_an", QStringLiteral("uvoz"), q, listHeader(b, *r, QStringLiteral("  ")));
    if (CheckBox80->isChecked()) {
        status(QStringLiteral("Експорт во ексцел фајл"));
        status(importsWorkbook(q, b, translated));
    }
}

// Ends with the preview; the Excel box has no effect on this list.
void AnalysisPage::RealizacijaClick()
{
    const std::optional<goods::InvoiceRange> r = range();
    if (!r)
        return;
    data::Query& q = m_dm.analyses.Qizlezni_f2;
    m_dm.analyses.openRealisation(*r);
    status(QString::number(q.recordCount()));
    preview("frxRQizlezni_f2", QStringLiteral("realizacija"), q, listHeader(boxes(), *r, QStringLiteral(" ")));
}

void AnalysisPage::Button161Click()
{
    const std::optional<goods::InvoiceRange> r = range();
    if (!r)
        return;
    // The two ticks are turned into the pair of parameters ne and da, which both queries below
    // receive unchanged.
    const BuyOffFlags flags = buyOffFlags(CheckBox37->isChecked(), CheckBox38->isChecked());
    // Set before the queries are reopened, so that whatever consults it during loading sees the
    // choice made for this press.
    m_reports.poPriemBroj = RadioButton15->isChecked();
    // Both queries get identical parameters and so describe the same selection. Of the range just
    // the two dates are passed on, which is why the heading below is made of the dates alone and
    // not by listHeader.
    for (data::Query* q : {&m_reports.Qotkup_otkb, &m_reports.Qotkup_items})
        data::reopen(*q, {{"kcg", m_shell.scope().kcg()}, {"d1", r->d1}, {"d2", r->d2}, {"ne", flags.ne}, {"da", flags.da}});
    status(QString::number(m_reports.Qotkup_items.recordCount()));
    const AnalysisBoxes b = boxes();
    preview("frxRQotkup_items", QStringLiteral("otkup"), m_reports.Qotkup_items,
            b.maskEdit1 + QStringLiteral("  ") + b.maskEdit2);
}

// ------------------------------------------------------------------ top list

void AnalysisPage::deferRefresh()
{
    // A running timer is left alone, not restarted, so steady clicking cannot put the refresh off.
    // Clicks at 0, 50 and 150 ms share the run at 200 ms, and it uses the last state because the
    // choices are read then; a click at 250 ms starts a new wait.
    if (!Timer7->isActive())
        Timer7->start();
}

void AnalysisPage::Timer7Timer()
{
    // A single-shot timer has already stopped when its timeout arrives. The call matters when this
    // method is invoked directly while a wait is pending, as it then drops the second run.
    Timer7->stop();
    Button162Click();
}

// Tests five of the six measure buttons and takes stock value for the rest, so RadioButton9, the
// default, needs no test of its own.
TopMeasure AnalysisPage::measure() const
{
    if (RadioButton10->isChecked())
        return TopMeasure::SalesValue;
    if (RadioButton11->isChecked())
        return TopMeasure::PriceDifference;
    if (RadioButton14->isChecked())
        return TopMeasure::PurchaseValue;
    if (RadioButton24->isChecked())
        return TopMeasure::ShopStockAtCost;
    if (RadioButton25->isChecked())
        return TopMeasure::StockAtSelling;
    return TopMeasure::StockValue;
}

void AnalysisPage::Button162Click()
{
    // Counted on entry, so a refresh that stops at an invalid date is included.
    ++m_refreshes;
    status(QStringLiteral("Se presmetuva..."));
    TopChoice choice;
    choice.measure = measure();
    choice.byGroups = RadioButton13->isChecked();
    choice.foreign = RadioButton6->isChecked();
    choice.supplier = partnerBox(Edit89->text());
    choice.buyer = partnerBox(Edit90->text());
    // With the tick the period comes from the shared date boxes, and one bad date ends the refresh
    // before the table is emptied, leaving the previous list in place. Without it the whole
    // working year is taken: godina 2024 gives 1 January to 31 December 2024, whatever the boxes
    // say.
    if (CheckBox36->isChecked()) {
        choice.d1 = analysisDate(MaskEdit1->text());
        choice.d2 = analysisDate(MaskEdit2->text());
        if (!choice.d1.isValid() || !choice.d2.isValid()) {
            ui::dialogs().message(QStringLiteral("Невалиден датум !"));
            return;
        }
    } else {
        const int godina = m_shell.scope().godina;
        choice.d1 = QDate(godina, 1, 1);
        choice.d2 = QDate(godina, 12, 31);
    }
    TopWarehouse wh;
    data::Dataset& mag = m_goods.Qmag;
    // With the warehouse query closed or empty, wh.mag stays blank. That blank is the sign further
    // down to skip the calculation.
    if (mag.isActive() && !mag.isEmpty()) {
        wh.mag = text(mag, "mag").trimmed();
        wh.vid = text(mag, "vid").trimmed();
        wh.cgrupa = text(mag, "cgrupa").trimmed();
        wh.procm = F(mag, "procm")->asCurrency();
    }
    data::MemTable& M = m_goods.Mvlezizlez;
    // Emptied even when no warehouse is selected, so that the rows of the earlier warehouse do not
    // stay under a new total.
    M.emptyTable();
    core::Currency total;
    // The list object is kept for later refreshes. dm3() is therefore called once, while dm6() is
    // called at each price lookup; both functions must be set before the first refresh, as calling
    // an empty std::function throws. Capturing this is sound because the page owns m_top.
    if (!m_top)
        // DM3 and DM6 come after the window: the list is made on first use.
        m_top = std::make_unique<TopList>(
            m_reports, m_dm.analyses, m_parts.dm3(), [this](const QString& mag, const QDate& d2) -> data::Query& {
                data::Query& q = m_parts.dm6().Q_nabp1;
                // Each lookup reopens the one shared query and returns a reference to it, so a
                // caller must finish with the rows of one warehouse and date before asking for the
                // next.
                data::reopen(q, {{"kcg", m_shell.scope().kcg()}, {"mag", mag}, {"d2", d2}});
                return q;
            });
    if (!wh.mag.isEmpty())
        total = m_top->run(m_shell.scope(), wh, choice, M);
    data::MemQuery& view = m_dm.analyses.MQvlezizlez1;
    // Closed and opened again after the table has been refilled, so that the grid shows the rows
    // of this run. The total beside it is the value returned by the run, not a sum over the view.
    view.close();
    view.open();
    Label268->setText(core::formatFloat(QStringLiteral("#,##0"), total));
    DBGrid92->viewport()->update();
    status(QStringLiteral("Ok"));
}

void AnalysisPage::searchPartner(QLineEdit* box, int mode)
{
    // The text is saved before the box is cleared. When the message or the partner list takes the
    // focus, editingFinished can fire once more; it then finds an empty box and leaves here.
    const QString typed = box->text().trimmed();
    box->clear();
    if (typed.isEmpty() || !m_parts.ledger)
        return;
    const ledger::SearchOutcome out = ledger::searchPartner(m_shell, *m_parts.ledger, typed);
    const ledger::PartnerHit hit = ledger::partnerHit(out, *m_parts.ledger, ledger::OneHit::Listed);
    // A hit by number is finished at this point, with neither list nor message.
    if (hit.byNumber)
        return;
    if (hit.kind == ledger::PartnerHit::Choice) {
        // The mode has to be set before the list is shown, since it identifies the box that asked.
        // This method does not wait for a number; the choice comes back later through the callback
        // registered under the same mode.
        m_goods.kadebaraj = mode;
        m_vi.showPartnerList();
    } else {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
    }
}

void AnalysisPage::Edit91Exit() { searchPartner(Edit91, kSupplierPick); }
void AnalysisPage::Edit92Exit() { searchPartner(Edit92, kBuyerPick); }
// Clears the number without starting a refresh, so the list on screen keeps the old filter until
// the next run.
void AnalysisPage::Label520Click() { Edit89->clear(); }
void AnalysisPage::Label521Click() { Edit90->clear(); }

void AnalysisPage::DBGrid92CellClick()
{
    data::MemQuery& view = m_dm.analyses.MQvlezizlez1;
    // A click on a grid without rows has no item to pass on, and the window keeps the one it has.
    if (!view.isActive() || view.isEmpty())
        return;
    m_vi.set_itemno(text(view, "itemno"));
}

void AnalysisPage::Label379Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    // Starts from the default button and lets a ticked one replace it, in step with the fallback
    // in measure(). The pointer is thus never null when its caption goes into the workbook.
    const QRadioButton* chosen = RadioButton9;
    for (QRadioButton* r : {RadioButton10, RadioButton11, RadioButton14, RadioButton24, RadioButton25})
        if (r->isChecked())
            chosen = r;
    // Stays an empty function for the other measures, so topListWorkbook has to test it before
    // calling it.
    std::function<QList<core::Currency>(const QString&)> prices;
    if (RadioButton25->isChecked())
        prices = [this](const QString& itemno) {
            // Sets the part first, because the six prices are then read from the current row of
            // Qparts. They are returned in the fixed order cena0 to cena5. As a side effect the
            // export moves the shared parts query.
            m_goods.postaviPart(itemno);
            QList<core::Currency> out;
            for (const char* f : {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"})
                out << F(m_goods.Qparts, f)->asCurrency();
            return out;
        };
    data::MemQuery& view = m_dm.analyses.MQvlezizlez1;
    // Lets the export work before the first refresh, when nothing has opened the view yet.
    if (!view.isActive())
        view.open();
    status(topListWorkbook(view, chosen->text(), MaskEdit1->text(), MaskEdit2->text(),
                           translated, prices));
}

bool AnalysisPage::eventFilter(QObject* watched, QEvent* event)
{
    // Runs on each Show of the window, so a number range typed earlier is lost when the window is
    // opened again; the dates and vouchers are kept.
    if (watched == &m_vi && event->type() == QEvent::Show)
        Label479Click();
    // The cast is valid because watched has just been compared with the two line edits. The event
    // is not consumed: the base class returns false, so the box still receives the press and
    // places its cursor.
    if ((watched == Edit89 || watched == Edit90) && event->type() == QEvent::MouseButtonPress)
        ui::guard([this, watched] { m_goods.postavi_firma(partnerBox(static_cast<QLineEdit*>(watched)->text())); });
    return QObject::eventFilter(watched, event);
}

} // namespace kovra::stockreports
