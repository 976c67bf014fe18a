#pragma once
// Statutory reporting's part of the sixth data module: the advance
// personal-income-tax calculations (e-PDD) of the session's client and year.
// Qepdd1 the calculations (headers), Qepdd2 the payee lines of the current
// one, the income kinds (Qprihodi) and sub-kinds (Qpodprihodi of the current
// kind, Qvidprihodi all of them), the tax per municipality (Qepdd_opst), the
// payees a search found (Qnajfirrab), the year's overview (Qepddgod) and the
// copied lines (Mpdd).
//
// The line rules keep a line consistent: a net, an advance, a gross or an
// exempt part typed by the operator converts through the sub-kind's rates;
// the same value written by code only recomputes the tax and the VAT. What
// counts as typed is explicit: the line-entry flag (`lineEntry`, the
// window's line grid has the focus or a batch fill runs) together with the
// dataset's selected field (data/editcontext.h), which the grid moves with
// its current column and a fill selects for its scope.
//
// A calculation with a voucher number (`nalog`) keeps its lines as they are;
// every write passes the write guard with the finance right f01 and the
// calculation's posted mark, read in the writing transaction.

#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"
#include "data/session.h"
#include "ledger/posting/epddreturns.h"

#include <QDate>

#include <functional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class Dm6Statutory {
public:
    Dm6Statutory(data::Connection& conn, shell::Dm1Shell& shell);
    Dm6Statutory(const Dm6Statutory&) = delete;
    Dm6Statutory& operator=(const Dm6Statutory&) = delete;

    data::Query Qprihodi;        // income kinds, by prihod_kod; prihod_opis2 calculated
    data::DataSource DQprihodi{&Qprihodi};
    data::Query Qpodprihodi;     // sub-kinds in force of the current line's kind; podpr_opis2 calculated
    data::DataSource DQpodprihodi{&Qpodprihodi};
    data::Query Qvidprihodi;     // every sub-kind, by podprih_kod
    data::Query Qepdd1;          // the client-year's calculations, by broj
    data::DataSource DQepdd1{&Qepdd1};
    data::Query Qepdd2;          // the lines of the current calculation
    data::DataSource DQepdd2{&Qepdd2};
    data::Query Qepdd_opst;      // tax of the current calculation per municipality
    data::Query Qnajfirrab;      // payees found by the last search
    data::DataSource DQnajfirrab{&Qnajfirrab};
    data::Query Qepddgod;        // the year's lines with their date and sub-kind
    data::MemTable Mpdd;         // idepdd2 of the copied lines

    // The line-entry state: the line grid has the focus, or a fill runs.
    bool lineEntry = false;
    // The last line posted while entering lines gives every new line its
    // way of payment and codes.
    int nacin = 0;
    QString kod3;
    QString kod4;

    // While set (a batch fill in one transaction), a line's post leaves the
    // totals and the header as they were; the batch writes and reads them
    // once at its end, in its transaction.
    bool batchRunning = false;

    // The sub-kind of a sub-code by the rate table (Qvidprihodi when open,
    // else the server's); none for a code not there.
    std::optional<ledger::IncomeKind> incomeKind(const QString& podprih_kodc) const;

    // The account the payees are paid from for a new calculation (the
    // module: the current row of the client's payment accounts).
    std::function<QString()> defaultAccount;
    // Today's date (tests set another).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    data::Session session() const;
    // Calculations and lines: the finance right, the year.
    data::WriteRule writeRule() const;
    // As writeRule, refused once the current calculation has a voucher number.
    data::WriteRule lineWriteRule() const;

    // The current calculation's number (0 without one) and key.
    int currentNumber() const;
    QVariant currentId() const;
    bool posted() const;

    // The header's neto, bruto and pdd become its lines' sums (written and
    // read again); the current line stays current.
    void Qepdd2_total();
    // The lines of the current calculation read again.
    void reopenLines();
    // Qepdd_opst read again for the current calculation.
    void openTaxByMunicipality();
    // Qprihodi on the current line's income kind, so that Qpodprihodi holds
    // its sub-kinds in force.
    void followKind();
    // Deletes every line of the current calculation by one statement and
    // sets the totals, in one transaction; the lines are read again.
    void deleteLines();
    // The current calculation with its lines, in one transaction: refused
    // without the whole-document permission or with a voucher number
    // (false, after the message).
    bool deleteCalculation();

private:
    void setUpCodes(data::Connection& conn);
    void setUpHeaders(data::Connection& conn);
    void setUpLines(data::Connection& conn);
    void setUpViews(data::Connection& conn);
    // Whether the change of `f` was typed (see above).
    bool typed(const data::Field& f) const;
    void amountChanged(data::Field& f);
    void partnerChanged(data::Field& f);
    void employeeChanged(data::Field& f);
    // Refuses the operation with the message when the header has a voucher
    // number.
    void refuseWhenPosted(data::Dataset& ds) const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
