// The reviews and statutory books of a shop on the retail fixture: sales
// days, bills and lines written as stored rows, the reviews run through
// RetailReviews and the page's buttons.

#include "retail_fixture.h"

#include "core/formats.h"
#include "data/fields.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "report/preview.h"
#include "retail/reviews.h"
#include "support/recording_desktop.h"

#include <QFile>

namespace kovra::retail::testing {
namespace {

using core::Currency;
using data::F;

// Checks the reviews and statutory books of a shop against rows written straight into the tables.
// ReviewsTest builds sales days, bills and lines with salesDay(), bill() and sold(), in that
// order, since each needs the key of the one before. A review is then run through RetailReviews
// with a ReviewChoice, or through the page's buttons, which read the period from the page. Results
// come back in the open datasets, in the temporary table of f_reps that holds the totals and
// headings, and in workbooks or previews.
Currency cur(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

class ReviewsTest : public RetailTest {
protected:
    // The report object f_reps is global and must exist before a review runs, since the reviews
    // put their totals and headings into its table. The service S1 has usluga 1, which makes its
    // turnover count as services and not as goods.
    void SetUp() override
    {
        RetailTest::SetUp();
        ledger::f_reps = new ledger::Tf_reps;
        kinds(P1, {"prd", "krcen", "isk"});
        db().exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, usluga, cena1)"
                                 " values (1,1,'S1','1#1#S1','Поправка','час',1,1,100)"));
        activate();
        tab->installReviews(reports);
        reviews = tab->reviews();
        choice.shop = P1;
        choice.shopName = QStringLiteral("Продавница");
        period(QDate(2025, 3, 1), QDate(2025, 3, 31));
    }
    void TearDown() override
    {
        // The queries are closed while the fixture still stands; after that f_reps is deleted and
        // set to null, so the next test starts with a new one.
        for (data::Query* q : {&retail.Qprodav, &retail.Qprdata2, &retail.Qprdata3, &retail.Qprdata4, &retail.Qprdata,
                               &retail.Qprprom, &retail.Qkrcena2, &retail.Qkrcena3, &retail.Qdfi, &retail.Qpdfi,
                               &reports.Qetm, &reports.Qetu, &reports.Qdp_test, &reports.Qvlezizlez})
            q->close();
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        RetailTest::TearDown();
    }
    // Writes the period twice, into the choice for direct calls to the reviews and into the boxes
    // of the page for the buttons. Setting only one of them would let the two ways work on
    // different dates.
    void period(QDate d1, QDate d2)
    {
        choice.d1 = d1;
        choice.d2 = d2;
        choice.d1Text = core::dateText(d1);
        choice.d2Text = core::dateText(d2);
        vi->me11->setText(choice.d1Text);
        vi->me12->setText(choice.d2Text);
    }
    // A sales day of `mag` on `till`; its key.
    QString salesDay(int broj, QDate day, int till = 1, const QString& mag = P1)
    {
        // document() takes no till, so it is set by an update afterwards. The day has no lines of
        // its own yet; sold() or storedLine() adds them under the returned key.
        document(mag, QStringLiteral("DP"), broj, day, {});
        const QString key = goods::dokbroj1(kcg(), mag, QStringLiteral("DP"), broj);
        db().exec(data::Sql("update dok1 set kasa2=? where dokbroj1=?", {till, key}));
        return key;
    }
    // A bill is by default a fiscal one, paid in cash and without discount. fisk 0 makes it a
    // plain bill, and nablok 1 with it a bill from the pad. platviza is the part paid by card and
    // grabat the discount of the whole bill.
    struct Bill {
        int fisk = 1;
        int nablok = 0;
        const char* vkupno2 = "0";
        const char* platviza = "0";
        const char* grabat = "0";
    };
    // A bill of the day; its key.
    QString bill(const QString& day, int pblok, const Bill& b)
    {
        // Date, till and shop are copied from the sales day so that a bill cannot disagree with
        // it. The inner block ends the result set before the insert runs.
        QVariant date, till;
        QString mag;
        {
            auto rs = db().query(data::Sql("select data, kasa2, mag from dok1 where dokbroj1=?", {day}));
            rs.next();
            date = rs.value(0);
            till = rs.value(1);
            mag = rs.text(2);
        }
        // The key is the day's key, a # and the bill number, so bill numbers may start again at 1
        // on each day.
        const QString key = day + u'#' + QString::number(pblok);
        db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, mag, kasa2, data, smena, broj, dokbroj1, pblok,"
                            " dokbroj2, vid, user_id, vkupno2, platviza, grabat, fisk, nablok)"
                            " values (?,?,?,?,?,?,?,1,?,?,?,?,'1','u1',?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), mag, till, date, pblok, day, pblok, key,
                             QString::fromLatin1(b.vkupno2), QString::fromLatin1(b.platviza),
                             QString::fromLatin1(b.grabat), b.fisk, b.nablok}));
        return key;
    }
    // A bill line worth `amount` with the VAT it holds.
    void sold(const QString& day, const QString& billKey, const QString& itemno, const char* amount,
              const char* vat = "0", const char* rabatp = "0")
    {
        // The quantity is 1, so price and amount are the same number. The VAT is stored as given
        // and is not worked out from the amount; a test that looks at VAT has to pass it.
        storedLine(day, itemno,
                   {{"dokbroj2", billKey}, {"kol0", "1"}, {"kol_iz", "1"}, {"cena3", amount}, {"staracena", amount},
                    {"iznos3", amount}, {"izn_ddv3", vat}, {"pobaruva_m1", amount}, {"rabatp", rabatp}});
    }
    // Walks the dataset from its first row and leaves it at the end, so a test that reads fields
    // afterwards has to place it again. An empty field gives an empty text.
    QList<QString> column(data::Dataset& ds, const char* name)
    {
        QList<QString> out;
        for (ds.first(); !ds.eof(); ds.next())
            out << F(ds, name)->asString();
        return out;
    }
    qint64 mtemp(const char* name) { return F(ledger::f_reps->Mtemp, name)->asLargeInt(); }
    QString mtempText(const char* name) { return F(ledger::f_reps->Mtemp, name)->asString(); }
    void rights(const char* column, int on)
    {
        // A column name cannot be bound as a parameter, so it is put into the statement as text.
        // The operator is activated again so that the page works with the changed rights.
        db().exec(data::Sql(QStringLiteral("update users set %1=? where user_id='u1'").arg(QLatin1String(column)), {on}));
        activate();
    }

    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    RetailReviews* reviews = nullptr;
    ReviewChoice choice;
};

