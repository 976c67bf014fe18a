/*
 * Checks how FiscalDispatch sends a bill as a regular and a void receipt, and what it does when
 * one of them fails or gets no answer. Depending on the job's kind, a receipt goes as a file in
 * the hand-over folder, read by a configured program, or as a call to the FiscalLibrary. The
 * fixture points the settings at a temporary folder, writes shell scripts that record what they
 * were handed, and owns a library that logs its calls. Tests set these up first, call send(), then
 * compare the outcome's flags with the records. unsettled.txt in the hand-over folder carries
 * unanswered bills from one send to the next.
 */
#include "core/codepage.h"
#include "core/settings.h"
#include "devices/dispatch.h"
#include "support/recording_desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace kovra::devices;
using kovra::core::Currency;

namespace {

Currency c(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

// Repeats one line n times, for tests where only the number of lines matters: lines("Leb", 2)
// shows up as the closing 2 in "R 3 700 300 2".
FiskStavki lines(const QString& text, int n = 1)
{
    FiskStavki a;
    for (int i = 0; i < n; ++i)
        a.append(text, QStringLiteral("0"), 192, c("1"), c("10"), {});
    return a;
}

// A library that answers as told and keeps what it was given (the bill
// after the counts, when there is one).
struct ScriptedLibrary : FiscalLibrary {
    // The answers stay in force until a test sets them again, also across several sends.
    Answer regularAnswer = Answer::ok();
    Answer voidAnswer = Answer::ok();
    LastReceipt last;
    // One entry per call, in order: R for a regular receipt, V for a void one, Q for the question
    // about the last receipt. A test that looks at a single send clears the list before it.
    QStringList calls;
    // Leaves no trailing space for a job without a bill, so "V 3 1" and "V 3 1 B1" can be compared
    // as whole strings.
    static QString withBill(const QString& call, const QString& bill)
    {
        return bill.isEmpty() ? call : call + u' ' + bill;
    }
    Answer Redovna_smetka(int port, Currency cash, Currency card, const FiskStavki& a, const QString& bill) override
    {
        // Port, cash, card and number of lines: port 3, 700 in cash, 300 by card and two lines
        // give "R 3 700 300 2".
        calls << withBill(QStringLiteral("R %1 %2 %3 %4").arg(port).arg(cash.toString(0), card.toString(0)).arg(a.count()),
                          bill);
        return regularAnswer;
    }
    Answer Storno_smetka(int port, const FiskStavki& a, const QString& bill) override
    {
        calls << withBill(QStringLiteral("V %1 %2").arg(port).arg(a.count()), bill);
        return voidAnswer;
    }
    // Leaves no entry in calls, which lists receipts and queries only.
    Answer command(int, const QString&) override { return Answer::ok(); }
    LastReceipt lastReceipt(int port) override
    {
        calls << QStringLiteral("Q %1").arg(port);
        return last;
    }
};

// The hand-over folder and a register program that records, in order, its
// arguments and a copy of the file it was handed (its last argument) or of
// the folder's file named in $FILE.
class Handover : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The scripts' records stay apart from the receipt files. The hand-over folder itself is
        // not made here, though the tests expect files in it.
        QDir(dir.path()).mkpath(QStringLiteral("rec"));
        set(QStringLiteral("fiscal.folder"), folder());
        set(QStringLiteral("fiscal.handover_wait"), QStringLiteral("10"));
    }
    void TearDown() override
    {
        // Settings is one instance for the whole program, so values left behind would reach later
        // tests. A key set twice is listed twice, which only clears it twice.
        for (const QString& key : touched)
            kovra::core::Settings::instance().setValue(key, QString());
    }
    // Tests change settings through this method, since a key set directly would not be cleared by
    // TearDown().
    void set(const QString& key, const QString& value)
    {
        kovra::core::Settings::instance().setValue(key, value);
        touched << key;
    }
    QString folder() const { return dir.path() + QStringLiteral("/handover"); }
    QString rec() const { return dir.path() + QStringLiteral("/rec"); }
    // A program for `kind` that sleeps `seconds` first; `fixedFile` is the
    // folder's file it reads when its command line names none.
    void program(const QString& kind, const QString& seconds, const QString& fixedFile = {},
                 const QString& extraArgs = {})
    {
        // One script per kind, so a second call for the same kind replaces the first. extraArgs is
        // put right behind the path and has to bring its own leading space, as in " -x".
        const QString path = dir.path() + QStringLiteral("/prog-") + kind + QStringLiteral(".sh");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The run's number is the count of args files already in the record folder, so the first
        // run is 0. The arguments go to a .tmp name that is renamed last, after the receipt is
        // copied: once n.args exists, n.file is complete. The sleep comes before the copy, so a
        // receipt file overwritten in the meantime would be recorded with the wrong text.
        f.write(QStringLiteral("#!/bin/sh\n"
                               "sleep %1\n"
                               "n=$(ls '%2' | grep -c args)\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%2/'$n.args.tmp\n"
                               "last=''; for a in \"$@\"; do last=$a; done\n"
                               "[ -n '%3' ] && last='%4/%3'\n"
                               "cp \"$last\" '%2/'$n.file\n"
                               "mv '%2/'$n.args.tmp '%2/'$n.args\n")
                    .arg(seconds, rec(), fixedFile, folder())
                    .toUtf8());
        // Closing writes out the buffered text, which must be on disk before the script can be
        // started.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        set(QStringLiteral("fiscal.program.") + kind, path + extraArgs);
    }
    // The n-th run's record, waiting for it a while.
    QStringList args(int n)
    {
        const QString file = rec() + QStringLiteral("/%1.args").arg(n);
        // send() may return while the program is still running, so the record can come later than
        // the outcome.
        QDeadlineTimer deadline(8000);
        while (!QFile::exists(file) && !deadline.hasExpired())
            QThread::msleep(50);
        QFile f(file);
        // A missing run gives a text that matches no expected arguments, so the comparison fails
        // and names the run.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no run %1>").arg(n)};
        QStringList out = QString::fromUtf8(f.readAll()).split(u'\n');
        // Each argument ends in a newline, so the split leaves an empty last piece: "-x\n3\n"
        // gives "-x", "3" and "". A run without arguments ends up as an empty list.
        out.removeLast();
        return out;
    }
    // Does not wait. Call args(n) first: its file appears only after this one has been copied. A
    // missing copy reads as empty.
    QByteArray file(int n)
    {
        QFile f(rec() + QStringLiteral("/%1.file").arg(n));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    FiscalJob job(const QString& kind, const FiskStavki& regular, const FiskStavki& storno, const QString& bill = {})
    {
        // The values come back in what the tests expect: port 3 in "R 3" and "V 3", 4321 in the
        // header of a regular file, 765 at the start of 7651 in a void one. Cash and card are left
        // unset and are logged as 0.
        FiscalJob j;
        j.kind = kind;
        j.port = 3;
        j.bill = bill;
        j.regular = regular;
        j.storno = storno;
        j.context.operatorPassword = QStringLiteral("4321");
        j.context.voidPasswordPrefix = QStringLiteral("765");
        j.context.shift = QStringLiteral("1");
        return j;
    }

    // The record of unsettled bills is a file, so it can outlive a dispatch object; tests delete
    // it to start afresh or to act as the operator.
    bool recordKept() const { return QFile::exists(folder() + QStringLiteral("/unsettled.txt")); }

    QTemporaryDir dir;
    QStringList touched;
    ScriptedLibrary library;
};

// A desktop whose programs may fail to start.
struct StartingDesktop : kovra::test::RecordingDesktop {
    bool fails = false;
    int startProgram(const QString& program, const QStringList& arguments, Wait wait, int timeoutMs) override
    {
        // Throws before the base class records the start, so desktop.started counts only the
        // programs that did start.
        if (fails)
            throw kovra::core::FileError(QStringLiteral("програмата не може да се стартува"), program);
        return RecordingDesktop::startProgram(program, arguments, wait, timeoutMs);
    }
};

} // namespace

