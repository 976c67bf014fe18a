// The stock card of the review tab and the floating card of the document
// tabs, on the material-records window driven headless.

#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/items/dm1_items.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "stockreports/f_vi_stockcard.h"
#include "stockreports/f_vi_stockreviews.h"
#include "stockreports_fixture.h"
#include "support/recording_desktop.h"
#include "support/ui_harness.h"

#include <QHBoxLayout>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Drives the stock card pages on a window built anew for each test, with documents in the test
// database behind it. postavi_kartica() opens a card for the period in ME1 and ME2,
// postavi_kartica2() the floating card for the whole year; both leave their rows in the shared
// reports.Qmkart, where cardRows() and cardTotals() read them. Prints are read from the last
// preview of reps, sums and workbook paths from the status bar, and messages from uiScope. The
// print commands work on the current warehouse and item, so choose() comes before them.
class StockCardWindowTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        db().exec(QStringLiteral("update mag set mag_opis=concat('Магацин ', mag)"));
        // The scope stands before the forms are made and TearDown drops it after the last of them,
        // so it covers their whole life.
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        reps = std::make_unique<ledger::Tf_reps>();
        // The global only borrows the form that reps owns, so TearDown clears it before reps is
        // reset.
        ledger::f_reps = reps.get();
        w = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        reviews = new StockReviewsPage(*w, dm, goods, reports, shell);
        w->attachItems(items);
        page = new StockCardPage(*w, *reviews, goods, reports, shell, &items);
        reviews->ME1->setText(QStringLiteral("01-01-2025"));
        reviews->ME2->setText(QStringLiteral("31-12-2025"));
        // choose() searches this query, so it must be open; the guard leaves it alone if building
        // the pages has opened it already.
        if (!goods.Qmag.isActive())
            goods.Qmag.open();
    }
    void TearDown() override
    {
        // Three of these are reached through page, so they are closed before w is reset.
        // reports.Qmkart is not part of the window and would otherwise stay open after it.
        for (data::Query* q : {&page->card.QMkart_sb, &page->card.Qmkart_cs2, &page->card.Qzaliha_cs3, &reports.Qmkart})
            q->close();
        w.reset();
        ledger::f_reps = nullptr;
        reps.reset();
        uiScope.reset();
        StockReportsTest::TearDown();
    }
    void choose(const char* mag, const char* itemno)
    {
        // When the warehouse is missing, the assertion leaves only this helper: the item is then
        // not set and the calling test runs on.
        ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), QLatin1String(mag)));
        w->set_itemno(QLatin1String(itemno));
    }
    // "date kind in out other-warehouse value-in value-out" per card row.
    QStringList cardRows()
    {
        QStringList rows;
        data::Query& q = reports.Qmkart;
        // A closed query reads as no rows, the same as an empty card; a test that must tell them
        // apart checks isActive().
        if (!q.isActive())
            return rows;
        // The walk ends with the shared cursor past the last row, so the row a card was opened on
        // has to be checked before this call.
        for (q.first(); !q.eof(); q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(F(q, "data")->asDate().toString(QStringLiteral("MM-dd")), F(q, "dok")->asString(),
                             F(q, "vlez")->asCurrency().toString(4), F(q, "izlez")->asCurrency().toString(4),
                             F(q, "mag2")->asString(), F(q, "dolguva")->asCurrency().toString(4),
                             F(q, "pobaruva")->asCurrency().toString(4));
        return rows;
    }
    QString previewText()
    {
        return reps->lastPreview() ? reps->lastPreview()->report().pageText(0).join(u'\n') : QString();
    }
    // An amount as the preview prints it, whichever decimal separator the
    // workstation uses.
    static bool printed(const QString& text, const char* amount)
    {
        // The # keeps the place of the points while commas turn to points; without it the second
        // replacement would undo the first. 12.3456 goes to 12#3456 and then to 12,3456.
        QString other = QString::fromLatin1(amount);
        other.replace(u'.', u'#').replace(u',', u'.').replace(u'#', u',');
        return text.contains(QLatin1String(amount)) || text.contains(other);
    }

    // Declared before matfin, which takes it in its constructor: members are built in this order
    // and destroyed in reverse.
    ledger::Dm1OpenItems openitems2{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems2};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<ledger::Tf_reps> reps;
    std::unique_ptr<goods::Tf_vi> w;
    StockReviewsPage* reviews = nullptr;
    StockCardPage* page = nullptr;
};

