// Payment-order files of the banks, built in memory: every layout byte for
// byte on a two-line list, the way of payment the same-bank transfers
// change, refusals, and the two workbooks.

#include "payment_lists_fixture.h"

#include "core/codepage.h"
#include "core/text.h"
#include "data/sql.h"
#include "money/bankfiles.h"
#include "money/f_plakjanje.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "support/ui_harness.h"

#include <QDir>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;
using money::BankFileError;
using money::BankLine;
using money::BankRun;

namespace {

// 1 234 denars to a Latin-named payee, then a line of 0, on 5 March 2024.
BankRun twoLines(const QString& prefix)
{
    BankRun run;
    // The prefix is the bank's three digits, and twelve more make an account of 15. Most tests
    // choose the file layout through this prefix alone.
    run.payer = prefix + QStringLiteral("000000012345");
    run.data = QDate(2024, 3, 5);
    // The leading MK is dropped: the records and the workbook below expect 4000000000009.
    run.edb = money::bankTaxNumber(QStringLiteral("MK4000000000009"));
    BankLine l;
    l.pr_naziv = QStringLiteral("Alfa DOO");
    l.pr_smet = QStringLiteral("210000000000123");
    l.cel = QStringLiteral("Po f-ra 15");
    l.cel2 = QStringLiteral("12-2024");
    l.konto = QStringLiteral("200");
    l.obrazec = QStringLiteral("01");
    l.nacin = QStringLiteral("1");
    l.iznos = 1234;
    // The list keeps a copy, so changing l afterwards affects only the second line.
    run.lines << l;
    l.iznos = 0;
    l.pr_naziv = QStringLiteral("Nula");
    run.lines << l;
    return run;
}

QStringList records(const QByteArray& bytes, core::Codepage cp = core::Codepage::Cp1251)
{
    // The CRLF at the end leaves one empty piece after the split, which is dropped. An empty
    // record anywhere else stays in the list and makes the comparison fail; an empty file gives an
    // empty list.
    QStringList out = core::fromCodepage(bytes, cp).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

money::BankFiles build(const BankRun& run)
{
    // The run itself is not changed. Lines whose way of payment has to become 3 are reported by
    // index in nacinToThree.
    return money::buildBankFiles(run);
}

QString pad(const QString& s, int w)
{
    // Only fills up with blanks and never cuts, so a text longer than its field makes the expected
    // record too long instead of hiding the mistake.
    return s.leftJustified(w, u' ');
}

TEST(BankFiles, EveryLayoutWritesTheLineAboveZeroAsTheBankReadsIt)
{
    const QString payer = QStringLiteral("000000012345");
    const QString purpose = QStringLiteral("Po f-ra 15 12-2024");
    const QString blanks24(24, u' ');
    // Fixed widths of 2, 18, 24, 70, 6, 19, 18, 70, 24, 2, 13, 10 and 1, together 277. The amount
    // is in hundredths without a decimal point: 1234 becomes 123400.
    const QString layoutB = QStringLiteral("50") + pad(QStringLiteral("210") + payer, 18) + blanks24 + pad(purpose, 70)
                            + pad(QStringLiteral("200"), 6) + pad(QStringLiteral("123400"), 19)
                            + pad(QStringLiteral("210000000000123"), 18) + pad(QStringLiteral("Alfa DOO"), 70)
                            + pad(QStringLiteral("12-2024"), 24) + QStringLiteral("30") + QString(13, u' ')
                            + QStringLiteral("2024.03.05") + QStringLiteral("1");
    // The same line in eight files. The amount alone takes several forms: 1234, 1234.00, 1234,00,
    // 123400, and filled with zeros behind a sign. Banks 210 and 250 share layout B, so the second
    // record differs only in the three digits after the leading 50.
    const struct {
        const char* prefix;
        const char* file;
        QString record;
    } cases[] = {
        {"300", "nalog_komercijalna.txt",
         QStringLiteral("000300") + payer + pad(QStringLiteral("Alfa DOO"), 70) + QStringLiteral("000210000000000123")
             + QStringLiteral("+") + QStringLiteral("00000000001234.00") + QStringLiteral("20240305")
             + pad(QStringLiteral("Po f-ra 15"), 70) + QStringLiteral("01") + QStringLiteral("200")
             + pad(QStringLiteral("12-2024"), 48) + QStringLiteral("1") + QString(34, u' ')
             + QStringLiteral("4000000000009")},
        {"210", "nalog_NLB.txt", layoutB},
        {"250", "nalog_SPARKASSE.txt", QString(layoutB).replace(2, 3, QStringLiteral("250"))},
        {"200", "nalog_Stopanska.txt",
         QStringLiteral("1!200") + payer
             + QStringLiteral("!123400!210000000000123!Alfa DOO!200!Po f-ra 15! 12-2024!12-2024!05032024!05032024!1!50!0")},
        {"500", "nalog_StopanskaBitola.txt",
         QStringLiteral("1234,00!210000000000123!Alfa DOO!12-2024!12-2024!!!!200!05.03.2024!") + purpose
             + QStringLiteral("!1!500") + payer + QStringLiteral("!ПП30")},
        {"380", "nalog_Prokredit.txt",
         QStringLiteral("210000000000123\tAlfa DOO\t1234.00\t200\t") + purpose
             + QStringLiteral("\t0\t12-2024\t\t000000\t00\t1\t0")},
        {"270", "nalog_Halk.txt",
         QStringLiteral("1234!210000000000123!Alfa DOO!200!") + purpose + QStringLiteral("! !12-2024!05.03.2024!1!0")},
        {"330", "nalog_Capital.txt",
         QStringLiteral("330") + payer + QStringLiteral("!1234!210000000000123!Alfa DOO!200!") + purpose
             + QStringLiteral("!0!12-2024!05.03.2024!1!0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const money::BankFiles files = build(twoLines(QLatin1String(c.prefix)));
        ASSERT_GE(files.files.size(), 1);
        EXPECT_EQ(files.files[0].name, QLatin1String(c.file));
        // Compares the whole list and not just its first record, so a record written for the line
        // of 0 would fail here.
        EXPECT_EQ(records(files.files[0].bytes), QStringList{c.record});
        EXPECT_TRUE(files.files[0].bytes.endsWith("\r\n"));
        EXPECT_TRUE(files.nacinToThree.isEmpty());
    }
    // Checks the expected text itself: a mistake in a width above would otherwise look like a
    // fault of the file.
    EXPECT_EQ(layoutB.size(), 277);
}

TEST(BankFiles, FixedWidthLinesKeepTheirLength)
{
    BankRun run = twoLines(QStringLiteral("300"));
    // Raises the second line above 0 so that it is written too, and gives it a Cyrillic name. A
    // name that changes its length when written in Latin letters must not shift the fields behind
    // it.
    run.lines[1].iznos = 5;
    run.lines[1].pr_naziv = QStringLiteral("Пекара Жито");
    for (const char* prefix : {"300", "210", "530"}) {
        SCOPED_TRACE(prefix);
        run.payer = QLatin1String(prefix) + QStringLiteral("000000012345");
        const QStringList lines = records(build(run).files[0].bytes);
        ASSERT_EQ(lines.size(), 2);
        // Layout 300 is 303 characters long, the two others 277. The size is counted after
        // decoding, and in code page 1251 one character is one byte.
        for (const QString& l : lines)
            EXPECT_EQ(l.size(), QLatin1String(prefix) == QLatin1String("300") ? 303 : 277);
        EXPECT_TRUE(lines[1].contains(core::mb_en(QStringLiteral("Пекара Жито"))));
    }
}

// The fields stand where layout B has them, but they are filled from the left and shortened from
// the left.
TEST(BankFiles, TheRightAlignedLayoutCutsFromTheLeftAndWritesNoReference)
{
    BankRun run = twoLines(QStringLiteral("530"));
    // 83 characters for a field of 70: the first 13 are lost, which leaves 67 times x and END.
    run.lines[0].pr_naziv = QString(80, u'x') + QStringLiteral("END");
    const QStringList lines = records(build(run).files[0].bytes);
    ASSERT_EQ(lines.size(), 1);
    const QString l = lines[0];
    EXPECT_EQ(l.size(), 277);
    // The account has 15 digits in a field of 18, so three blanks come before it. The amount
    // starts at 2 + 18 + 24 + 70 + 6 = 120.
    EXPECT_EQ(l.mid(2, 18), QStringLiteral("   530000000012345"));
    EXPECT_EQ(l.mid(120, 19), QStringLiteral("             123400"));
    EXPECT_TRUE(l.mid(157, 70).endsWith(QStringLiteral("xxEND")));
    // The 24 places for the reference hold 23 blanks and a 0, although the line has 12-2024 in
    // cel2.
    EXPECT_EQ(l.mid(227, 24), QString(23, u' ') + u'0');
    EXPECT_EQ(l.right(1), QStringLiteral("1"));
}

// The payee's account starts with 200. For payers at 200 and 330 its way of payment 2 is written
// as 3, while 1 stays 1; for a payer at 300 both stay as entered.
TEST(BankFiles, TheSameBankTransferGoesAsWayOfPaymentThree)
{
    for (const char* prefix : {"200", "330", "300"}) {
        SCOPED_TRACE(prefix);
        BankRun run = twoLines(QLatin1String(prefix));
        run.lines[0].pr_smet = QStringLiteral("200000000000777");
        run.lines[0].nacin = QStringLiteral("2");
        // Copies the changed line, so the two differ only in their way of payment and any
        // difference in the result comes from that.
        run.lines[1] = run.lines[0];
        run.lines[1].nacin = QStringLiteral("1");
        const money::BankFiles files = build(run);
        const QStringList lines = records(files.files[0].bytes);
        ASSERT_EQ(lines.size(), 2);
        if (QLatin1String(prefix) == QLatin1String("300")) {
            EXPECT_TRUE(files.nacinToThree.isEmpty());
            // The way of payment stands at place 255 of the fixed record, after fields that
            // together fill 0 to 254.
            EXPECT_EQ(lines[0].mid(255, 1), QStringLiteral("2"));
            continue;
        }
        // Holds the index in run.lines, counted from 0, and not the number written into the file.
        EXPECT_EQ(files.nacinToThree, QList<int>{0});
        // The position of the field after splitting at the exclamation mark, counted from 0; the
        // two layouts have a different number of fields before it.
        const int nacin = QLatin1String(prefix) == QLatin1String("200") ? 11 : 9;
        EXPECT_EQ(lines[0].split(u'!')[nacin], QStringLiteral("3"));
        EXPECT_EQ(lines[1].split(u'!')[nacin], QStringLiteral("1"));
    }
}

// The list is now 1234, 0, 1234. The third line gets number 2, because the zero line takes no
// number.
TEST(BankFiles, StopanskaNumbersTheWrittenLinesOnly)
{
    BankRun run = twoLines(QStringLiteral("200"));
    run.lines << run.lines[0];
    const QStringList lines = records(build(run).files[0].bytes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1!")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2!")));
}

// Both files must say the same once each is decoded by its own code page; the Cyrillic name shows
// whether the letters survive in both.
TEST(BankFiles, StopanskaBitolaWritesTheSameRecordsTwiceTheSecondInUtf8)
{
    BankRun run = twoLines(QStringLiteral("500"));
    run.lines[1].iznos = 7;
    run.lines[1].pr_naziv = QStringLiteral("Жито");
    const money::BankFiles files = build(run);
    ASSERT_EQ(files.files.size(), 2);
    EXPECT_EQ(files.files[1].name, QStringLiteral("nalog_StopanskaBitola_unicode.txt"));
    const QByteArray utf8 = files.files[1].bytes;
    // The three bytes are the UTF-8 byte order mark. They are skipped before decoding, or the
    // first record would begin with an extra character.
    ASSERT_TRUE(utf8.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(records(utf8.mid(3), core::Codepage::Utf8), records(files.files[0].bytes));
    EXPECT_EQ(records(files.files[0].bytes).size(), 2);
}

TEST(BankFiles, AListOfZerosGivesEmptyFiles)
{
    BankRun run = twoLines(QStringLiteral("210"));
    // The second line is 0 from the start, so now no line is left to write. That is not an error:
    // the files are still returned, only without records.
    run.lines[0].iznos = 0;
    for (const char* prefix : {"300", "210", "200", "500", "380"}) {
        run.payer = QLatin1String(prefix) + QStringLiteral("000000012345");
        for (const money::BankTextFile& f : build(run).files)   // the UTF-8 copy keeps its mark
            EXPECT_TRUE(f.bytes.isEmpty() || f.bytes == QByteArray("\xEF\xBB\xBF")) << prefix;
    }
}

// A line that cannot be written correctly stops the whole file with a BankFileError, and the text
// names the line, counted from 1.
TEST(BankFiles, RefusalsNameTheirCause)
{
    BankRun wide = twoLines(QStringLiteral("300"));
    // 19 digits, one more than the field of 18 takes.
    wide.lines[0].pr_smet = QStringLiteral("2100000000001234567");
    BankRun separator = twoLines(QStringLiteral("200"));
    // The exclamation mark separates the fields of this layout, so one inside the purpose would
    // shift every field after it.
    separator.lines[0].cel = QStringLiteral("Po f-ra 15!");
    BankRun unknown = twoLines(QStringLiteral("999"));
    BankRun noPayer = twoLines(QString());
    noPayer.payer.clear();
    const struct {
        BankRun run;
        QString starts;
    } cases[] = {
        {wide, QStringLiteral("Налог 1, поле pr_smet")},
        {separator, QStringLiteral("Налог 1: ")},
        {unknown, QStringLiteral("За сметка што почнува со \"999\" нема налог за банка")},
        {noPayer, QStringLiteral("Подсметката нема сметка на налогодавачот")},
    };
    for (const auto& c : cases) {
        try {
            build(c.run);
            // Reached only if build() did not throw. It records the failure and lets the loop go
            // on to the next case.
            ADD_FAILURE() << c.starts.toStdString();
        } catch (const BankFileError& e) {
            EXPECT_TRUE(e.text().startsWith(c.starts)) << e.text().toStdString();
        }
    }
    // Layout B refuses the same account; the right-aligned one cuts it.
    wide.payer = QStringLiteral("210000000012345");
    EXPECT_THROW(build(wide), BankFileError);
    wide.payer = QStringLiteral("530000000012345");
    // The last 18 of the 19 digits remain, so only the leading 2 is lost.
    EXPECT_EQ(records(build(wide).files[0].bytes)[0].mid(139, 18), QStringLiteral("100000000001234567"));
}

// The template's own cells stay and the payments go below them from row 3. Of the amounts 1234, 0
// and 50 only two are written, so the third line lands in row 4 and no row is left blank.
TEST(BankFiles, TheBanksTemplateIsFilledFromRowThree)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("UNI plakjanje.xlsx"));
    office::Workbook book;
    book.sheet(1).setValue(1, 1, QStringLiteral("Налози"));
    book.saveAs(templ);
    BankRun run = twoLines(QStringLiteral("240"));
    run.lines[0].pr_naziv = QStringLiteral("Пекара Жито");
    run.lines << run.lines[0];
    run.lines[2].iznos = 50;
    // For a payer at 240 the result carries a mark that the bank's workbook is wanted; filling it
    // is a separate call that needs the path of the template.
    EXPECT_TRUE(money::buildBankFiles(run).uniWorkbook);
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    money::fillUniWorkbook(run, templ, target);
    office::SheetReader r = office::SheetReader::open(target);
    EXPECT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Налози"));
    const QStringList row3{QStringLiteral("80"), run.payer, QStringLiteral("12-2024"), QStringLiteral("Po f-ra 15"),
                           QStringLiteral("200"), QStringLiteral("1234"), QStringLiteral("210000000000123"),
                           QStringLiteral("Пекара Жито"), QStringLiteral("12-2024"), QStringLiteral("30"),
                           QStringLiteral("4000000000009"), QString(), QStringLiteral("1")};
    for (int c = 1; c <= 13; ++c) {
        // Column 12 holds a real date and is read with date() below; its place in row3 is left
        // empty just to keep the numbering.
        if (c != 12) {
            EXPECT_EQ(r.text(3, c), row3[c - 1]) << c;
        }
    }
    EXPECT_EQ(r.date(3, 12), QDate(2024, 3, 5));
    EXPECT_EQ(r.text(4, 6), QStringLiteral("50"));

    const QString missing = dir.filePath(QStringLiteral("none.xlsx"));
    try {
        // The template does not exist. The call has to fail before it creates the target, which
        // the last check of this test confirms.
        money::fillUniWorkbook(run, dir.filePath(QStringLiteral("nema.xlsx")), missing);
        ADD_FAILURE();
    } catch (const BankFileError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Pobarajte objasnuvanje"));
    }
    EXPECT_FALSE(QFile::exists(missing));
}

// The headings stand in row 2 and the payments begin in row 3. The zero line is left out, so the
// sheet has three rows.
TEST(BankFiles, TheNeutralWorkbookWritesLatinNamesAndTheBanksWayOfPayment)
{
    QTemporaryDir dir;
    BankRun run = twoLines(QStringLiteral("380"));
    run.lines[0].pr_naziv = QStringLiteral("Пекара Жито");
    run.lines[0].nacin = QStringLiteral("2");
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    money::neutralWorkbook(run).saveAs(path);
    office::SheetReader r = office::SheetReader::open(path);
    EXPECT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.text(2, 1), QStringLiteral("Smetka na nalogodavac"));
    EXPECT_EQ(r.text(2, 9), QStringLiteral("Nacin"));
    const QStringList row3{run.payer,           QStringLiteral("210000000000123"), core::mb_en(QStringLiteral("Пекара Жито")),
                           QStringLiteral("1234"), QStringLiteral("200"),           QStringLiteral("Po f-ra 15 12-2024"),
                           QStringLiteral("0"),    QStringLiteral("12-2024"),       QStringLiteral("0")};
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(r.text(3, c), row3[c - 1]) << c;
    // Only the payer changes. Way of payment 2 was written as 0 for bank 380 and is written as 2
    // for bank 300.
    run.payer = QStringLiteral("300000000012345");
    money::neutralWorkbook(run).saveAs(path);
    EXPECT_EQ(office::SheetReader::open(path).text(3, 9), QStringLiteral("2"));
}

