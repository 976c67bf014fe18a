// The position formula language: the three evaluators over a fixed balance
// list and fixed position values. Any text gives a whole number that fits
// the value columns, or an AopError (division by zero, nesting past the
// limit, a position that is no number, a result out of range).

#include "fuzz.h"

#include "statutory/aop.h"

#include <limits>

using namespace kovra::statutory;
using kovra::core::Currency;

// Decodes the input as one formula and runs it through parsiraj with nivo 1 and 2, then parsiraj2
// and parsiraj3, on the same engine. The engine is given ledger balances built once per process
// and position callbacks that return constants, so a given input meets the same data in each run.
// An AopError counts as a valid refusal; a failed check aborts, and other exceptions leave the
// function uncaught.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString formula = kovra::fuzz::text(data, size);
    static LedgerBalances balances = [] {
        LedgerBalances b(nullptr);
        YearLists cur;
        cur.sin1a.insert(QStringLiteral("120"), {Currency::fromRaw(15004000), Currency::fromUnits(200)});
        cur.gr1a.insert(QStringLiteral("12"), {Currency::fromRaw(15004000), Currency::fromUnits(200)});
        cur.sin1a.insert(QStringLiteral("740"), {Currency::fromRaw(5004000), Currency::fromRaw(5004000)});
        cur.sin1.insert(QStringLiteral("740"), {Currency(), Currency::fromRaw(5004000)});
        cur.gr1.insert(QStringLiteral("74"), {Currency(), Currency::fromRaw(5004000)});
        cur.sin1a.insert(QStringLiteral("999"), {Currency::fromUnits(900000000000000), Currency()});
        YearLists prev;
        prev.sin1a.insert(QStringLiteral("120"), {Currency::fromUnits(800), Currency()});
        b.setLists({QStringLiteral("1#1#2025"), QStringLiteral("1#1#2024"), QDate(2025, 1, 1), QDate(2025, 12, 31),
                    QStringLiteral("90-0001")},
                   cur, prev);
        // The first amount follows the length of the prefix, so prefix 740 gives 3 units and 74
        // gives 2; the second stays at raw 2500.
        b.directSource = [](const QString&, const QString& prefix, LedgerBalances::Vouchers, const QString&, const QDate&) {
            return Turnover{Currency::fromUnits(prefix.size()), Currency::fromRaw(2500)};
        };
        return b;
    }();
    PositionValues positions;
    positions.firstCalculation = [](int aop, const QString& isp) -> std::optional<qint64> {
        if (isp.isEmpty() && aop == 201)
            return 1300;
        // Already the top of the accepted range: a formula whose result is one more than this has
        // to end in AopError, not in a value.
        if (aop == 202)
            return std::numeric_limits<qint32>::max();
        return std::nullopt;
    };
    positions.finalCurrent = [](int aop, const QString&) -> std::optional<qint64> { return aop == 223 ? std::optional<qint64>(-500) : std::nullopt; };
    positions.finalPrevious = positions.finalCurrent;
    const AopEngine engine(balances, positions);

    // Both ends are included: 2147483647 passes and 2147483648 fails.
    auto inRange = [](qint64 v) { return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max(); };
    for (int nivo : {1, 2}) {
        // Each call has its own try, so a formula refused with nivo 1 still reaches nivo 2 and the
        // evaluators after it.
        try {
            const AopResult r = engine.parsiraj(nivo, formula, {});
            FUZZ_CHECK(inRange(r.value));
        } catch (const AopError&) {
        }
    }
    try {
        const FinalResult f = engine.parsiraj2(formula, {}, true);
        FUZZ_CHECK(f.tekovna3 >= 0 && f.minata3 >= 0 && inRange(f.tekovna3) && inRange(f.minata3));
    } catch (const AopError&) {
    }
    try {
        FUZZ_CHECK(inRange(engine.parsiraj3(formula)));
    } catch (const AopError&) {
    }
    return 0;
}
