// kovra-admin: creates, upgrades and bootstraps the database for scripts/run
// and for installations. It connects as the server's administrator; the
// program's own database user and password come from the installation settings
// (create generates the password when they have none and saves it there).
//
//   kovra-admin [--socket PATH | --host H --port N] [--admin-user U] create|upgrade|bootstrap|version|docstore
//   kovra-admin [...] load-reference TABLE FILE.csv
//   kovra-admin [...] balances-check|balances-rebuild [KCG]
//   The administrator's password, if any, is read from KOVRA_ADMIN_PASSWORD.
//   create, upgrade and bootstrap apply the schema files that are missing,
//   then add the installation data (schema/reference) the database lacks.
//   bootstrap also creates tenant 1 with its settings file in the working
//   folder and the first administrator, when the database has no tenant,
//   then makes sure tenant 1 has its first client, active in the current
//   year, with partners 0 and 1.
//   docstore creates the document store's database (setting docstore.name,
//   default doc_store) on the server given by --host/--port/--socket when it
//   is missing and applies the store's own schema files (schema/docstore).
//   The store's accounts and grants are the server administrator's.
//   helpdesk does the same for the help desk's database (setting
//   helpdesk.name, default kovra) and its schema files (schema/helpdesk).
//   load-reference loads the rows of a read-only reference table (the
//   monthly payroll parameters pl_mpar, the payment codes banki_sifri, the
//   revaluation coefficients osn_reval) from a CSV file whose first
//   line names the columns, in one transaction; a row whose key is there
//   already is replaced. The program ships none of these figures.
//   balances-check compares the journal's balances (gkniga_saldo) with the
//   sums of the lines of client-year KCG (tenant#client#year; every
//   client-year without it), prints each key that differs and exits with 1
//   when one does; balances-rebuild sums them afresh from the lines.

#include "app/bootstrap.h"
#include "app/installdata.h"
#include "app/reference.h"
#include "books/docstore.h"
#include "core/paths.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/schema.h"
#include "ledger/journal/balances.h"
#include "shell/f_conn2.h"
#include "shell/helpdesk.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

#include <cstdio>

using namespace kovra;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

void createDatabase(data::Connection& admin)
{
    auto& settings = core::Settings::instance();
    if (app::createInstallationDatabase(admin, settings))
        out() << "a database password was generated and saved as db.password in " << settings.path() << Qt::endl;
}

void bootstrap(data::Connection& conn)
{
    const QString workDir = core::paths::workDir();
    const app::BootstrapResult r = app::bootstrapInstallation(conn, workDir, QDate::currentDate().year());
    if (r.tenantCreated)
        out() << "tenant 1 \"Kovra\" created; its settings file Kovra.ini is in " << workDir << Qt::endl
              << "first administrator: operator \"" << r.adminName << "\" (code " << r.adminUserId << "), password "
              << r.adminPassword << Qt::endl
              << "This password is shown only now. Log in with it, then change it in the password window "
                 "(main menu \"Поставености\" / \"Промена на лозинка на оператор\")." << Qt::endl
              << "The connection dialog asks for the confirmation word "
              << shell::TF_conn2::confirmationWords().first()
              << " (setting conn.confirm_word)." << Qt::endl;
    if (r.partnersAdded > 0)
        out() << "client " << r.client << " \"" << r.clientName << "\" is active in " << QDate::currentDate().year()
              << ", with its first partners" << Qt::endl;
    if (r.accountsCopied > 0)
        out() << "the client's chart of accounts " << r.chartKey << " took " << r.accountsCopied
              << " accounts from the predefined chart" << Qt::endl;
    if (r.postingKindsCopied > 0)
        out() << "tenant 1 took " << r.postingKindsCopied << " posting kinds from the template tenant" << Qt::endl;
    if (r.archiveKindsCopied > 0)
        out() << "tenant 1 took " << r.archiveKindsCopied << " archive kinds from the template tenant" << Qt::endl;
}

// balances-check: 0 when the balances agree with the lines, 1 otherwise.
int checkBalances(data::Connection& conn, const QString& kcg)
{
    const std::vector<ledger::BalanceDifference> diffs = ledger::checkBalances(conn, kcg);
    for (const ledger::BalanceDifference& d : diffs) {
        out() << d.kcg << " konto " << d.konto << " " << d.svaluta << " month " << d.ym << " VAT month " << d.mes
              << (d.opening ? " opening" : "") << ": lines";
        for (const core::Currency& v : d.lines)
            out() << " " << v.toString(4);
        out() << ", balances";
        for (const core::Currency& v : d.balances)
            out() << " " << v.toString(4);
        out() << "; " << d.lineCount << " lines, the balances count " << d.balanceCount << Qt::endl;
    }
    out() << (diffs.empty() ? "the balances agree with the lines" : "the balances differ from the lines") << Qt::endl;
    return diffs.empty() ? 0 : 1;
}

