// The barcode scanner form driven headless: resolving codes, the three
// counting modes, the saved copies of the scanned list, and the transfer
// into an empty receipt.

#include "goods/items/dm1_items.h"
#include "goods/items/f_barcode.h"
#include "goods/goods_receipt_fixture.h"

#include <QDir>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::goods;
using namespace kovra::goods::testing;

namespace {

class ScannerTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        // Set before the form is built, so the saved lists go to this test's own scratch folder.
        qputenv("KOVRA_TEMPDIR", temp().toUtf8());
        // A fixed clock makes the file names predictable: 15 March 2025 is day 74 of the year (31
        // + 28 + 15), hence "barcodes 74 10_00_05".
        shell.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0, 5)); };
        // Gives every part the group key '1#1', the same key that the colour and size barcodes
        // further down carry.
        db().exec(QStringLiteral("update parts set kn_pgr='1#1', grupap=1"));
        db().exec(QStringLiteral("update parts set barkod='5310000000011' where itemno='A1'"));
        f = std::make_unique<Tf_barcode>(shell, clients, goods, items);
    }
    void TearDown() override
    {
        // The form goes first, since it was built on the shell, the clients and the goods that the
        // base class may take down.
        f.reset();
        qunsetenv("KOVRA_TEMPDIR");
        ReceiptTest::TearDown();
    }
    QString temp() { return scratch.path() + QStringLiteral("/temp"); }
    // A folder that does not exist yet lists no files, so the count is 0 before the first save.
    int savedLists() { return int(QDir(temp()).entryList({QStringLiteral("barcodes *.txt")}, QDir::Files).size()); }
    // Puts one code on each line, as a scanner would, and calls the click handler directly. That
    // handler both resolves the codes and saves a copy of the list, so each scan() adds one file.
    void scan(const QStringList& codes)
    {
        f->Memo1->setPlainText(codes.join(u'\n'));
        f->Image2Click();
    }
    void clientFlag(const char* column, int value)
    {
        // A column name cannot be bound as a parameter, so it is put into the statement text; pass
        // only literal column names. There is no where clause, so every client row is changed.
        db().exec(data::Sql(QStringLiteral("update clients set %1=?").arg(QLatin1String(column)), {value}));
        // Hands the stored colorsize and ima_sb back to clientFlags, so setting a third flag
        // leaves those two as the test set them.
        clientFlags(db().scalar(QStringLiteral("select colorsize from clients")).toInt(),
                    db().scalar(QStringLiteral("select ima_sb from clients")).toInt());
    }
    // The transfer list as "barcode|itemno|icolor|isize|serialno|klasa|kolicina|opisitem" rows.
    QStringList rows() { return test::gridRows(f->DBGrid1); }

    QTemporaryDir scratch;
    Dm1Items items{db(), shell, clients, ledger, goods};
    std::unique_ptr<Tf_barcode> f;
};

// The same code is scanned three times in each mode. The first mode gives one row of 1, the second
// one row of 3, and the third three rows of 1. Label8 shows the summed quantity and Label9 the
// number of rows, so only the third mode shows 3 in both.
TEST_F(ScannerTest, CountingModesAndTotals)
{
    const QString code = QStringLiteral("5310000000011");
    struct Case {
        QRadioButton* mode;
        QStringList rows;
        const char* sum;
    } cases[] = {
        {f->RadioButton1, {QStringLiteral("5310000000011|A1||||0|1,00|Брашно")}, "1,00"},
        {f->RadioButton2, {QStringLiteral("5310000000011|A1||||0|3,00|Брашно")}, "3,00"},
        {f->RadioButton3, QStringList(3, QStringLiteral("5310000000011|A1||||0|1,00|Брашно")), "3,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode->text().toStdString());
        // Each mode expects exactly its own rows, so the list is cleared before the next mode is
        // chosen.
        f->Label6Click();
        c.mode->setChecked(true);
        scan({code, code, code});
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(f->Label8->text(), QLatin1String(c.sum));
        EXPECT_EQ(f->Label9->text(), QString::number(c.rows.size()));
    }
}

TEST_F(ScannerTest, CodesResolveToItemsColoursAndRolls)
{
    clientFlags(1, 0);
    db().exec(QStringLiteral("insert into sizes1 (vidsize) values ('S1')"));
    // The red column gives the size its place in the row: 'M' has 2, which is the nidx expected at
    // the end.
    db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('S1','S',1),('S1','M',2)"));
    db().exec(QStringLiteral("update parts set vidsize='S1' where itemno='A2'"));
    db().exec(QStringLiteral("insert into barcod_cs (citemno, icolor, isize, kn_pgr, barcod)"
                             " values ('1#1#A2','7','M','1#1','8880002')"));
    clientFlag("pmill", 1);
    // Two rolls of the same item that differ in client: R-17 belongs to client 1 and resolves,
    // R-18 belongs to client 2 and must not. The me4 value 512.5 becomes the quantity 512,50.
    db().exec(QStringLiteral("insert into proizv_pm (knig, client, barcode, itemno, serialno, me4, klasa)"
                             " values (1,1,'R-17','A3','ROL17',512.5,2),(1,2,'R-18','A3','ROL18',1,1)"));

    scan({QStringLiteral("8880002"), QStringLiteral("R-17"), QStringLiteral("A3"), QStringLiteral("R-18"),
          QStringLiteral("нема")});
    // Rows keep the order of scanning, and a code that resolves to nothing still gets a row with
    // only the code filled in, so the user can see what was not found.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("8880002|A2|7|M||0|1,00|Шеќер"),
                                   QStringLiteral("R-17|A3|||ROL17|2|512,50|Сол"),
                                   // not a barcode: the item search finds the code itself
                                   QStringLiteral("A3|A3|||||1,00|Сол"),
                                   // another client's roll, and a code of nothing
                                   QStringLiteral("R-18|||||||"), QStringLiteral("нема|||||||")}));
    // The colour/size code set the current colour, size and size position.
    const ScanHit hit = f->najpart_odbarkod(QStringLiteral("8880002"));
    EXPECT_EQ(hit.itemno, QStringLiteral("A2"));
    // The lookup leaves its result in the shared items object besides returning the hit, so
    // callers can read the colour and size from there.
    EXPECT_EQ(items.nicolor, QStringLiteral("7"));
    EXPECT_EQ(items.nisize, QStringLiteral("M"));
    EXPECT_EQ(items.nidx, 2);
    // An empty code must find no item rather than match parts whose barcode is empty.
    EXPECT_TRUE(f->najpart_odbarkod(QString()).itemno.isEmpty());
}

