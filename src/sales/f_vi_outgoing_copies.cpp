// The outgoing tab's menus (the document's on the tab, the lines' on the
// grid), copy and paste of documents across the live and the backup server,
// the buyer's invoices printed in one pass, and the copies of "Документи":
// into a new invoice, from a transfer into a dispatch note, and from the
// incoming tab's current receipt.

#include "sales/f_vi_outgoing.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "report/layout.h"
#include "sales/dm1_sales.h"
#include "sales/invoiceprint.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QPointer>
#include <QStatusBar>

namespace kovra::sales {

using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// Builds the tab's two context menus and the row of copy commands, and runs what they start. A
// copy between documents reads the source into CarriedLine values, makes or keeps the target
// document current, then writes them through carryLines with a mode for the kind of copy. The
// header query moves to the new document on the way, so source values are taken out first. A
// copied document waits for Paste either as a key in m_vi.kopidokbroj1 or as a memory copy in
// m_sales. The whole-document permission is held by m_shell; the menus and the lines grid mirror
// it.
const QString kDispatchNote = QStringLiteral("isk");

} // namespace

void OutgoingTab::buildCopies()
{
    // Creates one menu entry and stores it in the member passed as target. The member pointer is
    // captured by value because the connection outlives this method, and every handler started
    // this way runs inside ui::guard.
    auto item = [this](QMenu* menu, QAction*& target, const char* name, const char* shown, void (OutgoingTab::*click)()) {
        target = menu->addAction(QString::fromUtf8(shown));
        target->setObjectName(QLatin1String(name));
        connect(target, &QAction::triggered, this, [this, click] { ui::guard([this, click] { (this->*click)(); }); });
    };
    menu_i1 = new QMenu(&m_vi);
    menu_i1->setObjectName(QStringLiteral("menu_i1"));
    item(menu_i1, N12, "N12", "Нов документ", &OutgoingTab::N12Click);
    item(menu_i1, Copy2, "Copy2", "Copy документ", &OutgoingTab::Copy2Click);
    item(menu_i1, Paste2, "Paste2", "Paste документ (во тековниот)", &OutgoingTab::Paste2Click);
    item(menu_i1, CopyExcel2, "CopyExcel2", "Copy документ за Excel", &OutgoingTab::CopyExcel2Click);
    menu_i1->addSeparator();
    item(menu_i1, N14, "N14", "Бриши го документот !!!", &OutgoingTab::N14Click);
    item(menu_i1, N16, "N16", "Сите документи за купувачот", &OutgoingTab::N16Click);
    item(menu_i1, PDF1, "PDF1", "Печати и PDF за сите фактури од купувачот", &OutgoingTab::PDF1Click);
    menu_i1->addSeparator();
    item(menu_i1, HELPDESK5, "HELPDESK5", "HELP DESK", &OutgoingTab::HELPDESKClick);
    item(menu_i1, N17, "N17", "Дозвола манипулација со цел документ", &OutgoingTab::N17Click);
    menu_i2 = new QMenu(&m_vi);
    menu_i2->setObjectName(QStringLiteral("menu_i2"));
    item(menu_i2, N18, "N18", "Селектирај ги сите редови", &OutgoingTab::N18Click);
    item(menu_i2, N20, "N20", "Бриши ги селектираните редови !!!", &OutgoingTab::N20Click);
    menu_i2->addSeparator();
    item(menu_i2, HELPDESK2, "HELPDESK2", "HELP DESK", &OutgoingTab::HELPDESKClick);
    item(menu_i2, N22, "N22", "Дозвола за манипулација со цел документ", &OutgoingTab::N17Click);
    // N17 and N22 are two views of one permission and share N17Click, so both start from the
    // shell's value.
    for (QAction* a : {N17, N22}) {
        a->setCheckable(true);
        a->setChecked(m_shell.wholeDocument());
    }
    // The document flag marks the menu whose entries depend on the current state: menu_i1Popup
    // runs before it opens, so Paste2 is right at that moment. The lines' menu needs no such step.
    auto popup = [this](QWidget* on, QMenu* menu, bool document) {
        on->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(on, &QWidget::customContextMenuRequested, this, [this, on, menu, document](const QPoint& at) {
            if (document)
                ui::guard([this] { menu_i1Popup(); });
            menu->popup(on->mapToGlobal(at));
        });
    };
    popup(m_vi.TabSheet3, menu_i1, true);
    popup(DBGrid10, menu_i2, false);
    // The permission lets the lines grid select several rows; every
    // window showing it follows the session's switch.
    DBGrid10->setMultiSelect(m_shell.wholeDocument());
    // The shell may still announce changes after this tab is gone. The QPointer turns null when
    // the tab is destroyed, and the callback then does nothing.
    QPointer<OutgoingTab> self(this);
    m_shell.wholeDocumentChanged.subscribe([self](bool on) {
        if (!self)
            return;
        // setChecked does not emit triggered, so updating the entries here cannot run N17Click
        // again and flip the permission back.
        self->N17->setChecked(on);
        self->N22->setChecked(on);
        self->DBGrid10->setMultiSelect(on);
    });

    // "Документи": a row of the copies.
    QWidget* page = subTabs[kSubDocuments];
    Button106 = commandButton("Button106", "Копирај во Нова фактура", "Прави нова фактура за истиот купувач со иста содржина",
                              &OutgoingTab::Button106Click);
    Button125 = commandButton("Button125", "Прен ПM во Испратница М",
                              "Од тековната преносница се формира нова испратница на купувач", &OutgoingTab::Button125Click);
    Button107 = commandButton("Button107", "Превземи од Приемница", "Ги зема податоците од тековната приемница",
                              &OutgoingTab::Button107Click);
    CheckBox_cen = create<QCheckBox>("CheckBox_cen", QStringLiteral("Цен"));
    Edit_cen = create<QLineEdit>("Edit_cen", QStringLiteral("0"));
    Edit_cen->setFixedWidth(50);
    Edit_cen->setToolTip(QStringLiteral("%"));
    for (QWidget* w : std::initializer_list<QWidget*>{Button106, Button125, Button107, CheckBox_cen, Edit_cen})
        w->setParent(page);
    auto* row = new QHBoxLayout;
    row->addWidget(Button106);
    row->addWidget(Button125);
    row->addWidget(Button107);
    row->addWidget(CheckBox_cen);
    row->addWidget(Edit_cen);
    row->addStretch();
    // Above the stretch the sub-tab's layout ends with.
    if (auto* documents = qobject_cast<QBoxLayout*>(page->layout()))
        documents->insertLayout(std::max(0, documents->count() - 1), row);
    PageControl1->setTabVisible(kSubDocuments, true);
}

