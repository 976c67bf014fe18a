// The first calculation of the annual accounts over a large journal: the
// year's grouped balances read once (this year's 3-character groups from
// the journal's monthly balances less the closing voucher's own lines, and
// last year's from its balances), then about 300 positions of a 450 set evaluated from them:
// base positions of 3- and 2-character operands with letters, a few
// 4-character and D/P/x operands summed directly, and totals over them.
//
//   statutory_aop_bench [linesPerYear] [reportedLines]
// (defaults 300,000 and 3,000,000: the reported client-year holds the
// 3,000,000 lines, its year before 300,000; the journal's other clients,
// which the calculation never reads, are left out).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "bench_statutory_desk.h"
#include "shell/dm1shell.h"
#include "statutory/annual.h"
#include "statutory/aop.h"
#include "statutory/dm3_statutory.h"

#include <QApplication>
#include <QHash>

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
    const data::Session s = bench::ledgerBenchSession();
    // The closing voucher's header: its lines are read through it.
    c.exec(data::Sql("insert ignore into gkniga2 (knig, client, godina, kcg, kcgpn, nalog) values (?, ?, ?, ?, ?, ?)",
                     {s.knig, s.client, s.godina, s.kcg(), s.kcg() + QStringLiteral("#10#10-0100"), QStringLiteral("10-0100")}));

    // 240 base positions over the journal's accounts (class, two digits, 0)
    // and 60 totals of four base positions each.
    struct Row {
        int aop;
        int nivo;
        QString formula;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 240; ++i) {
        const QString a = QStringLiteral("%1%2").arg(i % 10).arg((i * 7) % 40, 2, 10, QLatin1Char('0'));
        const QString b = QStringLiteral("%1%2").arg((i + 3) % 10).arg((i * 11) % 40, 2, 10, QLatin1Char('0'));
        QString f;
        switch (i % 8) {
        case 0: f = a + QStringLiteral("+") + b; break;
        case 1: f = a + QStringLiteral("d-") + b + QStringLiteral("p"); break;
        case 2: f = a.left(2) + QStringLiteral("X-") + a.left(2) + QStringLiteral("Y"); break;
        case 3: f = QStringLiteral("[#") + a + QStringLiteral("]+") + b; break;
        case 4: f = a + QStringLiteral("0+") + b + QStringLiteral("Y"); break;     // one direct sum
        case 5: f = a + QStringLiteral("D"); break;                                  // one direct sum
        case 6: f = QStringLiteral("[") + a + QStringLiteral("x]+0.5*") + b; break;  // one direct sum
        default: f = a + QStringLiteral("+") + b.left(2); break;
        }
        rows.push_back({100 + i, 1, f});
    }
    for (int i = 0; i < 60; ++i)
        rows.push_back({400 + i, 2,
                        QStringLiteral("%1+%2-%3+%4").arg(100 + 4 * i).arg(101 + 4 * i).arg(102 + 4 * i).arg(103 + 4 * i)});

    statutory::Period period{s.kcg(), s.kcgOf(s.godina - 1), QDate(s.godina, 1, 1), QDate(s.godina, 12, 31),
                             QStringLiteral("10-0100")};
    std::vector<double> loads, evals, totals;
    qint64 check = 0;
    for (int run = 0; run < 5; ++run) {
        statutory::LedgerBalances balances(&c);
        QElapsedTimer t;
        t.start();
        balances.load(period);
        loads.push_back(double(t.nsecsElapsed()) / 1e6);
        QHash<int, qint64> first;
        statutory::PositionValues v;
        v.firstCalculation = [&first](int aop, const QString&) -> std::optional<qint64> {
            auto it = first.constFind(aop);
            return it == first.cend() ? std::nullopt : std::optional<qint64>(*it);
        };
        const statutory::AopEngine engine(balances, v);
        t.restart();
        check = 0;
        for (int nivo = 1; nivo <= 6; ++nivo)
            for (const Row& r : rows)
                if (r.nivo == nivo) {
                    const qint64 value = engine.parsiraj(nivo, r.formula, {}).value;
                    first.insert(r.aop, value);
                    check += value;
                }
        evals.push_back(double(t.nsecsElapsed()) / 1e6);
        totals.push_back(loads.back() + evals.back());
    }
    // The lists against the lines themselves, grouped directly (not timed).
    {
        statutory::LedgerBalances balances(&c);
        balances.load(period);
        data::ResultSet rs = c.query(data::Sql(
            "select left(konto, 3), sum(dolguva), sum(pobaruva), sum(if(nalog<>?, dolguva, 0)), sum(if(nalog<>?, pobaruva, 0))"
            " from gkniga where kcg=? and konto<>'' and data between ? and ? group by left(konto, 3)",
            {period.znalog, period.znalog, period.kcg, period.d1, period.d2}));
        int differ = 0;
        while (rs.next()) {
            const statutory::Turnover all = balances.current().sin1a.value(rs.text(0));
            const statutory::Turnover open = balances.current().sin1.value(rs.text(0));
            if (all.dolguva != rs.amount(1) || all.pobaruva != rs.amount(2) || open.dolguva != rs.amount(3)
                || open.pobaruva != rs.amount(4))
                ++differ;
        }
        std::printf("3-character groups differing from the lines: %d\n", differ);
    }
    // The window's commands over the same journal: "Прв рефреш" (the rows
    // of the 300 positions, the first calculation), the final calculation
    // and the verification against 100 rules.
    data::Connection::setMain(&c);
    c.exec(QStringLiteral("delete from xml00 where obrazec=450 and godina=2025"));
    c.exec(QStringLiteral("delete from xml_test where obrazec=450 and godina=2025"));
    for (const Row& r : rows)
        c.exec(data::Sql("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop) values (450, 2025, '36', ?, ?, ?, ?, ?)",
                         {r.aop, r.nivo, QStringLiteral("Позиција %1").arg(r.aop), r.formula, QString::number(r.aop)}));
    for (int i = 0; i < 100; ++i)
        c.exec(data::Sql("insert into xml_test (godina, obrazec, pravilo, opis, uslov1, togas) values (2025, 450, ?, ?, ?, ?)",
                         {i + 1, QStringLiteral("Правило %1").arg(i + 1),
                          QStringLiteral("%1+%2>=%3").arg(100 + i).arg(101 + i).arg(102 + i),
                          i % 2 ? QStringLiteral("%1<>0").arg(400 + i % 60) : QString()}));
    bench::statutoryBenchDesk(c);
    shell::Dm1Shell shellPart;
    shellPart.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    (void)shellPart.activation.reopenDatasets(shellPart.session());
    statutory::Dm3Statutory dm(c, shellPart);
    statutory::AnnualAccounts accounts(c, dm);
    std::vector<double> firsts, finals, verifies, windows;
    int failed = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        accounts.prvRefresh(450);
        firsts.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        accounts.finalCalculation(true);
        finals.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        failed = int(accounts.verify(true, false).lines.size());
        verifies.push_back(double(t.nsecsElapsed()) / 1e6);
        windows.push_back(firsts.back() + finals.back() + verifies.back());
    }
    std::printf("\"Прв рефреш\" with the first calculation: median %.0f ms\n", bench::median(firsts));
    std::printf("final calculation: median %.0f ms\n", bench::median(finals));
    std::printf("verification of 100 rules: median %.0f ms (%d lines)\n", bench::median(verifies), failed);
    std::printf("first, final and verification: median %.0f ms\n", bench::median(windows));

    std::printf("lines of the client-year: %lld, of the year before: %lld\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong(),
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcgOf(s.godina - 1)})).toLongLong());
    std::printf("grouped balances of both years: median %.0f ms\n", bench::median(loads));
    std::printf("%zu positions evaluated (90 direct sums): median %.0f ms (check %lld)\n", rows.size(),
                bench::median(evals), check);
    std::printf("first calculation: median %.0f ms; load %s\n", bench::median(totals), qPrintable(bench::loadAverage()));
    return 0;
}
