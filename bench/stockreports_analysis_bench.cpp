// The analysis tab on the large client-year of the stock reviews (50,000
// items, 2,000,000 lines in 20 warehouses) with 100,000 outgoing invoices
// more: each measure of the top list over the year by items and by groups,
// and the outgoing invoice list with its workbook.
// Usage: KOVRA_BENCH_PORT=3306 stockreports_analysis_bench [lines] [items] [invoices]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock stockreports_analysis_bench ...
// KOVRA_BENCH_LIST_ONLY=1 times the outgoing list alone, without the top list.
#include "bench_server.h"
#include "stockreports_seed.h"

#include "books/dm6_books.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_invoices.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/analysis.h"
#include "stockreports/dm1_stockreports.h"
#include "stockreports/dm3_stockreports.h"
#include "stockreports/toplist.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Seeds a stock client with invoice headers, opens the client through the shell and times two
// reviews over its year. The data modules are built on one connection and one shell, and the
// client has to be opened before the session is taken from it. The top list writes into
// goods.Mvlezizlez, and its dependent query in dm.analyses is opened again within the measured
// time. The invoice list is opened in the invoices module and its query handed to the workbook.
// The timer's nanoseconds become fractional milliseconds here for the medians.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each result as soon as its line ends, even when the output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int invoices = argc > 3 ? std::atoi(argv[3]) : 100000;
    // The stock client is seeded before the invoice headers. Without a connection the program ends
    // with code 2.
    const auto conn = bench::seededDatabase(QStringLiteral("kovra_stockreports_analysis_bench"), [&](data::Connection& c) {
        bench::seedStockClient(c, lines, items);
        bench::seedInvoiceHeaders(c, invoices);
    });
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    QElapsedTimer t;

    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{c, shell, clients, ledger};
    ledger::Dm1OpenItems openitems{c};
    goods::Dm1GoodsReports reports{c, shell, openitems};
    goods::Dm1GoodsInvoices invoices_{c, shell};
    stockreports::Dm1StockReports dm{c, shell, goods, reports};
    stockreports::Dm3StockReports dm3{c, shell};
    books::Dm6Books books{c, shell};
    // The company is opened first, then the datasets are reopened for its scope and the activation
    // steps run; s is taken only after that.
    shell.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.scope());
    shell.activation.runActivationSteps(false);
    const data::Session s = shell.scope();

    // Each call reopens the same books.Q_nabp1 and returns a reference to it, so the rows of one
    // call last only until the next. The lambda holds s and books by reference; both are declared
    // before top and outlive it.
    stockreports::TopList top{reports, dm.analyses, dm3, [&](const QString& mag, const QDate& d2) -> data::Query& {
                                  data::reopen(books.Q_nabp1, {{"kcg", s.kcg()}, {"mag", mag}, {"d2", d2}});
                                  return books.Q_nabp1;
                              }};
    // Runs parallel to measures: names[m] labels measures[m], so both need the same order and
    // length.
    const char* names[] = {"stock value", "sales value", "price difference", "purchase value", "shop stock at cost",
                           "stock at selling prices"};
    const stockreports::TopMeasure measures[] = {
        stockreports::TopMeasure::StockValue, stockreports::TopMeasure::SalesValue,
        stockreports::TopMeasure::PriceDifference, stockreports::TopMeasure::PurchaseValue,
        stockreports::TopMeasure::ShopStockAtCost, stockreports::TopMeasure::StockAtSelling};
    // The seeded warehouses hold one kind each: M01 receipts, M03 issues.
    const int topMeasures = qEnvironmentVariableIsSet("KOVRA_BENCH_LIST_ONLY") ? 0 : 6;
    // Zero passes when KOVRA_BENCH_LIST_ONLY is set, whatever its value, even 0.
    for (int m = 0; m < topMeasures; ++m) {
        // Sales value and price difference need issues, so they read mag(2); the other four
        // measures read mag(0).
        const bool sales = measures[m] == stockreports::TopMeasure::SalesValue
            || measures[m] == stockreports::TopMeasure::PriceDifference;
        const stockreports::TopWarehouse wh{bench::mag(sales ? 2 : 0), QStringLiteral("M"), QStringLiteral("1"), {}};
        for (bool byGroups : {false, true}) {
            std::vector<double> runs;
            int rows = 0;
            for (int run = 0; run < 3; ++run) {
                stockreports::TopChoice choice;
                choice.measure = measures[m];
                choice.byGroups = byGroups;
                choice.d1 = QDate(2025, 1, 1);
                choice.d2 = QDate(2025, 12, 31);
                // Emptied before the timer restarts, so each run begins with no rows and the
                // clearing is not measured.
                goods.Mvlezizlez.emptyTable();
                t.restart();
                top.run(s, wh, choice, goods.Mvlezizlez);
                // Closing and opening again makes each run include reading the finished list
                // through this query.
                dm.analyses.MQvlezizlez1.close();
                dm.analyses.MQvlezizlez1.open();
                runs.push_back(msSince(t));
                rows = goods.Mvlezizlez.recordCount();
            }
            std::printf("top list, %s by %s: median %.0f ms (%d rows)\n", names[m], byGroups ? "groups" : "items",
                        bench::median(runs), rows);
        }
    }

    // The dates are texts with the day first. The same boxes give the range of the list and go to
    // the workbook.
    const stockreports::AnalysisBoxes boxes{QStringLiteral("01-01-2025"), QStringLiteral("31-12-2025"), QString(),
                                            QStringLiteral("99-99999"), QString(), QStringLiteral("0"),
                                            QStringLiteral("99999999")};
    std::vector<double> list, opened;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        // The range is dereferenced without a test, so the boxes above must stay ones that
        // analysisRange accepts.
        invoices_.openOutgoing(*stockreports::analysisRange(boxes));
        opened.push_back(msSince(t));
        stockreports::outgoingInvoicesWorkbook(invoices_.Qizlezni_f, boxes, [](const QString& x) { return x; }, false);
        // The timer is not restarted after the list opens, so this figure covers both steps: 300
        // ms to open and 600 ms for the workbook are recorded as 900.
        list.push_back(msSince(t));
    }
    std::printf("outgoing list of %d invoices with its workbook: median %.0f ms (the list opened: %.0f ms)\n",
                invoices_.Qizlezni_f.recordCount(), bench::median(list), bench::median(opened));
    return 0;
}
