// The annual-accounts window headless: "Прв рефреш" refused without a form
// set, then the grids of a 450 client, the ">0" switch, the trial-balance
// filter and the grid copy.

#include "statutory_fixture.h"

#include "statutory/f_xml.h"
#include "support/ui_harness.h"

#include "core/settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kovra;
using test::db;

namespace {

// Drives the annual-accounts form with simulated clicks and checks both the widgets and the rows
// stored in the test database. SetUp prepares the client, opens its dataset and only then builds
// the form on the fixture's modules. Button1 comes first in both tests, since its refresh fills
// xml01 and enables the tabs that the later steps use. Dialogs, clipboard text and opened files
// are read back through the UiScope.
class XmlWindowTest : public test::StatutoryTestBase {
protected:
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        clients.Qclients.open();
        ui = std::make_unique<test::UiScope>();
        form = std::make_unique<statutory::Tf_xml>(dm, shell, clients);
        test::showActive(form.get());
    }
    // Takes things down in the reverse of SetUp: the form goes first, while the UiScope it was
    // shown under still exists.
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }

    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<statutory::Tf_xml> form;
};

TEST_F(XmlWindowTest, FirstRefreshOpensTheTabsAndTheGridsFollowTheirRules)
{
    EXPECT_FALSE(form->PageControl1->isEnabled());
    db().exec(data::Sql("update clients set obrazec='' where knig=? and client=?", {Knig, Client}));
    // The expectation is registered before the click, because the message is raised while the
    // click is handled.
    ui->dialogs().expectMessage(QStringLiteral("Задолжително внесети тип на образец 450,550"));
    test::click(form->Button1);
    EXPECT_FALSE(form->PageControl1->isEnabled());
    EXPECT_EQ(count("select count(*) from xml01"), 0);

    db().exec(data::Sql("update clients set obrazec='450' where knig=? and client=?", {Knig, Client}));
    test::click(form->Button1);
    ASSERT_TRUE(form->PageControl1->isEnabled());
    EXPECT_EQ(form->PageControl1->currentIndex(), 1);
    const QStringList rows = test::gridRows(form->DBGrid1);
    // A fatal check, since rows[0] is read next and would be out of range on an empty grid.
    ASSERT_EQ(rows.size(), 7);
    // Cells are joined by a bar; the empty one between 201 and 1.300 is the исп column.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("37|Позиција 201|201||1.300|"))) << qPrintable(rows[0]);
    EXPECT_EQ(test::gridRows(form->DBGrid3).size(), 7);

    // ">0" flips nnula and saves it; the formula column is selected next.
    test::clickCell(form->DBGrid1, 0, 5);
    EXPECT_EQ(count("select nnula from xml01 where aop=201"), 1);
    EXPECT_EQ(form->DBGrid1->selectedColumn(), 6);
    // The second click on the same cell takes nnula from 1 back to 0, which shows that the cell
    // toggles.
    test::clickCell(form->DBGrid1, 0, 5);
    EXPECT_EQ(count("select nnula from xml01 where aop=201"), 0);

    // A level-1 row filters the trial balance to the accounts it names.
    test::clickCell(form->DBGrid1, 0, 1);
    EXPECT_EQ(test::gridRows(form->DBGrid2).size(), 1);
    EXPECT_TRUE(test::gridRows(form->DBGrid2).first().startsWith(QStringLiteral("120|")));
    // The title click lifts the filter, so the grid has more than one row again.
    form->DBGrid2TitleClick();
    EXPECT_GT(test::gridRows(form->DBGrid2).size(), 1);

    // Shift copies the grid.
    test::clickCell(form->DBGrid1, 0, 1, Qt::ShiftModifier);
    // Each heading is followed by a tab, the last one too, and a carriage return ends the line.
    EXPECT_TRUE(ui->effects().clipboard.startsWith(QStringLiteral("Вид\tПозиција\tАОП\tисп\tТековна\t>0\tФормула\t\r")));

    // The search box moves to the first row whose code begins with the text.
    form->Edit2->setText(QStringLiteral("25"));
    EXPECT_EQ(data::F(dm.Qxml01, "caop")->asString(), QStringLiteral("250"));

    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        db().exec(QStringLiteral("insert into xml_drustva (obrazec, opis) values (450, 'Трговско друштво (450)')"));
        form->reopenCompanyKinds();
        form->DBGrid2TitleClick();
        form->resize(1366, 740);
        // Lets pending layout and paint events run after the resize, before the form is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_xml.png")));
    }
}


TEST_F(XmlWindowTest, FinalVerificationAndTheRegistryFileFromTheWindow)
{
    QTemporaryDir root;
    // Settings is a singleton that outlives this test, so the folder set here is emptied again at
    // the end, when root and its directory go away.
    core::Settings::instance().setValue(QStringLiteral("folders.statutory"), root.path());
    test::click(form->Button1);
    test::click(form->Button3);
    EXPECT_EQ(count("select tekovna3 from xml02 where aop=250 and isp=''"), 1800);

    // The verification shows both lists; pressed again it hides them.
    test::click(form->Button5);
    EXPECT_TRUE(form->Memo2->isVisible());
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("    No  2901")));
    EXPECT_TRUE(form->Memo2->toPlainText().contains(QStringLiteral("Има тестови кои НЕ поминуваат !")));
    test::click(form->Button5);
    EXPECT_FALSE(form->Memo1->isVisible());
    EXPECT_FALSE(form->Memo2->isVisible());

    if (qEnvironmentVariableIsSet("KOVRA_SHOT_DIR")) {
        db().exec(QStringLiteral("insert into xml_test (godina, obrazec, pravilo, opis, uslov1, togas) values"
                                 " (2025, 450, 1001, 'АОП 250 е збир од 201 и 223', '250=201+223', ''),"
                                 " (2025, 450, 1002, 'Ако има приходи, има и резултат', '201>0', '250>0')"));
        form->CheckBox4->setChecked(false);
        form->PageControl1->setCurrentIndex(2);
        test::click(form->Button5);
        form->resize(1366, 740);
        QApplication::processEvents();
        EXPECT_TRUE(form->grab().save(qEnvironmentVariable("KOVRA_SHOT_DIR") + QStringLiteral("/f_xml_verification.png")));
        // Hides the lists again, so that a visible Memo1 below comes from the Image1 click.
        test::click(form->Button5);
    }

    test::click(form->Image1);
    EXPECT_TRUE(form->Memo1->isVisible());
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("<Operation ID=\"450\"")));
    const QStringList shown = ui->desktop().shown;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("/450.xml")));
    // The path handed to the desktop must also be a real file on disk.
    EXPECT_TRUE(QFileInfo::exists(shown[0]));
    core::Settings::instance().setValue(QStringLiteral("folders.statutory"), QString());
}

} // namespace
