// Production documents of a work order in the material records: the cost
// of receipts from production derived from the requisitions, requisitions
// and receipts formed from the bills, and the monthly and periodic batches.
// Raw-material warehouses M1 and M3 (requisitions), goods warehouse M2
// (receipts from production, price basis 1).

#include "production_fixture.h"

#include "data/fields.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/prices/documentpass.h"
#include "goods/receipt/incoming.h"
#include "production/batches.h"
#include "production/costing.h"
#include "production/generators.h"

#include <QDateTime>

namespace kovra::test {
namespace {

using core::Currency;
using production::Batches;
using production::Costing;
using production::Generated;
using production::Generators;
using production::OrderScope;
using production::PullOptions;

Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }

struct ReceiptLine {
    const char* itemno;
    const char* kol0;
    const char* verz = "";
    const char* cena01 = "0";
};
struct IssuedLine {
    const char* itemno;     // the material
    const char* product;    // what it was issued for
    const char* verz;
    const char* value;      // pobaruva_m1
};

class ProductionDocumentsTest : public ProductionDatasetsTest {
protected:
    void SetUp() override
    {
        ProductionDatasetsTest::SetUp();
        Scenario(db()).goodsKinds();
        warehouse("M1", {"trbp", "prd"});
        warehouse("M2", {"prp", "prd"});
        warehouse("M3", {"trbp"});
        db().exec(QStringLiteral("update mag set cgrupa=1, znak='G' where mag='M2'"));
        for (const char* code : {"A", "B", "C", "P", "Q", "R", "S", "X"})
            item(QString::fromLatin1(code), QStringLiteral("Артикал ") + QLatin1String(code), "бр.");
        db().exec(QStringLiteral("update parts set usluga=1 where itemno='S'"));
        for (const char* code : {"K1", "K2", "K3", "K4"})
            item(QString::fromLatin1(code), QStringLiteral("Материјал ") + QLatin1String(code));
        // The tabs' lists read the warehouses and kinds above when a run opens them.
        for (data::Query* q : {&goods.Qdok_iz, &goods.Qmag_iz, &goods.Qdok_vl, &goods.QMag_vl})
            q->close();
    }

    // A receipt of kind `dok` through the receipt rules, for order `orderno`.
    QString receipt(const char* mag, const char* orderno, QDate d, std::initializer_list<ReceiptLine> lines,
                    const char* dok = "prp")
    {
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
        const goods::CreatedDocument made = goods::createDocument(db(), m_session, QLatin1String(mag),
                                                                  QLatin1String(dok), QDateTime::currentDateTime(), d, rows);
        db().exec(data::Sql("update dok1 set orderno=? where dokbroj1=?", {QLatin1String(orderno), made.dokbroj1}));
        size_t i = 0;
        for (const ReceiptLine& l : lines)
            db().exec(data::Sql("update dok2 set verz=? where iddok2=?", {QLatin1String(l.verz), made.lines[i++]}));
        return made.dokbroj1;
    }

