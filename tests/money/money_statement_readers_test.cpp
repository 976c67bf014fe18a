// The statement readers and the import run, each layout on a small file
// built here from the layout's positions.

#include "core/codepage.h"
#include "money/statement_account.h"
#include "money/statement_import.h"
#include "support/qt_print.h"
#include "support/statement_files.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kovra;
using data::Dataset;
using test::fixedLine;
using test::komercijalnaHeader;
using test::komercijalnaLine;
using test::zeros;

namespace {

// Reads from the dataset's current record, so position it first with first(), next() or
// lineWithRed(). The field pointer is dereferenced unchecked, so the name has to exist.
QVariant V(const Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name))->value(); }
// Gives the amount in whole units. Fractions vanish here, so a reader that kept 1234,99 would show
// up as 1235, while one that drops the decimals gives 1234.
qint64 amount(const Dataset& ds, const char* name)
{
    return ds.fieldByName(QLatin1String(name))->asCurrency().roundToUnits();
}

// Both accounts share the leading digits 300, so a test that uses the two cannot pass by comparing
// the prefix alone. The partner's account starts with 210.
const QString kAccount = QStringLiteral("300000000012345");
const QString kOther = QStringLiteral("300000000054321");
const QString kPartner = QStringLiteral("210000000099887");

// Each test gets its own fixture object, and with it an empty directory and empty tables. A test
// writes files, calls run() and then reads Mizvod1, the statement headers, and Mizvod2, the
// statement lines.
class StatementReaders : public ::testing::Test {
protected:
    // Ends every line with CRLF, the last one included, and replaces a file of the same name. A
    // failed ASSERT_TRUE leaves only this helper, not the calling test, which would go on without
    // the file.
    void write(const QString& name, const QStringList& lines, core::Codepage cp = core::Codepage::Utf8)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(core::toCodepage(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), cp));
    }
    // The result is the number of lines that found no header, not the number of lines read.
    int run() { return import.run(dir.path()); }

    // The line of the current header's statement with this red.
    bool lineWithRed(int red)
    {
        // Moves Mizvod2 to the record it finds, and the V() and amount() calls after it depend on
        // that. Numbering differs by layout: the first statement line has red 0 for Stopanska
        // Bitola, 1 for Komercijalna and Eurostandard, and 2 for Stopanska, Silk and the shared
        // layout.
        return tables.Mizvod2.locate(QStringLiteral("red"), red);
    }

    QTemporaryDir dir;
    money::StatementTables tables;
    // Has to stay below tables: members are initialised in the order they are declared, and the
    // import is built on those tables.
    money::StatementImport import{tables};
};

// ------------------------------------------------------------ layouts

