/*
 * Drives the connection dialog and the main window without a user: tests fill the fields, call the
 * handlers directly and then read the shown messages, the termination flag, the timers and the
 * tables. The usual path is conect_MyCon, which opens the main connection or refuses, then
 * Timer1Timer of the dialog, which finds or adds the workstation's row in comp. No test waits for
 * a timer to fire; it calls the handler by hand. The objects glaven0, fconn2 and dm carry the
 * state from one step to the next, so the order of the calls matters.
 */
#include "shell_fixture.h"

#include "shell/inifile.h"

#include <QDir>

using namespace kovra;
using namespace kovra::test;

namespace {

// Prepares a workstation whose tenant number and password match the stored tenant 7, so a connect
// succeeds unless the test first spoils a value.
class ConnectTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The newest year is added in the middle, so a result of 2024 cannot come from taking the
        // first or the last year added.
        Scenario(db()).tenant(7, QStringLiteral("Тајна 7")).year(2023).year(2024).year(2022);
        glaven0->tid = QStringLiteral("0A1B2C3D");
        glaven0->knig0 = QStringLiteral("7");
        glaven0->pwd0 = QStringLiteral("Тајна 7");
        // Differs from localhost on purpose: the test of channel 0 expects localhost, so this
        // address must not be the one used there.
        glaven0->conn0 = QStringLiteral("db.elsewhere.example");
        glaven0->serverno = 0;
        fconn2->diskserial = QStringLiteral("0A1B2C3D");
        fconn2->compName = QStringLiteral("racunar-1");
        fconn2->userName = QStringLiteral("marija");
        // Called after serverno is set; the backup test calls it again once it has changed the
        // channel and the mode.
        glaven0->serveri();
        dm->prvakonn = true;
    }
};

} // namespace

TEST_F(ConnectTest, ChannelZeroConnectsToLocalhostAndOpensTheLists)
{
    fconn2->conect_MyCon();
    const data::Connection& conn = data::Connection::main();
    EXPECT_TRUE(conn.isOpen());
    EXPECT_EQ(conn.params().host, QStringLiteral("localhost"));
    EXPECT_EQ(conn.params().port, 3306);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(fconn2->StatusBar1->currentMessage(), QStringLiteral("Успешна конекција!"));
    EXPECT_FALSE(dm->prvakonn);
    // The connect uses up this permission, which is why tests set it to true again before another
    // connect.
    EXPECT_FALSE(glaven0->mozekonekcija);
    EXPECT_TRUE(dm->Qgod.isActive());
    EXPECT_TRUE(fconn2->Timer1->isActive());
    EXPECT_FALSE(glaven0->Image4->isVisibleTo(glaven0.get()));
    EXPECT_EQ(glaven0->Label11->text(), QStringLiteral("7"));
}

TEST_F(ConnectTest, FirstTimeWorkstationGetsASessionRowForTheNewestYear)
{
    fconn2->conect_MyCon();
    fconn2->Timer1Timer();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM comp")), 1);
    // Reading over a second connection shows that the row is visible outside the connection that
    // wrote it.
    auto other = newConnection();
    auto rs = other->query(QStringLiteral("SELECT comp_id, knig, godina, comp_name, user_name, activ FROM comp"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(rs.value(1).toInt(), 7);
    EXPECT_EQ(rs.value(2).toInt(), 2024);
    EXPECT_EQ(rs.text(3), QStringLiteral("racunar-1"));
    EXPECT_EQ(rs.text(4), QStringLiteral("marija"));
    // The session record is the row as stored, with what the table gives a
    // new workstation: the fiscal register of kind S on port 1.
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("vidfisk"))->asString(), QStringLiteral("S"));
    EXPECT_EQ(dm->Qcomp.fieldByName(QStringLiteral("port"))->asInteger(), 1);
    EXPECT_GT(dm->Qcomp.fieldByName(QStringLiteral("idcomp"))->asInteger(), 0);
    // The dialog closed with the tenant's row: the login timer runs.
    EXPECT_TRUE(glaven0->Timer2->isActive());
    EXPECT_TRUE(glaven0->pipi);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();

    // The next connection reuses the row.
    glaven0->mozekonekcija = true;
    fconn2->conect_MyCon();
    fconn2->Timer1Timer();
    // Still one row: a second insert for the same workstation would give 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM comp")), 1);
}

