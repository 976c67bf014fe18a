/*
 * Keeps the book's lines in es_promet and the sums per unit and month in es_mesedin in step with
 * each other. The methods that save, delete or recompute lines run in one transaction: guardWrite
 * first, then a lock on the unit-month rows, and only then the lines, so that two workstations
 * meet at the same rows in the same order. They end in writeTotals, which sums the lines anew
 * instead of adding a difference, so a total cannot drift away from its lines. The carry-overs
 * queue on the month row instead and append lines with zero amounts.
 */
#include "books/esbook.h"

#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QSet>

namespace kovra::books {

using core::Currency;
using data::Connection;
using data::Sql;

namespace {

// num / den to the nearest whole number, halves to the even neighbour (den > 0).
qint64 roundQuotient(__int128 num, __int128 den)
{
    __int128 q = num / den;
    __int128 r = num % den;
    // C++ division cuts towards zero, so a negative num leaves a negative remainder. Moving r up
    // by den and q down by one makes q the floor and puts r between 0 and den - 1. For -9 / 2, q
    // goes from -4 to -5 and r from -1 to 1.
    if (r < 0) {
        r += den;
        --q;
    }
    // Comparing 2r with den finds the half without fractions, and as r is no longer negative the
    // rule serves both signs. 9 / 2 stands at 4 and a half and stays at the even 4; 27 / 2 stands
    // at 13 and a half and goes up to 14; -9 / 2 stands at -5 and a half and goes up to -4.
    const __int128 twice = 2 * r;
    if (twice > den || (twice == den && (q % 2 != 0)))
        ++q;
    return qint64(q);
}

// Puts the amount into the bind list as its own type, so that it does not pass through a double on
// the way.
QVariant money(Currency c) { return QVariant::fromValue(c); }

// Lines of the book's scope and month whose kind is an expense kind.
const char* const ExpenseKind =
    "exists (select 1 from es_trosvid t where t.knig=p.knig and t.vid_tros=p.vid_tros and t.tros=1)";

} // namespace

// 1180 denars are raw 11800000; times 18 that is 212400000, and divided by 1180000 it gives 180.
// An amount of 29.50 contains exactly 4.5 and gives 4, while 88.50 contains 13.5 and gives 14. The
// product is formed in 128 bits, so a large amount does not overflow before it is divided.
Currency expenseVat(Currency rashod1, bool vatKind)
{
    if (!vatKind)
        return {};
    // raw is in ten-thousandths: whole denars = raw × 18 / (118 × 10000).
    return Currency::fromUnits(roundQuotient(__int128(rashod1.raw()) * 18, __int128(118) * Currency::Scale));
}

// The connection is held by reference and must outlive the book; the session is the book's own
// copy.
IncomeBook::IncomeBook(Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session)) {}

// The book's writes: the administrator's right, in a year that may be
// written (the client-year row read under a shared lock in the writing
// transaction).
data::WriteRule IncomeBook::writeRule() const
{
    return data::WriteRule(m_session, data::Right("f00"), data::WriteScope::Year);
}

// Counts the months first without a transaction, so a client-year that already has its twelve asks
// for no lock and no right to write.
void IncomeBook::ensureMonths()
{
    const data::Session& s = m_session;
    const int have = m_conn
                         .scalar(Sql("select count(distinct mesec) from es_mesec where knig=? and client=? and godina=?"
                                     " and mesec between 1 and 12",
                                     {s.knig, s.client, s.godina}))
                         .toInt();
    if (have == 12)
        return;
    data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        // The months of a client-year are made one workstation at a time: a
        // second one waits here, then finds them.
        data::lockRow(c, QStringLiteral("es_mesec:") + QString::number(s.knig) + u'#' + QString::number(s.client) + u'#'
                             + QString::number(s.godina));
        // The months are read again under the lock, because the count above was taken before it
        // and another workstation may have added rows since. If only month 3 is missing here, the
        // loop below makes one insert.
        QSet<int> present;
        {
            auto rs = c.query(Sql("select mesec from es_mesec where knig=? and client=? and godina=?",
                                  {s.knig, s.client, s.godina}));
            while (rs.next())
                present.insert(rs.value(0).toInt());
        }
        for (int m = 1; m <= 12; ++m)
            if (!present.contains(m))
                c.exec(Sql("insert into es_mesec (knig, client, godina, mesec) values (?,?,?,?)",
                           {s.knig, s.client, s.godina, m}));
    }, {.raceKeys = {QStringLiteral("es_mesec_month")}});
}