TEST_F(StatementReaders, KomercijalnaHeaderFileAndLinesFileMeetByAccountAndDate)
{
    // Two headers of one account that differ in number and date. No line is dated 6 March, yet
    // statement 8 is still expected as a record.
    write(QStringLiteral("0001.300"),
          {komercijalnaHeader(kAccount, 7, QStringLiteral("2024-03-05"), 1500, 2000),
           komercijalnaHeader(kAccount, 8, QStringLiteral("2024-03-06"), 0, 0)});
    // The first two lines carry the date of statement 7 and belong to it. The third has a date
    // that neither header has. The text abc stands where the received amount is expected.
    write(QStringLiteral("0002.300"),
          {komercijalnaLine(kAccount, QStringLiteral("Купувач ДООЕЛ"), 0, zeros(2000, 16), QStringLiteral("2024-03-05"), QStringLiteral("930")),
           komercijalnaLine(kAccount, QStringLiteral("Добавувач"), 1500, QStringLiteral("abc"), QStringLiteral("2024-03-05"), QStringLiteral("930")),
           komercijalnaLine(kAccount, QStringLiteral("Без извод"), 10, zeros(0, 16), QStringLiteral("2024-03-09"), QStringLiteral("930"))});
    EXPECT_EQ(run(), 1);   // the line of 9 March has no header
    EXPECT_EQ(import.bankCaption, QStringLiteral("Комерцијална банка"));
    EXPECT_EQ(import.accountCaption, kAccount);
    ASSERT_EQ(tables.Mizvod1.recordCount(), 2);
    tables.Mizvod1.first();
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 7);
    EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 2000);   // received
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 1500);  // paid out
    EXPECT_EQ(amount(tables.Mizvod1, "prethodna"), 100000);
    // The balances agree with the turnover: 100000 + 2000 received - 1500 paid out = 100500.
    EXPECT_EQ(amount(tables.Mizvod1, "sostojba"), 100500);
    ASSERT_EQ(tables.Mizvod2.recordCount(), 3);
    ASSERT_TRUE(lineWithRed(1));
    EXPECT_EQ(V(tables.Mizvod2, "izvod").toInt(), 7);
    EXPECT_EQ(V(tables.Mizvod2, "smetka").toString(), kAccount);
    EXPECT_EQ(V(tables.Mizvod2, "opis1").toString().trimmed(), QStringLiteral("Купувач ДООЕЛ"));
    EXPECT_EQ(V(tables.Mizvod2, "smetka2").toString(), kPartner);
    // The sides are mirrored between the tables. Money received is dolguva in the header record
    // but pobaruva in the line record, and money paid out is the reverse.
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 2000);
    EXPECT_EQ(V(tables.Mizvod2, "sifra").toString(), QStringLiteral("930"));
    EXPECT_EQ(V(tables.Mizvod2, "povikuvanje").toString().trimmed(), QStringLiteral("POV-1"));
    EXPECT_EQ(V(tables.Mizvod2, "zadolz").toString().trimmed(), QStringLiteral("ZAD-1"));
    ASSERT_TRUE(lineWithRed(2));
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 1500);
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 0);     // an unreadable amount of this layout counts as 0
    ASSERT_TRUE(lineWithRed(3));
    // A line without a header is kept with statement number 0 rather than dropped, which is why
    // Mizvod2 holds three records while run() reports 1.
    EXPECT_EQ(V(tables.Mizvod2, "izvod").toInt(), 0);
}

// Both failures have to surface as a StatementFileError that names file and line, and leave both
// tables empty.
TEST_F(StatementReaders, AStatementReadTwiceOrInTheWrongEncodingIsRefusedAndNothingIsKept)
{
    const QString header = komercijalnaHeader(kAccount, 7, QStringLiteral("2024-03-05"), 0, 2000);
    const QString line = komercijalnaLine(kAccount, QStringLiteral("Купувач ДООЕЛ"), 0, zeros(2000, 16),
                                          QStringLiteral("2024-03-05"), QStringLiteral("930"));
    // The files are written by a function and not up front, because the directory is emptied
    // before each case.
    struct Case {
        const char* what;
        std::function<void()> files;
        const char* file;
        int line;
        QString says;
    };
    // In the first case the error names 0001.300 and not the copy. In character order "-" comes
    // before ".", so 0001-kopija.300 is read first and 0001.300 is the repetition. In the second
    // case the Cyrillic name written in CP1251 gives bytes that do not form valid UTF-8.
    const Case cases[] = {
        {"the header file again under another name",
         [&] {
             write(QStringLiteral("0001.300"), {header});
             write(QStringLiteral("0001-kopija.300"), {header});
             write(QStringLiteral("0002.300"), {line});
         },
         "0001.300", 1, QStringLiteral("изводот 7 од 05.03.2024 на сметката %1 е веќе вчитан").arg(kAccount)},
        {"Windows-1251 where the layout reads UTF-8",
         [&] {
             write(QStringLiteral("0001.300"), {header});
             write(QStringLiteral("0002.300"), {line}, core::Codepage::Cp1251);
         },
         "0002.300", 1, QStringLiteral("текстот не е во кодирањето UTF-8")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // removeRecursively() deletes the directory itself too, so mkpath() has to create it again
        // before the case can write its files.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        c.files();
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const money::StatementFileError& e) {
            EXPECT_EQ(e.file, QString::fromLatin1(c.file));
            EXPECT_EQ(e.line, c.line);
            EXPECT_TRUE(e.text().contains(c.says)) << e.what();
        }
        // In the second case the header file is good and only the lines file fails, so an empty
        // Mizvod1 shows that what was read before the error is discarded as well. The next case
        // relies on this, since the tables are shared by the loop.
        EXPECT_TRUE(tables.Mizvod1.isEmpty());
        EXPECT_TRUE(tables.Mizvod2.isEmpty());
    }
}

