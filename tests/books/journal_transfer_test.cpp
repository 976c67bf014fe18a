// The journal transfer file: how its fields read into vouchers and lines,
// what refuses a whole file (naming its line), and the import into the
// client-year: vouchers made or extended with totals that follow their
// lines, all or nothing, the file deleted only after the commit and refused
// a second time.

#include "books/journal_import.h"
#include "books/journal_transfer.h"
#include "books_fixture.h"
#include "core/codepage.h"
#include "core/errors.h"
#include "ledger/journal/journallines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using books::readTransfer;
using books::TransferFile;
using core::Currency;

// Turns a literal of this source into the single-byte Cyrillic text the reader is given. Tests
// that need other bytes on purpose pass them to refusal directly instead of going through here.
QByteArray ansi(const QString& text) { return core::toCodepage(text, core::Codepage::Cp1251); }

// Parses from memory, so no file of that name has to exist. A FileError is not caught here and
// fails the calling test; refusal below is the variant for input that is expected to be rejected.
TransferFile read(const QString& text) { return readTransfer(ansi(text), QStringLiteral("Nalozi.txt")); }

// Returns the reader's message, or a null string when the bytes were accepted, so isEmpty() on the
// result means "read without complaint". An exception of another type is not caught and fails the
// test.
QString refusal(const QByteArray& bytes)
{
    try {
        readTransfer(bytes, QStringLiteral("Nalozi.txt"));
    } catch (const core::FileError& e) {
        return e.text();
    }
    return {};
}

TEST(JournalTransferRead, FieldsIntoVouchersAndLines)
{
    // Rows are counted from 1 as they stand in the text, including the one without a colon, and
    // the expected line numbers below depend on that count. Adding or removing a row here shifts
    // 4, 12, 19 and 20.
    const TransferFile f = read(QStringLiteral("nalog:s:10-5\r\n"
                                               "data_kn:d:31.05.2025\r\n"
                                               "f_devizi:i:x\r\n"
                                               "konto:s:1200\r\n"
                                               "opis:s:Плата за мај\r\n"
                                               "dolguva:f:1234,50\r\n"
                                               "ова е ред без двоточка\r\n"
                                               "firma:i:x\r\n"
                                               "dval:i:\r\n"
                                               "zabeleska:q:ништо\r\n"
                                               "data:d:3.5.2025\r\n"
                                               "KONTO:s:  ка12 \r\n"
                                               "pobaruva:f:7.25\r\n"
                                               "firma:s:5\r\n"
                                               "cozp:s:110\r\n"
                                               "nalog:s:2-12\r\n"
                                               "konto:s:2400\r\n"
                                               "nalog:s:10-0005\r\n"
                                               "konto:s:1000\r\n"
                                               "doleur:i:12\r\n"));
    // Three nalog rows give two vouchers: 10-5 and 10-0005 are the same number once padded to four
    // digits, so row 18 goes back to the first voucher. Its konto in row 19 becomes that voucher's
    // third line.
    ASSERT_EQ(f.vouchers.size(), 2u);
    EXPECT_EQ(f.lines, 4);
    const books::TransferVoucher& v = f.vouchers[0];
    EXPECT_EQ(v.grupa, 1);
    EXPECT_EQ(v.nalog(), QStringLiteral("10-0005"));
    EXPECT_EQ(v.dataKn, QDate(2025, 5, 31));
    // A value typed i that is no number reads as 0 instead of refusing the file; firma:i:x and the
    // empty dval below behave the same. The refusal test shows the contrast: dval:s:десет, typed
    // s, is an error.
    EXPECT_EQ(v.fDevizi, 0);
    ASSERT_EQ(v.lines.size(), 3u);
    // The file rows of the three konto fields. The second voucher's konto in row 17 is missing
    // from the list, because the positions are kept per voucher.
    EXPECT_EQ(v.lineStarts, (std::vector<int>{4, 12, 19}));
    const ledger::PreviewLine& a = v.lines[0];
    EXPECT_EQ(a.konto, QStringLiteral("1200"));
    EXPECT_EQ(a.opis, QStringLiteral("Плата за мај"));
    // The decimal comma of row 6 and the decimal point of row 13 are both understood.
    EXPECT_EQ(a.dolguva, Currency::fromString(QStringLiteral("1234.50")));
    EXPECT_EQ(a.firma, 0);
    EXPECT_EQ(a.dval, 0);
    // The field name is known but its type letter q is not, so the value is dropped and the file
    // still accepted.
    EXPECT_TRUE(a.zabeleska.isEmpty());
    EXPECT_EQ(a.data, QDate(2025, 5, 3));
    EXPECT_TRUE(a.exactAmounts);
    const ledger::PreviewLine& b = v.lines[1];
    // Row 12 writes the field name in capitals and pads the value with blanks: names match in any
    // case, and the account is trimmed and upper-cased.
    EXPECT_EQ(b.konto, QStringLiteral("KA12"));
    EXPECT_EQ(b.pobaruva, Currency::fromString(QStringLiteral("7.25")));
    EXPECT_EQ(b.firma, 5);
    EXPECT_EQ(b.cozp, QStringLiteral("110"));
    EXPECT_EQ(v.lines[2].doleur, Currency::fromUnits(12));
    // The last row moves on when a voucher is taken up again: it is 20 here, although rows 16 and
    // 17 belong to the other voucher.
    EXPECT_EQ(v.lastFileLine, 20);
    EXPECT_EQ(f.vouchers[1].nalog(), QStringLiteral("2-0012"));
    EXPECT_EQ(f.vouchers[1].grupa, 2);
}

