/*
 * Drives the chart of accounts window Tf_konta, and the smaller Tf_konta120220, by typing,
 * clicking and calling handlers, then checks the stored rows with SQL. Most tests open the window
 * on an administrator session made in code and seed accounts beforehand. KontaGroupTest logs in
 * through Dm1Shell instead, because changing the chart group must also move the shell's session
 * record. Questions have to be scripted before the click that asks them.
 */
#include "ledger/masters/f_konta.h"
#include "ledger/masters/f_konta120220.h"
#include "ledger/masters/ledger_window_fixture.h"
#include "shell/dm1shell.h"

using namespace kovra;
using namespace kovra::ledger;
using namespace kovra::ledger::testing;

namespace {

// w stays null until open() is called, or logIn() in KontaGroupTest, which builds the window on
// the shell instead.
class KontaWindowTest : public LedgerWindowTest {
protected:
    void open(const data::Session& s = adminSession())
    {
        w = std::make_unique<Tf_konta>(db(), dm1);
        w->setSession(s);
        w->show();
    }
    // Accounts go into chart group "000", the group that the administrator session works with, so
    // the window lists them once it is opened.
    void addAccounts(std::initializer_list<const char*> kontos)
    {
        for (const char* k : kontos)
            scenario.chart("000", {{k, QStringLiteral("Сметка ") + QLatin1String(k)}});
    }
    // Reads the row being edited, posted or not, which lets a test see derived fields before they
    // are stored.
    QString current(const char* field) { return w->Qkonta.fieldByName(QString::fromLatin1(field))->asString(); }

