// Production documents from bills: "Повлечи сировини од составници" for an
// order whose receipt holds 200 products with bills of 20 lines (400
// components in two raw-material warehouses), run again and again (each run
// deletes the order's requisitions and forms them anew); and the monthly
// batch's steps 2 and 4 over a goods warehouse whose month holds 2,000 issue
// documents of those products (the receipt balancing their negative stock,
// then its requisitions from the bills). The requisitions go through the
// outgoing tab's datasets and line rules, as the window writes them.
//
//   KOVRA_BENCH_PORT=<loopback port> production_generate_bench [runs]

#include "bench_server.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "production/batches.h"
#include "production/generators.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>

#include <cstdio>

using namespace kovra;

namespace {

// Products are numbered from G1 to G200 but components from C0 to C399, so a remainder needs 1
// added to name a product and nothing added to name a component.
constexpr int kProducts = 200;
constexpr int kComponents = 400;
constexpr int kBillLines = 20;
constexpr int kIssues = 2000;

// Writes the master data, the bills and the one receipt that the pull works on. It has to run
// before main opens the shell's datasets, because the workstation ws1 and its operator u1 are
// written here.
void arrange(data::Connection& c)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент"), {{QStringLiteral("fl6"), 1}}).year(2025).active(1, 2025);
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")}});
    // M1 and M3 supply the components and M2 holds the products. M2's znak G is also the last
    // letter of the order code 4/25G, whose documents main deletes before each monthly run.
    c.exec("INSERT INTO mag (knig, client, mag, cmag, vid, cgrupa, znak) VALUES (1,1,'M1','1#1#M1','M',1,''),"
           " (1,1,'M3','1#1#M3','M',1,''), (1,1,'M2','1#1#M2','M',1,'G')",
           {});
    c.exec("INSERT INTO mag_dok (knig, client, mag, dok, magdok) VALUES (1,1,'M1','trbp','M1#trbp'),"
           " (1,1,'M3','trbp','M3#trbp'), (1,1,'M2','prp','M2#prp'), (1,1,'M2','isk','M2#isk')",
           {});
    bench::BatchInsert parts(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena1) VALUES ");
    for (int i = 0; i < kComponents; ++i)
        parts.add(data::Sql("(1,1,'1#1',?,?,?,'кг',?)", {QStringLiteral("C%1").arg(i), QStringLiteral("1#1#C%1").arg(i),
                                                           QStringLiteral("Сировина %1").arg(i), 10 + i % 50}));
    for (int i = 1; i <= kProducts; ++i)
        parts.add(data::Sql("(1,1,'1#1',?,?,?,'бр.',0)", {QStringLiteral("G%1").arg(i), QStringLiteral("1#1#G%1").arg(i),
                                                           QStringLiteral("Производ %1").arg(i)}));
    parts.finish();
    bench::BatchInsert heads(c, "INSERT INTO sostav1 (kn_pgr, knig, grupap, itemno1, citemno1, kol1) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO sostav2 (citemno1, itemno2, citemno2, kol2, rezerva, cel, mag) VALUES ");
    for (int i = 1; i <= kProducts; ++i) {
        const QString key = QStringLiteral("1#1#G%1").arg(i);
        heads.add(data::Sql("('1#1',1,1,?,?,4)", {QStringLiteral("G%1").arg(i), key}));
        for (int k = 0; k < kBillLines; ++k) {
            // 13 and 400 have no common factor, so the 20 lines of a bill name 20 different
            // components: product 1 takes C7, C20, C33 and so on up to C254. Changing either
            // number can bring duplicates into a bill.
            const QString comp = QStringLiteral("C%1").arg((i * 7 + k * 13) % kComponents);
            // Quantities go from 1 to 20. Odd k takes from M3 and even k from M1, so each bill is
            // split ten and ten between the two warehouses.
            lines.add(data::Sql("(?,?,?,?,5,?,?)", {key, comp, QStringLiteral("1#1#") + comp, k + 1, k % 3 == 0 ? 1 : 0,
                                                    k % 2 ? QStringLiteral("M3") : QStringLiteral("M1")}));
        }
    }
    heads.finish();
    lines.finish();
    // The order's receipt: every product, 10 pieces.
    c.exec("INSERT INTO dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno) VALUES"
           " (1,1,2025,'1#1#2025','M2','1#1#M2','prp',1,'1#1#2025#M2#prp#1','2025-03-10','RN1')",
           {});
    // The document key in these lines must equal the one in the head above and the one main passes
    // to pullOrder; change all three together.
    bench::BatchInsert receipt(c, "INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, kol0, kol_vl)"
                                  " VALUES ");
    for (int i = 1; i <= kProducts; ++i)
        receipt.add(data::Sql("(1,1,2025,'M2','prp','1#1#2025#M2#prp#1',?,?,10,10)",
                              {QStringLiteral("G%1").arg(i), QStringLiteral("1#1#G%1").arg(i)}));
    receipt.finish();
}

