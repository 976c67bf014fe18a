// The outgoing tab's price tools: the warehouse price of the current line,
// the margin return of the receiving prices, the line amounts from their
// net prices ("**"), the retail prices a daily report is missing ("*"), and
// the credit-limit warning of a sale on credit.

#include "sales/f_vi_outgoing.h"

#include "core/formats.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/f_vi.h"
#include "sales/creditlimit.h"
#include "sales/dm1_sales.h"
#include "sales/outgoing_price.h"
#include "sales/shop_recalc.h"
#include "shell/dm1shell.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QStatusBar>

namespace kovra::sales {

using core::Currency;
using data::F;
using data::hasRows;
using data::text;

namespace {

// The line posted; a refused post is cancelled and stops the walk.
bool postLine(data::Query& lines)
{
    // A line still in edit state after post() means the post was refused. Cancelling returns it to
    // its stored values, so the cursor can leave it, and false tells the caller's loop to stop.
    lines.post();
    if (!data::editing(lines))
        return true;
    lines.cancel();
    return false;
}

} // namespace

// The labels come from commandLabel, and the margin box starts at 0. linesArea must already have
// its layout, because the row of tools is inserted into it.
void OutgoingTab::buildPrices()
{
    Label49 = commandLabel("Label49", "Маг.изл. цена", "Рекалкулирај излезна цена", &OutgoingTab::Label49Click);
    Label497 = commandLabel("Label497", "Маржа поврат", "Влезни цени од маржата", &OutgoingTab::Label497Click);
    Edit85 = create<QLineEdit>("Edit85");
    Edit85->setText(QStringLiteral("0"));
    Edit85->setMaximumWidth(60);
    Label191 = commandLabel("Label191", "**", "Износи на ставките од нето цената", &OutgoingTab::Label191Click);
    Label105 = commandLabel("Label105", "*", "Средува тековен документ Малопродажба, ако нема цени.",
                            &OutgoingTab::Label105Click);
    Label221 = commandLabel("Label221", "%", "Рекалк за група документи", &OutgoingTab::Label221Click);
    // The row goes in at index 1, below the layout's first item. A layout that is not a box layout
    // has no insertLayout, hence the cast.
    if (auto* area = qobject_cast<QBoxLayout*>(linesArea->layout())) {
        auto* row = new QHBoxLayout;
        ui::Box(row).add(Label49).add(Label497).add(Edit85).add(Label191).add(Label105).add(Label221).stretch();
        area->insertLayout(1, row);
    }
    // m_sales knows nothing of this tab's widgets; it hands over the firm's number and the tab
    // decides whether to warn.
    m_sales.creditLimitCheck = [this](int firma) { dali_e_vo_limit(firma); };
}

void OutgoingTab::Label49Click()
{
    if (!hasRows(m_goods.Qizlez2))
        return;
    // The lines are applied only when a price was really set; any other result ends the command
    // without further work.
    if (setWarehousePrice(m_sales, m_goods) != LinePriced::Set)
        return;
    m_sales.applyIssueLines();
}

void OutgoingTab::Label497Click()
{
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines))
        return;
    // The margin is read once, before the walk, so that one value holds for all lines.
    const Currency margin = typedMargin(Edit85->text());
    // The walk moves the current row, so its place is remembered here and restored at the end.
    const int at = lines.currentRow();
    for (lines.first(); !lines.eof(); lines.next()) {
        if (!data::startEdit(lines))
            break;
        // The selection with an empty field list lasts until the end of the loop body, thus over
        // the post as well. Label225Click instead names cena02, to have the price treated as
        // typed.
        data::FieldSelection none(lines, {});
        F(lines, "cena_m2")->setAsCurrency(marginReturnPrice(F(lines, "cena01")->asCurrency(), margin));
        if (!postLine(lines))
            break;
    }
    // Reached after a refused line too: the lines before it are already posted, and the document
    // has to be brought in step with them.
    m_sales.applyIssueLines();
    m_sales.Qizapdate();
    // The row is clamped in case there are fewer lines now: with row 4 remembered and 4 rows left,
    // min(4, 3) selects row 3, the last one.
    if (hasRows(lines))
        lines.setCurrentRow(std::min(at, lines.rowCount() - 1));
}

void OutgoingTab::Label191Click()
{
    data::Query& h = m_goods.Qizlez1;
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(h) || !hasRows(lines))
        return;
    // One flag equal to 1 is enough; the amounts are then computed without VAT for all lines of
    // the document.
    const bool noVat = data::number(h, "fl2") == 1 || data::number(h, "fl3") == 1 || data::number(h, "fl6") == 1;
    const Currency grabat = data::amount(h, "grabat");
    for (lines.first(); !lines.eof(); lines.next()) {
        // All inputs are copied before the line enters edit state, so the results depend on the
        // stored values and not on the order of the assignments below.
        NetPriced in;
        in.kol0 = data::amount(lines, "kol0");
        in.cena01 = data::amount(lines, "cena01");
        in.cena_m1 = data::amount(lines, "cena_m1");
        in.cena_m2 = data::amount(lines, "cena_m2");
        in.ddvp = data::amount(lines, "ddvp");
        in.rabatp = data::amount(lines, "rabatp");
        in.rabatp2 = data::amount(lines, "rabatp2");
        const NetAmounts out = amountsFromNetPrice(in, grabat, noVat);
        if (!data::startEdit(lines))
            break;
        data::FieldSelection none(lines, {});
        F(lines, "iznos01")->setAsCurrency(out.iznos01);
        F(lines, "cena02")->setAsCurrency(out.cena02);
        F(lines, "iznos02")->setAsCurrency(out.iznos02);
        F(lines, "pobaruva_m1")->setAsCurrency(out.pobaruva_m1);
        F(lines, "dolguva_m2")->setAsCurrency(out.dolguva_m2);
        if (!postLine(lines))
            break;
    }
    // The walk ends the way leaving the lines grid does, also when a refused line cut it short.
    DBGrid10Exit();
}

