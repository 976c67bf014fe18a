// The annual accounts' workbooks from small templates made here: positions
// found by their marker and number, column F left as the template has it,
// the fixed rows of the 550 set, value adjustments of the 540 set, the
// activities, the notes workbook's amounts and year marks, a missing
// template, and the notes' texts read back.

#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "statutory/annualworkbooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// Runs the annual-accounts and notes workbook functions on small templates and compares single
// cells of the result. A test builds a template with book() and mark(), saves it in the temporary
// directory, and passes its path with an input structure to the function under test. cell() then
// reopens the saved output, so the checks see what reached the disk and not an object in memory.
// The last test goes the other way and reads texts out of a workbook.
class WorkbooksTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // A template of `sheets` sheets; `mark` puts marker 1 and a position number.
    static void mark(office::Workbook& b, int sheet, int row, int markerCol, int numberCol, int aop)
    {
        b.sheet(sheet).setValue(row, markerCol, 1);
        b.sheet(sheet).setValue(row, numberCol, aop);
    }
    // A new Workbook already has its first sheet, so the loop starts at 2: book(4) adds Sheet2,
    // Sheet3 and Sheet4.
    static office::Workbook book(int sheets)
    {
        office::Workbook b;
        for (int i = 2; i <= sheets; ++i)
            b.addSheet(QStringLiteral("Sheet%1").arg(i));
        return b;
    }
    // Opens the file anew on each call. A cell that was never written comes back as an invalid
    // QVariant, which the isValid() checks below depend on.
    static QVariant cell(const QString& file, int sheet, int row, int col)
    {
        office::SheetReader r = office::SheetReader::open(file);
        r.selectSheet(sheet);
        return r.value(row, col);
    }

    QTemporaryDir dir;
};

