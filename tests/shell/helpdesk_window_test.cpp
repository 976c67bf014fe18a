// The "HELP DESK" window headless on the stand-in help desk: a ticket
// opened for a problem, the buttons by phase, the empty draft gone on
// close, the chat drawn only once the ticket is accepted, the sound of a
// new agent post, a notice's ticket, and no server set up.

#include "helpdesk_fixture.h"
#include "shell/dm1shell.h"
#include "shell/f_helpdesk.h"
#include "shell/helpchat.h"
#include "support/ui_harness.h"

namespace kovra::test {
namespace {

using shell::HelpDesk;
using shell::Tf_helpdesk;

class HelpDeskWindowTest : public HelpDeskFixture {
protected:
    void SetUp() override
    {
        HelpDeskFixture::SetUp();
        ui = std::make_unique<UiScope>();
        ui->dialogs().recordMessages();
        dm = std::make_unique<shell::Dm1Shell>();
        dm->attach(db());
        form = std::make_unique<Tf_helpdesk>(*dm);
        form->connectionParams = [] { return helpDeskDb(); };
        form->place = [] { return workstationPlace(); };
        form->beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the form was built on a reference to *dm, so it has to go while
        // the shell still exists.
        form.reset();
        dm.reset();
        ui.reset();
        HelpDeskFixture::TearDown();
    }
    // Counts every row without a filter, so the expected numbers hold only while the table starts
    // empty for each test.
    int tickets() { return conn->scalar(QStringLiteral("select count(*) from helpdesk1")).toInt(); }
    // Field order is that of BitBtn2 to BitBtn5 in buttons(). The defaulted comparison lets one
    // EXPECT_EQ check the whole set, so a button wrongly left enabled also fails.
    struct Buttons {
        bool activate, close, reactivate, cancel;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttons() const
    {
        return {form->BitBtn2->isEnabled(), form->BitBtn3->isEnabled(), form->BitBtn4->isEnabled(),
                form->BitBtn5->isEnabled()};
    }

    std::unique_ptr<UiScope> ui;
    std::unique_ptr<shell::Dm1Shell> dm;
    std::unique_ptr<Tf_helpdesk> form;
    int beeps = 0;
};

TEST_F(HelpDeskWindowTest, ProblemOpensADraftThatClosingDeletesWhileEmpty)
{
    // Opening already inserts the row: one ticket exists in phase 0 before anything is typed
    // besides the given problem text, and that text alone still counts as empty when the window
    // closes.
    form->openForProblem(QStringLiteral("Излезни фактури:"), QString());
    ASSERT_EQ(tickets(), 1);
    EXPECT_EQ(form->currentPhase(), 0);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("Излезни фактури:"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("Ана Петрова"));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, true}));
    form->close();
    EXPECT_EQ(tickets(), 0);

    // Filled in, it stays.
    form->openForProblem(QStringLiteral("Излезни фактури:"), QString());
    form->Edit4->setText(QStringLiteral("Не се печати фактурата"));
    // setText() does not emit editingFinished, so it is emitted by hand, as leaving the field
    // would do.
    emit form->Edit4->editingFinished();
    form->close();
    EXPECT_EQ(tickets(), 1);
}

TEST_F(HelpDeskWindowTest, ButtonsFollowThePhaseAndSubmitShowsItsChecks)
{
    form->openForProblem(QStringLiteral("Налози:"), QString());
    // No urgency is chosen yet, so submitting stops with one message. The same click further down
    // passes once urgency and phone are filled in.
    form->BitBtn2Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{HelpDesk::noUrgencyText()});
    form->ComboBox1->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user.
    emit form->ComboBox1->activated(3);
    form->Edit2->setText(QStringLiteral("070123456"));
    emit form->Edit2->editingFinished();
    form->BitBtn2Click();
    EXPECT_EQ(form->currentPhase(), 1);
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
    // From here the phase goes 1, 3, 2: closing gives 3, where only reactivating is enabled, and
    // reactivating gives 2, not the earlier 1, so cancelling stays disabled.
    form->BitBtn3Click();
    EXPECT_EQ(form->currentPhase(), 3);
    EXPECT_EQ(buttons(), (Buttons{false, false, true, false}));
    EXPECT_FALSE(form->Edit5->isEnabled());
    form->BitBtn4Click();
    EXPECT_EQ(form->currentPhase(), 2);
    EXPECT_EQ(buttons(), (Buttons{false, true, false, false}));
}

TEST_F(HelpDeskWindowTest, ChatIsDrawnOnceAcceptedAndANewAgentPostSoundsOnce)
{
    form->openForProblem(QStringLiteral("Плати:"), QString());
    const int id = form->currentTicket();
    // Puts the ticket straight into phase 1 by SQL, without the window's submit checks. standOn()
    // then takes the phase and the ticket number tiket, not the row id.
    conn->exec("update helpdesk1 set itnost=1, mobilen='070', faza=1 where idhelpdesk1=?", {id});
    form->standOn(1, HelpDesk(*conn, workstationPlace(), helpSession()).ticket(id)->tiket);
    form->Edit5->setText(QStringLiteral("Дали е примено?"));
    form->Edit5Enter();
    EXPECT_TRUE(form->Edit5->text().isEmpty());
    EXPECT_EQ(form->findChild<shell::HelpChatCanvas*>()->postsDrawn(), 0);   // submitted: not drawn

    // Copied by value, because the HelpDesk and the result it returns are temporaries that end
    // with this statement.
    const auto t = *HelpDesk(*conn, workstationPlace(), helpSession()).ticket(id);
    accept(id);
    form->standOn(2, t.tiket);
    auto* chat = form->findChild<shell::HelpChatCanvas*>();
    // This one post is the question typed in phase 1: it was kept then, though the canvas drew 0.
    EXPECT_EQ(chat->postsDrawn(), 1);
    // The first tick sees only the user's own post and stays silent. Of the two ticks after the
    // agent's post, the second finds nothing new, so the count stays at 1.
    form->Timer1Timer();
    EXPECT_EQ(beeps, 0);
    agentPost(t.godina, t.tiket, QStringLiteral("Примено, ве повикувам."));
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(chat->postsDrawn(), 2);
    ASSERT_EQ(chat->stars().size(), 1u);
}

TEST_F(HelpDeskWindowTest, NoticeStandsOnItsTicketWithoutTheRefresh)
{
    HelpDesk desk(*conn, workstationPlace(), helpSession());
    // Both tickets share the same time and phase, so only the ticket number in the notice can lead
    // to b.
    const QDateTime now = QDateTime::currentDateTime();
    const int a = desk.newTicket(now, QStringLiteral("А:"), {});
    const int b = desk.newTicket(now, QStringLiteral("Б:"), {});
    conn->exec("update helpdesk1 set faza=2 where idhelpdesk1 in (?,?)", {a, b});
    form->openForNotice({2, desk.ticket(b)->tiket});
    EXPECT_EQ(form->currentTicket(), b);
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(HelpDeskWindowTest, WithoutAServerNothingIsTried)
{
    form->connectionParams = [] {
        data::ConnectionParams p;
        p.host.clear();
        return p;
    };
    form->openForProblem(QStringLiteral("Налози:"), QString());
    EXPECT_EQ(ui->dialogs().messages(), QStringList{Tf_helpdesk::notSetUpText()});
    EXPECT_EQ(tickets(), 0);
    // 0 is what currentTicket() gives when the window stands on no ticket.
    EXPECT_EQ(form->currentTicket(), 0);
}

} // namespace
} // namespace kovra::test
