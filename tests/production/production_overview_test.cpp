// The work-order overview of the analysis tab: the list of orders with
// their receipts and requisitions, its colours and "Само активни", the
// workbook, the materials and services an order used with their print,
// the costing re-run over many receipts, and the places an item takes part
// in production; then the page and the panel on the window.

#include "production_fixture.h"
#include "receipts_page_fixture.h"

#include "data/fields.h"
#include "goods/document.h"
#include "goods/prices/documentpass.h"
#include "office/sheet_reader.h"
#include "production/f_vi_production.h"
#include "production/f_vi_workorders.h"
#include "production/workorderoverview.h"
#include "report/exports.h"
#include "stockreports/tenders.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using core::Currency;
using production::BulkRun;
using production::OrderHeader;
using production::OrderRow;
using production::ReceiptRef;
using production::WorkOrderOverview;

// Tests the work-order overview in three layers: the grouping rules on headers held in memory, the
// overview class against the test database, and the page that shows it in the window. The database
// fixtures write document headers to dok1 and lines to dok2; the order list is built from the
// headers, while used materials and recalculated costs come from the lines. The overview fills a
// table owned by the tender overview, and the tests read the list back from that same table.
// Amounts are written as text and parsed to Currency, so comparisons are exact decimals.
Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

// --------------------------------------------------------- the list's rules

TEST(WorkOrderRows, GreenAndHiddenByTheTotalsOfBothSides)
{
    struct Case {
        const char* receipts;
        const char* requisitions;   // nullptr: the order has none
        bool green;
        bool hidden;
    };
    // The test is on the absolute difference: 990 against 1000 is hidden just as 1000 against 990
    // is, while 1000 against 989.99 differs by 10.01 and stays. The last case differs by only 5,
    // yet stays, because a missing side is not a total of 0.
    const Case cases[] = {
        {"1000", "995", true, true},     // within 10: finished and balanced
        {"1000", "990", false, true},    // exactly 10: hidden, yet not green
        {"990", "1000", false, true},
        {"1000", "989.99", false, false},
        {"5", nullptr, false, false},    // receipts only: never either
    };
    for (const Case& c : cases) {
        std::vector<OrderHeader> headers{{QStringLiteral("7-25S"), QStringLiteral("prp"), QStringLiteral("M2"),
                                          cur(c.receipts), Currency()}};
        // Without requisitions no trbp header is added at all, which is how the rules can tell
        // "none" from a zero amount.
        if (c.requisitions)
            headers.push_back({QStringLiteral("7-25S"), QStringLiteral("trbp"), QStringLiteral("M1"), Currency(),
                               cur(c.requisitions)});
        // The colour is checked on the unfiltered list, since the filtered one may have dropped
        // the row.
        const std::vector<OrderRow> all = production::orderRows(headers, false);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].balanced(), c.green) << c.receipts << " / " << (c.requisitions ? c.requisitions : "-");
        EXPECT_EQ(production::orderRows(headers, true).empty(), c.hidden) << c.receipts;
    }
    // Requisitions only are never hidden either.
    const std::vector<OrderHeader> issued{
        {QStringLiteral("8-25S"), QStringLiteral("trbp"), QStringLiteral("M1"), Currency(), cur("3")}};
    EXPECT_EQ(production::orderRows(issued, true).size(), 1u);
}

TEST(WorkOrderRows, RunsOfKindAndWarehouseMakeTheListsAndCounts)
{
    // The last two arguments are the debit and credit amounts: receipts fill the first,
    // requisitions the second.
    auto h = [](const char* orderno, const char* dok, const char* mag, const char* d, const char* p) {
        return OrderHeader{QLatin1String(orderno), QLatin1String(dok), QLatin1String(mag), cur(d), cur(p)};
    };
    // A warehouse is written once for each run of headers with the same kind and warehouse. The
    // two prp headers of M2 therefore add one entry, but each still counts in nd and in the sum:
    // 50 + 400 + 600 + 100 = 1150. The fink correction belongs to the receipt side.
    const std::vector<OrderRow> rows = production::orderRows(
        {h("1-25S", "fink", "M2", "50", "0"), h("1-25S", "prp", "M2", "400", "0"), h("1-25S", "prp", "M2", "600", "0"),
         h("1-25S", "prp", "M3", "100", "0"), h("1-25S", "trbp", "M1", "0", "700"), h("2-25S", "trbp", "M1", "0", "9")},
        false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mag1, u"M2 M2 M3");   // the correction's run, then the receipts' two
    EXPECT_EQ(rows[0].nd, 4);
    EXPECT_EQ(rows[0].dolguva_m1, cur("1150"));
    EXPECT_EQ(rows[0].mag2, u"M1");
    EXPECT_EQ(rows[0].np, 1);
    EXPECT_EQ(rows[0].pobaruva_m1, cur("700"));
    EXPECT_EQ(rows[1].orderno, u"2-25S");
    EXPECT_EQ(rows[1].nd, 0);
}

