// The reader of the registry's previous-year values file: any bytes give
// positions and values that fit the value columns, or a CrmFileError naming
// the file; never anything else.

#include "fuzz.h"

#include "statutory/crmimport.h"

#include <limits>

using namespace kovra::statutory;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = kovra::fuzz::bytes(data, size);
    try {
        for (const CrmValue& v : readCrm(bytes, QStringLiteral("crm.txt"))) {
            FUZZ_CHECK(v.value >= std::numeric_limits<qint32>::min());
            FUZZ_CHECK(v.value <= std::numeric_limits<qint32>::max());
        }
    } catch (const CrmFileError& e) {
        FUZZ_CHECK(e.text().startsWith(QStringLiteral("crm.txt")));
    }
    // The field reader alone, on the first line of the bytes as text.
    const QString line = kovra::fuzz::text(data, size).section(u'\n', 0, 0);
    for (int n = 1; n <= 3; ++n) {
        const std::optional<qint64> v = crmField(line, n);
        FUZZ_CHECK(!v || (*v >= std::numeric_limits<qint32>::min() && *v <= std::numeric_limits<qint32>::max()));
    }
    return 0;
}
