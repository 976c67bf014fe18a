// Work orders recalculated after the material records changed prices: the
// queued orders' receipts from production costed again, their produced lots
// followed into the later unposted issues (re-priced by the issue repricer
// the price propagation uses), requisitions of other orders queued,
// transfers followed one warehouse further, a refused order kept in the
// queue; the work orders' material prices that follow the propagation; and
// the label "Рекалкулирај ги работните налози" pressed on the window.
// Raw materials in M1 (requisitions), produced goods in M2 (receipts from
// production, lots kept, price basis 1), M4 receives transfers from M2.

#include "production_fixture.h"
#include "sales/outgoing_fixture.h"

#include "data/guard.h"
#include "goods/document.h"
#include "goods/prices/documentpass.h"
#include "goods/prices/f_vi_prices.h"
#include "production/module.h"
#include "production/recalculation.h"
#include "production/workorders.h"
#include "sales/issue_reprice.h"

#include <QDateTime>
#include <QStatusBar>
#include <QTest>

namespace kovra::test {
namespace {

using core::Currency;
using production::Recalculation;
using production::RecalcOutcome;

Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }
const QString kcg = QStringLiteral("1#1#2025");

// An issue line as the cases place it.
struct Issue {
    const char* mag = "M2";
    const char* dok = "isk";
    QDate data;
    const char* orderno = "";
    const char* itemno2 = "";    // the product a requisition issued for
    const char* mag2 = "";       // a transfer's receiving warehouse
    const char* nalog = "";      // posted
    const char* kol_iz = "1";
    const char* lot = "L1";
};

class RecalcTest : public ProductionDatasetsTest {
protected:
    void SetUp() override
    {
        ProductionDatasetsTest::SetUp();
        Scenario(db()).goodsKinds();
        warehouse("M1", {"trbp", "prd"});
        warehouse("M2", {"prp", "isk", "trbp", "pren"});
        warehouse("M4", {"isk", "trbp"});
        db().exec(QStringLiteral("update mag set cgrupa=1, f_lot=1 where mag in ('M2','M4')"));
        for (const char* code : {"A", "B"})
            item(QString::fromLatin1(code), QStringLiteral("Производ ") + QLatin1String(code), "бр.");
        item(QStringLiteral("K1"), QStringLiteral("Материјал K1"));
    }

    // A receipt from production of `orderno` in M2 through the receipt rules:
    // item A, lot L1, no price yet.
    QString receipt(const char* orderno, QDate d, const char* kol0, const char* nalog = "")
    {
        goods::NewLine n;
        n.itemno = QStringLiteral("A");
        n.lot = QStringLiteral("L1");
        n.price.kol0 = cur(kol0);
        const goods::CreatedDocument made =
            goods::createDocument(db(), m_session, QStringLiteral("M2"), QStringLiteral("prp"), QDateTime(d, QTime(8, 0)),
                                  d, {n});
        db().exec(data::Sql("update dok1 set orderno=?, nalog=? where dokbroj1=?",
                            {QLatin1String(orderno), QLatin1String(nalog), made.dokbroj1}));
        return made.dokbroj1;
    }

