/*
 * Small calendar and search rules that work on their arguments alone and keep no state between
 * calls. chartLines places periods on lines and chartLineCount reads its result; workingHours and
 * agreedGross share one integer rounding helper. stillEmployed compares the latest leaving day
 * with the latest restart.
 */
#include "payroll/laterrules.h"

#include <algorithm>

namespace kovra::payroll {

namespace {

// Meant for numerators of 0 or more and positive denominators. 5/2 gives 2 and 7/2 gives 4, as a
// tie goes up only from an odd quotient.
qint64 halfEven(qint64 numerator, qint64 denominator)
{
    qint64 q = numerator / denominator;
    const qint64 r = numerator % denominator;
    if (2 * r > denominator || (2 * r == denominator && q % 2 != 0))
        ++q;
    return q;
}

} // namespace

std::vector<int> chartLines(const std::vector<ChartSpan>& spans)
{
    std::vector<int> out;
    int line = 0;
    int lastDay = 0;   // the last day of every bar so far; 0 before the first
    for (const ChartSpan& s : spans) {
        if (s.den1 <= 0 || s.den2 < s.den1 || s.denovi <= 0) {
            out.push_back(-1);
            continue;
        }
        if (lastDay > 0 && s.den1 <= lastDay)
            ++line;
        lastDay = std::max(lastDay, s.den2);
        out.push_back(line);
    }
    return out;
}

int chartLineCount(const std::vector<int>& lines)
{
    // Starting at -1 makes the count 0 when there are no spans or none is drawn.
    int most = -1;
    for (int l : lines)
        most = std::max(most, l);
    return most + 1;
}

DayHours workingHours(const QDate& day, int casned)
{
    DayHours h;
    const QDate first(day.year(), day.month(), 1);
    for (QDate d = first; d.month() == day.month(); d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        // `day` itself counts on both sides when it is a weekday, so the two sums then exceed the
        // month by 8 before scaling.
        if (d <= day)
            h.fromStart += 8;
        if (d >= day)
            h.toEnd += 8;
    }
    if (casned > 0) {
        h.fromStart = halfEven(h.fromStart * casned, 40);
        h.toEnd = halfEven(h.toEnd * casned, 40);
    }
    return h;
}

AgreedSearch agreedGross(qint64 target, const std::function<qint64(qint64 gross)>& resultFor)
{
    AgreedSearch s;
    qint64 low = 0, high = 10'000'000;
    // The step limit also ends the search when the bounds reach 0 and 2: the middle 1 is tried as
    // 0, and a result below the target leaves both bounds unmoved. resultFor must not fall as the
    // gross rises.
    while (s.steps < 30 && high - low >= 2) {
        qint64 c = halfEven(low + high, 2);
        if (c == 1)
            c = 0;
        ++s.steps;
        s.gross = c;
        const qint64 r = resultFor(c);
        if (r > target)
            high = c;
        else if (r < target)
            low = c;
        else
            low = high = c;
    }
    return s;
}

bool stillEmployed(const std::vector<MovementSpan>& periods)
{
    int left = 0, started = 0;
    for (const MovementSpan& p : periods) {
        if (p.sifdviz == u"2" || p.sifdviz == u"6" || p.sifdviz == u"26")
            left = std::max(left, p.den2);
        else if (p.sifdviz == u"4")
            started = std::max(started, p.den1);
    }
    // Strictly less: leaving on day 10 and starting on day 15 counts as employed, both on day 10
    // does not.
    return left == 0 || left < started;
}

} // namespace kovra::payroll
