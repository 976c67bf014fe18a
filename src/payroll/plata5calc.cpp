/*
 * Spreads a pay row's net over the twelve hour columns and works out piece-rate pay. spreadNet
 * first settles the hours, then weighs them by percentage into a value per weighted hour, and
 * prices each column with it. The piece-rate functions stand apart: pieceTotals sums entries that
 * already carry an amount and an efficiency. Nothing here keeps state, so the results depend on
 * the arguments alone.
 */
#include "payroll/plata5calc.h"

#include "core/text.h"

namespace kovra::payroll {

using core::Currency;

ColumnDefs ColumnDefs::defaults()
{
    static const struct {
        const char16_t* opis;
        int proc;
        bool counts;
    } table[13] = {
        {u"Редовна работа", 100, true},   {u"Прекувремена работа", 135, true}, {u"Неплатено отсуство", 0, false},
        {u"Во државен празник", 150, false}, {u"Ноќна работа", 35, false},     {u"Во викенд", 35, false},
        {u"Во смени", 5, false},          {u"Годишен одмор", 100, true},      {u"", 100, true},
        {u"Боледување", 100, true},       {u"Во недела", 100, false},         {u"Во недела 2", 50, false},
        {u"", 100, true}};
    ColumnDefs d;
    for (size_t i = 0; i < 13; ++i) {
        d.opis[i] = QString::fromUtf16(table[i].opis);
        d.proc[i] = table[i].proc;
        d.counts[i] = table[i].counts;
    }
    d.alt[0] = d.proc[0];   // proc30 is proc0; the others start at 0
    return d;
}

QString ColumnDefs::storedAltField(int column)
{
    if (column == 0)
        return QStringLiteral("proc0");
    if (column >= 10)
        return QStringLiteral("proc4%1").arg(column - 10);
    return altField(column);
}

Currency countedHours(const ColumnDefs& d, const Hours12& cas)
{
    Currency sum;
    for (size_t i = 0; i < 12; ++i)
        if (d.counts[i])
            sum += cas[i];
    return sum;
}

SpreadResult spreadNet(const ColumnDefs& d, const QString& benstaz, const PayRowHours& row, const Hours12& cas,
                       const Hours12& izn)
{
    SpreadResult r;
    r.cas = cas;
    r.izn = izn;
    const Currency net = row.plata_ef - row.plata_staz;
    r.vkneto = net;
    r.vkc = row.cas_r + row.cas_pr + row.nad_cas;
    r.cas[1] = row.cas_pr;
    r.cas[2] = row.cas_ne;
    r.cas[9] = row.nad_cas;
    Currency others;
    // Column 9 is skipped because its nad_cas lies outside the cas_r + cas_pr that column 0 is cut
    // from. With cas_r 160, cas_pr 10 and 16 hours in column 7, both columns counted, the others
    // make 26 and column 0 keeps 144.
    for (size_t i = 1; i < 12; ++i)
        if (i != 9 && d.counts[i])
            others += r.cas[i];
    r.cas[0] = row.cas_r + row.cas_pr - others;
    const bool weighAlt = benstaz == u"3";
    // Under "5" and "35" the weights use the main percentages but the prices the alternative ones;
    // column 0 absorbs the difference.
    const bool priceAlt = benstaz == u"3" || benstaz == u"5" || benstaz == u"35";
    Exact w;
    for (int i = 0; i < 12; ++i)
        w = w + Exact(r.cas[size_t(i)]) * Exact::ratio(d.percent(i, weighAlt), 100);
    // Without a positive weight the value is 0, the other columns are priced at 0 and the whole
    // net falls to column 0.
    const Exact v = w > Exact(0) ? Exact(net) / w : Exact(0);
    Currency spread;
    for (int i = 1; i < 12; ++i) {
        if (i == 9)
            continue;
        r.izn[size_t(i)] = rounded(v * Exact(r.cas[size_t(i)]) * Exact::ratio(d.percent(i, priceAlt), 100));
        spread += r.izn[size_t(i)];
    }
    // Taking the remainder makes the columns other than 9 add up to the net exactly, whatever the
    // rounding did. For a net of 10000, 150 hours at 100 and 10 at 135 weigh 163.5; column 1 gets
    // 826 and column 0 gets 9174.
    r.izn[0] = net - spread;
    return r;
}

Currency unitAmount(Currency cena, Currency kol)
{
    return rounded(Exact(cena) * Exact(kol));
}

Currency efficiency(Currency kol, Currency dnevNorma, int den)
{
    if (!(kol > Currency()) || !(dnevNorma > Currency()) || den <= 0)
        return Currency();
    // Rounding in whole hundredths keeps two decimals: 25 pieces against a norm of 10 over 3 days
    // give 8333, that is 83.33.
    const qint64 hundredths = (Exact(10000) * Exact(kol) / (Exact(dnevNorma) * Exact(den))).round();
    return (Exact::ratio(hundredths, 100)).toCurrency();
}

Currency pointEntryAmount(int cas, const Exact& pointValue, Currency bod, Currency monthHours)
{
    return rounded(Exact(cas) * pointValue * Exact(bod) / Exact(monthHours));
}

bool cubicMetres(const QString& em)
{
    return core::mb_en2(em).toUpper() == u"M3";
}

PieceTotals pieceTotals(const std::vector<PieceEntry>& entries, Currency monthHours)
{
    PieceTotals t;
    Exact e;
    for (const PieceEntry& x : entries) {
        t.mcas += Currency::fromUnits(x.cas);
        t.miznos += x.iznos;
        // An entry marked pobod adds its hours and amount but no efficiency; the others weigh
        // theirs by their days.
        if (!x.pobod)
            e = e + Exact(x.den) * Exact(x.efikasnost);
        if (cubicMetres(x.em))
            t.m3 += x.kol;
    }
    // monthHours divides here unchecked, hence the precondition. 20 days at 125 in a month of 160
    // hours give 2500 x 100 / 160 x 8 = 12500, so 125.00.
    const qint64 hundredths = (e * Exact(100) / Exact(monthHours) * Exact(8)).round();
    t.mefikasnost = Exact::ratio(hundredths, 100).toCurrency();
    return t;
}

} // namespace kovra::payroll
