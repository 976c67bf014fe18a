/*
 * Builds and drives the window of the payroll calculation for the electronic declaration: years
 * and months on the left, employees in the middle, their periods on the right and working pages
 * below. The widgets are bound to the queries of Dm2LaterPayroll and Dm2Payroll, so moving in a
 * grid moves the data that the commands act on, and the data module reports back through hooks set
 * at the end of the constructor. open() positions the year and month before the window shows, and
 * postavi_mesec keeps the calendar in step with them. Two pages keep state of their own: the error
 * page works on the lines in m_file, and the posting page transfers the preview held in m_preview.
 * Commands passed through run() turn a KovraError into a warning and leave the window open.
 */
#include "payroll/f_platin2.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plnova2.h"
#include "payroll/f_plodbitocin.h"
#include "payroll/f_rab.h"
#include "payroll/laterrules.h"
#include "payroll/mpin_xml.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/timechart.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QTextBlock>
#include <QUrl>

namespace kovra::payroll {

// Starts as null, so code that reaches the window through this pointer has to test it first.
Tf_platin2* f_platin2 = nullptr;

using core::Currency;
using data::amount;
using data::F;
using data::hasRows;

namespace {

// ColZk must name the position of zakl2 in this list: the grey cell and the click that flips the
// lock go by the index, not by the field.
const ui::ColumnSpec MonthColumns[] = {
    {"mes", "Месец", 45, true},
    {"kroz", "+", 30, true},
    {"obvrska", "обв", 40, true},
    {"zakl2", "зк", 30, true},
};

// The Col... constants used for painting and for agreedPay are positions in this list. A column
// inserted or moved here needs the constants changed with it, or the wrong cells turn red and the
// wrong columns are hidden.
const ui::ColumnSpec RowColumns[] = {
    {"sifra", "Шифра", 50, true},
    {"ime", "Име", 90, true},
    {"prezime", "Презиме", 110, true},
    {"st_den", "Ден", 35, true},
    {"casovi", "час", 45, true, "#,##0"},
    {"casbol", "бол", 40, true, "#,##0"},
    {"casdrug", "друг", 40, true, "#,##0"},
    {"bruto", "Бруто", 75, true, "#,##0"},
    {"neto", "Нето", 75, true, "#,##0"},
    {"odbitok", "Одбит", 65, true, "#,##0"},
    {"netoefekt", "Исплата", 75, true, "#,##0"},
    {"dog_bruto", "Дог. бто", 75, false, "#,##0"},
    {"dog_neto", "Дог. нет", 75, false, "#,##0"},
};

// Shared by the three period grids. The first three columns must keep their places, because the
// painting of DBGrid2 tests columns 0, 1 and 2 as sifdviz, vidstaz and tiprcas.
const ui::ColumnSpec PeriodColumns[] = {
    {"sifdviz", "пром.", 40},
    {"vidstaz", "вид стаж", 55},
    {"tiprcas", "вид час", 50},
    {"prcpobod", "%", 40, true},
    {"brojdogovor", "Договор бр.", 80},
    {"sif_osl", "осл", 35},
    {"den1", "Од", 35},
    {"den2", "До", 35},
    {"denovi", "ден", 35, true},
    {"casovi", "час", 45, false, "#,##0"},
    {"bruto", "Бруто", 75, false, "#,##0"},
};

const ui::ColumnSpec FoundColumns[] = {
    {"sifra", "Шифра", 50, true},
    {"ime", "Име", 100, true},
    {"prezime", "Презиме", 120, true},
    {"mbroj", "Матичен број", 110, true},
};

const ui::ColumnSpec HolidayColumns[] = {
    {"data", "Ден", 80, true, "dd-MM-yyyy"},
    {"opis", "Празник", 220, true},
};

// The tenant's working-time types: code and description as the template
// has them, the percentage, the flags "counts as working time" and "counts
// as service" (clicked, not typed) and, for effective work, F1.
const ui::ColumnSpec TypeColumns[] = {
    {"tiprcas", "Tip", 40, true},
    {"opis", "Опис", 230, true},
    {"procent", "%", 45},
    ui::ColumnSpec{"vocas", "час", 35, true}.setYesNo(),
    ui::ColumnSpec{"vostaz", "стж", 35, true}.setYesNo(),
    {"cf1", "F1", 35},
};

const ui::ColumnSpec AllowanceTypeColumns[] = {
    {"tiprcas", "Tip", 40, true},
    {"opis", "Опис", 200, true},
    {"kolku", "Бр.", 35, true},
};

const ui::ColumnSpec AllowanceColumns[] = {
    {"sifra", "Шифра", 50},
    {"ime", "Име", 90, true},
    {"prezime", "Презиме", 110, true},
    {"den1", "Од", 35},
    {"den2", "До", 35},
    {"denovi", "ден", 35, true},
    {"casovi", "час", 45, false, "#,##0"},
    {"bruto", "Бруто", 75, false, "#,##0"},
};

// The employee's result on the page "Преглед".
const std::pair<const char*, const char*> OverviewFields[] = {
    {"st_den", "Денови стаж"},       {"casvkup", "Часови вкупно"},    {"brutopres", "Бруто пресметка"},
    {"pio", "Прид. пензиско"},       {"fzo", "Прид. здравство"},      {"vrab", "Прид. невработ."},
    {"pvrd", "Прид. допл. здр."},    {"oslob", "Даночно ослоб."},     {"pdn", "Персонален данок"},
    {"neto", "Нето плата"},          {"odbitok", "Одбитоци"},          {"netoefekt", "За исплата"},
    {"bens", "Бен. стаж"},           {"godstaz", "Години"},            {"messtaz", "Месеци"},
    {"stazproc", "%"},               {"kojbod", "Основица бодови"},    {"kojacena", "Цена набодот"},
};

const QColor Yellow(Qt::yellow);
const QColor Red(Qt::red);

// The tax office's portal the " е-ПДД " link opens.
QString portalAddress()
{
    // Three steps: the payroll's own setting, then the site set for the ledger, then the built-in
    // default. An empty own setting counts as not set.
    const QString own = core::Settings::instance().value(QStringLiteral("payroll.epdd_portal"));
    return own.isEmpty() ? core::Settings::instance().value(QStringLiteral("ledger.tax_office_site"),
                                                            QStringLiteral("https://e-ujp.ujp.gov.mk"))
                         : own;
}

} // namespace

// Keeps references to the connection, shell and data modules, which therefore must outlive the
// window. The order inside matters: widgets, then their layout, then signals and hooks. Values set
// on most controls while building thus come before their signals are connected and start no
// command.
Tf_platin2::Tf_platin2(data::Connection& conn, shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later,
                       QWidget* parent)
    : ui::Form(parent), m_conn(conn), m_shell(shell), m_dm2(dm2), m_later(later)
{
    setObjectName(QStringLiteral("f_platin2"));
    setCaption(QStringLiteral("Пресметка на плата"));

    QLabel* heading = create<QLabel>("Label0", QStringLiteral("Пресметка на плата - ЕПДД"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    heading->setFont(big);
    Label1 = create<QLabel>("Label1");

    // One data source over the month header serves the edits, the lock box and the month grid, so
    // they move together when the current month changes.
    data::DataSource* header = &m_later.DQplatan1;
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(header);
    DBEdit1->setDataField(QStringLiteral("obvrska"));
    DBEdit1->setPostOnExit(true);
    DBEdit1->setMaximumWidth(60);
    DBEdit2 = create<ui::DBEdit>("DBEdit2");
    DBEdit2->setDataSource(header);
    DBEdit2->setDataField(QStringLiteral("cenabod"));
    DBEdit2->setPostOnExit(true);
    DBEdit2->setMaximumWidth(80);
    LabelBod = ui::asCommand(create<ui::ClickLabel>("LabelBod", QStringLiteral("Цена на бод")),
                             QStringLiteral("Освежи ја целата пресметка според новиот бод"),
                             [this] { run([this] { m_later.pointValueRefresh(); }); });
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Заклучен"));
    DBCheckBox1->setDataSource(header);
    DBCheckBox1->setDataField(QStringLiteral("zakl2"));
    // A click on the box puts the header row into edit state; posting at once stores the lock
    // without waiting for the operator to leave the row. If the click started no edit there is
    // nothing to post.
    DBCheckBox1->onClick = [this] {
        if (data::editing(m_later.Qplatan1))
            m_later.Qplatan1.post();
    };

    DBGrid6 = create<ui::DBGrid>("DBGrid6");
    DBGrid6->setDataSource(new data::DataSource(&m_dm2.Qpl_god, this));
    static const ui::ColumnSpec YearColumns[] = {{"godina", "Година", 60, true}};
    DBGrid6->addColumns(YearColumns);
    DBGrid6->setMaximumWidth(100);
    // After a click on a year the month is asked from the data module again, so the calendar goes
    // to the month that is current now; with none it stays where it is.
    DBGrid6->onCellClick = [this](int) {
        const auto m = m_later.month();
        if (m)
            postavi_mesec(m->godina, m->mes.toInt());
    };
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(header);
    DBGrid7->addColumns(MonthColumns);
    DBGrid7->setMaximumWidth(180);
    DBGrid7->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == ColZk && DBGrid7->valueAt(row, QStringLiteral("zakl2")).toInt() == 1)
            s.background = QColor(Qt::lightGray);
    };
    DBGrid7->onCellClick = [this](int col) { monthClick(col); };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_later.DQplatan2);
    DBGrid1->addColumns(RowColumns);
    // Days or hours that differ from the month's are red; a row whose
    // periods overlap is yellow.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const auto m = m_later.month();
        const auto v = [&](const char* f) { return Currency::fromString(DBGrid1->valueAt(row, QLatin1String(f)).toString()); };
        // Yellow is set first and for the whole row, so a red cell below overrides it: a row with
        // overlapping periods still shows its wrong days or hours.
        if (DBGrid1->valueAt(row, QStringLiteral("ok2")).toInt() == 1)
            s.background = Yellow;
        if (!m)
            return;
        if (col == ColDen && DBGrid1->valueAt(row, QStringLiteral("st_den")).toInt() != m->denovi)
            s.background = Red;
        // Worked, other and sick hours are summed before the comparison. With 176 hours in the
        // month, 160 + 8 + 8 is accepted, while 160 + 0 + 8 makes 168 and turns the cell red.
        if (col == ColCas && v("casovi") + v("casdrug") + v("casbol") != m->casovi)
            s.background = Red;
    };

    // The employee grid's menu; the whole-document permission lets the grid
    // select several rows, in every window that shows it.
    PopupRows = new QMenu(this);
    // Flips the flag in the shell and leaves the grid to the subscription below, so a change made
    // in another window has the same effect here.
    ActionWhole = PopupRows->addAction(QStringLiteral("Специјална дозвола"),
                                       [this] { m_shell.setWholeDocument(!m_shell.wholeDocument()); });
    ActionWhole->setCheckable(true);
    ActionWhole->setChecked(m_shell.wholeDocument());
    ActionSelectAll = PopupRows->addAction(QStringLiteral("Селектирај ги сите редови"), [this] { selectAllRows(); });
    ActionDeleteRows = PopupRows->addAction(QStringLiteral("Бриши селектирани редови !!!"), [this] { deleteSelectedRows(); });
    PopupRows->addSeparator();
    PopupRows->addAction(QStringLiteral("Copy пресметка за Excel"), [this] { DBGrid1->copyToClipboard(); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Decided each time the menu opens, since the month may have changed meanwhile: deletion
        // needs a current month whose zakl is 0. deleteSelectedRows makes the same test again.
        ActionDeleteRows->setEnabled(hasRows(m_later.Qplatan1) && F(m_later.Qplatan1, "zakl")->asInteger() == 0);
        PopupRows->popup(DBGrid1->mapToGlobal(at));
    });
    DBGrid1->setMultiSelect(m_shell.wholeDocument());
    // The subscription belongs to the shell and can outlast this window. The guarded pointer turns
    // null when the window is destroyed, and the callback then returns without touching it.
    QPointer<Tf_platin2> self(this);
    m_shell.wholeDocumentChanged.subscribe([self](bool on) {
        if (!self)
            return;
        self->ActionWhole->setChecked(on);
        self->DBGrid1->setMultiSelect(on);
    });

    auto button = [&](const char* name, const QString& text, const QString& hint) {
        QPushButton* b = create<QPushButton>(name, text);
        b->setToolTip(hint);
        return b;
    };
    Button2 = button("Button2", QStringLiteral("Освежи ред"), QStringLiteral("Освежи еден ред"));
    Button3 = button("Button3", QStringLiteral("Освежи сè"), QStringLiteral("Освежи ја целата пресметка"));
    Button4 = button("Button4", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"));
    Button5 = button("Button5", QStringLiteral("Нова пресметка"), QStringLiteral("Следниот месец од овој"));
    Button6 = button("Button6", QStringLiteral("Бриши пресметка !!!"), QStringLiteral("Бришење на целата пресметка"));
    LinkMonths = ui::asCommand(create<ui::ClickLabel>("LinkMonths", QStringLiteral("Манипулации")), {}, [this] { showMonthWindow(); });
    Button7 = button("Button7", QStringLiteral("Одбитоци"), QStringLiteral("Кредити и одбитоци на нето"));
    ButtonKum = button("ButtonKum", QStringLiteral("Кумулативен"), QStringLiteral("Кумулативен преглед"));
    ButtonList = button("ButtonList", QStringLiteral("Список"), QStringLiteral("Список по деловни единици"));
    Button31 = button("Button31", QStringLiteral("Obrazec F-1.xls"), QStringLiteral("Образец Ф-1"));
    Edit6 = create<QLineEdit>("Edit6");
    Edit6->setMaximumWidth(40);
    Button28 = button("Button28", QStringLiteral("Прилог 6"), QStringLiteral("Прилог 6"));
    Edit7 = create<QLineEdit>("Edit7");
    Edit7->setMaximumWidth(40);
    Image7 = ui::asCommand(create<ui::ClickLabel>("Image7", QStringLiteral("Исплатни листи")),
                           QStringLiteral("Исплатни листи за сите вработени"), [this] { Isp_Listin2(0, 0); });
    Image8 = ui::asCommand(create<ui::ClickLabel>("Image8", QStringLiteral("Исплатно листе")),
                           QStringLiteral("Исплатно листе за тековен вработен"), [this] {
                               // Passes the code of the current employee; with no employee row it
                               // passes 0, the value the link for all employees uses.
                               Isp_Listin2(data::hasRows(m_later.Qplatan2) ? data::number(m_later.Qplatan2, "sifra") : 0, 0);
                           });
    // Hidden from the start and again after each use; createXml shows it once a file has been
    // made.
    LinkPortal = ui::asCommand(create<ui::ClickLabel>("LinkPortal", QStringLiteral(" е-ПДД ")), {}, [this] {
        office::Desktop::instance().openUrl(QUrl(portalAddress()));
        LinkPortal->hide();
    });
    LinkPortal->hide();

    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај"));
    Edit1->setMaximumWidth(160);
    CheckBox1 = create<QCheckBox>("CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(QStringLiteral("Само вработените во оваа пресметка"));
    DBGrid5 = create<ui::DBGrid>("DBGrid5");
    DBGrid5->setDataSource(new data::DataSource(&m_dm2.Qbaraj, this));
    DBGrid5->addColumns(FoundColumns);
    // Stays hidden until a search gives a list. Both search boxes share it, and m_mmesto tells
    // searchPick which of them filled it.
    DBGrid5->hide();
    DBGrid5->onCellClick = [this](int) { searchPick(); };

    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Договoрена плата"));
    CheckBox2->setToolTip(QStringLiteral("Овозможува дололнување до  договорена плата"));
    LinkTake = ui::asCommand(create<ui::ClickLabel>("LinkTake", QStringLiteral("превземи")), {},
                             [this] { run([this] { m_later.takeAgreed(); }); });
    LinkCalc = ui::asCommand(create<ui::ClickLabel>("LinkCalc", QStringLiteral("калкулирај")), {},
                             [this] { run([this] { m_later.calculateAgreed(); }); });
    LinkCancel = ui::asCommand(create<ui::ClickLabel>("LinkCancel", QStringLiteral("поништи")), {},
                               [this] { run([this] { m_later.cancelAgreed(); }); });
    // Sets the state that belongs to an unticked CheckBox2, as toggled does not come for a box
    // that is already off. It needs DBGrid1 and the three links, so it cannot stand earlier.
    agreedPay(false);

    // The employee's periods.
    PageControl1 = create<QTabWidget>("PageControl1");
    auto periodGrid = [&](const char* name, data::DataSource* src) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(src);
        g->addColumns(PeriodColumns);
        return g;
    };
    DBGrid2 = periodGrid("DBGrid2", &m_later.DQplatan3ef);
    DBGrid3 = periodGrid("DBGrid3", &m_later.DQplatan3nad);
    DBGrid4 = periodGrid("DBGrid4", &m_later.DQplatan3drorg);
    // Effective work: a change code other than "1" and a kind of service
    // other than "0050" in blue, a type other than "001" in green.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const auto is = [&](const char* f, const char* v) { return DBGrid2->valueAt(row, QLatin1String(f)).toString() == QLatin1String(v); };
        if ((col == 0 && !is("sifdviz", "1")) || (col == 1 && !is("vidstaz", "0050")))
            s.foreground = Qt::blue;
        if (col == 2 && !is("tiprcas", "001"))
            s.foreground = Qt::darkGreen;
    };
    Button1 = button("Button1", QStringLiteral("+1"), QStringLiteral("Нов ред"));
    Button8 = button("Button8", QStringLiteral("+1"), QStringLiteral("Нов ред"));
    Button9 = button("Button9", QStringLiteral("+1"), QStringLiteral("Нов ред"));

    // Below.
    PageControl2 = create<QTabWidget>("PageControl2");
    MonthCalendar1 = create<QCalendarWidget>("MonthCalendar1");
    MonthCalendar1->setFirstDayOfWeek(Qt::Monday);
    LabelOdPocetok = create<QLabel>("LabelOdPocetok");
    LabelDoKraj = create<QLabel>("LabelDoKraj");
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    DBGrid8->setDataSource(new data::DataSource(&m_later.Qpraznici, this));
    DBGrid8->addColumns(HolidayColumns);
    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    DBGrid9->setDataSource(&m_later.DQpln_rc2);
    DBGrid9->addColumns(AllowanceTypeColumns);
    DBGrid9->setReadOnly(true);
    DBGrid10 = create<ui::DBGrid>("DBGrid10");
    DBGrid10->setDataSource(&m_later.DQplatan3ef2);
    DBGrid10->addColumns(AllowanceColumns);
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај"));
    Edit2->setMaximumWidth(160);
    // The columns are hidden and not left out, so columnOf still finds them and the positions are
    // the same in the three grids. columnsChanged follows the changes of visibility. The kind is
    // captured for the click, which needs it to know whose flag to flip.
    auto typeGrid = [&](const char* name, data::Query& types, PeriodKind kind) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(new data::DataSource(&types, this));
        g->addColumns(TypeColumns);
        if (kind == PeriodKind::OtherPayer)
            g->column(g->columnOf(QStringLiteral("vostaz"))).setVisible(false);
        if (kind != PeriodKind::Effective)
            g->column(g->columnOf(QStringLiteral("cf1"))).setVisible(false);
        g->columnsChanged();
        g->onCellClick = [this, g, kind](int col) { typeClick(kind, g, col); };
        return g;
    };
    DBGrid11 = typeGrid("DBGrid11", m_later.Qpln_rabcas, PeriodKind::Effective);
    DBGrid12 = typeGrid("DBGrid12", m_later.Qpln_nadom, PeriodKind::Compensation);
    DBGrid13 = typeGrid("DBGrid13", m_later.Qpln_drug, PeriodKind::OtherPayer);
    auto readOnlyGrid = [this](const char* name, data::DataSource* source, std::initializer_list<ui::ColumnSpec> columns) {
        ui::DBGrid* g = create<ui::DBGrid>(name);
        g->setDataSource(source);
        g->setReadOnly(true);
        g->addColumns(columns);
        return g;
    };
    const QString money = QStringLiteral("#,##0.00");
    DBGridOdbn1 = readOnlyGrid("DBGridOdbn1", &m_later.DQpl_odbn1,
                               {{"broj", "Бр.", 35}, {"opis", "Одбиток", 150}, {"partija", "Партија", 90},
                                {"iznos", "Износ", 80, false, money}, {"fir_ime", "Доверител", 160}});
    DBGridOdbn1->onDblClick = [this] { run([this] { openDeduction(); }); };
    DBTextOdbn2 = create<ui::DBText>("DBTextOdbn2");
    DBTextOdbn2->setDataSource(&m_later.DQpl_odbn2);
    DBTextOdbn2->setDataField(QStringLiteral("vkiznos"));
    DBGridOdbitslob = readOnlyGrid("DBGridOdbitslob", &m_later.DQpl_odbitslob,
                                   {{"godina", "Год.", 40}, {"mes", "Мес.", 35}, {"kroz", "Кр.", 30}, {"broj", "Бр.", 30},
                                    {"opis", "Одбиток", 120}, {"partija", "Партија", 80},
                                    {"obvrska", "Обврска", 80, false, money}, {"iznos", "Износ", 80, false, money},
                                    {"fir_ime", "Доверител", 140}});
    DBGridOdbitRati = readOnlyGrid("DBGridOdbitRati", &m_later.DQpl_odbit_rati,
                                   {{"fir_ime", "Доверител", 140}, {"partija", "Партија", 80},
                                    {"obvrska", "Обврска", 80, false, money}, {"iznos", "Одбиено", 80, false, money},
                                    {"rata", "Рата", 70, false, money}, {"ostatok", "Останато", 80, false, money}});
    DBGridOst = readOnlyGrid("DBGridOst", &m_later.DQpl_ost,
                             {{"fir_ime", "Доверител", 140}, {"sifra", "Шифра", 45}, {"ime", "Име", 80},
                              {"prezime", "Презиме", 100}, {"partija", "Партија", 80},
                              {"obvrska", "Обврска", 80, false, money}, {"iznos", "Одбиено", 80, false, money},
                              {"ostatok", "Останато", 80, false, money}});
    DBGrid14 = create<ui::DBGrid>("DBGrid14");
    DBGrid14->setDataSource(new data::DataSource(&m_dm2.Qpl_edin, this));
    static const ui::ColumnSpec UnitColumns[] = {{"edin", "Ед.", 45, true}, {"opis_edin", "Деловна единица", 220, true}};
    DBGrid14->addColumns(UnitColumns);
    DBGrid14->setReadOnly(true);
    // With the filter already on, ticking the box again would give no signal, so the filter is
    // rebuilt directly for the unit clicked. Otherwise the tick itself raises toggled, which calls
    // Filter_ded; either way it runs once.
    DBGrid14->onCellClick = [this](int) {
        if (CheckBox3->isChecked())
            Filter_ded();
        else
            CheckBox3->setChecked(true);
    };
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Филтер за деловна единица"));
    DBEdit3 = create<ui::DBEdit>("DBEdit3");
    DBEdit3->setDataSource(header);
    DBEdit3->setDataField(QStringLiteral("folio1"));
    DBEdit3->setPostOnExit(true);
    DBEdit3->setMaximumWidth(80);
    Chart1 = create<ui::TimeChart>("Chart1");
    Chart1->setBarHeight(12);
    // The number holds red in its lowest byte, then green, then blue, the reverse of the usual
    // RRGGBB order. Taken apart it gives red 95, green 169 and blue 243.
    Chart1->setBarColour(QColor(15968607 & 0xff, (15968607 >> 8) & 0xff, (15968607 >> 16) & 0xff));

    MemoPaste = create<QPlainTextEdit>("MemoPaste");
    // Tab has to leave the box instead of entering a tab character, because the pasted text is
    // parsed on leaving.
    MemoPaste->setTabChangesFocus(true);
    RichText = create<QPlainTextEdit>("RichText");
    RichText->setReadOnly(true);
    RichText->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichDetail = create<QTextEdit>("RichDetail");
    RichDetail->setReadOnly(true);
    WebView = create<QPlainTextEdit>("WebView");
    WebView->setReadOnly(true);
    EditLine = create<QLineEdit>("EditLine", QStringLiteral("0"));
    EditLine->setMaximumWidth(70);
    EditFind = create<QLineEdit>("EditFind");
    EditFind->setPlaceholderText(QStringLiteral("барај текст"));
    LinkNext = ui::asCommand(create<ui::ClickLabel>("LinkNext", QStringLiteral("следно")), {}, [this] { findText(true); });
    RadioWeb = create<QRadioButton>("RadioWeb", QStringLiteral("web"));
    RadioText = create<QRadioButton>("RadioText", QStringLiteral("text"));
    RadioText->setChecked(true);
    Mgreski = create<QTableWidget>("Mgreski", 0, 2);
    Mgreski->setHorizontalHeaderLabels({QStringLiteral("Лин"), QStringLiteral("ЕМБ")});
    Mgreski->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Mgreski->verticalHeader()->hide();

    CheckUnits = create<QCheckBox>("CheckUnits", QStringLiteral("По дел. единици "));
    CheckUnits->setChecked(true);
    CheckDeductions = create<QCheckBox>("CheckDeductions", QStringLiteral("Одбитоци"));
    CheckDeductions->setChecked(true);
    CheckPerEmployee = create<QCheckBox>("CheckPerEmployee", QStringLiteral("Нето по вработен"));
    // The month's declaration voucher and the date of its lines, on the header.
    DBEditNalog = create<ui::DBEdit>("DBEditNalog");
    DBEditNalog->setDataSource(header);
    DBEditNalog->setDataField(QStringLiteral("nalog"));
    DBEditNalog->setPostOnExit(true);
    DBEditNalog->setMaximumWidth(90);
    DBEditDataispl = create<ui::DBEdit>("DBEditDataispl");
    DBEditDataispl->setDataSource(header);
    DBEditDataispl->setDataField(QStringLiteral("dataispl"));
    DBEditDataispl->setPostOnExit(true);
    DBEditDataispl->setMaximumWidth(90);
    ButtonPost = button("ButtonPost", QStringLiteral("Контирај"), QStringLiteral("Книжења за декларацијата"));
    LabelBalance = create<QLabel>("LabelBalance", QStringLiteral("0"));
    ButtonTransfer = button("ButtonTransfer", QStringLiteral("Во финансии"), QStringLiteral("Пренос во налогот"));
    LinkSchemes = ui::asCommand(create<ui::ClickLabel>("LinkSchemes", QStringLiteral("Шеми")), {}, [this] { schemes(); });
    GridPreview = create<QTableWidget>("GridPreview", 0, 6);
    // The six headings must stay in the order in which kontiraj fills the cells of a line.
    GridPreview->setHorizontalHeaderLabels({QStringLiteral("Конто"), QStringLiteral("Фирма"), QStringLiteral("Опис"),
                                            QStringLiteral("Должи"), QStringLiteral("Побарува"), QStringLiteral("Ед.")});
    GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPreview->verticalHeader()->hide();
    StatusBar1 = create<QStatusBar>("StatusBar1");

    // Layout.
    ui::Box form = ui::Box::vertical(this);
    // The heading with the month's lists and prints on its right.
    form.row().add(heading).add(Label1).stretch().add(Button7).add(ButtonKum).add(ButtonList).add(Button31).add(Edit6).add(Button28).add(Edit7).add(Image7).add(Image8);
    form.row()
        .labelled(QStringLiteral("Обврска"), DBEdit1)
        .add(LabelBod)
        .add(DBEdit2)
        .add(DBCheckBox1)
        .add(Button2)
        .add(Button3)
        .add(Button4)
        .add(LinkPortal)
        .add(Button5)
        .add(Button6)
        .add(LinkMonths)
        .stretch();
    ui::Box middle = form.row(3);
    ui::Box lists = middle.column();
    lists.add(DBGrid6, 1).add(DBGrid7, 3);
    ui::Box rows = middle.column(3);
    rows.row().add(Edit1).add(CheckBox1).add(CheckBox2).add(LinkTake).add(LinkCalc).add(LinkCancel).stretch();
    // The search list lies above the employee grid in the same column and takes room there just
    // while it is shown.
    rows.add(DBGrid5).add(DBGrid1, 1);
    ui::Box periods = middle.column(3);
    periods.add(PageControl1, 1);
    ui::Box::page(PageControl1, new QWidget, QStringLiteral("Ефективна работа")).add(Button1, 0, Qt::AlignLeft).add(DBGrid2, 1);
    ui::Box::page(PageControl1, new QWidget, QStringLiteral("Надоместок на плата")).add(Button8, 0, Qt::AlignLeft).add(DBGrid3, 1);
    ui::Box::page(PageControl1, new QWidget, QStringLiteral("Плаќање од друг орган")).add(Button9, 0, Qt::AlignLeft).add(DBGrid4, 1);
    ui::Box::page(PageControl1, new QWidget, QStringLiteral("Бенефициран стаж")).stretch();
    PageOverview = new QWidget;
    ui::Box overview = ui::Box::page(PageControl1, PageOverview, QStringLiteral("Преглед"), Qt::Horizontal);
    ui::Fields overviewLeft = overview.fields();
    ui::Fields overviewRight = overview.fields();
    overview.stretch();
    // Splits the overview into two columns in the order of OverviewFields: the first nine, st_den
    // to pdn, go left, and the other nine, neto to kojacena, go right. A field added near the top
    // pushes one over to the right side.
    int shown = 0;
    for (const auto& [field, caption] : OverviewFields) {
        auto* value = create<ui::DBText>((QByteArray("DBText_") + field).constData());
        value->setDataSource(&m_later.DQplatan2);
        value->setDataField(QLatin1String(field));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(90);
        (shown++ < 9 ? overviewLeft : overviewRight).add(QString::fromUtf8(caption), value);
    }
    form.add(PageControl2, 2);
    ui::Box params = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Параметри"), Qt::Horizontal);
    params.add(MonthCalendar1);
    ui::Box hours = params.column();
    hours.labelled(QStringLiteral("Работни часови од почетокот"), LabelOdPocetok)
        .labelled(QStringLiteral("Работни часови до крајот"), LabelDoKraj)
        .stretch();
    params.add(DBGrid8, 1);
    ui::Box allowances = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Додатоци"), Qt::Horizontal);
    allowances.add(DBGrid9, 1);
    ui::Box allowanceRows = allowances.column(2);
    allowanceRows.add(Edit2, 0, Qt::AlignLeft).add(DBGrid10, 1);
    ui::Box deductions = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Одбитоци"), Qt::Horizontal);
    ui::Box month = deductions.column(2);
    month.add(create<QLabel>("LabelOdbn1", QStringLiteral("Одбитоци во месецот"))).add(DBGridOdbn1, 1);
    month.row().labelled(QStringLiteral("Вкупно"), DBTextOdbn2).stretch();
    deductions.column(3)
        .add(create<QLabel>("LabelOdbitslob", QStringLiteral("Одбитоци на работник")))
        .add(DBGridOdbitslob, 1)
        .add(create<QLabel>("LabelOdbitRati", QStringLiteral("Одбитоци на рати")))
        .add(DBGridOdbitRati, 1);
    deductions.column(3).add(create<QLabel>("LabelOst", QStringLiteral("Неодбиени кредити"))).add(DBGridOst, 1);
    ui::Box reviews = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Прегледи"), Qt::Horizontal);
    reviews.add(DBGrid14, 1);
    reviews.column(1).add(CheckBox3).labelled(QStringLiteral("Фолио број"), DBEdit3).stretch();
    ui::Box tables = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Табели"), Qt::Horizontal);
    tables.add(DBGrid11, 1).add(DBGrid12, 1).add(DBGrid13, 1);
    ui::Box::page(PageControl2, new QWidget, QStringLiteral("Граф")).add(Chart1, 1);
    ui::Box errors = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Грешки"), Qt::Horizontal);
    ui::Box left = errors.column(1);
    left.add(create<QLabel>("LabelErrors", QStringLiteral("Анализа на грешки"))).add(MemoPaste, 1);
    left.add(create<QLabel>("LabelLocations", QStringLiteral("Локации на пријавени грешки"))).add(Mgreski, 1);
    ui::Box centre = errors.column(2);
    centre.row().labelled(QStringLiteral("линија"), EditLine).add(EditFind).add(LinkNext).add(RadioText).add(RadioWeb).stretch();
    centre.add(RichText, 2).add(create<QLabel>("LabelDetail", QStringLiteral("Работник и податоци"))).add(RichDetail, 1);
    errors.add(WebView, 1);
    ui::Box posting = ui::Box::page(PageControl2, new QWidget, QStringLiteral("Контирање"));
    posting.row()
        .labelled(QStringLiteral("Кн. налог за Декларација"), DBEditNalog)
        .labelled(QStringLiteral("Дата"), DBEditDataispl)
        .add(CheckUnits)
        .add(CheckDeductions)
        .add(CheckPerEmployee)
        .add(ButtonPost)
        .add(LabelBalance)
        .add(ButtonTransfer)
        .add(LinkSchemes)
        .stretch();
    posting.add(GridPreview, 1);
    form.add(StatusBar1);

    // Commands.
    ui::onClick(Button1, [this] { run([this] { m_later.appendPeriod(PeriodKind::Effective); }); });
    ui::onClick(Button8, [this] { run([this] { m_later.appendPeriod(PeriodKind::Compensation); }); });
    ui::onClick(Button9, [this] { run([this] { m_later.appendPeriod(PeriodKind::OtherPayer); }); });
    ui::onClick(Button2, [this] { run([this] { m_later.refreshRow(); }); });
    ui::onClick(Button3, [this] {
        // Unticking lifts the unit filter through the toggled signal before the recalculation
        // starts, so refreshMonth does not meet a list narrowed to one unit.
        CheckBox3->setChecked(false);
        run([this] { m_later.refreshMonth(); });
    });
    ui::onClick(Button4, [this] { createXml(); });
    ui::onClick(Button5, [this] { newMonth(); });
    ui::onClick(Button6, [this] { deleteMonth(); });
    // The deductions window is reached through its global pointer; while that is null the button
    // does nothing.
    ui::onClick(Button7, [] {
        if (f_plodbitocin) {
            f_plodbitocin->showNormal();
            f_plodbitocin->raise();
        }
    });
    // The report is prepared inside run(), so a KovraError while opening its data or building it
    // ends in a warning and no preview.
    ui::onClick(ButtonKum, [this] { run([this] { shell::openPreview(cumulativeReport(), QStringLiteral("frxRQkumulativn1")); }); });
    ui::onClick(Button31, [this] { run([this] { if (onF1) onF1(Edit6->text()); }); });
    ui::onClick(Button28, [this] { run([this] { if (onAnnex6) onAnnex6(Edit7->text()); }); });
    ui::onClick(ButtonList, [this] { run([this] { shell::openPreview(listReport(), QStringLiteral("frxRpl_listan1")); }); });
    // toggled also comes when code changes the box, and the refresh, the XML and the click on a
    // unit rely on this. With clicked they would leave the old filter in place.
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { Filter_ded(); });
    // clicked comes from the operator alone, so open() and netPerEmployee can set the box from the
    // stored flag without writing it back.
    connect(CheckPerEmployee, &QCheckBox::clicked, this, [this](bool on) { netPerEmployee(on); });
    ui::onExit(Edit2, [this] { allowanceSearchExit(); });
    // A click on the title of the type column opens the allowances page for the current period; a
    // click on a cell merely follows on that page when it is already in front. Pages are
    // recognised by their caption, so a renamed tab must be renamed in these comparisons too.
    DBGrid2->onTitleClick = [this](int col) {
        if (DBGrid2->column(col).field == u"tiprcas")
            showAllowanceOf(true);
    };
    DBGrid2->onCellClick = [this](int) {
        if (PageControl2->tabText(PageControl2->currentIndex()) == QStringLiteral("Додатоци"))
            showAllowanceOf(false);
    };
    // A changed percentage or flag of an effective-work type shows in the
    // employee's periods.
    DBGrid11->onColExit = [this] {
        if (m_later.Qplatan3ef.isActive())
            m_later.Qplatan3ef.refresh();
    };
    // The pending edit is posted first, because the refresh reads the periods again and would
    // otherwise miss it. If the post is refused, run() shows the reason and the refresh still
    // takes place.
    DBGrid10->onExit = [this] {
        run([this] {
            if (data::editing(m_later.Qplatan3ef2))
                m_later.Qplatan3ef2.post();
        });
        if (m_later.Qplatan3ef.isActive())
            m_later.Qplatan3ef.refresh();
    };
    ui::onClick(ButtonPost, [this] { kontiraj(); });
    ui::onClick(ButtonTransfer, [this] { voFinansii(); });
    ui::onExit(Edit1, [this] { searchExit(); });
    ui::onExit(MemoPaste, [this] { parsePasted(); });
    // Text that is not a number becomes 0 here, and goToLine ignores it.
    ui::onExit(EditLine, [this] { goToLine(EditLine->text().toInt()); });
    ui::onExit(EditFind, [this] { findText(false); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) { agreedPay(on); });
    connect(RadioWeb, &QRadioButton::toggled, this, [this] { applyView(); });
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, [this] { calendarChanged(); });
    // Pages load their data when they come to the front, so the window opens without waiting for
    // them. gantogram is called for each page and returns by itself unless the chart is showing.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int page) {
        if (PageControl2->tabText(page) == QStringLiteral("Грешки"))
            loadReturnFile();
        if (PageControl2->tabText(page) == QStringLiteral("Одбитоци"))
            run([this] { m_later.openDeductionViews(); });
        if (PageControl2->tabText(page) == QStringLiteral("Додатоци"))
            run([this] {
                // Opened on the first visit and refreshed on later ones. showAllowanceOf takes an
                // active Qpln_rc2 as the sign that the page has its data.
                for (data::Query* q : {&m_later.Qpln_rc3, &m_later.Qpln_rc2, &m_later.Qplatan3ef2}) {
                    if (q->isActive())
                        q->refresh();
                    else
                        q->open();
                }
            });
        gantogram();
    });
    connect(Mgreski, &QTableWidget::cellClicked, this, [this](int row, int) { errorClick(row); });

    // The data module calls back into the window through these hooks, for example to redraw the
    // chart or show progress. They hold this window's address, so they may be called just as long
    // as the window exists.
    m_later.gantogram = [this] { gantogram(); };
    m_later.postavi_mesec = [this](int y, int m) { postavi_mesec(y, m); };
    m_later.laterStatus = [this](const QString& t) { status(t); };
    // Progress is written over the previous status text: 3 done of 40 shows as "3 / 40".
    m_later.laterProgress = [this](int done, int of) { status(QStringLiteral("%1 / %2").arg(done).arg(of)); };
    m_later.laterMessage = [](const QString& t) { ui::dialogs().message(t); };
    resize(1250, 820);
}

