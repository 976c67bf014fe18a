// Opening a receipt of 5,000 lines on the incoming page: the document list
// moves onto it, the header and its lines are read, and the lines grid
// (32 columns) is painted. Best of 10 runs, and the processor time of the
// best run (the rest is waiting for the server).
// Usage: KOVRA_BENCH_PORT=3306 goods_receipt_open_bench [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_receipt_open_bench [lines]
#include "bench_server.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/document.h"
#include "goods/f_vi.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QApplication>

#include <cstdio>

using namespace kovra;

namespace {

// Fills one client, one warehouse and three receipts, and gives all the lines to receipt 2. The
// caller wraps it in a transaction.
void seed(data::Connection& c, int lines)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupap, grupaf) values (1,1,'Клиент',1,1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, f02) values (1,'u1',1)"));
    // comp_id 'bench' is the key main() passes to openQcomp. The user, warehouse M1 and kind prd
    // match those of the receipts below.
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, grupap, grupaf, kcg, user_id, mag_vl, dok_vl)"
                          " values ('bench',1,1,2025,1,1,'1#1#2025','u1','M1','prd')"));
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, mag_opis) values (1,1,'M1','1#1#M1','M','Магацин')"));
    c.exec(QStringLiteral("insert into mag_dok (knig, client, mag, dok, magdok, f2) values (1,1,'M1','prd','M1#prd',1)"));
    // Two documents around the measured one, so the list moves between them.
    for (int broj : {1, 2, 3})
        c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, user_id)"
                         " values (1,1,2025,'1#1#2025','M1','prd',?,?,'2025-03-01','u1')",
                         {broj, goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("prd"), broj)}));
    // Key of the middle receipt. Receipts 1 and 3 stay without lines, so moving to 1 and back to 2
    // loads the full set again.
    const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("prd"), 2);
    const int batch = 1000;
    // Rows go in as multi-row inserts of up to 1,000: 2,500 lines give batches of 1,000, 1,000 and
    // 500. With zero lines the loop is not entered, so no insert with an empty values list is
    // sent.
    for (int from = 0; from < lines; from += batch) {
        data::Sql parts("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, ddvt) values ");
        data::Sql dok2("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena0,"
                       " cena01, iznos01, ddvp, cena02, iznos02, iznos1, izn_ddv, iznos2, dolguva_m1, kol_vl) values ");
        for (int i = from; i < std::min(lines, from + batch); ++i) {
            // Padded to six digits: i = 42 gives itemno 000042 and citemno 1#1#000042.
            const QString itemno = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString citemno = QStringLiteral("1#1#") + itemno;
            // Compared with from, not with 0, because each batch starts a new statement whose
            // first row must have no comma before it.
            const char* sep = i == from ? "" : ",";
            parts += data::Sql(QByteArray(sep) + "(1,1,'1#1',?,?,?,'пар',1)",
                               {itemno, citemno, QStringLiteral("Производ %1 со подолг опис").arg(i)});
            // The amounts agree with each other: 3 pieces at 100 make 300, 18 percent tax adds 54,
            // and the total is 354, or 118 a piece.
            dok2 += data::Sql(QByteArray(sep) + "(?,1,1,2025,'M1','prd',?,?,3,100,100,300,18,118,354,300,54,354,300,3)",
                              {key, itemno, citemno});
        }
        c.exec(parts);
        c.exec(dok2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept; otherwise the bench runs without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_receipt_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    {
        // One commit for all the seeded rows instead of one for each statement.
        data::Transaction seeding(c);
        seed(c, lines);
        seeding.commit();
    }
    // Refreshes the table statistics after the bulk load, so the server plans its queries from the
    // real row counts.
    c.exec(QStringLiteral("analyze table dok1, dok2, parts"));

    // The order matters: later objects take references to earlier ones, and being locals they are
    // destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    ledger::Dm1OpenItems openitems{c};
    goods::Dm1MatFin matfin{c, shell, openitems};
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.scope());
    shell.activation.runActivationSteps(false);
    goods::Tf_vi w(shell, clients, ledger, goods, matfin);
    w.resize(1400, 900);
    w.show();
    // The first show and its events are handled here, so their cost stays out of the measured
    // runs.
    app.processEvents();
    goods.QList_vl.open();
    goods.Qvlez1.open();
    goods.Qvlez2.open();

    // Larger than any real time, so the first run replaces it.
    double fastest = 1e18;
    double cpuOfFastest = 0;
    for (int run = 0; run < 10; ++run) {
        // Steps off the measured receipt before the clock starts, so the timed locate is a real
        // move. processEvents lets what this step queued finish first.
        goods.QList_vl.locate(QStringLiteral("broj"), 1);
        app.processEvents();
        const double cpu = bench::cpuMs();
        QElapsedTimer t;
        t.start();
        goods.QList_vl.locate(QStringLiteral("broj"), 2);
        // repaint() paints at once, whereas update() would only queue it and the painting would
        // fall outside the measured time.
        w.DBGrid6->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // The processor time is taken only along with a new fastest time, so both figures come
        // from the same run and the second is not a minimum of its own.
        if (ms < fastest) {
            fastest = ms;
            cpuOfFastest = bench::cpuMs() - cpu;
        }
    }
    std::printf("receipt of %d lines (%d in the grid): list onto it, header and lines read, grid painted:"
                " %.1f ms (processor %.1f ms)\n",
                lines, goods.Qvlez2.recordCount(), fastest, cpuOfFastest);
    return 0;
}
