#pragma once
#include "report/prepared.h"

#include <QFont>
#include <QImage>
#include <QPainter>

class QTextDocument;

namespace kovra::report {

// Space between a text frame and its text, in millimetres.
constexpr double kTextPaddingX = 0.5;
constexpr double kTextPaddingY = 0.3;

// Texts are measured and laid out for every output at this resolution, so
// that line breaks and page breaks do not depend on the output.
constexpr double kMeasureDpi = 720;
QPaintDevice* measureDevice();

QFont qtFont(const FontStyle& style);
// Rich text goes through a text document laid out for the target device.
void setupRichText(QTextDocument& doc, const QString& markup, const QFont& font, double widthPx, int flags, QPaintDevice* device);
// Height in millimetres that the text needs inside the given width,
// padding included; measured at a fixed resolution so that every output
// breaks pages the same way.
double textHeight(const QString& text, const FontStyle& font, double widthMm, int flags, bool rich);

// Draws one page with the painter's device resolution; the painter's origin
// is the page's top-left corner.
void renderPage(QPainter& painter, const PreparedReport& report, int page);
// The same for a page held apart from the report (Report::layOut): `tables`
// gives its fonts, styles and images.
void renderPage(QPainter& painter, const PreparedReport& tables, const PreparedPage& page);
QImage pageImage(const PreparedReport& report, int page, double dpi);

} // namespace kovra::report
