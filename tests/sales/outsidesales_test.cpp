// Sales of outside point-of-sale programs: the fuel station's day export and
// the cash register's receipts read, the cash sales booked per shift, the
// partner sales invoiced once, the receipts booked and taken back.

#include "core/codepage.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "outgoing_fixture.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "sales/outsidesales.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::sales::testing {
namespace {

using core::Currency;

Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

// One sale line of the export: its 25 fields by position.
struct Sale {
    // Text, not a number, so that a test can also write a sale number that cannot be read. Where
    // the sale is invoiced, this number becomes the orderno of the document.
    const char* id;
    const char* item;
    const char* kol;
    // The price before any discount, read as prava_cena. Booking stores it in staracena, while the
    // charged price goes to cena.
    const char* list;
    const char* charged;
    // The amount of the whole line, not of one unit: 10 at 78 gives 780. It is written as given
    // and not calculated from kol and charged, so a new row has to keep the three consistent
    // itself.
    const char* amount;
    const char* when;     // "dd.MM.yyyy hh:mm"
    int shift;
    int type = 1;
    const char* partner = "";
    // The partner's number, read into firma. When the partner is created on import it is stored as
    // maticna, not as the firm's own key.
    const char* registry = "0";
    // A sale marked "картичка" puts its amount into nakarticka, which adds up to the card total of
    // the shift. With the default the sale is still booked but adds nothing to that total.
    const char* payment = "готовина";
};

QByteArray exportFile(const QList<Sale>& sales, const QString& head = QStringLiteral("id;Пиштол;Резервоар;Каса"))
{
    QString out = head + QStringLiteral(";\r\n");
    for (const Sale& s : sales) {
        // All 25 positions are present even when unset, because the reader goes by position;
        // leaving one out would shift every field after it.
        QStringList f(25);
        f[0] = QLatin1String(s.id);
        f[1] = QStringLiteral("2");
        // The item code stands in single quotes in the file, so the reader has to strip them
        // before the code can match an item.
        f[4] = QStringLiteral("'") + QLatin1String(s.item) + QStringLiteral("'");
        f[5] = QLatin1String(s.kol);
        f[6] = QLatin1String(s.list);
        f[7] = QLatin1String(s.charged);
        f[11] = QLatin1String(s.amount);
        f[13] = QLatin1String(s.when);
        f[14] = QString::number(s.shift);
        f[15] = QString::number(s.type);
        f[19] = QString::fromUtf8(s.partner);
        f[20] = QLatin1String(s.registry);
        f[21] = QStringLiteral("Дизел");
        f[22] = QStringLiteral("рег.");
        f[23] = QStringLiteral("SK-1234");
        f[24] = QString::fromUtf8(s.payment);
        out += f.join(u';') + QStringLiteral(";\r\n");
    }
    // The export is UTF-8, unlike the receipts of the cash register, which are written in Cp1251.
    return out.toUtf8();
}

// Two shifts of 14 March 2025 and one partner sale, a sale of another day.
const QList<Sale> kDay{
    {"1", "95", "10", "80", "78", "780", "14.03.2025 07:10", 1, 1, "", "0", "картичка"},
    {"2", "95", "15", "80", "78", "1170", "14.03.2025 08:20", 1},
    {"3", "95", "5", "80", "80", "400", "14.03.2025 09:00", 1},
    {"4", "D2", "20,5", "70", "70", "1435", "14.03.2025 15:00", 2},
    {"5", "D2", "40", "70", "68", "2720", "14.03.2025 16:00", 2, kPartnerSale, "Превоз ДОО", "4455667"},
    {"6", "95", "9", "80", "78", "702", "13.03.2025 22:00", 1},
};

TEST(FuelExport, ReadsTheDaysSalesByPosition)
{
    // Five of the six sales remain: the last one is dated 13 March and is dropped by the day
    // passed in.
    const auto sales = readFuelExport(exportFile(kDay), QStringLiteral("export.csv"), QDate(2025, 3, 14));
    ASSERT_EQ(sales.size(), 5u);
    EXPECT_EQ(sales[0].itemno, QStringLiteral("95"));   // the quotes removed
    // The amount is taken over only for a card payment: the first sale is paid by card and gives
    // 780, the second is paid in cash and gives 0.
    EXPECT_EQ(sales[0].nakarticka, 780);
    EXPECT_EQ(sales[1].nakarticka, 0);
    EXPECT_EQ(sales[3].kol, cur("20.5"));              // the workstation's decimal comma
    const OutsideSale& partner = sales[4];
    EXPECT_EQ(partner.tip, kPartnerSale);
    EXPECT_EQ(partner.firma, 4455667);
    EXPECT_EQ(partner.fir_ime, QStringLiteral("Превоз ДОО"));
    EXPECT_EQ(partner.opis1, QStringLiteral("Дизел"));
    // Two neighbouring fields, 22 and 23, joined with a space.
    EXPECT_EQ(partner.opis2, QStringLiteral("рег. SK-1234"));
    EXPECT_EQ(partner.suma, 2720);
}

TEST(FuelExport, CashSalesAreSummedPerShiftItemAndPrices)
{
    // Lines are grouped by shift, item and both prices, so one item sold at two charged prices
    // gives two lines in the same shift.
    const auto shifts = cashShifts(readFuelExport(exportFile(kDay), QStringLiteral("export.csv"), QDate(2025, 3, 14)));
    ASSERT_EQ(shifts.size(), 2u);
    const ShiftSales& first = shifts[0];
    EXPECT_EQ(first.smena, 1);
    // Only the first sale of the shift was paid by card, so the total is its 780 and not the 2350
    // of all three sales.
    EXPECT_EQ(first.card, 780);
    ASSERT_EQ(first.lines.size(), 2u);
    EXPECT_EQ(first.lines[0].itemno, QStringLiteral("95"));
    EXPECT_EQ(first.lines[0].cena, cur("78"));
    EXPECT_EQ(first.lines[0].prava_cena, cur("80"));
    // 10 + 15 from the two sales charged at 78. The third sale has the same item and list price
    // but was charged at 80, so its 5 stay on a line of their own.
    EXPECT_EQ(first.lines[0].kol, cur("25"));
    EXPECT_EQ(first.lines[1].cena, cur("80"));
    EXPECT_EQ(first.lines[1].kol, cur("5"));
    // The partner sale is no cash sale.
    ASSERT_EQ(shifts[1].lines.size(), 1u);
    // Shift 2 also holds the partner sale of 40 of the same item; counting it here would give 60.5
    // and sell those litres twice, once in cash and once by invoice.
    EXPECT_EQ(shifts[1].lines[0].kol, cur("20.5"));
}

TEST(FuelExport, OtherFilesAndBadLines)
{
    const QDate day(2025, 3, 14);
    // A first line that is not the expected heading is no error: the file is taken as something
    // else and gives an empty list.
    EXPECT_TRUE(readFuelExport(exportFile(kDay, QStringLiteral("id;Pistol;x")), QStringLiteral("e"), day).empty());
    EXPECT_TRUE(readFuelExport(exportFile(kDay), QStringLiteral("e"), QDate(2025, 3, 15)).empty());
    // A sale number or quantity that is no number reads 0.
    const auto zero = readFuelExport(exportFile({{"x", "95", "x", "80", "78", "0", "14.03.2025 07:10", 1}}),
                                     QStringLiteral("e"), day);
    // The line is kept although two of its fields are unreadable. A price is treated more
    // strictly: "8o" in the list below stops the whole read.
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].id, 0);
    EXPECT_EQ(zero[0].kol, Currency());
    // A bad amount or date names the file and the line; nothing is returned.
    struct Bad {
        Sale sale;
        // The unreadable text itself, which the error has to quote so that the user can find it in
        // the file.
        const char* word;
    };
    for (const Bad& b : {Bad{{"9", "95", "1", "80", "78", "7x8", "14.03.2025 07:10", 1}, "7x8"},
                         Bad{{"9", "95", "1", "80", "78", "78", "32.13.2025 07:10", 1}, "32.13.2025"},
                         Bad{{"9", "95", "1", "8o", "78", "78", "14.03.2025 07:10", 1}, "8o"}}) {
        try {
            readFuelExport(exportFile({kDay[0], b.sale}), QStringLiteral("export.csv"), day);
            // Reached only when nothing was thrown; without it a bad line read silently would pass
            // the test.
            ADD_FAILURE() << b.word;
        } catch (const core::FileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("export.csv: ред 3"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QLatin1String(b.word))) << e.text().toStdString();
        }
    }
    // The heading is right here, but the next line holds bytes that are not valid UTF-8; that is
    // an error as well, not a file to be ignored.
    EXPECT_THROW(readFuelExport(QByteArray("id;Пиштол;\n\xff\xfe;\n"), QStringLiteral("e"), day), core::FileError);
}

