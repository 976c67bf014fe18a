// Code-page text: bytes either read in a code page or are refused with an
// EncodingError; what reads writes back to the same bytes; a lossy read never
// fails and matches the strict one where that succeeds.

#include "fuzz.h"

#include "core/codepage.h"
#include "core/errors.h"

using namespace kovra::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kovra::fuzz::bytes(data, size);
    for (Codepage cp : {Codepage::Utf8, Codepage::Cp1251, Codepage::Cp866}) {
        const QString lossy = fromCodepage(bytes, cp, true);
        try {
            const QString text = fromCodepage(bytes, cp);
            FUZZ_CHECK(text == lossy);
            // A UTF-8 byte order mark in front is no part of the text.
            const bool bom = cp == Codepage::Utf8 && bytes.startsWith("\xEF\xBB\xBF");
            FUZZ_CHECK(toCodepage(text, cp) == (bom ? bytes.mid(3) : bytes));
        } catch (const EncodingError&) {
            FUZZ_CHECK(lossy.contains(QChar::ReplacementCharacter));
        }
        // Any text: written, or refused naming the character; lossy never refuses.
        const QString any = QString::fromUtf8(bytes);
        const QByteArray written = toCodepage(any, cp, true);
        try {
            FUZZ_CHECK(toCodepage(any, cp) == written);
        } catch (const EncodingError&) {
            FUZZ_CHECK(written.contains('?'));
        }
    }
    return 0;
}
