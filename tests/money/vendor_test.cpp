// The account with the vendor, the vendor's overview and the take-over of
// a client, with the test database standing in for every server: the
// vendor's books (tenant 1001, firms 2 and 3), the second books (tenant
// 1007, group 2), customers' books reached as "channels", and a refused
// connection on a port nothing listens on.

#include "core/text.h"
#include "money/takeover.h"
#include "money/vendor.h"
#include "shell/channelconnect.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using core::Currency;
using money::OverviewRow;

Currency units(qint64 n) { return Currency::fromUnits(n); }

// Writes one ledger row. `kcg` is tenant#client#year, so "1001#3#2026" puts the row in the books
// of client 3 for 2026; `client` fills a separate column and is not derived from the key.
void line(const QString& kcg, const QString& konto, int firma, QDate data, qint64 debit, qint64 credit, int client = 0,
          const QString& opis = {})
{
    db().exec("insert into gkniga (kcg, konto, firma, data, dolguva, pobaruva, client, opis, nalog) "
              "values (?,?,?,?,?,?,?,?,'10-0001')",
              {kcg, konto, firma, data, QVariant::fromValue(units(debit)), QVariant::fromValue(units(credit)), client,
               opis});
}

// Sets only the two labels and leaves the other settings at their defaults. The account test
// expects label1 on rows of client 2 and label2 on rows of client 3.
money::VendorSettings vendor()
{
    money::VendorSettings v;
    v.label1 = QStringLiteral("ЛА");
    v.label2 = QStringLiteral("ЛБ");
    return v;
}

// Builds a session by hand, without a shell or a login. It carries the rights the write tests
// need; WithoutTheRightsNothingIsWritten clears them to get the refusals.
data::Session sessionOf(int knig, int client, int grupaf, int godina = 2026)
{
    data::Session s;
    s.knig = knig;
    s.client = client;
    s.grupaf = grupaf;
    s.godina = godina;
    s.userId = QStringLiteral("op1");
    for (const char* r : {"f00", "f01", "f02"})
        s.rights.set(QLatin1String(r), true);
    return s;
}

// Seeds three partners in different states: 10 is mapped to client 1 of tenant 2005, 11 has no
// mapping at all, and 12 is mapped to tenant 4001. The tests below count on these differences, so
// changing a partner here changes what several of them prove.
class VendorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wipeTables(db());
        Scenario(db())
            .tenant(1001)
            .client(2, QStringLiteral("Продавач А"))
            .year(2026)
            .year(2025)
            .partner(10, QStringLiteral("Купувач Еден"), {{"kn_i5", 2005}, {"cl_i5", 1}, {"fir_i5", 44}})
            .partner(11, QStringLiteral("Купувач Два"))
            .partner(12, QStringLiteral("Купувач Четири"), {{"kn_i5", 4001}, {"cl_i5", 1}, {"fir_i5", 9}})
            .client(3, QStringLiteral("Продавач Б"), {{"grupaf", 2}})
            .tenant(1007)
            .client(2, QStringLiteral("Втори книги"));
        // Pairs of partner and billed tenant. Tenant 2005 is billed through both 10 and 11, so its
        // account has to show two firms, while 12 belongs to 4001 and must stay out of it.
        const std::pair<int, int> billed[] = {{10, 2005}, {11, 2005}, {12, 4001}};
        for (auto [firma, knig2] : billed)
            db().exec("insert into obvrski (knig, client, firma, cfirma, knig2, gotovinski) values (1001,2,?,?,?,0)",
                      {firma, QStringLiteral("1001#2#%1").arg(firma), knig2});
    }
};

// ------------------------------------------------------------ account view

