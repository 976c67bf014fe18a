// Header totals of incoming and outgoing documents from their lines, an
// import receipt's customs rows, the per-line serial and colour counts, and
// the price passes after the header's VAT switch or discount.

#include "data/editcontext.h"
#include "goods/goods_fixture.h"
#include "support/ui_harness.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace kovra::goods::testing {
namespace {

using core::Currency;

// The one warehouse these database tests use. It is part of the document key, so SetUp, seed and
// the calls to dokbroj1 must all use the same value.
const QString M1 = QStringLiteral("M1");

// One seeded line: the item and the amounts the totals read.
struct SeedLine {
    // Amounts are kept as text and turned into Currency when inserted, so a case can state four
    // decimals exactly. The keys of amounts are pasted into the SQL as column names and must exist
    // in dok2; a column left out is not written at all.
    const char* itemno;
    const char* ddvp;
    std::map<QString, const char*> amounts;   // dok2 column → value
};

// A row for the parts table. The lines carry only an item number, so tariff class, service flag,
// customs tariff and the way serials are counted have to come from here.
struct Item {
    const char* itemno;
    int ddvt;
    int usluga;
    const char* ctarifa;
    int sbkol;
};

// Seeds a document by SQL, opens it through the goods queries and lets a test call a totals or
// price pass on it. A test that goes through several documents must call clearDocuments, then
// seed, then close the document's queries, because seed writes the same number 1 each time and
// opens only queries that are inactive.
class TotalsTest : public GoodsTest {
protected:
    // The base fixture comes first, since the database and the goods module are used right after
    // it. Messages are recorded so that a test can assert that the operator saw none.
    void SetUp() override
    {
        GoodsTest::SetUp();
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        warehouse(M1);
        kinds(M1, {"prd", "uvoz", "isk", "DP"}, 1);
        scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
        goods.vlezSwitches = {true, true};
        goods.izlezSwitches = {true, true};
        // The four items cover the cases the totals tell apart. A1 and A2 share tariff class 1 but
        // differ in customs tariff and in sbkol, S1 is a service without a customs tariff, and Z3
        // has class 3 but shares T-A with A1, so two items fall into one customs row.
        for (const Item& i : {Item{"A1", 1, 0, "T-A", 0}, Item{"A2", 1, 0, "T-B", 1}, Item{"S1", 0, 1, "", 0},
                              Item{"Z3", 3, 0, "T-A", 0}})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, ddvt, usluga, ctarifa, sbkol)"
                                " values (?,?,?,?,?,?,?)",
                                {Knig, QLatin1String(i.itemno), QLatin1String(i.itemno), i.ddvt, i.usluga,
                                 QLatin1String(i.ctarifa), i.sbkol}));
    }
    // Undoes SetUp in reverse: the queries are closed while the fixture still stands, lines before
    // headers and headers before lists, then the interface scope goes, and the base fixture is
    // torn down last.
    void TearDown() override
    {
        for (data::Query* q : {&goods.Quvoz2, &goods.QvlezSB, &goods.Qvlez_cs, &goods.Qvlez2, &goods.Qvlez1,
                               &goods.QList_vl, &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_vl,
                               &goods.Qdok_iz})
            q->close();
        ui.reset();
        GoodsTest::TearDown();
    }
    // A header of kind `dok` numbered 1 with its lines, opened on its tab.
    void seed(const QString& dok, const std::vector<SeedLine>& lines, const char* kurs = "0",
              const QString& headerSet = {})
    {
        // The number is fixed at 1, so two documents of one kind would get the same key. That is
        // why the loops empty the tables before seeding again.
        const QString key = dokbroj1(kcg(), M1, dok, 1);
        // The 999 in prenddv, osn1 and vkup3 is a marker. A totals pass that fails to write one of
        // them leaves 999 behind, which a case expecting 0 then catches, above all the document
        // without lines.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, kurs,"
                            " prenddv, osn1, vkup3, user_id) values (?,?,?,?,?,?,1,?,?,?,999,999,999,'u1')",
                            {Knig, Client, Godina, kcg(), M1, dok, key, QDate(2025, 3, 1),
                             QVariant::fromValue(Currency::fromString(QLatin1String(kurs)))}));
        // headerSet is pasted in as the body of a SET clause, for example grabat=10, so string
        // values need their own quotes. It runs before the document is opened, so the queries read
        // the changed header.
        if (!headerSet.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(headerSet), {key}));
        for (const SeedLine& l : lines) {
            QString cols = QStringLiteral("dokbroj1, knig, client, godina, mag, dok, itemno, citemno, ddvp");
            QString marks = QStringLiteral("?,?,?,?,?,?,?,?,?");
            QVariantList values{key,  Knig, Client, Godina, M1, dok, QLatin1String(l.itemno), QLatin1String(l.itemno),
                                QVariant::fromValue(Currency::fromString(QLatin1String(l.ddvp)))};
            // Column names, placeholders and values grow together, one of each per amount. The
            // values are bound in the order of the column list, so the three must stay in step.
            for (const auto& [col, v] : l.amounts) {
                cols += u',' + col;
                marks += QStringLiteral(",?");
                values << QVariant::fromValue(Currency::fromString(QLatin1String(v)));
            }
            db().exec(data::Sql(QStringLiteral("insert into dok2 (%1) values (%2)").arg(cols, marks), values));
        }
        // Just these two kinds count as incoming; another kind is opened through the outgoing
        // queries. A new incoming kind has to be added here, or the incoming header and lines stay
        // closed.
        const bool incoming = dok == u"prd" || dok == u"uvoz";
        db().exec(data::Sql(incoming ? "update comp set user_id='u1', mag_vl=?, dok_vl=? where comp_id='ws1'"
                                     : "update comp set user_id='u1', mag_iz=?, dok_iz=? where comp_id='ws1'",
                            {M1, dok}));
        // The session row was changed by plain SQL, so it is opened again after the update for the
        // module to see the warehouse and kind.
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        // The kind list writes its current kind into the session record.
        data::Query& kinds = incoming ? goods.Qdok_vl : goods.Qdok_iz;
        if (!kinds.isActive())
            kinds.open();
        kinds.locate(QStringLiteral("dok"), dok);
        // Listed from the outside in: the document list, its header, then the header's lines. The
        // loop below opens them in this order.
        const std::vector<data::Query*> chain = incoming
            ? std::vector<data::Query*>{&goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2}
            : std::vector<data::Query*>{&goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2};
        // A query that is already open is left as it is and would go on showing the previous
        // document. The tests therefore close these queries at the end of each case.
        for (data::Query* q : chain)
            if (!q->isActive())
                q->open();
    }
    // Empties the document tables but keeps the items and kinds from SetUp. The serial and colour
    // tables are not touched, so a looping test that fills them would have to clear them itself.
    void clearDocuments()
    {
        for (const char* table : {"dok1", "dok2", "uvoz2"})
            db().exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }
    Currency field(const data::Dataset& ds, const QString& name) { return ds.fieldByName(name)->asCurrency(); }
    // Checks just the columns named in expected; others may hold anything. Both sides are printed
    // with four decimals, so 201 and 201.0000 agree and a failure shows readable amounts.
    void expectColumns(const data::Dataset& ds, const std::map<QString, const char*>& expected, const char* what)
    {
        for (const auto& [name, v] : expected)
            EXPECT_EQ(field(ds, name).toString(4), Currency::fromString(QLatin1String(v)).toString(4))
                << what << ": " << name.toStdString();
    }

    std::unique_ptr<test::UiScope> ui;
};

