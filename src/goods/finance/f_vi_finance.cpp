// Page 5 of the material-records window: partner accounts kept outside the
// ledger, the direct charges and a partner's goods documents.

#include "goods/finance/f_vi_finance.h"
#include "goods/dm1_goods.h"
#include "goods/finance/finance_print.h"

#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/findok.h"
#include "ledger/masters/lookups.h"
#include "ledger/openitems/dm1_openitems.h"
#include "report/exports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QDir>

namespace kovra::goods {

namespace {

// The fixed name under which Label263Click writes the card before attaching it to the mail.
const QString kMailFile = QStringLiteral("Finansiska karticka.pdf");

// Rounds to whole units and groups the digits the English way whatever the user's locale, so
// 1234567 shows as 1,234,567. The totals lose their decimals here, while the grid columns keep
// two.
QString wholeText(core::Currency c)
{
    return QLocale(QLocale::English).toString(qlonglong(c.roundToUnits()));
}

// Gives an empty translator while the main window or its translation part doesn't exist, so a
// print can be asked for at that stage too. The layout name passed here is the one its caller also
// gives to openPreview, except for the mailed card, which has no preview.
report::Translator translatorFor(const char* layout)
{
    if (shell::Glaven0 && shell::Glaven0->translation)
        return shell::Glaven0->translation->izberi_jazik3(QString::fromLatin1(layout));
    return {};
}

} // namespace

// Builds the three sub-pages first and connects the class buttons and the page change afterwards,
// because Button61Click writes to labels and grids that buildPartner creates. The window is the
// QObject parent and so destroys the tab; the other modules are held by reference and have to
// outlive it.
OtherFinanceTab::OtherFinanceTab(Tf_vi& vi, Dm1GoodsFinance& finance, Dm1Goods& goods, ledger::Dm1Findok& findok,
                                 ledger::Dm1OpenItems& openitems, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                                 ledger::Dm1Ledger& ledger)
    : QObject(&vi), m_vi(vi), m_finance(finance), m_goods(goods), m_findok(findok), m_openitems(openitems),
      m_shell(shell), m_clients(clients), m_ledger(ledger)
{
    setObjectName(QStringLiteral("OtherFinanceTab"));
    auto* title = create<QLabel>("LabelOtherFinance", QStringLiteral("Вонбилансна финансиска евиденција"));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    PageControl5 = create<QTabWidget>("PageControl5");
    QWidget* pages[3];
    const char* captions[] = {"За 1 фирма", "Директно задолжување", "Материјали"};
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget(PageControl5);
        PageControl5->addTab(pages[i], QString::fromUtf8(captions[i]));
    }
    rbr = create<QRadioButton>("rbr", QStringLiteral("Редовни"));
    rbg = create<QRadioButton>("rbg", QStringLiteral("Готовински"));
    // Ticked before toggled is connected further down, so that building the page doesn't start a
    // refresh.
    rbr->setChecked(true);

    // Takes over the box layout the page already has; a page without a layout gets a vertical one.
    auto* layout = qobject_cast<QBoxLayout*>(m_vi.TabSheet1->layout());
    if (!layout)
        layout = new QVBoxLayout(m_vi.TabSheet1);
    ui::Box page(layout);
    page.row().add(title).add(rbr).add(rbg).stretch();
    page.add(PageControl5, 1);

    buildPartner(pages[kSubPartner]);
    buildDirect(pages[kSubDirect]);
    buildMaterials(pages[kSubMaterials]);

    for (QRadioButton* b : {rbr, rbg})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching between the two buttons emits toggled twice, once for the button going off
            // and once for the one going on. Reacting only to the latter gives one refresh per
            // switch.
            if (on)
                ui::guard([this] { Button61Click(); });
        });
    // Entering the page refreshes the partner's card.
    connect(m_vi.PG1, &QTabWidget::currentChanged, this, [this](int index) {
        // currentChanged reports a move to whichever page, so the index test keeps the card from
        // being queried when the user goes elsewhere.
        if (index == Tf_vi::PageOtherFinance)
            ui::guard([this] { Button61Click(); });
    });
    // The keys are the codes that searchPartner and DBGrid47ColExit put into kadebaraj before they
    // open the partner list. 4 refreshes the card, 21 the materials, and 7 writes the chosen
    // partner into the current direct-charge line. Each function captures this tab, so a code
    // added here must be erased in the destructor as well.
    m_goods.pickRoutes.partner[4] = [this] { Button61Click(); };
    m_goods.pickRoutes.partner[21] = [this] { Button74Click(); };
    // The partner goes into the row that is current when the route runs. With no open row, or when
    // editing can't be started, nothing is written.
    m_goods.pickRoutes.partner[7] = [this] {
        data::Query& q = m_findok.Qfin2;
        if (!q.isActive() || q.isEmpty())
            return;
        if (!data::startEdit(q))
            return;
        q.fieldByName(QStringLiteral("firma"))->setAsInteger(m_ledger.currentFirma());
        q.post();
    };
}

