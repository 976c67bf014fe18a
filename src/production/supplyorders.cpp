/*
 * Carries a purchasing plan from work orders to suppliers, with plans, supplier orders and
 * reservations all stored as dok1 headers with dok2 lines. takeMaterials() fills the plan with the
 * materials its work orders need, generateOrders() splits the lines with an order quantity into
 * one document per supplier, and reserve() totals quantities per item into a single reservation.
 * These three lock the plan header first, so runs on the same plan follow one another. The last
 * two find their earlier document by a key in orderno and update it, which lets them be repeated.
 * Deliveries are then entered on the lines, each method working in one transaction.
 */
#include "production/supplyorders.h"

#include "core/errors.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "goods/numbering.h"
#include "sales/offerlines.h"
#include "sales/offerwrites.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <vector>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

// Amounts are bound through their four-decimal text, the precision Currency keeps, instead of
// through a floating-point number.
QVariant amount(Currency c) { return c.toString(4); }

data::WriteRule offersWrites(const data::Session& s)
{
    return data::WriteRule(s, goods::documentRight(goods::GuardedTab::Offers), data::WriteScope::Year);
}

// The writer of one existing document: its posted mark is read too.
goods::Documents writerOf(Connection& c, const data::Session& s, const QString& dokbroj1)
{
    return goods::Documents(c, goods::documentRule(s, goods::GuardedTab::Offers, dokbroj1, false));
}

// The plan document's header, read with a locking read in the writing unit
// after the write guard.
struct Plan {
    QString dokbroj1, dok, mag, rn_vid;
    qint64 broj = 0;
    int plan_broj = 0;
};

// The write guard comes before the read, and the lock on the header row then holds until the
// transaction ends. The kcg condition keeps a document of another client-year from being used; it
// is reported as not existing.
Plan lockPlan(Connection& c, const data::Session& s, const QString& dokbroj1)
{
    data::guardWrite(c, offersWrites(s));
    auto rs = c.query(Sql("select dok, broj, mag, rn_vid, plan_broj from dok1 where (dokbroj1=?) and (kcg=?) for update",
                          {dokbroj1, s.kcg()}));
    if (!rs.next())
        throw core::KovraError(QStringLiteral("Нема таков документ: ") + dokbroj1);
    // The values follow the order of the struct's fields, not of the select: broj is column 1 but
    // is filled after rn_vid. A change to either list must be matched here.
    return {dokbroj1, rs.text(0), rs.text(2), rs.text(3), rs.value(1).toLongLong(), rs.value(4).toInt()};
}

// The separator keeps the two parts apart: without it, item "A1" with "2x" and item "A12" with "x"
// would give the same key.
QString lineKey(const QString& itemno, const QString& opis) { return itemno + u'\x1f' + opis; }

// A plan line as the supplier orders take it over.
struct PlanLine {
    // The supplier's number, by which the lines are grouped into orders.
    int nb2 = 0;
    QString itemno, opis, model1;
    Currency kol_por, cena01;
    Currency ddvp;   // the item's VAT rate
    // Up to three partial deliveries, quantity and date at the same index; index 0 is kol_p1 and
    // data_p1.
    Currency kol_p[3];
    QVariant data_p[3];
};

} // namespace

