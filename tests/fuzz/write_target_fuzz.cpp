// The statement reader of the write stamps (data/writestamps.h): any bytes
// give a lower-case table, "*" or nothing; a statement that writes a table is
// no read; and spaces or a comment in front of a statement change nothing.

#include "fuzz.h"

#include "data/writestamps.h"

using namespace kovra::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray sql = kovra::fuzz::bytes(data, size);
    const QString target = writes::targetOf(sql);
    const bool read = writes::isRead(sql);
    const bool locking = writes::isLockingRead(sql);
    FUZZ_CHECK(target == target.toLower());
    if (!target.isEmpty() && target != u"*")
        FUZZ_CHECK(!read);

    const QByteArray prefixed = QByteArrayLiteral(" \t/* stamp */\n-- line\n") + sql;
    FUZZ_CHECK(writes::targetOf(prefixed) == target);
    FUZZ_CHECK(writes::isRead(prefixed) == read);
    FUZZ_CHECK(writes::isLockingRead(prefixed) == locking);
    return 0;
}
