// The in/out list, the inventory list and the opening/in/out list of a
// warehouse: their rows, prints and workbooks.

#include "core/formats.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports/stocklists.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"
#include "support/ui_harness.h"

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Checks the stock lists at three levels: the rows that fillStockList and fillOpeningList leave in
// goods.Mvlezizlez, the printed preview, and the workbook read back cell by cell. Tests of the
// rows need just a filter; tests of the prints first call window(), which builds the
// material-records window with its two pages, and then set boxes and click buttons. The preview
// form is reached through the global ledger::f_reps, so window() sets it and TearDown() clears it.
// The same fixture amounts, above all X1 with 5 pieces worth 61.728, recur at each level.
class StockListsTest : public StockReportsTest {
protected:
    void TearDown() override
    {
        // The window goes first, while the preview form and the UI scope it was built under still
        // exist.
        w.reset();
        // Cleared before the form is freed, so the global never points to a deleted object.
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        // The base comes last because the objects released above were built on its data modules
        // and shell.
        StockReportsTest::TearDown();
    }
    StockListFilter filter(const char* mag, QDate d1, QDate d2)
    {
        StockListFilter f;
        f.mag = QLatin1String(mag);
        f.d1 = d1;
        f.d2 = d2;
        // The texts must match the dates: the fill goes by d1 and d2, while titles show me1 and
        // me2, as in "01-01-2025 31-12-2025".
        f.me1 = core::dateText(d1);
        f.me2 = core::dateText(d2);
        return f;
    }
    StockListFilter year(const char* mag) { return filter(mag, QDate(2025, 1, 1), QDate(2025, 12, 31)); }
    // "itemno field..." per row of the list.
    QStringList rows(std::initializer_list<const char*> fields)
    {
        QStringList out;
        data::MemTable& t = goods.Mvlezizlez;
        // Rows are taken in table order, so the expected lists check the sorting too.
        for (t.first(); !t.eof(); t.next()) {
            // The item number has to come first, since the opening test picks rows by their first
            // word.
            QString row = F(t, "itemno")->asString();
            for (const char* f : fields)
                row += u' ' + F(t, f)->asCurrency().toString(4);
            out << row;
        }
        return out;
    }
    // Opening value + debit - credit = closing value on every row.
    void expectValuesAddUp()
    {
        // For W1 below this is 1000 + 550 - 400 = 1150. An empty table would pass unnoticed, so
        // the callers compare the rows first.
        data::MemTable& t = goods.Mvlezizlez;
        for (t.first(); !t.eof(); t.next())
            EXPECT_EQ(F(t, "kdolguva0")->asCurrency() + F(t, "dolguva")->asCurrency() - F(t, "pobaruva")->asCurrency(),
                      F(t, "saldo")->asCurrency())
                << F(t, "itemno")->asString().toStdString();
    }
    void window()
    {
        // Gives each warehouse a name, so that titles can be checked as "A Магацин A". It runs
        // before Qmag is opened below, so the query reads the new names.
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
        uiScope = std::make_unique<test::UiScope>();
        reps = std::make_unique<ledger::Tf_reps>();
        // Set before the window is built, so that a print finds this form.
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        reviews = new StockReviewsPage(*w, dm, goods, reports, shell);
        // The card page takes the review page, whose period and option boxes steer its prints, so
        // that one has to exist first.
        page = new StockCardPage(*w, *reviews, goods, reports, shell);
        reviews->ME1->setText(QStringLiteral("01-01-2025"));
        reviews->ME2->setText(QStringLiteral("31-12-2025"));
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
        // The prints work on the warehouse that is current in Qmag.
        ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QStringLiteral("A")));
    }
    QString previewText()
    {
        // Covers the first page only. Without a preview it gives an empty text, so a check for a
        // title fails instead of following a null pointer.
        return reps->lastPreview() ? reps->lastPreview()->report().pageText(0).join(u'\n') : QString();
    }
    static bool printed(const QString& text, const char* amount)
    {
        // Accepts the amount with either decimal sign. The "#" holds the place of the point during
        // the swap: "123.46" becomes "123#46", then "123,46". Without it, points and commas would
        // end up as the same sign.
        QString other = QString::fromLatin1(amount);
        other.replace(u'.', u'#').replace(u',', u'.').replace(u'#', u',');
        return text.contains(QLatin1String(amount)) || text.contains(other);
    }

    // Declared before matfin, which is constructed from it; members are built in the order of
    // their declaration.
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    // Null until window() runs, so a test that skips window() must not use the pages.
    StockReviewsPage* reviews = nullptr;
    StockCardPage* page = nullptr;
};

