/*
 * Computes the net of a trial gross under the rules of an obligation code, and searches for the
 * gross that yields a wanted net. netovobruto picks one of three gross-to-net functions by the
 * obligation and calls it repeatedly, recording the grosses it tries in m_trials, the only member
 * that changes after construction. Two of those functions share hoursOf, which turns paid hours
 * into shares of the month. Amounts are worked out in Exact and rounded to whole denars at fixed
 * steps, so moving a rounding can change results. The calendar functions at the end are static and
 * independent of this state.
 */
#include "payroll/grossnet.h"

#include <QDate>

namespace kovra::payroll {

namespace {

// A code within a literal list such as "123#223" (an empty code is in none).
bool within(const QString& code, QLatin1StringView list)
{
    // This is a substring test, so it relies on complete codes: "23" would also be found in
    // "123#223".
    return !code.isEmpty() && QString(list).contains(code);
}

Currency positive(Currency v) { return v > Currency() ? v : Currency(); }

} // namespace

// Divides by the month's casovi, so callers check usable() first. With casovi 184, cas_r 160,
// nad_cas 8 and cas_pr 16, q is 184/184 = 1, w is 168/184 and r is 176/184. Testing cas_r for 0
// also avoids dividing by a zero sum when no hours were entered.
GrossNet::Hours GrossNet::hoursOf(Currency cas_r, Currency nad_cas, Currency cas_pr) const
{
    const Exact casovi(m_ctx.month.casovi);
    const Exact all = Exact(cas_r) + Exact(nad_cas) + Exact(cas_pr);
    Hours h;
    h.q = all / casovi;
    h.w = (Exact(cas_r) + Exact(nad_cas)) / casovi;
    h.r = cas_r == Currency() ? Exact(0) : (Exact(cas_r) + Exact(cas_pr)) / all;
    return h;
}

Currency GrossNet::Brutovoneto(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency,
                               Currency nad_iznos) const
{
    const MonthParams& m = m_ctx.month;
    if (!m.usable())
        return {};
    const QString& ob = m_ctx.header.obvrska;
    const ClientOptions& c = m_ctx.client;
    const bool is100 = ob == u"100";
    const bool owner112 = ownerRow(c, m_ctx.employee);
    const bool is123 = within(ob, QLatin1StringView("123#223"));
    const bool is505 = within(ob, QLatin1StringView("505#509")) && c.vid == u"310";
    const Hours h = hoursOf(cas_r, nad_cas, cas_pr);
    const bool ownerMinimum =
        (c.advokat || c.vid == u"111") && m_oslpd != u"060" && m_ctx.employee.sopstvenik;
    const Exact mpp(m.mpp);
    const qint64 B = (mpp * h.q * Exact(owner112 ? 12 : 16)).round();
    const Exact G(gross);
    struct Kind {
        Currency rate, base;
        bool unemployment;
    };
    const Kind kinds[] = {{m.pnz, m.o_pnz, false}, {m.zdrv, m.o_zdrv, false}, {m.nevrb, m.o_nevrb, true},
                          {m.zzdrv, m.o_zzdrv, false}};
    Currency contributions;
    for (const Kind& k : kinds) {
        const Exact X(k.rate);
        // The owner's minimum leaves out the base percent. With rate 18.8, base 50, mpp 60000 and
        // q 1 the regular minimum is 5640, the owner's 11280.
        const qint64 minimum = ownerMinimum ? (X / Exact(100) * mpp * h.q).round()
                                            : (X / Exact(100) * Exact(k.base) / Exact(100) * mpp * h.q).round();
        const qint64 maximum = (X * Exact(B) / Exact(100)).round();
        qint64 cx = (X * G / Exact(100)).round();
        if (!is505)
            cx = std::min(cx, maximum);
        // The top-up follows the cap and covers only the share r of the gap. With a minimum of
        // 5640 and 3760 due, r = 0.5 adds 940 and gives 4700; when the minimum is already reached,
        // max makes the gap 0.
        if (!is100 && !is505)
            cx += (max(Exact(0), Exact(minimum - cx)) * h.r).round();
        // Cleared last, since an earlier zero would be topped up again to the minimum.
        if (owner112 && k.unemployment)
            cx = 0;
        contributions += denars(cx);
    }
    const Currency net1 = positive(gross - contributions);
    // Overtime can lift w above 1, so the share is limited to one full exemption. Limiting the
    // amount to net1 keeps the tax base from going negative.
    Currency exemption = rounded(min(Exact(m.dosl) * min(h.w, Exact(1)), Exact(net1)));
    if (is100 || is123 || is505)
        exemption = {};
    const Currency base = owner112 ? Currency() : net1 - exemption;
    return net1 - danokoddohod(base, m_ctx) - nad_iznos;
}

Currency GrossNet::brutovoneto_08(Currency gross) const
{
    const MonthParams& m = m_ctx.month;
    const Exact G(gross);
    return positive(gross - rounded(Exact(m.pnz) * G / Exact(100)) - rounded(Exact(m.zdrv) * G / Exact(100)));
}

Currency GrossNet::brutovoneto_NL(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency,
                                  Currency nad_iznos) const
{
    const MonthParams& m = m_ctx.month;
    if (!m.usable())
        return {};
    const Hours h = hoursOf(cas_r, nad_cas, cas_pr);
    const Exact mpp(m.mpp);
    // The fixed 4 percent replaces the month's pension rate, but the minimum still uses o_pnz:
    // with mpp 60000, q 1 and o_pnz 50 it is 1200.
    const qint64 minimum = (Exact::ratio(4, 100) * Exact(m.o_pnz) / Exact(100) * mpp * h.q).round();
    const qint64 B = (mpp * h.q * Exact(16)).round();
    const qint64 maximum = (Exact(B) / Exact(100) * Exact(4)).round();
    qint64 P = std::min((Exact(gross) * Exact(4) / Exact(100)).round(), maximum);
    P += (max(Exact(0), Exact(minimum - P)) * h.r).round();
    const Currency net = positive(gross - denars(P));
    return net - danokoddohod(net, m_ctx) - nad_iznos;
}

Currency GrossNet::netovobruto(Currency target, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                               Currency nad_iznos) const
{
    // Cleared before the early return, so trials() never shows the grosses of a previous call.
    m_trials.clear();
    if (target == Currency() || !m_ctx.month.usable())
        return {};
    const QString& ob = m_ctx.header.obvrska;
    Currency goal = target;
    // A target of 9000 becomes a goal of 10000.
    if (ob == u"201")
        goal = rounded(Exact(target) / Exact::ratio(9, 10));
    const auto net = [&](qint64 g) {
        if (ob == u"201")
            return brutovoneto_08(denars(g));
        if (ob == u"242")
            return brutovoneto_NL(denars(g), cas_r, nad_cas, cas_pr, cas_ne, nad_iznos);
        return Brutovoneto(denars(g), cas_r, nad_cas, cas_pr, cas_ne, nad_iznos);
    };
    qint64 low = 5;
    qint64 high = 500000000;
    qint64 g = 0;
    // Relies on the net not falling as the gross rises. While the gap is above 1 the midpoint lies
    // strictly between the bounds, so the gap shrinks and the search ends after at most 29 trials.
    // An exact hit sets both bounds to g, which stops the loop.
    while (high - low > 1) {
        g = Exact::ratio(high + low, 2).round();
        m_trials.append(g);
        const Currency v = net(g);
        if (v > goal)
            high = g;
        else if (v < goal)
            low = g;
        else
            low = high = g;
    }
    return denars(g);
}

QString GrossNet::boled_proc_kod(Currency percent)
{
    const Exact p(percent);
    for (int v : {50, 60, 70})
        if (p == Exact(v))
            return QStringLiteral("125");
    if (p == Exact(80))
        return QStringLiteral("126");
    if (p == Exact(90))
        return QStringLiteral("127");
    if (p == Exact(100))
        return QStringLiteral("128");
    return {};
}

// Only weekends are left out, so holidays on weekdays count. The days are clamped to the month,
// and from > to gives 0. February 2024 has 21 weekdays, so 168 hours, or 84 with pola and casned
// 20.
Currency GrossNet::calendarHours(int year, int month, int from, int to, const Employee& e)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    const int last = first.daysInMonth();
    qint64 hours = 0;
    for (int d = std::max(1, from); d <= std::min(to, last); ++d)
        if (QDate(year, month, d).dayOfWeek() <= 5)
            hours += 8;
    if (e.pola && e.casned > Currency())
        return rounded(Exact(hours) * Exact(e.casned) / Exact(40));
    return denars(hours);
}

Currency GrossNet::hoursThrough(int year, int month, int day, const Employee& e)
{
    return calendarHours(year, month, 1, day, e);
}

// 31 is cut to the month's last day. `day` itself counts here and in hoursThrough, so splitting a
// month needs day + 1 on one side.
Currency GrossNet::hoursFrom(int year, int month, int day, const Employee& e)
{
    return calendarHours(year, month, day, 31, e);
}

} // namespace kovra::payroll