SupplyOrders::SupplyOrders(Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

// An empty code is treated like 807, so a supplier without a code, or without a row in firmi, gets
// a pord order. The kind also decides the language of the confirmation text and whether VAT is
// applied to the lines.
QString SupplyOrders::orderKind(const QString& drz_sif)
{
    const QString code = drz_sif.trimmed();
    return code.isEmpty() || code == u"807" ? QStringLiteral("pord") : QStringLiteral("poren");
}

QString SupplyOrders::confirmationText(const QString& dok)
{
    return dok == u"poren" ? QStringLiteral("Please confirm the order and date of delivery!")
                           : QStringLiteral("Ве молиме потврдете ја нарачката и датата на испорака!");
}

// Only the first two deliveries are taken off: 100 ordered with 40 and 25 delivered leaves 35. The
// result is not held at 0, so 80 and 30 against 100 give −10.
Currency SupplyOrders::remainingQuantity(Currency kol_por, Currency kol_p1, Currency kol_p2)
{
    return kol_por - kol_p1 - kol_p2;
}

// Adds to the plan the materials of the work orders that share its plan number and kind, and
// returns how many lines were added. Items already on the plan are left alone, so a repeated call
// brings in new items without touching quantities changed by hand.
int SupplyOrders::takeMaterials(const QString& planDokbroj1, const QString& kind)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        Plan p = lockPlan(c, s, planDokbroj1);
        // Without a plan number there is nothing to match the work orders on.
        if (p.plan_broj <= 0)
            return 0;
        goods::Documents docs = writerOf(c, s, p.dokbroj1);
        // The kind argument counts only for a plan that has none yet. It is then stored on the
        // header, and stays there even if no material is found below; a plan with a kind ignores
        // the argument.
        if (p.rn_vid.isEmpty()) {
            if (kind.isEmpty())
                return 0;
            p.rn_vid = kind;
            docs.updateHeader(p.dokbroj1, {{"rn_vid", kind}});
        }
        QSet<QString> present;
        {
            auto rs = c.query(Sql("select distinct itemno from dok2 where dokbroj1=?", {p.dokbroj1}));
            while (rs.next())
                present.insert(rs.text(0));
        }
        std::vector<goods::Columns> rows;
        // One row per item over all matching orders: needs of 3 and 4.5 become one line of 7.5.
        // Grouping leaves room for only one note, and max() picks it.
        auto rs = c.query(Sql("select l.itemno2, max(l.zabeleska), sum(l.kol2) from rn_sostav l"
                              " join rn_nalog n on (n.corderno=l.corderno)"
                              " where (n.knig=?) and (n.client=?) and (n.godina=?) and (n.rn_vid=?) and (n.plan_broj=?)"
                              " and (l.kol2>0) and (l.bm<>1) and (l.itemno2<>'')"
                              " group by l.itemno2 order by l.itemno2",
                              {s.knig, s.client, s.godina, p.rn_vid, p.plan_broj}));
        while (rs.next()) {
            const QString itemno = rs.text(0);
            if (present.contains(itemno))
                continue;
            rows.push_back({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mag", p.mag},
                            {"dok", p.dok}, {"dokbroj1", p.dokbroj1}, {"itemno", itemno},
                            {"citemno", s.citemno(itemno)}, {"opis", rs.text(1)}, {"kol0", amount(rs.amount(2))}});
        }
        // An empty list is not passed on, so a run that finds nothing new writes no lines.
        if (!rows.empty())
            docs.addLines(rows);
        return int(rows.size());
    });
}