TEST_F(StockCardWindowTest, TransferShowsOnBothCardsAndTheBalancesRun)
{
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina));
    // Each value is the quantity times 12.3456: 10 give 123.456, 3 give 37.0368 and 2 give
    // 24.6912. Two blanks in a row stand where mag2 is empty.
    EXPECT_EQ(cardRows(), (QStringList{"02-01 prd 10.0000 0.0000  123.4560 0.0000",
                                       "02-10 isk 0.0000 3.0000  0.0000 37.0368",
                                       "02-20 pren 0.0000 2.0000 B 0.0000 24.6912"}));

    // The receiving warehouse: the transfer's second-warehouse quantities,
    // the sending warehouse under "од во".
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("B"), QStringLiteral("X1"), Godina));
    EXPECT_EQ(cardRows(), QStringList{"02-20 pren 2.0000 0.0000 A 24.6912 0.0000"});
    const CardTotals b = cardTotals(reports.Qmkart);
    EXPECT_EQ(b.cena(), c("12.3456"));

    // The print of A's card: running balances, the totals and the average.
    choose("A", "X1");
    // The card last opened was B's, so A's amounts in the print show that the button goes by the
    // choice made above. 86.42 is 123.456 - 37.0368 rounded, and 12.3456 is 61.728 / 5.
    page->Button14Click();
    const QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Материјална картица")));
    for (const char* amount : {"86.42", "61.73", "123.46", "12.3456", "7.00", "5.00", "10.00"})
        EXPECT_TRUE(printed(text, amount)) << amount;
    EXPECT_TRUE(text.contains(QStringLiteral("Вкупно:")));

    // The workbook reads back the same running balances.
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    // With this box checked the same button writes a workbook instead of a preview and leaves its
    // path in the status bar.
    reviews->CheckBox34->setChecked(true);
    page->Button14Click();
    const QString path = w->StatusBar1->currentMessage();
    ASSERT_TRUE(path.endsWith(QStringLiteral("Kovra_MatKartica.xlsx"))) << path.toStdString();
    office::SheetReader sheet = office::SheetReader::fromXlsx(path);
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("A"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("X1"));
    EXPECT_EQ(sheet.text(6, 11), QStringLiteral("Состојба"));
    const double quantity[] = {10, 7, 5}, value[] = {123.456, 86.4192, 61.728};
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(sheet.number(7 + r, 11), quantity[r]);
        // Column 15 is the running value, whose fractions a double cannot hold exactly, hence the
        // tolerance; the whole quantities in column 11 need none.
        EXPECT_NEAR(sheet.number(7 + r, 15), value[r], 1e-9);
    }
    EXPECT_EQ(sheet.text(9, 5), QStringLiteral("B"));
    EXPECT_EQ(sheet.rowCount(), 9);
}

TEST_F(StockCardWindowTest, ReceiptsComeBeforeIssuesOnOneDayInLineOrder)
{
    item("D1", "G1", 1, 0, "1", "0");
    // The issue is written first, so its line number is lower.
    document(QStringLiteral("A"), QStringLiteral("isk"), 7, QDate(2025, 5, 5), {{"D1", "1", "2"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 7, QDate(2025, 5, 5),
             {{"D1", "4", "2"}, {"D1", "1", "3"}});
    // With the issue first the balance would run -1, 3, 4; with the receipts first it runs 4, 5, 4
    // and stays above zero. The two receipts keep the order in which they were written.
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("D1"), Godina));
    EXPECT_EQ(cardRows(), (QStringList{"05-05 prd 4.0000 0.0000  8.0000 0.0000", "05-05 prd 1.0000 0.0000  3.0000 0.0000",
                                       "05-05 isk 0.0000 1.0000  0.0000 2.0000"}));
}

