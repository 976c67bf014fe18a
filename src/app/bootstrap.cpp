#include "app/bootstrap.h"

#include "data/connection.h"
#include "ledger/firmi.h"
#include "shell/clients.h"
#include "shell/operators.h"
#include "shell/tenant.h"

#include <QRandomGenerator>

namespace kovra::app {

namespace {

constexpr int kKnig = 1;

// A password for printing once: capitals and digits without look-alikes
// (passwords compare in capitals anyway), from the system's secure source.
QString randomPassword(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

} // namespace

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
        auto rs = conn.query("select cl_ime, cl_mesto, grupaf from clients where knig=? and client=?", {kKnig, r.client});
        if (!rs.next())
            return r;
        s.clientName = rs.text(0);
        s.clientPlace = rs.text(1);
        s.grupaf = rs.value(2).toInt();
    }
    r.clientName = s.clientName;
    // The installation's administrator acts here.
    s.rights.set(QStringLiteral("f00"), true);
    r.partnersAdded = int(ledger::PartnerRegister(conn, s).initialPartners().count);
    return r;
}

} // namespace kovra::app
