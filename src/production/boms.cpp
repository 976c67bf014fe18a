/*
 * Keeps bills of materials, with heads in sostav1 and lines in sostav2: edits and copies them,
 * replaces sub-bills by their components, works out unit prices and writes bills to workbooks. A
 * line is tied to its head by product key and version, not by the head's id, so methods that
 * change lines by head id first turn it into that pair with lockHead. Writes run in a transaction
 * that begins with guard, and lockHead follows where a known bill is rewritten. Pricing and the
 * exports build on heads, head and lines, and take component prices from warehousePrice.
 */
#include "production/boms.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/reports/valuation.h"
#include "office/workbook.h"

#include <QHash>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

const QString NotEmpty = QStringLiteral("Составницата не е празна !");
const QString YearLocked = QStringLiteral("Годината е заклучена !");
const QString WholeDocument = QStringLiteral("Потребна е дозвола за бришење на цел документ");

// Currency is not a type QVariant knows by itself, so it has to be wrapped before it can be bound
// to a statement.
QVariant amount(Currency c) { return QVariant::fromValue(c); }

// readHead takes these columns by position, so a change of their order or number must be made in
// both places. The text stops after the join for callers to add their own "where".
const char* HeadColumns = "select h.idsostav1, h.itemno1, h.verz, h.kol1, h.cena, coalesce(p.opis_item,''),"
                          " coalesce(p.em,'') from sostav1 h left join parts p on (p.citemno=h.citemno1)";

} // namespace

BomRefused::BomRefused(const QString& message) : core::KovraError(message) {}

Boms::Boms(Connection& conn, const data::Session& session, const BomSwitches& switches)
    : m_conn(conn), m_session(session), m_switches(switches)
{
}

QString Boms::zeroBatchMessage(const QString& itemno1)
{
    return QStringLiteral("Составницата на %1 е за количина 0: прескокната").arg(itemno1);
}

// Call it first in the transaction, on the transaction's connection. The live-server and
// mozePromeni switches are tested before guardWrite checks right f02.
void Boms::guard(Connection& c)
{
    if (!m_session.liveServer || !m_switches.mozePromeni)
        throw BomRefused({});
    data::guardWrite(c, data::WriteRule(m_session, data::Right("f02"), data::WriteScope::Any));
}

BomHead Boms::readHead(data::ResultSet& rs)
{
    return {rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.amount(3), rs.amount(4), rs.text(5), rs.text(6)};
}

// The order is more than display: flattenAll takes the first head of a product code from this list
// as the one to expand by.
QList<BomHead> Boms::heads()
{
    QList<BomHead> out;
    auto rs = m_conn.query(Sql(QByteArray(HeadColumns) + " where (h.kn_pgr=?) order by h.itemno1, h.verz, h.idsostav1",
                               {m_session.kn_pgr()}));
    while (rs.next())
        out.append(readHead(rs));
    return out;
}

std::optional<BomHead> Boms::head(qint64 headId)
{
    auto rs = m_conn.query(Sql(QByteArray(HeadColumns) + " where (h.idsostav1=?) and (h.kn_pgr=?)",
                               {headId, m_session.kn_pgr()}));
    if (!rs.next())
        return std::nullopt;
    return readHead(rs);
}

// Both texts are normalised as they are on saving, so typed input matches the stored form. If
// several heads share product and version, the one with the lowest id is returned.
std::optional<BomHead> Boms::findHead(const QString& itemno1, const QString& verz)
{
    auto rs = m_conn.query(Sql(QByteArray(HeadColumns) + " where (h.citemno1=?) and (h.verz=?) order by h.idsostav1",
                               {m_session.citemno(core::mb_en2(itemno1).trimmed()), core::mb_en2(verz).trimmed()}));
    if (!rs.next())
        return std::nullopt;
    return readHead(rs);
}

