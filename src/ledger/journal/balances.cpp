/*
 * Maintains the summed journal table gkniga_saldo beside the lines in gkniga. Changes are
 * collected per key in memory and added by upserts, removals are summed on the server under lock
 * and added with the sign turned, and two further functions compare the table with the lines or
 * rebuild it. The parts depend on one key expression, LineKey, whose column order the result
 * readers and the C++ key follow.
 */
#include "ledger/journal/balances.h"

#include "data/guard.h"
#include "data/session.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QStringList>

namespace kovra::ledger {

namespace {

// The key of a line as the balances keep it.
const QString LineKey = QStringLiteral(
    "kcg, konto, svaluta, coalesce(extract(year_month from data), 0) as ym, mes, nalog = '00-0001' as otvoranje");

// The lines' sums per balance key, read under an exclusive lock on the
// lines (the connection reads committed rows: a plain read could give an
// amount another transaction is about to change).
const QString LockedSums = QStringLiteral(
    ", sum(dolguva), sum(pobaruva), sum(doleur), sum(pobeur), count(*) from gkniga where ");
// The locking clause keeps the summed rows as they are until the caller's transaction ends, so
// what is taken off equals what is then deleted.
const QString LockedSumsEnd = QStringLiteral(" group by kcg, konto, svaluta, ym, mes, otvoranje for update");

// Columns 0 to 5 are the key in LineKey's order, 6 to 9 the four sums and 10 the line count. The
// count is passed on negative, which makes add() turn the sums too: 3 lines with 500 of dolguva
// become -3 and -500.
void takeOff(data::Connection& c, const data::Sql& read)
{
    BalanceDeltas deltas;
    {
        // The inner block ends the result set before write() sends its own statements on the same
        // connection.
        data::ResultSet rs = c.query(read);
        while (rs.next())
            deltas.add(rs.text(0), rs.text(1), rs.text(2), rs.value(3).toInt(), rs.value(4).toInt(),
                       rs.value(5).toInt() != 0, {rs.amount(6), rs.amount(7), rs.amount(8), rs.amount(9)},
                       -rs.value(10).toInt());
    }
    deltas.write(c);
}

QString where(const QString& kcg)
{
    return kcg.isEmpty() ? QString() : QStringLiteral(" where kcg = :kcg");
}

} // namespace

void BalanceDeltas::add(const QString& kcg, const QString& konto, const QString& svaluta, const QDate& data, int mes,
                        const QString& nalog, const std::array<core::Currency, 4>& amounts)
{
    // Must give the same key as LineKey does on the server: a date in March 2024 becomes 202403, a
    // missing one 0.
    add(kcg, konto, svaluta, data.isValid() ? data.year() * 100 + data.month() : 0, mes,
        nalog == QLatin1String("00-0001"), amounts, 1);
}

void BalanceDeltas::add(const QString& kcg, const QString& konto, const QString& svaluta, int ym, int mes,
                        bool opening, const std::array<core::Currency, 4>& amounts, int lines)
{
    // A key met for the first time starts from zero amounts and zero lines.
    Sums& sums = m_sums[Key{kcg, konto, svaluta, ym, mes, opening}];
    for (size_t i = 0; i < 4; ++i)
        sums.amounts[i] += lines < 0 ? -amounts[i] : amounts[i];
    sums.lines += lines;
}

void BalanceDeltas::write(data::Connection& c)
{
    // Keys per statement, far below the server's packet limit.
    constexpr int Batch = 500;
    // A key has one row per slot, and the slot comes from the connection's number modulo 16, so
    // connections in different slots add to different rows of the same key. Readers have to sum
    // over the slots.
    static const char* const head =
        "insert into gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur,"
        " stavki) values ";
    static const char* const tail =
        " on duplicate key update dolguva = dolguva + values(dolguva), pobaruva = pobaruva + values(pobaruva),"
        " doleur = doleur + values(doleur), pobeur = pobeur + values(pobeur), stavki = stavki + values(stavki)";
    data::Sql sql(head);
    int inBatch = 0;
    for (const auto& [key, sums] : m_sums) {
        // Skipped only when the count and all four amounts cancel out. A line whose amount was
        // changed leaves a count of 0 with an amount that still has to be written.
        if (sums.lines == 0 && sums.amounts == std::array<core::Currency, 4>{})
            continue;
        if (inBatch > 0)
            sql += data::Sql(",");
        sql += data::Sql("(?,?,?,?,?,?,connection_id() mod 16,?,?,?,?,?)",
                         {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key),
                          std::get<5>(key) ? 1 : 0, QVariant::fromValue(sums.amounts[0]),
                          QVariant::fromValue(sums.amounts[1]), QVariant::fromValue(sums.amounts[2]),
                          QVariant::fromValue(sums.amounts[3]), sums.lines});
        // Full batches go out at once and the statement starts again from its head; the remainder,
        // if there is one, goes out after the loop.
        if (++inBatch == Batch) {
            c.exec(sql + data::Sql(tail));
            sql = data::Sql(head);
            inBatch = 0;
        }
    }
    if (inBatch > 0)
        c.exec(sql + data::Sql(tail));
    // Without this, a second write() of the same object would add the same sums again.
    m_sums.clear();
}

