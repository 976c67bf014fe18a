/*
 * Writes a prepared report as PDF, spreadsheet, HTML or image files, hands a PDF to a mail hook,
 * or prints it. Positions and sizes are in millimetres, and items refer to styles, fonts and
 * pictures kept once in the report's tables. Failures to write are thrown as ReportError, while a
 * false result means that a progress callback or the print dialog stopped the job. PDF and HTML go
 * through QSaveFile, so an existing target stays as it was until commit succeeds; the workbook and
 * the images are written straight to their paths.
 */
#include "report/exports.h"

#include "report/layout.h"
#include "report/pdfwriter.h"
#include "report/render.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <xlsxwriter.h>

namespace kovra::report {

namespace {

// ExactMatch keeps the size as given; a fuzzy match could replace it with a standard size that is
// nearly the same.
QPageSize pageSizeOf(const PreparedPage& page)
{
    return QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// Program masks are close to spreadsheet number formats; "%2.2n" styles are translated.
QString spreadsheetFormat(const QString& format)
{
    // Group 1 holds the decimals, group 2 the type letter. "%2.2n" becomes "#,##0.00", "%8.3f"
    // becomes "0.000" and "%.0f" becomes "0". Without decimals, as in "%n", two are used; type d
    // ignores them and gives a whole number.
    static const QRegularExpression delphi(QStringLiteral("^%\\d*(?:\\.(\\d+))?([nmfd])$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = delphi.match(format);
    if (m.hasMatch()) {
        const int decimals = m.captured(1).isEmpty() ? 2 : m.captured(1).toInt();
        const QString fraction = decimals > 0 ? u'.' + QString(decimals, u'0') : QString();
        const QChar type = m.captured(2).at(0).toLower();
        if (type == u'd')
            return QStringLiteral("0");
        return (type == u'f' ? QStringLiteral("0") : QStringLiteral("#,##0")) + fraction;
    }
    // An empty result tells the caller to use the default cell format. Unmatched "%" styles and
    // masks without a 0 or # digit place end here; other masks are passed on unchanged.
    if (format.isEmpty() || format.startsWith(u'%') || !(format.contains(u'0') || format.contains(u'#')))
        return {};
    return format;
}

// A PDF written page by page into a temporary file beside the target;
// commit() gives it the target's name, and without commit nothing is left.
class PdfFile {
public:
    PdfFile(const QString& path, const QString& title) : path_(path), file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw ReportError(QStringLiteral("%1: %2").arg(path, file_.errorString()));
        writer_ = std::make_unique<PdfWriter>(file_, title);
    }

    void add(const PreparedReport& tables, const PreparedPage& page) { writer_->addPage(tables, page); }

    // finish() has to complete the document before file_.commit() closes the device and renames
    // it. The page count is tested again here because the overload that lays out while writing
    // cannot know beforehand whether there will be pages.
    void commit()
    {
        if (writer_->pageCount() == 0)
            throw ReportError(QStringLiteral("%1: the report has no pages").arg(path_));
        writer_->finish();
        if (!file_.commit())
            throw ReportError(QStringLiteral("%1: %2").arg(path_, file_.errorString()));
    }

private:
    QString path_;
    QSaveFile file_;
    // Declared after file_, so it is destroyed first, while the device it was built on still
    // exists.
    std::unique_ptr<PdfWriter> writer_;
};

} // namespace

bool exportPdf(const PreparedReport& report, const QString& path, const ExportProgress& progress)
{
    if (report.pages.empty())
        throw ReportError(QStringLiteral("%1: the report has no pages").arg(path));
    PdfFile pdf(path, report.name);
    for (int i = 0; i < report.pageCount(); ++i) {
        pdf.add(report, report.pages[size_t(i)]);
        // Progress gets page numbers from 1, after the page was added. A false answer leaves
        // before commit(), so the target is untouched, even when it comes on the last page.
        if (progress && !progress(i + 1, report.pageCount()))
            return false;
    }
    pdf.commit();
    return true;
}

bool exportPdf(const Report& report, const QString& path, const ExportProgress& progress)
{
    PdfFile pdf(path, report.layout().name);
    // Each page is written as layOut hands it over, with the tables its items refer to. The
    // callback's false answer goes back to layOut, and the file is committed only if layOut
    // reports a complete run.
    const bool complete = report.layOut([&](const PreparedReport& tables, const PreparedPage& page, int pageNo, int pageCount) {
        pdf.add(tables, page);
        return !progress || progress(pageNo, pageCount);
    });
    if (complete)
        pdf.commit();
    return complete;
}

void exportXlsx(const PreparedReport& report, const QString& path)
{
    // Columns: the distinct left edges of text items (to 1 mm); rows: the
    // distinct top edges of each page, pages one after another.
    std::set<long> lefts;
    // The edges of all pages are gathered before a cell is written, so that one column stands for
    // the same position on each page. Items that are not text are left out of the sheet.
    for (const PreparedPage& page : report.pages)
        for (const PreparedItem& item : page.items)
            if (item.isText())
                lefts.insert(std::lround(item.rect().left()));
    const std::vector<long> columns(lefts.begin(), lefts.end());
    // The search finds an exact entry, because the rounded edge of each text item was put into the
    // set above. With edges 10, 45 and 80, a left of 44.8 rounds to 45 and gives column 1.
    auto columnOf = [&](double left) {
        return int(std::lower_bound(columns.begin(), columns.end(), std::lround(left)) - columns.begin());
    };

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(file.constData());
    if (!workbook)
        throw ReportError(QStringLiteral("%1: cannot create the workbook").arg(path));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    // One format object is made for each distinct number format and shared by its cells. The
    // workbook owns these objects and frees them when it is closed.
    std::map<QString, lxw_format*> formats;
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    auto numberFormat = [&](const QString& format) -> lxw_format* {
        const QString f = spreadsheetFormat(format);
        if (f.isEmpty())
            return nullptr;
        auto it = formats.find(f);
        if (it == formats.end()) {
            lxw_format* x = workbook_add_format(workbook);
            format_set_num_format(x, f.toUtf8().constData());
            it = formats.emplace(f, x).first;
        }
        return it->second;
    };

    lxw_row_t row = 0;
    for (const PreparedPage& page : report.pages) {
        // The map's order gives the rows from top to bottom. Tops of 12.31 and 12.34 mm share the
        // key 123 and so one row, while 12.36 gets key 124 and the next row. Blank texts make no
        // row, though their left edges still count as columns.
        std::map<long, std::vector<const PreparedItem*>> lines; // top in 0.1 mm -> items
        for (const PreparedItem& item : page.items)
            if (item.isText() && !page.textOf(item).trimmed().isEmpty())
                lines[std::lround(item.rect().top() * 10)].push_back(&item);
        for (const auto& [top, items] : lines) {
            for (const PreparedItem* item : items) {
                const lxw_col_t col = lxw_col_t(columnOf(item->rect().left()));
                const ItemStyle& style = report.styleOf(*item);
                // Numbers are stored as numbers, not as their printed text, so that the sheet can
                // calculate with them. Bold is carried over for text cells only.
                if (item->hasNumber) {
                    worksheet_write_number(sheet, row, col, item->number, numberFormat(style.numberFormat));
                } else {
                    const QString text = page.plainText(*item);
                    const bool isBold = report.fonts[size_t(style.font)].bold;
                    worksheet_write_string(sheet, row, col, text.toUtf8().constData(), isBold ? bold : nullptr);
                }
            }
            ++row;
        }
    }
    // Column widths follow the gaps between left edges (about 2 mm per character).
    for (size_t i = 0; i < columns.size(); ++i) {
        // Edges at 10 and 45 give the first column 35 / 2 = 17.5 characters. The last column has
        // no right neighbour and counts as 30 mm, which gives 15. Columns closer than 4 mm are
        // held at 2 characters.
        const double widthMm = i + 1 < columns.size() ? double(columns[i + 1] - columns[i]) : 30.0;
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::max(2.0, widthMm / 2.0), nullptr);
    }
    // Closing is what writes the file, so write errors show up here. It also frees the workbook
    // with its sheet and formats, and none of them may be used afterwards.
    const lxw_error rc = workbook_close(workbook);
    if (rc != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("%1: cannot write the workbook: %2").arg(path, QString::fromLatin1(lxw_strerror(rc))));
}

void exportHtml(const PreparedReport& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // QString::number ignores the locale, so the decimal sign is the point that CSS needs.
    auto mm = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); };
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << report.name.toHtmlEscaped()
        << "</title>\n<style>body{background:#888;margin:0;padding:8px}"
           ".page{position:relative;background:#fff;margin:0 auto 8px auto;overflow:hidden}"
           ".page>*{position:absolute;box-sizing:border-box;margin:0}"
           ".t{overflow:hidden;padding:0.3mm 0.5mm;line-height:1.15}</style></head><body>\n";
    for (const PreparedPage& page : report.pages) {
        out << "<div class=\"page\" style=\"width:" << mm(page.size.width()) << ";height:" << mm(page.size.height()) << "\">\n";
        // Items are absolutely positioned without a z-index, so their order here decides which one
        // covers another.
        for (const PreparedItem& item : page.items) {
            const QRectF r = item.rect();
            const ItemStyle& itemStyle = report.styleOf(item);
            // name() gives #rrggbb, so an alpha part of the stored colour is dropped.
            const QString color = QColor::fromRgba(itemStyle.color).name();
            const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()));
            switch (item.kind) {
            case PreparedItem::Kind::Text:
            case PreparedItem::Kind::RichText: {
                const FontStyle& f = report.fonts[size_t(itemStyle.font)];
                QString style = box + QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                                          .arg(f.family, QString::number(f.size), color);
                if (f.bold) style += QStringLiteral("font-weight:bold;");
                if (f.italic) style += QStringLiteral("font-style:italic;");
                if (f.underline) style += QStringLiteral("text-decoration:underline;");
                if (itemStyle.hasBackground()) style += QStringLiteral("background:%1;").arg(QColor::fromRgba(itemStyle.background).name());
                if (itemStyle.flags & Qt::AlignRight) style += QStringLiteral("text-align:right;");
                else if (itemStyle.flags & Qt::AlignHCenter) style += QStringLiteral("text-align:center;");
                // Both modes keep spaces and line breaks; only pre-wrap also breaks lines at the
                // item's width.
                style += (itemStyle.flags & Qt::TextWordWrap) ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
                // Frames are black whatever the text colour. The border-box rule in the style
                // sheet keeps their width inside the item's size.
                const QString border = QStringLiteral("%1mm solid #000;").arg(itemStyle.pen);
                if (itemStyle.frame & FrameLeft) style += QStringLiteral("border-left:") + border;
                if (itemStyle.frame & FrameTop) style += QStringLiteral("border-top:") + border;
                if (itemStyle.frame & FrameRight) style += QStringLiteral("border-right:") + border;
                if (itemStyle.frame & FrameBottom) style += QStringLiteral("border-bottom:") + border;
                const QString text = page.textOf(item).toString();
                // Rich text is already markup and is written as it stands; plain text is escaped
                // so that < and & appear as characters.
                out << "<div class=\"t\" style=\"" << style << "\">"
                    << (item.kind == PreparedItem::Kind::RichText ? text : text.toHtmlEscaped()) << "</div>\n";
                break;
            }
            case PreparedItem::Kind::Line:
                // A line running left or up has a negative width or height, which CSS sizes cannot
                // express, so the box starts at the smaller corner and the ends are swapped inside
                // it. The extra 1 mm on each side keeps the stroke of a flat line from being cut
                // off. For left 50 and width -20 the box starts at 29 mm and is 22 wide, with x1 =
                // 21 and x2 = 1; one viewBox unit is one millimetre.
                out << "<svg style=\"left:" << mm(std::min(r.left(), r.right()) - 1) << ";top:" << mm(std::min(r.top(), r.bottom()) - 1)
                    << ";width:" << mm(std::abs(r.width()) + 2) << ";height:" << mm(std::abs(r.height()) + 2)
                    << "\" viewBox=\"0 0 " << std::abs(r.width()) + 2 << ' ' << std::abs(r.height()) + 2 << "\"><line x1=\""
                    << (r.width() < 0 ? -r.width() : 0) + 1 << "\" y1=\"" << (r.height() < 0 ? -r.height() : 0) + 1
                    << "\" x2=\"" << (r.width() < 0 ? 0 : r.width()) + 1 << "\" y2=\"" << (r.height() < 0 ? 0 : r.height()) + 1
                    << "\" stroke=\"" << color << "\" stroke-width=\"" << itemStyle.pen << "\"/></svg>\n";
                break;
            case PreparedItem::Kind::Rect:
                out << "<div style=\"" << box << "border:" << itemStyle.pen << "mm solid " << color << ';'
                    << (itemStyle.hasBackground() ? QStringLiteral("background:") + QColor::fromRgba(itemStyle.background).name() : QString())
                    << "\"></div>\n";
                break;
            case PreparedItem::Kind::Image: {
                // The picture is embedded as PNG data, so the page needs no files beside it; a
                // picture used by several items is written once for each.
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                report.images.at(item.ref).save(&buffer, "PNG");
                out << "<img style=\"" << box << ((itemStyle.flags & ImageKeepAspect) ? "object-fit:contain;object-position:left top;" : "")
                    << ((itemStyle.flags & ImageSharp) ? "image-rendering:pixelated;" : "") << "\" src=\"data:image/png;base64,"
                    << png.toBase64() << "\">\n";
                break;
            }
            }
        }
        out << "</div>\n";
    }
    out << "</body></html>\n";
    // The stream has its own buffer, which must reach the file before commit() closes it.
    out.flush();
    if (!file.commit())
        throw ReportError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

