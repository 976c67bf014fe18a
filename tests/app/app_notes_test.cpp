// The client activity notes in the program: the main window's "Notes"
// (shown with the ledger right) opens the notes window on the session's
// client, and the document store has put its two pictures there.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "shell/f_notes.h"
#include "shell/glaven0.h"
#include "shell/notes.h"
#include "support/program_run.h"
#include "support/testdb.h"

#include <QTest>

using namespace kovra;

namespace {

using NotesProgramTest = test::ProgramTest;

TEST_F(NotesProgramTest, NotesLabelOpensTheClientsActivities)
{
    test::wipeTables();
    const app::BootstrapResult first =
        app::bootstrapInstallation(test::db(), run().workDir(), QDate::currentDate().year());
    run().createForms();
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));

    QLabel* notesLabel = shell::Glaven0->Label15;
    ASSERT_TRUE(notesLabel->isVisible());
    ASSERT_FALSE(shell::f_notes->isVisible());
    QTest::mouseClick(notesLabel, Qt::LeftButton);
    ASSERT_TRUE(shell::f_notes->isVisible());
    EXPECT_TRUE(app::DM7->notes.Qnotes_act1.isActive());
    EXPECT_EQ(shell::f_notes->TreeView1->frameShape(), QFrame::NoFrame);
    // The document store's pictures.
    EXPECT_FALSE(shell::f_notes->Image1->isHidden());
    EXPECT_FALSE(shell::f_notes->Image2->isHidden());

    // The first client's tree, started with the initial activities.
    shell::f_notes->PageControl1->setCurrentIndex(1);
    shell::f_notes->Button2->click();
    EXPECT_EQ(test::db().scalar("select count(*) from notes_act", {}).toInt(), 13);
    EXPECT_EQ(shell::f_notes->TreeView1->topLevelItemCount(), 5);
    shell::f_notes->close();
    EXPECT_FALSE(app::DM7->notes.Qnotes_act1.isActive());
}

} // namespace
