// Edit boxes, labels, check boxes, the navigator, lookups and the cell strip
// over a real table.

#include "support/testdb.h"
#include "support/ui_harness.h"
#include "test_window.h"

#include <QApplication>

namespace kovra::test {
namespace {

// Asks over a new connection instead of through `ds`, so a test sees what reached the server and
// not the edit buffer of the form's dataset.
QVariant serverValue(const QString& sql) { return newConnection()->scalar(sql); }

// Each test gets a newly created table and its own form, so edits and deletes do not carry over to
// the next test. `ds` is borrowed from the form and is valid only as long as the form lives.
class ControlsTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base call comes first because it installs the scripted dialogs, which then also
        // cover the form's creation. The table is created before the form because the tests use
        // the form's rows without opening the query themselves.
        UiTest::SetUp();
        Tf_proba::createTable();
        form = std::make_unique<Tf_proba>();
        showActive(form.get());
        // The edit boxes are typed into on this page; tests that work with the grid, the
        // navigator's buttons or the search box switch to TabSheet1 first, since focus needs a
        // visible control.
        form->PageControl1->setCurrentWidget(form->TabSheet2);
        ds = form->Qstavki;
    }
    std::unique_ptr<Tf_proba> form;
    data::Query* ds = nullptr;
};

// Moving the dataset alone must update the controls: no refresh is called between next() and the
// checks.
TEST_F(ControlsTest, ControlsShowTheCurrentRow)
{
    EXPECT_EQ(form->DBEdit1->text(), QStringLiteral("Брашно"));
    EXPECT_EQ(form->DBEdit2->text(), QStringLiteral("05-03-2024"));
    EXPECT_TRUE(form->DBCheckBox1->isChecked());
    ds->next();
    EXPECT_EQ(form->DBEdit1->text(), QStringLiteral("Шеќер"));
    EXPECT_FALSE(form->DBCheckBox1->isChecked());
    // Compared with the field's own display text, so the test does not fix the number format.
    EXPECT_EQ(form->DBText1->text(), ds->fieldByName("kolicina")->displayText());
}

TEST_F(ControlsTest, TypingIntoADBEditAndLeavingItPostsToTheServer)
{
    focus(form->DBEdit1);
    form->DBEdit1->selectAll();
    typeInto(form->DBEdit1, QStringLiteral("Ориз"));
    // Typing alone must not reach the server; the old name is still there until the box is left.
    EXPECT_EQ(serverValue(QStringLiteral("select naziv from ui_stavki where id=1")).toString(), QStringLiteral("Брашно"));
    leave(form->DBEdit1);
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);
    EXPECT_EQ(serverValue(QStringLiteral("select naziv from ui_stavki where id=1")).toString(), QStringLiteral("Ориз"));
    // The first part before '|' is the first visible column, so this checks that the grid shows
    // the posted name too.
    EXPECT_EQ(gridRows(form->DBGrid1).first().section(QLatin1Char('|'), 0, 0), QStringLiteral("Ориз"));
}

TEST_F(ControlsTest, DBEditKeepsTheFieldSizeAndEscapeRestores)
{
    EXPECT_EQ(form->DBEdit1->maxLength(), 40);
    focus(form->DBEdit1);
    form->DBEdit1->selectAll();
    typeInto(form->DBEdit1, QStringLiteral("Друго"));
    pressKey(form->DBEdit1, Qt::Key_Escape);
    EXPECT_EQ(form->DBEdit1->text(), QStringLiteral("Брашно"));
    // Leaving after Escape must find nothing to write: the dataset ends in Browse, not in Edit.
    leave(form->DBEdit1);
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);
}

