/*
 * Sends a bill's regular and void receipts to a fiscal register, either through the library, which
 * answers, or as a file handed to the register's configured program, which does not. send() checks
 * the kind and line limits before choosing the way. Both ways share the unsettled record on disk:
 * the first receipt is entered there before it goes out, and the entry is consulted on the next
 * send so that a bill is not printed twice. The regular receipt goes before the void one, which is
 * held back when the first did not go well. Reports take the same two ways but leave the record
 * alone.
 */
#include "devices/dispatch.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "devices/kinds.h"
#include "devices/protocol.h"
#include "office/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <optional>
#include <vector>

namespace kovra::devices {

namespace {

using Regular = QByteArray (*)(core::Currency, core::Currency, const FiskStavki&, const ReceiptContext&);
using Void = QByteArray (*)(const FiskStavki&, const ReceiptContext&);

// What the kind's program is handed after the configured arguments.
enum class Args { None, File, PortAndFile };

QString kindName(const QString& kind)
{
    return QStringLiteral("Фискална каса (вид \"%1\")").arg(kind);
}

int waitSeconds()
{
    bool ok = false;
    // A setting that is missing, not a whole number, zero or negative falls back to the default,
    // so the wait always has a positive length.
    const int s = core::Settings::instance().value(QStringLiteral("fiscal.handover_wait")).trimmed().toInt(&ok);
    return ok && s > 0 ? s : FiscalDispatch::kDefaultWaitSeconds;
}

// The program of a kind, checked before its file is written; `reports`:
// the one that takes the command files of the reports, when the kind has
// one of its own (fiscal.report_program.<kind>).
QStringList programOf(const QString& kind, bool reports = false)
{
    QString key = QStringLiteral("fiscal.program.") + kind;
    if (reports) {
        const QString own = QStringLiteral("fiscal.report_program.") + kind;
        // A report program left blank is no error: the key stays on the receipt program, and the
        // messages below then name that setting.
        if (!core::Settings::instance().value(own).trimmed().isEmpty())
            key = own;
    }
    const QString line = core::Settings::instance().value(key).trimmed();
    if (line.isEmpty())
        throw FiscalError(QStringLiteral("не е поставена програмата на касата (поставка %1)").arg(key));
    // Splits as a command line does, so a program path with spaces needs quotes in the setting.
    // The first part is the program and the rest are arguments that go before the port and the
    // file.
    QStringList parts = QProcess::splitCommand(line);
    if (parts.isEmpty())
        throw FiscalError(QStringLiteral("не е поставена програмата на касата (поставка %1)").arg(key));
    const QFileInfo program(parts.first());
    // A relative path would be looked up from whatever the current directory is at that moment, so
    // the same setting could find different programs.
    if (!program.isAbsolute())
        throw FiscalError(QStringLiteral("програмата \"%1\" не е дадена со целата патека (поставка %2)").arg(parts.first(), key));
    if (!program.isFile() || !program.isExecutable())
        throw FiscalError(QStringLiteral("програмата \"%1\" не постои или не може да се стартува (поставка %2)")
                              .arg(parts.first(), key));
    return parts;
}

// The first receipts of bills whose fate is open, in the hand-over folder's
// unsettled.txt, one a line, fields as the line protocol writes them:
//   <U|P> TAB <where> TAB <R|V> TAB <bill>
// where: "port <n>" for a register on a port, or the receipt file's path.
// U: sent without an answer (or written for a program that did not start).
// P: the register has since said it printed; the bill has not come back yet.
class Unsettled {
public:
    // One receipt whose fate is not closed. The place and the state together decide how it is
    // treated: an entry not yet printed blocks or is settled, a printed one waits for its bill to
    // be sent again.
    struct Entry {
        bool printed = false;
        QString where;
        bool isVoid = false;
        QString bill;
    };

    static QString path() { return FiscalDispatch::folder() + QStringLiteral("/unsettled.txt"); }

