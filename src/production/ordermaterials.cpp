/*
 * Fills a work order with material and labour lines and works out how far its materials are
 * issued, reserved, ordered and in stock. The operations that change an order run in one
 * transaction and call guardOrder before they write. New lines go through WorkOrders, while the
 * coverage figures are updated directly in rn_sostav and the order's totals recalculated
 * afterwards. Reservations and purchase orders share writeDocuments, which refreshes, asks a plan
 * about the lines, adds the document lines and refreshes again.
 */
#include "production/ordermaterials.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "goods/numbering.h"
#include "goods/reports/valuation_pairs.h"
#include "production/orderwrites.h"
#include "production/rules.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <optional>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

// Keeps the bound value a Currency inside the variant, so no rounding through double happens on
// the way to the statement.
QVariant amount(Currency c) { return QVariant::fromValue(c); }

// The separator character keeps the parts apart: without it "ab" with "c" and "a" with "bc" would
// give the same key.
QString key(const QString& a, const QString& b) { return a + u'\x1f' + b; }

// What was issued, reserved and ordered for one order code.
struct Covered {
    // In an issue line itemno2 and verz name the product it was issued for and itemno the
    // material; in rn_sostav itemno2 is the material. The two must not be mixed up when they are
    // compared.
    struct Issued {
        QString itemno2, verz, itemno, mag;
        Currency kol, value;
    };
    QList<Issued> issued;               // in group order
    QHash<QString, Currency> reserved;  // material and warehouse
    QHash<QString, Currency> ordered;   // material
};

// Sums the issue lines per product, version, material and warehouse. Zero lines are left out
// before grouping, but lines of 5 and -5 still form a group of 0, so a caller that divides by kol
// has to check it.
QList<Covered::Issued> issuedGroups(Connection& c, const QString& kcg, const QString& code)
{
    QList<Covered::Issued> out;
    auto rs = c.query(Sql("select l.itemno2, l.verz, l.itemno, l.mag, sum(l.kol0), sum(l.pobaruva_m1)"
                          " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                          " where (h.kcg=?) and (h.dok in ('trbp','ii')) and (h.orderno=?) and (l.kol0<>0)"
                          " group by l.itemno2, l.verz, l.itemno, l.mag order by l.itemno2, l.verz, l.itemno, l.mag",
                          {kcg, code}));
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.amount(4), rs.amount(5)});
    return out;
}

Covered coveredFor(Connection& c, const QString& kcg, const QString& code)
{
    Covered out;
    out.issued = issuedGroups(c, kcg, code);
    {
        // A reservation counts while its header has rezerv 1; one with the flag cleared no longer
        // covers the order.
        auto rs = c.query(Sql("select l.itemno, l.mag, sum(l.kol0) from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                              " where (h.kcg=?) and (h.dok='rez') and (h.orderno=?) and (h.rezerv=1)"
                              " group by l.itemno, l.mag",
                              {kcg, code}));
        while (rs.next())
            out.reserved.insert(key(rs.text(0), rs.text(1)), rs.amount(2));
    }
    // Purchase orders are summed per material without the warehouse, so two lines of one material
    // in different warehouses both see the full ordered quantity.
    auto rs = c.query(Sql("select l.itemno, sum(l.kol0) from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                          " where (h.kcg=?) and (h.dok='pord') and (h.orderno=?) group by l.itemno",
                          {kcg, code}));
    while (rs.next())
        out.ordered.insert(rs.text(0), rs.amount(1));
    return out;
}

// A new reservation or purchase order, or the order's existing one of this
// warehouse (reservations) or supplier (purchase orders).
struct Target {
    QString dok;
    QString code;
    QString mag;
    int firma = 0;   // purchase orders: the supplier
};