    // A stored requisition of the order (year `godina`) with its values.
    static QString requisition(const char* mag, qint64 broj, const char* orderno, std::initializer_list<IssuedLine> lines,
                               int godina = Godina)
    {
        const QString kcg = QStringLiteral("1#1#%1").arg(godina);
        const QString key = goods::dokbroj1(kcg, QLatin1String(mag), QStringLiteral("trbp"), broj);
        Currency total;
        for (const IssuedLine& l : lines) {
            db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, verz,"
                                " kol0, kol_iz, pobaruva_m1) values (1,1,?,?,'trbp',?,?,?,?,?,1,1,?)",
                                {godina, QLatin1String(mag), key, QLatin1String(l.itemno),
                                 QStringLiteral("1#1#") + QLatin1String(l.itemno), QLatin1String(l.product),
                                 QLatin1String(l.verz), QLatin1String(l.value)}));
            total += cur(l.value);
        }
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno,"
                            " pobaruva_m1) values (1,1,?,?,?,?,'trbp',?,?,?,?,?)",
                            {godina, kcg, QLatin1String(mag), QStringLiteral("1#1#") + QLatin1String(mag), broj, key,
                             QDate(godina, 3, 1), QLatin1String(orderno), total.toString(4)}));
        return key;
    }

    struct BomLine {
        const char* component;
        const char* kol2;
        const char* rezerva = "0";
        int cel = 0;
        const char* mag = "M1";
    };
    static void bom(const char* product, const char* verz, const char* kol1, std::initializer_list<BomLine> lines)
    {
        const QString head = QStringLiteral("1#1#") + QLatin1String(product);
        db().exec(data::Sql("insert into sostav1 (knig, grupap, kn_pgr, itemno1, citemno1, verz, kol1) values"
                            " (1,1,'1#1',?,?,?,?)",
                            {QLatin1String(product), head, QLatin1String(verz), QLatin1String(kol1)}));
        for (const BomLine& l : lines)
            db().exec(data::Sql("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag)"
                                " values (?,?,?,?,?,?,?,?)",
                                {head, QLatin1String(verz), QLatin1String(l.component),
                                 QStringLiteral("1#1#") + QLatin1String(l.component), QLatin1String(l.kol2),
                                 QLatin1String(l.rezerva), l.cel, QLatin1String(l.mag)}));
    }

    // The lines of a document as "item kol0 iznos01 cena01".
    static QStringList lines(const QString& dokbroj1, const char* columns = "itemno, kol0, iznos01, cena01")
    {
        QStringList out;
        auto rs = db().query(data::Sql(QStringLiteral("select ") + QLatin1String(columns)
                                           + QStringLiteral(" from dok2 where dokbroj1=? order by iddok2"),
                                       {dokbroj1}));
        while (rs.next()) {
            QStringList row;
            for (int i = 0; i < rs.columnCount(); ++i) {
                const QString t = rs.text(i);
                bool number = false;
                t.toDouble(&number);
                row << (number ? Currency::fromString(t).toString(2) : t);
            }
            out << row.join(u' ');
        }
        return out;
    }
    static QStringList requisitions(const char* orderno = "RN1")
    {
        QStringList out;
        auto rs = db().query(data::Sql("select mag, broj, data from dok1 where (dok='trbp') and (orderno=?) order by mag, broj",
                                       {QLatin1String(orderno)}));
        while (rs.next())
            out << rs.text(0) + u'#' + rs.text(1) + u' ' + rs.value(2).toDate().toString(QStringLiteral("dd-MM-yyyy"));
        return out;
    }
    // The stock cache's quantity of `itemno` in `mag`.
    static QString stockOf(const char* mag, const char* itemno)
    {
        return text("select coalesce(sum(kolicina), 0) from zaliha where mag=? and itemno=?",
                    {QLatin1String(mag), QLatin1String(itemno)});
    }
    static QString requisitionOf(const char* mag, const char* orderno = "RN1")
    {
        return text("select dokbroj1 from dok1 where (dok='trbp') and (mag=?) and (orderno=?)",
                    {QLatin1String(mag), QLatin1String(orderno)});
    }
    OrderScope scope(const char* orderno = "RN1", bool lastYear = false) const
    {
        return OrderScope::of(m_session, QLatin1String(orderno), lastYear);
    }
    static PullOptions options(bool cap = false)
    {
        PullOptions o;
        o.mayChange = true;
        o.capAtStock = cap;
        return o;
    }
    Generated pull(const QString& dokbroj1, PullOptions o = options())
    {
        return Generators(goods, sales).pullOrder(dokbroj1, o);
    }
};

// ------------------------------------------------------------------ costing

TEST_F(ProductionDocumentsTest, RecalculationSharesTheIssuedValueByQuantity)
{
    requisition("M1", 1, "RN1", {{"K1", "A", "", "900"}, {"K2", "B", "", "600"}});
    const QString first = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "6"}, {"B", "3"}, {"C", "2"}});
    const QString second = receipt("M2", "RN1", QDate(2025, 3, 6), {{"A", "4"}});
    const production::Costed c = Costing(db(), m_session).recalculate(scope());
    EXPECT_EQ(c.lines, 4);
    // A: 900 shared 6/4; B takes its 600 (200 a piece); C, with nothing issued, 0.
    EXPECT_EQ(lines(first), (QStringList{"A 6.00 540.00 90.00", "B 3.00 600.00 200.00", "C 2.00 0.00 0.00"}));
    EXPECT_EQ(lines(second), (QStringList{"A 4.00 360.00 90.00"}));
    // The receipt rules follow: warehouse price and value, and the header's total.
    EXPECT_EQ(lines(first, "cena_m1, dolguva_m1").first(), QStringLiteral("90.00 540.00"));
    EXPECT_EQ(Currency::fromString(text("select dolguva_m1 from dok1 where dokbroj1=?", {first})), cur("1140"));

    // A warehouse of price basis 0 is left as it is.
    db().exec(QStringLiteral("update mag set cgrupa=0 where mag='M2'"));
    db().exec(QStringLiteral("update dok2 set pobaruva_m1=1000 where itemno2='A'"));
    EXPECT_EQ(Costing(db(), m_session).recalculate(scope()).lines, 0);
    EXPECT_EQ(lines(second), (QStringList{"A 4.00 360.00 90.00"}));
}

TEST_F(ProductionDocumentsTest, RecalculationCountsLastYearsRequisitionsWithG1)
{
    requisition("M1", 1, "RN1", {{"K1", "A", "", "500"}}, Godina - 1);
    requisition("M1", 1, "RN1", {{"K1", "A", "", "400"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "10"}});
    Costing(db(), m_session).recalculate(scope("RN1", false));
    EXPECT_EQ(lines(r), (QStringList{"A 10.00 400.00 40.00"}));
    Costing(db(), m_session).recalculate(scope("RN1", true));
    EXPECT_EQ(lines(r), (QStringList{"A 10.00 900.00 90.00"}));
}

