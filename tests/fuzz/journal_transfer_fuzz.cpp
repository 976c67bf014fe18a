// The journal transfer file: any bytes either read whole or are refused with
// a FileError naming the file; what reads holds vouchers of a group 0..9 with
// a number of at least four characters, and as many lines as "konto" fields.

#include "fuzz.h"

#include "books/journal_transfer.h"
#include "core/errors.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    try {
        const books::TransferFile f = books::readTransfer(bytes, QStringLiteral("Nalozi.txt"));
        int lines = 0;
        for (const books::TransferVoucher& v : f.vouchers) {
            FUZZ_CHECK(v.grupa >= 0 && v.grupa <= 9);
            FUZZ_CHECK(!v.podgrupa.isEmpty() && v.podgrupa.size() <= 5);
            FUZZ_CHECK(v.nnalog.size() >= 4);
            FUZZ_CHECK(v.lines.size() == v.lineStarts.size());
            for (const ledger::PreviewLine& l : v.lines)
                FUZZ_CHECK(l.exactAmounts);
            lines += int(v.lines.size());
        }
        FUZZ_CHECK(lines == f.lines);
    } catch (const core::FileError& e) {
        FUZZ_CHECK(e.text().startsWith(QStringLiteral("Nalozi.txt")));
    }
    return 0;
}