TEST(JournalTransferRead, RefusesTheWholeFileNamingTheLine)
{
    // Takes up rows 1 and 2, so a field appended to it is reported as row 3. Cases without it test
    // what may not come first.
    const QString head = QStringLiteral("nalog:s:10-1\nkonto:s:1200\n");
    // Each text has one bad row, and the expected part is a fragment, so wording around it may
    // change. The key columns kcg and client are refused as unknown fields, which means a file
    // cannot name its own client-year. A date field is checked even when it is typed s, as
    // data_kn:s:утре shows.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {head + QStringLiteral("kcg:s:1#1#2025\n"), QStringLiteral("ред 3: непознато поле „kcg“")},
        {head + QStringLiteral("client:i:1\n"), QStringLiteral("ред 3: непознато поле „client“")},
        {head + QStringLiteral("dolguva:f:12a\n"), QStringLiteral("ред 3: „12a“ не е број")},
        {head + QStringLiteral("data:d:32.13.2025\n"), QStringLiteral("ред 3: „32.13.2025“ не е датум")},
        {head + QStringLiteral("dval:s:десет\n"), QStringLiteral("ред 3: „десет“ не е цел број")},
        {QStringLiteral("nalog:s:10-1\ndata_kn:s:утре\n"), QStringLiteral("ред 2: „утре“ не е датум")},
        {QStringLiteral("konto:s:1200\n"), QStringLiteral("ред 1: полето е пред првиот налог")},
        {QStringLiteral("nalog:s:10-1\nopis:s:x\n"), QStringLiteral("ред 2: полето „opis“ е пред првото конто")},
        {QStringLiteral("nalog:s:A1-5\n"), QStringLiteral("ред 1: налогот „A1-5“ нема група")},
        {QStringLiteral("nalog:s:105\n"), QStringLiteral("ред 1: погрешен број на налог „105“")},
    };
    // The refusal is computed a second time just for the failure output, which shows the input
    // next to the message it really gave.
    for (const auto& c : cases)
        EXPECT_TRUE(refusal(ansi(c.text)).contains(c.expected)) << c.text.toStdString() << " -> "
                                                                << refusal(ansi(c.text)).toStdString();
    // The same text saved as UTF-8 is another file's letters.
    EXPECT_TRUE(refusal((head + QStringLiteral("opis:s:Плата\n")).toUtf8()).contains(QStringLiteral("UTF-8")));
    // Pure ASCII has the same bytes in UTF-8 and CP1251, so the check for UTF-8 must not reject
    // it.
    EXPECT_TRUE(refusal((head + QStringLiteral("opis:s:Plata\n")).toUtf8()).isEmpty());
    // A byte CP1251 does not define.
    EXPECT_FALSE(refusal(QByteArray("nalog:s:10-1\nkonto:s:1200\nopis:s:\x98\n")).isEmpty());
}

// ---------------------------------------------------------------- import

class JournalTransferImport : public ::testing::Test, public BooksBase {
protected:
    // Tables are emptied before the books are set up, so a test starts from a year without lines;
    // the "0|0.00|0.00" comparisons rely on it. The folder is new for each test too, so no earlier
    // transfer file is found in it.
    void SetUp() override
    {
        wipeTables();
        setUpBooks();
        ASSERT_TRUE(folder.isValid());
    }

