// The outgoing tab's invoice: the "Фактура" button, the invoice print in its
// four modes, the archive number and folder on "Документи", the invoice XML
// on "Фактура" and its text on "Превземи".

#include "sales/f_vi_outgoing.h"

#include "core/paths.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/reports/reps.h"
#include "office/desktop.h"
#include "report/exports.h"
#include "sales/invoicearchive.h"
#include "sales/invoiceprint.h"
#include "sales/invoicexml.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/effects.h"
#include "ui/form.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::sales {

using data::hasRows;
using data::text;

// Fills four sub-tabs and makes three of them visible once their widgets are in place. numbersBar,
// Button8, PageControl1 and the pages in subTabs must exist before this runs, as they are used
// without a check.
void OutgoingTab::buildInvoice()
{
    Button7 = commandButton("Button7", "Фактура", "Печати фактура", &OutgoingTab::Button7Click);
    // indexOf(Button8) is taken before the insertion, so Button7 lands directly in front of
    // Button8.
    if (auto* bar = qobject_cast<QBoxLayout*>(numbersBar->layout()))
        bar->insertWidget(bar->indexOf(Button8), Button7);

    // "Фактура": the stamp and the XML.
    CBpecat = create<QCheckBox>("CBpecat", QStringLiteral("печат и потпис"));
    Label445 = commandLabel("Label445", "XML", "Креирање на XML фајл за излезната фактура.", &OutgoingTab::Label445Click);
    ui::Box invoice = ui::Box::vertical(subTabs[kSubInvoice]);
    invoice.row().add(CBpecat).add(Label445).stretch();
    invoice.stretch();
    PageControl1->setTabVisible(kSubInvoice, true);

    // "Документи": the archive number, the book and the folder.
    Label196 = commandLabel("Label196", "Архивски број", "Архивски број, архивирање на фактурата",
                            &OutgoingTab::Label196Click);
    DBEdit_arh = create<ui::DBEdit>("DBEdit_arh");
    DBEdit_arh->setDataSource(&m_goods.DQizlez1);
    DBEdit_arh->setDataField(QStringLiteral("arhivskibroj"));
    DBEdit_arh->setFixedWidth(60);
    // Leaving the archive number saves the header through Qizapdate, so a number typed by hand
    // takes the same path as the header's other edits.
    DBEdit_arh->onExit = [this] { Qizapdate(); };
    LabelArhGrupa = create<QLabel>("LabelArhGrupa");
    Button117 = commandButton("Button117", "отвори", "Отвори го архивскиот фолдер", &OutgoingTab::Button117Click);
    ui::Box documents = ui::Box::vertical(subTabs[kSubDocuments]);
    documents.row()
        .add(Label196)
        .add(DBEdit_arh)
        .add(new QLabel(QStringLiteral("Архивска група"), subTabs[kSubDocuments]))
        .add(LabelArhGrupa)
        .add(Button117)
        .stretch();
    documents.stretch();
    PageControl1->setTabVisible(kSubDocuments, true);
    // LabelArhGrupa is a plain label with no data source, so its text is looked up again each time
    // this sub-tab becomes current.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kSubDocuments)
            ui::guard([this] { showArchiveBook(); });
    });

    // "Извоз": the export invoice's title.
    CheckBox93 = create<QCheckBox>("CheckBox93", QStringLiteral("advance payment"));
    ui::Box exports = ui::Box::vertical(subTabs[kSubExport]);
    exports.row().add(CheckBox93).stretch();
    exports.stretch();
    PageControl1->setTabVisible(kSubExport, true);

    // "Превземи": the last invoice XML.
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    if (QLayout* takeOver = subTabs[2]->layout())
        takeOver->addWidget(Memo1);
}

// The book follows from the header's document kind in "dok". Without a document the label is
// emptied, so the book of an earlier one does not stay on show.
void OutgoingTab::showArchiveBook()
{
    LabelArhGrupa->setText(hasRows(m_goods.Qizlez1) ? kindBook(m_goods.connection(), text(m_goods.Qizlez1, "dok"))
                                                    : QString());
}

