// Help-desk tickets on a stand-in help-desk database: numbering per year
// (also two workstations at once), the contact data of the last submitted
// ticket, the submit checks in order, the screenshot into the document
// store, the phases and the closed-ticket guard, the chat, the notices and
// the star hit test.

#include "books/helpdoc.h"
#include "helpdesk_fixture.h"
#include "shell/helpchat.h"

#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using shell::HelpDesk;

// Puts one HelpDesk for workstation ws1 on the fixture's connection. The desk is made after the
// connection opens and dropped before it closes, because it works through that connection.
class HelpDeskTest : public HelpDeskFixture {
protected:
    void SetUp() override
    {
        HelpDeskFixture::SetUp();
        desk = std::make_unique<HelpDesk>(*conn, workstationPlace(), helpSession());
    }
    void TearDown() override
    {
        desk.reset();
        HelpDeskFixture::TearDown();
    }
    // A draft filled so that it can be submitted.
    int filledDraft(const QString& screenfile = {})
    {
        // The operator's name already comes from the workstation's place, so only urgency, mobile
        // and problem have to be filled in below.
        const int id = desk->newTicket(now, QStringLiteral("Фактури:"), screenfile);
        auto t = *desk->ticket(id);
        t.itnost = 2;
        t.mobilen = QStringLiteral("070111222");
        t.vidproblem = QStringLiteral("Не печати");
        EXPECT_TRUE(desk->save(t));
        return id;
    }
    // Dereferences the result unchecked, so the ticket must exist; do not call it for a cancelled
    // or discarded one.
    int phase(int id) { return desk->ticket(id)->faza; }

    // A fixed time keeps the ticket year at 2026, whatever day the tests run.
    const QDateTime now{QDate(2026, 3, 14), QTime(10, 15)};
    std::unique_ptr<HelpDesk> desk;
};

TEST_F(HelpDeskTest, NumbersRunPerYearAndTheTicketCarriesTheSession)
{
    // The numbering year comes from the time passed in, not from the session, whose year is 2026
    // throughout. Two tickets on the last evening of 2025 get 1 and 2, and the next one, in 2026,
    // starts again at 1; a single running count would give it 3.
    const int a = desk->newTicket(QDateTime(QDate(2025, 12, 31), QTime(23, 0)), QStringLiteral("Налог:"), {});
    const int b = desk->newTicket(QDateTime(QDate(2025, 12, 31), QTime(23, 5)), {}, {});
    const int c = desk->newTicket(now, QStringLiteral("Фактури:"), QStringLiteral("/tmp/x.png"));
    EXPECT_EQ(desk->ticket(a)->tiket, 1);
    EXPECT_EQ(desk->ticket(b)->tiket, 2);
    const auto t = *desk->ticket(c);
    EXPECT_EQ(t.godina, 2026);
    EXPECT_EQ(t.tiket, 1);   // the first of a new year
    EXPECT_EQ(t.faza, 0);
    EXPECT_EQ(t.odknig, 1);
    EXPECT_EQ(t.zaclient, 7);
    // The year of the books, taken from the session; godina above is the year in which the ticket
    // was opened.
    EXPECT_EQ(t.zagodina, 2026);
    EXPECT_EQ(t.userId, QStringLiteral("op1"));
    EXPECT_EQ(t.compId, QStringLiteral("ws1"));
    EXPECT_EQ(t.datavreme, now);
    EXPECT_EQ(t.opisknig, QStringLiteral("Тест книговодство"));
    EXPECT_EQ(t.opisuser, QStringLiteral("Ана Петрова"));
    EXPECT_EQ(t.opisklient, QStringLiteral("Клиент ДОО"));
    EXPECT_EQ(t.vrateno, QStringLiteral("Фактури:"));
    EXPECT_EQ(t.screenfile, QStringLiteral("/tmp/x.png"));
}

