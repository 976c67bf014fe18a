#pragma once
#include "report/prepared.h"
#include "report/report.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace kovra::report {

// Every export throws ReportError when the file cannot be written.

// Progress of a long export: pages written, and the pages in all when they
// are known (else 0). Returning false cancels the export.
using ExportProgress = std::function<bool(int pagesDone, int pageCount)>;

// PDF with compressed streams and embedded font subsets; text stays text.
// The file is written beside the target under a temporary name and takes
// the target's name when complete: a cancelled or failed export leaves no
// file (and an earlier file of that name as it was). False when cancelled.
bool exportPdf(const PreparedReport& report, const QString& path, const ExportProgress& progress = {});
// The same straight from the layout: each page is written as soon as it is
// laid out and then dropped, so memory stays flat however many rows the
// report has. Prefer it wherever the pages are not needed otherwise.
bool exportPdf(const Report& report, const QString& path, const ExportProgress& progress = {});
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

// While one is held, printReport hands each report to `sink` in place of a
// printer (no dialog is shown): a run without a printer, such as a headless
// check of a print command, sees every report that would be printed.
class ScopedPrintSink
{
public:
    using Sink = std::function<void(const PreparedReport&)>;
    explicit ScopedPrintSink(Sink sink);
    ~ScopedPrintSink();
    ScopedPrintSink(const ScopedPrintSink&) = delete;
    ScopedPrintSink& operator=(const ScopedPrintSink&) = delete;

private:
    Sink m_sink;
};

} // namespace kovra::report
