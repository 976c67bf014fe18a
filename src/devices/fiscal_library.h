#pragma once
// The contract of the fiscal library: a regular receipt (port, the arrays,
// cash and card) and a void receipt (port and the arrays), and the
// register's report commands. Every call returns the register's answer.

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

class FiscalLibrary {
public:
    virtual ~FiscalLibrary() = default;
    // Prints a regular receipt of the slots 0..arrays.last on the register
    // at `port`; cash and card are the payment parts (both 0: no stated
    // payment).
    virtual Answer Redovna_smetka(int port, core::Currency cash, core::Currency card, const FiskStavki& arrays) = 0;
    // Prints a void receipt.
    virtual Answer Storno_smetka(int port, const FiskStavki& arrays) = 0;
    // A report command: "E" (daily report with zeroing), "E2" (control
    // report), "F" and an amount (service money), "=" and the date and time.
    virtual Answer command(int port, const QString& text) = 0;
};

// Whether `text` is one of the report commands above.
bool isReportCommand(const QString& text);

} // namespace kovra::devices