TEST_F(HelpDeskTest, TwoWorkstationsCreatingAtOnceGetTwoNumbers)
{
    // The second workstation needs a connection of its own, since its open transaction has to
    // block the first one.
    auto other = std::make_unique<data::Connection>(helpDeskDb());
    other->open();
    HelpDesk second(*other, workstationPlace(QStringLiteral("ws2")), helpSession());
    // The other workstation has taken number 1 and not committed yet: this
    // one reads the same highest number, waits on the key and takes 2.
    other->begin();
    other->exec(QStringLiteral("insert into helpdesk1 (godina,tiket,odknig,comp_id) values (2026,1,1,'ws2')"));
    int mine = 0;
    // The creation can finish only after the other side commits. Called plainly on this thread, it
    // would wait for a commit that comes after it.
    commitOnceWaiting(*other, *conn, [&] { mine = desk->newTicket(now, {}, {}); });
    EXPECT_EQ(desk->ticket(mine)->tiket, 2);
    // Two distinct numbers show that both tickets are stored and neither took the place of the
    // other.
    EXPECT_EQ(conn->scalar(QStringLiteral("select count(distinct tiket) from helpdesk1 where godina=2026")).toInt(), 2);
}

TEST_F(HelpDeskTest, ContactDataComeFromTheNewestSubmittedTicket)
{
    const int first = filledDraft();
    // The picture handler may stay empty here because the draft names no screenshot file.
    ASSERT_EQ(desk->submit(first, {}), QString());
    // A draft with other data is not submitted: it does not count.
    const int draft = desk->newTicket(now.addSecs(60), {}, {});
    auto d = *desk->ticket(draft);
    d.mobilen = QStringLiteral("075999999");
    desk->save(d);
    // The contact data are filled in when a ticket is created, so it is enough to read the new one
    // back. The unsubmitted draft is newer than the first ticket, and taking the newest of all
    // would give 075999999.
    const auto next = *desk->ticket(desk->newTicket(now.addSecs(120), {}, {}));
    EXPECT_EQ(next.mobilen, QStringLiteral("070111222"));
    // Another workstation's tickets give nothing.
    HelpDesk elsewhere(*conn, workstationPlace(QStringLiteral("ws9")), helpSession());
    EXPECT_EQ(elsewhere.ticket(elsewhere.newTicket(now, {}, {}))->mobilen, QString());
}

TEST_F(HelpDeskTest, SubmitChecksInOrderThenRefusesASecondSubmit)
{
    const int id = desk->newTicket(now, {}, {});
    auto t = *desk->ticket(id);
    // The name is prefilled from the workstation's place; without clearing it the check for a
    // missing name would never be reached.
    t.opisuser.clear();
    desk->save(t);
    struct Step {
        std::function<void(shell::HelpTicket&)> fill;
        QString message;
    };
    // The steps build on each other, each adding one field to what the earlier ones saved. The
    // messages therefore come in the order urgency, name, mobile. The fourth step submits, and the
    // fifth changes nothing and is refused because the ticket is no longer a draft. The problem
    // field stays unfilled throughout, so it is not required.
    const Step steps[] = {
        {[](shell::HelpTicket&) {}, HelpDesk::noUrgencyText()},
        {[](shell::HelpTicket& x) { x.itnost = 4; }, HelpDesk::noNameText()},
        {[](shell::HelpTicket& x) { x.opisuser = QStringLiteral("Ана"); }, HelpDesk::noMobileText()},
        {[](shell::HelpTicket& x) { x.mobilen = QStringLiteral("070"); }, QString()},
        {[](shell::HelpTicket&) {}, HelpDesk::notDraftText()},
    };
    for (const Step& s : steps) {
        // Read afresh on each turn, so that the step is applied to the stored state.
        auto cur = *desk->ticket(id);
        s.fill(cur);
        desk->save(cur);
        EXPECT_EQ(desk->submit(id, {}), s.message);
    }
    EXPECT_EQ(phase(id), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("select mobilen from helpdesk1")).toString(), QStringLiteral("070"));
}