TEST_F(VendorTest, AccountShowsBothBilledFirmsWithTheirOwnCardsAndInvoices)
{
    const QDate d(2026, 2, 10);
    line("1001#2#2026", "1200", 10, d, 1000, 0, 2, "Фактура 1");
    line("1001#3#2026", "1200", 10, d.addDays(1), 500, 0, 3, "Фактура 2");
    line("1001#2#2026", "1200", 10, d.addDays(5), 0, 300, 2, "Уплата");
    line("1001#2#2026", "1200", 11, d, 700, 0, 2);
    line("1001#2#2025", "1200", 10, d.addYears(-1), 9999, 0, 2);   // another year
    // The customer's own books: tenant 2005, client 1, the vendor as partner 44 on 220x.
    line("2005#1#2026", "2200", 44, d, 0, 1000, 1);
    line("2005#1#2026", "2201", 44, d.addDays(1), 0, 500, 1);
    line("2005#1#2026", "1200", 44, d, 77, 0, 1);   // another account class
    // The fourth document is for firm 10 like the first two, but lies in M2 where the others are
    // in M1. The invoice list of firm 10 is expected to hold two entries, so this one must not
    // appear.
    db().exec("insert into dok1 (kcg, client, mag, dok, broj, dokbroj1, data, firma, faktura, dolguva_f) values "
              "('1001#2#2026',2,'M1','isk',1,'a1',?,10,'1/26',1000), ('1001#3#2026',3,'M1','isk',1,'b1',?,10,'2/26',500), "
              "('1001#2#2026',2,'M1','isk',2,'a2',?,11,'3/26',700), ('1001#2#2026',2,'M2','isk',3,'a3',?,10,'x',1)",
              {d, d.addDays(1), d, d});

    money::VendorAccount account(db(), db(), vendor(), 2005);
    EXPECT_EQ(account.years(), (QList<int>{2026, 2025}));
    const auto firms = account.billedFirms(2026);
    ASSERT_EQ(firms.size(), 2u);
    EXPECT_EQ(firms[0].fir_ime, QStringLiteral("Купувач Еден"));
    // 1000 from client 2 plus 500 from client 3 less the payment of 300 gives 1200. The 9999 of
    // 2025 would show here at once if the year were not respected.
    EXPECT_EQ(firms[0].saldo, units(1200));
    EXPECT_EQ(firms[1].fir_ime, QStringLiteral("Купувач Два"));
    EXPECT_EQ(firms[1].saldo, units(700));

    const auto card = account.vendorCard(firms[0].firma, 2026);
    ASSERT_EQ(card.size(), 3u);
    EXPECT_EQ(card[0].label, QStringLiteral("ЛА"));
    EXPECT_EQ(card[1].label, QStringLiteral("ЛБ"));   // issued by the vendor's client 3
    // The totals come from the card's rows: debit 1000 + 500, credit 300. Their difference must
    // agree with the saldo that billedFirms gave for the same firm.
    const money::CardTotals t = money::cardTotals(card);
    EXPECT_EQ(t.dolguva, units(1500));
    EXPECT_EQ(t.pobaruva, units(300));
    EXPECT_EQ(t.saldo, units(1200));
    // Takes the whole firm row and not just its number, because the customer's books are found
    // through its mapping: kn_i5 2005 and cl_i5 1 give the key 2005#1#2026, and fir_i5 44 is the
    // vendor there. The credits 1000 on 2200 and 500 on 2201 make 1500, and the row on 1200 is
    // left out.
    const auto own = account.ownCard(firms[0], 2026);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(money::cardTotals(own).pobaruva, units(1500));
    const auto invoices = account.invoices(firms[0].firma, 2026);
    ASSERT_EQ(invoices.size(), 2u);
    EXPECT_EQ(invoices[1].label, QStringLiteral("ЛБ"));

    // The second firm: its own card and invoices; without kn_i5 and cl_i5
    // its card of the customer's own books is empty.
    EXPECT_EQ(account.vendorCard(firms[1].firma, 2026).size(), 1u);
    EXPECT_EQ(account.invoices(firms[1].firma, 2026).size(), 1u);
    EXPECT_TRUE(firms[1].ownKcg(2026).isEmpty());
    EXPECT_TRUE(account.ownCard(firms[1], 2026).empty());
    // Another tenant is billed for neither.
    EXPECT_TRUE(money::VendorAccount(db(), db(), vendor(), 3003).billedFirms(2026).empty());
}