TEST_F(ReviewsTest, ClearedF7F8KeepsOnlyFiscalAndPadBillsInTheDayReviews)
{
    // One sales day holds a fiscal bill of 500 and a plain one of 300. The flag everyBill decides
    // whether the plain one is seen, so the movements give 500 without it and 800 with it.
    const QString day = salesDay(1, QDate(2025, 3, 10));
    sold(day, bill(day, 1, {.fisk = 1, .vkupno2 = "500"}), QStringLiteral("B2"), "500");
    sold(day, bill(day, 2, {.fisk = 0, .vkupno2 = "300"}), QStringLiteral("B2"), "300");
    // The period ends on the day of the bills because dayLines and dayBills show the last day of
    // the period only.
    period(QDate(2025, 3, 1), QDate(2025, 3, 10));

    for (const bool every : {false, true}) {
        SCOPED_TRACE(every);
        choice.everyBill = every;
        const QList<QString> expected = every ? QList<QString>{"500", "300"} : QList<QString>{"500"};
        reviews->dayLines(choice);
        EXPECT_EQ(column(retail.Qprdata2, "vkupno2"), expected);
        reviews->dayBills(choice);
        EXPECT_EQ(column(retail.Qprdata3, "vkupno2"), expected);
        reviews->movements(choice);
        ASSERT_EQ(goods.Mvlezizlez.recordCount(), 1);
        goods.Mvlezizlez.first();
        EXPECT_EQ(F(goods.Mvlezizlez, "dolguva")->asCurrency(), every ? cur("800") : cur("500"));
        EXPECT_EQ(F(goods.Mvlezizlez, "em")->asString(), QStringLiteral("11"));   // ISO week of 10 March
    }
}

