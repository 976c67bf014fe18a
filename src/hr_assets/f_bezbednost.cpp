/*
 * Runs the work-safety window: three pages of the same build, for employees, equipment and
 * locations, each with subjects, planned activities, records and record lines. The datasets belong
 * to the safety module and the current partner to the ledger module; the form moves their cursors
 * and passes user actions on. The partner is chosen by search, from the list of partners with due
 * activities, or by a jump from a due row, and makeCurrent carries out the change in each case.
 * Searches leave their origin in smm, which hitChosen later reads to decide what a chosen hit
 * does. otvori has to run before the pages show data.
 */
#include "hr_assets/f_bezbednost.h"

#include "books/docstore.h"
#include "core/paths.h"
#include "data/fields.h"
#include "hr_assets/safetynotice.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "shell/dm1shell.h"
#include "shell/yesno.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QStatusBar>

namespace kovra::hr_assets {

// The destructor resets this pointer, but only if it still points to the form being destroyed.
Tf_bezbednost* f_bezbednost = nullptr;

using data::F;
using data::hasRows;

namespace {

struct PageText {
    const char* caption;
    const char* heading;     // the record panel's heading
    const char* takeOver;
    const char* lineLink;
    const char* subjectTitle;
    int searchOrigin;        // smm of the page's search box
};

// The order follows SafetyKind, whose values start at 1: Texts[kind - 1] is the page's entry. The
// search origins are 1, 3 and 4; 2 is left free because lineSearchExit uses it for a search that
// starts in a record line, and hitChosen tests for exactly that value.
const PageText Texts[3] = {
    {"Вработени", "Обуки и активности со вработени", "Превземи ги активните вработени", "Работник", "Име и презиме", 1},
    {"Опрема", "Извршени прегледи на средства за работа", "Превземи ги активните средства", "Средство",
     "Име на средството", 3},
    {"Локации", "Извршени испитувања на микроклимата", "Превземи ги активните позиции", "Локација", "Место за мерење",
     4},
};

const ui::ColumnSpec RecordColumns[] = {
    {"data", "Дата", 80, true, "dd-MM-yyyy"}, {"kod", "код", 50, true},        {"opis", "Активност", 200, true},
    {"oznaka", "Записник", 80, true},         {"izveduvac", "Изведувач", 200, true}, {"faktura", "Фактура", 80, true},
};

// One column set serves the hits of all three pages, so its headings are the employees' ones on
// the other pages too.
const ui::ColumnSpec HitColumns[] = {
    {"sifra", "Шифра", 50, true},
    {"naziv", "Име и презиме", 220, true},
    {"data", "Дата раѓање", 80, true, "dd-MM-yyyy"},
    {"rmesto", "Работно место", 140, true},
};

const ui::ColumnSpec DueColumns[] = {
    {"fir_ime", "Фирма", 200, true},
    {"opis", "Активност", 200, true},
    {"naziv", "Вработен - Опрема - Локација", 220, true},
    {"data", "Претходна", 70, true, "dd-MM-yy"},
    {"sledno", "Планирана", 70, true, "dd-MM-yy"},
    {"denovi", "Ост. ден", 60, true},
};

const ui::ColumnSpec HistoryColumns[] = {
    {"opis", "Активност", 200, true},       {"data", "Дата", 70, true, "dd-MM-yy"},
    {"oznaka", "Број", 80, true},           {"izveduvac", "Изведувач", 200, true},
    {"otcena", "Ок", 30, true},             {"zabeleska", "Забелешка", 200, true},
    {"sledno", "Следна", 70, true, "dd-MM-yy"}, {"uvb", "Уверение", 70, true},
};

QFont boldFont(QFont f)
{
    f.setBold(true);
    return f;
}

// Compares by field name, so the checks hold when columns are added or absent for a kind. A col
// outside the defined columns, such as -1 for no column, gives false before column() is reached.
// It is used for ordinary columns such as baraj and naziv as well.
bool isFlagColumn(const ui::DBGrid* g, int col, const char* field)
{
    return col >= 0 && col < g->columnCountDefined() && g->column(col).field == QLatin1String(field);
}

} // namespace

// Builds the part common to all pages first and the three pages last. The handlers capture this
// and references to the safety module's lists, so the shell, ledger and safety modules must
// outlive the form.
Tf_bezbednost::Tf_bezbednost(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm7Safety& safety, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_ledger(ledger), m_safety(safety)
{
    setObjectName(QStringLiteral("f_bezbednost"));
    setCaption(QStringLiteral("Безбедност"));

    auto* heading = create<QLabel>("Label1", QStringLiteral("Безбедност при работата"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    LabelFirma = create<QLabel>("LabelFirma");
    QFont bold = LabelFirma->font();
    bold.setBold(true);
    LabelFirma->setFont(bold);
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("барај фирма"));
    Edit1->setMaximumWidth(180);
    // editingFinished comes on Return and also on loss of focus, so one entry can call the handler
    // twice. Edit1Exit empties the box at once, and the second call then finds nothing to search.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(&m_ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumns({{"firma", "Фирма", 50}, {"fir_ime", "Име на фирмата", 260}, {"fir_mesto", "Место", 100},
                         {"fir_edb", "Даночен број", 110}, {"fir_adresa", "Адреса", 160}});
    DBGrid7->onCellClick = [this](int) { DBGrid7CellClick(); };
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    // The partner hits stay out of the layout, as do DBGrid18 and DBGrid19. They start hidden,
    // showOver lays them over the window, and a click on their title hides them again.
    DBGrid7->hide();

    Edit4 = create<QLineEdit>("Edit4", QStringLiteral("30"));
    Edit4->setMaximumWidth(40);
    connect(Edit4, &QLineEdit::editingFinished, this, [this] { Label20Click(); });
    // The captions only repeat the day counts; the values that take effect are the strings passed
    // to horizon below.
    Label18 = ui::asCommand(create<ui::ClickLabel>("Label18", QStringLiteral("31")));
    Label19 = ui::asCommand(create<ui::ClickLabel>("Label19", QStringLiteral("92")));
    Label20 = ui::asCommand(create<ui::ClickLabel>("Label20", QStringLiteral("Листа по фирми")));
    connect(Label18, &ui::ClickLabel::clicked, this, [this] { horizon(QStringLiteral("31")); });
    connect(Label19, &ui::ClickLabel::clicked, this, [this] { horizon(QStringLiteral("92")); });
    connect(Label20, &ui::ClickLabel::clicked, this, [this] { Label20Click(); });
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(&m_safety.DMbezb_fir);
    DBGrid8->setReadOnly(true);
    DBGrid8->addColumns({{"firma", "Фирма", 50}, {"fir_ime", "Фирми со доспеани активности", 220}});
    DBGrid8->setMaximumHeight(110);
    DBGrid8->onCellClick = [this](int) { DBGrid8CellClick(); };

    RadioPreview = create<QRadioButton>("RadioPreview", QStringLiteral("Preview"));
    RadioPreview->setChecked(true);
    RadioExcel = create<QRadioButton>("RadioExcel", QStringLiteral("Export to Excel"));
    RadioExcel->setToolTip(QStringLiteral("Исписот го експортира во употреблив Excel фајл и го снима во c:\\temp"));
    RadioMail = create<QRadioButton>("RadioMail", QStringLiteral("e-Mail"));
    RadioInteractive = create<QRadioButton>("RadioInteractive", QStringLiteral("Интерактивно"));
    CheckStamp = create<QCheckBox>("CheckStamp", QStringLiteral("Печат и потпис"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Спецификација за 1 фирма"));
    Button8 = create<QPushButton>("Button8", QStringLiteral("Историја на активности за 1 субјект"));
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });

    DBGrid19 = create<ui::DBGrid>("DBGrid19");
    DBGrid19->setDataSource(&m_safety.DQbezb_idni);
    DBGrid19->setReadOnly(true);
    DBGrid19->addColumns(DueColumns);
    DBGrid19->onDblClick = [this] { DBGrid19DblClick(); };
    DBGrid19->onTitleClick = [this](int) { DBGrid19->hide(); };
    DBGrid19->hide();
    DBGrid18 = create<ui::DBGrid>("DBGrid18");
    DBGrid18->setDataSource(&m_safety.DQbezb_istorija);
    DBGrid18->setReadOnly(true);
    DBGrid18->addColumns(HistoryColumns);
    DBGrid18->onDblClick = [this] { DBGrid18DblClick(); };
    DBGrid18->onTitleClick = [this](int) { DBGrid18->hide(); };
    DBGrid18->hide();

    PageControl1 = create<QTabWidget>("PageControl1");

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    ui::Box left = top.column(1);
    left.row().add(heading).spacing(20).add(LabelFirma, 1);
    left.row().add(Edit1).spacing(16).add(create<QLabel>("Label21", QStringLiteral("План за следните"))).add(Edit4)
        .add(create<QLabel>("Label22", QStringLiteral("дена"))).add(Label18).add(Label19).spacing(12).add(Label20).stretch();
    left.row().add(RadioPreview).add(RadioExcel).add(RadioMail).add(RadioInteractive).spacing(12).add(CheckStamp).stretch();
    left.row().add(Button4).add(Button8).stretch();
    top.add(DBGrid8, 0);
    DBGrid8->setMinimumWidth(300);
    form.add(PageControl1, 1);
    StatusBar1 = create<QStatusBar>("StatusBar1");
    form.add(StatusBar1);

    // Runs last because buildPage adds its tab to PageControl1. The index is shifted by one, so
    // tab 0 is SafetyKind 1; Button8Click and jumpTo rely on the same shift.
    for (int i = 0; i < 3; ++i)
        buildPage(pages[i], SafetyKind(i + 1));
}

Tf_bezbednost::~Tf_bezbednost()
{
    if (f_bezbednost == this)
        f_bezbednost = nullptr;
}

// Creates the widgets of one page, binds them to the lists of that kind and then lays them out.
// Handlers take kind by value and look the page up again when they run, while l refers to the
// safety module's own object and stays valid after this method ends.
void Tf_bezbednost::buildPage(SafetyPage& p, SafetyKind kind)
{
    const PageText& t = Texts[int(kind) - 1];
    SafetyLists& l = m_safety.lists(kind);
    const QString n = QString::number(int(kind));
    // Appends the kind's number, so Subjects becomes Subjects2 on the equipment page and object
    // names stay distinct between pages. The result is a temporary, so constData() may be used
    // only within the same call expression, as is done below.
    auto name = [&](const char* base) { return QByteArray(base) + n.toLatin1(); };
    p.kind = kind;
    p.page = new QWidget;
    p.page->setObjectName(QStringLiteral("TabSheet") + n);

    p.subjects = create<ui::DBGrid>(name("Subjects").constData());
    p.subjects->setDataSource(&l.Dsubjects);
    p.subjects->setImageList(shell::yesNoIcons(this));
    if (kind == SafetyKind::Employees)
        p.subjects->addColumns({{"sifra", "Шифра", 45, true},
                                {"naziv", "Име и презиме", 180},
                                {"data", "Дата раѓање", 80, false, "dd-MM-yyyy"},
                                {"rmesto", "Работно место", 120},
                                {"zg_rizik", "рзк", 34, true},
                                {"aktiven", "Акт", 34, true}});
    else
        p.subjects->addColumns({{"sifra", "Шифра", 45, true}, {"naziv", QString::fromUtf8(t.subjectTitle), 240},
                                {"aktiven", "Акт", 34, true}});
    // Picks image 1 for a stored 1 and image 0 for anything else, an empty value included.
    // zg_rizik matches on the employees' page alone, the only one with that column.
    p.subjects->onDrawCell = [g = p.subjects](int row, int col, ui::CellStyle& s) {
        for (const char* flag : {"zg_rizik", "aktiven"})
            if (isFlagColumn(g, col, flag))
                s.image = g->valueAt(row, QLatin1String(flag)).toInt() == 1 ? 1 : 0;
    };
    p.subjects->onCellClick = [this, kind](int col) { subjectClick(kind, col); };
    p.plusOne = create<QPushButton>(name("PlusOne").constData(), QStringLiteral("+1"));
    connect(p.plusOne, &QPushButton::clicked, this, [this, kind] { plusOne(kind); });
    p.search = create<QLineEdit>(name("Search").constData());
    p.search->setPlaceholderText(QStringLiteral("Барај"));
    p.search->setMinimumWidth(130);
    connect(p.search, &QLineEdit::editingFinished, this, [this, kind] { searchExit(kind); });
    p.takeOver = ui::asCommand(create<ui::ClickLabel>(name("TakeOver").constData(), QString::fromUtf8(t.takeOver)));
    connect(p.takeOver, &ui::ClickLabel::clicked, this, [this, kind] { takeOver(kind); });
    // The payroll import exists for employees only. The layout code below tests p.payroll before
    // placing it.
    if (kind == SafetyKind::Employees) {
        p.payroll = ui::asCommand(create<ui::ClickLabel>("Label6", QStringLiteral("Листа на вработени")));
        p.payroll->setToolTip(QStringLiteral("Ги импортира активните вработени од плата"));
        connect(p.payroll, &ui::ClickLabel::clicked, this, [this] { importPayroll(); });
    }

    p.plan = create<ui::DBGrid>(name("Plan").constData());
    p.plan->setDataSource(&l.Dplan);
    p.plan->addColumns({{"kod", "Код", 50}, {"opis", "Опис на активноста", 220}, {"period1", "Период", 50}});
    // Only employees get the second interval, headed for raised risk.
    if (kind == SafetyKind::Employees)
        p.plan->addColumn(QStringLiteral("period2"), QStringLiteral("Зг.ризик"), 55);
    p.plan->setMaximumHeight(150);
    p.presets = ui::asCommand(
        create<ui::ClickLabel>(name("Presets").constData(), QStringLiteral("Листа на периодични активности")));
    p.presets->setToolTip(QStringLiteral("Активирање на предефинирани активности"));
    connect(p.presets, &ui::ClickLabel::clicked, this, [this, kind] { presets(kind); });

    p.numberCaption = ui::asCommand(create<ui::ClickLabel>(name("NumberCaption").constData(), QStringLiteral("Записник број")));
    connect(p.numberCaption, &ui::ClickLabel::clicked, this, [this, kind] { numberCaptionClick(kind); });
    p.number = create<QLineEdit>(name("Number").constData());
    p.number->setMaximumWidth(70);
    p.number->hide();
    connect(p.number, &QLineEdit::editingFinished, this, [this, kind] { numberExit(kind); });
    p.mark = create<ui::DBText>(name("Mark").constData());
    p.mark->setDataSource(&l.Drecords);
    p.mark->setDataField(QStringLiteral("oznaka"));
    p.mark->setFont(boldFont(p.mark->font()));
    p.kod = create<ui::DBEdit>(name("Kod").constData());
    p.kod->setDataSource(&l.Drecords);
    p.kod->setDataField(QStringLiteral("kod"));
    p.kod->setPostOnExit(true);
    p.kod->setMaximumWidth(60);
    p.kodList = create<ui::DBLookupComboBox>(name("KodList").constData());
    p.kodList->setDataSource(&l.Drecords);
    p.kodList->setDataField(QStringLiteral("kod"));
    p.kodList->setListSource(&l.Dplan);
    p.kodList->setKeyField(QStringLiteral("kod"));
    p.kodList->setListField(QStringLiteral("opis"));
    // Posts the choice at once instead of waiting for the focus to leave. The test for editing
    // skips changes that come while the record is merely being browsed. The two check boxes below
    // follow the same pattern.
    p.kodList->onChange = [&l] {
        if (data::editing(l.records))
            l.records.post();
    };
    p.dateCaption = ui::asCommand(create<ui::ClickLabel>(name("DateCaption").constData(), QStringLiteral("Дата")));
    p.dateCaption->setToolTip(QStringLiteral("Следните активности на сите ставки според датата и активноста"));
    connect(p.dateCaption, &ui::ClickLabel::clicked, this, [this, kind] { dateCaptionClick(kind); });
    p.date = create<ui::DBEdit>(name("Date").constData());
    p.date->setDataSource(&l.Drecords);
    p.date->setDataField(QStringLiteral("data"));
    p.date->setPostOnExit(true);
    p.date->setMaximumWidth(95);
    p.performer = create<ui::DBEdit>(name("Performer").constData());
    p.performer->setDataSource(&l.Drecords);
    p.performer->setDataField(QStringLiteral("izveduvac"));
    p.performer->setPostOnExit(true);
    p.invoice = create<ui::DBEdit>(name("Invoice").constData());
    p.invoice->setDataSource(&l.Drecords);
    p.invoice->setDataField(QStringLiteral("faktura"));
    p.invoice->setPostOnExit(true);
    p.invoice->setMaximumWidth(110);
    p.own = create<ui::DBCheckBox>(name("Own").constData(), QStringLiteral("Сопствена изведба"));
    p.own->setDataSource(&l.Drecords);
    p.own->setDataField(QStringLiteral("izved0"));
    p.own->onClick = [&l] {
        if (data::editing(l.records))
            l.records.post();
    };
    p.lock = create<ui::DBCheckBox>(name("Lock").constData(), QStringLiteral("Заклучи од промени"));
    p.lock->setDataSource(&l.Drecords);
    p.lock->setDataField(QStringLiteral("zakl"));
    // The form watches this box for focus changes: eventFilter sets the module's doz1 while the
    // box has the focus and clears it afterwards.
    p.lock->installEventFilter(this);
    p.lock->onClick = [&l] {
        if (data::editing(l.records))
            l.records.post();
    };
    p.nov = create<QCheckBox>(name("Nov").constData(), QStringLiteral("нов"));
    // The tick is not a database field; it is copied into the list's nov flag, where the module
    // can read it.
    connect(p.nov, &QCheckBox::toggled, this, [&l](bool on) { l.nov = on; });
    p.newRecord = create<QPushButton>(name("NewRecord").constData(), QStringLiteral("Нова"));
    connect(p.newRecord, &QPushButton::clicked, this, [this, kind] { newRecordClick(kind); });
    p.navigator = create<ui::DBNavigator>(name("Navigator").constData());
    p.navigator->setDataSource(&l.Drecords);
    p.navigator->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                    ui::DBNavigator::Last});
    p.allRecords = create<QPushButton>(name("AllRecords").constData(), QStringLiteral("?"));
    p.allRecords->setToolTip(QStringLiteral("Листа на сите документи"));
    p.allRecords->setMaximumWidth(28);
    p.records = create<ui::DBGrid>(name("Records").constData());
    p.records->setDataSource(&l.Drecords);
    p.records->setReadOnly(true);
    p.records->addColumns(RecordColumns);
    p.records->hide();
    p.records->onCellClick = [g = p.records](int) { g->hide(); };
    p.records->onTitleClick = [g = p.records](int) { g->hide(); };
    // Delete is the one key handled here. With a record present it returns true even if the user
    // declines, and on an empty list it returns false like the other keys.
    p.records->onKeyDown = [this, &l](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete || !hasRows(l.records))
            return false;
        if (ui::dialogs().confirm(QStringLiteral("Да се избрише записот?")))
            l.records.remove();
        return true;
    };
    connect(p.allRecords, &QPushButton::clicked, this, [this, g = p.records] { showOver(g, 40, 20, 383, 760); });

    p.hits = create<ui::DBGrid>(name("Hits").constData());
    // The hits grids of all three pages show the same query, so a search on one page replaces the
    // hits of the others.
    p.hits->setDataSource(&m_safety.DQbaraj_bezbnaziv);
    p.hits->setReadOnly(true);
    p.hits->addColumns(HitColumns);
    p.hits->hide();
    p.hits->onCellClick = [this, kind](int) { hitChosen(kind); };
    p.hits->onTitleClick = [g = p.hits](int) { g->hide(); };

    p.linkRecord = ui::asCommand(create<ui::ClickLabel>(name("LinkRecord").constData(), QStringLiteral("Записник")));
    p.linkRecord->setToolTip(QStringLiteral("Поврзување на фајл"));
    connect(p.linkRecord, &ui::ClickLabel::clicked, this, [this, kind] { linkRecordClick(kind); });
    p.link1 = create<ui::DBEdit>(name("Link1").constData());
    p.link1->setDataSource(&l.Drecords);
    p.link1->setDataField(QStringLiteral("link1"));
    p.link1->setPostOnExit(true);
    p.open1 = create<QPushButton>(name("Open1").constData(), QStringLiteral("Отвори"));
    // Opens the path held in the record's field, not the text that may still be unposted in the
    // box.
    connect(p.open1, &QPushButton::clicked, this, [this, &l] { openLink(data::text(l.records, "link1")); });
    p.linkLine = ui::asCommand(create<ui::ClickLabel>(name("LinkLine").constData(), QString::fromUtf8(t.lineLink)));
    p.linkLine->setToolTip(QStringLiteral("Поврзување на фајл"));
    connect(p.linkLine, &ui::ClickLabel::clicked, this, [this, kind] { linkLineClick(kind); });
    p.link2 = create<ui::DBEdit>(name("Link2").constData());
    p.link2->setDataSource(&l.Dlines);
    p.link2->setDataField(QStringLiteral("link2"));
    p.link2->setPostOnExit(true);
    p.open2 = create<QPushButton>(name("Open2").constData(), QStringLiteral("Отвори"));
    connect(p.open2, &QPushButton::clicked, this, [this, &l] { openLink(data::text(l.lines, "link2")); });
    // The link boxes grow from 164 to 702 on entry so that a long path can be read, and shrink
    // again on exit.
    for (ui::DBEdit* box : {p.link1, p.link2}) {
        box->setMinimumWidth(164);
        box->onEnter = [box] { box->setMinimumWidth(702); };
        box->onExit = [box] { box->setMinimumWidth(164); };
    }

    p.lines = create<ui::DBGrid>(name("Lines").constData());
    p.lines->setDataSource(&l.Dlines);
    p.lines->setImageList(shell::yesNoIcons(this));
    p.lines->addColumns({{"baraj", "барај", 70},
                         {"sifra", "Шифра", 45},
                         {"naziv", kind == SafetyKind::Employees ? "Име и презиме" : "Име на средството", 200, true},
                         {"otcena", "Ok", 30, true},
                         {"zabeleska", "Забелешка", 200},
                         {"sledno", "Следна акт.", 85, false, "dd-MM-yyyy"}});
    if (kind == SafetyKind::Employees)
        p.lines->addColumn(QStringLiteral("uvb"), QStringLiteral("Уверение"), 70);
    // A line with a linked file has its name in blue. link2 is not a column of this grid; valueAt
    // reads it by field name.
    p.lines->onDrawCell = [g = p.lines](int row, int col, ui::CellStyle& s) {
        if (isFlagColumn(g, col, "otcena"))
            s.image = g->valueAt(row, QStringLiteral("otcena")).toInt() == 1 ? 1 : 0;
        if (isFlagColumn(g, col, "naziv") && !g->valueAt(row, QStringLiteral("link2")).toString().isEmpty())
            s.foreground = QColor(Qt::blue);
    };
    p.lines->onCellClick = [this, kind](int col) { lineClick(kind, col); };
    // Leaving the baraj cell starts the search for the line's subject; leaving other columns does
    // nothing.
    p.lines->onColExit = [this, kind, g = p.lines] {
        if (isFlagColumn(g, g->selectedColumn(), "baraj"))
            lineSearchExit(kind);
    };

    // The page.
    PageControl1->addTab(p.page, QString::fromUtf8(t.caption));
    ui::Box page = ui::Box::horizontal(p.page);
    ui::Box leftSide = page.column(2);
    ui::Box tools = leftSide.row();
    tools.add(p.plusOne).add(p.search).add(p.takeOver);
    if (p.payroll)
        tools.spacing(10).add(p.payroll);
    tools.stretch();
    leftSide.add(p.subjects, 3);
    leftSide.row().add(p.presets).stretch();
    leftSide.add(p.plan, 1);
    ui::Box rightSide = page.column(3);
    auto* panelHeading = create<QLabel>(name("Heading").constData(), QString::fromUtf8(t.heading));
    panelHeading->setFont(boldFont(panelHeading->font()));
    rightSide.row().add(panelHeading).stretch().add(p.allRecords);
    rightSide.row().add(p.numberCaption).add(p.number).add(p.mark).spacing(16)
        .add(create<QLabel>(name("KindCaption").constData(), QStringLiteral("Вид на активност"))).add(p.kod).add(p.kodList, 1);
    rightSide.row().add(p.dateCaption).add(p.date).spacing(10).labelled(QStringLiteral("Изведувач"), p.performer, 1)
        .labelled(QStringLiteral("Фактура"), p.invoice);
    rightSide.row().add(p.own).add(p.lock).add(p.nov).stretch().add(p.newRecord).add(p.navigator);
    rightSide.row().add(p.linkRecord).add(p.link1, 1).add(p.open1).spacing(10).add(p.linkLine).add(p.link2, 1).add(p.open2);
    rightSide.add(p.lines, 1);
}

