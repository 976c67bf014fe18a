/*
 * Derives a month's order number and dates, and turns a warehouse's stock at a date into one
 * document for an order. issueRawStock and balanceNegativeStock share a path: checks, then
 * stockAt, then a filter into lines, all inside Generators::generation, which hands them the
 * connection. pullWithDates instead works on an existing receipt in its own transaction and needs
 * that receipt to carry the same order number already. Refusals end up as the text of a Step,
 * whether they were returned or thrown; other exceptions pass through to the caller.
 */
#include "production/batches.h"

#include "core/text.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/documents.h"
#include "goods/prices/documentpass.h"
#include "goods/receipt/incoming.h"


namespace kovra::production {

using core::Currency;
using data::Connection;
using data::Sql;
using goods::GuardedTab;

namespace {

// A pull refused inside step 4: the re-dating before it is rolled back.
struct StepRefused {
    // Becomes Step::refusal once pullWithDates has caught it.
    QString text;
};

} // namespace

// Month "3", year 2024 and sign "A" give order "3/24A" from 1 to 31 March 2024. The month text
// goes into the number as typed, only trimmed, so "03" gives "03/24A", a different order number.
std::optional<MonthlyOrder> monthlyOrder(const QString& month, int godina, const QString& znak)
{
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    if (!ok || m < 1 || m > 12)
        return std::nullopt;
    // The last day is the first plus the month's length less one: February 2024 has 29 days, so 28
    // are added to the 1st.
    const QDate first(godina, m, 1);
    return MonthlyOrder{month.trimmed() + u'/' + QString::number(godina).mid(2, 2) + znak, first,
                        first.addDays(first.daysInMonth() - 1)};
}

// An item's stock in a warehouse at a date, with its service flag and
// whether it heads a bill.
struct Batches::StockRow {
    // The quantity is signed: above zero is stock on hand, below zero means more was issued than
    // received.
    QString itemno;
    Currency kol;
    bool usluga = false;
    bool hasBom = false;
};

// The session is held by value, so a later change of the goods module's own session does not reach
// this object.
Batches::Batches(goods::Dm1Goods& goods, sales::Dm1Sales& sales)
    : m_goods(goods), m_sales(sales), m_conn(goods.connection()), m_session(goods.writer())
{
}

void Batches::say(const QString& text)
{
    // Calling an empty std::function throws, so a caller that sets no status must be skipped here.
    if (status)
        status(text);
}

QString Batches::orderSign(const QString& mag)
{
    return core::mb_en2(goods::warehouseInfo(m_conn, m_session, mag).znak).trimmed();
}

// Receipts minus issues per item, up to and including `upTo`. The first branch reads documents of
// the warehouse itself, the second those of kind 2 that name it as mag2, through the second pair
// of quantities. "union all" matters: a plain union would merge equal lines and lose quantity.
// Received 10 and issued 4 gives 6. Zero sums come back too, so callers filter by sign.
std::vector<Batches::StockRow> Batches::stockAt(Connection& c, const QString& mag, const QDate& upTo)
{
    std::vector<StockRow> out;
    auto rs = c.query(Sql(
        "select x.itemno, sum(x.q), coalesce(max(p.usluga),0),"
        " exists(select 1 from sostav1 s where (s.citemno1=max(x.citemno)))"
        " from (select l.itemno, l.citemno, l.kol_vl-l.kol_iz as q from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
        " join dok k on (k.dok=h.dok) where (h.kcg=?) and (h.mag=?) and (h.data<=?) and (k.vid in (1,2))"
        " union all"
        " select l.itemno, l.citemno, l.kol_vl2-l.kol_iz2 from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
        " join dok k on (k.dok=h.dok) where (h.kcg=?) and (h.mag2=?) and (h.data<=?) and (k.vid=2)) x"
        " left join parts p on (p.citemno=x.citemno)"
        " where (x.itemno<>'') group by x.itemno order by x.itemno",
        {m_session.kcg(), mag, upTo, m_session.kcg(), mag, upTo}));
    while (rs.next())
        out.push_back({rs.text(0), rs.amount(1), rs.value(2).toInt() == 1, rs.value(3).toInt() == 1});
    return out;
}

// The order number is compared as given, so the caller trims it where that is needed.
bool Batches::hasOrderDocument(Connection& c, const QString& mag, const QString& dok, const QString& orderno)
{
    return c.scalar(Sql("select count(*) from dok1 where (kcg=?) and (mag=?) and (dok=?) and (orderno=?)",
                        {m_session.kcg(), mag, dok, orderno}))
               .toInt()
        > 0;
}

Step Batches::issueRawStock(const QString& raw, const MonthlyOrder& o)
{
    const QString mag = core::mb_en2(raw);
    Generators generators(m_goods, m_sales);
    Step out;
    try {
        generators.generation([&](Connection& c) {
            // The result starts afresh on each entry of the body, so nothing of an earlier pass
            // can stay in it.
            out = {};
            if (!takesKind(c, m_session, mag, kRequisition)) {
                out = Step::refused(noRequisitionKind(mag));
                return;
            }
            if (hasOrderDocument(c, mag, kRequisition, o.orderno)) {
                out = Step::refused(kRequisitionExists);
                return;
            }
            std::vector<IssuedLine> lines;
            // Stocks of 5, 0 and -2 give a single line of 5. Services are dropped whatever their
            // quantity.
            for (const StockRow& r : stockAt(c, mag, o.last))
                if (r.kol > Currency() && !r.usluga)
                    lines.push_back({r.itemno, r.kol, QString(), QString(), QString()});
            say(QStringLiteral("Формирање на испратница ") + mag);
            out.dokbroj1 = generators.formRequisition(mag, o.last, o.orderno, lines);
            out.lines = int(lines.size());
        });
    } catch (const GenerationRefused& r) {
        return Step::refused(r.text);
    }
    return out;
}

// Receives the shortage with its sign turned: a stock of -7 becomes a line of 7. The stock is read
// at `stockAtDate` while the document carries `dated`, so the two may differ.
Step Batches::balanceNegativeStock(const QString& goodsMag, const QString& orderno, const QDate& dated,
                                   const QDate& stockAtDate, bool onlyBoms, bool periodic)
{
    const QString mag = core::mb_en2(goodsMag);
    if (orderno.trimmed().isEmpty())
        return Step::refused(kNoWorkOrder);
    say(QStringLiteral("Формирање на нови документи"));
    Generators generators(m_goods, m_sales);
    Step out;
    try {
        generators.generation([&](Connection& c) {
            out = {};
            if (!takesKind(c, m_session, mag, kProductionReceipt)) {
                out = Step::refused(noReceiptKind(mag));
                return;
            }
            if (hasOrderDocument(c, mag, kProductionReceipt, orderno.trimmed())) {
                out = Step::refused(kReceiptExists);
                return;
            }
            std::vector<goods::EnteredLine> lines;
            for (const StockRow& r : stockAt(c, mag, stockAtDate)) {
                if (r.kol >= Currency())
                    continue;
                if (onlyBoms && !r.hasBom)
                    continue;
                // A service passes only when the run is periodic and the service heads a bill;
                // either one missing drops it.
                if (r.usluga && (!periodic || !r.hasBom))
                    continue;
                lines.push_back({r.itemno, -r.kol, QString(), QString()});
            }
            out.dokbroj1 = generators.formReceipt(mag, dated, orderno.trimmed(), lines);
            out.lines = int(lines.size());
            // Stays after formReceipt, because the document number in the message is read from the
            // Qvlez1 dataset.
            say(QStringLiteral("Формирање на Приемница ") + mag + u' ' + data::text(m_goods.Qvlez1, "broj"));
        });
    } catch (const GenerationRefused& r) {
        return Step::refused(r.text);
    }
    return out;
}

// The catch has to sit outside the transaction: the exception must first leave runTransaction for
// the re-dating to be undone, and only then becomes an ordinary refusal.
Step Batches::pullWithDates(const QString& receipt, const QString& orderno, const QDate& pullDate, const QDate& after,
                            bool pull, bool wholeDocument, const PullOptions& opt)
{
    try {
        return pullWithDatesUnit(receipt, orderno, pullDate, after, pull, wholeDocument, opt);
    } catch (const StepRefused& r) {
        return Step::refused(r.text);
    }
}

Step Batches::pullWithDatesUnit(const QString& receipt, const QString& orderno, const QDate& pullDate,
                                const QDate& after, bool pull, bool wholeDocument, const PullOptions& opt)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        Step out;
        out.dokbroj1 = receipt;
        const QString current = c.scalar(Sql("select orderno from dok1 where dokbroj1=?", {receipt})).toString().trimmed();
        goods::Documents docs(c, goods::documentRule(m_session, GuardedTab::Incoming, receipt, false));
        // These refusals can simply return, since nothing has been written yet.
        if (pull) {
            if (orderno.trimmed().isEmpty())
                return Step::refused(kNoWorkOrder);
            if (current != orderno.trimmed())
                return Step::refused(kWrongOrder);
            if (!wholeDocument)
                return Step::refused(goods::kStatusWholeDocument);
            // The date changes before pullOrder, so the receipt already bears `pullDate` while its
            // requisitions are formed.
            docs.updateHeader(receipt, {{"data", pullDate}});
            out.generated = Generators(m_goods, m_sales).pullOrder(receipt, opt);
            // Thrown rather than returned: a normal return would end the unit as a success and
            // keep `pullDate` on the receipt.
            if (!out.generated.done())
                throw StepRefused{out.generated.refusal};
        }
        docs.updateHeader(receipt, {{"data", after}});
        return out;
    });
}

} // namespace kovra::production
