// The additional calculation window and the output-based entries window,
// headless: the grid's columns and colours, the definition switch, "ост.",
// "Реализација", the import's permission, and what closing the entries
// window does to the employee's row.

#include "payroll/f_pldop.h"
#include "payroll/f_plmat1.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

#include <QStatusBar>

namespace kovra::payroll::testing {
namespace {

// Drives the additional calculation window and the output-based entries window against one payroll
// month with two employees, of whom employee 2 alone is paid by output. The fixture seeds the
// month, the output prices and one additional-calculation row per employee, then links the windows
// through the openEntries callback. Data passes between them through the datasets of dm: entries
// are written to Qpl_mat1, and closing their window puts the totals into the employee's Qplata5
// row. The helpers share the cursor of Qplata5, so the row located last is the one that buttons
// and field reads act on.
class AdditionalWindowTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        MonthParams m = workedMonth();
        m.mes = QStringLiteral("06");
        m.casovi = C("160");
        params(m);
        // 11,200 over the month's 160 hours gives the 70 an hour that the colour test relies on.
        db().exec(QStringLiteral("update pl_mpar set minplata=11200 where godmes='2012-06'"));   // 70 an hour
        employee(1);
        employee(2, {{"ucinok", 1}});
        month(QStringLiteral("06"), QStringLiteral("101"));
        dm.Qpl_mat3.open();
        for (int vid : {1, 2}) {
            dm.Qpl_mat3.append();
            dm.Qpl_mat3.fieldByName(QStringLiteral("vid"))->setAsInteger(vid);
            // The unit matches the name of a Qplata5 field: a quantity of this kind is later read
            // back from "m3".
            dm.Qpl_mat3.fieldByName(QStringLiteral("em"))->setAsString(QStringLiteral("m3"));
            dm.Qpl_mat3.fieldByName(QStringLiteral("cena"))->setAsCurrency(C("10"));
            dm.Qpl_mat3.post();
        }
        for (int sifra : {1, 2}) {
            dm.Qplata5.append();
            dm.Qplata5.fieldByName(QStringLiteral("sifra"))->setAsInteger(sifra);
            dm.Qplata5.post();
        }
        window = std::make_unique<Tf_pldop>(shell, dm);
        entries = std::make_unique<Tf_plmat1>(shell, dm);
        // The callback replaces the real navigation, so a test can tell a refused click, which
        // leaves the counter alone, from one that opens the entries. It looks up entries when
        // called, so that window must exist by then.
        window->openEntries = [this] {
            ++entriesOpened;
            test::showActive(entries.get());
        };
        test::showActive(window.get());
    }
    void TearDown() override
    {
        // Both windows hold references to shell and dm, so they go before the base fixture is torn
        // down.
        entries.reset();
        window.reset();
        PayrollTest::TearDown();
    }
    void setRow(int sifra, const char* cas0, const char* izn0)
    {
        dm.Qplata5.locate(QStringLiteral("sifra"), sifra);
        dm.Qplata5.edit();
        dm.Qplata5.fieldByName(QStringLiteral("cas0"))->setAsCurrency(C(cas0));
        dm.Qplata5.fieldByName(QStringLiteral("izn0"))->setAsCurrency(C(izn0));
        dm.Qplata5.post();
    }
    // Moves the cursor as well as returning the row index; several tests call it only to choose
    // the employee.
    int rowOf(int sifra)
    {
        dm.Qplata5.locate(QStringLiteral("sifra"), sifra);
        return dm.Qplata5.currentRow();
    }
    // Reads the current row, so locate the employee first.
    Currency p5field(const char* name) const { return dm.Qplata5.fieldByName(QLatin1String(name))->asCurrency(); }

    test::UiScope ui;
    std::unique_ptr<Tf_pldop> window;
    std::unique_ptr<Tf_plmat1> entries;
    int entriesOpened = 0;
};

