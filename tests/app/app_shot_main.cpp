// kovra-app-shot FORM FILE.png: the main window after the first login of a
// new installation (Glaven0), or the ledger window opened from it with a
// voucher of two lines (f_finansii), on a throw-away database. Run it the way
// scripts/screenshot runs kovra-shot: KOVRA_TEST_SOCKET set, under xvfb-run.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/forms.h"
#include "core/paths.h"
#include "core/settings.h"
#include "ledger/finansii.h"
#include "shell/f_conn2.h"
#include "shell/f_login.h"
#include "shell/glaven0.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace kovra;

namespace {

// Two accounts and a balanced opening voucher, entered through the journal's
// datasets as the lines grid enters them.
void enterVoucher()
{
    data::Connection& conn = test::db();
    conn.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime, konto_vid) values"
                             " (1, '000', '1#000', '1000', '1#000#1000', 'Жиро сметка', 'A'),"
                             " (1, '000', '1#000', '9000', '1#000#9000', 'Основна главнина', 'A')"));
    ledger::Tf_finansii& fin = *ledger::f_finansii;
    fin.Button1Click();
    data::Query& q = app::DM1->Qgkniga;
    const QDate date(QDate::currentDate().year(), 1, 1);
    for (const auto& [konto, dolguva, pobaruva] :
         {std::tuple{"1000", 250000.0, 0.0}, std::tuple{"9000", 0.0, 250000.0}}) {
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(QLatin1String(konto));
        q.fieldByName(QStringLiteral("data"))->setAsDate(date);
        q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Почетна состојба"));
        q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(dolguva);
        q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(pobaruva);
        q.post();
    }
    fin.Sredi_kumulativi();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    const QStringList forms{QStringLiteral("Glaven0"), QStringLiteral("f_finansii")};
    if (args.size() < 3 || !forms.contains(args[1])) {
        err << "usage: kovra-app-shot " << forms.join(u'|') << " FILE.png\n";
        return 2;
    }
    const QString form = args[1];
    QTemporaryDir work;
    core::paths::setWorkDir(work.path());
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
    const app::BootstrapResult boot =
        app::bootstrapInstallation(test::db(), work.path(), QDate::currentDate().year());

    ui::FormOwner owner;
    app::createForms(owner);
    shell::TGlaven0& main = *shell::Glaven0;
    main.resize(1024, 700);
    main.Timer1->setInterval(0);
    main.Timer2->setInterval(0);
    shell::F_conn2->Timer1->setInterval(0);

    QWidget* target = nullptr;
    QTimer hands;
    hands.setInterval(20);
    QObject::connect(&hands, &QTimer::timeout, [&] {
        if (target)
            return;
        if (shell::F_conn2->isVisible()) {
            if (shell::F_conn2->Edit1->text().isEmpty())
                shell::F_conn2->Edit1->setText(QStringLiteral("Wjx"));
        } else if (shell::f_login->isVisible()) {
            QComboBox* names = shell::f_login->DBLookupComboBox2;
            names->setCurrentIndex(names->findText(boot.adminName));
            shell::f_login->Edit1->setText(boot.adminPassword);
            shell::f_login->Button1->click();
        } else if (main.poller().Timer4().isActive()) {
            if (form == QLatin1String("f_finansii")) {
                main.moduleButton(QStringLiteral("B_finansii"))->click();
                enterVoucher();
                target = ledger::f_finansii;
            } else {
                target = &main;
            }
        }
        if (target)
            QTimer::singleShot(700, [&] {
                if (!target->window()->grab().save(args[2]))
                    err << "kovra-app-shot: cannot write " << args[2] << '\n';
                QCoreApplication::exit(0);
            });
    });
    hands.start();
    main.show();
    main.Timer1->start();
    // A nested dialog's loop ends with the application's.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    const int status = app.exec();
    owner.clear();
    return status;
}
