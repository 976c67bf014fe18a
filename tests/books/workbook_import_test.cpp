// The workbook imports into vouchers: the utility's invoice blocks into the
// open voucher, the sales workbook into an empty voucher with its buyers,
// and the shop workbooks into new vouchers through the account mapping;
// each all or nothing and refused a second time.

#include "overviews_fixture.h"

#include "books/workbook_import.h"
#include "core/errors.h"
#include "core/text.h"
#include "ledger/journal/journallines.h"
#include "office/workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using books::WorkbookImport;

// One invoice block of the utility's workbook from row `r`.
struct UtilityBlock {
    // Becomes the description of the lines posted from the block. A block without it posts
    // nothing, even when it has a total.
    QString text;
    // Written as text, dd.MM.yyyy. It dates the lines and gives the period in their remark:
    // 15.03.2025 becomes "Период 03.2025".
    QString date;
    // Six characters, compared with the kod of the partners. Without a match the customer line
    // gets partner 0.
    QString code;
    // Used when the code finds no partner: a shortened form of it then goes into baraj1 of the
    // customer line.
    QString name;
    // The amounts for accounts 74034, 74035, 74036 and 740361, in that order. QVariant lets a test
    // leave a cell empty or put a word where a number belongs.
    QVariant parts[4];
    // The amount the customer owes. What the parts leave uncovered is posted to 2301 as VAT; with
    // a total of 0 the block is skipped.
    QVariant total;
};

void putBlock(office::Sheet& sheet, int r, const UtilityBlock& b)
{
    // The texts in columns 2 and 9 of the first row mark the start of a block; the other cells lie
    // at fixed distances below it.
    sheet.setValue(r, 2, QStringLiteral("КЈП ТРИВЕЛКА"));
    sheet.setValue(r, 9, QStringLiteral("СМЕТКА"));
    sheet.setValue(r + 4, 7, b.text);
    sheet.setValue(r + 4, 9, b.date);
    // The customer's code stands in characters 19 to 24 of its cell.
    sheet.setValue(r + 6, 7, QStringLiteral("Шифра на корисник:") + b.code);
    sheet.setValue(r + 11, 7, b.name);
    // Distances from the first row of the block; the fourth part stands at 24, not 23. A block
    // starting at row 49 has its first part in row 69, column 9, which is cell I69.
    const int rows[4] = {20, 21, 22, 24};
    for (int i = 0; i < 4; ++i)
        sheet.setValue(r + rows[i], 9, b.parts[i]);
    sheet.setValue(r + 29, 9, b.total);
}

