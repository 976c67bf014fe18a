// The year-end transfer run through its window over a previous year of
// 3,000,000 journal lines: the form "Годишен пренос" opened as the main menu
// opens it, "Тест" and "Изврши го преносот" clicked on its page "Финансии",
// offscreen. Besides the whole time of each click it tells what the operator
// sees meanwhile: how many times the status line or the progress box
// changed, from when to when, the longest stretch without a change, and the
// longest gap between two turns of the event loop (a 20 ms timer of the GUI
// thread, whose largest interval between ticks is how long the window stood
// frozen at worst). The opening voucher written is summed to a digest, so
// two builds can be shown to write the same lines. Then the closing voucher
// of classes 4 and 7 of that year ("Завршна сметка"), timed the same way:
// nothing in it turns the event loop, so its whole time is the window's.
//
// The year (client 1, 2024): 750,000 documents of four lines. Four in ten
// are sales to one of partners 1..4,000 on 1200 (three in four of them
// paid in the same document, one in ten in EUR), three in ten purchases
// from one of partners 4,001..4,999 on 2200 (two in three paid), the rest bank
// and cost lines without a partner over the 400-account chart. The lines go
// in as the ledger benches fill theirs: balance triggers off, the secondary
// indexes dropped and built again after, the balances rebuilt.
//
// Usage: KOVRA_BENCH_PORT=3306 [KOVRA_BENCH_HOST=127.0.0.1] books_yearend_bench [lines] [runs]
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock books_yearend_bench ...
// KOVRA_BENCH_REUSE=1 reuses the year an earlier run seeded (the opening
// voucher of a run is deleted before the next).
#include "bench_journal_session.h"
#include "bench_ledger_journal.h"
#include "bench_server.h"
#include "books/closingvoucher.h"
#include "books/dm1_books.h"
#include "books/f_gpren.h"
#include "goods/dm1_goods.h"
#include "ledger/journal/balances.h"
#include "ledger/openitems/dm1_openitems.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kovra;

