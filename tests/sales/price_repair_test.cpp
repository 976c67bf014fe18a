// The warehouse-price repairs of issues: the stock card's last valid price,
// the missing prices of the listed documents and every price from a
// document on, the movement into the receiving warehouse posted again, and
// the levelling receipt of a transfer into a shop.

#include "data/fields.h"
#include "forming_fixture.h"
#include "goods/f_vi.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/prices/pricecorrection.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/f_vi_outgoing.h"
#include "sales/price_repair.h"

#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

using core::Currency;

Currency C(const char* v) { return Currency::fromString(QLatin1String(v)); }

TEST(PriceRepairRules, LastValidCardPrice)
{
    struct Case {
        const char* name;
        std::vector<CardMovement> card;
        const char* price;
    } cases[] = {
        {"the last receipt before the line",
         {{1, C("40"), C("5")}, {2, C("50"), C("3")}, {3, C("45"), C("0")}, {9, C("0"), C("0")}, {4, C("70"), C("2")}},
         "50"},
        {"a later receipt only by the second walk", {{9, C("0"), C("0")}, {4, C("70"), C("2")}}, "70"},
        {"an earlier issue's price is no receipt: the first price", {{1, C("40"), C("0")}, {9, C("0"), C("0")}, {4, C("70"), C("2")}}, "40"},
        {"no price on the card", {{1, C("0"), C("5")}, {9, C("0"), C("0")}}, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastValidCardPrice(c.card, 9), C(c.price)) << c.name;
}

// Puts warehouse M1 in price group 1, so a repaired line gets the item's group 1 price: 110 for A1
// and 55 for B2. The tests seed other prices, 0 or 33, so that a repair shows.
class PriceRepairTest : public FormingTest {
protected:
    void SetUp() override
    {
        FormingTest::SetUp();
        db().exec(data::Sql("update mag set cgrupa='1' where cmag=?", {goods::cmag(Knig, Client, M1)}));
        // Z0 has 0 for both prices, so the price group cannot price it and the repair has to fall
        // back to the stock card.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0, cena1)"
                            " values (?,1,'Z0',?,'Без цена',1,0,0)",
                            {Knig, QStringLiteral("1#1#Z0")}));
        openKind(QStringLiteral("isk"));
    }
    // Reads one column of a stored line as text with two decimals. A line that is gone gives
    // "none", so it cannot pass for a price of 0.00. The column name goes into the SQL text
    // itself, as a name cannot be bound, so pass only literals.
    QString price(qint64 iddok2, const char* column = "cena_m1")
    {
        auto q = db().query(
            data::Sql(QStringLiteral("select %1 from dok2 where iddok2=?").arg(QLatin1String(column)), {iddok2}));
        return q.next() ? q.amount(0).toString(2) : QStringLiteral("none");
    }
    // Turns the numbers of the unpriced documents into document keys and keeps their order, which
    // the test compares.
    QStringList listed()
    {
        QStringList keys;
        for (const goods::UnpricedDocument& d : goods::unpricedDocuments(db(), goods.writer(), M1, QStringLiteral("isk")))
            keys << goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), d.broj);
        return keys;
    }
};

TEST_F(PriceRepairTest, MissingPricesOfTheListedDocumentsAndTheCardsFallback)
{
    const QString open = seededDocument(M1, "isk", 1);
    const qint64 a1 = seededLine(open, "A1", QStringLiteral("kol0=2, kol_iz=2, cena_m1=0"));
    const qint64 b2 = seededLine(open, "B2", QStringLiteral("kol0=1, kol_iz=1, cena_m1=33"));
    const qint64 s1 = seededLine(open, "S1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=0"));
    const qint64 z0 = seededLine(open, "Z0", QStringLiteral("kol0=1, kol_iz=1, cena_m1=0"));
    // A filled nalog is what marks the document as posted.
    const QString posted = seededDocument(M1, "isk", 2, QStringLiteral("nalog='10-0001'"));
    const qint64 kept = seededLine(posted, "A1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=0"));
    // A service at 0 alone does not list a document.
    const QString services = seededDocument(M1, "isk", 3);
    seededLine(services, "S1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=0"));
    // The posted document is listed too: leaving it alone is the task of repriceDocuments, not of
    // the list.
    ASSERT_EQ(listed(), (QStringList{open, posted}));

    int cards = 0;
    // Stands in for the stock card and checks who asks for it. A1 gets its group price, B2 has a
    // price and S1 is a service, so Z0 alone may reach this reader.
    const CardReader card = [&](const QString& mag, const QString& itemno) {
        ++cards;
        EXPECT_EQ(mag, M1);
        EXPECT_EQ(itemno, u"Z0");
        return std::vector<CardMovement>{{1, C("12"), C("4")}};
    };
    const RepairOutcome out = repriceDocuments(db(), goods.writer(), listed(), RepairScope::UnpricedLines, card);
    EXPECT_EQ(out.documents, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(price(a1), u"110.00");
    // The amount follows the new price: 2 pieces x 110 = 220.
    EXPECT_EQ(price(a1, "pobaruva_m1"), u"220.00");
    EXPECT_EQ(price(b2), u"33.00");       // priced lines stay
    EXPECT_EQ(price(s1), u"0.00");
    EXPECT_EQ(price(z0), u"12.00");       // nothing priced it: the card's last receipt
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(price(kept), u"0.00");      // posted: skipped

    // Every line of the document, without the card.
    repriceDocuments(db(), goods.writer(), {open}, RepairScope::AllLines);
    // With AllLines the price of 33, kept by the first run, gives way to the group price.
    EXPECT_EQ(price(b2), u"55.00");
}

