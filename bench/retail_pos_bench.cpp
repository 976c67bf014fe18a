// Scanning items into one retail bill as the point of sale does: the sales
// day activated through the tab, then for every scan the barcode typed into
// the entry grid's first column and Enter (the item search by barcode, the
// line's item rule with the shop's price group, the save with its stock
// queue and the bill's totals), then Enter again from the quantity column
// (the next line appended). A scan counts as ready when the next line is
// there to scan into. Prints the median and the slowest scan, and the
// median of each hundred lines of the bill.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] retail_pos_bench [scans]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock retail_pos_bench ...
#include "bench_server.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/cards/dm6_cards.h"
#include "goods/document.h"
#include "goods/f_vi.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "retail/f_vi_retail.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kovra;

namespace {

constexpr int Items = 2000;

QString item(int i) { return QStringLiteral("%1").arg(1000 + i); }
QString barcode(int i) { return QStringLiteral("531%1").arg(1000000000 + i); }

void seed(data::Connection& c)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("prod_mp"), QStringLiteral("P1")},
                                                 {QStringLiteral("kasa2"), 1}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Касиер"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, cgrupa, f_brzo, kontrola1)"
                     " values (1,1,'P1',?,'P',1,1,1)",
                     {goods::cmag(1, 1, QStringLiteral("P1"))}));
    for (const char* dok : {"DP", "dnpr"})
        c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,'P1',?,?)",
                         {QLatin1String(dok), goods::magdok(QStringLiteral("P1"), QLatin1String(dok))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (2, 5), (3, 10)"));
    data::Sql parts("insert into parts (knig, grupap, itemno, citemno, kn_pgr, opis_item, em, ddvt, cena0, cena1, barkod,"
                    " zbirno) values ");
    data::Sql stock("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgm, kcgmi, kolicina) values ");
    for (int i = 0; i < Items; ++i) {
        const QVariant price = QVariant::fromValue(core::Currency::fromUnits(20 + i % 300));
        const QString name = QStringLiteral("Артикал %1").arg(i);
        parts = parts + data::Sql(i == 0 ? "(1,1,?,?,'1#1',?,'бр.',1,?,?,?,?)" : ",(1,1,?,?,'1#1',?,'бр.',1,?,?,?,?)",
                                  {item(i), QStringLiteral("1#1#") + item(i), name, price, price, barcode(i),
                                   name.toUpper() + u' ' + item(i)});
        stock = stock + data::Sql(i == 0 ? "(1,1,2025,'1#1#2025','P1',?,'1#1#2025#P1',?,1000)"
                                         : ",(1,1,2025,'1#1#2025','P1',?,'1#1#2025#P1',?,1000)",
                                  {item(i), QStringLiteral("1#1#2025#P1#") + item(i)});
    }
    c.exec(parts);
    c.exec(stock);
}

// No dialog belongs to a run of scans: one shown ends the run.
class NoDialogs : public ui::Dialogs {
    [[noreturn]] static void stop(const QString& what)
    {
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(what));
        std::exit(1);
    }

protected:
    void showMessage(ui::DialogKind, const QString& text) override { stop(text); }
    ui::Answer ask(ui::DialogKind, const QString& text, ui::Answers, ui::Answer) override { stop(text); }
    std::optional<QString> askText(const QString& caption, const QString&, const QString&) override { stop(caption); }
    QString chooseFile(bool, const QString& caption, const QString&, const QString&) override { stop(caption); }
    QString chooseFolder(const QString& caption, const QString&) override { stop(caption); }
    std::optional<QColor> chooseColor(const QColor&, const QString& caption) override { stop(caption); }
};

// Runs the event loop until `done` holds or two seconds passed.
template <class Done>
bool waitUntil(Done done)
{
    QDeadlineTimer deadline(2000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::Dialogs::install(std::make_unique<NoDialogs>());
    const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_retail_pos_bench"));
    if (!conn)
        return 2;
    seed(*conn);

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    ledger::Dm1OpenItems openitems{*conn};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    goods::Dm1MatFin matfin{*conn, shell, openitems};
    goods::Dm1Items items{*conn, shell, clients, ledger, goods};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    retail::Dm1Retail retail{*conn, shell, clients, ledger, goods, sales};
    goods::Dm6Cards cards{*conn, shell};
    retail::Dm6Retail dm6{*conn, shell, cards};
    // A day of the seeded business year.
    shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qaktivni.close();
    clients.Qaktivni.open();
    goods::Tf_vi vi{shell, clients, ledger, goods, matfin};
    vi.attachItems(items);
    auto* tab = new retail::RetailTab(vi, retail, dm6, goods, items, shell, clients, ledger, sales);
    vi.resize(1280, 800);
    vi.show();
    vi.PG1->setCurrentIndex(goods::Tf_vi::PageRetail);

    vi.ME7->setText(shell.clock().date().toString(QStringLiteral("dd-MM-yy")));
    vi.Edit9->setText(QStringLiteral("1"));
    tab->Button43Click();
    if (!waitUntil([tab] { return !tab->Timer3->isActive(); }) || !retail.Qpblok.isActive()) {
        std::fprintf(stderr, "the sales day did not open\n");
        return 1;
    }
    data::Query& lines = retail.Qpblok;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    std::vector<double> took;
    took.reserve(size_t(scans));
    const QString loadBefore = bench::loadAverage();
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < scans; ++i) {
        QElapsedTimer t;
        t.start();
        tab->DBGrid30->setSelectedColumn(retail::RetailTab::kColSearch);
        if (lines.state() == data::DatasetState::Browse)
            lines.edit();
        lines.fieldByName(QStringLiteral("baraj"))->setValueFromControl(barcode((i * 37) % Items));
        tab->DBGrid30KeyPress(&enter);   // the barcode looked up, the quantity column next
        tab->DBGrid30KeyPress(&enter);   // the line left for a new one
        took.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ms = double(all.nsecsElapsed()) / 1e6;
    const qint64 stored =
        conn->scalar(QStringLiteral("select count(*) from dok2 where itemno<>'' and dokbroj2<>''")).toLongLong();
    const QString total = retail.Qdok3.fieldByName(QStringLiteral("vkupno2"))->asString();
    std::vector<double> sorted = took;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%d scans into one bill in %.0f ms: median %.1f ms, 90th percentile %.1f ms, slowest %.1f ms;"
                " %lld lines stored, bill total %s\n",
                scans, ms, sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], sorted.back(), stored,
                qPrintable(total));
    // The median scan of each hundred lines of the bill: a scan that costs
    // more as the bill grows shows here.
    for (int from = 0; from < scans; from += 100) {
        const int to = std::min(scans, from + 100);
        std::printf("  lines %d to %d: median %.1f ms\n", from + 1, to,
                    bench::median(std::vector<double>(took.begin() + from, took.begin() + to)));
    }
    std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    return stored == scans ? 0 : 1;
}
