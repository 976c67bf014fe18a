// The monthly labour statistics TRUD-1: the tables worked out from the pay
// rows, the short form filled into the client's template, the extended
// form as PDF, and the annual-leave hours of an employee.

#include "annual_fixture.h"
#include "support/print_text.h"

#include "core/settings.h"
#include "data/session.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "payroll/personalnumber.h"
#include "payrollreports/trud1.h"
#include "report/exports.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using core::Currency;
using payrollreports::StatRow;
using payrollreports::Trud1Input;
using payrollreports::Trud1Tables;

// The last day of the month reported. Ages in the tests without a database are counted at this
// date.
const QDate Reference(2024, 3, 31);

// A personal number of someone born `years` years and 100 days before the reference date.
QString bornYearsAgo(int years)
{
    // The extra 100 days put the last birthday well before the reference date, so the age is
    // exactly `years`. For 19 the birth date is 21 December 2004.
    const QDate born = Reference.addYears(-years).addDays(-100);
    // The number is built as day, month, the last three digits of the year and six fixed digits:
    // 21 December 2004 gives "2112004450001".
    return born.toString(QStringLiteral("ddMM")) + QString::number(born.year()).right(3) + QStringLiteral("450001");
}

// By default the row belongs to the first payment and carries no start or end mark, that is,
// someone employed during the whole month.
StatRow statRow(int sifra, int age, const char* sifProm = "", const char* brpri = "1")
{
    StatRow r;
    r.sifra = sifra;
    r.brpri = QLatin1String(brpri);
    r.sif_prom = QLatin1String(sifProm);
    // Appending the staff number keeps the numbers of people of the same age apart. The birth date
    // is not affected, as it is read from the front.
    r.mbroj = bornYearsAgo(age) + QString::number(sifra);
    return r;
}

Trud1Input march(QList<StatRow> rows)
{
    Trud1Input in;
    in.reference = Reference;
    in.year = 2024;
    in.month = 3;
    in.rows = std::move(rows);
    return in;
}

TEST(Trud1, AgeRowsAndPersonalNumbers)
{
    // The pairs sit on the edges of the rows: everyone under 20 is in row 1, then each five years
    // take a row, and from 65 on all share row 11. For example 60 / 5 - 2 = 10.
    const std::pair<int, int> ages[] = {{0, 1}, {19, 1}, {20, 2}, {24, 2}, {25, 3}, {60, 10}, {64, 10}, {65, 11}, {90, 11}};
    for (const auto& [age, row] : ages)
        EXPECT_EQ(payrollreports::ageRow(age), row) << age;
    // Parts out of range are pulled to the nearest valid value: day 35 of February becomes 28, day
    // and month 00 become 1, month 13 becomes 12. A short year is taken as it stands, so "98"
    // gives 1098, while "005" and "0" give 2005 and 2000.
    const std::pair<const char*, QDate> numbers[] = {
        {"0101005450001", QDate(2005, 1, 1)},  {"1503985450001", QDate(1985, 3, 15)},
        {"3502985450001", QDate(1985, 2, 28)}, {"0000985450001", QDate(1985, 1, 1)},
        {"311398", QDate(1098, 12, 31)},        {"01010", QDate(2000, 1, 1)}};
    for (const auto& [mbroj, date] : numbers)
        EXPECT_EQ(payroll::birthDateInRange(QLatin1String(mbroj)), date) << mbroj;
    // Refused are texts of fewer than five characters and those with a letter or a blank among the
    // digits of the date; pulling into range does not apply to them.
    for (const char* bad : {"", "0101", "01a1985450001", "0101 85450001"})
        EXPECT_FALSE(payroll::birthDateInRange(QLatin1String(bad))) << bad;
    // The exact date keeps refusing what does not exist.
    EXPECT_FALSE(payroll::birthDate(QStringLiteral("3502985450001")).isValid());
}