TEST(Receipts, PaymentKindsNamesAndFirstLine)
{
    // The payment kind stands in for the item, as receipts carry no item code of their own. An
    // unknown or empty kind gives "-", which the booking tests keep as a real item in parts.
    for (const auto& [payment, item] : std::initializer_list<std::pair<const char*, const char*>>{
             {"4", "001"}, {"7", "003"}, {"3", "004"}, {"9", "005"}, {"1", "-"}, {"", "-"}, {"77", "-"}})
        EXPECT_EQ(receiptItemCode(QLatin1String(payment)), QLatin1String(item)) << payment;
    // Accepted is an "s" with digits and the ending .dat, in either letter case. Anything with a
    // folder in it is refused, since the name is later used to move a file.
    for (const auto& [name, plain] : std::initializer_list<std::pair<const char*, bool>>{
             {"s123.dat", true}, {"S9.DAT", true}, {"../x.dat", false}, {"x.dat", false},
             {"s1.txt", false}, {"dir/s1.dat", false}, {"../s1.dat", false}, {"s 1.dat", false}})
        EXPECT_EQ(isReceiptFileName(QLatin1String(name)), plain) << name;

    // Read by position: 0 the number, 2 the date as yyyyMMdd, 3 the payment kind, 5 the price, 6
    // the quantity, 8 the shift. The second line must not affect the result.
    const auto r = readReceipt(QByteArray("17,x,20250314,7,\"Кафе\",55.5,2,x,3,\r\nignored,line\r\n"),
                               QStringLiteral("s17.dat"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->id, 17);
    EXPECT_EQ(r->data, QDate(2025, 3, 14));
    EXPECT_EQ(r->itemno, QStringLiteral("003"));
    EXPECT_EQ(r->cena, cur("55.5"));
    EXPECT_EQ(r->kol, cur("2"));
    // Not a field of the receipt but price times quantity: 55.5 * 2 = 111.
    EXPECT_EQ(r->suma, 111);
    EXPECT_EQ(r->smena, 3);
    // The file name travels in the partner name field. Booking writes it to the line's opis, and
    // that is how the receipt is found again when it is taken back.
    EXPECT_EQ(r->fir_ime, QStringLiteral("s17.dat"));
    EXPECT_THROW(readReceipt(QByteArray("1,x,2025xx14,7,a,5,1,x,1,"), QStringLiteral("s1.dat")), core::FileError);
    // An empty file gives no receipt instead of an error, so callers have to test the result
    // before using it.
    EXPECT_FALSE(readReceipt(QByteArray(), QStringLiteral("s1.dat")).has_value());
}

// ---------------------------------------------------------------- booking

class OutsideSalesTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18), (5, 5)"));
        // Each item the tests book has to exist: 95 and D2 for the fuel export, 003 and "-" for
        // the receipts with payment kinds 7 and 5.
        for (const char* item : {"95", "D2", "003", "-"})
            db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt)"
                                " values (?,1,?,?,'Гориво','л',1)",
                                {Knig, QLatin1String(item), session().citemno(QLatin1String(item))}));
        ASSERT_TRUE(dir.isValid());
        // Settings and the environment variable belong to the whole process and outlive the test,
        // so TearDown clears both; otherwise a later test would point at a folder already deleted.
        core::Settings::instance().setValue(QStringLiteral("folders.import"), dir.path());
        exchange = new OutgoingExchange(*vi, *tab, sales, goods, shell, clients, nullptr);
        // Printing is replaced by a counter, so the tests can tell how many copies were asked for
        // without a printer.
        exchange->printInvoice = [this] { ++printed; };
        tab->CheckBox1->setChecked(true);
    }
    void TearDown() override
    {
        qunsetenv("KOVRA_TEMPDIR");
        core::Settings::instance().setValue(QStringLiteral("folders.import"), QString());
        OutgoingTabTest::TearDown();
    }
    // Two receipts of 14 March in the client's local folder (payment 7 and
    // 5), booked ones kept in `temp`.
    void writeReceipts()
    {
        // A fatal assertion in a helper leaves only the helper, so callers wrap this in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(local.isValid() && temp.isValid());
        qputenv("KOVRA_TEMPDIR", temp.path().toLocal8Bit());
        db().exec(data::Sql("update clients set localpath=? where knig=? and client=?", {local.path(), Knig, Client}));
        // The clients are opened again after the update so that the new localpath is the one in
        // use.
        openClients();
        for (const auto& [name, line] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"s1.dat", "1,x,20250314,7,Кафе,60,2,x,1,"}, {"s2.dat", "2,x,20250314,5,Чај,40,1,x,1,"}}) {
            QFile f(QDir(local.path()).filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(core::toCodepage(QString::fromUtf8(line), core::Codepage::Cp1251));
        }
    }
    void writeExport(const QByteArray& bytes)
    {
        // The fixed name matters in two ways: a second call replaces the previous export, and the
        // error messages are checked for this name. The file is closed, and so fully written, when
        // the function returns.
        QFile f(dir.filePath(QStringLiteral("export.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The shift documents' lines: "orderno item cena02 staracena kol0", and
    // the documents' card totals.
    QStringList shiftLines()
    {
        // Ordered by shift and then by iddok2, so the result can be compared as a list. A repeated
        // import that added lines would show up here as extra rows.
        QStringList out;
        auto rs = db().query(QStringLiteral(
            "select h.orderno, l.itemno, l.cena02, l.staracena, l.kol0 from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1)"
            " where h.dok='is2k' order by h.orderno, l.iddok2"));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(rs.text(0), rs.text(1), rs.amount(2).toString(0), rs.amount(3).toString(0),
                            rs.amount(4).toString(1));
        return out;
    }
    qint64 count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toLongLong(); }
    Currency amountOf(const char* sql) { return Currency::fromString(db().scalar(QString::fromUtf8(sql)).toString()); }

    QTemporaryDir dir;
    QTemporaryDir local;   // the cash register's folder
    QTemporaryDir temp;    // the temp folder booked receipts move to
    OutgoingExchange* exchange = nullptr;
    int printed = 0;
};

TEST_F(OutsideSalesTest, FuelExportBooksShiftsAndInvoicesThePartnerSaleOnce)
{
    // The import takes the sales of the clock's day, so the clock is set to the day of the test
    // data.
    shell.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(23, 0)); };
    writeExport(exportFile(kDay));
    exchange->Prevzemi_od_sardo();
    const QStringList first = shiftLines();
    EXPECT_EQ(first, (QStringList{"SMENA 1 95 78 80 25.0", "SMENA 1 95 80 80 5.0", "SMENA 2 D2 70 70 20.5"}));
    // The card total of the shift is kept on the document header, not as a line.
    EXPECT_EQ(amountOf("select tros3 from dok1 where orderno='SMENA 1'"), cur("780"));
    // The items' price of the warehouse's group follows the list price.
    EXPECT_EQ(amountOf("select cena0 from parts where itemno='D2'"), cur("70"));
    EXPECT_EQ(db().scalar(QStringLiteral("select data from dok1 where orderno='SMENA 1'")).toDate(), QDate(2025, 3, 14));
    // The only partner sale: its partner created, invoiced and printed twice.
    EXPECT_EQ(count("select count(*) from firmi where maticna=4455667 and fir_ime='Превоз ДОО'"), 1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and orderno='5' and nfakt>0 and data='2025-03-14'"), 1);
    // The invoice line keeps the list price of 70, although the partner was charged 68.
    EXPECT_EQ(amountOf("select l.staracena from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) where h.orderno='5'"),
              cur("70"));
    EXPECT_EQ(printed, 2);

    // The same file again: the same lines and quantities, no second invoice.
    exchange->DBGrid147->hide();
    exchange->Prevzemi_od_sardo();
    // Quantities are set, not added: shift 1 stays at 25.0 on the second import and does not
    // become 50.0.
    EXPECT_EQ(shiftLines(), first);
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk'"), 1);
    EXPECT_EQ(printed, 2);

    // A later export of the day without the 80 sale: that line keeps 0.
    QList<Sale> later = kDay;
    // Removes the third sale, the only one of item 95 charged at 80.
    later.removeAt(2);
    writeExport(exportFile(later));
    exchange->Prevzemi_od_sardo();
    EXPECT_EQ(shiftLines(), (QStringList{"SMENA 1 95 78 80 25.0", "SMENA 1 95 80 80 0.0", "SMENA 2 D2 70 70 20.5"}));
}

TEST_F(OutsideSalesTest, AnEarlierDayImportedLaterIsInvoicedOnce)
{
    writeExport(exportFile(kDay));
    // The import date from the document: 14 March, imported on the 15th
    // and again on the 16th.
    tab->CheckBox4->setChecked(true);
    // A document is opened first and dated 14 March below, because the import is to take its day
    // from the document and not from the clock.
    tab->Edit4->setText(QStringLiteral("1"));
    tab->Edit4Exit();
    goods.Qizlez1.edit();
    header("data")->setAsDate(QDate(2025, 3, 14));
    goods.Qizlez1.post();
    sales.Qizapdate();
    exchange->CheckBox103->setChecked(true);
    // The clock is past the day of the sales on both rounds. The invoice must carry the day of the
    // sale and be found by it on the second round; looking under today's date would invoice the
    // sale again.
    for (int day : {15, 16}) {
        shell.clock = [day] { return QDateTime(QDate(2025, 3, day), QTime(9, 0)); };
        exchange->DBGrid147->hide();
        exchange->Prevzemi_od_sardo();
        EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and orderno='5' and data='2025-03-14'"), 1) << day;
        // One document for each of the two shifts, also after the second round.
        EXPECT_EQ(count("select count(*) from dok1 where dok='is2k' and data='2025-03-14'"), 2) << day;
    }
    EXPECT_EQ(printed, 2);
}

TEST_F(OutsideSalesTest, FilesThatBookNothing)
{
    shell.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(23, 0)); };
    struct Case {
        const char* what;
        QByteArray file;
        bool message;
    };
    QList<Sale> badAmount = kDay;
    badAmount[3].amount = "14,35,0";
    for (const Case& c : {Case{"another first line", exportFile(kDay, QStringLiteral("broj;Pistol;")), false},
                          Case{"no sale of the day", exportFile({kDay[5]}), false},
                          Case{"a bad amount", exportFile(badAmount), true}}) {
        // Messages pile up over the cases, so each case compares with the count before it.
        const qsizetype before = dialogs().messages().size();
        writeExport(c.file);
        exchange->Prevzemi_od_sardo();
        // In the bad amount case three good sales come before the bad line, and even those must
        // not be booked: the file is read completely before anything is written.
        EXPECT_EQ(count("select count(*) from dok1"), 0) << c.what;
        EXPECT_EQ(printed, 0) << c.what;
        EXPECT_EQ(dialogs().messages().size() > before, c.message) << c.what;
        if (c.message) {
            EXPECT_TRUE(dialogs().messages().last().contains(QStringLiteral("export.csv: ред 5"))) << c.what;
        }
    }
}

