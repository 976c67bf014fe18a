// The outgoing tab's price tools and the credit-limit warning: the warehouse
// price of a line, the margin return, the amounts rebuilt from the net price
// and from the item's retail price, and the partner's overdue debt against
// its limit from the ledger's open items.

#include "data/fields.h"
#include "forming_fixture.h"
#include "outgoing_fixture.h"
#include "sales/creditlimit.h"
#include "sales/outgoing_price.h"
#include "sales/shop_recalc.h"

#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Amounts are built from decimal text, so the expected values carry no binary rounding error.
Currency C(const char* v) { return Currency::fromString(QLatin1String(v)); }

// Every case has 3 pieces at a net price of 100 with 18 % VAT, so the undiscounted price is 118
// and the amount 354.
TEST(OutgoingPriceRules, AmountsFromTheNetPrice)
{
    // Worked through: 118 × 0.9 = 106.2, and a header discount of 50 halves that to 53.1. Once
    // rabatp is set, the header's 5 does not count either and the price stays 118. Without VAT the
    // same discount gives 100 × 0.9 = 90.
    struct Case {
        const char* name;
        const char* rabatp;
        const char* rabatp2;
        const char* grabat;
        bool noVat;
        const char* cena02;
        const char* iznos02;
    } cases[] = {
        {"second discount off the VAT price", "0", "10", "0", false, "106.2", "318.6"},
        {"a first discount keeps the factor at 1", "10", "0", "5", false, "118", "354"},
        {"a full discount is taken as none", "0", "100", "0", false, "118", "354"},
        {"the header's discount with the second", "0", "10", "50", false, "53.1", "159.3"},
        {"reverse charge: no VAT", "0", "10", "0", true, "90", "270"},
    };
    for (const Case& c : cases) {
        // The order of the values matters: quantity, net price, the two warehouse prices, VAT
        // rate, then the first and second discount.
        NetPriced in{C("3"), C("100"), C("40"), C("45"), C("18"), C(c.rabatp), C(c.rabatp2)};
        const NetAmounts out = amountsFromNetPrice(in, C(c.grabat), c.noVat);
        EXPECT_EQ(out.cena02, C(c.cena02)) << c.name;
        EXPECT_EQ(out.iznos02, C(c.iznos02)) << c.name;
        // These three are the same in every case, as discounts and reverse charge touch only the
        // price with VAT: 3 × 100, 3 × 40 and 3 × 45.
        EXPECT_EQ(out.iznos01, C("300")) << c.name;
        EXPECT_EQ(out.pobaruva_m1, C("120")) << c.name;
        EXPECT_EQ(out.dolguva_m2, C("135")) << c.name;
    }
}

TEST(OutgoingPriceRules, MissingRetailPriceAndMarginReturn)
{
    // Two pieces at 59 make 118. The 18 is the VAT contained in that amount (118 × 18 / 118), not
    // 18 % added on top, which would be 21.24.
    const std::optional<RetailAmounts> priced = missingRetailPrice({C("2"), C("59"), C("0"), C("50"), C("18")});
    ASSERT_TRUE(priced);
    EXPECT_EQ(priced->cena3, C("59"));
    EXPECT_EQ(priced->iznos3, C("118"));
    EXPECT_EQ(priced->izn_ddv3, C("18"));
    EXPECT_EQ(priced->iznos2, C("100"));
    // A retail price already set, or no item price: left alone.
    EXPECT_FALSE(missingRetailPrice({C("2"), C("59"), C("61"), C("50"), C("18")}));
    EXPECT_FALSE(missingRetailPrice({C("2"), C("0"), C("0"), C("50"), C("18")}));

    // The margin is taken out by division: 125 / 1.25 = 100, whereas 25 % off 125 would give
    // 93.75. Text that is no number counts as a margin of 0 and leaves the price alone.
    EXPECT_EQ(marginReturnPrice(C("125"), typedMargin(QStringLiteral("25"))), C("100"));
    EXPECT_EQ(typedMargin(QStringLiteral("abc")), Currency());
    EXPECT_EQ(marginReturnPrice(C("125"), typedMargin(QStringLiteral("abc"))), C("125"));
}

