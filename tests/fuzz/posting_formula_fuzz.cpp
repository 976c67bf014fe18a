// The posting formula engine: letters replaced by amounts, then the tolerant
// evaluator. Any text gives a number or a FormulaError (division by zero,
// nesting past the limit).

#include "fuzz.h"

#include "ledger/formula.h"

#include <cmath>

using namespace kovra::ledger;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString formula = kovra::fuzz::text(data, size);
    VariableTable vars;
    vars.add({QStringLiteral("A"), QStringLiteral("основица"), QStringLiteral("osn"), 1000.0, 1});
    vars.add({QStringLiteral("B"), QStringLiteral("ДДВ"), QStringLiteral("ddv"), 180.25, 1});
    vars.add({QStringLiteral("C"), QStringLiteral("попуст"), QStringLiteral("pop"), -0.5, 2});
    vars.add({QStringLiteral("D"), QStringLiteral("празно"), QStringLiteral("nema"), std::nullopt, 2});
    vars.add({QStringLiteral("E"), QStringLiteral("голем"), QStringLiteral("gol"), 1e300, 5});

    const QString replaced = konvertirajf2(formula, vars);
    for (QChar c : replaced)
        FUZZ_CHECK(c.unicode() < u'A' || c.unicode() > u'z' || c == u'e');
    for (bool comma : {false, true}) {
        try {
            evaluate(formula, comma);
            const QString text = Calculate(replaced, 2, comma);
            FUZZ_CHECK(!text.isEmpty());
        } catch (const FormulaError&) {
        }
    }
    try {
        const double amount = formulaAmount(formula, vars);
        FUZZ_CHECK(std::isnan(amount) || std::isinf(amount) || amount == std::trunc(amount));
    } catch (const FormulaError&) {
    }
    return 0;
}
