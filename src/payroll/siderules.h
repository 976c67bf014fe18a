#pragma once
// Small rules of the payroll data module that other payroll and HR areas
// use: days between two days of a payroll month, the tax and contributions
// of a service-contract row, the calculated fields of the payslip lists and
// of the HR document counts, and the defaults of the payroll's posting-scheme
// rows and of the client-month overview. The datasets that show these rows
// attach the functions when they are made.

#include "core/currency.h"
#include "data/dataset.h"
#include "data/session.h"

#include <array>

namespace kovra::payroll {

using core::Currency;

// Days from d1 through d2 of a first-generation month by the change code:
// "2" gives d2, "4" the month's days - d1 + 1, any other d2 - d1 + 1; a day
// of 0 gives 0, and so does a negative count.
int denovi_d012(int d1, int d2, const QString& code, int monthDays);
// The later payroll's count: d2 - d1 + 1 whatever the code, never below 0.
int denovi_d12(int d1, int d2, const QString& code);

// A service-contract row (pdd_gi): the paid net, the percent of flat-rate
// expenses, the kind's bezprid (contributions due), and the results.
struct ServiceContract {
    Currency isplateno, ptrosok;
    bool bezprid = false;
    Currency persdan, pio, zdrav;
};
// presmetaj_dog: the tax of the known expense percents (0, 25, 30, 50, 60;
// any other keeps the tax and has no contribution base), the contribution
// base (0 without bezprid) less the expenses, pension 18 % and health 7.3 %.
void presmetajDog(ServiceContract& row);

// The payslip lists' calculated fields. Qisp_list3 (owners): pio12,
// zdrav12, dzdrav12, nevrab12 = the sums of the two parts.
void payslipSums(data::Dataset& ds);
// Qisp_list2: those sums, benstaz12, procstaz (godstaz / 2), Ecenabod3 (the
// unit's point value when above 0, else the payroll's cenabod) and minbruto
// (the month's, for an employee with points of a civil-servant client whose
// unit has no point value, when it is at least 1).
struct PayslipPoints {
    Currency unitValue;   // the employee's business unit's ecenabod
    Currency minbruto;    // the month's
    bool ds = false;      // the client's civil-servant option
};
void payslipListFields(data::Dataset& ds, const PayslipPoints& p);
// Qisp_list5 (the payslip's plata5 row): vkupiznos = izn0 + ... + izn11,
// vkupcas = the sum of cas0..cas11 times the tenant's counting marks.
void payslipPlata5Fields(data::Dataset& ds, const std::array<Currency, 12>& marks);

// Qkadro4: the document kind's short code, characters 6 to 8 of kod_doks
// ("0402-011" gives "011").
QString kod0(const QString& kod_doks);

// New rows: a payroll posting-scheme row (ak2, kinds "DOOEL", "TP",
// "DOOEL123", "NP", "NP123") takes the session's tenant; a row of the
// client-month overview (Mcli_mes) 0 in lz1..lz12 and tz1..tz12.
void newPayrollSchemeRow(data::Dataset& ds, const data::Session& s);
void newClientMonthRow(data::Dataset& ds);

} // namespace kovra::payroll
