// Write-off (OTP) and disposal (OTT): the operator enters the movement with
// its date and the pieces leaving in kol2; these operations work out the
// depreciation of the departing part up to that date (ABT rows, or the
// scaled daily run) and the cost and depreciation that leave with it.

#include "data/connection.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "hr_assets/assetmath.h"
#include "hr_assets/fixedassets.h"

#include <QHash>

#include <algorithm>

namespace kovra::hr_assets {

using core::Currency;
using data::Sql;

namespace {

bool isWriteOff(const Movement& m) { return m.dok == u"OTP" || m.dok == u"OTT"; }

// The kinds that move quantities (osn_dok.mat).
QHash<QString, int> quantityKinds(data::Connection& c)
{
    QHash<QString, int> mat;
    auto rs = c.query("SELECT dok, mat FROM osn_dok", {});
    while (rs.next())
        mat.insert(rs.text(0), rs.value(1).toInt());
    return mat;
}

const Movement* movementOf(const std::vector<Movement>& moves, qint64 id)
{
    for (const Movement& m : moves)
        if (m.id == id)
            return &m;
    return nullptr;
}

} // namespace

// Writes ABT rows for this year's depreciation of the departing part, one for the balance brought
// into the year and one for each addition since, then books the cost and depreciation that leave
// on the movement itself. Earlier results are cleared first, so a repeated run does not build on
// its own figures.
void FixedAssets::writeOffDaily(qint64 movementId, const QString& nalog)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        const auto a = lockAssetOfMovement(c, movementId, nalog);
        if (!a)
            return;
        std::vector<Movement> moves = readMovements(c, a->kod);
        const Movement* found = movementOf(moves, movementId);
        if (!found || !isWriteOff(*found) || found->kol2 <= 0)
            return;
        Movement wo = *found;
        const QDate W = wo.data;
        const QDate R(W.year() - 1, 12, 31);
        const qint64 N = QDate::isLeapYear(W.year()) ? 366 : 365;
        // The rate in whole ten-thousandths of a percent, 20 % being 200,000, so that the products
        // below stay integers until they are rounded once.
        const qint64 rate = a->stapka.roundTo(4).raw();
        const QHash<QString, int> mat = quantityKinds(c);

        // The movement starts again from nothing; the ABT rows of its date go.
        wo.nabavna = wo.ispravka = Currency();
        updateMovement(c, wo);
        deleteKindOfDate(c, a->kod, QStringLiteral("ABT"), W);
        // Read again so that the sums see the cleared write-off and no old ABT row of that date.
        // The ABT rows inserted below are not in this copy, so the running sums are corrected by
        // hand.
        moves = readMovements(c, a->kod);

        QDate L = R;
        // Depreciation already booked this year moves the start forward, so its days are not
        // charged twice.
        for (const Movement& m : moves)
            if (m.dok == u"AMO" && m.data > L && m.data < W)
                L = m.data;

