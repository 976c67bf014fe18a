/*
 * Passes a log row to a temporary Dm7Shell, whose callback returns a copy of the caller's session.
 */
#include "ledger/session.h"

#include "shell/dm7shell.h"

namespace kovra::ledger {

void logActivity(data::Connection& conn, const data::Session& session, const QString& aktivnost, const QString& opis)
{
    shell::Dm7Shell(conn, [&session] { return session; }).Log_insert(aktivnost, opis);
}

} // namespace kovra::ledger
