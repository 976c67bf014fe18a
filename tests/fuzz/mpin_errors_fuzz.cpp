// The tax office's error report and the return file it points into: any
// pasted text gives locations with a 13-digit number or a line above 0; any
// file and line number either shows that line (its employee and period block
// from the file) or nothing, never past the file.

#include "fuzz.h"

#include "payroll/mpin_errors.h"

using namespace kovra::payroll;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = kovra::fuzz::text(data, size);
    for (const MpinErrorLocation& l : parseMpinErrors(text)) {
        FUZZ_CHECK((l.linija > 0) != !l.emb.isEmpty());
        FUZZ_CHECK(l.emb.isEmpty() || l.emb.size() == 13);
    }
    const QStringList lines = text.split(u'\n');
    for (int n : {-1, 0, 1, 2, int(lines.size()) / 2, int(lines.size()) - 1, int(lines.size())}) {
        const auto v = mpinLine(lines, n);
        FUZZ_CHECK(v.has_value() == (n > 0 && n < lines.size()));
        if (v) {
            FUZZ_CHECK(v->value == mpinValue(lines[n]));
            FUZZ_CHECK(v->period.size() < size_t(lines.size()));
        }
    }
    const int hit = findMpinLine(lines, text.left(3));
    FUZZ_CHECK(hit < lines.size());
    FUZZ_CHECK(hit < 0 || lines[hit].contains(text.left(3)));
    return 0;
}
