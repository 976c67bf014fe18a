// Posting every pay row of a 2,000-employee month through the payroll
// rules: each row is appended, keyed by its employee, calculated by the
// before-post dispatcher, mirrored into plata5 and sent in batches of 26
// posts; the month is then posted again (edit, post) as a refresh does.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] payroll_rows_bench [employees]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock payroll_rows_bench ...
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

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? std::atoi(argv[1]) : 2000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payroll_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::seedPayroll(c, employees);
    bench::PayrollMonthDesk desk(c);
    payroll::Dm2Payroll& dm = desk.dm;
    dm.mozebrisi = true;

    data::Dataset& rows = dm.Qplata2;
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= employees; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("sifra"))->setAsInteger(i);
        rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(30000 + 17 * i));
        rows.fieldByName(QStringLiteral("cas_pr"))->setAsCurrency(core::Currency::fromUnits(i % 9));
        rows.post();
    }
    dm.applyMonthDetails();
    const double newMs = ms(t);
    t.restart();
    for (rows.first(); !rows.eof(); rows.next()) {
        rows.edit();
        rows.post();
    }
    dm.applyMonthDetails();
    const double againMs = ms(t);
    const qint64 stored = c.scalar(QStringLiteral("select count(*) from plata2")).toLongLong();
    const qint64 mirrored = c.scalar(QStringLiteral("select count(*) from plata5 where idplata2 > 0")).toLongLong();
    std::printf("%d employees: new rows %.0f ms (%.0f rows/s); posted again %.0f ms (%.0f rows/s); "
                "stored %lld, plata5 linked %lld\n",
                employees, newMs, employees / newMs * 1000, againMs, employees / againMs * 1000, stored, mirrored);
    return stored == employees ? 0 : 1;
}
