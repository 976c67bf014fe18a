/*
 * Collects a source month, a target month and options, and hands them to Dm2Payroll, which
 * creates, deletes or fills the month. openFrom prepares the boxes from the open payroll, and
 * Label7Click turns them into a correction within the same month. BitBtn2Click reads all the
 * boxes, BitBtn1Click only the source ones, and Label8Click none of them. An exception is reported
 * and leaves the dialog open for another try, and closing it calls monthShown so that the payroll
 * window can follow.
 */
#include "payroll/f_plnova.h"

#include "core/errors.h"
#include "payroll/dm2_payroll.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QFileInfo>

#include <tuple>

namespace kovra::payroll {

Tf_plnova* f_plnova = nullptr;

Tf_plnova::Tf_plnova(shell::Dm1Shell& shell, Dm2Payroll& dm2, QWidget* parent)
    : ui::Form(parent), m_shell(shell), m_dm2(dm2)
{
    setObjectName(QStringLiteral("f_plnova"));
    setCaption(QStringLiteral("Манипулации"));
    // tuple_cat turns the array into a tuple of seven that std::tie can take apart. The members
    // get their boxes by position, so the order here must stay that of makeMonthBoxes. It has to
    // run before the layout and the connection below use the boxes.
    std::tie(Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7) = std::tuple_cat(makeMonthBoxes(*this));
    CheckPrazna = create<QCheckBox>("CheckPrazna", QStringLiteral("Празна"));
    CheckPresmetka = create<QCheckBox>("CheckPresmetka", QStringLiteral("Пресметка"));
    CheckZadrski = create<QCheckBox>("CheckZadrski", QStringLiteral("Задршки"));
    CheckDodatok = create<QCheckBox>("CheckDodatok", QStringLiteral("Додаток"));
    CheckNeto103 = create<QCheckBox>("CheckNeto103", QStringLiteral("103: Нето во одбиток"));
    CheckCasovi = create<QCheckBox>("CheckCasovi", QStringLiteral("Дополнителни часови"));
    CheckEden103 = create<QCheckBox>("CheckEden103", QStringLiteral("1 враб.103"));
    // These defaults are set once. openFrom resets only CheckCasovi, so the other ticks keep the
    // user's last choice when the dialog is opened again.
    for (QCheckBox* b : {CheckPresmetka, CheckZadrski, CheckDodatok})
        b->setChecked(true);
    BitBtn2 = create<QPushButton>("BitBtn2", QStringLiteral("Формирај нов месец со подататоците  од претходниот"));
    BitBtn1 = create<QPushButton>("BitBtn1", QStringLiteral("Бриши цела пресметка за месец"));
    Label7 = ui::asCommand(create<ui::ClickLabel>("Label7", QStringLiteral("/123")),
                           QStringLiteral("Корекција за избрани вработени во истиот месец"), [this] { Label7Click(); });
    Label8 = ui::asCommand(create<ui::ClickLabel>("Label8", QStringLiteral("prenos.xls")),
                           QStringLiteral("Празна пресметка од табелата prenos.xls"), [this] { Label8Click(); });
    StatusBar1 = create<QStatusBar>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    form.row()
        .labelled(QStringLiteral("Од година"), Edit1)
        .labelled(QStringLiteral("месец"), Edit2)
        .labelled(QStringLiteral("+"), Edit3)
        .add(Label7)
        .add(Label8)
        .stretch();
    form.row()
        .labelled(QStringLiteral("Во година"), Edit4)
        .labelled(QStringLiteral("месец"), Edit5)
        .labelled(QStringLiteral("+"), Edit6)
        .labelled(QStringLiteral("Обврска"), Edit7)
        .stretch();
    form.row().add(CheckPrazna).add(CheckPresmetka).add(CheckZadrski).add(CheckDodatok).stretch();
    form.row().add(CheckNeto103).add(CheckCasovi).add(CheckEden103).stretch();
    form.add(BitBtn2).add(BitBtn1).stretch().add(StatusBar1);

    ui::onClick(BitBtn2, [this] { BitBtn2Click(); });
    ui::onClick(BitBtn1, [this] { BitBtn1Click(); });
    // A correction of obligation 103 takes the extra hours along.
    connect(Edit7, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t == u"103")
            CheckCasovi->setChecked(true);
    });
}

std::array<QLineEdit*, 7> makeMonthBoxes(ui::Form& form)
{
    std::array<QLineEdit*, 7> boxes{};
    const int widths[] = {60, 40, 40, 60, 40, 40, 50};
    for (int i = 0; i < 7; ++i) {
        boxes[size_t(i)] = form.create<QLineEdit>(QStringLiteral("Edit%1").arg(i + 1).toLatin1().constData());
        boxes[size_t(i)]->setMaximumWidth(widths[i]);
    }
    return boxes;
}

// The month must be two digits, since it is compared as text: "05" gives "06", "11" gives "12",
// and 2023 with "12" gives 2024 with "01". An unpadded "9" sorts after "12" and would take the
// January branch.
NextMonth nextMonth(int year, const QString& mes)
{
    if (mes < QLatin1String("12"))
        return {year, QStringLiteral("%1").arg(mes.toInt() + 1, 2, 10, QLatin1Char('0'))};
    return {year + 1, QStringLiteral("01")};
}

// Other results pass without a message.
void newMonthTold(Dm2Payroll::NewMonthResult result)
{
    if (result == Dm2Payroll::NewMonthResult::NoYear)
        ui::dialogs().message(QStringLiteral("Не постои дефинирана година."));
    else if (result == Dm2Payroll::NewMonthResult::Exists)
        ui::dialogs().message(QStringLiteral("Пресметка за овој месец веке постои !"));
}