// A pattern that yields headers but no lines does not end the search. The Komercijalna header
// stays as one record, the TTK file adds the second, and the captions are those of the file read
// last.
TEST_F(StatementReaders, AKomercijalnaHeaderFileAloneLetsTheLaterPatternsRead)
{
    write(QStringLiteral("0001.300"), {komercijalnaHeader(kAccount, 7, QStringLiteral("2024-03-05"), 0, 0)});
    // Each entry gives the first and last column, counted from 1 and both included, and then the
    // text. Columns 10 to 24 therefore hold the fifteen digits of the account.
    write(QStringLiteral("TTK_1.txt"),
          {fixedLine({{1, 1, QStringLiteral("1")}, {2, 5, QStringLiteral("2024")}, {6, 7, QStringLiteral("03")},
                      {8, 9, QStringLiteral("06")}, {10, 24, kOther}, {108, 110, QStringLiteral("011")}},
                     110),
           fixedLine({{1, 1, QStringLiteral("2")}, {2, 16, kPartner}, {17, 76, QStringLiteral("ТТК*купувач")},
                      {77, 90, zeros(0, 14)}, {91, 104, zeros(300, 14)}}, 239)});
    run();
    EXPECT_EQ(tables.Mizvod1.recordCount(), 2);
    EXPECT_EQ(import.bankCaption, QStringLiteral("ТТК банка"));
    EXPECT_EQ(import.accountCaption, kOther);
}

// Stopanska: the header is read after every character but digits, "," and
// "." is removed.
QString stopanskaHeader(const QString& account, const QString& dmy, int izvod, qint64 in, qint64 out)
{
    return fixedLine({{1, 1, QStringLiteral("1")}, {2, 16, account}, {17, 18, dmy.mid(0, 2)}, {19, 19, QStringLiteral(".")},
                      {20, 21, dmy.mid(3, 2)}, {22, 22, QStringLiteral(".")}, {23, 26, dmy.mid(6, 4)},
                      {27, 29, zeros(izvod, 3)}, {30, 35, QStringLiteral("000000")}, {36, 46, zeros(in, 11)},
                      {47, 49, QStringLiteral("000")}, {50, 60, zeros(out, 11)}, {61, 81, QString(21, u'0')}},
                     81)
        .replace(30, 0, QStringLiteral("  ИЗВОД "));   // text the cleaning drops
}

// Takes the received amount first, as the layout does: columns 6 to 16 are received, 20 to 30 paid
// out. Columns 280 and 283, between the parts of the date, are given no text.
QString stopanskaLine(qint64 in, qint64 out, const QString& name, const QString& dmy)
{
    return fixedLine({{1, 1, QStringLiteral("2")}, {6, 16, zeros(in, 11)}, {20, 30, zeros(out, 11)}, {34, 48, kPartner},
                      {49, 118, name}, {157, 159, QStringLiteral("843")}, {160, 183, QStringLiteral("P1")},
                      {184, 207, QStringLiteral("Z1")}, {208, 277, QStringLiteral("faktura")},
                      {278, 279, dmy.mid(0, 2)}, {281, 282, dmy.mid(3, 2)}, {284, 287, dmy.mid(6, 4)}},
                     287);
}

