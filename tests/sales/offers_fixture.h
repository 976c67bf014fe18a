#pragma once
// The offers part of DM1 on the sales fixture's database: the offer kinds the
// tests pick, operators with the goods right, and the offers chain (kinds,
// list, header, lines) opened on the session's kind as the offers tab opens
// it.

#include "goods/document.h"
#include "goods/items/dm1_items.h"
#include "sales/dm1_offers.h"
#include "sales_fixture.h"
#include "support/ui_harness.h"

#include <memory>

namespace kovra::sales::testing {

class OffersFixture : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values ('pon', 'Понуда', 6, 4),"
                                 " ('srvs', 'Сервисен налог', 6, 5), ('pork', 'Порачка купувач', 6, 6)"));
        goods.profSwitches = {true, true};
        offers.useClientsAndItems(clients, items);
    }
    void TearDown() override
    {
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof, &goods.Qparts,
                               &goods.Qmag})
            q->close();
        ui.reset();
        SalesTest::TearDown();
    }
    // Operator `user` with `rights` logged in on the workstation.
    void login(const QString& user, const QStringList& rights)
    {
        scenario.user(user, QStringLiteral("Оператор"), rights);
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {user}));
    }
    QString key(const QString& dok, qint64 broj, const QString& mag = M1) { return goods::dokbroj1(kcg(), mag, dok, broj); }
    // The session's kind and outgoing warehouse, and the chain on them.
    void openChain(const QString& dok)
    {
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof})
            q->close();
        db().exec(data::Sql("update comp set mag_iz=?, dok_prof=? where comp_id='ws1'", {M1, dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        goods.Qmag.close();
        goods.Qmag.open();
        goods.Qmag_iz.open();
        ASSERT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), M1));
        offers.Qdok_prof.open();
        ASSERT_TRUE(offers.Qdok_prof.locate(QStringLiteral("dok"), dok));
        offers.Qprof.open();
        offers.Qprof1.open();
        offers.Qprof2.open();
        ASSERT_TRUE(offers.Qprof2.isActive());
    }
    qint64 headerNumber() { return offers.Qprof1.fieldByName(QStringLiteral("broj"))->asLargeInt(); }
    bool shown(const char* message) { return ui->dialogs().messages().contains(QString::fromUtf8(message)); }

    goods::Dm1Items items{test::db(), shell, clients, ledger, goods};
    sales::Dm1Offers offers{test::db(), shell, goods};
    std::unique_ptr<test::UiScope> ui;
};

} // namespace kovra::sales::testing
