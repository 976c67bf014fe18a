// What the register prints and exports, on ten assets in two groups and
// three places: the card's running totals, the postings of one kind, the
// inventory by places, the book state at a date, the search, and the
// workbooks read back.

#include "assets_fixture.h"

#include "core/paths.h"
#include "data/schema.h"
#include "hr_assets/assetreports.h"
#include "office/sheet_reader.h"
#include "support/recording_desktop.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using core::Currency;
using hr_assets::ActivityFilter;
using hr_assets::AssetReports;
using hr_assets::BookStateOptions;
using test::db;

namespace {

// Rounds to whole units, so the expected values below can be written as plain integers.
qint64 units(Currency c) { return c.roundToUnits(); }

// Fills the database with one fixed set of assets that the tests share as their expected figures.
// Changing a movement or a rate here shifts totals in several tests at once, the workbook cells
// included.
class AssetReportsTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        group(QStringLiteral("01"), QStringLiteral("Згради"), "10", QStringLiteral("1090"), QStringLiteral("4100"));
        group(QStringLiteral("02"), QStringLiteral("Опрема"), "20", QStringLiteral("1091"), QStringLiteral("4101"));
        service().savePlace(QStringLiteral("P1"), QStringLiteral("Канцеларија"));
        service().savePlace(QStringLiteral("P2"), QStringLiteral("Магацин"));
        service().savePlace(QStringLiteral("P3"), QStringLiteral("Продавница"));

        // Group 01: A bought before the year and depreciated a year and a
        // half, B bought on 15 March; neither counts pieces.
        named(QStringLiteral("1"), QStringLiteral("Деловна зграда"), "01");
        named(QStringLiteral("2"), QStringLiteral("Гаража"), "01");
        move(QStringLiteral("1"), QDate(2022, 1, 1), QStringLiteral("NAB"), 120000);
        // 36000 is three years at 10 % of 120000. It lies before 2025, so the reports have to
        // treat it as earlier depreciation and not as the year's.
        move(QStringLiteral("1"), QDate(2024, 12, 31), QStringLiteral("AMO"), 0, 36000);
        move(QStringLiteral("2"), QDate(2025, 3, 15), QStringLiteral("NAB"), 36500);
        service().depreciate(QStringLiteral("1"), QDate(2025, 12, 31), QStringLiteral("10-0005"),
                             hr_assets::FixedAssets::Method::Daily);
        // At 10 %, 36500 gives 3650 a year or 10 a day. From 15 March to 31 December there are 291
        // days, without the day of purchase, which makes 2910.
        service().depreciate(QStringLiteral("2"), QDate(2025, 12, 31), QStringLiteral("10-0005"),
                             hr_assets::FixedAssets::Method::Daily);