// Returns the lowest-numbered matching document when there is one, and otherwise claims a number
// and inserts a header. Callers get a dokbroj1 they can add lines to in both cases.
QString documentFor(Connection& c, goods::Documents& docs, const data::Session& s, const Target& t,
                    const CurrencyMark& mark)
{
    const QString kcg = s.kcg();
    {
        // A purchase order is matched by supplier whatever its warehouse, so the document found
        // may have another mag than t.mag; writeDocuments therefore reads the warehouse back from
        // the header.
        auto rs = t.dok == u"rez"
                      ? c.query(Sql("select dokbroj1 from dok1 where (kcg=?) and (dok=?) and (orderno=?) and (mag=?)"
                                    " order by broj limit 1",
                                    {kcg, t.dok, t.code, t.mag}))
                      : c.query(Sql("select dokbroj1 from dok1 where (kcg=?) and (dok=?) and (orderno=?) and (firma=?)"
                                    " order by broj limit 1",
                                    {kcg, t.dok, t.code, t.firma}));
        if (rs.next())
            return rs.text(0);
    }
    // Numbers run per year and kind across the warehouses. With no document yet ifnull gives 0, so
    // the first number asked for is 1.
    const qint64 last =
        c.scalar(Sql("select ifnull(max(broj),0) from dok1 where (kcg=?) and (dok=?) and (dokbroj1>'')", {kcg, t.dok}))
            .toLongLong();
    // The key and the header use claim.broj and not last + 1, because the claim has the last word
    // on the number.
    const goods::NumberClaim claim = goods::claimKindNumber(c, kcg, t.dok, last + 1, true);
    const QString dokbroj1 = goods::dokbroj1(kcg, t.mag, t.dok, claim.broj);
    const QString znak =
        c.scalar(Sql("select znak from mag where (cmag=?)", {goods::cmag(s.knig, s.client, t.mag)})).toString();
    const QDateTime now = QDateTime::currentDateTime();
    // The flag rezerv 1 is what coveredFor filters on: without it the next refresh would not count
    // the new reservation. A reservation has firma 0 and therefore an empty cfirma.
    docs.insertHeader({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"kcg", kcg}, {"mag", t.mag},
                       {"cmag", goods::cmag(s.knig, s.client, t.mag)}, {"dok", t.dok}, {"broj", claim.broj},
                       {"dokbroj1", dokbroj1}, {"cbroj", goods::cbroj(claim.broj, goods::cg2(s.godina), znak)},
                       {"data", now.date()}, {"valuta2", now.date()}, {"vreme", now}, {"user_id", s.userId},
                       {"kmc_id", s.userId}, {"firma", t.firma}, {"cfirma", t.firma ? s.cfirma(t.firma) : QString()},
                       {"svaluta", mark.svaluta}, {"symbol", mark.symbol}, {"orderno", t.code},
                       {"rezerv", t.dok == u"rez" ? 1 : 0}, {"dval", 0}});
    return dokbroj1;
}

bool documentHasItem(Connection& c, const QString& dokbroj1, const QString& itemno)
{
    return c.scalar(Sql("select count(*) from dok2 where (dokbroj1=?) and (itemno=?)", {dokbroj1, itemno})).toInt() > 0;
}

} // namespace

// What the operations need from the order's row. The code is the result of goodsCode, so it can
// differ from the order's own orderno and is the value to compare with goods documents.
struct OrderMaterials::Order {
    QString itemno, verz, code;
    Currency plankol;
};

OrderMaterials::OrderMaterials(Connection& conn, const data::Session& session, const ChangeSwitches& switches)
    : m_conn(conn), m_session(session), m_switches(switches)
{
}

QString OrderMaterials::goodsCode(const QString& orderno, const QString& orderno2)
{
    return orderno2.isEmpty() ? orderno : orderno2;
}

// Built on the connection of the running transaction, so that the lines it saves belong to the
// same unit as the reads around them.
WorkOrders OrderMaterials::orders(Connection& c) { return WorkOrders(c, m_session, m_switches); }

OrderMaterials::Order OrderMaterials::readOrder(Connection& c, const QString& corderno)
{
    auto rs = c.query(Sql("select itemno, verz, orderno, orderno2, plankol from rn_nalog where (corderno=?)", {corderno}));
    // Throwing here keeps callers from going on with an empty code, which would match goods
    // documents that carry no order number.
    if (!rs.next())
        throw OrderRefused(QStringLiteral("Нема таков работен налог: ") + corderno);
    return {rs.text(0), rs.text(1), goodsCode(rs.text(2), rs.text(3)), rs.amount(4)};
}

