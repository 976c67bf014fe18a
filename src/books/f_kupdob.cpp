/*
 * Builds a tabbed window of extra bookkeeping overviews in code and runs what its buttons and
 * labels ask for. A typical handler takes a snapshot of the page's boxes with choices(), lets a
 * helper function fill a memory table of a shared data module, turns the rows into a report, and
 * closes the table again. Handlers share those tables and the flags komp, pofirmi and
 * po_dospevanje, so each overview sets the flags it depends on before it reads rows. Bad input in
 * a box is thrown as OverviewInputError and becomes a message in runOverview(). The constructor
 * creates the widgets, but the rate and balance-test grids get their data at the first
 * FormActivate(), and several actions depend on callbacks that are set after construction.
 */
#include "books/f_kupdob.h"

#include "books/closingvoucher.h"
#include "books/compensation.h"
#include "books/finalaccounts.h"

#include "books/balancetest.h"
#include "books/dm1_books.h"
#include "books/journal_import.h"
#include "books/workbook_import.h"
#include "books/maturity.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "data/schema.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/masters/lookups.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "ledger/reports/voucherprint.h"
#include "money/dm2_money.h"
#include "money/dm4_rates.h"
#include "money/f_kursna_gr.h"
#include "money/f_multikomp.h"
#include "money/f_plakjanje.h"
#include "money/rights.h"
#include "office/desktop.h"
#include "office/filenames.h"
#include "report/exports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_mail.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "shell/yesno.h"
#include "ui/commandlabel.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QToolButton>

namespace kovra::books {

using data::F;

// The constructor does not fill this pointer, so whoever creates the window has to; the destructor
// clears it.
Tf_kupdob* f_kupdob = nullptr;
// Static, so it is one value for the program and not for a window. maturityStart() raises it; the
// open items, compensation, dunning and time-barred overviews lower it before they fill their
// rows.
bool Tf_kupdob::po_dospevanje = false;

namespace {
// Two digits each for day, month and year, with "_" shown for a blank. With a mask
// QLineEdit::text() still returns the separators, so an untouched box gives "--" and not an empty
// text; emptiness can't be tested with isEmpty().
const QString DateMask = QStringLiteral("99-99-99;_");
}

// The parts are moved into the window and some may be absent, which is why handlers test
// m_parts.ledger, m_parts.reports or m_parts.rates before using them. The members that are
// callbacks, such as ledgerVoucher, ledgerPeriod or templatesDir, are not filled here either,
// except exportChosen.
Tf_kupdob::Tf_kupdob(shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Books& books, OverviewParts parts,
                     QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_clients(clients), m_books(books), m_parts(std::move(parts))
{
    setCaption(QStringLiteral("Дополнителни прегледи"));
    ui::Box form = ui::Box::vertical(this);
    PageControl1 = create<QTabWidget>("PageControl1");
    form.add(PageControl1, 1);
    StatusBar1 = create<QStatusBar>("StatusBar1");
    form.add(StatusBar1);
    TabSheet1 = create<QWidget>("TabSheet1");
    TabSheet2 = create<QWidget>("TabSheet2");
    TabSheet3 = create<QWidget>("TabSheet3");
    TabSheet4 = create<QWidget>("TabSheet4");
    TabSheet5 = create<QWidget>("TabSheet5");
    TabSheet6 = create<QWidget>("TabSheet6");
    TabSheet7 = create<QWidget>("TabSheet7");
    TabSheet8 = create<QWidget>("TabSheet8");
    // The order of these calls fixes the tab indexes. The currentChanged handler below counts on
    // templates being 2, rates 3 and import 4, and FormActivate() on the partner page being 0, so
    // a page put in between means changing those numbers too.
    buildPartnerPage();
    buildClosingPage();
    {
        ui::Box page = ui::Box::page(PageControl1, TabSheet3, QStringLiteral("  Образци"));
        Button16 = create<QPushButton>("Button16", QStringLiteral(" УЈП Образци  ----------------- ДДВ-04  Е-ПДД  КИПО  МДБ"));
        page.row().add(Button16).stretch();
        // Stays hidden until setTaxFormsOpener() supplies something to open.
        Button16->hide();
        connect(Button16, &QPushButton::clicked, this, [this] { ui::guard([this] { Button16Click(); }); });
        buildTemplatesPage(page);
    }
    buildRatePage();
    buildImportPage();
    buildVatPage();
    buildTestPages();
    PageControl1->setCurrentIndex(0);
    // Connected after the pages are in and the first one is chosen: QTabWidget reports a change of
    // index already when its first tab is added, and the Enter handlers should run for the user's
    // page changes, not for the building.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2)
            ui::guard([this] { TabSheet3Enter(); });
        if (index == 3)
            ui::guard([this] { TabSheet4Enter(); });
        if (index == 4)
            ui::guard([this] { TabSheet5Enter(); });
    });

    // A default that answers "no export", so the overviews can call exportChosen() without testing
    // it first. The other callbacks have no default and are tested where they are used.
    exportChosen = [] { return false; };
}

Tf_kupdob::~Tf_kupdob()
{
    // The pointer is cleared only if it still means this window; if a newer window has been put
    // there, destroying the old one must not wipe it.
    if (f_kupdob == this)
        f_kupdob = nullptr;
}

// Lays out the partner page from top to bottom: dates, choices, partner search, overview buttons,
// then the letter and maturity rows from buildLetterControls(). The widgets are the only store of
// the choices; choices() reads them afresh for each run.
void Tf_kupdob::buildPartnerPage()
{
    ui::Box page = ui::Box::page(PageControl1, TabSheet1, QStringLiteral("120-220"));
    ME2 = create<QLineEdit>("ME2");
    ME2->setInputMask(DateMask);
    // The format must fit DateMask, so the year has two digits: 5 March 2024 is written 05-03-24.
    // The invoice limit ME3 below starts blank.
    ME2->setText(QDate::currentDate().toString(QStringLiteral("dd-MM-yy")));
    ME3 = create<QLineEdit>("ME3");
    ME3->setInputMask(DateMask);
    page.row().labelled(QStringLiteral("Состојба до"), ME2).labelled(QStringLiteral("Фактури  до"), ME3).stretch();

    auto* Panel1 = create<QGroupBox>("Panel1");
    rbden = create<QRadioButton>("rbden", QStringLiteral("Денарски дел"));
    rbdev = create<QRadioButton>("rbdev", QStringLiteral("Девизен дел"));
    auto* Panel2 = create<QGroupBox>("Panel2");
    rbsite = create<QRadioButton>("rbsite", QStringLiteral("Сите фирми"));
    rbedna = create<QRadioButton>("rbedna", QStringLiteral("Една фирма"));
    auto* Panel3 = create<QGroupBox>("Panel3");
    cbkup = create<QCheckBox>("cbkup", QStringLiteral("Купувачи"));
    cbdob = create<QCheckBox>("cbdob", QStringLiteral("Добавувачи"));
    cbkup->setChecked(true);
    cbdob->setChecked(true);
    ui::Box panels = page.row();
    panels.panel(Panel1).add(rbden).add(rbdev);
    panels.panel(Panel2).add(rbsite).add(rbedna);
    panels.panel(Panel3).add(cbkup).add(cbdob);
    panels.stretch();
    // Checked once in their panels: each panel is its own choice.
    rbden->setChecked(true);
    rbedna->setChecked(true);

    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Физички лица"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("12#,22#"));
    CheckBox6->setChecked(true);
    CheckBox12 = create<QCheckBox>("CheckBox12", QStringLiteral("Само што имаат салда"));
    cbpecat = create<QCheckBox>("cbpecat", QStringLiteral("Печат и потпис"));
    page.row().add(CheckBox3).add(CheckBox6).add(CheckBox12).add(cbpecat).stretch();

    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("3"));
    Edit2 = create<QLineEdit>("Edit2", QStringLiteral("200"));
    page.row().labelled(QStringLiteral("Постари од"), Edit1).labelled(QStringLiteral("Поголеми од"), Edit2).stretch();

    DBCheckBox5 = create<ui::DBCheckBox>("DBCheckBox5", QStringLiteral("Привремено Хронолошки"));
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Распредели Преплата (-)"));
    // Both boxes edit columns of the current client row directly, so they are settings of the
    // client and not of one run of an overview. The pairs keep box and column together, and the
    // connect is written once for the two.
    for (auto [box, field] : {std::pair{DBCheckBox5, "hrono"}, std::pair{DBCheckBox1, "fl19"}}) {
        box->setDataSource(&m_clients.DQclients);
        box->setDataField(QLatin1String(field));
        // The new value goes into the client row at once.
        connect(box, &QCheckBox::clicked, this, [this, box] {
            ui::guard([this, box] {
                // post() is called just when the click has brought the row into editing or
                // inserting; in another state there is no pending change to store. If post()
                // throws, the focus line after it is not reached and the box keeps the focus.
                if (m_clients.Qclients.state() == data::DatasetState::Edit ||
                    m_clients.Qclients.state() == data::DatasetState::Insert)
                    m_clients.Qclients.post();
                box->nextInFocusChain()->setFocus();
            });
        });
    }
    page.row().add(DBCheckBox5).add(DBCheckBox1).stretch();

    LE1 = create<QLineEdit>("LE1");
    DBText13 = create<ui::DBText>("DBText13");
    DBText4 = create<ui::DBText>("DBText4");
    // The ledger part is optional. Without it the partner texts and the search grid stay unbound,
    // and LE1Exit() returns before it would need them.
    if (m_parts.ledger) {
        DBText13->setDataSource(&m_parts.ledger->DQfirmi);
        DBText13->setDataField(QStringLiteral("firma"));
        DBText4->setDataSource(&m_parts.ledger->DQfirmi);
        DBText4->setDataField(QStringLiteral("fir_ime"));
    }
    page.row().labelled(QStringLiteral("Фирма"), LE1).add(DBText13).add(DBText4, 1);
    // editingFinished comes on Enter as well as on leaving the box, so the search needs no button
    // of its own.
    connect(LE1, &QLineEdit::editingFinished, this, [this] { ui::guard([this] { LE1Exit(); }); });
    DBGrid15 = create<ui::DBGrid>("DBGrid15");
    DBGrid15->setReadOnly(true);
    if (m_parts.ledger) {
        DBGrid15->setDataSource(&m_parts.ledger->DQnajfir);
        DBGrid15->addColumns({{QStringLiteral("firma"), QStringLiteral("Фирма"), 60},
                              {QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 220},
                              {QStringLiteral("fir_mesto"), QStringLiteral("Место"), 100},
                              {QStringLiteral("fir_edb"), QStringLiteral("Даночен број"), 100},
                              {QStringLiteral("fir_adresa"), QStringLiteral("Адреса"), 150}});
    }
    DBGrid15->setMinimumHeight(200);
    // The grid shows the candidates of a partner search. LE1Exit() brings it up when the text fits
    // more than one partner, and a click in a cell or on a title hides it again.
    DBGrid15->hide();
    DBGrid15->onCellClick = [this](int) { DBGrid15CellClick(); };
    DBGrid15->onTitleClick = [this](int) { DBGrid15TitleClick(); };
    page.add(DBGrid15);

    Button1 = create<QPushButton>("Button1", QStringLiteral("Кумулативен преглед"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("Отворени ставки"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Усогласување на салда"));
    page.row().add(Button1).add(Button2).add(Button4).stretch();
    Button12 = create<QPushButton>("Button12", QStringLiteral("План за плаќање"));
    Button19 = create<QPushButton>("Button19", QStringLiteral("Мулти компензација"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Предлог за компензација"));
    Button24 = create<QPushButton>("Button24", QStringLiteral("Контирај комензации во тековен налог"));
    Button24->setToolTip(QStringLiteral("Потребна е дозвола за цел документ и изработени компензации"));
    Label4 = ui::asCommand(create<ui::ClickLabel>("Label4", QStringLiteral("Листа на книжени компензации")), {},
                           [this] { runOverview([this] { Label4Click(); }); });
    page.row().add(Button12).add(Button3).add(Button24).add(Label4).add(Button19).stretch();
    // Has to run before the handler table below: Button6, Button7, Button23, Button11 and Button15
    // are created in it, and the table copies the pointers as they are at that moment.
    buildLetterControls(page);
    page.stretch();
    using Handler = void (Tf_kupdob::*)();
    // Pairs each button with a handler that takes no argument, so one loop can connect them all
    // under ui::guard. Button5 and Button18 are left out because their handlers take a mode;
    // buildLetterControls() connects those itself.
    const std::pair<QPushButton*, Handler> handlers[] = {
        {Button1, &Tf_kupdob::Button1Click},   {Button2, &Tf_kupdob::Button2Click},
        {Button4, &Tf_kupdob::Button4Click},   {Button12, &Tf_kupdob::Button12Click},
        {Button19, &Tf_kupdob::Button19Click}, {Button6, &Tf_kupdob::Button6Click},
        {Button3, &Tf_kupdob::Button3Click},   {Button24, &Tf_kupdob::Button24Click},
        {Button7, &Tf_kupdob::Button7Click},   {Button23, &Tf_kupdob::Button23Click},
        {Button11, &Tf_kupdob::Button11Click}, {Button15, &Tf_kupdob::Button15Click}};
    for (auto [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, [this, handler] { ui::guard([this, handler] { (this->*handler)(); }); });
}

// Adds the rows for statements, dunning letters and maturity to the partner page. It takes the
// page by reference because it continues the layout that buildPartnerPage() has begun.
void Tf_kupdob::buildLetterControls(ui::Box& page)
{
    // The two boxes are the partner range for mailing dunning letters. With the starting values 0
    // and 0 Label30Click() takes the range as not given and writes to the current partner alone.
    Edit5 = create<QLineEdit>("Edit5", QStringLiteral("0"));
    Edit6 = create<QLineEdit>("Edit6", QStringLiteral("0"));
    for (QLineEdit* e : {Edit5, Edit6})
        e->setMaximumWidth(90);
    CheckBox15 = create<QCheckBox>("CheckBox15", QStringLiteral("Известување"));
    CheckBox16 = create<QCheckBox>("CheckBox16", QStringLiteral("Кумулативно"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("ИОС 1 фирма"));
    Label263 = ui::asCommand(create<ui::ClickLabel>("Label263", QStringLiteral("ИОС@Мail")), {},
                             [this] { runOverview([this] { ios(QStringLiteral("M")); }); });
    page.row().add(Button5).add(Label263).stretch();
    Button18 = create<QPushButton>("Button18", QStringLiteral("Опомена за заостанат долг до Дата состојба"));
    Label30 = ui::asCommand(create<ui::ClickLabel>("Label30", QStringLiteral("Опомена@Мail")),
                            QStringLiteral("Се праќаат опомени за 1 фирма или за сите од 4 критериуми  десно. Треба "
                                           "фирмата да има меил и outlook от да е подесен."),
                            [this] { Label30Click(); });
    page.row()
        .add(Button18)
        .add(CheckBox15)
        .add(Label30)
        .labelled(QStringLiteral("Од фирма"), Edit5)
        .labelled(QStringLiteral("До фирма"), Edit6)
        .stretch();
    Button6 = create<QPushButton>("Button6", QStringLiteral("Доспевање на отворени ф."));
    Button7 = create<QPushButton>("Button7", QStringLiteral("Доспевање кумулативно"));
    Button23 = create<QPushButton>("Button23", QStringLiteral("Доспеани кумулутивно"));
    Button11 = create<QPushButton>("Button11", QStringLiteral("2 формат"));
    page.row().add(Button6).add(Button7).add(Button23).add(Button11).stretch();
    Button15 = create<QPushButton>("Button15", QStringLiteral("Застарени"));
    page.row().add(Button15).add(CheckBox16).stretch();
    // The mode letter chooses where the same letter goes: "P" to the preview, "M" to the mail
    // form. runOverview() sits inside ui::guard, so bad input gets its message there and other
    // errors pass on to the guard.
    connect(Button5, &QPushButton::clicked, this,
            [this] { ui::guard([this] { runOverview([this] { ios(QStringLiteral("P")); }); }); });
    connect(Button18, &QPushButton::clicked, this,
            [this] { ui::guard([this] { runOverview([this] { opomena(QStringLiteral("P")); }); }); });
}

// Lays out the year-end page: the closing date and its options, the exports of ledger lines, and
// the printing of all vouchers. CheckBox2 on this page is also read by Button22Click() on the
// templates page, where it chooses the whole year for a report.
void Tf_kupdob::buildClosingPage()
{
    ui::Box page = ui::Box::page(PageControl1, TabSheet2, QStringLiteral("Завршна сметка"));
    ME1 = create<QLineEdit>("ME1");
    ME1->setInputMask(DateMask);
    Label2 = ui::asCommand(create<ui::ClickLabel>("Label2", QStringLiteral("За книжења до дата")), {},
                           [this] { Label2Click(); });
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("За цела година "));
    CheckBox2->setChecked(true);
    // 31 December of the year, whenever a client or year is activated.
    auto yearEnd = [this](int godina) { ME1->setText(QDate(godina, 12, 31).toString(QStringLiteral("dd-MM-yy"))); };
    // The window can be built before a year is chosen; a year of 0 or less would give no usable
    // date, so the box then stays blank until the activation below fills it.
    if (m_shell.session().godina > 0)
        yearEnd(m_shell.session().godina);
    // Each activation writes the year end anew, so a date typed by hand is replaced when the
    // client or year changes, whether or not CheckBox2 is marked.
    m_shell.activation.onActivation(this, [yearEnd](const data::Session& s, bool) { yearEnd(s.godina); });
    page.row().add(Label2).add(ME1).add(CheckBox2).stretch();
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Затворање на 663"));
    CheckBox1->setToolTip(QStringLiteral("Прво генерира 6694 долгува = 669 побарува * 663 побарува / 663 долгува"));
    CheckBox13 = create<QCheckBox>("CheckBox13", QStringLiteral("од 663 минусирај  664 "));
    CheckBox13->setToolTip(QStringLiteral("ги минусира ддв од 663"));
    page.row().add(CheckBox1).add(CheckBox13).stretch();
    Button9 = create<QPushButton>("Button9", QStringLiteral("Креирај налог за затварање на 4 и 7"));
    Button9->setToolTip(QStringLiteral("Претходно отворете празен налог"));
    page.row().add(Button9).stretch();
    Label5 = ui::asCommand(create<ui::ClickLabel>("Label5", QStringLiteral("Сите финансиски книжења во Excel")), {},
                           [this] { Label5Click(); });
    page.row().add(Label5).stretch();
    Button25 = create<QPushButton>("Button25",
                                   QStringLiteral("Експорт во Excel на сите финансиски книжења за сите клиенти"));
    page.row().add(Button25).stretch();
    Label33 = ui::asCommand(create<ui::ClickLabel>("Label33", QStringLiteral("ДЗР: FinansovaBaza_Urnek.xslx")), {},
                            [this] { Label33Click(); });
    page.row().add(Label33).stretch();
    auto* Panel4 = create<QGroupBox>("Panel4");
    Label20 = ui::asCommand(create<ui::ClickLabel>("Label20", QStringLiteral("Печати ги сите налози")), {},
                            [this] { Label20Click(); });
    RadioButton1 = create<QRadioButton>("RadioButton1", QStringLiteral("PDF c:\\Kovra\\Nalozi"));
    RadioButton2 = create<QRadioButton>("RadioButton2", QStringLiteral("На принтер"));
    RadioButton1->setChecked(true);
    ui::Box printRow = page.row();
    printRow.add(Label20);
    printRow.panel(Panel4, Qt::Horizontal).add(RadioButton1).add(RadioButton2);
    printRow.stretch();
    Button8 = create<QPushButton>("Button8", QStringLiteral("XML"));
    // Hidden until setStatementsOpener() supplies the action.
    Button8->hide();
    page.row().add(Button8).stretch();
    page.stretch();
    // Bound to clicked and not to toggled: a setChecked() from code then changes the mark without
    // running the handler.
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox2Click(); }); });
    connect(Button9, &QPushButton::clicked, this, [this] { ui::guard([this] { Button9Click(); }); });
    connect(Button25, &QPushButton::clicked, this, [this] { ui::guard([this] { Button25Click(); }); });
    connect(Button8, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            // m_statements is looked up at the click, so an opener set long after this connect is
            // still found.
            if (m_statements)
                m_statements();
        });
    });
}