TEST_F(StockCardWindowTest, YearNavigationShowsWholeYearsAndReturnsToThePeriod)
{
    // Stored under the key of 2024, so the cards of 2025 leave it out and only the step back by
    // one year shows it.
    document(QStringLiteral("A"), QStringLiteral("prd"), 9, QDate(2024, 6, 1), {{"X1", "1", "5"}}, {},
             QStringLiteral("1#1#2024"));
    reviews->ME1->setText(QStringLiteral("15-02-2025"));
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina));
    EXPECT_EQ(cardRows().size(), 1);   // the transfer of 20 February only

    // The step back ignores the day in ME1: the card starts on 1 January and not on 15 February
    // 2024.
    page->Label319Click();
    EXPECT_EQ(page->card.d1(), QDate(2024, 1, 1));
    EXPECT_EQ(page->card.d2(), QDate(2024, 12, 31));
    EXPECT_EQ(cardRows(), QStringList{"06-01 prd 1.0000 0.0000  5.0000 0.0000"});

    page->Label320Click();
    // The current year takes its period from the boxes again, so the receipt of 1 February stays
    // out.
    EXPECT_EQ(page->card.d1(), QDate(2025, 2, 15));
    EXPECT_EQ(page->card.d2(), QDate(2025, 12, 31));
    EXPECT_EQ(cardRows().size(), 1);

    // "Од": the whole business year in the boxes (the materials page's too)
    // and the current item's card.
    choose("A", "X1");
    auto* me8 = w->findChild<QLineEdit*>(QStringLiteral("me8"));
    if (!me8) {   // the materials page is the finance module's
        me8 = new QLineEdit(w->TabSheet1);
        // The box is found by its object name, so one made here under that name answers too;
        // TabSheet1 owns it as its parent.
        me8->setObjectName(QStringLiteral("me8"));
    }
    me8->setText(QStringLiteral("05-05-2025"));
    auto* maskEdit9 = new QLineEdit(w->Admin);   // the equalisations' date box
    maskEdit9->setObjectName(QStringLiteral("MaskEdit9"));
    // The new text reaches MaskEdit9 although that box was created after the pages, so the pages
    // cannot have kept a pointer to it from their construction.
    reviews->ME2->setText(QStringLiteral("30-11-2025"));
    EXPECT_EQ(maskEdit9->text(), QStringLiteral("30-11-2025"));
    page->Label66Click();
    EXPECT_EQ(maskEdit9->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(reviews->ME1->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(reviews->ME2->text(), QStringLiteral("31-12-2025"));
    EXPECT_EQ(me8->text(), QStringLiteral("01-01-2025"));
    // From one row to three, because the start moved from 15 February back to 1 January.
    EXPECT_EQ(cardRows().size(), 3);
}

TEST_F(StockCardWindowTest, WholeYearCardSumsInTheStatusBarWithAZeroGuardedPrice)
{
    struct Case {
        const char* itemno;
        const char* expected;   // the status text from "Влез:" on
    };
    item("E1", "G1", 1, 0, "1", "0");   // no movement at all
    item("R1", "G1", 1, 0, "1", "0");
    // 2 at 10.005 come in as 20.01 and 2 at 10 leave as 20.00, which leaves quantity 0 and a
    // balance of 0.01. The price would divide 0.01 by 0, and the guard gives 0 instead.
    document(QStringLiteral("A"), QStringLiteral("prd"), 8, QDate(2025, 6, 1), {{"R1", "2", "10.005"}});
    document(QStringLiteral("A"), QStringLiteral("isk"), 8, QDate(2025, 6, 2), {{"R1", "2", "10"}});
    reviews->ME1->setText(QStringLiteral("01-12-2025"));   // the floating card ignores the period
    // Three decimals for quantities and two for the rest: X1's 61.728 appears as 61,73 and its
    // price 12.3456 as 12,35.
    const Case cases[] = {
        {"X1", "Влез: 10,000    Излез: 5,000     Состојба: 5,000       Цена: 12,35      Долгува:  123,46     Побарува: 61,73    Салдо: 61,73"},
        {"E1", "Влез: 0,000    Излез: 0,000     Состојба: 0,000       Цена: 0,00      Долгува:  0,00     Побарува: 0,00    Салдо: 0,00"},
        {"R1", "Влез: 2,000    Излез: 2,000     Состојба: 0,000       Цена: 0,00      Долгува:  20,01     Побарува: 20,00    Салдо: 0,01"},
    };
    for (const Case& k : cases) {
        page->postavi_kartica2(QStringLiteral("A"), QLatin1String(k.itemno));
        QString status = w->StatusBar1->currentMessage();
        EXPECT_TRUE(status.startsWith(QStringLiteral("Вкупно за картица:    A    ") + QLatin1String(k.itemno)));
        status = status.mid(status.indexOf(QStringLiteral("Влез:")));
        QString expected = QString::fromUtf8(k.expected);
        // The amounts stay below 1000, so there is no group separator and each comma in the
        // expected text is a decimal one.
        if (status.contains(u'.'))   // a workstation with decimal points
            expected.replace(u',', u'.');
        EXPECT_EQ(status, expected) << k.itemno;
        // isHidden() reads the widget's own state; isVisible() would also need its parents to be
        // shown.
        EXPECT_FALSE(page->DBGrid24->isHidden());
    }
    // Qmkart still holds the card of the last case, so R1 has to stay at the end of the table.
    const CardTotals r = cardTotals(reports.Qmkart);
    EXPECT_EQ(r.kolicina(), Currency());
    EXPECT_EQ(r.saldo(), c("0.01"));
    EXPECT_EQ(r.cena(), Currency());
}

TEST_F(StockCardWindowTest, SerialNumbersShowOnlyWhenClientAndItemKeepThem)
{
    struct Case {
        int clientKeeps, itemKeeps;
        bool shown;
    };
    // Either flag alone is not enough. Each case is tried on the floating card first and then on
    // the period's card, which follows the same rule.
    const Case cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}};
    for (const Case& k : cases) {
        clientFlags(0, k.clientKeeps);
        db().exec(data::Sql("update parts set imasb=? where itemno='X1'", {k.itemKeeps}));
        page->postavi_kartica2(QStringLiteral("A"), QStringLiteral("X1"));
        EXPECT_EQ(page->card.QMkart_sb.isActive(), k.shown) << k.clientKeeps << k.itemKeeps;
        EXPECT_EQ(!page->DBGrid109->isHidden(), k.shown) << k.clientKeeps << k.itemKeeps;
        ASSERT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina));
        EXPECT_EQ(page->card.QMkart_sb.isActive(), k.shown);
    }
}

