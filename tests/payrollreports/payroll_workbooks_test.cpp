// The payroll window's workbooks, read back with the office layer.

#include "payroll_workbook_fixture.h"

#include "office/sheet_reader.h"
#include "payrollreports/payroll_workbooks.h"

namespace kovra::test {
namespace {

using payrollreports::PayrollWorkbook;

// Builds payrolls on the test database, has them written as workbook files and reads the cells
// back through the office layer. A test adds headers, pay rows and hours first, then calls open()
// to position the payroll's queries, and only then writes, because the workbooks are filled from
// that data. Cells are addressed by row and column counted from 1, and month columns follow from
// the month number. Formulas are checked in the sheet's XML, where their exact text can be seen.
class PayrollWorkbooksTest : public PayrollWorkbookTest {
protected:
    void SetUp() override
    {
        PayrollWorkbookTest::SetUp();
        employee(1, QStringLiteral("0101990450001"), QStringLiteral("Ана"));
        employee(2, QStringLiteral("0202990450002"), QStringLiteral("Бојан"));
    }
    // Compares with the last opened document, not the only one, since a test may write two
    // workbooks in a row.
    office::SheetReader write(PayrollWorkbook which)
    {
        const QString path = books.write(which);
        EXPECT_EQ(desktop().opened.last().toLocalFile(), path);
        return office::SheetReader::open(path);
    }
    payrollreports::PayrollWorkbooks books{dm};
};

TEST_F(PayrollWorkbooksTest, NetSickPayLessOvertimeAddsTheMonthsPayrolls)
{
    month(3, QStringLiteral("1"));
    month(3, QStringLiteral("2"), QStringLiteral("103"));
    month(4, QStringLiteral("1"), QStringLiteral("101"), 0);   // not active
    row(vrskaOf(3, QStringLiteral("1")), 1, QStringLiteral("1"), {{"plata_ef", 20000}, {"nad_iznos", 1000}},
        {{"izn1", 3000}});
    // Without hours row() adds no plata5 row, so this payroll must still count with nothing to
    // take off.
    row(vrskaOf(3, QStringLiteral("2")), 1, QStringLiteral("1"), {{"plata_ef", 5000}});
    row(vrskaOf(4), 1, QStringLiteral("1"), {{"plata_ef", 7777}});
    open(vrskaOf(3));
    office::SheetReader s = write(PayrollWorkbook::NetSickOvertime);
    EXPECT_EQ(s.text(2, 7), QStringLiteral("Mar"));
    EXPECT_EQ(s.text(3, 4), QStringLiteral("0101990450001"));
    // The two March payrolls share one cell: 21,000 less 3,000 sick pay, plus 5,000, gives 23,000.
    EXPECT_EQ(s.number(3, 7), 20000 + 1000 - 3000 + 5000);
    EXPECT_TRUE(s.isEmpty(3, 8));
    // Employee 2 has no pay row and gets no line, so row 3 is the last.
    EXPECT_EQ(s.rowCount(), 3);
}

TEST_F(PayrollWorkbooksTest, LeaveDaysAreTheHoursOverEightAsAFormula)
{
    month(3);
    month(5);
    row(vrskaOf(3), 1, QStringLiteral("1"), {}, {{"cas7", 12}});
    row(vrskaOf(5), 1, QStringLiteral("1"), {}, {{"cas7", 8}});
    open(vrskaOf(3));
    const QString path = books.write(PayrollWorkbook::Leave);
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(2, 18), QStringLiteral("Vkup"));
    EXPECT_EQ(s.number(3, 8), 12);    // March: column 3 + 5
    EXPECT_EQ(s.number(3, 10), 8);
    const QString xml = sheetXml(path);
    // F to Q are the twelve month columns 6 to 17, and R, column 18, holds their sum. Here that is
    // 12 + 8 = 20 hours, which R3/8 turns into 2.5 days.
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>sum(F3:Q3)</f>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>R3/8</f>")));
}

TEST_F(PayrollWorkbooksTest, PresenceAndOvertimeCountObligation101Only)
{
    month(3);
    month(6, QStringLiteral("1"), QStringLiteral("201"));
    row(vrskaOf(3), 1, QStringLiteral("1"), {{"cas_pr", 6}});
    row(vrskaOf(3), 2, QStringLiteral("1"), {});
    row(vrskaOf(6), 1, QStringLiteral("1"), {{"cas_pr", 9}});
    open(vrskaOf(3));
    office::SheetReader p = write(PayrollWorkbook::Presence);
    EXPECT_EQ(p.text(3, 9), QStringLiteral("3"));   // March under "Mar"
    EXPECT_TRUE(p.isEmpty(3, 12));                   // June's payroll is not "101"
    // Employee 2's pay row has no overtime, yet presence shows the month: the pay row itself is
    // what counts.
    EXPECT_EQ(p.text(4, 9), QStringLiteral("3"));
    // Overtime: only an employee with hours, the year's total and March.
    office::SheetReader o = write(PayrollWorkbook::Overtime);
    EXPECT_EQ(o.rowCount(), 3);
    EXPECT_EQ(o.number(3, 1), 1);
    // The year's total leaves out the 9 hours of June, whose payroll has obligation 201; with them
    // it would be 15.
    EXPECT_EQ(o.number(3, 5), 6);
    EXPECT_EQ(o.number(3, 8), 6);
}

TEST_F(PayrollWorkbooksTest, AdditionalCalculationEndsInATotalsRowAndIsSavedUnderItsName)
{
    insert(QStringLiteral("plata4"), {{"knig", Knig}});   // the tenant's hour kinds as shipped
    month(3);
    row(vrskaOf(3), 1, QStringLiteral("1"), {{"plata_vkup", 30000}}, {{"cas1", 10}, {"izn1", 2000}, {"izn9", 500},
                                                                       {"cas10", 2}, {"cas11", 3}, {"izn11", 700}});
    row(vrskaOf(3), 2, QStringLiteral("1"), {{"plata_vkup", 20000}}, {{"cas4", 8}, {"izn4", 400}});
    open(vrskaOf(3));
    const QString path = books.write(PayrollWorkbook::Additional);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Spisok na dopolnitelna presmetka.xlsx"));
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(4, 6), QStringLiteral("Прекувремена работа"));
    EXPECT_EQ(s.number(5, 4), 30000);
    // Comes to 27,300. The 500 of izn9 stays in, while izn1 and izn11 are taken off.
    EXPECT_EQ(s.number(5, 5), 30000 - 2000 - 700);   // kind 9 is no extra
    EXPECT_EQ(s.number(5, 6), 10);
    EXPECT_EQ(s.number(5, 7), 2000);
    // Hours and amount of a kind stand side by side, hours first.
    EXPECT_EQ(s.number(5, 22), 5);
    // Kinds 10 and 11 share one hours column: 2 + 3.
    EXPECT_EQ(s.number(5, 23), 700);
    EXPECT_EQ(s.number(6, 13), 400);
    // Row 7 left empty, row 8 the totals from row 5.
    EXPECT_TRUE(s.isEmpty(7, 4));
    EXPECT_EQ(s.text(8, 3), QStringLiteral("Вкупно:"));
    const QString xml = sheetXml(path);
    // The sum runs through the empty row 7, so it covers D5 to the row just above the totals.
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>sum(D5:D7)</f>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>sum(W5:W7)</f>")));
}

