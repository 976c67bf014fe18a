#pragma once
// The journal imports of the overviews form: the transfer file "Nalozi.txt"
// of another installation brought into the client-year's vouchers.

#include "data/connection.h"
#include "data/session.h"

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