// Here a line belongs to the header above it in the same file. That differs from Komercijalna,
// where account and date decide.
TEST_F(StatementReaders, StopanskaLinesStayUnderTheirHeaderWhateverTheirDate)
{
    // The second payment is dated a day before the header, and a record of kind 3 stands between
    // the two payments. Neither may detach the payment from statement 12.
    write(QStringLiteral("STB_Statement_2001.txt"),
          {stopanskaHeader(QStringLiteral("200000000011111"), QStringLiteral("05.03.2024"), 12, 900, 50),
           stopanskaLine(900, 0, QStringLiteral("Kupuva~"), QStringLiteral("05.03.2024")),
           QStringLiteral("3 a closing record"),
           stopanskaLine(0, 50, QStringLiteral("Dobavuva~"), QStringLiteral("04.03.2024"))});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(import.bankCaption, QStringLiteral("Стопанска банка"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "smetka").toString(), QStringLiteral("200000000011111"));
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 12);
    EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 900);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 50);
    ASSERT_EQ(tables.Mizvod2.recordCount(), 2);
    ASSERT_TRUE(lineWithRed(2));
    // The Latin text of the file is turned into Cyrillic, with "~" standing for "ч".
    EXPECT_EQ(V(tables.Mizvod2, "opis1").toString(), QStringLiteral("Купувач"));
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 900);
    // This payment is the fourth line of the file but has red 3, because the closing record is not
    // counted.
    ASSERT_TRUE(lineWithRed(3));
    EXPECT_EQ(V(tables.Mizvod2, "data").toDate(), QDate(2024, 3, 4));
    EXPECT_EQ(V(tables.Mizvod2, "izvod").toInt(), 12);
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 50);
}

// The shared line layout: number, date, account lines, two lines skipped,
// then the statement lines.
QStringList sharedFile(const QString& account, const QStringList& amounts)
{
    QStringList lines{QStringLiteral("Извод број 0042"), QStringLiteral("05.03.2024"), account,
                      QStringLiteral("Назив"), QStringLiteral("-----")};
    for (const QString& a : amounts)
        lines << fixedLine({{1, 70, QStringLiteral("Плаќач")}, {71, 87, QStringLiteral("210-0000000998-87")},
                            {88, 107, a.rightJustified(20)}, {108, 110, QStringLiteral("930")},
                            {114, 183, QStringLiteral("Цел")}, {186, 209, QStringLiteral("P")},
                            {210, 233, QStringLiteral("Z")}},
                           233);
    lines << QString();   // an empty last line is skipped
    return lines;
}

// One amount column serves both sides: a minus sign makes it a payment out, no sign a receipt.
TEST_F(StatementReaders, SharedLineLayoutDropsTheDecimalsAndTakesTheSign)
{
    write(QStringLiteral("DpsStatement_1.txt"),
          sharedFile(QStringLiteral("530-0000000123-45"), {QStringLiteral("-1.234,99"), QStringLiteral("1.234,99")}));
    run();
    EXPECT_EQ(import.bankCaption, QStringLiteral("Охридска банка"));
    // The dashes are removed: 530, 0000000123 and 45 join to the fifteen digits expected here.
    EXPECT_EQ(import.accountCaption, QStringLiteral("530000000012345"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 42);
    // The file holds no totals, so the header's amounts are summed from its lines: the negative
    // line gives dolguva 1234 in Mizvod2 but pobaruva 1234 here.
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 1234);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 1234);
    ASSERT_TRUE(lineWithRed(2));
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 1234);   // not rounded to 1235
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 0);
    EXPECT_EQ(V(tables.Mizvod2, "smetka2").toString(), QStringLiteral("210000000099887"));
    // The statement lines have no date of their own in this layout and take the one from the head.
    EXPECT_EQ(V(tables.Mizvod2, "data").toDate(), QDate(2024, 3, 5));
    ASSERT_TRUE(lineWithRed(3));
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 1234);
}