// Both payslip links end here. The arguments go to the hook unchanged, a code of 0 meaning all
// employees; without a hook nothing happens. Capturing by reference is allowed because run()
// finishes the command before it returns.
void Tf_platin2::Isp_Listin2(int sifra, int kade)
{
    run([&] {
        if (onPayslip)
            onPayslip(sifra, kade);
    });
}

void Tf_platin2::status(const QString& text)
{
    StatusBar1->showMessage(text);
}

// A command of the window: its refusal or failure told, the window kept.
void Tf_platin2::run(const std::function<void()>& command)
{
    // Just KovraError and its descendants are caught; other exceptions pass on to the caller. A
    // throw skips the rest of the command, so what must happen only on success belongs inside the
    // command, after the call that may fail.
    try {
        command();
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
    }
}

// The session with the operator's rights as they stand now.
data::Session Tf_platin2::session() const
{
    return m_shell.session();
}

// Brings the data up in order: working-time types, year and units, months, the current month, and
// then the employee and period queries. Queries already active stay open, so the window can be
// opened again. A refused update of the types is reported and the opening goes on.
void Tf_platin2::open()
{
    run([this] { m_later.syncWorkingTimeTypes(); });
    shell::Dm1Clients& clients = m_dm2.clients();
    for (data::Query* q : {&m_dm2.Qpl_rab, &m_dm2.Qpl_edin, &m_dm2.Qpl_god})
        if (!q->isActive())
            q->open();
    if (!m_later.Qplatan1.isActive())
        m_later.Qplatan1.open();
    const QString vrska = clients.clientText(QStringLiteral("plata_vrska"));
    // The stored key is divided by "#" and its third part is the year: for "a#b#2024" the year row
    // 2024 is located. With fewer than three parts the year row stays as it is.
    const QStringList parts = vrska.split(u'#');
    if (parts.size() >= 3)
        m_dm2.Qpl_god.locate(QStringLiteral("godina"), parts.at(2).toInt());
    // When the remembered month is not among the rows, the last one becomes current.
    if (!m_later.Qplatan1.locate(QStringLiteral("vrska"), vrska))
        m_later.Qplatan1.last();
    // Opened after the month has been located, so that opening does not happen while another month
    // is still current.
    for (data::Query* q : {&m_later.Qpln_mpar, &m_later.Qplatan2, &m_later.Qplatan3ef, &m_later.Qplatan3nad,
                           &m_later.Qplatan3drorg, &m_later.Qpl_odbn1})
        if (!q->isActive())
            q->open();
    m_dm2.bodpromeni = 0;
    // The client's code and name; the two reports also take this text for their heading, so it has
    // to be set before they are printed.
    Label1->setText(QString::number(session().client) + QStringLiteral(" ") + clients.clientText(QStringLiteral("cl_ime")));
    CheckPerEmployee->setChecked(clients.clientFlag(QStringLiteral("rab_fir")) == 1);
    PageControl1->setCurrentIndex(0);
    PageControl2->setCurrentIndex(0);
    // Gives the master window a way to put chosen employees into this month. pickEmployee comes
    // before appendPeriod, which takes no code and so needs the employee made current. An error at
    // one code ends the loop, while those before it stay placed.
    if (f_rab)
        f_rab->placeInLater = [this](const QList<int>& codes) {
            run([&] {
                for (int sifra : codes) {
                    m_later.pickEmployee(sifra);
                    m_later.appendPeriod(PeriodKind::Effective);
                }
            });
        };
    showNormal();
    raise();
}