QString Tf_bezbednost::helpLocation() const
{
    return QStringLiteral("Bezbednost:");
}

// Writes name and place, as in "Name, Place", or empties the label when no partner row is open.
void Tf_bezbednost::showPartner()
{
    const data::Query& f = m_ledger.Qfirmi;
    LabelFirma->setText(hasRows(f) ? data::text(f, "fir_ime").trimmed() + QStringLiteral(", ") + data::text(f, "fir_mesto").trimmed()
                                   : QString());
}

// The place where this form changes partner. The session turns the plain number into the key that
// openQfirmi expects, and the label is renewed straight after so that it matches the open row.
void Tf_bezbednost::makeCurrent(int firma)
{
    m_ledger.openQfirmi(m_shell.activation.current().cfirma(firma));
    showPartner();
}

// The arguments run top, left, height, width, unlike setGeometry: 30, 20, 629, 700 places the
// widget at x 20, y 30, 700 wide and 629 high. Changing the parent hides a widget in Qt, so show()
// must follow it, and raise() puts the widget above the pages.
void Tf_bezbednost::showOver(QWidget* w, int top, int left, int height, int width)
{
    w->setParent(this);
    w->setGeometry(left, top, width, height);
    w->show();
    w->raise();
}

// A partner must be open before the lists are, so number 1 is taken if none is. The lists in turn
// come before Label20Click, which moves to the last employee record only when that list is active.
// If activities are due, Label20Click then replaces the partner with the first one on its list.
void Tf_bezbednost::otvori()
{
    m_safety.doz1 = false;
    if (!m_ledger.Qfirmi.isActive())
        makeCurrent(1);
    m_safety.openLists();
    Label20Click();
    PageControl1->setCurrentIndex(0);
    showNormal();
    raise();
}