namespace {

const QString SourceKcg = QStringLiteral("1#1#2024");
const QString OpeningKcgpn = QStringLiteral("1#1#2025#00#00-0001");

void fill(data::Connection& c, int lines)
{
    bench::seedJournalWorkstation(c, 0, QStringLiteral("00"), QStringLiteral("Почетна состојба"));
    c.exec(QStringLiteral("insert into godini (godina, activ) values (2024, 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, godina, client) values (1, 2024, 1)"));
    c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (1, '1200', '2200', 1, 1)"));
    bench::seedChartAndPartners(c);
    // The closing's own accounts, and the workstation "bench24" in 2024 that
    // writes the closing voucher of that year.
    c.exec(QStringLiteral("insert ignore into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Конто ', k) from (select '4900' as k"
                          " union select '7900' union select '9510' union select '9610') x"));
    c.exec(QStringLiteral("insert into kngrupakon (knig, godina, grupak) values (1, 2024, '000')"));
    c.exec(QStringLiteral("insert into comp (comp_id, knig, client, godina, user_id, lng, grupa_kn, podgrupa_kn, grupaf,"
                          " grupak, kcg, kcgp, kn_kgr, kn_fgr, kn_cli) values ('bench24', 1, 1, 2024, 'op1', 0, 0, '00',"
                          " 1, '000', '1#1#2024', '1#1#2024#00', '1#000', '1#1', '1#1')"));
    constexpr int chunk = 500000;
    bench::withoutSecondaryIndexes(c, QStringLiteral("gkniga"), [&] {
        const data::TriggersOff off(c, ledger::BalanceTriggersOff);
        for (int from = 0; from < lines; from += chunk)
            c.exec(QStringLiteral(
                "insert into gkniga (knig, client, godina, kcg, podgrupa_kn, kcgpn, nalog, red, konto, ckonto, firma,"
                " cfirma, data, mes, valuta, opis, dolguva, pobaruva, svaluta, doleur, pobeur)"
                " select 1, 1, 2024, '1#1#2024', '10', concat('1#1#2024#10#', nalog), nalog, 10 * (seq mod 400), konto,"
                " concat('1#000#', konto), firma, concat('1#1#', firma), data, month(data),"
                " date_add(data, interval 30 day), opis, if(r mod 2 = 0, amount, 0), if(r mod 2 = 1, amount, 0),"
                " if(eur and firma <> 0, 'EUR', 'MKD'), if(eur and firma <> 0 and r mod 2 = 0, round(amount / 61.5, 2), 0),"
                " if(eur and firma <> 0 and r mod 2 = 1, round(amount / 61.5, 2), 0)"
                " from (select seq, r, concat('10-', lpad(seq div 400, 5, '0')) as nalog,"
                "  case when t < 4 then elt(r + 1, '1200', '7300', if(paid, '1000', '4300'), if(paid, '1200', '1000'))"
                "       when t < 7 then elt(r + 1, '4300', '2200', if(paid, '2200', '4200'), if(paid, '1000', '1000'))"
                "       else elt(r + 1, '1000', concat('7', lpad((g * 7) mod 40, 2, '0'), '0'),"
                "                concat(1 + (g * 13) mod 6, lpad((g * 11) mod 40, 2, '0'), '0'), '1010') end as konto,"
                "  case when t < 4 and (r = 0 or (r = 3 and paid)) then 1 + ((g div 10) * 7 + t * 401) mod 4000"
                "       when t between 4 and 6 and (r = 1 or (r = 2 and paid)) then 4001 + ((g div 10) * 5 + t * 101) mod 999"
                "       else 0 end as firma,"
                "  t < 4 and (g div 10) mod 10 = 0 as eur,"
                "  if(t < 7, concat(if(t < 4, 'Ф-', 'В-'), g), concat('Извод ', g div 40)) as opis,"
                "  date_add('2024-01-01', interval (g div 2055) day) as data,"
                "  round(100 + (g * 37) mod 100000 / 10, 2) as amount"
                "  from (select seq, seq mod 4 as r, seq div 4 as g, (seq div 4) mod 10 as t,"
                "   if((seq div 4) mod 10 < 4, (seq div 4) mod 5 <> 0, (seq div 4) mod 3 <> 0) as paid"
                "   from seq_%1_to_%2) s) x")
                       .arg(from)
                       .arg(std::min(lines, from + chunk) - 1));
    });
    ledger::rebuildBalances(c, SourceKcg);
    c.exec(QStringLiteral("analyze table gkniga, gkniga_saldo, konta, firmi"));
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// What the operator sees during one click, sampled at every turn of the
// event loop the work gives.
struct Watch {
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0, gapFrom = 0;
    QString seen, gapAfter;
    int updates = 0;
    qint64 firstUpdate = -1, lastUpdate = 0, longestStill = 0;
    QTimer timer;

    explicit Watch(books::Tf_gpren& form)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, &form] {
            const qint64 now = clock.elapsed();
            turn(now);
            QString shown = form.StatusBar1->text();
            for (const QProgressDialog* box : form.findChildren<QProgressDialog*>())
                if (box->isVisible())
                    shown += u'|' + box->labelText() + u'|' + QString::number(box->value());
            if (shown != seen) {
                seen = shown;
                ++updates;
                if (firstUpdate < 0)
                    firstUpdate = now;
                longestStill = std::max(longestStill, now - lastUpdate);
                lastUpdate = now;
            }
        });
    }
    // The event loop turned at `now`: the gap since the turn before.
    void turn(qint64 now)
    {
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            gapFrom = lastTick;
            gapAfter = seen;
        }
        lastTick = now;
    }
    // Runs `click` with the timer going; the figures of that click.
    double run(const std::function<void()>& click)
    {
        seen = QString();
        updates = 0;
        firstUpdate = -1;
        lastUpdate = longestGap = longestStill = gapFrom = 0;
        gapAfter = QString();
        clock.start();
        lastTick = 0;
        timer.start();
        click();
        const qint64 end = clock.elapsed();
        timer.stop();
        turn(end);
        longestStill = std::max(longestStill, end - lastUpdate);
        return double(end);
    }
    void print(const char* what, double took) const
    {
        std::printf("%s: %.1f s; %d progress updates from %.1f s to %.1f s, longest without one %.1f s;"
                    " longest frozen %.2f s (from %.1f s, showing \"%s\")\n",
                    what, took / 1000, updates, double(std::max<qint64>(firstUpdate, 0)) / 1000,
                    double(lastUpdate) / 1000, double(longestStill) / 1000, double(longestGap) / 1000,
                    double(gapFrom) / 1000, qPrintable(gapAfter));
    }
};

