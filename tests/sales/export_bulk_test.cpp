// The outgoing tab's export sub-tabs ("Извоз", "Шпед") and its bulk tools on
// "Превземи": the currency, the rate's re-post, the export texts, the reel
// and packing workbooks, the list walk by period and number range, the bulk
// prints, the amount test, the line workbooks read back and the buyer's last
// outgoing price.

#include "core/paths.h"
#include "data/fields.h"
#include "data/schema.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/reports/reps.h"
#include "office/sheet_reader.h"
#include "outgoing_fixture.h"
#include "report/exports.h"
#include "sales/exportdocs.h"
#include "sales/f_vi_outgoing_bulk.h"
#include "sales/f_vi_outgoing_exchange.h"
#include "sales/f_vi_outgoing_export.h"
#include "sales/outgoing_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

namespace kovra::sales::testing {
namespace {

using core::Currency;

// ---------------------------------------------------------------- texts and prices

TEST(ExportTexts, CurrencySignsTariffsAndTheTransportTemplate)
{
    // The sign is stored beside the currency code when a label is clicked, so these three pairs
    // are also what the tab test further down expects in the header.
    EXPECT_EQ(currencySymbol(QStringLiteral("EUR")), u"€");
    EXPECT_EQ(currencySymbol(QStringLiteral("USD")), u"$");
    EXPECT_EQ(currencySymbol(QStringLiteral("GBP")), u"£");

    const struct {
        const char* opis5;
        QStringList tariffs;
        const char* expected;
    } cases[] = {
        {"", {}, "Customs Tariff Number:"},
        {"  ", {QString(), QStringLiteral("8471")}, "Customs Tariff Number:\r\n8471"},
        {" Goods \r\n", {QStringLiteral("8471"), QStringLiteral("  "), QStringLiteral("9403")},
         "Goods\r\nCustoms Tariff Number:\r\n8471\r\n9403"},
    };
    // The existing text is trimmed and kept above the heading, and blank text adds no empty line.
    // Blank tariffs are skipped: "8471", "  " and "9403" give two lines, not three. With no tariff
    // at all the heading still stands, ready to be filled in by hand.
    for (const auto& c : cases)
        EXPECT_EQ(withCustomsTariffs(QString::fromUtf8(c.opis5), c.tariffs), QString::fromUtf8(c.expected)) << c.opis5;
    EXPECT_EQ(transportTemplate(),
              QStringLiteral("Destination:\r\nCMR No.:\r\nTruck:\r\nKind of goods:\r\nCustoms Tariff Number:"));
}

TEST(BulkTools, NumberBoxesKindsAndTheBuyersLastPrice)
{
    // Surrounding blanks are accepted, but the whole text must be a number: "12a" gives 0 and not
    // 12. An empty box is 0 as well, so a mistyped upper end gives an empty range instead of a
    // wrong one.
    EXPECT_EQ(BulkRange::boxNumber(QStringLiteral(" 120 ")), 120);
    EXPECT_EQ(BulkRange::boxNumber(QStringLiteral("12a")), 0);
    EXPECT_EQ(BulkRange::boxNumber(QString()), 0);
    for (const char* dok : {"isk", "is2k", "isKns", "OdKns"})
        EXPECT_TRUE(takesLastOutgoingPrice(QLatin1String(dok))) << dok;
    for (const char* dok : {"", "izvoz", "DP", "pprm2"})
        EXPECT_FALSE(takesLastOutgoingPrice(QLatin1String(dok))) << dok;

    const auto price = [](const char* p) { return Currency::fromString(QLatin1String(p)); };
    // Each entry is a line's id and its price, oldest sale first. The order carries the meaning,
    // since the function looks at the end of the list and not at the ids or the amounts.
    const std::vector<SoldPrice> sold{{11, price("90")}, {12, price("95")}, {30, price("80")}};
    EXPECT_EQ(lastOutgoingPrice(sold, 99), price("80"));             // the last sale
    EXPECT_EQ(lastOutgoingPrice(sold, 30), price("95"));             // the line itself is last: the one before
    // A zero amount stands for "no earlier price". The line being priced must not serve as its own
    // source, so one sale on that very line counts the same as no sale.
    EXPECT_EQ(lastOutgoingPrice({{30, price("80")}}, 30), Currency()); // sold only on this line
    EXPECT_EQ(lastOutgoingPrice({}, 30), Currency());                // never sold
}

// ---------------------------------------------------------------- the tab

class ExportBulkTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        ledger::f_reps = new ledger::Tf_reps;
        db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (0, 0), (1, 18)"));
        // The three items differ in what the tests need. 007 has leading zeros that a workbook
        // could lose, a customs tariff and a width; B2 has no tariff; C3 has a second tariff.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, ctarifa, sirina)"
                            " values (?,1,'007',?,'Хартија','кг',1,'8471',120), (?,1,'B2',?,'Маса','бр.',1,'',0),"
                            " (?,1,'C3',?,'Стол','бр.',1,'9403',0)",
                            {Knig, session().citemno(QStringLiteral("007")), Knig, session().citemno(QStringLiteral("B2")),
                             Knig, session().citemno(QStringLiteral("C3"))}));
        // The order matters: the bulk tools take the exchange part by reference, so that has to
        // exist first. All three attach to the window and tab that the base fixture has just
        // built.
        exchange = new OutgoingExchange(*vi, *tab, sales, goods, shell, clients, &reports);
        exporting = new OutgoingExport(*vi, *tab, sales, goods, shell);
        bulk = new OutgoingBulk(*vi, *tab, *exchange, sales, goods, shell, clients);
        // Changes are allowed only while this box is ticked. Without it the commands that write to
        // the documents would leave them unchanged.
        tab->CheckBox1->setChecked(true);
    }
    void TearDown() override
    {
        // The report window is global, so it is deleted and set to null here. Otherwise the next
        // test would start with a pointer to a destroyed window.
        delete ledger::f_reps;
        ledger::f_reps = nullptr;
        OutgoingTabTest::TearDown();
    }

    // Quantities and prices are kept as text, so the same digits go to the database and into the
    // product worked out by times().
    struct Line {
        const char* itemno;
        const char* kol0;
        const char* cena02;
    };
    // Document `broj` of kind `dok` in M1 for partner 56 dated `data`, with
    // invoice number `nfakt`, its lines (each sold: kol_iz = kol0, cena2 =
    // cena02) and the header assignments `set` (fixed texts).
    QString seed(const QString& dok, int broj, QDate data, int nfakt, const QList<Line>& lines,
                 const QString& set = {})
    {
        const QString key = goods::dokbroj1(kcg(), M1, dok, broj);
        const QString faktura = nfakt > 0 ? QStringLiteral("%1-25M").arg(nfakt, 5, 10, QLatin1Char('0')) : QString();
        // The fixed values /25 and RN-9 in every header are there for the group workbook, which
        // has to show them beside the lines. The document date also serves as the invoice date.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, cbroj, data,"
                            " dfak, firma, cfirma, nfakt, faktura, user_id, datafak, orderno)"
                            " values (?,?,?,?,?,?,?,?,?,?,?,?,56,?,?,?,'u1','/25','RN-9')",
                            {Knig, Client, Godina, kcg(), M1, goods::cmag(Knig, Client, M1), dok, broj, key,
                             QStringLiteral("%1-25M").arg(broj, 5, 10, QLatin1Char('0')), data, data,
                             session().cfirma(56), nfakt, faktura}));
        // Each line is seeded as fully sold and at VAT 0, so its amount is just quantity times
        // price: 2 at 10 is 20. Tests that need an unsold line or a missing denar amount change
        // the rows afterwards.
        for (const Line& l : lines)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                                " kol_iz, cena01, iznos01, cena02, iznos02, cena2, iznos2, ddvp, itemno2, model1)"
                                " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,'MOD','M-1')",
                                {key, Knig, Client, Godina, M1, dok, QLatin1String(l.itemno),
                                 session().citemno(QLatin1String(l.itemno)), QLatin1String(l.kol0),
                                 QLatin1String(l.kol0), QLatin1String(l.cena02),
                                 times(l.kol0, l.cena02), QLatin1String(l.cena02), times(l.kol0, l.cena02),
                                 QLatin1String(l.cena02), times(l.kol0, l.cena02)}));
        // The extra assignments run after the insert, so they win over the defaults. That is how
        // one test moves a document to partner 57 although the insert writes 56.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        return key;
    }
    static QString times(const char* a, const char* b)
    {
        // The product is computed in Currency and written with four decimals, so "4" and "2.5"
        // give 10.0000 without rounding through a double.
        return (Currency::fromString(QLatin1String(a)) * Currency::fromString(QLatin1String(b))).toString(4);
    }
    // Commands act on the document the list stands on, so the list is moved there first and the
    // lines are opened if they are not yet. A failed ASSERT ends only this helper, and the test
    // itself continues.
    void current(const QString& dok, int broj)
    {
        openKind(dok);
        ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), broj));
        if (!goods.Qizlez2.isActive())
            goods.Qizlez2.open();
    }
    // Asks the table and not the open dataset, so a change that was made on the screen but never
    // saved does not pass.
    QString stored(const QString& key, const char* field)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(field)),
                                     {key}))
            .toString();
    }
    // The range is spread over two parts of the window: the dates are in the exchange part's boxes
    // and the numbers in the bulk part's. The default 0 to 99999 leaves the numbers open, so only
    // the dates choose.
    void period(const char* from, const char* to, const char* low = "0", const char* high = "99999")
    {
        exchange->Edit_od->setText(QLatin1String(from));
        exchange->Edit_do->setText(QLatin1String(to));
        bulk->Edit_brod->setText(QLatin1String(low));
        bulk->Edit_brdo->setText(QLatin1String(high));
    }
    office::SheetReader savedWorkbook()
    {
        // The export leaves the full path of its file in the status bar, and that is the only way
        // the test learns it. Any check of the file's name reads the same message just before this
        // call.
        const QString path = vi->StatusBar1->currentMessage();
        // This has to be an EXPECT, since an ASSERT cannot be used in a function that returns a
        // value. If the file is missing, the checks on the reader returned will fail as well.
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        office::SheetReader r = office::SheetReader::open(path);
        // The file is removed as soon as it has been opened, so a later export with the same name
        // cannot be mistaken for this one.
        QFile::remove(path);
        return r;
    }

    // Built on the base fixture's openitems, which is ready by then because base members are
    // constructed before those of the derived class.
    goods::Dm1GoodsReports reports{test::db(), shell, openitems};
    OutgoingExchange* exchange = nullptr;
    OutgoingExport* exporting = nullptr;
    OutgoingBulk* bulk = nullptr;
};

