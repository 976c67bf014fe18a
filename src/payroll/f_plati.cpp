/*
 * Runs the main payroll window: years and payrolls on the left, the pay rows of the selected
 * payroll in the middle, and pages for parameters, settings, posting and import below. The
 * constructor creates and binds the widgets, and open() then opens the queries and selects the
 * payroll to start with. Commands mostly go to Dm2Payroll through run(), which turns a KovraError
 * into a warning. A change of payroll or client settings passes through vidlivost, which decides
 * the visible pay columns, and showMonthOnCalendar, which moves the calendar and the reminder
 * sign. Posting collects lines in m_preview before Button5Click transfers them.
 */
#include "payroll/f_plati.h"

#include "core/errors.h"
#include "core/formats.h"
#include "office/desktop.h"
#include "payroll/mpin_client.h"
#include "ui/effects.h"
#include "data/fields.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_plnova.h"
#include "payroll/f_rab.h"
#include "payroll/f_reminder.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/f_clients.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHeaderView>
#include <QStyle>

namespace kovra::payroll {

Tf_plati* f_plati = nullptr;

using data::F;
using data::hasRows;

namespace {

const ui::ColumnSpec YearColumns[] = {{"godina", "Година", 60, true}};

// The draw handler and monthClick recognise these columns by field name, so their order can
// change, but monthClick puts the selection back on position 0, which is the month column.
const ui::ColumnSpec MonthColumns[] = {
    {"mes", "Месец", 45, true}, {"kroz", "+", 30, true},  {"obvrska", "обв", 40, true},
    {"vid_pl", "вид", 35, true}, {"zakl", "зк", 30, true}, {"aktiven", "акт", 30, true},
    {"bezodbit", "од", 30, true},
};

// Handlers and vidlivost look these columns up by field name. A field named in vidlivost's rules,
// or brpri, which DBGrid3CellClick selects, must stay in this list, because the position found for
// it is used without a test.
const ui::ColumnSpec RowColumns[] = {
    {"sifra", "Шифра", 45},
    {"ime", "Име", 80, true},
    {"prezime", "Презиме", 95, true},
    {"st_den", "ден", 32},
    {"cas_r", "час", 40, false, "#,##0"},
    {"cas_pr", "прек", 40, false, "#,##0"},
    {"cas_ne", "непл", 40, false, "#,##0"},
    {"plata_ef", "Ефективна", 70, true, "#,##0"},
    {"nad_cas", "час", 40, false, "#,##0"},
    {"nad_proc", "%", 35, false, "#,##0"},
    {"nad_iznos", "Боледув.", 65, false, "#,##0"},
    {"predlog", "Пред. нто", 70, false, "#,##0"},
    {"plata_bod", "Пл. бод", 65, true, "#,##0"},
    {"plata_staz", "Стаж", 55, true, "#,##0"},
    {"plata_plus", "Додаток", 60, true, "#,##0"},
    {"plata_vkup", "Бруто плата", 75, false, "#,##0"},
    {"sif_staz", "ш.стж", 45},
    {"sif_oslpd", "опд", 35},
    {"sif_drug", "шиф.", 35},
    {"cas_drug", "час", 40, false, "#,##0"},
    {"osn_drug", "Основица", 65, false, "#,##0"},
    {"pocet", "поч", 32},
    {"prest", "прес", 32},
    {"sif_prom", "шиф", 32},
    {"brpri", "3.30", 32},
    {"zadrski", "Одбитоци", 65, false, "#,##0"},
    {"zaisplata", "За исплата", 75, true, "#,##0"},
    {"fp", "Фп", 30, true},
};

const ui::ColumnSpec TaxpayerColumns[] = {{"edb", "ЕДБ", 110, true}, {"imeklient", "Фирма", 180, true}};
const ui::ColumnSpec ReturnFileColumns[] = {
    {"godina", "Год", 40, true}, {"mesec", "мес", 30, true}, {"vid", "Вид", 35, true},
    {"imefajl", "Фајлови за импорт", 300, true}};

const ui::ColumnSpec FoundColumns[] = {
    {"sifra", "Шифра", 50, true},
    {"ime", "Име", 100, true},
    {"prezime", "Презиме", 120, true},
    {"mbroj", "Матичен број", 110, true},
};

// Sick leave paid by the firm or by a fund, and this year's months.
const QColor Orange(255, 128, 0);
// Background of the filled "l" months in DBGrid10; the filled "t" months take Orange.
const QColor SkyBlue(166, 202, 240);

// The "dd" format shows just the day number, which is enough because postavi_mesec loads the
// holidays of a single month.
const ui::ColumnSpec HolidayColumns[] = {{"data", "ден", 35, true, "dd"}, {"opis", "Празник", 200, true}};

// The client's settings: column of clients and caption.
const std::pair<const char*, const char*> SettingBoxes[] = {
    {"pl_invalid", "Инвалидно друштво"},
    {"advokat", "Адвокат"},
    {"pl_voneto", "Бод+Стаж+Додаток во Нето"},
    {"pl_vobruto", "Бод+Стаж+Додаток во Бруто"},
    {"pl_prneto", "Предлог Нето"},
    {"pl_dopkol", "Дополнителни колони"},
    {"plbolprom", "Рекалк после боледување"},
    {"stazdop", "Дополнителни во стаж"},
    {"staznamin", "Стаж само на основна плата"},
    {"stazvodop", "Осн+стаж во дополнителни"},
};

// The month's parameters shown on "Параметри".
const std::pair<const char*, const char*> ParamFields[] = {
    {"godmes", "Месец"}, {"denovi", "Денови"}, {"casovi", "Работни часови"}, {"mpp", "МПП"},
    {"pnz", "PNZ"},      {"zdrv", "ZDRV"},     {"nevrb", "NEVRB"},          {"zzdrv", "ZZDRV"},
    {"pdan", "PDAN"},    {"dosl", "DOSL"},     {"x_bruto", "Бруто"},        {"x_neto", "Нето"},
};

} // namespace

// An open list of 3 rows is 77 high; one of 10 rows would be 203 and is cut to the caller's cap,
// 93 for the year and payroll lists. The folded height of 41 is the title's 23 plus one row of 18.
// An open list has no minimum, so an empty one is 23 high.
int Tf_plati::listHeight(int rows, bool open, int cap)
{
    return open ? std::min(rows * 18 + 23, cap) : 41;
}

// Widgets come first, then the layout, then the callbacks given to the data module. No query is
// opened here; open() does that. Some click handlers use members that are assigned further down,
// which works because they run only after construction.
Tf_plati::Tf_plati(shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2), m_later(later)
{
    setObjectName(QStringLiteral("f_plati"));
    setCaption(QStringLiteral("Плата"));
    data::DataSource* header = &m_dm2.DQplata1;
    data::DataSource* client = &m_dm2.clients().DQclients;
    // Position 0 is the cross and position 1 the tick; the draw handlers of both grids that use
    // this list choose between them with 0 and 1.
    const QList<QIcon> checks{style()->standardIcon(QStyle::SP_DialogCancelButton),
                              style()->standardIcon(QStyle::SP_DialogApplyButton)};

    // Makes an edit box on the current payroll's row that posts its change when the operator
    // leaves it. The posting page below uses the same helper for its voucher fields.
    auto headerEdit = [&](const char* name, const char* field, int width) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(header);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        e->setMaximumWidth(width);
        return e;
    };
    DBEditObvrska = headerEdit("DBEditObvrska", "obvrska", 50);
    DBEditObvrska->setToolTip(QStringLiteral("101 Нормална, 103 корекција, 399 Практиканти 393 корекција, 242 "
                                             "Невраб. лица јавни фирми, 505/310 Извршител"));
    LabelVid = create<QLabel>("LabelVid");
    DBEditDatapresm = headerEdit("DBEditDatapresm", "datapresm", 90);
    DBEditCenabod = headerEdit("DBEditCenabod", "cenabod", 80);
    DBEditKoeficient = headerEdit("DBEditKoeficient", "koeficient", 60);
    DBEditVidPl = headerEdit("DBEditVidPl", "vid_pl", 40);
    LabelCenabod = create<QLabel>("LabelCenabod", QStringLiteral("Цена на бод"));
    LabelKoeficient = create<QLabel>("LabelKoeficient", QStringLiteral("Коефициент"));
    auto headerBox = [&](const char* name, const char* field, const QString& caption) {
        auto* b = create<ui::DBCheckBox>(name, caption);
        b->setDataSource(header);
        b->setDataField(QLatin1String(field));
        return b;
    };
    DBCheckBox1 = headerBox("DBCheckBox1", "zakl", QStringLiteral("Заклучен"));
    DBCheckBox2 = headerBox("DBCheckBox2", "aktiven", QStringLiteral("Активна плата"));
    DBCheckBox3 = headerBox("DBCheckBox3", "bezodbit", QStringLiteral("Без одбитоци"));
    // The click is stored at once instead of waiting for the operator to leave the row. The
    // payroll list is repainted outside run(), so it is redrawn even when the post fails.
    for (ui::DBCheckBox* b : {DBCheckBox1, DBCheckBox2, DBCheckBox3})
        b->onClick = [this] {
            run([this] {
                if (data::editing(m_dm2.Qplata1))
                    m_dm2.Qplata1.post();
            });
            DBGrid2->viewport()->update();
        };
    const std::pair<const char*, const char*> flags[] = {
        {"z1", "Пуштена во УЈП"}, {"z2", "Вратена од УЈП"}, {"z3", "Печатени листиња"}, {"z4", "Предадена на клиент"}};
    // Pairs box number, field and caption by position: i = 2 gives DBCheckBoxZ3 on field z3. These
    // flags have no column in the payroll list, so no repaint follows the post.
    for (int i = 0; i < 4; ++i) {
        DBCheckBoxZ[i] = headerBox(QByteArray("DBCheckBoxZ").append(char('1' + i)).constData(), flags[i].first,
                                   QString::fromUtf8(flags[i].second));
        DBCheckBoxZ[i]->onClick = [this] {
            run([this] {
                if (data::editing(m_dm2.Qplata1))
                    m_dm2.Qplata1.post();
            });
        };
    }

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_god);
    DBGrid1->addColumns(YearColumns);
    DBGrid1->setReadOnly(true);
    DBGrid1->setMaximumWidth(90);
    // The list starts folded, and yearTitleClick takes a height of 41 as meaning folded.
    DBGrid1->setFixedHeight(41);
    DBGrid1->onTitleClick = [this](int) { yearTitleClick(); };
    DBGrid1->onCellClick = [this](int) { yearClick(); };
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(header);
    DBGrid2->addColumns(MonthColumns);
    DBGrid2->setReadOnly(true);
    DBGrid2->setMaximumWidth(260);
    DBGrid2->setFixedHeight(41);
    DBGrid2->setImageList(checks);
    DBGrid2->onTitleClick = [this](int) { monthTitleClick(); };
    DBGrid2->onCellClick = [this](int col) { monthClick(col); };
    // The collapsible lists: a title of 23 pixels and rows of 18.
    for (ui::DBGrid* g : {DBGrid1, DBGrid2}) {
        // listHeight counts with these same sizes, so a change to the 18 or the 23 has to be made
        // there as well. The horizontal scroll bar is off because it would take room from the
        // single row of a folded list.
        g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->verticalHeader()->setDefaultSectionSize(18);
        g->horizontalHeader()->setFixedHeight(23);
    }
    // A flag counts as set only when its value is exactly 1; an empty value becomes 0 and shows
    // the cross.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const QString field = DBGrid2->column(col).field;
        if (field == u"zakl" || field == u"aktiven" || field == u"bezodbit")
            s.image = DBGrid2->valueAt(row, field).toInt() == 1 ? 1 : 0;
    };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm2.DQplata2);
    DBGrid3->addColumns(RowColumns);
    DBGrid3->setImageList(checks);
    DBGrid3->onCellClick = [this](int col) { DBGrid3CellClick(col); };
    // The tests form one chain, so a cell gets the look of the first one that matches. The
    // sick-leave test looks up the employee by csifra, which is read from the row although it is
    // not among the displayed columns.
    DBGrid3->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const QString field = DBGrid3->column(col).field;
        const auto amount = [&](const char* f) {
            return Currency::fromString(DBGrid3->valueAt(row, QLatin1String(f)).toString());
        };
        if (field == u"fp")
            s.image = DBGrid3->valueAt(row, field).toInt() == 1 ? 1 : 0;
        else if (field == u"sif_staz" && DBGrid3->valueAt(row, field).toString() != u"0050")
            s.foreground = Qt::blue;
        else if (field == u"plata_vkup" && amount("cas_r") + amount("nad_cas") == Currency()
                 && amount("plata_vkup") > Currency()) {
            // Marks gross pay that has no hours behind it. With cas_r 0, nad_cas 0 and a gross of
            // 15000 the cell turns blue on yellow; with cas_r 8 it keeps its normal look.
            s.foreground = Qt::blue;
            s.background = Qt::yellow;
        } else if (field == u"nad_proc" || field == u"sif_drug") {
            const Dm2Payroll::SickLeave sick = m_dm2.sickLeaveOf(DBGrid3->valueAt(row, QStringLiteral("csifra")).toString());
            // The two columns test different parts of the same answer: nad_proc turns orange when
            // bolfirproc is filled, sif_drug when fondsifra is.
            if (!(field == u"nad_proc" ? sick.bolfirproc : sick.fondsifra).isEmpty())
                s.background = Orange;
        }
    };
    // The sick-leave columns open the row in detail.
    DBGrid3->onDblClick = [this] {
        const QString field = DBGrid3->column(DBGrid3->selectedColumn()).field;
        if (field == u"nad_proc" || field == u"sif_drug")
            PageControl1->setCurrentIndex(1);
    };
    // Leaving the grid stores the rows in three steps: the row being edited is posted, the changes
    // are applied, and SrediPlata25 runs on the result. If one step throws, the later ones are
    // skipped and the operator sees the warning.
    DBGrid3->onExit = [this] {
        run([this] {
            if (data::editing(m_dm2.Qplata2))
                m_dm2.Qplata2.post();
            m_dm2.applyPayRows();
            m_dm2.SrediPlata25();
        });
    };

    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај"));
    Edit1->setMaximumWidth(160);
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("во тековен месец"));
    CheckBox5->setChecked(true);
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm2.DQbaraj);
    DBGrid4->addColumns(FoundColumns);
    DBGrid4->setReadOnly(true);
    DBGrid4->hide();
    DBGrid4->onCellClick = [this](int) { DBGrid4CellClick(); };
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };

    // Makes a clickable label with a hint. The handler is moved into the label, so a lambda passed
    // here must not capture locals of the constructor by reference.
    auto command = [&](const char* name, const QString& text, const QString& hint, std::function<void()> click) {
        return ui::asCommand(create<ui::ClickLabel>(name, text), hint, std::move(click));
    };
    Image4 = command("Image4", QStringLiteral("Вработени"), QStringLiteral("Вработени - матична евиденција "),
                     [this] { Image4Click(); });
    Image5 = command("Image5", QStringLiteral("Освежи ред"), QStringLiteral("Освежи еден ред"), [this] { Image5Click(); });
    Image6 = command("Image6", QStringLiteral("Освежи сè"), QStringLiteral("Освежи ја целата пресметка"),
                     [this] { Image6Click(); });
    Image9 = command("Image9", QStringLiteral("Нова / бриши"), QStringLiteral("Нова плата или бришење"),
                     [this] { Image9Click(); });
    Image3 = command("Image3", QStringLiteral("МПИН ТХТ"), QStringLiteral("Креирај МПИН ТХТ фајл"),
                     [this] { Image3Click(); });
    Image2 = command("Image2", QStringLiteral("МПИН клиент"), QStringLiteral("Отвори МПИН клиентски софтвер"),
                     [this] { Image2Click(); });
    ButtonMpin = create<QPushButton>("ButtonMpin", QStringLiteral("МПИН"));
    // The hook is tested at the moment of the click, so it can be assigned after the window is
    // built; without it the button does nothing.
    connect(ButtonMpin, &QPushButton::clicked, this, [this] {
        if (onMpinWindow)
            onMpinWindow();
    });
    MainMenu1 = create<QMenuBar>("MainMenu1");
    MenuMpin = MainMenu1->addMenu(QStringLiteral("МПИН"));
    MenuMpin->setObjectName(QStringLiteral("MenuMpin"));
    MenuMpin->addAction(QStringLiteral("Креирај МПИН ТХТ фајл"), this, [this] { Image3Click(); });
    MenuMpin->addAction(QStringLiteral("Отвори МПИН клиентски софтвер"), this, [this] { Image2Click(); });
    N_pddgi = MenuMpin->addAction(QStringLiteral("ПДД-ГИ"), this, [this] {
        if (onAnnualReturn)
            onAnnualReturn();
    });
    N_pddgi->setObjectName(QStringLiteral("N_pddgi"));
    N_dogdelo = MenuMpin->addAction(QStringLiteral("Договор за дело"), this, [this] {
        if (onServiceContracts)
            onServiceContracts();
    });
    N_dogdelo->setObjectName(QStringLiteral("N_dogdelo"));
    // The two entries depend on hooks that may be set later, so their enabled state is decided
    // afresh whenever the menu opens.
    connect(MenuMpin, &QMenu::aboutToShow, this, [this] {
        N_pddgi->setEnabled(bool(onAnnualReturn));
        N_dogdelo->setEnabled(bool(onServiceContracts));
    });

    MenuPrint = MainMenu1->addMenu(QStringLiteral("Печати"));
    MenuPrint->setObjectName(QStringLiteral("MenuPrint"));
    N_isplatno = MenuPrint->addAction(QStringLiteral("Исплатно листе"), this, [this] { Isp_Listi(currentCode(), 0); });
    N_isplatno->setObjectName(QStringLiteral("N_isplatno"));
    // The text is handed to onPayCard as typed; this window neither converts nor checks it.
    EditMonths = create<QLineEdit>("EditMonths", QStringLiteral("12"));
    EditMonths->setMaximumWidth(35);
    Button11 = create<QPushButton>("Button11", QStringLiteral("Картица"));
    Button11->setToolTip(QStringLiteral("Податоци за месеци наназад"));
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    Button24 = create<QPushButton>("Button24", QStringLiteral("Карт 2"));
    connect(Button24, &QPushButton::clicked, this, [this] { Button24Click(); });
    Button27 = create<QPushButton>("Button27", QStringLiteral("Потврда"));
    connect(Button27, &QPushButton::clicked, this, [this] { Button27Click(); });

    Edit5 = create<QLineEdit>("Edit5");
    Edit5->setPlaceholderText(QStringLiteral("ЕДБ или фирма"));
    // The search runs again on every change of the text; the button repeats it for the same text.
    connect(Edit5, &QLineEdit::textChanged, this, [this] { Button30Click(); });
    Button30 = create<QPushButton>("Button30", QStringLiteral("Барај"));
    connect(Button30, &QPushButton::clicked, this, [this] { Button30Click(); });
    DBGrid16 = create<ui::DBGrid>("DBGrid16");
    DBGrid16->setDataSource(&m_dm2.DMkli);
    DBGrid16->addColumns(TaxpayerColumns);
    DBGrid16->setReadOnly(true);
    DBGrid16->onCellClick = [this](int) { DBGrid16CellClick(); };
    DBGrid17 = create<ui::DBGrid>("DBGrid17");
    DBGrid17->setDataSource(&m_dm2.DMmpinfiles);
    DBGrid17->addColumns(ReturnFileColumns);
    DBGrid17->setReadOnly(true);
    DBGrid17->onDblClick = [this] { DBGrid17DblClick(); };
    Button29 = create<QPushButton>("Button29", QStringLiteral("Вчитај ги платите"));
    connect(Button29, &QPushButton::clicked, this, [this] { Button29Click(); });

    Button3 = create<QPushButton>("Button3", QStringLiteral("Контирај декларација"));
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    Button4 = create<QPushButton>("Button4", QStringLiteral("Контирај извод"));
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    Button5 = create<QPushButton>("Button5", QStringLiteral("Пренеси во налог"));
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    Button6 = create<QPushButton>("Button6", QStringLiteral("испразни листа"));
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    Button7 = create<QPushButton>("Button7", QStringLiteral("Активирај"));
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    CheckBoxUnits = create<QCheckBox>("CheckBoxUnits", QStringLiteral("По дел. единици "));
    CheckBoxUnits->setChecked(true);
    CheckBoxStatementDed = create<QCheckBox>("CheckBoxStatementDed", QStringLiteral("Одбитоци во извод"));
    CheckBoxStatementDed->setChecked(true);
    CheckBoxDeclarationDed = create<QCheckBox>("CheckBoxDeclarationDed", QStringLiteral("Одбитоци во декларација"));
    // The eight columns must stay in the order in which showPreview fills the cells.
    GridKnizi = create<QTableWidget>("GridKnizi", 0, 8);
    GridKnizi->setHorizontalHeaderLabels({QStringLiteral("Налог"), QStringLiteral("Дата"), QStringLiteral("Конто"),
                                          QStringLiteral("Фирма име"), QStringLiteral("Опис"), QStringLiteral("Долгува"),
                                          QStringLiteral("Побарува"), QStringLiteral("Ед.")});
    GridKnizi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridKnizi->verticalHeader()->hide();
    LabelBalance = create<QLabel>("LabelBalance", QStringLiteral("0"));

    // Shared by both reminder labels. imareminder keeps one of the two visible, so the operator
    // reaches the same window whether or not something is due.
    const auto openReminders = [this] {
        if (f_reminder)
            f_reminder->openForPayRow();
    };
    Image18 = command("Image18", QStringLiteral("Потсетник"), QStringLiteral("Отвори потсетник"), openReminders);
    Image19 = command("Image19", QStringLiteral("Потсетник !"), QStringLiteral("Имате актуелно потсетување !"),
                      openReminders);
    Image19->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Image19->hide();
    Image33 = create<QLabel>("Image33");
    Image33->setToolTip(QStringLiteral("Поврзани документи со оваа плата"));
    Image33->hide();

    Calendar1 = create<QCalendarWidget>("Calendar1");
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    Calendar1->setToolTip(QStringLiteral("Календар за тековниот месец, со селекција на датум се пресметуваат работните "
                                         "часови од почетокот до селектираната дата или од селектираната до крајот."));
    Label55 = command("Label55", QStringLiteral("0"), QStringLiteral("Работни часови од почетокот"),
                      [this] { hoursLabelClick(Label55); });
    Label56 = command("Label56", QStringLiteral("0"), QStringLiteral("Работни часови до крајот"),
                      [this] { hoursLabelClick(Label56); });
    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    // The data source is a child of this window and is deleted with it, while the query itself
    // stays with m_later.
    DBGrid9->setDataSource(new data::DataSource(&m_later.Qpraznici, this));
    DBGrid9->addColumns(HolidayColumns);
    DBGrid9->setReadOnly(true);
    DBGrid9->onCellClick = [this](int) {
        // An empty holiday list or a row without a valid date leaves the calendar alone. Otherwise
        // the new selection triggers Calendar1Change, which recomputes both hour labels.
        if (!hasRows(m_later.Qpraznici))
            return;
        const QDate day = F(m_later.Qpraznici, "data")->asDate();
        if (day.isValid())
            Calendar1->setSelectedDate(day);
    };

    // Builds one box per setting and names it after its field, for example DBCheckBox_pl_prneto.
    // The lookup below finds the boxes by that name, and the settings page lays them out in the
    // order of this table.
    for (const auto& [field, caption] : SettingBoxes) {
        auto* b = create<ui::DBCheckBox>((QByteArray("DBCheckBox_") + field).constData(), QString::fromUtf8(caption));
        b->setDataSource(client);
        b->setDataField(QLatin1String(field));
        b->onClick = [this, b] {
            run([this] {
                if (data::editing(m_dm2.clients().Qclients))
                    m_dm2.clients().Qclients.post();
            });
            // These four settings decide which columns are visible. DBCheckBox4 to 7 and Timer1
            // are assigned after this lambda is made, which is fine because it compares them only
            // when clicked. Starting the timer again restarts its 200 ms, so several quick clicks
            // lead to one run of vidlivost.
            if (b == DBCheckBox4 || b == DBCheckBox5 || b == DBCheckBox6 || b == DBCheckBox7)
                Timer1->start();
        };
        Settings.append(b);
    }
    // Returns null for a field that is not in SettingBoxes, so the four names asked for below must
    // stay in that table.
    const auto setting = [this](const char* field) {
        for (ui::DBCheckBox* b : Settings)
            if (b->objectName() == QLatin1String("DBCheckBox_") + QLatin1String(field))
                return b;
        return static_cast<ui::DBCheckBox*>(nullptr);
    };
    DBCheckBox4 = setting("pl_prneto");
    DBCheckBox5 = setting("pl_voneto");
    DBCheckBox6 = setting("pl_vobruto");
    DBCheckBox7 = setting("pl_dopkol");
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    DBGrid7->setDataSource(new data::DataSource(&m_dm2.Qpl_edin, this));
    static const ui::ColumnSpec UnitColumns[] = {{"edin", "Ед.", 45, true}, {"opis_edin", "Деловна единица", 220, true}};
    DBGrid7->addColumns(UnitColumns);
    DBGrid7->setReadOnly(true);
    // When the box is already ticked, the filter must be set again for the newly chosen unit. When
    // it is not, ticking it emits toggled, which calls Filter_ded; a direct call as well would
    // filter twice.
    DBGrid7->onCellClick = [this](int) {
        if (CheckBox18->isChecked())
            Filter_ded();
        else
            CheckBox18->setChecked(true);
    };
    CheckBox18 = create<QCheckBox>("CheckBox18", QStringLiteral("За деловна единица"));
    connect(CheckBox18, &QCheckBox::toggled, this, [this] { Filter_ded(); });
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("По деловни единици"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { vidlivost(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");

    // These boxes change the client's row rather than the payroll's. Entering one runs
    // postingSettingEnter, which raises the permission to change client data before the click
    // tries to use it.
    const auto postingSetting = [&](const char* name, const char* field, const QString& caption) {
        auto* b = create<ui::DBCheckBox>(name, caption);
        b->setDataSource(client);
        b->setDataField(QLatin1String(field));
        b->onClick = [this] {
            run([this] {
                if (data::editing(m_dm2.clients().Qclients))
                    m_dm2.clients().Qclients.post();
            });
        };
        ui::onEnter(b, [this] { postingSettingEnter(); });
        return b;
    };
    DBCheckBoxRabFir = postingSetting("DBCheckBoxRabFir", "rab_fir", QStringLiteral("Нето поединечно по вработен"));
    DBCheckBoxFl15 = postingSetting("DBCheckBoxFl15", "fl15", QStringLiteral("Контирај задршка по вработен"));

    Button18 = create<QPushButton>("Button18", QStringLiteral("освежи"));
    connect(Button18, &QPushButton::clicked, this, [this] { Button18Click(); });
    const char* statuses[] = {"Пресметана", "Пуштена УЈП", "Вратена УЈП", "Листиња", "Предадена"};
    // The position of a button selects the status in Button18Click, so the captions here and the
    // array there must keep the same order.
    for (int i = 0; i < 5; ++i) {
        RadioStatus[i] = create<QRadioButton>(QByteArray("RadioStatus").append(char('1' + i)).constData(),
                                              QString::fromUtf8(statuses[i]));
        connect(RadioStatus[i], &QRadioButton::clicked, this, [this] { Button18Click(); });
    }
    // The buttons listen to clicked, which setChecked does not emit, so this default selection
    // loads nothing while the window is being built.
    RadioStatus[0]->setChecked(true);
    DBGrid10 = create<ui::DBGrid>("DBGrid10");
    DBGrid10->setDataSource(&m_dm2.DMcli_mes);
    {
        // Two leading columns are followed by l1..l12 and t1..t12. The captions repeat the month
        // names, with a capital first letter for the "t" set, so l1 reads јан and t1 reads Јан.
        std::vector<ui::ColumnSpec> cols{{"client", "#", 35, true}, {"ime_cli", "Клиент", 170, true}};
        const char* months[] = {"јан", "фев", "мар", "апр", "мај", "јун", "јул", "авг", "сеп", "окт", "ное", "дек"};
        for (const char* prefix : {"l", "t"})
            for (int m = 0; m < 12; ++m) {
                QString caption = QString::fromUtf8(months[m]);
                if (*prefix == 't')
                    caption[0] = caption[0].toUpper();
                cols.push_back({QLatin1String(prefix) + QString::number(m + 1), caption, 30, true});
            }
        DBGrid10->addColumns(cols);
    }
    DBGrid10->setReadOnly(true);
    DBGrid10->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        const QString field = DBGrid10->column(col).field;
        // Lets through only "l" or "t" followed by a digit, which leaves client and ime_cli with
        // their normal look.
        if (field.size() < 2 || (field[0] != u'l' && field[0] != u't') || !field[1].isDigit())
            return;
        if (DBGrid10->valueAt(row, field).toString().isEmpty())
            return;
        s.background = field[0] == u'l' ? SkyBlue : Orange;
        // The companion flag has a z after the first letter, so t11 is paired with tz11. A value
        // of 1 makes the month bold and gives it the normal text colour on top of the coloured
        // background.
        if (DBGrid10->valueAt(row, field.left(1) + u'z' + field.mid(1)).toInt() == 1) {
            s.setBold(true);
            s.foreground = palette().color(QPalette::WindowText);
        }
    };

    // Layout.
    ui::Box form = ui::Box::vertical(this);
    form.row()
        .labelled(QStringLiteral("Обврска"), DBEditObvrska)
        .labelled(QStringLiteral("Обврзник"), LabelVid)
        .labelled(QStringLiteral("Дата пресм."), DBEditDatapresm)
        .add(LabelCenabod)
        .add(DBEditCenabod)
        .add(LabelKoeficient)
        .add(DBEditKoeficient)
        .add(DBEditVidPl)
        .add(DBCheckBox1)
        .add(DBCheckBox3)
        .stretch();
    // The month's commands on their own row, right-aligned.
    form.row()
        .stretch()
        .add(Image4)
        .add(Image5)
        .add(Image6)
        .add(Image9)
        .add(Image18)
        .add(Image19)
        .add(Image33)
        .add(Image3)
        .add(Image2)
        .add(ButtonMpin);
    ui::Box middle = form.row(3);
    ui::Box lists = middle.column();
    lists.add(DBGrid1).add(DBGrid2).stretch();
    ui::Box rows = middle.column(5);
    rows.row().add(Edit1).add(CheckBox5).stretch();
    rows.add(DBGrid4).add(DBGrid3, 1);
    rows.row()
        .stretch()
        .labelled(QStringLiteral("месеци"), EditMonths)
        .add(Button11)
        .add(Button24)
        .add(Button27);
    buildLists(rows.row());
    // Pages are numbered in the order they are added. open() returns to page 0, the parameters,
    // and a double click on a sick-leave column opens page 1, the single calculation, so a page
    // inserted before either of them shifts those numbers.
    PageControl1 = create<QTabWidget>("PageControl1");
    form.add(PageControl1, 2);
    ui::Box params = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Параметри"), Qt::Horizontal);
    ui::Fields paramFields = params.fields();
    for (const auto& [field, caption] : ParamFields) {
        auto* value = create<ui::DBText>((QByteArray("DBTextPar_") + field).constData());
        value->setDataSource(&m_dm2.DQpl_mpar);
        value->setDataField(QLatin1String(field));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(70);
        paramFields.add(QString::fromUtf8(caption), value);
    }
    params.add(Calendar1);
    params.column()
        .labelled(QStringLiteral("Работни часови од почетокот"), Label55)
        .labelled(QStringLiteral("Работни часови до крајот"), Label56)
        .stretch();
    params.add(DBGrid9, 1);
    ui::Box single = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Поединечна пресметка"), Qt::Horizontal);
    ui::Fields singleFields = single.fields();
    const std::pair<const char*, const char*> rowFields[] = {
        {"cas_r", "Часови"},        {"plata_bod", "Плата бод"}, {"plata_staz", "Стаж"},     {"plata_plus", "Додаток"},
        {"plata_vkup", "Бруто"},    {"vk_odbit", "Придонеси"},  {"dosl", "Ослободување"}, {"persdan", "Данок"},
        {"plata_ef", "Нето"},       {"zadrski", "Задршки"},     {"zaisplata", "За исплата"}};
    for (const auto& [field, caption] : rowFields) {
        auto* value = create<ui::DBText>((QByteArray("DBTextRow_") + field).constData());
        value->setDataSource(&m_dm2.DQplata2);
        value->setDataField(QLatin1String(field));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(80);
        singleFields.add(QString::fromUtf8(caption), value);
    }
    single.stretch();
    buildMenus(ui::Box::page(PageControl1, new QWidget, QStringLiteral("Додатоци и Одбитоци ")));
    ui::Box settings = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Поставености"), Qt::Horizontal);
    ui::Box boxes = settings.column();
    for (ui::DBCheckBox* b : Settings)
        boxes.add(b);
    boxes.add(DBCheckBox2);
    // Unlike headerEdit it takes the data source as a parameter, because this column mixes fields
    // of the client (vid, pl_min) with fields of the payroll (folio1, folio2).
    auto clientEdit = [&](const char* name, data::DataSource* source, const char* field, const QString& hint) {
        auto* e = create<ui::DBEdit>(name);
        e->setDataSource(source);
        e->setDataField(QLatin1String(field));
        e->setPostOnExit(true);
        e->setMaximumWidth(70);
        e->setToolTip(hint);
        return e;
    };
    boxes.labelled(QStringLiteral("Вид обврзник"), clientEdit("DBEditVid", client, "vid", QStringLiteral("110, 112")))
        .labelled(QStringLiteral("Група за мин. плата"), clientEdit("DBEditPlMin", client, "pl_min", {}))
        .labelled(QStringLiteral("Фолио број"), clientEdit("DBEditFolio1", header, "folio1", {}))
        .labelled(QStringLiteral("Фолио број"), clientEdit("DBEditFolio2", header, "folio2", {}))
        .stretch();
    ui::Box units = settings.column(1);
    units.row().add(CheckBox18).add(CheckBox3).stretch();
    units.add(DBGrid7, 1);
    ui::Box flagsBox = settings.column();
    for (ui::DBCheckBox* b : DBCheckBoxZ)
        flagsBox.add(b);
    flagsBox.stretch();
    ui::Box posting = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Контирање"));
    posting.row()
        .labelled(QStringLiteral("Кн. налог за Декларација"), headerEdit("DBEditNalog", "nalog", 90))
        .add(headerEdit("DBEditDataispl", "dataispl", 90))
        .stretch();
    posting.row()
        .labelled(QStringLiteral("Книговод. налог за Извод"), headerEdit("DBEditNalogizvod", "nalogizvod", 90))
        .add(headerEdit("DBEditDataizvod", "dataizvod", 90))
        .labelled(QStringLiteral("Опис на извод"), headerEdit("DBEditIzvod", "izvod", 200))
        .stretch();
    posting.row().add(Button3).add(Button4).add(Button5).add(Button6).stretch().add(LabelBalance);
    posting.row().add(CheckBoxUnits).add(CheckBoxStatementDed).add(CheckBoxDeclarationDed).stretch();
    posting.add(create<QLabel>("LabelWarning", QStringLiteral("Не контирајте во исто време плата и извод во различни налози !")));
    posting.add(GridKnizi, 1);
    ui::Box schemes = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Шеми"));
    schemes.add(create<QLabel>("LabelSchemes", QStringLiteral("Дефинирање на конта за книжење на плата")));
    schemes.add(DBCheckBoxRabFir).add(DBCheckBoxFl15).add(Button7).stretch();
    buildTools(ui::Box::page(PageControl1, new QWidget, QStringLiteral("Прегледи")));
    ui::Box byClient = ui::Box::page(PageControl1, new QWidget, QStringLiteral("По клиенти"));
    ui::Box statusRow = byClient.row();
    statusRow.add(Button18);
    for (QRadioButton* r : RadioStatus)
        statusRow.add(r);
    statusRow.stretch();
    byClient.add(DBGrid10, 1);
    ui::Box import = ui::Box::page(PageControl1, new QWidget, QStringLiteral("Import"));
    import.row().add(Edit5).add(Button30).add(Button29).stretch();
    ui::Box importLists = import.row(1);
    importLists.add(DBGrid16, 1).add(DBGrid17, 2);
    form.add(StatusBar1);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->setMenuBar(MainMenu1);

    // The search waits until the operator leaves the box, since it can end in a message or jump to
    // an employee; the taxpayer search on the import page runs while typing.
    ui::onExit(Edit1, [this] { Edit1Exit(); });
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] { Calendar1Change(); });
    // The callbacks installed here capture this window, so the data module may call them only
    // while the window exists. Moving to another payroll reaches the calendar through
    // payrollScrolled, and only when the window is visible.
    m_dm2.calendarVisible = [this] { return isVisible() && Calendar1->isVisible(); };
    m_dm2.payrollStatus = [this](const QString& t) { status(t); };
    m_dm2.payrollScrolled = [this] {
        if (isVisible())
            showMonthOnCalendar();
    };
    resize(1250, 820);
}

