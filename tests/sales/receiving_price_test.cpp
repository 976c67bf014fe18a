// The receiving warehouse's price of a transfer line: by the receiving
// warehouse's class, the document's price group and, for a shop's return,
// the fallbacks to the shop price without margin and VAT and to the average
// incoming price.

#include "data/fields.h"
#include "forming_fixture.h"
#include "sales/receiving_price.h"

namespace kovra::sales::testing {
namespace {

class ReceivingPriceTest : public FormingTest {
protected:
    // Transfer 1 of kind `dok` out of warehouse `mag` with the header
    // assignments `set`, open, with one line of `kol0` pieces of `itemno`
    // at warehouse price `cena_m1` and a receiving price of 1 to be replaced.
    void transferLine(const QString& dok, const QString& mag, const QString& set, const char* itemno,
                      const char* kol0, const char* cena_m1, int broj = 1)
    {
        const QString key = goods::dokbroj1(kcg(), mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,?,?,'2025-03-10','u1')",
                            {Knig, Client, Godina, kcg(), mag, goods::cmag(Knig, Client, mag), dok, broj, key}));
        db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        openKind(dok, mag);
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        newLine({{"itemno", itemno}, {"kol0", kol0}, {"ddvp", "18"}, {"cena_m1", cena_m1}, {"cena_m2", "1"}});
        goods.Qizlez2.post();
        ASSERT_FALSE(data::editing(goods.Qizlez2));
    }
    QString priced() { return amount("cena_m2"); }
};

TEST_F(ReceivingPriceTest, IntoAWarehouseByKindAndPriceGroup)
{
    struct Case {
        const char* dok;
        const char* set;
        const char* expected;
    } cases[] = {
        // Any transfer but a shop's return carries the outgoing price.
        {"pren", "mag2='M2', cg2='3'", "80"},
        // A return priced by group 0: the item's cena0.
        {"pprm2", "mag2='M2', cg2='0'", "100"},
        // By another group: that group's price of the item.
        {"pprm2", "mag2='M2', cg2='3'", "130"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        transferLine(QLatin1String(c.dok), M1, QLatin1String(c.set), "A1", "2", "80", ++broj);
        EXPECT_EQ(setReceivingPrice(goods), ReceivingPrice::Set) << c.dok << ' ' << c.set;
        EXPECT_EQ(priced(), QLatin1String(c.expected)) << c.dok << ' ' << c.set;
    }
}

TEST_F(ReceivingPriceTest, WithoutAShopMarginTheAverageIncomingPriceOfTheReceivingWarehouse)
{
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values (?,1,'Z1',?,'Ламба',1)",
                        {Knig, QStringLiteral("1#1#Z1")}));
    // Receipts into M2 of 4 pieces for 200 and of 1 piece for 70 dated after
    // the transfer (not counted), and one into M1 (another warehouse).
    for (const auto& [mag, broj, data, kol, iznos] :
         {std::tuple{M2, 1, "2025-03-01", "4", "200"}, std::tuple{M2, 2, "2025-03-20", "1", "70"},
          std::tuple{M1, 3, "2025-03-01", "1", "999"}}) {
        const QString key = goods::dokbroj1(kcg(), mag, QStringLiteral("prd"), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (?,?,?,?,?,'prd',?,?,?)",
                            {Knig, Client, Godina, kcg(), mag, broj, key, QLatin1String(data)}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, kol_vl, iznos1)"
                            " values (?,?,?,?,?,'prd','Z1',?,?,?)",
                            {key, Knig, Client, Godina, mag, QLatin1String(kol), QLatin1String(kol),
                             QLatin1String(iznos)}));
    }
    EXPECT_EQ(averageIncomingPrice(db(), session(), QStringLiteral("Z1"), M2, QDate(2025, 3, 10)),
              Currency::fromUnits(50));
    // No receipt in the warehouse: the client-year's receipts of the item.
    EXPECT_EQ(averageIncomingPrice(db(), session(), QStringLiteral("Z1"), QStringLiteral("M3"), QDate(2025, 3, 10)),
              Currency::fromString(QStringLiteral("239.8")));
    EXPECT_EQ(averageIncomingPrice(db(), session(), QStringLiteral("Z9"), M2, QDate(2025, 3, 10)), Currency());

    transferLine(QStringLiteral("pprm2"), M1, QStringLiteral("mag2='M2', cg2='3'"), "Z1", "1", "118");
    EXPECT_EQ(setReceivingPrice(goods), ReceivingPrice::Set);
    EXPECT_EQ(priced(), u"50");
}

TEST_F(ReceivingPriceTest, AShopsReturnWithoutAPurchasePriceIsTheShopPriceLessMarginAndVat)
{
    // The shop sells Z1 at its group 1 price, 118 with 18 % VAT, at a 20 %
    // margin: 80 at cost.
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena1)"
                        " values (?,1,'Z1',?,'Ламба',1,118)",
                        {Knig, QStringLiteral("1#1#Z1")}));
    kinds(P1, {"pprm2"});
    db().exec(data::Sql("update mag set procm=20, cgrupa='1' where cmag=?", {goods::cmag(Knig, Client, P1)}));
    transferLine(QStringLiteral("pprm2"), P1, QStringLiteral("mag2='M2', cg2='3'"), "Z1", "1", "118");
    ASSERT_EQ(amount("cena_m1"), u"118");
    EXPECT_EQ(setReceivingPrice(goods), ReceivingPrice::Set);
    EXPECT_EQ(priced(), u"80");
}

TEST_F(ReceivingPriceTest, IntoAShopTheGroupPriceIsAlsoTheSellingPrice)
{
    transferLine(QStringLiteral("pren"), M1, QStringLiteral("mag2='P1', cg2='2'"), "A1", "3", "80");
    EXPECT_EQ(setReceivingPrice(goods), ReceivingPrice::Set);
    EXPECT_EQ(priced(), u"120");
    EXPECT_EQ(amount("cena02"), u"120");
    EXPECT_EQ(amount("iznos02"), u"360");

    // Without a price group the shop gets no receiving price.
    transferLine(QStringLiteral("pren"), M1, QStringLiteral("mag2='P1', cg2=''"), "A1", "3", "80", 2);
    EXPECT_EQ(setReceivingPrice(goods), ReceivingPrice::Set);
    EXPECT_EQ(priced(), u"0");
}

TEST_F(ReceivingPriceTest, AShopOrdersTransferIsPricedForTheShop)
{
    // Buyer 15 buys at price group 3: the transfer's lines at A1's cena3.
    order(QStringLiteral("pormp"), 1, {{"A1", "2", "100", "0", "118", "236"}}, QStringLiteral("mag2='P1'"));
    openOrder(QStringLiteral("pormp"), 1);
    const OrderForming::Formed f = forming.formIssue();
    ASSERT_EQ(f.dok, u"isMP") << f.refusal.toStdString();
    ASSERT_EQ(issueField(QStringLiteral("isMP"), f.broj, "cg2").trimmed(), u"3");
    auto q = db().query(data::Sql("select cena_m2, cena02, iznos02 from dok2 where dokbroj1=?",
                                  {goods::dokbroj1(kcg(), M1, QStringLiteral("isMP"), f.broj)}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.amount(0), Currency::fromUnits(130));
    EXPECT_EQ(q.amount(1), Currency::fromUnits(130));
    EXPECT_EQ(q.amount(2), Currency::fromUnits(260));
    EXPECT_FALSE(q.next());
}

} // namespace
} // namespace kovra::sales::testing