// Two things are checked: a file counts as Halk only if its third line is a 270 account, and the
// lines of an Izvod file are taken as CP1251 even when its head is UTF-8.
TEST_F(StatementReaders, HalkNeedsItsThirdLineAndReadsIzvodFilesUndecoded)
{
    // A Halk statement whose lines are in CP1251 although "ansi" is ticked.
    QStringList halk = sharedFile(QStringLiteral("270-0000000123-45"), {QStringLiteral("500,00")});
    // Built by hand because write() encodes a whole file in one code page. The five head lines are
    // UTF-8, the rest is CP1251.
    QByteArray bytes = core::toCodepage(halk.mid(0, 5).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                                        core::Codepage::Utf8);
    bytes += core::toCodepage(halk.mid(5).join(QStringLiteral("\r\n")), core::Codepage::Cp1251);
    QFile f(dir.filePath(QStringLiteral("Izvod_17.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes to disk; without it the import could find an empty file.
    f.close();
    // Not a Halk file: its third line is no account of 270.
    write(QStringLiteral("other.txt"), sharedFile(QStringLiteral("250-0000000999-45"), {QStringLiteral("1,00")}));
    run();
    EXPECT_EQ(import.bankCaption, QStringLiteral("ХАЛК БАНКА"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    ASSERT_EQ(tables.Mizvod2.recordCount(), 1);
    tables.Mizvod2.first();
    // The Cyrillic name comes out intact only if the line was read as CP1251. Decoding it as UTF-8
    // would damage it.
    EXPECT_EQ(V(tables.Mizvod2, "opis1").toString().trimmed(), QStringLiteral("Плаќач"));
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 500);
}

// A field counts only when a "~" follows it, so the last field of a line needs a closing separator
// too.
TEST_F(StatementReaders, SilkReadsFieldsClosedByTheirSeparator)
{
    const QString header = QStringLiteral("1~%1~05.03.2024~0015~%2~%3~%4~%5~")
                               .arg(kAccount, zeros(1000, 14), zeros(40, 14), zeros(70, 14), zeros(1030, 14));
    // Guards the length of the header: 2 for the kind, 16 for the account, 11 for the date, 5 for
    // the number and 4 times 15 for the amounts, separators included, make 94.
    ASSERT_EQ(header.size(), 94);
    write(QStringLiteral("silk.txt"),
          {header, QStringLiteral("2~%1~Kupuva~x~faktura~930~0~70~ ref-9 ~").arg(kPartner),
           QStringLiteral("2~%1~Dobavuva~x~zakup~930~40~0~open-ref").arg(kPartner)},
          core::Codepage::Cp1251);
    run();
    EXPECT_EQ(import.bankCaption, QStringLiteral("Силк банка"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(amount(tables.Mizvod1, "prethodna"), 1000);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 40);
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 70);
    ASSERT_TRUE(lineWithRed(2));
    // Unlike in the Stopanska layout, "~" closes the field here and cannot stand for "ч", so the
    // name ends at "Купува".
    EXPECT_EQ(V(tables.Mizvod2, "opis1").toString(), QStringLiteral("Купува"));
    // The blanks around the reference are trimmed, and the one field of the file fills both
    // povikuvanje and zadolz.
    EXPECT_EQ(V(tables.Mizvod2, "povikuvanje").toString(), QStringLiteral("ref-9"));
    EXPECT_EQ(V(tables.Mizvod2, "zadolz").toString(), QStringLiteral("ref-9"));
    ASSERT_TRUE(lineWithRed(3));
    EXPECT_EQ(V(tables.Mizvod2, "povikuvanje").toString(), QString());   // no closing "~"
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 40);
}

// The date is written month first, so 03/05/2024 is 5 March. Fields are separated by "!", and
// 1.500,75 loses its decimals and becomes 1500.
TEST_F(StatementReaders, StopanskaBitolaNeedsTheAccountInTheFileName)
{
    const QString account = QStringLiteral("500000000012345");
    const QStringList file{QStringLiteral("03/05/2024!21!%1").arg(account),
                           QStringLiteral("Купувач!%1!x!0,00!1.500,75!930!Фактура!P!Z").arg(kPartner), QString()};
    write(account + QStringLiteral("_1.txt"), file);
    // The contents are the same as in the first file, and the name even shares the first two
    // digits of the account. Only the full account at the start of the name lets a file in, so one
    // header remains.
    write(QStringLiteral("50x.txt"), file);   // the other file's name does not begin with its account
    run();
    EXPECT_EQ(import.bankCaption, QStringLiteral("Стопанска банка Битола"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 21);
    EXPECT_EQ(V(tables.Mizvod1, "data").toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 1500);
    ASSERT_TRUE(lineWithRed(0));
    EXPECT_EQ(V(tables.Mizvod2, "zadolz").toString(), QStringLiteral("Z"));
}

// Leaves columns 25 to 107 without text, so the file carries no totals and those of Mizvod1 have
// to come from the lines.
QString ttkHeader(const QString& account, int izvod)
{
    return fixedLine({{1, 1, QStringLiteral("1")}, {2, 5, QStringLiteral("2024")}, {6, 7, QStringLiteral("03")},
                      {8, 9, QStringLiteral("05")}, {10, 24, account}, {108, 110, zeros(izvod, 3)}},
                     110);
}

// The amounts are passed as text and not as numbers, so that a test can also put in something
// unreadable such as 12a.
QString ttkLine(const QString& out, const QString& in)
{
    return fixedLine({{1, 1, QStringLiteral("2")}, {2, 16, kPartner}, {17, 76, QStringLiteral("Купувач*ДОО")},
                      {77, 90, out}, {91, 104, in}, {106, 108, QStringLiteral("930")},
                      {109, 188, QStringLiteral("faktura")}, {190, 213, QStringLiteral("  P7  ")},
                      {216, 239, QStringLiteral(" Z7")}},
                     239);
}

// Both statements have number 3 and the same date, so only the account can keep their lines and
// totals apart. If lines were matched by number and date, 250 and 80 would mix.
TEST_F(StatementReaders, TwoAccountsOfOneLayoutStayApart)
{
    write(QStringLiteral("TTK_1.txt"), {ttkHeader(kAccount, 3), ttkLine(zeros(0, 14), zeros(250, 14))},
          core::Codepage::Cp1251);
    write(QStringLiteral("TTK_2.txt"), {ttkHeader(kOther, 3), ttkLine(zeros(80, 14), zeros(0, 14))},
          core::Codepage::Cp1251);
    run();
    ASSERT_EQ(tables.Mizvod1.recordCount(), 2);
    // Looks at the account of each record instead of relying on the order in which the two files
    // were read.
    for (tables.Mizvod1.first(); !tables.Mizvod1.eof(); tables.Mizvod1.next()) {
        const bool first = V(tables.Mizvod1, "smetka").toString() == kAccount;
        EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), first ? 250 : 0);
        EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), first ? 0 : 80);
    }
    for (tables.Mizvod2.first(); !tables.Mizvod2.eof(); tables.Mizvod2.next()) {
        const bool first = V(tables.Mizvod2, "smetka").toString() == kAccount;
        EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), first ? 250 : 0);
        EXPECT_EQ(V(tables.Mizvod2, "opis1").toString().trimmed(), QStringLiteral("Купувач ДОО"));
        EXPECT_EQ(V(tables.Mizvod2, "povikuvanje").toString(), QStringLiteral("P7"));
        EXPECT_EQ(V(tables.Mizvod2, "zadolz").toString(), QStringLiteral("Z7"));
    }
    EXPECT_EQ(import.bankCaption, QStringLiteral("ТТК банка"));
}

