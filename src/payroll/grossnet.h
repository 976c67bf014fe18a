#pragma once
// Gross to net and back for a pay row, without a window: the trial
// gross-to-net of the regular rules (Brutovoneto), the bisection that finds
// the gross of a target net (netovobruto), the sick-leave code of a percent,
// and the working hours of a month's calendar (8 per Monday to Friday,
// scaled for part-time employees).

#include "payroll/paycalc.h"

#include <QList>

namespace kovra::payroll {

class GrossNet {
public:
    // `sif_oslpd` is the exemption code of the row the trials are for (an
    // owner of a lawyer's office or of a "111" client whose code is not
    // "060" pays on the whole average pay).
    explicit GrossNet(PayContext ctx, QString sif_oslpd = {}) : m_ctx(std::move(ctx)), m_oslpd(std::move(sif_oslpd)) {}

    // The regular net of a trial gross with these hours: the four
    // contributions (capped at the maximum base, topped up to the minimum
    // base in proportion to the paid hours), the exemption for the hours
    // worked, the income tax, less nad_iznos. Obligation "100" tops up
    // nothing and has no exemption, "123"/"223" no exemption, "505"/"509" at
    // a "310" client neither caps nor tops up and has no exemption; the
    // owner of a "112"/"111" client pays no unemployment contribution and
    // no tax, on a maximum base of 12 average pays. cas_ne is not read.
    // 0 without a usable month; nothing is written.
    Currency Brutovoneto(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                         Currency nad_iznos) const;
    // Service contracts ("201"): the gross less pension and health.
    Currency brutovoneto_08(Currency gross) const;
    // Public works ("242"): pension at a fixed 4 %, capped and topped up,
    // then the tax of the whole net (no exemption), less nad_iznos.
    Currency brutovoneto_NL(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                            Currency nad_iznos) const;
    // The gross of a wanted net by bisection between 5 and 500,000,000 over
    // the obligation's gross-to-net ("201": brutovoneto_08 towards
    // round(net / 0.9); "242": brutovoneto_NL; else Brutovoneto): the last
    // gross tried, which may give a net a denar or so from the wanted one.
    // 0 for a wanted net of 0 (no trial) or without a usable month.
    Currency netovobruto(Currency target, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                         Currency nad_iznos) const;
    // The trial grosses of the last netovobruto, in order.
    const QList<qint64>& trials() const { return m_trials; }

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
    struct Hours {
        Exact q, w, r;   // hours share, exemption share, top-up share
    };
    Hours hoursOf(Currency cas_r, Currency nad_cas, Currency cas_pr) const;
    PayContext m_ctx;
    QString m_oslpd;
    mutable QList<qint64> m_trials;
};

} // namespace kovra::payroll
