#pragma once
// The additional calculation's arithmetic as plain functions: the tenant's
// column definitions, the spreading of a pay row's net over the columns,
// and the output-based pay of the piece-rate entries. Hours and amounts are
// core::Currency; each final amount is rounded once, halves to even.

#include "core/currency.h"
#include "payroll/exact.h"

#include <QString>

#include <array>
#include <vector>

namespace kovra::payroll {

// The tenant's columns 0..12 (plata4): caption, percent, whether the hours
// count into the total; the alternative percentages of columns 0..11
// (proc30 = proc0, proc31..proc39, proc310 = proc40, proc311 = proc41).
struct ColumnDefs {
    std::array<QString, 13> opis;
    std::array<int, 13> proc{};
    std::array<int, 12> alt{};
    std::array<bool, 13> counts{};
    // A new plata4 row.
    static ColumnDefs defaults();
    int percent(int column, bool alternative) const { return alternative ? alt[size_t(column)] : proc[size_t(column)]; }
    // The field of the alternative percentage of a column: "proc3" + i.
    static QString altField(int column) { return QStringLiteral("proc3%1").arg(column); }
    // The stored column behind an alternative field (proc30 is proc0,
    // proc310 and proc311 are proc40 and proc41).
    static QString storedAltField(int column);
};

using Hours12 = std::array<core::Currency, 12>;

// Sum over columns 0..11 of hours x the column's mark.
core::Currency countedHours(const ColumnDefs& d, const Hours12& cas);

// The pay row a non-point employee's plata5 row follows.
struct PayRowHours {
    core::Currency plata_ef, plata_staz, cas_r, cas_pr, cas_ne, nad_cas;
};
struct SpreadResult {
    Hours12 cas{};
    Hours12 izn{};
    core::Currency vkneto, vkc;
};
// Copies the pay row's hours into columns 0, 1, 2 and 9 and spreads its net
// (plata_ef - plata_staz) over the columns in proportion to hours x
// percentage; column 0 takes what the others leave, column 9 keeps its
// amount. benstaz "3" weighs with the alternative set; "3", "5" and "35"
// price the columns with it.
SpreadResult spreadNet(const ColumnDefs& d, const QString& benstaz, const PayRowHours& row, const Hours12& cas,
                       const Hours12& izn);

// ---- output-based pay
// round(cena x kol).
core::Currency unitAmount(core::Currency cena, core::Currency kol);
// round(10000 x kol / (norm x days)) / 100 when all three are above 0, else 0.
core::Currency efficiency(core::Currency kol, core::Currency dnevNorma, int den);
// round(cas x point value x bod / month hours); hours above 0.
core::Currency pointEntryAmount(int cas, const Exact& pointValue, core::Currency bod, core::Currency monthHours);
// A unit counts as cubic metres when its Latin upper-case form is "M3".
bool cubicMetres(const QString& em);

struct PieceEntry {
    int den = 0, cas = 0;
    core::Currency kol, iznos, efikasnost;
    QString em;
    bool pobod = false;
};
struct PieceTotals {
    core::Currency mcas, miznos, mefikasnost, m3;
};
// The entries' totals over a month of monthHours (above 0): mefikasnost =
// round(sum(den x efikasnost) x 100 / hours x 8) / 100.
PieceTotals pieceTotals(const std::vector<PieceEntry>& entries, core::Currency monthHours);

} // namespace kovra::payroll
