#pragma once
// The operator's rights (users columns) the money writes need, for their
// write rules (data/guard.h) and the windows' checks before an edit starts.

#include "data/guard.h"

namespace kovra::money {

// The cash book: sheets, entries, numbers, totals ("Благајна").
inline data::Right cashRight()
{
    return data::Right("f05");
}

// A sheet's voucher number, typed or taken away: the finance right or the
// administrator's.
inline data::Right voucherRight()
{
    return data::Right("f01").orAll({"f00"});
}

// The tenant's currencies, cost kinds and own rates, which the cash book
// and the finance's rate lookup rest on: the cash-book or the finance right.
inline data::Right registerRight()
{
    return data::Right("f05").orAll({"f01"});
}

// The bank statements' scheme rows and official accounts: the posting-scheme
// editor's rights (f10, f00 or f01).
inline data::Right statementRight()
{
    return data::Right("f10").orAll({"f00"}).orAll({"f01"});
}

// The treasury's payment lists ("Трезорско плаќање").
inline data::Right treasuryRight()
{
    return data::Right("f09");
}

// The payment plan's lists: a ledger window opens it, the finance right.
inline data::Right paymentPlanRight()
{
    return data::Right("f01");
}

// The tax-office forms' preparation of the client's payer accounts: whoever
// may open the forms (administrator, finance or payroll).
inline data::Right taxFormsRight()
{
    return data::Right("f01").orAll({"f00"}).orAll({"r01"});
}

// The accounting-fee calculator's price list and fee rows: administrators.
inline data::Right feeCalculatorRight()
{
    return data::Right("f00");
}

} // namespace kovra::money