// Sets the calendar and holidays to the current month when the window shows; without a month they
// stay unchanged.
void Tf_platin2::FormShow()
{
    if (const auto m = m_later.month())
        postavi_mesec(m->godina, m->mes.toInt());
}

// Moves the calendar to the first of the month and loads the holidays of that month, ends
// included. For February 2024 the range is the 1st to the 29th: one month on, one day back. A year
// up to 2000 or a month below 1 is taken as not set and changes nothing.
void Tf_platin2::postavi_mesec(int year, int month)
{
    if (year <= 2000 || month < 1)
        return;
    const QDate first(year, month, 1);
    MonthCalendar1->setSelectedDate(first);
    m_later.openHolidays(first, first.addMonths(1).addDays(-1));
    // The calendar signals just a real change of date. The direct call works the hours out again
    // also when the date stays the same but the employee does not.
    calendarChanged();
}

// Works out the working hours before and after the chosen day. The weekly hours of the current
// employee count if pola is set for him; otherwise, or with no employee row, workingHours receives
// 0.
void Tf_platin2::calendarChanged()
{
    int casned = 0;
    if (hasRows(m_later.Qplatan2)) {
        const Employee e = m_dm2.employee(F(m_later.Qplatan2, "csifra")->asString());
        if (e.pola)
            casned = int(e.casned.roundToUnits());
    }
    const DayHours h = workingHours(MonthCalendar1->selectedDate(), casned);
    LabelOdPocetok->setText(QString::number(h.fromStart));
    LabelDoKraj->setText(QString::number(h.toEnd));
}