using Columns = std::map<QString, const char*>;

// A document of a kind and rate with its lines, and the header columns expected.
struct TotalsCase {
    // Names the case in failure messages, since all cases of a test run through one loop.
    const char* what;
    const char* dok;
    const char* kurs;
    std::vector<SeedLine> lines;
    Columns expected;
};

// Each case seeds a document, runs the incoming pass, checks the header in memory and then checks
// that the stored header agrees with it.
TEST_F(TotalsTest, IncomingHeaderTotals)
{
    // Sums are rounded after adding: two lines of 100.40 make 200.80 and osn1 201, where rounding
    // each line would give 200. The currency total iznosdev stays at 200.80. The shop value 30.5
    // is expected as 30, not 31. Line rate and item tariff are separate: Z3 at 5 % goes into osn2
    // and vkup2, while its class 3 puts the shop value into vkup05.
    const TotalsCase cases[] = {
        {"sums rounded to whole denars after adding",
         "prd",
         "0",
         {{"A1", "18", {{"iznos1", "100.40"}, {"izn_ddv", "18.07"}, {"iznos2", "118.47"}, {"dolguva_m1", "100.40"}, {"iznos01", "100.40"}}},
          {"A1", "18", {{"iznos1", "100.40"}, {"izn_ddv", "18.07"}, {"iznos2", "118.47"}, {"dolguva_m1", "100.40"}, {"iznos01", "100.40"}}}},
         {{"osn1", "201"}, {"ddv1", "36"}, {"vkup1", "237"}, {"vkup3", "237"}, {"pobaruva_f", "237"},
          {"dolguva_m1", "201"}, {"iznosdev", "200.80"}, {"prenddv", "0"}}},
        {"7 % counts in no rate class",
         "prd",
         "0",
         {{"A1", "7", {{"iznos1", "100"}, {"izn_ddv", "7"}, {"iznos2", "107"}, {"dolguva_m1", "100"}, {"iznos01", "100"}}}},
         {{"osn0", "0"}, {"osn1", "0"}, {"osn2", "0"}, {"osn5", "0"}, {"vkup3", "0"}, {"dolguva_m1", "100"},
          {"pobaruva_f", "107"}, {"iznosdev", "100"}}},
        {"retail classes by the item's tariff, services, 6690",
         "prd",
         "0",
         {{"S1", "0", {{"iznos1", "50"}, {"iznos2", "50"}, {"iznos3", "50"}}},
          {"A1", "18", {{"iznos1", "100"}, {"izn_ddv", "18"}, {"iznos2", "118"}, {"iznos3", "150"}, {"izn_ddv3", "22.88"}}},
          {"Z3", "5", {{"iznos1", "20"}, {"izn_ddv", "1"}, {"iznos2", "21"}, {"iznos3", "30.5"}, {"izn_ddv3", "2.77"}}}},
         {{"osn0", "50"}, {"osn2", "20"}, {"vkup2", "21"}, {"vkup00", "50"}, {"vkup01", "150"}, {"vkup05", "30"},
          {"ddv01", "23"}, {"ddv05", "3"}, {"pusluga", "50"}, {"vkup3", "189"},
          // 50 + 150 + 30 − 23 − 3 − 50 − 100 − 20 + 50
          {"v6690", "84"}}},
        {"an import's claim is the rate times the currency total",
         "uvoz",
         "61.5",
         {{"A1", "18", {{"iznos01", "100.05"}, {"iznos2", "5000"}, {"prenddv", "12"}}},
          {"A2", "18", {{"iznos01", "0.05"}, {"iznos2", "1000"}}}},
         // 61.5 × 100.10 = 6156.15
         // prenddv comes from the customs rows (none carry VAT here), not from the lines
         {{"pobaruva_f", "6156"}, {"iznosdev", "100.10"}, {"prenddv", "0"}}},
        {"a document without lines gets zeros", "prd", "0", {}, {{"osn1", "0"}, {"vkup3", "0"}, {"pobaruva_f", "0"}}},
    };
    for (const TotalsCase& c : cases) {
        clearDocuments();
        seed(QLatin1String(c.dok), c.lines, c.kurs);
        goods.QVlez2_total();
        expectColumns(goods.Qvlez1, c.expected, c.what);
        // Writes the header to the database. The query below has no where clause, so it relies on
        // clearDocuments having left a single header in dok1.
        goods.Qvlapdate();
        EXPECT_EQ(Currency::fromString(db().scalar(data::Sql("select pobaruva_f from dok1")).toString()),
                  field(goods.Qvlez1, QStringLiteral("pobaruva_f")))
            << c.what;
        // Closing the queries makes seed open them afresh for the next case.
        for (data::Query* q : {&goods.Quvoz2, &goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
    }
}

// The same loop for outgoing documents, which compare base, VAT and total and also work out the
// shop margin.
TEST_F(TotalsTest, OutgoingHeaderTotals)
{
    // Base 1000 plus VAT 181 is 1181. Against a total of 1180 the VAT gives way and becomes 180;
    // against 1183 the gap is two and 181 stays. In the daily report the margin is 218 − 100 =
    // 118, its VAT 118 × 18 / 118 = 18, and ddv1 takes that 18 instead of the line's 33. For the
    // issue in currency, 615 / 61.5 gives 10, so the line's iznos02 of 11 is not used.
    const TotalsCase cases[] = {
        {"VAT one denar off goes into the VAT",
         "isk",
         "0",
         {{"A1", "18", {{"iznos1", "1000"}, {"izn_ddv", "181"}, {"iznos2", "1180"}}}},
         {{"osn1", "1000"}, {"ddv1", "180"}, {"vkup1", "1180"}, {"dolguva_f", "1180"}, {"vkup3", "1180"}}},
        {"two denars off stay",
         "isk",
         "0",
         {{"A1", "18", {{"iznos1", "1000"}, {"izn_ddv", "181"}, {"iznos2", "1183"}}}},
         {{"ddv1", "181"}, {"vkup1", "1183"}}},
        {"daily report: the margin's VAT by the line's rate",
         "DP",
         "0",
         {{"A1", "18", {{"pobaruva_m1", "218"}, {"dolguva_m1", "100"}, {"iznos1", "185"}, {"iznos2", "218"}, {"izn_ddv", "33"}}}},
         {{"vkup01", "118"}, {"ddv01", "18"}, {"ddv1", "18"}, {"ddv02", "0"}, {"v6690", "-33"}}},
        {"other kinds: margin by the item's tariff, no shop VAT",
         "isk",
         "0",
         {{"Z3", "7", {{"pobaruva_m1", "130"}, {"dolguva_m1", "100"}, {"iznos1", "130"}, {"iznos2", "139.1"}}}},
         {{"vkup05", "30"}, {"ddv05", "0"}, {"osn0", "0"}, {"vkup3", "0"}, {"dolguva_f", "139"},
          {"pobaruva_m1", "130"}, {"v6690", "-130"}}},
        {"an issue in currency: iznosdev from iznos1 by the rate",
         "isk",
         "61.5",
         {{"A1", "0", {{"iznos1", "615"}, {"iznos2", "615"}, {"iznos02", "11"}}}},
         {{"iznosdev", "10"}, {"osn0", "615"}}},
    };
    for (const TotalsCase& c : cases) {
        clearDocuments();
        seed(QLatin1String(c.dok), c.lines, c.kurs);
        goods.QIzlez2_total();
        expectColumns(goods.Qizlez1, c.expected, c.what);
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz})
            q->close();
    }
}

