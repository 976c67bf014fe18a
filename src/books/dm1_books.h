#pragma once
// The books' part of the main data module DM1: the previous year's balances
// per account, partner and currency (Qknanfir) that the year-end transfer
// carries into the opening voucher, and the open-items part whose one-partner
// walk it runs.

#include "data/connection.h"
#include "data/query.h"

namespace kovra::ledger {
class Dm1OpenItems;
}

namespace kovra::books {

class Dm1Books {
public:
    Dm1Books(data::Connection& conn, ledger::Dm1OpenItems& openitems);
    Dm1Books(const Dm1Books&) = delete;
    Dm1Books& operator=(const Dm1Books&) = delete;

    // Balances of a client-year up to a date (parameters kcg, d2): a group
    // is kept while its denar or its currency balance is not zero.
    data::Query Qknanfir;

    // One of the two fixed groupings: by business unit too, or not. The
    // query keeps the one set last.
    void groupByUnits(bool on);
    bool groupedByUnits() const { return m_byUnits; }

    data::Connection& connection() const { return m_conn; }
    ledger::Dm1OpenItems& openitems() const { return m_openitems; }

private:
    data::Connection& m_conn;
    ledger::Dm1OpenItems& m_openitems;
    bool m_byUnits = false;
};

} // namespace kovra::books