// The amounts are picked so that a forgotten column shows in the sum: osn0 to osn5 are 1, 10, 100
// and 1000, giving 1111. The two tax groups are summed apart, 18 + 10 + 5 = 33 and 1 + 2 + 3 = 6.
// The due date is dfak plus dval days, 1 March and 15 days making 16 March.
TEST(VendorInvoice, PrintSumsTheRateColumnsAndTheDueDate)
{
    money::InvoiceHeader h;
    h.vkup00 = units(100);
    h.vkup01 = units(200);
    h.vkup02 = units(300);
    h.vkup05 = units(400);
    h.ddv1 = units(18);
    h.ddv2 = units(10);
    h.ddv5 = units(5);
    h.ddv01 = units(1);
    h.ddv02 = units(2);
    h.ddv05 = units(3);
    h.osn0 = units(1);
    h.osn1 = units(10);
    h.osn2 = units(100);
    h.osn5 = units(1000);
    h.dfak = QDate(2026, 3, 1);
    h.dval = 15;
    const money::InvoiceSums s = money::invoiceSums(h);
    EXPECT_EQ(s.vkup03, units(1000));
    EXPECT_EQ(s.ddv3, units(33));
    EXPECT_EQ(s.ddv03, units(6));
    EXPECT_EQ(s.osn03, units(1111));
    EXPECT_EQ(s.ddvaluta, QDate(2026, 3, 16));
}

// ---------------------------------------------------------------- overview

TEST(VendorOverviewFigures, BalancesAndCrossDifferences)
{
    // The customer's books mirror the vendor's: debit d1 equals credit p2 and credit p1 equals
    // debit d2, so the cross differences d3 and p3 are 0. Both balances come out positive, 12000 -
    // 9000 for s1 and also 12000 - 9000 for s2, which is credit less debit. That leaves s3 at 0.
    OverviewRow r;
    r.d1 = units(12000);
    r.p1 = units(9000);
    r.d2 = units(9000);
    r.p2 = units(12000);
    r.dz = units(12000);
    r.pz = units(8000);
    EXPECT_EQ(r.s1(), units(3000));
    EXPECT_EQ(r.s2(), units(3000));
    EXPECT_EQ(r.d3(), units(0));
    EXPECT_EQ(r.p3(), units(0));
    EXPECT_EQ(r.s3(), units(0));
    EXPECT_EQ(r.sz(), units(4000));
    EXPECT_TRUE(r.blueBooks());
    EXPECT_TRUE(r.yellow());
    r.maticna = 5;
    // With pz at 9000 the balance sz falls from 4000 to 3000 and equals s1. It is changed together
    // with maticna, so these checks show both flags going off but not which value each one depends
    // on.
    r.pz = units(9000);
    EXPECT_FALSE(r.blueBooks());
    EXPECT_FALSE(r.yellow());
}

TEST(VendorOverviewFigures, ZeroKeepsOnlyRowsWorthALook)
{
    struct Case {
        const char* what;
        qint64 d1, p1, p2;
        bool fir_i5, cl_i5;
        const char* ko_i5;
        bool kept;
    };
    // The dropped cases each spoil one condition. A balance of 900 - 400 = 500 is out while 600 is
    // in, and p2 equal to d1 drops a row that a p2 of 999 keeps. A missing cl_i5 does not drop the
    // row, unlike a missing fir_i5 or ko_i5.
    const Case cases[] = {
        {"no cl_i5, the rest set", 1000, 400, 0, true, false, "2200", true},
        {"s1 exactly 500", 900, 400, 0, true, true, "2200", false},
        {"no fir_i5", 1000, 400, 0, false, true, "2200", false},
        {"no ko_i5", 1000, 400, 0, true, true, "", false},
        {"d1 equals p2", 1000, 400, 1000, true, true, "2200", false},
        {"all set", 1000, 400, 999, true, true, "2200", true},
    };
    for (const Case& c : cases) {
        OverviewRow r;
        r.d1 = units(c.d1);
        r.p1 = units(c.p1);
        r.p2 = units(c.p2);
        // The mapping fields are optionals and stay empty when the case lacks them. Storing 0
        // would not do, since 0 counts as a value that is set.
        if (c.fir_i5)
            r.fir_i5 = 7;
        if (c.cl_i5)
            r.cl_i5 = 1;
        r.ko_i5 = QLatin1String(c.ko_i5);
        EXPECT_EQ(money::keptByZero(r), c.kept) << c.what;
    }
}

TEST(VendorOverviewFigures, SearchWantsEveryWord)
{
    // The text searched goes through mb_en2 beforehand, while the words are passed as typed, in
    // lower-case Cyrillic. matchesSearch therefore has to bring the words to the same form itself.
    const QString zbirno = core::mb_en2(QStringLiteral("Купувач Еден Скопје"));
    EXPECT_TRUE(money::matchesSearch(zbirno, QStringLiteral("еден скопје")));
    // An empty search matches, so clearing the search box gives back the whole list.
    EXPECT_TRUE(money::matchesSearch(zbirno, QString()));
    EXPECT_FALSE(money::matchesSearch(zbirno, QStringLiteral("еден битола")));
    EXPECT_FALSE(money::matchesSearch(zbirno, QStringLiteral("%")));   // a pattern character is a letter here
}

