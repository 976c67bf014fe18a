// Tf_vi: the import sub-tab "Увоз" (customs and cost rows, the customs and
// VAT panel, "Калкулирај", "Печати увоз"), the agreed supplier prices, the
// receipt sheet "ПЛТ" of the current receipt and of a period.

#include "goods/f_vi.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/import/import_print.h"
#include "ledger/dm1_ledger.h"
#include "report/exports.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "shell/translation.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

namespace kovra::goods {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// Positions of the pages inside PageControl2, counted from 0. buildImport puts its controls on the
// pages at these positions, so a tab added or moved ahead of one of them needs the number changed
// too, or the controls land on another page.
constexpr int kImportTab = 3;
constexpr int kPriceCorrectionTab = 2;
constexpr int kDocumentsTab = 8;

// The layout that holds `w` among the children of `top`, and its index there.
std::pair<QBoxLayout*, int> placeOf(QWidget* top, QWidget* w)
{
    // findChildren goes through nested layouts as well, while indexOf looks only at a layout's
    // direct items, so the layout returned is the one that holds the widget itself and not an
    // outer one. A widget in no layout gives nullptr and -1, which callers have to test.
    for (QBoxLayout* l : top->findChildren<QBoxLayout*>()) {
        const int i = l->indexOf(w);
        if (i >= 0)
            return {l, i};
    }
    return {nullptr, -1};
}

// Runs `click` when the watched label is clicked.
class ClickFilter : public QObject {
public:
    // Qt deletes the filter together with its parent. buildImport passes the watched label as the
    // parent, so the filter lives exactly as long as the label it serves.
    ClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), m_click(std::move(click)) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The release of any mouse button counts as the click. The event is then passed on to the
        // base filter and not swallowed, so the label still handles it in its usual way.
        if (e->type() == QEvent::MouseButtonRelease)
            ui::guard(m_click);
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_click;
};

// The label the page shows beside `box`.
QLabel* labelOf(QWidget* page, QWidget* box)
{
    // A caption is recognised by its buddy, not by its text or position. The result is null when
    // no label on the page has the box as its buddy, and the caller then has to supply one.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->buddy() == box)
            return l;
    return nullptr;
}

Currency typedAmount(const QLineEdit* e)
{
    return Currency::fromString(e->text());
}

ReceiptPrints::Translators reportTranslators()
{
    // The form and its translation object are looked up when a layout is filled, not when the
    // printing object is made. Without them the answer is an empty translator, which
    // ImportPrints::layOut hands to the report as it is.
    return [](const QString& name) -> ReceiptPrints::ObjectTranslator {
        if (shell::Glaven0 && shell::Glaven0->translation)
            return shell::Glaven0->translation->izberi_jazik3(name);
        return {};
    };
}

} // namespace

