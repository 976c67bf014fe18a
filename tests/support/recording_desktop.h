/*
 * Stands in for the desktop in tests: each override appends its arguments to a public list and
 * reports success, so nothing is really opened or started. A test reads the lists afterwards, in
 * call order.
 */
#pragma once
// A desktop that keeps what would have been opened, shown or started.

#include "office/desktop.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace kovra::test {

class RecordingDesktop : public office::Desktop {
public:
    struct Start {
        QString program;
        QStringList arguments;
        Wait wait;
    };
    QList<QUrl> opened;
    QStringList shown;
    QList<Start> started;

    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    bool showInFolder(const QString& filePath) override
    {
        shown << filePath;
        return true;
    }
    // The last argument is not recorded, and 0 comes back at once whatever `wait` says.
    int startProgram(const QString& program, const QStringList& arguments, Wait wait, int) override
    {
        started << Start{program, arguments, wait};
        return 0;
    }
};

} // namespace kovra::test
