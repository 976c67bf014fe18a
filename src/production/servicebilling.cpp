/*
 * Turns a service order into a sales document and records on the order which document that was.
 * Both billing paths read the order without a lock, refuse early when it is missing, billed or
 * without lines, and then hand the lines to the sales or retail writer with a callback. The
 * callback writes the link on the writer's own connection, after reading the order again under
 * lock; if another document got there first, an exception undoes the whole unit. The reprint goes
 * the other way, from the stored link back to the document.
 */
#include "production/servicebilling.h"

#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/incoming.h"
#include "retail/dm1_retail.h"
#include "retail/offerbill.h"
#include "sales/dm1_sales.h"

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

const QString NoOrder = QStringLiteral("Нема таков работен налог: ");

// Anything but CashInvoice gives isk; retail bills go through retailBill() and have no kind here.
QString kindOf(ServiceBill kind) { return kind == ServiceBill::CashInvoice ? QStringLiteral("is2k") : QStringLiteral("isk"); }

// The order's link is written with the materials right: billing forms a
// document of the material records.
data::WriteRule linkRule(const data::Session& s) { return data::WriteRule(s, data::Right("f02"), data::WriteScope::Year); }

// The link found taken when the unit wrote it: nothing of the unit stays.
struct BilledMeanwhile {};

} // namespace

// Also a search key: showFormed() compares the stored datafak with this text, so new wording would
// no longer find invoices already issued.
QString serviceNote(const QString& orderno) { return QStringLiteral("По сервисен налог ") + orderno; }