// Creates and wires the controls for four places: the import page, the price-correction page, the
// receipt header and the documents page. PageControl2, TabSheet2, DBEdit7 and Button3 must exist
// before this runs, because the code reads them to find where the new controls belong.
void Tf_vi::buildImport()
{
    QWidget* page = PageControl2->widget(kImportTab);

    DBGrid26 = create<ui::DBGrid>("DBGrid26");
    DBGrid26->setDataSource(&m_goods.DQuvoz2);
    DBGrid26->addColumns({{"ctarifa", "Царинска тарифа", 110}, {"iznoseur", "Износ дев.", 90}, {"carina", "Царина", 80},
                          {"ddv", "ддв т1", 80}, {"ddv5", "ддв т2", 80}, {"ddvt3", "ddv т3", 80}});
    // Column numbers follow the order in addColumns. The tariff and its foreign-currency amount
    // are locked, which leaves the customs and VAT columns for typing.
    DBGrid26->column(0).setReadOnly(true);
    DBGrid26->column(1).setReadOnly(true);
    DBGrid26->columnsChanged();
    DBGrid27 = create<ui::DBGrid>("DBGrid27");
    DBGrid27->setDataSource(&m_goods.DQuvoz3);
    // Positions 4 to 9 (base to fee) give the amount with VAT, 10 the base.
    DBGrid27->addColumns({{"firma", "Фирма", 55}, {"fir_ime", "Назив", 150}, {"faktros", "Фактура", 90},
                          {"iznoseur", "Дев.стр.", 75}, {"iznos1", "Основица", 75}, {"ddv", "ддв т1", 65},
                          {"ddv5", "ддв т2", 65}, {"ddvt3", "ддв т3", 65}, {"ddv2", "ДДВшп", 60}, {"taksa", "Ткс", 50},
                          {"iznos2", "Со ддв", 80}});
    // Only the partner's name is locked. It belongs to the number in column 0, which is changed by
    // typing, through Edit38 or from the partner list.
    DBGrid27->column(1).setReadOnly(true);
    DBGrid27->columnsChanged();
    // The query is told which field the user stands in, because the data module receives only
    // Quvoz3 and not the grid. Each change of column has to pass through here to keep that field
    // current.
    DBGrid27->onColEnter = [this] {
        data::setSelectedField(m_goods.Quvoz3, DBGrid27->column(DBGrid27->selectedColumn()).field);
    };
    // Leaving a grid saves its rows, so figures typed just before moving elsewhere are handed to
    // the data module without a separate save command.
    DBGrid26->onExit = [this] { DBGrid26Exit(); };
    DBGrid27->onExit = [this] { DBGrid27Exit(); };
    Edit38 = create<QLineEdit>("Edit38");
    Edit38->setPlaceholderText(QStringLiteral("Барај фирма"));
    Edit38->setMaximumWidth(140);
    ui::onExit(Edit38, [this] { Edit38Exit(); });

    PageControl3 = create<QTabWidget>("PageControl3");
    auto* tariffs = new QWidget(PageControl3);
    ui::Box::vertical(tariffs).add(DBGrid26, 1);
    auto* costs = new QWidget(PageControl3);
    ui::Box c = ui::Box::vertical(costs);
    c.add(new QLabel(QStringLiteral("Трошкови кои се вкалкулираат во влезната цена"), costs));
    c.add(DBGrid27, 1);
    c.row().add(Edit38).stretch();
    PageControl3->addTab(tariffs, QStringLiteral("По цар. тарифи"));
    PageControl3->addTab(costs, QStringLiteral("Трошкови"));
    ui::onExit(PageControl3, [this] { PageControl3Exit(); });

    Button30 = create<QPushButton>("Button30", QStringLiteral("Калкулирај"));
    Button31 = create<QPushButton>("Button31", QStringLiteral("Печати увоз"));
    Button100 = create<QPushButton>("Button100", QStringLiteral("рефр"));
    CheckBox_vodok = create<QCheckBox>("CheckBox_vodok", QStringLiteral("Во док"));
    ui::onClick(Button30, [this] { Button30Click(); });
    ui::onClick(Button31, [this] { Button31Click(); });
    ui::onClick(Button100, [this] { Button100Click(); });

    // The customs and VAT panel, shown by "Помош".
    Panel_carina = create<QFrame>("Panel_carina");
    Panel_carina->setFrameShape(QFrame::Panel);
    Panel_carina->setAutoFillBackground(true);
    // The member pointer comes in by reference because the lambda assigns the new box to it. The
    // click handlers later read the boxes through those same members.
    auto amountBox = [this](QLineEdit*& e, const char* name) {
        e = create<QLineEdit>(name);
        e->setMaximumWidth(100);
        e->setAlignment(Qt::AlignRight);
    };
    amountBox(Edit56, "Edit56");
    amountBox(Edit57, "Edit57");
    amountBox(Edit58, "Edit58");
    amountBox(Edit86, "Edit86");
    Label355 = ui::commandLabel(Panel_carina, "Label355", QStringLiteral("X"), {}, [this] { Label355Click(); });
    Label357 = ui::commandLabel(Panel_carina, "Label357", QStringLiteral("Тест царина"), {}, [this] { Label357Click(); });
    Label358 = ui::commandLabel(Panel_carina, "Label358", QStringLiteral("Тест ддв"), {}, [this] { Label358Click(); });
    Label359 = ui::commandLabel(Panel_carina, "Label359", QStringLiteral("Распредели царина"), {}, [this] { Label359Click(); });
    Label360 = ui::commandLabel(Panel_carina, "Label360", QStringLiteral("Распредели ддв"), {}, [this] { Label360Click(); });
    Label361 = ui::commandLabel(page, "Label361", QStringLiteral("Помош"), {}, [this] { Label361Click(); });
    ui::Box p = ui::Box::vertical(Panel_carina);
    p.row().add(new QLabel(QStringLiteral("Распределба на вкупно платена царина и ддв по царински тарифи"), Panel_carina))
        .stretch()
        .add(Label355);
    p.row().labelled(QStringLiteral("Царина"), Edit56).add(Label357).add(Label359).stretch();
    p.row()
        .labelled(QStringLiteral("ддв 18%"), Edit57)
        .labelled(QStringLiteral("ддв 5%"), Edit58)
        .labelled(QStringLiteral("ддв 10%"), Edit86)
        .add(Label358)
        .add(Label360)
        .stretch();
    // The panel starts hidden and takes no room under the grids until Label361Click turns it on.
    Panel_carina->setVisible(false);

    // A Qt widget can have only one top-level layout. If the page already has a box layout the new
    // rows are appended to it, otherwise a vertical one is made.
    ui::Box tab = [&] {
        if (auto* existing = qobject_cast<QBoxLayout*>(page->layout()))
            return ui::Box(existing);
        return ui::Box::vertical(page);
    }();
    // The stretch of 1 gives this row the spare height, so the grids grow with the window while
    // the customs panel added below keeps its own height.
    ui::Box body = tab.row(1);
    body.add(PageControl3, 1);
    ui::Box side = body.column();
    side.add(Button100).add(Button30).add(Button31).add(CheckBox_vodok).add(Label361).stretch();
    tab.add(Panel_carina);

    // "Превземи договорени цени добав." on the price-correction sub-tab.
    QWidget* correction = PageControl2->widget(kPriceCorrectionTab);
    Label354 = ui::commandLabel(correction, "Label354", QStringLiteral("Превземи договорени цени добав."), {}, [this] { Label354Click(); });
    ui::Box::vertical(correction).row().add(Label354).stretch();

    // "ПЛТ", the caption of the header's sheet number, gives the number;
    // "ПЛТ" beside the receipt's print shows the sheet.
    Label11 = labelOf(TabSheet2, DBEdit7);
    if (!Label11)
        Label11 = new QLabel(QStringLiteral("ПЛТ"), TabSheet2);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setCursor(Qt::PointingHandCursor);
    Label11->setToolTip(QStringLiteral("Нов број на приемен лист"));
    // A plain QLabel has no clicked signal, so the click is caught with an event filter.
    Label11->installEventFilter(new ClickFilter(Label11, [this] { Label11Click(); }));
    Button2 = create<QPushButton>("Button2", QStringLiteral("ПЛТ"));
    ui::onClick(Button2, [this] { Button2Click(); });
    // Button2 goes directly after Button3. If Button3 is at index 2 of its layout, the new button
    // is inserted at index 3 and the later items move along by one.
    if (auto [l, i] = placeOf(TabSheet2, Button3); l)
        l->insertWidget(i + 1, Button2);

    // The period's receipt sheets on "Документи".
    QWidget* documents = PageControl2->widget(kDocumentsTab);
    auto box = [this](QLineEdit*& e, const char* name, const QString& value, int width) {
        e = create<QLineEdit>(name);
        e->setText(value);
        e->setMaximumWidth(width);
    };
    box(MaskEdit5, "MaskEdit5", {}, 95);
    box(MaskEdit6, "MaskEdit6", {}, 95);
    // The number range starts wide enough to leave the choice to the dates. Both ends are
    // inclusive, so with 0 and 99999 document 99999 still prints and 100000 does not.
    box(Edit73, "Edit73", QStringLiteral("0"), 60);
    box(Edit74, "Edit74", QStringLiteral("99999"), 60);
    CheckBox100 = create<QCheckBox>("CheckBox100", QStringLiteral("pdf"));
    Label398 = ui::commandLabel(documents, "Label398", QStringLiteral("Период"), {}, [this] { Label398Click(); });
    Label399 = ui::commandLabel(documents, "Label399", QStringLiteral("ПЛТ"), {}, [this] { Label399Click(); });
    ui::Box::vertical(documents)
        .row()
        .add(Label398)
        .labelled(QStringLiteral("Од"), MaskEdit5)
        .labelled(QStringLiteral("До"), MaskEdit6)
        .labelled(QStringLiteral("Број од"), Edit73)
        .labelled(QStringLiteral("до"), Edit74)
        .add(CheckBox100)
        .add(Label399)
        .stretch();

    // A partner picked for the cost row goes into it.
    m_goods.pickRoutes.partner[38] = [this] {
        // The chosen partner is the ledger module's current one, so this must run while the pick
        // is still current there. Focus then returns to the grid, ready for the amounts of the
        // same cost row.
        data::putPosted(m_goods.Quvoz3, "firma", m_ledger.currentFirma());
        DBGrid27->setFocus();
    };
}

