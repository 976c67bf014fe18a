// A fuel station's day export: `sales` sales over three shifts (cash sales
// of a few fuels at a few prices, one in fifty by card, one in a hundred to
// a partner), read whole and booked: one cash dispatch note a shift, then
// the same file read and booked again (the quantities replaced); the
// partner sales' partners found by registry number (made the first time). Timed on the server given.
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] sales_fuelexport_bench [sales]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock sales_fuelexport_bench ...
#include "bench_server.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "ledger/dm1_ledger.h"
#include "sales/dm1_sales.h"
#include "sales/outsidesales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace kovra;

namespace {

// Item codes for both the parts rows and the export's fuel field, so a sale's fuel is found among
// the items. exportOf() picks them with i % 4, so a fuel added here needs that divisor changed as
// well.
const char* const kFuels[] = {"95", "98", "D2", "LPG"};

// Fills an empty schema with what the modules in main() expect. The workstation "ws1", warehouse
// M1 and year 2025 named here come back in main(), so change them in both places.
void seed(data::Connection& c)
{
    test::Scenario scenario(c);
    scenario.tenant(1).client(1, QStringLiteral("Клиент")).year(2025).active(1, 2025);
    scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), 1},
                                                 {QStringLiteral("grupaf"), 1},
                                                 {QStringLiteral("kcg"), QStringLiteral("1#1#2025")},
                                                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                                                 {QStringLiteral("mag_iz"), QStringLiteral("M1")},
                                                 {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    c.exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, cgrupa, f_brzo) values (1,1,'M1',?,'M',0,1)",
                     {goods::cmag(1, 1, QStringLiteral("M1"))}));
    c.exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, mat, dol, pob) values ('is2k', 'Испратница 2', 2, 1, 0, 1)"));
    // Both document kinds are tied to warehouse M1, their keys built by goods::magdok() rather
    // than spelled out, so they follow the program's own key format.
    for (const char* dok : {"isk", "is2k"})
        c.exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1,1,'M1',?,?)",
                         {QLatin1String(dok), goods::magdok(QStringLiteral("M1"), QLatin1String(dok))}));
    c.exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
    // Each fuel takes tariff 1, the 18 % row inserted just above.
    for (const char* fuel : kFuels)
        c.exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values (1,1,?,?,'Гориво',1)",
                         {QLatin1String(fuel), QStringLiteral("1#1#") + QLatin1String(fuel)}));
}

// Builds the file in memory as a heading and one line of 25 fields a sale. Fields that are not set
// stay empty but keep their place, since a field is known by its position.
QByteArray exportOf(int sales)
{
    QString out = QStringLiteral("id;Пиштол;Резервоар;\r\n");
    for (int i = 1; i <= sales; ++i) {
        QStringList f(25);
        // Prices run 79, 80, 78 and so on. As 3 and 4 share no factor, any 12 sales in a row cover
        // every pairing of fuel and price.
        const int price = 78 + i % 3;
        f[0] = QString::number(i);
        f[4] = QStringLiteral("'%1'").arg(QLatin1String(kFuels[i % 4]));
        // The decimal sign is a comma: sale 1 has "11,5", and quantities run from 10,5 to 39,5.
        f[5] = QStringLiteral("%1,5").arg(10 + i % 30);
        f[6] = QStringLiteral("80");
        f[7] = QString::number(price);
        f[11] = QString::number((10 + i % 30) * price);
        // Integer division spreads the sales from 06:00 to 22:00 in file order: of 5000, sale 1
        // gets 6 + 0 and sale 5000 gets 6 + 16.
        f[13] = QStringLiteral("14.03.2025 %1:00").arg(6 + i * 16 / sales, 2, 10, QLatin1Char('0'));
        // Dividing by sales + 1 keeps the last sale in shift 3. With 5000 sales, 1667 is the first
        // of shift 2 (5001 / 5001 = 1), 3334 the first of shift 3, and 5000 still gives 1 + 2.
        f[14] = QString::number(1 + i * 3 / (sales + 1));
        // Multiples of 100 are also multiples of 50, so each partner sale carries "картичка" below
        // too.
        f[15] = i % 100 == 0 ? QStringLiteral("3") : QStringLiteral("1");
        f[19] = QStringLiteral("Превозник %1").arg(i);
        // The registry number differs from sale to sale, so no two partner sales in the file share
        // a partner.
        f[20] = QString::number(4000000 + i);
        f[24] = i % 50 == 0 ? QStringLiteral("картичка") : QStringLiteral("готовина");
        // join() puts separators only between fields; the extra semicolon closes the 25th.
        out += f.join(u';') + QStringLiteral(";\r\n");
    }
    return out.toUtf8();
}

} // namespace

// Exits with 2 when there is no database, 1 when a shift was not booked, and 0 after both rounds.
int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses its platform
    // plugin; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0, and the export is then the heading alone.
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_sales_fuelexport_bench"));
    if (!conn)
        return 2;
    seed(*conn);
    const QByteArray file = exportOf(count);

    // Each module holds on to the ones before it, so this order of construction matters; they are
    // destroyed in reverse.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{*conn, shell, clients, ledger};
    sales::Dm1Sales sales{*conn, shell, clients, ledger, goods};
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    shell.activation.reopenDatasets(shell.session());
    shell.activation.runActivationSteps(false);
    clients.Qaktivni.open();
    goods.Qmag_iz.open();
    goods.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1"));
    // Steps above may already have opened some of these, so only the closed ones are opened.
    for (data::Query* q : {&goods.Qdok_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2})
        if (!q->isActive())
            q->open();
    // The same day as in the export's time field; change both together.
    const QDate day(2025, 3, 14);
    // Both rounds get the same bytes: the first books into a database without sales, the second
    // meets what the first has stored.
    for (int round = 1; round <= 2; ++round) {
        QElapsedTimer t;
        t.start();
        const std::vector<sales::OutsideSale> read = sales::readFuelExport(file, QStringLiteral("export.csv"), day);
        // The clock is not restarted after this reading, so the total printed at the end of the
        // round includes it.
        const qint64 readMs = t.elapsed();
        int lines = 0;
        for (const sales::ShiftSales& shift : sales::cashShifts(read)) {
            // A document number of 0 means nothing was booked. The run stops there, so no time is
            // printed for a round with a shift left out.
            if (sales.bookShift(shift, day).broj == 0) {
                std::fprintf(stderr, "shift %d was not booked\n", shift.smena);
                return 1;
            }
            lines += int(shift.lines.size());
        }
        // Asked for once a round, not once a sale. In the test below the partner lookup comes
        // last, so it runs just for partner sales that have no invoice yet.
        const QList<qint64> invoiced = sales.invoicedSales(day);
        int partners = 0;
        for (const sales::OutsideSale& s : read)
            if (s.tip == sales::kPartnerSale && !invoiced.contains(s.id) && sales.partnerByRegistry(s.firma, s.fir_ime, true) > 0)
                ++partners;
        std::printf("round %d: %d sales read in %lld ms; %d shift lines booked, %d partner sales' partners found"
                    " or made, in all %lld ms\n",
                    round, int(read.size()), readMs, lines, partners, qint64(t.elapsed()));
    }
    return 0;
}