void Tf_bezbednost::FormClose()
{
    m_safety.closeLists();
}

// ---------------------------------------------------------------- partner

void Tf_bezbednost::Edit1Exit()
{
    // The text is kept and the box cleared before the search, which also covers the repeated call
    // on loss of focus.
    const QString typed = Edit1->text().trimmed();
    Edit1->clear();
    if (!typed.isEmpty()) {
        const ledger::PartnerHit hit = ledger::partnerHit(ledger::searchPartner(m_shell, m_ledger, typed), m_ledger);
        if (hit.kind == ledger::PartnerHit::Taken)
            makeCurrent(hit.firma);
        // Only a real choice, with more than one row, brings up the grid, and the records then
        // wait for DBGrid7CellClick. In the other cases they are moved to the last one here, even
        // if the search found nobody.
        if (hit.kind == ledger::PartnerHit::Choice && m_ledger.Qnajfir.recordCount() > 1) {
            showOver(DBGrid7, 30, 20, 629, 700);
            DBGrid7->setFocus();
        } else {
            m_safety.lastRecords();
        }
    }
    // The plans are refreshed on each exit, with or without text, but lists not yet open are left
    // closed.
    for (SafetyLists* l : {&m_safety.rab, &m_safety.mas, &m_safety.mesto})
        if (l->plan.isActive())
            l->plan.refresh();
}