// Holds what the three kinds of import share: the accounts they post to, a folder for the
// workbooks, and readers that turn a voucher's lines and header into text for comparison. The
// derived fixtures add a workbook builder and the data their own import looks up.
class WorkbookImportTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        OverviewsTest::SetUp();
        // Partner 12 carries the code K00123 that the utility blocks refer to. Account 9999 must
        // stay out of the chart, because a shop test counts on the ledger refusing it.
        scenario.chart("000", {{"2300", QStringLiteral("ДДВ излезни")},
                               {"2301", QStringLiteral("ДДВ излезни КЈП")},
                               {"7000", QStringLiteral("Приходи од продажба на стоки")},
                               {"7401", QStringLiteral("Приходи продавница 1")},
                               {"74034", QStringLiteral("Вода")},
                               {"74035", QStringLiteral("Канализација")},
                               {"74036", QStringLiteral("Отпад")},
                               {"740361", QStringLiteral("Отпад домаќинства")}})
            .partner(12, QStringLiteral("Потрошувач ДООЕЛ"), {{QStringLiteral("kod"), QStringLiteral("K00123")}});
        ASSERT_TRUE(folder.isValid());
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    WorkbookImport importer()
    {
        // A new object on each call, so the refusal of a second import cannot rest on anything the
        // first object remembered.
        WorkbookImport w(db(), dm->ledgerSession());
        return w;
    }

    // The voucher's lines in line order:
    // "konto|firma|data|dval|opis|zabeleska|dolguva|pobaruva|baraj1".
    QStringList lines(const QString& kcgpn)
    {
        QStringList out;
        // Read from the database and not from the ledger's datasets, so a line shows up here when
        // it has really been written. Ordering by red makes the order of posting part of what is
        // checked.
        auto rs = db().query(data::Sql("select konto, firma, data, dval, opis, zabeleska, dolguva, pobaruva, baraj1"
                                       " from gkniga where kcgpn=? order by red",
                                       {kcgpn}));
        while (rs.next())
            out << QStringList{rs.text(0), rs.text(1), rs.value(2).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                               rs.text(3), rs.text(4), rs.text(5), rs.amount(6).toString(2), rs.amount(7).toString(2),
                               rs.text(8)}
                       .join(u'|');
        return out;
    }
    // "data_kn|dolguva|pobaruva" of a header.
    QString header(const QString& kcgpn)
    {
        auto rs = db().query(data::Sql("select data_kn, dolguva, pobaruva from gkniga2 where kcgpn=?", {kcgpn}));
        // A voucher without a header gives an empty text.
        if (!rs.next())
            return {};
        const QString out = rs.value(0).toDate().toString(QStringLiteral("dd.MM.yyyy")) + u'|'
                            + rs.amount(1).toString(2) + u'|' + rs.amount(2).toString(2);
        // Reads the result to its end. The text comes from the first row, so a second header with
        // the same key would not show here.
        while (rs.next()) {
        }
        return out;
    }
    // Opens voucher `nnalog` of the session's subgroup in the ledger's
    // datasets; its key.
    QString openVoucher(const QString& nnalog)
    {
        // An empty key tells the caller that the voucher was not opened. Otherwise the voucher is
        // the current row of Qgkniga2, and a number such as 0002 becomes nalog 10-0002.
        if (newVoucher(nnalog).isEmpty())
            return {};
        return data::F(dm->Qgkniga2, "kcgpn")->asString();
    }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }

    QTemporaryDir folder;
};

