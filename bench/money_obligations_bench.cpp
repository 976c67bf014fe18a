// The invoice run of the recurring obligations: N partners (500 unless
// told) with two monthly obligations each, billed three months at once, so
// every partner gets an invoice with two lines made through the outgoing
// chain's rules (a header, its invoice number under the numbering lock, the
// lines with their price chain and totals) and the obligations moved on, one
// transaction per partner.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] money_obligations_bench [partners]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_obligations_bench ...
#include "bench_server.h"
#include "goods/document.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/findok.h"
#include "money/obligationruns.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace kovra;

namespace {

// The server's statement counters (this server runs only the benchmark):
// what a run sends is told apart from what it costs.
std::map<QString, qint64> serverCounters(data::Connection& c)
{
    std::map<QString, qint64> out;
    data::ResultSet rs = c.query(QStringLiteral(
        "show global status where variable_name in ('Questions','Com_select','Com_insert','Com_update','Com_delete',"
        "'Com_commit','Com_savepoint','Bytes_sent')"));
    while (rs.next())
        out[rs.value(0).toString()] = rs.value(1).toLongLong();
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int partners = argc > 1 ? std::atoi(argv[1]) : 500;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_obligations_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_iz"), QStringLiteral("M1")},
                                                 {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, cgrupa, f_brzo) values (1,1,'M1',?,'M',0,1)",
                     {goods::cmag(1, 1, QStringLiteral("M1"))}));
    c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,'M1','isk',?)",
                     {goods::magdok(QStringLiteral("M1"), QStringLiteral("isk"))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    c.exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, usluga) values "
                          "(1,1,'1','1#1#1','Одржување',1,1), (1,1,'2','1#1#2','Хостинг',1,1)"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, zbirno, activ) "
                          "select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), concat('FIRMA ', seq), 1 "
                          "from seq_1_to_%1")
               .arg(partners));
    c.exec(QStringLiteral("insert into obvrski (knig, client, firma, cfirma, itemno, iznos1, iznos2, period, mesec, godina) "
                          "select 1, 1, seq, concat('1#1#', seq), '1', 1000, 0, 1, 1, 2025 from seq_1_to_%1 union all "
                          "select 1, 1, seq, concat('1#1#', seq), '2', 0, 590, 1, 1, 2025 from seq_1_to_%1")
               .arg(partners));

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    sales::Dm1Sales sales{c, shell, clients, ledger, goods};
    ledger::Dm1Findok findok;
    findok.setUpFindok(c);
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    (void)shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    goods.Qmag_iz.open();
    goods.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    for (data::Query* q : {&goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();

    money::Obligations reg(c, shell.activation.current());
    money::ObligationFilter f;
    f.kind = 0;
    const std::vector<money::Obligation> list = reg.list(f);
    money::ObligationRuns runs(c, shell, sales, goods, findok);
    money::RunRequest r;
    r.date = QDate(2025, 4, 30);
    r.month = 4;
    r.year = 2025;
    r.ovl = QStringLiteral("0");
    // Each partner's turn, from its status text to the next partner's (the
    // last one, which ends with the run's closing reads, is left out):
    // whether a slow run is slow throughout or waits now and then.
    std::vector<double> turns;
    QElapsedTimer turn;
    runs.progress = [&](const QString& text) {
        if (text.isEmpty())
            return;
        if (turn.isValid())
            turns.push_back(double(turn.nsecsElapsed()) / 1e6);
        turn.start();
    };
    const QString load = bench::loadAverage();
    const std::map<QString, qint64> before = serverCounters(c);
    const double cpu0 = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    const money::RunResult res = runs.invoiceRun(list, r);
    const qint64 ms = t.elapsed();
    const double cpu = bench::cpuMs() - cpu0;
    const std::map<QString, qint64> after = serverCounters(c);
    const qint64 docs = c.scalar(QStringLiteral("select count(*) from dok1 where dok='isk'")).toLongLong();
    const qint64 lines = c.scalar(QStringLiteral("select count(*) from dok2 where dok='isk'")).toLongLong();
    std::printf("invoice run: %d partners, %lld invoices, %lld lines in %lld ms (%.0f ms CPU here; load %s)\n",
                res.partners, docs, lines, ms, cpu, qPrintable(load));
    std::printf("per partner:");
    for (const auto& [name, n] : after)
        std::printf(" %s %.1f", qPrintable(name), double(n - before.at(name)) / std::max(res.partners, 1));
    std::printf("\n");
    if (!turns.empty()) {
        std::sort(turns.begin(), turns.end());
        auto at = [&](double q) { return turns[std::min(turns.size() - 1, size_t(q * double(turns.size())))]; };
        std::printf("per partner ms: min %.2f median %.2f p90 %.2f p99 %.2f max %.2f; over 20 ms: %lld\n", turns.front(),
                    bench::median(turns), at(0.9), at(0.99), turns.back(),
                    qlonglong(std::count_if(turns.begin(), turns.end(), [](double t) { return t > 20; })));
    }
    if (res.stopped)
        std::printf("stopped: %s\n", qPrintable(res.error));
    return docs == partners && lines == 2 * partners ? 0 : 1;
}