TEST_F(HelpDeskTest, ScreenshotGoesToTheStoreOnlyWhenItsFileExists)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("ScreenCapture 73 10_15_00.png"));
    QFile f(shot);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("PNG-bytes-of-the-window"));
    // Closed before submitting, so that the bytes are on disk when the file is read.
    f.close();
    data::Connection store(storeDb());
    store.open();
    // The fixture empties only the help-desk tables, so the store has to be cleared here.
    store.exec(QStringLiteral("delete from help_doc"));
    int calls = 0;
    // The desk hands the picture to this callback, and the callback does the storing. Counting the
    // calls shows whether a picture was handed over at all.
    auto toStore = [&](const shell::HelpPicture& p) {
        ++calls;
        books::storeHelpPicture(storeDb(), p, helpSession());
    };

    const int with = filledDraft(shot);
    // The folder exists but this file was never made. The ticket must still be submitted, with no
    // call to the store, so calls stays at 1 after two submits.
    const int gone = filledDraft(dir.filePath(QStringLiteral("deleted meanwhile.png")));
    EXPECT_EQ(desk->submit(with, toStore), QString());
    EXPECT_EQ(desk->submit(gone, toStore), QString());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(phase(gone), 1);   // submitted without a picture
    data::ResultSet rs = store.query(QStringLiteral("select knig, client, zagodina, godina, tiket, user_id, comp_id, "
                                                    "screenfile from help_doc"));
    // Exactly one row is expected: this read finds it and the later one finds no more.
    ASSERT_TRUE(rs.next());
    const auto t = *desk->ticket(with);
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_EQ(rs.value(1).toInt(), 7);
    EXPECT_EQ(rs.value(2).toInt(), 2026);
    EXPECT_EQ(rs.value(3).toInt(), t.godina);
    EXPECT_EQ(rs.value(4).toInt(), t.tiket);
    EXPECT_EQ(rs.text(5), QStringLiteral("op1"));
    EXPECT_EQ(rs.text(6), QStringLiteral("ws1"));
    EXPECT_EQ(rs.value(7).toByteArray(), QByteArray("PNG-bytes-of-the-window"));
    EXPECT_FALSE(rs.next());
    // A ticket's picture is stored once.
    shell::HelpPicture again;
    // Only year and number are filled in. They repeat those of the stored picture, and that is
    // enough for a refusal.
    again.godina = t.godina;
    again.tiket = t.tiket;
    EXPECT_FALSE(books::storeHelpPicture(storeDb(), again, helpSession()));
}

// Follows one ticket through the phases 0 draft, 1 submitted, 3 closed and 2 accepted, trying the
// forbidden moves on the way. A second ticket shows that a submitted one can still be cancelled.
TEST_F(HelpDeskTest, PhasesMoveOnlyAlongTheirWays)
{
    const int id = filledDraft();
    EXPECT_FALSE(desk->close(id));        // a draft is cancelled, not closed
    EXPECT_FALSE(desk->reactivate(id));
    ASSERT_EQ(desk->submit(id, {}), QString());
    EXPECT_TRUE(desk->close(id));
    EXPECT_EQ(phase(id), 3);
    EXPECT_FALSE(desk->cancel(id));       // a closed ticket stays
    EXPECT_TRUE(desk->reactivate(id));
    // Reactivating leads to phase 2 even though this ticket was closed straight from phase 1,
    // without an agent taking it.
    EXPECT_EQ(phase(id), 2);
    EXPECT_FALSE(desk->cancel(id));       // nor is an accepted one cancelled

    // Cancelling a submitted ticket deletes its chat first.
    const int other = filledDraft();
    ASSERT_EQ(desk->submit(other, {}), QString());
    ASSERT_TRUE(desk->post(other, QStringLiteral("Дали е примено?"), now));
    // Copied before the cancel, because the chat is looked up by year and number and the ticket
    // can no longer be read afterwards.
    const auto t = *desk->ticket(other);
    EXPECT_TRUE(desk->cancel(other));
    EXPECT_FALSE(desk->ticket(other).has_value());
    EXPECT_EQ(desk->chat(t.godina, t.tiket).size(), 0u);
}

