// The corrections of the page "Прегледи" on the retail fixture: shop P1
// (price group 1, kinds krcen, fink, isk), source warehouse M1 (kinds prd,
// isMP), the shop's sales days and dispatch notes written as stored rows.

#include "retail_fixture.h"

#include "data/fields.h"
#include "goods/receipt/incoming.h"
#include "goods/reports/dm1_goods_reports.h"
#include "retail/corrections.h"

#include <QScopeGuard>

namespace kovra::retail::testing {
namespace {

using core::Currency;

// Parses the decimal text as written, so an amount such as 99.996 reaches the comparisons without
// passing through a double.
Currency cur(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

// SetUp prepares the shop, the source warehouse and the page; the helpers then store sales and
// receipts directly as rows. A test presses a page button, takes the returned document keys and
// reads the formed dok1 and dok2 rows back through header() and line().
class CorrectionsTest : public RetailTest {
protected:
    static inline const QString M1 = QStringLiteral("M1");

    void SetUp() override
    {
        // The base fixture goes first because the steps below already use its database, shop and
        // tab.
        RetailTest::SetUp();
        kinds(P1, {"krcen", "fink", "isk"});
        // The dispatch note to retail: out of the warehouse, into the shop.
        db().exec(QStringLiteral("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
                                 " ('isMP', 'Испратница МП', 2, 40, 1, 0, 1, 1, 0)"));
        warehouse(M1);
        kinds(M1, {"prd", "isMP"});
        // 100 is the price that financial balancing later multiplies by the quantity of B2, as in
        // "10 x 100 = 1000".
        db().exec("update parts set cena1=100 where itemno='B2'", {});
        // Replacing an earlier correction needs this permission; the test of the refusal switches
        // it off again.
        shell.setWholeDocument(true);
        // The warehouse lists read afresh with the new warehouse.
        activate();
        tab->installCorrections(reports);
        // The formed documents take their dates and reference texts from this period, so the
        // expected 01-03-2025 and 03-03-2025 below come from here.
        period("01-03-2025", "03-03-2025");
    }
    void TearDown() override
    {
        // These datasets are closed while the fixture still stands, before the base TearDown runs.
        // A query that a new test leaves open belongs in this list too.
        for (data::Query* q : {&retail.Qprodav, &retail.Qdpkor, &retail.Qdpkor3, &reports.Qvlezizlez, &reports.Qmkart,
                               &goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qvlez2,
                               &goods.Qvlez1, &goods.QList_vl, &goods.Qimazaliha1})
            q->close();
        RetailTest::TearDown();
    }
    void period(const char* d1, const char* d2)
    {
        vi->me11->setText(QString::fromLatin1(d1));
        vi->me12->setText(QString::fromLatin1(d2));
    }
    // A sales day of P1 with one bill line per (item, quantity, booked
    // price, sold price); the value leaving the shop is quantity x booked.
    struct Sold {
        const char* itemno;
        const char* kol;
        const char* staracena;
        const char* cena3;
    };
    void salesDay(int broj, QDate day, std::initializer_list<Sold> lines)
    {
        document(P1, QStringLiteral("DP"), broj, day, {});
        // The lines hang on the header by this key, so it must be built from the same shop, kind
        // and number as the document above.
        const QString key = goods::dokbroj1(kcg(), P1, QStringLiteral("DP"), broj);
        for (const Sold& l : lines) {
            // The value uses the booked price and not the sold one: 2 pieces booked at 100 and
            // sold at 90 leave the shop as 200. The missing 20 is what a correction has to book.
            const Currency value = cur(l.kol) * cur(l.staracena);
            storedLine(key, QString::fromLatin1(l.itemno),
                       {{"kol0", l.kol}, {"kol_iz", l.kol}, {"staracena", l.staracena}, {"cena3", l.cena3},
                        {"pobaruva_m1", value.toString(4)}});
        }
    }
    // A receipt into `mag` of `kol` pieces of `itemno` worth `value`.
    void received(const QString& mag, int broj, const QString& itemno, const char* kol, const char* value)
    {
        // The January date lies before the correction period but inside the year that
        // byMovements() adds up.
        document(mag, QStringLiteral("prd"), broj, QDate(2025, 1, 10), {});
        storedLine(goods::dokbroj1(kcg(), mag, QStringLiteral("prd"), broj), itemno,
                   {{"kol0", kol}, {"kol_vl", kol}, {"dolguva_m1", value}});
    }
    // Writes the stock row with no document behind it, so a test can set a cached quantity that
    // the movements do not support.
    void cached(const QString& mag, const QString& itemno, const char* kolicina)
    {
        const data::Session s = session();
        db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kcg, kcgm, kcgmi, kolicina)"
                            " values (?,?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, mag, itemno, s.kcg(), s.kcg() + u'#' + mag, s.kcgmi(mag, itemno),
                             QString::fromLatin1(kolicina)}));
    }
    QStringList references()
    {
        QStringList out;
        // Ordering by broj makes the list follow the order of the document numbers, so a test can
        // compare it as a whole.
        auto rs = db().query(QStringLiteral("select faktura from dok1 where dok='krcen' order by broj"));
        while (rs.next())
            out << rs.text(0);
        return out;
    }
    Currency line(const QString& key, const char* column)
    {
        // The column name is spliced into the text because SQL cannot bind an identifier; pass
        // literals here. With several lines the one with the lowest iddok2 is read, so the helper
        // suits documents of one line.
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok2 where dokbroj1=? order by iddok2 limit 1")
                                  .arg(QLatin1String(column)),
                              {key}))
            .value<Currency>();
    }
    QString header(const QString& key, const char* column)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)), {key}))
            .toString();
    }
    // Every line written fails (a database error in the middle of forming a
    // document) until the guard goes.
    auto failingLines()
    {
        // The trigger refuses inserts into dok2 alone, so a header can still be written before the
        // failure. That is the half-formed state the rollback tests need.
        db().exec(QStringLiteral("create trigger fail_lines before insert on dok2 for each row"
                                 " signal sqlstate '45000' set message_text='injected'"));
        // The caller must keep the guard in a variable, since a discarded one would drop the
        // trigger at once. It also runs when a failed ASSERT leaves the test early.
        return qScopeGuard([this] { db().exec(QStringLiteral("drop trigger if exists fail_lines")); });
    }
    // The shop's quantity and value of an item by movements over the year.
    std::pair<Currency, Currency> byMovements(const QString& itemno)
    {
        data::Query& q = reports.Qvlezizlez;
        // The whole year is read, whatever period the page shows, so that January receipts and
        // March sales both count.
        data::reopen(q, {{"kcg", kcg()}, {"mag", P1}, {"kn_pgr", session().kn_pgr()}, {"d1", QDate(2025, 1, 1)},
                         {"d2", QDate(2025, 12, 31)}});
        Currency quantity, value;
        // An item may come back in several rows, so the sums run over all of them instead of
        // stopping at the first match.
        for (q.first(); !q.eof(); q.next())
            if (data::text(q, "itemno") == itemno) {
                quantity += data::amount(q, "kol_vl") - data::amount(q, "kol_iz");
                // Value is what was charged to the shop less what was credited. A sale of 4 at a
                // booked 100 with no receipt gives a quantity of -4 and a value of -400.
                value += data::amount(q, "dolguva") - data::amount(q, "pobaruva");
            }
        q.close();
        return {quantity, value};
    }

    // Built from members of the base fixture, which exist before it and are destroyed after it.
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
};

