#pragma once
// Gross to net and back for a pay row, without a window: the trial
// gross-to-net of the regular rules (Brutovoneto), the bisection that finds
// the gross of a target net (netovobruto), the sick-leave code of a percent,
// and the working hours of a month's calendar (8 per Monday to Friday,
// scaled for part-time employees).

#include "payroll/paycalc.h"

namespace kovra::payroll {

class GrossNet {
public:
    explicit GrossNet(PayContext ctx) : m_ctx(std::move(ctx)) {}

    // The net the regular rules give for a trial gross with these hours,
    // less the tax and less nad_iznos. 0 without a usable month.
    Currency Brutovoneto(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                         Currency nad_iznos) const;
    // The gross of a target net by bisection between 5 and 500,000,000, by
    // the header's obligation ("201" and "242" have their own trial nets).
    // 0 for a target of 0 or without a usable month.
    Currency netovobruto(Currency target, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                         Currency nad_iznos) const;

    // The return's sick-leave code of a percent: 50, 60, 70 "125"; 80 "126";
    // 90 "127"; 100 "128"; anything else empty.
    static QString boled_proc_kod(Currency percent);

    // Working hours (8 per Monday to Friday) from day `from` through day
    // `to` of the month; a part-time employee (pola, casned > 0) gets
    // round(hours * casned / 40).
    static Currency calendarHours(int year, int month, int from, int to, const Employee& e);
    // From the 1st through `day`, and from `day` through the month's end.
    static Currency hoursThrough(int year, int month, int day, const Employee& e);
    static Currency hoursFrom(int year, int month, int day, const Employee& e);

    const PayContext& context() const { return m_ctx; }

private:
    Currency trialNet(const Exact& gross, const PayRow& hours) const;
    PayContext m_ctx;
};

} // namespace kovra::payroll
