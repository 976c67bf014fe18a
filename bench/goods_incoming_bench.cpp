// Entering the lines of one receipt as the lines grid does: for each line a
// new record, the item code, the quantity and the price typed into their
// columns (each runs its rules), then the save, which rewrites the
// document's totals in the header and writes every 26th line under the
// header's lock. Then the same rows written as plain INSERTs, against which
// the entry's time is given as a ratio. The statements the server took
// meanwhile (its global count: a server of its own) are printed per line.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_incoming_bench [lines]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_incoming_bench ...
#include "bench_server.h"
#include "data/editcontext.h"
#include "data/sql.h"
#include "goods/document.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

constexpr int Items = 500;

QString item(int i) { return QStringLiteral("IT%1").arg(i, 4, 10, QLatin1Char('0')); }

void seed(data::Connection& c)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);   // the kinds come with the schema
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_vl"), QStringLiteral("M1")},
                                                 {QStringLiteral("dok_vl"), QStringLiteral("prd")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (1,1,'M1',?,'M',1)",
                     {goods::cmag(1, 1, QStringLiteral("M1"))}));
    c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok, f2) values (1,1,'M1','prd',?,1)",
                     {goods::magdok(QStringLiteral("M1"), QStringLiteral("prd"))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    data::Sql parts("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt, cena0) values ");
    for (int i = 0; i < Items; ++i)
        parts = parts + data::Sql(i == 0 ? "(1,1,?,?,?,1,?)" : ",(1,1,?,?,?,1,?)",
                                  {item(i), QStringLiteral("1#1#") + item(i), QStringLiteral("Артикал %1").arg(i),
                                   QVariant::fromValue(core::Currency::fromUnits(10 + i % 90))});
    c.exec(parts);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_incoming_bench"));
    if (!conn)
        return 2;
    seed(*conn);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    // The session with its operator's rights, as the login reads them.
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    goods.vlezSwitches = {true, true};
    goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
    data::Query& q = goods.Qvlez2;
    if (!q.isActive()) {
        std::fprintf(stderr, "the receipt did not open\n");
        return 1;
    }
    auto type = [&q](const char* name, const QVariant& v) {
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
    for (int i = 0; i < lines; ++i) {
        q.append();
        type("itemno", item(i % Items));
        type("kol0", QString::number(1 + i % 9));
        type("cena01", QStringLiteral("%1.25").arg(5 + i % 40));
        q.post();
    }
    goods.applyIncomingLines();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = bench::cpuMs() - cpu0;
    const qint64 sent = statements() - statements0 - 1;
    const qint64 stored = conn->scalar(QStringLiteral("select count(*) from dok2")).toLongLong();
    std::printf("%d lines entered and saved in %.0f ms: %.0f lines/s (client CPU %.0f ms; %.2f statements a line);"
                " %lld lines in dok2\n",
                lines, ms, lines / (ms / 1000.0), cpu, double(sent) / lines, stored);
    const bench::PlainInserts plain = bench::plainInserts(*conn, QStringLiteral("dok2"));
    std::printf("the same %d rows as plain INSERTs: %.0f ms a statement a row (%.1fx), %.0f ms 500 rows a statement"
                " (%.1fx)\n",
                plain.rows, plain.perRowMs, ms / plain.perRowMs, plain.multiRowMs, ms / plain.multiRowMs);
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    q.close();
    return stored == lines ? 0 : 1;
}
