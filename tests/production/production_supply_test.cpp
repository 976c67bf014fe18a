// Purchasing a production plan from its plan document: the plan's material
// needs, the supplier orders by country, generating twice, the plan's
// reservation, scheduled deliveries with their print, and the trims master
// workbook read back with the office layer.

#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/zip_archive.h"
#include "production/rules.h"
#include "production/supplyorders.h"
#include "production/supplyprints.h"
#include "production/trimsworkbook.h"
#include "production_fixture.h"
#include "support/print_text.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace kovra::test {
namespace {

using core::Currency;
using production::SupplyOrders;
using production::TrimsWorkbook;

// Follows a production plan from its plan document to supplier orders, a reservation, deliveries
// and the trims workbook. The fixture writes the rows of the plan, the work orders and the
// suppliers directly; SupplyOrders and TrimsWorkbook then work from them, and the results are read
// back as joined text or cells. Many checks call the same step twice, because repeating it must
// neither double nor replace what is there. The workbook tests extend the same fixture with a
// template in a temporary folder, textile marks, designs and receipts. Two pure rules, pieces by
// mask and coverage, are tested without a database.
Currency c(const char* v) { return Currency::fromString(QString::fromLatin1(v)); }

// The key of the plan document, whose own number is 5. The production plan it serves has number 3,
// set in SetUp; texts with "5" come from the document and texts with "3" from the plan.
const QString Plan = QStringLiteral("1#1#2025#M1#plpor#5");

// planLine fills the plan document and workOrder the production side; orderLines reads back what
// was generated from them.
class SupplyTest : public ProductionTestBase {
protected:
    void SetUp() override
    {
        ProductionTestBase::SetUp();
        for (const char* code : {"A", "B", "C", "D", "X", "Y", "Z"})
            item(QString::fromLatin1(code), QStringLiteral("Материјал ") + QLatin1String(code));
        // Partner 0 receives the lines without a supplier. Of the three suppliers, the one with
        // code 276 is expected to get the order kind poren, while 807 and an empty code give pord.
        db().exec(data::Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, drz_sif) values"
                            " ('1#1',0,'1#1#0','',''), ('1#1',21,'1#1#21','Текстил Скопје','807'),"
                            " ('1#1',22,'1#1#22','Конци Битола',''), ('1#1',23,'1#1#23','Stoff GmbH','276')",
                            {}));
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, rn_vid, plan_broj)"
                            " values (1,1,2025,'1#1#2025','M1','plpor',5,?,'S',3)",
                            {Plan}));
    }

    // A new object for each call, so a repeated step can only know about the first one through the
    // database.
    SupplyOrders orders() { return SupplyOrders(db(), m_session); }

    // A line of the plan document.
    static qint64 planLine(const char* itemno, int nb2, const char* kol_por, const char* cena01 = "0",
                           const char* cena3 = "0", const char* opis = "")
    {
        // The quantity goes into both kol0 and kol_por. nb2 names the supplier, 0 for none, and
        // cena3 is the quantity that the reservation reads.
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, opis, kol0,"
                            " kol_por, cena01, nb2, cena3) values (1,1,2025,'M1','plpor',?,?,?,?,?,?,?,?,?)",
                            {Plan, QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QString::fromUtf8(opis), QString::fromLatin1(kol_por), QString::fromLatin1(kol_por),
                             QString::fromLatin1(cena01), nb2, QString::fromLatin1(cena3)}));
        // The highest iddok2 is that of the line just inserted, and tests use it to change this
        // very line.
        return db().scalar("select max(iddok2) from dok2", {}).toLongLong();
    }

    // A work order of kind S in `plan` with material lines (item, kol2, bm).
    static QString workOrder(int norderno, int plan, std::initializer_list<std::tuple<const char*, const char*, int>> lines,
                             const char* start = "2025-04-10")
    {
        // Number 1 gives the code 1-25S and the key 1#1#2025#1-25S.
        const QString orderno = QStringLiteral("%1-25S").arg(norderno);
        const QString key = QStringLiteral("1#1#2025#") + orderno;
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, plan_broj,"
                            " data_start, opis1, model, data_kraj) values (1,1,2025,'S',?,?,?,?,?,?,?,'2025-06-30')",
                            {norderno, orderno, key, plan, QString::fromLatin1(start),
                             QStringLiteral("Кошула ") + orderno, QStringLiteral("M-") + QString::number(norderno)}));
        // Raised before it is used, so the lines get 20, 30 and so on.
        int red = 10;
        for (const auto& [itemno, kol2, bm] : lines)
            db().exec(data::Sql("insert into rn_sostav (knig, client, godina, corderno, red, itemno2, citemno2, kol2, bm,"
                                " zabeleska) values (1,1,2025,?,?,?,?,?,?,?)",
                                {key, red += 10, QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                                 QString::fromLatin1(kol2), bm, QStringLiteral("за ") + QLatin1String(itemno)}));
        return key;
    }

    static QString orderLines(const char* columns, const char* where = "1=1")
    {
        // Gives one text for all generated documents, ordered by kind, partner and line id, so
        // that one comparison covers content, number and order. Document kinds outside the three,
        // the plan itself among them, are left out.
        return text(QByteArray("select group_concat(concat_ws('|', ") + columns
                        + ") order by h.dok, h.firma, l.iddok2 separator ' ; ') from dok1 h join dok2 l"
                          " on l.dokbroj1=h.dokbroj1 where h.dok in ('pord','poren','rez') and "
                        + where);
    }
};

