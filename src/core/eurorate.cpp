/*
 * Reads the rate setting as an exact amount and accepts it only above zero, since it serves as a
 * divisor; the trimmed text is handed back either way.
 */
#include "core/eurorate.h"

#include "core/settings.h"

namespace kovra::core {

std::optional<Currency> fixedEurRate(QString* text)
{
    const QString value = Settings::instance().value(QStringLiteral("money.fixed_eur_rate"), QStringLiteral("61.5"));
    if (text)
        *text = value.trimmed();
    bool ok = false;
    const Currency rate = Currency::fromString(value.trimmed(), &ok);
    if (!ok || !(rate > Currency()))
        return std::nullopt;
    return rate;
}

} // namespace kovra::core
