// The .xlsx reader on arbitrary XML parts. The input holds the parts split
// by NUL bytes, in this order: the worksheet, the shared strings, the styles,
// the workbook and the workbook's relationships; a part not given is the one
// of a minimal workbook (shared strings and styles: none). The parts are
// zipped without compression (deflating would cost more than reading), so
// the fuzzer works on the XML rather than on the container.

#include "sheet_check.h"

#include <QFile>

#include <zip.h>

namespace {

const char* const kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* const kRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""
    " Target=\"worksheets/sheet1.xml\"/></Relationships>";

void writeStored(const QString& path, const QList<std::pair<const char*, QByteArray>>& parts)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    FUZZ_CHECK(zip);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) : -1;
        FUZZ_CHECK(index >= 0);
        FUZZ_CHECK(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0);
    }
    FUZZ_CHECK(zip_close(zip) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> given = kovra::fuzz::bytes(data, size).split('\0');
    QList<std::pair<const char*, QByteArray>> parts{{"xl/worksheets/sheet1.xml", given.value(0)}};
    if (given.size() > 1)
        parts.append({"xl/sharedStrings.xml", given.at(1)});
    if (given.size() > 2)
        parts.append({"xl/styles.xml", given.at(2)});
    parts.append({"xl/workbook.xml", given.size() > 3 ? given.at(3) : QByteArray(kWorkbook)});
    parts.append({"xl/_rels/workbook.xml.rels", given.size() > 4 ? given.at(4) : QByteArray(kRelationships)});
    const QString path = kovra::fuzz::inputFile({}, QStringLiteral(".xlsx"));
    writeStored(path, parts);
    kovra::fuzz::readSheets(path);
    return 0;
}