// Lays out the exchange-rate page. The two grids and DBEdit1 have no data source yet; the rates
// module may be made after this window, and attachLists() binds them at the first activation.
void Tf_kupdob::buildRatePage()
{
    ui::Box page = ui::Box::page(PageControl1, TabSheet4, QStringLiteral("Курсна листа"));
    Label8 = create<QLabel>("Label8", QStringLiteral("Курсна листа на Народна банка "));
    DateTimePicker1 = create<QDateEdit>("DateTimePicker1");
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    DateTimePicker1->setDate(QDate::currentDate());
    Image1 = create<QToolButton>("Image1");
    Image1->setText(QStringLiteral("График"));
    page.row().add(Label8).add(DateTimePicker1).add(Image1).stretch();
    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setReadOnly(true);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setReadOnly(true);
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setReadOnly(true);
    DBGrid1->onDrawCell = [](int, int col, ui::CellStyle& style) {
        if (col == 1)
            style.setBold(true);
    };
    ui::Box grids = page.row(1);
    grids.add(DBGrid1, 3);
    ui::Box right = grids.column(2);
    right.add(DBGrid2, 1);
    right.add(DBEdit1);
    DBRadioGroup1 = create<QGroupBox>("DBRadioGroup1");
    DBRadioGroup1->setTitle(QStringLiteral("Користи курсна листа"));
    const char* captions[] = {"Народна банка на Македонија", "Сопствена курсна листа", "Не користи курсна листа"};
    ui::Box group = page.panel(DBRadioGroup1);
    // The index of a radio button is the value stored in the client's k_lista: 0, 1 or 2.
    // loadRateChoice() and storeRateChoice() both rely on it, so reordering the captions would
    // change the meaning of values already stored.
    for (int i = 0; i < 3; ++i) {
        klista[i] = new QRadioButton(QString::fromUtf8(captions[i]), DBRadioGroup1);
        klista[i]->setObjectName(QStringLiteral("DBRadioGroup1_%1").arg(i));
        group.add(klista[i]);
    }
    // The choice is stored as soon as the group loses the focus or the
    // mouse leaves it.
    DBRadioGroup1->installEventFilter(this);
    // The group box gets the mouse events but the focus lies on the buttons, so the filter has to
    // watch both for eventFilter() to see either way of leaving.
    for (QRadioButton* b : klista)
        b->installEventFilter(this);
    // Connected after setDate() above, so setting today's date does not ask for rates while the
    // window is still being built.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { ui::guard([this] { DateTimePicker1Change(); }); });
    connect(Image1, &QToolButton::clicked, this, [this] { ui::guard([this] { Image1Click(); }); });
}

// Lays out the import page: the text-file import, the bank-statement button, the workbook imports
// with their start row and sheet, and the list of parallel accounts. FormActivate() opens that
// list and FormClose() closes it.
void Tf_kupdob::buildImportPage()
{
    ui::Box page = ui::Box::page(PageControl1, TabSheet5, QStringLiteral("Import"));
    page.row().add(new QLabel(QStringLiteral("Импорт во финансии"), TabSheet5)).stretch();
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(60);
    page.add(Memo1);
    Button10 = create<QPushButton>("Button10", QStringLiteral("Импорт Nalozi.txt"));
    Button21 = create<QPushButton>("Button21", QStringLiteral("Импорт на извод"));
    page.row().add(Button10).add(Button21).stretch();
    Edit3 = create<QLineEdit>("Edit3", QStringLiteral("1"));
    Edit4 = create<QLineEdit>("Edit4", QStringLiteral("1"));
    for (QLineEdit* e : {Edit3, Edit4})
        e->setMaximumWidth(60);
    // Edit3 and Edit4 beside this label belong to this import alone; the other workbook imports do
    // not read them.
    Label31 = ui::asCommand(create<ui::ClickLabel>("Label31", QStringLiteral("Import Фактури КЈП Тривелка.xlsx")), {},
                            [this] { Label31Click(); });
    page.row().add(Label31).labelled(QStringLiteral("Од ред"), Edit3).labelled(QStringLiteral("Лист"), Edit4).stretch();
    Label34 = ui::asCommand(create<ui::ClickLabel>("Label34", QStringLiteral("Veldora")), {}, [this] { Label34Click(); });
    Label35 = ui::asCommand(create<ui::ClickLabel>("Label35", QStringLiteral("Специјален импорт 1")), {},
                            [this] { Label35Click(); });
    page.row().add(Label34).add(Label35).stretch();
    DBGrid16 = create<ui::DBGrid>("DBGrid16");
    DBGrid16->setReadOnly(true);
    DBGrid16->setDataSource(&m_books.DQkonta_paralel);
    DBGrid16->addColumns({{QStringLiteral("konto1"), QStringLiteral("Од конто"), 90},
                          {QStringLiteral("konto2"), QStringLiteral("Во конто"), 90}});
    page.add(DBGrid16, 1);
    connect(Button10, &QPushButton::clicked, this, [this] { ui::guard([this] { Button10Click(); }); });
    connect(Button21, &QPushButton::clicked, this, [this] { ui::guard([this] { Button21Click(); }); });
}

// Looks the file up again on each visit to the page, so the box shows what is in the folder now.
// An empty box means that no file was found, the same sign that Button10Click() acts on.
void Tf_kupdob::TabSheet5Enter()
{
    Memo1->setPlainText(transferFilePath(importFolder()));
}

// Imports the transfer file and closes the window when that worked. On a failure the window stays
// open with the message, so the user can try again from the same page.
void Tf_kupdob::Button10Click()
{
    // Asked again instead of read from Memo1: the file may have arrived or gone since the page was
    // entered.
    const QString path = transferFilePath(importFolder());
    if (path.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Не постои датотеката Nalozi.txt во ") + importFolder());
        return;
    }
    TransferImport import(m_books.connection(), m_shell.session());
    import.progress = [this](const QString& nalog, int fileLine) {
        status(QStringLiteral("Nalozi.txt, ред %1: налог %2").arg(fileLine).arg(nalog));
    };
    TransferImportResult r;
    try {
        r = import.run(path);
    } catch (const core::KovraError& e) {
        status(QString());
        ui::dialogs().message(e.text());
        return;
    }
    // The import itself succeeded in this case, so it is a message and not a failure. As the file
    // stays where it is, the next click would find it and read it once more.
    if (!r.fileRemoved)
        ui::dialogs().message(QStringLiteral("Налозите се увезени, но датотеката не може да се избрише: ") + path);
    // The partner page is made current before closing, so the window opens there next time and not
    // on the import page.
    PageControl1->setCurrentIndex(0);
    close();
}

