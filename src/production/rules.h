#pragma once
// The figures of a work order that are derived rather than typed: the
// material quantity from the norm, the pieces of a textile order that use a
// material, line values, the order's markup and agreed value, the coverage
// of a material line by stock and issues, and the shown figures of orders
// and lines. Exact amounts (core::Currency, four decimals, products rounded
// half to even at the fourth); whole denars and whole pieces round half to
// even. No database and no widgets: the work-order service and the windows
// call these.

#include "core/currency.h"

#include <QList>
#include <QString>

namespace kovra::production {

using core::Currency;

// The order code: running number, "-", the year's last two digits and the
// kind (number 7 of 2025 of kind S is "7-25S").
QString orderCode(int norderno, int godina, const QString& rn_vid);
// Characters 3 and 4 of the year, as the order code shows it.
QString yearDigits(int godina);

// Whole units of a material issued only whole: raised to the next whole
// number unless the fraction is below 0.05 (2.04 gives 2, 2.05 gives 3).
Currency wholeUnits(Currency q);

// Whether a unit of measure means pieces (the material is then issued in
// whole units): its search key begins with "BR", "PAR" or "KOM".
bool countedUnit(const QString& em);

// A material line's quantity fields as the quantity rule reads and writes them.
struct MaterialQuantities {
    Currency kol1;      // norm per product
    Currency rezerva;   // reserve percent
    bool cel = false;   // whole units only
    bool fiks = false;  // the line's total is fixed and the norm follows it
    int vleguva = 0;    // pieces of the order that use the material
    Currency kol;       // quantity for the whole order
    Currency kol2;      // quantity for vleguva pieces
};

// The quantity rule: with the total not fixed, kol = norm × planned ×
// (1 + reserve %) when there are no counted pieces and that is positive,
// otherwise kol2 = norm × pieces × (1 + reserve %) and kol stays; whole
// units where the line asks. With the total fixed and pieces counted, the
// norm follows kol2. A reserve of −100 % leaves a fixed line's norm as it is.
void smetajPotkol(MaterialQuantities& line, Currency plankol);

// The pieces of an order that use a material: with an empty design mask the
// planned quantity rounded; otherwise, for design d (1..) and size j
// (1..sizes), the design's pieces in size j when the mask holds "1" at
// position (d − 1) × 36 + j.
struct Design {
    int ndez = 0;
    QList<int> sizes;   // pieces per size, size 1 first
};
int vleguvaVo(const QString& vodezeni, Currency plankol, int sizes, const QList<Design>& designs);

// Line and order values.
Currency materialValue(Currency kol, Currency cena);
Currency labourValue(Currency casvkup, Currency cena, Currency plankol);
qint64 agreedValue(Currency cena, Currency plankol);
qint64 markup(qint64 vr_materijal, qint64 vr_raka, qint64 vr_trosok, int proc_plus);

// Coverage state of a material line: 3 covered by stock and issues, 2 at
// least half covered, 1 less than half, 0 without a quantity.
int coverageStatus(Currency kol, Currency zaliha, Currency trebuvano);
// How many products the stock and issues of a material line cover: at
// most the planned quantity rounded, 0 without a norm.
qint64 productsCovered(Currency kol1, Currency rezerva, Currency zaliha, Currency trebuvano, Currency plankol);
// What is still missing of a line: kol − issued − stock, at least 0.
Currency missing(Currency kol, Currency trebuvano, Currency zaliha);

// The quantity of a material a refresh of coverage asks for: planned ×
// norm × (1 + reserve/100) to four decimals, whole units where `cel`.
Currency coverageQuantity(Currency plankol, Currency kol1, Currency rezerva, bool cel);
// What a reservation takes of a line: the need (kol − issued, at least 0)
// as far as the stock reaches, at least 0.
Currency reservable(Currency kol, Currency trebuvano, Currency zaliha);
// What a purchase order asks of a supplier for a shortage, in packages of
// `pe`: when the shortage rounded to whole units leaves a remainder over
// whole packages, the next whole number of packages; otherwise (or without
// a package size) the shortage itself. 10.3 by 5 → 10.3, 10.6 by 5 → 15.
Currency packedQuantity(Currency shortage, Currency pe);
// A plan row whose products covered fall short of the planned quantity
// (both rounded to whole units) is shown in red.
bool coverageShort(Currency zagotovi, Currency plankol);
// The order's currency mark after "ден/eur": "" → "ден" → "eur" → "ден";
// any other mark stays.
QString nextCurrencyMark(const QString& vald);
// A state flag after a click in the plan grid: 1 → 0, anything else → 1.
int toggledFlag(int value);
// The kinds list's height after a click on its title: collapsed (41) it
// opens to 18 a kind plus 23, at least 93; open it collapses to 41.
int kindsListHeight(int current, int kinds);

// The fixed rate of the euro in denars (setting money.fixed_eur_rate,
// 61.5 unless set) and a denar amount in euro at that rate.
Currency fixedEurRate();
Currency inEuro(Currency denars);

// Shown figures of an order.
struct OrderValues {
    qint64 vr_materijal = 0, vr_raka = 0, vr_trosok = 0, vr_plus = 0, ponudeno = 0;
    qint64 vkupno() const { return vr_materijal + vr_raka + vr_trosok + vr_plus; }
    qint64 razlika() const { return ponudeno - vkupno(); }
};

} // namespace kovra::production
