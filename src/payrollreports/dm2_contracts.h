#pragma once
// Service contracts of the session's client and year, a part of the payroll
// reports' DM2 part: the client's kinds of payment (pdd_givid rows with the
// client-year's kcg) and the payments of the current kind (pdd_gi rows with
// gioz 3), both posted at once, each post through the write guard with the
// payroll right f03 for the business year. Qdog_delo4 groups a month's
// payments for the listing and the monthly return, Qdog_delo3 sums them per
// employee, Mdog_delo is the per-employee listing.
//
// A payment's tax and contributions follow its net and recognised-expense
// percentage (payroll's presmetajDog); a percentage the calculation does not
// know is refused when the payment is posted (it would leave a stale tax).

#include "core/currency.h"
#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"

#include <QDate>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::payroll {
class Dm2Payroll;
}

namespace kovra::payrollreports {

// The recognised-expense percentages the contract calculation knows.
bool knownExpensePercent(const core::Currency& ptrosok);
// The message a payment with another percentage gets.
QString expensePercentText();

class Dm2Contracts {
public:
    Dm2Contracts(data::Connection& conn, shell::Dm1Shell& shell, payroll::Dm2Payroll& payroll);
    Dm2Contracts(const Dm2Contracts&) = delete;
    Dm2Contracts& operator=(const Dm2Contracts&) = delete;

    data::Query Qdog_delo1;   // the client-year's kinds of payment, by vid
    data::DataSource DQdog_delo1{&Qdog_delo1};
    data::Query Qdog_delo2;   // payments of the current kind, by data
    data::DataSource DQdog_delo2{&Qdog_delo2};
    data::Query Qdog_delo4;   // a month's payments grouped by kod, viddog, embg, ptrosok, status
    data::DataSource DQdog_delo4{&Qdog_delo4};
    data::Query Qdog_delo3;   // a month's payments summed per employee
    data::MemTable Mdog_delo; // the per-employee listing
    data::DataSource DMdog_delo{&Mdog_delo};

    // Today (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    data::Session session() const;
    data::WriteRule writeRule() const;
    data::Connection& connection() { return m_conn; }
    payroll::Dm2Payroll& payroll() { return m_payroll; }
    shell::Dm1Shell& shell() { return m_shell; }

    // The kinds read again (on the first one) with the current kind's payments.
    void reopenAll();
    // The payments of the current kind read again.
    void reopenPayments();
    // "+1": a kind numbered after the client-year's last one, written at
    // once, made current. Returns its vid.
    QString addKind();
    // Deletes the current kind with its payments in one transaction; needs
    // the whole-document permission (else the refusal's text through the
    // material-records status bar, false).
    bool deleteKind();
    // A click in the kind's "прид" column: bezprid toggled, the kind posted
    // and every payment of the kind worked out again and posted.
    void toggleBezprid();
    // "*": every payment from the current one to the last posted again (the
    // before-post rule runs, the calculation does not).
    void repostFromCurrent();
    // The payment rule: tax and contributions of the current payment in edit
    // from its net, percentage and the kind's bezprid.
    void presmetaj_dog();
    // The month's groups of Qdog_delo4 (month 1..12 of the session year).
    void openMonth(int month);
    // The per-employee listing of `month` into Mdog_delo: the minimum wage
    // of the open payroll parameters, and for an employee in the payroll
    // open in the payroll window with obligation "201" its gross,
    // contributions and tax.
    void fillEmployeeListing(int month);

private:
    void setUpKinds();
    void setUpPayments();
    void setUpViews();
    void employeeChanged(data::Field& f);

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    payroll::Dm2Payroll& m_payroll;
};

} // namespace kovra::payrollreports
