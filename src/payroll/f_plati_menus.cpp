// The payroll window's menus, pictures and row operations: the employee
// grid's menu and the window's menu with their enabling, the allowances,
// deductions and special-case windows, payslips, deleting rows, the
// correction "103", the contract take-over, duplicate removal and the
// help-desk place.

#include "payroll/f_plati.h"

#include "data/fields.h"
#include "payroll/deduction_ops.h"
#include "payroll/dm2_payroll.h"
#include "payroll/f_pldodatoci.h"
#include "payroll/f_pldop.h"
#include "payroll/f_plnova.h"
#include "payroll/f_plodbitoci.h"
#include "payroll/f_plspec.h"
#include "payroll/row_ops.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"

#include <QMenu>
#include <QPointer>
#include <QScopeGuard>

#include <limits>

namespace kovra::payroll {

using data::F;
using data::hasRows;

namespace {

// Builds two popup menus, the command labels and the current row's two lists, and handles their
// clicks. The handlers hold little logic of their own: they pass the work to row and deduction
// operations, to other payroll windows or to hooks, mostly for the current row of Qplata2. Those
// windows and hooks are tested at the click, so they may be set after buildMenus has run. The
// shell's whole-document flag is shared state that steers the ticks, the multi-row selection and
// what may be deleted. DBGrid3, its click handler and PageControl1 must exist before buildMenus is
// called.
QAction* item(QMenu* menu, const char* name, const QString& caption, std::function<void()> action)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    QObject::connect(a, &QAction::triggered, menu, [action] { action(); });
    return a;
}

} // namespace