QStringList exportImages(const PreparedReport& report, const QString& path, const QString& format, double dpi)
{
    const QString suffix = format.toLower() == u"jpeg" ? QStringLiteral("jpg") : format.toLower();
    if (suffix != u"png" && suffix != u"jpg")
        throw ReportError(QStringLiteral("image format must be png or jpg, not %1").arg(format));
    const QFileInfo info(path);
    // The extension in path gives way to the one of the format. "out/list.pdf" as jpeg becomes
    // "out/list.jpg" for a single page, or "out/list_1.jpg", "out/list_2.jpg" and so on. Only the
    // last suffix is dropped, so "a.b.png" keeps "a.b".
    const QString base = info.path() + u'/' + info.completeBaseName();
    QStringList files;
    for (int i = 0; i < report.pageCount(); ++i) {
        const QString name = report.pageCount() == 1 ? base + u'.' + suffix
                                                     : QStringLiteral("%1_%2.%3").arg(base).arg(i + 1).arg(suffix);
        // -1 leaves PNG at its default setting, 90 is the JPEG quality. Pages saved before a
        // failure stay on disk.
        if (!pageImage(report, i, dpi).save(name, suffix == u"png" ? "PNG" : "JPG", suffix == u"png" ? -1 : 90))
            throw ReportError(QStringLiteral("%1: cannot write the image").arg(name));
        files.append(name);
    }
    return files;
}