// A KovraError ends the command at the step that threw, shows a warning and lets the caller carry
// on. Callers that need a result therefore give it a default before the call, such as an empty
// path or false. Other exception types pass through.
void Tf_plati::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
    }
}

void Tf_plati::status(const QString& text)
{
    StatusBar1->showMessage(text);
}

void Tf_plati::open()
{
    shell::Dm1Clients& clients = m_dm2.clients();
    m_dm2.flagimport = false;
    m_dm2.mozebrisi = true;
    run([&] {
        // The lists that the rest depends on are opened first. The detail queries are opened
        // further down, once a payroll has been selected, so that they start on the right one.
        for (data::Query* q : {&m_dm2.Qpl_rab, &m_dm2.Qpl_edin, &m_dm2.Qpl_god, &m_dm2.Qplata1})
            if (!q->isActive())
                q->open();
        // Returns to the year and payroll stored with the client. When no payroll is stored, or
        // the stored one is not found in the list, the last payroll is selected instead.
        m_dm2.Qpl_god.locate(QStringLiteral("godina"), clients.clientFlag(QStringLiteral("plata_godina")));
        const QString vrska = clients.clientText(QStringLiteral("plata_vrska"));
        if (vrska.isEmpty() || !m_dm2.Qplata1.locate(QStringLiteral("vrska"), vrska))
            m_dm2.Qplata1.last();
        for (data::Query* q : {&m_dm2.Qreminder3, &m_dm2.Qreminder4, &m_dm2.Qpl_mpar, &m_dm2.Qplata2, &m_dm2.Qplata5,
                               &m_dm2.Qpl_odbitok1, &m_dm2.Qpl_odbitok2})
            if (!q->isActive())
                q->open();
    });
    if (f_rab)
        f_rab->mestoplata = 1;
    LabelVid->setText(clients.clientText(QStringLiteral("vid")));
    PageControl1->setCurrentIndex(0);
    vidlivost();
    showNormal();
    raise();
    showMonthOnCalendar();
}