TEST_F(VendorTest, RefreshReadsChannelsOneToThreeAndTheSecondBooks)
{
    const QDate d(2026, 4, 1);
    line("1001#2#2026", "1200", 10, d, 12000, 9000, 2);
    line("1001#2#2026", "1200", 11, d, 800, 0, 2);
    line("1001#2#2026", "1200", 12, d, 600, 0, 2);
    line("2005#1#2026", "2200", 44, d, 9000, 12000, 1);
    // Amounts of 1 on both sides act as a tripwire: if the books of tenant 4001 were read, d2 of
    // partner 12 would no longer be 0.
    line("4001#1#2026", "2200", 9, d, 1, 1, 1);
    // Links partner 10 to partner 3 of the second books. The ledger row that follows, under tenant
    // 1007, is then found through maticna and fills dz and pz.
    db().exec(QStringLiteral("update firmi set maticna=3 where cfirma='1001#2#10'"));
    line("1007#2#2026", "1200", 3, d, 12000, 8000, 2);
    db().exec(QStringLiteral("update firmi set ko_i5='9' where cfirma='1001#2#11'"));

    QList<int> asked;
    // Notes which channels are asked for and hands out a fresh connection for each. The channel is
    // the first digit of the customer's tenant, so 2005 is asked for as 2, and 4001 would be 4.
    auto connect = [&](int channel) {
        asked << channel;
        return newConnection();
    };
    money::VendorOverview overview(db(), sessionOf(1001, 2, 2), vendor());
    auto rows = overview.refresh(2026, false, connect);
    ASSERT_EQ(rows.size(), 2u);   // partner 11 is marked 9
    const OverviewRow& a = rows[0];
    EXPECT_EQ(a.firma, 10);
    EXPECT_EQ(a.knig2, 2005);
    EXPECT_EQ(a.ko_i5, QStringLiteral("2200"));   // the default once fir_i5 is set
    EXPECT_EQ(a.d1, units(12000));
    EXPECT_EQ(a.p1, units(9000));
    EXPECT_EQ(a.d2, units(9000));
    EXPECT_EQ(a.p2, units(12000));
    EXPECT_EQ(a.dz, units(12000));
    EXPECT_EQ(a.pz, units(8000));
    EXPECT_EQ(a.sz(), units(4000));
    // The customer on channel 4 is never read.
    EXPECT_EQ(asked, QList<int>{2});
    EXPECT_EQ(rows[1].firma, 12);
    EXPECT_EQ(rows[1].d2, units(0));

    // The second argument brings back the partner marked 9, hence three rows in place of two.
    EXPECT_EQ(overview.refresh(2026, true, connect).size(), 3u);

    // A channel that cannot be reached is told, its customers keep 0.
    QList<int> failed;
    // The connect function throws here, and refresh has to catch it, report the channel through
    // the last callback and still return the rows. The 9000 read for partner 10 in the first run
    // is now 0, so no figure is carried over from it.
    rows = overview.refresh(
        2026, false, [](int) -> std::unique_ptr<data::Connection> { throw data::DbError(2003, "HY000", "refused"); },
        {}, [&](int channel, const QString&) { failed << channel; });
    EXPECT_EQ(failed, QList<int>{2});
    EXPECT_EQ(rows[0].d2, units(0));
}