// The routes live in m_goods and capture this tab. Left there, they would call into a destroyed
// object on the next pick, so the same three codes the constructor set are removed.
OtherFinanceTab::~OtherFinanceTab()
{
    for (int code : {4, 7, 21})
        m_goods.pickRoutes.partner.erase(code);
}

// Lays out the search and totals row, the two card grids and the row of overview commands. The
// overview grid at the bottom stays hidden until overview() shows it.
void OtherFinanceTab::buildPartner(QWidget* page)
{
    CheckBox71 = create<QCheckBox>("CheckBox71", QStringLiteral("Без нули"));
    // Set before the connection below, since the refresh would write to Label134 to Label136,
    // which are created further down.
    CheckBox71->setChecked(true);
    connect(CheckBox71, &QCheckBox::toggled, this, [this] { ui::guard([this] { Button61Click(); }); });
    Edit14 = create<QLineEdit>("Edit14");
    Edit14->setMaximumWidth(160);
    // Qt emits editingFinished on Enter and again when focus leaves the box, so Edit14Exit can run
    // without a button being pressed.
    connect(Edit14, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit14Exit(); }); });
    Button61 = create<QPushButton>("Button61", QStringLiteral("Освежи"));
    ui::onClick(Button61, [this] { Button61Click(); });
    // The balance caption is also a command: clicking it calls settleBalance for the partner
    // shown, so it does more than redisplay the figure.
    Label133 = ui::asCommand(create<ui::ClickLabel>("Label133", QStringLiteral("Состојба:")), {}, [this] { Label133Click(); });
    Label133->setToolTip(QStringLiteral("Раскнижување на плаќањето."));
    Label134 = create<QLabel>("Label134");
    Label135 = create<QLabel>("Label135");
    Label136 = create<QLabel>("Label136");
    Label134->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));

    DBGrid38 = create<ui::DBGrid>("DBGrid38");
    DBGrid38->setDataSource(&m_findok.DQfindir);
    DBGrid38->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid38->addColumn(QStringLiteral("dval"), QStringLiteral("Вал."), 40);
    DBGrid38->addColumn(QStringLiteral("opis"), QStringLiteral("Опис"), 200);
    DBGrid38->addColumn(QStringLiteral("dolguva_f"), QStringLiteral("Должи"), 90).setFormat(QStringLiteral("#,##0.00"));
    DBGrid38->addColumn(QStringLiteral("pobaruva_f"), QStringLiteral("Побарува"), 90).setFormat(QStringLiteral("#,##0.00"));

    DBGrid39 = create<ui::DBGrid>("DBGrid39");
    DBGrid39->setDataSource(&m_finance.DQfinkart);
    DBGrid39->setReadOnly(true);
    DBGrid39->addColumns({{"data", "Дата", 75}, {"dok", "Док.", 45}, {"broj", "Број", 50}, {"mag", "Маг.", 40},
                          {"dval", "Вал.", 40}, {"opis", "Опис", 200}, {"dolguva_f", "Должи", 90, false, "#,##0.00"},
                          {"pobaruva_f", "Побарува", 90, false, "#,##0.00"}});
    DBGrid39->onDblClick = [this] { DBGrid39DblClick(); };
    // Rows without amounts in blue, negative amounts in red.
    DBGrid39->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // Counted from zero, columns 6 and 7 are dolguva_f and pobaruva_f. A column added in front
        // of them in addColumns above has to move this limit too.
        if (col < 6)
            return;
        const double d = DBGrid39->valueAt(row, QStringLiteral("dolguva_f")).toDouble();
        const double p = DBGrid39->valueAt(row, QStringLiteral("pobaruva_f")).toDouble();
        // Both amounts decide the colour of both cells: 0 and 0 turn blue, -50 and 0 turn both
        // red, 120 and 0 keep the normal colour. The zero test comes first, but the two cases
        // can't overlap.
        if (d == 0 && p == 0)
            s.foreground = Qt::blue;
        else if (d < 0 || p < 0)
            s.foreground = Qt::red;
    };

    Button62 = create<QPushButton>("Button62", QStringLiteral("Картица за коминтент"));
    ui::onClick(Button62, [this] { Button62Click(); });
    Label263 = ui::asCommand(create<ui::ClickLabel>("Label263", QStringLiteral("e-mail")), {}, [this] { Label263Click(); });
    Label263->setToolTip(QStringLiteral("Картицата по е-пошта"));

    MaskEdit4 = create<QLineEdit>("MaskEdit4", core::dateText(QDate::currentDate()));
    MaskEdit4->setMaximumWidth(90);
    Button63 = create<QPushButton>("Button63", QStringLiteral("Преглед на побарувања"));
    Button64 = create<QPushButton>("Button64", QStringLiteral("Преглед на обврски"));
    ui::onClick(Button63, [this] { overview(true); });
    ui::onClick(Button64, [this] { overview(false); });
    CheckBox9 = create<QCheckBox>("CheckBox9", QStringLiteral("екран/принт"));
    // Unticking puts the on-screen overview away at once. Ticking shows nothing by itself; the
    // setting is read by the next overview().
    connect(CheckBox9, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            DBGrid40->setVisible(false);
    });
    Button132 = create<QPushButton>("Button132", QStringLiteral("Неплатени побарувања"));
    Button133 = create<QPushButton>("Button133", QStringLiteral("Неплатени обврски"));
    ui::onClick(Button132, [this] { unpaid(true); });
    ui::onClick(Button133, [this] { unpaid(false); });
    Label233 = ui::asCommand(create<ui::ClickLabel>("Label233", QStringLiteral("Р+Г")), {}, [this] { Label233Click(); });
    Label233->setToolTip(QStringLiteral("Преглед на Редовни и Готовински"));

    // Filled by balanceOverview through Misp3. A click on a row selects that partner, and a click
    // on a column title closes the grid.
    DBGrid40 = create<ui::DBGrid>("DBGrid40");
    DBGrid40->setDataSource(&m_openitems.DMisp3);
    DBGrid40->setReadOnly(true);
    DBGrid40->addColumns({{"firma", "Фирма", 50}, {"imefirma", "Назив", 220}, {"mestofirma", "Место", 110},
                          {"fir_tel1", "Телефон", 100}, {"iznosfak", "Салдо", 100, false, "#,##0"}});
    DBGrid40->onCellClick = [this](int) { DBGrid40CellClick(); };
    DBGrid40->onTitleClick = [this](int) { DBGrid40->setVisible(false); };
    DBGrid40->setVisible(false);

    ui::Box box = ui::Box::vertical(page);
    box.row()
        .labelled(QStringLiteral("Барај"), Edit14)
        .add(Button61)
        .add(CheckBox71)
        .add(Label133)
        .add(Label134)
        .labelled(QStringLiteral("Должи"), Label135)
        .labelled(QStringLiteral("Побарува"), Label136)
        .stretch()
        .add(Button62)
        .add(Label263);
    box.row().add(DBGrid38, 2).add(DBGrid39, 3);
    box.row()
        .labelled(QStringLiteral("На ден"), MaskEdit4)
        .add(Button63)
        .add(Button64)
        .add(CheckBox9)
        .add(Button132)
        .add(Button133)
        .add(Label233)
        .stretch();
    box.add(DBGrid40, 1);
}

