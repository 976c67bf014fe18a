// Default-interest lists: the interest of an item over the rate table in
// yearly slices, the card's running balance as overdue periods, and the
// lists' service on the server: numbering, partner, currency, fills, copy,
// recalculation, deletes and the rate tables.

#include "statutory_fixture.h"

#include "core/paths.h"
#include "core/settings.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/reports/reps.h"
#include "shell/f_mail.h"
#include "statutory/dm7_statutory.h"
#include "statutory/interest.h"
#include "statutory/interestpage.h"
#include "statutory/interestprint.h"
#include "statutory/requests.h"
#include "statutory/requestspage.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>

using namespace kovra;
using test::db;
using core::Currency;
using statutory::InterestItem;
using statutory::InterestRate;

namespace {

// Amounts are parsed from decimal text, so a test can state 1315.0685 without going through a
// double literal. The text is read as Latin-1, which is enough for digits, a point and a sign.
Currency cur(const char* text) { return Currency::fromString(QLatin1String(text)); }

// Builds a rate table in memory, without the database. Each row goes through penaltyRate, so the
// table holds the penalty rate and not the base rate: "6" becomes 16 for kind 1 and 14 for kind 2.
// Rows keep the order they are written in, and the tables below are written with ascending dates.
std::vector<InterestRate> rates(int vid, std::initializer_list<std::pair<QDate, const char*>> rows)
{
    std::vector<InterestRate> out;
    for (const auto& [d, s] : rows)
        out.push_back({d, statutory::penaltyRate(vid, cur(s))});
    return out;
}

// Each case runs the two halves of the calculation: interestRateDays adds up rate times days over
// the slices, and itemInterest turns that sum into an amount for a base of 100,000. Everything is
// plain values, so no fixture is needed.
TEST(InterestRules, ItemInterestOverTheRateTable)
{
    const QDate jan24(2024, 1, 1);
    // The currency is part of the case because it decides the rounding: the same days and rate
    // give 1315 in denars and 1315.0685 in euros.
    struct Case {
        const char* name;
        std::vector<InterestRate> table;
        QDate from, to;
        const char* valuta;
        const char* kamata;
    };
    // The first case in numbers: 1 to 31 March is 30 days at 16 %, so 480 percent-days, and
    // 100,000 × 480 / 36500 = 1315.07. With a rate change inside, 30 days at 14 % and 31 days at
    // 15 % give 420 + 465 = 885, hence 2424.6575. Two years from 15 March 2022 are 365 + 366 days,
    // so 731 × 16 = 11,696 percent-days and 32,043.84, rounded to 32044.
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
        // The result is a sum of percent-days held as Currency, not a count of days. It is zero
        // for an empty table and for an end on or before the start, which is what makes those
        // cases bear nothing.
        const Currency days = statutory::interestRateDays(c.from, c.to, c.table);
        // The case name is streamed into the failure message, since all cases share this one line.
        EXPECT_EQ(statutory::itemInterest(cur("100000"), days, QString::fromUtf8(c.valuta)), cur(c.kamata)) << c.name;
    }
    // The later date goes first here, the reverse of interestRateDays, which takes the due date
    // first. The first day is not counted: 31 minus 1 is 30.
    EXPECT_EQ(statutory::interestDays({2024, 3, 31}, {2024, 3, 1}), 30);
    // The kind sets what is added to the base rate: 10 points for kind 1, 8 for kind 2 and nothing
    // for kind 3.
    EXPECT_EQ(statutory::penaltyRate(1, cur("6")), cur("16"));
    EXPECT_EQ(statutory::penaltyRate(2, cur("6")), cur("14"));
    EXPECT_EQ(statutory::penaltyRate(3, cur("6")), cur("6"));
    // The divisor joins the percent and a fixed year of 365 days, 100 × 365 = 36500. A leap year
    // does not change it, so 366 days at 16 % cost slightly more than 16 % of the base.
    EXPECT_DOUBLE_EQ(statutory::dailyRate(cur("16")), 16.0 / 36500.0);
    // 29 February has no counterpart in the next year, so the slice ends on 28 February. The date
    // then stays valid, and the day after it belongs to the next slice.
    EXPECT_EQ(statutory::nextSlice({2024, 2, 29}), QDate(2025, 2, 28));
    EXPECT_EQ(statutory::nextSlice({2022, 3, 15}), QDate(2023, 3, 15));
}

// Exact halves are the one place where rounding to even differs from rounding up, so the inputs
// are chosen to land on 0.5 and 1.5. Ordinary half-up rounding would turn the first into 1 and
// fail here.
TEST(InterestRules, HalvesOfADenarGoToTheEvenNeighbour)
{
    // 36500 × 0.5 / 36500 and 36500 × 1.5 / 36500 percent-days of a base of 100.
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("182.5"), statutory::DenarCurrency), cur("0"));
    // 100 × 547.5 / 36500 is 1.5, which lies between 1 and 2 and goes to the even 2.
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("547.5"), statutory::DenarCurrency), cur("2"));
    // The same 1.5 in euros is kept, which shows that rounding to whole units belongs to the denar
    // alone.
    EXPECT_EQ(statutory::itemInterest(cur("100"), cur("547.5"), QStringLiteral("EUR")), cur("1.5"));
}

