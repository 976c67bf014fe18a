/*
 * Checks the delimited and fixed-width text formats in both directions, down to the exact bytes.
 * Writers are expected to refuse a value the format can't carry and to leave no trace of the
 * refused record. Readers are expected to name the file and line of bad input. Delimited output is
 * either collected in memory and saved, or streamed to a file that takes the old one's place only
 * on commit.
 */
#include "core/errors.h"
#include "office/textfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::office;
using kovra::core::Codepage;

namespace {

// Three fields of 15, 10 and 8 characters make a record of 33. The last flag lets a value that is
// too long be cut: only "cel" allows it, while an account or amount that doesn't fit must be
// refused.
FixedWidthFormat paymentOrder()
{
    FixedWidthFormat f;
    f.fields = {
        {QStringLiteral("smetka"), 15, FixedField::Align::Left, QLatin1Char(' '), false},
        {QStringLiteral("iznos"), 10, FixedField::Align::Right, QLatin1Char('0'), false},
        {QStringLiteral("cel"), 8, FixedField::Align::Left, QLatin1Char(' '), true},
    };
    f.codepage = Codepage::Cp866;
    return f;
}

} // namespace

TEST(DelimitedFile, Cp1251RoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clients.csv"));
    DelimitedFormat format;
    format.delimiter = QLatin1Char(',');
    format.codepage = Codepage::Cp1251;
    DelimitedWriter w(format);
    w.writeRecord({QStringLiteral("client"), QStringLiteral("cl_ime"), QStringLiteral("cl_mesto")});
    w.writeRecord({QStringLiteral("12"), QStringLiteral("Ѓорѓи Ќосевски ДООЕЛ"), QStringLiteral("Скопје")});
    // A null string is written as an empty field, so the line reads "13,," and then the town.
    w.writeRecord({QStringLiteral("13"), QString(), QStringLiteral("Охрид")});
    w.save(path);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compares raw bytes because a round trip alone would also pass if writer and reader shared
    // the same wrong table. The Macedonian letters Ѓ, ѓ and Ќ are worth checking as they lie
    // outside the main Cyrillic block of the code page.
    EXPECT_TRUE(bytes.startsWith("client,cl_ime,cl_mesto\r\n12,\x81\xee\xf0\x83\xe8 \x8d"));
    EXPECT_TRUE(bytes.endsWith("13,,\xce\xf5\xf0\xe8\xe4\r\n"));

    const QList<QStringList> back = readDelimitedFile(path, format);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(1), (QStringList{QStringLiteral("12"), QStringLiteral("Ѓорѓи Ќосевски ДООЕЛ"), QStringLiteral("Скопје")}));
    EXPECT_EQ(back.at(2), (QStringList{QStringLiteral("13"), QString(), QStringLiteral("Охрид")}));
}

TEST(DelimitedFile, WhatTheFormatCannotCarry)
{
    DelimitedFormat plain;
    // The names are used in error messages: each refusal below must point to "opis", the second
    // field.
    plain.fieldNames = {QStringLiteral("konto"), QStringLiteral("opis")};
    DelimitedWriter w(plain);
    struct Case
    {
        QString value;
        const char* why;
    };
    // Without quoting there is no way to write these so that they read back the same. In the last
    // value it is the check mark that code page 1251 lacks; the euro sign has a place in it.
    const QList<Case> refused = {
        {QStringLiteral("a;b"), "delimiter"},
        {QStringLiteral("two\nlines"), "line break"},
        {QStringLiteral("say \"x\""), "quote"},
        {QStringLiteral("bell\x07"), "control character"},
        {QStringLiteral("€uro ✓"), "outside the code page"},
    };
    for (const Case& c : refused) {
        try {
            w.writeRecord({QStringLiteral("1000"), c.value});
            ADD_FAILURE() << c.why << " was written";
        } catch (const kovra::core::KovraError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("opis"))) << c.why << ": " << qPrintable(e.text());
        }
    }
    // The first field, "1000", was valid in each attempt, yet nothing of it may remain: a record
    // is written whole or not at all.
    EXPECT_TRUE(w.bytes().isEmpty());

    DelimitedFormat quoted = plain;
    quoted.quoting = true;
    DelimitedWriter q(quoted);
    q.writeRecord({QStringLiteral("a;b"), QStringLiteral("say \"x\"\r\nnext")});
    // With quoting on, a field is wrapped in quotes and a quote inside it is doubled, so say "x"
    // becomes "say ""x""". The line break inside the field is kept as it is.
    EXPECT_EQ(q.bytes(), QByteArray("\"a;b\";\"say \"\"x\"\"\r\nnext\"\r\n"));
    // Quoting makes room for delimiters, quotes and line breaks, but other control characters are
    // still refused.
    EXPECT_THROW(q.writeRecord({QStringLiteral("bell\x07"), QString()}), kovra::core::KovraError);
    const QList<QStringList> back = readDelimited(q.bytes(), quoted, QStringLiteral("q.csv"));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first(), (QStringList{QStringLiteral("a;b"), QStringLiteral("say \"x\"\r\nnext")}));
}