    static Unsettled load()
    {
        Unsettled u;
        QFile f(path());
        if (!f.exists())
            return u;
        // An unreadable record is an error and not an empty one: taken as empty, it would let a
        // bill that may have printed go out again.
        if (!f.open(QIODevice::ReadOnly))
            throw core::FileError(
                QStringLiteral("записот на неизвесните сметки не може да се прочита (%1)").arg(f.errorString()),
                f.fileName());
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QStringList p = QString::fromUtf8(line).split(u'\t');
            // The empty piece after the last line break ends here, and so does a line edited into
            // another shape. Skipped lines are not kept, so the next save() drops them from the
            // file.
            if (p.size() != 4 || (p[0] != u"U" && p[0] != u"P") || (p[2] != u"R" && p[2] != u"V"))
                continue;
            const auto where = protocol::unescape(p[1]);
            const auto bill = protocol::unescape(p[3]);
            if (where && bill)
                u.m_entries.push_back({p[0] == u"P", *where, p[2] == u"V", *bill});
        }
        return u;
    }

    // Writes the whole record anew from memory. Callers change the entries first and save once,
    // before the receipt they concern goes out.
    void save() const
    {
        const QString file = path();
        // With no entry left the file itself goes, which load() reads as nothing open.
        if (m_entries.empty()) {
            if (QFile::exists(file) && !QFile::remove(file))
                throw core::FileError(QStringLiteral("записот на неизвесните сметки не може да се избрише"), file);
            return;
        }
        QString text;
        for (const Entry& e : m_entries)
            text += QStringList{e.printed ? QStringLiteral("P") : QStringLiteral("U"), protocol::escape(e.where),
                                e.isVoid ? QStringLiteral("V") : QStringLiteral("R"), protocol::escape(e.bill)}
                        .join(u'\t')
                    + u'\n';
        // The old record is replaced only by commit(), so a write that fails halfway leaves the
        // earlier entries on disk.
        QSaveFile f(file);
        const QByteArray bytes = text.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw core::FileError(
                QStringLiteral("записот на неизвесните сметки не може да се запише (%1)").arg(f.errorString()), file);
    }

    // The entry of `where` in that state; at most one U entry per place.
    std::optional<Entry> find(const QString& where, bool printed, const QString& bill = {}) const
    {
        // An empty bill matches any bill at that place, which is how the open receipt of a
        // register is found before it is known whose it is.
        for (const Entry& e : m_entries)
            if (e.where == where && e.printed == printed && (bill.isEmpty() || e.bill == bill))
                return e;
        return std::nullopt;
    }
    void remove(const Entry& gone)
    {
        // The void flag is not compared: place, state and bill are enough to pick the entry.
        std::erase_if(m_entries, [&](const Entry& e) {
            return e.where == gone.where && e.printed == gone.printed && e.bill == gone.bill;
        });
    }
    void add(const Entry& e) { m_entries.push_back(e); }

private:
    std::vector<Entry> m_entries;
};

} // namespace

// How one kind takes its receipts as files: the writers of the two texts, the file names, the
// status texts (empty for none) and what its program is handed. When both names are equal, the
// second receipt would overwrite the first, so sendAsFiles() must wait for the program between
// them.
struct FiscalDispatch::FileTarget {
    Regular regular;
    Void storno;
    const char* regularFile;
    const char* voidFile;
    const char* regularStatus;
    const char* voidStatus;
    Args args;
    int pauseMs;
};

bool FiscalOutcome::billSent() const
{
    return regularSent || voidSent;
}

FiscalDispatch::FiscalDispatch(FiscalLibrary& library) : m_library(library) {}

// The tables are static, so the returned pointer stays valid for the whole run. A kind not listed
// gives null, which sendReport() checks for.
const FiscalDispatch::FileTarget* FiscalDispatch::fileTarget(const QString& kind)
{
    static const FileTarget pf500{Redovna_sm_text, Storno_sm_text, "pf500.in", "pf500.in", "", "", Args::None, 0};
    static const FileTarget s7{Redovna_sm_text, Storno_sm_text, "pf500.in", "pf500.in", "", "", Args::File, 0};
    static const FileTarget sy{Redovna_sm_text, Storno_sm_text, "pf500.in", "pf500.in", "", "", Args::PortAndFile, 0};
    static const FileTarget sy55{SY55_redovna, SY55_Storno, "pf500.in", "pf500.in", "SY55 pf500.in",
                                 "SY55 pf500.in storna", Args::None, 0};
    static const FileTarget d12{David_redovna, David_Storno, "smetka.txt", "smetka.txt", "Daisy 1200",
                                "Daisy 1200 storno", Args::File, 0};
    static const FileTarget ds{DavidS_redovna, DavidS_Storno, "smetka.txt", "smetka.txt", "David-S", "David-S",
                               Args::File, 0};
    static const FileTarget vd{Vardarec_redovna, Vardarec_Storno, "Razvigorec.txt", "Razvigorec.txt",
                               "Vardarec Razvigorec.txt", "Vardarec Razvigorec.txt", Args::None, 0};
    static const FileTarget vs{Severec_redovna, Severec_Storno, "smetka.in", "smetka.txt", "Severec", "Severec",
                               Args::File, 0};
    // Has two file names, so its receipts need no wait for the program, but each start comes half
    // a second after the file is written.
    static const FileTarget vi{Viking_redovna, Viking_Storno, "smetka.txt", "storno.txt", "Viking", "Viking",
                               Args::None, 500};
    if (kind == u"S6")
        return &pf500;
    if (kind == u"S7")
        return &s7;
    if (kind == u"SY")
        return &sy;
    if (kind == u"SY55")
        return &sy55;
    if (kind == u"D12")
        return &d12;
    if (kind == u"DS")
        return &ds;
    if (kind == u"VD")
        return &vd;
    if (kind == u"VS")
        return &vs;
    if (kind == u"VI")
        return &vi;
    return nullptr;
}

