/*
 * Tests the way from a typed password to a running session, against the test database. The lower
 * layers come first: hashing, checkLogin and the rights needed to change operators. SessionStart
 * is then driven through Timer2Timer with a fake host that supplies the login answers and records
 * each call, so a test can compare the whole order of steps. Each database test works under its
 * own tenant number with one administrator, ADM, whose password is Шишко. The workstation clock
 * and the time zone are supplied by the test, so the clock check does not depend on the machine.
 */
#include "shell/dm7shell.h"
#include "shell/login.h"
#include "shell/notifications.h"
#include "shell/operators.h"
#include "shell/password.h"
#include "shell/session.h"
#include "shell_testenv.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::shell;

namespace {

data::Connection& db() { return test::db(); }

class LoginTest : public ::testing::Test {
protected:
    // Gives 101, 102 and so on, a new tenant for every test in this run, so rows left by an
    // earlier test do not show up in the next one.
    static int nextKnig()
    {
        static int k = 100;
        return ++k;
    }
    void SetUp() override
    {
        // Has to come before the administrator is created, since that already hashes a password.
        test::useCheapPasswordHashes();
        knig = nextKnig();
        createFirstAdministrator(db(), knig, QStringLiteral("ADM"), QStringLiteral("Админ"), QStringLiteral("Шишко"));
    }
    int knig = 0;
};

// The password is compared by a search key in which case, alphabet and outer blanks do not count:
// " ШИШКО " and the mixed "SiШko" both match the hash of Шишко. The two hashes made here share
// that key and still differ because of the salt.
TEST(Password, HashIsSaltedAndChecksTheSearchKey)
{
    test::useCheapPasswordHashes();
    const QString h1 = password::hash(QStringLiteral("Шишко"));
    const QString h2 = password::hash(QStringLiteral("SISKO"));
    EXPECT_NE(h1, h2);   // salted
    EXPECT_TRUE(h1.startsWith(QLatin1String("$argon2id$")));
    EXPECT_FALSE(h1.contains(QLatin1String("SISKO"), Qt::CaseInsensitive));
    for (const char* typed : {"sisko", "SISKO", "шишко", " ШИШКО ", "SiШko"})
        EXPECT_TRUE(password::verify(QString::fromUtf8(typed), h1)) << typed;
    for (const char* typed : {"sisk", "sisko1", "", "   "})
        EXPECT_FALSE(password::verify(QString::fromUtf8(typed), h1)) << typed;
    // An empty stored hash, which is what a new operator has, matches no typed text.
    EXPECT_FALSE(password::verify(QStringLiteral("x"), QString()));
    // Only blanks leave nothing to hash, so such a password is refused by an exception and not
    // stored.
    EXPECT_THROW(password::hash(QStringLiteral("  ")), core::KovraError);
}

TEST_F(LoginTest, CheckAcceptsCaseAndAlphabetVariantsAndRefusesTheRest)
{
    Operators ops(db(), knig);
    ops.addOperator(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("ANA"), QStringLiteral("Ана"));
    // Puts ANA in group G1, while ADM stays without a group. With a blank workstation group the
    // group is not checked, so ANA gets in there and at G1 but not at G2, and ADM is refused at G1
    // despite the right password.
    ops.setField(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("ANA"), QStringLiteral("grus2"), QStringLiteral("G1"));
    ops.setPassword(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("ANA"), QStringLiteral("жито"));

    const struct { const char* user; const char* group; const char* typed; LoginOutcome expect; } cases[] = {
        {"ADM", "", "sisko", LoginOutcome::Accepted},
        {"ADM", "", "ШИШКО", LoginOutcome::Accepted},
        {"ADM", "", "  шИшКо ", LoginOutcome::Accepted},
        {"ADM", "", "sisk0", LoginOutcome::Refused},
        {"ADM", "", "", LoginOutcome::Refused},
        {"ADM", "G1", "sisko", LoginOutcome::Refused},   // not in the workstation's group
        {"ANA", "G1", "zito", LoginOutcome::Accepted},
        {"ANA", "", "ЖИТО", LoginOutcome::Accepted},
        {"ANA", "G2", "zito", LoginOutcome::Refused},
        {"NOBODY", "", "sisko", LoginOutcome::Refused},
        {"", "", "sisko", LoginOutcome::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkLogin(db(), knig, QString::fromUtf8(c.group), QString::fromUtf8(c.user), QString::fromUtf8(c.typed)),
                  c.expect)
            << c.user << " " << c.group << " " << c.typed;
    // Another tenant's operator of the same code is not this one.
    EXPECT_EQ(checkLogin(db(), knig + 1000, QString(), QStringLiteral("ADM"), QStringLiteral("sisko")), LoginOutcome::Refused);
}

// Without a stored hash the outcome is NeedsPassword whatever was typed; "anything" is neither
// refused nor taken as the new password.
TEST_F(LoginTest, NewOperatorHasNoPasswordUntilTheFirstLogin)
{
    Operators ops(db(), knig);
    ops.addOperator(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("NOV"), QStringLiteral("Нов"));
    EXPECT_TRUE(ops.storedHash(QStringLiteral("NOV")).isEmpty());
    EXPECT_EQ(checkLogin(db(), knig, QString(), QStringLiteral("NOV"), QString()), LoginOutcome::NeedsPassword);
    EXPECT_EQ(checkLogin(db(), knig, QString(), QStringLiteral("NOV"), QStringLiteral("anything")), LoginOutcome::NeedsPassword);
}

TEST_F(LoginTest, OnlyAnAdministratorChangesOperatorsAndViewRightsNeverWrite)
{
    Operators ops(db(), knig);
    const data::Session admin = test::actingAs(knig, QStringLiteral("ADM"));
    ops.addOperator(admin, QStringLiteral("VIEW"), QStringLiteral("Гледач"));
    ops.setRight(admin, QStringLiteral("VIEW"), QStringLiteral("r01"), true);
    // Taken after r01 was granted, as the checks below need a session that carries that right: r01
    // lets it view what f01 covers, but not change it.
    const data::Session viewer = test::actingAs(knig, QStringLiteral("VIEW"));
    EXPECT_TRUE(viewer.rights.mayView(QStringLiteral("f01"), QStringLiteral("r01")));
    EXPECT_FALSE(viewer.rights.mayChange(QStringLiteral("f01")));
    EXPECT_FALSE(viewer.rights.isAdministrator());

    EXPECT_THROW(ops.setRight(viewer, QStringLiteral("VIEW"), QStringLiteral("f00"), true), RightsError);
    EXPECT_THROW(ops.addOperator(viewer, QStringLiteral("X"), QStringLiteral("X")), RightsError);
    EXPECT_THROW(ops.setField(viewer, QStringLiteral("ADM"), QStringLiteral("grus2"), QStringLiteral("G")), RightsError);
    // The refused calls must also leave nothing behind: VIEW has not gained f00 and operator X was
    // not created.
    EXPECT_FALSE(ops.rightsOf(QStringLiteral("VIEW")).isAdministrator());
    EXPECT_FALSE(ops.exists(QStringLiteral("X")));

    // The collection right is for administrators only.
    EXPECT_THROW(ops.setRight(admin, QStringLiteral("VIEW"), QStringLiteral("f_termini"), true), RightsError);
    // The password column cannot be reached as a right or as an ordinary field, not even by an
    // administrator; these tests set it through setPassword.
    EXPECT_THROW(ops.setRight(admin, QStringLiteral("VIEW"), QStringLiteral("user_pwd"), true), core::KovraError);
    EXPECT_THROW(ops.setField(admin, QStringLiteral("VIEW"), QStringLiteral("user_pwd"), QStringLiteral("x")), core::KovraError);
}

TEST_F(LoginTest, FirstAdministratorHasEveryRightButTheNarrowingOnes)
{
    const OperatorRights r = Operators(db(), knig).rightsOf(QStringLiteral("ADM"));
    // Goes over rightColumns(), so a column added later is covered too: it must be granted unless
    // it is a restriction or f_termini.
    for (const QString& c : rightColumns())
        EXPECT_EQ(r.has(c), !isRestriction(c) && c != QLatin1String("f_termini")) << qPrintable(c);
    EXPECT_FALSE(r.collectionMode());
    // A tenant that already has its administrator refuses a second one.
    EXPECT_THROW(createFirstAdministrator(db(), knig, QStringLiteral("ADM"), QStringLiteral("x"), QStringLiteral("y")),
                 core::KovraError);
    const auto rows = Operators(db(), knig).list();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].hasPassword);
    // The list tells only that a password exists, through hasPassword; the hash itself is not
    // among the values.
    EXPECT_FALSE(rows[0].values.contains(QStringLiteral("user_pwd")));
}

