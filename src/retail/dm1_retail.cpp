/*
 * Sets up the retail data module and holds the write check and partner rules its parts share.
 * mayWrite() answers before an edit begins, while writeRule() carries the same right and year
 * scope into the transaction.
 */
#include "retail/dm1_retail.h"

#include "data/fields.h"
#include "data/guard.h"
#include "ledger/dm1_ledger.h"
#include "shell/dm1shell.h"

namespace kovra::retail {

using data::F;
using data::text;

Dm1Retail::Dm1Retail(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                     ledger::Dm1Ledger& ledger, goods::Dm1Goods& goods, sales::Dm1Sales& sales)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods), m_sales(sales)
{
    initDay();
    initBill();
    initCharges();
    initPos();
    initCorrections();
    initReviews();
}

const data::Right& Dm1Retail::retailRight()
{
    static const data::Right right = data::Right("f02").orAll({"r10"});
    return right;
}

data::WriteRule Dm1Retail::writeRule() const
{
    return data::WriteRule(m_shell.activation.current(), retailRight(), data::WriteScope::Year);
}

bool Dm1Retail::mayWrite()
{
    // The rights in this copy of the scope are replaced by the current activation's, so the check
    // uses the same rights as writeRule().
    data::Session s = m_shell.scope();
    s.rights = m_shell.activation.current().rights;
    const auto why = data::writeRefusal(s, retailRight(), data::WriteScope::Year);
    if (!why)
        return true;
    if (*why != data::Refusal::BackupServer && status)
        status(data::Refused::messageFor(*why));
    return false;
}

void Dm1Retail::partnerKeyRule(data::Field& firma)
{
    F(*firma.dataset(), "cfirma")->setAsString(m_shell.scope().cfirma(firma.asInteger()));
}

void Dm1Retail::partnerNameRule(data::Field& cfirma)
{
    // Reopens the ledger's own Qfirmi for this key, so the name must be read after it.
    m_ledger.openQfirmi(cfirma.asString());
    F(*cfirma.dataset(), "fir_ime")->setAsString(text(m_ledger.Qfirmi, "fir_ime"));
}

} // namespace kovra::retail