// The join goes through product key and version, so two heads with the same pair would show the
// same lines. A component without a row in parts is still listed, with empty description and unit.
QList<BomLine> Boms::lines(qint64 headId)
{
    QList<BomLine> out;
    auto rs = m_conn.query(
        "select l.idsostav2, l.itemno2, l.kol2, l.rezerva, l.cel, l.mag, coalesce(p.opis_item,''), coalesce(p.em,'')"
        " from sostav1 h join sostav2 l on (l.citemno1=h.citemno1) and (l.verz=h.verz)"
        " left join parts p on (p.citemno=l.citemno2) where (h.idsostav1=?) order by l.idsostav2",
        {headId});
    while (rs.next())
        out.append({rs.value(0).toLongLong(), rs.text(1), rs.amount(2), rs.amount(3), rs.value(4).toInt() == 1,
                    rs.text(5), rs.text(6), rs.text(7)});
    return out;
}

// Returns the normalised code, not the key; callers pass it through citemno themselves. It throws
// for an unknown article, which ends the caller's transaction before its write.
QString Boms::itemCode(Connection& c, const QString& typed)
{
    const QString code = core::mb_en2(typed).trimmed();
    if (c.scalar("select count(*) from parts where (citemno=?)", {m_session.citemno(code)}).toInt() == 0)
        throw BomRefused(QStringLiteral("Таков артикал не постои ") + code);
    return code;
}

qint64 Boms::addHead(const QString& itemno1, const QString& verz, Currency kol1)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        const QString code = itemCode(c, itemno1);
        c.exec("insert into sostav1 (kn_pgr, knig, grupap, itemno1, citemno1, verz, kol1) values (?,?,?,?,?,?,?)",
               {m_session.kn_pgr(), m_session.knig, m_session.grupap, code, m_session.citemno(code),
                core::mb_en2(verz).trimmed(), amount(kol1)});
        // Read on the same connection straight after the insert; another insert in between would
        // change the id returned.
        return qint64(c.lastInsertId());
    });
}

// Changes the head and moves its lines along. A head that is not found is passed over silently,
// while saveLine and copyInto refuse.
void Boms::updateHead(const BomHead& h)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        const std::optional<std::pair<QString, QString>> found = lockHead(c, h.id);
        if (!found)
            return;
        // The old pair must be taken before the update, as it is the only way to find the lines
        // afterwards. Changing version "1" to "2" moves the lines stored under "1" to "2".
        const auto& [oldKey, oldVerz] = *found;
        const QString code = itemCode(c, h.itemno1);
        const QString verz = core::mb_en2(h.verz).trimmed();
        c.exec("update sostav1 set itemno1=?, citemno1=?, verz=?, kol1=?, cena=? where (idsostav1=?)",
               {code, m_session.citemno(code), verz, amount(h.kol1), amount(h.cena), h.id});
        // The lines follow their head by product key and version.
        c.exec("update sostav2 set citemno1=?, verz=? where (citemno1=?) and (verz=?)",
               {m_session.citemno(code), verz, oldKey, oldVerz});
    });
}

void Boms::removeHead(qint64 headId)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        const std::optional<std::pair<QString, QString>> found = lockHead(c, headId);
        if (!found)
            return;
        const auto& [key, verz] = *found;
        // The lines go by the pair read from the head, in the same transaction, so neither part is
        // left without the other.
        c.exec("delete from sostav2 where (citemno1=?) and (verz=?)", {key, verz});
        c.exec("delete from sostav1 where (idsostav1=?)", {headId});
    });
}

// Id 0 means a new line; any other id updates that line. Either way the component must exist in
// parts and the bill is locked first.
qint64 Boms::saveLine(qint64 headId, const BomLine& line)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        const std::optional<std::pair<QString, QString>> found = lockHead(c, headId);
        if (!found)
            throw BomRefused(QStringLiteral("Нема таква составница"));
        const auto& [key, verz] = *found;
        const QString code = itemCode(c, line.itemno2);
        const QString mag = core::mb_en2(line.mag).trimmed();
        if (line.id == 0) {
            // Grouped is filled by position: item, warehouse, cel, rezerva, quantity. copyInto and
            // grouped rely on the same order.
            insertLine(c, key, verz, {code, mag, line.cel, line.rezerva, line.kol2});
            return qint64(c.lastInsertId());
        }
        // Product key and version in the condition keep a line id of another bill from being
        // changed through this head.
        c.exec("update sostav2 set itemno2=?, citemno2=?, kol2=?, rezerva=?, cel=?, mag=?"
               " where (idsostav2=?) and (citemno1=?) and (verz=?)",
               {code, m_session.citemno(code), amount(line.kol2), amount(line.rezerva), line.cel ? 1 : 0, mag, line.id,
                key, verz});
        return line.id;
    });
}