// Reads the bill's batch, then the materials the order already has, then the bill lines, and saves
// the new ones in a separate loop after the readers are closed.
QString OrderMaterials::fromBom(const QString& corderno)
{
    return data::runTransaction(m_conn, [&](Connection& c) -> QString {
        detail::guardOrder(c, m_session, m_switches, corderno);
        const Order o = readOrder(c, corderno);
        const QString citemno1 = m_session.citemno(o.itemno);
        // Optional, because no bill and a batch of 0 are different cases: the first ends with the
        // message, the second takes the bill quantities undivided.
        std::optional<Currency> batch;
        {
            auto rs = c.query(Sql("select kol1 from sostav1 where (citemno1=?) and (verz=?) order by idsostav1 limit 1",
                                  {citemno1, o.verz}));
            if (rs.next())
                batch = rs.amount(0);
        }
        if (o.itemno.isEmpty() || !batch)
            return QStringLiteral("Нема дефинирана составница за ") + o.itemno;
        QSet<QString> present;
        {
            auto rs = c.query(Sql("select itemno2 from rn_sostav where (corderno=?)", {corderno}));
            while (rs.next())
                present.insert(rs.text(0));
        }
        QList<MaterialLine> lines;
        {
            auto rs = c.query(Sql("select itemno2, kol2, rezerva, mag, cel from sostav2 where (citemno1=?) and (verz=?)"
                                  " order by idsostav2",
                                  {citemno1, o.verz}));
            while (rs.next()) {
                if (present.contains(rs.text(0)))
                    continue;
                // Adding the material here as well makes a later bill line of the same material a
                // duplicate, so the first one decides norm, reserve and warehouse.
                present.insert(rs.text(0));
                MaterialLine l;
                l.itemno2 = rs.text(0);
                // A bill quantity of 250 for a batch of 100 gives a norm of 2.5 per piece. A batch
                // of 0 or less leaves 250 and avoids the division.
                l.kol1 = *batch > Currency() ? rs.amount(1) / *batch : rs.amount(1);
                l.rezerva = rs.amount(2);
                l.mag = rs.text(3);
                l.cel = rs.value(4).toInt() == 1;
                lines.append(l);
            }
        }
        WorkOrders w = orders(c);
        for (const MaterialLine& l : lines)
            w.saveMaterial(corderno, l);
        return {};
    });
}

// Turns the issued groups into order lines. Each group is saved through WorkOrders first, which
// yields the line's id, and then its quantity, value and status are overwritten with the issued
// figures.
int OrderMaterials::fromRequisitions(const QString& corderno)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        const Order o = readOrder(c, corderno);
        WorkOrders w = orders(c);
        int written = 0;
        for (const Covered::Issued& g : issuedGroups(c, m_session.kcg(), o.code)) {
            // Groups issued for another product or version of the same order code are passed over.
            // A quantity of 0 is skipped too, since the price below divides by it.
            if (g.itemno2 != o.itemno || g.verz != o.verz || g.kol == Currency())
                continue;
            MaterialLine l;
            l.itemno2 = g.itemno;
            l.mag = g.mag;
            l.rezerva = Currency();
            {
                // Loads the stored settings of an existing line into l, so the save is handed
                // those and not defaults. When no row is found, l stands for a new line. If
                // several match, the lowest red is used.
                auto rs = c.query(Sql("select idrn_sostav, kol1, rezerva, cel, fiks, vleguva, vodezeni, trebuvano"
                                      " from rn_sostav where (corderno=?) and (itemno2=?) and (mag=?)"
                                      " order by red limit 1",
                                      {corderno, g.itemno, g.mag}));
                if (rs.next()) {
                    l.id = rs.value(0).toLongLong();
                    l.kol1 = rs.amount(1);
                    l.rezerva = rs.amount(2);
                    l.cel = rs.value(3).toInt() == 1;
                    l.fiks = rs.value(4).toInt() == 1;
                    l.vleguva = rs.value(5).toInt();
                    l.vodezeni = rs.text(6);
                    l.trebuvano = rs.amount(7);
                }
            }
            // With 200 issued for 50 planned pieces the norm becomes 4. The check also prevents a
            // division by zero.
            if (o.plankol != Currency())
                l.kol1 = g.kol / o.plankol;
            // The average price of the group: an issue value of 1000 for 200 units gives 5.
            const Currency cena = g.value / g.kol;
            l.cena = cena;
            const qint64 id = w.saveMaterial(corderno, l);
            // The issued quantity stands, whatever the norm would give.
            Currency zaliha, trebuvano;
            {
                // Read again after the save, because the status depends on the stock and issued
                // quantity now stored in the line, which may have just been made.
                auto rs = c.query(Sql("select zaliha, trebuvano from rn_sostav where (idrn_sostav=?)", {id}));
                rs.next();
                zaliha = rs.amount(0);
                trebuvano = rs.amount(1);
            }
            // Quantity, value and status are written together from the same g.kol, so the three
            // agree with each other.
            c.exec(Sql("update rn_sostav set kol=?, iznos=?, status=? where (idrn_sostav=?)",
                       {amount(g.kol), amount(materialValue(g.kol, cena)),
                        coverageStatus(g.kol, zaliha, trebuvano), id}));
            ++written;
        }
        // The updates above bypass WorkOrders, so the totals have to be worked out after the last
        // of them. Without a written line nothing has changed.
        if (written > 0)
            detail::materialTotals(c, corderno);
        return written;
    });
}

