#pragma once
// Payroll reports' datasets of the payslips, the pay card and the salary
// certificate (held by DM2 beside the annual return's part):
//
// - first generation: Qisp_list2 the pay rows of a payroll with the
//   employee and the unit, and per pay row Qisp_list5 (its additional
//   calculation), Qisp_listdo1/Qisp_do2 (its allowances and their sum),
//   Qisp_listod1/Qisp_od2 (its deductions, their sum and number) and
//   Qpl_odb8 (the employee's instalment deductions still open); Qsuperclient
//   the tenant's group client;
// - Qprosek and Qprosek2: one employee's pay rows and additional
//   calculations of a run of months;
// - second generation: Qpln_graf the working-time periods of one pay row
//   and Mplgraf the bars of the payslip's chart.
//
// All read only.

#include "data/memtable.h"
#include "data/query.h"

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payrollreports {

class Dm2Payslips {
public:
    Dm2Payslips(data::Connection& conn, shell::Dm1Shell& shell);
    Dm2Payslips(const Dm2Payslips&) = delete;
    Dm2Payslips& operator=(const Dm2Payslips&) = delete;

    data::Query Qisp_list2;     // params vrska, s1..s2 codes, e1..e2 units; by unit, code, brpri
    data::Query Qisp_list5;     // param vrska2
    data::Query Qisp_listdo1;   // params vrska, csifra, brpri
    data::Query Qisp_do2;
    data::Query Qisp_listod1;
    data::Query Qisp_od2;       // vkiznos, kolku
    data::Query Qpl_odb8;       // params csifra, vrska
    data::Query Qsuperclient;   // param knig
    data::Query Qprosek;        // params knig, client, godmes, godmes2, csifra, vid_pl
    data::Query Qprosek2;
    data::Query Qpln_graf;      // param vrska2, knig
    data::Query Qisplist_per;   // every period of one later pay row (vrska2, knig) by section and day
    data::MemTable Mplgraf;     // sifra, nn, p1..p8, d1..d8, v1..v8, t1..t8

    data::Connection& connection() { return m_conn; }
    shell::Dm1Shell& shell() { return m_shell; }

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::payrollreports
