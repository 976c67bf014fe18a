/*
 * Works out monthly tax advances in two layers: free functions that calculate on plain values in
 * whole denars, and class methods that load rows of mdb1, mdb2 and mdbpr, run them through those
 * functions and write the results back. Month rows are made first, either singly or from the
 * tenant's percentages, under a lock row shared by the methods that add them. The recalculation
 * then fills their figures and the year's totals. Posting starts from the saved month row: its
 * advance becomes a two-sided preview, which is checked and handed to the posting service.
 */
#include "statutory/mdb.h"

#include "core/errors.h"
#include "data/connection.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <algorithm>
#include <map>

namespace kovra::statutory {

using data::Sql;

// Divides as Currency and rounds only the quotient: 100000 over 12 is 8333.33 and gives 8333,
// while 30 over 12 is 2.5 and gives the even 2.
std::optional<qint64> mdbMonthlyObligation(qint64 yearly, int months)
{
    if (months <= 0)
        return std::nullopt;
    return (core::Currency::fromUnits(yearly) / core::Currency::fromUnits(months)).roundToUnits();
}

bool mdbWithoutRevaluation(const QString& vid)
{
    // QString::contains is true for an empty argument, so without the first test a client with no
    // kind would count as free of revaluation.
    return !vid.isEmpty() && QStringLiteral("112#111").contains(vid);
}

core::Currency mdbProcent2(core::Currency procent) { return procent + core::Currency::fromUnits(100); }

qint64 mdbAdvance(const MdbMonth& m, const MdbYear& y)
{
    // An advance other than 0 is kept even without a voucher, so a later change of percentage or
    // obligation reaches a month only while its presmetano is 0. A month with a voucher and an
    // advance of 0 stays at 0.
    if (m.presmetano != 0 || !m.nalog.isEmpty())
        return m.presmetano;
    const qint64 base = m.mesec == 1 ? y.mesobvrskaLani : y.mesobvrska;
    // The coefficient starts at 1 and stays there when revaluation is off or the month has no
    // percentage.
    core::Currency coefficient = core::Currency::fromUnits(1);
    if (!y.withoutRevaluation) {
        const auto it = y.procent.constFind(m.mesec);
        // The maximum keeps a negative percentage from lowering the advance: -1 gives 0.99 and is
        // raised to 1. With 2.5 the coefficient is 102.5 / 100 = 1.025, and a base of 8333 becomes
        // 8541.325, rounded to 8541.
        if (it != y.procent.cend())
            coefficient = std::max(coefficient, (mdbProcent2(*it) / core::Currency::fromUnits(100)).roundTo(4));
    }
    return (core::Currency::fromUnits(base) * coefficient).roundToUnits();
}

MdbTotals mdbRecalculate(std::vector<MdbMonth>& months, const MdbYear& y)
{
    // Each month spends what the months before it left over, so the order decides the result; the
    // stable sort keeps rows of the same month in the order they came in.
    std::stable_sort(months.begin(), months.end(), [](const MdbMonth& a, const MdbMonth& b) { return a.mesec < b.mesec; });
    // A negative pretakontacija counts as no overpayment.
    qint64 left = std::max<qint64>(y.pretakontacija, 0);
    MdbTotals t;
    for (MdbMonth& m : months) {
        m.presmetano = mdbAdvance(m, y);
        // January spends nothing. With 5000 left over and advances of 3000 each, February spends
        // 3000 and pays 0, March spends the remaining 2000 and pays 1000, and April pays the full
        // 3000.
        const qint64 spend = m.mesec == 1 ? 0 : std::min(m.presmetano, left);
        // A month with a voucher keeps its stored spend and payment, and the totals and the
        // remainder below are worked out from those stored values.
        if (m.nalog.isEmpty()) {
            m.iskoristeno = spend;
            m.plateno = m.presmetano - m.iskoristeno;
        }
        t.presmetano += m.presmetano;
        t.iskoristeno += m.iskoristeno;
        t.plateno += m.plateno;
        left -= m.iskoristeno;
        // Set for months with a voucher too, with the sign turned: in the example above January
        // shows -5000, February -2000 and March 0.
        m.subneiskor = -left;
    }
    t.neiskoristeno = -left;
    return t;
}

QString mdbPostingText(int mesec, int godina) { return QStringLiteral("МДБ %1м/%2").arg(mesec).arg(godina); }

QString mdbDocumentKey(const QString& kcg, int mesec, int godina)
{
    return kcg + QStringLiteral("#MDB %1-%2").arg(mesec).arg(godina);
}

// The rule is held as a function and asked again for each write, so a change of rule between two
// calls takes effect. The connection is kept by reference and must outlive this object.
MonthlyAdvances::MonthlyAdvances(data::Connection& conn, std::function<data::WriteRule()> rule)
    : m_conn(conn), m_rule(std::move(rule))
{
}

namespace {

qint64 whole(const data::ResultSet& rs, int col) { return rs.amount(col).roundToUnits(); }

// The lock row of the client-year's month rows: the writers that add months
// take turns on it, so that a month a workstation finds missing, or the
// number after the months listed, is not made by another one meanwhile
// (reads of rows that are not there lock nothing).
QString monthList(const data::Session& s) { return QStringLiteral("mdb2:") + s.kcg(); }

// When a month has several rows, the one with the lowest idmdbpr counts: the query orders by it
// and later rows of the month are passed over.
QHash<int, core::Currency> ownPercentages(data::Connection& c, const data::Session& s)
{
    QHash<int, core::Currency> p;
    data::ResultSet rs = c.query(Sql("select mesec, procent from mdbpr where knig=? and godina=? order by mesec, idmdbpr",
                                     {s.knig, s.godina}));
    while (rs.next())
        if (!p.contains(rs.value(0).toInt()))
            p.insert(rs.value(0).toInt(), rs.amount(1));
    return p;
}

} // namespace

MdbTotals MonthlyAdvances::recalculate(const data::Session& s, const QString& clientVid)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        MdbYear y;
        y.withoutRevaluation = mdbWithoutRevaluation(clientVid);
        y.procent = ownPercentages(c, s);
        // Reads the obligation and overpayment of a year's first row and locks it until the
        // transaction ends. A year without a row gives zeros, so with no row for last year a
        // January advance not yet set comes out as 0.
        const auto yearRow = [&](int godina) -> std::pair<qint64, qint64> {
            data::ResultSet rs = c.query(Sql("select mesobvrska, pretakontacija from mdb1 where knig=? and client=? and godina=?"
                                             " order by idmdb1 limit 1 for update",
                                             {s.knig, s.client, godina}));
            return rs.next() ? std::pair{whole(rs, 0), whole(rs, 1)} : std::pair<qint64, qint64>{0, 0};
        };
        std::tie(y.mesobvrska, y.pretakontacija) = yearRow(s.godina);
        y.mesobvrskaLani = yearRow(s.godina - 1).first;