// One run can cover several receipts, so the message gives both counts: 12 lines in 2 receipts are
// reported as 12 and 2. With no receipts costed the status bar keeps its earlier text.
void Tf_vi::Button30Click()
{
    const CostingRun run = m_goods.calculateImport();
    if (run.receipts > 0)
        StatusBar1->showMessage(QStringLiteral("Калкулирани %1 ставки во %2 приемници").arg(run.lines).arg(run.receipts));
}

void Tf_vi::Button31Click()
{
    data::Query& header = m_goods.Qvlez1;
    // The code below reads fields of the current receipt, so with no row there is nothing to
    // print.
    if (!hasRows(header))
        return;
    // Open edits are saved first because the printing object runs SQL of its own against dok1,
    // dok2 and uvoz2, and would not find values that exist only on the screen.
    m_goods.saveOpenDocuments();
    if (CheckBox_vodok->isChecked())
        Label240Click();
    m_goods.postavi_firma(F(header, "firma")->asInteger());
    m_goods.brisi_prazen_vlez();
    ImportPrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), reportTranslators());
    // The layout name for the preview is worked out from invoiceReceipts, as importCosting does
    // for itself. Both must keep using importLayout, or the preview would carry the name of a
    // layout other than the one printed.
    shell::openPreview(prints.importCosting(CheckBox_vodok->isChecked()),
                       ImportPrints::importLayout(prints.invoiceReceipts()));
}

