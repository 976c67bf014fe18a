#include "app/bootstrap.h"

#include "books/archive.h"
#include "core/errors.h"
#include "core/settings.h"
#include "data/connection.h"
#include "data/sql.h"
#include "ledger/masters/firmi.h"
#include "ledger/masters/konta.h"
#include "ledger/posting/scheme.h"
#include "shell/clients.h"
#include "shell/operators.h"
#include "shell/tenant.h"

#include <QRandomGenerator>

namespace kovra::app {

namespace {

constexpr int kKnig = 1;
// The server's answer to revoking from an account that holds nothing there.
constexpr unsigned kNoSuchGrant = 1141;

} // namespace

QString randomPassword(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

bool createInstallationDatabase(data::Connection& admin, core::Settings& settings)
{
    bool generated = false;
    if (settings.dbPassword().isEmpty()) {
        settings.setValue(QStringLiteral("db.password"), randomPassword(24));
        settings.save();
        generated = true;
    }
    const QByteArray dbId = data::Connection::identifier(settings.dbName());
    admin.exec("CREATE DATABASE IF NOT EXISTS " + dbId + " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
    for (const char* host : {"localhost", "127.0.0.1"}) {
        // The account as `:user@:host`.
        auto forAccount = [&](const QByteArray& text) {
            data::Sql sql(text);
            sql.bind("user", settings.dbUser()).bind("host", QString::fromLatin1(host));
            return sql;
        };
        // These statements carry the password: an error must not repeat them.
        try {
            admin.exec(forAccount("CREATE USER IF NOT EXISTS :user@:host IDENTIFIED BY :pass")
                           .bind("pass", settings.dbPassword()));
            // The settings are the truth: keep the server's password in step.
            admin.exec(forAccount("ALTER USER :user@:host IDENTIFIED BY :pass").bind("pass", settings.dbPassword()));
        } catch (const data::DbError& e) {
            throw data::DbError(e.code(), e.sqlState(), e.text());
        }
        // The program reads and writes rows; the schema is this tool's. An
        // account made by an earlier version may hold more: it goes.
        try {
            admin.exec(forAccount("REVOKE ALL PRIVILEGES ON " + dbId + ".* FROM :user@:host"));
        } catch (const data::DbError& e) {
            if (e.code() != kNoSuchGrant)
                throw;
        }
        admin.exec(forAccount("GRANT SELECT, INSERT, UPDATE, DELETE ON " + dbId + ".* TO :user@:host"));
    }
    return generated;
}

BootstrapResult bootstrapInstallation(data::Connection& conn, const QString& workDir, int godina)
{
    BootstrapResult r;
    if (conn.scalar(QStringLiteral("select count(*) from knig")).toInt() == 0) {
        shell::bootstrapFirstTenant(conn, kKnig, QStringLiteral("Kovra"), randomPassword(16), workDir);
        r.tenantCreated = true;
        r.adminUserId = QStringLiteral("admin");
        r.adminName = QStringLiteral("Администратор");
        r.adminPassword = randomPassword(12);
        shell::createFirstAdministrator(conn, kKnig, r.adminUserId, r.adminName, r.adminPassword);
    }

    r.client = shell::bootstrapFirstClient(conn, kKnig, godina, QStringLiteral("Прв клиент"));
    data::Session s;
    s.knig = kKnig;
    s.client = r.client;
    s.godina = godina;
    {
        // Read to the end before the next statement on the connection.
        auto rs = conn.query("select cl_ime, cl_mesto, grupaf, grkplus from clients where knig=? and client=?", {kKnig, r.client});
        if (!rs.next())
            return r;
        s.clientName = rs.text(0);
        s.clientPlace = rs.text(1);
        s.grupaf = rs.value(2).toInt();
        s.grkplus = rs.text(3);
        while (rs.next()) {
        }
    }
    s.grupak = QStringLiteral("000");
    {
        auto rs = conn.query("select grupak from kngrupakon where knig=? and godina=?", {kKnig, godina});
        if (rs.next())
            s.grupak = rs.text(0);
        while (rs.next()) {
        }
    }
    {
        auto rs = conn.query("select grkplus2 from aktivni where knig=? and godina=? and client=?", {kKnig, godina, r.client});
        if (rs.next())
            s.grkplus += rs.text(0);
        while (rs.next()) {
        }
    }
    r.clientName = s.clientName;
    // The installation's administrator acts here.
    for (const char* right : {"f00", "f01", "f08", "f10"})
        s.rights.set(QLatin1String(right), true);
    r.partnersAdded = int(ledger::PartnerRegister(conn, s).initialPartners().count);

    // The first day's reference: the predefined chart and the template
    // tenant's kinds, each only where there is nothing yet, so what the
    // tenant deleted or changed stays so.
    r.chartKey = s.kn_kgr();
    if (!conn.scalar("select 1 from konta where kn_kgr=? limit 1", {r.chartKey}).isValid()) {
        const ledger::ChartResult copied = ledger::ChartOfAccounts(conn, s).copyPredefined(s.grupak);
        if (!copied.ok)
            throw core::KovraError(copied.message);
        r.accountsCopied = int(copied.count);
    }
    if (!conn.scalar("select 1 from ak0 where knig=? limit 1", {kKnig}).isValid()) {
        const int tmpl = ledger::SchemeStore::templateTenant();
        QStringList kinds;
        {
            auto rs = conn.query("select vidkn from ak0 where knig=? order by vidkn", {tmpl});
            while (rs.next())
                kinds << rs.text(0);
        }
        ledger::SchemeStore schemes(conn, s);
        for (const QString& vidkn : kinds)
            if (schemes.copyFromTemplate(conn, tmpl, vidkn, vidkn))
                ++r.postingKindsCopied;
    }
    if (!conn.scalar("select 1 from vid_doks where knig=? limit 1", {kKnig}).isValid())
        r.archiveKindsCopied = books::copyTemplateKinds(conn, s);
    return r;
}

} // namespace kovra::app
