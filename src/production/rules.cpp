/*
 * Computes the quantities, values and coverage figures of work orders from the arguments alone;
 * only the euro conversion reads something from outside, the rate held by core. The reserve
 * percent enters through one factor shared by the quantity rule, the coverage quantity and the
 * count of products covered, so the three agree on it. Raising to whole units is likewise one
 * shared step. Because products are rounded at four decimals, the order of multiplications can
 * change the last digit.
 */
#include "production/rules.h"

#include "core/eurorate.h"
#include "core/text.h"

#include <algorithm>

namespace kovra::production {

namespace {

const Currency Hundred = Currency::fromUnits(100);
const Currency One = Currency::fromUnits(1);

Currency reserveFactor(Currency rezerva) { return One + rezerva / Hundred; }

// Int(): the fraction dropped towards zero.
Currency truncated(Currency q) { return Currency::fromRaw(q.raw() / Currency::Scale * Currency::Scale); }

} // namespace

QString yearDigits(int godina) { return QString::number(godina).mid(2, 2); }

QString orderCode(int norderno, int godina, const QString& rn_vid)
{
    return QString::number(norderno) + u'-' + yearDigits(godina) + rn_vid;
}

Currency wholeUnits(Currency q) { return truncated(q + Currency::fromRaw(9500)); }

bool countedUnit(const QString& em)
{
    const QString key = core::mb_en2(em).toUpper();
    return key.startsWith(u"BR") || key.startsWith(u"PAR") || key.startsWith(u"KOM");
}

void smetajPotkol(MaterialQuantities& line, Currency plankol)
{
    const Currency f = reserveFactor(line.rezerva);
    if (!line.fiks) {
        // Norm 0.5, planned 10 and reserve 5 % give 0.5 × 10 × 1.05 = 5.25, raised to 6 where only
        // whole units are issued.
        const Currency q = line.kol1 * plankol * f;
        if (line.vleguva == 0 && q > Currency()) {
            line.kol = line.cel ? wholeUnits(q) : q;
            return;
        }
        // Reached with counted pieces, or without them when q is not positive; in the second case
        // kol2 becomes 0.
        const Currency q2 = line.vleguva == 0 ? Currency() : line.kol1 * Currency::fromUnits(line.vleguva) * f;
        line.kol2 = line.cel ? wholeUnits(q2) : q2;
        return;
    }
    // The rule run backwards, so both divisors must be nonzero: kol2 = 21 for 10 pieces at 5 %
    // reserve gives a norm of 2.
    if (line.vleguva > 0 && f != Currency())
        line.kol1 = line.kol2 / Currency::fromUnits(line.vleguva) / f;
}

int vleguvaVo(const QString& vodezeni, Currency plankol, int sizes, const QList<Design>& designs)
{
    if (vodezeni.isEmpty())
        return int(plankol.roundToUnits());
    int sum = 0;
    for (const Design& d : designs)
        for (int j = 1; j <= sizes && j <= d.sizes.size(); ++j) {
            // Zero-based index into blocks of 36 sizes per design: design 2, size 3 is at 38. A
            // position past the end of the mask counts as not marked.
            const int at = (d.ndez - 1) * 36 + j - 1;
            if (d.sizes[j - 1] > 0 && at >= 0 && at < vodezeni.size() && vodezeni[at] == u'1')
                sum += d.sizes[j - 1];
        }
    return sum;
}

Currency materialValue(Currency kol, Currency cena) { return kol * cena; }

Currency labourValue(Currency casvkup, Currency cena, Currency plankol)
{
    // The planned quantity is rounded before multiplying: 0.5 at 200 for 10.4 planned gives 1000,
    // not 1040.
    return casvkup * cena * Currency::fromUnits(plankol.roundToUnits());
}

qint64 agreedValue(Currency cena, Currency plankol) { return (cena * plankol).roundToUnits(); }

qint64 markup(qint64 vr_materijal, qint64 vr_raka, qint64 vr_trosok, int proc_plus)
{
    return (Currency::fromUnits(vr_materijal + vr_raka + vr_trosok) * Currency::fromUnits(proc_plus) / Hundred)
        .roundToUnits();
}

int coverageStatus(Currency kol, Currency zaliha, Currency trebuvano)
{
    if (kol <= Currency())
        return 0;
    const Currency have = zaliha + trebuvano;
    if (have >= kol)
        return 3;
    // Exactly half counts as 2: of 10, having 5 gives 2 and having 4.9 gives 1.
    return kol * Currency::fromRaw(5000) > have ? 1 : 2;
}

qint64 productsCovered(Currency kol1, Currency rezerva, Currency zaliha, Currency trebuvano, Currency plankol)
{
    if (kol1 <= Currency())
        return 0;
    const Currency divisor = reserveFactor(rezerva) * kol1;
    if (divisor <= Currency())
        return 0;
    // Integer division on raw values drops the fraction: 10 over 3 is 100000 × 10000 / 30000 =
    // 33333, then 3.
    const qint64 n = (zaliha + trebuvano).raw() * Currency::Scale / divisor.raw() / Currency::Scale;
    // std::clamp requires an upper bound not below the lower one, hence the floor of 0 under a
    // negative plan.
    return std::clamp<qint64>(n, 0, std::max<qint64>(0, plankol.roundToUnits()));
}

Currency missing(Currency kol, Currency trebuvano, Currency zaliha)
{
    return std::max(Currency(), kol - trebuvano - zaliha);
}

Currency fixedEurRate()
{
    return core::fixedEurRate().value_or(Currency::fromString(QStringLiteral("61.5")));
}

Currency inEuro(Currency denars) { return denars / fixedEurRate(); }

Currency coverageQuantity(Currency plankol, Currency kol1, Currency rezerva, bool cel)
{
    const Currency q = plankol * kol1 * reserveFactor(rezerva);
    return cel ? wholeUnits(q) : q;
}

Currency reservable(Currency kol, Currency trebuvano, Currency zaliha)
{
    const Currency need = std::max(Currency(), kol - trebuvano);
    return std::max(Currency(), std::min(zaliha, need));
}

Currency packedQuantity(Currency shortage, Currency pe)
{
    if (pe <= Currency())
        return shortage;
    const Currency rounded = Currency::fromUnits(shortage.roundToUnits());
    // For 10.6 by 5: 11 / 5 = 2.2, so two full packages and a remainder of 1, which makes three
    // packages, 15.
    const Currency packages = truncated(rounded / pe);
    if (rounded - packages * pe == Currency())
        return shortage;
    return pe * (packages + One);
}

bool coverageShort(Currency zagotovi, Currency plankol) { return zagotovi.roundToUnits() < plankol.roundToUnits(); }

QString nextCurrencyMark(const QString& vald)
{
    if (vald.isEmpty() || vald == u"eur")
        return QStringLiteral("ден");
    if (vald == u"ден")
        return QStringLiteral("eur");
    return vald;
}

int toggledFlag(int value) { return value == 1 ? 0 : 1; }

int kindsListHeight(int current, int kinds)
{
    if (current != 41)
        return 41;
    // Three kinds come to 77 and get 93; four get 95.
    return std::max(93, 18 * kinds + 23);
}

} // namespace kovra::production