TEST_F(PayrollWorkbooksTest, DeductionsCardAddsTwoAmountsOfOneMonth)
{
    month(3, QStringLiteral("1"));
    month(3, QStringLiteral("2"));
    month(4);
    for (const QString& v : {vrskaOf(3, QStringLiteral("1")), vrskaOf(3, QStringLiteral("2")), vrskaOf(4)}) {
        row(v, 1, QStringLiteral("1"), {});
        insert(QStringLiteral("pl_odbitok1"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", v},
                                               {"broj", 1}, {"vrska2", v + QStringLiteral("#1")}, {"opis", "Кредит"},
                                               {"fir_ime", "Банка"}});
        // The vrska2 value ties the amount to its deduction kind of the same payroll, so it must
        // match the row inserted above.
        insert(QStringLiteral("pl_odbitok2"), {{"vrska", v}, {"vrska2", v + QStringLiteral("#1")}, {"sifra", 1},
                                               {"csifra", "1#1#1"}, {"brpri", "1"}, {"partija", "P-7"}, {"iznos", 1000}});
    }
    open(vrskaOf(3));
    // write() is given no employee code, so the pay row of the employee is made current
    // beforehand.
    ASSERT_TRUE(payroll.Qplata2.locate(QStringLiteral("sifra"), 1));
    office::SheetReader s = write(PayrollWorkbook::DeductionsCard);
    EXPECT_EQ(s.text(1, 2), QStringLiteral("Ана Презиме"));
    EXPECT_EQ(s.text(3, 2), QStringLiteral("Кредит"));
    EXPECT_EQ(s.text(5, 2), QStringLiteral("P-7"));
    EXPECT_EQ(s.text(7, 1), QStringLiteral("2024-04"));
    // Months run downwards from the newest, so April stands above March.
    EXPECT_EQ(s.text(8, 1), QStringLiteral("2024-03"));
    // Both March payrolls carry 1,000 and fall into one row.
    EXPECT_EQ(s.number(8, 2), 2000);
    EXPECT_EQ(s.number(6, 2), 3000);   // the column's total agrees with its cells
}

} // namespace
} // namespace kovra::test
