// DM3's fixed-asset lists on a workstation's session: the groups with their
// counts, the current group's active assets in the client's order, an asset
// with its movements and their kind and place names, the session year's
// coefficients.

#include "assets_fixture.h"

#include "data/fields.h"
#include "hr_assets/dm3_assets.h"
#include "shell/dm1shell.h"

using namespace kovra;
using test::db;

namespace {

// Sets up a workstation whose stored session matches session() in the base class, opens the shell
// on it and reads the lists through Dm3Assets. The data holds one row that each filter must leave
// out: an inactive asset and a coefficient of another year.
class AssetListsTest : public test::AssetsTestBase {
protected:
    void SetUp() override
    {
        AssetsTestBase::SetUp();
        test::Scenario(db(), session())
            .workstation(QStringLiteral("OSWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                 {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        group(QStringLiteral("01"), QStringLiteral("Опрема"), "10");
        group(QStringLiteral("02"), QStringLiteral("Возила"), "20");
        // Codes and names sort in opposite ways: A1 is "Штанд" and B2 is "Апарат". The two list
        // orders can therefore be told apart.
        for (const auto& [kod, name] : {std::pair{"B2", "Апарат"}, std::pair{"A1", "Штанд"}, std::pair{"C3", "Бор"}}) {
            hr_assets::Asset a;
            a.kod = QLatin1String(kod);
            a.grupa = QStringLiteral("01");
            a.os_opis = QString::fromUtf8(name);
            service().saveAsset(a);
        }
        db().exec("UPDATE osn_maticna SET aktivno=0 WHERE kod='C3'", {});
        service().savePlace(QStringLiteral("M1"), QStringLiteral("Канцеларија"));
        move(QStringLiteral("A1"), QDate(2025, 2, 1), QStringLiteral("NAB"), 1000, 0, 1);
        // Built by hand because move() takes no place. The piece that came in on 1 February goes
        // out again, so the stock of A1 ends at 0.
        hr_assets::Movement m = service().newMovement(QStringLiteral("A1"));
        m.data = QDate(2025, 3, 1);
        m.dok = QStringLiteral("OTP");
        m.kol2 = 1;
        m.mesto2 = QStringLiteral("M1");
        service().saveMovement(m);
        db().exec("INSERT INTO osn_reval (godina, mesec, procent) VALUES (2025, 2, 1.5), (2024, 2, 9)", {});
        // Comes after the rows are in place, so the datasets reopened next find the workstation's
        // session and the test data.
        shell.openQcomp(QStringLiteral("OSWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
    }

    // Walks the whole dataset and leaves it at the end. Call first() again before reading single
    // fields.
    static QStringList column(data::Dataset& ds, const char* field)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << data::F(ds, field)->asString();
        return out;
    }

    // Declared before dm, which is constructed with it; members are built in order of declaration.
    shell::Dm1Shell shell;
    hr_assets::Dm3Assets dm{db(), shell};
};

TEST_F(AssetListsTest, GroupsAssetsAndMovementsFollowTheSession)
{
    dm.Qkolkuosn.open();
    dm.Qosn_grupi.open();
    EXPECT_EQ(column(dm.Qosn_grupi, "grupa_opis2"), (QStringList{"01 - Опрема", "02 - Возила"}));
    dm.Qosn_grupi.first();
    // Group 01 has three assets, but C3 is inactive and is not counted.
    EXPECT_EQ(data::F(dm.Qosn_grupi, "kolku")->asInteger(), 2);
    EXPECT_EQ(data::F(dm.Qosn_grupi, "client")->asInteger(), Client);

    dm.Qosn_lista.open();
    EXPECT_EQ(column(dm.Qosn_lista, "kod"), (QStringList{"A1", "B2"}));
    // The client's option orders the list by the search key.
    db().exec("UPDATE clients SET rediabc=1", {});
    (void)shell.activation.reopenDatasets(shell.session());
    // The reopening may or may not have left the list open, so it is opened only when needed.
    // Either way it is now read with the changed option.
    if (!dm.Qosn_lista.isActive())
        dm.Qosn_lista.open();
    EXPECT_EQ(column(dm.Qosn_lista, "kod"), (QStringList{"B2", "A1"}));

    dm.Qosn_dok.open();
    dm.Qosn_mesto.open();
    dm.openAsset(QStringLiteral("A1"));
    EXPECT_EQ(data::F(dm.Qosn_maticna, "nazaliha")->asInteger(), 0);
    EXPECT_EQ(column(dm.Qosn_promet, "opis_dok"), (QStringList{"Набавка", "Отпис"}));
    // Only the write-off has a place; the acquisition without one gives an empty name and still
    // appears.
    EXPECT_EQ(column(dm.Qosn_promet, "imemesto2"), (QStringList{"", "Канцеларија"}));
    EXPECT_EQ(column(dm.Qosn_promet, "mat"), (QStringList{"1", "1"}));

    dm.Qosn_reval.open();
    // The coefficient of 2024 is left out, as the session year is 2025.
    EXPECT_EQ(dm.Qosn_reval.recordCount(), 1);
    dm.Qosnposl.open();
    // None of the codes A1, B2 and C3 is a number, and nkod then reads as 0.
    EXPECT_EQ(data::F(dm.Qosnposl, "nkod")->asInteger(), 0);
}

} // namespace
