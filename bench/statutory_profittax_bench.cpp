// "Рефреш ДБ" followed by "Рекалкулирај по формули" of the tax balance over
// a large journal: the year's grouped balances read once (as the annual
// accounts' first calculation reads them), the 70 lines' rows made on the
// first refresh and read on the later ones, 59 formula lines evaluated
// over the balances and saved, then the 11 sum lines; the status text of
// every line is counted as the window would show it.
//
//   statutory_profittax_bench [linesPerYear] [reportedLines]
// (defaults 300,000 and 3,000,000, the journal of statutory_aop_bench).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "bench_statutory_desk.h"
#include "shell/dm1shell.h"
#include "statutory/aop.h"
#include "statutory/dm3_statutory.h"
#include "statutory/profittax.h"

#include <QApplication>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 300000;
    const int reported = argc > 2 ? std::atoi(argv[2]) : 3000000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_statutory_bench"), perYear, reported, true);
    data::Connection c(p);
    c.open();
    data::Connection::setMain(&c);
    const data::Session s = bench::ledgerBenchSession();

    // The DB lines: formulas of 3- and 2-character operands with letters.
    const QStringList sums{"01", "02", "40", "41", "49", "50", "51", "56", "59", "62", "65"};
    c.exec(QStringLiteral("delete from obrazci1 where obrazec='DB'"));
    c.exec(QStringLiteral("delete from obrazcik1 where obrazec='DB'"));
    c.exec(QStringLiteral("delete from obrazcik2 where obrazec='DB'"));
    for (int n = 1; n <= 70; ++n) {
        const QString kod = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString vid = sums.contains(kod) ? (kod == u"01" || kod == u"65" ? QStringLiteral("A") : QStringLiteral("S"))
                                               : QStringLiteral("V");
        const QString a = QStringLiteral("%1%2").arg(n % 10).arg((n * 7) % 40, 2, 10, QLatin1Char('0'));
        c.exec(data::Sql("insert into obrazci1 (obrazec, kod, opis, vid, formula3) values ('DB', ?, ?, ?, ?)",
                         {kod, QStringLiteral("Ред %1").arg(kod), vid, a + QStringLiteral("d-") + a.left(2) + u'p'}));
    }
    bench::statutoryBenchDesk(c);
    shell::Dm1Shell shellPart;
    shellPart.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    (void)shellPart.activation.reopenDatasets(shellPart.session());
    statutory::Dm3Statutory dm(c, shellPart);
    statutory::ProfitTaxBalance tax(dm);
    const statutory::Period period{s.kcg(), s.kcgOf(s.godina - 1), QDate(s.godina, 1, 1), QDate(s.godina, 12, 31),
                                   QStringLiteral("10-0100")};

    std::vector<double> loads, refreshes, formulas, totals;
    int shown = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        dm.balances.load(period);
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        tax.refresh();
        refreshes.push_back(double(t.nsecsElapsed()) / 1e6);
        if (run == 0) {
            // The tenant's formulas from the recommended ones.
            c.exec(QStringLiteral("update obrazcik1 k join obrazci1 d on d.obrazec=k.obrazec and d.kod=k.kod"
                                  " set k.formula=d.formula3 where k.obrazec='DB'"));
            dm.Qdb1.refresh();
        }
        t.restart();
        shown = 0;
        tax.recalculateFormulas([&shown](const QString&) { ++shown; });
        formulas.push_back(double(t.nsecsElapsed()) / 1e6);
        totals.push_back(loads.back() + refreshes.back() + formulas.back());
    }
    std::printf("lines of the client-year: %lld\n", c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong());
    std::printf("grouped balances of both years: median %.0f ms\n", bench::median(loads));
    std::printf("\"Рефреш ДБ\" (first run makes the 140 rows: %.0f ms): median %.0f ms\n", refreshes.front(), bench::median(refreshes));
    std::printf("\"Рекалкулирај по формули\", %d status texts: median %.0f ms\n", shown, bench::median(formulas));
    std::printf("balances, refresh and recalculation: median %.0f ms; line 59 %lld; load %s\n", bench::median(totals),
                tax.line(59), qPrintable(bench::loadAverage()));
    return 0;
}