// Frame for the imports that add lines to the voucher open in the ledger window. It makes sure
// there is such a voucher, stores pending lines, calls `run` with the session to write under and
// the voucher's key, then finds the voucher again and repairs its totals. `run` is called at once
// and not kept, so callers may capture their locals by reference.
void Tf_kupdob::importIntoOpenVoucher(const std::function<void(const data::Session&, const QString&)>& run)
{
    ledger::Dm1Journal* journal = ledgerVoucher ? ledgerVoucher(false) : nullptr;
    if (!journal) {
        ui::dialogs().message(QStringLiteral("Отворете го прозорецот за финансово книговодство и налогот."));
        return;
    }
    if (!journal->Qgkniga2.isActive() || journal->Qgkniga2.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема отворен налог."));
        return;
    }
    // Lines typed and not yet stored go in first: the import counts them.
    journal->applyLines();
    // The flag stays up through the import, the relocating and the repair of totals. The scope
    // guard lowers it on each way out, including the return after a failed import and exceptions
    // that are not caught here.
    journal->flagprengg = true;
    const auto lower = qScopeGuard([journal] { journal->flagprengg = false; });
    // The number is copied before the import runs, because locateVoucher() needs it afterwards and
    // the header row can't be counted on to stay where it was.
    const QString nalog = F(journal->Qgkniga2, "nalog")->asString();
    try {
        run(journal->writeSession(), F(journal->Qgkniga2, "kcgpn")->asString());
    } catch (const core::KovraError& e) {
        status(QString());
        ui::dialogs().message(e.text());
        return;
    }
    // Reached after a successful run only. The voucher has to be current again before its header
    // totals are repaired from the imported lines.
    journal->locateVoucher(nalog);
    journal->repairHeaderTotals([this](const QString& text) { status(text); });
    status(QStringLiteral("Увезено во налог ") + nalog);
}

void Tf_kupdob::importProgress(const QString& file, int row)
{
    status(QStringLiteral("%1, ред %2").arg(file).arg(row));
}

// Imports the utility invoices into the open voucher. File, row and sheet are checked before
// importIntoOpenVoucher() is entered, so wrong input neither stores pending lines nor raises the
// journal's flag.
void Tf_kupdob::Label31Click()
{
    const QString path = utilityWorkbookPath(importFolder());
    bool rowOk = false, sheetOk = false;
    // toInt() with a flag tells a typed 0 from a text that is no number. "2" passes, while "2a",
    // an empty box and "0" are refused below: the first two by the flag, the last by the limit of
    // 1.
    const int firstRow = Edit3->text().trimmed().toInt(&rowOk);
    const int sheet = Edit4->text().trimmed().toInt(&sheetOk);
    if (path.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Не постои датотеката Фактури КЈП Тривелка.xlsx во ") + importFolder());
        return;
    }
    if (!rowOk || !sheetOk || firstRow < 1 || sheet < 1) {
        ui::dialogs().message(QStringLiteral("Редот и листот се броеви од 1 нагоре."));
        return;
    }
    importIntoOpenVoucher([&](const data::Session& session, const QString& kcgpn) {
        WorkbookImport import(m_books.connection(), session);
        import.progress = [this](const QString& file, int row) { importProgress(file, row); };
        import.utility(path, kcgpn, firstRow, sheet);
    });
}

// The same path as Label31Click() but without a start row and sheet, so a found file is the one
// condition checked before the voucher.
void Tf_kupdob::Label34Click()
{
    const QString path = salesWorkbookPath(importFolder());
    if (path.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Не постои датотеката veldora.xlsx во ") + importFolder());
        return;
    }
    importIntoOpenVoucher([&](const data::Session& session, const QString& kcgpn) {
        WorkbookImport import(m_books.connection(), session);
        import.progress = [this](const QString& file, int row) { importProgress(file, row); };
        import.sales(path, kcgpn);
    });
}

// Imports a folder of workbooks without needing an open voucher: import.shop() returns the number
// of the voucher it wrote for each file. It is offered for a single set of books; for others the
// click does nothing.
void Tf_kupdob::Label35Click()
{
    const data::Session session = m_shell.session();
    if (session.knig != specialImportTenant())
        return;
    WorkbookImport import(m_books.connection(), session);
    import.progress = [this](const QString& file, int row) { importProgress(file, row); };
    QStringList report;
    WorkbookResult last;
    for (const QString& path : shopWorkbooks(importFolder())) {
        // The try is inside the loop so that one unreadable workbook doesn't stop the rest. Its
        // error text takes the place of its result line, and the report ends with one entry per
        // file in the order they were read.
        try {
            last = import.shop(path);
            report << QStringLiteral("%1: налог %2").arg(QFileInfo(path).fileName(), last.nalog);
        } catch (const core::KovraError& e) {
            report << e.text();
        }
    }
    status(QString());
    // An empty report can only mean that the folder held no workbook, since each file adds a line
    // whether it succeeds or fails.
    if (report.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Нема датотеки .xlsx во ") + importFolder());
        return;
    }
    ui::dialogs().message(report.join(u'\n'));
    // `last` keeps the result of the last file that succeeded, because a throwing shop() leaves it
    // unassigned. The part before the first dash is handed over as the subgroup: for a voucher
    // "00-0001" that is "00".
    if (!last.nalog.isEmpty() && showVoucherLine)
        showVoucherLine(last.nalog, last.nalog.section(u'-', 0, 0), 0);
}

void Tf_kupdob::Button21Click()
{
    if (openStatement)
        openStatement();
}

// Builds two pages. The first drills down from months to dates to vouchers to lines, on grids that
// attachLists() binds later; the second lists unbalanced vouchers across clients and can be bound
// at once, as its source belongs to m_books.
void Tf_kupdob::buildTestPages()
{
    {
        ui::Box page = ui::Box::page(PageControl1, TabSheet7, QStringLiteral("Тест"));
        Button17 = create<QPushButton>("Button17", QStringLiteral("Тест"));
        page.row().add(new QLabel(QStringLiteral("Тест на сложеност по месеци, дати и налози"), TabSheet7)).add(Button17).stretch();
        DBGrid10 = create<ui::DBGrid>("DBGrid10");
        DBGrid11 = create<ui::DBGrid>("DBGrid11");
        DBGrid12 = create<ui::DBGrid>("DBGrid12");
        DBGrid13 = create<ui::DBGrid>("DBGrid13");
        ui::Box top = page.row(1);
        const char* labels[] = {"1.Кумулатив по месеци", "2.Кумулатив по дати за месец", "3.Налози за книжена дата"};
        ui::DBGrid* grids[] = {DBGrid10, DBGrid11, DBGrid12};
        for (int i = 0; i < 3; ++i) {
            ui::Box c = top.column(1);
            c.add(new QLabel(QString::fromUtf8(labels[i]), TabSheet7));
            c.add(grids[i], 1);
            grids[i]->setReadOnly(true);
        }
        page.add(new QLabel(QStringLiteral("4.Книжени ставки во налог за дата"), TabSheet7));
        page.add(DBGrid13, 1);
        DBGrid13->setReadOnly(true);
        DBGrid13->onDblClick = [this] { ui::guard([this] { DBGrid13DblClick(); }); };
        connect(Button17, &QPushButton::clicked, this, [this] { ui::guard([this] { Button17Click(); }); });
    }
    {
        ui::Box page = ui::Box::page(PageControl1, TabSheet8, QStringLiteral("Генерален тест"));
        Button20 = create<QPushButton>("Button20", QStringLiteral("Тест"));
        CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Тековна година"));
        CheckBox5->setChecked(true);
        page.row()
            .add(new QLabel(QStringLiteral("Тест дали сите налози за сите клиенти од сите години се сложени"), TabSheet8))
            .add(CheckBox5)
            .add(Button20)
            .stretch();
        DBGrid14 = create<ui::DBGrid>("DBGrid14");
        DBGrid14->setReadOnly(true);
        DBGrid14->setDataSource(&m_books.DQgktest5);
        DBGrid14->addColumns({{QStringLiteral("client"), QStringLiteral("#"), 40},
                              {QStringLiteral("cl_ime"), QStringLiteral("Клиент"), 200},
                              {QStringLiteral("godina"), QStringLiteral("Година"), 60},
                              {QStringLiteral("nalog"), QStringLiteral("Налог"), 90},
                              {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 110, false, QStringLiteral("#,##0.00")},
                              {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 110, false, QStringLiteral("#,##0.00")},
                              {QStringLiteral("saldo"), QStringLiteral("Разлика"), 110, false, QStringLiteral("#,##0.00")}});
        page.add(DBGrid14, 1);
        connect(Button20, &QPushButton::clicked, this, [this] { ui::guard([this] { Button20Click(); }); });
    }
}

// ---------------------------------------------------------------- shell

// The lists of data modules made after this window (DM4, DM6), bound the
// first time the window is activated.
void Tf_kupdob::attachLists()
{
    // TabSheet4Enter() and DateTimePicker1Change() read this flag too, to hold back rate lookups
    // until the window has been activated once.
    if (m_listsAttached)
        return;
    // Raised before the work, so the columns are added one time even though the window is
    // activated again and again.
    m_listsAttached = true;
    if (m_parts.rates) {
        money::Dm4Rates& r = m_parts.rates();
        DBGrid1->setDataSource(&r.DQknbm0);
        DBGrid1->addColumns({{QStringLiteral("valuta"), QStringLiteral("Вал"), 50},
                             {QStringLiteral("oznaka"), QStringLiteral("Озн."), 50},
                             {QStringLiteral("drzava"), QStringLiteral("Држава"), 150},
                             {QStringLiteral("nazivmak"), QStringLiteral("Назив"), 150}});
        DBGrid2->setDataSource(&r.DQknbm1);
        DBGrid2->addColumns({{QStringLiteral("datum"), QStringLiteral("Датум"), 90},
                             {QStringLiteral("sreden"), QStringLiteral("Среден НРБМ"), 100, false, QStringLiteral("0.0000")}});
        // Shares its source with DBGrid2, so the box shows the middle rate of the row that is
        // current in that grid.
        DBEdit1->setDataSource(&r.DQknbm1);
        DBEdit1->setDataField(QStringLiteral("sreden"));
    }
    if (m_parts.balanceTest) {
        BalanceTest& t = m_parts.balanceTest();
        DBGrid10->setDataSource(&t.DQknslag_mes);
        DBGrid10->addColumns({{QStringLiteral("mesec"), QStringLiteral("Месец"), 60},
                              {QStringLiteral("saldo"), QStringLiteral("Салдо"), 110, false, QStringLiteral("#,##0.00")}});
        DBGrid11->setDataSource(&t.DQknslag_data);
        DBGrid11->addColumns({{QStringLiteral("data"), QStringLiteral("Дата"), 90},
                              {QStringLiteral("saldo"), QStringLiteral("Салдо"), 110, false, QStringLiteral("#,##0.00")}});
        DBGrid12->setDataSource(&t.DQknslag_nalog);
        DBGrid12->addColumns({{QStringLiteral("nalog"), QStringLiteral("Налог"), 90},
                              {QStringLiteral("saldo"), QStringLiteral("Салдо"), 110, false, QStringLiteral("#,##0.00")}});
        DBGrid13->setDataSource(&t.DQknslag_kniz);
        DBGrid13->addColumns({{QStringLiteral("konto"), QStringLiteral("Конто"), 70},
                              {QStringLiteral("fir_ime"), QStringLiteral("Фирма"), 180},
                              {QStringLiteral("opis"), QStringLiteral("Опис"), 220},
                              {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 100, false, QStringLiteral("#,##0.00")},
                              {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 100, false, QStringLiteral("#,##0.00")}});
    }
}

// Brings the window in line with the current client each time it is activated: rates, parallel
// accounts, translated captions, the rate-list choice and the pages the user may see. Binding
// comes first, so the grids are ready when the rates are read.
void Tf_kupdob::FormActivate()
{
    attachLists();
    if (m_parts.rates)
        osvezi_kl();
    const data::Session s = m_shell.scope();
    m_books.openParallelAccounts(s.knig, s.client);
    translate();
    loadRateChoice();
    // Without the right "f01" just the partner page remains. The loop starts at 1 to leave that
    // page alone, and it sets both states, so the other tabs return when a user who has the right
    // activates the window.
    const bool finance = m_shell.session().rights.has(QStringLiteral("f01"));
    for (int i = 1; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, finance);
    // A page that was current may just have been hidden, so the window is put back on the one page
    // that is left.
    if (!finance)
        PageControl1->setCurrentIndex(0);
}

// Releases the rows the window holds in shared modules. QMFtemp1 is closed here as well because a
// handler that ended in an exception has not reached its own close.
void Tf_kupdob::FormClose()
{
    m_books.Qkonta_paralel.close();
    m_books.openitems().QMFtemp1.close();
}