        // The rows stay locked from this read to the updates below, so the voucher numbers the
        // calculation relies on cannot change in between. The inner block ends the result set
        // before the connection is used for writing.
        std::vector<MdbMonth> months;
        {
            data::ResultSet rs = c.query(Sql("select idmdb2, mesec, presmetano, plateno, iskoristeno, subneiskor, nalog from mdb2"
                                             " where knig=? and client=? and godina=? order by mesec, idmdb2 for update",
                                             {s.knig, s.client, s.godina}));
            while (rs.next())
                months.push_back({rs.value(0).toInt(), rs.value(1).toInt(), whole(rs, 2), whole(rs, 3), whole(rs, 4),
                                  whole(rs, 5), rs.text(6)});
        }
        const MdbTotals t = mdbRecalculate(months, y);
        for (const MdbMonth& m : months)
            c.exec(Sql("update mdb2 set presmetano=?, plateno=?, iskoristeno=?, subneiskor=? where idmdb2=?",
                       {QVariant::fromValue(core::Currency::fromUnits(m.presmetano)),
                        QVariant::fromValue(core::Currency::fromUnits(m.plateno)),
                        QVariant::fromValue(core::Currency::fromUnits(m.iskoristeno)),
                        QVariant::fromValue(core::Currency::fromUnits(m.subneiskor)), m.id}));
        // On an existing year row only the four sums are replaced; its obligation and overpayment,
        // the input of the next recalculation, stay as they are.
        c.exec(Sql("insert into mdb1 (knig, client, godina, sumpresmetano, sumiskoristeno, sumplateno, sumneiskoristeno)"
                   " values (?, ?, ?, ?, ?, ?, ?) on duplicate key update sumpresmetano=values(sumpresmetano),"
                   " sumiskoristeno=values(sumiskoristeno), sumplateno=values(sumplateno), sumneiskoristeno=values(sumneiskoristeno)",
                   {s.knig, s.client, s.godina, QVariant::fromValue(core::Currency::fromUnits(t.presmetano)),
                    QVariant::fromValue(core::Currency::fromUnits(t.iskoristeno)),
                    QVariant::fromValue(core::Currency::fromUnits(t.plateno)),
                    QVariant::fromValue(core::Currency::fromUnits(t.neiskoristeno))}));
        return t;
    });
}

