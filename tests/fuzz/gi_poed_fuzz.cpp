// The detail file of the annual return read back: any bytes give either
// every line of the code, each with its embg and name as the columns hold
// them, or a FileError; never a partial result.

#include "fuzz.h"

#include "core/errors.h"
#include "payrollreports/detailfile.h"

using namespace kovra::payrollreports;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kovra::fuzz::bytes(data, size);
    try {
        const QList<DetailLine> lines = readDetailFile(bytes, QStringLiteral("01"), QStringLiteral("gi_poed.txt"));
        FUZZ_CHECK(lines.size() <= bytes.count('\n') + 1);
        for (const DetailLine& l : lines) {
            FUZZ_CHECK(l.embg.size() <= 13);
            FUZZ_CHECK(l.imeprez.size() <= 40);
        }
    } catch (const kovra::core::KovraError&) {
    }
    return 0;
}