void mailPdf(const PreparedReport& report, const QString& pdfPath, const MailHook& mail)
{
    // Tested before the export, so that no PDF is written when nothing can send it. A failed
    // export throws, and the hook is then not called.
    if (!mail)
        throw ReportError(QStringLiteral("no mail service is set up"));
    exportPdf(report, pdfPath);
    mail(pdfPath);
}

void printTo(QPrinter& printer, const PreparedReport& report)
{
    if (report.pages.empty())
        return;
    int from = 1, to = report.pageCount();
    // The range counts from 1, and an end of 0 means up to the last page. With 10 pages, 3 to 0
    // and 3 to 25 both print pages 3 to 10.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // Full page puts the origin at the corner of the paper instead of the printable area, to suit
    // item positions measured from the page's edge. The first page's size has to be set before the
    // painter begins.
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(report.pages[size_t(from - 1)]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("cannot start printing on %1").arg(printer.printerName()));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            // A new size takes effect with the next newPage(), so this order lets pages of
            // different sizes follow each other in one job.
            printer.setPageSize(pageSizeOf(report.pages[size_t(i - 1)]));
            printer.newPage();
        }
        renderPage(painter, report, i - 1);
    }
    painter.end();
}

namespace {
// Null means real printing; otherwise it points into a living ScopedPrintSink, whose destructor
// resets it.
const ScopedPrintSink::Sink* g_printSink = nullptr;
}

ScopedPrintSink::ScopedPrintSink(Sink sink) : m_sink(std::move(sink)) { g_printSink = &m_sink; }

ScopedPrintSink::~ScopedPrintSink() { g_printSink = nullptr; }

bool printReport(const PreparedReport& report, bool showDialog, QWidget* parent)
{
    // A sink takes the report before a printer or dialog is created, and the call counts as
    // printed.
    if (g_printSink) {
        (*g_printSink)(report);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (showDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, std::max(1, report.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // A report without pages prints nothing here and still returns true.
    printTo(printer, report);
    return true;
}

} // namespace kovra::report
