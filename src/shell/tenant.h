#pragma once
// Tenant passwords: stored as salted slow hashes (argon2id) in `knig.pwd`;
// the settings file carries the password itself, scrambled, as its format
// requires.

#include <QString>

namespace kovra::data { class Connection; class WriteRule; }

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

// The tenant's accounts of the VAT lists (`knig.konto1` input VAT,
// `knig.konto2` sales), both written; the only writer of those columns.
// Refused with a core::KovraError naming the account, nothing written, for
// an account that is not a code of digits (an empty one clears it); the
// write passes `rule` (the finance right f01).
void setTenantAccounts(data::Connection& conn, const data::WriteRule& rule, int knig, const QString& konto1,
                       const QString& konto2);

} // namespace kovra::shell
