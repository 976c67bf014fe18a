#pragma once
// The contract of the fiscal library: a regular receipt (port, the arrays,
// cash and card) and a void receipt (port and the arrays), each with the
// bill it belongs to, the register's report commands, and what the register
// printed last. Every call returns the register's answer.

#include "devices/fisk_stavki.h"

#include <QString>

namespace kovra::devices {

struct Answer {
    enum class Kind { Accepted, Refused, NoAnswer };
    Kind kind = Kind::NoAnswer;
    QString reason;   // why it was refused or why no answer came

    bool accepted() const { return kind == Kind::Accepted; }
    static Answer ok() { return {Kind::Accepted, {}}; }
    static Answer refused(const QString& why) { return {Kind::Refused, why}; }
    static Answer none(const QString& why) { return {Kind::NoAnswer, why}; }
    // "прифатено", "одбиено: <reason>", "нема одговор: <reason>".
    QString text() const;
};

// What a register says of the last receipt it printed.
struct LastReceipt {
    Answer answer;      // accepted: the fields below are the register's word
    QString bill;       // the bill the receipt was sent with; empty: none printed
    bool isVoid = false;
};

class FiscalLibrary {
public:
    virtual ~FiscalLibrary() = default;
    // Prints a regular receipt of the slots 0..arrays.last on the register
    // at `port`; cash and card are the payment parts (both 0: no stated
    // payment). `bill` goes with it, for lastReceipt to name (may be empty).
    virtual Answer Redovna_smetka(int port, core::Currency cash, core::Currency card, const FiskStavki& arrays,
                                  const QString& bill) = 0;
    // Prints a void receipt.
    virtual Answer Storno_smetka(int port, const FiskStavki& arrays, const QString& bill) = 0;
    // A report command: "E" (daily report with zeroing), "E2" (control
    // report), "F" and an amount (service money), "=" and the date and time.
    virtual Answer command(int port, const QString& text) = 0;
    // The last receipt the register at `port` printed, asked before a bill
    // whose earlier receipt got no answer is sent again.
    virtual LastReceipt lastReceipt(int port) = 0;
};

// Whether `text` is one of the report commands above.
bool isReportCommand(const QString& text);

} // namespace kovra::devices
