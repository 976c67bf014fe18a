// The material a work order's products need by their bills of materials,
// and what the raw-material warehouse lacks of it: the figures as a table,
// then Qproizv1 and Qproizv5 over a bill, a work order and a stock.

#include "sales/materialneed.h"
#include "sales_fixture.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Tests the arithmetic of material needs first on plain figures, then through the queries that use
// it. The two table tests cover the quantity needed by a bill and the part of it that the stock
// doesn't cover. The fixture then stores one bill, one work order and one stock built from the
// same figures, so the queries have to arrive at the results already seen in the tables. The
// whole-unit flag, the stock and the tick are changed in turn, with the query reopened after each
// change.
Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

TEST(MaterialNeed, PerBillWithAllowanceAndWholeUnits)
{
    // The need is the product count divided by the batch, times the material per batch, plus the
    // allowance in percent: 10 / 4 * 3 = 7.5, and 5 % more is 7.875. `cel` asks for whole units,
    // and a batch of 0 gives 0 instead of a division by zero.
    struct Case {
        const char *kol0, *kol1, *kol2, *rezerva;
        bool cel;
        const char* need;
    };
    const Case cases[] = {
        {"10", "4", "3", "5", false, "7.875"},   // 10 products, batch 4, 3 a batch, 5 %
        {"10", "4", "3", "5", true, "8"},
        {"804", "100", "1", "0", true, "8"},     // 8.04: below 0.05 dropped
        {"806", "100", "1", "0", true, "9"},     // 8.06: a whole unit more
        {"805", "100", "1", "0", true, "9"},     // 8.05 exactly counts
        {"8", "1", "1", "0", true, "8"},         // whole already
        {"10", "0", "3", "5", false, "0"},       // no batch
    };
    for (const Case& c : cases)
        EXPECT_EQ(materialNeeded(cur(c.kol0), cur(c.kol1), cur(c.kol2), cur(c.rezerva), c.cel), cur(c.need))
            << c.kol0 << "/" << c.kol1 << (c.cel ? " whole" : "");
}

TEST(MaterialNeed, MissingAgainstTheStock)
{
    // What is missing is the need less the stock, never below zero: 7.875 - 3 = 4.875, but a stock
    // of 10 gives 0 and not -2.125. With `count` off both figures are 0, so the need isn't
    // reported as missing either.
    struct Case {
        const char *need, *stock;
        bool count;
        const char *zaliha, *missing;
    };
    const Case cases[] = {
        {"7.875", "3", true, "3", "4.875"},
        {"7.875", "-2", true, "0", "7.875"},     // a negative stock counts as none
        {"7.875", "10", true, "10", "0"},
        {"7.875", "3", false, "0", "0"},         // "Земи колку има" unticked
    };
    for (const Case& c : cases) {
        const MissingMaterial m = missingMaterial(cur(c.need), cur(c.stock), c.count);
        EXPECT_EQ(m.zaliha, cur(c.zaliha)) << c.stock;
        EXPECT_EQ(m.nedostasuva, cur(c.missing)) << c.stock;
    }
}

class MaterialNeedTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // The session's composite keys are used in the bill, the item and the product line alike,
        // since the tables have to meet on them.
        const QString prod = session().citemno(QStringLiteral("PROD"));
        const QString mat = session().citemno(QStringLiteral("MAT"));
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em) values"
                            " (?,1,?,'MAT',?,'Платно','м')",
                            {Knig, session().kn_pgr(), mat}));
        // A batch of 4 products takes 3 of the material with 5 % allowance, as in the first row of
        // the table test.
        db().exec(data::Sql("insert into sostav1 (knig, kn_pgr, itemno1, citemno1, verz, kol1) values (?,?,'PROD',?,'',4)",
                            {Knig, session().kn_pgr(), prod}));
        db().exec(data::Sql("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag)"
                            " values (?,'','MAT',?,3,5,0,'M1')",
                            {prod, mat}));
        // Ten products of work order RN1, and a stock of -2 of the material.
        document(M1, QStringLiteral("pvpro"), 1, QDate(2025, 3, 10), {{QStringLiteral("PROD"), "10"}});
        // The order number and the product's key are written afterwards, since neither is passed
        // to the document helper.
        db().exec(QStringLiteral("update dok1 set orderno='RN1' where dok='pvpro'"));
        db().exec(data::Sql("update dok2 set citemno=? where itemno='PROD'", {prod}));
        document(M1, QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("MAT"), "-2"}});
    }
    // Closes before opening so that the query runs again and sees rows changed since. Both queries
    // take the same parameters, including the key of the previous year.
    void open(data::Query& q)
    {
        q.close();
        q.setParam(QStringLiteral("kcg"), kcg());
        q.setParam(QStringLiteral("kcg2"), session().kcgOf(Godina - 1));
        q.setParam(QStringLiteral("dok"), QStringLiteral("pvpro"));
        q.setParam(QStringLiteral("orderno"), QStringLiteral("RN1"));
        q.open();
    }
};

TEST_F(MaterialNeedTest, QueriesOfAWorkOrder)
{
    open(sales.Qproizv1);
    ASSERT_EQ(sales.Qproizv1.recordCount(), 1);
    EXPECT_EQ(sales.Qproizv1.fieldByName(QStringLiteral("itemno2"))->asString(), QStringLiteral("MAT"));
    EXPECT_EQ(sales.Qproizv1.fieldByName(QStringLiteral("kol5"))->asCurrency(), cur("7.875"));
    db().exec(QStringLiteral("update sostav2 set cel=1"));
    open(sales.Qproizv1);
    EXPECT_EQ(sales.Qproizv1.fieldByName(QStringLiteral("kol5"))->asCurrency(), cur("8"));

    bool count = true;
    // Captures the local by reference, so changing `count` later is enough. For the same reason it
    // has to be cleared before the test returns.
    sales.countMaterialStock = [&count] { return count; };
    data::Query& need = sales.Qproizv5;
    open(need);
    need.setFiltered(true);
    ASSERT_EQ(need.recordCount(), 1);
    EXPECT_EQ(need.fieldByName(QStringLiteral("opis_item"))->asString(), QStringLiteral("Платно"));
    EXPECT_EQ(need.fieldByName(QStringLiteral("magsir"))->asString(), M1);
    // cel is still 1 from the update above, yet this query gives the need unrounded; the whole
    // units show in kol5 of Qproizv1.
    EXPECT_EQ(need.fieldByName(QStringLiteral("potrebna"))->asCurrency(), cur("7.875"));
    EXPECT_EQ(need.fieldByName(QStringLiteral("zaliha"))->asCurrency(), Currency());
    EXPECT_EQ(need.fieldByName(QStringLiteral("nedostasuva"))->asCurrency(), cur("7.875"));

    // Stock of 3 in the warehouse: 4.875 missing.
    document(M1, QStringLiteral("prd"), 2, QDate(2025, 3, 2), {{QStringLiteral("MAT"), "5"}});
    // The receipt of 5 meets the stock of -2 and leaves 3, which covers part of the 7.875.
    open(need);
    EXPECT_EQ(need.fieldByName(QStringLiteral("zaliha"))->asCurrency(), cur("3"));
    EXPECT_EQ(need.fieldByName(QStringLiteral("nedostasuva"))->asCurrency(), cur("4.875"));

    // Unticked: nothing counted, and the filtered list hides the row.
    count = false;
    open(need);
    EXPECT_EQ(need.recordCount(), 0);
    // The row was merely hidden: without the filter it is back, with nothing missing.
    need.setFiltered(false);
    ASSERT_EQ(need.recordCount(), 1);
    EXPECT_EQ(need.fieldByName(QStringLiteral("nedostasuva"))->asCurrency(), Currency());
    sales.countMaterialStock = nullptr;
}

} // namespace
} // namespace kovra::sales::testing
