#pragma once
// The journal on the binary's test database: a session record of tenant 1,
// client 1, year 2025, group 1 and subgroup "10"; the client's options, the
// year's lock and the operator's rights as one-row memory tables the tests
// change; a chart, partners, account pairs and the archive register; the
// messages shown (the kit's scripted dialogs, questions answered as each
// test expects them) and the activity-log rows written are recorded.

#include "ledger/journal/dm1_journal.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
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
        wipeTables();
        scenario.tenant(1)
            .client(1, QStringLiteral("Клиент ДООЕЛ"))
            .year(2024, false)
            .year(Godina)
            .chartGroup("000")
            .workstation("ws1", {{"user_id", "op1"}, {"lng", 0}, {"grupa_kn", 1}, {"podgrupa_kn", "10"},
                                 {"grupaf", 1}, {"grupak", "000"}, {"kcg", "1#1#2025"}, {"kcgp", "1#1#2025#10"},
                                 {"kn_kgr", "1#000"}, {"kn_fgr", "1#1"}, {"kn_cli", "1#1"}})
            .voucherSubgroup(1, "10", QStringLiteral("Влезни фактури"))
            .voucherSubgroup(1, "11", QStringLiteral("Излезни фактури"))
            .voucherSubgroup(2, "20", QStringLiteral("Банка"))
            .chart("000", {{"1000", QStringLiteral("Жиро сметка")},
                           {"1200", QStringLiteral("Купувачи во земјата")},
                           {"1300", QStringLiteral("Данок на додадена вредност")},
                           {"2200", QStringLiteral("Добавувачи во земјата")},
                           {"4000", QStringLiteral("Потрошени материјали"), 0, 1},
                           {"4010", QStringLiteral("Услуги")},
                           {"7400", QStringLiteral("Приходи од продажба"), 1, 0}})
            .partner(0, {})
            .partner(5, QStringLiteral("Алфа ДОО"))
            .partner(7, QStringLiteral("Бета ДООЕЛ"))
            .accountPair("1200", "2200", {{"den", 1}, {"kod_doks1", "IF"}, {"kod_doks2", "VF"}})
            .active(1, Godina)
            .user("op1", QStringLiteral("Оператор"), {"f01"});

        uiScope = std::make_unique<UiScope>();
        uiScope->dialogs().recordMessages();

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
        activate();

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

    // The activation: the session the journal's datasets write under, with
    // the operator's rights as the login reads them.
    void activate() { (void)dm1shell->activation.reopenDatasets(dm1shell->session()); }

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

    Scenario scenario{db()};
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
