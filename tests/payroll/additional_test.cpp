// The additional calculation's commands over the month's rows: the regular
// hours from the rest, the refresh of every row, the minimum regular amount
// search and the hours workbook import.

#include "payroll_fixture.h"

#include "core/errors.h"
#include "office/workbook.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::payroll;
using namespace kovra::payroll::testing;
using data::Dataset;

namespace {

// Adds to the payroll fixture what the additional calculation needs: a prepared month, rows in
// plata5 and workbooks of hours. p5() and p5field() look at the dataset in memory, rows() and
// stored() at the table, so a test that edits rows calls applyPlata5() before it asks the table.
class AdditionalCalculation : public PayrollTest {
protected:
    Dataset& p5() { return dm.Qplata5; }
    // Reads the current row, so locate the wanted one first.
    Currency p5field(const char* name) const { return dm.Qplata5.fieldByName(QLatin1String(name))->asCurrency(); }
    // Leaves the new row unposted so that the caller can fill more fields; the caller must post
    // it.
    void newRow(int sifra)
    {
        p5().append();
        p5().fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
    }
    // A month of `hours` hours, June 2012, with a minimum pay.
    void june(const char* hours, const char* minplata = "0")
    {
        MonthParams m = workedMonth();
        m.mes = QStringLiteral("06");
        m.casovi = C(hours);
        params(m);
        // An update changes nothing when the row does not exist, so params() has to come first.
        // month() follows so that the month is opened with this minimum already stored.
        db().exec(data::Sql("update pl_mpar set minplata=? where godmes='2012-06'", {QVariant::fromValue(C(minplata))}));
        month(QStringLiteral("06"), QStringLiteral("101"));
    }
    // The hours workbook: rows from row 3, each {code (column 1), percent
    // (4), cas0..cas9 (5 to 14), cas11 (16)}; a null leaves the cell empty.
    QString workbook(const QList<QVariantList>& rows)
    {
        office::Workbook wb;
        office::Sheet& s = wb.sheet();
        s.setValue(1, 1, QStringLiteral("Часови"));
        s.setValue(2, 1, QStringLiteral("Код"));
        int r = 3;
        for (const QVariantList& row : rows) {
            // Maps list positions to sheet columns: 0 goes to 1, 12 to 16, and the others move by
            // 3, so position 2 (cas0) lands in column 5 and position 11 (cas9) in column 14.
            for (int c = 0; c < row.size(); ++c)
                if (!row.at(c).isNull())
                    s.setValue(r, c == 0 ? 1 : c == 12 ? 16 : c + 3, row.at(c));
            ++r;
        }
        // The name is the same on each call, so a new workbook replaces the one before it.
        const QString path = dir.filePath(QStringLiteral("Plata casovi.xlsx"));
        wb.saveAs(path);
        return path;
    }
    qint64 rows() { return count(QStringLiteral("select count(*) from plata5")); }
    Currency stored(int sifra, const char* column)
    {
        // A placeholder can stand for a value but not for a column name, so the column goes into
        // the text and only sifra is bound.
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from plata5 where sifra=?").arg(QLatin1String(column)), {sifra}))
            .value<Currency>();
    }

