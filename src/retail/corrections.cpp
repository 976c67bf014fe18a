// The retail corrections of a shop: which rows each operation finds in the
// shop's movements, and the documents it forms of them.

#include "retail/corrections.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/editcontext.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/items/pricechain.h"
#include "goods/prices/documentpass.h"
#include "goods/receipt/incoming.h"
#include "goods/reports/dm1_goods_reports.h"
#include "retail/dm1_retail.h"
#include "sales/dm1_sales.h"
#include "sales/issuelines.h"
#include "shell/dm1shell.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <optional>

namespace kovra::retail {

using core::Currency;
using data::F;
using data::hasRows;
using data::Query;
using data::Sql;
using data::text;

namespace {

// These codes are stored in the dok column of dok1 and are also used to search it, so after a
// change to kPriceKind the price corrections already booked would no longer be found.
const QString kPriceKind = QStringLiteral("krcen");
const QString kFinanceKind = QStringLiteral("fink");
const QString kIssueKind = QStringLiteral("isMP");

// A rule of the outgoing chain refused a step (its reason, when it gave
// one, went to the status bar) or the new issue is not the one expected:
// the unit is rolled back.
struct IssueAborted {
    QString message;
};

Currency absolute(Currency v) { return v < Currency() ? -v : v; }

// Turns the typed price group into an index for Movement::cena. Only 1 to 5 pass: " 3 " gives 3,
// while an empty text, "7" or "x" gives 0, which financialBalancing takes as no group chosen.
int priceGroup(const QString& cgrupa)
{
    bool ok = false;
    const int g = cgrupa.trimmed().toInt(&ok);
    return ok && g >= 1 && g <= 5 ? g : 0;
}

} // namespace

// This text is both written to the document and used as the key by which a later run finds it, so
// a change of its form hides earlier corrections from priceCorrection. It differs from
// periodReference, so a daily correction of d2 and a period correction dated d2 are not taken for
// one another.
QString dayReference(const QDate& day) { return QStringLiteral("D.P.") + core::dateText(day); }

// The key of a correction for a whole period. Both dates are part of it, so two periods that end
// on the same day but start on different ones count as different corrections.
QString periodReference(const QDate& d1, const QDate& d2)
{
    return QStringLiteral("d.p.") + core::dateText(d1) + u' ' + core::dateText(d2);
}

// Spells out the sum behind a balancing line. A quantity of 3 at price 100 with 250 booked reads
// as 3 x 100 = 300  - 250 = 50, each figure in the form quantityText gives it.
QString balancingText(Currency quantity, Currency price, Currency expected, Currency booked, Currency difference)
{
    using sales::quantityText;
    return quantityText(quantity) + QStringLiteral(" x ") + quantityText(price) + QStringLiteral(" = ")
        + quantityText(expected) + QStringLiteral("  - ") + quantityText(booked) + QStringLiteral(" = ")
        + quantityText(difference);
}

// The callers convert the typed code once, before any lookup, and pass on only the result.
// formIssue compares it with the mag field for exact equality, so an untrimmed code would make it
// refuse the warehouse.
QString sourceWarehouse(const QString& typed) { return core::mb_en2(typed).trimmed(); }

// What one item moved in one shop over a period, summed by movements(). quantity() and value() are
// net and go below zero when more was issued than received, which is what fillNegativeStock looks
// for.
struct RetailCorrections::Movement {
    QString itemno;
    Currency kvlez, kizlez, dolguva, pobaruva;
    std::array<Currency, 6> cena;   // the item's prices of groups 0..5
    Currency quantity() const { return kvlez - kizlez; }
    Currency value() const { return dolguva - pobaruva; }
};

RetailCorrections::RetailCorrections(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                                     goods::Dm1GoodsReports& reports, sales::Dm1Sales& sales, Dm1Retail& retail)
    : m_conn(conn), m_shell(shell), m_goods(goods), m_reports(reports), m_sales(sales), m_retail(retail)
{
}

// ---------------------------------------------------------------- reading

std::vector<RetailCorrections::Movement> RetailCorrections::movements(const QString& shop, const QDate& d1,
                                                                        const QDate& d2)
{
    const data::Session s = m_shell.scope();
    // The max with coalesce gives one row even when the client has no record, so the setting then
    // reads as 0. It has to reach setVlezizlezOrder before the query is reopened, as the order of
    // the rows shapes the documents formed from them.
    const bool bySummaryName =
        m_conn.scalar(Sql("select coalesce(max(rediabc),0) from clients where (knig=?) and (client=?)",
                          {s.knig, s.client}))
            .toInt()
        == 1;
    m_reports.setVlezizlezOrder(bySummaryName);
    Query& q = m_reports.Qvlezizlez;
    data::reopen(q, {{"kcg", s.kcg()}, {"mag", shop}, {"kn_pgr", s.kn_pgr()}, {"d1", d1}, {"d2", d2}});
    // Column positions are looked up once here, so the loop over all the shop's rows does not
    // search by name for each value.
    const auto col = [&q](const char* name) { return F(q, name)->index(); };
    const int cItem = col("itemno"), cVl = col("kol_vl"), cIz = col("kol_iz"), cDg = col("dolguva"),
              cPb = col("pobaruva");
    std::array<int, 6> cPrice{};
    for (int g = 0; g < 6; ++g)
        cPrice[g] = q.fieldByName(QStringLiteral("cena%1").arg(g))->index();
    std::vector<Movement> out;
    for (int r = 0; r < q.rowCount(); ++r) {
        // Only the last entry of out is compared, so the summing depends on the query's order:
        // rows A, A, B give two movements, but A, B, A would give three. The prices are taken from
        // the first row of an item; later rows add only to the sums.
        const QString itemno = q.valueAt(r, cItem).toString();
        // The rows of one item stand together: they are summed.
        if (out.empty() || out.back().itemno != itemno) {
            Movement m;
            m.itemno = itemno;
            for (int g = 0; g < 6; ++g)
                m.cena[g] = q.currencyAt(r, cPrice[g]);
            out.push_back(m);
        }
        Movement& m = out.back();
        m.kvlez += q.currencyAt(r, cVl);
        m.kizlez += q.currencyAt(r, cIz);
        m.dolguva += q.currencyAt(r, cDg);
        m.pobaruva += q.currencyAt(r, cPb);
    }
    q.close();
    return out;
}

// The stock of one item as received minus issued from 1 January of the session's year up to d2. It
// is 0 when there are no rows and can be negative, so the callers handle that themselves.
Currency RetailCorrections::sourceStock(const QString& source, const QString& itemno, const QDate& d2)
{
    const data::Session s = m_shell.scope();
    Query& q = m_reports.Qmkart;
    data::reopen(q, {{"kcg", s.kcg()}, {"mag", source}, {"itemno", itemno}, {"d1", QDate(s.godina, 1, 1)}, {"d2", d2}});
    const int cVl = F(q, "kol_vl")->index(), cIz = F(q, "kol_iz")->index();
    Currency stock;
    for (int r = 0; r < q.rowCount(); ++r)
        stock += q.currencyAt(r, cVl) - q.currencyAt(r, cIz);
    q.close();
    return stock;
}

// Mvlezizlez belongs to m_goods and is shared by the operations here, so each one empties it
// before adding rows; leftovers would otherwise end up in its document.
void RetailCorrections::emptyWorkTable()
{
    data::MemTable& w = m_goods.Mvlezizlez;
    w.disableControls();
    w.emptyTable();
    w.enableControls();
}

// The meaning of the columns depends on the operation. Balancing puts the difference in saldo and
// leaves ksaldo at zero, the negative stock fill sets quantity, price and amount, and the sold
// fill sets the quantity alone. The code that forms the document reads the same columns back by
// name.
void RetailCorrections::addWorkRow(const QString& itemno, Currency ksaldo, Currency cena, Currency saldo,
                                   const QString& opis_item)
{
    data::MemTable& w = m_goods.Mvlezizlez;
    w.append();
    F(w, "itemno")->setAsString(itemno);
    F(w, "ksaldo")->setAsCurrency(ksaldo);
    F(w, "cena")->setAsCurrency(cena);
    F(w, "saldo")->setAsCurrency(saldo);
    F(w, "opis_item")->setAsString(opis_item);
    w.post();
}

// ---------------------------------------------------------------- price corrections

CorrectionOutcome RetailCorrections::priceCorrections(const CorrectionChoice& c, bool perDay)
{
    CorrectionOutcome out;
    const data::Session& s = m_shell.activation.current();
    if (!goods::allowedKind(m_conn, s, c.shop, kPriceKind).allowed) {
        out.message = kNoPriceKind;
        return out;
    }
    m_goods.vlezSwitches = {true, true};
    // For a whole period there is one document dated on its last day, with sold prices rounded to
    // two decimals. The daily run below keeps the prices as the query gives them.
    if (!perDay) {
        priceCorrection(c, c.d1, c.d2, c.d2, periodReference(c.d1, c.d2), true, out);
        return out;
    }
    // Each day is its own transaction, so when one day is refused the documents of the days before
    // it stay and remain listed in out.formed. An invalid d1, or one after d2, forms nothing.
    for (QDate day = c.d1; day.isValid() && day <= c.d2; day = day.addDays(1)) {
        if (progress)
            progress(c.shop + u' ' + core::dateText(day));
        if (!priceCorrection(c, day, day, day, dayReference(day), false, out))
            break;
    }
    return out;
}

// Forms one price correction and, where asked, replaces the earlier one of the same date and
// reference. True means the run may go on, also when nothing was formed; false means it must stop,
// with the reason in out.message.
bool RetailCorrections::priceCorrection(const CorrectionChoice& c, const QDate& from, const QDate& to,
                                        const QDate& dated, const QString& reference, bool toCents,
                                        CorrectionOutcome& out)
{
    const data::Session& s = m_shell.activation.current();
    // An earlier correction of this date and reference.
    struct Earlier {
        qint64 iddok1 = 0;
        QString dokbroj1, nalog, dokOpis, faktura;
        qint64 broj = 0;
        Currency pobaruva_f;
    };
    std::optional<Earlier> earlier;
    {
        // The values are read by position, and not in the order of the Earlier fields: 3 is broj,
        // 4 is faktura, 5 is pobaruva_f and 6 is the kind's description. A column added in the
        // middle shifts them all.
        auto rs = m_conn.query(Sql("select h.iddok1, h.dokbroj1, h.nalog, h.broj, h.faktura, h.pobaruva_f,"
                                   " coalesce(k.dok_opis,'') from dok1 h left outer join dok k on (k.dok=h.dok)"
                                   " where (h.kcg=?) and (h.mag=?) and (h.dok=?) and (h.data=?) and (h.faktura=?)"
                                   " order by h.broj limit 1",
                                   {s.kcg(), c.shop, kPriceKind, dated, reference}));
        if (rs.next())
            earlier = Earlier{rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.text(6), rs.text(4),
                              rs.value(3).toLongLong(), rs.amount(5)};
    }
    if (earlier) {
        // A posted correction, or one the operator keeps, holds the day.
        if (!earlier->nalog.trimmed().isEmpty() || !c.replace)
            return true;
        // Asked only once a replacement is really due, as that deletes a whole document. A refusal
        // here ends the daily run, unlike a kept correction, which merely skips its day.
        if (!m_shell.wholeDocument()) {
            out.message = goods::kStatusWholeDocument;
            return false;
        }
    }

    std::vector<goods::NewLine> lines;
    {
        Query& q = m_retail.Qdpkor;
        data::reopen(q, {{"kcg", s.kcg()}, {"mag", c.shop}, {"d1", from}, {"d2", to}});
        const int cItem = F(q, "itemno")->index(), cOld = F(q, "staracena")->index(), cSold = F(q, "cena3")->index(),
                  cKol = F(q, "kol")->index();
        const goods::PriceContext pc{kPriceKind, c.shop, QStringLiteral("P"), 0, Currency(), 0};
        for (int r = 0; r < q.rowCount(); ++r) {
            goods::NewLine l;
            l.itemno = q.valueAt(r, cItem).toString();
            // For a period, a sold price of 125.456 becomes 125.46. The rounded value goes into
            // both cena01 and cena3, so the two agree on the line.
            const Currency sold = toCents ? q.currencyAt(r, cSold).roundTo(2) : q.currencyAt(r, cSold);
            l.price.kol0 = q.currencyAt(r, cKol);
            l.price.staracena = q.currencyAt(r, cOld);
            l.price.cena01 = sold;
            // kol0, staracena and cena01 are filled before this rule runs. cena3 is set after it,
            // so that retailPriceRule starts from the sold price whatever the first rule left
            // there.
            goods::applyPriceRule(goods::ColCena01, l.price, pc);
            l.price.cena3 = sold;
            goods::retailPriceRule(l.price, pc);
            lines.push_back(l);
        }
        q.close();
    }
    // With no lines there is still work when an earlier correction is being replaced: it has to be
    // deleted, even though nothing takes its place.
    if (!earlier && lines.empty())
        return true;

    try {
        // Deletion and creation share one transaction, so a failure while the new document is
        // being made leaves the earlier correction in place.
        data::runTransaction(m_conn, [&](data::Connection& tx) {
            if (earlier)
                goods::deleteReceipt(tx, s, earlier->iddok1, earlier->dokbroj1,
                                     goods::deletedReceiptText(c.shop, earlier->dokOpis, earlier->broj,
                                                               earlier->faktura, earlier->pobaruva_f));
            // This leaves only the lambda, so the deletion above is still committed.
            if (lines.empty())
                return;
            const goods::CreatedDocument made = goods::createDocument(
                tx, s, c.shop, kPriceKind, m_shell.clock(), dated, lines,
                [&](data::Connection&, goods::Documents& docs, const goods::CreatedDocument& doc) {
                    // faktura is the field the search at the start of this method compares, so
                    // without this update the next run would not find the document and would form
                    // a second one.
                    docs.updateHeader(doc.dokbroj1, {{"faktura", reference}, {"datafak", reference}});
                });
            if (!made.dokbroj1.isEmpty())
                out.formed << made.dokbroj1;
        });
    } catch (const core::KovraError& e) {
        // The removal's guards refused (a locked year, a view-only session,
        // another operator's document): the run ends here.
        out.message = e.text();
        return false;
    }
    return true;
}

// Forms one price correction that takes the goods invoiced to the shop from their undiscounted
// price to the price invoiced. It is done once for a shop and closing date; c.replace is not
// consulted.
CorrectionOutcome RetailCorrections::levelDispatchNotes(const CorrectionChoice& c)
{
    CorrectionOutcome out;
    const data::Session& s = m_shell.activation.current();
    if (!goods::allowedKind(m_conn, s, c.shop, kPriceKind).allowed) {
        out.message = kNoPriceKind;
        return out;
    }
    m_goods.vlezSwitches = {true, true};
    const QString reference = core::dateText(c.d2);
    const QString note = QStringLiteral("Isp.") + core::dateText(c.d1) + u' ' + core::dateText(c.d2);
    // The search uses d2 alone, so a run with another d1 but the same d2 also counts as done. It
    // then returns with no document and no message.
    const bool levelled =
        m_conn.scalar(Sql("select count(*) from dok1 where (kcg=?) and (mag=?) and (dok=?) and (data=?) and (faktura=?)",
                          {s.kcg(), c.shop, kPriceKind, c.d2, reference}))
            .toLongLong()
        > 0;
    if (levelled)
        return out;
    std::vector<goods::NewLine> lines;
    {
        Query& q = m_retail.Qdpkor3;
        data::reopen(q, {{"kcg", s.kcg()}, {"mag", c.shop}, {"d1", c.d1}, {"d2", c.d2}});
        const auto col = [&q](const char* name) { return F(q, name)->index(); };
        const int cData = col("data"), cFaktura = col("faktura"), cItem = col("itemno"), cKol = col("kol0"),
                  cNet = col("iznos01"), cVat = col("ddvp"), cGross = col("iznos2"), cCut = col("rabatp2");
        const Currency hundred = Currency::fromUnits(100);
        const goods::PriceContext pc{kPriceKind, c.shop, QStringLiteral("P"), 0, Currency(), 0};
        for (int r = 0; r < q.rowCount(); ++r) {
            const Currency kol0 = q.currencyAt(r, cKol);
            // Both prices below are divided by the quantity, so a line without one has to be left
            // out.
            if (kol0 == Currency())
                continue;
            goods::NewLine l;
            l.itemno = q.valueAt(r, cItem).toString();
            // The price the shop was invoiced at, and the undiscounted price
            // with VAT it is booked at: both in whole denars.
            const Currency invoiced = Currency::fromUnits((q.currencyAt(r, cGross) / kol0).roundToUnits());
            // With a net amount of 1000, VAT of 18 % and quantity 10 this is 1000 * 118 / 100 / 10
            // = 118. If the gross amount was 1062, the invoiced price is 106.2, rounded to 106,
            // and the line goes from 118 to 106. Rounding comes last, after the division by the
            // quantity.
            const Currency undiscounted = Currency::fromUnits(
                (q.currencyAt(r, cNet) * (hundred + q.currencyAt(r, cVat)) / hundred / kol0).roundToUnits());
            l.price.kol0 = kol0;
            l.price.staracena = undiscounted;
            l.price.cena01 = invoiced;
            goods::applyPriceRule(goods::ColCena01, l.price, pc);
            l.price.cena3 = invoiced;
            goods::retailPriceRule(l.price, pc);
            l.opis = QStringLiteral("Факт. ") + q.valueAt(r, cFaktura).toString().trimmed() + QStringLiteral(" од ")
                + core::dateText(q.valueAt(r, cData).toDate()) + QStringLiteral(" раб. ")
                + sales::quantityText(q.currencyAt(r, cCut)) + u'%';
            lines.push_back(l);
        }
        q.close();
    }
    if (lines.empty())
        return out;
    const goods::CreatedDocument made = goods::createDocument(
        m_conn, s, c.shop, kPriceKind, m_shell.clock(), c.d2, lines,
        [&](data::Connection&, goods::Documents& docs, const goods::CreatedDocument& doc) {
            // Here faktura holds the closing date, which the check for an earlier levelling
            // compares, and the full range of dates goes to datafak.
            docs.updateHeader(doc.dokbroj1, {{"faktura", reference}, {"datafak", note}, {"imaopis", 1}});
        });
    if (!made.dokbroj1.isEmpty())
        out.formed << made.dokbroj1;
    return out;
}

// ---------------------------------------------------------------- financial balancing

CorrectionOutcome RetailCorrections::financialBalancing(const CorrectionChoice& c)
{
    CorrectionOutcome out;
    const data::Session& s = m_shell.activation.current();
    const int group = priceGroup(c.cgrupa);
    // Emptied even when no valid price group was chosen, so that the isEmpty check below then ends
    // with kNothing and not with rows of an earlier operation.
    emptyWorkTable();
    if (group > 0) {
        // The limit itself is still tolerated: a difference of exactly 5 is left alone, one of
        // 5.01 is booked.
        const Currency tolerance = Currency::fromUnits(5);
        // Starts at 1 January and not at c.d1, because the balance at d2 is compared, not the
        // turnover of a period.
        for (const Movement& m : movements(c.shop, QDate(s.godina, 1, 1), c.d2)) {
            if (progress)
                progress(c.shop + u' ' + m.itemno);
            const Currency price = m.cena[group];
            // At price 50 a quantity of 10 should stand at 500. With 480 booked the difference is
            // 20 and a row is added; with 497 it is 3 and the item is skipped. A positive
            // difference raises the booked value, a negative one lowers it.
            const Currency expected = price * m.quantity();
            const Currency difference = expected - m.value();
            if (absolute(difference) > tolerance)
                addWorkRow(m.itemno, Currency(), price, difference,
                           balancingText(m.quantity(), price, expected, m.value(), difference));
        }
    }
    data::MemTable& w = m_goods.Mvlezizlez;
    if (w.isEmpty()) {
        out.message = kNothing;
        return out;
    }
    if (!goods::warehouseInfo(m_conn, s, c.shop).found) {
        out.message = kNoWarehouse + c.shop;
        return out;
    }
    if (!goods::allowedKind(m_conn, s, c.shop, kFinanceKind).allowed) {
        out.message = kNoFinanceKind + c.shop;
        return out;
    }
    std::vector<goods::NewLine> lines;
    for (w.first(); !w.eof(); w.next()) {
        // No kol0 is set: the line carries a price and an amount, so it corrects the value and not
        // the quantity.
        goods::NewLine l;
        l.itemno = data::text(w, "itemno");
        l.price.cena3 = data::amount(w, "cena");
        l.price.iznos3 = data::amount(w, "saldo");
        l.opis = data::text(w, "opis_item");
        lines.push_back(l);
    }
    m_goods.vlezSwitches = {true, true};
    const goods::CreatedDocument made =
        goods::createDocument(m_conn, s, c.shop, kFinanceKind, m_shell.clock(), c.d2, lines);
    if (!made.dokbroj1.isEmpty())
        out.formed << made.dokbroj1;
    return out;
}

// ---------------------------------------------------------------- dispatch notes to retail

CorrectionOutcome RetailCorrections::fillNegativeStock(const CorrectionChoice& c)
{
    // The line rules keep the second-warehouse price written here, also
    // when the run stops early.
    const QScopedValueRollback<bool> importing(m_goods.flagimport, true);
    const data::Session s = m_shell.scope();
    const QString source = sourceWarehouse(c.source);
    if (!goods::warehouseInfo(m_conn, s, source).found)
        return {kNoWarehouse + source, {}};
    emptyWorkTable();
    // Counted from the start of the year, since a negative stock shows only in the running
    // balance; c.d1 plays no part here.
    for (const Movement& m : movements(c.shop, QDate(s.godina, 1, 1), c.d2)) {
        if (progress)
            progress(c.shop + u' ' + m.itemno);
        Currency quantity = m.quantity();
        Currency value = m.value();
        if (quantity < Currency())
            quantity = quantity.roundTo(2);
        if (value < Currency())
            value = value.roundTo(2);
        // A price can be derived only when quantity and value are both negative: -1000 / -4 gives
        // 250. In the other cases it stays 0.
        const Currency price =
            quantity < Currency() && value < Currency() ? (value / quantity).roundTo(2) : Currency();
        if (!c.withoutStock && quantity < Currency()) {
            const Currency stock = sourceStock(source, m.itemno, c.d2);
            // Takes what is missing, or as much as the source has. With 4 missing and 3 in stock,
            // quantity becomes -3 and the value 250 * -3 = -750. A stock of zero or less makes
            // quantity zero or positive, and the item gets no row.
            const Currency take = stock >= -quantity ? -quantity : stock;
            quantity = -take;
            value = price * quantity;
        }
        // The signs are turned here, so the work table holds positive quantities to issue: the
        // example above is stored as 3, 250 and 750.
        if (quantity < Currency())
            addWorkRow(m.itemno, -quantity, price, -value);
    }
    if (m_goods.Mvlezizlez.isEmpty())
        return {kNothing, {}};
    return formIssue(c, source, true);
}

CorrectionOutcome RetailCorrections::fillSold(const CorrectionChoice& c)
{
    const data::Session s = m_shell.scope();
    const QString source = sourceWarehouse(c.source);
    if (!goods::warehouseInfo(m_conn, s, source).found)
        return {kNoWarehouse + source, {}};
    const Currency floor = Currency::fromString(QStringLiteral("0.001"));
    emptyWorkTable();
    // Unlike fillNegativeStock this reads only the chosen period, and it takes the issued quantity
    // alone, not the net one: the aim is to replace what went out.
    for (const Movement& m : movements(c.shop, c.d1, c.d2)) {
        if (progress)
            progress(c.shop + u' ' + m.itemno);
        Currency quantity = m.kizlez;
        if (!c.withoutStock && quantity > Currency()) {
            // A negative source stock would win the minimum, so it is brought up to 0 just after.
            quantity = std::min(sourceStock(source, m.itemno, c.d2), quantity);
            if (quantity <= Currency())
                quantity = Currency();
        }
        // The source's cached stock caps it; below 0.001 it counts as 0.001,
        // so a sold item still shows on the note for the operator to type.
        data::reopen(m_goods.Qimazaliha1, {{"kcgmi", s.kcgmi(source, m.itemno)}});
        // This cap applies even when c.withoutStock is set. With 5 sold, a computed stock of 3 and
        // 2 cached, the row gets 2. With nothing cached it gets 0.001, unless the stock check
        // above already took the quantity to 0, in which case the item stays out.
        Currency cached = hasRows(m_goods.Qimazaliha1) ? data::amount(m_goods.Qimazaliha1, "kolicina") : Currency();
        m_goods.Qimazaliha1.close();
        if (cached < floor)
            cached = floor;
        quantity = std::min(cached, quantity);
        if (quantity > Currency())
            addWorkRow(m.itemno, quantity, Currency(), Currency());
    }
    if (m_goods.Mvlezizlez.isEmpty())
        return {kNothing, {}};
    return formIssue(c, source, false);
}

// Writes the work table as one issue from source to the shop, through the same datasets and line
// rules the issue entry uses. byAmount decides whether a line is driven by its amount or only by
// its quantity, and whether the document is dated d2.
CorrectionOutcome RetailCorrections::formIssue(const CorrectionChoice& c, const QString& source, bool byAmount)
{
    CorrectionOutcome out;
    const data::Session s = m_shell.scope();
    if (!goods::allowedKind(m_conn, s, source, kIssueKind).allowed)
        return {kNoIssueKind + source, {}};
    m_goods.postavi_dokument(2, source, kIssueKind, 0, 0);
    // postavi_dokument is asked for a warehouse and a kind; these two checks confirm that the
    // datasets really stand on them before a number is offered.
    if (text(m_goods.Qmag_iz, "mag") != source)
        return {kNoWarehouse + source, {}};
    if (text(m_goods.Qdok_iz, "dok") != kIssueKind)
        return {kNoIssueKind + source, {}};
    m_goods.izlezSwitches = {true, true};
    const goods::NumberOffer offer = m_sales.offerIssueNumber();
    // The program writes the new document itself: past the header's entry
    // guard; the write guard in the transaction still checks the right and
    // the year.
    const QScopedValueRollback<bool> pastEntry(m_sales.doz2, true);

    Query& h = m_goods.Qizlez1;
    Query& lines = m_goods.Qizlez2;
    int attempt = 0;
    try {
        data::runTransaction(m_conn, [&](data::Connection&) {
            // The unit can run more than once. A repeat must first bring the datasets back from
            // the rolled back attempt, and out.formed is cleared so the document is not listed
            // twice.
            if (attempt++ > 0)
                m_sales.restoreIssueAfterRollback();
            out.formed.clear();
            m_sales.openIssue(QString::number(offer.broj), !offer.ownEmpty);
            // The header must be the very one offered, by warehouse, kind and number; otherwise
            // the lines would be written into some other document.
            if (!hasRows(h) || text(h, "mag") != source || text(h, "dok") != kIssueKind
                || F(h, "broj")->asLargeInt() != offer.broj)
                throw IssueAborted{};
            if (!lines.isActive())
                lines.open();
            // Blank lines are accepted, but a single line with an item number aborts, so existing
            // goods are never mixed with the filled ones.
            for (int r = 0; r < lines.rowCount(); ++r)
                if (!lines.valueAt(r, F(lines, "itemno")->index()).toString().trimmed().isEmpty())
                    throw IssueAborted{kIssueNotEmpty};
            if (!data::startEdit(h))
                throw IssueAborted{};
            if (byAmount)
                F(h, "data")->setAsDate(c.d2);
            F(h, "mag2")->setAsString(c.shop);
            h.post();
            // A refused step shows in this flag and does not throw, so every append and post here
            // is followed by the check. Without it the code would go on with a row that was not
            // accepted.
            if (h.lastOperationAborted())
                throw IssueAborted{};
            m_sales.Qizapdate();
            data::MemTable& w = m_goods.Mvlezizlez;
            for (w.first(); !w.eof(); w.next()) {
                const QString itemno = data::text(w, "itemno");
                const Currency kol0 = data::amount(w, "ksaldo");
                if (progress)
                    progress(source + u' ' + itemno);
                lines.append();
                if (lines.lastOperationAborted())
                    throw IssueAborted{};
                {
                    // The item number is set with no column selected, and the scope ends that
                    // selection before the next one begins.
                    data::FieldSelection none(lines, {});
                    F(lines, "itemno")->setAsString(itemno);
                }
                if (byAmount) {
                    // As typed into the amount with VAT: the prices follow
                    // from it; the shop books the line at that price.
                    data::FieldSelection amountColumn(lines, QStringLiteral("iznos02"));
                    // The quantity goes in before the amount, because the price is worked out from
                    // both; cena02 is read back only after that. The price written to cena_m2
                    // survives because fillNegativeStock keeps flagimport set for the whole of
                    // this call.
                    F(lines, "kol0")->setAsCurrency(kol0);
                    F(lines, "iznos02")->setAsCurrency(data::amount(w, "saldo"));
                    const Currency cena02 = F(lines, "cena02")->asCurrency();
                    F(lines, "staracena")->setAsCurrency(cena02);
                    F(lines, "cena_m2")->setAsCurrency(cena02);
                } else {
                    data::FieldSelection quantityColumn(lines, QStringLiteral("kol0"));
                    // Only the quantity is taken from the work row; its price and amount are zero
                    // in this mode and are not read.
                    F(lines, "kol0")->setAsCurrency(kol0);
                }
                lines.post();
                if (lines.lastOperationAborted())
                    throw IssueAborted{};
            }
            m_sales.applyIssueLines();
            m_sales.izlez_total();
            m_sales.Qizapdate();
            // Without a receipt sheet the whole issue is given up, including the lines already
            // applied.
            if (m_sales.nextReceiptSheet() == 0)
                throw IssueAborted{};
            out.formed << text(h, "dokbroj1");
        });
    } catch (const IssueAborted& a) {
        // The rollback undoes the database, but the datasets still reflect the failed attempt and
        // have to be restored too. The outcome is built anew, so no rolled back document number is
        // reported.
        m_sales.restoreIssueAfterRollback();
        return {a.message, {}};
    } catch (...) {
        m_sales.restoreIssueAfterRollback();
        throw;
    }
    m_goods.sredi_nesred();
    // The issue is already committed here, so a message can come together with a formed document;
    // callers must look at out.formed to tell success from refusal.
    out.message = m_sales.totalsCheck();
    return out;
}

} // namespace kovra::retail
