// The ledger end of the road in the program's own windows, on the
// installation a first start makes: March's vouchers of the road (the
// founders' capital, the receipt, the invoice, the bank statement paying
// both and the cash book) posted as their documents post them, then the
// partners' cards read in the ledger window "Финансии" for March, its trial
// balance, and the year-end transfer run from "Годишен пренос !!!" into the
// next year with its opening voucher read back in the ledger window. The
// figures are the hand calculation written beside them.

#include "road_window.h"

#include "books/f_gpren.h"
#include "core/formats.h"
#include "ledger/journal/posting.h"
#include "ledger/reports/reps.h"
#include "ledger/window/finansii.h"
#include "report/preview.h"

#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kovra;

namespace {

using namespace test::road;

struct Line {
    const char* konto;
    int firma;
    int day;   // of March
    const char* dolguva;
    const char* pobaruva;
};
struct Voucher {
    const char* number;   // after the subgroup
    const char* opis;
    QList<Line> lines;
};

// March's vouchers of the road, line by line as the documents post them.
const Voucher RoadVouchers[] = {
    {"0001", "Основачки влог", {{"1000", 0, 1, "10000", "0"}, {"9000", 0, 1, "0", "10000"}}},
    // The receipt ВФ-1: stock, input VAT 18 % and 5 %, the supplier.
    {"0002",
     "Фактура VF-1",
     {{"6600", 0, 2, "2000", "0"}, {"1300", 0, 2, "180", "0"}, {"1301", 0, 2, "50", "0"}, {"2200", 55, 2, "0", "2230"}}},
    // The invoice 00001-26: the buyer, revenue, output VAT by rate, the cost
    // of the goods sold out of stock.
    {"0003",
     "Фактура 00001-26",
     {{"1200", 56, 10, "1440", "0"},
      {"7420", 0, 10, "0", "1260"},
      {"2300", 0, 10, "0", "162"},
      {"2301", 0, 10, "0", "18"},
      {"7010", 0, 10, "650", "0"},
      {"6600", 0, 10, "0", "650"}}},
    // The bank statement of 20 March: the buyer pays, the supplier is paid.
    {"0004",
     "Извод 1",
     {{"1000", 0, 20, "1440", "2230"}, {"1200", 56, 20, "0", "1440"}, {"2200", 55, 20, "2230", "0"}}},
    // The cash book: 500 drawn from the bank, 300 for a business trip.
    {"0005",
     "Благајна",
     {{"1000", 0, 21, "0", "500"}, {"4400", 0, 23, "300", "0"}, {"1020", 0, 23, "500", "300"}}},
};

// The road's vouchers written through the posting service.
void postRoadVouchers(data::Connection& conn, const data::Session& s, const QString& sub, int year)
{
    ledger::PostingService service(conn, ledger::PostingScope::fromSession(s));
    for (const Voucher& v : RoadVouchers) {
        ledger::PostingService::Options at;
        at.voucherDate = QDate(year, 3, v.lines.front().day);
        ledger::Preview preview;
        for (const Line& l : v.lines) {
            ledger::PreviewLine p;
            p.konto = QLatin1String(l.konto);
            p.firma = l.firma;
            p.data = QDate(year, 3, l.day);
            p.opis = QString::fromUtf8(v.opis);
            p.dolguva = cur(l.dolguva);
            p.pobaruva = cur(l.pobaruva);
            preview.push_back(p);
        }
        service.postIntoVoucher(sub + u'-' + QLatin1String(v.number), preview, at);
    }
}

// What a grid shows of `fields`, a row a line, the cells joined by a space.
QStringList shown(ui::DBGrid* grid, std::initializer_list<const char*> fields)
{
    QStringList rows;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        QStringList cells;
        for (const char* f : fields)
            cells << grid->cellText(r, grid->columnOf(QLatin1String(f)));
        rows << cells.join(u' ');
    }
    return rows;
}

// The text lines of the last preview of the report form.
QStringList previewLines()
{
    QStringList all;
    const report::PreviewWindow* preview = ledger::f_reps->lastPreview();
    if (!preview)
        return all;
    for (int i = 0; i < preview->report().pageCount(); ++i)
        all += preview->report().pageText(i);
    return all;
}

