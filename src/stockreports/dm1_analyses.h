#pragma once
// DM1's datasets of the analysis tab that no earlier area owns: the import
// list (Quvoz_an), the realisation by buyers (Qizlezni_f2), the purchases of
// an item in every warehouse (Q_nabp2), the turnover of a warehouse per
// item and document kind (Q_real1 with its calculated promet) and the top
// list's view of the stock-list table by value (MQvlezizlez1).

#include "data/memtable.h"
#include "data/query.h"

namespace kovra::goods { struct InvoiceRange; }
namespace kovra::shell { class Dm1Shell; }

namespace kovra::stockreports {

class Dm1Analyses {
public:
    Dm1Analyses(data::Connection& conn, shell::Dm1Shell& shell, data::MemTable& Mvlezizlez);
    Dm1Analyses(const Dm1Analyses&) = delete;
    Dm1Analyses& operator=(const Dm1Analyses&) = delete;

    // Import documents ("uvoz") with a foreign amount, in the range, by
    // warehouse and number.
    data::Query Quvoz_an;
    // Per buyer (firma > 0) the outgoing invoices' total in the date,
    // warehouse and number ranges, by region, place and sort name.
    data::Query Qizlezni_f2;
    // Per item the purchases of every warehouse of the client-year up to a
    // date (kcg, d2): kolicina, iznos.
    data::Query Q_nabp2;
    // Per item group, item and kind the lines of a warehouse's documents of
    // up to seven kinds in a period (kcg, kn_pgr, mag, dok1..dok7, d1, d2),
    // by group, brand, item and kind; promet is iznos2 for a retail day
    // ("DP"), else pobaruva_m1.
    data::Query Q_real1;
    // The stock-list table by value, largest first.
    data::MemQuery MQvlezizlez1;
    data::DataSource DMQvlezizlez1{&MQvlezizlez1};

    void openImports(const goods::InvoiceRange& r);
    void openRealisation(const goods::InvoiceRange& r);

private:
    shell::Dm1Shell& m_shell;
    data::MemDatabase m_memory;
};

} // namespace kovra::stockreports