TEST_F(SupplyTest, OrdersPerSupplierByCountryAndAgainOnTheSameOrders)
{
    // The id is kept because the quantity of this line is changed later in the test.
    const qint64 a = planLine("A", 21, "120", "2.50");
    planLine("B", 22, "10", "1");
    planLine("C", 23, "5", "4");
    // Supplier 0: the line is not skipped but goes onto the order of partner 0.
    planLine("D", 0, "7", "3");
    planLine("X", 21, "0", "9");   // nothing to order

    const SupplyOrders::Generated g = orders().generateOrders(Plan);
    // Four orders for the partners 0, 21, 22 and 23. X belongs to 21 but has no quantity, so it
    // adds no line there.
    EXPECT_EQ(g.orders, 4);
    EXPECT_EQ(g.created, 4);
    EXPECT_EQ(text("select group_concat(concat_ws('|', dok, firma, orderno, porackakup, plan_broj, rn_vid, datafak)"
                   " order by firma separator ' ; ') from dok1 where dok in ('pord','poren')"),
              QStringLiteral("pord|0|SUPPLYING 5|Plan 5|3|S|Ве молиме потврдете ја нарачката и датата на испорака! ; "
                             "pord|21|SUPPLYING 5|Plan 5|3|S|Ве молиме потврдете ја нарачката и датата на испорака! ; "
                             "pord|22|SUPPLYING 5|Plan 5|3|S|Ве молиме потврдете ја нарачката и датата на испорака! ; "
                             "poren|23|SUPPLYING 5|Plan 5|3|S|Please confirm the order and date of delivery!"));
    // The value is worked out from the line: 120 × 2.50 = 300.
    EXPECT_EQ(orderLines("h.firma, l.itemno, l.kol0, l.kol_por, l.cena01, l.iznos01", "h.firma=21"),
              QStringLiteral("21|A|120.0000|120.0000|2.5000|300.0000"));
    EXPECT_EQ(orderLines("h.firma, l.itemno", "h.firma=0"), QStringLiteral("0|D"));

    // The text includes the document keys and line ids, so orders deleted and written anew would
    // be noticed even with equal figures.
    const QString before = orderLines("h.dokbroj1, l.iddok2, l.kol0, l.iznos01");
    const SupplyOrders::Generated again = orders().generateOrders(Plan);
    EXPECT_EQ(again.orders, 4);
    // The four orders are found again, so none of them counts as created.
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(orderLines("h.dokbroj1, l.iddok2, l.kol0, l.iznos01"), before);

    // A changed quantity goes onto the same line; a new item is appended; a
    // line whose item left the plan stays.
    db().exec(data::Sql("update dok2 set kol_por=150 where iddok2=?", {a}));
    db().exec(data::Sql("delete from dok2 where (dokbroj1=?) and (itemno='B')", {Plan}));
    planLine("Y", 21, "2", "5");
    // Remembered to show that the new quantity is written onto this line and not onto a
    // replacement.
    const QString lineA = text("select l.iddok2 from dok2 l join dok1 h on h.dokbroj1=l.dokbroj1 where h.firma=21"
                               " and l.itemno='A'");
    orders().generateOrders(Plan);
    // A: 150 × 2.50 = 375. Y: 2 × 5 = 10, added after A because its id is higher.
    EXPECT_EQ(orderLines("l.itemno, l.kol0, l.iznos01", "h.firma=21"),
              QStringLiteral("A|150.0000|375.0000 ; Y|2.0000|10.0000"));
    EXPECT_EQ(text("select l.iddok2 from dok2 l join dok1 h on h.dokbroj1=l.dokbroj1 where h.firma=21 and l.itemno='A'"),
              lineA);
    // B is gone from the plan, but its order keeps the line; generating does not delete.
    EXPECT_EQ(orderLines("l.itemno, l.kol0", "h.firma=22"), QStringLiteral("B|10.0000"));
    // Supplier 22 keeps its order too, and the new item Y went onto the existing order of 21.
    EXPECT_EQ(text("select count(*) from dok1 where dok in ('pord','poren')"), QStringLiteral("4"));
}

