// The income and expense book's rules on a real server: the months, the VAT
// of an expense line, the unit-month totals after posts and deletes (and
// when the write-back fails), the carry-overs and the copy of last month's
// amounts, the analysis, the codes, and the income worked out from the
// goods documents.

#include "books_esap_fixture.h"

#include "books/esreports.h"
#include "data/guard.h"

namespace kovra::test {
namespace {

using core::Currency;

// Opening the book calls for the twelve month rows of the client-year, and opening it again must
// find them and add none. The month of the date handed to openBook becomes the selected one, so 15
// March gives 3 and 15 November gives 11.
TEST_F(EsapTest, OpeningMakesTheTwelveMonthsOnceAndSelectsTheCurrentOne)
{
    openOn(3);
    EXPECT_EQ(scalar("select count(*) from es_mesec where knig=1 and client=1 and godina=2025").toInt(), 12);
    EXPECT_EQ(books->selectedMonth(), 3);
    EXPECT_EQ(books->Qes_mesec.fieldByName(QStringLiteral("imemesec"))->asString(), QStringLiteral("Март"));
    books->closeBook();
    openOn(11);
    // This count has no filter on tenant or year, so rows made a second time under another key
    // would show here too.
    EXPECT_EQ(scalar("select count(*) from es_mesec").toInt(), 12);
    EXPECT_EQ(books->selectedMonth(), 11);

    // Without the administrator's right no month is made.
    db().exec(QStringLiteral("delete from es_mesec where mesec=12"));
    // The session still holds the right that SetUp gave it, so the changed flag takes effect at
    // the next activation. Without activate() the call below would run with the old right.
    db().exec(QStringLiteral("update users set f00=0 where user_id='op1'"));
    activate();
    // December was deleted just before, so there is a real gap that ensureMonths would fill. The
    // refusal has to leave it open, which is why the count stays at 11.
    EXPECT_THROW(books->book().ensureMonths(), data::Refused);
    EXPECT_EQ(scalar("select count(*) from es_mesec").toInt(), 11);
}

TEST_F(EsapTest, AMonthOutsideOneToTwelveHasNoName)
{
    // The two rows go in before the book opens, so the month dataset reads them along with the
    // regular ones. The list of names has twelve entries, so month 0 would fall just before its
    // start and month 13 just past its end; the name must come out empty instead of being read out
    // of range.
    db().exec(QStringLiteral("insert into es_mesec (knig, client, godina, mesec) values (1,1,2025,13),(1,1,2025,0)"));
    openOn(1);
    for (int m : {0, 13}) {
        ASSERT_TRUE(books->selectMonth(m));
        EXPECT_EQ(books->Qes_mesec.fieldByName(QStringLiteral("imemesec"))->asString(), QString()) << m;
    }
    // December is the last valid entry of the name list, so this catches a range check that is one
    // too strict.
    ASSERT_TRUE(books->selectMonth(12));
    EXPECT_EQ(books->Qes_mesec.fieldByName(QStringLiteral("imemesec"))->asString(), QStringLiteral("Декември"));
}

TEST_F(EsapTest, KindCodesAndUnitCodesAreKeptInLatinCapitals)
{
    openOn(1);
    auto& k = books->Qes_trosvid;
    k.append();
    // The code is typed in small Cyrillic letters and is expected in the table as Latin "RTL".
    // Codes are compared as text, so the two spellings would otherwise be different kinds.
    k.fieldByName(QStringLiteral("vid_tros"))->setAsString(QStringLiteral("ртл"));
    k.fieldByName(QStringLiteral("opis_tros"))->setAsString(QStringLiteral("Режија"));
    k.post();
    EXPECT_EQ(scalar("select vid_tros from es_trosvid where opis_tros='Режија'").toString(), QStringLiteral("RTL"));
    // A new kind takes the tenant and the defaults.
    EXPECT_EQ(scalar("select concat(knig,' ',red,' ',tros,' ',prih,' ',ddv1) from es_trosvid where vid_tros='RTL'")
                  .toString(),
              QStringLiteral("1 100 1 0 0"));

    auto& l = books->Qes_prih2;
    // Appending is enough to fill in the kind; the check comes before any field is set and before
    // the post.
    l.append();
    EXPECT_EQ(l.fieldByName(QStringLiteral("vid_tros"))->asString(), QStringLiteral("PR"));   // the first income kind
    // A small Cyrillic letter and a trailing space have to end up as "P1". The unit's name read
    // after the post depends on this, because it is found by the cleaned code.
    l.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("п1 "));
    l.post();
    EXPECT_EQ(monthLines(2025, 1), QStringList{"P1 PR 0 0/0/0"});
    EXPECT_EQ(l.fieldByName(QStringLiteral("opis_edin"))->asString(), QStringLiteral("Продавница центар"));
}

// rashod1, the kind, and the VAT the line gets.
TEST_F(EsapTest, ExpenseVatFollowsTheWhiteAmountAndTheKindsFlag)
{
    struct Case {
        const char* vid;
        double rashod1;
        int ddv;
    };
    // The white amount already contains the VAT, so the tax is amount × 18 / 118. For 1180 that is
    // 180, for 100 it is 15.25 and for 1000 it is 152.54, compared here in whole denars as 15 and
    // 153. Kind "PL" has its flag at 0 and gets no VAT however large the amount is.
    const Case cases[] = {{"TR", 1180, 180}, {"TR", 100, 15}, {"TR", 1000, 153}, {"TR", 0, 0},
                          {"PL", 1180, 0},   {"PL", 100, 0},  {"PL", 99999, 0}};
    openOn(2);
    addUnit("P1");
    for (const Case& c : cases) {
        expense(c.vid, c.rashod1);
        // After the post the cursor must still be on the new line with its key filled in,
        // otherwise the query would look at another line's VAT.
        const int id = books->Qes_trosok.fieldByName(QStringLiteral("ides_promet"))->asInteger();
        EXPECT_EQ(scalar(QStringLiteral("select ddv from es_promet where ides_promet=%1").arg(id)).toInt(), c.ddv)
            << c.vid << " " << c.rashod1;
    }
    // The kind changed on a line brings its flag: rent 1,180 as salaries.
    auto& q = books->Qes_trosok;
    // The loop leaves the cursor on the last salary line, so the rent line is looked up by amount
    // and kind together; the amount 1180 alone also fits a "PL" line.
    ASSERT_TRUE(q.locate(QStringLiteral("rashod1;vid_tros"), QVariantList{1180, "TR"}));
    q.edit();
    q.fieldByName(QStringLiteral("vid_tros"))->setAsString(QStringLiteral("PL"));
    // The VAT falls to zero as soon as the kind is set, before any post. The edit is then
    // cancelled, so nothing of it reaches the table.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ddv"))->asCurrency(), Currency());
    q.cancel();
}

TEST_F(EsapTest, TheDdvLabelRecomputesTheUnitAfterTheKindsFlagChanged)
{
    // Changing a kind's flag does not touch lines already written; recomputeVat is what brings
    // them and the unit total up to date.
    openOn(2);
    addUnit("P1");
    expense("PL", 1180);
    expense("PL", 590, 100);
    // With the flag at 0 the total is 1770 + 100 − 0 = 1870.
    EXPECT_EQ(unitRow(2, "P1"), QStringLiteral("1770|100|0|1870"));
    db().exec(QStringLiteral("update es_trosvid set ddv1=1 where vid_tros='PL'"));
    books->recomputeVat();
    // Each line is worked out by itself: 1180 gives 180 and 590 gives 90, together 270. The total
    // becomes 1770 + 100 − 270 = 1600, and the grey 100 carries no VAT.
    EXPECT_EQ(unitRow(2, "P1"), QStringLiteral("1770|100|270|1600"));
    EXPECT_EQ(scalar("select group_concat(ddv order by ides_promet) from es_promet").toString(),
              QStringLiteral("180.0000,90.0000"));
    // The open unit row has to show the new VAT as well, not just the table.
    EXPECT_EQ(books->Qes_mesedint.fieldByName(QStringLiteral("ddv"))->asCurrency(), Currency::fromUnits(270));
}

TEST_F(EsapTest, PostsAndDeletesRewriteTheUnitMonthTotals)
{
    openOn(4);
    addUnit("P1");
    addUnit("P2");
    // Adding P2 left the cursor on it. Expense lines take the unit of the current unit row, so
    // without this step both lines would be booked to P2.
    ASSERT_TRUE(books->Qes_mesedint.locate(QStringLiteral("edin"), QStringLiteral("P1")));
    expense("TR", 1180, 50);
    expense("PL", 300, 20);
    // White is 1180 + 300 = 1480, grey is 50 + 20 = 70 and VAT is 180 from the rent alone. The
    // total is white plus grey less VAT: 1480 + 70 − 180 = 1370.
    EXPECT_EQ(unitRow(4, "P1"), QStringLiteral("1480|70|180|1370"));
    EXPECT_EQ(unitRow(4, "P2"), QStringLiteral("0|0|0|0"));
    // The unit row on screen shows what was written.
    EXPECT_EQ(books->Qes_mesedint.fieldByName(QStringLiteral("rashod"))->asCurrency(), Currency::fromUnits(1370));
    EXPECT_EQ(books->Qes_mesedint.fieldByName(QStringLiteral("edin"))->asString(), QStringLiteral("P1"));

    // A change of an amount.
    auto& q = books->Qes_trosok;
    ASSERT_TRUE(q.locate(QStringLiteral("vid_tros"), QStringLiteral("PL")));
    q.edit();
    q.fieldByName(QStringLiteral("rashod2"))->setAsCurrency(Currency::fromUnits(120));
    q.post();
    // Grey is now 50 + 120 = 170, so the total is 1480 + 170 − 180 = 1470. The totals are sums
    // over the lines as they stand, and the old 20 must not remain in them.
    EXPECT_EQ(unitRow(4, "P1"), QStringLiteral("1480|170|180|1470"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("vid_tros"))->asString(), QStringLiteral("PL"));   // the cursor stays

    // Deleting lines, down to the last one.
    q.remove();
    // The salary line is gone and the rent line remains: 1180 + 50 − 180 = 1050. The next remove
    // relies on the cursor having moved to that remaining line.
    EXPECT_EQ(unitRow(4, "P1"), QStringLiteral("1180|50|180|1050"));
    q.remove();
    // With no lines left there is nothing to sum, and the unit row must then be written with
    // zeros. It stays in the month and must not keep the figures of the last deleted line.
    EXPECT_EQ(unitRow(4, "P1"), QStringLiteral("0|0|0|0"));
    EXPECT_EQ(books->Qes_mesedint.fieldByName(QStringLiteral("rashod1"))->asCurrency(), Currency());
    EXPECT_EQ(scalar("select count(*) from es_promet").toInt(), 0);
}

TEST_F(EsapTest, ALineTypedBeforeASwitchIsSavedInItsOwnClientYear)
{
    openOn(3);
    addUnit("P1");
    auto& q = books->Qes_trosok;
    // The line is left in the append state on purpose: no post is called in this test, so the
    // saving has to come from the switch itself.
    q.append();
    q.fieldByName(QStringLiteral("vid_tros"))->setAsString(QStringLiteral("TR"));
    q.fieldByName(QStringLiteral("rashod1"))->setAsCurrency(Currency::fromUnits(1180));

    // The workstation moves to 2024: the line is posted as the book closes,
    // into 2025 where it was typed, with that year's unit totals.
    db().exec(QStringLiteral("update comp set godina=2024, kcg='1#1#2024' where comp_id='ws1'"));
    // The workstation row was changed straight in the table, so it is read again here before the
    // datasets are reopened for the new year.
    dm1shell->Qcomp.refresh();
    ASSERT_TRUE(dm1shell->activation.reopenDatasets(dm1shell->session()).isEmpty());
    // Year, month and unit must be those in force when the line was typed. If the line were posted
    // after the session had moved, it would land in 2024.
    EXPECT_EQ(scalar("select concat(godina,'|',mesec,'|',edin,'|',rashod1,'|',ddv) from es_promet").toString(),
              QStringLiteral("2025|3|P1|1180.0000|180.0000"));
    EXPECT_EQ(unitRow(3, "P1"), QStringLiteral("1180|0|180|1000"));
    // The unit totals are written back as part of the same post, so a row for 2024 would mean that
    // they followed the new year while the line kept the old one.
    EXPECT_EQ(scalar("select count(*) from es_mesedin where godina=2024").toInt(), 0);
}

// A line and the totals of its unit have to change together or not at all. The trigger lets the
// change of the line through and refuses the update of the unit row, so a line kept without its
// totals would show up in the last two checks.
TEST_F(EsapTest, AFailedWriteBackLeavesTheUnitRowAndTheLinesAsTheyWere)
{
    openOn(4);
    addUnit("P1");
    expense("TR", 1180);
    ASSERT_EQ(unitRow(4, "P1"), QStringLiteral("1180|0|180|1000"));
    db().exec(QStringLiteral("create trigger es_mesedin_fail before update on es_mesedin for each row"
                             " signal sqlstate '45000' set message_text='write-back refused'"));
    auto& q = books->Qes_trosok;
    q.edit();
    q.fieldByName(QStringLiteral("rashod1"))->setAsCurrency(Currency::fromUnits(2360));
    EXPECT_ANY_THROW(q.post());
    // The failed post leaves the row in edit with 2360 typed in; the edit is dropped first so that
    // the delete below starts from the stored line.
    q.cancel();
    EXPECT_ANY_THROW(q.remove());
    db().exec(QStringLiteral("drop trigger es_mesedin_fail"));
    EXPECT_EQ(unitRow(4, "P1"), QStringLiteral("1180|0|180|1000"));
    // The line still exists and holds 1180: neither the 2360 nor the delete was kept.
    EXPECT_EQ(monthLines(2025, 4), QStringList{"P1 TR 0 1180/0/0"});
}

TEST_F(EsapTest, JanuaryCarriesDecemberOfTheYearBeforeOnceAndWithoutAmounts)
{
    // December 2024: income of P1 and P2, expenses of P1 (two partners) and P2.
    bookLine(2024, 12, "P1", "PR", 0, 0, 0, 5000);
    bookLine(2024, 12, "P2", "PR", 0, 0, 0, 7000);
    // Two lines of the same unit and kind differ by partner alone. They count as separate lines,
    // so the carry-over must compare unit, kind and partner.
    bookLine(2024, 12, "P1", "TR", 1180, 10, 5);
    bookLine(2024, 12, "P1", "TR", 500, 0, 7);
    bookLine(2024, 12, "P2", "PL", 900, 0, 0);
    // November 2025 is not read for January.
    bookLine(2025, 11, "P1", "PL", 1, 1, 0);
    openOn(1);
    // January already has rent from partner 5 at P1.
    addUnit("P1");
    // This line matches December's rent of partner 5, so the carry-over has to skip it and leave
    // its 300 alone.
    expense("TR", 300, 0, 5);

    const books::CarryResult income = books->carryIncome();
    const books::CarryResult expenses = books->carryExpenses();
    EXPECT_EQ(income.lines, 2);
    // December has three expense lines and one is already in January, which leaves the rent of
    // partner 7 and the salaries of P2. One unit row is added, for P2, since P1 has its own
    // already; it also shows that carrying the income just before did not make a row for P2.
    EXPECT_EQ(expenses.lines, 2);
    EXPECT_EQ(expenses.units, 1);
    // The order is that of insertion: the typed line, the two income lines, then the two expense
    // lines. The carried lines keep unit, kind and partner but start with zero amounts.
    EXPECT_EQ(monthLines(2025, 1), (QStringList{"P1 TR 5 300/0/0", "P1 PR 0 0/0/0", "P2 PR 0 0/0/0", "P1 TR 7 0/0/0",
                                                "P2 PL 0 0/0/0"}));
    EXPECT_EQ(unitRow(1, "P2"), QStringLiteral("0|0|0|0"));
    EXPECT_EQ(books->Qes_prih2.recordCount(), 2);

    // Run twice: nothing more.
    EXPECT_EQ(books->carryIncome().lines, 0);
    EXPECT_EQ(books->carryExpenses().lines, 0);
    EXPECT_EQ(scalar("select count(*) from es_promet where godina=2025 and mesec=1").toInt(), 5);
    EXPECT_EQ(scalar("select count(*) from es_mesedin where godina=2025 and mesec=1").toInt(), 2);
}

TEST_F(EsapTest, ACarryOverThatFailsAddsNothing)
{
    bookLine(2025, 5, "P1", "TR", 100, 0, 5);
    bookLine(2025, 5, "P2", "PL", 100, 0, 0);
    openOn(6);
    // The trigger refuses lines of P2 and accepts those of P1, so a line of P1 that was already
    // inserted has to be taken back when the other one fails.
    db().exec(QStringLiteral("create trigger es_promet_fail before insert on es_promet for each row"
                             " begin if new.edin='P2' then signal sqlstate '45000' set message_text='refused'; end if; end"));
    EXPECT_ANY_THROW(books->carryExpenses());
    db().exec(QStringLiteral("drop trigger es_promet_fail"));
    EXPECT_EQ(monthLines(2025, 6), QStringList());
    // Unit rows are part of the same carry-over and must disappear together with the lines.
    EXPECT_EQ(scalar("select count(*) from es_mesedin where mesec=6").toInt(), 0);
}

TEST_F(EsapTest, DoubleClickCopiesLastMonthsAmountsOrChangesNothing)
{
    bookLine(2025, 6, "P1", "TR", 1180, 40, 5);
    bookLine(2025, 6, "P1", "TR", 77, 0, 7);
    openOn(7);
    addUnit("P1");
    // The line is typed with zero amounts for partner 5. June has rent for partners 5 and 7, so
    // the copy must bring 1180 and 40 and not the 77 of the other partner.
    expense("TR", 0, 0, 5);
    EXPECT_TRUE(books->copyPrevious());
    // June's line was written straight into the table without VAT, so the 180 is worked out for
    // the new line and not copied. The total is 1180 + 40 − 180 = 1040.
    EXPECT_EQ(unitRow(7, "P1"), QStringLiteral("1180|40|180|1040"));
    // No line of that kind and partner in June.
    expense("PL", 10, 0, 5);
    // The result tells the caller that no matching line was found, and the amount of 10 already
    // typed stays as it was. The unit total then includes it: 1190 + 40 − 180 = 1050.
    EXPECT_FALSE(books->copyPrevious());
    EXPECT_EQ(monthLines(2025, 7), (QStringList{"P1 TR 5 1180/40/0", "P1 PL 5 10/0/0"}));
    EXPECT_EQ(unitRow(7, "P1"), QStringLiteral("1190|40|180|1050"));
}

TEST_F(EsapTest, AnalysisAddsBackTheVatOfWhiteExpenses)
{
    bookLine(2025, 3, "P1", "PR", 0, 0, 0, 1000);
    bookLine(2025, 3, "P1", "TR", 1180, 0, 5);
    bookLine(2025, 3, "P2", "PL", 0, 300, 0);
    // Lines written straight into the table bypass the book's own VAT step, so the VAT is set by
    // hand here. Without it the white difference of P1 would be 1000 − 1180 = −180.
    db().exec(QStringLiteral("update es_promet set ddv=180 where vid_tros='TR'"));
    db().exec(QStringLiteral("update es_promet set prihod2=500 where edin='P2'"));
    bookLine(2025, 4, "P1", "PR", 0, 0, 0, 400);
    openOn(3);
    books->openAnalysis(false);
    auto& a = books->Qes_analiza1;
    // The analysis of the selected month has one row per unit: the two March lines of P1 fall into
    // one, and April's 400 is not in it.
    ASSERT_EQ(a.recordCount(), 2);
    ASSERT_TRUE(a.locate(QStringLiteral("edin"), QStringLiteral("P1")));
    // White income less white expense with the VAT added back: 1000 − 1180 + 180 = 0.
    EXPECT_EQ(a.fieldByName(QStringLiteral("razlika1"))->asCurrency(), Currency());
    EXPECT_EQ(a.fieldByName(QStringLiteral("opis_edin"))->asString(), QStringLiteral("Продавница центар"));
    // The unit's months.
    QStringList months;
    // This dataset follows the unit selected in the first one, so the locate on P1 above decides
    // what is read. It goes beyond the selected month, which is why April appears next to March.
    for (auto& m = books->Qes_analiza2; !m.eof(); m.next())
        months << m.fieldByName(QStringLiteral("imemesec"))->asString() + u' '
                      + QString::number(m.fieldByName(QStringLiteral("razlika1"))->asCurrency().roundToUnits());
    EXPECT_EQ(months, (QStringList{"Март 0", "Април 400"}));
    ASSERT_TRUE(a.locate(QStringLiteral("edin"), QStringLiteral("P2")));
    // The grey side has no VAT to add back: 500 − 300 = 200.
    EXPECT_EQ(a.fieldByName(QStringLiteral("razlika2"))->asCurrency(), Currency::fromUnits(200));
}

TEST_F(EsapTest, TheMonthOverviewCarriesTheTotalsAndTheProfit)
{
    bookLine(2025, 3, "P1", "PR", 0, 0, 0, 1000);
    // The update has no condition and therefore has to run before the expense line is inserted; at
    // this point the income line is the sole row it can reach.
    db().exec(QStringLiteral("update es_promet set promet1=1180, promet2=300, prihod2=250"));
    bookLine(2025, 3, "P1", "TR", 1180, 100, 5);
    db().exec(QStringLiteral("update es_promet set ddv=180 where vid_tros='TR'"));
    openOn(3);
    books->openAnalysis(false);
    const report::PreparedReport pages =
        books::kart1Report(*books, QStringLiteral("P1 - Продавница центар"), QStringLiteral("Март / 2025"));
    ASSERT_EQ(pages.pages.size(), 1u);
    const QStringList lines = pages.pageText(0);
    const QString text = lines.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("Преглед на приходи и трошоци")));
    EXPECT_TRUE(text.contains(QStringLiteral("Март / 2025")));
    EXPECT_TRUE(text.contains(QStringLiteral("Алфа ДОО")));
    // Вкупно: turnover 1,480, income 1,250, expense 1180 − 180 + 100 = 1,100,
    // white expense without VAT 1,000. Добивка: white 1000 − 1180 + 180 = 0,
    // grey 250 − 100 = 150, total 150.
    auto after = [&](const QString& label) {
        // Gives up to four texts that follow a label on the page, or an empty list when the label
        // is missing, so a lost label fails the comparison instead of reading from the top.
        const int i = lines.indexOf(label);
        return i < 0 ? QStringList() : lines.mid(i + 1, 4);
    };
    // The fourth text is already the next label, which proves that exactly three figures follow
    // this one.
    EXPECT_EQ(after(QStringLiteral("Вкупно")), (QStringList{"1.480", "1.250", "1.100", "Трошок бел без ддв"}));
    EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("Трошок бел без ддв")) + 1), QStringLiteral("1.000"));
    EXPECT_EQ(after(QStringLiteral("Добивка")).mid(0, 3), (QStringList{"0", "150", "150"}));
}