        // Group 02, with pieces at places: 3 has 5 at P1 and 2 of them
        // written off; 4 has 2 at P2, both written off; 5 has 4 at P3.
        named(QStringLiteral("3"), QStringLiteral("Лаптоп Делл"), "02");
        named(QStringLiteral("4"), QStringLiteral("Лаптоп ХП"), "02");
        named(QStringLiteral("5"), QStringLiteral("Монитор Делл"), "02");
        named(QStringLiteral("6"), QStringLiteral("Попуст 50% маса"), "02");
        named(QStringLiteral("7"), QStringLiteral("Маса O'Brien"), "02");
        named(QStringLiteral("8"), QStringLiteral("Стол"), "02");
        named(QStringLiteral("9"), QStringLiteral("Полица"), "02");
        named(QStringLiteral("10"), QStringLiteral("Стара каса"), "02");
        placed(QStringLiteral("3"), QDate(2025, 2, 1), QStringLiteral("NAB"), 10000, QStringLiteral("P1"), 5, {}, 0);
        // Leaves 3 pieces at P1 and a cost of 6000.
        placed(QStringLiteral("3"), QDate(2025, 6, 1), QStringLiteral("OTP"), -4000, {}, 0, QStringLiteral("P1"), 2);
        placed(QStringLiteral("4"), QDate(2025, 2, 1), QStringLiteral("NAB"), 3000, QStringLiteral("P2"), 2, {}, 0);
        // Takes cost and pieces both to 0, so asset 4 has movements but nothing left, the edge
        // case for the inventory, the distribution and the book state.
        placed(QStringLiteral("4"), QDate(2025, 5, 1), QStringLiteral("OTP"), -3000, {}, 0, QStringLiteral("P2"), 2);
        placed(QStringLiteral("5"), QDate(2025, 2, 1), QStringLiteral("NAB"), 8000, QStringLiteral("P3"), 4, {}, 0);
        for (const char* kod : {"6", "7", "8", "9", "10"})
            placed(QLatin1String(kod), QDate(2025, 4, 1), QStringLiteral("NAB"), 1000, QStringLiteral("P1"), 1, {}, 0);
        // 1200 is 20 % of the remaining cost of 6000. It shares voucher 10-0005 with the group 01
        // depreciation, so that voucher spans two groups.
        move(QStringLiteral("3"), QDate(2025, 12, 31), QStringLiteral("AMO"), 0, 1200, 0, 0, QStringLiteral("10-0005"));
        // Switched off only after its movement is saved, so the inactive asset 10 still has a
        // posting and a piece at P1.
        db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='10'", {});
    }

    // Saves an asset whose rate matches its group in SetUp: 10 for 01 and 20 for the rest. opis3
    // gets a text of its own, so a report that prints it instead of the name can be recognized.
    static void named(const QString& kod, const QString& name, const char* grupa)
    {
        hr_assets::Asset a;
        a.kod = kod;
        a.grupa = QLatin1String(grupa);
        a.os_opis = name;
        a.opis3 = QStringLiteral("Опис ") + kod;
        a.stapka = Currency::fromUnits(QLatin1String(grupa) == u"01" ? 10 : 20);
        service().saveAsset(a);
    }

    // Posts a movement with named places: mesto1 and kol1 are the receiving side, mesto2 and kol2
    // the side the pieces leave. The side not used is passed as an empty place with 0 pieces.
    static void placed(const QString& kod, QDate d, const QString& dok, qint64 nabavna, const QString& mesto1, int kol1,
                       const QString& mesto2, int kol2)
    {
        hr_assets::Movement m = service().newMovement(kod);
        m.data = d;
        m.dok = dok;
        m.nabavna = Currency::fromUnits(nabavna);
        m.mesto1 = mesto1;
        m.kol1 = kol1;
        m.mesto2 = mesto2;
        m.kol2 = kol2;
        service().saveMovement(m);
    }

    static AssetReports reports() { return AssetReports(db(), session()); }
};

TEST_F(AssetReportsTest, CardRunsTotalsAssetByAssetAndEndsOnTheAssetsTotals)
{
    // The same code as both ends of the range selects a single asset.
    const auto lines = reports().card(QStringLiteral("3"), QStringLiteral("3"), {});
    QStringList got;
    for (const auto& l : lines)
        got << l.move.dok + u' ' + QString::number(units(l.cumNabavna)) + u'/' + QString::number(units(l.cumIspravka))
                   + u'/' + QString::number(units(l.cumVrednost()));
    // Each line shows cost, depreciation and book value after its movement: 10000, then 10000 -
    // 4000 = 6000, then 6000 - 1200 = 4800.
    EXPECT_EQ(got, (QStringList{"NAB 10000/0/10000", "OTP 6000/0/6000", "AMO 6000/1200/4800"}));
    const hr_assets::Asset a = card(QStringLiteral("3"));
    // The running totals come from the movements and the card's totals are stored with the asset,
    // so this ties two separate results together.
    EXPECT_EQ(lines.back().cumNabavna, a.nabavna);
    EXPECT_EQ(lines.back().cumVrednost(), a.knvrednost);
    EXPECT_EQ(lines.front().group.konto, QStringLiteral("1091"));
    EXPECT_EQ(lines.front().opis_dok, QStringLiteral("Набавка"));

    // Every card: each asset starts its own running total; the inactive
    // asset only while "Неактивни" is ticked.
    QStringList heard;
    // An empty lower bound and zzzz as the upper one take in every code here, and the default
    // filter includes the inactive asset.
    const auto all = reports().card(QString(), QStringLiteral("zzzz"), {}, false,
                                    [&heard](const QString& t) { heard << t; });
    // The callback is heard once for each asset, not for each line, with the group and the code.
    EXPECT_EQ(heard.size(), 10);
    EXPECT_EQ(heard.front(), QStringLiteral("01 1"));
    QSet<QString> codes;
    for (const auto& l : all)
        codes.insert(l.asset.kod);
    EXPECT_EQ(codes.size(), 10);
    const auto first2 = std::find_if(all.begin(), all.end(), [](const auto& l) { return l.asset.kod == u"2"; });
    ASSERT_NE(first2, all.end());
    // Had the total carried over from asset 1, this would be 156500.
    EXPECT_EQ(units(first2->cumNabavna), 36500);
    // Without the inactive assets one line is missing, because asset 10 has a single movement.
    EXPECT_EQ(reports().card(QString(), QStringLiteral("zzzz"), {true, false}).size(), all.size() - 1);
    // With both activity boxes off nothing matches; it does not fall back to showing everything.
    EXPECT_TRUE(reports().card(QString(), QStringLiteral("zzzz"), {false, false}).empty());
}

