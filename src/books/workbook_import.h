#pragma once
// The workbook imports of the overviews form's page "Import": journal lines
// brought from outside workbooks into the client's vouchers.
//
// - The utility's invoice workbook: per invoice block one receivable line
//   and its VAT and revenue lines, into the voucher open in the ledger
//   window.
// - The sales workbook "veldora.xlsx": receivable lines per invoice, one VAT
//   line and revenue lines per account, into an empty voucher, buyers added
//   to the partner register when missing.
// - The shop workbooks of the import folder: one new voucher per workbook,
//   its subgroup and accounts through the account mapping (konta_paralel),
//   partners added when missing.
//
// Each workbook is read whole and checked before anything is written (a
// cell that does not read is named by row and column); its lines, headers
// and partners are then written in one transaction through the journal's
// line rules under the write guard, and the same workbook is refused a
// second time in the client-year.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::books {

// An import the books refuse as they stand (a voucher that is not empty, a
// shop code without its mapping, a voucher that exists): nothing written.
class ImportRefused : public core::KovraError {
public:
    using core::KovraError::KovraError;
};

// The workbook files of the import folder, their names matched without
// regard to case; empty when there is none.
QString utilityWorkbookPath(const QString& folder);
QString salesWorkbookPath(const QString& folder);
// Every "*.xlsx" of the folder, by name.
QStringList shopWorkbooks(const QString& folder);
// The tenant whose shop workbooks "Специјален импорт 1" reads (the setting
// books.special_import_tenant, default 1193).
int specialImportTenant();

// One row of the sales workbook as the run keeps it.
struct SalesRow {
    int row = 0;
    QDate data1;             // invoice date
    QString smetka1;         // buyer's registration number
    QString fir_ime;         // buyer's name in Latin letters
    QString faktura120;      // item code, then the revenue account
    core::Currency dolzi120; // amount without VAT
    core::Currency poba120;  // VAT
    core::Currency dolzi220; // amount with VAT
    QString faktura220;      // invoice number
};

struct WorkbookResult {
    QString nalog;           // the voucher that received the lines
    int lines = 0;
    int partnersAdded = 0;
};

class WorkbookImport {
public:
    WorkbookImport(data::Connection& conn, const data::Session& session);

    // The file and row being read or written (the status bar's progress).
    std::function<void(const QString& file, int row)> progress;

    // The utility's invoices from sheet `sheet`, scanned from row
    // `firstRow`, appended to voucher `kcgpn` of the session's subgroup; the
    // header totals follow its lines.
    WorkbookResult utility(const QString& path, const QString& kcgpn, int firstRow, int sheet);
    // The sales workbook into voucher `kcgpn`, which must be empty
    // (ImportRefused "Потребно е претходно да отворите празен налог.");
    // the voucher is dated the last day of the workbook's last month.
    WorkbookResult sales(const QString& path, const QString& kcgpn);
    // One shop workbook into the new voucher its name gives (shop code "-"
    // number): ImportRefused for a code without mapping, a subgroup that is
    // not the tenant's, or a voucher that exists.
    WorkbookResult shop(const QString& path);

    // The sales workbook's rows, each with its revenue account (the item's
    // work unit, else 7000); FileError naming the file or the cell.
    std::vector<SalesRow> readSales(const QString& path);

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::books
