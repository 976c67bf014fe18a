#include "app/datamodules.h"

#include "data/connection.h"
#include "shell/glaven0.h"

namespace kovra::app {

TDM1* DM1 = nullptr;
TDM7* DM7 = nullptr;

TDM1::TDM1() : shell::Dm1Clients(static_cast<shell::Dm1Shell&>(*this))
{
    shell::setDm1(this);
    attach(data::Connection::main());
    Links l = links();
    l.Qusers = &Qusers;
    setLinks(l);
    // The main window, created just before, shows the session record and
    // the client lists.
    if (shell::Glaven0)
        shell::Glaven0->attachSession(*this);
}

TDM1::~TDM1()
{
    data::Connection& conn = data::Connection::main();
    conn.afterConnect = nullptr;
    conn.onError = nullptr;
    shell::setDm1(nullptr);
}

TDM7::TDM7()
    : shell::Dm7Shell(data::Connection::main(), [] { return shell::hasDm1() ? shell::dm1().sessionView() : shell::SessionView{}; })
{
    setInstance(this);
}

TDM7::~TDM7()
{
    if (instance() == this)
        setInstance(nullptr);
}

} // namespace kovra::app
