/*
 * Runs the annual return window: kinds of income on one side, the rows of the current kind on the
 * other, and commands that fill, check, print and export them. The datasets live in the shared
 * module m_dm, while m_return does the gathering from payroll, contracts and the import file. The
 * current kind steers the screen, since kindChanged shows or hides controls by its code. Row edits
 * may be pending, so the monthly totals, the tax summary, the allowance list and closing call
 * applyRows before going on. Taking rows from payroll is a two-step affair in which the months are
 * refreshed first and the rows gathered after.
 */
#include "payrollreports/f_pddgi.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "office/desktop.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualfiles.h"
#include "payrollreports/annualprints.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/returnprints.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>

namespace kovra::payrollreports {

Tf_pddgi* f_pddgi = nullptr;

using data::F;

namespace {

const QColor Red(0xff, 0x80, 0x80);
const QColor Green(0x80, 0xe0, 0x80);

// Reads a given row by its index instead of the current record, so painting the grid can ask for
// each row's amounts. The result is in whole units: 1234.30 comes back as 1234.
qint64 units(const data::Dataset& ds, int row, const char* field)
{
    return ds.currencyAt(row, F(ds, field)->index()).roundToUnits();
}

} // namespace

// Unlike a partner column that stores a number, the lambda ignores the number it gets and copies
// the tax number and name from the ledger's Qfirmi, which must therefore stand on the chosen
// partner. The ledger is captured by reference and has to outlive the window.
Tf_pddgi::Tf_pddgi(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_return(dm),
      m_partners(*this, dm.shell(), ledger, 489, [&ledger](data::Dataset& row, int) {
          // The texts are cut to 18 and 40 characters before they go into the row, so a partner
          // name of 55 characters loses its last 15.
          F(row, "embg")->setAsString(data::text(ledger.Qfirmi, "fir_edb").left(18));
          F(row, "imeprez")->setAsString(data::text(ledger.Qfirmi, "fir_ime").left(40));
      })
{
    setCaption(QStringLiteral("ПДД-ГИ"));
    const auto button = [this](const char* name, const QString& caption, void (Tf_pddgi::*click)()) {
        QPushButton* b = create<QPushButton>(name, caption);
        ui::onClick(b, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    const auto command = [this](const char* name, const QString& caption, const QString& hint, void (Tf_pddgi::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, caption), hint,
                             [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    };

    me1 = create<QLineEdit>("me1");
    // The mask matches the dd-MM-yyyy text that otvori puts in, such as 05-03-2024. This text goes
    // to the holiday-allowance decision only; the XML return takes its date from today().
    me1->setInputMask(QStringLiteral("99-99-9999;_"));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Може промени"));
    // The module asks through this callback whether changes are allowed. The box is read at each
    // call, so ticking it takes effect without any further step.
    m_dm.mayChange = [this] { return CheckBox2->isChecked(); };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm.DQpdd_givid);
    DBGrid1->addColumns({{"vid", "Вид", 40}, {"opis", "Опис", 170}, {"kod", "Код", 40}, {"opis2", "Опис на кодот", 220, true}});
    DBGrid1->setFixedHeight(158);
    // A title click switches between two heights: at 158 the grid grows to 400, at 400 it goes
    // back to 158. Raising it lets the taller grid cover its neighbours instead of being hidden
    // behind them.
    DBGrid1->onTitleClick = [this](int) {
        DBGrid1->setFixedHeight(DBGrid1->height() > 158 ? 158 : 400);
        DBGrid1->raise();
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm.DQpdd_gi1);
    DBGrid2->addColumns({{"baraj", "Барај", 70},
                         {"godmes", "Месец", 65},
                         {"srab", "Раб.", 45},
                         {"embg", "ЕМБГ", 100},
                         {"imeprez", "Име и презиме", 180},
                         {"bruto", "Бруто", 80, false, "#,##0"},
                         {"odbitoci", "Одбитоци", 80, false, "#,##0"},
                         {"danos", "Ослобод.", 70, false, "#,##0"},
                         {"persdan", "Перс. данок", 75, false, "#,##0"},
                         {"neto", "Нето", 80, false, "#,##0"},
                         {"procent", "%", 40}});
    // Marks rows that checkRow singles out. The painter may ask for a row outside the data, hence
    // the range test, and columns other than the two coloured ones leave early so that the check
    // isn't run for them.
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& style) {
        const data::Dataset& q = m_dm.Qpdd_gi1;
        if (row < 0 || row >= q.rowCount())
            return;
        const QString field = DBGrid2->column(col).field;
        if (field != QLatin1String("godmes") && field != QLatin1String("persdan"))
            return;
        // One kind's code serves for all visible rows, because the grid shows the rows of the
        // current kind. The four amounts are passed already rounded to whole units.
        const RowCheck c = checkRow(m_dm.currentKod(), units(q, row, "bruto"), units(q, row, "odbitoci"),
                                    units(q, row, "persdan"), units(q, row, "neto"));
        // The two results are independent: one row can have a red month and a green tax cell at
        // the same time.
        if (field == QLatin1String("godmes") && c.red)
            style.background = Red;
        if (field == QLatin1String("persdan") && c.green)
            style.background = Green;
    };
    DBGrid2->onDblClick = [this] { ui::guard([this] { DBGrid2DblClick(); }); };
    DBGrid2->onColEnter = [this] { data::setSelectedField(m_dm.Qpdd_gi1, DBGrid2->column(DBGrid2->selectedColumn()).field); };
    DBGrid2->onColExit = [this] { ui::guard([this] { DBGrid2ColExit(); }); };
    // Leaving the grid hands the edited rows to applyRows, the same step the totals and the
    // closing rely on.
    DBGrid2->onExit = [this] { ui::guard([this] { m_dm.applyRows(); }); };

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(&m_dm.DMmeseci);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"godmes", "Месец", 65}, {"kroz", "Кр.", 35}, {"obvrska", "Обв.", 40},
                         ui::GridColumn{"dane", "Земи", 40}.setYesNo()});
    // The grid is read-only, so the choice of a month is changed by clicking its "Земи" cell: 1
    // becomes 0 and anything else becomes 1. The new value is posted at once.
    DBGrid3->onCellClick = [this](int col) {
        data::MemTable& m = m_dm.Mmeseci;
        if (DBGrid3->column(col).field != QLatin1String("dane") || !data::hasRows(m))
            return;
        data::putPosted(m, "dane", F(m, "dane")->asInteger() == 1 ? 0 : 1);
    };

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm.DQpdd_gipd);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"opstina", "Општина", 60},
                         {"broj", "Број", 50},
                         {"bruto", "Бруто", 90, true, "#,##0"},
                         {"persdan", "Перс. данок", 90, true, "#,##0"},
                         {"neto", "Нето", 90, true, "#,##0"}});
    // Stays out of sight until Label9Click fills and shows it; a click on its title hides it
    // again.
    DBGrid4->hide();
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };

    DBGrid7 = m_partners.list();
    m_partners.setRows(DBGrid2);

    Button1 = button("Button1", QStringLiteral("Рефреш"), &Tf_pddgi::Button1Click);
    Button4 = button("Button4", QStringLiteral("Превземи од плата"), &Tf_pddgi::Button4Click);
    // Disabled until Button1Click has refreshed the months. A click in the kinds grid or a
    // finished gathering disables it again, so each round starts from a fresh month list.
    Button4->setEnabled(false);
    Label2 = create<QLabel>("Label2", QStringLiteral("Регрес"));
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("0"));
    Button7 = button("Button7", QStringLiteral("Превземи од плата"), &Tf_pddgi::Button7Click);
    Button9 = button("Button9", QStringLiteral("Решение за Регрес"), &Tf_pddgi::Button9Click);
    Button5 = button("Button5", QStringLiteral("Превземи од Договор на дело"), &Tf_pddgi::Button5Click);
    // The hint spells out the full path the import reads, taken from the same function Label7Click
    // uses.
    Label7 = command("Label7", QStringLiteral("Превземи од  gi_poed.txt"),
                     QStringLiteral("Фајлот треба да се наоѓа во ") + QDir::toNativeSeparators(detailImportPath()),
                     &Tf_pddgi::Label7Click);
    Image1 = command("Image1", QStringLiteral("Почетни видови"), QStringLiteral("Иницирај почетни видови"), &Tf_pddgi::Image1Click);
    Image2 = command("Image2", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"), &Tf_pddgi::Image2Click);
    Label4 = command("Label4", QStringLiteral("Бриши список !!!"), {}, &Tf_pddgi::Label4Click);
    Button2 = button("Button2", QStringLiteral("Прегледи"), &Tf_pddgi::Button2Click);
    Button3 = button("Button3", QStringLiteral("Уверенија"), &Tf_pddgi::Button3Click);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("1 лице"));
    Button8 = button("Button8", QStringLiteral("Test"), &Tf_pddgi::Button8Click);
    Label9 = command("Label9", QStringLiteral("Персонален данок"), {}, &Tf_pddgi::Label9Click);
    Label8 = ui::asCommand(create<ui::ClickLabel>("Label8", QStringLiteral("komercijalna.txt")), {}, [] {
        ui::dialogs().message(QStringLiteral("Активноста е префрлена во Финансии, Дополнителни активности, План за плаќање. "
                                             "Контактирајте со ЛОРВЕН за појаснување!"));
    });
    Button6 = button("Button6", QStringLiteral("образец"), &Tf_pddgi::Button6Click);

    // These fields edit the clients dataset of the payroll module directly, not a copy. A change
    // still open in them is posted in closeEvent.
    const auto clientEdit = [this](const char* name, const char* field) {
        ui::DBEdit* e = create<ui::DBEdit>(name);
        e->setDataSource(&m_dm.payroll().clients().DQclients);
        e->setDataField(QLatin1String(field));
        return e;
    };
    DBEditKontakt = clientEdit("DBEditKontakt", "kontakt");
    DBEditEmbg1 = clientEdit("DBEditEmbg1", "embg1");
    DBEditUpravitel = clientEdit("DBEditUpravitel", "upravitel");
    DBEditEmbg2 = clientEdit("DBEditEmbg2", "embg2");
    StatusBar1 = create<QLabel>("StatusBar1");

    // From here on the module reports a change of kind to the window, which adjusts its controls
    // to the new code.
    m_dm.onKindChanged = [this] { kindChanged(); };
    DBGrid1->onCellClick = [this](int) { Button4->setEnabled(false); };
    // Events are processed so that the status line repaints during a long gathering. User input is
    // excluded, otherwise a click could start another command in the middle of the loop.
    m_return.progress = [this](int done, int total) {
        status(QStringLiteral("Превземање од плата: %1 од %2").arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    // ---- layout
    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Image1).add(Image2).add(CheckBox2).stretch().add(Button6).add(Label8).add(me1);
    ui::Box middle = form.row(1);
    ui::Box left = middle.column();
    left.add(DBGrid1);
    left.add(DBGrid3, 1);
    ui::Box months = left.row();
    months.add(Button1).add(Button4);
    ui::Box allowance = left.row();
    allowance.add(Label2).add(Edit1).add(Button7);
    left.add(Button9);
    left.add(Button5);
    left.add(Label7);
    ui::Box right = middle.column(1);
    right.add(DBGrid2, 1);
    right.add(DBGrid7);
    right.add(DBGrid4);
    ui::Box commands = right.row();
    commands.add(Label4).add(Label9).stretch().add(Button2).add(Button3).add(CheckBox1).add(Button8);
    ui::Fields people = form.fields();
    people.add(QStringLiteral("Составувач"), {DBEditKontakt, DBEditEmbg1});
    people.add(QStringLiteral("Одговорно лице"), {DBEditUpravitel, DBEditEmbg2});
    form.add(StatusBar1);
    // Has to come last: it sets the visibility of widgets and of a grid column that must all exist
    // by now.
    kindChanged();
}

