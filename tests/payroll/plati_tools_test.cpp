// The payroll window's tools, headless: "2+", "ед=ед", the sick-leave
// notes over the rows, the year's deductions and "фин".

#include "payroll/f_plati.h"
#include "ui/commandlabel.h"

#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

// Fixture with the payroll window opened over a May 2012 payroll of two employees, each with one
// pay row. The tests press the window's buttons and labels directly, then check the open datasets,
// the tables and the recorded messages.
class PlatiTools : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        ui.dialogs().recordMessages();
        for (int sifra : {1, 2})
            employee(sifra);
        month(QStringLiteral("05"), QStringLiteral("101"));
        for (int sifra : {1, 2})
            row(sifra, "30000");
        window = std::make_unique<Tf_plati>(shell, dm, later);
        window->open();
        // The units test updates and reads plata5 by SQL, so its rows have to be in the table
        // before a test starts.
        dm.SrediPlata25();
        dm.applyPlata5();
    }
    void TearDown() override
    {
        // The window works on dm and later, so it goes first, before the queries are closed and
        // the base fixture is torn down.
        window.reset();
        for (data::Query* q : {&later.Qpraznici, &dm.Qimareminder})
            q->close();
        PayrollTest::TearDown();
    }
    QString rows(const QString& table, const char* column)
    {
        QStringList out;
        // Reads the table and not the open dataset, so it shows what reached the server. Each row
        // becomes "code/payment/value", as in "2/1/003", and the ordering keeps the joined text
        // stable.
        data::ResultSet r = db().query(
            data::Sql(QStringLiteral("select sifra, brpri, ") + QLatin1String(column) + QStringLiteral(" from ") + table
                      + QStringLiteral(" order by sifra, brpri")));
        while (r.next())
            out << r.text(0) + u'/' + r.text(1) + u'/' + r.text(2);
        return out.join(u' ');
    }

    test::UiScope ui;
    // Declared before the window, which refers to it, since members are destroyed in reverse
    // order.
    Dm2LaterPayroll later{test::db(), shell, clients, dm};
    std::unique_ptr<Tf_plati> window;
};

TEST_F(PlatiTools, FurtherRowAddsTheNextPaymentAndMakesItCurrent)
{
    ASSERT_TRUE(dm.Qplata2.locate(QStringLiteral("sifra"), 2));
    window->Button26->click();
    // Only employee 2 gains a row, and the last part of its vrska2 carries the new payment number.
    EXPECT_EQ(rows(QStringLiteral("plata2"), "vrska2"),
              QStringLiteral("1/1/1#7#2012#05#1#1 2/1/1#7#2012#05#2#1 2/2/1#7#2012#05#2#2"));
    EXPECT_EQ(data::F(dm.Qplata2, "sifra")->asInteger(), 2);
    EXPECT_EQ(data::F(dm.Qplata2, "brpri")->asString(), QStringLiteral("2"));
    // The context menu's item does the same, now from payment 2.
    window->N5->trigger();
    EXPECT_EQ(data::F(dm.Qplata2, "brpri")->asString(), QStringLiteral("3"));
}

TEST_F(PlatiTools, UnitsFromTheMasterRepairEveryRowAndDropTheUnitFilter)
{
    db().exec(data::Sql("update pl_rab set edin=? where sifra=?", {QStringLiteral("002"), 1}));
    db().exec(data::Sql("update pl_rab set edin=? where sifra=?", {QStringLiteral("003"), 2}));
    db().exec(data::Sql("update plata2 set edin='009'"));
    // Employee 2's plata5 row is left as it was; the result below must be right for it too.
    db().exec(data::Sql("update plata5 set edin='009' where sifra=1"));
    // The SQL above went past the open datasets, which would otherwise still hold the old units.
    for (data::Query* q : {&dm.Qpl_rab, &dm.Qplata2, &dm.Qplata5})
        q->refresh();
    window->CheckBox18->setChecked(true);
    emit window->Label80->clicked();
    EXPECT_FALSE(window->CheckBox18->isChecked());
    EXPECT_EQ(rows(QStringLiteral("plata2"), "edin"), QStringLiteral("1/1/002 2/1/003"));
    EXPECT_EQ(rows(QStringLiteral("plata5"), "edin"), QStringLiteral("1/1/002 2/1/003"));
}

TEST_F(PlatiTools, SickLeaveNotesToggleOverTheRowsAndTheYearsDeductionsShow)
{
    // isHidden() tells whether the grid itself was hidden, whereas isVisible() would also depend
    // on its parents being shown.
    EXPECT_TRUE(window->DBGridSick->isHidden());
    emit window->Label82->clicked();
    EXPECT_FALSE(window->DBGridSick->isHidden());
    // The query follows the grid: opened when the notes appear, closed again when they go.
    EXPECT_TRUE(dm.Qreminder2.isActive());
    emit window->Label82->clicked();
    EXPECT_TRUE(window->DBGridSick->isHidden());
    EXPECT_FALSE(dm.Qreminder2.isActive());

    db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis)"
                        " values (1,7,2012,'05','1#7#2012#05',1,'1#7#2012#05#1','Кредит')"));
    // The deduction line joins its heading in pl_odbitok1 through vrska2; the description checked
    // below is stored only in that heading.
    db().exec(data::Sql("insert into pl_odbitok2 (vrska, vrska2, sifra, csifra, brpri, iznos) values"
                        " ('1#7#2012#05','1#7#2012#05#1',1,'1#7#1','1',1500)"));
    window->Button22->click();
    EXPECT_FALSE(window->DBGridDeducted->isHidden());
    // An assertion, because the field read after it needs a row to stand on.
    ASSERT_EQ(window->Qpl_odbitvkup.recordCount(), 1);
    EXPECT_EQ(data::F(window->Qpl_odbitvkup, "opis")->asString(), QStringLiteral("Кредит"));
}

TEST_F(PlatiTools, VoucherOfTheUnknownNumberSaysSoAndChangesNothing)
{
    // A number that no voucher has; the refresh brings it into the open payroll before the button
    // is pressed.
    db().exec(data::Sql("update plata1 set nalog='10-0099'"));
    dm.Qplata1.refresh();
    const QString before = rows(QStringLiteral("plata2"), "plata_vkup");
    window->Button16->click();
    EXPECT_EQ(ui.dialogs().messages().last(), QStringLiteral("Овој налог не постои !"));
    EXPECT_EQ(rows(QStringLiteral("plata2"), "plata_vkup"), before);
}

} // namespace
} // namespace kovra::payroll::testing
