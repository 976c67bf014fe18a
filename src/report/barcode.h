#pragma once
#include <QImage>
#include <QString>

namespace kovra::report {

// Draws a barcode through libzint. symbology: code128, code93, ean13,
// gs1-128 (data with application identifiers in brackets, "[01]...").
// On bad data the image is null and error says why.
QImage renderBarcode(const QString& symbology, const QString& data, bool showText, QString* error = nullptr);

} // namespace kovra::report