void takeOffLines(data::Connection& c, const QList<QVariant>& ids)
{
    // An empty list would make an "in ()" condition, which the server does not accept.
    if (ids.isEmpty())
        return;
    takeOff(c, data::Sql(QStringLiteral("select ") + LineKey + LockedSums + QStringLiteral("idgkniga in (:ids)") +
                         LockedSumsEnd)
                   .bindList("ids", ids));
}

void takeOffVoucher(data::Connection& c, const QString& kcgpn)
{
    takeOff(c, data::Sql(QStringLiteral("select ") + LineKey + LockedSums + QStringLiteral("kcgpn = ?") + LockedSumsEnd,
                         {kcgpn}));
}

std::vector<BalanceDifference> checkBalances(data::Connection& c, const QString& kcg)
{
    // Each half of the union puts zeros in the other half's columns, so one grouping sets lines
    // against balances. A key present on one side alone still shows up, with zeros on the other
    // side, and the balances' slots are added together here.
    data::Sql sql(QStringLiteral(
        "select kcg, konto, svaluta, ym, mes, otvoranje, sum(ld), sum(lp), sum(le), sum(lpe),"
        " sum(bd), sum(bp), sum(be), sum(bpe), sum(ln), sum(bn)"
        " from (select ") + LineKey + QStringLiteral(", dolguva as ld, pobaruva as lp, doleur as le, pobeur as lpe,"
        " 0 as bd, 0 as bp, 0 as be, 0 as bpe, 1 as ln, 0 as bn from gkniga") + where(kcg) + QStringLiteral(
        " union all select kcg, konto, svaluta, ym, mes, otvoranje, 0, 0, 0, 0, dolguva, pobaruva, doleur, pobeur,"
        " 0, stavki from gkniga_saldo") + where(kcg) + QStringLiteral(
        ") x group by kcg, konto, svaluta, ym, mes, otvoranje"
        " having sum(ld) <> sum(bd) or sum(lp) <> sum(bp) or sum(le) <> sum(be) or sum(lpe) <> sum(bpe)"
        " or sum(ln) <> sum(bn)"
        " order by kcg, konto, svaluta, ym, mes, otvoranje"));
    // where() puts :kcg into the text only for a named client-year, so it is bound under the same
    // condition.
    if (!kcg.isEmpty())
        sql.bind("kcg", kcg);
    std::vector<BalanceDifference> out;
    data::ResultSet rs = c.query(sql);
    while (rs.next()) {
        BalanceDifference d;
        d.kcg = rs.text(0);
        d.konto = rs.text(1);
        d.svaluta = rs.text(2);
        d.ym = rs.value(3).toInt();
        d.mes = rs.value(4).toInt();
        d.opening = rs.value(5).toInt() != 0;
        // Columns 6 to 9 hold the sums of the lines, 10 to 13 those of the balances, in the same
        // order of amounts.
        for (int i = 0; i < 4; ++i) {
            d.lines[size_t(i)] = rs.amount(6 + i);
            d.balances[size_t(i)] = rs.amount(10 + i);
        }
        d.lineCount = rs.value(14).toInt();
        d.balanceCount = rs.value(15).toInt();
        out.push_back(std::move(d));
    }
    return out;
}

int rebuildBalances(data::Connection& c, const QString& kcg)
{
    QStringList years;
    if (!kcg.isEmpty()) {
        years << kcg;
    } else {
        // The union takes in client-years that have balances but no lines left, so their leftover
        // rows are deleted too. It also removes duplicates, so each year is rebuilt once.
        data::ResultSet rs = c.query(QStringLiteral(
            "select kcg from gkniga_saldo union select distinct kcg from gkniga order by kcg"));
        while (rs.next())
            years << rs.text(0);
    }
    for (const QString& year : years) {
        data::runTransaction(c, [&](data::Connection& t) {
            // Sums over all lines of the year: an administrator's repair, on
            // no session's year.
            data::guardWrite(t, data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any));
            // Every writer of the year's lines reads its client-year row with
            // a locking read first: held exclusively, no line moves under the sums.
            t.query(data::Sql("select idaktivni from aktivni where concat(knig, '#', client, '#', godina) = ? for update",
                              {year}));
            // Rows of all slots go, and the fresh sums are stored in slot 0. Both statements share
            // the transaction, so no other reader of committed rows sees the year without
            // balances.
            t.exec(data::Sql("delete from gkniga_saldo where kcg = ?", {year}));
            t.exec(data::Sql(QStringLiteral(
                "insert into gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur,"
                " stavki) select ") + LineKey + QStringLiteral(", 0, sum(dolguva), sum(pobaruva), sum(doleur), sum(pobeur),"
                " count(*)"
                " from gkniga where kcg = ? group by kcg, konto, svaluta, ym, mes, otvoranje"), {year}));
        });
    }
    // Counts the client-years worked through; a named one counts as 1 even when it has no lines.
    return int(years.size());
}

} // namespace kovra::ledger