// A warehouse without the cash note's kind books no shift and says so.
TEST_F(OutsideSalesTest, AWarehouseWithoutTheCashNoteKindSaysSo)
{
    shell.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(23, 0)); };
    db().exec("delete from mag_dok where dok='is2k'", {});
    // The list of document kinds may already be open and would still hold the deleted row, so it
    // is read again.
    if (goods.Qdok_iz.isActive())
        goods.Qdok_iz.refresh();
    writeExport(exportFile(kDay));
    exchange->Prevzemi_od_sardo();
    EXPECT_EQ(count("select count(*) from dok1 where dok='is2k'"), 0);
    ASSERT_FALSE(dialogs().messages().isEmpty());
    EXPECT_TRUE(dialogs().messages().first().contains(QStringLiteral("нема вид на документ is2k")))
        << qPrintable(dialogs().messages().join(u'|'));
}

TEST_F(OutsideSalesTest, MarkerFileLeavesPartnerSalesListed)
{
    shell.clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(23, 0)); };
    writeExport(exportFile(kDay));
    QFile marker(dir.filePath(QStringLiteral("istifirmi.txt")));
    // Opening for writing is enough to create it: the file stays empty, and its presence alone
    // stops the automatic invoicing.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    exchange->Prevzemi_od_sardo();
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk'"), 0);
    EXPECT_EQ(count("select count(*) from firmi where maticna=4455667"), 0);
    // Only the partner sale is left in the list; the cash sales do not appear there.
    EXPECT_EQ(exchange->Mimport_sardo.rowCount(), 1);
    EXPECT_FALSE(exchange->DBGrid147->isHidden());
    // A click books it, without a partner and without printing.
    exchange->DBGrid147CellClick();
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk' and orderno='5' and firma=0"), 1);
    EXPECT_EQ(printed, 0);
}

