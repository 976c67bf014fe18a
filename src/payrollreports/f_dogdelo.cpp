/*
 * Builds the window for contract payments and forwards its commands to the contracts module,
 * holding hardly any data of its own. Qdog_delo1 feeds the upper grid with kinds and Qdog_delo2
 * the lower one with payments, while Edit1 supplies the month text to both listings and the XML
 * return. Edits stay pending in those two queries until focus leaves a grid, the return is written
 * or the window closes, and each of these points posts them. Grid handlers and commands run inside
 * ui::guard. The treasury callbacks are plugged in from outside, and the transfer does nothing
 * until they are set.
 */
#include "payrollreports/f_dogdelo.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "office/desktop.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/contract_orders.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/mi_din.h"
#include "payrollreports/returnprints.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>

namespace kovra::payrollreports {

Tf_dogdelo* f_dogdelo = nullptr;

using data::F;

// The contracts object is held by reference out of dm, so dm has to outlive the window. The lambda
// handed to m_partners decides what a found partner leaves in a payment row: here just its number,
// in sfirma.
Tf_dogdelo::Tf_dogdelo(Dm2PayrollReports& dm, ledger::Dm1Ledger& ledger, QWidget* parent)
    : ui::Form(parent), m_dm(dm), m_contracts(dm.contracts),
      m_partners(*this, dm.shell(), ledger, 489, [](data::Dataset& row, int firma) { F(row, "sfirma")->setAsInteger(firma); })
{
    setCaption(QStringLiteral("Договор за дело"));
    // The member pointer is captured by value because this helper and its parameters are gone by
    // the time a click arrives.
    const auto button = [this](const char* name, const QString& caption, void (Tf_dogdelo::*click)()) {
        QPushButton* b = create<QPushButton>(name, caption);
        ui::onClick(b, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
        return b;
    };
    const auto command = [this](const char* name, const QString& caption, const QString& hint, void (Tf_dogdelo::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, caption), hint,
                             [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    };

    DBGrid2 = create<ui::DBGrid>("DBGrid2");
    DBGrid2->setDataSource(&m_contracts.DQdog_delo1);
    DBGrid2->addColumns({{"vid", "#", 35, true},
                         {"opis", "Опис на исплатата", 300},
                         {"kod", "код", 40},
                         ui::GridColumn{"bezprid", "прид", 40, true}.setYesNo(),
                         {"programa", "прог", 45},
                         {"konto", "Конто", 65}});
    // The bezprid flag is switched by clicking its cell; clicks in other columns pass through
    // without effect.
    DBGrid2->onCellClick = [this](int col) {
        if (DBGrid2->column(col).field == QLatin1String("bezprid"))
            ui::guard([this] { m_contracts.toggleBezprid(); });
    };
    // Leaving the grid posts a half-finished kind. The editing test keeps post() away from a query
    // with no open edit.
    DBGrid2->onExit = [this] {
        ui::guard([this] {
            if (data::editing(m_contracts.Qdog_delo1))
                m_contracts.Qdog_delo1.post();
        });
    };
    // The modifiers are compared for equality, so Ctrl+Shift+Del does not delete a kind. Returning
    // false leaves all other keys to the grid.
    DBGrid2->onKeyDown = [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete || e->modifiers() != Qt::ControlModifier)
            return false;
        ui::guard([this] { deleteKind(); });
        return true;
    };

    DBGrid1 = create<ui::DBGrid>("DBGrid1");
    DBGrid1->setDataSource(&m_contracts.DQdog_delo2);
    DBGrid1->addColumns({{"baraj", "Барај", 60},
                         {"sfirma", "Фирма", 50},
                         {"srab", "Шифра", 50},
                         {"imeprez", "Име и презиме", 170},
                         {"embg", "Матичен број", 115},
                         {"smetka", "Трансакциона сметка", 140},
                         {"opis", "Опис", 170},
                         {"viddog", "123", 30},
                         {"pio", "ППИО", 65, true, "#,##0"},
                         {"zdrav", "ПЗО", 65, true, "#,##0"},
                         {"persdan", "Персонален", 85, true, "#,##0"},
                         {"isplateno", "Исплатено", 80, false, "#,##0"},
                         {"status", "9-0", 30},
                         {"ptrosok", "%тр", 35, false, "0"},
                         {"data", "Дата ", 70, false, "dd-MM-yy"},
                         {"odbitoci", "Задр.", 70, true, "#,##0"}});
    // Keeps the payments query's selected field in step with the column the cursor is in.
    DBGrid1->onColEnter = [this] {
        data::setSelectedField(m_contracts.Qdog_delo2, DBGrid1->column(DBGrid1->selectedColumn()).field);
    };
    DBGrid1->onColExit = [this] { ui::guard([this] { DBGrid1ColExit(); }); };
    DBGrid1->onExit = [this] {
        ui::guard([this] {
            if (data::editing(m_contracts.Qdog_delo2))
                m_contracts.Qdog_delo2.post();
        });
    };

    // The hit list is created by m_partners, not here. It needs DBGrid1 as the grid whose rows it
    // fills, so this has to come after that grid exists.
    DBGrid7 = m_partners.list();
    m_partners.setRows(DBGrid1);

    Button1 = button("Button1", QStringLiteral("+1"), &Tf_dogdelo::Button1Click);
    Button1->setToolTip(QStringLiteral("Нов вид на исплата"));
    Label5 = command("Label5", QStringLiteral("*"), QStringLiteral("Сними ги сите исплати од тековната до последната"),
                     &Tf_dogdelo::Label5Click);
    Edit1 = create<QLineEdit>("Edit1", QStringLiteral("1"));
    Edit1->setMaximumWidth(40);
    Button3 = button("Button3", QStringLiteral("Листинг"), &Tf_dogdelo::Button3Click);
    Button2 = button("Button2", QStringLiteral("Листинг за месец од плата"), &Tf_dogdelo::Button2Click);
    Image2 = command("Image2", QStringLiteral("XML"), QStringLiteral("Креирање на XML фајл"), &Tf_dogdelo::Image2Click);
    Label6 = command("Label6", QStringLiteral("Пренеси во ТРИС"), {}, &Tf_dogdelo::Label6Click);
    Button6 = button("Button6", QStringLiteral("образец"), &Tf_dogdelo::Button6Click);
    StatusBar1 = create<QLabel>("StatusBar1");

    ui::Box form = ui::Box::vertical(this);
    ui::Box top = form.row();
    top.add(Button1).add(Label5).stretch().add(new QLabel(QStringLiteral("Месец"))).add(Edit1).add(Button3).add(Button2)
        .add(Image2).add(Label6).add(Button6);
    // The few kinds above, their payments with every amount below.
    form.add(DBGrid2, 1);
    // Spare height is shared one part to the kinds and three to the payments, so of 400 spare
    // pixels the payments get about 300.
    form.add(DBGrid1, 3);
    form.add(DBGrid7);
    form.add(StatusBar1);
}

// Rereads the data before the window appears, so it doesn't come up with rows from an earlier
// visit. showNormal also brings back a minimised window, and the last two calls put it in front.
void Tf_dogdelo::otvori()
{
    m_contracts.reopenAll();
    showNormal();
    raise();
    activateWindow();
}

void Tf_dogdelo::status(const QString& text) { StatusBar1->setText(text); }

void Tf_dogdelo::Button1Click()
{
    // The new kind is added first and the focus moved after it, so that typing goes straight into
    // the kinds grid.
    m_contracts.addKind();
    DBGrid2->setFocus();
}

void Tf_dogdelo::Label5Click() { m_contracts.repostFromCurrent(); }

void Tf_dogdelo::Button3Click() { showContractPrint(ContractPrint::Listing, m_contracts, Edit1->text()); }

void Tf_dogdelo::Button2Click() { showContractPrint(ContractPrint::PerEmployee, m_contracts, Edit1->text()); }

void Tf_dogdelo::Image2Click()
{
    // The payment being edited is posted first, otherwise the return would be written without its
    // latest values.
    if (data::editing(m_contracts.Qdog_delo2))
        m_contracts.Qdog_delo2.post();
    const QString path = writeContractReturn(m_dm, Edit1->text(), now());
    status(QDir::toNativeSeparators(path));
    office::Desktop::instance().showInFolder(path);
}

// Passes the current kind's orders to the treasury's lists and reports the count. With 12 orders
// and a tax order the status reads "Пренесени налози: 12 и налог за данокот"; without the tax
// order it ends after the 12. Opening the treasury window is optional and skipped when
// showTreasury is unset.
void Tf_dogdelo::Label6Click()
{
    if (!treasury)
        return;
    const ContractOrdersResult r = transferContractOrders(m_contracts, m_dm.payroll().clients(), treasury());
    status(QStringLiteral("Пренесени налози: %1%2").arg(r.orders).arg(r.taxOrder ? QStringLiteral(" и налог за данокот") : QString()));
    if (showTreasury)
        showTreasury();
}

void Tf_dogdelo::Button6Click()
{
    openFormPage(QStringLiteral("payrollreports.midin_form_url"), [this](const QString& text) { status(text); });
}

// With no kinds there is no current one to delete. The question is asked only when the shell's
// wholeDocument() holds; otherwise the deletion goes ahead at once.
void Tf_dogdelo::deleteKind()
{
    if (!data::hasRows(m_contracts.Qdog_delo1))
        return;
    if (m_dm.shell().wholeDocument()
        && !ui::dialogs().confirm(QStringLiteral("Да се избрише видот \"%1\" со сите негови исплати?")
                                      .arg(data::text(m_contracts.Qdog_delo1, "opis"))))
        return;
    m_contracts.deleteKind();
}

void Tf_dogdelo::DBGrid1ColExit() { m_partners.columnExit(); }

// Posts what is still being edited, payments before kinds, and only then lets the base form handle
// the closing.
void Tf_dogdelo::closeEvent(QCloseEvent* e)
{
    ui::guard([this] {
        for (data::Query* q : {&m_contracts.Qdog_delo2, &m_contracts.Qdog_delo1})
            if (data::editing(*q))
                q->post();
    });
    ui::Form::closeEvent(e);
}

} // namespace kovra::payrollreports
