/*
 * Hashes typed passwords with libsodium and checks typed text against a stored hash. hash and
 * verify both pass the text through core::mb_en2 first; the two must keep the same conversion, or
 * existing passwords stop matching.
 */
#include "shell/password.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"

#include <sodium.h>

namespace kovra::shell::password {

namespace {

// sodium_init returns 1 when the library was already initialised, which counts as success. The
// result is kept, so after a failure every later call throws without trying again.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw core::KovraError(QStringLiteral("libsodium could not be initialised"));
}

} // namespace

Cost cost()
{
    const QString v = core::Settings::instance().value(QStringLiteral("auth.pwhash")).trimmed().toLower();
    // Any other value, a misspelt or missing one included, gives the stronger cost.
    return v == QLatin1String("minimum") ? Cost::Minimum : Cost::Interactive;
}

QString hash(const QString& typed)
{
    ensureSodium();
    const QByteArray key = core::mb_en2(typed).toUtf8();
    if (key.isEmpty())
        throw core::KovraError(QStringLiteral("empty password"));
    const bool low = cost() == Cost::Minimum;
    char out[crypto_pwhash_STRBYTES];
    // The salt and the cost limits are written into the result, so hashes made at one cost still
    // verify after the setting changes.
    if (crypto_pwhash_str(out, key.constData(), quint64(key.size()),
                          low ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          low ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw core::KovraError(QStringLiteral("out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool verify(const QString& typed, const QString& stored)
{
    ensureSodium();
    const QByteArray key = core::mb_en2(typed).toUtf8();
    const QByteArray h = stored.toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating null, so a real hash is at least one character
    // shorter.
    if (key.isEmpty() || h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(h.constData(), key.constData(), quint64(key.size())) == 0;
}

bool isHash(const QString& value)
{
    return value.startsWith(QLatin1String("$argon2id$v=")) && value.size() < crypto_pwhash_STRBYTES;
}

} // namespace kovra::shell::password