// The callback that carryLines and takeReceiptLines receive to report the item they are at. It
// captures this, so it may be used only while the tab exists.
std::function<void(const QString&)> OutgoingTab::itemShown()
{
    return [this](const QString& itemno) { m_vi.StatusBar1->showMessage(itemno); };
}

// ---------------------------------------------------------------- the tab's menu

void OutgoingTab::menu_i1Popup()
{
    // Pasting works only on the live server and needs one of the two kinds of copy. On the backup
    // server the entry stays grey even while a copy is held.
    Paste2->setEnabled(m_shell.liveServer() && (!m_vi.kopidokbroj1.isEmpty() || m_sales.memoryCopyHeld()));
    N17->setChecked(m_shell.wholeDocument());
    N22->setChecked(m_shell.wholeDocument());
}

void OutgoingTab::N12Click()
{
    // The box is ticked before Button4Click; Button106Click and Button125Click make a new document
    // with the same pair in the same order.
    CheckBox4->setChecked(true);
    Button4Click();
}

void OutgoingTab::Copy2Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    const QString key = text(m_goods.Qizlez1, "dokbroj1");
    // One copy at a time: the newer one replaces the other kind.
    if (m_shell.liveServer()) {
        // On the live server only the key is kept. The lines are read when pasted, so changes made
        // to the source in between are pasted too.
        m_vi.kopidokbroj1 = key;
        m_sales.dropMemoryCopy();
    } else {
        // Paste runs on the live server, where the backup server's document cannot be counted on,
        // so its contents are taken now instead of its key.
        m_sales.copyToMemory(key);
        m_vi.kopidokbroj1.clear();
    }
}

void OutgoingTab::Paste2Click()
{
    if (!m_shell.liveServer() || !hasRows(m_goods.Qizlez1))
        return;
    // Copy2Click leaves just one kind of copy, so an empty key means that the memory copy is the
    // one to use.
    const bool fromMemory = m_vi.kopidokbroj1.isEmpty();
    if (fromMemory && !m_sales.memoryCopyHeld())
        return;
    const std::vector<Dm1Sales::CarriedLine> lines =
        fromMemory ? m_sales.memoryCopyLines() : m_sales.documentLines(m_vi.kopidokbroj1);
    // The count decides what happens to a memory copy: with 4 lines held, 0 pasted keeps it for
    // another try and 4 pasted drops it. A copy with no lines is dropped as well. A key is kept,
    // so the same document can be pasted several times.
    const int pasted = m_sales.carryLines(lines, Dm1Sales::Carry::Paste, itemShown());
    // The backup server's copy goes once it is in; a refused paste keeps it.
    if (fromMemory && (lines.empty() || pasted > 0))
        m_sales.dropMemoryCopy();
    iz_ap_total();
}

