// The later payroll's calculation of a month: gross to net with minimum and
// maximum bases, top-ups, exemption and tax; seniority and its allowance
// period; the employees' totals from their periods; and the tax office's
// XML calculation written from them.

#include "core/settings.h"
#include "data/fields.h"
#include "payroll/latercalc.h"
#include "payroll/mpin_xml.h"
#include "later_fixture.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::payroll::testing {
namespace {

using data::amount;

// ---------------------------------------------------------------- gross to net

struct NetCase {
    const char* name;
    // Replaces the hours of workedMonth(). The row's hours over these give the share that scales
    // the minimum and maximum bases and the exemption: 84 of 168 is one half.
    const char* monthHours;
    const char *casovi, *casbol, *cas_ef, *brutopres;
    LaterTerms terms;
    // expected: pio dpio dfzo dvrab dpovrd oslob pdn neto
    const char *pio, *dpio, *dfzo, *dvrab, *dpovrd, *oslob, *pdn, *neto;
};

// Each case runs brutoDoNeto() on a fresh month and row. In the first, 20,000 less 27 %
// contributions is 14,600; less the exemption of 7,000 it leaves 7,600 taxable, so the tax is 760
// and the net 13,840. In the second, 10,000 lies under the minimum base of 15,000, so pio is
// topped up from 1,800 to 2,700; the four top-ups come off the net as well, and the 5,950 left is
// less than the exemption, which shrinks to it.
TEST(LaterGrossToNet, Cases)
{
    const LaterTerms plain;
    const LaterTerms ob100{QStringLiteral("100")};
    const LaterTerms ob123{QStringLiteral("123")};
    LaterTerms owner;
    owner.owner = true;
    const NetCase cases[] = {
        {"20,000: contributions above the minimum", "176", "176", "0", "176", "20000", plain,
         "3600", "0", "0", "0", "0", "7000", "760", "13840"},
        {"10,000: topped up to the minimum, all exempt", "176", "176", "0", "176", "10000", plain,
         "1800", "900", "365", "60", "25", "5950", "0", "5950"},
        {"half effective, half compensation: half the top-ups, 182.5 to even", "176", "88", "88", "88", "10000", plain,
         "1800", "450", "182", "30", "12", "6626", "0", "6626"},
        {"84 of 168 hours: minima and exemption halved", "168", "84", "0", "84", "10000", plain,
         "1800", "0", "0", "0", "0", "3500", "380", "6920"},
        {"84 of 168 hours: the maximum base halved", "168", "84", "0", "84", "300000", plain,
         "43200", "0", "0", "0", "0", "3500", "23170", "212030"},
        {"200 hours: the exemption stays at dosl", "176", "200", "0", "200", "30000", plain,
         "5400", "0", "0", "0", "0", "7000", "1490", "20410"},
        {"obligation 100: no top-up, no exemption", "176", "176", "0", "176", "10000", ob100,
         "1800", "0", "0", "0", "0", "0", "730", "6570"},
        {"obligation 123: top-ups, no exemption", "176", "176", "0", "176", "10000", ob123,
         "1800", "900", "365", "60", "25", "0", "595", "5355"},
        {"an owner: no employment top-up, no exemption, no tax", "176", "176", "0", "176", "10000", owner,
         "1800", "900", "365", "0", "25", "0", "0", "6010"},
        {"no calculated gross: no top-ups", "176", "176", "0", "176", "0", plain,
         "0", "0", "0", "0", "0", "0", "0", "0"},
    };
    for (const NetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the hours set here do not carry over into the next one.
        MonthParams m = workedMonth();
        m.casovi = C(c.monthHours);
        LaterRow r;
        r.casovi = C(c.casovi);
        r.casbol = C(c.casbol);
        r.cas_ef = C(c.cas_ef);
        r.brutopres = C(c.brutopres);
        // The periods' contributions at the month's rates.
        r.pio = rounded(Exact(r.brutopres) * Exact(m.pnz) / Exact(100));
        r.fzo = rounded(Exact(r.brutopres) * Exact(m.zdrv) / Exact(100));
        r.vrab = rounded(Exact(r.brutopres) * Exact(m.nevrb) / Exact(100));
        r.pvrd = rounded(Exact(r.brutopres) * Exact(m.zzdrv) / Exact(100));
        r.odbitok = C("100");
        // The contributions must be in the row beforehand, because the call corrects them in
        // place: 18 % of 300,000 goes in as 54,000 and comes out as 43,200, which is 18 % of the
        // halved maximum base of 240,000.
        brutoDoNeto(m, c.terms, r);
        EXPECT_EQ(r.pio, C(c.pio));
        EXPECT_EQ(r.dpio, C(c.dpio));
        EXPECT_EQ(r.dfzo, C(c.dfzo));
        EXPECT_EQ(r.dvrab, C(c.dvrab));
        EXPECT_EQ(r.dpovrd, C(c.dpovrd));
        EXPECT_EQ(r.oslob, C(c.oslob));
        EXPECT_EQ(r.pdn, C(c.pdn));
        EXPECT_EQ(r.neto, C(c.neto));
        // The deductions come off after tax and are not held at zero: the case without gross ends
        // with a netoefekt of -100.
        EXPECT_EQ(r.netoefekt, C(c.neto) - C("100"));
    }
}

TEST(LaterGrossToNet, BeneficialSeniority)
{
    MonthParams m = workedMonth();
    m.bs[5] = C("6");   // code "6": 6 %
    LaterTerms t;
    t.benstaz = QStringLiteral("6");
    LaterRow r;
    r.casovi = r.cas_ef = C("176");
    r.brutopres = C("10000");
    brutoDoNeto(m, t, r);
    EXPECT_EQ(r.bens, C("600"));
    // Up to half the average pay's contribution: round(30,000 x 0.06 / 2) - 600.
    EXPECT_EQ(r.dbens, C("300"));
    // Without hours there is nothing to top up.
    LaterRow idle;
    // The contribution itself depends on the gross alone, so it is still 600 here; just the top-up
    // needs hours.
    idle.brutopres = C("10000");
    brutoDoNeto(m, t, idle);
    EXPECT_EQ(idle.bens, C("600"));
    EXPECT_EQ(idle.dbens, C("0"));
}

TEST(LaterGrossToNet, PointsUsed)
{
    Employee e;
    e.bod = C("40");
    EXPECT_EQ(pointsUsed(e, C("100")).kojbod, C("40"));
    EXPECT_EQ(pointsUsed(e, C("100")).kojacena, C("100"));
    // Once filled, bodb goes before bod and the employee's own ecenabod before the month's point
    // value passed in.
    e.bodb = C("50");
    e.ecenabod = C("200");
    EXPECT_EQ(pointsUsed(e, C("100")).kojbod, C("50"));
    EXPECT_EQ(pointsUsed(e, C("100")).kojacena, C("200"));
    // 50 x 200 / 176 = 56.8; with the minimum gross only without a unit value.
    const MonthParams m = workedMonth();
    EXPECT_EQ(hourlyFromPoints(e, C("100"), m, true), C("57"));
    // With the own unit value cleared, the month's 100 counts again: 50 x 100 / 176 = 28.4,
    // rounded to 28.
    e.ecenabod = {};
    MonthParams withMinimum = m;
    withMinimum.minbruto = C("12000");
    EXPECT_EQ(hourlyFromPoints(e, C("100"), withMinimum, false), C("28"));
    // The minimum gross is added before dividing by the hours: (5,000 + 12,000) / 176 = 96.6,
    // rounded to 97.
    EXPECT_EQ(hourlyFromPoints(e, C("100"), withMinimum, true), C("97"));
}

// ---------------------------------------------------------------- the month on the datasets

class LaterCalc : public LaterPayroll {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the statements below already use its database and
        // data module.
        LaterPayroll::SetUp();
        // The template's seniority allowance type, not itself in the
        // seniority base nor working time.
        db().exec(QStringLiteral("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent, vostaz) values"
                                 " (1001,'1','037','Минат труд',0,100,0)"));
        // Runs after the insert, so that the added type takes part in it.
        later.syncWorkingTimeTypes();
        laterMonth(QStringLiteral("05"));
    }
    // A period of the current employee row with its hours and gross.
    void period(data::Query& q, const char* tiprcas, const char* casovi, const char* bruto, int den1 = 1, int den2 = 31)
    {
        // The period belongs to whichever employee row is current, so laterRow() or at() has to
        // come before this helper.
        q.append();
        P(q, "tiprcas")->setAsString(QLatin1String(tiprcas));
        P(q, "den1")->setAsInteger(den1);
        P(q, "den2")->setAsInteger(den2);
        P(q, "casovi")->setAsCurrency(C(casovi));
        P(q, "bruto")->setAsCurrency(C(bruto));
        q.post();
    }
    // A failed ASSERT leaves just this helper, not the test that called it; the test would then go
    // on with another row current.
    void at(int sifra) { ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("sifra"), sifra)); }
    // Reads the stored table and not the open dataset, so it shows what the calculation has
    // written. The column name is joined into the statement because a name cannot be a bound
    // value.
    Currency row(int sifra, const char* name)
    {
        return Currency::fromString(
            db().scalar(data::Sql(QByteArray("select ") + name + " from platan2 where sifra=?", {sifra})).toString());
    }
    QString xml() { return QString::fromUtf8(later.mpinXml()); }
};

