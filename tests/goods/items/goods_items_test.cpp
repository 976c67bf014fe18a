// The item register and DM1's item part: the shared item search, the code
// rules, the guards and the writes that take a code or remove an item.

#include "goods/items/dm1_items.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

// Builds a small item catalogue in the database and runs the item register against it. SetUp first
// ties the workstation to its user, then seeds three items with sizes, barcodes, OEM numbers and
// one receipt carrying a serial number. Tests call into items and judge it by result code, by the
// item left current in goods.Qparts, and by counts read straight from the tables. Searches and
// openItem move that current item, while edits, deletes and pick counts act on it. Several
// expected counts rest on the seeded rows, so a row added to SetUp can shift them.
class ItemsTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        // Messages are recorded so that a test can read the last text with messages().last() after
        // a refusal.
        ui->dialogs().recordMessages();
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        // The workstation row must name its user before openQcomp and activate() run below,
        // because the session takes its operator and rights from these rows.
        db().exec(data::Sql("update comp set user_id='u1', prod_mp='P1' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The callback keeps just the latest status text. Tests that expect a second refusal clear
        // status in between, so that an old text cannot satisfy the check.
        items.itemStatus = [this](const QString& t) { status = t; };
        // This is the one product group in the table. After refreshGroups() it is the group in
        // which new codes are created, hence cgrp 1#1#000 in CodeRules.
        db().exec(data::Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (1,1,'000','Општа','1#1#000')"));

        // A1 and B2 share the word М8, so that word alone finds two items. A1 has no price in
        // cena2 and B2 has 12, which lets price group 2 tell them apart. C3 is inactive and
        // carries a Latin description.
        item("A1", "Болт М8", {{"barkod", "5310001"}, {"cena2", 0}});
        item("B2", "Навртка М8", {{"vidsize", "S1"}, {"cena2", 12}});
        item("C3", "Шраф", {{"descr_item", "screw"}, {"activ", 0}});
        // The positions 16 and 17 stand on both sides of a limit: a barcode with size L reports
        // index 16, while one with X17 reports its size but index 0.
        const std::pair<const char*, int> sizes[] = {{"M", 2}, {"L", 16}, {"X17", 17}};
        for (const auto& [isize, red] : sizes)
            db().exec(data::Sql("insert into sizes2 (vidsize, isize, red) values ('S1',?,?)", {QLatin1String(isize), red}));
        db().exec(data::Sql("insert into sizes1 (vidsize, descr) values ('S1','Облека')"));
        barcode("B2", "01", "M", "777002");
        barcode("B2", "01", "L", "777016");
        barcode("B2", "02", "X17", "777017");
        // OE1 belongs to one item and leads straight to it. OE2 belongs to both, so searching it
        // has to offer a list.
        oem("A1", "OE1");
        oem("A1", "OE2");
        oem("B2", "OE2");
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                            " values (1,1,2025,'1#1#2025','M1','prd',1,'1#1#2025#M1#prd#1','2025-03-01')"));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno)"
                            " values ('1#1#2025#M1#prd#1',1,1,2025,'M1','prd','B2','1#1#B2')"));
        // The serial number row needs the key of the document line just inserted. Taking the
        // maximum works because that line is the newest one in the table.
        const int iddok2 = db().scalar(QStringLiteral("select max(iddok2) from dok2")).toInt();
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, csbroj, citemno, sbv, kolvl)"
                            " values ('1#1#2025#M1#prd#1',?,'SN100','1#1#SN100','1#1#B2',1,1)",
                            {iddok2}));
    }
    void TearDown() override
    {
        // These queries belong to objects that live until the fixture is destroyed, which is after
        // TearDown. They are closed here so that none is still open when the base class takes its
        // part down.
        for (data::Query* q : {&items.Qnajpart, &items.Qoemdrugi, &items.Qbaraj_sb, &items.Qoem, &items.Qbarcod_cs,
                               &items.Qsupply, &items.Qparts_gr, &items.Qgrupaproizv, &goods.Qparts})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // Inserts an item from default columns, with the entries of more laid over them. A key that is
    // already there is replaced, and a new key adds a column to the insert.
    void item(const char* itemno, const char* name, const QVariantMap& more = {})
    {
        const QString code = QString::fromUtf8(itemno);
        const QString opis = QString::fromUtf8(name);
        QVariantMap row{{"knig", Knig},
                        {"grupap", 1},
                        {"kn_pgr", "1#1"},
                        {"itemno", code},
                        {"citemno", "1#1#" + code},
                        {"opis_item", opis},
                        {"grp", "000"},
                        {"cgrp", "1#1#000"},
                        {"numitem", numitemOf(code)}};
        for (auto it = more.begin(); it != more.end(); ++it)
            row.insert(it.key(), it.value());
        // The search text is computed after the merge so that a description passed in more gets
        // into it. For C3 this puts SCREW among the searchable words.
        row.insert("zbirno", zbirnoOf(opis, code, row.value("descr_item").toString(), QString()));
        QStringList cols, marks;
        QVariantList values;
        // Names, marks and values are gathered in one pass over the map, so the position of each
        // value matches its column. Only the column names go into the SQL text; the values are
        // bound.
        for (auto it = row.begin(); it != row.end(); ++it) {
            cols << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        db().exec(data::Sql(QStringLiteral("insert into parts (%1) values (%2)").arg(cols.join(','), marks.join(',')),
                            values));
    }
    void barcode(const char* itemno, const char* icolor, const char* isize, const char* code)
    {
        db().exec(data::Sql("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod) values (?,?,?,'1#1',?)",
                            {QStringLiteral("1#1#") + QLatin1String(itemno), QLatin1String(icolor),
                             QLatin1String(isize), QLatin1String(code)}));
    }
    // The number is stored exactly as given, without the conversion to search-key form that a row
    // posted through Qoem gets.
    void oem(const char* itemno, const char* number)
    {
        db().exec(data::Sql("insert into oem (knig, kn_pgr, itemno, citemno, oem, coem) values (1,'1#1',?,?,?,?)",
                            {QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QLatin1String(number), QStringLiteral("1#1#") + QLatin1String(number)}));
    }
    // Gives an empty string both for a closed query and for one without rows, so an expected ""
    // means that no item is current.
    QString currentItem()
    {
        const data::Query& q = goods.Qparts;
        return q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("itemno"))->asString() : QString();
    }
    QStringList listed(const data::Query& q)
    {
        // The codes are read by row number and sorted, so a test compares which items were offered
        // and not the order in which the search listed them.
        QStringList codes;
        const int f = q.fieldByName(QStringLiteral("itemno"))->index();
        for (int r = 0; r < q.rowCount(); ++r)
            codes << q.valueAt(r, f).toString();
        codes.sort();
        return codes;
    }
    int rate(const char* itemno)
    {
        // Reads the counter from the table and not from Qparts, so it shows what was really
        // stored.
        return db().scalar(data::Sql("select searchrate from parts where itemno=?", {QLatin1String(itemno)})).toInt();
    }
    // The operator's rights changed and the session activated again.
    void withRights(const QStringList& rights)
    {
        // Only f02 is cleared here, for every user; the listed columns are then set to 1. An empty
        // list therefore leaves the operator without f02.
        db().exec(data::Sql("update users set f02=0"));
        for (const QString& r : rights)
            db().exec(data::Sql(QStringLiteral("update users set %1=1").arg(r)));
        // The change in the users table takes effect for the guards only once the session is
        // activated again.
        activate();
    }

    // The references passed here are members of the base fixture, which C++ constructs before the
    // members of this class.
    Dm1Items items{db(), shell, clients, ledger, goods};
    std::unique_ptr<test::UiScope> ui;
    QString status;
};

