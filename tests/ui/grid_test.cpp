// The data grid over a real table: cursor both ways, editing and posting on
// row change, the clipboard copy, yes/no columns, selection and hooks.

#include "support/testdb.h"
#include "support/ui_harness.h"
#include "test_window.h"

#include <QApplication>

namespace kovra::test {
namespace {

// Runs the grid over the real ui_stavki table and compares up to three views of the same rows:
// what the grid shows, where the query's cursor stands and what a separate connection reads. An
// edit stays in the query until it is posted, so comparing gridRows with serverValue tells a
// pending change from a stored one. The fixture rebuilds the table before it shows the window,
// because showing the window opens the query. Grid rows count from 0 while recNo and the ids count
// from 1, so grid row 2 is record 3.
QVariant serverValue(const QString& sql)
{
    // Another connection: what a second workstation sees.
    return newConnection()->scalar(sql);
}

class GridTest : public UiTest {
protected:
    // The table is rebuilt for each test, so rows changed or deleted by one test do not reach the
    // next. The order matters: table, form, then show.
    void SetUp() override
    {
        UiTest::SetUp();
        Tf_proba::createTable();
        form = std::make_unique<Tf_proba>();
        showActive(form.get());
        grid = form->DBGrid1;
        ds = form->Qstavki;
    }
    std::unique_ptr<Tf_proba> form;
    // This and ds are borrowed from form and are valid only as long as it lives.
    ui::DBGrid* grid = nullptr;
    data::Query* ds = nullptr;
};

TEST_F(GridTest, ShowsTheRowsWithColumnTitlesFormatsAndHiddenColumns)
{
    EXPECT_EQ(gridTitles(grid), (QStringList{QStringLiteral("Назив на ставката"), QStringLiteral("Количина"),
                                             QStringLiteral("Датум"), QStringLiteral("Акт.")}));
    // The stored 1250.75 appears as 1.250,75, a null date as an empty cell, and the yes/no values
    // 1 and 0 as [x] and [ ].
    EXPECT_EQ(gridRows(grid), (QStringList{QStringLiteral("Брашно|12,50|05-03-2024|[x]"),
                                           QStringLiteral("Шеќер|3,00|06-03-2024|[ ]"),
                                           QStringLiteral("Жито|1.250,75||[x]")}));
    // The draw hook: bold where the amount is over a thousand.
    EXPECT_TRUE(grid->model()->index(2, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(grid->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(GridTest, AddColumnsBuildsTitlesWidthsReadOnlyFormatsAndAlignment)
{
    // A second grid on the form's data source, so it shows the same open query with its own
    // columns.
    ui::DBGrid built;
    built.setDataSource(form->DQstavki);
    built.addColumn(QStringLiteral("id"), QStringLiteral("Шифра"), 40);   // a table appends after it
    // In each entry the fourth value is the read-only flag: true for naziv, which is why cell (0,
    // 1) below is not editable while (0, 2) is.
    static const ui::ColumnSpec table[] = {
        {"naziv", "Назив", 150, true},
        {"kolicina", "Кол.", 70, false, "#,##0.000", Qt::AlignLeft | Qt::AlignVCenter},
        {"datum", "Датум", 0, false, "dd.MM.yy"},
    };
    built.addColumns(table);
    // The closing false hides the column. It still takes index 4 but is missing from the titles
    // and rows.
    built.addColumns({{"aktiven", {}, 30, false, {}, {}, false}});
    built.resize(600, 200);

    EXPECT_EQ(gridTitles(&built), (QStringList{QStringLiteral("Шифра"), QStringLiteral("Назив"), QStringLiteral("Кол."),
                                               QStringLiteral("Датум")}));
    // The column formats override the defaults: 12.5 with three decimals gives 12,500 and the date
    // has a two-digit year.
    EXPECT_EQ(gridRows(&built).first(), QStringLiteral("1|Брашно|12,500|05.03.24"));
    EXPECT_EQ(built.columnWidth(1), 150);
    EXPECT_EQ(built.columnWidth(2), 70);
    EXPECT_GT(built.columnWidth(3), 0);   // from the field's display width
    EXPECT_TRUE(built.isColumnHidden(4));
    QAbstractItemModel* m = built.model();
    EXPECT_FALSE(m->index(0, 1).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m->index(0, 2).flags() & Qt::ItemIsEditable);
    EXPECT_EQ(m->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // The id column was given no alignment and still comes out right-aligned, whereas kolicina
    // keeps the left alignment it asked for.
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST_F(GridTest, CursorFollowsTheGridAndTheGridFollowsTheCursor)
{
    clickCell(grid, 2, 0);
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_EQ(ds->fieldByName("naziv")->asString(), QStringLiteral("Жито"));
    // Now the other way round: the query moves and the grid's current row must follow, staying in
    // the same column.
    ds->first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    ds->next();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->currentIndex().column(), 0);
}

// A pick list that hides itself on its click keeps the row clicked: the
// focus leaving the hidden grid moves no row.
TEST_F(GridTest, HidingTheFocusedGridLeavesTheCursorWhereItWas)
{
    clickCell(grid, 1, 0);
    // Without the focus, hiding the grid would send no focus change and the test would prove
    // nothing.
    ASSERT_TRUE(grid->hasFocus());
    ASSERT_EQ(ds->recNo(), 2);
    grid->hide();
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 0);
}

TEST_F(GridTest, EditingACellPostsWhenTheGridLeavesTheRow)
{
    clickCell(grid, 0, 0);
    pressKey(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    // Stops here if no editor opened; otherwise the keys below would go to the grid itself.
    ASSERT_NE(editor, grid);
    // Selects the old text so that typing replaces it instead of adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeInto(editor, QStringLiteral("Пченка"));
    pressKey(editor, Qt::Key_Return);
    // Return closes the editor but does not post: the grid already shows the new name while the
    // server still has the old one.
    EXPECT_EQ(ds->state(), data::DatasetState::Edit);
    EXPECT_EQ(gridRows(grid).first(), QStringLiteral("Пченка|12,50|05-03-2024|[x]"));
    EXPECT_EQ(serverValue(QStringLiteral("select naziv from ui_stavki where id=1")).toString(), QStringLiteral("Брашно"));

    clickCell(grid, 1, 1);   // another row: the edited one is posted
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);
    // The post on the way must not disturb the move, so the cursor ends on the row that was
    // clicked.
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(serverValue(QStringLiteral("select naziv from ui_stavki where id=1")).toString(), QStringLiteral("Пченка"));
}

TEST_F(GridTest, DownPastTheLastRowAppendsAndEscapeDropsIt)
{
    clickCell(grid, 2, 0);
    // From the last row, Down opens a fourth, empty row at index 3, which exists only in the query
    // until it is posted.
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(ds->state(), data::DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    pressKey(grid, Qt::Key_Escape);
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(GridTest, ShiftClickCopiesTitlesAndPlainValuesWithTabsAndCarriageReturns)
{
    clickCell(grid, 1, 0);
    // The clicks touch rows 1 and 0 only, yet the copy below holds all three rows: Shift+click
    // copies the whole grid, not the range.
    clickCell(grid, 0, 2, Qt::ShiftModifier);
    // Titles of the visible columns; values as the fields' plain text, not the
    // grid's number format; a TAB after every cell, a lone CR after every line.
    const QString expected = QStringLiteral("Назив на ставката\tКоличина\tДатум\tАкт.\t\r"
                                            "Брашно\t12.5\t05-03-2024\t1\t\r"
                                            "Шеќер\t3\t06-03-2024\t0\t\r"
                                            "Жито\t1250.75\t\t1\t\r");
    EXPECT_EQ(effects().clipboard, expected);
    EXPECT_EQ(ds->recNo(), 1) << "the cursor is back on the clicked row";
}

TEST_F(GridTest, CopyOfAnEmptyGridIsTheTitleLine)
{
    db().exec(QStringLiteral("delete from ui_stavki"));
    // The rows were deleted by a direct statement, which the open query does not notice until it
    // is refreshed.
    ds->refresh();
    // Called directly, as an empty grid has no cell to Shift+click.
    grid->copyToClipboard();
    EXPECT_EQ(effects().clipboard, QStringLiteral("Назив на ставката\tКоличина\tДатум\tАкт.\t\r"));
}

TEST_F(GridTest, PlainClickCopiesNothing)
{
    clickCell(grid, 1, 0);
    EXPECT_TRUE(effects().clipboard.isEmpty());
}

TEST_F(GridTest, YesNoColumnTogglesOnAClickAndPosts)
{
    // Column 3 is aktiven. One click turns 0 into 1 and posts at once, so the server has it
    // although the row was not left.
    clickCell(grid, 1, 3);
    EXPECT_EQ(serverValue(QStringLiteral("select aktiven from ui_stavki where id=2")).toString(), QStringLiteral("1"));
    EXPECT_EQ(gridRows(grid).at(1), QStringLiteral("Шеќер|3,00|06-03-2024|[x]"));
    clickCell(grid, 1, 3);
    EXPECT_EQ(serverValue(QStringLiteral("select aktiven from ui_stavki where id=2")).toString(), QStringLiteral("0"));
}

TEST_F(GridTest, ReadOnlyGridNeitherEditsNorToggles)
{
    grid->setReadOnly(true);
    clickCell(grid, 1, 3);
    pressKey(grid, Qt::Key_F2);
    // The focus still on the grid shows that F2 opened no editor.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(ds->state(), data::DatasetState::Browse);
    EXPECT_EQ(serverValue(QStringLiteral("select aktiven from ui_stavki where id=2")).toString(), QStringLiteral("0"));
}

TEST_F(GridTest, MultiSelectionCanBeSwitchedOnAndOff)
{
    grid->setMultiSelect(true);
    clickCell(grid, 0, 0);
    // Ctrl adds row 2 and keeps row 0, leaving out the row between them.
    clickCell(grid, 2, 0, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 2}));
    grid->selectAllRows();
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 1, 2}));
    grid->setMultiSelect(false);
    // Switching off drops the selection of several rows and leaves just the current one.
    EXPECT_EQ(grid->selectedRows(), QList<int>{ds->currentRow()});
}

TEST_F(GridTest, HooksSeeTitleCellDoubleClickAndKeys)
{
    QStringList seen;
    grid->onTitleClick = [&](int col) { seen << QStringLiteral("title%1").arg(col); };
    grid->onCellClick = [&](int col) { seen << QStringLiteral("cell%1").arg(col); };
    grid->onDblClick = [&] { seen << QStringLiteral("dbl"); };
    grid->onKeyDown = [&](QKeyEvent* e) {
        seen << QStringLiteral("key");
        // True for Down keeps the grid from acting on it, which is why recNo is still 2 at the
        // end.
        return e->key() == Qt::Key_Down;   // swallowed: no move
    };
    clickCell(grid, 1, 2);
    doubleClickCell(grid, 1, 2);
    pressKey(grid, Qt::Key_Down);
    // The header's viewport receives the mouse, so the click goes there, 5 pixels inside section
    // 1.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    // Only presence is checked: a double click can bring cell clicks of its own, so order and
    // repeats are left open.
    EXPECT_TRUE(seen.contains(QStringLiteral("cell2")));
    EXPECT_TRUE(seen.contains(QStringLiteral("dbl")));
    EXPECT_TRUE(seen.contains(QStringLiteral("key")));
    EXPECT_TRUE(seen.contains(QStringLiteral("title1")));
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(GridTest, ColumnExitSeesTheColumnLeftAndMayRedirect)
{
    QList<int> left;
    // Runs while selectedColumn() still names the column being left. Going from 0 to 1 records 0
    // and is then sent on to 2; the redirect itself adds no second entry.
    grid->onColExit = [&] {
        left << grid->selectedColumn();
        if (grid->selectedColumn() == 0)
            grid->setSelectedColumn(2);
    };
    clickCell(grid, 0, 0);
    clickCell(grid, 0, 1);
    EXPECT_EQ(left, QList<int>{0});
    EXPECT_EQ(grid->selectedColumn(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    // Leaving column 2 does not meet the hook's condition, so the column asked for stands.
    grid->setSelectedColumn(1);
    EXPECT_EQ(grid->currentIndex().column(), 1);
}

TEST_F(GridTest, QuestionAnsweredNoLeavesTheDataUnchanged)
{
    struct Case {
        ui::Answer answer;
        int rowsLeft;
    };
    for (const Case& c : {Case{ui::Answer::No, 3}, Case{ui::Answer::Yes, 2}}) {
        // Rebuilt for each case, because Yes deletes a row; the refresh makes the open query read
        // the new table.
        Tf_proba::createTable();
        ds->refresh();
        clickCell(grid, 1, 0);
        // Queued before the click, since the button's handler asks at once. The question must name
        // the row clicked.
        dialogs().expectQuestion(c.answer, QStringLiteral("Шеќер"));
        click(form->Button1);
        EXPECT_EQ(serverValue(QStringLiteral("select count(*) from ui_stavki")).toInt(), c.rowsLeft);
        EXPECT_EQ(grid->model()->rowCount(), c.rowsLeft);
    }
}

} // namespace
} // namespace kovra::test
