// The treasury window's tools over whole lists: the panel with the copy and
// the split, the payment plan of the suppliers' open invoices, the two
// order sheets, and the orders made from the payroll.

#include "money/f_tris.h"

#include "core/formats.h"
#include "data/fields.h"
#include "ledger/openitems/dm1_openitems.h"
#include "money/dm2_money.h"
#include "money/obligations.h"
#include "money/treasury_payroll.h"
#include "money/treasury_tools.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/preview.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCoreApplication>
#include <QFrame>

namespace kovra::money {

using core::Currency;
using data::Dataset;
using data::F;
using data::hasRows;

// Gives the tool pointers of the class their widgets; until it has run they point at nothing, so
// no handler that reads them may be called earlier. The widgets are all created first and placed
// afterwards, at the end, except for the contents of Panel1, which gets its own row at once.
void Tf_tris::createListTools(ui::Box& form)
{
    // Takes the member pointer by reference, so one call both fills the member and wires its
    // click. The handler is copied into the slot because the click comes after this function has
    // returned; it runs inside ui::guard.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (Tf_tris::*handler)()) {
        b = create<QPushButton>(name, caption);
        connect(b, &QPushButton::clicked, this, [this, handler] { ui::guard([&] { (this->*handler)(); }); });
    };
    button(Button21, "Button21", QStringLiteral("Дополнителни активности"), &Tf_tris::Button21Click);
    Panel1 = create<QFrame>("Panel1");
    // The member is declared as QWidget, which has no frame shape, hence the cast back to the
    // QFrame just created.
    static_cast<QFrame*>(Panel1)->setFrameShape(QFrame::StyledPanel);
    Panel1->hide();
    button(Button22, "Button22", QStringLiteral("X"), &Tf_tris::Button22Click);
    Edit2 = create<QLineEdit>("Edit2", QStringLiteral("0"));
    Edit3 = create<QLineEdit>("Edit3", QStringLiteral("0"));
    button(Button19, "Button19", QStringLiteral("Дополни листа"), &Tf_tris::Button19Click);
    // The defaults of Edit4 and Edit5 are plain text; Button23Click hands both texts to the split
    // tool unparsed.
    Edit4 = create<QLineEdit>("Edit4", QStringLiteral("100.0000"));
    Edit5 = create<QLineEdit>("Edit5", QStringLiteral("2"));
    CheckBox3 = create<QCheckBox>("CheckBox3", QStringLiteral("Во нов циклус"));
    CheckBox3->setChecked(true);
    button(Button23, "Button23", QStringLiteral("Изврши поделба"), &Tf_tris::Button23Click);
    ui::Box panel = ui::Box::horizontal(Panel1);
    panel.labelled(QStringLiteral("Клиент"), Edit2);
    panel.labelled(QStringLiteral("Плаќање #"), Edit3);
    panel.add(Button19);
    panel.labelled(QStringLiteral("Остануват %"), Edit4);
    panel.labelled(QStringLiteral("Втора подсметка"), Edit5);
    panel.add(CheckBox3);
    panel.add(Button23);
    panel.add(Button22);

