// The archive of the incoming goods documents: "Архивски број" with the
// invoice's register entry, and the pictures of the headers' store buttons.

#include "archive_fixture.h"

#include "books/archive.h"
#include "books/archive_module.h"
#include "data/query.h"

#include <QPushButton>

namespace kovra::test {
namespace {

// Archives goods document headers through archiveIncoming and checks three things against each
// other: the returned result, the number written back to the header, and the rows of arhiva. A
// test builds headers with document(), archives them with give() under the rights the shell's
// activation holds at that moment, then reads the tables with numberOf() and entries(). The last
// test leaves the register alone and follows a header's arh2 mark to the icon of a button.
class IncomingArchiveTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        // The base wipes the tables before it fills them, so the goods kinds can only be added
        // after it.
        ArchiveTest::SetUp();
        Scenario(db()).goodsKinds();
    }
    // A receipt of kind `dok` in M1 with invoice `faktura` of partner 5.
    QString document(const char* dok, int broj, const QString& faktura = QStringLiteral("F-17"), int arhivskibroj = 0)
    {
        // document("prd", 1) gives "1#1#2025#M1#prd#1": tenant, client, year, warehouse, kind and
        // number, the same values the insert puts in their own columns.
        const QString key = QStringLiteral("1#1#2025#M1#%1#%2").arg(QLatin1String(dok)).arg(broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, faktura,"
                            " arhivskibroj) values (1, 1, 2025, '1#1#2025', 'M1', ?, ?, ?, ?, 5, ?, ?)",
                            {QLatin1String(dok), broj, key, QDate(Godina, 3, 2), faktura, arhivskibroj}));
        return key;
    }
    // Another connection can be passed to archive inside a second transaction; the rights still
    // come from the one shell.
    books::IncomingArchive give(const QString& key, data::Connection& conn = db())
    {
        return books::archiveIncoming(conn, shell->activation.current(), key);
    }
    int numberOf(const QString& key)
    {
        return db().scalar(data::Sql("select arhivskibroj from dok1 where dokbroj1=?", {key})).toInt();
    }
    int entries() { return scalar("select count(*) from arhiva").toInt(); }
};

TEST_F(IncomingArchiveTest, NeedsTheArchiveRightAndAKindTheRegisterKeeps)
{
    const QString receipt = document("prd", 1);
    const QString count = document("popis", 1);
    // setRights clears all three flags first, so the operator is left without f08 and the right
    // alone stops a kind that could be archived.
    setRights({"f01"});
    EXPECT_EQ(give(receipt).message, QStringLiteral("nemate ovlastuvanje za Arhiva"));
    setRights({"f08"});
    EXPECT_EQ(give(count).message, QStringLiteral("Документот не е предвиден за архивирање"));
    EXPECT_EQ(numberOf(receipt) + numberOf(count), 0);
    EXPECT_EQ(entries(), 0);
}

TEST_F(IncomingArchiveTest, ANumberIsGivenOnceAndItsEntryWrittenOnce)
{
    const QString first = document("prd", 1);
    const books::IncomingArchive r = give(first);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(r.number, 1);
    EXPECT_TRUE(r.entered);
    EXPECT_EQ(numberOf(first), 1);
    {
        auto rs = db().query(data::Sql("select kod_doks, arhivskibroj, opis, firma, cfirma, data, datapriem from arhiva"));
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), QStringLiteral("0504-001"));
        EXPECT_EQ(rs.value(1).toInt(), 1);
        EXPECT_EQ(rs.text(2), QStringLiteral("Фактура F-17 Приемница M1"));
        EXPECT_EQ(rs.value(3).toInt(), 5);
        EXPECT_EQ(rs.text(4), QStringLiteral("1#1#5"));
        // Both dates are the header's 2 March, not the 14 March of the session's clock.
        EXPECT_EQ(rs.date(5), QDate(Godina, 3, 2));
        EXPECT_EQ(rs.value(6).toDateTime(), QDateTime(QDate(Godina, 3, 2), QTime(0, 0)));
    }
    // Again: the number stays and nothing more is entered.
    const books::IncomingArchive again = give(first);
    EXPECT_EQ(again.number, 1);
    EXPECT_FALSE(again.entered);
    EXPECT_EQ(entries(), 1);

    // The next receipt takes the next number of the kind's register; a
    // number the header already holds is entered as it is.
    EXPECT_EQ(give(document("prd", 2)).number, 2);
    // This header has a number but no entry yet, so 7 is kept instead of the next free number and
    // the register grows to three rows.
    const QString typed = document("prd", 3, QStringLiteral("F-20"), 7);
    const books::IncomingArchive kept = give(typed);
    EXPECT_EQ(kept.number, 7);
    EXPECT_TRUE(kept.entered);
    EXPECT_EQ(entries(), 3);
}

TEST_F(IncomingArchiveTest, TwoWorkstationsGetTwoNumbers)
{
    const QString a = document("prd", 1);
    const QString b = document("prd", 2);
    auto other = newConnection();
    // The first number is taken in a transaction left open, so the second request meets a 1 that
    // is not yet committed.
    other->begin();
    EXPECT_EQ(give(a, *other).number, 1);
    int mine = 0;
    commitOnceWaiting(*other, db(), [&] { mine = give(b).number; });
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(numberOf(a), 1);
    EXPECT_EQ(entries(), 2);
}

TEST_F(IncomingArchiveTest, AStoreButtonShowsItsHeadersMark)
{
    EXPECT_EQ((QList<int>{books::archivePictureIndex(0), books::archivePictureIndex(1), books::archivePictureIndex(2),
                          books::archivePictureIndex(5)}),
              (QList<int>{2, 3, 4, 4}));
    const QString key = document("prd", 1);
    data::Query header;
    header.setConnection(&db());
    header.setSql(QStringList{"select * from dok1 where dokbroj1=:dokbroj1"});
    header.setParam(QStringLiteral("dokbroj1"), key);
    data::DataSource source(&header);
    QPushButton button;
    auto* mark = new books::ArchiveMarkPicture(&button, source);
    for (int arh2 : {0, 1, 2}) {
        db().exec(data::Sql("update dok1 set arh2=? where dokbroj1=?", {arh2, key}));
        // The query keeps the row as it was read, so the direct update is seen only after
        // reopening.
        header.close();
        header.open();
        EXPECT_EQ(button.icon().cacheKey(), books::archivePicture(books::archivePictureIndex(arh2)).cacheKey())
            << "arh2 " << arh2;
    }
    // A mark the store has just written shows at once, for its own header only.
    mark->markWritten(QStringLiteral("1#1#2025#M1#prd#9"), 0);
    // The loop left the header at arh2 2, picture 4. The mark 0 for document 9 would give picture
    // 2 if the key were ignored.
    EXPECT_EQ(button.icon().cacheKey(), books::archivePicture(4).cacheKey());
    mark->markWritten(key, 1);
    EXPECT_EQ(button.icon().cacheKey(), books::archivePicture(3).cacheKey());
    // If these two pictures were one, the checks above could not tell mark 0 from mark 1.
    EXPECT_NE(books::archivePicture(2).cacheKey(), books::archivePicture(3).cacheKey());
}

} // namespace
} // namespace kovra::test