TEST(DelimitedFile, StreamedFileReplacesTheOldOneOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Finansii.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    // Opens the path anew each time, so it sees what another program would see at that moment. A
    // missing file gives empty bytes, which match none of the expected contents.
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        // Lives in its own block so that it is destroyed without a commit, as happens when an
        // export stops at a bad record.
        DelimitedFileWriter w(path, DelimitedFormat{});
        w.writeRecord({QStringLiteral("konto"), QStringLiteral("ime")});
        EXPECT_THROW(w.writeRecord({QStringLiteral("1200"), QStringLiteral("a;b")}), kovra::core::KovraError);
    }   // dropped: the old file stays
    EXPECT_EQ(read(), QByteArray("old\r\n"));
    DelimitedFileWriter w(path, DelimitedFormat{});
    w.writeRecord({QStringLiteral("konto"), QStringLiteral("ime")});
    // Lines of 12 bytes or more add up to over 240,000 bytes. Even after that much output the old
    // file must still be in place.
    for (int i = 0; i < 20000; ++i)
        w.writeRecord({QString::number(i), QStringLiteral("Купувачи")});
    EXPECT_EQ(read(), QByteArray("old\r\n"));
    w.commit();
    const QByteArray bytes = read();
    EXPECT_TRUE(bytes.startsWith("konto;ime\r\n0;\xca\xf3\xef"));
    EXPECT_TRUE(bytes.endsWith("19999;\xca\xf3\xef\xf3\xe2\xe0\xf7\xe8\r\n"));
    // The heading counts as a record too: 1 + 20000.
    EXPECT_EQ(w.records(), 20001);
    // The new file is the only one listed, so no working file stays behind next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Finansii.csv")});
}

TEST(DelimitedFile, EncodedLinesAreCheckedForControlBytesAndFieldCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DelimitedFormat format;
    format.fieldCount = 2;
    DelimitedFileWriter w(dir.filePath(QStringLiteral("a.csv")), format);
    // The line is passed as bytes already in the code page and without a line ending; the writer
    // adds the CRLF seen below.
    w.writeEncodedLine("1200;\xca\xf3\xef");
    EXPECT_THROW(w.writeEncodedLine("1200;a\tb"), kovra::core::KovraError);
    // Two delimiters make three fields where the format asks for two.
    EXPECT_THROW(w.writeEncodedLine("1200;a;b"), kovra::core::KovraError);
    w.writeRecord({QStringLiteral("2200"), QString()});
    w.commit();
    QFile f(dir.filePath(QStringLiteral("a.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1200;\xca\xf3\xef\r\n2200;\r\n"));
    // The two refused lines are neither written nor counted.
    EXPECT_EQ(w.records(), 2);
}

TEST(DelimitedFile, MalformedInputNamesFileAndLine)
{
    DelimitedFormat format;
    format.quoting = true;
    format.fieldCount = 2;
    struct Case
    {
        QByteArray data;
        const char* where;
    };
    const QList<Case> cases = {
        {"a;b\r\nc;d;e\r\n", "in.csv: line 2"},
        {"a;b\r\n\"open;b\r\n", "in.csv: line 2"},
        {"a;b\r\nx\"y;b\r\n", "in.csv: line 2"},
        {"\"a\"x;b\r\n", "in.csv: line 1"},
        {"\"multi\r\nline\";b\r\nc\r\n", "in.csv: line 3"},
    };
    for (const Case& c : cases) {
        try {
            readDelimited(c.data, format, QStringLiteral("in.csv"));
            ADD_FAILURE() << c.data.constData() << " was read";
        } catch (const kovra::core::FileError& e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String(c.where))) << qPrintable(e.text());
        }
    }
}

