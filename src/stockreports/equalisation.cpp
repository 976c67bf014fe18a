// Warehouse equalisations: the lines worked out from the stock-list engine's
// sums, then one unit of the transaction runner making the document through
// the incoming or outgoing chain.

#include "stockreports/equalisation.h"

#include "data/connection.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "data/restoring.h"
#include "goods/dm1_goods.h"
#include "goods/receipt/incoming.h"
#include "goods/reports/dm1_goods_reports.h"
#include "sales/dm1_sales.h"
#include "shell/dm1shell.h"
#include "stockreports/engine.h"

#include <QScopeGuard>

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::FieldSelection;
using data::Query;
using data::hasRows;
using data::startEdit;

namespace {

const QString kNothing = QStringLiteral("Нема ништо за пренос");
const QString kNoWarehouse = QStringLiteral("Нема магацин ");

// A step of the unit was refused (by a rule, whose reason went to the
// status bar, or with `message`): the unit is rolled back.
struct Refused {
    // Empty after a plain `throw Refused{}`. run() hands it on as it is, so the command then
    // returns an Outcome with no text and broj 0.
    QString message;
};

// A command that made nothing, with what the operator is told.
Equalisations::Outcome told(const QString& message) { return {message, {}, 0}; }

Currency absolute(Currency v) { return v < Currency() ? -v : v; }

// Holds the flag up while `work` runs and then puts back the value it had, so a nested call does
// not lower it too early. The guard also acts when `work` throws Refused.
void raised(bool& flag, const std::function<void()>& work)
{
    const bool was = flag;
    flag = true;
    const auto lower = qScopeGuard([&] { flag = was; });
    work();
}

// A refused post shows in lastOperationAborted(), so it is turned into Refused here. Without the
// check the unit would carry on and write a document lacking that change.
void posted(data::Dataset& ds)
{
    ds.post();
    if (ds.lastOperationAborted())
        throw Refused{};
}

// A value line without quantity: the amount entered (iznos01, and iznos02
// from which the line's rules work out iznos1 and the warehouse value)
// carries no VAT, so the warehouse is booked the amount itself.
void valueLine(data::Dataset& rows, Currency amount)
{
    // Callers set itemno first and hold an empty FieldSelection around this call. The amount may
    // be negative.
    F(rows, "ddvp")->setAsCurrency(Currency());
    F(rows, "iznos01")->setAsCurrency(amount);
    F(rows, "iznos02")->setAsCurrency(amount);
    F(rows, "iznos1")->setAsCurrency(amount);
}

} // namespace

// A balance of -8 gives 5 when 5 are available, 0 when the stock is -3, and 8 when no limit is
// passed. A positive balance gives a negative result, so the caller must test for more than 0.
Currency transferQuantity(Currency quantity, std::optional<Currency> available)
{
    const Currency shortfall = -quantity;
    if (!available)
        return shortfall;
    const Currency have = *available > Currency() ? *available : Currency();
    return std::min(have, shortfall);
}

// With 10 in for 1000 and 4 out for 380, the remaining 6 are worth 1000 x 6 / 10 = 600 against 620
// on the books, so the correction is -20. The test for kvlez 0 also guards the division. Exactly 1
// or -1 is still corrected.
std::optional<Currency> averagePriceCorrection(const ItemMovements& m)
{
    // Multiplied before dividing: the average price is never rounded alone.
    const Currency k = m.kvlez == Currency() ? -m.value() : m.dolguva * m.quantity() / m.kvlez - m.value();
    if (absolute(k) < Currency::fromUnits(1))
        return std::nullopt;
    return k;
}

// Quantity 0 with value 45.50 gives -45.50. A quantity of exactly 0.01 counts as stock and leaves
// the value alone, as does a value below 1 in either direction.
std::optional<Currency> clearingCorrection(const ItemMovements& m)
{
    if (absolute(m.quantity()) >= Currency::fromString(QStringLiteral("0.01")) ||
        absolute(m.value()) < Currency::fromUnits(1))
        return std::nullopt;
    return -m.value();
}

