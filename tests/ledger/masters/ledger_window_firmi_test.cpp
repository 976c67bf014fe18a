/*
 * Drives the partner window Tf_firmi through its widgets and handlers, then compares the result
 * with SQL on the firmi table, so window, register and database are tested together. Partners are
 * seeded before open(), and tests that mean to edit tick CheckBox1 first, because an unticked box
 * refuses the write. Questions are scripted: expectQuestion() has to come before the click that
 * raises the question. FirmiSessionTest swaps the ready-made administrator session for one that
 * Dm1Shell builds from stored workstation and user rows.
 */
#include "core/settings.h"
#include "ledger/masters/f_firmi.h"
#include "ledger/masters/ledger_window_fixture.h"
#include "shell/dm1shell.h"

using namespace kovra;
using namespace kovra::ledger;
using namespace kovra::ledger::testing;

namespace {

// The window is built by open() and not in SetUp, so a test can seed rows and choose a session
// first. Until then w is null.
class FirmiWindowTest : public LedgerWindowTest {
protected:
    // The session is set before show(), so the window first appears with the right operator. On a
    // repeated call the new window is built before the assignment destroys the old one, so both
    // exist for a moment.
    void open(const data::Session& s = adminSession())
    {
        w = std::make_unique<Tf_firmi>(db(), dm1);
        w->setSession(s);
        w->show();
    }
    // A partner through the register: number, name, place, tax number, rab.
    void addPartner(int firma, const QString& name, const QString& place = {}, const QString& edb = {}, int rab = 0)
    {
        // Omitted arguments are still passed on, as empty texts and rab 0. With rab 1 the partner
        // belongs to the employee view.
        scenario.partner(firma, name, {{"fir_mesto", place}, {"fir_edb", edb}, {"rab", rab}});
    }
    // Reads the window's own current row, whereas text() asks the server. The two may differ while
    // edits wait in the cache, and the answer depends on the last locate.
    QString field(const char* name) { return w->Qfirmi.fieldByName(QString::fromLatin1(name))->asString(); }

