#pragma once
// The monthly return of payments under service, author and other contracts
// for the tax office's portal: "mi_din_" + month + ".xml" (root "mi_d_in",
// UTF-8, indented), one "mi_d_in_dynamic" per return row (the month's
// payments grouped by the kind's code, type of contract, payee, expense
// percentage and status), with counts and sums per type of contract.

#include "payrollreports/annualfiles.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kovra::payrollreports {

class Dm2Contracts;
class Dm2PayrollReports;

// The month of the listings and the return from its box: a whole number
// from 1 to 12, else KovraError naming the text.
int contractMonth(const QString& text);

// From-date, to-date and deadline (the 20th of the following month) of
// month `month` of `godina`.
struct MonthlyReturnDates {
    QDate od, doDate, rok;
};
MonthlyReturnDates monthlyReturnDates(int godina, int month);

// A return row: sums of a group of Qdog_delo4.
struct ContractReturnRow {
    QString viddog, embg, imeprez, status, ptrosok;
    qint64 pio = 0, zdrav = 0, persdan = 0, isplateno = 0;
};

// The return rows of the month, as Qdog_delo4 groups them.
QList<ContractReturnRow> readContractReturnRows(Dm2Contracts& dm, int month);

// The return's bytes. `now` is the receipt time, `today` the filling date.
QByteArray buildContractReturn(const ReturnClient& client, const MonthlyReturnDates& dates,
                               const QList<ContractReturnRow>& rows, const QDateTime& now, const QDate& today);

// "Креирање на XML фајл": the return of `monthText` written into the setting
// folders.mi_din (else "mi-din"), year, client; the path written.
QString writeContractReturn(Dm2PayrollReports& dm, const QString& monthText, const QDateTime& now);

} // namespace kovra::payrollreports
