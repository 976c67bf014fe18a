/*
 * Lays the window out over two datasets that Dm2Payroll shares with other windows, the allowance
 * kinds (Qpl_dodatok1) and the employees' amounts (Qpl_dodatok2). A click passes through run,
 * reads an input box where the operation needs a number, and hands the work to ops, which sends
 * its progress text back to the status bar. FormShow opens the datasets, and showOn then moves
 * them to a wanted kind and employee.
 */
#include "payroll/f_pldodatoci.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "payroll/employee_search.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

namespace kovra::payroll {

Tf_pldodatoci* f_pldodatoci = nullptr;

using data::F;
using data::hasRows;

// ops is declared before m_shell and m_dm2 and so is initialised first; it takes the constructor's
// arguments because the members are not yet set at that point.
Tf_pldodatoci::Tf_pldodatoci(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), ops(dm2, shell), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_pldodatoci"));
    setCaption(QStringLiteral("Додатоци"));

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm2.DQpl_dodatok1);
    DBGrid1->addColumns({{"broj", "Број", 45}, {"opis", "Опис", 220}, {"vkupno", "Вкупно", 90, true, "#,##0"}});
    DBGrid1->setMaximumWidth(400);
    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_dm2.DQpl_dodatok2);
    DBGrid2->addColumns({{"sifra", "Шифра", 50},
                         {"ime", "Име", 100, true},
                         {"prezime", "Презиме", 120, true},
                         {"brpri", "3.30", 35},
                         {"cas", "час/кол", 70, false, "#,##0.00"},
                         {"cena", "Цена", 80, false, "#,##0.00"},
                         {"iznos0", "Дополни до", 90, false, "#,##0"},
                         {"iznos", "Износ", 90, false, "#,##0"}});
    Button1 = create<QPushButton>("Button1", QStringLiteral("+1"));
    Button1->setMaximumWidth(36);
    DBEdit1 = create<ui::DBEdit>("DBEdit1");
    DBEdit1->setDataSource(&m_dm2.DQpl_dodatok1);
    DBEdit1->setDataField(QStringLiteral("f1"));
    DBEdit1->setPostOnExit(true);
    DBEdit1->setMaximumWidth(50);
    DBCheckBox1 = create<ui::DBCheckBox>("DBCheckBox1", QStringLiteral("Во минат труд"));
    DBCheckBox1->setDataSource(&m_dm2.DQpl_dodatok1);
    DBCheckBox1->setDataField(QStringLiteral("vostaz"));
    DBCheckBox1->onClick = [this] { run([this] { DBCheckBox1MouseUp(); }); };

    // The search is made after DBGrid2 because it is given that grid and its dataset. It returns
    // the text box and the grid of hits, which go into the layout and the members here, and it
    // calls ops.amountOf with the code of an employee.
    const EmployeeSearch search = makeEmployeeSearch(*this, "Edit1", "DBGrid4", m_dm2, m_dm2.Qpl_dodatok2, DBGrid2, 453,
                                                     [this](int sifra) { return ops.amountOf(sifra); });
    Edit1 = search.box;
    DBGrid4 = search.hits;

    Button2 = create<QPushButton>("Button2", QStringLiteral("Додаток (бр.20) на реализација"));
    Edit2 = create<QLineEdit>("Edit2", QStringLiteral("60"));
    Edit2->setMaximumWidth(60);
    Button3 = create<QPushButton>("Button3", QStringLiteral("Дополнување (бр.21) до минимална плата"));
    Button4 = create<QPushButton>("Button4", QStringLiteral("Пополни со Редовност"));
    Button4->setToolTip(
        QStringLiteral("Пополнува за тие што ги имаат сите работни часови. Боледувања и неплатени се изоставени."));
    Edit3 = create<QLineEdit>("Edit3", QStringLiteral("0"));
    Edit3->setMaximumWidth(80);
    Button8 = create<QPushButton>("Button8", QStringLiteral("Редовност според часовите"));
    Button8->setToolTip(
        QStringLiteral("Пополнува пропорционално според работните часови. Отсуствата ја намалуват вредноста."));
    Button6 = create<QPushButton>("Button6", QStringLiteral("за 1"));
    Button5 = create<QPushButton>("Button5", QStringLiteral("Разлика"));
    Button5->setToolTip(QStringLiteral("Пресметај разлика до референтната вредност"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Корекција според работни часови"));
    CheckBox1->setChecked(true);
    Button7 = create<QPushButton>("Button7", QStringLiteral("% +"));
    // A label given an empty click function stays a plain label, as Label8 does; the others become
    // commands whose click goes through run like a button's.
    auto command = [this](const char* name, const QString& text, std::function<void()> click) {
        ui::ClickLabel* l = create<ui::ClickLabel>(name, text);
        return click ? ui::asCommand(l, {}, [this, click] { run(click); }) : l;
    };
    Label6 = command("Label6", QStringLiteral("Превземи договорна нето плата"), [this] { Label6Click(); });
    Label7 = command("Label7", QStringLiteral("Пополни со %1 од бодови по редовни часови"), [this] { Label7Click(); });
    Label8 = command("Label8", QStringLiteral("Пополни со %2 од бодови по ноќни часови"), {});
    Label9 = command("Label9", QStringLiteral("Нормализирај додаток за боледување"), [this] { Label9Click(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Pending events are processed after each message so that the text is painted while a bulk
    // operation still holds the thread. User input is left out, so a second click cannot start
    // another operation in the middle of the first.
    ops.status = [this](const QString& code) {
        StatusBar1->showMessage(code);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    ui::onClick(Button1, [this] { run([this] { Button1Click(); }); });
    ui::onClick(Button2, [this] { run([this] { Button2Click(); }); });
    ui::onClick(Button4, [this] { run([this] { Button4Click(); }); });
    ui::onClick(Button8, [this] { run([this] { Button8Click(); }); });
    ui::onClick(Button6, [this] { run([this] { Button6Click(); }); });
    ui::onClick(Button5, [this] { run([this] { Button5Click(); }); });
    ui::onClick(Button7, [this] { run([this] { Button7Click(); }); });
    // Button5 is enabled and disabled from the data module through this callback; nothing else in
    // the window changes that state.
    m_dm2.razlikaEnabled = [this](bool on) { Button5->setEnabled(on); };

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    ui::Box left = top.column();
    left.add(create<QLabel>("Label1", QStringLiteral("Листа на додатоци")));
    left.row().add(Button1).labelled(QStringLiteral("F1 колона"), DBEdit1).add(DBCheckBox1).stretch();
    left.add(DBGrid1, 1);
    ui::Box right = top.column(1);
    right.row().add(create<QLabel>("Label2", QStringLiteral("Лица на кои се доделува додаток"))).stretch().add(Edit1);
    right.add(DBGrid2, 1);
    QGroupBox* bulk = create<QGroupBox>("GroupBox1", QStringLiteral("Пополнување"));
    ui::Box panel = form.panel(bulk);
    panel.row().add(Button2).add(Edit2).add(create<QLabel>("Label3", QStringLiteral("ден. * m3"))).stretch().add(Button3);
    panel.row().add(Edit3).add(Button4).add(Button8).stretch().add(Button7);
    panel.row().add(Button6).add(Button5).add(CheckBox1).stretch();
    panel.row().add(Label6).add(Label7).add(Label8).add(Label9).stretch();
    form.add(StatusBar1);
    resize(1000, 620);
}

// The buttons, the check box and the command labels all reach their operations through this one
// call to ui::guard, so a new command should be connected the same way.
void Tf_pldodatoci::run(const std::function<void()>& operation)
{
    ui::guard(operation);
}

// A decimal comma is accepted by turning it into a point, so "12,5" is read as 12.5. An empty box
// gives a default Currency without a message, while unreadable text gives a message and no value,
// on which the callers do nothing.
std::optional<Currency> Tf_pldodatoci::boxNumber(QLineEdit* box, const QString& label)
{
    QString t = box->text().trimmed();
    if (t.isEmpty())
        return Currency();
    t.replace(u',', u'.');
    bool ok = false;
    const Currency v = Currency::fromString(t, &ok);
    if (!ok) {
        ui::dialogs().message(QStringLiteral("„%1“: \"%2\" не е број").arg(label, box->text().trimmed()));
        return std::nullopt;
    }
    return v;
}

// A dataset that is already open is left alone, so showing the window again does not open it a
// second time.
void Tf_pldodatoci::FormShow()
{
    for (data::Query* q : {&m_dm2.Qpl_dodatok1, &m_dm2.Qpl_dodatok2})
        if (!q->isActive())
            q->open();
}

void Tf_pldodatoci::FormActivate()
{
    translate();
}

// The employee is looked for only after the kind was found, since the amounts belong to the
// current kind. With broj 0 or an unknown kind the window just comes to the front and csifra is
// ignored.
void Tf_pldodatoci::showOn(int broj, const QString& csifra)
{
    showNormal();
    raise();
    if (broj > 0 && m_dm2.Qpl_dodatok1.locate(QStringLiteral("broj"), broj) && !csifra.isEmpty())
        m_dm2.Qpl_dodatok2.locate(QStringLiteral("csifra"), csifra);
}

// Focus moves to the list only when appendKind returns a positive number; otherwise it stays where
// it was.
void Tf_pldodatoci::Button1Click()
{
    if (ops.appendKind() > 0)
        DBGrid1->setFocus();
}

// Focus is taken off the check box before the amounts are posted again; keep this order.
void Tf_pldodatoci::DBCheckBox1MouseUp()
{
    DBEdit1->setFocus();
    ops.repostAmounts();
}

// The condition tests whether a number could be read, not its size, so an entered 0 still runs the
// operation and only unreadable text stops it.
void Tf_pldodatoci::Button2Click()
{
    if (const auto price = boxNumber(Edit2, QStringLiteral("ден. * m3")))
        ops.realisationBonus(*price);
}

void Tf_pldodatoci::Button4Click()
{
    if (const auto n = boxNumber(Edit3, Button4->text()))
        ops.regularity(*n);
}

// Edit3 serves this button and Button4; each passes its own caption, so the message about a bad
// number names the command that was pressed.
void Tf_pldodatoci::Button8Click()
{
    if (const auto n = boxNumber(Edit3, Button8->text()))
        ops.regularityByHours(*n);
}

void Tf_pldodatoci::Button6Click()
{
    ops.topUp(CheckBox1->isChecked());
}

// CheckBox1 is read at the moment of the click and steers both this operation and the one of
// Button6.
void Tf_pldodatoci::Button5Click()
{
    ops.topUpAll(CheckBox1->isChecked());
}

void Tf_pldodatoci::Button7Click()
{
    ops.percentAmounts();
}

void Tf_pldodatoci::Label6Click()
{
    ops.contractNetTargets();
}

void Tf_pldodatoci::Label7Click()
{
    ops.firstPercent();
}

void Tf_pldodatoci::Label9Click()
{
    ops.normaliseSickLeave();
}

} // namespace kovra::payroll