TEST_F(CorrectionsTest, PriceCorrectionsFormOneDocumentPerDayWithOtherPrices)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "2", "100", "90"}});
    // This day must give no document: A1 sold at its booked price, and the 0.05 by which B2
    // differs is too small to be corrected.
    salesDay(2, QDate(2025, 3, 2), {{"B2", "3", "100", "100.05"}, {"A1", "1", "45", "45"}});
    salesDay(3, QDate(2025, 3, 3), {{"A1", "4", "45", "40"}});

    const QStringList formed = tab->Button56Click();

    ASSERT_EQ(formed.size(), 2);
    // Days 1 and 3 remain, each named by its own date; the gap shows that day 2 was skipped and
    // not merged into a neighbour.
    EXPECT_EQ(references(), (QStringList{QStringLiteral("D.P.01-03-2025"), QStringLiteral("D.P.03-03-2025")}));
    EXPECT_EQ(header(formed[0], "data"), QStringLiteral("2025-03-01"));
    EXPECT_EQ(header(formed[0], "datafak"), QStringLiteral("D.P.01-03-2025"));
    EXPECT_EQ(count("select count(*) from dok2 where dok='krcen'"), 2);
    // A second run finds both and forms nothing.
    EXPECT_TRUE(tab->Button56Click().isEmpty());
}

