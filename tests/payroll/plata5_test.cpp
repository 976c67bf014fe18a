// The additional-calculation rows through DM2's datasets: the spreading of
// a pay row's net, the column amounts of point employees, the batches of
// 26 posts, the pay row a point employee's row keeps in step, the linked
// delete, an unknown code and the reverse sync.

#include "payroll_fixture.h"

#include <QStringList>

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;
using data::Dataset;

namespace {

// Drives the plata5 rows in both directions: a posted pay row produces its plata5 row, and a point
// employee's plata5 row produces and later removes its pay row. The helpers prepare the tenant's
// definitions, a 160-hour June and a row in insert; p5field reads whichever row is current, so a
// test must first stand on the right one. Posts are cached and reach the tables through
// applyMonthDetails or a full batch. Rows inserted by plain SQL bypass the datasets, which
// therefore have to be reopened or refreshed.
class Plata5Rows : public PayrollTest {
protected:
    Dataset& p5() { return dm.Qplata5; }
    Currency p5field(const char* name) const { return dm.Qplata5.fieldByName(QLatin1String(name))->asCurrency(); }
    void set(Dataset& ds, const char* name, const char* value)
    {
        ds.fieldByName(QLatin1String(name))->setAsCurrency(C(value));
    }
    // The tenant's definitions with some columns changed.
    void definitions(const QVariantMap& columns)
    {
        // Builds one insert from the map: names and question marks grow in step with the values,
        // so the three lists must stay the same length. An empty map still gives a row, with just
        // knig set.
        QStringList names{QStringLiteral("knig")};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{Knig};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        // Column names are spliced into the statement and just the values are bound, so the keys
        // must be real plata4 columns.
        db().exec(data::Sql(QStringLiteral("insert into plata4 (%1) values (%2)").arg(names.join(u','), marks.join(u',')),
                            values));
        // The insert went past the dataset; reopening it for this knig makes the new definitions
        // visible to the calculation.
        dm.Qplata4.close();
        dm.Qplata4.setParam(QStringLiteral("knig"), Knig);
        dm.Qplata4.open();
    }
    // A 160-hour month, June 2012.
    void june()
    {
        MonthParams m = workedMonth();
        m.mes = QStringLiteral("06");
        m.casovi = C("160");
        params(m);
        month(QStringLiteral("06"), QStringLiteral("101"));
    }
    void setCenabod(const char* value)
    {
        // Works on the current payroll row, so june() has to come first.
        dm.Qplata1.edit();
        set(dm.Qplata1, "cenabod", value);
        dm.Qplata1.post();
    }
    // A plata5 row of the employee, left in insert.
    void newRow(int sifra)
    {
        // Setting the code already triggers the employee's look-up and pricing, before any post.
        // The caller must post or cancel the row.
        p5().append();
        p5().fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
    }
    // Every column of both tables as text, for comparing states.
    QStringList snapshot()
    {
        // Reads the tables, not the datasets, so changes still cached do not show here. Ordering
        // by the first column keeps two snapshots comparable line by line.
        QStringList out;
        for (const char* table : {"plata2", "plata5"}) {
            auto q = db().query(QStringLiteral("select * from %1 order by 1").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.columnCount(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(u'|');
            }
        }
        return out;
    }
};

TEST_F(Plata5Rows, APayRowsNetIsSpreadOverTheColumns)
{
    struct Case {
        const char* benstaz;
        QVariantMap plata4;
        const char *izn1, *izn0;
    };
    // Overtime weighs 135 % by default: 30,000 / (160 + 10 x 1.35) x 13.5 = 2334. With benstaz 3
    // and proc31 at 150 it is 30,000 / 175 x 15 = 2571. In both cases the regular hours get what
    // is left of the 30,000.
    const Case cases[] = {
        {"0", {}, "2334", "27666"},
        {"3", {{"proc31", 150}}, "2571", "27429"},
    };
    int sifra = 0;
    month(QStringLiteral("05"), QStringLiteral("101"));
    dm.flagimport = true;   // the row is stored as entered: plata_ef 30,000
    for (const Case& c : cases) {
        SCOPED_TRACE(c.benstaz);
        // Leaves a single definitions row for the case, so the 135 % of one and the 150 % of the
        // other cannot mix.
        db().exec(QStringLiteral("delete from plata4"));
        definitions(c.plata4);
        // A new employee for each case, since the rows of the case before stay in the payroll.
        employee(++sifra, {{"benstaz", c.benstaz}});
        Dataset& r = dm.Qplata2;
        r.append();
        r.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
        set(r, "cas_r", "160");
        set(r, "cas_pr", "10");
        set(r, "plata_ef", "30000");
        r.post();
        // Posting the pay row is enough to make the plata5 row; no separate sync is called.
        ASSERT_TRUE(p5().locate(QStringLiteral("sifra"), sifra));
        EXPECT_EQ(p5field("cas0"), C("160"));
        EXPECT_EQ(p5field("cas1"), C("10"));
        EXPECT_EQ(p5field("izn1"), C(c.izn1));
        EXPECT_EQ(p5field("izn0"), C(c.izn0));
        EXPECT_EQ(p5field("vkneto"), C("30000"));
        EXPECT_EQ(p5field("vkc"), C("170"));
        EXPECT_EQ(p5field("vkupiznos"), C("30000"));
        EXPECT_EQ(p5field("vkupcas"), C("170"));
        EXPECT_EQ(p5field("ostcas"), C("6"));   // 176 hours in May
    }
}

class PointPlata5 : public Plata5Rows {
protected:
    QVariantMap clientColumns() const override { return {{"pl_vobruto", 1}}; }
};

TEST_F(PointPlata5, APointEmployeesColumnsArePricedFromTheHourlyValue)
{
    db().exec(QStringLiteral("insert into edinici (knig, client, kn_cli, edin, opis_edin, znak) values "
                             "(1, 7, '1#7', 'S', 'Смена', '*')"));
    // Unit S was inserted by SQL, so the units are read again before an employee of that unit is
    // priced.
    dm.Qpl_edin.close();
    dm.Qpl_edin.open();
    definitions({{"proc34", 50}});
    employee(1, {{"bod", 40}});
    employee(2, {{"bod", 40}, {"edin", "S"}});
    june();
    setCenabod("100");
    // 40 points x 100 / 160 hours: 25 an hour.
    struct Case {
        int sifra;
        const char* procent;
        const char* izn4;     // 8 night hours
        const char* izn9;     // 8 sick-leave hours: procent does not apply
        const char* izn0;     // 8 regular hours
    };
    // Night hours pay a supplement: 8 x 25 x 35 % = 70 for employee 1, and 50 % from proc34, so
    // 100, for employee 2 in unit S. With procent 50 the night and regular amounts halve to 35 and
    // 100, while sick leave stays at 200. In unit S sick leave is not priced here.
    for (const Case& c : {Case{1, "100", "70", "200", "200"}, Case{2, "100", "100", "0", "200"},
                          Case{1, "50", "35", "200", "100"}}) {
        SCOPED_TRACE(::testing::Message() << c.sifra << " " << c.procent);
        newRow(c.sifra);
        // The hourly value is there as soon as the code is set, before any hours are entered.
        EXPECT_EQ(p5field("iznos1"), C("25"));
        set(p5(), "procent", c.procent);
        // Hours go into cas2, cas7 and cas8 as well, so the zero amounts checked below mean that
        // those columns are not priced, not that they were empty.
        for (const char* hours : {"cas0", "cas2", "cas4", "cas7", "cas8", "cas9"})
            set(p5(), hours, "8");
        EXPECT_EQ(p5field("izn4"), C(c.izn4));
        EXPECT_EQ(p5field("izn9"), C(c.izn9));
        EXPECT_EQ(p5field("izn0"), C(c.izn0));
        for (const char* none : {"izn2", "izn7", "izn8"})
            EXPECT_EQ(p5field(none), Currency()) << none;
        // Nothing is stored, so employee 1 can be entered again in the third case.
        p5().cancel();
    }
}

TEST_F(Plata5Rows, The26thPostWritesTheCachedRows)
{
    for (int i = 1; i <= 26; ++i)
        employee(i);
    month(QStringLiteral("05"), QStringLiteral("101"));
    // A second connection sees what has reached the database and not what the dataset still
    // caches: 0 rows through the 25th post, then all 26 at once.
    auto other = test::newConnection();
    for (int i = 1; i <= 26; ++i) {
        newRow(i);
        p5().post();
        EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from plata5")).toInt(), i == 26 ? 26 : 0) << i;
    }
}

TEST_F(Plata5Rows, AnUnknownCodeIsRefusedAndTheRowStays)
{
    QStringList status;
    dm.plata5Status = [&](const QString& s) { status << s; };
    month(QStringLiteral("05"), QStringLiteral("101"));
    // No employee 99 was created, so the post must fail. The refusal arrives as a status text, and
    // the row stays in insert, where the code can still be corrected.
    newRow(99);
    p5().post();
    EXPECT_EQ(status, QStringList{QStringLiteral("Не постои вработен со таа шифра !")});
    EXPECT_EQ(p5().state(), data::DatasetState::Insert);
    p5().cancel();
    // Applying after the cancel shows that the refused row left nothing behind in the cache.
    dm.applyMonthDetails();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
}

TEST_F(PointPlata5, APointEmployeesRowKeepsItsPayRowAndTakesItAlongWhenDeleted)
{
    employee(1, {{"bod", 40}});
    june();
    setCenabod("100");
    newRow(1);
    set(p5(), "cas0", "150");
    set(p5(), "cas1", "10");
    p5().post();
    dm.applyMonthDetails();
    // Read after the apply, when the row has its real key; the pay row must carry this same
    // number.
    const int id = p5().fieldByName(QStringLiteral("idplata5"))->asInteger();
    ASSERT_GT(id, 0);
    EXPECT_EQ(p5field("vkneto"), C("4088"));   // 150 x 25 + 10 x 25 x 135 %, rounded
    EXPECT_EQ(p5field("vkc"), C("160"));
    // The pay row is found by its text key: payroll 1#7#2012#06, then the employee's code and
    // brpri.
    auto pay = [&](const char* column) {
        return db().scalar(QStringLiteral("select %1 from plata2 where vrska2='1#7#2012#06#1#1'").arg(QLatin1String(column)));
    };
    EXPECT_EQ(pay("idplata5").toInt(), id);
    EXPECT_EQ(pay("cas_r").value<Currency>(), C("150"));
    EXPECT_EQ(pay("cas_pr").value<Currency>(), C("10"));
    EXPECT_EQ(pay("plata_bod").value<Currency>(), C("4088"));

    dm.mozebrisi = true;
    p5().remove();
    dm.applyMonthDetails();
    // One remove on the plata5 row empties both tables, because the linked pay row goes with it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 0);
}

TEST_F(PointPlata5, AMonthWithoutHoursRefusesAPointEmployeesAmounts)
{
    employee(1, {{"bod", 40}});
    month(QStringLiteral("09"), QStringLiteral("101"));   // no parameter row
    p5().append();
    try {
        // The hourly value needs the month's hours as divisor, so the refusal comes when the code
        // is set, not at the post. Its text names the month concerned.
        p5().fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
        FAIL() << "no refusal";
    } catch (const PayrollError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("2012-09"))) << e.text().toStdString();
    }
    // After the exception the row is still in insert and has to be discarded before the apply.
    p5().cancel();
    dm.applyMonthDetails();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata5")), 0);
}

