// The warehouse price of an item before a line, and the lot list.

#include "goods/reports/valuation_pairs.h"
#include "goods/goods_fixture.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Checks the purchase price that an item has in a warehouse just before a given point, and the
// list of lots on hand. A PricePoint names warehouse, item and day, and can name a document and
// line to cut the day more finely. nab_cena answers for one pair, and its answers then serve as
// the expected values for nab_cenaOfPairs. Prices follow from quantities and values that the
// fixture's documents put into dok2, so the expected numbers can be worked out by hand.
Currency money(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

class ValuationTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator();
        warehouse(QStringLiteral("M1"));
        warehouse(QStringLiteral("M2"));
    }
    // cena0 and cena2 are prices kept on the item itself. They default to 0, so a test that gives
    // none cannot mistake a fixed price for an average.
    void item(const QString& itemno, const char* cena0 = "0", const char* cena2 = "0")
    {
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, cena0, cena2) values (?,?,?,?,?,?)",
                            {Knig, 1, itemno, session().kn_pgr() + u'#' + itemno, QVariant::fromValue(money(cena0)),
                             QVariant::fromValue(money(cena2))}));
    }
    QString key(const QString& mag, const QString& dok, int broj) { return dokbroj1(kcg(), mag, dok, broj); }
    qint64 headerId(const QString& dokbroj)
    {
        return db().scalar(data::Sql("select iddok1 from dok1 where dokbroj1=?", {dokbroj})).toLongLong();
    }
    // Sorted by iddok2, which gives the lines in order of entry. The tests rely on this when they
    // take the first, the last or the second line, and withLots() when it pairs lots with lines.
    QList<qint64> lineIds(const QString& dokbroj)
    {
        QList<qint64> ids;
        auto rs = db().query(data::Sql("select iddok2 from dok2 where dokbroj1=? order by iddok2", {dokbroj}));
        while (rs.next())
            ids << rs.value(0).toLongLong();
        return ids;
    }
    // Leaves the document and line unset, so the whole day is counted, its issues included. Tests
    // that price before a certain line fill these in afterwards.
    PricePoint at(const QDate& d) const
    {
        PricePoint p;
        p.mag = QStringLiteral("M1");
        p.itemno = QStringLiteral("A1");
        p.data = d;
        return p;
    }
    // The flag stays in the client's row until it is written again, so the case loops set it for
    // each case, 0 as well as 1.
    void clientFl6(int on) { db().exec(data::Sql("update clients set fl6=? where (knig=?) and (client=?)", {on, Knig, Client})); }
};

// cgrupa 2 gives the item's cena2, 12.5, although the stock came in at 4. With -1 the price is the
// average of the stock, and a blank item code gives zero.
TEST_F(ValuationTest, FixedPriceOfTheNamedBasisWhateverTheStock)
{
    item(QStringLiteral("A1"), "1", "12.5");
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "10", "4"}});
    PricePoint p = at(QDate(2025, 3, 5));
    p.cgrupa = 2;
    EXPECT_EQ(nab_cena(db(), session(), p).cena, money("12.5"));
    p.cgrupa = -1;
    EXPECT_EQ(nab_cena(db(), session(), p).cena, money("4"));
    p.itemno = QStringLiteral(" ");
    EXPECT_EQ(nab_cena(db(), session(), p).cena, Currency());
}

// Receipts and arriving transfers of the day count whenever they were entered, while issues of the
// day count only if their line comes before the one being priced.
TEST_F(ValuationTest, SameDayLinesCountByDocumentAndLineOrder)
{
    item(QStringLiteral("A1"));
    const QDate day(2025, 3, 10);
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, day.addDays(-1), {{QStringLiteral("A1"), "10", "4"}});
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, day, {{QStringLiteral("A1"), "5", "1"}});
    document(QStringLiteral("M1"), QStringLiteral("isk"), 2, day,
             {{QStringLiteral("A1"), "2", "3"}, {QStringLiteral("A1"), "2", "3"}});
    // entered after both issues, still counted: every receipt of the day is
    document(QStringLiteral("M1"), QStringLiteral("prd"), 2, day, {{QStringLiteral("A1"), "10", "2"}});
    // a transfer into M1 of the day counts, one of the next day does not
    document(QStringLiteral("M2"), QStringLiteral("pren"), 1, day, {{QStringLiteral("A1"), "10", "1"}}, QStringLiteral("M1"));
    document(QStringLiteral("M2"), QStringLiteral("pren"), 2, day.addDays(1), {{QStringLiteral("A1"), "50", "9"}},
             QStringLiteral("M1"));

    const QString other = key(QStringLiteral("M1"), QStringLiteral("isk"), 1);
    const QString own = key(QStringLiteral("M1"), QStringLiteral("isk"), 2);
    const qint64 otherLine = lineIds(other).first();
    // The second line of the document being priced. The first line of the same document is not
    // taken off the stock, as the expected 2.6 shows.
    const qint64 secondLine = lineIds(own).last();
    struct Case {
        const char* what;
        qint64 iddok2;
        const char* cena;
    };
    // receipts 20 for 60, transfer in 10 for 10; the other issue takes 5 for 5
    for (const Case& c : {Case{"later line: the other document's earlier line counts", secondLine, "2.6"},
                          Case{"line before the other document's", otherLine, "2.3333"}}) {
        PricePoint p = at(day);
        p.dokbroj1 = own;
        // Only iddok2 differs between the two cases. Set to the id of the other document's line it
        // leaves that line out, so the limit itself is not counted.
        p.iddok1 = headerId(own);
        p.iddok2 = c.iddok2;
        EXPECT_EQ(nab_cena(db(), session(), p).cena, money(c.cena)) << c.what;
    }
}

