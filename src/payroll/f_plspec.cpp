/*
 * Splits one employee's month into regular, firm-paid and fund-paid hours and has SpecialCase
 * recalculate the pay row from them. Hours reach the three hours boxes either typed or worked out
 * from the six day boxes, and a change there refreshes the total and the remainder. The command
 * button gathers the boxes into a SpecialInput, passes it on and closes the window. m_filling is
 * the shared switch that keeps values set by the program from starting the change rules of the
 * hours and day boxes.
 */
#include "payroll/f_plspec.h"

#include "data/fields.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/layout.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>

#include <algorithm>

namespace kovra::payroll {

Tf_plspec* f_plspec = nullptr;

using data::amount;
using data::hasRows;

// special is built from the constructor's parameters, not from m_dm2: it is declared before the
// reference members, so it is initialised before them.
Tf_plspec::Tf_plspec(shell::Dm1Shell& shell, Dm2Payroll& dm2, Dm2LaterPayroll& later, AllowanceOps& allowances,
                     QWidget* parent)
    : ui::Form(parent), special(dm2, later, allowances), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_plspec"));
    setCaption(QStringLiteral("Специјален случај"));
    auto box = [this](const char* name, const QString& text = {}) {
        QLineEdit* e = create<QLineEdit>(name, text);
        e->setMaximumWidth(90);
        return e;
    };
    Edit1 = box("Edit1");
    Edit2 = box("Edit2");
    Edit7 = box("Edit7");
    Edit3 = box("Edit3");
    Edit4 = box("Edit4");
    Edit5 = box("Edit5");
    Edit6 = box("Edit6", QStringLiteral("100"));
    Edit8 = box("Edit8");
    Edit9 = box("Edit9");
    Edit10 = box("Edit10");
    Edit11 = box("Edit11");
    Edit12 = box("Edit12");
    Edit13 = box("Edit13");
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Корегирај \"дополни до\""));
    CheckBox1->setChecked(true);
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Корегирај Додаток"));
    Label8 = create<QLabel>("Label8");
    Label11 = ui::asCommand(create<ui::ClickLabel>("Label11"), QStringLiteral("Ги става часовите во Редовна работа"),
                            [this] { Label11Click(); });
    Label17 = create<QLabel>("Label17");
    Label18 = create<QLabel>("Label18");
    Label19 = create<QLabel>("Label19");
    Label20 = create<QLabel>("Label20");
    Label15 = ui::asCommand(create<ui::ClickLabel>("Label15", QStringLiteral("Од")),
                            QStringLiteral("Ги нулира деновите"), [this] { Label15Click(); });
    Label14 = ui::asCommand(create<ui::ClickLabel>("Label14", QStringLiteral("Plata casovi.xlsx")), {},
                            [this] { run([this] { Label14Click(); }); });
    Button1 = create<QPushButton>("Button1", QStringLiteral("Спроведи"));
    ui::onClick(Button1, [this] { run([this] { Button1Click(); }); });

    // Typing a gross clears the net and the other way round.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit2->setText(QStringLiteral("0")); });
    // textEdited comes only from the user's typing, not from setText, so writing "0" into the
    // opposite box cannot bounce back and clear the box being typed in. The hours in Edit7 belong
    // with the net, so typing there drops the gross as well.
    for (QLineEdit* e : {Edit2, Edit7})
        connect(e, &QLineEdit::textEdited, this, [this] { Edit1->setText(QStringLiteral("0")); });
    // textChanged, unlike textEdited, also follows setText, so hours put in by Label11Click
    // refresh the totals too. den12_smetaj raises m_filling to hold this off while it writes.
    for (QLineEdit* e : {Edit3, Edit4, Edit5})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                run([this] { postavi_casovi(); });
        });
    // Boxes count from 0 here, but den12_smetaj takes 1 to 6, hence b + 1. The index is captured
    // by value because the lambda runs long after the loop has ended.
    for (int b = 0; b < 6; ++b) {
        connect(dayBox(b), &QLineEdit::textChanged, this, [this, b] {
            if (!m_filling)
                run([this, b] { den12_smetaj(b + 1); });
        });
        // QLineEdit has no double-click signal, so eventFilter catches the event for these six
        // boxes.
        dayBox(b)->installEventFilter(this);
    }

    ui::Box form = ui::Box::vertical(this);
    form.add(create<QLabel>("Label1", QStringLiteral("Помош при распределба на боледувања")));
    form.row().labelled(QStringLiteral("Бруто ако нема боледување"), Edit1)
        .labelled(QStringLiteral("или Нето ако нема боледување"), Edit2)
        .labelled(QStringLiteral("За часови"), Edit7).stretch();
    QGroupBox* hours = create<QGroupBox>("GroupBox1", QStringLiteral("Часови"));
    ui::Box panel = form.panel(hours);
    panel.row().add(Label15).stretch().add(create<QLabel>("Label16", QStringLiteral("До")));
    panel.row().labelled(QStringLiteral("Редовна работа"), Edit3).add(Edit8).add(Edit9).add(Label17).stretch();
    panel.row().labelled(QStringLiteral("Болед. плаќа фирма"), Edit4).add(Edit10).add(Edit11).add(Label18)
        .labelled(QStringLiteral("%"), Edit6).stretch();
    panel.row().labelled(QStringLiteral("Плаќа фонд"), Edit5).add(Edit12).add(Edit13).add(Label19).stretch();
    panel.row().labelled(QStringLiteral("Вкупно часови"), Label8).labelled(QStringLiteral("Разл."), Label11)
        .labelled(QStringLiteral("Вкупно ден"), Label20).stretch();
    form.row().add(CheckBox1).add(CheckBox2).stretch();
    form.row().add(Label14).stretch().add(Button1);
    resize(640, 380);
}

