// The incoming lines on Qvlez2: the price chain typed column by column,
// item entry, new-line defaults, saving with the stock queue, the write
// cadence and the line guards, on the real server.

#include "core/errors.h"
#include "data/editcontext.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

const QString M1 = QStringLiteral("M1");
const QString P1 = QStringLiteral("P1");

// Amounts are kept as text in the case tables and parsed here, so values such as 99.1179 are
// compared as exact four-decimal numbers and not as binary fractions.
Currency cur(const char* v)
{
    return Currency::fromString(QString::fromLatin1(v));
}

// One column with its amount, used for header settings, presets, typed input and expectations
// alike. Both members are bare pointers, so fill them from string literals or from text that
// outlives the list.
struct Value {
    const char* field;
    const char* value;
};

// The fixture provides two warehouses that differ in price group: M1 takes the item's cena0 as the
// price without VAT, P1 takes cena3 as the retail price. A typical case runs openDocument, then
// newLine or append with preset, then type, post and applyIncomingLines, and finally reads the row
// back from dok2.
class LinesTest : public GoodsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the warehouses, items and users below are written
        // through its database and its goods object.
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        // Messages are collected from here on, which lets the item entry test read the text of the
        // unknown-item message.
        ui->dialogs().recordMessages();
        warehouse(M1);
        warehouse(P1);
        // Price group 0 makes item entry fill cena01 with cena0, which is 100 for A1.
        db().exec(QStringLiteral("update mag set cgrupa=0, cgv2=0 where mag='M1'"));
        // Price group 3 makes item entry fill staracena and cena3 with the item's cena3, which is
        // 130 for A1.
        db().exec(QStringLiteral("update mag set cgrupa=3, cgv2=0, f_lot=1 where mag='P1'"));
        for (const QString& mag : {M1, P1})
            kinds(mag, {"prd", "prp", "uvoz", "krcen", "fink", "popis"}, 1);
        // The items point at these rows by ddvt: A1 has tariff 1 and so 18 %, B2 has tariff 2 and
        // so 5 %.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (2, 5)"));
        // The six prices all differ, so a test can tell which one was picked. Weight 2 and volume
        // 500 give tez 4 and m3 1 for a stored quantity of 2.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, ctarifa,"
                            " cena0, cena1, cena2, cena3, cena4, cena5, tezina, dm3)"
                            " values (?,1,'A1',?,'Шраф','кг',1,'7318',100,110,120,130,140,150,2,500)",
                            {Knig, QStringLiteral("1#1#A1")}));
        // B2 has no prices, unit or tariff number. It serves as the second item where just the
        // change of item or its VAT matters.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt)"
                            " values (?,1,'B2',?,'Навртка',2)",
                            {Knig, QStringLiteral("1#1#B2")}));
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        goods.vlezSwitches = {true, true};
    }
    // Taken down in the reverse order of SetUp: the lines close before their header and the header
    // before the list, then the dialogs go, and the base fixture goes last.
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qdok_vl, &goods.Qparts,
                               &goods.Qnabprod, &goods.Qimazaliha1})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // A new document of kind `dok` in warehouse `mag`, its lines open.
    void openDocument(const QString& mag, const QString& dok, const QList<Value>& header = {})
    {
        // The workstation row holds the operator, warehouse and document kind, so it has to be
        // written before openQcomp reads it and activate applies it.
        db().exec(data::Sql("update comp set user_id='u1', mag_vl=?, dok_vl=? where comp_id='ws1'", {mag, dok}));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The ASSERT macros return from this helper alone. The calling test carries on after a
        // failure here, so look at the first reported failure when several follow.
        ASSERT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), mag));
        ASSERT_TRUE(goods.Qdok_vl.locate(QStringLiteral("dok"), dok));
        // The offered number is passed as a proposed one, so a number that is already taken moves
        // on to a free one. This call creates the header and opens its lines.
        goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
        ASSERT_TRUE(goods.Qvlez2.isActive());
        if (header.isEmpty())
            return;
        // Header settings go through edit mode and Qvlapdate, as an operator's would, so the
        // header's field rules run on them. They must be in place before a line is added, since
        // the price chain depends on columns such as fl2 and grabat.
        goods.Qvlez1.edit();
        for (const Value& v : header)
            goods.Qvlez1.fieldByName(QLatin1String(v.field))->setAsString(QLatin1String(v.value));
        goods.Qvlapdate();
    }
    // Each case starts from no document and nothing carried.
    void wipeDocuments()
    {
        // Two steps are needed: cancel drops the row still being entered, cancelUpdates drops rows
        // posted but not yet written. The posted case of the header refresh test ends with such a
        // row still pending, and the next round must not meet it.
        if (goods.Qvlez2.isActive()) {
            goods.Qvlez2.cancel();
            goods.Qvlez2.cancelUpdates();
        }
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
        // With the tables empty, numbering starts from 1 again for the next case.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        // These values are held in the goods object and not in the tables, so the deletes above do
        // not reach them. A discount or lot typed in one case would otherwise turn up as the
        // default of the next.
        goods.prenrabat = goods.prenrabat2 = Currency();
        goods.prenlot.clear();
        goods.prenec.clear();
        goods.mpoVlez = 0;
    }
    // A header column written by another workstation, read again.
    void headerFromServer(const char* sql)
    {
        // The update goes straight to the server and passes by the field rules and guards of
        // Qvlez1. Call this with no lines pending, because refreshing the header first writes
        // pending lines and may be refused.
        db().exec(QString::fromLatin1(sql));
        goods.Qvlez1.refresh();
    }
    data::Field* line(const char* name) { return goods.Qvlez2.fieldByName(QLatin1String(name)); }
    Currency value(const char* name) { return line(name)->asCurrency(); }
    // The operator types into a column of the lines grid.
    void type(const char* name, const QVariant& v)
    {
        // The price rules look at the selected column to decide what to recompute, so it is
        // selected before the value is set. The selection stays after the call, which
        // CodeWritesStartNoRuleButTheRetailPrice relies on.
        data::setSelectedField(goods.Qvlez2, QLatin1String(name));
        line(name)->setValueFromControl(v);
    }
    void newLine(const QString& itemno = QStringLiteral("A1"))
    {
        // Appending runs the line guards and the new-line defaults. A guard that refuses does not
        // throw here but leaves the aborted flag set, hence the check before the item is typed.
        goods.Qvlez2.append();
        ASSERT_FALSE(goods.Qvlez2.lastOperationAborted());
        type("itemno", itemno);
    }
    // Values set by code with no column selected: no rule runs.
    void preset(const QList<Value>& values)
    {
        // The empty selection lasts until the end of this function. Writing cena3 this way would
        // still set iznos3, since the retail price brings its amount even when set by code.
        data::FieldSelection none(goods.Qvlez2, {});
        for (const Value& v : values)
            line(v.field)->setAsCurrency(cur(v.value));
    }
    void expectValues(const QList<Value>& values)
    {
        // EXPECT is used so that one wrong column does not hide the others, and the field name is
        // added because the amounts alone would not show which column failed.
        for (const Value& v : values)
            EXPECT_EQ(value(v.field), cur(v.value)) << v.field;
    }
    Currency stored(const char* column, qint64 row = 0)
    {
        // Reads the server's row and not the grid's, so it sees a value only after the lines are
        // written. Rows count from 0 in the order of iddok2. A column name cannot be a bound
        // parameter, so it is put into the text.
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok2 order by iddok2 limit 1 offset %2")
                                         .arg(QLatin1String(column))
                                         .arg(row)))
            .value<Currency>();
    }

    std::unique_ptr<test::UiScope> ui;
};