// ------------------------------------------------------------ on the server

struct ReceiptLine {
    const char* itemno;
    const char* kol0;
    // Left at 0 where a test needs only the quantity received.
    const char* cena01 = "0";
};
// Also used for purchase lines, which leave the product empty.
struct IssuedLine {
    const char* itemno;     // the material
    const char* product;    // what it was issued for
    const char* kol0;
    // On a purchase this value goes to dolguva_m1 instead.
    const char* value;      // pobaruva_m1
};

// M1 issues and buys the materials K1 and K2 and the service S; M2 receives the products A and B.
// Tests add their own documents through three helpers: bare headers, receipts made by the document
// rules, and stored documents with lines.
class WorkOrderOverviewTest : public ProductionDatasetsTest {
protected:
    // The base set-up comes first because the warehouses, items and updates below are written to
    // the database it prepares.
    void SetUp() override
    {
        ProductionDatasetsTest::SetUp();
        Scenario(db()).goodsKinds();
        warehouse("M1", {"trbp", "prd"});
        warehouse("M2", {"prp", "fink"});
        db().exec(QStringLiteral("update mag set cgrupa=1, znak='G' where mag='M2'"));
        for (const char* code : {"A", "B"})
            item(QString::fromLatin1(code), QStringLiteral("Производ ") + QLatin1String(code), "бр.");
        item(QStringLiteral("K1"), QStringLiteral("Плоча"));
        item(QStringLiteral("K2"), QStringLiteral("Лепак"));
        item(QStringLiteral("S"), QStringLiteral("Сечење"), "час");
        // K1 becomes the main material and K2 keeps the default, so the used-material list has two
        // material classes to sort. The flag on S below puts it in the services class.
        db().exec(QStringLiteral("update parts set osnoven=1 where itemno='K1'"));
        db().exec(QStringLiteral("update parts set usluga=1 where itemno='S'"));
    }

