#pragma once
// The yearly payroll export for the state audit ("ДЗР: Dulm -bazi -
// plati.xslx"): a row per pay row of every active payroll of the year in
// the fixed columns of the template "Dulm -bazi - plati.xlsx", saved as a
// new file in the temp folder; and Annex 6 ("Прилог 6"): the open payroll's
// net, tax and contributions in the client's own "Prilog6.xlsx", saved in
// place. Read only.

#include <QString>

#include <functional>

namespace kovra::payroll {
class Dm2LaterPayroll;
}

namespace kovra::payrollreports {

class Dm2PayrollReports;

class AuditExport {
public:
    explicit AuditExport(Dm2PayrollReports& dm);

    // Progress for the status bar.
    std::function<void(const QString&)> status;

    // The year's export written and opened; its path, empty without the
    // template.
    QString Label81Click();
    // Annex 6 of the first-generation payroll open in its window (`later`
    // null) or of the XML-era payroll open in `later`'s; `box` the text
    // beside the button. The path written, empty without the workbook.
    QString Button28Click(const QString& box, payroll::Dm2LaterPayroll* later = nullptr);

    // The export's file name of a client and year.
    static QString exportName(int godina, int client, const QString& clientName);

private:
    void say(const QString& text);
    Dm2PayrollReports& m_dm;
};

} // namespace kovra::payrollreports