// A code can stand in es_trosvid more than once: the row with the lowest red decides, and
// ides_trosvid settles a tie. recomputeVat picks ddv1 by the same order, so both see the same VAT
// flag.
IncomeBook::KindFlags IncomeBook::kind(const QString& vid_tros) const
{
    KindFlags k;
    auto rs = m_conn.query(Sql("select tros, prih, ddv1 from es_trosvid where knig=? and vid_tros=?"
                               " order by red, ides_trosvid limit 1",
                               {m_session.knig, vid_tros}));
    if (rs.next()) {
        k.tros = rs.value(0).toInt();
        k.prih = rs.value(1).toInt();
        k.ddv1 = rs.value(2).toInt();
    }
    return k;
}

// Makes carry-overs into the same month run one after the other, until the caller's transaction
// ends. It needs the month row to exist, which ensureMonths sees to, and it has to run on the
// transaction's own connection c.
void IncomeBook::lockMonth(Connection& c, int mesec) const
{
    const data::Session& s = m_session;
    c.query(Sql("select ides_mesec from es_mesec where knig=? and client=? and godina=? and mesec=? for update",
                {s.knig, s.client, s.godina, mesec}));
}

// Reads through m_conn, so inside a transaction it must be called on a book built on that
// transaction's connection, as writeTotals does. Only lines of an expense kind count; the exists
// test also keeps a code listed twice in es_trosvid from counting a line twice.
UnitTotals IncomeBook::sums(int mesec, const QString& edin) const
{
    const data::Session& s = m_session;
    UnitTotals t;
    auto rs = m_conn.query(Sql(QStringLiteral("select coalesce(sum(p.rashod1),0), coalesce(sum(p.rashod2),0),"
                                              " coalesce(sum(p.ddv),0) from es_promet p"
                                              " where p.knig=? and p.client=? and p.godina=? and p.mesec=? and p.edin=? and ")
                                   + QLatin1String(ExpenseKind),
                               {s.knig, s.client, s.godina, mesec, edin}));
    if (rs.next()) {
        t.rashod1 = rs.amount(0);
        t.rashod2 = rs.amount(1);
        t.ddv = rs.amount(2);
    }
    // VAT is taken out of the total expense. With 1180 in rashod1, 200 in rashod2 and 180 in ddv,
    // rashod is 1200.
    t.rashod = t.rashod1 + t.rashod2 - t.ddv;
    return t;
}

// Inside the caller's transaction: the unit's expense lines summed in one
// query and written into its unit-month rows.
UnitTotals IncomeBook::writeTotals(Connection& c, int mesec, const QString& edin) const
{
    const data::Session& s = m_session;
    // A temporary book on c makes the sum see the lines this transaction has just written. The
    // update below makes no row: if the unit has no es_mesedin row in this month, the totals are
    // only returned.
    const UnitTotals t = IncomeBook(c, s).sums(mesec, edin);
    c.exec(Sql("update es_mesedin set rashod1=?, rashod2=?, ddv=?, rashod=?"
               " where knig=? and client=? and godina=? and mesec=? and edin=?",
               {money(t.rashod1), money(t.rashod2), money(t.ddv), money(t.rashod), s.knig, s.client, s.godina, mesec,
                edin}));
    return t;
}