// Creates or refreshes one order per supplier from the plan lines with a positive kol_por. The
// counters returned tell the orders handled, those newly created among them, and the lines
// written. Everything is one transaction, so a failure at one supplier also undoes the orders
// already written for the others.
SupplyOrders::Generated SupplyOrders::generateOrders(const QString& planDokbroj1)
{
    const data::Session& s = m_session;
    return data::runTransaction(
        m_conn,
        [&](Connection& c) {
            const Plan p = lockPlan(c, s, planDokbroj1);
            goods::Documents docs(c, offersWrites(s));
            // The key comes from the plan document's own number, while the reservation's key comes
            // from plan_broj; the two are not interchangeable.
            const QString key = orderKey(p.broj);
            const QDateTime now = QDateTime::currentDateTime();

            // The plan's lines to order, grouped by supplier (0: none).
            QList<int> suppliers;
            QHash<int, QList<PlanLine>> bySupplier;
            {
                // The left joins keep a line whose item or tariff is not on file; inner joins
                // would silently drop it from the order. Sorting by nb2 first means the suppliers
                // are handled in ascending number.
                auto rs = c.query(Sql("select l.nb2, l.itemno, l.opis, l.model1, l.kol_por, l.cena01, l.kol_p1, l.kol_p2,"
                                      " l.kol_p3, l.data_p1, l.data_p2, l.data_p3, t.ddvp from dok2 l"
                                      " left join parts i on (i.citemno=l.citemno)"
                                      " left join ddvtarifi t on (t.ddvt=i.ddvt)"
                                      " where (l.dokbroj1=?) and (l.kol_por>0)"
                                      " order by l.nb2, l.itemno, l.opis, l.iddok2",
                                      {p.dokbroj1}));
                while (rs.next()) {
                    PlanLine l;
                    l.nb2 = rs.value(0).toInt();
                    l.itemno = rs.text(1);
                    l.opis = rs.text(2);
                    l.model1 = rs.text(3);
                    l.kol_por = rs.amount(4);
                    l.cena01 = rs.amount(5);
                    // Columns 6 to 8 hold the delivery quantities and 9 to 11 their dates, which
                    // puts the VAT rate at 12. A column added to the select shifts these indexes.
                    for (int i = 0; i < 3; ++i) {
                        l.kol_p[i] = rs.amount(6 + i);
                        l.data_p[i] = rs.value(9 + i);
                    }
                    l.ddvp = rs.amount(12);
                    // QHash has no dependable order, so the list remembers each supplier once, in
                    // the order of the query.
                    if (!bySupplier.contains(l.nb2))
                        suppliers.append(l.nb2);
                    bySupplier[l.nb2].append(l);
                }
            }

            Generated out;
            for (int firma : suppliers) {
                const QString drz =
                    c.scalar(Sql("select drz_sif from firmi where (kn_fgr=?) and (firma=?)", {s.kn_fgr(), firma}))
                        .toString();
                const QString dok = orderKind(drz);
                QString order;
                {
                    // An earlier order from this plan is recognised by kind, supplier and key
                    // together. If the supplier's code has since changed the kind, no match is
                    // found and a new order is made. The lowest number wins when several match,
                    // and its row is locked.
                    auto rs = c.query(Sql("select dokbroj1 from dok1 where (kcg=?) and (dok=?) and (firma=?) and (orderno=?)"
                                          " order by broj limit 1 for update",
                                          {s.kcg(), dok, firma, key}));
                    if (rs.next())
                        order = rs.text(0);
                }
                // Written to new and existing orders alike, so an edit made by hand to one of
                // these fields is replaced on the next run.
                const goods::Columns head = {{"porackakup", QStringLiteral("Plan ") + QString::number(p.broj)},
                                             {"orderno", key},
                                             {"plan_broj", p.plan_broj},
                                             {"rn_vid", p.rn_vid},
                                             {"datafak", confirmationText(dok)}};
                if (order.isEmpty()) {
                    order = sales::insertOfferHeader(c, docs, s, dok, p.mag, firma, now, head);
                    ++out.created;
                } else {
                    writerOf(c, s, order).updateHeader(order, head);
                }
                ++out.orders;
                // Obtained only now because the writer's rule is built from the document number,
                // which a new order receives just above.
                goods::Documents lines = writerOf(c, s, order);

                QHash<QString, qint64> existing;
                {
                    auto rs = c.query(Sql("select iddok2, itemno, opis from dok2 where dokbroj1=? order by iddok2", {order}));
                    while (rs.next()) {
                        const QString k = lineKey(rs.text(1), rs.text(2));
                        // If the order holds the same item and description twice, the line with
                        // the lowest iddok2 is the one refreshed.
                        if (!existing.contains(k))
                            existing.insert(k, rs.value(0).toLongLong());
                    }
                }
                // Taken from the stored header and not from the plan, since an order found from an
                // earlier run may stand on another warehouse than p.mag.
                const QString orderMag = c.scalar(Sql("select mag from dok1 where dokbroj1=?", {order})).toString();
                std::vector<std::pair<qint64, goods::Columns>> updates;
                std::vector<goods::Columns> appended;
                // The order's lines are priced as the offers tab saves a line
                // whose net price was typed: the new header has no discount.
                sales::IssuePriceContext priced;
                priced.dok = dok;
                for (const PlanLine& l : bySupplier.value(firma)) {
                    sales::IssuePrices pr;
                    pr.kol0 = l.kol_por;
                    pr.cena01 = l.cena01;
                    // Orders of a foreign kind carry no VAT, whatever the item's tariff says.
                    pr.ddvp = sales::isForeignOfferKind(dok) ? Currency() : l.ddvp;
                    // Must run before saveOfferLine(), which works on the same pr; cena02 and
                    // iznos02 are read from pr afterwards, the other prices from saved.
                    sales::applyOfferNetPrice(pr, priced);
                    const sales::OfferLineSaved saved = sales::saveOfferLine(pr, priced);
                    // The columns an update and a new line have in common, so both end up with the
                    // same figures. iznos01 is quantity times net price: 12 at 2.5 gives 30.
                    goods::Columns v = {{"kol0", amount(l.kol_por)},   {"kol_por", amount(l.kol_por)},
                                        {"kol_p1", amount(l.kol_p[0])}, {"kol_p2", amount(l.kol_p[1])},
                                        {"kol_p3", amount(l.kol_p[2])}, {"data_p1", l.data_p[0]},
                                        {"data_p2", l.data_p[1]},       {"data_p3", l.data_p[2]},
                                        {"cena01", amount(l.cena01)},   {"iznos01", amount(l.kol_por * l.cena01)},
                                        {"ddvp", amount(pr.ddvp)},      {"cena02", amount(pr.cena02)},
                                        {"iznos02", amount(pr.iznos02)}, {"cena1", amount(saved.cena1)},
                                        {"iznos1", amount(saved.iznos1)}, {"cena2", amount(saved.cena2)},
                                        {"iznos2", amount(saved.iznos2)}, {"izn_ddv", amount(saved.izn_ddv)},
                                        {"izn_rab", amount(saved.izn_rab)}};
                    const QString k = lineKey(l.itemno, l.opis);
                    if (existing.contains(k)) {
                        // A line already on the order keeps its item, description and model; only
                        // the shared figures are rewritten.
                        updates.push_back({existing.value(k), v});
                        continue;
                    }
                    // Two plan lines of one item and description make one order line.
                    existing.insert(k, 0);
                    goods::Columns row = {{"knig", s.knig},   {"client", s.client},       {"godina", s.godina},
                                          {"mag", orderMag},  {"dok", dok},               {"dokbroj1", order},
                                          {"itemno", l.itemno}, {"citemno", s.citemno(l.itemno)},
                                          {"opis", l.opis},   {"model1", l.model1},       {"nb2", firma}};
                    row.insert(row.end(), v.begin(), v.end());
                    appended.push_back(row);
                }
                // Id 0 marks a line queued for insertion in this run. It has no row in dok2 yet,
                // so an update aimed at it has no target and is removed.
                std::erase_if(updates, [](const auto& u) { return u.first == 0; });
                if (!updates.empty())
                    lines.updateLines(updates);
                if (!appended.empty())
                    lines.addLines(appended);
                out.lines += int(updates.size() + appended.size());
                // Comes after the updates and additions, so that the totals are written once the
                // order's lines are final.
                sales::writeOfferTotals(c, lines, order, dok);
            }
            return out;
        },
        {.raceKeys = {goods::kHeaderKey}});
}