TEST_F(PointPlata5, TheReverseSyncLinksEveryRowAndASecondRunChangesNothing)
{
    employee(1, {{"bod", 40}, {"edin", "E1"}});
    employee(2, {{"bod", 50}});
    june();
    setCenabod("100");
    const QString vrska = dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString();
    // Rows written without a pay row, without a unit and behind the dataset's back, hence the
    // refresh before the sync.
    for (int sifra : {1, 2})
        db().exec(data::Sql("insert into plata5 (knig, client, godina, mes, vrska, sifra, csifra, brpri, vrska2, cas0)"
                            " values (1, 7, 2012, '06', ?, ?, ?, '1', ?, 160)",
                            {vrska, sifra, QStringLiteral("1#7#%1").arg(sifra),
                             vrska + QStringLiteral("#%1#1").arg(sifra)}));
    dm.Qplata5.refresh();
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 1);
    dm.SrediPlata52();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 2);
    // The join counts a pair just when id, text key and employee code all agree, so a pay row
    // linked to the wrong plata5 row would lower the count.
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2 a join plata5 b on b.idplata5=a.idplata5 "
                                   "and b.vrska2=a.vrska2 and b.sifra=a.sifra")),
              2);
    // The unit was not in the insert; the sync took it from the employee.
    EXPECT_EQ(db().scalar(QStringLiteral("select edin from plata5 where sifra=1")).toString(), QStringLiteral("E1"));
    const QStringList first = snapshot();
    dm.SrediPlata52();
    // The snapshot cannot see cached changes, so both datasets are also asked whether anything is
    // waiting to be written.
    EXPECT_FALSE(dm.Qplata2.updatesPending());
    EXPECT_FALSE(dm.Qplata5.updatesPending());
    EXPECT_EQ(snapshot(), first);
}

} // namespace
