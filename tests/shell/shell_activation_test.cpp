/*
 * Plays an operator's clicks on the main window and checks what reaches the session row, the
 * datasets that follow it and the database. The fixture seeds two clients with different options,
 * and a login runs the first activation, which picks a client. After that a test moves a list to a
 * row and calls the click handler, because the handlers act on the current row of their dataset.
 * Results are read from the session row in memory, or through a separate connection where the
 * stored state matters. Handlers that open a modal window need a timer queued beforehand to close
 * it.
 */
#include "shell_clients_fixture.h"

#include "core/text.h"
#include "shell/f_aktivni.h"
#include "shell/glaven_buttons.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "ui/dbcontrols.h"
#include "ui/dbctrlgrid.h"

using namespace kovra;
using namespace kovra::test;

namespace {

class ActivationTest : public ClientsTest {
protected:
    void SetUp() override
    {
        ClientsTest::SetUp();
        // Client 1 carries the options whose effect is checked and client 2 has none of them, so a
        // value left over from the previous client shows up after a switch.
        scenario.client(1, QStringLiteral("Биро Прво"), {{"grkplus", "K"}, {"f_grupi", 1}, {"fl12", 1}});
        scenario.client(2, QStringLiteral("Трговија Втора"));
        scenario.active(1, 2025, {{"grkplus2", "X"}});
        scenario.active(2, 2025);
        // Client 1 is the one client active in 2024, and no client is active in 2023. The year
        // tests rely on both.
        scenario.active(1, 2024);
    }

    // The login performs an activation itself: the workstation starts with client 0 and has client
    // 1 afterwards. A list passed here replaces the default right instead of adding to it.
    void login(std::initializer_list<const char*> columns = {"f01"})
    {
        glaven0->prepareClients(QStringLiteral("A"), rights(columns), QString(), 0);
    }

    void selectTile(int client)
    {
        // The click takes the list's current row, so the locate has to come first. A failed ASSERT
        // leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), client));
        glaven0->DBCtrlGrid1Click();
    }

    // Writes the voucher group straight into the session row, without going through an activation.
    void postGroup(int group, const QString& subgroup)
    {
        dm->Qcomp.edit();
        dm->Qcomp.fieldByName(QStringLiteral("grupa_kn"))->setAsInteger(group);
        dm->Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->setAsString(subgroup);
        dm->Qcomp.post();
    }

    // Counts through a connection of its own, so the rows must have been committed to be seen.
    qlonglong subgroups() { return newConnection()->scalar(QStringLiteral("SELECT COUNT(*) FROM gkniga3 WHERE knig=7")).toLongLong(); }
};

} // namespace

TEST_F(ActivationTest, FirstActivationMakesVoucherGroupsOnce)
{
    login();
    EXPECT_EQ(subgroups(), 10);
    // Each group n gets one subgroup numbered n times ten, as in 3:30, and group 0 gets the
    // two-digit 00.
    EXPECT_EQ(newConnection()
                  ->scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(grupa_kn,':',podgrupa_kn) ORDER BY grupa_kn) "
                                          "FROM gkniga3 WHERE knig=7"))
                  .toString(),
              QStringLiteral("0:00,1:10,2:20,3:30,4:40,5:50,6:60,7:70,8:80,9:90"));
    EXPECT_EQ(clients->Mkngr.recordCount(), 10);
    EXPECT_EQ(comp("grupa_kn"), 0);

    // Three more activations follow, one direct and two by switching to client 2 and back. The
    // count must stay at ten after all of them.
    glaven0->aktiviraj_1();
    selectTile(2);
    selectTile(1);
    EXPECT_EQ(subgroups(), 10);
    // A new workstation (empty group table in memory) finds them and makes none.
    clients->Mkngr.emptyTable();
    glaven0->aktiviraj_1();
    EXPECT_EQ(subgroups(), 10);
}

TEST_F(ActivationTest, NoLedgerRightMakesNoVoucherGroups)
{
    login({"f02"});
    EXPECT_EQ(subgroups(), 0);
}

