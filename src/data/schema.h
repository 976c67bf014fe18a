#pragma once
// Creates or upgrades a database from the SQL files under schema/: every
// "NN_<folder>.sql" once in name order (the tables a subsystem owns), then
// every "upgrade/NNNN_<what>.sql" once in number order. What has been applied
// is kept in `schema_version`, so running it again changes nothing.

#include "data/connection.h"

#include <QStringList>

namespace kovra::data {

class SchemaRunner {
public:
    explicit SchemaRunner(Connection& conn, QString schemaDir = defaultDir());

    // Applies what is missing; returns the names of the files applied now.
    QStringList apply();
    // Highest upgrade number applied (0 when only the base files are in).
    int version();
    QStringList appliedFiles();

    static QString defaultDir();
    // Splits a script into statements on ";" outside quotes and comments. A
    // line "DELIMITER $$" between statements makes "$$" the separator from
    // there on (for a trigger's body, which holds ";"), "DELIMITER ;" puts
    // it back.
    static QStringList splitStatements(const QString& script);

private:
    void ensureVersionTable();
    Connection& m_conn;
    QString m_dir;
};

// The folder of the workbooks the program fills, of every area: the setting
// folders.templates, else the templates this installation ships
// (`templates` beside the schema).
QString templatesDir();

// Creates the database `database` on the server `admin` names when it is
// not there and applies the schema files of `folder` (below the schema
// directory) in it, as for a store kept apart from the main database.
// `setting` names the setting an empty name comes from, for the message.
QStringList applySchemaDatabase(const ConnectionParams& admin, const QString& database, const QString& folder,
                                const QString& setting);

} // namespace kovra::data
