#pragma once
// The Gantt rule of active orders: every order from its start to its end
// day on the lowest lane that is free on each of its days (both ends
// included), its label short or long by the length of the order, and the
// visible period the two scroll bars set around the reference day. No
// database and no widgets: the work-order window's "Графика" draws what this
// lays out, and other order books reuse the same lanes.

#include "core/currency.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::production {

struct GanttOrder {
    QString orderno;
    QString itemno;
    QString name;          // the product's name (first 15 characters shown)
    core::Currency plankol;
    QDate start;           // invalid: no start date
    QDate end;
};

struct GanttBar {
    int lane = 0;          // 1 the first lane of orders
    QDate from;
    QDate to;
    QString label;
    int days = 0;          // days the order holds its lane (0 when the end is before the start)
};

// Orders whose start is not after 1 January 2000 (or missing) are left out;
// the others, in the given order, each take the lowest lane free on every
// day of its span. Lanes have no upper bound: past the 50 the chart used to
// hold, an order simply goes on the next free lane.
QList<GanttBar> layoutGantt(const QList<GanttOrder>& orders);

// orderno + "  " + itemno + " " + name + ",  qty: " + quantity for an order
// of 10 days or more, else orderno + "  " + itemno + " qty:" + quantity.
QString ganttLabel(const GanttOrder& order);

// The days shown around the reference day for the zoom `zoom` (SB2) and the
// pan `pan` (sb1): from −zoom + zoom × pan / 30 − 20 to zoom + zoom × pan / 30,
// in days (fractions kept) from the reference day.
struct GanttPeriod {
    double from = 0;
    double to = 0;
};
GanttPeriod ganttPeriod(int zoom, int pan);

} // namespace kovra::production
