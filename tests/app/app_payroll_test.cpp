// A month's payroll the way a new bureau runs it in the program: the
// bootstrap's client, the month's published amounts loaded, "Плати Е-ПДД",
// "Нова пресметка" with two employees
// typed into the employee window that opens, their periods, the month
// refreshed, the return file written and the month posted into its
// declaration voucher.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "app/reference.h"
#include "core/settings.h"
#include "payroll/f_platin2.h"
#include "payroll/f_rab.h"
#include "shell/glaven0.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "ui/commandlabel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace kovra;

namespace {

class PayrollProgramTest : public test::ProgramTest {
protected:
    QVariant stored(const QString& sql, const QVariantList& params = {})
    {
        return test::newConnection()->scalar(data::Sql(sql, params));
    }
};

TEST_F(PayrollProgramTest, ANewMonthFromItsEmployeesToThePostedVoucher)
{
    test::wipeTables();
    app::loadInstallData(test::db());
    // The year the shipped monthly parameters cover.
    constexpr int Year = 2026;
    const app::BootstrapResult first = app::bootstrapInstallation(test::db(), run().workDir(), Year);
    // January's published amounts, loaded as the administrator loads them.
    const QString published = QDir(run().workDir()).filePath(QStringLiteral("pl_mpar.csv"));
    {
        QFile f(published);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("godmes,mpp,dosl\n2026-01,60000,10000\n");
    }
    ASSERT_EQ(app::loadReferenceTable(test::db(), QStringLiteral("pl_mpar"), published), 1);
    const QString returns = QDir(run().workDir()).filePath(QStringLiteral("mpin"));
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), returns);
    run().createForms();
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
    const data::Session s = app::DM1->shell.scope();
    ASSERT_EQ(s.godina, Year);

    // The bureau's payroll accounts and the voucher group of the declaration.
    QList<test::ChartAccount> accounts;
    for (const char* k : {"4200", "2400", "2340", "2341", "2342", "2343", "2344", "2200"})
        accounts.append({QString::fromLatin1(k), QStringLiteral("Плати")});
    test::Scenario(test::db(), s).voucherSubgroup(1, "10", "Плати").chart(s.grupak, accounts);

    // "Плати Е-ПДД", then "Нова пресметка": January's empty month, and the
    // employee window to choose its employees in.
    shell::Glaven0->moduleButtonClick(QStringLiteral("B_platin"));
    payroll::Tf_platin2& w = *payroll::f_platin2;
    ASSERT_TRUE(w.isVisible());
    test::click(w.Button5);
    EXPECT_EQ(stored("select group_concat(concat(godina, '-', mes)) from platan1").toString(),
              QStringLiteral("2026-01"));
    // The month's point value: a point pays 100 denars, so the points'
    // pay lies above the contributions' lowest base (half the average pay).
    payroll::Dm2LaterPayroll& later = app::DM2->later;
    later.Qplatan1.edit();
    later.Qplatan1.fieldByName(QStringLiteral("cenabod"))->setAsString(QStringLiteral("100"));
    later.Qplatan1.post();
    payroll::Tf_rab& employees = *payroll::f_rab;
    ASSERT_TRUE(employees.isVisible());
    employees.CheckBox2->setChecked(true);
    payroll::Dm2Payroll& dm = app::DM2->payroll;
    const struct {
        const char *ime, *prezime, *mbroj, *bod;
    } people[] = {{"Ана", "Петровска", "0101990455001", "400"}, {"Марко", "Илиевски", "0202985450002", "350"}};
    for (const auto& p : people) {
        test::click(employees.Button1);
        for (const auto& [field, value] : {std::pair{"ime", p.ime}, {"prezime", p.prezime}, {"mbroj", p.mbroj},
                                           {"bod", p.bod}})
            dm.Qpl_rab.fieldByName(QLatin1String(field))->setAsString(QString::fromUtf8(value));
        dm.saveEmployee();
    }
    employees.close();
    EXPECT_EQ(stored("select count(*) from platan2").toInt(), 2);
    EXPECT_EQ(stored("select count(*) from platan3").toInt(), 2);

    // A second period for the first employee, the month refreshed.
    ASSERT_TRUE(later.Qplatan2.locate(QStringLiteral("ime"), QStringLiteral("Ана")));
    test::click(w.Button1);
    EXPECT_EQ(stored("select count(*) from platan3").toInt(), 3);
    test::click(w.Button3);
    EXPECT_EQ(stored("select count(*) from platan2 where neto>0").toInt(), 2)
        << qPrintable(w.StatusBar1->currentMessage());

    // The return file, and the link to the portal that follows it.
    test::click(w.Button4);
    EXPECT_TRUE(w.LinkPortal->isVisible());
    QDirIterator files(returns, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext()) << qPrintable(w.StatusBar1->currentMessage());
    EXPECT_TRUE(files.next().contains(QStringLiteral("/2026/1 - ")));

    // The declaration voucher typed on "Контирање", the lines built and posted.
    for (int i = 0; i < w.PageControl2->count(); ++i)
        if (w.PageControl2->tabText(i) == QStringLiteral("Контирање"))
            w.PageControl2->setCurrentIndex(i);
    test::typeInto(w.DBEditNalog, QStringLiteral("10-0001"));
    test::leave(w.DBEditNalog);
    w.DBEditDataispl->clear();
    test::typeInto(w.DBEditDataispl, QStringLiteral("05.02.2026"));
    test::leave(w.DBEditDataispl);
    EXPECT_EQ(stored("select concat(nalog, ' ', dataispl) from platan1").toString(),
              QStringLiteral("10-0001 2026-02-05"));
    test::click(w.ButtonPost);
    EXPECT_EQ(w.LabelBalance->text(), QStringLiteral("0"));
    ASSERT_GE(w.GridPreview->rowCount(), 2);
    test::click(w.ButtonTransfer);
    EXPECT_EQ(stored("select count(*) from gkniga where nalog='10-0001'").toInt(), w.GridPreview->rowCount());
    EXPECT_EQ(stored("select sum(dolguva) - sum(pobaruva) from gkniga where nalog='10-0001'").toInt(), 0);
    core::Settings::instance().setValue(QStringLiteral("folders.mpin_xml"), QString());
}

} // namespace