TEST_F(ReviewsTest, DayReviewsShowCashVoidsDiscountsAndWholeDenarTotalsOfD2Only)
{
    // This day lies inside the period but before its end; its 70 must appear in none of the lists
    // or totals below.
    const QString earlier = salesDay(1, QDate(2025, 3, 9));
    sold(earlier, bill(earlier, 1, {.vkupno2 = "70"}), QStringLiteral("B2"), "70");
    const QString day = salesDay(2, QDate(2025, 3, 10));
    const QString card = bill(day, 1, {.vkupno2 = "181.5", .platviza = "400", .grabat = "10"});
    sold(day, card, QStringLiteral("B2"), "100.50");
    sold(day, card, QStringLiteral("A1"), "50.50", "0", "5");
    sold(day, card, QStringLiteral("S1"), "30.50");
    // The total is raised to 1000 after the lines were stored, so the cash part, 1000 less 400 by
    // card, is seen to come from the bill and not from its lines, which make 181.50.
    db().exec(data::Sql("update dok3 set vkupno2=1000 where dokbroj2=?", {card}));
    sold(day, bill(day, 2, {.vkupno2 = "-200"}), QStringLiteral("B2"), "-200");
    period(QDate(2025, 3, 1), QDate(2025, 3, 10));

    reviews->dayBills(choice);
    EXPECT_EQ(column(retail.Qprdata3, "platgot"), (QList<QString>{"600", "0"}));
    EXPECT_EQ(column(retail.Qprdata3, "storno"), (QList<QString>{"0", "-200"}));
    EXPECT_EQ(column(retail.Qprdata3, "fiskal"), (QList<QString>{"Фискална", "Фискална"}));
    // Each line is rounded to whole denars with halves to even before the sum is made. Rounding
    // the sum would give 151 for the two goods lines, not 150. The service line is kept apart in
    // izn2.
    EXPECT_EQ(mtemp("izn1"), 150 - 200);   // 100.50 to 100, 50.50 to 50, the void line
    EXPECT_EQ(mtemp("izn2"), 30);          // 30.50 to 30
    EXPECT_EQ(mtempText("opis2"), choice.d2Text);
    retail.Qprdata4.first();
    EXPECT_EQ(F(retail.Qprdata4, "broj")->asInteger(), 2);

    reviews->dayLines(choice);
    // A line's own discount of 5 comes before the bill's 10; the lines without one take that of
    // the bill.
    EXPECT_EQ(column(retail.Qprdata2, "rabatp"), (QList<QString>{"10", "5", "10", "0"}));
    EXPECT_EQ(column(retail.Qprdata2, "itemno"), (QList<QString>{"B2", "A1", "S1", "B2"}));
}

TEST_F(ReviewsTest, TurnoverWorkbookLeavesOutItemsOnlyReceived)
{
    // A1 is only received and B2 only sold, so a single data row shows that receipts alone do not
    // bring an item into the workbook.
    document(P1, QStringLiteral("prd"), 1, QDate(2025, 3, 2), {{QStringLiteral("A1"), "5", "40"}});
    const QString day = salesDay(1, QDate(2025, 3, 3));
    storedLine(day, QStringLiteral("B2"), {{"kol0", "2"}, {"kol_iz", "2"}, {"pobaruva_m1", "236"}});
    test::RecordingDesktop desktop;
    // While this scope lives, opening a workbook is only recorded and no program is started. The
    // recorder is declared first so that it outlives the scope.
    office::ScopedDesktop scope(desktop);
    tab->CheckBox95->setChecked(true);

    ASSERT_TRUE(tab->Button60Click());
    ASSERT_TRUE(tab->lastWorkbook.endsWith(QStringLiteral("/Kovra_Dnevna_realizacija.xlsx")));
    EXPECT_EQ(desktop.opened.size(), 1);
    office::SheetReader sheet = office::SheetReader::fromXlsx(tab->lastWorkbook);
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("Дневна реализација за продавница P1 Продавница"));
    EXPECT_EQ(sheet.text(2, 2), choice.d1Text + QStringLiteral("  ") + choice.d2Text);
    EXPECT_EQ(sheet.text(4, 4), QStringLiteral("Кол.излез"));
    // The headings stand in row 4, so five rows mean exactly one item.
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.text(5, 1), QStringLiteral("B2"));
    EXPECT_EQ(sheet.number(5, 4), 2.0);
    // The price is the amount divided by the quantity sold: 236 for 2 pieces gives 118.
    EXPECT_EQ(sheet.number(5, 5), 118.0);
    EXPECT_EQ(sheet.number(5, 6), 236.0);
    // The workbook is a real file on disk, so the test removes it once it has been read.
    QFile::remove(tab->lastWorkbook);

    // The day's lines of D2 only, both dates in B2.
    const QString bills = salesDay(2, QDate(2025, 3, 31));
    // The sale of 3 March is still stored and lies inside the period, but the list holds the last
    // day only, so bill 7 fills its one row.
    sold(bills, bill(bills, 7, {.vkupno2 = "45"}), QStringLiteral("A1"), "45");
    ASSERT_TRUE(tab->Button105Click());
    ASSERT_TRUE(tab->lastWorkbook.endsWith(QStringLiteral("/Kovra_Dnevna_prodazba.xlsx")));
    office::SheetReader lines = office::SheetReader::fromXlsx(tab->lastWorkbook);
    EXPECT_EQ(lines.text(1, 2), QStringLiteral("Дневна продажба за продавница P1 Продавница"));
    EXPECT_EQ(lines.text(2, 2), choice.d1Text + QStringLiteral("  ") + choice.d2Text);
    EXPECT_EQ(lines.rowCount(), 5);
    EXPECT_EQ(lines.text(5, 1), QStringLiteral("7"));
    EXPECT_EQ(lines.text(5, 6), QStringLiteral("A1"));
    EXPECT_EQ(lines.number(5, 13), 45.0);
    QFile::remove(tab->lastWorkbook);
}