void Boms::removeLine(qint64 lineId)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        // The line is joined to its head because the group number kn_pgr is tested there;
        // insertLine stores none with the line.
        c.exec("delete l from sostav2 l join sostav1 h on (h.citemno1=l.citemno1) and (h.verz=l.verz)"
               " where (l.idsostav2=?) and (h.kn_pgr=?)",
               {lineId, m_session.kn_pgr()});
    });
}

// Opens no transaction and checks no rights, so it belongs inside a caller's guarded unit.
// saveLine reads the last insert id right after it, so this insert must stay the last one here.
void Boms::insertLine(Connection& c, const QString& citemno1, const QString& verz, const Grouped& g)
{
    c.exec("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag, knig, grupap)"
           " values (?,?,?,?,?,?,?,?,?,?)",
           {citemno1, verz, g.itemno2, m_session.citemno(g.itemno2), amount(g.kol2), amount(g.rezerva), g.cel ? 1 : 0,
            g.mag, m_session.knig, m_session.grupap});
}

// Copies the lines one for one, without merging repeated components, and returns how many. A
// source without lines gives 0, not a refusal.
int Boms::copyInto(qint64 headId, const QString& itemno1, const QString& verz)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        const std::optional<std::pair<QString, QString>> found = lockHead(c, headId);
        if (!found)
            throw BomRefused(QStringLiteral("Нема таква составница"));
        const auto& [key, into] = *found;
        // Tested after lockHead, so a second copy into the same head waits until this one has
        // ended.
        if (c.scalar("select count(*) from sostav2 where (citemno1=?) and (verz=?)", {key, into}).toInt() > 0)
            throw BomRefused(NotEmpty);
        // The source is read to its end before the first insert, so reading and writing on the
        // connection do not overlap.
        QList<Grouped> source;
        auto src = c.query("select itemno2, mag, cel, rezerva, kol2 from sostav2 where (citemno1=?) and (verz=?)"
                           " order by itemno2, idsostav2",
                           {m_session.citemno(core::mb_en2(itemno1).trimmed()), core::mb_en2(verz).trimmed()});
        while (src.next())
            source.append({src.text(0), src.text(1), src.value(2).toInt() == 1, src.amount(3), src.amount(4)});
        for (const Grouped& g : source)
            insertLine(c, key, into, g);
        return int(source.size());
    });
}

// The row lock lasts until the transaction ends, so `c` must be inside one. A head of another
// kn_pgr counts as not found.
std::optional<std::pair<QString, QString>> Boms::lockHead(Connection& c, qint64 headId)
{
    auto rs = c.query("select citemno1, verz from sostav1 where (idsostav1=?) and (kn_pgr=?) for update",
                      {headId, m_session.kn_pgr()});
    if (!rs.next())
        return std::nullopt;
    return std::pair{rs.text(0), rs.text(1)};
}

