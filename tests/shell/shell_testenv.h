#pragma once
// Shared bits of the shell tests: cheap password hashes and a session view
// that a test can change.

#include "core/settings.h"
#include "shell/session_view.h"
#include "support/testdb.h"

namespace kovra::test {

inline void useCheapPasswordHashes()
{
    core::Settings::instance().setValue(QStringLiteral("auth.pwhash"), QStringLiteral("minimum"));
}

struct SessionFixture {
    shell::SessionView view;
    shell::SessionSource source()
    {
        return [this] { return view; };
    }
};

} // namespace kovra::test