// The layout has a single amount column, and the kind of the record decides the side: 2 is
// received, 3 is paid out.
TEST_F(StatementReaders, EurostandardLinesOfBothSides)
{
    const QString header = fixedLine({{1, 1, QStringLiteral("1")}, {2, 16, kAccount}, {17, 20, QStringLiteral("2024")},
                                      {21, 22, QStringLiteral("03")}, {23, 24, QStringLiteral("05")},
                                      {25, 27, QStringLiteral("009")}},
                                     27);
    // The kind is the only thing besides the amount that differs between the two lines, so a
    // swapped side can come from nothing else.
    auto line = [](const char* kind, qint64 v) {
        return fixedLine({{1, 1, QString::fromLatin1(kind)}, {122, 191, QStringLiteral("zakup")},
                          {195, 197, QStringLiteral("930")}, {198, 213, zeros(v, 16)}, {220, 234, kPartner},
                          {235, 304, QStringLiteral("Име*Презиме")}, {305, 328, QStringLiteral(" P ")},
                          {329, 346, QStringLiteral(" Z ")}},
                         346);
    };
    write(QStringLiteral("Izvod9.dat"), {header, line("2", 600), line("3", 45)});
    run();
    EXPECT_EQ(import.bankCaption, QStringLiteral("Eurostandard"));
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "izvod").toInt(), 9);
    EXPECT_EQ(amount(tables.Mizvod1, "dolguva"), 600);
    EXPECT_EQ(amount(tables.Mizvod1, "pobaruva"), 45);
    ASSERT_TRUE(lineWithRed(1));
    // The purpose is turned from Latin into Cyrillic, and in the name below "*" becomes a space.
    EXPECT_EQ(V(tables.Mizvod2, "cel_doznaka").toString(), QStringLiteral("закуп"));
    EXPECT_EQ(V(tables.Mizvod2, "opis1").toString().trimmed(), QStringLiteral("Име Презиме"));
    EXPECT_EQ(amount(tables.Mizvod2, "pobaruva"), 600);
    ASSERT_TRUE(lineWithRed(2));
    EXPECT_EQ(amount(tables.Mizvod2, "dolguva"), 45);
}