void Tf_plati::buildMenus(ui::Box page)
{
    // Turns a member function into a click handler that goes through run(); the method pointer is
    // copied into the closure, which outlives buildMenus.
    auto wrapped = [this](void (Tf_plati::*method)()) { return [this, method] { run([=, this] { (this->*method)(); }); }; };
    auto help = [this] {
        if (ui::Form::helpRequest)
            ui::guard([this] { ui::Form::helpRequest(*this); });
    };
    // Without a pay row nothing is called. The test matters because employee code 0 means every
    // employee, as in Image10's Isp_Listi(0, 0).
    auto payslip = [this](int mode) {
        if (hasRows(m_dm2.Qplata2))
            Isp_Listi(F(m_dm2.Qplata2, "sifra")->asInteger(), mode);
    };

    Menu_Plata2 = new QMenu(this);
    Menu_Plata2->setObjectName(QStringLiteral("Menu_Plata2"));
    N3 = item(Menu_Plata2, "N3", QStringLiteral("Исплатно листе"), [payslip] { payslip(0); });
    N11 = item(Menu_Plata2, "N11", QStringLiteral("Потврда за 1 месец"), [this] {
        // The month count is taken from the box, so it is set before the certificate is asked for;
        // the 1 stays in the box afterwards.
        EditMonths->setText(QStringLiteral("1"));
        Button27Click();
    });
    N2 = item(Menu_Plata2, "N2", QStringLiteral("Боледување"), wrapped(&Tf_plati::Image12Click));
    N16 = item(Menu_Plata2, "N16", QStringLiteral("Селектирај ги сите редови"), wrapped(&Tf_plati::N16Click));
    N1031 = item(Menu_Plata2, "N1031", QStringLiteral("103 за селектирани редови"), wrapped(&Tf_plati::N10Click));
    N5 = item(Menu_Plata2, "N5", QStringLiteral("Престанок па Почеток - во нов ред"), [this] {
        if (onFurtherRow)
            onFurtherRow();
    });
    N1 = item(Menu_Plata2, "N1", QStringLiteral("Бриши селектирани редови !!!"), wrapped(&Tf_plati::N1Click));
    HELPDESK1 = item(Menu_Plata2, "HELPDESK1", QStringLiteral("HELP DESK"), help);
    // Flips the shell's flag, not a state of this window, so N7 and N13 are two switches for the
    // same thing.
    N7 = item(Menu_Plata2, "N7", QStringLiteral("Специјална дозвола"),
              [this] { m_shell.setWholeDocument(!m_shell.wholeDocument()); });
    N7->setCheckable(true);
    connect(Menu_Plata2, &QMenu::aboutToShow, this, [this] { Menu_Plata2Popup(); });
    DBGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this point in its viewport's coordinates, so it is mapped from the
    // viewport; mapping from the grid would shift the menu by the headers.
    connect(DBGrid3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menu_Plata2->popup(DBGrid3->viewport()->mapToGlobal(p)); });

    Menu_plata1 = new QMenu(this);
    Menu_plata1->setObjectName(QStringLiteral("Menu_plata1"));
    N8 = item(Menu_plata1, "N8", QStringLiteral("Нова пресметка"), wrapped(&Tf_plati::N8Click));
    N10 = item(Menu_plata1, "N10", QStringLiteral("Корекција 103"), wrapped(&Tf_plati::N10Click));
    CopyExcel1 = item(Menu_plata1, "CopyExcel1", QStringLiteral("Copy пресметка за Excel"),
                      [this] { DBGrid3->copyToClipboard(); });
    N9 = item(Menu_plata1, "N9", QStringLiteral("Бриши пресметка !!!"), wrapped(&Tf_plati::N9Click));
    N15 = item(Menu_plata1, "N15", QStringLiteral("Рекалкулирај"), wrapped(&Tf_plati::N15Click));
    N14 = item(Menu_plata1, "N14", QStringLiteral("МПИН"), [this] {
        // An empty path means no return was written, and then the client software is not opened.
        if (!plata_txt().isEmpty())
            Image2Click();
    });
    HELPDESK2 = item(Menu_plata1, "HELPDESK2", QStringLiteral("HELP DESK"), help);
    N13 = item(Menu_plata1, "N13", QStringLiteral("Специјална дозвола"),
               [this] { m_shell.setWholeDocument(!m_shell.wholeDocument()); });
    N13->setCheckable(true);
    connect(Menu_plata1, &QMenu::aboutToShow, this, [this] { Menu_plata1Popup(); });
    // Right clicks on DBGrid3 are taken by its own menu above; this one serves the rest of the
    // window.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menu_plata1->popup(mapToGlobal(p)); });
    // The whole-document permission is the session's: its items and the
    // grid's multi-row selection follow it.
    const auto follow = [this](bool on) {
        N7->setChecked(on);
        N13->setChecked(on);
        // Follows the flag because N1Click reads the selected rows only while the permission is
        // on.
        DBGrid3->setMultiSelect(on);
    };
    // The subscription is not withdrawn here, so the callback may be called after the window is
    // gone. The QPointer is null by then, and it is tested before follow, which uses the bare
    // this.
    QPointer<Tf_plati> self(this);
    m_shell.wholeDocumentChanged.subscribe([self, follow](bool on) {
        if (self)
            follow(on);
    });
    // The subscription reports later changes only, so the flag's present value is applied once by
    // hand.
    follow(m_shell.wholeDocument());

    auto command = [&](const char* name, const QString& text, const QString& hint, std::function<void()> click) {
        return ui::asCommand(create<ui::ClickLabel>(name, text), hint, std::move(click));
    };
    Image1 = command("Image1", QStringLiteral("Посебни податоци"),
                     QStringLiteral("Дефинирање на посебни податоци за пресметка "), [this] {
                         run([this] {
                             // Runs even when the special-data window does not exist; only the
                             // showing depends on f_pldop.
                             m_dm2.SrediPlata25();
                             if (!f_pldop)
                                 return;
                             // The key is taken from the current pay row before the window is
                             // shown; Qplata5 is then moved to the record with the same vrska2, if
                             // it has rows.
                             const QString vrska2 = data::text(m_dm2.Qplata2, "vrska2");
                             f_pldop->showNormal();
                             f_pldop->raise();
                             if (hasRows(m_dm2.Qplata5))
                                 m_dm2.Qplata5.locate(QStringLiteral("vrska2"), vrska2);
                         });
                     });
    Image7 = command("Image7", QStringLiteral("Додатоци"), QStringLiteral("Дефинирање на додатоци на плата"),
                     wrapped(&Tf_plati::Image7Click));
    Image8 = command("Image8", QStringLiteral("Одбитоци"), QStringLiteral("Дефинирање на одбитоци на нето"),
                     wrapped(&Tf_plati::Image8Click));
    Image12 = command("Image12", QStringLiteral("Боледување"), QStringLiteral("Помош при боледување"),
                      wrapped(&Tf_plati::Image12Click));
    Image10 = command("Image10", QStringLiteral("Исплатни листи"), QStringLiteral("Исплатни листи за сите вработени"),
                      [this] { Isp_Listi(0, 0); });
    Image11 = command("Image11", QStringLiteral("Исплатно листе"), QStringLiteral("Исплатно листе за тековен вработен"),
                      [payslip] { payslip(0); });
    Label264 = command("Label264", QStringLiteral("Исп.лис@Мail"), {}, [payslip] { payslip(1); });
    Label69 = command("Label69", QStringLiteral("Сите исплатни листи@Мail 1x1"), {}, wrapped(&Tf_plati::Label69Click));
    // The defaults 0 and 9999 form a wide range of employee numbers; the texts go to onMailAll as
    // typed, without being parsed here.
    Edit3 = create<QLineEdit>("Edit3", QStringLiteral("0"));
    Edit4 = create<QLineEdit>("Edit4", QStringLiteral("9999"));
    for (QLineEdit* e : {Edit3, Edit4})
        e->setMaximumWidth(50);
    Label76 = command("Label76", QStringLiteral("Сите исплатни листи во PDF"), {}, wrapped(&Tf_plati::Label76Click));
    Label62 = command("Label62", QStringLiteral("Превземи од Договор"), {}, wrapped(&Tf_plati::Label62Click));
    Label71 = command("Label71", QStringLiteral("Отстрани двојни редови"), {}, wrapped(&Tf_plati::Label71Click));
    LabelTest = command("LabelTest", QStringLiteral("тест"),
                        QStringLiteral("Тестира дали одбитоците се совпаѓаат со пресметката"),
                        wrapped(&Tf_plati::LabelTestClick));

    DBGridDod = create<ui::DBGrid>("DBGridDod");
    DBGridDod->setDataSource(new data::DataSource(&m_dm2.Qpl_dod1, this));
    DBGridDod->setReadOnly(true);
    DBGridDod->addColumns({{"broj", "Број", 45}, {"opis", "Додаток", 200}, {"iznos", "Износ", 90, true, "#,##0"}});
    DBGridDod->onDblClick = [this] {
        run([this] {
            if (!f_pldodatoci)
                return;
            f_pldodatoci->showOn(data::number(m_dm2.Qpl_dod1, "broj"), data::text(m_dm2.Qplata2, "csifra"));
        });
    };
    DBGridOdb = create<ui::DBGrid>("DBGridOdb");
    DBGridOdb->setDataSource(new data::DataSource(&m_dm2.Qpl_odb1, this));
    DBGridOdb->setReadOnly(true);
    DBGridOdb->addColumns({{"broj", "Број", 45}, {"opis", "Одбиток", 160}, {"partija", "Партија", 100},
                           {"fir_ime", "Фирма", 160}, {"iznos", "Износ", 90, true, "#,##0"}});
    // The empty QVariant stands where DBGrid11DblClick gives a deduction row's id: here only the
    // deduction's number and the employee are known.
    DBGridOdb->onDblClick = [this] {
        run([this] {
            if (f_plodbitoci)
                f_plodbitoci->showOn(data::number(m_dm2.Qpl_odb1, "broj"), QVariant(),
                                     data::text(m_dm2.Qplata2, "csifra"));
        });
    };
    // The current row's lists follow the row while the page is shown.
    const auto rowLists = [this] {
        const data::Dataset& row = m_dm2.Qplata2;
        // With no pay row the query is not run, so the lists are left as they are.
        if (hasRows(row))
            run([this] {
                const data::Dataset& r = m_dm2.Qplata2;
                m_dm2.openRowSums(F(r, "csifra")->asString(), F(r, "brpri")->asString(), F(r, "vrska")->asString());
            });
    };
    connect(PageControl1, &QTabWidget::currentChanged, this, [this, rowLists](int) {
        // The page is recognised as the direct parent of DBGridDod, not by its index, so tabs may
        // be reordered. Putting the grid inside another container would stop this refresh and the
        // one on a cell click.
        if (PageControl1->currentWidget() == DBGridDod->parentWidget())
            rowLists();
    });
    // Adds to the grid's click handler instead of replacing it: the capture copies the old handler
    // before the assignment. It is called without a test, so it must be set before buildMenus
    // runs. It goes first, so the lists are read after it has done its work.
    DBGrid3->onCellClick = [this, rowLists, click = DBGrid3->onCellClick](int col) {
        click(col);
        if (PageControl1->currentWidget() == DBGridDod->parentWidget())
            rowLists();
    };

    page.row().add(Image1).add(Image7).add(Image8).add(Image12).add(Image10).add(Image11).add(Label264).stretch();
    // Has to come before the third row, which adds the labels created there. The page's layout
    // must already be installed, since the page widget is found through it.
    buildDeductionViews(page.layout()->parentWidget());
    page.row().add(Label69).add(Edit3).add(Edit4).add(Label76).add(Label62).add(Label71).stretch();
    page.row().add(LabelOdbitslob).add(LabelOdbitRati).add(LabelOst).stretch().add(LabelTest);
    ui::Box lists = page.row(1);
    // DBGridDod's position is also the corner from which showDeductionView lays its grids over
    // both lists, with twice its x taken off the page's width: x 10 on a page 900 wide gives 880.
    lists.add(DBGridDod, 1).add(DBGridOdb, 2);
}