TEST_F(StockCardWindowTest, InvalidPeriodBoxOpensNothing)
{
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina));
    reviews->ME1->setText(QStringLiteral("31-02-2025"));
    EXPECT_FALSE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina));
    // The card opened before is closed as well, so rows of the old period cannot pass for those of
    // the refused one.
    EXPECT_FALSE(reports.Qmkart.isActive());
    EXPECT_EQ(uiScope->dialogs().messages().value(0), QStringLiteral("Невалиден датум !"));

    // Another year needs no period box.
    EXPECT_TRUE(page->postavi_kartica(QStringLiteral("A"), QStringLiteral("X1"), Godina - 1));

    // The lists stop before anything is printed.
    choose("A", "X1");
    page->Button13Click();
    page->Button259Click();
    EXPECT_EQ(reps->lastPreview(), nullptr);
    // One message from the refused card and one from each list button; the previous year's card
    // adds none.
    EXPECT_EQ(uiScope->dialogs().messages().size(), 3);
}

TEST_F(StockCardWindowTest, DoubleClickOpensTheRowsDocumentAndWarehouseColumnsFollowTheWarehouse)
{
    db().exec(QStringLiteral("update mag set f_lot=1, poz=0 where mag='B'"));
    // Reopened to load the flags just written, and before choose(), which has to find its place
    // among the rows read here.
    goods.Qmag.close();
    goods.Qmag.open();
    choose("B", "X1");
    // The click handler sets the columns from the current warehouse: f_lot decides on lot, poz on
    // poz1 and poz2.
    page->DBGrid11CellClick();
    auto shown = [this](const char* field) {
        return page->DBGrid13->column(page->DBGrid13->columnOf(QLatin1String(field))).visible;
    };
    EXPECT_TRUE(shown("lot"));
    EXPECT_FALSE(shown("poz1"));
    EXPECT_FALSE(shown("poz2"));

    activate();
    // -1 stays in place if the double click asks for no page at all, so that case cannot look like
    // page 1.
    int wanted = -1;
    goods.pageWanted.subscribe([&wanted](int p) { wanted = p; });
    ASSERT_TRUE(page->postavi_kartica(QStringLiteral("B"), QStringLiteral("X1"), Godina));
    page->DBGrid13DblClick();
    // The transfer lives in the sending warehouse's outgoing list.
    EXPECT_EQ(wanted, 1);
    // The card row is B's receiving side, yet the document opens under A, the warehouse in its
    // header.
    EXPECT_EQ(F(goods.Qmag_iz, "mag")->asString(), QStringLiteral("A"));
}

