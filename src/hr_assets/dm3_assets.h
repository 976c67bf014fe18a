#pragma once
// The fixed-asset part of the third data module: the tenant's groups (and
// the template tenant's), the count of active assets per group, the active
// assets of the current group, the current asset with its movements, the
// highest asset number, the client's places, the movement kinds and the
// session year's revaluation coefficients. The lists are read only: every
// change goes through the register service (hr_assets/fixedassets.h), after
// which the window reopens what it shows.

#include "data/datamodule.h"
#include "data/query.h"

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::hr_assets {

class Dm3Assets {
public:
    Dm3Assets(data::Connection& conn, shell::Dm1Shell& shell);
    Dm3Assets(const Dm3Assets&) = delete;
    Dm3Assets& operator=(const Dm3Assets&) = delete;

    data::Query Qosn_grupi;       // groups of :knig, by grupa
    data::DataSource DQosn_grupi{&Qosn_grupi};
    data::Query Qosn_grupi0;      // groups of the template tenant (:knig0)
    data::Query Qkolkuosn;        // active assets per group of :knig, :client
    data::Query Qosn_lista;       // active assets of the current group
    data::DataSource DQosn_lista{&Qosn_lista};
    data::Query Qosn_maticna;     // the asset :kod of :knig, :client
    data::DataSource DQosn_maticna{&Qosn_maticna};
    data::Query Qosn_promet;      // its movements by data, dok
    data::DataSource DQosn_promet{&Qosn_promet};
    data::Query Qosnposl;         // highest nkod of :knig, :client
    data::Query Qosn_mesto;       // places of :knig, :client
    data::DataSource DQosn_mesto{&Qosn_mesto};
    data::Query Qosn_reval;       // coefficients of :godina
    data::DataSource DQosn_reval{&Qosn_reval};
    data::Query Qosn_dok;         // movement kinds by red
    data::DataSource DQosn_dok{&Qosn_dok};

    // Opens the asset `kod` of the session's client with its movements.
    void openAsset(const QString& kod);

private:
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::hr_assets
