// The road's shop and payroll typed by an operator in the program's own
// windows, on the installation a first start makes: a bill of the shop P1
// typed on the retail tab and sent to the simulated register, the sales
// day's totals and its posting; a payroll month of two employees entered in
// the employee window, calculated and posted from the payroll window. The
// stored figures are the hand calculation written beside them.

#include "road_window.h"

#include "app/reference.h"
#include "payroll/dm2_later.h"
#include "payroll/f_platin2.h"
#include "payroll/f_rab.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

using namespace test::road;

// A click on the tab captioned `caption`.
void clickTab(QTabWidget* tabs, const QString& caption)
{
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            test::processEvents();
            ASSERT_EQ(tabs->currentIndex(), i) << qPrintable(caption);
            return;
        }
    ADD_FAILURE() << "no tab " << qPrintable(caption);
}

// January's payroll of two employees at a point value of 100: Ана at 400
// points, Марко at 350. The month's published amounts (an average pay of
// 60,000 and a tax exemption of 10,000) are loaded by the administrator's
// tool as the program ships none; everything else is typed: "Плати Е-ПДД",
// "Нова пресметка", the point value, the employees in the employee window
// that opens, "Освежи сè", the declaration's voucher and date on
// "Контирање", "Контирај" and "Во финансии".
TEST_F(RoadWindowTest, APayrollMonthOfTwoEmployeesTypedAndPostedInItsWindows)
{
    {
        QFile published(QDir(run().workDir()).filePath(QStringLiteral("pl_mpar.csv")));
        ASSERT_TRUE(published.open(QIODevice::WriteOnly));
        published.write("godmes,mpp,dosl\n2026-01,60000,10000\n");
    }
    ASSERT_EQ(app::loadReferenceTable(conn(), QStringLiteral("pl_mpar"),
                                      QDir(run().workDir()).filePath(QStringLiteral("pl_mpar.csv"))),
              1);

    shell::Glaven0->moduleButton(QStringLiteral("B_platin"))->click();
    payroll::Tf_platin2* w = payroll::f_platin2;
    ASSERT_NE(w, nullptr);
    test::showActive(w);
    test::click(w->Button5);   // "Нова пресметка": January, and the employee window
    fill(w->DBEdit2, QStringLiteral("100"));   // "Цена на бод"
    payroll::Tf_rab* employees = payroll::f_rab;
    ASSERT_NE(employees, nullptr);
    ASSERT_TRUE(employees->isVisible());
    test::showActive(employees);
    test::click(employees->CheckBox2);   // "Може промени"
    const QStringList fields{QStringLiteral("ime"), QStringLiteral("prezime"), QStringLiteral("mbroj"),
                             QStringLiteral("bod")};
    for (const QStringList& person : {QStringList{QStringLiteral("Ана"), QStringLiteral("Петровска"),
                                                  QStringLiteral("0101990455001"), QStringLiteral("400")},
                                      QStringList{QStringLiteral("Марко"), QStringLiteral("Илиевски"),
                                                  QStringLiteral("0202985450002"), QStringLiteral("350")}}) {
        test::click(employees->Button1);   // "нов"
        const int row = employees->DBGrid1->dataset()->currentRow();
        for (qsizetype f = 0; f < fields.size(); ++f) {
            test::clickCell(employees->DBGrid1, row, employees->DBGrid1->columnOf(fields[f]));
            test::typeInto(employees->DBGrid1, person[f]);
            test::pressKey(nullptr, Qt::Key_Return);
        }
    }
    employees->close();   // the new employees go into the month, each with a period
    test::processEvents();
    test::click(w->Button3);   // "Освежи сè"

    // A whole month's work (176 hours, the month's hours) at points × 100;
    // contributions 28 % of gross (pension 18.8, health 7.5, unemployment
    // 1.2, additional 0.5: the gross is above the minimum base of half the
    // average pay, 30,000); income tax 10 % of gross less contributions
    // less the exemption; net the rest.
    QStringList rows;
    {
        auto rs = conn().query(data::Sql("select bruto, pio, fzo, vrab, pvrd, oslob, pdn, neto from platan2"
                                         " where knig=? and client=? and godina=? order by sifra",
                                         {s.knig, s.client, s.godina}));
        while (rs.next()) {
            QStringList r;
            for (int i = 0; i < 8; ++i)
                r << rs.value(i).value<Currency>().toString(2);
            rows << r.join(u' ');
        }
    }
    EXPECT_EQ(rows, (QStringList{
                        // 400 × 100; 7520 + 3000 + 480 + 200 = 11200; (40000 − 11200 − 10000) × 10 % = 1880;
                        // 40000 − 11200 − 1880
                        "40000.00 7520.00 3000.00 480.00 200.00 10000.00 1880.00 26920.00",
                        // 350 × 100; 6580 + 2625 + 420 + 175 = 9800; (35000 − 9800 − 10000) × 10 % = 1520;
                        // 35000 − 9800 − 1520
                        "35000.00 6580.00 2625.00 420.00 175.00 10000.00 1520.00 23680.00"}))
        << qPrintable(w->StatusBar1->currentMessage()) << qPrintable(dialogs().messages().join(u'\n'));

    // The declaration voucher on "Контирање", its lines built and posted.
    clickTab(w->PageControl2, QStringLiteral("Контирање"));
    const QString payrollVoucher = sub + QStringLiteral("-0001");
    fill(w->DBEditNalog, payrollVoucher);
    fill(w->DBEditDataispl, QStringLiteral("05.02.2026"));
    test::click(w->ButtonPost);     // "Контирај"
    EXPECT_EQ(w->LabelBalance->text(), QStringLiteral("0"));
    test::click(w->ButtonTransfer);   // "Во финансии"
    // The gross 40000 + 35000 an expense, the nets 26920 + 23680 owed to
    // the employees, the tax 1880 + 1520 and each contribution owed to the
    // state: pension 7520 + 6580, health 3000 + 2625, additional health
    // 200 + 175, unemployment 480 + 420.
    EXPECT_EQ(voucher(payrollVoucher),
              (QStringList{"4200 0 75000.00 0.00", "2400 0 0.00 50600.00", "2340 0 0.00 3400.00",
                           "2341 0 0.00 14100.00", "2342 0 0.00 5625.00", "2343 0 0.00 375.00",
                           "2344 0 0.00 900.00"}))
        << qPrintable(w->StatusBar1->currentMessage()) << qPrintable(dialogs().messages().join(u'\n'));
}

} // namespace