// The customs rows are rebuilt from the lines: sums are brought up to date, missing tariffs get a
// row, and tariffs no longer on a line lose theirs.
TEST_F(TotalsTest, ImportCustomsRowsFollowTheLinesTariffs)
{
    seed(QStringLiteral("uvoz"), {{"A1", "18", {{"iznos01", "10"}}}, {"Z3", "18", {{"iznos01", "5.5"}}},
                                  {"A2", "18", {{"iznos01", "20"}}}});
    const QString key = dokbroj1(kcg(), M1, QStringLiteral("uvoz"), 1);
    // One row for each outcome. T-A has a stale sum and must become 10 + 5.5 = 15.50, T-C has no
    // line and must go, and the row of vid 2 must survive although no line matches it. T-C's duty
    // of 50 leaves with it, so tros3 is 100.4 rounded to 100 and not 150.
    db().exec(data::Sql("insert into uvoz2 (dokbroj1, vid, ctarifa, iznoseur, carina) values"
                        " (?,1,'T-A',0,100.4),(?,1,'T-C',7,50),(?,2,'',0,0)",
                        {key, key, key}));
    // Reads the table rather than the open query, so it shows what was really stored. The row of
    // vid 2 has an empty tariff, hence the two spaces in its expected text.
    auto rows = [&] {
        QStringList out;
        auto rs = db().query(data::Sql("select vid, ctarifa, iznoseur from uvoz2 order by vid, ctarifa"));
        while (rs.next())
            out << rs.text(0) + u' ' + rs.text(1) + u' ' + Currency::fromString(rs.text(2)).toString(2);
        return out;
    };

    goods.QVlez2_total();
    EXPECT_EQ(rows(), (QStringList{"1 T-A 15.50", "1 T-B 20.00", "2  0.00"}));
    // The customs total follows the rows that remain.
    EXPECT_EQ(field(goods.Qvlez1, QStringLiteral("tros3")), Currency::fromUnits(100));

    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("itemno"), QStringLiteral("A2")));
    // A2 is the one line with T-B, so removing it must take that customs row along at the next
    // pass.
    goods.Qvlez2.remove();
    goods.QVlez2_total();
    EXPECT_EQ(rows(), (QStringList{"1 T-A 15.50", "2  0.00"}));

    // While uvz is set nothing changes.
    goods.uvz = true;
    // With both remaining lines at 1, a pass that did run would store 2.00 for T-A. The unchanged
    // 15.50 shows that it did not.
    db().exec(data::Sql("update dok2 set iznos01=1"));
    goods.Qvlez2.refresh();
    goods.QVlez2_total();
    EXPECT_EQ(rows(), (QStringList{"1 T-A 15.50", "2  0.00"}));
}

