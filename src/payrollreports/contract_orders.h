#pragma once
// "Пренеси во ТРИС": the current contract kind's payments as orders of the
// treasury's open payment list, through money's order writer: one form "60"
// order per payment paid (net to the payee's account) and, when tax was
// withheld, one form "70" order of the tax to the budget's treasury account
// with the revenue sub-account of the client's municipality. The orders are
// saved together in one transaction; a second run for the same kind into the
// same list replaces the orders the first one wrote.
//
// The treasury account and the sub-account pattern ("{opst}" stands for the
// client's municipality) are the settings
// payrollreports.contract_tax_account and
// payrollreports.contract_tax_subaccount.

#include <QString>

namespace kovra::money {
class Dm2Money;
}
namespace kovra::shell {
class Dm1Clients;
}

namespace kovra::payrollreports {

class Dm2Contracts;

struct ContractOrdersResult {
    int orders = 0;      // payee orders written
    bool taxOrder = false;
};

// What marks the orders of kind `vid` in a list.
QString contractOrderSource(const QString& vid);

// Writes the orders; a municipality missing from the client's payees of
// payroll obligations, a missing list or an order the list's rules refuse
// stops it with a KovraError and writes nothing.
ContractOrdersResult transferContractOrders(Dm2Contracts& contracts, shell::Dm1Clients& clients, money::Dm2Money& money);

} // namespace kovra::payrollreports
