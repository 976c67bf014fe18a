// The income and expense book's window, headless: the month list, the
// figure boxes of the income from the goods documents and their way into
// the income line, the listing workbook, the kinds' flag cells, the units'
// width toggle, the partner search and the copies of the grids.

#include "books/f_esap.h"
#include "books_esap_fixture.h"

#include "office/sheet_reader.h"

#include <QUrl>

namespace kovra::test {
namespace {

// Puts the real window over the fixture's own datasets, so a test can act on the form and check
// the outcome through the book or the table, and the other way round.
class EsapWindowTest : public EsapTest {
protected:
    void SetUp() override
    {
        EsapTest::SetUp();
        form = std::make_unique<books::Tf_esap>(*dm1shell, *dm1ledger, *registers, *books);
        form->prepare(QDate(Godina, 3, 14));
        showActive(form.get());
    }
    void TearDown() override
    {
        // The form was given references to the registers and the book, so it has to be destroyed
        // before the base class frees them.
        form.reset();
        EsapTest::TearDown();
    }
    QStringList boxes() const
    {
        // The order is white turnover, grey turnover, white income, grey income, then the two
        // sums: total turnover and total income.
        return {form->Edit1->text(), form->Edit2->text(), form->Edit3->text(), form->Edit4->text(),
                form->Label3->text(), form->Label4->text()};
    }

    std::unique_ptr<books::Tf_esap> form;
};

TEST_F(EsapWindowTest, MonthListTabsAndCopies)
{
    QStringList tabs;
    for (int i = 0; i < form->PageControl1->count(); ++i)
        tabs << form->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Приходи", "Расходи", "Табели", "Анализа"}));
    EXPECT_EQ(gridRows(form->DBGrid1).size(), 12);
    EXPECT_EQ(books->selectedMonth(), 3);

    // Choosing a month collapses the list; its title opens it again.
    EXPECT_EQ(form->DBGrid1->maximumHeight(), 239);
    // A leftover figure is typed in so that the check below can see it reset: figures belong to
    // one month and must not survive a change to another.
    form->Edit1->setText(QStringLiteral("55"));
    // Grid rows count from 0, so row 4 is May.
    clickCell(form->DBGrid1, 4, 1);
    EXPECT_EQ(books->selectedMonth(), 5);
    EXPECT_EQ(form->DBGrid1->maximumHeight(), 41);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("0"));
    form->DBGrid1TitleClick();
    EXPECT_EQ(form->DBGrid1->maximumHeight(), 239);

    // Shift-click copies the kinds, not the months.
    uiScope->effects().clipboard.clear();
    // On the month grid a click with Shift still selects the month, here row 2 for March, and
    // leaves the clipboard empty.
    clickCell(form->DBGrid1, 2, 0, Qt::ShiftModifier);
    EXPECT_EQ(books->selectedMonth(), 3);
    EXPECT_EQ(uiScope->effects().clipboard, QString());
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    clickCell(form->DBGrid5, 0, 1, Qt::ShiftModifier);
    // Cells are separated by tabs and each row ends with a tab and a carriage return. "PR" comes
    // first because its order number 5 is the lowest of the three kinds.
    EXPECT_TRUE(uiScope->effects().clipboard.startsWith(
        QStringLiteral("Код\tОпис на трошокот\tприх\tтрош\tддв\tред\t\rPR\tПромет малопродажба\t1\t0\t0\t5\t\r")));
}

TEST_F(EsapWindowTest, FiguresFromTheGoodsDocumentsGoIntoTheIncomeLine)
{
    document("R1", "prd", "P1", QDate(2025, 2, 3));
    goodsLine("R1", {.itemno = "A", .kol_vl = 10, .iznos1 = 800});
    document("D1", "DP", "P1", QDate(2025, 3, 10));
    // Two equal sales on different bills: the first is flagged and counts as white, the second has
    // no flag and counts as grey.
    goodsLine("D1", {.itemno = "A", .kol_iz = 10, .pobaruva_m1 = 1180}, bill("D1", 1, 1, 0));
    goodsLine("D1", {.itemno = "A", .kol_iz = 10, .pobaruva_m1 = 1180}, bill("D1", 2, 0, 0));
    auto& l = books->Qes_prih2;
    l.append();
    l.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("P1"));
    l.post();

