#pragma once
// DM3's part of the stock reviews: the items a partner delivered
// (Qvlezni_matf) or bought (Qizlezni_matf) in the business year, the
// partner filter of the top list; a farmer's purchases for processing
// (Qzaobrabotka) and every document with the operator who entered it
// (Qdok_user).

#include "data/query.h"

namespace kovra::goods { struct InvoiceRange; }

namespace kovra::shell { class Dm1Shell; }

namespace kovra::stockreports {

class Dm3StockReports {
public:
    Dm3StockReports(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3StockReports(const Dm3StockReports&) = delete;
    Dm3StockReports& operator=(const Dm3StockReports&) = delete;

    // Per item the lines of the client-year's incoming documents (class 1)
    // of partner `firma`: kol = Σ kol0, iznos = Σ iznos1 (kcg, firma).
    data::Query Qvlezni_matf;
    // The same over the outgoing documents (class 2), with iznos2 = Σ iznos2.
    data::Query Qizlezni_matf;

    // Per item the lines of the period's receipts and buy-off notes ("prd",
    // "pr2d", "otkb") of one partner bought for processing (prerabotka 1):
    // kol = Σ kol0, iznos = Σ iznos02, by summary name and code (kcg, kn_pgr,
    // d1, d2, firma).
    data::Query Qzaobrabotka;
    // Every header of the client-year with its operator's name, the kind's
    // name and the first 20 characters of the partner's name, by the time it
    // was entered (kcg, knig).
    data::Query Qdok_user;

    // Opens one list for the session's client-year and the partner.
    void open(data::Query& list, int firma);
    void openProcessing(const goods::InvoiceRange& r, int firma);
    void openDocumentUsers();

private:
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::stockreports