// Completes the search begun in Edit1Exit: the chosen partner becomes current first, and the
// records are moved after that so that they are this partner's.
void Tf_bezbednost::DBGrid7CellClick()
{
    if (!hasRows(m_ledger.Qnajfir))
        return;
    makeCurrent(data::number(m_ledger.Qnajfir, "firma"));
    DBGrid7->hide();
    m_safety.lastRecords();
}

// ---------------------------------------------------------------- due lists

void Tf_bezbednost::Label20Click()
{
    // Rebuilds the list of partners with activities due within the days in Edit4 and makes its
    // first row current. An empty list leaves the partner as it was.
    m_safety.firmList(horizonDays(Edit4->text()));
    if (hasRows(m_safety.Mbezb_fir)) {
        makeCurrent(data::number(m_safety.Mbezb_fir, "firma"));
        // Only the employees' records are moved to the last one here; the clicks on a partner use
        // lastRecords instead.
        if (m_safety.rab.records.isActive())
            m_safety.rab.records.last();
    }
    showPartner();
}

// setText does not emit editingFinished, so the list has to be rebuilt by an explicit call.
void Tf_bezbednost::horizon(const QString& days)
{
    Edit4->setText(days);
    Label20Click();
}

int Tf_bezbednost::firmOfList() const
{
    return data::number(m_safety.Mbezb_fir, "firma");
}