TEST_F(VendorTest, AddToSecondBooksNumbersThePartnersAndStoresMaticna)
{
    const QDate d(2026, 4, 1);
    line("1001#2#2026", "1200", 10, d, 100, 0, 2);
    line("1001#2#2026", "1200", 11, d, 100, 0, 2);
    // Partner 7 already stands in the second books, so the next free number there is 8.
    Scenario(db(), sessionOf(1007, 2, 2)).partner(7, QStringLiteral("Постоечки"));
    db().exec(QStringLiteral("update firmi set maticna=7 where cfirma='1001#2#11'"));
    money::VendorOverview overview(db(), sessionOf(1001, 2, 2), vendor());
    // An empty connect function is allowed: the customers' books are then not read, and adding
    // partners does not need them.
    auto rows = overview.refresh(2026, false, {});
    // Only partner 10 is added. Partner 11 already has maticna 7, and 12 has no ledger row in this
    // test. The new number is written into the row passed in as well as into the vendor's firmi,
    // as the next checks show.
    EXPECT_EQ(overview.addToBooks(rows), 1);
    EXPECT_EQ(rows[0].maticna, 8);
    EXPECT_EQ(db().scalar(QStringLiteral("select fir_ime from firmi where cfirma='1007#2#8'")).toString(),
              QStringLiteral("Купувач Еден"));
    EXPECT_EQ(db().scalar(QStringLiteral("select maticna from firmi where cfirma='1001#2#10'")).toInt(), 8);
    // Again: nothing more.
    rows = overview.refresh(2026, false, {});
    // The rows were read again, so partner 10 now arrives with maticna 8 and nothing is left to
    // add. A second run must not create duplicates.
    EXPECT_EQ(overview.addToBooks(rows), 0);
}

TEST_F(VendorTest, MappingIsStoredAndTheSecondBooksSearchedByWords)
{
    Scenario(db(), sessionOf(1007, 2, 2))
        .partner(7, QStringLiteral("Купувач Еден"), {{"fir_mesto", "Скопје"}})
        .partner(8, QStringLiteral("Купувач Еден Битола"))
        .partner(9, QStringLiteral("Друг 100%"));
    money::VendorOverview overview(db(), sessionOf(1001, 2, 2), vendor());
    auto names = [](const std::vector<money::VendorOverview::Hit>& hits) {
        QStringList out;
        for (const auto& h : hits)
            out << QString::number(h.firma);
        return out;
    };
    EXPECT_EQ(names(overview.searchBooks(QStringLiteral("еден купувач"))), (QStringList{"7", "8"}));
    EXPECT_EQ(names(overview.searchBooks(QStringLiteral("битола еден"))), QStringList{"8"});
    EXPECT_EQ(names(overview.searchBooks(QStringLiteral("100%"))), QStringList{"9"});
    // As an SQL pattern "_%" would match any name that is not empty. The empty result shows that
    // both characters are taken literally.
    EXPECT_TRUE(names(overview.searchBooks(QStringLiteral("_%"))).isEmpty());

    struct Case {
        const char* column;
        const char* value;
        bool stored;
        const char* read;   // the column afterwards, "" for NULL
    };
    // The cases run in order on the same partner, and each one sees what the last one stored: "x"
    // is refused for kn_i5, so 3005 from the case before is still there. An empty value clears the
    // column to NULL. A column outside the mapping, fir_ime, is refused, and its content is
    // checked after the loop.
    const Case cases[] = {{"maticna", "7", true, "7"}, {"kn_i5", "3005", true, "3005"}, {"kn_i5", "x", false, "3005"},
                          {"ko_i5", "2201", true, "2201"}, {"kn_i5", "", true, ""}, {"fir_ime", "X", false, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(overview.setMapping(11, QLatin1String(c.column), QLatin1String(c.value)), c.stored) << c.column;
        if (c.read) {
            // coalesce turns NULL into an empty string, so a cleared column can be compared like
            // the others.
            EXPECT_EQ(db().scalar(QStringLiteral("select coalesce(%1,'') from firmi where cfirma='1001#2#11'")
                                      .arg(QLatin1String(c.column)))
                          .toString(),
                      QLatin1String(c.read))
                << c.column << " " << c.value;
        }
    }
    EXPECT_EQ(db().scalar(QStringLiteral("select fir_ime from firmi where cfirma='1001#2#11'")).toString(),
              QStringLiteral("Купувач Два"));
}

TEST(VendorOverviewFigures, MappingListsWantTheirMappingFirst)
{
    using List = money::VendorOverview::MappingList;
    struct Case {
        std::optional<int> kn, cl, fir;
        List list;
        const char* missing;   // the message's column, "" when the list may be read
    };
    // Each list needs the mapping of the levels above it: clients need kn_i5, partners also cl_i5,
    // accounts also fir_i5. A field that the list itself is there to choose may be empty, as cl_i5
    // is in the second case.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, List::Clients, "kn_i5"},
        {2005, std::nullopt, std::nullopt, List::Clients, ""},
        {2005, std::nullopt, 44, List::Partners, "cl_i5"},
        {2005, 1, std::nullopt, List::Partners, ""},
        {2005, 1, std::nullopt, List::Accounts, "fir_i5"},
        {std::nullopt, 1, 44, List::Accounts, "kn_i5"},
        {2005, 0, 44, List::Accounts, ""},   // client 0 is a client
    };
    for (const Case& c : cases) {
        OverviewRow r;
        r.kn_i5 = c.kn;
        r.cl_i5 = c.cl;
        r.fir_i5 = c.fir;
        const QString m = money::VendorOverview::missingFor(r, c.list);
        if (*c.missing)
            EXPECT_TRUE(m.endsWith(QLatin1String(c.missing))) << m.toStdString();
        else
            EXPECT_TRUE(m.isEmpty()) << m.toStdString();
    }
}