    // A stored requisition in M1 of material K1 issued for product A.
    static void requisition(qint64 broj, const char* orderno, const char* value)
    {
        const QString key = goods::dokbroj1(kcg, QStringLiteral("M1"), QStringLiteral("trbp"), broj);
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, verz,"
                            " kol0, kol_iz, pobaruva_m1) values (1,1,2025,'M1','trbp',?,'K1','1#1#K1','A','',1,1,?)",
                            {key, QLatin1String(value)}));
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno,"
                            " pobaruva_m1) values (1,1,2025,?,'M1','1#1#M1','trbp',?,?,'2025-03-01',?,?)",
                            {kcg, broj, key, QLatin1String(orderno), QLatin1String(value)}));
    }

    // A stored issue document with one line of A priced 1 (so that a
    // re-priced line shows); its line's key.
    qint64 issue(const Issue& i)
    {
        const QString mag = QLatin1String(i.mag), dok = QLatin1String(i.dok);
        const qint64 broj = ++m_numbers[mag + dok];
        const QString key = goods::dokbroj1(kcg, mag, dok, broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno,"
                            " mag2, cmag2, nalog) values (1,1,2025,?,?,?,?,?,?,?,?,?,?,?)",
                            {kcg, mag, QStringLiteral("1#1#") + mag, dok, broj, key, i.data, QLatin1String(i.orderno),
                             QLatin1String(i.mag2),
                             *i.mag2 ? QStringLiteral("1#1#") + QLatin1String(i.mag2) : QString(),
                             QLatin1String(i.nalog)}));
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, lot,"
                            " kol0, kol_iz, cena_m1, pobaruva_m1) values (1,1,2025,?,?,?,'A','1#1#A',?,?,?,?,1,?)",
                            {mag, dok, key, QLatin1String(i.itemno2), QLatin1String(i.lot), QLatin1String(i.kol_iz),
                             QLatin1String(i.kol_iz), QLatin1String(i.kol_iz)}));
        return db().scalar(data::Sql("select iddok2 from dok2 where dokbroj1=?", {key})).toLongLong();
    }

    static QString price(qint64 iddok2)
    {
        return Currency::fromString(db().scalar(data::Sql("select cena_m1 from dok2 where iddok2=?", {iddok2})).toString())
            .toString(2);
    }
    static QString receiptLine(const QString& dokbroj1)
    {
        return text("select concat_ws(' ', format(iznos01,2), format(cena01,2), format(cena_m1,2)) from dok2"
                    " where dokbroj1=?",
                    {dokbroj1});
    }

    // A run over `queue` with the sales repricer; the lines it re-priced.
    RecalcOutcome run(const QStringList& queue, QList<qint64>* repriced = nullptr)
    {
        goods::IssueRepricer reprice = [repriced](data::Connection& c, const data::Session& s, qint64 iddok2) {
            const bool written = sales::repriceIssueLine(c, s, iddok2);
            if (written && repriced)
                *repriced << iddok2;
            return written;
        };
        return Recalculation(db(), m_session, reprice).run(queue);
    }

    QHash<QString, qint64> m_numbers;
};

// The order's receipts costed from the requisitions (900 over 6 + 4
// pieces), the lot registered once with its earliest receipt date (5
// March, though the first receipt by number is of 10 March), and from that
// date on the unposted issues with a quantity re-priced at the lot's new
// price; an earlier, a posted and an empty issue keep theirs. No other
// order is queued.
TEST_F(RecalcTest, TheOrderIsCostedAndTheLaterUnpostedIssuesOfItsLotRepriced)
{
    requisition(1, "RN1", "900");
    const QString tenth = receipt("RN1", QDate(2025, 3, 10), "6");
    const QString fifth = receipt("RN1", QDate(2025, 3, 5), "4");
    struct Case {
        const char* name;
        Issue issue;
        bool repriced;
    };
    const Case cases[] = {
        {"before the registered date", {.data = QDate(2025, 3, 4)}, false},
        {"between the two receipts", {.data = QDate(2025, 3, 7)}, true},
        {"on the registered date", {.data = QDate(2025, 3, 5)}, true},
        {"posted", {.data = QDate(2025, 3, 12), .nalog = "10-0001"}, false},
        {"nothing issued", {.data = QDate(2025, 3, 12), .kol_iz = "0"}, false},
        {"another lot", {.data = QDate(2025, 3, 12), .lot = "L2"}, false},
        {"later, unposted", {.data = QDate(2025, 3, 12)}, true},
    };
    std::vector<qint64> lines;
    for (const Case& c : cases)
        lines.push_back(issue(c.issue));

    QList<qint64> repriced;
    const RecalcOutcome out = run({QStringLiteral("RN1")}, &repriced);

    EXPECT_EQ(out.orders, 1);
    EXPECT_TRUE(out.failed.empty());
    EXPECT_EQ(receiptLine(tenth), QStringLiteral("540.00 90.00 90.00"));
    EXPECT_EQ(receiptLine(fifth), QStringLiteral("360.00 90.00 90.00"));
    ASSERT_EQ(out.Mlista_zasred.size(), 1u);
    EXPECT_EQ(out.Mlista_zasred[0].itemno, QStringLiteral("A"));
    EXPECT_EQ(out.Mlista_zasred[0].mag, QStringLiteral("M2"));
    EXPECT_EQ(out.Mlista_zasred[0].lot, QStringLiteral("L1"));
    EXPECT_EQ(out.Mlista_zasred[0].data, QDate(2025, 3, 5));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(repriced.contains(lines[i]), cases[i].repriced);
        EXPECT_EQ(price(lines[i]), cases[i].repriced ? QStringLiteral("90.00") : QStringLiteral("1.00"));
    }
    EXPECT_EQ(out.repriced, 3);
    EXPECT_TRUE(out.Morder_nesred.isEmpty());
    EXPECT_TRUE(out.Qmitfor.empty());
    EXPECT_NE(std::find(out.touched.begin(), out.touched.end(), std::pair{QStringLiteral("M2"), QStringLiteral("A")}),
              out.touched.end());
}

