/*
 * Generates production documents for a work order: requisitions from its production receipts, or
 * receipts from its requisitions, with quantities taken from the bills of material. Each run goes
 * through generation(), which holds everything in one transaction and re-reads the tabs if it
 * fails. Inside it a run checks for refusals, removes what it replaces, enters new headers and
 * lines through the same tabs an operator uses, recalculates the costing and finally hands the
 * touched stock places to keepStock. A GenerationRefused thrown midway undoes the run and comes
 * back to the caller as a refused result.
 */
#include "production/generators.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/guards.h"
#include "goods/prices/documentpass.h"
#include "goods/receipt/incoming.h"
#include "production/costing.h"
#include "sales/dm1_sales.h"
#include "sales/issuelines.h"
#include "sales/materialneed.h"

#include <QScopedValueRollback>

#include <map>

namespace kovra::production {

using core::Currency;
using data::Connection;
using data::Sql;
using goods::GuardedTab;

QString missingBomsMessage(const QStringList& lines)
{
    QString out = QStringLiteral("Нема составница за ");
    for (const QString& l : lines)
        out += QStringLiteral("  ") + l;
    return out;
}

QString noRequisitionKind(const QString& mag)
{
    return QStringLiteral("Од магацин ") + mag + QStringLiteral(" не е дефиниран документ за во производство");
}

QString noReceiptKind(const QString& mag)
{
    return QStringLiteral("Во магацин ") + mag + QStringLiteral(" не е дефиниран документ за прием од производство");
}

// The warehouse is looked up first, and an unknown one answers false without asking about the
// kind.
bool takesKind(Connection& c, const data::Session& s, const QString& mag, const QString& dok)
{
    return goods::warehouseInfo(c, s, mag).found && goods::allowedKind(c, s, mag, dok).allowed;
}

// With the cap on, a need of 10 against a stock of 4 gives 4 and a note carrying the needed 10;
// against a stock of -2 it gives 0 and the same note. A need the stock covers, or a run without
// the cap, keeps the full quantity and gets no note.
CappedQuantity cappedQuantity(Currency need, Currency stock, bool capAtStock)
{
    if (!capAtStock || need <= stock)
        return {need, {}};
    return {std::max(stock, Currency()), kNeededNote + sales::quantityText(need)};
}

// A bill line's need for one product of the order (Qproizv1's row).
struct Generators::NeedRow {
    QString mag;       // the bill line's warehouse
    QString product;
    QString component;
    QString verz;
    Currency need;
};

// Stock of each component in a warehouse at the receipt's date, read once
// and lowered by what the run issues.
struct Generators::StockTrack {
    QString kcg;
    QDate upTo;
    // Keyed by warehouse and component; a missing key means that stock has not been read yet in
    // this run.
    std::map<std::pair<QString, QString>, Currency> left;
};

Generators::Generators(goods::Dm1Goods& goods, sales::Dm1Sales& sales)
    : m_goods(goods), m_sales(sales), m_conn(goods.connection()), m_session(goods.writer())
{
}

// Runs `unit` in one transaction with the tabs switched to automatic entry. The unit may be called
// more than once, so it must start its results afresh each time, as the callers do with `out =
// {}`. Any exception leaves after the tabs are re-read, and the switches go back to their former
// values on every way out.
void Generators::generation(const std::function<void(Connection&)>& unit)
{
    // The program writes the documents itself: the tabs' edit guards pass
    // without their "Може промени" (the generation checked its page's) and
    // the outgoing tab makes its headers as with "Може нов" ticked.
    const goods::AutomaticDocuments automatic(m_goods);
    const QScopedValueRollback<bool> mayNew(m_goods.izlezSwitches.mozeNov, true);
    const QScopedValueRollback<bool> mayNewReceipt(m_goods.vlezSwitches.mozeNov, true);
    // The tabs a rolled-back unit wrote through are read again as stored;
    // the incoming one only when the unit used it (its operator's pending
    // edits stay otherwise).
    const auto restore = [this] {
        m_sales.restoreIssueAfterRollback();
        if (m_incomingTouched)
            goods::restoreIncoming(m_goods);
        m_incomingTouched = false;
    };
    // Counts the calls of the unit, so the tabs are re-read before a repeat but not before the
    // first try.
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](Connection& c) {
            // A conflict runs the unit again from the documents as stored.
            if (attempt++ > 0)
                restore();
            unit(c);
        });
    } catch (...) {
        // The transaction is already over here, so the tabs are read again from the stored state
        // before the caller sees the exception.
        restore();
        throw;
    }
    // After a successful run the incoming tab is not re-read here; the flag is only cleared so
    // that a later failing run does not inherit it.
    m_incomingTouched = false;
}