TEST_F(PriceRepairTest, ReceivingMovementPostedAgain)
{
    const QString transfer = seededDocument(M1, "isMP", 1, QStringLiteral("mag2='P1'"));
    // No kol_vl2, so the receiving movement is missing. The two prices differ to show which one is
    // used: 3 x 20 = 60 at the receiving price, while cena_m1 would give 30.
    const qint64 missing = seededLine(transfer, "A1", QStringLiteral("kol0=3, kol_iz=3, cena_m1=10, cena_m2=20"));
    // The stored 5 is deliberately not 1 x 7, so a movement posted over an existing one would show
    // as 7.
    const qint64 moved = seededLine(transfer, "B2", QStringLiteral("kol0=1, kol_iz=1, kol_vl2=1, cena_m2=7, dolguva_m2=5"));
    const QString posted = seededDocument(M1, "isMP", 2, QStringLiteral("mag2='P1', nalog='10-0001'"));
    const qint64 kept = seededLine(posted, "A1", QStringLiteral("kol0=3, kol_iz=3, cena_m2=20"));
    const RepairOutcome out = repostReceivingMovement(db(), goods.writer(), {transfer, posted});
    // Only the line that lacked its movement is counted; the one that had it is not.
    EXPECT_EQ(out.lines, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(price(missing, "kol_vl2"), u"3.00");
    EXPECT_EQ(price(missing, "dolguva_m2"), u"60.00");
    EXPECT_EQ(price(moved, "dolguva_m2"), u"5.00");   // had its movement
    EXPECT_EQ(price(kept, "kol_vl2"), u"0.00");
}

TEST_F(PriceRepairTest, LevellingReceiptOfATransferIntoAShop)
{
    // Makes a transfer into P1 with three lines that differ only by the price group cg2. Under
    // group 2, A1 equals its group price, B2 differs (66 against 60) and S1 has no price, so B2
    // alone needs levelling.
    const auto transfer = [&](int broj, const char* cg2) {
        const QString key = seededDocument(M1, "isMP", broj, QStringLiteral("mag2='P1', cg2='%1'").arg(QLatin1String(cg2)));
        seededLine(key, "A1", QStringLiteral("kol0=2, cena_m2=120"));   // A1's cena2 is 120
        seededLine(key, "B2", QStringLiteral("kol0=1, cena_m2=66"));    // B2's is 60
        seededLine(key, "S1", QStringLiteral("kol0=1, cena_m2=0"));
        return key;
    };
    // The shop has no levelling kind yet.
    const QString t1 = transfer(1, "2");
    // The refusal comes back as a message in the outcome, so callers must look at it before using
    // the document.
    EXPECT_EQ(levelShopPrices(db(), goods.writer(), shell.clock(), t1).message, kNoLevellingKind);

    kinds(P1, {"krcen"});
    // Four pieces in the shop against one on the transfer, so the quantity on the levelling line
    // tells which of the two was taken.
    stock("B2", "4", "0", P1);
    const LevellingOutcome out = levelShopPrices(db(), goods.writer(), shell.clock(), t1);
    ASSERT_TRUE(out.message.isEmpty());
    ASSERT_FALSE(out.doc.dokbroj1.isEmpty());
    EXPECT_EQ(storedField(QStringLiteral("dok1"), out.doc.dokbroj1, "broj"), u"1.00");
    // The receipt's faktura names the transfer it came from, by warehouse and number.
    EXPECT_EQ(db().scalar(data::Sql("select faktura from dok1 where dokbroj1=?", {out.doc.dokbroj1})).toString(),
              u"Ispratnica MP M1 1");
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {out.doc.dokbroj1})).toInt(), 1);
    // cena3 holds the new shop price from the transfer and staracena the group price it replaces.
    EXPECT_EQ(storedField(QStringLiteral("dok2"), out.doc.dokbroj1, "cena3", "B2"), u"66.00");
    EXPECT_EQ(storedField(QStringLiteral("dok2"), out.doc.dokbroj1, "staracena", "B2"), u"60.00");
    // The levelled quantity is the shop's stock of 4, not the transferred 1.
    EXPECT_EQ(storedField(QStringLiteral("dok2"), out.doc.dokbroj1, "kol0", "B2"), u"4.00");

    // Every shop price equal to its group's: nothing to level.
    const QString same = seededDocument(M1, "isMP", 3, QStringLiteral("mag2='P1', cg2='2'"));
    seededLine(same, "A1", QStringLiteral("kol0=2, cena_m2=120"));
    EXPECT_EQ(levelShopPrices(db(), goods.writer(), shell.clock(), same).message, kLevellingNotNeeded);
    // A group that is no digit 0..5 compares with 0: every priced line differs.
    const LevellingOutcome seven = levelShopPrices(db(), goods.writer(), shell.clock(), transfer(4, "7"));
    // A1 at 120 and B2 at 66 both differ from 0. S1 is itself at 0 and gets no line, which makes
    // two.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {seven.doc.dokbroj1})).toInt(), 2);
}

