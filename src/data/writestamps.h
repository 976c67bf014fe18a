#pragma once
// Stamps of the writes this program sends: every statement that may change
// a table moves a process-wide counter and marks the table it writes (or
// every table, when the target cannot be told from the text). A result read
// at stamp S still matches this program's own writes while none of its
// tables was marked after S. The connection marks a statement's table once
// the statement has run, and a transaction's tables when its COMMIT has
// run: before that no other link can see the change. The same reader tells
// the connection which statements only read.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kovra::data::writes {

// What a statement may write: an empty string for none (SELECT, SHOW, SET,
// transaction control), the lower-case table name for a single-table INSERT,
// REPLACE, UPDATE or DELETE, and "*" for anything else (DDL, multi-table
// statements, ROLLBACK, USE, statements this reader does not know).
QString targetOf(QByteArrayView sql);

// Statements that change nothing on the server (SELECT, SHOW, DESCRIBE,
// EXPLAIN, SET, USE, START TRANSACTION, BEGIN): sending one again on a new
// link cannot do anything twice.
bool isRead(QByteArrayView sql);
// A read that locks what it reads (FOR UPDATE, LOCK IN SHARE MODE).
bool isLockingRead(QByteArrayView sql);

// Marks a table (a targetOf() answer; "*" is every table).
void mark(const QString& table);
// Marks every table: work may have been lost or undone (a dropped link), or
// table names may mean other tables (a new link).
void noteAll();

quint64 current();
// True when none of `tables` (lower case) was marked after `stamp`.
bool unchangedSince(quint64 stamp, const QStringList& tables);

} // namespace kovra::data::writes