// ---- income from the material records

class GoodsIncomeTest : public EsapTest {
protected:
    // Stock is set up so that each item has a round cost per piece: A is 800 / 10 = 80 and B is
    // 500 / 5 = 100, the latter taken from the sending warehouse's dispatch. The April receipt of
    // A would raise its average to 5800 / 20 = 290 if it were counted. D1 is a March sales day
    // still without lines; the tests fill it.
    void SetUp() override
    {
        EsapTest::SetUp();
        // Received into P1: 10 pieces of A for 800 in February; B arrives
        // by a dispatch from M1 (5 for 500).
        document("R1", "prd", "P1", QDate(2025, 2, 3));
        goodsLine("R1", {.itemno = "A", .kol_vl = 10, .iznos1 = 800});
        document("R2", "isMP", "M1", QDate(2025, 2, 4), "P1");
        goodsLine("R2", {.itemno = "B", .kol_iz = 5, .pobaruva_m1 = 500});
        // A receipt after the month counts for nothing.
        document("R3", "prd", "P1", QDate(2025, 4, 1));
        goodsLine("R3", {.itemno = "A", .kol_vl = 10, .iznos1 = 5000});
        document("D1", "DP", "P1", QDate(2025, 3, 10));
        openOn(3);
        // The income line of P1.
        books->Qes_prih2.append();
        // The unit on the current income line decides which warehouse incomeFromGoods looks at, so
        // the line must exist before figures() is called.
        books->Qes_prih2.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("P1"));
        books->Qes_prih2.post();
    }
    // Joins the four results in the order white turnover, white income, grey turnover, grey
    // income.
    QString figures()
    {
        const books::GoodsIncome g = books->incomeFromGoods();
        return QStringLiteral("%1 %2 %3 %4").arg(g.prometBel).arg(g.prihodBel).arg(g.prometSiv).arg(g.prihodSiv);
    }
};

