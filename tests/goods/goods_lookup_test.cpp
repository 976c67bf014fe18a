// The program-wide lookups of the goods part: the current item and partner,
// documents brought onto their tab, and where a list's pick goes.

#include "data/memtable.h"
#include "goods_fixture.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

// Replaces the screen with recorders: dialogs go into a list, the "not found" marker into a bool
// and the wanted tab into a number. It seeds item A1 and two warehouses with three kinds each, so
// a lookup can be seen to move from one warehouse or kind to another.
class LookupTest : public GoodsTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the rest writes to its database and hooks into its goods
        // module.
        GoodsTest::SetUp();
        goodsOperator();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        goods.itemNotFoundShown = [this](bool on) { marker = on; };
        goods.pageWanted.subscribe([this](int p) { page = p; });
        item(QStringLiteral("A1"), QStringLiteral("Артикал А"));
        for (const char* mag : {"M1", "M2"}) {
            warehouse(QLatin1String(mag));
            for (const char* dok : {"prd", "isk", "pren"})
                db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                                    {Knig, Client, QLatin1String(mag), QLatin1String(dok),
                                     magdok(QLatin1String(mag), QLatin1String(dok))}));
        }
    }
    void TearDown() override
    {
        // Lines are closed before their header, and the header before its list, the reverse of the
        // way they depend on each other. The dialog recorder is still in place while they close,
        // and the base is torn down last.
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1,
                               &goods.QList_iz, &goods.Qdok_vl, &goods.Qdok_iz, &goods.Qparts})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    void item(const QString& itemno, const QString& name)
    {
        // citemno joins the session's kn_pgr() and the item code with #, so the seeded item
        // carries the key that belongs to this session.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item) values (?,?,?,?,?)",
                            {Knig, 1, itemno, session().kn_pgr() + u'#' + itemno, name}));
    }
    QString partsText(const char* name) { return goods.Qparts.fieldByName(QLatin1String(name))->asString(); }
    QString listKey(const data::Query& list) { return list.fieldByName(QStringLiteral("dokbroj1"))->asString(); }
    // The statement has to hold exactly one placeholder, which takes the key. The tests read row
    // ids back this way instead of assuming their numbers.
    qint64 id(const char* sql, const QString& key) { return db().scalar(data::Sql(sql, {key})).toLongLong(); }
    // Counts all messages since SetUp; the list is not emptied between steps, so tests compare
    // differences or running totals.
    int messages() { return int(ui->dialogs().messages().size()); }

    std::unique_ptr<test::UiScope> ui;
    bool marker = false;
    // -1 means that no tab was asked for; 0 is the incoming tab and 1 the outgoing one.
    int page = -1;
};

// The result has three values: 2 for an empty code, 1 for found and 0 for unknown. With povik 0 or
// -1 an unknown code also gives 1, so such a caller learns of the miss from the marker alone. Only
// povik 1 reports 0, and it shows the message unless an import is running.
TEST_F(LookupTest, ItemLookupReportsFoundUnknownAndEmpty)
{
    struct Case {
        const char* code;
        int povik;
        bool importing;
        int result;
        bool marker;
        bool message;
    };
    const Case cases[] = {
        {"", 1, false, 2, false, false},     // empty: at once, marker hidden
        {"A1", 1, false, 1, false, false},   // found
        {"ZZ", 0, false, 1, true, false},    // unknown, povik 0: "found" all the same
        {"ZZ", -1, false, 1, true, false},
        {"ZZ", 1, false, 0, true, true},     // unknown: the message
        {"ZZ", 1, true, 0, true, false},     // ... not while importing
    };
    for (const Case& c : cases) {
        // Switched on before each call, so the rows that expect false prove that the lookup itself
        // hides the marker.
        marker = true;
        goods.flagimport = c.importing;
        const int before = messages();
        EXPECT_EQ(goods.postaviItemno(QString::fromLatin1(c.code), c.povik), c.result) << c.code << c.povik;
        EXPECT_EQ(marker, c.marker) << c.code << c.povik;
        EXPECT_EQ(messages() - before, c.message ? 1 : 0) << c.code << c.povik;
    }
    EXPECT_EQ(ui->dialogs().messages().first(), QStringLiteral("Таков артикал не постои ZZ"));
}

TEST_F(LookupTest, CurrentItemIsNotReadAgainButTheListPickIs)
{
    goods.postaviPart(QStringLiteral("A1"));
    ASSERT_EQ(partsText("opis_item"), QStringLiteral("Артикал А"));
    // Changes the name behind the back of the open dataset. The old name afterwards shows that
    // postaviPart kept its row; the new one shows that set_itemno read the row again.
    db().exec(data::Sql("update parts set opis_item=? where itemno=?", {QStringLiteral("Ново"), QStringLiteral("A1")}));
    goods.postaviPart(QStringLiteral("A1"));
    EXPECT_EQ(partsText("opis_item"), QStringLiteral("Артикал А"));
    // An empty code leaves the current item as it is.
    goods.postaviPart(QString());
    EXPECT_EQ(partsText("itemno"), QStringLiteral("A1"));

    goods.set_itemno(QStringLiteral("A1"));
    EXPECT_EQ(partsText("opis_item"), QStringLiteral("Ново"));
    EXPECT_EQ(ui->effects().clipboard, QStringLiteral("A1"));
    // An unknown pick must leave nothing of the previous item behind, neither in Qparts nor on the
    // clipboard.
    goods.set_itemno(QStringLiteral("ZZ"));
    EXPECT_TRUE(goods.Qparts.isEmpty());
    EXPECT_EQ(ui->effects().clipboard, QString());
}