// The three grids run from left to right: the kind chosen in DBGrid45 decides which days openFin1
// loads into DBGrid46, and DBGrid47 holds the lines, where a partner can be searched for and
// entered.
void OtherFinanceTab::buildDirect(QWidget* page)
{
    DBGrid45 = create<ui::DBGrid>("DBGrid45");
    DBGrid45->setDataSource(&m_goods.DQdok_fin);
    DBGrid45->setReadOnly(true);
    DBGrid45->addColumn(QStringLiteral("dok"), QStringLiteral("Вид"), 50);
    DBGrid45->addColumn(QStringLiteral("dok_opis"), QStringLiteral("Опис"), 150);
    // Moving by keyboard or reopening the query changes the current row without a click, hence the
    // signal. The click handler below covers a click on the row that is already current, where the
    // row doesn't change.
    connect(&m_goods.Qdok_fin, &data::Dataset::currentChanged, this, [this] { ui::guard([this] { DBGrid45RowChanged(); }); });
    DBGrid45->onCellClick = [this](int) { DBGrid45RowChanged(); };

    DBGrid46 = create<ui::DBGrid>("DBGrid46");
    DBGrid46->setDataSource(&m_findok.DQfin1);
    DBGrid46->setReadOnly(true);
    DBGrid46->addColumn(QStringLiteral("data"), QStringLiteral("Дата"), 75);
    DBGrid46->addColumn(QStringLiteral("kolku"), QStringLiteral("#"), 35);
    DBGrid46->addColumn(QStringLiteral("dolguva_f"), QStringLiteral("Должи"), 90).setFormat(QStringLiteral("#,##0.00"));
    DBGrid46->addColumn(QStringLiteral("pobaruva_f"), QStringLiteral("Побарува"), 90).setFormat(QStringLiteral("#,##0.00"));

    // Columns 1 and 6..9 follow the kind's view (vidlivost7).
    DBGrid47 = create<ui::DBGrid>("DBGrid47");
    DBGrid47->setDataSource(&m_findok.DQfin2);
    // The order matters beyond the looks: DBGrid47ColExit recognises the search column ECD by its
    // position, index 2.
    DBGrid47->addColumns({{"firma", "Фирма", 50},
                          {"dval", "Вал.", 40},
                          {"ECD", "Барај", 90},
                          {"fir_ime", "Назив", 180, true},
                          {"opis", "Опис", 180},
                          {"dolguva_f", "Должи", 90, false, "#,##0.00"},
                          {"vkup1", "Вкупно 18%", 90, false, "#,##0.00"},
                          {"osn1", "Основа 18%", 90, false, "#,##0.00"},
                          {"vkup2", "Вкупно 5%", 90, false, "#,##0.00"},
                          {"osn2", "Основа 5%", 90, false, "#,##0.00"},
                          {"pobaruva_f", "Побарува", 90, false, "#,##0.00"}});
    DBGrid47->onCellClick = [this](int) { DBGrid47CellClick(); };
    DBGrid47->onColExit = [this] { DBGrid47ColExit(); };

    ui::Box box = ui::Box::horizontal(page);
    box.add(DBGrid45, 1).add(DBGrid46, 1).add(DBGrid47, 4);
}

