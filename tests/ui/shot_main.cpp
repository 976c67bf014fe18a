// kovra-shot FORM FILE.png [PAGE]: shows a window with demonstration data
// on the test database, waits until it is drawn, and saves what it shows.
// scripts/screenshot starts the database and a virtual display around it.

#include "test_window.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <map>

namespace {

using Factory = std::function<QWidget*()>;

const std::map<QString, Factory>& forms()
{
    static const std::map<QString, Factory> all{
        {QStringLiteral("Tf_proba"), [] {
             kovra::test::Tf_proba::createTable();
             return new kovra::test::Tf_proba;
         }},
    };
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 3 || !forms().count(args[1])) {
        err << "usage: kovra-shot FORM FILE.png [PAGE]\nforms:";
        for (const auto& [name, make] : forms())
            err << ' ' << name;
        err << '\n';
        return 2;
    }
    QWidget* window = nullptr;
    try {
        window = forms().at(args[1])();
    } catch (const std::exception& e) {
        err << "kovra-shot: " << e.what() << '\n';
        return 1;
    }
    window->show();
    if (args.size() > 3)
        if (auto* tabs = window->findChild<QTabWidget*>())
            tabs->setCurrentIndex(args[3].toInt());
    int status = 0;
    QTimer::singleShot(700, window, [&] {
        if (!window->grab().save(args[2])) {
            err << "kovra-shot: cannot write " << args[2] << '\n';
            status = 1;
        }
        app.quit();
    });
    app.exec();
    delete window;
    return status;
}