// The item is unknown in all three calls. Basis -1 stays silent, basis 2 gives the message, and
// basis 2 with a blank warehouse stops before the item is looked up, so the total remains at one.
TEST_F(LookupTest, PurchasePriceOfAnUnknownItemSaysSoOnlyForAFixedBasis)
{
    goods.nab_cena(-1, QStringLiteral("M1"), QStringLiteral("ZZ"), QStringLiteral("####"), QDate(2025, 3, 1), 1, 10000000);
    EXPECT_EQ(messages(), 0);
    goods.nab_cena(2, QStringLiteral("M1"), QStringLiteral("ZZ"), QStringLiteral("####"), QDate(2025, 3, 1), 1, 10000000);
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Таков артикал не постои ZZ")});
    goods.nab_cena(2, QStringLiteral(" "), QStringLiteral("ZZ"), QStringLiteral("####"), QDate(2025, 3, 1), 1, 10000000);
    EXPECT_EQ(messages(), 1) << "no warehouse: nothing is looked up";
}

TEST_F(LookupTest, DocumentByKeyOnlyOfTheSessionClientAndYear)
{
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "5"}});
    document(QStringLiteral("M2"), QStringLiteral("prd"), 2, QDate(2025, 3, 2), {{QStringLiteral("A1"), "5"}});
    document(QStringLiteral("M2"), QStringLiteral("isk"), 1, QDate(2025, 3, 3), {{QStringLiteral("A1"), "1"}});
    // Last year's receipt: its own key, its own year.
    data::Session previous = session();
    // The change of year on the copied session goes into kcg(), and through it into the document
    // key. The seeded row then gets godina 2024 too, so key and row agree on the year.
    previous.godina = 2024;
    const QString lastYear = dokbroj1(previous.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 7);
    document(QStringLiteral("M1"), QStringLiteral("prd"), 7, QDate(2024, 5, 1), {}, {}, previous.kcg());
    db().exec(data::Sql("update dok1 set godina=2024 where dokbroj1=?", {lastYear}));
    activate();

    struct Case {
        QString key;
        int page;
        const char* mag;
    };
    // The order of the rows matters. The first three move from M2 incoming to M2 outgoing and back
    // to M1 incoming, so each has to change the tab or the warehouse. The last three must change
    // nothing, and the check after the loop relies on the M1 receipt being the last one found.
    const Case cases[] = {
        {dokbroj1(kcg(), QStringLiteral("M2"), QStringLiteral("prd"), 2), 0, "M2"},
        {dokbroj1(kcg(), QStringLiteral("M2"), QStringLiteral("isk"), 1), 1, "M2"},
        {dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1), 0, "M1"},
        {lastYear, -1, nullptr},
        {QString(), -1, nullptr},
        {QStringLiteral("no such key"), -1, nullptr},
    };
    for (const Case& c : cases) {
        // Reset for each key, otherwise the tab asked for by the previous row would pass for an
        // answer.
        page = -1;
        goods.lociraj_dokument(c.key);
        EXPECT_EQ(page, c.page) << c.key.toStdString();
        if (c.page < 0)
            continue;
        const data::Query& list = c.page == 0 ? goods.QList_vl : goods.QList_iz;
        const data::Query& warehouses = c.page == 0 ? goods.QMag_vl : goods.Qmag_iz;
        EXPECT_EQ(listKey(list), c.key);
        EXPECT_EQ(warehouses.fieldByName(QStringLiteral("mag"))->asString(), QLatin1String(c.mag));
    }
    // the previous-year key left the incoming list on the last document shown
    EXPECT_EQ(listKey(goods.QList_vl), dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1));
}