// Takes the year first for readable rows, while CardLine itself starts with the document number.
// The description is decoded as UTF-8 because it holds Cyrillic text, and the last two texts are
// debit and credit.
statutory::CardLine cardLine(int godina, const char* nalog, QDate data, QDate valuta, const char* opis, const char* d,
                             const char* p)
{
    return {QLatin1String(nalog), godina, data, valuta, QString::fromUtf8(opis), cur(d), cur(p)};
}

// cardItems walks the card's lines with a running balance. A line that leaves a balance owing
// opens a period, which lasts until the day before the next line's document date, or until the
// given date for the last one.
TEST(InterestRules, CardBalanceAsOverduePeriods)
{
    const std::vector<statutory::CardLine> lines{
        cardLine(2024, "10-0001", {2024, 3, 1}, {2024, 3, 31}, "Фактура 1", "1000", "0"),
        cardLine(2024, "10-0002", {2024, 4, 10}, {2024, 5, 10}, "Фактура 2", "500", "0"),
        cardLine(2024, "20-0001", {2024, 5, 20}, {2024, 5, 20}, "Плаќање", "0", "1500"),
    };
    // Account 1200 counts debit minus credit. The balances after the three lines are 1000, 1500
    // and 0, and the last one opens no period, so three lines give two items.
    const std::vector<InterestItem> items = statutory::cardItems(lines, QStringLiteral("1200"), {2024, 6, 30});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].faktura, QStringLiteral("Фактура 1"));
    // An item made from the card stands for a balance and not for a single payment, so this column
    // holds the word for balance.
    EXPECT_EQ(items[0].plakjanje, QStringLiteral("салдо"));
    EXPECT_EQ(items[0].data1, QDate(2024, 3, 1));
    EXPECT_EQ(items[0].data2, QDate(2024, 3, 31));
    // The period ends on 9 April because the second invoice is dated 10 April. Its later due date
    // of 10 May plays no part in closing the first period.
    EXPECT_EQ(items[0].data3, QDate(2024, 4, 9));
    EXPECT_EQ(items[0].osnovica, cur("1000"));
    EXPECT_EQ(items[1].data2, QDate(2024, 5, 10));
    EXPECT_EQ(items[1].data3, QDate(2024, 5, 19));
    // The base is the whole running balance, 1000 + 500, and not just the second invoice. It bears
    // interest from that invoice's due date.
    EXPECT_EQ(items[1].osnovica, cur("1500"));

    // The same on a payable account: credit minus debit; a carried-forward
    // opening line of the next year is not counted again.
    const std::vector<statutory::CardLine> payable{
        cardLine(2023, "10-0001", {2023, 12, 1}, {2023, 12, 11}, "Влезна 7", "0", "800"),
        cardLine(2024, "00-0001", {2024, 1, 1}, {2024, 1, 1}, "Пренос", "0", "800"),
        cardLine(2024, "20-0001", {2024, 1, 21}, {2024, 1, 21}, "Плаќање", "300", "0"),
    };
    // The 800 of December 2023 runs across the year end to 20 January 2024, and the payment of 300
    // leaves 500 from the 21st. Were the opening line counted, the balance would be 1600 from 1
    // January and the first period would end on 31 December.
    const std::vector<InterestItem> p = statutory::cardItems(payable, QStringLiteral("2200"), {2024, 2, 10});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].osnovica, cur("800"));
    EXPECT_EQ(p[0].data3, QDate(2024, 1, 20));
    EXPECT_EQ(p[1].osnovica, cur("500"));
    EXPECT_EQ(p[1].data2, QDate(2024, 1, 21));
    // No line follows the payment, so the last period runs to the date passed in.
    EXPECT_EQ(p[1].data3, QDate(2024, 2, 10));
    // A card without lines has no balance to open a period, so the result is empty even though an
    // end date is given.
    EXPECT_TRUE(statutory::cardItems({}, QStringLiteral("1200"), {2024, 1, 1}).empty());
}

// Tenant 1, client 1 in 2024 on a workstation's session; partner 5 with its
// town, address, e-mail and contact; the pair 1200/2200; kind 1's rate 6 %
// from 1 January 2024 (16 % penalty).
class InterestTest : public ::testing::Test {
protected:
    // The raw SQL in the helpers spells these out as '1#1#2024', so changing a constant here means
    // changing those texts too.
    static constexpr int Knig = 1;
    static constexpr int Godina = 2024;