// moznanabavna is the average of what came in, whatever the kind. cena is the average of the stock
// when more than 0.01 is left with a value above 0. Otherwise it is the incoming average for
// pprm2, cena0 when the client has fl6, or 0.
TEST_F(ValuationTest, ThresholdsAndFallbacks)
{
    item(QStringLiteral("A1"), "7");
    // Tiny quantities put the stock on the threshold: 0.02 for 2 still averages to 100, and the
    // issue of the next day brings it down to exactly 0.01.
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {{QStringLiteral("A1"), "0.02", "100"}});
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 2), {{QStringLiteral("A1"), "0.01", "100"}});
    document(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 3, 3), {{QStringLiteral("A1"), "5", "10"}});
    // Issued at twice the price it came in for, which leaves value below zero: 2 - 1 + 50 - 100 =
    // -49. The incoming average is not touched by issues and stays at 52 / 5.02 = 10.3586.
    document(QStringLiteral("M1"), QStringLiteral("isk"), 2, QDate(2025, 3, 4), {{QStringLiteral("A1"), "5", "20"}});
    struct Case {
        const char* what;
        QDate data;
        const char* issueKind;
        int fl6;
        const char* cena;
        const char* moznanabavna;
    };
    // on 3-2 (with that day's issue) 0.01 left for 1: no moving average;
    // on 3-5 0.01 for -49: value not above 0; 52 came in for 5.02
    for (const Case& c : {
             Case{"stock of 0.02 averages", QDate(2025, 3, 1), "isk", 0, "100", "100"},
             Case{"stock of exactly 0.01 does not", QDate(2025, 3, 2), "isk", 0, "0", "100"},
             Case{"incoming average only for pprm2", QDate(2025, 3, 2), "pprm2", 0, "100", "100"},
             Case{"negative value, other kind, no fl6", QDate(2025, 3, 5), "isk", 0, "0", "10.3586"},
             Case{"negative value, pprm2", QDate(2025, 3, 5), "pprm2", 0, "10.3586", "10.3586"},
             Case{"negative value, fl6 gives cena0", QDate(2025, 3, 5), "isk", 1, "7", "10.3586"},
             Case{"nothing came in yet", QDate(2025, 2, 1), "pprm2", 0, "0", "0"},
         }) {
        clientFl6(c.fl6);
        PricePoint p = at(c.data);
        p.issueKind = QString::fromLatin1(c.issueKind);
        const PurchasePrice got = nab_cena(db(), session(), p);
        EXPECT_EQ(got.cena, money(c.cena)) << c.what;
        EXPECT_EQ(got.moznanabavna, money(c.moznanabavna)) << c.what;
    }
}