// Brings the calendar back in step when the operator returns to this window; Image9Click, for one,
// hides it before opening the window for a new payroll.
void Tf_plati::FormActivate()
{
    showMonthOnCalendar();
    translate();
}

// Rows still being edited are posted before applyMonthDetails runs, so their last changes are
// included. Qreminder2 is closed outside run(), so that happens even after a failed save.
void Tf_plati::FormClose()
{
    run([this] {
        for (data::Query* q : {&m_dm2.Qplata2, &m_dm2.Qplata5})
            if (data::editing(*q))
                q->post();
        m_dm2.applyMonthDetails();
    });
    m_dm2.Qreminder2.close();
}

// postavi_mesec ends by checking the reminders itself, so the direct call is needed only when no
// month is selected.
void Tf_plati::showMonthOnCalendar()
{
    if (const auto m = m_dm2.month()) {
        Calendar1->show();
        postavi_mesec(m->godina, m->mes.toInt());
    } else {
        imareminder();
    }
}

void Tf_plati::vidlivost()
{
    // Cancels a delayed run still waiting from a settings click, as this call already does its
    // work.
    Timer1->stop();
    shell::Dm1Clients& c = m_dm2.clients();
    const bool points = c.clientFlag(QStringLiteral("pl_voneto")) == 1 || c.clientFlag(QStringLiteral("pl_vobruto")) == 1;
    const bool extra = c.clientFlag(QStringLiteral("pl_dopkol")) == 1;
    const bool contract = hasRows(m_dm2.Qplata1) && F(m_dm2.Qplata1, "obvrska")->asString() == u"201";
    const bool proposal = c.clientFlag(QStringLiteral("pl_prneto")) == 1 || contract;
    // A payroll with obligation 201 overrides the client's settings: predlog, zadrski and fp are
    // shown and the other listed groups hidden. For obligation 101 with pl_voneto 1, pl_dopkol 0
    // and pl_prneto 0, the point columns and the sif_oslpd group are visible, while predlog, the
    // sick-leave hours, zadrski and fp are not.
    const std::pair<QStringList, bool> rules[] = {
        {{QStringLiteral("plata_bod"), QStringLiteral("plata_staz"), QStringLiteral("plata_plus")}, points && !contract},
        {{QStringLiteral("predlog")}, proposal},
        {{QStringLiteral("cas_pr"), QStringLiteral("cas_ne"), QStringLiteral("nad_cas"), QStringLiteral("nad_proc"),
          QStringLiteral("nad_iznos")},
         extra && !contract},
        {{QStringLiteral("zadrski"), QStringLiteral("fp")}, extra || contract},
        {{QStringLiteral("sif_oslpd"), QStringLiteral("sif_drug"), QStringLiteral("cas_drug"), QStringLiteral("osn_drug")},
         !contract},
    };
    for (const auto& [fields, visible] : rules)
        for (const QString& f : fields)
            DBGrid3->column(DBGrid3->columnOf(f)).setVisible(visible);
    // The loop changes the column objects directly, so the grid has to be told once at the end.
    DBGrid3->columnsChanged();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelCenabod, DBEditCenabod, LabelKoeficient, DBEditKoeficient})
        w->setVisible(points && !contract);
}