void OutgoingTab::CopyExcel2Click() { DBGrid10->copyToClipboard(); }

void OutgoingTab::N14Click()
{
    // Only the document the header shows.
    const QString key = text(m_goods.QList_iz, "dokbroj1");
    // deleteIssue takes no key, so the match has to be proved here: the list's row and the shown
    // header must be the same document. The empty test is needed because two missing keys would
    // compare as equal.
    if (key.isEmpty() || key != text(m_goods.Qizlez1, "dokbroj1"))
        return;
    m_sales.deleteIssue();
}

void OutgoingTab::N16Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    // Runs the tab's own buyer search as if the name had been typed, calling the exit handler
    // directly because setting the text does not leave the box.
    Edit15->setText(text(m_goods.Qizlez1, "fir_ime"));
    Edit15Exit();
}

void OutgoingTab::PDF1Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    const int firma = F(m_goods.Qizlez1, "firma")->asInteger();
    // A header without a buyer fails on the first test, so no search is made for it.
    if (firma <= 0 || !m_sales.searchIssues(text(m_goods.Qizlez1, "fir_ime"))) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    // The search finds names that contain the buyer's too: only the
    // buyer's own documents with an invoice are printed.
    std::vector<qint64> found;
    // The document ids are copied out of the search result before the pass, so showing one
    // document after another does not depend on Qnajizlez staying as it is. Hits with a blank
    // faktura are left out.
    const data::Query& hits = m_sales.Qnajizlez;
    const int iddok1 = F(hits, "iddok1")->index();
    const int faktura = F(hits, "faktura")->index();
    for (int r = 0; r < hits.rowCount(); ++r)
        if (!hits.valueAt(r, faktura).toString().trimmed().isEmpty())
            found.push_back(hits.valueAt(r, iddok1).toLongLong());
    ui::Progress progress(&m_vi, QStringLiteral("PDF"), QStringLiteral("Фактура %1 од %2"));
    // A printer that cannot print stops the printing, not the PDFs; it is
    // reported once at the end.
    QString printFailed;
    const int total = int(found.size());
    for (int i = 0; i < total; ++i) {
        if (!progress.step(i, total))
            break;
        m_sales.showIssue(found[size_t(i)]);
        // Confirms that the header really moved to the requested document and belongs to the
        // buyer. If firma 12's name is part of firma 30's, the search returns both, and those with
        // 30 are skipped here. Without the id test a document that could not be shown would have
        // the previous one printed again.
        if (!hasRows(m_goods.Qizlez1) || F(m_goods.Qizlez1, "iddok1")->asLargeInt() != found[size_t(i)]
            || F(m_goods.Qizlez1, "firma")->asInteger() != firma)
            continue;
        m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "faktura"));
        // After the first failure printFailed holds its message, so later documents skip the
        // printer and go straight to the PDF.
        if (printFailed.isEmpty()) {
            try {
                pecati_izlezna(int(InvoiceMode::Print));
            } catch (const report::ReportError& e) {
                printFailed = e.message();
            }
        }
        pecati_izlezna(int(InvoiceMode::Pdf));
    }
    progress.step(total, total);
    DBGrid54->hide();
    if (!printFailed.isEmpty())
        ui::dialogs().message(printFailed);
}

void OutgoingTab::HELPDESKClick() { m_vi.m_helpdesk(); }

// Flips the shell's value rather than reading the clicked entry. The subscription made in
// buildCopies then brings both entries and the grid into line.
void OutgoingTab::N17Click() { m_shell.setWholeDocument(!m_shell.wholeDocument()); }

// ---------------------------------------------------------------- the lines' menu

void OutgoingTab::N18Click()
{
    // Comes first because the grid accepts several selected rows only with the permission on; the
    // change reaches it through the subscription before selectAllRows runs.
    if (!m_shell.wholeDocument())
        m_shell.setWholeDocument(true);
    data::Query& lines = m_goods.Qizlez2;
    // Selecting all rows can move the current line, so it is put back afterwards; with no lines
    // there is nothing to restore.
    const int current = lines.currentRow();
    DBGrid10->selectAllRows();
    if (current >= 0 && lines.currentRow() != current)
        lines.setCurrentRow(current);
}