TEST_F(HelpDeskTest, ClosedTicketRefusesEditsAndPostsUntilReactivated)
{
    const int id = filledDraft();
    ASSERT_EQ(desk->submit(id, {}), QString());
    accept(id);
    const auto t = *desk->ticket(id);
    agentPost(t.godina, t.tiket, QStringLiteral("Ве слушам"));
    // The agent's post is the only one so far, so the front element is the one to star.
    const int agentPostId = desk->chat(t.godina, t.tiket).front().id;
    ASSERT_TRUE(desk->close(id));

    // Read while the ticket is closed, and the same copy is saved again after the reactivation.
    auto edited = *desk->ticket(id);
    edited.vidproblem = QStringLiteral("друго");
    EXPECT_FALSE(desk->save(edited));
    EXPECT_FALSE(desk->post(id, QStringLiteral("уште нешто"), now));
    EXPECT_FALSE(desk->toggleStar(id, agentPostId));
    EXPECT_EQ(desk->ticket(id)->vidproblem, QStringLiteral("Не печати"));
    // Still only the agent's post: the refused text left no row behind.
    EXPECT_EQ(desk->chat(t.godina, t.tiket).size(), 1u);

    ASSERT_TRUE(desk->reactivate(id));
    // The copy still carries phase 3, yet the post after it succeeds, so saving must not write the
    // old phase back.
    EXPECT_TRUE(desk->save(edited));
    EXPECT_TRUE(desk->post(id, QStringLiteral("уште нешто"), now));
    EXPECT_TRUE(desk->toggleStar(id, agentPostId));
    EXPECT_EQ(desk->stars(t.godina, t.tiket, false).starred, 1);
}

TEST_F(HelpDeskTest, PostsCountForTheAgentAndDeleteOneRemovesTheLastOwn)
{
    const int id = filledDraft();
    ASSERT_EQ(desk->submit(id, {}), QString());
    accept(id);
    // Starts at 3 so that the reset to 0 by the workstation's own post can be seen.
    conn->exec("update helpdesk1 set nep2=3 where idhelpdesk1=?", {id});
    const auto t = *desk->ticket(id);
    EXPECT_FALSE(desk->post(id, QStringLiteral("   "), now));   // blank: nothing
    ASSERT_TRUE(desk->post(id, QStringLiteral("прв"), now));
    agentPost(t.godina, t.tiket, QStringLiteral("одговор"));
    ASSERT_TRUE(desk->post(id, QStringLiteral("втор"), now.addSecs(30)));
    const auto after = *desk->ticket(id);
    // Two own posts count 2; the blank one adds nothing.
    EXPECT_EQ(after.nep1, 2);
    EXPECT_EQ(after.nep2, 0);
    const auto posts = desk->chat(t.godina, t.tiket);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].userId, QStringLiteral("op1"));
    // An own post also carries the agent who took the ticket, here ag1 as set by accept.
    EXPECT_EQ(posts[0].operator1, QStringLiteral("ag1"));

    // Removes втор, the newest own post, and leaves the agent's answer between the two alone.
    EXPECT_TRUE(desk->removeLastOwnPost(id));
    QStringList left;
    for (const auto& p : desk->chat(t.godina, t.tiket))
        left << p.konverz;
    EXPECT_EQ(left, (QStringList{QStringLiteral("прв"), QStringLiteral("одговор")}));
    // The flag picks the side: true counts the workstation's posts, false the agent's. One of each
    // is left.
    EXPECT_EQ(desk->stars(t.godina, t.tiket, true).posts, 1);
    EXPECT_EQ(desk->stars(t.godina, t.tiket, false).posts, 1);
}

TEST_F(HelpDeskTest, EmptyDraftIsDiscardedAFilledOneKept)
{
    // The ticket already has the screen text, the operator's name and other prefilled data, yet it
    // counts as empty, so these fields must not keep a draft alive.
    const int empty = desk->newTicket(now, QStringLiteral("Главен екран:"), {});
    const int filled = filledDraft();
    EXPECT_TRUE(desk->discardIfEmpty(empty));
    EXPECT_FALSE(desk->discardIfEmpty(filled));
    EXPECT_FALSE(desk->ticket(empty).has_value());
    EXPECT_TRUE(desk->ticket(filled).has_value());
}

