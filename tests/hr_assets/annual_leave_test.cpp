// Annual leave: the entitlement by years of service and hours, the next
// working day over weekends and holidays, the year's list and the leave
// parts written for a group.

#include "hr_assets/annualleave.h"
#include "hr_assets/leavelist.h"
#include "hr_fixture.h"

#include "data/guard.h"

namespace kovra::test {
namespace {

using hr_assets::Selection;

// The total is the base days for the weekly hours plus the extra days of a single service
// criterion. Hours scale the base: 30 of 40 hours gives 20 x 30 / 40 = 15.
TEST(AnnualLeaveEntitlement, YearsOfServiceAndHours)
{
    struct Case {
        const char* what;
        QDate datapoc;
        int godini;
        bool pola;
        double casned;
        int years, den0, extraColumn, extra, total;   // extraColumn 1..6, 0: none
    };
    const QDate d2010(2010, 3, 1);
    // Service is counted in full years up to 15-06-2024, plus the earlier years: March 2010 gives
    // 14, and two earlier years make 16, which moves the extra from column 3 to column 4. Without
    // a usable start date the earlier years are not counted either, so 30 of them still give 0.
    const Case cases[] = {
        {"two earlier years", d2010, 2, false, 40, 16, 20, 4, 4, 24},
        {"no earlier years", d2010, 0, false, 40, 14, 20, 3, 3, 23},
        {"30 hours, 7 years: criterion 2 unscaled", QDate(2017, 5, 1), 0, true, 30, 7, 15, 2, 2, 17},
        {"30 hours, 12 years: criterion 3 scaled 2.25", QDate(2012, 5, 1), 0, true, 30, 12, 15, 3, 2, 17},
        {"25 hours: 12.5 to even", QDate(2024, 1, 1), 0, true, 25, 0, 12, 0, 0, 12},
        {"part-time flag under one hour counts full", QDate(2024, 1, 1), 0, true, 0, 0, 20, 0, 0, 20},
        {"no reference date", QDate(), 30, false, 40, 0, 20, 0, 0, 20},
        {"before 1950", QDate(1949, 12, 31), 0, false, 40, 0, 20, 0, 0, 20},
        {"over 40 years count as 40", QDate(1960, 1, 1), 10, false, 40, 40, 20, 6, 6, 26},
    };
    for (const Case& c : cases) {
        hr_assets::ServiceRecord rec;
        rec.datapoc = c.datapoc;
        rec.godini = c.godini;
        rec.pola = c.pola;
        rec.casned = c.casned;
        // The empty criteria stand for the defaults, and the fixed date keeps the years of service
        // the same whenever the test runs.
        const auto e = hr_assets::entitlement({}, rec, QDate(2024, 6, 15));
        EXPECT_EQ(e.years, c.years) << c.what;
        EXPECT_EQ(e.den0, c.den0) << c.what;
        // All six columns are checked, so an extra that lands in a second column fails too. With
        // extraColumn 0 no k matches and each column must be 0.
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(e.den[size_t(k - 1)], k == c.extraColumn ? c.extra : 0) << c.what << " den" << k;
        EXPECT_EQ(e.total(), c.total) << c.what;
    }
}

// The first argument is the number of working days to go on from the first day, so a leave of n
// days ends at n - 1, and 1 from its last day gives the day of return.
TEST(AnnualLeaveDays, NextWorkingDay)
{
    const QDate friday(2024, 3, 1);
    const QSet<QDate> none;
    // Ten days from Friday 01-03-2024: the start counts as the first day.
    EXPECT_EQ(hr_assets::nextWorkingDay(9, friday, none, false), QDate(2024, 3, 14));
    EXPECT_EQ(hr_assets::nextWorkingDay(1, QDate(2024, 3, 14), none, false), QDate(2024, 3, 15));
    // With working Saturdays the 2nd and the 9th of March count as well, so the ten days end on
    // the 12th instead of the 14th.
    EXPECT_EQ(hr_assets::nextWorkingDay(9, friday, none, true), QDate(2024, 3, 12));
    EXPECT_EQ(hr_assets::nextWorkingDay(1, QDate(2024, 3, 12), none, true), QDate(2024, 3, 13));
    // A holiday start moves the first day on; a holiday inside is skipped.
    const QSet<QDate> holidays{friday, QDate(2024, 3, 6)};
    // The first day moves on by the calendar past the holiday and stops on Saturday the 2nd,
    // although Saturdays are not worked here. The nine days counted from there skip the 6th and
    // end on the 15th.
    EXPECT_EQ(hr_assets::nextWorkingDay(0, friday, holidays, false), QDate(2024, 3, 2));
    EXPECT_EQ(hr_assets::nextWorkingDay(9, friday, holidays, false), QDate(2024, 3, 15));
    // A Saturday start that is no holiday is the first day itself.
    EXPECT_EQ(hr_assets::nextWorkingDay(0, QDate(2024, 3, 2), none, false), QDate(2024, 3, 2));
}

// Employees 1 and 2 belong in the year's list. Each of the others fails exactly one condition, so
// a condition that is dropped shows up as an extra row.
class AnnualLeaveTest : public HrTestBase {
protected:
    void SetUp() override
    {
        HrTestBase::SetUp();
        // P1 becomes the client's current payroll; the plata2 rows below with the same vrska say
        // who is in it.
        db().exec("update clients set plata_vrska='P1' where (knig=1) and (client=1)", {});
        employee(1, {{"datapoc", QDate(2010, 3, 1)}, {"godini", 2}, {"edin", "001"}});
        employee(2, {{"datapoc", QDate(2017, 5, 1)}, {"pola", 1}, {"casned", 30}, {"edin", "001"}});
        employee(3, {{"edin", "002"}});                           // not in the current payroll
        employee(4, {{"st_otkaz", 1}, {"edin", "001"}});           // resigned
        employee(5, {{"aktiven", 0}, {"edin", "001"}});            // inactive
        // Employees 4 and 5 are in the payroll on purpose, so that only the resignation and the
        // inactive flag can keep them out.
        for (int sifra : {1, 2, 4, 5})
            db().exec("insert into plata2 (vrska, sifra) values ('P1', ?)", {sifra});
    }