TEST_F(ExportBulkTest, CurrencyLabelsGiveTheirSignAndPoundsItsOwn)
{
    const QString key = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 0, {});
    current(QStringLiteral("izvoz"), 1);
    // One click has to store both the code and the sign. USD is set first, so the euro sign after
    // the next click shows that the earlier sign is replaced and not just filled in when empty.
    exporting->Label155Click();
    EXPECT_EQ(stored(key, "svaluta"), u"USD");
    EXPECT_EQ(stored(key, "symbol"), u"$");
    exporting->Label154Click();
    EXPECT_EQ(stored(key, "symbol"), u"€");
    // The signal is emitted instead of calling a handler, so this also checks that the label is
    // connected. If it were not a clickable label the cast would give null.
    emit qobject_cast<ui::ClickLabel*>(exporting->Label159)->clicked();   // "£" is "GBP"'s twin
    EXPECT_EQ(stored(key, "svaluta"), u"GBP");
    EXPECT_EQ(stored(key, "symbol"), u"£");
}

TEST_F(ExportBulkTest, LeavingTheRatePostsEveryLineAtItOrOnlySavesAnEmptyHeader)
{
    const QString empty = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 0, {});
    const QString full = seed(QStringLiteral("izvoz"), 2, QDate(2025, 3, 10), 0, {{"007", "2", "10"}, {"B2", "1", "5"}});
    // The denar price and amount are cleared, so whatever is found after the rate is left must
    // come from the re-post and not from seeding.
    db().exec(data::Sql("update dok2 set iznos1=0, cena1=0 where dokbroj1=?", {full}));
    for (const auto& [broj, key] : {std::pair{1, empty}, std::pair{2, full}}) {
        current(QStringLiteral("izvoz"), broj);
        ASSERT_TRUE(data::startEdit(goods.Qizlez1));
        data::F(goods.Qizlez1, "kurs")->setAsCurrency(Currency::fromString(QStringLiteral("61.5")));
        // The rate is only set in the dataset, in edit mode and not posted. Leaving the box is
        // what must save it, with or without lines. The stored text is compared as an amount, so a
        // different number of decimals does not matter.
        exporting->DBEdit27Exit();
        EXPECT_EQ(Currency::fromString(stored(key, "kurs")), Currency::fromString(QStringLiteral("61.5"))) << broj;
    }
    // A document without lines must still have none: the re-post may save the header but must not
    // create a line on the way.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {empty})).toInt(), 0);
    QStringList denars;
    auto rs = db().query(data::Sql("select itemno, cena1, iznos1 from dok2 where dokbroj1=? order by iddok2", {full}));
    while (rs.next())
        denars << rs.text(0) + u' ' + rs.amount(1).toString(2) + u' ' + rs.amount(2).toString(2);
    // At 61.5 the first line goes from 10 to 615.00 and, for quantity 2, to 1230.00. The second
    // goes from 5 to 307.50. Both lines are posted, not only the one the dataset stands on.
    EXPECT_EQ(denars, (QStringList{QStringLiteral("007 615.00 1230.00"), QStringLiteral("B2 307.50 307.50")}));
}