QString FiscalDispatch::refusal(const QString& kind, int regularLines, int voidLines)
{
    // Comes before the limits so that they are asked for a known kind alone. An empty result means
    // the bill may go; the limits themselves are allowed, so with a limit of 40 a bill of 40 lines
    // passes and one of 41 is refused.
    if (!isKnownKind(kind))
        return QStringLiteral("%1: непознат вид на фискална каса, ништо не е испратено.").arg(kindName(kind));
    const int maxRegular = maxRegularLines(kind);
    const int maxVoid = maxVoidLines(kind);
    if (regularLines > maxRegular)
        return QStringLiteral("%1: сметката има %2 ставки за продажба, а касата прима најмногу %3 во една сметка. "
                              "Ништо не е испратено.")
            .arg(kindName(kind))
            .arg(regularLines)
            .arg(maxRegular);
    if (voidLines > maxVoid)
        return QStringLiteral("%1: сметката има %2 ставки за сторно, а касата прима најмногу %3 во една сметка. "
                              "Ништо не е испратено.")
            .arg(kindName(kind))
            .arg(voidLines)
            .arg(maxVoid);
    return {};
}

QString FiscalDispatch::folder()
{
    QString path = core::Settings::instance().value(QStringLiteral("fiscal.folder")).trimmed();
    if (path.isEmpty())
        path = core::paths::workDir() + QStringLiteral("/fiscal");
    if (!QDir().mkpath(path))
        throw core::FileError(QStringLiteral("Папката за фискалните сметки не може да се создаде"), path);
    return QDir(path).absolutePath();
}

FiscalOutcome FiscalDispatch::send(const FiscalJob& job)
{
    if (const QString why = refusal(job.kind, job.regular.count(), job.storno.count()); !why.isEmpty()) {
        FiscalOutcome outcome;
        outcome.refusedUpFront = true;
        outcome.problems << why;
        return outcome;
    }
    return drivenByLibrary(job.kind) ? sendToLibrary(job) : sendAsFiles(job);
}