// The main form's side of the session start, recorded; its messages go
// through the dialogs service as the main form's do.
struct FakeHost : SessionStartHost {
    // The log and the notifications are built on the source of this same fixture, so they are
    // meant to follow the operator that askLogin puts into the view.
    test::SessionFixture s;
    QString group;
    LoginAnswer answer;
    // No value means that the operator cancelled the password form.
    std::optional<QString> firstPassword;
    QStringList calls;
    int clockWarning = 0;
    bool goodsTab = false;
    QDateTime server = QDateTime(QDate(2024, 3, 1), QTime(10, 0));

    data::Session session() override { return s.view; }
    QString workstationGroup() override { return group; }
    QDateTime serverTime() override { return server; }
    void resetPostCounters() override { calls << "reset"; }
    void markSessionOpen(const QDateTime&) override { calls << "open"; }
    void setStatus(const QString&) override {}
    void reopenOperators(bool all) override { calls << (all ? "users:all" : "users:group"); }
    // Writes the typed operator into the session before SessionStart has checked the password, so
    // the view names that operator after a refused login too.
    LoginAnswer askLogin() override { calls << "login"; s.view.userId = answer.userId; return answer; }
    std::optional<QString> askFirstPassword(const QString&) override { calls << "first"; return firstPassword; }
    void operatorAccepted(const QString& u, const QDateTime&) override { calls << "accepted:" + u; }
    // The shell:: qualifier is needed: without it the name would find this method, which would
    // call itself without end.
    void showMessage(const QString& t) override { shell::showMessage(t); }
    void endAfterRefusedLogin() override { calls << "end"; }
    void prepareMainWindow(const QString&) override { calls << "prepare"; }
    void translateMainWindow() override { calls << "translate"; }
    void activateClient() override { calls << "activate"; }
    void setGoodsThirdTabEnabled(bool on) override { goodsTab = on; }
    void showClockWarning(int d) override { clockWarning = d; }
};

