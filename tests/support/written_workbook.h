#pragma once
// What a spreadsheet program takes from a written .xlsx beyond the values
// office::SheetReader gives: each cell's formula and whether its font is
// bold, and what the formulas compute to when the workbook is opened. No
// spreadsheet program is needed: the formulas the program writes (cell
// references, sums over ranges, numbers, + and -) are worked out here from
// the cells' values.

#include "office/sheet_reader.h"

#include <QHash>
#include <QString>

namespace kovra::test {

class WrittenSheet {
public:
    // Sheet `name` of the workbook at `path`; FileError when the workbook or
    // the sheet is missing.
    static WrittenSheet open(const QString& path, const QString& name);

    const office::SheetReader& values() const { return m_values; }
    // The cell's formula without its "="; empty for a cell without one.
    QString formula(int row, int col) const;
    bool bold(int row, int col) const;
    // The cell as the opened workbook shows it: a formula's result, a number
    // as stored, 0 for an empty cell. Text in a sum is passed over as the
    // program does; text in arithmetic, a function or syntax not known here
    // is a KovraError naming the formula.
    double computed(int row, int col) const;

private:
    explicit WrittenSheet(office::SheetReader values) : m_values(std::move(values)) {}
    double evaluate(const QString& formula, int depth) const;
    double cellValue(int row, int col, bool inSum, int depth) const;
    friend class FormulaParser;

    office::SheetReader m_values;
    QHash<quint64, QString> m_formulas;
    QHash<quint64, bool> m_bold;
};

} // namespace kovra::test