TEST_F(ExportBulkTest, CustomsTariffsAndTheTransportTemplateIntoTheExportText)
{
    const QString bare = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 0, {{"B2", "1", "5"}},
                              QStringLiteral("opis5='Goods'"));
    // The lines are entered as C3, B2, 007, yet the text lists 8471 before 9403, so the tariffs do
    // not follow the order of entry. B2 has none and leaves no blank line.
    const QString tariffs =
        seed(QStringLiteral("izvoz"), 2, QDate(2025, 3, 10), 0, {{"C3", "1", "5"}, {"B2", "1", "5"}, {"007", "1", "5"}});
    current(QStringLiteral("izvoz"), 1);
    exporting->Label380Click();
    EXPECT_EQ(stored(bare, "opis5"), QStringLiteral("Goods\r\nCustoms Tariff Number:"));
    current(QStringLiteral("izvoz"), 2);
    exporting->Label380Click();
    EXPECT_EQ(stored(tariffs, "opis5"), QStringLiteral("Customs Tariff Number:\r\n8471\r\n9403"));
    // The template replaces the whole text, including the tariffs just written. Nothing of the
    // former content is kept, unlike with the tariff command, which left "Goods" in place.
    exporting->Label483Click();
    EXPECT_EQ(stored(tariffs, "opis5"), transportTemplate());
}

