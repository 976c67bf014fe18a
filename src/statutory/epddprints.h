#pragma once
// The prints of the advance income-tax tab: the payee's invoice in two
// forms, the certificates, the overview, the holiday-allowance decision
// (lines of the current calculation with the allowances of the annual
// return) and the year's overview of every
// payee. Each fills the report form's header row (Mtemp) as its layout
// under reports/statutory/ reads it.

#include "report/prepared.h"
#include "statutory/dm6_statutory.h"

namespace kovra::statutory {

enum class EpddPrint {
    Invoice,        // "Фактура", frxRfaktepdd
    Invoice2,       // "Ф2", frxRfaktepdd2
    Certificates,   // "Уверенија", frxRQepdd2
    Overview,       // "Преглед", frxRQepdd3
    Decision,       // "Решение", frxRRegres2a
    Yearly,         // "Годишни прегледи", frxRQepddgod
};

struct EpddPrintInput {
    QString invoiceMark;    // the tab's Edit1, printed on the invoices
    QString decisionDate;   // the decision's date box
    QString upravitel;      // the client's manager (the second invoice form)
    // The year's holiday allowances of the annual return (the decision), by
    // the parameter kcg; none leaves that part of the decision empty.
    data::Query* holidayAllowances = nullptr;
};

QString layoutName(EpddPrint print);
report::PreparedReport prepareEpddPrint(EpddPrint print, Dm6Statutory& dm, const EpddPrintInput& input);
// Prepared and shown in the report form's preview.
void showEpddPrint(EpddPrint print, Dm6Statutory& dm, const EpddPrintInput& input);

} // namespace kovra::statutory
