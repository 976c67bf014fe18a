#pragma once
// The prints of the annual return per employee, through the report form
// f_reps: the overview by code (frxRQpdd_gi3), the certificates per person
// (frxRQpdd_gi2) and the holiday-allowance decision (frxRRegres2), with
// their layouts in reports/payrollreports/.

#include "report/report.h"

#include <QString>

namespace kovra::payrollreports {

class Dm2PayrollReports;

enum class AnnualPrint { Overview, Certificates, Decision };

QString layoutName(AnnualPrint print);

// Pending rows written, the print's rows read, the header row filled: the
// period of the year for the overview and the certificates (the
// certificates of the person `embg` alone when it is not empty), the
// decision's date for the decision.
report::PreparedReport prepareAnnualPrint(AnnualPrint print, Dm2PayrollReports& dm, const QString& embg,
                                          const QString& decisionDate);
void showAnnualPrint(AnnualPrint print, Dm2PayrollReports& dm, const QString& embg, const QString& decisionDate);

} // namespace kovra::payrollreports
