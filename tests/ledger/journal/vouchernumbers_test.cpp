// The last voucher number of a subgroup: only the headers of that subgroup,
// client and year count.
#include "data/sql.h"
#include "ledger/journal/vouchernumbers.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace kovra;
using kovra::test::db;

namespace {

TEST(VoucherNumbers, LastNumberOfTheSubgroupOnly)
{
    test::wipeTables();
    struct Row {
        const char* kcgp;
        const char* nnalog;
    };
    const Row rows[] = {
        {"1#1#2025#10", "0003"}, {"1#1#2025#10", "0012"}, {"1#1#2025#10", "0007"},
        {"1#1#2025#11", "0020"},   // another subgroup
        {"1#1#2024#10", "0099"},   // the same subgroup, another year
        {"1#2#2025#10", "0050"},   // another client
    };
    for (const Row& r : rows) {
        const QString kcgp = QString::fromLatin1(r.kcgp);
        const QString nnalog = QString::fromLatin1(r.nnalog);
        const QString podgrupa = kcgp.section(u'#', 3);
        db().exec(data::Sql("insert into gkniga2 (kcgp, kcgpn, podgrupa_kn, nnalog, nalog) values (?,?,?,?,?)",
                            {kcgp, kcgp + u'#' + podgrupa + u'-' + nnalog, podgrupa, nnalog, podgrupa + u'-' + nnalog}));
    }
    struct Case {
        const char* kcgp;
        const char* last;
    };
    const Case cases[] = {
        {"1#1#2025#10", "0012"},   // several: the highest, not the last written
        {"1#1#2025#11", "0020"},
        {"1#1#2024#10", "0099"},
        {"1#1#2025#12", ""},       // a subgroup without vouchers
        {"1#1#2026#10", ""},       // a year without vouchers
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledger::lastVoucherNumber(db(), QString::fromLatin1(c.kcgp)), QString::fromLatin1(c.last)) << c.kcgp;
}

} // namespace
