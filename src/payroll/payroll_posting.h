#pragma once
// Posting a payroll month into its declaration voucher: the gross as an
// expense, the net, the income tax, the contributions and the deductions as
// liabilities. The accounts come from the tenant's payroll posting schemes
// (ak2 kinds DOOEL, TP, DOOEL123, NP, NP123), each row naming a code: BT
// gross, NT net, PD income tax, PI pension, ZD health, DZ injury at work, VR
// employment; the owners' lines use the same codes in lower case. A client
// group "NP" (non-profit) or an obligation 123/223 switches to the codes with
// a suffix digit. Both payroll generations build their lines through
// PayrollPreview::knizipl.

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "ledger/journal/posting.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kovra::payroll {

// The payroll's posting kinds, in the order their rows are searched.
QStringList payrollSchemeKinds();

// The scheme rows of the payroll kinds of one tenant.
struct PayrollScheme {
    struct Row {
        QString vidkn;
        QString mag2;    // the code, compared case-sensitively
        QString konto;
    };
    std::vector<Row> rows;   // by kind (payrollSchemeKinds order) and red

    const Row* find(const QString& code) const;
    static PayrollScheme load(data::Connection& conn, int knig);
};

// The code suffix of a payroll: "4" for a non-profit client ("NP", in any
// case) under obligation 123 or 223 and for anyone under 223, "3" for a
// non-profit client otherwise, "2" under 123, none otherwise.
QString schemeSuffix(const QString& grkplus, const QString& obvrska);

// The preview of one payroll's voucher, built a line at a time.
class PayrollPreview {
public:
    PayrollPreview(PayrollScheme scheme, QString suffix, QString nalog, QDate data);

    // The voucher and date of the lines written from here on (the payroll
    // window puts its declaration and its bank statement in one preview).
    void setVoucher(const QString& nalog, QDate data);
    void setScheme(PayrollScheme scheme, QString suffix);
    // The line written last moved to `index` (a bank line whose amount is
    // known only after the lines it pays).
    void moveLastTo(size_t index);
    // "испразни листа".
    void clear() { m_lines.clear(); }

    // While set, knizipl takes the owners' (lower-case) codes.
    bool owners = false;

    // One preview line or none. `code` is a scheme code or the literal
    // account "1000" or "2200" (always written). A code without a scheme row
    // or with an empty account, or amounts not above 0 together, give no
    // line. With a suffix the line takes the account of code + suffix when
    // that row exists, else the plain code's account with "1" appended.
    // The line's key is `key` + "#" + `keySuffix`. True when written.
    bool knizipl(const QString& code, int firma, const QString& opis, core::Currency debit, core::Currency credit,
                 const QString& key, const QString& note, const QString& edin, const QString& keySuffix);

    // The account a code posts to; empty when it posts nothing.
    QString account(const QString& code) const;
    // True when the code (in the current case) has a row with an empty account.
    bool emptyAccount(const QString& code) const;

    const ledger::Preview& lines() const { return m_lines; }
    // Debit less credit over the lines in whole denars: the balance label.
    qint64 difference() const { return ledger::wholeDifference(m_lines); }

private:
    QString cased(const QString& code) const;
    PayrollScheme m_scheme;
    QString m_suffix;
    QString m_nalog;
    QDate m_data;
    ledger::Preview m_lines;
};

// The choices of the posting page.
struct MonthPostingChoices {
    bool perUnit = true;      // "По дел. единици " (with the client's po_edinici)
    bool deductions = true;   // "Одбитоци": net after deductions, creditors posted
};

// The choices of the payroll window's posting page.
struct PayrollPostingChoices {
    bool perUnit = true;                   // "По дел. единици " (with the client's po_edinici)
    bool deductionsInStatement = true;     // "Одбитоци во извод"
    bool deductionsInDeclaration = false;  // "Одбитоци во декларација"
};

// The first-generation payroll (plata1, plata2) posted by its schemes: the
// declaration ("P") and the bank statement ("I") of a payroll added to the
// window's preview, then written into one voucher.
class PayrollPosting {
public:
    PayrollPosting(data::Connection& conn, data::Session session);

    // An empty preview with the tenant's scheme for payroll `vrska`.
    PayrollPreview preview(const QString& vrska);
    // "Контирај декларација": the preview emptied, then gross on BT as debit
    // against NT, PD, PI, ZD, DZ, VR per owner group (or per business unit
    // and owner group), and with deductions in the declaration one "2200"
    // line per creditor. False when the payroll is not there.
    bool declaration(PayrollPreview& p, const QString& vrska, const PayrollPostingChoices& choices);
    // "Контирај извод": added after what the preview holds: NT, PD, PI, ZD,
    // DZ, VR as debits, the deductions by kind (or per employee), and the
    // bank's line on "1000" crediting their sum first.
    bool statement(PayrollPreview& p, const QString& vrska, const PayrollPostingChoices& choices);
    // "Пренеси во налог": the whole preview into the voucher of its first
    // line, in one transaction (LaterPayrollPosting::transfer's rules).
    ledger::PostingResult transfer(const ledger::Preview& lines);

private:
    struct Header;
    std::optional<Header> header(const QString& vrska);
    data::Connection& m_conn;
    data::Session m_session;
};

// The later payroll's month posted by its schemes.
class LaterPayrollPosting {
public:
    LaterPayrollPosting(data::Connection& conn, data::Session session);

    // "Контирај": the voucher lines of month `vrska` (platan1), into the
    // header's voucher nalog on its payment date dataispl. With the
    // client's rab_fir one net line per employee, with the employee's
    // partner.
    PayrollPreview preview(const QString& vrska, const MonthPostingChoices& choices);

    // "Во финансии": writes the preview into its voucher in one
    // transaction, replacing the lines posted earlier from this month.
    // "Nemas kontiranje" (PostingError NothingToPost) with fewer than two
    // lines or no voucher number. A preview that does not balance is refused
    // unless `confirmedDifference` is the difference it has.
    ledger::PostingResult transfer(const ledger::Preview& lines, std::optional<qint64> confirmedDifference = {});

    // "Шеми": every default scheme row of the template tenant whose code the
    // tenant's payroll kinds lack is added (the schemes' write rule). The
    // number of rows added.
    int addDefaultSchemes();

private:
    data::Connection& m_conn;
    data::Session m_session;
};

} // namespace kovra::payroll
