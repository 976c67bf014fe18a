// The delimited and fixed-width text readers. The input's first byte picks
// the format (delimiter, code page, quoting, field count), the rest is the
// file. A read gives every record or a FileError; records read back from
// what the writer makes of them are the same records.

#include "fuzz.h"

#include "core/errors.h"
#include "office/textfiles.h"

using namespace kovra;
using namespace kovra::office;

namespace {

const core::Codepage kCodepages[] = {core::Codepage::Cp1251, core::Codepage::Utf8, core::Codepage::Cp866};

void checkDelimited(const QByteArray& file, quint8 options)
{
    DelimitedFormat format;
    const char delimiters[] = {';', ',', '\t', '|'};
    format.delimiter = QLatin1Char(delimiters[options & 3]);
    format.codepage = kCodepages[((options >> 2) & 3) % 3];
    format.quoting = options & 16;
    format.fieldCount = (options >> 5) & 3;
    QList<QStringList> records;
    try {
        records = readDelimited(file, format, QStringLiteral("fuzz.csv"));
    } catch (const core::FileError&) {
        return;
    }
    for (const QStringList& record : records) {
        FUZZ_CHECK(!record.isEmpty());
        if (format.fieldCount > 0)
            FUZZ_CHECK(record.size() == format.fieldCount);
    }
    // A leading U+FEFF would be written as a byte order mark, which the
    // reader skips.
    if (!records.isEmpty() && records.first().first().startsWith(QChar(0xFEFF)))
        return;
    DelimitedWriter writer(format);
    try {
        for (const QStringList& record : records)
            writer.writeRecord(record);
    } catch (const core::KovraError&) {
        return;   // control characters, or a separator the format cannot quote
    }
    FUZZ_CHECK(readDelimited(writer.bytes(), format, QStringLiteral("fuzz.csv")) == records);
}

void checkFixedWidth(const QByteArray& file, quint8 options)
{
    FixedWidthFormat format;
    format.codepage = kCodepages[(options & 3) % 3];
    format.fields = {{QStringLiteral("sifra"), 1 + ((options >> 2) & 7), FixedField::Align::Right, QLatin1Char('0')},
                     {QStringLiteral("naziv"), 1 + ((options >> 5) & 7), FixedField::Align::Left, QLatin1Char(' ')},
                     {QStringLiteral("iznos"), 3, FixedField::Align::Left, QLatin1Char('*')}};
    try {
        for (const QStringList& record : readFixedWidth(file, format, QStringLiteral("fuzz.txt")))
            FUZZ_CHECK(record.size() == format.fields.size());
    } catch (const core::FileError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray file = kovra::fuzz::bytes(data + 1, size - 1);
    checkDelimited(file, data[0]);
    checkFixedWidth(file, data[0]);
    return 0;
}
