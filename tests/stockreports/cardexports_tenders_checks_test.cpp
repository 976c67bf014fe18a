// The card exports (all cards of a warehouse in one sheet, the PDF names
// and folder, the detailed card), the tender overview and the consistency
// checks of serial numbers, items and partners.

#include "core/formats.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/fields.h"
#include "goods/document.h"
#include "office/workbook.h"
#include "stockreports/cardexports.h"
#include "stockreports/checks.h"
#include "stockreports/stockcard.h"
#include "stockreports/tenders.h"
#include "stockreports_fixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace kovra::stockreports::testing {
namespace {

using core::Currency;
using data::F;

// Checks the stock card exports, the tender overview and the consistency checks against small sets
// of documents with known results. For the cards, cardItems() lists the items, a card is opened
// for each, and the writers return the next free row, which the next item starts from; a one-pass
// writer must give the same cells. Tenders are first grouped from headers built in memory, then
// from the database into a memory table, and the checks list the lines that do not agree. Fixtures
// that open shared queries close them before the base fixture is torn down.
Currency c(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

// Gives warehouse C a short history of its own, so its running balances can be worked out by hand.
// Warehouses A and B come with the base fixture, and tests add to them where needed.
class CardExportsTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        // Warehouse C: X1 in 10 at 100.00 and out 4 at 100.00, T4 in 1 at 5.
        warehouse(QStringLiteral("C"));
        document(QStringLiteral("C"), QStringLiteral("prd"), 1, QDate(2025, 4, 1), {{"X1", "10", "100"}, {"T4", "1", "5"}});
        // The issue is dated a day after the receipt, which fixes the order of the two X1 rows and
        // lets a period start between them.
        document(QStringLiteral("C"), QStringLiteral("isk"), 1, QDate(2025, 4, 2), {{"X1", "4", "100"}});
    }
    void TearDown() override
    {
        // Both queries are closed while the base fixture still stands; its own tear-down follows.
        dm.detailed.Qzaliha2a.close();
        reports.Qmkart.close();
        StockReportsTest::TearDown();
    }
    // "item running-quantity running-value" per written row.
    QStringList cards(const QString& mag, const QDate& d1, const QDate& d2)
    {
        // The workbook stays in memory; the cells are read straight from the sheet.
        office::Workbook book;
        office::Sheet& sheet = book.sheet(1);
        writeCardsHeading(sheet, mag, [](const QString& t) { return t; });
        StockCard card(db(), reports);
        // The heading takes rows 1 to 4, so the cards start at row 5.
        int row = 5;
        for (const StockListItem& it : cardItems(reports, goods, session(), mag, d1, d2, false)) {
            card.open(session(), mag, it.itemno, Godina, d1, d2);
            // The writer returns the row after the last one it wrote. Passing it on stacks the
            // items below each other; a fixed row would overwrite the previous card.
            row = writeItemCardRows(sheet, row, card.card(), mag, it.itemno, it.opis_item);
        }
        EXPECT_EQ(sheet.value(1, 1).toString(), u"Список на Материјална картица ");
        EXPECT_EQ(sheet.value(2, 2).toString(), mag);
        EXPECT_EQ(sheet.value(4, 14).toString(), u"Состојба");
        QStringList out;
        // Here row is one past the last card row, so a warehouse without cards gives an empty
        // list.
        for (int r = 5; r < row; ++r)
            out << sheet.value(r, 2).toString() + u' ' + QString::number(sheet.value(r, 14).toDouble()) + u' ' +
                       QString::number(sheet.value(r, 18).toDouble());
        return out;
    }
};