// A click on any column brings the calendar to the month, and a click on the lock column goes on
// to flip the lock. With no month in the table it stops before that.
void Tf_platin2::monthClick(int column)
{
    if (const auto m = m_later.month())
        postavi_mesec(m->godina, m->mes.toInt());
    if (column != ColZk || !hasRows(m_later.Qplatan1))
        return;
    // The lock flips under the payroll right, like any change of the header.
    run([this] {
        // Just 1 counts as locked: it becomes 0, and any other value becomes 1.
        data::putPosted(m_later.Qplatan1, "zakl2", F(m_later.Qplatan1, "zakl2")->asInteger() == 1 ? 0 : 1);
    });
    // Takes the selection off the lock column, also when the change was refused, so the grid is
    // not left standing on it.
    DBGrid7->setSelectedColumn(0);
}

// Marks the search as one for employee rows (3), then empties the box before searching, so that
// leaving it again does not repeat the same text. Apart from the two results handled below, the
// outcome needs nothing from the window, and the list stays as it was.
void Tf_platin2::searchExit()
{
    m_mmesto = 3;
    const QString text = Edit1->text();
    Edit1->clear();
    const auto r = m_later.searchBox(text, CheckBox1->isChecked());
    if (r == Dm2LaterPayroll::SearchResult::NothingFound)
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
    else if (r == Dm2LaterPayroll::SearchResult::Listed) {
        // The list grows by 18 pixels a row over 23 for the frame and title, up to 301: 5 rows
        // take 113, while 16 rows would need 311 and get 301, with the rest reached by scrolling.
        DBGrid5->setMaximumHeight(std::min(301, m_dm2.Qbaraj.rowCount() * 18 + 23));
        DBGrid5->show();
        DBGrid5->raise();
    }
}