TEST_F(AssetReportsTest, PostingsOfOneKindInAPeriodAddUpToItsRows)
{
    const QDate d1(2025, 1, 1), d2(2025, 12, 31);
    const auto lines = reports().postings(QStringLiteral("AMO"), d1, d2, {});
    Currency sum;
    QStringList codes;
    for (const auto& l : lines) {
        sum += l.move.ispravka;
        codes << l.move.kod;
    }
    // The depreciation of 31 December 2024 on asset 1 falls outside the period, so each code
    // appears once.
    EXPECT_EQ(codes, (QStringList{"1", "2", "3"}));
    // Summed by the database itself, so the report is checked against the raw rows as well as
    // against the worked figures.
    const Currency rows = Currency::fromString(
        db().scalar(data::Sql("SELECT SUM(ispravka) FROM osn_promet WHERE dok='AMO' AND data BETWEEN ? AND ?", {d1, d2}))
            .toString());
    EXPECT_EQ(sum, rows);
    EXPECT_EQ(units(sum), 12000 + 2910 + 1200);
    EXPECT_EQ(lines.front().konto, QStringLiteral("1090"));
    // The last argument swaps the asset's name for its opis3 text.
    EXPECT_EQ(reports().postings(QStringLiteral("AMO"), d1, d2, {}, true).front().os_opis, QStringLiteral("Опис 1"));

    // By voucher and group: the two groups of the voucher.
    QStringList groups;
    for (const auto& g : reports().postingsByGroup(QStringLiteral("AMO"), d1, d2, {}))
        groups << g.nalog + u' ' + g.grupa + u' ' + QString::number(units(g.ispravka));
    // Group 01 is 12000 + 2910 = 14910. One voucher gives a row for each group it touches.
    EXPECT_EQ(groups, (QStringList{"10-0005 01 14910", "10-0005 02 1200"}));
    EXPECT_TRUE(reports().postings(QStringLiteral("AMO"), d1, d2, {false, false}).empty());
    EXPECT_TRUE(reports().postingsByGroup(QStringLiteral("AMO"), d1, d2, {false, false}).empty());
}

TEST_F(AssetReportsTest, InventoryListsThePiecesAtEachPlaceAndLeavesOutAPlaceAtZero)
{
    QStringList got;
    for (const auto& r : reports().inventory(QDate(2025, 12, 31), {}, true))
        got << r.mesto + u' ' + r.kod + u' ' + QString::number(r.kol);
    // 4 nets to 0 at P2 and is absent; the inactive 10 is there with both boxes.
    EXPECT_EQ(got, (QStringList{"P1 10 1", "P1 3 3", "P1 6 1", "P1 7 1", "P1 8 1", "P1 9 1", "P3 5 4"}));

    // Before the write-off the place still held its pieces.
    got.clear();
    // With the last argument false the rows are still chosen by what stood at the place, but the
    // quantity is given as 0. On 1 March only assets 3, 4 and 5 had been bought.
    for (const auto& r : reports().inventory(QDate(2025, 3, 1), {true, false}, false))
        got << r.mesto + u' ' + r.kod + u' ' + QString::number(r.kol) + u' ' + r.ime_mesto;
    EXPECT_EQ(got, (QStringList{"P1 3 0 Канцеларија", "P2 4 0 Магацин", "P3 5 0 Продавница"}));
    EXPECT_TRUE(reports().inventory(QDate(2025, 12, 31), {false, false}, true).empty());

    // The distribution of one asset over its places.
    const auto places = reports().distribution(QStringLiteral("3"));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].ime_mesto, QStringLiteral("Канцеларија"));
    EXPECT_EQ(places[0].kol, 3);
    // Two pieces came to P2 and two left, so no place remains, just as in the inventory.
    EXPECT_TRUE(reports().distribution(QStringLiteral("4")).empty());
}

