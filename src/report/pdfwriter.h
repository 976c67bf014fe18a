#pragma once
#include "report/prepared.h"

#include <QString>
#include <memory>

class QIODevice;

namespace kovra::report {

// Writes prepared pages as a PDF, one page at a time, straight from the
// display list: each text item's runs are placed whole (one text-show per
// run, laid out as the preview lays them out), frames, lines and rectangles
// are paths, and images are written once per file however often they recur.
// Fonts go in at the end as TrueType subsets that keep the glyph ids, with
// widths and a map back to Unicode so that the text can be copied and
// searched. Page content is compressed as it is written; what the writer
// keeps between pages is the object offsets, the fonts' used glyphs and a
// bounded cache of laid-out texts, so memory does not grow with the pages.
//
// Throws ReportError when the device does not take the bytes.
class PdfWriter {
public:
    PdfWriter(QIODevice& out, const QString& title);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // `tables` gives the page's fonts, styles and images.
    void addPage(const PreparedReport& tables, const PreparedPage& page);
    int pageCount() const;
    // Fonts, page tree, document information and cross-reference table.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kovra::report
