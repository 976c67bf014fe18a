#pragma once
// The accounting-fee calculator's rules: the quantities of the fee kinds
// counted from a client's work in a period, the yearly kinds prorated, the
// client's fee rows kept one per kind, and the overview of the work per
// client and operator. The datasets are DM6's money part (dm6_money.h).

#include "core/currency.h"
#include "data/session.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::money {

class Dm6Money;

// The counts of one client's work in a period.
struct FeeCounts {
    qint64 plt = 0, dp = 0, uvoz = 0, mat = 0, rnal1 = 0;     // goods lines with an item
    qint64 uvoz0 = 0, izvoz = 0, fakt = 0, rnal0 = 0;        // documents
    qint64 fddrk = 0, fddak = 0, fdvrk = 0, fdvak = 0, fdpif = 0;   // ledger lines
    qint64 ppr = 0, plvrb = 0, ppo = 0;                      // payrolls, their rows, changes
    qint64 osnnab = 0, osnamo = 0;                           // fixed-asset movements
    // The count a kind takes; 0 for a kind the calculation does not know.
    qint64 of(const QString& vid) const;
};

// Which count a goods line of document kind `dok` in warehouse `mag` goes
// to ("plt", "dp", "uvoz", "rnal1", "mat"); empty for an export line.
QString goodsLineKind(const QString& dok, const QString& mag);

// A yearly kind's quantity over a period of `days`: vogodina × days / 365
// at four decimals, the nearest whole number when it lies within 0.01.
core::Currency yearlyQuantity(int vogodina, qint64 days);

// One client's row of the work overview: its operators' counts.
struct WorkRow {
    int client = 0;
    QString cl_ime;
    std::vector<std::pair<QString, qint64>> byOperator;   // user_id, count
};
struct WorkOverview {
    std::vector<WorkRow> rows;
    // Operators in the order of their first appearance: user_id, user_ime.
    std::vector<std::pair<QString, QString>> operators;
};

class FeeCalculator {
public:
    FeeCalculator(Dm6Money& dm, data::Session session);

    // Progress for the status bar.
    std::function<void(const QString&)> status;

    FeeCounts count(const QDate& d1, const QDate& d2);
    // The tenant's price list gets every kind it lacks (price and yearly
    // count from the template) and the client a fee row for every kind of
    // the price list (dali 0 for a kind without description); one
    // transaction. The window's lists are read again when open.
    void ensureRows();
    // "Рекалк": every charged fee row's quantity counted for the period; one
    // transaction. Rows with dali 0 keep theirs.
    void recalculate(const QDate& d1, const QDate& d2);
    // "0" and "1": every fee row's quantity to 0, or coefficient to 1.
    void zeroQuantities();
    void resetCoefficients();
    // The work per client of the tenant (in client order) and operator.
    WorkOverview workOverview(const QDate& d1, const QDate& d2);
    // The overview as a workbook in the temp folder; its path.
    QString exportWorkOverview(const WorkOverview& w, const QDate& d1, const QDate& d2,
                               const std::function<QString(const QString&)>& translate, bool open);

private:
    void setColumn(const char* column, const core::Currency& value);
    // The window's lists read again when they are open.
    void reread();

    Dm6Money& m_dm;
    data::Session m_session;
};

} // namespace kovra::money
