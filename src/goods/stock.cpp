/*
 * Sums stock out of document lines and keeps the results in the tables zaliha (per warehouse and
 * item) and zaliha_cs (per colour and size). Touched pairs are first queued in the in-memory table
 * Mnesred by dodaj_nesred; sredi_nesred then works the queue off in batches, where rebuildPairs
 * locks the cached rows, sums the documents again and writes what differs. rebuildWarehouse does
 * this for a whole warehouse without the queue. Cached figures are recomputed from the documents,
 * not adjusted by a movement, so a repeated rebuild does no harm. The functions on poz1 and poz2
 * at the end read the documents directly and cache nothing.
 */
#include "goods/stock.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/transactionend.h"
#include "data/writestamps.h"
#include "goods/guards.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kovra::goods {

using core::Currency;
using data::Connection;
using data::FieldType;
using data::Sql;

namespace {

// The number of size columns, k1 to k16, read from sizeskol and zaliha_cs. It also bounds the
// arrays that hold them, where column k1 is element 0.
constexpr int Sizes = 16;


// Both halves of the stock rule for one item: lines of the warehouse's own
// receipts and issues, and issues that carry goods into it as their second
// warehouse. `first` and `second` are what each half sums.
QString stockUnion(const QString& first, const QString& second, const QString& from, const QString& also = {})
{
    // The four texts go in through one arg() call, so a percent mark inside an inserted text is
    // not taken for a place of its own. Both halves use the same named values, and `also` is
    // appended to each half, so a condition given there must hold for own lines and for transfers
    // in alike.
    return QStringLiteral("select %1 from %3 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2))%4"
                          " union all "
                          "select %2 from %3 where (l.itemno=:itemno) and (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2)%4")
        .arg(first, second, from, also);
}

const QString kLinesOfDocuments =
    QStringLiteral("dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)");
// The lines of chosen items, read through a key whichever side the server
// starts from: the items' lines (`dok2_stock`), or the lines of the headers
// it chose (`dok2_doc`). Left free, it at times read the year's headers and
// then every line of the table for each batch of them.
const QString kLinesOfItems = QStringLiteral("dok2 l force index (dok2_stock, dok2_doc) join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                             " join dok k on (k.dok=h.dok)");

// Repeats the pattern for every size, joined by commas: "sum(x.k%1)" gives
// "sum(x.k1),sum(x.k2),...,sum(x.k16)". arg() fills each %1 of the pattern, so "s.k%1*s.vi as k%1"
// gets the same number in both places.
QString sizeColumns(const QString& pattern)
{
    QStringList cols;
    for (int i = 1; i <= Sizes; ++i)
        cols << pattern.arg(i);
    return cols.join(u',');
}

} // namespace

// The date a stock figure carries when no movement gave it one. It is a valid date, so it is
// stored in zaliha.data as a value and not as null.
QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

// Upper-cased so that a pair as the caller wrote it meets the same pair as the server returned it:
// mag "a1" with item "x7" and mag "A1" with item "X7" both give "A1#X7". Results keyed this way
// must be looked up through key(), never by a text joined by hand.
QString StockPair::key() const
{
    return (mag + u'#' + itemno).toUpper();
}

namespace {

// Takes one member of every pair, each value once, in order of first appearance, for use in an SQL
// `in` list. Values that differ in case count as different here, which merely makes the list
// longer.
QVariantList distinct(const QList<StockPair>& pairs, QString StockPair::*member)
{
    QSet<QString> seen;
    QVariantList out;
    for (const StockPair& p : pairs)
        if (!seen.contains(p.*member)) {
            seen.insert(p.*member);
            out << p.*member;
        }
    return out;
}

} // namespace

// Filters items and warehouses by two separate lists, so the answer can hold more than was asked:
// for (A, 1) and (B, 2) it also sums (A, 2) and (B, 1) where they have lines. A pair without lines
// is absent from the answer, so callers look up by key and supply their own zero. With no pairs it
// returns before building a statement, as an empty `in` list would not be valid SQL.
QHash<QString, StockFigure> stockOfPairs(Connection& conn, const QString& kcg, const QList<StockPair>& pairs)
{
    QHash<QString, StockFigure> out;
    if (pairs.isEmpty())
        return out;
    // A transfer moves stock twice: its first warehouse takes the line's own quantity and value
    // columns, its second warehouse the columns ending in 2. The union takes its column names from
    // the first half, which is why the second needs no aliases.
    const QString parts = QStringLiteral(
        "select h.mag as mag, l.itemno as itemno, l.kol_vl-l.kol_iz as q, l.dolguva_m1-l.pobaruva_m1 as v, h.data as d"
        " from %1 where (l.itemno in (:items)) and (h.kcg=:kcg) and (h.mag in (:mags)) and (k.vid in (1,2))"
        " union all "
        "select h.mag2, l.itemno, l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2, h.data"
        " from %1 where (l.itemno in (:items)) and (h.kcg=:kcg) and (h.mag2 in (:mags)) and (k.vid=2)")
                              .arg(kLinesOfItems);
    auto rs = conn.query(Sql(QStringLiteral("select x.mag, x.itemno, cast(coalesce(sum(x.q),0) as decimal(18,4)),"
                                            " cast(coalesce(sum(x.v),0) as decimal(18,4)), max(x.d) from (")
                             + parts + QStringLiteral(") x group by x.mag, x.itemno"))
                             .bindList("items", distinct(pairs, &StockPair::itemno))
                             .bindList("mags", distinct(pairs, &StockPair::mag))
                             .bind("kcg", kcg));
    while (rs.next()) {
        StockFigure f;
        f.kolicina = rs.amount(2);
        f.iznos = rs.amount(3);
        // max() is null when none of the pair's lines has a header date; the figure then still
        // gets a valid date.
        f.data = rs.isNull(4) ? zeroDate() : rs.value(4).toDate();
        out.insert(StockPair{rs.text(0), rs.text(1)}.key(), f);
    }
    return out;
}

// The single-pair form of stockOfPairs. An item that never moved in the warehouse gives quantity
// 0, value 0 and the zero date.
StockFigure stockOf(Connection& conn, const QString& kcg, const QString& mag, const QString& itemno)
{
    const StockPair pair{mag, itemno};
    return stockOfPairs(conn, kcg, {pair}).value(pair.key(), StockFigure{Currency(), Currency(), zeroDate()});
}

// Sums kol0 of the lines whose header or document kind reserves, as long as valuta2 has not
// passed: a reservation dated today still counts, one dated yesterday does not. There is no second
// half as in the stock rule, so a reservation weighs on the header's first warehouse alone. Pairs
// without reservations are absent from the answer.
QHash<QString, Currency> reservedOfPairs(Connection& conn, const QString& kcg, const QList<StockPair>& pairs,
                                         const QDate& today)
{
    QHash<QString, Currency> out;
    if (pairs.isEmpty())
        return out;
    auto rs = conn.query(Sql(QStringLiteral("select h.mag, l.itemno, cast(coalesce(sum(l.kol0),0) as decimal(18,4)) from ")
                             + kLinesOfItems
                             + QStringLiteral(" where (l.itemno in (:items)) and (h.kcg=:kcg) and (h.mag in (:mags))"
                                              " and ((h.rezerv=1) or (k.rez=1)) and (h.valuta2>=:today)"
                                              " group by h.mag, l.itemno"))
                             .bindList("items", distinct(pairs, &StockPair::itemno))
                             .bindList("mags", distinct(pairs, &StockPair::mag))
                             .bind("kcg", kcg)
                             .bind("today", today));
    while (rs.next())
        out.insert(StockPair{rs.text(0), rs.text(1)}.key(), rs.amount(2));
    return out;
}

// ---------------------------------------------------------------- the cache

struct StockCache::Pair {
    QString kcg;
    int knig = 0;
    int client = 0;
    int godina = 0;
    int grupap = 0;
    QString mag;
    QString itemno;
    // Empty when the client keeps no colours and sizes or the item has no size kind; rebuildPairs
    // then leaves zaliha_cs alone for this pair.
    QString vidsize;
    // clients.rezerv = 1. When it is off, the rebuild writes 0 as the reserved quantity without
    // asking the documents.
    bool reservations = false;
};

StockCache::StockCache(Connection& conn) : m_conn(conn)
{
    // One row per pair waiting for a rebuild, with the whole scope it was queued under, since the
    // session may have moved to another client or year by the time of the rebuild. magitemno holds
    // mag, '#' and itemno: 8 + 1 + 20 = 29 characters at most, within its 30.
    Mnesred.setObjectName(QStringLiteral("Mnesred"));
    Mnesred.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    Mnesred.addFieldDef(QStringLiteral("mag"), FieldType::String, 8);
    Mnesred.addFieldDef(QStringLiteral("magitemno"), FieldType::String, 30);
    Mnesred.addFieldDef(QStringLiteral("vidsize"), FieldType::String, 5);
    Mnesred.addFieldDef(QStringLiteral("kcg"), FieldType::String, 45);
    Mnesred.addFieldDef(QStringLiteral("knig"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("client"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("godina"), FieldType::Integer);
    Mnesred.addFieldDef(QStringLiteral("grupap"), FieldType::Integer);
    Mnesred.createTable();
}

// Remembers clients.colorsize for the last client asked about, because queueing asks for every
// line. It is read again when the session's client changes or when the table clients has been
// written since the stamp.
bool StockCache::colourSizes(const data::Session& s)
{
    static const QStringList sources{QStringLiteral("clients")};
    const std::optional<KeptColourSizes>& k = m_colourSizes;
    if (!k || k->knig != s.knig || k->client != s.client || !data::writes::unchangedSince(k->stamp, sources)) {
        // Taken before the read: a write to clients that comes between the two leaves the kept
        // stamp behind, so the next call reads again. Taken afterwards, it would hide that write.
        const quint64 stamp = data::writes::current();
        const bool on =
            m_conn.scalar(Sql("select colorsize from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() == 1;
        m_colourSizes = KeptColourSizes{s.knig, s.client, stamp, on};
    }
    return m_colourSizes->on;
}

// Queues one pair for the next sredi_nesred and writes nothing to the database. A call with an
// empty warehouse or item, or with `dali` other than 1, does nothing. The item is put through
// mb_en2 first, and the duplicate check, the parts lookup and the stored row all use that form.
void StockCache::dodaj_nesred(const data::Session& s, const QString& mag, const QString& itemno, int dali)
{
    const QString item = core::mb_en2(itemno);
    if (mag.isEmpty() || item.isEmpty() || dali != 1)
        return;
    const QString key = mag + u'#' + item;
    const QString kcg = s.kcg();
    if (Mnesred.lookup(QStringLiteral("kcg;magitemno"), QVariantList{kcg, key}, QStringLiteral("kcg")).isValid())
        return;   // queued already (an exact match through the queue's key hash, the queue left where it is)
    QString vidsize;
    if (colourSizes(s))
        vidsize = m_conn
                      .scalar(Sql("select vidsize from parts where citemno=?",
                                  {s.citemno(item)}))
                      .toString();
    // The row starts after the lookups above, so a failing query leaves no half-filled row in the
    // queue.
    Mnesred.append();
    auto set = [this](const char* name, const QVariant& v) { Mnesred.fieldByName(QLatin1String(name))->setValue(v); };
    set("itemno", item);
    set("mag", mag);
    set("magitemno", key);
    set("vidsize", vidsize);
    set("kcg", kcg);
    set("knig", s.knig);
    set("client", s.client);
    set("godina", s.godina);
    set("grupap", s.grupap);
    Mnesred.post();
}

// Rebuilds the queued pairs and empties the queue once the work is committed. The queue is first
// copied into plain records, then cut into batches, each run through rebuildPairs in
// runTransaction. An exception from a batch leaves the function before the queue is emptied, so
// every pair stays queued, those of finished batches too; rebuilding them again gives the same
// rows.
void StockCache::sredi_nesred(const data::Session& writer, const QDate& today,
                              const std::function<void(const QString&)>& status)
{
    // Clears the status text on every way out: the normal end, an empty queue and an exception.
    struct ClearStatus {
        const std::function<void(const QString&)>& status;
        ~ClearStatus()
        {
            if (status)
                status(QString());
        }
    } clearStatus{status};
    const int rows = Mnesred.recordCount();
    if (rows == 0)
        return;

    std::vector<Pair> pairs;
    pairs.reserve(size_t(rows));
    // Column positions are looked up once here, and the loop then reads by row and column number
    // instead of finding each field by name in every row.
    const auto col = [this](const char* name) { return Mnesred.fieldByName(QLatin1String(name))->index(); };
    const int cKcg = col("kcg"), cKnig = col("knig"), cClient = col("client"), cGodina = col("godina"),
              cGrupap = col("grupap"), cMag = col("mag"), cItem = col("itemno"), cVidsize = col("vidsize");
    QHash<QString, bool> reservations;   // per tenant#client: clients.rezerv
    for (int r = 0; r < rows; ++r) {
        Pair p;
        p.kcg = Mnesred.valueAt(r, cKcg).toString();
        p.knig = Mnesred.valueAt(r, cKnig).toInt();
        p.client = Mnesred.valueAt(r, cClient).toInt();
        p.godina = Mnesred.valueAt(r, cGodina).toInt();
        p.grupap = Mnesred.valueAt(r, cGrupap).toInt();
        p.mag = Mnesred.valueAt(r, cMag).toString();
        p.itemno = Mnesred.valueAt(r, cItem).toString();
        p.vidsize = Mnesred.valueAt(r, cVidsize).toString();
        const QString cli = QString::number(p.knig) + u'#' + QString::number(p.client);
        // The flag is asked once per client, however many of its pairs are queued.
        auto it = reservations.find(cli);
        if (it == reservations.end())
            it = reservations.insert(
                cli, m_conn.scalar(Sql("select rezerv from clients where (knig=?) and (client=?)", {p.knig, p.client}))
                             .toInt()
                         == 1);
        p.reservations = *it;
        pairs.push_back(std::move(p));
    }

    // Consecutive pairs of one client-year, a few hundred at a time.
    constexpr size_t Batch = 250;
    const data::WriteRule rule(writer, documentRight(GuardedTab::Outgoing), data::WriteScope::Any);
    for (size_t from = 0; from < pairs.size();) {
        // A batch ends at 250 pairs or where kcg changes, whichever comes first, since
        // rebuildPairs sums one kcg at a time. 600 pairs of one kcg go as 250, 250 and 100, and
        // the status shows 0%, 41% and 83%, the share done before each batch starts. Pairs of a
        // kcg that comes back later in the queue form a batch of their own.
        size_t to = from + 1;
        while (to < pairs.size() && to - from < Batch && pairs[to].kcg == pairs[from].kcg)
            ++to;
        if (status)
            status(QStringLiteral("Почекајте за момент, средување на залиха %1%").arg(int(from + 1) * 100 / rows));
        // The named keys are those on which two rebuilds can collide: a pair that has no row yet
        // gives `for update` no row to hold, so both may try to insert it. zaliha_cs_key is listed
        // because rebuildPairs writes colour rows as well.
        data::runTransaction(
            m_conn,
            [&](Connection& c) {
                data::guardWrite(c, rule);
                rebuildPairs(c, pairs, from, to, today);
            },
            {.raceKeys = {QStringLiteral("zaliha_key"), QStringLiteral("zaliha_cs_key")}});
        from = to;
    }
    // Inside a caller's unit (lines stored with their stock) the queue is
    // done once that unit commits; when it ends otherwise, nothing of the
    // rebuild stays and the pairs wait for the next one.
    data::whenTransactionEnds(m_conn, [this](bool committed) {
        // This may run long after the function has returned, when the caller's unit ends, and it
        // uses the object's members; the StockCache must outlive that unit.
        if (!committed)
            return;
        // Called before the table is emptied, while the queue still holds the pairs that were
        // rebuilt.
        queueRebuilt(Mnesred);
        Mnesred.close();
        Mnesred.emptyTable();
        Mnesred.open();
    });
}

// Rebuilds pairs[from..to) inside the caller's transaction. The range must not be empty and must
// belong to one kcg, because the scope and the reservation flag are taken from its first pair. The
// order is fixed: lock the cached rows, sum the documents, write the differences, then do the
// colours and sizes.
void StockCache::rebuildPairs(Connection& c, const std::vector<Pair>& pairs, size_t from, size_t to, const QDate& today)
{
    const Pair& first = pairs[from];
    const QString& kcg = first.kcg;
    QList<StockPair> keys;
    QVariantList kcgmis;
    for (size_t i = from; i < to; ++i) {
        keys.append({pairs[i].mag, pairs[i].itemno});
        // The same text as the kcgmi column that the insert below fills: kcg, mag and itemno
        // joined by '#'. If one is changed without the other, existing rows are no longer found
        // and get inserted again.
        kcgmis << kcg + u'#' + pairs[i].mag + u'#' + pairs[i].itemno;
    }
    // The rows first, locked: a rebuild of the same pairs elsewhere waits.
    struct Cached {
        QVariant id;
        Currency kolicina, iznos, rezerv;
        QDate data;
    };
    QHash<QString, Cached> cached;
    {
        auto rs = c.query(Sql("select idzaliha, mag, itemno, kolicina, iznos, rezerv, data from zaliha"
                              " where kcgmi in (:keys) for update")
                              .bindList("keys", kcgmis));
        while (rs.next())
            cached.insert(StockPair{rs.text(1), rs.text(2)}.key(),
                          {rs.value(0), rs.amount(3), rs.amount(4), rs.amount(5),
                           rs.isNull(6) ? QDate() : rs.value(6).toDate()});
    }
    const QHash<QString, StockFigure> figures = stockOfPairs(c, kcg, keys);
    const QHash<QString, Currency> reserved = first.reservations ? reservedOfPairs(c, kcg, keys, today)
                                                                 : QHash<QString, Currency>();
    const StockFigure none{Currency(), Currency(), zeroDate()};
    QByteArray insert;
    QVariantList values;
    for (size_t i = from; i < to; ++i) {
        const Pair& p = pairs[i];
        const QString key = keys[qsizetype(i - from)].key();
        // A pair without any lines gets zeros and the zero date, so a cached row whose last
        // document was deleted is brought back to 0 instead of keeping its old figure.
        const StockFigure f = figures.value(key, none);
        const Currency rezerv = reserved.value(key);
        const auto row = cached.constFind(key);
        if (row == cached.constEnd()) {
            const QString kcgm = kcg + u'#' + p.mag;
            // 16 columns but 15 values per row: porac is the literal 0 between the eighth and
            // ninth value. The order of `values` below must follow the column list of the insert
            // statement. New rows are gathered and stored by one statement per batch, while
            // changed rows are updated one at a time.
            insert += insert.isEmpty() ? "(?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?)";
            values << p.knig << p.client << p.godina << p.mag << p.itemno << QVariant::fromValue(f.kolicina)
                   << QVariant::fromValue(f.iznos) << QVariant::fromValue(rezerv) << f.data << kcg << kcgm
                   << kcg + u'#' + p.itemno << kcgm + u'#' + p.itemno
                   << QString::number(p.knig) + u'#' + QString::number(p.grupap) + u'#' + p.itemno
                   << QString::number(p.knig) + u'#' + QString::number(p.client) + u'#' + p.mag;
        } else if (row->kolicina != f.kolicina || row->iznos != f.iznos || row->rezerv != rezerv || row->data != f.data) {
            // Reached only when a figure or the date differs, so rebuilding an unchanged pair
            // writes nothing. The key columns are left alone, as they follow from the pair itself.
            c.exec(Sql("update zaliha set kolicina=?, iznos=?, rezerv=?, data=? where idzaliha=?",
                       {QVariant::fromValue(f.kolicina), QVariant::fromValue(f.iznos), QVariant::fromValue(rezerv), f.data,
                        row->id}));
        }
    }
    if (!insert.isEmpty())
        c.exec(Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, iznos, rezerv, porac, data, kcg, kcgm,"
                   " kcgi, kcgmi, citemno, cmag) values " + insert,
                   values));
    for (size_t i = from; i < to; ++i)
        if (!pairs[i].vidsize.isEmpty())
            rebuildColourSizes(c, pairs[i]);
}

WarehouseRebuildError::WarehouseRebuildError(const QString& mag, const QString& reason)
    : core::KovraError(QStringLiteral("Залихата на магацин %1 не е средена: %2").arg(mag, reason)), m_mag(mag)
{
}

// Recomputes every zaliha row of one warehouse in a single transaction, from the documents and
// without the queue. Unlike rebuildPairs it leaves services out, adds no row for an item at 0
// quantity and 0 value, and sets to zero the rows of items that no longer move. zaliha_cs is not
// touched.
void StockCache::rebuildWarehouse(const data::Session& writer, const QString& mag, const QDate& today)
{
    const QString kcg = writer.kcg();
    const QString kcgm = kcg + u'#' + mag;
    const bool reservations =
        m_conn.scalar(Sql("select rezerv from clients where (knig=?) and (client=?)", {writer.knig, writer.client}))
            .toInt()
        == 1;
    const data::WriteRule rule(writer, documentRight(GuardedTab::Outgoing), data::WriteScope::Any);
    const QString kn_pgr = QString::number(writer.knig) + u'#' + QString::number(writer.grupap);
    // Its working state, the cached rows, figures and pending inserts, is declared inside, so each
    // run starts from nothing and can be repeated from the top.
    auto rebuild = [&](Connection& c) {
        data::guardWrite(c, rule);
        struct Cached {
            QVariant id;
            Currency kolicina, iznos, rezerv;
            QDate data;
        };
        QHash<QString, Cached> cached;
        {
            auto rs = c.query(Sql("select idzaliha, itemno, kolicina, iznos, rezerv, data from zaliha where kcgm=? for update",
                                  {kcgm}));
            while (rs.next())
                cached.insert(rs.text(1).toUpper(), {rs.value(0), rs.amount(2), rs.amount(3), rs.amount(4),
                                                     rs.isNull(5) ? QDate() : rs.value(5).toDate()});
        }
        // Both halves of the stock rule over the warehouse, services left out.
        const QString parts = QStringLiteral(
            "select l.itemno as itemno, l.kol_vl-l.kol_iz as q, l.dolguva_m1-l.pobaruva_m1 as v, h.data as d"
            " from %1 where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2)) and (l.itemno<>'')"
            " union all "
            "select l.itemno, l.kol_vl2-l.kol_iz2, l.dolguva_m2-l.pobaruva_m2, h.data"
            " from %1 where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (l.itemno<>'')")
                                  .arg(kLinesOfDocuments);
        struct Figure {
            QString itemno;
            StockFigure f;
        };
        std::vector<Figure> figures;
        {
            // The outer join keeps items that have no row in parts: their usluga is null, read as
            // 0. An item is left out only when its parts row has a usluga other than 0.
            auto rs = c.query(Sql(QStringLiteral("select x.itemno, cast(coalesce(sum(x.q),0) as decimal(18,4)),"
                                                 " cast(coalesce(sum(x.v),0) as decimal(18,4)), max(x.d) from (")
                                  + parts
                                  + QStringLiteral(") x left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"
                                                   " where coalesce(p.usluga,0)=0 group by x.itemno"))
                                  .bind("kcg", kcg)
                                  .bind("mag", mag)
                                  .bind("kn_pgr", kn_pgr));
            while (rs.next())
                figures.push_back({rs.text(0), {rs.amount(1), rs.amount(2), rs.isNull(3) ? zeroDate() : rs.value(3).toDate()}});
        }
        QHash<QString, Currency> reserved;
        // Reserving documents need not be of the kinds that move stock, so an item can appear here
        // and not among the figures. Its reservation then reaches an existing row through the last
        // loop; without a row none is created for it.
        if (reservations) {
            auto rs = c.query(Sql(QStringLiteral("select l.itemno, cast(coalesce(sum(l.kol0),0) as decimal(18,4)) from ")
                                  + kLinesOfDocuments
                                  + QStringLiteral(" where (h.kcg=:kcg) and (h.mag=:mag) and ((h.rezerv=1) or (k.rez=1))"
                                                   " and (h.valuta2>=:today) group by l.itemno"))
                                  .bind("kcg", kcg)
                                  .bind("mag", mag)
                                  .bind("today", today));
            while (rs.next())
                reserved.insert(rs.text(0).toUpper(), rs.amount(1));
        }
        // Writes a cached row only if something changed. A row whose date was null arrives here
        // with an invalid date and is written back as null, not as some made-up day.
        auto update = [&c](const Cached& row, Currency kolicina, Currency iznos, Currency rezerv, const QDate& data) {
            if (row.kolicina == kolicina && row.iznos == iznos && row.rezerv == rezerv && row.data == data)
                return;
            c.exec(Sql("update zaliha set kolicina=?, iznos=?, rezerv=?, data=? where idzaliha=?",
                       {QVariant::fromValue(kolicina), QVariant::fromValue(iznos), QVariant::fromValue(rezerv),
                        data.isValid() ? QVariant(data) : QVariant(QMetaType(QMetaType::QDate)), row.id}));
        };
        constexpr int InsertBatch = 500;
        QByteArray insert;
        QVariantList values;
        int pending = 0;
        // Stores the gathered rows and resets all three variables together; with nothing gathered
        // it does nothing. 1,200 new items go as 500, 500 and 200, the last by the call after the
        // loop.
        auto flush = [&] {
            if (insert.isEmpty())
                return;
            c.exec(Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, iznos, rezerv, porac, data, kcg, kcgm,"
                       " kcgi, kcgmi, citemno, cmag) values " + insert,
                       values));
            insert.clear();
            values.clear();
            pending = 0;
        };
        QSet<QString> moved;
        for (const Figure& fig : figures) {
            const QString key = fig.itemno.toUpper();
            // Marked before the zero check, so an item at 0 counts as handled and the last loop
            // does not update it a second time.
            moved.insert(key);
            const Currency rezerv = reserved.value(key);
            const auto row = cached.constFind(key);
            // Both must be zero: an item with quantity 0 but a value of 5.00 left over still gets
            // its row, so the remainder shows.
            if (fig.f.kolicina == Currency() && fig.f.iznos == Currency()) {
                // Nothing on stock: no new row; an existing one reads 0, 0
                // and keeps its date.
                if (row != cached.constEnd())
                    update(*row, Currency(), Currency(), rezerv, row->data);
                continue;
            }
            if (row != cached.constEnd()) {
                update(*row, fig.f.kolicina, fig.f.iznos, rezerv, fig.f.data);
                continue;
            }
            insert += insert.isEmpty() ? "(?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,0,?,?,?,?,?,?,?)";
            values << writer.knig << writer.client << writer.godina << mag << fig.itemno
                   << QVariant::fromValue(fig.f.kolicina) << QVariant::fromValue(fig.f.iznos) << QVariant::fromValue(rezerv)
                   << fig.f.data << kcg << kcgm << kcg + u'#' + fig.itemno << kcgm + u'#' + fig.itemno
                   << kn_pgr + u'#' + fig.itemno
                   << QString::number(writer.knig) + u'#' + QString::number(writer.client) + u'#' + mag;
            if (++pending == InsertBatch)
                flush();
        }
        flush();
        // Rows of items that no longer move here (or are services).
        for (auto it = cached.constBegin(); it != cached.constEnd(); ++it)
            if (!moved.contains(it.key()))
                update(*it, Currency(), Currency(), reserved.value(it.key()), it->data);
    };
    // A refused write passes on unchanged and has to be caught first, or the general handler could
    // wrap it as well. Other database and program errors are turned into one that names the
    // warehouse, so a caller going through several knows which one failed.
    try {
        data::runTransaction(m_conn, rebuild, {.raceKeys = {QStringLiteral("zaliha_key")}});
    } catch (const data::Refused&) {
        throw;
    } catch (const data::DbError& e) {
        throw WarehouseRebuildError(mag, e.text());
    } catch (const core::KovraError& e) {
        throw WarehouseRebuildError(mag, e.text());
    }
}

// Removes the cached rows only; the documents stay, and rebuildWarehouse can fill the warehouse
// again from them. The colour rows are a separate step, deleteWarehouseColourSizes.
void StockCache::deleteWarehouse(const data::Session& writer, const QString& mag)
{
    const data::WriteRule rule(writer, documentRight(GuardedTab::Outgoing), data::WriteScope::Any);
    data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, rule);
        c.exec(Sql("delete from zaliha where kcgm=?", {writer.kcg() + u'#' + mag}));
    });
}

