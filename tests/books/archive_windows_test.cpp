// The store form and the register window, headless: an unreachable store,
// uploading from the import list with the mark written, downloading with
// nothing chosen, attaching without the permission; the register opened
// from the main window and a scan whose archive name is taken.

#include "archive_fixture.h"

#include "books/f_arh.h"
#include "books/f_arhiva.h"
#include "ledger/dm1_ledger.h"
#include "ui/dbgrid.h"

namespace kovra::test {
namespace {

// The fixture holds two ways into the same document store. Its own connection empties the store
// before a test, while the form opens another through its storeParams callback when it is shown.
// The key in the form's link equals the kcgpn of the inserted gkniga2 row, which is how the tests
// can look for the arh2 mark there.
class StoreWindowTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        store = std::make_unique<data::Connection>(storeParams());
        store->open();
        // The tests expect exact row counts in the grids, so documents left in the store would
        // break them.
        store->exec(QStringLiteral("delete from dokumenti"));
        // zk starts at 1 so that a test can tell whether writing arh2 also disturbs it.
        db().exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcgpn, nalog, zk) values "
                                 "(1, 1, 2025, '1#1#2025#10#10-0001', '10-0001', 1)"));
        form = std::make_unique<books::Tf_arh>(*shell);
        form->link = docLink("FIN", "FIN", "1#1#2025#10#10-0001", "1#1#2025#10#10-0001", 0, "Налог 10-0001");
        form->serverno = 2;
        // The callback is replaceable until the form is shown; the unreachable store test swaps it
        // before showActive.
        form->storeParams = [] { return storeParams(); };
    }
    void TearDown() override
    {
        // The form was built on *shell, so it has to go before the base fixture is torn down.
        form.reset();
        store.reset();
        ArchiveTest::TearDown();
    }
    std::unique_ptr<data::Connection> store;
    std::unique_ptr<books::Tf_arh> form;
};

TEST_F(StoreWindowTest, UnreachableStoreGivesAMessageAndClosedLists)
{
    form->storeParams = [] {
        data::ConnectionParams p = storeParams();
        // With the socket cleared the connection has to go by host and port, and port 1 on the
        // loopback address is expected to have no listener.
        p.socket.clear();
        p.host = QStringLiteral("127.0.0.1");
        p.port = 1;
        return p;
    };
    showActive(form.get());
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().value(0).startsWith(QStringLiteral("Складиштето на документи не е достапно")));
    EXPECT_FALSE(form->Qpovrzani.isActive());
    EXPECT_FALSE(form->Qnepovrzani.isActive());
    EXPECT_EQ(form->store(), nullptr);
    click(form->Button13);   // nothing to upload into: no error
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(StoreWindowTest, UploadFromTheImportListWritesTheMark)
{
    file(QStringLiteral("in/racun.pdf"), 2000);
    // Counted in bytes this is above 5,000,000 but below 5 * 1024 * 1024 = 5,242,880, so the
    // refusal pins the limit to decimal megabytes.
    file(QStringLiteral("in/golem.pdf"), 5'001'000);
    file(QStringLiteral("in/slika.png"), 10);
    showActive(form.get());
    form->SetScanFolder(files.path() + QStringLiteral("/in"));
    ASSERT_EQ(form->FileListBox1->count(), 2);   // "*.pdf" first
    form->FileListBox1->selectAll();
    click(form->Button13);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("golem.pdf е поголем од 5M и нема да се аплоуидра")});
    // The refused file does not stop the batch: two were selected, one is reported as uploaded and
    // one row appears.
    EXPECT_EQ(form->StatusBar1->text(), QStringLiteral("Аплоудирани се 1 фајлови"));
    EXPECT_EQ(gridRows(form->DBGrid1).size(), 1);
    EXPECT_EQ(scalar("select arh2 from gkniga2").toInt(), 1);
    EXPECT_EQ(scalar("select zk from gkniga2").toInt(), 1);
    // The workstation keeps its scan folder.
    EXPECT_EQ(shell->Qcomp.fieldByName(QStringLiteral("scanfolder"))->asString(), files.path() + QStringLiteral("/in"));
}

TEST_F(StoreWindowTest, DownloadingNothingOpensTheFolderAndOneFileIsShownSelected)
{
    showActive(form.get());
    // The grid is empty here, so no document is selected and the click opens a local folder
    // instead.
    click(form->Button2);
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    EXPECT_TRUE(uiScope->desktop().opened[0].isLocalFile());

    form->SetScanFolder(files.path());
    // The file is created after the folder was set, so the list needs RefreshFiles to pick it up.
    file(QStringLiteral("izvod.pdf"), 10);
    form->RefreshFiles();
    form->FileListBox1->selectAll();
    click(form->Button13);
    form->DBGrid1->selectAllRows();
    click(form->Button2);
    ASSERT_EQ(uiScope->desktop().shown.size(), 1);
    EXPECT_TRUE(uiScope->desktop().shown[0].endsWith(QStringLiteral("/izvod.pdf")));
}