TEST_F(ConnectTest, WrongOrBlankPasswordIsRecordedWithoutIt)
{
    // The first password differs from the stored one only in the case of its first letter, so a
    // comparison that ignores case would let it through. The second is nothing but blanks.
    for (const QString& pwd : {QStringLiteral("тајна 7"), QStringLiteral("   ")}) {
        // Each pass starts with no recorded attempt, no messages and no termination request;
        // otherwise the second pass would see the results of the first.
        db().exec(QStringLiteral("DELETE FROM natrapnik"));
        dialogs->clearShown();
        shell::clearTermination();
        glaven0->mozekonekcija = true;
        glaven0->pwd0 = pwd;
        glaven0->complus = QStringLiteral(" K2 ");
        fconn2->conect_MyCon();
        EXPECT_EQ(messages(), QStringList({QStringLiteral("Обид за недозволена конекција !"),
                                         QStringLiteral("Не сте регистрирани, администраторот треба да го одобри компјутерот!")}));
        EXPECT_TRUE(shell::terminationRequested());
        auto other = newConnection();
        auto rs = other->query(QStringLiteral("SELECT * FROM natrapnik"));
        ASSERT_TRUE(rs.next());
        // The check goes over the column names of the whole row: with no column starting with pwd,
        // the record has no field of that name to hold the tried password.
        for (int c = 0; c < rs.columnCount(); ++c)
            EXPECT_FALSE(rs.columns()[c].name.startsWith(QStringLiteral("pwd"))) << rs.columns()[c].name.toStdString();
        // The addition is trimmed and put after the disk serial: 0A1B2C3D and " K2 " give
        // 0A1B2C3DK2.
        EXPECT_EQ(rs.text(rs.columnIndex(QStringLiteral("comp_id"))), QStringLiteral("0A1B2C3DK2"));
        EXPECT_EQ(rs.text(rs.columnIndex(QStringLiteral("comp_name"))), QStringLiteral("racunar-1"));
        EXPECT_EQ(rs.text(rs.columnIndex(QStringLiteral("user_name"))), QStringLiteral("marija"));
        EXPECT_EQ(rs.value(rs.columnIndex(QStringLiteral("knig"))).toInt(), 7);
        EXPECT_FALSE(rs.next());
        // The session-record step does not run after the refusal.
        fconn2->Timer1Timer();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM comp")), 0);
    }
}

TEST_F(ConnectTest, UnknownTenantIsNotRegistered)
{
    // No tenant 9 was set up. The attempt is still recorded, under the number that was asked for.
    glaven0->knig0 = QStringLiteral("9");
    fconn2->conect_MyCon();
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().value(1), QStringLiteral("Не сте регистрирани, администраторот треба да го одобри компјутерот!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM natrapnik WHERE knig = 9")), 1);
}

TEST_F(ConnectTest, SessionRowOfAnotherTenantEndsTheSession)
{
    fconn2->conect_MyCon();
    fconn2->Timer1Timer();
    ASSERT_TRUE(messages().isEmpty());
    // Another settings file was chosen while the record of tenant 7 is open.
    glaven0->knig0 = QStringLiteral("8");
    glaven0->Timer2->stop();
    // The open record says tenant 7 and the settings now say 8, so closing the dialog must refuse.
    // Timer2 was stopped just before, so finding it idle afterwards shows that FormClose did not
    // start it again.
    fconn2->FormClose();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Различна книговодствена група, контактирајте го администраторот !!!")});
    EXPECT_TRUE(shell::terminationRequested());
    EXPECT_FALSE(glaven0->Timer2->isActive());
}

TEST_F(ConnectTest, ChannelWithoutAnAddressIsRefused)
{
    // No address is configured for channels 1 and 6 here, and the message ends with the number of
    // the refused channel.
    glaven0->serverno = 1;
    fconn2->conect_MyCon();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Проблем со конекција сo сервер :1")});
    EXPECT_TRUE(shell::terminationRequested());
    glaven0->serverno = 6;
    dialogs->clearShown();
    fconn2->conect_MyCon();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Проблем со конекција сo сервер :6")});
}