TEST(Trud1, AgesHiresEndsAndEmploymentKinds)
{
    // The four ages lie on both sides of the limits 20 and 65, so they have to land in rows 1, 2,
    // 10 and 11.
    QList<StatRow> rows{statRow(1, 19), statRow(2, 20), statRow(3, 64), statRow(4, 65)};
    rows[3].woman = true;
    rows[3].st_opredeleno = 1;
    rows[3].st_sezonski = 1;
    rows[3].pola = 1;
    // The mark "1" is a start in the month: age 30 goes to row 4, counted among the hires and at
    // the end of the month but not at its beginning.
    StatRow hired = statRow(5, 30, "1");
    hired.st_rabisk = 1;
    hired.st_obraz = 7;
    hired.st_drzaven = 1;
    // The mark "2" is an end: age 45 goes to row 7, counted at the beginning and among the ends
    // but not at the end of the month.
    StatRow ended = statRow(6, 45, "2");
    ended.st_otkaz = 1;
    // A second payment whose rows carry both a start and an end: present at both ends.
    StatRow both1 = statRow(7, 50, "1");
    StatRow both2 = both1;
    both2.brpri = QStringLiteral("2");
    both2.sif_prom = QStringLiteral("2");
    rows << hired << ended << both1 << both2;
    Trud1Input in = march(rows);
    // Employee 7 has to be named here as one with several payments. The start mark on one row and
    // the end mark on the other then cancel out, and the person counts once in row 8 at both ends.
    in.morePayments = {7};
    const Trud1Tables t = payrollreports::computeTrud1(in);
    // Indices into a row of stat1, limited to the columns checked here.
    enum { Pole1 = 1, Pole3 = 3, Pole4 = 4, Prest2 = 6, Prest3 = 7, Prest4 = 8 };
    // Row 12 is the total and row 13 the women. Of seven people, six were there at the beginning
    // (all but the hired one); plus one hire and minus one end, six remain at the end.
    const struct {
        int row, col, value;
    } cells[] = {{1, Pole1, 1},  {2, Pole1, 1},  {10, Pole1, 1}, {11, Pole1, 1}, {13, Pole1, 1}, {4, Pole1, 0},
                 {4, Pole3, 1},  {4, Prest4, 1}, {7, Prest3, 1}, {7, Pole1, 1},  {7, Prest4, 0}, {8, Pole1, 1},
                 {8, Prest4, 1}, {8, Pole4, 0},  {12, Pole1, 6}, {12, Pole3, 1}, {12, Prest3, 1}, {12, Prest2, 0},
                 {12, Prest4, 6}, {13, Prest4, 1}};
    for (const auto& c : cells)
        EXPECT_EQ(t.stat1[size_t(c.row)][size_t(c.col)], c.value) << "row " << c.row << " col " << c.col;
    // Schooling: 5 when unknown; 7 for the hired civil servant.
    EXPECT_EQ(t.stat2[5][1], 5);
    // Of the six present at the end, five have no schooling entered and fall into row 5; the hired
    // one has 7 and is counted here.
    EXPECT_EQ(t.stat2[7][1], 1);
    EXPECT_EQ(t.stat2[7][3], 1);
    // Open-ended and fixed term together give the six present at the end: 5 + 1.
    EXPECT_EQ(t.stat2[10][2], 5);   // open-ended
    EXPECT_EQ(t.stat2[10][5], 1);   // fixed term, the seasonal woman
    EXPECT_EQ(t.stat2[10][6], 1);
    EXPECT_EQ(t.stat2[11][1], 1);
    EXPECT_EQ(t.stat3.value("t511"), 6);
    EXPECT_EQ(t.stat3.value("t513"), 1);
    EXPECT_EQ(t.stat3.value("t523"), 1);
    // There are eight rows but seven people: the second row of employee 7 has brpri "2" and is
    // left out.
    EXPECT_EQ(t.stat3.value("t713"), 7);   // the payment rows "1"
    // An empty text means that the count at the end of the month agrees between the two tables,
    // here 6 and 6.
    EXPECT_TRUE(t.check.isEmpty());
}

TEST(Trud1, CheckTextNamesBothTables)
{
    EXPECT_EQ(payrollreports::trud1Check(5, 5), QString());
    // The arguments come in the opposite order to the text: the first is the figure of table 2,
    // printed last, and the second that of table 5, printed first.
    EXPECT_EQ(payrollreports::trud1Check(6, 5), QStringLiteral("T5,1,1 5<>T2,4,12 6"));
}

TEST(Trud1, AnUnreadablePersonalNumberStopsTheRun)
{
    StatRow bad = statRow(9, 30);
    // The letters stand where the month is read, so no date can be worked out, not even one pulled
    // into range.
    bad.mbroj = QStringLiteral("01AB985450001");
    try {
        // The readable row comes first, so the error has to name the row that caused it and not
        // simply the first one.
        payrollreports::computeTrud1(march({statRow(1, 30), bad}));
        FAIL() << "no error";
    } catch (const core::KovraError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("01AB985450001"))) << qPrintable(e.text());
        // The blanks around the 9 matter: the personal number itself contains a 9, and a bare
        // search would succeed without the staff number being in the text.
        EXPECT_TRUE(e.text().contains(QStringLiteral(" 9 "))) << qPrintable(e.text());
    }
}