namespace {

// What a rule of the tabs says while a header or line goes in (the status
// bar's text): a refusal carries it.
class StatusHeard {
public:
    // Puts itself in place of the guardStatus callback for its lifetime and passes each text on to
    // the former one, so the status bar still shows it. Copying is disabled because the installed
    // callback holds `this`, and a copy's destructor would put the former callback back too early.
    explicit StatusHeard(goods::Dm1Goods& goods) : m_goods(goods), m_shown(goods.guardStatus)
    {
        m_goods.guardStatus = [this](const QString& t) {
            m_said = t;
            if (m_shown)
                m_shown(t);
        };
    }
    ~StatusHeard() { m_goods.guardStatus = m_shown; }
    StatusHeard(const StatusHeard&) = delete;
    StatusHeard& operator=(const StatusHeard&) = delete;
    // The last text heard wins over `why`, so the operator reads the rule's own reason where one
    // was given and the general message otherwise.
    [[noreturn]] void refuse(const QString& why) const { throw GenerationRefused{m_said.isEmpty() ? why : m_said}; }

private:
    goods::Dm1Goods& m_goods;
    std::function<void(const QString&)> m_shown;
    QString m_said;
};

} // namespace

// Gives one more than the highest number in the series of this company, warehouse and kind: 42
// after 41, and 1 for a series with no documents yet. The number is a proposal, not a reservation.
qint64 Generators::nextNumber(const QString& mag, const QString& dok)
{
    // "Нов" after the series' last number; the claim under the series' lock
    // moves on when another workstation took it meanwhile.
    return m_conn.scalar(Sql("select coalesce(max(broj),0)+1 from dok1 where (kcg=?) and (mag=?) and (dok=?)",
                             {m_session.kcg(), mag, dok}))
        .toLongLong();
}

// Makes one requisition through the outgoing tab and returns its dokbroj1: select the series, open
// a new number, fill in date and order, post, then enter the lines. Any step that fails throws,
// which rolls back the whole generation and not just this document.
QString Generators::formRequisition(const QString& mag, const QDate& dated, const QString& orderno,
                                    const std::vector<IssuedLine>& lines)
{
    const StatusHeard heard(m_goods);
    // The selected warehouse and kind are read back from the tab's queries, so the header is not
    // made in another series than the one asked for.
    if (!m_sales.selectOutgoing(mag, kRequisition) || data::text(m_goods.Qmag_iz, "mag") != mag
        || data::text(m_goods.Qdok_iz, "dok") != kRequisition)
        heard.refuse(noRequisitionKind(mag));
    data::Query& h = m_goods.Qizlez1;
    if (!m_sales.openIssue(QString::number(nextNumber(mag, kRequisition)), true) || !data::hasRows(h)
        || !data::startEdit(h))
        heard.refuse(noRequisitionKind(mag));
    data::F(h, "data")->setAsDate(dated);
    data::F(h, "orderno")->setAsString(orderno);
    h.post();
    // A post can be aborted without an exception, so the outcome has to be asked for; otherwise
    // lines would be entered under a header that was not stored.
    if (h.lastOperationAborted())
        heard.refuse(noRequisitionKind(mag));
    m_sales.Qizapdate();
    const QString dokbroj1 = data::text(h, "dokbroj1");
    // Without lines the header stands alone; calling enterLines with an empty list is avoided
    // because entering nothing counts as a refusal there.
    if (!lines.empty()) {
        try {
            enterLines(lines);
        } catch (const GenerationRefused& r) {
            // Thrown again through `heard`, so that a tab rule's message replaces the general text
            // of enterLines.
            heard.refuse(r.text);
        }
    }
    return dokbroj1;
}