TEST_F(ProductionDocumentsTest, SpreadByWeightAndItsZeroWeight)
{
    db().exec(QStringLiteral("update parts set tezina=2 where itemno='A'"));
    requisition("M1", 1, "RN1", {{"K1", "A", "", "300"}, {"K2", "B", "", "200"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "10"}, {"B", "5"}});
    const Costing::Spread s = Costing(db(), m_session).spreadByWeight(scope());
    EXPECT_FALSE(s.zeroWeight);
    // 20 of 25 weight units take 400, B's 5 pieces 100.
    EXPECT_EQ(lines(r), (QStringList{"A 10.00 400.00 40.00", "B 5.00 100.00 20.00"}));

    // Lines whose weight sums to 0: said, nothing changed.
    db().exec(QStringLiteral("update dok2 set kol0=0 where dokbroj1=") + u'\'' + r + u'\'');
    const Costing::Spread zero = Costing(db(), m_session).spreadByWeight(scope());
    EXPECT_TRUE(zero.zeroWeight);
    EXPECT_EQ(zero.costed.lines, 0);
    EXPECT_EQ(lines(r, "iznos01"), (QStringList{"400.00", "100.00"}));
}

TEST_F(ProductionDocumentsTest, ZeroPriceTakesTheRemainderOnItsFirstLineOnly)
{
    requisition("M1", 1, "RN1", {{"K1", "A", "", "900"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "10", "", "70"}, {"B", "5"}, {"C", "5"}});
    EXPECT_EQ(Costing(db(), m_session).recalculateZeroPrice(scope(), r).lines, 1);
    EXPECT_EQ(lines(r), (QStringList{"A 10.00 700.00 70.00", "B 5.00 200.00 40.00", "C 5.00 0.00 0.00"}));
    // The receipt holds 900 now: nothing more to place.
    EXPECT_EQ(Costing(db(), m_session).recalculateZeroPrice(scope(), r).lines, 0);
    EXPECT_EQ(lines(r, "iznos01").last(), QStringLiteral("0.00"));
}

// --------------------------------------------------------------- generators

TEST_F(ProductionDocumentsTest, NeededQuantitiesWholeUnitsAndPriceGroup)
{
    // Batch 4: 1.5 a batch with 10 % (4.125; 5 in whole units), 2.06 and 2.04 in whole units.
    bom("A", "", "4",
        {{"K1", "1.5", "10"}, {"K2", "1.5", "10", 1}, {"K3", "0.824", "0", 1}, {"K4", "0.816", "0", 1}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "10"}});
    const Generated g = pull(r);
    ASSERT_TRUE(g.done()) << g.refusal.toStdString();
    EXPECT_EQ(g.documents, 1);
    EXPECT_EQ(lines(requisitionOf("M1"), "itemno, kol0, itemno2, verz"),
              (QStringList{"K1 4.13 A ", "K2 5.00 A ", "K3 3.00 A ", "K4 2.00 A "}));
    EXPECT_EQ(Currency::fromString(text("select kol0 from dok2 where itemno='K1' and dok='trbp'")), cur("4.125"));

    // Price group 2 of the raw-material warehouse: the line rules take the
    // item's cena2 as the warehouse price; 4 pieces of K4 at 12.50.
    db().exec(QStringLiteral("update mag set cgrupa=2 where mag='M1'"));
    db().exec(QStringLiteral("update parts set cena2=12.5 where itemno='K4'"));
    db().exec(QStringLiteral("update sostav2 set kol2=1.6, cel=0 where itemno2='K4'"));
    // The outgoing lists read the warehouse's new price group, as the window reads them again.
    for (data::Query* q : {&goods.Qdok_iz, &goods.Qmag_iz})
        q->close();
    ASSERT_TRUE(pull(r).done());
    EXPECT_EQ(lines(requisitionOf("M1"), "kol0, cena_m1, pobaruva_m1").last(), QStringLiteral("4.00 12.50 50.00"));
    // The requisition's total follows its lines.
    EXPECT_EQ(Currency::fromString(text("select pobaruva_m1 from dok1 where dok='trbp'")), cur("50"));
}

TEST_F(ProductionDocumentsTest, NeedCappedAtTheStock)
{
    struct Case {
        const char *need, *stock;
        bool cap;
        const char *kol0, *opis;
    };
    const Case cases[] = {
        {"5", "3", true, "3", "Потребна количина 5"},
        {"5", "-2", true, "0", "Потребна количина 5"},
        {"4.125", "3", true, "3", "Потребна количина 4,125"},
        {"5", "8", true, "5", ""},
        {"5", "3", false, "5", ""},
    };
    for (const Case& c : cases) {
        const production::CappedQuantity q = production::cappedQuantity(cur(c.need), cur(c.stock), c.cap);
        EXPECT_EQ(q.kol0, cur(c.kol0)) << c.need << " " << c.stock;
        EXPECT_EQ(q.opis, QString::fromUtf8(c.opis)) << c.need << " " << c.stock;
    }
    // Through a pull: 3 of K1 in M1 before the receipt's date; K1 is needed twice,
    // so the second product gets what the first left.
    bom("A", "", "1", {{"K1", "2"}});
    bom("B", "", "1", {{"K1", "3"}});
    receipt("M1", "", QDate(2025, 3, 1), {{"K1", "3"}}, "prd");
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "1"}, {"B", "1"}});
    ASSERT_TRUE(pull(r, options(true)).done());
    EXPECT_EQ(lines(requisitionOf("M1"), "itemno2, kol0, opis"),
              (QStringList{"A 2.00 ", "B 1.00 Потребна количина 3"}));
}