int MonthlyAdvances::addMonth(const data::Session& s)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        data::lockRow(c, monthList(s));
        // The new number is the count of rows plus one: with months 1 to 3 listed, the new row is
        // month 4. The count has to follow the lock, or two workstations could arrive at the same
        // number.
        const int listed = c.scalar(Sql("select count(*) from mdb2 where knig=? and client=? and godina=? for update",
                                        {s.knig, s.client, s.godina}))
                               .toInt();
        c.exec(Sql("insert into mdb2 (knig, client, godina, mesec) values (?, ?, ?, ?)", {s.knig, s.client, s.godina, listed + 1}));
        // last_insert_id() belongs to the connection, so it has to be asked on the one that made
        // the insert, before another insert runs there.
        return c.scalar(QStringLiteral("select last_insert_id()")).toInt();
    });
}

bool MonthlyAdvances::ensureMonth(const data::Session& s, int mesec)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        data::lockRow(c, monthList(s));
        // Checked after the lock is taken, so a second caller waiting on it sees the row the first
        // one made and returns false.
        if (c.scalar(Sql("select count(*) from mdb2 where knig=? and client=? and godina=? and mesec=? for update",
                         {s.knig, s.client, s.godina, mesec}))
                .toInt()
            > 0)
            return false;
        c.exec(Sql("insert into mdb2 (knig, client, godina, mesec) values (?, ?, ?, ?)", {s.knig, s.client, s.godina, mesec}));
        return true;
    });
}

int MonthlyAdvances::activateAll(const data::Session& s)
{
    const data::WriteRule rule = m_rule();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        data::lockRow(c, monthList(s));
        // The client is bound twice: first as the value for the new rows, since mdbpr rows are
        // read by tenant and year only, and last in the test for months already there. The result
        // is the number of rows inserted.
        return int(c.exec(Sql("insert into mdb2 (knig, client, godina, mesec)"
                              " select p.knig, ?, p.godina, p.mesec from mdbpr p where p.knig=? and p.godina=?"
                              " and not exists (select 1 from mdb2 m where m.knig=p.knig and m.client=? and m.godina=p.godina"
                              " and m.mesec=p.mesec) order by p.mesec",
                              {s.client, s.knig, s.godina, s.client})));
    });
}

QHash<int, core::Currency> MonthlyAdvances::publicPercentages(data::Connection& c, int godina, int templateTenant)
{
    // One row per month and distinct percentage: tpl is 1 when the template tenant is among those
    // who entered it, n is how many rows carry it.
    data::ResultSet rs = c.query(Sql("select mesec, procent, max(knig=?) as tpl, count(*) as n from mdbpr"
                                     " where godina=? and mesec between 1 and 12 group by mesec, procent",
                                     {templateTenant, godina}));
    struct Pick {
        core::Currency procent;
        bool tpl = false;
        int n = 0;
    };
    std::map<int, Pick> best;
    while (rs.next()) {
        const Pick p{rs.amount(1), rs.value(2).toInt() == 1, rs.value(3).toInt()};
        const int mesec = rs.value(0).toInt();
        auto it = best.find(mesec);
        if (it == best.end()) {
            best.emplace(mesec, p);
            continue;
        }
        const Pick& b = it->second;
        // The tuple compares the template flag first, then the count, then the negated percentage,
        // so that the lower one is the greater. Of 1.5 and 1.2 with five rows each, 1.2 wins; 2.0
        // from the template tenant beats both even with a single row.
        if (std::tuple(p.tpl, p.n, -p.procent.raw()) > std::tuple(b.tpl, b.n, -b.procent.raw()))
            it->second = p;
    }
    QHash<int, core::Currency> out;
    for (const auto& [mesec, p] : best)
        out.insert(mesec, p.procent);
    return out;
}