TEST_F(Handover, VoidFileWaitsForTheRegularOnesProgram)
{
    // Both receipts use the name smetka.txt. The half second before the script reads it is the
    // time in which a void file written too early would replace the regular one.
    program(QStringLiteral("D12"), QStringLiteral("0.5"));
    FiscalDispatch dispatch(library);
    QStringList statuses;
    dispatch.status = [&](const QString& t) { statuses << t; };
    const FiscalOutcome out = dispatch.send(job(QStringLiteral("D12"), lines(QStringLiteral("Leb")), lines(QStringLiteral("Sok"))));
    EXPECT_TRUE(out.problems.isEmpty()) << qPrintable(out.problems.join(u'\n'));
    EXPECT_TRUE(out.regularSent);
    EXPECT_TRUE(out.voidSent);
    EXPECT_TRUE(out.billSent());
    const QString path = folder() + QStringLiteral("/smetka.txt");
    // Waits for run 0 to finish, which file(0) below relies on; the next line does the same for
    // run 1.
    EXPECT_EQ(args(0), QStringList{path});
    EXPECT_EQ(args(1), QStringList{path});
    // The first run read the regular receipt, not the void one written after it.
    EXPECT_TRUE(file(0).startsWith(" 01,4321,1\r\n11Leb\t")) << file(0).constData();
    // The void receipt differs in its header: 7651 instead of 4321, and a closing R.
    EXPECT_TRUE(file(1).startsWith(" 01,7651,1,R\r\n11Sok\t")) << file(1).constData();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Daisy 1200"), QStringLiteral("Daisy 1200 storno")}));
    EXPECT_TRUE(library.calls.isEmpty());
}