// Closing the window closes the rows query, so every opening starts with reopenAll. The date is
// reset to today, replacing whatever was typed last time, and kindChanged then fits the controls
// to the kind that is current after the reread.
void Tf_pddgi::otvori()
{
    m_dm.reopenAll();
    me1->setText(today().toString(QStringLiteral("dd-MM-yyyy")));
    kindChanged();
    showNormal();
    raise();
    activateWindow();
}

void Tf_pddgi::status(const QString& text) { StatusBar1->setText(text); }

// The holiday-allowance controls for kind "02", the percentage for
// property income; the payments window's "Превземи Регрес" follows.
void Tf_pddgi::kindChanged()
{
    const QString kod = m_dm.currentKod();
    const bool regres = kod == QLatin1String("02");
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, Edit1, Button7, Button9, Label9, Label8})
        w->setVisible(regres);
    // The column's flag is changed behind the grid's back, so columnsChanged must follow for the
    // grid to take it up.
    DBGrid2->column(DBGrid2->columnOf(QStringLiteral("procent"))).setVisible(isPropertyCode(kod));
    DBGrid2->columnsChanged();
    // The listener is optional and hears both outcomes, so it can hide its own control again when
    // the kind is no longer "02".
    if (allowanceKindShown)
        allowanceKindShown(regres);
}