// The filter boxes made here are read again at each refresh by Button74Click, and the two Excel
// exports take their dates from the same boxes. No query is opened while the page is being built.
void OtherFinanceTab::buildMaterials(QWidget* page)
{
    RadioButton3 = new QRadioButton(QStringLiteral("Влез"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton4 = new QRadioButton(QStringLiteral("Излез"));
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    // Outgoing documents are the starting choice, set before the connections so that no refresh
    // runs while the boxes below don't exist yet.
    RadioButton4->setChecked(true);
    for (QRadioButton* b : {RadioButton3, RadioButton4})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ui::guard([this] { Button74Click(); });
        });
    // The period starts as the whole year of the session: godina 2023 gives 1 January to 31
    // December 2023. A session without a year, godina 0, falls back to the current calendar year.
    const int year = m_shell.scope().godina > 0 ? m_shell.scope().godina : QDate::currentDate().year();
    me8 = create<QLineEdit>("me8", core::dateText(QDate(year, 1, 1)));
    me9 = create<QLineEdit>("me9", core::dateText(QDate(year, 12, 31)));
    Edit72 = create<QLineEdit>("Edit72");
    Edit36 = create<QLineEdit>("Edit36");
    for (QLineEdit* e : {me8, me9, Edit72})
        e->setMaximumWidth(90);
    Edit36->setMaximumWidth(160);
    connect(Edit36, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { Edit36Exit(); }); });
    Button74 = create<QPushButton>("Button74", QStringLiteral("Рефреш"));
    ui::onClick(Button74, [this] { Button74Click(); });
    Label447 = create<QLabel>("Label447");
    Label499 = create<QLabel>("Label499");

    DBGrid51 = create<ui::DBGrid>("DBGrid51");
    DBGrid51->setDataSource(&m_goods.DQmat_vi);
    DBGrid51->setReadOnly(true);
    DBGrid51->addColumns({{"data", "Дата", 75},
                          {"dok_opis", "Документ", 100},
                          {"broj", "Број", 45},
                          {"faktura", "Фактура", 90},
                          {"itemno", "Артикал", 80},
                          {"opis3", "Опис", 200},
                          {"em", "ЕМ", 35},
                          {"kol0", "Количина", 70, false, "#,##0.00"},
                          {"cena01", "Цена без ддв", 80, false, "#,##0.00"},
                          {"iznos01", "Изн.без ддв", 85, false, "#,##0.00"},
                          {"cena02", "Цена со ддв", 80, false, "#,##0.00"},
                          {"iznos02", "Изн.со ддв", 85, false, "#,##0.00"},
                          {"mag", "Маг.", 40}});
    DBGrid51->onDblClick = [this] {
        const data::Dataset& q = m_goods.Qmat_vi;
        // The document is found by its key dokbroj1, which the query carries although the grid has
        // no column for it.
        if (q.isActive() && !q.isEmpty())
            m_vi.lociraj_dokument(q.fieldByName(QStringLiteral("dokbroj1"))->asString());
    };

    DBGrid141 = create<ui::DBGrid>("DBGrid141");
    DBGrid141->setDataSource(&m_findok.DQfir_del);
    DBGrid141->setReadOnly(true);
    DBGrid141->addColumn(QStringLiteral("firdel"), QStringLiteral("Д.ед."), 50);
    DBGrid141->addColumn(QStringLiteral("firdel_opis"), QStringLiteral("Деловна единица"), 160);
    DBGrid141->onCellClick = [this](int) { DBGrid141CellClick(); };

    Button75 = create<QPushButton>("Button75", QStringLiteral("Печати листа"));
    ui::onClick(Button75, [this] { Button75Click(); });
    Label516 = ui::asCommand(create<ui::ClickLabel>("Label516", QStringLiteral("excel")), {}, [this] { Label516Click(); });
    Button101 = create<QPushButton>("Button101", QStringLiteral("Реализација во Excel"));
    ui::onClick(Button101, [this] { Button101Click(); });
    CheckBox27 = create<QCheckBox>("CheckBox27", QStringLiteral("Без ддв"));

    ui::Box box = ui::Box::vertical(page);
    box.row()
        .add(new QLabel(QStringLiteral("Промет на материјали со фирма")))
        .add(RadioButton3)
        .add(RadioButton4)
        .labelled(QStringLiteral("Од"), me8)
        .labelled(QStringLiteral("До"), me9)
        .labelled(QStringLiteral("Д.ед."), Edit72)
        .labelled(QStringLiteral("Барај"), Edit36)
        .add(Button74)
        .stretch();
    box.row().add(DBGrid51, 4).add(DBGrid141, 1);
    box.row()
        .labelled(QStringLiteral("Со ддв"), Label447)
        .labelled(QStringLiteral("Без ддв"), Label499)
        .stretch()
        .add(Button75)
        .add(Label516)
        .add(CheckBox27)
        .add(Button101);
}

