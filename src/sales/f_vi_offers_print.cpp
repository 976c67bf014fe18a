// The offers tab's "Печати" and "@Мail": the header saved, the partner made
// current, the document laid out with the tab's print options and shown in
// the report form, or written as a PDF and handed to the mail window.

#include "sales/f_vi_offers.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "ledger/reports/reps.h"
#include "sales/dm1_offers.h"
#include "sales/offerprint.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "ui/dialogs.h"

#include <QStatusBar>

namespace kovra::sales {

namespace {

// The printer with the tab's options; the operator is asked before an
// existing PDF is replaced.
OfferPrinter tabPrinter(Dm1Offers& offers, goods::Dm1Goods& goods, const data::Session& session, const OffersTab& tab,
                        const QString& shop)
{
    OfferPrinter printer(offers, goods, session, ledger::f_reps->Mtemp, shell::layoutTranslator);
    printer.stamp = tab.CBpecat2->isChecked();
    printer.linkedClient = tab.CheckBox64->isChecked();
    printer.typedClient = tab.Edit71->text();
    printer.shop = shop;
    printer.overwrite = [](const QString& path) {
        return ui::dialogs().confirm(QStringLiteral("Фајлот %1 веќе постои. Да се замени ?").arg(path));
    };
    return printer;
}

} // namespace

void OffersTab::pecati_prof(int mode)
{
    Qprofapdate();
    if (!data::hasRows(m_offers.Qprof1) || !ledger::f_reps)
        return;
    m_goods.postavi_firma(data::number(m_offers.Qprof1, "firma"));
    OfferPrinter printer = tabPrinter(m_offers, m_goods, m_shell.activation.current(), *this,
                                      data::text(m_shell.Qcomp, "prod_mp"));
    OfferPrinter::Outcome out = printer.prepare(mode);
    if (!out.message.isEmpty()) {
        ui::dialogs().message(out.message);
        return;
    }
    if (out.choice.proforma)
        CheckBox49->setChecked(*out.choice.proforma);
    if (!out.status.isEmpty())
        m_vi.StatusBar1->showMessage(out.status);
    if (out.laidOut && mode == int(OfferPrintMode::Preview))
        ledger::f_reps->showPreview(std::move(out.pages), out.choice.layout);
}

void OffersTab::mailOfferClick()
{
    Qprofapdate();
    if (!data::hasRows(m_offers.Qprof1) || !ledger::f_reps)
        return;
    m_goods.postavi_firma(data::number(m_offers.Qprof1, "firma"));
    OfferPrinter printer = tabPrinter(m_offers, m_goods, m_shell.activation.current(), *this,
                                      data::text(m_shell.Qcomp, "prod_mp"));
    QString refusal;
    if (std::optional<OfferMail> mail = printer.mail(&refusal))
        showOfferMail(*mail);
    else if (!refusal.isEmpty())
        ui::dialogs().message(refusal);
}

} // namespace kovra::sales
