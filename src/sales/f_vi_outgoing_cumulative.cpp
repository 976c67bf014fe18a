// The outgoing tab's advance and cumulative invoices: "Авансна фактура",
// "Фактура кумул." and "Излезна калкулација" on "Документи", and the
// sub-tab "Збирна фак." with the partner's documents of the invoice, the
// carry-back of the invoice into the earlier ones and the breakdown by
// business unit.

#include "sales/f_vi_outgoing.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "sales/cumulative.h"
#include "sales/dm1_sales.h"
#include "sales/invoiceprint.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::text;

namespace {

// The invoice printer of the current issue with the session language's
// layout translations.
InvoicePrinter invoicePrinter(goods::Dm1Goods& goods, const data::Session& session, bool stamp)
{
    // Dereferences f_reps, so each caller tests it for null first. The printer gets the report
    // module's own Mtemp, the same table the callers hand to the page builders.
    InvoicePrinter printer(goods, session, ledger::f_reps->Mtemp,
                           shell::layoutTranslator);
    printer.stamp = stamp;
    return printer;
}

} // namespace

void OutgoingTab::buildCumulative()
{
    // "Документи": a row of its own under the archive's.
    Button97 = commandButton("Button97", "Авансна фактура", "Печати авансна фактура", &OutgoingTab::Button97Click);
    Button98 = commandButton("Button98", "Фактура кумул.", "Збирна фактура за испратниците со иста фактура",
                             &OutgoingTab::Button98Click);
    Button195 = commandButton("Button195", "Излезна калкулација", "Разлика во цена по ставки на фактурата",
                              &OutgoingTab::Button195Click);
    // The row goes in before the layout's last item: with four items it lands at index 3 and the
    // old last one stays at the end. An empty layout gives -1, which Qt takes as append. If the
    // page has no box layout, the buttons exist but are not placed.
    if (auto* documents = qobject_cast<QBoxLayout*>(subTabs[kSubDocuments]->layout())) {
        auto* row = new QHBoxLayout;
        ui::Box(row).add(Button97).add(Button98).add(Button195).stretch();
        documents->insertLayout(documents->count() - 1, row);
    }

    // "Збирна фак.".
    Button10 = commandButton("Button10", "Освежи листа", nullptr, &OutgoingTab::Button10Click);
    Button9 = commandButton("Button9", "Пренеси фактура во претходни испратници", nullptr, &OutgoingTab::Button9Click);
    Button214 = commandButton("Button214", "Фактура кумул.", "Збирна фактура за испратниците со иста фактура",
                              &OutgoingTab::Button214Click);
    Label512 = commandLabel("Label512", "Спец. по дел.ед.", "Спецификација по деловни единици",
                            &OutgoingTab::Label512Click);
    CheckBox_fl20 = create<ui::DBCheckBox>("CheckBox_fl20", QStringLiteral("Без дел.ед."));
    // Bound to fl20 of the clients data with the values 1 and 0, so the tick belongs to the
    // client's record and not to the current document.
    CheckBox_fl20->setDataSource(&m_clients.DQclients);
    CheckBox_fl20->setDataField(QStringLiteral("fl20"));
    CheckBox_fl20->setValues(QStringLiteral("1"), QStringLiteral("0"));
    Label_zbir74 = create<QLabel>("Label_zbir74");
    Label_zbir74->setMinimumWidth(110);
    Label_zbir74->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Created without a data source; setGoodsReports connects it once the reports module is known.
    DBGrid74 = create<ui::DBGrid>("DBGrid74");
    DBGrid74->setReadOnly(true);
    DBGrid74->addColumns({{"mag", "Магацин", 60},
                          {"data", "Дата", 75},
                          {"broj", "Број", 55},
                          {"firdel", "д.ед.", 45},
                          {"nalog", "Кн. налог", 80},
                          {"nfakt", "Фактура", 60},
                          {"dolguva_f", "Износ", 100, false, QStringLiteral("#,##0.00")}});
    DBGrid74->onDblClick = [this] { DBGrid74DblClick(); };
    ui::Box page = ui::Box::vertical(subTabs[kSubCumulative]);
    page.row()
        .add(Button10)
        .add(Button9)
        .add(Button214)
        .add(Label512)
        .add(CheckBox_fl20)
        .stretch()
        .add(Label_zbir74);
    page.add(DBGrid74, 1);
    PageControl1->setTabVisible(kSubCumulative, true);

    // The invoice print hands advance invoices over, whatever its mode.
    advanceInvoice = [this](int) { Button97Click(); };
}

// Must run after buildCumulative, which creates DBGrid74. Null is allowed: the grid is then left
// without a source, and the commands that need the reports return at once because they test
// goodsReports.
void OutgoingTab::setGoodsReports(goods::Dm1GoodsReports* reports)
{
    goodsReports = reports;
    DBGrid74->setDataSource(reports ? &reports->DQnfakt5 : nullptr);
}

// Reads the widget and not the field, so the answer follows what the user sees ticked. A tick
// means the business unit is not told apart.
bool OutgoingTab::allUnits() const
{
    return CheckBox_fl20->isChecked();
}