// Compares the bulk answer with nab_cena pair by pair, so a change to the price rules has to be
// made in both for this to hold. The documents are picked to reach the average, the fallbacks and
// the fixed prices.
TEST_F(ValuationTest, ManyPairsAtOnceAnswerAsOneByOne)
{
    item(QStringLiteral("A1"));
    item(QStringLiteral("A2"), "7", "12.5");
    item(QStringLiteral("A3"), "3");
    warehouse(QStringLiteral("M3"));
    const QDate day(2025, 3, 10);
    const QString a1 = QStringLiteral("A1"), a2 = QStringLiteral("A2"), a3 = QStringLiteral("A3");
    const QString m1 = QStringLiteral("M1"), m2 = QStringLiteral("M2"), m3 = QStringLiteral("M3");
    document(m2, QStringLiteral("prd"), 1, day.addDays(-2), {{a1, "20", "3"}, {a2, "6", "2"}});
    // A3 comes in at price 0 and the issue below takes 1 of it for 2, so 3 are left for -2. That
    // gives the comparison a pair with stock but a negative value.
    document(m1, QStringLiteral("prd"), 1, day.addDays(-1), {{a1, "10", "4"}, {a2, "5", "2"}, {a3, "4", "0"}});
    document(m1, QStringLiteral("isk"), 1, day, {{a1, "5", "1"}, {a3, "1", "2"}});
    document(m1, QStringLiteral("isk"), 2, day, {{a1, "2", "3"}, {a1, "2", "3"}, {a2, "1", "0"}});
    document(m1, QStringLiteral("prd"), 2, day, {{a1, "10", "2"}});
    // transfers into M1: of the day, of the next day, and one within M1 that
    // both halves count
    document(m2, QStringLiteral("pren"), 1, day, {{a1, "10", "1"}, {a2, "2", "3"}}, m1);
    document(m2, QStringLiteral("pren"), 2, day.addDays(1), {{a1, "50", "9"}}, m1);
    document(m1, QStringLiteral("pren"), 3, day, {{a2, "1", "5"}}, m1);
    // another year's receipt counts for neither
    document(m1, QStringLiteral("prd"), 9, day, {{a1, "100", "50"}}, {}, session().kcgOf(Godina - 1));

    const QString own = key(m1, QStringLiteral("isk"), 2);
    // Besides ordinary pairs there are a warehouse without documents, an unknown item, a pair in
    // other case with blanks around the code, a repeated pair and an empty warehouse. Each of them
    // must still get an entry in the result.
    const QList<StockPair> pairs{{m1, a1}, {m2, a1}, {m3, a1}, {m1, a2}, {m2, a2}, {m1, a3}, {m1, QStringLiteral("X9")},
                                 {QStringLiteral("m1"), QStringLiteral(" a1 ")}, {m1, a1}, {QString(), a1}};
    struct Case {
        const char* what;
        QDate data;
        bool ownLine;   // priced before the second line of "isk" 2
        int cgrupa;
        const char* issueKind;
        int fl6;
    };
    // Counts the prices other than zero. Two functions that both answer zero would agree as well,
    // so the total is checked after the loop.
    int priced = 0;
    for (const Case& c : {Case{"the day, no document", day, false, -1, "isk", 0},
                          Case{"before the day's lines", day, true, -1, "isk", 0},
                          Case{"the day before", day.addDays(-1), false, -1, "isk", 0},
                          Case{"the next day, pprm2", day.addDays(1), false, -1, "pprm2", 0},
                          Case{"before anything, fl6", day.addDays(-5), false, -1, "isk", 1},
                          Case{"fixed basis 2, fl6", day, false, 2, "isk", 1},
                          Case{"fixed basis 1 (none), pprm2", day, true, 1, "pprm2", 0}}) {
        clientFl6(c.fl6);
        // Holds only what the pairs have in common. Warehouse and item stay empty for the bulk
        // calls, which take them from the pairs, and are filled in below for the single call.
        PricePoint point;
        point.data = c.data;
        point.cgrupa = c.cgrupa;
        point.issueKind = QString::fromLatin1(c.issueKind);
        if (c.ownLine) {
            point.dokbroj1 = own;
            point.iddok1 = headerId(own);
            point.iddok2 = lineIds(own).at(1);
        }
        const QHash<QString, PurchasePrice> many = nab_cenaOfPairs(db(), session(), point, pairs);
        // Spread over three connections read at once: the same answers.
        const QHash<QString, PurchasePrice> spread = nab_cenaOfPairs(db(), session(), point, pairs, 3);
        for (const StockPair& pair : pairs) {
            PricePoint one = point;
            one.mag = pair.mag;
            one.itemno = pair.itemno;
            const PurchasePrice single = nab_cena(db(), session(), one);
            // Checked before the values are read, because QHash::value() gives a default entry for
            // a key it does not hold, and that could pass for a price of zero.
            ASSERT_TRUE(many.contains(pair.key())) << c.what << ' ' << qPrintable(pair.key());
            EXPECT_EQ(many.value(pair.key()).cena, single.cena) << c.what << ' ' << qPrintable(pair.key());
            EXPECT_EQ(many.value(pair.key()).moznanabavna, single.moznanabavna) << c.what << ' ' << qPrintable(pair.key());
            EXPECT_EQ(spread.value(pair.key()).cena, single.cena) << c.what << " spread " << qPrintable(pair.key());
            EXPECT_EQ(spread.value(pair.key()).moznanabavna, single.moznanabavna) << c.what << " spread " << qPrintable(pair.key());
            priced += single.cena != Currency() ? 1 : 0;
        }
    }
    // Seven cases with ten pairs make 70 comparisons, and more than 20 of them have to be about a
    // real price.
    EXPECT_GT(priced, 20) << "the cases price most pairs";
    // No pairs at all give an empty result and not an error.
    EXPECT_TRUE(nab_cenaOfPairs(db(), session(), at(day), {}).isEmpty());
}