TEST_F(VendorTest, MappingListsReadTheCustomersChannel)
{
    // The vendor's name is read from the client row of the session, and it is the text later
    // searched for among the customer's partners. It needs two words here to show that both must
    // match.
    db().exec(QStringLiteral("update clients set cl_ime='Лорвен Софт' where (knig=1001) and (client=2)"));
    // Clients 1 and 2 have different partner groups, 4 and 5, and each partner falls under the
    // client named before it. Partner 47 has the vendor's exact name but belongs to client 2, so
    // it must not be offered for client 1. Partner 46 shares only one word with the name.
    Scenario(db())
        .tenant(2005)
        .client(1, QStringLiteral("Купувачот"), {{"grupaf", 4}})
        .partner(44, QStringLiteral("Лорвен Софт ДООЕЛ"))
        .partner(45, QStringLiteral("Софт Лорвен"), {{"fir_mesto", "Битола"}})
        .partner(46, QStringLiteral("Лорвен Трејд"))
        .client(2, QStringLiteral("Втор"), {{"grupaf", 5}})
        .partner(47, QStringLiteral("Лорвен Софт"));
    const QDate d(2026, 4, 1);
    // The first two rows fall on the same account and must come back as one sum, 100 debit and 30
    // credit. The rows for partner 45 and for 2025 must not enter it.
    line("2005#1#2026", "2200", 44, d, 100, 0);
    line("2005#1#2026", "2200", 44, d, 0, 30);
    line("2005#1#2026", "2400", 44, d, 5, 0);
    line("2005#1#2026", "2200", 45, d, 7, 0);
    line("2005#1#2025", "2200", 44, d, 1000, 0);

    money::VendorOverview overview(db(), sessionOf(1001, 2, 2), vendor());
    auto channel = newConnection();

    QStringList clients;
    for (const auto& c : overview.customerClients(*channel, 2005))
        clients << QStringLiteral("%1 %2 %3").arg(c.client).arg(c.cl_ime).arg(c.grupaf);
    EXPECT_EQ(clients, (QStringList{"1 Купувачот 4", "2 Втор 5"}));
    EXPECT_TRUE(overview.customerClients(*channel, 9999).empty());

    ASSERT_EQ(overview.vendorName(), QStringLiteral("Лорвен Софт"));
    struct Case {
        int cl_i5;
        QString name;
        QStringList firms;
    };
    const Case cases[] = {
        {1, overview.vendorName(), {"44", "45"}},   // every word, any order, only client 1's group
        {2, overview.vendorName(), {"47"}},
        {1, QStringLiteral("лорвен 100%"), {}},        // a pattern character is only a letter
        {9, overview.vendorName(), {}},              // no such client
        {1, QString(), {}},                          // no name: no list of everyone
    };
    for (const Case& c : cases) {
        QStringList firms;
        for (const auto& h : overview.customerPartners(*channel, 2005, c.cl_i5, c.name))
            firms << QString::number(h.firma);
        EXPECT_EQ(firms, c.firms) << c.cl_i5 << " " << c.name.toStdString();
    }

    const auto sums = overview.customerAccounts(*channel, 2005, 1, 44, 2026);
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0].konto, QStringLiteral("2200"));
    EXPECT_EQ(sums[0].dolguva, units(100));
    EXPECT_EQ(sums[0].pobaruva, units(30));
    EXPECT_EQ(sums[1].konto, QStringLiteral("2400"));
    EXPECT_EQ(sums[1].dolguva, units(5));
    // Client 2 has no ledger rows under 2005#2#2026, so the list is empty although the same
    // partner number has sums at client 1.
    EXPECT_TRUE(overview.customerAccounts(*channel, 2005, 2, 44, 2026).empty());
}

