#pragma once
// The books as a module: the year-end transfer form from the main menu's
// "Годишен пренос !!!".

#include "shell/subsystem.h"

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Journal;
}
namespace kovra::goods {
class Dm1Goods;
}

namespace kovra::books {

class Dm1Books;

class BooksModule : public shell::Module {
public:
    BooksModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal, goods::Dm1Goods& goods,
                Dm1Books& books);
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

    // "Годишен пренос !!!": administrators only; the finance page only with
    // the finance right.
    void N25Click();

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Journal& m_journal;
    goods::Dm1Goods& m_goods;
    Dm1Books& m_books;
};

} // namespace kovra::books
