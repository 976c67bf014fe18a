// Straight-line depreciation to a date: AMO movements, by days or by whole
// months, from the last depreciation of the year (or the year start) to the
// run date, for the balance brought into the period and for every
// acquisition of the period.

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

namespace {

QDate yearStart(const QDate& d) { return QDate(d.year() - 1, 12, 31); }

// The start of the period: the latest depreciation after the year start and
// before the run date, else the year start.
QDate periodStart(const std::vector<Movement>& moves, const QDate& d)
{
    const QDate r = yearStart(d);
    QDate s = r;
    for (const Movement& m : moves)
        if (m.dok == u"AMO" && m.data > s && m.data < d)
            s = m.data;
    return s;
}

// What the period starts from: base B (cost), accumulated depreciation A
// and book value V of the movements up to the period start S, with the
// reductions of cost of the period and its depreciation; P is the cost that
// left in the period. A movement of the period with a negative cost and a
// positive depreciation counts under both rules.
struct Opening {
    qint64 B = 0, A = 0, V = 0, P = 0;
};

Opening opening(const std::vector<Movement>& moves, const QDate& s, const QDate& d)
{
    Opening o;
    for (const Movement& m : moves) {
        const qint64 nab = units(m.nabavna), isp = units(m.ispravka);
        if (m.data <= s) {
            o.B += nab;
            o.A += isp;
            o.V += nab - isp;
            continue;
        }
        if (m.data >= d)
            continue;
        if (nab < 0) {
            o.B += nab;
            o.A += isp;
            o.V += nab - isp;
            o.P -= nab;
        }
        if (isp > 0) {
            o.A += isp;
            o.V += nab - isp;
        }
    }
    return o;
}

Movement row(const Asset& a, const QDate& d, const QString& nalog, qint64 charge, qint64 osnovica, const QString& broj)
{
    Movement m;
    m.kod = a.kod;
    m.data = d;
    m.dok = QStringLiteral("AMO");
    m.nalog = nalog;
    m.ispravka = money(charge);
    m.osnovica = money(osnovica);
    m.procent = a.stapka;
    m.broj = broj;
    return m;
}

// By days: N days in the year, n from the period start (or the
// acquisition) to the run date.
std::vector<Movement> daily(const Asset& a, const std::vector<Movement>& moves, const QDate& d, const QString& nalog)
{
    const qint64 rate = a.stapka.roundTo(4).raw();
    const qint64 residual = units(a.rezidualna);
    const qint64 N = QDate::isLeapYear(d.year()) ? 366 : 365;
    const QDate s = periodStart(moves, d);
    const Opening o = opening(moves, s, d);
    const qint64 B = o.B, A = o.A, V = o.V;
    const qint64 base = std::max<qint64>(B - residual, 0);
    std::vector<Movement> rows;
    qint64 first = 0;
    if (A < base) {
        const qint64 n = s.daysTo(d);
        // The residual value is never depreciated: a charge stops at the
        // base less what is already depreciated, and at the book value.
        qint64 charge = roundRatio(Wide(base) * rate * n, Wide(PercentScale) * N);
        charge = std::min({charge, V, base - A});
        if (charge > 0) {
            rows.push_back(row(a, d, nalog, charge, roundRatio(Wide(base) * n, N),
                               QString::number(n) + QStringLiteral(" Денови")));
            first = charge;
        }
    }
    // Acquisitions of the period, each from its own date; the residual value
    // is taken from them in order until it is used up.
    qint64 V2 = -first;
    for (const Movement& m : moves)
        V2 += units(m.nabavna) - units(m.ispravka);
    qint64 left = residual;
    for (const Movement& m : moves) {
        const qint64 nab = units(m.nabavna);
        if (!(m.data > s && m.data < d && nab > 0))
            continue;
        const qint64 base_i = std::max<qint64>(nab - left, 0);
        left -= nab - base_i;
        const qint64 n = m.data.daysTo(d);
        qint64 charge = roundRatio(Wide(base_i) * rate * n, Wide(PercentScale) * N);
        charge = std::min({charge, base_i, V2});
        if (charge > 0) {
            rows.push_back(row(a, d, nalog, charge, roundRatio(Wide(base_i) * n, N),
                               QString::number(n) + QStringLiteral(" денови")));
            V2 -= charge;
        }
    }
    return rows;
}

// By whole months from the period start's month to the run date's.
std::vector<Movement> monthly(const Asset& a, const std::vector<Movement>& moves, const QDate& d, const QString& nalog)
{
    const qint64 rate = a.stapka.roundTo(4).raw();
    const qint64 residual = units(a.rezidualna);
    const QDate s = periodStart(moves, d);
    const qint64 months = (12 * d.year() + d.month()) - (12 * s.year() + s.month());
    const Opening o = opening(moves, s, d);
    const qint64 B = o.B, A = o.A;
    qint64 P = o.P;
    const qint64 base = std::max<qint64>(B - residual, 0);
    std::vector<Movement> rows;
    if (A < base) {
        const qint64 charge = std::min(roundRatio(Wide(base) * rate * months, Wide(PercentScale) * 12), base - A);
        if (charge > 0) {
            rows.push_back(row(a, d, nalog, charge, base, QString::number(months) + QStringLiteral(" мес.")));
            P = 0;
        }
    }
    // Acquisitions of the period from the month after their own; the cost
    // that left in the period (pool P) is taken from them first.
    for (const Movement& m : moves) {
        const qint64 nab = units(m.nabavna);
        if (!(m.data > s && m.data < d && nab > 0))
            continue;
        qint64 base_i = nab;
        if (P > 0) {
            base_i = std::max<qint64>(nab - P, 0);
            P -= nab - base_i;
        }
        const qint64 m_i = d.month() - m.data.month();
        const qint64 charge = std::min(roundRatio(Wide(base_i) * rate * m_i, Wide(PercentScale) * 12), base_i);
        if (charge > 0)
            rows.push_back(row(a, d, nalog, charge, roundRatio(Wide(base_i) * m_i, 12),
                               QString::number(m_i) + QStringLiteral(" мес.")));
    }
    return rows;
}

} // namespace

