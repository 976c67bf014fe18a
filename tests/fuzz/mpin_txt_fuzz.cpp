// The monthly return read back: any bytes either give a file whose month,
// obligation and employee lines are as the reader promises, or are refused
// with a message naming the file; the list of current files keeps one name
// per return and never adds one.

#include "fuzz.h"

#include "payroll/mpin_txt_read.h"

using namespace kovra::payroll;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kovra::fuzz::bytes(data, size);
    try {
        const MpinFile f = readMpinFile(bytes, QStringLiteral("fuzz.txt"));
        FUZZ_CHECK(f.mes.size() == 2 && f.mes.toInt() >= 1 && f.mes.toInt() <= 12);
        FUZZ_CHECK(f.obligation.size() == 3);
        FUZZ_CHECK(f.payer.size() == 15);
        for (const MpinFileLine& l : f.lines) {
            FUZZ_CHECK(l.line > 3);
            FUZZ_CHECK(!l.mbroj.isEmpty() && l.mbroj.size() <= 15);
            FUZZ_CHECK(l.prezime.size() <= 20 && l.ime.size() <= 20);
        }
    } catch (const MpinReadError& e) {
        FUZZ_CHECK(e.text().contains(QStringLiteral("fuzz.txt")));
    }
    const QStringList names = QString::fromLatin1(bytes).split(u'\n');
    const QStringList kept = currentReturnFiles(names);
    FUZZ_CHECK(kept.size() <= names.size());
    for (int i = 1; i < kept.size(); ++i)
        FUZZ_CHECK(kept[i - 1].left(34) != kept[i].left(34));
    return 0;
}