FiscalOutcome FiscalDispatch::sendToLibrary(const FiscalJob& job)
{
    FiscalOutcome outcome;
    // The record is kept by port, so an open receipt on one register does not hold up bills for
    // another.
    const QString where = QStringLiteral("port %1").arg(job.port);
    const bool hasRegular = !job.regular.empty();
    const bool hasVoid = !job.storno.empty();
    auto refuse = [&](const QString& why) {
        outcome.refusedUpFront = true;
        outcome.problems << QStringLiteral("%1: ништо не е испратено (%2).").arg(kindName(job.kind), why);
        return outcome;
    };

    // A receipt that got no answer is settled before anything else goes to
    // the register: after another receipt, its last one would not tell.
    Unsettled record;
    std::optional<Unsettled::Entry> before;
    try {
        record = Unsettled::load();
        if (const auto open = record.find(where, false)) {
            // Asks the register which bill its last receipt belonged to. Without an accepted
            // answer the bill is refused and the entry stays on disk, since nothing has been saved
            // yet.
            const LastReceipt last = m_library.lastReceipt(job.port);
            if (!last.answer.accepted())
                return refuse(QStringLiteral("%1 за %2 остана без одговор, а касата не кажува дали е испечатена "
                                             "(%3); проверете ја последната сметка на касата, па избришете го "
                                             "записот во %4")
                                  .arg(open->isVoid ? QStringLiteral("сторно сметката") : QStringLiteral("редовната сметка"),
                                       open->bill, last.answer.text(), Unsettled::path()));
            record.remove(*open);
            // If the register names another bill, the open receipt did not print and its entry
            // just goes, leaving that bill free to be sent. If it names the same one, the entry
            // returns as printed and waits for the bill, which may be this one or a later one.
            if (!last.bill.isEmpty() && last.bill == open->bill)
                record.add({true, where, last.isVoid, open->bill});
        }
        // Finding this bill among the printed ones uses the entry up: it answers one repeated send
        // and is then gone. Entries of other bills stay.
        if (!job.bill.isEmpty() && (before = record.find(where, true, job.bill)))
            record.remove(*before);
        record.save();
    } catch (const core::KovraError& e) {
        return refuse(e.text());
    }

    // The first receipt of the bill stays on record until the register
    // answers it; the void one after a taken regular one needs none.
    auto firstReceipt = [&](bool isVoid, const std::function<Answer()>& print) {
        // A bill without a number cannot be recognised later, so it is not recorded. For the
        // others the entry is saved before printing, so that a program that dies in between still
        // leaves a trace.
        if (!job.bill.isEmpty()) {
            record.add({false, where, isVoid, job.bill});
            record.save();
        }
        const Answer a = print();
        // An answer of either sort, taken or refused, settles the receipt; only silence leaves the
        // entry for the next send to clear up.
        if (!job.bill.isEmpty() && a.kind != Answer::Kind::NoAnswer) {
            record.remove({false, where, isVoid, job.bill});
            // A failed save is reported and not thrown, because the caller would turn the
            // exception into "nothing was sent" after the register has already answered. The entry
            // left on disk makes the next send ask the register again.
            try {
                record.save();
            } catch (const core::KovraError& e) {
                outcome.problems << QStringLiteral("%1: %2.").arg(kindName(job.kind), e.text());
            }
        }
        return a;
    };
    auto printVoid = [&] { return m_library.Storno_smetka(job.port, job.storno, job.bill); };

    if (before) {
        outcome.printedBefore = true;
        (hasRegular ? outcome.regularSent : outcome.voidSent) = true;
        outcome.problems << QStringLiteral("%1: сметката е испечатена при претходниот обид, чиј одговор не стигна; "
                                           "не се печати повторно.")
                                .arg(kindName(job.kind));
        // Goes on only when the earlier attempt printed the regular receipt and the bill also has
        // a void one. A bill with 3 sales and 1 void line then skips the regular receipt and
        // prints the void one alone.
        if (!hasRegular || !hasVoid || before->isVoid)
            return outcome;
    } else if (hasRegular) {
        Answer a;
        try {
            a = firstReceipt(false, [&] {
                return m_library.Redovna_smetka(job.port, job.cash, job.card, job.regular, job.bill);
            });
        } catch (const core::KovraError& e) {
            return refuse(e.text());
        }
        // Without an accepted regular receipt the void one is not tried, so the bill does not end
        // up with its void half alone.
        if (!a.accepted()) {
            outcome.problems << QStringLiteral("%1: редовната сметка не е испечатена (%2).").arg(kindName(job.kind), a.text());
            return outcome;
        }
        outcome.regularSent = true;
    }
    if (!hasVoid)
        return outcome;
    Answer a;
    try {
        a = hasRegular ? printVoid() : firstReceipt(true, printVoid);
    } catch (const core::KovraError& e) {
        return refuse(e.text());
    }
    if (a.accepted()) {
        outcome.voidSent = true;
    } else {
        // Set apart from the refusal so that the caller can tell a bill whose void receipt alone
        // is missing: regularSent keeps its value.
        outcome.voidFailed = true;
        outcome.problems << QStringLiteral("%1: сторно сметката не е испечатена (%2).").arg(kindName(job.kind), a.text());
    }
    return outcome;
}

