/*
 * Writes a tenant's row in `knig`: bootstrapFirstTenant creates it together with the settings
 * file, and setTenantAccounts changes its two accounts. Both pass guardWrite inside the
 * transaction before their statement. The tenant password is hashed as typed, without the
 * search-key form operator passwords get, so letter case and alphabet matter here.
 */
#include "shell/tenant.h"

#include "core/errors.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/inifile.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <algorithm>

namespace kovra::shell {

namespace {

// Can be called repeatedly: sodium_init returns 1 when already initialised, and only a negative
// result is a failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw core::KovraError(QStringLiteral("The password library cannot start"));
}

} // namespace

// A new salt each time gives a different string for the same password, so only
// verifyTenantPassword can compare them.
QString hashTenantPassword(const QString& password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw core::KovraError(QStringLiteral("Not enough memory to hash the password"));
    return QString::fromLatin1(out);
}

bool verifyTenantPassword(const QString& storedHash, const QString& password)
{
    // Trimming serves only this blank test; the password is checked with its spaces, so "ab " does
    // not match a hash of "ab".
    if (password.trimmed().isEmpty() || storedHash.isEmpty())
        return false;
    initSodium();
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), utf8.size()) == 0;
}

void bootstrapFirstTenant(data::Connection& conn, int knig, const QString& descr, const QString& password,
                          const QString& workDir, const QString& host)
{
    if (password.trimmed().isEmpty())
        throw core::KovraError(QStringLiteral("The tenant password must not be blank"));
    IniValues ini;
    ini.knig0 = QString::number(knig);
    ini.pwd0 = password;
    ini.conn0 = host;
    // The settings file goes first: writing it checks that the values fit its
    // format, and it is taken back when the row cannot be written.
    const QString path = QDir(workDir).filePath(QLatin1String(kHomeIni));
    // Outside the try block: if the write itself fails, the error goes straight to the caller and
    // no row is attempted.
    writeIniFile(path, ini);
    try {
        // Hashing is inside the try block so that running out of memory also takes the settings
        // file back.
        const QString hash = hashTenantPassword(password);
        data::runTransaction(conn, [&](data::Connection& c) {
            // A new installation: no operator or session exists yet, the
            // installing tool writes on the live server.
            data::guardWrite(c, data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any));
            // When the tenant's key already exists, its password and description are replaced and
            // the row's other columns stay as they are.
            c.exec("INSERT INTO knig (knig, pwd, descr) VALUES (?, ?, ?)"
                   " ON DUPLICATE KEY UPDATE pwd = VALUES(pwd), descr = VALUES(descr)",
                   {knig, hash, descr});
        });
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

// The caller supplies the rule the guard applies. Both accounts are checked before the
// transaction, so one bad value leaves both unchanged.
void setTenantAccounts(data::Connection& conn, const data::WriteRule& rule, int knig, const QString& konto1,
                       const QString& konto2)
{
    for (const QString& konto : {konto1, konto2}) {
        // Only the ASCII digits pass. all_of is true for an empty text, so an empty account is
        // accepted and clears the column; "1200" passes, "12a" and an 11-digit number do not.
        const bool digits = std::all_of(konto.cbegin(), konto.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || konto.size() > 10)
            throw core::KovraError(QStringLiteral("Контото „%1“ не е шифра од цифри").arg(konto));
    }
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, rule);
        c.exec(data::Sql("update knig set konto1=?, konto2=? where knig=?", {konto1, konto2, knig}));
    });
}

} // namespace kovra::shell
