/*
 * Wires the groups of data modules to the one main connection and to each other, mostly in
 * constructor initialiser lists. The global pointers start null and the constructors do not set
 * them. The main connection must exist before a group is built, and DM1 must already point to a
 * TDM1 before TDM2 or TDM7 is built, since both take its ledger.
 */
#include "app/datamodules.h"

#include "shell/glaven0.h"

namespace kovra::app {

TDM1* DM1 = nullptr;
TDM2* DM2 = nullptr;
TDM3* DM3 = nullptr;
TDM4* DM4 = nullptr;
TDM5* DM5 = nullptr;
TDM6* DM6 = nullptr;
TDM7* DM7 = nullptr;

// The connection's events are the session record's (MyConn1AfterConnect,
// MyConn1Error).
TDM1::TDM1()
{
    shell.attach(data::Connection::main());
    // A pointer, not a copy: goods and journal work on the same flag.
    goods.flagprengg = &journal.flagprengg;
    goods.journal = &journal;
    items.lookUpColourNames(goodsregisters.Qcolors);
    offers.useClientsAndItems(clients, items);
}

TDM1::~TDM1()
{
    // The connection can outlive this object, so its callbacks are emptied here; a later reconnect
    // or error then calls nothing.
    data::Connection& conn = data::Connection::main();
    conn.afterConnect = nullptr;
    conn.onError = nullptr;
}

// Members are initialised in their declaration order, not in this list's order, so payroll has to
// be declared before those that take it.
TDM2::TDM2(shell::Dm1Shell& shell, shell::Dm1Clients& clients)
    : payroll(data::Connection::main(), shell, clients), archive(data::Connection::main(), shell, payroll),
      money(data::Connection::main(), shell, clients, DM1->ledger, payroll),
      later(data::Connection::main(), shell, clients, payroll), hr(data::Connection::main(), shell, payroll),
      reports(data::Connection::main(), shell, payroll)
{
}

TDM3::TDM3(shell::Dm1Shell& shell)
    : money(data::Connection::main(), shell), tariffs(data::Connection::main(), shell),
      statutory(data::Connection::main(), shell), assets(data::Connection::main(), shell),
      production(data::Connection::main(), shell), stockreports(data::Connection::main(), shell)
{
    statutory.attachNotesLocks(money);
}

TDM4::TDM4() : money(data::Connection::main()) {}

TDM5::TDM5(shell::Dm1Shell& shell, data::Query& parts) : statutory(data::Connection::main(), shell, parts) {}

TDM6::TDM6(shell::Dm1Shell& shell, production::Dm3Production& production)
    : cards(data::Connection::main(), shell), retail(data::Connection::main(), shell, cards),
      books(data::Connection::main(), shell), money(data::Connection::main(), shell),
      statutory(data::Connection::main(), shell), textile(data::Connection::main(), &production.DQrn_nalog)
{
}

// The lambdas ask the session at each call, so it must outlive this object. The month names are an
// empty list while Glaven0 is null.
TDM7::TDM7(shell::Dm1Shell& session)
    : shell(data::Connection::main(), [&session] { return session.scope(); }, [&session] { return session.clock(); }),
      notes(data::Connection::main(), session), statutory(data::Connection::main(), session),
      safety(data::Connection::main(), session, DM1->ledger),
      payroll(data::Connection::main(), session, [] { return shell::Glaven0 ? shell::Glaven0->mmesec : QStringList(); })
{
}

} // namespace kovra::app
