/*
 * Carries changed material prices through production: work orders are costed again, and the stock
 * issues that drew on their output are then re-priced. One run goes through three stages that
 * share a single RecalcOutcome. Orders fill the list of produced lots, the lots lead to issues and
 * transfers, and the transfers lead to issues in the receiving warehouses. The order of the stages
 * matters, since each reads the list the one before it has finished. A separate entry point writes
 * a new price into the material lines of the orders concerned, which is the step that makes such a
 * run necessary.
 */
#include "production/recalculation.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "production/costing.h"
#include "production/orderdocuments.h"
#include "production/orderwrites.h"
#include "production/rules.h"
#include "production/workorders.h"

#include <algorithm>

namespace kovra::production {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// What one order's unit leaves behind once it commits.
struct OrderPass {
    // Filled inside the transaction and merged into the outcome only after it returns, so an order
    // that throws leaves no lots or places behind.
    std::vector<ProducedLot> lots;
    std::vector<goods::StockPlace> places;
};

// Item, warehouse and lot registered once, with the earliest date.
void registerLot(std::vector<ProducedLot>& list, const ProducedLot& lot)
{
    const auto held = std::find_if(list.begin(), list.end(), [&](const ProducedLot& l) {
        return l.itemno == lot.itemno && l.mag == lot.mag && l.lot == lot.lot;
    });
    // Receipts of one lot dated 10 March and then 4 March leave a single entry dated 4 March, so
    // the later search for issues starts from the earlier day.
    if (held == list.end())
        list.push_back(lot);
    else if (lot.data < held->data)
        held->data = lot.data;
}

void touch(RecalcOutcome& out, const QString& mag, const QString& itemno)
{
    const std::pair<QString, QString> p{mag, itemno};
    if (std::find(out.touched.begin(), out.touched.end(), p) == out.touched.end())
        out.touched.push_back(p);
}

// An order already waiting keeps its first position, so failed orders stay ahead of those added by
// requisitions.
void enqueue(QStringList& queue, const QString& orderno)
{
    if (!queue.contains(orderno))
        queue << orderno;
}

QString reasonOf(const core::KovraError& e)
{
    // A failure never carries a blank reason; an error without text gets a general refusal.
    const QString text = e.text();
    return text.isEmpty() ? QStringLiteral("Одбиено") : text;
}

} // namespace

// The connection is held by reference and must outlive this object, while the session is copied.
Recalculation::Recalculation(Connection& conn, const data::Session& session, goods::IssueRepricer reprice)
    : m_conn(conn), m_session(session), m_reprice(std::move(reprice))
{
}

