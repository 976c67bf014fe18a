#pragma once
// The annual accounts of the session's client and year, without a window:
// "Прв рефреш" (the formula and value rows of every position of the
// client's form set, cleaned of duplicates and dropped positions, then the
// first calculation), the first calculation itself (the year's balances,
// the trial balance Mzlist and every formula level by level into Mxml0),
// the final of one total row, and the figures of the decision on the
// year's result.

#include "statutory/aop.h"

#include <QString>

#include <functional>

namespace kovra::data {
class Connection;
struct Session;
}

namespace kovra::statutory {

class Dm3Statutory;

// A form set that is missing, or a formula that stopped a calculation: the
// message names the position and its formula.
class AnnualError : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// What "Прв рефреш" did to the tables.
struct Preparation {
    int formulasAdded = 0;
    int valuesAdded = 0;
    int formulasDeleted = 0;
    int valuesDeleted = 0;
};

// The figures of the decision ("Одлука") and its captions.
struct Decision {
    qint64 prihodi = 0;     // I
    qint64 rashodi = 0;     // E
    qint64 rezultat = 0;    // R
    qint64 danok = 0;       // T
    qint64 neto = 0;        // N
    QString opis1;          // result before tax
    QString opis3;          // the tax
    QString opis4;          // result after tax
};

class AnnualAccounts {
public:
    AnnualAccounts(data::Connection& conn, Dm3Statutory& dm) : m_conn(conn), m_dm(dm) {}

    // The client's form set (clients.obrazec), 0 when empty.
    int formSet() const;

    // Builds the rows of the session's tenant, client and year for the
    // form set in one transaction, reads them into the datasets, refills
    // Mxml0 and runs the first calculation. AnnualError when the form set is
    // empty (nothing created); the rows stay when the calculation stops.
    Preparation prvRefresh(int obrazec, const std::function<void(const QString&)>& status = {});

    // Reads the balances of both years, fills the trial balance and
    // evaluates every formula row level by level into Mxml0. A formula that
    // stops ends it with AnnualError, and Mxml0 keeps what it held.
    void firstCalculation(const std::function<void(const QString&)>& status = {});

    // The final values of the current Qxml02 row when its level is `nivo`,
    // saved at once. A formula that stops leaves the row as it was.
    void parsiraj2(int nivo, const std::function<void(const QString&)>& status = {});

    // The decision's figures from the finals of the value rows (form sets
    // 450 and 550; zeros and no captions for the others).
    Decision decision(int obrazec) const;

private:
    data::Connection& m_conn;
    Dm3Statutory& m_dm;
};

} // namespace kovra::statutory
