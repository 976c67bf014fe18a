#pragma once
// Statutory reporting as a module: the annual-accounts window f_xml, made
// after DM3, whose statutory part it works on, and the tax-office forms
// window f_obrazci, made after DM5 (the VAT return) and before DM7 (the
// interest kinds, reached once it exists). The annual accounts open through
// showF_xml (statutory/f_xml.h), the overviews window's "XML"; the tax-office
// forms through the overviews window's "УЈП Образци". The e-PDD tab of
// that window and the e-PDD posting window f_epdd_kn (made after it) work
// on DM6's statutory part, the payroll chosen in the payroll window and the
// client's payment accounts, reached through EpddSources.

#include "shell/subsystem.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
class Dm1Clients;
}
namespace kovra::ledger {
class Dm1Schemes;
class Dm1Ledger;
class Dm1OpenItems;
}
namespace kovra::goods {
class Dm1GoodsReports;
}

namespace kovra::payroll {
class Dm7Payroll;
}
namespace kovra::data {
class Query;
class DataSource;
}

namespace kovra::statutory {

class Dm3Statutory;
class Dm5Statutory;
class Dm6Statutory;
class Dm7Statutory;

// What the e-PDD tab reads from other data modules, reached once they exist.
struct EpddSources {
    std::function<Dm6Statutory&()> dm6;
    // The payroll months (DM2.Qplata1, its current row the chosen payroll)
    // and the paid employees of a payroll (DM2.Qplata12).
    std::function<data::Query&()> payrollMonths;
    std::function<data::Query&()> payrollLines;
    // The client's payment accounts (DM2.Qtris_podsm).
    std::function<data::DataSource&()> accounts;
    // The holiday allowances of the annual return (DM2.Qregres2).
    std::function<data::Query&()> holidayAllowances;
};

// What the interest-list tab reads from DM1: the partner search and the
// open-items engine's tables.
struct InterestSources {
    ledger::Dm1Ledger* ledger = nullptr;
    ledger::Dm1OpenItems* openItems = nullptr;
};

class StatutoryModule : public shell::Module {
public:
    // The data modules are made at their places in the creation order, after
    // the module: the getters reach their statutory parts once they exist.
    StatutoryModule(shell::Dm1Shell& shell, shell::Dm1Clients& clients, ledger::Dm1Schemes& schemes,
                    goods::Dm1GoodsReports& goodsReports,
                    std::function<Dm3Statutory&()> dm3, std::function<Dm5Statutory&()> dm5,
                    std::function<Dm7Statutory&()> dm7, EpddSources epdd = {}, InterestSources interest = {},
                    std::function<payroll::Dm7Payroll&()> payroll = {});
    void declareForms(shell::FormList& forms) override;
    void install(shell::TGlaven0& main) override;

private:
    void installEpdd(shell::TGlaven0& main);
    void installInterest();
    void installRequests();
    void installBi();

    shell::Dm1Shell& m_shell;
    shell::Dm1Clients& m_clients;
    ledger::Dm1Schemes& m_schemes;
    goods::Dm1GoodsReports& m_goodsReports;
    std::function<Dm3Statutory&()> m_dm3;
    std::function<Dm5Statutory&()> m_dm5;
    std::function<Dm7Statutory&()> m_dm7;
    EpddSources m_epdd;
    InterestSources m_interest;
    std::function<payroll::Dm7Payroll&()> m_payroll;
};

} // namespace kovra::statutory