// Prepares the invoice in the given mode, then deals with the outcome in a fixed order: an advance
// invoice is handed on, a message ends the run, a status is shown and the run goes on. Preview and
// Print get their pages delivered here; for the other modes nothing follows prepare, and
// Label264Click looks for its PDF on disk afterwards.
void OutgoingTab::pecati_izlezna(int mode)
{
    if (!readyToPrint() || !ledger::f_reps)
        return;
    // The document's partner is made current before the printer is built and prepares its pages.
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    InvoicePrinter printer(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp,
                           shell::layoutTranslator);
    printer.stamp = CBpecat->isChecked();
    printer.advancePayment = CheckBox93->isChecked();
    InvoicePrinter::Outcome out = printer.prepare(InvoiceMode(mode));
    // Tested before the message, so an advance invoice goes to the advanceInvoice callback even if
    // prepare also returned a text. With no callback set, nothing is printed.
    if (out.choice.kind == InvoiceChoice::Kind::Advance) {
        if (advanceInvoice)
            advanceInvoice(mode);
        return;
    }
    if (!out.message.isEmpty()) {
        ui::dialogs().message(out.message);
        return;
    }
    if (!out.status.isEmpty())
        m_vi.StatusBar1->showMessage(out.status);
    if (!out.laidOut)
        return;
    // The pages are moved into the preview, so out.pages must not be used after this call.
    if (mode == int(InvoiceMode::Preview))
        ledger::f_reps->showPreview(std::move(out.pages), out.choice.layout);
    else if (mode == int(InvoiceMode::Print))
        report::printReport(out.pages, false, &m_vi);
}

void OutgoingTab::Button7Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // The layout kind belongs to the warehouse row keyed by knig, client and mag of the current
    // document. The value 8 makes meterObligations run before the preview; with another value the
    // invoice goes straight to iz_ap_total.
    const int layoutKind = m_goods.connection()
                               .scalar(data::Sql("select faktura_vid2 from mag where (knig=?) and (client=?) and (mag=?)",
                                                 {text(m_goods.Qizlez1, "knig").toInt(),
                                                  text(m_goods.Qizlez1, "client").toInt(), text(m_goods.Qizlez1, "mag")}))
                               .toInt();
    if (layoutKind == 8 && meterObligations)
        meterObligations();
    iz_ap_total();
    pecati_izlezna(int(InvoiceMode::Preview));
}

void OutgoingTab::Label196Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // The header is saved first because the numbering works through the connection and finds the
    // document by dokbroj1, so it would not see an edit still pending in Qizlez1.
    Qizapdate();
    const ArchiveNumbering n = giveArchiveNumber(m_goods.connection(), m_shell.activation.current(),
                                                 text(m_goods.Qizlez1, "dokbroj1"), CheckBox1->isChecked());
    // Read again because giveArchiveNumber does not go through Qizlez1. The message and the print
    // below are independent: a message does not stop the archive print.
    m_goods.Qizlez1.refresh();
    if (!n.message.isEmpty())
        ui::dialogs().message(n.message);
    if (n.print)
        pecati_izlezna(int(InvoiceMode::Archive));
}

void OutgoingTab::Button117Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    const ArchiveLocation l =
        archivedFile(m_goods.connection(), m_shell.activation.current(), text(m_goods.Qizlez1, "dokbroj1"));
    // A message means there is no file to show, so it is shown in place of the folder.
    if (!l.message.isEmpty()) {
        ui::dialogs().message(l.message);
        return;
    }
    office::Desktop::instance().showInFolder(l.file);
}

void OutgoingTab::XML_exportna()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    const data::Session s = m_shell.activation.current();
    // The invoice lines may still be closed here, and they are opened before the XML is put
    // together.
    if (!m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.open();
    // Built once and used for both the memo and the file, so the text on show and the written XML
    // come from the same data. The path then goes to the clipboard, the status bar and the folder
    // window.
    const InvoiceXml invoice = currentInvoiceXml(m_goods, s.knig, s.client);
    Memo1->setPlainText(invoiceXmlText(invoice));
    const QString path = writeInvoiceXml(invoice, core::paths::tempDir());
    ui::effects().setClipboardText(path);
    m_vi.StatusBar1->showMessage(path);
    office::Desktop::instance().showInFolder(path);
}

} // namespace kovra::sales
