// The receivables and payables overviews of the page "120-220": the
// cumulative review and the reconciliation letters from the partner
// balances, the open items with their maturity colours and overpayments,
// the arrears workbook from its template, the page's date boxes, and the
// two helpers the window's other pages use.

#include "overviews_fixture.h"

#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "report/prepared.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using books::PageChoices;

// Receivables count as debit less credit and payables as credit less debit, one row to a partner
// and currency. Partner 7 has 10000 - 4000 = 6000 on the 12 side and 3000 on the 22 side, and
// saldo12 is the first less the second, 3000. The amounts after the date are debit, then credit.
TEST_F(OverviewsTest, CumulativeReviewFoldsEachPartnerAndCurrency)
{
    const QDate d(2025, 3, 1);
    gline(5, "2200", d, 0, 100, "Ф-1");                 // a supplier with a credit balance
    gline(7, "1200", d, 10000, 0, "Ф-2");
    gline(7, "1200", d.addDays(5), 0, 4000, "Уплата");
    gline(7, "2200", d, 0, 3000, "Ф-3");
    gline(7, "1300", d, 500, 0, "Друго");              // not a 12 or 22 account
    gline(8, "1200", d, 50, 0, "Ф-4");                 // both totals 0
    gline(8, "1200", d, 0, 50, "Уплата");
    gline(9, "1200", QDate(2025, 7, 2), 900, 0, "Ф-5");   // after the state date

    // The result is the number of rows kept: partners 5 and 7. Partner 8, with nothing open on
    // either side, and partner 9, whose single line is too late, would each raise it by one.
    EXPECT_EQ(books::cumulativeReview(*openitems, session, allPartners()), 2);
    // In the denar part the currency field stays empty. A supplier's credit balance makes saldo12
    // negative: 0 - 100 = -100.
    EXPECT_EQ(rows(openitems->QMQftsum1, {"firma", "svaluta", "saldo120", "saldo220", "saldo12"}),
              (QStringList{"5||0.00|100.00|-100.00", "7||6000.00|3000.00|3000.00"}));

    // Without "12#,22#" the other receivable account of the pairs counts too.
    PageChoices all = allPartners();
    // The 500 on account 1300 now joins partner 7's receivables, 6000 + 500 = 6500. Partner 5 has
    // no such line and stays as it was.
    all.only12And22 = false;
    books::cumulativeReview(*openitems, session, all);
    EXPECT_EQ(rows(openitems->QMQftsum1, {"firma", "saldo120"}), (QStringList{"5|0.00", "7|6500.00"}));

    // The list with its totals.
    books::cumulativeReview(*openitems, session, allPartners());
    // The review is run again first because QMQftsum1 still held the wider selection, whose 6500
    // would have gone into the printed list and its totals.
    books::OverviewPrint print{QStringLiteral("состојба до 30-06-25"), QStringLiteral("Денарски дел")};
    const QStringList page =
        texts(books::overviewReport(QStringLiteral("frxRQMQftsum1"), openitems->QMQftsum1, *reps, {}, print, db(), session));
    EXPECT_TRUE(page.contains(QStringLiteral("Преглед на состојба по фирми")));
    EXPECT_TRUE(page.contains(QStringLiteral("Алфа ДОО")));
    EXPECT_TRUE(page.contains(QStringLiteral("6.000,00")));
    EXPECT_TRUE(page.contains(QStringLiteral("-100,00")));
    // The two partners' differences added up: -100 + 3000 = 2900.
    EXPECT_TRUE(page.contains(QStringLiteral("2.900,00")));   // total "Салдо 12-22"
}

// The balances here come from the currency amounts, the last two arguments of gline, and not from
// the denar ones. Both lines sit on one account of one partner, yet 100 EUR and 90 USD must not be
// added together.
TEST_F(OverviewsTest, CurrencyPartGivesEachCurrencyItsRow)
{
    const QDate d(2025, 3, 1);
    gline(7, "1210", d, 6150, 0, "Ф-1", "EUR", 100, 0);
    gline(7, "1210", d, 5600, 0, "Ф-2", "USD", 90, 0);
    PageChoices c = allPartners();
    c.currencyPart = true;
    books::cumulativeReview(*openitems, session, c);
    EXPECT_EQ(rows(openitems->QMQftsum1, {"firma", "svaluta", "saldo120"}),
              (QStringList{"7|EUR|100.00", "7|USD|90.00"}));
}