TEST_F(ValuationTest, LotsOneRowPerLotOldestFirst)
{
    // Couples a line of A1 with its lot, because the fixture's Line is made here from item,
    // quantity and price only.
    auto line = [](const char* lot, const char* kol, const char* cena) {
        Line l{QStringLiteral("A1"), kol, cena};
        return std::pair<Line, QString>{l, QString::fromLatin1(lot)};
    };
    // Enters the document without lots and then writes lot and ec into its lines by id. This works
    // only while the ids come back in the order in which the lines were handed over.
    auto withLots = [&](const QString& mag, const QString& dok, int broj, QDate d, QList<std::pair<Line, QString>> lines) {
        QList<Line> plain;
        for (const auto& l : lines)
            plain << l.first;
        document(mag, dok, broj, d, plain);
        const QList<qint64> ids = lineIds(key(mag, dok, broj));
        for (int i = 0; i < ids.size(); ++i)
            db().exec(data::Sql("update dok2 set lot=?, ec=? where iddok2=?", {lines[i].second, lines[i].second + u'E', ids[i]}));
    };
    withLots(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {line("L2", "5", "2")});
    withLots(QStringLiteral("M1"), QStringLiteral("prd"), 2, QDate(2025, 2, 5), {line("L1", "4", "3")});
    withLots(QStringLiteral("M1"), QStringLiteral("prd"), 3, QDate(2025, 3, 2), {line("L2", "4", "3")});
    withLots(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 3), {line("L3", "3", "1"), line("L1", "4", "3")});
    withLots(QStringLiteral("M1"), QStringLiteral("prd"), 4, QDate(2025, 6, 1), {line("L4", "1", "1")});

    LotList lots;
    // The first date limits what is counted: L4, received on 1 June, is not in the list asked for
    // 1 April.
    lots.postavi_lot1(db(), session(), QStringLiteral("M1"), QStringLiteral("A1"), QDate(2025, 4, 1), QDate(2025, 12, 1));
    QStringList rows;
    // Used three times on the same list, so it clears the rows first and goes through Mlot_vi from
    // the start.
    auto read = [&] {
        rows.clear();
        for (lots.Mlot_vi.first(); !lots.Mlot_vi.eof(); lots.Mlot_vi.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(lots.Mlot_vi.fieldByName(QStringLiteral("lot"))->asString(),
                             lots.Mlot_vi.fieldByName(QStringLiteral("ec"))->asString(),
                             lots.Mlot_vi.fieldByName(QStringLiteral("kol"))->asCurrency().toString(),
                             lots.Mlot_vi.fieldByName(QStringLiteral("cena"))->asCurrency().toString())
                        .arg(lots.Mlot_vi.fieldByName(QStringLiteral("doy"))->asInteger());
    };
    // L2 has two receipts, 5 + 4 = 9, and shows price 2 and day 60 of the receipt of 1 March, not
    // an average. L3 has only an issue, so its day is 1 and it sorts first.
    read();
    // L1 sums to 0 and is left out; L3 went below zero
    EXPECT_EQ(rows, (QStringList{QStringLiteral("L3 L3E -3.00 1.00 1"), QStringLiteral("L2 L2E 9.00 2.00 60")}));
    // With the filter on, the lot below zero disappears and only the one with stock is left. The
    // filter stays on for the last reading.
    lots.Mlot_vi.setFiltered(true);
    read();
    EXPECT_EQ(rows, QStringList{QStringLiteral("L2 L2E 9.00 2.00 60")});

    lots.stop2 = 1;
    // With 1 December as the limit, L4 would now belong to the list and pass the filter. Its
    // absence shows that the call changed nothing while stop2 is 1.
    lots.postavi_lot1(db(), session(), QStringLiteral("M1"), QStringLiteral("A1"), QDate(2025, 12, 1), QDate(2025, 12, 1));
    read();
    EXPECT_EQ(rows, QStringList{QStringLiteral("L2 L2E 9.00 2.00 60")}) << "left alone while the lot distribution writes";
}

} // namespace
} // namespace kovra::goods::testing
