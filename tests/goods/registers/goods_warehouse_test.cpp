/*
 * Exercises the warehouse register through its datasets and methods, without opening a window. The
 * fixture sets the owner mark that the warehouse window would set, since changes are refused
 * without it. Tests then add warehouses, refresh Qmag to load them, call the goods module and read
 * mag and mag_dok back. Most calls depend on two pieces of shared state: the row on which Qmag
 * stands and the selected document class.
 */
#include "goods/registers/warehouses.h"
#include "goods/goods_fixture.h"

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

class WarehouseTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        // This must hold before any change: with another owner the module refuses to add kinds or
        // warehouses and gives no message.
        clients.kadesum = WarehouseFormOwner;
        goods.Qmag.open();
        // Class 1 is the incoming one; tests that need another class switch it themselves.
        goods.postavigrupa(1);
    }
    QStringList kindsOf(const QString& mag)
    {
        QStringList kinds;
        auto rs = db().query(data::Sql("select dok from mag_dok where mag=? order by dok", {mag}));
        while (rs.next())
            kinds << rs.text(0);
        return kinds;
    }
    // A failed assertion ends only this helper, not the test that called it.
    void locateWarehouse(const QString& mag) { ASSERT_TRUE(goods.Qmag.locate(QStringLiteral("mag"), mag)); }
};

TEST_F(WarehouseTest, TypedCodeIsStoredAsItsSearchKeyWithItsPriceBasis)
{
    // The code's first letter after conversion decides the rest. "м1 " becomes M1 with vid M,
    // cgrupa -1 and soddv 0; "п2" becomes P2 with vid P, cgrupa 1 and soddv 1.
    struct Case {
        QString typed;
        const char* mag;
        int cgrupa;
        int soddv;
    } cases[] = {{QStringLiteral("м1 "), "M1", -1, 0}, {QStringLiteral("п2"), "P2", 1, 1}};
    for (const Case& k : cases) {
        goods.Qmag.append();
        goods.Qmag.fieldByName("mag")->setAsString(k.typed);
        goods.Qmag.fieldByName("edin")->setAsString(QStringLiteral("кг"));
        goods.Qmag.post();
        // The lookup uses the converted code, so it finds a row only if the typed Cyrillic was
        // stored in Latin letters.
        auto rs = db().query(data::Sql("select cmag, vid, cgrupa, soddv, edin from mag where mag=?", {QLatin1String(k.mag)}));
        ASSERT_TRUE(rs.next()) << k.mag;
        EXPECT_EQ(rs.text(0), QStringLiteral("1#1#") + QLatin1String(k.mag));
        EXPECT_EQ(rs.text(1), QString(QLatin1Char(k.mag[0])));
        EXPECT_EQ(rs.value(2).toInt(), k.cgrupa);
        EXPECT_EQ(rs.value(3).toInt(), k.soddv);
        EXPECT_EQ(rs.text(4), QStringLiteral("KG"));
    }
}

TEST_F(WarehouseTest, RecommendedKindsByTheWarehouseLetter)
{
    // M and P each have their own set of recommended kinds. K has none, so K1 must stay empty and
    // not receive a default set.
    for (const char* mag : {"M1", "P2", "K1"})
        warehouse(QLatin1String(mag));
    goods.Qmag.refresh();
    goods.activateRecommended();
    EXPECT_EQ(kindsOf(QStringLiteral("M1")), (QStringList{"isk", "prd", "pri"}));
    EXPECT_EQ(kindsOf(QStringLiteral("P2")), (QStringList{"DP", "krcen", "prd"}));
    EXPECT_TRUE(kindsOf(QStringLiteral("K1")).isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(magdok,':',f1,f2,f3,f4,f5) from mag_dok where mag='P2' and dok='prd'"))
                  .toString(),
              QStringLiteral("P2#prd:11111"));
}

TEST_F(WarehouseTest, KindIsAddedOnceWhateverClassIsSelected)
{
    warehouse(QStringLiteral("P1"));
    goods.Qmag.refresh();
    locateWarehouse(QStringLiteral("P1"));
    // The result tells whether a row was added: true the first time, false when the warehouse
    // already has the kind.
    EXPECT_TRUE(goods.addKind(QStringLiteral("isk")));   // an issue kind while "Влез" is selected
    EXPECT_FALSE(goods.addKind(QStringLiteral("isk")));
    EXPECT_TRUE(goods.addKind(QStringLiteral("kusok")));
    EXPECT_EQ(kindsOf(QStringLiteral("P1")), (QStringList{"isk", "kusok"}));
    // This kind gets none of the nine flags, unlike prd in P2, which gets f1 to f5.
    EXPECT_EQ(count("select f1+f2+f3+f4+f5+f6+f7+f8+f9 from mag_dok where dok='kusok'"), 0);

    // A transfer kind from the class list shows its second warehouse.
    goods.postavigrupa(2);
    // Qdok lists the kinds of the selected class, so class 2 has to be set before pren can be
    // located. The add then takes the kind on which Qdok stands.
    ASSERT_TRUE(goods.Qdok.locate(QStringLiteral("dok"), QStringLiteral("pren")));
    goods.addKindFromClassList();
    EXPECT_EQ(count("select f7 from mag_dok where dok='pren'"), 1);
}