// The incoming counterpart of formRequisition, with the same order of steps and the same refusals
// by exception.
QString Generators::formReceipt(const QString& mag, const QDate& dated, const QString& orderno,
                                const std::vector<goods::EnteredLine>& lines)
{
    const StatusHeard heard(m_goods);
    // Set before the tab is first used, so that a failure in any later step makes generation()
    // re-read the incoming tab.
    m_incomingTouched = true;
    if (!goods::selectIncoming(m_goods, mag, kProductionReceipt))
        heard.refuse(noReceiptKind(mag));
    const qint64 next = nextNumber(mag, kProductionReceipt);
    m_goods.openIncoming(QString::number(next), true);
    data::Query& h = m_goods.Qvlez1;
    // The header made: the list shows it, numbered from `next` on.
    if (!data::hasRows(h) || data::text(h, "mag") != mag || data::text(h, "dok") != kProductionReceipt
        || data::F(h, "broj")->asLargeInt() < next || !data::startEdit(h))
        heard.refuse(noReceiptKind(mag));
    data::F(h, "data")->setAsDate(dated);
    data::F(h, "orderno")->setAsString(orderno);
    h.post();
    if (h.lastOperationAborted())
        heard.refuse(noReceiptKind(mag));
    m_goods.Qvlapdate();
    const QString dokbroj1 = data::text(h, "dokbroj1");
    // Only a count of zero refuses the receipt; the count is not compared with the number of lines
    // handed over.
    if (!lines.empty() && goods::carryIncomingLines(m_goods, lines) == 0)
        heard.refuse(QStringLiteral("Ставките не се внесени во приемницата"));
    return dokbroj1;
}

// Passes on every place the run touched, from removed and new documents alike, and then settles
// them with one call. It runs last inside the transaction, after the costing has added its own
// places, and empties the list so that the result handed back carries none to process again.
void Generators::keepStock(Generated& out)
{
    for (const goods::StockPlace& p : out.places)
        m_goods.dodaj_nesred(p.mag, p.itemno, 1);
    m_goods.sredi_nesred();
    out.places.clear();
}

// Enters the lines into whichever requisition the outgoing tab has open, so formRequisition or
// reopenIssue must come first. The product goes into itemno2, which is how pullProduct later finds
// the lines belonging to a product.
void Generators::enterLines(const std::vector<IssuedLine>& lines)
{
    std::vector<sales::Dm1Sales::CarriedLine> carried;
    carried.reserve(lines.size());
    for (const IssuedLine& l : lines) {
        sales::Dm1Sales::CarriedLine c;
        c.itemno = l.itemno;
        c.kol0 = l.kol0;
        c.opis = l.opis;
        c.itemno2 = l.product;
        c.verz = l.verz;
        carried.push_back(std::move(c));
    }
    if (m_sales.carryLines(carried, sales::Dm1Sales::Carry::Production) == 0)
        throw GenerationRefused{QStringLiteral("Ставките не се внесени во требовницата")};
}

// Adds up each product and bill version over the order's documents of kind `dok` and turns the
// sums into component needs. Rows come sorted by the bill line's warehouse, and pullOrder and
// handOver depend on that: they form their groups from neighbouring rows. Two identical bill lines
// share a group, but the join counts the document quantity once for each, so 5 pieces sum to 10
// and neither line is lost.
std::vector<Generators::NeedRow> Generators::needRows(Connection& c, const OrderScope& o, const QString& dok)
{
    std::vector<NeedRow> out;
    auto rs = c.query(Sql("select s2.mag, b.itemno, s2.itemno2, s1.verz, sum(b.kol0), s1.kol1, s2.kol2, s2.rezerva, s2.cel"
                          " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                          " join sostav1 s1 on ((s1.citemno1=b.citemno) and (s1.verz=b.verz) and (s1.kol1>0))"
                          " join sostav2 s2 on ((s2.citemno1=s1.citemno1) and (s2.verz=s1.verz) and (s2.kol2>0))"
                          " where (a.kcg in (?,?)) and (a.dok=?) and (a.orderno=?) and (b.kol0>0) and (b.itemno<>'')"
                          " group by s2.mag, b.itemno, s2.itemno2, s1.verz, s1.kol1, s2.kol2, s2.rezerva, s2.cel"
                          " order by s2.mag, s2.itemno2, s1.verz, b.itemno",
                          {o.kcg, o.kcg2, dok, o.orderno}));
    // The warehouse is trimmed because pullProduct compares it with the warehouses of existing
    // requisitions.
    while (rs.next())
        out.push_back({rs.text(0).trimmed(), rs.text(1), rs.text(2), rs.text(3),
                       sales::materialNeeded(rs.amount(4), rs.amount(5), rs.amount(6), rs.amount(7),
                                             rs.value(8).toInt() == 1)});
    return out;
}

