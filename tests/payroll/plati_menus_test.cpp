// The payroll window's menus and row operations, headless: deleting rows
// with and without the whole-document permission, removing duplicate rows,
// the contract take-over, the correction "103", the payslip walk and the
// help-desk place.

#include "payroll/f_plati.h"
#include "ui/commandlabel.h"

#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll/f_plnova.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

#include <QScopeGuard>

namespace kovra::payroll::testing {
namespace {

// Calls the payroll window's menu handlers directly and checks their effect in the tables. SetUp
// gives three employees a pay row each in May's payroll 101 and then syncs the plata5 rows, so
// both tables start with the same three codes. The window and the new-payroll window share the
// data module and its current row, which is why the tests locate a row or payroll before a click.
// Changes made by SQL need a refresh before the window can act on them.
class PlatiMenus : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        for (int sifra : {1, 2, 3})
            employee(sifra);
        month(QStringLiteral("05"), QStringLiteral("101"));
        for (int sifra : {1, 2, 3})
            row(sifra, "30000");
        window = std::make_unique<Tf_plati>(shell, dm, later);
        nova = std::make_unique<Tf_plnova>(shell, dm);
        f_plnova = nova.get();
        // The new-payroll window asks the main window for the chosen employees at the time of the
        // call, so the main window must still exist then.
        nova->chosenEmployees = [this] { return window->chosenEmployees(); };
        window->open();
        dm.SrediPlata25();
        dm.applyPlata5();
    }
    void TearDown() override
    {
        // The global pointer is cleared before its window is destroyed, and that window goes
        // before the main one its callback reaches into.
        f_plnova = nullptr;
        nova.reset();
        window.reset();
        for (data::Query* q : {&later.Qpraznici, &dm.Qimareminder})
            q->close();
        PayrollTest::TearDown();
    }
    // Lists a table as code/brpri pairs in a fixed order, such as "1/1 2/1 3/1"; an empty table
    // gives an empty string. The table name also forms the id column, as in idplata2, which orders
    // identical pairs.
    QString codes(const QString& table)
    {
        QStringList out;
        data::ResultSet r = db().query(QStringLiteral("select sifra, brpri from %1 order by sifra, brpri, id%1").arg(table));
        while (r.next())
            out << r.text(0) + u'/' + r.text(1);
        return out.join(u' ');
    }

    test::UiScope ui;
    Dm2LaterPayroll later{test::db(), shell, clients, dm};
    // Declared after the harness and the later module, so the windows are destroyed before the
    // objects they were built on.
    std::unique_ptr<Tf_plati> window;
    std::unique_ptr<Tf_plnova> nova;
};

TEST_F(PlatiMenus, DeletingRowsTakesTheSelectionOnlyWithThePermission)
{
    EXPECT_EQ(codes(QStringLiteral("plata5")), QStringLiteral("1/1 2/1 3/1"));
    // Rows 2 and 3 marked, but without the permission only the current one goes.
    shell.setWholeDocument(true);
    // Marking is done with the permission on, which is then withdrawn: the marks alone must not
    // widen the delete.
    window->DBGrid3->selectAllRows();
    shell.setWholeDocument(false);
    dm.Qplata2.locate(QStringLiteral("sifra"), 2);
    window->N1Click();
    EXPECT_EQ(codes(QStringLiteral("plata2")), QStringLiteral("1/1 3/1"));
    // The plata5 row of employee 2 went together with his pay row.
    EXPECT_EQ(codes(QStringLiteral("plata5")), QStringLiteral("1/1 3/1"));
    // "Селектирај ги сите редови" turns the permission on and marks every row.
    window->N16Click();
    EXPECT_TRUE(shell.wholeDocument());
    EXPECT_TRUE(window->N7->isChecked());
    // The same click as before now takes all the marked rows, because the permission is on.
    window->N1Click();
    EXPECT_EQ(codes(QStringLiteral("plata2")), QString());
    EXPECT_EQ(codes(QStringLiteral("plata5")), QString());
}

