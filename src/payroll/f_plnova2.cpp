/*
 * Forms a new payroll month from an existing one, or deletes a whole month, by handing the text of
 * seven boxes to Dm2LaterPayroll. fillFrom and Label7Click preset the boxes; the two button
 * handlers then read years and months through yearBox and monthOf, which tell the user about a bad
 * entry themselves and return nothing. A handler therefore only has to stop when a value is
 * absent, and m_later is asked to change anything only after the years and months have passed.
 */
#include "payroll/f_plnova2.h"

#include "core/errors.h"
#include "payroll/dm2_later.h"
#include "payroll/f_plnova.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <tuple>

namespace kovra::payroll {

Tf_plnova2* f_plnova2 = nullptr;

std::optional<QString> monthBox(const QString& text)
{
    bool ok = false;
    const int month = text.trimmed().toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return std::nullopt;
    // Width 2 in base 10 with "0" as filler: " 3" gives "03" and "012" gives "12".
    return QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

Tf_plnova2::Tf_plnova2(Dm2LaterPayroll& later, QWidget* parent) : ui::Form(parent), m_later(later)
{
    setObjectName(QStringLiteral("f_plnova2"));
    setCaption(QStringLiteral("Манипулации со плата"));
    // tuple_cat with a single argument turns the tuple-like result of makeMonthBoxes into a
    // std::tuple, which std::tie can take. A result with other than seven boxes would not compile.
    std::tie(Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7) = std::tuple_cat(makeMonthBoxes(*this));
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("Пресметка"));
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Празна"));
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("стар мпин"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Одбитоци"));
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Додатоци"));
    CheckBox7 = create<QCheckBox>("CheckBox7", QStringLiteral("1 враб.103"));
    CheckBox2->setChecked(true);
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Формирај нов месец со подататоците  од претходниот"));
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Бриши цела пресметка за месец"));
    Label7 = ui::asCommand(create<ui::ClickLabel>("Label7", QStringLiteral("/123")),
                           QStringLiteral("Корекција 103 за истиот месец"), [this] { Label7Click(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.row()
        .labelled(QStringLiteral("Година"), Edit1)
        .labelled(QStringLiteral("Месец"), Edit2)
        .labelled(QStringLiteral("+"), Edit3)
        .add(Label7)
        .stretch();
    form.row()
        .labelled(QStringLiteral("Нова година"), Edit4)
        .labelled(QStringLiteral("месец"), Edit5)
        .labelled(QStringLiteral("+"), Edit6)
        .labelled(QStringLiteral("Обврска"), Edit7)
        .stretch();
    form.row().add(CheckBox2).add(CheckBox1).add(CheckBox5).stretch();
    form.row().add(CheckBox3).add(CheckBox4).add(CheckBox7).stretch();
    form.add(BitBtn2).add(BitBtn1).stretch().add(StatusBar1);

    ui::onClick(BitBtn2, [this] { BitBtn2Click(); });
    ui::onClick(BitBtn1, [this] { BitBtn1Click(); });
    ui::onExit(Edit5, [this] { Edit5Exit(); });
}

void Tf_plnova2::fillFrom(int year, const QString& mes, const QString& kroz, const QString& obvrska)
{
    Edit1->setText(QString::number(year));
    Edit2->setText(mes);
    Edit3->setText(kroz);
    Edit7->setText(obvrska);
    const NextMonth next = nextMonth(year, mes);
    Edit4->setText(QString::number(next.year));
    Edit5->setText(next.mes);
    Edit6->setText(kroz);
    StatusBar1->clearMessage();
}

// Presets the target boxes only; nothing is formed until BitBtn2 is pressed. The source boxes and
// the check boxes keep their state.
void Tf_plnova2::Label7Click()
{
    Edit4->setText(Edit1->text());
    Edit5->setText(Edit2->text());
    Edit6->setText(QStringLiteral("1"));
    Edit7->setText(QStringLiteral("103"));
}

void Tf_plnova2::Edit5Exit()
{
    // A convenience for the eye, since BitBtn2Click passes the box through monthBox again: " 9" is
    // two characters long and left alone here, yet still ends as "09". An empty box stays empty.
    if (Edit5->text().size() == 1)
        Edit5->setText(u'0' + Edit5->text());
}

// A year box: a number, and where the operation needs it a payroll year
// (a source month in a year without parameters is only missing).
std::optional<int> Tf_plnova2::yearBox(QLineEdit* box, bool payrollYear)
{
    bool ok = false;
    const int year = box->text().trimmed().toInt(&ok);
    // The short circuit asks m_later about the year only for a positive number and only when
    // payrollYear is set. Text that is no number, zero, a negative year and an undefined payroll
    // year all end in the same message.
    if (ok && year > 0 && (!payrollYear || m_later.payrollYear(year)))
        return year;
    ui::dialogs().message(QStringLiteral("Не постои дефинирана година."));
    return std::nullopt;
}

std::optional<QString> Tf_plnova2::monthOf(QLineEdit* box)
{
    const auto mes = monthBox(box->text());
    if (!mes)
        ui::dialogs().message(QStringLiteral("Месецот мора да биде број од 1 до 12: \"%1\"").arg(box->text()));
    return mes;
}

void Tf_plnova2::BitBtn1Click()
{
    const auto year = yearBox(Edit1, true);
    // mes can hold a value only if year does, so the single test below covers both dereferences in
    // the deleteMonth call.
    const auto mes = year ? monthOf(Edit2) : std::nullopt;
    if (!mes)
        return;
    Dm2Payroll::DeleteResult result = Dm2Payroll::DeleteResult::NotFound;
    try {
        result = m_later.deleteMonth(*year, *mes, Edit3->text());
    } catch (const core::KovraError& e) {
        // A KovraError brings its own text for the user; other exceptions go to reportException.
        // Both ways leave the window open.
        ui::dialogs().warning(e.text());
        return;
    } catch (const std::exception& e) {
        ui::reportException(e);
        return;
    }
    if (deleteTold(result, StatusBar1))
        close();
}

void Tf_plnova2::BitBtn2Click()
{
    Dm2LaterPayroll::NewMonth m;
    // Each box is read only if the one before it passed, so the user gets one message at a time
    // and a filled mes proves the other three values. The source year need not be a payroll year,
    // the new year must be one.
    const auto sourceYear = yearBox(Edit1, false);
    const auto sourceMes = sourceYear ? monthOf(Edit2) : std::nullopt;
    const auto year = sourceMes ? yearBox(Edit4, true) : std::nullopt;
    const auto mes = year ? monthOf(Edit5) : std::nullopt;
    if (!mes)
        return;
    m.sourceYear = *sourceYear;
    m.sourceMes = *sourceMes;
    m.sourceKroz = Edit3->text();
    m.year = *year;
    m.mes = *mes;
    m.kroz = Edit6->text();
    m.obvrska = Edit7->text();
    m.calculation = CheckBox2->isChecked();
    m.empty = CheckBox1->isChecked();
    m.firstGeneration = CheckBox5->isChecked();
    try {
        newMonthTold(m_later.formMonth(m));
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    } catch (const std::exception& e) {
        ui::reportException(e);
        return;
    }
    // Reached for whatever result formMonth returns, since newMonthTold has reported it by then.
    // After an exception the catch blocks return first and the boxes stay as typed.
    close();
}

void Tf_plnova2::FormActivate()
{
    translate();
}

} // namespace kovra::payroll