void Tf_vi::Button100Click()
{
    m_goods.Quvoz1_total();
}

void Tf_vi::Label11Click()
{
    m_goods.giveReceiptSheet();
}

void Tf_vi::Button2Click()
{
    pecati_plt_vlez(1);
}

void Tf_vi::Label354Click()
{
    DBGrid6->setSelectedColumn(ColCena01);
    m_goods.agreedSupplierPrices();
}

void Tf_vi::Label355Click()
{
    Panel_carina->setVisible(false);
}

void Tf_vi::Label361Click()
{
    // The same label opens and closes the panel. Label355 inside the panel only closes it.
    Panel_carina->setVisible(!Panel_carina->isVisible());
}

void Tf_vi::Label357Click()
{
    // Here the result only fills the box. Label359Click reads the box again when clicked, so the
    // amount actually paid can be typed over the expected one before it is spread.
    Edit56->setText(QString::number(m_goods.testCustoms()));
}

void Tf_vi::Label358Click()
{
    // The three results go into the boxes captioned 18%, 5% and 10%, in that order. Label360Click
    // passes the boxes on in the same order, so a change to one method needs the same change in
    // the other.
    const ExpectedVat e = m_goods.testVat();
    Edit57->setText(QString::number(e.t1));
    Edit58->setText(QString::number(e.t2));
    Edit86->setText(QString::number(e.t3));
}

void Tf_vi::Label359Click()
{
    m_goods.spreadPaidCustoms(typedAmount(Edit56));
}

void Tf_vi::Label360Click()
{
    m_goods.spreadPaidVat(typedAmount(Edit57), typedAmount(Edit58), typedAmount(Edit86));
}

void Tf_vi::Edit38Exit()
{
    const QString typed = Edit38->text();
    // The box is emptied before the search, whatever its outcome. The next time focus leaves it
    // the text is blank and the method returns, so one typed text is searched once.
    Edit38->clear();
    if (typed.trimmed().isEmpty())
        return;
    const Dm1Goods::PartnerSearch found = m_goods.costPartnerFromText(typed);
    // A single hit, or a partner already written to the cost row, needs nothing more. No hits
    // bring a message, and two or more leave the choice to the partner list.
    if (found.written || found.hits == 1)
        return;
    if (found.hits == 0) {
        ui::dialogs().message(QStringLiteral("Не постои избор"));
        return;
    }
    showPartnerList();
}

void Tf_vi::DBGrid26Exit()
{
    m_goods.saveImportRows(m_goods.Quvoz2);
}

void Tf_vi::DBGrid27Exit()
{
    m_goods.saveImportRows(m_goods.Quvoz3);
}

void Tf_vi::PageControl3Exit()
{
    // The rows are saved before the totals are asked for, so that amounts just typed can count in
    // them.
    m_goods.saveImportRows(m_goods.Quvoz3);
    m_goods.QUvoz3_total();
}