    // A bare header of order `orderno` (the list reads headers only).
    static void header(const char* dok, const char* mag, int broj, const char* orderno, const char* debit,
                       const char* credit, int godina = Godina)
    {
        // The year is part of the key, so a header of last year can reuse a number without
        // clashing. The document date follows the same year.
        const QString kcg = QStringLiteral("1#1#%1").arg(godina);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno,"
                            " dolguva_m1, pobaruva_m1) values (1,1,?,?,?,?,?,?,?,?,?,?,?)",
                            {godina, kcg, QLatin1String(mag), QStringLiteral("1#1#") + QLatin1String(mag),
                             QLatin1String(dok), broj, goods::dokbroj1(kcg, QLatin1String(mag), QLatin1String(dok), broj),
                             QDate(godina, 3, 1), QLatin1String(orderno), QLatin1String(debit), QLatin1String(credit)}));
    }

    // A receipt from production through the receipt rules.
    QString receipt(const char* orderno, std::initializer_list<ReceiptLine> lines)
    {
        // Each line gets its amount as quantity times price, and the second price pair copies the
        // first. With 10 pieces at 1 the stored line starts at amount 10 and price 1, which makes
        // a later recalculation easy to see.
        std::vector<goods::NewLine> rows;
        for (const ReceiptLine& l : lines) {
            goods::NewLine n;
            n.itemno = QLatin1String(l.itemno);
            n.price.kol0 = cur(l.kol0);
            n.price.cena01 = cur(l.cena01);
            n.price.iznos01 = n.price.kol0 * n.price.cena01;
            n.price.cena02 = n.price.cena01;
            n.price.iznos02 = n.price.iznos01;
            rows.push_back(n);
        }
        const QString dokbroj1 = goods::createDocument(db(), m_session, QStringLiteral("M2"), QStringLiteral("prp"),
                                                       QDateTime::currentDateTime(), QDate(2025, 3, 5), rows)
                                     .dokbroj1;
        // The order number is written after the document is created, because the call above is not
        // given one. The overview finds the receipt by this column.
        db().exec(data::Sql("update dok1 set orderno=? where dokbroj1=?", {QLatin1String(orderno), dokbroj1}));
        return dokbroj1;
    }

    // A stored document of kind `dok` (requisition or purchase) with its lines.
    static QString stored(const char* dok, int broj, const char* orderno, std::initializer_list<IssuedLine> lines,
                          const char* fa = "")
    {
        const QString kcg = QStringLiteral("1#1#2025");
        const QString key = goods::dokbroj1(kcg, QStringLiteral("M1"), QLatin1String(dok), broj);
        // The kind chooses the columns: a purchase fills the incoming quantity and debit, any
        // other kind the outgoing quantity and credit. The two column names must stay in this
        // order, as the values are bound by position.
        const bool purchase = QLatin1String(dok) == u"prd";
        Currency total;
        for (const IssuedLine& l : lines) {
            // The quantity is bound twice, as kol0 and as the incoming or outgoing quantity. The
            // fa column ties a purchase line to a work order, whose number is not on the purchase
            // header in these tests.
            db().exec(data::Sql(QStringLiteral("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno,"
                                               " itemno2, kol0, fa, ")
                                    + (purchase ? QStringLiteral("kol_vl, dolguva_m1") : QStringLiteral("kol_iz, pobaruva_m1"))
                                    + QStringLiteral(") values (1,1,2025,'M1',?,?,?,?,?,?,?,?,?)"),
                                {QLatin1String(dok), key, QLatin1String(l.itemno),
                                 QStringLiteral("1#1#") + QLatin1String(l.itemno), QLatin1String(l.product),
                                 QLatin1String(l.kol0), QLatin1String(fa), QLatin1String(l.kol0), QLatin1String(l.value)}));
            total += cur(l.value);
        }
        // The header total is the sum of the lines just written, so both agree until a test
        // changes one of them. It is written last because the total is known only after the loop.
        db().exec(data::Sql(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1,"
                                           " data, orderno, ")
                                + (purchase ? QStringLiteral("dolguva_m1") : QStringLiteral("pobaruva_m1"))
                                + QStringLiteral(") values (1,1,2025,?,'M1','1#1#M1',?,?,?,?,?,?)"),
                            {kcg, QLatin1String(dok), broj, key, QDate(2025, 3, 1), QLatin1String(orderno),
                             total.toString(4)}));
        return key;
    }

    // Gives item, amount and unit price for each line in order of insertion, so a costing result
    // can be compared as a whole.
    static QStringList lines(const QString& dokbroj1)
    {
        QStringList out;
        auto rs = db().query(data::Sql("select itemno, iznos01, cena01 from dok2 where dokbroj1=? order by iddok2", {dokbroj1}));
        while (rs.next())
            out << rs.text(0) + u' ' + rs.amount(1).toString(2) + u' ' + rs.amount(2).toString(2);
        return out;
    }

    // Walks the shared table from its first record and leaves it at the end, so a test that
    // depends on the current record must position it again.
    QStringList listRows()
    {
        QStringList out;
        data::MemTable& t = tenders.Mpro2;
        for (t.first(); !t.eof(); t.next())
            out << QStringList{data::text(t, "orderno"), data::text(t, "mag1"), QString::number(data::number(t, "nd")),
                               data::amount(t, "dolguva_m1").toString(2), data::text(t, "mag2"),
                               QString::number(data::number(t, "np")), data::amount(t, "pobaruva_m1").toString(2)}
                       .join(u'|');
        return out;
    }

    // Must be declared before the overview, which is constructed with a reference to this object's
    // table. Members are built in order of declaration and destroyed in reverse.
    stockreports::TenderOverview tenders{db()};
    WorkOrderOverview overview{db(), tenders.Mpro2};
};