TEST_F(ControlsTest, DateEditTakesTypedDatesAndRefusesBadOnes)
{
    // Without postOnExit the value is written to the row, which stays in edit.
    focus(form->DBEdit2);
    form->DBEdit2->selectAll();
    // Only digits are typed, day first, and the control supplies the separators: 07042024 becomes
    // 7 April 2024.
    typeInto(form->DBEdit2, QStringLiteral("07042024"));
    leave(form->DBEdit2);
    EXPECT_EQ(ds->state(), data::DatasetState::Edit);
    EXPECT_EQ(ds->fieldByName("datum")->asDate(), QDate(2024, 4, 7));
    ds->post();
    EXPECT_EQ(serverValue(QStringLiteral("select datum from ui_stavki where id=1")).toDate(), QDate(2024, 4, 7));

    // The expectation has to be queued before the box is left, because the dialog appears during
    // leave(). The refused text must not touch the field, which keeps the date posted above.
    dialogs().expectMessage(QStringLiteral("99-99-2024"));
    focus(form->DBEdit2);
    form->DBEdit2->selectAll();
    typeInto(form->DBEdit2, QStringLiteral("99992024"));
    leave(form->DBEdit2);
    EXPECT_EQ(ds->fieldByName("datum")->asDate(), QDate(2024, 4, 7));
}

// A value that is no number or date is refused naming what the operator
// sees: the label of a box, the title of a grid column.
TEST_F(ControlsTest, AValueRefusedNamesTheCaptionOnTheScreen)
{
    dialogs().expectMessage(QStringLiteral("'99-99-2024' не е важечка вредност за Датум"));
    focus(form->DBEdit2);
    form->DBEdit2->selectAll();
    typeInto(form->DBEdit2, QStringLiteral("99992024"));
    leave(form->DBEdit2);
    // Checked here so that the edit box's message is known to have come before the grid's
    // expectation is queued.
    EXPECT_EQ(dialogs().pending(), 0);

    form->PageControl1->setCurrentWidget(form->TabSheet1);
    dialogs().expectMessage(QStringLiteral("'abc' не е важечка вредност за Количина"));
    QAbstractItemModel* cells = form->DBGrid1->model();
    // Writes through the model with EditRole, without opening a cell editor. Column 1 is the
    // quantity; setData must return false and the field keep its 12.5.
    EXPECT_FALSE(cells->setData(cells->index(0, 1), QStringLiteral("abc"), Qt::EditRole));
    EXPECT_EQ(dialogs().pending(), 0);
    EXPECT_EQ(ds->fieldByName("kolicina")->asFloat(), 12.5);

    // The caption a control's label gives, and none where no label names it.
    EXPECT_EQ(ui::controlCaption(form->DBEdit1), QStringLiteral("Назив"));
    EXPECT_EQ(ui::controlCaption(form->DBNavigator1), QString());
}

// Row 2 starts unchecked, so the first click writes "1" and, after the post, the second starts a
// new edit and writes "0". That last change is checked in the field only and is not posted.
TEST_F(ControlsTest, CheckBoxWritesItsConfiguredValues)
{
    ds->next();
    click(form->DBCheckBox1);
    EXPECT_EQ(ds->fieldByName("aktiven")->asString(), QStringLiteral("1"));
    ds->post();
    EXPECT_EQ(serverValue(QStringLiteral("select aktiven from ui_stavki where id=2")).toString(), QStringLiteral("1"));
    click(form->DBCheckBox1);
    EXPECT_EQ(ds->fieldByName("aktiven")->asString(), QStringLiteral("0"));
}

// With three rows, Last lands on record 3 and Prior on 2, so both delete attempts concern id 2.
// Answering No must leave all three rows; only Yes removes it.
TEST_F(ControlsTest, NavigatorMovesAndAsksBeforeDeleting)
{
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    ui::DBNavigator* nav = form->DBNavigator1;
    EXPECT_FALSE(nav->button(ui::DBNavigator::Prior)->isEnabled());
    click(nav->button(ui::DBNavigator::Last));
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_FALSE(nav->button(ui::DBNavigator::Next)->isEnabled());
    click(nav->button(ui::DBNavigator::Prior));
    EXPECT_EQ(ds->recNo(), 2);

    dialogs().expectQuestion(ui::Answer::No, QStringLiteral("избрише"));
    click(nav->button(ui::DBNavigator::Delete));
    EXPECT_EQ(serverValue(QStringLiteral("select count(*) from ui_stavki")).toInt(), 3);
    dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("избрише"));
    click(nav->button(ui::DBNavigator::Delete));
    EXPECT_EQ(serverValue(QStringLiteral("select count(*) from ui_stavki where id=2")).toInt(), 0);
}