TEST_F(ProductionDocumentsTest, PullingTwiceFormsTheSameRequisitionsAgain)
{
    bom("A", "", "1", {{"K1", "2"}, {"K2", "1", "0", 0, "M3"}});
    bom("B", "", "2", {{"K3", "1"}});
    requisition("M1", 7, "RN9", {{"K1", "X", "", "10"}});   // another order's
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "3"}, {"B", "4"}});
    const Generated first = pull(r);
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.documents, 2);
    EXPECT_EQ(requisitions(), (QStringList{"M1#8 05-03-2025", "M3#1 05-03-2025"}));
    const QStringList m1 = lines(requisitionOf("M1"), "itemno, kol0, itemno2");
    EXPECT_EQ(m1, (QStringList{"K1 6.00 A", "K3 2.00 B"}));
    const QString total = text("select sum(pobaruva_m1) from dok1 where dok='trbp' and orderno='RN1'");

    const Generated second = pull(r);
    ASSERT_TRUE(second.done());
    EXPECT_EQ(requisitions(), (QStringList{"M1#8 05-03-2025", "M3#1 05-03-2025"}));
    EXPECT_EQ(lines(requisitionOf("M1"), "itemno, kol0, itemno2"), m1);
    EXPECT_EQ(text("select sum(pobaruva_m1) from dok1 where dok='trbp' and orderno='RN1'"), total);
    EXPECT_EQ(text("select count(*) from dok1 where orderno='RN9'"), QStringLiteral("1"));
    // The run left the stock of what it issued rebuilt, nothing owed to the
    // caller: K1 out of M1 6 on this order's requisition and 1 on the other.
    EXPECT_TRUE(second.places.empty());
    EXPECT_EQ(stockOf("M1", "K1"), QStringLiteral("-7"));
    EXPECT_EQ(stockOf("M3", "K2"), QStringLiteral("-3"));

    // With magsir every material goes into one requisition there.
    db().exec(QStringLiteral("update mag set magsir='M3' where mag='M2'"));
    ASSERT_TRUE(pull(r).done());
    EXPECT_EQ(requisitions(), (QStringList{"M3#1 05-03-2025"}));
    EXPECT_EQ(lines(requisitionOf("M3"), "itemno").size(), 3);
}

TEST_F(ProductionDocumentsTest, RefusalsChangeNothing)
{
    bom("A", "", "1", {{"K1", "2"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "3"}});
    const QString none = receipt("M2", "", QDate(2025, 3, 5), {{"A", "3"}});
    const QString bare = receipt("M2", "RN2", QDate(2025, 3, 5), {{"C", "3"}});
    EXPECT_EQ(pull(none).refusal, production::kNoWorkOrder);
    EXPECT_EQ(pull(bare).refusal, production::kNoBoms);
    PullOptions locked = options();
    locked.mayChange = false;
    EXPECT_EQ(pull(r, locked).refusal, production::kUnlockDocument);
    EXPECT_TRUE(requisitions().isEmpty());

    ASSERT_TRUE(pull(r).done());
    const QString before = lines(requisitionOf("M1")).join(u'|');
    // A product with a version but no bill is reported; one without a version is not.
    const QString v = receipt("M2", "RN1", QDate(2025, 3, 5), {{"B", "1", "V2"}, {"C", "1"}});
    EXPECT_EQ(pull(r).refusal, QStringLiteral("Нема составница за   B V2"));
    db().exec(data::Sql("delete from dok2 where dokbroj1=? and itemno='B'", {v}));
    ASSERT_TRUE(pull(r).done());

    // A posted requisition, or a posted receipt, refuses the run.
    db().exec(QStringLiteral("update dok1 set nalog='5' where dok='trbp'"));
    EXPECT_EQ(pull(r).refusal, production::kTargetsPosted);
    db().exec(QStringLiteral("update dok1 set nalog='' where dok='trbp'"));
    db().exec(data::Sql("update dok1 set nalog='6' where dokbroj1=?", {v}));
    EXPECT_EQ(pull(r).refusal, production::kSourcePosted);
    EXPECT_EQ(lines(requisitionOf("M1")).join(u'|'), before);
}