// One step of line entry as the grid does it: a new line typed in, a
// column of a line typed over, a line deleted, or the pending lines written.
struct Step {
    // Says which of the other members are read: Add takes the item fields and typed, Type takes
    // row and typed, Delete takes row alone, and Write takes none.
    enum Op { Add, Type, Delete, Write } op;
    int row = -1;                // Type, Delete: the visible row
    const char* itemno = "";     // Add: item, its tariff class and customs tariff, VAT percent
    int ddvt = 0;
    const char* ctarifa = "";
    const char* ddvp = "0";
    Columns typed = {};          // Add, Type: columns typed in this order
};

Step add(const char* itemno, int ddvt, const char* ctarifa, const char* ddvp, Columns typed)
{
    return {Step::Add, -1, itemno, ddvt, ctarifa, ddvp, std::move(typed)};
}
Step typeOver(int row, Columns typed)
{
    return {Step::Type, row, "", 0, "", "0", std::move(typed)};
}
Step deleteRow(int row)
{
    return {Step::Delete, row};
}
const Step writeLines{Step::Write};

// The incoming pass runs once after opening. From then on the header has to follow the edits by
// itself, and after each step it is compared with incomingTotals worked out afresh over all lines.
TEST_F(TotalsTest, RunningTotalsAreTheFullWalksTotals)
{
    struct Case {
        const char* what;
        const char* dok;
        const char* kurs;
        std::vector<Step> steps;
    };
    // Prices with four decimals and halves: a total rounded per line, or a
    // line taken off by other values than it was added with, shows.
    const Case cases[] = {
        {"rate classes, a rate in none, shop values, edits and deletes",
         "prd",
         "0",
         {add("A1", 1, "T-A", "18", {{"kol0", "3"}, {"cena01", "10.1667"}}),
          add("Z3", 3, "T-A", "5", {{"kol0", "1"}, {"cena01", "0.5"}, {"cena3", "7.25"}}),
          add("A2", 1, "T-B", "10", {{"kol0", "7"}, {"cena01", "1.0714"}}),
          add("A1", 1, "T-A", "7", {{"kol0", "2"}, {"cena01", "3.3333"}}),
          add("S1", 0, "", "0", {{"kol0", "1"}, {"cena01", "0.5"}}),
          typeOver(0, {{"kol0", "4"}}),
          typeOver(2, {{"ddvp", "18"}}),
          deleteRow(1),
          typeOver(1, {{"cena01", "2.5"}, {"cena3", "3.5"}}),
          writeLines,
          typeOver(0, {{"kol0", "1"}}),
          deleteRow(0),
          add("A2", 1, "T-B", "18", {{"kol0", "1"}, {"cena01", "0.4999"}})}},
        {"discounts on the line, the stored lines edited and deleted",
         "prd",
         "0",
         {add("A1", 1, "T-A", "18", {{"kol0", "3"}, {"rabatp", "10"}, {"cena01", "33.3333"}}),
          add("A2", 1, "T-B", "18", {{"kol0", "1"}, {"rabatp2", "2.5"}, {"cena0", "101"}}),
          typeOver(2, {{"rabatp", "12.5"}}),
          typeOver(0, {{"kol0", "5"}}),
          deleteRow(1),
          typeOver(0, {{"rabatp", "3"}})}},
        {"an import: the currency total and the customs rows by tariff",
         "uvoz",
         "61.5",
         {add("A1", 1, "T-A", "18", {{"kol0", "2"}, {"cena01", "1.25"}}),
          add("A2", 1, "T-B", "18", {{"kol0", "1"}, {"cena01", "3.3333"}}),
          add("Z3", 3, "T-A", "5", {{"kol0", "3"}, {"cena01", "0.0001"}}),
          typeOver(3, {{"kol0", "4"}}),
          deleteRow(2),
          deleteRow(0),
          typeOver(0, {{"cena01", "2.2"}})}},
    };
    data::Query& lines = goods.Qvlez2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearDocuments();
        // two lines stored before the document is opened
        seed(QLatin1String(c.dok),
             {{"A1", "18", {{"kol0", "1"}, {"iznos1", "10.5"}, {"izn_ddv", "1.89"}, {"iznos2", "12.39"}, {"iznos01", "10.5"}}},
              {"S1", "0", {{"kol0", "1"}, {"iznos1", "0.5"}, {"iznos2", "0.5"}, {"iznos01", "0.5"}}}},
             c.kurs);
        // Gives the running totals their starting point from the two stored lines. No later step
        // calls it, so an error in adding or taking off a line cannot be hidden by a new full
        // pass.
        goods.QVlez2_total();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& st = c.steps[i];
            auto type = [&](const Columns& typed) {
                // Columns is a sorted map, so the values are entered by column name: cena01 comes
                // before kol0 and rabatp, however the case lists them. Each column is made the
                // selected one first, as it would be when the operator types into the grid.
                for (const auto& [name, v] : typed) {
                    data::setSelectedField(lines, name);
                    lines.fieldByName(name)->setValueFromControl(QLatin1String(v));
                }
            };
            switch (st.op) {
            case Step::Add: {
                lines.append();
                {
                    // The item fields are set with no column selected, unlike the typed ones. The
                    // inner block ends that empty selection before type starts selecting columns
                    // itself.
                    data::FieldSelection none(lines, {});
                    lines.fieldByName(QStringLiteral("itemno"))->setAsString(QLatin1String(st.itemno));
                    lines.fieldByName(QStringLiteral("ddvt"))->setAsInteger(st.ddvt);
                    lines.fieldByName(QStringLiteral("ctarifa"))->setAsString(QLatin1String(st.ctarifa));
                }
                // The VAT percent is typed before the other columns, so it is already on the line
                // when prices and quantities are entered.
                type({{"ddvp", st.ddvp}});
                type(st.typed);
                lines.post();
                break;
            }
            case Step::Type:
                // Rows are counted as they stand at this step, stored lines included, so a delete
                // shifts the numbers that later steps of the case must use.
                lines.setCurrentRow(st.row);
                lines.edit();
                type(st.typed);
                lines.post();
                break;
            case Step::Delete:
                lines.setCurrentRow(st.row);
                lines.remove();
                break;
            case Step::Write:
                // Writes the pending lines in the middle of the sequence. The steps after it edit
                // and delete lines that have been written, and the totals must carry on from
                // there.
                goods.applyIncomingLines();
                break;
            }
            // A refused step would leave lines and header unchanged but still in agreement, and
            // the comparison below would pass without testing anything.
            ASSERT_FALSE(lines.lastOperationAborted());
            // The full walk over the lines where they stand.
            std::vector<TotalsLine> all;
            std::map<QString, Currency> byTariff;
            // Reads a cell by row number, so the walk leaves the current line where the step put
            // it.
            auto at = [&](int r, const char* name) {
                return lines.currencyAt(r, lines.fieldByName(QLatin1String(name))->index());
            };
            auto value = [&](int r, const char* name) {
                return lines.valueAt(r, lines.fieldByName(QLatin1String(name))->index());
            };
            for (int r = 0; r < lines.rowCount(); ++r) {
                // The values are matched to the members of TotalsLine by position. A change in
                // that struct's order must be repeated here, or amounts of the same type would
                // swap without a compile error.
                all.push_back({at(r, "dolguva_m1"), at(r, "pobaruva_m1"), at(r, "dolguva_m2"), at(r, "pobaruva_m2"),
                               at(r, "iznos1"), at(r, "iznos2"), at(r, "izn_ddv"), at(r, "iznos3"), at(r, "izn_ddv3"),
                               at(r, "iznos01"), at(r, "iznos02"), at(r, "prenddv"), at(r, "ddvp"),
                               value(r, "ddvt").toInt(), value(r, "usluga").toInt() == 1,
                               value(r, "ctarifa").toString()});
                // Lines without a tariff, such as the stored S1, are added up under the empty
                // string and so need a customs row of their own.
                byTariff[all.back().ctarifa] += all.back().iznos01;
            }
            const DocumentTotals full = incomingTotals(all, QLatin1String(c.dok), Currency::fromString(QLatin1String(c.kurs)));
            // The header as the running totals wrote it.
            std::map<QString, Currency> expected{
                {"dolguva_m1", full.dolguva_m1}, {"pobaruva_f", full.pobaruva_f}, {"osn0", full.osn0},
                {"osn1", full.osn1}, {"osn2", full.osn2}, {"osn5", full.osn5}, {"ddv1", full.ddv1},
                {"ddv2", full.ddv2}, {"ddv5", full.ddv5}, {"vkup1", full.vkup1}, {"vkup2", full.vkup2},
                {"vkup5", full.vkup5}, {"vkup3", full.vkup3}, {"vkup00", full.vkup00}, {"vkup01", full.vkup01},
                {"vkup02", full.vkup02}, {"vkup05", full.vkup05}, {"ddv01", full.ddv01}, {"ddv02", full.ddv02},
                {"ddv05", full.ddv05}, {"v6690", full.v6690}, {"iznosdev", full.iznosdev},
                {"pusluga", Currency::fromUnits(full.pusluga)}};
            // Some documents do not take prenddv from their lines; an import gets it from the
            // customs rows. The column is compared just when the full totals say they write it.
            if (full.writesPrenddv)
                expected["prenddv"] = full.prenddv;
            for (const auto& [name, v] : expected)
                EXPECT_EQ(field(goods.Qvlez1, name).toString(4), v.toString(4)) << name.toStdString();
            // The kind is a const char pointer here, and string_view makes this a comparison of
            // text rather than of addresses.
            if (std::string_view(c.dok) == "uvoz") {
                std::map<QString, Currency> rows;
                auto rs = db().query(data::Sql("select ctarifa, iznoseur from uvoz2 where vid=1"));
                while (rs.next())
                    rows[rs.text(0)] = Currency::fromString(rs.text(1));
                // Comparing whole maps also catches a missing row and a row left over after the
                // last line of its tariff was deleted.
                EXPECT_EQ(rows, byTariff);
            }
        }
        for (data::Query* q : {&goods.Quvoz2, &goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
    }
}

