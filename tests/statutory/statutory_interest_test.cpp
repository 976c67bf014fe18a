// Default-interest lists: the interest of an item over the rate table in
// yearly slices, the card's running balance as overdue periods, and the
// lists' service on the server: numbering, partner, currency, fills, copy,
// recalculation, deletes and the rate tables.

#include "statutory_fixture.h"

#include "statutory/interest.h"

using namespace kovra;
using test::db;
using core::Currency;
using statutory::InterestItem;
using statutory::InterestRate;

namespace {

Currency cur(const char* text) { return Currency::fromString(QLatin1String(text)); }

std::vector<InterestRate> rates(int vid, std::initializer_list<std::pair<QDate, const char*>> rows)
{
    std::vector<InterestRate> out;
    for (const auto& [d, s] : rows)
        out.push_back({d, statutory::penaltyRate(vid, cur(s))});
    return out;
}

TEST(InterestRules, ItemInterestOverTheRateTable)
{
    const QDate jan24(2024, 1, 1);
    struct Case {
        const char* name;
        std::vector<InterestRate> table;
        QDate from, to;
        const char* valuta;
        const char* kamata;
    };
    const Case cases[] = {
        {"one rate, denars", rates(1, {{jan24, "6"}}), {2024, 3, 1}, {2024, 3, 31}, "ДЕН", "1315"},
        {"one rate, euros", rates(1, {{jan24, "6"}}), {2024, 3, 1}, {2024, 3, 31}, "EUR", "1315.0685"},
        {"earlier rows", rates(1, {{{2022, 1, 1}, "2"}, {{2023, 6, 1}, "4.5"}, {jan24, "6"}}), {2024, 3, 1}, {2024, 3, 31},
         "ДЕН", "1315"},
        {"kind 2, a new rate inside", rates(2, {{jan24, "6"}, {{2024, 7, 1}, "7"}}), {2024, 6, 1}, {2024, 8, 1}, "ДЕН", "2425"},
        {"kind 2 unrounded", rates(2, {{jan24, "6"}, {{2024, 7, 1}, "7"}}), {2024, 6, 1}, {2024, 8, 1}, "USD", "2424.6575"},
        {"two yearly slices", rates(1, {{{2020, 1, 1}, "6"}}), {2022, 3, 15}, {2024, 3, 15}, "ДЕН", "32044"},
        // 29 February: slices to 28 February 2025 and on; 366 days at 16 %.
        {"from 29 February", rates(1, {{{2020, 1, 1}, "6"}}), {2024, 2, 29}, {2025, 3, 1}, "ДЕН", "16044"},
        // Due 1 March 2023, first rate 1 January 2024: the slice to 1 March
        // 2024 bears the first rate from its start (366 days), the next one
        // its 30 days: 396 × 16 / 365 % of 100,000.
        {"due before the first rate", rates(1, {{jan24, "6"}}), {2023, 3, 1}, {2024, 3, 31}, "ДЕН", "17359"},
        // Due 1 March 2022: the whole slice to 1 March 2023 lies before the
        // first rate and bears nothing.
        {"a slice before the first rate", rates(1, {{jan24, "6"}}), {2022, 3, 1}, {2024, 3, 31}, "ДЕН", "17359"},
        {"interest date before the due date", rates(1, {{jan24, "6"}}), {2024, 3, 31}, {2024, 3, 1}, "ДЕН", "0"},
        {"same day", rates(1, {{jan24, "6"}}), {2024, 3, 1}, {2024, 3, 1}, "ДЕН", "0"},
        {"empty table", {}, {2024, 3, 1}, {2024, 3, 31}, "ДЕН", "0"},
    };
    for (const Case& c : cases) {
        const Currency days = statutory::interestRateDays(c.from, c.to, c.table);
        EXPECT_EQ(statutory::itemInterest(cur("100000"), days, QString::fromUtf8(c.valuta)), cur(c.kamata)) << c.name;
    }
    EXPECT_EQ(statutory::interestDays({2024, 3, 31}, {2024, 3, 1}), 30);
    EXPECT_EQ(statutory::penaltyRate(1, cur("6")), cur("16"));
    EXPECT_EQ(statutory::penaltyRate(2, cur("6")), cur("14"));
    EXPECT_EQ(statutory::penaltyRate(3, cur("6")), cur("6"));
    EXPECT_DOUBLE_EQ(statutory::dailyRate(cur("16")), 16.0 / 36500.0);
    EXPECT_EQ(statutory::nextSlice({2024, 2, 29}), QDate(2025, 2, 28));
    EXPECT_EQ(statutory::nextSlice({2022, 3, 15}), QDate(2023, 3, 15));
}

TEST(InterestRules, HalvesOfADenarGoToTheEvenNeighbour)
{
    // 36500 × 0.5 / 36500 and 36500 × 1.5 / 36500 percent-days of a base of 100.
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("182.5"), statutory::DenarCurrency), cur("0"));
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("547.5"), statutory::DenarCurrency), cur("2"));
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("547.5"), QStringLiteral("EUR")), cur("1.5"));
}

