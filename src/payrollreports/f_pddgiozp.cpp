/*
 * Wires a window over one set of yearly income rows to the service that takes them in, deletes,
 * totals and exports them. The rows sit in the data module's Qpdd_giozp: the grid and the code box
 * edit that query directly, while takeovers, bulk deletions and file writing go through m_service.
 * otvori has to run before the window is used, because it reads the rows that closeEvent closes
 * again. Handlers that add or delete rows in bulk end in Label4Click, which works the total out
 * anew. Commands and the grid's exits run inside ui::guard.
 */
#include "payrollreports/f_pddgiozp.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "payrollreports/dm2_otherincome.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/returnprints.h"
#include "ui/layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>

namespace kovra::payrollreports {

Tf_pddgiozp* f_pddgiozp = nullptr;

using data::F;

// The service is built on the same other-income module that the grid shows, so both act on the
// same rows. The partner column gets a small writer that puts the chosen firm's number into the
// row's sfirma.
Tf_pddgiozp::Tf_pddgiozp(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent)
    : ui::Form(parent), m_dm(dm.other), m_service(dm.other, dm),
      m_partners(*this, dm.shell(), ledger, 475, [](data::Dataset& row, int firma) { F(row, "sfirma")->setAsInteger(firma); })
{
    setCaption(QStringLiteral("ПДД-ГИ/ОЗП"));
    const auto button = [this](const char* name, const QString& caption, void (Tf_pddgiozp::*click)()) {
        QPushButton* b = create<QPushButton>(name, caption);
        ui::onClick(b, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    const auto command = [this](const char* name, const QString& caption, const QString& hint, void (Tf_pddgiozp::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, caption), hint,
                             [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    };
    const QString danger = QStringLiteral("Опасно !!! Ги брише сите ставки од листата");

    Label1 = create<QLabel>("Label1", QStringLiteral("ПДД-ГИ/ОЗП Откуп на земјоделски производи"));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(heading.pointSize() + 3);
    Label1->setFont(heading);
    CheckBox1 = create<QCheckBox>("CheckBox1", QStringLiteral("Може промени"));
    // The module gets a question to ask, not a value, so ticking or unticking the box counts from
    // the next check on without further wiring.
    m_dm.mayChange = [this] { return CheckBox1->isChecked(); };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_dm.DQpdd_giozp);
    DBGrid1->addColumns({{"baraj", "Барај", 70},
                         {"sfirma", "Фирма", 50},
                         {"embg", "ЕМБГ", 110},
                         {"imeprez", "Име и презиме", 200},
                         {"adresa", "Адреса", 200},
                         {"kod", "Код", 45},
                         {"bruto", "Исплатено", 90, false, "#,##0"}});
    DBGrid1->onColEnter = [this] { data::setSelectedField(m_dm.Qpdd_giozp, DBGrid1->column(DBGrid1->selectedColumn()).field); };
    DBGrid1->onColExit = [this] { ui::guard([this] { DBGrid1ColExit(); }); };
    // Leaving the grid posts the row being edited, so an edit isn't left pending when focus moves
    // to a button that works on the rows.
    DBGrid1->onExit = [this] { ui::guard([this] { m_dm.postRows(); }); };

    DBGrid7 = m_partners.list();
    // The partner column makes the hit list itself and only needs to be told which grid it serves;
    // DBGrid1 must therefore exist by now.
    m_partners.setRows(DBGrid1);

    // Bound to the same source as the grid, so it follows the current row. The list shows opis,
    // but what goes into the row is kod.
    DBLookupComboBox1 = create<ui::DBLookupComboBox>("DBLookupComboBox1");
    DBLookupComboBox1->setDataSource(&m_dm.DQpdd_giozp);
    DBLookupComboBox1->setDataField(QStringLiteral("kod"));
    DBLookupComboBox1->setListSource(&m_dm.DQpddgikod2);
    DBLookupComboBox1->setKeyField(QStringLiteral("kod"));
    DBLookupComboBox1->setListField(QStringLiteral("opis"));
    DBLookupComboBox1->setMaxVisibleItems(20);

    Button1 = button("Button1", QStringLiteral("Превземи означени од финансии"), &Tf_pddgiozp::Button1Click);
    Button2 = button("Button2", QStringLiteral("Пренеси код на сите"), &Tf_pddgiozp::Button2Click);
    Label2 = command("Label2", QStringLiteral("Избриши ги пренесенте од финансии !!!"), danger, &Tf_pddgiozp::Label2Click);
    Label3 = command("Label3", QStringLiteral("Избриши ги рачно внесените (фирма=0)"), danger, &Tf_pddgiozp::Label3Click);
    Label4 = command("Label4", QStringLiteral("0.00"), QStringLiteral("Вкупно исплатено"), &Tf_pddgiozp::Label4Click);
    Button3 = button("Button3", QStringLiteral("Генерирај фајлови"), &Tf_pddgiozp::Button3Click);
    Image1 = command("Image1", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"), &Tf_pddgiozp::Image1Click);
    Label6 = command("Label6", QStringLiteral("vo GIZ_POED"), QDir::toNativeSeparators(transferFilePath()),
                     &Tf_pddgiozp::Label6Click);
    Label5 = command("Label5", QStringLiteral("Превземи од GIZ_POED.TXT"), QDir::toNativeSeparators(transferFilePath()),
                     &Tf_pddgiozp::Label5Click);
    Button4 = button("Button4", QStringLiteral("Уверенија"), &Tf_pddgiozp::Button4Click);
    CheckBox2 = create<QCheckBox>("CheckBox2", QStringLiteral("за 1 лице"));
    Button5 = button("Button5", QStringLiteral("Прегледи"), &Tf_pddgiozp::Button5Click);
    Button6 = button("Button6", QStringLiteral("образец"), &Tf_pddgiozp::Button6Click);
    StatusBar1 = create<QLabel>("StatusBar1");

    // A takeover runs in the window's own thread, so events are processed here to let the status
    // line repaint. User input is held back, otherwise a click could start a second command, such
    // as a deletion, in the middle of the run.
    m_service.progress = [this](int done, int total) {
        status(QStringLiteral("Превземање од финансии: %1 од %2").arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Label1).stretch().add(CheckBox1).add(Button6);
    ui::Box commands = form.row();
    commands.add(Button1).add(Button2).add(DBLookupComboBox1, 1);
    ui::Box rows = form.row(1);
    rows.add(DBGrid1, 1);
    rows.add(DBGrid7);
    ui::Box totals = form.row();
    totals.add(Label2).add(Label3).stretch().add(new QLabel(QStringLiteral("Вкупно:"))).add(Label4);
    ui::Box files = form.row();
    files.add(Button3).add(Image1).add(Label6).add(Label5).stretch().add(Button4).add(CheckBox2).add(Button5);
    form.add(StatusBar1);
}

// The queries are reopened before the total is asked for, so the label matches the rows just read.
// showNormal also brings back a minimised window, and the two calls after it put it in front when
// it was already open.
void Tf_pddgiozp::otvori()
{
    m_dm.reopenAll();
    Label4Click();
    showNormal();
    raise();
    activateWindow();
}

void Tf_pddgiozp::status(const QString& text) { StatusBar1->setText(text); }

void Tf_pddgiozp::Button1Click()
{
    const int sums = m_service.takeFromLedger();
    Label4Click();
    status(QStringLiteral("Превземени збирови: %1").arg(sums));
}

void Tf_pddgiozp::Button2Click() { m_service.codeToAll(); }

// The flag chooses the group: true for rows that came from the ledger, false in Label3Click for
// those entered by hand. The total is refreshed only when the service reports that it deleted.
void Tf_pddgiozp::Label2Click()
{
    if (m_service.deleteRows(true))
        Label4Click();
}

void Tf_pddgiozp::Label3Click()
{
    if (m_service.deleteRows(false))
        Label4Click();
}

// The label is both the display and the command: a click on it recalculates the total, and the
// other handlers call this too. The caption given in the constructor stands only until the first
// call.
void Tf_pddgiozp::Label4Click()
{
    Label4->setText(core::formatFloat(QStringLiteral("#,##0"), core::Currency::fromUnits(m_service.total())));
}

void Tf_pddgiozp::Button3Click()
{
    const QString path = m_service.writeFiles();
    status(QDir::toNativeSeparators(path));
    office::Desktop::instance().showInFolder(path);
}

void Tf_pddgiozp::Image1Click()
{
    const QString path = m_service.writeXml(now());
    status(QDir::toNativeSeparators(path));
    office::Desktop::instance().showInFolder(path);
}

// Writes to the path that Label5Click reads from; both ask transferFilePath at the click. Unlike
// the two export commands, this one only reports the path and doesn't open the folder.
void Tf_pddgiozp::Label6Click()
{
    const QString path = m_service.writeTransferFile(transferFilePath());
    status(QDir::toNativeSeparators(path));
}

void Tf_pddgiozp::Label5Click()
{
    const int rows = m_service.readTransfer(transferFilePath());
    Label4Click();
    status(QStringLiteral("Превземени редови: %1").arg(rows));
}

void Tf_pddgiozp::Button4Click()
{
    const QString embg = CheckBox2->isChecked() ? data::text(m_dm.Qpdd_giozp, "embg") : QString();
    // An unticked box is passed on as an empty number. A current row without a number would look
    // the same, so with the box ticked nothing is printed in that case.
    if (CheckBox2->isChecked() && embg.isEmpty())
        return;
    showOtherIncomePrint(OtherIncomePrint::Certificates, m_dm, embg);
}

void Tf_pddgiozp::Button5Click() { showOtherIncomePrint(OtherIncomePrint::Overview, m_dm, {}); }

// The page's address comes from the setting with this key, and messages from the call land in the
// status line.
void Tf_pddgiozp::Button6Click()
{
    openFormPage(QStringLiteral("payrollreports.pddgiozp_form_url"), [this](const QString& text) { status(text); });
}

void Tf_pddgiozp::DBGrid1ColExit() { m_partners.columnExit(); }

// The edited row is posted before its query closes, and the base class handles the event last. The
// next otvori opens the rows again.
void Tf_pddgiozp::closeEvent(QCloseEvent* e)
{
    ui::guard([this] {
        m_dm.postRows();
        m_dm.Qpdd_giozp.close();
    });
    ui::Form::closeEvent(e);
}

} // namespace kovra::payrollreports
