#pragma once
// Payroll's part of the seventh data module: the payroll rows and the
// employees of a client flat, read only, for the analysis exports of the
// statutory reporting.

#include "data/query.h"

#include <QStringList>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::payroll {

class Dm7Payroll {
public:
    // `monthNames` gives the main window's month names, January first.
    Dm7Payroll(data::Connection& conn, shell::Dm1Shell& shell, std::function<QStringList()> monthNames);
    Dm7Payroll(const Dm7Payroll&) = delete;
    Dm7Payroll& operator=(const Dm7Payroll&) = delete;

    // The employee rows (sifra > 0) of the active payrolls of one client and
    // year (parameter kcg), correction payrolls ("103", "223") left out,
    // each with its hours row when it has one (cas10 and izn10 with the
    // 11th column added), by month and employee. Calculated: rb (left
    // empty), data (the first of the payroll's month) and cmesec (the month
    // and its name; a month that is no number counts as January).
    data::Query Qplata_vkup2;
    // The employees with a row in those payrolls of either of two client
    // years (kcg1, kcg2), by code, with imeprez (first name and surname) and
    // the calculated starost (age this year, personalnumber.h).
    data::Query Qpl_rab;

    void openPayrollRows(const QString& kcg);
    void openEmployees(const QString& kcg1, const QString& kcg2);

private:
    shell::Dm1Shell& m_shell;
    std::function<QStringList()> m_monthNames;
};

} // namespace kovra::payroll