TEST_F(OutsideSalesTest, ReceiptsAreBookedMovedAndTakenBackOnlyByTheirOwnName)
{
    ASSERT_NO_FATAL_FAILURE(writeReceipts());
    exchange->offerImports();
    EXPECT_FALSE(exchange->Button268->isHidden());
    exchange->Prevzemi_od_IVRO();
    ASSERT_EQ(exchange->Mimport_sardo.rowCount(), 2);
    // Books all listed receipts in one step; each file then moves from the register's folder to
    // the temp folder, and the list ends up empty.
    exchange->Label478Click();
    EXPECT_EQ(exchange->Mimport_sardo.rowCount(), 0);
    QStringList lines;
    auto rs = db().query(QStringLiteral("select l.itemno, l.opis, h.data from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                        " where h.dok='is2k' order by l.iddok2"));
    while (rs.next())
        lines << rs.text(0) + u' ' + rs.text(1) + u' ' + rs.value(2).toDate().toString(Qt::ISODate);
    // Each line is dated the receipt's day. Item 003 comes from payment kind 7, and "-" from kind
    // 5, which has no item.
    EXPECT_EQ(lines, (QStringList{"003 s1.dat 2025-03-14", "- s2.dat 2025-03-14"}));
    EXPECT_FALSE(QFile::exists(QDir(local.path()).filePath(QStringLiteral("s1.dat"))));
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("s1.dat"))));

    // "врати сметка" only for a plain receipt name kept in the temp folder.
    ASSERT_TRUE(goods.Qizlez2.locate(QStringLiteral("opis"), QStringLiteral("s1.dat")));
    // Neither is a receipt name, so taking back must refuse both and leave the two booked lines as
    // they are. The first would also lead out of the temp folder.
    for (const char* opis : {"../x.dat", "x.dat"}) {
        goods.Qizlez2.edit();
        goods.Qizlez2.fieldByName(QStringLiteral("opis"))->setAsString(QLatin1String(opis));
        goods.Qizlez2.post();
        exchange->Label482Click();
        EXPECT_EQ(count("select count(*) from dok2"), 2) << opis;
    }
    goods.Qizlez2.edit();
    goods.Qizlez2.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("s1.dat"));
    goods.Qizlez2.post();
    // With the proper name all three steps happen together: the line is deleted, the file goes
    // back to the register's folder, and the receipt is listed again.
    exchange->Label482Click();
    EXPECT_EQ(count("select count(*) from dok2"), 1);
    EXPECT_TRUE(QFile::exists(QDir(local.path()).filePath(QStringLiteral("s1.dat"))));
    EXPECT_EQ(exchange->Mimport_sardo.rowCount(), 1);
}