// Serves both search boxes: 5 in m_mmesto sends the pick to the allowances, anything else to the
// employee rows. The focus then goes to the grid that received it, even when the pick was refused.
void Tf_platin2::searchPick()
{
    DBGrid5->hide();
    if (!hasRows(m_dm2.Qbaraj))
        return;
    // Copied out before the pick, so the code no longer depends on where Qbaraj stands while the
    // data module works.
    const int sifra = F(m_dm2.Qbaraj, "sifra")->asInteger();
    if (m_mmesto == 5) {
        run([&] { m_later.pickAllowance(sifra); });
        DBGrid10->setFocus();
        return;
    }
    run([&] { m_later.pickEmployee(sifra); });
    DBGrid1->setFocus();
}

// The search box of "Додатоци" lists the month's employees; a pick goes
// into the per-type list.
void Tf_platin2::allowanceSearchExit()
{
    const QString text = Edit2->text();
    Edit2->clear();
    // An empty box returns before m_mmesto is touched, so merely passing through it does not
    // redirect a list opened by the other box.
    if (text.trimmed().isEmpty())
        return;
    m_mmesto = 5;
    m_later.barajime2(text);
    if (!hasRows(m_dm2.Qbaraj)) {
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    DBGrid5->setMaximumHeight(std::min(301, m_dm2.Qbaraj.rowCount() * 18 + 23));
    DBGrid5->show();
    DBGrid5->raise();
}

void Tf_platin2::showAllowanceOf(bool openPage)
{
    data::Query& ef = m_later.Qplatan3ef;
    if (!hasRows(ef))
        return;
    // Type and period are read before the page is switched, because the switch runs
    // currentChanged, which opens or refreshes the queries of that page.
    const QString tiprcas = F(ef, "tiprcas")->asString();
    const int id = F(ef, "idplatan3")->asInteger();
    if (openPage)
        for (int i = 0; i < PageControl2->count(); ++i)
            if (PageControl2->tabText(i) == QStringLiteral("Додатоци"))
                PageControl2->setCurrentIndex(i);
    // Inactive means the allowances page has not loaded its data yet, so there is no row to go to.
    if (!m_later.Qpln_rc2.isActive())
        return;
    // The type is set first and the period looked for second, since Qplatan3ef2 is the list per
    // type and the period has to be found under its own one.
    m_later.Qpln_rc2.locate(QStringLiteral("tiprcas"), tiprcas);
    m_later.Qplatan3ef2.locate(QStringLiteral("idplatan3"), id);
    DBGrid10->setFocus();
}

// Flips a flag just for the columns vocas and vostaz; a click elsewhere is left to the grid. The
// kind tells the data module which of the three type tables is meant.
void Tf_platin2::typeClick(PeriodKind kind, ui::DBGrid* grid, int col)
{
    const QString field = grid->column(col).field;
    if (field != u"vocas" && field != u"vostaz")
        return;
    run([&] { m_later.flipTypeFlag(kind, field); });
    // The selection leaves the flag after the click. cf1 is visible in the effective-work grid
    // alone, so the other two go to their first column.
    grid->setSelectedColumn(kind == PeriodKind::Effective ? grid->columnOf(QStringLiteral("cf1")) : 0);
}

void Tf_platin2::selectAllRows()
{
    // The permission comes before the selection: setting it reaches the subscription from the
    // constructor, which switches DBGrid1 to multiple selection.
    if (!m_shell.wholeDocument())
        m_shell.setWholeDocument(true);
    data::Query& rows = m_later.Qplatan2;
    const int current = rows.currentRow();
    DBGrid1->selectAllRows();
    // Puts the employee who was current back, as selecting the rows may have moved the cursor and
    // the periods beside it show the current employee. A negative number means there was no
    // current row.
    if (current >= 0 && rows.currentRow() != current)
        rows.setCurrentRow(current);
}

void Tf_platin2::deleteSelectedRows()
{
    data::Query& rows = m_later.Qplatan2;
    // The same condition as for the menu item, tested again at the moment of deletion: there must
    // be rows and a month, and zakl must be 0.
    if (!hasRows(rows) || !hasRows(m_later.Qplatan1) || F(m_later.Qplatan1, "zakl")->asInteger() != 0)
        return;
    // The selection is turned into employee codes before anything is deleted, because row numbers
    // shift as rows disappear while the codes do not.
    QList<int> codes;
    for (int row : DBGrid1->selectedRows())
        codes.append(DBGrid1->valueAt(row, QStringLiteral("sifra")).toInt());
    run([&] {
        const int deleted = m_later.deleteEmployees(codes);
        status(QStringLiteral("Избришани редови: %1").arg(deleted));
    });
}

void Tf_platin2::netPerEmployee(bool on)
{
    run([&] { m_later.setNetPerEmployee(on); });
    // Reads the stored flag back, so after a refused change the box shows what is really in force
    // and not what was clicked.
    CheckPerEmployee->setChecked(m_dm2.clients().clientFlag(QStringLiteral("rab_fir")) == 1);
}

// Opens the three cumulative queries and binds them under names that the layout file must use as
// well. Errors are not caught here: the caller runs it inside run(). Without a month the godmes
// variable is empty.
report::PreparedReport Tf_platin2::cumulativeReport()
{
    m_later.openCumulative();
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("payroll/frxRQkumulativn1.xml")));
    rep.setTranslator(shell::layoutTranslator(QStringLiteral("frxRQkumulativn1")));
    report::bindDataset(rep, QStringLiteral("Qkumulativn1"), m_later.Qkumulativn1);
    report::bindDataset(rep, QStringLiteral("Qkumulativn2"), m_later.Qkumulativn2);
    report::bindDataset(rep, QStringLiteral("Qkumulativn3"), m_later.Qkumulativn3);
    rep.setVariable(QStringLiteral("klient"), Label1->text());
    rep.setVariable(QStringLiteral("godmes"), hasRows(m_later.Qplatan1) ? F(m_later.Qplatan1, "godmes")->asString() : QString());
    return rep.prepare();
}

