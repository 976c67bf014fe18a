/*
 * Converts text between QString and byte strings in UTF-8, CP1251 or CP866 through iconv, with
 * UTF-8 as the form on the QString side. Iconv::run() converts until the input ends or a character
 * stops it, leaving the input pointer at that spot. toCodepage() and fromCodepage() then either
 * throw an EncodingError naming the place or, when lossy, put in a substitute, step over the input
 * and call run() again.
 */
#include "core/codepage.h"

#include "core/errors.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace kovra::core {

namespace {

class Iconv
{
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        // iconv_open reports failure as -1, not null. Throwing here means the destructor does not
        // run, so iconv_close never sees the bad handle.
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw EncodingError(QStringLiteral("Conversion from %1 to %2 is not available")
                                    .arg(QLatin1String(from), QLatin1String(to)));
    }
    ~Iconv() { iconv_close(handle_); }
    // A copy would close the same handle twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts as much as possible; returns errno of the stop or 0 when done.
    int run(const char*& in, size_t& inLeft, QByteArray& out)
    {
        char buf[4096];
        while (inLeft > 0) {
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            const size_t rc = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
            // Appended before the result is looked at, so what was converted ahead of a bad
            // character is kept. E2BIG only means that buf is full, and the loop goes on with an
            // empty one.
            out.append(buf, qsizetype(outPtr - buf));
            if (rc == size_t(-1) && errno != E2BIG)
                return errno;
        }
        return 0;
    }

private:
    iconv_t handle_;
};

const char* iconvName(Codepage codepage)
{
    switch (codepage) {
    case Codepage::Utf8: return "UTF-8";
    case Codepage::Cp1251: return "CP1251";
    case Codepage::Cp866: return "CP866";
    }
    return "UTF-8";
}

// Length of the UTF-8 sequence starting with this byte (1 for stray bytes).
size_t sequenceLength(unsigned char lead)
{
    // Tested from the highest down, since a lead byte of 0xF0 or more would pass the lower limits
    // as well.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// `offset` has to lie inside `bytes`. The cast to unsigned char keeps a byte such as 0xD0 from
// being widened as a negative number.
EncodingError invalidByte(const QByteArray& bytes, qsizetype offset, Codepage codepage)
{
    return EncodingError(QStringLiteral("Byte 0x%1 at offset %2 is not valid in code page %3")
                             .arg(uint(static_cast<unsigned char>(bytes.at(offset))), 2, 16, QLatin1Char('0'))
                             .arg(offset)
                             .arg(QLatin1String(iconvName(codepage))));
}

// Offset of the first byte that does not begin a valid UTF-8 sequence (as
// Qt reads UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF), or -1.
qsizetype firstInvalidUtf8(const QByteArray& utf8)
{
    for (qsizetype i = 0; i < utf8.size();) {
        const auto length = qsizetype(sequenceLength(static_cast<unsigned char>(utf8.at(i))));
        // The length is checked first because sliced() must stay in range. A sequence cut off at
        // the end is reported at its lead byte: "A" followed by a lone 0xD0 gives 1.
        if (i + length > utf8.size() || !QByteArrayView(utf8).sliced(i, length).isValidUtf8())
            return i;
        i += length;
    }
    return -1;
}

} // namespace

QString codepageName(Codepage codepage)
{
    return QLatin1String(iconvName(codepage));
}

QByteArray toCodepage(const QString& text, Codepage codepage, bool lossy)
{
    const QByteArray utf8 = text.toUtf8();
    if (codepage == Codepage::Utf8)
        return utf8;
    Iconv cd(iconvName(codepage), "UTF-8");
    const char* in = utf8.constData();
    size_t inLeft = size_t(utf8.size());
    QByteArray out;
    while (true) {
        const int err = cd.run(in, inLeft, out);
        if (err == 0)
            break;
        // The whole sequence is skipped, so a character costs one '?': the euro sign, three bytes
        // in UTF-8, is a single '?' in CP866. The min keeps inLeft from wrapping below zero.
        const size_t len = std::min(sequenceLength(static_cast<unsigned char>(*in)), inLeft);
        if (!lossy) {
            const QString bad = QString::fromUtf8(in, qsizetype(len));
            const char32_t code = bad.isEmpty() ? 0 : bad.toUcs4().value(0);
            throw EncodingError(QStringLiteral("Character '%1' (U+%2) cannot be written in code page %3")
                                    .arg(bad,
                                         QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'),
                                         codepageName(codepage)));
        }
        out += '?';
        in += len;
        inLeft -= len;
    }
    return out;
}

QString fromCodepage(const QByteArray& bytes, Codepage codepage, bool lossy)
{
    // iconv lets 5- and 6-byte sequences through, which would come out as U+FFFD.
    if (codepage == Codepage::Utf8 && !lossy) {
        const qsizetype bad = firstInvalidUtf8(bytes);
        if (bad >= 0)
            throw invalidByte(bytes, bad, codepage);
    }
    Iconv cd("UTF-8", iconvName(codepage));
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    QByteArray out;
    while (true) {
        const int err = cd.run(in, inLeft, out);
        if (err == 0)
            break;
        // run() leaves `in` at the first byte it could not convert, so the distance from the start
        // is the offset to report.
        if (!lossy)
            throw invalidByte(bytes, in - bytes.constData(), codepage);
        // An incomplete sequence at the end (EINVAL) takes the rest with it.
        const size_t skip = err == EINVAL ? inLeft : 1;
        // These are the UTF-8 bytes of U+FFFD, as `out` is UTF-8. Outside the EINVAL case one byte
        // is skipped per mark, so 0xD0 followed by "A" gives U+FFFD and then "A".
        out += "\xEF\xBF\xBD";
        in += skip;
        inLeft -= skip;
    }
    return QString::fromUtf8(out);
}

} // namespace kovra::core
