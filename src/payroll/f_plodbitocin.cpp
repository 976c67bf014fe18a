/*
 * Edits the deductions of the later payroll on the queries of Dm2LaterPayroll: the kinds, the
 * employees' rows of a kind and the unpaid loans shown below them. The window keeps little logic
 * of its own. Fields of a kind are posted when their box is left or their mark is clicked, while
 * adding or deleting a kind, setting the creditor and finishing a series are calls into m_later.
 * FormShow opens the two main queries before it asks for the series, so showOn has to show the
 * window before it can look for a record.
 */
#include "payroll/f_plodbitocin.h"

#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/employee_search.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/yesno.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QGroupBox>
#include <QMouseEvent>


namespace kovra::payroll {

Tf_plodbitocin* f_plodbitocin = nullptr;

using data::amount;
using data::F;
using data::hasRows;

namespace {

// The place of zav, index 8, has to agree with ColZav, by which the drawing callback finds the
// column for its icon.
const ui::ColumnSpec RowColumns[] = {
    {"sifra", "Шифра", 50},
    {"ime", "Име", 100, true},
    {"prezime", "Презиме", 120, true},
    {"partija", "Партија *", 110},
    {"opis", "Опис", 150},
    {"obvrska", "Вк.обврска", 90, false, "#,##0"},
    {"rata", "Рата *", 80, false, "#,##0"},
    {"iznos", "Износ", 90, false, "#,##0"},
    {"zav", "Зав", 40, true},
};

} // namespace

Tf_plodbitocin::Tf_plodbitocin(shell::Dm1Shell& shell, ledger::Dm1Ledger& ledger, Dm2Payroll& dm2,
                               Dm2LaterPayroll& later, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_ledger(ledger), m_dm2(dm2), m_later(later)
{
    setObjectName(QStringLiteral("f_plodbitocin"));
    setCaption(QStringLiteral("Кредити и одбитоци на нето"));

    Label1 = create<QLabel>("Label1");
    QFont heading = Label1->font();
    // Scaled from the label's own size so that the heading follows the application's font: 10
    // points become 13.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading.setBold(true);
    Label1->setFont(heading);
    Label2 = create<QLabel>("Label2");
    Label2->setFont(heading);

    data::DataSource* kinds = &m_later.DQpl_odbitokn1;
    Edit1 = create<QLineEdit>("Edit1");
    // Only displays the number of the current kind. It is written by FormShow, showOn and the
    // deductionNumber hook, not by the user.
    Edit1->setReadOnly(true);
    Edit1->setMaximumWidth(50);
    auto edit = [&](const char* name, const char* field, int width) {
        ui::DBEdit* e = create<ui::DBEdit>(name);
        e->setDataSource(kinds);
        e->setDataField(QLatin1String(field));
        // Leaving the box posts the kind, which is why these edits need no exit handler of their
        // own.
        e->setPostOnExit(true);
        if (width > 0)
            e->setMaximumWidth(width);
        return e;
    };
    DBEdit1 = edit("DBEdit1", "opis", 0);
    DBEdit2 = edit("DBEdit2", "firma", 70);
    DBEdit3 = edit("DBEdit3", "fiks", 100);
    DBEdit4 = edit("DBEdit4", "proc_neto", 70);
    DBText1 = create<ui::DBText>("DBText1");
    DBText1->setDataSource(kinds);
    DBText1->setDataField(QStringLiteral("fir_ime"));
    DBText2 = create<ui::DBText>("DBText2");
    DBText2->setDataSource(kinds);
    DBText2->setDataField(QStringLiteral("vkiznos"));
    DBText2->setFont(heading);
    auto check = [&](const char* name, const QString& text, const char* field) {
        ui::DBCheckBox* c = create<ui::DBCheckBox>(name, text);
        c->setDataSource(kinds);
        c->setDataField(QLatin1String(field));
        // A mark is posted at once and does not wait for the user to move to another record. The
        // test is needed because a click may leave the dataset out of edit mode, with nothing to
        // post.
        c->onClick = [this] {
            data::Dataset& k = m_later.Qpl_odbitokn1;
            if (data::editing(k))
                k.post();
        };
        return c;
    };
    DBCheckBox1 = check("DBCheckBox1", QStringLiteral("Кредит на рати"), "narati");
    DBCheckBox2 = check("DBCheckBox2", QStringLiteral("Збирен налог"), "zbiren");
    DBCheckBox3 = check("DBCheckBox3", QStringLiteral("Синдикат"), "sind");
    DBNavigator1 = create<ui::DBNavigator>("DBNavigator1");
    DBNavigator1->setDataSource(kinds);
    DBNavigator1->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                     ui::DBNavigator::Last, ui::DBNavigator::Delete});
    // A kind goes with its rows, under the whole-document permission.
    DBNavigator1->beforeAction = [this](ui::DBNavigator::Button b, bool& handled) {
        // The four moving buttons fall through to the navigator's own action.
        if (b != ui::DBNavigator::Delete)
            return;
        // Tells the navigator that the action is taken care of, so it does not delete the record
        // itself as well. Deleting stays wholly with deleteKind.
        handled = true;
        m_later.deleteKind();
    };
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    Button1->setToolTip(QStringLiteral("Нов вид на одбиток"));
    Button2 = create<QPushButton>("Button2", QStringLiteral("?"));
    Button2->setToolTip(QStringLiteral("Сите видови на одбитоци во месецот"));
    for (QPushButton* b : {Button1, Button2})
        b->setMaximumWidth(36);
    Edit2 = create<QLineEdit>("Edit2");
    Edit2->setPlaceholderText(QStringLiteral("Барај"));
    Edit2->setMaximumWidth(160);

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_later.DQpl_odbitokn2);
    DBGrid1->addColumns(RowColumns);
    DBGrid1->setImageList(shell::yesNoIcons(this));
    DBGrid1->onDrawCell = [this](int row, int col, ui::CellStyle& s) {
        if (col == ColZav)
            s.image = DBGrid1->valueAt(row, QStringLiteral("zav")).toInt() == 1 ? 1 : 0;
    };
    DBGrid1->onMouseUp = [this](QMouseEvent* e) {
        // A left click without Shift reloads the loans for the row; other clicks leave them alone.
        if (e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
            DBGrid1Click();
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_later.DQpl_odbn3);
    DBGrid2->setReadOnly(true);
    DBGrid2->addColumns({{"partija", "Партија", 110}, {"obvrska", "Вкупна обврска", 100, true, "#,##0"},
                         {"rata", "Рата", 80, true, "#,##0"}, {"iznos", "Одбиено", 90, true, "#,##0"},
                         {"ostatok", "Остаток", 90, true, "#,##0"}});
    DBGrid2->setMaximumHeight(140);

    DBGrid3 = create<ui::DBGrid>("DBGrid3");
    DBGrid3->setDataSource(kinds);
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumns({{"broj", "Број", 45}, {"opis", "Опис", 200}, {"fir_ime", "Фирма", 200},
                         {"vkiznos", "Вкупно", 90, true, "#,##0"}});
    DBGrid3->hide();
    DBGrid3->onTitleClick = [this](int) { DBGrid3->hide(); };
    // Here a click closes the list whether Shift is held or not; the kind clicked is already
    // current through the shared data source.
    DBGrid3->onMouseUp = [this](QMouseEvent*) { DBGrid3->hide(); };

    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_ledger.DQnajfir);
    DBGrid4->setReadOnly(true);
    DBGrid4->addColumns({{"firma", "Фирма", 60}, {"fir_ime", "Име на фирмата", 260}, {"fir_mesto", "Место", 110}});
    DBGrid4->hide();
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };
    DBGrid4->onMouseUp = [this](QMouseEvent* e) {
        // A click below the last row, or on a grid without candidates, leaves the grid open and
        // the creditor unchanged.
        if (!DBGrid4->indexAt(e->position().toPoint()).isValid() || !hasRows(m_ledger.Qnajfir))
            return;
        DBGrid4->hide();
        m_later.setCreditor(F(m_ledger.Qnajfir, "firma")->asInteger());
    };

    // The search works on the rows of Qpl_odbitokn2 and moves within DBGrid1. For the chosen code
    // the callback asks employeeDeduction, so it is m_later that decides which row belongs to the
    // employee.
    const EmployeeSearch search = makeEmployeeSearch(*this, "Edit3", "DBGrid5", m_dm2, m_later.Qpl_odbitokn2, DBGrid1,
                                                     533, [this](int sifra) { return m_later.employeeDeduction(sifra); });
    Edit3 = search.box;
    Edit3->setPlaceholderText(QStringLiteral("Вработен: шифра или име"));
    Edit3->setMaximumWidth(200);
    DBGrid5 = search.hits;

    Button3 = create<QPushButton>("Button3", QStringLiteral("Стопирај кредит на рати"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Реактивирај кредит на рати"));
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    ui::onClick(Button1, [this] { Button1Click(); });
    ui::onClick(Button2, [this] { Button2Click(); });
    // The two buttons share one operation: true stops the loan, false makes it active again.
    ui::onClick(Button3, [this] { finishSeries(true); });
    ui::onClick(Button4, [this] { finishSeries(false); });
    ui::onExit(Edit2, [this] { Edit2Exit(); });
    // Button1Click does not write the number itself, so this hook is the way for m_later to put it
    // into the read-only box.
    m_later.deductionNumber = [this](int broj) { Edit1->setText(QString::number(broj)); };

    QGroupBox* kind = create<QGroupBox>("GroupBox1", QStringLiteral("Вид на одбиток"));
    ui::Box form = ui::Box::vertical(this);
    form.row().add(Label1).stretch().add(Label2);
    ui::Box panel = form.panel(kind);
    panel.row().labelled(QStringLiteral("Број"), Edit1).add(Button1).add(Button2).add(DBNavigator1).stretch()
        .labelled(QStringLiteral("Вкупно"), DBText2);
    panel.row().labelled(QStringLiteral("Опис"), DBEdit1, 1);
    panel.row().labelled(QStringLiteral("* Фирма"), DBEdit2).add(Edit2).add(DBText1, 1);
    panel.row().labelled(QStringLiteral("Фиксен износ"), DBEdit3).labelled(QStringLiteral("Процент од нето"), DBEdit4)
        .stretch().add(DBCheckBox1).add(DBCheckBox2).add(DBCheckBox3);
    form.row().add(Edit3).stretch();
    form.add(DBGrid1, 1);
    form.row().add(create<QLabel>("Label3", QStringLiteral("Неотплатени партии за кредит на корисник"))).stretch()
        .add(Button3).add(Button4);
    form.add(DBGrid2);
    form.add(StatusBar1);
    resize(900, 640);
}

void Tf_plodbitocin::FormShow()
{
    Label1->setText(m_dm2.clients().clientText(QStringLiteral("cl_ime")));
    const data::Dataset& header = m_later.Qplatan1;
    // Year and month with the sequence after a blank; without a month header the label is emptied,
    // so that no earlier month stays on view.
    Label2->setText(hasRows(header) ? F(header, "godmes")->asString() + u' ' + F(header, "kroz")->asString()
                                    : QString());
    // Only a closed query is opened; one already in use keeps its current record.
    for (data::Query* q : {&m_later.Qpl_odbitokn1, &m_later.Qpl_odbitokn2})
        if (!q->isActive())
            q->open();
    const data::Dataset& kinds = m_later.Qpl_odbitokn1;
    Edit1->setText(hasRows(kinds) ? F(kinds, "broj")->asString() : QString());
    // Comes after both queries are open, because the series depend on the kind and row that are
    // current in them.
    m_later.openSeries();
    translate();
}

void Tf_plodbitocin::showOn(int broj, const QString& csifra)
{
    showNormal();
    raise();
    // The employee is sought only once the kind is found. If broj does not exist, the window is
    // still shown, on the kind and row it already had.
    if (m_later.Qpl_odbitokn1.locate(QStringLiteral("broj"), broj)) {
        Edit1->setText(QString::number(broj));
        m_later.Qpl_odbitokn2.locate(QStringLiteral("csifra"), csifra);
    }
}

void Tf_plodbitocin::Button1Click()
{
    // A result of zero or less means that no kind was added, and the focus then stays where it is.
    if (m_later.appendKind() > 0)
        DBEdit1->setFocus();
}

void Tf_plodbitocin::Button2Click()
{
    // Worked out before the test for the open list, so the total is renewed when the list is
    // closed as well as when it is opened.
    StatusBar1->showMessage(QStringLiteral("Вкупно одбитоци: %1").arg(m_later.kindsTotal().toString(0)));
    if (DBGrid3->isVisible()) {
        DBGrid3->hide();
        return;
    }
    showOver(DBGrid3, 20, 60, 560, 526);
}

void Tf_plodbitocin::Edit2Exit()
{
    const QString text = Edit2->text().trimmed();
    // The text is kept in a local copy and the box emptied first, so leaving the box again starts
    // no second search.
    Edit2->clear();
    if (text.isEmpty() || !hasRows(m_later.Qpl_odbitokn1))
        return;
    ledger::Lookups look(m_later.Qpl_odbitokn1.connection(), m_shell.scope(), m_ledger);
    const int activ = ledger::yearListValue(&m_shell, QStringLiteral("activ")).toInt();
    // Both ways of choosing end in setCreditor: a firm found directly through the first callback,
    // a choice among several through DBGrid4, which the second callback opens just under the box.
    ledger::pickPartnerHit(
        look.barajFirma(text, activ, 0), m_ledger, [this](int firma) { m_later.setCreditor(firma); },
        [this] { showOver(DBGrid4, Edit2->x(), Edit2->y() + Edit2->height(), 460, 549); });
}

void Tf_plodbitocin::DBGrid1Click()
{
    const data::Dataset& kinds = m_later.Qpl_odbitokn1;
    // Only a kind paid in instalments has series to show. For other kinds the lower grid is not
    // reloaded, and hasRows keeps narati from being read without a record.
    if (hasRows(kinds) && F(kinds, "narati")->asInteger() == 1)
        m_later.openSeries();
}

void Tf_plodbitocin::finishSeries(bool finished)
{
    m_later.finishSeries(finished);
}

} // namespace kovra::payroll
