// The return for other recipients: the take-over from the ledger's coded
// debits (sums per code and partner, halves to even, twice the same), the
// three files against golden files, a long name cut, the transfer file's
// round trip and its refusals, the deletions under the whole-document
// permission, and the rows' guard.

#include "annual_fixture.h"
#include "golden.h"

#include "core/errors.h"
#include "core/paths.h"
#include "payrollreports/dm2_otherincome.h"
#include "payrollreports/otherincome.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using namespace payrollreports;
using data::F;

// Runs the service against a real test database and a temporary work directory. Rows reach pdd_gi
// in three ways: from ledger lines added with line(), typed through the dataset with typed(), or
// read back from a transfer file. Checks then read the table with stored() or compare the bytes of
// the files written. The service and the tests share the data module's dataset, so a change made
// straight in the table needs reopenAll() before that dataset is used again. The last two tests
// call the file builders and the reader directly, without a database.
class OtherIncomeTest : public AnnualReturnTest {
protected:
    void SetUp() override
    {
        AnnualReturnTest::SetUp();
        core::paths::setWorkDir(work.path());
        // The lambda reads the fixture's flag at each call, so a test can flip mayChange after
        // SetUp() and the guard follows at once.
        o.mayChange = [this] { return mayChange; };
        Scenario s(db(), shell.session());
        s.partner(11, QStringLiteral("Трајко Трајков"),
                  {{"fir_edb", "1111970450011"}, {"fir_adresa", "Илинденска 4"}, {"fir_mesto", "Прилеп"}, {"zbirno", "TRAJKO"}});
        s.partner(12, QStringLiteral("Анета Анева"),
                  {{"fir_edb", "1212970450012"}, {"fir_adresa", "Маршал Тито 1"}, {"fir_mesto", "Струмица"}, {"zbirno", "ANETA"}});
        // Comes after the partners are inserted, so the datasets are reopened with them already in
        // the tables.
        o.reopenAll();
    }

    // A ledger line of the client-year: partner, income code, debit.
    void line(int firma, const QString& cozp, const QString& dolguva)
    {
        insert(QStringLiteral("gkniga"), {{"knig", Knig},
                                          {"client", Client},
                                          {"godina", Godina},
                                          {"kcg", "1#1#2024"},
                                          {"firma", firma},
                                          {"cozp", cozp},
                                          {"konto", "2200"},
                                          {"dolguva", dolguva}});
    }

    // kod|sfirma|embg|bruto of the stored rows, in order.
    static QStringList stored()
    {
        QStringList out;
        // Reads the table and not the dataset, so a row that was appended but never posted does
        // not count. The id order makes the lists comparable element by element.
        data::ResultSet rs = db().query(
            data::Sql("select kod, sfirma, embg, bruto, imeprez, adresa from pdd_gi where gioz=2 order by idpdd_gi"));
        while (rs.next())
            out << QStringList{rs.text(0), rs.text(1), rs.text(2), QString::number(rs.amount(3).roundToUnits())}.join(u'|');
        return out;
    }

    // Enters a row as a user would, through the dataset, so the mayChange guard applies and the
    // flag must be true here. The amount is in whole units and 64 bits wide, because one test
    // passes 12345678901.
    void typed(const QString& embg, const QString& ime, const QString& kod, qint64 bruto,
               const QString& adresa = QStringLiteral("Скопје"))
    {
        data::Query& q = o.Qpdd_giozp;
        q.append();
        F(q, "embg")->setAsString(embg);
        F(q, "imeprez")->setAsString(ime);
        F(q, "adresa")->setAsString(adresa);
        F(q, "kod")->setAsString(kod);
        F(q, "bruto")->setAsCurrency(core::Currency::fromUnits(bruto));
        q.post();
    }

    QTemporaryDir work;
    // Bound to the module inside the base fixture's dm, which is constructed before the members of
    // this class.
    Dm2OtherIncome& o = dm.other;
    OtherIncome service{dm.other, dm};
};