// Walks barajPart through its result codes. A code from 1 to 8 tells which kind of search hit, and
// 0 means that nothing was found or nothing was typed.
TEST_F(ItemsTest, SearchStepsGiveTheirResultCodes)
{
    struct Case {
        const char* what;
        const char* typed;
        int colorsize;
        int ima_sb;
        int result;
        const char* current;   // the item left in Qparts ("-" untouched)
        QStringList listed;    // the candidate list of results 3 and 6
        const char* color = "";
        const char* size = "";
        int idx = 0;
    };
    // Exact codes and OEM numbers are matched as typed: "a1" misses the code and "oe1" finds
    // nothing. Words are first turned into Latin capitals, so "a1" is still found inside BOLT
    // M8#A1##, and "СЦРЕW" becomes SCREW, which fails only because C3 is inactive. Serial numbers
    // are tried when ima_sb is 1, and there lower case does match.
    const Case cases[] = {
        {"blanks only", "   ", 0, 0, 0, "-", {}},
        {"exact code", "A1", 0, 0, 1, "A1", {}},
        {"code in lower case is no exact hit, its word is", "a1", 0, 0, 5, "A1", {}},
        {"item barcode", "5310001", 0, 0, 2, "A1", {}},
        {"colour/size barcode, no colour records", "777002", 0, 0, 7, "B2", {}},
        {"colour/size barcode with its size column", "777016", 1, 0, 8, "B2", {}, "01", "L", 16},
        {"size at position 17", "777017", 1, 0, 8, "B2", {}, "02", "X17", 0},
        {"serial number without serial records", "SN100", 0, 0, 0, "", {}},
        {"serial number", "sn100", 0, 1, 4, "B2", {}},
        {"one OEM number", "OE1", 0, 0, 5, "A1", {}},
        {"OEM number of two items", "OE2", 0, 0, 6, "-", {"A1", "B2"}},
        {"OEM number in lower case", "oe1", 0, 0, 0, "", {}},
        {"one word, several items", "М8", 0, 0, 3, "-", {"A1", "B2"}},
        {"two words, one item", "навртка м8", 0, 0, 5, "B2", {}},
        {"two blanks add a word every item has", "навртка  м8", 0, 0, 5, "B2", {}},
        {"an inactive item's word, activity 1", "СЦРЕW", 0, 0, 0, "", {}},
        {"nothing", "ЖЖЖ", 0, 0, 0, "", {}},
    };
    for (const Case& c : cases) {
        clientFlags(c.colorsize, c.ima_sb);
        // C3 is opened before each search as a marker. If it is still current afterwards the
        // search left Qparts alone; an empty result shows that the search replaced it.
        items.openItem(QStringLiteral("C3"));
        // Values left from an earlier search must not survive, so colour and index are filled with
        // wrong ones first. The size needs no such filling: after the barcode cases it still holds
        // L or X17 from the case before.
        items.nicolor = QStringLiteral("stale");
        items.nidx = 9;
        const int result = items.barajPart(QStringLiteral("M1"), QString::fromUtf8(c.typed), 1, QString());
        EXPECT_EQ(result, c.result) << c.what;
        if (QLatin1String(c.current) != QLatin1String("-")) {
            EXPECT_EQ(currentItem(), QLatin1String(c.current)) << c.what;
        } else if (c.result == 0) {
            // Blank input returns before touching the current item, unlike a search that runs and
            // finds nothing, which leaves Qparts empty.
            EXPECT_EQ(currentItem(), QStringLiteral("C3")) << c.what;
        }
        if (c.result == 3) {
            EXPECT_EQ(listed(items.Qnajpart), c.listed) << c.what;
        }
        if (c.result == 6) {
            EXPECT_EQ(listed(items.Qoemdrugi), c.listed) << c.what;
        }
        EXPECT_EQ(items.nicolor, QLatin1String(c.color)) << c.what;
        EXPECT_EQ(items.nisize, QLatin1String(c.size)) << c.what;
        EXPECT_EQ(items.nidx, c.idx) << c.what;
    }
}