// Collects net amount, name and employee number from each row of the current kind. The list is
// empty unless the kind is "02", but pending edits are applied in either case, before the test.
QList<Tf_pddgi::PaidAllowance> Tf_pddgi::allowanceLines()
{
    QList<PaidAllowance> lines;
    m_dm.applyRows();
    if (m_dm.currentKod() != QLatin1String("02"))
        return lines;
    data::eachRow(m_dm.Qpdd_gi1, [&lines](data::Dataset& ds) {
        PaidAllowance l;
        l.neto = F(ds, "neto")->asCurrency();
        l.imeprez = F(ds, "imeprez")->asString();
        l.srab = F(ds, "srab")->asInteger();
        lines << l;
    });
    return lines;
}

// The first of the two steps: the month list is refreshed, and only then is gathering allowed.
void Tf_pddgi::Button1Click()
{
    m_return.refreshMonths();
    Button4->setEnabled(true);
}

// The second step. Without the "Може промени" tick it returns before doing anything and leaves the
// button enabled, so the operator can tick the box and press again. After a gathering the months
// must be refreshed before the next one.
void Tf_pddgi::Button4Click()
{
    if (!CheckBox2->isChecked())
        return;
    const int rows = m_return.gatherFromPayroll();
    status(QStringLiteral("Превземени редови: %1").arg(rows));
    Button4->setEnabled(false);
}

