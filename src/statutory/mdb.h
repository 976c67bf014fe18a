#pragma once
// Monthly profit-tax advances: the previous year's tax spread over the
// months, each month's advance raised by its revaluation percentage, an
// overpayment left from the previous year spent on the advances from
// February on, only the rest paid; a month's advance posted to the ledger.
//
// Amounts are whole denars. A month with a voucher number keeps its
// advance, spend and payment through every recalculation; its spend still
// reduces the overpayment left for later months.

#include "core/currency.h"
#include "data/guard.h"
#include "ledger/journal/posting.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::data {
class Connection;
}

namespace kovra::statutory {

inline constexpr const char* MdbForm = "MDB";

// The monthly obligation: the yearly one over `months`, half to even
// (nothing for no months).
std::optional<qint64> mdbMonthlyObligation(qint64 yearly, int months);

// Whether a client of kind `vid` pays its advances without revaluation
// (kinds 111 and 112).
bool mdbWithoutRevaluation(const QString& vid);

// procent + 100: the month's revaluation as a percentage of the obligation.
core::Currency mdbProcent2(core::Currency procent);

struct MdbMonth {
    int id = 0;
    int mesec = 0;
    qint64 presmetano = 0;
    qint64 plateno = 0;
    qint64 iskoristeno = 0;
    qint64 subneiskor = 0;
    QString nalog;
};

// What a month's figures come from.
struct MdbYear {
    qint64 mesobvrska = 0;        // this year's monthly obligation
    qint64 mesobvrskaLani = 0;    // last year's: January's base
    qint64 pretakontacija = 0;    // the overpayment left from last year
    bool withoutRevaluation = false;
    QHash<int, core::Currency> procent;   // revaluation by month
};

struct MdbTotals {
    qint64 presmetano = 0;
    qint64 iskoristeno = 0;
    qint64 plateno = 0;
    qint64 neiskoristeno = 0;     // minus the overpayment still unspent
};

// The advance of a month that has none yet and no voucher; the month's own
// advance otherwise.
qint64 mdbAdvance(const MdbMonth& m, const MdbYear& y);

// The recalculation of the months in order of month: advances, spend,
// payment and the unspent subtotal; the year's totals.
MdbTotals mdbRecalculate(std::vector<MdbMonth>& months, const MdbYear& y);

// "МДБ 3м/2025".
QString mdbPostingText(int mesec, int godina);
// kcg + "#MDB 3-2025".
QString mdbDocumentKey(const QString& kcg, int mesec, int godina);

// The advances of a client-year in the tables mdbpr, mdb1, mdb2; every
// write in one transaction under the write guard of `rule` (f01, year).
class MonthlyAdvances {
public:
    MonthlyAdvances(data::Connection& conn, std::function<data::WriteRule()> rule);

    // The full recalculation of the months and the year's totals, which are
    // saved on the year's row (made when missing). The months are read and
    // written under a locking read, so a voucher number written meanwhile
    // keeps its month.
    MdbTotals recalculate(const data::Session& s, const QString& clientVid);

    // A month row numbered after the months listed; its id.
    int addMonth(const data::Session& s);
    // A row for `mesec` unless the month has one; whether it was made.
    bool ensureMonth(const data::Session& s, int mesec);
    // A row for every month of the tenant's percentages that has none.
    int activateAll(const data::Session& s);

    // The months' percentages other tenants entered for the year, one per
    // month: the template tenant's where it has one, else the most frequent
    // (the lower of equally frequent ones).
    static QHash<int, core::Currency> publicPercentages(data::Connection& c, int godina, int templateTenant);
    // The months the tenant's own list lacks, taken from publicPercentages;
    // how many were added.
    int takePercentages(const data::Session& s, int templateTenant);

    // "Контирај": the entry of month row `id`: the advance on the debit
    // account and on the credit account, dated the month's last day, in the
    // month's voucher. Empty for an advance of 0. A month outside 1..12:
    // core::KovraError.
    ledger::Preview entry(const data::Session& s, int id, const QString& kontoDolguva, const QString& kontoPobaruva);
    // Whether "Спроведи" may write the entry: amounts, a voucher with a dash.
    static bool mayPost(const ledger::Preview& entry);
    // "Спроведи": the entry into its voucher, replacing the month's earlier
    // lines there (the service's refusals as ledger::PostingError).
    static ledger::PostingResult post(const ledger::Preview& entry, ledger::PostingService& service);

private:
    data::Connection& m_conn;
    std::function<data::WriteRule()> m_rule;
};

} // namespace kovra::statutory