    // The order matters: the tables are wiped before the scenario fills them, and the workstation
    // row must exist before openQcomp looks it up by name. Reopening the datasets afterwards makes
    // the session's data match the rows just written.
    void SetUp() override
    {
        test::wipeTables(db());
        test::Scenario(db())
            .tenant(Knig)
            .client(1, QStringLiteral("Прв клиент"),
                    {{"grupaf", 1}, {"cl_adresa", QStringLiteral("Партизанска 1")}, {"cl_mesto", QStringLiteral("Скопје")},
                     {"cl_edb", QStringLiteral("MK4030001234567")}})
            .active(1, Godina)
            .partner(5, QStringLiteral("Купувач ДОО"),
                     {{"fir_mesto", QStringLiteral("Битола")}, {"fir_adresa", QStringLiteral("Широк Сокак 1")},
                      {"email", QStringLiteral("kupuvac@example.mk")}, {"contact", QStringLiteral("Марко")}})
            .accountPair("1200", "2200", {{"den", 1}, {"dev", 1}})
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("KAMWS"), {{"knig", Knig}, {"client", 1}, {"godina", Godina}, {"grupaf", 1},
                                                   {"grupak", "1"}, {"user_id", "op1"}});
        shell.openQcomp(QStringLiteral("KAMWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // The base rate goes in as 6; the ten points of kind 1 are added when interest is
        // calculated, so tests on this fixture expect 16 %.
        rate(1, {2024, 1, 1}, "6");
    }

    // Writes a base rate straight into the tenant's table, past the service. A dataset that is
    // already open does not show the row until it is read again, which is why the page test calls
    // followList after it.
    static void rate(int vid, QDate d, const char* stapka)
    {
        db().exec(data::Sql("insert into kam_stapki (knig, vid, data, stapka) values (?, ?, ?, ?)",
                            {Knig, vid, d, QVariant::fromValue(cur(stapka))}));
    }
    // A line of partner 5 on `konto`.
    static void card(const char* konto, const char* nalog, QDate data, QDate valuta, const char* opis, const char* d,
                     const char* p, const char* vvrska = "", int godina = Godina)
    {
        db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, nalog, konto, firma, cfirma, data, valuta, opis,"
                            " vvrska, dolguva, pobaruva, svaluta) values (1, 1, ?, ?, ?, ?, 5, '1#1#5', ?, ?, ?, ?, ?, ?, 'MKD')",
                            {godina, QStringLiteral("1#1#%1").arg(godina), nalog, konto, data,
                             valuta.isValid() ? QVariant(valuta) : QVariant(), QString::fromUtf8(opis),
                             vvrska, QVariant::fromValue(cur(d)), QVariant::fromValue(cur(p))}));
    }
    // The invoice date is set equal to the due date, since interest is counted from the second
    // date to the third. The payment text is left empty.
    static InterestItem item(QDate data2, QDate data3, const char* osnovica, const char* faktura = "Ф-1")
    {
        return {QString::fromUtf8(faktura), QString(), data2, data2, data3, cur(osnovica)};
    }
    // Reads a total from the stored list header instead of adding up items, so a test sees whether
    // the service kept the header in step. The column name is pasted into the statement because a
    // name cannot be bound as a parameter.
    static Currency total(const char* column, int broj)
    {
        return Currency::fromString(db().scalar(data::Sql(QStringLiteral("select %1 from kamati1 where kcg='1#1#2024' and broj=?")
                                                              .arg(QLatin1String(column)),
                                                          {broj}))
                                        .toString());
    }
    // Counts the stored rows of one list, independently of what addItems reported.
    static int items(int broj)
    {
        return db().scalar(data::Sql("select count(*) from kamati2 where kcg='1#1#2024' and broj=?", {broj})).toInt();
    }
    // Asked for at each use: the members below are built before SetUp opens the workstation, so a
    // session kept from construction time would be taken too early.
    data::Session session() const { return dm7.session(); }

    // Declaration order is construction order: dm7 is built with the shell, and lists comes from
    // dm7, so neither may move above what it is built from.
    shell::Dm1Shell shell;
    statutory::Dm7Statutory dm7{db(), shell};
    statutory::InterestLists lists = dm7.interestLists();
};