// Merges lines of the same component into one. Quantities add up, but warehouse, cel and rezerva
// stay those of the first line: 2 from warehouse "1" and 3 from warehouse "2" give 5 from "1".
// `lock` also locks the lines read, for a caller about to rewrite them.
QList<Boms::Grouped> Boms::grouped(Connection& c, const QString& citemno1, const QString& verz, bool lock)
{
    QList<Grouped> out;
    // Maps an item to its position in `out`. A position stays valid while the list grows, where a
    // pointer to an element might not.
    QHash<QString, qsizetype> at;
    auto rs = c.query(Sql(QByteArray("select itemno2, mag, cel, rezerva, kol2 from sostav2 where (citemno1=?) and"
                                     " (verz=?) order by itemno2, idsostav2")
                              + (lock ? " for update" : ""),
                          {citemno1, verz}));
    while (rs.next()) {
        const QString item = rs.text(0);
        const Currency kol2 = rs.amount(4);
        // flattenAll writes back what this returns, so lines without an item or with a quantity of
        // zero or less disappear from a bill it rewrites.
        if (item.isEmpty() || kol2 <= Currency())
            continue;
        if (const auto it = at.constFind(item); it != at.constEnd()) {
            out[*it].kol2 += kol2;
            continue;
        }
        at.insert(item, out.size());
        out.append({item, rs.text(1), rs.value(2).toInt() == 1, rs.amount(3), kol2});
    }
    return out;
}

// Replaces each component that heads a bill by that bill's lines, scaled to the quantity needed.
// Every bill is its own transaction: an exception stops the run, and bills finished before it stay
// changed.
void Boms::flattenAll(const BomProgress& progress, QStringList* skipped)
{
    // All conditions are tested before the first bill is read, so a run refused here has changed
    // nothing.
    if (!m_session.liveServer)
        throw BomRefused({});
    if (m_session.yearLocked || m_session.viewOnly)
        throw BomRefused(YearLocked);
    if (!m_switches.wholeDocument)
        throw BomRefused(WholeDocument);
    if (!m_switches.mozePromeni)
        throw BomRefused({});
    // The bills as the run finds them: a sub-bill expands by its lines of
    // before the run, so one run goes one level deep whatever the order.
    struct Sub {
        Currency kol1;
        QList<Grouped> lines;
    };
    const QList<BomHead> all = heads();
    QHash<QString, Sub> subs;   // by product code: the first head in code and version order
    for (const BomHead& h : all)
        if (!subs.contains(h.itemno1))
            subs.insert(h.itemno1, {h.kol1, grouped(m_conn, m_session.citemno(h.itemno1), h.verz, false)});
    int done = 0;
    for (const BomHead& h : all) {
        if (progress)
            progress(h.itemno1, done, int(all.size()));
        ++done;
        const bool ok = data::runTransaction(m_conn, [&](Connection& c) {
            guard(c);
            const std::optional<std::pair<QString, QString>> found = lockHead(c, h.id);
            // A head removed since the list was read counts as done, not as skipped.
            if (!found)
                return true;
            const auto& [key, verz] = *found;
            // The bill's own lines are read again under lock, so edits made since the run began
            // are kept; only the sub-bills come from the earlier picture.
            const QList<Grouped> own = grouped(c, key, verz, true);
            QList<Grouped> out;
            for (const Grouped& g : own) {
                const auto sub = subs.constFind(g.itemno2);
                if (sub == subs.constEnd()) {
                    out.append(g);
                    continue;
                }
                // A batch of 0 would divide by zero. Leaving here comes before the delete, so the
                // whole bill stays as it was, and the code reported is that of the outer bill, not
                // of the sub-bill.
                if (sub->kol1 == Currency())
                    return false;
                // `part` is a copy on purpose: later bills expand from the same stored lines,
                // which must keep their quantities.
                for (Grouped part : sub->lines) {
                    // If a bill needs 4 of a sub-product whose bill makes 2 from 3 of a component,
                    // the line becomes 3 * 4 / 2 = 6. Warehouse, cel and rezerva stay those of the
                    // sub-bill's line.
                    part.kol2 = part.kol2 * g.kol2 / sub->kol1;
                    out.append(part);
                }
            }
            // The lines are replaced as a whole, so they get new ids. A component reached through
            // two sub-bills is left as two lines; merging happens only when grouped reads them
            // again.
            c.exec("delete from sostav2 where (citemno1=?) and (verz=?)", {key, verz});
            for (const Grouped& g : out)
                insertLine(c, key, verz, g);
            return true;
        });
        if (!ok && skipped)
            skipped->append(h.itemno1);
    }
    // The closing call has an empty code and a count equal to the total, which lets a progress
    // display finish.
    if (progress)
        progress({}, done, int(all.size()));
}

