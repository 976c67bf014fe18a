// The page "Завршна сметка" over a client-year of `lines` journal lines
// (200,000 by default) on 400 accounts and 5,000 partners, in vouchers of 100
// lines: the workbook of every line of the year (Qfinsite read, the 17
// columns written, the .xlsx saved) and the closing voucher of classes 4
// and 7 into an empty voucher (the sums read, the lines added and stored in
// one unit, the header totals kept). Times, best of three; each closing run
// first empties the voucher of the run before.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_finalaccounts_bench [lines]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_finalaccounts_bench ...
// KOVRA_BENCH_KEEP=1 reuses the database of an earlier run.
#include "bench_journal_session.h"
#include "bench_server.h"
#include "books/closingvoucher.h"
#include "books/finalaccounts.h"
#include "core/paths.h"
#include "data/connection.h"
#include "data/triggerswitch.h"
#include "ledger/journal/balances.h"
#include "ledger/reports/trialbalance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace kovra;
using bench::best;

namespace {

void fill(data::Connection& c, int lines)
{
    bench::seedJournalWorkstation(c, 9, QStringLiteral("99"), QStringLiteral("Затворање"));
    c.exec(QStringLiteral("insert into gkniga3 (knig, grupa_kn, podgrupa_kn, opis_podgr) values (1, 1, '10', 'Влезни фактури')"));
    // 400 accounts and 5,000 partners, and the closing's own accounts.
    bench::seedChartAndPartners(c);
    c.exec(QStringLiteral("insert ignore into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Конто ', k) from (select '4900' as k"
                          " union select '7900' union select '9510' union select '9610') x"));
    const int chunk = 250000;
    {
        const data::TriggersOff off(c, ledger::BalanceTriggersOff);
        for (int from = 0; from < lines; from += chunk)
            c.exec(QStringLiteral(
                "insert into gkniga (knig, client, godina, kcg, podgrupa_kn, kcgpn, nalog, red, konto, ckonto, firma,"
                " cfirma, data, mes, dolguva, pobaruva, svaluta, opis, zabeleska, edin)"
                " select 1, 1, 2025, '1#1#2025', '10', concat('1#1#2025#10#', nalog), nalog, seq, konto,"
                " concat('1#000#', konto), firma, concat('1#1#', firma), data, month(data),"
                " if(seq mod 2 = 0, amount, 0), if(seq mod 2 = 1, amount, 0), 'EUR', concat('Фактура ', seq div 4),"
                " 'ред', '01'"
                " from (select seq, concat('10-', lpad(seq div 100, 5, '0')) as nalog,"
                "  concat(((seq * 7) mod 400) div 40, lpad(((seq * 7) mod 400) mod 40, 2, '0'), '0') as konto,"
                "  if(seq mod 3 = 0, 0, (seq * 31) mod 5000) as firma,"
                "  date_add('2025-01-01', interval (seq mod 365) day) as data,"
                "  round(100 + (seq * 37) mod 100000 / 100, 2) as amount"
                "  from seq_%1_to_%2) x")
                       .arg(from)
                       .arg(std::min(lines, from + chunk) - 1));
    }
    c.exec(QStringLiteral("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, data_kn, user_id, kn_kgr,"
                          " kn_fgr, kcg, kcgp, kcgpn, dolguva, pobaruva)"
                          " select 1, 1, 2025, '10', substring(nalog, 4), nalog, min(data), 'op1', '1#000', '1#1',"
                          " '1#1#2025', '1#1#2025#10', kcgpn, sum(dolguva), sum(pobaruva) from gkniga group by kcgpn, nalog"));
    ledger::rebuildBalances(c, QStringLiteral("1#1#2025"));
    c.exec(QStringLiteral("analyze table gkniga, gkniga2, gkniga_saldo, konta, firmi"));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_finalaccounts_bench"), keep);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    if (!keep) {
        QElapsedTimer t;
        t.start();
        fill(c, lines);
        std::printf("filled %d lines in %.1f s\n", lines, ms(t) / 1000);
    }

    // The workbook of every line of the year.
    ledger::Dm1Reports reports(c);
    data::Query& q = reports.Qfinsite;
    const QString path = core::paths::tempFile(QStringLiteral("finalaccounts_bench.xlsx"));
    int rows = 0;
    const double workbook = best(3, [&] {
        q.close();
        q.setParam(QStringLiteral("knig"), 1);
        q.setParam(QStringLiteral("kcg"), QStringLiteral("1#1#2025"));
        q.open();
        rows = q.rowCount();
        books::ledgerLinesWorkbook(q, {}).saveAs(path);
        q.close();
    });
    std::printf("workbook of every line of the year: %.0f ms (%d rows, %.1f MB)\n", workbook, rows,
                double(QFile(path).size()) / 1e6);
    QFile::remove(path);

    bench::JournalSession session(c);
    ledger::Dm1Journal& dm = *session.journal;

    // The closing voucher, each run into the same voucher emptied again
    // (its lines deleted straight in the database, not timed).
    dm.openOrCreateVoucher(QStringLiteral("0001"), false);
    const QString kcgpn = dm.Qgkniga2.fieldByName(QStringLiteral("kcgpn"))->asString();
    int added = 0;
    bool written = true;
    double closing = 0;
    for (int run = 1; run <= 3; ++run) {
        c.exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
        c.exec(data::Sql("update gkniga2 set dolguva=0, pobaruva=0 where kcgpn=?", {kcgpn}));
        dm.Qgkniga2.refresh();
        dm.Qgkniga.refresh();
        QElapsedTimer t;
        t.start();
        const books::ClosingOutcome r =
            books::writeClosingVoucher(dm, books::ClosingOptions{QDate(2025, 12, 31), true, true});
        const double took = ms(t);
        closing = run == 1 ? took : std::min(closing, took);
        if (r.result != books::ClosingResult::Written) {
            std::printf("not written: %s\n", qPrintable(r.message));
            written = false;
        }
        added = dm.Qgkniga.rowCount();
    }
    std::printf("closing voucher of classes 4 and 7: %.0f ms (%d lines%s)\n", closing, added,
                written ? "" : ", NOT WRITTEN");
    return written ? 0 : 1;
}