TEST_F(ItemsTest, SerialSearchShowsATransferLeavingAndArrivingInByTheItemsCount)
{
    // SN100 came into M1 (five units on the piece) and is transferred to M2.
    db().exec(data::Sql("update sbroevi set kolvl=5"));
    // A single transfer document names both warehouses, mag as the source and mag2 as the
    // destination.
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, mag2, dok, broj, dokbroj1, data)"
                        " values (1,1,2025,'1#1#2025','M1','M2','pren',1,'1#1#2025#M1#pren#1','2025-03-05')"));
    db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno)"
                        " values ('1#1#2025#M1#pren#1',1,1,2025,'M1','pren','B2','1#1#B2')"));
    const int iddok2 = db().scalar(QStringLiteral("select max(iddok2) from dok2")).toInt();
    // The outgoing row has one piece in sbi and five units in koliz, mirroring sbv 1 and kolvl 5
    // on the receipt. The two ways of counting thus give different numbers.
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, csbroj, citemno, sbi, koliz)"
                        " values ('1#1#2025#M1#pren#1',?,'SN100','1#1#SN100','1#1#B2',1,5)",
                        {iddok2}));
    struct Case {
        int sbkol;
        QStringList rows;   // warehouse, document kind, in, out
    };
    // With sbkol 0 the movement counts pieces, so each quantity is 1; with sbkol 1 it counts the
    // units on the piece, so each is 5. The one stored transfer row appears twice, as an issue
    // from M1 and as a receipt into M2.
    const Case cases[] = {
        {0, {"M1 prd 1 0", "M1 pren 0 1", "M2 pren 1 0"}},
        {1, {"M1 prd 5 0", "M1 pren 0 5", "M2 pren 5 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sbkol);
        db().exec(data::Sql("update parts set sbkol=? where itemno='B2'", {c.sbkol}));
        ASSERT_TRUE(items.serialMovements(QStringLiteral("SN100")));
        QStringList rows;
        data::Query& q = items.Qbaraj_sb;
        // The rows are compared unsorted, so their order is part of the expectation: receipt, then
        // transfer out, then transfer in.
        for (q.first(); !q.eof(); q.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(q.fieldByName(QStringLiteral("mag"))->asString(), q.fieldByName(QStringLiteral("dok"))->asString(),
                             q.fieldByName(QStringLiteral("kvlez"))->asCurrency().toString(0),
                             q.fieldByName(QStringLiteral("kizlez"))->asCurrency().toString(0));
        EXPECT_EQ(rows, c.rows);
    }
}

// Searches that end in result 5 raise searchrate by one. The OEM hit and the word hit below bring
// A1 from 0 to 2.
TEST_F(ItemsTest, AFoundItemCountsAPickAndTheWordSearchTakesActivityAndPriceGroup)
{
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("ОЕ1"), 1, {}), 0);   // Cyrillic OEM: no hit
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("OE1"), 1, {}), 5);
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("болт"), 1, {}), 5);
    EXPECT_EQ(rate("A1"), 2);
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("A1"), 1, {}), 1);   // an exact code is no pick
    EXPECT_EQ(rate("A1"), 2);
    // The counter is raised only when the key given is that of the current item, which is A1 at
    // this point.
    items.Qpsr_inc(QStringLiteral("1#1#B2"));   // not the current item: nothing
    EXPECT_EQ(rate("B2"), 0);
    scenario.partner(5, QStringLiteral("Алфа"));
    // Partners follow the same rule: with partner 5 open, the call for 6 is ignored and the call
    // for 5 makes the count 1.
    ledger.openQfirmi(session().cfirma(5));
    items.Qfsr_inc(session().cfirma(6));
    items.Qfsr_inc(session().cfirma(5));
    EXPECT_EQ(count("select searchrate from firmi where firma=5"), 1);

    // The inactive item only with activity 0.
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("шраф"), 1, {}), 0);
    // The last search argument before the price group is the activity: 1 limits the words to
    // active items, and 0 lets C3 through.
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("шраф"), 0, {}), 5);

    // Price group 2: only items with that price, shown as cena1; the stock
    // of the warehouse beside it.
    db().exec(data::Sql("insert into zaliha (kcgm, itemno, kcgmi, kolicina) values ('1#1#2025#M1','B2','x',7)"));
    // Both A1 and B2 contain the word, but A1 has 0 in cena2 and drops out. One item remains, so
    // the result is 5 and not 3.
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("м8"), 1, QStringLiteral("2")), 5);
    EXPECT_EQ(currentItem(), QStringLiteral("B2"));
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("м8"), 1, QString()), 3);
    items.Qnajpart.locate(QStringLiteral("itemno"), QStringLiteral("B2"));
    EXPECT_EQ(items.Qnajpart.fieldByName(QStringLiteral("kolicina"))->asCurrency(), core::Currency::fromUnits(7));
    // A second М8 item with a price in cena2 is needed to get a candidate list under price group
    // 2, since a single hit opens the item without one.
    item("D4", "Цевка М8", {{"cena2", 3}});
    EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QStringLiteral("м8"), 1, QStringLiteral("2")), 3);
    EXPECT_EQ(listed(items.Qnajpart), (QStringList{"B2", "D4"}));
    items.Qnajpart.locate(QStringLiteral("itemno"), QStringLiteral("B2"));
    // 12 is what B2 has in cena2. The list shows the price of the chosen group under the name
    // cena1.
    EXPECT_EQ(items.Qnajpart.fieldByName(QStringLiteral("cena1"))->asCurrency(), core::Currency::fromUnits(12));
}

