#pragma once
// The commands of the advance income-tax tab ("Е-ПДД") of the tax-forms
// window over the data module's calculations: a new calculation, the payee
// search, the lines of a payroll's holiday allowance, copying lines (within
// a calculation, into another, into a new one), copying a line's codes and
// net down, deleting every line, the note taken from the only payee, the
// document-store link and the posting hand-over's list. The window binds
// its controls to these; each can run without one.
//
// Batch fills (a payroll, a paste, a copy down) write all their lines or
// none: a refusal at any line (a voucher number set meanwhile, an amount
// that does not read) leaves the calculation as it was and says so.

#include "ledger/posting/epdd.h"
#include "statutory/dm6_statutory.h"
#include "statutory/epddxml.h"

#include <QList>

#include <optional>

namespace kovra::shell {
class Dm1Shell;
}

namespace kovra::statutory {

class EpddTab {
public:
    EpddTab(data::Connection& conn, Dm6Statutory& dm, shell::Dm1Shell& shell);

    // "Новa": a header numbered the client-year's last + 1 (1 for the
    // first), dated today with the default account; it becomes current. Its
    // number.
    int newCalculation();

    // The payee search on leaving the line's search column: the typed text
    // (transliterated, split at single blanks, each word bound) against the
    // active natural-person partners and the active employees. The line
    // stays in edit with its search text emptied. None: "Нема избор"; one:
    // the line takes that payee; more: Qnajfirrab holds them for the list.
    enum class Found { Nothing, One, Many };
    Found search();
    // The payee list's choice: the line takes the current Qnajfirrab row
    // and is posted.
    void pickPayee();

    // "од плата": for each employee of the payroll `vrska` paid under
    // row kind "1" (Qplata12 read for it), a line of the holiday allowance
    // `amountText` (pro rata of a 40-hour week for part-time work), income
    // code T1, sub-code S1.7.; the net converts to the gross. Nothing when the
    // text does not sort after "0"; "Избери месец за плата од кој се
    // превзема" when no payroll is chosen (`vrska` empty). False when
    // nothing was written.
    bool fromPayroll(const QString& amountText, data::Query& plata12, const QString& vrska);

    // "Copy редови": the lines' keys, in the grid's order, become the
    // copied lines.
    void copyLines(const QList<int>& idepdd2);
    bool hasCopiedLines() const;
    // "Paste редови": each copied line appended to the current calculation
    // with its stored payee data and amounts (advance, exempt part and way
    // of payment keep the new line's defaults); the totals recomputed. The
    // copied list is kept. False when nothing was written.
    bool paste();
    // "Копирај во нова пресметка": a new calculation with the current one's
    // account and note and a copy of every line; its number (0 when nothing
    // was created).
    int copyIntoNew();
    // "Пренеси надолу код, подпр, нето": the current line's income code,
    // sub-code and net onto every following line, each converted as typed.
    bool copyDown();
    // "Бриши список !!!": every line of the current calculation; refused
    // without the whole-document permission or with a voucher number.
    bool deleteAll();
    // Leaving the line grid: the line-entry state ends; a calculation
    // without a note whose only line names a payee takes the payee's name
    // as its note.
    void leaveGrid();
    // A calculation without a note whose only line names a payee takes the
    // payee's name as its note (saved).
    void noteFromPayee();

    // "Креирање на XML фајл": the note from the only payee, then the
    // current calculation's file in the client's e-PDD folder. The
    // document's text and the file's path; a calculation without lines
    // writes nothing (EpddXmlError saying so).
    struct XmlWritten {
        QString text;
        QString path;
    };
    XmlWritten writeXml(const DdvXmlClient& client);

    // The document-store link of the calculation's voucher (`kcgpn` of
    // `nalog`); none, after "Пресметката нема книговодствен налог", when it
    // has no voucher number.
    std::optional<QString> voucherLink();

    // Long fills say how far they are (the window's status bar).
    std::function<void(const QString&)> progress;

    // The current calculation as the e-PDD posting reads it.
    ledger::EpddList postingList();

private:
    // Runs a batch of line writes as one unit: on a refusal or an error the
    // lines are read again as stored and the message shown; false then.
    bool batch(const std::function<void()>& work);
    void setAmount(const char* field, qint64 units);

    data::Connection& m_conn;
    Dm6Statutory& m_dm;
    shell::Dm1Shell& m_shell;
};

} // namespace kovra::statutory