// zaliha_cs is addressed by its four separate columns here, where zaliha has the joined kcgm.
void StockCache::deleteWarehouseColourSizes(const data::Session& writer, const QString& mag)
{
    const data::WriteRule rule(writer, documentRight(GuardedTab::Outgoing), data::WriteScope::Any);
    data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, rule);
        c.exec(Sql("delete from zaliha_cs where (knig=?) and (client=?) and (godina=?) and (mag=?)",
                   {writer.knig, writer.client, writer.godina, mag}));
    });
}

// Brings the colour rows of one pair in line with the documents, within the transaction of
// rebuildPairs. It locks and reads the kept rows, sums the sizes per colour, then inserts new
// colours, updates changed sizes and deletes colours that no document line has any more.
void StockCache::rebuildColourSizes(Connection& c, const Pair& p)
{
    // How many sizes the item's size kind has, capped at the 16 columns: 5 sizes mean that k1 to
    // k5 are compared and written, 20 mean all 16. Sizes beyond n are read but never written.
    const int n = std::min(Sizes, c.scalar(Sql("select count(*) from sizes2 where vidsize=?", {p.vidsize})).toInt());
    using Sums = std::array<qint64, Sizes>;
    // The order matters twice: it fills the marks of the select below and the first five columns
    // of the insert.
    const QVariantList scope{p.knig, p.client, p.godina, p.mag, p.itemno};
    QHash<QString, std::pair<int, Sums>> kept;   // colour -> row id and sizes
    {
        auto rs = c.query(Sql(QStringLiteral("select idzaliha_cs, icolor, ") + sizeColumns(QStringLiteral("k%1"))
                                  + QStringLiteral(" from zaliha_cs where (knig=?) and (client=?) and (godina=?) and (mag=?)"
                                                   " and (itemno=?) for update"),
                              scope));
        while (rs.next()) {
            Sums k{};
            for (int i = 0; i < Sizes; ++i)
                k[size_t(i)] = rs.value(2 + i).toLongLong();
            kept.insert(rs.text(1), {rs.value(0).toInt(), k});
        }
    }
    // The last `on` closes the first join: sizeskol is joined to the whole group of lines, headers
    // and kinds, so this condition has to come after theirs.
    const QString from = QStringLiteral("sizeskol s join ") + kLinesOfDocuments + QStringLiteral(" on (l.iddok2=s.iddok2)");
    // In the warehouse's own half each size is multiplied by the row's vi; in the transfer half it
    // is added as it stands. With vi = -1, a transfer of 4 pieces in k3 takes 4 from the first
    // warehouse and adds 4 to the second.
    const QString parts = stockUnion(QStringLiteral("s.icolor, ") + sizeColumns(QStringLiteral("s.k%1*s.vi as k%1")),
                                     QStringLiteral("s.icolor, ") + sizeColumns(QStringLiteral("s.k%1")), from,
                                     QStringLiteral(" and (s.icolor<>'')"));
    auto sums = c.query(Sql(QStringLiteral("select x.icolor, ") + sizeColumns(QStringLiteral("sum(x.k%1)"))
                            + QStringLiteral(" from (") + parts + QStringLiteral(") x group by x.icolor order by x.icolor"))
                            .bind("itemno", p.itemno)
                            .bind("kcg", p.kcg)
                            .bind("mag", p.mag));
    QSet<QString> colours;
    std::vector<std::pair<QString, Sums>> rows;
    // The sums are read to their end before the loop below starts writing on the same connection.
    while (sums.next()) {
        Sums k{};
        for (int i = 0; i < Sizes; ++i)
            k[size_t(i)] = sums.value(1 + i).toLongLong();
        rows.emplace_back(sums.text(0), k);
    }
    for (const auto& [icolor, k] : rows) {
        colours.insert(icolor);
        QStringList sets;
        QVariantList values;
        const auto found = kept.constFind(icolor);
        // For a colour with no kept row nothing is skipped, so `values` holds exactly n sizes,
        // matching the columns k1 to kn of the insert. For a kept row only the differences are
        // gathered: 3, 0, 2 becoming 3, 1, 2 gives just "k2=?".
        for (int i = 0; i < n; ++i) {
            if (found != kept.constEnd() && found->second[size_t(i)] == k[size_t(i)])
                continue;
            sets << QStringLiteral("k%1=?").arg(i + 1);
            values << k[size_t(i)];
        }
        if (found == kept.constEnd()) {
            QString cols = QStringLiteral("knig, client, godina, mag, itemno, icolor");
            QString marks = QStringLiteral("?,?,?,?,?,?");
            for (int i = 0; i < n; ++i) {
                cols += QStringLiteral(", k%1").arg(i + 1);
                marks += QStringLiteral(",?");
            }
            c.exec(Sql(QStringLiteral("insert into zaliha_cs (%1) values (%2)").arg(cols, marks),
                       scope + QVariantList{icolor} + values));
        } else if (!sets.isEmpty()) {
            c.exec(Sql(QStringLiteral("update zaliha_cs set ") + sets.join(u',') + QStringLiteral(" where idzaliha_cs=?"),
                       values + QVariantList{found->first}));
        }
    }
    // A colour that no line mentions any more loses its row. One whose lines cancel out is still
    // among the sums and keeps its row, with zeros.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        if (!colours.contains(it.key()))
            c.exec(Sql("delete from zaliha_cs where idzaliha_cs=?", {it->first}));
}

} // namespace kovra::goods

