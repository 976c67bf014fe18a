#pragma once
// Numbers and turns that many workstations take at once, without range or
// gap locks over the numbered rows.
//
// A series (the vouchers of one subgroup, the partners of one group, the
// documents of one kind in one warehouse) has one lock row in `lock_rows`,
// made on first use. claimNumber locks that row for the rest of the caller's
// transaction, reads the highest number the series' rows hold with a plain
// read (the session reads committed rows: data/connection.h), and gives the
// next one. So the number follows the series' own rule, whatever wrote or
// deleted its rows (a typed number, an import, the last document deleted),
// and two workstations numbering the same series take turns on one row
// instead of locking the end of an index. Claim the number and write its row
// in one unit of the transaction runner:
//
//     runTransaction(conn, [&](Connection& c) {
//         const qint64 n = claimNumber(c, u"firmi:" + group,
//                                      Sql("select max(firma) from firmi where kn_fgr=?", {group}));
//         c.exec("insert into firmi (kn_fgr, firma) values (?,?)", {group, n});
//     });
//
// lockRow takes a named turn without a number (one document posted from
// several workstations at once, say). Lock order, for every area: the
// client-year row, then series and named lock rows (in name order when a unit
// takes several), then document headers, then their lines, then stock.

#include "data/connection.h"

#include <QString>
#include <QStringList>

namespace kovra::data {

// Locks the row of `name` to the end of the open transaction (throws
// std::logic_error outside one).
void lockRow(Connection& c, const QString& name);
// The same for several names, taken in name order (duplicates once).
void lockRows(Connection& c, QStringList names);

// The next number of `series`: one more than what `lastTaken` reads (the
// highest number its rows hold; no row or NULL counts as 0), and at least
// `first`. The series' lock row is held to the end of the transaction and
// records the number given. A bulk write that numbers `count` rows at once
// claims them in one call: the numbers from the one returned on are its,
// and the lock row records the last of them.
qint64 claimNumber(Connection& c, const QString& series, const Sql& lastTaken, qint64 first = 1, qint64 count = 1);

} // namespace kovra::data
