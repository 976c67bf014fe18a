/*
 * Works out small payroll values from plain arguments or from the dataset row handed in, and keeps
 * no state between calls. The day counts and the contract calculation touch no dataset; the
 * payslip functions read some fields of the current row and set the calculated ones beside them.
 * payslipListFields runs payslipSums first, so the longer list gets the shorter one's fields too.
 */
#include "payroll/siderules.h"

#include "data/fields.h"
#include "payroll/exact.h"

namespace kovra::payroll {

using data::amount;
using data::F;

int denovi_d012(int d1, int d2, const QString& code, int monthDays)
{
    if (d1 == 0 || d2 == 0)
        return 0;
    int n = d2 - d1 + 1;
    // In a month of 30 days, 10 through 20 gives 11 days without a code, 20 with "2" and 21 with
    // "4".
    if (code == u"2")
        n = d2;
    else if (code == u"4")
        n = monthDays - d1 + 1;
    return std::max(0, n);
}

// Day 0 is not special here: 0 through 5 gives 6, where denovi_d012 gives 0.
int denovi_d12(int d1, int d2, const QString&)
{
    return std::max(0, d2 - d1 + 1);
}

void presmetajDog(ServiceContract& row)
{
    struct Rate {
        int expenses;
        Exact tax;    // percent of the net
        Exact base;   // factor of the contribution base
        bool onGross; // the base is of the net plus the tax
    };
    static const Rate rates[] = {
        {0, Exact::ratio(111111, 10000), Exact::ratio(13387, 10000), true},
        {25, Exact::ratio(8108, 1000), Exact::ratio(133426, 100000), false},
        {30, Exact::ratio(7527, 1000), Exact::ratio(13067, 10000), false},
        {50, Exact::ratio(5263, 1000), Exact::ratio(12051, 10000), false},
        {60, Exact::ratio(4167, 1000), Exact::ratio(1159, 1000), false},
    };
    const Exact P(row.isplateno);
    Currency c;
    // Before rounding, a net of 10000 at 25 % gives a tax of 810.8 and a base of 13342.6, which
    // the expenses below cut to 10006.95. A percent outside the table leaves persdan as it was and
    // c at 0, so pio and zdrav become 0.
    for (const Rate& r : rates) {
        if (row.ptrosok != Currency::fromUnits(r.expenses))
            continue;
        row.persdan = rounded(P * r.tax / Exact(100));
        c = rounded((r.onGross ? P + Exact(row.persdan) : P) * r.base);
        break;
    }
    if (!row.bezprid)
        c = Currency();
    // Rounded once here, so that both contributions are taken from the same base.
    const Exact b((Exact(c) * (Exact(100) - Exact(row.ptrosok)) / Exact(100)).round());
    row.pio = rounded(b * Exact::ratio(18, 100));
    row.zdrav = rounded(b * Exact::ratio(73, 1000));
}

void payslipSums(data::Dataset& ds)
{
    for (const char* name : {"pio", "zdrav", "dzdrav", "nevrab"}) {
        const QByteArray n(name);
        F(ds, (n + "12").constData())->setAsCurrency(amount(ds, (n + "1").constData()) + amount(ds, (n + "2").constData()));
    }
}

void payslipListFields(data::Dataset& ds, const PayslipPoints& p)
{
    payslipSums(ds);
    F(ds, "benstaz12")->setAsCurrency(amount(ds, "benstaz") + amount(ds, "benstaz2"));
    // An odd godstaz keeps its half: 7 gives 3.5.
    F(ds, "procstaz")->setAsCurrency(Exact::ratio(F(ds, "godstaz")->asInteger(), 2).toCurrency());
    F(ds, "Ecenabod3")->setAsCurrency(p.unitValue > Currency() ? p.unitValue : amount(ds, "cenabod"));
    const bool civil = amount(ds, "bod") > Currency() && p.ds && p.unitValue == Currency()
                       && p.minbruto >= Currency::fromUnits(1);
    F(ds, "minbruto")->setAsCurrency(civil ? p.minbruto : Currency());
}

void payslipPlata5Fields(data::Dataset& ds, const std::array<Currency, 12>& marks)
{
    Currency iznos, cas;
    for (int i = 0; i < 12; ++i) {
        iznos += amount(ds, QStringLiteral("izn%1").arg(i).toLatin1().constData());
        cas += (Exact(amount(ds, QStringLiteral("cas%1").arg(i).toLatin1().constData())) * Exact(marks[size_t(i)]))
                   .toCurrency();
    }
    F(ds, "vkupiznos")->setAsCurrency(iznos);
    F(ds, "vkupcas")->setAsCurrency(cas);
}

QString kod0(const QString& kod_doks)
{
    return kod_doks.mid(5, 3);
}

void newPayrollSchemeRow(data::Dataset& ds, const data::Session& s)
{
    F(ds, "knig")->setAsInteger(s.knig);
}

void newClientMonthRow(data::Dataset& ds)
{
    for (int i = 1; i <= 12; ++i) {
        F(ds, QStringLiteral("lz%1").arg(i).toLatin1().constData())->setAsInteger(0);
        F(ds, QStringLiteral("tz%1").arg(i).toLatin1().constData())->setAsInteger(0);
    }
}

} // namespace kovra::payroll
