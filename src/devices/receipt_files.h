#pragma once
// The receipt files that register vendors' programs read: fourteen writers,
// a regular and a void one per register family. Each takes the arrays of one
// receipt (the regular ones also the cash and card amounts) and gives the
// file's bytes: Windows-1251 text, every line ended by CR LF. Item texts are
// cleaned on the way: control characters (TAB, CR, LF...) are dropped, the
// format's own separators become blanks and characters the code page cannot
// carry become '?', so that a name never adds a line of its own.
//
// A writer throws FiscalError, writing nothing, when a setting it needs is
// missing or the receipt has more item lines than its format can number.

#include "core/errors.h"
#include "devices/fisk_stavki.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace kovra::devices {

class FiscalError : public core::KovraError {
public:
    using KovraError::KovraError;
};

// What a writer needs besides the arrays.
struct ReceiptContext {
    QChar decimalPoint = u'.';     // the workstation's decimal separator
    QString operatorPassword;      // fiscal.operator_password
    QString voidPasswordPrefix;    // fiscal.void_password_prefix (the D12 void receipt)
    QString shift;                 // the shift box of the point of sale (the D12 void receipt)
    qint64 billTotal = 0;          // the bill's total in whole denars (VS)

    // The separator of the system locale and the two passwords from the
    // settings; shift and total are the caller's.
    static ReceiptContext fromSettings();
};

using core::Currency;

// pf500.in of S6, S7 and SY.
QByteArray Redovna_sm_text(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray Storno_sm_text(const FiskStavki& a, const ReceiptContext& c);
// smetka.txt of D12.
QByteArray David_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray David_Storno(const FiskStavki& a, const ReceiptContext& c);
// smetka.txt of DS.
QByteArray DavidS_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray DavidS_Storno(const FiskStavki& a, const ReceiptContext& c);
// pf500.in of SY55.
QByteArray SY55_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray SY55_Storno(const FiskStavki& a, const ReceiptContext& c);
// Razvigorec.txt of VD.
QByteArray Vardarec_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray Vardarec_Storno(const FiskStavki& a, const ReceiptContext& c);
// smetka.in (regular) and smetka.txt (void) of VS.
QByteArray Severec_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray Severec_Storno(const FiskStavki& a, const ReceiptContext& c);
// smetka.txt (regular) and storno.txt (void) of VI.
QByteArray Viking_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c);
QByteArray Viking_Storno(const FiskStavki& a, const ReceiptContext& c);

// ---- The register's reports and service operations (devices/report_files.cpp)
enum class RegisterReport {
    Daily,          // daily report with zeroing
    Control,        // control report, no zeroing
    ServiceMoney,   // cash put in (amount > 0) or taken out (0 or below)
    ShortReport,    // the fiscal memory between two dates
    Clock,          // the register's clock set
};

struct ReportRequest {
    RegisterReport what = RegisterReport::Daily;
    qint64 amount = 0;   // service money, whole denars
    QDate from, to;      // short report
    QDateTime now;       // clock
};

// The command of the fiscal library (kinds S and S5): "E", "E2", "F" and
// the amount, "=" with the date and time; empty when the kind has none for
// the request (the short report).
QString libraryReportCommand(const ReportRequest& r);

// A command file of the register programs: its name in the hand-over
// folder and its bytes (Windows-1251, lines ended by CR LF). An empty name:
// the kind has no such command (S6 and S7 no short report, VS no clock,
// VI nothing). `seq` is the sequence number (45..74) the D12, DS and SY55
// commands begin with.
struct CommandFile {
    QString name;
    QByteArray bytes;
};
CommandFile reportCommandFile(const QString& kind, const ReportRequest& r, int seq);

// The date and time of the clock command: day, month and two-digit year
// joined by "-", a blank, the time ("05-03-25 14:07:09").
QString clockText(const QDateTime& now);

// The next sequence number of a command, 45..74, from one generator;
// seedCommandSequence makes its numbers repeatable (tests).
int nextCommandSequence();
void seedCommandSequence(quint32 seed);
// ---- end of The register's reports

// An item text made safe for a line: control characters dropped, every
// character of `separators` made a blank.
QString cleanItemText(const QString& text, const QString& separators = {});

} // namespace kovra::devices