TEST_F(AssetReportsTest, BookStateAtTheYearEndAssetByAssetAndByGroup)
{
    BookStateOptions o;
    // Selection goes by pieces on hand, not by value: 1 and 2 never had any, and 4 has written off
    // both of its own.
    o.positive = false;   // assets without pieces only
    QStringList got;
    for (const auto& r : reports().bookState(QDate(2025, 12, 31), o))
        got << QStringList{r.kod, QString::number(units(r.nabavna0)), QString::number(units(r.ispravka0)),
                           QString::number(units(r.ispravka1)), QString::number(units(r.ispravka01)),
                           QString::number(units(r.knvrednost))}
                   .join(u' ');
    // The columns are cost, earlier depreciation, the year's depreciation, their sum and book
    // value. For asset 1 that is 36000 + 12000 = 48000 and 120000 - 48000 = 72000.
    EXPECT_EQ(got, (QStringList{"1 120000 36000 12000 48000 72000",
                                "2 36500 0 2910 2910 33590",
                                "4 0 0 0 0 0"}));

    o.byGroups = true;
    // Uses the same selection as above, so group 02 is there through asset 4 alone.
    const auto groups = reports().bookState(QDate(2025, 12, 31), o);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].grupa, QStringLiteral("01"));
    // 120000 + 36500 = 156500, and the book value is 156500 - 36000 - 14910 = 105590.
    EXPECT_EQ(units(groups[0].nabavna0), 156500);
    EXPECT_EQ(units(groups[0].ispravka0), 36000);
    EXPECT_EQ(units(groups[0].ispravka1), 14910);
    EXPECT_EQ(units(groups[0].knvrednost), 105590);
    EXPECT_EQ(groups[0].konto, QStringLiteral("1090"));

    // Both quantity boxes: every asset; with pieces only: those of group 02
    // on hand (the inactive one as well).
    EXPECT_EQ(reports().bookState(QDate(2025, 12, 31), BookStateOptions{}).size(), 10u);
    BookStateOptions pieces;
    pieces.zero = false;
    // Ten assets less 1, 2 and 4, which have no pieces.
    EXPECT_EQ(reports().bookState(QDate(2025, 12, 31), pieces).size(), 7u);
    BookStateOptions none;
    none.activity = {false, false};
    EXPECT_TRUE(reports().bookState(QDate(2025, 12, 31), none).empty());
}

TEST_F(AssetReportsTest, SearchKeepsAssetsHoldingEveryWordAsTyped)
{
    const auto codes = [](const std::vector<hr_assets::SearchHit>& hits) {
        QStringList out;
        for (const auto& h : hits)
            out << h.kod;
        return out;
    };
    // Both words must occur in the same asset: asset 4 has only the first and asset 5 only the
    // second.
    EXPECT_EQ(codes(reports().search(QStringLiteral("лаптоп делл"))), QStringList{"3"});
    EXPECT_EQ(codes(reports().search(QStringLiteral("делл"))).size(), 2);
    // Percent sign, quote and underscore are taken as ordinary characters. If the underscore acted
    // as an SQL wildcard, its search would match assets instead of none.
    EXPECT_EQ(codes(reports().search(QStringLiteral("%"))), QStringList{"6"});
    EXPECT_EQ(codes(reports().search(QStringLiteral("'"))), QStringList{"7"});
    EXPECT_EQ(codes(reports().search(QStringLiteral("_"))), QStringList{});
    // Blank input finds nothing, not the whole register.
    EXPECT_TRUE(reports().search(QStringLiteral("   ")).empty());

    // More than 200 hits: the first 200 by group and name.
    for (int i = 0; i < 210; ++i)
        db().exec(data::Sql("INSERT INTO osn_maticna (knig, client, kod, grupa, os_opis, zbirno) VALUES (?,?,?,?,?,?)",
                            {Knig, Client, QStringLiteral("K%1").arg(i), QStringLiteral("03"), QStringLiteral("Маса"),
                             QStringLiteral("MASA %1").arg(i, 3, 10, QLatin1Char('0'))}));
    const auto hits = reports().search(QStringLiteral("маса"));
    // There are 212 matches, the 210 new rows with 6 and 7, so the limit really cuts. The numbers
    // in zbirno are padded to three digits, so their text order is also their numeric order.
    ASSERT_EQ(hits.size(), 200u);
    EXPECT_EQ(hits[0].kod, QStringLiteral("7"));   // group 02 first, by name
    EXPECT_EQ(hits[1].kod, QStringLiteral("6"));
    EXPECT_EQ(hits[2].kod, QStringLiteral("K0"));
}

