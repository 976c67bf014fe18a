// Document store timings against a MariaDB server over loopback: listing
// 10,000 stored files of one origin code without their bytes (the overview
// and the attached list), and uploading one file of 5 MB.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_docstore_bench [files]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_docstore_bench ...
#include "bench_server.h"
#include "books/docstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

// Times listing, counting and uploading in a document store that is built anew for the run. The
// old database is dropped, the store's schema applied, and one INSERT ... SELECT fills the table
// that the listing and counting then read through the store. The upload comes last, so its rows
// are not in the listed figures. The exit code is 2 when no server is set.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    {
        // Connects while `p` names no database yet, and closes with the block, before the schema
        // is applied.
        data::Connection admin(p);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS kovra_docstore_bench"));
    }
    books::applyDocStoreSchema(p, QStringLiteral("kovra_docstore_bench"));
    p.database = QStringLiteral("kovra_docstore_bench");
    data::Connection c(p);
    c.open();

    // 10,000 files of 20 kB each, of one origin code, attached to 2,000 records.
    QElapsedTimer t;
    t.start();
    c.exec(QStringLiteral("insert into dokumenti (server, knig, client, poteklo, poteklo2, vrska, grupa, obraboten, "
                          "datavnes, imefajl, opis, mopis, size, celdokument) "
                          "select 0, 1, 1, 'FIN', 'FIN', concat('1#1#2025#10#10-', lpad(seq div 5, 4, '0')), "
                          "concat('1#1#2025#10#10-', lpad(seq div 5, 4, '0')), 1, "
                          "date_add('2025-01-01', interval seq minute), concat('faktura', seq, '.pdf'), '', "
                          "'Налог\n\n', 20, repeat('x', 20000) from seq_0_to_%1")
               .arg(files - 1));
    // Refreshes the optimizer's statistics after the bulk insert; the fixture time printed below
    // includes it.
    c.exec(QStringLiteral("analyze table dokumenti"));
    std::printf("fixture: %d files in %.0f ms\n", files, double(t.nsecsElapsed()) / 1e6);

    data::Session session;
    session.knig = 1;
    session.client = 1;
    // The scope repeats the fixture's server, knig and client values (0, 1, 1).
    books::DocStore store(c, books::StoreScope{0, 1, 1}, session);
    size_t listed = 0;
    const double listMs = bench::best(5, [&] { listed = store.filesOf(QStringLiteral("FIN"), true).size(); });
    std::printf("list %zu files of one origin code without bytes: %.1f ms (target 200)\n", listed, listMs);
    const double countMs = bench::best(5, [&] { store.counts(true); });
    std::printf("count per origin code: %.1f ms\n", countMs);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("pet.pdf"));
    {
        // Leaving the block closes the file, so its last bytes are on disk before the upload reads
        // it.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1000, '\0');
        for (int i = 0; i < 5000; ++i) {
            // The pattern shifts by 31 from block to block and wraps at 256: i=9, j=2 gives 293,
            // stored as 37.
            for (int j = 0; j < block.size(); ++j)
                block[j] = char((i * 31 + j * 7) & 0xff);
            f.write(block);
        }
    }
    int round = 0;
    const double uploadMs = bench::best(3, [&] {
        books::DocLink link;
        link.poteklo = link.poteklo2 = QStringLiteral("FIN");
        // A new vrska for each of the three runs, bench#0 to bench#2, so no run attaches to the
        // record of the one before.
        link.vrska = QStringLiteral("bench#%1").arg(round++);
        link.grupa = QStringLiteral("bench");
        store.upload({path}, link, false, QDateTime::currentDateTime());
    });
    std::printf("upload one file of 5,000,000 bytes: %.1f ms (target 1000)\n", uploadMs);
    return 0;
}