// Every case presets some columns without running a rule, types into one column and checks what
// the chain derived from it. Nothing is posted, so the results come from the open row alone.
TEST_F(LinesTest, PriceChainAnswersToTheTypedColumn)
{
    // The discount cases work in opposite directions. With grabat 5 and rabatp 10, a list price of
    // 100 gives 100 x 0.95 x 0.90 = 85.5 in cena02. With rabatp2 10, cena02 stays at 100 and
    // cena01 is worked back as 100 / 1.18 / 0.95 / 0.90 = 99.1179.
    struct Case {
        const char* name;
        QString mag;
        const char* dok;
        QList<Value> header;
        QList<Value> before;
        const char* typed;
        const char* typedValue;
        QList<Value> expected;
    };
    // In levelling, a typed cut rounds the new price: 1234 less 10 % is 1110.6 and gives 1110, 95
    // gives 85.5 and then 86, and 450 gives 405 and then 400. Typing the old price 450 with the
    // cut already there keeps 405. On a service invoice the amount 150 is not replaced by 2 x 120,
    // and with quantity 0 an amount leaves the unit prices alone, as there is nothing to divide
    // by.
    const QList<Case> cases = {
        {"price without VAT, 18 %", M1, "prd", {}, {{"ddvp", "18"}, {"kol0", "2"}}, "cena01", "100",
         {{"iznos01", "200"}, {"cena02", "118"}, {"iznos02", "236"}}},
        {"price without VAT, prices with VAT", M1, "prd", {{"fl2", "1"}}, {{"ddvp", "18"}, {"kol0", "2"}}, "cena01",
         "100", {{"iznos01", "200"}, {"cena02", "100"}, {"iznos02", "200"}}},
        {"list price, price discount", M1, "prd", {{"grabat", "5"}},
         {{"ddvp", "18"}, {"kol0", "1"}, {"rabatp", "10"}}, "cena0", "100", {{"cena02", "85.5"}}},
        {"list price, discount after the price", M1, "prd", {{"grabat", "5"}},
         {{"ddvp", "18"}, {"kol0", "1"}, {"rabatp2", "10"}}, "cena0", "100",
         {{"cena02", "100"}, {"cena01", "99.1179"}}},
        {"levelling 1234 cut 10 %", P1, "krcen", {}, {{"staracena", "1234"}, {"kol0", "1"}}, "rabatp2", "10",
         {{"cena3", "1110"}}},
        {"levelling 95 cut 10 %", P1, "krcen", {}, {{"staracena", "95"}, {"kol0", "1"}}, "rabatp2", "10",
         {{"cena3", "86"}}},
        {"old price 450 typed", P1, "krcen", {}, {{"rabatp2", "10"}, {"kol0", "1"}}, "staracena", "450",
         {{"cena3", "405"}}},
        {"cut typed on 450", P1, "krcen", {}, {{"staracena", "450"}, {"kol0", "1"}}, "rabatp2", "10",
         {{"cena3", "400"}}},
        {"service invoice keeps its amount", M1, "fink", {}, {{"ddvp", "18"}, {"kol0", "2"}, {"iznos01", "150"}},
         "cena01", "120", {{"iznos01", "150"}, {"cena02", "141.6"}}},
        {"service invoice, amount typed", M1, "fink", {}, {{"ddvp", "18"}, {"kol0", "2"}}, "iznos01", "150",
         {{"cena01", "75"}, {"iznos02", "177"}}},
        {"quantity 0, amount with VAT", M1, "prd", {}, {{"ddvp", "18"}, {"cena01", "10"}, {"cena02", "11.8"}},
         "iznos02", "500", {{"cena02", "11.8"}, {"cena01", "10"}}},
        {"quantity 0, amount without VAT", M1, "prd", {}, {{"ddvp", "18"}, {"cena01", "10"}}, "iznos01", "500",
         {{"cena01", "10"}, {"iznos02", "590"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wipeDocuments();
        openDocument(c.mag, QLatin1String(c.dok), c.header);
        // A bare append is used in place of newLine, since entering the item would fill prices and
        // VAT and disturb the preset columns.
        goods.Qvlez2.append();
        preset(c.before);
        // The value is passed as text with four decimals, the way a grid control hands over what
        // was typed.
        type(c.typed, cur(c.typedValue).toString(4));
        expectValues(c.expected);
        goods.Qvlez2.cancel();
    }
}

// The same columns are written once by typing and once by code, to show that the rules follow the
// operator's column and not the change of a value.
TEST_F(LinesTest, CodeWritesStartNoRuleButTheRetailPrice)
{
    openDocument(M1, QStringLiteral("prd"));
    goods.Qvlez2.append();
    preset({{"ddvp", "18"}, {"kol0", "3"}});
    // Typing 10 with quantity 3 gives 30 without VAT, 11.8 per unit with VAT and 35.4 in total.
    // These are the values the code writes below must leave standing.
    type("cena01", "10");
    expectValues({{"iznos01", "30"}, {"cena02", "11.8"}, {"iznos02", "35.4"}});
    // the grid still stands on cena01: code writing other columns runs nothing
    line("cena02")->setAsCurrency(cur("50"));
    // The quantity becomes 4 while iznos01 stays at 30. That gap is what the last check of this
    // test works from.
    line("kol0")->setAsCurrency(cur("4"));
    expectValues({{"cena02", "50"}, {"iznos02", "35.4"}, {"iznos01", "30"}});
    // except the retail price, which always brings its amount
    line("cena3")->setAsCurrency(cur("2.5"));
    // 4 x 2.5 = 10, which also shows that the quantity written by code did arrive.
    EXPECT_EQ(value("iznos3"), cur("10"));

    // A VAT percent of -100 or below: refused with a message, nothing changes.
    for (const char* bad : {"-100", "-150"}) {
        // At -100 % the factor 1 + ddvp / 100 is 0, and below that it is negative, so no price
        // without VAT can be worked back from one with VAT.
        SCOPED_TRACE(bad);
        try {
            type("ddvp", bad);
            ADD_FAILURE() << "accepted";
        } catch (const core::KovraError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("ДДВ")));
        }
        // The refusal has to come before anything is changed: ddvp still holds 18, and the prices
        // and amounts are those from before the attempt.
        expectValues({{"ddvp", "18"}, {"cena01", "10"}, {"cena02", "50"}, {"iznos01", "30"}, {"iznos02", "35.4"}});
    }
    // and the chain goes on from the kept values
    type("ddvp", "5");
    // The chain starts from the kept amount and quantity: 30 / 4 = 7.5, and with 5 % VAT 7.875.
    // Starting from the old cena01 of 10 would have given 10.5.
    EXPECT_EQ(value("cena02"), cur("7.875"));
}

// One item is entered under changing conditions: plain, with the last price switched on, with a
// partner that pays no VAT, and with an unknown item. The cancelled rows keep these parts apart.
TEST_F(LinesTest, ItemEntryFillsTheLine)
{
    // an earlier receipt from partner 5 at 250 with VAT
    document(M1, QStringLiteral("prd"), 90, QDate(2025, 1, 10), {{QStringLiteral("A1"), "1", "250"}});
    db().exec(QStringLiteral("update dok1 set firma=5 where broj=90"));
    // No condition is needed, because the earlier receipt's line is the only row in dok2 at this
    // point.
    db().exec(QStringLiteral("update dok2 set cena2=250"));

    openDocument(M1, QStringLiteral("prd"));
    goods.Qvlez2.append();
    // The quantity goes in before the item, so the amounts and the stored weight have something to
    // multiply.
    preset({{"kol0", "2"}});
    type("itemno", QStringLiteral(" а1 "));   // Cyrillic, with spaces
    EXPECT_EQ(line("itemno")->asString(), QStringLiteral("A1"));
    EXPECT_EQ(line("citemno")->asString(), QStringLiteral("1#1#A1"));
    EXPECT_EQ(line("opis_item")->asString(), QStringLiteral("Шраф"));
    EXPECT_EQ(line("em")->asString(), QStringLiteral("кг"));
    EXPECT_EQ(line("ctarifa")->asString(), QStringLiteral("7318"));
    expectValues({{"ddvp", "18"}, {"cena01", "100"}});   // a warehouse of price group 0: the item's cena0
    EXPECT_EQ(line("opis2")->asString(), QStringLiteral("Шраф"));
    EXPECT_EQ(value("tez"), cur("2"));   // the item's weight comes with the stored line
    // Posting leaves the line in the local buffer, applyIncomingLines writes it, and the refresh
    // brings back the columns filled by the write. The weight goes from 2 per unit to 2 x 2 = 4,
    // and the volume is 2 x 500 / 1000 = 1.
    goods.Qvlez2.post();
    goods.applyIncomingLines();
    goods.Qvlez2.refresh();
    EXPECT_EQ(value("tez"), cur("4"));
    EXPECT_EQ(value("m3"), cur("1"));

    // "Последна цена" with the header's partner: the latest receipt price
    goods.poslednaCena = true;
    // The partner must match that of receipt 90 for its price to be found. The condition on broj
    // leaves that receipt untouched, as it is the source of the price.
    headerFromServer("update dok1 set firma=5 where broj<>90");
    goods.Qvlez2.append();
    preset({{"kol0", "2"}});
    type("itemno", QStringLiteral("A1"));
    expectValues({{"cena02", "250"}, {"iznos02", "500"}, {"cena01", "100"}});   // cena0 of group 0 wins in M
    goods.Qvlez2.cancel();

    // a partner that pays no VAT: no VAT on the line
    goods.poslednaCena = false;
    headerFromServer("update dok1 set neddv=1 where broj<>90");
    // B2 would bring 5 % from its tariff, so the 0 below can come from the header's neddv alone.
    newLine(QStringLiteral("B2"));
    expectValues({{"ddvp", "0"}});
    goods.Qvlez2.cancel();

    // an unknown item: the message, no description
    newLine(QStringLiteral("ZZ"));
    EXPECT_TRUE(line("opis_item")->asString().isEmpty());
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Таков артикал не постои ZZ"));
    goods.Qvlez2.cancel();
}

// A1 is entered in the shop with quantity 1 already on the line. The receipt keeps that 1, while
// the levelling replaces it with the stock: 7 becomes the quantity, and a negative stock of -3
// becomes 0.
TEST_F(LinesTest, ShopEntryAndLevellingTakeTheBaseAndTheStock)
{
    struct Case {
        const char* dok;
        const char* stock;   // cached stock of A1 in P1
        const char* kol0;    // quantity after entry
    };
    for (const Case c : {Case{"prd", "7", "1"}, Case{"krcen", "7", "7"}, Case{"krcen", "-3", "0"}}) {
        SCOPED_TRACE(std::string(c.dok) + " " + c.stock);
        wipeDocuments();
        db().exec(QStringLiteral("delete from zaliha"));
        // The cached stock is written directly, without a document behind it. The key in kcgmi has
        // to be built as shown, and the delete above leaves a single row for the item in each
        // round.
        db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi) values (?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, P1, QStringLiteral("A1"), QVariant::fromValue(cur(c.stock)),
                             kcg() + QStringLiteral("#P1#A1")}));
        openDocument(P1, QLatin1String(c.dok));
        goods.Qvlez2.append();
        preset({{"kol0", "1"}});
        type("itemno", QStringLiteral("A1"));
        // the shop's price group 3: the item's cena3 is the old and the new retail price
        expectValues({{"kol0", c.kol0}, {"staracena", "130"}, {"cena3", "130"}});
        goods.Qvlez2.cancel();
    }
}