TEST_F(CardExportsTest, AllCardsOfAWarehouseRestartTheirBalancesPerItem)
{
    // X1 comes in with 10 at 100, worth 1000, and 4 go out, leaving 6 and 600. T4 stands before it
    // with a balance of 1; without a restart X1 would begin at 11 and 1005.
    EXPECT_EQ(cards(QStringLiteral("C"), QDate(2025, 1, 1), QDate(2025, 12, 31)),
              (QStringList{QStringLiteral("T4 1 5"), QStringLiteral("X1 10 1000"), QStringLiteral("X1 6 600")}));
    // An item that only came in by transfer gets its card.
    EXPECT_EQ(cards(QStringLiteral("B"), QDate(2025, 1, 1), QDate(2025, 12, 31)).size(), 1);
    // Column 14 shows the 2 pieces transferred in. The value is left open, as the check looks at
    // the start of the text.
    EXPECT_TRUE(cards(QStringLiteral("B"), QDate(2025, 1, 1), QDate(2025, 12, 31)).first().startsWith(u"X1 2 "));
    // The period of the review tab limits the cards.
    EXPECT_EQ(cards(QStringLiteral("C"), QDate(2025, 4, 2), QDate(2025, 12, 31)), QStringList{QStringLiteral("X1 -4 -400")});
    EXPECT_EQ(cardsWorkbookName(QStringLiteral("C")), u"Kovra_MatKartici_C.xlsx");
}

