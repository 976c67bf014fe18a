#pragma once
// Payroll reports' datasets of the monthly lists and the labour statistics
// of one first-generation payroll (param vrska, the open payroll's key),
// held by DM2 beside the payslips:
//
// - Qpl_kumsif the sums per other-payer code, Qkumulativ1 the payroll's sums
//   in one row, Qkumulativ3 the same per business unit (e1..e2),
//   Qkumulativ5 the hours and amounts per hour kind, Qnadomest1 the firm's
//   sick pay per percentage, Qnadomest2 the payments of another payer per
//   code (pd: the code's tax when it does not begin with 1), Qpl_odbitok3
//   the deductions per creditor, Qplata2c the rows with a code by code;
// - Qpl_stat1, Qpl_stat1a, Qpl_stat2 and Qpraznici2 what the labour
//   statistics read, Mstat1 .. Mstat3 its tables (every counter starts at 0).
//
// All read only.

#include "data/memtable.h"
#include "data/query.h"

namespace kovra::payrollreports {

class Dm2PayrollLists {
public:
    explicit Dm2PayrollLists(data::Connection& conn);
    Dm2PayrollLists(const Dm2PayrollLists&) = delete;
    Dm2PayrollLists& operator=(const Dm2PayrollLists&) = delete;

    data::Query Qpl_kumsif;
    data::Query Qkumulativ1;
    data::Query Qkumulativ3;    // params vrska, e1, e2; by unit
    data::Query Qkumulativ5;
    data::Query Qnadomest1;
    data::Query Qnadomest2;
    data::Query Qpl_odbitok3;
    data::Query Qplata2c;
    data::Query Qpl_stat1;      // by code and payment number
    data::Query Qpl_stat1a;     // the rows of a payment number other than "1"
    data::Query Qpl_stat2;      // one row per code
    data::Query Qpraznici2;     // public holidays, params od, do
    data::MemTable Mstat1;      // red, opis, pole1..pole4, prest1..prest4
    data::MemTable Mstat2;      // red, opis, pole1..pole7
    data::MemTable Mstat3;      // t511 .. t102

    // Mstat3's counters in the order of the form.
    static const QStringList& stat3Fields();
    // The row texts of Mstat1 (1 to 13) and Mstat2 (1 to 11).
    static QString stat1Text(int red);
    static QString stat2Text(int red);
    void Mstat1NewRecord(data::Dataset& ds);
    void Mstat2NewRecord(data::Dataset& ds);
    void Mstat3NewRecord(data::Dataset& ds);

    data::Connection& connection() { return m_conn; }

private:
    data::Connection& m_conn;
};

} // namespace kovra::payrollreports
