#pragma once
// The small commands of the annual-accounts window without the window:
// formula take-overs and clean-ups of the tenant's formula rows and the
// client-year's value rows, the header fill-ins, the employee figures from
// the payroll and the document-store link of the annual accounts. The
// window checks its permissions before it calls them.

#include "books/docstore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

class AnnualAccounts;
class Dm3Statutory;

// Where a formula take-over takes the formula from.
enum class FormulaSource {
    Starting,      // the definition's starting formula (formula0)
    Recommended,   // the recommended formula (formula3)
    LastYear,      // last year's formula of the position (formula_lani)
};

// Which formula rows a bulk take-over changes.
enum class FormulaRows {
    All,
    Level1WithRecommended,   // nivo 1 with a recommended formula
    Level1WithStarting,      // nivo 1 with a starting formula
};

// The employee figures of the payroll months: the average of the monthly
// counts (half to even) and the last month's count.
struct EmployeeFigures {
    int months = 0;
    qint64 average = 0;
    qint64 last = 0;
};
EmployeeFigures employeeFigures(const std::vector<qint64>& monthlyCounts);

// The formula rows "*" deletes, by their index in `rows` (position and
// formula in grid order): those with an empty formula (all when `all`),
// then each equal in both to the remaining row before it.
struct FormulaRow {
    int aop = 0;
    QString formula;
};
std::vector<int> formulaRowsToClean(const std::vector<FormulaRow>& rows, bool all);

// The document-store link of the annual accounts of a client-year.
books::DocLink annualAccountsLink(const QString& kcg, const QString& clientName, int godina);

class AnnualCommands {
public:
    AnnualCommands(data::Connection& conn, Dm3Statutory& dm, AnnualAccounts& accounts)
        : m_conn(conn), m_dm(dm), m_accounts(accounts)
    {
    }

    // Every formula row of `rows` takes its formula from `from` (an empty
    // last-year formula empties it); each row saved. Returns the rows changed.
    int takeFormulas(FormulaSource from, FormulaRows rows);
    // The current formula row only.
    void takeFormula(FormulaSource from);

    // "ДЕ земи измени": every formula and value row of form 38 deleted in
    // one transaction, then "Прв рефреш" makes them again.
    void renewForm38();
    // "*" of the formulas: rows with an empty formula (every row when
    // `all`) deleted, then each row equal in position and formula to the
    // row before it. Returns the rows deleted.
    int cleanFormulas(bool all);
    // "*" of the values: rows of a position without a definition deleted.
    int cleanValues();
    // The formula grid on the first row of form `vid`.
    bool gotoForm(const QString& vid);

    // "Дата поднесување".
    void submissionDate(const QDateTime& now);
    // "Претежна дејност": the client's activity code as the first activity;
    // an empty text when done, else the message for the operator.
    QString takeActivity();
    // "Приход1": the first activity's revenue from the finals of the set.
    qint64 takeRevenue(int obrazec);
    // The employee figures of the payroll into the set's positions; false
    // (nothing written) when the payroll has no month.
    bool takeEmployeeFigures(int obrazec);

private:
    // Deletes rows by id in one transaction under the write guard.
    void deleteRows(const char* table, const char* key, const QList<qint64>& ids);

    data::Connection& m_conn;
    Dm3Statutory& m_dm;
    AnnualAccounts& m_accounts;
};

} // namespace kovra::statutory
