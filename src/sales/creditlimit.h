#pragma once
// A buyer's overdue debt against the credit limit of the partner register:
// the ledger's open items of the partner on the receivable accounts (12..)
// as of a day, each item counted in whole denars. The item is due once its
// due date has come; the total counts every item dated by then. The check
// only warns: nothing is ever refused for it.

#include "core/currency.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::data {
class Connection;
struct Session;
} // namespace kovra::data

namespace kovra::sales {

struct CreditPosition {
    core::Currency limit;     // finlimit, whole denars
    core::Currency overdue;   // open items due on or before the day
    core::Currency total;     // open items dated on or before the day
    bool over() const { return overdue >= limit; }
};

// Whether issues of kind `dok` are checked (sales on credit: isk, is2k).
bool creditChecked(const QString& dok);

// The partner's position; none when the partner has no limit (0 or less).
std::optional<CreditPosition> creditPosition(data::Connection& conn, const data::Session& s, int firma,
                                             const QDate& today);

// The status bar's warning for a position over its limit.
QString creditWarning(const CreditPosition& p);

} // namespace kovra::sales
