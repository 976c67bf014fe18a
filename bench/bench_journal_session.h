#pragma once
// The workstation "bench" of the journal benchmarks: tenant 1, client 1
// ("Клиент") in 2025 on chart group "000", operator op1 with the finance
// right, the session on voucher group `grupa` and subgroup `podgrupa`; the
// 400-account chart and 5,000 partners of the large journals; and the
// shell, client and ledger parts with the journal opened on the workstation.
#include "data/connection.h"
#include "ledger/dm1_ledger.h"
#include "ledger/journal/dm1_journal.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QString>

#include <memory>

namespace kovra::bench {

inline void seedJournalWorkstation(data::Connection& c, int grupa, const QString& podgrupa, const QString& opis)
{
    c.exec(QStringLiteral("insert into godini (godina, activ) values (2025, 1)"));
    c.exec(QStringLiteral("insert into kngrupakon (knig, godina, grupak) values (1, 2025, '000')"));
    c.exec(data::Sql("insert into comp (comp_id, knig, client, godina, user_id, lng, grupa_kn, podgrupa_kn, grupaf,"
                     " grupak, kcg, kcgp, kn_kgr, kn_fgr, kn_cli) values ('bench', 1, 1, 2025, 'op1', 0, ?, ?,"
                     " 1, '000', '1#1#2025', ?, '1#000', '1#1', '1#1')",
                     {grupa, podgrupa, QStringLiteral("1#1#2025#") + podgrupa}));
    c.exec(data::Sql("insert into gkniga3 (knig, grupa_kn, podgrupa_kn, opis_podgr) values (1, ?, ?, ?)",
                     {grupa, podgrupa, opis}));
    c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
    c.exec(QStringLiteral("insert into aktivni (knig, godina, client) values (1, 2025, 1)"));
    c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f01) values (1, 'op1', 'Оператор', 1)"));
}

// 400 accounts (class, two digits, 0) of chart group "000" and partners
// 0..4999 of partner group 1.
inline void seedChartAndPartners(data::Connection& c)
{
    c.exec(QStringLiteral("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime)"
                          " select 1, '000', '1#000', k, concat('1#000#', k), concat('Конто ', k) from"
                          " (select concat(seq div 40, lpad(seq mod 40, 2, '0'), '0') as k from seq_0_to_399) x"));
    c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, fir_mesto)"
                          " select 1, 1, '1#1', seq, concat('1#1#', seq), concat('Фирма ', seq), 'Скопје'"
                          " from seq_0_to_4999"));
}

// The session of the "bench" workstation (or another `workstation`) as the
// login and the client's activation leave it, and the journal opened on it.
struct JournalSession {
    explicit JournalSession(data::Connection& c, const QString& workstation = QStringLiteral("bench")) : ledgerPart(&c)
    {
        shellPart.openQcomp(workstation, QStringLiteral("1"));
        shellPart.Qgod.open();
        shellPart.reopenOperators(true, QString());
        shellPart.Qusers.locate(QStringLiteral("user_id"), QStringLiteral("op1"));
        clientsPart.setClientGroups(QString());
        clientsPart.setNamePattern(QString());
        clientsPart.Qclients.setParam(QStringLiteral("knig"), 1);
        clientsPart.Qclients.open();
        clientsPart.Qaktivni.setParam(QStringLiteral("knig"), 1);
        clientsPart.Qaktivni.setParam(QStringLiteral("godina"), 2025);
        clientsPart.Qaktivni.open();
        (void)shellPart.activation.reopenDatasets(shellPart.session());
        journal = std::make_unique<ledger::Dm1Journal>(c, shellPart, clientsPart, ledgerPart);
        journal->openJournal();
    }

    shell::Dm1Shell shellPart;
    shell::Dm1Clients clientsPart{shellPart};
    ledger::Dm1Ledger ledgerPart;
    std::unique_ptr<ledger::Dm1Journal> journal;
};

} // namespace kovra::bench