// The line books quantity x (sold - booked), here 4 x (95 - 100) = -20.
TEST_F(CorrectionsTest, ACorrectionLineBooksTheShopsValueChange)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "4", "100", "95"}});
    // Taken before the correction, because the check below is on the change and not on the
    // absolute value.
    const auto before = byMovements(QStringLiteral("B2"));

    const QStringList formed = tab->Button224Click();

    ASSERT_EQ(formed.size(), 1);
    const QString& key = formed[0];
    EXPECT_EQ(line(key, "kol0"), cur("4"));
    EXPECT_EQ(line(key, "staracena"), cur("100"));
    EXPECT_EQ(line(key, "cena3"), cur("95"));
    EXPECT_EQ(line(key, "iznos3"), cur("-20"));
    // The period form writes a small "d.p." with both ends of the period, while the daily form
    // writes "D.P." with a single day. The document itself is dated on the last day of the period.
    EXPECT_EQ(header(key, "faktura"), QStringLiteral("d.p.01-03-2025 03-03-2025"));
    EXPECT_EQ(header(key, "data"), QStringLiteral("2025-03-03"));
    const auto after = byMovements(QStringLiteral("B2"));
    // Although the line shows 4 in kol0, the stock must not move: the value goes from -400 to -420
    // and the quantity stays at -4.
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.second, before.second - cur("20"));
}

TEST_F(CorrectionsTest, SoldPriceIsRoundedToCentsOnlyForThePeriod)
{
    // 99.996 becomes 100.00 when rounded to cents, and the booked 90 is far enough away for both
    // kinds of correction to form a document.
    salesDay(1, QDate(2025, 3, 1), {{"B2", "1", "90", "99.996"}});
    const QStringList period = tab->Button224Click();
    ASSERT_EQ(period.size(), 1);
    EXPECT_EQ(line(period[0], "cena3"), cur("100"));
    EXPECT_EQ(line(period[0], "cena01"), cur("100"));

    // The daily run still forms its document although a period correction covers the same day, so
    // neither kind blocks the other. Its price keeps the third decimal.
    const QStringList daily = tab->Button56Click();
    ASSERT_EQ(daily.size(), 1);
    EXPECT_EQ(line(daily[0], "cena3"), cur("99.996"));
}

TEST_F(CorrectionsTest, AnEarlierCorrectionIsReplacedOnlyWhenAskedAndUnposted)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "2", "100", "90"}});
    // value(0) yields an empty string for an empty list, so a run that formed nothing fails at the
    // ASSERT instead of reading out of range.
    const QString first = tab->Button224Click().value(0);
    ASSERT_FALSE(first.isEmpty());
    // The row id is remembered because the replacement may take the same document key; a key alone
    // could not tell the old row from the new one.
    const qint64 firstId = count(QStringLiteral("select iddok1 from dok1 where dokbroj1='%1'").arg(first));

    // Without the box ticked, a second run leaves the existing correction alone.
    EXPECT_TRUE(tab->Button224Click().isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);

    tab->CheckBox19->setChecked(true);
    const QString second = tab->Button224Click().value(0);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where iddok1=%1").arg(firstId)), 0);
    // A single line left shows that the lines of the replaced document went together with its
    // header.
    EXPECT_EQ(count("select count(*) from dok2 where dok='krcen'"), 1);

    // An entry in nalog marks the document as posted, and from then on it stays even with the box
    // still ticked.
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {second}));
    EXPECT_TRUE(tab->Button224Click().isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);
}

TEST_F(CorrectionsTest, WithoutTheWholeDocumentPermissionTheEarlierCorrectionStays)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "2", "100", "90"}});
    const QString first = tab->Button224Click().value(0);
    shell.setWholeDocument(false);
    tab->CheckBox19->setChecked(true);
    // Messages of the first run are dropped, so the exact comparison below sees just the refusal.
    dialogs().clearShown();

    EXPECT_TRUE(tab->Button224Click().isEmpty());

    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where dokbroj1='%1'").arg(first)), 1);
    EXPECT_EQ(dialogs().messages(), QStringList{goods::kStatusWholeDocument});
}

