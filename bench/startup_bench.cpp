// Start-up and activation of the whole program against a MariaDB server, on
// an installation the bootstrap makes (tenant 1, its administrator, client 1
// active in this year):
//  (a) start-up to the login: every form and data module created in the
//      program's order, the start timer, the connection dialog (confirmation
//      word, connect, the lists read after connecting, the session record) and
//      the login timer, up to the moment the login form is shown;
//  (b) activation of the client and year, which the login ends with and which
//      choosing a client repeats, called again and again once logged in.
// The program's own waits (start timer 2 s, session-record step 0.5 s, login
// timer 1 s) are set to zero, and the tenant's password hash is re-made at
// the minimum cost once its check at the installation's cost has been timed
// alone: the figures are the program's work, not waits or argon2.
// The widgets the forms made are counted with the time they took.
// Run 1 is the process's first start and the workstation's first session
// record; later runs are starts of a known workstation in a warm process.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock startup_bench [runs] [activations]
// (a socket: the connection dialog's channel 0 is "localhost").
#include "app/bootstrap.h"
#include "app/forms.h"
#include "core/paths.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/schema.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "shell/inifile.h"
#include "shell/notifications.h"
#include "shell/session.h"
#include "shell/tenant.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace kovra;

namespace {

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "startup_bench: %s\n", qPrintable(what));
    std::exit(1);
}

// ---- Everything the bench calls on the program. These entry points change
// shape with the program's structure: adapt them here, nowhere else.
namespace program {

void createForms(ui::FormOwner& owner) { app::createForms(owner); }

void startWithoutWaits()
{
    shell::Glaven0->Timer1->setInterval(0);
    shell::Glaven0->Timer2->setInterval(0);
    shell::F_conn2->Timer1->setInterval(0);
    shell::Glaven0->resize(1024, 700);
    shell::Glaven0->show();
    shell::Glaven0->Timer1->start();
}

QWidget* connectionDialog() { return shell::F_conn2; }
void typeConfirmationWord() { shell::F_conn2->Edit1->setText(shell::TF_conn2::confirmationWords().first()); }

QWidget* loginForm() { return shell::f_login; }
void logIn(const QString& name, const QString& password)
{
    shell::f_login->DBLookupComboBox2->setCurrentIndex(shell::f_login->DBLookupComboBox2->findText(name));
    shell::f_login->Edit1->setText(password);
    shell::f_login->Button1->click();
}

bool sessionOpen() { return shell::Glaven0->sessionStart() && shell::Glaven0->poller().Timer4().isActive(); }

void activate() { shell::Glaven0->aktiviraj_1(); }

// The connection dialog's tenant check is one password-hash verification at
// the installation's cost (interactive argon2id): most of the dialog's time
// and, on a shared machine, most of its spread. It is timed here alone; the
// runs then find the same password hashed at the minimum cost, so their
// figures are the rest of the work.
double tenantCheckThenCheapHash(data::Connection& c, const QString& workDir)
{
    const QString stored = c.scalar(QStringLiteral("select pwd from knig where knig=1")).toString();
    const QString password = shell::readIniFile(QDir(workDir).filePath(QLatin1String(shell::kHomeIni))).values.pwd0;
    QElapsedTimer t;
    t.start();
    const bool accepted = shell::verifyTenantPassword(stored, password);
    const double ms = t.nsecsElapsed() / 1e6;
    const QByteArray utf8 = password.toUtf8();
    char cheap[crypto_pwhash_STRBYTES];
    if (!accepted || crypto_pwhash_str(cheap, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_MIN,
                                       crypto_pwhash_MEMLIMIT_MIN) != 0)
        fail("the tenant's password does not check");
    c.exec("update knig set pwd=? where knig=1", {QString::fromLatin1(cheap)});
    return ms;
}

void onTermination(std::function<void()> f) { shell::setTerminateHandler(std::move(f)); }

} // namespace program

// No message or question belongs to a start-up on a sound installation.
class NoDialogs : public ui::Dialogs {
protected:
    void showMessage(ui::DialogKind, const QString& text) override { fail("message: " + text); }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override { fail("question: " + text); }
    std::optional<QString> askText(const QString& caption, const QString&, const QString&) override
    {
        fail("input: " + caption);
    }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override { fail("file: " + caption); }
    QString chooseFolder(const QString& caption, const QString&) override { fail("folder: " + caption); }
    std::optional<QColor> chooseColor(const QColor&, const QString& caption) override { fail("colour: " + caption); }
};

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Calls `f` with the first event of each kind a watched widget receives.
class Watch : public QObject {
public:
    std::function<void(QObject*, QEvent::Type)> seen;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowActivate)
            seen(o, t);
        return false;
    }
};

