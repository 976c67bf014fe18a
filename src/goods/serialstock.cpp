#include "goods/serialstock.h"

#include "data/connection.h"
#include "data/rawnumbers.h"
#include "data/sql.h"

#include <algorithm>
#include <charconv>
#include <vector>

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

QStringList serialMovementsSql()
{
    const QString from = QStringLiteral(
        "from sbroevi s join dok2 l on (l.iddok2=s.iddok2)"
        " join dok1 h on (h.dokbroj1=s.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (k.mat=1) and (h.kcg=:kcg) and (s.sbroj>'') and (h.data between :d1 and :d2) and (l.itemno=:itemno)");
    const QString group = QStringLiteral("group by s.sbroj, s.klasa");
    return {QStringLiteral("select s.sbroj, s.klasa, sum(s.sbv-s.sbi) as kol, sum(s.sbv) as kv, sum(s.sbi) as ki,"
                           " sum(s.kolvl-s.koliz) as kolvi, sum(s.kolvl) as kolv, sum(s.koliz) as koli"),
            from, QStringLiteral("and (h.mag=:mag) and (k.vid in (1,2))"), group,
            QStringLiteral("having (sum(s.sbv-s.sbi)<>0) or (sum(s.kolvl-s.koliz)<>0)"), QStringLiteral("union all"),
            QStringLiteral("select s.sbroj, s.klasa, sum(s.sbi) as kol, sum(s.sbi) as kv, 0 as ki,"
                           " sum(s.koliz) as kolvi, sum(s.koliz) as kolv, 0 as koli"),
            from, QStringLiteral("and (h.mag2=:mag) and (k.vid=2)"), group, QStringLiteral("order by 1")};
}

namespace {

// Appends `len` bytes at `at` to `key`, preceded by their length.
void appendKeyPart(QByteArray& key, const char* at, qsizetype len)
{
    char digits[24];
    key.append(digits, std::to_chars(digits, digits + sizeof digits, len).ptr - digits);
    key.append(':');
    key.append(at, len);
}

} // namespace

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
    // The serial rows one by one, summed here per item, serial number, class
    // and half (the warehouse's own documents, the transfers in) as the
    // per-item statement groups them: grouping every serial number of a
    // warehouse on the server builds a temporary table of them all. Each row
    // brings the collation keys of its item and number, so that codes the
    // server takes as one are one here and the order is the server's.
    const QString select = QStringLiteral("select weight_string(rtrim(l.itemno)), weight_string(rtrim(s.sbroj)),"
                                          " l.itemno, s.sbroj, s.klasa, %1, s.sbv, s.sbi, s.kolvl, s.koliz");
    const QString from = QStringLiteral(
        " from sbroevi s join dok2 l on (l.iddok2=s.iddok2)"
        " join dok1 h on (h.dokbroj1=s.dokbroj1) join dok k on (k.dok=h.dok)"
        " where (k.mat=1) and (h.kcg=:kcg) and (s.sbroj>'') and (h.data between :d1 and :d2)");
    data::Sql sql(select.arg(1) + from + QStringLiteral(" and (h.mag=:mag) and (k.vid in (1,2)) union all ")
                  + select.arg(0) + from + QStringLiteral(" and (h.mag2=:mag) and (k.vid=2)"));
    sql.bind("kcg", kcg).bind("mag", mag).bind("d1", d1).bind("d2", d2);
    struct Group {
        QByteArray ikey, skey;
        QString itemno, sbroj;
        int klasa = 0;
        bool own = false;
        qint64 sbv = 0, sbi = 0, kolvl = 0, koliz = 0;
    };
    std::vector<Group> groups;
    {
        QHash<QByteArray, size_t> index;
        // One key buffer for every row: a row copies its keys only when it
        // starts a group.
        QByteArray key;
        auto rs = conn.query(sql);
        while (rs.next()) {
            const qsizetype ilen = qsizetype(rs.rawLength(0)), slen = qsizetype(rs.rawLength(1));
            const int klasa = int(data::wholeNumber(rs, 4));
            const bool own = data::wholeNumber(rs, 5) == 1;
            key.truncate(0);
            appendKeyPart(key, rs.rawData(0), ilen);
            appendKeyPart(key, rs.rawData(1), slen);
            char digits[12];
            key.append(digits, std::to_chars(digits, digits + sizeof digits, klasa).ptr - digits);
            key.append(own ? '+' : '-');
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, groups.size());
                groups.push_back({QByteArray(rs.rawData(0), ilen), QByteArray(rs.rawData(1), slen), rs.text(2),
                                  rs.text(3), klasa, own});
            }
            Group& g = groups[*found];
            g.sbv += data::wholeNumber(rs, 6);
            g.sbi += data::wholeNumber(rs, 7);
            g.kolvl += data::wholeNumber(rs, 8);
            g.koliz += data::wholeNumber(rs, 9);
        }
    }
    // Sorted through pointers: moving the groups themselves cost more than
    // reading them.
    std::vector<const Group*> order;
    order.reserve(groups.size());
    for (const Group& g : groups)
        order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Group* a, const Group* b) {
        const int byItem = a->ikey.compare(b->ikey);
        return byItem != 0 ? byItem < 0 : a->skey < b->skey;
    });

    QHash<QString, QList<SerialBalance>> out;
    const Group* run = nullptr;
    SerialBalance b;
    auto flush = [&] {
        if (run && serialBalanceShown(b))
            out[run->itemno].append(b);
    };
    auto units = [](qint64 v) { return Currency::fromUnits(v); };
    for (const Group* at : order) {
        const Group& g = *at;
        // The warehouse's own groups that come to nothing are left out.
        if (g.own && g.sbv == g.sbi && g.kolvl == g.koliz)
            continue;
        if (!run || g.ikey != run->ikey || g.skey != run->skey) {
            flush();
            run = &g;
            b = SerialBalance{g.sbroj, {}, 0, 0, 0};
        }
        const SerialMovement m = g.own ? SerialMovement{units(g.sbv - g.sbi), units(g.sbv), units(g.sbi),
                                                        units(g.kolvl - g.koliz), units(g.kolvl), units(g.koliz), g.klasa}
                                       : SerialMovement{units(g.sbi), units(g.sbi), {}, units(g.koliz), units(g.koliz),
                                                        {}, g.klasa};
        addSerialMovement(b, m, byQuantity.value(run->itemno));
    }
    flush();
    return out;
}

} // namespace kovra::goods