// Unlike Label20Click, this keeps the list as it is and just follows the clicked row.
void Tf_bezbednost::DBGrid8CellClick()
{
    if (!hasRows(m_safety.Mbezb_fir))
        return;
    makeCurrent(firmOfList());
    m_safety.lastRecords();
}

// Prepares the due activities of the partner selected in DBGrid8 and delivers them in the chosen
// form. That partner comes from the list, not from the ledger's current one, and without a valid
// number nothing happens.
void Tf_bezbednost::Button4Click()
{
    const data::Session s = m_shell.activation.current();
    const int firma = firmOfList();
    if (firma <= 0)
        return;
    // The same number is given as both ends of the partner range, so the list holds one partner.
    // The end date is today plus the days in Edit4: 30 days from 1 March is 31 March.
    m_safety.dueList(firma, firma, m_shell.clock().addDays(horizonDays(Edit4->text())));
    SafetyNotice notice(m_safety.Qbezb_idni.connection(), m_safety, s, m_shell.clock().date());
    // The query is filled before this point, so the grid shows fresh rows when it appears. A
    // second press hides it.
    if (RadioInteractive->isChecked()) {
        if (DBGrid19->isVisible())
            DBGrid19->hide();
        else
            showOver(DBGrid19, 8, 314, 200, 926);
        return;
    }
    // The interactive list has returned by now; a workbook, PDF or preview is made only if the
    // notice has its partner.
    if (!notice.hasFirm())
        return;
    if (RadioExcel->isChecked()) {
        StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
        m_lastWorkbook = notice.saveWorkbook(core::paths::tempDir());
        office::Desktop::instance().openFile(m_lastWorkbook);
        StatusBar1->showMessage(m_lastWorkbook);
        return;
    }
    // The report form is reached through a global pointer, which must be set before this or the
    // history report is asked for.
    ledger::Tf_reps& reps = *ledger::f_reps;
    if (RadioMail->isChecked()) {
        // filePath gives the name the PDF is expected to have, so the question comes before
        // savePdf writes anything. Declining stops the mail as well.
        const QString existing = notice.filePath(core::paths::tempDir(), QStringLiteral(".pdf"));
        if (QFileInfo::exists(existing)
            && !ui::dialogs().confirm(QStringLiteral("Фајлот веќе постои. Да се замени?\n") + existing))
            return;
        m_lastPdf = notice.savePdf(reps, CheckStamp->isChecked(), core::paths::tempDir());
        const NoticeMail mail = notice.mail(m_lastPdf);
        // The mail window is an optional callback. Without it the PDF is still saved and its path
        // kept in m_lastPdf.
        if (showMail)
            showMail(mail.to, mail.subject, mail.attachment, mail.body);
        return;
    }
    reps.showPreview(notice.prepare(reps, CheckStamp->isChecked()), QStringLiteral("frxRQbezb_idni"));
}