FiscalOutcome FiscalDispatch::sendAsFiles(const FiscalJob& job)
{
    FiscalOutcome outcome;
    const bool hasRegular = !job.regular.empty();
    const bool hasVoid = !job.storno.empty();
    // Both files and the program are made ready first: a missing setting
    // stops the bill before its regular receipt goes out.
    const FileTarget* target = fileTarget(job.writers.isEmpty() ? job.kind : job.writers);
    QStringList command;
    QByteArray regularBytes, voidBytes;
    Unsettled record;
    QString firstFile;
    try {
        command = programOf(job.kind);
        if (hasRegular)
            regularBytes = target->regular(job.cash, job.card, job.regular, job.context);
        if (hasVoid)
            voidBytes = target->storno(job.storno, job.context);
        // Of the first file nothing comes back. While the one written for
        // this bill before is still there, no program took it: it is
        // written over, so at most one of the two prints. Once it is gone,
        // a program took it and may have printed it: it does not go again
        // until the operator has looked at the register.
        firstFile = folder() + u'/' + QString::fromLatin1(hasRegular ? target->regularFile : target->voidFile);
        record = Unsettled::load();
        if (const auto open = record.find(firstFile, false)) {
            if (open->bill == job.bill && !QFileInfo::exists(firstFile))
                throw FiscalError(QStringLiteral("датотеката %1 од претходниот обид за оваа сметка е земена, а "
                                                 "програмата на касата не одговорила: сметката можеби е испечатена; "
                                                 "проверете ја касата и избришете го редот на сметката во %2 за да "
                                                 "ја испратите повторно")
                                      .arg(firstFile, Unsettled::path()));
            record.remove(*open);   // written over now: only one of them can print
        }
        // The entry carries the void flag when the bill has no regular receipt, because the void
        // one is then the first to go.
        if (!job.bill.isEmpty())
            record.add({false, firstFile, !hasRegular, job.bill});
        // Saved before the receipt file exists: if the record cannot be written, nothing goes out.
        record.save();
    } catch (const core::KovraError& e) {
        outcome.refusedUpFront = true;
        outcome.problems << QStringLiteral("%1: ништо не е испратено (%2).").arg(kindName(job.kind), e.text());
        return outcome;
    }

    // Compares the characters and not the pointers, since the names are separate literals. Only a
    // bill with both receipts under one name has to wait for the program.
    const bool sameFile = hasRegular && hasVoid && QLatin1String(target->regularFile) == QLatin1String(target->voidFile);
    const Handed first = hasRegular ? handOver(job, command, regularBytes, false, sameFile, outcome)
                                    : handOver(job, command, voidBytes, true, false, outcome);
    // The entry stays only when the file was written but its program did not start: the file lies
    // there and something may still take it. If no file was written, or the program did start,
    // there is nothing to ask about next time.
    if (first != Handed::Written && !job.bill.isEmpty()) {
        record.remove({false, firstFile, !hasRegular, job.bill});
        try {
            record.save();
        } catch (const core::KovraError& e) {
            outcome.problems << QStringLiteral("%1: %2.").arg(kindName(job.kind), e.text());
        }
    }
    // The void file is written only after the first program started and, where both share a name,
    // also ended in time; a wait that ran out has set voidFailed. Otherwise it could replace a
    // regular receipt nobody has read yet.
    if (hasRegular && hasVoid && first == Handed::Started && !outcome.voidFailed)
        handOver(job, command, voidBytes, true, false, outcome);
    return outcome;
}

