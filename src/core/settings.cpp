/*
 * Keeps a settings file in memory in two forms: its raw lines, so that saving preserves comments
 * and layout, and a hash for lookups. The first read or write of a value loads the file; setValue
 * changes memory only, and save merges the changes into the lines and replaces the file. Lookups
 * try the environment first, then the hash, then the caller's default. One non-recursive mutex
 * guards all this state, so the helpers that expect it held must not call the public methods that
 * lock it.
 */
#include "core/settings.h"

#include "core/errors.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovra::core {

namespace {

// The key of a "key = value" line, or an empty string for comments and blanks.
QString lineKey(const QString& line, QString* value = nullptr)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
        return {};
    const qsizetype eq = trimmed.indexOf(u'=');
    // A line with no '=' or with nothing before it has no key, and save copies it as it stands.
    // The first '=' splits: "a = b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return {};
    if (value)
        *value = trimmed.mid(eq + 1).trimmed();
    return trimmed.left(eq).trimmed();
}

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

Settings& Settings::instance()
{
    static Settings settings;
    return settings;
}

Settings::Settings() = default;

QString Settings::environmentName(const QString& key)
{
    QString name = QStringLiteral("KOVRA_") + key.toUpper();
    name.replace(u'.', u'_').replace(u'/', u'_');
    return name;
}

// Takes no lock itself: callers hold mutex_ because path_ is read. The last fallback also creates
// the working folder, since workDir() does.
QString Settings::resolvedPath() const
{
    if (!path_.isEmpty())
        return path_;
    const QString fromEnv = qEnvironmentVariable("KOVRA_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return paths::workDir() + QStringLiteral("/kovra.conf");
}

QString Settings::path() const
{
    QMutexLocker lock(&mutex_);
    return resolvedPath();
}

// The caller must hold mutex_. It is const, with mutable members, so that value() can load on
// first use.
void Settings::loadLocked() const
{
    lines_.clear();
    values_.clear();
    const QString file = resolvedPath();
    QFile in(file);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            throw FileError(QStringLiteral("Cannot read settings (%1)").arg(in.errorString()), file);
        lines_ = QString::fromUtf8(in.readAll()).split(u'\n');
        // Text ending in a line break splits into one extra empty item: "a\n" gives "a" and "".
        // Left in, it would add a blank line at each save, which appends its own final break.
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
        for (const QString& line : std::as_const(lines_)) {
            QString value;
            const QString key = lineKey(line, &value);
            if (!key.isEmpty())
                values_.insert(key, value);
        }
    }
    // Set last, so that a first load that throws is tried again by the next call.
    loaded_ = true;
}

QString Settings::value(const QString& key, const QString& def) const
{
    const QByteArray envName = environmentName(key).toLocal8Bit();
    // Being set is enough: an empty variable still hides the file's value. No lock is needed, as
    // no member is read.
    if (qEnvironmentVariableIsSet(envName.constData()))
        return qEnvironmentVariable(envName.constData());
    QMutexLocker lock(&mutex_);
    if (!loaded_)
        loadLocked();
    // A key present with an empty value returns that empty text, not the default.
    return values_.value(key, def);
}

void Settings::setValue(const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    // These characters would not survive a reload: '=' would end the key early, a leading '#'
    // would make the line a comment, and a break would split it.
    if (k.isEmpty() || k.contains(u'=') || k.contains(u'#') || k.contains(u'\n') || k.contains(u'\r'))
        throw KovraError(QStringLiteral("Invalid settings key \"%1\"").arg(key));
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw KovraError(QStringLiteral("The value of setting \"%1\" has a line break").arg(k));
    QMutexLocker lock(&mutex_);
    if (!loaded_)
        loadLocked();
    // A new key set twice is queued once, so save writes one line for it.
    if (!values_.contains(k) && !added_.contains(k))
        added_.append(k);
    // Trimmed as lineKey trims on reading, so memory and a reloaded file agree.
    values_.insert(k, value.trimmed());
}