// Gathers the plan's quantities to reserve into one rez document and returns false when there are
// none. In that case nothing is written, and a reservation made earlier stays as it was.
bool SupplyOrders::reserve(const QString& planDokbroj1)
{
    const data::Session& s = m_session;
    return data::runTransaction(
        m_conn,
        [&](Connection& c) {
            const Plan p = lockPlan(c, s, planDokbroj1);
            QList<std::pair<QString, Currency>> wanted;
            {
                // cena3 is used here as a quantity: it is summed per item and written to kol0 of
                // the reservation. Lines of 3 and 2 for one item give a single line of 5.
                auto rs = c.query(Sql("select itemno, sum(cena3) from dok2 where (dokbroj1=?) and (cena3>0)"
                                      " group by itemno order by itemno",
                                      {p.dokbroj1}));
                while (rs.next())
                    wanted.append({rs.text(0), rs.amount(1)});
            }
            if (wanted.isEmpty())
                return false;
            goods::Documents docs(c, offersWrites(s));
            const QString key = reservationKey(p.plan_broj);
            const QString dok = QStringLiteral("rez");
            QString rez;
            {
                // Matched by kind and plan number, not by document, so plan documents that share
                // both also share one reservation.
                auto rs = c.query(Sql("select dokbroj1 from dok1 where (kcg=?) and (dok=?) and (rn_vid=?) and (orderno=?)"
                                      " order by broj limit 1 for update",
                                      {s.kcg(), dok, p.rn_vid, key}));
                if (rs.next())
                    rez = rs.text(0);
            }
            const goods::Columns head = {{"firma", 0},          {"cfirma", QString()},      {"porackakup", key},
                                         {"orderno", key},      {"plan_broj", p.plan_broj}, {"rn_vid", p.rn_vid}};
            if (rez.isEmpty()) {
                goods::Columns h = head;
                // Set only when the document is created; refreshing an existing reservation leaves
                // its rezerv mark unchanged.
                h.push_back({"rezerv", 1});
                rez = sales::insertOfferHeader(c, docs, s, dok, p.mag, 0, QDateTime::currentDateTime(), h);
            } else {
                writerOf(c, s, rez).updateHeader(rez, head);
            }
            goods::Documents lines = writerOf(c, s, rez);
            QHash<QString, qint64> existing;
            {
                auto rs = c.query(Sql("select iddok2, itemno from dok2 where dokbroj1=? order by iddok2", {rez}));
                while (rs.next())
                    if (!existing.contains(rs.text(1)))
                        existing.insert(rs.text(1), rs.value(0).toLongLong());
            }
            const QString rezMag = c.scalar(Sql("select mag from dok1 where dokbroj1=?", {rez})).toString();
            std::vector<std::pair<qint64, goods::Columns>> updates;
            std::vector<goods::Columns> appended;
            // kol0 is replaced by the sum and not increased by it, so running the reservation
            // twice leaves 5 at 5 and does not make it 10.
            for (const auto& [itemno, kol] : wanted) {
                if (existing.contains(itemno))
                    updates.push_back({existing.value(itemno), {{"kol0", amount(kol)}}});
                else
                    appended.push_back({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mag", rezMag},
                                        {"dok", dok}, {"dokbroj1", rez}, {"itemno", itemno},
                                        {"citemno", s.citemno(itemno)}, {"kol0", amount(kol)}});
            }
            if (!updates.empty())
                lines.updateLines(updates);
            if (!appended.empty())
                lines.addLines(appended);
            return true;
        },
        {.raceKeys = {goods::kHeaderKey}});
}