// Lists, as item and version, the document lines whose version has no component lines in sostav2.
// Lines without a version are not reported. An empty `onlyDocument` or `onlyItem` turns its filter
// off through the (?='') test, which is why these values are bound twice; `onlyVerz` counts only
// together with an item.
QStringList Generators::missingBoms(Connection& c, const OrderScope& o, const QString& dok, const QString& onlyDocument,
                                    const QString& onlyItem, const QString& onlyVerz)
{
    QStringList out;
    auto rs = c.query(Sql("select b.itemno, b.verz from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                          " where (a.kcg in (?,?)) and (a.orderno=?) and (a.dok=?) and ((?='') or (a.dokbroj1=?))"
                          " and (b.itemno<>'') and (b.kol0>0) and (b.verz<>'')"
                          " and ((?='') or ((b.itemno=?) and (b.verz=?)))"
                          " and not exists (select 1 from sostav2 s where (s.citemno1=b.citemno) and (s.verz=b.verz))"
                          " order by a.mag, a.broj, b.iddok2",
                          {o.kcg, o.kcg2, o.orderno, dok, onlyDocument, onlyDocument, onlyItem, onlyItem, onlyVerz}));
    while (rs.next())
        out << rs.text(0) + u' ' + rs.text(1);
    return out;
}

void Generators::removeCurrent(Connection& c, const std::vector<OrderDocument>& docs, GuardedTab tab, Generated& out)
{
    for (const OrderDocument& d : docs) {
        // The order's scope can include documents of a second kcg; those are left as they are, and
        // only the session's own are replaced.
        if (d.kcg != m_session.kcg())
            continue;
        for (const goods::StockPlace& p :
             goods::Documents(c, goods::documentRule(m_session, tab, d.dokbroj1, false)).remove(d.iddok1, d.dokbroj1))
            out.places.push_back(p);
    }
}

// What both pulls read before they write anything. An empty `refusal` means the run may go on;
// with a refusal set, the other members may be only partly filled.
struct Generators::PullStart {
    goods::StoredDocument src;
    OrderScope o;
    std::vector<NeedRow> rows;
    QString refusal;
};

// The first failing check decides the refusal, so the order of the tests is the order in which the
// operator hears of the problems. It only reads, so the caller can return on a refusal with
// nothing to undo. `onlyItem` and `onlyVerz` narrow just the missing-bill check; the need rows
// cover the whole order.
Generators::PullStart Generators::startPull(Connection& c, const QString& receipt, const PullOptions& opt,
                                            const QString& onlyItem, const QString& onlyVerz)
{
    PullStart p;
    p.src = goods::storedDocument(c, receipt);
    if (!p.src.found || p.src.orderno.isEmpty()) {
        p.refusal = kNoWorkOrder;
        return p;
    }
    p.o = OrderScope::of(m_session, p.src.orderno, opt.lastYear);
    p.rows = needRows(c, p.o, kProductionReceipt);
    if (p.rows.empty())
        p.refusal = kNoBoms;
    else if (!opt.mayChange)
        p.refusal = kUnlockDocument;
    else if (anyPosted(orderDocuments(c, p.o, p.src.dok)))
        p.refusal = kSourcePosted;
    else if (const QStringList missing = missingBoms(c, p.o, p.src.dok, {}, onlyItem, onlyVerz); !missing.isEmpty())
        p.refusal = missingBomsMessage(missing);
    return p;
}

