#pragma once
// Small helpers for the ledger's statements: values always go in as escaped
// literals of the connection, search words as LIKE patterns with their
// wildcards escaped, and tables of later subsystems are used only when the
// database has them.

#include "data/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kovra::ledger::sql {

// "%word%" with %, _ and \ escaped, for `like` with the default escape.
QString containsPattern(const QString& word);

// The statement text with each "?" replaced by the escaped literal of the
// next value; a "?" inside the text itself is not allowed.
QByteArray bind(data::Connection& c, const char* text, const QVariantList& values);

bool tableExists(data::Connection& c, const QString& table);
bool columnExists(data::Connection& c, const QString& table, const QString& column);
// Base tables of the current database that have a column of that name.
QStringList tablesWithColumn(data::Connection& c, const QString& column);

} // namespace kovra::ledger::sql
