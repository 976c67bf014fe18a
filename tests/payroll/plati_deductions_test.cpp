// The payroll window's deduction views across payrolls, headless: the
// employee's rows of the year with the double click into their payroll and
// the deductions window, his loans with the double click to a loan's rows,
// and the client's unpaid loans with the click to the employee's pay row
// and the double click to his loans.

#include "payroll/f_plati.h"

#include "data/fields.h"
#include "data/sql.h"
#include "ledger/dm1_ledger.h"
#include "payroll/dm2_later.h"
#include "payroll/f_plodbitoci.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"
#include "ui/commandlabel.h"

namespace kovra::payroll::testing {
namespace {

class PlatiDeductionViews : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        test::Scenario(db(), shell.session()).partner(5, QStringLiteral("Банка"));
        employee(1, {{"zbirno", QStringLiteral("ILIEV ILIJA")}});
        employee(2, {{"zbirno", QStringLiteral("PETROVSKA MARIJA")}});
        employee(3, {{"aktiven", 0}});
        MonthParams aprilParams = workedMonth();
        aprilParams.mes = QStringLiteral("04");
        aprilParams.denovi = 30;
        params(aprilParams);
        month(QStringLiteral("04"), QStringLiteral("101"));
        row(1, "30000");
        dm.applyPayRows();
        april = vrska();
        month(QStringLiteral("05"), QStringLiteral("101"));
        row(1, "30000");
        row(2, "30000");
        dm.applyPayRows();
        may = vrska();
        // Kind 3 is a loan of creditor 5 in both months, kind 4 a plain
        // deduction in May.
        kind(april, "04", 3, 1);
        kind(may, "05", 3, 1);
        kind(may, "05", 4, 0);
        deduction(april, "04", 3, 1, "P1", "10000", "2000");
        deduction(may, "05", 3, 1, "P1", "0", "2000");
        deduction(may, "05", 4, 1, "", "0", "500");
        deduction(may, "05", 3, 1, "P2", "1000", "1000", 1);
        deduction(may, "05", 3, 2, "P7", "5000", "1000");
        deduction(may, "05", 3, 2, "P9", "1000", "1000");
        deduction(may, "05", 3, 3, "P8", "5000", "1000");
        // A row of a payroll that is gone: no longer among the rows of active
        // payrolls, but still part of its loan.
        kind(QStringLiteral("1#7#2012#02"), "02", 3, 1);
        deduction(QStringLiteral("1#7#2012#02"), "02", 3, 1, "P1", "0", "2000");
        for (data::Query* q : {&dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            q->refresh();

        window = std::make_unique<Tf_plati>(shell, dm, later);
        deductions = std::make_unique<Tf_plodbitoci>(shell, ledger, dm);
        f_plodbitoci = deductions.get();
        window->open();
        // The window opens on the month the client visited last; the views
        // are looked at from May, the month both employees are paid in.
        ASSERT_TRUE(dm.Qplata1.locate(QStringLiteral("vrska"), may));
        dm.Qplata2.locate(QStringLiteral("sifra"), 1);
        window->PageControl1->setCurrentIndex(2);
    }
    void TearDown() override
    {
        f_plodbitoci = nullptr;
        deductions.reset();
        window.reset();
        for (data::Query* q : {&later.Qpraznici, &dm.Qimareminder, &dm.Qpl_odbitslob, &dm.Qpl_odbit_rati, &dm.Qpl_ost})
            q->close();
        PayrollTest::TearDown();
    }
    QString vrska() const { return dm.Qplata1.fieldByName(QStringLiteral("vrska"))->asString(); }
    void kind(const QString& v, const char* mes, int broj, int narati)
    {
        db().exec(data::Sql("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, opis, firma,"
                            " cfirma, narati, kcbf) values (1, 7, 2012, ?, ?, ?, ?, ?, 5, ?, ?, ?)",
                            {QLatin1String(mes), v, broj, v + u'#' + QString::number(broj),
                             narati ? QStringLiteral("Кредит") : QStringLiteral("Синдикат"), shell.session().cfirma(5),
                             narati, QStringLiteral("1#7#%1#5").arg(broj)}));
    }
    void deduction(const QString& v, const char* mes, int broj, int sifra, const char* partija, const char* obvrska,
                   const char* iznos, int zav = 0)
    {
        db().exec(data::Sql("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, brpri,"
                            " partija, obvrska, iznos, rata, kcbf, zav) values (1, 7, 2012, ?, ?, ?, ?, ?, '1', ?, ?, ?,"
                            " 2000, ?, ?)",
                            {QLatin1String(mes), v, v + u'#' + QString::number(broj), sifra,
                             QStringLiteral("1#7#%1").arg(sifra), QLatin1String(partija), QVariant::fromValue(C(obvrska)),
                             QVariant::fromValue(C(iznos)), QStringLiteral("1#7#%1#5").arg(broj), zav}));
    }
    // "a b c" of each row of a view, c an amount; sorted, since rows of one
    // month and number come in no fixed order.
    static QStringList rows(const data::Dataset& view, const char* a, const char* b, const char* c)
    {
        QStringList out;
        const auto at = [&](int i, const char* f) { return view.fieldByName(QLatin1String(f))->index(); };
        for (int i = 0; i < view.rowCount(); ++i)
            out << view.valueAt(i, at(i, a)).toString() + u' ' + view.valueAt(i, at(i, b)).toString() + u' '
                       + view.currencyAt(i, at(i, c)).toString(0);
        out.sort();
        return out;
    }
    bool shown(ui::DBGrid* grid) { return grid->isVisibleTo(window.get()); }

    test::UiScope ui;
    Dm2LaterPayroll later{test::db(), shell, clients, dm};
    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<Tf_plati> window;
    std::unique_ptr<Tf_plodbitoci> deductions;
    QString april, may;
};

TEST_F(PlatiDeductionViews, TheEmployeesRowsOpenTheirPayrollAndDeduction)
{
    emit window->LabelOdbitslob->clicked();
    ASSERT_TRUE(shown(window->DBGrid11));
    EXPECT_EQ(window->DBGrid11->height(), 220);
    // Every row of employee 1 in this year's active payrolls, the finished loan too.
    EXPECT_EQ(rows(dm.Qpl_odbitslob, "mes", "partija", "iznos"),
              (QStringList{QStringLiteral("04 P1 2000"), QStringLiteral("05  500"), QStringLiteral("05 P1 2000"),
                           QStringLiteral("05 P2 1000")}));
    // The label hides its grid again; another label shows its own instead.
    emit window->LabelOdbitslob->clicked();
    EXPECT_FALSE(shown(window->DBGrid11));
    emit window->LabelOdbitslob->clicked();
    emit window->LabelOdbitRati->clicked();
    EXPECT_FALSE(shown(window->DBGrid11));
    EXPECT_TRUE(shown(window->DBGrid12));
    emit window->LabelOdbitslob->clicked();

    // April's row: its payroll and pay row become current, and the deductions
    // window shows the kind and the row.
    const qint64 aprilRow = count(QStringLiteral("select idpl_odbitok2 from pl_odbitok2 where mes='04'"));
    test::doubleClickCell(window->DBGrid11, 0, 1);
    EXPECT_EQ(vrska(), april);
    EXPECT_EQ(data::text(dm.Qplata2, "vrska"), april);
    EXPECT_EQ(data::number(dm.Qplata2, "sifra"), 1);
    EXPECT_TRUE(deductions->isVisible());
    EXPECT_EQ(data::number(dm.Qpl_odbitok1, "broj"), 3);
    EXPECT_EQ(dm.Qpl_odbitok2.fieldByName(QStringLiteral("idpl_odbitok2"))->asInteger(), aprilRow);
    EXPECT_EQ(deductions->Edit4->text(), QStringLiteral("2012"));
    EXPECT_EQ(deductions->Edit5->text(), QStringLiteral("04"));

    // A title click hides the grid; a Shift-click copies it.
    test::clickCell(window->DBGrid11, 0, 0, Qt::ShiftModifier);
    EXPECT_TRUE(ui.effects().clipboard.startsWith(QStringLiteral("Год.\tМес.\tКроз\tБрој\t")));
    window->DBGrid11->onTitleClick(0);
    EXPECT_FALSE(shown(window->DBGrid11));
}

TEST_F(PlatiDeductionViews, ALoansRowsFromTheLoansView)
{
    emit window->LabelOdbitRati->clicked();
    ASSERT_TRUE(shown(window->DBGrid12));
    // P1: 10,000 owed, 6,000 withheld over three payrolls (the one that is
    // gone too: a loan is its rows); the finished P2 is left out.
    EXPECT_EQ(rows(dm.Qpl_odbit_rati, "partija", "iznos", "ostatok"), QStringList{QStringLiteral("P1 6000 4000")});
    test::doubleClickCell(window->DBGrid12, 0, 1);
    EXPECT_FALSE(shown(window->DBGrid12));
    ASSERT_TRUE(shown(window->DBGrid11));
    EXPECT_EQ(rows(dm.Qpl_odbitslob, "mes", "partija", "iznos"),
              (QStringList{QStringLiteral("04 P1 2000"), QStringLiteral("05 P1 2000")}));
    // The label shows the employee's rows unfiltered again.
    emit window->LabelOdbitslob->clicked();
    emit window->LabelOdbitslob->clicked();
    EXPECT_EQ(dm.Qpl_odbitslob.rowCount(), 4);
}

TEST_F(PlatiDeductionViews, UnpaidLoansLeadToTheEmployee)
{
    emit window->LabelOst->clicked();
    ASSERT_TRUE(shown(window->DBGrid13));
    EXPECT_EQ(window->DBGrid13->height(), 230);
    // Only active payrolls count here (P1 owes 6,000); paid-off P9 and the
    // inactive employee 3 are left out.
    EXPECT_EQ(rows(dm.Qpl_ost, "sifra", "partija", "ostatok"),
              (QStringList{QStringLiteral("1 P1 6000"), QStringLiteral("2 P7 4000")}));
    test::clickCell(window->DBGrid13, 1, 1);
    EXPECT_EQ(data::number(dm.Qplata2, "sifra"), 2);
    test::doubleClickCell(window->DBGrid13, 1, 1);
    EXPECT_FALSE(shown(window->DBGrid13));
    ASSERT_TRUE(shown(window->DBGrid12));
    EXPECT_EQ(rows(dm.Qpl_odbit_rati, "partija", "iznos", "ostatok"),
              (QStringList{QStringLiteral("P7 1000 4000"), QStringLiteral("P9 1000 0")}));
}

// The employee box the allowance and deduction windows share, here in the
// deductions window on May's plain deduction 4, which only employee 1 has.
TEST_F(PlatiDeductionViews, TheDeductionWindowsEmployeeBox)
{
    deductions->showOn(4, QVariant());
    test::showActive(deductions.get());
    const auto search = [this](const QString& text) {
        deductions->Edit1->setText(text);
        test::focus(deductions->Edit1);
        test::leave(deductions->Edit1);
    };
    ASSERT_EQ(data::number(dm.Qpl_odbitok1, "broj"), 4);
    // A code moves to the employee's row.
    search(QStringLiteral("1"));
    EXPECT_EQ(data::number(dm.Qpl_odbitok2, "sifra"), 1);
    EXPECT_FALSE(deductions->DBGrid4->isVisible());
    // A name lists the active employees; a hit gets its row.
    search(QStringLiteral("петровска"));
    ASSERT_TRUE(deductions->DBGrid4->isVisible());
    EXPECT_EQ(test::gridRows(deductions->DBGrid4).size(), 1);
    test::clickCell(deductions->DBGrid4, 0, 1);
    EXPECT_FALSE(deductions->DBGrid4->isVisible());
    EXPECT_EQ(data::number(dm.Qpl_odbitok2, "sifra"), 2);
    EXPECT_EQ(data::text(dm.Qpl_odbitok2, "vrska2"), may + QStringLiteral("#4"));
    ui.dialogs().expectMessage(QStringLiteral("Нема избор ! "));
    search(QStringLiteral("Непознат"));
    EXPECT_FALSE(deductions->DBGrid4->isVisible());
}

} // namespace
} // namespace kovra::payroll::testing