// Only the years are compared. On 10 March 2025 a business year of 2024 gives 31 December 2024,
// and a business year later than today's gives its own 31 December.
QDate transferDate(const QDate& today, int godina)
{
    return today.year() == godina ? today : QDate(godina, 12, 31);
}

// Keeps references only, so everything passed in must outlive this object. `programmatic` is the
// caller's own variable, and the commands write to it.
Equalisations::Equalisations(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                             goods::Dm1GoodsReports& reports, sales::Dm1Sales& sales, bool& programmatic)
    : m_conn(conn), m_shell(shell), m_goods(goods), m_reports(reports), m_sales(sales), m_programmatic(programmatic)
{
}

// Borrows the stock-list engine just for its sums: the callback copies each item into `out` and
// refuses the row. Mvlezizlez loses whatever it held and ends empty until remember() fills it.
std::vector<ItemMovements> Equalisations::movements(const QString& mag, const QDate& d1, const QDate& d2)
{
    const data::Session s = m_shell.scope();
    // Follows the client's setting for the order of the stock lists, so that the document lines
    // come in the same order.
    const bool bySummaryName =
        m_conn.scalar(data::Sql("select rediabc from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() ==
        1;
    std::vector<ItemMovements> out;
    fillStockList(m_reports, m_goods.Mvlezizlez, s, everyItemFilter(mag, d1, d2, bySummaryName),
                  [&out](const StockListItem& it, data::MemTable&) {
                      out.push_back({it.itemno, it.usluga, it.kvlez, it.kizlez, it.dolguva, it.pobaruva});
                      return false;
                  });
    // The walk leaves the query open, and the sums have all been copied by now.
    m_reports.Qvlezizlez.close();
    return out;
}

// Replaces the table's contents with the lines to be written. Here ksaldo holds the quantity to
// move, not a balance: a shortfall of 8 of which 5 can be covered shows 5. No lines leave the
// table empty.
void Equalisations::remember(const std::vector<EqualisationLine>& lines)
{
    data::MemTable& t = m_goods.Mvlezizlez;
    t.emptyTable();
    for (const EqualisationLine& l : lines) {
        t.append();
        F(t, "itemno")->setAsString(l.itemno);
        F(t, "ksaldo")->setAsCurrency(l.kol);
        F(t, "saldo")->setAsCurrency(l.amount);
        t.post();
    }
    t.first();
}

// The sums come from `target`, the warehouse to be filled; `source` is asked only for its stock of
// each item that is short.
std::vector<EqualisationLine> Equalisations::transferLines(const QString& source, const QString& target,
                                                           bool unlimited, const QDate& d1, const QDate& d2)
{
    const QString kcg = m_shell.scope().kcg();
    std::vector<EqualisationLine> lines;
    for (const ItemMovements& m : movements(target, d1, d2)) {
        // Services carry no stock to move, and a balance of 0 or more has no shortfall.
        if (m.usluga || m.quantity() >= Currency())
            continue;
        // Left without a value when `unlimited` is set, which transferQuantity reads as no cap.
        std::optional<Currency> available;
        if (!unlimited) {
            // The stock key joins kcg, warehouse and item with '#'. The query is reopened for each
            // short item, since each has its own key.
            data::reopen(m_goods.Qimazaliha1, {{"kcgmi", kcg + u'#' + source + u'#' + m.itemno}});
            available = data::amount(m_goods.Qimazaliha1, "kolicina");
            m_goods.Qimazaliha1.close();
        }
        const Currency kol = transferQuantity(m.quantity(), available);
        // Leaves out items the source has none of. One covered in part gets a smaller line: with 5
        // available for -8, the target stays at -3.
        if (kol > Currency())
            lines.push_back({m.itemno, kol, {}});
    }
    remember(lines);
    return lines;
}

// Both corrections share this path and differ only in the formula. An item whose formula returns
// nothing gets no line, so each line has an amount of at least 1 in size.
std::vector<EqualisationLine> Equalisations::correctionLines(const QString& target, Correction c, const QDate& d1,
                                                             const QDate& d2)
{
    std::vector<EqualisationLine> lines;
    for (const ItemMovements& m : movements(target, d1, d2)) {
        const std::optional<Currency> k =
            c == Correction::AveragePrice ? averagePriceCorrection(m) : clearingCorrection(m);
        if (k)
            lines.push_back({m.itemno, {}, *k});
    }
    remember(lines);
    return lines;
}

// ---------------------------------------------------------------- commands

Equalisations::Outcome Equalisations::fillNegatives(const QString& source, const QString& target, bool unlimited)
{
    const data::Session s = m_shell.scope();
    // One date serves twice: it ends the period summed and becomes the document's date.
    const QDate end = transferDate(m_shell.clock().date(), s.godina);
    // The line events treat the lines as the program's; every command
    // lowers the flag when it ends.
    m_programmatic = true;
    // Set before the lines are worked out, so the early return for an empty list and any exception
    // lower the flag too.
    const auto lower = qScopeGuard([&] { m_programmatic = false; });
    const std::vector<EqualisationLine> lines = transferLines(source, target, unlimited, QDate(s.godina, 1, 1), end);
    // Returning here takes no document number and leaves the open documents as they were.
    if (lines.empty())
        return told(kNothing);
    return writeIssue(source, QStringLiteral("preMM"), target, end, lines,
                      QStringLiteral("Нема дефинирано документ Испратница МП за магацин ") + source,
                      QStringLiteral("Има проблем во формирањето на Испратницата"));
}

Equalisations::Outcome Equalisations::correctToIncomingPrices(const QString& target, const QDate& upTo, Side side)
{
    // The corrections do not raise the flag themselves; they only make sure it is down when they
    // end.
    const auto lower = qScopeGuard([&] { m_programmatic = false; });
    const data::Session s = m_shell.scope();
    std::vector<EqualisationLine> lines =
        correctionLines(target, Correction::AveragePrice, QDate(s.godina, 1, 1), upTo);
    if (lines.empty())
        return told(kNothing);
    if (side == Side::Incoming)
        return writeReceipt(target, upTo, lines);
    // The outgoing correction books the same difference on the credit side.
    for (EqualisationLine& l : lines)
        l.amount = -l.amount;
    // A correction of -20 arrives here as 20. Adding -20 to dolguva or 20 to pobaruva lowers the
    // value, dolguva less pobaruva, by the same 20. The flip comes after remember(), so Mvlezizlez
    // keeps the incoming sign. The empty mag2 leaves the header without a second warehouse.
    return writeIssue(target, QStringLiteral("fini"), QString(), upTo, lines,
                      QStringLiteral("Нема дефинирано документ Финансиска корекција за магацин Излез") + target,
                      QStringLiteral("Има проблем во формирањето на Финансиска корекција"));
}

// Uses the incoming side whichever way the value leans: 45 left on the books becomes a line of
// -45, and -45 a line of 45.
Equalisations::Outcome Equalisations::clearValuesWithoutQuantity(const QString& target, const QDate& upTo)
{
    const auto lower = qScopeGuard([&] { m_programmatic = false; });
    const data::Session s = m_shell.scope();
    const std::vector<EqualisationLine> lines =
        correctionLines(target, Correction::ClearValues, QDate(s.godina, 1, 1), upTo);
    if (lines.empty())
        return told(kNothing);
    return writeReceipt(target, upTo, lines);
}

// ---------------------------------------------------------------- documents

Equalisations::Outcome Equalisations::run(const std::function<Outcome()>& unit, bool outgoing)
{
    // Where the lists stood: they go back there when the unit fails.
    const qint64 issueWas = hasRows(m_goods.QList_iz) ? F(m_goods.QList_iz, "broj")->asLargeInt() : 0;
    // Both numbers are read before the unit starts, because the unit moves these lists to the new
    // document; 0 means no row was open.
    const qint64 receiptWas = hasRows(m_goods.QList_vl) ? F(m_goods.QList_vl, "broj")->asLargeInt() : 0;
    // The order matters: first the rows in edit and the pending changes are dropped, then the
    // guards forget what they read, and only then is the earlier document opened, so that nothing
    // of the failed one is carried into it.
    auto putBack = [&] {
        for (Query* q : {&m_goods.Qizlez2, &m_goods.Qizlez1, &m_goods.Qvlez2, &m_goods.Qvlez1}) {
            if (!q->isActive())
                continue;
            // cancel() drops the row still being edited, and cancelUpdates() below drops rows that
            // were posted but not yet applied. Both are needed, as a refusal can come before or
            // after a post.
            if (data::editing(*q))
                q->cancel();
            q->cancelUpdates();
        }
        // What the guards read in the rolled-back unit is read again.
        m_goods.forgetGuardReads();
        // The outgoing side is reopened even with number 0, while the incoming one is reopened
        // only if its list is open and stood on a document.
        if (outgoing)
            m_sales.reopenIssue(issueWas);
        else if (m_goods.QList_vl.isActive() && receiptWas > 0)
            m_goods.openIncoming(QString::number(receiptWas), false);
    };
    // Only Refused becomes an Outcome. Any other exception that gets this far goes on to the
    // command's caller, and the command's scope guard lowers the flag on the way.
    try {
        return data::runRestoring(m_conn, putBack, [&](data::Connection&) { return unit(); });
    } catch (const Refused& r) {
        return told(r.message);
    }
}

Equalisations::Outcome Equalisations::writeIssue(const QString& mag, const QString& dok, const QString& mag2,
                                                 const QDate& date, const std::vector<EqualisationLine>& lines,
                                                 const QString& kindMissing, const QString& notEmpty)
{
    for (Query* q : {&m_goods.Qmag_iz, &m_goods.Qdok_iz})
        if (!q->isActive())
            q->open();
    // More than an existence check: the lists stay on the warehouse and document kind found here,
    // and the numbering chain follows that choice. Both checks come before run(), so a missing one
    // takes no number.
    if (!m_goods.Qmag_iz.locate(QStringLiteral("mag"), mag))
        return told(kNoWarehouse + mag);
    // Tested again after the move in the warehouse list, so that locate() below has an open query
    // even if that move closed it.
    if (!m_goods.Qdok_iz.isActive())
        m_goods.Qdok_iz.open();
    if (!m_goods.Qdok_iz.locate(QStringLiteral("dok"), dok))
        return told(kindMissing);
    m_goods.izlezSwitches = {true, true};
    // The lists wrote their choice into the session record; the chain follows it.
    m_sales.reopenIssue(hasRows(m_goods.QList_iz) ? F(m_goods.QList_iz, "broj")->asLargeInt() : 0);
    // The kind decides which half of a line is used: "preMM" writes kol, any other kind writes
    // amount.
    const bool quantities = dok == u"preMM";
    Outcome made = run(
        [&]() -> Outcome {
            Query& h = m_goods.Qizlez1;
            // With ownEmpty set no document is opened here, and the header already open is used as
            // it stands.
            const goods::NumberOffer offer = m_sales.offerIssueNumber();
            if (!offer.ownEmpty)
                m_sales.openIssue(QString::number(offer.broj), true);
            if (!hasRows(h))
                throw Refused{};
            Query& rows = m_goods.Qizlez2;
            if (!rows.isActive())
                rows.open();
            // Lines already present would be mixed with the new ones, so the unit is refused and
            // the number goes back with it.
            if (rows.recordCount() > 0)
                throw Refused{notEmpty};
            // doz2 is up for the header change only and is back at its earlier value before the
            // first line is appended, also when a step in here is refused.
            raised(m_sales.doz2, [&] {
                if (!startEdit(h))
                    throw Refused{};
                F(h, "data")->setAsDate(date);
                if (!mag2.isEmpty())
                    F(h, "mag2")->setAsString(mag2);
                // The date and second warehouse are stored before any line exists, so line rules
                // that look at the header find them there.
                posted(h);
                m_sales.Qizapdate();
            });
            for (const EqualisationLine& l : lines) {
                rows.append();
                if (rows.lastOperationAborted())
                    throw Refused{};
                {
                    // The block ends this selection before the next one begins. The item is set
                    // first because the quantity below is priced for it.
                    FieldSelection none(rows, {});
                    F(rows, "itemno")->setAsString(l.itemno);
                }
                if (quantities) {
                    // The quantity as typed: the line's rules price it.
                    FieldSelection quantity(rows, QStringLiteral("kol0"));
                    F(rows, "kol0")->setAsCurrency(l.kol);
                } else {
                    FieldSelection none(rows, {});
                    valueLine(rows, l.amount);
                    // Written after valueLine(), so the credit amount stands whatever the earlier
                    // assignments did to this field.
                    F(rows, "pobaruva_m1")->setAsCurrency(l.amount);
                }
                posted(rows);
            }
            m_sales.applyIssueLines();
            m_sales.Qizapdate();
            // The message stays empty at this point; a number above 0 is what makes made() true.
            return {QString(), dok, F(h, "broj")->asLargeInt()};
        },
        true);
    // As leaving the lines grid: totals written, the touched stock rebuilt;
    // its total check's warning is the operator's.
    if (made.made())
        made.message = m_sales.leaveIssueLines();
    // After a refusal broj is 0, so leaveIssueLines() was not run and the message is still the
    // reason given by run(). After success that call came when the unit was over, so it works on a
    // document already written.
    return made;
}

// Serves the incoming side of both corrections, with amounts of either sign. It mirrors
// writeIssue, but its lines carry no quantity and its kind is fixed.
Equalisations::Outcome Equalisations::writeReceipt(const QString& mag, const QDate& date,
                                                   const std::vector<EqualisationLine>& lines)
{
    const QString dok = QStringLiteral("fink");
    for (Query* q : {&m_goods.QMag_vl, &m_goods.Qdok_vl})
        if (!q->isActive())
            q->open();
    if (!m_goods.QMag_vl.locate(QStringLiteral("mag"), mag))
        return told(kNoWarehouse + mag);
    if (!m_goods.Qdok_vl.isActive())
        m_goods.Qdok_vl.open();
    if (!m_goods.Qdok_vl.locate(QStringLiteral("dok"), dok))
        return told(QStringLiteral("Нема дефинирано документ Финансиска корекција за магацин ") + mag);
    m_goods.vlezSwitches = {true, true};
    Outcome made = run(
        [&]() -> Outcome {
            Query& h = m_goods.Qvlez1;
            const goods::NumberOffer offer = m_goods.offerIncomingNumber();
            if (!offer.ownEmpty)
                m_goods.openIncoming(QString::number(offer.broj), true);
            // The header must bear the offered number; otherwise the date and lines would go into
            // some other document.
            if (!hasRows(h) || F(h, "broj")->asLargeInt() != offer.broj)
                throw Refused{};
            Query& rows = m_goods.Qvlez2;
            if (!rows.isActive())
                rows.open();
            if (rows.recordCount() > 0)
                throw Refused{QStringLiteral("Има проблем во формирањето на Финансиска корекција")};
            // doz1 plays the part here that doz2 has in writeIssue: up for the header change,
            // restored before the lines.
            raised(m_goods.doz1, [&] {
                if (!startEdit(h))
                    throw Refused{};
                F(h, "data")->setAsDate(date);
                posted(h);
                m_goods.Qvlapdate();
            });
            // One empty selection covers the whole loop, since no line here has a quantity to
            // enter as if typed.
            FieldSelection none(rows, {});
            for (const EqualisationLine& l : lines) {
                rows.append();
                if (rows.lastOperationAborted())
                    throw Refused{};
                F(rows, "itemno")->setAsString(l.itemno);
                valueLine(rows, l.amount);
                // Each line is checked as it is posted, so one refused line undoes the whole
                // document, the lines before it included.
                posted(rows);
            }
            // Lines still pending are sent while the unit is open, so that a failure here undoes
            // them together with the header.
            if (rows.updatesPending())
                rows.applyUpdates();
            m_goods.Qvlapdate();
            return {QString(), dok, F(h, "broj")->asLargeInt()};
        },
        false);
    // Runs after the unit has ended and only for a document that was made; a refusal keeps the
    // message it came with.
    if (made.made())
        made.message = m_goods.leaveIncomingLines();
    return made;
}

} // namespace kovra::stockreports