// Each test sets how M1 prices its goods, writes a line with some warehouse price on it, and lets
// setWarehousePrice() work on the current line of Qizlez2.
class WarehousePriceTest : public FormingTest {
protected:
    // A receipt into M1 of `itemno` with the line fields `set`.
    void receipt(int broj, const char* itemno, const QString& set)
    {
        const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("prd"), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (?,?,?,?,?,'prd',?,?,'2025-03-01')",
                            {Knig, Client, Godina, kcg(), M1, broj, key}));
        db().exec(data::Sql(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno)"
                                           " values (?,?,?,?,?,'prd',?,?)"),
                            {key, Knig, Client, Godina, M1, QLatin1String(itemno),
                             QStringLiteral("1#1#") + QLatin1String(itemno)}));
        // `set` is put into the statement as SQL text, so callers pass ready literals with quotes
        // and decimal points. It reaches every line under the key, which is why a receipt holds
        // one item.
        db().exec(data::Sql(QStringLiteral("update dok2 set %1 where dokbroj1=?").arg(set), {key}));
    }
    void basis(const char* cgrupa, int f_lot = 0)
    {
        db().exec(data::Sql("update mag set cgrupa=?, f_lot=? where cmag=?",
                            {QLatin1String(cgrupa), f_lot, goods::cmag(Knig, Client, M1)}));
    }
    void issueLine(const QList<Value>& values)
    {
        openIssue(QStringLiteral("isk"));
        newLine(values);
        goods.Qizlez2.post();
        // setWarehousePrice() is to start from a posted line, not one still being typed. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_FALSE(data::editing(goods.Qizlez2));
    }
    QString stored(const char* field)
    {
        auto q = db().query(data::Sql(QStringLiteral("select %1 from dok2 where iddok2=?").arg(QLatin1String(field)),
                                      {line("iddok2")->asLargeInt()}));
        return q.next() ? q.amount(0).toString(2) : QStringLiteral("none");
    }
};

TEST_F(WarehousePriceTest, ServicesAreFreeAndPostedOnlyWhenPriced)
{
    basis("1");
    issueLine({{"itemno", "S1"}, {"kol0", "1"}, {"cena_m1", "0"}});
    // The service already stands at 0, so there is nothing to write and the result says so.
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Unchanged);
    // An older line that still carries a warehouse price is set to 0.
    sales.applyIssueLines();
    // The line must have been applied first, since the update finds it by its iddok2. It bypasses
    // the dataset, which is therefore closed and opened again to show the 7.
    db().exec(data::Sql("update dok2 set cena_m1=7 where iddok2=?", {line("iddok2")->asLargeInt()}));
    goods.Qizlez2.close();
    goods.Qizlez2.open();
    ASSERT_EQ(amount("cena_m1"), u"7");
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Set);
    EXPECT_EQ(amount("cena_m1"), u"0");
}

TEST_F(WarehousePriceTest, AtCostInAnMWarehouseTheItemsPriceWithoutFallback)
{
    basis("0");
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0)"
                        " values (?,1,'Z0',?,'Шраф',1,0)",
                        {Knig, QStringLiteral("1#1#Z0")}));
    // A receipt would give a computed cost of 40: the item's cena0 of 0 holds.
    receipt(1, "Z0", QStringLiteral("kol0=5, kol_vl=5, cena_m1=40, iznos1=200, dolguva_m1=200"));
    // The typed 33 makes the outcome visible: it must give way to 0, so an item price of 0 is used
    // as a real price and not read as missing. The receipt's cost would be 200 / 5 = 40.
    issueLine({{"itemno", "Z0"}, {"kol0", "2"}, {"cena_m1", "33"}});
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Set);
    EXPECT_EQ(amount("cena_m1"), u"0");

    // A priced item takes its cena0.
    openIssue(QStringLiteral("isk"), {}, 2);
    newLine({{"itemno", "A1"}, {"kol0", "2"}, {"cena_m1", "33"}});
    goods.Qizlez2.post();
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Set);
    EXPECT_EQ(amount("cena_m1"), u"100");
}