// The repairs from the outgoing tab, on the window built headless.
class PriceRepairTabTest : public PriceRepairTest {
protected:
    void SetUp() override
    {
        PriceRepairTest::SetUp();
        // A fixed clock keeps results that depend on the date the same on each run.
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        outgoing = new OutgoingTab(*vi, sales, goods, items, shell, clients, ledger);
    }
    void TearDown() override
    {
        // The window goes first, while the fixture objects it was built on still stand. This also
        // ends the life of outgoing, which must not be used afterwards.
        vi.reset();
        PriceRepairTest::TearDown();
    }

    // The order of these members matters: matfin is built on openitems, and vi on matfin, so each
    // must be declared after what it uses.
    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    std::unique_ptr<goods::Tf_vi> vi;
    OutgoingTab* outgoing = nullptr;   // owned by vi
};

TEST_F(PriceRepairTabTest, RecalculatingFromTheLastDocumentChangesOnlyIt)
{
    const qint64 first = seededLine(seededDocument(M1, "isk", 1), "A1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=33"));
    const qint64 last = seededLine(seededDocument(M1, "isk", 2), "A1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=33"));
    // The kind is opened again because SetUp opened it before these documents were inserted.
    openKind(QStringLiteral("isk"));
    // The current document is the starting point of the recalculation: from number 2 on, number 1
    // must keep its 33.
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 2));
    outgoing->Button175Click();
    EXPECT_EQ(price(last), u"110.00");
    EXPECT_EQ(price(first), u"33.00");

    // The list of documents without a warehouse price, a click making one current.
    seededLine(seededDocument(M1, "isk", 3), "A1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=0"));
    outgoing->Button99Click();
    ASSERT_EQ(outgoing->Qizl_cen0.rowCount(), 1);
    EXPECT_FALSE(outgoing->DBGrid72->isHidden());
    outgoing->DBGrid72CellClick();
    // The click on the grid moved the main list from document 2 to document 3.
    EXPECT_EQ(data::number(goods.QList_iz, "broj"), 3);
    outgoing->Button40Click();
    EXPECT_EQ(storedField(QStringLiteral("dok2"), goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 3), "cena_m1"),
              u"110.00");
}