// A partner whose lines cancel out still gets a letter confirming zero balances, unless the last
// argument asks for open balances alone. Partner 8, with 50 booked and 50 paid, is the one that
// tells the two runs apart.
TEST_F(OverviewsTest, ReconciliationLettersForEveryPartnerUnlessOnlyWithBalances)
{
    const QDate d(2025, 3, 1);
    gline(7, "1200", d, 10000, 0, "Ф-2");
    gline(7, "1200", d, 0, 4000, "Уплата");
    gline(7, "2200", d, 0, 3000, "Ф-3");
    gline(8, "1200", d, 50, 0, "Ф-4");
    gline(8, "1200", d, 0, 50, "Уплата");

    EXPECT_EQ(books::reconciliationRows(*openitems, session, allPartners(), false), 2);
    // The denar rows carry "ден" as their currency here, where the cumulative review leaves that
    // field empty, because the letter prints it beside the amounts.
    EXPECT_EQ(rows(openitems->QMFtemp1, {"firma", "svaluta", "saldo120", "saldo220"}),
              (QStringList{"7|ден|6000.00|3000.00", "8|ден|0.00|0.00"}));
    // This second run also prepares the letter below: it leaves partner 7 alone in QMFtemp1, which
    // is why one page is expected.
    EXPECT_EQ(books::reconciliationRows(*openitems, session, allPartners(), true), 1);

    books::OverviewPrint print{QStringLiteral("1200"), QStringLiteral("2200")};
    // The flag stays false for the English letter too, so the partner's name in Latin letters
    // there does not depend on it.
    print.translate = false;
    const report::PreparedReport letter =
        books::overviewReport(QStringLiteral("frxRusoglas"), openitems->QMFtemp1, *reps, {}, print, db(), session);
    ASSERT_EQ(letter.pageCount(), 1);
    const QStringList page = texts(letter);
    // The two texts of OverviewPrint, here the account numbers, stand in front of the wording of
    // the receivable and of the payable line.
    EXPECT_TRUE(page.contains(QStringLiteral("1200 Наши побарувања =")));
    EXPECT_TRUE(page.contains(QStringLiteral("2200 Ваши побарувања =")));
    EXPECT_TRUE(page.contains(QStringLiteral("6.000,00")));
    EXPECT_TRUE(page.contains(QStringLiteral("3.000,00")));
    // The count takes texts that are exactly "ден", so the word inside a longer text would not be
    // counted.
    EXPECT_EQ(page.count(QStringLiteral("ден")), 2);
    EXPECT_TRUE(page.contains(QStringLiteral("Бета ДООЕЛ")));

    // The English letter: the partner in Latin letters, the client's
    // foreign-language name and address.
    db().exec(QStringLiteral("update clients set ime2='Client Ltd', mesto2='Skopje', adresa2='Main street 1' "
                             "where knig=1 and client=1"));
    gline(7, "1210", d, 6150, 0, "Ф-1", "EUR", 100, 0);
    PageChoices c = allPartners();
    c.currencyPart = true;
    // The rows must be built anew for the currency part, since the table still holds the denar row
    // of the first letter. The EUR line just added is partner 7's one currency balance.
    books::reconciliationRows(*openitems, session, c, true);
    print.opis1 = QStringLiteral("1210");
    print.opis2 = QStringLiteral("2210");
    const QStringList english = texts(
        books::overviewReport(QStringLiteral("frxRusoglas2"), openitems->QMFtemp1, *reps, {}, print, db(), session));
    EXPECT_TRUE(english.contains(QStringLiteral("Client Ltd")));
    EXPECT_TRUE(english.contains(QStringLiteral("address: Main street 1")));
    EXPECT_TRUE(english.contains(QStringLiteral("1210 our receivables =")));
    EXPECT_TRUE(english.contains(QStringLiteral("BETA DOOEL")));
    EXPECT_TRUE(english.contains(QStringLiteral("EUR")));
}