// The open tab decides the kind: index 0 is kind 1. The history is that of the subject the cursor
// stands on, and a page without subjects gives nothing.
void Tf_bezbednost::Button8Click()
{
    const SafetyKind kind = SafetyKind(PageControl1->currentIndex() + 1);
    const SafetyLists& l = m_safety.lists(kind);
    if (!hasRows(l.subjects))
        return;
    const int sifra = data::number(l.subjects, "sifra");
    if (RadioInteractive->isChecked()) {
        // The history is loaded on each press, including the one that hides the grid.
        m_safety.history(kind, sifra);
        if (DBGrid18->isVisible())
            DBGrid18->hide();
        else
            showOver(DBGrid18, 8, 42, 200, 1029);
        return;
    }
    if (!RadioPreview->isChecked())
        return;   // the history is shown only
    ledger::Tf_reps& reps = *ledger::f_reps;
    reps.showPreview(historyReport(m_safety.Qbezb_istorija.connection(), m_safety, reps, m_shell.activation.current(),
                                   kind, sifra),
                     QStringLiteral("frxRQbezb_istorija"));
}

// Goes from a due row to the record line behind it. The five values are copied first, because the
// partner change and the moves that follow must not depend on where the due list then stands.
void Tf_bezbednost::DBGrid19DblClick()
{
    const data::Query& due = m_safety.Qbezb_idni;
    if (!hasRows(due))
        return;
    const int firma = data::number(due, "firma");
    const SafetyKind kind = SafetyKind(data::number(due, "vid"));
    const int akt1 = data::number(due, "idbezb_akt1");
    const int akt2 = data::number(due, "idbezb_akt2");
    const int sifra = data::number(due, "sifra");
    // The partner is changed only when it differs. It has to come before the locate calls, which
    // search the lists of the current partner.
    if (firma != m_ledger.currentFirma())
        makeCurrent(firma);
    m_safety.lists(kind).subjects.locate(QStringLiteral("sifra"), sifra);
    jumpTo(kind, akt1, akt2);
    DBGrid19->hide();
}