// Posting on exit is switched off and click() is called directly, without a mouse press, so the
// new name can reach the row only if the navigator commits the box's text before posting.
TEST_F(ControlsTest, NavigatorPostCommitsTheControlBeingTyped)
{
    form->DBEdit1->setPostOnExit(false);
    focus(form->DBEdit1);
    form->DBEdit1->selectAll();
    typeInto(form->DBEdit1, QStringLiteral("Сол"));
    form->DBNavigator1->click(ui::DBNavigator::Post);
    EXPECT_EQ(serverValue(QStringLiteral("select naziv from ui_stavki where id=1")).toString(), QStringLiteral("Сол"));
}

TEST_F(ControlsTest, LookupComboWritesTheKeyOfThePickedRow)
{
    // The table and its source are declared before the combo, so they are destroyed after it and
    // the combo never outlives its list.
    data::MemTable units;
    units.addFieldDef(QStringLiteral("kod"), data::FieldType::String, 1);
    units.addFieldDef(QStringLiteral("ime"), data::FieldType::String, 20);
    units.createTable();
    for (auto [k, n] : {std::pair{"1", "Да"}, std::pair{"0", "Не"}}) {
        units.append();
        units.fieldByName("kod")->setAsString(QString::fromUtf8(k));
        units.fieldByName("ime")->setAsString(QString::fromUtf8(n));
        units.post();
    }
    data::DataSource src(&units);
    ui::DBLookupComboBox combo(form->TabSheet2);
    combo.setDataSource(form->DQstavki);
    combo.setDataField(QStringLiteral("aktiven"));
    combo.setListSource(&src);
    combo.setKeyField(QStringLiteral("kod"));
    combo.setListField(QStringLiteral("ime"));
    // The combo shows the name for the key in the row: "1" gives "Да", and the next row's "0"
    // gives "Не". Key Up then goes from the second list row to the first and writes "1" back.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Да"));
    ds->next();
    EXPECT_EQ(combo.currentText(), QStringLiteral("Не"));
    combo.show();
    focus(&combo);
    pressKey(&combo, Qt::Key_Up);   // picks the row above
    EXPECT_EQ(ds->fieldByName("aktiven")->asString(), QStringLiteral("1"));
}

TEST_F(ControlsTest, CellStripMakesTheClickedRowCurrent)
{
    ui::DBCtrlGrid* strip = form->DBCtrlGrid1;
    EXPECT_EQ(strip->cellLines(3), QStringList{QStringLiteral("3")});
    int clicks = 0;
    strip->onClick = [&] { ++clicks; };
    // Clicking cell 4 must move the dataset to group 4 and call onClick once; the Right key
    // afterwards moves on to group 5.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->cellRect(4).center());
    EXPECT_EQ(form->Mgrupi->fieldByName("grupa")->asInteger(), 4);
    EXPECT_EQ(clicks, 1);
    pressKey(strip, Qt::Key_Right);
    EXPECT_EQ(form->Mgrupi->fieldByName("grupa")->asInteger(), 5);
}

// The search runs when the box is left, not while typing. Lower-case "жи" finds "Жито", so a
// beginning in another case is enough.
TEST_F(ControlsTest, SearchBoxExitHandlerLocatesOrSaysNothingFound)
{
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    typeInto(form->Edit1, QStringLiteral("жи"));
    leave(form->Edit1);
    EXPECT_EQ(ds->fieldByName("naziv")->asString(), QStringLiteral("Жито"));
    // Queued before the second search; if the message did not come, the test would fail when its
    // UiScope ends. The box is cleared so that "кафе" is not added to the earlier text.
    dialogs().expectMessage(QStringLiteral("Не постои избор"));
    form->Edit1->clear();
    typeInto(form->Edit1, QStringLiteral("кафе"));
    leave(form->Edit1);
}

} // namespace
} // namespace kovra::test
