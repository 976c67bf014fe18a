// The road's shop and payroll typed by an operator in the program's own
// windows, on the installation a first start makes: a bill of the shop P1
// typed on the retail tab and sent to the simulated register, the sales
// day's totals and its posting; a payroll month of two employees entered in
// the employee window, calculated and posted from the payroll window. The
// stored figures are the hand calculation written beside them.

#include "road_window.h"

#include "app/reference.h"
#include "core/settings.h"
#include "devices/simulated_register.h"
#include "payroll/f_platin2.h"
#include "payroll/f_rab.h"
#include "retail/dm1_retail.h"
#include "retail/f_vi_retail.h"
#include "shell/f_clients.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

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

// The shop P1 of the road: the retail tab shown by the client's setting,
// the shop's posting kinds, its receipt of 5 × A1 at 80.00 to be sold at
// 118.00 posted and its price taken into the item, a bill of 2 × A1 sent
// to the workstation's register, and the sales day posted from "Контирање".
TEST_F(RoadWindowTest, AShopBillSentToTheRegisterAndItsDayPostedInTheWindows)
{
    // The retail tab follows the client's setting, not an operator's
    // right (r10 marks a salesperson, whom it limits): the administrator
    // ticks "Продажба на мало" in "Клиенти" ("Може промени",
    // "Поставености"; by keyboard).
    EXPECT_FALSE(vi->PG1->isTabVisible(goods::Tf_vi::PageRetail));
    QTimer::singleShot(0, [] {
        shell::Tf_clients* clients = shell::f_clients;
        test::click(clients->CheckBox1);
        clickTab(clients->PageControl1, QStringLiteral("Поставености"));
        ui::DBCheckBox* retailSale = clients->option(QStringLiteral("fl1"));
        test::click(retailSale);
        clients->close();
    });
    test::ProgramRun::menuItem("Klienti1")->trigger();
    test::processEvents();
    ASSERT_TRUE(vi->PG1->isTabVisible(goods::Tf_vi::PageRetail));

    // The shop's posting kinds in "Вид книжење": its receipts post at
    // selling prices ("Влез"), its sales days by the day's kind ("Излез").
    test::ProgramRun::menuItem("Magacini1")->trigger();
    warehousePostingKinds(QStringLiteral("P1"), {QStringLiteral("prd"), QStringLiteral("PRDP")},
                          {QStringLiteral("DP"), QStringLiteral("DP")});
    goods::f_mag->close();

    // ---- The shop's receipt on the incoming tab: P1, "Приемница", 5 × A1
    // at 80.00 from the supplier's invoice ВФ-2, to be sold at 118.00.
    test::showActive(vi);
    openPage(goods::Tf_vi::PageIncoming);
    pick(vi->DBGrid1, QStringLiteral("P1"));
    pick(vi->DBGrid2, QStringLiteral("prd"));
    test::click(vi->CheckBox3);
    test::click(vi->CheckBox2);
    test::click(vi->Button1);
    const QString shopReceipt = app::DM1->goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    fill(vi->DBEdit1, QStringLiteral("03.03.2026"));
    fill(vi->DBEdit2, QStringLiteral("55"));
    fill(vi->DBEdit4, QStringLiteral("ВФ-2"));
    typeLines(vi->DBGrid6,
              {QStringLiteral("itemno"), QStringLiteral("kol0"), QStringLiteral("cena01"), QStringLiteral("cena3")},
              {{QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("80"), QStringLiteral("118")}});
    const QString shopVoucher = sub + QStringLiteral("-0001");
    fill(vi->DBEdit6, shopVoucher);
    QTest::mouseClick(vi->findChild<QLabel*>(QStringLiteral("Label_knignalog")), Qt::LeftButton);
    test::processEvents();
    // The shop's receipt kind: stock at selling price 5 × 118.00 (A), input
    // VAT 18 % of 400 (B), the supplier 400 + 72 (E), the margin 590 − 400 −
    // 90 (F) and the VAT in the selling value 590 × 18 / 118 (G).
    EXPECT_EQ(voucher(shopVoucher), (QStringList{"6610 0 590.00 0.00", "1300 0 72.00 0.00", "2200 55 0.00 472.00",
                                                 "6690 0 0.00 100.00", "6691 0 0.00 90.00"}))
        << qPrintable(dialogs().messages().join(u'\n'));
    // "Смени цени во материјали": the receipt's selling price becomes the
    // item's price of the shop's price group.
    clickTab(vi->PageControl2, QStringLiteral("Корекција на цени"));
    test::click(vi->findChild<QPushButton*>(QStringLiteral("Button36")));
    EXPECT_EQ(conn().scalar(data::Sql("select cena1 from parts where knig=? and itemno='A1'", {s.knig}))
                  .value<Currency>(),
              cur("118"));

    // ---- The bill on the retail tab: "Малопродажба" unlocks the shop and
    // till, the day 25 March, shift 1, "Активирај продажба"; A1 with
    // quantity 2 typed, "Фискална сметкa F8" to the workstation's register
    // (kind S on line 1, as a new workstation has it; the settings lead line
    // 1 to the simulated register).
    devices::SimulatedRegister reg;
    devices::SimulatedRegisterServer registerLine(reg);
    core::Settings::instance().setValue(QStringLiteral("fiscal.port.1"), registerLine.address());
    const auto lineBack =
        qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("fiscal.port.1"), QString()); });
    auto* till = vi->findChild<retail::RetailTab*>();
    ASSERT_NE(till, nullptr);
    openPage(goods::Tf_vi::PageRetail);   // stores the receipt
    test::road::expectShopReceiptFigures(conn(), shopReceipt);
    QTest::mouseClick(till->LabelRetail, Qt::LeftButton);
    test::processEvents();
    fill(till->DBEditShop, QStringLiteral("P1"));
    fill(till->DBEditTill, QStringLiteral("1"));
    fill(vi->ME7, QStringLiteral("25-03-26"));
    fill(vi->Edit9, QStringLiteral("1"));
    test::click(till->Button43);
    ASSERT_TRUE(test::waitUntil([&] { return !till->Button43->isEnabled(); }))
        << qPrintable(dialogs().messages().join(u'\n'));
    retail::Dm1Retail& shop = app::DM1->retail;
    const QString day = shop.Qdok3.fieldByName(QStringLiteral("dokbroj1"))->asString();
    ui::DBGrid* bill = till->DBGrid30;
    const int row = bill->dataset()->currentRow();
    ASSERT_GE(row, 0) << "the new bill's first line";
    test::clickCell(bill, row, retail::RetailTab::kColSearch);
    test::typeInto(bill, QStringLiteral("A1"));
    test::pressKey(nullptr, Qt::Key_Return);
    test::clickCell(bill, row, retail::RetailTab::kColQuantity);
    test::typeInto(bill, QStringLiteral("2"));
    test::pressKey(nullptr, Qt::Key_Return);
    EXPECT_EQ(shop.Qdok3.fieldByName(QStringLiteral("vkupno2"))->asCurrency(), cur("236"));   // 2 × 118.00
    test::click(till->Button42);
    const auto receipts = reg.receipts();
    ASSERT_EQ(receipts.size(), 1u) << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(receipts[0].lines.count(), 1);
    EXPECT_EQ(receipts[0].lines.texts[0], QStringLiteral("Брашно"));
    EXPECT_EQ(receipts[0].lines.qty[0], cur("2"));
    EXPECT_EQ(receipts[0].lines.price[0], cur("118"));

    // ---- The day on "Контирање": the issues, P1, "Дневен промет", the
    // period from 1 January ("Од дата") to 31 March, the voucher,
    // "Спроведи налог во неконтирани документи" (the day's totals from its
    // bills), "Контирај", "Тест" and "Раскнижи во финансии".
    openPage(goods::Tf_vi::PagePosting);
    test::click(vi->RadioButton2);
    pick(vi->DBGrid18, QStringLiteral("P1"));
    pick(vi->DBGrid19, QStringLiteral("Дневен промет"));
    QTest::mouseClick(vi->Label498, Qt::LeftButton);
    test::processEvents();
    fill(vi->ME3, QStringLiteral("31-03-2026"));
    const QString dayVoucher = sub + QStringLiteral("-0002");
    fill(vi->Edit5, dayVoucher);
    test::click(vi->Button17);
    expectFigures(day, {{"ddv1", "36"},            // 236 − 236 / 1.18
                        {"dolguva_f", "236"},      // the till takes 2 × 118.00
                        {"pobaruva_m1", "236"}});  // out of the shop at selling price
    test::click(vi->BitBtn3);
    test::click(vi->Button20);
    ASSERT_TRUE(vi->BitBtn4->isEnabled()) << qPrintable(vi->StatusBar1->currentMessage())
                                          << qPrintable(dialogs().messages().join(u'\n'));
    test::click(vi->BitBtn4);
    // The sales day's kind: the till (i), revenue (i − f), output VAT (f),
    // the VAT in the price released (f), the cost at selling value less VAT
    // (i − f), the shop's stock (i).
    EXPECT_EQ(voucher(dayVoucher), (QStringList{"1020 0 236.00 0.00", "7425 0 0.00 200.00", "2300 0 0.00 36.00",
                                                "6691 0 36.00 0.00", "7010 0 200.00 0.00", "6610 0 0.00 236.00"}))
        << qPrintable(dialogs().messages().join(u'\n'));

    // The shop's stock: 5 − 2 at 118.00.
    const goods::StockFigure stock = goods::stockOf(conn(), s.kcg(), QStringLiteral("P1"), QStringLiteral("A1"));
    EXPECT_EQ(stock.kolicina, cur("3"));
    EXPECT_EQ(stock.iznos, cur("354"));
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
    ASSERT_EQ(loadRoadPayParameters(conn(), run().workDir()), 1);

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

    EXPECT_EQ(payRows(conn(), s), RoadPayRows)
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