TEST_F(WarehousePriceTest, AKeptLotTakesItsReceiptPriceOrKeepsItsOwn)
{
    basis("1", 1);
    receipt(1, "A1", QStringLiteral("lot='L1', kol0=5, kol_vl=5, cena_m1=65"));
    // Typed at 33 while lot L1 came in at 65, so only a lookup by lot can give the expected
    // result.
    issueLine({{"itemno", "A1"}, {"kol0", "1"}, {"lot", "L1"}, {"cena_m1", "33"}});
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Set);
    EXPECT_EQ(amount("cena_m1"), u"65");

    openIssue(QStringLiteral("isk"), {}, 2);
    // No receipt carries L9. The line keeps its 33 instead of borrowing the 65 of L1, and the
    // result is still Set although the price did not move.
    newLine({{"itemno", "A1"}, {"kol0", "1"}, {"lot", "L9"}, {"cena_m1", "33"}});
    goods.Qizlez2.post();
    EXPECT_EQ(setWarehousePrice(sales, goods), LinePriced::Set);
    EXPECT_EQ(amount("cena_m1"), u"33");
}

// Works on documents of the shop P1, where a sale's tax bases are rebuilt from what the goods cost
// rather than from what they sold for.
class ShopRecalcTest : public FormingTest {
protected:
    QString document(const char* dok, int broj, const QString& set = {}) { return seededDocument(P1, dok, broj, set); }
};

TEST_F(ShopRecalcTest, PurchaseValuePerRateAndNetPrices)
{
    kinds(P1, {"prd"});
    db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values"
                        " (?,1,'T7',?,'Туѓа стапка',1)",
                        {Knig, QStringLiteral("1#1#T7")}));
    // Receipts into the shop: A1 10 for 800 (80 each), B2 1 for 50, T7 1 for 30.
    const QString in = document("prd", 1);
    seededLine(in, "A1", QStringLiteral("kol0=10, kol_vl=10, iznos1=800"));
    seededLine(in, "B2", QStringLiteral("kol0=1, kol_vl=1, iznos1=50"));
    seededLine(in, "T7", QStringLiteral("kol0=1, kol_vl=1, iznos1=30"));
    EXPECT_EQ(shopPurchasePrice(db(), session(), P1, QStringLiteral("A1"), QDate(2025, 3, 10)), C("80"));
    // A receipt counts from its own date on. Asked for the day before, the price is zero.
    EXPECT_EQ(shopPurchasePrice(db(), session(), P1, QStringLiteral("A1"), QDate(2025, 3, 9)), Currency());

    const QString sale = document("isk", 1);
    // The net price is worked back from the amount with VAT: 236 / 2 = 118 per piece, 118 / 1.18 =
    // 100, and so 200 for the line. For B2, 110 / 1.10 = 100.
    seededLine(sale, "A1", QStringLiteral("kol0=2, kol_iz=2, iznos02=236, ddvp=18"));
    seededLine(sale, "B2", QStringLiteral("kol0=1, kol_iz=1, iznos02=110, ddvp=10"));
    seededLine(sale, "T7", QStringLiteral("kol0=1, kol_iz=1, iznos02=107, ddvp=7"));
    // The 5 and the 1 cannot come out of a calculation on this line, so they would be overwritten
    // if the document were touched.
    const QString posted = document("isk", 2, QStringLiteral("nalog='10-0001', osn1=5"));
    seededLine(posted, "A1", QStringLiteral("kol0=2, kol_iz=2, iznos02=236, ddvp=18, cena01=1"));

    openKind(QStringLiteral("isk"), P1);
    EXPECT_FALSE(shopRecalcApplies(QStringLiteral("M"), QStringLiteral("isk")));
    EXPECT_FALSE(shopRecalcApplies(QStringLiteral("P"), QStringLiteral("izvoz")));
    const ShopRecalcOutcome out = recalculateShopDocuments(db(), goods.writer(), P1, QStringLiteral("isk"));
    // Two issues of this kind exist in the shop, and only the one without a voucher is counted.
    EXPECT_EQ(out.recalculated, 1);

    EXPECT_EQ(storedField("dok2", sale, "iznos01", "A1"), u"200.00");
    EXPECT_EQ(storedField("dok2", sale, "cena02", "A1"), u"118.00");
    EXPECT_EQ(storedField("dok2", sale, "cena01", "A1"), u"100.00");
    EXPECT_EQ(storedField("dok2", sale, "iznos01", "B2"), u"100.00");
    // The base for 18 % is the purchase value, 2 × 80 = 160, not the net sale of 200. The 10 %
    // line likewise puts 1 × 50 into osn5.
    EXPECT_EQ(storedField("dok1", sale, "osn1"), u"160.00");
    EXPECT_EQ(storedField("dok1", sale, "tros4"), u"160.00");
    EXPECT_EQ(storedField("dok1", sale, "osn5"), u"50.00");
    // The 7 % line's purchase value of 30 lands in no base.
    EXPECT_EQ(storedField("dok1", sale, "osn0"), u"0.00");
    EXPECT_EQ(storedField("dok1", sale, "osn2"), u"0.00");
    EXPECT_EQ(storedField("dok1", sale, "tros7"), u"0.00");
    // A document posted to a voucher is left as it was.
    EXPECT_EQ(storedField("dok1", posted, "osn1"), u"5.00");
    EXPECT_EQ(storedField("dok2", posted, "cena01", "A1"), u"1.00");
}

class CreditLimitTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates partner 56, whose row the update below
        // gives a limit of 10000.
        OutgoingTabTest::SetUp();
        scenario.accountPair("1200", "2200", {{"den", 1}, {"dev", 1}});
        db().exec(QStringLiteral("update firmi set finlimit=10000 where firma=56"));
    }
    // An invoice to partner 56 on account 1200.
    void invoice(const char* data, const char* valuta, const char* amount, const char* opis)
    {
        // The amount goes to the debit side with `valuta` as the due date, which decides whether
        // the item is overdue. The text in `opis` tells the invoices apart.
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,valuta,opis,"
                            "dolguva,pobaruva,svaluta) values (1,1,2025,?,'10-0001','1200',56,?,?,?,?,?,0,'MKD')",
                            {kcg(), shell.session().cfirma(56), QLatin1String(data), QLatin1String(valuta),
                             QLatin1String(opis), QLatin1String(amount)}));
    }
};

TEST_F(CreditLimitTest, OverdueDebtAgainstTheLimit)
{
    // The day is passed in, so what counts as due does not depend on when the test runs.
    const QDate today(2025, 3, 15);
    // Exactly at the limit: over it.
    invoice("2025-01-10", "2025-02-10", "10000", "Ф-1");
    std::optional<CreditPosition> p = creditPosition(db(), shell.session(), 56, today);
    ASSERT_TRUE(p);
    // Overdue debt of 10000 against a limit of 10000 already counts as over, so the comparison
    // includes equality.
    EXPECT_TRUE(p->over());
    EXPECT_EQ(creditWarning(*p),
              QStringLiteral("Доспеана обврска:  10.000    Лимит:  10.000    Вкупната обврска:  10.000"));

    // One denar paid and a large invoice not yet due: under the limit.
    db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,valuta,opis,"
                        "dolguva,pobaruva,svaluta) values (1,1,2025,?,'10-0002','1200',56,?,'2025-02-20','2025-02-20',"
                        "'Извод',0,1,'MKD')",
                        {kcg(), shell.session().cfirma(56)}));
    // Due on 30 April, after the day asked for, so it adds to the total (9999 + 90000 = 99999) but
    // not to the overdue part. over() looks at the overdue part alone, or this total would exceed
    // the limit.
    invoice("2025-03-01", "2025-04-30", "90000", "Ф-2");
    p = creditPosition(db(), shell.session(), 56, today);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->overdue, C("9999"));
    EXPECT_EQ(p->total, C("99999"));
    EXPECT_FALSE(p->over());

    // Without a limit nothing is checked.
    db().exec(QStringLiteral("update firmi set finlimit=0 where firma=56"));
    // A limit of 0 means that there is none, and the result is empty rather than a position that
    // is always over.
    EXPECT_FALSE(creditPosition(db(), shell.session(), 56, today));
}

