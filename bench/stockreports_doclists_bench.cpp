// The document lists of "Анализа 1" on a client-year of the stock reviews'
// shape: the audit workbook over 200,000 lines (20 warehouses, receipts,
// issues and transfers) and "Листа на сите документи" over 100,000 headers
// more.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_doclists_bench [lines] [items] [headers]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_doclists_bench ...
#include "bench_server.h"
#include "stockreports_seed.h"

#include "goods/document.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "stockreports/analysis.h"
#include "stockreports/docexports.h"
#include "stockreports/doclists.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kovra;

// Times three reads of the same seeded year, each as the best of three runs: the audit lists
// alone, the audit workbook built on them, and the list of all documents. The arguments are
// positional, so a header count needs the line and item counts before it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each result appear as soon as it is printed, even when the output goes
    // to a pipe or a log file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int headers = argc > 3 ? std::atoi(argv[3]) : 100000;
    const auto conn = bench::seededDatabase(QStringLiteral("kovra_stockreports_doclists_bench"), [&](data::Connection& c) {
        bench::seedStockClient(c, lines, items);
        // seedStockClient writes no mag_dok rows, so each warehouse gets one for the receipts,
        // issues and transfers it seeds: 20 warehouses times 3 kinds is 60 rows.
        for (int m = 0; m < bench::Warehouses; ++m)
            for (const char* dok : {"prd", "isk", "pren"})
                c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,?,?,?)",
                                 {bench::mag(m), QLatin1String(dok), goods::magdok(bench::mag(m), QLatin1String(dok))}));
        c.exec(QStringLiteral("update mag set activ=1"));
        bench::seedInvoiceHeaders(c, headers);
    });
    if (!conn)
        return 2;
    data::Connection& c = *conn;

    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupap = 1;
    stockreports::DocumentLists docs{c};
    // Both sides are opened with an empty last argument and nothing is written, so this reading
    // can be set against the full workbook time below.
    const double walk = bench::best(3, [&] {
        for (const auto side : {stockreports::AuditSide::Incoming, stockreports::AuditSide::Outgoing})
            docs.openAudit(s, side, {});
    });
    std::printf("audit walk read (both sides): best %.0f ms\n", walk);
    // Declared outside the lambda so that the path from the last of the three runs is still there
    // to print.
    QString path;
    const double audit = bench::best(3, [&] {
        path = *stockreports::auditWorkbook(docs, s, {}, stockreports::auditTemplatePath(), QStringLiteral("Клиент"),
                                            {}, false);
    });
    std::printf("audit workbook of %d lines: best %.0f ms (%s)\n", lines, audit, qPrintable(path));

    const stockreports::AnalysisBoxes boxes{QStringLiteral("01-01-2025"), QStringLiteral("31-12-2025"), QString(),
                                            QStringLiteral("99-99999"), QString(), QStringLiteral("0"),
                                            QStringLiteral("99999999")};
    const double list = bench::best(3, [&] { docs.openAllDocuments(s.kcg(), *stockreports::analysisRange(boxes)); });
    // The count comes from the dataset, not from the argument: by default the seed also holds
    // 1,000 documents with lines (200,000 / 200) beside the 100,000 bare headers.
    std::printf("every document, %d headers: best %.0f ms\n", docs.Qvi_test.recordCount(), list);
    return 0;
}
