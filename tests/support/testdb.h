#pragma once
// A fresh database per test binary on the server scripts/test started
// (KOVRA_TEST_SOCKET), with the whole schema applied. Created on first use and
// dropped when the binary ends; Connection::main() points at it.

#include "data/connection.h"
#include "data/query.h"

#include <functional>
#include <memory>

namespace kovra::test {

// The binary's database, as the program's main connection.
data::Connection& db();
// Name of the binary's database.
QString dbName();
// Parameters of the binary's database, for opening more connections.
data::ConnectionParams dbParams();
// Parameters of any database on the test server: a worker process joins the
// database of the test that started it.
data::ConnectionParams paramsFor(const QString& database);
// Another connection to the same database (what a second workstation sees).
std::unique_ptr<data::Connection> newConnection();
// A connection as the server's administrator, without a default database.
std::unique_ptr<data::Connection> adminConnection();

// Empties every table of the binary's database, those the schema made and
// those a test made, in one batch with foreign-key checks off; only the
// schema runner's own record stays. Rows the schema itself writes (the
// program's own language) go too.
void wipeTables(data::Connection& conn = db());

// Two workstations at once: `other` holds an open transaction; `work` runs on
// this thread through `waiter`. `other` commits as soon as `waiter` waits on
// one of its locks (or after 20 s, so work that takes no lock cannot hang the
// test). A blocked statement does not always show in the server's lock-wait
// list, so one that has run for over a second counts as waiting too.
// Whatever `work` throws passes on after `other` has committed.
void commitOnceWaiting(data::Connection& other, data::Connection& waiter, const std::function<void()>& work);

// A test dataset over tables of its own: its writes need no right and
// belong to no year (the write rule of data/guard.h).
void writesUnguarded(data::Query& q);

} // namespace kovra::test