// A posted first receipt keeps its prices (the order is not costed), yet
// its lot is registered and its later issues re-priced at the lot's price
// as it stands.
TEST_F(RecalcTest, APostedFirstReceiptIsNotCostedButItsIssuesFollow)
{
    requisition(1, "RN1", "900");
    const QString posted = receipt("RN1", QDate(2025, 3, 5), "10");
    db().exec(data::Sql("update dok2 set cena01=80, iznos01=800, cena1=80, cena_m1=80 where dokbroj1=?", {posted}));
    db().exec(data::Sql("update dok1 set nalog='10-0001' where dokbroj1=?", {posted}));
    const qint64 later = issue({.data = QDate(2025, 3, 8)});

    const RecalcOutcome out = run({QStringLiteral("RN1")});

    EXPECT_TRUE(out.failed.empty());
    EXPECT_EQ(receiptLine(posted), QStringLiteral("800.00 80.00 80.00"));
    ASSERT_EQ(out.Mlista_zasred.size(), 1u);
    EXPECT_EQ(out.Mlista_zasred[0].data, QDate(2025, 3, 5));
    EXPECT_EQ(price(later), QStringLiteral("80.00"));
}

// A requisition of another order that took the produced lot for a product
// queues that order for the next run; one without a product is re-priced
// but queues nothing. A transfer into M4 re-prices the lot's issues there
// from the transfer's date (not before it), and a requisition in M4 queues
// nothing: one warehouse further, no further orders.
TEST_F(RecalcTest, OtherOrdersAreQueuedAndTransfersFollowedOneWarehouse)
{
    requisition(1, "RN1", "900");
    receipt("RN1", QDate(2025, 3, 5), "10");
    const qint64 rn2 = issue({.dok = "trbp", .data = QDate(2025, 3, 9), .orderno = "RN2", .itemno2 = "B"});
    const qint64 rn3 = issue({.dok = "trbp", .data = QDate(2025, 3, 9), .orderno = "RN3"});
    const qint64 transfer = issue({.dok = "pren", .data = QDate(2025, 3, 11), .mag2 = "M4"});
    const qint64 beforeTransfer = issue({.mag = "M4", .data = QDate(2025, 3, 10)});
    const qint64 inM4 = issue({.mag = "M4", .dok = "trbp", .data = QDate(2025, 3, 13), .orderno = "RN4", .itemno2 = "B"});

    const RecalcOutcome out = run({QStringLiteral("RN1")});

    EXPECT_EQ(out.Morder_nesred, QStringList{QStringLiteral("RN2")});
    for (qint64 line : {rn2, rn3, transfer, inM4})
        EXPECT_EQ(price(line), QStringLiteral("90.00")) << line;
    EXPECT_EQ(price(beforeTransfer), QStringLiteral("1.00"));
    ASSERT_EQ(out.Qmitfor.size(), 1u);
    EXPECT_EQ(out.Qmitfor[0].mag, QStringLiteral("M4"));
    EXPECT_EQ(out.Qmitfor[0].itemno, QStringLiteral("A"));
    EXPECT_EQ(out.Qmitfor[0].lot, QStringLiteral("L1"));
    EXPECT_EQ(out.Qmitfor[0].data, QDate(2025, 3, 11));
    EXPECT_NE(std::find(out.touched.begin(), out.touched.end(), std::pair{QStringLiteral("M4"), QStringLiteral("A")}),
              out.touched.end());
}

