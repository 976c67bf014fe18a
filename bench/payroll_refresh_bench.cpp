// "Освежи ја целата пресметка" of the first-generation payroll window on a
// 1,000-row month: the automatic instalments undone, every pay row and
// plata5 row posted (passes 1 and 2), the deductions-only pass 3, each
// row's status reported, the rows sent in batches of 26 posts.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_refresh_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_refresh_bench ...
#include "bench_payroll_month.h"
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::payrollDatabase(QStringLiteral("kovra_payroll_refresh_bench"), employees);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::PayrollMonthDesk desk(c);
    payroll::Dm2Payroll& dm = desk.dm;
    bench::appendPayRows(dm, employees);

    int reported = 0;
    QElapsedTimer t;
    t.start();
    dm.refreshPayroll([&](const QString&) {
        ++reported;
        QCoreApplication::processEvents();
    });
    const double refreshMs = bench::ms(t);
    const qint64 settled = c.scalar(QStringLiteral("select count(*) from plata2 where zaisplata > 0")).toLongLong();
    std::printf("%d rows: whole refresh %.0f ms (%d status lines); rows paid %lld\n", employees, refreshMs, reported,
                settled);
    return settled == employees ? 0 : 1;
}
