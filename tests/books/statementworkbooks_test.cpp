// The financial-statement workbooks: templates written here, filled from
// journal lines of the test client, and read back from the saved copies.

#include "books/overviews_fixture.h"
#include "books/statementworkbooks.h"
#include "ledger/reports/analytic.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/workbook_template.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using books::ReportFamily;
using books::StatementPeriod;
using books::StatementWorkbooks;
using books::TemplateKey;

// Gives each test its own folder of templates, a period covering 2025 and a StatementWorkbooks
// object working on the test database. A test books its lines, writes a template with
// makeTemplate, runs one of the workbook methods and reads the saved copy back with cell and
// numbers.
class StatementWorkbooksTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        // The base comes first because db() and reps, used below, belong to it.
        OverviewsTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        reports = std::make_unique<ledger::Dm1Reports>(db());
        analytic = std::make_unique<ledger::Dm1Analytic>(db(), *reports);
        // Built last, since it is given both report objects made above.
        workbooks = std::make_unique<StatementWorkbooks>(db(), *reports, *analytic, reps->Mpregled2);
        // Templates are looked for in this folder, so makeTemplate has to save there too.
        workbooks->folder = folder.path();
        period.from = QStringLiteral("01-01-2025");
        period.to = QStringLiteral("31-12-2025");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of building, so that no object outlives one it was
        // given, and before the base fixture is taken down.
        workbooks.reset();
        analytic.reset();
        reports.reset();
        OverviewsTest::TearDown();
    }

    // A template of `sheets` sheets ("Sheet1", "L2", "L3"...); `fill` writes
    // those from `filled` on.
    void makeTemplate(const QString& name, int sheets, int filled, const std::function<void(office::Sheet&)>& fill)
    {
        office::Workbook wb;
        for (int i = 1; i <= sheets; ++i) {
            // A new workbook already has its first sheet, so sheets are added from the second on.
            // The names matter to the tests, which look up formulas by sheet name.
            office::Sheet& s = i == 1 ? wb.sheet(1) : wb.addSheet(QStringLiteral("L%1").arg(i));
            if (i >= filled)
                fill(s);
            else
                s.setValue(1, 1, QStringLiteral("друг лист"));
        }
        wb.saveAs(QDir(folder.path()).filePath(name));
    }

    // A cell of a saved copy: its number, or its text.
    static QVariant cell(const QString& path, int sheet, int row, int col)
    {
        office::SheetReader r = office::SheetReader::fromXlsx(path);
        r.selectSheet(sheet);
        return r.value(row, col);
    }
    // Reads the cells of one row, both end columns included. An empty cell comes back as -999, so
    // that a cell left alone can be told from one where 0 was written.
    static std::vector<double> numbers(const QString& path, int sheet, int row, int fromCol, int toCol)
    {
        office::SheetReader r = office::SheetReader::fromXlsx(path);
        r.selectSheet(sheet);
        std::vector<double> out;
        for (int c = fromCol; c <= toCol; ++c)
            out.push_back(r.isEmpty(row, c) ? -999 : r.number(row, c));
        return out;
    }

    // The lines' VAT months, as the journal sets them.
    void vatMonths() { db().exec(QStringLiteral("update gkniga set mes=month(data) where mes=0")); }

    // Gives a unit to the 2025 lines of an account that have exactly this debit. Lines of one
    // account must therefore differ in amount if they are to get different units, and credit lines
    // need an update of their own.
    void setUnit(const QString& konto, double dolguva, const QString& edin)
    {
        db().exec(data::Sql("update gkniga set edin=? where (kcg='1#1#2025') and (konto=?) and (dolguva=?)",
                            {edin, konto, QVariant::fromValue(core::Currency::fromDouble(dolguva))}));
    }

    QTemporaryDir folder;
    StatementPeriod period;
    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Dm1Analytic> analytic;
    std::unique_ptr<StatementWorkbooks> workbooks;
};

