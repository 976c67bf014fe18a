// The outgoing tab's accompanying documents on "Документи": the dispatch
// note (with "Фирма" and "Цени") and the dispatch note on the invoice layout,
// the loading list, the food and fish documents, the waste form and the
// serial numbers' workbook.

#include "sales/f_vi_outgoing.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/reports/reps.h"
#include "office/workbook.h"
#include "sales/accompanying.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QBoxLayout>

namespace kovra::sales {

using data::hasRows;
using data::text;

// Lays out a row of document commands on the sub-tab and runs them. The print handlers bring the
// current issue up to date through rereadIssue, hand the header's firma to m_vi, build an
// AccompanyingPrints over the shared goods queries and pass its result to show, which opens the
// preview on f_reps. The workbook handler starts with the same reread but writes a temp file and
// needs no f_reps. What is printed comes from the current row of Qizlez1, so a handler returns
// early when there is none.
void OutgoingTab::buildAccompanying()
{
    Button122 = commandButton("Button122", "Испратница", nullptr, &OutgoingTab::Button122Click);
    CBfirma = create<QCheckBox>("CBfirma", QStringLiteral("Фирма"));
    CBceni = create<QCheckBox>("CBceni", QStringLiteral("Цени"));
    CBfirma->setChecked(true);
    CBceni->setChecked(true);
    Button21 = commandButton("Button21", "Испратница со лого", nullptr, &OutgoingTab::Button21Click);
    Button131 = commandButton("Button131", "ТЛ", "Товарен лист, се користат Тежина и Зафатнина од артиклите",
                              &OutgoingTab::Button131Click);
    Button242 = commandButton("Button242", "жп",
                              "Храна од животинско потекло, артиклите треба да се означени од животинско потекло",
                              &OutgoingTab::Button242Click);
    Label545 = commandLabel("Label545", "риба", nullptr, &OutgoingTab::Label545Click);
    Label540 = commandLabel("Label540", "Отпад трансп+идент", nullptr, &OutgoingTab::Label540Click);
    Label500 = commandLabel("Label500", "PM2excel", nullptr, &OutgoingTab::Label500Click);

    // A row of its own above the page's closing stretch.
    QWidget* page = subTabs[kSubDocuments];
    auto* column = qobject_cast<QBoxLayout*>(page->layout());
    auto* row = new QHBoxLayout;
    // The new row takes the place before the last item: with 5 items it goes in at index 4, and
    // the closing stretch stays last. For an empty layout std::max keeps the index at 0.
    if (column)
        column->insertLayout(std::max(0, column->count() - 1), row);
    else
        ui::Box::vertical(page).layout()->addLayout(row);
    ui::Box(row)
        .add(Button122)
        .add(CBfirma)
        .add(CBceni)
        .add(Button21)
        .spacing(12)
        .add(Button131)
        .add(Button242)
        .add(Label545)
        .add(Label540)
        .add(Label500)
        .stretch();
    PageControl1->setTabVisible(kSubDocuments, true);
}

// Returns false, with nothing written, when no issue is current; the callers must then stop, as
// they read Qizlez1 straight afterwards.
bool OutgoingTab::rereadIssue()
{
    if (!hasRows(m_goods.Qizlez1))
        return false;
    // The pending header and serial changes go in before the refreshes, so that the rows read
    // back, and the print made from them, already hold them.
    Qizapdate();
    // serialsApply is optional, so it is tested before the call.
    if (serialsApply)
        serialsApply();
    m_goods.Qizlez1.refresh();
    data::Query& lines = m_goods.Qizlez2;
    // The lines may not have been opened yet for this document; only an active query is refreshed.
    if (lines.isActive())
        lines.refresh();
    else
        lines.open();
    return true;
}

namespace {

// Takes the print by value so that its pages can be moved into the preview. The caller must have
// tested f_reps, which is used here directly.
void show(AccompanyingPrints::Print print)
{
    ledger::f_reps->showPreview(std::move(print.pages), print.layout);
}

} // namespace

void OutgoingTab::Button122Click()
{
    // The row is tested here as well as in rereadIssue, because iz_ap_total runs before that call.
    if (!hasRows(m_goods.Qizlez1) || !ledger::f_reps)
        return;
    iz_ap_total();
    if (!rereadIssue())
        return;
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    const auto print = prints.dispatchNote(CBfirma->isChecked(), CBceni->isChecked());
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    show(print);
}

void OutgoingTab::Button21Click()
{
    if (!hasRows(m_goods.Qizlez1) || !ledger::f_reps)
        return;
    // The totals come before the reread, so the refreshed header and lines are what the print
    // sees.
    iz_ap_total();
    if (!rereadIssue())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    // CBpecat can be null; the stamp is then off, the same as with the box unticked.
    prints.stamp = CBpecat && CBpecat->isChecked();
    show(prints.dispatchNoteOnInvoice(CBceni->isChecked()));
}

void OutgoingTab::Button131Click()
{
    // Without f_reps the condition ends before rereadIssue, so nothing is written or refreshed for
    // a print that could not be shown.
    if (!ledger::f_reps || !rereadIssue())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    prints.stamp = CBpecat && CBpecat->isChecked();
    show(prints.loadingList());
}

void OutgoingTab::Button242Click()
{
    if (!ledger::f_reps || !rereadIssue())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    show(prints.animalOrigin());
}

void OutgoingTab::Label545Click()
{
    if (!ledger::f_reps || !rereadIssue())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    show(prints.fish());
}

void OutgoingTab::Label540Click()
{
    if (!ledger::f_reps || !rereadIssue())
        return;
    m_vi.postavi_firma(text(m_goods.Qizlez1, "firma").toInt());
    AccompanyingPrints prints(m_goods, m_shell.activation.current(), ledger::f_reps->Mtemp);
    show(prints.waste());
}

void OutgoingTab::Label500Click()
{
    // f_reps is not tested here because no preview is opened.
    if (!rereadIssue())
        return;
    m_vi.StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
    const office::Workbook wb =
        reelWorkbook(m_goods.connection(), m_shell.activation.current(), text(m_goods.Qizlez1, "dokbroj1"));
    // The contents are looked up by dokbroj1, while the file is named after faktura. What
    // saveToTemp returns replaces the export message in the status bar.
    m_vi.StatusBar1->showMessage(wb.saveToTemp(reelWorkbookName(text(m_goods.Qizlez1, "faktura"))));
}

} // namespace kovra::sales
