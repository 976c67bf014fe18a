#include "money/obligations.h"

#include "ledger/openitems/balancefold.h"
#include "ledger/openitems/dm1_openitems.h"

namespace kovra::money {

int foldPartnerBalances(ledger::Dm1OpenItems& dm, const data::Session& session, const BalanceSettings& s,
                        const std::function<void(const QString&)>& status)
{
    ledger::OpenItemsSettings settings;
    settings.currencyPart = false;
    settings.customers = s.side == PartnerSide::Customers;
    settings.suppliers = s.side == PartnerSide::Suppliers;
    settings.naturalPersons = s.naturalPersons;
    settings.stateDate = s.stateDate;
    const int written = ledger::foldBalances(dm, session, settings, ledger::BalanceFold{}, status);
    dm.QMQftsum1.close();
    dm.QMQftsum1.open();
    return written;
}

} // namespace kovra::money
