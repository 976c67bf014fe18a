/*
 * Implements the shared failure report and the temporary input file; each suffix maps to one path,
 * remembered in a process-wide table whose destructor deletes the files.
 */
#include "fuzz.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kovra::fuzz {

namespace {

// The files inputFile() wrote, removed when the process ends normally.
struct InputFiles {
    QHash<QString, QString> paths;
    ~InputFiles()
    {
        for (const QString& path : std::as_const(paths))
            QFile::remove(path);
    }
};

InputFiles& inputFiles()
{
    static InputFiles files;
    return files;
}

} // namespace

void broken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
    std::abort();
}

QString inputFile(const QByteArray& data, const QString& suffix)
{
    // For a new suffix operator[] adds an empty entry, and through the reference the path built
    // below is kept for cleanup.
    QString& path = inputFiles().paths[suffix];
    // The process id keeps parallel runs apart: process 4711 with suffix .conf writes
    // kovra-fuzz-4711-input.conf.
    if (path.isEmpty())
        path = QDir::tempPath() + QStringLiteral("/kovra-fuzz-%1-input%2").arg(::getpid()).arg(suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

} // namespace kovra::fuzz
