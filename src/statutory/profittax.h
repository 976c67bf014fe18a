#pragma once
// The annual profit-tax returns beside the annual accounts: the tax balance
// DB (lines "01" to "70") and the tax balance on total revenue DB-VP.
//
// A DB line is computed from the tenant's formula (kind "V", the AOP
// formula language), taken from the annual accounts' finals (kind "A") or
// summed from other lines (kind "S"). The window keeps the client-year's
// amounts in a value table indexed by line number; the sum lines read it,
// lower codes first, so every sum sees the lines below it recomputed.

#include "core/currency.h"
#include "data/guard.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

class Dm3Statutory;

inline constexpr const char* DbForm = "DB";

// Whole denars of an amount, half to even.
qint64 wholeDenars(core::Currency amount);

// The number of a line code ("07" is 7); 0 for a code outside 1..70 or
// not a number ("7a", "71").
int dbLineNumber(const QString& kod);

// The profit-tax value table: V[n] the amount of line n, 1..70.
class DbValues {
public:
    qint64 operator[](int n) const { return n >= 1 && n <= 70 ? m_v[size_t(n)] : 0; }
    // Stores the amount under the code's number; another code is not kept.
    void set(const QString& kod, qint64 amount);
    void clear() { m_v.fill(0); }
    qint64 sum(int from, int to) const;

private:
    std::array<qint64, 71> m_v{};
};

// A final of the annual accounts by its position code ("250"); a position
// without a value row reads 0.
using FinalByCode = std::function<qint64(const QString& caop)>;

// The value of one sum line of kind "A" or "S" (any other kind, or a code
// without a sum, is 0).
qint64 dbSumLine(const QString& vid, const QString& kod, const DbValues& v, const FinalByCode& final);

// DB-VP: the total revenue of the three boxes (a box that is no whole
// number reads 0) and the annual tax, 1 % of it.
struct DbVpTotals {
    qint64 total = 0;
    qint64 tax = 0;
};
DbVpTotals dbVpTotals(const QString& operating, const QString& financial, const QString& associates);

// The DB tab's rules without the widgets: the refresh that completes the
// rows of every definition, the recalculation by formulas and of the sum
// lines, and the value table kept equal to the amounts (Dm3Statutory's
// Qdb1, Qdb2, QDB0).
class ProfitTaxBalance {
public:
    explicit ProfitTaxBalance(Dm3Statutory& dm);
    // The data module outlives the window: its amount rule ends here.
    ~ProfitTaxBalance();
    ProfitTaxBalance(const ProfitTaxBalance&) = delete;
    ProfitTaxBalance& operator=(const ProfitTaxBalance&) = delete;

    const DbValues& values() const { return m_values; }
    // The amount rule: an amount changed under `kod`.
    void amountChanged(const QString& kod, qint64 amount) { m_values.set(kod, amount); }

    // "Рефреш ДБ": the value table emptied, the datasets read, a formula row
    // and an amount row appended for every definition that lacks one, the
    // table filled from the amounts.
    void refresh();
    // The value table filled anew from the amounts as they are read.
    void reloadValues();
    // "Рекалкулирај по формули": every "V" line's amount from its formula
    // (AopError stops at that line), then the sum lines.
    void recalculateFormulas(const std::function<void(const QString&)>& status = {});
    // "Рекалк збирни полиња": every sum line in order of code.
    void recalculateSums();

    // The final of an annual-accounts position of the client's form set
    // and year by its code, 0 without a value row.
    qint64 finalOf(const QString& caop) const;

    // The amount of line `kod` (the value table's entry).
    qint64 line(int n) const { return m_values[n]; }

private:
    // Sets the amount of `kod` and posts it; false when it has no row.
    bool setAmount(const QString& kod, qint64 amount);
    QString currentKod() const;
    void returnTo(const QString& kod);

    Dm3Statutory& m_dm;
    DbValues m_values;
};

} // namespace kovra::statutory