// Works like cumulativeReport but with a single dataset. openList comes first, so that the report
// is prepared from freshly opened data.
report::PreparedReport Tf_platin2::listReport()
{
    m_later.openList();
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("payroll/frxRpl_listan1.xml")));
    rep.setTranslator(shell::layoutTranslator(QStringLiteral("frxRpl_listan1")));
    report::bindDataset(rep, QStringLiteral("Qlistan1"), m_later.Qlistan1);
    rep.setVariable(QStringLiteral("klient"), Label1->text());
    rep.setVariable(QStringLiteral("godmes"), hasRows(m_later.Qplatan1) ? F(m_later.Qplatan1, "godmes")->asString() : QString());
    return rep.prepare();
}

// Opens the deductions window on the double-clicked deduction: its number comes from the month's
// deduction row and the employee from the current employee row. If either row or the window is
// lacking, nothing happens.
void Tf_platin2::openDeduction()
{
    if (!f_plodbitocin || !hasRows(m_later.Qpl_odbn1) || !hasRows(m_later.Qplatan2))
        return;
    f_plodbitocin->showOn(F(m_later.Qpl_odbn1, "broj")->asInteger(), F(m_later.Qplatan2, "csifra")->asString());
}

// The month window filled from the current month: it is the source, the
// new month the next one with the same sequence.
bool Tf_platin2::fillMonthWindow()
{
    // False means there is no month window or no month to copy from. The callers use f_plnova2
    // without a test of their own and so must stop on false.
    if (!f_plnova2 || !hasRows(m_later.Qplatan1))
        return false;
    data::Query& h = m_later.Qplatan1;
    f_plnova2->fillFrom(F(h, "godina")->asInteger(), F(h, "mes")->asString(), F(h, "kroz")->asString(),
                        F(h, "obvrska")->asString());
    return true;
}