    std::unique_ptr<Tf_firmi> w;
};

TEST_F(FirmiWindowTest, NewPartnerIsNumberedAndEditsFollowTheSaveRule)
{
    open();
    w->CheckBox1->setChecked(true);
    w->Button2Click();                       // partners 0 and 1
    w->Button1Click();
    EXPECT_EQ(field("firma"), "2");
    w->Qfirmi.edit();
    w->Qfirmi.fieldByName("fir_ime")->setAsString("Алфа Трејд");
    w->Qfirmi.fieldByName("fir_mesto")->setAsString("Битола");
    w->Qfirmi.fieldByName("vidfakt")->setAsString("и");
    w->firmi_update();
    // The save derives these: cfirma is the group key 1#1 plus the partner number 2, zbirno joins
    // name and place in Latin capitals, and the Cyrillic vidfakt is stored as a Latin I.
    EXPECT_EQ(text("select concat(cfirma,'|',zbirno,'|',vidfakt) from firmi where firma=2"), "1#1#2|ALFA TREJD BITOLA|I");

    // Partner 0 never keeps a name.
    w->Qfirmi.locate("firma", 0);
    w->Qfirmi.edit();
    w->Qfirmi.fieldByName("fir_ime")->setAsString("Некој");
    w->firmi_update();
    EXPECT_EQ(text("select fir_ime from firmi where firma=0"), "");
}

// The session is an administrator's, so it is the unticked CheckBox1 alone that aborts the edit
// and keeps Button1 from adding a second partner.
TEST_F(FirmiWindowTest, WithoutTheGateNothingIsWritten)
{
    addPartner(1, "Алфа");
    open();
    w->Qfirmi.edit();
    EXPECT_TRUE(w->Qfirmi.lastOperationAborted());
    w->Button1Click();
    EXPECT_EQ(count("select count(*) from firmi"), 1);
}

// Posts collect in the cache and reach the server at every 26th, or at once
// when the operator leaves a box.
TEST_F(FirmiWindowTest, EditsReachTheServerEvery26thPostOrOnLeavingABox)
{
    addPartner(1, "Алфа");
    open();
    w->CheckBox1->setChecked(true);
    // Each call is one complete edit and post, so n is also the number of posts made so far and
    // the stored phone tells which post reached the server last.
    auto postPhone = [this](int n) {
        w->Qfirmi.edit();
        w->Qfirmi.fieldByName("fir_tel1")->setAsString(QString::number(n));
        w->Qfirmi.post();
    };
    for (int n = 1; n <= 25; ++n)
        postPhone(n);
    // 25 posts are still only in the cache, so the server has the empty phone. Post 26 sends the
    // batch and 27 starts a new one, which is why the server then stays at 26.
    EXPECT_EQ(text("select fir_tel1 from firmi where firma=1"), "");
    postPhone(26);
    EXPECT_EQ(text("select fir_tel1 from firmi where firma=1"), "26");
    postPhone(27);
    EXPECT_EQ(text("select fir_tel1 from firmi where firma=1"), "26");

    // Post 27 is still waiting here. Leaving the box has to write at once, without the count
    // reaching 26 again. selectAll() makes the typed number replace the old text instead of
    // joining it.
    ui::DBEdit* phone = w->edits.value("fir_tel1");
    test::focus(phone);
    phone->selectAll();
    test::typeInto(phone, "02 3111 222");
    test::leave(phone);
    EXPECT_EQ(text("select fir_tel1 from firmi where firma=1"), "02 3111 222");
}

TEST_F(FirmiWindowTest, CountryPickedByNameSetsCodeAndCountry)
{
    // Serbia is inserted before Albania, so the order checked below cannot come from the order of
    // insertion.
    db().exec(QStringLiteral("insert into drzavi (ime_mak, ime_eng, drz_sif) values ('Србија', 'Serbia', '688'),"
                             " ('Албанија', 'Albania', '008')"));
    addPartner(1, "Алфа");
    open();
    w->CheckBox1->setChecked(true);
    QComboBox* countries = w->DBLookupComboBox1;
    ASSERT_EQ(countries->count(), 2);
    EXPECT_EQ(countries->itemText(0), "Albania");
    EXPECT_EQ(countries->itemText(1), "Serbia");
    // Qt sends activated() only when a user picks an item, not when code sets the index, so the
    // test emits it. Index 1 is Serbia, the second item.
    emit countries->activated(1);
    EXPECT_EQ(text("select concat(drz_sif, '|', fir_zemja) from firmi where firma=1"), "688|Serbia");
    EXPECT_EQ(w->edits.value("drz_sif")->text(), "688");
}

// Four partners are seeded but the window opens with three, because 50001 has rab 1. The search
// covers both groups: "алфа" finds 1, 2 and 50001, whatever the case of the letters.
TEST_F(FirmiWindowTest, EmployeeViewAndSearchHits)
{
    addPartner(1, "Алфа Трејд", "Скопје");
    addPartner(2, "Алфа Маркет", "Битола");
    addPartner(50001, "Алфаров Петар", "Охрид", {}, 1);
    addPartner(3, "Бета");
    open();
    EXPECT_EQ(w->Qfirmi.recordCount(), 3);
    EXPECT_FALSE(w->DBGrid1->column(w->DBGrid1->columnOf("rsifra")).visible);

    // A number locates directly.
    w->Edit1->setText("3");
    w->Edit1Exit();
    EXPECT_EQ(field("firma"), "3");

    // Several hits: the list pops up; picking an employee switches the view.
    w->Edit1->setText("алфа");
    w->Edit1Exit();
    ASSERT_TRUE(w->DBGrid2->isVisibleTo(w.get()));
    EXPECT_EQ(dm1.Qnajfir.recordCount(), 3);
    // pickCurrent() takes the row on which Qnajfir stands, so the employee must be located first.
    // The pick then has to tick CheckBox2, since 50001 is not in the view that was open.
    ASSERT_TRUE(dm1.Qnajfir.locate("firma", 50001));
    w->DBGrid2->pickCurrent();
    EXPECT_FALSE(w->DBGrid2->isVisibleTo(w.get()));
    EXPECT_TRUE(w->CheckBox2->isChecked());
    EXPECT_EQ(field("firma"), "50001");
    EXPECT_EQ(dm1.currentFirma(), 50001);
    EXPECT_TRUE(w->DBGrid1->column(w->DBGrid1->columnOf("rsifra")).visible);
    EXPECT_FALSE(w->DBGrid1->column(w->DBGrid1->columnOf("vid")).visible);

    // The two failures have different messages: a text without hits reports an empty choice, and a
    // number without a partner reports that there is no such partner.
    w->Edit1->setText("гама");
    w->Edit1Exit();
    w->Edit1->setText("77");
    w->Edit1Exit();
    EXPECT_EQ(dialogs->messages(), (QStringList{"Не постои избор", "Ne postoi takva firma !"}));
}

TEST_F(FirmiWindowTest, DeleteAsksAndKeepsPartnersWithTurnover)
{
    addPartner(1, "Алфа");
    addPartner(2, "Бета");
    // This ledger row is the turnover that protects partner 1. The question is still asked and
    // answered Yes, and only then is the delete refused with a message.
    db().exec(QStringLiteral("insert into gkniga (knig, cfirma, firma) values (1, '1#1#1', 1)"));
    open();
    w->CheckBox1->setChecked(true);
    w->Qfirmi.locate("firma", 1);
    dialogs->expectQuestion(ui::Answer::Yes, "1 Алфа");
    w->Button3Click();
    EXPECT_EQ(dialogs->messages(), QStringList{"Фирмата има финансиски промет !"});
    w->Qfirmi.locate("firma", 2);
    dialogs->expectQuestion(ui::Answer::No);
    w->Button3Click();
    EXPECT_EQ(count("select count(*) from firmi"), 2);
    dialogs->expectQuestion(ui::Answer::Yes, "2 Бета");
    w->Button3Click();
    EXPECT_EQ(text("select group_concat(firma) from firmi"), "1");
    EXPECT_EQ(w->Qfirmi.recordCount(), 1);
}

TEST_F(FirmiWindowTest, DuplicateTaxNumberIsReportedAndCleared)
{
    addPartner(1, "Алфа", {}, "4030990123456");
    addPartner(2, "Бета");
    open();
    w->CheckBox1->setChecked(true);
    w->Qfirmi.locate("firma", 2);
    w->Qfirmi.edit();
    w->Qfirmi.fieldByName("fir_edb")->setAsString("4030990123456");
    // The handler is called while the row is still being edited. It names the partner that holds
    // the number and blanks the field of partner 2, both on the server and in the window's row.
    w->fir_edbExit();
    EXPECT_EQ(dialogs->messages(), QStringList{"Фирма со тој даночен број веке постои, 1 Алфа"});
    EXPECT_EQ(text("select fir_edb from firmi where firma=2"), "");
    EXPECT_EQ(field("fir_edb"), "");
}

TEST_F(FirmiWindowTest, TaxOfficePageOpensWithTheSearchKey)
{
    // The prefix is typed in Cyrillic letters, and the query below must carry it in Latin ones.
    addPartner(1, "Алфа", {}, "МК4030");
    open();
    w->Button7Click();
    // ASSERT stops the test here if nothing was opened, because first() may not be called on an
    // empty list.
    ASSERT_EQ(desktop->opened.size(), 1);
    EXPECT_EQ(desktop->opened.first().path(), "/mk/prebaruvanje_pravni_lica/prikazi");
    EXPECT_EQ(desktop->opened.first().query(), "edb=MK4030");
}

TEST_F(FirmiWindowTest, PartnerLayoutsShowTheCurrentPartner)
{
    addPartner(1, "Алфа Трејд ДООЕЛ", "Битола", "4002999111222");
    // Street and postcode are not among addPartner's arguments, so they go in through the
    // register, which has its own edit gate. idfirmi selects the existing row, and the name and
    // place left out of p are kept, as the envelope shows.
    PartnerRegister r(db(), adminSession());
    r.setEditGate(true);
    Partner p{{"idfirmi", r.partner(1)->value("idfirmi")}, {"fir_adresa", "ул. Широк Сокак 5"}, {"fir_post", "7000"}};
    r.save(p);
    data::Session s = adminSession();
    open(s);
    const QStringList envelope = w->preparePartnerLayout("frxRPLIK").pageText(0);
    // The client's name and place come first as sender, then the partner. Postcode and place share
    // one line, "7000 Битола".
    EXPECT_EQ(envelope, (QStringList{"Клиент ДООЕЛ", "Скопје", "Алфа Трејд ДООЕЛ", "ул. Широк Сокак 5", "7000 Битола"}));
    EXPECT_EQ(dm1.currentFirma(), 1);
    const QStringList a5 = w->preparePartnerLayout("frxRA5").pageText(0);
    EXPECT_TRUE(a5.contains("Број на фирмата: 1"));
    EXPECT_TRUE(a5.contains("4002999111222"));
    EXPECT_TRUE(a5.contains("7000 Битола"));
}

// The session as the program stands: DM1's session record and the operator's
// rights from `users`.
class FirmiSessionTest : public FirmiWindowTest {
protected:
    void SetUp() override
    {
        FirmiWindowTest::SetUp();
        scenario.user("adm", "Админ", {"f00", "f01"}).user("vid", "Гледач", {"r01", "r03"});
        shell1 = std::make_unique<shell::Dm1Shell>();
    }
    // The window goes first, then the shell, and only then the base, which drops the scripted
    // dialogs. Left to the destructors, window and shell would outlive those dialogs.
    void TearDown() override
    {
        w.reset();
        shell1.reset();
        FirmiWindowTest::TearDown();
    }
    // The workstation row must exist before openQcomp() reads it. The user has to be one seeded in
    // SetUp, since the rights come from there.
    data::Session loggedIn(const QString& user)
    {
        scenario.workstation("WS1", {{"lng", 1}, {"grupaf", 1}, {"grupak", "000"}, {"user_id", user}});
        shell1->openQcomp(QStringLiteral("WS1"), QStringLiteral("1"));
        return shell1->session();
    }

