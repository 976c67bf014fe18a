// The statement folder and the take-over of today's downloads: which files
// are today's, names that would leave the folder, the window's commands
// with their questions and messages.

#include "money_fixture.h"

#include "core/settings.h"
#include "ledger/dm1_ledger.h"
#include "money/f_izvodi.h"
#include "money/f_izvsodrzina.h"
#include "money/statement_folder.h"
#include "shell/dm1shell.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using money::StatementFolder;

namespace {

// Creates a file that looks downloaded on the given day. A failed ASSERT leaves just this helper,
// not the calling test, although the test is still marked as failed.
void write(const QString& path, const QByteArray& bytes = "x", QDate day = QDate::currentDate())
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (day != QDate::currentDate()) {
        // The time is set after the content is written and closed, since a later write would renew
        // it. ReadWrite opens the file without emptying it, and setFileTime needs it open.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
    }
}

TEST(StatementFolder, TodaysStatementFilesInPatternOrderAndPlainNamesOnly)
{
    QTemporaryDir downloads;
    const QDate yesterday = QDate::currentDate().addDays(-1);
    for (const char* name : {"b.txt", "a.dat", "c.xlsx", "d.300", "e.pdf", "Izvod1.XLS"})
        write(downloads.filePath(QString::fromLatin1(name)));
    write(downloads.filePath(QStringLiteral("old.txt")), "x", yesterday);
    // The order follows the file patterns before the names, so a.dat comes last. Izvod1.XLS shows
    // that the case of the extension does not matter, and e.pdf is not a statement type.
    EXPECT_EQ(StatementFolder::filesOfDay(downloads.path(), QDate::currentDate()),
              (QStringList{"d.300", "b.txt", "c.xlsx", "Izvod1.XLS", "a.dat"}));
    EXPECT_EQ(StatementFolder::filesOfDay(downloads.path(), yesterday), QStringList{"old.txt"});

    QTemporaryDir root;
    // Neither level exists yet, so ensure() has to create the whole path.
    const QString inside = QDir(root.path()).filePath(QStringLiteral("import/izvodi"));
    const StatementFolder folder(inside);
    ASSERT_TRUE(folder.ensure());
    // Lies exactly where "../../outside.txt" leads from the statement folder, so a remove that
    // followed the path would delete it.
    write(root.filePath(QStringLiteral("outside.txt")));
    // The result lists the names that were not copied. A bad name does not stop the rest: b.txt
    // arrives all the same.
    EXPECT_EQ(folder.copyFrom(downloads.path(), {"b.txt", "../b.txt", "missing.txt"}), (QStringList{"../b.txt", "missing.txt"}));
    EXPECT_EQ(folder.files(), QStringList{"b.txt"});
    for (const char* name : {"../../outside.txt", "..", ""})
        EXPECT_FALSE(folder.remove(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("outside.txt"))));
    // A subfolder stays when the folder is emptied, and is named.
    QDir(inside).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(folder.clear(), QStringList{});
    EXPECT_TRUE(folder.files().isEmpty());
    EXPECT_TRUE(QDir(inside).exists(QStringLiteral("sub")));
    // Text in the Cyrillic code page shows decoded.
    write(QDir(inside).filePath(QStringLiteral("t.txt")), QByteArray("\xc8\xe7\xe2\xee\xe4"));
    EXPECT_EQ(folder.text(QStringLiteral("t.txt")), QStringLiteral("Извод"));
}

