#pragma once
// The return of income paid to other recipients (farmers whose produce the
// client bought, say), a part of the payroll reports' DM2 part: the rows of
// the session's client and year (pdd_gi rows with gioz 2), posted at once,
// each post through the write guard with the payroll right f03 for the
// business year, and only while the window's "Може промени" is ticked (a
// refused change is cancelled without a word). Qpddgikod2 the return's
// income codes, Qpddz_gi2 the rows summed per recipient and code for the
// XML return and the prints.

#include "data/guard.h"
#include "data/query.h"
#include "data/session.h"

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payrollreports {

class Dm2OtherIncome {
public:
    Dm2OtherIncome(data::Connection& conn, shell::Dm1Shell& shell);
    Dm2OtherIncome(const Dm2OtherIncome&) = delete;
    Dm2OtherIncome& operator=(const Dm2OtherIncome&) = delete;

    data::Query Qpdd_giozp;   // the rows, in the order they were written
    data::DataSource DQpdd_giozp{&Qpdd_giozp};
    data::Query Qpddgikod2;   // the return's income codes (gioz 2), by kod
    data::DataSource DQpddgikod2{&Qpddgikod2};
    data::Query Qpddz_gi2;    // rows above 0 per embg and code between two embg; order set by the caller

    // "Може промени" of the window.
    std::function<bool()> mayChange = [] { return false; };

    data::Session session() const;
    data::WriteRule writeRule() const;
    data::Connection& connection() { return m_conn; }
    shell::Dm1Shell& shell() { return m_shell; }

    // The codes and the rows read again.
    void reopenAll();
    // Pending row edits posted.
    void postRows();

private:
    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::payrollreports
