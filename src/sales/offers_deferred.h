#pragma once
// The deferred recalculation of the offer and order lines: a change of the
// header's VAT exemption (fl6) starts a one-second one-shot timer, and its
// tick prices every line with VAT again once the change is complete, so a
// burst of changes gives one recalculation. Owned by the offers tab of the
// material-records window.

#include <QObject>

class QTimer;

namespace kovra::sales {

class Dm1Offers;

class OffersDeferred : public QObject {
    Q_OBJECT
public:
    explicit OffersDeferred(Dm1Offers& offers, QObject* parent = nullptr);

    QTimer* Timer12 = nullptr;   // 1 s, one shot: the lines redone after fl6
    void Timer12Timer();

private:
    Dm1Offers& m_offers;
};

} // namespace kovra::sales
