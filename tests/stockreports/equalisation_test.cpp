// Warehouse equalisations: the rules that pick the lines, and the documents
// the commands write through the outgoing and incoming chains (transfer
// preMM, corrections fink and fini), their refusals and their dates.

#include "data/fields.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/forming_fixture.h"
#include "stockreports/equalisation.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;

// Amounts are written as text so that the expected values are exact decimals, not binary
// floating-point ones.
Currency c(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

// Checks the pure rules with plain values and no database; the fixture tests below check the
// documents built on them.
TEST(EqualisationRules, LinesAsTheCommandsPickThem)
{
    // An absent available means the source's stock sets no limit, which differs from a stock of
    // zero. A result of zero or less means no line: a quantity of 2 gives -2 because the rule
    // negates it.
    struct TransferCase {
        const char* quantity;
        std::optional<const char*> available;
        const char* moved;
    } transfers[] = {
        {"-5", "3", "3"},        // limited by the source's stock
        {"-5", "-2", "0"},       // a negative source has nothing: skipped
        {"-5", std::nullopt, "5"},   // "Не мора да има на залиха"
        {"-5", "9", "5"},
        {"2", "9", "-2"},        // not negative: nothing to move
    };
    for (const TransferCase& t : transfers) {
        // Keeps "no limit" apart from a number when the text is converted; a default of zero would
        // turn the third case into nothing to move.
        const std::optional<Currency> available =
            t.available ? std::optional<Currency>(c(*t.available)) : std::nullopt;
        EXPECT_EQ(transferQuantity(c(t.quantity), available), c(t.moved)) << t.quantity;
    }

    // The figures are received and issued quantity, then debit and credit value. In case A the
    // average price is 1000 / 100 = 10, so the 60 left should be worth 600; the books show 1000 -
    // 350 = 650, and the correction is -50. An absent expectation means that the rule must give no
    // line at all.
    struct CorrectionCase {
        ItemMovements m;
        std::optional<const char*> average;
        std::optional<const char*> clearing;
    } corrections[] = {
        // I 100, O 40, D 1,000.00, C 350.00: 10 x 60 - 650.
        {{"A", false, c("100"), c("40"), c("1000"), c("350")}, "-50", std::nullopt},
        // Never received, 12.50 on the books.
        {{"B", false, c("0"), c("0"), c("12.5"), c("0")}, "-12.5", "-12.5"},
        // |k| 0.99: no line.
        {{"C", false, c("10"), c("0"), c("100"), c("0.99")}, std::nullopt, std::nullopt},
        // q 0.005 and v 3 (at its average price): cleared with -3; q 0.02: left alone.
        {{"D", false, c("0.005"), c("0"), c("3"), c("0")}, std::nullopt, "-3"},
        {{"E", false, c("0.02"), c("0"), c("3"), c("0")}, std::nullopt, std::nullopt},
        // Within a unit of value: nothing to clear.
        {{"F", false, c("0"), c("0"), c("0.5"), c("0")}, std::nullopt, std::nullopt},
    };
    for (const CorrectionCase& t : corrections) {
        // Case D shows why there are two rules. Its average price is 3 / 0.005 = 600, and 0.005 x
        // 600 is exactly the 3 on the books, so this rule finds no difference and only the
        // clearing rule removes the value.
        const std::optional<Currency> k = averagePriceCorrection(t.m);
        EXPECT_EQ(k.has_value(), t.average.has_value()) << t.m.itemno.toStdString();
        // Presence is compared first and the amount only when both sides have one, so a mismatch
        // is reported without dereferencing an empty optional.
        if (k && t.average) {
            EXPECT_EQ(*k, c(*t.average)) << t.m.itemno.toStdString();
        }
        // Clearing looks at the remaining quantity first: case A has 60 left and gets no clearing
        // line, although its average price correction is -50.
        const std::optional<Currency> cleared = clearingCorrection(t.m);
        EXPECT_EQ(cleared.has_value(), t.clearing.has_value()) << t.m.itemno.toStdString();
        if (cleared && t.clearing) {
            EXPECT_EQ(*cleared, c(*t.clearing)) << t.m.itemno.toStdString();
        }
    }

    EXPECT_EQ(transferDate(QDate(2025, 6, 30), 2025), QDate(2025, 6, 30));
    // A date past the business year is pulled back to its last day; a date inside the year, as
    // above, is kept.
    EXPECT_EQ(transferDate(QDate(2026, 2, 3), 2025), QDate(2025, 12, 31));
}

// Runs the commands against the test database with the outgoing chain of the sales fixture.
// Documents are entered first, a command is run, and the stored lines and balances are read back.
class EqualisationTest : public sales::testing::FormingTest {
protected:
    void SetUp() override
    {
        FormingTest::SetUp();
        // Transfers take their date from this clock, so 30 June 2025 is the date expected in the
        // header.
        shell.clock = [] { return QDateTime(QDate(2025, 6, 30), QTime(10, 0)); };
        // The kind has to be in the list of document kinds before kinds() gives it to M1 below.
        db().exec(QStringLiteral(
            "insert into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
            " ('fini', 'Финансиска корекција излез', 2, 40, 0, 0, 1, 0, 0)"));
        // Only M1 gets the two correction kinds. The refusal test depends on M2 not having them.
        kinds(M1, {"fink", "fini"});
        kinds(M2, {"isk"});
        openKind(QStringLiteral("isk"));
    }
    void TearDown() override
    {
        // The movements query belongs to a member that outlives TearDown, so it is closed before
        // the base teardown.
        reports.Qvlezizlez.close();
        FormingTest::TearDown();
    }
    // The stored lines of the only document of kind `dok`, with `columns`.
    QStringList linesOf(const QString& dok, const QString& columns)
    {
        // The key is looked up by kind alone, so this fits only while one document of that kind
        // exists. After a second one, storedLines() with its own key is needed.
        const QString key = db().scalar(data::Sql("select dokbroj1 from dok1 where dok=?", {dok})).toString();
        return storedLines(key, columns);
    }
    Currency cached(const QString& mag, const char* itemno)
    {
        // Reads the stored stock row, whose key is client-year, warehouse and item joined by #.
        // balance() works from the document movements instead, so the two check different figures.
        return Currency::fromString(db().scalar(data::Sql("select kolicina from zaliha where kcgmi=?",
                                                          {kcg() + u'#' + mag + u'#' + QLatin1String(itemno)}))
                                        .toString());
    }
    // A1: in 100 at 10.00, out 40 valued 350.00: k = -50.00. B2: 12.50 on
    // the books without anything received: k = -12.50.
    void averagePriceCase()
    {
        document(M1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "100", "10"}});
        // 40 x 8.75 gives the 350.00 of issued value, below the 400.00 that the incoming price of
        // 10 would give; that gap is the -50.
        document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "40", "8.75"}});
        // The line is added to the receipt created above, so that document must come first. It
        // carries a debit value only and no quantity.
        storedLine(goods::dokbroj1(kcg(), M1, QStringLiteral("prd"), 1), QStringLiteral("B2"),
                   {{QStringLiteral("dolguva_m1"), QStringLiteral("12.5")}});
    }
    Currency balance(const QString& mag, const char* itemno)
    {
        // Covers the whole of 2025, so a transfer dated within the year is counted. An item
        // without a movement row comes back as a default Currency.
        for (const ItemMovements& m : eq.movements(mag, QDate(2025, 1, 1), QDate(2025, 12, 31)))
            if (m.itemno == QLatin1String(itemno))
                return m.quantity();
        return {};
    }

    // The order follows the dependencies: reports takes openitems, and eq takes reports together
    // with the fixture's goods and sales modules.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    Equalisations eq{test::db(), shell, goods, reports, sales, autoizlez};
};