TEST_F(ExportBulkTest, ReelAndPackingWorkbooksReadBack)
{
    const QString key = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 7, {{"007", "2", "10"}});
    db().exec(data::Sql("update dok2 set pack_num='3', packunit='ролна', pack_kol=4, fa='12' where dokbroj1=?", {key}));
    const int line = db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=?", {key})).toInt();
    // One line gets two serial numbers, but only SN1 has a roll in proizv_pm. The reel workbook
    // must still list SN2 and not lose it for want of a match.
    db().exec(data::Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, koliz) values (?,?,'SN1',1), (?,?,'SN2',1)",
                        {key, line, key, line}));
    // The barcode holds a text that must not appear, so the check fails if the export takes the
    // reel data from the wrong column.
    db().exec(QStringLiteral("insert into proizv_pm (knig, client, serialno, reeldata, reelnumber, barcode1) values"
                             " (1, 1, 'SN1', '121250850125006000', '00000003450007', 'not this')"));
    current(QStringLiteral("izvoz"), 1);

    exporting->Label456Click();
    EXPECT_EQ(QFileInfo(vi->StatusBar1->currentMessage()).fileName(), QStringLiteral("Kovra_Export_00007-25M.xlsx"));
    {
        office::SheetReader r = savedWorkbook();
        EXPECT_EQ(r.text(4, 5), QStringLiteral("Reel data"));
        EXPECT_EQ(r.text(4, 6), QStringLiteral("Reel number"));
        EXPECT_EQ(r.text(5, 1), QStringLiteral("007"));
        // The value is compared together with its type. Stored as a number, an 18-digit code would
        // lose its last digits in a spreadsheet and the reel number its leading zeros, so both
        // have to be text cells.
        EXPECT_EQ(r.value(5, 5), QVariant(QStringLiteral("121250850125006000")));
        EXPECT_EQ(r.text(5, 6), QStringLiteral("00000003450007"));
        // A serial number without a roll: empty reel columns.
        EXPECT_EQ(r.text(6, 4), QStringLiteral("SN2"));
        EXPECT_TRUE(r.isEmpty(6, 5));
        EXPECT_TRUE(r.isEmpty(6, 6));
    }

    exporting->Label519Click();
    EXPECT_EQ(QFileInfo(vi->StatusBar1->currentMessage()).fileName(), QStringLiteral("Kovra_Packing_00007-25M.xlsx"));
    office::SheetReader r = savedWorkbook();
    EXPECT_EQ(r.text(4, 1), QStringLiteral("Item No"));
    EXPECT_EQ(r.text(4, 11), QStringLiteral("Width (cm)"));
    // Titles are in row 4 and data starts in row 5, as in the reel workbook. The item code again
    // has to be text, or 007 would be read back as 7.
    EXPECT_EQ(r.value(5, 1), QVariant(QStringLiteral("007")));
    EXPECT_EQ(r.text(5, 3), QStringLiteral("3"));
    EXPECT_EQ(r.text(5, 4), QStringLiteral("ролна"));
    EXPECT_EQ(r.number(5, 5), 4);
    EXPECT_EQ(r.number(5, 7), 2);
    // The width comes from the item's own record (sirina is 120 for 007), while the packing values
    // before it come from the line.
    EXPECT_EQ(r.number(5, 11), 120);
    // One row per document line: the two serial numbers that gave two rows in the reel workbook do
    // not split the line here.
    EXPECT_TRUE(r.isEmpty(6, 1));
}

