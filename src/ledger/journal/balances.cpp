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

QString where(const QString& kcg)
{
    return kcg.isEmpty() ? QString() : QStringLiteral(" where kcg = :kcg");
}

} // namespace

std::vector<BalanceDifference> checkBalances(data::Connection& c, const QString& kcg)
{
    data::Sql sql(QStringLiteral(
        "select kcg, konto, svaluta, ym, mes, otvoranje, sum(ld), sum(lp), sum(le), sum(lpe),"
        " sum(bd), sum(bp), sum(be), sum(bpe)"
        " from (select ") + LineKey + QStringLiteral(", dolguva as ld, pobaruva as lp, doleur as le, pobeur as lpe,"
        " 0 as bd, 0 as bp, 0 as be, 0 as bpe from gkniga") + where(kcg) + QStringLiteral(
        " union all select kcg, konto, svaluta, ym, mes, otvoranje, 0, 0, 0, 0, dolguva, pobaruva, doleur, pobeur"
        " from gkniga_saldo") + where(kcg) + QStringLiteral(
        ") x group by kcg, konto, svaluta, ym, mes, otvoranje"
        " having sum(ld) <> sum(bd) or sum(lp) <> sum(bp) or sum(le) <> sum(be) or sum(lpe) <> sum(bpe)"
        " order by kcg, konto, svaluta, ym, mes, otvoranje"));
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
        for (int i = 0; i < 4; ++i) {
            d.lines[size_t(i)] = rs.amount(6 + i);
            d.balances[size_t(i)] = rs.amount(10 + i);
        }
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
            t.exec(data::Sql("delete from gkniga_saldo where kcg = ?", {year}));
            t.exec(data::Sql(QStringLiteral(
                "insert into gkniga_saldo (kcg, konto, svaluta, ym, mes, otvoranje, slot, dolguva, pobaruva, doleur, pobeur)"
                " select ") + LineKey + QStringLiteral(", 0, sum(dolguva), sum(pobaruva), sum(doleur), sum(pobeur)"
                " from gkniga where kcg = ? group by kcg, konto, svaluta, ym, mes, otvoranje"), {year}));
        });
    }
    return int(years.size());
}

} // namespace kovra::ledger
