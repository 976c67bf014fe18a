#pragma once
// The public-revenue payment order PP50 of a tax due: the profit tax by the
// tax balance DB, the tax on total revenue by DB-VP, the VAT of a DDV-04
// return and a monthly profit-tax advance, all on one layout
// (reports/statutory/frxRpp50mdb.xml) over the form's picture. Printed, or
// written as a PDF into the temp folder and handed to the mail form.

#include "report/report.h"

#include <QDate>
#include <QString>

namespace kovra::data {
class Query;
}

namespace kovra::statutory {

// Who pays: the client's fields the order and its mail name.
struct Pp50Payer {
    QString cl_ime, cl_mesto, cl_edb, opst, email, upravitel;
};

// The payer's fields from the client register's current row.
Pp50Payer pp50Payer(const data::Query& clients);

// One payment order: the printed fields, the PDF's name and the mail's
// body line.
struct Pp50Order {
    QString opis1, opis2, opis3, opis4, opis5, opis6, opis7, opis15;
    QString fileName;
    QString body;
};

// "ddMMyyyy-ddMMyyyy".
QString pp50Period(const QDate& from, const QDate& to);

// The profit tax by DB: line 59 with the workstation's thousands separator.
Pp50Order pp50Db(const Pp50Payer& p, int godina, qint64 line59);
// The tax on total revenue: the annual-tax box's text as it stands.
Pp50Order pp50DbVp(const Pp50Payer& p, int godina, const QString& annualTax);
// The VAT of return `no`: a refund (pole31 below 0) has no payment order
// (core::KovraError "Пријавата е за поврат: нема уплатница").
Pp50Order pp50Vat(const Pp50Payer& p, int no, const QDate& data1, const QDate& data2, qint64 pole31);
// A monthly advance: a month outside 1..12 is refused (core::KovraError).
Pp50Order pp50Advance(const Pp50Payer& p, int godina, int mesec, qint64 plateno);

// The order in the print record and the layout prepared; the form's
// picture from the setting statutory.pp50_form when it names a file.
report::PreparedReport preparePp50(const Pp50Order& order);
// Mode 1: the order in the report preview.
void printPp50(const Pp50Order& order);
// Mode 2: the PDF written into the temp folder (replacing one of the same
// name) and the mail form filled and shown; returns the PDF's path.
QString mailPp50(const Pp50Order& order, const Pp50Payer& p, const QString& userName);

} // namespace kovra::statutory
