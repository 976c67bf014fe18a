// The form F-1: a payroll added into the client's own workbook by personal
// number, read back with the office layer.

#include "payroll_workbook_fixture.h"

#include "core/text.h"
#include "office/sheet_reader.h"
#include "payroll/dm2_later.h"
#include "payrollreports/audit_export.h"
#include "payrollreports/f1_form.h"
#include "payrollreports/templatefile.h"

#include <QRegularExpression>

namespace kovra::test {
namespace {

using payrollreports::F1Variant;

class F1Test : public PayrollWorkbookTest {
protected:
    void SetUp() override
    {
        PayrollWorkbookTest::SetUp();
        month(3);
        // The employee of the checks: two rows in March, an allowance of
        // form column 0 and overtime on the first.
        employee(1, QStringLiteral("0101990450001"), QStringLiteral("Ана"), {{"benstaz", "0"}});
        row(March, 1, QStringLiteral("1"),
            {{"plata_vkup", 30000}, {"pio1", 8400}, {"vk_odbit", 8400}, {"persdan", 1281}, {"plataef1", 20319}, {"godstaz", 12}, {"messtaz", 3}},
            {{"cas1", 10}, {"izn1", 2000}});
        row(March, 1, QStringLiteral("2"),
            {{"plata_vkup", 10000}, {"pio1", 2800}, {"vk_odbit", 2800}, {"persdan", 720}, {"plataef1", 6480}, {"godstaz", 12}, {"messtaz", 3}});
        allowance(March, 1, 0, 1, QStringLiteral("1"), 1500);
        // Service kind 7: never on the form.
        employee(2, QStringLiteral("0202990450002"), QStringLiteral("Бојан"), {{"benstaz", "7"}});
        row(March, 2, QStringLiteral("1"), {{"plata_vkup", 50000}, {"plataef1", 35000}, {"persdan", 5000}});
    }

    // The client's "Obrazec F1.xlsx": a line kept for someone not paid this
    // month (row 8), the employee's line (row 9), a blank row, then the
    // budget block with a sum over the lines under it.
    QString templateB()
    {
        office::Workbook book;
        office::Sheet& s = book.sheet(1);
        s.setValue(8, 1, 1);
        s.setValue(8, 2, QStringLiteral("'0303990450003"));
        s.setValue(8, 3, QStringLiteral("Stari"));
        s.setValue(8, 7, 777);
        s.setValue(9, 2, QStringLiteral("'0101990450001"));
        s.setValue(9, 3, QStringLiteral("Ana"));
        s.setValue(9, 7, 99999);   // last month's, cleared first
        s.cell(9, 10).setNumberFormat(QStringLiteral("#,##0.00"));   // the formula's cell keeps its look
        s.setValue(11, 6, QStringLiteral("Обезбедено од буџет"));
        s.setFormula(18, 7, QStringLiteral("=SUM(G8:G10)"));
        const QString path = QDir(templateDir(QStringLiteral("1"))).filePath(QStringLiteral("Obrazec F1.xlsx"));
        book.saveAs(path);
        return path;
    }
    QString run(F1Variant v, const QString& box = {})
    {
        open(March);
        return f1.run(v, box);
    }

    const QString March = vrskaOf(3);
    payrollreports::F1Form f1{dm, nullptr};
};

TEST_F(F1Test, VariantBAddsTheEmployeesRowsIntoTheLineOfThePersonalNumber)
{
    const QString path = templateB();
    // The style index of J9 (column 10 of the employee's line) in the template.
    auto styleOfJ9 = [&] {
        static const QRegularExpression j9(QStringLiteral("<c r=\"J9\"[^>]* s=\"(\\d+)\"|<c s=\"(\\d+)\"[^>]* r=\"J9\""));
        const QRegularExpressionMatch m = j9.match(sheetXml(path));
        return m.captured(1) + m.captured(2);
    };
    const QString style = styleOfJ9();
    ASSERT_FALSE(style.isEmpty());
    ASSERT_EQ(run(F1Variant::B), path);
    EXPECT_EQ(styleOfJ9(), style);
    ASSERT_EQ(desktop().opened.size(), 1);
    EXPECT_EQ(desktop().opened.first().toLocalFile(), path);

    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(1, 1), QStringLiteral("Прва Фирма"));
    EXPECT_EQ(s.text(5, 4), QStringLiteral("2024-03"));
    const std::pair<int, double> cells[] = {{7, 40000}, {8, 13201}, {9, 26799}, {14, 10}, {15, 2000},
                                            {18, 1500}, {22, 12},   {23, 3}};
    for (const auto& [col, value] : cells)
        EXPECT_EQ(s.number(9, col), value) << "column " << col;
    EXPECT_EQ(s.number(9, 17), 0);
    // Column 10 is the sheet's own formula; the years of service come once.
    EXPECT_TRUE(sheetXml(path).contains(QStringLiteral("<f>G9-K9-M9-O9-P9-Q9-R9-S9</f>"))) << qPrintable(sheetXml(path));
    // The budget block holds the totals of the taken employees only (kind 7 left out).
    EXPECT_EQ(s.number(11, 7), 40000);
    EXPECT_EQ(s.number(12, 7), 26799);
    EXPECT_EQ(s.number(17, 7), 2001);
    // The line of someone not paid keeps its name, its amounts cleared, and is listed.
    EXPECT_EQ(s.text(8, 3), QStringLiteral("Stari"));
    EXPECT_EQ(s.number(8, 7), 0);
    EXPECT_EQ(s.number(8, 1), 1);
    EXPECT_EQ(s.number(9, 1), 2);
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("0303990450003"))) << qPrintable(dialogs().messages().last());
    EXPECT_FALSE(dialogs().messages().last().contains(QStringLiteral("Бојан")));
}