// Every cell of the card rows of a warehouse, "type:value" joined by "|",
// written card by card from each item's card or in one pass.
QStringList cardCells(const office::Sheet& sheet, int end)
{
    QStringList rows;
    // The end row is exclusive, as the card writers return it.
    for (int r = 5; r < end; ++r) {
        QStringList cells;
        // Columns 1 to 22 are compared one by one, empty cells included, so a value that slips
        // into a neighbouring column shows as a difference.
        for (int col = 1; col <= 22; ++col) {
            // The type is kept beside the value: a number 5 and a text 5 print alike but must not
            // count as equal.
            const QVariant v = sheet.value(r, col);
            cells << QString::fromLatin1(v.typeName()) + u':' + v.toString();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Runs two writers over the same items, one opening a card per item and one passing once over the
// warehouse, and requires identical cells. A change to how either builds its rows has to be made
// in both, or this test fails.
TEST_F(CardExportsTest, OnePassCardsEqualTheCardOfEachItem)
{
    // A partner with a business unit on one receipt, without on another.
    scenario.partner(9, QStringLiteral("Партнер Скопје"));
    // Unit 2 of partner 9; the receipt that names it in firdel must show the unit's name on the
    // card.
    db().exec(data::Sql("insert into fir_del (knig, grupaf, firma, cfirma, firdel, firdel_opis) values (1,1,9,?,'2',?)",
                        {session().cfirma(9), QStringLiteral("Центар")}));
    // Into A from C: T4 and W1; W1 moves in A by transfers alone, 1 of it
    // on to B. A zero-value receipt of Z1 on the day of an issue, and X1
    // under its code in small letters, which the server takes as X1.
    document(QStringLiteral("C"), QStringLiteral("pren"), 2, QDate(2025, 3, 1), {{"T4", "2", "5"}, {"W1", "4", "7"}},
             QStringLiteral("A"));
    // W1 came into A with 4 pieces, so moving 1 on to B leaves 3, with no receipt or issue
    // involved.
    document(QStringLiteral("A"), QStringLiteral("pren"), 2, QDate(2025, 3, 5), {{"W1", "1", "7"}}, QStringLiteral("B"));
    // Three pieces at price 0 raise the quantity of Z1 but not its value, so a writer that skips
    // lines without value would lose them.
    document(QStringLiteral("A"), QStringLiteral("prd"), 2, QDate(2025, 2, 10), {{"Z1", "3", "0"}});
    document(QStringLiteral("A"), QStringLiteral("prd"), 3, QDate(2025, 2, 1), {{"x1", "1", "12"}});
    // Receipt 2, the one of Z1, gets the partner with the unit.
    db().exec(data::Sql("update dok1 set firma=9, cfirma=?, firdel='2' where dokbroj1=?",
                        {session().cfirma(9), goods::dokbroj1(kcg(), QStringLiteral("A"), QStringLiteral("prd"), 2)}));
    // Receipt 1 gets the same partner without a unit, so both ways of showing the name are on the
    // cards of A.
    db().exec(data::Sql("update dok1 set firma=9, cfirma=? where dokbroj1=?",
                        {session().cfirma(9), goods::dokbroj1(kcg(), QStringLiteral("A"), QStringLiteral("prd"), 1)}));

    // The second period starts and ends on days with movements, 10 February and 1 March, which
    // tests that both writers treat the limits alike. The last one starts after the final movement
    // of C, on 2 April.
    const struct {
        const char* mag;
        QDate d1, d2;
    } cases[] = {{"A", {2025, 1, 1}, {2025, 12, 31}}, {"A", {2025, 2, 10}, {2025, 3, 1}}, {"B", {2025, 1, 1}, {2025, 12, 31}},
                 {"C", {2025, 1, 1}, {2025, 12, 31}}, {"C", {2025, 5, 1}, {2025, 12, 31}}};
    for (const auto& k : cases) {
        const QString mag = QLatin1String(k.mag);
        // Both writers get this one list, so a difference can only come from the way they write
        // the rows.
        const std::vector<StockListItem> items = cardItems(reports, goods, session(), mag, k.d1, k.d2, false);
        office::Workbook each, once;
        StockCard card(db(), reports);
        int end = 5;
        for (const StockListItem& it : items) {
            // The card is reopened for each item on the same object, so its rows must be written
            // before the next open.
            card.open(session(), mag, it.itemno, Godina, k.d1, k.d2);
            end = writeItemCardRows(each.sheet(1), end, card.card(), mag, it.itemno, it.opis_item);
        }
        // Collects the items reported through the callback of the one-pass writer.
        QStringList told;
        const int onceEnd = writeWarehouseCards(once.sheet(1), 5, db(), session(), mag, k.d1, k.d2, items,
                                                [&told](const StockListItem& it) { told << it.itemno; });
        // The end rows are compared as well as the cells, which shows directly when one writer has
        // more rows than the other.
        EXPECT_EQ(onceEnd, end) << k.mag << " from " << k.d1.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(cardCells(once.sheet(1), onceEnd), cardCells(each.sheet(1), end))
            << k.mag << " from " << k.d1.toString(Qt::ISODate).toStdString();
        // One report per item in the list. The cast makes both sides signed.
        EXPECT_EQ(told.size(), qsizetype(items.size()));
    }

    // What the cards of A hold (the item as the list names it, in either
    // case): X1's lowercase line on its card, W1's
    // transfers, the zero-value line, the partner with and without a unit.
    office::Workbook book;
    const std::vector<StockListItem> items = cardItems(reports, goods, session(), QStringLiteral("A"), QDate(2025, 1, 1),
                                                       QDate(2025, 12, 31), false);
    // The callback is left out here; the writer works without one.
    const int end = writeWarehouseCards(book.sheet(1), 5, db(), session(), QStringLiteral("A"), QDate(2025, 1, 1),
                                        QDate(2025, 12, 31), items);
    const office::Sheet& sheet = book.sheet(1);
    QStringList rows;
    for (int r = 5; r < end; ++r)
        rows << sheet.value(r, 2).toString().toUpper() + u' ' + QString::number(sheet.value(r, 14).toDouble()) + u' '
                    + QString::number(sheet.value(r, 18).toDouble()) + u' ' + sheet.value(r, 10).toString();
    // 4 pieces at 7 are worth 28; after 1 leaves for B, 3 and 21 remain. The blank at the end of
    // each text comes from the empty partner column of a transfer.
    EXPECT_TRUE(rows.contains(QStringLiteral("W1 4 28 ")) && rows.contains(QStringLiteral("W1 3 21 "))) << rows.join(u'\n').toStdString();
    // The lowercase line adds 1 piece at 12 to the same balance: 10 becomes 11 and 123.456 becomes
    // 135.456. On a card of its own it would start from 1.
    EXPECT_TRUE(rows.contains(QStringLiteral("X1 10 123.456 Партнер Скопје")) && rows.contains(QStringLiteral("X1 11 135.456 ")))
        << rows.join(u'\n').toStdString();
    // With a unit the partner's name is shortened to make room for it: "Парт." and then "Центар".
    EXPECT_TRUE(rows.contains(QStringLiteral("Z1 5 8 Парт.Центар"))) << rows.join(u'\n').toStdString();
}

TEST_F(CardExportsTest, PdfNamesAndTheCardsFolder)
{
    // Slashes, stars and dots each become a dash, one for one, so "../up" gives "---up". That also
    // keeps an item code from leading into another folder. Spaces, plus signs and brackets stay as
    // they are.
    const struct {
        const char* itemno;
        const char* name;
    } names[] = {
        {"A/B.C*D", "Materijalna kartica M1 A-B-C-D.pdf"},
        {"X..Y", "Materijalna kartica M1 X--Y.pdf"},
        {"../up", "Materijalna kartica M1 ---up.pdf"},
        {"Q+1 (2)", "Materijalna kartica M1 Q+1 (2).pdf"},
    };
    for (const auto& n : names)
        EXPECT_EQ(cardPdfName(QStringLiteral("M1"), QString::fromUtf8(n.itemno)), QString::fromUtf8(n.name)) << n.itemno;

    QTemporaryDir work;
    // The work folder is a setting shared by the whole process, so the old value is kept and put
    // back right after the call, before the checks and before the temporary folder is removed.
    const QString before = core::paths::workDir();
    core::paths::setWorkDir(work.path());
    const QString folder = cardsFolder(session(), QStringLiteral("Клиент Скопје"));
    core::paths::setWorkDir(before);
    // The path holds the year, then the client number and the client's Latin name, cut to 20
    // characters. Trimming after the cut removes a blank left at the end.
    EXPECT_EQ(folder, QDir(work.path()).filePath(QStringLiteral("kartici/2025/1 - ") + core::mb_en2(QStringLiteral("Клиент Скопје")).left(20).trimmed()));
    // Asking for the folder also creates it, so an export can write there at once.
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(CardExportsTest, DetailedCardShowsTheWholeYearWithItsTotals)
{
    // This card takes a warehouse and an item but no period.
    dm.detailed.open(session(), QStringLiteral("C"), QStringLiteral("X1"));
    EXPECT_EQ(dm.detailed.Qzaliha2a.recordCount(), 2);
    // The totals are taken from the rows of the card just opened, so they must be read before the
    // next open.
    const DetailedCard::Totals t = dm.detailed.totals();
    EXPECT_EQ(t.vlez, c("10"));
    EXPECT_EQ(t.izlez, c("4"));
    // Grouped as the workstation groups.
    auto n = [](const char* v) { return core::formatFloat(QStringLiteral("#,##0.00"), c(v)); };
    // Only the end of the text is compared, as other text may stand before it. The balance is the
    // difference of the two totals: 10 less 4 is 6.
    EXPECT_TRUE(detailedCardStatus(t).endsWith(QStringLiteral("Влез: ") + n("10") + QStringLiteral("    Излез: ") + n("4") +
                                               QStringLiteral("     Состојба: ") + n("6")))
        << detailedCardStatus(t).toStdString();
    // Transfers received and services are on it, whatever the period.
    dm.detailed.open(session(), QStringLiteral("B"), QStringLiteral("X1"));
    EXPECT_EQ(dm.detailed.totals().vlez, c("2"));
    // S1 is a service: it moves no stock, yet its line appears, marked by usluga.
    dm.detailed.open(session(), QStringLiteral("A"), QStringLiteral("S1"));
    EXPECT_EQ(dm.detailed.Qzaliha2a.recordCount(), 1);
    EXPECT_EQ(F(dm.detailed.Qzaliha2a, "usluga")->asInteger(), 1);
}

// ---------------------------------------------------------------- tenders

TenderHeader header(const char* orderno, const char* dok, const char* mag, const char* value, const char* partner = "",
                    QDate data = {})
{
    TenderHeader h;
    h.orderno = QLatin1String(orderno);
    h.dok = QLatin1String(dok);
    h.mag = QLatin1String(mag);
    h.fir_ime = QString::fromUtf8(partner);
    // An empty partner text gives number 0, for a header without a partner.
    h.firma = *partner ? 9 : 0;
    h.data = data;
    const Currency v = Currency::fromString(QLatin1String(value));
    // The kind decides which field carries the amount: vkup3 for a tender, pobaruva_f for receipts
    // and povd, dolguva_f for the rest. The tests can so pass one value for any kind.
    if (h.dok == u"tend")
        h.vkup3 = v;
    else if (h.dok == u"prd" || h.dok == u"povd")
        h.pobaruva_f = v;
    else
        h.dolguva_f = v;
    return h;
}

TEST(TenderRows, TendersAndTheirDeliveries)
{
    // In the query's order: deliveries before the tender documents.
    const std::vector<TenderHeader> headers{
        header("T1", "isk", "M1", "60000", "Купувач"),
        header("T1", "isk", "M1", "39995", "Купувач"),
        header("T1", "tend", "M1", "100000", "Болница", QDate(2025, 1, 10)),
        header("T2", "isk", "M1", "500", "Прв"),
        header("T2", "povK", "M2", "100", "Втор"),
        header("T3", "tend", "M1", "300", "Прва", QDate(2025, 2, 1)),
        header("T3", "tend", "M2", "200", "Втора", QDate(2025, 2, 5)),
    };
    // The second argument asks for the active tenders only; with false the settled ones stay in.
    const std::vector<TenderRow> all = tenderRows(headers, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].dolguva_m1, c("100000"));
    // 60000 and 39995 make 99995, which is 5 short of the tender's 100000.
    EXPECT_EQ(all[0].pobaruva_m1, c("99995"));
    // A small remainder still counts as settled: here 5 of 100000 is missing.
    EXPECT_TRUE(all[0].settled());
    // The tender document's partner replaces the one taken from the deliveries before it, which is
    // why the order of the headers matters.
    EXPECT_EQ(all[0].fir_ime, u"Болница");
    // np counts the deliveries and nd, below, the tender documents.
    EXPECT_EQ(all[0].np, 2);
    EXPECT_EQ(all[0].nd, 1);
    // Deliveries without a tender document: value 0, no date, the first
    // delivery's partner; a customer return counts like a dispatch note.
    EXPECT_EQ(all[1].dolguva_m1, Currency());
    EXPECT_FALSE(all[1].data.isValid());
    EXPECT_EQ(all[1].nd, 0);
    EXPECT_EQ(all[1].fir_ime, u"Прв");
    EXPECT_EQ(all[1].pobaruva_m1, c("600"));
    // mag2 gathers the warehouses of the deliveries, while mag1 gathers those of the tender
    // documents.
    EXPECT_EQ(all[1].mag2, u"M1 M2");
    // Two tender documents in two warehouses.
    EXPECT_EQ(all[2].mag1, u"M1 M2");
    EXPECT_EQ(all[2].nd, 2);
    // The values of both documents are added, 300 and 200, whereas the date and the partner below
    // are those of the later one.
    EXPECT_EQ(all[2].dolguva_m1, c("500"));
    EXPECT_EQ(all[2].data, QDate(2025, 2, 5));
    EXPECT_EQ(all[2].fir_ime, u"Втора");

    // T1 drops out as settled. T2 stays although it has no tender value, so deliveries without a
    // tender document are not taken as settled.
    const std::vector<TenderRow> active = tenderRows(headers, true);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].orderno, u"T2");
}

// Stores one tender with a delivery, one without, and a delivery under last year's key, so
// pattern, year and pairing can be checked on the same data.
class TenderOverviewTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        scenario.partner(9, QStringLiteral("Болница"));
        tender("A", "tend", 1, "TN-AB-7", "1000", kcg());
        tender("A", "isk", 2, "TN-AB-7", "400", kcg());
        tender("A", "tend", 3, "ZZ-9", "50", kcg());
        // The key of the previous year keeps this document out of the list until that year is
        // asked for.
        tender("A", "povd", 4, "OLD-1", "70", session().kcgOf(Godina - 1));
    }
    void TearDown() override
    {
        dm.tenders.Qpriisp_tender.close();
        StockReportsTest::TearDown();
    }
    // Writes a document without lines and then sets its tender fields by an update. The number
    // broj is also the day in May, so it fixes the date order and must stay between 1 and 31.
    void tender(const char* mag, const char* dok, int broj, const char* orderno, const char* value, const QString& key)
    {
        document(QLatin1String(mag), QLatin1String(dok), broj, QDate(2025, 5, broj), {}, {}, key);
        // The kinds are compared as QByteArray because == on two char pointers would compare
        // addresses, not text.
        const char* column = QByteArray(dok) == "tend" ? "vkup3" : QByteArray(dok) == "povd" ? "pobaruva_f" : "dolguva_f";
        // A column name cannot be a bound parameter, so it is put into the text; it comes from the
        // three fixed names above. The values themselves are bound.
        db().exec(data::Sql(QStringLiteral("update dok1 set orderno=?, firma=9, cfirma=?, datafak='Лекови', %1=? where dokbroj1=?")
                                .arg(QLatin1String(column)),
                            {QLatin1String(orderno), session().cfirma(9), QLatin1String(value),
                             goods::dokbroj1(key, QLatin1String(mag), QLatin1String(dok), broj)}));
    }
    QStringList listed()
    {
        QStringList out;
        data::MemTable& t = dm.tenders.Mpro2;
        // The walk leaves the table past its last row, so a caller must position it again before
        // reading fields.
        for (t.first(); !t.eof(); t.next())
            out << F(t, "orderno")->asString();
        return out;
    }
};