TEST_F(ConnectTest, BackupModeUsesTheBackupEndpointAndAFailedFirstConnectEnds)
{
    auto& s = core::Settings::instance();
    // The address is joined from two settings: "127.0.0." and "1" give 127.0.0.1.
    s.setValue(QStringLiteral("channel.vendor.prefix"), QStringLiteral("127.0.0."));
    s.setValue(QStringLiteral("channel.vendor.firstHost"), QStringLiteral("1"));
    fconn2->Lkanal->setText(QStringLiteral("1"));
    glaven0->serverno = 1;
    glaven0->aktuelnakonekcija = false;
    glaven0->serveri();
    EXPECT_EQ(glaven0->izbran_server(), QStringLiteral("127.0.0.1"));
    fconn2->conect_MyCon();
    // The settings object outlives the test, and a failed ASSERT below returns at once, so the
    // prefix is cleared before the checks.
    s.setValue(QStringLiteral("channel.vendor.prefix"), QString());
    EXPECT_EQ(data::Connection::main().params().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(data::Connection::main().params().port, 3311);
    // Must be an ASSERT, since the lines below index messages 0 to 2.
    ASSERT_EQ(messages().size(), 3) << messages().join(u'|').toStdString();
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("Konekcijata ne e vospostavena...")));
    EXPECT_TRUE(messages()[1].startsWith(QStringLiteral("Exception raised with message")));
    EXPECT_EQ(messages()[2], QStringLiteral("Проблеми со конекција со сервер, проверете го интернетот, (YOUTUBE дали работи) !"));
    EXPECT_TRUE(shell::terminationRequested());
}

TEST_F(ConnectTest, ConfirmationWord)
{
    // Latin letters with the case turned round: small, capital, capital, where the word Њјџ has
    // capital, small, small. This brings the hint and no connect.
    fconn2->Edit1->setText(QStringLiteral("wJX"));
    EXPECT_EQ(fconn2->StatusBar1->currentMessage(), QStringLiteral("Внесувате оБРАТНО, CapsLock aktiven"));
    EXPECT_FALSE(fconn2->Timer1->isActive());
    // Two letters of three change nothing. The third completes the word, and the change of text
    // alone locks the field and connects.
    fconn2->Edit1->setText(QStringLiteral("Њј"));
    EXPECT_TRUE(fconn2->Edit1->isEnabled());
    fconn2->Edit1->setText(QStringLiteral("Њјџ"));
    EXPECT_FALSE(fconn2->Edit1->isEnabled());
    EXPECT_TRUE(data::Connection::main().isOpen());
    EXPECT_TRUE(fconn2->Timer1->isActive());
}

TEST_F(ConnectTest, ChannelChooserAdvancesAndIsSaved)
{
    // The channel after 5 is 0, so the number wraps round.
    fconn2->Lkanal->setText(QStringLiteral("5"));
    fconn2->LkanalClick();
    EXPECT_EQ(fconn2->Lkanal->text(), QStringLiteral("0"));
    fconn2->LkanalClick();
    // Overwrites the label without a click. pref_server then has to bring back 1, one step on from
    // the 0 above, and not this 3.
    fconn2->Lkanal->setText(QStringLiteral("3"));
    glaven0->pref_server(1);
    EXPECT_EQ(fconn2->Lkanal->text(), QStringLiteral("1"));
}

TEST_F(ConnectTest, StartTimerWithoutSettingsEndsTheProgram)
{
    // No settings file was written for this test, so the start ends before any connection is
    // tried.
    glaven0->Timer1Timer();
    EXPECT_EQ(messages(), QStringList({QStringLiteral("Ne postoi INI fail"), QStringLiteral("Problem so identifikacija.")}));
    EXPECT_TRUE(shell::terminationRequested());
}

TEST_F(ConnectTest, StartTimerConnectsThroughTheDialog)
{
    shell::IniValues v;
    v.knig0 = QStringLiteral("7");
    v.pwd0 = QStringLiteral("Тајна 7");
    v.conn0 = QStringLiteral("localhost");
    shell::writeIniFile(QDir(workDir.path()).filePath(QStringLiteral("Kovra.ini")), v);
    // A second settings file in the same folder makes the expected count in nini and Label5 equal
    // to 2.
    shell::writeIniFile(QDir(workDir.path()).filePath(QStringLiteral("kovra_druga.ini")), v);
    glaven0->directconect = true;
    // This single call runs the whole way, from reading the settings to the stored comp row and
    // the running login timer.
    glaven0->Timer1Timer();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_FALSE(shell::terminationRequested());
    EXPECT_EQ(glaven0->windowTitle(), QStringLiteral("Kovra Биро"));
    EXPECT_EQ(glaven0->knig00, 7);
    EXPECT_EQ(glaven0->serverno, 0);
    EXPECT_EQ(glaven0->nini, 2);
    EXPECT_EQ(glaven0->Label5->text(), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM comp WHERE knig = 7 AND godina = 2024")), 1);
    EXPECT_TRUE(glaven0->Timer2->isActive());
}
