// The register's reports and service operations: the command file of every
// kind and operation against its golden file, the service-money and
// short-report lines the register programs read, the library's commands,
// and the dispatch of both (files and program, or the library).

#include "core/settings.h"
#include "devices/dispatch.h"
#include "devices/receipt_files.h"
#include "support/recording_desktop.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra::devices;

namespace {

// The kinds that work through files. S and S5 are absent because their reports go through the
// library. VI is listed although it has no reports, so the golden test also checks that it writes
// none.
const QStringList kFileKinds{QStringLiteral("S6"), QStringLiteral("S7"), QStringLiteral("SY"), QStringLiteral("D12"),
                             QStringLiteral("DS"), QStringLiteral("SY55"), QStringLiteral("VD"), QStringLiteral("VS"),
                             QStringLiteral("VI")};

// The name is the second half of a golden file name: kind SY55 with daily reads SY55_daily.txt.
struct Operation {
    const char* name;
    RegisterReport what;
};
const Operation kOperations[] = {{"daily", RegisterReport::Daily},
                                 {"control", RegisterReport::Control},
                                 {"money", RegisterReport::ServiceMoney},
                                 {"short", RegisterReport::ShortReport},
                                 {"clock", RegisterReport::Clock}};

// All dates and the clock are fixed, or the golden files would match on one day only. The short
// report uses from and to, the clock command uses now, and the sign of amount decides whether
// money goes in or out.
ReportRequest request(RegisterReport what, qint64 amount = 500)
{
    ReportRequest r;
    r.what = what;
    r.amount = amount;
    r.from = QDate(2025, 3, 1);
    r.to = QDate(2025, 3, 31);
    r.now = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9));
    return r;
}

// The golden file: its first line names the command file, the rest is its
// bytes. None: the kind has no such command.
std::optional<CommandFile> golden(const QString& kind, const char* op)
{
    QFile f(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/devices/golden/reports/") + kind + u'_'
            + QLatin1String(op) + QStringLiteral(".txt"));
    // A missing file is a valid result here, not a failure. If one is lost by mistake, the test
    // still fails, because it then expects no command from a kind that writes one.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = f.readAll();
    // The name line has to end in a bare line feed, since a carriage return would become part of
    // the name. The bytes after it are kept as they are, with their own CRLF ends.
    const qsizetype nl = all.indexOf('\n');
    return CommandFile{QString::fromLatin1(all.left(nl)), all.mid(nl + 1)};
}

QByteArray line(const char* text)
{
    return QByteArray(text) + "\r\n";
}

} // namespace

TEST(ReportFiles, EveryKindAndOperationWritesItsGoldenFile)
{
    for (const QString& kind : kFileKinds) {
        for (const Operation& op : kOperations) {
            // The fixed A takes the place of the changing sequence character, so the bytes are the
            // same in every run.
            const CommandFile written = reportCommandFile(kind, request(op.what), 'A');
            const auto expected = golden(kind, op.name);
            // With no golden file the command file must have an empty name, the sign that the kind
            // has no such command.
            if (!expected) {
                EXPECT_TRUE(written.name.isEmpty()) << qPrintable(kind) << ' ' << op.name;
                continue;
            }
            EXPECT_EQ(written.name, expected->name) << qPrintable(kind) << ' ' << op.name;
            EXPECT_EQ(written.bytes, expected->bytes) << qPrintable(kind) << ' ' << op.name;
        }
    }
}

TEST(ReportFiles, ServiceMoneyPutsInOrTakesOut)
{
    struct Case {
        const char* kind;
        qint64 amount;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"SY55", 500, line("(F0\t500\t")},
        {"SY55", -500, line("(F1\t500\t")},
        {"SY55", 0, line("(F1\t0\t")},
        {"VD", -300, line("#O300.00")},
        {"VD", 300, line("#I300.00")},
        {"VS", -20, line(" F-20") + line("#5-20") + line("%8-20")},
        {"D12", -20, line("*F-20")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportCommandFile(QLatin1String(c.kind), request(RegisterReport::ServiceMoney, c.amount), 'A').bytes,
                  c.bytes)
            << c.kind << ' ' << c.amount;
    // The service-money file of VS is the receipts' smetka.in.
    EXPECT_EQ(reportCommandFile(QStringLiteral("VS"), request(RegisterReport::ServiceMoney), 'A').name,
              QStringLiteral("smetka.in"));
}

