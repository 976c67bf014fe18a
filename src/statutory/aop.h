#pragma once
// The position formula language of the annual accounts, its notes and the
// profit-tax balance. A formula is scanned character by character: operands
// (account prefixes with a letter, position numbers, numbers, a part in
// square brackets) are replaced by their amounts, and the arithmetic text
// that results is evaluated by the ledger's exact evaluator; only the final
// result is rounded to whole denars (half to even).
//
// Operand of an account formula (vratisin1):
//   "1,5" or "0.5"      a number
//   "" or "#"           nothing
//   "#120"              the rest, of the previous business year
//   prefix + letter     d debit, p credit (all vouchers); D/P without the
//                       opening voucher 00-0001; X/Y without the closing
//                       voucher; x/y the opening voucher only; no letter:
//                       the balance over all vouchers.
// Prefixes of 2 and 3 characters are read from the year's grouped lists
// (one read per calculation); longer prefixes, D, P, x and y are summed
// from the journal for the operand.
//
// The language keeps the habits that stored formulas of offices rely on:
// a "," outside brackets is no operand character (1,5*120 reads 15*120),
// "#" is an operand character only in the third evaluator (a first-
// calculation formula reads #120 as 120 of the current year).

#include "core/currency.h"
#include "core/errors.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

// A formula that cannot be evaluated: a division by zero, nesting too deep,
// an operand that is not a position number, a result beyond a whole-number
// column. Nothing of the run that met it is stored.
class AopError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// Scans a formula: operands between the operators "+-*/()", a part in
// square brackets as one operand when `brackets`; characters that are
// neither operators nor `operandChars` are skipped.
void scanFormula(const QString& formula, const QString& operandChars, bool brackets,
                 const std::function<void(const QString&)>& operand, const std::function<void(QChar)>& op);

// A number operand as the arithmetic text: "." and "," both mark the
// decimals, four decimals kept; AopError when it is no number.
QString numberText(const QString& sto);

// Debit and credit of an account group.
struct Turnover {
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency saldo() const { return dolguva - pobaruva; }
};

// One grouped list (Qknsin1a, Qkngr1 ...): groups by `sint`, only those
// with a debit or a credit.
using TurnoverList = QHash<QString, Turnover>;

// The four grouped lists of one year.
struct YearLists {
    TurnoverList sin1a;   // first 3 characters, all vouchers
    TurnoverList gr1a;    // first 2 characters, all vouchers
    TurnoverList sin1;    // first 3 characters, without the closing voucher
    TurnoverList gr1;     // first 2 characters, without the closing voucher
};

// The period and keys of a calculation.
struct Period {
    QString kcg;          // the session's client-year
    QString kcgPret;      // the same client, the year before
    QDate d1;             // 1 January of the session year
    QDate d2;             // the year-end date
    QString znalog;       // the closing voucher (xml03.znalog)
};

// The eight grouped lists and the direct sums over the journal (gkniga).
class LedgerBalances {
public:
    // `conn` may be null where the lists and direct sums come from elsewhere.
    explicit LedgerBalances(data::Connection* conn) : m_conn(conn) {}

    // Reads the lists of both years: from the journal's monthly balances
    // when the period is whole months, else from the lines.
    void load(const Period& period);
    // Lists read elsewhere (the fuzz target's fixed balances).
    void setLists(const Period& period, YearLists current, YearLists previous);
    bool loaded() const { return m_loaded; }
    const Period& period() const { return m_period; }
    const YearLists& current() const { return m_current; }
    const YearLists& previous() const { return m_previous; }

    enum class Vouchers { AllBut, Only };
    // The lines of `kcg` whose account begins with `prefix`, with the voucher
    // condition, dated up to `upTo` when it is valid.
    Turnover directSum(const QString& kcg, const QString& prefix, Vouchers which, const QString& nalog,
                       const QDate& upTo) const;
    // Answers the direct sums instead of the journal when set.
    std::function<Turnover(const QString& kcg, const QString& prefix, Vouchers which, const QString& nalog,
                           const QDate& upTo)>
        directSource;

private:
    void loadYear(YearLists& lists, const QString& kcg, const QDate& d1, const QDate& d2);

    data::Connection* m_conn;
    Period m_period;
    YearLists m_current;
    YearLists m_previous;
    bool m_loaded = false;
};

// Where the position readers find their values: the first calculation
// (Mxml0.tekovna) and the saved finals (Qxml02a). An absent position reads 0.
struct PositionValues {
    std::function<std::optional<qint64>(int aop, const QString& isp)> firstCalculation;
    std::function<std::optional<qint64>(int aop, const QString& isp)> finalCurrent;
    std::function<std::optional<qint64>(int aop, const QString& isp)> finalPrevious;
};

// The result of one evaluated formula: the whole-denar value and the
// arithmetic text it came from.
struct AopResult {
    qint64 value = 0;
    QString presmetka;
};

// The current- and previous-year values of a total's final (Parsiraj2).
struct FinalResult {
    qint64 tekovna3 = 0;
    qint64 minata3 = 0;
};

class AopEngine {
public:
    AopEngine(const LedgerBalances& balances, PositionValues positions)
        : m_balances(balances), m_positions(std::move(positions))
    {
    }

    // The amount text of one account or number operand.
    QString vratisin1(const QString& sto) const;
    // A position's first-calculation, final current and final previous
    // value as text; a number when `sto` holds "." or ",".
    QString vratiAop1(const QString& sto, const QString& isp) const;
    QString vratiAop21(const QString& sto, const QString& isp) const;
    QString vratiAop20(const QString& sto, const QString& isp) const;

    // A first-calculation formula of the level (`nivo` 1: accounts, with
    // brackets; above 1: position numbers of the row's `isp`).
    AopResult parsiraj(int nivo, const QString& formula, const QString& isp) const;
    // A total's final values over the saved finals; with `nnula` a value
    // below 1 becomes 0.
    FinalResult parsiraj2(const QString& formula, const QString& isp, bool nnula) const;
    // Any formula to a whole number ("#" marks previous-year operands).
    qint64 parsiraj3(const QString& linija) const;

    // Evaluates an arithmetic text to whole denars (half to even).
    static qint64 evaluateWhole(const QString& text);

private:
    QString readPosition(const QString& sto, const QString& isp,
                         const std::function<std::optional<qint64>(int, const QString&)>& source) const;

    const LedgerBalances& m_balances;
    PositionValues m_positions;
};

} // namespace kovra::statutory