TEST_F(LaterCalc, GrossToNetOfTheMonthAndItsXmlTotals)
{
    employee(3);
    employee(4);
    laterRow(3);
    period(later.Qplatan3ef, "001", "176", "20000");
    laterRow(4);
    period(later.Qplatan3ef, "001", "176", "10000");
    // With 0 the whole month is calculated: employee 3 gets its figures although employee 4's row
    // is the current one.
    later.NormalnaPlata2(0);

    const std::pair<const char*, const char*> three[] = {{"pio", "3600"}, {"fzo", "1460"}, {"vrab", "240"},
                                                         {"pvrd", "100"}, {"dpio", "0"},   {"oslob", "7000"},
                                                         {"pdn", "760"},  {"neto", "13840"}, {"casovi", "176"},
                                                         {"brutoefekt", "20000"}};
    for (const auto& [name, value] : three)
        EXPECT_EQ(row(3, name), C(value)) << name;
    const std::pair<const char*, const char*> four[] = {{"dpio", "900"}, {"dfzo", "365"}, {"dvrab", "60"},
                                                        {"dpovrd", "25"}, {"oslob", "5950"}, {"pdn", "0"},
                                                        {"neto", "5950"}, {"netoefekt", "5950"}};
    for (const auto& [name, value] : four)
        EXPECT_EQ(row(4, name), C(value)) << name;
    EXPECT_EQ(db().scalar(QStringLiteral("select st_den from platan2 where sifra=3")).toInt(), 31);

    // The document's totals are sums over both employees: the net is 13,840 + 5,950 = 19,790, and
    // the tax is employee 3's 760 alone, as employee 4 pays none.
    const QString x = xml();
    EXPECT_TRUE(x.contains(QStringLiteral("<BrojVraboteni>2</BrojVraboteni>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<BrutoIznosVk>30000</BrutoIznosVk>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<PersonalenDanokIznosVk>760</PersonalenDanokIznosVk>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<NetoIznosVk>19790</NetoIznosVk>")));
}