TEST(ReportFiles, LibraryCommandsAndClock)
{
    EXPECT_EQ(libraryReportCommand(request(RegisterReport::Daily)), QStringLiteral("E"));
    EXPECT_EQ(libraryReportCommand(request(RegisterReport::Control)), QStringLiteral("E2"));
    EXPECT_EQ(libraryReportCommand(request(RegisterReport::ServiceMoney, -250)), QStringLiteral("F-250"));
    EXPECT_EQ(libraryReportCommand(request(RegisterReport::Clock)), QStringLiteral("=05-03-25 14:07:09"));
    // Empty text means that the library has no such command. LibraryKindsSendTheCommand checks
    // that nothing is then sent.
    EXPECT_TRUE(libraryReportCommand(request(RegisterReport::ShortReport)).isEmpty());
    // Day, month and year come from the date itself, whatever the locale.
    EXPECT_EQ(clockText(QDateTime(QDate(2031, 12, 9), QTime(7, 0, 5))), QStringLiteral("09-12-31 07:00:05"));
    // The same forms that libraryReportCommand gives above must be recognised as commands again.
    for (const QString& text : {QStringLiteral("E"), QStringLiteral("E2"), QStringLiteral("F500"),
                                QStringLiteral("=05-03-25 14:07:09")})
        EXPECT_TRUE(isReportCommand(text)) << qPrintable(text);
}

TEST(ReportFiles, SequenceNumbersRepeatFromASeed)
{
    // The generator's state is shared by the process, so a test that needs known numbers has to
    // seed it first.
    seedCommandSequence(7);
    QList<int> first;
    for (int i = 0; i < 200; ++i)
        first << nextCommandSequence();
    seedCommandSequence(7);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(nextCommandSequence(), first[i]);
    // The range 45 to 74 keeps the number a printable character, from - to J, since it is written
    // as the first byte of a command.
    for (int n : first) {
        EXPECT_GE(n, 45);
        EXPECT_LE(n, 74);
    }
    // The range has 30 values, so more than 20 different ones in 200 draws rule out a generator
    // that is stuck on a few.
    EXPECT_GT(QSet<int>(first.begin(), first.end()).size(), 20) << "consecutive commands differ";
}

namespace {

// Records the port and text of each command in place of a real library, and returns whatever
// answer the test has set. Receipts are refused, so a report that went out as a receipt would not
// count as sent.
struct CommandLibrary : FiscalLibrary {
    QStringList commands;
    QList<int> ports;
    Answer answer = Answer::ok();
    Answer Redovna_smetka(int, kovra::core::Currency, kovra::core::Currency, const FiskStavki&, const QString&) override
    {
        return Answer::refused(QStringLiteral("unexpected"));
    }
    Answer Storno_smetka(int, const FiskStavki&, const QString&) override
    {
        return Answer::refused(QStringLiteral("unexpected"));
    }
    Answer command(int port, const QString& text) override
    {
        ports << port;
        commands << text;
        return answer;
    }
    LastReceipt lastReceipt(int) override { return {}; }
};

// Gives each test its own temporary folder and a recording desktop. Settings belong to the whole
// process, so tests change them through set(), which notes the key, and TearDown empties every
// noted key.
class ReportDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this fails, the test body is not run, so no command file ends up outside the
        // temporary folder.
        ASSERT_TRUE(dir.isValid());
        set(QStringLiteral("fiscal.folder"), dir.path());
    }
    void TearDown() override
    {
        for (const QString& key : touched)
            kovra::core::Settings::instance().setValue(key, QString());
    }
    void set(const QString& key, const QString& value)
    {
        kovra::core::Settings::instance().setValue(key, value);
        touched << key;
    }
    // A missing file and an empty one both give empty bytes. A test that must know that nothing
    // was written has to ask for the file itself.
    QByteArray handedOver(const QString& name)
    {
        QFile f(dir.path() + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QStringList touched;
    CommandLibrary library;
    kovra::test::RecordingDesktop desktop;
    // Declared after desktop, which it refers to, so that it is destroyed before it.
    kovra::office::ScopedDesktop scope{desktop};
};

} // namespace

