/*
 * Builds the lock-row name of a subgroup, the key behind the prefix "gkniga2:", and reads the
 * highest nnalog stored under that key.
 */
#include "ledger/journal/vouchernumbers.h"

namespace kovra::ledger {

QString voucherSeries(const QString& kcgp)
{
    return QStringLiteral("gkniga2:") + kcgp;
}

data::Sql lastVoucherQuery(const QString& kcgp)
{
    return data::Sql("select max(nnalog) from gkniga2 where (kcgp=?)", {kcgp});
}

QString lastVoucherNumber(data::Connection& c, const QString& kcgp)
{
    return c.scalar(lastVoucherQuery(kcgp)).toString();
}

} // namespace kovra::ledger