TEST_F(ReviewsTest, AnalysisPutsShopsSideBySideRoundingHalvesToEven)
{
    // The shops get their place in the analysis from red, which is set below; P2 is second and
    // therefore fills n2, k2 and s2.
    for (const char* shop : {"P2", "P3"}) {
        warehouse(QLatin1String(shop));
        kinds(QLatin1String(shop), {"prd", "DP"});
    }
    db().exec("update mag set red=1 where mag='P1'", {});
    db().exec("update mag set red=2 where mag='P2'", {});
    db().exec("update mag set red=3 where mag='P3'", {});
    db().exec(QStringLiteral("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values"
                             " (1,1,'G1','Пијалоци','1#1#G1'), (1,1,'G2','Леб','1#1#G2')"));
    db().exec("update parts set grp='G1' where itemno='B2'", {});
    db().exec("update parts set grp='G2' where itemno='A1'", {});
    // The movements are dated in February although the choice starts in March, so the analysis
    // also counts what came before the first date of the period.
    document(QStringLiteral("P2"), QStringLiteral("prd"), 1, QDate(2025, 2, 1),
             {{QStringLiteral("B2"), "10.5", "100"}});
    const QString day = salesDay(1, QDate(2025, 2, 2), 1, QStringLiteral("P2"));
    storedLine(day, QStringLiteral("B2"), {{"kol0", "3"}, {"kol_iz", "3"}});
    document(P1, QStringLiteral("prd"), 1, QDate(2025, 2, 1), {{QStringLiteral("A1"), "4", "40"}});
    retail.openShops();

    rights("f00", 0);
    // The analysis returns its message as a text, and an empty text means that it went through.
    // The right f00 is checked before anything is calculated.
    EXPECT_EQ(reviews->analysis(choice, false), QStringLiteral("Nemate administratorski prava"));
    rights("f00", 1);
    retail.openShops();
    ASSERT_EQ(reviews->analysis(choice, false), QString());
    data::MemTable& rows = goods.Mcs2;
    ASSERT_TRUE(rows.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    // Each figure is rounded by itself with halves to even: 10.5 received gives 10, 3 are sold,
    // and the stock of 7.5 gives 8. Subtracting the rounded figures would give 7.
    std::map<QString, int> expected{{"n1", 0}, {"k1", 0}, {"s1", 0}, {"n2", 10}, {"k2", 3}, {"s2", 8}, {"ksaldo", 8}};
    // All sixteen places are checked, so a figure written under the wrong shop would be found as
    // well.
    for (int i = 3; i <= 16; ++i)
        for (const char* p : {"n", "k", "s"})
            expected[QLatin1String(p) + QString::number(i)] = 0;
    for (const auto& [name, value] : expected)
        EXPECT_EQ(rows.fieldByName(name)->asInteger(), value) << name.toStdString();
    EXPECT_EQ(F(rows, "grupa_opis")->asString(), QStringLiteral("Пијалоци"));
    EXPECT_EQ(F(retail.Mcs3, "isize1")->asString() + F(retail.Mcs3, "isize2")->asString()
                  + F(retail.Mcs3, "isize3")->asString() + F(retail.Mcs3, "isize4")->asString(),
              QStringLiteral("P1P2P3"));

    // Only the marked group G1, unless every group is asked for.
    reports.fillProductGroups();
    ASSERT_TRUE(reports.Qmgrupi.locate(QStringLiteral("grp"), QStringLiteral("G1")));
    reports.Qmgrupi.edit();
    // dane marks a group for the analysis. With the second argument false only marked groups are
    // taken, so A1 of group G2 drops out; with true the marks do not count.
    F(reports.Qmgrupi, "dane")->setAsInteger(1);
    reports.Qmgrupi.post();
    ASSERT_EQ(reviews->analysis(choice, false), QString());
    EXPECT_FALSE(rows.locate(QStringLiteral("itemno"), QStringLiteral("A1")));
    EXPECT_TRUE(rows.locate(QStringLiteral("itemno"), QStringLiteral("B2")));
    ASSERT_EQ(reviews->analysis(choice, true), QString());
    EXPECT_TRUE(rows.locate(QStringLiteral("itemno"), QStringLiteral("A1")));

    // Seventeen shops are refused with their count; through the page the
    // message is shown and nothing else.
    for (int i = 4; i <= 17; ++i)
        warehouse(QStringLiteral("P%1").arg(i));
    // Fourteen new shops with the three before them make seventeen, one more than the sixteen
    // places of a row. The shops are opened again so that the new ones are counted.
    retail.openShops();
    EXPECT_EQ(reviews->analysis(choice, false), RetailReviews::kTooManyShops.arg(17));
    EXPECT_FALSE(tab->Button208Click());
    EXPECT_EQ(dialogs().messages().last(), RetailReviews::kTooManyShops.arg(17));
}

TEST_F(ReviewsTest, TradeBookCarriesTheYearForward)
{
    // Whole year: nothing carried.
    period(QDate(2025, 1, 1), QDate(2025, 3, 31));
    // A period that starts on 1 January has nothing before it, so the count of carried rows is 0
    // and the heading stays empty.
    CarriedForward none = reviews->tradeBook(choice);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(mtempText("opis4"), QString());
    EXPECT_EQ(mtemp("izn1") + mtemp("izn2") + mtemp("izn3") + mtemp("izn4"), 0);
    // From 1 March with nothing before: the heading names the last of February.
    period(QDate(2025, 3, 1), QDate(2025, 3, 31));
    reviews->tradeBook(choice);
    EXPECT_EQ(mtempText("opis4"), QStringLiteral("Меѓузбир до 28.02.2025"));
    EXPECT_EQ(mtemp("izn4"), 0);

    document(P1, QStringLiteral("prd"), 1, QDate(2025, 2, 10), {});
    // The line is stored apart from its document so that its purchase and sale amounts can be
    // given with hundredths, which the rounding below needs.
    storedLine(goods::dokbroj1(kcg(), P1, QStringLiteral("prd"), 1), QStringLiteral("B2"),
               {{"kol0", "10"}, {"kol_vl", "10"}, {"iznos2", "800.40"}, {"dolguva_m1", "1180.50"}});
    const QString feb = salesDay(1, QDate(2025, 2, 20));
    sold(feb, bill(feb, 1, {.vkupno2 = "300"}), QStringLiteral("B2"), "300");
    const QString mar = salesDay(2, QDate(2025, 3, 5));
    sold(mar, bill(mar, 1, {.vkupno2 = "120"}), QStringLiteral("B2"), "120");

    const CarriedForward before = reviews->tradeBook(choice);
    // The heading shows whole denars with halves to even, so 800.40 gives 800 and 1180.50 gives
    // 1180. izn4 counts the two February rows, the receipt and the sales day.
    EXPECT_EQ(mtemp("izn1"), 800);
    EXPECT_EQ(mtemp("izn2"), 1180);
    EXPECT_EQ(mtemp("izn3"), 300);
    EXPECT_EQ(mtemp("izn4"), 2);
    Currency nab, prod, promet;
    for (reports.Qetm.first(); !reports.Qetm.eof(); reports.Qetm.next()) {
        nab += F(reports.Qetm, "nab2")->asCurrency();
        prod += F(reports.Qetm, "prod")->asCurrency();
        promet += F(reports.Qetm, "promet")->asCurrency();
    }
    // The same book is now taken from the start of the year. Its totals must equal what was
    // carried forward plus the March rows, for instance 300 and 120 make 420. The comparison uses
    // the amounts in CarriedForward, not the rounded ones of the heading.
    period(QDate(2025, 1, 1), QDate(2025, 3, 31));
    reviews->tradeBook(choice);
    Currency yearNab, yearProd, yearPromet;
    for (reports.Qetm.first(); !reports.Qetm.eof(); reports.Qetm.next()) {
        yearNab += F(reports.Qetm, "nab2")->asCurrency();
        yearProd += F(reports.Qetm, "prod")->asCurrency();
        yearPromet += F(reports.Qetm, "promet")->asCurrency();
    }
    EXPECT_EQ(yearNab, before.nab + nab);
    EXPECT_EQ(yearProd, before.prod + prod);
    EXPECT_EQ(yearPromet, before.promet + promet);
    EXPECT_EQ(yearPromet, cur("420"));
}

TEST_F(ReviewsTest, PlainBillsLeaveTheBooksAndKdfiTakesOneTill)
{
    // The rows cover each source of turnover once: fiscal bills on two tills, a plain bill, a bill
    // from the pad, a day without bills, a fiscal invoice and two turnover reports. Every amount
    // is different, so a wrong total shows which source slipped in or fell out.
    const QString one = salesDay(1, QDate(2025, 3, 3), 1);
    sold(one, bill(one, 1, {.fisk = 1, .vkupno2 = "100"}), QStringLiteral("B2"), "100");
    const QString two = salesDay(2, QDate(2025, 3, 4), 2);
    sold(two, bill(two, 1, {.fisk = 1, .vkupno2 = "200"}), QStringLiteral("B2"), "200");
    sold(two, bill(two, 2, {.fisk = 0, .vkupno2 = "50"}), QStringLiteral("S1"), "50");
    sold(two, bill(two, 3, {.fisk = 0, .nablok = 1, .vkupno2 = "60"}), QStringLiteral("A1"), "60");
    const QString billless = salesDay(3, QDate(2025, 3, 5), 1);
    storedLine(billless, QStringLiteral("A1"), {{"kol0", "1"}, {"iznos3", "40"}, {"pobaruva_m1", "40"}});
    document(P1, QStringLiteral("isk"), 1, QDate(2025, 3, 6), {});
    const QString invoice = goods::dokbroj1(kcg(), P1, QStringLiteral("isk"), 1);
    // The mark fisk is what makes this invoice a fiscal one; it is given till 1 so that the check
    // for till 2 can show it appearing there all the same.
    db().exec(data::Sql("update dok1 set fisk=1, kasa2=1 where dokbroj1=?", {invoice}));
    storedLine(invoice, QStringLiteral("B2"), {{"kol0", "1"}, {"iznos2", "70"}, {"izn_ddv", "10.68"}});
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, kasa2, smena, osn0)"
                        " values (?,?,?,?,?,'dnpr',?,?,?,?,1,?)",
                        {Knig, Client, Godina, kcg(), P1, 1, QStringLiteral("r1"), QDate(2025, 3, 7), 1, 11}));
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, kasa2, smena, osn0)"
                        " values (?,?,?,?,?,'dnpr',?,?,?,?,1,?)",
                        {Knig, Client, Godina, kcg(), P1, 2, QStringLiteral("r2"), QDate(2025, 3, 8), 2, 22}));

    choice.everyBill = false;
    reviews->tradeBook(choice);
    Currency promet;
    for (reports.Qetm.first(); !reports.Qetm.eof(); reports.Qetm.next())
        promet += F(reports.Qetm, "promet")->asCurrency();
    // Bills 100, 200, the pad's 60, the bill-less day's 40 and the invoice's 70.
    EXPECT_EQ(promet, cur("470"));
    // The service S1 was sold on the plain bill alone, so the services book is empty until every
    // bill is asked for.
    reviews->servicesBook(choice);
    EXPECT_TRUE(reports.Qetu.isEmpty());
    choice.everyBill = true;
    reviews->servicesBook(choice);
    EXPECT_EQ(column(reports.Qetu, "promet"), QList<QString>{"50"});

    // KDFI never takes the plain bill nor the pad; till 2 keeps its own
    // bill and report, and every till's invoice and bill-less day.
    reviews->dailyReportsBook(choice, 0);
    EXPECT_EQ(column(retail.Qdfi, "promet"), (QList<QString>{"100", "200", "40", "70", "11", "22"}));
    // tillOf ignores blanks around the number and gives 0 for a text that is no number. 0 also
    // stands for all tills, so a word in the box leads to the book of the whole shop.
    reviews->dailyReportsBook(choice, RetailReviews::tillOf(QStringLiteral(" 2 ")));
    EXPECT_EQ(column(retail.Qdfi, "promet"), (QList<QString>{"200", "40", "70", "22"}));
    EXPECT_EQ(mtempText("opis3"), QStringLiteral("Каса 2"));
    EXPECT_EQ(RetailReviews::tillOf(QStringLiteral("каса")), 0);
}

