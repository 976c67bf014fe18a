#pragma once
// Posting of the advance personal-income-tax lists (e-PDD): the accrual of
// every list line through the scheme of its income subtype, and the bank
// statement that pays the liabilities, both built in a posting preview and
// written into their vouchers through the posting service.

#include "ledger/posting/formula.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/scheme.h"

#include <QHash>

#include <functional>

namespace kovra::ledger {

// One payee line of a list; amounts by column name (any case).
struct EpddLine {
    int podprih_kod = 0;
    int firma = 0;
    QString opis;
    QHash<QString, core::Currency> amounts;

    void setAmount(const QString& column, core::Currency v) { amounts.insert(column.toLower(), v); }
    // Adds zaisplata, bruto2, ddv18 and ddv5 from neto, bruto, ddv, isddv.
    void calculate();
};

struct EpddList {
    int broj = 0;
    QDate data;
    QString nalog;          // voucher of the accrual
    QString zabeleska;
    std::vector<EpddLine> lines;
};

class EpddPosting {
public:
    // `letters`: the variables of kind 5 (no amounts); `schemeOf` gives the
    // scheme rows of an income subtype in `red` order.
    EpddPosting(PostingScope scope, VariableTable letters,
                std::function<std::vector<SchemeRow>(int podprih_kod)> schemeOf);

    // Source keys: the accrual and the bank statement of a list each have
    // their own, so each replaces only its own lines.
    QString accrualKey(int broj) const;
    QString bankKey(int broj) const;

    // The variables of one line: each letter's column of the line, 0 when
    // the line has no such column.
    VariableTable variablesFor(const EpddLine& line) const;

    // Appends the accrual of one line ("Тест" empties the preview first).
    void accrueLine(Preview& preview, const EpddList& list, const EpddLine& line) const;
    // "Контирај аконтации": the preview becomes the accrual of every line.
    void accrueAll(Preview& preview, const EpddList& list) const;
    // "Контирај извод": the bank statement of the whole list against account
    // 1000; the list's earlier bank-statement rows in the preview are
    // replaced. Throws KovraError for an invalid date, before anything changes.
    void bankStatement(Preview& preview, const EpddList& list, const QString& bankNalog, const QDate& date,
                       const QString& opis) const;

    // "++": rows of one voucher and document with the same account, partner
    // and description become one row with whole-unit sums. True ("Ok") when
    // the whole-unit total did not change.
    static bool mergeDuplicates(Preview& preview);

    // "Пренеси во налог": every voucher of the preview receives its own rows,
    // all in one transaction.
    std::vector<PostingResult> transfer(PostingService& service, const Preview& preview) const;

    // The five rows of the default scheme (">>>").
    static std::vector<SchemeRow> defaultScheme();
    // Appends the default scheme to subtype `podprih_kod` when it has no rows;
    // false ("Шемата има ставки") otherwise.
    static bool addDefaultScheme(SchemeStore& store, int podprih_kod);

    static PreviewTotals totals(const Preview& preview) { return previewTotals(preview); }

private:
    PreviewLine newRow(const Preview& preview) const;
    PostingScope m_scope;
    VariableTable m_letters;
    std::function<std::vector<SchemeRow>(int)> m_schemeOf;
};

} // namespace kovra::ledger