TEST_F(WorkbookImportTest, UtilityInvoicesIntoTheOpenVoucher)
{
    const QString kcgpn = openVoucher(QStringLiteral("0002"));
    ASSERT_FALSE(kcgpn.isEmpty());
    office::Workbook book;
    // The new sheet stands behind the one a workbook starts with, so it is number 2, the last
    // argument of utility below.
    office::Sheet& sheet = book.addSheet(QStringLiteral("Сметки"));
    // The parts make 900 of the 1180, so the remaining 280 goes to 2301. The last two parts give
    // no line.
    putBlock(sheet, 3, {QStringLiteral("Вода март"), QStringLiteral("15.03.2025"), QStringLiteral("K00123"),
                        QStringLiteral("Потрошувач"), {800, 100, 0, QString()}, 1180});
    // A block without a total: skipped whole, so the marker inside its rows
    // starts nothing.
    putBlock(sheet, 47, {QStringLiteral("Вода април"), QStringLiteral("15.04.2025"), QStringLiteral("K00123"),
                         QStringLiteral("Потрошувач"), {0, 0, 0, 0}, 0});
    putBlock(sheet, 57, {QStringLiteral("Внатре во блок"), QStringLiteral("15.04.2025"), QStringLiteral("K00123"),
                         QStringLiteral("Потрошувач"), {999, 0, 0, 0}, 999});
    // A block without text, then one whose parts make its total and whose
    // customer is no partner.
    putBlock(sheet, 91, {QString(), QStringLiteral("15.05.2025"), QStringLiteral("K00123"), QStringLiteral("Потрошувач"),
                         {100, 0, 0, 0}, 100});
    // 300 + 100 + 60 + 40 = 500 is the whole total, so nothing remains for VAT and there is no
    // 2301 line.
    putBlock(sheet, 135, {QStringLiteral("Вода јуни"), QStringLiteral("20.06.2025"), QStringLiteral("ZZ9999"),
                          QStringLiteral("Марко Марковски од Тетово"), {300, 100, 60, 40}, 500});
    const QString file = path(QStringLiteral("Фактури КЈП Тривелка.xlsx"));
    book.saveAs(file);
    // The file is looked up in a folder by its fixed name.
    EXPECT_EQ(books::utilityWorkbookPath(folder.path()), file);

    WorkbookImport w = importer();
    QList<int> rowsSeen;
    // progress reports the first row of each block found, including those that are then skipped
    // for lack of a total or a text.
    w.progress = [&](const QString&, int row) { rowsSeen << row; };
    const books::WorkbookResult r = w.utility(file, kcgpn, 1, 2);
    EXPECT_EQ(r.nalog, QStringLiteral("10-0002"));
    // Blocks found: the marker inside the skipped block's rows is not one.
    EXPECT_EQ(rowsSeen, (QList<int>{3, 47, 91, 135}));
    // Per block the customer's debit comes first, then the VAT if there is any, then the parts
    // that are not 0. The customer line has 15 in dval, the others 0.
    EXPECT_EQ(lines(kcgpn),
              (QStringList{"1200|12|15.03.2025|15|Вода март|Период 03.2025|1180.00|0.00|",
                           "2301|0|15.03.2025|0|Вода март|Период 03.2025|0.00|280.00|",
                           "74034|0|15.03.2025|0|Вода март|Период 03.2025|0.00|800.00|",
                           "74035|0|15.03.2025|0|Вода март|Период 03.2025|0.00|100.00|",
                           "1200|0|20.06.2025|15|Вода јуни|Период 06.2025|500.00|0.00|Марко Марковски",
                           "74034|0|20.06.2025|0|Вода јуни|Период 06.2025|0.00|300.00|",
                           "74035|0|20.06.2025|0|Вода јуни|Период 06.2025|0.00|100.00|",
                           "74036|0|20.06.2025|0|Вода јуни|Период 06.2025|0.00|60.00|",
                           "740361|0|20.06.2025|0|Вода јуни|Период 06.2025|0.00|40.00|"}));
    // 1180 + 500 = 1680 on both sides: the header totals must follow the imported lines.
    EXPECT_TRUE(header(kcgpn).endsWith(QStringLiteral("|1680.00|1680.00")));

    // The same workbook again adds nothing.
    EXPECT_THROW(importer().utility(file, kcgpn, 1, 2), core::FileError);
    // Four lines from the first block and five from the last, as before the second attempt.
    EXPECT_EQ(lines(kcgpn).size(), 9);
}