bool OrderMaterials::addItem(const QString& corderno, const QString& itemno, qint64 intoLine)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // The duplicate check and the save use the same converted and trimmed code; comparing the
        // text as typed could miss a line that is already there.
        const QString code = core::mb_en2(itemno).trimmed();
        if (c.scalar(Sql("select count(*) from rn_sostav where (corderno=?) and (itemno2=?)", {corderno, code})).toInt()
            > 0)
            return false;
        MaterialLine l;
        l.id = intoLine;
        l.itemno2 = code;
        if (intoLine != 0) {
            // Exchanging the item of a line keeps its warehouse, norm and reserve. The order key
            // in the condition keeps values of another order's line from being taken over.
            auto rs = c.query(Sql("select mag, kol1, rezerva from rn_sostav where (idrn_sostav=?) and (corderno=?)",
                                  {intoLine, corderno}));
            if (rs.next()) {
                l.mag = rs.text(0);
                l.kol1 = rs.amount(1);
                l.rezerva = rs.amount(2);
            }
        }
        orders(c).saveMaterial(corderno, l);
        return true;
    });
}

int OrderMaterials::addLabour(const QString& corderno, const QStringList& codes)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        QSet<QString> present;
        {
            auto rs = c.query(Sql("select kod from rn_raka where (corderno=?)", {corderno}));
            while (rs.next())
                present.insert(rs.text(0));
        }
        WorkOrders w = orders(c);
        int added = 0;
        for (const QString& typed : codes) {
            // Typed codes are converted before the comparison with the stored ones, and those that
            // end up empty are ignored.
            const QString kod = core::mb_en2(typed).trimmed();
            if (kod.isEmpty() || present.contains(kod))
                continue;
            // Also remembers codes added in this run, so one that appears twice in the list gives
            // one line and is counted once.
            present.insert(kod);
            w.saveLabour(corderno, {0, kod, {}});
            ++added;
        }
        return added;
    });
}

void OrderMaterials::refresh(const QString& corderno, const LineProgress& progress)
{
    data::runTransaction(m_conn, [&](Connection& c) { refreshIn(c, corderno, progress); });
}

