#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kovra::office {

// Everything that hands a file, folder, address or program to the desktop.
// One process-wide instance; tests put a recording one in its place.
class Desktop
{
public:
    enum class Wait { No, Yes };

    virtual ~Desktop() = default;

    // Opens a document, folder or web address with the program the desktop
    // associates with it. Returns false when the desktop refused.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the folder that holds the file.
    virtual bool showInFolder(const QString& filePath) = 0;
    // Starts a program given by absolute path with an argument list (never a
    // shell command line). With Wait::Yes returns the program's exit code,
    // waiting at most timeoutMs (-1: until it ends); with Wait::No returns 0
    // once the program has started. Throws FileError when the program is not
    // an absolute path to an executable or cannot be started.
    virtual int startProgram(const QString& program, const QStringList& arguments,
                             Wait wait = Wait::No, int timeoutMs = -1) = 0;

    bool openFile(const QString& path);
    bool openFolder(const QString& path);

    static Desktop& instance();
    // nullptr puts the real desktop back. The caller keeps ownership.
    static void setInstance(Desktop* desktop);
};

// The real one: QDesktopServices and QProcess.
class SystemDesktop : public Desktop
{
public:
    bool openUrl(const QUrl& url) override;
    bool showInFolder(const QString& filePath) override;
    int startProgram(const QString& program, const QStringList& arguments,
                     Wait wait = Wait::No, int timeoutMs = -1) override;
};

// Replaces the process-wide desktop for one scope.
class ScopedDesktop
{
public:
    explicit ScopedDesktop(Desktop& desktop) { Desktop::setInstance(&desktop); }
    ~ScopedDesktop() { Desktop::setInstance(nullptr); }
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;
};

} // namespace kovra::office