    click(form->Button1);
    // Both sales cost 10 × 80 = 800. White income is 1180 / 1.18 − 800 = 200 and grey income is
    // 1180 − 800 = 380, so the sums are 2360 and 580.
    EXPECT_EQ(boxes(), (QStringList{"1180", "1180", "200", "380", "2360", "580"}));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("1"));

    // The operator empties the grey turnover and types a word into the
    // grey income: both count as 0.
    form->Edit2->clear();
    form->Edit4->setText(QStringLiteral("abc"));
    click(form->Button2);
    // The last of the three amounts is the white income, the one income figure this helper prints;
    // the query below checks all four.
    EXPECT_EQ(monthLines(2025, 3), QStringList{"P1 PR 0 0/0/200"});
    EXPECT_EQ(scalar("select concat_ws(' ', cast(promet1 as signed), cast(promet2 as signed), cast(prihod1 as signed),"
                     " cast(prihod2 as signed)) from es_promet")
                  .toString(),
              QStringLiteral("1180 0 200 0"));
    EXPECT_EQ(boxes(), (QStringList{"0", "0", "0", "0", "0", "0"}));

    // The listing: from row 4, source, item, quantity, turnover, income.
    click(form->Label5);
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString path = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("Kovra_razlika.xlsx")));
    const auto book = office::SheetReader::open(path);
    QStringList rows;
    for (int r = 1; r <= 6; ++r) {
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells << book.text(r, c);
        rows << cells.join(u' ').trimmed();
    }
    // The first three rows of the sheet are blank. Source 3 marks grey retail, next to 1 for
    // white, and the blank sixth row shows that nothing follows the two sales.
    EXPECT_EQ(rows, (QStringList{"", "", "", "1 A 10 1180 200", "3 A 10 1180 380", ""}));
}

TEST_F(EsapWindowTest, FlagCellsFlipAndTheCursorGoesToTheOrder)
{
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    auto& k = books->Qes_trosvid;
    ASSERT_TRUE(k.locate(QStringLiteral("vid_tros"), QStringLiteral("PL")));
    // The row is noted once and used for all the clicks, so the flips must not move the kind to
    // another place in the grid.
    const int row = k.currentRow();
    const int ddv = form->DBGrid5->columnOf(QStringLiteral("ddv1"));
    clickCell(form->DBGrid5, row, ddv);
    EXPECT_EQ(scalar("select ddv1 from es_trosvid where vid_tros='PL'").toInt(), 1);
    EXPECT_EQ(form->DBGrid5->selectedColumn(), form->DBGrid5->columnOf(QStringLiteral("red")));
    clickCell(form->DBGrid5, row, ddv);
    EXPECT_EQ(scalar("select ddv1 from es_trosvid where vid_tros='PL'").toInt(), 0);
    // A value other than 1 becomes 1.
    db().exec(QStringLiteral("update es_trosvid set prih=7 where vid_tros='PL'"));
    // The 7 was written behind the dataset's back, so the grid has to read it again before the
    // click.
    k.refresh();
    clickCell(form->DBGrid5, row, form->DBGrid5->columnOf(QStringLiteral("prih")));
    EXPECT_EQ(scalar("select prih from es_trosvid where vid_tros='PL'").toInt(), 1);
}

TEST_F(EsapWindowTest, ExpensesTabUnitsWidthLabelsAndPartnerSearch)
{
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    addUnit("P1");
    expense("TR", 1180, 20);
    EXPECT_EQ(form->Label6->text(), QStringLiteral("P1"));
    EXPECT_EQ(form->Label7->text(), QStringLiteral("Продавница центар"));
    // White, grey, total and VAT, in this order; the total is 1180 + 20 − 180 = 1020.
    EXPECT_EQ((QStringList{form->Label8->text(), form->Label9->text(), form->Label10->text(), form->Label11->text()}),
              (QStringList{"1180", "20", "1020", "180"}));
    EXPECT_EQ(gridTitles(form->DBGrid3), (QStringList{"#", "Име на единицата"}));
    // The button switches between the narrow list of units and the wide one with amounts, and a
    // second click restores the first width.
    click(form->Button4);
    EXPECT_EQ(form->DBGrid3->maximumWidth(), 423);
    EXPECT_EQ(gridTitles(form->DBGrid3), (QStringList{"#", "Име на единицата", "Бело", "Сиво", "Вкупно"}));
    click(form->Button4);
    EXPECT_EQ(form->DBGrid3->maximumWidth(), 229);

    // Nothing found: a message, the line unchanged.
    typeInto(form->Edit5, QStringLiteral("Омега"));
    // The search runs when the box is left, not while the name is being typed.
    leave(form->Edit5);
    EXPECT_EQ(uiScope->dialogs().messages(), QStringList{"Не постои избор"});
    // One partner found: picked from the list into the line.
    form->Edit5->clear();
    typeInto(form->Edit5, QStringLiteral("Бета"));
    leave(form->Edit5);
    // Even a single match is offered in the list; the partner goes into the line when its row is
    // clicked, and the list then closes.
    ASSERT_TRUE(form->DBGrid7->isVisible());
    clickCell(form->DBGrid7, 0, 1);
    EXPECT_FALSE(form->DBGrid7->isVisible());
    // Both forms of the partner are stored: the number 7 and the full key made of tenant, client
    // and number. They are read from the table, so the pick has already been saved without a
    // separate post.
    EXPECT_EQ(scalar("select concat(firma,' ',cfirma) from es_promet").toString(), QStringLiteral("7 1#1#7"));
    EXPECT_EQ(books->Qes_trosok.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Бета ДООЕЛ"));
}

} // namespace
} // namespace kovra::test
