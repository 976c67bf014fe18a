#pragma once
// The journal on the binary's test database: a session record of tenant 1,
// client 1, year 2025, group 1 and subgroup "10"; the client's options, the
// year's lock and the operator's rights as one-row memory tables the tests
// change; a chart, partners, account pairs and the archive register; the
// messages shown (the kit's scripted dialogs, questions answered as each
// test expects them) and the activity-log rows written are recorded.

#include "ledger/dm1_journal.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kovra::test {

// The session's one row of a list the journal reads its options from: the
// client (clients), its year (aktivni) and the operator (users).
struct OptionRow {
    data::Query* q = nullptr;
    const char* table = "";
};

// Another workstation changes the option; the list is read again.
inline void setOne(const OptionRow& row, const char* field, int value)
{
    row.q->connection().exec(QStringLiteral("update %1 set %2=%3 where knig=1")
                                 .arg(QLatin1String(row.table), QLatin1String(field))
                                 .arg(value));
    row.q->refresh();
}

class JournalTest : public ::testing::Test {
protected:
    static constexpr int Godina = 2025;

    void SetUp() override
    {
        data::Connection& c = db();
        c.exec(QStringLiteral(
            "create table if not exists arhiva (idarhiva int auto_increment primary key, knig int, client int,"
            " godina int, kod_doks varchar(10), arhivskibroj int, datapriem datetime, data date, opis varchar(121),"
            " firma int) engine=InnoDB default charset=utf8mb4"));
        for (const char* t : {"gkniga", "gkniga2", "gkniga3", "comp", "godini", "konta", "firmi", "konta120220",
                              "arhiva", "kngrupakon", "kursnalista", "knbm1", "clients", "aktivni", "users",
                              "log_file"})
            c.exec(QStringLiteral("delete from ") + QLatin1String(t));
        c.exec(QStringLiteral("insert into godini (godina, activ) values (2025, 1), (2024, 0)"));
        c.exec(QStringLiteral("insert into kngrupakon (knig, godina, grupak) values (1, 2025, '000')"));
        c.exec(QStringLiteral(
            "insert into comp (comp_id, knig, client, godina, user_id, lng, grupa_kn, podgrupa_kn, grupaf, grupak,"
            " kcg, kcgp, kn_kgr, kn_fgr, kn_cli) values ('ws1', 1, 1, 2025, 'op1', 0, 1, '10', 1, '000', '1#1#2025',"
            " '1#1#2025#10', '1#000', '1#1', '1#1')"));
        c.exec(QStringLiteral("insert into gkniga3 (knig, grupa_kn, podgrupa_kn, opis_podgr) values"
                              " (1, 1, '10', 'Влезни фактури'), (1, 1, '11', 'Излезни фактури'),"
                              " (1, 2, '20', 'Банка')"));
        c.exec(QStringLiteral(
            "insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime, gk_kf, kzd, kzp, konto_vid) values"
            " (1, '000', '1#000', '1000', '1#000#1000', 'Жиро сметка', 0, 0, 0, 'A'),"
            " (1, '000', '1#000', '1200', '1#000#1200', 'Купувачи во земјата', 1, 0, 0, 'A'),"
            " (1, '000', '1#000', '1300', '1#000#1300', 'Данок на додадена вредност', 0, 0, 0, 'A'),"
            " (1, '000', '1#000', '2200', '1#000#2200', 'Добавувачи во земјата', 1, 0, 0, 'A'),"
            " (1, '000', '1#000', '4000', '1#000#4000', 'Потрошени материјали', 0, 0, 1, 'A'),"
            " (1, '000', '1#000', '4010', '1#000#4010', 'Услуги', 0, 0, 0, 'A'),"
            " (1, '000', '1#000', '7400', '1#000#7400', 'Приходи од продажба', 0, 1, 0, 'A')"));
        c.exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime, zbirno, activ) values"
                              " (1, 1, '1#1', 0, '1#1#0', '', '', 1), (1, 1, '1#1', 5, '1#1#5', 'Алфа ДОО', 'ALFA DOO', 1),"
                              " (1, 1, '1#1', 7, '1#1#7', 'Бета ДООЕЛ', 'BETA DOOEL', 1)"));
        c.exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev, kod_doks1, kod_doks2) values"
                              " (1, '1200', '2200', 1, 0, 'IF', 'VF')"));

        uiScope = std::make_unique<UiScope>();
        uiScope->dialogs().recordMessages();
        c.exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf) values (1, 1, 'Клиент', 1)"));
        c.exec(QStringLiteral("insert into aktivni (knig, godina, client) values (1, 2025, 1)"));
        c.exec(QStringLiteral("insert into users (knig, user_id, user_ime, f01) values (1, 'op1', 'Оператор', 1)"));

        dm1shell = std::make_unique<shell::Dm1Shell>();
        clientsPart = std::make_unique<shell::Dm1Clients>(*dm1shell);
        dm1shell->openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        dm1shell->Qgod.open();
        dm1shell->reopenOperators(true, QString());
        dm1shell->Qusers.locate(QStringLiteral("user_id"), QStringLiteral("op1"));
        clientsPart->setClientGroups(QString());
        clientsPart->setNamePattern(QString());
        clientsPart->Qclients.setParam(QStringLiteral("knig"), 1);
        clientsPart->Qclients.open();
        clientsPart->Qaktivni.setParam(QStringLiteral("knig"), 1);
        clientsPart->Qaktivni.setParam(QStringLiteral("godina"), Godina);
        clientsPart->Qaktivni.open();
        clients = OptionRow{&clientsPart->Qclients, "clients"};
        aktivni = OptionRow{&clientsPart->Qaktivni, "aktivni"};
        users = OptionRow{&dm1shell->Qusers, "users"};

        dm1ledger = std::make_unique<ledger::Dm1Ledger>(&db());
        dm = std::make_unique<ledger::Dm1Journal>(db(), *dm1shell, *clientsPart, *dm1ledger);
        dm->clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(10, 0)); };
        dm->openJournal();
    }

    void TearDown() override
    {
        dm.reset();
        dm1ledger.reset();
        clientsPart.reset();
        dm1shell.reset();
        uiScope.reset();
    }

    // A voucher of the current subgroup with its header created through the
    // header dataset.
    QString newVoucher(const QString& nnalog)
    {
        return dm->openOrCreateVoucher(nnalog, false);
    }

    // Appends and posts one line.
    void line(const QString& konto, double dolguva, double pobaruva, const QString& opis = QStringLiteral("Опис"),
              int firma = 0)
    {
        auto& q = dm->Qgkniga;
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(konto);
        if (firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
        q.fieldByName(QStringLiteral("opis"))->setAsString(opis);
        q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(Godina, 3, 14));
        if (dolguva)
            q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(dolguva);
        if (pobaruva)
            q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(pobaruva);
        q.post();
    }

    QVariant other(const QString& sql) { return second()->scalar(sql); }
    data::Connection* second()
    {
        if (!m_second)
            m_second = newConnection();
        return m_second.get();
    }
    QVariant scalar(const QString& sql) { return db().scalar(sql); }

    OptionRow clients, aktivni, users;
    // The session-wide whole-document permission.
    void allowWholeDocument() { dm1shell->setWholeDocument(true); }
    // The activity log's rows, "aktivnost|opis", oldest first.
    QStringList loggedRows()
    {
        QStringList rows;
        auto r = db().query(QStringLiteral("select concat(aktivnost,'|',opis) from log_file order by idlog_file"));
        while (r.next())
            rows << r.text(0);
        return rows;
    }
    ScriptedDialogs& dialogs() { return uiScope->dialogs(); }
    // Every message and question shown so far, in order.
    QStringList messages() const { return uiScope->dialogs().texts(); }
    std::unique_ptr<shell::Dm1Shell> dm1shell;
    std::unique_ptr<shell::Dm1Clients> clientsPart;
    std::unique_ptr<ledger::Dm1Ledger> dm1ledger;
    std::unique_ptr<ledger::Dm1Journal> dm;
    std::unique_ptr<UiScope> uiScope;

private:
    std::unique_ptr<data::Connection> m_second;
};

} // namespace kovra::test