// A partner counts as chosen only when the partner query holds exactly one row. Closed, empty or
// listing several, it gives 0, so a search that leaves three partners doesn't make the first of
// them the subject of a refresh or a settlement.
int OtherFinanceTab::currentFirma() const
{
    const data::Query& q = m_ledger.Qfirmi;
    return q.isActive() && q.recordCount() == 1 ? m_ledger.currentFirma() : 0;
}

// The partner's text code under the same one-row rule as currentFirma, so number and code can't
// refer to different partners. Without a single partner it is empty.
QString OtherFinanceTab::currentCfirma() const
{
    return currentFirma() > 0 ? m_ledger.Qfirmi.fieldByName(QStringLiteral("cfirma"))->asString() : QString();
}

QString OtherFinanceTab::clientName() const { return m_clients.clientText(QStringLiteral("cl_ime")); }

// Shown without a time limit, so a text stays until another message replaces it.
void OtherFinanceTab::status(const QString& text) { m_vi.StatusBar1->showMessage(text); }

// Text that can't be read as a date throws, quoting what was typed, and no default date steps in.
// overview and unpaid call this before they touch data, so their earlier results stay; in
// Button74Click the unit list has already been reopened by then.
QDate OtherFinanceTab::dateOf(QLineEdit* box) const
{
    const QDate d = core::parseDate(box->text().trimmed());
    if (!d.isValid())
        throw core::KovraError(QStringLiteral("'%1' is not a valid date").arg(box->text()));
    return d;
}

// ---------------------------------------------------------------- one partner

void OtherFinanceTab::Button61Click()
{
    // The common end of the partner page: search, class switch, zero filter, payment and
    // settlement all come back here. The query runs with partner 0 when no single one is chosen.
    // The three labels come from the returned totals, not from adding up grid rows.
    const auto t = m_finance.refresh(currentFirma(), financeClass(), CheckBox71->isChecked());
    Label134->setText(wholeText(t.balance()));
    Label135->setText(wholeText(t.debit));
    Label136->setText(wholeText(t.credit));
    DBGrid38->viewport()->update();
    DBGrid39->viewport()->update();
}

// Settles with the same partner and class the page displays, then reads everything again so that
// the new entry and the changed balance appear.
void OtherFinanceTab::Label133Click()
{
    m_finance.settleBalance(currentFirma(), financeClass());
    Button61Click();
}

// Refreshes only if an entry was written. Any other outcome leaves the card as it is, including
// the user's place in it.
void OtherFinanceTab::DBGrid39DblClick()
{
    if (m_finance.payCardRow(m_finance.Qfinkart.currentRow()) == Dm1GoodsFinance::Entry::Written)
        Button61Click();
}