// The rows of the last preview that begin with one of `labels` (a voucher,
// "Вкупно:"), each with the three amounts that follow it: debit, credit and
// the balance.
QStringList previewRows(const QStringList& labels)
{
    static const QRegularExpression amount(QStringLiteral("^-?[0-9.]+,[0-9]{2}$"));
    const QStringList lines = previewLines();
    QStringList rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!labels.contains(lines[i].trimmed()))
            continue;
        QStringList row{lines[i].trimmed()};
        for (qsizetype j = i + 1; j < lines.size() && row.size() < 4; ++j)
            if (amount.match(lines[j].trimmed()).hasMatch())
                row << lines[j].trimmed();
        rows << row.join(u' ');
    }
    return rows;
}

// The ledger window as the main window's "Финансии" opens it, the period of
// March picked from the month list "мес".
ledger::Tf_finansii& openLedgerOnMarch()
{
    shell::Glaven0->moduleButton(QStringLiteral("B_finansii"))->click();
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    test::showActive(&fin);
    test::click(fin.Label37);
    EXPECT_TRUE(fin.DBGrid29->isVisible());
    test::clickCell(fin.DBGrid29, 2, 0);   // "Март"
    EXPECT_EQ(fin.ME1->text() + u' ' + fin.ME2->text(), QStringLiteral("01-03-2026 31-03-2026"));
    return fin;
}

// A click on the cell of voucher group `grupa` in the group strip.
void chooseGroup(ledger::Tf_finansii& fin, int grupa)
{
    ui::DBCtrlGrid* groups = fin.DBCtrlGrid1;
    const int rows = groups->dataSource()->dataset()->recordCount();
    int row = 0;
    while (row < rows && groups->cellLines(row).value(0) != QString::number(grupa))
        ++row;
    ASSERT_LT(row, rows) << "no voucher group " << grupa;
    QTest::mouseClick(groups, Qt::LeftButton, Qt::NoModifier, groups->cellRect(row).center());
}

// A voucher of the chosen subgroup opened by its number typed into the
// voucher box.
void openVoucher(ledger::Tf_finansii& fin, const QString& number)
{
    test::focus(fin.Edit1);
    test::pressKey(fin.Edit1, Qt::Key_A, Qt::ControlModifier);
    test::typeInto(fin.Edit1, number);
    test::leave(fin.Edit1);
}

TEST_F(RoadWindowTest, ThePartnersCardsOfMarchInTheLedgerWindow)
{
    postRoadVouchers(conn(), s, sub, Year);
    ledger::Tf_finansii& fin = openLedgerOnMarch();
    test::click(fin.RadioButton3);   // "Интерактивно"

    // The buyer's card: the road's subgroup chosen, the invoice's voucher
    // opened, a click on the buyer's line, "Фирма".
    chooseGroup(fin, 1);
    pick(fin.DBGrid1, sub);
    openVoucher(fin, QStringLiteral("3"));
    ASSERT_EQ(app::DM1->journal.Qgkniga2.fieldByName(QStringLiteral("nalog"))->asString(), sub + QStringLiteral("-0003"));
    ASSERT_EQ(test::gridRows(fin.DBGrid3).size(), 6) << qPrintable(test::gridRows(fin.DBGrid3).join(u'\n'));
    test::clickCell(fin.DBGrid3, 0, ledger::ColKonto);
    test::click(fin.Button4);
    ASSERT_TRUE(fin.DBGrid17->isVisible()) << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(shown(fin.DBGrid17, {"nalog", "data", "konto", "dolguva", "pobaruva"}),
              (QStringList{sub + "-0003 10.03.26 1200 1.440,00 0,00",      // the invoice
                           sub + "-0004 20.03.26 1200 0,00 1.440,00"}));   // its payment
    // The printed card runs the balance: 1440 owed after the invoice,
    // nothing after the payment; 1440 on each side in total.
    test::click(fin.RadioButton1);   // "Print preview"
    test::click(fin.Button4);
    ASSERT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRQknkartf"));
    const QStringList buyerRows{sub + "-0003", sub + "-0004", "Вкупно:"};
    EXPECT_EQ(previewRows(buyerRows), (QStringList{sub + "-0003 1.440,00 0,00 1.440,00",
                                                   sub + "-0004 0,00 1.440,00 0,00",
                                                   "Вкупно: 1.440,00 1.440,00 0,00"}))
        << qPrintable(previewLines().join(u'\n'));

    // The supplier's card from the lines grid's menu: the receipt's voucher,
    // the supplier's line, "Картица за Фирма".
    test::click(fin.RadioButton3);
    openVoucher(fin, QStringLiteral("2"));
    test::clickCell(fin.DBGrid3, 3, ledger::ColKonto);
    fin.N3->trigger();
    ASSERT_TRUE(fin.DBGrid17->isVisible());
    EXPECT_EQ(shown(fin.DBGrid17, {"nalog", "data", "konto", "dolguva", "pobaruva"}),
              (QStringList{sub + "-0002 02.03.26 2200 0,00 2.230,00",      // VF-1
                           sub + "-0004 20.03.26 2200 2.230,00 0,00"}));   // paid
    // Printed: 2230 owed to the supplier after the receipt, nothing after
    // the payment.
    test::click(fin.RadioButton1);
    test::click(fin.Button4);
    const QStringList supplierRows{sub + "-0002", sub + "-0004", "Вкупно:"};
    EXPECT_EQ(previewRows(supplierRows), (QStringList{sub + "-0002 0,00 2.230,00 -2.230,00",
                                                      sub + "-0004 2.230,00 0,00 0,00",
                                                      "Вкупно: 2.230,00 2.230,00 0,00"}))
        << qPrintable(previewLines().join(u'\n'));
}