// Works on the sums alone, without a database: TotalsSums takes lines on and off one at a time and
// must match outgoingTotals over the same set after each step.
TEST(TotalsSumsTest, OutgoingSumsKeptLineByLineAreTheFullSums)
{
    auto amount = [](const char* v) { return Currency::fromString(QLatin1String(v)); };
    // Lines of an issue: margin m1p − m1d, rate by ddvp (17.5 counts as 18 in "DP"), the item's tariff.
    auto line = [&](const char* ddvp, int ddvt, const char* m1p, const char* m1d, const char* m2p, const char* iznos2,
                    bool usluga) {
        TotalsLine l;
        l.ddvp = amount(ddvp);
        l.ddvt = ddvt;
        l.pobaruva_m1 = amount(m1p);
        l.dolguva_m1 = amount(m1d);
        l.pobaruva_m2 = amount(m2p);
        l.dolguva_m2 = amount(m1d);
        l.iznos2 = amount(iznos2);
        l.iznos1 = amount(m1p);
        // The VAT is derived so that base and VAT add up to iznos2 exactly, for example 118.59 −
        // 100.5 = 18.09. Differences between them can then come just from rounding the sums.
        l.izn_ddv = l.iznos2 - l.iznos1;
        l.iznos02 = amount(iznos2);
        l.usluga = usluga;
        return l;
    };
    // Halves and four-decimal amounts are chosen because they reveal rounding done too early. Each
    // line has its own pair of pobaruva_m1 and ddvp, which the search below relies on to find it
    // again.
    const TotalsLine pool[] = {
        line("18", 1, "100.5", "60.25", "100.5", "118.59", false),
        line("17.5", 1, "50.5", "40.5", "50.5", "59.5", true),
        line("5", 2, "10.5", "9.75", "0.5", "11.03", false),
        line("10", 3, "0.5", "0.4999", "0.5", "0.55", false),
        line("0", 0, "33.3333", "0", "33.3333", "33.3333", true),
    };
    struct Step {
        bool added;
        int line;   // into pool
    };
    const std::vector<Step> steps = {{true, 0}, {true, 1}, {true, 2}, {true, 0}, {false, 1}, {true, 3},
                                     {true, 4}, {false, 0}, {true, 1}, {false, 2}, {false, 0}, {false, 3}};
    // Pointers to members let one loop compare all these amounts. A new Currency member of
    // DocumentTotals is not tested until it is listed here; pusluga is of another type and is
    // compared separately.
    Currency DocumentTotals::*const amounts[] = {
        &DocumentTotals::dolguva_m1, &DocumentTotals::pobaruva_m1, &DocumentTotals::dolguva_m2,
        &DocumentTotals::pobaruva_m2, &DocumentTotals::dolguva_f, &DocumentTotals::osn0, &DocumentTotals::osn1,
        &DocumentTotals::osn2, &DocumentTotals::osn5, &DocumentTotals::ddv1, &DocumentTotals::ddv2,
        &DocumentTotals::ddv5, &DocumentTotals::vkup1, &DocumentTotals::vkup2, &DocumentTotals::vkup5,
        &DocumentTotals::vkup3, &DocumentTotals::vkup00, &DocumentTotals::vkup01, &DocumentTotals::vkup02,
        &DocumentTotals::vkup05, &DocumentTotals::ddv01, &DocumentTotals::ddv02, &DocumentTotals::ddv05,
        &DocumentTotals::v6690, &DocumentTotals::iznosdev, &DocumentTotals::prenddv};
    for (const char* dok : {"DP", "pprm2", "isk", "prePP"}) {
        SCOPED_TRACE(dok);
        // A rate other than zero brings the conversion into currency into play for each kind.
        const Currency kurs = amount("61.5");
        // Direction and kind are fixed when the sums are created, while the rate is handed over
        // with each request for totals, so a change of rate needs no new sums.
        TotalsSums running(TotalsSums::Direction::Outgoing, QLatin1String(dok));
        std::vector<TotalsLine> lines;
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const TotalsLine& l = pool[steps[i].line];
            if (steps[i].added) {
                running.add(l);
                lines.push_back(l);
            } else {
                running.remove(l);
                // Takes out a single matching copy, as remove does. If nothing matched, erase
                // would receive the end iterator, which is not allowed.
                lines.erase(std::find_if(lines.begin(), lines.end(), [&](const TotalsLine& x) {
                    return x.pobaruva_m1 == l.pobaruva_m1 && x.ddvp == l.ddvp;
                }));
            }
            // Totals are taken after each step and not just at the end, as a later removal could
            // cancel an earlier error.
            const DocumentTotals kept = running.totals(kurs);
            const DocumentTotals full = outgoingTotals(lines, QLatin1String(dok), kurs);
            for (size_t k = 0; k < std::size(amounts); ++k)
                EXPECT_EQ((kept.*amounts[k]).toString(4), (full.*amounts[k]).toString(4)) << "amount " << k;
            EXPECT_EQ(kept.pusluga, full.pusluga);
        }
    }
}