TEST_F(ReviewsTest, KdfiSplitsTurnoverReportsAndDomesticItemsByTariff)
{
    // The query is bound to the shop before it opens, and the turnover report is appended through
    // it and not by SQL. It is closed afterwards, before the book reads the table.
    retail.Qdnpr.setParam(QStringLiteral("kcg"), kcg());
    retail.Qdnpr.setParam(QStringLiteral("mag"), P1);
    retail.Qdnpr.open();
    retail.Qdnpr.append();
    F(retail.Qdnpr, "data")->setAsDate(QDate(2025, 3, 3));
    F(retail.Qdnpr, "vkup1")->setAsCurrency(cur("1000"));
    F(retail.Qdnpr, "vkup2")->setAsCurrency(cur("500"));
    F(retail.Qdnpr, "tros4")->setAsCurrency(cur("200"));
    retail.Qdnpr.post();
    retail.Qdnpr.close();
    // mk 1 marks the item as domestic; the VAT of its sale must then appear a second time in
    // ddv1_mk.
    db().exec("update parts set mk=1 where itemno='B2'", {});
    const QString day = salesDay(1, QDate(2025, 3, 4));
    sold(day, bill(day, 1, {.vkupno2 = "118"}), QStringLiteral("B2"), "118", "18");

    reviews->dailyReportsBook(choice, 0);
    data::Query& q = retail.Qdfi;
    // One turnover report is spread over three rows: tros4 with a minus sign, then the turnover of
    // each tariff. The fourth row is the bill.
    EXPECT_EQ(column(q, "pr0"), (QList<QString>{"-200", "", "", ""}));
    EXPECT_EQ(column(q, "pr1"), (QList<QString>{"", "1000", "", "118"}));
    // The VAT is contained in the turnover and is given in whole denars: 1000 * 18 / 118 is
    // 152.54, shown as 153, and in the second tariff 500 * 5 / 105 is 23.81, shown as 24.
    EXPECT_EQ(column(q, "ddv1"), (QList<QString>{"", "153", "", "18"}));
    EXPECT_EQ(column(q, "pr2"), (QList<QString>{"", "", "500", ""}));
    EXPECT_EQ(column(q, "ddv2"), (QList<QString>{"", "", "24", ""}));
    EXPECT_EQ(column(q, "ddv1_mk"), (QList<QString>{"", "0", "", "18"}));

    // The book lays out with its totals.
    const report::PreparedReport pages = reviews->printDailyReportsBook();
    // The printed total of the first tariff joins both sources, 1000 from the report and 118 from
    // the bill.
    const QString text = pages.pageText(0).join(u'|');
    EXPECT_TRUE(text.contains(QStringLiteral("Книга на дневен финансиски извештај КДФИ-01")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.118,00"))) << text.toStdString();
}

TEST_F(ReviewsTest, DayBillsLayOutWithTheirTotals)
{
    const QString day = salesDay(1, QDate(2025, 3, 10));
    sold(day, bill(day, 1, {.vkupno2 = "1000", .platviza = "400"}), QStringLiteral("B2"), "1000");
    sold(day, bill(day, 2, {.vkupno2 = "250"}), QStringLiteral("S1"), "250");
    period(QDate(2025, 3, 10), QDate(2025, 3, 10));
    // The button leaves its preview in f_reps, where the text of the page can be read. The total
    // of 1250 is divided by the item's usluga: 1000 for goods and 250 for services.
    ASSERT_TRUE(tab->Button116Click());
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    const QString text = ledger::f_reps->lastPreview()->report().pageText(0).join(u'|');
    EXPECT_TRUE(text.contains(QStringLiteral("1.250,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Стоки: 1000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Услуги: 250"))) << text.toStdString();
}

TEST_F(ReviewsTest, PageRefusesBadPeriodsAndSilencesOperatorsWithoutFinances)
{
    // Two errors have messages of their own: dates in the wrong order, and a text that is not a
    // date.
    vi->me11->setText(QStringLiteral("10-03-2025"));
    vi->me12->setText(QStringLiteral("01-03-2025"));
    EXPECT_FALSE(tab->Button57Click());
    EXPECT_EQ(dialogs().messages().last(), RetailTab::kPeriodOrder);
    vi->me12->setText(QStringLiteral("3x-03-2025"));
    EXPECT_FALSE(tab->Button87Click());
    EXPECT_EQ(dialogs().messages().last(), RetailTab::kBadPeriod);

    period(QDate(2025, 3, 1), QDate(2025, 3, 31));
    rights("r12", 1);
    // The messages of the refusals above are still in the list, so the silence of the buttons is
    // checked by a count that does not grow.
    const qsizetype shown = dialogs().messages().size();
    // With r12 set, each of these handlers returns false, shows no message and lays out no
    // preview.
    for (auto click : {&RetailTab::Button105Click, &RetailTab::Button116Click, &RetailTab::Button59Click,
                       &RetailTab::Button60Click, &RetailTab::Button247Click, &RetailTab::Button103Click,
                       &RetailTab::Button57Click, &RetailTab::Button58Click, &RetailTab::Button54Click,
                       &RetailTab::Button87Click})
        EXPECT_FALSE((tab->*click)());
    EXPECT_EQ(dialogs().messages().size(), shown);
    EXPECT_EQ(ledger::f_reps->lastPreview(), nullptr);
    // The analysis is not silenced: an administrator still gets it.
    rights("f00", 1);
    EXPECT_TRUE(tab->Button208Click());

    // Label125 moves the start of the period to 15 March. Label124 sets both ends, from 1 January
    // to 15 March.
    tab->Label125Click();
    EXPECT_EQ(core::parseDate(vi->me11->text()), QDate(2025, 3, 15));
    tab->Label124Click();
    EXPECT_EQ(core::parseDate(vi->me11->text()), QDate(2025, 1, 1));
    EXPECT_EQ(core::parseDate(vi->me12->text()), QDate(2025, 3, 15));
}

TEST_F(ReviewsTest, StarSavesEveryTurnoverReportAgainInOneUnit)
{
    // The reports are written by SQL without cbroj, vkup01 and ddv01, so whatever stands in these
    // columns later was put there by saving them again.
    for (int broj : {1, 2})
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, kasa2, smena,"
                            " vkup1, osn1, ddv1) values (?,?,?,?,?,'dnpr',?,?,?,1,1,1000,847,153)",
                            {Knig, Client, Godina, kcg(), P1, broj, QStringLiteral("r%1").arg(broj),
                             QDate(2025, 3, broj)}));
    // The shop list is placed on its first row before the cell click, since the click takes the
    // shop from the current row.
    retail.Qprodav.first();
    tab->DBGrid122CellClick();
    auto copies = [this] {
        return db().scalar("select group_concat(concat(cbroj,'/',round(vkup01),'/',round(ddv01)) order by broj) from dok1"
                           " where dok='dnpr'", {}).toString();
    };
    // A year locked meanwhile: nothing is written.
    db().exec("update aktivni set zk=1", {});
    // The lock is changed by SQL, so the query of active years is closed and opened for the page
    // to see it. The same is done when the lock is taken off.
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    tab->Label346Click();
    EXPECT_EQ(copies(), QStringLiteral("/0/0,/0/0"));
    db().exec("update aktivni set zk=0", {});
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    tab->Label346Click();
    EXPECT_EQ(copies(), QStringLiteral("1/1000/153,2/1000/153"));
}