TEST_F(RoadWindowTest, TheTrialBalanceOfMarchInTheLedgerWindow)
{
    postRoadVouchers(conn(), s, sub, Year);
    ledger::Tf_finansii& fin = openLedgerOnMarch();
    test::click(fin.RadioButton3);   // "Интерактивно"

    // "ББ": per account, the period's debit, credit and balance.
    test::click(fin.Button12);
    ASSERT_TRUE(fin.DBGrid26->isVisible()) << qPrintable(dialogs().messages().join(u'\n'));
    const QStringList accounts = shown(fin.DBGrid26, {"konto", "dol3", "pob3", "sal3"});
    EXPECT_EQ(accounts, (QStringList{"1000 11.440,00 2.730,00 8.710,00",      // capital 10000 + the buyer 1440; the supplier 2230 + the till 500
                                     "1020 500,00 300,00 200,00",             // the till: 500 from the bank; the trip 300
                                     "1200 1.440,00 1.440,00 0,00",           // the invoice, paid
                                     "1300 180,00 0,00 180,00",               // input VAT 18 %
                                     "1301 50,00 0,00 50,00",                 // input VAT 5 %
                                     "2200 2.230,00 2.230,00 0,00",           // the supplier's invoice, paid
                                     "2300 0,00 162,00 -162,00",              // output VAT 18 %
                                     "2301 0,00 18,00 -18,00",                // output VAT 5 %
                                     "4400 300,00 0,00 300,00",               // the business trip
                                     "6600 2.000,00 650,00 1.350,00",         // the warehouse: 2000 in, 650 out
                                     "7010 650,00 0,00 650,00",               // cost of goods sold
                                     "7420 0,00 1.260,00 -1.260,00",          // revenue 900 + 360
                                     "9000 0,00 10.000,00 -10.000,00"}));     // the capital
    // Σ debit = 11440 + 500 + 1440 + 180 + 50 + 2230 + 300 + 2000 + 650 = 18790
    // Σ credit = 2730 + 300 + 1440 + 2230 + 162 + 18 + 650 + 1260 + 10000 = 18790
    core::Currency debit, credit;
    for (int r = 0; r < fin.DBGrid26->model()->rowCount(); ++r) {
        debit += core::parseAmount(fin.DBGrid26->cellText(r, fin.DBGrid26->columnOf(QStringLiteral("dol3"))));
        credit += core::parseAmount(fin.DBGrid26->cellText(r, fin.DBGrid26->columnOf(QStringLiteral("pob3"))));
    }
    EXPECT_EQ(debit, cur("18790"));
    EXPECT_EQ(credit, cur("18790"));

    // "ф": the partners' rows on their accounts, both settled.
    test::click(fin.Button25);
    ASSERT_TRUE(fin.DBGrid26->isVisible());
    QStringList partners;
    for (const QString& row : shown(fin.DBGrid26, {"konto", "firma", "dol3", "pob3", "sal3"}))
        if (row.section(u' ', 1, 1) != QLatin1String("0"))
            partners << row;
    EXPECT_EQ(partners, (QStringList{"1200 56 1.440,00 1.440,00 0,00", "2200 55 2.230,00 2.230,00 0,00"}));
}

