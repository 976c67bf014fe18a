// The yearly audit export and Annex 6, read back with the office layer.

#include "payroll_workbook_fixture.h"

#include "office/sheet_reader.h"
#include "payrollreports/audit_export.h"

namespace kovra::test {
namespace {

// Adds to the workbook fixture the deductions and the template the export needs. Tests fill
// payrolls, run the export and open the saved workbook again, so they check cells as a reader
// would find them.
class AuditExportTest : public PayrollWorkbookTest {
protected:
    void deduction(const QString& vrska, int broj, int sind, int sifra, qint64 iznos)
    {
        const QString vrska2 = vrska + QStringLiteral("#%1").arg(broj);
        // The deduction's header is written once for each payroll and number; a further employee
        // under the same number adds just a row of his own. `sind` 1 makes it a union fee in the
        // export, 0 another deduction.
        if (!db().scalar(data::Sql("select count(*) from pl_odbitok1 where vrska2=?", {vrska2})).toInt())
            insert(QStringLiteral("pl_odbitok1"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", vrska},
                                                   {"broj", broj}, {"vrska2", vrska2}, {"sind", sind},
                                                   {"opis", QStringLiteral("Одбиток %1").arg(broj)}});
        insert(QStringLiteral("pl_odbitok2"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", vrska},
                                               {"vrska2", vrska2}, {"sifra", sifra},
                                               {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"brpri", "1"},
                                               {"iznos", iznos}});
    }
    void auditTemplate()
    {
        // A single header cell is enough: it shows later that the export fills a copy and keeps
        // what the template holds.
        office::Workbook book;
        book.sheet(1).setValue(1, 1, QStringLiteral("Месец"));
        book.saveAs(QDir(templates.path()).filePath(QStringLiteral("Dulm -bazi - plati.xlsx")));
    }
    payrollreports::AuditExport audit{dm};
};

// Each pay row is given a different mix of overtime, other payer and deductions, so that one run
// covers the columns' rules and a value carried over from the row before would show.
TEST_F(AuditExportTest, ARowPerPayRowOfTheActivePayrollsInOrder)
{
    for (int s = 1; s <= 4; ++s)
        employee(s, QStringLiteral("010199045000%1").arg(s), QStringLiteral("Име%1").arg(s));
    month(1);
    month(2);
    month(3, QStringLiteral("1"), QStringLiteral("101"), 0);   // not active
    row(vrskaOf(1), 1, QStringLiteral("1"),
        {{"nad_proc", 80}, {"nad_cas", 16}, {"nad_iznos", 3000}, {"zadrski", 1700}, {"plata_vkup", 30000}},
        {{"cas0", 160}, {"izn0", 25000}});
    row(vrskaOf(1), 2, QStringLiteral("1"), {{"nad_proc", 100}, {"nad_cas", 8}, {"nad_iznos", 1000}, {"sif_drug", "128"},
                                             {"cas_drug", 24}, {"osn_drug", 4000}});
    row(vrskaOf(1), 3, QStringLiteral("1"), {{"sif_drug", "150"}, {"cas_drug", 8}, {"osn_drug", 900}});
    row(vrskaOf(2), 1, QStringLiteral("1"), {{"zadrski", 400}});
    row(vrskaOf(2), 2, QStringLiteral("1"), {});
    // Rows of the payroll that is not active; if it were read, the export would have four rows
    // more.
    for (int s = 1; s <= 4; ++s)
        row(vrskaOf(3), s, QStringLiteral("1"), {{"plata_vkup", 99}});
    deduction(vrskaOf(1), 1, 1, 1, 300);
    deduction(vrskaOf(1), 2, 1, 1, 200);
    // Not a union fee, so it may not be added to the 300 and 200 above.
    deduction(vrskaOf(1), 3, 0, 1, 1200);
    deduction(vrskaOf(2), 1, 1, 2, 50);    // another employee's fee
    auditTemplate();
    QStringList progress;
    // Set before the run; the texts are collected so that the first and the last can be compared.
    audit.status = [&](const QString& t) { progress << t; };

    const QString path = audit.Label81Click();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2024 1 Прва Фирма Dulm -bazi - plati.xlsx"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    // The finished workbook is opened for the user exactly once.
    ASSERT_EQ(desktop().opened.size(), 1);
    EXPECT_EQ(progress.first(), QStringLiteral("Експорт во ексцел фајл"));
    EXPECT_EQ(progress.last(), path);

    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(1, 1), QStringLiteral("Месец"));   // the template's header stays
    // Two rows for the header and five for the pay rows, which start at row 3.
    EXPECT_EQ(s.rowCount(), 7);
    // Sorted by month and then by employee.
    const QStringList order{"01|1", "01|2", "01|3", "02|1", "02|2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.text(3 + i, 1) + u'|' + s.text(3 + i, 2), order[i]) << "row " << 3 + i;
    EXPECT_EQ(s.text(3, 3), QStringLiteral("0101990450001"));
    EXPECT_EQ(s.text(3, 4), QStringLiteral("Име1 Презиме"));
    EXPECT_EQ(s.number(3, 8), 160);
    EXPECT_EQ(s.number(3, 9), 25000);
    // 80 %: columns 18 and 19 only; 100 %: none of 16 to 21.
    EXPECT_EQ(s.number(3, 18), 16);
    EXPECT_EQ(s.number(3, 19), 3000);
    // The neighbouring overtime columns must stay empty and not hold 0, so the check is for
    // emptiness and not for a number.
    for (int c : {16, 17, 20, 21})
        EXPECT_TRUE(s.isEmpty(3, c)) << c;
    for (int c = 16; c <= 21; ++c)
        EXPECT_TRUE(s.isEmpty(4, c)) << c;
    // Another payer: 128 in 22-23, another code starting with 1 in 24-25.
    EXPECT_EQ(s.number(4, 22), 24);
    EXPECT_EQ(s.number(4, 23), 4000);
    // Code 128 fills its own pair of columns and leaves the pair for the other codes empty.
    EXPECT_TRUE(s.isEmpty(4, 24));
    EXPECT_EQ(s.number(5, 24), 8);
    EXPECT_EQ(s.number(5, 25), 900);
    // Union fees 300 + 200 of 1,700 withheld; the next row starts from 0.
    EXPECT_EQ(s.number(3, 51), 500);
    // What is left of the withheld amount after the fees: 1700 - 500 = 1200.
    EXPECT_EQ(s.number(3, 53), 1200);
    EXPECT_EQ(s.number(4, 51), 0);
    EXPECT_EQ(s.number(6, 51), 0);
    // No fee in this row, so the whole 400 goes to the other deductions.
    EXPECT_EQ(s.number(6, 53), 400);
    // The fee of employee 2 in the second payroll appears in his row and not in that of employee 1
    // just above.
    EXPECT_EQ(s.number(7, 51), 50);
    EXPECT_EQ(s.text(3, 55), QStringLiteral("2024-01 1"));
    // Column 55 is the last one written.
    EXPECT_TRUE(s.isEmpty(3, 56));
}

// No template is saved in this test, so the export has to stop before it creates anything: the
// path returned is empty, nothing is opened and the temporary folder holds no file.
TEST_F(AuditExportTest, AMissingTemplateSaysSoAndWritesNothing)
{
    EXPECT_TRUE(audit.Label81Click().isEmpty());
    EXPECT_EQ(dialogs().messages().last(),
              QStringLiteral("Ne postoi fajl ") + QDir(templates.path()).filePath(QStringLiteral("Dulm -bazi - plati.xlsx")));
    EXPECT_TRUE(desktop().opened.isEmpty());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

// Fills the form twice, from a payroll with rows and from one without, and then asks for it where
// no workbook lies.
TEST_F(AuditExportTest, AnnexSixWritesZerosThenThePayrollsSums)
{
    db().exec(data::Sql("update clients set prg_tris='A12', upravitel='Марко Марковски' where client=1"));
    // The columns were changed directly in the table; the open client dataset needs the refresh to
    // show them on the form.
    clients.Qclients.refresh();
    employee(1, QStringLiteral("0101990450001"), QStringLiteral("Ана"));
    month(3);
    month(4);
    // The employee's two pay rows have different columns filled, so the sums show both adding
    // across rows and joining of columns.
    row(vrskaOf(3), 1, QStringLiteral("1"),
        {{"plataef1", 20319}, {"persdan", 1281}, {"pio1", 5000}, {"pio2", 400}, {"zdrav1", 2000}, {"dzdrav1", 100},
         {"nevrab1", 300}});
    row(vrskaOf(3), 1, QStringLiteral("2"), {{"plataef1", 6480}, {"persdan", 720}, {"zdrav2", 50}});
    auto annex = [&] {
        office::Workbook book;
        // The cells start with a number that fits no sum, so a cell the export fails to write is
        // noticed.
        for (int r : {15, 16, 18, 19, 20, 21})
            book.sheet(1).setValue(r, 7, 12345);
        const QString path = QDir(templateDir(QStringLiteral("1b"))).filePath(QStringLiteral("Prilog6.xlsx"));
        book.saveAs(path);
        return path;
    };
    const QString path = annex();
    open(vrskaOf(3));
    // The path returned is the template's own: the form is filled in place, which is why annex()
    // has to write it anew before the second run.
    EXPECT_EQ(audit.Button28Click(QStringLiteral("b")), path);
    office::SheetReader s = office::SheetReader::open(path);
    EXPECT_EQ(s.text(5, 3), QStringLiteral("2024-03"));
    EXPECT_EQ(s.text(7, 3), QStringLiteral("A12"));
    EXPECT_EQ(s.text(9, 3), QStringLiteral("Прва Фирма"));
    EXPECT_EQ(s.text(26, 6), QStringLiteral("Марко Марковски"));
    // 20319 + 6480 = 26799 for the net and 1281 + 720 = 2001 for the tax. Row 18 joins pio1 and
    // pio2, 5000 + 400, and row 19 zdrav1 and zdrav2, 2000 + 50.
    const std::pair<int, double> sums[] = {{15, 26799}, {16, 2001}, {18, 5400}, {19, 2050}, {20, 100}, {21, 300}};
    for (const auto& [r, v] : sums)
        EXPECT_EQ(s.number(r, 7), v) << "row " << r;

    // A payroll without rows leaves zeros.
    annex();
    open(vrskaOf(4));
    audit.Button28Click(QStringLiteral("b"));
    office::SheetReader empty = office::SheetReader::open(path);
    for (int r : {15, 16, 18, 19, 20, 21}) {
        // An empty cell could read as 0 too, so it is checked first that something was written.
        EXPECT_FALSE(empty.isEmpty(r, 7)) << r;
        EXPECT_EQ(empty.number(r, 7), 0) << r;
    }
    // Without its box the client's own folder: no workbook there.
    EXPECT_TRUE(audit.Button28Click(QString()).isEmpty());
    EXPECT_EQ(dialogs().messages().last(),
              QStringLiteral("Ne postoi fajl ") + QDir(templates.path()).filePath(QStringLiteral("1/Prilog6.xlsx")));
}

} // namespace
} // namespace kovra::test
