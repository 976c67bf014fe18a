// The offers tab's data work: moving a document to another number, the
// document search (a service job's within the workstation's shop), the copy
// and paste of a document's lines, and the take-over of web-shop orders.

#include "data/fields.h"
#include "offers_fixture.h"
#include "sales/f_vi_offers_data.h"

namespace kovra::sales::testing {
namespace {

using core::Currency;

// Runs OffersTabData against a test database without building a window. A test stores its rows
// with plain SQL, opens the chain of one document kind, makes a header current where the call
// works on the current one, and then reads the tables back to see what was really written. That
// order matters: rows have to be stored before the chain is opened, or its datasets would not hold
// them. The tests share two items at the 18 % tariff and the workstation ws1, whose shop is P1,
// while offers go to M1 unless a test says otherwise.
class OffersTabTest : public OffersFixture {
protected:
    static inline const QString P1 = QStringLiteral("P1");

    void SetUp() override
    {
        OffersFixture::SetUp();
        warehouse(P1);
        // Both items below carry tariff 1, so a price of 118 with VAT is 118 / 1.18 = 100 without
        // it. The figures expected from a web order rest on this row.
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt) values"
                            " (?,1,'A1','1#1#A1','Стол','бр.',1), (?,1,'B2','1#1#B2','Маса','бр.',1)",
                            {Knig, Knig}));
        // The shop differs from M1, the default of offer(), so a search kept to the shop gives
        // another result than one over both warehouses.
        db().exec(QStringLiteral("update comp set prod_mp='P1' where comp_id='ws1'"));
    }
    void TearDown() override
    {
        // The member work outlives TearDown, so a search result that a test left open has to be
        // closed here, before the base class takes down what it set up.
        work.Qnajprof.close();
        OffersFixture::TearDown();
    }
    // A stored offer with one line of item A1 per quantity given.
    void offer(const QString& dok, int broj, const QString& mag = M1, const QString& orderno = {},
               QList<Line> lines = {{QStringLiteral("A1"), "2"}})
    {
        document(mag, dok, broj, QDate(2025, 3, 1), lines);
        // The printed number is stored with an empty last part. The renumbering writes one with
        // "M", which lets its test tell a newly built number from a copied one.
        db().exec(data::Sql("update dok1 set orderno=?, cbroj=? where dokbroj1=?",
                            {orderno, goods::cbroj(broj, goods::cg2(Godina), QString()), key(dok, broj, mag)}));
    }
    qint64 rows(const char* table, const QString& dokbroj1)
    {
        // A table name cannot be bound as a parameter, so it is put into the text and the key
        // alone is bound. Pass literals only.
        return db().scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)),
                                     {dokbroj1}))
            .toLongLong();
    }
    // The one row `sql` selects, read whole.
    QStringList row(const char* sql, const QVariant& value)
    {
        // No row gives an empty list, so a caller that indexes the result checks its size first. A
        // second row fails the test, but the first one is still returned.
        auto q = db().query(data::Sql(sql, {value}));
        QStringList out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out << q.text(i);
        EXPECT_FALSE(q.next());
        return out;
    }
    WebOrder webOrder(qint64 id, const QString& ime)
    {
        // Place and e-mail are the same in each order made here, so two orders with the same name
        // come from the same buyer and differ in their id alone.
        WebOrder o;
        o.id = id;
        o.data = QDateTime(QDate(2025, 5, 2), QTime(10, 0));
        o.ime = ime;
        o.mesto = QStringLiteral("Охрид");
        o.email = QStringLiteral("kupuvac@example.mk");
        o.note = QStringLiteral("до 17 ч.");
        return o;
    }
    // Two of the 18 % item at 118 with VAT.
    const std::vector<WebOrderItem> webItems{{0, QStringLiteral("A1"), Currency::fromUnits(2), Currency::fromUnits(118)}};

    OffersTabData work{test::db(), shell, goods, offers, sales};
};

// ---------------------------------------------------------------- renumbering