TEST_F(WorkbookImportTest, UtilityCellsThatDoNotReadImportNothing)
{
    // One voucher serves all the cases, which works because each of them has to leave it empty.
    const QString kcgpn = openVoucher(QStringLiteral("0002"));
    struct Case {
        const char* what;
        UtilityBlock bad;
        int sheet;
        QString named;   // what the refusal names
    };
    // This block is valid and stands first in each workbook, so a fault in the second one shows
    // whether the first was already written.
    const UtilityBlock good{QStringLiteral("Вода март"), QStringLiteral("15.03.2025"), QStringLiteral("K00123"),
                            QString(), {800, 100, 0, 0}, 1180};
    UtilityBlock badWater = good;
    badWater.parts[0] = QStringLiteral("осумсто");
    UtilityBlock noWater = good;
    noWater.parts[0] = QVariant();
    UtilityBlock badDate = good;
    badDate.date = QStringLiteral("март 2025");
    // The bad block starts at row 49: its water amount is in row 49 + 20 = 69 and its date in row
    // 49 + 4 = 53. The last case has a good block but asks for sheet 3 of a workbook that has one.
    const Case cases[] = {{"water amount not a number", badWater, 1, QStringLiteral("I69")},
                          {"water amount empty", noWater, 1, QStringLiteral("ред 69, колона 9")},
                          {"date", badDate, 1, QStringLiteral("ред 53, колона 9")},
                          {"sheet", good, 3, QStringLiteral("лист 3")}};
    for (const Case& c : cases) {
        office::Workbook book;
        putBlock(book.sheet(1), 1, good);
        putBlock(book.sheet(1), 49, c.bad);
        const QString file = path(QStringLiteral("Фактури КЈП Тривелка.xlsx"));
        book.saveAs(file);
        try {
            importer().utility(file, kcgpn, 1, c.sheet);
            // Reached when the import did not throw, which is a failure here.
            ADD_FAILURE() << c.what;
        } catch (const core::FileError& e) {
            // The refusal has to name the cell or the sheet, so that the user can find it in the
            // workbook.
            EXPECT_TRUE(e.text().contains(c.named)) << c.what << ": " << e.text().toStdString();
        }
        EXPECT_TRUE(lines(kcgpn).isEmpty()) << c.what;
    }
}

class SalesImportTest : public WorkbookImportTest {
protected:
    // One row of the sales workbook. An invoice may take several rows, one per item.
    struct Row {
        QDate date;
        QString mb;
        QString name;
        QString item;
        double net, vat, gross;
        QString invoice;
    };
    // The default heading has spaces around it and is still accepted; a test passes another
    // heading to have the workbook refused.
    QString salesBook(const QList<Row>& rows, const QString& heading = QStringLiteral(" DATUM_VALUTA "))
    {
        office::Workbook book;
        office::Sheet& s = book.sheet(1);
        s.setValue(1, 3, heading);
        s.setValue(1, 14, QStringLiteral("BROJ"));
        // Row 1 holds the headings, so the data starts in row 2.
        int r = 2;
        for (const Row& row : rows) {
            s.setValue(r, 2, row.date);
            s.setValue(r, 4, row.mb);
            s.setValue(r, 6, row.name);
            s.setValue(r, 7, row.item);
            s.setValue(r, 10, row.net);
            s.setValue(r, 11, row.vat);
            s.setValue(r, 12, row.gross);
            s.setValue(r, 14, row.invoice);
            ++r;
        }
        const QString file = path(QStringLiteral("Veldora.xlsx"));
        book.saveAs(file);
        return file;
    }
    void SetUp() override
    {
        WorkbookImportTest::SetUp();
        // Item A1 has its work unit, B2 none.
        for (auto [item, unit] : {std::pair{"A1", "7401"}, std::pair{"B2", ""}})
            db().exec(data::Sql("insert into parts (knig, itemno, citemno, rnedin) values (1,?,?,?)",
                                {QString::fromLatin1(item), dm->ledgerSession().citemno(QString::fromLatin1(item)),
                                 QString::fromLatin1(unit)}));
    }
};