// The ages lie on both sides of each limit: green starts at 2 days, blue at 30, magenta at 60 and
// red at 90, with black below 2. The colour is checked twice, from the function itself and on the
// printed date.
TEST_F(OverviewsTest, OpenItemsColourTheMaturityDateByItsAge)
{
    struct Case {
        int days;
        QColor colour;
    };
    const std::vector<Case> cases = {{1, Qt::black},           {2, QColor(0, 128, 0)},  {29, QColor(0, 128, 0)},
                                     {30, Qt::blue},           {59, Qt::blue},          {60, QColor(255, 0, 255)},
                                     {89, QColor(255, 0, 255)}, {90, Qt::red}};
    // The scratch table is filled by hand instead of by openItems, so that the rows differ in age
    // and invoice text alone.
    data::MemTable& t = openitems->MFtemp;
    t.emptyTable();
    for (const Case& c : cases) {
        EXPECT_EQ(books::maturityColour(c.days), c.colour) << c.days;
        t.append();
        data::F(t, "firma")->setAsInteger(5);
        data::F(t, "fir_ime")->setAsString(QStringLiteral("Алфа ДОО"));
        data::F(t, "faktura120")->setAsString(QStringLiteral("Ф-%1").arg(c.days));
        data::F(t, "saldo120")->setAsCurrency(core::Currency::fromDouble(100));
        // The dates count back from OverviewToday, so an item has the age listed for it only while
        // the report reckons from that same day.
        data::F(t, "data1")->setAsDate(OverviewToday.addDays(-c.days));
        t.post();
    }
    // Reopening makes the query take in the rows just posted to MFtemp. A result opened earlier
    // would not show them.
    openitems->QMFtemp1.close();
    openitems->QMFtemp1.open();
    const report::PreparedReport r =
        books::overviewReport(QStringLiteral("frxRotvoreni"), openitems->QMFtemp1, *reps, {}, {}, db(), session);
    // The search below looks at the first page alone, so a second page would hide some of the
    // dates from it.
    ASSERT_EQ(r.pageCount(), 1);
    const report::PreparedPage& page = r.pages[0];
    for (const Case& c : cases) {
        const QString due = OverviewToday.addDays(-c.days).toString(QStringLiteral("dd-MM-yy"));
        // The colour is compared only where the date is found. Without this flag a date missing
        // from the page would pass unnoticed.
        bool found = false;
        for (const report::PreparedItem& item : page.items)
            if (item.isText() && page.textOf(item) == due) {
                found = true;
                EXPECT_EQ(QColor::fromRgba(r.styleOf(item).color), c.colour) << c.days;
            }
        EXPECT_TRUE(found) << c.days;
    }
    const QStringList text = texts(r);
    EXPECT_TRUE(text.contains(QStringLiteral("Преглед на отворени ставки")));
    // Eight items of 100 make 800. With a single partner the partner's total and the list's total
    // are the same figure.
    EXPECT_TRUE(text.contains(QStringLiteral("800,00")));   // the partner's and the list's totals
    EXPECT_EQ(text.count(QStringLiteral("Вкупно купувачи")), 2);
}

// The payment of 400 reduces the invoice of 1000 to 600, and "ост" in del1 marks the remainder of
// a partly paid item. A payment with no invoice to set it against becomes a row of its own with a
// negative balance, a fixed text in place of the invoice number and an empty del1.
TEST_F(OverviewsTest, OpenItemsOfTheEngineWithAnOverpaymentAsANegativeItem)
{
    gline(5, "1200", QDate(2025, 2, 1), 1000, 0, "Ф-10");
    gline(5, "1200", QDate(2025, 3, 1), 0, 400, "Уплата");
    gline(7, "1200", QDate(2025, 3, 1), 0, 250, "Аванс");   // paid with no invoice
    books::openItems(*openitems, session, allPartners());
    EXPECT_EQ(rows(openitems->QMFtemp1, {"firma", "faktura120", "saldo120", "del1"}),
              (QStringList{"5|Ф-10|600.00|ост", "7|Преплата/Аванс|-250.00|"}));
}

