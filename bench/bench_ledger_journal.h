#pragma once
// The large journal of the ledger report benchmarks: 10 client-years
// (clients 1..5 in 2024 and 2025) of `perYear` lines each on 400 accounts
// and 5,000 partners; a third of the lines without partner, a fifth with
// currency amounts in EUR and USD, the first 2,000 of a year in the opening
// voucher. The reported client-year (client 3 in 2025) may have a number of
// lines of its own. The lines go in as INSERT ... SELECTs of up to 500,000
// lines with the journal's balance triggers off, and the balances are then
// summed from them by the rebuild (as a bulk writer adds its batch's sums
// itself): a trigger's statement a line made a 3,000,000-line year a matter
// of hours. The journal's secondary indexes are dropped for the fill and
// built again after it from their definitions: a sorted build of each at the
// end in place of millions of inserts at random places of six wide indexes,
// which a buffer pool smaller than them made another matter of hours.
#include "bench_server.h"
#include "data/connection.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/triggerswitch.h"
#include "ledger/journal/balances.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace kovra::bench {

// `fill` run on `table` without its secondary (not unique) indexes, which
// are added again afterwards as SHOW CREATE TABLE defines them.
inline void withoutSecondaryIndexes(data::Connection& c, const QString& table, const std::function<void()>& fill)
{
    QStringList drops, adds;
    {
        data::ResultSet rs = c.query(data::Sql(QByteArray("show create table ") + data::Connection::identifier(table)));
        rs.next();
        for (const QString& line : rs.text(1).split(u'\n')) {
            QString key = line.trimmed();
            if (!key.startsWith(QLatin1String("KEY ")))
                continue;
            if (key.endsWith(u','))
                key.chop(1);
            drops << QStringLiteral("drop key ") + key.section(u'`', 1, 1).prepend(u'`').append(u'`');
            adds << QStringLiteral("add ") + key;
        }
    }
    const QString alter = QStringLiteral("alter table ") + QString::fromUtf8(data::Connection::identifier(table)) + u' ';
    if (!drops.isEmpty())
        c.exec(alter + drops.join(u','));
    fill();
    if (!adds.isEmpty())
        c.exec(alter + adds.join(u','));
}

// With `reportedClientOnly` only client 3's two years are filled.
inline void fillLedgerJournal(data::Connection& c, int perYear, int reportedLines = 0, bool reportedClientOnly = false)
{
    c.exec(QStringLiteral("insert into godini (godina, activ) values (2025, 1)"));
    // 400 accounts: class, two digits, 0.
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Конто ', k) from"
                          " (select concat(seq div 40, lpad(seq mod 40, 2, '0'), '0') as k from seq_0_to_399) x"));
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Синтетика ', k) from"
                          " (select distinct substring(konto,1,3) as k from konta) x"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto)"
                          " select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје'"
                          " from seq_0_to_4999"));
    // Ten client-years: clients 1..5 in 2024 and 2025.
    constexpr int chunk = 500000;
    withoutSecondaryIndexes(c, QStringLiteral("gkniga"), [&] {
        const data::TriggersOff off(c, ledger::BalanceTriggersOff);
        for (int client = 1; client <= 5; ++client)
            for (int year = 2024; year <= 2025; ++year) {
                if (reportedClientOnly && client != 3)
                    continue;
                const QString kcg = QStringLiteral("1#%1#%2").arg(client).arg(year);
                const int lines = client == 3 && year == 2025 && reportedLines > 0 ? reportedLines : perYear;
                for (int from = 0; from < lines; from += chunk)
                    c.exec(data::Sql(
                        QStringLiteral("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, red, konto, ckonto, firma, cfirma,"
                        " data, mes, dolguva, pobaruva, svaluta, doleur, pobeur)"
                        " select 1, ?, ?, ?, concat(?, '#10#', nalog), nalog, seq, konto, concat('1#000#', konto), firma,"
                        " concat('1#1#', firma), data, month(data), if(seq mod 2 = 0, amount, 0), if(seq mod 2 = 1, amount, 0),"
                        " if(seq mod 7 = 0, 'USD', 'EUR'), if(seq mod 5 = 0 and seq mod 2 = 0, amount / 61.5, 0),"
                        " if(seq mod 5 = 0 and seq mod 2 = 1, amount / 61.5, 0)"
                        " from (select seq,"
                        "  if(seq < 2000, '00-0001', concat('10-', lpad(seq div 100, 4, '0'))) as nalog,"
                        "  concat(((seq * 7) mod 400) div 40, lpad(((seq * 7) mod 400) mod 40, 2, '0'), '0') as konto,"
                        "  if(seq mod 3 = 0, 0, (seq * 31) mod 5000) as firma,"
                        "  date_add(?, interval (seq mod 365) day) as data,"
                        "  round(100 + (seq * 37) mod 100000 / 100, 2) as amount"
                        "  from seq_%1_to_%2) x").arg(from).arg(std::min(lines, from + chunk) - 1),
                        {client, year, kcg, kcg, QDate(year, 1, 1)}));
            }
    });
    ledger::rebuildBalances(c);
    c.exec(QStringLiteral("analyze table gkniga, gkniga_saldo, konta, firmi"));
}

// The database `name` with the journal of `perYear` lines per client-year,
// made afresh unless KOVRA_BENCH_KEEP=1 (then the one an earlier run left);
// `p` is pointed at it.
inline void ledgerBenchDatabase(data::ConnectionParams& p, const QString& name, int perYear, int reportedLines = 0,
                                bool reportedClientOnly = false)
{
    const bool keep = qEnvironmentVariable("KOVRA_BENCH_KEEP") == QStringLiteral("1");
    freshDatabase(p, name, keep);
    if (keep)
        return;
    data::Connection c(p);
    c.open();
    data::SchemaRunner(c).apply();
    QElapsedTimer t;
    t.start();
    fillLedgerJournal(c, perYear, reportedLines, reportedClientOnly);
    std::printf("filled %d lines in %.1f s\n",
                perYear * (reportedClientOnly ? 1 : 9) + (reportedLines > 0 ? reportedLines : perYear),
                double(t.elapsed()) / 1000);
}

// The reported client-year: client 3 in 2025.
inline data::Session ledgerBenchSession()
{
    data::Session s;
    s.knig = 1;
    s.client = 3;
    s.godina = 2025;
    s.grupak = QStringLiteral("000");
    s.grupaf = 1;
    return s;
}

} // namespace kovra::bench
