/*
 * Turns a client-year's stock rows into an opening stocktake document and can remove that document
 * again. carry and carryFrom differ in the source query, the dates and a flag, and both end in
 * write. There carriedLines sums and filters the rows, the checks and reads are done first, and
 * one transaction then creates the header, lines, serial and colour rows and totals. testValue
 * runs the same summing without writing. The stock places come back to the caller, who has to
 * refresh the stock cache.
 */
#include "books/openingstock.h"

#include "books/dm1_books.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/guards.h"
#include "goods/prices/documentpass.h"
#include "ledger/session.h"

#include <QHash>
#include <QSet>

namespace kovra::books {

using core::Currency;
using data::Sql;

const QString OpeningStock::Kind = QStringLiteral("popis");

namespace {

// The limit itself is excluded: a quantity of exactly 0.01 is dropped, 0.02 is carried.
const Currency kMinQuantity = Currency::fromString(QStringLiteral("0.01"));

Currency abs(Currency v) { return v < Currency() ? -v : v; }

// What a line needs of its item, read once per warehouse.
struct ItemData {
    // VAT rate in percent, 0 for an item without a matching tariff.
    Currency ddvp;
};

} // namespace

// Only neighbouring rows are summed, so the input must be ordered by item, and by lot when byLot
// is set; an item split by another one would give two lines. Example: rows of 3 pieces worth 100
// and 2 pieces worth 50 become one line of 5 pieces, value 150, price 30.
std::vector<CarriedLine> carriedLines(const std::vector<StockRow>& rows, bool byLot, bool nonZero)
{
    std::vector<CarriedLine> out;
    size_t i = 0;
    while (i < rows.size()) {
        const StockRow& first = rows[i];
        CarriedLine l;
        l.itemno = first.itemno;
        if (byLot) {
            l.lot = first.lot.trimmed();
            l.ec = first.ec;
        }
        bool service = first.usluga;
        Currency kol, saldo;
        for (; i < rows.size() && rows[i].itemno == l.itemno && (!byLot || rows[i].lot.trimmed() == l.lot); ++i) {
            kol = kol + rows[i].kol;
            saldo = saldo + rows[i].saldo;
            // One service row is enough to drop the whole group.
            service = service || rows[i].usluga;
        }
        l.kol = kol.roundTo(4);
        l.saldo = saldo.roundTo(4);
        // The zero test keeps the division defined. With nonZero a line may have quantity -2 and
        // value 100; its price of -50 is raised to 0 while quantity and value stay as summed.
        l.price = l.kol == Currency() ? Currency() : (l.saldo / l.kol).roundTo(4);
        if (l.price < Currency())
            l.price = Currency();
        const bool enough = nonZero ? abs(l.kol) > kMinQuantity : l.kol > kMinQuantity;
        if (enough && !l.itemno.trimmed().isEmpty() && !service)
            out.push_back(std::move(l));
    }
    return out;
}

QString outcomeMessage(const WarehouseResult& r)
{
    switch (r.outcome) {
    case StockOutcome::Exists:
        return QStringLiteral("Постои попис за ") + r.mag;
    case StockOutcome::NotDone:
        return r.mag + QStringLiteral(" пописот не е спроведен !");
    case StockOutcome::Written:
    case StockOutcome::NoStock:
        break;
    }
    return {};
}

OpeningStock::OpeningStock(Dm1Books& dm, const data::Session& session) : m_dm(dm), m_session(session) {}

// The column name is spliced into the SQL text, since a name cannot be bound as a parameter, so
// pass only fixed literals. A client without a row reads as 0, the same as a flag that is off.
int OpeningStock::clientFlag(const char* column) const
{
    return m_dm.connection()
        .scalar(Sql(QStringLiteral("select %1 from clients where (knig=?) and (client=?)").arg(QLatin1String(column)),
                    {m_session.knig, m_session.client}))
        .toInt();
}

namespace {

// Copies the result into plain rows and closes the query, which leaves the shared query object
// free for the next warehouse's parameters. Column positions are looked up once, before the loop.
std::vector<StockRow> rowsOf(data::Query& q)
{
    const int cItem = q.fieldByName(QStringLiteral("itemno"))->index(),
              cLot = q.fieldByName(QStringLiteral("lot"))->index(), cEc = q.fieldByName(QStringLiteral("ec"))->index(),
              cUsl = q.fieldByName(QStringLiteral("usluga"))->index(),
              cKol = q.fieldByName(QStringLiteral("kol"))->index(),
              cSaldo = q.fieldByName(QStringLiteral("saldo"))->index();
    std::vector<StockRow> rows(size_t(q.rowCount()));
    for (int r = 0; r < q.rowCount(); ++r) {
        StockRow& s = rows[size_t(r)];
        s.itemno = q.valueAt(r, cItem).toString();
        s.lot = q.valueAt(r, cLot).toString();
        s.ec = q.valueAt(r, cEc).toString();
        s.usluga = q.valueAt(r, cUsl).toInt() == 1;
        s.kol = q.currencyAt(r, cKol);
        s.saldo = q.currencyAt(r, cSaldo);
    }
    q.close();
    return rows;
}

} // namespace

std::vector<StockRow> OpeningStock::lastYearStock(const QString& mag)
{
    data::Query& q = m_dm.Qzaliha2;
    // The order has to be chosen before the query is opened; carriedLines relies on the order in
    // which the rows arrive.
    m_dm.setStockOrder(clientFlag("rediabc") == 1);
    q.setParam(QStringLiteral("kcg"), sourceKcg());
    q.setParam(QStringLiteral("mag"), mag);
    q.open();
    return rowsOf(q);
}

Currency OpeningStock::testValue(const QString& mag, const StockOptions& o, bool* hasStock)
{
    const goods::WarehouseInfo w = goods::warehouseInfo(m_dm.connection(), m_session, mag);
    const std::vector<StockRow> rows = lastYearStock(mag);
    // Tells of raw rows, before filtering: it can be true while the returned value is 0 because no
    // line passed the quantity test.
    if (hasStock)
        *hasStock = !rows.empty();
    Currency sum;
    for (const CarriedLine& l : carriedLines(rows, w.f_lot == 1, o.nonZero))
        sum = sum + l.saldo;
    return sum;
}

WarehouseResult OpeningStock::carry(const QString& mag, const StockOptions& o)
{
    // For business year 2024 this reads the stock of client-year 2023, takes serial numbers from 1
    // January 2023 and dates the document 1 January 2024.
    return write(mag, openingDate(), sourceKcg(), QDate(m_session.godina - 1, 1, 1), lastYearStock(mag), o, false);
}

WarehouseResult OpeningStock::carryFrom(const QString& sourceKcg, const QDate& date, const QString& mag,
                                        const StockOptions& o)
{
    // The parameter sourceKcg hides the method of the same name, so the client-year comes from the
    // caller here. The serial period starts on 1 January of the transition date's year.
    data::Query& q = m_dm.Qzaliha2a;
    q.close();
    q.setParam(QStringLiteral("kcg"), sourceKcg);
    q.setParam(QStringLiteral("mag"), mag);
    q.setParam(QStringLiteral("data"), date);
    q.open();
    return write(mag, date, sourceKcg, QDate(date.year(), 1, 1), rowsOf(q), o, true);
}

WarehouseResult OpeningStock::write(const QString& mag, const QDate& date, const QString& sourceKcg, const QDate& d1,
                                    std::vector<StockRow> rows, const StockOptions& o, bool bankruptcy)
{
    WarehouseResult r;
    r.mag = mag;
    data::Connection& conn = m_dm.connection();
    const data::Session& s = m_session;
    const goods::WarehouseInfo w = goods::warehouseInfo(conn, s, mag);
    const std::vector<CarriedLine> lines = carriedLines(rows, w.f_lot == 1, o.nonZero);
    // The order of the tests decides the outcome reported: no stock rows gives NoStock even when
    // the warehouse is unknown, and a missing warehouse or kind is reported before an existing
    // stocktake.
    if (rows.empty())
        return r;
    const goods::AllowedKind kind = goods::allowedKind(conn, s, mag, Kind);
    if (!w.found || !kind.allowed) {
        r.outcome = StockOutcome::NotDone;
        return r;
    }
    if (conn.scalar(Sql("select iddok1 from dok1 where dokbroj1=?", {goods::dokbroj1(s.kcg(), mag, Kind, 1)}))
            .isValid()) {
        r.outcome = StockOutcome::Exists;
        return r;
    }

    // Read before the transaction: the items, the serial numbers and the
    // colour rows the stocktake takes over.
    QHash<QString, ItemData> items;
    {
        auto q = conn.query(Sql("select p.itemno, coalesce(t.ddvp,0) from parts p"
                                " left join ddvtarifi t on (t.ddvt=p.ddvt) where p.citemno like ?",
                                {s.kn_pgr() + QStringLiteral("#%")}));
        while (q.next())
            items.insert(q.text(0), {Currency::fromString(q.text(1))});
    }
    const bool vatFree = clientFlag("neddv") == 1;
    const bool shop = w.vid == u"P";
    // Three conditions together: a warehouse of kind P, a code starting with P, and the option. A
    // shop that fails one of the last two keeps last year's price and value.
    const bool retail = shop && mag.startsWith(u'P') && o.retailPrices;
    QHash<QString, Currency> retailPrice;
    if (retail) {
        QSet<QString> seen;
        for (const CarriedLine& l : lines)
            if (!seen.contains(l.itemno)) {
                seen.insert(l.itemno);
                // An item without a price in the warehouse's price group gets 0. The price is read
                // once per item, though the item may have a line for each of several lots.
                retailPrice.insert(l.itemno, goods::groupPrice(conn, s.citemno(l.itemno), w.cgrupa).value_or(Currency()));
            }
    }
    // The last day of the serial balances: the transition date, or 31 December of the year before
    // the session's.
    const QDate d2 = bankruptcy ? date : QDate(s.godina - 1, 12, 31);
    std::vector<std::vector<std::pair<QString, Currency>>> serialsOf(lines.size());
    if (serials && clientFlag("ima_sb") == 1)
        for (size_t i = 0; i < lines.size(); ++i)
            for (const auto& sn : serials(sourceKcg, lines[i].itemno, mag, d1, d2))
                if (bankruptcy ? sn.second.roundToUnits() > 0 : sn.second > Currency())
                    serialsOf[i].push_back(sn);
    // One colour of an item with its sixteen size quantities. The line is an index into lines,
    // because the row ids exist only after the lines are written.
    struct ColourRow {
        size_t line;
        QString icolor;
        QVariantList k;
    };
    std::vector<ColourRow> colours;
    if (!bankruptcy && clientFlag("colorsize") == 1) {
        QSet<QString> seen;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Colour rows are stored per item, not per lot, so they hang on the item's first line;
            // a second lot must not bring them again.
            if (seen.contains(lines[i].itemno))
                continue;
            seen.insert(lines[i].itemno);
            auto q = conn.query(Sql("select icolor, k1,k2,k3,k4,k5,k6,k7,k8,k9,k10,k11,k12,k13,k14,k15,k16 from zaliha_cs"
                                    " where (knig=?) and (client=?) and (godina=?) and (mag=?) and (itemno=?)"
                                    " and (icolor>'') order by icolor",
                                    {s.knig, s.client, s.godina - 1, mag, lines[i].itemno}));
            while (q.next()) {
                ColourRow c{i, q.text(0), {}};
                for (int k = 1; k <= 16; ++k)
                    c.k << q.value(k).toInt();
                colours.push_back(std::move(c));
            }
        }
    }