// A failure after the delete, at a new requisition's header or at one of
// its lines, leaves the earlier requisitions as they were and the
// automatic-document flags down.
TEST_F(ProductionDocumentsTest, AFailureAfterTheDeleteLeavesTheEarlierRequisitions)
{
    bom("A", "", "1", {{"K1", "2"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "3"}});
    ASSERT_TRUE(pull(r).done());
    const QString key = requisitionOf("M1");
    for (const char* table : {"dok1", "dok2"}) {
        db().exec(QStringLiteral("create trigger prod_test_fail before insert on %1 for each row"
                                 " begin if new.dok='trbp' then signal sqlstate '45000' set message_text='injected'; end if; end")
                      .arg(QLatin1String(table)));
        EXPECT_ANY_THROW(pull(r)) << table;
        db().exec(QStringLiteral("drop trigger prod_test_fail"));
        EXPECT_EQ(requisitionOf("M1"), key) << table;
        EXPECT_EQ(lines(key, "itemno, kol0"), (QStringList{"K1 6.00"})) << table;
        EXPECT_FALSE(goods.dok_avtomatski);
        EXPECT_FALSE(goods.bez_proverka_zaliha);
    }
    // The next run goes through as if nothing had failed.
    ASSERT_TRUE(pull(r).done());
    EXPECT_EQ(lines(requisitionOf("M1"), "itemno, kol0"), (QStringList{"K1 6.00"}));
}

// The requisitions are entered as an operator enters issue lines: in a
// warehouse that keeps lots a line is split over the lots in stock, each
// at its lot's price with the amount the line rules give; the rows the
// documents' writer wrote straight were never split.
TEST_F(ProductionDocumentsTest, GeneratedRequisitionLinesFollowTheIssueLineRules)
{
    db().exec(QStringLiteral("update mag set f_lot=1 where mag='M1'"));
    const QString lots = goods::dokbroj1(m_session.kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data)"
                        " values (1,1,2025,?,'M1','1#1#M1','prd',1,?,'2025-03-01')",
                        {m_session.kcg(), lots}));
    db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, lot, kol0, kol_vl,"
                        " cena_m1) values (1,1,2025,'M1','prd',?,'K1','1#1#K1','L1',4,4,400),"
                        " (1,1,2025,'M1','prd',?,'K1','1#1#K1','L2',5,5,420)",
                        {lots, lots}));
    bom("A", "", "1", {{"K1", "3"}, {"K2", "1"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "2"}});
    const Generated g = pull(r);
    ASSERT_TRUE(g.done()) << g.refusal.toStdString();
    const QString req = requisitionOf("M1");
    EXPECT_EQ(lines(req, "itemno, lot, itemno2, kol0, cena_m1, pobaruva_m1"),
              (QStringList{"K1 L1 A 4.00 400.00 1600.00", "K1 L2 A 2.00 420.00 840.00", "K2  A 2.00 0.00 0.00"}));
    // The header's totals are the tab's, from those lines.
    EXPECT_EQ(Currency::fromString(text("select pobaruva_m1 from dok1 where dokbroj1=?", {req})), cur("2440"));
    EXPECT_EQ(text("select orderno from dok1 where dokbroj1=?", {req}), QStringLiteral("RN1"));
}

// The stock check is off only while a generation runs: a warehouse that
// refuses short issues takes the whole need of a material it holds none
// of, and once the run is over the flags are down and the same warehouse
// checks an operator's entry on that requisition again.
TEST_F(ProductionDocumentsTest, StockCheckSkippedOnlyWhileGenerating)
{
    db().exec(QStringLiteral("update mag set kontrola2=1 where mag='M1'"));
    bom("A", "", "1", {{"K1", "2"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "3"}});
    ASSERT_TRUE(pull(r).done());
    const QString req = requisitionOf("M1");
    EXPECT_EQ(lines(req, "itemno, kol0"), (QStringList{"K1 6.00"}));
    EXPECT_FALSE(goods.dok_avtomatski);
    EXPECT_FALSE(goods.bez_proverka_zaliha);

    ASSERT_EQ(data::text(goods.Qizlez1, "dokbroj1"), req);
    goods.izlezSwitches.mozePromeni = true;
    sales::Dm1Sales::CarriedLine typed;
    typed.itemno = QStringLiteral("K1");
    typed.kol0 = cur("1");
    try {
        sales.carryLines({typed}, sales::Dm1Sales::Carry::Transfer);
    } catch (const std::exception&) {
        // the write refused: the requisition stays as stored
    }
    EXPECT_FALSE(lines(req, "itemno, kol0").contains(QStringLiteral("K1 1.00")));
}

