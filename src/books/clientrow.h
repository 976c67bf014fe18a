#pragma once
// The session client's row as a report's one-row table ("clients"): the
// fields a layout prints of the client, read when the report is filled.

#include "data/session.h"
#include "report/datasource.h"

#include <QStringList>

#include <memory>

namespace kovra::data {
class Connection;
}

namespace kovra::books {

// The client's `fields` (columns of clients, as text).
std::shared_ptr<report::ScratchRow> clientRow(data::Connection& conn, const data::Session& s, const QStringList& fields);

// What a letter's letterhead prints: name and town, address, tax and
// registration numbers, telephones, bank accounts with their banks, e-mail,
// web, the foreign-language name, town and address, the picture paths, the
// manager, and the foreign banks with their codes and account numbers.
QStringList letterheadFields();

} // namespace kovra::books