// A partner gets in either by the number of its items, whatever their age and sum, or by an old
// enough oldest item together with a large enough sum. Partner 5 enters by the first way with
// items of 1 to 3 days. Partner 7 enters by the second, with 150 + 151 = 301. Partner 8 is old
// enough but its 200 does not exceed 200, and partner 9 has the sum but not the age.
TEST_F(OverviewsTest, ArrearsWorkbookListsPartnersByCountOrByAgeAndSum)
{
    QTemporaryDir dir;
    office::Workbook blank;
    // This text is looked for in the result, which shows that the template's own cells survive the
    // filling.
    blank.sheet(1).setValue(1, 1, QStringLiteral("Заостанати побарувања"));
    const QString tmpl = dir.filePath(QStringLiteral("zaostanati.xlsx"));
    blank.saveAs(tmpl);

    struct Item {
        int firma;
        const char* faktura;
        int daysPast;
        double saldo;
    };
    const std::vector<Item> items = {
        {5, "0012/25", 3, 10},   {5, "0013/25", 2, 10},   {5, "0014/25", 1, 10},   // three: always
        {7, "101", 100, 150},    {7, "102", 20, 151},                             // oldest 100 days, 301
        {8, "201", 100, 100},    {8, "202", 20, 100},                             // sum only 200
        {9, "301", 85, 1000},    {9, "302", 20, 1000},                            // not old enough
    };
    data::MemTable& t = openitems->MFtemp;
    t.emptyTable();
    for (const Item& i : items) {
        t.append();
        data::F(t, "firma")->setAsInteger(i.firma);
        data::F(t, "zbirno")->setAsString(QString::number(i.firma));
        data::F(t, "fir_ime")->setAsString(QStringLiteral("Фирма %1").arg(i.firma));
        data::F(t, "fir_mesto")->setAsString(QStringLiteral("Скопје"));
        data::F(t, "faktura120")->setAsString(QLatin1String(i.faktura));
        data::F(t, "saldo120")->setAsCurrency(core::Currency::fromDouble(i.saldo));
        data::F(t, "data1")->setAsDate(OverviewToday.addDays(-i.daysPast));
        t.post();
    }
    openitems->QMFtemp1.close();
    openitems->QMFtemp1.open();
    // The callback gives the contact lines of a partner. The empty middle entry for partner 7 must
    // not leave a blank line in its cell, and an empty list is a valid answer for the others.
    auto contact = [](int firma) { return firma == 7 ? QStringList{QStringLiteral("Петар"), QString(), QStringLiteral("a@b.mk")} : QStringList(); };
    const std::optional<QString> path = books::arrearsWorkbook(openitems->QMFtemp1, tmpl, 3, 200, contact);
    ASSERT_TRUE(path);
    const office::SheetReader sheet = office::SheetReader::fromXlsx(*path);
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("Заостанати побарувања"));
    // The rows begin at 4 and a partner takes two of them, so partner 7 stands in row 6 and a
    // third partner would have started in row 8.
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("1"));
    EXPECT_EQ(sheet.text(4, 2), QStringLiteral("5"));
    // The items of a partner share one cell, separated by a line feed followed by a carriage
    // return, in that order.
    EXPECT_EQ(sheet.text(4, 4), QStringLiteral("0012/25\n\r0013/25\n\r0014/25"));
    EXPECT_EQ(sheet.text(4, 7), QStringLiteral("30"));
    EXPECT_EQ(sheet.text(6, 2), QStringLiteral("7"));
    EXPECT_EQ(sheet.text(6, 3), QStringLiteral("Фирма 7\n\rСкопје\n\rПетар\n\ra@b.mk"));
    EXPECT_EQ(sheet.text(6, 6), QStringLiteral("150.00\n\r151.00"));
    // The sum is written without decimals, while the single balances beside it keep two.
    EXPECT_EQ(sheet.text(6, 7), QStringLiteral("301"));
    // Row 8 is where the next partner would go, so its being empty shows that neither partner 8
    // nor partner 9 was listed.
    EXPECT_TRUE(sheet.isEmpty(8, 2));

    // Without its template the workbook is left out, silently.
    EXPECT_FALSE(books::arrearsWorkbook(openitems->QMFtemp1, dir.filePath(QStringLiteral("none.xlsx")), 3, 200, {}));
}