// ------------------------------------------------------------ the run

TEST_F(StatementReaders, OnlyTheFirstPatternThatYieldsALineIsRead)
{
    // Both files are readable, but the Stopanska pattern comes before the TTK one and yields a
    // line, so the TTK file has to stay unread although it lies in the same directory.
    write(QStringLiteral("TTK_1.txt"), {ttkHeader(kOther, 3), ttkLine(zeros(80, 14), zeros(0, 14))},
          core::Codepage::Cp1251);
    write(QStringLiteral("stb_statement_2001.TXT"),   // names match without case
          {stopanskaHeader(QStringLiteral("200000000011111"), QStringLiteral("05.03.2024"), 12, 900, 0),
           stopanskaLine(900, 0, QStringLiteral("Kupuva~"), QStringLiteral("05.03.2024"))});
    run();
    ASSERT_EQ(tables.Mizvod1.recordCount(), 1);
    EXPECT_EQ(V(tables.Mizvod1, "smetka").toString(), QStringLiteral("200000000011111"));
    EXPECT_FALSE(import.moze_izvod);
}

// Unlike the Komercijalna amount that counts as 0, an unreadable field in these layouts ends the
// run, and the error names file, line and field.
TEST_F(StatementReaders, AMalformedFieldStopsTheImportAndEmptiesTheTables)
{
    struct Case {
        const char* name;
        QStringList lines;
        const char* field;
        int line;
        core::Codepage codepage = core::Codepage::Cp1251;   // the layout's own
    };
    const Case cases[] = {
        {"TTK_1.txt", {ttkHeader(kAccount, 3), ttkLine(zeros(0, 14), zeros(250, 14)), ttkLine(zeros(0, 14), QStringLiteral("12a"))},
         "pobaruva", 3},
        {"TTK_2.txt", {ttkHeader(kAccount, 3).replace(5, 2, QStringLiteral("13")), ttkLine(zeros(0, 14), zeros(1, 14))},
         "data", 1},
        {"DpsStatement_1.txt", sharedFile(QStringLiteral("530-0000000123-45"), {QStringLiteral("1.234,99"), QStringLiteral("12 34,00")}),
         "iznos", 7, core::Codepage::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(QString::fromLatin1(c.name), c.lines, c.codepage);
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const money::StatementFileError& e) {
            EXPECT_EQ(e.file, QString::fromLatin1(c.name));
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.field, QString::fromLatin1(c.field));
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(c.name)));
        }
        // The first and third cases hold a good line before the bad one, so empty tables mean that
        // the records already read were removed too.
        EXPECT_TRUE(tables.Mizvod1.isEmpty());
        EXPECT_TRUE(tables.Mizvod2.isEmpty());
    }
}

