// Year-end transfer timings against a MariaDB server: a previous year of
// 100,000 journal lines with 3,000 partners and 20,000 open invoices on the
// receivable account; the finance page's test and the whole transfer into
// the opening voucher "00-0001".
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_transfer_bench [lines] [partners]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_transfer_bench ...
#include "bench_server.h"
#include "books/dm1_books.h"
#include "books/yeartransfer.h"
#include "data/connection.h"
#include "data/schema.h"
#include "ledger/openitems/dm1_openitems.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace kovra;

namespace {

// Fractional milliseconds, taken from the timer's nanoseconds.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

// The test is repeated, as its best time is wanted, but the transfer runs once because it writes
// the opening voucher and a second pass would start from a changed database.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Use a multiple of four, or the last document is cut short. The default makes 25,000
    // documents; the fifth whose number divides by five are paid, which leaves 20,000 open
    // invoices. All four lines of a document carry the same amount, 100 + (seq div 4) mod 900, so
    // a payment clears its invoice exactly and debit equals credit.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int partners = argc > 2 ? std::atoi(argv[2]) : 3000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_books_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    QElapsedTimer t;
    t.start();
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2024), (1, 1, 2025)"));
    // The group of the opening voucher, whose number 00-0001 starts with it. The seeded vouchers
    // all start with 10.
    c.exec(QStringLiteral("insert into gkniga3 (knig, podgrupa_kn) values (1, '00')"));
    c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
    // Documents of four lines: an invoice (1200 debit, 7400 credit) and
    // either its payment (1000 debit, 1200 credit; one document in five) or
    // a cash sale without a partner (1020 debit, 7400 credit).
    c.exec(QStringLiteral(
               "insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, firma, cfirma, data, valuta, "
               "opis, vvrska, dolguva, pobaruva, svaluta) "
               "select 1, 1, 2024, '1#1#2024', concat('1#1#2024#10#10-', lpad(1 + (seq div 400), 4, '0')), "
               "concat('10-', lpad(1 + (seq div 400), 4, '0')), 10 * (seq mod 400), "
               "elt(1 + seq mod 4, '1200', '7400', if((seq div 4) mod 5 = 0, '1000', '1020'), "
               "if((seq div 4) mod 5 = 0, '1200', '7400')), "
               "if(seq mod 4 = 0 or (seq mod 4 = 3 and (seq div 4) mod 5 = 0), 1 + (seq div 4) mod %2, 0), "
               "concat('1#1#', if(seq mod 4 = 0 or (seq mod 4 = 3 and (seq div 4) mod 5 = 0), 1 + (seq div 4) mod %2, 0)), "
               "date_add('2024-01-01', interval (seq div 4) mod 360 day), "
               "date_add('2024-01-01', interval (seq div 4) mod 360 + 30 day), "
               "concat('Фактура ', seq div 4), '', "
               "if(seq mod 4 in (0, 2), 100 + (seq div 4) mod 900, 0), if(seq mod 4 in (1, 3), 100 + (seq div 4) mod 900, 0), "
               "'MKD' from seq_0_to_%1")
               .arg(lines - 1)
               .arg(partners));
    c.exec(QStringLiteral("analyze table gkniga"));
    std::printf("fixture: %d lines, %d partners in %.0f ms\n", lines, partners, ms(t));

    data::Session s;
    s.knig = 1;
    s.client = 1;
    // One year after the journal lines, which makes 2024 the previous year.
    s.godina = 2025;
    s.grupaf = 1;
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f01"), true);
    ledger::Dm1OpenItems openitems(c);
    books::Dm1Books dm(c, openitems);

    // Larger than any real time, so the first pass always replaces it.
    double testMs = 1e300;
    books::TestResult r;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        // A new YearTransfer for each pass, so no pass starts with state held in the object of the
        // one before.
        r = books::YearTransfer(dm, s).test(false);
        // Keeps the fastest of three passes, which is the least disturbed by cold caches and other
        // load.
        testMs = std::min(testMs, ms(t));
    }
    // The cast makes the argument fit %lld whatever integer type the difference has.
    std::printf("test: %.0f ms (difference %lld)\n", testMs, static_cast<long long>(r.difference));

    t.restart();
    const books::TransferResult tr = books::YearTransfer(dm, s).transfer({});
    const double transferMs = ms(t);
    // Finds the carried invoices by the description the fixture gave them. The query runs after
    // the transfer's time is taken, so it does not add to it.
    const int invoiceLines =
        c.scalar(QStringLiteral("select count(*) from gkniga where nalog='00-0001' and opis like 'Фактура%'")).toInt();
    std::printf("transfer: %.0f ms (%d lines, %d of them open invoices)\n", transferMs, tr.lines, invoiceLines);
    return 0;
}