// Follows two lists through their life. List 1 takes a partner, an item, a currency change and two
// recalculations and is then emptied, while list 2 is deleted as a whole.
TEST_F(InterestTest, ListsAreNumberedAndKeepTheirPartnerCurrencyAndTotals)
{
    const data::Session s = session();
    EXPECT_EQ(lists.newList(s, {2024, 6, 30}), 1);
    EXPECT_EQ(lists.newList(s, {2024, 6, 30}), 2);
    // The database itself refuses a second list 2 under the same key, so unique numbers do not
    // rest on newList alone.
    EXPECT_THROW(db().exec(QStringLiteral("insert into kamati1 (kcg, broj) values ('1#1#2024', 2)")), data::DbError);

    lists.setPartner(s, 1, 5);
    const auto l = lists.list(s, 1);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->cfirma, QStringLiteral("1#1#5"));
    // Neither kind nor currency was set: a new list starts as kind 1 in denars, which the amounts
    // below rely on.
    EXPECT_EQ(l->vid, 1);
    EXPECT_EQ(l->valuta, statutory::DenarCurrency);
    // The name and town are stored in the list's own row, as the query reads kamati1 without
    // joining the partner table.
    EXPECT_EQ(db().scalar("select concat(fir_ime, '|', fir_mesto) from kamati1 where broj=1").toString(),
              QStringLiteral("Купувач ДОО|Битола"));

    EXPECT_EQ(lists.addItems(s, 1, {item({2024, 3, 1}, {2024, 3, 31}, "100000")}, false), 1);
    EXPECT_EQ(total("zbirkam", 1), cur("1315"));
    // Changing the currency recalculates the interest from the base. The decimals of 1315.0685
    // could not be regained from the stored 1315, and the base itself is not converted.
    lists.setCurrency(s, 1, QStringLiteral("EUR"));
    EXPECT_EQ(total("zbirkam", 1), cur("1315.0685"));
    EXPECT_EQ(total("zbirosn", 1), cur("100000"));

    // Up to the list's date: 30 more days at 16 %.
    EXPECT_EQ(lists.recalculate(s, 1, QDate(2024, 4, 30)), 1);
    // From 31 March back to the due date of 1 March and on to 30 April there are 60 days: 100,000
    // × 960 / 36500 = 2630.137. The item's own interest date is replaced, not added to.
    EXPECT_EQ(total("zbirkam", 1), cur("2630.137"));
    // An interest date before the due date bears nothing.
    EXPECT_EQ(lists.recalculate(s, 1, QDate(2024, 2, 1)), 1);
    EXPECT_EQ(total("zbirkam", 1), Currency());

    // Emptying a list keeps its header with zero totals, as the next lines check. deleteList
    // further down removes header and items together.
    lists.deleteItems(s, 1);
    EXPECT_EQ(items(1), 0);
    EXPECT_EQ(total("zbirosn", 1), Currency());
    ASSERT_TRUE(lists.list(s, 1));
    lists.addItems(s, 2, {item({2024, 3, 1}, {2024, 3, 31}, "500")}, false);
    lists.deleteList(s, 2);
    EXPECT_FALSE(lists.list(s, 2));
    EXPECT_EQ(items(2), 0);
}

// Three sources of items meet in one addItems: periods of the card, open receivables and the items
// of another list. The ledger is replaced halfway so that each fill has its own small set of
// lines.
TEST_F(InterestTest, CardFillOpenItemsFillAndCopyFromAnotherList)
{
    const data::Session s = session();
    card("1200", "10-0001", {2024, 3, 1}, {2024, 3, 31}, "Фактура 1", "1000", "0");
    card("1200", "10-0002", {2024, 4, 10}, {2024, 5, 10}, "Фактура 2", "500", "0");
    card("1200", "20-0001", {2024, 5, 20}, {2024, 5, 20}, "Плаќање", "0", "1500");
    const int broj = lists.newList(s, {2024, 6, 30});
    lists.setPartner(s, broj, 5);
    const std::vector<statutory::CardLine> lines = lists.cardLines(s, QStringLiteral("1#1#5"), QStringLiteral("1200"), Godina);
    // The fill would still run on fewer lines, so the test stops here if the card was not read
    // completely.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lists.addItems(s, broj, statutory::cardItems(lines, QStringLiteral("1200"), {2024, 6, 30}), true), 2);
    EXPECT_EQ(total("zbirosn", broj), cur("2500"));
    // Each item is rounded to whole denars: 1000 over 9 days at 16 % is 3.95, kept as 4, and 1500
    // over 9 days is 5.92, kept as 6.
    EXPECT_EQ(total("zbirkam", broj), cur("10"));

    // The open receivables, matched by link: the open invoice only; the
    // paid one (a zero balance) and an advance without a due date are left
    // out.
    db().exec(QStringLiteral("delete from gkniga"));
    // Matching by link is a setting of the client. It is switched on before the lines with links
    // F1 and F2 are read as open items.
    db().exec(QStringLiteral("update clients set f_otvoreni=1 where knig=1 and client=1"));
    card("1200", "10-0001", {2024, 3, 1}, {2024, 3, 31}, "Ф 1", "1000", "0", "F1");
    card("1200", "10-0002", {2024, 4, 1}, {2024, 4, 30}, "Ф 2", "400", "0", "F2");
    card("1200", "20-0001", {2024, 5, 2}, {2024, 5, 2}, "Плаќање Ф 2", "0", "400", "F2");
    card("1200", "20-0002", {2024, 5, 3}, QDate(), "Аванс", "0", "300", "");
    ledger::Dm1OpenItems openItems(db());
    const std::vector<InterestItem> open = statutory::openReceivables(openItems, s, 5, {2024, 6, 30});
    ASSERT_EQ(open.size(), 1u);
    // The item is named by its link F1 and not by the line's description, which is why the two
    // texts differ in the setup.
    EXPECT_EQ(open[0].faktura, QStringLiteral("F1"));
    EXPECT_EQ(open[0].data1, QDate(2024, 3, 1));
    EXPECT_EQ(open[0].data2, QDate(2024, 3, 31));
    EXPECT_EQ(open[0].data3, QDate(2024, 6, 30));
    EXPECT_EQ(open[0].osnovica, cur("1000"));

    // List 3 in denars copied into list 4 in euros: the same items and
    // bases, the interest recomputed in the new currency.
    while (lists.newList(s, {2024, 6, 30}) < 3) {
    }
    // List 1 exists from the card fill, so the loop above adds 2 and 3 and the copy's target
    // becomes 4. Two items are used so that rounding per item shows in the totals.
    lists.addItems(s, 3, {item({2024, 3, 1}, {2024, 3, 31}, "100000"), item({2024, 3, 1}, {2024, 3, 31}, "1000", "Ф-2")}, false);
    const int target = lists.newList(s, {2024, 6, 30});
    lists.setCurrency(s, target, QStringLiteral("EUR"));
    // The items read from list 3 carry interest in whole denars; the target works its own out
    // again under its currency.
    EXPECT_EQ(lists.addItems(s, target, lists.items(s, 3), false), 2);
    EXPECT_EQ(items(target), items(3));
    EXPECT_EQ(total("zbirosn", target), total("zbirosn", 3));
    // Rounded one by one, 1315.07 and 13.15 give 1315 + 13 = 1328.
    EXPECT_EQ(total("zbirkam", 3), cur("1328"));
    // In euros the same items keep their decimals: 1315.0685 + 13.1507 = 1328.2192.
    EXPECT_EQ(total("zbirkam", target), cur("1328.2192"));
}