// The payment plan's button on a stored list: the payer's bank decides the
// file, the same-bank ways of payment are stored as the file wrote them.
class BankFileWindow : public test::PaymentListsTest {
protected:
    void SetUp() override
    {
        PaymentListsTest::SetUp();
        // Sends the files the window writes to a folder of this test's own. The variable holds for
        // the whole process, so TearDown removes it again.
        qputenv("KOVRA_TEMPDIR", scratch.path().toUtf8());
        db().exec(data::Sql("update clients set cl_edb='MK4000000000009' where client=?", {Client}));
        // The tax number was changed in the table directly, so the open dataset has to read it
        // again.
        clients.Qclients.refresh();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_plakjanje>(shell, clients, ledger, openitems, payroll, money);
        // Fixes the day, because it is written into the records: 5 March 2024 appears as 05032024.
        form->today = [] { return QDate(2024, 3, 5); };
    }
    void TearDown() override
    {
        form.reset();
        ui.reset();
        qunsetenv("KOVRA_TEMPDIR");
        PaymentListsTest::TearDown();
    }
    void payer(const QString& account)
    {
        // Makes an account current and fills a list for it: a payee at 200 with way 2, another at
        // 200 with way 1, and an order of 0 that must not reach the file.
        ensurePayer(account);
        money.openLists();
        money.Qtris_podsm.last();
        form->Button3Click();
        for (const auto& [smetka, nacin, iznos] : {std::tuple{"200000000000777", "2", 1234}, {"200000000000778", "1", 10},
                                                   {"300000000000001", "2", 0}}) {
            addOrder(QStringLiteral("01"), iznos);
            // addOrder() leaves the new order as the current row, and the remaining fields are
            // filled in there.
            money.Qtris_trans2.edit();
            order("pr_smet")->setAsString(QLatin1String(smetka));
            order("nacin")->setAsString(QLatin1String(nacin));
            order("pr_naziv")->setAsString(QStringLiteral("Пекара"));
            money.Qtris_trans2.post();
        }
    }
    QStringList files() const { return QDir(scratch.path()).entryList(QDir::Files); }