TEST_F(VendorTest, SearchAllLooksUpEveryRowWithoutMaticnaByItsFirst15Characters)
{
    Scenario(db(), sessionOf(1007, 2, 2))
        .partner(7, QStringLiteral("Купувач Еден"))
        .partner(8, QStringLiteral("Купувач Еден Битола"))
        .partner(9, QStringLiteral("Друг"));
    std::vector<OverviewRow> rows(3);
    // The 15 characters cut off "тола ДООЕЛ". What remains matches partner 8 but not 7, whereas
    // the full name would match neither, as no partner in the second books has "ДООЕЛ".
    rows[0].fir_ime = QStringLiteral("Купувач Еден Битола ДООЕЛ");   // "Купувач Еден Би"
    rows[1].fir_ime = QStringLiteral("Друг");
    // This row is already linked and is passed over, so the 9 in the result comes from rows[2].
    rows[1].maticna = 9;
    rows[2].fir_ime = QStringLiteral("Друг");
    money::VendorOverview overview(db(), sessionOf(1001, 2, 2), vendor());
    QStringList firms;
    for (const auto& h : overview.searchBooksForAll(rows))
        firms << QString::number(h.firma);
    EXPECT_EQ(firms, (QStringList{"8", "9"}));
}

// ---------------------------------------------------------------- take-over

TEST(Takeover, ChannelFromTheTenantsFirstDigit)
{
    // The list has gaps on purpose: there is no channel 2, and channel 4 has no host. Both must
    // give no connection, not a fallback to some other server.
    const QList<shell::ChannelRow> channels{
        {0, "K0", "localhost", "", 3306, "", 0},
        {1, "K1", "10.0.0.1", "", 3336, "10.0.9.1", 3337},
        {3, "K3", "10.0.0.3", "", 3336, "10.0.9.3", 3337},
        {4, "K4", "", "", 3336, "", 0},
    };
    data::ConnectionParams account;
    account.user = QStringLiteral("u");
    // The socket set here must not survive into the result. A local socket left in place could
    // take the client to the local server in spite of the host chosen from the channel.
    account.socket = QStringLiteral("/tmp/sock");
    struct Case {
        int knig;
        bool backup;
        const char* host;
        int port;
    };
    // Tenant 3005 goes to channel 3, and with the backup flag to that row's second host and port.
    // The one-digit tenants 1 and 0 are their own first digit. A null host marks the cases where
    // no connection is expected.
    const Case cases[] = {{3005, false, "10.0.0.3", 3336}, {3005, true, "10.0.9.3", 3337}, {1, false, "10.0.0.1", 3336},
                          {0, false, "localhost", 3306},   {4001, false, nullptr, 0},      {2005, false, nullptr, 0}};
    for (const Case& c : cases) {
        const auto p = shell::conect2server(channels, c.knig, c.backup, account);
        ASSERT_EQ(p.has_value(), c.host != nullptr) << c.knig;
        if (p) {
            EXPECT_EQ(p->host, QLatin1String(c.host)) << c.knig;
            EXPECT_EQ(p->port, c.port) << c.knig;
            EXPECT_EQ(p->user, QStringLiteral("u"));
            EXPECT_TRUE(p->socket.isEmpty());
        }
    }
}

// Adds tenant 3005 with one client written in Latin script, the one to be taken over into the
// partners of tenant 1001.
class TakeoverTest : public VendorTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first because it wipes the tables; called later it would
        // delete the client seeded here.
        VendorTest::SetUp();
        Scenario(db()).tenant(3005).client(1, QStringLiteral("Latin Client"),
                                           {{"cl_mesto", "Skopje"}, {"cl_edb", "4030001234567"}, {"email", "info@abc.mk"},
                                            {"cl_adresa", "Ilindenska 5"}, {"cl_mb", "1234567"}});
    }
    // Fetches the client through tenantClients, so addPartner gets the same kind of row as that
    // list delivers. An unknown number gives nullopt, which addPartner treats as nothing selected.
    std::optional<money::ClientRow> client(int n)
    {
        for (const money::ClientRow& r : money::tenantClients(db(), 3005))
            if (r.value(QStringLiteral("client")).toInt() == n)
                return r;
        return std::nullopt;
    }
    int partners() { return db().scalar(QStringLiteral("select count(*) from firmi where kn_fgr='1001#2'")).toInt(); }
};

