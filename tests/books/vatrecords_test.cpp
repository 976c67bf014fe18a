// The VAT records workbook: the period's VAT accounts with their marks, and
// the invoice rows written from goods documents and hand postings.

#include "books/overviews_fixture.h"
#include "books/vatrecords.h"
#include "core/paths.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/workbook_template.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using books::VatRecords;
using books::VatSources;

const QDate D1(2025, 1, 1);
const QDate D2(2025, 3, 31);

// The usual path: put documents and postings into the database, call test to build the account
// lists with their marks, then fill to write the invoice rows, and read the saved workbook back
// from disk. fill works with the marks as they stand, so a change of marks belongs between the two
// calls.
class VatRecordsTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        OverviewsTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // These values of partner 8 come back in the invoice rows: the tax number in column 2,
        // address and place joined by a space in column 4, and the country in column 5 of the
        // export sheet.
        db().exec(QStringLiteral("update firmi set fir_edb='0401234567890', fir_adresa='Партизанска 1', "
                                 "fir_mesto='Битола', fir_zemja='Србија' where firma=8"));
        vat = std::make_unique<VatRecords>(db());
        office::Workbook wb;
        // Issued ("Sheet1"), received and export invoices.
        for (const char* name : {"", "Влезни", "Извоз"}) {
            // `*name` looks at the first character: a name without one takes the sheet a new
            // workbook already has, the others are added behind it. This gives the sheet numbers
            // 1, 2 and 3 used below.
            office::Sheet& s = *name ? wb.addSheet(QString::fromUtf8(name)) : wb.sheet(1);
            s.setValue(8, 2, QStringLiteral("ЕДБ"));
            // J4 sums from J9 because the invoice rows start at row 9 and column 10 holds the VAT
            // at 18 %.
            s.setFormula(4, 10, QStringLiteral("SUM(J9:J100)"));
        }
        // fill looks for the template under this name in the folder it is given.
        wb.saveAs(QDir(folder.path()).filePath(QStringLiteral("ДДВ евиденции.xlsx")));
    }
    void TearDown() override
    {
        // VatRecords was built on db(), so it goes before the base fixture is torn down.
        vat.reset();
        OverviewsTest::TearDown();
    }

    // A hand posting line of voucher `nalog` (no goods document behind it).
    void post(const QString& nalog, const QString& konto, double dolguva, double pobaruva, const QString& opis,
              int firma = 8, const QDate& date = QDate(2025, 2, 10))
    {
        // gline takes the partner before the account, the reverse of the order in post.
        gline(firma, konto, date, dolguva, pobaruva, opis, {}, 0, 0, nalog);
    }
    void goodsDocument(const QString& dok, int firma, const QString& faktura, double osn1, double ddv1, int vogotovo = 0)
    {
        // Base and VAT are stored with their decimals, while the workbook shows whole amounts:
        // 847.46 reads back as 847 and 152.54 as 153. The partner key is built from the number, so
        // partner 8 gives 1#1#8.
        db().exec(data::Sql("insert into dok1 (kcg,mag,dok,data,firma,cfirma,faktura,vogotovo,osn1,ddv1) values"
                            " ('1#1#2025','01',?,'2025-02-01',?,?,?,?,?,?)",
                            {dok, firma, QStringLiteral("1#1#%1").arg(firma), faktura, vogotovo,
                             QVariant::fromValue(core::Currency::fromDouble(osn1)),
                             QVariant::fromValue(core::Currency::fromDouble(ddv1))}));
    }
    books::WorkbookRun fill(const VatSources& sources = {})
    {
        // The four company values land in column 3 at the top of a sheet: the number in row 1, the
        // name in row 2, street and city joined in row 3. Tests that expect invoice rows call test
        // first, since the marks decide which rate columns a hand posting goes to.
        return vat->fill(session, D1, D2, sources, {QStringLiteral("0045"), QStringLiteral("Алфа ДОО"),
                                                    QStringLiteral("Илинденска 5"), QStringLiteral("Скопје")},
                         folder.path());
    }
    // Cells of a row as text ("" for an empty cell); dates are left out by
    // the callers (the template gives them no date format).
    static QStringList cells(const QString& path, int sheet, int row, std::initializer_list<int> cols)
    {
        // The file is opened anew on each call, so the checks see what was really saved. Sheets,
        // rows and columns count from 1.
        office::SheetReader r = office::SheetReader::fromXlsx(path);
        r.selectSheet(sheet);
        QStringList out;
        for (const int c : cols)
            out << r.text(row, c);
        return out;
    }
    static QStringList row(const QString& path, int sheet, int row)
    {
        // Columns 2 to 11 make ten cells, hence the comparison with ten empty strings where a row
        // must be blank.
        return cells(path, sheet, row, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    }
    static QVariant value(const QString& path, int sheet, int row, int col)
    {
        // Gives the raw value, which tells a text cell from a number, shows a date as its day
        // number and tells a missing cell from a filled one.
        office::SheetReader r = office::SheetReader::fromXlsx(path);
        r.selectSheet(sheet);
        return r.value(row, col);
    }
    // konto|iznos|d1|d2|iznos2 of an account table.
    static QStringList accounts(data::MemTable& t)
    {
        QStringList out;
        // The walk leaves the table past its last row. Callers must use first or locate again
        // before flipMark or openLines, which work on the current row.
        for (t.first(); !t.eof(); t.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(data::F(t, "konto")->asString())
                       .arg(data::F(t, "iznos")->asInteger())
                       .arg(data::F(t, "d1")->asInteger())
                       .arg(data::F(t, "d2")->asInteger())
                       .arg(data::F(t, "iznos2")->asInteger());
        return out;
    }

    QTemporaryDir folder;
    std::unique_ptr<VatRecords> vat;
};

TEST_F(VatRecordsTest, TestListsThePeriodsVatAccountsWithTheDefaultMarks)
{
    post(QStringLiteral("10-0001"), QStringLiteral("1300"), 180, 0, QStringLiteral("ф1"));
    post(QStringLiteral("10-0001"), QStringLiteral("1301"), 50, 0, QStringLiteral("ф1"));
    post(QStringLiteral("10-0001"), QStringLiteral("1302"), 0.4, 0, QStringLiteral("ф1"));   // rounds to 0
    // 1 May lies after D2, so this account is not listed in spite of its 20.
    post(QStringLiteral("10-0001"), QStringLiteral("1303"), 20, 0, QStringLiteral("ф1"), 8, QDate(2025, 5, 1));
    // Accounts of this group are listed by their credit side, so 90 and 10 come out positive.
    post(QStringLiteral("10-0002"), QStringLiteral("2300"), 0, 90, QStringLiteral("ф2"));
    post(QStringLiteral("10-0002"), QStringLiteral("2301"), 0, 10, QStringLiteral("ф2"));
    post(QStringLiteral("10-0003"), QStringLiteral("1210"), 700, 0, QStringLiteral("ф3"));

    // With false as the last argument 1210 stays out and M2310 is empty; the second call, with
    // true, lists it with its 700.
    vat->test(session, D1, D2, false);
    // d1 is the 18 % mark, which 1300 gets by default, and d2 the 5 % mark, which goes to 1301.
    EXPECT_EQ(accounts(vat->M1300), (QStringList{"1300|180|1|0|0", "1301|50|0|1|0"}));
    EXPECT_EQ(accounts(vat->M2300), (QStringList{"2300|90|1|0|0", "2301|10|0|1|0"}));
    EXPECT_TRUE(vat->M2310.isEmpty());

    vat->test(session, D1, D2, true);
    EXPECT_EQ(accounts(vat->M2310), (QStringList{"1210|700|1|0|0"}));

    // A click flips a mark: 1 to 0, anything else to 1.
    vat->M1300.first();
    VatRecords::flipMark(vat->M1300, "d1");
    VatRecords::flipMark(vat->M1300, "d2");
    EXPECT_EQ(accounts(vat->M1300).first(), QStringLiteral("1300|180|0|1|0"));
}

TEST_F(VatRecordsTest, ReceivedInvoicesFromGoodsDocumentsAndHandPostings)
{
    // Goods documents: a received invoice, an import receipt, and the goods
    // posting of the received one (not a hand posting).
    goodsDocument(QStringLiteral("prd"), 8, QStringLiteral("Ф-77"), 847.46, 152.54);
    // The import receipt gets no row: rows 9 to 13 hold Ф-77 and four hand-posted groups, and row
    // 14 is blank.
    goodsDocument(QStringLiteral("uvoz"), 8, QStringLiteral("У-1"), 1000, 180);
    // The filled dokbroj1 keeps this line out of the hand postings. Its 820 still counts in the
    // ledger total of 1300, but the workbook takes the VAT of the document itself, 152.54.
    db().exec(QStringLiteral("insert into gkniga (knig,client,godina,kcg,nalog,kcgpn,konto,data,opis,dolguva,dokbroj1)"
                             " values (1,1,2025,'1#1#2025','20-0001','1#1#2025#20#20-0001','1300','2025-02-01',"
                             "'прием',820,'01#prd#1')"));
    // Hand postings.
    post(QStringLiteral("10-0001"), QStringLiteral("2200"), 0, 1180, QStringLiteral("Фактура 123"));
    // The expected bases equal the VAT divided by its rate: 180 / 0.18 = 1000 here and 153 / 0.18
    // = 850 for the next voucher.
    post(QStringLiteral("10-0001"), QStringLiteral("1300"), 180, 0, QStringLiteral("Фактура 123"));
    post(QStringLiteral("10-0002"), QStringLiteral("2200"), 0, 1003, QStringLiteral("ф 5"));
    post(QStringLiteral("10-0002"), QStringLiteral("1300"), 153, 0, QStringLiteral("ф 5"));
    // No partner line: no row.
    post(QStringLiteral("10-0003"), QStringLiteral("1300"), 30, 0, QStringLiteral("без добавувач"));
    // VAT adding up to 0: no row.
    post(QStringLiteral("10-0004"), QStringLiteral("2200"), 0, 100, QStringLiteral("сторно"));
    post(QStringLiteral("10-0004"), QStringLiteral("1300"), 20, 0, QStringLiteral("сторно"));
    post(QStringLiteral("10-0004"), QStringLiteral("1300"), -20, 0, QStringLiteral("сторно"));
    // One voucher, two groups split by a line of another description; the
    // second uses an account marked for both rates and one marked for none.
    post(QStringLiteral("10-0005"), QStringLiteral("2200"), 0, 59, QStringLiteral("А"));
    post(QStringLiteral("10-0005"), QStringLiteral("1300"), 9, 0, QStringLiteral("А"));
    // This line ends the first group, so the lines with А before and after it make two rows, 12
    // and 13, instead of one. Б has VAT but no partner line and gives no row.
    post(QStringLiteral("10-0005"), QStringLiteral("1300"), 4, 0, QStringLiteral("Б"));
    post(QStringLiteral("10-0005"), QStringLiteral("2200"), 0, 105, QStringLiteral("А"));
    post(QStringLiteral("10-0005"), QStringLiteral("1301"), 5, 0, QStringLiteral("А"));
    post(QStringLiteral("10-0005"), QStringLiteral("1302"), 7, 0, QStringLiteral("А"));

    vat->test(session, D1, D2, false);
    // locate makes 1301 the current row, the one flipMark changes.
    ASSERT_TRUE(vat->M1300.locate(QStringLiteral("konto"), QStringLiteral("1301")));
    VatRecords::flipMark(vat->M1300, "d1");   // 1301 now both 18 % and 5 %
    const books::WorkbookRun run = fill();
    ASSERT_FALSE(run.saved.isEmpty()) << run.message.toStdString();

    const QString f123 = books::Izdvoj_fra(QStringLiteral("Фактура 123"));
    const QString address = QStringLiteral("Партизанска 1 Битола");
    const QString edb = QStringLiteral("0401234567890");
    const std::initializer_list<int> noDate{2, 3, 4, 5, 7, 8, 9, 10, 11};
    EXPECT_EQ(cells(run.saved, 2, 9, noDate), (QStringList{edb, "Гама ДОО", address, "Ф-77", "0", "0", "847", "153", "1"}));
    EXPECT_EQ(cells(run.saved, 2, 10, noDate), (QStringList{edb, "Гама ДОО", address, f123, "0", "0", "1000", "180", ""}));
    // Without a date format the cell reads back as its Excel day number: 1 January 2025 is 45658,
    // and 31 days more give 45689.
    EXPECT_EQ(value(run.saved, 2, 9, 6).toDouble(), 45689);    // 1 February 2025
    EXPECT_EQ(value(run.saved, 2, 10, 6).toDouble(), 45698);   // 10 February 2025
    EXPECT_EQ(cells(run.saved, 2, 11, {7, 8, 9, 10}), (QStringList{"0", "0", "850", "153"}));
    EXPECT_EQ(cells(run.saved, 2, 12, {7, 8, 9, 10}), (QStringList{"0", "0", "50", "9"}));
    // 1301 has 5 of VAT and both marks, so it counts at both rates: 5 / 0.05 = 100 in column 7,
    // and 5 / 0.18 = 27.8, shown as 28, in column 9. The 7 on the unmarked 1302 appears in no
    // column.
    EXPECT_EQ(cells(run.saved, 2, 13, {7, 8, 9, 10}), (QStringList{"100", "5", "28", "5"}));
    EXPECT_EQ(row(run.saved, 2, 14), QStringList(10, QString()));
    // The tax number must stay text, or its leading zero would be lost.
    EXPECT_EQ(value(run.saved, 2, 9, 2).typeId(), QMetaType::QString);
    EXPECT_EQ(value(run.saved, 2, 1, 3).toString(), QStringLiteral("0045"));
    // Filling must keep the formulas of the template.
    EXPECT_TRUE(office::WorkbookTemplate::open(run.saved).hasFormula(QStringLiteral("Влезни"), 4, 10));
    EXPECT_EQ(value(run.saved, 2, 3, 3).toString(), QStringLiteral("Илинденска 5 Скопје"));

    // "Во образец": the first account marked 18 % takes the 18 % total, the
    // first marked 5 % the 5 % total (here the same account 1301 takes 5 %).
    // The 18 % total: goods 153, hand postings 180 + 153 + 9 + 5 (1301 is
    // marked for both rates).
    EXPECT_EQ(accounts(vat->M1300), (QStringList{"1300|1196|1|0|500", "1301|5|1|1|5", "1302|7|0|0|0"}));
    ASSERT_TRUE(vat->M1300.locate(QStringLiteral("konto"), QStringLiteral("1300")));
    // The ledger total of 1300 is 820 + 180 + 153 + 30 + 20 - 20 + 9 + 4 = 1196. The 500 accounted
    // for in the workbook comes off it, leaving 696.
    EXPECT_EQ(vat->openLines(vat->M1300, session, D1, D2), 696);
}

TEST_F(VatRecordsTest, LedgerAndGoodsTotalsMeetInTheFirstMarkedAccount)
{
    goodsDocument(QStringLiteral("prd"), 8, QStringLiteral("Ф-1"), 3888.89, 700);
    db().exec(QStringLiteral("insert into gkniga (knig,client,godina,kcg,nalog,kcgpn,konto,data,opis,dolguva,dokbroj1)"
                             " values (1,1,2025,'1#1#2025','20-0001','1#1#2025#20#20-0001','1300','2025-02-01',"
                             "'прием',820,'01#prd#1')"));
    post(QStringLiteral("10-0001"), QStringLiteral("2200"), 0, 1180, QStringLiteral("Фактура 9"));
    post(QStringLiteral("10-0001"), QStringLiteral("1300"), 180, 0, QStringLiteral("Фактура 9"));
    vat->test(session, D1, D2, false);
    ASSERT_FALSE(fill().saved.isEmpty());
    // The ledger side is 820 + 180 = 1000. The workbook side is 700 from the document plus 180
    // posted by hand, 880.
    EXPECT_EQ(accounts(vat->M1300), (QStringList{"1300|1000|1|0|880"}));
    vat->M1300.first();
    // 1000 - 880 = 120 is still open. The call also leaves the account's lines in Qkn_vlf2, so it
    // has to come before the loop below.
    EXPECT_EQ(vat->openLines(vat->M1300, session, D1, D2), 120);
    // The goods posting is the line a list paints green.
    QStringList sources;
    for (vat->Qkn_vlf2.first(); !vat->Qkn_vlf2.eof(); vat->Qkn_vlf2.next())
        sources << data::F(vat->Qkn_vlf2, "dokbroj1")->asString();
    EXPECT_EQ(sources, (QStringList{"01#prd#1", ""}));
}

TEST_F(VatRecordsTest, IssuedAndExportInvoicesAndTheBoxes)
{
    goodsDocument(QStringLiteral("isk"), 8, QStringLiteral("И-1"), 100, 18);
    // vogotovo = 1 keeps this document off the sheet, so row 10 goes to the hand posting instead.
    goodsDocument(QStringLiteral("isk"), 8, QStringLiteral("И-2"), 200, 36, 1);   // paid in cash
    post(QStringLiteral("10-0001"), QStringLiteral("1200"), 590, 0, QStringLiteral("Ф 44"));
    post(QStringLiteral("10-0001"), QStringLiteral("2300"), 0, 90, QStringLiteral("Ф 44"));
    post(QStringLiteral("10-0001"), QStringLiteral("7400"), 0, 500, QStringLiteral("Ф 44"));
    // post has no parameters for the link, currency and rate, so an update adds them. It finds the
    // line by voucher and account, so each call needs a voucher number of its own. The foreign
    // amount is sum / 61.5, for example 615 / 61.5 = 10.
    auto exportLine = [&](const QString& nalog, const QString& vvrska, double sum) {
        post(nalog, QStringLiteral("1210"), sum, 0, QStringLiteral("извоз"));
        db().exec(data::Sql("update gkniga set vvrska=?, svaluta='EUR', kurs=61.5, doleur=? where nalog=? and konto='1210'",
                            {vvrska, sum / 61.5, nalog}));
    };
    exportLine(QStringLiteral("10-0002"), QStringLiteral("E-1"), 615);
    // This line and the next each break one condition met by E-1: a voucher number starting with
    // 00 here, an empty vvrska there. Neither gets a row, so row 10 of the export sheet is blank.
    exportLine(QStringLiteral("00-0001"), QStringLiteral("E-0"), 123);
    exportLine(QStringLiteral("10-0003"), QString(), 50);

    VatSources sources;
    sources.exports = true;
    vat->test(session, D1, D2, true);
    const books::WorkbookRun run = fill(sources);
    ASSERT_FALSE(run.saved.isEmpty());
    EXPECT_EQ(cells(run.saved, 1, 9, {5, 7, 8, 9, 10, 11}), (QStringList{"И-1", "0", "0", "100", "18", "1"}));
    EXPECT_EQ(cells(run.saved, 1, 10, {7, 8, 9, 10, 11}), (QStringList{"0", "0", "500", "90", ""}));
    EXPECT_EQ(row(run.saved, 1, 11), QStringList(10, QString()));
    // Column 7 is left out because the export sheet has its date there, where the other two have
    // it in column 6.
    EXPECT_EQ(cells(run.saved, 3, 9, {2, 3, 4, 5, 6, 8, 9, 10, 11}),
              (QStringList{"0401234567890", "Гама ДОО", "Партизанска 1 Битола", "Србија", "E-1", "615", "EUR", "61.5",
                           "10"}));
    EXPECT_EQ(row(run.saved, 3, 10), QStringList(10, QString()));

    // Every box unticked: the headers of sheets 1 and 2 only.
    const books::WorkbookRun none = fill(VatSources{false, false, false, false, false});
    ASSERT_FALSE(none.saved.isEmpty());
    for (const int sheet : {1, 2}) {
        EXPECT_EQ(value(none.saved, sheet, 2, 3).toString(), QStringLiteral("Алфа ДОО"));
        EXPECT_EQ(row(none.saved, sheet, 9), QStringList(10, QString()));
    }
    EXPECT_FALSE(value(none.saved, 1, 5, 4).isNull());
    // Unlike sheets 1 and 2, the export sheet does not even get the company name when its box is
    // unticked.
    EXPECT_FALSE(value(none.saved, 3, 2, 3).isValid());
}

TEST_F(VatRecordsTest, MissingTemplateSavesNothing)
{
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("ДДВ евиденции.xlsx")));
    const QString target = QDir(core::paths::tempDir()).filePath(QStringLiteral("ДДВ евиденции.xlsx"));
    // A workbook left here by an earlier test would make the last check fail.
    QFile::remove(target);
    const books::WorkbookRun run = fill();
    EXPECT_TRUE(run.saved.isEmpty());
    // The message names the full path where the template is expected, so the user can put it
    // there.
    EXPECT_EQ(run.message, QStringLiteral("Симнете го фајлот ДДВ евиденции.xlsx и сместете го во ") +
                               QDir(folder.path()).filePath(QStringLiteral("ДДВ евиденции.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace
} // namespace kovra::test