void OutgoingTab::N20Click() { m_sales.deleteIssueLines(DBGrid10->selectedRows()); }

// ---------------------------------------------------------------- "Документи"

void OutgoingTab::Button106Click()
{
    data::Query& h = m_goods.Qizlez1;
    if (!hasRows(h))
        return;
    CheckBox4->setChecked(true);
    // Pending changes are written first, so the copy starts from what the user sees in the header.
    Qizapdate();
    // h refers to the shared header query, which Button4Click moves to the new document. Whatever
    // is needed from the source is therefore copied into locals before that call.
    const QString source = text(h, "dokbroj1");
    const QVariant firma = F(h, "firma")->value();
    const QVariant sm12 = F(h, "sm12")->value();
    const QString datafak = text(h, "datafak");
    const std::vector<Dm1Sales::CarriedLine> lines = m_sales.documentLines(source);
    Button4Click();
    // Continues only on a different document that can be edited. If no new one was made, h would
    // still be on the source, and its lines would be carried into itself.
    if (!hasRows(h) || text(h, "dokbroj1") == source || !startEdit(h))
        return;
    F(h, "firma")->setValue(firma);
    F(h, "sm12")->setValue(sm12);
    F(h, "datafak")->setAsString(datafak);
    // The buyer and the other header values are written before the lines are carried, so that the
    // carry works on a completed header.
    Qizapdate();
    m_sales.carryLines(lines, Dm1Sales::Carry::NewInvoice, itemShown());
    // The invoice number once the lines are in: a carry that failed leaves
    // an empty document without one, which "Нов" offers again.
    if (!m_goods.DaliMatIzlez() && !m_goods.Qizlez2.isEmpty())
        Label41Click();
    DBGrid10->setFocus();
    izlez_total();
}

// Turns the current transfer into a dispatch note in the receiving warehouse: the source's mag2
// becomes the new document's mag. Unlike Button106Click it takes over the date but not the buyer.
void OutgoingTab::Button125Click()
{
    data::Query& h = m_goods.Qizlez1;
    if (!hasRows(h))
        return;
    Qizapdate();
    const QString source = text(h, "dokbroj1");
    const QString mag2 = text(h, "mag2");
    const QDate date = F(h, "data")->asDate();
    if (mag2.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Документот нема магацин во кој се пренесува"));
        return;
    }
    // Read before postavi_dokument changes the warehouse and document kind, and with them the
    // current document.
    const std::vector<Dm1Sales::CarriedLine> lines = m_sales.documentLines(source);
    m_goods.postavi_dokument(2, mag2, kDispatchNote, 0, 0);
    // Whether the switch worked is read back from the two queries. If only the warehouse or only
    // the kind matches, the dispatch note does not exist there and no document is made.
    if (text(m_goods.Qmag_iz, "mag") != mag2 || text(m_goods.Qdok_iz, "dok") != kDispatchNote) {
        ui::dialogs().message(QStringLiteral("Во магацинот ") + mag2 + QStringLiteral(" нема испратница"));
        return;
    }
    CheckBox4->setChecked(true);
    Button4Click();
    // Besides being new and editable, the document must lie in the receiving warehouse, or the
    // goods would be issued from the wrong one.
    if (!hasRows(h) || text(h, "dokbroj1") == source || text(h, "mag") != mag2 || !startEdit(h))
        return;
    F(h, "data")->setAsDate(date);
    Qizapdate();
    m_sales.carryLines(lines, Dm1Sales::Carry::Transfer, itemShown());
    DBGrid10->setSelectedColumn(9);
    DBGrid10->setFocus();
    izlez_total();
}

// Adds the incoming tab's current receipt to the current issue; no new document is made. The
// percentage is read only with the box ticked, and it is checked before any line is taken.
void OutgoingTab::Button107Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    const bool priced = CheckBox_cen->isChecked();
    core::Currency percent;
    if (priced) {
        bool ok = false;
        // A blank box, or one with only spaces, counts as 0. Text that cannot be read as a number
        // ends the command with the focus back in the box and the document unchanged.
        percent = core::parseAmount(Edit_cen->text().trimmed().isEmpty() ? QStringLiteral("0") : Edit_cen->text(), &ok);
        if (!ok) {
            ui::dialogs().message(QStringLiteral("Внесете процент како број"));
            Edit_cen->setFocus();
            return;
        }
    }
    m_sales.takeReceiptLines(priced, percent, itemShown());
    DBGrid10->setFocus();
    izlez_total();
}

} // namespace kovra::sales
