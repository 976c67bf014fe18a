// The work-order window's "Графика" and the furniture analysis.
//
// Gantt: 1,000 active orders of one kind, read, laid out on their lanes and
// drawn at 1,200 x 700 over the period the scroll bars show at their start.
// Analysis: 100,000 time cards over 2,000 orders of the period, by tens of
// operations.
//
//   KOVRA_BENCH_PORT=<loopback port> QT_QPA_PLATFORM=offscreen production_checkin_bench [orders] [cards] [runs]

#include "bench_server.h"
#include "production/checkin.h"
#include "production/f_rnal_gantt.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

// Seeds the database once, then measures both paths in the same loop. One timer is restarted for
// the Gantt and again for the analysis, so neither the seeding nor the printing enters the
// figures. The medians of the two lists of times close the output.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so a mistyped argument means 0 orders and not
    // the default 1000.
    const int orders = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_production_checkin_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec("INSERT INTO clients (knig, client, cl_ime) VALUES (1, 1, 'Клиент')", {});
    c.exec("INSERT INTO aktivni (knig, client, godina, zk) VALUES (1, 1, 2025, 0)", {});
    // The Gantt orders and the drawn range both count from the day of the run, so they move
    // together; the analysis data stays fixed in 2025.
    const QDate today = QDate::currentDate();
    const int analysed = 2000;
    {
        bench::BatchInsert parts(c, "INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item) VALUES ");
        for (int i = 0; i < 50; ++i)
            parts.add(data::Sql("(1,1,'1#1',?,?,?)", {QStringLiteral("P%1").arg(i), QStringLiteral("1#1#P%1").arg(i),
                                                       QStringLiteral("Плакар модел %1").arg(i)}));
        parts.finish();
        bench::BatchInsert rn(c, "INSERT INTO rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, itemno,"
                                 " citemno, plankol, data_start, data_kraj, aktiven) VALUES ");
        for (int i = 1; i <= orders; ++i) {
            // Starts run from 30 days before today to 59 days after it and lengths from 0 to 24
            // days: order 25 starts 5 days ago and ends the same day, order 90 starts 30 days ago
            // and ends 15 days later.
            const QDate start = today.addDays(i % 90 - 30);
            rn.add(data::Sql("(1,1,2025,'S',?,?,?,?,?,?,?,?,1)",
                             {i, QStringLiteral("%1-25S").arg(i), QStringLiteral("1#1#2025#%1-25S").arg(i),
                              QStringLiteral("P%1").arg(i % 50), QStringLiteral("1#1#P%1").arg(i % 50), 1 + i % 40,
                              start, start.addDays(i % 25)}));
        }
        // Offsets 0 to 359 end at 26 December, so all these orders start inside the year the
        // analysis asks for. The suffix M keeps their codes apart from the S orders with the same
        // numbers.
        for (int i = 1; i <= analysed; ++i)
            rn.add(data::Sql("(1,1,2025,'M',?,?,?,'P1','1#1#P1',1,?,null,1)",
                             {i, QStringLiteral("%1-25M").arg(i), QStringLiteral("1#1#2025#%1-25M").arg(i),
                              QDate(2025, 1, 1).addDays(i % 360)}));
        rn.finish();
        bench::BatchInsert tk(c, "INSERT INTO tex_kartoni (knig, client, godina, orderno, corderno, bala, operacija, tvreme)"
                                 " VALUES ");
        for (int i = 0; i < cards; ++i) {
            const int order = i % analysed + 1;
            // i / analysed counts the full rounds over the orders. bala alternates between 1 and 2
            // from round to round and operacija rises every second round: card 2000 is order 1,
            // bala 2, operacija 10; card 4000 is order 1, bala 1, operacija 11. With 100,000 cards
            // operacija reaches 34.
            tk.add(data::Sql("(1,1,2025,?,?,?,?,?)",
                             {QStringLiteral("%1-25M").arg(order), QStringLiteral("1#1#2025#%1-25M").arg(order),
                              1 + i / analysed % 2, 10 + i / (2 * analysed) % 85,
                              QDateTime(QDate(2025, 1, 1).addDays(i % 365), QTime(7, 0))}));
        }
        tk.finish();
    }
    const data::Session s = bench::benchSession({"f06"});

    ui::TimeChart chart;
    std::vector<double> gantt, analysis;
    QElapsedTimer t;
    for (int r = 0; r < runs; ++r) {
        t.restart();
        const QList<production::GanttBar> laid = production::layoutGantt(production::RnalGantt::activeOrders(c, s, QStringLiteral("S")));
        QList<ui::TimeChart::Bar> bars;
        for (const production::GanttBar& b : laid)
            bars << ui::TimeChart::Bar{b.from, b.to, b.lane, b.label, QColor()};
        chart.setBars(bars);
        const production::GanttPeriod p = production::ganttPeriod(25, 40);
        // The drawn range is one day wider than the period at each end.
        chart.setRange(today.addDays(qint64(p.from) - 1), today.addDays(qint64(p.to) + 1));
        const QImage image = chart.render(QSize(1200, 700));
        gantt.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("gantt %d: %lld bars on %d lanes, %.0f ms\n", r + 1, static_cast<long long>(laid.size()),
                    chart.laneCount(), gantt.back());

        t.restart();
        // A new object for each run keeps its state from carrying over. The titles are dropped,
        // but reading them counts in the time.
        production::Checkin checkin(c, s);
        checkin.analysisTitles();
        const auto rows = checkin.analysis(QStringLiteral("M"), true, QDate(2025, 1, 1), QDate(2025, 12, 31));
        analysis.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("analysis %d: %lld orders over %d cards, %.0f ms\n", r + 1, static_cast<long long>(rows.size()),
                    cards, analysis.back());
    }
    std::printf("median gantt of %d orders: %.0f ms; median analysis over %d cards: %.0f ms (load %s)\n", orders,
                bench::median(gantt), cards, bench::median(analysis), qPrintable(bench::loadAverage()));
    return 0;
}
