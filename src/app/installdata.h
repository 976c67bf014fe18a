#pragma once
// The installation data: the rows every installation starts with (the
// predefined chart, the template tenant's posting kinds and archive kinds,
// the VAT rates and book kinds, the scheme letters, the monthly payroll
// parameters...). They are reviewed text files under schema/reference, one
// table per file, loaded by kovra-admin after the schema.
//
// A file is "<table>.csv" or "<table>.<what>.csv", UTF-8, comma separated
// with double-quote quoting; a line beginning with '#' is a comment. The
// first record names the columns; the key columns carry a leading '*'. The
// rows that share their key values form one group, and a group is added
// only when the table holds no row with that key: a second load adds
// nothing, and a row someone changed or a kind whose rows were edited is
// never touched. An empty cell is empty text in a text column and the
// column's default in any other. Every file of the folder is read and
// checked before anything is written, and the whole load is one transaction.

#include "data/connection.h"

#include <QList>
#include <QString>

namespace kovra::app {

struct InstallDataLoad {
    QString file;     // the file's name within the folder
    QString table;
    int rows = 0;     // rows added
};

// The folder the program ships the files in (schema/reference beside the
// schema files).
QString installDataDir();

// Loads every file of `dir` in name order; the files that added rows, with
// how many. A malformed file, a column the table lacks or a key cell left
// empty is a core::KovraError naming file and line, and nothing is written.
QList<InstallDataLoad> loadInstallData(data::Connection& conn, const QString& dir = installDataDir());

} // namespace kovra::app
