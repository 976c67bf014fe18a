// Trial balances against a large journal: 3,000,000 lines over 10 client-years,
// the reported client-year 300,000 lines on 400 accounts and 5,000 partners.
// Times "ББ", "ф" and "Синтетики" from the query to filled rows, and in the
// same run a plain GROUP BY konto of the same client-year through the
// connection. Best of five runs each.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_reports_bench [lines per client-year]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_reports_bench ...
// KOVRA_BENCH_KEEP=1 reuses the database of an earlier run.
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "ledger/reps.h"
#include "ledger/trialbalance.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kovra;

namespace {

double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

void fill(data::Connection& c, int perYear)
{
    c.exec(QStringLiteral("insert into godini (godina, activ) values (2025, 1)"));
    // 400 accounts: class, two digits, 0.
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Конто ', k) from"
                          " (select concat(seq div 40, lpad(seq mod 40, 2, '0'), '0') as k from seq_0_to_399) x"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Синтетика ', k) from"
                          " (select distinct substring(konto,1,3) as k from konta) x"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto)"
                          " select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје'"
                          " from seq_0_to_4999"));
    // Ten client-years: clients 1..5 in 2024 and 2025.
    for (int client = 1; client <= 5; ++client)
        for (int year = 2024; year <= 2025; ++year) {
            const QString kcg = QStringLiteral("1#%1#%2").arg(client).arg(year);
            c.exec(data::Sql(
                QStringLiteral("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, firma, cfirma,"
                " data, mes, dolguva, pobaruva, svaluta, doleur, pobeur)"
                " select 1, ?, ?, ?, concat(?, '#10#', nalog), nalog, seq, konto, concat('1#000#', konto), firma,"
                " concat('1#1#', firma), data, month(data), if(seq mod 2 = 0, amount, 0), if(seq mod 2 = 1, amount, 0),"
                " if(seq mod 7 = 0, 'USD', 'EUR'), if(seq mod 5 = 0 and seq mod 2 = 0, amount / 61.5, 0),"
                " if(seq mod 5 = 0 and seq mod 2 = 1, amount / 61.5, 0)"
                " from (select seq,"
                "  if(seq < 2000, '00-0001', concat('10-', lpad(seq div 100, 4, '0'))) as nalog,"
                "  concat(((seq * 7) mod 400) div 40, lpad(((seq * 7) mod 400) mod 40, 2, '0'), '0') as konto,"
                "  if(seq mod 3 = 0, 0, (seq * 31) mod 5000) as firma,"
                "  date_add(?, interval (seq mod 365) day) as data,"
                "  round(100 + (seq * 37) mod 100000 / 100, 2) as amount"
                "  from seq_0_to_%1) x").arg(perYear - 1),
                {client, year, kcg, kcg, QDate(year, 1, 1)}));
        }
    c.exec(QStringLiteral("analyze table gkniga, konta, firmi"));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int perYear = argc > 1 ? std::atoi(argv[1]) : 300000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    if (!keep) {
        data::Connection admin(p);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS kovra_reports_bench"));
        admin.exec(QStringLiteral("CREATE DATABASE kovra_reports_bench CHARACTER SET utf8mb4"));
    }
    p.database = QStringLiteral("kovra_reports_bench");
    data::Connection c(p);
    c.open();
    if (!keep) {
        data::SchemaRunner(c).apply();
        QElapsedTimer t;
        t.start();
        fill(c, perYear);
        std::printf("filled %d lines in %.1f s\n", perYear * 10, double(t.elapsed()) / 1000);
    }

    data::Session s;
    s.knig = 1;
    s.client = 3;
    s.godina = 2025;
    s.grupak = QStringLiteral("000");
    s.grupaf = 1;
    ledger::ReportContext ctx{2025, QDate(2025, 1, 1), QDate(2025, 12, 31), s.kcg()};
    const ledger::ReportFilter filter;
    ledger::Dm1Reports reports(c);
    ledger::Tf_reps reps;
    const int runs = 5;

    int rows = 0;
    const double plain = best(runs, [&] {
        auto r = c.query(data::Sql("select konto, sum(dolguva), sum(pobaruva) from gkniga where kcg=? group by konto",
                                   {s.kcg()}));
        rows = 0;
        while (r.next())
            ++rows;
    });
    std::printf("plain GROUP BY konto of the client-year: %.0f ms (%d rows)\n", plain, rows);

    auto trial = [&](ledger::TrialBalanceKind kind, const char* what) {
        const double ms = best(runs, [&] {
            data::Query& q = reports.openTrialBalance(kind, s, ctx, filter);
            ledger::fillTrialBalance(q, kind, reps.Mpregled2, 0);
        });
        std::printf("%s: %.0f ms (%d rows), %.2fx the plain GROUP BY\n", what, ms, reps.Mpregled2.recordCount(),
                    ms / plain);
    };
    trial(ledger::TrialBalanceKind::Accounts, "BB (accounts)");
    trial(ledger::TrialBalanceKind::Partners, "f (accounts and partners)");
    trial(ledger::TrialBalanceKind::Synthetic, "S (synthetic accounts)");
    const double sin = best(runs, [&] {
        reports.openSynthetic(s, ctx, filter);
        reports.syntheticHasCurrency();
    });
    std::printf("Sintetiki (with the currency variant): %.0f ms (%d + %d rows)\n", sin, reports.Qknsin.recordCount(),
                reports.QDEVknsin.recordCount());

    for (const char* q : {"BB", "f"}) {
        data::Query& d = QByteArray(q) == "BB" ? reports.Qknbb : reports.Qknbbf;
        std::printf("EXPLAIN %s:\n", q);
        data::Sql explain(QStringLiteral("explain ") + d.sql().join(u' '));
        explain.bind("kcg", s.kcg())
            .bind("k1", filter.odkonto)
            .bind("k2", filter.dokonto)
            .bind("d1", ctx.i_oddata)
            .bind("d2", ctx.i_dodata)
            .bind("mes1", filter.mes1)
            .bind("mes2", filter.mes2)
            .bind("kn_kgr", s.kn_kgr())
            .bind("lng", 0);
        if (&d == &reports.Qknbbf)
            explain.bind("kn_fgr", s.kn_fgr());
        auto r = c.query(explain);
        while (r.next()) {
            QStringList cols;
            for (int i = 0; i < r.columnCount(); ++i)
                cols << r.text(i);
            std::printf("  %s\n", qPrintable(cols.join(QStringLiteral(" | "))));
        }
    }
    return 0;
}