TEST_F(WorkOrderOverviewTest, ListOnTheServerWithItsFilterYearsCutAndWorkbook)
{
    // A1 differs by 5 and A2 by exactly 10 (600 + 400 against 990), so "Само активни" drops both.
    // A3 has no requisition and stays.
    header("prp", "M2", 1, "A1", "1000", "0");
    header("trbp", "M1", 1, "A1", "0", "995");
    header("prp", "M2", 2, "A2", "600", "0");
    header("fink", "M2", 1, "A2", "400", "0");
    header("trbp", "M1", 2, "A2", "0", "990");
    header("prp", "M2", 3, "A3", "1000", "0");
    const char* const mags[] = {"M2", "M22", "M222", "M2"};
    for (int i = 0; i < 4; ++i)
        header("prp", mags[i], 10 + i, "007", "10", "0");
    // OTHER does not match the filter "A", but it is one of the five orders listed when the filter
    // is empty.
    header("trbp", "M1", 3, "OTHER", "0", "5");
    header("prp", "M2", 9, "A4", "70", "0", Godina - 1);
    header("prd", "M1", 1, "A5", "70", "0");   // not a production document

    // The filter ignores case. A4 is missing because it belongs to last year, A5 because its only
    // document is a purchase.
    EXPECT_EQ(overview.refresh(m_session, QStringLiteral("a"), false, false), 3);
    EXPECT_EQ(listRows(), (QStringList{"A1|M2|1|1000.00|M1|1|995.00", "A2|M2 M2|2|1000.00|M1|1|990.00",
                                       "A3|M2|1|1000.00||0|0.00"}));
    // "Само активни" leaves the receipts-only order.
    EXPECT_EQ(overview.refresh(m_session, QStringLiteral("A"), false, true), 1);
    EXPECT_EQ(listRows(), QStringList{"A3|M2|1|1000.00||0|0.00"});
    // "+ мината год." takes last year's order too.
    EXPECT_EQ(overview.refresh(m_session, QStringLiteral("A"), true, true), 2);
    // A pattern's wildcard is a character, not a wildcard.
    EXPECT_EQ(overview.refresh(m_session, QStringLiteral("_"), false, false), 0);

    // The warehouse list is cut to 8 characters, in the grid and the workbook.
    ASSERT_EQ(overview.refresh(m_session, QStringLiteral("007"), false, false), 1);
    // The list is "M2 M22 M" after 8 characters, the last warehouse being cut in the middle. The
    // count and the sum still cover all four receipts.
    EXPECT_EQ(listRows(), QStringList{"007|M2 M22 M|4|40.00||0|0.00"});   // "M2 M22 M222"
    ASSERT_EQ(overview.refresh(m_session, QString(), false, false), 5);
    // The table is put on its last record so that the check after the export can show that writing
    // the workbook, which reads every row, restores the position.
    tenders.Mpro2.last();
    // The function passed in returns each text unchanged, so the headings can be checked as they
    // stand in the code.
    const QString path = overview.workbook([](const QString& t) { return t; }, false);
    EXPECT_EQ(QFileInfo(path).fileName(), u"Kovra_Nalozi.xlsx");
    EXPECT_EQ(tenders.Mpro2.recNo(), 5);   // the list stays where it was
    office::SheetReader r = office::SheetReader::open(path);
    EXPECT_EQ(r.text(1, 1), u"Работни налози");
    EXPECT_EQ(r.text(4, 1), u"Налог");
    EXPECT_EQ(r.text(4, 7), u"Побарува");
    EXPECT_EQ(r.text(5, 1), u"007");
    EXPECT_EQ(r.text(5, 2), u"M2 M22 M");
    EXPECT_EQ(r.number(5, 3), 4);
    EXPECT_EQ(r.text(6, 1), u"A1");
    EXPECT_EQ(r.number(6, 4), 1000);
    EXPECT_EQ(r.number(6, 7), 995);
    // Four rows down to the column headings, then one for each of the five orders.
    EXPECT_EQ(r.rowCount(), 9);
    QFile::remove(path);
}