// The second price, moznanabavna, is used only when the first is zero and the caller asked for it.
Currency Boms::warehousePrice(const QString& mag, const QString& itemno, const QDate& day, bool fallBack)
{
    goods::PricePoint p;
    p.mag = mag;
    p.itemno = itemno;
    p.data = day;
    const goods::PurchasePrice price = goods::nab_cena(m_conn, m_session, p);
    return price.cena == Currency() && fallBack ? price.moznanabavna : price.cena;
}

// Not only a calculation: priceBill also stores the result in the head. There is a single bill to
// price, so no price cache is passed.
Currency Boms::unitPrice(qint64 headId, const QDate& day)
{
    const std::optional<BomHead> h = head(headId);
    if (!h)
        throw BomRefused(QStringLiteral("Нема таква составница"));
    return priceBill(*h, day, nullptr);
}

// Adds up quantity times warehouse price and divides by the batch: 2 at 10 and 1 at 5 make 25,
// which for a batch of 5 is 5 a unit. Prices are read before the transaction, which covers only
// the update of the head.
Currency Boms::priceBill(const BomHead& h, const QDate& day, QHash<QString, Currency>* prices)
{
    if (h.kol1 == Currency())
        throw BomRefused(zeroBatchMessage(h.itemno1));
    Currency sum;
    for (const BomLine& l : lines(h.id)) {
        // The price depends on warehouse and item together. The separator keeps warehouse "1" with
        // item "23" apart from "12" with "3".
        const QString key = l.mag + u'#' + l.itemno2;
        std::optional<Currency> p;
        if (prices)
            if (const auto it = prices->constFind(key); it != prices->constEnd())
                p = *it;
        // Tests whether a price is known, not whether it is zero, so a cached price of 0 is not
        // looked up again.
        if (!p) {
            p = warehousePrice(l.mag, l.itemno2, day, true);
            if (prices)
                prices->insert(key, *p);
        }
        // Only kol2 counts towards the cost; rezerva is left out.
        sum += l.kol2 * *p;
    }
    const Currency cena = sum / h.kol1;
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c);
        c.exec("update sostav1 set cena=? where (idsostav1=?) and (kn_pgr=?)", {amount(cena), h.id, m_session.kn_pgr()});
    });
    return cena;
}

// The cache holds for one `day` only, so it lives no longer than the run. Each bill is saved by
// itself, so prices stored before a failure remain.
void Boms::unitPriceAll(const BomProgress& progress, QStringList* skipped, const QDate& day)
{
    // One run prices each component in each warehouse once: nothing it
    // writes changes a warehouse price.
    QHash<QString, Currency> prices;
    const QList<BomHead> all = heads();
    int done = 0;
    for (const BomHead& h : all) {
        if (progress)
            progress(h.itemno1, done, int(all.size()));
        ++done;
        // Tested ahead of priceBill, which would throw on a zero batch and end the run for the
        // remaining bills.
        if (h.kol1 == Currency()) {
            if (skipped)
                skipped->append(h.itemno1);
            continue;
        }
        priceBill(h, day, &prices);
    }
    if (progress)
        progress({}, done, int(all.size()));
}

// Gives a row per matching line, so a bill that lists the item twice appears twice.
QList<BomUse> Boms::whereUsed(const QString& itemno)
{
    QList<BomUse> out;
    auto rs = m_conn.query("select h.itemno1, h.verz, coalesce(p.opis_item,''), l.kol2, coalesce(p.em,''), l.mag"
                           " from sostav2 l join sostav1 h on (h.citemno1=l.citemno1) and (h.verz=l.verz)"
                           " left join parts p on (p.citemno=h.citemno1)"
                           " where (l.citemno2=?) order by h.itemno1, h.verz",
                           {m_session.citemno(core::mb_en2(itemno).trimmed())});
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.amount(3), rs.text(4), rs.text(5)});
    return out;
}

