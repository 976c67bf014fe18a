#include "goods/serialstock.h"

#include "data/connection.h"
#include "data/sql.h"

#include <algorithm>

namespace kovra::goods {

using core::Currency;

void addSerialMovement(SerialBalance& b, const SerialMovement& m, bool byQuantity)
{
    b.kol += byQuantity ? m.kolvi : m.kol;
    b.kv += (byQuantity ? m.kolv : m.kv).roundToUnits();
    b.ki += (byQuantity ? m.koli : m.ki).roundToUnits();
    if (m.kolv > Currency())
        b.klasa = std::max(b.klasa, m.klasa);
}

bool serialBalanceShown(const SerialBalance& b)
{
    return !b.sbroj.isEmpty() && b.kol != Currency();
}

QStringList serialMovementsSql(bool perItem)
{
    const QString select = perItem ? QStringLiteral("select ") : QStringLiteral("select l.itemno, ");
    const QString from = QStringLiteral(
        "from sbroevi s join dok2 l on (l.iddok2=s.iddok2)"
        " join dok1 h on (h.dokbroj1=s.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (k.mat=1) and (h.kcg=:kcg) and (s.sbroj>'') and (h.data between :d1 and :d2)")
                         + (perItem ? QStringLiteral(" and (l.itemno=:itemno)") : QString());
    const QString group = perItem ? QStringLiteral("group by s.sbroj, s.klasa")
                                  : QStringLiteral("group by l.itemno, s.sbroj, s.klasa");
    return {select + QStringLiteral("s.sbroj, s.klasa, sum(s.sbv-s.sbi) as kol, sum(s.sbv) as kv, sum(s.sbi) as ki,"
                                    " sum(s.kolvl-s.koliz) as kolvi, sum(s.kolvl) as kolv, sum(s.koliz) as koli"),
            from, QStringLiteral("and (h.mag=:mag) and (k.vid in (1,2))"), group,
            QStringLiteral("having (sum(s.sbv-s.sbi)<>0) or (sum(s.kolvl-s.koliz)<>0)"), QStringLiteral("union all"),
            select + QStringLiteral("s.sbroj, s.klasa, sum(s.sbi) as kol, sum(s.sbi) as kv, 0 as ki,"
                                    " sum(s.koliz) as kolvi, sum(s.koliz) as kolv, 0 as koli"),
            from, QStringLiteral("and (h.mag2=:mag) and (k.vid=2)"), group,
            perItem ? QStringLiteral("order by 1") : QStringLiteral("order by 1, 2")};
}

QHash<QString, QList<SerialBalance>> warehouseSerialStock(data::Connection& conn, const QString& kcg,
                                                          const QString& kn_pgr, const QString& mag, const QDate& d1,
                                                          const QDate& d2)
{
    QHash<QString, bool> byQuantity;
    {
        auto rs = conn.query(data::Sql("select itemno from parts where (kn_pgr=?) and (sbkol=1)", {kn_pgr}));
        while (rs.next())
            byQuantity.insert(rs.text(0), true);
    }
    data::Sql sql(serialMovementsSql(false).join(u' '));
    sql.bind("kcg", kcg).bind("mag", mag).bind("d1", d1).bind("d2", d2);
    auto rs = conn.query(sql);

    QHash<QString, QList<SerialBalance>> out;
    QString itemno;
    SerialBalance b;
    auto flush = [&] {
        if (serialBalanceShown(b))
            out[itemno].append(b);
    };
    while (rs.next()) {
        const QString rowItem = rs.text(0);
        const QString sbroj = rs.text(1);
        if (rowItem != itemno || sbroj != b.sbroj) {
            flush();
            itemno = rowItem;
            b = SerialBalance{sbroj, {}, 0, 0, 0};
        }
        const SerialMovement m{rs.amount(3), rs.amount(4), rs.amount(5), rs.amount(6), rs.amount(7), rs.amount(8),
                               rs.value(2).toInt()};
        addSerialMovement(b, m, byQuantity.value(itemno));
    }
    flush();
    return out;
}

} // namespace kovra::goods
