#pragma once
// The ledger's part of the main data module: the current partner (Qfirmi)
// and the current account (Qkonta) of the whole program, and the hit lists
// of the last searches (Qnajfir, Qnajkon), with their data sources.

#include "data/connection.h"
#include "data/query.h"
#include "ledger/masters/firmi.h"

#include <functional>
#include <optional>

namespace kovra::data {
class SessionHub;
}
namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::ledger {

class Dm1Ledger {
public:
    explicit Dm1Ledger(data::Connection* conn = nullptr);
    // On the program's connection, following the shell's activations.
    explicit Dm1Ledger(shell::Dm1Shell& shell);
    virtual ~Dm1Ledger() = default;
    Dm1Ledger(const Dm1Ledger&) = delete;
    Dm1Ledger& operator=(const Dm1Ledger&) = delete;

    data::Query Qfirmi;     // "select * from firmi where (cfirma=:cfirma)"; the register's rules
    data::DataSource DQfirmi;
    data::Query Qkonta;     // "select * from konta where (ckonto=:ckonto)", read-only
    data::DataSource DQkonta;
    data::Query Qnajfir;    // partner hits; statement rebuilt by every text search
    data::DataSource DQnajfir;
    data::Query Qnajkon;    // account hits; statement rebuilt by every search
    data::DataSource DQnajkon;

    // ---- analytic programmes (dm1_ledger_programmes.cpp)
    data::Query Qjavprog;    // programmes of the tenant, by code
    data::DataSource DQjavprog{&Qjavprog};
    data::Query Qjavpprog;   // subprogrammes of the current programme, by code
    data::DataSource DQjavpprog{&Qjavpprog};
    // Opens both registers for the tenant of writeSession(). Inserts, edits
    // and deletes are cancelled silently without the finance right f01 or
    // on a backup server; codes are kept in their search-key form.
    void openProgrammes();

    // The session Qfirmi's writes are checked against (the shell's last
    // activation, with the operator's rights); without it no partner is
    // written here.
    std::function<data::Session()> writeSession;

    // The current partner and account follow the session: at every
    // activation each keeps its row while the session's partner group
    // (chart key) is still the one of its key, and is emptied otherwise, so
    // no window goes on showing a partner or account of another group.
    void followSession(data::SessionHub& hub);

    // Reopen the current partner (account) on its key; empty when none.
    void openQfirmi(const QString& cfirma);
    void openQkonta(const QString& ckonto);
    // Number of the current partner, 0 when none (as an empty dataset reads).
    int currentFirma() const;
    QString currentKonto() const;

private:
    void setUpProgrammes();
    std::optional<PartnerRegister> m_register;
};

} // namespace kovra::ledger
