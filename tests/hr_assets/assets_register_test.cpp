/*
 * Exercises the fixed-asset register through its service: asset codes and cards, the movements
 * that feed a card's totals, groups, places and the bulk repair tools. Each test starts from two
 * groups with different rates, writes through the fixture's helpers, the service or plain SQL,
 * then reads the card or the table back to see what was stored. Refusals are compared by their
 * message, or by exception type where a right or a closed year stands in the way.
 */
#include "assets_fixture.h"

#include "data/guard.h"

using namespace kovra;
using core::Currency;
using hr_assets::AssetError;
using hr_assets::FixedAssets;
using test::db;

namespace {

class RegisterTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        // The two rates differ, so a test can tell which group a rate came from: 10 belongs to 01
        // and 20 to 02.
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10");
        group(QStringLiteral("02"), QStringLiteral("Возила"), "20");
    }
    // Runs f and hands back the message of the KovraError it throws. An empty string means that
    // nothing was thrown, and any other exception type passes through and fails the test.
    static QString refusal(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const core::KovraError& e) {
            return e.text();
        }
        return {};
    }
};

TEST_F(RegisterTest, CodesAreStoredTransliteratedAndTrimmedAndNumberedByTheirLeadingDigits)
{
    struct Case {
        const char* typed;
        const char* stored;
        int nkod;
    };
    // nkod is read from the digits at the front of the code and stops after eight of them:
    // 123456789 gives 12345678, 0042 gives 42, and a code that starts with a letter gives 0.
    for (const Case& c : {Case{"12A", "12A", 12}, Case{"A12", "A12", 0}, Case{"123456789", "123456789", 12345678},
                          Case{" ос-7 ", "OS-7", 0}, Case{"0042", "0042", 42}}) {
        SCOPED_TRACE(c.typed);
        asset(QString::fromUtf8(c.typed));
        const auto a = service().asset(QLatin1String(c.stored));
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->nkod, c.nkod);
    }
    // The highest nkod among the five assets, not that of the one saved last, which was 42.
    EXPECT_EQ(service().lastNumber(), 12345678);
    // The search key from the name and descriptions.
    hr_assets::Asset a = card(QStringLiteral("12A"));
    a.os_opis = QStringLiteral("Компјутер");
    a.opis3 = QStringLiteral("Computer");
    service().saveAsset(a);
    // The key is in Latin capitals, and the words stand three spaces apart, so the gap between the
    // two filled fields is not collapsed.
    EXPECT_EQ(card(QStringLiteral("12A")).zbirno, QStringLiteral("KOMPJUTER   COMPUTER"));
    // Another asset under a code already used is refused.
    hr_assets::Asset twin;
    // Typed in lower case, it still collides with 12A, because codes are compared in their stored
    // form. Saving the loaded card of 12A above was no collision.
    twin.kod = QStringLiteral("12a");
    EXPECT_FALSE(refusal([&] { service().saveAsset(twin); }).isEmpty());
    EXPECT_EQ(refusal([&] { service().saveAsset(hr_assets::Asset{}); }), QStringLiteral("Нема код на основното средство"));
}

TEST_F(RegisterTest, ANewAssetOnlyWhileMayAddNewIsTickedWithItsGroupsRate)
{
    // Without the permission the result is an empty optional, not an exception, so a caller has to
    // test it before use.
    EXPECT_FALSE(service().newAsset(QStringLiteral("02"), false).has_value());
    const auto a = service().newAsset(QStringLiteral("02"), true);
    ASSERT_TRUE(a.has_value());
    // The rate is that of group 02, set to 20 in SetUp.
    EXPECT_EQ(a->stapka, Currency::fromUnits(20));
    EXPECT_EQ(a->aktivno, 1);
    EXPECT_EQ(a->kolicina, 1);
    EXPECT_EQ(a->rezidualna, Currency());
}

