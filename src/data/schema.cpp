/*
 * Brings a database up to date by running the SQL scripts of a folder that it has no record of
 * yet. apply() reads the recorded names, lists base scripts and then upgrades, cuts each missing
 * one into statements and runs these on the caller's connection. A name is stored only after the
 * file's last statement succeeded, so a failed run resumes at that file. applySchemaDatabase()
 * creates the database first and then does the same on a connection of its own.
 */
#include "data/schema.h"

#include "core/errors.h"
#include "core/settings.h"
#include "data/build_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kovra::data {

SchemaRunner::SchemaRunner(Connection& conn, QString schemaDir) : m_conn(conn), m_dir(std::move(schemaDir)) {}

QString SchemaRunner::defaultDir()
{
    const QString env = qEnvironmentVariable("KOVRA_SCHEMA_DIR");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(KOVRA_SCHEMA_DIR);
}

QString templatesDir()
{
    const QString configured = core::Settings::instance().value(QStringLiteral("folders.templates")).trimmed();
    if (!configured.isEmpty())
        return configured;
    return QDir(SchemaRunner::defaultDir()).filePath(QStringLiteral("templates"));
}

// Walks the script one character at a time, with st telling which quote or comment it is in. The
// delimiter counts in Normal only. Comments are left out of the result and quoted text is copied
// as it is.
QStringList SchemaRunner::splitStatements(const QString& script)
{
    QStringList out;
    QString cur;
    QString delimiter = QStringLiteral(";");
    static const QRegularExpression delimiterLine(QStringLiteral("\\GDELIMITER[ \\t]+(\\S+)[ \\t]*(?:\\n|$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    enum { Normal, Single, Double, Back, Line, Block } st = Normal;
    const int n = int(script.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        switch (st) {
        case Normal:
            // "DELIMITER $$" alone on a line, between statements, ends
            // statements with "$$" from there on (a trigger's body holds ";").
            if ((c == u'D' || c == u'd') && cur.trimmed().isEmpty() && (i == 0 || script[i - 1] == u'\n')) {
                // The match is tied to offset i, so a DELIMITER line further down is not picked up
                // early. i is left one short because the loop adds one: for "DELIMITER $$" and a
                // newline at 0 the match ends at 13, i becomes 12 and scanning goes on at 13.
                const auto m = delimiterLine.match(script, i, QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch()) {
                    delimiter = m.captured(1);
                    cur.clear();
                    i = int(m.capturedEnd()) - 1;
                    continue;
                }
            }
            if (QStringView(script).mid(i, delimiter.size()) == delimiter) {
                if (!cur.trimmed().isEmpty())
                    out << cur.trimmed();
                cur.clear();
                i += int(delimiter.size()) - 1;
                continue;
            }
            // An opening quote is still copied below, while a comment start is skipped by
            // continue. "--" opens a comment only before whitespace or the end, so "5--3" stays an
            // expression.
            if (c == u'\'') st = Single;
            else if (c == u'"') st = Double;
            else if (c == u'`') st = Back;
            else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || script[i + 2].isSpace()))) { st = Line; continue; }
            else if (c == u'/' && next == u'*') { st = Block; ++i; continue; }
            cur += c;
            break;
        case Single: case Double: case Back: {
            cur += c;
            const QChar q = st == Single ? u'\'' : st == Double ? u'"' : u'`';
            // An escaped character is copied along with its backslash, so the quote in 'it\'s'
            // does not end the string. A doubled quote closes the string and at once reopens it,
            // which comes to the same.
            if (c == u'\\' && st != Back && i + 1 < n) { cur += next; ++i; }
            else if (c == q) st = Normal;
            break;
        }
        case Line:
            if (c == u'\n') { st = Normal; cur += c; }
            break;
        case Block:
            // A space stands in for the comment so that the words around it stay apart: SELECT and
            // 1 with only a comment between them become "SELECT 1".
            if (c == u'*' && next == u'/') { st = Normal; ++i; cur += u' '; }
            break;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

void SchemaRunner::ensureVersionTable()
{
    m_conn.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS schema_version ("
        " file VARCHAR(190) NOT NULL PRIMARY KEY,"
        " upgrade_no INT NOT NULL DEFAULT 0,"
        " applied_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
}

QStringList SchemaRunner::appliedFiles()
{
    ensureVersionTable();
    QStringList done;
    ResultSet rs = m_conn.query(QStringLiteral("SELECT file FROM schema_version ORDER BY file"));
    while (rs.next())
        done << rs.text(0);
    return done;
}

int SchemaRunner::version()
{
    ensureVersionTable();
    // Base files are stored with 0, and COALESCE turns the NULL of an empty table into 0 as well.
    return m_conn.scalar(QStringLiteral("SELECT COALESCE(MAX(upgrade_no),0) FROM schema_version")).toInt();
}

QStringList SchemaRunner::apply()
{
    QDir dir(m_dir);
    if (!dir.exists())
        throw core::FileError(QStringLiteral("Schema folder not found: %1").arg(m_dir));
    const QSet<QString> done = [&] { auto l = appliedFiles(); return QSet<QString>(l.begin(), l.end()); }();

    struct Item { QString rel; int upgradeNo; };
    std::vector<Item> todo;
    // Names outside these two patterns are passed over without a message: "10_main.sql" is a base
    // file, "10_Main.sql" is not.
    static const QRegularExpression baseRe(QStringLiteral("^\\d\\d_[a-z_]+\\.sql$"));
    static const QRegularExpression upRe(QStringLiteral("^(\\d{4})_[A-Za-z0-9_]+\\.sql$"));
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        if (baseRe.match(f).hasMatch())
            todo.push_back({f, 0});
    QDir up(dir.filePath(QStringLiteral("upgrade")));
    for (const QString& f : up.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        // Four fixed digits make name order number order. "0012_add.sql" is recorded as
        // "upgrade/0012_add.sql" with number 12.
        auto m = upRe.match(f);
        if (m.hasMatch())
            todo.push_back({QStringLiteral("upgrade/") + f, m.captured(1).toInt()});
    }

    QStringList applied;
    for (const Item& it : todo) {
        if (done.contains(it.rel))
            continue;
        QFile file(dir.filePath(it.rel));
        if (!file.open(QIODevice::ReadOnly))
            throw core::FileError(QStringLiteral("Cannot read %1").arg(file.fileName()));
        const QStringList statements = splitStatements(QString::fromUtf8(file.readAll()));
        // DDL commits implicitly in MariaDB, so a file is written to be
        // re-runnable (IF NOT EXISTS) and recorded only once all of it ran.
        for (const QString& s : statements) {
            // Thrown again with the file's name in front, since the server's text alone does not
            // tell which script failed.
            try {
                m_conn.exec(s);
            } catch (const DbError& e) {
                throw DbError(e.code(), e.sqlState(),
                              QStringLiteral("%1: %2").arg(it.rel, e.text()), s);
            }
        }
        m_conn.exec("INSERT INTO schema_version (file, upgrade_no) VALUES (?, ?)", {it.rel, it.upgradeNo});
        applied << it.rel;
    }
    return applied;
}

QStringList applySchemaDatabase(const ConnectionParams& admin, const QString& database, const QString& folder,
                                const QString& setting)
{
    const QString name = database.trimmed();
    if (name.isEmpty())
        throw core::KovraError(setting + QStringLiteral(" is empty"));
    {
        // This connection uses the admin parameters as given, because the database may not exist
        // yet to be selected; the second one names it.
        Connection server(admin);
        server.open();
        server.exec(QByteArray("CREATE DATABASE IF NOT EXISTS ") + Connection::identifier(name) + " CHARACTER SET utf8mb4");
    }
    ConnectionParams p = admin;
    p.database = name;
    Connection conn(p);
    conn.open();
    SchemaRunner runner(conn, QDir(SchemaRunner::defaultDir()).filePath(folder));
    return runner.apply();
}

} // namespace kovra::data