void Tf_plspec::run(const std::function<void()>& operation)
{
    ui::guard(operation);
}

QLineEdit* Tf_plspec::dayBox(int box) const
{
    QLineEdit* boxes[] = {Edit8, Edit9, Edit10, Edit11, Edit12, Edit13};
    return boxes[box];
}

// Empty or non-numeric text gives 0, which den12_smetaj reads as a missing end of the range.
int Tf_plspec::dayOf(int box) const
{
    return dayBox(box)->text().trimmed().toInt();
}

int Tf_plspec::denovi() const
{
    const auto m = m_dm2.month();
    return m ? m->denovi : 0;
}

void Tf_plspec::FormActivate()
{
    translate();
    // Checked again on each activation, so the command appears once the workbook has been put in
    // place.
    Label14->setVisible(QFileInfo::exists(Dm2Payroll::hoursWorkbook()));
}

// With no pay row the boxes keep their earlier contents, and the window is shown all the same.
void Tf_plspec::openOnRow()
{
    const data::Dataset& row = m_dm2.Qplata2;
    if (hasRows(row)) {
        m_filling = true;
        Edit2->setText(amount(row, "plata_ef").toString(0));
        Edit7->setText(amount(row, "cas_r").toString(0));
        // setText does not raise textEdited, so the rule that clears the gross does not run here
        // and the gross is zeroed explicitly.
        Edit1->setText(QStringLiteral("0"));
        m_filling = false;
    }
    showNormal();
    raise();
}

SpecialInput Tf_plspec::input() const
{
    SpecialInput in;
    in.gross = SpecialCase::readBox(Edit1->text(), QStringLiteral("Бруто ако нема боледување"));
    in.net = SpecialCase::readBox(Edit2->text(), QStringLiteral("Нето ако нема боледување"));
    const auto m = m_dm2.month();
    // The condition groups as (Edit7 empty and a month present). With casovi at 176, an empty box
    // gives 176 and a typed 160 gives 160; an empty box without a month still goes through
    // readBox.
    in.forHours = Edit7->text().trimmed().isEmpty() && m ? m->casovi
                                                         : SpecialCase::readBox(Edit7->text(), QStringLiteral("За часови"));
    in.regular = SpecialCase::readBox(Edit3->text(), QStringLiteral("Редовна работа"));
    in.firm = SpecialCase::readBox(Edit4->text(), QStringLiteral("Болед. плаќа фирма"));
    in.fund = SpecialCase::readBox(Edit5->text(), QStringLiteral("Плаќа фонд"));
    in.percent = SpecialCase::readBox(Edit6->text(), QStringLiteral("%"));
    in.topUp = CheckBox1->isChecked();
    in.scaleAllowances = CheckBox2->isChecked();
    return in;
}

