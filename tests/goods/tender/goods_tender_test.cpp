// The tender balance: what the tender documents contracted against what the
// deliveries with the tender's number delivered, over this year and the
// last, priced for the partner; and what the incoming tab's sub-tab takes
// from it into the open receipt.

#include "goods/goods_receipt_fixture.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

Currency cur(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

class TenderTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        clientFlags(0, 0);
        scenario.partner(56, QStringLiteral("Друг купувач"));
    }
    // A document of kind `dok` with tender number `orderno` in client-year
    // `kcgOf`, its lines (item, quantity, amount with VAT, price with VAT).
    void tenderDocument(const QString& kcgOf, const QString& dok, int broj, const QString& orderno, int firma,
                        std::initializer_list<std::tuple<const char*, const char*, const char*, const char*>> lines)
    {
        const QStringList parts = kcgOf.split(u'#');
        const QString key = dokbroj1(kcgOf, QStringLiteral("M1"), dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, orderno)"
                            " values (?,?,?,?,'M1',?,?,?,?,?,?)",
                            {Knig, parts[1].toInt(), parts[2].toInt(), kcgOf, dok, broj, key,
                             QDate(parts[2].toInt(), 2, 1), firma, orderno}));
        for (const auto& [itemno, kol0, iznos02, cena02] : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                                " iznos02, cena02) values (?,?,?,?,'M1',?,?,?,?,?,?)",
                                {key, Knig, parts[1].toInt(), parts[2].toInt(), dok, QLatin1String(itemno),
                                 citemno(QLatin1String(itemno)), QLatin1String(kol0), QLatin1String(iznos02),
                                 QLatin1String(cena02)}));
    }
    struct Row {
        QString itemno;
        Currency kvlez, kizlez, ksaldo, dolguva, pobaruva, saldo, cena;
    };
    std::vector<Row> balance()
    {
        std::vector<Row> out;
        data::MemTable& m = goods.Mvlezizlez;
        for (m.first(); !m.eof(); m.next()) {
            auto a = [&](const char* f) { return m.fieldByName(QLatin1String(f))->asCurrency(); };
            out.push_back({m.fieldByName(QStringLiteral("itemno"))->asString(), a("kvlez"), a("kizlez"), a("ksaldo"),
                           a("dolguva"), a("pobaruva"), a("saldo"), a("cena")});
        }
        return out;
    }
};

// Contracted last year, delivered this year with a buyer's return of its own
// sign; an item delivered but never contracted has a negative rest; another
// partner has no price; an empty number gives nothing.
TEST_F(TenderTest, TheBalanceSpansBothYearsAndPricesForThePartner)
{
    const QString lastYear = QStringLiteral("1#1#2024");
    tenderDocument(lastYear, QStringLiteral("tend"), 1, QStringLiteral("T-1"), 55, {{"A1", "100", "12000", "120"}});
    tenderDocument(kcg(), QStringLiteral("isk"), 1, QStringLiteral("T-1"), 55, {{"A1", "60", "7200", "120"}});
    tenderDocument(kcg(), QStringLiteral("povK"), 1, QStringLiteral("T-1"), 55, {{"A1", "-5", "-600", "120"}});
    tenderDocument(kcg(), QStringLiteral("prd"), 1, QStringLiteral("T-1"), 55, {{"A2", "3", "30", "10"}});
    // Another tender, a header without number and a kind that delivers nothing.
    tenderDocument(kcg(), QStringLiteral("tend"), 2, QStringLiteral("T-2"), 55, {{"A3", "9", "90", "10"}});
    tenderDocument(kcg(), QStringLiteral("prd"), 2, QString(), 55, {{"A3", "4", "40", "10"}});
    tenderDocument(kcg(), QStringLiteral("popis"), 1, QStringLiteral("T-1"), 55, {{"A1", "7", "70", "10"}});

    goods.postavi_firma(55);
    goods.Sredi_tender(QStringLiteral("T-1"));
    std::vector<Row> rows = balance();
    ASSERT_EQ(rows.size(), 2u);
    // In the order of the items' names: Брашно (A1), Шеќер (A2).
    EXPECT_EQ(rows[0].itemno, QStringLiteral("A1"));
    EXPECT_EQ(rows[0].kvlez, cur("100"));
    EXPECT_EQ(rows[0].kizlez, cur("55"));
    EXPECT_EQ(rows[0].ksaldo, cur("45"));
    EXPECT_EQ(rows[0].dolguva, cur("12000"));
    EXPECT_EQ(rows[0].pobaruva, cur("6600"));
    EXPECT_EQ(rows[0].saldo, cur("5400"));
    EXPECT_EQ(rows[0].cena, cur("120"));
    EXPECT_EQ(rows[1].itemno, QStringLiteral("A2"));
    EXPECT_EQ(rows[1].ksaldo, cur("-3"));
    EXPECT_EQ(rows[1].cena, Currency());
    goods.Mvlezizlez.first();
    EXPECT_EQ(goods.Mvlezizlez.fieldByName(QStringLiteral("saldo"))->displayText(), QStringLiteral("5.400,00"));
    EXPECT_EQ(goods.Mvlezizlez.fieldByName(QStringLiteral("cena"))->displayText(), QStringLiteral("120,0000"));
    // A new row weighs 1 a unit.
    EXPECT_EQ(goods.Mvlezizlez.fieldByName(QStringLiteral("tvlez"))->asCurrency(), cur("100"));

    goods.postavi_firma(56);
    goods.Sredi_tender(QStringLiteral("T-1"));
    rows = balance();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ksaldo, cur("45"));
    EXPECT_EQ(rows[0].cena, Currency());

    goods.Sredi_tender(QString());
    EXPECT_TRUE(balance().empty());
}