// A synthetic key is always three digits: a shorter one is filled with zeros on the left, and a
// longer one keeps its last three, so "1200" becomes "200" and not "120". The report keys follow
// other rules, checked in the second half.
TEST(StatementWorkbookKeys, SyntheticAndReportKeysReadAsTheTemplateMeansThem)
{
    EXPECT_EQ(books::syntheticKey(QStringLiteral("10")), QStringLiteral("010"));
    EXPECT_EQ(books::syntheticKey(QStringLiteral("1200")), QStringLiteral("200"));
    EXPECT_EQ(books::syntheticKey(QStringLiteral("120")), QStringLiteral("120"));

    struct Case {
        const char* cell;
        TemplateKey::Kind kind;
        const char* konto;
        int firma;
    };
    // Without a slash, one or two digits are a prefix and four are an account. With a slash, the
    // part after it must be a partner number. When it is not, the account is still returned and
    // firma is -1, whereas an empty cell leaves firma at 0.
    const Case cases[] = {
        {"12", TemplateKey::Prefix, "12", 0},
        {"1", TemplateKey::Prefix, "1", 0},
        {"1200", TemplateKey::Account, "1200", 0},
        {"220/15", TemplateKey::Partner, "220", 15},
        {"2200/7", TemplateKey::Partner, "2200", 7},
        {"220/x", TemplateKey::Unreadable, "220", -1},
        {"", TemplateKey::Unreadable, "", 0},
    };
    for (const Case& c : cases) {
        // Adds the key to a failure message, since the loop reports the same source lines for each
        // case.
        SCOPED_TRACE(c.cell);
        const TemplateKey k = books::readTemplateKey(QString::fromUtf8(c.cell));
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.konto, QString::fromUtf8(c.konto));
        EXPECT_EQ(k.firma, c.firma);
    }
}

// Variant 1 writes nine columns from C: debit, credit and balance of the opening entry, of the
// period's turnover and of both together. Here that is 1000, 0, 1000, then 500, 300, 200, then
// 1500, 300, 1200. Variant 2 writes just the opening balance and the two turnovers.
TEST_F(StatementWorkbooksTest, PeriodStatementsFillTheSixthSheetBySyntheticAccount)
{
    // This line, dated 1 January under the number 00-0001, is the one that ends up in the opening
    // columns. The other two count as turnover.
    gline(0, QStringLiteral("1200"), QDate(2025, 1, 1), 1000, 0, {}, {}, 0, 0, QStringLiteral("00-0001"));
    gline(0, QStringLiteral("1200"), QDate(2025, 3, 5), 500, 0);
    gline(0, QStringLiteral("1200"), QDate(2025, 4, 5), 0, 300);
    for (const int variant : {1, 2}) {
        makeTemplate(QStringLiteral("Finansiski izvestai %1.xlsx").arg(variant), 6, 6, [&](office::Sheet& s) {
            // The two templates start their accounts on different rows, 3 and 2.
            const int row = variant == 1 ? 3 : 2;
            // The key is stored as a number here and as text in the next row, and both kinds of
            // cell have to be readable.
            s.setValue(row, 1, 120);
            s.setValue(row + 1, 1, QStringLiteral("1200"));   // read as 200: nothing
            s.setValue(row + 2, 1, 10);                      // read as 010: nothing
            s.setFormula(row, 13, QStringLiteral("C%1+D%1").arg(row));
        });
    }
    // Has to follow the last gline, because the update reaches only lines already in the table.
    vatMonths();
    const books::WorkbookRun one = workbooks->periodStatements(1, session, period);
    ASSERT_FALSE(one.saved.isEmpty()) << one.message.toStdString();
    EXPECT_EQ(numbers(one.saved, 6, 3, 3, 11), (std::vector<double>{1000, 0, 1000, 500, 300, 200, 1500, 300, 1200}));
    // A key with no matching account leaves its cells empty instead of writing zeros.
    EXPECT_EQ(numbers(one.saved, 6, 4, 3, 4), (std::vector<double>{-999, -999}));
    EXPECT_EQ(numbers(one.saved, 6, 5, 3, 4), (std::vector<double>{-999, -999}));
    EXPECT_EQ(cell(one.saved, 1, 1, 1).toString(), QStringLiteral("друг лист"));
    office::WorkbookTemplate copy = office::WorkbookTemplate::open(one.saved);
    // The formula must remain a formula in the copy, so that the spreadsheet can still calculate
    // it from the filled cells.
    EXPECT_TRUE(copy.hasFormula(QStringLiteral("L6"), 3, 13));

    const books::WorkbookRun two = workbooks->periodStatements(2, session, period);
    ASSERT_FALSE(two.saved.isEmpty()) << two.message.toStdString();
    EXPECT_EQ(numbers(two.saved, 6, 2, 3, 6), (std::vector<double>{1000, 500, 300, -999}));
}