TEST_F(TakeoverTest, ClientBecomesACyrillicPartnerOnceAndIsBilled)
{
    EXPECT_TRUE(money::tenantClients(db(), 9999).isEmpty());
    money::ClientTakeover takeover(db(), sessionOf(1001, 2, 2));
    // The checks compare with this count and not with a fixed number, so partners added to the
    // base fixture do not break them.
    const int before = partners();
    EXPECT_EQ(takeover.addPartner(std::nullopt).firma, 0);   // nothing selected: no empty partner
    EXPECT_EQ(partners(), before);

    const auto added = takeover.addPartner(client(1));
    ASSERT_GT(added.firma, 0);
    {
        data::ResultSet rs = db().query("select fir_ime, fir_mesto, fir_adresa, fir_edb, fir_mb, email from firmi "
                                        "where cfirma=?",
                                        {QStringLiteral("1001#2#%1").arg(added.firma)});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), core::en_mb(QStringLiteral("Latin Client")));
        // Guards the check above it: if en_mb returned its input unchanged, that check would pass
        // without any conversion having taken place.
        EXPECT_NE(rs.text(0), QStringLiteral("Latin Client"));
        EXPECT_EQ(rs.text(1), core::en_mb(QStringLiteral("Skopje")));
        EXPECT_EQ(rs.text(3), QStringLiteral("4030001234567"));
        EXPECT_EQ(rs.text(4), QStringLiteral("1234567"));
        EXPECT_EQ(rs.text(5), QStringLiteral("info@abc.mk"));
    }

    // The same client again: the register's duplicate, no second partner.
    const auto again = takeover.addPartner(client(1));
    EXPECT_EQ(again.firma, 0);
    EXPECT_TRUE(again.message.startsWith(QStringLiteral("Фирма со тој даночен број веке постои, ")));
    EXPECT_EQ(partners(), before + 1);

    // The price is the default of VendorSettings, checked below as 850. Only the month is passed
    // in; the year 2026 and tenant 1001 come from the session.
    const qint64 id = takeover.addObligation(added.firma, 3005, money::VendorSettings().takeoverPrice, 5);
    data::ResultSet o = db().query("select knig, client, firma, knig2, iznos2, godina, mesec from obvrski where idobvrski=?",
                                   {id});
    ASSERT_TRUE(o.next());
    EXPECT_EQ(o.value(0).toInt(), 1001);
    EXPECT_EQ(o.value(2).toInt(), added.firma);
    EXPECT_EQ(o.value(3).toInt(), 3005);
    EXPECT_EQ(o.amount(4), units(850));
    EXPECT_EQ(o.value(5).toInt(), 2026);
    EXPECT_EQ(o.value(6).toInt(), 5);
}

TEST_F(TakeoverTest, WithoutTheRightsNothingIsWritten)
{
    data::Session viewer = sessionOf(1001, 2, 2);
    // Clears the rights that sessionOf gave and leaves the rest of the session as it was, so the
    // refusals can come only from them.
    viewer.rights = {};
    money::ClientTakeover takeover(db(), viewer);
    const int before = partners();
    EXPECT_EQ(takeover.addPartner(client(1)).firma, 0);
    EXPECT_EQ(partners(), before);
    // The two calls refuse in different ways: addPartner returns firma 0, while addObligation
    // throws. A caller has to handle both.
    EXPECT_THROW(takeover.addObligation(10, 3005, units(850), 5), data::Refused);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from obvrski where knig2=3005")).toInt(), 0);
}

TEST(Takeover, RefusedConnectionGivesTheError)
{
    data::ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    // A closed port on the loopback address refuses at once, so this needs no network and no wait
    // for a timeout.
    p.port = 1;
    p.user = QStringLiteral("x");
    p.password = QStringLiteral("y");
    data::Connection c(p);
    try {
        c.open();
        FAIL() << "connected to a closed port";
    } catch (const data::DbError& e) {
        EXPECT_TRUE(shell::connectionErrorText(e.text()).startsWith(QStringLiteral("Exception raised with message ")));
    }
}

} // namespace
} // namespace kovra::test
