// The program: one instance per user session, then the main window and the
// event loop.

#include "core/paths.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMainWindow>

int main(int argc, char** argv)
{
    // A second start in the same session ends at once, silently, before any window.
    QLockFile lock(QDir(kovra::core::paths::workDir()).filePath(QStringLiteral("kovra.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kovra"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
