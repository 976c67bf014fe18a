/*
 * Registers the books' windows with the shell, hooks them to the main window's menus and modules,
 * and opens them. declareForms leaves factories that build the forms and wire their callbacks;
 * install adds the entries whose handlers prepare a form, show it and raise it. The handlers use
 * the global form pointers without a check, so the forms must exist before an entry is used. The
 * two books that need DM6 are declared and installed only when its getter is set.
 */
#include "books/module.h"

#include "books/dm1_books.h"
#include "books/dm6_books.h"
#include "books/f_esap.h"
#include "books/f_gpren.h"
#include "books/f_kupdob.h"
#include "books/f_kvif.h"
#include "shell/dm1shell.h"
#include "data/schema.h"
#include "ledger/window/finansii.h"
#include "money/f_izvodi.h"
#include "shell/glaven0.h"

namespace kovra::books {

BooksModule::BooksModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Journal& journal,
                         goods::Dm1Goods& goods, Dm1Books& books, IncomeBookParts incomeBook)
    : m_shell(shell), m_clients(clients), m_journal(journal), m_goods(goods), m_books(books),
      m_incomeBook(std::move(incomeBook))
{
}

void BooksModule::declareForms(shell::FormList& forms)
{
    forms.add(51, f_gpren, "f_gpren", m_shell, m_clients, m_journal, m_goods, m_books);
    // Without the DM6 getter the form is not declared, because its factory calls the getter and an
    // empty std::function throws. The ledger and registers pointers are dereferenced here as well,
    // so they must be set whenever dm6 is.
    if (m_incomeBook.dm6)
        forms.add(70, [this](ui::FormOwner& owner) {
            owner.create(f_esap, "f_esap", m_shell, *m_incomeBook.ledger, *m_incomeBook.registers, m_incomeBook.dm6());
        });
    if (m_incomeBook.dm6)
        forms.add(71, [this](ui::FormOwner& owner) {
            owner.create(f_kvif, "f_kvif", m_shell, *m_incomeBook.ledger, m_books, m_incomeBook.dm6().kvif);
            if (m_incomeBook.invoices)
                f_kvif->setGoodsSource(kvifGoodsSource(*m_incomeBook.invoices));
        });
    forms.add(19, [this](ui::FormOwner& owner) {
        // A copy, so the fallback below stays out of m_incomeBook. A balance test given by the
        // caller wins; otherwise DM6's is fetched at the time of the call.
        OverviewParts parts = m_incomeBook.overviews;
        if (m_incomeBook.dm6 && !parts.balanceTest)
            parts.balanceTest = [this]() -> BalanceTest& { return m_incomeBook.dm6().knslag; };
        owner.create(f_kupdob, "f_kupdob", m_shell, m_clients, m_books, parts);
        f_kupdob->templatesDir = [] { return data::templatesDir(); };
        f_kupdob->exportChosen = [] { return ledger::f_finansii && ledger::f_finansii->RadioButton2->isChecked(); };
        // The finance window is looked up at each call, not when the callback is wired; while it
        // does not exist, the default-built period is returned.
        f_kupdob->ledgerPeriod = [] {
            Tf_kupdob::LedgerPeriod p;
            if (ledger::f_finansii)
                p = {ledger::f_finansii->ME1->text(),     ledger::f_finansii->Edit4->text(),
                     ledger::f_finansii->Edit5->text(),   ledger::f_finansii->ME2->text(),
                     ledger::f_finansii->odkonto->text(), ledger::f_finansii->dokonto->text(),
                     ledger::f_finansii->Edit7->text()};
            return p;
        };
        f_kupdob->ledgerVoucher = [](bool yearPeriod) -> ledger::Dm1Journal* {
            if (!ledger::f_finansii)
                return nullptr;
            ledger::f_finansii->showNormal();
            ledger::f_finansii->raise();
            if (yearPeriod)
                ledger::f_finansii->Label5Click();
            return &ledger::f_finansii->dm();
        };
        f_kupdob->openStatement = [] {
            if (money::f_izvodi)
                money::f_izvodi->otvori();
        };
        f_kupdob->showVoucherLine = [](const QString& nalog, const QString& podgrupa, int idgkniga) {
            if (!ledger::f_finansii)
                return;
            ledger::f_finansii->postavi_vo_nalog(nalog, podgrupa, idgkniga);
            ledger::f_finansii->showNormal();
            ledger::f_finansii->raise();
        };
    });
}

void BooksModule::install(shell::TGlaven0& main)
{
    main.addMenuItem(main.Dokumenti1, "Dopolnitelnipregledi1", QStringLiteral("Дополнителни прегледи"),
                     [this] { showOverviews(); });
    main.addMenuItem(main.Postavenosti1, "N25", QStringLiteral("Годишен пренос !!!"), [this] { N25Click(); });
    // The same condition as in declareForms: without DM6 no f_esap is declared that the click
    // could use.
    if (m_incomeBook.dm6)
        main.addModule({QStringLiteral("b_esap"), [this, &main] { b_esapClick(main); }, true});
    if (m_incomeBook.dm6)
        main.addModule({QStringLiteral("b_kvif"), [this] { b_kvifClick(); }, true});
}

void BooksModule::N25Click()
{
    if (!m_shell.session().rights.isAdministrator())
        return;
    // findok is set before prepare, so the form already has it while it prepares.
    f_gpren->findok = m_incomeBook.findok;
    f_gpren->prepare();
    f_gpren->showNormal();
    f_gpren->raise();
}

void BooksModule::b_esapClick(shell::TGlaven0& main)
{
    if (!main.requireAdministrator())
        return;
    m_incomeBook.dm6().monthNames = main.mmesec;
    f_esap->prepare(m_shell.clock().date());
    f_esap->showNormal();
    f_esap->raise();
}

void BooksModule::showOverviews()
{
    // The date is set before CheckBox2Click, so whatever that handler reads from ME2 is today's,
    // for example 05-03-24 on 5 March 2024.
    f_kupdob->ME2->setText(m_shell.clock().date().toString(QStringLiteral("dd-MM-yy")));
    if (f_kupdob->CheckBox2->isChecked())
        f_kupdob->CheckBox2Click();
    f_kupdob->showNormal();
    f_kupdob->raise();
}

void BooksModule::b_kvifClick()
{
    f_kvif->prepare();
    f_kvif->showNormal();
    f_kvif->raise();
}

} // namespace kovra::books
