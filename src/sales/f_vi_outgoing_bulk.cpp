// The outgoing tab's bulk tools on "Превземи". The walk over the list and
// the workbooks are sales/exportdocs.h; the invoice print is the tab's
// (pecati_izlezna), the receipt sheet sales/outgoing_print.h.

#include "sales/f_vi_outgoing_bulk.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "office/workbook.h"
#include "report/exports.h"
#include "sales/dm1_sales.h"
#include "sales/f_vi_outgoing.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "sales/invoiceprint.h"
#include "sales/outgoing_print.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>
#include <QStatusBar>

namespace kovra::sales {

using data::hasRows;
using data::text;

namespace {

// Runs prints, exports and checks over the outgoing list, or over its current document. range()
// turns the date and number boxes into a BulkRange, bulkRows picks the list rows that fit it, and
// walk makes those rows current one by one so that the step passed to it can work on Qizlez1 and
// Qizlez2. The group export differs: it collects document keys from the list and lets
// groupWorkbook read through the connection. The print and export handlers call Qizapdate before
// they read, so that pending header changes are included.
const QString kExporting = QStringLiteral("Експорт во ексцел фајл");

// DBGrid144's height for `rows` rows.
int listHeight(int rows) { return std::clamp(rows * 18 + 23, 41, 245); }

} // namespace

// The tab becomes the QObject parent and so deletes this object. The other arguments are kept as
// references and must outlive it; the exchange's date boxes are read again whenever range() is
// called.
OutgoingBulk::OutgoingBulk(goods::Tf_vi& vi, OutgoingTab& tab, OutgoingExchange& exchange, Dm1Sales& sales,
                           goods::Dm1Goods& goods, shell::Dm1Shell& shell, shell::Dm1Clients& clients)
    : QObject(&tab), m_vi(vi), m_tab(tab), m_exchange(exchange), m_sales(sales), m_goods(goods), m_shell(shell),
      m_clients(clients)
{
    setObjectName(QStringLiteral("OutgoingBulk"));
    Edit_brod = m_tab.create<QLineEdit>("Edit_brod", QStringLiteral("0"));
    Edit_brdo = m_tab.create<QLineEdit>("Edit_brdo", QStringLiteral("99999"));
    for (QLineEdit* e : {Edit_brod, Edit_brdo})
        e->setMaximumWidth(70);
    CheckBox_pdf = m_tab.create<QCheckBox>("CheckBox_pdf", QStringLiteral("pdf"));
    Label411p = command("Label411p", "Фактури печати сите од период ",
                        "Ги печати фактурите од периодот и опсегот на броеви", &OutgoingBulk::Label411Click);
    Label431 = command("Label431", "ПЛТ М->P", "Ги печати приемните листови од периодот и опсегот на броеви",
                       &OutgoingBulk::Label431Click);
    Label455 = command("Label455", "TEST 120", "Фактури чиј износ се разликува од збирот на ставките",
                       &OutgoingBulk::Label455Click);
    Label459 = command("Label459", "Export 2 Excel", "Ставките на документот во Excel", &OutgoingBulk::Label459Click);
    Label460 = command("Label460", "Export 2 Excel на група", "Ставките на документите од периодот во Excel",
                       &OutgoingBulk::Label460Click);
    Label467 = command("Label467", "Стави посл. излезна цена", "Последната излезна цена на купувачот во ставките",
                       &OutgoingBulk::Label467Click);

    QWidget* page = m_tab.subTabs[size_t(goods::outgoingpage::TakeOver)];
    auto* row = new QHBoxLayout;
    ui::Box(row)
        .labelled(QStringLiteral("Броеви од"), Edit_brod)
        .labelled(QStringLiteral("до"), Edit_brdo)
        .add(Label411p)
        .add(CheckBox_pdf)
        .add(Label431)
        .add(Label455)
        .add(Label459)
        .add(Label460)
        .add(Label467)
        .stretch();
    // Goes in before the layout's last item, so a closing stretch stays at the end; std::max keeps
    // the index at 0 for an empty layout.
    if (auto* column = qobject_cast<QBoxLayout*>(page->layout()))
        column->insertLayout(std::max(0, column->count() - 1), row);
    else
        ui::Box::vertical(page).layout()->addLayout(row);
}

// Binds a member function to a clickable label. The lambda copies the member pointer, since it is
// called long after this method has returned. Captions and hints are UTF-8 literals, hence
// fromUtf8 for both.
QLabel* OutgoingBulk::command(const char* name, const char* caption, const char* hint, void (OutgoingBulk::*click)())
{
    return ui::asCommand(m_tab.create<ui::ClickLabel>(name, QString::fromUtf8(caption)), QString::fromUtf8(hint),
                         [this, click] { (this->*click)(); });
}

// Reads the boxes afresh on each call and stores nothing, so a handler that needs one steady range
// must keep the result.
BulkRange OutgoingBulk::range() const
{
    BulkRange r;
    r.from = core::parseDate(m_exchange.Edit_od->text());
    r.to = core::parseDate(m_exchange.Edit_do->text());
    r.low = BulkRange::boxNumber(Edit_brod->text());
    r.high = BulkRange::boxNumber(Edit_brdo->text());
    return r;
}

// The rows are positions in QList_iz, picked before the walk starts, so the step must not reorder
// or shorten the list. Afterwards the list stays on the last row visited; the earlier current row
// is not restored.
void OutgoingBulk::walk(const std::vector<int>& rows, const QString& caption, const std::function<void()>& each)
{
    data::Query& list = m_goods.QList_iz;
    ui::Progress progress(&m_vi, caption, QStringLiteral("Документ %1 од %2"));
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        // A false result ends the walk between two documents; those already handled stay printed
        // or written.
        if (!progress.step(i, total))
            break;
        list.setCurrentRow(rows[size_t(i)]);
        // A list row whose header cannot be found is passed over, so the step can rely on a
        // current header.
        if (hasRows(m_goods.Qizlez1))
            each();
    }
    // Also reached after an early stop and for an empty selection, so the progress always ends on
    // its total.
    progress.step(total, total);
}