        // The balance brought into the year.
        qint64 NQ = 0, C = 0, A = 0, V = 0;
        const auto add = [&](const Movement& m) {
            const qint64 nab = units(m.nabavna), isp = units(m.ispravka);
            NQ += qint64(m.kol1 - m.kol2) * mat.value(m.dok);
            C += nab;
            A += isp;
            V += nab - isp;
        };
        for (const Movement& m : moves) {
            // Stopping at the first later date relies on `moves` being in date order.
            if (m.data > R || m.id == movementId)
                break;
            add(m);
        }
        // Pieces leaving and the fraction Q / NQ of the asset they are.
        qint64 Q = 0;
        bool haveFraction = false;
        qint64 abtFirst = 0, abtAdded = 0;
        if (NQ > 0) {
            Q = std::min<qint64>(wo.kol2, NQ);
            haveFraction = true;
            if (V > 0 && rate > 0) {
                // Without a run this year, a write-off on 31 March of a common year counts 90
                // days; after an AMO of 31 January it counts 59.
                const qint64 n = L == R ? W.dayOfYear() : L.daysTo(W);
                const Wide u = Wide(C) * rate * n;   // U × 100 × 10,000 × N
                if (u > 0) {
                    // Cost 120,000 at 20 %, 73 of 365 days and 2 of 10 pieces give 960. The result
                    // is held between 0 and the book value V.
                    const qint64 isp = std::max<qint64>(
                        std::min(roundRatio(u * Q, Wide(PercentScale) * N * NQ), V), 0);
                    Movement abt;
                    abt.kod = a->kod;
                    abt.data = W;
                    abt.dok = QStringLiteral("ABT");
                    abt.ispravka = money(isp);
                    abt.procent = a->stapka;
                    abt.osnovica = money(roundRatio(Wide(C) * Q, NQ));
                    abt.broj = QString::number(n) + QStringLiteral(" денови");
                    abt.opis = QStringLiteral("Амортизација на отпис (") + QString::number(Q) + u')';
                    insertMovement(c, abt);
                    V -= isp;
                    A += isp;
                    abtFirst = isp;
                }
            }
        }
        qint64 NQ1 = NQ;
        std::vector<const Movement*> additions;
        for (const Movement& m : moves)
            if (m.data > R && m.data < W) {
                add(m);
                if (units(m.nabavna) > 0)
                    additions.push_back(&m);
            }
        if (NQ > 0) {
            // The quantity now includes this year's movements, so the cap is taken anew: 12 pieces
            // leaving were cut to an opening 10, but count as 12 once 5 more have come in.
            Q = std::min<qint64>(wo.kol2, NQ);
            NQ1 = NQ;
            haveFraction = true;
            for (const Movement* m : additions) {
                const qint64 nab = units(m->nabavna);
                const qint64 n = m->data.daysTo(W);
                // An addition is charged from its own date and by no more than its cost: 36,500 at
                // 20 % for 100 of 365 days gives 2,000, and 3 of 15 pieces take 400 of it.
                const qint64 u = std::min(roundRatio(Wide(nab) * rate * n, Wide(PercentScale) * N), nab);
                if (u <= 0)
                    continue;
                const qint64 isp = roundRatio(Wide(u) * Q, NQ);
                Movement abt;
                abt.kod = a->kod;
                abt.data = W;
                abt.dok = QStringLiteral("ABT");
                abt.nalog = nalog;
                abt.ispravka = money(isp);
                abt.procent = a->stapka;
                // The base is weighted by the days as well, 2,000 in the same example, so that
                // base times rate gives the 400 booked.
                abt.osnovica = money(roundRatio(Wide(nab) * n * Q, Wide(N) * NQ));
                abt.broj = QString::number(n) + QStringLiteral(" денови");
                insertMovement(c, abt);
                V -= isp;
                abtAdded += isp;
            }
        }
        // The write-off itself: the departing share of the cost, and of the
        // depreciation before this year's ABT, plus this year's ABT (already
        // the departing part's).
        wo.osnovica = money(C);
        if (haveFraction) {
            wo.nabavna = money(-std::max<qint64>(roundRatio(Wide(C) * Q, NQ1), 0));
            // abtFirst was added to A but already belongs to the departing part, so it is taken
            // out before scaling and added back whole. With 30,000 from before, 2 of 10 pieces and
            // 960 of ABT, 6,000 + 960 = 6,960 leaves.
            const Wide x = Wide(A - abtFirst) * Q + Wide(abtFirst + abtAdded) * NQ1;
            wo.ispravka = money(-std::max<qint64>(roundRatio(x, NQ1), 0));
        }
        updateMovement(c, wo);
        recomputeTotals(c, a->kod);
    });
}

