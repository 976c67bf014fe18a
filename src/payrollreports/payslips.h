#pragma once
// Payslips of the first payroll generation (frxRIsp_list): on screen, as a
// PDF per employee in the temp folder, or as that PDF mailed to the
// employee; and the bulk runs of the payroll window over every employee.

#include "report/prepared.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::data {
class Dataset;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

class Dm2Payslips;

enum class PayslipMode { Screen = 0, PdfAndMail = 1, PdfOnly = 2 };

// "Isplatno liste <godmes> <code> <suffix>.pdf", with the name keys of the
// employee's surname and name after the suffix for PDF-only; the suffix is
// the payment number unless it is "1".
QString payslipFileName(PayslipMode mode, const QString& godmes, int sifra, const QString& brpri,
                        const QString& prezime, const QString& ime);

// The values of `field` over the rows of `rows`, one a line (amounts as
// whole numbers with thousands separators): a sub-list printed as columns
// of lines.
QString columnLines(data::Dataset& rows, const char* field, bool amount);

// A box of the window that must hold a whole number; the message names it.
int wholeNumberOf(const QString& text, const QString& boxName);

class Payslips {
public:
    Payslips(Dm2Payslips& dm, payroll::Dm2Payroll& payroll);

    // "За деловна единица": the unit whose employees alone are printed;
    // empty: every unit.
    std::function<QString()> unitFilter = [] { return QString(); };
    // Told the progress of a bulk run ("12 / 200").
    std::function<void(const QString&)> status;

    // The payslips of the open payroll for employee `sifra` (0: codes 1 to
    // 99999), prepared.
    report::PreparedReport prepare(int sifra);

    enum class Outcome { Shown, Written, Sent, NoAddress, Failed };
    struct Result {
        Outcome outcome = Outcome::Shown;
        QString file;    // the PDF written
        QString error;   // why sending failed
    };
    // The payroll window's Isp_Listi on the current pay row's employee
    // (or all for 0). Screen shows the preview; PdfOnly writes the PDF into
    // the temp folder; PdfAndMail writes it, mails it to the employee's
    // address and removes it once the mail is taken (an address without "@":
    // nothing is written).
    Result Isp_Listi(int sifra, PayslipMode mode);

    struct BulkSummary {
        QStringList sent;      // "code name"
        QStringList noAddress;
        QStringList failed;    // "code name: error"
        QStringList files;     // PDFs written
    };
    // The employee codes above 0 of the open payroll in pay-row order, each
    // once, with its running position from 1.
    QList<int> employeeCodes();
    // "Сите исплатни листи@Мail 1x1": every employee whose position lies
    // between `from` and `to` (the range boxes), after the operator
    // confirmed the number of recipients; the summary is shown.
    BulkSummary mailAll(const QString& from, const QString& to);
    // "Сите исплатни листи во PDF": a PDF per employee, then the temp folder
    // shown.
    BulkSummary pdfAll();

private:
    Result run(int sifra, PayslipMode mode);
    QString employeeName(int sifra);

    Dm2Payslips& m_dm;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::payrollreports
