/*
 * Opens files, folders, addresses and programs through Qt, behind one process-wide object that can
 * be swapped. openFile and openFolder end in the virtual openUrl, so a replacement receives those
 * calls too. instance() chooses on each call: the replacement if one is set, else a SystemDesktop
 * shared by all callers. A refusal to open comes back as false, while startProgram throws.
 */
#include "office/desktop.h"

#include "core/errors.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

#include <atomic>

namespace kovra::office {

namespace {
// Not owned, and null while the real desktop is in use. The object must outlive its stay here,
// since instance() hands out a reference to it.
std::atomic<Desktop*> replacement{nullptr};
}

bool Desktop::openFile(const QString& path)
{
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Desktop::openFolder(const QString& path)
{
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

Desktop& Desktop::instance()
{
    static SystemDesktop system;
    Desktop* current = replacement.load();
    return current ? *current : system;
}

void Desktop::setInstance(Desktop* desktop)
{
    replacement.store(desktop);
}

bool SystemDesktop::openUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool SystemDesktop::showInFolder(const QString& filePath)
{
    // Desktops differ in how to select a file in their file manager; the
    // folder itself opens everywhere.
    return openFolder(QFileInfo(filePath).absolutePath());
}

int SystemDesktop::startProgram(const QString& program, const QStringList& arguments, Wait wait, int timeoutMs)
{
    const QFileInfo info(program);
    // QProcess would look up a bare name in PATH; insisting on a full path settles which program
    // runs.
    if (!info.isAbsolute())
        throw core::FileError(QStringLiteral("Program %1 is not given by its full path").arg(program));
    if (!info.isFile() || !info.isExecutable())
        throw core::FileError(QStringLiteral("Program %1 does not exist or cannot be run").arg(program));

    if (wait == Wait::No) {
        if (!QProcess::startDetached(program, arguments, info.absolutePath()))
            throw core::FileError(QStringLiteral("Program %1 could not be started").arg(program));
        return 0;
    }
    QProcess process;
    process.setWorkingDirectory(info.absolutePath());
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw core::FileError(QStringLiteral("Program %1 could not be started: %2").arg(program, process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        // The killed program is waited for, so that the QProcess is not destroyed while its child
        // still runs.
        process.kill();
        process.waitForFinished();
        throw core::FileError(QStringLiteral("Program %1 did not finish in time").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit)
        throw core::FileError(QStringLiteral("Program %1 stopped abnormally").arg(program));
    return process.exitCode();
}

} // namespace kovra::office