TEST_F(ActivationTest, ClientSwitchReopensEveryRegisteredDatasetWithTheNewScope)
{
    // A second data module with a dataset of its own, scoped by the session.
    data::Query probe;
    // The bound client and key come back as columns, so the test reads exactly what the callback
    // supplied, while the count shows that the filter matches real rows.
    probe.setSql(QStringList{QStringLiteral("select count(*) as n, :client as c, :kcg as k from aktivni"),
                             QStringLiteral("where (knig=:knig) and (godina=:godina) and (client=:client)")});
    probe.setReadOnly(true);
    dm->activation.followDataset(&probe, [](data::Query& q, const data::Session& s) {
        q.setParam(QStringLiteral("knig"), s.knig);
        q.setParam(QStringLiteral("godina"), s.godina);
        q.setParam(QStringLiteral("client"), s.client);
        q.setParam(QStringLiteral("kcg"), s.kcg());
    });
    login();
    // No parameter is set here: the login's activation has already run the callback, and a plain
    // open finds client 1.
    probe.open();
    EXPECT_EQ(probe.fieldByName(QStringLiteral("c"))->asInteger(), 1);

    selectTile(2);
    // The test never reopens the probe itself, so the new values can come only from the switch.
    EXPECT_EQ(probe.fieldByName(QStringLiteral("c"))->asInteger(), 2);
    // The key is tenant, client and year joined by #, so tenant 7, client 2 and year 2025 give
    // 7#2#2025.
    EXPECT_EQ(probe.fieldByName(QStringLiteral("k"))->asString(), QStringLiteral("7#2#2025"));
    EXPECT_EQ(probe.fieldByName(QStringLiteral("n"))->asInteger(), 1);
    EXPECT_EQ(comp("client"), 2);
    EXPECT_EQ(compText("kcg"), QStringLiteral("7#2#2025"));
    EXPECT_EQ(compText("kn_fgr"), QStringLiteral("7#2"));
    EXPECT_EQ(clients->Qclients.fieldByName(QStringLiteral("client"))->asInteger(), 2);
    EXPECT_FALSE(glaven0->ap1);

    // The session record reaches the server when the session closes.
    glaven0->comp0();
    // The workstation row started with client 0 and activ 1. Closing the session must store the
    // chosen client 2 and clear activ, which gives 2/0.
    EXPECT_EQ(newConnection()->scalar(QStringLiteral("SELECT CONCAT(client,'/',activ) FROM comp WHERE comp_id='WS1'")).toString(),
              QStringLiteral("2/0"));
}

TEST_F(ActivationTest, ChartSuffixAndClientOptionsFollowTheClient)
{
    login();
    EXPECT_EQ(comp("client"), 1);
    // The suffix joins two sources in order: K from the client's row and X from its row for 2025.
    EXPECT_EQ(compText("grkplus"), QStringLiteral("KX"));
    EXPECT_TRUE(glaven0->ap1);
    selectTile(2);
    // Client 2 has no suffix in either row, so the text must become empty and not keep KX.
    EXPECT_EQ(compText("grkplus"), QString());
    // Clicking the current client's tile changes nothing but the search box.
    glaven0->Edit3->setText(QStringLiteral("TR"));
    selectTile(2);
    EXPECT_TRUE(glaven0->Edit3->text().isEmpty());
}

TEST_F(ActivationTest, ClientWithoutVoucherGroupsWorksInGroupZero)
{
    login();
    // Client 1 has f_grupi 1 and may work in group 3. The switch below must not carry that group
    // over to a client without groups.
    postGroup(3, QStringLiteral("30"));
    EXPECT_EQ(comp("grupa_kn"), 3);
    selectTile(2);   // f_grupi 0
    EXPECT_EQ(comp("grupa_kn"), 0);
    EXPECT_EQ(compText("podgrupa_kn"), QStringLiteral("00"));
}

TEST_F(ActivationTest, YearSwitchFollowsTheActiveClientsOfThatYear)
{
    login();
    selectTile(2);
    ASSERT_TRUE(dm->Qgod.locate(QStringLiteral("godina"), 2024));
    glaven0->DBGrid2CellClick();
    // Client 2 is not active in 2024: the first active client is taken.
    EXPECT_EQ(comp("godina"), 2024);
    EXPECT_EQ(comp("client"), 1);
    // The label's colours tell the two years apart: dark green for 2024, which has a client to
    // work in, and yellow with red text for 2023, which has none.
    EXPECT_EQ(glaven0->Lgodina->palette().color(QPalette::Window), QColor(Qt::darkGreen));

    ASSERT_TRUE(dm->Qgod.locate(QStringLiteral("godina"), 2023));
    glaven0->DBGrid2CellClick();
    // This login lacks f00, so the text refers the operator to the administrator and no window
    // opens.
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                            "Клиентите не се префрлени во оваа година, Администраторот треба да изврши пренос.")});
    EXPECT_EQ(glaven0->Lgodina->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(glaven0->Lgodina->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// A year made after the login (the installation run for a new year) shows
// when the year label opens the list, and can be picked.
TEST_F(ActivationTest, YearLabelListsAYearAddedSinceTheLogin)
{
    login();
    glaven0->DBText7Click();
    // Proves that 2026 is missing from the list as loaded, so finding it later shows that the
    // label click read the years again.
    ASSERT_FALSE(dm->Qgod.locate(QStringLiteral("godina"), 2026));
    // Both rows are needed: the year to appear in the list, and the active client for the switch
    // to have someone to pick.
    scenario.year(2026).active(1, 2026);
    glaven0->DBText7Click();
    ASSERT_TRUE(dm->Qgod.locate(QStringLiteral("godina"), 2026));
    glaven0->DBGrid2CellClick();
    EXPECT_EQ(comp("godina"), 2026);
    EXPECT_EQ(comp("client"), 1);
}

// An administrator who picks a year without active clients gets the
// active-clients window (modal; closed here once it shows), then the message.
TEST_F(ActivationTest, YearWithoutClientsOpensTheActiveClientsWindowForAnAdministrator)
{
    shell::Tf_aktivni active(*dm, *clients);
    login({"f00", "f01"});
    ASSERT_TRUE(dm->Qgod.locate(QStringLiteral("godina"), 2023));
    int shownWithKadesum = 0;
    // The click below blocks in the modal window's event loop, so the closing call must be queued
    // before it. Without it the test would hang. The value stays 0 if the timer never fires and
    // becomes -1 if it fires with the window hidden.
    QTimer::singleShot(0, &active, [&] {
        shownWithKadesum = active.isVisible() ? clients->kadesum : -1;
        active.close();
    });
    glaven0->DBGrid2CellClick();
    // While the window is shown kadesum is 2, the value that lets the active list be changed. It
    // must be back at 1 after closing.
    EXPECT_EQ(shownWithKadesum, 2);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                            "Клиентите не се префрлени во оваа година, Може да ги префрлите од претходната.")});
    // The chosen year is kept even though no client was brought over.
    EXPECT_EQ(comp("godina"), 2023);
    EXPECT_EQ(clients->kadesum, 1);
    EXPECT_FALSE(active.isVisible());
}