TEST_F(LinesTest, NewLineCarriesDiscountsAndLot)
{
    scenario.partner(55, QStringLiteral("Добавувач"));
    // The order number is on the header before the first line is added, because the first line
    // takes its lot from it when nothing has been carried yet.
    openDocument(P1, QStringLiteral("prd"), {{"orderno", "ord-7"}, {"firma", "55"}});
    // Kept now because the current header changes below, and this number is needed to find the
    // first receipt in the list again.
    const QString first = goods.Qvlez1.fieldByName(QStringLiteral("broj"))->asString();
    newLine();
    EXPECT_EQ(line("lot")->asString(), QStringLiteral("ORD-7"));   // the header's order number, first
    EXPECT_EQ(line("dokbroj1")->asString(), goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString());
    EXPECT_EQ(line("mag")->asString(), P1);
    // The discount, lot and ec typed here are what the next line must start with. The lot is also
    // tidied: trailing space off and capitals on, so "l 9 " becomes "L 9".
    type("rabatp", "5");
    type("lot", QStringLiteral("l 9 "));
    type("ec", QStringLiteral("е1"));
    EXPECT_EQ(line("lot")->asString(), QStringLiteral("L 9"));
    goods.Qvlez2.post();
    newLine();
    EXPECT_EQ(value("rabatp"), cur("5"));
    EXPECT_EQ(line("lot")->asString(), QStringLiteral("L 9"));
    EXPECT_EQ(line("ec")->asString(), QStringLiteral("E1"));
    // The second description joins the item's description with the carried lot, so the lot has to
    // be on the line before the item is entered.
    EXPECT_EQ(line("opis2")->asString(), QStringLiteral("Шраф [L 9]"));
    goods.Qvlez2.cancel();
    // The next receipt's first line starts without the lot of this one.
    goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
    // This header has no order number, so neither source of a default lot applies and the field
    // must be empty.
    newLine();
    EXPECT_EQ(line("lot")->asString(), QString());
    goods.Qvlez2.cancel();
    // Back on the first receipt in the list: its partner is the current one.
    EXPECT_NE(ledger.currentFirma(), 55);
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("broj"), first));
    EXPECT_EQ(ledger.currentFirma(), 55);
}

