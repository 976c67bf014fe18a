// The stock movements per item of a warehouse in a period (Qvlezizlez):
// both halves of the stock rule, the period, and the two item orders.

#include "goods/goods_fixture.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"

#include "data/fields.h"

namespace kovra::goods::testing {
namespace {

// Checks how much of each item came into and went out of a warehouse within a period. The
// documents come from the base fixture's document(), and moves() opens Qvlezizlez for one
// warehouse over the first half of 2025 and turns each row into one short text. A transfer counts
// twice, as an issue of its own warehouse and as a receipt of the one it names, so the test asks
// for both warehouses.
class StockMovesTest : public GoodsTest {
protected:
    void TearDown() override
    {
        reports.Qvlezizlez.close();
        GoodsTest::TearDown();
    }
    void item(const char* itemno, const char* grp, const char* zbirno)
    {
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, grp, zbirno) values (?,?,?,?,?,?,?)",
                            {Knig, 1, QLatin1String(itemno), session().citemno(QLatin1String(itemno)),
                             QStringLiteral("Артикал ") + QLatin1String(itemno), QLatin1String(grp),
                             QLatin1String(zbirno)}));
    }
    // code:in:out per row, in the query's order.
    QStringList moves(const QString& mag, bool bySummaryName)
    {
        data::Query& q = reports.Qvlezizlez;
        // The order is chosen before the query is opened, so each call gets its own order whatever
        // the call before it used.
        reports.setVlezizlezOrder(bySummaryName);
        q.close();
        q.setParam(QStringLiteral("kcg"), kcg());
        q.setParam(QStringLiteral("mag"), mag);
        q.setParam(QStringLiteral("kn_pgr"), session().kn_pgr());
        q.setParam(QStringLiteral("d1"), QDate(2025, 1, 1));
        q.setParam(QStringLiteral("d2"), QDate(2025, 6, 30));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << data::F(q, "itemno")->asString() + u':' + data::F(q, "kol_vl")->asCurrency().toString(0) + u':'
                       + data::F(q, "kol_iz")->asCurrency().toString(0);
        return out;
    }

    ledger::Dm1OpenItems openitems{test::db()};
    Dm1GoodsReports reports{test::db(), shell, openitems};
};

TEST_F(StockMovesTest, BothHalvesOfTheRuleInThePeriodInEitherOrder)
{
    item("A", "002", "a");
    item("B", "001", "z");
    item("C", "001", "b");
    document("1", "prd", 1, QDate(2025, 1, 5), {{"A", "10"}, {"B", "4"}, {"C", "1"}});
    document("1", "isk", 1, QDate(2025, 2, 5), {{"A", "3"}});
    // A goes out of warehouse 1 by 3 + 1 = 4 and B by 2, and the same 1 and 2 come into warehouse
    // 2.
    document("1", "pren", 2, QDate(2025, 3, 5), {{"A", "1"}, {"B", "2"}}, QStringLiteral("2"));
    document("1", "prd", 3, QDate(2025, 8, 1), {{"A", "100"}});   // after the period
    document("1", "porac", 1, QDate(2025, 3, 1), {{"A", "7"}});   // moves no stock

    // Both orders go by grp first, so A of group 002 comes last. Within 001 the item code puts B
    // before C, while zbirno puts C with "b" before B with "z".
    EXPECT_EQ(moves(QStringLiteral("1"), false), (QStringList{"B:4:2", "C:1:0", "A:10:4"}));
    EXPECT_EQ(moves(QStringLiteral("1"), true), (QStringList{"C:1:0", "B:4:2", "A:10:4"}));
    EXPECT_EQ(moves(QStringLiteral("2"), false), (QStringList{"B:2:0", "A:1:0"}));
}

} // namespace
} // namespace kovra::goods::testing