TEST_F(TenderOverviewTest, ListFiltersByPatternYearAndActivity)
{
    // Two tenders come back from four documents: the issue joins its tender TN-AB-7, and OLD-1
    // belongs to the previous year.
    EXPECT_EQ(dm.tenders.refresh(session(), QString(), false, false), 2);
    // In date order.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("TN-AB-7"), QStringLiteral("ZZ-9")}));
    data::MemTable& t = dm.tenders.Mpro2;
    // listed() has left the table at its end, so the row is looked up before its fields are read.
    ASSERT_TRUE(t.locate(QStringLiteral("orderno"), QStringLiteral("TN-AB-7")));
    EXPECT_EQ(F(t, "dolguva_m1")->asCurrency(), c("1000"));
    // The delivery is an issue, whose amount is stored in dolguva_f; in the overview it counts on
    // the other side, in pobaruva_m1.
    EXPECT_EQ(F(t, "pobaruva_m1")->asCurrency(), c("400"));
    EXPECT_EQ(F(t, "fir_ime")->asString(), u"Болница");
    EXPECT_EQ(F(t, "zabeleska")->asString(), u"Лекови");
    // The filter matched anywhere, typed in any case.
    dm.tenders.refresh(session(), QStringLiteral("ab"), false, false);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("TN-AB-7")});
    // A "%" typed is a character, not a wildcard.
    EXPECT_EQ(dm.tenders.refresh(session(), QStringLiteral("%"), false, false), 0);
    // "+ мината год." brings the previous year's deliveries.
    dm.tenders.refresh(session(), QString(), true, false);
    EXPECT_TRUE(listed().contains(u"OLD-1"));
    // The deliveries have their own switch for the previous year: with true the row of OLD-1 is
    // found, with false, below, the same number gives none.
    dm.tenders.openDeliveries(session(), true, QStringLiteral("OLD-1"));
    EXPECT_EQ(dm.tenders.Qpriisp_tender.recordCount(), 1);
    EXPECT_EQ(F(dm.tenders.Qpriisp_tender, "pobaruva_f")->asCurrency(), c("70"));
    dm.tenders.openDeliveries(session(), false, QStringLiteral("OLD-1"));
    EXPECT_EQ(dm.tenders.Qpriisp_tender.recordCount(), 0);
}

