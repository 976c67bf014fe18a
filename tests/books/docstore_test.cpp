// The document store on a second database: the size limit, one name per
// record, the archive marks written into the records' rows (also on a
// locked voucher), the group view of a voucher, the whole-document
// permission, the installation's scope and a hostile stored name.

#include "archive_fixture.h"

#include <QFileInfo>

namespace kovra::test {
namespace {

using books::DocLink;
using books::DocStore;

// Exercises DocStore across two connections: the files lie in `store`, while the vouchers, lines
// and documents they belong to lie in db(). A DocLink ties a file to its record by origin, key and
// group, and the service sees only rows of its own StoreScope. Archive marks join the two sides:
// the service derives a mark from the stored files, and writeArchiveMark puts it into the record's
// row through the other connection.
class DocStoreTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        store = std::make_unique<data::Connection>(storeParams());
        store->open();
        // Each test starts with an empty table, because several of them count all its rows or pick
        // one by file name.
        store->exec(QStringLiteral("delete from dokumenti"));
        // The scope is installation 2 with book 1 and client 1. Rows inserted by hand must carry
        // the same values to be visible through this service.
        svc = std::make_unique<DocStore>(*store, books::StoreScope{2, 1, 1}, shell->activation.current());
    }
    void TearDown() override
    {
        // The service works over the store connection, so it is released before it.
        svc.reset();
        store.reset();
        ArchiveTest::TearDown();
    }

    // For a voucher the record key and the group key are the same string.
    static DocLink voucher() { return docLink("FIN", "FIN", "1#1#2025#10#10-0001", "1#1#2025#10#10-0001", 0, "Налог 10-0001"); }
    // A line has its own record key, the voucher's key plus its id, but shares the voucher's group
    // key. The group view relies on this to bring a voucher and its lines together.
    static DocLink voucherLine(int id)
    {
        return docLink("FIN2", "FIN", "1#1#2025#10#10-0001#" + QString::number(id), "1#1#2025#10#10-0001", 5, "ставка");
    }

    // Keeps the order of the list, so comparisons with it also check the sorting.
    QStringList names(const std::vector<books::StoredFile>& list)
    {
        QStringList out;
        for (const auto& f : list)
            out << f.imefajl;
        return out;
    }
    QList<int> ids(const std::vector<books::StoredFile>& list)
    {
        QList<int> out;
        for (const auto& f : list)
            out << f.id;
        return out;
    }
    // A fixed upload time; tests that need distinct times add seconds to it.
    const QDateTime now{QDate(2025, 3, 14), QTime(10, 0)};
    std::unique_ptr<data::Connection> store;
    std::unique_ptr<DocStore> svc;
};

TEST_F(DocStoreTest, SizeLimitIsFiveThousandThousandBytes)
{
    struct Case {
        qint64 bytes;
        bool accepted;
    };
    // The edge lies between 5'000'500 bytes, still accepted, and 5'000'501, refused. The accepted
    // edge case stands last because each round empties the table, and the checks after the loop
    // read the file that the last round left.
    const Case cases[] = {{5'000'000, true}, {5'000'501, false}, {5'001'000, false}, {5'000'500, true}};
    for (const Case& c : cases) {
        store->exec(QStringLiteral("delete from dokumenti"));
        const QString path = file(QStringLiteral("f%1.pdf").arg(c.bytes), c.bytes);
        const auto r = svc->upload({path}, voucher(), false, now);
        EXPECT_EQ(r.uploaded, c.accepted ? 1 : 0) << c.bytes;
        EXPECT_EQ(r.tooLarge, c.accepted ? QStringList() : QStringList{QFileInfo(path).fileName()}) << c.bytes;
    }
    // The bytes stored are the file's, the size in thousands.
    const auto listed = svc->attached(voucher());
    ASSERT_EQ(listed.size(), 1u);
    // 5'000'500 bytes are recorded as 5000 thousands, so the extra 500 bytes do not show in the
    // size, while the content keeps them.
    EXPECT_EQ(listed[0].size, 5000);
    EXPECT_EQ(svc->content(listed[0].id).bytes.size(), 5'000'500);
}

