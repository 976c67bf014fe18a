#pragma once
// The annual personal-income-tax return per employee: its amount rules and
// the commands that fill the rows of a kind (from the payrolls, a holiday
// allowance, the service contracts), delete them, or repair one. UI-free:
// the window calls it, tests drive it.
//
// Every fill writes its rows in one transaction of the runner that first
// passes the write guard (payroll right f03, the business year); pending
// row changes of the window are written before it, and the rows are read
// again after it. A fill without "Може промени" does nothing, silently.

#include "core/currency.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::data {
class Connection;
struct ImportedFile;
struct Session;
} // namespace kovra::data

namespace kovra::payrollreports {

class Dm2PayrollReports;

// ---------------------------------------------------------------- amount rules

// Kinds whose rows are property income (net and recognised-expenses
// percentage give the rest).
bool isPropertyCode(const QString& kod);

struct PropertyIncome {
    qint64 bruto = 0;
    qint64 odbitoci = 0;
    qint64 persdan = 0;
};
// From the net paid and the percentage of recognised expenses.
PropertyIncome propertyIncome(qint64 neto, int procent);

struct Allowance {
    qint64 neto = 0;
    qint64 bruto = 0;
    qint64 persdan = 0;
};
// The holiday allowance `amount` of an employee: a part-time one (`pola`
// with weekly hours `casned` above 0) gets its share of 40 hours, truncated.
Allowance holidayAllowance(qint64 amount, bool pola, core::Currency casned);

// The grid's marks of a row: red when gross is not its parts, green when a
// property row's tax is not 10 % of its taxable part.
struct RowCheck {
    bool red = false;
    bool green = false;
};
RowCheck checkRow(const QString& kod, qint64 bruto, qint64 odbitoci, qint64 persdan, qint64 neto);

// The deductions that make gross its parts again, for a difference of 1 to
// 9 denars; none otherwise.
std::optional<qint64> repairedDeductions(qint64 bruto, qint64 odbitoci, qint64 persdan, qint64 neto);

// ---------------------------------------------------------------- gathering

// A payroll month the return can take (a row of Mmeseci).
struct PayrollMonth {
    QString godmes;
    QString kroz;
    QString obvrska;
    QString vrska;
    QString vid_pl;
    bool dane = false;
};

// What payroll's Qplata12 gives of one employee of a payroll.
struct PaidEmployee {
    int sifra = 0;
    QString embg;
    QString imeprez;
    QString sif_drug;
    bool invalid = false;
    bool sopstvenik = false;
    bool z3 = false;
    core::Currency bruto, odbitoci, danos, persdan, neto;
};

// The client's options that decide rows.
struct ClientFacts {
    QString vid;               // kind of client ("112": the owner gets no row)
    bool pl_invalid = false;   // no tax on any row
};

// A row of the return as a fill writes it.
struct ReturnRow {
    QString vid;
    QString godmes;
    int srab = 0;              // 0: no employee (stored empty)
    QString embg;
    QString imeprez;
    qint64 bruto = 0, odbitoci = 0, danos = 0, persdan = 0, neto = 0;
};

// The months of payroll headers of the session year and the year before
// for income code `kod`: December of the year before and January to
// November of the year ticked.
QList<PayrollMonth> payrollMonths(data::Connection& c, const data::Session& s, const QString& kod);

// The rows the ticked months give, gathering into kind `startVid` of code
// `startKod`; `kinds` gives the vid of a code (the special rows' "1g" and
// "1a"); `paid` reads one payroll's employees.
QList<ReturnRow> gatherRows(const QList<PayrollMonth>& months, const QString& startVid, const QString& startKod,
                            const std::function<QString(const QString& kod)>& kinds, const ClientFacts& client,
                            const std::function<QList<PaidEmployee>(const QString& vrska)>& paid);

// ---------------------------------------------------------------- the commands

class AnnualReturn {
public:
    explicit AnnualReturn(Dm2PayrollReports& dm);

    // Reports steps of a long fill (done, total); the window shows them.
    std::function<void(int, int)> progress;

    // "Иницирај почетни видови": the template tenant's kinds the tenant
    // lacks; the first kind becomes current. Returns how many were added.
    int initKinds();
    // "Рефреш": Mmeseci for the current kind.
    void refreshMonths();
    // "Превземи од плата": the ticked months into the current kind. The
    // rows of those months are replaced, so a second run adds nothing.
    // Returns the rows written.
    int gatherFromPayroll();
    // "Превземи од плата" of "Регрес": amount `text` for each employee of
    // payroll `vrska` paid on the first pay row. A text that is not a whole
    // number is refused (KovraError).
    int takeHolidayAllowance(const QString& text, const QString& vrska);
    // "Превземи од Договор на дело": the service contracts of the current
    // kind's code, per person.
    int takeContracts();
    // Appends rows to the current kind in one guarded transaction; with
    // `months` the kinds' rows of those months (godmes, with and without
    // "*") are removed first: the start kind's all, another kind's of the
    // employees written there. With `imported` the file is recorded in the
    // same transaction; a file taken in already refuses it (FileError).
    void writeRows(const QList<ReturnRow>& rows, const QString& startVid = {}, const QStringList& months = {},
                   const data::ImportedFile* imported = nullptr);
    // "Бриши список !!!": every row of the current kind. Needs the
    // whole-document permission (message, false).
    bool deleteList();
    // The double click: the current row's small difference put into its
    // deductions, posted. False when there is nothing to repair.
    bool repairRow();

    ClientFacts clientFacts() const;

private:
    bool allowed() const;
    Dm2PayrollReports& m_dm;
};

} // namespace kovra::payrollreports