TEST_F(RegisterTest, MovementsKeepTheAssetsTotalsAndPlaces)
{
    EXPECT_EQ(refusal([] { service().newMovement(QString()); }), QStringLiteral("Нема код на основното средство"));
    asset(QStringLiteral("A"), "10", 10);
    const hr_assets::Movement fresh = service().newMovement(QStringLiteral("A"));
    EXPECT_EQ(fresh.dok, QStringLiteral("NAB"));
    EXPECT_EQ(fresh.kod, QStringLiteral("A"));

    // After the document kind come cost, depreciation, pieces in and pieces out. Reductions carry
    // a negative cost, while pieces out are given as positive numbers.
    move(QStringLiteral("A"), QDate(2025, 1, 5), QStringLiteral("NAB"), 100000, 0, 10);
    move(QStringLiteral("A"), QDate(2025, 3, 1), QStringLiteral("OTP"), -30000, -3000, 0, 3);
    move(QStringLiteral("A"), QDate(2025, 4, 1), QStringLiteral("OTT"), -10000, 0, 0, 1);
    hr_assets::Asset a = card(QStringLiteral("A"));
    // Cost is 100000 - 30000 - 10000 = 60000. Book value is cost less depreciation, so the -3000
    // raises it: 60000 - (-3000) = 63000. Pieces on hand are 10 - 3 - 1 = 6.
    EXPECT_EQ(a.nabavna, Currency::fromUnits(60000));
    EXPECT_EQ(a.ispravka, Currency::fromUnits(-3000));
    EXPECT_EQ(a.knvrednost, Currency::fromUnits(63000));
    EXPECT_EQ(a.kol_otp, 3);
    EXPECT_EQ(a.kol_ott, 1);
    EXPECT_EQ(a.nazaliha, 6);
    for (const hr_assets::Movement& m : service().movements(QStringLiteral("A"))) {
        // The default place 000 is filled in only on the side that has a quantity, so the
        // acquisition gets mesto1 and the two reductions get mesto2.
        EXPECT_EQ(m.mesto1, m.kol1 ? QStringLiteral("000") : QString()) << m.dok.toStdString();
        EXPECT_EQ(m.mesto2, m.kol2 ? QStringLiteral("000") : QString()) << m.dok.toStdString();
    }
    // A place given stays.
    hr_assets::Movement m = service().newMovement(QStringLiteral("A"));
    m.data = QDate(2025, 5, 1);
    m.kol1 = 1;
    m.mesto1 = QStringLiteral("M2");
    const qint64 placed = service().saveMovement(m);
    EXPECT_EQ(card(QStringLiteral("A")).nazaliha, 7);
    // Only the row just saved is held to M2; the first half of the condition lets the other
    // movements through.
    for (const hr_assets::Movement& x : service().movements(QStringLiteral("A")))
        EXPECT_TRUE(x.id != placed || x.mesto1 == u"M2");

    // Deleting every movement leaves the totals at 0.
    for (const hr_assets::Movement& x : service().movements(QStringLiteral("A")))
        service().deleteMovement(x.id);
    // The card has to be read again, since a is a copy taken before the deletions.
    a = card(QStringLiteral("A"));
    EXPECT_EQ(a.nabavna, Currency());
    EXPECT_EQ(a.knvrednost, Currency());
    EXPECT_EQ(a.nazaliha, 0);
    EXPECT_EQ(a.kol_otp, 0);
}

TEST_F(RegisterTest, DeletingAnAssetNeedsTheWholeDocumentPermissionAndTakesItsMovements)
{
    asset(QStringLiteral("A"));
    move(QStringLiteral("A"), QDate(2025, 1, 5), QStringLiteral("NAB"), 1000, 0, 1);
    EXPECT_EQ(refusal([] { service().deleteAsset(QStringLiteral("A"), false); }),
              QStringLiteral("Потребна е дозвола за бришење на цел документ"));
    // The refused call must leave the asset in place, otherwise the permitted deletion below would
    // have nothing to prove.
    EXPECT_TRUE(service().asset(QStringLiteral("A")).has_value());
    service().deleteAsset(QStringLiteral("A"), true);
    EXPECT_FALSE(service().asset(QStringLiteral("A")).has_value());
    // The count spans the whole table, which works because the movement above is the only one in
    // this test.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM osn_promet", {}).toInt(), 0);
}

TEST_F(RegisterTest, ThePredefinedGroupsAreCopiedOnceAndTheTenantsOwnStay)
{
    // The last argument files the group under knig 1001, where the predefined ones are kept. This
    // 01 clashes with the tenant's own 01 from SetUp.
    group(QStringLiteral("01"), QStringLiteral("Градежни објекти"), "2.5", QStringLiteral("0190"), QStringLiteral("4310"),
          1001);
    group(QStringLiteral("03"), QStringLiteral("Компјутери"), "25", QStringLiteral("0192"), QStringLiteral("4311"), 1001);
    // Only 03 is new to the tenant, hence 1; the second call finds both codes present and copies
    // nothing.
    EXPECT_EQ(service().copyPredefinedGroups(), 1);
    EXPECT_EQ(service().copyPredefinedGroups(), 0);
    auto rs = db().query("SELECT grupa, grupa_opis, stapka, konto FROM osn_grupi WHERE knig=1 ORDER BY grupa", {});
    QStringList groups;
    while (rs.next())
        groups << QStringLiteral("%1 %2 %3 %4").arg(rs.text(0), rs.text(1), rs.amount(2).toString(1), rs.text(3));
    // The tenant's 01 keeps its name and its rate of 10. Each string ends in a space because konto
    // is empty, for the copied 03 too, although its source has 0192.
    EXPECT_EQ(groups, (QStringList{"01 Опрема 10.0 ", "02 Возила 20.0 ", "03 Компјутери 25.0 "}));
}

