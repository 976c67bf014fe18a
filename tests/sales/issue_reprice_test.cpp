// Receipt prices followed into the issues that took the goods out, with the
// issue lines repriced by the sales part's warehouse-price rule.

#include "goods/goods_fixture.h"
#include "goods/prices/pricecorrection.h"
#include "sales/issue_reprice.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Checks how a corrected receipt price reaches the documents that took the goods out. The helpers
// write a header, then its lines with the movement columns worked out as for a real entry, and
// read a stored price back. Most tests hand the receipt's key to the follow-up together with the
// sales repricing function as a callback, then compare prices and the outcome's counters; one
// calls the repricing directly. A header must come before its lines, since they carry its key, and
// the document dates decide what counts as later than the receipt.
class IssueRepriceTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // A replace works whether or not the kind is already there, and leaves the columns not
        // named here at their defaults.
        db().exec(QStringLiteral("replace into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('trbp', 'Издавање во производство', 2, 20, 1, 0, 1)"));
        for (const char* mag : {"M1", "M2", "M3"})
            warehouse(QLatin1String(mag));
        // Applies to the three warehouses made so far. A warehouse added later in a test is not
        // touched and has to set its own price group.
        db().exec(QStringLiteral("update mag set cgrupa=-1"));
        db().exec(QStringLiteral("insert into parts (knig, itemno, citemno, opis_item) values (1, 'A1', '1#1#A1', 'A1')"));
    }
    // Writes the header alone and returns its key for the lines. `mag2` is the receiving warehouse
    // of a transfer and `orderno` the production order; both stay null for other documents.
    QString header(const QString& mag, const QString& dok, int broj, QDate data, const QString& mag2 = {},
                   const QString& orderno = {})
    {
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, mag2, orderno,"
                            " user_id) values (?,?,?,?,?,?,?,?,?,?,?,'op')",
                            {Knig, Client, Godina, kcg(), mag, dok, broj, key, data, mag2, orderno}));
        return key;
    }
    // A line of A1 moving `kol` at `cena` as its kind and second warehouse say.
    qint64 line(const QString& key, const QString& dok, const QString& mag, const QString& mag2, const char* kol,
                const char* cena, const QString& itemno2 = {})
    {
        goods::KindFlags k;
        {
            // The flags are filled by position, so the column order of this select has to match
            // the fields of KindFlags. The kind must exist in dok. The block ends the query
            // object's life before the insert below runs.
            auto rs = db().query(data::Sql("select vid, mat, dol, pob, dol2, pob2 from dok where dok=?", {dok}));
            rs.next();
            k = {rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt(), rs.value(3).toInt(),
                 rs.value(4).toInt(), rs.value(5).toInt()};
        }
        const Currency q = Currency::fromString(QLatin1String(kol)), c = Currency::fromString(QLatin1String(cena));
        // The same price is passed for both warehouses, so a transfer starts out with equal values
        // on its two sides.
        const goods::LineMovement m = goods::lineMovement(k, mag2, q, c, c);
        // Amounts are bound as text with four decimals, which keeps them exact where a double
        // might not.
        auto v = [](Currency x) { return QVariant(x.toString(4)); };
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, itemno2, kol0,"
                            " cena_m1, cena_m2, kol_vl, kol_iz, kol_vl2, kol_iz2, dolguva_m1, pobaruva_m1, dolguva_m2,"
                            " pobaruva_m2) values (?,?,?,?,?,?,'A1','1#1#A1',?,?,?,?,?,?,?,?,?,?,?,?)",
                            {key, Knig, Client, Godina, mag, dok, itemno2, v(q), v(c), v(c), v(m.kol_vl), v(m.kol_iz),
                             v(m.kol_vl2), v(m.kol_iz2), v(m.dolguva_m1), v(m.pobaruva_m1), v(m.dolguva_m2),
                             v(m.pobaruva_m2)}));
        // The id belongs to this connection's latest insert, so it has to be read before anything
        // else is inserted.
        return db().scalar(QStringLiteral("select last_insert_id()")).toLongLong();
    }
    // A column name can't be bound as a parameter, so it is put into the text. Going through
    // Currency gives two decimals whatever scale the column returns, so 10.0000 reads as 10.00.
    QString price(qint64 iddok2, const char* column = "cena_m1")
    {
        return Currency::fromString(
                   db().scalar(data::Sql(QStringLiteral("select %1 from dok2 where iddok2=?").arg(QLatin1String(column)),
                                         {iddok2}))
                       .toString())
            .toString(2);
    }
};

