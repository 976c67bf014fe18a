// Open-items timings against a MariaDB server: a client-year of 1,000,000
// journal lines with 20,000 partners on paired accounts; the open items of
// all partners into MFtemp, of one partner, and the open links of one
// account and partner with 2,000 open invoices (the ledger window's panel).
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock ledger_openitems_bench [lines] [partners]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] ledger_openitems_bench ...
// KOVRA_BENCH_EXPLAIN=1 prints the server's plans of the statements.
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/openitems/openitems.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kovra;

namespace {

// Nanoseconds keep the fraction that whole milliseconds would lose: 1,500,000 ns gives 1.5 ms,
// which matters for the one-partner and panel timings.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The fastest of `runs` runs; `cpu` gets that run's processor time.
template <class F> double bestOf(int runs, F&& f, double* cpu = nullptr)
{
    // The start value is larger than any real timing, so the first run always replaces it and sets
    // `cpu`. With `runs` at 0 it would be returned as it is, with `cpu` untouched.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double cpu0 = bench::cpuMs();
        t.start();
        f();
        if (ms(t) < best) {
            best = ms(t);
            if (cpu)
                *cpu = bench::cpuMs() - cpu0;
        }
    }
    return best;
}

// Takes a statement with its values already written in, because the text goes to the server
// without any parameters bound. Each plan row is printed as one line.
void explain(data::Connection& c, const QString& sql)
{
    auto rs = c.query(QStringLiteral("EXPLAIN ") + sql);
    while (rs.next()) {
        QStringList cells;
        for (int i = 0; i < rs.columnCount(); ++i)
            cells << rs.text(i);
        std::printf("  %s\n", qPrintable(cells.join(QStringLiteral(" | "))));
    }
}

} // namespace