TEST_F(WorkbooksTest, FormSetsPlacePositionsByMarkerAndRule)
{
    statutory::AnnualWorkbookInput in;
    in.client.ime = QStringLiteral("Прв клиент");
    in.godina = 2025;
    in.periodFrom = QStringLiteral("01.01.2025");
    in.periodTo = QStringLiteral("31.12.2025");
    in.activities[0] = {QStringLiteral("47.11 - Трговија на мало"), 5000};
    in.activities[1] = {QStringLiteral("Без цртичка"), 700};
    // Each entry gives a position, its isp mark, a form and two amounts. One list serves all three
    // form sets: 450 is checked on 201, 550 on the form 16 entries, and 540 on 5 and 44.
    in.values = {{201, "", "36", 1300, 800}, {23, "", "16", 23, 0}, {31, "", "16", 31, 0}, {37, "", "16", 37, 0},
                 {5, "", "13", 1000, 0},     {5, "isp", "13", -200, 0}, {44, "isp", "13", 77, 0}};

    // 450: position 201 on two marked rows; F keeps the template's 999.
    office::Workbook b450 = book(4);
    mark(b450, 1, 26, 7, 3, 201);
    mark(b450, 1, 40, 7, 3, 201);
    // The second amount of 201 is 800, so finding 999 here afterwards shows that column F was not
    // overwritten.
    b450.sheet(1).setValue(26, 6, 999);
    b450.saveAs(path("450.xlsx"));
    QStringList marks;
    ASSERT_TRUE(statutory::annualAccountsWorkbook(450, in, path("450.xlsx"), path("out450.xlsx"),
                                                  [&marks](const QString& t) { marks << t; }));
    EXPECT_EQ(cell(path("out450.xlsx"), 1, 26, 5).toLongLong(), 1300);
    // A position marked on two rows is filled on both, not just on the first match.
    EXPECT_EQ(cell(path("out450.xlsx"), 1, 40, 5).toLongLong(), 1300);
    EXPECT_EQ(cell(path("out450.xlsx"), 1, 26, 6).toLongLong(), 999);
    EXPECT_EQ(cell(path("out450.xlsx"), 1, 20, 2).toString(), QStringLiteral("за периодот од 01.01.2025 до 31.12.2025"));
    // The code is the text before the dash, with its trailing space kept. Activities go to rows
    // from 23 on, so the second one would land on row 24.
    EXPECT_EQ(cell(path("out450.xlsx"), 4, 23, 2).toString(), QStringLiteral("47.11 "));
    EXPECT_EQ(cell(path("out450.xlsx"), 4, 23, 4).toLongLong(), 5000);
    EXPECT_FALSE(cell(path("out450.xlsx"), 4, 24, 2).isValid());    // no "-": not written
    // The callback reports steps in order: three negative marks come before the first position
    // number.
    EXPECT_EQ(marks.mid(0, 4), (QStringList{"-5", "-4", "-3", "201"}));
    EXPECT_TRUE(marks.contains(QStringLiteral("Naslov ")));

    // 550: the fixed rows of form 16.
    book(3).saveAs(path("550.xlsx"));
    ASSERT_TRUE(statutory::annualAccountsWorkbook(550, in, path("550.xlsx"), path("out550.xlsx")));
    // This template carries no markers at all, so 23 can reach row 41 and 31 row 55 by fixed
    // placement alone.
    EXPECT_EQ(cell(path("out550.xlsx"), 1, 41, 5).toLongLong(), 23);
    EXPECT_EQ(cell(path("out550.xlsx"), 1, 55, 5).toLongLong(), 31);
    office::SheetReader r550 = office::SheetReader::open(path("out550.xlsx"));
    // Position 37 has no fixed row and must not turn up anywhere in column E. Blank cells convert
    // to 0, so they cannot match by accident.
    for (int row = 1; row <= r550.rowCount(); ++row)
        EXPECT_NE(r550.value(row, 5).toLongLong(), 37) << row;

    // 540: a gross row and its adjustment on one template row; 44's adjustment in E.
    office::Workbook b540 = book(5);
    // The marker sits in column 8 for this set, against column 7 for 450.
    mark(b540, 1, 30, 8, 3, 5);
    mark(b540, 1, 31, 8, 3, 44);
    b540.saveAs(path("540.xlsx"));
    ASSERT_TRUE(statutory::annualAccountsWorkbook(540, in, path("540.xlsx"), path("out540.xlsx")));
    EXPECT_EQ(cell(path("out540.xlsx"), 1, 30, 5).toLongLong(), 1000);
    EXPECT_EQ(cell(path("out540.xlsx"), 1, 30, 6).toLongLong(), -200);
    EXPECT_EQ(cell(path("out540.xlsx"), 1, 31, 5).toLongLong(), 77);

    // An unknown form set returns false and leaves no output file, even though the template itself
    // exists.
    EXPECT_FALSE(statutory::annualAccountsWorkbook(600, in, path("540.xlsx"), path("out600.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(path("out600.xlsx")));
}

TEST_F(WorkbooksTest, NotesWorkbookAmountsAndYearMarks)
{
    office::Workbook b = book(1);
    b.sheet(1).setValue(120, 2, QStringLiteral("Состојба [T] и [P]"));
    b.sheet(1).setValue(298, 5, QStringLiteral("[T] [P]"));
    b.saveAs(path("beleski.xlsx"));
    statutory::NotesWorkbookInput in;
    in.godina = 2025;
    in.texts.insert(QStringLiteral("osnovno"), 3);
    in.texts.insert(QStringLiteral("rizik6"), QStringLiteral("Ризик"));
    // An entry holds the note number, a row kind, the sheet row and five amounts. For note 7 the
    // amounts run over columns 5 to 9, so the fifth, 5, is expected in column 9.
    statutory::NoteAmounts n7{7, "V", 110, {1, 2, 3, 4, 5}};
    statutory::NoteAmounts n8{8, "V", 111, {1, 0, 0, 0, 300}};
    statutory::NoteAmounts n14{14, "V", 150, {40, 50, 0, 0, 0}};
    // The kind is "A" and not "V", so none of its nines may reach row 112.
    statutory::NoteAmounts heading{7, "A", 112, {9, 9, 9, 9, 9}};
    in.rows = {n7, n8, n14, heading};
    statutory::notesWorkbook(in, path("beleski.xlsx"), path("out.xlsx"));
    const QString out = path("out.xlsx");
    EXPECT_EQ(cell(out, 1, 110, 9).toLongLong(), 5);
    EXPECT_EQ(cell(out, 1, 111, 5).toLongLong(), 1);
    EXPECT_FALSE(cell(out, 1, 111, 6).isValid());    // 0 is not written
    EXPECT_FALSE(cell(out, 1, 111, 9).isValid());    // note 8 has no fifth column
    // Note 14 spreads its amounts differently: the first goes to column 7 and the second to column
    // 9.
    EXPECT_EQ(cell(out, 1, 150, 7).toLongLong(), 40);
    EXPECT_EQ(cell(out, 1, 150, 9).toLongLong(), 50);
    EXPECT_FALSE(cell(out, 1, 112, 5).isValid());
    EXPECT_EQ(cell(out, 1, 120, 2).toString(), QStringLiteral("Состојба 2025 и 2024"));
    // In this cell just the current year is filled in and [P] stays as typed, unlike in row 120.
    EXPECT_EQ(cell(out, 1, 298, 5).toString(), QStringLiteral("2025 [P]"));
    EXPECT_EQ(cell(out, 1, 19, 5).toLongLong(), 3);
    EXPECT_EQ(cell(out, 1, 74, 2).toString(), QStringLiteral("Ризик"));
}

TEST_F(WorkbooksTest, MissingTemplatesAndTextsReadBack)
{
    try {
        statutory::templatePath(dir.path(), QStringLiteral("450.xlsx"));
        ADD_FAILURE();
    } catch (const statutory::WorkbookError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Симнете го фајлот 450.xlsx од страната на kovra и сместете го во ")
                                + QDir::toNativeSeparators(path("450.xlsx")));
    }
    // An old .xls of the same base name does not count as the .xlsx template.
    QFile old(path("540.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("xls");
    old.close();
    EXPECT_THROW(statutory::templatePath(dir.path(), QStringLiteral("540.xlsx")), statutory::WorkbookError);

    office::Workbook b = book(1);
    b.sheet(1).setValue(20, 5, QStringLiteral("Еден сопственик"));
    b.sheet(1).setValue(74, 2, QStringLiteral("Ризик"));
    b.saveAs(path("beleski.xlsx"));
    const auto texts = statutory::notesFromWorkbook(path("beleski.xlsx"));
    // Only the two filled cells give entries; empty ones are left out of the map, not returned as
    // empty texts.
    EXPECT_EQ(texts.size(), 2);
    EXPECT_EQ(texts.value(QStringLiteral("struktura")), QStringLiteral("Еден сопственик"));
    EXPECT_FALSE(texts.contains(QStringLiteral("procenki4")));    // B46 empty: the field keeps its text

    // A date in a text cell is refused, and the message names the cell so the user can find it.
    b.sheet(1).setValue(46, 2, QDate(2025, 1, 1));
    b.saveAs(path("beleski.xlsx"));
    try {
        statutory::notesFromWorkbook(path("beleski.xlsx"));
        ADD_FAILURE();
    } catch (const statutory::WorkbookError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ќелијата B46"))) << e.text().toStdString();
    }
}

} // namespace
