// Rows hanging on a goods header by its key (file links of the incoming and
// outgoing documents, costs of the outgoing one) and the links sub-tab's
// commands: linking a file, showing it in its folder, opening it.

#include "goods/goods_receipt_fixture.h"
#include "goods/links/links.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::goods::testing {
namespace {

// Checks rows stored under a goods header's key, and the buttons that link, show and open files,
// against the test database. The helpers make a header current on the incoming or outgoing tab and
// append a row through the goods module's own queries. What was stored is then counted with
// separate SQL, so a row that merely sits in a query does not pass. The header has to be current
// before the append, because the row takes its key from it. The window tests add a real file in a
// temporary folder and let recording dialogs and a recording desktop answer for the user.
class LinksTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        goods.izlezSwitches = {true, true};
        // Keeps the latest refusal text, so a test can compare it with kStatusPosted.
        goods.guardStatus = [this](const QString& s) { status = s; };
    }
    void TearDown() override
    {
        // Rows are closed before the headers they hang on, the reverse of the order in openIssue,
        // and before the base fixture takes its own state down.
        for (data::Query* q : {&goods.Qvlez_link, &goods.Qizlez_link, &goods.Qizlez1_tros, &goods.Qizlez1,
                               &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        ReceiptTest::TearDown();
    }
    // The issue `broj` of M1 current on the outgoing tab.
    void openIssue()
    {
        // Written before openQcomp, so that the workstation row it loads already names M1 and isk.
        db().exec(QStringLiteral("update comp set mag_iz='M1', dok_iz='isk' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz})
            if (!q->isActive())
                q->open();
        // The kind must be current before the list and the header below are opened, since they
        // follow from it. The isActive checks allow for queries that are already open by then.
        goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk"));
        for (data::Query* q : {&goods.QList_iz, &goods.Qizlez1})
            if (!q->isActive())
                q->open();
    }
    qint64 stored(const char* table, const QString& key)
    {
        // A table name cannot be a bound parameter, so it goes in as text and comes from literals
        // in the tests; the key is bound.
        return db()
            .scalar(data::Sql(QStringLiteral("select count(*) from %1 where dokbroj1=?").arg(QLatin1String(table)), {key}))
            .toLongLong();
    }
    // A row appended to `rows` with `column` set, and posted.
    static void addRow(data::Query& rows, const char* column, const QString& value)
    {
        if (!rows.isActive())
            rows.open();
        rows.append();
        // A refused append leaves no new row to fill, so the method stops here and the caller
        // reads lastOperationAborted and `status`.
        if (rows.lastOperationAborted())
            return;
        rows.fieldByName(QLatin1String(column))->setAsString(value);
        rows.post();
    }

    QString status;
};

TEST_F(LinksTest, RowsTakeTheirHeadersKeyAndAreStoredAtOnce)
{
    const QString incoming = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {});
    const QString issue = receipt(QStringLiteral("M1"), QStringLiteral("isk"), {});
    struct Case {
        data::Query* rows;
        const char* table;
        const char* column;
        const char* value;
        QString key;
    };
    for (const Case& c : {Case{&goods.Qvlez_link, "dok_link", "link", "/x/racun.pdf", incoming},
                          Case{&goods.Qizlez_link, "dok_link", "link", "/x/racun.pdf", issue},
                          Case{&goods.Qizlez1_tros, "dok_tros", "vid_tros", "T1", issue}}) {
        // The key tells which tab to use: the incoming document needs the incoming tab current,
        // the two outgoing cases need the issue current.
        if (c.key == incoming)
            open(QStringLiteral("M1"), QStringLiteral("prd"));
        else
            openIssue();
        addRow(*c.rows, c.column, QLatin1String(c.value));
        // addRow never sets dokbroj1, so the value can only have come from the current header.
        EXPECT_EQ(c.rows->fieldByName(QStringLiteral("dokbroj1"))->asString(), c.key) << c.rows->objectName().toStdString();
        // Written with the post, not when the rows close.
        EXPECT_EQ(stored(c.table, c.key), 1) << c.rows->objectName().toStdString();
        // The deletion is checked while the query is still open, so it too must be written at
        // once.
        c.rows->remove();
        EXPECT_EQ(stored(c.table, c.key), 0) << c.rows->objectName().toStdString();
    }
    // stored() counts under one key only; this total would also catch a row left under a wrong
    // key.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dok_link")) + count(QStringLiteral("select count(*) from dok_tros")), 0);
}

TEST_F(LinksTest, APostedDocumentRefusesLinkRowsWithItsReason)
{
    // Posted as the tab shows it: the guard refuses before anything is entered.
    const QString posted = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, QStringLiteral("nalog='10-0001'"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    addRow(goods.Qvlez_link, "link", QStringLiteral("/x/a.pdf"));
    EXPECT_TRUE(goods.Qvlez_link.lastOperationAborted());
    EXPECT_EQ(status, kStatusPosted);
    EXPECT_EQ(stored("dok_link", posted), 0);

    // Posted on another workstation after the tab read the header: the
    // write's own guard refuses, and the rows are as stored.
    clearReceipts();
    status.clear();
    const QString open2 = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, {}, 2);
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    addRow(goods.Qvlez_link, "link", QStringLiteral("/x/a.pdf"));
    ASSERT_EQ(stored("dok_link", open2), 1);
    // Another connection posts the document, so the header the tab has read still looks unposted.
    // The append therefore gets past the first guard and the refusal has to come from the write.
    test::newConnection()->exec(data::Sql("update dok1 set nalog='10-0002' where dokbroj1=?", {open2}));
    addRow(goods.Qvlez_link, "link", QStringLiteral("/x/b.pdf"));
    EXPECT_EQ(status, kStatusPosted);
    EXPECT_EQ(stored("dok_link", open2), 1);
    // Only a.pdf is left: the refused b.pdf is gone from the query as well as from the table, with
    // no change waiting to be written.
    EXPECT_EQ(goods.Qvlez_link.recordCount(), 1);
    EXPECT_FALSE(goods.Qvlez_link.updatesPending());
}

class LinksWindowTest : public LinksTest {
protected:
    void SetUp() override
    {
        LinksTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // folder and file.
        ASSERT_TRUE(dir.isValid());
        file = QDir(dir.path()).filePath(QStringLiteral("racun.pdf"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        key = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {});
        open(QStringLiteral("M1"), QStringLiteral("prd"));
        window();
        w->PageControl2->setCurrentIndex(7);
    }
    // Reads the table in order of insertion rather than the grid's query, so it shows what is
    // really stored for the receipt.
    QStringList links()
    {
        QStringList out;
        auto rs = db().query(data::Sql("select link from dok_link where dokbroj1=? order by iddok_link", {key}));
        while (rs.next())
            out << rs.text(0);
        return out;
    }

    // The folder and its contents are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    QString file;
    QString key;
};

TEST_F(LinksWindowTest, LinkingAFileAddsOrReplacesALinkAndACancelWritesNothing)
{
    ASSERT_TRUE(goods.Qvlez_link.isActive());
    ASSERT_TRUE(w->CheckBox10->isChecked());
    const QString native = QDir::toNativeSeparators(file);
    // The answer is queued before the click, because the dialog is asked for during it.
    ui->dialogs().expectOpenFile(file);
    test::click(w->Button68);
    EXPECT_EQ(links(), QStringList{native});

    // "Нов линк" off: the current row takes the file chosen.
    const QString other = QDir(dir.path()).filePath(QStringLiteral("ponuda.pdf"));
    // ponuda.pdf is never created, so linking is expected to store the chosen path without looking
    // for the file.
    w->CheckBox10->setChecked(false);
    ui->dialogs().expectOpenFile(other);
    test::click(w->Button68);
    EXPECT_EQ(links(), QStringList{QDir::toNativeSeparators(other)});

    // No file chosen, or a path longer than the link holds: nothing written.
    w->CheckBox10->setChecked(true);
    ui->dialogs().expectOpenFile(QString());
    test::click(w->Button68);
    // The file name alone has 260 + 4 = 264 characters, over the limit of 250 whatever the
    // folder's length.
    ui->dialogs().expectOpenFile(QDir(dir.path()).filePath(QString(260, u'a') + QStringLiteral(".pdf")));
    ui->dialogs().expectMessage(QStringLiteral("подолга од 250"));
    test::click(w->Button68);
    EXPECT_EQ(links(), QStringList{QDir::toNativeSeparators(other)});
    // Nothing pending means that each queued file choice and the length message were really used.
    EXPECT_EQ(ui->dialogs().pending(), 0);
}

TEST_F(LinksWindowTest, OnlyAnExistingFileReachesTheDesktopAsAFile)
{
    test::RecordingDesktop& desktop = ui->desktop();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Case {
        QString link;
        QString message;   // empty: the file is opened and shown
    };
    // A bare file name is refused although racun.pdf exists in the temporary folder, and a quoted
    // path with more text after it counts as one file name, which does not exist.
    const Case cases[] = {
        {file, {}},
        {QDir(dir.path()).filePath(QStringLiteral("nema.pdf")), QStringLiteral("Фајлот не постои: ")},
        {QStringLiteral("racun.pdf"), QStringLiteral("Фајлот не постои: ")},
        {QDir(dir.path()).filePath(QStringLiteral("folder")), QStringLiteral("Линкот не е фајл: ")},
        {QStringLiteral("\"") + file + QStringLiteral("\" & calc"), QStringLiteral("Фајлот не постои: ")},
        {QString(), QStringLiteral("Нема линк до фајл")},
    };
    for (const Case& c : cases) {
        // The row is exchanged by SQL while the query is closed; reopening makes the case's link
        // the only, and so the current, row.
        goods.Qvlez_link.close();
        db().exec(QStringLiteral("delete from dok_link"));
        db().exec(data::Sql("insert into dok_link (link, dokbroj1) values (?,?)", {c.link, key}));
        goods.Qvlez_link.open();
        desktop.opened.clear();
        desktop.shown.clear();
        ui->dialogs().clearShown();
        test::click(w->Button70);
        test::click(w->Button69);
        const std::string what = c.link.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(file)}) << what;
            EXPECT_EQ(desktop.shown, QStringList{file}) << what;
            EXPECT_TRUE(ui->dialogs().messages().isEmpty()) << what;
        } else {
            EXPECT_TRUE(desktop.opened.isEmpty()) << what;
            EXPECT_TRUE(desktop.shown.isEmpty()) << what;
            const QStringList said = ui->dialogs().messages();
            // Each of the two buttons must give its own message; the text is compared for the
            // first one.
            ASSERT_EQ(said.size(), 2) << what;
            EXPECT_TRUE(said[0].startsWith(c.message)) << what << " " << said[0].toStdString();
        }
        // Never a program with a command line.
        EXPECT_TRUE(desktop.started.isEmpty()) << what;
    }
}

} // namespace
} // namespace kovra::goods::testing
