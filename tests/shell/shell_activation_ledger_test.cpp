// The ledger's session-scoped state through the main window's activation:
// the current partner and account of DM1's ledger part, and the partner
// register and the chart windows, follow a client switch.

#include "shell_clients_fixture.h"

#include "ledger/dm1_ledger.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/f_konta.h"
#include "ledger/session.h"

using namespace kovra;
using namespace kovra::test;

namespace {

// Clients 1 and 3 share partner group 1 and the chart "7#000"; client 2 has
// partner group 2 and the chart suffix "B" ("7#000B").
class ActivationLedgerTest : public ClientsTest {
protected:
    void SetUp() override
    {
        ClientsTest::SetUp();
        scenario.client(1, QStringLiteral("Биро Прво"))
            .partner(5, QStringLiteral("Алфа"))
            .chart(QStringLiteral("000"), {{"1200", {}}});
        scenario.client(2, QStringLiteral("Трговија Втора"), {{"grkplus", "B"}})
            .partner(5, QStringLiteral("Бета"))
            .chart(QStringLiteral("000"), {{"2200", {}}});
        scenario.client(3, QStringLiteral("Пекара Трета"), {{"grupaf", 1}});
        for (int client : {1, 2, 3})
            scenario.active(client, 2025);
        ledger.followSession(dm->activation);
        dm->Qcomp.edit();
        dm->Qcomp.fieldByName(QStringLiteral("grupak"))->setAsString(QStringLiteral("000"));
        dm->Qcomp.post();
        glaven0->prepareClients(QStringLiteral("A"), rights({"f01"}), QString(), 0);
    }

    void TearDown() override
    {
        firmi.reset();
        konta.reset();
        ClientsTest::TearDown();
    }

    void selectTile(int client)
    {
        ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), client));
        glaven0->DBCtrlGrid1Click();
    }

    // The partner and account of the session made current, as the ledger
    // window's lookups do.
    void pickPartnerAndAccount(int firma, const QString& konto)
    {
        ledger.openQfirmi(compText("kn_fgr") + u'#' + QString::number(firma));
        ledger.openQkonta(compText("kn_kgr") + u'#' + konto);
    }

    QString firmiName() const { return firmi->Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString(); }

    ledger::Dm1Ledger ledger{&db()};
    std::unique_ptr<ledger::Tf_firmi> firmi;
    std::unique_ptr<ledger::Tf_konta> konta;
};

} // namespace

TEST_F(ActivationLedgerTest, CurrentPartnerAndAccountStayOnlyWithinTheirGroup)
{
    selectTile(1);
    ASSERT_EQ(compText("kn_kgr"), QStringLiteral("7#000"));
    pickPartnerAndAccount(5, QStringLiteral("1200"));
    ASSERT_EQ(ledger.currentFirma(), 5);

    // Client 3 has the same partner group and chart: both stay current.
    selectTile(3);
    EXPECT_EQ(ledger.currentFirma(), 5);
    EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Алфа"));
    EXPECT_EQ(ledger.currentKonto(), QStringLiteral("1200"));

    // Client 2 works in another group and chart: no partner or account of
    // client 3's is shown as current there.
    selectTile(2);
    EXPECT_TRUE(ledger.Qfirmi.isActive());
    EXPECT_EQ(ledger.currentFirma(), 0);
    EXPECT_TRUE(ledger.currentKonto().isEmpty());
    pickPartnerAndAccount(5, QStringLiteral("2200"));
    EXPECT_EQ(ledger.Qfirmi.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("Бета"));
    EXPECT_EQ(ledger.currentKonto(), QStringLiteral("2200"));
}

TEST_F(ActivationLedgerTest, PartnerRegisterAndChartFollowTheClientAndKeepPendingEdits)
{
    selectTile(1);
    firmi = std::make_unique<ledger::Tf_firmi>(*dm, ledger);
    konta = std::make_unique<ledger::Tf_konta>(*dm, ledger);
    data::Session s = dm->session();
    s.rights.set(QStringLiteral("f01"), true);
    firmi->setSession(s);
    firmi->Fir_Refr();
    konta->setSession(s);
    konta->reopen();
    ASSERT_EQ(firmiName(), QStringLiteral("Алфа"));
    ASSERT_EQ(konta->Qkonta.fieldByName(QStringLiteral("konto"))->asString(), QStringLiteral("1200"));

    // An edit still in the register's cache is saved before it follows.
    firmi->CheckBox1->setChecked(true);
    firmi->Qfirmi.edit();
    firmi->Qfirmi.fieldByName(QStringLiteral("fir_tel1"))->setAsString(QStringLiteral("02 3111 222"));
    firmi->Qfirmi.post();
    ASSERT_TRUE(firmi->Qfirmi.updatesPending());

    selectTile(2);
    EXPECT_EQ(newConnection()->scalar(QStringLiteral("SELECT fir_tel1 FROM firmi WHERE cfirma='7#1#5'")).toString(),
              QStringLiteral("02 3111 222"));
    EXPECT_EQ(firmi->session().kn_fgr(), QStringLiteral("7#2"));
    EXPECT_EQ(firmi->Qfirmi.recordCount(), 1);
    EXPECT_EQ(firmiName(), QStringLiteral("Бета"));
    EXPECT_EQ(konta->session().kn_kgr(), QStringLiteral("7#000B"));
    EXPECT_EQ(konta->Qkonta.recordCount(), 1);
    EXPECT_EQ(konta->Qkonta.fieldByName(QStringLiteral("konto"))->asString(), QStringLiteral("2200"));
}
