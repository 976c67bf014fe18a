#pragma once
// Printing the current voucher ("Печати налог"): its lines as the layouts
// print them, the lock a balanced voucher takes once printed, and the
// voucher's workbook.

#include "report/datasource.h"
#include "report/prepared.h"

#include <QString>

#include <functional>

namespace kovra::ledger {

class Dm1Journal;
class Dm1Reports;
class Tf_reps;
struct ReportTitle;

// The voucher's lines as printed, in line order: data, konto, konto_ime,
// fir_ime, opis, dolguva, pobaruva, kurs, svaluta, doleur, pobeur, and sep
// (1 where the source document changes from the line before). A public
// sector client prints programme, sub-programme and description; `fl18`
// leaves the account name empty.
report::MemorySource voucherPrintRows(Dm1Journal& dm);

// The print of the journal's current voucher: the denar layout
// "frxRQgkniga", or "frxRQgkniga2" with the currency columns for a voucher
// that carries currency (f_devizi, or currency totals) of a client that is
// not denars-only. The standards row of the layout (10 or 11) is located
// before `title` is asked for the title.
struct VoucherPrint {
    QString name;
    report::PreparedReport pages;
};
VoucherPrint prepareVoucherPrint(Dm1Journal& dm, Dm1Reports& reports, Tf_reps& reps,
                                 const std::function<ReportTitle()>& title);

// Walks every numbered voucher of the client-year: group by group in the
// groups' order, subgroup by subgroup, by number, each the journal's
// current voucher while `each` runs (with its number, "10-0001"). At the
// end the first group and its first subgroup are current.
void forEveryVoucher(Dm1Journal& dm, const std::function<void(const QString& nalog)>& each);

// Locks voucher `kcgpn` through the header dataset when, read under lock
// in the transaction that writes, it is unlocked, its year open and its
// balance exactly 0. True when it was locked.
bool lockPrintedVoucher(Dm1Journal& dm, const QString& kcgpn);

// The voucher's lines as a workbook, "Kovra_Nalog_" + `number` in the temp
// folder; the currency columns only with `currency`. The saved path.
QString exportVoucher(Dm1Journal& dm, const QString& number, bool currency);

} // namespace kovra::ledger
