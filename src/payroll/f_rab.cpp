/*
 * Lets the user edit the employee list, find an employee, flip yes/no marks with a click and run
 * bulk commands, most of which are carried out by Dm2Payroll on the shared Qpl_rab dataset. While
 * the window is visible and the month is open, newly added employees are reported back through a
 * callback and their codes are collected in Mrab. On closing, a pending edit is saved first, then
 * the filter is dropped, and mestoplata decides whether the collected codes go to the month, to
 * the later payroll or nowhere.
 */
#include "payroll/f_rab.h"

#include "data/fields.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/pickgrid.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace kovra::payroll {

Tf_rab* f_rab = nullptr;

using data::F;
using data::hasRows;
using data::startEdit;

namespace {

// A check box drawn by the style, ticked or not: the pictures of the flag
// cells.
QIcon checkPicture(QWidget* w, bool on)
{
    QPixmap pm(14, 14);
    // Starts transparent so the cell's own background shows around the box; an unfilled pixmap has
    // undefined contents.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QStyleOptionButton opt;
    opt.rect = pm.rect();
    opt.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, w);
    return QIcon(pm);
}

// The flag cells and the column the selection moves to after a click.
int columnAfterToggle(int col)
{
    // The result also serves as the test for a flag column: -1 means the column is not one, and
    // both the cell drawing and DBGrid1CellClick rely on that. A new flag column has to be added
    // here and to the read-only list in the constructor.
    switch (col) {
    case Tf_rab::ColSopstvenik:
    case Tf_rab::ColInvalid:
    case Tf_rab::ColPola:
    case Tf_rab::ColZ2:
    case Tf_rab::ColZ3:
    case Tf_rab::ColAktiven:
        return Tf_rab::ColZ1;
    case Tf_rab::ColZ1:
        return Tf_rab::ColCasned;
    case Tf_rab::ColUcinok:
    case Tf_rab::ColNevrab:
        return col - 1;
    default:
        return -1;
    }
}

} // namespace