TEST_F(SupplyTest, PlanMaterialsComeInOnceAndKeepWhatIsThere)
{
    // C has bm set to 1 and must be left out, although it has a quantity.
    workOrder(1, 3, {{"A", "3", 0}, {"B", "5", 0}, {"C", "9", 1}});
    // Z has the quantity 0 and must not come in either.
    workOrder(2, 3, {{"A", "4", 0}, {"Z", "0", 0}});
    workOrder(3, 4, {{"A", "100", 0}});   // another plan
    planLine("B", 0, "1");                // already in the plan document
    // 2 differs both from the 1 just written and from the 5 the work order needs, so an overwrite
    // would show.
    db().exec(data::Sql("update dok2 set kol0=2 where itemno='B'", {}));

    // Only A is new, which makes the count 1. Its quantity is the sum over both orders of plan 3,
    // 3 + 4 = 7, and its description comes from the remark on the material line.
    EXPECT_EQ(orders().takeMaterials(Plan, QStringLiteral("S")), 1);
    EXPECT_EQ(text("select group_concat(concat_ws('|', itemno, opis, kol0) order by iddok2 separator ' ; ') from dok2"
                   " where dokbroj1=?",
                   {Plan}),
              QStringLiteral("B||2.0000 ; A|за A|7.0000"));
    // A is now in the document itself, so the second call finds nothing to add.
    EXPECT_EQ(orders().takeMaterials(Plan, QStringLiteral("S")), 0);
    EXPECT_EQ(text("select count(*) from dok2 where dokbroj1=?", {Plan}), QStringLiteral("2"));

    // A plan document without a plan number takes nothing; one without a
    // kind takes the chosen kind first.
    db().exec(data::Sql("update dok1 set plan_broj=0 where dokbroj1=?", {Plan}));
    EXPECT_EQ(orders().takeMaterials(Plan, QStringLiteral("S")), 0);
    // Plan 4 has the one work order left out before, the one with 100 of A. The kind is emptied so
    // that the call has to fill it in.
    db().exec(data::Sql("update dok1 set plan_broj=4, rn_vid='' where dokbroj1=?", {Plan}));
    // The lines are removed because an A already present would be kept and the 100 would not come
    // in.
    db().exec(data::Sql("delete from dok2 where dokbroj1=?", {Plan}));
    EXPECT_EQ(orders().takeMaterials(Plan, QStringLiteral("S")), 1);
    EXPECT_EQ(text("select rn_vid from dok1 where dokbroj1=?", {Plan}), QStringLiteral("S"));
    EXPECT_EQ(text("select concat(kol0) from dok2 where dokbroj1=?", {Plan}), QStringLiteral("100.0000"));
}