TEST_F(CorrectionsTest, AFailedReplacementKeepsTheEarlierCorrection)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "2", "100", "90"}});
    const QString first = tab->Button224Click().value(0);
    tab->CheckBox19->setChecked(true);
    // Installed after the first correction is formed, since the trigger would have stopped that
    // one as well.
    const auto failing = failingLines();

    // Calls the corrections object directly, so that the exception reaches the test. The first
    // flag asks for replacement, as CheckBox19 does on the page.
    EXPECT_ANY_THROW(tab->corrections()->priceCorrections(
        {P1, QStringLiteral("1"), QDate(2025, 3, 1), QDate(2025, 3, 3), {}, true, false}, false));

    // The old document has to survive the failed run, and the count of one below also rules out a
    // new header left without lines.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where dokbroj1='%1'").arg(first)), 1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);
}

TEST_F(CorrectionsTest, DiscountedDispatchNotesAreLevelledOnce)
{
    document(P1, QStringLiteral("isk"), 7, QDate(2025, 3, 2), {});
    const QString note = goods::dokbroj1(kcg(), P1, QStringLiteral("isk"), 7);
    db().exec(data::Sql("update dok1 set faktura='F-12' where dokbroj1=?", {note}));
    // The full value is 1000 plus 18% = 1180, and the 10% discount brings it to 1062. Per piece
    // that is 1180 / 3 = 393.33, booked as 393, against 1062 / 3 = 354.
    storedLine(note, QStringLiteral("B2"),
               {{"kol0", "3"}, {"kol_iz", "3"}, {"iznos01", "1000"}, {"ddvp", "18"}, {"iznos2", "1062"},
                {"rabatp2", "10"}});

    const QStringList formed = tab->Button258Click();

    ASSERT_EQ(formed.size(), 1);
    const QString& key = formed[0];
    EXPECT_EQ(line(key, "kol0"), cur("3"));
    EXPECT_EQ(line(key, "staracena"), cur("393"));
    EXPECT_EQ(line(key, "cena3"), cur("354"));
    EXPECT_EQ(db().scalar(data::Sql("select opis from dok2 where dokbroj1=?", {key})).toString(),
              QStringLiteral("Факт. F-12 од 02-03-2025 раб. 10%"));
    EXPECT_EQ(header(key, "faktura"), QStringLiteral("03-03-2025"));
    EXPECT_EQ(header(key, "datafak"), QStringLiteral("Isp.01-03-2025 03-03-2025"));
    // The header flag goes with the description on the line, which names the invoice, its date and
    // the discount.
    EXPECT_EQ(header(key, "imaopis"), QStringLiteral("1"));
    EXPECT_TRUE(tab->Button258Click().isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok='krcen'"), 1);
}

// The target is quantity x group price, and the line books the target less the present value. A
// gap of 4 (1000 - 996) is let pass, while a gap of 10 is booked in either direction.
TEST_F(CorrectionsTest, FinancialBalancingBringsTheValueToThePriceGroupPrice)
{
    struct Case {
        const char* booked;
        const char* iznos3;   // nullptr: no document
        const char* text;
    } cases[] = {
        {"996", nullptr, nullptr},
        {"990", "10", "10 x 100 = 1000  - 990 = 10"},
        {"1010", "-10", "10 x 100 = 1000  - 1010 = -10"},
    };
    int broj = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.booked);
        // Both tables are emptied so that the receipt and the balancing of the previous case do
        // not add to this one.
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from dok1"));
        received(P1, ++broj, QStringLiteral("B2"), "10", c.booked);
        dialogs().clearShown();
        const QStringList formed = tab->Button227Click();
        if (!c.iznos3) {
            EXPECT_TRUE(formed.isEmpty());
            EXPECT_EQ(dialogs().messages(), QStringList{RetailCorrections::kNothing});
            continue;
        }
        ASSERT_EQ(formed.size(), 1);
        EXPECT_EQ(header(formed[0], "dok"), QStringLiteral("fink"));
        EXPECT_EQ(line(formed[0], "cena3"), cur("100"));
        EXPECT_EQ(line(formed[0], "iznos3"), cur(c.iznos3));
        // The quantity stays zero because balancing changes the value alone; the value by
        // movements must then land on exactly 1000.
        EXPECT_EQ(line(formed[0], "kol0"), Currency());
        EXPECT_EQ(db().scalar(data::Sql("select opis from dok2 where dokbroj1=?", {formed[0]})).toString(),
                  QString::fromUtf8(c.text));
        EXPECT_EQ(byMovements(QStringLiteral("B2")).second, cur("1000"));
    }
}

