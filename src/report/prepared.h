#pragma once
#include "report/layout.h"

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <cmath>
#include <vector>

namespace kovra::report {

// The filled report as a display list: what each page shows and where, in
// millimetres from the page's top-left corner. Every output (preview,
// printer, PDF, images, HTML, spreadsheet) draws from this.
//
// A report can run to thousands of pages, so an item is kept small: how it
// looks is an index into the report's style table, its text lives in one
// string per page, and images sit once in the report's image table.

// Flags of image items.
enum ImageFlag : int { ImageKeepAspect = 1, ImageSharp = 2 };

// How items look; items that look alike share one entry.
struct ItemStyle {
    int font = 0;             // index into PreparedReport::fonts
    int flags = 0;            // text: Qt alignment and word wrap; image: ImageFlag bits
    unsigned frame = 0;       // FrameSide bits for text
    double pen = 0.2;         // mm
    QRgb color = 0xff000000;
    QRgb background = 0;      // alpha 0: none
    QString numberFormat;     // the object's format, for spreadsheets
    bool operator==(const ItemStyle&) const = default;
    bool hasBackground() const { return qAlpha(background) != 0; }
};

struct PreparedItem {
    enum class Kind : unsigned char { Text, RichText, Line, Rect, Image };
    float x = 0, y = 0, width = 0, height = 0; // for lines: from (x, y) to (x + width, y + height)
    double number = 0;
    quint32 ref = 0;          // text: start in PreparedPage::text; image: index into PreparedReport::images
    quint32 length = 0;       // text length
    quint32 style = 0;        // index into PreparedReport::styles
    Kind kind = Kind::Text;
    bool hasNumber = false;   // the text is one number; kept for spreadsheets

    // Back to the layout's decimals (to 0.1 micrometre), so that outputs write
    // 12.3 and not 12.300000190734863.
    QRectF rect() const { return QRectF(mm(x), mm(y), mm(width), mm(height)); }
    static double mm(float v) { return std::round(double(v) * 1e4) / 1e4; }
    bool isText() const { return kind == Kind::Text || kind == Kind::RichText; }
};

struct PreparedPage {
    QSizeF size; // mm
    QString text; // the text of all items, one after another
    std::vector<PreparedItem> items;

    // Plain text, or markup for rich text.
    QStringView textOf(const PreparedItem& item) const { return QStringView(text).mid(item.ref, item.length); }
    // The text without rich-text markup.
    QString plainText(const PreparedItem& item) const;
};

struct PreparedReport {
    QString name;  // the layout's name (file name of a layout file)
    QString title; // the layout's heading as printed; empty when it has none
    // What a window showing the report is called: its title, else its name.
    QString caption() const { return title.isEmpty() ? name : title; }
    std::vector<FontStyle> fonts;
    std::vector<ItemStyle> styles;
    std::vector<QImage> images;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    const ItemStyle& styleOf(const PreparedItem& item) const { return styles[item.style]; }
    // All text of a page in reading order (top to bottom, left to right),
    // one line per text item; rich text loses its markup.
    QStringList pageText(int page) const;
    // Text items whose text contains the given text, in reading order.
    std::vector<const PreparedItem*> find(int page, const QString& text) const;
};

} // namespace kovra::report