TEST_F(SalesImportTest, InvoicesVatAndRevenueWithTheirBuyers)
{
    const QString kcgpn = openVoucher(QStringLiteral("0003"));
    // Both rows name the same unknown buyer, who must be added once. The VAT of both, 180 + 25 =
    // 205, makes a single line on 2300.
    const QString file = salesBook({{QDate(2025, 3, 10), "4030999", "Alfa", "A1", 1000, 180, 1180, "F-1"},
                                    {QDate(2025, 3, 20), "4030999", "Alfa", "X9", 500, 25, 525, "F-2"}});
    EXPECT_EQ(books::salesWorkbookPath(folder.path()), file);
    const books::WorkbookResult r = importer().sales(file, kcgpn);
    EXPECT_EQ(r.partnersAdded, 1);
    const int buyer = db().scalar(data::Sql("select firma from firmi where fir_mb='4030999'")).toInt();
    // The new buyer gets a number above partner 12, who is already there.
    EXPECT_GT(buyer, 12);
    EXPECT_EQ(db().scalar(data::Sql("select fir_ime from firmi where firma=?", {buyer})).toString(),
              core::en_mb(QStringLiteral("Alfa")));
    const QString b = QString::number(buyer);
    // Invoices keep their own dates. VAT and revenue are summed for the month and dated on its
    // last day, 31 March.
    EXPECT_EQ(lines(kcgpn), (QStringList{"1200|" + b + "|10.03.2025|30|Ф-ра F-1||1180.00|0.00|",
                                         "1200|" + b + "|20.03.2025|30|Ф-ра F-2||525.00|0.00|",
                                         "2300|0|31.03.2025|0|ДДВ излезни фактури за 3-2025||0.00|205.00|",
                                         "7000|0|31.03.2025|0|за месец3-2025||0.00|500.00|",
                                         "7401|0|31.03.2025|0|за месец3-2025||0.00|1000.00|"}));
    // The header takes the end of the month as its date, and 1180 + 525 = 1705 equals 205 + 500 +
    // 1000.
    EXPECT_EQ(header(kcgpn), QStringLiteral("31.03.2025|1705.00|1705.00"));
}

TEST_F(SalesImportTest, RowsOfOneInvoiceAndTheVoucherItNeeds)
{
    // The buyer is found by fir_mb, so the import adds no partner although the workbook spells the
    // name differently.
    scenario.partner(20, QStringLiteral("Купувач"), {{QStringLiteral("fir_mb"), QStringLiteral("5000001")}});
    // The first two rows share number and date and become one line of 118 + 236 = 354. The last
    // row has number F-7 again but another date, and stays a line of its own.
    const QString file = salesBook({{QDate(2025, 4, 1), "5000001", "Kupuvac", "A1", 100, 18, 118, "F-7"},
                                    {QDate(2025, 4, 1), "5000001", "Kupuvac", "B2", 200, 36, 236, "F-7"},
                                    {QDate(2025, 4, 2), "5000001", "Kupuvac", "A1", 10, 2, 12, "F-8"},
                                    {QDate(2025, 4, 3), "5000001", "Kupuvac", "A1", 10, 2, 12, "F-7"}});

    // A voucher with lines already: nothing imported, no buyer added.
    const QString used = openVoucher(QStringLiteral("0004"));
    line(QStringLiteral("1000"), 5, 0);
    // Writes the line to the database, where the import has to find the voucher no longer empty.
    dm->applyLines();
    try {
        importer().sales(file, used);
        ADD_FAILURE();
    } catch (const books::ImportRefused& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Потребно е претходно да отворите празен налог."));
    }
    EXPECT_EQ(lines(used).size(), 1);

    const QString kcgpn = openVoucher(QStringLiteral("0005"));
    EXPECT_EQ(importer().sales(file, kcgpn).partnersAdded, 0);
    const QStringList got = lines(kcgpn);
    // Three invoices, one VAT line and two revenue lines. Stops the test here if the count is off,
    // before the parts of the list are compared.
    ASSERT_EQ(got.size(), 6);
    EXPECT_EQ(got.mid(0, 3), (QStringList{"1200|20|01.04.2025|30|Ф-ра F-7||354.00|0.00|",
                                          "1200|20|02.04.2025|30|Ф-ра F-8||12.00|0.00|",
                                          "1200|20|03.04.2025|30|Ф-ра F-7||12.00|0.00|"}));
    // The item without its work unit is revenue of 7000.
    EXPECT_EQ(got.mid(4), (QStringList{"7000|0|30.04.2025|0|за месец4-2025||0.00|200.00|",
                                       "7401|0|30.04.2025|0|за месец4-2025||0.00|120.00|"}));

    // A workbook without its heading.
    const QString other = salesBook({{QDate(2025, 4, 1), "5000001", "Kupuvac", "A1", 1, 0, 1, "F-9"}},
                                    QStringLiteral("DATUM"));
    try {
        // The voucher is new and empty, so the heading is what gets the workbook refused.
        importer().sales(other, openVoucher(QStringLiteral("0006")));
        ADD_FAILURE();
    } catch (const core::FileError& e) {
        EXPECT_EQ(e.text(), other + QStringLiteral(" Fajlot ima problem ili prodavnicata ne e otvorena"));
    }
}