// Outputs the sheet of the receipt that is current in Qvlez1: 1 opens the preview, 2 prints
// directly and 3 writes a PDF. Any other value still saves and refreshes the receipt but produces
// no output.
void Tf_vi::pecati_plt_vlez(int nacin)
{
    data::Query& header = m_goods.Qvlez1;
    if (!hasRows(header))
        return;
    m_goods.saveOpenDocuments();
    // Header and lines are read again after the save, so the sheet shows stored values. Refresh is
    // for a query already open, which is why inactive lines are opened instead.
    header.refresh();
    if (m_goods.Qvlez2.isActive())
        m_goods.Qvlez2.refresh();
    else
        m_goods.Qvlez2.open();
    m_goods.postavi_firma(F(header, "firma")->asInteger());
    m_goods.brisi_prazen_vlez();
    ImportPrints prints(m_goods, m_clients.clientText(QStringLiteral("cl_ime")), reportTranslators());
    // Only the value 1 turns the purchase prices on; any other setting of the client leaves them
    // out.
    const bool purchaseValues = m_clients.clientFlag(QStringLiteral("fl3")) == 1;
    switch (nacin) {
    case 1:
        shell::openPreview(prints.receiptSheet(purchaseValues), QStringLiteral("frxRQplt"));
        break;
    case 2:
        report::printReport(prints.receiptSheet(purchaseValues), false, this);
        break;
    case 3: {
        // Year and client come from the session, while the sheet number comes from the receipt
        // just refreshed, so the file name carries the stored number.
        const data::Session s = m_shell.scope();
        const QString path = receiptSheetPdf(s.godina, s.client, m_clients.clientText(QStringLiteral("cl_ime")),
                                             F(header, "nplt")->asLargeInt());
        // mkpath creates all missing folders of the path at once and accepts those that exist. It
        // has to come before the export, since the folder of a new year or client may not be there
        // yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        report::exportPdf(prints.receiptSheetReport(purchaseValues), path);
        StatusBar1->showMessage(path);
        break;
    }
    default:
        break;
    }
}

void Tf_vi::Label398Click()
{
    // Fills in the whole business year of the session, which need not be the calendar year of
    // today. For 2024 the boxes get 1 January and 31 December 2024.
    const int year = m_shell.scope().godina;
    MaskEdit5->setText(core::dateText(QDate(year, 1, 1)));
    MaskEdit6->setText(core::dateText(QDate(year, 12, 31)));
}

void Tf_vi::Label399Click()
{
    const QDate from = core::parseDate(MaskEdit5->text());
    const QDate to = core::parseDate(MaskEdit6->text());
    // Both dates must be readable before any sheet is produced, because every row is compared with
    // both ends.
    if (!from.isValid() || !to.isValid()) {
        ui::dialogs().message(QStringLiteral("Погрешен датум"));
        return;
    }
    // Text that is not a number reads as 0. An emptied upper box therefore means a range ending at
    // 0, not a range without an end.
    const qint64 first = Edit73->text().trimmed().toLongLong();
    const qint64 last = Edit74->text().trimmed().toLongLong();
    // The period run uses only direct print or PDF. A preview for each sheet would open one window
    // after another.
    const int nacin = CheckBox100->isChecked() ? 3 : 2;
    data::Query& list = m_goods.QList_vl;
    if (!list.isActive())
        list.open();
    // From the first document dated the start date (else the first one) to the end.
    int start = 0;
    // Rows above the starting one are not looked at, so the search relies on the list running by
    // date. With dates of 3, 5, 5 and 9 January, a start of 5 January begins at row 1. A start of
    // 4 January matches nothing and begins at row 0, and the range test below then drops the row
    // of 3 January.
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.valueAt(r, list.fieldByName(QStringLiteral("data"))->index()).toDate() == from) {
            start = r;
            break;
        }
    for (int r = start; r < list.rowCount(); ++r) {
        // The row must be made current first: F reads the current row, and pecati_plt_vlez takes
        // no document as an argument but works on the current receipt.
        list.setCurrentRow(r);
        const qint64 nplt = F(list, "nplt")->asLargeInt();
        const QDate data = F(list, "data")->asDate();
        const qint64 broj = F(list, "broj")->asLargeInt();
        // A receipt without a positive sheet number has no sheet to print. The typed range applies
        // to the document number broj, whereas the status bar and the PDF name show the sheet
        // number nplt.
        if (nplt <= 0 || data < from || data > to || broj < first || broj > last)
            continue;
        StatusBar1->showMessage(QString::number(nplt));
        // Lets the status bar repaint during a long run. User input is held back, so a click
        // cannot start a second run or move the list while this loop depends on its current row.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        pecati_plt_vlez(nacin);
    }
}

} // namespace kovra::goods
