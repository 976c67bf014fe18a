// Journal timings against a MariaDB server: lines entered through the
// dataset rules as the ledger window enters them (cached, applied every 9th
// post), and a voucher of many lines opened into the lines grid.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_journal_bench [lines] [voucher lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_journal_bench ...
// KOVRA_BENCH_COMPRESS=0 turns the compressed protocol off, to tell its cost.
// KOVRA_BENCH_REPORT_INDEXES=0 drops the journal's covering indexes of the
// reports and open items, to tell what keeping them costs each line.
#include "bench_journal_session.h"
#include "bench_server.h"
#include "data/connection.h"
#include "data/memtable.h"
#include "data/schema.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/window/finansii.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using namespace kovra;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Processor time of this process, to tell our own work from server waits.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void enterLine(ledger::Dm1Journal& dm, int i)
{
    data::Query& q = dm.Qgkniga;
    q.append();
    const bool debit = i % 2 == 0;
    q.fieldByName(QStringLiteral("konto"))->setAsString(debit ? QStringLiteral("1000") : QStringLiteral("7400"));
    q.fieldByName(QStringLiteral("firma"))->setAsInteger(debit ? 0 : 5);
    q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2025, 3, 1 + i % 28));
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Уплата по извод %1").arg(i / 2));
    q.fieldByName(debit ? QStringLiteral("dolguva") : QStringLiteral("pobaruva"))->setAsFloat(100 + (i / 2) % 900);
    q.post();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int voucherLines = argc > 2 ? std::atoi(argv[2]) : 5000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_ledger_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    if (qgetenv("KOVRA_BENCH_REPORT_INDEXES") == "0")
        c.exec(QStringLiteral("alter table gkniga drop index gkniga_report, drop index gkniga_analytic,"
                              " drop index gkniga_items"));
    bench::seedJournalWorkstation(c, 1, QStringLiteral("10"), QStringLiteral("Банка"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime, konto_vid) values"
                          " (1,'000','1#000','1000','1#000#1000','Жиро сметка','A'),"
                          " (1,'000','1#000','7400','1#000#7400','Приходи од продажба','A')"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                          " (1,1,'1#1',0,'1#1#0',''), (1,1,'1#1',5,'1#1#5','Алфа ДОО')"));


    bench::JournalSession session(c);
    ledger::Dm1Journal& dm = *session.journal;

    // 1. Lines through the rules, in vouchers of 100 lines as they are typed.
    QElapsedTimer t;
    t.start();
    double cpu = cpuMs();
    int voucher = 0;
    for (int i = 0; i < lines; ++i) {
        if (i % 100 == 0)
            dm.openOrCreateVoucher(QStringLiteral("%1").arg(++voucher, 4, 10, QLatin1Char('0')), false);
        enterLine(dm, i);
    }
    ledger::Dm1Journal::applyCommit(dm.Qgkniga);
    ledger::Dm1Journal::applyCommit(dm.Qgkniga2);
    const double enterMs = ms(t);
    std::printf("enter %d lines (vouchers of 100): %.0f ms, %.0f lines/s (this process's CPU %.0f ms)\n", lines,
                enterMs, lines / enterMs * 1000, cpuMs() - cpu);

    // The same in one voucher: the header totals read every line after each post.
    t.restart();
    cpu = cpuMs();
    dm.openOrCreateVoucher(QStringLiteral("9000"), false);
    for (int i = 0; i < voucherLines; ++i)
        enterLine(dm, i);
    ledger::Dm1Journal::applyCommit(dm.Qgkniga);
    ledger::Dm1Journal::applyCommit(dm.Qgkniga2);
    const double bigMs = ms(t);
    std::printf("enter %d lines into one voucher: %.0f ms, %.0f lines/s (this process's CPU %.0f ms)\n",
                voucherLines, bigMs, voucherLines / bigMs * 1000, cpuMs() - cpu);

    // 2. Opening that voucher into the lines grid of the window.
    ledger::Tf_finansii win(dm);
    win.resize(1280, 760);
    win.show();
    dm.locateVoucher(QStringLiteral("10-0001"));
    app.processEvents();
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        dm.Qgkniga2.locate(QStringLiteral("nalog"), QStringLiteral("10-0001"));
        app.processEvents();
        t.restart();
        dm.Qgkniga2.locate(QStringLiteral("nalog"), QStringLiteral("10-9000"));
        app.processEvents();
        best = std::min(best, ms(t));
    }
    std::printf("open a voucher of %d lines into the grid: %.1f ms (best of 5), %d rows shown\n", voucherLines, best,
                win.DBGrid3->model()->rowCount());
    return 0;
}