TEST_F(StockCardWindowTest, CardByColoursAndSizes)
{
    // No size has red 3, so the third title stays empty instead of XL moving up. The quantities
    // {2, 3, 0, 4} below follow the same places and add up to the line's 9.
    db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('OB', 'S', 1), ('OB', 'M', 2), ('OB', 'XL', 4)"));
    item("C1", "G1", 1, 0, "1", "0");
    db().exec(QStringLiteral("update parts set vidsize='OB' where itemno='C1'"));
    document(QStringLiteral("A"), QStringLiteral("prd"), 21, QDate(2025, 7, 1),
             {{QStringLiteral("C1"), "9", "5", QStringLiteral("CRV"), {2, 3, 0, 4}}});
    db().exec(QStringLiteral("insert into zaliha_cs (knig, client, godina, mag, itemno, icolor, k1, k2, k4)"
                             " values (1, 1, 2025, 'A', 'C1', 'CRV', 2, 3, 4), (1, 1, 2025, 'A', 'C1', '', 9, 0, 0)"));
    choose("A", "C1");
    page->Button197Click();
    data::MemTable& titles = goods.Mvlezizlez;
    ASSERT_EQ(titles.recordCount(), 1);
    EXPECT_EQ(F(titles, "isize1")->asString(), QStringLiteral("S"));
    EXPECT_EQ(F(titles, "isize2")->asString(), QStringLiteral("M"));
    EXPECT_EQ(F(titles, "isize3")->asString(), QString());
    EXPECT_EQ(F(titles, "isize4")->asString(), QStringLiteral("XL"));
    EXPECT_EQ(page->card.Qzaliha_cs3.recordCount(), 1);   // the row without a colour left out
    const QString text = previewText();
    EXPECT_TRUE(text.contains(QStringLiteral("Картица по бои и величини")));
    EXPECT_TRUE(text.contains(QStringLiteral("Залиха по бои")));
    EXPECT_EQ(text.count(QStringLiteral("CRV")), 2);   // the line's colour row and the colour stock
    EXPECT_TRUE(text.contains(QStringLiteral("XL")));
}

TEST_F(StockCardWindowTest, ItemSearchOpensTheCardOrLeavesItAsItWas)
{
    choose("A", "X1");
    page->Edit3->setText(QStringLiteral("Z1"));
    page->Edit3Exit();
    EXPECT_EQ(page->card.itemno(), QStringLiteral("Z1"));
    EXPECT_EQ(page->card.mag(), QStringLiteral("A"));
    EXPECT_EQ(cardRows().size(), 2);
    EXPECT_TRUE(reviews->CategoryPanel2->isChecked());

    // An unknown code: the search's own answer, the card as it was.
    page->Edit3->setText(QStringLiteral("NEMA-TAKOV"));
    page->Edit3Exit();
    EXPECT_EQ(uiScope->dialogs().messages().value(0), QStringLiteral("Нема избор"));
    EXPECT_EQ(page->card.itemno(), QStringLiteral("Z1"));
    EXPECT_EQ(cardRows().size(), 2);
}

