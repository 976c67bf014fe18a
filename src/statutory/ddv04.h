#pragma once
// The VAT return DDV-04 of a client-year: the returns (obrazcik0), one a
// month or a quarter, whose positions are whole denars computed by the
// tenant's formula rows (obrazcik1) over the ledger turnover of the
// return's period.
//
// The formula language is the annual accounts' (aop.h) with these
// differences: an operand is an account code and a letter, always over the
// period's journal lines without the opening voucher 00-0001:
//   "2300"  the balance of every account beginning 2300 (a prefix of any
//           length, one character too)
//   "2300d" its debit, "2300p" its credit
//   "1300D" the debit of account 1300 alone, "1300P" its credit
//   "0.18", "0,18"  a number; "[...]" one operand.
// A line belongs to the period by its own date or, with "Дата налог", by
// its voucher's date. The result rounds to whole denars (halves away from
// zero); a result that reads as no whole number stores 0. A formula that
// stops (a division by zero, nesting too deep) is an error naming the
// position, and nothing of that calculation is written.

#include "core/errors.h"
#include "data/guard.h"
#include "data/session.h"
#include "statutory/aop.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

inline constexpr char Ddv04Form[] = "DDV-04";

// A position formula that cannot be evaluated; the text names the position.
class DdvError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The turnover of one period per account, read in one grouped statement.
class PeriodTurnover {
public:
    void load(data::Connection& c, const QString& kcg, const QDate& d1, const QDate& d2, bool byVoucherDate);
    // Accounts set directly (tests, benchmarks of the arithmetic).
    void set(QHash<QString, Turnover> accounts) { m_accounts = std::move(accounts); }

    // Every account beginning with `prefix`.
    Turnover prefixSum(const QString& prefix) const;
    // The one account `konto`.
    Turnover account(const QString& konto) const { return m_accounts.value(konto); }
    // The accounts beginning with `prefix` that moved, in account order.
    QStringList accountsWithPrefix(const QString& prefix) const;

private:
    QHash<QString, Turnover> m_accounts;
};

// Every operand of a formula in order (operators and brackets skipped).
void ddvOperands(const QString& formula, const std::function<void(const QString&)>& operand);
// The amount text of one operand.
QString ddvOperand(const QString& sto, const PeriodTurnover& turnover);
// A formula's value in whole denars; `text` receives the arithmetic text.
// Throws AopError when the formula stops.
qint64 ddvFormulaValue(const QString& formula, const PeriodTurnover& turnover, QString* text = nullptr);

// The return's field of a position code: "07" -> "pole07", "p3" ->
// "polep3"; empty for a code that names no position (an extra posting line
// beginning with "x").
QString ddvField(const QString& kod);
// Every position code in the order of a full recalculation: "01" .. "32",
// "p1" .. "p7".
QStringList ddvCodes();

// The four positions that are always their sums.
struct DdvSums {
    qint64 pole20 = 0;   // 02+04+06+13+15+17+19
    qint64 pole29 = 0;   // 22+24+26+28
    qint64 pole30 = 0;   // p1+..+p7
    qint64 pole31 = 0;   // 20-29+30
};
DdvSums ddvSums(const std::function<qint64(const QString& field)>& value);

// The consistency check of a return: true where the boxes agree.
struct DdvCheck {
    bool rate18 = true;    // 01 and 02: |01 x 0.18 - 02| <= 10
    bool rate10 = true;    // 03 and 04
    bool rate5 = true;     // 05 and 06
    bool ipdo = true;      // 11 equals the IPDO total
    bool pole25 = true;    // 25 equals 16
    bool pole26 = true;    // 26 equals 17
    bool ipdop = true;     // |ipdop x 0.18 - ipdopd| <= 10, 16 = ipdop, 17 = ipdopd
};
DdvCheck ddvCheck(const std::function<qint64(const QString& field)>& value);

// The period of return `no`: months when return 1 (`first`) covers fewer
// than 35 days, else quarters; a number past the year's last period (or no
// first return for a quarterly 5th) is dated `today` at both ends.
struct DdvPeriod {
    QDate data1;
    QDate data2;
};
DdvPeriod ddvPeriod(int no, int godina, const std::optional<DdvPeriod>& first, const QDate& today);

// The returns' writes, each one transaction under the write guard (finance
// right f01, year scope).
class Ddv04Returns {
public:
    Ddv04Returns(data::Connection& conn, std::function<data::WriteRule()> rule);

    // "Нова пријава": the next number of the client-year's returns, taken
    // under the series' lock row, with its period. Returns the number.
    int newReturn(const data::Session& s, const QDate& today);

    // The tenant's formula rows completed from the central rows: a code
    // without a row gets the central formula; existing rows stay.
    void completeFormulaRows(int knig);

    // Every position of return `id` computed anew (those without a formula
    // 0), the sums with them. Returns false, writing nothing, when the return
    // has a voucher number (read with a locking read). Throws DdvError when a
    // formula stops or a position (or sum) is past the whole-number range
    // of the return's columns; nothing is written then.
    bool recalculateAll(int id, bool byVoucherDate);

    // The value of one formula over the period of return `id` (DdvError
    // naming `kod` when it stops, or when `kod` is a position of the return
    // and the value is past its column's range).
    qint64 positionValue(int id, const QString& kod, const QString& formula, bool byVoucherDate);

private:
    struct ReturnRow {
        QString kcg;
        int knig = 0;
        QDate data1, data2;
    };
    ReturnRow readReturn(int id);
    PeriodTurnover turnover(const ReturnRow& r, bool byVoucherDate);

    data::Connection& m_conn;
    std::function<data::WriteRule()> m_rule;
};

} // namespace kovra::statutory
