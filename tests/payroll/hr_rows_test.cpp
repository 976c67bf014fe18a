// HR rows of the payroll data module: annex numbers, sick-leave notes and
// document kinds.

#include "payroll_fixture.h"

namespace kovra::payroll::testing {
namespace {

// Works on two levels: annex() seeds rows by plain SQL with a number of the test's choosing, while
// newAnnex() goes through the data module and returns the number it gave.
class HrRowsTest : public PayrollTest {
protected:
    void today(QDate d)
    {
        // The date is captured by value, so the clock can still be read after today() has
        // returned.
        shell.clock = [d] { return QDateTime(d, QTime(10, 0)); };
    }
    void annex(int sifra, int godina, int nobr)
    {
        db().exec(data::Sql("insert into pl_obrazec2 (knig, client, godina, sifra, kod_doks, nobr) values (1,7,?,?,?,?)",
                            {godina, sifra, QStringLiteral("0402-017"), nobr}));
    }
    int newAnnex(int sifra)
    {
        dm.openAnnexes(sifra, Godina);
        dm.Qpl_vrabanex2.append();
        // The number is read after the save, and the list stays open on this employee for the
        // checks that follow.
        dm.saveAnnex();
        return dm.Qpl_vrabanex2.fieldByName(QStringLiteral("nobr"))->asInteger();
    }
};

TEST_F(HrRowsTest, AnnexNumbersCountPerEmployeeAndYear)
{
    annex(1, Godina, 1);
    annex(1, Godina, 2);
    annex(1, Godina - 1, 7);
    annex(2, Godina, 5);
    // Another kind of document does not count.
    db().exec(data::Sql("insert into pl_obrazec2 (knig, client, godina, sifra, kod_doks, nobr) values (1,7,?,1,'0402-001',9)",
                        {Godina}));
    // Rows 1 and 2 of this year make the next number 3; last year's 7, employee 2's 5 and the
    // other kind's 9 must not move it.
    EXPECT_EQ(newAnnex(1), 3);
    EXPECT_EQ(newAnnex(3), 1);
    // The year is spelled out, so this holds only while Godina is 2012.
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_obrazec2 where sifra=1 and godina=2012 and nobr=3"
                                   " and kod_doks='0402-017'")),
              1);
    EXPECT_EQ(dm.Qpl_vrabanex2.recordCount(), 1);   // employee 3's list
}

TEST_F(HrRowsTest, SickLeaveNoteEndsThirtyDaysOnAndKeepsItsMonth)
{
    employee(4);
    month(QStringLiteral("05"), QString());
    row(4, "30000");
    dm.Qreminder2.open();
    // Thirty days from 31 January pass over February: 1 March in the leap year 2024, 2 March in
    // 2023.
    const struct {
        QDate entered;
        QDate end;
    } cases[] = {{QDate(2024, 1, 31), QDate(2024, 3, 1)}, {QDate(2023, 1, 31), QDate(2023, 3, 2)}};
    for (const auto& c : cases) {
        // The clock is set before the append, which fills the new record from it.
        today(c.entered);
        dm.Qreminder2.append();
        EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("data_kraj"))->asDate(), c.end);
        EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("godmes"))->asString(), c.end.toString(QStringLiteral("yyyy-MM")));
        EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("csifra"))->asString(), QStringLiteral("1#7#4"));
        EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("fondsifra"))->asString(), QStringLiteral("128"));
        dm.Qreminder2.cancel();
    }
    // Changing the end date moves godmes at once, before the post.
    dm.Qreminder2.append();
    dm.Qreminder2.fieldByName(QStringLiteral("data_kraj"))->setAsDate(QDate(2024, 3, 5));
    EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("godmes"))->asString(), QStringLiteral("2024-03"));
    dm.Qreminder2.fieldByName(QStringLiteral("data_kraj"))->setAsDate(QDate(2024, 11, 12));
    EXPECT_EQ(dm.Qreminder2.fieldByName(QStringLiteral("godmes"))->asString(), QStringLiteral("2024-11"));
    dm.Qreminder2.post();
    EXPECT_EQ(count(QStringLiteral("select count(*) from reminder where godmes='2024-11' and kn_cli='1#7'")), 1);
}

TEST_F(HrRowsTest, KindsAddedInTheHrListAreHrKinds)
{
    dm.Qvid_doks.open();
    dm.Qvid_doks2.open();
    dm.Qvid_doks.append();
    dm.Qvid_doks.fieldByName(QStringLiteral("kod_doks"))->setAsString(QStringLiteral("0402-017"));
    dm.Qvid_doks.post();
    dm.Qvid_doks2.append();
    dm.Qvid_doks2.fieldByName(QStringLiteral("kod_doks"))->setAsString(QStringLiteral("0100-001"));
    dm.Qvid_doks2.post();
    // count() returns the query's single value, so these lines read the columns rab and rok
    // themselves.
    EXPECT_EQ(count(QStringLiteral("select rab from vid_doks where knig=1 and kod_doks='0402-017'")), 1);
    EXPECT_EQ(count(QStringLiteral("select rab from vid_doks where knig=1 and kod_doks='0100-001'")), 0);
    EXPECT_EQ(count(QStringLiteral("select rok from vid_doks where knig=1 and kod_doks='0100-001'")), 5);
    // Both lists were opened before the inserts; read afresh, the first holds the HR kind alone
    // and the second both kinds.
    dm.Qvid_doks.refresh();
    dm.Qvid_doks2.refresh();
    EXPECT_EQ(dm.Qvid_doks.recordCount(), 1);
    EXPECT_EQ(dm.Qvid_doks2.recordCount(), 2);
}

} // namespace
} // namespace kovra::payroll::testing
