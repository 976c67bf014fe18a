// The VAT book's window, headless: the permission boxes and their links,
// the grid laid out by the kind's flags, the filter with its frame and
// totals, the year arrows, the partner search in the grid, the spreadsheet
// read back and the prints.

#include "books/f_kvif.h"
#include "kvif_fixture.h"

#include "office/sheet_reader.h"

namespace kovra::test {
namespace {

// Puts the book's form on top of the KvifTest fixture and drives it through clicks and direct
// handler calls, then checks both sides: the widgets, and the rows as the database holds them.
// Rows that a test writes with bookRow go past the open dataset, so reread or a kind or year
// change has to follow before the form can show them.
class KvifWindowTest : public KvifTest {
protected:
    void SetUp() override
    {
        KvifTest::SetUp();
        // The base fixture ticks the three boxes; they are cleared before the form is built so
        // that the tests start from an unticked window.
        kvif->boxes = {};
        form = std::make_unique<books::Tf_kvif>(*dm1shell, *dm1ledger, *dm1books, *kvif);
        form->prepare();
        showActive(form.get());
    }
    void TearDown() override
    {
        // The form was built on dm1books and kvif, which the base TearDown destroys, so it has to
        // go first.
        form.reset();
        KvifTest::TearDown();
    }
    QStringList totals() const
    {
        // In label order: the first is the amount, the fourth the paid part, the fifth the
        // remainder, as the figures 1201, 1 and 1200 in the filter test show.
        return {form->Label11->text(), form->Label12->text(), form->Label13->text(), form->Label14->text(),
                form->Label15->text()};
    }
    std::unique_ptr<books::Tf_kvif> form;
};

TEST_F(KvifWindowTest, PermissionBoxesAreLinkedAndGuardTheBook)
{
    EXPECT_FALSE(form->Button1->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the handler itself adds
    // no row while the boxes are unticked.
    form->Button1Click();
    EXPECT_TRUE(rows().isEmpty());

    struct Step {
        QCheckBox* box;
        bool nov, ponovi, postari;
    };
    // The steps build on one another: each starts from the boxes as the previous click left them,
    // so their order matters. The last one shows that unticking CheckBox3 leaves CheckBox1 ticked,
    // although ticking CheckBox1 ticks CheckBox3.
    const Step steps[] = {
        {form->CheckBox2, true, true, false},    // "Може нов" ticks "Може понови промени"
        {form->CheckBox3, false, false, false},  // unticking it unticks "Може нов"
        {form->CheckBox1, false, true, true},    // "Може постари промени" ticks it too
        {form->CheckBox3, false, false, true},
    };
    for (const Step& s : steps) {
        click(s.box);
        EXPECT_EQ(form->CheckBox2->isChecked(), s.nov) << s.box->text().toStdString();
        EXPECT_EQ(form->CheckBox3->isChecked(), s.ponovi) << s.box->text().toStdString();
        EXPECT_EQ(form->CheckBox1->isChecked(), s.postari) << s.box->text().toStdString();
        EXPECT_EQ(form->Button1->isEnabled(), s.nov);
        EXPECT_EQ(kvif->boxes.mozeNov, s.nov);
        EXPECT_EQ(kvif->boxes.mozePonovi, s.ponovi);
        EXPECT_EQ(kvif->boxes.mozePostari, s.postari);
    }
    // The last step left CheckBox2 unticked and Button1 disabled; this click enables the button
    // again.
    click(form->CheckBox2);
    click(form->Button1);
    // The new row gets number 1 and the fixture clock's date, 14 March. The two spaces after
    // partner 0 enclose the empty invoice number, and the empty currency at the end is trimmed
    // away.
    EXPECT_EQ(rows(), (QStringList{"1 14.03 0  0.0000 0"}));
    EXPECT_EQ(form->DBGrid2->selectedColumn(), 1);
}

TEST_F(KvifWindowTest, GridFollowsTheKindsFlagsAndTheLayoutOption)
{
    EXPECT_EQ(form->DBText1->text(), QStringLiteral("Книга vfd"));
    // The fixture's Classic string has 18 flags with 14 ones, hence 14 titles; positions 8, 10, 11
    // and 18 are off.
    EXPECT_EQ(gridTitles(form->DBGrid2),
              (QStringList{"Број", "Дата", "Мес", "?", "#", "Фирма", "Фактура", "Валута", "Износ", "ддв 18%", "ддв 5%",
                           "Без ддв", "Платено", "Остаток"}));
    EXPECT_FALSE(form->DBMemo1->isVisible());
    EXPECT_FALSE(form->Label2->isVisible());
    // The second layout reads cols2, where the fixture sets the 18 flags to 1, so the hidden
    // columns and the description memos appear.
    click(form->RadioButton2);
    EXPECT_EQ(gridTitles(form->DBGrid2).size(), 18);
    EXPECT_TRUE(form->DBMemo1->isVisible());
    EXPECT_TRUE(form->DBMemo2->isVisible());

    // Choosing another kind in the list: the session record takes it and the book follows.
    bookRow("ifd", 1, QDate(2025, 3, 1), 7, QStringLiteral("IF-1"), 10);
    click(form->DBText1);
    EXPECT_TRUE(form->DBGrid1->isVisible());
    const QStringList kinds = gridRows(form->DBGrid1);
    ASSERT_EQ(kinds, (QStringList{"Книга ifd", "Книга iiii", "Книга vfd", "Книга viu"}));
    // The cell click handler works from the current record of the kinds, so the test moves the
    // cursor first and then calls the handler in place of a mouse click.
    dm1shell->Qkvif_vid.locate(QStringLiteral("vid_knig"), QStringLiteral("ifd"));
    form->DBGrid1CellClick();
    EXPECT_FALSE(form->DBGrid1->isVisible());
    EXPECT_EQ(kvif->kind(), QStringLiteral("ifd"));
    EXPECT_EQ(form->DBText1->text(), QStringLiteral("Книга ifd"));
    // The single row was written under ifd before the switch and vfd has none, so a count of 1
    // proves that the book was read again for the new kind.
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 1);
}

TEST_F(KvifWindowTest, FilterShowsTheFrameAndTotalsWithDecimalsOnlyWithTheCurrencyColumn)
{
    bookRow("vfd", 1, QDate(2025, 1, 3), 5, QStringLiteral("A"), 1000.4, 0, QDate(2025, 1, 3));
    bookRow("vfd", 2, QDate(2025, 3, 10), 7, QStringLiteral("B"), 200.6, 0.6, QDate(2025, 3, 10));
    kvif->reread();
    form->Edit2->setText(QStringLiteral("5"));
    click(form->Button2);
    EXPECT_TRUE(form->Shape1->isVisible());
    EXPECT_TRUE(form->Button3->isEnabled());
    // Partner 5 has just row A: 1000.4 with nothing paid, shown as 1.000 without decimals.
    EXPECT_EQ(totals(), (QStringList{"1.000", "0", "0", "0", "1.000"}));

    click(form->RadioButton2);
    form->Edit2->clear();
    click(form->Button2);
    // With both partners the amount is 1000.4 + 200.6 = 1201. The two decimals are format only,
    // since the figures are rounded to whole units: 0.6 paid shows as 1,00 and the remainder
    // 1200.4 as 1.200,00.
    EXPECT_EQ(totals(), (QStringList{"1.201,00", "0,00", "0,00", "1,00", "1.200,00"}));

    click(form->Button3);
    EXPECT_FALSE(form->Shape1->isVisible());
    EXPECT_FALSE(form->Button3->isEnabled());
    // Removing the filter resets the labels to a plain 0, even though the currency layout is still
    // chosen.
    EXPECT_EQ(totals(), (QStringList{"0", "0", "0", "0", "0"}));

    // A date box that is no date stops the filter before the book is read.
    form->ME1->setText(QStringLiteral("31/02/25"));
    click(form->Button2);
    EXPECT_FALSE(form->Shape1->isVisible());
    // February has no 31st. The count covers the whole test, so it also shows that the earlier
    // filter clicks raised no message.
    EXPECT_EQ(uiScope->dialogs().messages().size(), 1);
}

TEST_F(KvifWindowTest, PastYearsAreShownInTheirColours)
{
    // The year is passed explicitly because bookRow defaults to the session's year, whatever the
    // date says.
    bookRow("vfd", 1, QDate(2024, 5, 1), 5, QStringLiteral("OLD"), 1, 0, {}, 2024);
    EXPECT_FALSE(form->lgodina->isVisible());
    click(form->Label31);
    EXPECT_TRUE(form->lgodina->isVisible());
    EXPECT_FALSE(form->Label31->isVisible());
    click(form->Label27);
    EXPECT_EQ(form->lgodina->text(), QStringLiteral("2026"));
    EXPECT_TRUE(form->lgodina->styleSheet().contains(QLatin1String("red")));
    // Two steps back from 2026 pass the session's year 2025 and reach 2024, where the one row
    // lies.
    click(form->Label28);
    click(form->Label28);
    EXPECT_EQ(form->lgodina->text(), QStringLiteral("2024"));
    EXPECT_TRUE(form->lgodina->styleSheet().contains(QLatin1String("green")));
    EXPECT_EQ(gridRows(form->DBGrid2).size(), 1);
    click(form->lgodina);
    EXPECT_EQ(form->lgodina->text(), QStringLiteral("2025"));
    EXPECT_FALSE(form->lgodina->isVisible());
    // Clicking the year label returns to 2025, and the empty book shows that the rows followed the
    // label.
    EXPECT_EQ(kvif->Qkvif_dok.recordCount(), 0);
}

TEST_F(KvifWindowTest, PartnerNumberTypedIntoTheSearchCellIsTaken)
{
    bookRow("vfd", 1, QDate(2025, 3, 13), 0, QStringLiteral("A"), 10);
    kvif->reread();
    kvif->boxes = {false, true, false};
    auto& q = kvif->Qkvif_dok;
    q.edit();
    q.fieldByName(QStringLiteral("baraj"))->setAsString(QStringLiteral("7"));
    // Stands for leaving the search cell, column 3 counted from 0, the one titled "?". A typed
    // number is taken at once, so the partner list DBGrid7 stays closed.
    form->DBGrid2ColExit(3);
    EXPECT_FALSE(form->DBGrid7->isVisible());
    // Read from the table, not the dataset, so it proves the edit was posted: partner 7, its key
    // 1#1#7 and an emptied search cell.
    EXPECT_EQ(scalar("select concat(firma,'|',cfirma,'|',baraj) from kvif_dok").toString(), QStringLiteral("7|1#1#7|"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Бета ДООЕЛ"));
}

TEST_F(KvifWindowTest, SpreadsheetHoldsTheKindTheVisibleCaptionsAndATextFifthColumn)
{
    // Same flags as Classic but with the third, "Мес", off. The update goes past the open dataset,
    // so the refresh must come before kvif_setcol lays out the columns from it.
    db().exec(QStringLiteral("update kvif_vid set cols='110111101001111110' where vid_knig='vfd'"));
    dm1shell->Qkvif_vid.refresh();
    dm1books->kvif_setcol();
    bookRow("vfd", 1, QDate(2025, 3, 1), 5, QStringLiteral("0042"), 1180);
    kvif->reread();
    click(form->Button5);
    const office::SheetReader r = office::SheetReader::open(form->lastWorkbook());
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Книга vfd"));
    QStringList captions;
    for (int c = 1; c <= r.columnCount(); ++c)
        captions << r.text(4, c);
    // The flags leave 13 columns, yet 12 captions are expected: the search column "?" is not
    // exported.
    EXPECT_EQ(captions, (QStringList{"Број", "Дата", "#", "Фирма", "Фактура", "Валута", "Износ", "ддв 18%", "ддв 5%",
                                     "Без ддв", "Платено", "Остаток"}));
    // Column 5 is the invoice number. It must stay text, or 0042 would lose its leading zeros.
    EXPECT_EQ(r.value(5, 5), QVariant(QStringLiteral("0042")));
    EXPECT_EQ(r.value(5, 7).toDouble(), 1180.0);
    EXPECT_EQ(r.text(5, 4), QStringLiteral("Алфа ДОО"));
}

TEST_F(KvifWindowTest, VatAndCurrencyLayoutsPrintTheirTotals)
{
    bookRow("vfd", 1, QDate(2025, 3, 1), 5, QStringLiteral("F-1"), 1180, 180);
    bookRow("vfd", 2, QDate(2025, 3, 2), 7, QStringLiteral("F-2"), 590, 0);
    kvif->reread();
    click(form->Button4);
    const QStringList vat = form->lastReport().pageText(0);
    const QString vatText = vat.join(u' ');
    EXPECT_TRUE(vatText.contains(QStringLiteral("Книга на Книга vfd")));
    EXPECT_TRUE(vatText.contains(QStringLiteral("Вкупно:")));
    EXPECT_TRUE(vatText.contains(QLatin1String("1.770,00")));   // amount
    // Remainder is amount less paid: (1180 - 180) + (590 - 0) = 1590.
    EXPECT_TRUE(vatText.contains(QLatin1String("1.590,00")));   // remainder
    EXPECT_TRUE(vatText.contains(QStringLiteral("ддв 18")));

    setKind("ifd");
    // setKind changes the record behind the form's back; this handler is called by hand so that
    // the book follows to ifd before the new row is read.
    dm1books->Qcompvid_knigChange();
    bookRow("ifd", 1, QDate(2025, 3, 5), 7, QStringLiteral("IF-1"), 250.25, 50);
    kvif->reread();
    click(form->RadioButton2);
    click(form->Button4);
    const QString other = form->lastReport().pageText(0).join(u' ');
    EXPECT_TRUE(other.contains(QStringLiteral("Тотал:")));
    EXPECT_TRUE(other.contains(QStringLiteral("Девиза")));
    // 250.25 - 50 = 200.25, with the cents kept in print.
    EXPECT_TRUE(other.contains(QLatin1String("200,25")));
    EXPECT_FALSE(other.contains(QStringLiteral("ддв 18")));
}

} // namespace
} // namespace kovra::test