// ---------------------------------------------------------------- checks

TEST(SerialCheck, LineInOrderWhenQuantityCountAndSerialsAgree)
{
    // The arguments are the quantity, the count stored on the line and the number of serials
    // found.
    EXPECT_TRUE(serialsInOrder(c("3"), 3, 3));
    EXPECT_FALSE(serialsInOrder(c("3"), 3, 2));
    // A quantity with decimals is rounded first, so 2.4 agrees with 2.
    EXPECT_TRUE(serialsInOrder(c("2.4"), 2, 2));
    // Three serials for a quantity of 3 are not enough when the line's own count says 2; all three
    // figures have to agree.
    EXPECT_FALSE(serialsInOrder(c("3"), 2, 3));
}

class ChecksTest : public StockReportsTest {
protected:
    void TearDown() override
    {
        // The queries sit in different objects, so they are closed through pointers, before the
        // base fixture is torn down.
        for (data::Query* q : {&dm.checks.QtestParts, &dm.checks.QtestFirmi, &clients.Qclients})
            q->close();
        StockReportsTest::TearDown();
    }
    // A receipt line of `kol0` pieces of item `itemno` with kol_sb and the
    // serial numbers given.
    void serialLine(int broj, const char* itemno, const char* kol0, int kol_sb, const QStringList& serials)
    {
        // The document is made without lines and the line is stored separately, because its id is
        // needed for the serials. The number broj is also the day in June.
        document(QStringLiteral("A"), QStringLiteral("prd"), broj, QDate(2025, 6, broj), {});
        const qint64 iddok2 = storedLine(goods::dokbroj1(kcg(), QStringLiteral("A"), QStringLiteral("prd"), broj),
                                         QLatin1String(itemno),
                                         {{QStringLiteral("kol0"), QLatin1String(kol0)},
                                          {QStringLiteral("kol_sb"), QString::number(kol_sb)}});
        // An empty serial is stored as a row too, which lets a test check that it is not counted.
        for (const QString& s : serials)
            db().exec(data::Sql("insert into sbroevi (iddok2, sbroj) values (?,?)", {iddok2, s}));
    }
};

