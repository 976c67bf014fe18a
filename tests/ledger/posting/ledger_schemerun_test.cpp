/*
 * Tests runScheme, which turns a document and a scheme into preview lines, with no database
 * involved. SchemeCase holds a receipt of 1000 + 180 = 1180 and a scheme that books it in balance;
 * a test changes one of them, calls go() and compares the lines as text. Letters get their amounts
 * from the document's columns, then the scheme rows supply account, partner, description and date.
 * Running again on the same preview replaces the document's lines, which is why the tests can use
 * fixed indexes after several runs. Correction of small differences and import costs are covered
 * as well.
 */
#include "ledger/posting/schemerun.h"

#include <gtest/gtest.h>

using namespace kovra::ledger;
using kovra::core::Currency;

namespace {

SourceDocument receiptDoc()
{
    SourceDocument d;
    const std::pair<const char*, QVariant> values[] = {
        {"dok", "prd"}, {"mag", "M1"}, {"mag2", ""}, {"broj", 5}, {"faktura", "123"}, {"afaktura", "A-9"},
        {"data", QDate(2024, 3, 10)}, {"dfak", QDate(2024, 3, 8)}, {"datafak", " 08.03.2024 "}, {"dval", 30},
        {"arhivskibroj", 44}, {"firma", 55}, {"nalog", "10-0001"}, {"dokbroj1", "1001#7#2024#M1#prd#5"},
        {"konto0", "6600"}, {"konto1", "1300"}, {"konto5", "2201"}, {"konto20", "6610"}, {"fir1", 3}, {"fir2", 4},
        {"edin2", "E1"}, {"edin3", "E2"}, {"vogotovo", 0}, {"avansna", 0}, {"iznosdev", 0}, {"nplt", 17},
        {"orderno", "RN-2"}, {"ecd", "ECD77"}, {"broj_por", 0}, {"osn1", 1000.0}, {"ddv1", 180.0}, {"vkup3", 1180.0},
    };
    for (const auto& [k, v] : values)
        d.set(QLatin1String(k), v);
    // Has to follow the loop, since the calculated columns are derived from those set there.
    d.calculate();
    return d;
}

// The letters name columns and have no amounts yet; withAmounts fills them from a document. Z
// points to a column that does not exist and so counts as zero, which the division test needs.
VariableTable letters()
{
    VariableTable t;
    t.add({"A", "base", "osn1", {}});
    t.add({"B", "vat", "ddv1", {}});
    t.add({"C", "total", "vkup3", {}});
    t.add({"Z", "nothing", "no_such_column", {}});
    return t;
}

SchemeRow row(int red, const char* konto, const char* firma, const char* d, const char* p)
{
    SchemeRow r;
    r.red = red;
    r.konto = QString::fromUtf8(konto);
    r.firma = QString::fromUtf8(firma);
    r.dolguva = QString::fromUtf8(d);
    r.pobaruva = QString::fromUtf8(p);
    return r;
}

// Books A and B as debits against C as credit: 1000 + 180 = 1180. The first row has no account of
// its own; K0 makes it take the document's konto0, 6600. The partner rule F on the last row takes
// the document's firma, 55.
Scheme receiptScheme()
{
    Scheme s;
    s.vidkn = "PRIEM";
    SchemeRow stock = row(0, "", "", "A", "");
    stock.k14 = "K0";
    s.rows = {stock, row(5, "1300", "", "B", ""), row(10, "2200", "F", "", "C")};
    s.descriptions = {{0, 0, "Ф-ра ", "FAKTURA"}, {0, 5, "маг.", "MAG"}, {0, 10, "При.", "BROJ"}};
    return s;
}

struct SchemeCase {
    SourceDocument doc = receiptDoc();
    Scheme scheme = receiptScheme();
    std::vector<ItemAccount> items;
    std::vector<ImportCost> costs;
    RunOptions options;
    Preview preview;

