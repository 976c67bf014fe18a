#pragma once
// A list of escaped literals for "in (...)": the values of one set of keys
// sent in a single statement.

#include "data/connection.h"

#include <QVariant>

namespace kovra::ledger {

QByteArray literalList(data::Connection& conn, const QList<QVariant>& values);

} // namespace kovra::ledger