TEST_F(EqualisationTest, TransferCoversTheNegativesFromTheSourceStockOnce)
{
    // Target M2 at -5 and -2, source M1 with 3 and 4 on stock; a service
    // short in M2 is passed over.
    document(M1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "3", "100"}, {"B2", "4", "50"}});
    document(M2, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "5", "100"}, {"B2", "2", "50"}, {"S1", "1", "30"}});
    // M1's stock is rebuilt once its receipt is entered, because the first transfer is limited by
    // what M1 has available.
    goods.stock.rebuildWarehouse(goods.writer(), M1, QDate(2025, 6, 30));

    const Equalisations::Outcome made = eq.fillNegatives(M1, M2, false);
    ASSERT_TRUE(made.made()) << made.message.toStdString();
    EXPECT_EQ(made.dok, u"preMM");
    // The flag is shared with the command through eq, and must be off once the command has
    // returned.
    EXPECT_FALSE(autoizlez);
    // The document stays open on the outgoing tab.
    EXPECT_EQ(data::text(goods.Qizlez1, "dok"), u"preMM");
    EXPECT_EQ(data::number(goods.Qizlez1, "broj"), made.broj);
    // A1 needs 5 but M1 has 3, so 3 are moved; B2 needs 2 of the 4 and gets them all. The service
    // S1 has no line.
    EXPECT_EQ(linesOf(QStringLiteral("preMM"), QStringLiteral("kol0")),
              (QStringList{QStringLiteral("A1 3.0000"), QStringLiteral("B2 2.0000")}));
    const QString key = goods::dokbroj1(kcg(), M1, QStringLiteral("preMM"), made.broj);
    EXPECT_EQ(db().scalar(data::Sql("select mag2 from dok1 where dokbroj1=?", {key})).toString(), M2);
    EXPECT_EQ(db().scalar(data::Sql("select data from dok1 where dokbroj1=?", {key})).toDate(), QDate(2025, 6, 30));
    // The target is checked from its movements: A1 is -5 + 3 = -2 and B2 is -2 + 2 = 0.
    EXPECT_EQ(balance(M2, "A1"), c("-2"));
    EXPECT_EQ(balance(M2, "B2"), c("0"));
    // The source's stored stock must fall with the transfer, A1 from 3 to 0 and B2 from 4 to 2.
    // Without this the next call could move the same stock twice.
    EXPECT_EQ(cached(M1, "A1"), c("0"));
    EXPECT_EQ(cached(M1, "B2"), c("2"));

    // A1 still short by 2, but M1 has none left: nothing to transfer.
    const Equalisations::Outcome again = eq.fillNegatives(M1, M2, false);
    EXPECT_EQ(again.message, u"Нема ништо за пренос");
    // The refusal must leave no empty header behind, so the count stays at the first transfer.
    EXPECT_EQ(headers(QStringLiteral("preMM")), 1);

    // Not limited by the source's stock: the whole shortfall.
    const Equalisations::Outcome unlimited = eq.fillNegatives(M1, M2, true);
    ASSERT_TRUE(unlimited.made()) << unlimited.message.toStdString();
    // Two preMM documents exist by now, so the lines are read by the number returned. Only the 2
    // of A1 still missing are moved.
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("preMM"), unlimited.broj), QStringLiteral("kol0")),
              QStringList{QStringLiteral("A1 2.0000")});
}

