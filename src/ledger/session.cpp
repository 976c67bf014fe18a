#include "ledger/session.h"

#include "data/dataset.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/operators.h"

namespace kovra::ledger {

LedgerSession sessionFromQcomp(const data::Dataset& Qcomp)
{
    auto f = [&](const char* name) { return Qcomp.fieldByName(QString::fromLatin1(name)); };
    LedgerSession s;
    s.knig = f("KNIG")->asInteger();
    s.client = f("client")->asInteger();
    s.godina = f("godina")->asInteger();
    s.lng = f("lng")->asInteger();
    s.grupaf = f("grupaf")->asInteger();
    s.grupak = f("grupak")->asString();
    s.grkplus = f("grkplus")->asString();
    s.userId = f("user_id")->asString();
    return s;
}

Rights rightsFrom(const shell::OperatorRights& r)
{
    Rights out;
    out.f00 = r.has(QStringLiteral("f00"));
    out.f01 = r.has(QStringLiteral("f01"));
    out.r01 = r.has(QStringLiteral("r01"));
    out.f02 = r.has(QStringLiteral("f02"));
    out.f03 = r.has(QStringLiteral("f03"));
    out.r03 = r.has(QStringLiteral("r03"));
    out.f07 = r.has(QStringLiteral("f07"));
    out.collection = r.collectionMode();
    return out;
}

LedgerSession currentSession(data::Connection& conn)
{
    LedgerSession s;
    if (!shell::hasDm1())
        return s;
    const data::Query& Qcomp = shell::dm1().Qcomp;
    if (!Qcomp.isActive() || Qcomp.isEmpty())
        return s;
    s = sessionFromQcomp(Qcomp);
    s.rights = rightsFrom(shell::Operators(conn, s.knig).rightsOf(s.userId));
    if (const data::Field* name = Qcomp.findField(QStringLiteral("cl_ime")))
        s.clientName = name->asString();
    if (const data::Dataset* clients = shell::dm1().links().Qclients; clients && clients->isActive()
        && clients->findField(QStringLiteral("cl_mesto")))
        s.clientPlace = clients->lookup(QStringLiteral("client"), s.client, QStringLiteral("cl_mesto")).toString();
    s.logInsert = [](const QString& aktivnost, const QString& opis) {
        if (shell::Dm7Shell* dm7 = shell::Dm7Shell::instance())
            dm7->Log_insert(aktivnost, opis);
    };
    return s;
}

} // namespace kovra::ledger
