// The revaluation of exchange-rate differences and a programme report over a
// year of a large journal: `lines` lines of one client-year (3,000,000 by
// default) on 400 accounts and 5,000 partners, a fifth of them with EUR
// amounts on the receivable and payable accounts 1200 and 2200 of 1,500
// partners (3,000 currency balances), every line with one of 20 programmes
// and 5 subprogrammes. Times, best of three: "Порамнување до дата" into an
// empty voucher (the balances read, the lines added and stored, the header
// repaired; a second run replaces the first), and each programme report.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_exchange_bench [lines]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_exchange_bench ...
// KOVRA_BENCH_KEEP=1 reuses the database of an earlier run.
// The lines go in with the journal's balance triggers skipping them, in
// statements of 250,000 lines, and the client-year's balances are then summed once from
// them (ledger::rebuildBalances, as `kovra-admin balances-rebuild`): through
// the triggers a 3,000,000-line year takes longer than a run should.
#include "bench_journal_session.h"
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/triggerswitch.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/balances.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/journal/exchangediff.h"
#include "ledger/reports/analytic.h"
#include "ledger/reports/trialbalance.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace kovra;
using bench::best;

namespace {

void fill(data::Connection& c, int lines)
{
    bench::seedJournalWorkstation(c, 9, QStringLiteral("99"), QStringLiteral("КР"));
    bench::seedChartAndPartners(c);
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime) values"
                          " (1,'000','1#000','4710','1#000#4710','Негативни курсни разлики'),"
                          " (1,'000','1#000','7710','1#000#7710','Позитивни курсни разлики')"));
    c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
    c.exec(QStringLiteral("insert into javprog (knig, jgr, opisprog) select 1, concat('P', seq), concat('Програма ', seq)"
                          " from seq_0_to_19"));
    // The balance triggers skip the lines while they go in (as a bulk writer
    // has them skip its batch); the year's balances are then summed from
    // its lines. A fifth of the lines in EUR on 1200 and 2200 of partners
    // 1..1500, the rest in denars over the whole chart.
    const int chunk = 250000;
    {
        const data::TriggersOff off(c, ledger::BalanceTriggersOff);
        for (int from = 0; from < lines; from += chunk)
            c.exec(QStringLiteral(
                "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, firma, cfirma,"
                " data, mes, dolguva, pobaruva, svaluta, doleur, pobeur, jgr, jpgr, opis)"
                " select 1, 1, 2025, '1#1#2025', concat('1#1#2025#10#', nalog), nalog, seq, konto, concat('1#000#', konto),"
                " firma, concat('1#1#', firma), data, month(data), if(seq mod 2 = 0, amount, 0), if(seq mod 2 = 1, amount, 0),"
                " 'EUR', if(cur and seq mod 2 = 0, round(amount / 61.5, 2), 0), if(cur and seq mod 2 = 1, round(amount / 61.5, 2), 0),"
                " concat('P', seq mod 20), concat('S', seq mod 5), 'ред'"
                " from (select seq, seq mod 5 = 0 as cur,"
                "  concat('10-', lpad(seq div 100, 5, '0')) as nalog,"
                "  if(seq mod 5 = 0, if(seq mod 10 = 0, '1200', '2200'),"
                "     concat(((seq * 7) mod 400) div 40, lpad(((seq * 7) mod 400) mod 40, 2, '0'), '0')) as konto,"
                "  if(seq mod 5 = 0, 1 + (seq div 10) mod 1500, if(seq mod 3 = 0, 0, (seq * 31) mod 5000)) as firma,"
                "  date_add('2025-01-01', interval (seq mod 365) day) as data,"
                "  round(100 + (seq * 37) mod 100000 / 100, 2) as amount"
                "  from seq_%1_to_%2) x")
                   .arg(from)
                   .arg(std::min(lines, from + chunk) - 1));
    }
    ledger::rebuildBalances(c, QStringLiteral("1#1#2025"));
    c.exec(QStringLiteral("analyze table gkniga, gkniga_saldo, konta, firmi"));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 3000000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    bench::freshDatabase(p, QStringLiteral("kovra_exchange_bench"), keep);
    data::Connection c(p);
    c.open();
    data::Connection::setMain(&c);
    if (!keep) {
        data::SchemaRunner(c).apply();
        QElapsedTimer t;
        t.start();
        fill(c, lines);
        std::printf("filled %d lines in %.1f s\n", lines, ms(t) / 1000);
    }

    bench::JournalSession session(c);
    ledger::Dm1Journal& dm = *session.journal;
    dm.openOrCreateVoucher(QStringLiteral("0001"), false);
    ledger::Dm1Reports reports(c);
    ledger::Dm1Analytic analytic(c, reports);

    const QDate until(2025, 12, 31);
    auto rate = [](const QString& cur, const QDate&) {
        return cur == QLatin1String("EUR") ? core::Currency::fromString(QStringLiteral("61.6952")) : core::Currency();
    };
    int added = 0;
    const double reval = best(3, [&] {
        ledger::ExchangeDifferences run(dm, {}, false);
        run.revaluation(analytic, until, rate);
        added = dm.Qgkniga.rowCount();
    });
    std::printf("revaluation up to %s: %.0f ms (%d lines in the voucher)\n", qPrintable(until.toString(Qt::ISODate)),
                reval, added);

    const data::Session s = dm.ledgerSession();
    const ledger::ReportContext ctx{2025, QDate(2025, 1, 1), until, s.kcg()};
    const char* const names[] = {"Qjpan", "Qjpkon", "Qjpsin", "QJPprog", "Qjppan", "Qjppkon", "Qjppsin", "Qprpod"};
    for (int k = 0; k < 8; ++k) {
        int rows = 0;
        const double t = best(3, [&] {
            const ledger::ProgrammeReport r = reports.openProgrammeReport(ledger::ProgrammeReportKind(k), s, ctx,
                                                                          QStringLiteral("P7"), QStringLiteral("S2"));
            rows = r.dataset->recordCount();
        });
        std::printf("%s: %.0f ms (%d rows)\n", names[k], t, rows);
    }
    return 0;
}