FiscalDispatch::Handed FiscalDispatch::handOver(const FiscalJob& job, const QStringList& command,
                                                const QByteArray& content, bool isVoid, bool waitForProgram,
                                                FiscalOutcome& outcome)
{
    const FileTarget* t = fileTarget(job.writers.isEmpty() ? job.kind : job.writers);
    const QString what = isVoid ? QStringLiteral("сторно сметката") : QStringLiteral("редовната сметка");
    // Records the reason and passes the given state back. Just the void receipt has a failure
    // flag; a regular one that failed shows by regularSent staying false.
    auto fail = [&](const QString& reason, Handed handed) {
        outcome.problems << QStringLiteral("%1: %2 не е испратена (%3).").arg(kindName(job.kind), what, reason);
        if (isVoid)
            outcome.voidFailed = true;
        return handed;
    };

    QString path;
    try {
        const char* statusText = isVoid ? t->voidStatus : t->regularStatus;
        if (status && *statusText)
            status(QString::fromUtf8(statusText));
        path = folder() + u'/' + QString::fromLatin1(isVoid ? t->voidFile : t->regularFile);
        // The content appears under its final name only at commit(), so a program looking into the
        // folder does not find half a receipt.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            throw core::FileError(QStringLiteral("датотеката не може да се запише (%1)").arg(file.errorString()), path);
    } catch (const core::KovraError& e) {
        return fail(e.text(), Handed::NotWritten);
    }

    // The order is the configured arguments, then the port, then the file. A setting of "prog -q"
    // for SY on port 2 gives -q, 2 and the path; a kind with Args::None gets -q alone and has to
    // know the file's place itself.
    QStringList args = command.mid(1);
    if (t->args == Args::PortAndFile)
        args << QString::number(job.port);
    if (t->args != Args::None)
        args << path;
    // The pause falls after the file is complete and before the program starts, and it blocks the
    // calling thread.
    if (t->pauseMs > 0)
        QThread::msleep(t->pauseMs);

    office::Desktop& desktop = office::Desktop::instance();
    if (!waitForProgram) {
        try {
            desktop.startProgram(command.first(), args);
        } catch (const core::KovraError& e) {
            // The file is left in place, and Written tells sendAsFiles() to keep its entry in the
            // record.
            return fail(e.text(), Handed::Written);
        }
        (isVoid ? outcome.voidSent : outcome.regularSent) = true;
        return Handed::Started;
    }

    // The void receipt goes to the same file: it may only be written once
    // the program has taken this one, that is when it has ended.
    const int seconds = waitSeconds();
    try {
        desktop.startProgram(command.first(), args, office::Desktop::Wait::Yes, seconds * 1000);
        outcome.regularSent = true;
    } catch (const core::KovraError& e) {
        // The program was found and started: the regular receipt may be
        // printing, so it counts as sent and the void one is held back.
        outcome.regularSent = true;
        outcome.voidFailed = true;
        outcome.problems << QStringLiteral("%1: програмата на касата не заврши за %2 секунди (%3); сторно сметката "
                                           "не е испратена.")
                                .arg(kindName(job.kind))
                                .arg(seconds)
                                .arg(e.text());
    }
    return Handed::Started;
}

// Uses regularSent as the sign that the report went out. With the library that means the register
// accepted the command; with a program, merely that it was started.
FiscalOutcome FiscalDispatch::sendReport(const QString& kind, int port, const ReportRequest& request)
{
    FiscalOutcome outcome;
    if (!isKnownKind(kind)) {
        outcome.refusedUpFront = true;
        outcome.problems << QStringLiteral("%1: непознат вид на фискална каса.").arg(kindName(kind));
        return outcome;
    }
    if (drivenByLibrary(kind)) {
        const QString command = libraryReportCommand(request);
        // An empty command means there is nothing to send for this request: the outcome comes back
        // with no problem and nothing marked as sent.
        if (command.isEmpty())
            return outcome;
        const Answer a = m_library.command(port, command);
        if (a.accepted())
            outcome.regularSent = true;
        else
            outcome.problems << QStringLiteral("%1: наредбата не е извршена (%2).").arg(kindName(kind), a.text());
        return outcome;
    }
    const CommandFile cmd = reportCommandFile(kind, request, nextCommandSequence());
    if (cmd.name.isEmpty())
        return outcome;
    QStringList command;
    const QString path = folder() + u'/' + cmd.name;
    try {
        // The program is checked before the file is written, so a wrong setting leaves no command
        // file behind for a later start to pick up.
        command = programOf(kind, true);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(cmd.bytes) != cmd.bytes.size() || !file.commit())
            throw core::FileError(QStringLiteral("датотеката не може да се запише (%1)").arg(file.errorString()), path);
    } catch (const core::KovraError& e) {
        outcome.refusedUpFront = true;
        outcome.problems << QStringLiteral("%1: ништо не е испратено (%2).").arg(kindName(kind), e.text());
        return outcome;
    }
    // The program is handed what it takes with a receipt; the short report
    // of the SY kinds goes to the report program on its own.
    QStringList args = command.mid(1);
    const FileTarget* t = fileTarget(kind);
    const bool bare = request.what == RegisterReport::ShortReport && kind.startsWith(u"SY");
    // A kind without a file target gets the configured arguments alone. The exception for the
    // short report changes something for SY only, since SY55 is handed nothing extra in any case.
    if (t && !bare) {
        if (t->args == Args::PortAndFile)
            args << QString::number(port);
        if (t->args != Args::None)
            args << path;
    }
    try {
        office::Desktop::instance().startProgram(command.first(), args);
        outcome.regularSent = true;
    } catch (const core::KovraError& e) {
        outcome.problems << QStringLiteral("%1: програмата на касата не е стартувана (%2).").arg(kindName(kind), e.text());
    }
    return outcome;
}

} // namespace kovra::devices