TEST_F(OverviewsTest, DateBoxesAndNumberBoxes)
{
    EXPECT_EQ(books::requireDateBox(QStringLiteral("31-12-25"), QStringLiteral("Состојба до")), QDate(2025, 12, 31));
    // A box with nothing but the separators of its mask counts as left empty and gives no date,
    // which is not an error for an optional box.
    EXPECT_EQ(books::readDateBox(QStringLiteral("  -  -  "), QStringLiteral("Фактури  до")), std::nullopt);
    // A month that does not exist, a day that its month does not have and letters are all refused.
    // None of them is moved to a neighbouring valid date.
    for (const char* bad : {"31-13-25", "30-02-25", "ab-cd-ef"})
        EXPECT_THROW(books::requireDateBox(QLatin1String(bad), QStringLiteral("Состојба до")), books::OverviewInputError)
            << bad;
    EXPECT_THROW(books::readWholeNumber(QStringLiteral("3,5"), QStringLiteral("Постари од")), books::OverviewInputError);
    // A bad date refuses the run before the scratch rows are touched.
    openitems->MFtemp.append();
    openitems->MFtemp.post();
    EXPECT_THROW(books::cumulativeReview(*openitems, session, allPartners(QStringLiteral("31-13-25"))),
                 books::OverviewInputError);
    // The row posted above is still there, so the date is read before the table is emptied. With
    // the opposite order a typing mistake would cost the user the previous result.
    EXPECT_EQ(openitems->MFtemp.recordCount(), 1);
}

TEST_F(OverviewsTest, InvoiceNumberOfADescriptionAndCreditsOfAccountPatterns)
{
    // The number is found after differently spelled invoice words, in Cyrillic and in Latin
    // letters, and keeps its slash or dash.
    const std::vector<std::pair<QString, QString>> numbers = {
        {QStringLiteral("Фактура бр. 123/24"), QStringLiteral("123/24")},
        {QStringLiteral("Авансна ф-ра 15"), QStringLiteral("15")},
        {QStringLiteral("fakt. 77"), QStringLiteral("77")},
        {QStringLiteral("Ф.РА 9-2025"), QStringLiteral("9-2025")},
    };
    for (const auto& [text, number] : numbers)
        EXPECT_EQ(books::Izdvoj_fra(text), number) << text.toStdString();

    const QDate march(2025, 3, 10);
    gline(0, "2200", march, 0, 1000);
    gline(0, "2201", march, 0, 500);
    gline(0, "2400", march, 0, 300);
    gline(0, "24001", march, 0, 200);
    gline(0, "2200", QDate(2025, 4, 1), 0, 7000);   // another month
    gline(0, "2200", QDate(2024, 3, 5), 0, 40);     // the year before
    // The patterns stand at places 0 and 3 with empty ones between. An empty pattern must neither
    // end the list, which would lose the 300 of 2400, nor match every account, which would bring
    // in the 200 of 24001.
    QStringList kon(20);
    kon[0] = QStringLiteral("220");
    kon[3] = QStringLiteral("2400");
    // "220" takes in 2200 and 2201 as a prefix, while "2400" matches that account alone: 1000 +
    // 500 + 300 = 1800. The last two arguments are the years back and the month, so April's 7000
    // stays out, and one year back leaves the 40.
    EXPECT_EQ(books::pobaruva_za_del_od_konto(db(), session, kon, 0, 3), 1800);
    EXPECT_EQ(books::pobaruva_za_del_od_konto(db(), session, kon, 1, 3), 40);
}

} // namespace
} // namespace kovra::test
