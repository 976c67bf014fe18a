#pragma once
// The later payroll's part of DM2 on the test database: the payroll
// fixture's client and year with a later-payroll month of June 2012 (30
// days, 160 hours), the template tenant's working-time types and the
// tenant's own, two employees paid by points, and helpers that add months
// and employee rows.

#include "payroll/dm2_later.h"
#include "payroll_fixture.h"

namespace kovra::payroll::testing {

// A month of the later payroll: 30 days, 160 hours, the current rates.
inline MonthParams juneMonth()
{
    MonthParams m;
    m.godina = 2012;
    m.mes = QStringLiteral("06");
    m.denovi = 30;
    m.casovi = C("160");
    m.mpp = C("60000");
    m.pnz = C("18.8");
    m.zdrv = C("7.5");
    m.nevrb = C("1.2");
    m.zzdrv = C("0.5");
    m.o_pnz = m.o_zdrv = m.o_nevrb = m.o_zzdrv = C("50");
    m.pdan = m.pdd1 = C("10");
    m.granica1 = C("90000");
    return m;
}

class LaterPayroll : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        params(juneMonth());
        // The template tenant's types and the tenant's own, one of them
        // with its own percentage, one the template no longer has.
        type(1001, "1", "001", 100);
        type(1001, "1", "005", 135);
        type(1001, "1", "010", 0);
        type(1001, "2", "125", 70);
        type(1001, "2", "126", 80);
        type(1001, "3", "140", 100);
        type(Knig, "2", "125", 60);
        type(Knig, "2", "199", 50);
        employee(1, {{"bod", 40}});
        employee(2, {{"bod", 40}, {"pola", 1}, {"casned", 20}, {"sif_osl", "001"}});
        later.syncWorkingTimeTypes();
        later.Qplatan1.open();
    }
    void TearDown() override
    {
        for (data::Query* q : {&later.Qplatan3ef2, &later.Qplatan3ef, &later.Qplatan3nad, &later.Qplatan3drorg,
                               &later.Qplatan3benst, &later.Qplatan2, &later.Qpln_mpar, &later.Qplatan1})
            q->close();
        PayrollTest::TearDown();
    }
    void type(int knig, const char* stip, const char* tiprcas, int procent)
    {
        db().exec(data::Sql("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
                            " (?,?,?,?,1,?,1)",
                            {knig, QLatin1String(stip), QLatin1String(tiprcas), QStringLiteral("Тип %1").arg(tiprcas),
                             procent}));
    }
    // A new later-payroll month of the year, current, with its details open.
    void laterMonth(const QString& mes, const QString& kroz = {})
    {
        later.Qplatan1.append();
        H("mes")->setAsString(mes);
        H("kroz")->setAsString(kroz);
        H("cenabod")->setAsCurrency(C("100"));
        later.Qplatan1.post();
        for (data::Query* q : {&later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef, &later.Qplatan3nad,
                               &later.Qplatan3drorg, &later.Qplatan3benst})
            if (!q->isActive())
                q->open();
    }
    void laterRow(int sifra)
    {
        later.Qplatan2.append();
        R("sifra")->setAsInteger(sifra);
        R("csifra")->setAsString(QStringLiteral("1#7#%1").arg(sifra));
        later.Qplatan2.post();
    }
    data::Field* H(const char* name) { return later.Qplatan1.fieldByName(QLatin1String(name)); }
    data::Field* R(const char* name) { return later.Qplatan2.fieldByName(QLatin1String(name)); }
    data::Field* P(data::Query& q, const char* name) { return q.fieldByName(QLatin1String(name)); }
    int types(const char* where) { return int(count(QStringLiteral("select count(*) from pln_tiprabcas where ") + QLatin1String(where))); }

    Dm2LaterPayroll later{test::db(), shell, clients, dm};
};

} // namespace kovra::payroll::testing