TEST_F(RegisterTest, GroupsAreTheTenantsAndPlacesTheClients)
{
    hr_assets::Group g;
    g.grupa = QStringLiteral(" в1 ");
    g.grupa_opis = QStringLiteral("Возен парк");
    // The rate is typed with a decimal comma and comes back from the table as 12.5000.
    g.stapka = FixedAssets::rate(QStringLiteral("12,5"));
    g.konto = QStringLiteral("1091");
    g.konto_d = QStringLiteral("4101");
    service().saveGroup(g);
    // g still holds the code as typed, so the second save has to normalize it again to reach the
    // same V1 row.
    g.grupa_opis = QStringLiteral("Возила и машини");
    service().saveGroup(g);
    EXPECT_EQ(db().scalar("SELECT CONCAT(knig,' ',grupa,' ',grupa_opis,' ',stapka,' ',konto_d) FROM osn_grupi"
                          " WHERE grupa='V1'", {})
                  .toString(),
              QStringLiteral("1 V1 Возила и машини 12.5000 4101"));
    // m2 and M2 name one place, so the second call renames it instead of adding another.
    service().savePlace(QStringLiteral("m2"), QStringLiteral("Магацин"));
    service().savePlace(QStringLiteral("M2"), QStringLiteral("Магацин 2"));
    EXPECT_EQ(db().scalar("SELECT CONCAT(knig,' ',client,' ',mesto,' ',ime_mesto) FROM osn_mesto", {}).toString(),
              QStringLiteral("1 1 M2 Магацин 2"));
    EXPECT_EQ(refusal([] { service().savePlace(QStringLiteral(" "), {}); }), QStringLiteral("Нема код на местото"));
}

TEST_F(RegisterTest, RatesFromTheGroupAndTheRepairTools)
{
    asset(QStringLiteral("A"), "0");
    asset(QStringLiteral("B"), "15");
    asset(QStringLiteral("C"), "0", 1, 0, QStringLiteral("02"));
    asset(QStringLiteral("D"), "0");
    db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='D'", {});
    QStringList shown;
    // Two rates are filled, A from group 01 and C from group 02. The callback also hears B, which
    // already has a rate, but not the inactive D.
    EXPECT_EQ(service().fillMissingRates([&](const QString& s) { shown << s; }), 2);
    EXPECT_EQ(shown, (QStringList{"01 A", "01 B", "02 C"}));
    EXPECT_EQ(card(QStringLiteral("A")).stapka, Currency::fromUnits(10));
    EXPECT_EQ(card(QStringLiteral("B")).stapka, Currency::fromUnits(15));
    EXPECT_EQ(card(QStringLiteral("C")).stapka, Currency::fromUnits(20));
    EXPECT_EQ(card(QStringLiteral("D")).stapka, Currency());
    // Only B changes, from 15 to 10: A already has the group's rate, and the inactive D is not
    // counted.
    EXPECT_EQ(service().applyGroupRate(QStringLiteral("01")), 1);
    EXPECT_EQ(card(QStringLiteral("B")).stapka, Currency::fromUnits(10));

    // A write-off with a positive cost becomes an acquisition; acquisitions
    // without a place or quantity get the default ones.
    asset(QStringLiteral("E"), "10", 3);
    move(QStringLiteral("E"), QDate(2025, 1, 5), QStringLiteral("OTP"), 5000, 0, 0, 2);
    // Inserted directly, because saveMovement would supply the default place and leave nothing to
    // repair.
    db().exec("INSERT INTO osn_promet (knig, client, kod, data, dok, nabavna) VALUES (1,1,'E','2025-02-01','NAB',100)", {});
    EXPECT_EQ(service().writeOffsToAcquisitions(), 1);
    EXPECT_EQ(service().acquisitionPlaces(), 1);
    QStringList moves;
    for (const hr_assets::Movement& m : service().movements(QStringLiteral("E")))
        moves << QStringLiteral("%1 %2 %3 %4").arg(m.dok, m.mesto1).arg(m.kol1).arg(m.kol2);
    // The converted write-off takes 3 pieces, the asset's quantity, not the 2 written off. The
    // bare acquisition gets 1, which makes 4 on hand.
    EXPECT_EQ(moves, (QStringList{"NAB 000 3 0", "NAB 000 1 0"}));
    EXPECT_EQ(card(QStringLiteral("E")).nazaliha, 4);
    EXPECT_GE(service().resaveMovements(), 2);
}

TEST_F(RegisterTest, EveryWriteNeedsTheFixedAssetRightAndAnOpenYear)
{
    asset(QStringLiteral("A"));
    hr_assets::FixedAssets noRight(db(), session(Godina, {"f01"}));
    // Tried while the year is still open, so the closed year cannot be what refuses it.
    EXPECT_THROW(noRight.depreciate(QStringLiteral("A"), QDate(2025, 12, 31), {}, FixedAssets::Method::Daily),
                 data::Refused);
    db().exec("UPDATE aktivni SET zk=1 WHERE godina=2025", {});
    EXPECT_THROW(move(QStringLiteral("A"), QDate(2025, 1, 5), QStringLiteral("NAB"), 1000, 0, 1), data::Refused);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM osn_promet", {}).toInt(), 0);
}

} // namespace
