// The posting formula engine: letters replaced by amounts, then the tolerant
// evaluator. Any text gives an amount, a FormulaError (division by zero,
// nesting past the limit, a number too large) or the amounts' range error.

#include "fuzz.h"

#include "ledger/posting/formula.h"

using namespace kovra::ledger;
using kovra::core::Currency;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString formula = kovra::fuzz::text(data, size);
    VariableTable vars;
    vars.add({QStringLiteral("A"), QStringLiteral("основица"), QStringLiteral("osn"), Currency::fromUnits(1000), 1});
    vars.add({QStringLiteral("B"), QStringLiteral("ДДВ"), QStringLiteral("ddv"), Currency::fromRaw(1802500), 1});
    vars.add({QStringLiteral("C"), QStringLiteral("попуст"), QStringLiteral("pop"), Currency::fromRaw(-5000), 2});
    vars.add({QStringLiteral("D"), QStringLiteral("празно"), QStringLiteral("nema"), std::nullopt, 2});
    vars.add({QStringLiteral("E"), QStringLiteral("голем"), QStringLiteral("gol"), Currency::fromUnits(900000000000000), 5});

    const QString replaced = konvertirajf2(formula, vars);
    for (QChar c : replaced)
        FUZZ_CHECK(c.unicode() < u'A' || c.unicode() > u'z' || c == u'e');
    for (bool comma : {false, true}) {
        try {
            evaluate(formula, comma);
            const QString text = Calculate(replaced, 2, comma);
            FUZZ_CHECK(!text.isEmpty());
        } catch (const kovra::core::KovraError&) {
        }
    }
    try {
        const Currency amount = formulaAmount(formula, vars);
        FUZZ_CHECK(amount == amount.roundTo(0));
    } catch (const kovra::core::KovraError&) {
    }
    return 0;
}