// A double click takes the undelivered rest into the receipt at the tender
// price; rebuilt, the item has nothing left and its rest is painted green.
TEST_F(TenderTest, TheRestIsTakenIntoTheReceiptAtTheTenderPrice)
{
    tenderDocument(kcg(), QStringLiteral("tend"), 1, QStringLiteral("T-1"), 55, {{"A1", "5", "600", "120"}});
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, QStringLiteral("orderno='T-1'"), 1);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    goods.postavi_firma(56);
    w->Button249Click();
    ASSERT_EQ(goods.Mvlezizlez.recordCount(), 1);
    EXPECT_EQ(goods.Mvlezizlez.fieldByName(QStringLiteral("cena"))->asCurrency(), cur("120"));

    w->DBGrid132DblClick();
    auto stored = [&](const char* column) {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok2 where (dokbroj1=?) and (itemno='A1')").arg(QLatin1String(column)),
                              {key}))
            .value<Currency>();
    };
    EXPECT_EQ(stored("kol0"), cur("5"));
    EXPECT_EQ(stored("cena02"), cur("120"));
    EXPECT_EQ(stored("iznos02"), cur("600"));
    EXPECT_EQ(db().scalar(data::Sql("select pobaruva_f from dok1 where dokbroj1=?", {key})).value<Currency>(), cur("600"));

    w->Button249Click();
    ASSERT_EQ(goods.Mvlezizlez.recordCount(), 1);
    EXPECT_EQ(goods.Mvlezizlez.fieldByName(QStringLiteral("ksaldo"))->asCurrency(), Currency());
    for (int col = 0; col < 4; ++col) {
        kovra::ui::CellStyle style;
        w->DBGrid132DrawCell(0, col, style);
        EXPECT_EQ(style.background.isValid(), col == 3) << col;
    }
}

// "Превземи цени" gives the lines of tender items the partner's tender
// price as typed; an item without a tender price keeps its own.
TEST_F(TenderTest, TenderPricesGoIntoTheLinesThatHaveThem)
{
    tenderDocument(kcg(), QStringLiteral("tend"), 1, QStringLiteral("T-1"), 55,
                   {{"A1", "10", "1200", "120"}, {"A2", "10", "0", "0"}});
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                                {{"A1", {{"kol0", "2"}, {"cena02", "100"}, {"iznos02", "200"}}},
                                 {"A2", {{"kol0", "1"}, {"cena02", "50"}, {"iznos02", "50"}}}},
                                QStringLiteral("orderno='T-1'"), 1);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    w->Label430Click();
    EXPECT_EQ(line("A1", "cena02"), QStringLiteral("120.00"));
    EXPECT_EQ(line("A1", "iznos02"), QStringLiteral("240.00"));
    EXPECT_EQ(line("A2", "cena02"), QStringLiteral("50.00"));
    EXPECT_EQ(db().scalar(data::Sql("select cena02 from dok2 where (dokbroj1=?) and (itemno='A1')", {key})).value<Currency>(),
              cur("120"));
    // The balance is rebuilt after the prices went in.
    EXPECT_EQ(goods.Mvlezizlez.recordCount(), 2);
}

} // namespace
} // namespace kovra::goods::testing
