#pragma once
// The numbers of a voucher subgroup's series: its lock row and its last
// number, read once here for every area that numbers or shows vouchers.

#include "data/connection.h"
#include "data/sql.h"

#include <QString>

namespace kovra::ledger {

// The series lock row (data/numbers.h) of the vouchers of subgroup key
// `kcgp`: taken to number or create a voucher header of the subgroup.
QString voucherSeries(const QString& kcgp);

// The read of the highest voucher number (`nnalog`) of subgroup key `kcgp`
// (tenant#client#year#subgroup): what data::claimNumber reads on the
// subgroup's series.
data::Sql lastVoucherQuery(const QString& kcgp);

// The highest voucher number of subgroup key `kcgp` as its headers hold it
// ("0012"), with a plain read; empty when the subgroup has no voucher.
QString lastVoucherNumber(data::Connection& c, const QString& kcgp);

} // namespace kovra::ledger
