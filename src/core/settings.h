#pragma once
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace kovra::core {

// Installation settings: a text file of "key = value" lines with '#'
// comments, at $KOVRA_CONFIG or workDir()/kovra.conf. An environment variable
// KOVRA_<KEY> (upper case, '.' and '/' as '_') overrides the file, so
// "db.password" can come from KOVRA_DB_PASSWORD. The file is written
// atomically and readable by its owner only; values are never logged.
class Settings
{
public:
    static Settings& instance();

    Settings();

    // Read lazily on first use; a missing file means no settings.
    QString value(const QString& key, const QString& def = {}) const;
    // Keys are non-empty, without '=', '#' or line breaks, values without line
    // breaks; anything else throws KovraError.
    void setValue(const QString& key, const QString& value);
    // Keeps the file's comments and order; new keys go at the end.
    void save();
    void reload();
    void setPath(const QString& path);
    QString path() const;

    static QString environmentName(const QString& key);

    QString dbHost() const;
    int dbPort() const;
    QString dbSocket() const;
    QString dbName() const;
    QString dbUser() const;
    QString dbPassword() const;
    QString smtpHost() const;
    int smtpPort() const;
    QString smtpUser() const;
    QString smtpPassword() const;
    bool smtpTls() const;
    QString smtpFrom() const;
    QString outboxDir() const;

private:
    QString resolvedPath() const;
    void loadLocked() const;
    int intValue(const QString& key, int def) const;
    bool boolValue(const QString& key, bool def) const;

    mutable QMutex mutex_;
    QString path_;
    mutable bool loaded_ = false;
    mutable QStringList lines_;              // the file as read, kept for saving in place
    mutable QHash<QString, QString> values_; // a key given twice keeps its last value
    QStringList added_;                      // keys set that the file did not have
};

} // namespace kovra::core