namespace kovra::goods {

// Returns the item's stock per pair of poz1 and poz2, ordered by them, leaving out pairs that come
// to nothing. Lines with neither position filled are not counted, so the total can differ from
// stockOf. A document with the same warehouse on both sides is taken in the first half only.
std::vector<PositionStock> positionStock(data::Connection& conn, const QString& kcg, const QString& mag,
                                         const QString& itemno)
{
    // Own receipts and issues, then the transfers that brought the item in;
    // the two parts of one pair meet again in the walk below.
    auto rs = conn.query(Sql(
        "select c.poz1, c.poz2, sum(c.kol_vl-c.kol_iz) as kol"
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " where (a.kcg=?) and (a.mag=?) and (c.itemno=?) and (b.vid in (1,2)) and ((c.poz1>'') or (c.poz2>''))"
        " group by c.poz1, c.poz2"
        " union all"
        " select c.poz1, c.poz2, sum(c.kol_vl2) as kol"
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " where (a.kcg=?) and (a.mag2=?) and (a.mag<>?) and (c.itemno=?) and (b.vid=2)"
        " and ((c.poz1>'') or (c.poz2>''))"
        " group by c.poz1, c.poz2"
        " order by poz1, poz2",
        {kcg, mag, itemno, kcg, mag, mag, itemno}));
    // Sums from -0.001 to 0.001 count as nothing: 0.0005 is dropped, while -0.002 is listed,
    // because a negative position is shown too.
    const Currency tolerance = Currency::fromString(QStringLiteral("0.001"));
    std::vector<PositionStock> out;
    std::optional<PositionStock> pending;
    auto flush = [&] {
        if (pending && (pending->kol > tolerance || pending->kol < Currency() - tolerance))
            out.push_back(*pending);
    };
    while (rs.next()) {
        // Works because the order by covers the whole union, so the two parts of a pair come one
        // after the other. The tolerance is applied after they are added: -2 from the own
        // documents and 2 from transfers make 0, and the pair is left out.
        if (pending && rs.text(0) == pending->poz1 && rs.text(1) == pending->poz2) {
            pending->kol += rs.amount(2);
            continue;
        }
        flush();
        pending = PositionStock{rs.text(0), rs.text(1), rs.amount(2)};
    }
    // The last pair has no following row to push it out.
    flush();
    return out;
}

// Sets up the fields that fillPositionTable writes by name; it has to run on the table first.
void definePositionTable(data::MemTable& table)
{
    table.setObjectName(QStringLiteral("Mitpoz12"));
    table.addFieldDef(QStringLiteral("itemno"), FieldType::String, 20);
    table.addFieldDef(QStringLiteral("poz1"), FieldType::String, 15);
    table.addFieldDef(QStringLiteral("poz2"), FieldType::String, 15);
    table.addFieldDef(QStringLiteral("kol"), FieldType::Currency);
    table.createTable();
}

// Replaces the table's rows with the given positions, in their order. The itemno field is left
// unset. Controls are off during the filling, so attached views do not follow each row, and come
// back on with the first row current.
void fillPositionTable(data::MemTable& table, const std::vector<PositionStock>& positions)
{
    table.disableControls();
    table.emptyTable();
    for (const PositionStock& p : positions) {
        table.append();
        table.fieldByName(QStringLiteral("poz1"))->setAsString(p.poz1);
        table.fieldByName(QStringLiteral("poz2"))->setAsString(p.poz2);
        table.fieldByName(QStringLiteral("kol"))->setAsCurrency(p.kol);
        table.post();
    }
    table.first();
    table.enableControls();
}

} // namespace kovra::goods
