// "Импорт ПЛТ 1" over a folder of workbooks as the incoming tab runs it:
// each workbook read whole, its partners found, then its documents and lines
// written through the incoming datasets in one transaction, with the row in
// the status bar (here a counter).
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] goods_plt1_bench [workbooks] [rows]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock goods_plt1_bench ...
#include "bench_server.h"
#include "core/settings.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/takeover/takeover.h"
#include "ledger/dm1_ledger.h"
#include "office/workbook.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

// seed makes this many partners and workbook() names only these, so each invoice has a partner to
// be found.
constexpr int Partners = 50;

// Returns the three load averages as one text, or "?" where the system has no such file.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

void seed(data::Connection& c)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    // main opens this workstation by its name, ws1. Its mag_vl and dok_vl name the warehouse and
    // document kind that are stored in mag and mag_dok below.
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_vl"), QStringLiteral("M1")},
                                                 {QStringLiteral("dok_vl"), QStringLiteral("prd")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    // The partner's name is the link to the workbooks, which carry no number for it; the text must
    // be the same as in workbook().
    for (int p = 1; p <= Partners; ++p)
        scenario.partner(p, QStringLiteral("Добавувач %1").arg(p));
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (1,1,'M1',?,'M',1)",
                     {goods::cmag(1, 1, QStringLiteral("M1"))}));
    c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok, f2) values (1,1,'M1','prd',?,1)",
                     {goods::magdok(QStringLiteral("M1"), QStringLiteral("prd"))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    c.exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values"
                          " (1,1,'1','1#1#1','Млеко',1), (1,1,'2','1#1#2','Јогурт',1)"));
}

// A workbook of `rows` rows, ten rows to a partner's invoice.
void workbook(const QString& path, int book, int rows)
{
    office::Workbook wb;
    office::Sheet& sh = wb.sheet();
    sh.setValue(1, 1, QStringLiteral("DOKRE"));
    sh.setValue(1, 12, QStringLiteral("RABAT"));
    // Row 1 holds the headings, so the data starts in row 2. Ten rows in turn share r / 10, and
    // with it their date, invoice number and partner: 500 rows make 50 invoices.
    for (int r = 0; r < rows; ++r) {
        const int row = r + 2;
        sh.setValue(row, 2, QStringLiteral("x"));
        // The day never passes 28, so the date is valid in every month. Book 13 with r = 275 gives
        // 28 February.
        sh.setValue(row, 5, QDate(2025, 1 + book % 12, 1 + (r / 10) % 28));
        // The book's number is part of the invoice number, so invoices of different workbooks
        // never share one: rows 40 to 49 of book 3 are F-3-4.
        sh.setValue(row, 7, QStringLiteral("F-%1-%2").arg(book).arg(r / 10));
        // The shift by seven for each book makes the workbooks start at different partners.
        // Invoice 4 of book 3 belongs to partner 1 + (21 + 4) % 50 = 26.
        sh.setValue(row, 8, QStringLiteral("Добавувач %1").arg(1 + (book * 7 + r / 10) % Partners));
        const std::pair<int, int> amounts[] = {{13, 500 + r}, {14, 1000 + r}, {15, 25}, {16, 180}, {19, 50}, {20, 180}};
        for (const auto& [col, v] : amounts)
            sh.setValue(row, col, v);
    }
    wb.saveAs(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform while QApplication is being built, so this has to come first. It
    // lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int books = argc > 1 ? std::atoi(argv[1]) : 20;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 500;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_goods_plt1_bench"));
    if (!conn)
        return 2;
    seed(*conn);
    QTemporaryDir dir;
    // The workbooks are written before the clock starts, so making them is not part of the result.
    // The folder must outlive the import, as it is deleted together with dir.
    for (int b = 0; b < books; ++b)
        workbook(dir.filePath(QStringLiteral("plt%1.xlsx").arg(b, 3, 10, QLatin1Char('0'))), b, rows);
    core::Settings::instance().setValue(QStringLiteral("goods.plt1_import_client"), QStringLiteral("1"));

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    // The workstation is opened first, as the session that the next steps use comes from it; only
    // then are the datasets reopened and the activation steps run.
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    goods.vlezSwitches = {true, true};
    // Opens whichever of the incoming datasets are still closed, since the import writes through
    // them. Doing it here also keeps the opening out of the measured time.
    for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl, &goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2})
        if (!q->isActive())
            q->open();
    int progress = 0;
    // The callback holds a reference to the local counter, so the counter must still exist
    // whenever importPlt1 runs.
    goods.plt1Progress = [&progress](const QString&) { ++progress; };

    const QString loadBefore = loadAverage();
    const double cpu0 = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    int imported = 0;
    // A workbook that fails is reported on stderr with its problem and the loop goes on, so the
    // time printed covers failed workbooks too.
    for (const QString& path : goods::plt1Files(dir.path())) {
        const goods::Dm1Goods::Plt1Result r = goods.importPlt1(path);
        if (!r.imported)
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(r.problem));
        imported += r.imported ? 1 : 0;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = bench::cpuMs() - cpu0;
    // seed stores no documents, so counting the whole tables gives just what the import wrote.
    // Both counts run after the time and CPU were taken and don't add to them.
    const qint64 lines = conn->scalar(QStringLiteral("select count(*) from dok2")).toLongLong();
    const qint64 docs = conn->scalar(QStringLiteral("select count(*) from dok1")).toLongLong();
    std::printf("%d of %d workbooks of %d rows imported in %.0f ms (client CPU %.0f ms): %lld documents, %lld lines,"
                " %d progress steps\n",
                imported, books, rows, ms, cpu, docs, lines, progress);
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    // Success depends on the workbooks alone: one that was not imported makes the exit code 1,
    // while the document and line counts are printed but not checked.
    return imported == books ? 0 : 1;
}