TEST_F(SupplyTest, TheReservationSumsPerItemOnce)
{
    // With nothing to reserve the answer is false, and no empty document may be left behind.
    EXPECT_FALSE(orders().reserve(Plan));
    EXPECT_EQ(text("select count(*) from dok1 where dok='rez'"), QStringLiteral("0"));

    // The two lines of A differ in description, yet they end up as one reserved line: 30 + 20 =
    // 50.
    planLine("A", 0, "0", "0", "30");
    planLine("A", 0, "0", "0", "20", "друг опис");
    // A quantity of 0 to reserve keeps B out of the document.
    planLine("B", 0, "0", "0", "0");
    EXPECT_TRUE(orders().reserve(Plan));
    // The second call succeeds as well but works on the same document: one header stays, and the
    // quantity is 50 and not 100.
    EXPECT_TRUE(orders().reserve(Plan));
    EXPECT_EQ(text("select group_concat(concat_ws('|', firma, orderno, porackakup, rn_vid, plan_broj, rezerv))"
                   " from dok1 where dok='rez'"),
              QStringLiteral("0|Plan 3|Plan 3|S|3|1"));
    EXPECT_EQ(orderLines("l.itemno, l.kol0"), QStringLiteral("A|50.0000"));
}

TEST_F(SupplyTest, DeliveriesAreScheduledAndPrinted)
{
    const qint64 a = planLine("A", 21, "100");
    planLine("B", 21, "40");
    // 100 - 60 - 50 = -10: too much scheduled shows as a negative remainder and is not cut at 0.
    EXPECT_EQ(SupplyOrders::remainingQuantity(c("100"), c("60"), c("50")), c("-10"));

    // The second argument picks one of three delivery places of the line, each with its own
    // quantity and date.
    EXPECT_TRUE(orders().recordDelivery(a, 1, c("60"), QDate(2025, 5, 2)));
    EXPECT_TRUE(orders().recordDelivery(a, 2, c("30"), QDate(2025, 5, 20)));
    EXPECT_TRUE(orders().recordDelivery(a, 3, c("10"), QDate(2025, 6, 3)));
    // A quantity of 0 is turned down with false, and the 10 already in the third place stays, with
    // its date.
    EXPECT_FALSE(orders().recordDelivery(a, 3, c("0"), QDate(2025, 6, 9)));
    // A quantity without a valid date raises an error; the comparison below shows that the first
    // place still has its 60.
    EXPECT_THROW(orders().recordDelivery(a, 1, c("5"), QDate()), core::KovraError);
    EXPECT_EQ(text("select concat_ws('|', kol_p1, data_p1, kol_p2, data_p2, kol_p3, data_p3) from dok2 where iddok2=?",
                   {a}),
              QStringLiteral("60.0000|2025-05-02|30.0000|2025-05-20|10.0000|2025-06-03"));
    // The dates are printed day first, unlike the stored form compared above.
    const QString print = allText(production::deliveryScheduleReport(db(), m_session, Plan).prepare());
    for (const char* expected : {"Распоред на испораки", "02-05-2025", "20-05-2025", "03-06-2025"})
        EXPECT_TRUE(print.contains(QString::fromUtf8(expected))) << expected << "\n" << print.toStdString();

    // With 0 no line is touched and the count is 0.
    EXPECT_EQ(orders().scheduleAll(Plan, c("0"), QDate(2025, 7, 1)), 0);
    EXPECT_EQ(orders().scheduleAll(Plan, c("1"), QDate(2025, 7, 1)), 2);
    // Both lines get their full ordered quantity in the first place, so A's earlier 60 becomes
    // 100.
    EXPECT_EQ(text("select group_concat(concat_ws('|', itemno, kol_p1, data_p1) order by iddok2 separator ' ; ')"
                   " from dok2 where dokbroj1=?",
                   {Plan}),
              QStringLiteral("A|100.0000|2025-07-01 ; B|40.0000|2025-07-01"));
}