// Fixture for the statement window with two temporary folders, one playing the downloads and one
// holding the statement folder. User and workstation are seeded and opened in the shell before the
// window is built.
class TakeOver : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        test::Scenario(test::db(), session())
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f05", "f01"})
            .workstation(QStringLiteral("MONEYWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                     {"grupaf", 1}, {"grupak", "1"}, {"user_id", "op1"}});
        shell.openQcomp(QStringLiteral("MONEYWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // The settings object is shared by the whole process and outlives this temporary folder,
        // so TearDown clears the entry again.
        core::Settings::instance().setValue(QStringLiteral("folders.downloads"), downloads.path());
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_izvodi>(test::db(), shell, ledger);
        // Set before otvori(). The folder itself is not created here; the tests do that through
        // ensure() or the window's own command.
        form->folder = QDir(statements.path()).filePath(QStringLiteral("izvodi"));
        form->otvori();
        // The tests check Panel3 with isVisible, which needs the window on screen.
        test::showActive(form.get());
    }
    void TearDown() override
    {
        form.reset();
        ui.reset();
        core::Settings::instance().setValue(QStringLiteral("folders.downloads"), QString());
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& s : ui->dialogs().shown())
            out << s.text;
        return out;
    }

    QTemporaryDir downloads;
    QTemporaryDir statements;
    // Shell, ledger and window build on one another in this order and are destroyed in reverse.
    shell::Dm1Shell shell;
    ledger::Dm1Ledger ledger{shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_izvodi> form;
};

TEST_F(TakeOver, NothingDownloadedTodaySaysSoAndHidesThePanel)
{
    // Yesterday's file makes sure that the date decides and not merely an empty download folder.
    write(downloads.filePath(QStringLiteral("TTK_1.txt")), "x", QDate::currentDate().addDays(-1));
    test::click(form->Button7);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Нема фајлови за импорт симнати денес.")});
    EXPECT_FALSE(form->Panel3->isVisible());
}

TEST_F(TakeOver, CarryOutAsksBeforeEmptyingTheFolderAndCopiesTheSelectedFiles)
{
    const StatementFolder folder(form->folder);
    ASSERT_TRUE(folder.ensure());
    write(QDir(form->folder).filePath(QStringLiteral("stari.txt")));
    write(downloads.filePath(QStringLiteral("TTK_1.txt")));
    write(downloads.filePath(QStringLiteral("TTK_2.txt")));
    test::click(form->Button7);
    ASSERT_TRUE(form->Panel3->isVisible());
    // Today's files come up already selected, so taking over all of them needs no further click.
    EXPECT_EQ(form->ListBox1->selectedItems().size(), 2);

    // Nothing selected: nothing changes, nothing asked.
    form->ListBox1->clearSelection();
    test::click(form->Button8);
    EXPECT_EQ(folder.files(), QStringList{"stari.txt"});

    // Said no: the folder stays as it is.
    form->ListBox1->item(1)->setSelected(true);
    // The answer is queued before the click that asks; the text is a part of the question that
    // must appear.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("ќе се избришат"));
    test::click(form->Button8);
    EXPECT_EQ(folder.files(), QStringList{"stari.txt"});

    ui->dialogs().expectQuestion(ui::Answer::Yes, QStringLiteral("ќе се избришат"));
    test::click(form->Button8);
    // After a yes the old stari.txt is gone and the one selected file is in its place.
    EXPECT_EQ(folder.files(), QStringList{"TTK_2.txt"});
    EXPECT_FALSE(form->Panel3->isVisible());
    EXPECT_TRUE(form->CheckBox2->isChecked());
    EXPECT_FALSE(form->CheckBox4->isChecked());   // the import ran
}

TEST_F(TakeOver, TheFolderWindowCreatesTheFolderAndDeletesAfterAsking)
{
    money::Tf_izvsodrzina window;
    // The command reaches the folder window through this global pointer. It is set to the local
    // window for the click and cleared right after, so that it does not point to a destroyed
    // object once the test ends.
    money::f_izvsodrzina = &window;
    test::click(form->Button2);
    money::f_izvsodrzina = nullptr;
    // SetUp left the folder uncreated, so it is the command that made it.
    EXPECT_TRUE(QDir(form->folder).exists());
    EXPECT_EQ(window.folder().path(), form->folder);
    for (const char* name : {"a.txt", "b.txt"})
        write(QDir(form->folder).filePath(QString::fromLatin1(name)));
    // The files were written behind the window's back, so the list has to be read again.
    window.readFolder();
    ASSERT_EQ(window.FLB1->count(), 2);
    window.FLB1->setCurrentRow(0);
    window.FLB1Click();
    // "x" is the default content of write().
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("x"));
    // BitBtn2 deletes the current file, a.txt, with no question queued for it. BitBtn1 empties the
    // folder and does ask: a no keeps b.txt, a yes removes it.
    test::click(window.BitBtn2);
    EXPECT_EQ(window.folder().files(), QStringList{"b.txt"});
    ui->dialogs().expectQuestion(ui::Answer::No);
    test::click(window.BitBtn1);
    EXPECT_EQ(window.folder().files(), QStringList{"b.txt"});
    ui->dialogs().expectQuestion(ui::Answer::Yes);
    test::click(window.BitBtn1);
    EXPECT_TRUE(window.folder().files().isEmpty());
    // The list has to follow the deletion by itself; readFolder() is not called again here.
    EXPECT_EQ(window.FLB1->count(), 0);
}

} // namespace
