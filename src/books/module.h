#pragma once
// The books as a module: the year-end transfer form from the main menu's
// "Годишен пренос !!!"; the income and expense book from the main window's
// "Приходи - расходи" and the VAT invoice book from "Книга влезни излезни ф-ри";
// the additional-overviews window from "Документи → Дополнителни прегледи".

#include "books/overview_parts.h"
#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Journal;
class Dm1Ledger;
class Dm1Findok;
}
namespace kovra::goods {
class Dm1Goods;
class Dm1GoodsRegisters;
class Dm1GoodsInvoices;
}

namespace kovra::books {

class Dm1Books;
class Dm6Books;

// What the income and expense book works on beside the parts above: the
// ledger's partner lookups, the units register and DM6's books part (made
// after the modules, so reached through a getter).
struct IncomeBookParts {
    ledger::Dm1Ledger* ledger = nullptr;
    goods::Dm1GoodsRegisters* registers = nullptr;
    std::function<Dm6Books&()> dm6;
    // The goods documents' invoice overviews the VAT book is filled from.
    goods::Dm1GoodsInvoices* invoices = nullptr;
    // The financial documents the year-end transfer carries claims into.
    ledger::Dm1Findok* findok = nullptr;
    // The additional-overviews window's parts (the balance test is DM6's).
    OverviewParts overviews;
};

class BooksModule : public shell::Module {
public:
    BooksModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal, goods::Dm1Goods& goods,
                Dm1Books& books, IncomeBookParts incomeBook = {});
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

    // "Годишен пренос !!!": administrators only; the finance page only with
    // the finance right.
    void N25Click();
    // "Приходи - расходи": administrators only; the twelve months made when
    // missing, the current calendar month selected.
    void b_esapClick(shell::TGlaven0& main);
    // "Книга влезни излезни ф-ри": the VAT invoice book of the session's kind.
    void b_kvifClick();
    // "Дополнителни прегледи": the overviews window with the state date of
    // today, its pictures and lists left as they were.
    void showOverviews();

private:
    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Journal& m_journal;
    goods::Dm1Goods& m_goods;
    Dm1Books& m_books;
    IncomeBookParts m_incomeBook;
};

} // namespace kovra::books