void loadInstallationData(data::Connection& conn)
{
    const QList<app::InstallDataLoad> loads = app::loadInstallData(conn);
    for (const app::InstallDataLoad& l : loads)
        out() << "installation data " << l.file << ": " << l.rows << " rows added to " << l.table << Qt::endl;
    if (loads.isEmpty())
        out() << "installation data: nothing to add" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    data::ConnectionParams admin;
    admin.user = QStringLiteral("root");
    admin.password = qEnvironmentVariable("KOVRA_ADMIN_PASSWORD");
    QString command;
    QStringList operands;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&]() -> QString {
            if (i + 1 >= args.size())
                throw std::runtime_error(("missing value after " + a).toStdString());
            return args[++i];
        };
        try {
            if (a == QLatin1String("--socket")) admin.socket = next();
            else if (a == QLatin1String("--host")) admin.host = next();
            else if (a == QLatin1String("--port")) admin.port = next().toInt();
            else if (a == QLatin1String("--admin-user")) admin.user = next();
            else if (!a.startsWith(QLatin1String("--")) && command.isEmpty()) command = a;
            else if (!a.startsWith(QLatin1String("--")) && command == QLatin1String("load-reference")) operands << a;
            else if (!a.startsWith(QLatin1String("--")) && command.startsWith(QLatin1String("balances-"))
                     && operands.isEmpty()) operands << a;
            else { std::fprintf(stderr, "kovra-admin: unknown argument %s\n", qPrintable(a)); return 2; }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kovra-admin: %s\n", e.what());
            return 2;
        }
    }
    if (command.isEmpty()) {
        std::fprintf(stderr, "usage: kovra-admin [--socket PATH | --host H --port N] [--admin-user U] "
                             "create|upgrade|bootstrap|version|docstore|helpdesk | load-reference TABLE FILE.csv"
                             " | balances-check|balances-rebuild [KCG]\n");
        return 2;
    }
    if (command == QLatin1String("load-reference") && operands.size() != 2) {
        std::fprintf(stderr, "usage: kovra-admin [...] load-reference TABLE FILE.csv (tables: %s)\n",
                     qPrintable(app::referenceTables().join(QStringLiteral(", "))));
        return 2;
    }
    try {
        if (command == QLatin1String("docstore")) {
            const QString name =
                core::Settings::instance().value(QStringLiteral("docstore.name"), QStringLiteral("doc_store")).trimmed();
            for (const QString& f : books::applyDocStoreSchema(admin, name))
                out() << "applied " << f << Qt::endl;
            out() << "document store " << name << " is ready" << Qt::endl;
            return 0;
        }
        if (command == QLatin1String("helpdesk")) {
            const QString name =
                core::Settings::instance().value(QStringLiteral("helpdesk.name"), QStringLiteral("kovra")).trimmed();
            for (const QString& f : shell::applyHelpDeskSchema(admin, name))
                out() << "applied " << f << Qt::endl;
            out() << "help desk " << name << " is ready" << Qt::endl;
            return 0;
        }
        const QString dbName = core::Settings::instance().dbName();
        data::Connection adminConn(admin);
        adminConn.open();
        if (command == QLatin1String("create") || command == QLatin1String("bootstrap"))
            createDatabase(adminConn);
        if (command == QLatin1String("load-reference")) {
            data::ConnectionParams p = admin;
            p.database = dbName;
            data::Connection conn(p);
            conn.open();
            const int n = app::loadReferenceTable(conn, operands.at(0), operands.at(1));
            out() << "loaded " << n << " rows into " << operands.at(0) << Qt::endl;
        } else if (command == QLatin1String("balances-check") || command == QLatin1String("balances-rebuild")) {
            data::ConnectionParams p = admin;
            p.database = dbName;
            data::Connection conn(p);
            conn.open();
            const QString kcg = operands.value(0);
            if (command == QLatin1String("balances-check"))
                return checkBalances(conn, kcg);
            out() << "balances summed afresh for " << ledger::rebuildBalances(conn, kcg) << " client-years" << Qt::endl;
        } else if (command == QLatin1String("create") || command == QLatin1String("upgrade")
            || command == QLatin1String("bootstrap") || command == QLatin1String("version")) {
            data::ConnectionParams p = admin;
            p.database = dbName;
            data::Connection conn(p);
            conn.open();
            data::SchemaRunner runner(conn);
            if (command != QLatin1String("version"))
                for (const QString& f : runner.apply())
                    out() << "applied " << f << Qt::endl;
            out() << "schema version " << runner.version() << Qt::endl;
            if (command != QLatin1String("version"))
                loadInstallationData(conn);
            if (command == QLatin1String("bootstrap"))
                bootstrap(conn);
        } else {
            std::fprintf(stderr, "kovra-admin: unknown command %s\n", qPrintable(command));
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kovra-admin: %s\n", e.what());
        return 1;
    }
    return 0;
}