    static Selection all()
    {
        Selection s;
        s.mode = Selection::Mode::All;
        return s;
    }

    // A row reads employee:base/total/used, so 1:20/24/0 is 20 base days, 24 in all and none used.
    // Only the year 2024 is read.
    static QStringList list()
    {
        data::ResultSet rs = db().query(
            "select sifra, den0, vkup_odmor, isk_odmor from pl_obrazec1 where godina=2024 order by sifra", {});
        QStringList out;
        while (rs.next())
            out << QStringLiteral("%1:%2/%3/%4").arg(rs.text(0), rs.text(1), rs.text(2), rs.text(3));
        return out;
    }

    // A part reads employee#part, first day, days, last day, day of return and document code. The
    // order is that of the row ids, so last() is the part written last.
    static QStringList parts()
    {
        data::ResultSet rs = db().query("select sifra, nobr, data1, denovi, data2, data3, kod_doks from pl_obrazec2"
                                        " order by idpl_obrazec2",
                                        {});
        QStringList out;
        while (rs.next())
            out << QStringLiteral("%1#%2 %3 %4d %5 %6 %7")
                       .arg(rs.text(0), rs.text(1), rs.value(2).toDate().toString(QStringLiteral("dd-MM")), rs.text(3),
                            rs.value(4).toDate().toString(QStringLiteral("dd-MM")),
                            rs.value(5).toDate().toString(QStringLiteral("dd-MM")), rs.text(6));
        return out;
    }
};

TEST_F(AnnualLeaveTest, RefreshAddsEachPaidActiveEmployeeOnce)
{
    hr_assets::AnnualLeave leave(db(), session());
    EXPECT_EQ(leave.refreshList(all(), QDate(2024, 6, 15)), 2);
    const QStringList first = list();
    EXPECT_EQ(first, (QStringList{QStringLiteral("1:20/24/0"), QStringLiteral("2:15/17/0")}));
    // The client's criteria row was made with its defaults.
    EXPECT_EQ(db().scalar("select krit4 * 100 + dn4 from pl_obrazec0 where (knig=1) and (client=1)", {}).toInt(), 1504);

    // A second refresh adds nothing and changes nothing, even with other criteria.
    hr_assets::LeaveCriteria other;
    // The new days must not reach the rows already in the list. They show only after the list is
    // cleared, at the end of this test.
    other.dn = {9, 9, 9, 9, 9, 9};
    hr_assets::saveLeaveCriteria(db(), session(), other);
    EXPECT_EQ(leave.refreshList(all(), QDate(2024, 6, 15)), 0);
    EXPECT_EQ(list(), first);

    // Picking an employee from the search: the computed entitlement, once.
    EXPECT_TRUE(leave.addToList(3, QDate(2024, 6, 15)));
    EXPECT_FALSE(leave.addToList(3, QDate(2024, 6, 15)));
    EXPECT_EQ(list().last(), QStringLiteral("3:20/20/0"));

    // A unit selection takes only that unit's employees.
    leave.clearList();
    Selection unit;
    unit.mode = Selection::Mode::Unit;
    unit.unit = QStringLiteral("002");
    // The only employee of unit 002 is employee 3, who is not in the payroll, so nothing is added.
    EXPECT_EQ(leave.refreshList(unit, QDate(2024, 6, 15)), 0);
    Selection one;
    one.current = 2;
    EXPECT_EQ(leave.refreshList(one, QDate(2024, 6, 15)), 1);
    // New rows take the criteria as they stand now.
    EXPECT_EQ(list(), QStringList{QStringLiteral("2:15/24/0")});
}

TEST_F(AnnualLeaveTest, PartsFollowWorkingDaysAndWhatIsLeft)
{
    hr_assets::AnnualLeave leave(db(), session());
    leave.refreshList(all(), QDate(2024, 6, 15));
    // Employee 2 is entitled to 4 days only: 2 base days by hand and 2 for service.
    db().exec("update pl_obrazec1 set den0 = 2, vkup_odmor = 4 where sifra = 2", {});
    const QDate friday(2024, 3, 1);
    // Ten days are asked for, but a part never exceeds what is left: employee 2 gets 4, which run
    // over the 1st, 4th, 5th and 6th of March.
    EXPECT_EQ(leave.carryOut(all(), friday, 10, false), 2);
    EXPECT_EQ(parts(), (QStringList{QStringLiteral("1#1 01-03 10d 14-03 15-03 0402-011"),
                                    QStringLiteral("2#1 01-03 4d 06-03 07-03 0402-011")}));
    EXPECT_EQ(list(), (QStringList{QStringLiteral("1:20/24/10"), QStringLiteral("2:2/4/4")}));

    // Carrying out twice with the same start adds nothing; employee 2 has
    // nothing left and gets no part on another start either.
    EXPECT_EQ(leave.carryOut(all(), friday, 10, false), 0);
    // Only employee 1 has days left, so one part is written, with part number 2.
    EXPECT_EQ(leave.carryOut(all(), QDate(2024, 7, 1), 3, false), 1);
    EXPECT_EQ(parts().size(), 3);
    EXPECT_EQ(parts().last(), QStringLiteral("1#2 01-07 3d 03-07 04-07 0402-011"));

    // The remainder takes what is left, with working Saturdays and a holiday.
    db().exec("update clients set saboti=1 where (knig=1) and (client=1)", {});
    db().exec("insert into praznici (data, opis) values ('2024-08-02', 'Илинден')", {});
    Selection one;
    one.current = 1;
    // With the last argument true the given 1 is ignored and the rest is taken: 24 - 10 - 3 = 11
    // days. Saturdays count and the holiday on 2 August does not, so they end on the 14th.
    EXPECT_EQ(leave.carryOut(one, QDate(2024, 8, 1), 1, true), 1);
    EXPECT_EQ(parts().last(), QStringLiteral("1#3 01-08 11d 14-08 15-08 0402-011"));
    EXPECT_EQ(leave.listRow(1)->ost(), 0);

    // Deleting the parts of a start gives their days back.
    EXPECT_EQ(leave.deleteParts(all(), friday), 2);
    EXPECT_EQ(list(), (QStringList{QStringLiteral("1:20/24/14"), QStringLiteral("2:2/4/0")}));
    // The used days are wiped by hand, so the right figures can come back only from the remaining
    // parts: 3 + 11 = 14.
    db().exec("update pl_obrazec1 set isk_odmor = 0", {});
    leave.recomputeUsed();
    EXPECT_EQ(list(), (QStringList{QStringLiteral("1:20/24/14"), QStringLiteral("2:2/4/0")}));
}

// Employee 1 has two parts and employee 2 one, to show that the parts of an employee are joined in
// one cell, each as its start date with the days in brackets.
TEST_F(AnnualLeaveTest, PrintedListHasTheCriteriaTitlesAndEachEmployeesParts)
{
    hr_assets::AnnualLeave leave(db(), session());
    leave.refreshList(all(), QDate(2024, 6, 15));
    leave.carryOut(all(), QDate(2024, 3, 1), 5, false);
    Selection one;
    one.current = 1;
    leave.carryOut(one, QDate(2024, 7, 1), 3, false);
    db().exec("update clients set cl_mesto='Битола' where (knig=1) and (client=1)", {});

    const auto rows = hr_assets::leaveListRows(db(), session());
    ASSERT_EQ(rows->rowCount(), 2);
    const int delovi = rows->fieldIndex(QStringLiteral("delovi"));
    EXPECT_EQ(rows->value(0, delovi).toString(), QStringLiteral("01.03.2024 (5), 01.07.2024 (3)"));
    EXPECT_EQ(rows->value(1, delovi).toString(), QStringLiteral("01.03.2024 (5)"));
    // What is left is worked out for the print: 24 - 5 - 3 = 16.
    EXPECT_EQ(rows->value(0, rows->fieldIndex(QStringLiteral("ost"))).toInt(), 16);

    // The column titles must come from the criteria passed in: 2, 6 and 12 appear as 1-2, <=6,
    // <=12 and >12.
    hr_assets::LeaveCriteria k;
    k.krit = {2, 6, 12, 15, 20, 25};
    const QStringList page = hr_assets::prepareLeaveList(db(), session(), k).pageText(0);
    for (const char* text : {"Преглед на предвидени и искористени одмори", "1-2", "<=6", "<=12", ">12", "Презиме2",
                             "01.03.2024 (5), 01.07.2024 (3)"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << qPrintable(page.join(u'|'));
    // The town is only part of a longer text, and contains() on a list matches whole entries, so
    // the page is joined into one string first.
    EXPECT_TRUE(page.join(u'|').contains(QStringLiteral(", Битола")));
}

// The list is filled with the full right first, so that there are rows a refused clearList could
// have deleted. Both calls must throw before they write anything.
TEST_F(AnnualLeaveTest, WithoutTheRightTheListAndPartsStay)
{
    hr_assets::AnnualLeave leave(db(), session());
    leave.refreshList(all(), QDate(2024, 6, 15));
    hr_assets::AnnualLeave refused(db(), session({"f08"}));
    EXPECT_THROW(refused.carryOut(all(), QDate(2024, 3, 1), 5, false), data::Refused);
    EXPECT_THROW(refused.clearList(), data::Refused);
    EXPECT_TRUE(parts().isEmpty());
    EXPECT_EQ(list().size(), 2);
}

} // namespace
} // namespace kovra::test
