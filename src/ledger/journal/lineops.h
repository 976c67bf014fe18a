#pragma once
// Operations on the lines of the open voucher beyond typing them: putting an
// open item into a payment line and splitting a payment over open items,
// inserting empty lines, moving lines, restoring the order of entry,
// pasting copied lines, copying a whole voucher, merging the lines of one
// account and deleting lines. They work through the journal's lines
// dataset, so every line passes the line rules; each operation is all or
// nothing: refused with nothing changed when the voucher may not be
// changed, and its changes stored together in one transaction that reads
// the year and voucher locks first (Dm1Journal::applyLines). A failure
// leaves the voucher as it was.

#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/paymentsplit.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace kovra::ledger {

// A line an operation writes: its columns in the order they are set (the
// line rules run as each is set), and the stored line it stands after when
// new lines go after their lines (0: at the end).
struct NewLine {
    int after = 0;
    QList<QPair<QString, QVariant>> values;
};

// What an operation changes: the lines it deletes and the lines it adds.
struct LineChanges {
    QList<int> removed;
    std::vector<NewLine> added;
};

class LineOperations {
public:
    explicit LineOperations(Dm1Journal& dm);

    // The voucher may be changed: live server, year open, the rules' own
    // check (Dm1Journal::DaliGkniga).
    bool mayChange() const;

    // The current line as a payment: its account's role from the pairs.
    PaymentLine currentPayment() const;
    bool currencyVoucher() const;

    // One open item into the current line (link, currency, and the open
    // balance where the line has no amount). False when refused.
    bool applyOpenItem(const OpenLink& item);
    // Splits the current line over `items` (splitPayment): the line takes
    // the first part, new lines the others, inserted after it when the
    // client keeps the order of lines, else appended with its document.
    // SplitRefused for a linked line or too many items; false when the
    // voucher may not be changed or there is nothing to split.
    bool splitCurrentLine(const std::vector<OpenLink>& items);

    // Line numbers 10, 20, 30... in grid order (inside an operation).
    void renumber();
    bool insertAfter();
    bool insertBefore();
    // The lines `ids` (grid order) one place up or down; a block moves as a
    // block and stops at the voucher's first (last) line.
    bool moveUp(const QList<int>& ids);
    bool moveDown(const QList<int>& ids);
    // Every line back to the order of entry (red 0).
    bool restoreOrder();
    // Appends copies of lines `ids` that still exist and belong to the
    // session's tenant and client (debit and credit in whole units, rate and
    // currency amounts exact).
    bool paste(const QList<int>& ids);
    // Appends copies of every line of voucher `kcgpn` of the session's
    // tenant (any client and year of it).
    bool kopirajodnalog(const QString& kcgpn);
    // The lines of the current line's account summed into the current line;
    // nothing when one of them carries currency amounts.
    bool merge();
    // Deletes lines `ids`.
    bool removeLines(const QList<int>& ids);
    // Works out the changes with `plan` once the voucher's pending lines are
    // stored (every line has its id), then deletes and adds them in one
    // unit. New lines stand after the line they name when `afterTheirLines`
    // (the voucher's lines renumbered), else at the end.
    bool rewrite(const std::function<LineChanges()>& plan, bool afterTheirLines);
    // Runs `edit` on the lines as one unit, the voucher's pending lines
    // stored first; its edits are stored together or not at all.
    bool editLines(const std::function<void()>& edit);

    // The ids of the lines in grid order.
    QList<int> lineIds() const;

private:
    // Runs `work` on the lines as one unit: refused (false) when the voucher
    // may not be changed; its changes stored together or not at all.
    bool runBatch(const std::function<void()>& work, bool renumbering);
    // Writes red = 10 x position for `order` (line ids), or for `rows`
    // (grid rows, 0-based; lines not yet stored have no id).
    void writeOrder(const QList<int>& order);
    void writeRowOrder(const QList<int>& rows);
    // Appends a line with the copied columns of `row`.
    void appendCopy(const QVariantMap& row);
    bool pasteRows(const QList<QVariantMap>& rows);
    bool keepsOrder() const;
    bool insertLine(bool before);
    bool locateLine(int idgkniga);

    Dm1Journal& m_dm;
};

} // namespace kovra::ledger