void Tf_platin2::showMonthWindow()
{
    if (!fillMonthWindow())
        return;
    f_plnova2->showNormal();
    f_plnova2->raise();
}

// Creates the next month through the month window's own button handler, without showing that
// window. When months exist but the window cannot be filled, nothing is created; firstMonth is
// meant for an empty table and must not run then.
void Tf_platin2::newMonth()
{
    if (hasRows(m_later.Qplatan1)) {
        if (fillMonthWindow())
            f_plnova2->BitBtn2Click();
        return;
    }
    firstMonth();
}

// The client's first month has nothing to come from: January of the year,
// empty, its employees chosen in the master window, each added with its
// first period when that window closes.
void Tf_platin2::firstMonth()
{
    data::Query& h = m_later.Qplatan1;
    run([&] {
        h.append();
        // The dataset can refuse the new row; setting the fields and posting would then have no
        // appended row to work on.
        if (h.lastOperationAborted())
            return;
        F(h, "mes")->setAsString(QStringLiteral("01"));
        F(h, "obvrska")->setAsString(QStringLiteral("101"));
        h.post();
    });
    if (f_rab) {
        f_rab->mestoplata = 2;
        // Emptied before the window shows, so it starts without rows left from an earlier use.
        f_rab->Mrab.emptyTable();
        f_rab->showNormal();
        f_rab->raise();
    }
}

void Tf_platin2::deleteMonth()
{
    // The window is filled first, so the question is asked only when there is a month to delete,
    // and the deletion that follows works on the values just filled in.
    if (!fillMonthWindow() || !ui::dialogs().confirm(QStringLiteral("Да се избрише целата пресметка за месецот ?")))
        return;
    f_plnova2->BitBtn1Click();
    // The month window is not shown: what its status bar says shows here.
    if (const QString said = f_plnova2->StatusBar1->currentMessage(); !said.isEmpty())
        status(said);
    f_plnova2->close();
}

// Narrows the employee rows to the unit current in Qpl_edin, or lifts the filter when the box is
// off or there are no units. The filter works on the rows in the window; it does not change the
// data.
void Tf_platin2::Filter_ded()
{
    data::Query& rows = m_later.Qplatan2;
    if (!CheckBox3->isChecked() || !hasRows(m_dm2.Qpl_edin)) {
        rows.setFiltered(false);
        return;
    }
    const QString unit = F(m_dm2.Qpl_edin, "edin")->asString();
    // The unit is copied into the filter, so moving to another unit changes nothing until this
    // method runs again. That is why a click in the unit grid has to call it.
    rows.setFilter([unit](const data::Dataset& ds) { return F(ds, "edin2")->asString() == unit; });
    rows.setFiltered(true);
}

void Tf_platin2::createXml()
{
    // Lifts the unit filter first, so neither the recalculation nor the file starts from a list
    // narrowed to one unit.
    CheckBox3->setChecked(false);
    run([this] {
        // An open month is recalculated before the file is written; a locked one, with zakl2 at 1,
        // goes out with the figures it has.
        if (F(m_later.Qplatan1, "zakl2")->asInteger() != 1)
            m_later.NormalnaPlata2(0);
        m_later.Kreiraj_XML();
        // Reached only if nothing above threw, so the link does not appear after a failed attempt.
        LinkPortal->show();
    });
}

// Switches the employee grid between two views: with agreed pay on, the two agreed amounts and the
// three commands show, and sick hours, other hours, deductions and payout make room for them. Just
// the visibility changes, so column positions stay valid.
void Tf_platin2::agreedPay(bool on)
{
    DBGrid1->column(ColDogBruto).setVisible(on);
    DBGrid1->column(ColDogNeto).setVisible(on);
    for (int c : {ColBol, ColDrug, ColOdbit, ColIsplata})
        DBGrid1->column(c).setVisible(!on);
    DBGrid1->columnsChanged();
    for (QWidget* w : {static_cast<QWidget*>(LinkTake), static_cast<QWidget*>(LinkCalc), static_cast<QWidget*>(LinkCancel)})
        w->setVisible(on);
}

// Redraws the chart of periods. It is called on each change of page and by the data module, so it
// returns at once unless the chart page is in front. Without a current month the old picture
// stays.
void Tf_platin2::gantogram()
{
    if (PageControl2->tabText(PageControl2->currentIndex()) != QStringLiteral("Граф"))
        return;
    const auto m = m_later.month();
    if (!m)
        return;
    const QDate first(m->godina, m->mes.toInt(), 1);
    const auto periods = m_later.chartPeriods();
    std::vector<int> lines;
    // Gives each period, by position, the chart line it is drawn on. If the call fails, the list
    // stays empty and no bars are drawn, which is why the loop below is limited by both sizes.
    run([&] { lines = m_later.chartOverlap(periods); });
    QList<ui::TimeChart::Bar> bars;
    // Days of the month count from 1 and addDays from 0, hence the minus one: days 3 to 10 in
    // March make a bar from 3 to 10 March. A negative line number keeps the period off the chart.
    for (size_t i = 0; i < periods.size() && i < lines.size(); ++i)
        if (lines[i] >= 0)
            bars.append({first.addDays(periods[i].den1 - 1), first.addDays(periods[i].den2 - 1), lines[i], periods[i].label});
    Chart1->setRange(first, first.addDays(m->denovi - 1), QStringLiteral("dd-MM"));
    Chart1->setBars(bars);
}

// ---------------------------------------------------------------- "Грешки"

QString Tf_platin2::returnFilePath() const
{
    // An empty path when there is no month; opening it fails, and loadReturnFile then leaves the
    // page empty.
    if (!hasRows(m_later.Qplatan1))
        return {};
    const QString ime = m_dm2.clients().clientText(QStringLiteral("cl_ime"));
    const data::Session s = session();
    // Folder and name are built by MpinXml from client, year, month and obligation, so the path
    // follows the month chosen in the window and no path has to be remembered.
    return QDir(MpinXml::folder(s.godina, s.client, ime))
        .filePath(MpinXml::fileName(ime, data::number(m_dm2.Qpl_god, "godina"), F(m_later.Qplatan1, "mes")->asString(),
                                    F(m_later.Qplatan1, "obvrska")->asString()));
}