// The stored bruto adds the periods as typed, 5,000 + 6,250 = 11,250, but the contributions start
// from the calculated 5,000 + 5,000 = 10,000. That is under the minimum base, and as 88 of the 176
// hours are effective work, half of each top-up is due: 450 of 900 for pio.
TEST_F(LaterCalc, CompensationSharesTheTopUps)
{
    employee(3);
    laterRow(3);
    period(later.Qplatan3ef, "001", "88", "5000");
    period(later.Qplatan3nad, "126", "88", "6250");   // 80 %: 5,000 calculated
    later.NormalnaPlata2(1);
    const std::pair<const char*, const char*> expected[] = {{"dpio", "450"},  {"dfzo", "182"},     {"dvrab", "30"},
                                                           {"dpovrd", "12"}, {"cas_ef", "88"},    {"casbol", "88"},
                                                           {"brutonad", "5000"}, {"bruto", "11250"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(row(3, name), C(value)) << name;
}

TEST_F(LaterCalc, SeniorityAndItsAllowancePeriod)
{
    struct Case {
        int sifra;
        QVariantMap master;
        int years, months;
    };
    // Seniority is taken at May 2012. Employees 5 and 6 started on the same day, and benstaz alone
    // gives the first six months more. Employee 7 has 32 years since the start plus 10 earlier
    // ones, 42, held at 40. Employee 8's 62 years plus 5 are not cut to 40 but dropped to 0.
    // Employee 9 has less than a month here, so just the 10 earlier years count.
    const Case cases[] = {
        {5, {{"datapoc", QDate(2011, 5, 10)}, {"benstaz", "6"}}, 1, 6},
        {6, {{"datapoc", QDate(2011, 5, 10)}}, 1, 0},
        {7, {{"datapoc", QDate(1980, 1, 1)}, {"godini", 10}}, 40, 0},
        {8, {{"datapoc", QDate(1950, 1, 1)}, {"godini", 5}}, 0, 0},
        {9, {{"datapoc", QDate(2012, 5, 2)}, {"godini", 10}}, 10, 0},
    };
    for (const Case& c : cases) {
        employee(c.sifra, c.master);
        laterRow(c.sifra);
    }
    // The loop has left a row for each case, and the period must go to employee 9's.
    at(9);
    period(later.Qplatan3ef, "001", "176", "40000");
    later.NormalnaPlata2(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sifra);
        EXPECT_EQ(db().scalar(data::Sql("select godstaz from platan2 where sifra=?", {c.sifra})).toInt(), c.years);
        EXPECT_EQ(db().scalar(data::Sql("select messtaz from platan2 where sifra=?", {c.sifra})).toInt(), c.months);
    }
    // Ten years: 5 % of 40,000 on "037", in the totals once and not again.
    const QString allowance = QStringLiteral("select bruto from platan3 where sifra=9 and tiprcas='037'");
    EXPECT_EQ(Currency::fromString(db().scalar(allowance).toString()), C("2000"));
    EXPECT_EQ(row(9, "bruto"), C("42000"));
    // A second run must start from 40,000 again. If the allowance entered its own base, it would
    // come to 5 % of 42,000, that is 2,100, and grow with each run.
    later.NormalnaPlata2(0);
    // Counts over all employees: the others, even the one with 40 years, have no gross to take a
    // percentage of and so get no allowance period.
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='037'")), 1);
    EXPECT_EQ(row(9, "bruto"), C("42000"));
    // No seniority: the period goes.
    db().exec(QStringLiteral("update pl_rab set godini=0 where sifra=9"));
    // The update went past the open dataset, which would otherwise still hold the ten years.
    dm.Qpl_rab.refresh();
    at(9);
    // With 1 the calculation is for the current row, so employee 9 is located first.
    later.NormalnaPlata2(1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from platan3 where tiprcas='037'")), 0);
    EXPECT_EQ(row(9, "bruto"), C("40000"));
}

TEST_F(LaterCalc, AnEmployeePaidOnlyByAnotherBody)
{
    employee(3);
    laterRow(3);
    period(later.Qplatan3drorg, "140", "64", "5000", 1, 10);
    // The period's hours go to casdrug and its last day to st_den, but its gross of 5,000 enters
    // no total. With no calculated gross there is no minimum base to reach either, so the top-ups
    // stay at zero.
    later.NormalnaPlata2(1);
    EXPECT_EQ(db().scalar(QStringLiteral("select st_den from platan2 where sifra=3")).toInt(), 10);
    EXPECT_EQ(row(3, "casdrug"), C("64"));
    for (const char* name : {"bruto", "brutopres", "pio", "dpio", "oslob", "pdn", "neto", "casovi"})
        EXPECT_EQ(row(3, name), Currency()) << name;
}

// A month without its hours, or without the average pay that bounds every
// contribution, is refused with the month named; the row keeps what it had.
TEST_F(LaterCalc, AMonthWithoutHoursOrAveragePayIsRefused)
{
    employee(3);
    laterRow(3);
    period(later.Qplatan3ef, "001", "176", "20000");
    for (const char* missing : {"casovi", "mpp"}) {
        SCOPED_TRACE(missing);
        // Both columns are restored first, so that each pass lacks one value and the second does
        // not fail for the first one's reason.
        db().exec(QStringLiteral("update pl_mpar set casovi=176, mpp=30000 where godmes='2012-05'"));
        db().exec(QStringLiteral("update pl_mpar set %1=0 where godmes='2012-05'").arg(QLatin1String(missing)));
        later.Qpln_mpar.refresh();
        try {
            later.NormalnaPlata2(0);
            // Reached when nothing was thrown; without it, a calculation that went through would
            // pass unnoticed.
            ADD_FAILURE() << "calculated";
        } catch (const PayrollError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("2012-05"))) << qPrintable(e.text());
        }
        // This row has never been calculated, so zeros show that the refusal came before anything
        // was written to it.
        for (const char* name : {"bruto", "pio", "neto"})
            EXPECT_EQ(row(3, name), Currency()) << name;
    }
}

