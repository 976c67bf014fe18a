#pragma once
// The posting formula language: one-letter variables replaced by document
// amounts, then a small arithmetic evaluator. Pure functions, no window and
// no database, so every caller (schemes, e-PDD lists, tax forms) shares them.
// Amounts are exact: the evaluator computes with core::Currency, so sums are
// exact and products and quotients are rounded half to even at the fourth
// decimal; a number written with more decimals is rounded so as it is read.

#include "core/currency.h"
#include "core/errors.h"

#include <QString>

#include <optional>
#include <vector>

namespace kovra::ledger {

// A formula that cannot be evaluated (a division by zero, nesting too deep).
class FormulaError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The variable table (DM1.Msema0): letters in table order; the first row
// whose letter matches wins. A variable without a value stands for nothing.
struct FormulaVariable {
    QString znak;
    QString opis;
    QString pole;
    std::optional<core::Currency> iznos;
    int vid = 0;     // 1 receipts, 2 issues, 5 e-PDD lines
};

class VariableTable {
public:
    void clear() { m_rows.clear(); }
    void add(FormulaVariable v) { m_rows.push_back(std::move(v)); }
    const std::vector<FormulaVariable>& rows() const { return m_rows; }
    std::vector<FormulaVariable>& rows() { return m_rows; }
    // First row whose letter is exactly `c` (case matters); null when none.
    const FormulaVariable* find(QChar c) const;

private:
    std::vector<FormulaVariable> m_rows;
};

// Replaces every character from 'A' to 'z' by the text of its variable's
// amount (nothing when there is no such variable); copies the rest.
QString konvertirajf2(const QString& formula, const VariableTable& vars);

// The text of an amount as the letter replacement writes it: every digit,
// no trailing zeros, '.' as decimal sign, no grouping.
QString amountText(core::Currency value);

// Evaluates an arithmetic text with the evaluator's tolerant reading
// (trailing + - * dropped, blanks skipped, unknown characters read as 0,
// a missing ")" accepted). `decimalComma` says the workstation writes
// decimals with a comma, so commas inside numbers count as points.
// Throws FormulaError on a division by zero and on parentheses or signs
// nested more than 200 deep, core::KovraError when a result leaves the
// amounts' range.
core::Currency evaluate(const QString& expression, bool decimalComma = false);

// evaluate() written with `decimals` places, halves away from zero, '.' as
// the decimal sign.
QString Calculate(const QString& expression, int decimals, bool decimalComma = false);

// A scheme cell as an amount: empty cell 0, otherwise the formula with its
// letters replaced, evaluated to whole units (halves away from zero, as
// Calculate writes them).
core::Currency formulaAmount(const QString& formula, const VariableTable& vars);

} // namespace kovra::ledger
