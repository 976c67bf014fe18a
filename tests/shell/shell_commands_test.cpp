// The main window's own menu commands and the small windows they open: the
// server's speed, the backup copy, the items and standards refusals, the
// tiles' pop-up items, "About", "Edition" and the import prompt.

#include "shell_clients_fixture.h"

#include "core/settings.h"
#include "data/guard.h"
#include "goods/documents.h"
#include "ledger/masters/firmi.h"
#include "ledger/reports/trialbalance.h"
#include "shell/f_about.h"
#include "shell/f_dali.h"
#include "shell/f_log.h"
#include "shell/f_standardi.h"
#include "shell/f_verzija.h"
#include "shell/serverspeed.h"
#include "ui/dbcontrols.h"

#include <QAction>
#include <QMenu>
#include <QTcpServer>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;

TEST(ServerSpeed, GradesTheRoundTrip)
{
    // The cases stand in pairs on both sides of each limit: 14 and 15, 24 and 25, 49 and 50, 109
    // and 110. A grade therefore begins at its lower limit, and 50 ms is already the next one
    // after 49.
    const std::pair<int, const char*> cases[] = {
        {0, "Одлично"}, {14, "Одлично"}, {15, "Многу добро"}, {24, "Многу добро"}, {25, "Задоволително"},
        {49, "Задоволително"}, {50, "Споро"}, {109, "Споро"}, {110, "Многу споро"}, {900, "Многу споро"},
    };
    for (const auto& [ms, grade] : cases)
        EXPECT_EQ(shell::speedGrade(ms), QString::fromUtf8(grade)) << ms;
    EXPECT_EQ(shell::speedMessage(49), QStringLiteral("Одзивот на серверот е 49 ms, што е Задоволително"));
}

TEST(ServerSpeed, TimesAConnectionAndNamesAServerThatDoesNotAnswer)
{
    // Nothing accepts the connection. Listening is enough, because the operating system completes
    // the TCP handshake by itself. The measured time varies, so just the start of the message is
    // compared.
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    const int open = listening.serverPort();
    EXPECT_TRUE(shell::serverSpeedReport(QStringLiteral("127.0.0.1"), open)
                    .startsWith(QStringLiteral("Одзивот на серверот е ")));

    // A port nobody listens on any more.
    QTcpServer gone;
    // Listening first and then closing yields a port number that was free a moment ago, without a
    // fixed number that might be in use on the machine.
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const int closed = gone.serverPort();
    gone.close();
    EXPECT_FALSE(shell::connectTime(QStringLiteral("127.0.0.1"), closed).has_value());
    EXPECT_EQ(shell::serverSpeedReport(QStringLiteral("127.0.0.1"), closed),
              QStringLiteral("Серверот 127.0.0.1 не одговара (порта %1): проверете ја врската со интернет.").arg(closed));
    // An empty host gives no time at all, whatever the port.
    EXPECT_FALSE(shell::connectTime(QString(), 3306).has_value());
}

namespace {

// Runs `action` when `watched` gets an event of `type`.
class EventSpy : public QObject {
public:
    EventSpy(QObject* watched, QEvent::Type type, std::function<void()> action)
        : m_type(type), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            m_action();
        // Returning false passes the event on, so the watched window still behaves as usual.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

// Tenant 7's clients 1 (Алфа) and 2 (masked Бета) are active in 2025; the
// session is activated on client 1.
class CommandsTest : public ClientsTest {
protected:
    void SetUp() override
    {
        ClientsTest::SetUp();
        scenario.client(1, QStringLiteral("Алфа")).client(2, QStringLiteral("Бета"), {{"maskiran", 1}});
        scenario.active(1, 2025).active(2, 2025);
        // The tenant number is set before the login, which prepares the clients under it.
        glaven0->knig0 = QStringLiteral("7");
        loginAs({"f00", "f01", "f02"});
    }

    void TearDown() override
    {
        // Both windows are built on dm, and about on clients as well, so they go before the base
        // fixture takes its own objects down.
        about.reset();
        log.reset();
        ClientsTest::TearDown();
    }

    // May be called again in the middle of a test to change the rights. It prepares the clients
    // anew, so a test that needs a certain current row locates it again afterwards.
    void loginAs(std::initializer_list<const char*> columns)
    {
        glaven0->prepareClients(QStringLiteral("ADM"), rights(columns), QString(), 0);
    }

    // Counts the year's rows in the database with no filter on tenant or mask, so the masked
    // client 2 is included and the seed gives 2.
    int activeRows() { return int(count(QStringLiteral("SELECT COUNT(*) FROM aktivni WHERE godina = 2025"))); }