TEST_F(OffersTabTest, RenumberingRefusesBadParametersAndTakenNumbersAndMovesEverythingOnce)
{
    struct Case {
        const char* what;
        QStringList rights;
        bool mozeNov;
        const char* typed;
        OffersTabData::Renumber result;
        qint64 after;
    };
    // Document 12 is the current one and 7 is stored beside it. Each refused case differs from the
    // last, successful one in a single thing (the typed number, the missing f00 or the unticked
    // box), so that thing alone must cause the refusal.
    const Case cases[] = {
        {"7 exists", {"f02", "f00"}, true, "7", OffersTabData::Renumber::Exists, 12},
        {"no administrator right", {"f02"}, true, "40", OffersTabData::Renumber::BadParameters, 12},
        {"\"Може нов\" unticked", {"f02", "f00"}, false, "40", OffersTabData::Renumber::BadParameters, 12},
        {"the same number", {"f02", "f00"}, true, "12", OffersTabData::Renumber::BadParameters, 12},
        {"not a number", {"f02", "f00"}, true, "4x", OffersTabData::Renumber::BadParameters, 12},
        {"a free number", {"f02", "f00"}, true, "40", OffersTabData::Renumber::Done, 40},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A user of its own for each case, r1 to r6, keeps the rights given in one case away from
        // the next.
        const QString user = QStringLiteral("r%1").arg(++n);
        // Each case starts again from documents 7 and 12 alone, so rows left by an earlier case
        // cannot add to the counts below.
        db().exec(QStringLiteral("delete from dok1"));
        db().exec(QStringLiteral("delete from dok2"));
        db().exec(QStringLiteral("delete from sbroevi"));
        db().exec(QStringLiteral("delete from dok_link"));
        offer(QStringLiteral("pon"), 7);
        offer(QStringLiteral("pon"), 12, M1, {}, {{QStringLiteral("A1"), "2"}, {QStringLiteral("B2"), "1"}});
        const QString old = key(QStringLiteral("pon"), 12);
        // A serial number hangs on a line as well as on the document, so it needs the id of a real
        // line; the lowest one will do.
        const qint64 line = db().scalar(data::Sql("select min(iddok2) from dok2 where dokbroj1=?", {old})).toLongLong();
        db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj) values (?,?,'S1')", {old, line}));
        db().exec(data::Sql("insert into dok_link (dokbroj1, link) values (?,'a.pdf')", {old}));
        login(user, c.rights);
        openChain(QStringLiteral("pon"));
        // The call takes no document number: it works on the header the list stands on, and
        // document 7 is in the same list.
        ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 12));
        EXPECT_EQ(work.renumber(QString::fromLatin1(c.typed), c.mozeNov), c.result);
        EXPECT_EQ(headerNumber(), c.after);
        // After a refusal this is still the old key, so the same counts prove that nothing moved.
        // After the move it is the key of 40, and they prove that lines, serial number and link
        // came along.
        const QString now = key(QStringLiteral("pon"), c.after);
        EXPECT_EQ(rows("dok2", now), 2);
        EXPECT_EQ(rows("sbroevi", now), 1);
        EXPECT_EQ(rows("dok_link", now), 1);
        EXPECT_EQ(rows("dok2", key(QStringLiteral("pon"), 7)), 1);
        // The new key having its rows is not enough: a copy would pass the counts above, so the
        // old key must be empty too.
        if (c.result == OffersTabData::Renumber::Done) {
            EXPECT_EQ(rows("dok1", old), 0);
            EXPECT_EQ(rows("dok2", old), 0);
            // The old printed number stays in the empty work order box.
            EXPECT_EQ(db().scalar(data::Sql("select orderno from dok1 where dokbroj1=?", {now})).toString(),
                      goods::cbroj(12, goods::cg2(Godina), QString()));
            EXPECT_EQ(db().scalar(data::Sql("select cbroj from dok1 where dokbroj1=?", {now})).toString(),
                      goods::cbroj(40, goods::cg2(Godina), QStringLiteral("M")));
        }
    }
}

// ---------------------------------------------------------------- search