    button(Button24, "Button24", QStringLiteral("План за плаќање"), &Tf_tris::Button24Click);
    DBGrid8 = create<ui::DBGrid>("DBGrid8");
    // Both plan grids show datasets of the open items module, not of this window. The supplier
    // list is filled when the plan is opened, the invoices when a supplier is clicked.
    DBGrid8->setDataSource(&m_openitems.DQMQftsum1);
    DBGrid8->setReadOnly(true);
    DBGrid8->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 50);
    DBGrid8->addColumn(QStringLiteral("fir_ime"), QStringLiteral("Име на фирмата"), 200);
    DBGrid8->addColumn(QStringLiteral("fir_mesto"), QStringLiteral("Место"), 90);
    DBGrid8->addColumn(QStringLiteral("saldo220"), QStringLiteral("Обврска"), 100).setFormat(QStringLiteral("#,##0.00"));
    DBGrid8->setFixedHeight(229);
    DBGrid8->hide();
    DBGrid8->onCellClick = [this](int) { DBGrid8CellClick(); };
    DBGrid9 = create<ui::DBGrid>("DBGrid9");
    DBGrid9->setDataSource(&m_openitems.DQMFtemp1);
    DBGrid9->setReadOnly(true);
    // Several invoices can be marked, since Label20 sums the selected rows and a click on it makes
    // one order of them all.
    DBGrid9->setMultiSelect(true);
    DBGrid9->addColumn(QStringLiteral("faktura220"), QStringLiteral("Влезна фактура"), 110);
    DBGrid9->addColumn(QStringLiteral("data2"), QStringLiteral("Доспева"), 75).setFormat(QStringLiteral("dd-MM-yy"));
    DBGrid9->addColumn(QStringLiteral("den2"), QStringLiteral("ден."), 40);
    DBGrid9->addColumn(QStringLiteral("saldo220"), QStringLiteral("Обврска"), 100).setFormat(QStringLiteral("#,##0.00"));
    DBGrid9->setFixedHeight(229);
    DBGrid9->hide();
    DBGrid9->onCellClick = [this](int) { DBGrid9CellClick(); };
    DBGrid9->onDblClick = [this] { ui::guard([this] { DBGrid9DblClick(); }); };
    // A title can only be clicked while the grids are on screen, so the toggle in Button24Click
    // works here as a close command for both.
    for (ui::DBGrid* g : {DBGrid8, DBGrid9})
        g->onTitleClick = [this](int) { Button24Click(); };
    Label20 = ui::asCommand(create<ui::ClickLabel>("Label20", QStringLiteral("-")), {}, [this] { Label20Click(); });
    button(Button9, "Button9", QStringLiteral("Спецификација скратена"), &Tf_tris::Button9Click);
    button(Button11, "Button11", QStringLiteral("Спецификација  проширена"), &Tf_tris::Button11Click);

    button(Button6, "Button6", QStringLiteral("Пренос од плата"), &Tf_tris::Button6Click);
    CheckBox4 = create<QCheckBox>("CheckBox4", QStringLiteral("Нето и придонеси"));
    // Only net pay and contributions start ticked; interest and deductions go into a transfer only
    // when the user ticks them.
    CheckBox4->setChecked(true);
    CheckBox5 = create<QCheckBox>("CheckBox5", QStringLiteral("Камати"));
    CheckBox6 = create<QCheckBox>("CheckBox6", QStringLiteral("Одбитоци"));
    button(Button7, "Button7", QStringLiteral("одб.->фирми"), &Tf_tris::Button7Click);
    Button7->setToolTip(QStringLiteral("Поврзување на придонеси со податоци од Фирми"));
    DBGrid4 = create<ui::DBGrid>("DBGrid4");
    DBGrid4->setDataSource(&m_dm.DQtris_prd);
    DBGrid4->addColumn(QStringLiteral("broj"), QStringLiteral("Број"), 45);
    DBGrid4->addColumn(QStringLiteral("opis"), QStringLiteral("Опис на придонесот"), 200);
    DBGrid4->addColumn(QStringLiteral("firma"), QStringLiteral("Фирма"), 60);
    DBGrid4->setFixedHeight(207);
    DBGrid4->hide();
    DBGrid4->onTitleClick = [this](int) { DBGrid4->hide(); };
    button(Button20, "Button20", QStringLiteral("Пренос од Е-ПДД"), &Tf_tris::Button20Click);
    Label22 = ui::asCommand(create<ui::ClickLabel>("Label22", QStringLiteral("folio")),
                            QStringLiteral("Го превзема новиот фолио број"), [this] { ui::guard([this] { Label22Click(); }); });

    ui::Flow tools = form.flow();
    for (QWidget* w : std::initializer_list<QWidget*>{Button21, Button24, Button9, Button11, Button6, CheckBox4,
                                                      CheckBox5, CheckBox6, Button7, Button20, Label22})
        tools.add(w);
    form.add(Panel1);
    ui::Box plan = form.row();
    plan.add(DBGrid8, 1);
    plan.add(DBGrid9, 1);
    plan.add(Label20);
    plan.add(DBGrid4, 1);
}