TEST_F(SupplyTest, TheQuickOverviewFollowsItsTwoBoxes)
{
    // A is ordered and has a supplier, B is ordered without one, and C has a supplier but nothing
    // ordered. Each setting of the two boxes thus picks out at most one line.
    planLine("A", 21, "120", "2.50");
    planLine("B", 0, "3", "1");
    planLine("C", 22, "0", "1");
    struct Case {
        bool ordered, withSupplier;
        const char* shown;
        const char* hidden;
    };
    // In the last case no line fits: the title is still printed, but no material is.
    for (const Case& k : {Case{true, true, "Текстил Скопје", "Материјал B"}, Case{true, false, "Материјал B", "Материјал A"},
                          Case{false, true, "Конци Битола", "Материјал A"}, Case{false, false, "Листа", "Материјал"}}) {
        const QString print =
            allText(production::quickOverviewReport(db(), m_session, Plan, k.ordered, k.withSupplier).prepare());
        EXPECT_TRUE(print.contains(QString::fromUtf8(k.shown))) << k.ordered << k.withSupplier;
        EXPECT_FALSE(print.contains(QString::fromUtf8(k.hidden))) << k.ordered << k.withSupplier;
    }
}

TEST(TrimsRules, MaskPiecesAndQuantities)
{
    // The pieces for each size of a design; size 3 has none.
    const QList<int> sizes{5, 7, 0, 2};
    // Position 37: size 1 of design 2 only.
    const QString mask = QString(36, u'0') + u'1';
    // Design 2 starts at position 36 + 1 = 37, the only mark, and size 1 has 5 pieces.
    EXPECT_EQ(production::piecesInDesign(mask, 2, 4, 14, sizes), 5);
    EXPECT_EQ(production::piecesInDesign(mask, 1, 4, 14, sizes), 0);
    EXPECT_EQ(production::piecesInDesign(mask, 3, 4, 14, sizes), 0);   // past the mask
    // No mask means the whole design, so the total of 14 is taken as given and not summed from the
    // sizes.
    EXPECT_EQ(production::piecesInDesign(QString(), 1, 4, 14, sizes), 14);
    // With two sizes in use 5 + 7 = 12; with all four 5 + 7 + 0 + 2 = 14.
    EXPECT_EQ(production::piecesInDesign(QStringLiteral("1111"), 1, 2, 14, sizes), 12);   // only nsize sizes
    EXPECT_EQ(production::piecesInDesign(QStringLiteral("1111"), 1, 4, 14, sizes), 14);   // size 3 has none
    // 1.2 × 10 whole: 12 + 0.95 cut to 12; with 3 %: 12.36 + 0.95 cut to 13.
    EXPECT_EQ(production::coverageQuantity(c("10"), c("1.2"), c("0"), true), c("12"));
    EXPECT_EQ(production::coverageQuantity(c("10"), c("1.2"), c("3"), true), c("13"));
}

// A date cell as the template left it: a date, or the serial day number
// of a cell without a date format.
QDate dateAt(const office::SheetReader& sheet, int row, int col)
{
    const QVariant v = sheet.value(row, col);
    // A cell the reader already recognises as a date needs no conversion.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    // Serial days count from 30 December 1899, so 45717 is 1 March 2025. An empty cell gives an
    // invalid date and not the base day.
    return v.isValid() && !sheet.isEmpty(row, col) ? QDate(1899, 12, 30).addDays(qint64(sheet.number(row, col))) : QDate();
}