// mergeRates adds rows whose date the target kind does not have yet and returns how many it added.
// A date already present wins over the incoming rate, whatever its value.
TEST_F(InterestTest, RatesMergedFromAnotherKindAndFromTheCentralDatabase)
{
    const data::Session s = session();
    rate(3, {2024, 1, 1}, "9");
    rate(3, {2024, 7, 1}, "7");
    // Kind 3 into kind 1: only 1 July is missing; 1 January keeps its 6 %.
    EXPECT_EQ(lists.mergeRates(s, 1, lists.referenceRates(Knig, 3)), 1);
    const auto kind1 = lists.referenceRates(Knig, 1);
    // The rates come back in ascending date order, which the index checks here and the front()
    // check below depend on.
    ASSERT_EQ(kind1.size(), 2u);
    EXPECT_EQ(kind1[0].stapka, cur("6"));
    EXPECT_EQ(kind1[1].data, QDate(2024, 7, 1));

    // Kind 1 is the base table and is refused with false, leaving its rows in place; another kind
    // is emptied and reported with true.
    EXPECT_FALSE(lists.deleteRates(s, 1));
    EXPECT_EQ(lists.referenceRates(Knig, 1).size(), 2u);
    EXPECT_TRUE(lists.deleteRates(s, 3));
    EXPECT_TRUE(lists.referenceRates(Knig, 3).empty());

    // A stand-in for the central database: tenant 1001, kind 1.
    const QString central = test::dbName() + QStringLiteral("_rates");
    auto admin = test::adminConnection();
    // A run that stopped at an ASSERT never reaches the drop at the end, so a leftover is removed
    // before creating.
    admin->exec("drop database if exists " + data::Connection::identifier(central));
    admin->exec("create database " + data::Connection::identifier(central));
    admin->exec(QStringLiteral("create table %1.kam_stapki like %2.kam_stapki")
                    .arg(QString::fromUtf8(data::Connection::identifier(central)), QString::fromUtf8(data::Connection::identifier(test::dbName()))));
    // Two of the four rows qualify. The row of kind 2 and the row of tenant 7 are there to show
    // that both conditions are applied.
    admin->exec(QStringLiteral("insert into %1.kam_stapki (knig, vid, data, stapka) values (1001, 1, '2023-01-01', 4.75),"
                               " (1001, 1, '2024-01-01', 6.3), (1001, 2, '2022-01-01', 1), (7, 1, '2021-01-01', 2)")
                    .arg(QString::fromUtf8(data::Connection::identifier(central))));
    statutory::PrescribedRatesSource source;
    source.account = std::make_shared<data::ConnectionParams>(test::paramsFor(central));
    const auto prescribed = statutory::prescribedRates(source);
    ASSERT_EQ(prescribed.size(), 2u);
    // Of the two rates read, 1 January 2024 is already there with 6 and stays; the one for 1
    // January 2023 is added and becomes the earliest of three.
    EXPECT_EQ(lists.mergeRates(s, 1, prescribed), 1);
    EXPECT_EQ(lists.referenceRates(Knig, 1).front().data, QDate(2023, 1, 1));
    EXPECT_EQ(lists.referenceRates(Knig, 1).size(), 3u);

    // An unreachable server: an error, and nothing read.
    data::ConnectionParams gone = test::paramsFor(central);
    // Only the socket path is changed in a copy of working parameters, so the failure can come
    // from nothing but the connection.
    gone.socket = QDir::temp().filePath(QStringLiteral("no-such-server.sock"));
    source.account = std::make_shared<data::ConnectionParams>(gone);
    EXPECT_THROW(statutory::prescribedRates(source), data::DbError);
    admin->exec("drop database " + data::Connection::identifier(central));
}