TEST_F(ChecksTest, SerialNumbersThatDoNotMatchTheQuantityAreListed)
{
    item("SB", "G1", 1, 0, "10", "0");
    // The imasb flag marks SB as an item with serial numbers.
    db().exec(QStringLiteral("update parts set imasb=1 where itemno='SB'"));
    serialLine(11, "SB", "3", 3, {"a", "b", "c"});
    serialLine(12, "SB", "3", 3, {"d", "e"});
    serialLine(13, "SB", "2.4", 2, {"f", "g"});
    serialLine(14, "SB", "2", 2, {"h", ""});
    EXPECT_EQ(dm.checks.serialCheck(session(), QStringLiteral("A"), goods.Mvlezizlez), 2);
    QStringList rows;
    // The check writes its findings into this table of goods and returns their number.
    data::MemTable& t = goods.Mvlezizlez;
    for (t.first(); !t.eof(); t.next())
        rows << QStringList{F(t, "grp")->asString(), F(t, "isize2")->asString(), F(t, "isize16")->asString(),
                            F(t, "kvlez")->asCurrency().toString(0), F(t, "kizlez")->asCurrency().toString(0),
                            F(t, "ksaldo")->asCurrency().toString(0)}
                    .join(u' ');
    // Each text starts with the kind and number of the document and ends with the quantity and the
    // stored count, equal in both rows, and the serials found: 2 for receipt 12 and 1 for receipt
    // 14.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("prd 12 1 3 3 2"), QStringLiteral("prd 14 1 2 2 1")}));
}