// Each case types a line, writes it and compares the derived columns in dok2. Entering A1 already
// brings 18 % VAT, so the cases do not list it.
TEST_F(LinesTest, SavingWritesTheWarehouseValues)
{
    // The order of the entered values matters, as every typed column runs its own part of the
    // chain over what is already there.
    struct Case {
        const char* name;
        QString mag;
        const char* dok;
        QList<Value> header;
        QList<Value> entered;   // typed in this order
        QList<Value> expected;  // in dok2 after the write
    };
    // A warehouse is charged at the price without VAT: 10 x 100 = 1000. A shop is charged at
    // retail: 2 x 177 = 354, of which 354 x 18 / 118 = 54 is VAT. A discount after the price gives
    // 118 x 0.9 = 106.2 and 90 without VAT. Levelling stores the difference, 7 x (90 - 100) = -70,
    // and moves no quantity.
    const QList<Case> cases = {
        {"receipt 10 x 100", M1, "prd", {}, {{"kol0", "10"}, {"cena01", "100"}},
         {{"kol_vl", "10"}, {"kol_iz", "0"}, {"cena1", "100"}, {"cena2", "118"}, {"iznos1", "1000"}, {"iznos2", "1180"},
          {"izn_ddv", "180"}, {"cena_m1", "100"}, {"dolguva_m1", "1000"}, {"pobaruva_m1", "0"}, {"prenddv", "0"}}},
        {"discount after the price", M1, "prd", {}, {{"kol0", "10"}, {"cena01", "100"}, {"rabatp2", "10"}},
         {{"cena2", "106.2"}, {"cena1", "90"}, {"iznos2", "1062"}, {"iznos1", "900"}, {"dolguva_m1", "900"}}},
        {"shop", P1, "prd", {}, {{"kol0", "2"}, {"cena01", "100"}, {"cena3", "177"}},
         {{"cena1", "100"}, {"iznos3", "354"}, {"izn_ddv3", "54"}, {"cena_m1", "177"}, {"dolguva_m1", "354"}}},
        {"prices with VAT", M1, "prd", {{"fl2", "1"}}, {{"kol0", "2"}, {"cena01", "100"}},
         {{"cena2", "100"}, {"iznos1", "200"}, {"prenddv", "36"}}},
        {"production receipt", M1, "prp", {}, {{"kol0", "2"}, {"cena01", "100"}},
         {{"iznos2", "0"}, {"iznos1", "200"}, {"cena1", "100"}}},
        {"import into a warehouse", M1, "uvoz", {}, {{"kol0", "2"}, {"cena3", "50"}},
         {{"kol_vl", "2"}, {"cena1", "0"}, {"izn_ddv3", "0"}, {"dolguva_m1", "0"}}},
        {"import into a shop", P1, "uvoz", {}, {{"kol0", "2"}, {"cena3", "59"}},
         {{"kol_vl", "2"}, {"cena1", "0"}, {"izn_ddv3", "18"}, {"cena_m1", "59"}, {"dolguva_m1", "118"}}},
        {"levelling in a shop", P1, "krcen", {}, {{"kol0", "7"}, {"staracena", "100"}, {"cena3", "90"}},
         {{"iznos3", "-70"}, {"kol_vl", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wipeDocuments();
        openDocument(c.mag, QLatin1String(c.dok), c.header);
        newLine();
        for (const Value& v : c.entered)
            type(v.field, cur(v.value).toString(4));
        goods.Qvlez2.post();
        goods.applyIncomingLines();
        // The stored helper reads the first row, so the comparison means something only if exactly
        // one line was written. ASSERT stops the test here.
        ASSERT_EQ(count("select count(*) from dok2"), 1);
        for (const Value& v : c.expected)
            EXPECT_EQ(stored(v.field), cur(v.value)) << v.field;
    }
}

// When the item on a written line changes, the stock of both items has to be rebuilt: the old one
// loses the quantity and the new one gains it.
TEST_F(LinesTest, EditingTheItemQueuesOldAndNewPairs)
{
    // The walk moves the cursor of the queue itself. The pairs are sorted so that the check does
    // not depend on the order in which they were queued.
    auto queued = [this] {
        QStringList pairs;
        data::MemTable& q = goods.stock.Mnesred;
        for (q.first(); !q.eof(); q.next())
            pairs << q.fieldByName(QStringLiteral("mag"))->asString() + u'/' + q.fieldByName(QStringLiteral("itemno"))->asString();
        pairs.sort();
        return pairs;
    };
    openDocument(M1, QStringLiteral("prd"));
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    goods.applyIncomingLines();
    // The first save queued A1 too. Emptying the queue makes sure that the A1 found below comes
    // from the edit.
    goods.stock.Mnesred.emptyTable();
    // There is no explicit edit call: typing into a posted line opens it for editing again.
    type("itemno", QStringLiteral("B2"));
    goods.Qvlez2.post();
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("M1/A1"), QStringLiteral("M1/B2")}));

    // a warehouse without quick stock queues nothing
    goods.stock.Mnesred.emptyTable();
    db().exec(QStringLiteral("update mag set f_brzo=0 where mag='M1'"));
    // The setting is read from the loaded warehouse row, so it has to be read again, and M1 made
    // current, before the next post.
    goods.QMag_vl.refresh();
    ASSERT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), M1));
    type("itemno", QStringLiteral("A1"));
    goods.Qvlez2.post();
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(LinesTest, LinesAreWrittenEveryTwentySixthSaveAndOnDelete)
{
    openDocument(M1, QStringLiteral("prd"));
    // Twenty-five posted lines stay in the buffer and dok2 remains empty. The post after the loop
    // reaches the limit and sends all 26 together.
    for (int i = 0; i < 25; ++i) {
        newLine();
        type("kol0", "1");
        goods.Qvlez2.post();
    }
    EXPECT_EQ(count("select count(*) from dok2"), 0);
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    EXPECT_EQ(count("select count(*) from dok2"), 26);

    // Deleting a line takes its serial numbers and colour rows, at once.
    const qint64 iddok2 = goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt();
    db().exec(data::Sql("insert into sbroevi (iddok2, sbroj) values (?, 'S1')", {iddok2}));
    // The document key is 'x' on purpose: the colour row is tied to the line by iddok2 alone, so
    // the delete must find it through that.
    db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, icolor) values ('x', ?, 'C')", {iddok2}));
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();   // pending
    // From the pending line at the end, one step back leads to the last written line, the one that
    // has the serial number and colour row. The ASSERT confirms it, since remove acts on the
    // current row.
    goods.Qvlez2.last();
    goods.Qvlez2.prior();
    ASSERT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt(), iddok2);
    goods.Qvlez2.remove();
    EXPECT_EQ(count("select count(*) from dok2"), 26);   // 26 - 1 + the pending one
    EXPECT_EQ(count("select count(*) from sbroevi"), 0);
    EXPECT_EQ(count("select count(*) from sizeskol"), 0);
}

