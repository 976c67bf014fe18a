// Offer and order lines: the item's default price, the price chain bound to
// the selected column, the stock warning, saving and its batches, the line
// guards, the header totals and flags, the whole-document recalculations,
// the printed texts, the quantity to order of a procurement order with its
// supplier, and the deferred recalculation after the VAT exemption.

#include "core/text.h"
#include "data/editcontext.h"
#include "goods/document.h"
#include "offers_fixture.h"
#include "sales/offerlines.h"
#include "sales/offers_deferred.h"

#include <QTimer>

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Both members are bare pointers that own nothing, so a table holds string literals or other text
// that outlives it. The value is read as UTF-8 where it is written to a line, so Cyrillic names
// work there.
struct Value {
    const char* field;
    const char* value;
};

// Reads an amount from plain ASCII digits with a point as the decimal sign, as in c("10.55").
Currency c(const char* v)
{
    return Currency::fromString(QString::fromLatin1(v));
}

// An amount in four decimals, trailing zeros dropped.
QString plain(Currency v)
{
    QString t = v.toString(4);
    // The test for the point guards whole amounts: "590.0000" loses its four zeros and then the
    // point, and with the point gone the loop stops at "590" instead of going on to "59".
    while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.')))
        t.chop(1);
    return t;
}

// A test opens one document with openOffer, changes its lines through the query Qprof2 and reads
// the fields back, so the rules under test run from field and record events. Two ways of writing a
// field matter here: put writes with no column selected and type with one selected, and the price
// rules bound to a column answer to the second. Amounts are compared as text without trailing
// zeros.
class OfferLinesTest : public OffersFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rows below are added to and updated in the
        // database it prepares.
        OffersFixture::SetUp();
        db().exec(QStringLiteral("insert into dok (dok, dok_opis, vid, red) values"
                                 " ('poen', 'Offer', 6, 8), ('plpor', 'План порачка', 6, 9), ('pord', 'Порачка', 6, 10)"));
        // The tariff number of an item leads to its percent: tariff 1 gives 18, tariff 5 gives 5,
        // and tariff 0 is what a foreign offer puts on its lines.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        // A1 has different values in cena2 (590) and cena5 (118), so an expected price shows which
        // column it was taken from. B2 and L3 have no price of their own, which lets later tests
        // see a supplier's price or a zero total.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena2, cena5,"
                            " descr_item, unt) values"
                            " (?,1,'A1','1#1#A1','Стол','бр.',1,590,118,'Chair','pcs'),"
                            " (?,1,'B2','1#1#B2','Маса','бр.',5,0,0,'',''),"
                            " (?,1,'L3','1#1#L3','Дорада','бр.',1,0,0,'','')",
                            {Knig, Knig, Knig}));
        // This flag makes L3 processing work, which the procurement test expects not to be
        // ordered.
        db().exec(QStringLiteral("update parts set lon=1 where itemno='L3'"));
        // The two operators differ in the right r10 alone, so a test that changes from u1 to u2
        // shows the effect of that right. The workstation row below starts with u1.
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        scenario.user(QStringLiteral("u2"), QStringLiteral("Оператор"), {QStringLiteral("f02"), QStringLiteral("r10")});
        db().exec(QStringLiteral("update comp set user_id='u1' where comp_id='ws1'"));
        for (int firma : {12, 13, 14, 20, 21, 22})
            scenario.partner(firma, QStringLiteral("Фирма %1").arg(firma));
        // The price group decides where a default price comes from: group 2 reads the item and
        // group 7 the partner's last pro-forma. Partners 13 and 14 share group 7 so that one can
        // have a pro-forma price and the other none.
        db().exec(QStringLiteral("update firmi set cgrupa=2 where firma=12"));
        db().exec(QStringLiteral("update firmi set cgrupa=7 where firma in (13, 14)"));
        // Suppliers 20 and 22 get different codes because the code selects which of the two
        // supplier prices is used; partner 21 is left without one.
        db().exec(QStringLiteral("update firmi set drz_sif='807' where firma=20"));
        db().exec(QStringLiteral("update firmi set drz_sif='276' where firma=22"));
        // The callback keeps the last status text in the fixture, where the stock test compares
        // it.
        offers.lineStatus = [this](const QString& s) { status = s; };
        // With this option at 0 a posted line waits in the query instead of going to the table at
        // once, so tests that read dok2 have to cause the write themselves.
        clientOption("fl12", 0);
    }
    void TearDown() override
    {
        // These queries are closed before the base fixture tears down, so that none of them is
        // still open on its data at that point.
        for (data::Query* q : {&offers.Qprof_cs, &offers.Qponudi, &items.Qsupply, &goods.Qimazaliha1})
            q->close();
        OffersFixture::TearDown();
    }
    // Uses the program's own key function, so a test finds the same row the program works on. The
    // default number 1 matches the number that openOffer writes.
    QString key(const char* dok, int broj = 1) { return goods::dokbroj1(kcg(), M1, QLatin1String(dok), broj); }
    // A header of kind `dok` of partner `firma` (its price group as the
    // header's), with the assignments `set` (fixed SQL), opened as the
    // offers tab opens it, with its lines.
    void openOffer(const char* dok, int firma, const QString& set = {})
    {
        const QString k = key(dok);
        // The group is read back from the partner, so the header's cg2 follows whatever SetUp or a
        // test has put in firmi.
        const QString group =
            db().scalar(data::Sql("select cgrupa from firmi where firma=?", {firma})).toString();
        // The number is fixed at 1, so two documents of one kind would get the same key. A test
        // that opens the same kind again deletes the earlier header first.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id,"
                            " firma, cfirma, cg2) values (?,?,?,?,?,?,?,1,?,'2025-03-10','u1',?,?,?)",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), QLatin1String(dok), k,
                             firma, session().cfirma(firma), group}));
        // The assignments are stored before the chain opens, so the header is read with them and
        // the rules see, for example, fl6=1 from the first line on.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {k}));
        openChain(QLatin1String(dok));
    }
    // A client option (a fixed column name) as the client's list reads it.
    void clientOption(const char* column, int value)
    {
        // Changing the table is not enough, because the open query holds the old row. The query is
        // closed, given its parameters, opened again and placed on the test's client, so a new
        // option applies to a document that is already open.
        db().exec(data::Sql(QStringLiteral("update clients set %1=?").arg(QLatin1String(column)), {value}));
        data::Query& q = clients.Qclients;
        q.close();
        q.setParam(QStringLiteral("knig"), Knig);
        q.setParam(QStringLiteral("ifclient"), 1);
        q.setParam(QStringLiteral("grcl2"), QString());
        q.open();
        q.locate(QStringLiteral("client"), Client);
    }