TEST_F(ProductionDocumentsTest, OneProductPulledAgainIntoItsRequisition)
{
    bom("A", "", "1", {{"K1", "2"}});
    bom("B", "", "1", {{"K2", "1"}, {"K3", "1", "0", 0, "M3"}});
    const QString r = receipt("M2", "RN1", QDate(2025, 3, 5), {{"A", "3"}, {"B", "4"}});
    ASSERT_TRUE(pull(r).done());
    db().exec(QStringLiteral("update dok2 set kol0=5 where dok='prp' and itemno='B'"));
    const QString m1 = requisitionOf("M1");
    db().exec(data::Sql("update dok2 set opis='рачно' where dokbroj1=? and itemno='K1'", {m1}));
    const Generated g = Generators(goods, sales).pullProduct(r, QStringLiteral("B"), QString(), options());
    ASSERT_TRUE(g.done()) << g.refusal.toStdString();
    // A's line stays as it was; B's come back for 5.
    EXPECT_EQ(lines(m1, "itemno, kol0, opis"), (QStringList{"K1 6.00 рачно", "K2 5.00 "}));
    EXPECT_EQ(lines(requisitionOf("M3"), "itemno, kol0"), (QStringList{"K3 5.00"}));

    // Without B's requisition in M3 nothing is removed.
    db().exec(data::Sql("delete from dok2 where dokbroj1=?", {requisitionOf("M3")}));
    db().exec(data::Sql("delete from dok1 where dokbroj1=?", {requisitionOf("M3")}));
    EXPECT_EQ(Generators(goods, sales).pullProduct(r, QStringLiteral("B"), QString(), options()).refusal,
              production::kNoRequisitionFound);
    EXPECT_EQ(lines(m1, "itemno, kol0").size(), 2);
}

TEST_F(ProductionDocumentsTest, HandOverFromTheIssueSide)
{
    // X is cut into P (M2) and Q (M2): a batch of 2 X gives 3 P and 1 Q.
    bom("X", "", "2", {{"P", "3", "0", 0, "M2"}, {"Q", "1", "0", 0, "M2"}});
    const QString issue = requisition("M1", 1, "RN1", {{"X", "", "", "300"}});
    db().exec(QStringLiteral("update dok2 set kol0=4, citemno='1#1#X' where dok='trbp'"));
    const Generated g = Generators(goods, sales).handOver(issue, options());
    ASSERT_TRUE(g.done()) << g.refusal.toStdString();
    EXPECT_EQ(g.documents, 1);
    const QString made = text("select dokbroj1 from dok1 where dok='prp' and orderno='RN1'");
    // The first output without a price takes the input's value.
    EXPECT_EQ(lines(made, "itemno, kol0, itemno2, iznos01"), (QStringList{"P 6.00 X 300.00", "Q 2.00 X 0.00"}));
    // Again: the receipt is formed anew, one only, and the products' stock
    // is what it receives.
    ASSERT_TRUE(Generators(goods, sales).handOver(issue, options()).done());
    EXPECT_EQ(text("select count(*) from dok1 where dok='prp' and orderno='RN1'"), QStringLiteral("1"));
    EXPECT_EQ(stockOf("M2", "P"), QStringLiteral("6"));
    EXPECT_EQ(stockOf("M2", "Q"), QStringLiteral("2"));
    db().exec(QStringLiteral("update dok1 set orderno='' where dok='trbp'"));
    EXPECT_EQ(Generators(goods, sales).handOver(issue, options()).refusal, production::kIssueWithoutOrder);
}

// The receipts are entered as an operator enters receipt lines: the item
// brings its VAT percent and the list price of the
// warehouse's price group (cgv2), the quantity typed gives the amounts, and
// the header's totals follow; the rows the documents' writer wrote straight
// carried none of that. Both receipts that form them: 1->N and batch step 2.
TEST_F(ProductionDocumentsTest, GeneratedReceiptLinesFollowTheReceiptLineRules)
{
    // The written items and warehouse make the partner list read again, on this database.
    ledger.Qfirmi.setConnection(&db());
    db().exec(QStringLiteral("insert into ddvtarifi (ddvt, ddvp) values (1, 18)"));
    shell.Qddvt.close();
    db().exec(QStringLiteral("update parts set ddvt=1, cena2=50 where itemno in ('P','Q')"));
    db().exec(QStringLiteral("update mag set cgv2='2' where mag='M2'"));
    const char* const columns = "itemno, itemno2, kol0, ddvp, cena0, cena02, iznos02, kol_vl";

    bom("X", "", "2", {{"P", "3", "0", 0, "M2"}, {"Q", "1", "0", 0, "M2"}});
    const QString issue = requisition("M1", 1, "RN1", {{"X", "", "", "300"}});
    db().exec(QStringLiteral("update dok2 set kol0=4, citemno='1#1#X' where dok='trbp'"));
    const Generated g = Generators(goods, sales).handOver(issue, options());
    ASSERT_TRUE(g.done()) << g.refusal.toStdString();
    const QString made = text("select dokbroj1 from dok1 where dok='prp' and orderno='RN1'");
    EXPECT_EQ(lines(made, columns), (QStringList{QStringLiteral("P X 6.00 18.00 50.00 50.00 300.00 6.00"),
                                                 QStringLiteral("Q X 2.00 18.00 50.00 50.00 100.00 2.00")}));
    EXPECT_EQ(text("select concat(data, ' ', orderno) from dok1 where dokbroj1=?", {made}),
              QStringLiteral("2025-03-01 RN1"));
    // The tab shows the receipt made.
    EXPECT_EQ(data::text(goods.Qvlez1, "dokbroj1"), made);
    EXPECT_EQ(goods.Qvlez2.rowCount(), 2);
    EXPECT_FALSE(goods.vlezSwitches.mozeNov);

    Batches b(goods, sales);
    // P's 6 received above, 11 issued: 5 short at the month's end.
    receipt("M2", "", QDate(2025, 3, 2), {{"P", "-11"}}, "prd");
    const production::Step two =
        b.balanceNegativeStock(QStringLiteral("M2"), QStringLiteral("B1"), QDate(2025, 3, 1), QDate(2025, 3, 31), false,
                               false);
    ASSERT_TRUE(two.done()) << two.refusal.toStdString();
    EXPECT_EQ(lines(two.dokbroj1, "itemno, ddvp, cena0, cena01, iznos01, iznos02"),
              (QStringList{QStringLiteral("P 18.00 50.00 50.00 250.00 250.00")}));
    EXPECT_EQ(Currency::fromString(text("select iznosdev from dok1 where dokbroj1=?", {two.dokbroj1})), cur("250"));
}