// The head takes rows 1 and 2, the titles row 4 and the lines start at row 5, hence the running
// number is the row less 4.
QString Boms::exportOne(qint64 headId, bool open)
{
    const std::optional<BomHead> h = head(headId);
    if (!h)
        throw BomRefused(QStringLiteral("Нема таква составница"));
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    s.setValue(1, 1, QStringLiteral("Составница за:"));
    s.setValue(2, 2, h->itemno1);
    s.setValue(2, 3, h->opis_item);
    s.setValue(2, 4, h->kol1.toDouble());
    const QStringList titles{"Рб", "Артикал", "Опис", "Количина", "Резерва", "Планска", "Магацинска"};
    for (int i = 0; i < titles.size(); ++i)
        s.cell(4, i + 1).setValue(titles[i]).setBold();
    int row = 5;
    for (const BomLine& l : lines(headId)) {
        const Currency plan = Currency::fromString(
            m_conn.scalar("select cena0 from parts where (citemno=?)", {m_session.citemno(l.itemno2)}).toString());
        s.setValue(row, 1, row - 4);
        s.setValue(row, 2, l.itemno2);
        s.setValue(row, 3, l.opis_item);
        s.setValue(row, 4, l.kol2.toDouble());
        s.setValue(row, 5, l.rezerva.toDouble());
        s.setValue(row, 6, plan.toDouble());
        // Priced as of today, with the fallback price allowed; exportAll does not allow it, so an
        // item can show a price here and 0 there.
        s.setValue(row, 7, warehousePrice(l.mag, l.itemno2, QDate::currentDate(), true).toDouble());
        ++row;
    }
    const double widths[] = {6, 15, 35, 12, 12, 12};
    for (int i = 0; i < 6; ++i)
        s.setColumnWidth(i + 1, widths[i]);
    return book.saveToTemp(QStringLiteral("Sostavnica za") + h->itemno1 + QStringLiteral(".xls"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

// Stacks all bills on one sheet. `r` is the number of rows above the current bill, and every
// position in its block is counted from it.
QString Boms::exportAll(bool open)
{
    office::Workbook book;
    office::Sheet& s = book.sheet(1);
    const QStringList titles{"Рб", "Артикал", "Опис", "Количина", "ем", "Планска", "Магацинска"};
    int r = 0;
    QString last;
    for (const BomHead& h : heads()) {
        s.setValue(r + 1, 1, QStringLiteral("Составница за:"));
        s.setValue(r + 2, 2, h.itemno1);
        s.setValue(r + 2, 3, h.opis_item);
        s.setValue(r + 2, 4, h.kol1.toDouble());
        for (int i = 0; i < titles.size(); ++i)
            s.cell(r + 4, i + 1).setValue(titles[i]).setBold();
        const QList<BomLine> ls = lines(h.id);
        int n = 0;
        for (const BomLine& l : ls) {
            ++n;
            const int row = r + 4 + n;
            const Currency plan = Currency::fromString(
                m_conn.scalar("select cena0 from parts where (citemno=?)", {m_session.citemno(l.itemno2)}).toString());
            s.setValue(row, 1, n);
            s.setValue(row, 2, l.itemno2);
            s.setValue(row, 3, l.opis_item);
            s.setValue(row, 4, l.kol2.toDouble());
            s.setValue(row, 5, l.em);
            s.setValue(row, 6, plan.toDouble());
            s.setValue(row, 7, warehousePrice(l.mag, l.itemno2, QDate::currentDate(), false).toDouble());
        }
        // Four rows come before the lines and three stay blank after them: a first bill with 3
        // lines ends at row 7, and the next begins at row 11.
        r += int(ls.size()) + 7;
        // The file is named after the last bill written; without bills the name carries no code.
        last = h.itemno1;
    }
    const double widths[] = {6, 15, 35, 12, 6, 12};
    for (int i = 0; i < 6; ++i)
        s.setColumnWidth(i + 1, widths[i]);
    return book.saveToTemp(QStringLiteral("Sostavnica za") + last + QStringLiteral(".xls"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::production
