#pragma once
// What the issue rules keep while a series of billed invoices runs
// (Dm1Sales::BillingRun): reads that stay the same from one invoice of the
// series to the next, each made once. Nothing a write decides on is kept
// here: the write guard reads the locks and posted marks in each writing
// transaction.

#include "sales/dm1_sales.h"

#include "core/currency.h"
#include "data/session.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace kovra::sales {

struct Dm1Sales::RunReads {
    std::optional<data::Session> session;       // with the operator's rights as read at the first header
    std::optional<ClientOptions> client;
    QHash<QString, QString> warehouseSigns;     // znak, by warehouse
    QHash<QString, QString> kindDescriptions;   // dok_opis, by kind
    QHash<QString, PartnerRow> partners;        // by cfirma
    qint64 lastIssue = 0;                       // the series' last new issue (broj)
    // While billInvoice's transaction makes an invoice: the header's partner
    // and invoice number wait in the header for its one write, with the
    // totals, in that transaction.
    bool oneHeaderWrite = false;
    // readLastSales: the last selling price by partner and item, for the
    // partners in salesRead
    QHash<std::pair<int, QString>, core::Currency> lastSold;
    QSet<int> salesRead;
};

} // namespace kovra::sales