struct Run {
    double forms = 0, toDialog = 0, dialog = 0, loginTimer = 0, total = 0, cpu = 0;
    qsizetype widgets = 0;   // what the forms made: the start's work grows with it
    std::vector<double> activations;
};

Run oneRun(const QString& admin, const QString& password, int activations)
{
    Run r;
    ui::FormOwner owner;
    QElapsedTimer clock;
    double t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    const double cpu0 = cpuMs();
    clock.start();
    program::createForms(owner);
    t1 = clock.nsecsElapsed() / 1e6;
    r.widgets = QApplication::allWidgets().size();

    bool typed = false, loggedIn = false;
    Watch watch;
    watch.seen = [&](QObject* o, QEvent::Type t) {
        const double now = clock.nsecsElapsed() / 1e6;
        if (o == program::connectionDialog()) {
            if (t == QEvent::Show && t2 == 0)
                t2 = now;
            else if (t == QEvent::Hide && t3 == 0)
                t3 = now;
            else if (t == QEvent::WindowActivate && !typed) {
                typed = true;   // after the dialog's own activation handler
                QTimer::singleShot(0, [] { program::typeConfirmationWord(); });
            }
        } else if (o == program::loginForm() && t == QEvent::Show && !loggedIn) {
            t4 = now;
            r.cpu = cpuMs() - cpu0;
            loggedIn = true;
            QTimer::singleShot(0, [&] { program::logIn(admin, password); });
        }
    };
    program::connectionDialog()->installEventFilter(&watch);
    program::loginForm()->installEventFilter(&watch);

    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (program::sessionOpen())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(60000, &loop, [] { fail("no open session after a minute"); });
    program::startWithoutWaits();
    loop.exec();
    check.stop();
    if (!typed || t4 == 0)
        fail("the connection dialog or the login was never shown");

    r.forms = t1;
    r.toDialog = t2 - t1;
    r.dialog = t3 - t2;
    r.loginTimer = t4 - t3;
    r.total = t4;
    for (int i = 0; i < activations; ++i) {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        program::activate();
        r.activations.push_back(t.nsecsElapsed() / 1e6);
    }
    QCoreApplication::processEvents();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int activations = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    data::ConnectionParams p;
    p.user = QStringLiteral("root");
    p.socket = qEnvironmentVariable("KOVRA_BENCH_SOCKET");
    if (p.socket.isEmpty()) {
        std::fprintf(stderr, "set KOVRA_BENCH_SOCKET (scripts/dbserver start DIR prints it)\n");
        return 2;
    }
    // The installation: its own working folder and settings, never the user's.
    QTemporaryDir work;
    core::paths::setWorkDir(work.path());
    core::Settings::instance().setPath(work.filePath(QStringLiteral("kovra.conf")));
    // The login is not timed: cheap password hashes keep the bench short.
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
    {
        data::Connection admin(p);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS kovra_startup_bench"));
        admin.exec(QStringLiteral("CREATE DATABASE kovra_startup_bench CHARACTER SET utf8mb4"));
    }
    p.database = QStringLiteral("kovra_startup_bench");
    data::Connection c(p);
    c.open();
    data::Connection::setMain(&c);
    data::SchemaRunner(c).apply();
    const app::BootstrapResult installed = app::bootstrapInstallation(c, work.path(), QDate::currentDate().year());

    ui::Dialogs::install(std::make_unique<NoDialogs>());
    program::onTermination([] { fail("the program asked to end"); });

    std::printf("tenant password check at the installation's cost, alone: %.1f ms (runs: minimum cost)\n",
                program::tenantCheckThenCheapHash(c, work.path()));
    std::printf("run widgets  forms  start->dialog  dialog  login timer  to the login (CPU)  activation median/min/max\n");
    for (int i = 1; i <= runs; ++i) {
        Run r = oneRun(installed.adminName, installed.adminPassword, activations);
        std::sort(r.activations.begin(), r.activations.end());
        std::printf("%3d %7lld %6.1f %14.1f %7.1f %12.1f %11.1f (%5.1f) %11.2f / %.2f / %.2f ms\n", i,
                    static_cast<long long>(r.widgets), r.forms, r.toDialog,
                    r.dialog, r.loginTimer, r.total, r.cpu, r.activations[r.activations.size() / 2],
                    r.activations.front(), r.activations.back());
    }
    return 0;
}
