#pragma once
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace kovra::report {

// Layout model. All lengths are millimetres; object positions are relative
// to the top-left corner of their band's printable area.

struct FontStyle {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontStyle&) const = default;
};

enum FrameSide : unsigned { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// A colour, font or visibility change applied when its condition holds;
// the first matching highlight wins.
struct Highlight {
    QString condition;
    QColor color;
    QColor background;
    bool bold = false;
};

struct ReportObject {
    enum class Kind { Text, Line, Rect, Picture, Barcode };
    Kind kind = Kind::Text;
    QString name;
    QRectF rect;              // mm within the band
    QString text;             // text template, barcode data template
    QString hideIf;           // expression; the object is skipped when true
    bool visible = true;

    // Text
    FontStyle font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool autoHeight = false;  // grow downwards to fit the text
    bool stretchToBand = false; // take the band's final height (table cells)
    bool rich = false;        // <b>, <i>, <u>, <sub>, <sup>, <br>
    QString format;           // number mask, "%2.2n" style, or date format
    unsigned frame = 0;       // FrameSide bits
    double frameWidth = 0.2;  // mm; also the pen of lines and rectangles
    QColor color = Qt::black;
    QColor background;        // invalid = transparent
    std::vector<Highlight> highlights;

    // Picture: a file path template or a field expression giving a path or image bytes
    QString file;
    QString field;
    bool keepAspect = true;

    // Barcode
    QString symbology;        // code128, code93, ean13, gs1-128
    bool showText = true;
};

struct Band {
    enum class Kind {
        Title, PageHeader, ColumnHeader, Data, Detail, DataFooter, GroupHeader, GroupFooter,
        Summary, PageFooter, Child
    };
    Kind kind = Kind::Data;
    QString name;
    double height = 5;
    QString hideIf;
    bool visible = true;
    bool keepTogether = false;      // data: keep the row with its children and details
    bool printOnFirstPage = true;   // page header and footer
    std::vector<ReportObject> objects;
    std::vector<Band> children;     // child bands printed right after this one
};

struct Group {
    QString name;
    QString condition;    // expression; a new group starts when its value changes
    bool newPage = false; // start every group but the first on a new page
    bool keepTogether = false;
    bool repeatHeader = false; // print the header again at the top of a new page
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
};

struct DataSection;

// Detail rows of a second dataset printed under each master row; the rows
// whose detailKey equals the master's masterKey belong to it.
struct DetailSection {
    QString dataset;
    QString masterKey;
    QString detailKey;
    Band band;
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
};

struct DataSection {
    QString name;
    QString dataset;
    bool newPage = false;   // start the section on a new page
    // Rows laid side by side (label sheets): `columns` rows across, each
    // `columnWidth` mm from the one before (0: the content width shared out),
    // then the next line of rows. Such a section has no groups, details or
    // child bands.
    int columns = 1;
    double columnWidth = 0;
    std::vector<Group> groups; // outermost first
    Band band;
    std::vector<DetailSection> details;
    std::unique_ptr<Band> footer;
};

struct PageSetup {
    QSizeF size {210, 297};
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QSizeF pageSize() const { return landscape ? size.transposed() : size; }
    double contentWidth() const { return pageSize().width() - marginLeft - marginRight; }
};

struct Layout {
    QString name;
    PageSetup page;
    std::unique_ptr<Band> title;
    std::unique_ptr<Band> pageHeader;
    std::unique_ptr<Band> columnHeader;
    std::vector<DataSection> sections;
    std::unique_ptr<Band> summary;
    std::unique_ptr<Band> pageFooter;

    // Reads the XML layout format (docs/reports.md). Throws ReportError
    // naming the file and line of the first problem.
    static Layout fromXml(const QByteArray& xml, const QString& fileName = {});
    static Layout load(const QString& path);
    // Path of a layout file under the layouts folder, e.g. "ledger/frxRA5.xml":
    // the setting `reports.dir`, else the layouts this program was built with.
    static QString filePath(const QString& relative);
    // The report's own heading: the title band's fixed text named "Naslov"
    // (layout files) or "ListTitle" (the list-report builder); null when the
    // layout has none.
    const ReportObject* heading() const;
    QString baseDir; // folder of the layout file; relative picture paths start here
};

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kovra::report
