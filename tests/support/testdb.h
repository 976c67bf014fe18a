#pragma once
// A fresh database per test binary on the server scripts/test started
// (KOVRA_TEST_SOCKET), with the whole schema applied. Created on first use and
// dropped when the binary ends; Connection::main() points at it.

#include "data/connection.h"

#include <memory>

namespace kovra::test {

// The binary's database, as the program's main connection.
data::Connection& db();
// Name of the binary's database.
QString dbName();
// Parameters of the binary's database, for opening more connections.
data::ConnectionParams dbParams();
// Another connection to the same database (what a second workstation sees).
std::unique_ptr<data::Connection> newConnection();
// A connection as the server's administrator, without a default database.
std::unique_ptr<data::Connection> adminConnection();

} // namespace kovra::test