TEST_F(WorkOrderOverviewTest, UsedMaterialListsMaterialsByClassThenServicesAndPrints)
{
    // K1 is issued for two products on two requisitions and must come out as one row: 4 + 2 = 6
    // pieces, 900 + 450 = 1350, price 225. The 9 pieces of RN2 must not be added.
    stored("trbp", 1, "RN1", {{"K1", "A", "4", "900"}, {"K2", "A", "3", "100"}});
    stored("trbp", 2, "RN1", {{"K1", "B", "2", "450"}});
    stored("trbp", 3, "RN2", {{"K1", "A", "9", "999"}});
    // Bought for the order: the service is listed, the material is not;
    // a service bought for another order is not either.
    stored("prd", 1, "", {{"S", "", "5", "250"}, {"K2", "", "1", "30"}}, "RN1");
    stored("prd", 2, "", {{"S", "", "1", "70"}}, "RN2");

    // The result counts rows of both kinds: two materials and one service.
    ASSERT_EQ(overview.openUsedMaterial(m_session, false, QStringLiteral("RN1")), 3);
    QStringList got;
    data::eachRow(overview.Qproizv22a, [&](data::Dataset& q) {
        got << QStringList{data::text(q, "osnoven"), QString::number(data::number(q, "osn2")), data::text(q, "itemno"),
                           data::amount(q, "kol0").toString(2), data::amount(q, "pobaruva_m1").toString(2),
                           data::amount(q, "cena").toString(4), data::text(q, "opis_vid")}
                   .join(u'|');
    });
    // The rows are sorted by class, not by item: auxiliary material 0, main material 1, services
    // 2. The price is amount over quantity, so K2 gives 100 / 3 = 33.3333.
    EXPECT_EQ(got, (QStringList{"0|0|K2|3.00|100.00|33.3333|Помошен материјал",
                                "1|1|K1|6.00|1350.00|225.0000|Основен материјал",
                                "2|2|S|5.00|250.00|50.0000|Услуги и други трошоци"}));
    EXPECT_EQ(overview.Qpro22.recordCount(), 2);

    report::Report rep = overview.usedMaterialReport(QStringLiteral("RN1"));
    const report::PreparedReport prepared = rep.prepare();
    ASSERT_GE(prepared.pageCount(), 1);
    // The total 1.700,00 looked for on the first page is 100 + 1350 + 250, so it includes the
    // service.
    const QString page = prepared.pageText(0).join(u'\n');
    for (const char* t : {"Употребени материјали", "Работен налог: RN1", "Услуги и други трошоци", "Помошен материјал",
                          "Вкупно:", "1.700,00", "Требов."})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("upotrebeni.pdf"));
    ASSERT_TRUE(report::exportPdf(rep, pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST_F(WorkOrderOverviewTest, BulkCostingLeavesPostedReceiptsAndGoesOnAfterARefusal)
{
    QStringList receipts;
    for (const char* orderno : {"RN1", "RN2", "RN3"}) {
        // The requisition number is taken from the list's size before the receipt is appended,
        // giving 1, 2 and 3. Each order issues 900 for A and 600 for B.
        stored("trbp", int(receipts.size()) + 1, orderno, {{"K1", "A", "1", "900"}, {"K2", "B", "1", "600"}});
        receipts << receipt(orderno, {{"A", "10", "1"}, {"B", "3", "1"}});
    }
    // A receipt with a nalog number counts as posted and is left as it is.
    db().exec(data::Sql("update dok1 set nalog='17' where dokbroj1=?", {receipts[1]}));
    // RN4's first receipt is posted: costing its second one would re-price it.
    stored("trbp", 9, "RN4", {{"K1", "A", "1", "500"}});
    const QString posted4 = receipt("RN4", {{"A", "5", "1"}});
    const QString open4 = receipt("RN4", {{"A", "5", "1"}});
    db().exec(data::Sql("update dok1 set nalog='18' where dokbroj1=?", {posted4}));

    const std::vector<ReceiptRef> list = overview.warehouseReceipts(m_session, QStringLiteral("M2"));
    // Three receipts of RN1 to RN3 and two of RN4. The posted ones are in the list too; they are
    // skipped later, during costing.
    ASSERT_EQ(list.size(), 5u);
    QStringList progress;
    const BulkRun run = overview.costReceipts(m_session, list, WorkOrderOverview::Method::Recalc, false,
                                              [&](const QString& t) { progress << t; });
    // Progress is reported once for each receipt in the list, including those skipped or refused.
    EXPECT_EQ(progress.size(), 5);
    // RN1 and RN3 are costed, RN2 and the first RN4 receipt are skipped as posted, and the second
    // RN4 receipt is the one failure. Together they make up the five.
    EXPECT_EQ(run.costed, 2);
    EXPECT_EQ(run.posted, 2);
    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_TRUE(run.failures[0].contains(u"RN4")) << run.failures[0].toStdString();
    // The value issued for a product becomes its amount, and the price is that amount over the
    // received quantity: 900 / 10 = 90 and 600 / 3 = 200. RN3 comes after the posted RN2, so the
    // run did not stop there.
    for (int i : {0, 2})
        EXPECT_EQ(lines(receipts[i]), (QStringList{"A 900.00 90.00", "B 600.00 200.00"}));
    EXPECT_EQ(lines(receipts[1]), (QStringList{"A 10.00 1.00", "B 3.00 1.00"}));
    EXPECT_EQ(lines(posted4), QStringList{"A 5.00 1.00"});
    EXPECT_EQ(lines(open4), QStringList{"A 5.00 1.00"});   // its unit rolled back
    EXPECT_FALSE(run.places.empty());

    // "По Налози": the first receipt of each listed order only.
    db().exec(QStringLiteral("update dok2 set pobaruva_m1=pobaruva_m1*2 where dok='trbp'"));
    // The same list is passed again, and the order numbers choose from it. RN3 now takes the
    // doubled values, 1800 / 10 = 180 and 1200 / 3 = 400. RN1 is not named and keeps its old price
    // although its requisitions were doubled as well.
    const BulkRun byOrder = overview.costOrders(m_session, list, {QStringLiteral("RN3"), QStringLiteral("RN2")}, false);
    EXPECT_EQ(byOrder.costed, 1);
    EXPECT_EQ(byOrder.posted, 1);
    EXPECT_EQ(lines(receipts[2]), (QStringList{"A 1800.00 180.00", "B 1200.00 400.00"}));
    EXPECT_EQ(lines(receipts[0]), (QStringList{"A 900.00 90.00", "B 600.00 200.00"}));

    // "% распределба": the requisitions' header total (1500) by weight (the
    // quantity for items without one).
    db().exec(data::Sql("update dok1 set nalog='' where dokbroj1=?", {receipts[1]}));
    // The list was read while this receipt was still posted, so its copy carries the old flag.
    // Clearing the database column alone would not change it.
    ReceiptRef unposted = list[1];
    unposted.posted = false;
    // Only the lines were doubled above, so the header total is still 1500. It is shared by
    // quantity over 13 pieces: 1500 × 10 / 13 = 1153.85 for A and 1500 × 3 / 13 = 346.15 for B,
    // which gives both the same unit price of 115.38.
    const BulkRun spread = overview.costReceipts(m_session, {unposted}, WorkOrderOverview::Method::Spread, false);
    EXPECT_EQ(spread.costed, 1);
    EXPECT_EQ(lines(receipts[1]), (QStringList{"A 1153.85 115.38", "B 346.15 115.38"}));
}

TEST_F(WorkOrderOverviewTest, ItemInProductionAsProductAndAsRawMaterial)
{
    // A is the product of the first order, the main order of the second and the second code of the
    // third. The fourth has no link to A in its record, and the fifth is of another year.
    db().exec(QStringLiteral(
        "insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, itemno, glavennalog, orderno2)"
        " values (1,1,2025,'S',1,'1-25S','1#1#2025#1-25S','A','',''), (1,1,2025,'S',2,'2-25S','1#1#2025#2-25S','B','A',''),"
        " (1,1,2025,'S',3,'3-25S','1#1#2025#3-25S','B','','A'), (1,1,2025,'S',4,'4-25S','1#1#2025#4-25S','B','',''),"
        " (1,1,2024,'S',1,'1-24S','1#1#2024#1-24S','A','','')"));
    stored("trbp", 1, "1-25S", {{"K1", "A", "4", "900"}, {"K2", "A", "1", "10"}});
    // Here A is the material and B the product, the opposite of the requisition above.
    stored("trbp", 2, "4-25S", {{"A", "B", "2", "100"}});
    const QString r = receipt("1-25S", {{"A", "10"}, {"B", "1"}});

    overview.openItem(m_session, QStringLiteral("A"));
    auto column = [](data::Query& q, const char* name) {
        QStringList out;
        data::eachRow(q, [&](data::Dataset& d) { out << data::text(d, name); });
        return out;
    };
    // As the product, the main order or the code in the records, never another year.
    EXPECT_EQ(column(overview.Qrn_itemno, "orderno"), (QStringList{"1-25S", "2-25S", "3-25S"}));
    EXPECT_EQ(column(overview.Qrn_it1, "orderno"), QStringList{"1-25S"});
    EXPECT_EQ(column(overview.Qrn_it3, "orderno"), QStringList{"1-25S"});   // one row for two lines
    EXPECT_EQ(column(overview.Qrn_it2, "orderno"), QStringList{"4-25S"});   // issued as raw material

    overview.openItemTotals(m_session, QStringLiteral("A"));
    QStringList totals;
    data::eachRow(overview.Qdok_pro2k, [&](data::Dataset& d) {
        totals << data::text(d, "orderno") + u' ' + data::text(d, "mag") + u' ' + data::text(d, "dok") + u' '
                      + data::amount(d, "vlez").toString(2) + u' ' + data::amount(d, "izlez").toString(2);
    });
    // Only movements of A itself are summed: 10 received into M2 and 2 issued from M1. The
    // materials issued for A and the line of B on the same receipt are left out.
    EXPECT_EQ(totals, (QStringList{"1-25S M2 prp 10.00 0.00", "4-25S M1 trbp 0.00 2.00"}));
    // The lines are opened for the current row of the totals, so the table is first put on the
    // receipt's row. The one line expected is A's, not the line of B on the same document.
    overview.Qdok_pro2k.first();
    overview.openItemLines(m_session, QStringLiteral("A"));
    ASSERT_EQ(overview.Qdok_pro2m.recordCount(), 1);
    EXPECT_EQ(data::text(overview.Qdok_pro2m, "dokbroj1"), r);
}

} // namespace
} // namespace kovra::test

