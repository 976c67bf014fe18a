/*
 * Turns each linesToRecalc signal into a timer start; restarting a running QTimer begins its
 * second anew, so recalcLinesAfterVat() waits for a quiet second.
 */
#include "sales/offers_deferred.h"

#include "sales/dm1_offers.h"
#include "ui/form.h"

#include <QPointer>
#include <QTimer>

namespace kovra::sales {

OffersDeferred::OffersDeferred(Dm1Offers& offers, QObject* parent) : QObject(parent), m_offers(offers)
{
    Timer12 = new QTimer(this);
    Timer12->setObjectName(QStringLiteral("Timer12"));
    Timer12->setInterval(1000);
    Timer12->setSingleShot(true);
    connect(Timer12, &QTimer::timeout, this, [this] { ui::guard([this] { Timer12Timer(); }); });
    // The subscription holds a QPointer because it may be called after the timer is destroyed.
    m_offers.linesToRecalc.subscribe([timer = QPointer<QTimer>(Timer12)] {
        if (timer)
            timer->start();
    });
}

void OffersDeferred::Timer12Timer()
{
    Timer12->stop();
    m_offers.recalcLinesAfterVat();
}

} // namespace kovra::sales
