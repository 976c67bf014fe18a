#pragma once
// Statutory reporting's part of the fifth data module: the VAT return
// DDV-04 of the session's client and year. The central form definitions
// (Qobrazci0, Qobrazci1, read only), the returns (Qddv04A), the tenant's
// formula rows (Qddv04B, with the central row's reference formulas and
// caption looked up), and the three invoice lists of the current return
// (Qddv04t1 PRED, Qddv04t2 IPDO, Qddv04t3 IPDOP).
//
// A return's positions 20, 29, 30 and 31 are always their sums: they are
// worked out before every save. A return with a voucher number (`nalog`) is
// not deleted, nor are its PRED rows. Every write passes the write guard
// with the finance right f01 (the returns and lists for the year).

#include "data/guard.h"
#include "data/query.h"
#include "data/session.h"
#include "statutory/ddv04.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class Dm5Statutory {
public:
    // `parts` is the item query of the main data module (DM1.Qparts) that
    // set_citemno moves.
    Dm5Statutory(data::Connection& conn, shell::Dm1Shell& shell, data::Query& parts);
    Dm5Statutory(const Dm5Statutory&) = delete;
    Dm5Statutory& operator=(const Dm5Statutory&) = delete;

    data::Query Qobrazci0;       // the central forms, by obrazec
    data::Query Qobrazci1;       // the central positions of DDV-04, by kod
    data::Query Qddv04A;         // the client-year's returns, by no
    data::DataSource DQddv04A{&Qddv04A};
    data::Query Qddv04B;         // the tenant's formula rows, by kod
    data::DataSource DQddv04B{&Qddv04B};
    data::Query Qddv04t1;        // list PRED of the current return
    data::DataSource DQddv04t1{&Qddv04t1};
    data::Query Qddv04t2;        // list IPDO
    data::DataSource DQddv04t2{&Qddv04t2};
    data::Query Qddv04t3;        // list IPDOP
    data::DataSource DQddv04t3{&Qddv04t3};

    // True when the current return has a voucher number; the status text
    // then says "Постои книговодствен налог".
    bool dali_ddv04();
    // Moves the item query to the item `citemno`.
    void set_citemno(const QString& citemno);

    // The window's status text and its consistency check (after a return is
    // saved, read again or another one becomes current).
    std::function<void(const QString&)> status;
    std::function<void()> returnChanged;

    // The three lists opened again for the current return.
    void reopenLists();

    data::Session session() const;
    data::WriteRule writeRule() const;          // returns and lists: f01, the year
    data::WriteRule formulaWriteRule() const;   // the tenant's formula rows: f01
    Ddv04Returns& returns() { return m_returns; }

private:
    void listTotals(data::Query& list);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    data::Query& m_parts;
    Ddv04Returns m_returns;
};

} // namespace kovra::statutory
