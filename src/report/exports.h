#pragma once
#include "report/prepared.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace kovra::report {

// Every export throws ReportError when the file cannot be written.

// PDF with compressed streams and embedded font subsets; text stays text.
void exportPdf(const PreparedReport& report, const QString& path);
// One cell per text item, placed by position; numbers stay numbers.
void exportXlsx(const PreparedReport& report, const QString& path);
// One HTML file; each page a block of absolutely placed items.
void exportHtml(const PreparedReport& report, const QString& path);
// One image per page: "<base>.png" for one page, "<base>_1.png", "<base>_2.png"...
// otherwise. format is "png" or "jpg". Returns the files written.
QStringList exportImages(const PreparedReport& report, const QString& path, const QString& format, double dpi = 150);

// Hands a PDF of the report to the mail service.
using MailHook = std::function<void(const QString& pdfPath)>;
void mailPdf(const PreparedReport& report, const QString& pdfPath, const MailHook& mail);

// Draws all pages on a printer that is already set up (pages in the printer's range).
void printTo(QPrinter& printer, const PreparedReport& report);
// Prints on the default printer, or after the printer dialog when asked.
// Returns false when the dialog was cancelled.
bool printReport(const PreparedReport& report, bool showDialog, QWidget* parent = nullptr);

} // namespace kovra::report