TEST_F(ExportBulkTest, PackingListPreviewAndTheForwardingPage)
{
    seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 7, {{"007", "2", "10"}});
    current(QStringLiteral("izvoz"), 1);
    exporting->Label377Click();
    ASSERT_NE(ledger::f_reps->lastPreview(), nullptr);
    EXPECT_EQ(ledger::f_reps->lastPreview()->objectName(), QStringLiteral("Preview_frxRpacking"));
    EXPECT_EQ(ledger::f_reps->Mtemp.fieldByName(QStringLiteral("ima"))->asInteger(), 0);   // no English logo
    // The page is built on the forwarding sub-tab (which kinds show it is
    // the kind views' rule).
    const int forwarding = goods::outgoingpage::Forwarding;
    EXPECT_EQ(exporting->DBEdit_mzr->parentWidget(), tab->subTabs[size_t(forwarding)]);
}

TEST_F(ExportBulkTest, UpgradeGivesAnOlderInstallationsRollsTheirReelData)
{
    // Puts the table back to the state before the upgrade. Removing the file's entry from
    // schema_version matters just as much, since the runner would otherwise take it as already
    // applied and skip it.
    db().exec(QStringLiteral("alter table proizv_pm drop column reeldata, drop column reelnumber"));
    const QString file = QStringLiteral("upgrade/0059_reel_data.sql");
    db().exec(data::Sql("delete from schema_version where file=?", {file}));
    // The result names exactly one file, so the other upgrades were not run a second time. Running
    // it also puts the two dropped columns back.
    EXPECT_EQ(data::SchemaRunner(db()).apply(), QStringList{file});
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from information_schema.columns where table_schema=database()"
                                         " and table_name='proizv_pm' and column_name in ('reeldata','reelnumber')"))
                  .toInt(),
              2);
}

TEST_F(ExportBulkTest, TheExportInvoicesLanguageIsALetter)
{
    const QString key = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 0, {});
    current(QStringLiteral("izvoz"), 1);
    ASSERT_TRUE(data::startEdit(goods.Qizlez1));
    // The letter goes through the dataset's edit, post and applyUpdates and is read back from the
    // table. This shows that both the field and the column accept text.
    data::F(goods.Qizlez1, "invovid")->setAsString(QStringLiteral("D"));
    goods.Qizlez1.post();
    goods.Qizlez1.applyUpdates();
    EXPECT_EQ(stored(key, "invovid"), u"D");
    // An older installation's number column becomes the text column, its 0 none.
    db().exec(QStringLiteral("update dok1 set invovid='0'"));
    // The stored value is set to '0' before the column is changed, because the letter D could not
    // be converted to a smallint. After the upgrade that 0 must become an empty text and not the
    // character "0", which would look like a chosen language.
    db().exec(QStringLiteral("alter table dok1 modify column invovid smallint not null default 0"));
    const QString file = QStringLiteral("upgrade/0060_export_invoice_language.sql");
    db().exec(data::Sql("delete from schema_version where file=?", {file}));
    EXPECT_EQ(data::SchemaRunner(db()).apply(), QStringList{file});
    EXPECT_EQ(stored(key, "invovid"), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("select data_type from information_schema.columns where table_schema=database()"
                                         " and table_name='dok1' and column_name='invovid'"))
                  .toString(),
              QStringLiteral("varchar"));
}

// ---------------------------------------------------------------- the list walk and prints