// An order whose costing the write guard refuses (its second receipt is
// posted) stays queued with the reason and keeps every price; the order
// after it is recalculated; an order without receipts just leaves the queue.
TEST_F(RecalcTest, ARefusedOrderStaysQueuedWithItsReasonWhileTheOthersGoOn)
{
    requisition(1, "RN5", "500");
    const QString open = receipt("RN5", QDate(2025, 3, 5), "5");
    const QString posted = receipt("RN5", QDate(2025, 3, 6), "5", "10-0002");
    requisition(2, "RN1", "900");
    const QString good = receipt("RN1", QDate(2025, 3, 7), "10");

    const RecalcOutcome out = run({QStringLiteral("RN5"), QStringLiteral("RN1"), QStringLiteral("RN9")});

    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].orderno, QStringLiteral("RN5"));
    EXPECT_EQ(out.failed[0].reason, data::Refused::messageFor(data::Refusal::Posted));
    EXPECT_EQ(out.Morder_nesred, QStringList{QStringLiteral("RN5")});
    EXPECT_EQ(receiptLine(open), QStringLiteral("0.00 0.00 0.00"));
    EXPECT_EQ(receiptLine(posted), QStringLiteral("0.00 0.00 0.00"));
    EXPECT_EQ(receiptLine(good), QStringLiteral("900.00 90.00 90.00"));
    EXPECT_EQ(out.orders, 2);
}

// The propagation's material prices: the order's lines of that stock key
// take the price and its value with the window's "Може промени" lifted for
// the write alone; without the production right nothing changes.
TEST_F(RecalcTest, MaterialPricesFollowUnderTheChangeGuard)
{
    production::ChangeSwitches sw;
    sw.mozeNov = sw.mozePromeni = true;
    production::NewOrder o;
    o.rn_vid = QStringLiteral("S");
    o.itemno = QStringLiteral("A");
    o.plankol = Currency::fromUnits(10);
    production::WorkOrders orders(db(), m_session, sw);
    const QString corderno = orders.create(o);
    production::MaterialLine line;
    line.itemno2 = QStringLiteral("K1");
    line.mag = QStringLiteral("M1");
    line.kol1 = cur("2");
    line.cena = cur("5");
    orders.saveMaterial(corderno, line);
    const QString orderno = text("select orderno from rn_nalog where corderno=?", {corderno});
    const QString kcgmi = m_session.kcgmi(QStringLiteral("M1"), QStringLiteral("K1"));
    sw.mozePromeni = false;

    const data::Session noRight = session({"f02"});
    EXPECT_EQ(production::followMaterialPrice(db(), noRight, sw, kcgmi, orderno, cur("7.5")), 0);
    EXPECT_EQ(text("select concat_ws(' ', format(cena,2), format(iznos,2)) from rn_sostav where corderno=?", {corderno}),
              QStringLiteral("5.00 100.00"));

    EXPECT_EQ(production::followMaterialPrice(db(), m_session, sw, kcgmi, orderno, cur("7.5")), 1);
    EXPECT_FALSE(sw.mozePromeni);
    EXPECT_EQ(text("select concat_ws(' ', format(cena,2), format(iznos,2)) from rn_sostav where corderno=?", {corderno}),
              QStringLiteral("7.50 150.00"));
    EXPECT_EQ(text("select vr_materijal from rn_nalog where corderno=?", {corderno}), QStringLiteral("150"));
    EXPECT_EQ(production::followMaterialPrice(db(), m_session, sw, m_session.kcgmi(QStringLiteral("M1"), QStringLiteral("A")),
                                              orderno, cur("9")),
              0);
}

} // namespace
} // namespace kovra::test

