// The journal transfer file's import against a MariaDB server: a file of
// 50,000 lines in 200 vouchers (six fields a line, two accounts, partners on
// half of them), read, checked and written in one transaction.
// Usage: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_journal_import_bench [lines] [vouchers]
//    or: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_journal_import_bench ...
#include "bench_server.h"
#include "books/journal_import.h"
#include "core/codepage.h"
#include "data/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

// Builds a transfer file in memory, saves it in a temporary directory and times one import of it
// into a freshly made database. The client, year and two accounts that the file and session refer
// to are inserted first. Only the import is timed, once rather than as a best of several, since a
// second run would meet the vouchers of the first.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int vouchers = argc > 2 ? std::atoi(argv[2]) : 200;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_journal_import_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina) values (1, 1, 2025)"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime) values "
                          "(1, '000', '1#000', '1200', '1#000#1200', 'Купувачи'),"
                          " (1, '000', '1#000', '7400', '1#000#7400', 'Приходи')"));

    QString text;
    // Whole division: 50,000 lines in 200 vouchers give 250 each, and a remainder is left out of
    // the file.
    const int perVoucher = lines / vouchers;
    for (int v = 0; v < vouchers; ++v) {
        // The day stays within 01 to 28, a valid date for any voucher: v=27 gives 28, v=28 starts
        // again at 01.
        text += QStringLiteral("nalog:s:10-%1\r\ndata_kn:d:%2.03.2025\r\n").arg(v + 1).arg(1 + v % 28, 2, 10, QLatin1Char('0'));
        for (int l = 0; l < perVoucher; ++l) {
            const bool debit = l % 2 == 0;
            // Lines go in pairs, debit then credit, with the same invoice number and amount, so an
            // even count balances the voucher: l=6 and l=7 both give 103,50.
            text += QStringLiteral("konto:s:%1\r\nfirma:i:%2\r\ndata:d:15.03.2025\r\nopis:s:Фактура %3\r\n%4:f:%5,50\r\n")
                        .arg(debit ? QStringLiteral("1200") : QStringLiteral("7400"))
                        .arg(debit ? 1 + l % 500 : 0)
                        .arg(v * perVoucher + l / 2)
                        .arg(debit ? QStringLiteral("dolguva") : QStringLiteral("pobaruva"))
                        .arg(100 + l / 2 % 900);
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Nalozi.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The text holds Cyrillic, so it is converted to the single-byte code page before writing;
        // the block's end closes the file ahead of the import.
        f.write(core::toCodepage(text, core::Codepage::Cp1251));
    }

    // Knig, client, year and the account group "000" match the rows inserted above.
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    s.grupak = QStringLiteral("000");
    s.userId = QStringLiteral("bench");
    s.rights.set(QStringLiteral("f01"), true);
    QElapsedTimer t;
    t.start();
    const books::TransferImportResult r = books::TransferImport(c, s).run(path);
    std::printf("import: %.0f ms (%d vouchers, %d lines)\n", double(t.nsecsElapsed()) / 1e6, r.vouchers, r.lines);
    return 0;
}
