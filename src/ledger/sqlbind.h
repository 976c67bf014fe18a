#pragma once
// Statements of the ledger with their values bound: each '?' of a fixed
// statement text becomes the connection's literal of the next value, so no
// value is ever pasted into SQL as text.

#include "data/connection.h"

#include <QVariant>

#include <initializer_list>

namespace kovra::ledger {

QByteArray bindSql(data::Connection& conn, const char* sql, std::initializer_list<QVariant> values);

// A comma-separated list of literals, for "in (...)".
QByteArray literalList(data::Connection& conn, const QList<QVariant>& values);

} // namespace kovra::ledger