TEST(DelimitedFile, BytesOutsideTheCodePageNameTheLine)
{
    DelimitedFormat format;
    format.codepage = Codepage::Utf8;
    try {
        readDelimited("\xEF\xBB\xBFok;\xd0\xb6\r\nbad;\xff\xfe\r\n", format, QStringLiteral("u.txt"));
        FAIL() << "read";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("u.txt: line 2"))) << qPrintable(e.text());
    }
    // The byte order mark at the start must not end up in the first field, and a bare line feed
    // ends a line just as CRLF does.
    const QList<QStringList> ok = readDelimited("\xEF\xBB\xBFok;\xd0\xb6\n", format, QStringLiteral("u.txt"));
    EXPECT_EQ(ok, (QList<QStringList>{{QStringLiteral("ok"), QStringLiteral("ж")}}));
}

TEST(FixedWidthFile, WrittenPaddedAndReadBack)
{
    FixedWidthWriter w(paymentOrder());
    w.writeRecord({QStringLiteral("300000000012345"), QStringLiteral("1500,00"), QStringLiteral("Плата за март")});
    // One byte for each character in this code page, plus the line break.
    EXPECT_EQ(w.bytes().size(), 33 + 2);
    // The amount has 7 characters in a field of 10, so three zeros are put before it; reading
    // takes them off again.
    EXPECT_TRUE(w.bytes().startsWith("3000000000123450001500,00"));
    const QList<QStringList> back = readFixedWidth(w.bytes(), paymentOrder(), QStringLiteral("nalog.txt"));
    ASSERT_EQ(back.size(), 1);
    // The purpose has 13 characters and is cut to the first 8, which is why it doesn't read back
    // in full.
    EXPECT_EQ(back.first(), (QStringList{QStringLiteral("300000000012345"), QStringLiteral("1500,00"), QStringLiteral("Плата за")}));
}

TEST(FixedWidthFile, ValueThatDoesNotFitIsRefused)
{
    FixedWidthWriter w(paymentOrder());
    try {
        // An account of 16 digits in a field of 15: cutting it would name a different account.
        w.writeRecord({QStringLiteral("3000000000123456"), QStringLiteral("1"), QString()});
        FAIL() << "written";
    } catch (const kovra::core::KovraError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("\"smetka\""))) << qPrintable(e.text());
    }
    EXPECT_THROW(w.writeRecord({QStringLiteral("1"), QStringLiteral("12345678901"), QString()}), kovra::core::KovraError);
    // Short enough for its field, but the line break would split the record in two.
    EXPECT_THROW(w.writeRecord({QStringLiteral("1\r\n"), QStringLiteral("1"), QString()}), kovra::core::KovraError);
    // Two values for three fields; a missing value is not filled in with blanks.
    EXPECT_THROW(w.writeRecord({QStringLiteral("1"), QStringLiteral("1")}), kovra::core::KovraError);
    EXPECT_TRUE(w.bytes().isEmpty());
}

TEST(FixedWidthFile, ReaderRefusesARecordOfTheWrongWidth)
{
    const QByteArray data = QByteArray(33, 'x') + "\r\n" + QByteArray(32, 'x') + "\r\n";
    try {
        readFixedWidth(data, paymentOrder(), QStringLiteral("izvod.txt"));
        FAIL() << "read";
    } catch (const kovra::core::FileError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("izvod.txt: line 2"))) << qPrintable(e.text());
    }
}