// The same two serial rows, with quantities 3 and 4, are given to both items. A1 counts the rows
// and gets 2; A2 adds the quantities and gets 7.
TEST_F(TotalsTest, SerialCountAndColourTotalOfALine)
{
    seed(QStringLiteral("prd"), {{"A1", "18", {}}, {"A2", "18", {}}});
    const QString key = dokbroj1(kcg(), M1, QStringLiteral("prd"), 1);
    struct Case {
        const char* itemno;   // A2 counts serial quantities (sbkol 1)
        qint64 kol_sb;
    };
    for (const Case& c : {Case{"A1", 2}, Case{"A2", 7}}) {
        ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("itemno"), QLatin1String(c.itemno)));
        const qint64 iddok2 = goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt();
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, kolvl) values (?,?,'X1',3),(?,?,'X2',4)",
                            {key, iddok2, key, iddok2}));
        // The sizes add up to 2 + 3 + 1 in the first colour and 1 in the second, which makes 7.
        // The use of k16 shows that the sum reaches beyond the first few size columns.
        db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, icolor, k1, k2, k16) values (?,?,'C1',2,3,1),(?,?,'C2',1,0,0)",
                            {key, iddok2, key, iddok2}));
        // The rows were inserted by plain SQL, so both detail queries are closed and the passes
        // cannot work from rows read earlier.
        goods.QvlezSB.close();
        goods.Qvlez_cs.close();
        goods.Qvlezsb_total();
        goods.QvlezCS_total();
        EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("kol_sb"))->asLargeInt(), c.kol_sb) << c.itemno;
        EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("fa"))->asString(), QStringLiteral("7")) << c.itemno;
        // The passes write into the current line, so the test also makes sure that they did not
        // move to another one.
        EXPECT_EQ(goods.Qvlez2.fieldByName(QStringLiteral("itemno"))->asString(), QLatin1String(c.itemno));
    }
}

