#pragma once
// The printouts of the returns: the decision on the year's result
// (frxRodluka, from one row of the report form's print record Mtemp) and
// the management statement (frxRIzjava) of the annual-accounts header, and
// the VAT return on its form (frxRDDV04). Layouts under reports/statutory/.

#include "data/dataset.h"
#include "report/prepared.h"
#include "statutory/annual.h"

namespace kovra::statutory {

class Dm3Statutory;

// The decision filled and laid out: Mtemp gets izn1..izn5 (income,
// expenses, result, tax, after tax), the captions opis1, opis3, opis4 and
// the filing date in celarhivski.
report::PreparedReport prepareOdluka(const Decision& d, const QString& filingDate, const QString& client, int godina);
report::PreparedReport prepareIzjava(const QString& client, int godina);

// The VAT return on its form: the current row of `ret` (the returns,
// Qddv04A) and of `client` (the client register).
report::PreparedReport prepareDdv04(const data::Dataset& ret, const data::Dataset& client);

// Prints through the report form's preview.
void printOdluka(const Decision& d, Dm3Statutory& dm);
void printIzjava(Dm3Statutory& dm);
void printDdv04(const data::Dataset& ret, const data::Dataset& client);

} // namespace kovra::statutory
