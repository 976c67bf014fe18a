// The fiscal receipt of the current bill: the cash limit, the bill's lines
// turned into the receipt arrays (retail/fiscal.h) and the receipts handed
// to the workstation's register (devices/dispatch.h).

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "devices/dispatch.h"
#include "devices/line_driver.h"
#include "retail/dm1_retail.h"
#include "retail/fiscal.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QBoxLayout>
#include <QHash>

namespace kovra::retail {

using data::F;
using data::hasRows;
using data::text;

void RetailTab::buildFiscal()
{
    // The box is created hidden and CheckBox7Click shows it. smetka_na_fisk tests that hidden
    // state as well as the tick.
    CheckBox114 = create<QCheckBox>("CheckBox114", QStringLiteral("Попуст на сметка"));
    CheckBox114->hide();
    posButtons->layout()->addWidget(CheckBox114);
    // The tab owns this driver for its lifetime. m_fiscalLibrary is a plain pointer that owns
    // nothing, aimed at the driver until setFiscalLibrary changes it.
    m_driver = std::make_unique<devices::LineDriver>();
    m_fiscalLibrary = m_driver.get();
}

// Passing null goes back to the tab's own driver, so m_fiscalLibrary is not left null. A library
// passed in stays the caller's and must outlive its use here.
void RetailTab::setFiscalLibrary(devices::FiscalLibrary* library)
{
    m_fiscalLibrary = library ? library : m_driver.get();
}

bool RetailTab::stop_fiskalna(qint64 amount)
{
    return fiscal::stop_fiskalna(amount);
}

// True means the caller may go on closing the bill, not that a receipt was printed: a bill already
// marked, or one that yields no receipt lines, also gives true. Button42Click stops on false.
bool RetailTab::smetka_na_fisk()
{
    data::Query& bill = m_retail.Qdok3;
    data::Query& lines = m_retail.Qpblok;
    if (!hasRows(bill))
        return false;
    const core::Currency vkupno2 = F(bill, "vkupno2")->asCurrency();
    const core::Currency platviza = F(bill, "platviza")->asCurrency();
    // The limit looks at what is left after the card part, without its sign. A total of 5000 with
    // 2000 by card is tested as 3000, and so is a return that comes to -3000.
    const qint64 cashPart = (vkupno2 - platviza).roundToUnits();
    if (stop_fiskalna(cashPart < 0 ? -cashPart : cashPart)) {
        ui::dialogs().message(kCashLimit);
        return false;
    }
    const QString kind = text(m_shell.Qcomp, "vidfisk").trimmed();
    if (F(bill, "fisk")->asInteger() == 1) {
        ui::dialogs().message(kAlreadySent);
        return true;
    }
    const int port = fiscal::port(F(m_shell.Qcomp, "port")->asInteger(), text(m_shell.Qcomp, "fport"));

    // The items' "МК" flags, by line.
    QHash<qint64, int> mk;
    {
        // One query fetches the flags of the whole bill, keyed by iddok2. A line whose item has no
        // row in parts is missing from the hash and keeps the default of BillLine.
        data::ResultSet rs = lines.connection().query(
            data::Sql("select a.iddok2, b.mk from dok2 a join parts b on (b.citemno=a.citemno) where a.dokbroj2=?",
                      {text(bill, "dokbroj2")}));
        while (rs.next())
            mk.insert(rs.value(0).toLongLong(), rs.value(1).toInt());
    }
    std::vector<fiscal::BillLine> billLines;
    if (lines.isActive()) {
        // The loop moves the cursor of the dataset the grid shows, so the controls are detached
        // and the operator's line is put back afterwards.
        lines.disableControls();
        const auto here = lines.bookmark();
        for (lines.first(); !lines.eof(); lines.next()) {
            fiscal::BillLine l;
            l.iznos3 = F(lines, "iznos3")->asCurrency();
            l.itemno = text(lines, "itemno");
            l.opis_item = text(lines, "opis_item");
            l.ddvt = F(lines, "ddvt")->asInteger();
            if (const auto found = mk.constFind(F(lines, "iddok2")->asLargeInt()); found != mk.cend())
                l.mk = *found;
            l.kol0 = F(lines, "kol0")->asCurrency();
            l.cena3 = F(lines, "cena3")->asCurrency();
            l.staracena = F(lines, "staracena")->asCurrency();
            l.rabatp = F(lines, "rabatp")->asCurrency();
            billLines.push_back(l);
        }
        if (lines.bookmarkValid(here))
            lines.gotoBookmark(here);
        lines.enableControls();
    }

    const bool outsideVat = m_clients.clientFlag(QStringLiteral("neddv")) == 1;
    // isHidden reports the box's own hidden state, so a tick counts even when a parent widget is
    // not on screen.
    const bool billDiscount = !CheckBox114->isHidden() && CheckBox114->isChecked();
    fiscal::Receipts receipts = fiscal::build(kind, billLines, F(bill, "grabat")->asCurrency(), outsideVat, billDiscount);
    if (receipts.outsideVatVoid)
        m_vi.StatusBar1->showMessage(kOutsideVatVoid);
    // Asked before a job exists, so a refused bill has sent nothing to the register.
    if (const QString why = devices::FiscalDispatch::refusal(kind, receipts.regularLines, receipts.voidLines);
        !why.isEmpty()) {
        ui::dialogs().message(why);
        return false;
    }
    if (receipts.regular.empty() && receipts.storno.empty())
        return true;

    devices::FiscalJob job;
    job.kind = kind;
    job.port = port;
    job.bill = text(bill, "dokbroj2");
    job.regular = receipts.regular;
    job.storno = receipts.storno;
    const fiscal::Payment pay = fiscal::payment(vkupno2, platviza);
    job.cash = pay.cash;
    job.card = pay.card;
    job.context = devices::ReceiptContext::fromSettings();
    // The settings fill the context first; the shift and the bill's total are then written over it
    // for this receipt.
    job.context.shift = m_vi.Edit9->text();
    job.context.billTotal = vkupno2.roundToUnits();

    devices::FiscalDispatch dispatch(*m_fiscalLibrary);
    dispatch.status = [this](const QString& t) { m_vi.StatusBar1->showMessage(t); };
    const devices::FiscalOutcome outcome = dispatch.send(job);
    if (!outcome.problems.isEmpty())
        ui::dialogs().message(outcome.problems.join(u'\n'));
    // The regular receipt has gone out but the void one has not, so the bill's number is kept in
    // the log beyond the message.
    if (outcome.regularSent && outcome.voidFailed)
        m_shell.log.Log_insert(QStringLiteral("Фискална сметка, сторно не е испратено"),
                               text(bill, "dokbroj2") + u' ' + outcome.problems.join(u' '));
    return outcome.billSent();
}

} // namespace kovra::retail