    // Reads by row number and leaves the cursor alone, so a test can list the tiles without
    // changing the current client.
    static QStringList tiles(data::Query& list)
    {
        QStringList out;
        const int f = list.fieldByName(QStringLiteral("client"))->index();
        for (int r = 0; r < list.rowCount(); ++r)
            out << list.valueAt(r, f).toString();
        return out;
    }

    std::unique_ptr<shell::Tf_log> log;
    std::unique_ptr<shell::Tf_about> about;
};

} // namespace

TEST_F(CommandsTest, ItemsAndStandardsRefuseWithoutTheirRight)
{
    int itemsOpened = 0;
    // A counter takes the place of the real window, so the test shows whether the opener was
    // called without building the items window.
    glaven0->itemsWindowOpener = [&] { ++itemsOpened; };
    // With f01 alone both commands are refused, each with its own message: the items need f02 and
    // the standards f00. Later f00 and f02 open the items without a message.
    loginAs({"f01"});
    glaven0->Artikli1->trigger();
    glaven0->Standardi1->trigger();
    EXPECT_EQ(messages(), QStringList({QStringLiteral("Немате материјална евиденција"),
                                       QStringLiteral("Nemate administratorski prava")}));
    EXPECT_EQ(itemsOpened, 0);

    dialogs->clearShown();
    loginAs({"f00", "f02"});
    glaven0->Artikli1->trigger();
    EXPECT_EQ(itemsOpened, 1);
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(CommandsTest, BackupItemOnChannelZeroOnlyRefreshesTheLabels)
{
    glaven0->serverno = 0;
    bool shown = false;
    // Watches for the connection dialog, which must not appear on channel 0.
    EventSpy spy(fconn2.get(), QEvent::Show, [&] { shown = true; });
    glaven0->BekapServer1->trigger();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(glaven0->BekapServer1->isChecked());
    EXPECT_EQ(glaven0->BekapServer1->text(), QStringLiteral("Конекција на БЕКАП сервер"));
    EXPECT_TRUE(glaven0->aktuelnakonekcija);
    EXPECT_TRUE(dm->activation.current().liveServer);
    // The main window need not be on screen: isVisibleTo() tells whether the label would show if
    // its window did. Label13 belongs to the live state and Label14 to the backup state.
    EXPECT_FALSE(glaven0->Label14->isVisibleTo(glaven0.get()));
    EXPECT_TRUE(glaven0->Label13->isVisibleTo(glaven0.get()));
    EXPECT_TRUE(dm->Qverzii.isActive());
}

TEST_F(CommandsTest, BackupItemOnChannelOneSwitchesAndEveryWriteIsRefused)
{
    glaven0->serverno = 1;
    int shown = 0;
    // The operator closes the connection dialog as soon as it shows.
    EventSpy spy(fconn2.get(), QEvent::Show, [&] {
        ++shown;
        // The zero timer puts the answer off until the event loop runs again. At the Show event
        // the dialog is only about to appear, and a result set at once could come before its modal
        // loop has started.
        QTimer::singleShot(0, fconn2.get(), [this] { fconn2->setModalResult(ui::Answer::Cancel); });
    });
    glaven0->BekapServer1->trigger();
    data::Connection& conn = db();
    // The cancelled dialog may leave the connection closed. It is reopened with the original
    // parameters, so the checks below run on the test database, and the refusals come from the
    // session's liveServer flag and not from another server.
    if (!conn.isOpen()) {
        conn.setParams(original);
        conn.open();
    }
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(glaven0->BekapServer1->isChecked());
    EXPECT_EQ(glaven0->BekapServer1->text(), QStringLiteral("Вратете се во Реалноста"));
    EXPECT_EQ(glaven0->BekapServer2->text(), QStringLiteral("Вратете се во Реалноста"));
    EXPECT_EQ(glaven0->caption(), QStringLiteral("Kovra - Снимка"));
    EXPECT_TRUE(glaven0->directconect);
    EXPECT_TRUE(glaven0->Label14->isVisibleTo(glaven0.get()));
    EXPECT_FALSE(glaven0->Label13->isVisibleTo(glaven0.get()));
    EXPECT_FALSE(glaven0->Label5->isEnabled());

    // On the backup copy a ledger and a goods write are refused, silently.
    const data::Session& s = dm->activation.current();
    EXPECT_FALSE(s.liveServer);
    // Counted before and after the attempt: the number of partners must not change. If a refusal
    // is thrown, it must be a silent one.
    const qlonglong partners = count(QStringLiteral("SELECT COUNT(*) FROM firmi"));
    try {
        ledger::PartnerRegister(conn, s).novaFirma();
    } catch (const data::Refused& r) {
        EXPECT_TRUE(r.silent());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM firmi")), partners);
    try {
        // The session still holds f02, so the right is not what stops this write. The keys fit the
        // active tenant 7, client 1 and year 2025, which leaves the backup state as the reason.
        goods::Documents(conn, data::WriteRule(s, data::Right("f02"), data::WriteScope::Year))
            .insertHeader({{"dokbroj1", QStringLiteral("7#1#2025#M1#prd#1")}, {"kcg", QStringLiteral("7#1#2025")}});
        ADD_FAILURE() << "a goods document was written";
    } catch (const data::Refused& r) {
        EXPECT_TRUE(r.silent());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dok1")), 0);

    // Removing the tile's client from the year: nothing on the backup copy.
    const int before = activeRows();
    // A current tile has to exist, or the removal would do nothing anyway and the unchanged count
    // would prove nothing.
    ASSERT_TRUE(clients->Qaktivni.isActive() && !clients->Qaktivni.isEmpty());
    glaven0->OtstraniKlient1->trigger();
    EXPECT_EQ(activeRows(), before);

    // And back to the live server.
    glaven0->BekapServer2->trigger();
    if (!conn.isOpen()) {
        conn.setParams(original);
        conn.open();
    }
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(glaven0->BekapServer1->isChecked());
    EXPECT_EQ(glaven0->BekapServer2->text(), QStringLiteral("Конекција на БЕКАП сервер"));
    EXPECT_EQ(glaven0->caption(), QStringLiteral("Kovra"));
    EXPECT_TRUE(dm->activation.current().liveServer);
    EXPECT_FALSE(glaven0->Label14->isVisibleTo(glaven0.get()));
}

TEST_F(CommandsTest, RemovingTheTilesClientNeedsTheAdministrator)
{
    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 1));
    const int before = activeRows();
    loginAs({"f01"});
    // The item is enabled or disabled when the menu is about to open, so the signal is sent by
    // hand after each change of rights.
    emit glaven0->menu_glaven->aboutToShow();
    EXPECT_FALSE(glaven0->OtstraniKlient1->isEnabled());
    // Triggering a disabled action does nothing in Qt. Calling the handler directly shows that it
    // checks the right itself too.
    glaven0->OtstraniKlient1Click();
    EXPECT_EQ(activeRows(), before);

    loginAs({"f00"});
    emit glaven0->menu_glaven->aboutToShow();
    EXPECT_TRUE(glaven0->OtstraniKlient1->isEnabled());
    // The login prepared the clients anew, so the row to remove is chosen again. The count then
    // falls from 2 to 1.
    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 1));
    glaven0->OtstraniKlient1->trigger();
    EXPECT_EQ(activeRows(), before - 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM aktivni WHERE client = 1")), 0);
    EXPECT_EQ(clients->kadesum, 1);
}

TEST_F(CommandsTest, ANewStandardTakesTenantAndClientAndNeedsTheAdministrator)
{
    ledger::Dm1Reports reports(db());
    reports.bindStandards(*dm);
    shell::Tf_standardi window(*dm, reports.Qstandardi);
    // The window doesn't open the query itself but asks through this callback, which uses the
    // scope current at that moment.
    window.reopen = [&] { reports.openStandards(dm->scope()); };
    showActive(&window);
    EXPECT_EQ(window.Label1->text(), QStringLiteral("Обележување на документите по стандард за Алфа"));
    ASSERT_TRUE(reports.Qstandardi.isActive());

    data::Query& q = reports.Qstandardi;
    // Just the key, the description and the mark are set here. Tenant 7 and client 1 are filled in
    // on the way to the database, as the second connection shows.
    q.append();
    q.fieldByName(QStringLiteral("kluc"))->setAsInteger(3);
    q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Фактура"));
    q.fieldByName(QStringLiteral("oznaka1"))->setAsString(QStringLiteral("ОБ-07"));
    q.post();
    auto other = newConnection();
    auto rs = other->query(QStringLiteral("SELECT knig, client, kluc, oznaka1 FROM standardi"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 7);
    EXPECT_EQ(rs.value(1).toInt(), 1);
    EXPECT_EQ(rs.value(2).toInt(), 3);
    EXPECT_EQ(rs.text(3), QStringLiteral("ОБ-07"));
    EXPECT_FALSE(rs.next());

    loginAs({"f01"});
    // Reopened after the login so that the query starts afresh with the new session. Without f00
    // the refusal comes at post(), while append() and setting the field still work.
    reports.openStandards(dm->scope());
    q.append();
    q.fieldByName(QStringLiteral("kluc"))->setAsInteger(4);
    EXPECT_THROW(q.post(), data::Refused);
    // The refused post leaves the new row pending, and cancel() drops it so that the window can
    // close on a clean dataset.
    q.cancel();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM standardi")), 1);
    window.close();
}

TEST_F(CommandsTest, AboutShowsTheTenantAndItsSwitchesAnswerOnlyWhereTheyMay)
{
    // The log window has to exist before the double click on the picture in the other window,
    // which shows it when the session has f00.
    log = std::make_unique<shell::Tf_log>(*dm);
    about = std::make_unique<shell::Tf_about>(*dm, *clients);
    // Opened before the window shows, since its labels are expected to hold this tenant's name and
    // number.
    dm->Qknig.setParam(QStringLiteral("knig"), 7);
    dm->Qknig.open();
    showActive(about.get());
    EXPECT_EQ(about->Label2->text(), QStringLiteral("Kovra Business Suite"));
    EXPECT_EQ(about->Label3->text(), QStringLiteral("Version: 2.01"));
    EXPECT_EQ(about->Label6->text(), QStringLiteral("Сметководствено биро Ковра"));
    EXPECT_EQ(about->Label7->text(), QStringLiteral("7"));
    EXPECT_FALSE(about->Label5->text().isEmpty());

    loginAs({"f01"});
    about->Image1DblClick();
    EXPECT_FALSE(log->isVisible());
    loginAs({"f00"});
    about->Image1DblClick();
    EXPECT_TRUE(log->isVisible());
    log->close();

    // The masked client appears and hides again.
    EXPECT_EQ(tiles(clients->Qaktivni), QStringList{QStringLiteral("1")});
    // Label1 works as a switch: the first click adds the masked client 2 to the tiles and the
    // second takes it away again.
    about->Label1Click();
    EXPECT_EQ(tiles(clients->Qaktivni), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    about->Label1Click();
    EXPECT_EQ(tiles(clients->Qaktivni), QStringList{QStringLiteral("1")});
    about->close();
}

TEST_F(CommandsTest, VersionsWindowStandsOnTheNewestAndShowsAnEmptyListWithoutRows)
{
    shell::Tf_verzija window(*dm);
    showActive(&window);
    EXPECT_TRUE(dm->Qverzii.isActive());
    // An empty table still counts as an open dataset, and the window shows it without any message.
    EXPECT_TRUE(dm->Qverzii.isEmpty());
    EXPECT_TRUE(messages().isEmpty());
    window.close();

    // The newest date goes in first. A window that stood on the row inserted last would land on
    // 2024-09-30 and not on 2025-05-05.
    for (const char* day : {"2025-05-05", "2024-01-10", "2024-09-30"})
        db().exec(data::Sql("INSERT INTO verzii (verzija, Descr) VALUES (?, 'измени')", {QLatin1String(day)}));
    showActive(&window);
    EXPECT_EQ(dm->Qverzii.recordCount(), 3);
    EXPECT_EQ(dm->Qverzii.fieldByName(QStringLiteral("verzija"))->asDate(), QDate(2025, 5, 5));
    window.close();
}

TEST_F(CommandsTest, ImportPromptOpensTheImportOnlyForTheAccessWord)
{
    struct Case {
        const char* typed;
        bool opens;
    };
    // The word is accepted in Latin and Cyrillic letters and in both cases. One letter missing,
    // one letter wrong and an empty entry must not open anything.
    const Case cases[] = {
        {"TRAMUL", true}, {"tramul", true}, {"трамул", true}, {"ТРАМУЛ", true},
        {"TRAMU", false}, {"ТРАМИЛ", false}, {"", false},
    };
    shell::Tf_dali prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int opened = 0;
        // Set anew in each round because the callback captures the round's own counter by
        // reference.
        prompt.openImport = [&] { ++opened; };
        showActive(&prompt);
        // One prompt serves all the cases, so this also checks that the text of the round before
        // is cleared when it shows again.
        EXPECT_TRUE(prompt.Edit1->text().isEmpty());
        EXPECT_EQ(prompt.Edit1->echoMode(), QLineEdit::Password);
        typeInto(prompt.Edit1, QString::fromUtf8(c.typed));
        // No key or button follows the typing: the prompt reacts to the text alone, opens the
        // import once and hides itself. On a wrong word it stays open, and no message appears.
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_EQ(prompt.isVisible(), !c.opens);
        prompt.close();
    }
    EXPECT_TRUE(messages().isEmpty());
}