int MonthlyAdvances::takePercentages(const data::Session& s, int templateTenant)
{
    const data::WriteRule rule = m_rule();
    const QHash<int, core::Currency> offered = publicPercentages(m_conn, s.godina, templateTenant);
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        // The tenant's own list is read inside the transaction, after the guard; months found in
        // it are skipped below, so a percentage already entered is not overwritten.
        const QHash<int, core::Currency> own = ownPercentages(c, s);
        int added = 0;
        for (int mesec = 1; mesec <= 12; ++mesec) {
            if (own.contains(mesec) || !offered.contains(mesec))
                continue;
            c.exec(Sql("insert ignore into mdbpr (knig, godina, mesec, procent) values (?, ?, ?, ?)",
                       {s.knig, s.godina, mesec, QVariant::fromValue(offered.value(mesec))}));
            ++added;
        }
        return added;
    });
}

ledger::Preview MonthlyAdvances::entry(const data::Session& s, int id, const QString& kontoDolguva, const QString& kontoPobaruva)
{
    data::ResultSet rs = m_conn.query(Sql("select mesec, presmetano, nalog from mdb2 where idmdb2=?", {id}));
    // An unknown id gives an empty preview, which mayPost refuses.
    if (!rs.next())
        return {};
    const int mesec = rs.value(0).toInt();
    const qint64 advance = whole(rs, 1);
    const QString nalog = rs.text(2);
    while (rs.next()) {
    }
    // Has to come before the date is built: a month such as 13 would make an invalid QDate, and
    // the last day worked out from it would mean nothing.
    if (mesec < 1 || mesec > 12)
        throw core::KovraError(QStringLiteral("Месецот %1 не е од 1 до 12").arg(mesec));
    const QDate first(s.godina, mesec, 1);
    ledger::Preview p;
    const auto line = [&](const QString& konto, qint64 d, qint64 c) {
        if (konto.isEmpty() || (d == 0 && c == 0))
            return;
        ledger::PreviewLine l;
        l.nalog = nalog;
        // The first of the month plus its length less one: for February 2025 that is 1 February
        // plus 27 days, the 28th.
        l.data = first.addDays(first.daysInMonth() - 1);
        l.konto = konto;
        l.opis = mdbPostingText(mesec, s.godina);
        l.dolguva = core::Currency::fromUnits(d);
        l.pobaruva = core::Currency::fromUnits(c);
        l.dokbroj1 = mdbDocumentKey(s.kcg(), mesec, s.godina);
        l.cl = 1;
        p.push_back(l);
    };
    line(kontoDolguva, advance, 0);
    line(kontoPobaruva, 0, advance);
    return p;
}

bool MonthlyAdvances::mayPost(const ledger::Preview& entry)
{
    // Only the first line is looked at. It carries the advance on one side and 0 on the other, so
    // the sum is the advance whichever side comes first, and it must be above 0.
    return !entry.empty() && entry.front().dolguva + entry.front().pobaruva > core::Currency()
           && entry.front().nalog.contains(u'-');
}

ledger::PostingResult MonthlyAdvances::post(const ledger::Preview& entry, ledger::PostingService& service)
{
    // The test keeps front() from being called on an empty preview; the service then receives an
    // empty voucher number.
    return service.postIntoVoucher(entry.empty() ? QString() : entry.front().nalog, entry);
}

} // namespace kovra::statutory