TEST_F(IssueRepriceTest, FollowsOneTransferLevelAndQueuesAProductionOrderOnce)
{
    const QString receipt = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
    // The receipt is at 10 and the outgoing lines are seeded at 7, so a price of 7 at the end
    // means that the line was not reached.
    line(receipt, QStringLiteral("prd"), QStringLiteral("M1"), {}, "10", "10");
    const QString t1 = header(QStringLiteral("M1"), QStringLiteral("pren"), 1, QDate(2025, 3, 2), QStringLiteral("M2"));
    const qint64 transfer = line(t1, QStringLiteral("pren"), QStringLiteral("M1"), QStringLiteral("M2"), "5", "7");
    const QString i2 = header(QStringLiteral("M2"), QStringLiteral("isk"), 1, QDate(2025, 3, 3));
    const qint64 issue2 = line(i2, QStringLiteral("isk"), QStringLiteral("M2"), {}, "2", "7");
    const QString t2 = header(QStringLiteral("M2"), QStringLiteral("pren"), 1, QDate(2025, 3, 4), QStringLiteral("M3"));
    const qint64 transfer2 = line(t2, QStringLiteral("pren"), QStringLiteral("M2"), QStringLiteral("M3"), "1", "7");
    // This warehouse gets its goods through two transfers, M1 to M2 and then M2 to M3, which is
    // one step more than the follow-up takes.
    const QString i3 = header(QStringLiteral("M3"), QStringLiteral("isk"), 1, QDate(2025, 3, 5));
    const qint64 issue3 = line(i3, QStringLiteral("isk"), QStringLiteral("M3"), {}, "1", "7");
    const QString order = header(QStringLiteral("M1"), QStringLiteral("trbp"), 1, QDate(2025, 3, 6), {}, QStringLiteral("N1"));
    const qint64 o1 = line(order, QStringLiteral("trbp"), QStringLiteral("M1"), {}, "1", "7", QStringLiteral("G1"));
    // A second line of the same order and product. Its id isn't needed; it is there to show that
    // N1 is queued once and not once per line.
    line(order, QStringLiteral("trbp"), QStringLiteral("M1"), {}, "1", "7", QStringLiteral("G1"));

    const goods::FollowOutcome out =
        goods::followIncomingPrices(db(), goods.writer(), receipt, &sales::repriceIssueLine);
    EXPECT_EQ(out.skipped, 0);
    EXPECT_EQ(price(transfer), u"10.00");
    EXPECT_EQ(price(transfer, "cena_m2"), u"10.00");
    // The amounts follow the price on both sides: 5 moved at 10 gives 50 out of M1 and 50 into M2.
    EXPECT_EQ(price(transfer, "pobaruva_m1"), u"50.00");
    EXPECT_EQ(price(transfer, "dolguva_m2"), u"50.00");
    EXPECT_EQ(price(issue2), u"10.00");       // the receiving warehouse's later issue
    EXPECT_EQ(price(transfer2), u"10.00");    // also an issue of that warehouse
    EXPECT_EQ(price(issue3), u"7.00");        // a second transfer is not followed
    EXPECT_EQ(price(o1), u"10.00");
    // One entry, for the warehouse that received the first transfer. The transfer on to M3 is
    // repriced but adds none.
    ASSERT_EQ(out.Qmitfor.size(), 1u);
    EXPECT_EQ(out.Qmitfor[0].mag, u"M2");
    EXPECT_EQ(out.Morder_nesred, QStringList{QStringLiteral("N1")});
}

TEST_F(IssueRepriceTest, PostedAndEarlierIssuesAreNotReached)
{
    const QString receipt = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
    line(receipt, QStringLiteral("prd"), QStringLiteral("M1"), {}, "10", "10");
    // Dated a month before the receipt, so its goods can't have come from it.
    const QString earlier = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 2, 1));
    const qint64 before = line(earlier, QStringLiteral("isk"), QStringLiteral("M1"), {}, "1", "7");
    const QString posted = header(QStringLiteral("M1"), QStringLiteral("isk"), 2, QDate(2025, 3, 2));
    // A journal number marks the document as posted. It is set by an update because the header
    // helper doesn't write that column.
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {posted}));
    const qint64 l = line(posted, QStringLiteral("isk"), QStringLiteral("M1"), {}, "1", "7");
    const goods::FollowOutcome out =
        goods::followIncomingPrices(db(), goods.writer(), receipt, &sales::repriceIssueLine);
    EXPECT_EQ(out.repriced, 0);
    EXPECT_EQ(price(l), u"7.00");
    EXPECT_EQ(price(before), u"7.00");
}

TEST_F(IssueRepriceTest, WarehousePriceByKindOfWarehouse)
{
    // A shop prices at its group's price; a service at 0.
    warehouse(QStringLiteral("P1"));
    // Group 2 selects the column cena2, so the 55 set next is the price expected: 2 at 55 gives
    // 110.
    db().exec(QStringLiteral("update mag set cgrupa=2 where mag='P1'"));
    db().exec(QStringLiteral("update parts set cena2=55"));
    const QString shop = header(QStringLiteral("P1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2));
    const qint64 l = line(shop, QStringLiteral("isk"), QStringLiteral("P1"), {}, "2", "7");
    EXPECT_TRUE(sales::repriceIssueLine(db(), goods.writer(), l));
    EXPECT_EQ(price(l), u"55.00");
    EXPECT_EQ(price(l, "pobaruva_m1"), u"110.00");
    db().exec(QStringLiteral("update parts set usluga=1"));
    // The call still reports success for a service. The price drops to 0 even though cena2 keeps
    // its 55.
    EXPECT_TRUE(sales::repriceIssueLine(db(), goods.writer(), l));
    EXPECT_EQ(price(l), u"0.00");
}

TEST_F(IssueRepriceTest, ALockedYearSkipsTheLinesAndCountsThem)
{
    const QString receipt = header(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1));
    line(receipt, QStringLiteral("prd"), QStringLiteral("M1"), {}, "10", "10");
    const QString issue = header(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2));
    const qint64 a = line(issue, QStringLiteral("isk"), QStringLiteral("M1"), {}, "1", "7");
    const qint64 b = line(issue, QStringLiteral("isk"), QStringLiteral("M1"), {}, "1", "7");
    // The year is locked after the documents are in place, so they exist normally and just the
    // repricing meets the lock.
    db().exec(QStringLiteral("update aktivni set zk=1"));
    const goods::FollowOutcome out =
        goods::followIncomingPrices(db(), goods.writer(), receipt, &sales::repriceIssueLine);
    EXPECT_EQ(out.repriced, 0);
    // Both lines belong to one issue, so the count is by line and not by document.
    EXPECT_EQ(out.skipped, 2);
    EXPECT_EQ(price(a), u"7.00");
    EXPECT_EQ(price(b), u"7.00");
}

} // namespace
} // namespace kovra::sales::testing
