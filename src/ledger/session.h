#pragma once
// The ledger reads the program's session (data::Session) from the shell's
// session record; the activity log rows of its steps go through the shell's
// log writer on the same connection as the step, so they commit together.

#include "data/session.h"

#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::ledger {

// One row of the activity log for `session` on `conn`.
void logActivity(data::Connection& conn, const data::Session& session, const QString& aktivnost, const QString& opis);

} // namespace kovra::ledger