TEST(Trud1, HolidayAndLeaveHours)
{
    // Each holiday is worth eight hours, two give 16. Hours worked on a holiday (cas_dp) are taken
    // off, so 16 - 8 = 8, and 16 - 24 stops at 0. The days in pocet and prest limit which holidays
    // fall within the employment.
    const struct {
        const char* pocet;
        const char* prest;
        int pola;
        int casned;
        int cas_dp;
        int cas_odmor;
        qint64 t841, t831;
    } cases[] = {
        {"", "", 0, 0, 0, 0, 16, 0},
        {"", "", 0, 0, 8, 0, 8, 0},      // worked on one of the two holidays
        {"15", "", 0, 0, 0, 0, 8, 0},    // from the 15th: only the 24th
        {"", "10", 0, 0, 0, 0, 8, 0},    // to the 10th: only the 1st
        {"", "", 1, 20, 0, 40, 8, 20},   // half time: half of both
        {"", "", 0, 0, 24, 0, 0, 0},     // never below 0
    };
    for (const auto& c : cases) {
        StatRow r = statRow(1, 30);
        r.pocet = QLatin1String(c.pocet);
        r.prest = QLatin1String(c.prest);
        r.pola = c.pola;
        r.casned = Currency::fromUnits(c.casned);
        r.cas_dp = Currency::fromUnits(c.cas_dp);
        r.cas_odmor = Currency::fromUnits(c.cas_odmor);
        // With a woman as the sole employee, t842 has to equal t841.
        r.woman = true;
        Trud1Input in = march({r});
        // 24 March 2024 is a Sunday and still brings its eight hours: holidays are not checked
        // against the weekend.
        in.holidays = {QDate(2024, 3, 1), QDate(2024, 3, 24)};
        const Trud1Tables t = payrollreports::computeTrud1(in);
        EXPECT_EQ(t.stat3.value("t841"), c.t841) << c.pocet << "/" << c.prest << "/" << c.cas_dp;
        EXPECT_EQ(t.stat3.value("t842"), c.t841);
        EXPECT_EQ(t.stat3.value("t831"), c.t831);
    }
}