TEST_F(WarehouseTest, GuardsRefuseSilentlyOutsideTheWarehouseForm)
{
    warehouse(QStringLiteral("M1"));
    goods.Qmag.refresh();
    struct Case {
        const char* name;
        int kadesum;
        bool live;
        bool viewOnly;
    } cases[] = {{"another owner", 1, true, false}, {"backup server", 8, false, false}, {"view only", 8, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clients.kadesum = k.kadesum;
        // The lambda copies k, so the function left in the shell does not refer to this test's
        // local array.
        shell.liveServer = [k] { return k.live; };
        shell.samodagleda = k.viewOnly;
        activate();
        goods.addStarterWarehouses();
        // The count stays at 1, the M1 inserted above: no starter warehouse was added.
        EXPECT_EQ(count("select count(*) from mag"), 1);
        locateWarehouse(QStringLiteral("M1"));
        EXPECT_FALSE(goods.addKind(QStringLiteral("prd")));
        goods.Qmag.remove();
        EXPECT_TRUE(goods.Qmag.lastOperationAborted());
        EXPECT_EQ(count("select count(*) from mag_dok"), 0);
    }
    clients.kadesum = WarehouseFormOwner;
    shell.liveServer = [] { return true; };
    shell.samodagleda = false;
    activate();
    goods.addStarterWarehouses();
    // With the conditions restored, the call adds only what is missing: M1 exists, P1 is new,
    // which makes 2.
    EXPECT_EQ(count("select count(*) from mag"), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select mag_opis from mag where mag='P1'")).toString(), QStringLiteral("Продавница P1"));

    // The list of every warehouse never deletes one.
    goods.Qmag6.setParam(QStringLiteral("knig"), Knig);
    goods.Qmag6.setParam(QStringLiteral("client"), Client);
    goods.Qmag6.open();
    goods.Qmag6.remove();
    EXPECT_EQ(count("select count(*) from mag"), 2);
}

TEST_F(WarehouseTest, DuplicatesOfOlderDataAreRemovedOncePerWarehouse)
{
    warehouse(QStringLiteral("M1"));
    // The rows are written by SQL because addKind() would refuse the repeats. Six rows of three
    // kinds must shrink to three.
    for (const char* dok : {"prd", "prd", "prd", "uvoz", "isk", "isk"})
        db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (1, 1, 'M1', ?, ?)",
                            {QLatin1String(dok), QStringLiteral("M1#") + QLatin1String(dok)}));
    goods.Qmag.refresh();
    goods.removeDuplicateKinds();
    // kindsOf() does not merge equal kinds, so a leftover repeat would show. The repeated isk
    // belongs to the issue class and must go too, although class 1 is selected.
    EXPECT_EQ(kindsOf(QStringLiteral("M1")), (QStringList{"isk", "prd", "uvoz"}));
    EXPECT_EQ(goods.selectedClass(), 1);
}

TEST_F(WarehouseTest, ActiveColumnFlipsAndPicksGoIntoTheSessionRecord)
{
    warehouse(QStringLiteral("M1"));
    goods.Qmag.refresh();
    // The warehouse starts active, so the first flip gives 0 and the second 1.
    goods.flipActive();
    EXPECT_EQ(count("select activ from mag where mag='M1'"), 0);
    goods.flipActive();
    EXPECT_EQ(count("select activ from mag where mag='M1'"), 1);

    goods.Qmag.first();
    goods.addKind(QStringLiteral("prd"));
    // Refreshing the lists also writes the picks to the session record: the incoming warehouse M1
    // and its only kind, prd.
    goods.refreshLists();
    EXPECT_EQ(shell.Qcomp.fieldByName("mag_vl")->asString(), QStringLiteral("M1"));
    EXPECT_EQ(shell.Qcomp.fieldByName("dok_vl")->asString(), QStringLiteral("prd"));
    // No issue kind in M1: the outgoing kind is the placeholder.
    EXPECT_EQ(shell.Qcomp.fieldByName("dok_iz")->asString(), QStringLiteral("zzz"));
}

} // namespace
