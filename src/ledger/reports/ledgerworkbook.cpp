/*
 * Writes the trial balance and the synthetic totals into Excel workbooks. Each export function
 * fills a fresh LedgerWorkbook: column widths, headings in row 2, then one row per dataset record
 * from row 3. Headings pass through the shell's translation when there is one, while data is
 * written as it is. Saving comes last, opens the workbook and returns the string the callers put
 * in the status bar. The datasets are the live ones behind the window, so they are walked with
 * their controls disabled.
 */
#include "ledger/reports/ledgerworkbook.h"

#include "data/fields.h"
#include "data/memtable.h"
#include "shell/glaven0.h"
#include "shell/translation.h"

namespace kovra::ledger {

namespace {

using data::amount;
using data::text;

// Returns the text unchanged when the shell or its translation is absent, so an export also works
// without them.
QString prevedi(const QString& text)
{
    if (shell::Glaven0 && shell::Glaven0->translation)
        return shell::Glaven0->translation->Prevedi(text);
    return text;
}

const QString Debit = QStringLiteral("Долгува");
const QString Credit = QStringLiteral("Побарува");
const QString Balance = QStringLiteral("Салдо");

} // namespace

LedgerWorkbook::LedgerWorkbook() = default;

void LedgerWorkbook::heading(int row, int col, const QString& text, bool translate)
{
    sheet().setValue(row, col, translate ? prevedi(text) : text);
}

void LedgerWorkbook::widths(std::initializer_list<std::pair<int, double>> widths)
{
    for (const auto& [col, width] : widths)
        sheet().setColumnWidth(col, width);
}

void LedgerWorkbook::boldRow(int row) { sheet().rowStyle(row).bold = true; }

void LedgerWorkbook::text(int row, int col, const QString& value) { sheet().setValue(row, col, value); }

void LedgerWorkbook::amount(int row, int col, core::Currency value)
{
    // Stored as a number, not as formatted text, so Excel can add it up. The format changes only
    // how it is displayed.
    sheet().setValue(row, col, value.toDouble());
    sheet().style(row, col).numberFormat = QStringLiteral("#,##0.00");
}

void LedgerWorkbook::number(int row, int col, qint64 value) { sheet().setValue(row, col, value); }

QString LedgerWorkbook::save(const QString& name) const
{
    return m_book.saveToTemp(name + QStringLiteral(".xlsx"), office::Workbook::Open::Yes);
}

QString exportTrialBalance(data::MemTable& M, bool partners, const QString& name)
{
    LedgerWorkbook wb;
    // Partner name and number take columns 3 and 4, so the nine amounts fill 5 to 13; without
    // partners they fill 3 to 11. The positions below are counted from this value.
    const int first = partners ? 5 : 3;   // first amount column
    if (partners)
        wb.widths({{1, 35}, {3, 35}, {16, 20}});
    else
        wb.widths({{1, 35}});
    for (int c = first; c < first + 9; ++c)
        wb.widths({{c, 12}});
    wb.heading(1, first, QStringLiteral("Почетно салдо"));
    wb.heading(1, first + 3, QStringLiteral("Тековни промени"));
    wb.heading(1, first + 6, QStringLiteral("Крајна состојба"));
    wb.heading(2, 1, QStringLiteral("Име на конто"));
    wb.heading(2, 2, QStringLiteral("Конто"));
    if (partners) {
        wb.heading(2, 3, QStringLiteral("Име на фирма"));
        wb.heading(2, 4, QStringLiteral("Фирма"));
        wb.heading(2, 14, QStringLiteral("синт"));
        wb.heading(2, 15, QStringLiteral("гр"));
        wb.heading(2, 16, QStringLiteral("Место"));
    }
    // Three groups of three columns: with partners, group 1 starts at 5 + 3 = 8 and takes 8, 9 and
    // 10. The order must match Amounts below.
    for (int g = 0; g < 3; ++g) {
        wb.heading(2, first + 3 * g, Debit);
        wb.heading(2, first + 3 * g + 1, Credit);
        wb.heading(2, first + 3 * g + 2, Balance);
    }
    wb.boldRow(2);

    static constexpr const char* Amounts[] = {"dol1", "pob1", "sal1", "dol2", "pob2", "sal2", "dol3", "pob3", "sal3"};
    int row = 3;
    // The export moves the cursor of the same table the interactive grid shows. The bookmark
    // brings the user back to their row, and it is restored before the controls are enabled so the
    // grid does not jump.
    const data::Dataset::Bookmark at = M.bookmark();
    M.disableControls();
    for (M.first(); !M.eof(); M.next(), ++row) {
        wb.text(row, 1, text(M, "konto_ime").left(45));
        wb.text(row, 2, text(M, "konto"));
        if (partners) {
            wb.text(row, 3, text(M, "fir_ime").left(45));
            wb.number(row, 4, M.fieldByName("firma")->asInteger());
        }
        for (int i = 0; i < 9; ++i)
            wb.amount(row, first + i, amount(M, Amounts[i]));
        // Follows directly after the amounts: columns 14 and 15 with partners, which match the
        // fixed headings above, and 12 and 13 without.
        wb.text(row, first + 9, text(M, "sint"));
        wb.text(row, first + 10, text(M, "gr"));
        if (partners)
            wb.text(row, 16, text(M, "fir_mesto"));
    }
    M.gotoBookmark(at);
    M.enableControls();
    return wb.save(name);
}

// Exports the open synthetic rows. The caller must pass the currency dataset together with
// currency = true, since the extra columns read fields such as svaluta and doleur.
QString exportSynthetic(data::Dataset& q, bool currency, const QString& name)
{
    LedgerWorkbook wb;
    wb.widths({{1, 35}, {3, 12}, {4, 12}, {5, 12}});
    if (currency)
        wb.widths({{6, 4}, {7, 12}, {8, 12}, {9, 12}});
    wb.heading(2, 1, QStringLiteral("Име на синтетика"));
    wb.heading(2, 2, QStringLiteral("Синтетика"));
    wb.heading(2, 3, Debit);
    wb.heading(2, 4, Credit);
    wb.heading(2, 5, Balance);
    if (currency) {
        wb.heading(2, 6, QStringLiteral("Дев."));
        wb.heading(2, 7, QStringLiteral("Долгува дев"));
        wb.heading(2, 8, QStringLiteral("Побарува дев"));
        wb.heading(2, 9, QStringLiteral("Салдо дев"));
    }
    wb.boldRow(2);
    int row = 3;
    q.disableControls();
    for (q.first(); !q.eof(); q.next(), ++row) {
        wb.text(row, 1, text(q, "konto_ime2").left(45));
        wb.text(row, 2, text(q, "sint"));
        wb.amount(row, 3, amount(q, "dolguva"));
        wb.amount(row, 4, amount(q, "pobaruva"));
        // The balance is computed here as debit less credit, so 150 and 200 give -50. The foreign
        // currency balance is instead read ready-made from saldo2.
        wb.amount(row, 5, amount(q, "dolguva") - amount(q, "pobaruva"));
        if (currency) {
            wb.text(row, 6, text(q, "svaluta"));
            wb.amount(row, 7, amount(q, "doleur"));
            wb.amount(row, 8, amount(q, "pobeur"));
            wb.amount(row, 9, amount(q, "saldo2"));
        }
    }
    // Leaves the dataset on its first row; the earlier position is not kept, unlike in the trial
    // balance export.
    q.first();
    q.enableControls();
    return wb.save(name);
}

} // namespace kovra::ledger
