// The letters and time analyses of the page "120-220" without the window:
// which items a dunning letter keeps and which partners a bulk run mails,
// the ageing bands of the maturity analyses with their workbooks and sums,
// the time-barred items dated by their first booking, and the dunning
// letter's two wordings.

#include "overviews_fixture.h"

#include "books/maturity.h"
#include "books/partnerletters.h"
#include "goods/reports/dm1_goods_reports.h"
#include "office/sheet_reader.h"
#include "report/prepared.h"

namespace kovra::test {
namespace {

using books::PageChoices;

class PartnerLettersTest : public OverviewsTest {
protected:
    // An invoice of the 2025 ledger dated 2 January, falling due on `due`.
    void invoice(int firma, const QString& konto, const QDate& due, double amount, const QString& text)
    {
        const bool payable = konto.startsWith(u'2');
        gline(firma, konto, QDate(2025, 1, 2), payable ? 0 : amount, payable ? amount : 0, text);
        db().exec(data::Sql("update gkniga set valuta=? where opis=?", {due, text}));
    }
    // A line of any year carrying its own link.
    void linked(int firma, const QString& konto, const QDate& date, double amount, const QString& link,
                const QString& text = {})
    {
        const bool payable = konto.startsWith(u'2');
        const QString opis = text.isEmpty() ? link : text;
        gline(firma, konto, date, payable ? 0 : amount, payable ? amount : 0, opis);
        db().exec(data::Sql("update gkniga set vvrska=? where opis=? and data=?", {link, opis, date}));
    }
};

TEST_F(PartnerLettersTest, DunningKeepsAtLeastTheAmountAndAgeWhileTheBulkRunWantsMore)
{
    const QDate state(2025, 3, 31);
    invoice(5, "1200", state.addDays(-95), 250, "Ф-1");      // dunned
    invoice(5, "1200", state.addDays(-120), 150.40, "Ф-2");  // too small for a letter
    invoice(5, "1200", state.addDays(-30), 300, "Ф-3");      // not old enough
    invoice(7, "1200", state.addDays(-95), 199.60, "Ф-4");   // 200 in whole units: kept
    invoice(8, "1200", state.addDays(-95), 199.40, "Ф-5");   // 199: dropped
    invoice(8, "1200", state.addDays(-100), 150, "Ф-7");     // partner 8: mailed in bulk, no letter
    invoice(9, "1200", state.addDays(-90), 201, "Ф-6");      // exactly 3 months: a letter, no bulk
    invoice(9, "2200", state.addDays(-200), 900, "ВФ-1");    // suppliers never count

    const PageChoices c = allPartners(QStringLiteral("31-03-25"));
    EXPECT_EQ(books::dunningRows(*openitems, session, c, 3, 200), 3);
    EXPECT_EQ(rows(openitems->QMFtemp1, {"firma", "faktura120", "saldo120", "denv1"}),
              (QStringList{"5|Ф-1|250.00|95", "7|Ф-4|199.60|95", "9|Ф-6|201.00|90"}));

    // The bulk run, today 31 March: the sum of every receivable in whole
    // units beyond the threshold and the oldest beyond 90 days.
    openitems->today = [] { return QDate(2025, 3, 31); };
    books::openItems(*openitems, session, c);
    // 5: 250 + 150 + 300 = 700 and 120 days; 7: 200 is not beyond 200; 8: 199
    // + 150 and 100 days; 9: 90 days are not beyond 90.
    EXPECT_EQ(books::bulkDunningPartners(openitems->QMFtemp1, 1, 999, 90, 200), (QList<int>{5, 8}));
    EXPECT_EQ(books::bulkDunningPartners(openitems->QMFtemp1, 6, 999, 90, 200), QList<int>{8});

    // The letter of partner 5 lists only the 250 and totals it.
    PageChoices one = c;
    one.onePartner = true;
    one.currentPartner = 5;
    ASSERT_EQ(books::dunningRows(*openitems, session, one, 3, 200), 1);
    books::OverviewPrint print;
    print.opis1 = QStringLiteral("31-03-25");
    print.translate = false;
    QStringList letter = texts(books::overviewReport(QStringLiteral("frxRopomena"), openitems->QMFtemp1, *reps, {},
                                                     print, db(), session));
    EXPECT_TRUE(letter.contains(QStringLiteral("Опомена за плаќање на заостанат долг")));
    EXPECT_FALSE(letter.contains(QStringLiteral("Известување за заостанат долг")));
    EXPECT_TRUE(letter.contains(QStringLiteral("Вкупно доспеан долг")));
    EXPECT_TRUE(letter.contains(QStringLiteral("Ф-1")));
    EXPECT_FALSE(letter.contains(QStringLiteral("Ф-2")));
    EXPECT_EQ(letter.count(QStringLiteral("250,00")), 2);   // the line and the total
    EXPECT_TRUE(std::any_of(letter.begin(), letter.end(), [](const QString& t) { return t.contains(u"Законот"); }));
    // The notice: its own title and no demand.
    print.notice = true;
    letter = texts(books::overviewReport(QStringLiteral("frxRopomena"), openitems->QMFtemp1, *reps, {}, print, db(),
                                         session));
    EXPECT_TRUE(letter.contains(QStringLiteral("Известување за заостанат долг")));
    EXPECT_FALSE(letter.contains(QStringLiteral("Опомена за плаќање на заостанат долг")));
    EXPECT_FALSE(std::any_of(letter.begin(), letter.end(), [](const QString& t) { return t.contains(u"Законот"); }));
}

TEST_F(PartnerLettersTest, AgeingBandsWorkbooksAndSums)
{
    invoice(5, "1200", QDate(2026, 1, 15), 1234.50, "Ф-15");    // due in 15 days
    invoice(5, "1200", QDate(2025, 12, 31), 100, "Ф-0");        // due on the state date
    invoice(5, "1200", QDate(2024, 11, 26), 80, "Ф-400");       // 400 days overdue
    invoice(7, "1200", QDate(2025, 12, 1), 1234.50, "Ф-30");    // 30 days overdue
    invoice(7, "1200", QDate(2026, 2, 14), 45, "Ф-45");         // due in 45 days
    invoice(7, "1200", QDate(2026, 1, 25), 25, "Ф-25");         // due in 25 days
    invoice(8, "1200", QDate(2026, 6, 1), 6150, "Ф-EUR");
    invoice(9, "1200", QDate(2025, 12, 1), 1000, "Ф-9");
    invoice(9, "2200", QDate(2025, 12, 1), 400, "ВФ-9");

    const PageChoices c = allPartners(QStringLiteral("31-12-25"));
    books::maturityRows(*openitems, session, c);
    QStringList bands;
    data::MemTable& m = openitems->Misp3;
    for (m.first(); !m.eof(); m.next()) {
        QStringList held;
        for (const char* f : {"dosp1", "dosp2", "dosp3", "dosp4", "dosp5", "dosp6", "dosp7", "ndosp0", "ndosp1",
                              "ndosp2", "ndosp3", "ndosp4", "ndosp6", "ndosp7"})
            if (data::F(m, f)->asCurrency() != core::Currency())
                held << QStringLiteral("%1=%2").arg(QLatin1String(f), data::F(m, f)->asCurrency().toString(2));
        bands << data::F(m, "faktura")->asString() + u' ' + held.join(u' ');
    }
    bands.sort();
    EXPECT_EQ(bands, (QStringList{"ВФ-9 dosp7=400.00 ndosp1=400.00",
                                  "Ф-0 dosp7=100.00 ndosp0=100.00",
                                  "Ф-15 dosp5=1234.50 ndosp0=1234.00",
                                  "Ф-25 dosp4=25.00 ndosp0=25.00",
                                  "Ф-30 dosp7=1234.00 ndosp1=1234.00",
                                  "Ф-400 dosp7=80.00 ndosp4=80.00 ndosp7=80.00",
                                  "Ф-45 dosp3=45.00 ndosp0=45.00",
                                  "Ф-9 dosp7=1000.00 ndosp1=1000.00",
                                  "Ф-EUR dosp1=6150.00 ndosp0=6150.00"}));

    // Per document: titles in row 2, a row per ageing row from row 3.
    office::SheetReader items = office::SheetReader::fromXlsx(books::dueItemsWorkbook(m));
    EXPECT_EQ(items.text(2, 4), QStringLiteral("Фактура"));
    EXPECT_EQ(items.text(2, 16), QStringLiteral("Надминат рок"));
    EXPECT_EQ(items.rowCount(), 11);

    goods::Dm1GoodsReports sums(db(), *dm1shell, *openitems);
    data::MemQuery& q = sums.Qmisp3;
    q.open();
    EXPECT_EQ(rows(q, {"kupdob", "firma", "iznosfak"}),
              (QStringList{"1200|5|1414.50", "1200|7|1304.50", "1200|8|6150.00", "1200|9|1000.00", "2200|9|400.00"}));

    office::SheetReader overdue = office::SheetReader::fromXlsx(books::overdueCumulativeWorkbook(q));
    EXPECT_EQ(overdue.text(2, 11), QStringLiteral("> 365д."));
    EXPECT_EQ(overdue.text(3, 1), QStringLiteral("5"));
    EXPECT_EQ(overdue.text(3, 10), QStringLiteral("0"));     // "90 - 365д."
    EXPECT_EQ(overdue.text(3, 11), QStringLiteral("80"));    // "> 365д."

    office::SheetReader cumulative = office::SheetReader::fromXlsx(books::dueCumulativeWorkbook(q));
    EXPECT_EQ(cumulative.text(2, 12), QStringLiteral("Надминат рок"));
    EXPECT_EQ(cumulative.text(7, 5), QStringLiteral("-1"));   // the payable side's d/o

    const QString second = books::secondFormatWorkbook(q, false, books::fixedEurRate());
    office::SheetReader two = office::SheetReader::fromXlsx(second);
    EXPECT_EQ(two.text(2, 5), QStringLiteral("За 20 д."));
    EXPECT_EQ(two.text(2, 6), QStringLiteral("За 30 д."));
    EXPECT_EQ(two.text(2, 8), QStringLiteral("Износ ЕУР"));
    EXPECT_EQ(two.number(4, 5), 25);      // partner 7: 25 days
    EXPECT_EQ(two.number(4, 6), 45);      // and 45 days
    EXPECT_EQ(two.number(5, 8), 100);     // 6,150.00 at 61.5
    office::SheetReader foreign = office::SheetReader::fromXlsx(books::secondFormatWorkbook(q, true, books::fixedEurRate()));
    EXPECT_EQ(foreign.text(2, 8), QStringLiteral("EUR"));
    EXPECT_TRUE(foreign.isEmpty(5, 8));

    // The sums per side and the total of both.
    books::OverviewPrint print{QStringLiteral("состојба до 31-12-25"), QStringLiteral("Денарски дел")};
    const QStringList page = texts(books::overviewReport(QStringLiteral("frxRdosp2"), q, *reps, {}, print, db(), session));
    EXPECT_TRUE(page.contains(QStringLiteral("Тотал")));
    EXPECT_TRUE(page.contains(QStringLiteral("9.469,00")));   // receivables 9,869 less payables 400
    q.close();
    books::maturityRows(*openitems, session, [&] {
        PageChoices nine = c;
        nine.onePartner = true;
        nine.currentPartner = 9;
        return nine;
    }());
    q.open();
    const QStringList ninePage =
        texts(books::overviewReport(QStringLiteral("frxRdosp2"), q, *reps, {}, print, db(), session));
    EXPECT_TRUE(ninePage.contains(QStringLiteral("600,00")));
}

TEST_F(PartnerLettersTest, TimeBarredItemsDatedByTheirFirstBooking)
{
    const QDate opening(2025, 1, 1);
    linked(5, "1200", opening, 1000, QStringLiteral("Ф-77"));
    linked(5, "1200", QDate(2024, 3, 10), 1000, QStringLiteral("Ф-77"));
    // Carried into 2024 as well: its 2024 line is an opening entry.
    linked(7, "1200", opening, 300, QStringLiteral("Ф-78"));
    linked(7, "1200", QDate(2024, 1, 1), 300, QStringLiteral("Ф-78"));
    linked(7, "1200", QDate(2023, 5, 5), 300, QStringLiteral("Ф-78"));
    // A long text found by its first 10 characters.
    linked(7, "1200", opening, 50, QStringLiteral("IF-2024-0012 стар"));
    linked(7, "1200", QDate(2022, 7, 1), 50, QStringLiteral("IF-2024-0012"));
    linked(8, "1200", opening, 0.30, QStringLiteral("Ф-Н"));             // nothing in whole units
    linked(9, "1200", opening, 500, QStringLiteral("Ф-99"));             // never found
    linked(9, "1200", QDate(2025, 2, 1), 700, QStringLiteral("Ф-100"));  // this year's
    linked(5, "2200", opening, 400, QStringLiteral("ВФ-1"));             // a payable carried over

    auto run = [&](const QDate& today) {
        openitems->today = [today] { return today; };
        books::timeBarredRows(*openitems, *books, session, allPartners(QStringLiteral("31-12-25")));
        return rows(openitems->Misp4, {"firma", "faktura", "datafak", "koef", "iznosfak", "dosp1", "dosp2", "dosp3",
                                       "dosp4", "dosp5"});
    };
    EXPECT_EQ(run(QDate(2025, 6, 30)),
              (QStringList{"5|Ф-77|10-03-2024|1|1000.00|0.00|0.00|0.00|1000.00|0.00",
                           "5|ВФ-1|01-01-2025|-1|400.00|0.00|0.00|0.00|0.00|400.00",
                           "7|Ф-78|05-05-2023|1|300.00|0.00|0.00|300.00|0.00|0.00",
                           "7|IF-2024-0012 стар|01-07-2022|1|50.00|0.00|50.00|0.00|0.00|0.00",
                           "9|Ф-99|01-01-2025|1|500.00|0.00|0.00|0.00|0.00|500.00"}));
    const QStringList later = run(QDate(2026, 2, 1));
    EXPECT_EQ(later.value(0), QStringLiteral("5|Ф-77|10-03-2024|1|1000.00|0.00|0.00|1000.00|0.00|0.00"));
    EXPECT_EQ(books::timeBarredTitles(2026).at(2), QStringLiteral("-2 години (2024)"));
    EXPECT_EQ(books::timeBarredTitles(2025).at(3), QStringLiteral("Лани (2024)"));

    // Per partner: receivables less payables.
    books->QMMisp4.close();
    books->QMMisp4.open();
    EXPECT_EQ(rows(books->QMMisp4, {"firma", "iznosfak"}).value(0), QStringLiteral("5|600.00"));
    books->QMMisp4.close();
}

} // namespace
} // namespace kovra::test
