// What a work order needs, as the production pages of the material-records
// window check and print it: the needs report's need and difference, the
// shortage test with its list and workbook, the production calculations of
// both sides, and the work-order materials page of the outgoing tab taking
// what can be issued into the requisition.

#include "receipts_page_fixture.h"

#include "data/fields.h"
#include "goods/document.h"
#include "goods/prices/documentpass.h"
#include "ledger/reports/reps.h"
#include "production/dm1_production.h"
#include "production/f_vi_production.h"
#include "production/generators.h"
#include "production/needs.h"
#include "report/exports.h"
#include "report/preview.h"
#include "support/recording_desktop.h"
#include "support/written_workbook.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace kovra::sales::testing {
namespace {

using core::Currency;
using production::ProductionPages;

const QString Kcg = QStringLiteral("1#1#2025");
const QString Order = QStringLiteral("5-25");

class NeedsTest : public ReceiptsPageTest {
protected:
    void SetUp() override
    {
        ReceiptsPageTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        qputenv("KOVRA_TEMPDIR", temp.path().toUtf8());
        reps = std::make_unique<ledger::Tf_reps>();
        ledger::f_reps = reps.get();
        productionWarehouses();
        db().exec(data::Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena1) values"
                            " (1,1,'1#1','GP','1#1#GP','Полица','бр.',0), (1,1,'1#1','007','1#1#007','Лепак','кг',100),"
                            " (1,1,'1#1','SR','1#1#SR','Шраф','бр.',2)",
                            {}));
        db().exec(QStringLiteral("insert into sostav1 (knig, grupap, kn_pgr, itemno1, citemno1, verz, kol1) values"
                                 " (1,1,'1#1','GP','1#1#GP','',2)"));
        pages = new ProductionPages(*vi, tab, goods, sales, shell);
        sales.countMaterialStock = [this] { return pages->CheckBox47->isChecked(); };
        receipt = productionReceipt(Order, {{"GP", 10}});
        showReceipt(receipt);
    }
    void TearDown() override
    {
        sales.countMaterialStock = nullptr;
        sales.Qproizv5.close();
        ledger::f_reps = nullptr;
        reps.reset();
        ReceiptsPageTest::TearDown();
    }

    // The bill of GP: `kol2` of material `itemno` per batch of 2.
    void billLine(const char* itemno, const char* kol2, const char* rezerva, int cel)
    {
        db().exec(data::Sql("insert into sostav2 (citemno1, verz, itemno2, citemno2, kol2, rezerva, cel, mag)"
                            " values ('1#1#GP','',?,?,?,?,?,'M1')",
                            {QString::fromLatin1(itemno), QStringLiteral("1#1#") + QLatin1String(itemno),
                             QString::fromLatin1(kol2), QString::fromLatin1(rezerva), cel}));
    }
    // A document of M1 with one line; its key.
    QString document(const char* dok, int broj, const QString& orderno, const char* itemno, const char* kol0,
                            const char* kol_vl, const char* kol_iz, const char* itemno2 = "")
    {
        const QString dokbroj1 = goods::dokbroj1(Kcg, M1, QString::fromLatin1(dok), broj);
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id,"
                            " orderno) values (1,1,2025,?,'M1',?,?,?,?,'2025-03-01','u1',?)",
                            {Kcg, goods::cmag(Knig, Client, M1), QString::fromLatin1(dok), broj, dokbroj1, orderno}));
        db().exec(data::Sql("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, verz,"
                            " kol0, kol_vl, kol_iz, cena_m1, pobaruva_m1) values (1,1,2025,'M1',?,?,?,?,?,'',?,?,?,100,0)",
                            {QString::fromLatin1(dok), dokbroj1, QString::fromLatin1(itemno),
                             QStringLiteral("1#1#") + QLatin1String(itemno), QString::fromLatin1(itemno2),
                             QString::fromLatin1(kol0), QString::fromLatin1(kol_vl), QString::fromLatin1(kol_iz)}));
        return dokbroj1;
    }
    // Writes the print to the temp folder, or to KOVRA_SHOT_DIR when set (the
    // pictures kept with the documentation), and returns its first bytes.
    QString pdfOf(const report::PreparedReport& pages, const QString& name)
    {
        const QByteArray shot = qgetenv("KOVRA_SHOT_DIR");
        const QString path = shot.isEmpty() ? temp.filePath(name) : QString::fromLocal8Bit(shot) + u'/' + name;
        EXPECT_TRUE(report::exportPdf(pages, path));
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.read(5)) : QString();
    }
    static QString allText(const report::PreparedReport& pages)
    {
        QString all;
        for (const report::PreparedPage& page : pages.pages)
            all += page.text;
        return all;
    }

    QTemporaryDir temp;
    std::unique_ptr<ledger::Tf_reps> reps;
    ProductionPages* pages = nullptr;   // owned by vi
    QString receipt;
};