TEST_F(ActivationTest, TilesPopUpAddsAnExistingClientThroughTheActiveClientsWindow)
{
    shell::Tf_aktivni active(*dm, *clients);
    active.installMenuItems(*glaven0);
    QAction* add = nullptr;
    for (QAction* a : glaven0->menu_glaven->actions())
        if (a->objectName() == QLatin1String("DodajKlient1"))
            add = a;
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Додај постоечки клиент во тековна година"));

    login({"f01"});
    // No timer is queued here, because without f00 the command ends at the message and opens no
    // modal window.
    add->trigger();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Nemate administratorski prava")});
    EXPECT_FALSE(active.isVisible());

    // A second login on the same window replaces the rights, and the same menu item now goes
    // through.
    login({"f00", "f01"});
    bool shown = false;
    QTimer::singleShot(0, &active, [&] {
        shown = active.isVisible();
        active.close();
    });
    add->trigger();
    EXPECT_TRUE(shown);
    // The window's dates are today's (the session clock).
    EXPECT_EQ(active.MaskEdit1->text(), QStringLiteral("10/03/2025"));
}

// The pop-up's item goes with the window that added it.
TEST_F(ActivationTest, TilesPopUpLosesTheItemOfAClosedWindow)
{
    // The main window's own items stay.
    const auto own = glaven0->menu_glaven->actions().size();
    {
        // The inner block ends the window's life before the last count, so its destruction has to
        // take the item out of the menu.
        shell::Tf_aktivni active(*dm, *clients);
        active.installMenuItems(*glaven0);
        EXPECT_EQ(glaven0->menu_glaven->actions().size(), own + 1);
    }
    EXPECT_EQ(glaven0->menu_glaven->actions().size(), own);
}

TEST_F(ActivationTest, LanguageOneBecomesZeroWhenTheSessionCloses)
{
    login();
    scenario.language(1, QStringLiteral("Свој"), QStringLiteral("MK1"));
    // The list was opened by the fixture before language 1 existed, so it must be reopened for the
    // locate to find it.
    dm->Qlang.close();
    dm->Qlang.open();
    ASSERT_TRUE(dm->Qlang.locate(QStringLiteral("lng"), 2));
    glaven0->DBGrid3CellClick();
    EXPECT_EQ(comp("lng"), 2);
    ASSERT_TRUE(dm->Qlang.locate(QStringLiteral("lng"), 1));
    glaven0->DBGrid3CellClick();
    EXPECT_EQ(comp("lng"), 1);
    // Language 1 holds while the session runs and is stored as 0 on closing. The fixture's activ 1
    // and knig0 7 are cleared as well, hence 0/0/0.
    glaven0->close();
    EXPECT_EQ(newConnection()->scalar(QStringLiteral("SELECT CONCAT(lng,'/',activ,'/',knig0) FROM comp WHERE comp_id='WS1'")).toString(),
              QStringLiteral("0/0/0"));
}