TEST_F(LaterCalc, TheFileGoesToItsFolderTheClipboardAndTheDesktop)
{
    // Has to exist before the command runs, since the clipboard text and the shown file are read
    // back from it below.
    test::UiScope ui;
    QTemporaryDir dir;
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), dir.path());
    db().exec(QStringLiteral("update clients set cl_ime='Трговско друштво Македонија', cl_edb='MK4030012345678'"
                             " where client=7"));
    // The new name was written by SQL, so the client list is read again and put back on the client
    // under test.
    clients.Qclients.refresh();
    clients.Qclients.locate(QStringLiteral("client"), Client);
    employee(3);
    laterRow(3);
    period(later.Qplatan3ef, "001", "176", "20000");
    QStringList status;
    later.laterStatus = [&](const QString& s) { status << s; };
    const QString path = later.Kreiraj_XML();
    // The settings object is shared by the whole process; the folder is cleared so that later
    // tests do not write into a directory deleted with this one.
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), QString());
    // 25 letters of the name cut to 20 in the folder and in the file.
    const QString name = QStringLiteral("TRGOVSKO DRUSTVO MAK");
    // The path is built from year, client number and name, then name, year and month. The last
    // part of the file name is empty here, which leaves the underscore before the extension.
    EXPECT_EQ(path, dir.path() + QStringLiteral("/2012/7 - ") + name + u'/' + name + QStringLiteral("_2012_05_.xml"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(ui.effects().clipboard, path);
    EXPECT_EQ(ui.desktop().shown, QStringList{path});
    EXPECT_EQ(status, QStringList{path + QStringLiteral(" може да го ископирате во МПИН-от во File Name.")});
}

// ---------------------------------------------------------------- the XML document

MpinXmlPeriod xmlPeriod(const char* stip, const char* tiprcas, const char* sifdviz, int den1, int den2, bool vocas,
                        const char* bruto)
{
    MpinXmlPeriod p;
    p.stip = QLatin1String(stip);
    p.vidstaz = QStringLiteral("0050");
    p.brojdogovor = QStringLiteral("1");
    p.tiprcas = QLatin1String(tiprcas);
    p.sifdviz = QLatin1String(sifdviz);
    p.den1 = den1;
    p.den2 = den2;
    // Both ends count: 5 to 14 is 10 days. A period given as 0 to 0 fails the den1 test and has no
    // days, where the plain formula would give 1.
    p.denovi = den2 >= den1 && den1 > 0 ? den2 - den1 + 1 : 0;
    p.vocas = vocas;
    // Eight hours for each day, so 15 to 20 gives 6 days and 48 hours, the same as employee a's
    // casbol.
    p.casovi = Currency::fromUnits(8 * p.denovi);
    p.bruto = C(bruto);
    return p;
}

// Two employees: one with two effective-work periods and a compensation
// period without change code, one with a period of a type that is not
// working time, an effective-work period without change code and another
// payer's period.
std::pair<MpinXmlHeader, QList<MpinXmlEmployee>> xmlFixture()
{
    MpinXmlHeader h{QStringLiteral("МК 4030012345678"), QStringLiteral("110"), QStringLiteral("101"),
                    QStringLiteral("03"), 2024};
    MpinXmlEmployee a;
    a.who = QStringLiteral("вработен 1 Ана Петрова");
    a.mbroj = QStringLiteral("0101990455001");
    a.opstina = QStringLiteral("004");
    a.transakciona = QStringLiteral("300000000012345");
    a.pez = QStringLiteral("0401");
    a.st_den = 31;
    // The amounts fit together: 30,000 less contributions of 8,100 is 21,900; less the exemption
    // of 7,000, 14,900 is taxed at 10 %, giving 1,490 and a net of 20,410. Deductions of 1,000
    // leave the netoefekt.
    a.bruto = C("30000");
    a.pio = C("5400");
    a.fzo = C("2190");
    a.pvrd = C("150");
    a.vrab = C("360");
    a.pdn = C("1490");
    a.neto = C("20410");
    a.netoefekt = C("19410");
    a.oslob = C("7000");
    a.casovi = C("120");
    a.casbol = C("48");
    // By date the compensation period lies between the two effective ones, which lets the tests
    // tell grouping by kind from sorting by day.
    a.periods = {xmlPeriod("1", "001", "1", 5, 14, true, "12000"), xmlPeriod("2", "125", "", 15, 20, true, "6000"),
                 xmlPeriod("1", "001", "1", 21, 31, true, "12000")};
    MpinXmlEmployee b;
    b.who = QStringLiteral("вработен 2 Бојан Стојанов");
    b.mbroj = QStringLiteral("0202985450002");
    b.opstina = QStringLiteral("017");
    b.pez = QStringLiteral("0000");
    b.st_den = 10;
    b.casdrug = C("80");
    b.periods = {xmlPeriod("1", "010", "1", 1, 10, false, "0"), xmlPeriod("1", "001", "", 1, 10, true, "500"),
                 xmlPeriod("3", "140", "1", 0, 0, true, "0")};
    return {h, {a, b}};
}

TEST(MpinXmlDocument, EqualsTheReviewedFile)
{
    const auto [h, employees] = xmlFixture();
    // Without KOVRA_SOURCE_DIR the path begins at the root and the ASSERT below ends the test. The
    // file is opened without text mode, so its line endings are compared as they stand.
    QFile golden(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/payroll/golden/mpin_calculation.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(MpinXml::bytes(h, employees)), QString::fromUtf8(golden.readAll()));
}

TEST(MpinXmlDocument, Details)
{
    // Not const, unlike above: the header and an employee are changed further down. The text in x
    // is made before that and keeps the first state.
    auto [h, employees] = xmlFixture();
    const QString x = QString::fromUtf8(MpinXml::bytes(h, employees));
    // The tax number without the Cyrillic "МК", Latin "MK" alike.
    EXPECT_EQ(x.count(QStringLiteral("<EdbIsplatitel>4030012345678</EdbIsplatitel>")), 1);
    EXPECT_EQ(x.count(QStringLiteral("<VoImeNaObvrznikEdb>4030012345678</VoImeNaObvrznikEdb>")), 1);
    h.cl_edb = QStringLiteral("MK4030012345678");
    EXPECT_TRUE(QString::fromUtf8(MpinXml::bytes(h, employees)).contains(QStringLiteral("<EdbIsplatitel>4030012345678<")));
    // The day is written without a leading zero, the month with one.
    EXPECT_TRUE(x.contains(QStringLiteral("<DatumPocetok>5.03.2024</DatumPocetok>")));
    // Periods numbered across kinds: the compensation period comes third.
    EXPECT_EQ(x.count(QStringLiteral("<RedenBroj>3</RedenBroj>")), 1);
    // Effective work is written before compensation, so the period from the 21st precedes the one
    // from the 15th.
    EXPECT_LT(x.indexOf(QStringLiteral("<DatumPocetok>21.03.2024")), x.indexOf(QStringLiteral("<DatumPocetok>15.03.2024")));
    EXPECT_TRUE(x.contains(QStringLiteral("<SifraDvizenje/>")));
    // The effective-work period without change code stays out; the
    // non-working type writes no days nor hours.
    EXPECT_FALSE(x.contains(QStringLiteral("<BrutoIznos>500</BrutoIznos>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<DenoviStaz>0</DenoviStaz>")));
    EXPECT_TRUE(x.contains(QStringLiteral("<BrojCasovi>0</BrojCasovi>")));
    // A control character stops the file, naming the employee and the element.
    employees[1].transakciona = QStringLiteral("3000\x01");
    try {
        (void)MpinXml::bytes(h, employees);
        ADD_FAILURE() << "a control character was written";
    } catch (const MpinError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("TransakciskaSmetka")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("Бојан Стојанов")));
    }
    // A name of 25 characters is cut to 20, then trimmed.
    EXPECT_EQ(MpinXml::shortName(QStringLiteral("Фирма со долго име ДОО 12")), QStringLiteral("FIRMA SO DOLGO IME D"));
    // The cut at 20 falls after the two spaces that follow the 18 characters of "FIRMA SO DOLGO
    // IME". Trimming has to come after the cut, or those spaces would stay in front of the year.
    EXPECT_EQ(MpinXml::fileName(QStringLiteral("Фирма со долго име  ДОО"), 2024, QStringLiteral("03"), QStringLiteral("101")),
              QStringLiteral("FIRMA SO DOLGO IME_2024_03_101.xml"));
}

} // namespace
} // namespace kovra::payroll::testing
