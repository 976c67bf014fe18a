// The payroll window's monthly lists (for signature, contributions, the
// summary statement, the cumulative overviews and the declaration) and the
// labour statistics; payroll reports does the work through the hooks.

#include "payroll/f_plati.h"

#include "ui/commandlabel.h"

namespace kovra::payroll {

// Lays out the controls for six payroll lists and the labour statistics, and turns each click into
// a call of a hook. Six handlers go through list(), which hands onPayrollList a number from 0 to 5
// and the state of CheckBox9; Button13Click calls onTrud1 instead. Both hooks are looked up at the
// click, so they may be set after buildLists has run, and an unset one makes the click do nothing.
void Tf_plati::buildLists(ui::Box row)
{
    Button1 = create<QPushButton>("Button1", QStringLiteral("За потпис"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button2 = create<QPushButton>("Button2", QStringLiteral("Придонеси"));
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    CheckBox9 = create<QCheckBox>("CheckBox9", QStringLiteral("во Excel"));
    Label77 = ui::asCommand(create<ui::ClickLabel>("Label77", QStringLiteral("Збирма пресметка за исплата на плата")), {},
                            [this] { Label77Click(); });
    Image13 = ui::asCommand(create<ui::ClickLabel>("Image13", QStringLiteral("Кумулатив")),
                            QStringLiteral("Кумулативен преглед"), [this] { Image13Click(); });
    Image16 = ui::asCommand(create<ui::ClickLabel>("Image16", QStringLiteral("Кумулатив по един.")),
                            QStringLiteral("Кумулативен преглед"), [this] { Image16Click(); });
    Image17 = ui::asCommand(create<ui::ClickLabel>("Image17", QStringLiteral("Декларација")),
                            QStringLiteral("Декларација"), [this] { Image17Click(); });
    Button13 = create<QPushButton>("Button13", QStringLiteral("Статистика ТРУД1"));
    Button13->setToolTip(QStringLiteral("Преглед за статистика (податоци од плата и кадровска)"));
    connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
    RadioTrud1 = create<QRadioButton>("RadioTrud1", QStringLiteral("Скратен во Excel"));
    RadioTrud2 = create<QRadioButton>("RadioTrud2", QStringLiteral("Проширен PDF"));
    // One of the two is chosen from the start; unless the operator changes it, onTrud1 gets false.
    RadioTrud1->setChecked(true);
    row.add(Button1)
        .add(Button2)
        .add(CheckBox9)
        .add(Label77)
        .add(Image13)
        .add(Image16)
        .add(Image17)
        .stretch()
        .add(Button13)
        .add(RadioTrud1)
        .add(RadioTrud2);
}

namespace {

// The number alone tells the six lists apart, so it must agree with the numbering given at
// onPayrollList: Label77 with the box ticked calls the hook with (2, true).
void list(Tf_plati& w, int which)
{
    if (w.onPayrollList)
        w.onPayrollList(which, w.CheckBox9->isChecked());
}

} // namespace

void Tf_plati::Button1Click()
{
    run([this] { list(*this, 0); });
}

void Tf_plati::Button2Click()
{
    run([this] { list(*this, 1); });
}

void Tf_plati::Label77Click()
{
    run([this] { list(*this, 2); });
}

void Tf_plati::Image13Click()
{
    run([this] { list(*this, 3); });
}

void Tf_plati::Image16Click()
{
    run([this] { list(*this, 4); });
}

void Tf_plati::Image17Click()
{
    run([this] { list(*this, 5); });
}

void Tf_plati::Button13Click()
{
    run([this] {
        // Only RadioTrud2 is read, so the shortened form is simply the case where it is not
        // checked.
        if (onTrud1)
            onTrud1(RadioTrud2->isChecked());
    });
}

} // namespace kovra::payroll