TEST_F(Handover, ProgramThatNeverEndsHoldsTheVoidBack)
{
    // The program sleeps for 30 seconds against a wait of 1 second, set below, so it is still
    // running when the dispatch gives up.
    program(QStringLiteral("VD"), QStringLiteral("30"), QStringLiteral("Razvigorec.txt"));
    set(QStringLiteral("fiscal.handover_wait"), QStringLiteral("1"));
    FiscalDispatch dispatch(library);
    const FiscalOutcome out = dispatch.send(job(QStringLiteral("VD"), lines(QStringLiteral("Leb")), lines(QStringLiteral("Sok"))));
    EXPECT_TRUE(out.regularSent);
    EXPECT_FALSE(out.voidSent);
    EXPECT_TRUE(out.voidFailed);
    // The regular receipt was handed over, so the bill counts as sent although its void receipt
    // failed.
    EXPECT_TRUE(out.billSent());
    // Stops the test here if the list is empty, since the checks below index into it.
    ASSERT_EQ(out.problems.size(), 1);
    EXPECT_TRUE(out.problems[0].contains(QStringLiteral("\"VD\""))) << qPrintable(out.problems[0]);
    EXPECT_TRUE(out.problems[0].contains(QStringLiteral("сторно"))) << qPrintable(out.problems[0]);
    // The folder still holds the regular receipt.
    QFile f(folder() + QStringLiteral("/Razvigorec.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Leb is the regular line; Sok would mean the void file had been written over it.
    EXPECT_TRUE(f.readAll().startsWith("#F\r\n@Leb;"));
}

TEST_F(Handover, ProgramArgumentsByKind)
{
    struct Case {
        QString kind;
        QString fixedFile;      // read from the folder when the command line names none
        QStringList expected;   // after the configured arguments
        QByteArray begins;
    };
    const QString pf = folder() + QStringLiteral("/pf500.in");
    // Kinds differ in what follows the configured -x: S7 and VS add the receipt's path, SY the
    // port and then the path, while S6, SY55 and VI add nothing. For these last three the script
    // needs fixedFile to know what to copy.
    const Case cases[] = {
        {QStringLiteral("S6"), QStringLiteral("pf500.in"), {QStringLiteral("-x")}, " 01,4321,1\r\n"},
        {QStringLiteral("S7"), {}, {QStringLiteral("-x"), pf}, " 01,4321,1\r\n"},
        {QStringLiteral("SY"), {}, {QStringLiteral("-x"), QStringLiteral("3"), pf}, " 01,4321,1\r\n"},
        {QStringLiteral("SY55"), QStringLiteral("pf500.in"), {QStringLiteral("-x")}, " 01\t1\t\t0\t\r\n"},
        {QStringLiteral("VS"), {}, {QStringLiteral("-x"), folder() + QStringLiteral("/smetka.in")}, " 01,4321,1\r\n#1"},
        {QStringLiteral("VI"), QStringLiteral("smetka.txt"), {QStringLiteral("-x")}, "Leb#1#"},
    };
    // Runs are numbered across the kinds, because the scripts share one record folder.
    int run = 0;
    for (const Case& k : cases) {
        program(k.kind, QStringLiteral("0"), k.fixedFile, QStringLiteral(" -x"));
        FiscalDispatch dispatch(library);
        const FiscalOutcome out = dispatch.send(job(k.kind, lines(QStringLiteral("Leb")), {}));
        EXPECT_TRUE(out.regularSent && out.problems.isEmpty()) << qPrintable(k.kind) << qPrintable(out.problems.join(u' '));
        // args() also waits for this run to end before the next case starts, which keeps the
        // script's own numbering in step with run.
        EXPECT_EQ(args(run), k.expected) << qPrintable(k.kind);
        EXPECT_TRUE(file(run).startsWith(k.begins)) << qPrintable(k.kind) << ' ' << file(run).constData();
        ++run;
    }
}

TEST_F(Handover, FailuresNameTheKindAndSendNothing)
{
    FiscalDispatch dispatch(library);
    // No program configured: nothing written.
    FiscalOutcome out = dispatch.send(job(QStringLiteral("DS"), lines(QStringLiteral("Leb")), {}));
    EXPECT_FALSE(out.billSent());
    ASSERT_EQ(out.problems.size(), 1);
    EXPECT_TRUE(out.problems[0].contains(QStringLiteral("fiscal.program.DS"))) << qPrintable(out.problems[0]);
    // A missing program is noticed before the receipt file is written.
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/smetka.txt")));

    // A program by bare name is never looked up.
    set(QStringLiteral("fiscal.program.VD"), QStringLiteral("sh"));
    out = dispatch.send(job(QStringLiteral("VD"), lines(QStringLiteral("Leb")), {}));
    EXPECT_FALSE(out.billSent());
    // value(0) gives an empty string for an empty list, so a missing problem fails the check
    // instead of reading past the end.
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("\"VD\""))) << qPrintable(out.problems.value(0));

    // A missing password stops the writer before the program runs.
    program(QStringLiteral("S6"), QStringLiteral("0"), QStringLiteral("pf500.in"));
    // The script for S6 is in place and would run, so the refusal can come only from the missing
    // password.
    FiscalJob noPassword = job(QStringLiteral("S6"), lines(QStringLiteral("Leb")), {});
    noPassword.context.operatorPassword.clear();
    out = dispatch.send(noPassword);
    EXPECT_FALSE(out.billSent());
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("fiscal.operator_password")));
    // So does a missing void password, before the regular receipt goes.
    program(QStringLiteral("D12"), QStringLiteral("0"));
    FiscalJob noPrefix = job(QStringLiteral("D12"), lines(QStringLiteral("Leb")), lines(QStringLiteral("Sok")));
    noPrefix.context.voidPasswordPrefix.clear();
    out = dispatch.send(noPrefix);
    EXPECT_FALSE(out.billSent());
    // The void receipt's password is checked before anything goes out; otherwise the regular
    // receipt would be printed and its void one could not follow.
    EXPECT_TRUE(out.refusedUpFront);
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("fiscal.void_password_prefix")));
    // A program started by mistake runs on its own and needs a moment to leave a record; checked
    // at once, its absence would prove nothing.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(rec() + QStringLiteral("/0.args")));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/smetka.txt")));

    // Unknown kinds and bills too long for one receipt go nowhere.
    struct Case {
        QString kind;
        int regular, storno;
        bool refused;
    };
    // The limit holds for each receipt, not for their sum: S takes 201 regular and 201 void lines
    // but not 202 of one sort. D12 takes 78 of each and refuses 79. For SY the void receipt is one
    // line shorter than the regular one: 78 and 77 pass, while 78 void lines are refused.
    const Case cases[] = {
        {QStringLiteral("X"), 1, 0, true},   {QString(), 1, 0, true},
        {QStringLiteral("S"), 201, 201, false}, {QStringLiteral("S"), 202, 0, true},
        {QStringLiteral("VD"), 0, 202, true},   {QStringLiteral("D12"), 78, 78, false},
        {QStringLiteral("D12"), 79, 0, true},   {QStringLiteral("SY"), 78, 77, false},
        {QStringLiteral("SY"), 1, 78, true},    {QStringLiteral("SY55"), 1, 79, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(!FiscalDispatch::refusal(k.kind, k.regular, k.storno).isEmpty(), k.refused)
            << qPrintable(k.kind) << ' ' << k.regular << ' ' << k.storno;
    // The same refusal seen through send(): flagged as up front, with the library never called.
    out = dispatch.send(job(QStringLiteral("X"), lines(QStringLiteral("Leb")), {}));
    EXPECT_TRUE(out.refusedUpFront);
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("\"X\"")));
    EXPECT_TRUE(library.calls.isEmpty());
}

