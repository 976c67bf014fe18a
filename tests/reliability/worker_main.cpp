// A workstation of its own for the reliability test:
//
//     reliability_worker SCENARIO COUNT DATABASE
//
// opens its own connection to DATABASE on the test server, prints "ready",
// waits for a line on its input (so that every worker starts at once), then
// runs the scenario's operation COUNT times and prints one line per run:
// "ok VALUE" or "error MESSAGE". The exit code is 0 when every run succeeded.

#include "support/testdb.h"
#include "workstation.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

using namespace kovra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const test::reliability::ScenarioDef* scenario = nullptr;
    for (const auto& s : test::reliability::scenarios())
        if (!args.isEmpty() && args[0] == QLatin1String(s.name))
            scenario = &s;
    bool countOk = false;
    const int count = args.value(1).toInt(&countOk);
    if (args.size() != 3 || !scenario || !countOk) {
        std::fprintf(stderr, "usage: reliability_worker SCENARIO COUNT DATABASE\n");
        return 2;
    }
    QTextStream out(stdout);
    try {
        data::Connection conn(test::paramsFor(args[2]));
        conn.open();
        const data::Session session = test::reliability::workerSession();
        out << "ready" << Qt::endl;
        std::string go;
        std::getline(std::cin, go);
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            try {
                // Worked out before anything is written: a failed operation
                // prints its error line only.
                const QString value = scenario->operation(conn, session);
                out << "ok " << value << Qt::endl;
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
