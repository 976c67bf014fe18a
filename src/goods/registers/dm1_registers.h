#pragma once
// DM1's small goods registers: the client's business units (Qedinici), the
// brands of the tenant's item group (Qbrendovi) and the client's colours
// (Qcolors), with their new-row and code rules; and the rules of the colour
// register that change many rows at once. Every write passes the write guard
// (data/guard.h) with the goods right; brands are an administrator's
// register.

#include "data/guard.h"
#include "data/query.h"

#include <functional>

namespace kovra::data { struct Session; }
namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods {

// The number a colour code counts as when colours are numbered: its leading
// digits (at most 8 characters looked at), 0 when it starts with no digit.
int colourCodeNumber(const QString& icolor);

// The rule of the writes of the goods registers (units, colours, customs
// tariffs, loyalty cards): the goods right, f02; they outlive years.
data::WriteRule registerRule(const data::Session& s);

// "1,2,3...": every colour of the session's client without a code, in row
// order, takes the next number after the highest code so far. One
// transaction of the runner, the client's colours read with a lock, so two
// workstations never hand out one number twice. Returns how many were
// numbered; data::Refused when the rule refuses.
int numberColours(data::Connection& conn, const data::Session& s);

// "X Brisi boi": deletes every colour of the session's client; returns how
// many, in one transaction; data::Refused when the rule refuses.
int deleteColours(data::Connection& conn, const data::Session& s);

// Gives a register's dataset the session's scope: whichever of the
// parameters knig, client, grupap and kn_cli it has.
void bindRegister(data::Query& q, const data::Session& s);
// Opens a register's dataset on the session, or posts its open row and reads
// it again.
void openRegister(data::Query& q, const data::Session& s);
// Insert, edit and delete of a register's rows are refused silently unless
// `mayWrite` holds.
void guardRegister(data::Query& q, std::function<bool()> mayWrite);

class Dm1GoodsRegisters {
public:
    Dm1GoodsRegisters(data::Connection& conn, shell::Dm1Shell& shell);
    Dm1GoodsRegisters(const Dm1GoodsRegisters&) = delete;
    Dm1GoodsRegisters& operator=(const Dm1GoodsRegisters&) = delete;

    data::Query Qedinici;    // business units of the session's client
    data::DataSource DQedinici{&Qedinici};
    data::Query Qbrendovi;   // brands of the session's item group
    data::DataSource DQbrendovi{&Qbrendovi};
    data::Query Qcolors;     // colours of the session's client
    data::DataSource DQcolors{&Qcolors};

    // openRegister above on the session as it stands.
    void openRegister(data::Query& q);
    // Whether the session the registers follow may write them (a window's
    // check before it asks or starts).
    bool mayWrite() const;
    // The colour rules above for the session, the open row posted first and
    // the colours read again afterwards.
    int numberColours();
    int deleteColours();

    data::Connection& connection() const { return m_conn; }
    shell::Dm1Shell& shell() const { return m_shell; }

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::goods
