// The VAT return's two ledger fills of a quarterly return over a large
// year: "Од финансии 2200+" (IPDOP) and "Од финансии 1200+" (IPDO) read the
// quarter's journal lines posted by hand, group them into invoices and add
// the new ones to the lists in one transaction each.
//
//   statutory_ddv04_lists_bench [reportedLines] [invoices]
// (defaults 500,000 journal lines of the client-year 3/2025 and 2,000
// invoices each way posted by hand in the quarter on top of them).

#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "core/currency.h"
#include "statutory/ddv04lists.h"

#include <cstdio>

using namespace kovra;

namespace {

// One invoice received (1306 debit, 2200 credit) and one made (1200 debit,
// 7408 credit) per number, in batches.
void handPostedInvoices(data::Connection& c, int invoices)
{
    // Collects finished value tuples, so that one insert statement carries many journal lines.
    QStringList rows;
    // Empties the list after sending, or the next call would insert the same lines again. The
    // early return is needed because an insert with nothing after "values" is a syntax error.
    const auto flush = [&] {
        if (rows.isEmpty())
            return;
        c.exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, data, opis, firma,"
                              " cfirma, vvrska, dolguva, pobaruva) values ")
               + rows.join(u','));
        rows.clear();
    };
    for (int i = 0; i < invoices; ++i) {
        // A hundred invoices share one nalog: invoice 250 gives 250 / 100 + 1 = 3, hence 77-0003.
        // The delete in main matches the 77- prefix, so change both together.
        const QString nalog = QStringLiteral("77-%1").arg(i / 100 + 1, 4, 10, QLatin1Char('0'));
        // The offset runs from 0 to 90, which is 1 April to 30 June, so every line falls within
        // the return's period.
        const QString data = QDate(2025, 4, 1).addDays(i % 91).toString(Qt::ISODate);
        const int firma = 1 + i % 300;
        // QString::arg fills the lowest marker left, wherever it occurs, so the first argument
        // sets both %1 places. The calls below must keep the marker order.
        const QString head = QStringLiteral("(1, 3, 2025, '1#3#2025', '1#3#2025#%1', '%1', %2, '%3', '%4', '%5', %6, '%7', '%8', %9, %10)");
        // The net is a multiple of 100, so the integer division below is exact: 1000 gives a VAT
        // of 180.
        const qint64 net = 1000 + (i % 500) * 100;
        const qint64 vat = net * 18 / 100;
        const QString in = QStringLiteral("Ф-%1").arg(i);
        const QString out = QStringLiteral("И-%1").arg(i);
        // Only the 2200 and 1200 lines carry the invoice number in vvrska; the 1306 and 7408 lines
        // have it in opis alone.
        rows << head.arg(nalog).arg(4 * i).arg(QStringLiteral("1306"), data, in).arg(firma).arg(firma).arg(QString()).arg(vat).arg(0)
             << head.arg(nalog).arg(4 * i + 1).arg(QStringLiteral("2200"), data, in).arg(firma).arg(firma).arg(in).arg(0).arg(net)
             << head.arg(nalog).arg(4 * i + 2).arg(QStringLiteral("1200"), data, out).arg(firma).arg(firma).arg(out).arg(net).arg(0)
             << head.arg(nalog).arg(4 * i + 3).arg(QStringLiteral("7408"), data, out).arg(0).arg(0).arg(QString()).arg(0).arg(net);
        // Four lines per invoice make a batch of 500 invoices, so the default 2,000 go out in four
        // batches and the last flush finds nothing.
        if (rows.size() >= 2000)
            flush();
    }
    flush();
}

} // namespace

int main(int argc, char** argv)
{
    const int reported = argc > 1 ? std::atoi(argv[1]) : 500000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 2000;
    data::ConnectionParams p;
    if (!bench::serverParams(p))
        return 2;
    bench::ledgerBenchDatabase(p, QStringLiteral("kovra_ddv04_lists_bench"), 1000, reported, true);
    data::Connection c(p);
    c.open();
    data::Session s = bench::ledgerBenchSession();
    s.rights.set(QStringLiteral("f01"), true);
    c.exec(QStringLiteral("delete from aktivni where knig=1 and client=3 and godina=2025"));
    c.exec(QStringLiteral("insert into aktivni (knig, client, godina, zk) values (1, 3, 2025, 0)"));
    c.exec(QStringLiteral("delete from obrazcik0"));
    c.exec(QStringLiteral("delete from obrtabeli"));
    // Removes the invoices of an earlier run, which would otherwise be in the journal twice.
    c.exec(QStringLiteral("delete from gkniga where nalog like '77-%'"));
    handPostedInvoices(c, invoices);
    c.exec(data::Sql("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2) values"
                     " (1, 3, 2025, 'DDV-04', 2, '2025-04-01', '2025-06-30')"));
    // Must be read before another insert on this connection replaces it.
    const int id = int(c.lastInsertId());
    // The rule is built from s at each call through a reference, so s must outlive lists.
    statutory::Ddv04Lists lists(c, [&s] { return data::WriteRule(s, data::Right("f01"), data::WriteScope::Year); });
    std::vector<double> runs;
    int added = 0;
    for (int run = 0; run < 5; ++run) {
        // Emptied before the clock starts, so that each run adds the invoices anew and the delete
        // is not timed.
        c.exec(QStringLiteral("delete from obrtabeli"));
        QElapsedTimer t;
        t.start();
        added = lists.fillReceivedFromLedger(id, QStringLiteral("1306")) + lists.fillMadeFromLedger(id, QStringLiteral("7408"));
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The list is left filled here, so this times the fills when the invoices are already in it.
    QElapsedTimer again;
    again.start();
    const int second = lists.fillReceivedFromLedger(id, QStringLiteral("1306")) + lists.fillMadeFromLedger(id, QStringLiteral("7408"));
    const double againMs = double(again.nsecsElapsed()) / 1e6;
    std::printf("lines of the client-year: %lld, of the quarter: %lld\n",
                c.scalar(data::Sql("select count(*) from gkniga where kcg=?", {s.kcg()})).toLongLong(),
                c.scalar(data::Sql("select count(*) from gkniga where kcg=? and data between '2025-04-01' and '2025-06-30'",
                                   {s.kcg()}))
                    .toLongLong());
    std::printf("both ledger fills (%d rows added): median %.0f ms, min %.0f ms; a second run (%d added) %.0f ms; load %s\n",
                added, bench::median(runs), *std::min_element(runs.begin(), runs.end()), second, againMs,
                qPrintable(bench::loadAverage()));
    return 0;
}