// A posted document's line refuses its edit without a word: the totals the
// serial and colour/size tabs write back into the line are skipped with it,
// and the operator sees no error.
TEST_F(TotalsTest, ALineOfAPostedDocumentKeepsItsTotalsWithoutAnError)
{
    // A filled nalog is what marks the header as posted here; it is set before opening, so the
    // line's guard sees it from the start.
    seed(QStringLiteral("prd"), {{"A2", "18", {}}}, "0", QStringLiteral("nalog='10-0005'"));
    const QString key = dokbroj1(kcg(), M1, QStringLiteral("prd"), 1);
    ASSERT_TRUE(goods.Qvlez2.locate(QStringLiteral("itemno"), QStringLiteral("A2")));
    const qint64 iddok2 = goods.Qvlez2.fieldByName(QStringLiteral("iddok2"))->asLargeInt();
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, kolvl) values (?,?,'X1',3)", {key, iddok2}));
    db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, icolor, k1) values (?,?,'C1',2)", {key, iddok2}));
    struct Case {
        const char* what;
        // A pointer to the method lets both passes go through the same checks.
        void (Dm1Goods::*total)();
        const char* field;
    };
    const Case cases[] = {
        {"serial count", &Dm1Goods::Qvlezsb_total, "kol_sb"},
        {"colour/size total", &Dm1Goods::QvlezCS_total, "fa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        goods.QvlezSB.close();
        goods.Qvlez_cs.close();
        // Taken before the pass, so the check does not depend on how an empty field is
        // represented.
        const QVariant before = goods.Qvlez2.fieldByName(QLatin1String(c.field))->value();
        EXPECT_NO_THROW((goods.*c.total)());
        EXPECT_TRUE(goods.Qvlez2.lastOperationAborted()) << "the line's guard refused the edit";
        EXPECT_EQ(goods.Qvlez2.state(), data::DatasetState::Browse);
        EXPECT_EQ(goods.Qvlez2.fieldByName(QLatin1String(c.field))->value(), before);
    }
    // Checks the stored line too, in case a value reached the table without showing in the query.
    // Missing values become 0 and an empty text, which gives 0/.
    EXPECT_EQ(db().scalar(data::Sql("select concat(coalesce(kol_sb,0), '/', coalesce(fa,'')) from dok2 where iddok2=?",
                                    {iddok2}))
                  .toString(),
              QStringLiteral("0/"));
    EXPECT_TRUE(ui->dialogs().messages().isEmpty()) << ui->dialogs().messages().join(u'|').toStdString();
}

