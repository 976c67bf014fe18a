// Rules of the later payroll window without data: the lines of the time
// chart and the overlap they show, the working hours around a day of the
// month, and the search for the gross of an agreed pay; the chart widget
// drawing its bars lane under lane.

#include "payroll/laterrules.h"
#include "ui/timechart.h"

#include <gtest/gtest.h>

namespace kovra::payroll {
namespace {

TEST(LaterChart, LinesAndOverlap)
{
    struct Case {
        const char* name;
        std::vector<ChartSpan> spans;
        std::vector<int> lines;
        int count;
    };
    const Case cases[] = {
        {"1-15 and 15-31 overlap on the 15th", {{1, 15, 15}, {15, 31, 17}}, {0, 1}, 2},
        {"1-15 and 16-31 follow each other", {{1, 15, 15}, {16, 31, 16}}, {0, 0}, 1},
        {"the third bar stays on the second line", {{1, 10, 10}, {5, 8, 4}, {20, 31, 12}}, {0, 1, 1}, 2},
        {"ending before it starts, no days, no first day: not drawn", {{10, 5, 3}, {1, 31, 0}, {0, 5, 5}, {3, 9, 7}},
         {-1, -1, -1, 0}, 1},
        {"nothing to draw", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> lines = chartLines(c.spans);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(chartLineCount(lines), c.count);
    }
}

TEST(LaterChart, TheWidgetDrawsEachLaneUnderTheOther)
{
    ui::TimeChart chart;
    chart.setRange(QDate(2025, 9, 1), QDate(2025, 9, 30));
    chart.setBarColour(QColor(15968607 & 0xff, (15968607 >> 8) & 0xff, (15968607 >> 16) & 0xff));
    chart.setBars({{QDate(2025, 9, 1), QDate(2025, 9, 15), 0, QString()}, {QDate(2025, 9, 15), QDate(2025, 9, 30), 1, QString()}});
    EXPECT_EQ(chart.laneCount(), 2);
    const QImage img = chart.render(QSize(620, 200));
    // Left part: a bar on the first lane only; right part: on the second only.
    const auto filled = [&](int x, int y) { return img.pixelColor(x, y) != QColor(Qt::white); };
    EXPECT_TRUE(filled(60, 14));
    EXPECT_FALSE(filled(60, 34));
    EXPECT_TRUE(filled(500, 34));
    EXPECT_FALSE(filled(500, 14));
}

TEST(LaterCalendar, WorkingHoursAroundADay)
{
    // September 2025: 30 days from a Monday, 22 working days.
    const QDate tenth(2025, 9, 10);
    EXPECT_EQ(workingHours(tenth).fromStart, 64);
    EXPECT_EQ(workingHours(tenth).toEnd, 120);
    EXPECT_EQ(workingHours(tenth, 20).fromStart, 32);
    EXPECT_EQ(workingHours(tenth, 20).toEnd, 60);
    // A Saturday counts on neither side; the first day on both totals.
    EXPECT_EQ(workingHours(QDate(2025, 9, 6)).fromStart, 40);
    EXPECT_EQ(workingHours(QDate(2025, 9, 1)).toEnd, 176);
    // 30 of 40 weekly hours: 64 x 0.75 = 48.
    EXPECT_EQ(workingHours(tenth, 30).fromStart, 48);
}

TEST(LaterAgreedPay, TheSearchReachesATargetOrStopsAfterThirtySteps)
{
    // Net = 70 % of the gross, rounded down: 13,840 is reached exactly.
    std::vector<qint64> tried;
    const auto net = [&](qint64 g) {
        tried.push_back(g);
        return g * 7 / 10;
    };
    AgreedSearch s = agreedGross(13840, net);
    EXPECT_EQ(s.gross * 7 / 10, 13840);
    EXPECT_LE(s.steps, 30);
    EXPECT_EQ(tried.front(), 5'000'000);

    // A target below what any gross above 1 gives: the bisection ends
    // between 0 and 2 and keeps trying 0 in place of 1 until step 30.
    tried.clear();
    s = agreedGross(500, [&](qint64 g) {
        tried.push_back(g);
        return g * 1000;
    });
    EXPECT_EQ(s.steps, 30);
    EXPECT_EQ(s.gross, 0);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), 1), 0);
    EXPECT_EQ(tried.size(), 30u);
}

} // namespace
} // namespace kovra::payroll
