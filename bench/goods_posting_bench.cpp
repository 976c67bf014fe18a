// The posting page's preview and write of one voucher holding 5,000
// two-line receipts: the voucher's documents read and run through their
// kind's scheme (goods::buildVoucherPreview), then written through the
// posting service (goods::writePreview) into a new voucher. The best of 5
// runs of each; every write starts from an empty journal.
// Usage: KOVRA_BENCH_PORT=<loopback port> goods_posting_bench
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_posting_bench
#include "bench_server.h"
#include "data/sql.h"
#include "goods/posting/posting.h"
#include "ledger/posting/scheme.h"
#include "support/scenario.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;

namespace {

// Only printed with the results. The number of documents seeded is fixed by seq_1_to_5000 in
// seed(), so the two have to change together.
constexpr int Documents = 5000;
// Stored on each seeded dok1 row and then passed to the preview and the write, which is how the
// preview finds the documents.
const QString Nalog = QStringLiteral("10-0005");

// Client, year and account group repeat the values seed() stores. The group '1' is the grupak of
// the two konta rows.
ledger::PostingScope scope()
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    s.grupak = QStringLiteral("1");
    s.userId = QStringLiteral("op");
    s.rights.set(QStringLiteral("f01"), true);   // the ledger's writes
    return ledger::PostingScope::fromSession(s);
}

void seed(data::Connection& c)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into gkniga3 (knig, podgrupa_kn, grupa_kn) values (1, '10', 1)"));
    c.exec(QStringLiteral("insert into mag (knig, client, mag, cmag, konto) values (1, 1, 'M1', '1#1#M1', '6600')"));
    // vidkn 'PRIEM' is the name addReceiptScheme gets below, and it ties receipts of M1 to that
    // scheme.
    c.exec(QStringLiteral("insert into mag_dok (knig, client, mag, dok, magdok, vidkn) values (1, 1, 'M1', 'prd', 'M1#prd', 'PRIEM')"));
    test::addReceiptScheme(c, 1, QStringLiteral("PRIEM"), QStringLiteral("M1"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime) values "
                          "(1, '1', '1#1', '6600', '1#1#6600', 'Стока'), (1, '1', '1#1', '2200', '1#1#2200', 'Добавувачи')"));
    // Inserted only when the schema holds no 'prd' kind yet, so an existing row is not duplicated.
    if (c.scalar(QStringLiteral("select count(*) from dok where dok='prd'")).toInt() == 0)
        c.exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('prd', 'Приемница', 1, 1)"));
    // One insert-select over MariaDB's sequence table makes a row per number. For seq 365 the date
    // offset is 365 % 365 = 0, so 2025-01-01, the firm is 1 + 65 = 66 and the amount 465.
    c.exec(data::Sql(
        "insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, dfak, firma, cfirma, cmag,"
        " faktura, vkup3, nalog)"
        " select 1, 1, 2025, '1#1#2025', 'M1', 'prd', seq, concat('1#1#2025#M1#prd#', seq),"
        " '2025-01-01' + interval (seq % 365) day, '2025-01-01' + interval (seq % 365) day, 1 + seq % 300,"
        " concat('1#1#', 1 + seq % 300), '1#1#M1', concat('F', seq), 100 + seq % 5000, ?"
        " from seq_1_to_5000",
        {Nalog}));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_bench_goods_posting"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    seed(c);
    const ledger::PostingScope s = scope();

    // Lives outside the lambda because the write runs and the printed count use the lines left by
    // the last preview run.
    goods::VoucherPreview preview;
    const double cpuBefore = bench::cpuMs();
    const double build = bench::best(5, [&] { preview = goods::buildVoucherPreview(c, s, Nalog, {}, {}); });
    // An average over all five runs, while build is the fastest one, so the two figures need not
    // describe the same run.
    const double buildCpu = (bench::cpuMs() - cpuBefore) / 5;
    int lines = 0;
    const double write = bench::best(5, [&] {
        // Clears the rows of the previous run. The deletes sit inside the measured lambda, so
        // their cost is part of the write figure.
        c.exec(QStringLiteral("delete from gkniga"));
        c.exec(QStringLiteral("delete from gkniga2"));
        ledger::PostingService service(c, s);
        goods::WriteOptions o;
        o.voucherDate = QDate(2025, 3, 31);
        lines = goods::writePreview(service, Nalog, preview.lines, o).lines;
    });
    std::printf("documents %d, preview lines %zu, written lines %d\n", Documents, preview.lines.size(), lines);
    std::printf("preview (best of 5): %.0f ms (own processor time %.0f ms per run)\n", build, buildCpu);
    std::printf("write (best of 5):   %.0f ms\n", write);
    std::printf("preview and write:   %.0f ms\n", build + write);
    return 0;
}