// 1->N: a posted receipt refuses the run with nothing changed; a failure
// after the delete, at the new receipt's header or at one of its lines,
// leaves the earlier receipt as it was and the flags down.
TEST_F(ProductionDocumentsTest, AFailureAfterTheDeleteLeavesTheEarlierReceipt)
{
    bom("X", "", "1", {{"P", "2", "0", 0, "M2"}});
    const QString issue = requisition("M1", 1, "RN1", {{"X", "", "", "300"}});
    db().exec(QStringLiteral("update dok2 set kol0=3, citemno='1#1#X' where dok='trbp'"));
    ASSERT_TRUE(Generators(goods, sales).handOver(issue, options()).done());
    const QString key = text("select dokbroj1 from dok1 where dok='prp' and orderno='RN1'");
    const QStringList before = lines(key, "itemno, kol0, iznos01");
    ASSERT_EQ(before, (QStringList{"P 6.00 300.00"}));

    db().exec(data::Sql("update dok1 set nalog='7' where dokbroj1=?", {key}));
    EXPECT_EQ(Generators(goods, sales).handOver(issue, options()).refusal, production::kTargetsPosted);
    EXPECT_EQ(lines(key, "itemno, kol0, iznos01"), before);
    db().exec(data::Sql("update dok1 set nalog='' where dokbroj1=?", {key}));

    for (const char* table : {"dok1", "dok2"}) {
        db().exec(QStringLiteral("create trigger prod_test_fail before insert on %1 for each row"
                                 " begin if new.dok='prp' then signal sqlstate '45000' set message_text='injected'; end if; end")
                      .arg(QLatin1String(table)));
        EXPECT_ANY_THROW(Generators(goods, sales).handOver(issue, options())) << table;
        db().exec(QStringLiteral("drop trigger prod_test_fail"));
        EXPECT_EQ(text("select group_concat(dokbroj1) from dok1 where dok='prp'"), key) << table;
        EXPECT_EQ(lines(key, "itemno, kol0, iznos01"), before) << table;
        EXPECT_FALSE(goods.dok_avtomatski);
        EXPECT_FALSE(goods.vlezSwitches.mozeNov);
        // The tab holds nothing the rolled-back run made.
        EXPECT_FALSE(goods.Qvlez2.updatesPending()) << table;
    }
    ASSERT_TRUE(Generators(goods, sales).handOver(issue, options()).done());
    EXPECT_EQ(lines(text("select dokbroj1 from dok1 where dok='prp' and orderno='RN1'"), "itemno, kol0, iznos01"),
              before);
}

// ------------------------------------------------------------------ batches