TEST_F(AdditionalWindowTest, GridColumnsAndColours)
{
    ui::DBGrid* g = window->DBGrid1;
    EXPECT_EQ(g->columnCountDefined(), 32);
    EXPECT_EQ(g->columnOf(QStringLiteral("cas0")), Tf_pldop::ColCas0);
    EXPECT_EQ(g->columnOf(QStringLiteral("izn0")), Tf_pldop::ColIzn0);
    EXPECT_EQ(g->columnOf(QStringLiteral("izn11")), 27);
    EXPECT_EQ(g->columnOf(QStringLiteral("brpri")), Tf_pldop::ColBrpri);
    EXPECT_EQ(g->columnOf(QStringLiteral("ostcas")), Tf_pldop::ColOstcas);

    const QColor maroon(128, 0, 0);
    setRow(1, "160", "10000");   // below 160 x 70 = 11,200
    EXPECT_EQ(window->cellStyle(rowOf(1), Tf_pldop::ColIzn0).foreground, maroon);
    EXPECT_FALSE(window->cellStyle(rowOf(1), Tf_pldop::ColCas0).foreground.isValid());
    // Exactly the minimum is not coloured: the comparison is strict.
    setRow(1, "160", "11200");
    EXPECT_FALSE(window->cellStyle(rowOf(1), Tf_pldop::ColIzn0).foreground.isValid());
    // Zero pay is below the minimum too, yet stays uncoloured, since nothing has been entered.
    setRow(1, "160", "0");
    EXPECT_FALSE(window->cellStyle(rowOf(1), Tf_pldop::ColIzn0).foreground.isValid());
    // Output pay: column 0 on its own background.
    EXPECT_EQ(window->cellStyle(rowOf(2), Tf_pldop::ColCas0).background, QColor(255, 230, 151));
    EXPECT_FALSE(window->cellStyle(rowOf(1), Tf_pldop::ColCas0).background.isValid());
}

TEST_F(AdditionalWindowTest, DefinitionsRestAndCommands)
{
    ASSERT_EQ(dm.Qplata4.recordCount(), 1);   // the tenant's definitions, made on opening
    // The query yields the value of proc1 in the single definitions row, not a number of rows.
    EXPECT_EQ(count(QStringLiteral("select proc1 from plata4")), 135);
    EXPECT_TRUE(window->EditOpis[0]->isReadOnly());
    EXPECT_FALSE(window->EditOpis[3]->isReadOnly());
    EXPECT_FALSE(window->definitionsShown());
    window->Button1->click();
    EXPECT_TRUE(window->definitionsShown());
    EXPECT_TRUE(window->CheckCas[7]->isVisible());
    window->Button1->click();
    EXPECT_FALSE(window->CheckCas[7]->isVisible());

    rowOf(1);
    dm.Qplata5.edit();
    dm.Qplata5.fieldByName(QStringLiteral("cas7"))->setAsCurrency(C("16"));
    dm.Qplata5.post();
    // The double click acts on the selected column, here "ост.". It gives the regular hours what
    // the other hours leave of the month: 160 - 16 = 144.
    window->DBGrid1->setSelectedColumn(Tf_pldop::ColOstcas);
    window->DBGrid1DblClick();
    EXPECT_EQ(p5field("cas0"), C("144"));

    // Employee 1 is still the current row here.
    window->Button2->click();   // not paid by output
    EXPECT_EQ(entriesOpened, 0);
    rowOf(2);
    window->Button2->click();
    EXPECT_EQ(entriesOpened, 1);

    shell.setWholeDocument(false);
    window->ImportClick();
    EXPECT_EQ(window->StatusBar1->currentMessage(), QStringLiteral("Потребна е дозвола за манипулација со цел документ"));
}

TEST_F(AdditionalWindowTest, ClosingTheEntriesMakesTheirTotalsTheRegularPay)
{
    rowOf(2);
    window->Button2->click();
    // Closing with no entries still has to leave the regular hours at zero.
    entries->close();
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_mat1")), 0);   // none added
    EXPECT_EQ(p5field("cas0"), Currency());

    window->Button2->click();
    EXPECT_TRUE(dm.addEntry(1));
    EXPECT_FALSE(dm.addEntry(1));   // the employee has one of that kind
    // The refused second addEntry must leave the cursor on the entry just added, because this edit
    // goes to the current row.
    dm.Qpl_mat1.edit();
    dm.Qpl_mat1.fieldByName(QStringLiteral("den"))->setAsInteger(20);
    dm.Qpl_mat1.fieldByName(QStringLiteral("kol"))->setAsCurrency(C("150"));
    dm.Qpl_mat1.post();
    entries->close();
    rowOf(2);
    EXPECT_EQ(p5field("cas0"), C("160"));
    // 150 units at the price of 10 set for kind 1.
    EXPECT_EQ(p5field("izn0"), C("1500"));
    EXPECT_EQ(p5field("m3"), C("150"));

    // The employee box: a code without output pay.
    test::showActive(entries.get());
    ui.dialogs().expectMessage(QStringLiteral("Овој вработен не зема плата по учинок"));
    EXPECT_FALSE(entries->checkEmployee(1));
    // Code 7 has no row in the month, which is reported differently from an employee who is listed
    // but not paid by output.
    ui.dialogs().expectMessage(QStringLiteral("Вработениот не е во платниот список"));
    EXPECT_FALSE(entries->checkEmployee(7));
    entries->close();
}

} // namespace
} // namespace kovra::payroll::testing