    const goods::NewHeader h = goods::newHeader(s, w, Kind, kind, QDateTime(date, QTime(0, 0)), date);

    data::runTransaction(conn, [&](data::Connection& c) {
        // The result lives outside the transaction block, so outcome and places are reset here,
        // and a block that is run again would not add to earlier places.
        r.outcome = StockOutcome::NoStock;
        r.places.clear();
        const goods::CreatedHeader created =
            goods::Documents(c, goods::documentRule(s, goods::GuardedTab::Incoming, QString(), false)).create(h, 1, false);
        // The existence test above ran outside the transaction, so another user may have written
        // the stocktake since. Creation then reports false, and the block ends before any line is
        // added.
        if (!created.created) {
            r.outcome = StockOutcome::Exists;
            return;
        }
        r.dokbroj1 = created.dokbroj1;
        if (!bankruptcy)
            ledger::logActivity(c, s, QStringLiteral("Godisen prenos"), QStringLiteral("Materijalno, ") + mag);
        const goods::StoredDocument d = goods::storedDocument(c, created.dokbroj1);
        // The line rule needs the document's key, which is known only once the header has been
        // created.
        goods::Documents docs(c, goods::incomingRule(s, created.dokbroj1));

        std::vector<goods::Columns> rowsToAdd;
        rowsToAdd.reserve(lines.size());
        const Currency hundred = Currency::fromUnits(100);
        for (const CarriedLine& l : lines) {
            if (status)
                status(mag + u' ' + l.itemno);
            const ItemData item = items.value(l.itemno);
            const Currency ddvp = vatFree ? Currency() : item.ddvp;
            goods::PriceLine p;
            p.kol0 = l.kol;
            p.ddvp = ddvp;
            // Shop prices include VAT and the net amount is taken out of them. With retail price
            // 118, quantity 2 and a rate of 18, iznos3 and iznos02 are 236, iznos01 is 236 * 100 /
            // 118 = 200 and cena01 is 100. Last year's value plays no part in this case.
            if (retail) {
                p.cena3 = retailPrice.value(l.itemno);
                p.iznos3 = (p.kol0 * p.cena3).roundTo(4);
                p.iznos02 = p.iznos3;
                p.iznos01 = goods::scaled(p.iznos02, hundred, hundred + ddvp);
                p.cena02 = p.cena3;
                p.cena01 = goods::scaled(p.cena02, hundred, hundred + ddvp);
            } else if (shop) {
                // Here last year's value is kept as it is and counts as including VAT. The net
                // price is derived from the net amount and not from the rounded price, so price
                // and amount agree up to the rounding to four decimals.
                p.cena3 = l.price;
                p.cena02 = l.price;
                p.iznos3 = l.saldo;
                p.iznos02 = l.saldo;
                p.iznos01 = goods::scaled(p.iznos02, hundred, hundred + ddvp);
                p.cena01 = p.kol0 == Currency() ? Currency() : (p.iznos01 / p.kol0).roundTo(4);
            } else {
                // Other warehouses carry price and value unchanged, with no VAT taken out.
                p.cena01 = l.price;
                p.iznos01 = l.saldo;
            }
            goods::Columns row = goods::savedColumns(s, d, w.vid, l.itemno, p, ddvp);
            row.emplace_back("lot", l.lot);
            row.emplace_back("ec", l.ec);
            rowsToAdd.push_back(std::move(row));
        }
        // The ids are used below by line index, so they must come back in the order of rowsToAdd,
        // which is that of lines.
        const std::vector<qint64> ids = docs.addLines(rowsToAdd);
        if (linesWritten)
            linesWritten(mag, int(ids.size()));

        // Serial numbers and colour rows hang on the line: under the
        // document's rule, in the unit that wrote it.
        bool detailsGuarded = false;
        // Runs the document's write guard once, before the first serial or colour row, and not at
        // all when there are none.
        auto guardDetails = [&] {
            if (!detailsGuarded)
                goods::guardDocumentWrite(c, docs.rule(), created.dokbroj1);
            detailsGuarded = true;
        };
        for (size_t i = 0; i < lines.size(); ++i)
            for (const auto& [sbroj, kol] : serialsOf[i]) {
                guardDetails();
                // A bankruptcy transfer writes one piece per serial number whatever its balance;
                // the year-end transfer writes the balance rounded to whole units.
                c.exec(data::insertRow(QStringLiteral("sbroevi"),
                                       {QStringLiteral("dokbroj1"), QStringLiteral("iddok2"), QStringLiteral("sbroj"),
                                        QStringLiteral("csbroj"), QStringLiteral("citemno"), QStringLiteral("klasa"),
                                        QStringLiteral("kolvl"), QStringLiteral("sbv"), QStringLiteral("sbi")},
                                       {created.dokbroj1, ids[i], sbroj, s.kn_cli() + u'#' + sbroj,
                                        s.citemno(lines[i].itemno), 1, bankruptcy ? 1 : kol.roundToUnits(), 1, 0}));
            }
        for (const ColourRow& cr : colours) {
            guardDetails();
            QStringList cols{QStringLiteral("dokbroj1"), QStringLiteral("iddok2"), QStringLiteral("citemno"),
                             QStringLiteral("vi"), QStringLiteral("icolor")};
            QVariantList values{created.dokbroj1, ids[cr.line], s.citemno(lines[cr.line].itemno), 1, cr.icolor};
            for (int k = 1; k <= 16; ++k)
                cols << QStringLiteral("k%1").arg(k);
            values += cr.k;
            c.exec(data::insertRow(QStringLiteral("sizeskol"), cols, values));
        }
        // The totals follow the lines and details they depend on. The reported value is then read
        // back from the stored lines, with 0 when there are none.
        goods::writeIncomingTotals(c, docs, d);
        r.lines = int(ids.size());
        r.value = Currency::fromString(
            c.scalar(Sql("select coalesce(sum(dolguva_m1-pobaruva_m1),0) from dok2 where dokbroj1=?", {created.dokbroj1}))
                .toString());
        // One place per line, so an item with several lots is listed more than once.
        for (const CarriedLine& l : lines)
            r.places.push_back({mag, l.itemno});
        r.outcome = StockOutcome::Written;
    });
    if (status)
        status(QString());
    return r;
}

std::vector<goods::StockPlace> OpeningStock::remove(const QString& mag, bool& found)
{
    // Only stocktake number 1 of the warehouse is looked up. When it is missing, found is false,
    // the list is empty and nothing is logged; otherwise the log row and the removal share one
    // transaction, so neither is kept without the other.
    const QString key = goods::dokbroj1(m_session.kcg(), mag, Kind, 1);
    found = false;
    return data::runTransaction(m_dm.connection(), [&](data::Connection& c) {
        const QVariant id = c.scalar(Sql("select iddok1 from dok1 where dokbroj1=?", {key}));
        found = id.isValid();
        if (!found)
            return std::vector<goods::StockPlace>();
        ledger::logActivity(c, m_session, QStringLiteral("Brisenje na POPIS"),
                            QStringLiteral("od godisen prenos ") + mag);
        return goods::Documents(c, goods::incomingRule(m_session, key)).remove(id.toLongLong(), key);
    });
}

} // namespace kovra::books
