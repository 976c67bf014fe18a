// "Сите картици" and the book state at a date over 5,000 assets of 20
// movements each (an acquisition before the year, a depreciation row before
// it, three of the year's quarters, fifteen further acquisitions of the
// year): the rows read and their running totals, and the layout prepared
// page by page as the preview shows it (the card: a page per asset).
//
//   KOVRA_BENCH_PORT=<loopback port> hr_assets_reports_bench [assets] [runs]

#include "bench_server.h"
#include "hr_assets/assetreports.h"
#include "report/layout.h"
#include "report/report.h"

#include <cstdio>

using namespace kovra;

namespace {

// Loads the layout, binds the rows under the dataset name the layout refers to, and prepares the
// pages. The layout file is read on each call, so that cost is part of both measured totals. The
// caller hands over its share of the rows, which is moved into the report.
report::PreparedReport prepare(const QString& layout, const QString& dataset,
                               std::shared_ptr<report::MemorySource> rows)
{
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("hr_assets/") + layout));
    rep.bind(dataset, std::move(rows));
    // A single-row source named Mtemp that carries the date text for the layout. The text is fixed
    // and matches the date main() passes to bookState.
    auto header = std::make_shared<report::ScratchRow>();
    header->set(QStringLiteral("opis1"), QStringLiteral("31-12-2025"));
    rep.bind(QStringLiteral("Mtemp"), header);
    rep.setVariable(QStringLiteral("klient"), QStringLiteral("Клиент"));
    rep.setVariable(QStringLiteral("godina"), 2025);
    return rep.prepare();
}

} // namespace

int main(int argc, char** argv)
{
    // Missing arguments fall back to 5,000 assets and 3 runs.
    const int assets = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_assets_reports_bench"));
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    c.exec("INSERT INTO clients (knig, client, cl_ime) VALUES (1, 1, 'Клиент')", {});
    c.exec("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka, konto, konto_d)"
           " VALUES (1,'01','Опрема',10,'1090','4100'), (1,'02','Возила',20,'1091','4101')", {});
    // Defines the two document kinds, NAB and AMO, that the movements below use.
    c.exec("INSERT INTO osn_dok (dok, opis_dok, red, mat) VALUES ('NAB','Набавка',1,1), ('AMO','Амортизација',2,0)", {});
    c.exec("INSERT INTO osn_mesto (knig, client, mesto, ime_mesto) VALUES (1,1,'000','Магацин')", {});
    {
        bench::BatchInsert rows(c, "INSERT INTO osn_maticna (knig, client, kod, nkod, grupa, os_opis, zbirno, kolicina,"
                                   " stapka, nabavna, ispravka, knvrednost) VALUES ");
        // The totals stored on each asset equal the sums of its movements below: 500,000 + 15 *
        // 31,250 = 968,750 acquired, 10,000 + 3 * 5,000 = 25,000 depreciated, leaving 943,750. A
        // change to the movements needs the same change here.
        for (int i = 1; i <= assets; ++i)
            rows.add(data::Sql("(1,1,?,?,?,?,?,1,?,?,?,?)",
                               {QString::number(i), i, i % 2 ? QStringLiteral("01") : QStringLiteral("02"),
                                QStringLiteral("Средство %1").arg(i), QStringLiteral("SREDSTVO %1").arg(i),
                                i % 2 ? 10 : 20, 968750, 25000, 943750}));
        rows.finish();
    }
    {
        bench::BatchInsert rows(c, "INSERT INTO osn_promet (knig, client, kod, data, dok, mesto1, kol1, nabavna,"
                                   " ispravka, nalog) VALUES ");
        // Each asset gets 1 + 1 + 3 + 15 = 20 movements, so 5,000 assets make 100,000 rows.
        for (int i = 1; i <= assets; ++i) {
            const QString kod = QString::number(i);
            rows.add(data::Sql("(1,1,?,'2023-02-01','NAB','000',1,?,0,'')", {kod, 500000}));
            rows.add(data::Sql("(1,1,?,'2024-12-31','AMO','',0,0,?,'10-0001')", {kod, 10000}));
            // Gives 28 March, 28 June and 28 September.
            for (int q = 1; q <= 3; ++q)
                rows.add(data::Sql("(1,1,?,?,'AMO','',0,0,?,'10-0005')", {kod, QDate(2025, 3 * q, 28), 5000}));
            // Month and day both follow k, so the 15 dates differ and are valid: k = 0 is 2
            // January, k = 10 is 12 November, and k = 11 returns to January, on the 13th.
            for (int k = 0; k < 15; ++k)
                rows.add(data::Sql("(1,1,?,?,'NAB','000',1,?,0,'')", {kod, QDate(2025, 1 + k % 11, 2 + k), 31250}));
        }
        rows.finish();
    }
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    // One object serves all the runs; the tables are not changed between them.
    hr_assets::AssetReports reps(c, s);
    std::vector<double> cards, book;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // The seeded codes are strings of digits, and these sort before zzzz.
        const auto lines = reps.card(QString(), QStringLiteral("zzzz"), {});
        // Read without restarting the timer, so the total pushed below covers reading and layout
        // together. The layout share is the difference: a total of 900 ms with 300 ms read leaves
        // 600 ms.
        const double read = double(t.nsecsElapsed()) / 1e6;
        const report::PreparedReport pages =
            prepare(QStringLiteral("frxRQosn_kartica.xml"), QStringLiteral("Qosn_kartica"),
                    hr_assets::AssetReports::cardTable(lines));
        cards.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("cards %d: %.0f ms (%zu lines read in %.0f ms), %d pages\n", r + 1, cards.back(), lines.size(),
                    read, pages.pageCount());

        // Restarted so that the card report and its printing do not count towards the book state.
        t.restart();
        // The last day of the year lies after all the seeded movements, so none of them falls
        // beyond the date.
        const auto rows = reps.bookState(QDate(2025, 12, 31), {});
        const double readBook = double(t.nsecsElapsed()) / 1e6;
        const report::PreparedReport bookPages = prepare(QStringLiteral("frxRosknig.xml"), QStringLiteral("Mos_lista"),
                                                         hr_assets::AssetReports::listTable(rows));
        book.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("book state %d: %.0f ms (%zu assets read in %.0f ms), %d pages\n", r + 1, book.back(), rows.size(),
                    readBook, bookPages.pageCount());
    }
    // The median keeps one slow run from shifting the result, and the load is printed to help
    // judge whether the machine was busy.
    std::printf("median: cards %.0f ms, book state %.0f ms over %d assets (load %s)\n", bench::median(cards),
                bench::median(book), assets, qPrintable(bench::loadAverage()));
    return 0;
}