TEST_F(OffersTabTest, TheSearchOfAServiceJobKeepsToTheShopAndTheTextIsBound)
{
    login(QStringLiteral("u1"), {QStringLiteral("f02")});
    // The same reference stands on two documents of each kind, one in each warehouse, so the kind
    // and the shop alone decide what is found.
    offer(QStringLiteral("srvs"), 1, M1, QStringLiteral("RN-5"));
    offer(QStringLiteral("srvs"), 2, P1, QStringLiteral("RN-5"));
    offer(QStringLiteral("pon"), 3, M1, QStringLiteral("RN-5"));
    offer(QStringLiteral("pon"), 4, P1, QStringLiteral("RN-5"));
    struct Case {
        const char* dok;
        const char* typed;
        QList<qint64> found;
    };
    // The reference is stored in capitals and typed in small letters, so case must not matter. The
    // service job finds 2, in P1, but not 1, in M1; an offer is found in both. The text with
    // quotes would make a condition true for each row if it were joined into the SQL; bound, it
    // matches nothing.
    const Case cases[] = {
        {"srvs", "rn-5", {2}},
        {"pon", "rn-5", {3, 4}},
        {"pon", "4#", {4}},
        {"pon", "' or '1'='1", {}},
        {"srvs", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dok) + " " + c.typed);
        openChain(QString::fromLatin1(c.dok));
        EXPECT_EQ(work.searchOffers(QString::fromUtf8(c.typed)), c.found.size());
        QList<qint64> found;
        // The query need not be open after a search that found nothing, and reading it closed is
        // avoided. The list then stays empty, as expected.
        if (work.Qnajprof.isActive())
            data::eachRow(work.Qnajprof, [&](data::Dataset& ds) {
                found << ds.fieldByName(QStringLiteral("broj"))->asLargeInt();
            });
        EXPECT_EQ(found, c.found);
    }
}

// ---------------------------------------------------------------- copy and paste

TEST_F(OffersTabTest, ASecondPasteAfterOneCopyAddsNothingAndPastedLinesCarryNoProtectedPrice)
{
    login(QStringLiteral("u1"), {QStringLiteral("f02")});
    offer(QStringLiteral("pon"), 1, M1, {}, {{QStringLiteral("A1"), "2"}, {QStringLiteral("B2"), "3"}});
    // Both source lines get the protected price 500 and an amount of 236 with VAT, whatever their
    // quantities 2 and 3 would give.
    db().exec(data::Sql("update dok2 set cena0=500, cena01=100, iznos01=200, cena02=118, iznos02=236 where dokbroj1=?",
                        {key(QStringLiteral("pon"), 1)}));
    offer(QStringLiteral("pon"), 2, M1, {}, {});
    openChain(QStringLiteral("pon"));
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 1));
    work.copyDocument();
    // The copy is taken from the current document and the paste goes into the current document, so
    // the list has to move between the two calls.
    ASSERT_TRUE(offers.Qprof.locate(QStringLiteral("broj"), 2));
    EXPECT_EQ(work.pasteDocument(), 2);
    // One copy serves one paste: the second call finds nothing to add and returns 0, and the count
    // below confirms that the lines are not doubled.
    EXPECT_EQ(work.pasteDocument(), 0);
    const QString target = key(QStringLiteral("pon"), 2);
    EXPECT_EQ(rows("dok2", target), 2);
    EXPECT_EQ(db().scalar(data::Sql("select sum(cena0) from dok2 where dokbroj1=?", {target})).toDouble(), 0.0);
    // 236 + 236 = 472, the amounts of the source lines. Working them out again from the quantities
    // would give 236 + 354 = 590 instead.
    EXPECT_EQ(Currency::fromString(
                  db().scalar(data::Sql("select sum(iznos2) from dok2 where dokbroj1=?", {target})).toString()),
              Currency::fromUnits(472));
    // The header's total follows its lines.
    EXPECT_EQ(Currency::fromString(
                  db().scalar(data::Sql("select vkup3 from dok1 where dokbroj1=?", {target})).toString()),
              Currency::fromUnits(472));
    // An empty text means that there is nothing to tell the operator.
    EXPECT_TRUE(work.checkTotals().isEmpty());
}

// ---------------------------------------------------------------- totals check

