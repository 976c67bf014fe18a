// The day header appended through Qmpdok1 and the parked bills' grid of the
// point of sale.

#include "retail_bill_fixture.h"

namespace kovra::retail::testing {
namespace {

class DayRecordTest : public BillTest {};

TEST_F(DayRecordTest, ParkedBillsGridGrowsWithTheBillsWithinItsBounds)
{
    openDay(20);
    const struct {
        int parked;
        bool shown;
        int height;
    } cases[] = {{0, false, 0}, {1, true, 106}, {2, true, 106}, {5, true, 113}, {14, true, 275}, {20, true, 282}};
    for (const auto& c : cases) {
        db().exec(QStringLiteral("update dok3 set onwait=0"));
        db().exec(data::Sql("update dok3 set onwait=1, vkupno2=10 where dokbroj1=? and pblok<=?", {day(), c.parked}));
        retail.Qonwait.close();
        retail.Qonwait.open();
        EXPECT_EQ(!tab->DBGrid85->isHidden(), c.shown) << c.parked;
        if (c.shown) {
            EXPECT_EQ(tab->DBGrid85->height(), c.height) << c.parked;
        }
    }
    // The earlier days' list on the page hides the grid.
    tab->GridDays->setVisible(true);
    retail.Qonwait.refresh();
    EXPECT_TRUE(tab->DBGrid85->isHidden());
}

TEST_F(DayRecordTest, NewDayHeaderTakesTheSessionAndThePageBoxes)
{
    openDay();
    clientFlags(0, 0);   // the client list open on the session's client
    vi->ME7->setText(QStringLiteral("16-03-2025"));
    vi->Edit9->setText(QStringLiteral("3"));
    data::Query& q = retail.Qmpdok1;
    q.close();
    q.setParam(QStringLiteral("dokbroj1"), day());
    q.open();
    q.append();
    const QStringList fields{"knig", "client", "godina", "mag", "cmag", "dok", "kasa2", "smena", "kcg", "magdok",
                             "user_id", "imaopis"};
    QStringList got;
    for (const QString& f : fields)
        got << q.fieldByName(f)->asString();
    EXPECT_EQ(got, (QStringList{"1", "1", "2025", "P1", goods::cmag(Knig, Client, P1), "DP", "1", "3",
                                kcg(), goods::magdok(P1, "DP"), "u1", "1"}));
    EXPECT_EQ(q.fieldByName("data")->asDate(), QDate(2025, 3, 16));
    q.fieldByName("broj")->setAsInteger(9);
    EXPECT_EQ(q.fieldByName("dokbroj1")->asString(), goods::dokbroj1(kcg(), P1, "DP", 9));
    EXPECT_EQ(q.fieldByName("cbroj")->asString(), QStringLiteral("00009-25"));
    q.cancel();

    vi->Edit9->setText(QStringLiteral("x"));
    EXPECT_THROW(q.append(), core::KovraError);
}

} // namespace
} // namespace kovra::retail::testing
