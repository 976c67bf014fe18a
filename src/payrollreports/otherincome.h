#pragma once
// The return of income paid to other recipients: the commands of the window
// "ПДД-ГИ/ОЗП" and its files. UI-free: the window calls it, tests drive it.
//
// Every command that writes runs in one transaction of the runner that
// first passes the write guard (payroll right f03, the business year) and
// does nothing, silently, without "Може промени". The files:
//
//   GIZ_POED.TXT   a line per row: embg 13 | name 40 (search form) | kod 4 | bruto 10
//   GIZ_SUMAR.TXT  a value per line: tax number 13 (without "MK"), client name 60 (search
//                  form), year, rows 4, total 15
//   pddgiozp.xml   root "pdd_gi_ozp": the rows above 0 per recipient and
//                  code, ids counted over the whole list
//   giz_poed.txt   the transfer file: embg 13 | name 40 | kod 4 | bruto 10 | adresa 40
//
// CP1251 with CR LF; texts padded with blanks and cut to their width,
// amounts with leading zeros. An amount wider than its field or below 0 is
// refused naming the recipient (a longer line would shift every later
// column) and nothing is written.

#include "payrollreports/annualfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace kovra::payrollreports {

class Dm2OtherIncome;

// A row of the return as the files carry it.
struct OtherIncomeRow {
    QString embg, imeprez, adresa, kod;
    qint64 bruto = 0;
};

// The rows as the window lists them (all of them, in the order written).
QList<OtherIncomeRow> readOtherIncomeRows(Dm2OtherIncome& dm);
// The rows above 0 summed per recipient and code, by code and recipient
// (the XML return's, and the prints').
QList<OtherIncomeRow> readOtherIncomeSums(Dm2OtherIncome& dm);

QByteArray buildGizPoed(const QList<OtherIncomeRow>& rows);
QByteArray buildGizSumar(const ReturnClient& client, const QList<OtherIncomeRow>& rows);
QByteArray buildOtherIncomeXml(const ReturnClient& client, const QList<OtherIncomeRow>& sums, const QDateTime& now);
QByteArray buildTransferFile(const QList<OtherIncomeRow>& rows);
// The transfer file's lines; blank lines are passed over. Checked whole
// first (encoding, widths, every amount a whole number): a fault is a
// FileError naming `sourceName` and the line, and nothing is returned.
QList<OtherIncomeRow> readTransferFile(const QByteArray& bytes, const QString& sourceName);

// Where "vo GIZ_POED" writes and "Превземи од GIZ_POED.TXT" reads:
// folders.import + "giz_poed.txt" (the folder made when missing).
QString transferFilePath();

class OtherIncome {
public:
    OtherIncome(Dm2OtherIncome& dm, Dm2PayrollReports& reports);

    // Steps of the take-over (done, total); the window shows them.
    std::function<void(int, int)> progress;

    // "Превземи означени од финансии": the ledger's debits of a partner
    // with an income code summed per code and partner, whole denars (halves
    // to even); the row of that code and partner gets the amount, else a
    // row is appended. Returns the sums taken.
    int takeFromLedger();
    // "Пренеси код на сите": the current row's code into every row.
    int codeToAll();
    // The "Опасно" deletions: the rows taken from the ledger (sfirma > 0),
    // or those typed by hand (sfirma 0). Need the whole-document permission
    // (message, false).
    bool deleteRows(bool fromLedger);
    // The total of every row's bruto.
    qint64 total();
    // "Генерирај фајлови": GIZ_POED.TXT and GIZ_SUMAR.TXT into the client's
    // folder of the annual return; the path of GIZ_POED.TXT.
    QString writeFiles();
    // The XML return; its path.
    QString writeXml(const QDateTime& now);
    // "vo GIZ_POED": the transfer file; its path.
    QString writeTransferFile(const QString& path);
    // "Превземи од GIZ_POED.TXT": the transfer file's lines appended as
    // rows in one transaction. A missing file: "Не постои фајл " and the
    // path (KovraError); the same file twice is refused. Returns the rows.
    int readTransfer(const QString& path);

private:
    bool allowed() const;
    QString folder();

    Dm2OtherIncome& m_dm;
    Dm2PayrollReports& m_reports;
};

} // namespace kovra::payrollreports
