/*
 * Checks how vratikurs() chooses an exchange rate. The national rate of the exact date comes
 * first, then the tenant's own latest rate up to that date, and zero when neither exists. SetUp()
 * fills both lists and one client, whose k_lista flag decides whether the national list is
 * skipped; ownList() switches that flag.
 */
#include "shell_fixture.h"

#include "data/memtable.h"

using namespace kovra;
using namespace kovra::test;

namespace {

core::Currency rate(const char* text) { return core::Currency::fromString(QString::fromLatin1(text)); }

class VratikursTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Tenant 8's rate of 99 on 2 March lies nearer to 3 March than tenant 7's 61.7, so a
        // lookup that forgot the tenant would show at once.
        Scenario(db())
            .middleRate(QStringLiteral("EUR"), QDate(2024, 3, 1), 61.5)
            .middleRate(QStringLiteral("EUR"), QDate(2024, 3, 4), 0)
            .middleRate(QStringLiteral("USD"), QDate(2024, 3, 1), 56.9)
            .tenant(8)
            .tenantRate(QStringLiteral("EUR"), QDate(2024, 3, 2), 99)
            .tenant(7)
            .tenantRate(QStringLiteral("EUR"), QDate(2024, 2, 28), 61.3)
            .tenantRate(QStringLiteral("EUR"), QDate(2024, 3, 1), 61.7)
            .workstation(QStringLiteral("0A1B2C3D"), {{"godina", 2024}});
        clients.addFieldDef(QStringLiteral("client"), data::FieldType::Integer);
        clients.addFieldDef(QStringLiteral("k_lista"), data::FieldType::Integer);
        clients.createTable();
        clients.append();
        clients.fieldByName(QStringLiteral("client"))->setAsInteger(1);
        clients.fieldByName(QStringLiteral("k_lista"))->setAsInteger(0);
        clients.post();
        dm->setClientLists(clients, aktivni);
        // Opens the session for tenant 7, after the client lists it works with are in place.
        dm->openQcomp(QStringLiteral("0A1B2C3D"), QStringLiteral("7"));
    }

    void ownList(int on)
    {
        clients.edit();
        clients.fieldByName(QStringLiteral("k_lista"))->setAsInteger(on);
        clients.post();
    }

    data::MemTable clients;
    data::MemTable aktivni;   // no year rows: the rates read only the client
};

} // namespace

TEST_F(VratikursTest, NationalRateOfTheExactDate)
{
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 3, 1)), rate("61.5"));
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("USD"), QDate(2024, 3, 1)), rate("56.9"));
}

TEST_F(VratikursTest, MissingOrZeroNationalRateFallsBackToTheOwnList)
{
    // No published rate on the 3rd, and 0 on the 4th: the tenant's latest earlier rate.
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 3, 3)), rate("61.7"));
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 3, 4)), rate("61.7"));
    // The rate of 1 March is later than the date asked for, so the one of 28 February applies.
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 2, 29)), rate("61.3"));
}

TEST_F(VratikursTest, OwnListClientIgnoresTheNationalBank)
{
    ownList(1);
    // The own list has a rate on this very day, so the date limit is inclusive.
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 3, 1)), rate("61.7"));
}

TEST_F(VratikursTest, NoRateGivesZero)
{
    // The national USD rate of 1 March is not carried over to the next day, and the tenant has no
    // USD rate.
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("USD"), QDate(2024, 3, 2)), rate("0"));
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("EUR"), QDate(2024, 1, 1)), rate("0"));
    ownList(1);
    EXPECT_EQ(glaven0->vratikurs(QStringLiteral("GBP"), QDate(2024, 3, 1)), rate("0"));
}

TEST_F(VratikursTest, ServerTime)
{
    const QDateTime t = glaven0->servertime();
    EXPECT_TRUE(t.isValid());
    // A day's tolerance lets the server and the workstation run in different time zones.
    EXPECT_LT(qAbs(t.secsTo(QDateTime::currentDateTime())), 24 * 3600);
}