Tf_rab::Tf_rab(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_rab"));
    setCaption(QStringLiteral("Вработени"));

    // An in-memory list with the code as its single field, which is why FormClose can read the
    // codes from column 0.
    Mrab.setObjectName(QStringLiteral("Mrab"));
    Mrab.addFieldDef(QStringLiteral("sifra"), data::FieldType::Integer);
    Mrab.createTable();

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_rab);
    // The order must agree with the Col constants, since columns are also addressed by number. The
    // field edin appears twice, so a lookup by field name is not enough to reach both; the second
    // is addressed as ColEdin2.
    DBGrid1->addColumns({
        {"sifra", "Шифра", 50},        {"ime", "Име", 110},          {"prezime", "Презиме", 130},
        {"pol", "пол", 30},            {"mbroj", "Матичен број", 118}, {"transakciona", "Трансакциона сметка", 140},
        {"edin", "д.ед.", 45},         {"pez", "ПЕЗО", 45},          {"opstina", "Општ.", 45},
        {"bod", "Бод", 50},            {"bodb", "бод бто", 55},      {"sif_osl", "Ш.осл", 45},
        {"datapoc", "Дата стаж", 80},  {"godini", "год", 35},        {"meseci", "мес", 35},
        {"benstaz", "БнС", 35},        {"sopstvenik", "соп", 42},    {"invalid", "инв", 42},
        {"pola", "1/2", 42},           {"casned", "40", 35},         {"z1", "z1", 42},
        {"z2", "pd", 42},              {"z3", "301", 42},            {"kr1", "к1", 35},
        {"kr2", "к2", 35},             {"kr3", "к3", 35},            {"kr4", "к4", 35},
        {"kr5", "к5", 35},             {"kr6", "к6", 35},            {"aktiven", "акт", 42},
        {"ucinok", "мат", 42},         {"edin", "дел.ед.", 50},      {"firma", "firma", 55},
        {"konto", "Конто", 60},        {"programa", "Прог.", 45},    {"nevrab", "Нев", 42},
        {"st_obraz", "Обр.", 40},      {"dog_neto", "Нето дог.", 70}, {"dog_bruto", "Бруто дог.", 70},
        {"bp1", "%1", 40},             {"bp2", "%2", 40},            {"dnevnica", "Дневница", 65},
        {"zacasovi", "за часови", 60}});
    // Flag cells cannot be typed into; their value changes only through DBGrid1CellClick, which
    // writes the field directly.
    for (int col : {int(ColSopstvenik), int(ColInvalid), int(ColPola), int(ColZ1), int(ColZ2), int(ColZ3),
                    int(ColAktiven), int(ColUcinok), int(ColNevrab)})
        DBGrid1->column(col).setReadOnly(true);
    DBGrid1->setMultiSelect(true);
    // The order matters: picture 0 is unticked and picture 1 ticked, as onDrawCell selects them by
    // number.
    DBGrid1->setImageList({checkPicture(this, false), checkPicture(this, true)});
    // Only the value 1 is drawn ticked; an empty value converts to 0 and shows as unticked.
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (columnAfterToggle(col) >= 0)
            s.image = DBGrid1->valueAt(row, DBGrid1->column(col).field).toInt() == 1 ? 1 : 0;
    };
    // A flag cell toggles on a plain click; Shift with a button copies the
    // grid (the grid itself does that).
    DBGrid1->onMouseUp = [this](QMouseEvent* e) {
        const QModelIndex idx = DBGrid1->indexAt(e->position().toPoint());
        if (idx.isValid() && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid1CellClick(idx.column());
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQbaraj);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumn(QStringLiteral("sifra"), QStringLiteral("Шифра"), 50);
    DBGrid2->addColumn(QStringLiteral("ime"), QStringLiteral("Име"), 120);
    DBGrid2->addColumn(QStringLiteral("prezime"), QStringLiteral("Презиме"), 140);
    DBGrid2->addColumn(QStringLiteral("mbroj"), QStringLiteral("Матичен број"), 110);
    DBGrid2->addColumn(QStringLiteral("transakciona"), QStringLiteral("Трансакциона сметка"), 140);
    DBGrid2->addColumn(QStringLiteral("edin"), QStringLiteral("д.ед."), 50);
    DBGrid2->hide();
    DBGrid2->onTitleClick = [this](int) { DBGrid2->hide(); };
    DBGrid2->onMouseUp = [this](QMouseEvent* e) {
        if (DBGrid2->indexAt(e->position().toPoint()).isValid() && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid2CellClick();
    };

    Button1 = create<QPushButton>("Button1", QStringLiteral("нов"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("конвертирај во Мак"));
    Button3 = create<QPushButton>("Button3", QStringLiteral("Вработени во фирми"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("дел.един."));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Дополнителни колони"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може промени"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Прикажи замо активни"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("Барај"));
    Edit1->setMaximumWidth(220);
    Label2 = ledger::linkButton(this, "Label2", QStringLiteral("Конто+Програма"));
    Label3 = ledger::linkButton(this, "Label3", QStringLiteral("без дата"));
    Label4 = ledger::linkButton(this, "Label4", QStringLiteral("Бод бруто"));
    Label4->setToolTip(QStringLiteral("Калкулира бруто бод за даден нето бод"));
    Label5 = ledger::linkButton(this, "Label5", QStringLiteral("*"));
    Label6 = ledger::linkButton(this, "Label6", QStringLiteral("Копирај во нов вработен"));
    Image33 = create<QLabel>("Image33");
    Image33->setToolTip(QStringLiteral("Поврзани документи со овој вработен"));
    Image33->hide();

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    ui::onClick(Button3, [this] { Button3Click(); });
    ui::onClick(Button4, [this] { Button4Click(); });
    ui::onClick(Label2, [this] { Label2Click(); });
    ui::onClick(Label3, [this] { Label3Click(); });
    ui::onClick(Label4, [this] { Label4Click(); });
    ui::onClick(Label5, [this] { Label5Click(); });
    ui::onClick(Label6, [this] { Label6Click(); });
    ui::onClick(CheckBox3, [this] { CheckBox3Click(); });
    // Other windows tick these too (the HR button ticks "Може промени").
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ui::guard([this] { CheckBox1Click(); }); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ui::guard([this] { CheckBox2Click(); }); });
    ui::onExit(Edit1, [this] { Edit1Exit(); });

    ui::Box form = ui::Box::vertical(this);
    form.row().add(Edit1).add(Button1).add(CheckBox2).add(CheckBox3).add(CheckBox1).stretch().add(Image33);
    form.row().add(Label2).add(Label3).add(Label4).add(Label5).add(Label6).stretch().add(Button2).add(Button3).add(
        Button4);
    form.add(DBGrid1, 1);
    // toggled has not fired yet for a box that starts unticked, so the extra columns are hidden by
    // a direct call.
    CheckBox1Click();
    resize(1100, 560);

    // The data module keeps this lambda, which holds a pointer to the window; the destructor has
    // to take it away again. Employees added while the window is hidden or the month is closed are
    // not collected.
    m_dm2.employeeAdded = [this](int sifra) {
        if (isVisible() && monthOpen())
            addToMrab(sifra);
    };
}

Tf_rab::~Tf_rab()
{
    // Without this, the data module would later call a lambda that points to a destroyed window.
    m_dm2.employeeAdded = nullptr;
}

// The queries are opened only when inactive, and the units must be open before their codes are
// read for the pick lists.
void Tf_rab::FormShow()
{
    data::Query& rab = m_dm2.Qpl_rab;
    if (!rab.isActive())
        rab.open();
    if (!m_dm2.Qpl_edin.isActive())
        m_dm2.Qpl_edin.open();
    // The drop-downs of the unit and municipality cells.
    auto codes = [](data::Dataset& list, const char* field) {
        // A list that is not open gives an empty pick list. That applies to Qopstini, which is not
        // opened here.
        QStringList values;
        if (list.isActive())
            for (int r = 0; r < list.rowCount(); ++r)
                values << list.displayTextAt(r, F(list, field)->index());
        return values;
    };
    const QStringList units = codes(m_dm2.Qpl_edin, "edin");
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("edin"))).setPickList(units);
    DBGrid1->column(ColEdin2).setPickList(units);
    DBGrid1->column(DBGrid1->columnOf(QStringLiteral("opstina"))).setPickList(codes(m_shell.Qopstini, "opstina_kod"));
}

