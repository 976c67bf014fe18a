#pragma once
// The employee's HR rows (pl_obrazec2) written in a caller's transaction:
// the numbered documents of an employee and year (leave parts, annexes)
// take the next number of their kind under the series lock row. The data
// module's HR datasets number and guard their rows the same way.

#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QString>

namespace kovra::payroll {

// HR rows change with the HR right (f07) or the payroll right (f03), in any
// year: they belong to the employee.
data::WriteRule hrRowRule(const data::Session& session);

// The next number of the employee's rows of a kind and year, claimed under
// the series lock row (inside a transaction).
int nextHrNumber(data::Connection& c, int knig, int client, int sifra, int godina, const QString& kind);

struct HrRow {
    int sifra = 0;
    int godina = 0;
    QString kind;
    QDate data1, data2, data3;
    int denovi = 0;
};

// Appends a numbered row after the guard, in the caller's transaction;
// `data_dok` is today. Returns its key.
int appendHrRow(data::Connection& c, const data::Session& session, const HrRow& row, const QDate& today);

// Deletes the employee's rows of a kind and year that start on `data1`,
// after the guard, in the caller's transaction. Returns the rows deleted.
int deleteHrRows(data::Connection& c, const data::Session& session, int sifra, int godina, const QString& kind,
                 const QDate& data1);

} // namespace kovra::payroll
