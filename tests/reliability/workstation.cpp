#include "workstation.h"

#include "ledger/firmi.h"
#include "shell/clients.h"

namespace kovra::test::reliability {

data::Session workerSession()
{
    data::Session s;
    s.knig = kKnig;
    s.client = kClient;
    s.godina = kYear;
    s.grupaf = kClient;
    s.grupap = kClient;
    for (const char* right : {"f00", "f01", "f02"})
        s.rights.set(QString::fromLatin1(right), true);
    return s;
}

namespace {

// A new partner of the client's group, as "Нова фирма" makes it.
QString newPartner(data::Connection& conn, const data::Session& session)
{
    ledger::PartnerRegister reg(conn, session);
    reg.setEditGate(true);
    const ledger::PartnerResult r = reg.novaFirma();
    if (!r.ok)
        throw std::runtime_error("the register gave no number");
    return QString::number(r.firma);
}

// A new client of the tenant, as the client register's "нов" numbers it.
QString newClient(data::Connection& conn, const data::Session& session)
{
    const std::optional<int> client = shell::addClient(conn, session);
    if (!client)
        throw std::runtime_error("no client was added");
    return QString::number(*client);
}

} // namespace

const std::vector<ScenarioDef>& scenarios()
{
    static const std::vector<ScenarioDef> all = {
        {"partners", newPartner},
        {"clients", newClient},
    };
    return all;
}

} // namespace kovra::test::reliability