TEST_F(GoodsIncomeTest, RetailRowsAreValuedAtTheAveragePurchasePrice)
{
    struct Case {
        int fisk, nablok;
        const char* figures;
    };
    // 1,180 with VAT 18 %, 10 pieces at 80: white 1180 / 1000 − 800 = 200;
    // grey 1180 − 800 = 380.
    const Case cases[] = {{1, 0, "1180 200 0 0"}, {0, 1, "1180 200 0 0"}, {1, 1, "1180 200 0 0"}, {0, 0, "0 0 1180 380"}};
    for (const Case& c : cases) {
        // The bill and its line are removed before each case, otherwise the sales would add up.
        // The receipts stay, since the cost of 80 comes from them.
        db().exec(QStringLiteral("delete from dok3"));
        db().exec(QStringLiteral("delete from dok2 where dokbroj1='D1'"));
        // The returned key goes into the line and ties it to the bill; the white or grey flags are
        // found through it.
        const QString b = bill(QStringLiteral("D1"), 1, c.fisk, c.nablok);
        goodsLine(QStringLiteral("D1"), {.itemno = "A", .kol_iz = 10, .pobaruva_m1 = 1180}, b);
        EXPECT_EQ(figures(), QLatin1String(c.figures)) << c.fisk << c.nablok;
    }
}