// ------------------------------------------------------------ the window

namespace kovra::sales::testing {
namespace {

using core::Currency;
using production::ProductionPages;
using production::WorkOrdersPage;

// Runs the page in the real window. Each of the three orders has one requisition and one receipt
// with a single line, so a wrong choice of order shows at once in the amounts.
class WorkOrdersPageTest : public ReceiptsPageTest {
protected:
    void SetUp() override
    {
        ReceiptsPageTest::SetUp();
        warehouse(QStringLiteral("M2"));
        db().exec(QStringLiteral("update mag set znak='G', cgrupa=1 where mag='M2'"));
        kinds(M1, {"trbp"});
        kinds(QStringLiteral("M2"), {"prp"});
        db().exec(QStringLiteral("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em) values"
                                 " (1,1,'1#1','ORM','1#1#ORM','Орман','бр.'), (1,1,'1#1','PL','1#1#PL','Плоча','м2')"));
        // Three orders, each a requisition of 900 for the wardrobe and a receipt of 10.
        for (int i = 1; i <= 3; ++i) {
            const QString orderno = QStringLiteral("%1-25S").arg(i);
            const QString req = goods::dokbroj1(QStringLiteral("1#1#2025"), M1, QStringLiteral("trbp"), i);
            // The issued material is PL and the product ORM, so the 900 is what costing must put
            // on the receipt of the same order.
            db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2,"
                                " kol0, kol_iz, pobaruva_m1) values (1,1,2025,'M1','trbp',?,'PL','1#1#PL','ORM',3,3,900)",
                                {req}));
            db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data,"
                                " orderno, pobaruva_m1) values (1,1,2025,'1#1#2025','M1','1#1#M1','trbp',?,?,?,?,900)",
                                {i, req, QDate(2025, 3, 1), orderno}));
            receipts << productionReceipt(orderno, {{"ORM", 10}});
        }
        // The first order's receipt is the one on screen when a test begins; the costing test
        // checks that it is current again after the run.
        showReceipt(receipts[0]);
        new ProductionPages(*vi, tab, goods, sales, shell);
        page = new WorkOrdersPage(*vi, tenders.Mpro2, goods, shell);
    }
    // Reads the amount from the database, not from a grid. One value is enough because the
    // receipts here have one line.
    QString iznos(int i)
    {
        return db().scalar(data::Sql("select iznos01 from dok2 where dokbroj1=?", {receipts[i]})).toString();
    }

    // The page is built on this table, so moving its current record in a test selects the order on
    // the page.
    stockreports::TenderOverview tenders{test::db()};
    WorkOrdersPage* page = nullptr;   // owned by vi
    QStringList receipts;
};

