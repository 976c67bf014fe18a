// The offers tab's sale at the till: the retail tab brought forward with its
// day and bill ready, then the offer's lines into the bill.

#include "retail/f_vi_retail.h"

#include "data/fields.h"
#include "goods/f_vi.h"
#include "retail/dm1_retail.h"
#include "retail/offerbill.h"
#include "sales/f_vi_offers.h"
#include "ui/dialogs.h"

namespace kovra::retail {

void RetailTab::installOffers(sales::OffersTab& offers)
{
    offers.connectRetail([this](sales::Dm1Offers& o) { sellOffer(o); });
}

void RetailTab::readyBill()
{
    m_vi.PG1->setCurrentWidget(m_vi.t_malop);
    PageControl5->setCurrentIndex(kSubPos);
    const bool billOpen = data::hasRows(m_retail.QPdata) && data::hasRows(m_retail.Qdok3)
                          && data::number(m_retail.Qdok3, "pblok") > 0;
    if (!billOpen)
        Button43Click();
    // The bill "Активирај продажба" or "Нова" left waiting becomes current
    // now: the lines go into it, not into the one before.
    if (Timer3->isActive()) {
        Timer3->stop();
        nov_fisk();
    }
}

void RetailTab::sellOffer(sales::Dm1Offers& offers)
{
    readyBill();
    const OfferBill sale = offerIntoBill(m_retail, offers, m_goods);
    if (!sale.refusal.isEmpty()) {
        ui::dialogs().message(sale.refusal);
        return;
    }
    if (sale.pblok == 0)
        return;
    m_vi.StatusBar1->showMessage(QStringLiteral("Ok"));
    DBGrid30->setFocus();
}

} // namespace kovra::retail