TEST_F(LinesTest, MovingToAnotherDocumentWritesTheLinesUnderTheLock)
{
    // Two documents are made so that the list has somewhere to move to. The second is the current
    // one and gets the line.
    openDocument(M1, QStringLiteral("prd"));
    openDocument(M1, QStringLiteral("prd"));
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    ASSERT_TRUE(goods.Qvlez2.updatesPending());
    // Moving the list changes the header, and the pending line has to be written under its own
    // document before that. The check on a key ending in #2 shows that it did not land under the
    // document moved to.
    goods.QList_vl.first();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1 like '%#2'")), 1);

    // posted meanwhile: refused, the line stays pending
    goods.QList_vl.last();
    goods.Qvlez2.open();   // the lines closed with their header
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    // Both headers get the voucher number, so the move is refused whichever one is current. The
    // count stays at 1, the line written in the first half.
    db().exec(QStringLiteral("update dok1 set nalog='00-0001'"));
    EXPECT_THROW(goods.QList_vl.first(), core::KovraError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2")), 1);
    // The refused line is dropped here, so closing the queries in TearDown does not find it
    // pending.
    goods.Qvlez2.cancelUpdates();
}

TEST_F(LinesTest, ReadingTheHeaderAgainWritesTheLinesUnderTheLock)
{
    // The refused round runs first and leaves a pending line behind, which wipeDocuments has to
    // clear before the second round.
    for (const bool posted : {true, false}) {
        SCOPED_TRACE(posted);
        wipeDocuments();
        openDocument(M1, QStringLiteral("prd"));
        newLine();
        type("kol0", "1");
        goods.Qvlez2.post();
        ASSERT_TRUE(goods.Qvlez2.updatesPending());
        if (posted) {
            // another workstation posts the document meanwhile
            test::newConnection()->exec(QStringLiteral("update dok1 set nalog='00-0001'"));
            try {
                // Refreshing the header first writes the pending lines, and that write checks the
                // header on the server. The copy held here does not yet show the voucher number.
                goods.Qvlez1.refresh();
                ADD_FAILURE() << "the lines were written into a posted document";
            } catch (const core::KovraError& e) {
                EXPECT_EQ(e.text(), QStringLiteral("Има книговодствен налог"));
            }
            EXPECT_EQ(count("select count(*) from dok2"), 0);
            // A refused write must lose nothing: the line is still marked pending and still in the
            // grid.
            EXPECT_TRUE(goods.Qvlez2.updatesPending());
            EXPECT_EQ(goods.Qvlez2.recordCount(), 1);
        } else {
            goods.Qvlez1.refresh();
            EXPECT_EQ(count("select count(*) from dok2"), 1);
            EXPECT_FALSE(goods.Qvlez2.updatesPending());
            // One row and not two: the written line replaces the pending one and does not appear
            // beside it.
            EXPECT_EQ(goods.Qvlez2.recordCount(), 1);
        }
    }
}

// A source document with two lines is pasted twice into new documents, once as from a receipt and
// once as from an issue. The flag decides whether the prices or the amount with VAT lead.
TEST_F(LinesTest, PastedLinesComeAsTyped)
{
    openDocument(M1, QStringLiteral("prd"));
    const QString source = goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    newLine();
    type("kol0", "2");
    // The amount comes after the quantity, because the unit price is worked out by dividing the
    // two.
    type("iznos02", "40");   // 20 with VAT, 16.9492 without
    type("cena3", "25");
    goods.Qvlez2.post();
    newLine(QStringLiteral("B2"));
    type("kol0", "3");
    type("cena01", "10");
    goods.Qvlez2.post();
    goods.applyIncomingLines();
    // the second source line has serial numbers, one of them empty
    const qint64 second = goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt();
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, klasa, kolvl) values (?,?,'S1',2,1), (?,?,'',1,1)",
                        {source, second, source, second}));
    // the amount with VAT of the source's first line differs from its prices: a line from an issue
    db().exec(data::Sql("update dok2 set iznos02=47.2 where dokbroj1=? and itemno='A1'", {source}));
    // The client list is opened and set on the session's client because the ima_sb setting
    // switched on below is read from it.
    clients.Qclients.setParam(QStringLiteral("knig"), Knig);
    clients.Qclients.open();
    ASSERT_TRUE(clients.Qclients.locate(QStringLiteral("client"), Client));

    struct Case {
        bool fromOutgoing;
        const char* cena02;    // of the first pasted line
        const char* iznos01;
    };
    // As a receipt, the line keeps its price 20 and the amount 40 / 1.18 = 33.8983. As an issue,
    // the changed amount 47.2 leads: 47.2 / 2 = 23.6 per unit and 47.2 / 1.18 = 40 without VAT.
    for (const Case c : {Case{false, "20", "33.8983"}, Case{true, "23.6", "40"}}) {
        SCOPED_TRACE(c.fromOutgoing);
        db().exec(QStringLiteral("update clients set ima_sb=1"));
        clients.Qclients.refresh();
        openDocument(M1, QStringLiteral("prd"));
        const QString target = goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
        goods.pasteIncoming(source, c.fromOutgoing);
        // Pasting writes its lines itself, so the server can be queried right away.
        EXPECT_FALSE(goods.Qvlez2.updatesPending());
        // Restricted to the target document, since the source and the earlier paste are still in
        // dok2.
        auto pasted = [&](const char* column, int row) {
            return db().scalar(data::Sql(QStringLiteral("select %1 from dok2 where dokbroj1=? order by iddok2 limit 1 offset %2")
                                             .arg(QLatin1String(column))
                                             .arg(row),
                                         {target}))
                .value<Currency>();
        };
        EXPECT_EQ(pasted("kol0", 0), cur("2"));
        EXPECT_EQ(pasted("cena02", 0), cur(c.cena02));
        EXPECT_EQ(pasted("iznos01", 0), cur(c.iznos01));
        EXPECT_EQ(pasted("iznos02", 0), cur("47.2"));
        EXPECT_EQ(pasted("iznos3", 0), cur("50"));
        EXPECT_EQ(pasted("kol0", 1), cur("3"));
        EXPECT_EQ(pasted("iznos01", 1), cur("30"));
        // The serial number has to arrive under the new document's key with its class 2 kept.
        EXPECT_EQ(count(QStringLiteral("select count(*) from sbroevi where sbroj='S1' and klasa=2 and dokbroj1='%1'").arg(target)), 1);
    }
}