public:   // the case tables' steps call these
    void newLine(const QList<Value>& values = {})
    {
        // An ASSERT that fails leaves this helper but not the test that called it, so later
        // expectations may fail as a consequence. The first failure reported is the one to look
        // at.
        offers.Qprof2.append();
        ASSERT_FALSE(offers.Qprof2.lastOperationAborted());
        put(values);
    }
    // Written as code writes them: no column selected.
    void put(const QList<Value>& values)
    {
        // The empty selection is held until the end of the loop, so rules bound to a selected
        // column stay quiet. Rules that do not depend on the column, such as filling a line from
        // its item, still run, and the values go in one by one in the order given.
        data::FieldSelection none(offers.Qprof2, {});
        for (const Value& v : values)
            line(v.field)->setAsString(QString::fromUtf8(v.value));
    }
    // Typed into the column of `field` (or of `column`).
    void type(const char* field, const char* value, const char* column = nullptr)
    {
        // The column may differ from the field written, because the rules look at the selected
        // column: writing ddvp while rabatp is selected runs the rule of the first discount.
        data::FieldSelection typed(offers.Qprof2, QLatin1String(column ? column : field));
        line(field)->setAsString(QString::fromUtf8(value));
    }
    void post()
    {
        // Posting runs the calculations made on saving and brings the header totals up to date;
        // whether the row also reaches dok2 depends on fl12.
        offers.Qprof2.post();
        ASSERT_FALSE(offers.Qprof2.lastOperationAborted());
    }
    // Reads from the line the query stands on, so after first, next or a delete the same call
    // gives another line's value.
    data::Field* line(const char* name) { return offers.Qprof2.fieldByName(QLatin1String(name)); }
    data::Field* header(const char* name) { return offers.Qprof1.fieldByName(QLatin1String(name)); }
    QString amount(const char* name) { return plain(line(name)->asCurrency()); }
    QString headerAmount(const char* name) { return plain(header(name)->asCurrency()); }
    // The cache row of an item in M1.
    void stock(const char* itemno, const char* kolicina, const char* rezerv = "0")
    {
        // The row carries a joined key as well as its parts: kcg, warehouse and item with #
        // between them, built here the same way for each item. What is free to use is kolicina
        // less rezerv, so 8 and 3 leave 5.
        db().exec(data::Sql("insert into zaliha (knig, client, godina, kcg, mag, itemno, kcgmi, kolicina, rezerv)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, kcg(), M1, QLatin1String(itemno),
                             kcg() + u'#' + M1 + u'#' + QLatin1String(itemno), QLatin1String(kolicina),
                             QLatin1String(rezerv)}));
    }
    // A supplier row of an item.
    void supplier(const char* itemno, int firma, const char* fcode, const char* pe, const char* cena1, const char* cena2)
    {
        // pe is the pack size, where 0 means no packs. cena1 and cena2 are two prices for the same
        // item, and the supplier's code in firmi decides which one a line takes.
        db().exec(data::Sql("insert into supply (knig, grupap, itemno, citemno, firma, cfirma, fcode, pe, cena1, cena2)"
                            " values (?,1,?,?,?,?,?,?,?,?)",
                            {Knig, QLatin1String(itemno), QStringLiteral("1#1#") + QLatin1String(itemno), firma,
                             session().cfirma(firma), QLatin1String(fcode), QLatin1String(pe), QLatin1String(cena1),
                             QLatin1String(cena2)}));
    }
    // A stored pro-forma invoice to `firma` of item A1 at `cena2`, issued.
    void proforma(int broj, int firma, const char* data, const char* cena2)
    {
        // The parameter named data does not get in the way of data::Sql, because a name before ::
        // is looked up among namespaces and types only.
        const QString k = key("prof", broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma)"
                            " values (?,?,?,?,?,'prof',?,?,?,?)",
                            {Knig, Client, Godina, kcg(), M1, broj, k, QLatin1String(data), firma}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, kol0, kol_iz, cena2)"
                            " values (?,?,?,?,?,'prof','A1',1,1,?)",
                            {k, Knig, Client, Godina, M1, QLatin1String(cena2)}));
    }
    // Counts rows in the table, not lines in the query, so it shows whether waiting lines have
    // been written. The rows that proforma stores are left out.
    qint64 storedLines() { return count("select count(*) from dok2 where dok<>'prof'"); }

    QString status;
};