// Unlike the cumulative prints, this one needs no goodsReports. It is also reached through the
// advanceInvoice hook, so the checks are made here and not by the caller.
void OutgoingTab::Button97Click()
{
    if (!readyToPrint() || !ledger::f_reps)
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    const data::Session session = m_shell.activation.current();
    InvoicePrinter printer = invoicePrinter(m_goods, session, CBpecat->isChecked());
    // Only the pages are moved out below; status and message stay usable after the preview has
    // been opened.
    CumulativeOutcome out
        = prepareAdvanceInvoice(printer, m_goods.connection(), m_goods.Qizlez1, ledger::f_reps->Mtemp, session);
    ledger::f_reps->showPreview(std::move(out.pages), QStringLiteral("frxRFaktura1"));
    if (!out.status.isEmpty())
        m_vi.StatusBar1->showMessage(out.status);
    if (!out.message.isEmpty())
        ui::dialogs().message(out.message);
}

void OutgoingTab::Button98Click()
{
    if (!goodsReports || !hasRows(m_goods.Qizlez1) || !ledger::f_reps)
        return;
    // Runs before the readiness test, so both that test and the pages built later see the issue as
    // iz_ap_total leaves it.
    iz_ap_total();
    if (!readyToPrint())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    const data::Session session = m_shell.activation.current();
    InvoicePrinter printer = invoicePrinter(m_goods, session, CBpecat->isChecked());
    CumulativePrints prints(*goodsReports, printer, m_goods.connection(), m_goods.Qizlez1, ledger::f_reps->Mtemp,
                            session);
    CumulativeOutcome out = prints.cumulative(allUnits());
    // The label changes only when the list was really made; otherwise it keeps the sum of the list
    // shown before.
    if (out.listed)
        Label_zbir74->setText(core::formatFloat(QStringLiteral("#,##0.00"), out.listSum));
    if (!out.message.isEmpty())
        ui::dialogs().message(out.message);
    ledger::f_reps->showPreview(std::move(out.pages), QStringLiteral("frxRFaktura3"));
}

// Also called by Button9Click after a carry-back. Without the reports or a current issue it leaves
// the grid and the sum as they are.
void OutgoingTab::Button10Click()
{
    if (!goodsReports || !hasRows(m_goods.Qizlez1))
        return;
    const InvoiceList list = refreshInvoiceList(*goodsReports, m_goods.Qizlez1, allUnits());
    if (list.opened)
        Label_zbir74->setText(core::formatFloat(QStringLiteral("#,##0.00"), list.sum));
}

void OutgoingTab::Button9Click()
{
    // The carry-back writes into other documents, so it asks for a current issue, a ticked
    // CheckBox1 and an invoice number above zero. With nfakt 0 there is nothing to carry and the
    // click does nothing.
    if (!goodsReports || !hasRows(m_goods.Qizlez1) || !CheckBox1->isChecked()
        || F(m_goods.Qizlez1, "nfakt")->asInteger() <= 0)
        return;
    // Has to come before the carry-back, which is given only the connection and the document's key
    // and not the dataset on the screen.
    Qizapdate();
    const CarriedBack carried = carryInvoiceBack(m_goods.connection(), m_sales.issueWriteRule(),
                                                 text(m_goods.Qizlez1, "dokbroj1"), allUnits());
    m_vi.StatusBar1->showMessage(QStringLiteral("Пренесена фактура во %1 документи").arg(carried.invoices));
    // Lists the documents again, so that the grid and its sum show the invoice number just carried
    // over.
    Button10Click();
}

void OutgoingTab::DBGrid74DblClick()
{
    if (!goodsReports || !hasRows(goodsReports->Qnfakt5))
        return;
    // iddok1 is read as a 64-bit value; a plain integer read could cut a large key.
    m_sales.showIssue(F(goodsReports->Qnfakt5, "iddok1")->asLargeInt());
}

// Opens the breakdown directly: neither readyToPrint nor iz_ap_total is called, so it can be
// viewed for an issue that the invoice prints would turn down.
void OutgoingTab::Label512Click()
{
    if (!goodsReports || !hasRows(m_goods.Qizlez1) || !ledger::f_reps)
        return;
    const data::Session session = m_shell.activation.current();
    InvoicePrinter printer = invoicePrinter(m_goods, session, CBpecat->isChecked());
    CumulativePrints prints(*goodsReports, printer, m_goods.connection(), m_goods.Qizlez1, ledger::f_reps->Mtemp,
                            session);
    ledger::f_reps->showPreview(prints.unitBreakdown(), QStringLiteral("frxRQfak2d"));
}

void OutgoingTab::Button195Click()
{
    if (!goodsReports || !hasRows(m_goods.Qizlez1) || !ledger::f_reps)
        return;
    // Comes before the printer and the page builder are set up, so the margin is worked out after
    // the issue on the screen has been through Qizapdate.
    Qizapdate();
    const data::Session session = m_shell.activation.current();
    InvoicePrinter printer = invoicePrinter(m_goods, session, CBpecat->isChecked());
    CumulativePrints prints(*goodsReports, printer, m_goods.connection(), m_goods.Qizlez1, ledger::f_reps->Mtemp,
                            session);
    ledger::f_reps->showPreview(prints.margin(), QStringLiteral("frxRcalc_izl"));
}

} // namespace kovra::sales