// Prints the rows Qfinkart holds now, without refreshing them. Name and place are left empty if
// the partner query is closed or has no row, because there is no current record to read them from.
void OtherFinanceTab::Button62Click()
{
    FinancePrint p;
    p.klient = clientName();
    p.fir_ime = m_ledger.Qfirmi.isActive() && !m_ledger.Qfirmi.isEmpty()
                    ? m_ledger.Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString() : QString();
    p.fir_mesto = m_ledger.Qfirmi.isActive() && !m_ledger.Qfirmi.isEmpty()
                      ? m_ledger.Qfirmi.fieldByName(QStringLiteral("fir_mesto"))->asString() : QString();
    p.translator = translatorFor("frxRQfinkart");
    shell::openPreview(printFinCard(m_finance.Qfinkart, p), QStringLiteral("frxRQfinkart"));
}

// Exports the card to a PDF, then fills the mail window and shows it. Nothing is sent here; the
// user can still change address, subject and text.
void OtherFinanceTab::Label263Click()
{
    // A card already open is mailed as it stands; it is queried here only if that hasn't happened
    // yet.
    if (!m_finance.Qfinkart.isActive())
        Button61Click();
    const data::Query& f = m_ledger.Qfirmi;
    auto partner = [&](const char* field) {
        return f.isActive() && !f.isEmpty() ? f.fieldByName(QLatin1String(field))->asString() : QString();
    };
    FinancePrint p;
    p.klient = clientName();
    p.fir_ime = partner("fir_ime");
    p.fir_mesto = partner("fir_mesto");
    p.translator = translatorFor("frxRQfinkart");
    const QString path = core::paths::tempFile(kMailFile);
    ui::Progress progress(&m_vi, QStringLiteral("PDF"), QStringLiteral("Страна %1 од %2"));
    // The progress window's answer goes back to the exporter after each page. If the export
    // reports failure the method ends here, so the mail window is neither created nor overwritten.
    if (!report::exportPdf(finCardReport(m_finance.Qfinkart, p), path,
                           [&](int done, int total) { return progress.step(done, total); }))
        return;

    // The new object isn't assigned here: the code relies on the constructor to set shell::f_mail,
    // which is dereferenced right after.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& mail = *shell::f_mail;
    const QString klient = clientName();
    mail.Edit1->setText(partner("email"));
    // The mail window is reused, so boxes this message doesn't fill are emptied or they would keep
    // the contents of the previous one.
    mail.Edit4->clear();
    mail.Edit5->clear();
    mail.Edit2->setText(QStringLiteral("Finansiska karticka na pobaruvanja od ") + klient);
    mail.Edit3->setText(QDir::toNativeSeparators(path));
    // The field is looked up first because Qcomp may be open without a user_ime column; the
    // signature is then left without a name.
    const QString operatorName =
        m_shell.Qcomp.isActive() && m_shell.Qcomp.findField(QStringLiteral("user_ime"))
            ? m_shell.Qcomp.fieldByName(QStringLiteral("user_ime"))->asString() : QString();
    // Each entry becomes one line of the message when joined below, and the empty second entry
    // makes the blank line after the greeting.
    const QStringList body{
        QStringLiteral("Здраво ") + partner("contact") + u',',
        QString(),
        QStringLiteral("Во прилог е Финанската картичка на обврски кои ги имате кон ") + klient + u'.',
        QStringLiteral("Бидејки имате неподмирена обврската вон валутен рок, Ве молиме во рамките на Вашите можности "
                       "истата да ја платете целосно или барем делумно."),
        QStringLiteral("Благодариме,"),
        QStringLiteral("Поздрав, ") + operatorName,
        klient,
        m_clients.clientText(QStringLiteral("cl_adresa")),
        m_clients.clientText(QStringLiteral("cl_mesto")),
    };
    mail.Memo1->setPlainText(body.join(u'\n'));
    // Brings the window back if it was minimised, which raise alone wouldn't do.
    mail.showNormal();
    mail.raise();
}

// Shared by the receivables and payables buttons. The balances are gathered in Misp3 in both
// cases; CheckBox9 then decides between the grid on the page and a print preview.
void OtherFinanceTab::overview(bool receivables)
{
    const QDate at = dateOf(MaskEdit4);
    m_finance.balanceOverview(financeClass(), at, receivables);
    // Hidden first, so that going to the preview doesn't leave a grid from an earlier on-screen
    // overview behind it.
    DBGrid40->setVisible(false);
    if (CheckBox9->isChecked()) {
        DBGrid40->setFixedHeight(402);
        DBGrid40->setVisible(true);
        DBGrid40->raise();
        return;
    }
    FinancePrint p;
    p.klient = clientName();
    // The button's caption serves as the heading of the print, so rewording the button rewords the
    // report.
    p.opis1 = receivables ? Button63->text() : Button64->text();
    p.opis2 = financeClass() == FinanceClass::Regular ? QStringLiteral("редовни") : QStringLiteral("готовински");
    p.datum = at;
    p.translator = translatorFor("frxRMisp3");
    shell::openPreview(printBalances(m_openitems.Misp3, p), QStringLiteral("frxRMisp3"));
}

