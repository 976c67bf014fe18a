// A workstation of its own for the reliability test and the workstations
// benchmark:
//
//     reliability_worker [--timed] [--view-only] [--lock-after N] [--host HOST] [--port PORT | --socket PATH]
//                        SCENARIO COUNT DATABASE
//
// opens its own connection to DATABASE (the test server's socket, or the
// server given: over TCP with the compressed protocol, as the program
// connects, on HOST (127.0.0.1) and PORT, or on a socket), opens what the scenario needs, prints
// "ready", waits for a line on its input (so that every worker starts at
// once), then runs the scenario's operation COUNT times and prints one line
// per run: "ok VALUE" or "error MESSAGE". With --timed an "ok" line ends
// with the operation's time and the moment it ended, both in microseconds,
// the moment on the system's monotonic clock: "ok VALUE MICROS END".
// With --view-only its operator logs in view-only; with --lock-after N it
// sets the scenario's lock after its N-th run (the client-year's, through
// the administrator's client window, unless the scenario names its own) and
// prints "ok locked". The exit code is 0 when every run
// succeeded.

#include "support/testdb.h"
#include "ui/dialogs.h"
#include "workstation.h"

#include <QApplication>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace kovra;

namespace {

// Nobody sits at a worker to answer a box: what it would show is the
// operation's error.
class NoOperator : public ui::Dialogs {
protected:
    void showMessage(ui::DialogKind, const QString& text) override { refuse(text); }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override { refuse(text); }
    std::optional<QString> askText(const QString& caption, const QString&, const QString&) override
    {
        refuse(caption);
    }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override { refuse(caption); }
    QString chooseFolder(const QString& caption, const QString&) override { refuse(caption); }
    std::optional<QColor> chooseColor(const QColor&, const QString& caption) override { refuse(caption); }

private:
    [[noreturn]] static void refuse(const QString& text) { throw std::runtime_error(text.toStdString()); }
};

qint64 nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool timed = false;
    int lockAfter = -1;
    QString host = QStringLiteral("127.0.0.1");
    QString port;
    QString socket;
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--timed"))
            timed = true;
        else if (option == QLatin1String("--view-only"))
            test::reliability::logInViewOnly();
        else if (option == QLatin1String("--lock-after") && !args.isEmpty())
            lockAfter = args.takeFirst().toInt();
        else if (option == QLatin1String("--host") && !args.isEmpty())
            host = args.takeFirst();
        else if (option == QLatin1String("--port") && !args.isEmpty())
            port = args.takeFirst();
        else if (option == QLatin1String("--socket") && !args.isEmpty())
            socket = args.takeFirst();
        else
            args.clear();
    }
    const test::reliability::ScenarioDef* scenario =
        args.isEmpty() ? nullptr : test::reliability::findScenario(args[0]);
    bool countOk = false;
    const int count = args.value(1).toInt(&countOk);
    if (args.size() != 3 || !scenario || !countOk) {
        std::fprintf(stderr,
                     "usage: reliability_worker [--timed] [--view-only] [--lock-after N] [--host HOST]"
                     " [--port PORT | --socket PATH] SCENARIO COUNT DATABASE\n");
        return 2;
    }
    ui::Dialogs::install(std::make_unique<NoOperator>());
    QTextStream out(stdout);
    try {
        data::ConnectionParams params;
        if (port.isEmpty() && socket.isEmpty()) {
            params = test::paramsFor(args[2]);
        } else {
            params.user = QStringLiteral("root");
            params.database = args[2];
            params.socket = socket;
            if (!port.isEmpty()) {
                params.host = host;
                params.port = port.toInt();
            }
        }
        data::Connection conn(params);
        conn.open();
        // The workstation's one connection is the program's main one.
        data::Connection::setMain(&conn);
        const data::Session session = test::reliability::workerSession();
        const test::reliability::Operation operation =
            scenario->open ? scenario->open(conn, session) : scenario->operation;
        std::function<void()> lock;
        if (lockAfter >= 0)
            lock = scenario->lock ? scenario->lock(conn, session)
                                  : std::function<void()>([&] { test::reliability::lockTheYear(conn, session); });
        out << "ready" << Qt::endl;
        std::string go;
        std::getline(std::cin, go);
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            if (i == lockAfter) {
                lock();
                out << "ok locked" << Qt::endl;
            }
            try {
                // Worked out before anything is written: a failed operation
                // prints its error line only.
                const qint64 start = nowMicros();
                const QString value = operation(conn, session);
                const qint64 end = nowMicros();
                out << "ok " << value;
                if (timed)
                    out << ' ' << (end - start) << ' ' << end;
                out << Qt::endl;
            } catch (const std::exception& e) {
                ++failed;
                out << "error " << QString::fromUtf8(e.what()).simplified() << Qt::endl;
            }
        }
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        out << "error " << QString::fromUtf8(e.what()).simplified() << Qt::endl;
        return 1;
    }
}