    // Returns the full path of the written file. The QFile closes when the function ends, so the
    // bytes are on disk before the importer opens them. The default name has unusual letter case
    // on purpose, see the search for it below.
    QString write(const QString& text, const QString& name = QStringLiteral("nalozi.TXT"))
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ansi(text));
        return path;
    }

    books::TransferImportResult run(const QString& path)
    {
        // A new importer for each call: nothing remembered inside the object can explain a later
        // refusal of the same content, so that knowledge must outlive it.
        books::TransferImport import(db(), session);
        import.progress = progress;
        return import.run(path);
    }

    // Lines, debits and credits of the client-year.
    QString yearTotals()
    {
        // Without coalesce the sums over no rows would be null; with it an empty year reads
        // "0|0.00|0.00".
        auto rs = db().query(data::Sql(
            "select count(*), coalesce(sum(dolguva),0), coalesce(sum(pobaruva),0) from gkniga where kcg='1#1#2025'"));
        rs.next();
        return rs.text(0) + u'|' + rs.amount(1).toString(2) + u'|' + rs.amount(2).toString(2);
    }
    // "nalog|data_kn|dolguva|pobaruva|f_devizi|line sums" of every voucher.
    QStringList headers()
    {
        QStringList out;
        // The inner select adds up the voucher's lines again, so a header total that no longer
        // follows its lines shows as a difference within one string. Those sums come as database
        // text with four decimals, 1234.5000, while the header amounts are formatted to two.
        auto rs = db().query(data::Sql(
            "select h.nalog, h.data_kn, h.dolguva, h.pobaruva, h.f_devizi,"
            " (select concat(coalesce(sum(l.dolguva),0), '/', coalesce(sum(l.pobaruva),0)) from gkniga l"
            "  where l.kcgpn=h.kcgpn) from gkniga2 h where h.kcg='1#1#2025' order by h.nalog"));
        while (rs.next())
            out << QStringList{rs.text(0), rs.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                               rs.amount(2).toString(2), rs.amount(3).toString(2), rs.text(4), rs.text(5)}
                       .join(u'|');
        return out;
    }

    // Rows 1 to 8 are the first voucher and rows 9 to 17 the second; the progress test expects
    // exactly these ends. Both vouchers balance, 1234.50 and 100, together 1334.50. The second has
    // no data_kn and no f_devizi, so the import has to supply both.
    const QString twoVouchers = QStringLiteral("nalog:s:10-5\n"
                                               "data_kn:d:31.05.2025\n"
                                               "konto:s:2400\n"
                                               "opis:s:Плата за мај\n"
                                               "data:d:31.05.2025\n"
                                               "pobaruva:f:1234,50\n"
                                               "konto:s:1000\n"
                                               "dolguva:f:1234,50\n"
                                               "nalog:s:20-1\n"
                                               "konto:s:1200\n"
                                               "firma:i:5\n"
                                               "dval:i:15\n"
                                               "dolguva:f:100\n"
                                               "doleur:f:1,62\n"
                                               "svaluta:s:EUR\n"
                                               "konto:s:7400\n"
                                               "pobaruva:f:100\n");

    QTemporaryDir folder;
    // Empty unless a test sets it. run hands it to the importer, and a test can throw from it to
    // break an import in the middle.
    std::function<void(const QString&, int)> progress;
};

