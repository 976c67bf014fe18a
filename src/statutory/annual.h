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
#include <QStringList>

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

    // Runs "Прв рефреш" when Mxml0 does not hold the session's client-year.
    void ensureFirstCalculation(const std::function<void(const QString&)>& status = {});

    // The final calculation: every base position takes its direct amount,
    // or the first calculation when that is 0 and `withFirst` (with `nnula`
    // no value below 0), saved; then the totals (cumulatives()).
    void finalCalculation(bool withFirst, const std::function<void(const QString&)>& status = {});
    // The totals' finals level by level from 2 to 6, each saved as computed.
    void cumulatives(const std::function<void(const QString&)>& status = {});

    // One condition of a verification rule over the saved finals: a run of
    // three digits is a position, any other run a number.
    // AnnualError when it does not read.
    bool bexpr(const QString& uslov, bool absolute) const;

    struct Verification {
        QStringList lines;    // one per rule shown, the revenue check, the closing message
        QStringList failed;   // the failed rules' numbers, the closing message
        bool allPassed = true;
    };
    // The registry's rules of the year and form set, then the activities'
    // revenue against the revenue positions.
    Verification verify(bool onlyErrors, bool absolute);

    // Writes the registry's XML file of the client's form set from the
    // saved finals into the client's folder, replacing an earlier one;
    // the document's text comes back in `text`. No file and an empty path
    // for a set the registry does not know.
    QString writeRegistryXml(QString* text = nullptr);

    // The decision's figures from the finals of the value rows (form sets
    // 450 and 550; zeros and no captions for the others).
    Decision decision(int obrazec) const;

private:
    data::Connection& m_conn;
    Dm3Statutory& m_dm;
};

} // namespace kovra::statutory
