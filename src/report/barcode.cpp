/*
 * Turns a symbology name and a text into a picture: the name picks a zint type, zint encodes and
 * draws the data in memory, and the pixels are copied into a QImage that no longer depends on the
 * zint symbol. Each failure path returns a null image and fills error if the caller passed one.
 */
#include "report/barcode.h"

#include <zint.h>

namespace kovra::report {

QImage renderBarcode(const QString& symbology, const QString& data, bool showText, QString* error)
{
    int type = 0;
    if (symbology == u"code128") type = BARCODE_CODE128;
    else if (symbology == u"code128b") type = BARCODE_CODE128B;   // set B throughout
    else if (symbology == u"code93") type = BARCODE_CODE93;
    else if (symbology == u"ean13") type = BARCODE_EANX;
    else if (symbology == u"gs1-128") type = BARCODE_GS1_128;
    if (type == 0) {
        if (error)
            *error = QStringLiteral("unknown barcode type %1").arg(symbology);
        return {};
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = type;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    symbol->scale = 1;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              int(bytes.size()), 0);
    // Warnings have codes below ZINT_ERROR, so a symbol that zint only warns about is still drawn.
    if (rc >= ZINT_ERROR || !symbol->bitmap) {
        if (error)
            *error = QString::fromLatin1(symbol->errtxt);
        return {};
    }
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB32);
    const unsigned char* p = symbol->bitmap;
    // The bitmap is packed RGB, three bytes a pixel without row padding, so p runs on across rows.
    for (int y = 0; y < symbol->bitmap_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < symbol->bitmap_width; ++x, p += 3)
            line[x] = qRgb(p[0], p[1], p[2]);
    }
    return image;
}

} // namespace kovra::report
