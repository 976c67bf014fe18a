// The invoice archive: archive numbers given to an invoice's documents, the
// archive copy written into the client's archive folder and registered once,
// and the archived file found again.

#include "invoice_fixture.h"

#include "sales/invoicearchive.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace kovra::sales::testing {
namespace {

// Reads the two places the archive writes to. giveArchiveNumber puts the number on documents in
// dok1, while the row in arhiva is added by the archive print. A document can thus have a number
// without being registered.
class InvoiceArchiveTest : public InvoiceTest {
protected:
    int archiveNumber(const QString& key)
    {
        // Asks the database and not the open dataset. A missing value reads as 0, which stands for
        // no number.
        return db().scalar(data::Sql("select arhivskibroj from dok1 where dokbroj1=?", {key})).toInt();
    }
    qint64 registerRows() { return count(QStringLiteral("select count(*) from arhiva")); }
};

// Each case fails for one reason: the first document is good but the right is missing, rshd is a
// kind without a book code, and the last has invoice number 0. A refusal writes no number and
// stops the print.
TEST_F(InvoiceArchiveTest, RefusalsGiveTheirMessages)
{
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "1", "100"}});
    const QString noInvoice = seedIssue(QStringLiteral("isk"), 2, 0, {{"A1", "1", "100"}});
    const QString noBook = seedIssue(QStringLiteral("rshd"), 3, 8, {{"A1", "1", "100"}});
    struct Case {
        const char* what;
        QString key;
        bool right;
        const char* message;
    } const cases[] = {
        {"no archive right", key, false, "nemate ovlastuvanje za Arhiva"},
        {"kind without a book", noBook, true, "Документот не е предвиден за архивирање"},
        {"no invoice", noInvoice, true, "Не постои фактура"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the checks in the loop share their lines.
        SCOPED_TRACE(c.what);
        const ArchiveNumbering n = giveArchiveNumber(db(), rightsSession(c.right), c.key, true);
        EXPECT_EQ(n.message, QString::fromUtf8(c.message));
        EXPECT_FALSE(n.print);
        EXPECT_EQ(archiveNumber(c.key), 0);
    }
    EXPECT_EQ(registerRows(), 0);
}

// A new number is one above the highest found in the register and on the documents, here max(4, 6)
// + 1 = 7. It goes to all notes of the invoice at once.
TEST_F(InvoiceArchiveTest, NotesOfOneInvoiceShareTheNumber)
{
    // Earlier numbers: the register's 4 and a document's 6 whose register
    // entry never came.
    db().exec(data::Sql("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj) values (?,?,?,'IF',4)",
                        {Knig, Client, Godina}));
    // Counting from the register alone would give 5 here, below the 6 this document already holds.
    seedIssue(QStringLiteral("isk"), 9, 3, {}, QStringLiteral("arhivskibroj=6"));
    const QString first = seedIssue(QStringLiteral("isk"), 1, 15, {{"A1", "1", "100"}});
    const QString second = seedIssue(QStringLiteral("isk"), 2, 15, {{"B2", "1", "100"}});
    const QString other = seedIssue(QStringLiteral("isk"), 3, 16, {{"B2", "1", "100"}});
    const QString advance = seedIssue(QStringLiteral("avf"), 4, 0, {}, QStringLiteral("anfakt=16"));

    ArchiveNumbering n = giveArchiveNumber(db(), rightsSession(), first, true);
    EXPECT_TRUE(n.message.isEmpty());
    EXPECT_TRUE(n.print);
    EXPECT_EQ(n.number, 7);
    // The number of other documents that got the number along with this one, here the second note
    // of invoice 15.
    EXPECT_EQ(n.spread, 1);
    EXPECT_EQ(archiveNumber(first), 7);
    EXPECT_EQ(archiveNumber(second), 7);
    // Invoice 16 is another invoice, so its note is left without a number.
    EXPECT_EQ(archiveNumber(other), 0);
    // Numbering the second later keeps the number it has.
    EXPECT_EQ(giveArchiveNumber(db(), rightsSession(), second, true).number, 7);
    EXPECT_EQ(archiveNumber(second), 7);

    // An advance invoice (nfakt 0, anfakt 16) matches the notes of invoice 16.
    n = giveArchiveNumber(db(), rightsSession(), advance, true);
    // The next free number, stored on the note of invoice 16 as well.
    EXPECT_EQ(n.number, 8);
    EXPECT_EQ(archiveNumber(other), 8);

    // Unticked "Може промени": a document without a number gets none.
    const QString fifth = seedIssue(QStringLiteral("isk"), 5, 17, {{"A1", "1", "100"}});
    n = giveArchiveNumber(db(), rightsSession(), fifth, false);
    // Leaving out the number is no refusal: the print goes on with number 0.
    EXPECT_TRUE(n.print);
    EXPECT_EQ(n.number, 0);
    EXPECT_EQ(archiveNumber(fifth), 0);
    // A posted one keeps its number only.
    db().exec(data::Sql("update dok1 set nalog='12' where dokbroj1=?", {fifth}));
    // Even with changes allowed, a posted document without a number gets none.
    EXPECT_EQ(giveArchiveNumber(db(), rightsSession(), fifth, true).number, 0);
}