TEST_F(DocStoreTest, HugeFileIsRefusedBeforeItIsRead)
{
    const QString path = QDir(files.path()).filePath(QStringLiteral("huge.iso"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first factor is qint64 because 3 GiB is 3'221'225'472, more than a 32-bit int can hold.
    ASSERT_TRUE(f.resize(qint64(3) * 1024 * 1024 * 1024));   // sparse: nothing is written
    f.close();
    const QString small = file(QStringLiteral("mal.pdf"), 10);
    // The large file comes first in the list, which shows that refusing it does not end the upload
    // of the rest.
    const auto r = svc->upload({path, small}, voucher(), false, now);
    EXPECT_EQ(r.tooLarge, QStringList{QStringLiteral("huge.iso")});
    EXPECT_EQ(r.uploaded, 1);
    EXPECT_EQ(names(svc->attached(voucher())), QStringList{QStringLiteral("mal.pdf")});
}

TEST_F(DocStoreTest, OneNamePerRecordAndPerUnattachedFamily)
{
    const QString path = file(QStringLiteral("faktura.pdf"), 100);
    EXPECT_EQ(svc->upload({path}, voucher(), false, now).uploaded, 1);
    // The same name on the same record is reported as skipped and is not stored again.
    const auto again = svc->upload({path}, voucher(), false, now);
    EXPECT_EQ(again.uploaded, 0);
    EXPECT_EQ(again.skipped, QStringList{QStringLiteral("faktura.pdf")});
    // The line has a different key, so the name is free there even though the group is the same.
    EXPECT_EQ(svc->upload({path}, voucherLine(11), false, now).uploaded, 1);
    // The third argument true stores the file unattached. Its name is then compared within the
    // family, so the attached copy doesn't block it but the second unattached one is refused.
    EXPECT_EQ(svc->upload({path}, voucher(), true, now).uploaded, 1);
    EXPECT_EQ(svc->upload({path}, voucher(), true, now).uploaded, 0);
    EXPECT_EQ(store->scalar(QStringLiteral("select count(*) from dokumenti")).toInt(), 3);
    // An unattached file keeps no key, group, partner or description.
    EXPECT_EQ(store->scalar(QStringLiteral("select concat(poteklo,'|',poteklo2,'|',vrska,'|',grupa,'|',firma,'|',"
                                           "coalesce(mopis,'')) from dokumenti where obraboten=0"))
                  .toString(),
              QStringLiteral("FIN|FIN|||0|"));
    EXPECT_EQ(store->scalar(QStringLiteral("select mopis from dokumenti where poteklo='FIN2'")).toString(),
              QStringLiteral("ставка\n\n\n"));
}

TEST_F(DocStoreTest, MarksFollowTheAttachedFilesInEveryKindOfRecord)
{
    // A locked voucher (zk 1) with one line, and an incoming document.
    db().exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcg, kcgp, kcgpn, nalog, nnalog, zk) values "
                             "(1, 1, 2025, '1#1#2025', '1#1#2025#10', '1#1#2025#10#10-0001', '10-0001', '0001', 1)"));
    db().exec(QStringLiteral("insert into gkniga (knig, client, godina, kcgpn, nalog, konto, opis) values "
                             "(1, 1, 2025, '1#1#2025#10#10-0001', '10-0001', '1200', 'Ставка')"));
    // Read straight after the line's insert, because the next insert on this connection would
    // replace the id.
    const int line = int(db().lastInsertId());
    db().exec(QStringLiteral("insert into dok1 (knig, client, godina, mag, dok, broj, dokbroj1) values "
                             "(1, 1, 2025, 'M1', 'PRI', 4, '1#1#2025#M1#PRI#4')"));
    struct Case {
        DocLink link;
        QString markSql;
    };
    // Each case pairs a link with a query for the mark in that record's own table: voucher header,
    // voucher line and goods document.
    const Case cases[] = {
        {voucher(), "select arh2 from gkniga2 where kcgpn='1#1#2025#10#10-0001'"},
        {voucherLine(line), QStringLiteral("select arh2 from gkniga where idgkniga=%1").arg(line)},
        {docLink("MAT1", "MT1", "1#1#2025#M1#PRI#4", "1#1#2025#M1#PRI"), "select arh2 from dok1 where broj=4"},
    };
    const data::Session s = shell->activation.current();
    for (const Case& c : cases) {
        // Takes the mark from the store, writes it into the record and reads the column back, so
        // both halves are checked together.
        auto markNow = [&] {
            books::writeArchiveMark(db(), s, c.link, svc->mark(c.link));
            return scalar(c.markSql).toInt();
        };
        svc->upload({file(QStringLiteral("a.pdf"), 10)}, c.link, false, now);
        // The mark is 1 for one file and 2 for two, and it stays at 2 with a third. Once all are
        // detached it returns to 0.
        EXPECT_EQ(markNow(), 1) << qPrintable(c.link.poteklo);
        svc->upload({file(QStringLiteral("b.pdf"), 10)}, c.link, false, now);
        EXPECT_EQ(markNow(), 2) << qPrintable(c.link.poteklo);
        svc->upload({file(QStringLiteral("c.pdf"), 10)}, c.link, false, now);
        EXPECT_EQ(markNow(), 2) << qPrintable(c.link.poteklo);
        EXPECT_TRUE(svc->detach(ids(svc->attached(c.link)), c.link.poteklo2, true));
        EXPECT_EQ(markNow(), 0) << qPrintable(c.link.poteklo);
        // Detached files stay in the store as unattached ones, so they are removed before the next
        // case uses the same names.
        store->exec(QStringLiteral("delete from dokumenti"));
    }
    // The locked voucher kept its lock and its other fields.
    EXPECT_EQ(scalar("select concat(zk,'|',nnalog,'|',nalog) from gkniga2").toString(), QStringLiteral("1|0001|10-0001"));
}

