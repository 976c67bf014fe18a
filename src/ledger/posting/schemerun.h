#pragma once
// The scheme posting run: a goods document (one row of DM1.Qgisp) and its
// posting kind's scheme give preview lines; import receipts add their cost
// lines; a small difference is corrected on the last eligible line.

#include "ledger/posting/formula.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/scheme.h"

#include <QHash>
#include <QVariant>

#include <memory>

namespace kovra::ledger {

// One document row as the run reads it: the columns of dok1 with the joined
// kind class, warehouse accounts and partners, plus the calculated sums.
// Column names are compared without regard to case.
class SourceDocument {
public:
    SourceDocument();
    QVariant value(const QString& column) const;
    bool has(const QString& column) const { return m_index->contains(column.toLower()); }
    QString text(const QString& column) const { return value(column).toString(); }
    double number(const QString& column) const { return value(column).toDouble(); }
    // A column as an amount, exactly when it holds one (a DECIMAL column, a
    // calculated sum); 0 when absent or null.
    core::Currency amount(const QString& column) const;
    int integer(const QString& column) const { return value(column).toInt(); }
    QDate date(const QString& column) const { return value(column).toDate(); }
    void set(const QString& column, const QVariant& v);
    // Adds VKUP03, DDV3, DDV03, OSN03, the stock values split by VAT base
    // and fl, from the stored columns.
    void calculate();

    // Rows of one result share their column names.
    using Columns = std::shared_ptr<QHash<QString, int>>;
    explicit SourceDocument(Columns columns);
    static QStringList calculatedColumns();
    // The value at a position of the shared column list (readers that built it).
    void setAt(int slot, QVariant v) { m_values[size_t(slot)] = std::move(v); }

private:
    Columns m_index;
    std::vector<QVariant> m_values;
};

// DM1.Qgisp: the document `dokbroj1`, or every document of voucher `nalog`
// in scope `kcg`.
std::vector<SourceDocument> loadDocument(data::Connection& conn, const QString& dokbroj1);
std::vector<SourceDocument> loadVoucherDocuments(data::Connection& conn, const QString& kcg, const QString& nalog);

// DM1.Qgisp3: the document's lines summed by the account kept with each item.
struct ItemAccount {
    QString konto;
    core::Currency iznos1;
};
std::vector<ItemAccount> loadItemAccounts(data::Connection& conn, const QString& dokbroj1);

// DM1.Quvoz3: the cost invoices of an import receipt.
struct ImportCost {
    QString faktros;
    int firma = 0;
    core::Currency iznos1;
    core::Currency iznos2;
    core::Currency iznoseur;
    core::Currency ddv;
    core::Currency ddv5;
    core::Currency ddvt3;
    core::Currency ddv2;
    int taksa = 0;
};
std::vector<ImportCost> loadImportCosts(data::Connection& conn, const QString& dokbroj1);

// The letters of table sema0 of the given kinds, in the order vid, znak,
// without amounts.
VariableTable loadVariables(data::Connection& conn, const QList<int>& vids);
// The letters with the amounts of `doc`: each `pole` names a column of the
// document (any case), taken with four decimals; 0 when there is no such
// column.
VariableTable withAmounts(const VariableTable& letters, const SourceDocument& doc);

struct RunOptions {
    bool correct = true;        // "Корегирај <5"
    int fircarina = 0;          // the client's customs partner
    bool poEdinici = false;     // the client books by units
    int cl = 0;                 // sequence number of the document in a preview of many
};

// Everything one run reads about one document.
struct RunInput {
    const SourceDocument* doc = nullptr;
    const Scheme* scheme = nullptr;
    VariableTable variables;            // with the document's amounts
    std::vector<ItemAccount> items;
    std::vector<ImportCost> importCosts;
};

// The lines of one document (without the correction). Pure; throws
// FormulaError when a formula divides by zero, and KovraError when a row
// needs its "M12" column as a number and it is none.
Preview schemeLines(const RunInput& in, const RunOptions& options);
// Import-cost lines (only for kind "uvoz" with costs).
Preview importCostLines(const RunInput& in, const RunOptions& options);

// The correction of a difference below 5 on the last eligible line, then
// the removal of lines without amounts. Returns true when it changed a line.
bool correctDifference(Preview& preview);

// The run of the scheme editor's "Тест": the document's lines appended to
// `preview` (emptied first unless `append`), the correction when switched on,
// and the totals. On a formula error the preview is left as it was.
PreviewTotals runScheme(Preview& preview, const RunInput& in, const RunOptions& options, bool append = false);

// Everything the run needs for document `dokbroj1`, read from the database.
struct LoadedDocument {
    SourceDocument doc;
    std::optional<Scheme> scheme;
    RunInput input() const;
    VariableTable variables;
    std::vector<ItemAccount> items;
    std::vector<ImportCost> importCosts;
};
std::optional<LoadedDocument> loadForPosting(data::Connection& conn, int knig, const QString& dokbroj1,
                                             const VariableTable& letters);

} // namespace kovra::ledger
