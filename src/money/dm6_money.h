#pragma once
// Money's part of the sixth data module: the accounting-fee calculator's
// fee kinds, the template and the tenant's price lists, the client's fee
// rows and the queries that count the work recorded for a client.

#include "core/currency.h"
#include "data/connection.h"
#include "data/query.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::money {

class Dm6Money {
public:
    Dm6Money(data::Connection& conn, shell::Dm1Shell& shell);
    Dm6Money(const Dm6Money&) = delete;
    Dm6Money& operator=(const Dm6Money&) = delete;

    data::Query Qknig_calc0;    // fee kinds, by red (read only)
    data::DataSource DQknig_calc0{&Qknig_calc0};
    data::Query Qknig_calc10;   // the template tenant's price list (read only)
    data::Query Qknig_calc1;    // the tenant's price list with the kind's opis and red, by red
    data::DataSource DQknig_calc1{&Qknig_calc1};
    data::Query Qknig_calc2;    // the client's fee rows with cena, vogodina, opis, red; iznos calculated
    data::DataSource DQknig_calc2{&Qknig_calc2};

    // ---- counts of a client-year's work in a period (:kcg, :d1, :d2)
    data::Query Qdok12;   // goods lines with an item per document kind and warehouse
    data::Query Qdok11;   // documents per kind
    data::Query Qgk;      // ledger lines: the counts Qgk_1 .. Qgk_5 as columns gk1 .. gk5
    data::Query Qpl;      // payrolls of :kn_cli calculated in the period (pl1), their rows (pl2), changes (pl3)
    data::Query Qos;      // fixed-asset movements of :knig/:client: depreciation (os1) and every other kind (os2)
    data::Query Qfin_op;  // work per operator: ledger lines and goods lines, by user_id

    // Sum over the client's fee rows of dali × iznos, as a whole number
    // with thousands separators; shown through `total` when set.
    core::Currency Qknig_calc2Total();
    std::function<void(const QString&)> total;

    // The template tenant (setting ledger.template_tenant, 1001).
    static int templateTenant();

    // Opens or reopens the kinds, both price lists and the fee rows on the
    // session as it stands.
    void openCalculator();

    data::Connection& connection() const { return m_conn; }
    shell::Dm1Shell& shell() const { return m_shell; }

private:
    void setUpLists();
    void setUpCounts();

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::money