class ShopImportTest : public WorkbookImportTest {
protected:
    // One row of a shop workbook. partner and e are QVariant because an empty cell and a 0 are
    // different input.
    struct Row {
        QString konto;
        QVariant partner;
        QString name;
        QVariant e;
        QDate date;
        double debit, credit;
        QDate due;
        QString opis;
    };
    QString shopBook(const QString& name, const QList<Row>& rows)
    {
        office::Workbook book;
        office::Sheet& s = book.sheet(1);
        // The heading stands in row 5, with the data right below it from row 6.
        s.setValue(5, 8, QStringLiteral("Pobarva"));
        int r = 6;
        for (const Row& row : rows) {
            s.setValue(r, 2, row.konto);
            s.setValue(r, 3, row.partner);
            s.setValue(r, 4, row.name);
            s.setValue(r, 5, row.e);
            s.setValue(r, 6, row.date);
            s.setValue(r, 7, row.debit);
            s.setValue(r, 8, row.credit);
            // Without a due date the cell stays unwritten, and the line gets 0 in dval.
            if (row.due.isValid())
                s.setValue(r, 10, row.due);
            s.setValue(r, 12, row.opis);
            ++r;
        }
        const QString file = path(name);
        book.saveAs(file);
        return file;
    }
    void SetUp() override
    {
        WorkbookImportTest::SetUp();
        // The same table maps shops to voucher subgroups and workbook accounts to ledger accounts:
        // P1 gives subgroup 15, and 4000 is posted to 2200. P7 leads to "ab", which the import
        // must refuse as a subgroup.
        db().exec(QStringLiteral("insert into konta_paralel (knig, client, konto1, konto2) values"
                                 " (1,1,'P1','15'), (1,1,'4000','2200'), (1,1,'P7','ab')"));
    }
};