TEST_F(StockListsTest, InOutListRowsFollowTheFilters)
{
    struct Case {
        const char* name;
        StockListFilter f;
        QStringList expected;   // itemno kvlez kizlez ksaldo cena dolguva pobaruva saldo
    };
    StockListFilter noZero = year("A");
    // Z1, with 2 in and 2 out, is the one row this drops; the negative N1 stays.
    noZero.zero = false;
    StockListFilter services = year("A");
    services.services = true;
    // X1's 5 out of A are 3 issued plus the 2 carried to B. In B the same transfer shows as 2 in,
    // valued 2 x 12.3456 = 24.6912.
    const Case cases[] = {
        {"the year of A",
         year("A"),
         {"X1 10.0000 5.0000 5.0000 12.3456 123.4560 61.7280 61.7280", "Z1 2.0000 2.0000 0.0000 0.0000 8.0000 8.0000 0.0000",
          "N1 0.0000 1.0000 -1.0000 6.0000 0.0000 6.0000 -6.0000"}},
        {"balance 0 left out without \"0\"",
         noZero,
         {"X1 10.0000 5.0000 5.0000 12.3456 123.4560 61.7280 61.7280", "N1 0.0000 1.0000 -1.0000 6.0000 0.0000 6.0000 -6.0000"}},
        {"services with \"Услуги\"",
         services,
         {"X1 10.0000 5.0000 5.0000 12.3456 123.4560 61.7280 61.7280", "S1 1.0000 0.0000 1.0000 70.0000 70.0000 0.0000 70.0000",
          "Z1 2.0000 2.0000 0.0000 0.0000 8.0000 8.0000 0.0000", "N1 0.0000 1.0000 -1.0000 6.0000 0.0000 6.0000 -6.0000"}},
        {"a transfer is the receiving warehouse's intake",
         year("B"),
         {"X1 2.0000 0.0000 2.0000 12.3456 24.6912 0.0000 24.6912"}},
        {"an empty period", filter("A", QDate(2025, 6, 1), QDate(2025, 6, 30)), {}},
    };
    for (const Case& k : cases) {
        // The empty period runs after a case that left a row, so it also shows that a fill clears
        // what the previous one wrote.
        fillStockList(reports, goods.Mvlezizlez, session(), k.f);
        EXPECT_EQ(rows({"kvlez", "kizlez", "ksaldo", "cena", "dolguva", "pobaruva", "saldo"}), k.expected) << k.name;
    }
}