TEST_F(StockCardWindowTest, IncomingCardButtonTogglesTheFloatingCardOnTheLine)
{
    ASSERT_NE(page->Button25, nullptr);
    EXPECT_EQ(page->Button25->parentWidget(), w->Label_artikli->parentWidget());
    // Takes the first line of that kind and item in A, so the pair has to be unique there. EXPECT
    // is used because the lambda returns a value.
    auto line = [this](const char* dok, const char* itemno) {
        auto rs = db().query(data::Sql("select c.iddok2 from dok1 a join dok2 c on (c.dokbroj1=a.dokbroj1)"
                                       " where (a.mag='A') and (a.dok=?) and (c.itemno=?)",
                                       {QLatin1String(dok), QLatin1String(itemno)}));
        EXPECT_TRUE(rs.next());
        return rs.value(0).toLongLong();
    };
    const qint64 iddok2 = line("prd", "X1");
    kinds(QStringLiteral("A"), {"prd"});
    activate();
    w->lociraj_dokument(goods::dokbroj1(kcg(), QStringLiteral("A"), QStringLiteral("prd"), 1));
    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("iddok2"), iddok2));
    ASSERT_EQ(F(goods.Qvlez2, "iddok2")->asLargeInt(), iddok2);

    // Shown: the whole year's card of the line's item, on the line's row.
    page->Button25->click();
    EXPECT_FALSE(page->DBGrid24->isHidden());
    EXPECT_TRUE(w->StatusBar1->currentMessage().startsWith(QStringLiteral("Вкупно за картица:    A    X1")));
    // Read before cardRows(), which would move the cursor off this row.
    EXPECT_EQ(F(reports.Qmkart, "iddok2")->asLargeInt(), iddok2);
    EXPECT_EQ(cardRows().size(), 3);

    // Another line clicked while it is shown: that line's item.
    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("itemno"), QStringLiteral("T4")));
    // Runs the grid's handler as a click on the line would; with the card open, it loads the card
    // of T4.
    w->DBGrid6->onCellClick(1);
    EXPECT_EQ(F(reports.Qmkart, "iddok2")->asLargeInt(), line("prd", "T4"));
    EXPECT_EQ(cardRows(), QStringList{"02-01 prd 1.0000 0.0000  5.0000 0.0000"});

    // Hidden again: the status bar emptied, the serial numbers hidden; a
    // line click then leaves it hidden.
    page->Button25->click();
    EXPECT_TRUE(page->DBGrid24->isHidden());
    EXPECT_TRUE(page->DBGrid109->isHidden());
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());
    w->DBGrid6->onCellClick(1);
    EXPECT_TRUE(page->DBGrid24->isHidden());

    // A column title of the floating card reopens it from the incoming line,
    // whatever card the review tab opened meanwhile.
    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("itemno"), QStringLiteral("X1")));
    // Puts B's card in the shared query, so the title click must take warehouse A from the
    // incoming line and not from the open card.
    page->postavi_kartica2(QStringLiteral("B"), QStringLiteral("X1"));
    page->DBGrid24->onTitleClick(0);
    EXPECT_FALSE(page->DBGrid24->isHidden());
    EXPECT_EQ(page->card.mag(), QStringLiteral("A"));
    EXPECT_EQ(F(reports.Qmkart, "iddok2")->asLargeInt(), iddok2);

    // The outgoing tab's button beside its item box: the issue line's card.
    page->hideFloatingCard();
    // Goes at the end of the test body together with the widgets laid out in it, before TearDown
    // takes the window away.
    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    auto* itemBox = new QLineEdit(&strip);
    row->addWidget(itemBox);
    QPushButton* outgoing = page->addCardButton(itemBox, "Button24", [this] { return page->outgoingLine(); });
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(row->indexOf(outgoing), 1);
    kinds(QStringLiteral("A"), {"isk"});
    activate();
    w->lociraj_dokument(goods::dokbroj1(kcg(), QStringLiteral("A"), QStringLiteral("isk"), 1));
    ASSERT_TRUE(goods.Qizlez2.locate(QStringLiteral("itemno"), QStringLiteral("X1")));
    outgoing->click();
    EXPECT_FALSE(page->DBGrid24->isHidden());
    EXPECT_EQ(F(reports.Qmkart, "iddok2")->asLargeInt(), line("isk", "X1"));
    EXPECT_EQ(F(reports.Qmkart, "dok")->asString(), QStringLiteral("isk"));
}