TEST_F(AssetReportsTest, WorkbooksReadBackWithTheirKeyCells)
{
    test::RecordingDesktop desktop;
    // Declared after desktop, so it is destroyed first and never outlives the object it refers to.
    office::ScopedDesktop scope(desktop);

    BookStateOptions o;
    o.positive = false;
    const QString book = reports().bookStateWorkbook(reports().bookState(QDate(2025, 12, 31), o));
    EXPECT_TRUE(book.endsWith(QStringLiteral("Kovra_Osnovni_sredstva.xlsx")));
    auto r = office::SheetReader::open(book);
    EXPECT_EQ(r.text(4, 6), QStringLiteral("Набавна"));
    // Row 6 carries the group's name and the assets follow from row 7, so row 8 is asset 2.
    EXPECT_EQ(r.text(6, 1), QStringLiteral("Згради"));
    EXPECT_EQ(r.text(7, 1), QStringLiteral("1"));
    EXPECT_EQ(r.number(7, 6), 120000.0);
    EXPECT_EQ(r.number(7, 9), 12000.0);
    EXPECT_EQ(r.number(7, 11), 72000.0);
    EXPECT_EQ(r.number(8, 11), 33590.0);

    const QString list = reports().postingsWorkbook(
        reports().postings(QStringLiteral("AMO"), QDate(2025, 1, 1), QDate(2025, 12, 31), {}), QStringLiteral("Амортизација"));
    auto p = office::SheetReader::open(list);
    EXPECT_EQ(p.text(1, 1), QStringLiteral("Листа на пединечни книжења Амортизација"));
    EXPECT_EQ(p.text(5, 2), QStringLiteral("1"));
    EXPECT_EQ(p.number(5, 8), 12000.0);

    const QString urnek = reports().urnekFileName();
    EXPECT_EQ(urnek, QStringLiteral("2025 1 Прв клиент Urnek_OS.xlsx"));
    // A file left by an earlier run would make the check below, that nothing was written, fail.
    QFile::remove(core::paths::tempFile(urnek));
    QTemporaryDir empty;
    // The directory holds no template, so the result is an empty optional and no file appears.
    EXPECT_FALSE(reports().urnekWorkbook(empty.path()).has_value());
    EXPECT_FALSE(QFile::exists(core::paths::tempFile(urnek)));

    const auto written = reports().urnekWorkbook(data::templatesDir());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, core::paths::tempFile(urnek));
    auto u = office::SheetReader::open(*written);
    EXPECT_EQ(u.text(1, 1), QStringLiteral("Инвентарен број"));
    EXPECT_EQ(u.text(2, 1), QStringLiteral("1"));
    EXPECT_EQ(u.text(2, 3), QStringLiteral("01 - Згради"));
    EXPECT_EQ(u.number(2, 7), 120000.0);
    // Column 9 holds the cost acquired during the year: 0 for asset 1, bought in 2022, and 36500
    // for asset 2 in the next row.
    EXPECT_EQ(u.number(2, 9), 0.0);
    EXPECT_EQ(u.number(2, 20), 72000.0);
    EXPECT_EQ(u.text(2, 23), QStringLiteral("1090"));
    // B bought in the year; 3 written off in the year (its write-off's
    // depreciation is 0 here), the inactive 10 left out.
    EXPECT_EQ(u.number(3, 9), 36500.0);
    EXPECT_EQ(u.text(4, 25), QStringLiteral("Da"));
    // The heading row and the nine active assets.
    EXPECT_EQ(u.rowCount(), 10);
    // One opening for each of the three workbooks written; the attempt without a template adds
    // none.
    EXPECT_EQ(desktop.opened.size(), 3);
}

} // namespace