// ---------------------------------------------------------------- prints

void OutgoingBulk::Label411Click()
{
    m_sales.Qizapdate();
    // The mode is read once, so the whole run goes either to the printer or to PDF, even if the
    // box changes meanwhile.
    const InvoiceMode mode = CheckBox_pdf->isChecked() ? InvoiceMode::Pdf : InvoiceMode::Print;
    const std::vector<int> rows = bulkRows(m_goods.QList_iz, range(), "nfakt", true);
    // The label's caption ends in a space, which is trimmed for the progress title.
    walk(rows, Label411p->text().trimmed(), [&] {
        m_vi.StatusBar1->showMessage(text(m_goods.Qizlez1, "faktura"));
        m_tab.pecati_izlezna(int(mode));
    });
}

void OutgoingBulk::Label431Click()
{
    m_sales.Qizapdate();
    const QString klient = m_clients.clientText(QStringLiteral("cl_ime"));
    // The layout depends on the document kind chosen in Qdok_iz, not on the single document, so it
    // is worked out once for the whole run, as is the client's name.
    const QString layout = IssuePrints::bulkReceiptSheetLayout(text(m_goods.Qdok_iz, "dok"));
    const std::vector<int> rows = bulkRows(m_goods.QList_iz, range(), "nplt", false);
    walk(rows, Label431->text(), [&] {
        data::Query& lines = m_goods.Qizlez2;
        // Checked for each document, because the sheet is built from the lines of whichever
        // document the walk has just made current.
        if (!lines.isActive())
            lines.open();
        IssuePrints prints(m_goods, klient, shell::layoutTranslator);
        report::printReport(prints.receiptSheet(layout), false, &m_vi);
    });
}

// ---------------------------------------------------------------- checks and exports

void OutgoingBulk::Label455Click()
{
    data::Query& q = m_sales.Qtestiz2;
    // The check covers the current warehouse and document kind within the shell's scope; the
    // period and number boxes play no part in it.
    data::reopen(q, {{"kcg", m_shell.scope().kcg()},
                     {"mag_iz", text(m_goods.Qmag_iz, "mag")},
                     {"dok_iz", text(m_goods.Qdok_iz, "dok")}});
    const int found = q.rowCount();
    m_vi.StatusBar1->showMessage(QStringLiteral("Пронајдени се ") + QString::number(found) +
                                 QStringLiteral(" грешни фактури"));
    // With no hits the status bar message is the whole answer, and the grid is left as it was.
    if (found == 0)
        return;
    // The height follows the hits within limits: 1 row gives 18 + 23 = 41, 5 rows give 113, and 13
    // rows would give 257 but are held at 245, where the grid has to scroll.
    m_tab.DBGrid144->setFixedHeight(listHeight(found));
    m_tab.DBGrid144->show();
    m_tab.DBGrid144->raise();
}

void OutgoingBulk::Label459Click()
{
    if (!hasRows(m_goods.Qizlez1))
        return;
    m_sales.Qizapdate();
    data::Query& lines = m_goods.Qizlez2;
    if (!lines.isActive())
        lines.open();
    m_vi.StatusBar1->showMessage(kExporting);
    // The export works on the same query the lines grid uses, so the current line is remembered
    // and set again afterwards. For an empty query there is no valid row to return to.
    const int at = lines.currentRow();
    const office::Workbook wb = issueWorkbook(lines);
    if (at >= 0 && at < lines.rowCount())
        lines.setCurrentRow(at);
    m_vi.StatusBar1->showMessage(wb.saveToTemp(issueWorkbookName(text(m_goods.Qizlez1, "cbroj"))));
}

void OutgoingBulk::Label460Click()
{
    m_sales.Qizapdate();
    const data::Query& list = m_goods.QList_iz;
    // Kept in a variable so that the keys below and groupWorkbook work from the same range.
    const BulkRange r = range();
    QStringList keys;
    // The column is looked up once, outside the loop. A closed list has no field to look up, hence
    // the -1.
    const int key = list.isActive() ? data::F(list, "dokbroj1")->index() : -1;
    for (int row : bulkRows(list, r, "broj", false))
        keys << list.valueAt(row, key).toString();
    m_vi.StatusBar1->showMessage(kExporting);
    ui::Progress progress(&m_vi, Label460->text(), QStringLiteral("Документ %1 од %2"));
    // Counts the callback's calls. With 3 keys the steps are 0, 1 and 2 of 3, and the call after
    // the export sets 3 of 3. The callback's result hands the progress answer on to groupWorkbook.
    int done = 0;
    const office::Workbook wb = groupWorkbook(
        m_goods.connection(), m_shell.activation.current(), text(m_goods.Qmag_iz, "mag"),
        text(m_goods.Qdok_iz, "dok"), r, keys, &ui::Dialogs::tr, [&](qint64 broj) {
            m_vi.StatusBar1->showMessage(QString::number(broj));
            return progress.step(done++, int(keys.size()));
        });
    progress.step(int(keys.size()), int(keys.size()));
    m_vi.StatusBar1->showMessage(wb.saveToTemp(groupWorkbookName()));
}

void OutgoingBulk::Label467Click()
{
    m_sales.lastOutgoingPrices();
}

} // namespace kovra::sales