// Shows progress in the middle of a long run. The event loop is turned once so the text gets
// painted, but user input is left waiting; otherwise a click could start a second overview on the
// tables the first one is still filling.
void Tf_kupdob::status(const QString& text)
{
    StatusBar1->showMessage(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Falls back to the given text when the main window or its translation isn't there, so callers can
// wrap a caption without a test.
QString Tf_kupdob::prevedi(const QString& text) const
{
    return shell::Glaven0 && shell::Glaven0->translation ? shell::Glaven0->translation->Prevedi(text) : text;
}

// Copies the page's boxes into a plain value, so a run works on one consistent set of choices. The
// dates go over as raw text and are checked by the code that needs them. Code that changes the
// boxes, such as customersInDenars(), must do so before calling this.
PageChoices Tf_kupdob::choices() const
{
    PageChoices c;
    c.currencyPart = rbdev->isChecked();
    c.onePartner = rbedna->isChecked();
    // Without an open partner row currentPartner keeps the default of PageChoices. The partner
    // comes from Qfirmi, not from the text in LE1, so a search that was not finished does not
    // change it.
    if (m_parts.ledger && m_parts.ledger->Qfirmi.isActive() && !m_parts.ledger->Qfirmi.isEmpty())
        c.currentPartner = F(m_parts.ledger->Qfirmi, "firma")->asInteger();
    c.customers = cbkup->isChecked();
    c.suppliers = cbdob->isChecked();
    c.naturalPersons = CheckBox3->isChecked();
    c.stateDate = ME2->text();
    c.invoicesUpTo = ME3->text();
    c.only12And22 = CheckBox6->isChecked();
    return c;
}

// Runs an overview and turns an input error into a message with a cleared status line. Other
// exceptions pass through. Work done before the throw is not undone, which is why several handlers
// read their boxes first.
void Tf_kupdob::runOverview(const std::function<void()>& overview)
{
    try {
        overview();
    } catch (const OverviewInputError& e) {
        status(QString());
        ui::Dialogs::instance().message(e.text());
    }
}

// Moves the reports module to the standard texts stored under `kluc` and then reads them. The
// position stays there afterwards, so a later locatedTitle() would give the same texts until
// something else moves it.
ledger::ReportTitle Tf_kupdob::reportTitle(int kluc)
{
    if (m_parts.reports)
        m_parts.reports->locateStandard(m_shell.session(), kluc);
    return locatedTitle();
}

// Reads the title from wherever the standard texts stand now, without locating them. It serves
// callers that position the record themselves, and Label20Click() passes it on as a function so
// that the texts are read at the moment they are needed. Without the reports part the client, year
// and print-date setting are still filled in.
ledger::ReportTitle Tf_kupdob::locatedTitle()
{
    const data::Session s = m_shell.session();
    ledger::ReportTitle t;
    t.klient = s.clientName;
    t.godina = s.godina;
    if (m_parts.reports) {
        t.oznaka1 = m_parts.reports->standardText("oznaka1");
        t.oznaka2 = m_parts.reports->standardText("oznaka2");
        t.knigovoditel = m_parts.reports->bookkeeper(s);
    }
    t.dataprint = m_clients.clientText(QStringLiteral("dataprint")) == u"1";
    return t;
}

// Takes the pages by value and moves them into the preview, so a caller that passes a temporary
// makes no copy.
void Tf_kupdob::showReport(report::PreparedReport pages, const QString& name)
{
    if (ledger::f_reps)
        ledger::f_reps->showPreview(std::move(pages), name);
}

// ---------------------------------------------------------------- "120-220"

void Tf_kupdob::Button1Click()
{
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        // Lowered because this overview is not a compensation proposal: Button24Click() posts only
        // while komp is up, and must not do so after the rows have been replaced by others.
        komp = false;
        pofirmi = false;
        const PageChoices c = choices();
        const data::Session s = m_shell.session();
        cumulativeReview(dm, s, c, [this](const QString& t) { status(t); });
        OverviewPrint print;
        print.opis1 = QStringLiteral("состојба до ") + c.stateDate;
        print.opis2 = c.currencyPart ? QStringLiteral("Девизен дел") : QStringLiteral("Денарски дел");
        showReport(overviewReport(QStringLiteral("frxRQMQftsum1"), dm.QMQftsum1, *ledger::f_reps, reportTitle(41), print,
                                  m_books.connection(), s),
                   QStringLiteral("frxRQMQftsum1"));
        // The preview comes before the export, and both read the same rows, so the workbook
        // matches what is on the screen. cumulativeWorkbook() returns the text that is left in the
        // status line.
        if (exportChosen()) {
            status(QStringLiteral("Експорт во ексцел фајл"));
            status(cumulativeWorkbook(dm.QMQftsum1));
        }
        dm.QMFtemp1.close();
    });
}

void Tf_kupdob::Button2Click()
{
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        komp = false;
        po_dospevanje = false;
        const PageChoices c = choices();
        // The arrears thresholds are read before anything runs.
        const bool exporting = exportChosen();
        int months = 0, threshold = 0;
        // The two boxes matter for the arrears workbook alone. When nothing is exported they
        // aren't read, so a stray text in them does not stop the printed overview.
        if (exporting) {
            months = readWholeNumber(Edit1->text(), QStringLiteral("Постари од"));
            threshold = readWholeNumber(Edit2->text(), QStringLiteral("Поголеми од"));
        }
        const data::Session s = m_shell.session();
        openItems(dm, s, c, [this](const QString& t) { status(t); });
        OverviewPrint print;
        print.opis1 = prevedi(QStringLiteral("состојба до ")) + c.stateDate;
        print.opis2 = prevedi(c.currencyPart ? QStringLiteral("Девизен дел") : QStringLiteral("Денарски дел"));
        showReport(overviewReport(QStringLiteral("frxRotvoreni"), dm.QMFtemp1, *ledger::f_reps, reportTitle(42), print,
                                  m_books.connection(), s),
                   QStringLiteral("frxRotvoreni"));
        if (exporting) {
            status(QStringLiteral("Експорт во ексцел фајл"));
            status(openItemsWorkbook(dm.QMFtemp1));
            ledger::Dm1Ledger* ledger = m_parts.ledger;
            // Supplies the contact lines for one partner of the workbook. It reopens Qfirmi for
            // that partner, so the page's current partner moves along; the rows and choices of
            // this run were taken earlier and are not affected. Columns that Qfirmi lacks are left
            // out, so the list can be shorter than three.
            auto contact = [this, ledger](int firma) -> QStringList {
                if (!ledger)
                    return {};
                ledger->openQfirmi(m_shell.scope().cfirma(firma));
                QStringList lines;
                for (const char* f : {"contact", "fir_tel1", "email"})
                    if (const data::Field* field = ledger->Qfirmi.findField(QLatin1String(f)))
                        lines << field->asString();
                return lines;
            };
            // The arrears workbook is filled from a template, so it is skipped when no template
            // folder is known. The plain export above has already been written by then.
            if (templatesDir)
                arrearsWorkbook(dm.QMFtemp1, QDir(templatesDir()).filePath(QStringLiteral("zaostanati.xlsx")), months,
                                threshold, contact);
        }
        dm.QMFtemp1.close();
    });
}

void Tf_kupdob::Button4Click()
{
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        komp = false;
        // The reconciliation is made per partner, unlike the cumulative review, which lowers this
        // flag.
        pofirmi = true;
        const PageChoices c = choices();
        const data::Session s = m_shell.session();
        reconciliationRows(dm, s, c, CheckBox12->isChecked(), [this](const QString& t) { status(t); });
        OverviewPrint print;
        // The two captions are account numbers for customers and suppliers: 1200 and 2200 for the
        // denar part, 1210 and 2210 for the currency part.
        print.opis1 = c.currencyPart ? QStringLiteral("1210") : QStringLiteral("1200");
        print.opis2 = c.currencyPart ? QStringLiteral("2210") : QStringLiteral("2200");
        print.translate = false;
        print.logo = !clientPicture(m_books.connection(), s, "logo").isEmpty();
        // The stamp needs both the mark in cbpecat and a stored picture, so a client without one
        // gets a letter with no stamp even when the box is marked. The logo depends on the picture
        // alone.
        print.stamp = cbpecat->isChecked() && !clientPicture(m_books.connection(), s, "logo3").isEmpty();
        const QString layout = c.currencyPart ? QStringLiteral("frxRusoglas2") : QStringLiteral("frxRusoglas");
        showReport(overviewReport(layout, dm.QMFtemp1, *ledger::f_reps, reportTitle(0), print, m_books.connection(), s),
                   layout);
        dm.QMFtemp1.close();
    });
}

void Tf_kupdob::Button12Click()
{
    if (money::f_plakjanje)
        money::f_plakjanje->otvori();
}

void Tf_kupdob::Button19Click()
{
    if (money::f_multikomp)
        money::f_multikomp->otvori();
}

void Tf_kupdob::Button3Click()
{
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        // The rows of an earlier overview are dropped before the proposal is worked out.
        dm.QMFtemp1.close();
        // From here on Button24Click() is willing to post. The open items, reconciliation,
        // cumulative, dunning and time-barred overviews lower the flag again, so a posting has to
        // follow its proposal.
        komp = true;
        po_dospevanje = false;
        const PageChoices c = choices();
        const data::Session s = m_shell.session();
        compensationProposal(dm, s, c, [this](const QString& t) { status(t); });
        OverviewPrint print;
        print.opis1 = m_clients.clientText(QStringLiteral("cl_mesto"));
        // The proposal is dated by the program's clock and not by the state date that selected the
        // items.
        print.opis2 = m_shell.clock().date().toString(QStringLiteral("dd-MM-yy"));
        print.stamp = cbpecat->isChecked() && !clientPicture(m_books.connection(), s, "logo3").isEmpty();
        // The denar layout is translated; the currency part has a layout of its own, which is
        // printed as it stands.
        print.translate = !c.currencyPart;
        const QString layout = c.currencyPart ? QStringLiteral("frxRkompenz_dev") : QStringLiteral("frxRkompenz");
        showReport(overviewReport(layout, dm.QMFtemp1, *ledger::f_reps, reportTitle(45), print, m_books.connection(), s),
                   layout);
        dm.QMFtemp1.close();
    });
}

void Tf_kupdob::Button24Click()
{
    // The lambda runs at once and turns the thrown input error into an empty optional, which lets
    // `date` be const. A wrong date thus ends the click before permission or proposal is looked
    // at.
    const std::optional<QDate> date = [this]() -> std::optional<QDate> {
        try {
            return requireDateBox(ME2->text(), QStringLiteral("Состојба до"));
        } catch (const OverviewInputError& e) {
            ui::Dialogs::instance().message(e.text());
            return std::nullopt;
        }
    }();
    if (!date)
        return;
    // The ledger window is shown only when there is something to post.
    if (!m_shell.wholeDocument() || !komp) {
        // The missing permission is named first: a user who has neither the right nor a proposal
        // is told about the right, since making a proposal would not help.
        status(compensationMessage(!m_shell.wholeDocument() ? CompensationPosting::NoPermission
                                                            : CompensationPosting::NoProposal));
        return;
    }
    ledger::Dm1Journal* journal = ledgerVoucher ? ledgerVoucher(false) : nullptr;
    if (!journal)
        return;
    status(compensationMessage(postCompensations(*journal, m_books.openitems(), *date, komp)));
}

// Lists the compensations already posted in the period that is set in the ledger window. The
// report is shown also when the count is 0, and the count stays in the status line.
void Tf_kupdob::Label4Click()
{
    const data::Session s = m_shell.session();
    const LedgerPeriod period = ledgerPeriod ? ledgerPeriod() : LedgerPeriod{};
    // A box of the ledger window that gives no date falls back to the edge of the year, each end
    // for itself. With nothing set in 2024 the heading reads 01-01-2024 - 31-12-2024.
    const QDate from = readDateBox(period.from, QStringLiteral("Од")).value_or(QDate(s.godina, 1, 1));
    const QDate to = readDateBox(period.to, QStringLiteral("До")).value_or(QDate(s.godina, 12, 31));
    const int n = postedCompensations(m_books, s, from, to);
    status(QString::number(n));
    OverviewPrint print;
    print.opis1 = from.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" - ") + to.toString(QStringLiteral("dd-MM-yyyy"));
    showReport(overviewReport(QStringLiteral("frxQfin_komp"), m_books.Qfin_komp, *ledger::f_reps, reportTitle(0), print,
                              m_books.connection(), s),
               QStringLiteral("frxQfin_komp"));
}

// Exports the ledger lines of the current client and year and returns the path of the workbook, or
// an empty text without the reports part. The progress text "done / total" is written from inside
// the workbook code through the callback.
QString Tf_kupdob::Label5Click()
{
    if (!m_parts.reports)
        return {};
    status(QStringLiteral("Експорт во ексцел фајл"));
    const data::Session s = m_shell.session();
    data::Query& lines = ledgerLines(s.kcg());
    const office::Workbook book =
        ledgerLinesWorkbook(lines, [this](const QString& t) { return prevedi(t); },
                            [this](int done, int total) { status(QStringLiteral("%1 / %2").arg(done).arg(total)); });
    // The workbook holds its own content by now, so the shared query is released before the file
    // is written and does not stay open if saving fails.
    lines.close();
    const QString path = book.saveToTemp(ledgerLinesFileName(s.godina, s.client, s.clientName));
    status(path);
    return path;
}

// Opens the shared query Qfinsite for one client and year. It is closed before the parameters
// change, so the rows are read anew. The caller gets a reference and has to close it; a second
// call replaces the rows of the first.
data::Query& Tf_kupdob::ledgerLines(const QString& kcg)
{
    data::Query& lines = m_parts.reports->Qfinsite;
    lines.close();
    lines.setParam(QStringLiteral("knig"), m_shell.session().knig);
    lines.setParam(QStringLiteral("kcg"), kcg);
    lines.open();
    return lines;
}

