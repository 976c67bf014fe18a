#pragma once
// The retail parts of DM1 and DM6 on the goods fixture's database: the shop
// warehouse P1 (price group 1, kinds "DP" and "dnpr" allowed) as the
// workstation's shop with till 1, the VAT tariffs, a few items with prices,
// and the material-records window built headless with its retail tab.

#include "goods/items/dm1_items.h"
#include "goods/cards/dm6_cards.h"
#include "goods/finance/dm1_matfin.h"
#include "goods/f_vi.h"
#include "goods/goods_fixture.h"
#include "ledger/openitems/dm1_openitems.h"
#include "retail/dm1_retail.h"
#include "retail/dm6_retail.h"
#include "retail/f_vi_retail.h"
#include "sales/dm1_sales.h"
#include "core/settings.h"
#include "support/ui_harness.h"

#include <QTemporaryDir>

#include <memory>

namespace kovra::retail::testing {

class RetailTest : public goods::testing::GoodsTest {
protected:
    static inline const QString P1 = QStringLiteral("P1");

    void SetUp() override
    {
        GoodsTest::SetUp();
        ASSERT_TRUE(fiscalFolder.isValid());
        core::Settings::instance().setValue(QStringLiteral("fiscal.folder"), fiscalFolder.path());
        uiScope = std::make_unique<test::UiScope>();
        uiScope->dialogs().recordMessages();
        db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('dnpr', 'Дневен промет на продавница', 2, 30, 0, 0, 0)"));
        warehouse(P1);
        db().exec(data::Sql("update mag set cgrupa=1, mag_opis='Продавница' where mag=?", {P1}));
        kinds(P1, {"DP", "dnpr"});
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (2, 5), (3, 10)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena0, cena1, cena2,"
                            " cena3, cena4, cena5, vokutija) values"
                            " (?,1,'A1',?,'Леб','бр.',2,40,45,46,47,48,49,0),"
                            " (?,1,'B2',?,'Сок','бр.',1,100,118,119,120,121,122,0),"
                            " (?,1,'K12',?,'Јајца','кут.',2,120,130,131,132,133,134,12)",
                            {Knig, QStringLiteral("1#1#A1"), Knig, QStringLiteral("1#1#B2"), Knig,
                             QStringLiteral("1#1#K12")}));
        scenario.user(QStringLiteral("u1"), QStringLiteral("Касиер"), {QStringLiteral("f02")});
        db().exec(data::Sql("update comp set user_id='u1', prod_mp=?, kasa2=1 where comp_id='ws1'", {P1}));
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The active clients, whose row tells the session the year's lock.
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        vi = std::make_unique<goods::Tf_vi>(shell, clients, ledger, goods, matfin);
        vi->attachItems(items);
        tab = new RetailTab(*vi, retail, dm6, goods, items, shell, clients, ledger, sales);
    }
    // The session record announced with the logged-in operator's rights, as
    // the main window announces it: the session every write rule takes.
    void activate()
    {
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
    }
    void TearDown() override
    {
        for (data::Query* q : {&retail.Qpblok_cs, &retail.Qpblok, &retail.Qdok3, &retail.Qdok3b, &retail.QPdata,
                               &retail.Qmpdok1, &retail.Qdok3Nmax, &retail.Qdnpr, &retail.Qdnprmax})
            q->close();
        vi.reset();
        uiScope.reset();
        core::Settings::instance().setValue(QStringLiteral("fiscal.folder"), QString());
        GoodsTest::TearDown();
    }
    test::ScriptedDialogs& dialogs() { return uiScope->dialogs(); }
    // "Нова F7" makes the next bill current half a second later.
    void awaitNextBill()
    {
        ASSERT_TRUE(test::waitUntil([this] { return !tab->Timer3->isActive(); }));
    }

    ledger::Dm1OpenItems openitems{test::db()};
    goods::Dm1MatFin matfin{test::db(), shell, openitems};
    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    sales::Dm1Sales sales{test::db(), shell, clients, ledger, goods};
    Dm1Retail retail{test::db(), shell, clients, ledger, goods, sales};
    goods::Dm6Cards cards{test::db(), shell};
    Dm6Retail dm6{test::db(), shell, cards};
    QTemporaryDir fiscalFolder;
    std::unique_ptr<test::UiScope> uiScope;
    std::unique_ptr<goods::Tf_vi> vi;
    RetailTab* tab = nullptr;   // owned by vi
};

} // namespace kovra::retail::testing