// Adds the workbook side: a template and an output path in a folder that is removed after the
// test, and writers for the rows the workbook is filled from.
class TrimsTest : public SupplyTest {
protected:
    void SetUp() override
    {
        SupplyTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The template has a heading in its first cell only, which is enough to show that filling
        // keeps what the template contains.
        office::Workbook wb;
        wb.sheet(1).cell(1, 1) = QStringLiteral("Master for Fabric Trims");
        wb.saveAs(templatePath());
        Scenario(db()).goodsKinds();
    }
    QString templatePath() const { return m_dir.filePath(QStringLiteral("Master for Fabric Trims.xlsx")); }
    // The name is made from the plan number, 3, not from the number of the plan document.
    QString output() const { return m_dir.filePath(TrimsWorkbook::outputName(3)); }

    // A material line of an order with its textile marks.
    static void material(const QString& key, const char* itemno, const char* kol1, const char* rezerva, int cel,
                         int osnoven, int contrast, const char* sbf = "", const QString& mask = {})
    {
        // kol1 is the norm and rezerva the reserve in per cent; cel asks for whole units. osnoven
        // and contrast mark basic and contrast material, sbf its class, and vodezeni is the mask
        // of designs and sizes, where empty stands for all of them.
        db().exec(data::Sql("insert into rn_sostav (knig, client, godina, corderno, red, itemno2, citemno2, kol1,"
                            " rezerva, cel, osnoven, contrast, sbf, vodezeni) values (1,1,2025,?,10,?,?,?,?,?,?,?,?,?)",
                            {key, QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QString::fromLatin1(kol1), QString::fromLatin1(rezerva), cel, osnoven, contrast,
                             QString::fromLatin1(sbf), mask}));
    }
    static void design(const QString& key, int ndez, int kol0, int kol1, int kol2)
    {
        // kol0 is the total of the design; kol1 and kol2 are the pieces of its first two sizes.
        db().exec(data::Sql("insert into tex_dezeni (knig, client, godina, rn_vid, corderno, ndez, kol0, kol1, kol2)"
                            " values (1,1,2025,'S',?,?,?,?,?)",
                            {key, ndez, kol0, kol1, kol2}));
    }
    static void receipt(const char* itemno, const QDate& date)
    {
        // Static, so the numbers go on rising from call to call and no two receipts share a key.
        static int n = 0;
        const QString key = QStringLiteral("1#1#2025#MAI#pri#%1").arg(++n);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                            " (1,1,2025,'1#1#2025','MAI','pri',?,?,?)",
                            {n, key, date}));
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, kol0, kol_vl) values"
                            " (1,1,2025,'MAI','pri',?,?,5,5)",
                            {key, QString::fromLatin1(itemno)}));
    }

    QTemporaryDir m_dir;
};