TEST_F(F1Test, ANewEmployeePushesTheBudgetBlockDownAndASecondRunChangesNothing)
{
    employee(3, QStringLiteral("0404990450004"), QStringLiteral("Вера"));
    row(March, 3, QStringLiteral("1"), {{"plata_vkup", 20000}, {"plataef1", 14000}, {"persdan", 1000}});
    // A pay row without a personal number is listed, never matched.
    employee(4, QStringLiteral(""), QStringLiteral("Горан"));
    row(March, 4, QStringLiteral("1"), {{"plata_vkup", 5000}});
    const QString path = templateB();
    run(F1Variant::B);
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(10, 2), QStringLiteral("0404990450004"));
    EXPECT_EQ(s.text(10, 3), core::mb_en(QStringLiteral("Вера")));
    EXPECT_EQ(s.number(10, 7), 20000);
    EXPECT_EQ(s.number(10, 1), 3);
    EXPECT_TRUE(s.isEmpty(11, 6));
    EXPECT_EQ(s.text(12, 6), QStringLiteral("Обезбедено од буџет"));
    EXPECT_EQ(s.number(12, 7), 65000);   // with the employee without a number
    // The sum under the block moved with it and takes the new line in.
    const QString xml = sheetXml(path);
    EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"G19\"")) && xml.contains(QStringLiteral("SUM(G8:G11)"))) << qPrintable(xml);
    EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("Горан")));

    // A second run leaves every value and formula as the first did.
    auto picture = [&] {
        QStringList cells;
        office::SheetReader r = office::SheetReader::open(path);
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 25; ++col)
                cells << r.text(row, col);
        static const QRegularExpression formula(QStringLiteral("<f>[^<]*</f>"));
        for (auto it = formula.globalMatch(sheetXml(path)); it.hasNext();)
            cells << it.next().captured();
        return cells;
    };
    const QStringList first = picture();
    run(F1Variant::B);
    EXPECT_EQ(picture(), first);
}

TEST_F(F1Test, VariantAReportsAnEmployeeMissingFromTheForm)
{
    office::Workbook book;
    book.sheet(1).setValue(5, 2, QStringLiteral("'0303990450003"));
    const QString path = QDir(templateDir(QStringLiteral("1"))).filePath(QStringLiteral("F1 obrazec.xlsx"));
    book.saveAs(path);
    run(F1Variant::A);
    EXPECT_TRUE(dialogs().messages().contains(QStringLiteral("Нема податоци во Ф1 за Ана Презиме")))
        << qPrintable(dialogs().messages().join(u'|'));
    // Once per pay row of the employee.
    EXPECT_EQ(dialogs().messages().count(QStringLiteral("Нема податоци во Ф1 за Ана Презиме")), 2);
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(1, 8), QStringLiteral("Прва Фирма"));
    EXPECT_TRUE(s.isEmpty(6, 2));   // no budget row: the employee is skipped
}

TEST_F(F1Test, VariantCFindsItsTemplateThroughTheBoxAndStopsAtTheTotalRow)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    sheet.setValue(11, 2, QStringLiteral("'0101990450001"));
    sheet.setValue(13, 1, QStringLiteral("ВКУПНО"));
    sheet.setValue(14, 2, QStringLiteral("'0101990450001"));   // below the total: not a line
    book.saveAs(QDir(templateDir(QStringLiteral("1b"))).filePath(QStringLiteral("Obrazec F-1.xlsx")));
    const QString path = run(F1Variant::C, QStringLiteral("b"));
    ASSERT_FALSE(path.isEmpty());
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.number(11, 7), 40000);
    EXPECT_EQ(s.number(11, 8), 13201);
    EXPECT_EQ(s.number(11, 18), 1500);       // form column 0
    EXPECT_EQ(s.number(11, 14), 2000);
    EXPECT_EQ(s.number(11, 9), 40000 - 2000 - 1500);
    EXPECT_EQ(s.number(11, 21), 12);
    EXPECT_TRUE(s.isEmpty(14, 7));
    EXPECT_EQ(s.text(3, 3), QStringLiteral("Прва Фирма"));
}