TEST_F(StoreWindowTest, AttachWithoutThePermissionDoesNothing)
{
    file(QStringLiteral("u.pdf"), 10);
    showActive(form.get());
    form->SetScanFolder(files.path());
    // With this box checked the upload lands in DBGrid2, the list of documents not attached,
    // instead of DBGrid1.
    form->CheckBox1->setChecked(true);
    form->FileListBox1->selectAll();
    click(form->Button13);
    ASSERT_EQ(gridRows(form->DBGrid2).size(), 1);
    form->DBGrid2->selectAllRows();
    click(form->Button3);
    EXPECT_EQ(gridRows(form->DBGrid2).size(), 1);
    EXPECT_EQ(gridRows(form->DBGrid1).size(), 0);
    // This grants the permission. The second click works on the row selected before the refused
    // one, so a refusal must leave the selection alone.
    shell->setWholeDocument(true);
    click(form->Button3);
    EXPECT_EQ(gridRows(form->DBGrid2).size(), 0);
    EXPECT_EQ(gridRows(form->DBGrid1).size(), 1);
    EXPECT_EQ(scalar("select arh2 from gkniga2").toInt(), 1);
}

class RegisterWindowTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        ledgerPart = std::make_unique<ledger::Dm1Ledger>(&db());
        form = std::make_unique<books::Tf_Arhiva>(*shell, *clients, *ledgerPart, *archive);
    }
    void TearDown() override
    {
        // The form was given references to the ledger part and to objects of the base fixture, so
        // it is destroyed first.
        form.reset();
        ledgerPart.reset();
        ArchiveTest::TearDown();
    }
    std::unique_ptr<ledger::Dm1Ledger> ledgerPart;
    std::unique_ptr<books::Tf_Arhiva> form;
};

TEST_F(RegisterWindowTest, OpenedFromTheMainWindowOnTheSessionYear)
{
    entry(Godina, "0203", 1, QStringLiteral("Прв"));
    entry(Godina, "0203", 2, QStringLiteral("Втор"), QStringLiteral("/tmp/x.pdf"));
    // An entry outside the session year: it must not be among the two rows counted below.
    entry(2024, "0203", 1, QStringLiteral("Стар"));
    form->showFromMainWindow();
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("2025"));
    EXPECT_EQ(form->Edit4->text(), QStringLiteral("01-01-2025"));
    EXPECT_EQ(gridRows(form->DBGrid2).size(), 2);
    typeInto(form->Edit2, QStringLiteral("0"));
    leave(form->Edit2);
    EXPECT_EQ(gridRows(form->DBGrid2).size(), 0);
    // The search ignores case, and it does not narrow the empty result of Edit2: the entry is
    // found although that box was filled with a value matching nothing.
    typeInto(form->Edit3, QStringLiteral("втор"));
    leave(form->Edit3);
    ASSERT_EQ(gridRows(form->DBGrid2).size(), 1);
    click(form->Button2);
    EXPECT_EQ(uiScope->desktop().opened.value(0).toLocalFile(), QStringLiteral("/tmp/x.pdf"));
}

TEST_F(RegisterWindowTest, ATakenArchiveNameKeepsTheScan)
{
    db().exec(data::Sql("update clients set folderkadro=? where knig=1 and client=1", {files.path() + "/root"}));
    db().exec(data::Sql("update comp set scanfolder=? where comp_id='ws1'", {files.path() + "/scan"}));
    shell->Qcomp.refresh();
    // This is the name the new entry will want: year, kind, then the kind with the number padded
    // to four digits. Button7 hands out number 1, which gives "0203 0001.pdf".
    file(QStringLiteral("root/2025/0203/0203 0001.pdf"), 5);
    const QString scan = file(QStringLiteral("scan/scan1.pdf"), 50);
    db().exec(QStringLiteral("insert into vid_doks (knig, kod_doks, opis_doks) values (1, '0203', 'Договори')"));
    showActive(form.get());
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    // The kind has to be current before Button7 creates the entry, since the number and the
    // archive name depend on it.
    archive->Qvid_doks2.locate(QStringLiteral("kod_doks"), QStringLiteral("0203"));
    click(form->Button7);
    ASSERT_EQ(archive->Qarh_nov.fieldByName(QStringLiteral("arhivskibroj"))->asInteger(), 1);
    ASSERT_EQ(form->FileListBox1->count(), 1);
    form->Edit8->setText(QStringLiteral("scan1.pdf"));
    click(form->Button9);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Веќе постои тој фајл !")});
    // A refused move leaves both sides as they were: the scan stays in its folder and the entry
    // gets no path.
    EXPECT_TRUE(QFileInfo::exists(scan));
    EXPECT_EQ(scalar("select folderdok from arhiva").toString(), QString());
}

} // namespace
} // namespace kovra::test
