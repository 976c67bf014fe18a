#pragma once
// DM3's customs tariff register of the tenant (Qcartarifi): the codes items
// name in parts.ctarifa, with the duty percent the import costing reads;
// and its fill from the codes the items use.

#include "data/query.h"

namespace kovra::data { struct Session; }
namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods {

// "Пополни царински тарифи од Материјали": every tariff code the items of
// the session's item group use (an empty one included) that the tenant's
// register lacks is added with its code only, in code order. One
// transaction of the runner with the register read under a lock, so a fill
// run twice, or on two workstations at once, adds each code once. Returns
// how many were added; data::Refused when the register's rule refuses
// (goods/registers/dm1_registers.h).
int fillTariffsFromItems(data::Connection& conn, const data::Session& s);

class Dm3Tariffs {
public:
    Dm3Tariffs(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3Tariffs(const Dm3Tariffs&) = delete;
    Dm3Tariffs& operator=(const Dm3Tariffs&) = delete;

    data::Query Qcartarifi;
    data::DataSource DQcartarifi{&Qcartarifi};

    // Opens the register on the session's tenant, or reads it again.
    void openRegister();
    // The fill above, the open row posted first and the register read again.
    int fillFromItems();
    // Whether the session the register follows may write it.
    bool mayWrite() const;

    shell::Dm1Shell& shell() const { return m_shell; }

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::goods