// Turns need rows into lines for one warehouse and records each line's place and count in `out`.
// The same StockTrack must be passed for all groups of a run, since it carries what earlier lines
// have used up.
std::vector<IssuedLine> Generators::requisitionLines(Connection& c, const QString& mag,
                                                     const std::vector<const NeedRow*>& rows, const PullOptions& opt,
                                                     StockTrack& stock, Generated& out)
{
    std::vector<IssuedLine> lines;
    lines.reserve(rows.size());
    for (const NeedRow* r : rows) {
        IssuedLine l{r->component, r->need, QString(), r->product, r->verz};
        // With a stock of 10 and two products needing 6 each of the same component, the first line
        // gets 6 and the second 4 with a note of the needed 6. A third would get 0, and it is
        // still entered with its note.
        if (opt.capAtStock) {
            const std::pair<QString, QString> key{mag, r->component};
            auto at = stock.left.find(key);
            if (at == stock.left.end())
                at = stock.left
                         .emplace(key, goods::stockOnCard(c, stock.kcg, mag, r->component, QDate(1900, 1, 1), stock.upTo))
                         .first;
            const CappedQuantity q = cappedQuantity(r->need, at->second, true);
            l.kol0 = q.kol0;
            l.opis = q.opis;
            at->second -= q.kol0;
        }
        lines.push_back(std::move(l));
        out.places.push_back({mag, r->component});
    }
    out.lines += int(lines.size());
    return lines;
}

// Replaces all requisitions of the receipt's order with newly calculated ones and recalculates the
// order's costing.
Generated Generators::pullOrder(const QString& receipt, const PullOptions& opt)
{
    Generated out;
    try {
        generation([&](Connection& c) {
            // Drops the counts, warnings and places of an attempt that was rolled back before the
            // unit ran again.
            out = {};
            const PullStart start = startPull(c, receipt, opt, {}, {});
            if (!start.refusal.isEmpty()) {
                out = Generated::refused(start.refusal);
                return;
            }
            const goods::StoredDocument& src = start.src;
            const OrderScope& o = start.o;
            const std::vector<NeedRow>& rows = start.rows;
            const std::vector<OrderDocument> earlier = orderDocuments(c, o, kRequisition);
            // Checked over the whole scope before the first removal, so one posted requisition
            // stops the run with all of them intact.
            if (anyPosted(earlier)) {
                out = Generated::refused(kTargetsPosted);
                return;
            }
            removeCurrent(c, earlier, GuardedTab::Outgoing, out);

            // One requisition per bill-line warehouse, or one in magsir.
            StockTrack stock{m_session.kcg(), src.data, {}};
            size_t i = 0;
            // The inner loop moves `i` past the whole group before anything can skip it, so
            // `continue` goes on with the next warehouse. Without magsir, rows for warehouses A,
            // A, B give two requisitions; with magsir set, the first pass takes every row.
            while (i < rows.size()) {
                const QString target = src.magsir.isEmpty() ? rows[i].mag : src.magsir;
                std::vector<const NeedRow*> group;
                for (; i < rows.size() && (!src.magsir.isEmpty() || rows[i].mag == target); ++i)
                    group.push_back(&rows[i]);
                if (!takesKind(c, m_session, target, kRequisition)) {
                    out.warnings << noRequisitionKind(target);
                    continue;
                }
                // The lines are worked out before the header is opened, because they are an
                // argument of the call.
                formRequisition(target, src.data, src.orderno, requisitionLines(c, target, group, opt, stock, out));
                ++out.documents;
            }
            // Has to wait until all requisitions are in, since the costing covers the order as a
            // whole.
            const Costed costed = Costing(c, m_session).recalculate(o);
            out.places.insert(out.places.end(), costed.places.begin(), costed.places.end());
            keepStock(out);
        });
    } catch (const GenerationRefused& r) {
        return Generated::refused(r.text);
    }
    return out;
}