    std::unique_ptr<Tf_konta> w;
};

TEST_F(KontaWindowTest, GridEditsFollowTheAccountRules)
{
    open();
    w->Qkonta.append();
    w->Qkonta.fieldByName("konto")->setAsString("2200");
    // Key and partner flag follow the number at once, the kinds on post.
    EXPECT_EQ(current("ckonto"), "1#000#2200");
    EXPECT_EQ(current("gk_kf"), "1");
    w->Qkonta.fieldByName("konto")->setAsString("4000");
    EXPECT_EQ(current("gk_kf"), "0");
    w->Qkonta.fieldByName("konto_ime")->setAsString("Трошоци");
    w->Qkonta.post();
    // The post cuts the parent codes from the number, so 4000 gives 400, 40 and 4. ckonto is the
    // chart key 1#000 plus the number, and zbirno is the name in plain Latin capitals.
    EXPECT_EQ(text("select concat(kn_kgr,'|',ckonto,'|',konto_vid,'|',sintetika,'|',podklasa,'|',klasa,'|',zbirno)"
                   " from konta"),
              "1#000|1#000#4000|A|400|40|4|TROSOCI");
}

TEST_F(KontaWindowTest, WithoutTheFinanceRightNothingChanges)
{
    addAccounts({"1200"});
    data::Session s = adminSession();
    // All rights are cleared and only r01 is given back, before the window opens. The refusals
    // must also be silent, so no message is expected at the end.
    s.rights = {};
    s.rights.set(QStringLiteral("r01"), true);
    open(s);
    w->Qkonta.edit();
    EXPECT_TRUE(w->Qkonta.lastOperationAborted());
    w->Button4Click();
    w->Edit4->setText("1300");
    w->Edit4Exit();
    w->Label8Click();
    EXPECT_EQ(count("select count(*) from konta"), 1);
    EXPECT_FALSE(w->CheckBox1->isEnabled());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(KontaWindowTest, NewAccountBoxAddsAndLocates)
{
    addAccounts({"1200", "4000"});
    open();
    w->Button4Click();
    EXPECT_TRUE(w->Edit4->isVisibleTo(w.get()));
    w->Edit4->setText("2200");
    w->Edit4Exit();
    EXPECT_EQ(current("konto"), "2200");
    EXPECT_EQ(w->Qkonta.recordCount(), 3);
    // An account already in the chart is not added twice.
    w->Button4Click();
    w->Edit4->setText("1200");
    // 1200 is already in the chart, so the count stays at the 3 reached with 2200.
    w->Edit4Exit();
    EXPECT_EQ(count("select count(*) from konta"), 3);
}

TEST_F(KontaWindowTest, NewAccountBoxTakesEnterAndEsc)
{
    addAccounts({"1200"});
    open();
    // Key presses and hasFocus() need an active window in Qt, so a plain show() would not be
    // enough for this test.
    test::showActive(w.get());
    // accounts is the running total after the case, not the number added: Esc leaves the one
    // seeded account, then Return makes 2 and Enter makes 3. Qt has separate key codes for Return
    // and the keypad's Enter, so both are tried.
    struct Case { const char* konto; Qt::Key key; int accounts; };
    for (const Case& c : {Case{"4000", Qt::Key_Escape, 1}, Case{"2200", Qt::Key_Return, 2},
                          Case{"7400", Qt::Key_Enter, 3}}) {
        test::click(w->Button4);
        ASSERT_TRUE(w->Edit4->hasFocus()) << c.konto;
        test::typeInto(w->Edit4, QLatin1String(c.konto));
        test::pressKey(w->Edit4, c.key);
        EXPECT_FALSE(w->Edit4->isVisible()) << c.konto;
        EXPECT_TRUE(w->DBGrid7->hasFocus()) << c.konto;
        EXPECT_EQ(count("select count(*) from konta"), c.accounts) << c.konto;
        if (c.key != Qt::Key_Escape)
            EXPECT_EQ(current("konto"), QLatin1String(c.konto));
    }
    // Esc hides the box, which also takes the focus from it. That loss of focus must not add the
    // discarded 4000 later on.
    EXPECT_EQ(count("select count(*) from konta where konto='4000'"), 0);
}

TEST_F(KontaWindowTest, SearchShowsTheHitListAndAPickLocatesTheChart)
{
    addAccounts({"120", "1200", "1201", "4000"});
    open();
    w->Edit3->setText("12");
    w->Edit3Exit();
    ASSERT_TRUE(w->DBGrid6->isVisibleTo(w.get()));
    // "12" matches the start of 120, 1200 and 1201 but not 4000, hence 3 hits.
    EXPECT_EQ(dm1.Qnajkon.recordCount(), 3);
    // The pick takes the row on which Qnajkon stands. It must move both the chart and DM1's
    // current account to 1201.
    dm1.Qnajkon.locate("konto", "1201");
    w->DBGrid6->pickCurrent();
    EXPECT_FALSE(w->DBGrid6->isVisibleTo(w.get()));
    EXPECT_EQ(current("konto"), "1201");
    EXPECT_EQ(dm1.currentKonto(), "1201");

    // An exact code of 4 digits needs no list.
    w->Edit3->setText("4000");
    w->Edit3Exit();
    EXPECT_EQ(current("konto"), "4000");
    EXPECT_FALSE(w->DBGrid6->isVisibleTo(w.get()));

    w->Edit3->setText("99");
    w->Edit3Exit();
    EXPECT_EQ(dialogs->messages(), QStringList{"Не постои избор"});
}

TEST_F(KontaWindowTest, FlagColumnsAndAnalyticFilter)
{
    addAccounts({"400", "4000", "40000"});
    open();
    w->CheckBox2->setChecked(true);
    w->CheckBox2Click();
    // The filter keeps 4000 and 40000 and drops the three-digit 400. Label8 then sets kzp on those
    // two, and 400 stays without it.
    EXPECT_EQ(w->Qkonta.recordCount(), 2);
    w->Label8Click();
    EXPECT_EQ(text("select group_concat(konto order by konto) from konta where kzp=1"), "4000,40000");
}

TEST_F(KontaWindowTest, ChartOperationsAskAndReport)
{
    addAccounts({"1200"});
    // A second chart group to copy from.
    data::Session other = adminSession();
    // Only the group differs from the administrator session, so 2200 is added to chart 001 and the
    // window's own chart still holds just 1200.
    other.grupak = QStringLiteral("001");
    ChartOfAccounts(db(), other).addNumber("2200");
    open();
    w->CheckBox1->setChecked(true);
    w->CheckBox1Click();
    EXPECT_TRUE(w->Panel1->isVisibleTo(w.get()));
    w->Edit1->setText("001");
    w->Button2Click();
    // The second click repeats the copy on purpose: 1200 and the copied 2200 make 2 accounts, so
    // nothing is added twice.
    w->Button2Click();
    EXPECT_EQ(w->Qkonta.recordCount(), 2);

    // Re-coding without a target says so and changes nothing.
    w->CheckBox3->setChecked(true);
    w->CheckBox3Click();
    w->Button5Click();
    // value(0) gives an empty string when there is no message, so a missing one fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(dialogs->messages().value(0), "Podatocite ne se celosni validni");

    // Deleting the chart asks first; No keeps it.
    dialogs->expectQuestion(ui::Answer::No);
    w->Button1Click();
    EXPECT_EQ(dialogs->questions().size(), 1);
    EXPECT_EQ(count("select count(*) from konta where kn_kgr='1#000'"), 2);
    dialogs->expectQuestion(ui::Answer::Yes, "1#000");
    w->Button1Click();
    EXPECT_EQ(count("select count(*) from konta where kn_kgr='1#000'"), 0);
    EXPECT_TRUE(w->Qkonta.isEmpty());
}

TEST_F(KontaWindowTest, ForeignLanguageEditsTranslatedNames)
{
    addAccounts({"1200"});
    data::Session s = adminSession();
    s.lng = 2;
    open(s);
    EXPECT_FALSE(w->DBGrid7->isVisibleTo(w.get()));
    EXPECT_TRUE(w->DBGrid1->isVisibleTo(w.get()));
    // Only the number and the text are typed. The post fills tenant, chart, language 2 and ckonto
    // from the session, and the row goes to konta_eng, not to konta.
    w->Qkonta_eng.append();
    w->Qkonta_eng.fieldByName("konto")->setAsString("1200");
    w->Qkonta_eng.fieldByName("konto_descr")->setAsString("Receivables");
    w->Qkonta_eng.post();
    EXPECT_EQ(text("select concat(knig,'|',kn_kgr,'|',lng,'|',ckonto,'|',konto_descr) from konta_eng"),
              "1|1#000|2|1#000#1200|Receivables");
}

// The year's chart group with DM1's session record: tenant 1, 2025, group
// "000", the client's suffix "N"; operators "adm" (f00, f01) and "fin" (f01).
class KontaGroupTest : public KontaWindowTest {
protected:
    // Each of the two charts has a single account, 1200 in "000" and 2200 in "001", so the current
    // account tells which chart the window shows.
    void SetUp() override
    {
        KontaWindowTest::SetUp();
        scenario.user("adm", "Админ", {"f00", "f01"})
            .user("fin", "Финансии", {"f01"})
            .chartGroup("000")
            .client(1, "Клиент ДООЕЛ", {{"grupaf", 1}, {"grkplus", "N"}})
            .chart("000", {{"1200", {}}})
            .chart("001", {{"2200", {}}});
        shell1 = std::make_unique<shell::Dm1Shell>();
    }
    // The window was built on *shell1, so it must go before the shell, and both before the base
    // drops the scripted dialogs.
    void TearDown() override
    {
        w.reset();
        shell1.reset();
        KontaWindowTest::TearDown();
    }
    // The workstation row is written first because openQcomp() reads it. The window gets the shell
    // and not db(), so that a group change can reach the shell's Qcomp record.
    void logIn(const QString& user)
    {
        scenario.workstation("WS1", {{"lng", 1}, {"grupaf", 1}, {"grupak", "000"}, {"grkplus", "N"},
                                     {"kn_kgr", "1#000N"}, {"user_id", user}});
        shell1->openQcomp(QStringLiteral("WS1"), QStringLiteral("1"));
        w = std::make_unique<Tf_konta>(*shell1, dm1);
        w->setSession(shell1->session());
        w->show();
        w->CheckBox1->setChecked(true);
        w->CheckBox1Click();
        w->Label2Click();
    }
    // Types the group into DBEdit1 and leaves it.
    void typeGroup(const QString& grupak)
    {
        // Uses real focus, typing and leaving, since it is leaving the box that applies the group.
        // Without selectAll() the new text would be added to the old group.
        test::focus(w->DBEdit1);
        w->DBEdit1->selectAll();
        test::typeInto(w->DBEdit1, grupak);
        test::leave(w->DBEdit1);
    }
    void sql(const char* statement) { db().exec(QString::fromUtf8(statement)); }
    QString comp(const char* field) { return shell1->Qcomp.fieldByName(QString::fromLatin1(field))->asString(); }

    std::unique_ptr<shell::Dm1Shell> shell1;
};

TEST_F(KontaGroupTest, ChangedGroupMovesTheSessionToItsChart)
{
    logIn("adm");
    EXPECT_EQ(w->DBEdit1->text(), "000");
    EXPECT_EQ(w->DBEdit2->text(), "N");
    EXPECT_EQ(current("konto"), "1200");
    typeGroup("001");
    // One change has to reach four places that must agree: the year's group row, the shell's
    // record, the window's session and the chart shown. The key is built from tenant, group and
    // suffix, giving 1#001N.
    EXPECT_EQ(text("select grupak from kngrupakon where knig=1 and godina=2025"), "001");
    EXPECT_EQ(comp("grupak"), "001");
    EXPECT_EQ(comp("kn_kgr"), "1#001N");
    EXPECT_EQ(w->session().kn_kgr(), "1#001N");
    EXPECT_EQ(w->Qkonta.recordCount(), 1);
    EXPECT_EQ(current("konto"), "2200");
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// A group change needs both rights, and no vouchers on the present group in
// the year; a refused change leaves the group and the chart as they were.
TEST_F(KontaGroupTest, RefusedChangeKeepsTheGroup)
{
    struct Case {
        const char* user;
        bool vouchers;
        QStringList messages;
    };
    // "fin" lacks f00 and is refused without a message. "adm" has both rights, so there the
    // voucher is the reason, and it is reported.
    const Case cases[] = {
        {"fin", false, {}},
        {"adm", true, {"Има книжења по стариот контен план во 2025 година, групата не може да се промени !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Both cases run on one database, so the workstation row and the voucher of the previous
        // pass are removed before the next login.
        sql("delete from comp");
        sql("delete from gkniga2");
        if (c.vouchers)
            sql("insert into gkniga2 (knig, godina, kcg, kcgpn, nalog, kn_kgr)"
                      " values (1, 2025, '1#1#2025', '1#1#2025#10#10-0001', '10-0001', '1#000N')");
        logIn(QString::fromLatin1(c.user));
        // Forgets what was shown during login, so the comparison covers only the messages caused
        // by typing the group.
        dialogs->clearShown();
        typeGroup("001");
        EXPECT_EQ(dialogs->messages(), c.messages);
        EXPECT_EQ(text("select grupak from kngrupakon where knig=1 and godina=2025"), "000");
        EXPECT_EQ(w->DBEdit1->text(), "000");
        EXPECT_EQ(comp("kn_kgr"), "1#000N");
        EXPECT_EQ(current("konto"), "1200");
    }
}

class PairsWindowTest : public LedgerWindowTest {};

TEST_F(PairsWindowTest, FillButtonFillsEmptyArchiveKinds)
{
    // A local window, so it is destroyed before TearDown drops the scripted dialogs.
    Tf_konta120220 w(db());
    w.setSession(adminSession());
    w.show();
    w.Qkonta120220.append();
    w.Qkonta120220.fieldByName("k120")->setAsString("1200");
    w.Qkonta120220.fieldByName("den")->setAsInteger(1);
    w.Qkonta120220.fieldByName("dev")->setAsInteger(1);
    // The new row is not posted by the test. The button has to store it with the tenant and fill
    // kod_doks1, while kod_doks2 stays empty.
    w.Button1Click();
    EXPECT_EQ(text("select concat(knig,'|',kod_doks1,'|',kod_doks2) from konta120220"), "1|0504-004|");
    EXPECT_EQ(w.Qkonta120220.fieldByName("kod_doks1")->asString(), "0504-004");

    // The session is replaced while the window is open and must count for the next edit. f01 alone
    // is not enough to change these rows.
    data::Session viewer = adminSession();
    viewer.rights = {};
    viewer.rights.set(QStringLiteral("f01"), true);
    w.setSession(viewer);
    w.Qkonta120220.edit();
    EXPECT_TRUE(w.Qkonta120220.lastOperationAborted());
}

TEST_F(PairsWindowTest, MainWindowEntryIsForAdministratorsOnly)
{
    // Without a logged-in administrator the window does not open.
    EXPECT_EQ(showF_konta120220(), nullptr);
    EXPECT_EQ(dialogs->messages(), QStringList{"Nemate administratorski prava"});
}

} // namespace
