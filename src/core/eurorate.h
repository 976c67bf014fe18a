#pragma once
// The fixed denar-to-euro rate the euro columns of overviews and work
// orders divide by: the setting money.fixed_eur_rate, 61.5 unless set.

#include "core/currency.h"

#include <QString>
#include <optional>

namespace kovra::core {

// The rate; nullopt when the setting is not a positive amount (`text` then
// holds what it says).
std::optional<Currency> fixedEurRate(QString* text = nullptr);

} // namespace kovra::core