// Both passes rework the prices of the stored lines from the header: one from the document
// discount grabat, the other from the VAT switch fl2.
TEST_F(TotalsTest, PricesAfterTheDiscountOrTheVatSwitch)
{
    struct Case {
        const char* what;
        const char* header;   // dok1 columns set
        bool discount;        // the discount pass, else the VAT switch pass
        Columns line;
        Columns expected;
    };
    // With 10 % off, 100 gives cena02 = 90 and cena01 = 90 / 1.18 = 76.2712, and the amounts are
    // these times the quantity 2. With an after-price discount cena02 stays at 100 and cena01 is
    // raised instead. Without a list price in cena0 the discount pass leaves both prices. With fl2
    // off, VAT is added: 100 × 1.18 = 118. A discount of 100 % would make the price zero, so it is
    // ignored.
    const Case cases[] = {
        {"document discount 10 %", "grabat=10", true, {{"cena0", "100"}, {"kol0", "2"}},
         {{"cena02", "90"}, {"iznos02", "180"}, {"cena01", "76.2712"}, {"iznos01", "152.5424"}}},
        {"with an after-price discount of 5 %", "grabat=10", true, {{"cena0", "100"}, {"kol0", "1"}, {"rabatp2", "5"}},
         // 100 / 1.18 / (0.95 × 0.90)
         {{"cena02", "100"}, {"cena01", "99.1179"}}},
        {"no list price: left", "grabat=10", true, {{"cena01", "50"}, {"cena02", "59"}, {"kol0", "1"}},
         {{"cena01", "50"}, {"cena02", "59"}}},
        {"VAT switch on: cena02 = cena01 × K", "fl2=1", false, {{"cena01", "100"}, {"kol0", "3"}, {"rabatp", "10"}},
         {{"cena02", "90"}, {"iznos01", "300"}, {"iznos02", "270"}}},
        {"VAT switch off", "fl2=0", false, {{"cena01", "100"}, {"kol0", "1"}},
         {{"cena02", "118"}, {"iznos02", "118"}}},
        {"a discount of 100 % counts as none", "fl2=1", false, {{"cena01", "100"}, {"kol0", "1"}, {"rabatp", "100"}},
         {{"cena02", "100"}}},
    };
    for (const Case& c : cases) {
        clearDocuments();
        SeedLine l{"A1", "18", {}};
        for (const auto& [k, v] : c.line)
            l.amounts[k] = v;
        seed(QStringLiteral("prd"), {l}, "0", QLatin1String(c.header));
        // Just one pass runs per case, so a result can be traced to it alone.
        c.discount ? goods.documentDiscountPrices() : goods.vatSwitchPrices();
        expectColumns(goods.Qvlez2, c.expected, c.what);
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl})
            q->close();
    }

    // A document that may not be changed keeps its prices.
    clearDocuments();
    seed(QStringLiteral("prd"), {{"A1", "18", {{"cena0", "100"}, {"kol0", "1"}}}}, "0", QStringLiteral("grabat=10"));
    // Switched off after the document is open, so the pass itself has to look at the switch.
    // cena02 is not seeded and reads as zero; had the pass run, it would be 90.
    goods.vlezSwitches.mozePromeni = false;
    goods.documentDiscountPrices();
    EXPECT_EQ(field(goods.Qvlez2, QStringLiteral("cena02")), Currency());
}

} // namespace
} // namespace kovra::goods::testing