RecalcOutcome Recalculation::run(const QStringList& queue, const Status& status)
{
    RecalcOutcome out;
    auto tell = [&](const QString& text) {
        if (status)
            status(text);
    };

    // The queued orders, each in its own unit.
    int done = 0;
    for (const QString& orderno : queue) {
        tell(QStringLiteral("Рекалкулација на налог %1 од %2: %3").arg(++done).arg(queue.size()).arg(orderno));
        try {
            const OrderPass pass = data::runTransaction(m_conn, [&](Connection& c) {
                OrderPass p;
                const OrderScope scope = OrderScope::of(m_session, orderno, false);
                const std::vector<OrderDocument> receipts = orderDocuments(c, scope, kProductionReceipt);
                // An order without receipts is not a failure: it yields an empty pass and still
                // counts in orders.
                if (receipts.empty())
                    return p;
                // Only the first receipt decides whether costing runs. When it is posted the
                // costing is skipped, but the lots below are still registered, so their later
                // issues are re-priced all the same.
                if (!receipts.front().posted())
                    p.places = Costing(c, m_session).recalculate(scope).places;
                auto rs = c.query(Sql("select b.itemno, a.mag, b.lot, a.data from dok1 a"
                                      " join dok2 b on (b.dokbroj1=a.dokbroj1)"
                                      " where (a.kcg=?) and (a.orderno=?) and (a.dok=?) and (b.itemno<>'')"
                                      " order by a.mag, a.broj, b.iddok2",
                                      {scope.kcg, scope.orderno, kProductionReceipt}));
                while (rs.next())
                    registerLot(p.lots, {rs.text(0), rs.text(1), rs.text(2), rs.value(3).toDate()});
                return p;
            });
            // Two orders that produced the same item, warehouse and lot merge here into one entry,
            // so its issues are visited once.
            for (const ProducedLot& lot : pass.lots)
                registerLot(out.Mlista_zasred, lot);
            for (const goods::StockPlace& place : pass.places)
                touch(out, place.mag, place.itemno);
            ++out.orders;
        } catch (const core::KovraError& e) {
            // A refused order is recorded and the loop goes on; exceptions of types other than the
            // two caught here end the run.
            out.failed.push_back({orderno, reasonOf(e)});
        } catch (const data::ConflictError& e) {
            out.failed.push_back({orderno, QString::fromStdString(e.what())});
        }
    }

    // The queue starts again from the orders that failed.
    for (const OrderFailure& f : out.failed)
        enqueue(out.Morder_nesred, f.orderno);

    const QString kcg = m_session.kcg();
    // True only when the line was really re-priced, which the callers need before they queue an
    // order or follow a transfer. With no repricer set, each line counts as skipped.
    auto reprice = [&](qint64 iddok2) {
        if (m_reprice && m_reprice(m_conn, m_session, iddok2)) {
            ++out.repriced;
            return true;
        }
        ++out.skipped;
        return false;
    };

    // The later issues of what the orders produced.
    done = 0;
    for (const ProducedLot& lot : out.Mlista_zasred) {
        tell(QStringLiteral("Излези %1 од %2: %3").arg(++done).arg(out.Mlista_zasred.size()).arg(lot.itemno));
        touch(out, lot.mag, lot.itemno);
        for (const goods::IssueRow& r : goods::issuesFrom(m_conn, kcg, lot.mag, lot.itemno, lot.lot, lot.data)) {
            if (!reprice(r.iddok2))
                continue;
            // The order goes into the outcome's queue, not the one this run is walking, so its
            // costing waits for the next run even if it was already done in this one.
            if (r.dok == kRequisition && !r.orderno.isEmpty() && !r.itemno2.isEmpty())
                enqueue(out.Morder_nesred, r.orderno);
            if (!r.mag2.isEmpty()) {
                touch(out, r.mag2, lot.itemno);
                const bool held = std::any_of(out.Qmitfor.begin(), out.Qmitfor.end(), [&](const goods::TransferFollow& f) {
                    return f.mag == r.mag2 && f.itemno == lot.itemno;
                });
                if (!held)
                    out.Qmitfor.push_back({1, r.mag2, lot.itemno, r.data, r.orderno, lot.lot});
            }
        }
    }

    // One level of transfers: the receiving warehouse's issues, queuing nothing.
    for (const goods::TransferFollow& f : out.Qmitfor) {
        // Nothing is added to Qmitfor in this loop, which limits the depth. If A sends to B and B
        // sends on to C, the issue from B is re-priced and C is marked as touched, but the issues
        // of C are not visited.
        tell(QStringLiteral("Пренос во %1: %2").arg(f.mag, f.itemno));
        for (const goods::IssueRow& r : goods::issuesFrom(m_conn, kcg, f.mag, f.itemno, f.lot, f.data))
            if (reprice(r.iddok2) && !r.mag2.isEmpty())
                touch(out, r.mag2, f.itemno);
    }
    return out;
}

int followMaterialPrice(Connection& conn, const data::Session& session, ChangeSwitches& switches, const QString& kcgmi,
                        const QString& orderno, Currency cena)
{
    // Must stay a named local: the switch is lifted for as long as this object lives, and the
    // guard in each unit below reads it.
    const MayChange lifted(switches);
    QStringList orders;
    {
        // An order with several matching lines is listed once. The names are collected in their
        // own block so that the result set is gone before the first transaction opens on the same
        // connection.
        auto rs = conn.query(Sql("select distinct s.corderno from rn_sostav s join rn_nalog n on (n.corderno=s.corderno)"
                                 " where (s.kcgmi=?) and ((n.orderno=?) or (n.orderno2=?)) order by s.corderno",
                                 {kcgmi, orderno, orderno}));
        while (rs.next())
            orders << rs.text(0);
    }
    int written = 0;
    for (const QString& corderno : orders) {
        try {
            // The count is added only when the unit returns: two orders with 2 and 3 matching
            // lines give 5, and if the second is refused, 2.
            written += data::runTransaction(conn, [&](Connection& c) {
                // Comes first because it locks the order, so the quantities read next belong to an
                // order this unit already holds.
                detail::guardOrder(c, session, switches, corderno);
                std::vector<std::pair<qint64, Currency>> lines;
                {
                    auto rs = c.query(Sql("select idrn_sostav, kol from rn_sostav where (corderno=?) and (kcgmi=?)",
                                          {corderno, kcgmi}));
                    while (rs.next())
                        lines.emplace_back(rs.value(0).toLongLong(), rs.amount(1));
                }
                for (const auto& [id, kol] : lines)
                    c.exec(Sql("update rn_sostav set cena=?, iznos=? where (idrn_sostav=?)",
                               {QVariant::fromValue(cena), QVariant::fromValue(materialValue(kol, cena)), id}));
                // Has to follow the updates, since the totals derive from the lines; in the same
                // unit, lines and totals commit or roll back together.
                detail::materialTotals(c, corderno);
                return int(lines.size());
            });
        } catch (const core::KovraError&) {
            // Refused by the guards: the order keeps its prices.
        }
    }
    return written;
}

} // namespace kovra::production