void Tf_plspec::Presmetaj()
{
    special.Presmetaj(input());
}

// If Presmetaj throws, close is not reached and the window stays open with what was typed.
void Tf_plspec::Button1Click()
{
    Presmetaj();
    close();
}

// Only the three hours fields are filled in, as the sum and the remainder are all that is wanted.
// Hours of 120, 40 and 16 show 176 in Label8.
void Tf_plspec::postavi_casovi()
{
    SpecialInput in;
    in.regular = SpecialCase::readBox(Edit3->text(), QStringLiteral("Редовна работа"));
    in.firm = SpecialCase::readBox(Edit4->text(), QStringLiteral("Болед. плаќа фирма"));
    in.fund = SpecialCase::readBox(Edit5->text(), QStringLiteral("Плаќа фонд"));
    Label8->setText((in.regular + in.firm + in.fund).toString(0));
    Label11->setText(special.rest(in).toString(0));
}

void Tf_plspec::Label11Click()
{
    // Changing the text raises textChanged, so postavi_casovi then refreshes the total and the
    // remainder by itself.
    Edit3->setText(Label11->text());
}

void Tf_plspec::den12_smetaj(int pair)
{
    // Integer division brings both boxes of a pair to the even one: pair 3 and pair 4 both give 2,
    // that is Edit10 with Edit11. p is then 1, which selects Edit4 and Label18.
    const int from = (pair - 1) / 2 * 2;   // the pair's "from" box
    // The flag tells dayRange which end was just changed: true for an odd pair number, the "from"
    // box. The returned range is used for the hours but is not written back to the day boxes.
    const DayRange r = SpecialCase::dayRange(dayOf(from), dayOf(from + 1), pair % 2 == 1, denovi());
    // Holds back the hours box's own change rule, so the totals are worked out once, by the call
    // at the end, after the day labels are set.
    m_filling = true;
    QLineEdit* hours[] = {Edit3, Edit4, Edit5};
    QLabel* days[] = {Label17, Label18, Label19};
    const int p = from / 2;
    if (r.from != 0 && r.to != 0)
        hours[p]->setText(special.hoursOf(r.from, r.to).toString(0));
    else
        hours[p]->setText(QStringLiteral("0"));
    days[p]->setText(QString::number(r.days));
    // The sum is read back from the labels; one that is still empty counts as 0.
    Label20->setText(QString::number(Label17->text().toInt() + Label18->text().toInt() + Label19->text().toInt()));
    m_filling = false;
    postavi_casovi();
}

// A "from" box continues after the latest end day in the other two pairs and runs to the month's
// end. With other ends of 10 and 0 in a month of 30 days, the pair becomes 11 to 30. A "to" box
// just gets the last day.
void Tf_plspec::dayBoxDblClick(int box)
{
    const int n = denovi();
    if (box % 2 == 0) {
        int last = 0;
        for (int other = 1; other < 6; other += 2)
            if (other != box + 1)
                last = std::max(last, dayOf(other));
        // Each setText that changes the text runs den12_smetaj, so the pair is first worked out
        // with its old end and then again with the new one.
        dayBox(box)->setText(QString::number(last + 1));
        dayBox(box + 1)->setText(QString::number(n));
        dayBox(box + 1)->setFocus();
    } else {
        dayBox(box)->setText(QString::number(n));
    }
}

bool Tf_plspec::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int b = 0; b < 6; ++b)
            if (watched == dayBox(b)) {
                run([this, b] { dayBoxDblClick(b); });
                // Returning true consumes the double click, so the line edit does not also select
                // the word under it.
                return true;
            }
    return ui::Form::eventFilter(watched, event);
}

// The hours are not cleared here: each day box whose text changes runs den12_smetaj, which
// recalculates its pair and the totals.
void Tf_plspec::Label15Click()
{
    for (int b = 0; b < 6; ++b)
        dayBox(b)->setText(QStringLiteral("0"));
}

void Tf_plspec::Label14Click()
{
    special.importWorkbook(Dm2Payroll::hoursWorkbook(), m_shell.wholeDocument());
    close();
}

} // namespace kovra::payroll