TEST_F(ReportDispatch, LibraryKindsSendTheCommand)
{
    FiscalDispatch d(library);
    EXPECT_TRUE(d.sendReport(QStringLiteral("S"), 2, request(RegisterReport::Daily)).regularSent);
    EXPECT_TRUE(d.sendReport(QStringLiteral("S5"), 3, request(RegisterReport::ServiceMoney, 500)).regularSent);
    // No short report for the library kinds: nothing goes, nothing to say.
    const FiscalOutcome none = d.sendReport(QStringLiteral("S"), 2, request(RegisterReport::ShortReport));
    EXPECT_FALSE(none.regularSent);
    EXPECT_TRUE(none.problems.isEmpty());
    EXPECT_EQ(library.commands, (QStringList{QStringLiteral("E"), QStringLiteral("F500")}));
    // The port number given to sendReport must reach the library unchanged.
    EXPECT_EQ(library.ports, (QList<int>{2, 3}));

    // From here the library reports no answer. The report then counts as not sent, and the
    // library's reason must appear in the one problem shown to the user.
    library.answer = Answer::none(QStringLiteral("порта 2 затворена"));
    const FiscalOutcome lost = d.sendReport(QStringLiteral("S"), 2, request(RegisterReport::Control));
    EXPECT_FALSE(lost.regularSent);
    ASSERT_EQ(lost.problems.size(), 1);
    EXPECT_TRUE(lost.problems[0].contains(QStringLiteral("порта 2 затворена")));
}

TEST_F(ReportDispatch, FileKindsWriteTheFileAndStartTheirProgram)
{
    set(QStringLiteral("fiscal.program.D12"), QStringLiteral("/bin/true --report"));
    set(QStringLiteral("fiscal.program.SY"), QStringLiteral("/bin/true"));
    set(QStringLiteral("fiscal.report_program.SY"), QStringLiteral("/bin/echo"));
    FiscalDispatch d(library);
    // Seeds, draws one number to learn what comes next, and seeds again, so that sendReport draws
    // that same number. This works only as long as nothing else draws in between.
    seedCommandSequence(11);
    const int seq = nextCommandSequence();
    seedCommandSequence(11);
    EXPECT_TRUE(d.sendReport(QStringLiteral("D12"), 4, request(RegisterReport::Daily)).regularSent);
    EXPECT_EQ(handedOver(QStringLiteral("smetka.txt")), QByteArray(1, char(seq)) + "E1\r\n");
    ASSERT_EQ(desktop.started.size(), 1);
    EXPECT_EQ(desktop.started[0].program, QStringLiteral("/bin/true"));
    // The setting is split into the program and its own arguments, and the path of the written
    // file is added as the last one.
    EXPECT_EQ(desktop.started[0].arguments,
              (QStringList{QStringLiteral("--report"), dir.path() + QStringLiteral("/smetka.txt")}));

    // SY: the report program of its own, the short report handed nothing.
    EXPECT_TRUE(d.sendReport(QStringLiteral("SY"), 4, request(RegisterReport::ShortReport)).regularSent);
    EXPECT_EQ(handedOver(QStringLiteral("pf500.in")), QByteArray("[^0\t01-03-25\t31-03-25\t\r\n"));
    ASSERT_EQ(desktop.started.size(), 2);
    // For this report the fiscal.report_program.SY setting wins over fiscal.program.SY.
    EXPECT_EQ(desktop.started[1].program, QStringLiteral("/bin/echo"));
    EXPECT_TRUE(desktop.started[1].arguments.isEmpty());

    // A kind without its program: nothing written, the setting named.
    const FiscalOutcome refused = d.sendReport(QStringLiteral("VD"), 4, request(RegisterReport::Control));
    EXPECT_TRUE(refused.refusedUpFront);
    ASSERT_EQ(refused.problems.size(), 1);
    EXPECT_TRUE(refused.problems[0].contains(QStringLiteral("fiscal.program.VD")));
    // The program setting must be checked before the file is written; otherwise a command file
    // that no program reads would be left in the folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/Razvigorec.txt")));
    // Still the two programs from before: the refused report started none.
    EXPECT_EQ(desktop.started.size(), 2);
    // VI has no reports.
    EXPECT_FALSE(d.sendReport(QStringLiteral("VI"), 4, request(RegisterReport::Daily)).regularSent);
}