// Writes one of a line's three deliveries. A slot outside 1 to 3 or a quantity that is not
// positive returns false without writing, while an invalid date or an unknown line throws. A slot
// filled earlier is overwritten, not added to.
bool SupplyOrders::recordDelivery(qint64 iddok2, int which, Currency kol, const QDate& date)
{
    if (which < 1 || which > 3 || kol <= Currency())
        return false;
    if (!date.isValid())
        throw core::KovraError(QStringLiteral("Невалиден датум !"));
    // The number becomes part of the column names, and the range check above limits them to kol_p1
    // to kol_p3 and data_p1 to data_p3.
    const QByteArray n = QByteArray::number(which);
    data::runTransaction(m_conn, [&](Connection& c) {
        // Only a line of the session's client-year.
        const QString doc = c.scalar(Sql("select h.dokbroj1 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                         " where (l.iddok2=?) and (h.kcg=?)",
                                         {iddok2, m_session.kcg()}))
                                .toString();
        if (doc.isEmpty())
            throw core::KovraError(QStringLiteral("Нема таков ред"));
        goods::Documents docs = writerOf(c, m_session, doc);
        docs.updateLines({{iddok2, {{"kol_p" + n, amount(kol)}, {"data_p" + n, date}}}});
    });
    return true;
}

// Enters a first delivery on all lines of a document with one date and returns the number of
// lines. kol only decides whether anything happens: with 50 passed in, a line with 20 ordered
// still gets 20 in kol_p1.
int SupplyOrders::scheduleAll(const QString& dokbroj1, Currency kol, const QDate& date)
{
    if (kol <= Currency())
        return 0;
    if (!date.isValid())
        throw core::KovraError(QStringLiteral("Невалиден датум !"));
    return data::runTransaction(m_conn, [&](Connection& c) {
        goods::Documents docs = writerOf(c, m_session, dokbroj1);
        std::vector<std::pair<qint64, goods::Columns>> lines;
        // The join to the header is there for the kcg condition; a document of another client-year
        // yields no lines and the result is 0.
        auto rs = c.query(Sql("select l.iddok2, l.kol_por from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                              " where (l.dokbroj1=?) and (h.kcg=?) order by l.iddok2",
                              {dokbroj1, m_session.kcg()}));
        // Each line receives its own ordered quantity, and whatever stood in the first delivery
        // slot is replaced.
        while (rs.next())
            lines.push_back({rs.value(0).toLongLong(), {{"kol_p1", amount(rs.amount(1))}, {"data_p1", date}}});
        if (!lines.empty())
            docs.updateLines(lines);
        return int(lines.size());
    });
}

} // namespace kovra::production