    QTemporaryDir dir;
};

TEST_F(AdditionalCalculation, TheRestOfTheMonthBecomesRegularHours)
{
    employee(1);
    june("168");
    newRow(1);
    p5().fieldByName(QStringLiteral("cas7"))->setAsCurrency(C("16"));   // annual leave, counted
    p5().fieldByName(QStringLiteral("cas1"))->setAsCurrency(C("8"));    // overtime is not taken off
    p5().fieldByName(QStringLiteral("cas4"))->setAsCurrency(C("8"));    // night work does not count
    p5().post();
    // Only the 16 hours of leave are taken off: 168 - 16 = 152. Taking off overtime and night work
    // as well would give 136.
    dm.regularFromRest();
    EXPECT_EQ(p5field("cas0"), C("152"));
    // The command must not leave the row in edit state.
    EXPECT_EQ(p5().state(), data::DatasetState::Browse);
}

TEST_F(AdditionalCalculation, TheMinimumSearchEndsOnTheMinimumAmount)
{
    employee(1);
    june("160", "12000");
    PayrollTest::row(1, "20000", "160");
    ASSERT_TRUE(p5().locate(QStringLiteral("sifra"), 1));
    const Currency mincas = dm.Qpl_mpar.fieldByName(QStringLiteral("mincas"))->asCurrency();
    // The target is worked out from the hours and the hourly minimum: 160 hours at 75 make the
    // 12000 given as the month's minimum.
    const Currency target = rounded(Exact(p5field("cas0")) * Exact(mincas));
    ASSERT_EQ(target, C("12000"));
    EXPECT_EQ(dm.minimumSearch(), Dm2Payroll::MinimumSearch::Reached);
    // The search may move the dataset, and p5field() reads whichever row is current.
    ASSERT_TRUE(p5().locate(QStringLiteral("sifra"), 1));
    EXPECT_EQ(p5field("izn0"), target);
    EXPECT_EQ(dm.Qplata2.fieldByName(QStringLiteral("plata_ef"))->asCurrency(), target);
}

// The same fixture with the client column pl_vobruto set to 1, for tests where pay follows from an
// employee's points (bod) and the price of a point (cenabod).
class PointAdditional : public AdditionalCalculation {
protected:
    QVariantMap clientColumns() const override { return {{"pl_vobruto", 1}}; }
};

TEST_F(PointAdditional, TheRefreshRepricesEveryRowButThoseOfOutputPay)
{
    employee(1, {{"bod", 40}});
    employee(2, {{"bod", 40}, {"ucinok", 1}});
    june("160");
    dm.Qplata1.edit();
    dm.Qplata1.fieldByName(QStringLiteral("cenabod"))->setAsCurrency(C("100"));
    dm.Qplata1.post();
    for (int sifra : {1, 2}) {
        newRow(sifra);
        p5().fieldByName(QStringLiteral("cas4"))->setAsCurrency(C("8"));
        p5().post();
    }
    dm.applyPlata5();
    // 40 points at 100 over 160 hours give 25 an hour; 8 hours make 200, and 70 is 35% of that.
    EXPECT_EQ(stored(1, "izn4"), C("70"));
    dm.Qplata1.edit();
    dm.Qplata1.fieldByName(QStringLiteral("cenabod"))->setAsCurrency(C("200"));
    dm.Qplata1.post();
    QList<int> steps;
    // The callback is called once before the first row and once after each, so two rows give 0, 1,
    // 2. The row paid by output counts as a step too.
    dm.refreshAll([&](int done, int) { steps << done; });
    dm.applyPlata5();
    // With the price doubled the hour is worth 40 * 200 / 160 = 50, and the same 8 hours give 50 *
    // 8 * 0.35 = 140.
    EXPECT_EQ(stored(1, "iznos1"), C("50"));
    EXPECT_EQ(stored(1, "izn4"), C("140"));
    EXPECT_EQ(stored(2, "izn4"), Currency());   // paid by output: no column amounts
    EXPECT_EQ(steps, (QList<int>{0, 1, 2}));
}

TEST_F(AdditionalCalculation, TheHoursWorkbookIsImportedWhole)
{
    for (int sifra : {1, 2, 3})
        employee(sifra);
    june("168");
    newRow(1);
    p5().post();
    dm.applyPlata5();
    // Employee 1 has a row, 2 gets one; the "0" code ends the import before 3.
    const QString path = workbook({
        {1, 100, 7.5, 8, QVariant(), 0, 0, 0, 0, 16, 0, 0, 4},
        {2, 80, 8.5, QStringLiteral("2")},
        {QStringLiteral("0"), 100, 8},
        {3, 100, 8},
    });
    // The result counts both the updated row and the new one. The table is read straight
    // afterwards, so the import itself has to store its rows.
    EXPECT_EQ(dm.importHours(path), 2);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(stored(1, "cas0"), C("8"));    // 7.5, halves to even
    // Ordinary rounding up of halves would give 9 here, while 7.5 gives 8 either way.
    EXPECT_EQ(stored(2, "cas0"), C("8"));    // 8.5
    EXPECT_EQ(stored(1, "cas1"), C("8"));
    EXPECT_EQ(stored(1, "cas2"), Currency());   // an empty cell
    EXPECT_EQ(stored(1, "cas7"), C("16"));
    EXPECT_EQ(stored(1, "cas11"), C("4"));   // column 16
    EXPECT_EQ(stored(2, "procent"), C("80"));
    EXPECT_EQ(stored(2, "cas1"), C("2"));    // a number written as text
    // The hours must be set, not added: 8 + 8 = 16 has to stay 16 after the second import.
    const Currency sum = db().scalar(QStringLiteral("select sum(cas0) from plata5")).value<Currency>();
    // The same workbook again leaves the same rows and hours.
    EXPECT_EQ(dm.importHours(path), 2);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select sum(cas0) from plata5")).value<Currency>(), sum);
}

TEST_F(AdditionalCalculation, ABadCellRefusesTheWholeWorkbook)
{
    // Only codes 1 and 2 exist, which makes the 9 below an unknown one.
    for (int sifra : {1, 2})
        employee(sifra);
    june("168");
    struct Case {
        const char* name;
        QList<QVariantList> rows;
        const char* where;
    };
    // Data starts in sheet row 3, so the bad second entry is in row 4. The first entry is valid in
    // each case, which shows that nothing of it is kept when a later row fails.
    const Case cases[] = {
        {"hours", {{1, 100, 8}, {2, 100, QStringLiteral("8h")}}, "Ред 4, колона 5"},
        {"code", {{1, 100, 8}, {QStringLiteral("2a"), 100, 8}}, "Ред 4, колона 1"},
        {"unknown code", {{1, 100, 8}, {9, 100, 8}}, "Ред 4, колона 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = workbook(c.rows);
        try {
            dm.importHours(path);
            ADD_FAILURE() << "imported";
        } catch (const PayrollError& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.where))) << e.text().toStdString();
        }
        // Neither the table nor the dataset in memory may keep a part of the refused workbook.
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(p5().recordCount(), 0);
    }
    // An empty first cell imports nothing; a missing file is named.
    EXPECT_EQ(dm.importHours(workbook({{QVariant(), 100, 8}})), 0);
    EXPECT_EQ(rows(), 0);
    const QString missing = dir.filePath(QStringLiteral("нема.xlsx"));
    try {
        dm.importHours(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const core::FileError& e) {
        EXPECT_TRUE(e.text().contains(missing)) << e.text().toStdString();
    }
}

} // namespace
