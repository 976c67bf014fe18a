/*
 * Edits the deductions of the current payroll month on queries that belong to Dm2Payroll: kinds in
 * Qpl_odbitok1 and the employees' rows in Qpl_odbitok2, tied to their kind by vrska2. kindChanged
 * points the rows filter at the current kind; FormShow switches that filter on and FormClose takes
 * it off again. Leaving the rows grid posts the row under edit and then calls ops.sendAll, and the
 * loans grid is reloaded whenever the kind or the employee may have changed. Numbering, loans,
 * filling and checking are left to DeductionOps, while the printed list and the workbook both read
 * its Qplodb2.
 */
#include "payroll/f_plodbitoci.h"

#include "core/paths.h"
#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "payroll/employee_search.h"
#include "report/dataset_source.h"
#include "report/layout.h"
#include "report/report.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "shell/yesno.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>


namespace kovra::payroll {

Tf_plodbitoci* f_plodbitoci = nullptr;

using data::amount;
using data::F;
using data::hasRows;

namespace {

// The order must match enum Column of the class, because the grid callbacks compare column
// indexes: sifra is index 0 (ColSifra) and zav is index 9 (ColZav). A column added in one place
// only would move the icon to the wrong column.
const ui::ColumnSpec RowColumns[] = {
    {"sifra", "Шифра", 50},
    {"ime", "Име", 100, true},
    {"prezime", "Презиме", 120, true},
    {"partija", "Партија *", 110},
    {"brpri", "3.30", 35},
    {"opis", "Опис", 140},
    {"obvrska", "Вк.обврска", 90, false, "#,##0"},
    {"rata", "Рата *", 80, false, "#,##0"},
    {"iznos", "Износ", 90, false, "#,##0"},
    {"zav", "Зав", 40, true},
};

} // namespace

// ops takes the parameter dm2 and not m_dm2: it is declared before m_dm2, so it is initialised
// first, when the member reference is not yet bound.
Tf_plodbitoci::Tf_plodbitoci(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), ops(dm2), m_shell(shell), m_ledger(ledger), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_plodbitoci"));
    setCaption(QStringLiteral("Одбитоци "));
    // One data source serves the list of kinds, the edits, the check boxes and the navigator, so
    // choosing a row in DBGrid1 moves them all to that kind.
    data::DataSource* kinds = &m_dm2.DQpl_odbitok1;

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(kinds);
    DBGrid1->setReadOnly(true);
    DBGrid1->addColumns({{"broj", "Број", 45}, {"opis", "Опис", 200}, {"fir_ime", "Фирма", 200},
                         {"vkiznos", "Вкупно", 90, true, "#,##0"}});
    DBGrid1->hide();
    DBGrid1->onTitleClick = [this](int) { DBGrid1->hide(); };
    // A plain click chooses a kind and closes the list; with Shift held the list stays open.
    DBGrid1->onMouseUp = [this](QMouseEvent* e) {
        if (!(e->modifiers() & Qt::ShiftModifier))
            DBGrid1->hide();
    };
    Button2 = create<QPushButton>("Button2", QStringLiteral("?"));
    Edit2 = create<QLineEdit>("Edit2", QStringLiteral("0"));
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button2, Edit2, Button1})
        w->setMaximumWidth(50);
    // A width of 0 means no limit, as for the description, which takes the free space of its row
    // in the layout.
    auto edit = [&](const char* name, const char* field, int width) {
        ui::DBEdit* e = create<ui::DBEdit>(name);
        e->setDataSource(kinds);
        e->setDataField(QLatin1String(field));
        if (width > 0)
            e->setMaximumWidth(width);
        return e;
    };
    DBEdit1 = edit("DBEdit1", "opis", 0);
    DBEdit1->onExit = [this] { run([this] { DBEdit1Exit(); }); };
    DBEdit2 = edit("DBEdit2", "firma", 70);
    DBEdit3 = edit("DBEdit3", "fiks", 100);
    DBEdit4 = edit("DBEdit4", "proc_neto", 70);
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(kinds);
    DBText1->setDataField(QStringLiteral("fir_ime"));
    Edit3 = create<QLineEdit>("Edit3");
    Edit3->setPlaceholderText(QStringLiteral("Барај фирма"));
    Edit3->setMaximumWidth(160);
    DBGrid7 = create<ui::DBGrid>("DBGrid7");
    // These rows come from the creditor search of Edit3Exit; the grid stays hidden until that
    // search has candidates to offer.
    DBGrid7->setDataSource(&m_ledger.DQnajfir);
    DBGrid7->setReadOnly(true);
    DBGrid7->addColumns({{"firma", "Фирма", 60}, {"fir_ime", "Име на фирмата", 260}, {"fir_mesto", "Место", 110}});
    DBGrid7->hide();
    DBGrid7->onTitleClick = [this](int) { DBGrid7->hide(); };
    DBGrid7->onMouseUp = [this](QMouseEvent* e) {
        // The index test ignores a click on the empty area below the last row, which would
        // otherwise write the creditor of whatever row happens to be current.
        if (!(e->modifiers() & Qt::ShiftModifier) && DBGrid7->indexAt(e->position().toPoint()).isValid())
            run([this] { DBGrid7Click(); });
    };
    auto check = [&](const char* name, const QString& text, const char* field) {
        ui::DBCheckBox* c = create<ui::DBCheckBox>(name, text);
        c->setDataSource(kinds);
        c->setDataField(QLatin1String(field));
        return c;
    };
    DBCheckBox1 = check("DBCheckBox1", QStringLiteral("Активен"), "aktiven");
    DBCheckBox2 = check("DBCheckBox2", QStringLiteral("Кредит на рати"), "narati");
    DBCheckBox3 = check("DBCheckBox3", QStringLiteral("Збирен налог"), "zbiren");
    DBCheckBox4 = check("DBCheckBox4", QStringLiteral("Синдикат"), "sind");
    DBNavigator2 = create<ui::DBNavigator>("DBNavigator2");
    DBNavigator2->setDataSource(kinds);
    DBNavigator2->setVisibleButtons(
        {ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next, ui::DBNavigator::Last});

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQpl_odbitok2);
    DBGrid2->addColumns(RowColumns);
    DBGrid2->setImageList(shell::yesNoIcons(this));
    DBGrid2->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        // A zav of 1 picks image 1; anything else, an empty value included, picks image 0.
        if (col == ColZav)
            s.image = DBGrid2->valueAt(row, QStringLiteral("zav")).toInt() == 1 ? 1 : 0;
    };
    // Leaving the code column posts the row at once instead of waiting for the whole grid to be
    // left, so that the loans below follow the employee just entered. Other columns wait for
    // DBGrid2Exit.
    DBGrid2->onColExit = [this] {
        if (DBGrid2->selectedColumn() == ColSifra)
            run([this] {
                // In a locked month the row is not put into edit or posted, but the loans are
                // still reloaded for viewing.
                if (!locked() && data::startEdit(m_dm2.Qpl_odbitok2))
                    m_dm2.Qpl_odbitok2.post();
                ops.sendAll();
                ops.openLoansOfRow();
            });
    };
    DBGrid2->onExit = [this] { run([this] { DBGrid2Exit(); }); };
    // The loans are reloaded on a click only for a kind paid in instalments (narati is 1). hasRows
    // stands before the read of narati, so the field is not read when there is no kind.
    DBGrid2->onMouseUp = [this](QMouseEvent* e) {
        if (e->modifiers() & Qt::ShiftModifier || !hasRows(m_dm2.Qpl_odbitok1)
            || F(m_dm2.Qpl_odbitok1, "narati")->asInteger() != 1)
            return;
        run([this] {
            ops.sendAll();
            ops.openLoansOfRow();
        });
    };
    // The search builds both the box and the grid of its hits. The callback turns the chosen
    // employee's code into a row through ops.rowOf.
    const EmployeeSearch search = makeEmployeeSearch(*this, "Edit1", "DBGrid4", m_dm2, m_dm2.Qpl_odbitok2, DBGrid2, 533,
                                                     [this](int sifra) { return ops.rowOf(sifra); });
    Edit1 = search.box;
    DBGrid4 = search.hits;
    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(new data::DataSource(&m_dm2.Qpl_odb3, this));
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"partija", "Партија", 110}, {"obvrska", "Вкупна обврска", 120, true, "#,##0"},
                         {"rata", "Рата", 80, true, "#,##0"}, {"iznos", "Одбиено", 90, true, "#,##0"},
                         {"ostatok", "Остаток", 90, true, "#,##0"}});
    DBGrid3->setMaximumHeight(140);
    DBGrid3->onDblClick = [this] { run([this] { DBGrid3DblClick(); }); };

    Edit4 = create<QLineEdit>("Edit4");
    Edit5 = create<QLineEdit>("Edit5");
    Edit6 = create<QLineEdit>("Edit6");
    for (QLineEdit* e : {Edit4, Edit5, Edit6})
        e->setMaximumWidth(60);
    Button4 = create<QPushButton>("Button4", QStringLiteral("Превземи Ефективна"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("За исплата"));
    // click is captured by value because the parameter is gone long before the label is clicked.
    // The labels pass through run just as the buttons do.
    auto command = [this](const char* name, const QString& text, std::function<void()> click) {
        return ui::asCommand(create<ui::ClickLabel>(name, text), {}, [this, click] { run(click); });
    };
    Label12 = command("Label12", QStringLiteral("Стопирај кредит на рати"), [this] { Label12Click(); });
    Label13 = command("Label13", QStringLiteral("Реактивирај кредит на рати"), [this] { Label13Click(); });
    Label9 = command("Label9", QStringLiteral("Тест"), [this] { Label9Click(); });
    Label11 = command("Label11", QStringLiteral("Excel"), [this] { Label11Click(); });
    Button3 = create<QPushButton>("Button3", QStringLiteral("Печати"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // DeductionOps knows nothing of the window; this callback is its way to the status bar.
    ops.status = [this](const QString& code) { StatusBar1->showMessage(code); };

    ui::onClick(Button1, [this] { run([this] { Button1Click(); }); });
    ui::onClick(Button2, [this] { run([this] { Button2Click(); }); });
    ui::onClick(Button3, [this] { run([this] { Button3Click(); }); });
    ui::onClick(Button4, [this] { run([this] { Button4Click(); }); });
    ui::onExit(Edit2, [this] { run([this] { Edit2Exit(); }); });
    ui::onExit(Edit3, [this] { run([this] { Edit3Exit(); }); });
    // Lets Dm2Payroll set the number box and refilter the rows when the current kind changes on
    // its side. The hook holds one function, so another window built on the same Dm2Payroll would
    // take it over.
    m_dm2.deductionNumber = [this](int broj) {
        Edit2->setText(QString::number(broj));
        kindChanged();
    };

    ui::Box form = ui::Box::vertical(this);
    QGroupBox* kind = create<QGroupBox>("GroupBox1", QStringLiteral("Кредити и одбитоци на нето"));
    ui::Box panel = form.panel(kind);
    panel.row().add(Button2).labelled(QStringLiteral("Број"), Edit2).add(Button1).add(DBNavigator2).stretch()
        .add(DBCheckBox1).add(DBCheckBox2).add(DBCheckBox3).add(DBCheckBox4);
    panel.row().labelled(QStringLiteral("Опис"), DBEdit1, 1);
    panel.row().labelled(QStringLiteral("* Фирма"), DBEdit2).add(Edit3).add(DBText1, 1);
    panel.row().labelled(QStringLiteral("Фиксен износ"), DBEdit3).labelled(QStringLiteral("Процент од нето"), DBEdit4)
        .stretch();
    form.row().add(Edit1).stretch().add(Label9).add(Button3).add(Label11);
    form.add(DBGrid2, 1);
    form.row().add(create<QLabel>("Label3", QStringLiteral("Неотплатени партии за кредит на корисник"))).stretch()
        .add(Label12).add(Label13);
    form.add(DBGrid3);
    form.row().add(create<QLabel>("Label4", QStringLiteral("Претходна пресметка"))).add(Edit4).add(Edit5).add(Edit6)
        .add(Button4).add(CheckBox1).stretch();
    form.add(StatusBar1);
    resize(980, 680);
}

// The exit, click and double-click handlers wired in the constructor start here. They have no try
// blocks of their own and rely on ui::guard around them, so a new handler should be wired the same
// way.
void Tf_plodbitoci::run(const std::function<void()>& operation)
{
    ui::guard(operation);
}

// A month counts as locked when its header is missing or zakl is other than 0. Both places that
// post a row of Qpl_odbitok2 ask this first.
bool Tf_plodbitoci::locked() const
{
    return !hasRows(m_dm2.Qplata1) || F(m_dm2.Qplata1, "zakl")->asInteger() != 0;
}

// The rows grid shows the current kind's rows of the month.
void Tf_plodbitoci::kindChanged()
{
    data::Query& rows = m_dm2.Qpl_odbitok2;
    const QString vrska2 = hasRows(m_dm2.Qpl_odbitok1) ? F(m_dm2.Qpl_odbitok1, "vrska2")->asString() : QString();
    // The key is captured as a copy, so the filter does not follow the kinds by itself: after each
    // move to another kind this method has to run again, or the grid keeps the rows of the old
    // one.
    rows.setFilter([vrska2](const data::Dataset& ds) { return F(ds, "vrska2")->asString() == vrska2; });
    // While the window is hidden the filter is only prepared, not applied, so that other users of
    // the shared query still see the rows of all kinds.
    rows.setFiltered(isVisible());
    ops.openLoansOfRow();
}

void Tf_plodbitoci::open()
{
    const data::Dataset& header = m_dm2.Qplata1;
    // Without a payroll header the three boxes keep their former text.
    if (hasRows(header)) {
        Edit4->setText(QString::number(data::number(m_dm2.Qpl_god, "godina")));
        Edit5->setText(F(header, "mes")->asString());
        Edit6->setText(F(header, "kroz")->asString());
    }
    showNormal();
    raise();
}

void Tf_plodbitoci::showOn(int broj, const QVariant& idpl_odbitok2, const QString& csifra)
{
    // Showing the window comes first, because FormShow opens the queries that are searched next.
    // An unknown broj leaves the window open on the kind it already had.
    open();
    if (!m_dm2.Qpl_odbitok1.locate(QStringLiteral("broj"), broj))
        return;
    // The filter must move to the new kind before a row is sought; under the old filter the wanted
    // row would be hidden and not found.
    kindChanged();
    // A valid row id wins over csifra. With neither given, the window just stays on the kind.
    if (idpl_odbitok2.isValid())
        m_dm2.Qpl_odbitok2.locate(QStringLiteral("idpl_odbitok2"), idpl_odbitok2);
    else if (!csifra.isEmpty())
        m_dm2.Qpl_odbitok2.locate(QStringLiteral("csifra"), csifra);
    ops.openLoansOfRow();
}

void Tf_plodbitoci::FormShow()
{
    // A query that is already open is not reopened and so keeps its current record.
    for (data::Query* q : {&m_dm2.Qpl_odbitok1, &m_dm2.Qpl_odbitok2})
        if (!q->isActive())
            q->open();
    Edit2->setText(QString::number(data::number(m_dm2.Qpl_odbitok1, "broj")));
    kindChanged();
    // Set outright because kindChanged goes by isVisible(), which need not be true yet while the
    // window is being shown.
    m_dm2.Qpl_odbitok2.setFiltered(true);
}

void Tf_plodbitoci::FormActivate()
{
    translate();
}

void Tf_plodbitoci::FormClose()
{
    // The row under edit is posted while the grid still stands on this kind's rows. Only then does
    // the filter go, which gives the shared query its full set of rows back.
    run([this] { DBGrid2Exit(); });
    m_dm2.Qpl_odbitok2.setFiltered(false);
}

// Works as a switch: a second press hides the list. The total is worked out before that test, so
// it is refreshed on both presses.
void Tf_plodbitoci::Button2Click()
{
    Currency sum;
    const data::Dataset& kinds = m_dm2.Qpl_odbitok1;
    if (hasRows(kinds))
        for (int i = 0; i < kinds.rowCount(); ++i)
            sum += kinds.currencyAt(i, F(kinds, "vkiznos")->index());
    StatusBar1->showMessage(QStringLiteral("Вкупно: ") + sum.toString(0));
    if (DBGrid1->isVisible()) {
        DBGrid1->hide();
        return;
    }
    showOver(DBGrid1, 20, 40, 560, 526);
}

void Tf_plodbitoci::Edit2Exit()
{
    bool ok = false;
    const int broj = Edit2->text().trimmed().toInt(&ok);
    // Only a positive answer from numberBox counts as accepted; the box is then rewritten in plain
    // form (" 07" becomes "7") and the description gets the focus. Text that is no number is left
    // as typed, without a message.
    if (ok && ops.numberBox(broj) > 0) {
        Edit2->setText(QString::number(broj));
        DBEdit1->setFocus();
    }
}

void Tf_plodbitoci::Button1Click()
{
    const int broj = ops.appendKind();
    // Zero or less means that no kind was added, so the number box and the focus stay where they
    // were.
    if (broj <= 0)
        return;
    Edit2->setText(QString::number(broj));
    DBEdit1->setFocus();
}

void Tf_plodbitoci::DBEdit1Exit()
{
    ops.sendAll();
}

void Tf_plodbitoci::Edit3Exit()
{
    const QString text = Edit3->text().trimmed();
    // Cleared before the search, so that passing through the box again does not repeat it.
    Edit3->clear();
    data::Dataset& kinds = m_dm2.Qpl_odbitok1;
    // Typing the number of the creditor already set is no change, so no search is made.
    if (text.isEmpty() || !hasRows(kinds) || text == F(kinds, "firma")->asString())
        return;
    ledger::Lookups look(m_dm2.connection(), m_shell.scope(), m_ledger);
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    // pickPartnerHit gets two callbacks: one writes a found firm into the current kind, the other
    // opens the candidates right below the search box. In the second case the choice is completed
    // later by DBGrid7Click.
    const ledger::PartnerHit hit = ledger::pickPartnerHit(
        look.barajFirma(text, activ, 0), m_ledger, [this](int firma) { data::putPosted(m_dm2.Qpl_odbitok1, "firma", firma); },
        [this] { showOver(DBGrid7, Edit3->x(), Edit3->y() + Edit3->height(), 460, 549); });
    if (hit.kind == ledger::PartnerHit::None)
        ui::dialogs().message(QStringLiteral("Не постои избор"));
}

void Tf_plodbitoci::DBGrid7Click()
{
    DBGrid7->hide();
    // Writes firma the same way as a direct hit in Edit3Exit, into the kind that is current at the
    // moment of the click.
    if (hasRows(m_ledger.Qnajfir))
        data::putPosted(m_dm2.Qpl_odbitok1, "firma", F(m_ledger.Qnajfir, "firma")->asInteger());
}

void Tf_plodbitoci::DBGrid3DblClick()
{
    ops.takeLoan();
}

void Tf_plodbitoci::DBGrid2Exit()
{
    if (!locked() && hasRows(m_dm2.Qpl_odbitok2) && data::startEdit(m_dm2.Qpl_odbitok2))
        m_dm2.Qpl_odbitok2.post();
    // Stands outside the condition on purpose of order: the row is posted first and then sent. It
    // also runs when the month is locked or the grid is empty, since changes to the kind may be
    // waiting too.
    ops.sendAll();
}

void Tf_plodbitoci::Button4Click()
{
    const data::Session s = m_shell.scope();
    // Builds the key of the payroll to read from: knig 1, client 25, year 2024, month "03" and
    // mark "1" give "1#25#2024#031". Month and mark have no separator between them, so the month
    // has to be typed with both digits, the form in which open() copies it from the header.
    const QString vrska = QStringLiteral("%1#%2#%3#%4%5")
                              .arg(s.knig)
                              .arg(s.client)
                              .arg(Edit4->text().trimmed(), Edit5->text().trimmed(), Edit6->text().trimmed());
    const int filled = ops.fillFromPayroll(vrska, CheckBox1->isChecked());
    // The status bar shows only the number that fillFromPayroll returned.
    StatusBar1->showMessage(QString::number(filled));
}

void Tf_plodbitoci::Label12Click()
{
    // Stopping and reactivating are one operation with a flag; Label13Click passes the opposite
    // value.
    ops.setLoanFinished(true);
}

void Tf_plodbitoci::Label13Click()
{
    ops.setLoanFinished(false);
}

void Tf_plodbitoci::Label9Click()
{
    // Each returned line gets its own dialog. An empty result shows nothing.
    for (const QString& line : ops.rowsWithoutPay())
        ui::dialogs().message(line);
}

void Tf_plodbitoci::Button3Click()
{
    const data::Dataset& kinds = m_dm2.Qpl_odbitok1;
    if (!hasRows(kinds))
        return;
    // The list has to be opened for this kind before it is bound to the report; otherwise the
    // print would carry the rows of the list opened last.
    ops.openList(F(kinds, "vrska2")->asString());
    report::Report rep =
        report::Report::fromFile(report::Layout::filePath(QStringLiteral("payroll/frxRQpla_odbitok.xml")));
    report::bindDataset(rep, QStringLiteral("Qplodb2"), ops.Qplodb2);
    rep.setVariable(QStringLiteral("klient"), m_shell.scope().clientName);
    rep.setVariable(QStringLiteral("godmes"), data::text(m_dm2.Qplata1, "godmes"));
    // The field names serve as the report's variable names too, so a change here has to be matched
    // in the layout.
    for (const char* name : {"broj", "opis", "firma", "fir_ime"})
        rep.setVariable(QLatin1String(name), F(kinds, name)->asString());
    shell::openPreview(rep.prepare(), QStringLiteral("frxRQpla_odbitok"));
}

QString Tf_plodbitoci::Label11Click()
{
    const data::Dataset& kinds = m_dm2.Qpl_odbitok1;
    // Without a current kind no workbook is written and the path comes back empty.
    if (!hasRows(kinds))
        return {};
    ops.openList(F(kinds, "vrska2")->asString());
    office::Workbook wb;
    office::Sheet& s = wb.sheet();
    s.setValue(1, 1, QStringLiteral("Задршки на плата"));
    s.setValue(1, 3, data::text(m_dm2.Qplata1, "godmes"));
    s.setValue(2, 1, QStringLiteral("Број"));
    s.setValue(2, 2, F(kinds, "broj")->asInteger());
    s.setValue(3, 1, QStringLiteral("Фирма"));
    s.setValue(3, 2, F(kinds, "firma")->asInteger());
    s.setValue(3, 3, F(kinds, "fir_ime")->asString());
    s.setValue(4, 1, QStringLiteral("Опис"));
    s.setValue(4, 2, F(kinds, "opis")->asString());
    const QStringList heads{QStringLiteral("Код"),          QStringLiteral("Име"),    QStringLiteral("Презиме"),
                            QStringLiteral("Матичен број"), QStringLiteral("Партија"), QStringLiteral("Опис"),
                            QStringLiteral("Одбиено")};
    // Runs parallel to heads: the loop below counts by heads.size(), so a new heading needs a
    // width here, or the read goes past the end of the array.
    const double widths[] = {8, 15, 20, 15, 20, 20, 10};
    for (int c = 0; c < heads.size(); ++c) {
        // Sheet rows and columns count from 1, hence c + 1: the first heading goes to column 1
        // with width 8.
        s.cell(6, c + 1).setValue(heads[c]).setBold();
        s.setColumnWidth(c + 1, widths[c]);
    }
    // Rows 1 to 4 hold the heading data, row 5 stays blank and row 6 has the column titles, so the
    // employees start at row 7.
    int r = 7;
    data::Dataset& list = ops.Qplodb2;
    // Walks the list with its own cursor and leaves it at the end; r advances together with the
    // record.
    for (list.first(); !list.eof(); list.next(), ++r) {
        s.setValue(r, 1, F(list, "sifra")->asInteger());
        s.setValue(r, 2, F(list, "ime")->asString());
        s.setValue(r, 3, F(list, "prezime")->asString());
        // Numbers kept as the text they are.
        s.setValue(r, 4, F(list, "mbroj")->asString());
        s.setValue(r, 5, F(list, "partija")->asString());
        s.setValue(r, 6, F(list, "opis")->asString());
        // The amount goes in as a number, unlike the text columns before it, so that it can be
        // summed in the sheet.
        s.setValue(r, 7, F(list, "iznos")->asCurrency().toDouble());
    }
    return wb.saveToTemp(QStringLiteral("Zadrski.xlsx"));
}

} // namespace kovra::payroll
