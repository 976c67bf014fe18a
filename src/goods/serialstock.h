#pragma once
// The serial-number stock of a warehouse over a period: per serial number
// its balance, times in and out and its class, from the serial rows of the
// warehouse's receipts and issues and of the issues that carried it in as
// their second warehouse. One item (the item panels' Mvi_sb) or every item
// of the warehouse in one pass (the stock list by serial number).

#include "core/currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::data { class Connection; }

namespace kovra::goods {

struct SerialBalance {
    QString sbroj;
    core::Currency kol;   // balance
    qint64 kv = 0;        // times in
    qint64 ki = 0;        // times out
    int klasa = 0;        // the highest class it came in with
};

// One grouped row of the serial movements: by count (sbv, sbi) and by
// quantity (kolvl, koliz).
struct SerialMovement {
    core::Currency kol, kv, ki;        // counted
    core::Currency kolvi, kolv, koli;  // by quantity
    int klasa = 0;
};

// The row added to its serial number's balance; `byQuantity` for an item
// whose serial numbers carry quantities (parts.sbkol = 1).
void addSerialMovement(SerialBalance& b, const SerialMovement& m, bool byQuantity);
// Whether a balance is shown: a named serial number not at 0.
bool serialBalanceShown(const SerialBalance& b);

// The statement of the movements of the item `:itemno`, grouped per serial
// number and class and ordered by serial number. Values `:kcg`, `:mag`,
// `:d1`, `:d2`, `:itemno`.
QStringList serialMovementsSql();

// Every item's serial stock of warehouse `mag` in d1..d2, the serial
// numbers of each in code order; items of the client's item group `kn_pgr`.
QHash<QString, QList<SerialBalance>> warehouseSerialStock(data::Connection& conn, const QString& kcg,
                                                          const QString& kn_pgr, const QString& mag, const QDate& d1,
                                                          const QDate& d2);

} // namespace kovra::goods
