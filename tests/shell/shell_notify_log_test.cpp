/*
 * Checks operator notifications, the unread counter that polls them, the activity log and the
 * helper that shortens texts. Notifications and Dm7Shell take the session, and where a test needs
 * it the clock, as functions, so a test can act as another operator or at a chosen time. The
 * session function points into its SessionFixture, which must therefore outlive the object using
 * it. Each NotifyTest works under its own tenant number, and its queries filter on that number.
 */
#include "shell/dm7shell.h"
#include "shell/notifications.h"
#include "shell_testenv.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::shell;

namespace {

data::Connection& db() { return test::db(); }

// The argument is pasted after "from", so it starts with the table name and carries its own where
// clause; the values are bound to its question marks in order.
int count(const QByteArray& where, const QVariantList& values = {})
{
    return db().scalar(data::Sql("select count(*) from " + where, values)).toInt();
}

class NotifyTest : public ::testing::Test {
protected:
    static int nextKnig()
    {
        // The first test gets 501, the next 502 and so on, so rows left by an earlier test of the
        // same run are not counted.
        static int k = 500;
        return ++k;
    }
    void SetUp() override
    {
        knig = nextKnig();
        test::Scenario scenario(db());
        scenario.tenant(knig);
        for (const char* u : {"ANA", "BOB", "CEC", "DAN"})
            scenario.user(QLatin1String(u), QStringLiteral("Име ") + QLatin1String(u));
        s.view = test::sessionOf(knig, 1, 2024, QStringLiteral("ANA"), 0, QStringLiteral("WS"), QStringLiteral("pc"), QStringLiteral("u"));
    }
    // What another operator's workstation sees.
    int unreadOf(const QString& user)
    {
        // The copy must make its own source: source() captures the fixture's address, so one taken
        // from s would still answer with ANA.
        test::SessionFixture other = s;
        other.view.userId = user;
        Notifications n(db(), other.source());
        NotePoller p(n);
        // The start value of -1 tells a poll that never called the indicator from one that
        // reported zero unread messages.
        int shown = -1;
        p.addIndicator([&](int c) { shown = c; });
        p.proveri_noti();
        return shown;
    }
    int knig = 0;
    test::SessionFixture s;
    QDateTime now = QDateTime(QDate(2024, 5, 6), QTime(8, 30));
};

TEST_F(NotifyTest, SendingToThreeOperatorsMakesThreeRowsAndRaisesEachIcon)
{
    // The clock lambda reads the member at each call, so a later change of now applies to messages
    // sent after it.
    Notifications n(db(), s.source(), [this] { return now; });
    EXPECT_EQ(n.send({"BOB", "CEC", "DAN"}, QStringLiteral("Состанок"), QStringLiteral("Во 10 часот")), 3);
    EXPECT_EQ(Notifications::sentText(3), QStringLiteral("Пратени се 3 пораки."));
    EXPECT_EQ(count("notification where knig=? and odkoj='ANA' and procitana=0", {knig}), 3);
    for (const char* u : {"BOB", "CEC", "DAN"})
        EXPECT_EQ(unreadOf(QString::fromLatin1(u)), 1) << u;
    EXPECT_EQ(unreadOf(QStringLiteral("ANA")), 0);

    // An empty subject or an empty text is refused with -1, not 0, and the count below stays at
    // three rows.
    EXPECT_EQ(n.send({"BOB"}, QString(), QStringLiteral("x")), -1);
    EXPECT_EQ(n.send({"BOB"}, QStringLiteral("x"), QString()), -1);
    EXPECT_EQ(count("notification where knig=?", {knig}), 3);
}

TEST_F(NotifyTest, ReadToggleMarkAllAndDeleteReadTouchOnlyOwnMessages)
{
    Notifications fromAna(db(), s.source(), [this] { return now; });
    fromAna.prati_poraka(QStringLiteral("BOB"), QStringLiteral("прва"), QStringLiteral("1"));
    // A minute between the two messages to Bob makes their times differ, so the newest-first order
    // checked below is certain.
    now = now.addSecs(60);
    fromAna.prati_poraka(QStringLiteral("BOB"), QStringLiteral("втора"), QStringLiteral("2"));
    fromAna.prati_poraka(QStringLiteral("CEC"), QStringLiteral("за Цеца"), QStringLiteral("3"));

    test::SessionFixture bobSession = s;
    bobSession.view.userId = QStringLiteral("BOB");
    Notifications bob(db(), bobSession.source());
    auto got = bob.received();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].subjekt, QStringLiteral("втора"));   // newest first
    EXPECT_EQ(got[0].pratenoOd, QStringLiteral("Име ANA"));

    // Bob cannot touch Cec's message.
    const qint64 cecId = db().scalar(QStringLiteral("select idnotification from notification where user_id='CEC' and knig=%1").arg(knig)).toLongLong();
    bob.toggleRead(cecId);
    EXPECT_EQ(unreadOf(QStringLiteral("CEC")), 1);

    // Toggling works both ways: the older message becomes read, which leaves 1 unread, and then
    // unread again, which gives 2. Hence the first deleteRead finds nothing to remove.
    bob.toggleRead(got[1].id);
    EXPECT_EQ(bob.unreadCount(), 1);
    bob.toggleRead(got[1].id);
    EXPECT_EQ(bob.unreadCount(), 2);
    EXPECT_EQ(bob.deleteRead(), 0);
    // Both calls return the number of rows they touched. Bob's two messages are marked and then
    // deleted, while Cec's stays unread.
    EXPECT_EQ(bob.markAllRead(), 2);
    EXPECT_EQ(bob.unreadCount(), 0);
    EXPECT_EQ(bob.deleteRead(), 2);
    EXPECT_TRUE(bob.received().isEmpty());
    EXPECT_EQ(unreadOf(QStringLiteral("CEC")), 1);

    // Sending to oneself lists the message among one's own.
    bob.prati_poraka(QStringLiteral("BOB"), QStringLiteral("белешка"), QStringLiteral("за мене"));
    EXPECT_EQ(bob.received().size(), 1);
    // The list holds the four operators made in SetUp, Bob himself among them.
    EXPECT_EQ(bob.operators().size(), 4);
}