// Moves from the outside in: tab, record, then line within that record. The results of locate are
// not tested, so a missing row does not stop the later steps.
void Tf_bezbednost::jumpTo(SafetyKind kind, int akt1, int akt2)
{
    SafetyLists& l = m_safety.lists(kind);
    PageControl1->setCurrentIndex(int(kind) - 1);
    l.records.locate(QStringLiteral("idbezb_akt1"), akt1);
    l.lines.locate(QStringLiteral("idbezb_akt2"), akt2);
    page(kind).lines->setFocus();
}

// No partner change is made here, unlike for a due row; the jump searches the lists as they stand.
void Tf_bezbednost::DBGrid18DblClick()
{
    const data::Query& h = m_safety.Qbezb_istorija;
    if (!hasRows(h))
        return;
    jumpTo(SafetyKind(data::number(h, "vid")), data::number(h, "idbezb_akt1"), data::number(h, "idbezb_akt2"));
    DBGrid18->hide();
}

// ---------------------------------------------------------------- subjects

void Tf_bezbednost::plusOne(SafetyKind kind)
{
    // If newSubject refuses, the focus stays where it was. Otherwise the cursor goes to naziv,
    // ready for typing.
    if (m_safety.newSubject(kind)) {
        SafetyPage& p = page(kind);
        p.subjects->setFocus();
        p.subjects->setSelectedColumn(p.subjects->columnOf(QStringLiteral("naziv")));
    }
}

void Tf_bezbednost::subjectClick(SafetyKind kind, int col)
{
    SafetyPage& p = page(kind);
    SafetyLists& l = m_safety.lists(kind);
    if (!hasRows(l.subjects))
        return;
    // A click on a flag turns 1 into 0 and any other value into 1, and posts it at once. The
    // selection then moves to an ordinary column, rmesto for employees and naziv for the rest, so
    // it does not stay on the flag.
    for (const char* flag : {"zg_rizik", "aktiven"})
        if (isFlagColumn(p.subjects, col, flag)) {
            data::putPosted(l.subjects, flag, data::number(l.subjects, flag) == 1 ? 0 : 1);
            p.subjects->setSelectedColumn(
                p.subjects->columnOf(kind == SafetyKind::Employees ? QStringLiteral("rmesto") : QStringLiteral("naziv")));
        }
    // On the employees' page the open record's line for the same person is sought too.
    if (kind == SafetyKind::Employees && l.lines.isActive())
        l.lines.locate(QStringLiteral("sifra"), data::number(l.subjects, "sifra"));
}

// Looks up a subject from the page's search box. The origin and kind are stored before the search,
// as a choice among several hits is finished later in hitChosen.
void Tf_bezbednost::searchExit(SafetyKind kind)
{
    SafetyPage& p = page(kind);
    const QString typed = p.search->text();
    p.search->clear();
    smm = Texts[int(kind) - 1].searchOrigin;
    m_searchKind = kind;
    const Dm7Safety::SearchResult r = m_safety.findSubject(typed, kind);
    // No hit gives a message and several bring up the hits grid. Whenever the result carries a
    // sifra, the subject list moves to it, whatever the number of hits.
    if (r.hits == 0)
        ui::dialogs().message(QStringLiteral("Нема избор"));
    else if (r.hits > 1)
        showOver(p.hits, 60, 20, 371, 560);
    if (r.sifra > 0)
        m_safety.lists(kind).subjects.locate(QStringLiteral("sifra"), r.sifra);
}

// Finishes a search that had several hits. The subject list moves to the chosen sifra in each
// case; what happens to the lines depends on smm.
void Tf_bezbednost::hitChosen(SafetyKind kind)
{
    SafetyPage& p = page(kind);
    SafetyLists& l = m_safety.lists(kind);
    p.hits->hide();
    if (!hasRows(m_safety.Qbaraj_bezbnaziv))
        return;
    const int sifra = data::number(m_safety.Qbaraj_bezbnaziv, "sifra");
    l.subjects.locate(QStringLiteral("sifra"), sifra);
    // With smm 2 the search began in a line, so that line is given the chosen subject. With other
    // origins the line is merely looked for and no data changes.
    if (smm == 2) {
        m_safety.setLineSubject(kind, sifra);
        p.lines->setFocus();
    } else if (l.lines.isActive()) {
        l.lines.locate(QStringLiteral("sifra"), sifra);
    }
}

void Tf_bezbednost::presets(SafetyKind kind)
{
    m_safety.addPresets(kind);
}

void Tf_bezbednost::takeOver(SafetyKind kind)
{
    m_safety.takeOverActive(kind);
}

// The import itself is done by the module, which collects in noDate the employees whose mbroj
// yields no birth date. They are listed one per line as sifra, naziv and mbroj; an empty list
// means no message.
void Tf_bezbednost::importPayroll()
{
    std::vector<ImportNote> noDate;
    m_safety.importEmployees(&noDate);
    if (noDate.empty())
        return;
    QStringList lines{QStringLiteral("Без датум на раѓање (матичниот број не дава датум):")};
    for (const ImportNote& n : noDate)
        lines << QString::number(n.sifra) + QStringLiteral("  ") + n.naziv + QStringLiteral("  ") + n.mbroj;
    ui::dialogs().message(lines.join(u'\n'));
}

// ---------------------------------------------------------------- records