// Six ledger lines collapse to three rows: the two debits of partner 11 under 501 are summed, and
// the lines lacking a code or a partner are left out.
TEST_F(OtherIncomeTest, TakenFromTheLedgerPerCodeAndPartner)
{
    line(11, QStringLiteral("501"), QStringLiteral("1000.5000"));
    line(11, QStringLiteral("501"), QStringLiteral("500.0000"));
    line(11, QStringLiteral("502"), QStringLiteral("1501.5000"));
    line(12, QStringLiteral("501"), QStringLiteral("200.0000"));
    line(12, QString(), QStringLiteral("999.0000"));   // no income code
    line(0, QStringLiteral("501"), QStringLiteral("999.0000"));   // no partner
    EXPECT_EQ(service.takeFromLedger(), 3);
    // Rounding is applied to the sum: 1000.5 + 500 = 1500.5 goes to the even 1500, while 1501.5
    // goes to the even 1502. Under code 501 partner 12 comes before partner 11, so the order does
    // not follow the partner number.
    const QStringList expected{"501|12|1212970450012|200", "501|11|1111970450011|1500", "502|11|1111970450011|1502"};
    EXPECT_EQ(stored(), expected);
    // The address is street and town of the partner joined by a space, read from the row the
    // dataset stands on after the take-over.
    EXPECT_EQ(F(o.Qpdd_giozp, "adresa")->asString(), "Маршал Тито 1 Струмица");
    // Twice: the amounts of the rows found are replaced.
    EXPECT_EQ(service.takeFromLedger(), 3);
    EXPECT_EQ(stored(), expected);
    // 200 + 1500 + 1502, the sum of the rounded amounts.
    EXPECT_EQ(service.total(), 3202);

    // A typed row stays when the ledger's rows go, and the other way round.
    typed(QStringLiteral("0101950450001"), QStringLiteral("Рачно Внесен"), QStringLiteral("501"), 700);
    shell.setWholeDocument(true);
    // The answers are queued in the order of the two calls below: the first deletion asks about
    // typed rows, the second about those from the ledger.
    dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("рачно")).expectQuestion(ui::Answer::Yes, QStringLiteral("финансии"));
    EXPECT_TRUE(service.deleteRows(false));
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(service.deleteRows(true));
    EXPECT_TRUE(stored().isEmpty());
}

// Two separate guards: mayChange stops the take-over and new rows, while deletion also needs the
// whole-document permission.
TEST_F(OtherIncomeTest, NothingWithoutMayChangeOrWholeDocument)
{
    line(11, QStringLiteral("501"), QStringLiteral("1000"));
    mayChange = false;
    EXPECT_EQ(service.takeFromLedger(), 0);
    o.Qpdd_giozp.append();
    // The refused append raises nothing; it shows only in the dataset not entering the insert
    // state.
    EXPECT_NE(o.Qpdd_giozp.state(), data::DatasetState::Insert);
    EXPECT_TRUE(stored().isEmpty());
    mayChange = true;
    service.takeFromLedger();
    shell.setWholeDocument(false);
    EXPECT_FALSE(service.deleteRows(true));
    EXPECT_EQ(dialogs().messages().last(), "Потребна е дозвола за бришење на цел документ");
    // The row taken over above survives the refused deletion.
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(OtherIncomeTest, ThreeFilesAsTheGoldenOnes)
{
    typed(QStringLiteral("1111970450011"), QStringLiteral("Трајко Трајков"), QStringLiteral("501"), 12345);
    typed(QStringLiteral("1111970450011"), QStringLiteral("Трајко Трајков"), QStringLiteral("502"), 500);
    typed(QStringLiteral("1212970450012"), QStringLiteral("Анета Анева Петровска"), QStringLiteral("501"), 800);
    typed(QStringLiteral("1313970450013"), QStringLiteral("Нула Износ"), QStringLiteral("501"), 0);
    const QString poedPath = service.writeFiles();
    const QDir dir = QFileInfo(poedPath).dir();
    // The folder is built from the year and the client's number and name below the work directory;
    // the summary file is looked up beside the returned path.
    EXPECT_EQ(QDir::cleanPath(dir.path()), QDir::cleanPath(work.path() + QStringLiteral("/pdd-gi/2024/1 - PRVA FIRMA")));
    QFile poed(poedPath);
    QFile sumar(dir.filePath(QStringLiteral("GIZ_SUMAR.TXT")));
    ASSERT_TRUE(poed.open(QIODevice::ReadOnly) && sumar.open(QIODevice::ReadOnly));
    const QByteArray poedBytes = poed.readAll();
    EXPECT_EQ(poedBytes, golden("GIZ_POED.TXT"));
    EXPECT_EQ(sumar.readAll(), golden("GIZ_SUMAR.TXT"));
    // 12,345 in columns 58-67.
    EXPECT_EQ(poedBytes.mid(57, 10), "0000012345");

    // A fixed time is passed in, so the output does not depend on the clock and can be compared
    // with a stored file.
    QFile xml(service.writeXml(QDateTime(QDate(2025, 2, 7), QTime(10, 15, 30))));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(canonicalXml(xml.readAll()), canonicalXml(golden("pddgiozp.xml")));
}

TEST_F(OtherIncomeTest, AmountTooWideRefusedNothingWritten)
{
    // Eleven digits, one more than the amount column holds. The refusal must leave no detail file
    // behind.
    typed(QStringLiteral("1111970450011"), QStringLiteral("Трајко"), QStringLiteral("501"), 12345678901);
    EXPECT_THROW(service.writeFiles(), core::KovraError);
    EXPECT_FALSE(QFile::exists(work.path() + QStringLiteral("/pdd-gi/2024/1 - PRVA FIRMA/GIZ_POED.TXT")));
}

TEST_F(OtherIncomeTest, TransferFileRoundTripOnce)
{
    typed(QStringLiteral("1111970450011"), QStringLiteral("Трајко Трајков"), QStringLiteral("501"), 1500,
          QStringLiteral("Илинденска 4 Прилеп"));
    typed(QStringLiteral("1212970450012"), QStringLiteral("Анета"), QStringLiteral("502"), 800);
    const QString path = service.writeTransferFile(transferFilePath());
    const QStringList before = stored();
    // Deletes behind the dataset's back, without questions or permission; reopening then drops the
    // rows it still held.
    db().exec(data::Sql("delete from pdd_gi where gioz=2"));
    o.reopenAll();

    EXPECT_EQ(service.readTransfer(path), 2);
    // The partner column is 0 for rows read from a file; person, code and amount come back
    // unchanged.
    EXPECT_EQ(stored(), (QStringList{"501|0|1111970450011|1500", "502|0|1212970450012|800"}));
    {
        data::ResultSet rs = db().query(data::Sql("select imeprez, adresa from pdd_gi where gioz=2 order by idpdd_gi limit 1"));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), "Трајко Трајков");
        EXPECT_EQ(rs.text(1), "Илинденска 4 Прилеп");
    }
    // The same file again: refused, nothing added.
    EXPECT_THROW(service.readTransfer(path), core::FileError);
    EXPECT_EQ(stored().size(), 2);
    EXPECT_THROW(service.readTransfer(path + QStringLiteral(".missing")), core::KovraError);
}