TEST_F(CorrectionsTest, FinancialBalancingNeedsAPriceGroup)
{
    // The same stock forms a document when the shop has group 1, so an empty result below is due
    // to the group.
    received(P1, 1, QStringLiteral("B2"), "10", "990");
    for (const char* group : {"0", ""}) {
        SCOPED_TRACE(group);
        // Called directly, the operation returns its message in the outcome, so the test reads it
        // there and not from the dialogs.
        const CorrectionOutcome out = tab->corrections()->financialBalancing(
            {P1, QString::fromLatin1(group), QDate(2025, 3, 1), QDate(2025, 3, 3), {}, false, false});
        EXPECT_TRUE(out.formed.isEmpty());
        EXPECT_EQ(out.message, RetailCorrections::kNothing);
    }
    EXPECT_EQ(count("select count(*) from dok1 where dok='fink'"), 0);
}

TEST_F(CorrectionsTest, NegativeStockIsFilledFromTheSourceWarehouse)
{
    // Nothing was received in the shop, so this sale leaves it at -5, while M1 holds 3 pieces.
    salesDay(1, QDate(2025, 3, 1), {{"B2", "5", "120", "120"}});
    received(M1, 1, QStringLiteral("B2"), "3", "300");
    struct Case {
        bool withoutStock;
        const char* kol0;
        const char* iznos02;
    } cases[] = {{false, "3", "360"}, {true, "5", "600"}};
    // By default the note is limited to the stock of the source: 3 x 120 = 360. With the box
    // ticked the whole shortage is issued, 5 x 120 = 600.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kol0);
        // The note of the previous case is removed so that both start from the same shortage and
        // the same stock in M1.
        db().exec(QStringLiteral("delete from dok1 where dok='isMP'"));
        db().exec(QStringLiteral("delete from dok2 where dok='isMP'"));
        tab->CheckBox41->setChecked(c.withoutStock);

        const QStringList formed = tab->Button119Click();

        ASSERT_EQ(formed.size(), 1);
        const QString& key = formed[0];
        EXPECT_EQ(header(key, "dok"), QStringLiteral("isMP"));
        EXPECT_EQ(header(key, "mag"), M1);
        EXPECT_EQ(header(key, "mag2"), P1);
        EXPECT_EQ(header(key, "data"), QStringLiteral("2025-03-03"));
        EXPECT_GT(header(key, "nplt").toInt(), 0);
        EXPECT_EQ(line(key, "kol0"), cur(c.kol0));
        EXPECT_EQ(line(key, "iznos02"), cur(c.iznos02));
        // The note carries the shop's price of 120, not the 100 per piece at which M1 received the
        // goods.
        for (const char* price : {"cena02", "staracena", "cena_m2"})
            EXPECT_EQ(line(key, price), cur("120")) << price;
        EXPECT_FALSE(goods.flagimport);
    }
}

TEST_F(CorrectionsTest, NegativeStockNeedsTheSourceAndItsKind)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "5", "120", "120"}});
    tab->CheckBox41->setChecked(true);
    tab->Edit31->setText(QStringLiteral("X9"));
    EXPECT_TRUE(tab->Button119Click().isEmpty());
    // The letter here is Cyrillic, yet the message below names the Latin M1: the box is converted
    // before the lookup. The warehouse is therefore found, and the missing kind is what stops the
    // run.
    tab->Edit31->setText(QStringLiteral("М1"));
    db().exec(QStringLiteral("delete from mag_dok where dok='isMP'"));
    EXPECT_TRUE(tab->Button119Click().isEmpty());

    EXPECT_EQ(dialogs().messages(), (QStringList{RetailCorrections::kNoWarehouse + QStringLiteral("X9"),
                                                 RetailCorrections::kNoIssueKind + M1}));
    EXPECT_EQ(count("select count(*) from dok1 where dok='isMP'"), 0);
    EXPECT_FALSE(goods.flagimport);
}