class SessionStartTest : public LoginTest {
protected:
    void SetUp() override
    {
        // Runs first because the session below needs the knig and the administrator it creates.
        LoginTest::SetUp();
        uiScope.dialogs().recordMessages();
        host.s.view = test::sessionOf(knig, 1, 2024, QString(), 0, QStringLiteral("WS01"), QStringLiteral("pc"), QStringLiteral("u"));
        // The clock is a function that reads the member at each call, so a test can move
        // workstationNow after everything has been built.
        log = std::make_unique<Dm7Shell>(db(), host.s.source(), [this] { return workstationNow; });
        notes = std::make_unique<Notifications>(db(), host.s.source());
        poller = std::make_unique<NotePoller>(*notes);
        poller->addIndicator([this](int n) { unread = n; });
        timer2.setInterval(1000);
        start = std::make_unique<SessionStart>(timer2, host, db(), *log, *poller, [this] { return workstationNow; });
        // A fixed zone of 1 keeps the expected offsets the same on every machine.
        start->setTimeZone([] { return 1; });
    }
    // Counts this tenant's log rows in which either text column matches. The argument is a LIKE
    // pattern, so the caller supplies the % signs.
    int logRows(const QString& like)
    {
        return db().scalar(
                       data::Sql("select count(*) from log_file where knig=:knig and (aktivnost like :like or opis like :like)")
                           .bind("knig", knig)
                           .bind("like", like))
            .toInt();
    }
    QStringList messages() { return uiScope.dialogs().messages(); }
    test::UiScope uiScope;
    FakeHost host;
    QTimer timer2;
    QDateTime workstationNow = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    std::unique_ptr<Dm7Shell> log;
    std::unique_ptr<Notifications> notes;
    std::unique_ptr<NotePoller> poller;
    // Declared after the objects it is constructed from, so it is destroyed before them.
    std::unique_ptr<SessionStart> start;
    // Stays at -1 until the poller first reports, which sets "never polled" apart from "no unread
    // messages".
    int unread = -1;
};

TEST_F(SessionStartTest, AcceptedLoginActivatesTheClientAndStartsThePoll)
{
    notes->prati_poraka(QStringLiteral("ADM"), QStringLiteral("s"), QStringLiteral("t"));
    host.answer = {QStringLiteral("ADM"), QStringLiteral("шишко")};
    start->startLogin();
    // The handler is called directly, without waiting for the one-second interval. The timer must
    // be idle afterwards, or the login would come up again.
    start->Timer2Timer();
    EXPECT_FALSE(start->Timer2().isActive());
    // The comparison fixes the order as well: the operator list is opened before the login is
    // asked, and the client is activated last, after the window is translated and prepared.
    EXPECT_EQ(host.calls, (QStringList{"reset", "open", "users:all", "login", "accepted:ADM", "translate", "prepare",
                                       "activate"}));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(start->izleziodma());
    EXPECT_TRUE(start->pipi());
    EXPECT_TRUE(poller->Timer4().isActive());
    EXPECT_EQ(poller->Timer4().interval(), 100000);
    // No event loop has run since the login, so the count of the one message sent above comes from
    // a poll made at once and not from the first tick after 100 seconds.
    EXPECT_EQ(unread, 1);
    EXPECT_TRUE(host.goodsTab);
    EXPECT_EQ(host.clockWarning, 0);
}