TEST(Trud1, NetPayBandsAndPaidHours)
{
    Trud1Input in = march({});
    // Both limits of 160 to 200 hours are tried from either side. The hours 170, 170 and 200 are
    // inside (t93 = 3), 159 is below and 201 above, which together make the five of t91.
    const std::pair<int, int> employees[] = {{8000, 170}, {8001, 170}, {20000, 200}, {5000, 159}, {99000, 201}};
    int sifra = 0;
    for (const auto& [net, hours] : employees)
        in.employees << payrollreports::StatEmployee{++sifra, Currency::fromUnits(net), Currency::fromUnits(hours)};
    const Trud1Tables t = payrollreports::computeTrud1(in);
    const std::pair<const char*, qint64> expected[] = {{"t91", 5}, {"t92", 1}, {"t93", 3}, {"t94", 1}, {"t95", 1},
                                                       {"t911", 1}, {"t921", 1}, {"t920", 0}, {"t102", 20000}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(t.stat3.value(QLatin1String(field)), value) << field;
    // The lowest net pay is sought among those with 160 to 200 hours, so the 5000 paid for 159
    // hours does not count.
    EXPECT_EQ(t.lowestNet, 8000);
    // Nobody between 160 and 200 hours: no lowest net pay.
    in.employees = {payrollreports::StatEmployee{1, Currency::fromUnits(9000), Currency::fromUnits(100)}};
    EXPECT_FALSE(payrollreports::computeTrud1(in).lowestNet);
}

// The statistics of a payroll on the database.
class Trud1Test : public PayrollPrintTest {
protected:
    void SetUp() override
    {
        PayrollPrintTest::SetUp();
        ASSERT_TRUE(templates.isValid());
        // The settings are one object shared by all tests in the process, which is why TearDown
        // clears the folder again.
        core::Settings::instance().setValue(QStringLiteral("folders.templates"), templates.path());
        db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi) values (2024, '03', '2024-03', 31, 168)"));
        header(March, 2024, QStringLiteral("03"));
        // The two dates serve different checks: ages are counted at the calculation date of 5
        // April, and the payment date of 10 April is printed on the extended form.
        db().exec(data::Sql("update plata1 set datapresm='2024-04-05', dataispl='2024-04-10'"));
        employee(1, QStringLiteral("1503985450001"), QStringLiteral("Ана"), {{"pol", "Z"}});
        employee(2, QStringLiteral("1503995450002"), QStringLiteral("Бојан"));
        // The two gross amounts are chosen so that 1,000,000 + 234,567 = 1,234,567: each box of
        // the form then shows a different digit, and a shifted column is noticed at once.
        insert(QStringLiteral("plata2"), {{"vrska", March}, {"sifra", 1}, {"csifra", "1#1#1"}, {"brpri", "1"},
                                          {"vrska2", March + "#1#1"}, {"plata_vkup", 1000000}, {"plataef1", 700000},
                                          {"cas_r", 176}});
        insert(QStringLiteral("plata2"), {{"vrska", March}, {"sifra", 2}, {"csifra", "1#1#2"}, {"brpri", "1"},
                                          {"vrska2", March + "#2#1"}, {"plata_vkup", 234567}, {"plataef1", 160000},
                                          {"cas_r", 176}});
        for (data::Query* q : {&payroll.Qpl_rab, &payroll.Qpl_god})
            q->open();
        payroll.Qpl_god.locate(QStringLiteral("godina"), 2024);
        payroll.Qplata1.open();
        // The statistics are made for the current row of Qplata1, so without this position no
        // later check would mean anything.
        ASSERT_TRUE(payroll.Qplata1.locate(QStringLiteral("vrska"), March));
        payroll.Qpl_mpar.open();
    }
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
        PayrollPrintTest::TearDown();
    }
    // The client's short-form template: the sheet "str 1" with a caption.
    QString writeTemplate(const QString& name)
    {
        office::Workbook book;
        office::Sheet& sheet = book.sheet(1);
        book.addSheet(QStringLiteral("str 1")).setValue(1, 1, QStringLiteral("ТРУД-1"));
        // The first sheet holds other text, so the form has to find "str 1" by its name and not by
        // its position.
        sheet.setValue(1, 1, QStringLiteral("упатство"));
        const QString path = QDir(templates.path()).filePath(name);
        book.saveAs(path);
        return path;
    }

    // The key of the payroll: the rows of plata2 carry it in vrska and extend it with the employee
    // and the payment in vrska2.
    const QString March = QStringLiteral("1#1#2024#03");
    QTemporaryDir templates;
    // Works on the data modules of the fixture: compute() leaves its tables in dm.lists, where the
    // tests read them back.
    payrollreports::Trud1 trud{dm.lists, payroll};
};

TEST_F(Trud1Test, ShortFormWritesADigitPerBox)
{
    writeTemplate(QStringLiteral("Trud 1 mesecen.xlsx"));
    // compute() returns the text of the check between the tables, so an empty one means they
    // agree. It has to run before the form, which is filled from its results.
    EXPECT_EQ(trud.compute(), QString());
    const std::optional<QString> path = trud.shortForm();
    ASSERT_TRUE(path);
    ASSERT_EQ(desktop().opened.size(), 1);
    EXPECT_EQ(desktop().opened.first().toLocalFile(), *path);
    office::SheetReader book = office::SheetReader::open(*path);
    book.selectSheet(QStringLiteral("str 1"));
    EXPECT_EQ(book.text(1, 1), QStringLiteral("ТРУД-1"));
    EXPECT_EQ(book.text(9, 1), QStringLiteral("za mesec 2024-03 godina"));
    EXPECT_EQ(book.text(17, 13), QStringLiteral("Прва Фирма"));
    // Gross 1,234,567: one digit a box, the last in column 38.
    for (int c = 32; c <= 38; ++c)
        EXPECT_EQ(book.text(46, c), QString::number(c - 31)) << c;
    // The number is aligned to the right and not padded: the box before its first digit stays
    // empty.
    EXPECT_TRUE(book.isEmpty(46, 31));
    // Two employees in row 41; no sick-leave hours: nothing in row 58.
    EXPECT_EQ(book.text(41, 38), QStringLiteral("2"));
    for (int c = 30; c <= 38; ++c)
        EXPECT_TRUE(book.isEmpty(58, c)) << c;
    // March 2024: the month ends in column 33, the year in 38.
    EXPECT_EQ(book.text(43, 32), QStringLiteral("0"));
    // The month keeps its leading zero, "0" and "3", unlike the amounts.
    EXPECT_EQ(book.text(43, 33), QStringLiteral("3"));
    EXPECT_EQ(book.text(43, 35) + book.text(43, 36) + book.text(43, 37) + book.text(43, 38), QStringLiteral("2024"));
    // The woman's age: born in 1985, 39 on the calculation date, row 5.
    ASSERT_TRUE(dm.lists.Mstat1.locate(QStringLiteral("red"), 5));
    // The age row follows from 39 / 5 = 7 in whole numbers, less 2, which is 5.
    EXPECT_EQ(data::number(dm.lists.Mstat1, "pole1"), 1);
    ASSERT_TRUE(dm.lists.Mstat1.locate(QStringLiteral("red"), 13));
    EXPECT_EQ(data::number(dm.lists.Mstat1, "prest4"), 1);
}

