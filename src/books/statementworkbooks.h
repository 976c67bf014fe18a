#pragma once
// The bookkeeper's financial-statement workbooks of the overviews window's
// page "  Образци": templates of the templates folder filled with sums of the
// client's ledger and saved in the temp folder, the template itself never
// written. The statements by synthetic account (the period's trial balance,
// and the whole of this year and the year before), the free model by
// account, the two families of report templates (financial statements keyed
// by account, account prefix or account and partner; controlling reports
// split by business unit) and the application form of the 2021 support
// measure with its three-month turnovers and employee counts.

#include "data/session.h"
#include "ledger/reports/trialbalance.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::data {
class Connection;
class MemTable;
}
namespace kovra::ledger {
class Dm1Analytic;
}

namespace kovra::books {

// The ledger window's period boxes as the workbooks read them.
struct StatementPeriod {
    QString odkonto = QStringLiteral("0");
    QString dokonto = QStringLiteral("99999999");
    QString from;                       // date boxes, dd-MM-yyyy
    QString to;
    QString mes1 = QStringLiteral("1");  // VAT months, a non-number counting as 0
    QString mes2 = QStringLiteral("12");
    QString edin;                       // the unit, empty unless the client keeps books by units
};

// What a run did: the saved copy (empty when nothing was saved) and the
// message for the operator (a missing template, the keys that were skipped).
struct WorkbookRun {
    QString saved;
    QString message;
};

// The synthetic account a statements row names: its first cell padded on
// the left with zeros, the last three characters ("10" is "010", "1200"
// is "200").
QString syntheticKey(const QString& cell);

// A key of the report families' first column.
struct TemplateKey {
    enum Kind { Prefix, Account, Partner, Unreadable } kind = Unreadable;
    QString konto;
    int firma = 0;
};
// Shorter than four characters: an account prefix; with a "/": account and
// partner number (the up to ten characters after the first "/"; a partner
// that is not a whole number makes the key unreadable); otherwise an account.
TemplateKey readTemplateKey(const QString& cell);

// The family of a report template chosen from the file list.
enum class ReportFamily { None, Statements, Controlling };

class StatementWorkbooks {
public:
    StatementWorkbooks(data::Connection& conn, ledger::Dm1Reports& reports, ledger::Dm1Analytic& analytic,
                       data::MemTable& Mpregled2);

    // The templates folder (the setting folders.templates); the copies go
    // to the temp folder.
    QString folder;
    // The progress: the sheet and row being filled.
    std::function<void(const QString&)> progress;

    // "FINANSISKI IZVESTAI 1.xls" (variant 1) and "2.xls" (variant 2): the
    // period's sums per synthetic account into the sixth sheet. A date box
    // without a date stops the run with its message before a template is read.
    WorkbookRun periodStatements(int variant, const data::Session& session, const StatementPeriod& period);
    // "FINANSISKI IZVESTAI 3.xls": the seventh sheet from the session year,
    // the eighth from the year before, each by synthetic and by full account.
    WorkbookRun yearStatements(const data::Session& session);
    // "Excel model.xlsx d1-d2": the period's debit and credit per account.
    WorkbookRun model(const data::Session& session, const StatementPeriod& period);
    // "Пополни извештај": the template `file` of the folder filled as its
    // family asks (None: only copied). `wholeYear` is the closing page's
    // "За цела година " (partner sums per unit, the first unit row taken).
    WorkbookRun report(const QString& file, ReportFamily family, bool wholeYear, const data::Session& session,
                       const StatementPeriod& period, const QString& clientName, const QString& clientTown);
    // "Finansiska podrska 2021": the revenue codes read into `kon` (20
    // slots), the three-month credit turnovers and the employee counts of
    // the payroll runs.
    WorkbookRun support(const data::Session& session, const QString& clientName, QStringList& kon);

    // The payroll runs of a client-year in month order: the month
    // ("2021-01") and the number of employees paid.
    struct PayrollRun {
        QString godmes;
        int kolku = 0;
    };
    std::vector<PayrollRun> payrollRuns(const QString& kcg);

private:
    void fillSynthetic(const data::Session& session, const ledger::ReportContext& ctx,
                       const ledger::ReportFilter& filter, bool accounts);
    QString templateFile(const QString& name, const QString& missing, QString* message) const;
    void step(const QString& sheet, int row);

    data::Connection& m_conn;
    ledger::Dm1Reports& m_reports;
    ledger::Dm1Analytic& m_analytic;
    data::MemTable& m_pregled;
};

} // namespace kovra::books