// The tab on its own, headless, with the report form and the mail form.
class InterestPageTest : public InterestTest {
protected:
    // The interest kinds are filled before the page is built. The page gets its date, status line,
    // ledger and open items through callbacks, and the fixed date of 30 June 2024 keeps expected
    // dates independent of the clock.
    void SetUp() override
    {
        InterestTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ledger::f_reps = &reps;
        dm7.fillInterestKinds();
        page = std::make_unique<statutory::InterestPage>(db(), dm7, shell);
        page->today = [] { return QDate(2024, 6, 30); };
        page->status = [this](const QString& t) { statusText = t; };
        page->ledger = [this] { return &ledger; };
        page->openItems = [this] { return &openItems; };
        test::showActive(page.get());
    }
    // The page goes first, while the UI scope and the objects its callbacks point to still exist.
    // The global report pointer is cleared because reps dies with the fixture, and the mail form
    // is a global that would otherwise live on into the next test.
    void TearDown() override
    {
        page.reset();
        ledger::f_reps = nullptr;
        delete shell::f_mail;
        ui.reset();
    }
    // The page's callbacks hand out pointers to these members, so they have to outlive the page;
    // TearDown resets it before they are destroyed.
    ledger::Tf_reps reps;
    ledger::Dm1Ledger ledger{shell};
    ledger::Dm1OpenItems openItems{db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<statutory::InterestPage> page;
    QString statusText;
};

// One long session on a single list. Later figures build on earlier steps: 2500 of card balances,
// then a typed item of 100,000, then the clearing at the end.
TEST_F(InterestPageTest, OpeningMakesTheFirstListAndCommandsFillRecalculateAndRefuse)
{
    // No central database set: the local rates stay, the status bar says so.
    db().exec(QStringLiteral("delete from kam_stapki"));
    page->open();
    EXPECT_EQ(dm7.currentList(), 1);
    // The new list takes its interest date from the page's today callback.
    EXPECT_EQ(F(dm7.Qkamati1, "data3")->asDate(), QDate(2024, 6, 30));
    EXPECT_TRUE(statusText.contains(QStringLiteral("statutory.rates"))) << statusText.toStdString();
    // An unreachable central database is told; the local table stays empty.
    core::Settings& settings = core::Settings::instance();
    settings.setValue(QStringLiteral("statutory.rates.socket"), QDir::temp().filePath(QStringLiteral("no-rates.sock")));
    settings.setValue(QStringLiteral("statutory.rates.user"), QStringLiteral("rates"));
    settings.setValue(QStringLiteral("statutory.rates.password"), QStringLiteral("x"));
    // Expected dialogs are queued before the click, because the click itself runs into the dialog.
    ui->dialogs().expectMessage(QStringLiteral("Exception raised with message"));
    page->Label205Click();
    for (const char* key : {"statutory.rates.socket", "statutory.rates.user", "statutory.rates.password"})
        settings.setValue(QLatin1String(key), QString());
    EXPECT_EQ(dm7.Qkam_stapki.recordCount(), 0);
    rate(1, {2024, 1, 1}, "6");
    // The rate was inserted by plain SQL, so the open dataset has to be read again before it can
    // show the row.
    dm7.followList();
    EXPECT_EQ(dm7.Qkam_stapki.recordCount(), 1);
    page->pickPartner(5);
    EXPECT_EQ(data::text(dm7.Qkamati1, "fir_ime"), QStringLiteral("Купувач ДОО"));

    card("1200", "10-0001", {2024, 3, 1}, {2024, 3, 31}, "Фактура 1", "1000", "0");
    card("1200", "10-0002", {2024, 4, 10}, {2024, 5, 10}, "Фактура 2", "500", "0");
    card("1200", "20-0001", {2024, 5, 20}, {2024, 5, 20}, "Плаќање", "0", "1500");
    page->Label212Click();
    EXPECT_EQ(items(1), 2);
    EXPECT_EQ(statusText, QStringLiteral("Додадени ставки: 2"));
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirkam"), cur("10"));
    // A second press asks first; declined, nothing is added.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("веќе има ставки"));
    page->Label212Click();
    EXPECT_EQ(items(1), 2);

    // An item typed in the grid: the invoice date fills the other two, so it
    // bears nothing until the interest date moves.
    dm7.Qkamati2.append();
    // The base is entered first and the date second, so the date's change handler finds a base
    // when it fills in the others.
    F(dm7.Qkamati2, "osnovica")->setAsCurrency(cur("100000"));
    F(dm7.Qkamati2, "data1")->setAsDate({2024, 3, 1});
    EXPECT_EQ(F(dm7.Qkamati2, "data3")->asDate(), QDate(2024, 3, 1));
    dm7.Qkamati2.post();
    EXPECT_EQ(data::amount(dm7.Qkamati2, "kamata"), Currency());
    dm7.Qkamati2.edit();
    F(dm7.Qkamati2, "data3")->setAsDate({2024, 3, 31});
    dm7.Qkamati2.post();
    // Posting recalculates the row, and the list's totals follow: 10 + 1315 = 1325 interest on
    // 2500 + 100,000 of bases.
    EXPECT_EQ(data::amount(dm7.Qkamati2, "kamata"), cur("1315"));
    EXPECT_EQ(F(dm7.Qkamati2, "denovi")->asInteger(), 30);
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirkam"), cur("1325"));
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirosn"), cur("102500"));

    // "Рекалкулирај до датата" without a date recalculates nothing.
    const Currency before = data::amount(dm7.Qkamati1, "zbirkam");
    dm7.Qkamati1.edit();
    F(dm7.Qkamati1, "data3")->clear();
    dm7.Qkamati1.post();
    ui->dialogs().expectMessage(QStringLiteral("Невалиден датум !"));
    page->Label197Click();
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirkam"), before);

    // A list number naming no list copies nothing.
    page->Edit24->setText(QStringLiteral("x"));
    ui->dialogs().expectMessage(QStringLiteral("Не постои каматна листа број 0"));
    page->Label202Click();
    EXPECT_EQ(items(1), 3);

    // Kind 1's rates are not deleted; "Бриши листа" keeps the list at 0.
    ui->dialogs().expectMessage(QStringLiteral("Не треба да ги бришете основните стапки !"));
    page->Label203Click();
    EXPECT_EQ(dm7.Qkam_stapki.recordCount(), 1);
    page->Label201Click();
    EXPECT_EQ(items(1), 0);
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirosn"), Currency());
    EXPECT_EQ(data::amount(dm7.Qkamati1, "zbirkam"), Currency());
    // Nothing is left in the queue, so each expected message and question did appear.
    EXPECT_EQ(ui->dialogs().pending(), 0);
}

// Covers a search without a hit, which leaves the list without a partner, and one with a hit,
// where the partner is taken when a row of the result grid is clicked and not by the search
// itself.
TEST_F(InterestPageTest, PartnerFoundBySearchOrNot)
{
    page->open();
    ui->dialogs().expectMessage(QStringLiteral("Не постои избор"));
    page->Edit23->setText(QStringLiteral("Непостоечка"));
    page->searchPartner();
    EXPECT_FALSE(page->DBGrid18->isVisible());
    EXPECT_EQ(data::number(dm7.Qkamati1, "firma"), 0);

    page->Edit23->setText(QStringLiteral("Купувач"));
    page->searchPartner();
    EXPECT_TRUE(page->Edit23->text().isEmpty());
    ASSERT_TRUE(page->DBGrid18->isVisible());
    // The click chooses the first result row; the grid then hides and the partner's number and
    // town are in the list's row.
    test::clickCell(page->DBGrid18, 0, 1);
    EXPECT_FALSE(page->DBGrid18->isVisible());
    EXPECT_EQ(data::number(dm7.Qkamati1, "firma"), 5);
    EXPECT_EQ(data::text(dm7.Qkamati1, "fir_mesto"), QStringLiteral("Битола"));
    EXPECT_EQ(ui->dialogs().pending(), 0);
}

// Prints the same list twice, first as a preview and then, with the box ticked, as a PDF attached
// to a mail. A real logo file and a missing stamp exercise both outcomes of the file check.
TEST_F(InterestPageTest, ListPrintedAndMailedAsPdf)
{
    const QString dir = core::paths::tempDir();
    QFile logo(QDir(dir).filePath(QStringLiteral("kl.png")));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(0x1f, 0x4e, 0x79));
    picture.save(&logo, "PNG");
    // Closing writes out what is still buffered, so that the report reads a complete image.
    logo.close();
    db().exec(data::Sql("update clients set logo=?, logo3=? where knig=1 and client=1",
                        {logo.fileName(), QDir(dir).filePath(QStringLiteral("missing-stamp.png"))}));
    // The flags come from whether the files exist: the logo gives ima 1 and the absent stamp gives
    // ima2 0. The later call swaps the roles, with no logo path and an existing file as stamp.
    const statutory::InterestPrintFlags f =
        statutory::interestPrintFlags(logo.fileName(), QStringLiteral("/no/stamp.png"), statutory::InterestPrintChoices{false, true});
    EXPECT_EQ(f.ima, 1);
    EXPECT_EQ(f.ima2, 0);
    EXPECT_EQ(f.izn1, 0);
    EXPECT_EQ(statutory::interestPrintFlags(QString(), logo.fileName(), {}).ima2, 1);