// Writes one workbook for each client in the list of active clients, for the session's year, into
// a dated backup folder. An exception stops the run at that client; the workbooks saved before it
// stay in the folder.
QString Tf_kupdob::Button25Click()
{
    if (!m_parts.reports)
        return {};
    const data::Session s = m_shell.session();
    const QString folder = backupFolder(s.godina, m_shell.clock().date());
    // Made sure of before the first client is read, so a folder that can't be created costs no
    // export work.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Не може да се креира папката ") + folder);
    data::Query& clients = m_clients.Qaktivni;
    data::Query& lines = m_parts.reports->Qfinsite;
    const int current = s.client;
    clients.disableControls();
    // The loop walks the same client list the rest of the program shows. The guard puts it back on
    // the client that was current and turns the bound controls on again, also when a workbook
    // throws halfway. The position is restored first, so the controls see just the final row.
    const auto restore = qScopeGuard([&clients, current] {
        if (clients.isActive())
            clients.locate(QStringLiteral("client"), current);
        clients.enableControls();
    });
    if (clients.isActive()) {
        for (clients.first(); !clients.eof(); clients.next()) {
            const int client = F(clients, "client")->asInteger();
            const QString name = F(clients, "cl_ime")->asString();
            status(QString::number(client) + u' ' + name);
            // The key is put together by hand because the session's own key stands for the current
            // client, not for the one the loop has reached. Books 1, client 7 and year 2024 give
            // "1#7#2024".
            ledgerLines(QStringLiteral("%1#%2#%3").arg(s.knig).arg(client).arg(s.godina));
            const office::Workbook book = ledgerLinesWorkbook(
                lines, [this](const QString& t) { return prevedi(t); },
                [this, client, name](int done, int total) {
                    status(QStringLiteral("%1 %2: %3 / %4").arg(client).arg(name).arg(done).arg(total));
                });
            lines.close();
            book.saveAs(office::pathUnder(folder, ledgerLinesFileName(s.godina, client, name, true)));
        }
    }
    status(QStringLiteral("Завршено."));
    office::Desktop::instance().openFolder(folder);
    return folder;
}

// Fills the audit template with the ledger lines of the current client and year, opens the result
// and returns its path. An empty text means that the reports part or the template was not there.
QString Tf_kupdob::Label33Click()
{
    if (!m_parts.reports)
        return {};
    status(QStringLiteral("Експорт во ексцел фајл"));
    const data::Session s = m_shell.session();
    // The callback decides on the folder when it is set; otherwise the folder known to the data
    // layer is used. The same `dir` goes into the message, so the user sees where the template was
    // looked for.
    const QString dir = templatesDir ? templatesDir() : data::templatesDir();
    data::Query& lines = ledgerLines(s.kcg());
    const std::optional<QString> path =
        auditWorkbook(lines, dir, s.godina, s.client, s.clientName,
                      [this](int done, int total) { status(QStringLiteral("%1 / %2").arg(done).arg(total)); });
    lines.close();
    // No path means the template is missing. The lines were closed just above, so this way out
    // leaves no open query behind.
    if (!path) {
        status({});
        ui::Dialogs::instance().message(QStringLiteral("Не постои датотеката %1 во %2")
                                            .arg(QString::fromLatin1(AuditTemplate), QDir::toNativeSeparators(dir)));
        return {};
    }
    office::Desktop::instance().openFile(*path);
    status(*path);
    return *path;
}

// Prepares each voucher of the open ledger in turn and sends it to the printer or to a PDF of its
// own. It returns the folder, or an empty text when the ledger window, the reports part or the
// print forms are not available.
QString Tf_kupdob::Label20Click()
{
    ledger::Dm1Journal* journal = ledgerVoucher ? ledgerVoucher(false) : nullptr;
    if (!journal || !m_parts.reports || !ledger::f_reps)
        return {};
    const data::Session s = m_shell.session();
    const QString folder = voucherFolder(s.godina, s.client, s.clientName);
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Не може да се креира папката ") + folder);
    // Read once before the loop, so the vouchers all go the same way even if the radio buttons
    // change during the run.
    const bool toPrinter = RadioButton2->isChecked();
    ledger::forEveryVoucher(*journal, [&](const QString& nalog) {
        status(nalog);
        ledger::VoucherPrint print =
            ledger::prepareVoucherPrint(*journal, *m_parts.reports, *ledger::f_reps, [this] { return locatedTitle(); });
        // The vouchers go out without a preview in either case. A PDF is named after its voucher:
        // "Nalog 00-0001.pdf" for voucher 00-0001. The folder is created and opened at the end for
        // the printer as well.
        if (toPrinter)
            report::printReport(print.pages, false, this);
        else
            report::exportPdf(print.pages, office::pathUnder(folder, QStringLiteral("Nalog ") + nalog + QStringLiteral(".pdf")));
    });
    status(QStringLiteral("Завршено."));
    office::Desktop::instance().openFolder(folder);
    return folder;
}

// Stores the action behind Button8 and shows the button just while there is one; passing an empty
// function hides it again. The visibility is read from the stored member, because `opener` has
// been moved from.
void Tf_kupdob::setStatementsOpener(std::function<void()> opener)
{
    m_statements = std::move(opener);
    Button8->setVisible(bool(m_statements));
}

void Tf_kupdob::Label2Click()
{
    ME1->setText(m_shell.clock().date().toString(QStringLiteral("dd-MM-yy")));
}

// Marking the box puts the last day of the session's year back and locks the date. Clearing it
// unlocks the date but leaves the text, so the user starts from 31 December and edits that.
void Tf_kupdob::CheckBox2Click()
{
    const bool wholeYear = CheckBox2->isChecked();
    ME1->setEnabled(!wholeYear);
    Label2->setEnabled(!wholeYear);
    if (wholeYear)
        ME1->setText(QDate(m_shell.session().godina, 12, 31).toString(QStringLiteral("dd-MM-yy")));
}

// Writes the closing of the accounts into the voucher that is open in the ledger window. The date
// is checked before ledgerVoucher is called, so a mistyped date does not bring up the ledger.
void Tf_kupdob::Button9Click()
{
    ClosingOptions o;
    try {
        o.until = requireDateBox(ME1->text(), QStringLiteral("За книжења до дата"));
    } catch (const OverviewInputError& e) {
        ui::Dialogs::instance().message(e.text());
        return;
    }
    o.close663 = CheckBox1->isChecked();
    o.minus664 = CheckBox13->isChecked();
    ledger::Dm1Journal* journal = ledgerVoucher ? ledgerVoucher(true) : nullptr;
    if (!journal)
        return;
    const ClosingOutcome r = writeClosingVoucher(*journal, o);
    // The two results the user has to deal with, a voucher that isn't empty and missing accounts,
    // come as a message box. Other outcomes go to the status line.
    if (r.result == ClosingResult::NotEmpty || r.result == ClosingResult::MissingAccounts)
        ui::Dialogs::instance().message(r.message);
    else
        status(r.message);
}

// ---------------------------------------------------------------- letters

QString Tf_kupdob::currentPartnerText(const char* field) const
{
    // No ledger part, no open partner row and an unknown column all give an empty text. The value
    // is trimmed, so a column holding just spaces counts as empty too; the test for a mail address
    // in Label30Click() depends on that.
    if (!m_parts.ledger || !m_parts.ledger->Qfirmi.isActive() || m_parts.ledger->Qfirmi.isEmpty())
        return {};
    const data::Field* f = m_parts.ledger->Qfirmi.findField(QLatin1String(field));
    return f ? f->asString().trimmed() : QString();
}

// Takes the number through choices() so that the letter and the row selection mean the same
// partner. With no current partner the texts are empty and the number is the default of
// PageChoices.
PartnerAddress Tf_kupdob::currentAddress() const
{
    PartnerAddress a;
    a.firma = choices().currentPartner;
    a.name = currentPartnerText("fir_ime");
    a.town = currentPartnerText("fir_mesto");
    a.address = currentPartnerText("fir_adresa");
    return a;
}

// Finds the accounts on which a partner has totals from the start of the ledger period to the
// state date, for the statement letter. Without the reports part or a positive partner number the
// list is empty and nothing is opened.
std::vector<PartnerAccount> Tf_kupdob::partnerAccounts(int firma, const QDate& stateDate)
{
    std::vector<PartnerAccount> out;
    if (!m_parts.reports || firma <= 0)
        return out;
    const data::Session s = m_shell.session();
    const LedgerPeriod period = ledgerPeriod ? ledgerPeriod() : LedgerPeriod{};
    ledger::ReportContext ctx;
    ctx.i_godina = s.godina;
    ctx.i_kcg = s.kcg();
    ctx.i_oddata = core::parseDate(period.from);
    // A start date that can't be read becomes 1 January of the session's year. The end comes from
    // the letter's state date and not from the ledger window.
    if (!ctx.i_oddata.isValid())
        ctx.i_oddata = QDate(s.godina, 1, 1);
    ctx.i_dodata = stateDate;
    ledger::ReportFilter filter;
    filter.mes1 = ledger::monthBoxValue(period.mes1);
    filter.mes2 = ledger::monthBoxValue(period.mes2);
    m_parts.reports->openPartnerTotals(s, ctx, filter, firma);
    data::Query& q = m_parts.reports->Qknkumf;
    for (q.first(); !q.eof(); q.next()) {
        const QString konto = F(q, "konto")->asString();
        // The totals can hold several rows for one account, but the letter needs it once. Rows for
        // 1200, 1200 and 2200 give two entries, in the order first met and with the name from the
        // first row. The scan over `out` is linear, which suits the few accounts of one partner.
        if (std::none_of(out.begin(), out.end(), [&](const PartnerAccount& a) { return a.konto == konto; }))
            out.push_back({konto, F(q, "konto_ime")->asString()});
    }
    q.close();
    return out;
}

// Writes the letter into the program's temporary folder and returns the full path for the mail
// form. The name comes from the caller, and one that is used again stands for the same path: the
// statement is "IOS.pdf" for each partner, while dunning letters carry the partner's number.
QString Tf_kupdob::letterPdf(const report::PreparedReport& pages, const QString& name)
{
    const QString dir = core::paths::tempDir();
    QDir().mkpath(dir);
    const QString path = office::pathUnder(dir, name);
    report::exportPdf(pages, path);
    return path;
}

// Collects the names that go under a mail. For a foreign partner the client's second set of
// columns is used, ime2, adresa2 and mesto2. ios() passes true for the currency part; dunning
// letters pass false.
MailSigner Tf_kupdob::signer(bool foreign) const
{
    MailSigner w;
    w.contact = currentPartnerText("contact");
    // The operator's name is optional: without an open user row or the column it stays empty.
    if (m_shell.Qcomp.isActive() && !m_shell.Qcomp.isEmpty())
        if (const data::Field* f = m_shell.Qcomp.findField(QStringLiteral("user_ime")))
            w.operatorName = f->asString().trimmed();
    w.clientName = m_clients.clientText(foreign ? QStringLiteral("ime2") : QStringLiteral("cl_ime"));
    w.clientAddress = m_clients.clientText(foreign ? QStringLiteral("adresa2") : QStringLiteral("cl_adresa"));
    w.clientTown = m_clients.clientText(foreign ? QStringLiteral("mesto2") : QStringLiteral("cl_mesto"));
    return w;
}

// Fills the one shared mail form but does not show or send it; the callers do that. Each box is
// either set or cleared, so nothing of an earlier mail is carried into this one.
void Tf_kupdob::fillMail(const QString& to, const LetterMail& mail, const QString& attachment)
{
    // The result of `new` isn't kept: the code counts on the form entering itself in
    // shell::f_mail, which is dereferenced next.
    if (!shell::f_mail)
        new shell::Tf_mail();
    shell::Tf_mail& form = *shell::f_mail;
    // One plain address line: a line break typed into the partner's address
    // would otherwise reach the message's header.
    form.Edit1->setText(to.simplified());
    form.Edit4->clear();
    form.Edit5->clear();
    form.Edit2->setText(mail.subject);
    form.Edit3->setText(QDir::toNativeSeparators(attachment));
    form.Memo1->setPlainText(mail.lines.join(u'\n'));
}

// Common print settings for the statement and the dunning letter. The stamp needs the mark in
// cbpecat as well as a stored picture; the logo needs the picture alone.
OverviewPrint Tf_kupdob::letterPrint(bool translate) const
{
    const data::Session s = m_shell.session();
    OverviewPrint print;
    print.translate = translate;
    print.logo = !clientPicture(m_books.connection(), s, "logo").isEmpty();
    print.stamp = cbpecat->isChecked() && !clientPicture(m_books.connection(), s, "logo3").isEmpty();
    return print;
}

// Makes the statement of open items for the current partner, to the preview for "P" or as a mail
// with a PDF for "M". False means that the partner has no bookings. Date errors are thrown, so
// callers go through runOverview().
bool Tf_kupdob::ios(const QString& pm)
{
    ledger::Dm1OpenItems& dm = m_books.openitems();
    const PageChoices c = choices();
    // Checked first, because partnerAccounts() needs a real date for the end of its period.
    const QDate stateDate = requireDateBox(c.stateDate, QStringLiteral("Состојба до"));
    const data::Session s = m_shell.session();
    const PartnerAddress partner = currentAddress();
    if (!statementRows(dm, s, c, partnerAccounts(partner.firma, stateDate), partner)) {
        ui::Dialogs::instance().message(QStringLiteral("Нема книжења со таа фирма"));
        return false;
    }
    dm.QMFtemp1.open();
    const QString layout = c.currencyPart ? QStringLiteral("frxRIOS2") : QStringLiteral("frxRIOS");
    // Building the pages is put off until the mode is known, as the two ways differ in
    // translation: the preview translates the denar statement, the mailed PDF is not translated.
    auto letter = [&](bool translate) {
        return overviewReport(layout, dm.QMFtemp1, *ledger::f_reps, reportTitle(82), letterPrint(translate),
                              m_books.connection(), s);
    };
    if (pm == u"P") {
        showReport(letter(!c.currencyPart), layout);
    } else if (pm == u"M") {
        const QString pdf = letterPdf(letter(false), QStringLiteral("IOS.pdf"));
        fillMail(currentPartnerText("email"), statementMail(ME2->text(), c.currencyPart, signer(c.currencyPart)), pdf);
        shell::f_mail->showNormal();
        shell::f_mail->raise();
    }
    dm.QMFtemp1.close();
    return true;
}