TEST_F(CorrectionsTest, AFailureWhileFormingTheNoteLeavesNothing)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "5", "120", "120"}});
    tab->CheckBox41->setChecked(true);
    const auto failing = failingLines();

    // The last flag lets the note form without stock, which M1 does not have here; otherwise the
    // run might end before a line is written.
    EXPECT_ANY_THROW(tab->corrections()->fillNegativeStock(
        {P1, QStringLiteral("1"), QDate(2025, 3, 1), QDate(2025, 3, 3), QStringLiteral("M1"), false, true}));

    EXPECT_EQ(count("select count(*) from dok1 where dok='isMP'"), 0);
    // The flag has to be cleared on the way out through the exception too, not just after a
    // successful run.
    EXPECT_FALSE(goods.flagimport);
}

TEST_F(CorrectionsTest, TheShopIsFilledWithWhatItSold)
{
    salesDay(1, QDate(2025, 3, 1), {{"A1", "4", "45", "45"}});
    struct Case {
        bool withoutStock;
        const char* cache;   // nullptr: no cache row
        const char* kol0;    // nullptr: no note
    } cases[] = {{true, "0", "0.001"}, {true, "2.5", "2.5"}, {false, nullptr, nullptr}};
    // The quantity follows the cached stock of the source and not the 4 pieces sold: 2.5 gives
    // 2.5. A cached zero with the box ticked still gives a line, of 0.001, while no cache row and
    // no tick give no note.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cache ? c.cache : "none");
        db().exec(QStringLiteral("delete from dok1 where dok='isMP'"));
        db().exec(QStringLiteral("delete from dok2 where dok='isMP'"));
        db().exec(QStringLiteral("delete from zaliha"));
        if (c.cache)
            cached(M1, QStringLiteral("A1"), c.cache);
        tab->CheckBox41->setChecked(c.withoutStock);
        dialogs().clearShown();

        const QStringList formed = tab->Button279Click();

        if (!c.kol0) {
            EXPECT_TRUE(formed.isEmpty());
            EXPECT_EQ(dialogs().messages(), QStringList{RetailCorrections::kNothing});
            continue;
        }
        ASSERT_EQ(formed.size(), 1);
        EXPECT_EQ(header(formed[0], "mag2"), P1);
        EXPECT_EQ(line(formed[0], "kol0"), cur(c.kol0));
    }
}

TEST_F(CorrectionsTest, TheSourceBoxNamesTheWarehouseInEitherAlphabetAndCase)
{
    // The first two spellings use the Cyrillic letter, hence the UTF-8 conversion; surrounding
    // spaces are dropped as well.
    for (const char* typed : {"М1", "м1", "M1", "m1", " m1 "})
        EXPECT_EQ(sourceWarehouse(QString::fromUtf8(typed)), M1) << typed;
}

TEST_F(CorrectionsTest, WithoutFinancesOnlyTheFinancialBalancingRuns)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "2", "100", "90"}});
    received(P1, 1, QStringLiteral("B2"), "10", "990");
    db().exec("update users set r12=1 where user_id='u1'", {});
    // The session is opened again so that the changed user right takes effect before the page is
    // used.
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    activate();

    EXPECT_TRUE(tab->Button56Click().isEmpty());
    EXPECT_TRUE(tab->Button224Click().isEmpty());
    EXPECT_TRUE(tab->Button119Click().isEmpty());
    EXPECT_EQ(count("select count(*) from dok1 where dok in ('krcen','isMP')"), 0);
    // Received 10 worth 990 less 2 sold at a booked 100 leaves 8 pieces worth 790. The target is 8
    // x 100 = 800, so there is a gap of 10 to balance.
    EXPECT_EQ(tab->Button227Click().size(), 1);
}

TEST_F(CorrectionsTest, AFormedCorrectionOpensOnTheIncomingTab)
{
    salesDay(1, QDate(2025, 3, 1), {{"B2", "4", "100", "95"}, {"A1", "2", "45", "40"}});
    const QString key = tab->Button224Click().value(0);
    ASSERT_FALSE(key.isEmpty());

    goods.lociraj_dokument(key);

    EXPECT_EQ(data::text(goods.Qvlez1, "dokbroj1"), key);
    EXPECT_EQ(goods.Qvlez2.rowCount(), 2);
    // The header total is the sum of both lines: 4 x (95 - 100) = -20 and 2 x (40 - 45) = -10.
    EXPECT_EQ(data::amount(goods.Qvlez1, "dolguva_m1"), cur("-30"));
}

} // namespace
} // namespace kovra::retail::testing