// ------------------------------------------------------------ the account check

TEST(StatementAccountCheck, EveryHeaderNeedsAnAccountOfTheClient)
{
    // cl_smetka1..3, cl_dep1..3, cl_tel1, cl_tel2
    const QStringList client{QStringLiteral("300000000011111"), QString(), QString(), QString(),
                             QStringLiteral("123456789012"), QString(), QString(),
                             QStringLiteral(" 300000000012345 ")};
    // The expected smetka_no is the position of the matching field in the client list, counted
    // from 1, with 0 for no match.
    struct Case {
        const char* name;
        QString caption;
        QStringList headers;
        int smetka_no;
        bool ok;
    };
    // Blanks around an account are ignored on either side. The 12 characters are refused although
    // cl_dep2 holds exactly the same text. In the last case the caption matches field 1, yet the
    // check fails because one header has an account that the client lacks.
    const Case cases[] = {
        {"the account in cl_tel2", QStringLiteral("300000000012345 "), {QStringLiteral("300000000012345")}, 8, true},
        {"the first field", QStringLiteral("300000000011111"), {QStringLiteral("300000000011111")}, 1, true},
        {"12 characters never match", QStringLiteral("123456789012"), {}, 0, false},
        {"an account the client lacks", QStringLiteral("300000000099999"), {QStringLiteral("300000000099999")}, 0, false},
        {"two accounts of the client", QStringLiteral("300000000011111"),
         {QStringLiteral("300000000012345"), QStringLiteral("300000000011111")}, 1, true},
        {"one header of a foreign account", QStringLiteral("300000000011111"),
         {QStringLiteral("300000000099999"), QStringLiteral("300000000011111")}, 1, false},
    };
    // The messages are recorded by the harness, which is what lets the loop count them.
    test::UiScope ui;
    ui.dialogs().recordMessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        money::StatementTables t;
        for (const QString& h : c.headers) {
            t.Mizvod1.append();
            t.Mizvod1.fieldByName(QStringLiteral("smetka"))->setAsString(h);
            t.Mizvod1.post();
        }
        const money::AccountCheck check = money::dali_odgovara_smetka(c.caption, t.Mizvod1, client);
        EXPECT_EQ(check.smetka_no, c.smetka_no);
        EXPECT_EQ(check.ok, c.ok);
        // The recorded messages pile up over the cases, so each case compares with the count
        // before its own call: a refusal adds one message, a pass adds none.
        const qsizetype before = ui.dialogs().messages().size();
        EXPECT_EQ(money::moze_ponatamu(check), c.ok);
        EXPECT_EQ(ui.dialogs().messages().size() - before, c.ok ? 0 : 1);
    }
    // The first recorded message comes from the 12-character case, the first one refused. value(0)
    // gives an empty string instead of failing when nothing was recorded.
    EXPECT_EQ(ui.dialogs().messages().value(0), QString::fromUtf8(money::kAccountMismatch));
}

} // namespace