TEST_F(ChecksTest, DeletedItemsAndPartnersAreListed)
{
    // Lines name their item by its key, as the documents write them.
    db().exec(QStringLiteral("update dok2 set citemno=concat('1#1#', itemno)"));
    // The document lines of Z1 stay behind and now name an item that is gone.
    db().exec(QStringLiteral("delete from parts where itemno='Z1'"));
    dm.checks.openMissingItems(session());
    data::Query& q = dm.checks.QtestParts;
    // Counted by line, not by item: two lines name Z1, and both are listed.
    EXPECT_EQ(q.recordCount(), 2);
    for (q.first(); !q.eof(); q.next())
        EXPECT_EQ(F(q, "itemno")->asString(), u"Z1");

    // Another client of the tenant: its ledger line's partner was deleted.
    scenario.partner(5, QStringLiteral("Постои"));
    scenario.client(2, QStringLiteral("Друг клиент"));
    // Client 1's ledger line names partner 5, who exists, and must not be listed; client 2's names
    // partner 7.
    for (const auto& [client, firma] : {std::pair{1, 5}, {2, 7}})
        db().exec(data::Sql("insert into gkniga (knig, client, godina, nalog, firma, cfirma, data, opis, dolguva)"
                            " values (1, ?, 2025, '10-00001', ?, ?, '2025-05-05', 'Фактура', 100)",
                            {client, firma, session().cfirma(firma)}));
    dm.checks.openMissingPartners(session(), clients.Qclients);
    data::Query& f = dm.checks.QtestFirmi;
    // The session belongs to another client, yet client 2's line is found, so the check goes
    // beyond the current client.
    ASSERT_EQ(f.recordCount(), 1);
    EXPECT_EQ(F(f, "client")->asInteger(), 2);
    EXPECT_EQ(F(f, "firma")->asInteger(), 7);
}

} // namespace
} // namespace kovra::stockreports::testing
