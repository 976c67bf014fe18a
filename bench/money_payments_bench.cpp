// Payment-list timings against a MariaDB server: the suppliers' obligations
// of a client-year of 200,000 journal lines with 5,000 suppliers (the payment
// plan's "Освежи": the balances per partner, account and currency folded into
// MFtemp and read per partner), and the treasury file of a list of 1,000
// orders built in memory and saved.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_payments_bench [lines] [suppliers] [orders]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] money_payments_bench ...
#include "bench_server.h"
#include "data/connection.h"
#include "ledger/openitems/dm1_openitems.h"
#include "money/obligations.h"
#include "money/treasury_format.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Keeps the smallest wall time of the runs, the one least disturbed by other work on the machine.
// The processor time stored through cpu belongs to that same fastest run, so the two figures can
// be printed side by side; it is not the smallest processor time seen. With runs at 0 the result
// stays 1e300 and cpu is left untouched.
template <class F> double bestOf(int runs, F&& f, double* cpu = nullptr)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // Read before the wall clock starts, so the cost of this reading does not count in the
        // wall time.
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int suppliers = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int orderCount = argc > 3 ? std::atoi(argv[3]) : 1000;
    // With reuse on, the fixture below is skipped, so the line and supplier arguments no longer
    // shape the data; the order count still applies to the treasury file.
    const bool reuse = qEnvironmentVariable("KOVRA_BENCH_REUSE") == QStringLiteral("1");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_payments_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    // In the journal insert, seq div 4 is the document and seq mod 4 its line. Document 1 (seq 4
    // to 7) belongs to supplier 2 and has 101 on all four lines, so it is paid. Document 3 divides
    // by 3: its invoice of 103 stays open and its two payment lines are still inserted, with zero
    // amounts. The first arg fills %1, the last seq value, and the second fills both the supplier
    // modulus places, %2.
    if (!reuse) {
        c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
        c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
        // cfirma is built as '1#1#' plus the number, the same form the journal lines use, so the
        // two tables can be joined on it.
        c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto, zbirno, "
                              "fir_smetka1) select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), "
                              "'Скопје', concat('FIRMA ', seq), concat('3000000000', lpad(seq, 5, '0')) "
                              "from seq_1_to_%1")
                   .arg(suppliers));
        // Documents of four lines: a supplier's invoice (2200 credit, 4000
        // debit) and, for two in three, its payment (2200 debit, 1000
        // credit); a tenth of the suppliers in EUR.
        c.exec(QStringLiteral(
                   "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, firma, cfirma, data, "
                   "valuta, opis, vvrska, dolguva, pobaruva, svaluta) "
                   "select 1, 1, 2025, '1#1#2025', concat('1#1#2025#10#10-', lpad(1 + (seq div 400), 4, '0')), "
                   "concat('10-', lpad(1 + (seq div 400), 4, '0')), 10 * (seq mod 400), "
                   "elt(1 + seq mod 4, '2200', '4000', '2200', '1000'), "
                   "1 + (seq div 4) mod %2, concat('1#1#', 1 + (seq div 4) mod %2), "
                   "date_add('2025-01-01', interval (seq div 4) mod 360 day), "
                   "date_add('2025-01-01', interval (seq div 4) mod 360 + 30 day), "
                   "concat('Ф-', seq div 4), '', "
                   "if(seq mod 4 = 1 or (seq mod 4 = 2 and (seq div 4) mod 3 <> 0), 100 + (seq div 4) mod 900, 0), "
                   "if(seq mod 4 = 0 or (seq mod 4 = 3 and (seq div 4) mod 3 <> 0), 100 + (seq div 4) mod 900, 0), "
                   "if(((seq div 4) mod %2) mod 10 = 0, 'EUR', 'MKD') from seq_0_to_%1")
                   .arg(lines - 1)
                   .arg(suppliers));
        std::printf("fixture: %d lines, %d suppliers in %.0f ms\n", lines, suppliers, ms(t));
    }
    // Gives the optimizer current statistics after the bulk load; it also runs when the data is
    // reused.
    c.exec(QStringLiteral("analyze table gkniga, firmi"));

    // These values must match the fixture, whose journal lines carry the key 1#1#2025.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    ledger::Dm1OpenItems dm(c);
    money::BalanceSettings settings;
    // The latest document date in the fixture is 26 December 2025, so every document falls before
    // this date, while due dates run on to 25 January 2026.
    settings.stateDate = QDate(2025, 12, 31);
    int rows = 0;
    double cpu = 0;
    // The three runs share one dm, and rows keeps the count of the last run.
    const double refreshMs = bestOf(3, [&] {
        rows = money::foldPartnerBalances(dm, s, settings);
    }, &cpu);
    std::printf("obligations refresh: %.0f ms, %.0f ms processor (MFtemp rows %d, partners listed %d)\n", refreshMs,
                cpu, rows, dm.QMQftsum1.recordCount());

    // The orders are built once outside the timing, so the file figure covers formatting and
    // writing alone.
    QList<money::TreasuryOrder> orders;
    for (int i = 0; i < orderCount; ++i) {
        money::TreasuryOrder o;
        o.podsmetka = QStringLiteral("789012345678901");
        o.konto = QStringLiteral("423100");
        o.programa = QStringLiteral("10");
        o.cel = QStringLiteral("Плаќање по фактура %1").arg(i);
        o.iznos = core::Currency::fromUnits(1000 + i);
        // Twelve fixed digits and three from the counter make a 15-digit account: order 7 gets
        // 300000000000007. Accounts repeat after 1,000 orders.
        o.pr_smet = QStringLiteral("300000000000%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        o.pr_naziv = QStringLiteral("Добавувач %1").arg(i);
        o.obrazec = QStringLiteral("60");
        o.nacin = QStringLiteral("2");
        o.edb = QStringLiteral("4030000000001");
        o.valuta2 = QDate(2025, 3, 6);
        orders.append(o);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("N050325A.123"));
    // The file object is closed when the lambda ends, so flushing is part of the measured time.
    // Opening for writing truncates the file, which lets the five runs use the same path.
    const double fileMs = bestOf(5, [&] {
        const money::TreasuryFile f = money::buildTreasuryFile({QDate(2025, 3, 6), 10}, orders,
                                                               QStringLiteral("100000000063095"), QStringLiteral("123"),
                                                               QStringLiteral("TRZ"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size())
            std::printf("the file could not be written\n");
    }, &cpu);
    std::printf("treasury file of %d orders: %.1f ms, %.1f ms processor (%lld bytes)\n", orderCount, fileMs, cpu,
                QFile(path).size());
    return 0;
}
