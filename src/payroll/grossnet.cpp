#include "payroll/grossnet.h"

#include <QDate>

namespace kovra::payroll {

namespace {

PayRow trialRow(Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne, Currency nad_iznos)
{
    PayRow r;
    r.cas_r = cas_r;
    r.nad_cas = nad_cas;
    r.cas_pr = cas_pr;
    r.cas_ne = cas_ne;
    r.nad_iznos = nad_iznos;
    return r;
}

} // namespace

Currency GrossNet::Brutovoneto(Currency gross, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                               Currency nad_iznos) const
{
    if (!m_ctx.month.usable())
        return {};
    PayRow r = trialRow(cas_r, nad_cas, cas_pr, cas_ne, nad_iznos);
    r.plata_vkup = gross;
    normalnaPlata(m_ctx, r);
    return r.plata_ef;
}

Currency GrossNet::trialNet(const Exact& gross, const PayRow& hours) const
{
    const QString& ob = m_ctx.header.obvrska;
    const Currency g = rounded(gross);
    if (ob == u"201") {
        const MonthParams& m = m_ctx.month;
        const Currency net = g - rounded(Exact(m.pnz) * Exact(g) / Exact(100))
                             - rounded(Exact(m.zdrv) * Exact(g) / Exact(100));
        return std::max(Currency(), net);
    }
    PayRow r = hours;
    r.plata_vkup = g;
    if (ob == u"242") {
        nevrabotenJavniRaboti(m_ctx, r);
        // The pension-only net, before the row pays out the gross.
        return r.osnpd - r.persdan - r.nad_iznos;
    }
    normalnaPlata(m_ctx, r);
    return r.plata_ef;
}

Currency GrossNet::netovobruto(Currency target, Currency cas_r, Currency nad_cas, Currency cas_pr, Currency cas_ne,
                               Currency nad_iznos) const
{
    if (target == Currency() || !m_ctx.month.usable())
        return {};
    Exact goal(target);
    if (m_ctx.header.obvrska == u"201")
        goal = Exact((goal / Exact::ratio(9, 10)).round());
    const PayRow hours = trialRow(cas_r, nad_cas, cas_pr, cas_ne, nad_iznos);
    qint64 low = 5;
    qint64 high = 500000000;
    qint64 mid = 0;
    while (high - low > 1) {
        mid = Exact::ratio(low + high, 2).round();
        const Exact net(trialNet(Exact(mid), hours));
        if (net >= goal)
            high = mid;
        else
            low = mid;
    }
    return denars(mid);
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

Currency GrossNet::hoursFrom(int year, int month, int day, const Employee& e)
{
    return calendarHours(year, month, day, 31, e);
}

} // namespace kovra::payroll