TEST_F(TrimsTest, OneRowPerDesignWithPicturesDeliveriesAndArrivals)
{
    const QString o1 = workOrder(1, 3, {});
    // nsize 2 limits the order to its first two sizes, the two that design() fills.
    db().exec(data::Sql("insert into tex_nalog (knig, client, godina, rn_vid, corderno, nsize) values (1,1,2025,'S',?,2)",
                        {o1}));
    material(o1, "A", "1.2", "3", 1, 1, 0, "S");          // basic, whole units, 3 %
    material(o1, "B", "0.5", "0", 0, 0, 1, "", QString(36, u'0') + QStringLiteral("01"));   // contrast: design 2, size 2
    material(o1, "C", "1", "0", 0, 0, 0, "F");
    design(o1, 1, 10, 4, 6);
    design(o1, 2, 0, 0, 3);    // no pieces: its row stays, the contrast mask still selects size 2
    design(o1, 3, 8, 8, 0);
    const QString o2 = workOrder(2, 3, {});
    material(o2, "A", "2", "0", 0, 1, 0);
    design(o2, 1, 5, 5, 0);

    // A's picture in the images folder's place: a file given as its url;
    // C's address gives no image.
    QImage png(40, 30, QImage::Format_RGB32);
    png.fill(QColor(200, 30, 30));
    const QString picture = m_dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(png.save(picture));
    // The url of A holds a full path to a real image, so the picture is read from there.
    db().exec(data::Sql("update parts set url=? where itemno='A'", {picture}));
    db().exec(data::Sql("update parts set url=? where itemno='C'", {m_dir.filePath(QStringLiteral("missing"))}));

    const qint64 a = planLine("A", 21, "100");
    // 80 of the 100 are planned for 1 March; the receipts below are judged against this date.
    db().exec(data::Sql("update dok2 set opis3='Поплин бел', kol_p1=80, data_p1='2025-03-01' where iddok2=?", {a}));
    const qint64 cl = planLine("C", 21, "10");
    // The same planned date for C, whose only receipt is earlier, so its arrival must stay empty.
    db().exec(data::Sql("update dok2 set kol_p1=10, data_p1='2025-03-01' where iddok2=?", {cl}));
    receipt("A", QDate(2025, 3, 11));    // 10 days after the delivery date
    receipt("A", QDate(2026, 4, 5));     // 400 days after: too late
    receipt("C", QDate(2025, 2, 20));    // before: no arrival

    QStringList reached;
    // The callback is told each order's code, so the list collected shows which orders were worked
    // on and in what order.
    const TrimsWorkbook::Result r =
        TrimsWorkbook(db(), m_session).fill(Plan, templatePath(), output(), [&](const QString& o) { reached << o; });
    ASSERT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
    EXPECT_EQ(reached, (QStringList{"1-25S", "2-25S"}));
    // One row for each design: three of order 1 and one of order 2. They fill rows 3 to 6, under
    // the heading.
    EXPECT_EQ(r.rows, 4);
    // A's picture is placed for designs 1 and 3 of order 1 and for the design of order 2. Design 2
    // has no pieces and gets none.
    EXPECT_EQ(r.pictures, 3);
    EXPECT_TRUE(r.noPicture.isEmpty());   // C is no basic material: its picture is never looked for

    office::SheetReader sheet = office::SheetReader::open(output());
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("Master for Fabric Trims"));
    // Design 1 of order 1: 1.2 × 10 × 1.03 = 12.36 → 13.
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("Кошула 1-25S"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("1-25S"));
    EXPECT_EQ(sheet.text(3, 3), QStringLiteral("M-1"));
    EXPECT_EQ(dateAt(sheet, 3, 29), QDate(2025, 6, 30));
    EXPECT_EQ(sheet.text(3, 4), QStringLiteral("A"));
    EXPECT_EQ(sheet.text(3, 6), QStringLiteral("Поплин бел"));
    EXPECT_EQ(sheet.amount(3, 7), c("13"));
    EXPECT_EQ(dateAt(sheet, 3, 10), QDate(2025, 3, 1));
    EXPECT_EQ(sheet.amount(3, 11), c("80"));
    // The receipt of 11 March counts as the arrival; the one of 2026 lies too far after the
    // delivery date to be taken.
    EXPECT_EQ(dateAt(sheet, 3, 18), QDate(2025, 3, 11));
    // The mask of contrast material B marks design 2 only, so its column is empty in the row of
    // design 1.
    EXPECT_TRUE(sheet.isEmpty(3, 8));
    EXPECT_EQ(dateAt(sheet, 3, 20), QDate(2025, 3, 1));    // class S: its delivery date and arrival
    EXPECT_EQ(dateAt(sheet, 3, 21), QDate(2025, 3, 11));
    EXPECT_EQ(dateAt(sheet, 3, 26), QDate(2025, 3, 1));    // class F: delivered, never arrived
    EXPECT_TRUE(sheet.isEmpty(3, 27));
    // Design 2: no pieces, only the contrast's size 2 (3 × 0.5).
    EXPECT_TRUE(sheet.isEmpty(4, 1));
    EXPECT_TRUE(sheet.isEmpty(4, 4));
    // The contrast is written although the design's total is 0, because its quantity comes from
    // the marked size and not from the total.
    EXPECT_EQ(sheet.text(4, 8), QStringLiteral("B"));
    EXPECT_EQ(sheet.amount(4, 9), c("1.5"));
    // Order 2's design: A without a plan delivery; no arrival column.
    EXPECT_EQ(sheet.text(6, 2), QStringLiteral("2-25S"));
    // 5 × 2 = 10: no reserve and no rounding to whole units for this line.
    EXPECT_EQ(sheet.amount(6, 7), c("10"));

    // The picture sits at column 5 of the design's row (zero-based in the drawing).
    const office::ZipArchive zip = office::ZipArchive::read(output());
    // The reader gives cells only, so the picture's place is looked up in the drawing inside the
    // file.
    const QString drawing = QString::fromUtf8(zip.entry(QStringLiteral("xl/drawings/drawing1.xml")));
    EXPECT_TRUE(drawing.contains(QStringLiteral("<xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row>")))
        << drawing.toStdString();
    EXPECT_EQ(drawing.count(QStringLiteral("<xdr:pic>")), 3);
    EXPECT_TRUE(zip.contains(QStringLiteral("xl/media/image1.png")));
    // The drawing must also be declared in the package's content types, or a spreadsheet program
    // will not accept it as part of the workbook.
    EXPECT_TRUE(QString::fromUtf8(zip.entry(QStringLiteral("[Content_Types].xml"))).contains(QStringLiteral("drawing+xml")));

    // Running it again overwrites the plan's workbook.
    EXPECT_TRUE(TrimsWorkbook(db(), m_session).fill(Plan, templatePath(), output()).refusal.isEmpty());
}