// The allowance is passed as the text typed in Edit1, together with the vrska of the payroll row
// that Qplata1 stands on.
void Tf_pddgi::Button7Click()
{
    const int rows = m_return.takeHolidayAllowance(Edit1->text(), data::text(m_dm.payroll().Qplata1, "vrska"));
    status(QStringLiteral("Превземени редови: %1").arg(rows));
}

void Tf_pddgi::Button5Click()
{
    const int rows = m_return.takeContracts();
    status(QStringLiteral("Превземени редови: %1").arg(rows));
}

void Tf_pddgi::Label7Click()
{
    const int rows = importDetailFile(m_return, m_dm, detailImportPath());
    status(QStringLiteral("Превземени редови: %1").arg(rows));
}

// The kinds may differ after this, so the controls are fitted to the current one again.
void Tf_pddgi::Image1Click()
{
    m_return.initKinds();
    kindChanged();
}

void Tf_pddgi::Image2Click()
{
    const QString xml = writeReturnFiles(m_dm, today());
    status(QDir::toNativeSeparators(xml));
    office::Desktop::instance().showInFolder(xml);
}

void Tf_pddgi::Label4Click() { m_return.deleteList(); }

void Tf_pddgi::Button2Click() { showAnnualPrint(AnnualPrint::Overview, m_dm, {}, {}); }