TEST_F(GoodsIncomeTest, WholesaleTransfersAndItemsNeverReceived)
{
    const QString b = bill(QStringLiteral("D1"), 1, 1, 0);
    // B came by dispatch at 100 a piece; C was never received (cost 0).
    goodsLine(QStringLiteral("D1"), {.itemno = "B", .kol_iz = 2, .pobaruva_m1 = 354}, b);
    goodsLine(QStringLiteral("D1"), {.itemno = "C", .kol_iz = 1, .pobaruva_m1 = 118}, b);
    // A bill line without an item counts for nothing.
    goodsLine(QStringLiteral("D1"), {.itemno = "", .kol_iz = 1, .pobaruva_m1 = 999}, b);
    // Wholesale of A: 2 pieces for 236 with VAT 18 % (net 200, cost 160).
    document("I1", "isk", "P1", QDate(2025, 3, 20));
    // A wholesale line carries its value in iznos2, whereas the retail lines above use
    // pobaruva_m1. No bill is attached, and the amount still counts as white.
    goodsLine("I1", {.itemno = "A", .kol_iz = 2, .iznos2 = 236});
    // Another warehouse and another month: not counted.
    document("I2", "isk", "M1", QDate(2025, 3, 20));
    goodsLine("I2", {.itemno = "A", .kol_iz = 2, .iznos2 = 236});
    document("I3", "isk", "P1", QDate(2025, 4, 2));
    goodsLine("I3", {.itemno = "A", .kol_iz = 2, .iznos2 = 236});
    // B: 354/1.18 − 200 = 100; C: 100 − 0; A: 200 − 160 = 40.
    EXPECT_EQ(figures(), QStringLiteral("708 240 0 0"));
    const books::GoodsIncome g = books->incomeFromGoods();
    QStringList rows;
    for (const books::GoodsIncomeRow& r : g.rows)
        rows << QStringLiteral("%1 %2 %3 %4").arg(r.source).arg(r.itemno).arg(r.prometUnits).arg(r.income);
    // Source 1 marks white retail rows and source 2 wholesale rows. The line without an item
    // leaves no row at all, not even one with zeros.
    EXPECT_EQ(rows, (QStringList{"1 B 354 100", "1 C 118 100", "2 A 236 40"}));
}