TEST_F(StockListsTest, InOutAndInventoryPrints)
{
    window();
    page->Button13Click();
    // Has to be read again after each click, as the text is a copy of the preview at that moment.
    QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Влез - излез за магацин")));
    EXPECT_TRUE(text.contains(QStringLiteral("A Магацин A")));
    EXPECT_TRUE(text.contains(QStringLiteral("Меѓузбир:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Вкупно:")));
    // G1's subtotal is X1's row; the total sums X1, Z1 and N1: 131.46,
    // 75.73, 55.73.
    for (const char* amount : {"12.3456", "123.46", "61.73", "131.46", "75.73", "55.73"})
        EXPECT_TRUE(printed(text, amount)) << amount;

    struct Case {
        bool withQuantities;
        bool balanceShown;
    };
    // Turns the same button's print from the in/out list into the inventory list.
    reviews->CheckBox32->setChecked(true);
    for (const Case k : {Case{false, false}, Case{true, true}}) {
        reviews->CheckBox33->setChecked(k.withQuantities);
        page->Button13Click();
        text = previewText();
        EXPECT_TRUE(text.contains(QStringLiteral("П О П И С Н А    Л  И С Т А")));
        EXPECT_TRUE(text.contains(QStringLiteral("на дата 31-12-2025")));
        EXPECT_TRUE(text.contains(QStringLiteral("Попишана количина")));
        EXPECT_TRUE(text.contains(QStringLiteral("Пописна комисија:")));
        // N1 stands at -1, so "-1.00" appears only when the balances are printed; otherwise the
        // quantity is left for the counters to fill in.
        EXPECT_EQ(printed(text, "-1.00"), k.balanceShown) << k.withQuantities;
    }

    // Nothing moved: a header-only list.
    reviews->CheckBox32->setChecked(false);
    reviews->ME1->setText(QStringLiteral("01-06-2025"));
    reviews->ME2->setText(QStringLiteral("30-06-2025"));
    page->Button13Click();
    text = previewText();
    // With box 32 cleared the in/out title is back, which shows that the text is not that of the
    // last inventory.
    EXPECT_TRUE(text.contains(QStringLiteral("Влез - излез за магацин")));
    EXPECT_FALSE(text.contains(QStringLiteral("Артикал X1")));
}

TEST_F(StockListsTest, InOutAndInventoryWorkbooks)
{
    // One fill serves both workbooks below; the filter handed to the writer then decides layout
    // and titles, not which rows there are.
    fillStockList(reports, goods.Mvlezizlez, session(), year("A"));
    const auto same = [](const QString& t) { return t; };

    // Inventory: quantity, price and their product as a formula.
    StockListFilter inventory = year("A");
    // The kind stays InOut; this flag alone changes the title, the date line and the columns
    // filled.
    inventory.inventory = true;
    office::Workbook book;
    writeStockListSheet(book.sheet(1), goods.Mvlezizlez, StockListKind::InOut, inventory, QStringLiteral("A Магацин A"),
                        same);
    office::Sheet& s = book.sheet(1);
    EXPECT_EQ(s.value(1, 2).toString(), QStringLiteral("ПОПИСНА ЛИСТА за магацин A Магацин A"));
    // An inventory is taken at a date, so only the end of the period appears.
    EXPECT_EQ(s.value(2, 2).toString(), QStringLiteral("31-12-2025"));
    EXPECT_FALSE(s.value(5, 1).isValid());
    EXPECT_EQ(s.value(6, 1).toString(), QStringLiteral("G1"));
    EXPECT_EQ(s.value(7, 1).toString(), QStringLiteral("X1"));
    EXPECT_DOUBLE_EQ(s.value(7, 6).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(s.value(7, 7).toDouble(), 12.3456);
    // The formula names its own row; for row 7 it gives 5 x 12.3456 = 61.728.
    EXPECT_EQ(s.value(7, 10).toString(), QStringLiteral("=F7*G7"));
    // Columns D and H belong to the in/out layout, which puts the quantity received in D, and stay
    // empty in an inventory.
    EXPECT_FALSE(s.value(7, 4).isValid());
    EXPECT_FALSE(s.value(7, 8).isValid());

    // In/out: the value balance in J, read back from the file.
    test::RecordingDesktop desktop;
    // Put in place before the workbook is made, and declared after desktop so that it is destroyed
    // first.
    office::ScopedDesktop scoped(desktop);
    const QString path = stockListWorkbook(goods.Mvlezizlez, StockListKind::InOut, year("A"),
                                           QStringLiteral("A Магацин A"), same, false);
    EXPECT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez.xlsx")));
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин A Магацин A"));
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("01-01-2025 31-12-2025"));
    EXPECT_EQ(sheet.text(4, 10), QStringLiteral("Салдо"));
    EXPECT_EQ(sheet.text(4, 13), QStringLiteral("Kg/1"));
    EXPECT_DOUBLE_EQ(sheet.number(7, 4), 10.0);
    EXPECT_DOUBLE_EQ(sheet.number(7, 5), 5.0);
    // Debit 123.456 less credit 61.728. The cell is read as a double, hence the small tolerance.
    EXPECT_NEAR(sheet.number(7, 10), 61.728, 1e-9);
    EXPECT_EQ(sheet.text(9, 1), QStringLiteral("G2"));   // an empty row, then the next group

    // An empty list: rows 1 to 4 only.
    fillStockList(reports, goods.Mvlezizlez, session(), filter("A", QDate(2025, 6, 1), QDate(2025, 6, 30)));
    // Still passes the filter of the whole year: the sheet is empty because the table is, whatever
    // the filter says.
    const QString empty = stockListWorkbook(goods.Mvlezizlez, StockListKind::InOut, year("A"), QStringLiteral("A"), same,
                                            false);
    // No group, item or total row follows the headings.
    EXPECT_EQ(office::SheetReader::fromXlsx(empty).rowCount(), 4);
}