// With "1 лице" ticked the certificate is for the person on the current row; without it an empty
// number is passed. A ticked box on a row with no number therefore has to stop here, or the call
// would be the same as with the box clear.
void Tf_pddgi::Button3Click()
{
    const QString embg = CheckBox1->isChecked() ? data::text(m_dm.Qpdd_gi1, "embg") : QString();
    if (CheckBox1->isChecked() && embg.isEmpty())
        return;
    showAnnualPrint(AnnualPrint::Certificates, m_dm, embg, {});
}

void Tf_pddgi::Button9Click() { showAnnualPrint(AnnualPrint::Decision, m_dm, {}, me1->text()); }

// "Test": the monthly totals by code in a workbook.
void Tf_pddgi::Button8Click()
{
    // Edits are applied before the query is reopened, so that the totals include them.
    m_dm.applyRows();
    data::Query& q = m_dm.Qpdd_gi3;
    data::reopen(q, {{"kcg", m_dm.session().kcg()}});
    office::Workbook book;
    office::Sheet& sheet = book.sheet();
    const QStringList headings{"Mesec", "Kod", "Vraboteni", "Bruto", "Odbitoci", "Osloboduvanje", "Personalen", "Neto"};
    // Headings go in row 2 and columns count from 1: "Mesec" lands in column 1 and "Neto" in
    // column 8. The data follows from row 3.
    for (int c = 0; c < headings.size(); ++c)
        sheet.cell(2, c + 1).setValue(headings.at(c)).setBold();
    int row = 3;
    for (q.first(); !q.eof(); q.next(), ++row) {
        sheet.setValue(row, 1, F(q, "godmes")->asString());
        sheet.setValue(row, 2, F(q, "kod")->asString());
        sheet.setValue(row, 3, F(q, "broj")->asInteger());
        // The five amounts fill columns 4 to 8, so their order must match the last five headings.
        // Each is written as a whole number.
        int col = 4;
        for (const char* f : {"bruto", "odbitoci", "danos", "persdan", "neto"})
            sheet.setValue(row, col++, qlonglong(F(q, f)->asCurrency().roundToUnits()));
    }
    q.close();
    book.saveToTemp(QStringLiteral("pddgi_test.xlsx"));
}

// Works as a switch: a visible summary is just hidden. Otherwise edits are applied and the query
// reopened for the session's kcg on each showing, so the figures are never left over from an
// earlier one.
void Tf_pddgi::Label9Click()
{
    if (DBGrid4->isVisible()) {
        DBGrid4->hide();
        return;
    }
    m_dm.applyRows();
    data::reopen(m_dm.Qpdd_gipd, {{"kcg", m_dm.session().kcg()}});
    DBGrid4->setFixedHeight(357);
    DBGrid4->show();
    DBGrid4->raise();
}

void Tf_pddgi::Button6Click()
{
    openFormPage(QStringLiteral("payrollreports.pddgi_form_url"), [this](const QString& text) { status(text); });
}

void Tf_pddgi::DBGrid2DblClick() { m_return.repairRow(); }

void Tf_pddgi::DBGrid2ColExit() { m_partners.columnExit(); }

// The order matters: rows are applied while their query is still open, then the query is closed,
// and last an unfinished edit of the client's contact fields is posted. The base form gets the
// event after all that.
void Tf_pddgi::closeEvent(QCloseEvent* e)
{
    ui::guard([this] {
        m_dm.applyRows();
        m_dm.Qpdd_gi1.close();
        data::Query& clients = m_dm.payroll().clients().Qclients;
        if (data::editing(clients))
            clients.post();
    });
    ui::Form::closeEvent(e);
}

} // namespace kovra::payrollreports