// The XML-era window: variant D from the rows and their work-time periods,
// names as they are; and its Annex 6 from the era's own sums.
TEST_F(F1Test, XmlEraWindowFillsVariantDAndAnnexSix)
{
    payroll::Dm2LaterPayroll later{db(), shell, clients, payroll};
    const QString june = QStringLiteral("1#1#2024#06");
    insert(QStringLiteral("platan1"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"kcg", "1#1#2024"},
                                       {"mes", "06"}, {"godmes", "2024-06"}, {"vrska", june}});
    for (const auto& [tiprcas, cf1] : {std::pair{"001", 0}, {"012", 12}})
        insert(QStringLiteral("pln_tiprabcas"), {{"knig", Knig}, {"stip", "1"}, {"tiprcas", tiprcas}, {"cf1", cf1}});
    insert(QStringLiteral("platan2"), {{"vrska", june}, {"sifra", 1}, {"csifra", "1#1#1"}, {"vrska2", june + "#1"},
                                       {"brutopres", 50000}, {"pio", 9000}, {"fzo", 3000}, {"pdn", 2000},
                                       {"neto", 35000}, {"godstaz", 12}, {"messtaz", 3}});
    for (const auto& [tiprcas, casovi, bruto] : {std::tuple{"001", 160, 40000}, {"012", 20, 10000}})
        insert(QStringLiteral("platan3"), {{"vrska", june}, {"vrska2", june + "#1"}, {"sifra", 1}, {"stip", "1"},
                                           {"tiprcas", tiprcas}, {"casovi", casovi}, {"bruto", bruto}});
    office::Workbook book;
    book.sheet(1).setValue(11, 2, QStringLiteral("'0101990450001"));
    book.sheet(1).setValue(12, 1, QStringLiteral("VKUPNO"));
    const QString path = QDir(templateDir(QStringLiteral("1"))).filePath(QStringLiteral("Obrazec F-1.xlsx"));
    book.saveAs(path);
    office::Workbook annex;
    const QString annexPath = QDir(templateDir(QStringLiteral("1"))).filePath(QStringLiteral("Prilog6.xlsx"));
    annex.saveAs(annexPath);
    data::reopen(later.Qplatan1, {{"kcg", "1#1#2024"}});
    ASSERT_TRUE(later.Qplatan1.locate(QStringLiteral("vrska"), june));

    payrollreports::F1Form xmlEra{dm, &later};
    ASSERT_EQ(xmlEra.run(F1Variant::D), path);
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(11, 3), QStringLiteral("Ана"));
    EXPECT_EQ(s.text(7, 4), QStringLiteral("2024-06"));
    const std::pair<int, double> cells[] = {{7, 50000}, {8, 14000}, {9, 40000}, {11, 20}, {12, 10000}, {21, 12}, {22, 3}};
    for (const auto& [col, value] : cells)
        EXPECT_EQ(s.number(11, col), value) << "column " << col;

    payrollreports::AuditExport audit{dm};
    ASSERT_EQ(audit.Button28Click(QString(), &later), annexPath);
    office::SheetReader a = office::SheetReader::open(annexPath);
    EXPECT_EQ(a.text(5, 3), QStringLiteral("2024-06"));
    const std::pair<int, double> sums[] = {{15, 35000}, {16, 2000}, {18, 9000}, {19, 3000}, {20, 0}, {21, 0}};
    for (const auto& [r, v] : sums)
        EXPECT_EQ(a.number(r, 7), v) << "row " << r;
    later.Qplatan1.close();
}

TEST_F(F1Test, AMissingTemplateWritesNothing)
{
    EXPECT_TRUE(run(F1Variant::B).isEmpty());
    const QString expected = QDir(templates.path()).filePath(QStringLiteral("1/Obrazec F1.xlsx"));
    EXPECT_EQ(dialogs().messages().last(), QStringLiteral("Ne postoi fajl ") + expected);
    EXPECT_TRUE(desktop().opened.isEmpty());
    // Only an .xls there: asked for it as .xlsx.
    QFile old(QDir(templateDir(QStringLiteral("1"))).filePath(QStringLiteral("Obrazec F1.xls")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    EXPECT_TRUE(run(F1Variant::B).isEmpty());
    EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("Obrazec F1.xlsx")));
}

TEST(ClientTemplateFolder, TheBoxIsOneFolderNameInsideTheTemplates)
{
    QTemporaryDir dir;
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), dir.path());
    EXPECT_EQ(payrollreports::clientTemplateFolder(12, QStringLiteral("b")), QDir(dir.path()).filePath(QStringLiteral("12b")));
    EXPECT_EQ(payrollreports::clientTemplateFolder(12), QDir(dir.path()).filePath(QStringLiteral("12")));
    const QString escaped = payrollreports::clientTemplateFolder(12, QStringLiteral("/../../etc"));
    EXPECT_EQ(QFileInfo(escaped).absolutePath(), QFileInfo(dir.path()).absoluteFilePath()) << qPrintable(escaped);
    core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
}

} // namespace
} // namespace kovra::test