// Norm 0.5 per batch of 2 on 10 pieces received, 2.6 issued: a need of 2.5
// (3 in whole units) and a difference of −0.1 (0.4). The report opens on
// the order and prints to PDF.
TEST_F(NeedsTest, NeedsReportGivesNeedIssuedAndDifference)
{
    billLine("007", "0.5", "0", 0);
    document("trbp", 1, Order, "007", "2.6", "0", "2.6", "GP");
    // Another order's requisition is not counted.
    document("trbp", 2, QStringLiteral("6-25"), "007", "1", "0", "1", "GP");
    struct Case {
        int cel;
        const char* kol5;
        const char* razlika;
    };
    for (const Case c : {Case{0, "2.5000", "-0.1000"}, Case{1, "3.0000", "0.4000"}}) {
        db().exec(data::Sql("update sostav2 set cel=?", {c.cel}));
        pages->Label298Click();
        data::Query& needs = pages->reports().Qproizv6;
        ASSERT_EQ(needs.recordCount(), 1) << c.cel;
        EXPECT_EQ(data::amount(needs, "kol0").toString(4), QStringLiteral("10.0000"));
        EXPECT_EQ(data::amount(needs, "kol5").toString(4), QString::fromLatin1(c.kol5)) << c.cel;
        EXPECT_EQ(data::amount(needs, "trebuvano").toString(4), QStringLiteral("2.6000")) << c.cel;
        EXPECT_EQ(data::amount(needs, "razlika").toString(4), QString::fromLatin1(c.razlika)) << c.cel;
    }
    ASSERT_NE(reps->lastPreview(), nullptr);
    const report::PreparedReport& printed = reps->lastPreview()->report();
    EXPECT_TRUE(allText(printed).contains(QStringLiteral("нетребувани материјали за Работен налог")));
    EXPECT_TRUE(allText(printed).contains(Order));
    EXPECT_TRUE(allText(printed).contains(QStringLiteral("Лепак")));
    EXPECT_EQ(pdfOf(printed, QStringLiteral("frxRQproizv6.pdf")), QStringLiteral("%PDF-"));
}