// Limits both pay queries to the unit selected in DBGrid7. The unit's code is copied into the
// filter, so moving to another unit changes nothing until this runs again. A ticked box with an
// empty unit list counts as no filter.
void Tf_plati::Filter_ded()
{
    const bool on = CheckBox18->isChecked() && hasRows(m_dm2.Qpl_edin);
    const QString edin = on ? F(m_dm2.Qpl_edin, "edin")->asString() : QString();
    for (data::Query* q : {&m_dm2.Qplata2, &m_dm2.Qplata5}) {
        if (on)
            q->setFilter([edin](const data::Dataset& ds) { return F(ds, "edin")->asString() == edin; });
        q->setFiltered(on);
    }
}

void Tf_plati::postavi_mesec(int year, int month)
{
    // A year up to 2000 or a month of 0 skips the calendar and the holidays but still checks the
    // reminders. For February 2024 the range is the 1st plus 28 days, which ends on the 29th.
    if (year > 2000 && month > 0) {
        const QDate first(year, month, 1);
        Calendar1->setSelectedDate(first);
        run([&] { m_later.openHolidays(first, first.addDays(first.daysInMonth() - 1)); });
    }
    imareminder();
}

// Only the day is taken from the calendar; year and month come from the selected payroll. With a
// February payroll, a click on 15 March gives the hours for 15 February. Without a pay row a
// default Employee is used.
void Tf_plati::Calendar1Change()
{
    const auto m = m_dm2.month();
    if (!m)
        return;
    const Employee e = hasRows(m_dm2.Qplata2) ? m_dm2.employee(F(m_dm2.Qplata2, "csifra")->asString()) : Employee();
    const int day = Calendar1->selectedDate().day();
    const int month = m->mes.toInt();
    Label55->setText(QString::number(GrossNet::hoursThrough(m->godina, month, day, e).roundToUnits()));
    Label56->setText(QString::number(GrossNet::hoursFrom(m->godina, month, day, e).roundToUnits()));
}