TEST_F(WorkOrdersPageTest, PageListsTheOrdersAndRecalculatesFromTheSelectedOne)
{
    ASSERT_EQ(WorkOrdersPage::of(*vi), page);
    auto* tabs = vi->TabSheet34->findChild<QTabWidget*>(QStringLiteral("PageControl9"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->count() - 1), u"Работни налози");
    EXPECT_FALSE(page->Button174->isEnabled());
    EXPECT_TRUE(page->RadioButton22->isChecked());

    page->Button153Click();
    EXPECT_EQ(test::gridRows(page->DBGrid81).size(), 3);
    // Chooses the second order. The handler below then fills the two lower grids with that order's
    // receipt and requisition.
    tenders.Mpro2.setRecNo(2);
    page->DBGrid81CellClick();
    EXPECT_EQ(test::gridRows(page->DBGrid82).size(), 1);
    EXPECT_EQ(test::gridRows(page->DBGrid83).size(), 1);
    // Pictures are taken only when a folder is set in the environment. The tab has to be brought
    // to the front and pending events handled first, or the grab would not show the page laid out.
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageAnalysis);
        tabs->setCurrentIndex(tabs->count() - 1);
        vi->resize(1280, 800);
        test::processEvents();
        EXPECT_TRUE(vi->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_vi_workorders.png")));
    }

    // "По Налози" from the second order on: the first keeps its price.
    page->CheckBox61->setChecked(true);
    // Setting the box from code does not emit a click, so the handler that enables the button is
    // called directly.
    page->CheckBox61Click();
    ASSERT_TRUE(page->Button174->isEnabled());
    page->RadioButton23->setChecked(true);
    page->Button174Click();
    // The run begins at the current record, the second order, so the first receipt stays at 0 and
    // the other two take the 900 of their requisitions.
    EXPECT_EQ(Currency::fromString(iznos(0)), Currency());
    EXPECT_EQ(Currency::fromString(iznos(1)), Currency::fromUnits(900));
    EXPECT_EQ(Currency::fromString(iznos(2)), Currency::fromUnits(900));
    // The run ends on the incoming page with the first receipt current, although that receipt was
    // not costed.
    EXPECT_EQ(vi->PG1->currentIndex(), goods::Tf_vi::PageIncoming);
    EXPECT_EQ(data::text(goods.Qvlez1, "dokbroj1"), receipts[0]);
    EXPECT_TRUE(dialogs().messages().isEmpty());

    // A double-click opens the order's receipt on the receipts tab, its requisition on the issues tab.
    page->DBGrid82DblClick();
    EXPECT_EQ(data::text(goods.Qvlez1, "dokbroj1"), receipts[1]);
    page->DBGrid83DblClick();
    EXPECT_EQ(data::text(goods.Qizlez1, "orderno"), u"2-25S");
    EXPECT_EQ(data::text(goods.Qizlez1, "dok"), u"trbp");

    // The materials print of the selected order.
    page->Button207Click();
    // The status bar shows 1, matching the single material of this order, PL.
    EXPECT_EQ(vi->StatusBar1->currentMessage(), u"1");
    EXPECT_EQ(page->overview.Qproizv22a.recordCount(), 1);
}