TEST_F(OutsideSalesTest, AReceiptClickedWithInvoiceTickedIsInvoicedOnItsDay)
{
    ASSERT_NO_FATAL_FAILURE(writeReceipts());
    exchange->Prevzemi_od_IVRO();
    ASSERT_EQ(exchange->Mimport_sardo.rowCount(), 2);
    // Makes the next click issue an invoice instead of adding a line to the cash note. It holds
    // for one click only; afterwards RadioButton39 is checked again.
    exchange->RadioButton40->setChecked(true);
    ASSERT_TRUE(exchange->Mimport_sardo.locate(QStringLiteral("fir_ime"), QStringLiteral("s2.dat")));
    exchange->DBGrid147CellClick();
    // An invoice without a partner, numbered, dated the receipt's day, its
    // text the receipt's name; no cash note line.
    EXPECT_EQ(count("select count(*) from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1) where h.dok='isk' and h.firma=0"
                    " and h.orderno='2' and h.data='2025-03-14' and h.datafak='s2.dat' and h.nfakt>0"
                    " and l.itemno='-' and l.kol0=1"),
              1);
    EXPECT_EQ(count("select count(*) from dok1 where dok='is2k'"), 0);
    // The file moves just as with a cash note booking, so the same receipt cannot be listed and
    // booked a second time.
    EXPECT_FALSE(QFile::exists(QDir(local.path()).filePath(QStringLiteral("s2.dat"))));
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("s2.dat"))));
    // The list is read again with the other receipt, and the next click
    // books a receipt line again.
    EXPECT_TRUE(exchange->RadioButton39->isChecked());
    ASSERT_EQ(exchange->Mimport_sardo.rowCount(), 1);
    EXPECT_EQ(exchange->Mimport_sardo.fieldByName(QStringLiteral("fir_ime"))->asString(), QStringLiteral("s1.dat"));
    exchange->DBGrid147CellClick();
    // Still the one invoice from the first click; the second receipt went to the cash note.
    EXPECT_EQ(count("select count(*) from dok1 where dok='isk'"), 1);
    EXPECT_EQ(count("select count(*) from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) where h.dok='is2k'"
                    " and l.opis='s1.dat'"),
              1);
    EXPECT_EQ(printed, 0);
}