// The partner is checked after the number has been stored. Unlike the refusals above, this one
// stops the print but leaves number 1 on the document.
TEST_F(InvoiceArchiveTest, WithoutPartnerTheNumberStaysAndPrintingStops)
{
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "1", "100"}}, QStringLiteral("firma=0, cfirma=''"));
    const ArchiveNumbering n = giveArchiveNumber(db(), rightsSession(), key, true);
    EXPECT_EQ(n.message, QStringLiteral("Внеси фирма"));
    EXPECT_FALSE(n.print);
    EXPECT_EQ(archiveNumber(key), 1);
}

// Order of calls for an archive copy: give the number, refresh the header, prepare. The first
// print writes the file and the register row, later ones only the file.
TEST_F(InvoiceArchiveTest, ArchiveCopyIsRegisteredOnceAndOverwritten)
{
    const QString key = usualInvoice();
    // Mode 2 without a number prints nothing.
    EXPECT_FALSE(printer().prepare(InvoiceMode::Archive).laidOut);

    ASSERT_EQ(giveArchiveNumber(db(), rightsSession(), key, true).number, 1);
    // The number was written straight to the database, while the printer works from the goods
    // datasets and would still find none.
    goods.Qizlez1.refresh();
    InvoicePrinter::Outcome out = printer().prepare(InvoiceMode::Archive);
    ASSERT_TRUE(out.laidOut);
    EXPECT_TRUE(out.registered);
    EXPECT_EQ(out.status, QStringLiteral("Uspesno arhiviranje"));
    // Below the client's archive folder come the year, the book code and a file name that starts
    // with the invoice number.
    const QString expected = QDir(archiveRoot.path()).filePath(QStringLiteral("2025/IF/Faktura 00007-25M 0001.pdf"));
    // Both paths are made absolute before comparing, so differences in how they are spelled do not
    // count.
    EXPECT_EQ(QFileInfo(out.pdf).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
    ASSERT_TRUE(QFileInfo::exists(expected));
    const QString pdf = pdfText(expected);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Арх. број IF-1/25"))) << qPrintable(pdf);

    auto rs = db().query(data::Sql("select kod_doks, arhivskibroj, data, opis, firma, cfirma, folderdok from arhiva", {}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("IF"));
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.date(2), QDate(2025, 3, 10));
    EXPECT_EQ(rs.text(3), QStringLiteral("Фактура 00007-25M Испратница M1"));
    EXPECT_EQ(rs.value(4).toInt(), 15);
    EXPECT_EQ(rs.text(5), session().cfirma(15));
    // The register keeps the path with the platform's separators, so it is turned back to Qt's
    // slashes first.
    EXPECT_EQ(QFileInfo(QDir::fromNativeSeparators(rs.text(6))).absoluteFilePath(), QFileInfo(expected).absoluteFilePath());
    // Reads the result to its end before the connection is used for further statements.
    while (rs.next()) {
    }

    // A second archive print writes the file again and no second entry.
    QFile(expected).resize(0);
    out = printer().prepare(InvoiceMode::Archive);
    EXPECT_FALSE(out.registered);
    // The file was cut to 0 bytes just before, so any size above that shows it was written again.
    EXPECT_GT(QFileInfo(expected).size(), 0);
    EXPECT_EQ(registerRows(), 1);

    // The PDF of mode 4 is never registered.
    printer().prepare(InvoiceMode::Pdf);
    EXPECT_EQ(registerRows(), 1);

    // The archived file is found by the document.
    EXPECT_EQ(QFileInfo(QDir::fromNativeSeparators(archivedFile(db(), session(), key).file)).absoluteFilePath(),
              QFileInfo(expected).absoluteFilePath());
}

// The document has number 3, but no archive print was made, so there is neither a register row nor
// a file. The answer is an empty path with a message.
TEST_F(InvoiceArchiveTest, ArchivedFileNotFound)
{
    const QString key = seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "1", "100"}}, QStringLiteral("arhivskibroj=3"));
    const ArchiveLocation l = archivedFile(db(), session(), key);
    EXPECT_TRUE(l.file.isEmpty());
    EXPECT_EQ(l.message, QStringLiteral("Ne e pronajden"));
}

// Each of the eight documents has its own invoice, so none may share a number. Two threads number
// them at the same time, one taking indexes 0, 2, 4, 6 and the other 1, 3, 5, 7.
TEST_F(InvoiceArchiveTest, TwoWorkstationsNumberingAtOnceGetDifferentNumbers)
{
    QStringList keys;
    for (int broj = 1; broj <= 8; ++broj)
        keys << seedIssue(QStringLiteral("isk"), broj, broj, {{"A1", "1", "100"}});
    // Made once before the threads start, so neither of them calls into the fixture for it.
    const data::Session s = rightsSession();
    // One connection per thread, as two workstations would have; the fixture's own connection is
    // used again after the joins.
    std::unique_ptr<data::Connection> c1 = test::newConnection();
    std::unique_ptr<data::Connection> c2 = test::newConnection();
    auto run = [&](data::Connection* conn, int from) {
        for (int i = from; i < keys.size(); i += 2)
            giveArchiveNumber(*conn, s, keys[i], true);
    };
    std::thread a(run, c1.get(), 0);
    std::thread b(run, c2.get(), 1);
    // Both threads must be done before counting, and before the connections they use go out of
    // scope.
    a.join();
    b.join();
    EXPECT_EQ(count(QStringLiteral("select count(distinct arhivskibroj) from dok1 where arhivskibroj>0")), 8);
    // Eight different numbers above 0 with 8 as the highest can only be 1 to 8, so there are no
    // gaps either.
    EXPECT_EQ(count(QStringLiteral("select max(arhivskibroj) from dok1")), 8);
}

} // namespace
} // namespace kovra::sales::testing
