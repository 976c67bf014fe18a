// kovra-admin load-reference: a read-only reference table's rows from a CSV
// file, all of them in one transaction or none.

#include "app/reference.h"
#include "core/errors.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// Writes small CSV texts to a temporary file, loads them through app::loadReferenceTable into the
// test database and reads the tables back with SQL. The tests cover three tables: pl_mpar,
// banki_sifri and osn_reval. Each starts from wiped tables, since the row counts take in a whole
// table. Loading a second file in the same test shows that a row with a known key is replaced
// while rows absent from the file stay.
class ReferenceLoad : public ::testing::Test {
protected:
    void SetUp() override { test::wipeTables(); }
    QString file(const QByteArray& text)
    {
        // One name serves whichever table is loaded, so a second call in a test overwrites the
        // first file; load each file before writing the next.
        const QString path = dir.filePath(QStringLiteral("pl_mpar.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        // The QFile closes as it goes out of scope here, which flushes the text to disk before the
        // caller opens the path.
        return path;
    }
    static QString mpp(const char* godmes)
    {
        return test::db()
            .scalar(data::Sql("select mpp from pl_mpar where godmes=?", {QString::fromLatin1(godmes)}))
            .toString();
    }
    static int rows() { return test::db().scalar(QStringLiteral("select count(*) from pl_mpar")).toInt(); }
    QTemporaryDir dir;
};

TEST_F(ReferenceLoad, LoadsTheRowsAndReplacesAMonthLoadedBefore)
{
    const QByteArray header = "godina,mes,godmes,casovi,mpp,pnz,o_pnz\n";
    // The result counts data lines without the header: two months give 2.
    EXPECT_EQ(app::loadReferenceTable(test::db(), QStringLiteral("pl_mpar"),
                                      file(header + "2012,05,2012-05,176,30000,18,50\n2012,06,2012-06,168,30500,18,50\n")),
              2);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(mpp("2012-05"), QStringLiteral("30000"));
    // Only May is in this file, so June's row must survive: still 2 rows, with May's mpp going
    // from 30000 to 30100.
    app::loadReferenceTable(test::db(), QStringLiteral("pl_mpar"), file(header + "2012,05,2012-05,176,30100,18.8,50\n"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(mpp("2012-05"), QStringLiteral("30100"));
}

TEST_F(ReferenceLoad, ABadFileWritesNothing)
{
    struct Case {
        const char* name;
        QString table;
        QByteArray text;
    };
    const Case cases[] = {
        {"a table that is not a reference table", QStringLiteral("plata2"), "godmes\n2012-05\n"},
        {"a column the table lacks", QStringLiteral("pl_mpar"), "godmes,mpp,zakl\n2012-05,30000,1\n"},
        {"no key column", QStringLiteral("pl_mpar"), "godina,mpp\n2012,30000\n"},
        {"a short line", QStringLiteral("pl_mpar"), "godmes,mpp\n2012-05,30000\n2012-06\n"},
        {"a value that is not a number, on the second line", QStringLiteral("pl_mpar"),
         "godmes,mpp\n2012-05,30000\n2012-06,много\n"},
    };
    // Nothing is wiped between cases, so a row left by one would fail the later counts too. The
    // last two cases begin with a good line for 2012-05; a count of 0 shows that it was not kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(app::loadReferenceTable(test::db(), c.table, file(c.text)));
        EXPECT_EQ(rows(), 0);
    }
}

TEST_F(ReferenceLoad, LoadsThePaymentCodes)
{
    EXPECT_EQ(app::loadReferenceTable(test::db(), QStringLiteral("banki_sifri"),
                                      file("sifra,opis\n843,Плаќање на данок\n930,Пренос на средства\n")),
              2);
    // Code 843 gets the new text and 930, missing from this file, remains, hence 2 rows.
    app::loadReferenceTable(test::db(), QStringLiteral("banki_sifri"), file("sifra,opis\n843,Данок\n"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("select count(*) from banki_sifri")).toInt(), 2);
    EXPECT_EQ(test::db().scalar(QStringLiteral("select opis from banki_sifri where sifra='843'")).toString(),
              QStringLiteral("Данок"));
}

// The revaluation coefficients are keyed by year and month together: a month
// loaded again is replaced, another month of the year added, and a file
// without the month refused.
TEST_F(ReferenceLoad, RevaluationCoefficientsAreKeyedByYearAndMonth)
{
    auto coefficient = [](int mesec) {
        return test::db()
            .scalar(data::Sql("select procent from osn_reval where godina=2026 and mesec=?", {mesec}))
            .toString();
    };
    EXPECT_EQ(app::loadReferenceTable(test::db(), QStringLiteral("osn_reval"),
                                      file("godina,mesec,procent\n2026,1,1.5\n2026,2,2.25\n")),
              2);
    // February goes from 2.25 to 2.5 while January keeps 1.5; matching on godina alone would have
    // touched both rows.
    app::loadReferenceTable(test::db(), QStringLiteral("osn_reval"), file("godina,mesec,procent\n2026,2,2.5\n"));
    EXPECT_EQ(test::db().scalar(QStringLiteral("select count(*) from osn_reval")).toInt(), 2);
    EXPECT_EQ(coefficient(1), QStringLiteral("1.5"));
    EXPECT_EQ(coefficient(2), QStringLiteral("2.5"));
    // Half of the key is not enough: godina is given but mesec is not, so the load throws and both
    // rows stay.
    EXPECT_ANY_THROW(app::loadReferenceTable(test::db(), QStringLiteral("osn_reval"), file("godina,procent\n2026,3\n")));
    EXPECT_EQ(test::db().scalar(QStringLiteral("select count(*) from osn_reval")).toInt(), 2);
}

} // namespace
