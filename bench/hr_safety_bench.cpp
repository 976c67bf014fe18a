// The safety register's due lists of a bureau with 2,000 partner firms and
// 200,000 record lines (one activity per firm, 50 employees, two records of
// 50 lines each, a quarter of the firms with lines falling due): the firm
// list ("Листа по фирми" over every partner, horizon 30 days) and the due
// grid of one firm, each the best of five.
//
//   KOVRA_BENCH_PORT=<loopback port> hr_safety_bench [firms] [subjects]

#include "bench_server.h"
#include "hr_assets/safety.h"
#include "ledger/dm1_ledger.h"
#include "shell/dm1shell.h"

#include <cstdio>

using namespace kovra;

// Seeds a whole bureau first, then opens the shell on the seeded client-year, and only then times
// the two lists. The order matters: the shell and the safety module work on rows that must already
// be committed.
int main(int argc, char** argv)
{
    // An argument that is not a number becomes 0 through atoi, which leaves the register empty and
    // does not stop the run.
    const int firms = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int subjects = argc > 2 ? std::atoi(argv[2]) : 50;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_safety_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    const QDate today = QDate::currentDate();
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Биро', 1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f_bezb) values (1,'u1',1)"));
    // The working session row ties comp_id 'bench' to client 1 and the current year; openQcomp
    // below is called with the same id, so the two must stay equal.
    c.exec(data::Sql("insert into comp (comp_id, knig, client, godina, grupaf, kcg, user_id) values"
                     " ('bench', 1, 1, ?, 1, ?, 'u1')",
                     {today.year(), QStringLiteral("1#1#%1").arg(today.year())}));
    {
        // One transaction spans all the batches, so the server does not commit after each insert
        // statement.
        data::Transaction seeding(c);
        bench::BatchInsert partners(c, "insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, zbirno) values ");
        bench::BatchInsert plans(c, "insert into bezb_plan (knig, client, firma, vid, kod, opis, period1, period2, kcvk) values ");
        bench::BatchInsert vm(c, "insert into bezb_vm (knig, client, firma, vid, sifra, kcvs, naziv, zbirno, aktiven) values ");
        bench::BatchInsert akt1(c, "insert into bezb_akt1 (knig, client, firma, vid, godina, broj, oznaka, kod, kcvk, data,"
                                   " cfirma, kcfvb) values ");
        bench::BatchInsert akt2(c, "insert into bezb_akt2 (kcfvb, knig, client, firma, vid, sifra, kcvs, sledno, zasledno) values ");
        int broj = 0;
        for (int f = 1; f <= firms; ++f) {
            // Every key below grows from this one: firm 4 has the owner 1#1#4#1, its plan
            // 1#1#4#1#PZP and its employee 7 the key 1#1#4#1#7.
            const QString owner = QStringLiteral("1#1#%1#1").arg(f);
            partners.add(data::Sql("(1,1,'1#1',?,?,?,?)", {f, QStringLiteral("1#1#%1").arg(f), QStringLiteral("Фирма %1").arg(f),
                                                         QStringLiteral("FIRMA %1").arg(f)}));
            plans.add(data::Sql("(1,1,?,1,'PZP','Преглед',1,1,?)", {f, owner + QStringLiteral("#PZP")}));
            for (int s = 1; s <= subjects; ++s)
                vm.add(data::Sql("(1,1,?,1,?,?,'Вработен','VRABOTEN',1)", {f, s, owner + u'#' + QString::number(s)}));
            for (int r = 0; r < 2; ++r) {
                // The older record's lines are due a year back; the newer
                // record moves a quarter of the firms into the horizon.
                const QDate done = r == 0 ? today.addYears(-2) : today.addDays(f % 4 == 0 ? 10 - 365 : 200 - 365);
                // The number runs on across firms, so firm 4 gets records 7 and 8. The key joins a
                // record to its lines and must be the same text in both inserts.
                const QString kcfvb = owner + QStringLiteral("#%1#%2").arg(today.year()).arg(++broj);
                akt1.add(data::Sql("(1,1,?,1,?,?,?,'PZP',?,?,?,?)",
                                   {f, today.year(), broj, QStringLiteral("%1/%2").arg(broj).arg(today.year() % 100),
                                    owner + QStringLiteral("#PZP"), done, QStringLiteral("1#1#%1").arg(f), kcfvb}));
                // Each line falls due one year after its record. For firm 4 the newer record is
                // dated 355 days back, so its lines come due in about 10 days, inside the 30-day
                // horizon; for firm 5 it is 165 days back and they come due in about 200 days,
                // outside it.
                for (int s = 1; s <= subjects; ++s)
                    akt2.add(data::Sql("(?,1,1,?,1,?,?,?,1)",
                                       {kcfvb, f, s, owner + u'#' + QString::number(s), done.addYears(1)}));
            }
        }
        // The batches are finished before the commit, so their last rows belong to the same
        // transaction.
        for (bench::BatchInsert* b : {&partners, &plans, &vm, &akt1, &akt2})
            b->finish();
        seeding.commit();
    }
    // Fresh table statistics let the server choose its plans by the real sizes after the bulk
    // load.
    c.exec(QStringLiteral("analyze table firmi, bezb_vm, bezb_plan, bezb_akt1, bezb_akt2"));

    shell::Dm1Shell shell;
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    // Messages from reopening the datasets are printed, but the run goes on.
    for (const QString& why : shell.activation.reopenDatasets(shell.session()))
        std::printf("%s\n", qPrintable(why));
    ledger::Dm1Ledger ledger(&c);
    hr_assets::Dm7Safety safety(c, shell, ledger);

    const double listMs = bench::best(5, [&] { safety.firmList(30); });
    std::printf("firm list of %d partners, %d lines: %.0f ms (target 1000), %d firms, %d due rows\n", firms,
                firms * subjects * 2, listMs, safety.Mbezb_fir.recordCount(), safety.Qbezb_idni.recordCount());
    // Firm 4 is the first one divisible by four, so it has newer lines inside the horizon; a run
    // with fewer than four firms has no such firm.
    const double gridMs = bench::best(5, [&] { safety.dueList(4, 4, shell.clock().addDays(30)); });
    std::printf("due grid of one firm: %.1f ms, %d rows\n", gridMs, safety.Qbezb_idni.recordCount());
    return 0;
}