// Two lines that say where the operator is: the payroll's godmes and kroz, then the employee's
// sifra, ime and prezime from the current row.
QString Tf_plati::helpLocation() const
{
    const data::Dataset& header = m_dm2.Qplata1;
    const data::Dataset& row = m_dm2.Qplata2;
    return QStringLiteral("Plati: ") + data::text(header, "godmes") + u' ' + data::text(header, "kroz")
           + QStringLiteral("\r\n") + data::text(row, "sifra") + u' ' + data::text(row, "ime") + u' '
           + data::text(row, "prezime");
}

void Tf_plati::Menu_Plata2Popup()
{
    // Open means a payroll is present and its zakl is 0; a locked month, or none at all, greys out
    // deletion, sick leave and the further row.
    const bool open = hasRows(m_dm2.Qplata1) && F(m_dm2.Qplata1, "zakl")->asInteger() == 0;
    for (QAction* a : {N1, N2, N5})
        a->setEnabled(open);
    // Tested at each opening because the hooks can be set after the menu is built. N5 needs both
    // tests: shown only with its hook, enabled only in an open month.
    N3->setVisible(bool(onPayslip));
    N11->setVisible(bool(onPayCard));
    N5->setVisible(bool(onFurtherRow));
    N7->setChecked(m_shell.wholeDocument());
}

