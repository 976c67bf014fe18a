#pragma once
// Printing the current voucher ("Печати налог"): its lines as the layouts
// print them, the lock a balanced voucher takes once printed, and the
// voucher's workbook.

#include "report/datasource.h"

#include <QString>

namespace kovra::ledger {

class Dm1Journal;

// The voucher's lines as printed, in line order: data, konto, konto_ime,
// fir_ime, opis, dolguva, pobaruva, kurs, svaluta, doleur, pobeur, and sep
// (1 where the source document changes from the line before). A public
// sector client prints programme, sub-programme and description; `fl18`
// leaves the account name empty.
report::MemorySource voucherPrintRows(Dm1Journal& dm);

// Locks voucher `kcgpn` through the header dataset when, read under lock
// in the transaction that writes, it is unlocked, its year open and its
// balance exactly 0. True when it was locked.
bool lockPrintedVoucher(Dm1Journal& dm, const QString& kcgpn);

// The voucher's lines as a workbook, "Kovra_Nalog_" + `number` in the temp
// folder; the currency columns only with `currency`. The saved path.
QString exportVoucher(Dm1Journal& dm, const QString& number, bool currency);

} // namespace kovra::ledger