// Recalculates one product and version only: its lines are taken out of the order's existing
// requisitions and entered again there. Unlike pullOrder it makes no new headers, so a needed
// warehouse without a requisition refuses the run.
Generated Generators::pullProduct(const QString& receipt, const QString& itemno, const QString& verz,
                                  const PullOptions& opt)
{
    Generated out;
    try {
        generation([&](Connection& c) {
            out = {};
            PullStart start = startPull(c, receipt, opt, itemno, verz);
            if (!start.refusal.isEmpty()) {
                out = Generated::refused(start.refusal);
                return;
            }
            const goods::StoredDocument& src = start.src;
            const OrderScope& o = start.o;
            std::vector<NeedRow>& rows = start.rows;
            // The rows cover the whole order; those of other products go, so that their
            // requisition lines stay untouched.
            std::erase_if(rows, [&](const NeedRow& r) { return r.product != itemno || r.verz != verz; });
            std::vector<OrderDocument> current;
            for (const OrderDocument& d : orderDocuments(c, o, kRequisition)) {
                // A posted requisition refuses the run even when it belongs to the scope's other
                // kcg, although only the session's own are changed.
                if (d.posted()) {
                    out = Generated::refused(kTargetsPosted);
                    return;
                }
                if (d.kcg == m_session.kcg())
                    current.push_back(d);
            }
            // Each line's requisition found before anything is removed.
            std::vector<std::pair<const OrderDocument*, std::vector<const NeedRow*>>> targets;
            for (const NeedRow& r : rows) {
                const QString mag = src.magsir.isEmpty() ? r.mag : src.magsir;
                const auto doc =
                    std::find_if(current.begin(), current.end(), [&](const OrderDocument& d) { return d.mag == mag; });
                if (doc == current.end()) {
                    out = Generated::refused(kNoRequisitionFound);
                    return;
                }
                auto t = std::find_if(targets.begin(), targets.end(), [&](const auto& x) { return x.first == &*doc; });
                if (t == targets.end())
                    t = targets.insert(targets.end(), {&*doc, {}});
                t->second.push_back(&r);
            }
            // Goes through all current requisitions and not just the targets, so that lines left
            // in a warehouse the bill no longer names disappear too.
            for (const OrderDocument& d : current) {
                // The ids are gathered first, so no line is deleted while the query over the same
                // table is still being read.
                std::vector<qint64> old;
                auto rs = c.query(Sql("select iddok2 from dok2 where (dokbroj1=?) and (itemno2=?) and (verz=?)",
                                      {d.dokbroj1, itemno, verz}));
                while (rs.next())
                    old.push_back(rs.value(0).toLongLong());
                if (old.empty())
                    continue;
                goods::Documents docs(c, goods::documentRule(m_session, GuardedTab::Outgoing, d.dokbroj1, false));
                for (qint64 id : old)
                    for (const goods::StockPlace& p : docs.removeLine(id))
                        out.places.push_back(p);
                // A requisition the lines come back into has its totals
                // written by the tab as they are entered.
                if (std::none_of(targets.begin(), targets.end(), [&](const auto& t) { return t.first == &d; }))
                    writeDocumentTotals(c, m_session, d.dokbroj1, GuardedTab::Outgoing);
            }
            StockTrack stock{m_session.kcg(), src.data, {}};
            for (const auto& [doc, group] : targets) {
                // The requisition is reopened by its number, and dokbroj1 confirms it is the very
                // document the lines were taken from. The exception on a mismatch also brings the
                // removed lines back through the rollback.
                if (!m_sales.selectOutgoing(doc->mag, kRequisition) || !m_sales.reopenIssue(doc->broj)
                    || data::text(m_goods.Qizlez1, "dokbroj1") != doc->dokbroj1)
                    throw GenerationRefused{kNoRequisitionFound};
                enterLines(requisitionLines(c, doc->mag, group, opt, stock, out));
            }
            const Costed costed = Costing(c, m_session).recalculate(o);
            out.places.insert(out.places.end(), costed.places.begin(), costed.places.end());
            keepStock(out);
        });
    } catch (const GenerationRefused& r) {
        return Generated::refused(r.text);
    }
    return out;
}

