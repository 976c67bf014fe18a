// VAT invoice book timings against a MariaDB server over loopback: opening a
// book of 20,000 rows of one kind (the window of five years either side),
// "Филтер" with its totals over the same book, a fill of 50,000 ledger
// invoices into that book against one INSERT ... SELECT of the same rows,
// and a fill of 50,000 outgoing invoices of goods documents (two lines
// each) into an empty kind; each fill through the book's rules, numbering
// and guards in one transaction, its rows written in batches. Opening and
// the filter: best of 5; the ledger fill and the INSERT ... SELECT: in
// turns, after one INSERT ... SELECT not timed, KOVRA_BENCH_ROUNDS times
// (3), each round's ratio and their median.
// Usage: KOVRA_BENCH_PORT=3306 books_kvif_bench [rows] [invoices]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_kvif_bench ...
#include "bench_server.h"
#include "books/dm6_books.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "shell/dm1shell.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kovra;

namespace {

void seed(data::Connection& c, int rows, int invoices)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupap, grupaf) values (1,1,'Клиент',1,1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f13) values (1,'u1',1)"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, grupaf, kcg, user_id, vid_knig)"
                          " values ('bench',1,1,2025,1,'1#1#2025','u1','vfd')"));
    c.exec(QStringLiteral("insert into kvif_vid (vid_knig, opis, cols, cols2) values"
                          " ('vfd','Влезни фактури','111111101001111110','111111111111111111'),"
                          " ('ifd','Излезни фактури','111111101001111110','111111111111111111')"));
    c.exec(QStringLiteral("insert into firmi (kn_fgr, firma, cfirma, fir_ime, fir_mesto, zbirno)"
                          " select '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје', concat('FIRMA ', seq)"
                          " from seq_1_to_500"));
    c.exec(QStringLiteral("insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, valuta, firma, cfirma,"
                          " faktura, iznos, ddv1, plateno, opis_fakt)"
                          " select 1, 1, 2025, 'vfd', seq, 1 + seq % 12, date_add('2025-01-01', interval seq % 365 day),"
                          " date_add('2025-01-15', interval seq % 365 day), 1 + seq % 500, concat('1#1#', 1 + seq % 500),"
                          " concat('F-', seq), 1000 + seq % 997 + 0.37, 152, (seq % 3) * 400, 'М1  ' from seq_1_to_%1")
               .arg(rows));
    c.exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, nalog, red, konto, firma, cfirma, data, opis,"
                          " zabeleska, vvrska, pobaruva, svaluta)"
                          " select 1, 1, 2025, '1#1#2025', concat('10-', lpad(seq div 10, 4, '0')), seq, '2200',"
                          " 1 + seq % 500, concat('1#1#', 1 + seq % 500), date_add('2025-01-02', interval seq % 360 day),"
                          " 'Фактура', 'набавка', concat('VF-', seq), 500 + seq % 311, 'MKD' from seq_1_to_%1")
               .arg(invoices));
    // Outgoing invoices of the goods documents, two lines each.
    c.exec(QStringLiteral("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item)"
                          " select 1, 1, '1#1', concat('A', seq), concat('1#1#A', seq), concat('Артикал ', seq)"
                          " from seq_1_to_200"));
    c.exec(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, valuta2,"
                          " firma, cfirma, faktura, nfakt, dolguva_f, ddv1)"
                          " select 1, 1, 2025, '1#1#2025', 'M1', 'isk', seq, concat('1#1#2025#M1#isk#', seq),"
                          " date_add('2025-01-02', interval seq % 360 day), date_add('2025-01-02', interval seq % 360 day),"
                          " date_add('2025-01-17', interval seq % 360 day), 1 + seq % 500, concat('1#1#', 1 + seq % 500),"
                          " concat('IF-', seq), seq, 1180 + seq % 97, 180 from seq_1_to_%1")
               .arg(invoices));
    c.exec(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, opis)"
                          " select concat('1#1#2025#M1#isk#', seq div 2), 1, 1, 2025, 'M1', 'isk',"
                          " concat('A', 1 + seq % 200), concat('1#1#A', 1 + seq % 200), 'ставка'"
                          " from seq_2_to_%1")
               .arg(2 * invoices + 1));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 50000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_kvif_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    {
        data::Transaction seeding(c);
        seed(c, rows, invoices);
        seeding.commit();
    }
    c.exec(QStringLiteral("analyze table kvif_dok, firmi, gkniga, dok1, dok2, parts"));

    shell::Dm1Shell shell;
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    // The operator's rights with the session: the book's writes pass its rule.
    for (const QString& why : shell.activation.reopenDatasets(shell.session()))
        std::printf("%s\n", qPrintable(why));
    shell.activation.runActivationSteps(false);
    shell.setWholeDocument(true);
    books::Dm6Books dm6(c, shell);
    books::Dm6Kvif& kvif = dm6.kvif;

    const double openMs = bench::best(5, [&] { kvif.openBook(); });
    std::printf("open a book of %d rows: %.1f ms (target 300)\n", kvif.Qkvif_dok.recordCount(), openMs);

    books::KvifTotals totals;
    books::KvifFilter f;
    f.bands = {false, true, true, true, true, true};
    const double filterMs = bench::best(5, [&] { totals = kvif.applyFilter(f, QDate(2025, 1, 1), QDate(2025, 12, 31)); });
    std::printf("filter and total %d of the rows: %.1f ms (target 500), amount %s\n", kvif.Qkvif_dok.recordCount(),
                filterMs, qPrintable(totals.iznos.toString(2)));

    kvif.clearFilter();
    kvif.boxes = {true, true, true};
    // The same rows as one INSERT ... SELECT: numbered on from the book's
    // last, each column as the fill writes it.
    const data::Sql dropFilled("delete from kvif_dok where vid_knig='vfd' and no>?", {rows});
    auto reference = [&] {
        QElapsedTimer once;
        once.start();
        data::Transaction tx(c);
        c.exec(data::Sql(
            "insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, valuta, firma, cfirma, faktura,"
            " iznos, ddv1, ddv2, svaluta, opis_fakt, user_id, baraj)"
            " select 1, 1, 2025, 'vfd', ? + row_number() over (order by a.nalog, a.red, a.opis), month(a.data), a.data,"
            " a.data, a.firma, concat('1#1#', a.firma), a.vvrska, round(a.pobaruva), 0, 0, '',"
            " left(concat(a.nalog, ' ', a.zabeleska), 250), 'u1', ''"
            " from gkniga a where (a.kcg='1#1#2025') and (a.data between '2025-01-01' and '2025-12-31')"
            " and ((a.dokbroj1 is null) or (a.dokbroj1='')) and (a.opis<>'') and (a.konto like '220%')"
            " and (a.pobaruva<>0)",
            {rows}));
        tx.commit();
        const double ms = double(once.nsecsElapsed()) / 1e6;
        c.exec(dropFilled);
        return ms;
    };
    // The fill and the reference taken in turns, the filled rows deleted
    // after each, so that both meet the server in the same state: the
    // other's rows just deleted, their numbers the ones written again.
    // One reference, not timed, goes first, so that the first round's does
    // not meet a book that never held them while its fill does.
    reference();
    const int asked = qEnvironmentVariableIntValue("KOVRA_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 3;
    std::vector<double> ratios;
    const QString loadBefore = bench::loadAverage();
    for (int round = 0; round < rounds; ++round) {
        const double referenceMs = reference();
        QElapsedTimer t;
        t.start();
        const books::KvifRun run = kvif.fillFromLedger(QDate(2025, 1, 1), QDate(2025, 12, 31));
        const double fillMs = double(t.nsecsElapsed()) / 1e6;
        ratios.push_back(fillMs / referenceMs);
        std::printf("fill %d invoices from the ledger into the book of %d rows: %.0f ms;"
                    " INSERT ... SELECT of the same rows: %.0f ms; ratio %.2f (target 3)\n",
                    run.rows, rows, fillMs, referenceMs, fillMs / referenceMs);
        c.exec(dropFilled);
        kvif.reread();
    }
    std::printf("ledger fill against INSERT ... SELECT, %d rounds: median ratio %.2f; load average before %s, after %s\n",
                rounds, bench::median(ratios), qPrintable(loadBefore), qPrintable(bench::loadAverage()));

    // The goods fill goes into the empty outgoing kind.
    c.exec(QStringLiteral("update comp set vid_knig='ifd' where comp_id='bench'"));
    shell.Qcomp.refresh();
    kvif.reread();
    goods::Dm1GoodsInvoices overviews(c, shell);
    QElapsedTimer t;
    t.start();
    const books::KvifRun run = kvif.fillFromGoods(books::kvifGoodsSource(overviews), QDate(2025, 1, 1), QDate(2025, 12, 31));
    std::printf("fill %d invoices from goods documents (%d lines): %.0f ms\n", run.rows,
                2 * invoices, double(t.nsecsElapsed()) / 1e6);
    return 0;
}
