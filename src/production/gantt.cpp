/*
 * Places active orders on numbered lanes so that bars sharing a day do not overlap, and works out
 * their labels and the visible span of days. layoutGantt walks the orders once, asking DayLanes
 * for a free lane and then booking it, so earlier orders in the list get the lower lanes.
 */
#include "production/gantt.h"

#include "core/formats.h"

#include <QHash>

namespace kovra::production {

namespace {

const QDate kFirstDrawn(2000, 1, 1);

// The lanes taken on each day, a bit per lane.
class DayLanes {
public:
    bool isFree(int lane, const QDate& from, int days) const
    {
        for (int i = 0; i < days; ++i) {
            const auto it = m_days.constFind(from.toJulianDay() + i);
            if (it != m_days.constEnd() && lane < it->size() && it->at(lane))
                return false;
        }
        return true;
    }
    // Must follow isFree for the same lane and span: it marks the days without checking them.
    void take(int lane, const QDate& from, int days)
    {
        for (int i = 0; i < days; ++i) {
            QList<bool>& day = m_days[from.toJulianDay() + i];
            if (day.size() <= lane)
                day.resize(lane + 1, false);
            day[lane] = true;
        }
    }

private:
    QHash<qint64, QList<bool>> m_days;
};

} // namespace

QString ganttLabel(const GanttOrder& order)
{
    const QString qty = core::formatFloat(QString(), order.plankol);
    // The test uses the difference between the dates: 1 to 11 March gives 10 and the long label, 1
    // to 10 March gives 9 and the short one.
    if (order.start.isValid() && order.end.isValid() && order.start.daysTo(order.end) >= 10)
        return order.orderno + QStringLiteral("  ") + order.itemno + u' ' + order.name.left(15) +
               QStringLiteral(",  qty: ") + qty;
    return order.orderno + QStringLiteral("  ") + order.itemno + QStringLiteral(" qty:") + qty;
}

QList<GanttBar> layoutGantt(const QList<GanttOrder>& orders)
{
    QList<GanttBar> bars;
    DayLanes taken;
    for (const GanttOrder& o : orders) {
        if (!o.start.isValid() || o.start <= kFirstDrawn)
            continue;
        GanttBar bar;
        bar.from = o.start;
        bar.to = o.end.isValid() ? o.end : o.start;
        // With 0 days neither DayLanes loop runs, so the bar lands on lane 1 and books nothing.
        bar.days = o.end.isValid() && o.end >= o.start ? int(o.start.daysTo(o.end)) + 1 : 0;
        int lane = 1;
        while (!taken.isFree(lane, o.start, bar.days))
            ++lane;
        taken.take(lane, o.start, bar.days);
        bar.lane = lane;
        bar.label = ganttLabel(o);
        bars << bar;
    }
    return bars;
}

GanttPeriod ganttPeriod(int zoom, int pan)
{
    // Zoom 30 with pan 15 shifts by 15 days, giving -35 to 45.
    const double shift = double(zoom) * pan / 30.0;
    return {-zoom + shift - 20, zoom + shift};
}

} // namespace kovra::production