std::vector<Movement> FixedAssets::depreciationRows(const Asset& a, const std::vector<Movement>& moves, const QDate& d,
                                                    const QString& nalog, Method method) const
{
    return method == Method::Monthly ? monthly(a, moves, d, nalog) : daily(a, moves, d, nalog);
}

FixedAssets::Method FixedAssets::clientMethod()
{
    const int ammd = m_conn.scalar(Sql("SELECT ammd FROM clients WHERE knig=? AND client=?",
                                       {m_session.knig, m_session.client}))
                         .toInt();
    return ammd == 1 ? Method::Monthly : Method::Daily;
}

int FixedAssets::deleteKindOfDate(data::Connection& c, const QString& kod, const QString& dok, const QDate& d)
{
    return int(c.exec(Sql("DELETE FROM osn_promet WHERE knig=? AND client=? AND kod=? AND dok=? AND data=?",
                          {m_session.knig, m_session.client, kod, dok, d})));
}

int FixedAssets::depreciate(const QString& kod, const QDate& d, const QString& nalog, Method method)
{
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c, nalog);
        const auto l = lockAssetWithMovements(c, kod);
        return l ? rewriteDepreciation(c, *l, d, nalog, method) : 0;
    });
}

int FixedAssets::rewriteDepreciation(data::Connection& c, const LockedAsset& l, const QDate& d, const QString& nalog,
                                     Method method)
{
    // The depreciation of the date itself is what is being replaced: the
    // charge is worked out as if it were not there.
    std::vector<Movement> others;
    others.reserve(l.moves.size());
    for (const Movement& m : l.moves)
        if (!(m.data == d && m.dok.compare(u"AMO", Qt::CaseInsensitive) == 0))
            others.push_back(m);
    std::vector<Movement> rows = depreciationRows(l.asset, others, d, nalog, method);
    const int written = int(rows.size());
    replaceKindOfDate(c, l.moves, QStringLiteral("AMO"), d, std::move(rows));
    recomputeTotals(c, l.asset.kod);
    return written;
}

BulkResult FixedAssets::depreciateAll(const QDate& d, const QString& nalog, const Progress& progress)
{
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    const Method method = clientMethod();
    data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c, nalog);
        ledger::logActivity(c, m_session, QStringLiteral("Sproveduvanje na Amortizacija"), core::dateText(d));
    });
    BulkResult result;
    for (const Listed& l : activeAssets()) {
        if (progress)
            progress(l.grupa + u' ' + l.kod);
        // Each asset its own unit: the skip rules read the asset as it is
        // locked, and a failure leaves its earlier rows and totals.
        const int rows = data::runTransaction(m_conn, [&](data::Connection& c) {
            guard(c, nalog);
            const auto locked = lockAssetWithMovements(c, l.kod);
            if (!locked)
                return -1;
            const Asset& a = locked->asset;
            if (a.stapka <= Currency() || (a.kolicina != 0 && a.kolicina - a.kol_otp - a.kol_ott < 1)
                || a.knvrednost < Currency::fromUnits(1))
                return -1;
            return rewriteDepreciation(c, *locked, d, nalog, method);
        });
        if (rows < 0) {
            ++result.skipped;
            continue;
        }
        ++result.assets;
        result.rows += rows;
    }
    return result;
}

int FixedAssets::removeKindOfDate(const QString& dok, const QDate& d, const char* activity, const Progress& progress)
{
    if (!d.isValid())
        throw AssetError(QStringLiteral("Невалиден датум !"));
    const std::vector<Listed> assets = activeAssets();
    return data::runTransaction(m_conn, [&](data::Connection& c) {
        guard(c);
        ledger::logActivity(c, m_session, QString::fromUtf8(activity), core::dateText(d));
        int removed = 0;
        for (const Listed& l : assets) {
            if (progress)
                progress(l.grupa + u' ' + l.kod);
            if (!lockAsset(c, l.kod))
                continue;
            if (const int n = deleteKindOfDate(c, l.kod, dok, d)) {
                removed += n;
                recomputeTotals(c, l.kod);
            }
        }
        return removed;
    });
}

int FixedAssets::removeDepreciation(const QDate& d, const Progress& progress)
{
    return removeKindOfDate(QStringLiteral("AMO"), d, "Brisenje na Amortizacija", progress);
}

} // namespace kovra::hr_assets