void FixedAssets::writeOffDepreciation(qint64 movementId, const QString& nalog)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        const auto a = lockAssetOfMovement(c, movementId, nalog);
        if (!a || a->kolicina <= 0)
            return;
        const std::vector<Movement> moves = readMovements(c, a->kod);
        const Movement* wo = movementOf(moves, movementId);
        if (!wo || !isWriteOff(*wo))
            return;
        const qint64 Q = wo->kol2;
        const QString woNalog = wo->nalog;
        const QDate W = wo->data;
        // The AMO of this date goes before the movements are read again, so the new run does not
        // count the one it replaces.
        deleteKindOfDate(c, a->kod, QStringLiteral("AMO"), W);
        // The daily method whatever the client's; the last row it gives is
        // the departing part's share, on the write-off's voucher.
        std::vector<Movement> rows = depreciationRows(*a, readMovements(c, a->kod), W, nalog, Method::Daily);
        if (!rows.empty()) {
            Movement& last = rows.back();
            // Only the last row is cut to the departing pieces, the earlier ones stay as computed:
            // 9,000 with 2 of 10 pieces becomes 1,800. The check at the start keeps the divisor
            // above 0.
            last.osnovica = money(roundRatio(Wide(units(last.osnovica)) * Q, a->kolicina));
            last.ispravka = money(roundRatio(Wide(units(last.ispravka)) * Q, a->kolicina));
            last.kol2 = int(Q);
            last.nalog = woNalog;
        }
        insertMovements(c, rows);
        recomputeTotals(c, a->kod);
    });
}

void FixedAssets::writeOffMonthly(qint64 movementId)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        const auto a = lockAssetOfMovement(c, movementId, {});
        if (!a)
            return;
        const std::vector<Movement> moves = readMovements(c, a->kod);
        const Movement* found = movementOf(moves, movementId);
        if (!found || !isWriteOff(*found) || found->kol2 <= 0)
            return;
        Movement wo = *found;
        const QDate W = wo.data;
        const qint64 rate = a->stapka.roundTo(4).raw();
        const QHash<QString, int> mat = quantityKinds(c);

        qint64 NQ = 0, QA = 0, C = 0, V = 0;
        for (const Movement& m : moves) {
            if (m.data >= W || m.id == movementId)
                break;
            const int k = mat.value(m.dok);
            NQ += qint64(m.kol1 - m.kol2) * k;
            // QA counts the pieces received and NQ those still there: 10 in and 4 out give 10 and
            // 6. NQ decides whether there is anything to write off; the shares below are taken of
            // QA.
            QA += qint64(m.kol1) * k;
            C += units(m.nabavna);
            V += units(m.nabavna) - units(m.ispravka);
        }
        if (NQ <= 0)
            throw AssetError(QStringLiteral("Нема евиденција за количината за автоматска пресметка !"));
        const qint64 Q = std::min<qint64>(wo.kol2, QA);
        // Months of the year to the write-off: the month itself counts from
        // its 15th.
        const qint64 k = W.month() - (W.day() < 15 ? 1 : 0);
        // M = C × rate / 100 / 12 × k, at most V, as a fraction mNum / mDen.
        Wide mNum = 0, mDen = 1;
        if (V > 0 && rate > 0) {
            mNum = Wide(C) * rate * k;
            mDen = Wide(PercentScale) * 12;
            // Cost 120,000 at 20 % for 3 months is 6,000; with only 5,000 of book value left the
            // fraction becomes 5,000 / 1.
            if (mNum > Wide(V) * mDen) {
                mNum = V;
                mDen = 1;
            }
        }
        wo.osnovica = money(roundRatio(Wide(C) * Q, QA));
        wo.nabavna = wo.ispravka = Currency();
        if (V > 0) {
            if (mNum > 0)
                wo.ispravka = money(roundRatio(mNum * Q, mDen * QA));
            // The smaller of V − ispravka and C × F.
            const qint64 rest = V - units(wo.ispravka);
            // Both sides are multiplied by QA, so the comparison has no rounding in it. For 2 of
            // 10 pieces of 120,000 the share is 24,000; a rest of 18,800 is smaller and leaves
            // instead.
            const qint64 leaving = Wide(rest) * QA < Wide(C) * Q ? rest : roundRatio(Wide(C) * Q, QA);
            wo.nabavna = money(-std::max<qint64>(leaving, 0));
        } else {
            // With no book value left, cost and depreciation leave in equal amounts, so their
            // difference stays as it was.
            wo.nabavna = wo.ispravka = money(-roundRatio(Wide(C) * Q, QA));
        }
        updateMovement(c, wo);
        recomputeTotals(c, a->kod);
    });
}

} // namespace kovra::hr_assets
