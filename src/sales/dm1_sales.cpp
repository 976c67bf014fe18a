/*
 * Wires the sales module's datasets at construction and supplies the rules its writes pass:
 * issueRowsRule builds on issueWriteRule and adds the unposted check unless pastPosted reports
 * that the program itself is writing.
 */
#include "sales/dm1_sales.h"

#include "goods/dm1_goods.h"
#include "goods/stock.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

Dm1Sales::Dm1Sales(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                   ledger::Dm1Ledger& ledger, goods::Dm1Goods& goods)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods)
{
    // The goods module gets a pointer to a member of this object, so the destructor has to set it
    // back to null.
    m_goods.doz2 = &doz2;
    setUpHeader();
    setUpLines();
    setUpGrid();
    setUpSerials();
    setUpTab();
    setUpInvoiceTab();
    setUpCopies();
    setUpTakeOver();
    setUpExport();
    goods::definePositionTable(Mitpoz12);
    setUpCosts();
    setUpMaterialNeed();
}

const data::Right& Dm1Sales::issueRight()
{
    static const data::Right right = data::Right("f02").orAll({"r02", "r10"});
    return right;
}

data::WriteRule Dm1Sales::issueWriteRule() const
{
    return data::WriteRule(m_shell.activation.current(), issueRight(), data::WriteScope::Year);
}

data::WriteRule Dm1Sales::issueRowsRule(const QString& dokbroj1) const
{
    data::WriteRule rule = issueWriteRule();
    if (!pastPosted())
        rule.unposted("dok1", "dokbroj1", dokbroj1);
    return rule;
}

data::Session Dm1Sales::entrySession() const
{
    data::Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    return s;
}

bool Dm1Sales::pastPosted() const
{
    // flagprengg is a pointer that may be unset, so it is tested before it is read.
    return doz2 || (m_goods.flagprengg && *m_goods.flagprengg);
}

} // namespace kovra::sales