void OutgoingTab::Label105Click()
{
    data::Query& lines = m_goods.Qizlez2;
    // Only documents of type DP are handled; for others the command does nothing.
    if (text(m_goods.Qizlez1, "dok") != u"DP" || !hasRows(lines))
        return;
    for (lines.first(); !lines.eof(); lines.next()) {
        RetailPriced in;
        in.kol0 = data::amount(lines, "kol0");
        in.cena0 = data::amount(lines, "cena0");
        in.cena3 = data::amount(lines, "cena3");
        in.staracena = data::amount(lines, "staracena");
        in.ddvp = data::amount(lines, "ddvp");
        // An empty result means the line needs no price. It is passed over without entering edit
        // state, so it is not posted either.
        const std::optional<RetailAmounts> out = missingRetailPrice(in);
        if (!out)
            continue;
        if (!data::startEdit(lines))
            break;
        data::FieldSelection none(lines, {});
        // One price fills cena3, cena_m1 and cena02, and one amount fills iznos3, pobaruva_m1 and
        // iznos02; dolguva_m1 is set to zero. These columns have to stay equal, so a change to one
        // belongs in the others.
        F(lines, "cena3")->setAsCurrency(out->cena3);
        F(lines, "iznos3")->setAsCurrency(out->iznos3);
        F(lines, "cena_m1")->setAsCurrency(out->cena3);
        F(lines, "dolguva_m1")->setAsCurrency(Currency());
        F(lines, "pobaruva_m1")->setAsCurrency(out->iznos3);
        F(lines, "iznos2")->setAsCurrency(out->iznos2);
        F(lines, "izn_ddv3")->setAsCurrency(out->izn_ddv3);
        F(lines, "iznos02")->setAsCurrency(out->iznos3);
        F(lines, "cena02")->setAsCurrency(out->cena3);
        if (!postLine(lines))
            break;
    }
    DBGrid10Exit();
}

void OutgoingTab::Label221Click()
{
    const QString mag = text(m_goods.Qmag_iz, "mag");
    const QString dok = text(m_goods.Qdok_iz, "dok");
    // The kind of the warehouse and the document type decide together. The test comes first, so a
    // combination that does not apply writes nothing.
    if (!shopRecalcApplies(text(m_goods.Qmag_iz, "vid"), dok))
        return;
    // The recalculation works through the connection and not through the open sets, so edits still
    // held on the screen must be written first.
    Qizapdate();
    const ShopRecalcOutcome out =
        recalculateShopDocuments(m_goods.connection(), m_goods.writer(), mag, dok, [this](const QString& dokbroj1) {
            m_vi.StatusBar1->showMessage(dokbroj1);
            // Lets the status bar repaint during the long run. User input is held back, so no
            // other command can start while the documents are being rewritten.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    // The recalculation changed rows behind the open sets, so the list, the header and the lines
    // are read again to show the new values.
    m_goods.QList_iz.refresh();
    if (m_goods.Qizlez1.isActive())
        m_goods.Qizlez1.refresh();
    if (m_goods.Qizlez2.isActive())
        m_goods.Qizlez2.refresh();
    m_vi.StatusBar1->showMessage(QStringLiteral("Пресметани документи: %1, одбиени: %2")
                                     .arg(out.recalculated)
                                     .arg(out.refused));
}

void OutgoingTab::Label225Click()
{
    data::Query& lines = m_goods.Qizlez2;
    if (!hasRows(lines) || Label225->text().isEmpty())
        return;
    bool ok = false;
    // Text that does not parse as an amount leaves the line untouched; the edit is started only
    // after a successful parse.
    const Currency price = core::parseAmount(Label225->text(), &ok);
    if (!ok || !data::startEdit(lines))
        return;
    {
        // The inner block ends this selection before the next one names cena02. Thus cena0 is set
        // quietly, and only cena02 counts as typed by the user.
        data::FieldSelection none(lines, {});
        F(lines, "cena0")->setAsCurrency(price);
    }
    data::FieldSelection typed(lines, QStringLiteral("cena02"));
    F(lines, "cena02")->setAsCurrency(price);
    postLine(lines);
}

void OutgoingTab::dali_e_vo_limit(int firma)
{
    // The credit position is queried only for a document type under credit control, a real firm
    // and TabSheet3 as the current page. Otherwise p stays empty and the code below takes the
    // warning down.
    const bool checked = creditChecked(text(m_goods.Qdok_iz, "dok")) && firma > 0
        && m_vi.PG1->currentWidget() == m_vi.TabSheet3;
    std::optional<CreditPosition> p;
    if (checked)
        p = creditPosition(m_goods.connection(), m_goods.writer(), firma, m_shell.clock().date());
    if (p && p->over()) {
        m_vi.Image31->show();
        m_vi.Timer10->start();
        // Sub-tab 0 is made visible before it is selected, since it may be hidden at that moment.
        PageControl1->setTabVisible(0, true);
        PageControl1->setCurrentIndex(0);
        m_vi.StatusBar1->showMessage(creditWarning(*p));
        return;
    }
    // Also the way back to normal: moving from a firm over its limit to one within it, or to no
    // firm, stops the timer and clears the picture and text.
    m_vi.Timer10->stop();
    m_vi.Image31->hide();
    m_vi.StatusBar1->clearMessage();
}

} // namespace kovra::sales