TEST_F(CreditLimitTest, TheTabWarnsOnSalesOnCreditOnly)
{
    invoice("2025-01-10", "2025-02-10", "12500", "Ф-1");
    // The check runs on the tab but shows its result on the window that owns it: the sign, its
    // timer and the status bar.
    tab->dali_e_vo_limit(56);
    EXPECT_FALSE(vi->Image31->isHidden());
    EXPECT_TRUE(vi->Timer10->isActive());
    EXPECT_EQ(tab->PageControl1->currentIndex(), 0);
    EXPECT_EQ(vi->StatusBar1->currentMessage(),
              QStringLiteral("Доспеана обврска:  12.500    Лимит:  10.000    Вкупната обврска:  12.500"));

    // An export is never checked: the sign goes and the status bar empties.
    openKind(QStringLiteral("izvoz"));
    // Same partner and same debt as before, so only the kind of document can make the difference.
    // The call also has to clear the warning left by the previous one.
    tab->dali_e_vo_limit(56);
    EXPECT_TRUE(vi->Image31->isHidden());
    EXPECT_FALSE(vi->Timer10->isActive());
    EXPECT_TRUE(vi->StatusBar1->currentMessage().isEmpty());

    // Nor a partner under the limit.
    openKind(QStringLiteral("isk"));
    tab->dali_e_vo_limit(57);
    EXPECT_TRUE(vi->Image31->isHidden());
}

// Runs the price tools through the tab's own click handlers, on a line already stored, and
// compares what the database holds afterwards.
class LineAmountsTabTest : public OutgoingTabTest {
protected:
    // Issue 1 of kind `dok` in M1 with one line of `set`, opened on the tab.
    void issueWith(const QString& dok, const QString& set)
    {
        // Set before the kind is opened, so that the datasets are opened with changes allowed.
        goods.izlezSwitches = {true, true};   // the tab's switches that allow changes
        const QString key = goods::dokbroj1(kcg(), M1, dok, 1);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,?,1,?,'2025-03-10','u1')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), dok, key}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno) values (?,?,?,?,?,?,'')",
                            {key, Knig, Client, Godina, M1, dok}));
        // The line is first inserted with its keys only and filled in here, so that each test
        // names just the columns it needs.
        db().exec(data::Sql(QStringLiteral("update dok2 set %1 where dokbroj1=?").arg(set), {key}));
        openKind(dok);
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
        // The header is opened before its lines, and only where moving to the issue has not opened
        // them already.
        for (data::Query* q : {&goods.Qizlez1, &goods.Qizlez2})
            if (!q->isActive())
                q->open();
        ASSERT_TRUE(data::hasRows(goods.Qizlez2));
        this->key = key;
    }
    QString stored(const char* columns)
    {
        // Read from the database by the key that issueWith() left behind, so that call has to come
        // first. A change held only in the dataset would not show here.
        auto q = db().query(data::Sql(QStringLiteral("select %1 from dok2 where dokbroj1=?").arg(QLatin1String(columns)),
                                      {key}));
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out << q.amount(i).toString(2);
        return out.join(u' ');
    }
    QString key;
};

TEST_F(LineAmountsTabTest, NetPriceRebuildsTheStoredLine)
{
    // Expected from these values: 3 × 100 = 300 net, 118 × 0.9 = 106.20 per piece with VAT, three
    // of them 318.60, and 3 × 40 = 120 at the warehouse price.
    issueWith(QStringLiteral("isk"), QStringLiteral("kol0=3, cena01=100, ddvp=18, rabatp2=10, cena_m1=40"));
    tab->Label191Click();
    EXPECT_EQ(stored("iznos01, cena02, iznos02, pobaruva_m1"), u"300.00 106.20 318.60 120.00");
}

TEST_F(LineAmountsTabTest, RetailPricesOnlyOnADailyReport)
{
    // M1 needs the kind DP before a document of that kind can be opened on the tab.
    kinds(M1, {"DP"});
    // With no retail price on the line, the item price of 59 fills cena3 and cena02 alike. Two
    // pieces make 118, of which 18 is VAT.
    issueWith(QStringLiteral("DP"), QStringLiteral("kol0=2, cena0=59, ddvp=18"));
    tab->Label105Click();
    EXPECT_EQ(stored("cena3, iznos3, izn_ddv3, cena02"), u"59.00 118.00 18.00 59.00");
}

} // namespace
} // namespace kovra::sales::testing
