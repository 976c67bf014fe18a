// The opening stock of the new year: which of last year's quantities are
// carried, the three ways a line is priced, the stocktake per warehouse
// against last year's stock and the stock cache, serial numbers, an
// existing stocktake, the dry run, the delete, and a failure half way.

#include "books/openingstock.h"
#include "books_yearend_fixture.h"

namespace kovra::test {
namespace {

using books::carriedLines;
using books::StockRow;
using core::Currency;

Currency C(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

TEST(OpeningStockLines, WhatIsCarried)
{
    // The rows of a case are item, lot, a second code beside the lot, the service flag, quantity
    // and value. carriedLines() works on these alone, so the rules are tried without a database.
    struct Case {
        const char* name;
        std::vector<StockRow> rows;
        bool byLot;
        bool nonZero;
        QStringList expected;   // itemno|lot|kol|saldo|price
    };
    // The price is value over quantity: 60 / 5 = 12.0000 for the two lots summed, 40 / 3 = 13.3333
    // for L2. For -3 and 30 the division gives -10, which becomes 0 while quantity and value stay.
    // "L1" and "L1 " meet in one lot with 2 + 1 = 3 and 20 + 10 = 30.
    const Case cases[] = {
        {"a quantity of 0.005 goes with neither option",
         {{"A", "", "", false, C("0.005"), C("1")}}, false, false, {}},
        {"nor with kol<>0", {{"A", "", "", false, C("0.005"), C("1")}}, false, true, {}},
        {"-3 is not carried with kol>0", {{"A", "", "", false, C("-3"), C("30")}}, false, false, {}},
        {"-3 with kol<>0, its negative price made 0",
         {{"A", "", "", false, C("-3"), C("30")}}, false, true, {"A||-3.0000|30.0000|0.0000"}},
        {"lots summed into one line without lots",
         {{"A", "L1", "E1", false, C("2"), C("20")}, {"A", "L2", "E2", false, C("3"), C("40")}}, false, false,
         {"A||5.0000|60.0000|12.0000"}},
        {"a line per trimmed lot with lots",
         {{"A", "L1", "E1", false, C("2"), C("20")}, {"A", "L1 ", "E1", false, C("1"), C("10")},
          {"A", "L2", "E2", false, C("3"), C("40")}},
         true, false, {"A|L1|3.0000|30.0000|10.0000", "A|L2|3.0000|40.0000|13.3333"}},
        {"services and empty codes never",
         {{"S", "", "", true, C("5"), C("50")}, {"", "", "", false, C("5"), C("50")}}, false, true, {}},
    };
    // The lists are compared whole, so the order of the carried lines counts as well as their
    // content.
    for (const Case& c : cases) {
        QStringList got;
        for (const books::CarriedLine& l : carriedLines(c.rows, c.byLot, c.nonZero))
            got << QStringList{l.itemno, l.lot, l.kol.toString(4), l.saldo.toString(4), l.price.toString(4)}.join(u'|');
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

class OpeningStockTest : public YearEndTest {};

// Warehouse 01 is priced at last year's average, (1000 - 400) / (10 - 4) = 100. Shop P1 is
// revalued at the item's price of 118, and shop P2 keeps its old retail value. The two shops start
// from the same stock, 6 pieces worth 650.00, so the difference comes from the check box alone.
TEST_F(OpeningStockTest, PricesOfTheThreeKindsOfWarehouse)
{
    warehouse(QStringLiteral("01"), QStringLiteral("M"));
    warehouse(QStringLiteral("P1"), QStringLiteral("P"));
    warehouse(QStringLiteral("P2"), QStringLiteral("P"));
    item(QStringLiteral("A"), "118");
    move(QStringLiteral("01"), QStringLiteral("A"), "10", "1000.00");
    move(QStringLiteral("01"), QStringLiteral("A"), "-4", "-400.00");
    for (const char* shop : {"P1", "P2"})
        move(QLatin1String(shop), QStringLiteral("A"), "6", "650.00");
    // P2 is left unmarked, so the first run makes no stocktake there and the second run can price
    // it in the other way.
    for (const char* mag : {"01", "P1"})
        mark(QLatin1String(mag));
    runStockTransfer();
    // itemno|lot|kol0|cena01|iznos01|cena02|iznos02|cena3|iznos3
    EXPECT_EQ(stocktake(QStringLiteral("01")), QStringList{"A||6.0000|100.0000|600.0000|0.0000|0.0000|0.0000|0.0000"});
    // The last year's 650.00 plays no part here: 6 x 118 = 708.00 is the retail value, and 118 /
    // 1.18 = 100 gives the price without tax.
    EXPECT_EQ(stocktake(QStringLiteral("P1")),
              QStringList{"A||6.0000|100.0000|600.0000|118.0000|708.0000|118.0000|708.0000"});

    // Without "Малопрод. цени" the shop keeps last year's value.
    mark(QStringLiteral("01"), false);
    mark(QStringLiteral("P1"), false);
    mark(QStringLiteral("P2"));
    form->CheckBox4->setChecked(false);
    runStockTransfer();
    // Here the value leads and the prices follow: 650 / 6 = 108.3333 retail, 650 / 1.18 = 550.8475
    // without tax, and 550.8475 / 6 = 91.8079 for a piece.
    EXPECT_EQ(stocktake(QStringLiteral("P2")),
              QStringList{"A||6.0000|91.8079|550.8475|108.3333|650.0000|108.3333|650.0000"});
}

// One long run through the page: transfer, test, a second transfer that must add nothing, and the
// delete. The steps build on each other, so a change in the stock set up at the top moves the
// figures in all the later checks.
TEST_F(OpeningStockTest, StocktakeFollowsLastYearAndTheCache)
{
    setOne(clients, "ima_sb", 1);
    // The last argument makes M1 keep its lots apart; M2 and M3 are created without it, and the
    // stocktake of M2 shows an empty lot.
    warehouse(QStringLiteral("M1"), QStringLiteral("M"), QStringLiteral("1"), 1);
    warehouse(QStringLiteral("M2"), QStringLiteral("M"));
    warehouse(QStringLiteral("M3"), QStringLiteral("M"));
    item(QStringLiteral("A"));
    item(QStringLiteral("B"));
    item(QStringLiteral("U"), "0", 1);
    // Item B is flagged as having serial numbers, next to the client's own ima_sb flag set above.
    db().exec(QStringLiteral("update parts set imasb=1 where itemno='B'"));
    move(QStringLiteral("M1"), QStringLiteral("A"), "5", "50.00", QStringLiteral("L1"));
    move(QStringLiteral("M1"), QStringLiteral("A"), "2", "30.00", QStringLiteral("L2"));
    move(QStringLiteral("M1"), QStringLiteral("U"), "1", "100.00");
    // The id of the movement is kept because serial numbers are attached to a movement. SN1 and
    // SN2 come in with two pieces and SN2 leaves with one, so one piece worth 100.00 and SN1 are
    // left to carry.
    const qint64 in = move(QStringLiteral("M2"), QStringLiteral("B"), "2", "200.00");
    serial(in, QStringLiteral("SN1"), true);
    serial(in, QStringLiteral("SN2"), true);
    serial(move(QStringLiteral("M2"), QStringLiteral("B"), "-1", "-100.00"), QStringLiteral("SN2"), false);
    // The crumb is too small a quantity to carry, but its value of 1.00 still counts in last
    // year's stock. That is why M2 later shows 101 for last year and 100 for the new one.
    move(QStringLiteral("M2"), QStringLiteral("A"), "0.005", "1.00");
    for (const char* mag : {"M1", "M2", "M3"})
        mark(QLatin1String(mag));

    runStockTransfer();
    // One line per lot in M1; the service and the crumb of A stay behind.
    EXPECT_EQ(stocktake(QStringLiteral("M1")), (QStringList{"A|L1|5.0000|10.0000|50.0000|0.0000|0.0000|0.0000|0.0000",
                                                            "A|L2|2.0000|15.0000|30.0000|0.0000|0.0000|0.0000|0.0000"}));
    EXPECT_EQ(stocktake(QStringLiteral("M2")), QStringList{"B||1.0000|100.0000|100.0000|0.0000|0.0000|0.0000|0.0000"});
    // M3 was marked but had no movements, so it gets no stocktake; the count of two log entries
    // further down agrees with this.
    EXPECT_TRUE(stocktake(QStringLiteral("M3")).isEmpty());
    // The numbers are reached through the document header, so the check covers the new year's
    // stocktakes and not the serials of last year's movements.
    EXPECT_EQ(scalar("select group_concat(concat(s.sbroj,'/',s.kolvl,'/',s.sbv)) from sbroevi s join dok1 h on "
                     "(h.dokbroj1=s.dokbroj1) where h.kcg='1#1#2025'")
                  .toString(),
              QStringLiteral("SN1/1/1"));
    EXPECT_EQ(scalar("select date_format(data,'%d-%m-%Y') from dok1 where kcg='1#1#2025' and mag='M1'").toString(),
              QStringLiteral("01-01-2025"));
    // The list: last year's value, the carried one (the service of M1 is
    // last year's, not carried), and the cache.
    EXPECT_EQ(cell(QStringLiteral("M2"), "lanski"), C("101"));
    EXPECT_EQ(cell(QStringLiteral("M2"), "tekoven"), C("100"));
    // 50 + 30 of the two lots; the 100.00 of service U shows in neither figure.
    EXPECT_EQ(cell(QStringLiteral("M1"), "lanski"), C("80"));
    EXPECT_EQ(cell(QStringLiteral("M1"), "tekoven"), C("80"));
    EXPECT_EQ(cell(QStringLiteral("M3"), "tekoven"), C("0"));
    // The cache holds one row for an item in a warehouse, so the two lots of A are added up: 5 + 2
    // = 7 pieces and 50 + 30 = 80.
    EXPECT_EQ(scalar("select concat(kolicina,'/',iznos) from zaliha where godina=2025 and mag='M1' and itemno='A'")
                  .toString(),
              QStringLiteral("7.0000/80.0000"));
    EXPECT_EQ(scalar("select count(*) from log_file where aktivnost='Godisen prenos' and opis like 'Materijalno, M%'")
                  .toInt(),
              2);
    EXPECT_FALSE(form->BitBtn6->isEnabled());
    // An optional picture of the page, saved when the variable holds a file name; no check depends
    // on it.
    if (const QByteArray shot = qgetenv("KOVRA_BOOKS_STOCK_SHOT"); !shot.isEmpty()) {
        form->PageControl1->setCurrentWidget(form->TabSheet2);
        form->grab().save(QString::fromLocal8Bit(shot));
    }

    // The test now finds the stocktakes; a transfer that bypassed it
    // reports them and adds nothing.
    form->BitBtn4->click();
    EXPECT_EQ(memo(form->Memo2), (QStringList{"Постои попис за M1", "Постои попис за M2"}));
    EXPECT_TRUE(form->BitBtn5->isEnabled());
    EXPECT_FALSE(form->BitBtn6->isEnabled());
    // The test has just switched this button off. It is enabled by hand to reach the transfer's
    // own check for an existing stocktake, which must hold without the help of the page.
    form->BitBtn6->setEnabled(true);
    form->BitBtn6->click();
    // The transfer adds its messages below the two of the test, so the first two lines are
    // skipped.
    EXPECT_EQ(memo(form->Memo2).mid(2), (QStringList{"Постои попис за M1", "Постои попис за M2"}));
    // Still the three lines of the first run: two lots of A in M1 and item B in M2.
    EXPECT_EQ(scalar("select count(*) from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) where b.kcg='1#1#2025'").toInt(), 3);

    // The delete needs the whole-document permission, then takes both.
    form->BitBtn5->setEnabled(true);
    form->BitBtn5->click();
    EXPECT_EQ(memo(form->Memo2).last(), QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2025'").toInt(), 2);
    allowWholeDocument();
    form->BitBtn4->click();
    form->BitBtn5->click();
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2025'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from sbroevi s where s.dokbroj1 like '1#1#2025#%'").toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("M1"), "tekoven"), C("0"));
    // Absolute values are summed so that a plus and a minus left in the cache can't cancel out.
    // Rows may remain after the delete as long as they hold zeros, and coalesce covers the case of
    // no rows.
    EXPECT_EQ(scalar("select coalesce(sum(abs(kolicina)+abs(iznos)),0) from zaliha where godina=2025").toInt(), 0);
}

// M2 has stock but no mark, so the dry run fills the test column for M1 and leaves M2 at 0, though
// last year's value is shown for both.
TEST_F(OpeningStockTest, DryRunAndStockDetail)
{
    warehouse(QStringLiteral("M1"), QStringLiteral("M"));
    warehouse(QStringLiteral("M2"), QStringLiteral("M"));
    item(QStringLiteral("A"));
    move(QStringLiteral("M1"), QStringLiteral("A"), "3", "45.50");
    move(QStringLiteral("M2"), QStringLiteral("A"), "1", "9.00");
    mark(QStringLiteral("M1"));
    form->Label7->clicked();
    EXPECT_EQ(cell(QStringLiteral("M1"), "test"), C("45.50"));
    EXPECT_EQ(cell(QStringLiteral("M2"), "test"), C("0"));
    EXPECT_EQ(cell(QStringLiteral("M2"), "lanski"), C("9"));
    EXPECT_EQ(memo(form->Memo2), QStringList{"M1 пописот не е спроведен !"});
    // The dry run shows a value of 45.50 and a message, yet no document header may exist
    // afterwards.
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2025'").toInt(), 0);
    EXPECT_EQ(form->DBGrid1->cellText(0, 2), QStringLiteral("45,50"));

    // The detail grid follows the current row of Mmag, so the cursor is put on a known warehouse
    // first. The same label opens the grid and closes it again.
    form->Mmag.first();
    form->Label8->clicked();
    EXPECT_FALSE(form->DBGrid2->isHidden());
    EXPECT_EQ(books->Qzaliha2.rowCount(), 1);
    form->Label8->clicked();
    EXPECT_TRUE(form->DBGrid2->isHidden());

    // The check box marks the whole list, so M2, which was unmarked until now, must read 1 as
    // well.
    form->CheckBox3->click();
    EXPECT_EQ(form->Mmag.rowCount(), 2);
    for (const char* mag : {"M1", "M2"}) {
        ASSERT_TRUE(form->Mmag.locate(QStringLiteral("mag"), QLatin1String(mag)));
        EXPECT_EQ(form->Mmag.fieldByName(QStringLiteral("dali"))->asInteger(), 1) << mag;
    }
}

TEST_F(OpeningStockTest, AFailureInTheSecondWarehouseLeavesTheFirstWhole)
{
    warehouse(QStringLiteral("M1"), QStringLiteral("M"));
    warehouse(QStringLiteral("M2"), QStringLiteral("M"));
    item(QStringLiteral("A"));
    item(QStringLiteral("B"));
    for (const char* mag : {"M1", "M2"}) {
        move(QLatin1String(mag), QStringLiteral("A"), "2", "20");
        move(QLatin1String(mag), QStringLiteral("B"), "3", "30");
    }
    books::OpeningStock st(*books, session());
    // The hook is called from within carry() when lines of a warehouse have been written, so an
    // exception for M2 breaks off a stocktake that is already under way.
    st.linesWritten = [](const QString& mag, int) {
        if (mag == u"M2")
            throw core::KovraError(QStringLiteral("injected"));
    };
    EXPECT_EQ(st.carry(QStringLiteral("M1"), {}).outcome, books::StockOutcome::Written);
    EXPECT_THROW(st.carry(QStringLiteral("M2"), {}), core::KovraError);
    EXPECT_EQ(stocktake(QStringLiteral("M1")).size(), 2);
    EXPECT_EQ(scalar("select count(*) from dok1 where kcg='1#1#2025' and mag='M2'").toInt(), 0);
    // Lines are looked for by their own key and not through a join with dok1: with the header
    // gone, a join would hide lines left behind.
    EXPECT_EQ(scalar("select count(*) from dok2 where dokbroj1 like '1#1#2025#M2#%'").toInt(), 0);

    // A warehouse without popis is reported; one without stock is not.
    db().exec(QStringLiteral("delete from mag_dok where mag='M2' and dok='popis'"));
    // The hook is taken off, otherwise the next carry() of M2 could throw again instead of
    // returning its outcome.
    st.linesWritten = {};
    const books::WarehouseResult r = st.carry(QStringLiteral("M2"), {});
    EXPECT_EQ(books::outcomeMessage(r), QStringLiteral("M2 пописот не е спроведен !"));
    warehouse(QStringLiteral("M3"), QStringLiteral("M"));
    EXPECT_EQ(st.carry(QStringLiteral("M3"), {}).outcome, books::StockOutcome::NoStock);
}

} // namespace
} // namespace kovra::test