// A name may lose its end, but an amount that does not fit must throw, since cutting digits would
// change its value.
TEST(OtherIncomeFiles, LongNamesCutAmountsNot)
{
    const QString name = QString(45, u'Ш');
    const QByteArray poed = buildGizPoed({{"1111970450011", name, {}, "501", 5}});
    // Each Cyrillic letter here becomes one Latin byte, so 45 letters are cut to exactly 40 and
    // the columns after the name stay in place.
    EXPECT_EQ(poed, "1111970450011" + QByteArray(40, 'S') + "501 0000000005\r\n");
    const QByteArray transfer = buildTransferFile({{"1111970450011", name, {}, "501", 5}});
    // A transfer record is 107 bytes plus CR LF, 40 wider than the 67-byte line above.
    EXPECT_EQ(transfer.size(), 107 + 2);
    EXPECT_THROW(buildGizPoed({{"1111970450011", name, {}, "501", 12345678901}}), core::KovraError);
}

// One bad line fails the whole read, even when the lines before it are good.
TEST(OtherIncomeFiles, TransferFileCheckedWhole)
{
    const QByteArray good = buildTransferFile({{"1111970450011", "Трајко", "Прилеп", "501", 1500}});
    // Blank lines before and after the record are skipped and do not count as rows.
    EXPECT_EQ(readTransferFile("\r\n" + good + "\r\n", QStringLiteral("giz_poed.txt")).size(), 1);
    QByteArray bad = good + good;
    // The search starts ten bytes into the second record, so the first stays valid. The
    // replacement is also ten characters long, which keeps the record length right and leaves the
    // letter as the sole fault.
    bad.replace(bad.indexOf("0000001500", 10 + good.size()), 10, "00000015x0");
    try {
        readTransferFile(bad, QStringLiteral("giz_poed.txt"));
        FAIL() << "a bad amount was read";
    } catch (const core::FileError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("giz_poed.txt: ред 2"))) << e.text().toStdString();
    }
}

} // namespace
} // namespace kovra::test
