// Leaving the outgoing lines grid of a large issue: the pending lines
// written, the current line saved again (its save recomputes the header's
// totals), the lines and the header written, the queued stock rebuilt, and
// the check of the header's amount against its lines as stored. Timed once
// right after the document opened (the totals built from every line), then
// after each of `rounds` quantity edits typed into a line (the operator's
// usual leave).
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_grid_bench [lines] [rounds]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_grid_bench ...
#include "bench_server.h"
#include "data/editcontext.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "ledger/dm1_ledger.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kovra;

namespace {

constexpr int Items = 500;

// Zero-padded to four digits, so item 7 is "IT0007". The parts rows and the document lines both
// get their codes here and so agree.
QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

// One issue of `lines` lines whose header total agrees with them.
void seed(data::Connection& c, int lines)
{
    // The workstation, warehouse and document kind chosen here decide which document the queries
    // in main() open, so they must match the single issue inserted below.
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
    // The parts and the lines below are all at 18 %, the rate of tariff 1.
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    bench::BatchInsert parts(c, "insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0, cena1) values ");
    for (int i = 0; i < Items; ++i)
        parts.add(data::Sql("(1,1,?,?,?,1,100,100)",
                            {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i)}));
    parts.finish();
    // Header and lines are joined by this one key, made with the program's own helper so that the
    // outgoing queries find the document.
    const QString key = goods::dokbroj1(QStringLiteral("1#1#2025"), QStringLiteral("M1"), QStringLiteral("isk"), 1);
    // Each line 2 x 100.00 with VAT (84.7458 without): 200.00 a line.
    c.exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id, cg2,"
                     " dolguva_f) values (1,1,2025,'1#1#2025','M1',?,'isk',1,?,'2025-03-10','u1','1',?)",
                     {goods::cmag(1, 1, QStringLiteral("M1")), key, lines * 200}));
    // The net amount 169.4915 is 200 / 1.18 rounded to four places, not twice the rounded price
    // 84.7458, which would give 169.4916. The gross amounts of 200 add up to the header's lines *
    // 200, or 400000 for 2000 lines; a change to one needs the other changed, or the check on
    // leaving the grid will warn.
    bench::BatchInsert rows(c, "insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz,"
                               " ddvp, cena0, cena01, iznos01, cena02, iznos02, cena1, iznos1, cena2, iznos2,"
                               " cena_m1, pobaruva_m1) values ");
    for (int i = 0; i < lines; ++i)
        rows.add(data::Sql("(?,1,1,2025,'M1','isk',?,?,2,2,18,100,84.7458,169.4915,100,200,84.7458,169.4915,100,200,"
                           "60,120)",
                           {key, item(i % Items), QStringLiteral("1#1#") + item(i % Items)}));
    rows.finish();
}

} // namespace

// Exits with 2 without a database, with 1 when the issue did not open in full or a leave gave a
// warning, and with 0 otherwise.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_grid_bench"));
    if (!conn)
        return 2;
    seed(*conn, lines);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.scope());
    shell.activation.runActivationSteps(false);
    goods.izlezSwitches = {true, true};
    goods.Qmag_iz.open();
    goods.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    // Opened after the warehouse row has been located, and just those that the steps above left
    // closed.
    for (data::Query* q : {&goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    data::Query& q = goods.Qizlez2;
    // With fewer or more rows the times would be for some other document, so the run ends here
    // before anything is measured.
    if (q.rowCount() != lines) {
        std::fprintf(stderr, "the issue did not open: %d of %d lines\n", q.rowCount(), lines);
        return 1;
    }

    // Times one leave in milliseconds and adds it to the given list. The time is taken before a
    // warning is printed, so the printing does not count. Returns true when there was no warning.
    auto leave = [&sales](std::vector<double>& times) {
        QElapsedTimer t;
        t.start();
        const QString warning = sales.leaveIssueLines();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!warning.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(warning));
        return warning.isEmpty();
    };
    // Kept apart because the first leave does work that the later ones don't repeat; in one list
    // it would distort the worst time.
    std::vector<double> first, after;
    bool agreed = leave(first);
    // Read after the first leave, so the CPU figure covers the edit rounds alone. It includes
    // typing the quantity as well as leaving, while the times in `after` hold just the leaving.
    const double cpu0 = bench::cpuMs();
    for (int r = 0; r < rounds; ++r) {
        // Steps of 97 spread the edits through the document: rows 0, 97, 194 and so on. With 2000
        // lines it wraps at round 21, to row 37, so the default 20 rounds touch 20 different
        // lines.
        q.setCurrentRow((r * 97) % lines);
        // The row must be in edit state before the field can take a value. It is not posted here:
        // leaveIssueLines() is to find a pending line, as it does after an operator's typing.
        q.edit();
        data::setSelectedField(q, QStringLiteral("kol0"));
        // The value goes in as text, as a control would give it. Quantities cycle from 1 to 5.
        q.fieldByName(QStringLiteral("kol0"))->setValueFromControl(QString::number(1 + r % 5));
        data::setSelectedField(q, QString());
        // leave() stands on the left of && so that it runs every round. The other way round, one
        // warning would skip all later leaves and their times.
        agreed = leave(after) && agreed;
    }
    const double cpu = bench::cpuMs() - cpu0;
    // Sorting puts the median in the middle and the worst time last. For an even number of rounds
    // the upper middle one is taken: of 20 times, the 11th smallest.
    std::sort(after.begin(), after.end());
    const double median = after.empty() ? 0 : after[after.size() / 2];
    const double worst = after.empty() ? 0 : after.back();
    // With no rounds asked for, the median, worst and CPU figures are all printed as 0, and
    // nothing is divided by zero.
    std::printf("%d lines: leaving the grid right after opening %.0f ms; after an edit median %.1f ms, worst %.1f ms"
                " over %d leaves (client CPU %.1f ms a leave)\n",
                lines, first.front(), median, worst, rounds, rounds ? cpu / rounds : 0.0);
    // Closed while the connection and the modules it works with still exist.
    q.close();
    return agreed ? 0 : 1;
}