// Sets the boxes themselves and not a copy, so it must come before choices(), and the user sees
// afterwards which selection the letters were made for. The flags go down because the rows that
// follow are neither a proposal nor a maturity list.
void Tf_kupdob::customersInDenars()
{
    komp = false;
    po_dospevanje = false;
    cbkup->setChecked(true);
    cbdob->setChecked(false);
    rbden->setChecked(true);
}

// Makes the dunning letter and says what became of it. "P" shows the preview, "M" fills the mail
// form and shows it, "S" sends without showing the form. NoLetter means that no item was old and
// large enough, or that the mode is unknown.
Tf_kupdob::Dunning Tf_kupdob::opomena(const QString& pm)
{
    // Boxes that hold no number read 0.
    const int months = ledger::monthBoxValue(Edit1->text());
    const int threshold = ledger::monthBoxValue(Edit2->text());
    ledger::Dm1OpenItems& dm = m_books.openitems();
    // Has to stand before choices(), which reads the boxes this call changes.
    customersInDenars();
    const PageChoices c = choices();
    const data::Session s = m_shell.session();
    if (dunningRows(dm, s, c, months, threshold, [this](const QString& t) { status(t); }) == 0) {
        // Just the single mail tells the user that there is nothing to write. In the bulk run,
        // mode "S", a message per partner would hold up the run; there the result is counted
        // instead.
        if (pm == u"M")
            ui::Dialogs::instance().message(QStringLiteral("За оваа фирма нема опомена."));
        dm.QMFtemp1.close();
        return Dunning::NoLetter;
    }
    OverviewPrint print = letterPrint(false);
    print.opis1 = ME2->text();
    print.notice = CheckBox15->isChecked();
    const QString layout = QStringLiteral("frxRopomena");
    const report::PreparedReport pages =
        overviewReport(layout, dm.QMFtemp1, *ledger::f_reps, reportTitle(0), print, m_books.connection(), s);
    dm.QMFtemp1.close();
    // With all partners selected there is no one address to mail to, so the letters go to the
    // preview whatever the mode. Label30Click() therefore switches to one partner before it asks
    // for "S".
    if (pm == u"P" || !c.onePartner) {
        showReport(pages, layout);
        return Dunning::Shown;
    }
    if (pm != u"M" && pm != u"S")
        return Dunning::NoLetter;
    // The pages are finished by now, so the PDF can be written although the rows were closed
    // above. The partner's number keeps the files of a bulk run apart: partner 17 gives "opomena
    // 17.pdf".
    const QString pdf = letterPdf(pages, QStringLiteral("opomena %1.pdf").arg(c.currentPartner));
    fillMail(currentPartnerText("email"), dunningMail(ME2->text(), signer(false)), pdf);
    if (pm == u"M") {
        shell::f_mail->showNormal();
        shell::f_mail->raise();
        return Dunning::Shown;
    }
    const shell::MailOutcome sent = shell::f_mail->SendOutlookMail();
    // A missing error is not enough: the outcome must also name something that was sent. Otherwise
    // the letter counts as failed.
    return sent.error.isEmpty() && !sent.sent.isEmpty() ? Dunning::Sent : Dunning::Failed;
}

// Mails dunning letters to a range of partners, or opens the mail for the current partner when no
// range is given. The bulk run first finds the partners with old debts, then those with an
// address, asks once, and sends one by one. The returned counts are those shown in the closing
// message; they stay at their defaults for the single letter.
Tf_kupdob::BulkDunning Tf_kupdob::Label30Click()
{
    BulkDunning run;
    runOverview([this, &run] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        m_books.Mitpoz12.emptyTable();
        // Boxes that hold no number read 0: the current partner's letter.
        const int from = ledger::monthBoxValue(Edit5->text());
        const int to = ledger::monthBoxValue(Edit6->text());
        // The range counts when its end is positive and not below its start. 10 to 20 and 0 to 50
        // are ranges; 0 to 0 and 10 to 5 lead to the single letter.
        if (to < from || to <= 0) {
            opomena(QStringLiteral("M"));
            return;
        }
        // Stricter than in opomena(), where a text that is no number reads 0: here it would mean
        // mailing many partners with no limit, so readWholeNumber() is used, whose input error
        // ends the run before anything is selected.
        const int months = readWholeNumber(Edit1->text(), QStringLiteral("Постари од"));
        const int threshold = readWholeNumber(Edit2->text(), QStringLiteral("Поголеми од"));
        // Called for its check alone; the value isn't needed, as the rows are selected through
        // choices().
        requireDateBox(ME2->text(), QStringLiteral("Состојба до"));
        customersInDenars();
        // Widens the selection to all partners for this one pass over the open items. It must come
        // before choices() in the call below.
        rbsite->setChecked(true);
        const data::Session s = m_shell.session();
        openItems(dm, s, choices(), [this](const QString& t) { status(t); });
        // The age limit is handed over in days at 30 to the month, so "3" in the box becomes 90.
        // Of the partners with open items those between `from` and `to` that pass both limits are
        // kept.
        run.partners = bulkDunningPartners(dm.QMFtemp1, from, to, months * 30, threshold);
        // Closed here because opomena() fills the same table again for each partner.
        dm.QMFtemp1.close();
        for (int firma : run.partners) {
            m_books.Mitpoz12.append();
            F(m_books.Mitpoz12, "itemno")->setAsString(QString::number(firma));
            m_books.Mitpoz12.post();
        }
        // Back to one partner: otherwise opomena() would take the way for all partners and show
        // previews instead of sending.
        rbedna->setChecked(true);

        ledger::Dm1Ledger& ledger = *m_parts.ledger;
        // Makes a partner current by reopening Qfirmi, the place from which choices(),
        // currentPartnerText() and the mail take their partner. Both loops below work through this
        // shared row, so it ends on the last partner visited.
        auto makeCurrent = [&](int firma) { ledger.openQfirmi(m_shell.scope().cfirma(firma)); };
        QList<int> addressed;
        // A pass of its own before sending, so the question can name the real number of letters.
        for (int firma : run.partners) {
            makeCurrent(firma);
            if (!currentPartnerText("email").isEmpty())
                addressed << firma;
        }
        // Of 12 partners found with 9 addresses, 3 are counted as skipped.
        run.withoutAddress = int(run.partners.size() - addressed.size());
        // With no address at all there is nothing to ask; the loop then runs zero times and the
        // closing message still reports the skipped partners. A "no" returns without sending and
        // without that message.
        if (!addressed.isEmpty() &&
            !ui::Dialogs::instance().confirm(
                QStringLiteral("Ќе се испратат %1 опомени по е-пошта. Да продолжам?").arg(addressed.size())))
            return;
        for (int i = 0; i < addressed.size(); ++i) {
            status(QStringLiteral("Опомена %1 од %2: %3").arg(i + 1).arg(addressed.size()).arg(addressed.at(i)));
            makeCurrent(addressed.at(i));
            switch (opomena(QStringLiteral("S"))) {
            case Dunning::Sent: ++run.sent; break;
            case Dunning::Failed: ++run.failed; break;
            // opomena() applies its own selection to the partner, so it may find no letter for one
            // that the pass above picked. Such partners get their own count and are not taken for
            // failures.
            case Dunning::NoLetter:
            case Dunning::Shown: ++run.withoutLetter; break;
            }
        }
        status(QString());
        ui::Dialogs::instance().message(QStringLiteral("Испратени опомени: %1\nПрескокнати (без е-пошта): %2\n"
                                                       "Без опомена до датата на состојба: %3\nНеиспратени: %4")
                                            .arg(run.sent)
                                            .arg(run.withoutAddress)
                                            .arg(run.withoutLetter)
                                            .arg(run.failed));
    });
    return run;
}

// ---------------------------------------------------------------- maturity

OverviewPrint Tf_kupdob::maturityStart(const PageChoices& c)
{
    // First step of the maturity overviews: raises the flag, fills the rows and returns the
    // headings. The flag goes up before maturityRows() runs. The callers read the result from
    // Misp3 or from the sums over it, and close QMFtemp1 themselves.
    po_dospevanje = true;
    maturityRows(m_books.openitems(), m_shell.session(), c, [this](const QString& t) { status(t); });
    OverviewPrint print;
    print.opis1 = QStringLiteral("состојба до ") + c.stateDate;
    print.opis2 = c.currencyPart ? QStringLiteral("Девизен дел") : QStringLiteral("Денарски дел");
    return print;
}

void Tf_kupdob::Button6Click()
{
    // Prints the due items one by one from Misp3, where Button7Click() and Button23Click() print
    // sums.
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        const OverviewPrint print = maturityStart(choices());
        showReport(overviewReport(QStringLiteral("frxRdosp"), dm.Misp3, *ledger::f_reps, reportTitle(72), print,
                                  m_books.connection(), m_shell.session()),
                   QStringLiteral("frxRdosp"));
        if (exportChosen())
            status(dueItemsWorkbook(dm.Misp3));
        dm.QMFtemp1.close();
    });
}

void Tf_kupdob::Button7Click()
{
    runOverview([this] {
        const OverviewPrint print = maturityStart(choices());
        data::MemQuery& sums = m_parts.goodsReports->Qmisp3;
        // Closed and opened so that the sums are worked out again. This has to follow
        // maturityStart(): a query left open from an earlier run would show the sums of the
        // earlier rows.
        sums.close();
        sums.open();
        showReport(overviewReport(QStringLiteral("frxRdosp2"), sums, *ledger::f_reps, reportTitle(72), print,
                                  m_books.connection(), m_shell.session()),
                   QStringLiteral("frxRdosp2"));
        if (exportChosen())
            status(dueCumulativeWorkbook(sums));
        m_books.openitems().QMFtemp1.close();
    });
}

void Tf_kupdob::Button23Click()
{
    // The same sums as in Button7Click(), printed with another layout and exported through another
    // workbook.
    runOverview([this] {
        const OverviewPrint print = maturityStart(choices());
        data::MemQuery& sums = m_parts.goodsReports->Qmisp3;
        sums.close();
        sums.open();
        showReport(overviewReport(QStringLiteral("frxRdosp2a"), sums, *ledger::f_reps, reportTitle(72), print,
                                  m_books.connection(), m_shell.session()),
                   QStringLiteral("frxRdosp2a"));
        if (exportChosen())
            status(overdueCumulativeWorkbook(sums));
        m_books.openitems().QMFtemp1.close();
    });
}

void Tf_kupdob::Button11Click()
{
    runOverview([this] {
        // The rate is fetched before the rows are worked out, so a problem with it shows at once.
        // This variant has no preview: the headings from maturityStart() are dropped, and the
        // workbook is written whether or not an export was chosen.
        const core::Currency rate = fixedEurRate();
        const PageChoices c = choices();
        maturityStart(c);
        data::MemQuery& sums = m_parts.goodsReports->Qmisp3;
        sums.close();
        sums.open();
        status(secondFormatWorkbook(sums, c.currencyPart, rate));
        m_books.openitems().QMFtemp1.close();
    });
}

void Tf_kupdob::Button15Click()
{
    runOverview([this] {
        ledger::Dm1OpenItems& dm = m_books.openitems();
        komp = false;
        po_dospevanje = false;
        const PageChoices c = choices();
        const data::Session s = m_shell.session();
        timeBarredRows(dm, m_books, s, c, [this](const QString& t) { status(t); });
        OverviewPrint print;
        print.opis1 = QStringLiteral("состојба до ") + c.stateDate;
        print.opis2 = c.currencyPart ? QStringLiteral("Девизен дел") : QStringLiteral("Денарски дел");
        // The headings are derived from the year of the module's own date, so they move along with
        // the years.
        print.columnTitles = timeBarredTitles(dm.today().year());
        // The cumulative form prints sums from QMMisp4, reopened to take in the rows just made,
        // and is not translated. The return keeps the detailed form below from being shown as
        // well.
        if (CheckBox16->isChecked()) {
            print.translate = false;
            m_books.QMMisp4.close();
            m_books.QMMisp4.open();
            showReport(overviewReport(QStringLiteral("frxRdosp4M"), m_books.QMMisp4, *ledger::f_reps, reportTitle(72),
                                      print, m_books.connection(), s),
                       QStringLiteral("frxRdosp4M"));
            m_books.QMMisp4.close();
            return;
        }
        showReport(overviewReport(QStringLiteral("frxRdosp4"), dm.Misp4, *ledger::f_reps, reportTitle(72), print,
                                  m_books.connection(), s),
                   QStringLiteral("frxRdosp4"));
    });
}