    QTemporaryDir scratch;
    ledger::Dm1OpenItems openitems{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_plakjanje> form;
};

// The window has to do both halves: write the file with way 3 and store that 3 in the order.
TEST_F(BankFileWindow, StopanskaWritesItsFileAndStoresTheChangedWayOfPayment)
{
    payer(QStringLiteral("200000000012345"));
    form->Button2Click();
    EXPECT_TRUE(ui->dialogs().messages().isEmpty());
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("nalog_Stopanska.txt"));
    EXPECT_EQ(ui->desktop().shown, QStringList{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = records(f.readAll());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1!200000000012345!123400!200000000000777!")
                                    + core::mb_en(QStringLiteral("Пекара"))));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("!05032024!05032024!3!50!0")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("!1!50!0")));
    EXPECT_EQ(count("select count(*) from tris_trans2 where nacin='3' and pr_smet='200000000000777'"), 1);
    EXPECT_EQ(count("select count(*) from tris_trans2 where nacin='1' and pr_smet='200000000000778'"), 1);
    // The order of 0 has way 2 as well, but it was not written to the file and so keeps its stored
    // way.
    EXPECT_EQ(count("select count(*) from tris_trans2 where nacin='2' and pr_smet='300000000000001'"), 1);
}

// Both refusals must come before anything is written: one message each, no file in the folder and
// nothing shown to the operator.
TEST_F(BankFileWindow, AnUnknownBankOrAMissingTemplateWritesNothing)
{
    payer(QStringLiteral("999000000012345"));
    form->Button2Click();
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_TRUE(ui->dialogs().messages()[0].contains(QStringLiteral("\"999\"")));
    EXPECT_TRUE(files().isEmpty());

    const QTemporaryDir templates;
    // Points the templates folder to an empty directory, so the workbook for bank 240 cannot be
    // found. The variable is removed right after the click, so that it does not reach other tests.
    qputenv("KOVRA_FOLDERS_TEMPLATES", templates.path().toUtf8());
    payer(QStringLiteral("240000000012345"));
    form->Button2Click();
    qunsetenv("KOVRA_FOLDERS_TEMPLATES");
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Pobarajte objasnuvanje"));
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(ui->desktop().shown.isEmpty());
}

TEST_F(BankFileWindow, TheNeutralWorkbookOpensWithEveryLineAboveZero)
{
    payer(QStringLiteral("300000000012345"));
    form->Label9Click();
    ASSERT_EQ(files(), QStringList{QStringLiteral("Plakjanje.xlsx")});
    EXPECT_EQ(ui->desktop().opened.size(), 1);
    office::SheetReader r = office::SheetReader::open(QDir(scratch.path()).filePath(files()[0]));
    // Two rows above the payments and the two orders above 0; the third order is left out.
    EXPECT_EQ(r.rowCount(), 4);
    EXPECT_EQ(r.text(3, 3), core::mb_en(QStringLiteral("Пекара")));
}

} // namespace