void Settings::save()
{
    QMutexLocker lock(&mutex_);
    if (!loaded_)
        loadLocked();
    QStringList out;
    for (const QString& line : std::as_const(lines_)) {
        QString old;
        const QString key = lineKey(line, &old);
        // Only lines whose value differs are rewritten; the others keep their spacing. With "x =
        // 1" and later "x = 2" in the file, the hash holds 2, so the first line becomes "x = 2" as
        // well.
        if (!key.isEmpty() && values_.value(key) != old)
            out.append(key + QStringLiteral(" = ") + values_.value(key));
        else
            out.append(line);
    }
    for (const QString& key : std::as_const(added_))
        out.append(key + QStringLiteral(" = ") + values_.value(key));

    const QString file = resolvedPath();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create folder"), folder);
    // The content goes to a temporary file that replaces the real one at commit, so a throw before
    // then leaves the old settings intact.
    QSaveFile saveFile(file);
    if (!saveFile.open(QIODevice::WriteOnly | QIODevice::Text))
        throw FileError(QStringLiteral("Cannot write settings (%1)").arg(saveFile.errorString()), file);
    // Before any content is written, so the secrets are never readable by others.
    if (!saveFile.setPermissions(kOwnerOnly))
        throw FileError(QStringLiteral("Cannot restrict access to settings"), file);
    saveFile.write((out.join(u'\n') + u'\n').toUtf8());
    // An earlier failed write makes commit fail too, which is why write's result is not tested.
    if (!saveFile.commit())
        throw FileError(QStringLiteral("Cannot write settings (%1)").arg(saveFile.errorString()), file);
    if (!QFile::setPermissions(file, kOwnerOnly))
        throw FileError(QStringLiteral("Cannot restrict access to settings"), file);
    // The written lines become the new base; with added_ emptied, a second save does not append
    // the same keys again.
    lines_ = out;
    added_.clear();
}

void Settings::reload()
{
    QMutexLocker lock(&mutex_);
    // Values set but not saved are dropped.
    added_.clear();
    loadLocked();
}

void Settings::setPath(const QString& path)
{
    QMutexLocker lock(&mutex_);
    path_ = path;
    added_.clear();
    // Nothing is read here; the next access loads from the new path and discards the old values.
    loaded_ = false;
}

int Settings::intValue(const QString& key, int def) const
{
    bool ok = false;
    // Missing, empty and malformed values all fail toInt and give the default.
    const int v = value(key).toInt(&ok);
    return ok ? v : def;
}

bool Settings::boolValue(const QString& key, bool def) const
{
    const QString v = value(key).trimmed().toLower();
    if (v == u"1" || v == u"true" || v == u"yes" || v == u"on")
        return true;
    if (v == u"0" || v == u"false" || v == u"no" || v == u"off")
        return false;
    // An unknown word counts as no answer: smtp.tls = maybe leaves TLS on, its default.
    return def;
}

QString Settings::dbHost() const { return value(QStringLiteral("db.host"), QStringLiteral("localhost")); }
int Settings::dbPort() const { return intValue(QStringLiteral("db.port"), 3306); }
QString Settings::dbSocket() const { return value(QStringLiteral("db.socket")); }
QString Settings::dbName() const { return value(QStringLiteral("db.name"), QStringLiteral("kovra")); }
QString Settings::dbUser() const { return value(QStringLiteral("db.user"), QStringLiteral("data_user")); }
// No default: kovra-admin create writes a generated one into the settings.
QString Settings::dbPassword() const { return value(QStringLiteral("db.password")); }
QString Settings::smtpHost() const { return value(QStringLiteral("smtp.host")); }
int Settings::smtpPort() const { return intValue(QStringLiteral("smtp.port"), 587); }
QString Settings::smtpUser() const { return value(QStringLiteral("smtp.user")); }
QString Settings::smtpPassword() const { return value(QStringLiteral("smtp.password")); }
bool Settings::smtpTls() const { return boolValue(QStringLiteral("smtp.tls"), true); }
QString Settings::smtpFrom() const { return value(QStringLiteral("smtp.from")); }
QString Settings::outboxDir() const
{
    const QString configured = value(QStringLiteral("outbox.dir"));
    // Testing for empty here makes "outbox.dir =" fall back too, and workDir(), which creates its
    // folder, runs only when needed.
    return configured.isEmpty() ? paths::workDir() + QStringLiteral("/outbox") : configured;
}

} // namespace kovra::core