// ---------------------------------------------------------------- panel

void Tf_tris::Button21Click()
{
    Panel1->show();
}

void Tf_tris::Button22Click()
{
    Panel1->hide();
}

void Tf_tris::Button19Click()
{
    // The tool is built anew at each click with the session current at that moment, so a change of
    // session since the window was opened is taken into account.
    ListTools tools(m_dm, m_shell.activation.current());
    tools.message = [](const QString& t) { ui::dialogs().message(t); };
    tools.copyFrom(Edit2->text(), Edit3->text());
}

void Tf_tris::Button23Click()
{
    ListTools tools(m_dm, m_shell.activation.current());
    tools.message = [](const QString& t) { ui::dialogs().message(t); };
    // The last argument lets the split run the same code as the "Нов" button when it needs it, so
    // a list made that way goes through Button4Click too.
    tools.split(Edit4->text(), Edit5->text(), CheckBox3->isChecked(), [this] { Button4Click(); });
}

// ---------------------------------------------------------------- payment plan

void Tf_tris::Button24Click()
{
    // DBGrid8 alone decides the direction and both grids then follow it, so they must always be
    // shown and hidden together. The obligations are refreshed only on opening.
    const bool show = !DBGrid8->isVisible();
    DBGrid8->setVisible(show);
    DBGrid9->setVisible(show);
    if (!show)
        return;
    refreshPayables(m_openitems, m_shell.scope(), false, [this](const QString& t) {
        StatusBar1->setText(t);
        // Lets the status text repaint while the refresh is still running. User input is held
        // back, so a click cannot start another action in the middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void Tf_tris::DBGrid8CellClick()
{
    const Dataset& q = m_openitems.QMQftsum1;
    if (!hasRows(q))
        return;
    const int firma = F(q, "firma")->asInteger();
    // An empty text means the invoices were opened. On a refusal the handler stops after the
    // message, leaving the sum label and the current order as they were.
    const QString refused = openPayableInvoices(m_openitems, m_ledger, m_dm.connection(), m_shell.scope(), firma, false);
    if (!refused.isEmpty()) {
        ui::dialogs().message(refused);
        return;
    }
    // The old sum belonged to the selection of the previous supplier.
    Label20->setText(QStringLiteral("-"));
    // Moves to an order of the same partner in the current list, if there is one, so the user can
    // see that the supplier is already being paid.
    if (m_dm.Qtris_trans2.isActive())
        m_dm.Qtris_trans2.locate(QStringLiteral("firma"), firma);
}

void Tf_tris::DBGrid9CellClick()
{
    Label20->setText(core::formatFloat(QStringLiteral("#,##0.00"),
                                       selectedInvoices(m_openitems.QMFtemp1, DBGrid9->selectedRows()).sum));
}

bool Tf_tris::invoiceOrder()
{
    const Dataset& q = m_openitems.QMFtemp1;
    // The row check comes first, so that an empty invoice grid never adds an order. On success the
    // new order is left unposted: the caller still has to fill the amount and purpose and post it.
    if (!hasRows(q) || !m_dm.addFormOrder(Dm2Money::OrderForm::F60))
        return false;
    F(m_dm.Qtris_trans2, "firma")->setAsInteger(F(q, "firma")->asInteger());
    return true;
}

void Tf_tris::DBGrid9DblClick()
{
    const Dataset& q = m_openitems.QMFtemp1;
    if (!invoiceOrder())
        return;
    Dataset& o = m_dm.Qtris_trans2;
    // The order is for whole units: an invoice with 1,234.56 open gives an order of 1,235.00.
    F(o, "iznos")->setAsCurrency(Currency::fromUnits(F(q, "saldo220")->asCurrency().roundToUnits()));
    F(o, "cel")->setAsString(QStringLiteral("Po f-ra ") + F(q, "faktura220")->asString());
    o.post();
    Tris_snimi();
}

void Tf_tris::Label20Click()
{
    const Dataset& q = m_openitems.QMFtemp1;
    const QList<int> rows = DBGrid9->selectedRows();
    // The selection is tested before invoiceOrder, which would otherwise add an order with no
    // invoices to pay. The partner is taken from the current row, not from the marked ones, which
    // relies on the grid holding the invoices of one supplier.
    if (rows.isEmpty() || !invoiceOrder())
        return;
    const SelectedInvoices selected = selectedInvoices(q, rows);
    Dataset& o = m_dm.Qtris_trans2;
    // Rounded once, after adding: invoices of 100.40 and 200.40 give 300.80 and an order of 301.
    // Two separate orders by double click would give 100 and 200, so 300.
    F(o, "iznos")->setAsCurrency(Currency::fromUnits(selected.sum.roundToUnits()));
    F(o, "cel")->setAsString(QStringLiteral("Po f-ri ") + selected.numbers);
    F(o, "cel2")->setAsString(QStringLiteral("0"));
    o.post();
}

// ---------------------------------------------------------------- order sheets

report::PreparedReport Tf_tris::orderSheet(bool extended)
{
    // Everything on the sheet comes from the data module, the client's data and the user id; no
    // state of the window's controls goes into it.
    return treasuryOrderSheet(m_dm, extended, m_clients.clientText(QStringLiteral("cl_edb")), m_shell.scope().userId);
}

void Tf_tris::Button9Click()
{
    shell::openPreview(orderSheet(false), QStringLiteral("frxRTris_spec"));
}

void Tf_tris::Button11Click()
{
    shell::openPreview(orderSheet(true), QStringLiteral("frxRTris_spec2"));
}

// ---------------------------------------------------------------- payroll

namespace {

// Common set-up for the four payroll commands, so that they report, ask and show progress in the
// same way. The callbacks hold copies or the label pointer, never references to this function's
// parameters, because the object is returned and used after it ends.
PayrollTransfers transfers(Dm2Money& dm, shell::Dm1Clients& clients, const data::Session& s,
                           const std::function<void()>& showPayroll, const std::function<QDate()>& today,
                           QLabel* statusBar)
{
    PayrollTransfers t(dm, clients, s);
    t.status = [statusBar](const QString& text) {
        statusBar->setText(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    t.message = [](const QString& text) { ui::dialogs().message(text); };
    t.confirm = [](const QString& text) { return ui::dialogs().confirm(text); };
    t.showPayroll = showPayroll;
    t.today = today;
    return t;
}

} // namespace

void Tf_tris::Button6Click()
{
    PayrollTransferBoxes boxes;
    boxes.netAndContributions = CheckBox4->isChecked();
    boxes.interest = CheckBox5->isChecked();
    boxes.deductions = CheckBox6->isChecked();
    transfers(m_dm, m_clients, m_shell.activation.current(), showPayroll, today, StatusBar1).fromPayroll(boxes);
}

void Tf_tris::Button7Click()
{
    // The button works as a toggle: a second click only closes the grid and does not run the payee
    // check again.
    if (DBGrid4->isVisible()) {
        DBGrid4->hide();
        return;
    }
    // When the payees cannot be ensured the grid stays hidden.
    if (!transfers(m_dm, m_clients, m_shell.activation.current(), showPayroll, today, StatusBar1).ensurePayees())
        return;
    DBGrid4->show();
    DBGrid4->raise();
}

void Tf_tris::Button20Click()
{
    PayrollTransfers t = transfers(m_dm, m_clients, m_shell.activation.current(), showPayroll, today, StatusBar1);
    // Only this transfer uses the return and the tax-forms window, so they are added here and not
    // in the common set-up. They must be set before fromEpdd runs.
    t.epddReturn = epddReturn;
    t.showTaxForms = showTaxForms;
    t.fromEpdd();
}

void Tf_tris::Label22Click()
{
    transfers(m_dm, m_clients, m_shell.activation.current(), showPayroll, today, StatusBar1).folio();
}

} // namespace kovra::money
