/*
 * Turns an employee's points into an hourly value, that into a period's gross, and a gross into
 * the share taken on and its contributions. periodGross asks periodHourlyValue first and passes an
 * empty result on, so a month without hours yields no new gross. Intermediate values stay Exact,
 * and only the finished result becomes Currency.
 */
#include "payroll/periodgross.h"

namespace kovra::payroll {

std::optional<Exact> periodHourlyValue(const PeriodPoints& p, bool civilServant)
{
    // monthHours is the divisor of both returns below, so zero or negative hours end here.
    if (!(p.monthHours > Currency()))
        return std::nullopt;
    const Exact points(p.bodb > Currency() ? p.bodb : p.bod);
    const Exact value(p.ecenabod > Currency() ? p.ecenabod : p.cenabod);
    const Exact hours(p.monthHours);
    // With 100 points at 50, a minbruto of 20000 and 200 hours this gives (5000 + 20000) / 200 =
    // 125, against 25 without the addition.
    if (civilServant && p.ds && p.ecenabod == Currency() && p.minbruto >= Currency::fromUnits(1))
        return (points * value + Exact(p.minbruto)) / hours;
    return points * value / hours;
}

std::optional<Currency> periodGross(PeriodKind kind, const PeriodPoints& p, Currency hours, Currency procent)
{
    switch (kind) {
    case PeriodKind::Effective: {
        if (procent < Currency::fromUnits(1))
            return std::nullopt;
        const auto h = periodHourlyValue(p, true);
        if (!h)
            return std::nullopt;
        return rounded(*h * Exact(hours) * Exact(procent) / Exact(100));
    }
    case PeriodKind::Allowance: {
        const auto h = periodHourlyValue(p, false);
        if (!h)
            return std::nullopt;
        return rounded(Exact(hours) * *h * Exact(procent) / Exact(100));
    }
    case PeriodKind::Compensation:
    case PeriodKind::OtherPayer: {
        const auto h = periodHourlyValue(p, false);
        if (!h)
            return std::nullopt;
        return rounded(Exact(hours) * *h);
    }
    case PeriodKind::Beneficial:
        break;
    }
    return std::nullopt;
}

std::optional<Currency> periodGrossTaken(PeriodKind kind, Currency bruto, Currency procent)
{
    switch (kind) {
    case PeriodKind::Effective:
    case PeriodKind::Allowance:
        return bruto;
    case PeriodKind::Compensation:
        // A compensation gross of 800 at 70 percent gives 560; periodGross left the percentage
        // out, so it is not applied twice.
        return rounded(Exact(bruto) * Exact(procent) / Exact(100));
    case PeriodKind::OtherPayer:
    case PeriodKind::Beneficial:
        break;
    }
    return std::nullopt;
}

PeriodContributions periodContributions(Currency amount, const MonthParams& m)
{
    const Exact a(amount);
    auto part = [&a](Currency rate) { return (a * Exact(rate) / Exact(100)).toCurrency(); };
    // Filled by position, so the order must stay that of pio, fzo, vrab, pvrd.
    return {part(m.pnz), part(m.zdrv), part(m.nevrb), part(m.zzdrv)};
}

} // namespace kovra::payroll