// Receipt of 10 pieces, a batch of 4 taking 1.5 with 10 % reserve: a need
// of 4.125 (no whole units). Only what the stock does not cover is listed;
// a stock below 0 counts as none; the order's own requisition (the pull)
// does not lower the stock, so a second test shows the same shortage.
TEST_F(NeedsTest, ShortageTestListsWhatTheStockDoesNotCover)
{
    db().exec(QStringLiteral("update sostav1 set kol1=4"));
    billLine("007", "1.5", "10", 0);
    // A receipt without a work order is no order's: nothing is listed.
    db().exec(data::Sql("update dok1 set orderno='' where dokbroj1=?", {receipt}));
    goods.Qvlez1.refresh();
    pages->Label297Click();
    EXPECT_EQ(dialogs().messages(), QStringList{production::kNoWorkOrder});
    EXPECT_TRUE(pages->DBGrid106->isHidden());
    db().exec(data::Sql("update dok1 set orderno=? where dokbroj1=?", {Order, receipt}));
    goods.Qvlez1.refresh();
    struct Case {
        const char* stock;
        QStringList listed;
    };
    const Case cases[] = {
        {"3", {"007|Лепак|M1|4.125|3|1.125"}},
        {"-2", {"007|Лепак|M1|4.125|0|4.125"}},
        {"5", {}},
    };
    int broj = 1;
    for (const Case& c : cases) {
        db().exec(QStringLiteral("delete from dok1 where dok='prd'"));
        db().exec(QStringLiteral("delete from dok2 where dok='prd'"));
        document("prd", broj++, QString(), "007", c.stock, c.stock, "0");
        pages->CheckBox47->setChecked(false);
        pages->Button11->setEnabled(false);
        pages->Label297Click();
        EXPECT_FALSE(pages->DBGrid106->isHidden()) << c.stock;
        // The box is as the operator left it; the pull is offered.
        EXPECT_FALSE(pages->CheckBox47->isChecked());
        EXPECT_TRUE(pages->Button11->isEnabled());
        pages->CheckBox47->setChecked(true);
        QStringList shown = test::gridRows(pages->DBGrid106);
        for (QString& row : shown)
            row.replace(u',', u'.');
        EXPECT_EQ(shown, c.listed) << c.stock;
        pages->Label297Click();
        EXPECT_TRUE(pages->DBGrid106->isHidden());
    }

    db().exec(QStringLiteral("delete from dok1 where dok='prd'"));
    db().exec(QStringLiteral("delete from dok2 where dok='prd'"));
    document("prd", 9, QString(), "007", "3", "3", "0");
    pages->CheckBox47->setChecked(true);
    pages->Label297Click();
    const double before = data::amount(sales.Qproizv5, "nedostasuva").toDouble();
    EXPECT_EQ(data::amount(sales.Qproizv5, "nedostasuva").toString(3), QStringLiteral("1.125"));
    vi->CheckBox3->setChecked(true);
    pages->Button11Click();
    ASSERT_EQ(db().scalar(data::Sql("select sum(b.kol0) from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
                                    " where a.dok='trbp' and a.orderno=?",
                                    {Order}))
                  .toDouble(),
              3.0);
    pages->Label297Click();
    pages->Label297Click();
    ASSERT_EQ(sales.Qproizv5.recordCount(), 1);
    EXPECT_EQ(data::amount(sales.Qproizv5, "nedostasuva").toDouble(), before);

    // The workbook of the listed shortages, opened on the desktop; the
    // code keeps its leading zeros.
    test::RecordingDesktop desktop;
    office::ScopedDesktop scoped(desktop);
    pages->CheckBox47->setChecked(false);
    pages->DBGrid106DblClick();
    const QString path = temp.filePath(production::kShortageWorkbook);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first().toLocalFile(), path);
    EXPECT_EQ(vi->StatusBar1->currentMessage(), path);
    const test::WrittenSheet sheet = test::WrittenSheet::open(path, QStringLiteral("Sheet1"));
    EXPECT_EQ(sheet.values().text(1, 1), QStringLiteral("Материјал кој недостасува за налог"));
    EXPECT_EQ(sheet.values().text(2, 1), Order);
    EXPECT_TRUE(sheet.bold(2, 1));
    EXPECT_EQ(sheet.values().text(4, 7), QStringLiteral("Недостасува"));
    EXPECT_TRUE(sheet.bold(4, 1));
    EXPECT_EQ(sheet.values().value(5, 1), QVariant(QStringLiteral("007")));
    EXPECT_EQ(sheet.values().value(5, 3), QVariant(QStringLiteral("M1")));
    EXPECT_EQ(sheet.values().value(5, 4), QVariant(QStringLiteral("кг")));
    EXPECT_DOUBLE_EQ(sheet.values().value(5, 5).toDouble(), 4.125);
    EXPECT_DOUBLE_EQ(sheet.values().value(5, 6).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(sheet.values().value(5, 7).toDouble(), 1.125);
    EXPECT_FALSE(sheet.values().value(6, 1).isValid());
}

