#pragma once
// Reference tables the program only reads (the statutory monthly payroll
// parameters pl_mpar, ...) are not shipped: kovra-admin load-reference
// loads their rows from a CSV file. The first line names the columns; a row
// whose key is there already replaces it. All rows are stored in one
// transaction, or none.

#include "data/connection.h"

#include <QString>
#include <QStringList>

namespace kovra::app {

// The tables the command loads.
QStringList referenceTables();

// Loads the file's rows into the table; the number of rows. A table not in
// the list, a column the table does not have, or a malformed file is a
// core::KovraError and nothing is written.
int loadReferenceTable(data::Connection& conn, const QString& table, const QString& csvPath);

} // namespace kovra::app