TEST_F(ExportBulkTest, TheWalkStartsOnThePeriodsFirstDayOrTheFirstDocument)
{
    // The numbers and dates are out of step on purpose: document 1 is later than 2 and 3. Walking
    // by number and choosing by date therefore give different answers, which the cases below
    // depend on.
    seed(QStringLiteral("isk"), 1, QDate(2025, 3, 15), 1, {});
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 1), 0, {});
    seed(QStringLiteral("isk"), 3, QDate(2025, 2, 27), 3, {});
    seed(QStringLiteral("isk"), 4, QDate(2025, 3, 20), 4, {});
    seed(QStringLiteral("isk"), 5, QDate(2025, 4, 2), 5, {});
    openKind(QStringLiteral("isk"));
    const struct {
        QDate from, to;
        qint64 low, high;
        const char* column;
        bool positive;
        std::vector<int> numbers;
    } cases[] = {
        // Broj 2 is dated on the start: the walk begins there and passes broj 1 over.
        {QDate(2025, 3, 1), QDate(2025, 3, 31), 0, 99999, "broj", false, {2, 4}},
        // No document on the start: from the first, only the period's.
        {QDate(2025, 3, 2), QDate(2025, 3, 31), 0, 99999, "broj", false, {1, 4}},
        // Invoices: never one without a number, the range's ends included.
        {QDate(2025, 3, 2), QDate(2025, 12, 31), 0, 99999, "nfakt", true, {1, 4, 5}},
        {QDate(2025, 3, 2), QDate(2025, 12, 31), 4, 5, "nfakt", true, {4, 5}},
    };
    // In the first case the walk starts at document 2, drops 3 as February, takes 4 and drops 5 as
    // April. In the second nothing is dated 2 March, so it starts at 1 and takes 1 and 4.
    for (const auto& c : cases) {
        BulkRange r{c.from, c.to, c.low, c.high};
        std::vector<int> numbers;
        // The result is a list of row positions in the open list, in walking order. The numbers
        // are read by position, so every case starts from the same dataset.
        for (int row : bulkRows(goods.QList_iz, r, c.column, c.positive))
            numbers.push_back(goods.QList_iz.valueAt(row, data::F(goods.QList_iz, "broj")->index()).toInt());
        EXPECT_EQ(numbers, c.numbers) << c.from.toString().toStdString() << ' ' << c.column;
    }
}

TEST_F(ExportBulkTest, InvoicesOfThePeriodPrintedOrWrittenAsPdf)
{
    seed(QStringLiteral("isk"), 1, QDate(2025, 2, 27), 1, {{"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 2), 2, {{"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 3, QDate(2025, 3, 5), 0, {{"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 4, QDate(2025, 3, 20), 4, {{"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 5, QDate(2025, 4, 2), 5, {{"B2", "1", "5"}});
    openKind(QStringLiteral("isk"));
    // No document is dated 1 March, so the walk starts at the first one. Document 1 is before the
    // period, 3 has no invoice and 5 is after it, which leaves invoices 2 and 4.
    period("01-03-2025", "31-03-2025");
    QStringList printed;
    {
        // Each print is of the document made current for it.
        report::ScopedPrintSink sink([&](const report::PreparedReport& pages) {
            if (pages.pageCount() > 0)
                printed << data::text(goods.Qizlez1, "faktura");
        });
        bulk->Label411Click();
    }
    EXPECT_EQ(printed, (QStringList{QStringLiteral("00002-25M"), QStringLiteral("00004-25M")}));

    bulk->CheckBox_pdf->setChecked(true);
    // The range is now 3 to 0, so the first click must write nothing. Only after the upper end is
    // corrected does the second click find invoice 4, the one invoice of the period numbered 3 or
    // more.
    period("01-03-2025", "31-03-2025", "3", "abc");   // an end that is no number counts as 0: nothing
    int pages = 0;
    {
        report::ScopedPrintSink sink([&](const report::PreparedReport&) { ++pages; });
        bulk->Label411Click();
        period("01-03-2025", "31-03-2025", "3", "99999");
        bulk->Label411Click();
    }
    // Files are written without going through the print sink, so ticking the box replaces printing
    // and does not add to it.
    EXPECT_EQ(pages, 0);
    const QDir temp(core::paths::tempDir());
    EXPECT_TRUE(temp.exists(QStringLiteral("Faktura 00004-25M.pdf")));
    EXPECT_FALSE(temp.exists(QStringLiteral("Faktura 00002-25M.pdf")));
    // The temporary folder is shared with other runs. A file left there would let the next run
    // pass without having written anything.
    QFile::remove(temp.filePath(QStringLiteral("Faktura 00004-25M.pdf")));
}

TEST_F(ExportBulkTest, ReceiptSheetsOfTheRangeOnTheBulkLayouts)
{
    seed(QStringLiteral("isk"), 1, QDate(2025, 3, 3), 0, {{"B2", "1", "5"}}, QStringLiteral("nplt=0"));
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 4), 0, {{"B2", "1", "5"}}, QStringLiteral("nplt=8"));
    seed(QStringLiteral("isk"), 3, QDate(2025, 3, 5), 0, {{"B2", "1", "5"}}, QStringLiteral("nplt=12"));
    openKind(QStringLiteral("isk"));
    // The range 0 to 10 lets two sheets through. The document numbers 1 to 3 would all fit, so
    // they are not what keeps one out: nplt 12 lies above the end, while 0 and 8 lie inside.
    // Unlike the invoices, a number of 0 is printed here.
    period("01-03-2025", "31-03-2025", "0", "10");
    QStringList layouts;
    {
        report::ScopedPrintSink sink([&](const report::PreparedReport& pages) { layouts << pages.name; });
        bulk->Label431Click();
    }
    EXPECT_EQ(layouts, (QStringList{QStringLiteral("frxRQplt3"), QStringLiteral("frxRQplt3")}));
    EXPECT_EQ(IssuePrints::bulkReceiptSheetLayout(QStringLiteral("pprm2")), QStringLiteral("frxRQplt2"));
}

TEST_F(ExportBulkTest, AmountTestListsMoreThanAHundredApartInAGridSizedByItsRows)
{
    // The lines add up to 1000 at VAT 0. A header of 1100 is exactly 100 away and still passes,
    // while 1100.01 is over the limit, so the pair fixes the comparison as "more than" 100.
    seed(QStringLiteral("isk"), 1, QDate(2025, 3, 3), 0, {{"B2", "1", "1000"}}, QStringLiteral("dolguva_f=1100"));
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 4), 0, {{"B2", "1", "1000"}}, QStringLiteral("dolguva_f=1100.01"));
    openKind(QStringLiteral("isk"));
    bulk->Label455Click();
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Пронајдени се 1 грешни фактури"));
    ASSERT_EQ(sales.Qtestiz2.rowCount(), 1);
    EXPECT_EQ(data::text(sales.Qtestiz2, "broj"), u"2");
    // isHidden is asked because it reports only the grid's own state. isVisible would also depend
    // on whether the window around it is shown.
    EXPECT_FALSE(tab->DBGrid144->isHidden());
    EXPECT_EQ(tab->DBGrid144->height(), 41);
    // Seventeen more documents, each with 500 in the header against a line of 1, bring the list to
    // 18 rows. Running the test again must resize the grid that is already showing.
    for (int broj = 3; broj < 20; ++broj)
        seed(QStringLiteral("isk"), broj, QDate(2025, 3, 5), 0, {{"B2", "1", "1"}}, QStringLiteral("dolguva_f=500"));
    bulk->Label455Click();
    EXPECT_EQ(tab->DBGrid144->height(), 245);
}