    std::unique_ptr<shell::Dm1Shell> shell1;
};

TEST_F(FirmiSessionTest, ViewOnlyOperatorNeverEditsPartners)
{
    addPartner(1, "Алфа");
    addPartner(2, "Бета");
    const data::Session s = loggedIn("vid");
    EXPECT_EQ(s.kn_fgr(), "1#1");
    EXPECT_TRUE(s.rights.has(QStringLiteral("r01")));
    EXPECT_TRUE(s.rights.has(QStringLiteral("r03")));
    EXPECT_FALSE(s.rights.has(QStringLiteral("f01")));
    open(s);
    // Ticking the gate leaves the operator's rights as the only reason for a refusal. No question
    // is scripted, because Button3 must stop before it asks.
    w->CheckBox1->setChecked(true);
    w->Qfirmi.edit();
    EXPECT_TRUE(w->Qfirmi.lastOperationAborted());
    w->Button1Click();
    w->Button2Click();
    w->Qfirmi.locate("firma", 2);
    w->Button3Click();
    w->Label22Click();
    w->Qfir_del.append();
    EXPECT_TRUE(w->Qfir_del.lastOperationAborted());
    EXPECT_FALSE(w->CheckBox4->isEnabled());
    EXPECT_EQ(text("select group_concat(concat(firma,':',fir_ime) order by firma) from firmi"), "1:Алфа,2:Бета");
    EXPECT_TRUE(dialogs->questions().isEmpty());
}

// The register and both partner datasets refuse every write of a session
// that may not write, whatever the operator's rights: the check is in the
// data layer, not in the window.
TEST_F(FirmiSessionTest, ViewOnlySessionOrBackupServerWritesNoPartners)
{
    addPartner(1, "Алфа");
    addPartner(2, "Бета");
    const data::Session admin = loggedIn("adm");
    // A callback, not a stored session, so dm1.Qfirmi sees the flags of the case now running
    // without being set up again.
    dm1.writeSession = [this] { return shell1->session(); };
    struct Case {
        const char* what;
        bool viewOnly;
        bool live;
        bool writes;
    };
    const Case cases[] = {
        {"live session", false, true, true},
        {"view-only session", true, true, false},
        {"backup server", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags must be set before session() is called below, because s is a copy that later
        // changes do not reach.
        shell1->samodagleda = c.viewOnly;
        shell1->liveServer = [&c] { return c.live; };
        const QString before = text("select group_concat(concat(firma,':',fir_ime,':',searchrate) order by firma) from firmi");
        const data::Session s = shell1->session();
        EXPECT_EQ(s.viewOnly, c.viewOnly);
        EXPECT_EQ(s.liveServer, c.live);
        EXPECT_TRUE(s.rights.has(QStringLiteral("f00")));

        open(s);
        w->CheckBox1->setChecked(true);
        w->Fir_Refr();
        w->Qfirmi.locate("firma", 2);
        w->Qfirmi.edit();
        EXPECT_EQ(w->Qfirmi.lastOperationAborted(), !c.writes);
        if (!w->Qfirmi.lastOperationAborted()) {
            w->Qfirmi.fieldByName("fir_ime")->setAsString(w->Qfirmi.fieldByName("fir_ime")->asString() + "+");
            w->firmi_update();
        }
        // Partner 1 is edited through DM1's dataset and partner 2 through the window, so each path
        // leaves its own "+" in the result.
        dm1.openQfirmi(admin.cfirma(1));
        dm1.Qfirmi.edit();
        EXPECT_EQ(dm1.Qfirmi.lastOperationAborted(), !c.writes);
        if (!dm1.Qfirmi.lastOperationAborted()) {
            dm1.Qfirmi.fieldByName("fir_ime")->setAsString(dm1.Qfirmi.fieldByName("fir_ime")->asString() + "+");
            dm1.Qfirmi.post();
        }
        PartnerRegister reg(db(), s);
        reg.setEditGate(true);
        EXPECT_EQ(reg.novaFirma().ok, c.writes);
        reg.raiseSearchRate(1);
        const QString after = text("select group_concat(concat(firma,':',fir_ime,':',searchrate) order by firma) from firmi");
        if (c.writes)
            EXPECT_NE(after, before);
        else
            EXPECT_EQ(after, before);
        // Removes the partner that novaFirma() added in the writing case, so each case starts with
        // partners 1 and 2 only.
        db().exec(QStringLiteral("delete from firmi where firma>2"));
    }
    // One "+" on each name and one raised search rate come from the live case alone. The two
    // refused cases added nothing.
    EXPECT_EQ(text("select group_concat(concat(firma,':',fir_ime,':',searchrate) order by firma) from firmi"),
              "1:Алфа+:1,2:Бета+:0");
}

TEST_F(FirmiSessionTest, MergeThroughTheWindowIsLogged)
{
    addPartner(3, "Алфа");
    addPartner(7, "Алфа (двојник)");
    db().exec(QStringLiteral("insert into gkniga (knig, cfirma, firma) values (1, '1#1#7', 7), (1, '1#1#7', 7)"));
    open(loggedIn("adm"));
    ASSERT_TRUE(w->CheckBox4->isEnabled());
    w->CheckBox4->setChecked(true);
    w->CheckBox4Click();
    EXPECT_TRUE(w->Panel2->isVisibleTo(w.get()));
    // The current row is the partner to be merged away and Edit2 holds the one that stays: both
    // ledger rows move from 7 to 3, and 7 leaves the list.
    w->Qfirmi.locate("firma", 7);
    w->Edit2->setText("3");
    dialogs->expectQuestion(ui::Answer::Yes, "7 во 3");
    w->Button4Click();
    EXPECT_EQ(text("select group_concat(distinct cfirma) from gkniga"), "1#1#3");
    EXPECT_EQ(field("firma"), "3");
    EXPECT_EQ(w->Qfirmi.recordCount(), 1);
    EXPECT_EQ(text("select aktivnost from log_file"), "Спојување на фирми 7 во 3");

    // A target that is not a partner changes nothing.
    w->Edit2->setText("###");
    // The merge left the window on partner 3, so 3 is now the source in the question. The target
    // is checked only after the Yes.
    dialogs->expectQuestion(ui::Answer::Yes, "3 во ###");
    w->Button4Click();
    EXPECT_EQ(dialogs->messages(), QStringList{"Podatocite ne se celosni validni"});
}

} // namespace
