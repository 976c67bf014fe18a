// Entering issue lines as the outgoing lines grid does: for each line a new
// record, the item code (its item, VAT, warehouse price and default price
// from the document's price group), the quantity typed into its column (the
// quantity rule, with the stock check in a warehouse that warns), a net
// price typed into its column (the chain), then the save, which recomputes
// the document's totals and writes the lines every 26th save, or each
// stock-controlled line at once. 100 lines a document unless told. The
// statements the server took meanwhile (its global count: a server of its
// own) are printed per line, and the time against the same rows written as
// plain INSERTs.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_lines_bench [lines] [kontrola1|free] [lines a document]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_lines_bench ...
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
#include <cstring>

using namespace kovra;

namespace {

constexpr int Items = 500;

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

void seed(data::Connection& c, const QString& mag, int documents)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_iz"), mag},
                                                 {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, cgrupa, f_brzo, kontrola1)"
                     " values (1,1,'M1',?,'M',0,1,0), (1,1,'M2',?,'M',0,1,1)",
                     {goods::cmag(1, 1, QStringLiteral("M1")), goods::cmag(1, 1, QStringLiteral("M2"))}));
    for (const char* m : {"M1", "M2"})
        c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,?,'isk',?)",
                         {QLatin1String(m), goods::magdok(QLatin1String(m), QStringLiteral("isk"))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    data::Sql parts("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0, cena1) values ");
    data::Sql stock("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina) values ");
    for (int i = 0; i < Items; ++i) {
        const QVariant price = QVariant::fromValue(core::Currency::fromUnits(10 + i % 90));
        parts = parts + data::Sql(i == 0 ? "(1,1,?,?,?,1,?,?)" : ",(1,1,?,?,?,1,?,?)",
                                  {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i), price,
                                   price});
        stock = stock + data::Sql(i == 0 ? "(1,1,2025,'1#1#2025','M2',?,?,1000000)" : ",(1,1,2025,'1#1#2025','M2',?,?,1000000)",
                                  {item(i), QStringLiteral("1#1#2025#M2#") + item(i)});
    }
    c.exec(parts);
    c.exec(stock);
    data::Sql headers("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id, cg2)"
                      " values ");
    for (int d = 1; d <= documents; ++d)
        headers = headers + data::Sql(d == 1 ? "(1,1,2025,'1#1#2025',?,?,'isk',?,?,'2025-03-10','u1','1')"
                                             : ",(1,1,2025,'1#1#2025',?,?,'isk',?,?,'2025-03-10','u1','1')",
                                      {mag, goods::cmag(1, 1, mag), d, goods::dokbroj1(QStringLiteral("1#1#2025"), mag,
                                                                                       QStringLiteral("isk"), d)});
    c.exec(headers);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool controlled = argc > 2 && std::strcmp(argv[2], "kontrola1") == 0;
    const int perDocument = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;
    const QString mag = controlled ? QStringLiteral("M2") : QStringLiteral("M1");
    const int documents = (lines + perDocument - 1) / perDocument;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_lines_bench"));
    if (!conn)
        return 2;
    seed(*conn, mag, documents);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    // The session with its operator's rights, as the login reads them.
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    goods.izlezSwitches = {true, true};
    goods.Qmag_iz.open();
    goods.Qmag_iz.locate(QStringLiteral("mag"), mag);   // the pick goes into the session record
    for (data::Query* q : {&goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    data::Query& q = goods.Qizlez2;
    if (goods.QList_iz.rowCount() != documents) {
        std::fprintf(stderr, "the issues did not open: %d of %d\n", goods.QList_iz.rowCount(), documents);
        return 1;
    }
    // A header the moving list reopens closes its lines; the tab opens them again.
    auto openChain = [&goods] {
        for (data::Query* d : {&goods.Qizlez1, &goods.Qizlez2})
            if (!d->isActive())
                d->open();
    };
    auto type = [&q](const char* name, const QString& v) {
        data::setSelectedField(q, QLatin1String(name));
        q.fieldByName(QLatin1String(name))->setValueFromControl(v);
    };

    // The server's count of client statements, less the one that reads it.
    const auto statements = [&conn] {
        auto rs = conn->query(QStringLiteral("show global status like 'Questions'"));
        return rs.next() ? rs.value(1).toLongLong() : 0;
    };
    const QString loadBefore = bench::loadAverage();
    const qint64 statements0 = statements();
    const double cpu0 = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    goods.QList_iz.first();
    openChain();
    for (int i = 0; i < lines; ++i) {
        if (i > 0 && i % perDocument == 0) {
            goods.QList_iz.next();   // the document's lines written as the header moves
        }
        openChain();
        q.append();
        type("itemno", item(i % Items));
        type("kol0", QString::number(1 + i % 9));
        type("cena01", QStringLiteral("%1.25").arg(5 + i % 40));
        q.post();
        if ((i + 1) % 2000 == 0)
            std::fprintf(stderr, "%d lines: %.0f ms\n", i + 1, double(t.nsecsElapsed()) / 1e6);
    }
    sales.applyIssueLines();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = bench::cpuMs() - cpu0;
    const qint64 sent = statements() - statements0 - 1;
    const qint64 stored = conn->scalar(QStringLiteral("select count(*) from dok2")).toLongLong();
    std::printf("%s: %d issue lines entered and saved in %.0f ms: %.0f lines/s (client CPU %.0f ms, %.3f ms a line;"
                " %.2f statements a line); %lld lines in dok2\n",
                controlled ? "kontrola1" : "no stock control", lines, ms, lines / (ms / 1000.0), cpu, cpu / lines,
                double(sent) / lines, stored);
    const bench::PlainInserts plain = bench::plainInserts(*conn, QStringLiteral("dok2"));
    std::printf("the same %d rows as plain INSERTs: %.0f ms a statement a row (%.1fx), %.0f ms 500 rows a statement"
                " (%.1fx)\n",
                plain.rows, plain.perRowMs, ms / plain.perRowMs, plain.multiRowMs, ms / plain.multiRowMs);
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    q.close();
    return stored == lines ? 0 : 1;
}