TEST_F(TrimsTest, AMissingTemplateOrPictureIsSaid)
{
    const QString missing = m_dir.filePath(QStringLiteral("nowhere.xlsx"));
    const TrimsWorkbook::Result r = TrimsWorkbook(db(), m_session).fill(Plan, missing, output());
    // The refusal names the path that was looked for, so the user can see which file is missing.
    EXPECT_EQ(r.refusal, QStringLiteral("Не постои модел ") + missing);
    // A refused run leaves no half-made workbook behind.
    EXPECT_FALSE(QFileInfo::exists(output()));

    const QString o1 = workOrder(1, 3, {});
    material(o1, "A", "1", "0", 0, 1, 0);
    design(o1, 1, 4, 4, 0);
    const QString notImage = m_dir.filePath(QStringLiteral("a.png"));
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and has an image's extension but no image content, so only reading it can
    // show that it is unusable.
    f.write("not a picture");
    // Closing writes the text to disk before fill() opens the same file.
    f.close();
    db().exec(data::Sql("update parts set url=? where itemno='A'", {notImage}));
    const TrimsWorkbook::Result bad = TrimsWorkbook(db(), m_session).fill(Plan, templatePath(), output());
    EXPECT_EQ(bad.pictures, 0);
    // The entry gives the item and the path, enough to find the picture to replace.
    EXPECT_EQ(bad.noPicture, QStringList{QStringLiteral("A: ") + notImage});
    office::SheetReader sheet = office::SheetReader::open(output());
    // A bad picture does not stop the run: the row is written with its material, and only the
    // picture's cell stays empty.
    EXPECT_EQ(sheet.text(3, 4), QStringLiteral("A"));
    EXPECT_TRUE(sheet.isEmpty(3, 5));
}

} // namespace
} // namespace kovra::test
