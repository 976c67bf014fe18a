#pragma once
// Tenant passwords: stored as salted slow hashes (argon2id) in `knig.pwd`;
// the settings file carries the password itself, scrambled, as its format
// requires.

#include <QString>

namespace kovra::data { class Connection; }

namespace kovra::shell {

QString hashTenantPassword(const QString& password);
// Accepted when the password is not blank and matches the stored hash.
bool verifyTenantPassword(const QString& storedHash, const QString& password);

// First tenant of a new installation: the `knig` row with the hashed
// password (replacing an existing row of that number), and the home
// settings file "Kovra.ini" in `workDir` naming that tenant and `host`.
// A failure leaves no settings file behind.
void bootstrapFirstTenant(data::Connection& conn, int knig, const QString& descr, const QString& password,
                          const QString& workDir, const QString& host = QStringLiteral("localhost"));

} // namespace kovra::shell
