/*
 * Measures text and paints prepared pages, sharing fonts, paddings and rich text setup between the
 * two so that a height found during layout still fits when the page is drawn. textHeight works on
 * a fixed measuring image and returns millimetres; renderPage multiplies stored millimetres by the
 * pixels per millimetre of the painter's device. Items are painted in stored order, so later ones
 * cover earlier ones. pageImage wraps renderPage to give a bitmap.
 */
#include "report/render.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextDocument>

namespace kovra::report {

// The image is built on the first call and lives until the program ends, so the returned pointer
// stays valid. Only its resolution matters here, not its single pixel.
QPaintDevice* measureDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(int(kMeasureDpi / 0.0254));
        return image;
    }();
    return &device;
}

// Device, margin, font and text option are set before the markup so that it is laid out with them;
// the width comes last and wraps the result. Qt's default document margin would otherwise add to
// the measured height.
void setupRichText(QTextDocument& doc, const QString& markup, const QFont& font, double widthPx, int flags, QPaintDevice* device)
{
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font);
    QTextOption option;
    option.setAlignment(Qt::Alignment(flags) & Qt::AlignHorizontal_Mask);
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    doc.setHtml(markup);
    doc.setTextWidth(widthPx);
}

namespace {

double pxPerMm(const QPaintDevice* device) { return device->logicalDpiX() / 25.4; }

// The item's text without a copy; valid while the page lives.
QString itemText(const PreparedPage& page, const PreparedItem& item)
{
    const QStringView text = page.textOf(item);
    return QString::fromRawData(text.data(), text.size());
}

} // namespace

QFont qtFont(const FontStyle& style)
{
    QFont font(style.family);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Unhinted outline glyphs scale evenly with resolution, which keeps widths measured at 720 dpi
    // close to those on a coarser device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

double textHeight(const QString& text, const FontStyle& style, double widthMm, int flags, bool rich)
{
    QPaintDevice* device = measureDevice();
    const double scale = kMeasureDpi / 25.4;
    // A 40 mm frame leaves 39 mm for text, about 1105.5 px. The lower bound of one pixel covers
    // frames narrower than their padding.
    const double widthPx = std::max(1.0, (widthMm - 2 * kTextPaddingX) * scale);
    const QFont font(qtFont(style), device);
    double heightPx = 0;
    if (rich) {
        QTextDocument doc;
        setupRichText(doc, text, font, widthPx, flags, device);
        heightPx = doc.size().height();
    } else {
        const QFontMetricsF metrics(font, device);
        // An empty text is measured as a space, so it still takes the height of one line. The very
        // tall rectangle leaves the height unrestricted.
        heightPx = metrics.boundingRect(QRectF(0, 0, widthPx, 1e7), flags, text.isEmpty() ? QStringLiteral(" ") : text).height();
    }
    return heightPx / scale + 2 * kTextPaddingY;
}

void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex)
{
    renderPage(painter, report, report.pages.at(size_t(pageIndex)));
}

void renderPage(QPainter& painter, const PreparedReport& report, const PreparedPage& page)
{
    QPaintDevice* device = painter.device();
    const double s = pxPerMm(device);
    auto px = [s](const QRectF& r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };
    // Built in the order of report.fonts, so that style.font can index this vector directly.
    std::vector<QFont> fonts;
    fonts.reserve(report.fonts.size());
    for (const FontStyle& style : report.fonts)
        fonts.emplace_back(qtFont(style), device);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem& item : page.items) {
        const QRectF r = px(item.rect());
        const ItemStyle& style = report.styleOf(item);
        const QColor color = QColor::fromRgba(style.color);
        switch (item.kind) {
        case PreparedItem::Kind::Text:
        case PreparedItem::Kind::RichText: {
            if (style.hasBackground())
                painter.fillRect(r, QColor::fromRgba(style.background));
            const QRectF inner = r.adjusted(kTextPaddingX * s, kTextPaddingY * s, -kTextPaddingX * s, -kTextPaddingY * s);
            const QFont& font = fonts.at(size_t(style.font));
            if (item.kind == PreparedItem::Kind::Text) {
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(inner, style.flags, itemText(page, item));
            } else {
                QTextDocument doc;
                setupRichText(doc, itemText(page, item), font, inner.width(), style.flags, device);
                painter.save();
                painter.translate(inner.topLeft());
                QAbstractTextDocumentLayout::PaintContext context;
                // Text without a colour of its own in the markup takes the palette's text colour.
                context.palette.setColor(QPalette::Text, color);
                // In document coordinates, because the painter has just been moved to the inner
                // corner.
                context.clip = QRectF(0, 0, inner.width(), inner.height());
                doc.documentLayout()->draw(&painter, context);
                painter.restore();
            }
            if (style.frame) {
                QPen pen(Qt::black, style.pen * s);
                // Square caps reach half a pen width past each end, which closes the corners where
                // two sides meet.
                pen.setCapStyle(Qt::SquareCap);
                painter.setPen(pen);
                // One stroke for all sides: a PDF page gets one path per frame, not four.
                QLineF sides[4];
                int n = 0;
                if (style.frame & FrameLeft) sides[n++] = QLineF(r.topLeft(), r.bottomLeft());
                if (style.frame & FrameTop) sides[n++] = QLineF(r.topLeft(), r.topRight());
                if (style.frame & FrameRight) sides[n++] = QLineF(r.topRight(), r.bottomRight());
                if (style.frame & FrameBottom) sides[n++] = QLineF(r.bottomLeft(), r.bottomRight());
                painter.drawLines(sides, n);
            }
            break;
        }
        case PreparedItem::Kind::Line:
            painter.setPen(QPen(color, style.pen * s));
            // A height of zero gives a horizontal rule, a width of zero a vertical one; otherwise
            // the line is a diagonal.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case PreparedItem::Kind::Rect:
            painter.setPen(QPen(color, style.pen * s));
            painter.setBrush(style.hasBackground() ? QBrush(QColor::fromRgba(style.background)) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            painter.setBrush(Qt::NoBrush);
            break;
        case PreparedItem::Kind::Image: {
            const QImage& image = report.images.at(item.ref);
            QRectF target = r;
            if (style.flags & ImageKeepAspect) {
                // A 200 x 100 pixel image in a 50 x 50 mm frame is drawn 50 x 25 mm, held to the
                // top-left corner.
                QSizeF size = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.topLeft(), size);
            }
            // Barcodes must keep sharp module edges.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !(style.flags & ImageSharp));
            painter.drawImage(target, image);
            break;
        }
        }
    }
    painter.restore();
}

QImage pageImage(const PreparedReport& report, int page, double dpi)
{
    const QSizeF size = report.pages.at(size_t(page)).size;
    // Adding 0.5 rounds to the nearest pixel: 210 mm at 96 dpi is 793.7, so the image is 794 wide.
    QImage image(int(size.width() / 25.4 * dpi + 0.5), int(size.height() / 25.4 * dpi + 0.5), QImage::Format_RGB32);
    // The resolution must be set before painting, since renderPage takes its scale from the
    // device.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    // A new QImage holds undefined pixels, and a page draws no background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, report, page);
    return image;
}

} // namespace kovra::report