TEST_F(ReviewsTest, ReportNumbersAreEnteredDayByDayAndRowsNeitherAddedNorDeleted)
{
    salesDay(1, QDate(2025, 3, 3));
    salesDay(2, QDate(2025, 3, 4));
    retail.Qprodav.first();
    tab->DBGrid122CellClick();
    // The list holds one row for each sales day of the shop, and an edit of cbroj goes back into
    // the day's document.
    data::Query& q = retail.Qpdfi;
    ASSERT_EQ(q.recordCount(), 2);
    q.first();
    q.edit();
    F(q, "cbroj")->setAsString(QStringLiteral("0042"));
    q.post();
    // The number is kept as text with its leading zeros, and the second day stays blank.
    EXPECT_EQ(db().scalar("select group_concat(cbroj order by data) from dok1 where dok='DP'", {}).toString(),
              QStringLiteral("0042,"));

    // An insert must not leave the query in an editing state, and a removal must leave both sales
    // days in the table.
    q.insert();
    EXPECT_FALSE(data::editing(q));
    q.first();
    q.remove();
    EXPECT_EQ(db().scalar("select count(*) from dok1 where dok='DP'", {}).toInt(), 2);

    // A locked year saves nothing.
    db().exec("update aktivni set zk=1", {});
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    // Under a lock the edit is refused at its start, so no changed value is left waiting to be
    // saved.
    q.first();
    q.edit();
    EXPECT_FALSE(data::editing(q));
}

} // namespace
} // namespace kovra::retail::testing
