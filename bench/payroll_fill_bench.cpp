// The two fills of the first-generation payroll's allowance and deduction
// windows on a 1,000-row month: "Пополни со Редовност" (the kind made, every
// full-time row given its regularity amount, each pay row recalculated) and
// "Превземи Ефективна" (a new deduction kind, every employee's row filled
// with the net of his pay row and sent); each reports every employee code.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_fill_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_fill_bench ...
#include "bench_payroll_month.h"
#include "bench_server.h"
#include "data/fields.h"
#include "payroll/allowance_ops.h"
#include "payroll/deduction_ops.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <utility>

using namespace kovra;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::payrollDatabase(QStringLiteral("kovra_payroll_fill_bench"), employees);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::PayrollMonthDesk desk(c);
    payroll::Dm2Payroll& dm = desk.dm;
    bench::appendPayRows(dm, employees);
    for (data::Query* q : {&dm.Qpl_dodatok1, &dm.Qpl_dodatok2})
        q->open();

    int reported = 0;
    const auto status = [&](const QString&) {
        ++reported;
        QCoreApplication::processEvents();
    };
    payroll::AllowanceOps allowances(dm, desk.shell);
    allowances.status = status;
    QElapsedTimer t;
    t.start();
    allowances.regularity(core::Currency::fromUnits(3000));
    const double regularityMs = bench::ms(t);
    const int regularityLines = std::exchange(reported, 0);
    const qint64 given = c.scalar(QStringLiteral("select count(*) from pl_dodatok2 where iznos=3000")).toLongLong();

    payroll::DeductionOps deductions(dm);
    deductions.status = status;
    deductions.appendKind();
    t.restart();
    const int filled = deductions.fillFromPayroll(data::text(dm.Qplata1, "vrska"), false);
    const double fillMs = bench::ms(t);
    const qint64 stored = c.scalar(QStringLiteral("select count(*) from pl_odbitok2 where iznos>0")).toLongLong();

    std::printf("%d rows: \"Пополни со Редовност\" %.0f ms (%d status lines, %lld amounts); "
                "\"Превземи Ефективна\" %.0f ms (%d status lines, %d filled, %lld stored)\n",
                employees, regularityMs, regularityLines, given, fillMs, reported, filled, stored);
    return given == employees && stored == employees ? 0 : 1;
}