TEST_F(EqualisationTest, PastBusinessYearTransferIsDatedAtItsEnd)
{
    // Moves only the clock to the next year; the session stays in business year 2025, and the
    // transfer has to be dated inside it.
    shell.clock = [] { return QDateTime(QDate(2026, 2, 3), QTime(9, 0)); };
    document(M2, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "1", "100"}});
    // M1 has received nothing in this test, so the transfer is made without the stock limit.
    const Equalisations::Outcome made = eq.fillNegatives(M1, M2, true);
    ASSERT_TRUE(made.made()) << made.message.toStdString();
    EXPECT_EQ(db().scalar(data::Sql("select data from dok1 where dokbroj1=?",
                                    {goods::dokbroj1(kcg(), M1, QStringLiteral("preMM"), made.broj)}))
                  .toDate(),
              QDate(2025, 12, 31));
}

TEST_F(EqualisationTest, CorrectionsBookTheDifferenceToTheAverageIncomingPrice)
{
    averagePriceCase();
    // The incoming side books the difference as a negative debit. For A1 the value falls from 650
    // to 600, which is 60 pieces at 10.
    const Equalisations::Outcome in = eq.correctToIncomingPrices(M1, QDate(2025, 6, 30), Equalisations::Side::Incoming);
    ASSERT_TRUE(in.made()) << in.message.toStdString();
    EXPECT_EQ(in.dok, u"fink");
    EXPECT_EQ(data::text(goods.Qvlez1, "dok"), u"fink");
    // The quantity is zero on each line, so the correction changes value without touching stock.
    // The same amount stands in both amount columns and in the debit.
    EXPECT_EQ(linesOf(QStringLiteral("fink"), QStringLiteral("kol0, iznos01, iznos1, dolguva_m1")),
              (QStringList{QStringLiteral("A1 0.0000 -50.0000 -50.0000 -50.0000"),
                           QStringLiteral("B2 0.0000 -12.5000 -12.5000 -12.5000")}));
    // The total is -50 - 12.5, which confirms that no further line was written.
    EXPECT_EQ(Currency::fromString(db().scalar(QStringLiteral("select sum(iznos1) from dok2 where dok='fink'")).toString()),
              c("-62.5"));
    EXPECT_EQ(db().scalar(QStringLiteral("select data from dok1 where dok='fink'")).toDate(), QDate(2025, 6, 30));
}