// Takes the scope from the session and ignores l.id. The partner key cfirma is derived from firma
// here, as in the update of saveLine, so the two columns cannot be set apart by a caller. The id
// must be read before another insert on c.
int IncomeBook::insertLine(Connection& c, const BookLine& l) const
{
    const data::Session& s = m_session;
    c.exec(Sql("insert into es_promet (knig, client, godina, mesec, edin, vid_tros, promet1, promet2, prihod1, prihod2,"
               " rashod1, rashod2, ddv, firma, cfirma, opis) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {s.knig, s.client, s.godina, l.mesec, l.edin, l.vid_tros, money(l.promet1), money(l.promet2),
                money(l.prihod1), money(l.prihod2), money(l.rashod1), money(l.rashod2), money(l.ddv), l.firma,
                s.cfirma(l.firma), l.opis}));
    return int(c.lastInsertId());
}

// The unit and month a saved line stands in, or nothing when it is gone.
// The unit-month rows a line's totals go to are locked before the line
// itself (the totals row is its lines' header, as in recomputeVat): the line
// is read as committed to find them, then locked and read again; a line
// another workstation moved meanwhile runs the unit again.
std::optional<std::pair<QString, int>> IncomeBook::placeOf(Connection& c, int id, bool locked) const
{
    const data::Session& s = m_session;
    auto rs = c.query(Sql(QByteArray("select edin, mesec from es_promet where ides_promet=? and knig=? and client=?"
                                     " and godina=?")
                              + (locked ? " for update" : ""),
                          {id, s.knig, s.client, s.godina}));
    if (!rs.next())
        return std::nullopt;
    return std::pair{rs.text(0), rs.value(1).toInt()};
}

// A new line is inserted under the lock of its unit-month row; an existing one is found, locked,
// checked and updated. A line that changes unit or month alters two totals, so both rows are
// locked at the start and both are rewritten.
UnitTotals IncomeBook::saveLine(BookLine& line)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        // The unit-month rows of the line's unit (and of its unit before,
        // when it moved) first: totals of one unit are written one after
        // the other.
        std::pair<QString, int> old{QString(), line.mesec};
        if (line.id > 0) {
            const auto place = placeOf(c, line.id, false);
            if (!place)
                throw core::KovraError(QStringLiteral("Ставката е избришана од друга работна станица"));
            old = *place;
        }
        const auto& [oldEdin, oldMesec] = old;
        // One statement locks the new and the old unit-month row together, before the line itself.
        // When the line stays where it is, both conditions name the same row.
        c.query(Sql("select ides_mesedin from es_mesedin where knig=? and client=? and godina=?"
                    " and ((mesec=? and edin=?) or (mesec=? and edin=?)) for update",
                    {s.knig, s.client, s.godina, line.mesec, line.edin, oldMesec, oldEdin}));
        if (line.id > 0) {
            const auto now = placeOf(c, line.id, true);
            if (!now)
                throw core::KovraError(QStringLiteral("Ставката е избришана од друга работна станица"));
            // The locks above were chosen by the unlocked read. If the line has moved since then,
            // the wrong row is locked, so the work must start over rather than go on with these
            // totals.
            if (*now != old)
                throw data::LostRace(QStringLiteral("es_promet moved"));
            // The update can go by the id alone, since placeOf has just found and locked that id
            // within the session's scope.
            c.exec(Sql("update es_promet set mesec=?, edin=?, vid_tros=?, promet1=?, promet2=?, prihod1=?, prihod2=?,"
                       " rashod1=?, rashod2=?, ddv=?, firma=?, cfirma=?, opis=? where ides_promet=?",
                       {line.mesec, line.edin, line.vid_tros, money(line.promet1), money(line.promet2),
                        money(line.prihod1), money(line.prihod2), money(line.rashod1), money(line.rashod2),
                        money(line.ddv), line.firma, s.cfirma(line.firma), line.opis, line.id}));
        } else {
            line.id = insertLine(c, line);
        }
        // The place the line has left is summed without it. For a line moved from month 3 to month
        // 4, month 3 is written here and month 4 below, and the caller gets month 4.
        if (line.id > 0 && (oldEdin != line.edin || oldMesec != line.mesec) && !oldEdin.isEmpty())
            writeTotals(c, oldMesec, oldEdin);
        return writeTotals(c, line.mesec, line.edin);
    });
}