TEST_F(ExportBulkTest, CurrentDocumentAndGroupWorkbooksReadBack)
{
    // Dated in February, so it must be missing from the group workbook, although the walk starts
    // with it because no document is dated 1 March.
    seed(QStringLiteral("isk"), 1, QDate(2025, 2, 27), 1, {{"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 2, QDate(2025, 3, 2), 2, {{"007", "2", "10"}, {"B2", "1", "5"}});
    seed(QStringLiteral("isk"), 3, QDate(2025, 3, 20), 0, {{"C3", "4", "2.5"}});
    current(QStringLiteral("isk"), 2);

    bulk->Label459Click();
    EXPECT_EQ(QFileInfo(vi->StatusBar1->currentMessage()).fileName(), QStringLiteral("Kovra_Izlez_00002-25M.xlsx"));
    {
        office::SheetReader r = savedWorkbook();
        EXPECT_EQ(r.value(5, 1), QVariant(QStringLiteral("007")));
        EXPECT_EQ(r.text(5, 2), QStringLiteral("Хартија"));
        EXPECT_EQ(r.text(5, 3), QStringLiteral("M-1"));
        EXPECT_EQ(r.number(5, 4), 2);
        EXPECT_EQ(r.text(5, 5), QStringLiteral("кг"));
        // Column 10 is the line's amount, 2 x 10. The row after B2 is empty, so nothing of the
        // other documents reaches the workbook of the current one.
        EXPECT_EQ(r.number(5, 10), 20);
        EXPECT_EQ(r.text(5, 13), QStringLiteral("MOD"));
        EXPECT_EQ(r.text(6, 1), QStringLiteral("B2"));
        EXPECT_TRUE(r.isEmpty(7, 1));
    }

    period("01-03-2025", "31-03-2025");
    // The group file has no document number in its name because it holds several documents.
    bulk->Label460Click();
    EXPECT_EQ(QFileInfo(vi->StatusBar1->currentMessage()).fileName(), QStringLiteral("Kovra_Izlez.xlsx"));
    office::SheetReader r = savedWorkbook();
    const QStringList titles{"Маг.", "Документ", "Број", "Дата", "Фирма", "Име на фирмата", "Фактура", "Маг 2",
                             "Артикал", "Опис на артиклот", "ем", "Количина", "Пакување", "Лот/ЕЦД", "Р.Налог",
                             "Модел", "Цена"};
    // Spreadsheet rows and columns count from 1 and the list from 0, hence the shift. The 17
    // titles stop at column 17, while the rows below also hold values further right, such as the
    // 20 read from column 18.
    for (int c = 1; c <= titles.size(); ++c)
        EXPECT_EQ(r.text(4, c), titles[c - 1]) << c;
    EXPECT_TRUE(r.isEmpty(4, 18));
    // Every line with its header's values: document 2's two lines, then 3's.
    const QStringList expected[] = {
        {"M1", "Испратница", "2", "02.03.2025", "56", "Купувач", "00002-25M", "", "007", "Хартија", "кг", "2"},
        {"M1", "Испратница", "2", "02.03.2025", "56", "Купувач", "00002-25M", "", "B2", "Маса", "бр.", "1"},
        {"M1", "Испратница", "3", "20.03.2025", "56", "Купувач", "", "", "C3", "Стол", "бр.", "4"},
    };
    // The header's values are repeated on each line, so every row can be sorted or filtered by
    // itself. Document 3 has no invoice and leaves that cell empty without moving the cells after
    // it.
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < expected[row].size(); ++c)
            EXPECT_EQ(r.text(row + 5, c + 1), expected[row][c]) << row << ' ' << c;
    EXPECT_EQ(r.value(5, 9), QVariant(QStringLiteral("007")));   // a code stays text
    EXPECT_EQ(r.text(5, 15), QStringLiteral("RN-9"));
    // Two seeded fields meet in this cell: MOD from the line and /25 from the header.
    EXPECT_EQ(r.text(5, 16), QStringLiteral("MOD/25"));
    EXPECT_EQ(r.number(5, 18), 20);
    EXPECT_EQ(r.number(7, 20), 2.5);
    EXPECT_TRUE(r.isEmpty(8, 1));
}

TEST_F(ExportBulkTest, LinesTakeTheBuyersLastOutgoingPrice)
{
    seed(QStringLiteral("isk"), 1, QDate(2025, 2, 1), 1, {{"007", "1", "95"}});
    // The same item C3, sold earlier but to partner 57. If the search did not look at the buyer,
    // the C3 line below would take 55.
    seed(QStringLiteral("isk"), 2, QDate(2025, 2, 2), 2, {{"C3", "1", "55"}}, QStringLiteral("firma=57"));
    const QString key =
        seed(QStringLiteral("isk"), 3, QDate(2025, 3, 10), 3, {{"007", "2", "80"}, {"B2", "1", "60"}, {"C3", "1", "70"}});
    // Clearing the sold quantity means that B2 does not count as a sale even on this document. C3
    // is left sold here, so the two items cover both ways of finding no earlier price.
    db().exec(data::Sql("update dok2 set kol_iz=0 where dokbroj1=? and itemno='B2'", {key}));
    current(QStringLiteral("isk"), 3);
    bulk->Label467Click();
    QStringList prices;
    auto rs = db().query(data::Sql("select itemno, cena02, iznos02 from dok2 where dokbroj1=? order by iddok2", {key}));
    while (rs.next())
        prices << rs.text(0) + u' ' + rs.amount(1).toString(2) + u' ' + rs.amount(2).toString(2);
    // 007: its last sale is this line, so the one before; B2 never sold to
    // the buyer; C3 sold only on this line (another buyer's sale counts not).
    EXPECT_EQ(prices, (QStringList{QStringLiteral("007 95.00 190.00"), QStringLiteral("B2 60.00 60.00"),
                                   QStringLiteral("C3 70.00 70.00")}));

    // Another kind is left as it is.
    const QString other = seed(QStringLiteral("izvoz"), 1, QDate(2025, 3, 10), 0, {{"007", "1", "10"}});
    current(QStringLiteral("izvoz"), 1);
    // The result -1 says that the kind does not take last prices at all, so a caller can tell it
    // from a run that changed no line. The stored price of 10 is read back to show that nothing
    // was written.
    EXPECT_EQ(sales.lastOutgoingPrices(), -1);
    EXPECT_EQ(Currency::fromString(db().scalar(data::Sql("select cena02 from dok2 where dokbroj1=?", {other})).toString()),
              Currency::fromUnits(10));
}

} // namespace
} // namespace kovra::sales::testing
