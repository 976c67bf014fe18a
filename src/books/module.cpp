#include "books/module.h"

#include "books/dm1_books.h"
#include "books/f_gpren.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"

namespace kovra::books {

BooksModule::BooksModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal,
                         goods::Dm1Goods& goods, Dm1Books& books)
    : m_shell(shell), m_clients(clients), m_journal(journal), m_goods(goods), m_books(books)
{
}

void BooksModule::declareForms(shell::FormList& forms)
{
    forms.add(51, f_gpren, "f_gpren", m_shell, m_clients, m_journal, m_goods, m_books);
}

void BooksModule::install(shell::TGlaven0& main)
{
    main.addMenuItem(main.Postavenosti1, "N25", QStringLiteral("Годишен пренос !!!"), [this] { N25Click(); });
}

void BooksModule::N25Click()
{
    if (!m_shell.session().rights.isAdministrator())
        return;
    f_gpren->prepare();
    f_gpren->showNormal();
    f_gpren->raise();
}

} // namespace kovra::books
