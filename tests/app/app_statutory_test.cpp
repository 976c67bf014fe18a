// The annual accounts in the program: their year end is the overviews
// window's "За книжења до дата", 31 December of the session year after the
// log-in, the date typed there afterwards; a box that does not read stops
// a calculation with its caption.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "books/f_kupdob.h"
#include "statutory/annual.h"
#include "support/program_run.h"
#include "support/testdb.h"

using namespace kovra;

namespace {

using StatutoryProgramTest = test::ProgramTest;

TEST_F(StatutoryProgramTest, TheYearEndIsTheOverviewsDateBox)
{
    test::wipeTables();
    const int year = QDate::currentDate().year();
    const app::BootstrapResult first = app::bootstrapInstallation(test::db(), run().workDir(), year);
    run().createForms();
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));

    statutory::Dm3Statutory& dm = app::DM3->statutory;
    EXPECT_EQ(dm.d2(), QDate(year, 12, 31));
    books::f_kupdob->ME1->setText(QStringLiteral("30-06-%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(dm.d2(), QDate(year, 6, 30));
    books::f_kupdob->ME1->setText(QStringLiteral("31-02-%1").arg(year % 100, 2, 10, QLatin1Char('0')));
    try {
        (void)dm.d2();
        FAIL() << "a date that does not read";
    } catch (const statutory::AnnualError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("За книжења до дата"))) << qPrintable(e.text());
    }
}

} // namespace