TEST_F(OutsideSalesTest, ARegisterInvoiceFileIsInvoicedAndMovedBack)
{
    QTemporaryDir invoices;
    core::Settings::instance().setValue(QStringLiteral("sales.receipt_invoices"), invoices.path());
    // Only the path is set and the folder is not created here, so the import has to create it
    // before it can move the file.
    core::Settings::instance().setValue(QStringLiteral("sales.receipt_invoices_back"), invoices.filePath(QStringLiteral("back")));
    {
        QFile f(invoices.filePath(QStringLiteral("f31.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The same layout as a receipt, but the quantity of 3 and item 95 are booked directly;
        // read as a payment kind, 95 would not give this item.
        f.write("31,x,20250312,95,x,80,3,x,1,\r\n");
    }
    exchange->Prevzemi_ivro_fakt(QStringLiteral("f31.dat"));
    // The fourth field is the item itself; dated the file's date.
    EXPECT_EQ(count("select count(*) from dok1 h join dok2 l on (l.dokbroj1=h.dokbroj1) where h.dok='isk'"
                    " and h.orderno='31' and h.data='2025-03-12' and h.nfakt>0 and l.itemno='95' and l.kol0=3"),
              1);
    // Gone from the first folder and present in the second: the file is moved, not copied, so it
    // is not there to be invoiced again.
    EXPECT_FALSE(QFile::exists(invoices.filePath(QStringLiteral("f31.dat"))));
    EXPECT_TRUE(QFile::exists(invoices.filePath(QStringLiteral("back/f31.dat"))));
    EXPECT_EQ(printed, 0);
    for (const char* key : {"sales.receipt_invoices", "sales.receipt_invoices_back"})
        core::Settings::instance().setValue(QLatin1String(key), QString());
}

} // namespace
} // namespace kovra::sales::testing