void Tf_plati::imareminder()
{
    const QString godmes = hasRows(m_dm2.Qplata1) ? F(m_dm2.Qplata1, "godmes")->asString() : QString();
    // If the check fails, due stays false and the ordinary reminder label is shown. The two labels
    // are set to opposite states, so exactly one is switched on.
    bool due = false;
    run([&] { due = m_dm2.imareminder(godmes); });
    Image19->setVisible(due);
    Image18->setVisible(!due);
}

// Writes the clicked label's hours into the current pay row, then into its counterpart in Qplata5,
// found by the same vrska2. When that query is closed or has no such row, only the first write
// happens.
void Tf_plati::hoursLabelClick(ui::ClickLabel* label)
{
    if (!hasRows(m_dm2.Qplata2))
        return;
    const Currency hours = Currency::fromString(label->text());
    // Posts only when put reports that the value was written. An aborted post does not throw here,
    // so it is detected afterwards and the edit is cancelled, which keeps the row from staying in
    // edit state.
    const auto write = [&](data::Query& q, const char* field) {
        if (!data::put(q, field, hours))
            return;
        q.post();
        if (q.lastOperationAborted())
            q.cancel();
    };
    run([&] {
        write(m_dm2.Qplata2, "cas_r");
        if (m_dm2.Qplata5.isActive()
            && m_dm2.Qplata5.locate(QStringLiteral("vrska2"), F(m_dm2.Qplata2, "vrska2")->asString()))
            write(m_dm2.Qplata5, "cas0");
    });
}

