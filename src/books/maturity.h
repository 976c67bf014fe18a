#pragma once
// The maturity analyses of the overviews window's page "120-220", without
// the window: the ageing rows of the open items (Misp3, banded by the
// ledger's rules when they are posted), their workbooks per document, per
// partner by days until due and by days overdue, and the second layout with
// the denar amount in euros at the fixed rate.

#include "books/partneroverviews.h"
#include "core/currency.h"

#include <QString>

#include <functional>

namespace kovra::data {
class Dataset;
}
namespace kovra::ledger {
class Dm1OpenItems;
}

namespace kovra::books {

// Misp3 emptied and filled with the ageing rows of the page's choices.
void maturityRows(ledger::Dm1OpenItems& dm, const data::Session& session, const PageChoices& c,
                  const std::function<void(const QString&)>& status = {});

// The fixed denar-to-euro rate of the second layout: the setting
// money.fixed_eur_rate, 61.5 unless set; an OverviewInputError when it is
// not a positive amount.
core::Currency fixedEurRate();

// The workbooks, saved in the temp folder and opened; the paths.
// Per ageing row (Misp3, in the order written).
QString dueItemsWorkbook(data::Dataset& misp3);
// Per side and partner (Qmisp3) by days until due.
QString dueCumulativeWorkbook(data::Dataset& qmisp3);
// Per side and partner (Qmisp3) by days overdue.
QString overdueCumulativeWorkbook(data::Dataset& qmisp3);
// The second layout (Qmisp3): everything due in more than 30 days in one
// column, and in the denar part the amount in euros at `eurRate`.
QString secondFormatWorkbook(data::Dataset& qmisp3, bool currencyPart, core::Currency eurRate);

} // namespace kovra::books