// Keeps references only, so the connection and the session must outlive this object.
ServiceBilling::ServiceBilling(Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

// An unknown order comes back as a default Job, and callers recognise it by the empty orderno.
// With locked set, the row lock lasts only as long as the transaction open on c.
ServiceBilling::Job ServiceBilling::job(Connection& c, const QString& corderno, bool locked)
{
    Job j;
    auto rs = c.query(Sql(locked ? "select orderno, firma, fp1, sezona, porackabroj from rn_nalog where (corderno=?) for update"
                                 : "select orderno, firma, fp1, sezona, porackabroj from rn_nalog where (corderno=?)",
                          {corderno}));
    if (!rs.next())
        return j;
    j.orderno = rs.text(0);
    j.firma = rs.value(1).toInt();
    j.fp1 = rs.value(2).toInt() == 1;
    // Trimmed because formed() tests for an empty code, so a column of blanks still means not
    // billed.
    j.document = {rs.text(3).trimmed(), rs.value(4).toLongLong()};
    return j;
}

ServiceDocument ServiceBilling::formed(const QString& corderno) { return job(m_conn, corderno, false).document; }

std::vector<ServiceLine> ServiceBilling::lines(const QString& corderno)
{
    std::vector<ServiceLine> out;
    auto rs = m_conn.query(Sql("select itemno2, opis, opis_item, kol, cena from rn_sostav where (corderno=?)"
                               " and (itemno2<>'') order by red, idrn_sostav",
                               {corderno}));
    while (rs.next()) {
        const QString opis = rs.text(1).trimmed();
        // The line's own description wins; opis_item stands in when it is blank.
        out.push_back({rs.text(0), opis.isEmpty() ? rs.text(2) : opis, rs.amount(3), rs.amount(4)});
    }
    return out;
}

void ServiceBilling::link(Connection& c, const QString& corderno, const QString& sezona, qint64 broj)
{
    data::guardWrite(c, linkRule(m_session));
    // Read through c and not m_conn, so that the lock belongs to the transaction that creates the
    // document. A second workstation waits here and then sees the first one's link.
    const Job j = job(c, corderno, true);
    if (j.orderno.isEmpty() || j.document.formed())
        throw BilledMeanwhile{};
    c.exec(Sql("update rn_nalog set sezona=?, porackabroj=? where (corderno=?)", {sezona, broj, corderno}));
}

ServiceBilled ServiceBilling::invoice(const QString& corderno, ServiceBill kind, const QDate& day,
                                      sales::Dm1Sales& sales, goods::Dm1Goods& goods)
{
    // This unlocked check only spares needless work; the binding one is in link().
    const Job j = job(m_conn, corderno, false);
    if (j.orderno.isEmpty())
        return {0, NoOrder + corderno};
    if (j.document.formed())
        return {0, kServiceBilled};
    const std::vector<ServiceLine> service = lines(corderno);
    if (service.empty())
        return {0, kServiceWithoutLines};
    const QString dok = kindOf(kind);
    // The outgoing tab as "Нов" finds it with "Може нов" ticked.
    goods.izlezSwitches.mozeNov = true;
    goods.izlezSwitches.mozePromeni = true;
    // The selection may succeed and still leave the list empty or on another kind, so the current
    // row is checked before anything is issued from it.
    if (!sales.selectOutgoing(kServiceWarehouse, dok) || !data::hasRows(goods.Qdok_iz)
        || data::text(goods.Qdok_iz, "dok") != dok)
        return {0, QStringLiteral("Магацинот %1 нема вид на документ %2").arg(kServiceWarehouse, dok)};

    const bool atWarehousePrice = kind == ServiceBill::Invoice && j.fp1;
    sales::Dm1Sales::BilledInvoice inv;
    // The next number of the kind; an empty last issue of the operator is
    // not filled: its number is taken, so the new one moves past it.
    inv.broj = goods::offerNumber(m_conn, m_session.kcg(), kServiceWarehouse, dok, m_session.userId).broj;
    inv.data = day;
    inv.firma = atWarehousePrice ? 1 : j.firma;
    inv.datafak = serviceNote(j.orderno);
    for (const ServiceLine& l : service)
        inv.lines.push_back({l.itemno, l.opis, l.kol, l.cena, true, atWarehousePrice});
    sales::Dm1Sales::Billed billed;
    try {
        // The link takes the number the writer reports in b, not the one proposed in inv.
        billed = sales.billInvoice(
            inv, [&](Connection& c, const sales::Dm1Sales::Billed& b) { link(c, corderno, kServiceWarehouse, b.broj); });
    } catch (const BilledMeanwhile&) {
        // Billed from another workstation meanwhile: the issue was rolled
        // back with the link.
        return {0, kServiceBilled};
    }
    return {billed.broj, {}};
}

ServiceBilled ServiceBilling::retailBill(const QString& corderno, retail::Dm1Retail& retail, goods::Dm1Goods& goods)
{
    const Job j = job(m_conn, corderno, false);
    if (j.orderno.isEmpty())
        return {0, NoOrder + corderno};
    if (j.document.formed())
        return {0, kServiceBilled};
    std::vector<retail::BillLine> sold;
    for (const ServiceLine& l : lines(corderno))
        sold.push_back({l.itemno, l.kol, l.cena});
    if (sold.empty())
        return {0, kServiceWithoutLines};
    // The order is linked to the open day's document number, not to the single bill, and the same
    // number is returned as the result.
    const qint64 day = data::hasRows(retail.QPdata) ? data::F(retail.QPdata, "broj")->asLargeInt() : 0;
    const retail::OfferBill sale = retail::linesIntoBill(retail, goods, sold, [&](Connection& c, int) {
        try {
            // BilledMeanwhile is known only in this file, so it leaves the callback as the retail
            // side's own refusal, carrying the message.
            link(c, corderno, kServiceRetail, day);
        } catch (const BilledMeanwhile&) {
            throw retail::SaleRefused{kServiceBilled};
        }
    });
    if (sale.pblok == 0)
        return {0, sale.refusal};
    return {day, {}};
}

bool ServiceBilling::showFormed(const QString& corderno, sales::Dm1Sales& sales, goods::Dm1Goods& goods)
{
    const Job j = job(m_conn, corderno, false);
    if (!j.document.formed() || j.document.sezona == kServiceRetail)
        return false;
    // The order stores only warehouse and number, so the kind is looked up here; if several
    // documents match, the newest is taken.
    const QString dok =
        m_conn
            .scalar(Sql("select dok from dok1 where (kcg=?) and (mag=?) and (broj=?) and (dok in ('isk','is2k'))"
                        " and (datafak=?) order by iddok1 desc limit 1",
                        {m_session.kcg(), j.document.sezona, j.document.porackabroj, serviceNote(j.orderno)}))
            .toString();
    if (dok.isEmpty() || !sales.selectOutgoing(j.document.sezona, dok) || data::text(goods.Qdok_iz, "dok") != dok)
        return false;
    // Only the number is passed, so the lists must already stand on the right warehouse and kind.
    return sales.reopenIssue(j.document.porackabroj);
}

} // namespace kovra::production