TEST_F(OffersTabTest, TheTotalsCheckWritesAWrongHeaderTotalAgainOrSaysSo)
{
    login(QStringLiteral("u1"), {QStringLiteral("f02")});
    offer(QStringLiteral("pon"), 1, M1, {}, {{QStringLiteral("A1"), "2"}, {QStringLiteral("B2"), "1"}});
    const QString k = key(QStringLiteral("pon"), 1);
    // Two lines of 100 make 200, while the header is given 150 to create the difference.
    db().exec(data::Sql("update dok2 set iznos2=100, iznos1=100 where dokbroj1=?", {k}));
    db().exec(data::Sql("update dok1 set vkup3=150 where dokbroj1=?", {k}));
    openChain(QStringLiteral("pon"));
    // The empty result alone does not show whether the total was corrected, so the header is read
    // from the table next.
    EXPECT_TRUE(work.checkTotals().isEmpty());
    EXPECT_EQ(Currency::fromString(db().scalar(data::Sql("select vkup3 from dok1 where dokbroj1=?", {k})).toString()),
              Currency::fromUnits(200));

    // A header that may not be changed keeps its total: the operator is told.
    db().exec(data::Sql("update dok1 set vkup3=1150 where dokbroj1=?", {k}));
    // Opened again so that the header dataset holds the 1150 just written by SQL.
    openChain(QStringLiteral("pon"));
    // With both switches off the header may not be changed, so the check can only report.
    goods.profSwitches = {false, false};
    // The header's total comes first and the sum of the lines second. 1150 also shows the point
    // that separates thousands.
    EXPECT_EQ(work.checkTotals(), QStringLiteral("Внимание!!! Вкупниот збир не е точен.1.150,00 200,00"));
}

// ---------------------------------------------------------------- web orders

TEST_F(OffersTabTest, AWebOrderBecomesAnOrderOnceWithItsPartnerCreatedOnce)
{
    login(QStringLiteral("u1"), {QStringLiteral("f02")});
    openChain(QStringLiteral("pork"));
    // Counted as a difference, because the base class may have stored partners already.
    const qint64 partnersBefore = count(QStringLiteral("select count(*) from firmi"));

    const WebTakeOver first = work.takeOverWebOrder(webOrder(501, QStringLiteral("Ана Петровска")), webItems);
    ASSERT_TRUE(first.created);
    EXPECT_TRUE(first.partnerCreated);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi")), partnersBefore + 1);
    const QStringList line = row("select kol0, cena02, iznos02, cena01, iznos01 from dok2 where dokbroj1=?", first.dokbroj1);
    ASSERT_EQ(line.size(), 5);
    // 2 pieces at 118 are 236 with VAT; without it, 100 each and 200 together.
    const int expected[] = {2, 118, 236, 100, 200};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Currency::fromString(line[i]), Currency::fromUnits(expected[i])) << i;
    const QStringList head =
        row("select orderno, datafak, opis5, data, firma, vkup3, broj from dok1 where dokbroj1=?", first.dokbroj1);
    ASSERT_EQ(head.size(), 7);
    // The shop's id is kept as the order reference, with the prefix "ID:". The buyer's note goes
    // to two columns, datafak and opis5.
    EXPECT_EQ(head[0], QStringLiteral("ID:501"));
    EXPECT_EQ(head[1], QStringLiteral("до 17 ч."));
    EXPECT_EQ(head[2], QStringLiteral("до 17 ч."));
    // Only the start is compared, since the text of the date may go on with a time.
    EXPECT_TRUE(head[3].startsWith(QStringLiteral("2025-05-02")));
    EXPECT_EQ(head[4].toInt(), first.firma);
    EXPECT_EQ(Currency::fromString(head[5]), Currency::fromUnits(236));
    EXPECT_EQ(head[6], QStringLiteral("1"));
    EXPECT_EQ(headerNumber(), 1);
    EXPECT_EQ(row("select fir_ime, fir_mesto, email from firmi where firma=?", first.firma),
              (QStringList{QStringLiteral("Ана Петровска"), QStringLiteral("Охрид"), QStringLiteral("kupuvac@example.mk")}));

    // A second order of the same buyer reuses the partner.
    const WebTakeOver second = work.takeOverWebOrder(webOrder(502, QStringLiteral("Ана Петровска")), webItems);
    ASSERT_TRUE(second.created);
    EXPECT_FALSE(second.partnerCreated);
    EXPECT_EQ(second.firma, first.firma);
    EXPECT_EQ(second.broj, 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi")), partnersBefore + 1);

    // The same order read again adds nothing.
    const WebTakeOver again = work.takeOverWebOrder(webOrder(501, QStringLiteral("Ана Петровска")), webItems);
    // Nothing is created, yet the result still names the document made the first time, so a caller
    // can go to it.
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.dokbroj1, first.dokbroj1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok1 where dok='pork'")), 2);
    // Two orders with one line each; a repeated take-over would have made it three.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok2")), 2);
}

} // namespace
} // namespace kovra::sales::testing