void Tf_bezbednost::numberCaptionClick(SafetyKind kind)
{
    // Offers the next free number as a starting value, and the user may type another. The box has
    // to be shown before it can take the focus.
    SafetyPage& p = page(kind);
    p.number->setText(QString::number(m_safety.nextRecordNumber(kind)));
    p.number->show();
    p.number->setFocus();
}

void Tf_bezbednost::numberExit(SafetyKind kind)
{
    SafetyPage& p = page(kind);
    // Hiding the box takes its focus away, which can emit editingFinished again. The box already
    // counts as hidden then, so the nested call ends here and the record is opened once. Text that
    // is not a number is passed on as 0.
    if (p.number->isHidden())
        return;
    p.number->hide();
    m_safety.openRecordNumber(kind, p.number->text().trimmed().toInt());
}

// The focus moves to the date only if the module did create a record.
void Tf_bezbednost::newRecordClick(SafetyKind kind)
{
    if (m_safety.newRecord(kind))
        page(kind).date->setFocus();
}

void Tf_bezbednost::dateCaptionClick(SafetyKind kind)
{
    m_safety.applyNextDates(kind);
}

// doz1 is true just while a lock box has the focus; otvori also clears it, so a new opening starts
// with false.
void Tf_bezbednost::lockEnter()
{
    m_safety.doz1 = true;
}

void Tf_bezbednost::lockExit()
{
    m_safety.doz1 = false;
}

// Watches the lock boxes of all three pages. The event is passed on to the base class in each
// case, so the box still receives its focus change.
bool Tf_bezbednost::eventFilter(QObject* watched, QEvent* event)
{
    for (const SafetyPage& p : pages)
        if (watched == p.lock) {
            if (event->type() == QEvent::FocusIn)
                lockEnter();
            else if (event->type() == QEvent::FocusOut)
                lockExit();
        }
    return ui::Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lines

void Tf_bezbednost::lineClick(SafetyKind kind, int col)
{
    SafetyPage& p = page(kind);
    SafetyLists& l = m_safety.lists(kind);
    if (!hasRows(l.lines))
        return;
    // The subject list follows the clicked line, whichever column was hit.
    l.subjects.locate(QStringLiteral("sifra"), data::number(l.lines, "sifra"));
    // A click on otcena toggles the assessment through the module and then moves the selection to
    // the remark beside it, off the flag.
    if (isFlagColumn(p.lines, col, "otcena")) {
        m_safety.toggleAssessment(kind);
        p.lines->setSelectedColumn(p.lines->columnOf(QStringLiteral("zabeleska")));
    }
}

void Tf_bezbednost::lineSearchExit(SafetyKind kind)
{
    SafetyPage& p = page(kind);
    SafetyLists& l = m_safety.lists(kind);
    if (!l.lines.isActive())
        return;
    // Text still in the cell editor reaches the dataset only through commit(), so this comes
    // before baraj is read. A row that is not being edited counts as having no text, and the
    // search is skipped.
    p.lines->commit();
    const QString typed = data::editing(l.lines) ? F(l.lines, "baraj")->asString().trimmed() : QString();
    if (typed.isEmpty())
        return;
    // Marks the search as coming from a line, which makes hitChosen assign the subject rather than
    // just move to it.
    smm = 2;
    m_searchKind = kind;
    const Dm7Safety::SearchResult r = m_safety.findSubject(typed, kind);
    // A single hit is assigned straight away. With three hits, for example, the edit is cancelled,
    // the hits grid opens below, and hitChosen assigns the one that is clicked.
    if (r.sifra > 0 && r.hits < 2)
        m_safety.setLineSubject(kind, r.sifra);
    else
        l.lines.cancel();   // the cell is emptied, the line stays as it was
    if (r.hits == 0)
        ui::dialogs().message(QStringLiteral("Нема избор"));
    else if (r.hits > 1)
        showOver(p.hits, 60, 20, 371, 560);
}

// ---------------------------------------------------------------- files

void Tf_bezbednost::linkRecordClick(SafetyKind kind)
{
    SafetyLists& l = m_safety.lists(kind);
    if (!hasRows(l.records))
        return;
    // The dialog starts in the client's archive folder, and an empty path, as after a cancel,
    // leaves the link unchanged. The path is cut to 150 characters and posted at once, so no edit
    // stays open.
    const QString path = ui::dialogs().openFile(QStringLiteral("Поврзување на фајл"), archiveFolder());
    if (!path.isEmpty())
        data::putPosted(l.records, "link1", path.left(150));
}

// The counterpart of linkRecordClick for one line: link2 belongs to the current line and link1 to
// the whole record.
void Tf_bezbednost::linkLineClick(SafetyKind kind)
{
    SafetyLists& l = m_safety.lists(kind);
    if (!hasRows(l.lines))
        return;
    const QString path = ui::dialogs().openFile(QStringLiteral("Поврзување на фајл"), archiveFolder());
    if (!path.isEmpty())
        data::putPosted(l.lines, "link2", path.left(150));
}

// Reads the folder from the client's row on each call, so a changed setting applies at once. The
// form keeps no connection of its own and borrows that of a safety query.
QString Tf_bezbednost::archiveFolder() const
{
    const data::Session s = m_shell.activation.current();
    return m_safety.Qbezb_idni.connection()
        .scalar("select folderkadro from clients where (knig=?) and (client=?)", {s.knig, s.client})
        .toString();
}

// Does nothing for an empty path, a folder or a file that is no longer there, and gives no
// message. Files for which opensDirectly is false are not opened but shown in their folder.
void Tf_bezbednost::openLink(const QString& path)
{
    const QString file = path.trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    if (books::opensDirectly(file))
        office::Desktop::instance().openFile(file);
    else
        office::Desktop::instance().showInFolder(file);
}

} // namespace kovra::hr_assets