// The two kinds of failure are reported differently: a date that cannot be read throws, while a
// missing template returns a message for the user and an empty path.
TEST_F(StatementWorkbooksTest, BadDateOrMissingTemplateSavesNothing)
{
    period.to = QStringLiteral("31-13-2025");
    EXPECT_THROW(workbooks->periodStatements(1, session, period), ledger::ReportInputError);
    // The valid date is put back so that the next run fails on the template alone.
    period.to = QStringLiteral("31-12-2025");

    const books::WorkbookRun missing = workbooks->periodStatements(2, session, period);
    EXPECT_TRUE(missing.saved.isEmpty());
    EXPECT_TRUE(missing.message.startsWith(QStringLiteral("Симнете го фајлот Finansiski izvestai 2.xls")));
    EXPECT_TRUE(missing.message.contains(QDir(folder.path()).filePath(QStringLiteral("Finansiski izvestai 2.xlsx"))));

    // A file of the right name in the older .xls format does not count as the template, and the
    // message still asks for the .xlsx one.
    QFile old(QDir(folder.path()).filePath(QStringLiteral("Finansiski izvestai 3.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const books::WorkbookRun xls = workbooks->yearStatements(session);
    EXPECT_TRUE(xls.saved.isEmpty());
    EXPECT_TRUE(xls.message.contains(QStringLiteral("Finansiski izvestai 3.xlsx")));

    // No template for the model exists in the folder, and its message is a fixed text that names
    // no file.
    EXPECT_EQ(workbooks->model(session, period).message, QStringLiteral("Pobarajte objasnuvanje"));
    EXPECT_EQ(workbooks->report(QStringLiteral("Controlling nema.xlsx"), ReportFamily::Controlling, false, session,
                                period, {}, {}).saved,
              QString());
}

// Sheet 7 takes the session's year and sheet 8 the year before, from row 4 and in columns D to L,
// with the same nine figures as the first period statement. No period is passed in.
TEST_F(StatementWorkbooksTest, YearStatementsFillThisYearAndTheYearBeforeLeavingFormulaRows)
{
    gline(0, QStringLiteral("1200"), QDate(2025, 1, 1), 1000, 0, {}, {}, 0, 0, QStringLiteral("00-0001"));
    gline(0, QStringLiteral("1200"), QDate(2025, 3, 5), 500, 300);
    // Without the formula in its row this 70 would appear beside key 130, which is what makes the
    // empty cells there meaningful.
    gline(0, QStringLiteral("1300"), QDate(2025, 3, 5), 70, 0);
    gline(0, QStringLiteral("1200"), QDate(2024, 6, 5), 40, 0);
    makeTemplate(QStringLiteral("Finansiski izvestai 3.xlsx"), 8, 7, [](office::Sheet& s) {
        s.setValue(4, 1, QStringLiteral("120"));
        // Here a four-digit key is taken as the account itself, unlike in the period statements.
        // It gives the same figures as 120 because 1200 is the one account booked under 120.
        s.setValue(5, 1, QStringLiteral("1200"));
        s.setValue(6, 1, QStringLiteral("130"));
        // One formula in column D keeps the whole row from being filled, so E6 stays empty as
        // well.
        s.setFormula(6, 4, QStringLiteral("D4+D5"));
        s.setValue(7, 1, QStringLiteral("Вкупно"));
    });   // the seventh and the eighth sheet alike
    const books::WorkbookRun run = workbooks->yearStatements(session);
    ASSERT_FALSE(run.saved.isEmpty()) << run.message.toStdString();
    const std::vector<double> year{1000, 0, 1000, 500, 300, 200, 1500, 300, 1200};
    EXPECT_EQ(numbers(run.saved, 7, 4, 4, 12), year);
    EXPECT_EQ(numbers(run.saved, 7, 5, 4, 12), year);
    EXPECT_TRUE(office::WorkbookTemplate::open(run.saved).hasFormula(QStringLiteral("L7"), 6, 4));
    EXPECT_EQ(numbers(run.saved, 7, 6, 5, 5), (std::vector<double>{-999}));
    // 2024 has no opening entry, so the first three figures are 0 and the turnover of 40 is also
    // the total.
    EXPECT_EQ(numbers(run.saved, 8, 4, 4, 12), (std::vector<double>{0, 0, 0, 40, 0, 40, 40, 0, 40}));
    EXPECT_EQ(numbers(run.saved, 8, 5, 4, 12), (std::vector<double>{0, 0, 0, 40, 0, 40, 40, 0, 40}));
    EXPECT_EQ(numbers(run.saved, 8, 6, 5, 5), (std::vector<double>{-999}));
}

// Debit goes to column B and credit to column C. Prefix "1" adds 1000.40 and 200.60 to 1201, and
// "220/8" adds the credits 100 and 50 of partner 8 without the 7 of partner 9.
TEST_F(StatementWorkbooksTest, StatementsFamilyReadsPrefixAccountAndPartnerKeys)
{
    gline(0, QStringLiteral("1200"), QDate(2025, 3, 5), 1000.40, 0);
    gline(0, QStringLiteral("1300"), QDate(2025, 3, 5), 200.60, 0);
    gline(8, QStringLiteral("220"), QDate(2025, 3, 6), 0, 100);
    gline(8, QStringLiteral("220"), QDate(2025, 3, 7), 0, 50);
    gline(9, QStringLiteral("220"), QDate(2025, 3, 7), 0, 7);
    setUnit(QStringLiteral("1200"), 1000.40, QStringLiteral("A"));
    // These two lines are picked by their credit, since setUnit looks at the debit. Putting
    // partner 8's amounts into different units is what separates the two runs below: 150 when
    // summed, 100 when one unit row is taken.
    db().exec(QStringLiteral("update gkniga set edin='B' where konto='220' and pobaruva=50"));
    db().exec(QStringLiteral("update gkniga set edin='A' where konto='220' and pobaruva=100"));
    makeTemplate(QStringLiteral("Finansiski izvestaj bilans.xlsx"), 2, 1, [](office::Sheet& s) {
        s.setValue(6, 1, QStringLiteral("1"));
        s.setValue(7, 1, QStringLiteral("15"));
        s.setValue(8, 1, QStringLiteral("1300"));
        s.setValue(9, 1, QStringLiteral("220/8"));
        s.setValue(10, 1, QStringLiteral("220/x"));
        s.setValue(10, 2, 77);
        s.setValue(11, 1, QStringLiteral("220/15"));
        s.setFormula(12, 2, QStringLiteral("B6+B8"));
    });
    vatMonths();
    const books::WorkbookRun run = workbooks->report(QStringLiteral("Finansiski izvestaj bilans.xlsx"),
                                                     ReportFamily::Statements, false, session, period,
                                                     QStringLiteral("Алфа"), QStringLiteral("Битола"));
    ASSERT_FALSE(run.saved.isEmpty()) << run.message.toStdString();
    // The heading joins the two names passed in, and below it come the year and the period written
    // with dots.
    EXPECT_EQ(cell(run.saved, 1, 1, 2).toString(), QStringLiteral("Алфа Битола"));
    EXPECT_EQ(cell(run.saved, 1, 2, 2).toDouble(), 2025);
    EXPECT_EQ(cell(run.saved, 1, 3, 2).toString(), QStringLiteral("01.01.2025  -  31.12.2025"));
    EXPECT_EQ(numbers(run.saved, 1, 6, 2, 3), (std::vector<double>{1201, 0}));
    // A prefix without any lines is written as zeros, whereas a partner key without lines, such as
    // 220/15, leaves its cells empty.
    EXPECT_EQ(numbers(run.saved, 1, 7, 2, 3), (std::vector<double>{0, 0}));
    EXPECT_EQ(numbers(run.saved, 1, 8, 2, 3), (std::vector<double>{200.6, 0}));
    EXPECT_EQ(numbers(run.saved, 1, 9, 2, 3), (std::vector<double>{0, 150}));
    // A key that cannot be read leaves its row as the template had it, including the 77, and is
    // named in the message.
    EXPECT_EQ(numbers(run.saved, 1, 10, 2, 3), (std::vector<double>{77, -999}));
    EXPECT_EQ(numbers(run.saved, 1, 11, 2, 3), (std::vector<double>{-999, -999}));
    EXPECT_TRUE(office::WorkbookTemplate::open(run.saved).hasFormula(QStringLiteral("Sheet1"), 12, 2));
    EXPECT_TRUE(run.message.contains(QStringLiteral("220/x")));
    EXPECT_EQ(numbers(run.saved, 2, 6, 2, 3), (std::vector<double>{-999, -999}));   // only the first sheet

    // For the whole year the partner's sums are those of its first unit row.
    const books::WorkbookRun units = workbooks->report(QStringLiteral("Finansiski izvestaj bilans.xlsx"),
                                                       ReportFamily::Statements, true, session, period, {}, {});
    // The first unit row of partner 8 is A with 100, so the 50 booked in unit B is missing from
    // this figure.
    EXPECT_EQ(numbers(units.saved, 1, 9, 2, 3), (std::vector<double>{0, 100}));
}

// The unit codes are read from row 2, from column K up to the first empty cell. Columns D to F
// hold debit, credit and balance, and column J holds what belongs to no listed unit: 450 - 300 -
// 100 = 50, the amount of unit C.
TEST_F(StatementWorkbooksTest, ControllingFamilySplitsAnAccountByTheListedUnits)
{
    gline(0, QStringLiteral("4000"), QDate(2025, 3, 5), 300, 0);
    gline(0, QStringLiteral("4000"), QDate(2025, 3, 5), 100, 0);
    gline(0, QStringLiteral("4000"), QDate(2025, 3, 5), 50, 0);
    gline(0, QStringLiteral("4010"), QDate(2025, 3, 5), 0, 20);
    setUnit(QStringLiteral("4000"), 300, QStringLiteral("A"));
    setUnit(QStringLiteral("4000"), 100, QStringLiteral("B"));
    setUnit(QStringLiteral("4000"), 50, QStringLiteral("C"));
    makeTemplate(QStringLiteral("Controlling 2025.xlsx"), 1, 1, [](office::Sheet& s) {
        s.setValue(2, 11, QStringLiteral("A"));
        s.setValue(2, 12, QStringLiteral("B"));
        // A listed unit without any lines: its cell is expected to stay empty, not to show 0.
        s.setValue(2, 13, QStringLiteral("D"));
        s.setValue(2, 15, QStringLiteral("C"));   // after the gap: not a unit column
        s.setValue(3, 1, QStringLiteral("4000"));
        s.setValue(4, 1, QStringLiteral("40"));
    });
    vatMonths();
    const books::WorkbookRun run = workbooks->report(QStringLiteral("Controlling 2025.xlsx"), ReportFamily::Controlling,
                                                     false, session, period, {}, {});
    ASSERT_FALSE(run.saved.isEmpty()) << run.message.toStdString();
    EXPECT_EQ(numbers(run.saved, 1, 3, 4, 6), (std::vector<double>{450, 0, 450}));
    EXPECT_EQ(numbers(run.saved, 1, 3, 10, 15), (std::vector<double>{50, 300, 100, -999, -999, -999}));
    // Key "40" is a prefix and takes in 4010 as well, so its credit of 20 brings the balance down
    // to 430.
    EXPECT_EQ(numbers(run.saved, 1, 4, 4, 6), (std::vector<double>{450, 20, 430}));

    // No family chosen: the template is only copied.
    const books::WorkbookRun copy = workbooks->report(QStringLiteral("Controlling 2025.xlsx"), ReportFamily::None,
                                                      false, session, period, {}, {});
    // The figures of the earlier run are absent, so the copy is made from the template and not
    // from a previous result.
    EXPECT_EQ(numbers(copy.saved, 1, 3, 4, 6), (std::vector<double>{-999, -999, -999}));
}

// A turnover is the credit of three months in a row, and the windows cross the new year: November
// to January gives 100 + 200 + 300 = 600, December to February 200 + 300 + 400 = 900. A year later
// the same windows give 60 and 90.
TEST_F(StatementWorkbooksTest, SupportFormTakesThreeMonthTurnoversAndHeadcounts)
{
    const std::pair<QDate, double> credits[] = {
        {QDate(2019, 11, 3), 100}, {QDate(2019, 12, 3), 200}, {QDate(2020, 1, 3), 300}, {QDate(2020, 2, 3), 400},
        {QDate(2020, 11, 3), 10},  {QDate(2020, 12, 3), 20},  {QDate(2021, 1, 3), 30},  {QDate(2021, 2, 3), 40}};
    for (const auto& [date, sum] : credits)
        gline(0, QStringLiteral("7400"), date, 0, sum);
    // Counting this line would raise both sums of the later year by 1000, to 1060 and 1090.
    gline(0, QStringLiteral("7500"), QDate(2021, 1, 3), 0, 1000);   // not a listed code
    // Writes one payroll run: a header in plata1 and a row in plata2 for each employee, tied
    // together by vrska. The headcount expected below equals the number of those rows.
    auto run = [&](const char* kcg, const char* godmes, const char* vrska, int employees) {
        db().exec(data::Sql("insert into plata1 (knig,client,kcg,godmes,vrska) values (1,1,?,?,?)",
                            {QString::fromLatin1(kcg), QString::fromLatin1(godmes), QString::fromLatin1(vrska)}));
        for (int i = 1; i <= employees; ++i)
            db().exec(data::Sql("insert into plata2 (knig,client,vrska,godmes,sifra) values (1,1,?,?,?)",
                                {QString::fromLatin1(vrska), QString::fromLatin1(godmes), i}));
    };
    run("1#1#2021", "2021-01", "r1", 3);
    // A second run in the same month. The form is expected to show 3, so the headcount is neither
    // the sum, 12, nor the larger one, 9.
    run("1#1#2021", "2021-01", "r2", 9);
    run("1#1#2020", "2020-12", "r3", 2);
    makeTemplate(QStringLiteral("Finansiska podrska 2021.xlsx"), 1, 1, [](office::Sheet& s) {
        s.setValue(4, 11, QStringLiteral("740"));
        // A value already in a headcount cell, there to show what happens when no headcount is
        // found for it.
        s.setValue(11, 6, 77);
    });
    // The year is changed on a copy, so the fixture's own session keeps its year.
    data::Session s2021 = session;
    s2021.godina = 2021;
    QStringList kon;
    const books::WorkbookRun r = workbooks->support(s2021, QStringLiteral("Алфа ДООЕЛ Скопје Центар"), kon);
    ASSERT_FALSE(r.saved.isEmpty()) << r.message.toStdString();
    // The list passed in comes back with the account codes found in column K of the template.
    EXPECT_EQ(kon.value(0), QStringLiteral("740"));
    EXPECT_EQ(cell(r.saved, 1, 1, 7).toString(), QStringLiteral("Алфа ДООЕЛ Скопје Центар"));
    EXPECT_EQ(numbers(r.saved, 1, 4, 4, 4), (std::vector<double>{600}));
    EXPECT_EQ(numbers(r.saved, 1, 5, 4, 4), (std::vector<double>{900}));
    EXPECT_EQ(numbers(r.saved, 1, 10, 4, 4), (std::vector<double>{60}));
    EXPECT_EQ(numbers(r.saved, 1, 11, 4, 4), (std::vector<double>{90}));
    EXPECT_EQ(numbers(r.saved, 1, 10, 6, 6), (std::vector<double>{3}));
    // Nothing was found for this row, so the template's 77 stays and is not overwritten with 0.
    EXPECT_EQ(numbers(r.saved, 1, 11, 6, 6), (std::vector<double>{77}));
    EXPECT_EQ(numbers(r.saved, 1, 15, 6, 6), (std::vector<double>{2}));
    // The file name starts with the first 15 characters of the client's name, spaces included,
    // followed by the template's name. The cell in the form keeps the name in full.
    EXPECT_TRUE(QFileInfo(r.saved).fileName().startsWith(QStringLiteral("Алфа ДООЕЛ Скоп Finansiska")));
}

} // namespace
} // namespace kovra::test