TEST_F(NotifyTest, PollRunsEvery100Seconds)
{
    Notifications n(db(), s.source());
    NotePoller p(n);
    // The interval is in milliseconds. Constructing the poller only sets it; polling begins with
    // start().
    EXPECT_EQ(p.Timer4().interval(), 100000);
    EXPECT_FALSE(p.Timer4().isActive());
    p.start();
    EXPECT_TRUE(p.Timer4().isActive());
}

TEST_F(NotifyTest, LogInsertCutsTextsAndStoresTheCalendarYearBesideTheSessionYear)
{
    // 2 January 2025 while the session works in 2024.
    Dm7Shell dm7(db(), s.source(), [] { return QDateTime(QDate(2025, 1, 2), QTime(9, 15, 30)); });
    // These letters take two bytes each in UTF-8, so 60 letters are 120 bytes. The expected
    // left(45) shows that the limit counts characters, not bytes.
    const QString activity = QString(60, QChar(0x0436));   // 60 Cyrillic letters
    const QString description = QString(200, QLatin1Char('d'));
    dm7.Log_insert(activity, description);
    dm7.Log_insert(QStringLiteral("Vlez vo Import"), QString());

    // Ordering by the row id returns the two entries in the order they were logged.
    auto rs = db().query("select aktivnost,opis,god2,godina,client,knig,data,vreme,user_id,comp_id,comp_name,user_name "
                         "from log_file where knig=? order by idlog_file",
                         {knig});
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), activity.left(45));
    EXPECT_EQ(rs.text(1), description.left(120));
    // god2 follows the clock and godina the session, so they differ when an operator works in last
    // year's books in January.
    EXPECT_EQ(rs.value(2).toInt(), 2025);
    EXPECT_EQ(rs.value(3).toInt(), 2024);
    EXPECT_EQ(rs.value(4).toInt(), 1);
    EXPECT_EQ(rs.value(6).toDate(), QDate(2025, 1, 2));
    EXPECT_EQ(rs.value(7).toTime(), QTime(9, 15, 30));
    EXPECT_EQ(rs.text(8), "ANA");
    EXPECT_EQ(rs.text(9), "WS");
    EXPECT_EQ(rs.text(10), "pc");
    EXPECT_EQ(rs.text(11), "u");
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), "Vlez vo Import");
    EXPECT_EQ(rs.text(1), "");
}

TEST(LeftChars, NeverSplitsASurrogatePair)
{
    // The emoji takes two UTF-16 units, so the string is 5 units long with the pair at positions 2
    // and 3. A cut at 3 would fall inside the pair, and the result grows to 4 units to keep it
    // whole. A cut at 2 ends just before the pair, and 10 exceeds the length and returns
    // everything.
    const QString s = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("c");
    EXPECT_EQ(leftChars(s, 3), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(leftChars(s, 2), QStringLiteral("ab"));
    EXPECT_EQ(leftChars(s, 10), s);
}

} // namespace
