#pragma once
// Operator passwords are kept as salted argon2id hashes of their search-key
// form, so the check stays independent of letter case and alphabet while the
// table never holds anything a password can be read back from.

#include <QString>

namespace kovra::shell::password {

// The cost of a new hash. "interactive" (the default) is libsodium's
// interactive limit; "minimum" is its lowest, for test runs only. Read from
// the installation setting "auth.pwhash" (environment KOVRA_AUTH_PWHASH).
enum class Cost { Interactive, Minimum };
Cost cost();

// Hash of the typed password's search key. An empty key throws KovraError:
// an operator always has a real password or none at all.
QString hash(const QString& typed);

// True when the typed password's search key matches the stored hash. An
// empty stored value or an empty key never matches.
bool verify(const QString& typed, const QString& stored);

// True for a value in the stored form (what hash returns).
bool isHash(const QString& value);

} // namespace kovra::shell::password