// Empties the page before it tries the file, so if the file cannot be opened nothing of another
// month remains. The text is kept twice: as lines in m_file for searching, and whole in the two
// views.
void Tf_platin2::loadReturnFile()
{
    Mgreski->setRowCount(0);
    RichDetail->clear();
    MemoPaste->setPlainText(QStringLiteral("Овде ископирајте ја содржината на вратените грешки.\nКористете Ctrl-A Ctrl-C Ctrl-V"));
    m_file.clear();
    RichText->clear();
    WebView->clear();
    QFile f(returnFilePath());
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(f.readAll());
        m_file = text.split(u'\n');
        RichText->setPlainText(text);
        WebView->setPlainText(text);
    }
    applyView();
}

// The text view with its tools and the web view exclude each other. The radio buttons call this on
// a change, and loadReturnFile calls it after filling both.
void Tf_platin2::applyView()
{
    const bool text = RadioText->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(RichText), static_cast<QWidget*>(EditLine), static_cast<QWidget*>(EditFind),
                       static_cast<QWidget*>(MemoPaste), static_cast<QWidget*>(RichDetail), static_cast<QWidget*>(Mgreski)})
        w->setVisible(text);
    WebView->setVisible(!text);
}

// Builds the table of error places anew from the pasted text, so pasting again replaces the
// earlier list.
void Tf_platin2::parsePasted()
{
    const std::vector<MpinErrorLocation> found = parseMpinErrors(MemoPaste->toPlainText());
    Mgreski->setRowCount(0);
    for (const MpinErrorLocation& l : found) {
        const int r = Mgreski->rowCount();
        Mgreski->insertRow(r);
        // A place without a line number gets an empty cell, which errorClick reads as 0 and then
        // searches by the number in the second column.
        Mgreski->setItem(r, 0, new QTableWidgetItem(l.linija > 0 ? QString::number(l.linija) : QString()));
        Mgreski->setItem(r, 1, new QTableWidgetItem(l.emb));
    }
    if (found.empty())
        status(QStringLiteral("Во текстот нема линија ниту ЕМБГ на грешка"));
}

// Shows one line of the file: who it belongs to, the values of the same period, and the line
// itself selected in the text. It also moves the employee rows to that person. Zero or less is
// ignored before anything is cleared.
void Tf_platin2::goToLine(int n)
{
    if (n <= 0)
        return;
    RichDetail->clear();
    const auto v = mpinLine(m_file, n);
    if (!v) {
        status(QStringLiteral("Линијата %1 ја нема во фајлот (%2 линии)").arg(n).arg(m_file.size()));
        return;
    }
    // Written back because the number may have come from a search or the error table; the next
    // "next" search continues from it.
    EditLine->setText(QString::number(n));
    QString html;
    if (!v->emb.isEmpty()) {
        // Text from the file and the database is escaped before it goes into the markup, so a "<"
        // or "&" in it shows as a character and does not break the display.
        html += QStringLiteral("<b>%1</b><br>").arg(v->emb.toHtmlEscaped());
        // The person is looked up by mbroj in the master list, and the code found there then moves
        // the payroll rows. An unknown number still shows, just without a name.
        if (hasRows(m_dm2.Qpl_rab) && m_dm2.Qpl_rab.locate(QStringLiteral("mbroj"), v->emb)) {
            const int sifra = F(m_dm2.Qpl_rab, "sifra")->asInteger();
            if (hasRows(m_later.Qplatan2))
                m_later.Qplatan2.locate(QStringLiteral("sifra"), sifra);
            // The two names are filled in by one call, so a percent sign followed by a digit in
            // the first name is not taken for a place to fill.
            html += QStringLiteral("<span style='color:blue'>%1 - %2 %3</span><br>")
                        .arg(sifra)
                        .arg(F(m_dm2.Qpl_rab, "ime")->asString().toHtmlEscaped(),
                             F(m_dm2.Qpl_rab, "prezime")->asString().toHtmlEscaped());
        }
        for (const auto& e : v->period)
            html += QStringLiteral("%1 <b%2>%3</b><br>")
                        .arg(e.name.toHtmlEscaped(), e.current ? QStringLiteral(" style='color:red'") : QString(),
                             e.value.toHtmlEscaped());
    }
    RichDetail->setHtml(html);
    // The value of the line, selected.
    const QTextBlock block = RichText->document()->findBlockByNumber(n);
    const QString line = block.text();
    // The value begins after the first ">". For "<a>12</a>" that sign is at 2, so the selection
    // starts at 3 and covers the two characters of "12". Without a ">" the cursor just goes to the
    // start of the line.
    const qsizetype open = line.indexOf(u'>');
    QTextCursor c(block);
    if (open >= 0) {
        c.setPosition(block.position() + int(open) + 1);
        c.setPosition(block.position() + int(open) + 1 + int(v->value.size()), QTextCursor::KeepAnchor);
    }
    RichText->setTextCursor(c);
    RichText->setFocus();
}

// A new search starts from 0, and "next" from the line after the one in EditLine: with 42 there it
// starts at 43. goToLine writes the hit into EditLine, so repeated calls move on through the file.
// A result of 0 or less changes nothing.
void Tf_platin2::findText(bool next)
{
    const int from = next ? EditLine->text().toInt() + 1 : 0;
    const int hit = findMpinLine(m_file, EditFind->text(), from);
    if (hit > 0)
        goToLine(hit);
}

// The line number goes first, as it leads straight to the place. Without one the number in the
// second column is searched for from the top of the file. A cell that was never filled counts as
// empty.
void Tf_platin2::errorClick(int row)
{
    const int linija = Mgreski->item(row, 0) ? Mgreski->item(row, 0)->text().toInt() : 0;
    if (linija > 0) {
        goToLine(linija);
        return;
    }
    const QString emb = Mgreski->item(row, 1) ? Mgreski->item(row, 1)->text() : QString();
    // A comparison of texts, not numbers: an empty cell and a plain "0" fail it, while a longer
    // number passes even if it starts with 0.
    if (emb > QLatin1String("0")) {
        EditFind->setText(emb);
        findText(false);
    }
}

// ---------------------------------------------------------------- "Контирање"

void Tf_platin2::kontiraj()
{
    if (!hasRows(m_later.Qplatan1))
        return;
    LaterPayrollPosting posting(m_conn, session());
    // The preview is kept for voFinansii, which transfers exactly these lines. A box changed
    // afterwards has no effect until the preview is built again.
    m_preview = posting.preview(F(m_later.Qplatan1, "vrska")->asString(),
                                {CheckUnits->isChecked(), CheckDeductions->isChecked()});
    GridPreview->setRowCount(0);
    for (const ledger::PreviewLine& l : m_preview->lines()) {
        const int r = GridPreview->rowCount();
        GridPreview->insertRow(r);
        // The cells follow the order of the table's headings. A partner code of 0 means none and
        // shows as an empty cell.
        const QStringList cells{l.konto, l.firma ? QString::number(l.firma) : QString(), l.opis,
                                l.dolguva.toString(0), l.pobaruva.toString(0), l.edin};
        for (int c = 0; c < cells.size(); ++c)
            GridPreview->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    LabelBalance->setText(QString::number(m_preview->difference()));
}

// Transfers the preview last built by kontiraj. It wants at least two lines and a voucher number
// on the first of them; otherwise it says there is no posting and stops.
void Tf_platin2::voFinansii()
{
    if (!m_preview || m_preview->lines().size() < 2 || m_preview->lines().front().nalog.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Nemas kontiranje"));
        return;
    }
    // Stays empty when debit and credit are equal. With a difference of 5 the operator is asked,
    // and on consent the 5 goes along with the lines, so the transfer knows which difference was
    // accepted.
    std::optional<qint64> confirmed;
    if (const qint64 d = m_preview->difference(); d != 0) {
        if (!ui::dialogs().confirm(QStringLiteral("Книжењето има разлика должи - побарува %1. Да се пренесе ?").arg(d)))
            return;
        confirmed = d;
    }
    run([&] {
        // Made anew with the session of this moment, so rights changed since the preview apply.
        // The lines come from the stored preview and are not worked out again.
        LaterPayrollPosting posting(m_conn, session());
        status(QStringLiteral("Пренос во налог %1 ...").arg(m_preview->lines().front().nalog));
        status(posting.transfer(m_preview->lines(), confirmed).message());
    });
}

// The status shows the number of schemes reported as added, 0 included. A KovraError on the way
// ends in a warning, and the status text then stays as it was.
void Tf_platin2::schemes()
{
    run([this] {
        const int added = LaterPayrollPosting(m_conn, session()).addDefaultSchemes();
        status(QStringLiteral("Додадени шеми: %1").arg(added));
    });
}

} // namespace kovra::payroll
