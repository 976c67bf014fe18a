// The program: one instance per user session, every form and data module
// created in its fixed order, the main window and the event loop.

#include "app/forms.h"
#include "core/paths.h"
#include "shell/glaven0.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>

int main(int argc, char** argv)
{
    // A second start in the same session ends at once, silently, before any window.
    QLockFile lock(QDir(kovra::core::paths::workDir()).filePath(QStringLiteral("kovra.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kovra"));

    int status = 0;
    {
        kovra::ui::FormOwner forms;
        kovra::app::createForms(forms);
        // The session starts with the main window's start timer.
        kovra::shell::Glaven0->resize(1024, 700);
        kovra::shell::Glaven0->show();
        kovra::shell::Glaven0->Timer1->start();
        status = app.exec();
        // Forms and data modules go before the application object.
    }
    return status;
}