    page->open();
    // New lists are made until number 5 is current, because the number appears in the file name
    // "5-24", where 24 is the year.
    while (dm7.currentList() < 5)
        page->Button26Click();
    page->pickPartner(5);
    statutory::InterestLists l = dm7.interestLists();
    l.addItems(session(), 5, {item({2024, 3, 1}, {2024, 3, 31}, "100000")}, false);
    dm7.followList();

    page->Button27Click();
    EXPECT_EQ(F(reps.Mtemp, "ima")->asInteger(), 1);
    EXPECT_EQ(F(reps.Mtemp, "ima2")->asInteger(), 0);
    // The page's own defaults give izn1 as 1, unlike the choices passed directly above, which gave
    // 0.
    EXPECT_EQ(F(reps.Mtemp, "izn1")->asLargeInt(), 1);
    ASSERT_TRUE(reps.lastPreview());

    page->CheckBox10->setChecked(true);
    const QString pdf = page->Button27Click();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("kamatna lista 5-24.pdf"));
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QDir(dir).absolutePath());
    // A rough lower bound that tells a rendered page from an empty file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    ASSERT_TRUE(shell::f_mail);
    EXPECT_EQ(shell::f_mail->Edit1->text(), QStringLiteral("kupuvac@example.mk"));
    EXPECT_EQ(shell::f_mail->Edit2->text(), QStringLiteral("kamatna lista"));
    EXPECT_EQ(shell::f_mail->Edit3->text(), pdf);
    const QStringList body = shell::f_mail->Memo1->toPlainText().split(u'\n');
    // The indexed checks below would read past the end of a shorter text, so the size is asserted
    // first.
    ASSERT_GE(body.size(), 8);
    EXPECT_EQ(body[0], QStringLiteral("Здраво Марко,"));
    EXPECT_EQ(body[2], QStringLiteral("Во прилог е пресметана каматна листа на отворени ставки што ги имаме со вашата фирма до 30.06.2024"));
    EXPECT_EQ(body[4], QStringLiteral("Поздрав, Книговодител"));
    EXPECT_EQ(body[5], QStringLiteral("Прв клиент"));
    // Copies of the PDF and the page are kept only when the variable names a folder; the files in
    // the temporary folder are removed either way.
    if (const QString shot = qEnvironmentVariable("KOVRA_SCREENSHOT_DIR"); !shot.isEmpty()) {
        QFile::copy(pdf, QDir(shot).filePath(QStringLiteral("kamatna_lista.pdf")));
        page->grab().save(QDir(shot).filePath(QStringLiteral("f_obrazci_kamati.png")));
    }
    QFile::remove(pdf);
    logo.remove();
}