TEST_F(StockListsTest, OpeningRangesOfThePeriod)
{
    const OpeningRanges april = openingRanges(2025, QDate(2025, 4, 1), QDate(2025, 6, 30));
    EXPECT_EQ(april.open1, QDate(2025, 1, 1));
    // The opening runs from 1 January to the day before the period, so no day falls in both
    // ranges.
    EXPECT_EQ(april.open2, QDate(2025, 3, 31));
    EXPECT_EQ(april.move1, QDate(2025, 4, 1));
    const OpeningRanges january = openingRanges(2025, QDate(2025, 1, 1), QDate(2025, 3, 31));
    // A period from 1 January has no earlier day in the year. The opening then takes that single
    // day and the movements start on 2 January, which keeps the ranges apart.
    EXPECT_EQ(january.open2, QDate(2025, 1, 1));
    EXPECT_EQ(january.move1, QDate(2025, 1, 2));
    EXPECT_EQ(january.move2, QDate(2025, 3, 31));
}

TEST_F(StockListsTest, OpeningInOutListComputesTheOpeningAndTheClosingPrice)
{
    // The new items have no selling price, so a price in the list can come from their movements
    // alone.
    item("W1", "G1", 1, 0, "0", "0");
    item("V1", "G1", 1, 0, "0", "0");
    item("J1", "G1", 1, 0, "0", "0");
    item("M1", "G1", 1, 0, "0", "0");
    document(QStringLiteral("A"), QStringLiteral("prd"), 11, QDate(2025, 1, 1), {{"J1", "4", "10"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 12, QDate(2025, 2, 15),
             {{"W1", "10", "100"}, {"V1", "2", "100"}});
    // M1 is issued before anything is received, which gives it an opening of -3 in April.
    document(QStringLiteral("A"), QStringLiteral("isk"), 12, QDate(2025, 2, 16), {{"M1", "3", "10"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 13, QDate(2025, 4, 20), {{"V1", "3", "110"}});
    document(QStringLiteral("A"), QStringLiteral("isk"), 13, QDate(2025, 5, 10),
             {{"W1", "4", "100"}, {"V1", "5", "106"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 14, QDate(2025, 6, 1), {{"W1", "5", "110"}, {"M1", "5", "10"}});
    // Keeps the rows of the items under test, in table order; the fixture's other items are in the
    // list too.
    auto only = [](const QStringList& all, const QStringList& items) {
        QStringList out;
        for (const QString& r : all)
            if (items.contains(r.section(u' ', 0, 0)))
                out << r;
        return out;
    };
    const std::initializer_list<const char*> fields = {"kvlez0", "kvlez", "kizlez", "ksaldo", "cena",
                                                       "kdolguva0", "dolguva", "pobaruva", "saldo"};

    // April to June: the opening from the first quarter.
    fillOpeningList(reports, goods.Mvlezizlez, session(), filter("A", QDate(2025, 4, 1), QDate(2025, 6, 30)));
    // W1 closes with 10 + 5 - 4 = 11 pieces worth 1150, so its price is 1150 / 11 = 104.5455. V1
    // closes at 0, where no average of the balance exists, yet it still shows 106, which is 530 /
    // 5. X1 moved only in February, so all of it is opening.
    EXPECT_EQ(only(rows(fields), {"W1", "V1", "X1"}),
              (QStringList{"V1 2.0000 3.0000 5.0000 0.0000 106.0000 200.0000 330.0000 530.0000 0.0000",
                           "W1 10.0000 5.0000 4.0000 11.0000 104.5455 1000.0000 550.0000 400.0000 1150.0000",
                           "X1 5.0000 0.0000 0.0000 5.0000 12.3456 61.7280 0.0000 0.0000 61.7280"}));
    expectValuesAddUp();

    // From 1 January: that day's documents are the opening.
    fillOpeningList(reports, goods.Mvlezizlez, session(), filter("A", QDate(2025, 1, 1), QDate(2025, 3, 31)));
    // J1 came in on 1 January and counts as opening, not as intake. X1's February documents lie in
    // the period, so its opening is 0.
    EXPECT_EQ(only(rows(fields), {"J1", "X1"}),
              (QStringList{"J1 4.0000 0.0000 0.0000 4.0000 10.0000 40.0000 0.0000 0.0000 40.0000",
                           "X1 0.0000 10.0000 5.0000 5.0000 12.3456 0.0000 123.4560 61.7280 61.7280"}));
    expectValuesAddUp();

    // Without "-": a negative opening gives no opening row, only the period.
    StockListFilter noMinus = filter("A", QDate(2025, 4, 1), QDate(2025, 6, 30));
    // M1's opening of -3 is dropped, so it closes at the 5 received in June, worth 50, and not at
    // 2.
    noMinus.minus = false;
    fillOpeningList(reports, goods.Mvlezizlez, session(), noMinus);
    EXPECT_EQ(only(rows(fields), {"M1"}),
              QStringList{"M1 0.0000 5.0000 0.0000 5.0000 10.0000 0.0000 50.0000 0.0000 50.0000"});
    expectValuesAddUp();
}

TEST_F(StockListsTest, OpeningInOutPrintAndWorkbookAddUp)
{
    window();
    // All fixture documents date from February, so from March on there is an opening but no
    // movement.
    reviews->ME1->setText(QStringLiteral("01-03-2025"));
    page->Button259Click();
    const QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Почетна состојба, влез - излез за магацин")));
    EXPECT_TRUE(text.contains(QStringLiteral("Меѓузбир:")));
    // X1 moved before March: its opening is its closing.
    EXPECT_TRUE(printed(text, "61.73"));

    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    // Sends the same list to a workbook instead of the preview.
    reviews->CheckBox34->setChecked(true);
    page->Button259Click();
    // The status bar shows the path of the written file, which is how the test finds it.
    const QString path = w->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_VlezIzlez.xlsx"))) << path.toStdString();
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(4, 4), QStringLiteral("Почетна"));
    EXPECT_EQ(sheet.text(4, 14), QStringLiteral("тарифа"));
    int items = 0;
    for (int r = 5; r <= sheet.rowCount(); ++r) {
        if (sheet.isEmpty(r, 3))
            continue;   // an empty or a group row
        ++items;
        // Opening value in I, plus debit in J, less credit in K, must equal the closing value in
        // L.
        EXPECT_NEAR(sheet.number(r, 9) + sheet.number(r, 10) - sheet.number(r, 11), sheet.number(r, 12), 1e-9) << r;
    }
    // X1, Z1 and N1. Without this count the loop would also pass on a sheet with no item rows.
    EXPECT_EQ(items, 3);
    EXPECT_EQ(sheet.text(7, 1), QStringLiteral("X1"));
    EXPECT_DOUBLE_EQ(sheet.number(7, 4), 5.0);
    EXPECT_NEAR(sheet.number(7, 12), 61.728, 1e-9);
}

} // namespace
} // namespace kovra::stockreports::testing