TEST_F(StockCardWindowTest, WarehousePanelsAndStoragePositionsFollowTheWarehouse)
{
    // X1 on position R1/P1 (received 10, issued 3), carried out of A from
    // R2 into B's R2; Z1 in and out of one position (balance 0: left out).
    db().exec(QStringLiteral("update dok2 set poz1='R1', poz2='P1' where itemno in ('X1', 'Z1')"));
    db().exec(QStringLiteral("update dok2 set citemno=concat('1#1#', itemno)"));   // as the lines' writer keeps it
    // Has to follow the first update, which put R1/P1 on the transfer line too. In A the positions
    // then give 10 - 3 = 7 on R1/P1 and 0 - 2 = -2 on R2; in B the same line gives 2 on R2.
    db().exec(QStringLiteral("update dok2 c join dok1 a on (a.dokbroj1=c.dokbroj1) set c.poz1='R2', c.poz2=''"
                             " where a.dok='pren'"));
    // A keeps positions only, B positions and lots, P1 neither; each comparison yields 1 or 0 for
    // the flag.
    db().exec(QStringLiteral("update mag set poz=(mag='A' or mag='B'), f_lot=(mag='B')"));
    goods.Qmag.close();
    goods.Qmag.open();
    auto positions = [this] {
        QStringList rows;
        data::MemTable& t = page->card.Mitpoz12;
        for (t.first(); !t.eof(); t.next())
            rows << F(t, "poz1")->asString() + u'/' + F(t, "poz2")->asString() + u' '
                        + F(t, "kol")->asCurrency().toString(3);
        return rows;
    };
    struct Case {
        const char* mag;
        const char* itemno;
        bool positions, lots;
        QStringList rows;
    };
    const Case cases[] = {
        {"A", "X1", true, false, {"R1/P1 7.000", "R2/ -2.000"}},
        {"A", "Z1", true, false, {}},
        {"B", "X1", true, true, {"R2/ 2.000"}},
        {"P1", "X1", false, false, {}},
    };
    for (const Case& k : cases) {
        choose(k.mag, k.itemno);
        page->DBGrid11CellClick();
        EXPECT_EQ(!page->PanelPoz->isHidden(), k.positions) << k.mag;
        EXPECT_EQ(!page->PanelLot->isHidden(), k.lots) << k.mag;
        EXPECT_EQ(page->PanelLot->isChecked(), k.lots) << k.mag;
        // Item first and warehouse second, the reverse of choose(). With false the list ends up
        // empty and its grid hidden, as for P1.
        page->it_poz12(QLatin1String(k.itemno), QLatin1String(k.mag), k.positions);
        EXPECT_EQ(!page->DBGrid62->isHidden(), k.positions) << k.mag;
        EXPECT_EQ(positions(), k.rows) << k.mag << k.itemno;
    }

    // The warehouse's stock by position (every pair, the empty one too; Z1's
    // balanced pair left out), by item or by position.
    struct ListCase {
        void (StockCardPage::*command)();
        const char* title;
        QStringList rows;
    };
    // The first list sorts by group and item, the second by position before group, so blank
    // positions lead and X1 moves to the end. S1 is listed here although the stock cache leaves
    // services out.
    const ListCase lists[] = {
        {&StockCardPage::Button78Click, "Залиха во магацин",
         {"G1 T4 / 1.000", "G1 X1 R1/P1 7.000", "G1 X1 R2/ -2.000", "G2 S1 / 1.000", "G3 N1 / -1.000"}},
        {&StockCardPage::Button79Click, "Залиха во магацин по позиции",
         {"G1 T4 / 1.000", "G2 S1 / 1.000", "G3 N1 / -1.000", "G1 X1 R1/P1 7.000", "G1 X1 R2/ -2.000"}},
    };
    // The cases above ended on P1, and both lists are those of the current warehouse.
    choose("A", "X1");
    for (const ListCase& k : lists) {
        (page->*k.command)();
        QStringList rows;
        data::MemTable& t = goods.Mvlezizlez;
        for (t.first(); !t.eof(); t.next())
            rows << F(t, "grp")->asString() + u' ' + F(t, "itemno")->asString() + u' ' + F(t, "poz1")->asString() + u'/'
                        + F(t, "poz2")->asString() + u' ' + F(t, "ksaldo")->asCurrency().toString(3);
        EXPECT_EQ(rows, k.rows) << k.title;
        const QString text = previewText();
        EXPECT_TRUE(text.contains(QString::fromUtf8(k.title))) << k.title;
        EXPECT_TRUE(text.contains(QStringLiteral("R1"))) << k.title;
    }

    // A double click on a warehouse that holds the item: that warehouse's
    // stock list on the item, its card and its positions.
    rebuild(QStringLiteral("A"));
    // Both warehouses need their cache rows, as the list of holders is read from zaliha and not
    // from the documents.
    rebuild(QStringLiteral("B"));
    // Starts from A, so that the change to B below can only come from the double click.
    choose("A", "X1");
    reviews->postavi_lager();
    reviews->CategoryPanel2->setChecked(true);
    ASSERT_TRUE(goods.Qkajgoima.locate(QStringLiteral("mag"), QStringLiteral("B")));
    page->DBGrid61DblClick();
    EXPECT_EQ(F(goods.Qmag, "mag")->asString(), QStringLiteral("B"));
    EXPECT_EQ(reviews->DBGrid12->dataset()->fieldByName(QStringLiteral("itemno"))->asString(), QStringLiteral("X1"));
    EXPECT_EQ(cardRows(), QStringList{"02-20 pren 2.0000 0.0000 A 24.6912 0.0000"});
    EXPECT_EQ(positions(), QStringList{"R2/ 2.000"});
    EXPECT_FALSE(page->PanelLot->isHidden());
}

} // namespace
} // namespace kovra::stockreports::testing