// The refresh without a transaction of its own, so that writeDocuments can run it twice inside its
// unit. It collects documents, lines and prices first and then updates line by line.
void OrderMaterials::refreshIn(Connection& c, const QString& corderno, const LineProgress& progress)
{
    detail::guardOrder(c, m_session, m_switches, corderno);
    const Order o = readOrder(c, corderno);
    // Deleted before the lines are read, so empty lines take no part in the pricing, the progress
    // count or the totals.
    c.exec(Sql("delete from rn_sostav where (corderno=?) and (itemno2='')", {corderno}));
    const Covered covered = coveredFor(c, m_session.kcg(), o.code);
    QHash<QString, Currency> issued;
    for (const Covered::Issued& g : covered.issued) {
        const QString k = key(g.itemno, g.mag);
        // The first group of a material and warehouse, in the order of issuedGroups, sets the
        // issued quantity; groups of other products or versions that follow are not added.
        if (!issued.contains(k))
            issued.insert(k, g.kol);
    }
    struct Line {
        qint64 id;
        QString itemno2, mag;
        Currency kol1, rezerva, kol, cena, stock;
        bool cel;
    };
    // The order's row, locked by the guard, keeps its other writers waiting:
    // a plain read of the lines and the stock cache is enough.
    QList<Line> lines;
    {
        auto rs = c.query(Sql("select s.idrn_sostav, s.itemno2, s.mag, s.kol1, s.rezerva, s.kol, s.cena, s.cel,"
                              " (select coalesce(sum(z.kolicina),0) from zaliha z where z.kcgmi=s.kcgmi)"
                              " from rn_sostav s where (s.corderno=?) order by s.red, s.idrn_sostav",
                              {corderno}));
        // Column 8 is read before column 7 because Line has stock ahead of cel; the initializer
        // goes by member order, not by the select.
        while (rs.next())
            lines.append({rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.amount(3), rs.amount(4), rs.amount(5),
                          rs.amount(6), rs.amount(8), rs.value(7).toInt() == 1});
    }
    // Lines without a price take the warehouse price of today, all of them
    // in one statement, or in four read at once for a long list. Those reads
    // see only committed documents; this unit writes no receipt, issue or
    // transfer before them (reservations and purchase orders carry no value).
    goods::PricePoint today;
    today.data = QDate::currentDate();
    today.iddok1 = 1000000000;
    today.iddok2 = 1000000000;
    QList<goods::StockPair> unpriced;
    // A price already in the line is kept, so a refresh does not revalue lines that were priced
    // earlier or from requisitions.
    for (const Line& l : lines)
        if (l.cena == Currency())
            unpriced.append(goods::StockPair{l.mag, l.itemno2});
    constexpr qsizetype LongList = 200;
    const QHash<QString, goods::PurchasePrice> prices =
        goods::nab_cenaOfPairs(c, m_session, today, unpriced, unpriced.size() >= LongList ? 4 : 1);
    int done = 0;
    for (const Line& l : lines) {
        // A line without a positive norm keeps its stored quantity, for example one entered
        // directly. Otherwise the quantity follows from planned pieces, norm and reserve.
        Currency kol = l.kol;
        if (l.kol1 > Currency())
            kol = coverageQuantity(o.plankol, l.kol1, l.rezerva, false);
        if (l.cel)
            kol = wholeUnits(kol);
        // A key missing from these hashes gives a zero Currency, so a document that is gone also
        // resets its figure in the line.
        const Currency trebuvano = issued.value(key(l.itemno2, l.mag));
        const Currency rezerv = covered.reserved.value(key(l.itemno2, l.mag));
        const Currency poracano = covered.ordered.value(l.itemno2);
        const Currency cena = l.cena == Currency() ? prices.value(goods::StockPair{l.mag, l.itemno2}.key()).cena : l.cena;
        // Negative stock covers nothing and is stored as 0: a balance of -3 must not raise the
        // shortage above the need itself.
        const Currency zaliha = std::max(Currency(), l.stock);
        c.exec(Sql("update rn_sostav set kol=?, trebuvano=?, rezerv=?, poracano=?, cena=?, iznos=?, zaliha=?, status=?,"
                   " kcgmi=? where (idrn_sostav=?)",
                   {amount(kol), amount(trebuvano), amount(rezerv), amount(poracano), amount(cena),
                    amount(materialValue(kol, cena)), amount(zaliha), coverageStatus(kol, zaliha, trebuvano),
                    m_session.kcgmi(l.mag, l.itemno2), l.id}));
        ++done;
        // Reports every 50 lines and at the end: 120 lines give calls at 50, 100 and 120. An order
        // without lines gives none.
        if (progress && (done % 50 == 0 || done == lines.size()))
            progress(done, int(lines.size()));
    }
    detail::materialTotals(c, corderno);
}

namespace {

data::WriteRule offersRule(const data::Session& s)
{
    return data::WriteRule(s, goods::documentRight(goods::GuardedTab::Offers), data::WriteScope::Year);
}

} // namespace

struct OrderMaterials::CoverLine {
    QString itemno2, mag, opis;
    Currency kol, trebuvano, zaliha, rezerv, poracano;
};

// Reads the figures the refresh has just stored in the same transaction, and returns them as a
// full list so that writing documents does not overlap with the open result.
QList<OrderMaterials::CoverLine> OrderMaterials::coverLines(Connection& c, const QString& corderno)
{
    QList<CoverLine> out;
    auto rs = c.query(Sql("select itemno2, mag, opis_item, kol, trebuvano, zaliha, rezerv, poracano from rn_sostav"
                          " where (corderno=?) order by red, idrn_sostav",
                          {corderno}));
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.amount(3), rs.amount(4), rs.amount(5), rs.amount(6),
                    rs.amount(7)});
    return out;
}