void Tf_rab::FormActivate()
{
    // The partners window may not have been created, so its pointer is tested before use.
    if (ledger::f_firmi) {
        if (!ledger::f_firmi->Qfirmi.isActive())
            ledger::f_firmi->Fir_Refr();
        ledger::f_firmi->CheckBox1->setChecked(true);
    }
    CheckBox1Click();
    translate();
    // FormClose drops the filter, so it is set again here from the check box.
    m_dm2.Qpl_rab.setFiltered(CheckBox3->isChecked());
}

// The order counts: the row in progress is saved before the filter is released and before any
// codes are handed over. If the save throws, neither of those steps happens.
void Tf_rab::FormClose()
{
    data::Query& rab = m_dm2.Qpl_rab;
    DBGrid2->hide();
    if (rab.state() == data::DatasetState::Edit || rab.state() == data::DatasetState::Insert)
        m_dm2.saveEmployee();
    rab.setFiltered(false);
    // 1 sends the collected codes to placeInMonth and 2 to placeInLater, if that callback is set;
    // with other values nothing is handed over.
    if (mestoplata == 1 || mestoplata == 2) {
        QList<int> codes;
        for (int r = 0; r < Mrab.rowCount(); ++r)
            codes << Mrab.valueAt(r, 0).toInt();
        if (mestoplata == 1)
            m_dm2.placeInMonth(codes);
        else if (placeInLater)
            placeInLater(codes);
    }
}

QString Tf_rab::helpLocation() const
{
    const data::Dataset& r = m_dm2.Qpl_rab;
    if (!hasRows(r))
        return QStringLiteral("Vraboteni: ");
    return QStringLiteral("Vraboteni: ") + F(r, "sifra")->asString() + u' ' + F(r, "ime")->asString() + u' '
           + F(r, "prezime")->asString();
}

// No month row at all counts as open; otherwise zakl must be 0.
bool Tf_rab::monthOpen() const
{
    const data::Dataset& month = m_dm2.Qplata1;
    return !hasRows(month) || F(month, "zakl")->asInteger() == 0;
}

void Tf_rab::addToMrab(int sifra)
{
    // A code already collected is not added twice, so FormClose passes each one on once.
    if (Mrab.locate(QStringLiteral("sifra"), sifra))
        return;
    Mrab.append();
    F(Mrab, "sifra")->setAsInteger(sifra);
    Mrab.post();
}

// Runs a command that may move through the list, then returns to the employee who was current,
// found by code because row numbers may have changed. If the command throws, the position is not
// restored.
void Tf_rab::overListed(const std::function<void()>& command)
{
    data::Dataset& r = m_dm2.Qpl_rab;
    const QVariant current = hasRows(r) ? F(r, "sifra")->value() : QVariant();
    command();
    // Only in Browse state: moving away from a row still being edited would disturb that edit.
    if (current.isValid() && r.state() == data::DatasetState::Browse)
        r.locate(QStringLiteral("sifra"), current);
}

// ---------------------------------------------------------------- commands

void Tf_rab::Button1Click()
{
    if (CheckBox2->isChecked() && ledger::f_firmi)
        ledger::f_firmi->CheckBox1->setChecked(true);
    m_dm2.Qpl_rab.append();
    // An append can be aborted by the dataset, in which case the focus stays where it was.
    if (m_dm2.Qpl_rab.lastOperationAborted())
        return;
    DBGrid1->setFocus();
}

void Tf_rab::Button2Click()
{
    overListed([this] { m_dm2.namesToCyrillic(); });
}

void Tf_rab::Button3Click()
{
    overListed([this] { m_dm2.linkPartners(); });
}

void Tf_rab::Button4Click()
{
    // showUnits is an optional callback; when nobody has set it the button does nothing.
    if (showUnits)
        showUnits();
}

