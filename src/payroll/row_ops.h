#pragma once
// Row operations of the payroll window's menus on the month's pay rows
// (Qplata2) and their hours rows (Qplata5): deleting chosen rows, removing
// duplicate rows, and taking over the month's service-contract payments.

#include "core/currency.h"

#include <QList>
#include <QString>

#include <functional>

namespace kovra::payroll {

using core::Currency;
class Dm2Payroll;

class PayRowOps {
public:
    explicit PayRowOps(Dm2Payroll& dm) : m_dm(dm) {}

    std::function<void(const QString&)> status;

    // "Бриши селектирани редови !!!": the rows at these positions of the
    // pay rows (the current one when empty), each with its hours row, sent
    // in one transaction. The rows deleted.
    int deleteRows(QList<int> positions);
    // "Отстрани двојни редови": of every run of rows with the same sifra and
    // brpri the first stays; the hours rows stay (the kept row shares
    // them), so the linked-row delete is off meanwhile. The rows deleted.
    int removeDuplicates();
    // The month's service-contract payments (pdd_gi, gioz 3) per employee,
    // sums above 0 only.
    struct Payment {
        int srab = 0;
        Currency isplateno;
    };
    QList<Payment> contractPayments();
    // "Превземи од Договор": obligation "201" only (the message otherwise,
    // false); each employee's row made current or appended, with the sum
    // as its proposed net, posted.
    bool fromContracts();
    // "2+": a further payment row (brpri + 1) of the current row's employee,
    // through the rules of the pay rows (an employee paid by points or a
    // daily rate of such a client: through its hours row), sent, and made
    // current. False when nothing was added.
    bool furtherRow();
    // "ед=ед": every pay row and hours row of the month given its
    // employee's business unit, sent together.
    int unitsFromMaster();

private:
    int removeIds(const QList<int>& ids);
    Dm2Payroll& m_dm;
};

} // namespace kovra::payroll