namespace kovra::sales::testing {
namespace {

using core::Currency;

// The label on the window: the material-records window with production's
// hooks connected, order 12-25S queued as the price propagation leaves it.
class RecalcWindowTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        warehouse(QStringLiteral("M2"));
        db().exec(QStringLiteral("update mag set znak='G', cgrupa=1, f_lot=1 where mag='M2'"));
        kinds(M1, {"trbp"});
        kinds(QStringLiteral("M2"), {"prp", "trbp"});
        db().exec(QStringLiteral("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em) values"
                                 " (1,1,'1#1','ORM','1#1#ORM','Орман','бр.'), (1,1,'1#1','MAS','1#1#MAS','Маса','бр.'),"
                                 " (1,1,'1#1','PL','1#1#PL','Плоча иверица','м2')"));
        // The requisition issued board worth 1200 for the wardrobes.
        document(M1, QStringLiteral("trbp"), 1, QDate(2025, 3, 1), {});
        const QString req = goods::dokbroj1(kcg(), M1, QStringLiteral("trbp"), 1);
        db().exec(data::Sql("update dok1 set orderno='12-25S', pobaruva_m1=1200 where dokbroj1=?", {req}));
        storedLine(req, QStringLiteral("PL"), {{"itemno2", "ORM"}, {"kol0", "4"}, {"kol_iz", "4"}, {"pobaruva_m1", "1200"}});
        goods::NewLine line;
        line.itemno = QStringLiteral("ORM");
        line.lot = QStringLiteral("L7");
        line.price.kol0 = Currency::fromUnits(6);
        receipt = goods::createDocument(db(), goods.writer(), QStringLiteral("M2"), QStringLiteral("prp"),
                                        QDateTime(QDate(2025, 3, 5), QTime(10, 0)), QDate(2025, 3, 5), {line})
                      .dokbroj1;
        db().exec(data::Sql("update dok1 set orderno='12-25S' where dokbroj1=?", {receipt}));
        // Two wardrobes went into the tables of order 13-25S afterwards.
        document(QStringLiteral("M2"), QStringLiteral("trbp"), 1, QDate(2025, 3, 9), {});
        const QString later = goods::dokbroj1(kcg(), QStringLiteral("M2"), QStringLiteral("trbp"), 1);
        db().exec(data::Sql("update dok1 set orderno='13-25S' where dokbroj1=?", {later}));
        issued = storedLine(later, QStringLiteral("ORM"), {{"itemno2", "MAS"}, {"lot", "L7"}, {"kol0", "2"},
                                                            {"kol_iz", "2"}, {"cena_m1", "1"}, {"pobaruva_m1", "2"}});

        panel = goods::PriceCorrectionPanel::of(*vi);
        ASSERT_TRUE(panel);
        panel->repriceIssueLine = &sales::repriceIssueLine;
        production::connectPriceCorrection(*vi, goods, [this]() -> production::ChangeSwitches& { return switches; },
                                           [] { return true; });
        // "Корекција на цени" of the incoming tab.
        vi->show();
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
        vi->PageControl2->setCurrentIndex(2);
    }

    goods::PriceCorrectionPanel* panel = nullptr;   // owned by vi
    production::ChangeSwitches switches;
    QString receipt;
    qint64 issued = 0;
};

// The label recalculates the queued order (1200 over 6 wardrobes), re-prices
// the later requisition of its lot, and stays visible with that
// requisition's order queued; pressed again it empties the queue (the new
// order has no receipts) and hides.
TEST_F(RecalcWindowTest, TheLabelRecalculatesTheQueueAndStaysWhileOrdersWait)
{
    ASSERT_TRUE(panel->productionVisible && panel->productionMaterialPrice);
    panel->Morder_nesred = {QStringLiteral("12-25S")};
    panel->Label318->setVisible(true);
    QTest::mouseClick(panel->Label318, Qt::LeftButton);

    EXPECT_EQ(db().scalar(data::Sql("select concat_ws(' ', format(iznos01,2), format(cena01,2)) from dok2"
                                    " where dokbroj1=?",
                                    {receipt}))
                  .toString(),
              QStringLiteral("1,200.00 200.00"));
    EXPECT_EQ(Currency::fromString(
                  db().scalar(data::Sql("select cena_m1 from dok2 where iddok2=?", {issued})).toString())
                  .toString(2),
              QStringLiteral("200.00"));
    EXPECT_EQ(panel->Morder_nesred, QStringList{QStringLiteral("13-25S")});
    EXPECT_TRUE(panel->Label318->isVisible());
    EXPECT_EQ(vi->StatusBar1->currentMessage(), QStringLiteral("Gotovo"));

    QTest::mouseClick(panel->Label318, Qt::LeftButton);
    EXPECT_TRUE(panel->Morder_nesred.isEmpty());
    EXPECT_FALSE(panel->Label318->isVisible());
    EXPECT_TRUE(dialogs().messages().isEmpty());
}

} // namespace
} // namespace kovra::sales::testing