// Characters that mean something to SQL must be searched as plain text. The items come with near
// twins: read as a wildcard, 50% would also match "500 попуст", A_B would match AXB, and C\D with
// the backslash taken as an escape would match CD. Result 5 therefore proves that the twin stayed
// out.
TEST_F(ItemsTest, WordsWithQuotesAndWildcardsFindThemselvesOnly)
{
    item("P1", "50% попуст");
    item("P2", "500 попуст");
    item("U1", "A_B");
    item("U2", "AXB");
    item("Q1", "O'Brien");
    item("S1", "C\\D");
    item("S2", "CD");
    struct Case {
        const char* typed;
        int result;
        const char* found;
    };
    const Case cases[] = {
        {"50%", 5, "P1"}, {"A_B", 5, "U1"}, {"'", 5, "Q1"}, {"O'BRIEN", 5, "Q1"}, {"C\\D", 5, "S1"}, {"\\", 5, "S1"},
        {"%", 5, "P1"},   {"_", 5, "U1"},   {"')--", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(items.barajPart(QStringLiteral("M1"), QString::fromUtf8(c.typed), 1, {}), c.result) << c.typed;
        EXPECT_EQ(currentItem(), QLatin1String(c.found)) << c.typed;
    }
}

TEST_F(ItemsTest, CodeRules)
{
    // The key is in Latin capitals without the trailing blank, with ш written as S.
    EXPECT_EQ(itemCodeKey(QStringLiteral("шраф12 ")), QStringLiteral("SRAF12"));
    // The input has 23 letters and the key stops at 20.
    EXPECT_EQ(itemCodeKey(QStringLiteral("абвгдежзијклмнопрстуфхц")).size(), 20);
    struct Numitem {
        const char* code;
        int numitem;
    };
    // Leading digits are read up to the first other character, so "00127A" gives 127 and "A12"
    // gives 0. No more than eight digits count: "123456789" gives 12345678.
    for (const Numitem& n : {Numitem{"00127A", 127}, {"A12", 0}, {"123456789", 12345678}, {"", 0}, {"7", 7}})
        EXPECT_EQ(numitemOf(QLatin1String(n.code)), n.numitem) << n.code;
    EXPECT_EQ(zbirnoOf(QStringLiteral("Болт"), QStringLiteral("A1"), QStringLiteral("bolt"), QStringLiteral("фиат")),
              QStringLiteral("BOLT#A1#BOLT#FIAT"));

    // A typed code is stored as its key, created in the current group.
    items.refreshGroups();
    // The first switch allows corrections and the second allows new items.
    items.switches = {true, true};
    EXPECT_EQ(items.openOrCreate(QStringLiteral("шраф12 ")), QStringLiteral("SRAF12"));
    EXPECT_EQ(count("select count(*) from parts where citemno='1#1#SRAF12' and cgrp='1#1#000' and numitem=0"
                    " and activ=1 and vreme is not null"),
              1);
    // "+1" after 000123 proposes 124, then 125.
    item("000123", "Стар");
    // The proposal is one above the numeric value of 000123 and drops the leading zeros. Since new
    // items are allowed it is also created, which is why the next call moves on to 125.
    EXPECT_EQ(items.nextCode(), QStringLiteral("124"));
    EXPECT_EQ(items.nextCode(), QStringLiteral("125"));
    EXPECT_EQ(currentItem(), QStringLiteral("125"));
    // Without "Може нов" the free code is shown, nothing created.
    items.switches = {true, false};
    EXPECT_EQ(items.nextCode(), QStringLiteral("126"));
    EXPECT_EQ(count("select count(*) from parts where itemno='126'"), 0);
    // A code another workstation took meanwhile is not taken twice.
    items.switches = {true, true};
    ItemRegister reg = items.reg();
    // create() reports false for a code already in the table, even though both switches are on and
    // a group is given.
    EXPECT_FALSE(reg.create(items.switches, QStringLiteral("125"), {QStringLiteral("125"), QStringLiteral("000"), {}, {}}));
    EXPECT_EQ(count("select count(*) from parts where itemno='125'"), 1);
}

TEST_F(ItemsTest, EditsOfTheItemFollowTheRules)
{
    items.refreshGroups();
    items.switches = {true, false};
    items.openItem(QStringLiteral("A1"));
    data::Query& q = goods.Qparts;
    q.edit();
    q.fieldByName(QStringLiteral("opis_item"))->setAsString(QStringLiteral("Болт долг"));
    q.fieldByName(QStringLiteral("brend"))->setAsString(QStringLiteral("бош"));
    q.fieldByName(QStringLiteral("grp"))->setAsString(QStringLiteral("001"));
    q.post();
    // Posting recomputes what depends on the edited fields: the search text from the new name, the
    // group key from grp, and the brand in search-key form, where "бош" becomes BOS. The brand
    // itself does not enter the search text, whose last part stays empty.
    EXPECT_EQ(count("select count(*) from parts where itemno='A1' and zbirno='BOLT DOLG#A1##' and brend='BOS'"
                    " and cgrp='1#1#001'"),
              1);
    // The item's OEM numbers in search-key form with their key.
    items.Qoem.open();
    items.Qoem.append();
    items.Qoem.fieldByName(QStringLiteral("oem"))->setAsString(QStringLiteral("ое9"));
    items.Qoem.post();
    // Only oem was typed. The item key and coem were filled in on the way to the table, and coem
    // is built from the converted number.
    EXPECT_EQ(count("select count(*) from oem where oem='OE9' and coem='1#1#OE9' and citemno='1#1#A1'"), 1);
}

TEST_F(ItemsTest, GuardsRefuseWithTheirTexts)
{
    items.refreshGroups();
    items.openItem(QStringLiteral("A1"));
    data::Query& q = goods.Qparts;

    // Without the switch: silent.
    items.switches = {false, false};
    // A refused edit raises no exception; the query only reports it through
    // lastOperationAborted().
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_TRUE(status.isEmpty());
    // Ticked, no f02: the status text, and the OEM rows refuse the same.
    withRights({});
    items.switches = {true, true};
    q.edit();
    EXPECT_TRUE(q.lastOperationAborted());
    EXPECT_EQ(status, kNoRightText);
    status.clear();
    items.Qoem.open();
    items.Qoem.append();
    EXPECT_TRUE(items.Qoem.lastOperationAborted());
    EXPECT_EQ(status, kNoRightText);
    status.clear();
    EXPECT_EQ(items.nextCode(), QString());
    EXPECT_EQ(status, kNoRightText);
    // Three is the number of seeded items, so the refused nextCode() did not create its proposal.
    EXPECT_EQ(count("select count(*) from parts"), 3);

    // No product group: the message, nothing created.
    withRights({QStringLiteral("f02")});
    ItemRegister reg = items.reg();
    // Closing the group query leaves no current group, which is the state in which a new item has
    // nowhere to go.
    items.Qgrupaproizv.close();
    items.openOrCreate(QStringLiteral("NEW1"));
    EXPECT_EQ(ui->dialogs().messages().last(), kNoGroupText);
    EXPECT_EQ(count("select count(*) from parts where itemno='NEW1'"), 0);
    // The same refusal can be asked for without trying an insert. The result is dereferenced
    // directly, so this line relies on a refusal being returned for an empty group.
    EXPECT_EQ(reg.insertRefusal(items.switches, QStringLiteral("NEW1"), QString())->text, kNoGroupText);
}

TEST_F(ItemsTest, DeleteTakesOemAndBarcodesUnlessAnyClientHasALine)
{
    items.refreshGroups();
    items.switches = {true, false};
    // B2 has a line of this client; A1 gets one in another client.
    db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, itemno, citemno)"
                        " values ('1#2#2024#M1#prd#1',1,2,2024,'A1','1#1#A1')"));
    // A line of any client blocks the delete, because items are shared between clients: A1 is held
    // by client 2 while the session works as client 1.
    for (const char* code : {"A1", "B2"}) {
        items.openItem(QLatin1String(code));
        EXPECT_FALSE(items.deleteItem()) << code;
        EXPECT_EQ(ui->dialogs().messages().last(), kHasMovementText) << code;
    }
    // All three seeded OEM rows are still there, so a refused delete has not removed the dependent
    // rows either.
    EXPECT_EQ(count("select count(*) from oem"), 3);

    db().exec(data::Sql("delete from dok2 where client=2"));
    items.openItem(QStringLiteral("A1"));
    EXPECT_TRUE(items.deleteItem());
    EXPECT_EQ(count("select count(*) from parts where itemno='A1'"), 0);
    EXPECT_EQ(count("select count(*) from oem where citemno='1#1#A1'"), 0);
    barcode("C3", "01", "M", "1");
    items.openItem(QStringLiteral("C3"));
    EXPECT_TRUE(items.deleteItem());
    EXPECT_EQ(count("select count(*) from barcod_cs where citemno='1#1#C3'"), 0);
    // Only the barcode of C3 went; the three left are the ones seeded for B2.
    EXPECT_EQ(count("select count(*) from barcod_cs"), 3);
}

} // namespace
} // namespace kovra::goods::testing
