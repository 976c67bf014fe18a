/*
 * Rebuilds the database rows before each test and opens the modules on them, so a test starts with
 * the payment lists already loaded. SetUp seeds the tables first, then opens the session, places
 * the client cursor and opens the lists last. The helpers write through the datasets of `money` as
 * an operator's edits would, while `count` goes straight to the database to see what was really
 * stored.
 */
#pragma once
// The payment lists on the test database: tenant 1001, client 7 (partner
// group 1, chart group 1) in 2024, an operator with the treasury and ledger
// rights on workstation "TRISWS", DM1's shell, client, ledger and open-items
// parts, payroll's and money's parts of DM2.

#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "money/dm2_money.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {

class PaymentListsTest : public ::testing::Test {
protected:
    static constexpr int Knig = 1001;
    static constexpr int Client = 7;
    static constexpr int Godina = 2024;

    data::Connection& db() { return test::db(); }

    void SetUp() override
    {
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Клиент"), clientColumns())
            .active(Client, Godina - 1)
            .active(Client, Godina)
            .user(QStringLiteral("op1"), QStringLiteral("Трезор"), {"f09", "f01"})
            .workstation(QStringLiteral("TRISWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                    {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        // A fixed clock keeps whatever reads it on 15 March 2024, inside Godina, on whatever day
        // the tests run.
        shell.clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("TRISWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), Client);
        payroll.materialStatus = [this](const QString& s) { status << s; };
        money.openLists();
    }
    void TearDown() override
    {
        // Drops unposted edits, orders before their lists. A dataset that is not open is skipped.
        for (data::Query* q : {&money.Qtris_trans2, &money.Qtris_trans1})
            if (q->isActive())
                q->cancelUpdates();
    }
    // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
    virtual QVariantMap clientColumns() const { return {}; }

    int count(const QString& sql) { return db().scalar(sql).toInt(); }
    data::Field* list(const char* f) { return money.Qtris_trans1.fieldByName(QLatin1String(f)); }
    data::Field* order(const char* f) { return money.Qtris_trans2.fieldByName(QLatin1String(f)); }

    // A payer account, current.
    void ensurePayer(const QString& podsmetka)
    {
        money.Qtris_podsm.append();
        money.Qtris_podsm.fieldByName(QStringLiteral("podsmetka"))->setAsString(podsmetka);
        money.Qtris_podsm.post();
    }
    void setCycle(int cikl)
    {
        money.Qtris_trans1.edit();
        list("cikl")->setAsInteger(cikl);
        money.Qtris_trans1.post();
    }
    // A list of the day with cycle `cikl`, saved.
    void newList(QDate day, int cikl = 1) { money.newList(day, {cikl, {}, false}); }
    // An order of `obrazec` and `iznos`, posted.
    void addOrder(const QString& obrazec, qint64 iznos)
    {
        // A refused append ends only this helper: ASSERT returns from addOrder, and the calling
        // test runs on.
        data::Dataset& o = money.Qtris_trans2;
        o.append();
        ASSERT_FALSE(o.lastOperationAborted());
        order("obrazec")->setAsString(obrazec);
        order("iznos")->setAsCurrency(core::Currency::fromUnits(iznos));
        o.post();
    }

    // The order of these members matters: each one takes references to those above it, so `money`
    // has to stay below the other four.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    payroll::Dm2Payroll payroll{test::db(), shell, clients};
    money::Dm2Money money{test::db(), shell, clients, ledger, payroll};
    QStringList status;
};

} // namespace kovra::test