// The running count tells which action saved a file: taking the list gives 1, emptying it 2,
// closing an empty form still 2, and closing with two codes left 3.
TEST_F(ScannerTest, EveryTakenEmptiedOrClosedListIsKept)
{
    scan({QStringLiteral("5310000000011")});
    EXPECT_EQ(savedLists(), 1);
    f->Label1Click();
    EXPECT_EQ(savedLists(), 2);
    EXPECT_TRUE(f->Memo1->toPlainText().isEmpty());
    // An empty list is not saved.
    f->show();
    f->close();
    EXPECT_EQ(savedLists(), 2);
    f->Memo1->setPlainText(QStringLiteral("111\n222"));
    f->show();
    f->close();
    EXPECT_EQ(savedLists(), 3);
    // The clock stands still, so all three saves share one time stamp; the number at the end keeps
    // a later list from overwriting an earlier one.
    const QStringList files = QDir(temp()).entryList({QStringLiteral("barcodes 74 10_00_05*.txt")}, QDir::Files);
    EXPECT_EQ(files.size(), 3);
    QFile last(temp() + QStringLiteral("/barcodes 74 10_00_05_3.txt"));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    // Lines are written with CR LF between them and nothing after the last one, whereas the memo
    // itself uses a plain newline.
    EXPECT_EQ(last.readAll(), QByteArray("111\r\n222"));
}

TEST_F(ScannerTest, TransferIntoAnEmptyReceipt)
{
    clientFlags(0, 1);
    clientFlag("pmill", 1);
    db().exec(QStringLiteral("insert into proizv_pm (knig, client, barcode, itemno, serialno, me4, klasa)"
                             " values (1,1,'R-1','A3','ROL1',5.4,1),(1,1,'R-2','A3','ROL2',2,3)"));
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {});
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // The third mode keeps each scan as its own row, so adding up the three A1 rows has to happen
    // in the transfer itself.
    f->RadioButton3->setChecked(true);
    scan({QStringLiteral("5310000000011"), QStringLiteral("R-1"), QStringLiteral("5310000000011"),
          QStringLiteral("R-2"), QStringLiteral("5310000000011"), QStringLiteral("нема")});
    // With povikano 1 the form counts as opened from a receipt; with 2, as in the next test, the
    // button transfers nothing.
    f->povikano = 1;
    f->show();
    f->Button1Click();
    EXPECT_FALSE(f->isVisible());

    // Three single scans of one item are one line of 3; the rolls one line
    // with a serial row each.
    EXPECT_EQ(stored("select group_concat(itemno order by iddok2) from dok2"), QStringLiteral("A1,A3"));
    EXPECT_EQ(stored("select kol0 from dok2 where itemno='A1'"), QStringLiteral("3"));
    // Each roll keeps its own serial and klasa under the single A3 line, and the quantity is
    // stored whole: 5.4 becomes 5. The unknown code scanned last adds no line.
    EXPECT_EQ(stored("select group_concat(concat(s.sbroj,':',s.klasa,':',s.kolvl) order by s.idsbroevi)"
                     " from sbroevi s join dok2 l on (l.iddok2=s.iddok2) where l.itemno='A3'"),
              QStringLiteral("ROL1:1:5,ROL2:3:2"));
    // The stock of the lines is rebuilt.
    EXPECT_EQ(stored("select kolicina from zaliha where mag='M1' and itemno='A1'"), QStringLiteral("3"));
}

TEST_F(ScannerTest, AReceiptWithLinesIsRefused)
{
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {{"A2", {{"kol0", "1"}}}});
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    scan({QStringLiteral("5310000000011")});
    f->povikano = 1;
    f->Button1Click();
    // The refusal must leave the receipt as it was, so the single A2 line is counted afterwards.
    EXPECT_EQ(ui->dialogs().messages().last(), kDocumentNotEmptyText);
    EXPECT_EQ(count("select count(*) from dok2"), 1);

    // Not opened from a receipt: nothing goes anywhere.
    clearReceipts();
    // This receipt is empty, so the refusal tested above no longer applies and povikano alone
    // decides that no line is written.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"), {});
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    f->povikano = 2;
    f->Button1Click();
    EXPECT_EQ(count("select count(*) from dok2"), 0);
}

} // namespace
