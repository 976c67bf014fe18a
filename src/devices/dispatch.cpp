#include "devices/dispatch.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "devices/kinds.h"
#include "office/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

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
    const int s = core::Settings::instance().value(QStringLiteral("fiscal.handover_wait")).trimmed().toInt(&ok);
    return ok && s > 0 ? s : FiscalDispatch::kDefaultWaitSeconds;
}

// The program of a kind, checked before its file is written.
QStringList programOf(const QString& kind)
{
    const QString key = QStringLiteral("fiscal.program.") + kind;
    const QString line = core::Settings::instance().value(key).trimmed();
    if (line.isEmpty())
        throw FiscalError(QStringLiteral("не е поставена програмата на касата (поставка %1)").arg(key));
    QStringList parts = QProcess::splitCommand(line);
    if (parts.isEmpty())
        throw FiscalError(QStringLiteral("не е поставена програмата на касата (поставка %1)").arg(key));
    const QFileInfo program(parts.first());
    if (!program.isAbsolute())
        throw FiscalError(QStringLiteral("програмата \"%1\" не е дадена со целата патека (поставка %2)").arg(parts.first(), key));
    if (!program.isFile() || !program.isExecutable())
        throw FiscalError(QStringLiteral("програмата \"%1\" не постои или не може да се стартува (поставка %2)")
                              .arg(parts.first(), key));
    return parts;
}

} // namespace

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
    FiscalOutcome outcome;
    if (const QString why = refusal(job.kind, job.regular.count(), job.storno.count()); !why.isEmpty()) {
        outcome.refusedUpFront = true;
        outcome.problems << why;
        return outcome;
    }
    const bool hasVoid = !job.storno.empty();

    if (drivenByLibrary(job.kind)) {
        if (!job.regular.empty()) {
            const Answer a = m_library.Redovna_smetka(job.port, job.cash, job.card, job.regular);
            if (!a.accepted()) {
                outcome.problems << QStringLiteral("%1: редовната сметка не е испечатена (%2).").arg(kindName(job.kind), a.text());
                return outcome;
            }
            outcome.regularSent = true;
        }
        if (hasVoid) {
            const Answer a = m_library.Storno_smetka(job.port, job.storno);
            if (a.accepted()) {
                outcome.voidSent = true;
            } else {
                outcome.voidFailed = true;
                outcome.problems << QStringLiteral("%1: сторно сметката не е испечатена (%2).").arg(kindName(job.kind), a.text());
            }
        }
        return outcome;
    }

    // Both files and the program are made ready first: a missing setting
    // stops the bill before its regular receipt goes out.
    const FileTarget* target = fileTarget(job.kind);
    QStringList command;
    QByteArray regularBytes, voidBytes;
    try {
        command = programOf(job.kind);
        if (!job.regular.empty())
            regularBytes = target->regular(job.cash, job.card, job.regular, job.context);
        if (hasVoid)
            voidBytes = target->storno(job.storno, job.context);
    } catch (const core::KovraError& e) {
        outcome.refusedUpFront = true;
        outcome.problems << QStringLiteral("%1: ништо не е испратено (%2).").arg(kindName(job.kind), e.text());
        return outcome;
    }
    if (!job.regular.empty()) {
        const bool sameFile = hasVoid && QLatin1String(target->regularFile) == QLatin1String(target->voidFile);
        if (!handOver(job, command, regularBytes, false, sameFile, outcome))
            return outcome;
    }
    if (hasVoid && !outcome.voidFailed)
        handOver(job, command, voidBytes, true, false, outcome);
    return outcome;
}

bool FiscalDispatch::handOver(const FiscalJob& job, const QStringList& command, const QByteArray& content, bool isVoid,
                              bool waitForProgram, FiscalOutcome& outcome)
{
    const FileTarget* t = fileTarget(job.kind);
    const QString what = isVoid ? QStringLiteral("сторно сметката") : QStringLiteral("редовната сметка");
    auto fail = [&](const QString& reason) {
        outcome.problems << QStringLiteral("%1: %2 не е испратена (%3).").arg(kindName(job.kind), what, reason);
        if (isVoid)
            outcome.voidFailed = true;
        return false;
    };

    QString path;
    try {
        const char* statusText = isVoid ? t->voidStatus : t->regularStatus;
        if (status && *statusText)
            status(QString::fromUtf8(statusText));
        path = folder() + u'/' + QString::fromLatin1(isVoid ? t->voidFile : t->regularFile);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            throw core::FileError(QStringLiteral("датотеката не може да се запише (%1)").arg(file.errorString()), path);
    } catch (const core::KovraError& e) {
        return fail(e.text());
    }

    QStringList args = command.mid(1);
    if (t->args == Args::PortAndFile)
        args << QString::number(job.port);
    if (t->args != Args::None)
        args << path;
    if (t->pauseMs > 0)
        QThread::msleep(t->pauseMs);

    office::Desktop& desktop = office::Desktop::instance();
    if (!waitForProgram) {
        try {
            desktop.startProgram(command.first(), args);
        } catch (const core::KovraError& e) {
            return fail(e.text());
        }
        (isVoid ? outcome.voidSent : outcome.regularSent) = true;
        return true;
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
    return true;
}

} // namespace kovra::devices