TEST_F(ActivationTest, SearchNeverNarrowsBelowOneClientAndWidensAgain)
{
    login();
    ASSERT_EQ(clients->Qaktivni.recordCount(), 2);
    // The search works on converted text, so the Cyrillic letters are turned into their key form
    // first and then fed in one at a time, like key presses.
    for (QChar c : core::mb_en2(QStringLiteral("Трг")))
        glaven0->edit3key(c);
    EXPECT_EQ(clients->Qaktivni.recordCount(), 1);
    glaven0->edit3key(u'Q');   // list already one client: nothing more
    EXPECT_EQ(clients->Qaktivni.recordCount(), 1);
    glaven0->Edit3->setText(QStringLiteral("ZZZ"));
    // One call drops one character: ZZ matches neither client, yet it stays in the box.
    glaven0->Edit3Change();
    // "ZZZ" finds nothing: the last character is dropped again.
    EXPECT_EQ(glaven0->Edit3->text(), QStringLiteral("ZZ"));
    glaven0->Edit3->clear();
    glaven0->Edit3Change();
    EXPECT_EQ(clients->Qaktivni.recordCount(), 2);
}

TEST_F(ActivationTest, ModuleButtonMakesTheSelectedClientCurrentFirst)
{
    // The action reads the session row when it runs, so this records which client was current at
    // that moment. The start value -1 shows an action that never ran.
    int seenClient = -1;
    glaven0->addModule({QStringLiteral("B_finansii"), [&] { seenClient = comp("client"); }, true});
    login();
    QPushButton* b = glaven0->moduleButton(QStringLiteral("B_finansii"));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isHidden());
    // A module that is not built has no button.
    EXPECT_EQ(glaven0->moduleButton(QStringLiteral("b_lon")), nullptr);
    // Moves only the list's row and does not click the tile, so the session still holds client 1
    // when the button is pressed.
    ASSERT_TRUE(clients->Qaktivni.locate(QStringLiteral("client"), 2));
    b->click();
    EXPECT_EQ(seenClient, 2);
}

TEST_F(ActivationTest, ActivationStepsRunAfterTheDatasetsReopen)
{
    QList<bool> runs;
    dm->activation.onActivation([&](const data::Session&, bool pipi) { runs << pipi; });
    login();
    selectTile(2);
    // The flag is true for the activation made by the login and false for the one made by a tile,
    // with one run for each.
    EXPECT_EQ(runs, (QList<bool>{true, false}));
    EXPECT_EQ(glaven0->StatusBar1->currentMessage(), QStringLiteral("Може да изберете активност."));
}

// The main window as an operator sees it after login: a Cyrillic client
// list in tiles, the session line and the module buttons. With
// KOVRA_SHOT=file.png (under a real or virtual display) the window is saved.
TEST_F(ActivationTest, MainWindowShowsTheSessionAndTheTiles)
{
    const QStringList names{QStringLiteral("Бетон Градба ДООЕЛ"), QStringLiteral("Жито Лук АД"),
                            QStringLiteral("Шарпланинец ДОО"), QStringLiteral("Ѓорѓи Ќосев ТП"),
                            QStringLiteral("Охридска Бисер ДОО"), QStringLiteral("Млекара Битола"),
                            QStringLiteral("Струмица Транс ДООЕЛ"), QStringLiteral("Вардар Пекара"),
                            QStringLiteral("Кичево Дрво ДОО"), QStringLiteral("Ѕвезда Маркет")};
    // Numbering goes on after the fixture's clients 1 and 2, so ten names end at 12 and the list
    // holds twelve tiles.
    int n = 3;
    for (const QString& name : names) {
        scenario.client(n, name);
        scenario.active(n, 2025);
        ++n;
    }
    // The tenant's dataset is opened by hand, since the label checked below shows the tenant's
    // name.
    dm->Qknig.setParam(QStringLiteral("knig"), 7);
    dm->Qknig.open();
    glaven0->addModule({QStringLiteral("B_finansii"), [] {}, true});
    login({"f01", "r03", "f07"});
    glaven0->resize(1200, 700);
    glaven0->show();
    // Lets the pending layout and paint events run before the labels are read and the window is
    // grabbed.
    QApplication::processEvents();
    EXPECT_EQ(clients->Qaktivni.recordCount(), 12);
    EXPECT_EQ(glaven0->DBText1->text(), QStringLiteral("Биро Прво"));
    EXPECT_EQ(glaven0->DBText6->text(), QStringLiteral("Сметководствено биро Ковра"));
    // Cells count from zero, so index 2 is the third tile: client 3, which has the first name of
    // the list.
    EXPECT_EQ(glaven0->DBCtrlGrid1->cellLines(2), (QStringList{QStringLiteral("3"), names[0]}));
    EXPECT_FALSE(glaven0->moduleButton(QStringLiteral("B_finansii"))->isHidden());
    if (const QString shot = qEnvironmentVariable("KOVRA_SHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(glaven0->grab().save(shot));
    }
}