// Fills or reuses the journal, then times from the widest work to the narrowest: the statement for
// all partners, the full open items for all, the same for one partner, and last the links panel.
// The panel's extra lines are added only after the other timings, so they do not weigh on them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int partners = argc > 2 ? std::atoi(argv[2]) : 20000;
    // KOVRA_BENCH_REUSE=1 runs on the database a previous run left.
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_openitems_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    // The journal rows are computed from seq alone, so every run gets the same data. Numbers 4 to
    // 7 make document 1 of partner 2, dated 2025-01-02 and due 2025-02-01: 104 debit on 1200, 105
    // credit on 7400, 106 debit on 2200 and 107 credit on 1000. Where seq mod 16 is 3 the payment
    // is 50 short: number 3 credits 53 against the invoice of 100 in number 0.
    if (!reuse) {
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
    // Pairs 1200 with 2200, the two accounts the fixture puts partner lines on and the explained
    // statements use as k0 and k1.
    c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
    // The seq_0_to_N tables come from MariaDB's sequence engine and include both ends, so this
    // adds partner 0 besides partners 1 to N.
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto) "
                          "select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје' "
                          "from seq_0_to_%1")
               .arg(partners));
    // Documents of four lines: an invoice (1200 debit, 7400 credit) and,
    // for most of them, its payment (1000 debit, 1200 credit) or a
    // supplier's invoice and payment on 2200; every partner has lines on
    // both paired accounts, dated over the year.
    c.exec(QStringLiteral(
               "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, firma, cfirma, data, valuta, "
               "opis, vvrska, dolguva, pobaruva, svaluta) "
               "select 1, 1, 2025, '1#1#2025', concat('1#1#2025#10#10-', lpad(1 + (seq div 400), 4, '0')), "
               "concat('10-', lpad(1 + (seq div 400), 4, '0')), 10 * (seq mod 400), "
               "elt(1 + seq mod 4, '1200', '7400', if(seq mod 8 < 4, '1000', '2200'), if(seq mod 8 < 4, '1200', '1000')), "
               "1 + (seq div 4) mod %2, concat('1#1#', 1 + (seq div 4) mod %2), "
               "date_add('2025-01-01', interval (seq div 4) mod 360 day), "
               "date_add('2025-01-01', interval (seq div 4) mod 360 + 30 day), "
               "concat('Фактура ', seq div 4), '', "
               "if(seq mod 4 in (0, 2), 100 + seq mod 900, 0), if(seq mod 4 in (1, 3), 100 + seq mod 900 - (seq mod 16 = 3) * 50, 0), "
               "'MKD' from seq_0_to_%1")
               .arg(lines - 1)
               .arg(partners));
    std::printf("fixture: %d lines, %d partners in %.0f ms\n", lines, partners, ms(t));
    }
    // A reused database still holds the 2,000 link lines of its previous run. Without this they
    // would count in the all-partner timings and then be inserted a second time.
    c.exec(QStringLiteral("delete from gkniga where kcgpn='1#1#2025#11#11-0001'"));
    c.exec(QStringLiteral("analyze table gkniga, firmi"));

    // The session must name the client-year the fixture wrote, 1#1#2025, or the statements find no
    // lines.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    ledger::Dm1OpenItems dm(c);
    ledger::OpenItemsSettings all;
    // The latest fixture document is dated 359 days after 1 January, on 2025-12-26, so this date
    // takes in the whole year's lines.
    all.stateDate = QDate(2025, 12, 31);

    if (qEnvironmentVariable("KOVRA_BENCH_EXPLAIN") == QStringLiteral("1")) {
        // Run once before the statement is read, so that Qkum12 holds the text predkalk works
        // with.
        ledger::OpenItems(dm, s).predkalk(all);
        std::printf("EXPLAIN of the statement, all partners:\n");
        // The placeholders are replaced by literals, since explain binds nothing. The range 1 to
        // 999999999 stands for all partners and leaves out partner 0.
        explain(c, dm.Qkum12.sqlText()
                       .replace(QStringLiteral(":kcg"), QStringLiteral("'1#1#2025'"))
                       .replace(QStringLiteral(":f1"), QStringLiteral("1"))
                       .replace(QStringLiteral(":f2"), QStringLiteral("999999999"))
                       .replace(QStringLiteral(":d2"), QStringLiteral("'2025-12-31'"))
                       .replace(QStringLiteral(":k0"), QStringLiteral("'1200'"))
                       .replace(QStringLiteral(":k1"), QStringLiteral("'2200'")));
        // The same statement with both ends of the range at 77, to show whether the server picks
        // another plan for a narrow range.
        std::printf("EXPLAIN of the statement, one partner:\n");
        explain(c, dm.Qkum12.sqlText()
                       .replace(QStringLiteral(":kcg"), QStringLiteral("'1#1#2025'"))
                       .replace(QStringLiteral(":f1"), QStringLiteral("77"))
                       .replace(QStringLiteral(":f2"), QStringLiteral("77"))
                       .replace(QStringLiteral(":d2"), QStringLiteral("'2025-12-31'"))
                       .replace(QStringLiteral(":k0"), QStringLiteral("'1200'"))
                       .replace(QStringLiteral(":k1"), QStringLiteral("'2200'")));
    }

    int rows = 0;
    double cpu = 0;
    // Only the first stage is timed here; the run below through kup120220 goes on to MFtemp, so
    // the two figures can be compared.
    const double statementMs = bestOf(3, [&] { ledger::OpenItems(dm, s).predkalk(all); }, &cpu);
    std::printf("statement into Qkum12, all partners: %.0f ms, %.0f ms processor (%d rows)\n", statementMs, cpu,
                dm.Qkum12.recordCount());
    // Closed after its count has been printed, so the next timing does not start with these rows
    // still open.
    dm.Qkum12.close();
    const double allMs = bestOf(3, [&] {
        ledger::OpenItems(dm, s).kup120220(all);
        rows = dm.MFtemp.recordCount();
    }, &cpu);
    std::printf("open items, all partners: %.0f ms, %.0f ms processor (MFtemp rows %d)\n", allMs, cpu, rows);

    ledger::OpenItemsSettings one = all;
    one.partner = 77;
    // Twenty runs instead of three, as a short timing is more easily disturbed by other work on
    // the machine.
    const double oneMs = bestOf(20, [&] {
        ledger::OpenItems(dm, s).kup120220(one);
        rows = dm.MFtemp.recordCount();
    });
    std::printf("open items, one partner: %.1f ms (MFtemp rows %d)\n", oneMs, rows);

    // 2,000 open invoices of one partner, each with its own link.
    c.exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, firma, cfirma, data, "
                          "valuta, opis, vvrska, dolguva, svaluta) "
                          "select 1, 1, 2025, '1#1#2025', '1#1#2025#11#11-0001', '11-0001', '1200', 5, '1#1#5', "
                          "'2025-02-01', date_add('2025-02-01', interval seq mod 90 day), concat('Фактура L', seq), "
                          "concat('L', seq), 100 + seq, 'MKD' from seq_1_to_2000"));
    // A query of its own stands in for the ledger window's panel. It gets its connection and
    // set-up first, then the three values the statement needs before it can open.
    data::Query panel;
    panel.setConnection(&c);
    ledger::setUpQotvoreni(panel);
    panel.setParam(QStringLiteral("kcg"), s.kcg());
    panel.setParam(QStringLiteral("konto"), QStringLiteral("1200"));
    panel.setParam(QStringLiteral("firma"), 5);
    // Closing first makes each run fetch the rows anew instead of finding the panel already open.
    const double panelMs = bestOf(20, [&] {
        panel.close();
        panel.open();
        rows = panel.recordCount();
    });
    std::printf("open links of one account and partner: %.1f ms (%d links)\n", panelMs, rows);
    if (qEnvironmentVariable("KOVRA_BENCH_EXPLAIN") == QStringLiteral("1")) {
        std::printf("EXPLAIN of the panel:\n");
        explain(c, panel.sqlText()
                       .replace(QStringLiteral(":kcg"), QStringLiteral("'1#1#2025'"))
                       .replace(QStringLiteral(":konto"), QStringLiteral("'1200'"))
                       .replace(QStringLiteral(":firma"), QStringLiteral("5")));
    }
    return 0;
}