TEST_F(ShopImportTest, AWorkbookIntoTheNewVoucherItsNameGives)
{
    // The name gives the voucher: P1 maps to subgroup 15, and 23 is padded to 0023, so it becomes
    // 15-0023. Text after the number does not count.
    const QString file = shopBook(QStringLiteral("P1-23 maj.xlsx"),
                                  {{"1200", 0, {}, 150, QDate(2025, 5, 1), 100.50, 0, QDate(2025, 5, 31), "Продажба 1"},
                                   {"1200", QVariant(), {}, 50, QDate(2025, 5, 2), 101.50, 0, {}, "Продажба 2"},
                                   {"4000", 77, "Нова Фирма", {}, QDate(2025, 5, 3), 0, 202, {}, "Набавка"},
                                   {"1200", 5, "Друго име", {}, QDate(2025, 5, 4), 0.49, 0, {}, "Алфа"}});
    const books::WorkbookResult r = importer().shop(file);
    EXPECT_EQ(r.nalog, QStringLiteral("15-0023"));
    EXPECT_EQ(r.partnersAdded, 1);
    const QString kcgpn = QStringLiteral("1#1#2025#15#15-0023");
    // Amounts are rounded to whole ones, halves to the even neighbour: 100.50 gives 100, 101.50
    // gives 102 and 0.49 gives 0. Partner 0 with 150 in column 5 becomes 200150, while the empty
    // partner with 50 stays 0. From 1 to 31 May is 30 days, the dval of the first line.
    EXPECT_EQ(lines(kcgpn), (QStringList{"1200|200150|01.05.2025|30|Продажба 1||100.00|0.00|",
                                         "1200|0|02.05.2025|0|Продажба 2||102.00|0.00|",
                                         "2200|77|03.05.2025|0|Набавка||0.00|202.00|",
                                         "1200|5|04.05.2025|0|Алфа||0.00|0.00|"}));
    // The date is that of the last row, and the rounded debits 100 + 102 + 0 balance the credit of
    // 202.
    EXPECT_EQ(header(kcgpn), QStringLiteral("04.05.2025|202.00|202.00"));
    // Subgroup 15 has to be there after the import, in group 1.
    EXPECT_EQ(db().scalar(data::Sql("select concat(grupa_kn) from gkniga3 where knig=1 and podgrupa_kn='15'")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(db().scalar(data::Sql("select fir_ime from firmi where firma=77")).toString(), QStringLiteral("Нова Фирма"));
    // A partner already on file keeps the stored name, whatever the workbook calls it.
    EXPECT_EQ(db().scalar(data::Sql("select fir_ime from firmi where firma=5")).toString(), QStringLiteral("Алфа ДОО"));
}

TEST_F(ShopImportTest, RefusedWorkbooksWriteNothing)
{
    // These rows balance and bring a new partner, 91, so a refusal below comes from the file name,
    // and any early write would show.
    const QList<Row> rows{{"1200", 0, {}, {}, QDate(2025, 5, 1), 10, 0, {}, "Продажба"},
                          {"1200", 91, "Нова", {}, QDate(2025, 5, 1), 0, 10, {}, "Поврат"}};
    shopBook(QStringLiteral("P1-5.xlsx"), {{"1000", 0, {}, {}, QDate(2025, 5, 1), 1, 1, {}, "Постоечки"}});
    importer().shop(path(QStringLiteral("P1-5.xlsx")));
    // Counted after the first import, so the checks below measure what the refused workbooks add.
    const int before = count(QStringLiteral("select count(*) from gkniga"));
    struct Case {
        const char* file;
        QString says;
    };
    // In order: a shop without a mapping, a mapping to an unusable subgroup, a name without a
    // dash, and a number already taken. P1-0005 and P1-5 both lead to 15-0005, so leading zeros do
    // not make a new voucher.
    const Case cases[] = {{"P9-1 jun.xlsx", QStringLiteral("продавницата P9")},
                          {"P7-1 jun.xlsx", QStringLiteral("подгрупата ab")},
                          {"bez crticka.xlsx", QStringLiteral("bez crticka.xlsx")},
                          {"P1-0005 jun.xlsx", QStringLiteral("налогот 15-0005 веќе постои")}};
    for (const Case& c : cases) {
        const QString file = shopBook(QString::fromUtf8(c.file), rows);
        try {
            importer().shop(file);
            ADD_FAILURE() << c.file;
        } catch (const books::ImportRefused& e) {
            EXPECT_TRUE(e.text().contains(c.says)) << e.text().toStdString();
        }
        QFile::remove(file);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where firma=91")), 0);

    // A failure in the middle of the writes: no voucher, partner or subgroup.
    const QString file = shopBook(QStringLiteral("P1-6 jun.xlsx"),
                                  {{"1200", 92, "Нова", {}, QDate(2025, 5, 1), 10, 0, {}, "Продажба"},
                                   {"9999", 0, {}, {}, QDate(2025, 5, 1), 0, 10, {}, "Непостоечко конто"}});
    EXPECT_THROW(importer().shop(file), ledger::JournalRefused);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga2 where nalog='15-0006'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where firma=92")), 0);
    // The same workbook a second time.
    EXPECT_THROW(importer().shop(path(QStringLiteral("P1-5.xlsx"))), core::KovraError);
    // Still the count from before the loop, so neither the failed import nor the repeated one left
    // a line behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), before);
}

} // namespace
} // namespace kovra::test
