// Reservations while an issue is written: which reservations belong to the
// issue, the releases by the issued quantities in date order, and the
// take-over of reserved lines.

#include "data/fields.h"
#include "forming_fixture.h"
#include "sales/reservations.h"

namespace kovra::sales::testing {
namespace {

// Runs Reservations against the test database while issue isk 1 of warehouse M1 is open, and reads
// the results back from dok2 and dok1. Each test stores reservations first, then opens the issue
// with one line of A1, and calls refresh() or refreshOrders() last, because the lists are read for
// the issue current at that moment. The release and take-over methods then work from those lists.
// Own reservations appear in sales.Qrez_list, those of others in reservations.Qrez_drugi.
class ReservationsTest : public FormingTest {
protected:
    void SetUp() override
    {
        FormingTest::SetUp();
        // Fixes today at 15 March 2025. A reservation valid to 14 March has therefore just
        // expired, while the default valuta2 of 31 December is still valid.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    }
    void TearDown() override
    {
        for (data::Query* q : {&reservations.Qpon3, &reservations.Qpon2, &reservations.Qrez_drugi})
            q->close();
        FormingTest::TearDown();
    }
    // A reservation (kind rez) of A1 dated `data`, valid to `valuta2`.
    void reservation(int broj, const char* kol0, const QString& data, const QString& set = {},
                     const QString& valuta2 = QStringLiteral("2025-12-31"))
    {
        // `set` is spliced into the SQL as it stands, so callers pass ready column='value' pairs
        // separated by commas; the leading comma is added only when there are any.
        order(QStringLiteral("rez"), broj, {{"A1", kol0, "100", "0", "118", "0"}},
              QStringLiteral("data='%1', valuta2='%2'").arg(data, valuta2) + (set.isEmpty() ? QString() : u',' + set));
    }
    // Issue isk 1 with `set` and one line of A1 issuing `kol0`.
    void issue(const QString& set, const char* kol0)
    {
        openIssue(QStringLiteral("isk"), set);
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0)"
                            " values (?,?,?,?,?,'isk','A1',?,?)",
                            {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1), Knig, Client, Godina, M1,
                             session().citemno(QStringLiteral("A1")), QLatin1String(kol0)}));
        // The line was inserted behind the dataset's back, so Qizlez2 has to read it again before
        // its quantity can count as issued.
        goods.Qizlez2.refresh();
    }
    // The reservation's quantity in four decimals.
    QString held(int broj)
    {
        // Passing through Currency makes the comparison independent of how many decimals the
        // database returns.
        return Currency::fromString(
                   db().scalar(data::Sql("select kol0 from dok2 where dokbroj1=?", {orderKey(QStringLiteral("rez"), broj)}))
                       .toString())
            .toString(4);
    }

    // Built from the base fixtures' objects, which as base class members are constructed before it
    // and destroyed after it.
    Reservations reservations{test::db(), shell, goods, sales, offers};
};

// Reservation 1 is the oldest but expired, so it keeps its 10. The issued 7 takes all 5 of
// reservation 2, then 2 of the 4 in reservation 3. The 2 left there at 118 give the 236 checked at
// the end.
TEST_F(ReservationsTest, ReleaseTakesTheOlderReservationFirstAndSkipsExpiredOnes)
{
    reservation(1, "10", QStringLiteral("2025-02-01"), QStringLiteral("firma=15"), QStringLiteral("2025-03-14"));
    reservation(2, "5", QStringLiteral("2025-03-01"), QStringLiteral("firma=15"));
    reservation(3, "4", QStringLiteral("2025-03-05"), QStringLiteral("firma=15"));
    issue(QStringLiteral("firma=15"), "7");
    reservations.refresh();
    EXPECT_EQ(sales.Qrez_list.rowCount(), 2);
    EXPECT_EQ(reservations.releaseOwn(), Currency::fromUnits(7));
    EXPECT_EQ(held(1), u"10.0000");
    EXPECT_EQ(held(2), u"0.0000");
    EXPECT_EQ(held(3), u"2.0000");
    // The released line's amounts follow its quantity.
    EXPECT_EQ(Currency::fromString(
                  db().scalar(data::Sql("select iznos02 from dok2 where dokbroj1=?", {orderKey(QStringLiteral("rez"), 3)}))
                      .toString()),
              Currency::fromUnits(236));
}