TEST_F(DocStoreTest, VoucherMarksNeedTheFinanceRight)
{
    db().exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcgpn, nalog) values "
                             "(1, 1, 2025, '1#1#2025#10#10-0001', '10-0001')"));
    // Right f08 alone is not enough. With f01 the link's family must also fit the record, which is
    // why MT1 on a voucher is refused before the correct link succeeds.
    setRights({"f08"});
    EXPECT_FALSE(books::writeArchiveMark(db(), shell->activation.current(), voucher(), 1));
    setRights({"f01"});
    DocLink wrongFamily = voucher();
    wrongFamily.poteklo2 = QStringLiteral("MT1");
    EXPECT_FALSE(books::writeArchiveMark(db(), shell->activation.current(), wrongFamily, 1));
    EXPECT_TRUE(books::writeArchiveMark(db(), shell->activation.current(), voucher(), 1));
    EXPECT_EQ(scalar("select arh2 from gkniga2").toInt(), 1);
}

TEST_F(DocStoreTest, GroupViewOfAVoucherLineListsTheVoucherAndAllItsLines)
{
    svc->upload({file(QStringLiteral("nalog.pdf"), 10)}, voucher(), false, now);
    svc->upload({file(QStringLiteral("l1.pdf"), 10)}, voucherLine(11), false, now.addSecs(1));
    svc->upload({file(QStringLiteral("l2.pdf"), 10)}, voucherLine(12), false, now.addSecs(2));
    DocLink other = voucherLine(13);
    // Key and group both point to voucher 10-0002, so this file has the same origin as the other
    // lines but must stay out of the group.
    other.grupa = other.vrska = QStringLiteral("1#1#2025#10#10-0002#13");
    svc->upload({file(QStringLiteral("tuga.pdf"), 10)}, other, false, now.addSecs(3));
    // The default view matches the record's own key, so even the voucher's file is left out.
    EXPECT_EQ(names(svc->attached(voucherLine(11))), QStringList{QStringLiteral("l1.pdf")});
    EXPECT_EQ(names(svc->attached(voucherLine(11), DocStore::View::Group)),
              (QStringList{"nalog.pdf", "l1.pdf", "l2.pdf"}));
}