void Tf_plati::DBGrid3CellClick(int col)
{
    if (!hasRows(m_dm2.Qplata2))
        return;
    data::Query& rows = m_dm2.Qplata2;
    // A click on fp flips it and stores it at once: 1 becomes 0 and anything else becomes 1. The
    // selection then moves on to brpri.
    if (DBGrid3->column(col).field == u"fp") {
        run([&] { data::putPosted(rows, "fp", F(rows, "fp")->asInteger() == 1 ? 0 : 1); });
        DBGrid3->setSelectedColumn(DBGrid3->columnOf(QStringLiteral("brpri")));
    }
    m_dm2.Qpl_rab.locate(QStringLiteral("csifra"), F(rows, "csifra")->asString());
    const auto m = m_dm2.month();
    if (m) {
        // An entry in prest wins over one in pocet: with 5 and 20 the calendar goes to the 20th,
        // with only pocet 5 to the 5th. When both are blank the day stays 0, the date is built
        // with day 1 merely to be valid, and the calendar is not moved.
        int day = 0;
        if (!F(rows, "pocet")->asString().trimmed().isEmpty())
            day = F(rows, "pocet")->asString().toInt();
        if (!F(rows, "prest")->asString().trimmed().isEmpty())
            day = F(rows, "prest")->asString().toInt();
        const QDate date(m->godina, m->mes.toInt(), std::max(1, day));
        if (day > 0 && date.isValid())
            Calendar1->setSelectedDate(date);
    }
    // Called directly because the calendar signals only a changed date. Another employee on the
    // same day may have different hours, so the labels must be recomputed anyway.
    Calendar1Change();
}

