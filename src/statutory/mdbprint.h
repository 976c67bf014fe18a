#pragma once
// The monthly profit-tax advance form (reports/statutory/frxRMDB.xml): the
// year's figures, the current month with its advance and percentage, and
// the months of the year up to it.

#include "report/prepared.h"

namespace kovra::statutory {

class Dm7Statutory;

// Qmdb2r must be open on the current month of Qmdb2.
report::PreparedReport prepareMdbForm(Dm7Statutory& dm, const QString& client);
void printMdbForm(Dm7Statutory& dm);

} // namespace kovra::statutory
