#pragma once
// Shared bits of the shell tests: cheap password hashes and a session view
// that a test can change.

#include "core/settings.h"
#include "shell/operators.h"
#include "shell/session_view.h"
#include "support/testdb.h"

namespace kovra::test {

inline void useCheapPasswordHashes()
{
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
}

// The session of a workstation: tenant, client, year, operator, language,
// workstation id, computer and system user.
inline data::Session sessionOf(int knig, int client, int godina, const QString& userId, int lng, const QString& compId,
                               const QString& compName, const QString& userName)
{
    data::Session s;
    s.knig = knig;
    s.client = client;
    s.godina = godina;
    s.userId = userId;
    s.lng = lng;
    s.compId = compId;
    s.compName = compName;
    s.userName = userName;
    return s;
}

// The session of an operator of the tenant acting, with the rights the
// operator holds.
inline data::Session actingAs(int knig, const QString& userId)
{
    data::Session s;
    s.knig = knig;
    s.userId = userId;
    s.rights = shell::Operators(db(), knig).rightsOf(userId);
    return s;
}

struct SessionFixture {
    data::Session view;
    shell::SessionSource source()
    {
        return [this] { return view; };
    }
};

} // namespace kovra::test