// The partner has to be selected before the refresh, because Button61Click takes it from the
// ledger's partner query and not from this grid.
void OtherFinanceTab::DBGrid40CellClick()
{
    const data::Dataset& m = m_openitems.Misp3;
    if (!m.isActive() || m.isEmpty())
        return;
    m_goods.postavi_firma(m.fieldByName(QStringLiteral("firma"))->asInteger());
    Button61Click();
}

// Gathers the unpaid documents up to the given date and previews them. CheckBox9 isn't consulted
// here, so the result goes to the preview whether it is ticked or not.
void OtherFinanceTab::unpaid(bool receivables)
{
    const QDate at = dateOf(MaskEdit4);
    m_finance.unpaidDocuments(financeClass(), at, receivables, [this](const QString& t) { status(t); });
    // Opened afresh after the gathering, so that the print reads the new rows and not those of an
    // earlier run.
    m_openitems.QMFtemp1.close();
    m_openitems.QMFtemp1.open();
    FinancePrint p;
    p.klient = clientName();
    p.opis1 = receivables ? Button132->text() : Button133->text();
    p.opis2 = financeClass() == FinanceClass::Cash ? QStringLiteral("готовински") : QStringLiteral("редовни");
    p.datum = at;
    p.translator = translatorFor("frxRotv2");
    shell::openPreview(printUnpaid(m_openitems.QMFtemp1, p), QStringLiteral("frxRotv2"));
}

// Covers both classes together, so neither the class buttons nor the date box has a say. The print
// reads MFtemp directly, unlike unpaid, which goes through QMFtemp1.
void OtherFinanceTab::Label233Click()
{
    m_finance.regularAndCash();
    FinancePrint p;
    p.klient = clientName();
    p.translator = translatorFor("frxRfin_fg");
    shell::openPreview(printRegularAndCash(m_openitems.MFtemp, p), QStringLiteral("frxRfin_fg"));
}

// True only if the search itself settled on a partner with a positive number. When the partner
// list is opened instead, the result is false and the choice arrives later through the route
// stored under code.
bool OtherFinanceTab::searchPartner(const QString& typed, int code)
{
    const ledger::PartnerHit hit = ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, typed), m_ledger, [](int) {},
        [this, code] {
            // The code is stored before the list opens, so that the pick finds its route: 4 from
            // Edit14Exit, 21 from Edit36Exit.
            m_goods.kadebaraj = code;
            m_vi.showPartnerList();
        },
        ledger::OneHit::Listed);
    return hit.kind == ledger::PartnerHit::Taken && hit.firma > 0;
}

void OtherFinanceTab::Edit14Exit()
{
    const QString typed = Edit14->text().trimmed();
    if (typed.isEmpty())
        return;
    // The result isn't checked: the card is refreshed for whatever partner is current now, and a
    // later pick from the list refreshes it again through route 4.
    searchPartner(typed, 4);
    Button61Click();
}

void OtherFinanceTab::Edit36Exit()
{
    const QString typed = Edit36->text().trimmed();
    // Emptied before the search, so that a second editingFinished, say on losing focus after
    // Enter, finds nothing typed and doesn't search twice.
    Edit36->clear();
    if (!typed.isEmpty())
        searchPartner(typed, 21);
}

// ---------------------------------------------------------------- direct charges

void OtherFinanceTab::DBGrid45RowChanged()
{
    const data::Query& kinds = m_goods.Qdok_fin;
    if (!kinds.isActive() || kinds.isEmpty())
        return;
    // openFin1 takes no argument; the kind reaches it through dok_fin, which therefore has to be
    // set first.
    m_findok.dok_fin = kinds.fieldByName(QStringLiteral("dok"))->asString();
    m_findok.openFin1();
    DBGrid46->viewport()->update();
}

// Makes the line's partner the current one and keeps its date and description in m_findok. A line
// without a description leaves the pair kept earlier as it was, so date and text stay from the
// same line.
void OtherFinanceTab::DBGrid47CellClick()
{
    data::Query& q = m_findok.Qfin2;
    if (!q.isActive() || q.isEmpty())
        return;
    m_goods.postavi_firma(q.fieldByName(QStringLiteral("firma"))->asInteger());
    const QString opis = q.fieldByName(QStringLiteral("opis"))->asString();
    if (!opis.isEmpty()) {
        m_findok.prendata2 = q.fieldByName(QStringLiteral("data"))->asDate();
        m_findok.prenopis2 = opis;
    }
}