TEST_F(DocStoreTest, AttachDetachAndDeleteNeedTheWholeDocumentPermission)
{
    svc->upload({file(QStringLiteral("u.pdf"), 10)}, voucher(), true, now);
    svc->upload({file(QStringLiteral("a.pdf"), 10)}, voucher(), false, now);
    // The ids are taken before the refused calls, and `bound` holds a.pdf alone. The later remove
    // therefore leaves u.pdf, which is attached in between.
    const QList<int> loose = ids(svc->unattached(QStringLiteral("FIN")));
    const QList<int> bound = ids(svc->attached(voucher()));
    EXPECT_FALSE(svc->attach(loose, voucher(), false));
    EXPECT_FALSE(svc->detach(bound, QStringLiteral("FIN"), false));
    EXPECT_FALSE(svc->remove(bound, false));
    EXPECT_EQ(names(svc->attached(voucher())), QStringList{QStringLiteral("a.pdf")});
    EXPECT_EQ(names(svc->unattached(QStringLiteral("FIN"))), QStringList{QStringLiteral("u.pdf")});

    EXPECT_TRUE(svc->attach(loose, voucher(), true));
    // u.pdf leads although it was attached last: it was uploaded first, and both files carry the
    // same time.
    EXPECT_EQ(names(svc->attached(voucher())), (QStringList{"u.pdf", "a.pdf"}));
    // Attaching gives the file the record's description followed by two line breaks, where upload
    // writes three.
    EXPECT_EQ(store->scalar(QStringLiteral("select mopis from dokumenti where imefajl='u.pdf'")).toString(),
              QStringLiteral("Налог 10-0001\n\n"));
    EXPECT_TRUE(svc->remove(bound, true));
    EXPECT_EQ(names(svc->attached(voucher())), QStringList{QStringLiteral("u.pdf")});
}

TEST_F(DocStoreTest, AnotherInstallationOrClientSeesNothing)
{
    svc->upload({file(QStringLiteral("a.pdf"), 10)}, voucher(), false, now);
    // Each scope differs from the fixture's in a single value, so every part of the scope is shown
    // to separate the files by itself.
    for (const books::StoreScope& scope : {books::StoreScope{3, 1, 1}, books::StoreScope{2, 9, 1},
                                           books::StoreScope{2, 1, 4}}) {
        DocStore other(*store, scope, shell->activation.current());
        EXPECT_TRUE(other.attached(voucher()).empty());
        EXPECT_TRUE(other.counts(true).empty());
        // The id is read again through the owning service in each round, which also needs the row
        // to have survived the previous round's remove().
        const int id = ids(svc->attached(voucher())).first();
        EXPECT_FALSE(other.content(id).found);
        // remove() returns true even when no row matches, so its result does not tell whether
        // something was deleted. The final count does.
        EXPECT_TRUE(other.remove({id}, true));   // nothing of the other's is deleted
    }
    EXPECT_EQ(svc->counts(true), (std::vector<std::pair<QString, int>>{{"FIN", 1}}));
}

TEST_F(DocStoreTest, AStoredNameCannotLeaveTheTargetFolder)
{
    // Inserted directly so that the stored name keeps its path parts whatever upload would do with
    // it.
    store->exec(data::Sql("insert into dokumenti (server, knig, client, poteklo, obraboten, imefajl, celdokument) "
                          "values (2, 1, 1, 'FIN', 0, '../../x.pdf', ?)",
                          {QByteArray("%PDF")}));
    const int id = int(store->lastInsertId());
    // Two levels deep on purpose: from down/load the name ../../x.pdf would lead to x.pdf in the
    // base folder, the very place checked at the end.
    const QString target = QDir(files.path()).filePath(QStringLiteral("down/load"));
    const QString written = svc->saveTo(id, target);
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(target).absoluteFilePath());
    // Only the ending is compared, which leaves open how the path parts are replaced in the name.
    EXPECT_TRUE(QFileInfo(written).fileName().endsWith(QStringLiteral("x.pdf")));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF"));
    EXPECT_FALSE(QFileInfo::exists(QDir(files.path()).filePath(QStringLiteral("x.pdf"))));
}

// Needs no fixture, as the decision rests on the file name alone. The upper-case XLSX shows that
// case does not matter, and a name without an extension is refused.
TEST(DocStoreFiles, OnlyDocumentsAndPicturesOpenDirectly)
{
    for (const char* n : {"a.pdf", "b.XLSX", "c.jpg", "d.docx", "e.png"})
        EXPECT_TRUE(books::opensDirectly(QLatin1String(n))) << n;
    for (const char* n : {"a.exe", "b.sh", "c.desktop", "d.bat", "noext"})
        EXPECT_FALSE(books::opensDirectly(QLatin1String(n))) << n;
}

} // namespace
} // namespace kovra::test
