#pragma once
// Work orders recalculated after the material records changed the prices of
// what production consumed. The price propagation of "Корекција на цени"
// re-prices requisitions and queues their orders (Morder_nesred); a run
// takes that queue:
//
//  1. each queued order, in its own unit of the transaction runner: its
//     receipts from production of the current year are costed again (the
//     receipts page's "Рекалк", production/costing.h) unless its first
//     receipt is posted, and every produced item and lot is registered with
//     its warehouse and earliest receipt date (Mlista_zasred);
//  2. the later unposted issues of each registered item and lot are
//     re-priced by the issue repricer the propagation uses; a requisition
//     for a product queues its order for the next run, and a transfer's
//     receiving warehouse is followed one level (Qmitfor), queuing nothing.
//
// An order the guards refuse keeps its place in the queue with the reason;
// the others go on. Posted documents are never written: the issue query
// leaves them out and the receipts' write rule refuses them.

#include "core/currency.h"
#include "data/session.h"
#include "goods/prices/pricecorrection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kovra::data { class Connection; }

namespace kovra::production {

struct ChangeSwitches;

// Mlista_zasred: a produced item and lot of a warehouse with its earliest
// receipt date.
struct ProducedLot {
    QString itemno;
    QString mag;
    QString lot;
    QDate data;
};

// An order the run could not recalculate, and why.
struct OrderFailure {
    QString orderno;
    QString reason;
};

struct RecalcOutcome {
    int orders = 0;      // orders recalculated (or, with a posted first receipt, registered)
    int repriced = 0;    // issue lines re-priced
    int skipped = 0;     // issue lines the write guard refused
    std::vector<OrderFailure> failed;
    // The queue after the run: the failed orders, then the orders of the
    // requisitions re-priced.
    QStringList Morder_nesred;
    std::vector<ProducedLot> Mlista_zasred;
    std::vector<goods::TransferFollow> Qmitfor;
    std::vector<std::pair<QString, QString>> touched;   // (warehouse, item) for the stock cache
};

class Recalculation {
public:
    using Status = std::function<void(const QString&)>;

    // `reprice` is the price propagation's issue repricer.
    Recalculation(data::Connection& conn, const data::Session& session, goods::IssueRepricer reprice);

    // One run over `queue` (Morder_nesred as it stands); `status` is told
    // each order and each produced lot as the run reaches it.
    RecalcOutcome run(const QStringList& queue, const Status& status = {});

private:
    data::Connection& m_conn;
    data::Session m_session;
    goods::IssueRepricer m_reprice;
};

// The work orders' side of the price propagation (its MaterialPricer): the
// material lines of stock key `kcgmi` of the orders that goods documents
// name `orderno` (the order's orderno or orderno2) take price `cena` and
// its value, the orders' totals follow. The work-order window's "Може
// промени" is lifted while it runs; each order is one unit under the write
// guard and the change guard (the production right), and an order they
// refuse keeps its prices. How many lines were written.
int followMaterialPrice(data::Connection& conn, const data::Session& session, ChangeSwitches& switches,
                        const QString& kcgmi, const QString& orderno, core::Currency cena);

} // namespace kovra::production