TEST_F(GoodsIncomeTest, AnEmptyMonthOrAUnitThatIsNoWarehouseGivesZeros)
{
    // D1 exists as a header but has no lines yet, so there is nothing to sum.
    EXPECT_EQ(figures(), QStringLiteral("0 0 0 0"));
    const QString b = bill(QStringLiteral("D1"), 1, 1, 0);
    // For P1 this sale would give 118 / 1.18 − 80 = 20, so the zeros after the unit is changed to
    // X9 come from the unit and not from an empty month.
    goodsLine(QStringLiteral("D1"), {.itemno = "A", .kol_iz = 1, .pobaruva_m1 = 118}, b);
    books->Qes_prih2.edit();
    books->Qes_prih2.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("X9"));
    books->Qes_prih2.post();
    EXPECT_EQ(figures(), QStringLiteral("0 0 0 0"));
}

TEST_F(GoodsIncomeTest, HalvesRoundToTheEvenDenarPerRow)
{
    // Two rows of 0.5 and 1.5 denars net income: 0 + 2.
    document("R4", "prd", "P1", QDate(2025, 2, 3));
    // With VAT at 0 the net price equals the selling price, and with a cost of 10 each row lands
    // exactly on a half: 10.5 − 10 = 0.5 and 11.5 − 10 = 1.5.
    goodsLine("R4", {.itemno = "E", .ddvp = 0, .kol_vl = 1, .iznos1 = 10});
    goodsLine("R4", {.itemno = "F", .ddvp = 0, .kol_vl = 1, .iznos1 = 10});
    const QString b = bill(QStringLiteral("D1"), 1, 1, 0);
    goodsLine(QStringLiteral("D1"), {.itemno = "E", .ddvp = 0, .kol_iz = 1, .pobaruva_m1 = 10.5}, b);
    goodsLine(QStringLiteral("D1"), {.itemno = "F", .ddvp = 0, .kol_iz = 1, .pobaruva_m1 = 11.5}, b);
    // Rounding halves up would give 1 + 2 = 3 for the income. The turnover agrees as well: 10.5
    // goes to 10 and 11.5 to 12, together 22.
    EXPECT_EQ(figures(), QStringLiteral("22 2 0 0"));
}

} // namespace
} // namespace kovra::test
