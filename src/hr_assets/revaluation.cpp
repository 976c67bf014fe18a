// Revaluation: the cost and accumulated depreciation raised by the sum of
// the monthly coefficients (osn_reval) of the session year, the balance
// brought into the year from January, each movement of the year from the
// month after its own, written as REV movements of the run date.

#include "core/formats.h"
#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "hr_assets/assetmath.h"
#include "hr_assets/fixedassets.h"
#include "ledger/session.h"

#include <algorithm>

namespace kovra::hr_assets {

using core::Currency;
using data::Sql;

// Returns the year's percents indexed by month, 1 to 12; entry 0 is unused. A month without a row
// stays zero, and a row with another month number is ignored.
std::vector<Currency> FixedAssets::coefficients(data::Connection& c)
{
    std::vector<Currency> k(13);
    auto rs = c.query(Sql("SELECT mesec, procent FROM osn_reval WHERE godina=? ORDER BY mesec", {m_session.godina}));
    while (rs.next()) {
        const int mesec = rs.value(0).toInt();
        if (mesec >= 1 && mesec <= 12)
            k[size_t(mesec)] = rs.amount(1).roundTo(4);
    }
    return k;
}

// Replaces the asset's REV movements of date `d` in one transaction and returns the number of rows
// written, or 0 when the asset cannot be locked. The old rows of that date go before the movements
// are read, so a second run does not count its own earlier result.
int FixedAssets::revalue(const QString& kod, const QDate& d, const QString& nalog)
{
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c, nalog);
        if (!lockAsset(c, kod))
            return 0;
        deleteKindOfDate(c, kod, QStringLiteral("REV"), d);
        const std::vector<Currency> k = coefficients(c);
        // A range that starts after its end sums to zero, which is how a movement made in month M
        // itself stays unrevalued.
        const auto sum = [&](int from, int to) {
            Currency s;
            for (int m = std::max(from, 1); m <= to && m <= 12; ++m)
                s += k[size_t(m)];
            return s;
        };
        // The last day of the year before `d`. For a run on 30.06.2024, movements up to 31.12.2023
        // form the opening balance and later ones up to the run date belong to the year.
        const QDate R(d.year() - 1, 12, 31);
        const int M = d.month();

        struct Collected {
            qint64 cost;
            qint64 accumulated;
            int month;
        };
        qint64 C0 = 0, A0 = 0, E = 0;
        std::vector<Collected> collected;
        for (const Movement& m : readMovements(c, kod)) {
            if (m.data <= R) {
                C0 += units(m.nabavna);
                A0 += units(m.ispravka);
            } else if (m.data <= d) {
                // A movement without cost gets no entry of its own; its depreciation still goes
                // into the year's sum.
                if (units(m.nabavna) != 0)
                    collected.push_back({units(m.nabavna), 0, m.data.month()});
                E += units(m.ispravka);
            }
        }
        // The year's depreciation goes with the first movement revalued on
        // its own, else with the opening balance.
        if (E > 0) {
            if (!collected.empty())
                collected.front().accumulated = E;
            else
                A0 += E;
        }
        // The product is formed in Wide before it is divided and rounded. A cost of 1000.00 at 2.5
        // percent gives 25.00.
        const auto write = [&](qint64 cost, qint64 accumulated, Currency K, const QString& broj) {
            Movement r;
            r.kod = kod;
            r.data = d;
            r.dok = QStringLiteral("REV");
            r.nalog = nalog;
            r.nabavna = money(roundRatio(Wide(cost) * K.raw(), PercentScale));
            r.ispravka = money(roundRatio(Wide(accumulated) * K.raw(), PercentScale));
            r.procent = K;
            r.broj = broj;
            insertMovement(c, r);
        };
        int rows = 0;
        if (C0 != 0 || A0 != 0) {
            const Currency K = sum(1, M);
            if (K > Currency()) {
                write(C0, A0, K, QStringLiteral("12 мес"));
                ++rows;
            }
        }
        for (const Collected& x : collected) {
            // With M = 6 a March movement sums April to June and is marked "3-6"; a June movement
            // sums nothing and writes no row.
            const Currency K = sum(x.month + 1, M);
            if (K > Currency()) {
                write(x.cost, x.accumulated, K, QString::number(x.month) + u'-' + QString::number(M));
                ++rows;
            }
        }
        // Runs even when no row was written, because the deletion above may have changed the
        // totals.
        recomputeTotals(c, kod);
        return rows;
    });
}

// The guard and the log entry have their own transaction, and each asset is revalued in another. A
// failure midway leaves the earlier assets revalued; a new run for the same date replaces their
// rows.
BulkResult FixedAssets::revalueAll(const QDate& d, const QString& nalog, const Progress& progress)
{
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c, nalog);
        ledger::logActivity(c, m_session, QStringLiteral("Sproveduvanje na revalorizacija"), core::dateText(d));
    });
    BulkResult result;
    for (const Listed& l : activeAssets()) {
        if (progress)
            progress(l.grupa + u' ' + l.kod);
        result.rows += revalue(l.kod, d, nalog);
        ++result.assets;
    }
    return result;
}

int FixedAssets::removeRevaluation(const QDate& d, const Progress& progress)
{
    return removeKindOfDate(QStringLiteral("REV"), d, "Brisenje na Revalorizacija", progress);
}

} // namespace kovra::hr_assets