TEST_F(Trud1Test, MissingTemplateWritesNothing)
{
    trud.compute();
    EXPECT_FALSE(trud.shortForm());
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_EQ(dialogs().messages().last(),
              QStringLiteral("Ne postoi fajl ") + QDir(templates.path()).filePath(QStringLiteral("Trud 1 mesecen.xlsx")));
    // A template with the older extension is not accepted in place of the .xlsx: the second
    // attempt fails too and names the same file.
    writeTemplate(QStringLiteral("Trud 1 mesecen.xls"));
    EXPECT_FALSE(trud.shortForm());
    EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("Trud 1 mesecen.xlsx"))) << qPrintable(dialogs().messages().last());
    // A refused form must leave no half-made copy behind and open nothing on the desktop.
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(desktop().opened.isEmpty());
}

TEST_F(Trud1Test, ExtendedFormRendersToPdf)
{
    trud.compute();
    const QString pdf = QDir(temp.path()).filePath(QStringLiteral("trud.pdf"));
    ASSERT_TRUE(report::exportPdf(trud.extendedForm(), pdf));
    const QString dir = qEnvironmentVariable("KOVRA_SHOT_DIR");
    // With the variable set, the PDF is also kept for viewing. QFile::copy does not overwrite, so
    // a file already there stays as it is.
    if (!dir.isEmpty())
        QFile::copy(pdf, dir + QStringLiteral("/frxRTrud.pdf"));
    const QString text = pdfText(pdf);
    // The case of the month differs within the caption, "март" first and "Март" at the end, and
    // the comparison is exact.
    EXPECT_TRUE(text.contains(QStringLiteral("ИЗВЕШТАЈ ЗА ВРАБОТЕНИ И ПЛАТИ - состојба март за периодот од 01 март 2024 до 31 Март 2024")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Прва Фирма")));
    EXPECT_TRUE(text.contains(QStringLiteral("10.04.2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("powered by Kovra")));
}

TEST_F(Trud1Test, LeaveHoursCountADayOfTwoDecisionsOnce)
{
    // Adds a leave decision for employee 5 with a fixed document code; the two dates are the first
    // and the last day of leave.
    auto decision = [&](const char* from, const char* to) {
        insert(QStringLiteral("pl_obrazec2"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"sifra", 5},
                                               {"kod_doks", "0402-011"}, {"data1", from}, {"data2", to}});
    };
    decision("2024-03-04", "2024-03-08");   // Monday to Friday
    decision("2024-03-06", "2024-03-12");   // overlaps three days, then Monday and Tuesday
    decision("2024-03-20", "2024-03-18");   // ends before it starts: nothing
    const data::Session s = shell.activation.current();
    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // The union of the first two decisions is 4 to 8 March plus 11 and 12 March: seven working
    // days of eight hours. Added up separately they would give ten.
    EXPECT_EQ(payrollreports::denovi_na_odmor(db(), s, 5, from, to), 7 * 8);
    // 8 March is a Friday covered by both decisions; as a holiday it is taken off once, leaving
    // six days.
    db().exec(data::Sql("insert into praznici (data, opis) values ('2024-03-08', 'празник')"));
    EXPECT_EQ(payrollreports::denovi_na_odmor(db(), s, 5, from, to), 6 * 8);
    // Only days inside the period asked for count: from 11 March on, 11 and 12 remain.
    EXPECT_EQ(payrollreports::denovi_na_odmor(db(), s, 5, QDate(2024, 3, 11), to), 2 * 8);
    EXPECT_EQ(payrollreports::denovi_na_odmor(db(), s, 6, from, to), 0);
}

} // namespace
} // namespace kovra::test