// Deletes in the lock order of saveLine. A line already gone is no error: the result is then all
// zeros and nothing is written, so zeros do not prove that the unit's totals are zero.
UnitTotals IncomeBook::deleteLine(int id)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        const auto place = placeOf(c, id, false);
        if (!place)
            return UnitTotals{};
        const auto& [edin, mesec] = *place;
        c.query(Sql("select ides_mesedin from es_mesedin where knig=? and client=? and godina=? and mesec=?"
                    " and edin=? for update",
                    {s.knig, s.client, s.godina, mesec, edin}));
        const auto now = placeOf(c, id, true);
        if (!now)
            return UnitTotals{};
        if (*now != *place)
            throw data::LostRace(QStringLiteral("es_promet moved"));
        c.exec(Sql("delete from es_promet where ides_promet=?", {id}));
        return writeTotals(c, mesec, edin);
    });
}

// Overwrites ddv on the unit's expense lines, including amounts typed by hand. A kind without the
// VAT flag gets 0, and lines of other kinds keep their ddv.
UnitTotals IncomeBook::recomputeVat(int mesec, const QString& edin)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        c.query(Sql("select ides_mesedin from es_mesedin where knig=? and client=? and godina=? and mesec=?"
                    " and edin=? for update",
                    {s.knig, s.client, s.godina, mesec, edin}));
        struct Row {
            int id;
            Currency rashod1;
            bool vat;
        };
        // The lines are collected first, so that the result set is closed before the updates run
        // on the same connection. They stay locked meanwhile, and no rashod1 can change between
        // being read and its VAT being written.
        QList<Row> rows;
        {
            auto rs = c.query(Sql(QStringLiteral("select p.ides_promet, p.rashod1, coalesce((select t.ddv1 from es_trosvid t"
                                                 " where t.knig=p.knig and t.vid_tros=p.vid_tros"
                                                 " order by t.red, t.ides_trosvid limit 1), 0)"
                                                 " from es_promet p where p.knig=? and p.client=? and p.godina=?"
                                                 " and p.mesec=? and p.edin=? and ")
                                      + QLatin1String(ExpenseKind) + QStringLiteral(" for update"),
                                  {s.knig, s.client, s.godina, mesec, edin}));
            while (rs.next())
                rows.append({rs.value(0).toInt(), rs.amount(1), rs.value(2).toInt() == 1});
        }
        for (const Row& r : rows)
            c.exec(Sql("update es_promet set ddv=? where ides_promet=?", {money(expenseVat(r.rashod1, r.vat)), r.id}));
        return writeTotals(c, mesec, edin);
    });
}

// Renaming changes the unit-month row only; the lines in es_promet keep their unit. The totals are
// then taken from lines already standing under the new unit. For an existing row mesec must be its
// own month, since the update does not set it.
int IncomeBook::saveUnitMonth(int id, int mesec, const QString& edin)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        if (id > 0) {
            c.exec(Sql("update es_mesedin set edin=? where ides_mesedin=? and knig=? and client=? and godina=?",
                       {edin, id, s.knig, s.client, s.godina}));
            writeTotals(c, mesec, edin);
            return id;
        }
        c.exec(Sql("insert into es_mesedin (knig, client, godina, mesec, edin) values (?,?,?,?,?)",
                   {s.knig, s.client, s.godina, mesec, edin}));
        const int newId = int(c.lastInsertId());
        writeTotals(c, mesec, edin);
        return newId;
    });
}