TEST_F(EqualisationTest, OutgoingCorrectionBooksTheSameDifferenceOnTheCreditSide)
{
    averagePriceCase();
    const Equalisations::Outcome out = eq.correctToIncomingPrices(M1, QDate(2025, 6, 30), Equalisations::Side::Outgoing);
    ASSERT_TRUE(out.made()) << out.message.toStdString();
    EXPECT_EQ(data::text(goods.Qizlez1, "dok"), u"fini");
    // The signs are opposite to those of fink because the amount goes to the credit side: a credit
    // of 50 lowers the balance as much as a debit of -50.
    EXPECT_EQ(linesOf(QStringLiteral("fini"), QStringLiteral("kol0, iznos01, iznos1, pobaruva_m1")),
              (QStringList{QStringLiteral("A1 0.0000 50.0000 50.0000 50.0000"),
                           QStringLiteral("B2 0.0000 12.5000 12.5000 12.5000")}));
}

TEST_F(EqualisationTest, ValuesWithoutQuantityAreCleared)
{
    document(M1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{"A1", "1", "3"}, {"B2", "1", "3"}});
    // Issues at price 0 take the quantity away and leave the value. A1 keeps 0.005 pieces worth 3
    // and B2 keeps 0.02 worth 3, one on each side of the quantity limit.
    document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "0.995", "0"}, {"B2", "0.98", "0"}});
    const Equalisations::Outcome made = eq.clearValuesWithoutQuantity(M1, QDate(2025, 6, 30));
    ASSERT_TRUE(made.made()) << made.message.toStdString();
    // B2 has the same value left but too much quantity, so A1 is the only line.
    EXPECT_EQ(linesOf(QStringLiteral("fink"), QStringLiteral("iznos1")), QStringList{QStringLiteral("A1 -3.0000")});
}

TEST_F(EqualisationTest, NothingToCorrectOrNoKindWritesNothing)
{
    // No documents exist yet, so neither command finds a line, although M1 has the kinds for both.
    EXPECT_EQ(eq.fillNegatives(M1, M2, false).message, u"Нема ништо за пренос");
    EXPECT_EQ(eq.correctToIncomingPrices(M1, QDate(2025, 6, 30), Equalisations::Side::Incoming).message,
              u"Нема ништо за пренос");

    // M2 keeps no fink, fini or preMM.
    document(M2, QStringLiteral("isk"), 1, QDate(2025, 3, 1), {{"A1", "1", "100"}});
    EXPECT_EQ(eq.correctToIncomingPrices(M2, QDate(2025, 6, 30), Equalisations::Side::Incoming).message,
              u"Нема дефинирано документ Финансиска корекција за магацин M2");
    // The outgoing side has its own text, with the word for outgoing set directly before the
    // warehouse code.
    EXPECT_EQ(eq.correctToIncomingPrices(M2, QDate(2025, 6, 30), Equalisations::Side::Outgoing).message,
              u"Нема дефинирано документ Финансиска корекција за магацин ИзлезM2");
    // Without the stock limit there would be 1 piece to move, so this refusal comes from the
    // missing kind and not from an empty list.
    EXPECT_EQ(eq.fillNegatives(M2, M2, true).message, u"Нема дефинирано документ Испратница МП за магацин M2");
    EXPECT_EQ(eq.fillNegatives(QStringLiteral("X9"), M2, true).message, u"Нема магацин X9");
    // Counts all three kinds over the whole test, so a header left behind by any of the refusals
    // would show here.
    EXPECT_EQ(count("select count(*) from dok1 where dok in ('fink','fini','preMM')"), 0);
}

} // namespace
} // namespace kovra::stockreports::testing