// What a plan decides about a line. A firma of 0 leaves documentFor to match by warehouse for
// reservations.
struct OrderMaterials::DocumentLine {
    int firma = 0;     // purchase orders: the supplier
    QString model1;    // the supplier's code of the item
    Currency kol0;
};

int OrderMaterials::writeDocuments(const QString& corderno, const QString& dok, const CurrencyMark& mark,
                                   const LinePlan& plan)
{
    // A named local lasts until the function returns and so spans the whole transaction; a
    // temporary would end with this statement.
    const MayChange lifted(m_switches);
    return data::runTransaction(m_conn, [&](Connection& c) {
        // The plans work on stored figures, so these must be current before any decision. This
        // call also runs the order guard for the unit.
        refreshIn(c, corderno, {});
        const Order o = readOrder(c, corderno);
        goods::Documents docs(c, offersRule(m_session));
        int written = 0;
        for (const CoverLine& l : coverLines(c, corderno)) {
            if (l.itemno2.isEmpty())
                continue;
            // The plan is asked before documentFor, so a line it skips does not leave an empty
            // document behind.
            const std::optional<DocumentLine> line = plan(c, l);
            if (!line)
                continue;
            const QString dokbroj1 = documentFor(c, docs, m_session, {dok, o.code, l.mag, line->firma}, mark);
            // The lines were read before the loop, so one material in two warehouses can ask the
            // same supplier twice. The second request finds the item in the document and is
            // dropped.
            if (documentHasItem(c, dokbroj1, l.itemno2))
                continue;
            const QString docMag = c.scalar(Sql("select mag from dok1 where (dokbroj1=?)", {dokbroj1})).toString();
            docs.addLine({{"knig", m_session.knig}, {"client", m_session.client}, {"godina", m_session.godina},
                          {"mag", docMag}, {"dok", dok}, {"dokbroj1", dokbroj1}, {"itemno", l.itemno2},
                          {"citemno", m_session.citemno(l.itemno2)}, {"opis", l.opis}, {"model1", line->model1},
                          {"kol0", line->kol0.toString(4)}});
            ++written;
        }
        // Brings the lines just written into rezerv and poracano, which is what makes the next run
        // skip them.
        refreshIn(c, corderno, {});
        return written;
    });
}

int OrderMaterials::reserve(const QString& corderno, const CurrencyMark& mark)
{
    return writeDocuments(corderno, QStringLiteral("rez"), mark,
                          [](Connection&, const CoverLine& l) -> std::optional<DocumentLine> {
                              const Currency q = reservable(l.kol, l.trebuvano, l.zaliha);
                              // Any reserved quantity excludes the line, even when it covers part
                              // of the need; an existing reservation is not topped up.
                              if (l.rezerv != Currency() || q <= Currency())
                                  return std::nullopt;
                              return DocumentLine{0, {}, q};
                          });
}

int OrderMaterials::orderFromSuppliers(const QString& corderno, const CurrencyMark& mark)
{
    return writeDocuments(
        corderno, QStringLiteral("pord"), mark, [this](Connection& c, const CoverLine& l) -> std::optional<DocumentLine> {
            // A need of 100 with 30 issued and 20 reserved leaves a shortage of 50. Free stock is
            // not deducted, so stock that should count has to be reserved first.
            const Currency shortage = std::max(Currency(), l.kol - l.trebuvano - l.rezerv);
            if (l.poracano != Currency() || shortage <= Currency())
                return std::nullopt;
            // The lowest red decides the supplier, and idsupply settles a tie, so repeated runs
            // choose the same one.
            auto rs = c.query(Sql("select firma, fcode, pe from supply where (citemno=?) order by red, idsupply limit 1",
                                  {m_session.citemno(l.itemno2)}));
            // An item without a usable supplier is passed over without stopping the others, and it
            // does not count as written.
            if (!rs.next() || rs.value(0).toInt() <= 0)
                return std::nullopt;
            return DocumentLine{rs.value(0).toInt(), rs.text(1), packedQuantity(shortage, rs.amount(2))};
        });
}

} // namespace kovra::production