TEST_F(Handover, LibraryKindsStopAfterARefusedRegularReceipt)
{
    FiscalDispatch dispatch(library);
    // Two regular lines and one void line, so the counts in the log tell the two receipts apart.
    FiscalJob j = job(QStringLiteral("S5"), lines(QStringLiteral("Leb"), 2), lines(QStringLiteral("Sok")));
    j.cash = c("700");
    j.card = c("300");

    library.regularAnswer = Answer::refused(QStringLiteral("Нема хартија"));
    FiscalOutcome out = dispatch.send(j);
    EXPECT_FALSE(out.billSent());
    // No V entry: once the regular receipt is refused, the void one is not tried.
    EXPECT_EQ(library.calls, QStringList{QStringLiteral("R 3 700 300 2")});
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("Нема хартија")));

    library.calls.clear();
    library.regularAnswer = Answer::ok();
    // Unlike a refusal, this is no answer at all. Here it hits the void receipt after the regular
    // one went through, so the bill is sent and voidFailed is set.
    library.voidAnswer = Answer::none(QStringLiteral("истече времето"));
    out = dispatch.send(j);
    EXPECT_TRUE(out.billSent());
    EXPECT_TRUE(out.voidFailed);
    EXPECT_EQ(library.calls, (QStringList{QStringLiteral("R 3 700 300 2"), QStringLiteral("V 3 1")}));
    EXPECT_TRUE(out.problems.value(0).contains(QStringLiteral("\"S5\"")));

    // A bill of void lines only counts as sent when its void receipt went.
    library.calls.clear();
    // voidAnswer is still the unanswered one from above, and there is no regular receipt to make
    // the bill count as sent.
    out = dispatch.send(job(QStringLiteral("S"), {}, lines(QStringLiteral("Sok"))));
    EXPECT_FALSE(out.billSent());
    EXPECT_EQ(library.calls, QStringList{QStringLiteral("V 3 1")});
}