// ---------------------------------------------------------------- prices

TEST_F(OfferLinesTest, ItemPricesAndThePriceChain)
{
    // Each case opens its own document and runs its steps on the fixture, which is why the helpers
    // they call are public. The expected list names just the fields the case is about.
    struct Case {
        const char* what;
        const char* dok;
        int firma;
        const char* set;
        std::function<void(OfferLinesTest&)> steps;
        QList<Value> expected;
    };
    // The gross prices are chosen to divide evenly: 590 / 1.18 = 500 and 236 / 1.18 = 200. A net
    // price equal to the gross one then means that no VAT was taken out, as in the exempt and
    // foreign cases.
    const Case cases[] = {
        {"price group 2 takes the item's cena2, VAT 18 %", "pon", 12, "",
         [](OfferLinesTest& t) { t.newLine({{"itemno", "A1"}}); },
         {{"cena0", "590"}, {"ddvp", "18"}, {"cena02", "590"}, {"cena01", "500"}, {"opis_item", "Стол"}}},
        {"price group 7 takes the last pro-forma price to the partner", "pon", 13, "",
         [](OfferLinesTest& t) {
             // The 236 must win: 300 went to the same partner but a month earlier, and 999 is
             // later but went to partner 14. Each wrong choice would give a price of its own.
             t.proforma(7, 13, "2025-02-01", "300");
             t.proforma(8, 13, "2025-03-01", "236");
             t.proforma(9, 14, "2025-03-05", "999");
             t.newLine({{"itemno", "A1"}});
         },
         {{"cena0", "236"}, {"cena02", "236"}, {"cena01", "200"}}},
        {"price group 7 without a pro-forma price leaves the prices", "pon", 14, "",
         [](OfferLinesTest& t) { t.newLine({{"itemno", "A1"}}); },
         {{"cena0", "0"}, {"cena02", "0"}, {"cena01", "0"}}},
        {"a foreign offer: VAT 0 and the item's cena5 as it is", "poen", 12, "",
         [](OfferLinesTest& t) {
             // The item is in tariff 1, yet the line gets tariff 0 and 0 %. Net and gross are then
             // both cena5, and 2 × 118 = 236 in both amounts.
             t.newLine({{"itemno", "A1"}});
             t.type("kol0", "2");
         },
         {{"ddvp", "0"}, {"ddvt", "0"}, {"cena0", "118"}, {"cena01", "118"}, {"cena02", "118"}, {"iznos01", "236"},
          {"iznos02", "236"}}},
        {"quantity typed: the price with VAT again to three decimals", "pon", 12, "",
         [](OfferLinesTest& t) {
             // 10.0004 × 1.18 = 11.800472, which becomes 11.8 at three decimals, and 3 × 11.8 =
             // 35.4. The net amount keeps its four decimals: 3 × 10.0004 = 30.0012.
             t.newLine({{"ddvp", "18"}, {"cena01", "10.0004"}});
             t.type("kol0", "3");
         },
         {{"cena02", "11.8"}, {"iznos02", "35.4"}, {"iznos01", "30.0012"}}},
        {"a quantity written by code runs no price rule", "pon", 12, "",
         [](OfferLinesTest& t) { t.newLine({{"ddvp", "18"}, {"cena01", "10"}, {"kol0", "3"}}); },
         {{"cena02", "0"}, {"iznos02", "0"}}},
        {"a 100 % second discount does not zero the net price's rule", "pon", 12, "",
         [](OfferLinesTest& t) {
             // The gross price is 10 × 1.18 = 11.8 and the amounts are 20 and 23.6. Had the 100 %
             // discount been applied by this rule, they would all be 0.
             t.newLine({{"ddvp", "18"}, {"kol0", "2"}, {"rabatp2", "100"}});
             t.type("cena01", "10");
         },
         {{"cena02", "11.8"}, {"iznos01", "20"}, {"iznos02", "23.6"}}},
        {"the VAT percent runs the first discount's rule in its column", "pon", 12, "",
         [](OfferLinesTest& t) {
             // The gross price of 118 stays and the net one is worked back from it: 118 / 1.05 =
             // 112.38095, shown as 112.381. The net price's rule would have changed cena02
             // instead.
             t.newLine({{"kol0", "1"}, {"cena0", "118"}, {"cena02", "118"}});
             t.type("ddvp", "5", "rabatp");
         },
         {{"cena02", "118"}, {"cena01", "112.381"}}},
        {"a VAT-exempt header: the default price without VAT", "pon", 12, "fl6=1",
         [](OfferLinesTest& t) { t.newLine({{"itemno", "A1"}}); },
         {{"cena02", "590"}, {"cena01", "590"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Pro-formas live in the same tables and must go too: the 999 stored for partner 14 in the
        // second case would otherwise become the default price in the third, which expects none.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        openOffer(k.dok, k.firma, QString::fromLatin1(k.set));
        k.steps(*this);
        // The name and the tariff number are compared as text, the other fields as shortened
        // amounts. Wrapping the literal in QByteArray makes the comparison look at the characters
        // and not at the pointers.
        for (const Value& v : k.expected)
            EXPECT_EQ(v.field == QByteArray("opis_item") || v.field == QByteArray("ddvt")
                          ? line(v.field)->asString()
                          : amount(v.field),
                      QString::fromUtf8(v.value))
                << v.field;
        // The line is dropped without a post, so no pending record is carried into the next case.
        offers.Qprof2.cancel();
    }
}

// A wrong code must not look like a valid item, so the name is emptied and a message shown. The
// price stays at the 590 taken from A1, because the failed lookup changes nothing else that is
// tested here.
TEST_F(OfferLinesTest, AnUnknownItemEmptiesTheNameWithTheMessage)
{
    openOffer("pon", 12);
    newLine({{"itemno", "A1"}});
    put({{"itemno", "ZZ"}});
    EXPECT_EQ(line("opis_item")->asString(), QString());
    EXPECT_FALSE(ui->dialogs().messages().isEmpty());
    EXPECT_EQ(amount("cena0"), QStringLiteral("590"));
}

TEST_F(OfferLinesTest, StockWarningKeepsTheQuantity)
{
    // The warehouse has to ask for the check; the cases then show that the kind of document must
    // call for it as well.
    db().exec(data::Sql("update mag set kontrola1=1 where mag=?", {M1}));
    stock("A1", "5");
    struct Case {
        const char* what;
        const char* dok;
        const char* kol0;
        bool warned;
    };
    // The stock is 5. A quantity of 8 is above it, 5.001 exceeds it by a thousandth that is let
    // through, and plpor takes 8 without a word.
    const Case cases[] = {
        {"above the stock", "pon", "8", true},
        {"within the stock and its tolerance", "pon", "5.001", false},
        {"a kind not checked", "plpor", "8", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clearing the headers is enough here, since each line is cancelled at the end of its case
        // and none reaches dok2.
        db().exec(QStringLiteral("delete from dok1"));
        // Messages and status are emptied before each case, or the warning of the first would be
        // seen again in those that expect silence.
        ui->dialogs().clearShown();
        status.clear();
        openOffer(k.dok, 12);
        newLine({{"itemno", "A1"}});
        type("kol0", k.kol0);
        EXPECT_EQ(ui->dialogs().messages().contains(QStringLiteral("На залиха има само 5 од шифра A1")), k.warned);
        EXPECT_EQ(status, k.warned ? QStringLiteral("На залиха 5") : QString());
        // The warning informs but does not correct: the quantity typed is still in the line
        // whether or not a message was shown.
        EXPECT_EQ(amount("kol0"), QString::fromLatin1(k.kol0));
        offers.Qprof2.cancel();
    }
}

// ---------------------------------------------------------------- saving and totals

TEST_F(OfferLinesTest, SavingWritesTheAmountsAndTheTotalsByRate)
{
    openOffer("pon", 12);
    // The values are written as code writes them, with prices and amounts complete, so the results
    // come from the post and not from a price rule.
    newLine({{"ddvp", "18"}, {"kol0", "1"}, {"cena01", "100.4237"}, {"iznos01", "100.4237"}, {"cena02", "118.5"},
             {"iznos02", "118.5"}});
    post();
    EXPECT_EQ(amount("iznos2"), QStringLiteral("118.5"));
    EXPECT_EQ(amount("iznos1"), QStringLiteral("100.4237"));
    // The VAT of a line is the difference of its amounts and not a percentage of the net one:
    // 118.5 - 100.4237 = 18.0763.
    EXPECT_EQ(amount("izn_ddv"), QStringLiteral("18.0763"));
    newLine({{"ddvp", "5"}, {"kol0", "1"}, {"cena01", "10"}, {"iznos01", "10"}, {"cena02", "10.5"}, {"iznos02", "10.5"}});
    post();
    EXPECT_EQ(amount("iznos1"), QStringLiteral("10"));
    EXPECT_EQ(amount("izn_ddv"), QStringLiteral("0.5"));
    // Totals by rate are whole numbers: 100.4237 gives 100, 18.0763 gives 18 and the VAT of 0.5
    // gives 0. The document total comes from the lines, 118.5 + 10.5 = 129, and so differs from
    // the sum of the two rates, 118 + 10 = 128.
    const QList<Value> totals = {{"osn1", "100"}, {"ddv1", "18"}, {"vkup1", "118"}, {"osn2", "10"},
                                 {"ddv2", "0"},   {"vkup2", "10"}, {"vkup3", "129"}, {"osn0", "0"}};
    for (const Value& v : totals)
        EXPECT_EQ(headerAmount(v.field), QString::fromLatin1(v.value)) << v.field;
    EXPECT_EQ(header("fl4")->asInteger(), 0);
    // A first discount's amount from cena0.
    newLine({{"ddvp", "18"}, {"kol0", "2"}, {"cena0", "100"}, {"rabatp", "10"}, {"cena02", "90"}, {"iznos02", "180"}});
    post();
    // 10 % of 100 is 10 for a piece, and the line has 2 pieces.
    EXPECT_EQ(amount("izn_rab"), QStringLiteral("20"));
}

TEST_F(OfferLinesTest, TotalsOfForeignKindsKeepTheirDecimals)
{
    // The totals are worked out from plain values with no document open. The line has no VAT
    // percent set, so its amount lands in osn0.
    OfferTotalsLine l;
    l.iznos01 = l.iznos1 = l.iznos2 = c("10.55");
    // The same line is summed for two kinds: the foreign offer keeps 10.55, while the domestic one
    // rounds to 11.
    const OfferTotals poen = offerTotals({l}, QStringLiteral("poen"));
    EXPECT_EQ(plain(poen.vkup3), QStringLiteral("10.55"));
    EXPECT_EQ(plain(poen.osn0), QStringLiteral("10.55"));
    const OfferTotals pon = offerTotals({l}, QStringLiteral("pon"));
    EXPECT_EQ(plain(pon.vkup3), QStringLiteral("11"));
    EXPECT_EQ(plain(pon.osn0), QStringLiteral("11"));
}

TEST_F(OfferLinesTest, LinesAreWrittenInBatchesOrAtEveryPostWithAp1)
{
    openOffer("pon", 12);
    newLine({{"itemno", "A1"}});
    type("kol0", "1");
    post();
    EXPECT_EQ(storedLines(), 0);
    // The option is changed while the first line is still waiting. The next post then writes both
    // lines, so the count goes from 0 to 2 and not to 1.
    clientOption("fl12", 1);
    newLine({{"itemno", "B2"}});
    type("kol0", "1");
    post();
    EXPECT_EQ(storedLines(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where dokbroj1='%1' and itemno='A1' and iznos2=590")
                        .arg(key("pon"))),
              1);
    // A delete is written at once, with the line's colour rows.
    clientOption("fl12", 0);
    // The query stands on B2, the line just posted, and its number ties the colour row below to
    // it.
    const qint64 id = line("iddok2")->asLargeInt();
    db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, vi, icolor) values (?,?,0,'01')", {key("pon"), id}));
    // The option is back at 0, yet the delete reaches both tables without waiting. What remains is
    // A1, whose 1 × 590 is the whole total.
    offers.Qprof2.remove();
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from sizeskol")), 0);
    EXPECT_EQ(headerAmount("vkup3"), QStringLiteral("590"));
}

TEST_F(OfferLinesTest, AClosedDocumentTakesAndLosesLinesOnlyWithR10)
{
    openOffer("pon", 12);
    newLine({{"itemno", "A1"}, {"kol0", "1"}});
    post();
    // The line has to be in the table before the chain is opened again for each operator; with
    // fl12 at 0 the post alone has not put it there.
    offers.applyOfferLines();
    db().exec(QStringLiteral("update dok1 set fl5=1"));
    // The order counts: u1 is refused and leaves the single stored line as it was, and the counts
    // expected for u2 start from that one line.
    for (const char* user : {"u1", "u2"}) {
        SCOPED_TRACE(user);
        // The chain reopens the workstation's row with its operator.
        db().exec(data::Sql("update comp set user_id=? where comp_id='ws1'", {QLatin1String(user)}));
        openChain(QStringLiteral("pon"));
        const bool r10 = QByteArray(user) == "u2";
        // Editing an existing line is refused to both operators. The right r10 opens a closed
        // document for adding and deleting lines, not for changing them.
        offers.Qprof2.edit();
        EXPECT_TRUE(offers.Qprof2.lastOperationAborted());
        offers.Qprof2.append();
        EXPECT_EQ(offers.Qprof2.lastOperationAborted(), !r10);
        if (!r10)
            continue;
        put({{"itemno", "B2"}, {"kol0", "1"}});
        post();
        offers.applyOfferLines();
        // A1 and the added B2 make two rows; deleting the first of them leaves one.
        EXPECT_EQ(storedLines(), 2);
        offers.Qprof2.first();
        offers.Qprof2.remove();
        EXPECT_FALSE(offers.Qprof2.lastOperationAborted());
        EXPECT_EQ(storedLines(), 1);
    }
}

TEST_F(OfferLinesTest, DeliveryPlanRaisesTheFlagsOnly)
{
    openOffer("pord", 12);
    // A first line without a plan: nothing raises the flags.
    newLine({{"itemno", "A1"}, {"kol0", "1"}});
    post();
    // This line is planned, confirmed and received in full, but the flags speak for the whole
    // document and A1 still has no plan.
    newLine({{"itemno", "B2"}, {"kol0", "5"}, {"kol_p1", "5"}, {"conf_p1", "1"}, {"rec_p1", "1"}});
    post();
    EXPECT_EQ(header("fl4")->asInteger(), 0);
    EXPECT_EQ(header("fl5")->asInteger(), 0);

    offers.Qprof2.close();   // its pending lines written first
    db().exec(QStringLiteral("delete from dok1"));
    db().exec(QStringLiteral("delete from dok2"));
    openOffer("pord", 12);
    // The 8 pieces come in two deliveries of 5 and 3, and only the first is confirmed, so fl4
    // stays at 0 until conf_p2 is set.
    newLine({{"itemno", "A1"}, {"kol0", "8"}, {"kol_p1", "5"}, {"conf_p1", "1"}, {"kol_p2", "3"}});
    line("data_p2")->setAsDate(QDate(2025, 4, 1));
    post();
    EXPECT_EQ(header("fl4")->asInteger(), 0);
    offers.Qprof2.edit();
    put({{"conf_p2", "1"}});
    post();
    EXPECT_EQ(header("fl4")->asInteger(), 1);
    EXPECT_EQ(header("fl5")->asInteger(), 0);
    // A delivery taken to 0 loses its date and leaves the test.
    offers.Qprof1.edit();
    // The flag is taken back by hand so that the next post has to raise it again. Otherwise the 1
    // expected below could be left over from before.
    header("fl4")->setAsInteger(0);
    offers.Qprof2.edit();
    put({{"conf_p2", "0"}, {"kol_p2", "0"}});
    EXPECT_TRUE(line("data_p2")->isNull());
    // The delivery of 5 is now the only one left, and it is both confirmed and received, so both
    // flags rise although the line is for 8. The date in dfak comes from the shell's clock.
    put({{"rec_p1", "1"}});
    post();
    EXPECT_EQ(header("fl4")->asInteger(), 1);
    EXPECT_EQ(header("fl5")->asInteger(), 1);
    EXPECT_EQ(header("dfak")->asDate(), shell.clock().date());
}

// ---------------------------------------------------------------- recalculations and texts

TEST_F(OfferLinesTest, WholeDocumentRecalculations)
{
    // The header is exempt from VAT and has a document discount of 10 %. With fl6=1 the gross
    // price equals the net one, so the first results show the discount alone.
    openOffer("pon", 12, QStringLiteral("fl6=1, grabat=10"));
    newLine({{"ddvp", "18"}, {"kol0", "2"}, {"cena01", "100"}, {"iznos01", "200"}});
    post();
    newLine({{"ddvp", "18"}, {"kol0", "2"}, {"cena0", "100"}, {"rabatp", "20"}, {"cena01", "72"}, {"iznos01", "144"}});
    post();
    // The first line goes from 100 to 90, and 2 × 90 = 180. The second has its own discount as
    // well: 100 less 20 % is 80, less 10 % is 72, and 2 × 72 = 144.
    offers.recalcDocumentDiscount();
    offers.Qprof2.first();
    EXPECT_EQ(amount("cena02"), QStringLiteral("90"));
    EXPECT_EQ(amount("iznos02"), QStringLiteral("180"));
    offers.Qprof2.next();
    EXPECT_EQ(amount("cena02"), QStringLiteral("72"));
    EXPECT_EQ(amount("iznos02"), QStringLiteral("144"));

    // "Рекалкулирај цени со ддв": the net price's rule on every line, written.
    offers.Qprof1.edit();
    // Ending the exemption is what makes the next recalculation add VAT to the net prices.
    header("fl6")->setAsInteger(0);
    offers.Qprof1.post();
    offers.Qprof2.first();
    offers.recalcPricesWithVat();
    offers.Qprof2.first();
    // 90 × 1.18 = 106.2 and twice that is 212.4. The other line gives 72 × 1.18 = 84.96 and
    // 169.92, so the total is 382.32, stored as 382.
    EXPECT_EQ(amount("cena02"), QStringLiteral("106.2"));
    EXPECT_EQ(amount("iznos02"), QStringLiteral("212.4"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where iznos02=212.4")), 1);
    EXPECT_EQ(db().scalar(data::Sql("select vkup3 from dok1 where dokbroj1=?", {key("pon")})).toString(),
              QStringLiteral("382"));
}

TEST_F(OfferLinesTest, PrintedTextsAndTheConsistencyIndicator)
{
    // The arguments are the name, the text added to the line, the unit, the foreign name and the
    // foreign unit. The flag asks for Latin texts; without it the name and the added text are
    // joined by a space.
    EXPECT_EQ(offerLineShown({QStringLiteral("Стол"), QStringLiteral("бел"), QStringLiteral("бр."), {}, {}}, false).opis2,
              QStringLiteral("Стол бел"));
    // With no foreign name or unit given, the item's own texts are converted by core::mb_en, and
    // the added text follows.
    const OfferLineShown latin =
        offerLineShown({QStringLiteral("Стол"), QStringLiteral("white"), QStringLiteral("бр."), {}, {}}, true);
    EXPECT_EQ(latin.opis2, core::mb_en(QStringLiteral("Стол")) + QStringLiteral(" white"));
    EXPECT_EQ(latin.em2, core::mb_en(QStringLiteral("бр.")));
    // A foreign name and unit are used as they are, ahead of any conversion. The empty added text
    // leaves no space at the end.
    const OfferLineShown named = offerLineShown(
        {QStringLiteral("Стол"), {}, QStringLiteral("бр."), QStringLiteral("Chair"), QStringLiteral("pcs")}, true);
    EXPECT_EQ(named.opis2, QStringLiteral("Chair"));
    EXPECT_EQ(named.em2, QStringLiteral("pcs"));

    // The partner invoiced in English prints Latin texts on any kind; the
    // indicator is worked out on every kind.
    db().exec(QStringLiteral("update firmi set vidfakt='I' where firma=12"));
    openOffer("pon", 12);
    newLine({{"itemno", "A1"}, {"opis", "x"}});
    type("kol0", "1");
    EXPECT_EQ(line("opis2")->asString(), QStringLiteral("Chair x"));
    EXPECT_EQ(line("em2")->asString(), QStringLiteral("pcs"));
    // The rules gave a net amount of 500 for one piece. Writing 511 over it puts the amount at
    // odds with the price, and the indicator follows at once, before any post.
    put({{"iznos01", "511"}});
    EXPECT_EQ(line("test_razlika")->asInteger(), 22);
}

// ---------------------------------------------------------------- quantities to order

TEST_F(OfferLinesTest, QuantityToOrderAndPacks)
{
    struct Case {
        const char* what;
        const char* kol0;
        const char* staracena;
        const char* kol_rez;
        bool processing;
        const char* pe;
        const char* covered;
        const char* ordered;
    };
    // In the first case 8 in stock less 3 reserved covers 5, leaving 20, which takes two packs of
    // 12. A reservation above the stock covers 0 and not a negative quantity. With packs of 10,
    // 20.05 is left as it is while 20.15 goes up to 30.
    const Case cases[] = {
        {"part covered, two packs of 12", "25", "8", "3", false, "12", "5", "24"},
        {"a remainder of 0.05 stays", "20.05", "0", "0", false, "10", "0", "20.05"},
        {"a remainder of 0.15 takes a pack", "20.15", "0", "0", false, "10", "0", "30"},
        {"full cover orders nothing", "25", "30", "0", false, "12", "25", "0"},
        {"reservation above stock", "7", "4", "9", false, "0", "0", "7"},
        {"processing work orders nothing", "25", "0", "0", true, "12", "0", "0"},
        {"a pack of 0.4 counts as none", "3.3", "0", "0", false, "0.4", "0", "3.3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const OrderQuantity q = orderQuantity(c(k.kol0), c(k.staracena), c(k.kol_rez), k.processing);
        EXPECT_EQ(plain(q.covered), QLatin1String(k.covered));
        EXPECT_EQ(plain(packRounded(q.toOrder, c(k.pe))), QLatin1String(k.ordered));
    }
    // The code 807 and an empty code both take the first price, and another code takes the second.
    EXPECT_EQ(plain(supplierPrice(QStringLiteral("807"), c("5"), c("3"))), QStringLiteral("5"));
    EXPECT_EQ(plain(supplierPrice(QString(), c("5"), c("3"))), QStringLiteral("5"));
    EXPECT_EQ(plain(supplierPrice(QStringLiteral("276"), c("5"), c("3"))), QStringLiteral("3"));
}

TEST_F(OfferLinesTest, AProcurementOrderLineTakesItsSupplier)
{
    // A1 has one supplier and B2 two, which is the difference between a supplier filled in by
    // itself and one that is left to the operator.
    supplier("A1", 20, "X-1", "12", "5", "3");
    supplier("B2", 20, "B-20", "0", "7", "2");
    supplier("B2", 22, "B-22", "0", "9", "4");
    stock("A1", "8", "3");
    openOffer("plpor", 12);

    // One supplier: everything at once.
    newLine({{"itemno", "A1"}});
    EXPECT_EQ(line("nb2")->asInteger(), 20);
    EXPECT_EQ(line("opis3")->asString(), QStringLiteral("Фирма 20"));
    EXPECT_EQ(line("model1")->asString(), QStringLiteral("X-1"));
    EXPECT_EQ(amount("cena01"), QStringLiteral("5"));
    EXPECT_EQ(amount("staracena"), QStringLiteral("8"));
    EXPECT_EQ(amount("kol_rez"), QStringLiteral("3"));
    // 25 less the free 8 - 3 = 5 leaves 20, which takes two packs of 12, so 24 are ordered. The
    // amount follows the ordered quantity and not the typed one: 24 × 5 = 120.
    type("kol0", "25");
    EXPECT_EQ(amount("cena3"), QStringLiteral("5"));
    EXPECT_EQ(amount("kol_por"), QStringLiteral("24"));
    EXPECT_EQ(amount("iznos01"), QStringLiteral("120"));
    // A supplier without a row for the item: its name, no pack, the code and price kept.
    put({{"nb2", "21"}});
    EXPECT_EQ(line("opis3")->asString(), QStringLiteral("Фирма 21"));
    EXPECT_EQ(line("model1")->asString(), QStringLiteral("X-1"));
    EXPECT_EQ(amount("kol_por"), QStringLiteral("20"));
    EXPECT_EQ(amount("cena01"), QStringLiteral("5"));
    EXPECT_EQ(amount("iznos01"), QStringLiteral("100"));
    post();

    // Two suppliers: the operator picks; a foreign one gives its own currency's price.
    newLine({{"itemno", "B2"}});
    EXPECT_EQ(line("nb2")->asInteger(), 0);
    // Supplier 22 has the code 276, so the price is the second one, 4, and not 9. There is no
    // stock row and no pack for B2, so all 4 pieces are ordered, for 16.
    put({{"kol0", "4"}, {"nb2", "22"}});
    EXPECT_EQ(line("model1")->asString(), QStringLiteral("B-22"));
    EXPECT_EQ(amount("cena01"), QStringLiteral("4"));
    EXPECT_EQ(amount("kol_por"), QStringLiteral("4"));
    EXPECT_EQ(amount("iznos01"), QStringLiteral("16"));
    post();

    // Processing work is not ordered.
    supplier("L3", 20, "L-1", "1", "2", "1");
    // The single supplier is still filled in, but its price of 2 is not taken and the quantity to
    // order stays 0.
    newLine({{"itemno", "L3"}});
    type("kol0", "6");
    EXPECT_EQ(amount("kol_por"), QStringLiteral("0"));
    EXPECT_EQ(amount("cena01"), QStringLiteral("0"));
    EXPECT_EQ(line("nb2")->asInteger(), 20);
}

// ---------------------------------------------------------------- deferred recalculation

TEST_F(OfferLinesTest, TheVatExemptionRecalculatesTheLinesAtTheTick)
{
    // The object has to exist before the header is edited, since it is what starts the timer when
    // the exemption changes.
    OffersDeferred deferred(offers);
    EXPECT_FALSE(deferred.Timer12->isActive());
    openOffer("pon", 12);
    for (const char* kol0 : {"1", "2", "3"}) {
        newLine({{"ddvp", "18"}, {"kol0", kol0}, {"cena01", "10"}});
        // The quantity is entered a second time with its column selected, because the one written
        // by newLine runs no price rule and would leave cena02 at 0.
        type("kol0", kol0);
        post();
    }
    offers.Qprof1.edit();
    // Several changes in one edit lead to one recalculation, made for the value that stands when
    // the timer fires.
    header("fl6")->setAsInteger(1);
    header("fl6")->setAsInteger(0);
    header("fl6")->setAsInteger(1);
    offers.Qprof1.post();
    EXPECT_TRUE(deferred.Timer12->isActive());
    EXPECT_EQ(deferred.Timer12->interval(), 1000);
    offers.Qprof2.first();
    // The first line still has its price with VAT, 10 × 1.18 = 11.8: saving the header has only
    // started the timer.
    EXPECT_EQ(amount("cena02"), QStringLiteral("11.8"));
    // The handler is called directly, so the test does not wait for the second to pass. It also
    // stops the timer, so the work is not repeated.
    deferred.Timer12Timer();
    EXPECT_FALSE(deferred.Timer12->isActive());
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where cena02=10 and iznos02=kol0*10")), 3);

    // A closed document is left alone.
    db().exec(QStringLiteral("update dok1 set fl4=1, fl6=0"));
    openChain(QStringLiteral("pon"));
    offers.Qprof1.edit();
    header("fl6")->setAsInteger(0);
    offers.Qprof1.post();
    deferred.Timer12Timer();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2 where cena02=10")), 3);
}

} // namespace
} // namespace kovra::sales::testing