// The next year as a bureau reaches it: the administrator's installation
// run in January makes the year and the first client's place in it; the
// operator picks the year in the main window, then "Годишен пренос !!!",
// "Може промени", "Тест", "Изврши го преносот" and "Отвори финансии".
TEST_F(RoadWindowTest, TheYearEndTransferRunFromItsWindow)
{
    postRoadVouchers(conn(), s, sub, Year);
    app::bootstrapInstallation(conn(), run().workDir(), Year + 1);
    app::DM1->shell.clock = [] { return QDateTime(QDate(Year + 1, 1, 11), QTime(9, 0)); };
    QTest::mouseClick(shell::Glaven0->Lgodina, Qt::LeftButton);
    ASSERT_TRUE(shell::Glaven0->DBGrid2->isVisible());
    pick(shell::Glaven0->DBGrid2, QString::number(Year + 1));
    ASSERT_EQ(app::DM1->shell.session().godina, Year + 1) << qPrintable(dialogs().messages().join(u'\n'));

    test::ProgramRun::menuItem("N25")->trigger();
    books::Tf_gpren& yearEnd = *books::f_gpren;
    ASSERT_TRUE(yearEnd.isVisible());
    test::click(yearEnd.CheckBox1);   // "Може промени"
    test::click(yearEnd.BitBtn3);     // "Тест"
    // The whole year balances (Σ debit = Σ credit: 18790); the expenses'
    // and revenues' accounts are not closed.
    EXPECT_EQ(yearEnd.Memo1->toPlainText(), QStringLiteral("Финансиската разлика од претходната година е 0\n"
                                                           "Постојат отворени конта на 4 класа\n"
                                                           "Постојат отворени конта на 7 класа"))
        << qPrintable(yearEnd.Memo1->toPlainText());
    ASSERT_TRUE(yearEnd.BitBtn2->isEnabled());
    test::click(yearEnd.BitBtn2);     // "Изврши го преносот"
    // Without classes 4 and 7 the opening voucher is off by the year's
    // result: revenue 1260 − cost of goods 650 − the trip 300 = 310, its
    // debit 10490 less its credit 10180.
    EXPECT_EQ(yearEnd.Memo1->toPlainText(), QStringLiteral("Првиот налог е формиран\n"
                                                           "Финансиската разлика на пренесена состојба 310\n"
                                                           "Преносот е успешен !!!"))
        << qPrintable(yearEnd.Memo1->toPlainText());
    EXPECT_FALSE(yearEnd.BitBtn2->isEnabled());

    // "Отвори финансии": the ledger window on the opening voucher, the
    // closing balances of March without classes 4 and 7.
    test::click(yearEnd.Button2);
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    ASSERT_TRUE(fin.isVisible());
    EXPECT_EQ(app::DM1->journal.Qgkniga2.fieldByName(QStringLiteral("kcg"))->asString(), s.kcgOf(Year + 1));
    EXPECT_EQ(fin.Edit1->text(), QStringLiteral("0001"));
    EXPECT_EQ(shown(fin.DBGrid3, {"konto", "firma", "dolguva", "pobaruva"}),
              (QStringList{"1000 0 8.710,00 0,00",        // the bank: 11440 − 2730
                           "1020 0 200,00 0,00",          // the till: 500 − 300
                           "1300 0 180,00 0,00",          // input VAT 18 %
                           "1301 0 50,00 0,00",           // input VAT 5 %
                           "2300 0 0,00 162,00",          // output VAT 18 %
                           "2301 0 0,00 18,00",           // output VAT 5 %
                           "6600 0 1.350,00 0,00",        // the warehouse: 2000 − 650
                           "9000 0 0,00 10.000,00"}));    // the capital

    // The new year's trial balance ("Од": the whole year) opens with them;
    // its sides differ by the result not carried: 10490 − 10180 = 310.
    test::click(fin.Label5);
    test::click(fin.RadioButton3);
    test::click(fin.Button12);
    ASSERT_TRUE(fin.DBGrid26->isVisible()) << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(shown(fin.DBGrid26, {"konto", "dol3", "pob3", "sal3"}),
              (QStringList{"1000 8.710,00 0,00 8.710,00", "1020 200,00 0,00 200,00", "1300 180,00 0,00 180,00",
                           "1301 50,00 0,00 50,00", "2300 0,00 162,00 -162,00", "2301 0,00 18,00 -18,00",
                           "6600 1.350,00 0,00 1.350,00", "9000 0,00 10.000,00 -10.000,00"}));
}

} // namespace