// Looks up the typed text as a partner and makes a single hit current. An empty box does nothing,
// so leaving it blank keeps the partner chosen before.
void Tf_kupdob::LE1Exit()
{
    const QString text = LE1->text().trimmed();
    if (text.isEmpty() || !m_parts.ledger)
        return;
    ledger::Dm1Ledger& dm = *m_parts.ledger;
    // A setting that is missing or no number gives 0, because toInt() returns 0 on failure.
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    const ledger::PartnerHit hit =
        ledger::partnerHit(ledger::Lookups(m_books.connection(), m_shell.scope(), dm).barajFirma(text, activ), dm);
    switch (hit.kind) {
    case ledger::PartnerHit::Taken:
        // Qfirmi is reopened only when it doesn't already stand on the partner found, which saves
        // a query when the box is left without a change.
        if (!dm.Qfirmi.isActive() || dm.Qfirmi.isEmpty() || F(dm.Qfirmi, "firma")->asInteger() != hit.firma)
            dm.openQfirmi(m_shell.scope().cfirma(hit.firma));
        return;
    case ledger::PartnerHit::Choice:
        // Several partners fit. The list takes the focus and waits; the choice is made in
        // DBGrid15CellClick(), not here.
        DBGrid15->show();
        DBGrid15->raise();
        DBGrid15->setFocus();
        return;
    case ledger::PartnerHit::None:
        ui::Dialogs::instance().message(QStringLiteral("Не постои избор"));
        return;
    case ledger::PartnerHit::Blank:
        return;
    }
}

// Makes the clicked candidate the current partner and hides the list. The column plays no part,
// and an empty list is just hidden.
void Tf_kupdob::DBGrid15CellClick()
{
    ledger::Dm1Ledger& dm = *m_parts.ledger;
    if (dm.Qnajfir.isActive() && !dm.Qnajfir.isEmpty())
        dm.openQfirmi(m_shell.scope().cfirma(F(dm.Qnajfir, "firma")->asInteger()));
    DBGrid15->hide();
}

// Closes the list without a choice; the current partner stays as it was.
void Tf_kupdob::DBGrid15TitleClick() { DBGrid15->hide(); }

qint64 Tf_kupdob::pobaruva_za_del_od_konto(int yearsBack, int month)
{
    // The `books::` is needed: inside the class the bare name finds this member, which hides the
    // free function of the same name. The account comes from the member `kon`.
    return books::pobaruva_za_del_od_konto(m_books.connection(), m_shell.scope(), kon, yearsBack, month);
}

// ---------------------------------------------------------------- "  Образци"

void Tf_kupdob::setTaxFormsOpener(std::function<void()> opener)
{
    // Works like setStatementsOpener(): an empty function hides the button, and the visibility is
    // read from the member because `opener` has been moved from.
    m_taxForms = std::move(opener);
    Button16->setVisible(bool(m_taxForms));
}

void Tf_kupdob::Button16Click()
{
    // The payments module gets its right and the payer accounts before the forms are opened, as
    // they may read from it. Without that module the opener is still called.
    if (m_parts.payments) {
        money::Dm2Money& dm2 = m_parts.payments();
        dm2.useRight(money::taxFormsRight());
        dm2.ensurePayerAccounts();
    }
    if (m_taxForms)
        m_taxForms();
}

void Tf_kupdob::buildTemplatesPage(ui::Box& page)
{
    // Creates a label, stores it in the member passed by reference and binds its click. The
    // handlers return the path of the workbook, which a click has no use for, so the result is
    // dropped.
    auto label = [this](ui::ClickLabel*& l, const char* name, const QString& text, QString (Tf_kupdob::*click)()) {
        l = ui::asCommand(create<ui::ClickLabel>(name, text), {}, [this, click] { (this->*click)(); });
    };
    label(Label7, "Label7", QStringLiteral("FINANSISKI IZVESTAI 1.xls"), &Tf_kupdob::Label7Click);
    label(Label10, "Label10", QStringLiteral("FINANSISKI IZVESTAI 2.xls"), &Tf_kupdob::Label10Click);
    label(Label19, "Label19", QStringLiteral("FINANSISKI IZVESTAI 3.xls"), &Tf_kupdob::Label19Click);
    label(Label21, "Label21", QStringLiteral("Excel model.xlsx d1-d2"), &Tf_kupdob::Label21Click);
    label(Label32, "Label32", QStringLiteral("Finansiska podrska 2021"), &Tf_kupdob::Label32Click);
    page.row().add(Label7).add(Label10).add(Label19).add(Label21).add(Label32).stretch();
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Finansiski izvestaj ###.xlsx"));
    CheckBox14 = create<QCheckBox>("CheckBox14", QStringLiteral("Controlling ###.xlsx"));
    Button22 = create<QPushButton>("Button22", QStringLiteral("Пополни извештај"));
    page.row().add(CheckBox4).add(CheckBox14).add(Button22).stretch();
    FLB1 = create<QListWidget>("FLB1");
    page.add(FLB1, 1);
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox4Click(); }); });
    connect(CheckBox14, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox14Click(); }); });
    connect(Button22, &QPushButton::clicked, this, [this] { ui::guard([this] { Button22Click(); }); });
}

// Replaces the list with the files that fit the mask, sorted by name. Clearing also drops the
// selection, so Button22Click() needs a new one after each reading.
void Tf_kupdob::readTemplateList(const QString& mask)
{
    FLB1->clear();
    const QDir dir(templatesDir ? templatesDir() : QString());
    FLB1->addItems(dir.entryList({mask}, QDir::Files, QDir::Name));
}

// The two boxes behave like radio buttons that can both be off. Clearing one here is done with
// setChecked(), which sends no clicked signal, so the other handler doesn't run in turn. Taking
// the mark off leaves the list as it is.
void Tf_kupdob::CheckBox4Click()
{
    if (!CheckBox4->isChecked())
        return;
    CheckBox14->setChecked(false);
    readTemplateList(QStringLiteral("Finansiski izvestaj*.xlsx"));
}

void Tf_kupdob::CheckBox14Click()
{
    if (!CheckBox14->isChecked())
        return;
    CheckBox4->setChecked(false);
    readTemplateList(QStringLiteral("Controlling*.xlsx"));
}

// Reads the folder again for the marked family, so files added since the last visit show up. With
// neither box marked the list is left alone.
void Tf_kupdob::TabSheet3Enter()
{
    if (CheckBox4->isChecked())
        readTemplateList(QStringLiteral("Finansiski izvestaj*.xlsx"));
    else if (CheckBox14->isChecked())
        readTemplateList(QStringLiteral("Controlling*.xlsx"));
}

// Common frame for the template workbooks: checks the parts, sets up the writer with folder and
// progress, copies the period from the ledger window, and calls `run`. The result is the path of
// the saved workbook, or an empty text after an input error, which is shown here.
QString Tf_kupdob::runWorkbook(const std::function<WorkbookRun(StatementWorkbooks&, const StatementPeriod&)>& run)
{
    if (!m_parts.reports || !m_parts.analytic || !ledger::f_reps)
        throw core::KovraError(QStringLiteral("Прегледите на финансии не се подготвени"));
    StatementWorkbooks wb(m_books.connection(), *m_parts.reports, *m_parts.analytic, ledger::f_reps->Mpregled2);
    wb.folder = templatesDir ? templatesDir() : QString();
    wb.progress = [this](const QString& text) { status(text); };
    StatementPeriod period;
    // Without a ledger window to ask, the period keeps its defaults and `run` has to do with
    // those.
    if (ledgerPeriod) {
        const LedgerPeriod p = ledgerPeriod();
        period.from = p.from;
        period.to = p.to;
        period.mes1 = p.mes1;
        period.mes2 = p.mes2;
        period.odkonto = p.odkonto;
        period.dokonto = p.dokonto;
        // The business unit counts for clients that keep their books by unit. For others it stays
        // empty even if the ledger window has something in its box.
        if (m_clients.clientText(QStringLiteral("po_edinici")).toInt() == 1)
            period.edin = p.edin.trimmed();
    }
    WorkbookRun result;
    try {
        result = run(wb, period);
    } catch (const ledger::ReportInputError& e) {
        status(QString());
        ui::Dialogs::instance().message(e.message);
        return {};
    }
    return showRun(result);
}

// Shows the end of a run. Message and path are independent: a run can have both, and then the file
// opens after the message is closed. With no path nothing is opened and the returned text is
// empty.
QString Tf_kupdob::showRun(const WorkbookRun& run)
{
    status(run.saved);
    if (!run.message.isEmpty())
        ui::Dialogs::instance().message(run.message);
    if (!run.saved.isEmpty())
        office::Desktop::instance().openFile(run.saved);
    return run.saved;
}

// This and Label10Click() differ just in the number, 1 or 2, that tells periodStatements() which
// of the two workbooks to fill.
QString Tf_kupdob::Label7Click()
{
    return runWorkbook([this](StatementWorkbooks& wb, const StatementPeriod& p) {
        return wb.periodStatements(1, m_shell.scope(), p);
    });
}

QString Tf_kupdob::Label10Click()
{
    return runWorkbook([this](StatementWorkbooks& wb, const StatementPeriod& p) {
        return wb.periodStatements(2, m_shell.scope(), p);
    });
}

QString Tf_kupdob::Label19Click()
{
    // Built for the year as such, so the period is accepted to fit runWorkbook() but left unnamed
    // and unused.
    return runWorkbook([this](StatementWorkbooks& wb, const StatementPeriod&) { return wb.yearStatements(m_shell.scope()); });
}

QString Tf_kupdob::Label21Click()
{
    return runWorkbook([this](StatementWorkbooks& wb, const StatementPeriod& p) { return wb.model(m_shell.scope(), p); });
}

QString Tf_kupdob::Button22Click()
{
    // The boxes are looked at in this order, and with neither marked the family is None. An empty
    // `file` means that nothing is selected in the list; both cases are passed on for report() to
    // answer.
    const ReportFamily family = CheckBox4->isChecked()    ? ReportFamily::Statements
                                : CheckBox14->isChecked() ? ReportFamily::Controlling
                                                          : ReportFamily::None;
    const QString file = FLB1->currentItem() ? FLB1->currentItem()->text() : QString();
    return runWorkbook([&](StatementWorkbooks& wb, const StatementPeriod& p) {
        // The mark for the whole year comes from CheckBox2 on the year-end page, not from a box on
        // this one.
        return wb.report(file, family, CheckBox2->isChecked(), m_shell.scope(), p,
                         m_clients.clientText(QStringLiteral("cl_ime")), m_clients.clientText(QStringLiteral("cl_mesto")));
    });
}

QString Tf_kupdob::Label32Click()
{
    return runWorkbook([this](StatementWorkbooks& wb, const StatementPeriod&) {
        return wb.support(m_shell.scope(), m_clients.clientText(QStringLiteral("cl_ime")), kon);
    });
}

// ---------------------------------------------------------------- "ДДВ Евиденци"