TEST_F(JournalTransferImport, VouchersWithTheirLinesAndTotalsOnceOnly)
{
    // Subgroup 10 is the tenant's already, 20 is added with its group.
    db().exec(data::Sql("insert into gkniga3 (knig, grupa_kn, podgrupa_kn) values (1,1,'10')"));
    const QString path = write(twoVouchers);
    // The file was written as nalozi.TXT, so the search in the folder does not depend on letter
    // case.
    EXPECT_EQ(books::transferFilePath(folder.path()), path);
    const QString before = yearTotals();
    const books::TransferImportResult r = run(path);
    EXPECT_EQ(r.vouchers, 2);
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.created, (QStringList{QStringLiteral("10-0005"), QStringLiteral("20-0001")}));
    EXPECT_TRUE(r.fileRemoved);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(before, QStringLiteral("0|0.00|0.00"));
    EXPECT_EQ(yearTotals(), QStringLiteral("4|1334.50|1334.50"));
    // The second voucher names no date and gets today's day and month in the working year 2025.
    // Its f_devizi is 1 although the file never sets it; one of its lines carries doleur and
    // svaluta.
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("10-0005|31.05.2025|1234.50|1234.50|0|1234.5000/1234.5000"),
                                      QStringLiteral("20-0001|") + QDate::currentDate().toString(QStringLiteral("dd.MM."))
                                          + QStringLiteral("2025|100.00|100.00|1|100.0000/100.0000")}));
    // Subgroup 10 existed and is not inserted again; 20 is new. One row each makes 2.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from gkniga3 where knig=1 and podgrupa_kn in ('10','20')")).toInt(), 2);
    EXPECT_EQ(db().scalar(data::Sql("select concat(grupa_kn) from gkniga3 where podgrupa_kn='20'")).toString(),
              QStringLiteral("2"));
    // The lines as the ledger window shows typed ones: keys, partner, due date.
    auto rs = db().query(data::Sql("select nalog, red, ckonto, cfirma, valuta, opis from gkniga where konto='1200'"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("20-0001"));
    EXPECT_EQ(rs.text(2), QStringLiteral("1#000#1200"));
    EXPECT_EQ(rs.text(3), QStringLiteral("1#1#5"));
    // The description of the first voucher's line does not carry over to a line that has none.
    EXPECT_EQ(rs.text(5), QString());
    while (rs.next()) {
    }

    // The same content again, under another name: refused, nothing added.
    const QString again = write(twoVouchers, QStringLiteral("Nalozi.txt"));
    // The first file is gone and the name is new, so the refusal can only come from the content.
    EXPECT_THROW(run(again), core::FileError);
    EXPECT_TRUE(QFile::exists(again));
    EXPECT_EQ(yearTotals(), QStringLiteral("4|1334.50|1334.50"));

    // Another file extends a voucher that exists.
    run(write(QStringLiteral("nalog:s:10-0005\nkonto:s:1000\ndolguva:f:10\nkonto:s:7400\npobaruva:f:10\n")));
    // 1234.50 + 10 = 1244.50 on both sides. The header keeps its date, since the second file names
    // none.
    EXPECT_EQ(headers().first(), QStringLiteral("10-0005|31.05.2025|1244.50|1244.50|0|1244.5000/1244.5000"));
    // Line numbers go up in tens and continue after the stored ones: 10 and 20 from the first
    // file, 30 and 40 from the second.
    EXPECT_EQ(db().scalar(data::Sql("select group_concat(red order by red) from gkniga where nalog='10-0005'")).toString(),
              QStringLiteral("10,20,30,40"));
}

TEST_F(JournalTransferImport, AFailureAnywhereImportsNothingAndKeepsTheFile)
{
    // A bad field on the last line, an account that is not in the chart, a
    // failure while the last voucher is written, an operator without the
    // finance right: nothing written, the file kept and not marked imported.
    const QString badField = twoVouchers + QStringLiteral("kcg:s:1#1#2025\n");
    const QString unknownAccount = twoVouchers + QStringLiteral("konto:s:9999\n");
    // Both texts add an 18th row to a good file, so two complete vouchers come before the failure
    // and would show up if anything were written early.
    for (const QString& text : {badField, unknownAccount}) {
        const QString path = write(text);
        EXPECT_ANY_THROW(run(path)) << text.toStdString();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(yearTotals(), QStringLiteral("0|0.00|0.00"));
        EXPECT_TRUE(headers().isEmpty());
    }
    const QString path = write(twoVouchers);
    QStringList seen;
    // The importer reports a voucher with its last file row. Throwing at the second one breaks the
    // import after the first has already been reported, which is the case a rollback has to cover.
    progress = [&](const QString& nalog, int fileLine) {
        seen << nalog + u'@' + QString::number(fileLine);
        if (nalog == u"20-0001")
            throw core::KovraError(QStringLiteral("прекин"));
    };
    EXPECT_THROW(run(path), core::KovraError);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("10-0005@8"), QStringLiteral("20-0001@17")}));
    EXPECT_EQ(yearTotals(), QStringLiteral("0|0.00|0.00"));
    EXPECT_TRUE(headers().isEmpty());
    // The subgroup added for the second voucher has to be undone together with the vouchers.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from gkniga3 where podgrupa_kn='20'")).toInt(), 0);
    // Must be cleared before the next runs, or the callback would throw again and hide what they
    // test.
    progress = nullptr;

    session.rights.set(QStringLiteral("f01"), false);
    EXPECT_THROW(run(path), ledger::JournalRefused);
    EXPECT_EQ(yearTotals(), QStringLiteral("0|0.00|0.00"));

    // The file was never marked imported: once allowed it goes in.
    session.rights.set(QStringLiteral("f01"), true);
    // Uses the same path and content as the two failed runs above, so a success shows that neither
    // deleted the file nor recorded it as imported.
    EXPECT_EQ(run(path).lines, 4);
    EXPECT_EQ(yearTotals(), QStringLiteral("4|1334.50|1334.50"));
}

} // namespace
} // namespace kovra::test
