#pragma once
// The sales part of DM1 on the goods fixture's database: a wholesale
// warehouse M1 with the issue kinds the tests pick, the outgoing chain
// opened as the outgoing tab opens it, and headers made the way the tab
// makes them (a new row, then its number).

#include "goods/goods_fixture.h"
#include "sales/dm1_sales.h"

namespace kovra::sales::testing {

class SalesTest : public goods::testing::GoodsTest {
protected:
    static inline const QString M1 = QStringLiteral("M1");

    void SetUp() override
    {
        GoodsTest::SetUp();
        // Issue kinds an installation adds beside the starting ones.
        db().exec(QStringLiteral(
            "insert into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
            " ('is2k', 'Испратница 2', 2, 11, 1, 0, 1), ('povK', 'Поврат кон добавувач', 2, 12, 1, 0, 1),"
            " ('avf', 'Авансна фактура', 2, 13, 0, 0, 0), ('izvoz', 'Извоз', 2, 14, 1, 0, 1)"));
        warehouse(M1);
        db().exec(data::Sql("update mag set znak='M' where mag=?", {M1}));
        kinds(M1, {"isk", "is2k", "povK", "avf", "izvoz"});
        // An operator of the issue desk logged in (the fixtures that need
        // others log them in instead).
        scenario.user(QStringLiteral("iz"), QStringLiteral("Издавач"), {QStringLiteral("f02")});
        db().exec(QStringLiteral("update comp set user_id='iz' where comp_id='ws1'"));
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz})
            q->close();
        GoodsTest::TearDown();
    }
    // The session record announced with the logged-in operator's rights, as
    // the main window announces it: the session every write rule takes.
    void activate()
    {
        (void)shell.activation.reopenDatasets(shell.session());
        shell.activation.runActivationSteps(false);
    }
    // The session's outgoing warehouse and kind, and the chain on them.
    void openKind(const QString& dok, const QString& mag = M1)
    {
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz})
            q->close();
        db().exec(data::Sql("update comp set mag_iz=?, dok_iz=? where comp_id='ws1'", {mag, dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The active clients, whose row tells the session the year's lock.
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        goods.Qmag_iz.open();
        ASSERT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), mag));
        goods.Qdok_iz.open();
        ASSERT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), dok));
        goods.QList_iz.open();
        goods.Qizlez1.open();
    }
    // A new header of the current kind numbered `broj`, left in insert state.
    void newHeader(qint64 broj)
    {
        goods.Qizlez1.append();
        ASSERT_FALSE(goods.Qizlez1.lastOperationAborted());
        header("broj")->setAsLargeInt(broj);
    }
    data::Field* header(const char* name) { return goods.Qizlez1.fieldByName(QLatin1String(name)); }
    QString text(const char* name) { return header(name)->asString(); }

    sales::Dm1Sales sales{test::db(), shell, clients, ledger, goods};
};

} // namespace kovra::sales::testing