void OtherFinanceTab::DBGrid47ColExit()
{
    // Index 2 is ECD, the search column. Leaving any other column does nothing.
    if (DBGrid47->selectedColumn() != 2)
        return;
    data::Query& q = m_findok.Qfin2;
    if (!q.isActive() || q.isEmpty())
        return;
    const QString typed = core::mb_en2(q.fieldByName(QStringLiteral("ECD"))->asString()).trimmed();
    if (typed.isEmpty())
        return;
    if (!data::startEdit(q))
        return;
    // The search text is taken out of the record before the search runs, so it doesn't stay in the
    // line and leaving the column again doesn't repeat the search.
    q.fieldByName(QStringLiteral("ECD"))->setAsString(QString());
    q.post();
    ledger::pickPartnerHit(
        ledger::searchPartner(m_shell, m_ledger, typed), m_ledger,
        [&](int firma) {
            // The post above ended the edit, so the row has to be put into edit mode again before
            // the partner can be written.
            if (!data::startEdit(q))
                return;
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
            q.post();
        },
        [this] {
            // No partner is written yet in this case; route 7, set in the constructor, writes the
            // one picked from the list into the current line.
            m_goods.kadebaraj = 7;
            m_vi.showPartnerList();
        });
}

// ---------------------------------------------------------------- materials

void OtherFinanceTab::Button74Click()
{
    // Reads the code once, so that the unit list and the materials belong to the same partner. It
    // is empty when no single partner is chosen, and both queries then run with an empty code.
    const QString cfirma = currentCfirma();
    m_findok.Qfir_del.close();
    m_findok.Qfir_del.setParam(QStringLiteral("cfirma"), cfirma);
    m_findok.Qfir_del.open();
    // Direction 1 is incoming and 2 outgoing, the same coding Label516Click uses. An empty unit
    // box is passed on as an empty text.
    const auto t = m_finance.openMaterials(cfirma, RadioButton3->isChecked() ? 1 : 2, dateOf(me8), dateOf(me9),
                                           Edit72->text().trimmed());
    Label447->setText(wholeText(t.withVat));
    Label499->setText(wholeText(t.withoutVat));
    DBGrid51->viewport()->update();
}

// Copies the unit into the filter box first, because Button74Click reads the box and also closes
// and reopens the very query the unit comes from.
void OtherFinanceTab::DBGrid141CellClick()
{
    const data::Dataset& units = m_findok.Qfir_del;
    if (!units.isActive() || units.isEmpty())
        return;
    Edit72->setText(units.fieldByName(QStringLiteral("firdel"))->asString());
    Button74Click();
}

// Prints the rows already in Qmat_vi. The heading takes the direction from the radio buttons,
// which agrees with the rows because switching them reruns the query.
void OtherFinanceTab::Button75Click()
{
    const data::Dataset& units = m_findok.Qfir_del;
    FinancePrint p;
    p.klient = clientName();
    p.fir_ime = m_ledger.Qfirmi.isActive() && !m_ledger.Qfirmi.isEmpty()
                    ? m_ledger.Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString() : QString();
    p.opis1 = RadioButton3->isChecked() ? QStringLiteral("Влез") : QStringLiteral("Излез");
    // A unit name is printed only while the unit box holds a filter; with the box empty the
    // heading has no unit.
    p.opis2 = units.isActive() && !units.isEmpty() && !Edit72->text().trimmed().isEmpty()
                  ? units.fieldByName(QStringLiteral("firdel_opis"))->asString() : QString();
    p.translator = translatorFor("frxRQMag_vi");
    shell::openPreview(printMaterials(m_goods.Qmat_vi, p), QStringLiteral("frxRQMag_vi"));
}

void OtherFinanceTab::Label516Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    const QString path = m_finance.unitsWorkbook(currentCfirma(), RadioButton3->isChecked() ? 1 : 2, dateOf(me8),
                                                 dateOf(me9));
    // The export can leave Qmat_vi on a different unit from the one in the box. The box then takes
    // over the query's own parameter, so that it names the unit whose rows the grid shows.
    if (m_goods.Qmat_vi.isActive() && m_goods.Qmat_vi.paramByName(QStringLiteral("fir_del")).asString() != Edit72->text())
        Edit72->setText(m_goods.Qmat_vi.paramByName(QStringLiteral("fir_del")).asString());
    status(path);
}

// Only the period and the VAT choice go into this workbook. The partner, the direction and the
// unit filter of the page have no effect on it.
void OtherFinanceTab::Button101Click()
{
    status(QStringLiteral("Експорт во ексцел фајл"));
    const QString path = m_finance.salesWorkbook(dateOf(me8), dateOf(me9), CheckBox27->isChecked());
    // The path of the result replaces the progress text, which tells the user where the file is.
    status(path);
}

} // namespace kovra::goods
