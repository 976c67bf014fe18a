// "Finansii.csv" of the analysis files over three client-years of journal
// lines: every line read once from the server and written as it comes,
// then the previous years' monthly sums. Reports the lines per second and
// the process's peak memory, which must not grow with the lines.
//
//   statutory_bi_bench [linesPerYear]
// (default 333,334 lines in each of 2023, 2024 and 2025 of client 3: about
// 1,000,000 lines in the file).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "statutory/bifiles.h"

#include "core/settings.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 333334;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_bi_bench"), perYear, perYear, true);
    data::Connection c(p);
    c.open();
    if (!keep) {
        // The third year: 2024's lines a year earlier.
        c.exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, firma, cfirma,"
                              " data, dolguva, pobaruva) select knig, client, 2023, '1#3#2023', replace(kcgpn, '#2024#', '#2023#'),"
                              " nalog, red, konto, ckonto, firma, cfirma, date_sub(data, interval 1 year), dolguva, pobaruva"
                              " from gkniga where kcg='1#3#2024'"));
        c.exec(QStringLiteral("analyze table gkniga"));
    }
    data::Session s = bench::ledgerBenchSession();
    s.clientName = QStringLiteral("Bench");
    QTemporaryDir root;
    core::Settings::instance().setValue(QStringLiteral("folders.analysis"), root.path());
    statutory::BiOptions o;
    o.years = 3;
    o.currency = true;
    o.rate = core::Currency::fromString(QStringLiteral("61.5"));
    const qint64 lines = c.scalar(QStringLiteral("select count(*) from gkniga where kcg in ('1#3#2025', '1#3#2024', '1#3#2023')"))
                             .toLongLong();
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        statutory::BiFiles f(c, s, o);
        f.ProveriFolder(u'M');
        QElapsedTimer t;
        t.start();
        f.export_fin_csv();
        runs.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("journal lines of the three years: %lld\n", lines);
    std::printf("export_fin_csv: median %.2f s (min %.2f, max %.2f), %.0f lines/s; peak memory %ld MB\n",
                runs[runs.size() / 2], runs.front(), runs.back(), double(lines) / runs[runs.size() / 2],
                u.ru_maxrss / 1024);
    return 0;
}