// The issue is for partner 15, so the two reservations of partner 57 are the others. The 3 issued
// come out of the older one, 10 to 7, and nothing is left to take from the second. The partner's
// own reservation is not touched by this call.
TEST_F(ReservationsTest, ReleaseFromOtherReservationsStopsWithTheIssuedQuantity)
{
    reservation(1, "10", QStringLiteral("2025-03-01"), QStringLiteral("firma=57"));
    reservation(2, "6", QStringLiteral("2025-03-02"), QStringLiteral("firma=57"));
    reservation(3, "4", QStringLiteral("2025-03-03"), QStringLiteral("firma=15"));
    issue(QStringLiteral("firma=15"), "3");
    reservations.refresh();
    EXPECT_EQ(reservations.Qrez_drugi.rowCount(), 2);
    EXPECT_EQ(reservations.releaseOthers(), Currency::fromUnits(3));
    EXPECT_EQ(held(1), u"7.0000");
    EXPECT_EQ(held(2), u"6.0000");
    EXPECT_EQ(held(3), u"4.0000");
}

// Empty values on both sides must not count as a match: firma 0, an empty orderno and an empty
// datafak would otherwise tie this issue to every reservation lacking them.
TEST_F(ReservationsTest, AnIssueWithoutBuyerWorkOrderOrShopHasNoOwnReservations)
{
    reservation(1, "5", QStringLiteral("2025-03-01"), QStringLiteral("firma=0, orderno='', datafak=''"));
    issue(QStringLiteral("firma=0"), "2");
    reservations.refresh();
    EXPECT_EQ(sales.Qrez_list.rowCount(), 0);
    EXPECT_EQ(reservations.Qrez_drugi.rowCount(), 1);

    // A shop's reservation carries the shop in datafak.
    db().exec(data::Sql("update dok1 set mag2='P1' where dokbroj1=?", {goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1)}));
    reservation(2, "3", QStringLiteral("2025-03-02"), QStringLiteral("firma=0, datafak='P1'"));
    // The header was changed by direct SQL; without this refresh Qizlez1 would still hold the old
    // mag2 and reservation 2 would not be recognised as the shop's.
    goods.Qizlez1.refresh();
    reservations.refresh();
    EXPECT_EQ(sales.Qrez_list.rowCount(), 1);
}

// refresh() asks the `shown` hook each time: on false the list is not even opened, on true the
// same call reads it.
TEST_F(ReservationsTest, ListsAreReadOnlyWhileTheirSubTabIsShown)
{
    reservation(1, "5", QStringLiteral("2025-03-01"), QStringLiteral("firma=15"));
    issue(QStringLiteral("firma=15"), "2");
    bool shown = false;
    reservations.shown = [&] { return shown; };
    reservations.refresh();
    EXPECT_FALSE(sales.Qrez_list.isActive());
    shown = true;
    reservations.refresh();
    EXPECT_EQ(sales.Qrez_list.rowCount(), 1);
}

TEST_F(ReservationsTest, TakingRowsAddsIssueLinesOfTheirQuantities)
{
    reservation(1, "5", QStringLiteral("2025-03-01"), QStringLiteral("firma=15"));
    reservation(2, "4", QStringLiteral("2025-03-05"), QStringLiteral("firma=15"));
    issue(QStringLiteral("firma=15"), "1");
    reservations.refresh();
    // Row numbers count from zero in date order, so {1} is the second reservation and adds a line
    // of 4.
    EXPECT_EQ(reservations.takeRows({1}), 1);
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1), QStringLiteral("kol0")),
              (QStringList{QStringLiteral("A1 1.0000"), QStringLiteral("A1 4.0000")}));
    // An empty selection takes all listed rows. Both reservations are still listed after the first
    // take-over, so 2 more lines join the existing 2.
    EXPECT_EQ(reservations.takeRows({}), 2);
    EXPECT_EQ(storedLines(goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1), QStringLiteral("kol0")).size(), 4);
}

TEST_F(ReservationsTest, CancellingAReservationClearsItsFlag)
{
    order(QStringLiteral("prof"), 1, {{"A1", "5", "100", "0", "118", "590"}}, QStringLiteral("rezerv=1"));
    issue(QStringLiteral("firma=15"), "1");
    reservations.refreshOrders();
    ASSERT_EQ(reservations.Qpon2.rowCount(), 1);
    EXPECT_EQ(reservations.Qpon3.rowCount(), 1);
    EXPECT_TRUE(reservations.cancelReservation());
    EXPECT_EQ(orderField(QStringLiteral("prof"), 1, "rezerv"), u"0");
    // cancelReservation() also reads the list again; the test does not refresh it.
    EXPECT_EQ(reservations.Qpon2.rowCount(), 0);
}

} // namespace
} // namespace kovra::sales::testing
