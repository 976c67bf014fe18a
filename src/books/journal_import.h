#pragma once
// The journal imports of the overviews form: the transfer file "Nalozi.txt"
// of another installation brought into the client-year's vouchers.

#include "data/connection.h"
#include "data/importedfiles.h"
#include "data/session.h"
#include "ledger/journal/journallines.h"
#include "ledger/journal/posting.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::books {

// Where the imports find their files: the setting folders.import, else
// "import" in the working folder.
QString importFolder();
// The transfer file "Nalozi.txt" of `folder`, its name matched without
// regard to case; empty when there is none.
QString transferFilePath(const QString& folder);

// The lock row of the tenant's voucher subgroup `podgrupa`: held while it is
// looked for and added, so two workstations do not add it twice.
QString subgroupLock(int knig, const QString& podgrupa);
// Inside the writing transaction, that lock row held: the subgroup added to
// the tenant's subgroups of group `grupa` when missing.
void addSubgroup(data::Connection& c, int knig, int grupa, const QString& podgrupa);

// Inside the writing transaction: the write guard with the journal's rule,
// voucher `kcgpn` of `session` taken for a header change (JournalRefused).
void guardVoucher(data::Connection& c, const data::Session& session, const QString& kcgpn);
// Inside the writing transaction: voucher `kcgpn` as its header row holds it.
ledger::VoucherHead voucherHead(data::Connection& c, const QString& kcgpn);
// Inside the writing transaction, the voucher guarded: `lines` appended
// after the voucher's lines through the line rules, their accounts locked
// first, and the header totals brought up to its lines (a voucher whose
// lines carry currency amounts marked a currency voucher).
void appendToVoucher(data::Connection& c, ledger::JournalLines& rules, const ledger::VoucherHead& head,
                     const std::vector<ledger::PreviewLine>& lines);

struct TransferImportResult {
    int vouchers = 0;          // vouchers that received lines
    int lines = 0;
    QStringList created;       // numbers of the vouchers made new
    bool fileRemoved = false;  // the file deleted after the commit
};

// "Импорт Nalozi.txt": the file read and checked whole, then every voucher
// and line of it written in one transaction through the journal's line rules
// under the write guard (the finance right, the year and each voucher), the
// file recorded as imported in the client-year and, after the commit,
// deleted. Vouchers the file names are created (their subgroup added when
// missing) or extended; their header totals follow their lines. Throws
// core::FileError for a file that does not read or was imported already,
// ledger::JournalRefused for a write the rules refuse: nothing is written
// then and the file stays.
class TransferImport {
public:
    TransferImport(data::Connection& conn, const data::Session& session);

    // After each voucher's lines are written: its number and the file's last
    // line of it (the status bar's progress).
    std::function<void(const QString& nalog, int fileLine)> progress;

    TransferImportResult run(const QString& path);

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::books