// Three outcomes matter here: nothing found gives a message, several matches open the list, and
// the remaining ones leave it hidden. The result starts as Blank, so a failed search also ends
// quietly after its warning. Twenty matches would need 383 pixels and get the cap of 301.
void Tf_plati::Edit1Exit()
{
    const QString text = Edit1->text();
    Dm2Payroll::CodeBox result = Dm2Payroll::CodeBox::Blank;
    run([&] { result = m_dm2.payrollSearch(text, CheckBox5->isChecked()); });
    DBGrid4->hide();
    if (result == Dm2Payroll::CodeBox::NothingFound) {
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
    } else if (result == Dm2Payroll::CodeBox::Listed) {
        DBGrid4->setFixedHeight(listHeight(m_dm2.Qbaraj.rowCount(), true, 301));
        DBGrid4->raise();
        DBGrid4->show();
    }
}

void Tf_plati::DBGrid4CellClick()
{
    // The list disappears before the employee is looked up, so it does not stay open when there
    // are no rows or the lookup fails. Focus then goes to the pay rows so that entry can continue.
    DBGrid4->hide();
    if (!hasRows(m_dm2.Qbaraj))
        return;
    const int sifra = F(m_dm2.Qbaraj, "sifra")->asInteger();
    run([&] { m_dm2.pickEmployee(sifra); });
    DBGrid3->setFocus();
}

void Tf_plati::Image4Click()
{
    if (!f_rab)
        return;
    // Positions the employee query on the person of the current pay row before the employee window
    // is shown.
    if (hasRows(m_dm2.Qplata2))
        m_dm2.Qpl_rab.locate(QStringLiteral("sifra"), F(m_dm2.Qplata2, "sifra")->asInteger());
    f_rab->Mrab.emptyTable();
    f_rab->mestoplata = 1;
    f_rab->showNormal();
    f_rab->raise();
}

void Tf_plati::Image5Click()
{
    run([this] { m_dm2.refreshRow(); });
}

