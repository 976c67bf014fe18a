// The exchange-rate chart: the euro's days make the chart's rows, the dollar
// and the pound fill them in, and the scroll bars set the axes' window.

#include "data/fields.h"
#include "data/sql.h"
#include "money/dm4_rates.h"
#include "money/f_kursna_gr.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

// The window's end, the 200 days that are read and the test rates are all counted back from this
// day.
const QDate kToday(2024, 6, 30);

class RateChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is shared by the tests, and leftover rates would change the row counts and
        // the axis limits.
        test::wipeTables(test::db());
        ui = std::make_unique<test::UiScope>();
        form = std::make_unique<money::Tf_kursna_gr>(rates);
        form->today = [] { return kToday; };
    }
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }
    // The rate is given as text and parsed into Currency, so 72.125 does not pass through a double
    // on its way in.
    void rate(const char* oznaka, const QDate& datum, const QString& sreden)
    {
        test::db().exec(data::Sql("insert into knbm1 (oznaka, datum, sreden) values (?,?,?)",
                                  {QLatin1String(oznaka), datum, QVariant::fromValue(Currency::fromString(sreden))}));
    }
    // Rates of all three currencies on each of the last `days` days; the
    // euro between 61.40 and 61.69, the dollar 55.xx, the pound 71.xx.
    void threeRates(int days)
    {
        for (int k = 0; k < days; ++k) {
            const QDate d = kToday.addDays(-k);
            // The added numbers start at 10 or more, so the decimals have two digits in all three
            // currencies; a bare 5 would read as .5 and not as .05.
            rate("EUR", d, QStringLiteral("61.%1").arg(40 + k % 30));
            rate("USD", d, QStringLiteral("55.%1").arg(10 + k % 50));
            rate("GBP", d, QStringLiteral("71.%1").arg(20 + k % 60));
        }
    }
    Currency chartRate(const QDate& d, const char* field)
    {
        // locate moves the dataset's current row, and the field is then read from that row.
        EXPECT_TRUE(rates.Mknbm.locate(QStringLiteral("datum"), d)) << d.toString().toStdString();
        return data::F(rates.Mknbm, field)->asCurrency();
    }

    // Stands before the window, which is built on it and must be destroyed first.
    money::Dm4Rates rates{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_kursna_gr> form;
};

TEST_F(RateChart, TheDefaultWindowIsTheLast60DaysFromUnderTheLowestTo2AboveTheHighest)
{
    threeRates(200);
    form->Button1Click();
    EXPECT_EQ(rates.Mknbm.recordCount(), 200);
    EXPECT_EQ(form->DBChart1->dateMax(), kToday);
    // The 60 days limit just the view. All 200 days are loaded, and every series keeps its 200
    // points.
    EXPECT_EQ(form->DBChart1->dateMin(), kToday.addDays(-60));
    EXPECT_EQ(form->DBChart1->valueMax(), 74.0);   // 71.79 rounds to 72, + 2
    EXPECT_EQ(form->DBChart1->valueMin(), 54.0);   // 55.10 - 1 rounds to 54
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(form->DBChart1->pointCount(s), 200) << s;
    // Series 0 is the euro, 1 the dollar and 2 the pound. Today is k = 0, which gives the dollar
    // 55.10.
    EXPECT_EQ(form->DBChart1->valueAt(1, kToday), 55.10);

    // The second bar moves the window's end into the past, the first sets
    // its width, the vertical bar lowers the axis' bottom.
    form->ScrollBar2->setValue(-150);
    EXPECT_EQ(form->DBChart1->dateMax(), kToday.addDays(-150));
    EXPECT_EQ(form->DBChart1->dateMin(), kToday.addDays(-210));
    form->ScrollBar1->setValue(25);
    EXPECT_EQ(form->DBChart1->dateMin(), kToday.addDays(-175));
    form->ScrollBar3->setValue(10);
    EXPECT_EQ(form->DBChart1->valueMin(), 44.0);
    EXPECT_EQ(form->DBChart1->valueMax(), 74.0);

    // Saves a picture of the window when the variable names a folder. It stands last because it
    // moves the bars the checks above rely on.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        form->ScrollBar1->setValue(100);
        form->ScrollBar2->setValue(0);
        form->ScrollBar3->setValue(0);
        form->resize(1000, 600);
        form->show();
        test::processEvents();
        EXPECT_TRUE(form->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_kursna_gr.png")));
    }
}

TEST_F(RateChart, ADayWithoutTheEuroHasNoRowAndOtherDaysKeepTheirThreeRates)
{
    const QDate d1 = kToday.addDays(-3), d2 = kToday.addDays(-2), d3 = kToday.addDays(-1);
    for (const QDate& d : {d1, d3}) {
        rate("EUR", d, QStringLiteral("61.5"));
        rate("USD", d, QStringLiteral("57.25"));
        rate("GBP", d, QStringLiteral("72.125"));
    }
    rate("USD", d2, QStringLiteral("58"));   // no euro that day
    rate("GBP", d2, QStringLiteral("73"));
    // One day too old: if it were read, there would be a third row.
    rate("EUR", kToday.addDays(-201), QStringLiteral("60"));   // before the 200 days
    form->Button1Click();
    ASSERT_EQ(rates.Mknbm.recordCount(), 2);
    EXPECT_FALSE(rates.Mknbm.locate(QStringLiteral("datum"), d2));
    for (const QDate& d : {d1, d3}) {
        EXPECT_EQ(chartRate(d, "v1"), Currency::fromString("61.5"));
        EXPECT_EQ(chartRate(d, "v2"), Currency::fromString("57.25"));
        EXPECT_EQ(chartRate(d, "v3"), Currency::fromString("72.125"));
    }
    // The dollar rate of that day exists in the table, but without a euro row it has no place in
    // the chart.
    EXPECT_FALSE(form->DBChart1->valueAt(1, d2).has_value());
    // 72.125 rounds to 72, plus 2 is 74; the 73 would have given 75.
    EXPECT_EQ(form->DBChart1->valueMax(), 74.0);   // the skipped 73 does not count
}

TEST_F(RateChart, ADollarMissingOnAEuroDayLeavesTheSeriesWithoutAPoint)
{
    rate("EUR", kToday, QStringLiteral("61.5"));
    rate("EUR", kToday.addDays(-1), QStringLiteral("61.6"));
    rate("USD", kToday, QStringLiteral("57"));
    form->Button1Click();
    EXPECT_EQ(form->DBChart1->pointCount(0), 2);
    // Yesterday's row exists thanks to the euro, but its missing dollar must stay a gap and not be
    // drawn as a zero. The pound has no rate at all and so no points.
    EXPECT_EQ(form->DBChart1->pointCount(1), 1);
    EXPECT_EQ(form->DBChart1->pointCount(2), 0);
}

} // namespace