    // Builds the input anew on each call, so changes made to doc or scheme between two calls take
    // effect, amounts of the letters included. The input only points to doc and scheme, which live
    // as long as this struct.
    PreviewTotals go()
    {
        RunInput in;
        in.doc = &doc;
        in.scheme = &scheme;
        in.variables = withAmounts(letters(), doc);
        in.items = items;
        in.importCosts = costs;
        return runScheme(preview, in, options);
    }
    QStringList summary() const
    {
        QStringList out;
        for (const auto& l : preview)
            out << QStringLiteral("%1 %2 %3/%4 r%5").arg(l.konto).arg(l.firma).arg(l.dolguva.toDouble()).arg(l.pobaruva.toDouble()).arg(l.red);
        return out;
    }
};

TEST(SchemeRun, ReceiptGivesItsLinesWithDescriptionsDatesAndNotes)
{
    SchemeCase r;
    const auto t = r.go();
    EXPECT_EQ(r.summary(), (QStringList{"6600 0 1000/0 r0", "1300 0 180/0 r5", "2200 55 0/1180 r10"}));
    EXPECT_EQ(t.dolguva.toDouble(), 1180.0);
    EXPECT_EQ(t.razlika().toDouble(), 0.0);
    const auto& stock = r.preview[0];
    // The description parts are joined in row order, each as its text and the document's value
    // with a blank after it, so the trailing blank belongs to the result.
    EXPECT_EQ(stock.opis, QStringLiteral("Ф-ра 123 маг.M1 При.5 "));
    EXPECT_EQ(stock.data, QDate(2024, 3, 10));       // accounts of classes 3 and 6 take the document date
    EXPECT_EQ(stock.dval, 0);
    EXPECT_EQ(r.preview[1].data, QDate(2024, 3, 8)); // the others the invoice date
    const auto& supplier = r.preview[2];
    EXPECT_EQ(supplier.opis, QStringLiteral("Фактура 123"));
    EXPECT_EQ(supplier.dval, 30);
    EXPECT_EQ(supplier.arhivskibroj, 44);
    // The note joins invoice date, warehouse and number; the blanks around the date in the
    // document are trimmed.
    EXPECT_EQ(supplier.zabeleska, QStringLiteral("08.03.2024 M1 5"));
    EXPECT_EQ(supplier.vvrska, QString());            // not paid in cash
    EXPECT_EQ(supplier.dokbroj1, QStringLiteral("1001#7#2024#M1#prd#5"));
    EXPECT_EQ(supplier.firma3, 55);
    EXPECT_EQ(supplier.faktura3, QStringLiteral("123"));
}

TEST(SchemeRun, AccountsPartnersAndUnitsFollowTheRowColumns)
{
    SchemeCase r;
    // K5 takes the account from konto5, 2201, and the partner rule m gives fir1, 3.
    SchemeRow a = row(0, "", "m", "A", "");
    a.k14 = "K5";
    // With mag2 set to 2 the same rules read the second warehouse: konto20 in place of konto0,
    // fir2 in place of fir1, and unit E2. The dod1 value x adds a 3 to 6610.
    SchemeRow b = row(5, "", "m", "", "A");
    b.k14 = "K0";
    b.mag2 = "2";
    b.dod1 = "x";
    r.doc.set("mag2", "M3");
    // Plain digits in dod1 and dod2 are appended as they stand, so 1300 becomes 130019, and a
    // number as partner rule is the partner itself.
    SchemeRow c = row(10, "1300", "7", "B", "");
    c.dod1 = "1";
    c.dod2 = "9";
    SchemeRow d = row(15, "2300", "C", "", "B");
    r.scheme.rows = {a, b, c, d};
    r.options.fircarina = 900;
    r.options.poEdinici = true;
    r.go();
    EXPECT_EQ(r.summary(), (QStringList{"2201 3 1000/0 r0", "66103 4 0/1000 r5", "130019 7 180/0 r10", "2300 900 0/180 r15"}));
    EXPECT_EQ(r.preview[0].edin, QStringLiteral("E1"));
    EXPECT_EQ(r.preview[1].edin, QStringLiteral("E2"));
    // The partner rule C takes the customs partner from the options, 900, unless the document
    // names one in broj_por.
    r.doc.set("broj_por", 12);
    r.go();
    EXPECT_EQ(r.preview[3].firma, 12);
}

TEST(SchemeRun, CashAdvanceAndCurrencyRules)
{
    SchemeCase r;
    r.doc.set("vogotovo", 1);
    r.go();
    // A document paid in cash gets its invoice number as link, on the partner line alone.
    EXPECT_EQ(r.preview[2].vvrska, QStringLiteral("123"));
    EXPECT_EQ(r.preview[1].vvrska, QString());

    r.doc.set("avansna", 1);
    r.go();
    // For an advance the number comes from afaktura, A-9, in descriptions and link alike. The cash
    // flag is still set from the step before.
    EXPECT_EQ(r.preview[2].opis, QStringLiteral("Авансна ф-ра A-9"));
    EXPECT_EQ(r.preview[2].vvrska, QStringLiteral("A-9"));
    EXPECT_EQ(r.preview[0].opis, QStringLiteral("Ф-ра A-9 маг.M1 При.5 "));

    SchemeCase f;
    f.scheme.rows[2].konto = "2210";
    f.doc.set("iznosdev", 19.2);
    f.doc.set("svaluta", "EUR");
    f.doc.set("kurs", 61.5);
    f.go();
    // Foreign amount and rate go to the 2210 line; the stock line of the same document stays
    // without currency.
    EXPECT_EQ(f.preview[2].pobeur.toDouble(), 19.2);
    EXPECT_EQ(f.preview[2].kurs.toDouble(), 61.5);
    EXPECT_FALSE(f.preview[0].hasCurrency());
}

TEST(SchemeRun, DocumentWithoutDescriptionRowsGivesEmptyDescriptions)
{
    SchemeCase r;
    r.scheme.descriptions.clear();
    // The cash flag is set on purpose: without description rows even a cash document gets no link.
    r.doc.set("vogotovo", 1);
    r.go();
    for (const auto& l : r.preview) {
        EXPECT_EQ(l.opis, QString());
        EXPECT_EQ(l.vvrska, QString());
    }
}

TEST(SchemeRun, SplitRowKeepsOnlyTheRemainderTheItemsDoNotCarry)
{
    // The row is worth 1000. Items of 998 leave 2, too little for a line of its own, so 2000
    // disappears; items of 900 leave 100, which 2000 keeps. Items of 1015 exceed the row, and then
    // it keeps its full amount beside the item lines.
    struct Case { int items[2]; QStringList expected; } cases[] = {
        {{500, 498}, {"6600 0 1000/0 r0", "1300 0 180/0 r5", "1400 0 0/500 r20", "1401 0 0/498 r20"}},
        {{500, 515}, {"6600 0 1000/0 r0", "1300 0 180/0 r5", "2000 0 0/1000 r20", "1400 0 0/500 r20", "1401 0 0/515 r20"}},
        {{400, 500}, {"6600 0 1000/0 r0", "1300 0 180/0 r5", "2000 0 0/100 r20", "1400 0 0/400 r20", "1401 0 0/500 r20"}},
    };
    for (const auto& c : cases) {
        SchemeCase r;
        // Without the supplier row the scheme no longer balances, so the correction is switched
        // off below to show the bare amounts of the split.
        r.scheme.rows.pop_back();
        SchemeRow s = row(20, "2000", "", "", "A");
        s.dod1 = "*";
        r.scheme.rows.push_back(s);
        r.items = {{"1400", Currency::fromUnits(c.items[0])}, {"1401", Currency::fromUnits(c.items[1])}};
        r.options.correct = false;
        r.go();
        EXPECT_EQ(r.summary(), c.expected) << c.items[1];
    }
}

TEST(SchemeRun, CorrectionAbsorbsDifferencesBelowFiveOnTheLastEligibleLine)
{
    // The 6600 line takes the difference in both directions, down from 10003 to 10000 or up from
    // 10000 to 10003, while the supplier's amount stays. A difference of exactly 5 is no longer
    // absorbed.
    struct Case { double debit; double credit; bool on; QStringList expected; } cases[] = {
        {10003, 10000, true, {"6600 0 10000/0", "1300 0 0/0", "2200 55 0/10000"}},
        {10000, 10003, true, {"6600 0 10003/0", "1300 0 0/0", "2200 55 0/10003"}},
        {10005, 10000, true, {"6600 0 10005/0", "1300 0 0/0", "2200 55 0/10000"}},
        {10003, 10000, false, {"6600 0 10003/0", "1300 0 0/0", "2200 55 0/10000"}},
    };
    for (const auto& c : cases) {
        Preview p;
        auto add = [&](const char* konto, int firma, double d, double cr) {
            PreviewLine l;
            l.konto = konto;
            l.firma = firma;
            l.dolguva = kovra::core::Currency::fromDouble(d);
            l.pobaruva = kovra::core::Currency::fromDouble(cr);
            p.push_back(l);
        };
        add("6600", 0, c.debit, 0);
        add("1300", 0, 0, 0);
        add("2200", 55, 0, c.credit);
        if (c.on)
            correctDifference(p);
        QStringList got;
        for (const auto& l : p)
            got << QStringLiteral("%1 %2 %3/%4").arg(l.konto).arg(l.firma).arg(l.dolguva.toDouble()).arg(l.pobaruva.toDouble());
        QStringList expected = c.expected;
        if (c.on && std::abs(c.debit - c.credit) < 5)
            expected.removeAt(1);   // lines without amounts go after a correction
        EXPECT_EQ(got, expected) << c.debit << " " << c.credit;
    }
    // Lines of 12, 13, 22 and 23 are never corrected while another qualifies;
    // when none does, the first line takes the difference.
    Preview q;
    for (const char* k : {"1200", "4000", "1300", "2300"}) {
        PreviewLine l;
        l.konto = k;
        l.pobaruva = kovra::core::Currency::fromDouble(QString(k).startsWith("1") ? 0 : 50);
        l.dolguva = kovra::core::Currency::fromDouble(QString(k).startsWith("1") ? 52 : 0);
        q.push_back(l);
    }
    correctDifference(q);
    EXPECT_EQ(q[1].pobaruva.toDouble(), 54.0);   // 104 debit against 100 credit
    // Now only 1200 and 2300 are left, neither of which qualifies. The debit of 52 against 50 is
    // therefore settled on the first line, which drops to 50.
    Preview only = {q[0], q[3]};
    only[0].dolguva = kovra::core::Currency::fromDouble(52);
    only[1].pobaruva = kovra::core::Currency::fromDouble(50);
    correctDifference(only);
    EXPECT_EQ(only[0].dolguva.toDouble(), 50.0);
}

TEST(SchemeRun, ImportCostsGiveSupplierVatAndFeeLines)
{
    SchemeCase r;
    r.doc.set("dok", "uvoz");
    r.doc.set("tros1", 300.0);
    r.doc.set("svaluta", "EUR");
    r.doc.set("kurs", 61.5);
    // The T1 row has no formulas and gives no line itself; it supplies the account 1305 for the
    // VAT of the first cost.
    SchemeRow t1 = row(30, "1305", "", "", "");
    t1.k14 = "T1";
    r.scheme.rows.push_back(t1);
    // A cost with a foreign amount goes to 2210, with 1000 + 180 = 1180 as credit. The local one
    // below goes to 2200 with its 500, its VAT of 90.4 is rounded to 90, and its fee gets a line
    // of its own.
    ImportCost eur;
    eur.faktros = "F-1";
    eur.firma = 80;
    eur.iznos1 = Currency::fromUnits(1000);
    eur.iznos2 = Currency::fromUnits(1180);
    eur.iznoseur = Currency::fromString("19.19");
    eur.ddv = Currency::fromUnits(180);
    ImportCost local;
    local.faktros = "F-2";
    local.firma = 81;
    local.iznos1 = Currency::fromUnits(500);
    local.ddv2 = Currency::fromString("90.4");
    local.taksa = 25;
    r.costs = {eur, local};
    // The costs do not balance by themselves, so the correction must not touch the amounts under
    // test.
    r.options.correct = false;
    r.go();
    const QStringList s = r.summary();
    // Three lines from the scheme and five from the costs. The latter stay grouped by cost in the
    // order given, so their row numbers do not rise steadily.
    ASSERT_EQ(s.size(), 3 + 5);
    EXPECT_EQ(s.mid(3), (QStringList{"2210 80 0/1180 r100", "1305 0 180/0 r101", "2200 81 0/500 r100",
                                     "1300 0 90/0 r103", "44792 0 25/0 r102"}));
    EXPECT_EQ(r.preview[3].pobeur.toDouble(), 19.19);
    EXPECT_EQ(r.preview[3].svaluta, QStringLiteral("EUR"));
    EXPECT_EQ(r.preview[3].opis, QStringLiteral("Ф-ра F-1"));
    EXPECT_FALSE(r.preview[5].hasCurrency());
    EXPECT_EQ(r.preview[6].firma3, 81);   // forwarder's VAT names the supplier
    EXPECT_EQ(r.preview[7].firma3, 81);
    EXPECT_EQ(r.preview[4].firma3, 55);
    // The customs declaration replaces the description on 2200 rows with a
    // numeric partner rule, and follows the note of partner lines.
    SchemeCase u;
    u.doc.set("dok", "uvoz");
    u.scheme.rows[2].firma = "F";
    u.scheme.rows.push_back(row(15, "2200", "81", "", "B"));
    // Doubles the VAT debit to 360, so that the extra credit of 180 is matched: 1000 + 360 = 1180
    // + 180.
    u.scheme.rows[1].dolguva = "B+B";
    u.go();
    EXPECT_EQ(u.preview[2].zabeleska, QStringLiteral("08.03.2024 M1 5 ECD77"));
    EXPECT_EQ(u.preview[3].opis, QStringLiteral("ECD77"));
}

TEST(SchemeRun, DivisionByZeroLeavesThePreviewAsItWas)
{
    SchemeCase r;
    r.go();
    const QStringList before = r.summary();
    r.scheme.rows[2].pobaruva = "C/Z";
    try {
        r.go();
        FAIL() << "no error";
    } catch (const FormulaError& e) {
        // The message shows the formula after substitution, C as 1180 and Z as 0.
        EXPECT_TRUE(e.text().contains("1180/0"));
    }
    // The error arises at the third row, after two rows have been worked out, yet the lines of the
    // first run must all be there still.
    EXPECT_EQ(r.summary(), before);
}

TEST(SchemeRun, WarehouseColumnThatIsNoNumberIsAClearError)
{
    SchemeCase r;
    r.scheme.rows[0].mag2 = "x";
    EXPECT_THROW(r.go(), kovra::core::KovraError);
    // mag2 matters only while the account is looked up through k14. With a fixed account the same
    // x is not read as a number and does no harm.
    r.scheme.rows[0].k14.clear();
    r.scheme.rows[0].konto = "6600";
    EXPECT_NO_THROW(r.go());
}

TEST(SchemeRun, CalculatedColumnsSplitStockValuesByVatBase)
{
    SourceDocument d;
    d.set("osn0", 0.0);
    d.set("osn1", 600.0);
    d.set("osn2", 400.0);
    d.set("dolguva_m1", 1001.0);
    d.set("vkup00", 1.5);
    d.set("vkup05", 2.25);
    d.set("fl6", 1);
    d.calculate();
    // The base is 0 + 600 + 400 = 1000, and the stock value of 1001 is split by it: 600.6 is cut
    // to 600, and the second part takes what is left, 401.
    EXPECT_EQ(d.number("osn03"), 1000.0);
    EXPECT_EQ(d.integer("dolguva1_m1"), 600);
    EXPECT_EQ(d.integer("dolguva2_m1"), 401);   // the parts add up to the whole value
    // A stock value that was not set splits into zeros and raises no error.
    EXPECT_EQ(d.integer("pobaruva1_m2"), 0);
    EXPECT_EQ(d.number("vkup03"), 3.75);
    EXPECT_EQ(d.integer("fl"), 1);
    const VariableTable v = withAmounts(letters(), d);
    // The letters keep their order, so index 0 is A, read from osn1, and index 3 is Z.
    EXPECT_EQ(*v.rows()[0].iznos, Currency::fromUnits(600));
    EXPECT_EQ(*v.rows()[3].iznos, Currency());   // no such column
}

} // namespace