void Tf_plati::Image6Click()
{
    // While the filter is on, the pay queries show one unit's rows only, so the refresh of the
    // whole payroll is refused. The test looks at the box itself, even when the unit list is
    // empty.
    if (CheckBox18->isChecked()) {
        ui::dialogs().message(QStringLiteral("Рефрешот не работи когa е поставено за една деловна единица."));
        return;
    }
    run([this] {
        m_dm2.refreshPayroll([this](const QString& t) {
            status(t);
            // Lets the progress text be painted during the long calculation, with user input held
            // back so that no other command starts in the middle of it.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    status(QString());
}

// The current payroll is saved first, even when the window for a new payroll does not exist. The
// year, month and obligation passed on describe the selected payroll; empty lists give 0 and empty
// texts.
void Tf_plati::Image9Click()
{
    run([this] { m_dm2.snimi_plata(); });
    if (!f_plnova)
        return;
    Calendar1->hide();
    f_plnova->openFrom(hasRows(m_dm2.Qpl_god) ? F(m_dm2.Qpl_god, "godina")->asInteger() : 0,
                       hasRows(m_dm2.Qplata1) ? F(m_dm2.Qplata1, "mes")->asString() : QString(),
                       hasRows(m_dm2.Qplata1) ? F(m_dm2.Qplata1, "kroz")->asString() : QString(),
                       hasRows(m_dm2.Qplata1) ? F(m_dm2.Qplata1, "obvrska")->asString() : QString());
}

// Returns 0 when there is no pay row, and the payslip menu entry passes that 0 on to the hook as
// it is.
int Tf_plati::currentCode() const
{
    return data::hasRows(m_dm2.Qplata2) ? data::number(m_dm2.Qplata2, "sifra") : 0;
}

void Tf_plati::Isp_Listi(int sifra, int kade)
{
    // The hook runs inside run(), so a KovraError raised while the payslip is prepared appears as
    // a warning of this window.
    run([&] {
        if (onPayslip)
            onPayslip(sifra, kade);
    });
}

// The three card buttons share one hook and differ only in its first argument: 0 here, 1 for
// Button24 and 2 for Button27.
void Tf_plati::Button11Click()
{
    run([this] {
        if (onPayCard)
            onPayCard(0, EditMonths->text());
    });
}

void Tf_plati::Button24Click()
{
    run([this] {
        if (onPayCard)
            onPayCard(1, EditMonths->text());
    });
}

void Tf_plati::Button27Click()
{
    run([this] {
        if (onPayCard)
            onPayCard(2, EditMonths->text());
    });
}

// Returns the codes of the marked rows, or the current row's code when none is marked. The list is
// empty only when there are no pay rows to fall back on.
QList<int> Tf_plati::chosenEmployees()
{
    QList<int> codes;
    for (int row : DBGrid3->selectedRows())
        codes.append(DBGrid3->valueAt(row, QStringLiteral("sifra")).toInt());
    if (codes.isEmpty() && hasRows(m_dm2.Qplata2))
        codes.append(F(m_dm2.Qplata2, "sifra")->asInteger());
    return codes;
}

void Tf_plati::yearTitleClick()
{
    // The folded state is not stored but read from the height, which setFixedHeight writes into
    // the maximum as well. With 10 years the first click gives 93 and the next one goes back to
    // 41. A single row needs 41 in both states, so nothing seems to happen.
    const bool open = DBGrid1->maximumHeight() <= 41;
    DBGrid1->setFixedHeight(listHeight(m_dm2.Qpl_god.rowCount(), open, 93));
    DBGrid1->raise();
}

void Tf_plati::monthTitleClick()
{
    // Works like yearTitleClick, and raising the grid keeps the opened list on top of its
    // neighbours.
    const bool open = DBGrid2->maximumHeight() <= 41;
    DBGrid2->setFixedHeight(listHeight(m_dm2.Qplata1.rowCount(), open, 93));
    DBGrid2->raise();
}

// Choosing a year folds the list. Another year can bring another payroll, so the payroll list and
// the pay rows are repainted and the calendar moves when a month is selected.
void Tf_plati::yearClick()
{
    DBGrid1->setFixedHeight(41);
    DBGrid2->viewport()->update();
    DBGrid3->viewport()->update();
    if (const auto m = m_dm2.month())
        postavi_mesec(m->godina, m->mes.toInt());
}

void Tf_plati::monthClick(int col)
{
    DBGrid2->setFixedHeight(41);
    const QString field = DBGrid2->column(col).field;
    // Only zakl and aktiven are flipped by a click; bezodbit is drawn as a tick too, but it is
    // changed through its check box. The new value is posted at once: 1 becomes 0 and anything
    // else 1.
    if (hasRows(m_dm2.Qplata1) && (field == u"zakl" || field == u"aktiven")) {
        const char* name = field == u"zakl" ? "zakl" : "aktiven";
        run([&] { data::putPosted(m_dm2.Qplata1, name, F(m_dm2.Qplata1, name)->asInteger() == 1 ? 0 : 1); });
        DBGrid2->setSelectedColumn(0);
    }
    DBGrid3->viewport()->update();
    // Another payroll can have obligation 201, which changes the visible columns, so they are
    // decided again after each click.
    vidlivost();
    if (const auto m = m_dm2.month())
        postavi_mesec(m->godina, m->mes.toInt());
}

void Tf_plati::Button18Click()
{
    using Status = Dm2Payroll::MonthStatus;
    // Parallel to RadioStatus: the third button, for instance, selects Returned. If no button is
    // checked, Calculated is used.
    const Status statuses[] = {Status::Calculated, Status::Released, Status::Returned, Status::Payslips,
                               Status::HandedOver};
    Status chosen = Status::Calculated;
    for (int i = 0; i < 5; ++i)
        if (RadioStatus[i]->isChecked())
            chosen = statuses[i];
    run([&] { m_dm2.fillClientMonths(chosen); });
    DBGrid10->viewport()->update();
}

void Tf_plati::postingSettingEnter()
{
    // The permission is raised even when the clients window does not exist; when it does, its
    // check box is ticked so that both show the same state.
    m_dm2.clients().mozePromeni = true;
    if (shell::f_clients)
        shell::f_clients->CheckBox1->setChecked(true);
}

// ---------------------------------------------------------------- the return

QString Tf_plati::plata_txt()
{
    if (!hasRows(m_dm2.Qplata1))
        return {};
    // Every row of the payroll goes into the return.
    CheckBox18->setChecked(false);
    // Unticking a box that was already clear emits no signal, so the filter is also lifted by a
    // direct call.
    Filter_ded();
    QString path;
    // The order matters. The payroll is saved before the return is built from it, and it is marked
    // as released only after the file has been written. The path is set between those two steps,
    // so it stays empty when saving fails but is still returned when only the marking fails.
    run([&] {
        m_dm2.snimi_plata();
        Dm2Payroll::PayrollReturn r = m_dm2.payrollReturn();
        ui::dialogs().message(r.path);
        r.text.save(r.path);
        path = r.path;
        m_dm2.markReleased();
    });
    if (path.isEmpty())
        return {};
    // Reached only when a file was written. The path goes to the clipboard so that it can be
    // pasted into the client program, and the same hint goes to the MPIN window if its hook is
    // set.
    ui::effects().setClipboardText(path);
    const QString line = path + QStringLiteral(" може да го ископирате во МПИН-от во File Name.");
    status(line);
    if (mpinStatus)
        mpinStatus(line);
    return path;
}

void Tf_plati::Image3Click()
{
    plata_txt();
}

void Tf_plati::Image2Click()
{
    startMpinClient();
}

// ---------------------------------------------------------------- the import

void Tf_plati::Button30Click()
{
    run([this] { m_dm2.findTaxpayers(Edit5->text()); });
}

void Tf_plati::DBGrid16CellClick()
{
    if (!hasRows(m_dm2.Mkli))
        return;
    // Lists the return files of the taxpayer just clicked; these are the files that Button29Click
    // later imports.
    run([this] { m_dm2.listReturnFiles(F(m_dm2.Mkli, "edb")->asString()); });
}

void Tf_plati::DBGrid17DblClick()
{
    if (hasRows(m_dm2.Mmpinfiles))
        office::Desktop::instance().openFile(F(m_dm2.Mmpinfiles, "celoime")->asString());
}

// Imports the listed files one after another and returns a line for each. Errors are caught per
// file instead of through run(), so a failing file adds its message to the report and the loop
// goes on, with one message box at the end rather than one per error.
QStringList Tf_plati::Button29Click()
{
    QStringList report;
    data::Dataset& files = m_dm2.Mmpinfiles;
    if (!hasRows(files))
        return report;
    // The paths are copied before the first import, so the loop does not depend on the position or
    // contents of the file list while payrolls are being loaded.
    QStringList paths;
    for (files.first(); !files.eof(); files.next())
        paths << F(files, "celoime")->asString();
    m_dm2.flagimport = true;
    // Lowers the import flag on leaving the function, also when an exception that is not caught
    // below passes through.
    const auto lower = qScopeGuard([this] { m_dm2.flagimport = false; });
    for (int i = 0; i < paths.size(); ++i) {
        const QString name = QFileInfo(paths[i]).fileName();
        status(QStringLiteral("Вчитување %1 од %2: %3").arg(i + 1).arg(paths.size()).arg(name));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        try {
            report << name + (m_dm2.Importiraj_plata(paths[i]) == Dm2Payroll::ImportResult::Imported
                                  ? QStringLiteral(": вчитана")
                                  : QStringLiteral(": платата за месецот веќе постои, прескокната"));
        } catch (const core::KovraError& e) {
            report << e.text();
        }
    }
    status(QStringLiteral("Вчитани датотеки: %1").arg(paths.size()));
    ui::dialogs().message(report.join(u'\n'));
    return report;
}

// ---------------------------------------------------------------- posting

PayrollPostingChoices Tf_plati::postingChoices() const
{
    // The values are given by position: units, deductions in the statement, deductions in the
    // declaration. The last two are easy to swap, as both are plain booleans.
    return {CheckBoxUnits->isChecked(), CheckBoxStatementDed->isChecked(), CheckBoxDeclarationDed->isChecked()};
}

void Tf_plati::showPreview()
{
    // The table is rebuilt from nothing on each call, so lines of an earlier preview cannot
    // remain. Without a preview the balance reads 0.
    GridKnizi->setRowCount(0);
    if (!m_preview) {
        LabelBalance->setText(QStringLiteral("0"));
        return;
    }
    // The partners' names, read once for the few partners a payroll posts to.
    QHash<int, QString> names;
    for (const ledger::PreviewLine& l : m_preview->lines()) {
        // Number 0 means a line without a partner and is not looked up. A partner missing from
        // firmi is remembered with an empty name, so the query runs once per number even if
        // several lines share it.
        if (l.firma == 0 || names.contains(l.firma))
            continue;
        data::ResultSet rs = m_dm2.connection().query(
            data::Sql("select fir_ime from firmi where cfirma=?", {m_shell.session().cfirma(l.firma)}));
        names.insert(l.firma, rs.next() ? rs.text(0) : QString());
    }
    for (const ledger::PreviewLine& l : m_preview->lines()) {
        const int r = GridKnizi->rowCount();
        GridKnizi->insertRow(r);
        const QStringList cells{l.nalog, core::dateText(l.data), l.konto, names.value(l.firma),
                                l.opis, l.dolguva.toString(0), l.pobaruva.toString(0), l.edin};
        // The table takes ownership of the items and deletes them when the row count is set back
        // to 0.
        for (int c = 0; c < cells.size(); ++c)
            GridKnizi->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    LabelBalance->setText(QString::number(m_preview->difference()));
}

// Saves the payroll, then adds its statement or declaration lines to the preview. The preview is
// created on the first call and kept, so pressing both posting buttons collects both sets of
// lines. The table is refreshed outside run(), so it shows what has been collected even after an
// error.
void Tf_plati::addToPreview(bool statement)
{
    if (!hasRows(m_dm2.Qplata1))
        return;
    run([&] {
        m_dm2.snimi_plata();
        const QString vrska = F(m_dm2.Qplata1, "vrska")->asString();
        PayrollPosting posting(m_dm2.connection(), m_shell.session());
        if (!m_preview)
            m_preview = posting.preview(vrska);
        if (statement)
            posting.statement(*m_preview, vrska, postingChoices());
        else
            posting.declaration(*m_preview, vrska, postingChoices());
    });
    showPreview();
}

void Tf_plati::Button3Click()
{
    addToPreview(false);
}

void Tf_plati::Button4Click()
{
    addToPreview(true);
}

void Tf_plati::Button5Click()
{
    // The tests run from left to right, so the first line is read only when there are at least
    // two. A single line or a blank voucher number on the first line stops the transfer with a
    // message.
    if (!m_preview || m_preview->lines().size() < 2 || m_preview->lines().front().nalog.trimmed().isEmpty()) {
        ui::dialogs().message(QStringLiteral("Nemas kontiranje"));
        return;
    }
    run([this] {
        PayrollPosting posting(m_dm2.connection(), m_shell.session());
        status(posting.transfer(m_preview->lines()).message());
    });
}

void Tf_plati::Button6Click()
{
    // Empties the lines but keeps the preview object, which addToPreview then goes on filling.
    if (m_preview)
        m_preview->clear();
    showPreview();
}

// Adds the default posting schemes and reports how many were added; after an error the status line
// keeps its previous text.
void Tf_plati::Button7Click()
{
    run([this] {
        const int added = LaterPayrollPosting(m_dm2.connection(), m_shell.session()).addDefaultSchemes();
        status(QStringLiteral("Додадени шеми: %1").arg(added));
    });
}

} // namespace kovra::payroll