// The month's issues of products from M2, five lines each: their stock goes negative.
void monthOfIssues(data::Connection& c)
{
    bench::BatchInsert heads(c, "INSERT INTO dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data) VALUES ");
    bench::BatchInsert lines(c, "INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, kol0, kol_iz)"
                                " VALUES ");
    for (int d = 1; d <= kIssues; ++d) {
        const QString key = QStringLiteral("1#1#2025#M2#isk#%1").arg(d);
        // The remainder keeps the dates between 1 and 28 April, inside the month 4 that main hands
        // to monthlyOrder.
        heads.add(data::Sql("(1,1,2025,'1#1#2025','M2','1#1#M2','isk',?,?,?)", {d, key, QDate(2025, 4, 1 + d % 28)}));
        for (int k = 0; k < 5; ++k) {
            // Document 1 takes G6 to G10, document 39 takes G196 to G200 and document 40 wraps
            // round to G1 to G5. Forty documents cover each product once, so 2,000 of them issue
            // 50 pieces of each against the 10 received in March, which leaves 40 short.
            const int g = (d * 5 + k) % kProducts + 1;
            lines.add(data::Sql("(1,1,2025,'M2','isk',?,?,?,1,1)",
                                {key, QStringLiteral("G%1").arg(g), QStringLiteral("1#1#G%1").arg(g)}));
        }
    }
    heads.finish();
    lines.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when the application object is built, so the variable must be
    // set before that. This replaces a value given from outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_generate_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    arrange(c);
    // The window's datasets, the operator logged in on the workstation.
    shell::Dm1Shell shell;
    // Each of these objects is built from the ones above it, so the order of declaration matters;
    // C++ destroys them in reverse, the dependent ones first.
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    sales::Dm1Sales sales{c, shell, clients, ledger, goods};
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    (void)shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    // Closing and opening again makes the dataset run its query anew, after the activation steps.
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    production::PullOptions opt;
    opt.mayChange = true;
    opt.capAtStock = true;

    std::vector<double> pulls;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const production::Generated g = production::Generators(goods, sales).pullOrder(QStringLiteral("1#1#2025#M2#prp#1"), opt);
        pulls.push_back(double(t.nsecsElapsed()) / 1e6);
        // A refusal does not end the loop; its text is printed beside the time, so a run that was
        // quick because it was refused can be told from a real one.
        std::printf("pull run %d: %.0f ms, %d requisitions, %d lines %s\n", r + 1, pulls.back(), g.documents, g.lines,
                    qPrintable(g.refusal));
    }

    // The issues are written only after the pulls, which are therefore measured without these
    // 10,000 lines in dok2.
    monthOfIssues(c);
    std::vector<double> batches;
    for (int r = 0; r < runs; ++r) {
        // Lines go before heads because they are found through the head's orderno: with the heads
        // gone, the subselect would match nothing and the lines would stay behind. Clearing the
        // last run's documents gives step two the shortage to balance again, and it happens before
        // the timer starts.
        c.exec("DELETE FROM dok2 WHERE dokbroj1 in (select dokbroj1 from dok1 where orderno='4/25G')", {});
        c.exec("DELETE FROM dok1 WHERE orderno='4/25G'", {});
        production::Batches b(goods, sales);
        int texts = 0;
        b.status = [&](const QString&) { ++texts; };
        // The order code and the month's bounds are worked out before the timer starts, so the
        // figure covers the two steps alone.
        const auto month = production::monthlyOrder(QStringLiteral("4"), 2025, b.orderSign(QStringLiteral("M2")));
        QElapsedTimer t;
        t.start();
        const production::Step two = b.balanceNegativeStock(QStringLiteral("M2"), month->orderno, month->first,
                                                            month->last, true, false);
        // Step four draws on the receipt that step two has just formed, through two.dokbroj1, so
        // the two cannot change places. The month's last day is passed before its first here, the
        // reverse of the call above.
        const production::Step four =
            b.pullWithDates(two.dokbroj1, month->orderno, month->last, month->first, true, true, opt);
        batches.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("monthly 2+4 run %d: %.0f ms, receipt of %d lines, %d requisition lines, %d status texts %s%s\n",
                    r + 1, batches.back(), two.lines, four.generated.lines, texts, qPrintable(two.refusal),
                    qPrintable(four.refusal));
    }
    std::printf("median: pull %.0f ms (%d products x %d bill lines), monthly 2+4 %.0f ms over %d issues (load %s)\n",
                bench::median(pulls), kProducts, kBillLines, bench::median(batches), kIssues,
                qPrintable(bench::loadAverage()));
    return 0;
}
