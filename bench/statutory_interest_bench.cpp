// The default-interest lists: "Рекалк" of a list of 2,000 items over a rate
// table of 100 rows spanning ten years (every item recomputed in its yearly
// slices and written, the totals written, one transaction), and the card
// fill of a partner with 20,000 ledger lines over five years (the lines
// read, the periods of a positive balance found, the items written: the
// invoices are booked after their due date, so that every period between
// two lines is overdue and becomes an item, the heaviest case).
//
//   statutory_interest_bench [items] [cardLines]   (defaults 2,000 and 20,000)

#include "bench_server.h"
#include "bench_statutory_desk.h"
#include "shell/dm1shell.h"
#include "statutory/dm7_statutory.h"
#include "statutory/interest.h"

#include <QApplication>

#include <cstdio>

using namespace kovra;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int itemCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int lineCount = argc > 2 ? std::atoi(argv[2]) : 20000;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_interest_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    bench::statutoryBenchDesk(c);
    shell::Dm1Shell shellPart;
    shellPart.openQcomp(QStringLiteral("bench"), QStringLiteral("1"));
    (void)shellPart.activation.reopenDatasets(shellPart.session());
    statutory::Dm7Statutory dm(c, shellPart);
    statutory::InterestLists lists = dm.interestLists();
    const data::Session s = dm.session();

    // 100 rates over ten years, one about every 36 days.
    bench::BatchInsert rates(c, "insert into kam_stapki (knig, vid, data, stapka) values ");
    for (int i = 0; i < 100; ++i)
        rates.add(data::Sql("(1, 1, ?, ?)", {QDate(2016, 1, 1).addDays(i * 36),
                                              QVariant::fromValue(core::Currency::fromRaw(30000 + (i % 17) * 2500))}));
    rates.finish();

    const int broj = lists.newList(s, QDate(2025, 12, 31));
    std::vector<statutory::InterestItem> items;
    for (int i = 0; i < itemCount; ++i) {
        const QDate due = QDate(2016, 2, 1).addDays((i * 7) % 3300);
        items.push_back({QStringLiteral("F-%1").arg(i), QString(), due, due, QDate(2025, 12, 31),
                         core::Currency::fromRaw(10000LL * (1000 + i))});
    }
    lists.addItems(s, broj, items, false);
    const double recalc = bench::best(5, [&] { lists.recalculate(s, broj); });

    // The card: invoices and payments of partner 5 on 1200, five years.
    bench::BatchInsert lines(c, "insert into gkniga (knig, client, godina, kcg, nalog, konto, firma, cfirma, data, valuta,"
                                " opis, dolguva, pobaruva) values ");
    for (int i = 0; i < lineCount; ++i) {
        const QDate d = QDate(2021, 1, 2).addDays(i * 1826 / lineCount);
        const bool invoice = i % 3 != 2;
        lines.add(data::Sql("(1, 3, ?, ?, '10-0001', '1200', 5, '1#1#5', ?, ?, ?, ?, ?)",
                            {d.year(), QStringLiteral("1#3#%1").arg(d.year()), d, d.addDays(-3), QStringLiteral("Ставка %1").arg(i),
                             QVariant::fromValue(core::Currency::fromUnits(invoice ? 1000 : 0)),
                             QVariant::fromValue(core::Currency::fromUnits(invoice ? 0 : 1900))}));
    }
    lines.finish();
    data::Session card = s;
    card.godina = 2025;
    int added = 0;
    std::vector<double> fills, reads;
    for (int run = 0; run < 5; ++run) {
        const int list = lists.newList(s, QDate(2025, 12, 31));
        lists.setPartner(s, list, 5);
        QElapsedTimer t;
        t.start();
        const auto read = lists.cardLines(card, QStringLiteral("1#1#5"), QStringLiteral("1200"), 2021);
        reads.push_back(double(t.nsecsElapsed()) / 1e6);
        added = lists.addItems(s, list, statutory::cardItems(read, QStringLiteral("1200"), QDate(2025, 12, 31)), true);
        fills.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("load %s\n", qPrintable(bench::loadAverage()));
    std::printf("recalculate %d items over 100 rates: %.1f ms (best of 5)\n", itemCount, recalc);
    std::printf("card fill of %d lines, %d items: %.1f ms (lines read %.1f ms; median of 5)\n", lineCount, added,
                bench::median(fills), bench::median(reads));
    return 0;
}