// A bill whose regular receipt got no answer: before it goes again the
// register is asked what it printed last, and the answer decides.
TEST_F(Handover, UnansweredReceiptIsAskedAboutBeforeTheBillGoesAgain)
{
    const QString bill = QStringLiteral("B1");
    // Builds the register's answer to the query: the bill it printed last, and whether that was
    // its void receipt.
    auto printed = [](const QString& b, bool isVoid) { return LastReceipt{Answer::ok(), b, isVoid}; };
    struct Case {
        const char* what;
        LastReceipt last;
        QStringList calls;
        bool sent;
        bool printedBefore;
    };
    // The query comes first in each case. If the last receipt is the bill's void one, the regular
    // one before it was printed too, so nothing is left to send. An answer with another bill or
    // none means this one never printed and goes out whole. Without a usable answer neither is
    // known, and printing again could double the receipt.
    const Case cases[] = {
        {"printed: only the void one goes", printed(bill, false), {QStringLiteral("Q 3"), QStringLiteral("V 3 1 B1")}, true,
         true},
        {"printed with its void one: nothing goes", printed(bill, true), {QStringLiteral("Q 3")}, true, true},
        {"another bill last: printed now",
         printed(QStringLiteral("B0"), false),
         {QStringLiteral("Q 3"), QStringLiteral("R 3 0 0 2 B1"), QStringLiteral("V 3 1 B1")},
         true,
         false},
        {"nothing printed yet: printed now",
         printed({}, false),
         {QStringLiteral("Q 3"), QStringLiteral("R 3 0 0 2 B1"), QStringLiteral("V 3 1 B1")},
         true,
         false},
        {"no answer to the query: nothing goes", LastReceipt{Answer::none(QStringLiteral("истече времето")), {}, false},
         {QStringLiteral("Q 3")}, false, false},
        {"query refused: nothing goes", LastReceipt{Answer::refused(QStringLiteral("непознато")), {}, false},
         {QStringLiteral("Q 3")}, false, false},
    };
    const FiscalJob j = job(QStringLiteral("S"), lines(QStringLiteral("Leb"), 2), lines(QStringLiteral("Sok")), bill);
    for (const Case& k : cases) {
        // Clears what the case before left open, since the cases without a usable answer keep
        // their record.
        QFile::remove(folder() + QStringLiteral("/unsettled.txt"));
        FiscalDispatch dispatch(library);
        library.calls.clear();
        library.regularAnswer = Answer::none(QStringLiteral("истече времето"));
        FiscalOutcome out = dispatch.send(j);
        // Without an unanswered first send and its record, the second send would have nothing to
        // ask about.
        ASSERT_FALSE(out.billSent()) << k.what;
        ASSERT_TRUE(recordKept()) << k.what;

        library.calls.clear();
        library.regularAnswer = Answer::ok();
        library.last = k.last;
        out = dispatch.send(j);
        EXPECT_EQ(library.calls, k.calls) << k.what;
        EXPECT_EQ(out.billSent(), k.sent) << k.what;
        EXPECT_EQ(out.printedBefore, k.printedBefore) << k.what;
        EXPECT_EQ(out.refusedUpFront, !k.sent) << k.what;
        // A bill found printed counts as sent but still comes with a message, so problems being
        // filled does not by itself mean failure.
        EXPECT_EQ(!out.problems.isEmpty(), !k.sent || k.printedBefore) << k.what;
        // The record stays exactly as long as the bill's fate is unknown.
        EXPECT_EQ(recordKept(), !k.sent) << k.what;
    }
}