// Another workstation locks the year after this one loaded its lists: the
// line typed before is refused where it is written and stays pending, and
// the edit guard reads the lock as the server holds it.
TEST_F(LinesTest, AYearLockedElsewhereStopsTheLines)
{
    openDocument(M1, QStringLiteral("prd"));
    QString status;
    goods.guardStatus = [&status](const QString& text) { status = text; };
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    // The lock comes through a second connection, so this workstation's loaded lists still show
    // the year as open.
    test::newConnection()->exec(QStringLiteral("update aktivni set zk=1"));
    try {
        goods.applyIncomingLines();
        ADD_FAILURE() << "the line was written into a locked year";
    } catch (const data::Refused& e) {
        // The reason is checked and not just the type, since Refused also covers other causes,
        // such as a missing right.
        EXPECT_EQ(e.reason(), data::Refusal::YearLocked);
    }
    EXPECT_EQ(count("select count(*) from dok2"), 0);
    EXPECT_TRUE(goods.Qvlez2.updatesPending());
    // The guard refuses the new line without an exception: the append is aborted and the reason
    // arrives through guardStatus.
    goods.Qvlez2.append();
    EXPECT_TRUE(goods.Qvlez2.lastOperationAborted());
    EXPECT_EQ(status, kStatusYearLocked);
    // The header's totals of the refused line cannot be stored either.
    goods.Qvlez2.cancelUpdates();
    goods.Qvlez1.cancelUpdates();
}

