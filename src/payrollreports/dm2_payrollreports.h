#pragma once
// Payroll reports' part of the second data module: the annual
// personal-income-tax return per employee of the session's client and year.
// Qpddgikod1 the tax office's income codes of the return, Qpdd_givid the
// tenant's kinds of income, Qpdd_gi1 the rows of the current kind (pending
// changes applied every 26th change, or at once with the client's
// immediate-apply option), Mmeseci the payroll months a gathering can take,
// and the read-only views of the reports, the files and the
// tax-by-municipality grid. The per-employee payroll sums are payroll's
// Qplata12.
//
// Kinds and rows change only while the window's "Може промени" is ticked
// (`mayChange`) and, rows, only on the live server; a refused change is
// cancelled without a word. Every write passes the write guard with the
// payroll right f03 for the business year.

#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "payrollreports/dm2_payrolllists.h"
#include "payrollreports/dm2_contracts.h"
#include "payrollreports/dm2_otherincome.h"
#include "payrollreports/dm2_payslips.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

class Dm2PayrollReports {
public:
    Dm2PayrollReports(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll);
    Dm2PayrollReports(const Dm2PayrollReports&) = delete;
    Dm2PayrollReports& operator=(const Dm2PayrollReports&) = delete;

    data::Query Qpddgikod1;     // the return's income codes (gioz 1), by red
    data::DataSource DQpddgikod1{&Qpddgikod1};
    data::Query Qpdd_givid;     // the tenant's kinds of income, by vid; opis2 the code's text
    data::DataSource DQpdd_givid{&Qpdd_givid};
    data::Query Qpdd_gi1;       // rows of the current kind (param vid)
    data::DataSource DQpdd_gi1{&Qpdd_gi1};
    data::MemTable Mmeseci;     // payroll months: godmes, kroz, obvrska, dane, vrska, vid_pl
    data::DataSource DMmeseci{&Mmeseci};
    data::Query Qpdd_gi2;       // per person and code, for the overview and the certificates
    data::Query Qpdd_gi3;       // per month and code, for the "Test" workbook
    data::Query Qpdd_gipd;      // holiday allowances by the employee's municipality
    data::DataSource DQpdd_gipd{&Qpdd_gipd};
    Dm2Payslips payslips;       // payslips, the pay card and the certificate
    Dm2PayrollLists lists;      // the monthly lists and the labour statistics
    Dm2Contracts contracts;     // the service contracts' kinds and payments
    Dm2OtherIncome other;       // the return for other recipients

    // "Може промени" of the window.
    std::function<bool()> mayChange = [] { return false; };
    // Runs after another kind became current (its rows read already).
    std::function<void()> onKindChanged;

    payroll::Dm2Payroll& payroll() { return m_payroll; }
    shell::Dm1Shell& shell() { return m_shell; }
    data::Connection& connection() { return m_conn; }
    data::Session session() const;
    data::WriteRule writeRule() const;

    // The current kind's vid and code; empty without one.
    QString currentVid() const;
    QString currentKod() const;
    // Makes the kind with code `kod` current; false when there is none.
    bool locateKod(const QString& kod);
    // The code list, the kinds and the rows read again.
    void reopenAll();
    // The rows of the current kind read again (pending ones applied first).
    void reopenRows();
    // Pending row changes written and the counter restarted.
    void applyRows();

private:
    void setUpCodes();
    void setUpKinds();
    void setUpRows();
    void setUpViews();
    void rowPosted();
    void employeeChanged(data::Field& f);
    void propertyChanged(data::Field& f);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    payroll::Dm2Payroll& m_payroll;
    int m_changes = 0;
};

} // namespace kovra::payrollreports