// The register is asked before the next bill too: a receipt printed behind
// it would hide the unanswered one. The bill found printed is then settled
// when it comes back, without asking or printing; the void-only bill alike.
TEST_F(Handover, NextBillSettlesTheUnansweredOneFirst)
{
    FiscalDispatch dispatch(library);
    library.regularAnswer = Answer::none(QStringLiteral("истече времето"));
    // Leaves bill A unanswered; the sends that follow build on this state, so their order matters.
    EXPECT_FALSE(dispatch.send(job(QStringLiteral("S"), lines(QStringLiteral("Leb")), {}, QStringLiteral("A"))).billSent());
    library.regularAnswer = Answer::refused(QStringLiteral("Нема хартија"));
    // Set before B is sent: the query that B sets off finds A printed.
    library.last = LastReceipt{Answer::ok(), QStringLiteral("A"), false};
    library.calls.clear();
    EXPECT_FALSE(dispatch.send(job(QStringLiteral("S"), lines(QStringLiteral("Sok")), {}, QStringLiteral("B"))).billSent());
    // The query settles A, then B goes to the register and is refused for its own reason.
    EXPECT_EQ(library.calls, (QStringList{QStringLiteral("Q 3"), QStringLiteral("R 3 0 0 1 B")}));
    // B was refused: nothing of it is open.
    library.calls.clear();
    library.voidAnswer = Answer::none(QStringLiteral("истече времето"));
    EXPECT_FALSE(dispatch.send(job(QStringLiteral("S"), {}, lines(QStringLiteral("Sok")), QStringLiteral("C"))).billSent());
    // No Q entry before C: A is already settled and B left nothing to ask about.
    EXPECT_EQ(library.calls, QStringList{QStringLiteral("V 3 1 C")});

    library.calls.clear();
    library.last = LastReceipt{Answer::ok(), QStringLiteral("C"), true};
    // The query here is about C, which is still open. A was found printed when B was sent, and
    // that finding has been kept until A came back.
    FiscalOutcome out = dispatch.send(job(QStringLiteral("S"), lines(QStringLiteral("Leb")), {}, QStringLiteral("A")));
    EXPECT_TRUE(out.printedBefore && out.regularSent);
    EXPECT_EQ(library.calls, QStringList{QStringLiteral("Q 3")});   // C settled first; A known printed
    library.calls.clear();
    out = dispatch.send(job(QStringLiteral("S"), {}, lines(QStringLiteral("Sok")), QStringLiteral("C")));
    // voidSent is the flag here, as C has no regular receipt.
    EXPECT_TRUE(out.printedBefore && out.voidSent);
    EXPECT_TRUE(library.calls.isEmpty());
    // With A and C both back and settled, nothing is left to keep on record.
    EXPECT_FALSE(recordKept());
}

