#pragma once
// The material-records window built headless with its outgoing tab, on the
// sales fixture's database (warehouse M1 with its issue kinds, partners 56
// and 57, operators u1 and u2, u1 logged in), the chain opened on kind isk
// of M1 as the tab opens it.

#include "goods/items/dm1_items.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "ledger/openitems/dm1_openitems.h"
#include "sales/f_vi_outgoing.h"
#include "sales_fixture.h"
#include "support/ui_harness.h"

#include <memory>

namespace kovra::sales::testing {

class OutgoingTabTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        for (const char* user : {"u1", "u2"})
            scenario.user(QLatin1String(user), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        db().exec(QStringLiteral("update comp set user_id='u1' where comp_id='ws1'"));
        scenario.partner(56, QStringLiteral("Купувач"));
        scenario.partner(57, QStringLiteral("Друг купувач"));
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        tab = new OutgoingTab(*vi, sales, goods, items, shell, clients, ledger);
        openKind(QStringLiteral("isk"));
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageOutgoing);
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz})
            q->close();
        vi.reset();
        uiScope.reset();
        SalesTest::TearDown();
    }
    test::ScriptedDialogs& dialogs() { return uiScope->dialogs(); }
    // The client list on the session's client, as the main window keeps it
    // (read again after a test changed the client's row).
    void openClients()
    {
        clients.Qclients.close();
        clients.Qclients.setParam(QStringLiteral("knig"), Knig);
        clients.Qclients.setParam(QStringLiteral("ifclient"), 1);
        clients.Qclients.setParam(QStringLiteral("grcl2"), QString());
        clients.Qclients.open();
        clients.Qclients.locate(QStringLiteral("client"), Client);
    }

    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<goods::Tf_vi> vi;
    OutgoingTab* tab = nullptr;   // owned by vi
};

} // namespace kovra::sales::testing