TEST_F(LookupTest, DocumentAndLineFromListCoordinatesAndStockCardRows)
{
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1),
             {{QStringLiteral("A1"), "5"}, {QStringLiteral("A1"), "6"}});
    document(QStringLiteral("M1"), QStringLiteral("pren"), 1, QDate(2025, 3, 2),
             {{QStringLiteral("A1"), "2"}, {QStringLiteral("A1"), "3"}}, QStringLiteral("M2"));
    activate();
    // Both documents have number 1 in M1, so only the kind tells their keys apart.
    const QString receipt = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    const QString transfer = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("pren"), 1);
    const qint64 transferId = id("select iddok1 from dok1 where dokbroj1=?", transfer);
    // The second line is chosen on purpose: a freshly opened lines dataset stands on its first
    // row, so reaching this one proves that the line was located.
    const qint64 secondLine = id("select max(iddok2) from dok2 where dokbroj1=?", transfer);

    // Class 2 leads to the outgoing tab. Class 3, tried below with otherwise similar arguments,
    // has no tab here and must not ask for a page.
    goods.postavi_dokument(2, QStringLiteral("M1"), QStringLiteral("pren"), transferId, secondLine);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(listKey(goods.QList_iz), transfer);
    EXPECT_EQ(goods.Qizlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt(), secondLine);
    page = -1;
    goods.postavi_dokument(3, QStringLiteral("M1"), QStringLiteral("prd"), 1, 0);
    EXPECT_EQ(page, -1) << "a class without a tab here";

    // A stock card row: the receiving side of a transfer is found in the
    // issuing warehouse, where its document lives.
    data::MemTable card;
    for (const char* f : {"mag", "mag2", "dok"})
        card.addFieldDef(QLatin1String(f), data::FieldType::String, 10);
    for (const char* f : {"vid", "iddok1", "iddok2"})
        card.addFieldDef(QLatin1String(f), data::FieldType::Integer);
    card.addFieldDef(QStringLiteral("vlez"), data::FieldType::Currency);
    card.createTable();
    // Keeps the card at a single row: the old one is removed, and the new one is posted before
    // najdi_dokument reads it as the current record.
    auto row = [&card](int vid, const char* mag, const char* mag2, const char* vlez, const char* dok, qint64 iddok1,
                       qint64 iddok2) {
        card.emptyTable();
        card.append();
        card.fieldByName(QStringLiteral("vid"))->setAsInteger(vid);
        card.fieldByName(QStringLiteral("mag"))->setAsString(QLatin1String(mag));
        card.fieldByName(QStringLiteral("mag2"))->setAsString(QLatin1String(mag2));
        card.fieldByName(QStringLiteral("vlez"))->setAsCurrency(core::Currency::fromString(QLatin1String(vlez)));
        card.fieldByName(QStringLiteral("dok"))->setAsString(QLatin1String(dok));
        card.fieldByName(QStringLiteral("iddok1"))->setValue(iddok1);
        card.fieldByName(QStringLiteral("iddok2"))->setValue(iddok2);
        card.post();
    };
    // Puts the outgoing tab on the wrong warehouse first. The card row names M2 as mag and M1 as
    // mag2, with 3 received, so the search has to follow mag2 and move the tab to M1.
    goods.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M2"));
    row(2, "M2", "M1", "3", "pren", transferId, secondLine);
    goods.najdi_dokument(card);
    EXPECT_EQ(goods.Qmag_iz.fieldByName(QStringLiteral("mag"))->asString(), QStringLiteral("M1"));
    EXPECT_EQ(listKey(goods.QList_iz), transfer);

    const qint64 receiptId = id("select iddok1 from dok1 where dokbroj1=?", receipt);
    const qint64 firstLine = id("select min(iddok2) from dok2 where dokbroj1=?", receipt);
    // An ordinary receipt has no second warehouse; its own mag and the incoming tab apply.
    row(1, "M1", "", "5", "prd", receiptId, firstLine);
    goods.najdi_dokument(card);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(listKey(goods.QList_vl), receipt);
    EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt(), firstLine);
}

TEST_F(LookupTest, PickedPartnerGoesWhereTheSearchCameFrom)
{
    scenario.partner(55, QStringLiteral("Купувач"));
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {});
    activate();
    goods.lociraj_dokument(dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1));
    ASSERT_FALSE(goods.Qvlez1.isEmpty());
    int otherRoute = 0;
    // The edit guard refuses an incoming document while this switch is off, and the route below
    // edits the header.
    goods.vlezSwitches.mozePromeni = true;
    // The route takes the partner from the ledger and gets no argument, so partnerPicked has to
    // make the picked partner current before it calls the route.
    goods.pickRoutes.partner[1] = [this] {
        goods.Qvlez1.edit();
        goods.Qvlez1.fieldByName(QStringLiteral("firma"))->setAsInteger(ledger.currentFirma());
        goods.Qvlez1.post();
    };
    goods.pickRoutes.partner[61] = [&otherRoute] { ++otherRoute; };
    auto firma = [this] { return goods.Qvlez1.fieldByName(QStringLiteral("firma"))->asInteger(); };

    // kadebaraj selects the route by its number. With 61 only the counter moves and the header
    // keeps firma 0, yet the ledger already stands on 55.
    goods.kadebaraj = 61;
    goods.partnerPicked(55);
    EXPECT_EQ(otherRoute, 1);
    EXPECT_EQ(firma(), 0);
    EXPECT_EQ(ledger.currentFirma(), 55);
    goods.kadebaraj = 1;
    goods.partnerPicked(99);   // not a partner: no action
    EXPECT_EQ(firma(), 0);
    goods.partnerPicked(55);
    EXPECT_EQ(firma(), 55);
    // Both picks of 55 raise the rate, the one through route 61 and the one through route 1,
    // giving 2; the pick of 99 adds nothing.
    EXPECT_EQ(db().scalar(data::Sql("select searchrate from firmi where firma=?", {55})).toInt(), 2);
    goods.postavi_firma(0);
    EXPECT_TRUE(ledger.Qfirmi.isEmpty());
}

} // namespace
} // namespace kovra::goods::testing