// The answer tells the caller whether to close its window. NotFound is silent but still gives
// false, and status is used only for the missing permission.
bool deleteTold(Dm2Payroll::DeleteResult result, QStatusBar* status)
{
    switch (result) {
    case Dm2Payroll::DeleteResult::NoPermission:
        status->showMessage(QStringLiteral("Потребна е дозвола за бришење на цел документ"));
        return false;
    case Dm2Payroll::DeleteResult::Locked:
        ui::dialogs().message(QStringLiteral("Месецот е заклучен."));
        return false;
    case Dm2Payroll::DeleteResult::NotFound:
        return false;
    case Dm2Payroll::DeleteResult::Deleted:
        break;
    }
    return true;
}

// Edit7 must be filled before CheckCasovi is cleared: setting it to "103" can tick the box through
// textChanged, and the later line undoes that. The dialog thus opens with the extra hours off,
// even from a 103 payroll. Both marks get the same kroz.
void Tf_plnova::openFrom(int year, const QString& mes, const QString& kroz, const QString& obvrska)
{
    Edit1->setText(QString::number(year));
    Edit2->setText(mes);
    Edit3->setText(kroz);
    Edit7->setText(obvrska);
    CheckCasovi->setChecked(false);
    const NextMonth next = nextMonth(year, mes);
    Edit4->setText(QString::number(next.year));
    Edit5->setText(next.mes);
    Edit6->setText(kroz);
    StatusBar1->clearMessage();
    showNormal();
    raise();
}

// The target becomes the source month itself with mark "1". Changing Edit7 to "103" also ticks
// CheckCasovi through its textChanged handler, but if it already held "103" no signal comes and
// the box stays as it was.
void Tf_plnova::Label7Click()
{
    Edit4->setText(Edit1->text());
    Edit5->setText(Edit2->text());
    Edit6->setText(QStringLiteral("1"));
    Edit7->setText(QStringLiteral("103"));
    CheckEden103->setChecked(true);
}

void Tf_plnova::Label8Click()
{
    Dm2Payroll::Transfer done;
    const QString path = Dm2Payroll::transferWorkbook();
    try {
        done = m_dm2.importTransfer(path);
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    } catch (const std::exception& e) {
        ui::reportException(e);
        return;
    }
    // Rows were imported but the marks in the workbook were not written, so the dialog stays open
    // to keep this message readable. Every other import that returns, even one with no rows,
    // closes it.
    if (done.rows > 0 && !done.marksWritten) {
        StatusBar1->showMessage(QStringLiteral("%1 реда; ознаките во %2 не се запишани (само .xlsx се запишува)")
                                    .arg(done.rows)
                                    .arg(QFileInfo(path).fileName()));
        return;
    }
    close();
}

// A year that is not a number is passed on as 0, because toInt gives 0 on failure. Months and
// marks go as typed, without trimming.
void Tf_plnova::BitBtn2Click()
{
    Dm2Payroll::NewMonth m;
    m.sourceYear = Edit1->text().toInt();
    m.sourceMes = Edit2->text();
    m.sourceKroz = Edit3->text();
    m.year = Edit4->text().toInt();
    m.mes = Edit5->text();
    m.kroz = Edit6->text();
    m.obvrska = Edit7->text();
    m.empty = CheckPrazna->isChecked();
    m.calculation = CheckPresmetka->isChecked();
    m.deductions = CheckZadrski->isChecked();
    m.allowances = CheckDodatok->isChecked();
    m.netAsDeduction = CheckNeto103->isChecked();
    m.extraHours = CheckCasovi->isChecked();
    // The tick alone is not enough: the third character of the obligation must be 3. So "103"
    // allows chosen employees, while "101" or a text shorter than three characters makes the
    // payroll for everyone the other options cover. The size test must come first, as at(2) needs
    // three characters.
    m.chosenOnly = CheckEden103->isChecked() && m.obvrska.size() >= 3 && m.obvrska.at(2) == u'3';
    // Without a wired chosenEmployees the list stays as NewMonth made it, while chosenOnly remains
    // set.
    if (m.chosenOnly && chosenEmployees)
        m.chosen = chosenEmployees();
    try {
        // The callback shows progress texts in the status bar while createMonth works. A refusal
        // for a missing year or an existing month is told here, and the dialog then closes just as
        // after success.
        newMonthTold(m_dm2.createMonth(m, [this](const QString& t) { StatusBar1->showMessage(t); }));
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    } catch (const std::exception& e) {
        ui::reportException(e);
        return;
    }
    close();
}

// The month deleted is the one in the source boxes, Edit1 to Edit3, not the target month below
// them. The dialog closes only after a real deletion, so a refusal leaves the boxes and the status
// text in place.
void Tf_plnova::BitBtn1Click()
{
    Dm2Payroll::DeleteResult result = Dm2Payroll::DeleteResult::NotFound;
    try {
        result = m_dm2.deleteMonth(Edit1->text().toInt(), Edit2->text(), Edit3->text());
    } catch (const core::KovraError& e) {
        ui::dialogs().warning(e.text());
        return;
    } catch (const std::exception& e) {
        ui::reportException(e);
        return;
    }
    if (deleteTold(result, StatusBar1))
        close();
}

void Tf_plnova::FormActivate()
{
    translate();
}

// This runs for a close without any action too, so monthShown must not assume that a month was
// made or deleted.
void Tf_plnova::FormClose()
{
    if (monthShown)
        monthShown();
}

} // namespace kovra::payroll
