#pragma once
// DM3's part of the stock reviews: the items a partner delivered
// (Qvlezni_matf) or bought (Qizlezni_matf) in the business year, the
// partner filter of the top list.

#include "data/query.h"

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

    // Opens one list for the session's client-year and the partner.
    void open(data::Query& list, int firma);

private:
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::stockreports