void Tf_kupdob::buildVatPage()
{
    // Lays out the VAT page: period, sources, three grids of accounts with their marks, and four
    // hidden grids of lines that lie below them until asked for. The work is done in the
    // VatRecords object; this code just binds it and passes clicks on.
    ui::Box page = ui::Box::page(PageControl1, TabSheet6, QStringLiteral("ДДВ Евиденци"));
    page.add(new QLabel(QStringLiteral("Пополнување на фајлот ДДВ Евиденции.xmlx"), TabSheet6));
    MaskEdit1 = create<QLineEdit>("MaskEdit1");
    MaskEdit1->setInputMask(DateMask);
    MaskEdit2 = create<QLineEdit>("MaskEdit2");
    MaskEdit2->setInputMask(DateMask);
    Button14 = create<QPushButton>("Button14", QStringLiteral("Тест"));
    Button13 = create<QPushButton>("Button13", QStringLiteral("Пополни образец"));
    // The form can be filled after a test has worked out the accounts; Button14Click() turns the
    // button on.
    Button13->setEnabled(false);
    page.row()
        .labelled(QStringLiteral("Од дата"), MaskEdit1)
        .labelled(QStringLiteral("До дата"), MaskEdit2)
        .add(Button14)
        .add(Button13)
        .stretch();
    const QString hint = QStringLiteral("Ги зема од финансии пресметаните даноци без автоматски книжените документи");
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("Материјално прием од добавувачи"));
    CheckBox8 = create<QCheckBox>("CheckBox8", QStringLiteral("Од финансии 2200+1300+1301"));
    CheckBox10 = create<QCheckBox>("CheckBox10", QStringLiteral("Материјално излез купувачи (без платено во готово)"));
    CheckBox11 = create<QCheckBox>("CheckBox11", QStringLiteral("Од финансии 1200+2300+2301"));
    CheckBox9 = create<QCheckBox>("CheckBox9", QStringLiteral("Извоз 121"));
    for (QCheckBox* box : {CheckBox7, CheckBox8, CheckBox10, CheckBox11})
        box->setChecked(true);
    CheckBox8->setToolTip(hint);
    CheckBox11->setToolTip(hint);
    page.row().add(CheckBox7).add(CheckBox8).add(CheckBox9).stretch();
    page.row().add(CheckBox10).add(CheckBox11).stretch();

    // Creates the object now, because the grids need its data sources while they are being built.
    VatRecords& vat = vatRecords();
    const QList<QIcon> icons = shell::yesNoIcons(this);
    // Makes one of the three account grids. The columns d1 and d2 hold 0 or 1 and are drawn as
    // pictures from the icon list: 1 gives picture 1, other values picture 0. The lambda captures
    // the grid pointer by value, as the local `g` is gone by the time of drawing.
    auto accountGrid = [&](const char* name, data::DataSource* source, const QString& amountTitle) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->addColumns({{QStringLiteral("konto"), QStringLiteral("Конто"), 60},
                       {QStringLiteral("d1"), QStringLiteral("18%"), 40},
                       {QStringLiteral("d2"), QStringLiteral("5%"), 40},
                       {QStringLiteral("iznos"), amountTitle, 90},
                       {QStringLiteral("iznos2"), QStringLiteral("Во образец"), 90}});
        g->setImageList(icons);
        g->onDrawCell = [g](int row, int col, ui::CellStyle& style) {
            if (col == 1 || col == 2)
                style.image = g->valueAt(row, col == 1 ? QStringLiteral("d1") : QStringLiteral("d2")).toInt() == 1 ? 1 : 0;
        };
        return g;
    };
    DBGrid3 = accountGrid("DBGrid3", &vat.DM1300, QStringLiteral("Долгува фин"));
    DBGrid4 = accountGrid("DBGrid4", &vat.DM2300, QStringLiteral("Побарува фин"));
    DBGrid9 = accountGrid("DBGrid9", &vat.DM2310, QStringLiteral("Долгува фин"));
    Label16 = new QLabel(TabSheet6);
    Label14 = ui::asCommand(create<ui::ClickLabel>("Label14", QStringLiteral("Влезни")), {}, [this] { Label14Click(); });
    Label15 = ui::asCommand(create<ui::ClickLabel>("Label15", QStringLiteral("Излезни")), {}, [this] { Label15Click(); });
    page.row(1).add(DBGrid3, 1).add(DBGrid4, 1).add(DBGrid9, 1);
    page.row().add(new QLabel(QStringLiteral("Двоен клик на некое конто ги прикажува сите книжења од финансии за тоа конто"),
                              TabSheet6))
        .add(Label16)
        .add(Label14)
        .add(Label15)
        .stretch();

    // Makes a grid for the lines of one account. It starts hidden, and showVatLines() shows it
    // after a double click on the account.
    auto lineGrid = [&](const char* name, data::DataSource* source, const QString& amountTitle) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->addColumns({{QStringLiteral("data"), QStringLiteral("Дата"), 80},
                       {QStringLiteral("nalog"), QStringLiteral("Налог"), 70},
                       {QStringLiteral("opis"), QStringLiteral("Опис"), 220},
                       {QStringLiteral("iznos"), amountTitle, 90}});
        // Lines of goods documents show green.
        g->onDrawCell = [g](int row, int col, ui::CellStyle& style) {
            if (col == 2 && !g->valueAt(row, QStringLiteral("dokbroj1")).toString().isEmpty())
                style.background = Qt::green;
        };
        g->setFixedHeight(347);
        g->hide();
        return g;
    };
    DBGrid5 = lineGrid("DBGrid5", &vat.DQkn_vlf2, QStringLiteral("Долгува"));
    DBGrid6 = lineGrid("DBGrid6", &vat.DQkn_izf2, QStringLiteral("Побарува"));
    // Makes a grid for the incoming or outgoing lines shown by Label14 and Label15. It has partner
    // and account columns, because its rows are not bound to one account.
    auto handGrid = [&](const char* name, data::DataSource* source) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->addColumns({{QStringLiteral("nalog"), QStringLiteral("Налог"), 70},
                       {QStringLiteral("data"), QStringLiteral("Дата"), 80},
                       {QStringLiteral("konto"), QStringLiteral("Конто"), 60},
                       {QStringLiteral("firma"), QStringLiteral("Фирма"), 50},
                       {QStringLiteral("fir_ime"), QStringLiteral("Фирма име"), 160},
                       {QStringLiteral("opis"), QStringLiteral("Опис"), 200},
                       {QStringLiteral("dolguva"), QStringLiteral("Долгува"), 90},
                       {QStringLiteral("pobaruva"), QStringLiteral("Побарува"), 90}});
        g->setFixedHeight(362);
        g->hide();
        return g;
    };
    DBGrid7 = handGrid("DBGrid7", &vat.DQkn_vlf);
    DBGrid8 = handGrid("DBGrid8", &vat.DQkn_izf);
    page.add(DBGrid5).add(DBGrid6).add(DBGrid7).add(DBGrid8);
    // A title click hides the one-account lists and the incoming lines.
    for (ui::DBGrid* g : {DBGrid5, DBGrid6, DBGrid7, DBGrid8})
        g->onTitleClick = [this](int) {
            DBGrid5->hide();
            DBGrid6->hide();
            DBGrid7->hide();
        };

    // DBGrid9 takes part in the double clicks but has no cell click, so its marks can't be flipped
    // here.
    DBGrid3->onCellClick = [this](int col) { ui::guard([this, col] { DBGrid3CellClick(col); }); };
    DBGrid4->onCellClick = [this](int col) { ui::guard([this, col] { DBGrid4CellClick(col); }); };
    DBGrid3->onDblClick = [this] { ui::guard([this] { DBGrid3DblClick(); }); };
    DBGrid4->onDblClick = [this] { ui::guard([this] { DBGrid4DblClick(); }); };
    DBGrid9->onDblClick = [this] { ui::guard([this] { DBGrid9DblClick(); }); };
    // runOverview() is needed because vatPeriod() throws when a date box can't be read.
    connect(Button14, &QPushButton::clicked, this, [this] { ui::guard([this] { runOverview([this] { Button14Click(); }); }); });
    connect(Button13, &QPushButton::clicked, this, [this] { ui::guard([this] { runOverview([this] { Button13Click(); }); }); });
}

// Made at first use and kept as long as the window lives. Test and filling thus work on the same
// accounts, and marks the user flips in between are still there.
VatRecords& Tf_kupdob::vatRecords()
{
    if (!m_vat)
        m_vat = std::make_unique<VatRecords>(m_books.connection());
    return *m_vat;
}

// Throws an input error that names the box. The braces are evaluated from left to right, so with
// both dates wrong the first box is reported.
std::pair<QDate, QDate> Tf_kupdob::vatPeriod() const
{
    return {requireDateBox(MaskEdit1->text(), QStringLiteral("Од дата")),
            requireDateBox(MaskEdit2->text(), QStringLiteral("До дата"))};
}

// Works out the VAT accounts for the period. The button for filling is enabled last: if a date is
// wrong or the test throws, it stays as it was.
void Tf_kupdob::Button14Click()
{
    const auto [d1, d2] = vatPeriod();
    vatRecords().test(m_shell.scope(), d1, d2, CheckBox9->isChecked());
    Button13->setEnabled(true);
}

// Fills the VAT form from the marked sources and shows the result. The period is read again, so a
// date changed after the test counts here.
QString Tf_kupdob::Button13Click()
{
    const auto [d1, d2] = vatPeriod();
    VatRecords& vat = vatRecords();
    vat.progress = [this](const QString& text) { status(text); };
    VatSources sources;
    sources.goodsIn = CheckBox7->isChecked();
    sources.ledgerIn = CheckBox8->isChecked();
    sources.goodsOut = CheckBox10->isChecked();
    sources.ledgerOut = CheckBox11->isChecked();
    sources.exports = CheckBox9->isChecked();
    const VatClient client{m_clients.clientText(QStringLiteral("cl_edb")), m_clients.clientText(QStringLiteral("cl_ime")),
                           m_clients.clientText(QStringLiteral("cl_adresa")),
                           m_clients.clientText(QStringLiteral("cl_mesto"))};
    return showRun(vat.fill(m_shell.scope(), d1, d2, sources, client, templatesDir ? templatesDir() : QString()));
}

void Tf_kupdob::DBGrid3CellClick(int col)
{
    // Columns 1 and 2 are the marks for 18% and 5%, stored in d1 and d2; clicks in other columns
    // change nothing. The mark is flipped on the current row of the account table.
    // DBGrid4CellClick() does the same for M2300.
    if (col == 1 || col == 2)
        VatRecords::flipMark(vatRecords().M1300, col == 1 ? "d1" : "d2");
}

void Tf_kupdob::DBGrid4CellClick(int col)
{
    if (col == 1 || col == 2)
        VatRecords::flipMark(vatRecords().M2300, col == 1 ? "d1" : "d2");
}

// Opens the ledger lines of the account that is current in `accounts`, puts the difference beside
// the grids and brings the list up. The lines are opened first, so a wrong date leaves the list
// hidden.
void Tf_kupdob::showVatLines(ui::DBGrid* grid, data::MemTable& accounts)
{
    const auto [d1, d2] = vatPeriod();
    const qint64 difference = vatRecords().openLines(accounts, m_shell.scope(), d1, d2);
    Label16->setText(QString::number(difference));
    grid->show();
    grid->raise();
}

void Tf_kupdob::DBGrid3DblClick() { runOverview([this] { showVatLines(DBGrid5, vatRecords().M1300); }); }
void Tf_kupdob::DBGrid4DblClick() { runOverview([this] { showVatLines(DBGrid6, vatRecords().M2300); }); }
// Shares DBGrid5 with DBGrid3DblClick(), so the lines of the later double click take the place of
// the earlier ones.
void Tf_kupdob::DBGrid9DblClick() { runOverview([this] { showVatLines(DBGrid5, vatRecords().M2310); }); }

void Tf_kupdob::Label14Click()
{
    DBGrid7->show();
    DBGrid7->raise();
}

void Tf_kupdob::Label15Click()
{
    DBGrid8->show();
    DBGrid8->raise();
}

// ---------------------------------------------------------------- "Курсна листа"

void Tf_kupdob::osvezi_kl()
{
    // Callers test m_parts.rates first, since without it there is no module to ask.
    m_parts.rates().osvezi_kl(DateTimePicker1->date());
}

void Tf_kupdob::TabSheet4Enter()
{
    if (m_listsAttached && m_parts.rates)
        osvezi_kl();
}

void Tf_kupdob::DateTimePicker1Change()
{
    // Before the first activation the grids are not bound yet, so a change of date is passed over;
    // FormActivate() reads the rates for whatever date is set by then.
    if (m_listsAttached && m_parts.rates)
        osvezi_kl();
}

void Tf_kupdob::Image1Click()
{
    if (money::f_kursna_gr) {
        money::f_kursna_gr->showNormal();
        money::f_kursna_gr->raise();
    }
}

void Tf_kupdob::loadRateChoice()
{
    const int k = m_clients.clientText(QStringLiteral("k_lista")).toInt();
    // The clamp keeps the index inside the three buttons. A blank value reads 0 and chooses the
    // first, 5 becomes 2 and -1 becomes 0. Just the button is set; the client row is not written.
    klista[std::clamp(k, 0, 2)]->setChecked(true);
}

bool Tf_kupdob::eventFilter(QObject* watched, QEvent* event)
{
    // The choice counts as finished when the mouse leaves the group, or when a button loses the
    // focus to a widget outside it. Moving from one button to another inside the group doesn't
    // store anything.
    const bool left = (watched == DBRadioGroup1 && event->type() == QEvent::Leave) ||
                      (event->type() == QEvent::FocusOut && watched != DBRadioGroup1 &&
                       !DBRadioGroup1->isAncestorOf(QApplication::focusWidget()));
    if (left)
        ui::guard([this] { DBRadioGroup1Exit(); });
    // The event goes on to the base class in either case; the filter watches and does not swallow.
    return ui::Form::eventFilter(watched, event);
}

void Tf_kupdob::DBRadioGroup1Exit() { storeRateChoice(); }

void Tf_kupdob::storeRateChoice()
{
    data::Query& c = m_clients.Qclients;
    // Without a client row there is nowhere to store the choice, and the mouse can leave the group
    // at any time.
    if (!c.isActive() || c.isEmpty())
        return;
    int chosen = 0;
    for (int i = 0; i < 3; ++i)
        if (klista[i]->isChecked())
            chosen = i;
    // The filter calls this each time the mouse passes over the group, so an unchanged value must
    // not open an edit and write the row.
    if (F(c, "k_lista")->asInteger() == chosen)
        return;
    c.edit();
    // The edit can be refused. The value is then not set and nothing is posted; the button keeps
    // the new mark until loadRateChoice() runs at the next activation.
    if (c.lastOperationAborted())
        return;
    F(c, "k_lista")->setAsInteger(chosen);
    c.post();
}

// ---------------------------------------------------------------- tests

void Tf_kupdob::Button17Click()
{
    BalanceTest& t = m_parts.balanceTest();
    // open() answers true when the months balance, and then the message is the whole result.
    // Otherwise the grids show what was found, from the month down to the lines.
    if (t.open(m_shell.scope().kcg()))
        ui::Dialogs::instance().message(QStringLiteral("Сите месеци се сложени !"));
}

void Tf_kupdob::DBGrid13DblClick()
{
    BalanceTest& t = m_parts.balanceTest();
    // Needs a current line and a callback that can show it; without either the double click does
    // nothing.
    if (!t.Qknslag_kniz.isActive() || t.Qknslag_kniz.isEmpty() || !showVoucherLine)
        return;
    // The voucher number and subgroup come from the voucher list and the line's id from the line
    // list, so the two lists have to stand on matching rows.
    showVoucherLine(F(t.Qknslag_nalog, "nalog")->asString(), F(t.Qknslag_nalog, "podgrupa_kn")->asString(),
                    F(t.Qknslag_kniz, "idgkniga")->asInteger());
}

void Tf_kupdob::Button20Click()
{
    const data::Session s = m_shell.scope();
    // The mark limits the test to the session's year. Without it nullopt is passed, which stands
    // for all years, as the page's heading promises. The result appears in DBGrid14 through its
    // source in m_books.
    m_books.openGeneralTest(s.knig, CheckBox5->isChecked() ? std::optional<int>(s.godina) : std::nullopt);
}

} // namespace kovra::books