// Works the other way from the pulls: starting from an issue, it replaces the order's production
// receipts with new ones built from the needs of its requisitions. Quantities are not capped at
// stock here.
Generated Generators::handOver(const QString& issue, const PullOptions& opt)
{
    Generated out;
    try {
        generation([&](Connection& c) {
            out = {};
            const goods::StoredDocument src = goods::storedDocument(c, issue);
            QString refusal;
            if (!opt.mayChange)
                refusal = kUnlockDocument;
            else if (!src.found)
                refusal = kIssueWithoutOrder;
            else if (!src.nalog.isEmpty())
                refusal = kSourcePosted;
            else if (src.orderno.isEmpty())
                refusal = kIssueWithoutOrder;
            if (!refusal.isEmpty()) {
                out = Generated::refused(refusal);
                return;
            }
            const OrderScope o = OrderScope::of(m_session, src.orderno, opt.lastYear);
            // The missing-bill check looks at the source issue alone, while the needs below are
            // summed over all the order's requisitions.
            if (const QStringList missing = missingBoms(c, o, src.dok, src.dokbroj1, {}, {}); !missing.isEmpty()) {
                out = Generated::refused(missingBomsMessage(missing));
                return;
            }
            const std::vector<OrderDocument> earlier = orderDocuments(c, o, kProductionReceipt);
            // Comes before removeCurrent so that a posted receipt leaves the earlier ones in
            // place.
            if (anyPosted(earlier)) {
                out = Generated::refused(kTargetsPosted);
                return;
            }
            removeCurrent(c, earlier, GuardedTab::Incoming, out);

            // One receipt per bill-line warehouse, its lines entered as an
            // operator enters them (the receipt line rules price them).
            const std::vector<NeedRow> rows = needRows(c, o, kRequisition);
            std::vector<QString> formed;
            size_t i = 0;
            while (i < rows.size()) {
                const QString mag = rows[i].mag;
                std::vector<goods::EnteredLine> lines;
                // Collects the neighbouring rows of one warehouse and moves `i` past them, so a
                // warehouse that does not take the kind is skipped with a warning.
                for (; i < rows.size() && rows[i].mag == mag; ++i)
                    lines.push_back({rows[i].component, rows[i].need, rows[i].product, rows[i].verz});
                if (!takesKind(c, m_session, mag, kProductionReceipt)) {
                    out.warnings << noReceiptKind(mag);
                    continue;
                }
                for (const goods::EnteredLine& l : lines)
                    out.places.push_back({mag, l.itemno});
                formed.push_back(formReceipt(mag, src.data, src.orderno, lines));
                out.lines += int(lines.size());
                ++out.documents;
            }
            // Runs once all receipts are formed, pricing each from the source issue; the places it
            // returns must be added before keepStock.
            Costing costing(c, m_session);
            for (const QString& receipt : formed) {
                const Costed costed = costing.recalculateFromIssue(o, src.dokbroj1, receipt);
                out.places.insert(out.places.end(), costed.places.begin(), costed.places.end());
            }
            keepStock(out);
        });
    } catch (const GenerationRefused& r) {
        return Generated::refused(r.text);
    }
    // The costing wrote the receipts' prices past the tab: it shows them as stored.
    if (out.documents > 0)
        goods::restoreIncoming(m_goods);
    return out;
}

// Lists the components of one bill version for `quantity` pieces by plain multiplication: kol2 of
// 2.5 for 4 pieces gives 10. It only reads and needs no generation() around it. A blank product
// gives an empty list, as does a version without lines.
std::vector<BillPart> billParts(Connection& c, const data::Session& s, const QString& product, const QString& verz,
                                Currency quantity)
{
    std::vector<BillPart> out;
    const QString p = product.trimmed();
    if (p.isEmpty())
        return out;
    auto rs = c.query(Sql("select itemno2, kol2 from sostav2 where (citemno1=?) and (verz=?) order by itemno2, idsostav2",
                          {s.citemno(p), verz}));
    while (rs.next())
        out.push_back({rs.text(0), rs.amount(1) * quantity, p, verz});
    return out;
}

} // namespace kovra::production