void Tf_rab::Label2Click()
{
    overListed([this] { m_dm2.kontoPrograma(); });
}

void Tf_rab::Label3Click()
{
    data::Dataset& r = m_dm2.Qpl_rab;
    // Leaves early when the date is already empty, so no edit and save are started for nothing.
    if (!hasRows(r) || F(r, "datapoc")->isNull())
        return;
    if (!startEdit(r))
        return;
    // clear makes the field null rather than zero, and that same null is what the test above looks
    // for.
    F(r, "datapoc")->clear();
    m_dm2.saveEmployee();
}

void Tf_rab::Label4Click()
{
    overListed([this] { m_dm2.bodBruto(); });
}

void Tf_rab::Label5Click()
{
    data::Dataset& r = m_dm2.Qpl_rab;
    const int row = r.currentRow();
    DBGrid1->selectAllRows();
    // Selecting all rows can move the dataset, so it is brought back by the difference: from row 9
    // to an earlier row 4 is moveBy(-5). A negative row means there was no current one to return
    // to.
    if (row >= 0 && r.currentRow() != row)
        r.moveBy(row - r.currentRow());
}

void Tf_rab::Label6Click()
{
    m_dm2.copyToNewEmployee();
}

// Shows or hides two separate ranges, kr1 to kr6 and ucinok to the last column. The aktiven column
// lies between them and is left alone.
void Tf_rab::CheckBox1Click()
{
    const bool more = CheckBox1->isChecked();
    for (int col = ColKr1; col <= ColKr6; ++col)
        DBGrid1->column(col).setVisible(more);
    for (int col = ColUcinok; col <= ColLast; ++col)
        DBGrid1->column(col).setVisible(more);
    DBGrid1->columnsChanged();
}

void Tf_rab::CheckBox2Click()
{
    // The window only passes the mark on; it takes no decision here about what may be edited.
    m_dm2.rabMozePromeni = CheckBox2->isChecked();
}

void Tf_rab::CheckBox3Click()
{
    m_dm2.Qpl_rab.setFiltered(CheckBox3->isChecked());
}

// ---------------------------------------------------------------- code box and grids

void Tf_rab::Edit1Exit()
{
    const Dm2Payroll::CodeBox found = m_dm2.codeBox(Edit1->text());
    // The code box has already brought the list to the employee, so there is nothing to show.
    if (found == Dm2Payroll::CodeBox::Moved)
        return;
    DBGrid2->hide();
    if (found == Dm2Payroll::CodeBox::NothingFound) {
        ui::dialogs().message(QStringLiteral("Нема избор ! "));
        return;
    }
    if (found != Dm2Payroll::CodeBox::Listed)
        return;
    // 18 pixels a row plus 23 more, with a ceiling of 501: 10 hits give 203, while 27 would need
    // 509 and are cut to 501.
    const int height = std::min(m_dm2.Qbaraj.rowCount() * 18 + 23, 501);
    // The hit list is not part of the layout, so it is placed by hand over the top left corner of
    // the employee grid, at most 640 wide, and then raised above it.
    DBGrid2->setGeometry(DBGrid1->x(), DBGrid1->y(), std::min(DBGrid1->width(), 640), height);
    DBGrid2->show();
    DBGrid2->raise();
}

void Tf_rab::DBGrid1CellClick(int col)
{
    const int next = columnAfterToggle(col);
    data::Dataset& r = m_dm2.Qpl_rab;
    if (next < 0 || !hasRows(r))
        return;
    // The temporary made by toLatin1 lives until the end of this statement, long enough for the
    // lookup but not to be kept.
    data::Field* flag = F(r, DBGrid1->column(col).field.toLatin1().constData());
    // Anything other than 1 turns into 1, and 1 turns into 0.
    const int value = flag->asInteger() == 1 ? 0 : 1;
    if (startEdit(r)) {
        flag->setAsInteger(value);
        try {
            m_dm2.saveEmployee();
        } catch (...) {
            r.cancel();   // the row stays as it was
            // Passed on after the cancel so the caller still learns of the failure; the selection
            // then stays on the clicked cell.
            throw;
        }
    }
    // Reached also when startEdit refuses, so the selection moves on even though the flag did not
    // change.
    DBGrid1->setSelectedColumn(next);
}

void Tf_rab::DBGrid2CellClick()
{
    data::Dataset& hits = m_dm2.Qbaraj;
    DBGrid2->hide();
    if (!hasRows(hits))
        return;
    // The hit list is a separate query, so the employee is found again in the main list by code,
    // not by row number.
    m_dm2.Qpl_rab.locate(QStringLiteral("sifra"), F(hits, "sifra")->value());
}

} // namespace kovra::payroll