TEST_F(PriceRepairTabTest, RecalculatingTakesADocumentsPriceGroupIntoItsLines)
{
    const qint64 plain = seededLine(seededDocument(M1, "isk", 1), "A1", QStringLiteral("kol0=1, kol_iz=1, cena_m1=33"));
    const QString grouped = seededDocument(M1, "isk", 2, QStringLiteral("cg2='3'"));
    // cena02 and iznos02 start at 1 and 2, values that no price group gives, so both must be
    // rewritten to pass.
    const qint64 line = seededLine(grouped, "A1", QStringLiteral("kol0=2, kol_iz=2, cena_m1=33, cena02=1, iznos02=2"));
    openKind(QStringLiteral("isk"));
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    outgoing->Button175Click();
    EXPECT_EQ(price(plain), u"110.00");
    // The document's group 3 does not touch the warehouse price: that stays with M1's group 1, at
    // 110 and not 130.
    EXPECT_EQ(price(line), u"110.00");
    // A1's cena3, and the line's amount after it.
    EXPECT_EQ(storedField(QStringLiteral("dok2"), grouped, "cena02"), u"130.00");
    // 2 pieces x 130 = 260.
    EXPECT_EQ(storedField(QStringLiteral("dok2"), grouped, "iznos02"), u"260.00");
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Пресметани документи: 2"));
}

TEST_F(PriceRepairTabTest, PriceGroupFromTheReceivingWarehouseAndIntoTheLines)
{
    // The document starts with group 1 and its receiving warehouse has 3, so the first click must
    // replace the group before the second one can price the line at 130.
    db().exec(data::Sql("update mag set cgrupa='3' where cmag=?", {goods::cmag(Knig, Client, P1)}));
    openIssue(QStringLiteral("isMP"), QStringLiteral("mag2='P1', cg2='1'"));
    newLine({{"itemno", "A1"}, {"kol0", "2"}});
    // The new line is posted first, so the clicks work on a stored line and not on one still being
    // edited.
    goods.Qizlez2.post();
    outgoing->DBText157Click();
    EXPECT_EQ(data::text(goods.Qizlez1, "cg2"), u"3");
    outgoing->DBText158DblClick();
    EXPECT_EQ(data::amount(goods.Qizlez2, "cena02"), C("130"));   // A1's cena3
    EXPECT_EQ(data::amount(goods.Qizlez2, "iznos02"), C("260"));
    outgoing->DBText10Click();
    EXPECT_EQ(vi->StatusBar1->currentMessage(), u"3");
}

TEST_F(PriceRepairTabTest, TheHeadersOperatorAndItsTimeAndKey)
{
    db().exec(data::Sql("update users set user_ime='Ана Петрова' where knig=? and user_id='u1'", {Knig}));
    openIssue(QStringLiteral("isk"), QStringLiteral("vreme='2025-03-10 09:15:00'"));
    EXPECT_EQ(outgoing->DBText51->text(), QStringLiteral("Ана Петрова"));
    outgoing->DBText51Click();
    // The hour is shown without a leading zero, the day and month with one.
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("10-03-2025 9:15:00"));
    outgoing->Label90Click();
    EXPECT_EQ(vi->StatusBar1->currentMessage(), data::text(goods.Qizlez1, "iddok1"));
}

TEST_F(PriceRepairTabTest, TheBuyersTendersIntoTheOrderNumber)
{
    seededDocument(M1, "tend", 1, QStringLiteral("firma=15, orderno='T-7'"));
    seededDocument(M1, "tend", 2, QStringLiteral("firma=15, orderno='T-8', fl6=1"));   // closed
    openIssue(QStringLiteral("isk"));
    // No partner: an empty list.
    outgoing->Label44Click();
    EXPECT_FALSE(outgoing->DBGrid137->isHidden());
    EXPECT_EQ(goods.Qdok_t2.rowCount(), 0);
    // The same label opens and closes the list: a second click hides it.
    outgoing->Label44Click();
    EXPECT_TRUE(outgoing->DBGrid137->isHidden());

    db().exec(data::Sql("update dok1 set firma=15 where dokbroj1=?", {data::text(goods.Qizlez1, "dokbroj1")}));
    // The partner was written straight to the database, so the open header has to be read again
    // before the click can see it.
    goods.Qizlez1.refresh();
    outgoing->Label44Click();
    // Both tenders belong to partner 15, but T-8 is closed by fl6=1 and is left out.
    ASSERT_EQ(goods.Qdok_t2.rowCount(), 1);
    outgoing->DBGrid137CellClick();
    EXPECT_TRUE(outgoing->DBGrid137->isHidden());
    // Picking the tender stores its number in the issue, hides the list and turns to the tender
    // page.
    EXPECT_EQ(issueField(QStringLiteral("isk"), 1, "orderno"), u"T-7");
    EXPECT_EQ(outgoing->PageControl1->currentIndex(), OutgoingTab::kSubTender);
}

} // namespace
} // namespace kovra::sales::testing