// The month lock comes before the reading of what is there, so a second run waits and then finds
// the first one's lines. No totals are rewritten, because the new lines carry zero amounts.
CarryResult IncomeBook::carryIncome(int mesec, const QList<CarryLine>& previous)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        lockMonth(c, mesec);
        QSet<QString> have;
        // The zero character keeps the parts apart: without it unit A1 with kind 2 and unit A with
        // kind 12 would give the same key.
        auto key = [](const QString& edin, const QString& vid) { return edin + QChar(0) + vid; };
        {
            auto rs = c.query(Sql("select p.edin, p.vid_tros from es_promet p where p.knig=? and p.client=?"
                                  " and p.godina=? and p.mesec=? and exists (select 1 from es_trosvid t"
                                  " where t.knig=p.knig and t.vid_tros=p.vid_tros and t.prih=1)",
                                  {s.knig, s.client, s.godina, mesec}));
            while (rs.next())
                have.insert(key(rs.text(0), rs.text(1)));
        }
        // The counter lives inside the transaction body, so a body that is run again counts from
        // zero.
        CarryResult r;
        for (const CarryLine& p : previous) {
            if (have.contains(key(p.edin, p.vid_tros)))
                continue;
            BookLine l;
            l.mesec = mesec;
            l.edin = p.edin;
            l.vid_tros = p.vid_tros;
            insertLine(c, l);
            // Adding the key at once makes a pair that occurs twice in previous give one line.
            have.insert(key(p.edin, p.vid_tros));
            ++r.lines;
        }
        return r;
    });
}

// Works as carryIncome, with the partner as part of the key, so one kind from two partners gives
// two lines. The unit rows are read under lock after the month row, and the missing ones are made
// as the loop meets them.
CarryResult IncomeBook::carryExpenses(int mesec, const QList<CarryLine>& previous)
{
    const data::Session& s = m_session;
    return data::runTransaction(m_conn, [&](Connection& c) {
        data::guardWrite(c, writeRule());
        lockMonth(c, mesec);
        QSet<QString> units;
        {
            auto rs = c.query(Sql("select edin from es_mesedin where knig=? and client=? and godina=? and mesec=?"
                                  " for update",
                                  {s.knig, s.client, s.godina, mesec}));
            while (rs.next())
                units.insert(rs.text(0));
        }
        QSet<QString> have;
        auto key = [](const QString& edin, const QString& vid, int firma) {
            return edin + QChar(0) + vid + QChar(0) + QString::number(firma);
        };
        {
            auto rs = c.query(Sql(QStringLiteral("select p.edin, p.vid_tros, p.firma from es_promet p where p.knig=?"
                                                 " and p.client=? and p.godina=? and p.mesec=? and ")
                                      + QLatin1String(ExpenseKind),
                                  {s.knig, s.client, s.godina, mesec}));
            while (rs.next())
                have.insert(key(rs.text(0), rs.text(1), rs.value(2).toInt()));
        }
        CarryResult r;
        // Units whose row was made in this run. Rows that were there before need no new totals, as
        // a line with zero amounts does not change a sum.
        QSet<QString> touched;
        for (const CarryLine& p : previous) {
            if (!units.contains(p.edin)) {
                c.exec(Sql("insert into es_mesedin (knig, client, godina, mesec, edin) values (?,?,?,?,?)",
                           {s.knig, s.client, s.godina, mesec, p.edin}));
                units.insert(p.edin);
                touched.insert(p.edin);
                ++r.units;
            }
            // The unit row is made before this test, so a unit whose lines are already all in the
            // month still gets its row.
            const QString k = key(p.edin, p.vid_tros, p.firma);
            if (have.contains(k))
                continue;
            BookLine l;
            l.mesec = mesec;
            l.edin = p.edin;
            l.vid_tros = p.vid_tros;
            l.firma = p.firma;
            insertLine(c, l);
            have.insert(k);
            ++r.lines;
        }
        // A new unit row may find lines of its unit already there.
        for (const QString& edin : touched)
            writeTotals(c, mesec, edin);
        return r;
    });
}

} // namespace kovra::books
