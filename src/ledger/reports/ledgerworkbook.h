#pragma once
// The ledger's workbook exports: headings in the session language (unless
// marked), codes kept as text, column widths, a bold heading row, saved in
// the temp folder under the report's fixed name and opened.

#include "core/currency.h"
#include "office/workbook.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace kovra::data {
class Dataset;
class MemTable;
}

namespace kovra::ledger {

class LedgerWorkbook {
public:
    LedgerWorkbook();

    office::Sheet& sheet() { return m_book.sheet(1); }
    // A heading, through Prevedi unless `translate` is false.
    void heading(int row, int col, const QString& text, bool translate = true);
    void widths(std::initializer_list<std::pair<int, double>> widths);
    void boldRow(int row);
    // A code or name: text, whatever it looks like ("0100" keeps its zero).
    void text(int row, int col, const QString& value);
    void amount(int row, int col, core::Currency value);
    void number(int row, int col, qint64 value);
    // Saved as <name>.xlsx in the temp folder and opened; the path.
    QString save(const QString& name) const;

private:
    office::Workbook m_book;
};

// The trial balances' sheets ("ББ" and "С"; "ф" with `partners`): two
// heading rows, then one row per Mpregled2 row. Returns the saved path.
QString exportTrialBalance(data::MemTable& Mpregled2, bool partners, const QString& name);
// The synthetic cumulative's sheet, from Qknsin or (currency) QDEVknsin.
QString exportSynthetic(data::Dataset& rows, bool currency, const QString& name);

} // namespace kovra::ledger