// The receipt side prints the receipt's line with the materials issued for
// its product (quantity per piece as the norm) and the requisitions; the
// issue side the requisition's line with the outputs received from it.
TEST_F(NeedsTest, ProductionCalculationsPrintBothSides)
{
    billLine("007", "0.5", "0", 0);
    const QString req = document("trbp", 1, Order, "007", "2.5", "0", "2.5", "GP");
    // A line issued for another product is not under GP.
    document("trbp", 2, Order, "SR", "4", "0", "4", "XX");
    pages->Button32Click();
    ASSERT_NE(reps->lastPreview(), nullptr);
    const QString receiptSide = allText(reps->lastPreview()->report());
    for (const char* t : {"ПРОИЗВОДНА КАЛКУЛАЦИЈА", "Работен налог 5-25", "Полица", "Лепак", "Шраф", "Требовница"})
        EXPECT_TRUE(receiptSide.contains(QString::fromUtf8(t))) << t;
    EXPECT_TRUE(receiptSide.contains(QStringLiteral("0.25")) || receiptSide.contains(QStringLiteral("0,25")));
    EXPECT_FALSE(pages->reports().Qproizv22.isActive());
    EXPECT_EQ(pdfOf(reps->lastPreview()->report(), QStringLiteral("frxRQproizv22.pdf")), QStringLiteral("%PDF-"));

    // A receipt line taken from the board: the issue side finds it under the board.
    db().exec(data::Sql("update dok2 set itemno2='007' where dokbroj1=?", {receipt}));
    goods.Qmag_iz.close();
    goods.lociraj_dokument(req);
    ASSERT_EQ(data::text(goods.Qizlez1, "dokbroj1"), req);
    pages->Button33Click();
    const QString issueSide = allText(reps->lastPreview()->report());
    for (const char* t : {"Работен налог 5-25", "Добиени производи", "Полица", "Прием од производство"})
        EXPECT_TRUE(issueSide.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(data::text(goods.Qizlez1, "dokbroj1"), req);
    EXPECT_FALSE(pages->reports().Qproizv22.isActive());
}

// The requisition's work order: 10 needed, 4 requisitioned → 6 still to
// issue; as much as the stock holds can be issued now. "Земи ги сите"
// takes every such material once; a material already issued in full, or
// without stock, is never taken.
TEST_F(NeedsTest, WorkOrderMaterialsTakeWhatCanBeIssuedNow)
{
    const QString req = document("trbp", 1, Order, "007", "4", "0", "4");
    db().exec(data::Sql("insert into rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, citemno2, opis_item,"
                        " em, mag, kol) values (1,1,2025,?,?,1,'007','1#1#007','Лепак','кг','M1',10),"
                        " (1,1,2025,?,?,2,'SR','1#1#SR','Шраф','бр.','M1',4),"
                        " (1,1,2025,?,?,3,'GP','1#1#GP','Полица','бр.','M1',5),"
                        " (1,1,2025,?,?,4,'007','1#1#007','Лепак','кг','M2',9)",
                        {Order, Kcg + u'#' + Order, Order, Kcg + u'#' + Order, Order, Kcg + u'#' + Order, Order,
                         Kcg + u'#' + Order}));
    // The screws are issued in full already; the shelf has no stock. The
    // documents hold enough glue for the issue's stock check.
    document("trbp", 2, Order, "SR", "4", "0", "4");
    document("prd", 3, QString(), "007", "20", "20", "0");
    auto stock = [this](const char* itemno, const char* kolicina) {
        db().exec(data::Sql("replace into zaliha (knig, client, godina, mag, itemno, kolicina, kcg, kcgm, kcgmi)"
                            " values (1,1,2025,'M1',?,?,?,?,?)",
                            {QString::fromLatin1(itemno), QString::fromLatin1(kolicina), Kcg, Kcg + QStringLiteral("#M1"),
                             Kcg + QStringLiteral("#M1#") + QLatin1String(itemno)}));
    };
    stock("SR", "50");
    stock("GP", "-1");
    goods.Qmag_iz.close();
    goods.lociraj_dokument(req);
    ASSERT_EQ(data::text(goods.Qizlez1, "dokbroj1"), req);
    EXPECT_EQ(tab->PageControl1->tabText(tab->PageControl1->indexOf(pages->TabRabNalog)), QStringLiteral("Раб.налог"));

    auto row = [&](const QString& itemno) {
        for (QString r : test::gridRows(pages->DBGrid71))
            if (r.startsWith(itemno + u'|'))
                return r.replace(u',', u'.');
        return QString();
    };
    struct Case {
        const char* stock;
        const char* shown;
    };
    for (const Case c : {Case{"3", "007|Лепак|10|4|6|3|3"}, Case{"8", "007|Лепак|10|4|6|8|6"}}) {
        stock("007", c.stock);
        pages->Button95Click();
        EXPECT_EQ(test::gridRows(pages->DBGrid71).size(), 3);
        EXPECT_EQ(row(QStringLiteral("007")), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(row(QStringLiteral("SR")), QStringLiteral("SR|Шраф|4|4|0|50|0"));
    EXPECT_EQ(row(QStringLiteral("GP")), QStringLiteral("GP|Полица|5|0|5|-1|0"));

    auto lines = [&] {
        QStringList got;
        auto rs = db().query(data::Sql("select itemno, kol0 from dok2 where dokbroj1=? order by iddok2", {req}));
        while (rs.next())
            got << rs.text(0) + u' ' + rs.amount(1).toString(2);
        return got;
    };
    // The requisition is locked while its "Може промени" is not ticked.
    tab->CheckBox1->setChecked(false);
    pages->Button96Click();
    EXPECT_EQ(lines(), QStringList{"007 4.00"});
    tab->CheckBox1->setChecked(true);
    pages->Button96Click();
    EXPECT_EQ(lines(), (QStringList{"007 4.00", "007 6.00"}));
    EXPECT_EQ(row(QStringLiteral("007")).section(u'|', 3, 4), QStringLiteral("10|0"));
    pages->Button96Click();
    EXPECT_EQ(lines(), (QStringList{"007 4.00", "007 6.00"}));
}

// A requisition without a work order reads nothing; a double click takes
// the current material only, after the list was read for this requisition.
TEST_F(NeedsTest, MaterialsPageFollowsTheCurrentRequisition)
{
    const QString plain = document("trbp", 3, QString(), "SR", "1", "0", "1");
    const QString req = document("trbp", 1, Order, "SR", "1", "0", "1");
    db().exec(data::Sql("insert into rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, citemno2, opis_item,"
                        " em, mag, kol) values (1,1,2025,?,?,1,'007','1#1#007','Лепак','кг','M1',2),"
                        " (1,1,2025,?,?,2,'SR','1#1#SR','Шраф','бр.','M1',3)",
                        {Order, Kcg + u'#' + Order, Order, Kcg + u'#' + Order}));
    db().exec(data::Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcg, kcgm, kcgmi) values"
                        " (1,1,2025,'M1','007',5,?,?,?), (1,1,2025,'M1','SR',5,?,?,?)",
                        {Kcg, Kcg + QStringLiteral("#M1"), Kcg + QStringLiteral("#M1#007"), Kcg, Kcg + QStringLiteral("#M1"),
                         Kcg + QStringLiteral("#M1#SR")}));
    document("prd", 4, QString(), "SR", "20", "20", "0");
    goods.Qmag_iz.close();
    goods.lociraj_dokument(plain);
    tab->CheckBox1->setChecked(true);
    pages->Button95Click();
    EXPECT_FALSE(pages->reports().Qvi_rn1.isActive());
    pages->DBGrid71DblClick();
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {plain})).toInt(), 1);

    goods.lociraj_dokument(req);
    // The first double click reads the list for this requisition and takes nothing.
    pages->DBGrid71DblClick();
    ASSERT_EQ(pages->reports().Qvi_rn1.recordCount(), 2);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok2 where dokbroj1=?", {req})).toInt(), 1);
    pages->reports().Qvi_rn1.locate(QStringLiteral("itemno2"), QStringLiteral("SR"));
    pages->DBGrid71DblClick();
    EXPECT_EQ(db().scalar(data::Sql("select group_concat(concat(itemno,' ',kol0) order by iddok2) from dok2"
                                    " where dokbroj1=?",
                                    {req}))
                  .toString(),
              QStringLiteral("SR 1.0000,SR 2.0000"));
}

} // namespace
} // namespace kovra::sales::testing