TEST_F(WorkOrdersPageTest, PanelOpensFromItsPicturesAndFillsItsGrids)
{
    for (QLabel* p : page->pictures) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->toolTip(), u"Каде учевствува артиклот во производна евиденција");
    }
    db().exec(QStringLiteral("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, itemno)"
                             " values (1,1,2025,'S',1,'1-25S','1#1#2025#1-25S','ORM')"));
    vi->postaviPart(QStringLiteral("ORM"));
    // The panel must start hidden, or the check after the call would prove nothing.
    ASSERT_TRUE(page->Panel8->isHidden());
    page->panel8_podesi();
    EXPECT_FALSE(page->Panel8->isHidden());
    if (const QByteArray shot = qgetenv("KOVRA_SHOT_DIR"); !shot.isEmpty()) {
        vi->resize(1280, 800);
        test::processEvents();
        EXPECT_TRUE(vi->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("/f_vi_panel8.png")));
    }
    // ORM is a product only: one order record, three orders that receive it, and no order that
    // uses it as a raw material, so DBGrid98 is empty.
    EXPECT_EQ(test::gridRows(page->DBGrid96).size(), 1);
    EXPECT_EQ(test::gridRows(page->DBGrid97).size(), 3);
    EXPECT_EQ(test::gridRows(page->DBGrid99).size(), 3);
    EXPECT_EQ(test::gridRows(page->DBGrid98).size(), 0);
    EXPECT_EQ(test::gridRows(page->DBGrid112).size(), 3);
    EXPECT_EQ(test::gridRows(page->DBGrid113).size(), 1);

    vi->postaviPart(QStringLiteral("PL"));
    // Hidden first, so that the next call has to open the panel again and read it for the new
    // item. PL gives the opposite picture: used by three orders as a material and the product of
    // none.
    page->Panel8->setVisible(false);
    page->panel8_podesi();
    EXPECT_EQ(test::gridRows(page->DBGrid98).size(), 3);
    EXPECT_EQ(test::gridRows(page->DBGrid97).size(), 0);
    // With the item panel shown the production panel stays closed.
    page->Panel8->setVisible(false);
    vi->Panel3->setVisible(true);
    page->panel8_podesi();
    EXPECT_TRUE(page->Panel8->isHidden());
}

} // namespace
} // namespace kovra::sales::testing
