#pragma once
// Rules of the later payroll window that need no data: the lines of an
// employee's time chart (and with them whether the periods overlap), the
// working hours before and after a day of the month, and the search for the
// gross that gives an agreed pay.

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::payroll {

// A period of the month as the chart reads it.
struct ChartSpan {
    int den1 = 0;
    int den2 = 0;
    int denovi = 0;
};

// The line (0, 1, ...) of each span on the chart, -1 for one not drawn (no
// first day, ending before it starts, or of no days). Bars go on the first
// line; a bar that starts on or before the last day of every earlier bar
// moves one line down, and later bars stay on that line or go further down.
std::vector<int> chartLines(const std::vector<ChartSpan>& spans);
// The number of lines the spans take; more than one means they overlap.
int chartLineCount(const std::vector<int>& lines);

// Working hours of the month of `day` (8 a day from Monday to Friday,
// holidays not taken off): from the first of the month through the day, and
// from the day through the month's end. A part-time employee's weekly hours
// (`casned` above 0) scale both by casned / 40, rounded halves to even.
struct DayHours {
    qint64 fromStart = 0;
    qint64 toEnd = 0;
};
DayHours workingHours(const QDate& day, int casned = 0);

// The gross that gives an agreed amount: a bisection between 0 and
// 10,000,000 of at most 30 steps, going on while the bounds are 2 or more
// apart. Each step tries the middle (halves to even; 1 is tried as 0),
// `resultFor` gives the net (or gross) that gross yields, and the bound on
// that side moves to it (both when it is the target). The last gross tried.
struct AgreedSearch {
    qint64 gross = 0;
    int steps = 0;
};
AgreedSearch agreedGross(qint64 target, const std::function<qint64(qint64 gross)>& resultFor);

// An effective-work period's movement code and days, for the carry-over of
// a month into the next.
struct MovementSpan {
    QString sifdviz;
    int den1 = 0;
    int den2 = 0;
};
// Whether an employee is still employed at the end of a month by his
// effective-work periods: L, the last day of a period ending employment
// (movement "2", "6" or "26"), and S, the first day of a period starting it
// again (movement "4"), each 0 without one; employed when L is 0 or L < S.
bool stillEmployed(const std::vector<MovementSpan>& periods);

} // namespace kovra::payroll