// Leaving the page stores the pending lines with the stock they move, one
// unit under one read of the year's lock. Another workstation locking the
// year between the lines and the rebuild waits for both; a failure of the
// rebuild leaves neither, the lines pending; the year locked before refuses
// both.
TEST_F(LinesTest, TheLinesAndTheStockTheyMoveAreStoredTogether)
{
    openDocument(M1, QStringLiteral("prd"));
    // The sum is NULL when the item has no stock row, so coalesce turns it into 0, and the cast
    // gives count a whole number to read.
    const QString stock = QStringLiteral("select cast(coalesce(sum(kolicina), 0) as signed) from zaliha where itemno='A1'");
    const QString lines = QStringLiteral("select count(*) from dok2");
    auto other = test::newConnection();
    // The blocked update should fail after one second. With the server's usual wait this test
    // would hang for much longer.
    other->exec(QStringLiteral("set session innodb_lock_wait_timeout=1"));
    newLine();
    type("kol0", "4");
    goods.Qvlez2.post();
    bool between = false;
    goods.stockStatus = [&](const QString& text) {
        // An empty text clears the status and marks no step. The flag limits the attempt to the
        // first real message and later proves that the callback ran at all.
        if (text.isEmpty() || between)
            return;
        between = true;   // the lines written, the rebuild next
        // The exception shows that the year's row is still locked by the unit in progress: the
        // other workstation's update waits and then times out.
        EXPECT_THROW(other->exec(QStringLiteral("update aktivni set zk=1")), data::DbError);
    };
    goods.sredi_nesred();
    EXPECT_TRUE(between);
    EXPECT_EQ(count(lines), 1);
    EXPECT_EQ(count(stock), 4);
    // An empty queue means the rebuild took in the pair that the line had put there.
    EXPECT_EQ(goods.stock.Mnesred.recordCount(), 0);

    newLine();
    type("kol0", "3");
    goods.Qvlez2.post();
    // This callback replaces the one above and throws at the same point, after the line is written
    // and before the stock is rebuilt.
    goods.stockStatus = [](const QString& text) {
        if (!text.isEmpty())
            throw core::KovraError(QStringLiteral("the rebuild failed"));
    };
    EXPECT_THROW(goods.sredi_nesred(), core::KovraError);
    // The second line had already been sent, so a count of 1 proves it was rolled back. The line
    // and its queued pair both remain for another attempt.
    EXPECT_EQ(count(lines), 1);
    EXPECT_EQ(count(stock), 4);
    EXPECT_TRUE(goods.Qvlez2.updatesPending());
    EXPECT_EQ(goods.stock.Mnesred.recordCount(), 1);

    // Without this the injected failure would strike again, and the refusal for the locked year
    // could not be tested.
    goods.stockStatus = {};
    // The same update that timed out before now goes through, so the failed unit has released its
    // lock on the year.
    other->exec(QStringLiteral("update aktivni set zk=1"));
    EXPECT_THROW(goods.sredi_nesred(), data::Refused);
    EXPECT_EQ(count(lines), 1);
    EXPECT_EQ(count(stock), 4);
    EXPECT_TRUE(goods.Qvlez2.updatesPending());

    other->exec(QStringLiteral("update aktivni set zk=0"));
    // The line refused twice is still there and is stored now: 4 + 3 = 7 in stock, without being
    // typed again.
    goods.sredi_nesred();
    EXPECT_EQ(count(lines), 2);
    EXPECT_EQ(count(stock), 7);
    EXPECT_FALSE(goods.Qvlez2.updatesPending());
}

TEST_F(LinesTest, APostedDocumentRefusesItsLines)
{
    openDocument(M1, QStringLiteral("prd"));
    newLine();
    type("kol0", "1");
    goods.Qvlez2.post();
    // another workstation posts the document meanwhile
    db().exec(QStringLiteral("update dok1 set nalog='00-0001'"));
    // The voucher number exists on the server alone, so the refusal shows that the write reads the
    // header there and does not go by the loaded copy.
    EXPECT_THROW(goods.applyIncomingLines(), core::KovraError);
    EXPECT_EQ(count("select count(*) from dok2"), 0);
    EXPECT_TRUE(goods.Qvlez2.updatesPending());

    // the header this workstation sees is posted: no new line, no edit
    goods.Qvlez2.cancelUpdates();
    // The value of firma is of no interest. The call is there for its refresh, which brings the
    // voucher number into the loaded header so that the line guard sees it.
    headerFromServer("update dok1 set firma=0");
    goods.Qvlez2.append();
    EXPECT_TRUE(goods.Qvlez2.lastOperationAborted());
}

} // namespace
} // namespace kovra::goods::testing