// The boxes hold free text. An empty box, letters and a fraction such as "1.5" all count as 0, so
// the claims come to 1000 + 200 = 1200 and the debts to 1100.
TEST(RequestRules, OffsetRequestTotalsAndTexts)
{
    const statutory::OffsetRequest r = statutory::offsetRequest(
        QStringLiteral(" MK4030001234567 "), {"1000", "200", "", "abc", "1.5", "0"}, {"0", "0", "0", "0", "1100", "x", "0", "0"});
    EXPECT_EQ(r.opis1, QStringLiteral("4030001234567"));
    EXPECT_EQ(r.claims[0], 1000);
    EXPECT_EQ(r.claims[1], 200);
    EXPECT_EQ(r.claims[3], 0);
    EXPECT_EQ(r.claims[4], 0);
    EXPECT_EQ(r.claimTotal, 1200);
    EXPECT_EQ(r.debts[4], 1100);
    EXPECT_EQ(r.debtTotal, 1100);
    // The prefix here is written in Cyrillic letters that look like the Latin ones above; both
    // spellings are removed.
    EXPECT_EQ(statutory::requestTaxNumber(QStringLiteral("МК4030001234567")), QStringLiteral("4030001234567"));
}

// The figures pass from the boxes into the report's row: 1000 + 200 arrives as 1200, and the tax
// number comes from the client's record without its prefix.
TEST_F(InterestPageTest, RequestsPreviewedAndBoxesReset)
{
    statutory::RequestsPage requests(db(), shell);
    requests.Edit6->setText(QStringLiteral("1000"));
    requests.Edit7->setText(QStringLiteral("200"));
    requests.Edit16->setText(QStringLiteral("1100"));
    requests.Edit19->setText(QStringLiteral("глоба"));
    requests.Button19Click();
    EXPECT_EQ(F(reps.Mtemp, "opis1")->asString(), QStringLiteral("4030001234567"));
    EXPECT_EQ(F(reps.Mtemp, "izn7")->asLargeInt(), 1200);
    EXPECT_EQ(F(reps.Mtemp, "izn15")->asLargeInt(), 1100);
    EXPECT_EQ(F(reps.Mtemp, "izn18")->asLargeInt(), 0);
    EXPECT_EQ(F(reps.Mtemp, "izn19")->asLargeInt(), 1100);
    ASSERT_TRUE(reps.lastPreview());
    // The boxes keep their values until "Нулирај".
    EXPECT_EQ(requests.Edit6->text(), QStringLiteral("1000"));
    // Resetting writes "0" rather than an empty text, and the loop asks the page for all its line
    // edits so that a box added later is checked too.
    requests.Label183Click();
    for (QLineEdit* e : requests.findChildren<QLineEdit*>())
        EXPECT_EQ(e->text(), QStringLiteral("0")) << e->objectName().toStdString();
    requests.Button20Click();
    ASSERT_TRUE(reps.lastPreview());
    // The preview's name tells that the second button opened its own form and that this is not the
    // preview left from the first.
    EXPECT_EQ(reps.lastPreview()->objectName(), QStringLiteral("Preview_frxRbupd"));
}

} // namespace