TEST(HelpNotice, SubjectCarriesPhaseAndTicket)
{
    struct Case {
        QString subject;
        bool notice;
        int faza;
        int tiket;
    };
    // A subject beginning with HELPDESK is a notice even when its numbers cannot be read; both are
    // then 0. Leading zeros are dropped, so 0000000042 gives 42. An ordinary subject gives no
    // notice.
    const Case cases[] = {
        {QStringLiteral("HELPDESK 2 15"), true, 2, 15},
        {QStringLiteral("HELPDESK 3 0000000042"), true, 3, 42},
        {QStringLiteral("HELPDESK x abc"), true, 0, 0},
        {QStringLiteral("HELPDESK"), true, 0, 0},
        {QStringLiteral("Платен аванс"), false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto n = shell::parseHelpNotice(c.subject);
        // A mismatch ends the test here, before the values of a wrongly found or missing notice
        // are compared.
        ASSERT_EQ(n.has_value(), c.notice) << c.subject.toStdString();
        if (n) {
            EXPECT_EQ(n->faza, c.faza) << c.subject.toStdString();
            EXPECT_EQ(n->tiket, c.tiket) << c.subject.toStdString();
        }
    }
}

// Taking a notice uses up those of its ticket. The first call returns ticket 7 with phase 2, from
// the oldest notice; the second returns 9; the third finds nothing, although ticket 7 also had a
// later notice with phase 3. What remains is the ordinary message and the notice of the other
// operator.
TEST(HelpNotice, TwoNoticesForTwoTicketsEachLeadToTheirTicket)
{
    data::Connection& main = db();
    // A plain TEST has no fixture to empty the tables, so the test does it itself.
    wipeTables(main);
    auto note = [&](const QString& subject, const QDateTime& when, const QString& user = QStringLiteral("op1")) {
        main.exec("insert into notification (knig,user_id,odkoj,vreme,subjekt,poraka) values (1,?,'',?,?,'')",
                  {user, when, subject});
    };
    const QDateTime t0(QDate(2026, 3, 14), QTime(9, 0));
    note(QStringLiteral("HELPDESK 2 7"), t0);
    note(QStringLiteral("HELPDESK 2 9"), t0.addSecs(60));
    note(QStringLiteral("HELPDESK 3 7"), t0.addSecs(120));
    note(QStringLiteral("Состанок"), t0.addSecs(180));
    note(QStringLiteral("HELPDESK 2 5"), t0, QStringLiteral("op2"));   // another operator's

    const auto first = shell::takeHelpNotice(main, helpSession());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->tiket, 7);
    EXPECT_EQ(first->faza, 2);
    const auto second = shell::takeHelpNotice(main, helpSession());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->tiket, 9);
    EXPECT_FALSE(shell::takeHelpNotice(main, helpSession()).has_value());
    // Sorting inside group_concat makes the text independent of the order of the rows.
    EXPECT_EQ(main.scalar(QStringLiteral("select group_concat(subjekt order by subjekt) from notification")).toString(),
              QStringLiteral("HELPDESK 2 5,Состанок"));
}

TEST(HelpChat, StarHitTest)
{
    // Each spot is a vertical position and a post id. By the cases below, a star is hit from 4
    // above its position to 24 below, and from 240 to 260 across, borders included. For 28 that is
    // 24 to 52, so 23 and 53 miss. The stars at 90 and 110 cover 86 to 114 and 106 to 134, so
    // height 114 lies in both and goes to post 12. A miss returns 0.
    const std::vector<shell::HelpStarSpot> stars{{28, 11}, {90, 12}, {110, 13}};
    struct Case {
        QPoint at;
        int post;
    };
    const Case cases[] = {
        {{250, 30}, 11},  {{240, 24}, 11},  {{260, 52}, 11},  {{239, 30}, 0},   {{261, 30}, 0},
        {{250, 23}, 0},   {{250, 53}, 0},   {{250, 100}, 12}, {{250, 114}, 12},  // overlapping: the first in order
        {{250, 120}, 13}, {{250, 400}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::helpStarAt(stars, c.at), c.post) << c.at.x() << "," << c.at.y();
}

} // namespace
} // namespace kovra::test