TEST_F(SessionStartTest, WrongPasswordEndsTheProgramAndLogsNoPassword)
{
    host.answer = {QStringLiteral("ADM"), QStringLiteral("tajna123")};
    start->Timer2Timer();
    EXPECT_EQ(messages(), QStringList{refusedLoginText()});
    EXPECT_TRUE(host.calls.contains("end"));
    EXPECT_FALSE(host.calls.contains("activate"));
    EXPECT_FALSE(host.calls.contains("accepted:ADM"));
    EXPECT_TRUE(start->izleziodma());
    EXPECT_FALSE(poller->Timer4().isActive());
    // The refused attempt leaves exactly one row that names the operator.
    EXPECT_EQ(logRows(QStringLiteral("%ADM%")), 1);
    // Looks for the typed password in lower and upper case, as a case-sensitive search would miss
    // a copy that was folded before it was logged.
    EXPECT_EQ(logRows(QStringLiteral("%tajna%")) + logRows(QStringLiteral("%TAJNA%")), 0);
}

TEST_F(SessionStartTest, NewOperatorSetsThePasswordAtTheFirstLogin)
{
    Operators ops(db(), knig);
    ops.addOperator(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("NOV"), QStringLiteral("Нов"));
    host.answer = {QStringLiteral("NOV"), QString()};
    host.firstPassword = QStringLiteral("Ѕвезда");
    start->Timer2Timer();
    EXPECT_TRUE(host.calls.contains("first"));
    EXPECT_TRUE(host.calls.contains("accepted:NOV"));
    // The new password is checked through its Latin form: Ѕвезда matches yvezda, with Ѕ as y and з
    // as z.
    EXPECT_EQ(checkLogin(db(), knig, QString(), QStringLiteral("NOV"), QStringLiteral("yvezda")), LoginOutcome::Accepted);

    // Cancelling the first password is a refused login.
    ops.addOperator(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("NOV2"), QStringLiteral("Нов 2"));
    // The same host serves the second login, so the earlier calls are dropped first.
    host.calls.clear();
    host.answer = {QStringLiteral("NOV2"), QString()};
    host.firstPassword.reset();
    start->Timer2Timer();
    EXPECT_TRUE(host.calls.contains("end"));
    // Nothing was stored, so NOV2 still counts as an operator without a password.
    EXPECT_TRUE(ops.storedHash(QStringLiteral("NOV2")).isEmpty());
}

TEST_F(SessionStartTest, ClockOffBy3HoursWarnsAndLocksTheGoodsTabForNonAdministrators)
{
    Operators ops(db(), knig);
    ops.addOperator(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("OP"), QStringLiteral("Оп"));
    ops.setPassword(test::actingAs(knig, QStringLiteral("ADM")), QStringLiteral("OP"), QStringLiteral("abc"));
    host.answer = {QStringLiteral("OP"), QStringLiteral("ABC")};
    // 10:00 on the server against 13:00 here gives an offset of 3 with the zone at 1.
    workstationNow = host.server.addSecs(3 * 3600);
    start->Timer2Timer();
    EXPECT_EQ(host.clockWarning, 3);
    EXPECT_FALSE(host.goodsTab);

    host.answer = {QStringLiteral("ADM"), QStringLiteral("sisko")};
    // Set back so that the 3 expected below has to come from the second login. An administrator
    // gets the same warning but keeps the goods tab.
    host.clockWarning = 0;
    start->Timer2Timer();
    EXPECT_EQ(host.clockWarning, 3);
    EXPECT_TRUE(host.goodsTab);
}

// The expected values follow the difference in hours plus 1 minus the workstation's zone: equal
// clocks in zone 2 give 0 + 1 - 2 = -1. A workstation behind the server gives a negative number.
TEST(ClockCheck, OffsetInWholeHoursWithTheServerOneHourEast)
{
    const QDateTime server(QDate(2024, 1, 1), QTime(12, 0));
    const struct { int secs; int tz; int d; } cases[] = {
        {0, 1, 0}, {2 * 3600, 1, 2}, {3 * 3600, 1, 3}, {-3 * 3600, 1, -3},
        {5400, 1, 2},    // 1.5 h rounds to even 2
        {9000, 1, 2},    // 2.5 h rounds to even 2
        {0, 2, -1},      // a workstation one zone further east
    };
    for (const auto& c : cases)
        EXPECT_EQ(clockOffsetHours(server.addSecs(c.secs), server, c.tz), c.d) << c.secs << " " << c.tz;
}

// A run of blanks counts as one separator and blanks at the ends are dropped, so no empty code
// comes out; text of blanks alone gives an empty list.
TEST(ClientGroups, CodesSplitAtBlanks)
{
    EXPECT_EQ(clientGroupCodes(QStringLiteral(" A1  B2 ")), (QStringList{"A1", "B2"}));
    EXPECT_EQ(clientGroupCodes(QStringLiteral("A1")), QStringList{"A1"});
    EXPECT_TRUE(clientGroupCodes(QStringLiteral("  ")).isEmpty());
}

} // namespace