void Tf_plati::Menu_plata1Popup()
{
    const bool open = hasRows(m_dm2.Qplata1) && F(m_dm2.Qplata1, "zakl")->asInteger() == 0;
    // Deleting the whole payroll asks for two things: with zakl 0 but the permission off, the item
    // stays grey.
    N9->setEnabled(open && m_shell.wholeDocument());
    N13->setChecked(m_shell.wholeDocument());
}

// With the whole-document permission every selected row, else the current one.
void Tf_plati::N1Click()
{
    PayRowOps rows(m_dm2);
    rows.deleteRows(m_shell.wholeDocument() ? DBGrid3->selectedRows() : QList<int>{});
}

void Tf_plati::N16Click()
{
    // Comes first because multi-row selection follows this flag. It is left on, so that N1Click
    // afterwards takes the selected rows.
    m_shell.setWholeDocument(true);
    // Remembered so that selecting all does not move the operator to another employee; a negative
    // value means there was no current row to restore.
    const int current = m_dm2.Qplata2.currentRow();
    DBGrid3->selectAllRows();
    if (current >= 0)
        m_dm2.Qplata2.setCurrentRow(current);
}

// The correction "103" of the same month through the month dialog, under
// the whole-document permission, which is off afterwards.
void Tf_plati::N10Click()
{
    if (!f_plnova || !hasRows(m_dm2.Qplata1))
        return;
    m_shell.setWholeDocument(true);
    // The guard switches the permission off on every way out, an exception included, and also when
    // it was already on before the click.
    const auto off = qScopeGuard([this] { m_shell.setWholeDocument(false); });
    // The dialog is worked from code, so Image9Click must return while it is still open; a modal
    // dialog would hold up the calls below until it was closed.
    Image9Click();
    // This step sets the correction apart from N8Click, which presses the same BitBtn2 without it,
    // so it has to come before the button.
    f_plnova->Label7Click();
    f_plnova->BitBtn2Click();
    f_plnova->close();
}

void Tf_plati::N8Click()
{
    if (!f_plnova)
        return;
    Image9Click();
    f_plnova->BitBtn2Click();
    f_plnova->close();
}

void Tf_plati::N9Click()
{
    if (!f_plnova)
        return;
    Image9Click();
    // BitBtn1 is the deleting button, where N8Click and N10Click press BitBtn2. The lock and the
    // permission are tested in Menu_plata1Popup, not here.
    f_plnova->BitBtn1Click();
    f_plnova->close();
}

void Tf_plati::N15Click()
{
    // The box is cleared before Filter_ded runs, so the business-unit filter is dropped before the
    // payroll is refreshed.
    CheckBox18->setChecked(false);
    Filter_ded();
    m_dm2.refreshPayroll([this](const QString& t) { status(t); });
}

void Tf_plati::Image7Click()
{
    if (f_pldodatoci)
        f_pldodatoci->showOn(0, {});
}

void Tf_plati::Image8Click()
{
    if (f_plodbitoci)
        f_plodbitoci->open();
}

void Tf_plati::Image12Click()
{
    if (f_plspec)
        f_plspec->openOnRow();
}

void Tf_plati::Label62Click()
{
    PayRowOps rows(m_dm2);
    // Set before the take-over starts so that its messages reach the status line; the callback
    // lives only as long as this local object.
    rows.status = [this](const QString& n) { status(n); };
    rows.fromContracts();
}

void Tf_plati::Label71Click()
{
    PayRowOps rows(m_dm2);
    rows.removeDuplicates();
}

void Tf_plati::LabelTestClick()
{
    DeductionOps deductions(m_dm2);
    const QString difference = deductions.withholdingsCheck();
    // An empty text means the check found no difference, and then the operator sees no message.
    if (!difference.isEmpty())
        ui::dialogs().message(difference);
}

void Tf_plati::Label69Click()
{
    if (onMailAll)
        onMailAll(Edit3->text(), Edit4->text());
}

void Tf_plati::Label76Click()
{
    if (onPdfAll)
        onPdfAll();
}

} // namespace kovra::payroll