// Lines, header totals and a digest of every line of the opening voucher.
QString openingDigest(data::Connection& c, int& lines)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    lines = 0;
    auto rs = c.query(data::Sql("select red, konto, firma, data, dval, valuta, opis, zabeleska, dolguva, pobaruva,"
                                " doleur, pobeur, svaluta, edin from gkniga where kcgpn=? order by red, idgkniga",
                                {OpeningKcgpn}));
    while (rs.next()) {
        for (int i = 0; i < rs.columnCount(); ++i)
            h.addData(rs.text(i).toUtf8() + '\x1f');
        h.addData("\n");
        ++lines;
    }
    auto head = c.query(data::Sql("select dolguva, pobaruva, doleur, pobeur from gkniga2 where kcgpn=?", {OpeningKcgpn}));
    while (head.next())
        for (int i = 0; i < head.columnCount(); ++i)
            h.addData(head.text(i).toUtf8() + '\x1f');
    return QString::fromLatin1(h.result().toHex().left(16));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 3000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool reuse = qEnvironmentVariableIsSet("KOVRA_BENCH_REUSE");
    const auto conn = bench::schemaDatabase(QStringLiteral("kovra_yearend_bench"), reuse);
    if (!conn)
        return 2;
    data::Connection& c = *conn;
    if (!reuse || c.scalar(QStringLiteral("select count(*) from gkniga where kcg='1#1#2024'")).toInt() == 0) {
        QElapsedTimer t;
        t.start();
        fill(c, lines);
        std::printf("filled %d lines in %.1f s\n", lines, ms(t) / 1000);
    }
    std::printf("load %s\n", qPrintable(bench::loadAverage()));

    bench::JournalSession session(c);
    session.shellPart.clock = [] { return QDateTime(QDate(2025, 1, 10), QTime(9, 0)); };
    goods::Dm1Goods goodsPart(c, session.shellPart, session.clientsPart, session.ledgerPart);
    ledger::Dm1OpenItems openitems(c);
    books::Dm1Books booksPart(c, openitems);
    books::Tf_gpren form(session.shellPart, session.clientsPart, *session.journal, goodsPart, booksPart);
    form.prepare();
    form.resize(1100, 700);
    form.show();
    QApplication::processEvents();
    form.CheckBox1->setChecked(true);

    Watch watch(form);
    int status = 0;
    for (int run = 1; run <= runs; ++run) {
        {
            const data::TriggersOff off(c, ledger::BalanceTriggersOff);
            c.exec(data::Sql("delete from gkniga where kcgpn=?", {OpeningKcgpn}));
            c.exec(data::Sql("delete from gkniga2 where kcgpn=?", {OpeningKcgpn}));
        }
        ledger::rebuildBalances(c, QStringLiteral("1#1#2025"));
        std::printf("run %d, load %s\n", run, qPrintable(bench::loadAverage()));
        watch.print("  \"Тест\"", watch.run([&] { form.BitBtn3->click(); }));
        if (!form.BitBtn2->isEnabled()) {
            std::printf("  the test refused: %s\n", qPrintable(form.Memo1->toPlainText()));
            return 1;
        }
        watch.print("  \"Изврши го преносот\"", watch.run([&] { form.BitBtn2->click(); }));
        int written = 0;
        const QString digest = openingDigest(c, written);
        const QString memo = form.Memo1->toPlainText().replace(u'\n', QStringLiteral(" / "));
        std::printf("  opening voucher: %d lines, digest %s; %s\n", written, qPrintable(digest), qPrintable(memo));
        if (!memo.contains(QStringLiteral("Преносот е успешен")))
            status = 1;

        // The closing voucher of classes 4 and 7 of 2024 into an empty
        // voucher of that year, deleted again after (a few dozen lines, the
        // balance triggers on), so the year the next run carries is the same.
        bench::JournalSession year2024(c, QStringLiteral("bench24"));
        ledger::Dm1Journal& journal = *year2024.journal;
        journal.openOrCreateVoucher(QStringLiteral("0001"), false);
        const QString closingKcgpn = journal.Qgkniga2.fieldByName(QStringLiteral("kcgpn"))->asString();
        books::ClosingOutcome closed;
        watch.print("  closing voucher of 4 and 7 (2024)", watch.run([&] {
            closed = books::writeClosingVoucher(journal, books::ClosingOptions{QDate(2024, 12, 31), true, true});
        }));
        std::printf("  closing: %d lines%s\n", journal.Qgkniga.rowCount(),
                    closed.result == books::ClosingResult::Written ? "" : qPrintable(QStringLiteral(", NOT WRITTEN: ") + closed.message));
        if (closed.result != books::ClosingResult::Written)
            status = 1;
        c.exec(data::Sql("delete from gkniga where kcgpn=?", {closingKcgpn}));
        c.exec(data::Sql("delete from gkniga2 where kcgpn=?", {closingKcgpn}));
    }
    return status;
}