TEST_F(PlatiMenus, DuplicateRowsGoButTheirHoursRowsStay)
{
    // Two identical rows of employee 1 and a third with brpri "2".
    db().exec(QStringLiteral("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2)"
                             " select knig, client, godina, vrska, godmes, sifra, csifra, b, concat(vrska,'#1#',b)"
                             " from plata2, (select '1' as b union select '2') x where sifra=1"));
    dm.Qplata2.refresh();
    EXPECT_EQ(codes(QStringLiteral("plata2")), QStringLiteral("1/1 1/1 1/2 2/1 3/1"));
    // The original row has the lowest id, and it is the one that must survive. The row with brpri
    // "2" is a different row, not a duplicate, and stays too.
    const qint64 first = count(QStringLiteral("select min(idplata2) from plata2 where sifra=1"));
    window->Label71Click();
    EXPECT_EQ(codes(QStringLiteral("plata2")), QStringLiteral("1/1 1/2 2/1 3/1"));
    EXPECT_EQ(count(QStringLiteral("select min(idplata2) from plata2 where sifra=1 and brpri='1'")), first);
    // A normal delete takes the plata5 row along; here it must stay, since the surviving pay row
    // still needs it.
    EXPECT_EQ(codes(QStringLiteral("plata5")), QStringLiteral("1/1 2/1 3/1"));
    EXPECT_TRUE(dm.mozebrisi);
}

TEST_F(PlatiMenus, ContractPaymentsNeedObligation201)
{
    const auto payment = [this](int srab, const char* isplateno) {
        db().exec(data::Sql("insert into pdd_gi (knig, client, godina, kcg, gioz, srab, data, isplateno)"
                            " values (1, 7, 2012, '1#7#2012', 3, ?, '2012-05-10', ?)",
                            {srab, QVariant::fromValue(C(isplateno))}));
    };
    // Two payments for employee 4, to be added into one row, and a zero payment for employee 5.
    // Neither has a pay row yet.
    payment(4, "10000");
    payment(4, "2000");
    payment(5, "0");
    employee(4);
    employee(5);
    // The payroll is still 101, so the take-over answers with this message and the three rows stay
    // as they were.
    ui.dialogs().expectMessage(QStringLiteral("Формирајте плата со обврска 201"));
    window->Label62Click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from plata2")), 3);
    db().exec(QStringLiteral("update plata1 set obvrska='201'"));
    dm.Qplata1.refresh();
    window->Label62Click();
    // Employee 4's 12,000 became his row; the payment of 0 adds none.
    EXPECT_EQ(codes(QStringLiteral("plata2")), QStringLiteral("1/1 2/1 3/1 4/1"));
    // The 12,000 is what was paid out; the row's total has to be higher than that.
    EXPECT_GT(db().scalar(QStringLiteral("select plata_vkup from plata2 where sifra=4")).value<Currency>(), C("12000"));
}

TEST_F(PlatiMenus, TheCorrectionLeavesThePermissionOff)
{
    // Run with the permission off and on beforehand: it must end up off both times.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        // Removes the 103 payroll of the pass before, so that the count of 1 proves this pass
        // created its own.
        db().exec(QStringLiteral("delete from plata1 where obvrska='103'"));
        dm.Qplata1.refresh();
        // The correction starts from the current payroll, so 101 is made current again after the
        // refresh.
        dm.Qplata1.locate(QStringLiteral("obvrska"), QStringLiteral("101"));
        shell.setWholeDocument(before);
        window->N10Click();
        EXPECT_FALSE(shell.wholeDocument());
        EXPECT_EQ(count(QStringLiteral("select count(*) from plata1 where obvrska='103' and mes='05' and kroz='1'")), 1);
    }
}

TEST_F(PlatiMenus, PayslipWalkAndHelpPlace)
{
    // The mail run takes the two number boxes; the current row's payslip its code.
    QStringList range;
    // Callbacks record the requests, so no mail is sent. The bounds arrive as the text typed, and
    // 9999 is passed on although the highest code is 3.
    window->onMailAll = [&](const QString& from, const QString& to) { range = {from, to}; };
    window->Edit3->setText(QStringLiteral("3"));
    window->Edit4->setText(QStringLiteral("9999"));
    window->Label69Click();
    EXPECT_EQ(range, (QStringList{QStringLiteral("3"), QStringLiteral("9999")}));
    QList<std::pair<int, int>> sent;
    window->onPayslip = [&](int sifra, int mode) { sent.append({sifra, mode}); };
    dm.Qplata2.locate(QStringLiteral("sifra"), 3);
    emit window->Label264->clicked();
    EXPECT_EQ(sent, (QList<std::pair<int, int>>{{3, 1}}));

    // Moving to another row changes the help text, which is built from the current month and
    // employee.
    dm.Qplata2.locate(QStringLiteral("sifra"), 2);
    EXPECT_EQ(window->helpLocation(), QStringLiteral("Plati: 2012-05 \r\n2 Име2 Презиме"));
}

} // namespace
} // namespace kovra::payroll::testing