TEST_F(ProductionDocumentsTest, MonthlyOrderNumbersAndDates)
{
    struct Case {
        const char* month;
        int godina;
        const char *orderno, *first, *last;
    };
    const Case cases[] = {
        {"3", 2025, "3/25G", "01-03-2025", "31-03-2025"},
        {"2", 2024, "2/24G", "01-02-2024", "29-02-2024"},
        {"12", 2025, "12/25G", "01-12-2025", "31-12-2025"},
        {"0", 2025, nullptr, nullptr, nullptr},
        {"13", 2025, nullptr, nullptr, nullptr},
        {"март", 2025, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto o = production::monthlyOrder(QString::fromUtf8(c.month), c.godina, QStringLiteral("G"));
        ASSERT_EQ(o.has_value(), c.orderno != nullptr) << c.month;
        if (!o)
            continue;
        EXPECT_EQ(o->orderno, QLatin1String(c.orderno));
        EXPECT_EQ(o->first.toString(QStringLiteral("dd-MM-yyyy")), QLatin1String(c.first));
        EXPECT_EQ(o->last.toString(QStringLiteral("dd-MM-yyyy")), QLatin1String(c.last));
    }
}

TEST_F(ProductionDocumentsTest, BatchStepsIssueTheRawStockAndBalanceTheNegativeStock)
{
    Batches b(goods, sales);
    // The order carries the goods warehouse's sign whatever warehouse the step issues from.
    const auto month = production::monthlyOrder(QStringLiteral("3"), Godina, b.orderSign(QStringLiteral("M2")));
    ASSERT_TRUE(month);
    EXPECT_EQ(month->orderno, QStringLiteral("3/25G"));
    receipt("M1", "", QDate(2025, 3, 2), {{"K1", "7"}, {"K2", "-1"}, {"S", "3"}}, "prd");
    receipt("M1", "", QDate(2025, 4, 2), {{"K3", "5"}}, "prd");   // after the month
    const production::Step one = b.issueRawStock(QStringLiteral("m1"), *month);
    ASSERT_TRUE(one.done()) << one.refusal.toStdString();
    EXPECT_EQ(lines(one.dokbroj1, "itemno, kol0, kol_iz"), (QStringList{"K1 7.00 7.00"}));
    EXPECT_EQ(requisitions("3/25G"), (QStringList{"M1#1 31-03-2025"}));
    EXPECT_EQ(b.issueRawStock(QStringLiteral("M1"), *month).refusal, production::kRequisitionExists);
    EXPECT_EQ(b.issueRawStock(QStringLiteral("M2"), *month).refusal, production::noRequisitionKind("M2"));

    // Goods: P at -5, Q at 0, the service S at -2, R at -1 without a bill.
    bom("P", "", "1", {{"K1", "1"}});
    receipt("M2", "", QDate(2025, 3, 2), {{"P", "-5"}, {"Q", "3"}, {"Q", "-3"}, {"S", "-2"}, {"R", "-1"}}, "prd");
    const production::Step only = b.balanceNegativeStock(QStringLiteral("M2"), month->orderno, month->first,
                                                         month->last, true, false);
    ASSERT_TRUE(only.done()) << only.refusal.toStdString();
    EXPECT_EQ(lines(only.dokbroj1, "itemno, kol0"), (QStringList{"P 5.00"}));
    EXPECT_EQ(text("select data from dok1 where dokbroj1=?", {only.dokbroj1}), QStringLiteral("2025-03-01"));
    EXPECT_EQ(text("select orderno from dok1 where dokbroj1=?", {only.dokbroj1}), QStringLiteral("3/25G"));
    EXPECT_EQ(b.balanceNegativeStock(QStringLiteral("M2"), month->orderno, month->first, month->last, true, false)
                  .refusal,
              production::kReceiptExists);
    // P is balanced now; without the bill filter R comes; periodic, a
    // service with a bill as well.
    const production::Step all =
        b.balanceNegativeStock(QStringLiteral("M2"), QStringLiteral("P1"), month->first, month->last, false, false);
    EXPECT_EQ(lines(all.dokbroj1, "itemno, kol0"), (QStringList{"R 1.00"}));
    bom("S", "", "1", {{"K1", "1"}});
    const production::Step periodic =
        b.balanceNegativeStock(QStringLiteral("M2"), QStringLiteral("P2"), month->last, month->last, false, true);
    EXPECT_EQ(lines(periodic.dokbroj1, "itemno, kol0"), (QStringList{"S 2.00"}));
    EXPECT_EQ(b.balanceNegativeStock(QStringLiteral("M2"), QString(), month->first, month->last, false, false).refusal,
              production::kNoWorkOrder);
}

TEST_F(ProductionDocumentsTest, BatchStepFourDatesTheRequisitionsAtTheMonthsEnd)
{
    Batches b(goods, sales);
    const auto month = production::monthlyOrder(QStringLiteral("2"), Godina, QStringLiteral("G"));
    bom("A", "", "1", {{"K1", "2"}});
    const QString r = receipt("M2", "2/25G", month->first, {{"A", "3"}});
    EXPECT_EQ(b.pullWithDates(r, QStringLiteral("1/25G"), month->last, month->first, true, true, options()).refusal,
              production::kWrongOrder);
    EXPECT_EQ(b.pullWithDates(r, month->orderno, month->last, month->first, true, false, options()).refusal,
              goods::kStatusWholeDocument);
    EXPECT_TRUE(requisitions("2/25G").isEmpty());
    const production::Step four = b.pullWithDates(r, month->orderno, month->last, month->first, true, true, options());
    ASSERT_TRUE(four.done()) << four.refusal.toStdString();
    EXPECT_EQ(requisitions("2/25G"), (QStringList{"M1#1 28-02-2025"}));
    EXPECT_EQ(text("select data from dok1 where dokbroj1=?", {r}), QStringLiteral("2025-02-01"));

    // Periodic "4" with its box unticked only re-dates the receipt.
    const production::Step redate =
        b.pullWithDates(r, QString(), QDate(), QDate(2025, 2, 10), false, false, options());
    ASSERT_TRUE(redate.done());
    EXPECT_EQ(text("select data from dok1 where dokbroj1=?", {r}), QStringLiteral("2025-02-10"));
    EXPECT_EQ(requisitions("2/25G"), (QStringList{"M1#1 28-02-2025"}));
}

} // namespace
} // namespace kovra::test
