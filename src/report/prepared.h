#pragma once
#include "report/layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace kovra::report {

// The filled report as a display list: what each page shows and where, in
// millimetres from the page's top-left corner. Every output (preview,
// printer, PDF, images, HTML, spreadsheet) draws from this.
// Flags of image items.
enum ImageFlag : int { ImageKeepAspect = 1, ImageSharp = 2 };

struct PreparedItem {
    enum class Kind : unsigned char { Text, RichText, Line, Rect, Image };
    Kind kind = Kind::Text;
    unsigned char frame = 0;      // FrameSide bits for text
    bool hasNumber = false;       // the text is one number; kept for spreadsheets
    int font = 0;                 // index into PreparedReport::fonts
    int flags = 0;                // text: Qt alignment and word wrap; image: ImageFlag bits
    QRectF rect;                  // for lines: from topLeft to bottomRight
    QString text;                 // plain text, or markup for RichText
    double number = 0;
    double pen = 0.2;             // mm
    QColor color;
    QColor background;
    QImage image;
    QString numberFormat;         // the object's format, for spreadsheets
};

// The text of a text item without rich-text markup.
QString plainText(const PreparedItem& item);

struct PreparedPage {
    QSizeF size; // mm
    std::vector<PreparedItem> items;
};

struct PreparedReport {
    QString name;
    std::vector<FontSpec> fonts;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    // All text of a page in reading order (top to bottom, left to right),
    // one line per text item; rich text loses its markup.
    QStringList pageText(int page) const;
    // Text items whose text contains the given text, in reading order.
    std::vector<const PreparedItem*> find(int page, const QString& text) const;
};

} // namespace kovra::report
