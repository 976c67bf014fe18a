// The Gantt rule of active orders: lanes that never hold two overlapping
// orders (end days included), orders left out by their start, the short and
// the long label, and the days the scroll bars show around the reference day.

#include "production/gantt.h"

#include <gtest/gtest.h>

namespace kovra::production {
namespace {

// Checks the layout, label and period functions on hand-made orders, without a database or window.
// The order helper fixes item, name and quantity, so cases differ only by code and dates, and the
// lane helper turns the resulting bars into one string to compare. The tests share no state and
// can run in any order.
GanttOrder order(const char* code, QDate start, QDate end)
{
    GanttOrder o;
    o.orderno = QString::fromLatin1(code);
    o.itemno = QStringLiteral("A1");
    o.name = QStringLiteral("Маса трпезариска голема");
    o.plankol = core::Currency::fromUnits(12);
    o.start = start;
    o.end = end;
    return o;
}

// Lanes count from 1. An order left out adds no number, so the string also shows how many bars
// came back.
QString lanes(const QList<GanttBar>& bars)
{
    QStringList out;
    for (const GanttBar& b : bars)
        out << QString::number(b.lane);
    return out.join(u' ');
}

TEST(GanttLanes, OverlapsTakeTheLowestFreeLane)
{
    const QDate d(2026, 3, 2);
    struct Case {
        const char* what;
        QList<GanttOrder> orders;
        const char* lanes;
    };
    // In the gap case lane 2 is busy only up to d+2, so order 4, starting on d+3, goes back to it
    // while lanes 1 and 3 run to d+9. In the last case the two orders drawn share day d, hence two
    // lanes.
    const Case cases[] = {
        {"two overlapping, a later third", {order("1", d, d.addDays(5)), order("2", d.addDays(3), d.addDays(8)),
                                            order("3", d.addDays(9), d.addDays(12))}, "1 2 1"},
        {"the end on the other's start day overlaps", {order("1", d, d.addDays(4)), order("2", d.addDays(4), d.addDays(6))}, "1 2"},
        {"the day after the end is free", {order("1", d, d.addDays(4)), order("2", d.addDays(5), d.addDays(6))}, "1 1"},
        {"end before start holds no day", {order("1", d, d.addDays(4)), order("2", d.addDays(2), d.addDays(1)),
                                           order("3", d.addDays(2), d.addDays(3))}, "1 1 2"},
        {"a gap lane is taken again", {order("1", d, d.addDays(9)), order("2", d, d.addDays(2)), order("3", d, d.addDays(9)),
                                       order("4", d.addDays(3), d.addDays(4))}, "1 2 3 2"},
        {"no start, 1999 or 1 January 2000 are not drawn",
         {order("1", QDate(), d), order("2", QDate(1999, 12, 30), d), order("3", QDate(2000, 1, 1), d),
          order("4", d, d), order("5", QDate(2000, 1, 2), d)}, "1 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lanes(layoutGantt(c.orders)), QLatin1String(c.lanes)) << c.what;

    // An end three days before the start still gives a bar, with 0 days instead of a negative
    // length.
    const QList<GanttBar> back = layoutGantt({order("1", d, d.addDays(-3))});
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].days, 0);
}

TEST(GanttLanes, NoCapAtFiftyLanes)
{
    const QDate d(2026, 3, 2);
    QList<GanttOrder> orders;
    for (int i = 0; i < 52; ++i)
        orders << order("x", d, d.addDays(3));
    const QList<GanttBar> bars = layoutGantt(orders);
    ASSERT_EQ(bars.size(), 52);
    EXPECT_EQ(bars[50].lane, 51);
    EXPECT_EQ(bars[51].lane, 52);
}

TEST(GanttLanes, ShortAndLongLabels)
{
    const QDate d(2026, 3, 2);
    EXPECT_EQ(ganttLabel(order("7-26S", d, d.addDays(9))), QStringLiteral("7-26S  A1 qty:12"));
    // One more day switches to the long form: the name is cut to its first 15 characters.
    EXPECT_EQ(ganttLabel(order("7-26S", d, d.addDays(10))), QStringLiteral("7-26S  A1 Маса трпезариск,  qty: 12"));
}

TEST(GanttPeriod, ScrollBarsZoomAndPanAroundTheReferenceDay)
{
    struct Case {
        int zoom, pan;
        double from, to;
    };
    const Case cases[] = {
        {25, 40, -11.6667, 58.3333},   // the start positions: 2 × 25 + 20 = 70 days
        {15, 30, -20, 30},
        {80, 120, 220, 400},
    };
    for (const Case& c : cases) {
        const GanttPeriod p = ganttPeriod(c.zoom, c.pan);
        EXPECT_NEAR(p.from, c.from, 1e-3) << c.zoom << "/" << c.pan;
        EXPECT_NEAR(p.to, c.to, 1e-3) << c.zoom << "/" << c.pan;
        // The width depends on the zoom alone: 15 gives 50 days, 80 gives 180.
        EXPECT_NEAR(p.to - p.from, 2.0 * c.zoom + 20, 1e-9);
    }
}

} // namespace
} // namespace kovra::production