// A receipt file whose program did not start stays in the folder: the same
// bill is written over it (only one of them can print). A file that is gone
// was taken by a program and may have printed: the bill waits for the
// operator, who looks at the register and clears its line.
TEST_F(Handover, ReceiptFileTakenWithoutAnAnswerIsNotWrittenAgain)
{
    StartingDesktop desktop;
    // Puts the test's desktop in place for this scope. It is declared after desktop, so it is
    // destroyed first.
    kovra::office::ScopedDesktop scoped(desktop);
    set(QStringLiteral("fiscal.program.VD"), QStringLiteral("/bin/true"));
    FiscalDispatch dispatch(library);
    const FiscalJob a = job(QStringLiteral("VD"), lines(QStringLiteral("Leb")), {}, QStringLiteral("A"));
    // Both bills, A and B, are written to this one name. The variable hides the fixture's file()
    // within this test.
    const QString file = folder() + QStringLiteral("/Razvigorec.txt");

    desktop.fails = true;
    // The start fails after the receipt was written, so the file stays and the bill is left
    // unsettled.
    EXPECT_FALSE(dispatch.send(a).billSent());
    ASSERT_TRUE(QFile::exists(file));
    desktop.fails = false;
    FiscalOutcome out = dispatch.send(a);
    EXPECT_TRUE(out.billSent()) << qPrintable(out.problems.join(u' '));
    // The failed start is not counted, so this is the second send's program.
    EXPECT_EQ(desktop.started.size(), 1);
    EXPECT_FALSE(recordKept());

    desktop.fails = true;
    EXPECT_FALSE(dispatch.send(a).billSent());
    // With the file gone, the dispatch can no longer tell whether the receipt was printed.
    ASSERT_TRUE(QFile::remove(file));   // a program took it
    desktop.fails = false;
    out = dispatch.send(a);
    EXPECT_FALSE(out.billSent());
    EXPECT_TRUE(out.refusedUpFront);
    EXPECT_TRUE(out.problems.value(0).contains(file)) << qPrintable(out.problems.value(0));
    // Still 1: the refused send started no program.
    EXPECT_EQ(desktop.started.size(), 1);
    // Deleting the whole record does the operator's part; A is the only bill in it.
    ASSERT_TRUE(QFile::remove(folder() + QStringLiteral("/unsettled.txt")));   // the operator looked
    EXPECT_TRUE(dispatch.send(a).billSent());
    EXPECT_EQ(desktop.started.size(), 2);
    desktop.started.clear();

    // Another bill's file is written over, and then the first one may go again.
    desktop.fails = true;
    EXPECT_FALSE(dispatch.send(a).billSent());
    desktop.fails = false;
    // B's receipt replaces A's under the same name, so A's old file can no longer be printed and
    // sending A again cannot double it.
    EXPECT_TRUE(dispatch.send(job(QStringLiteral("VD"), lines(QStringLiteral("Sok")), {}, QStringLiteral("B"))).billSent());
    EXPECT_TRUE(dispatch.send(a).billSent());
    // One start for B and one for A, counted since the list was cleared.
    EXPECT_EQ(desktop.started.size(), 2);
}