statutory::CardLine cardLine(int godina, const char* nalog, QDate data, QDate valuta, const char* opis, const char* d,
                             const char* p)
{
    return {QLatin1String(nalog), godina, data, valuta, QString::fromUtf8(opis), cur(d), cur(p)};
}

TEST(InterestRules, CardBalanceAsOverduePeriods)
{
    const std::vector<statutory::CardLine> lines{
        cardLine(2024, "10-0001", {2024, 3, 1}, {2024, 3, 31}, "Фактура 1", "1000", "0"),
        cardLine(2024, "10-0002", {2024, 4, 10}, {2024, 5, 10}, "Фактура 2", "500", "0"),
        cardLine(2024, "20-0001", {2024, 5, 20}, {2024, 5, 20}, "Плаќање", "0", "1500"),
    };
    const std::vector<InterestItem> items = statutory::cardItems(lines, QStringLiteral("1200"), {2024, 6, 30});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].faktura, QStringLiteral("Фактура 1"));
    EXPECT_EQ(items[0].plakjanje, QStringLiteral("салдо"));
    EXPECT_EQ(items[0].data1, QDate(2024, 3, 1));
    EXPECT_EQ(items[0].data2, QDate(2024, 3, 31));
    EXPECT_EQ(items[0].data3, QDate(2024, 4, 9));
    EXPECT_EQ(items[0].osnovica, cur("1000"));
    EXPECT_EQ(items[1].data2, QDate(2024, 5, 10));
    EXPECT_EQ(items[1].data3, QDate(2024, 5, 19));
    EXPECT_EQ(items[1].osnovica, cur("1500"));

    // The same on a payable account: credit minus debit; a carried-forward
    // opening line of the next year is not counted again.
    const std::vector<statutory::CardLine> payable{
        cardLine(2023, "10-0001", {2023, 12, 1}, {2023, 12, 11}, "Влезна 7", "0", "800"),
        cardLine(2024, "00-0001", {2024, 1, 1}, {2024, 1, 1}, "Пренос", "0", "800"),
        cardLine(2024, "20-0001", {2024, 1, 21}, {2024, 1, 21}, "Плаќање", "300", "0"),
    };
    const std::vector<InterestItem> p = statutory::cardItems(payable, QStringLiteral("2200"), {2024, 2, 10});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].osnovica, cur("800"));
    EXPECT_EQ(p[0].data3, QDate(2024, 1, 20));
    EXPECT_EQ(p[1].osnovica, cur("500"));
    EXPECT_EQ(p[1].data2, QDate(2024, 1, 21));
    EXPECT_EQ(p[1].data3, QDate(2024, 2, 10));
    EXPECT_TRUE(statutory::cardItems({}, QStringLiteral("1200"), {2024, 1, 1}).empty());
}

} // namespace
