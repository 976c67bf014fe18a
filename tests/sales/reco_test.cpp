// The costs of an outgoing document and the RECO workbook: the figures of a
// row as a table, the workbook written from a template and read back, the
// cost list refreshed from the cost kinds, the work-order check, and the
// window's commands on a fixture of work orders, materials and costs.

#include "core/errors.h"
#include "core/settings.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/workbook_template.h"
#include "office/zip_archive.h"
#include "outgoing_fixture.h"
#include "sales/f_vi_outgoing_costs.h"
#include "sales/reco.h"

#include <QTemporaryDir>

namespace kovra::sales::testing {
namespace {

using core::Currency;

Currency cur(const char* v) { return Currency::fromString(QLatin1String(v)); }
const Currency kFixed = cur("61.5");

RecoOrder order(const char* quantity, bool exists, qint64 plankol, qint64 skroeno, QList<RecoMaterial> materials = {})
{
    RecoOrder o;
    o.fa = QStringLiteral("RN");
    o.quantity = cur(quantity);
    o.exists = exists;
    o.plankol = plankol;
    o.skroeno = skroeno;
    o.materials = std::move(materials);
    return o;
}

TEST(RecoFigures, ShareOfAWorkOrder)
{
    struct Case {
        const char* what;
        RecoOrder o;
        const char* share;
    };
    const Case cases[] = {
        {"planned only", order("250", true, 500, 0), "0.5"},
        {"cut decides over planned", order("250", true, 500, 1000), "0.25"},
        {"more than planned", order("600", true, 500, 0), "1"},
        {"neither planned nor cut", order("250", true, 0, 0), "1"},
        {"no such work order", order("250", false, 500, 0), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderShare(c.o), cur(c.share)) << c.what;
}

TEST(RecoFigures, RowOfADocument)
{
    RecoDocument eur;
    eur.svaluta = QStringLiteral("EUR");
    eur.iznosdev = cur("1000");
    eur.orders = {order("250", true, 500, 0,
                        {{QStringLiteral("1"), cur("2460")}, {QStringLiteral("0"), cur("200")}, {QStringLiteral("2"), cur("123")}})};
    eur.costs = {{16, 1000}, {0, 700}, {17, 0}};
    const RecoRow r = recoRow(eur, kFixed);
    EXPECT_EQ(r.pieces, 250);
    ASSERT_TRUE(r.eur);
    EXPECT_EQ(*r.eur, cur("1000"));                 // a euro document: column 11 is column 10
    EXPECT_EQ(r.main, cur("20"));                   // 2,460 x 0.5 = 1,230 den
    EXPECT_EQ(r.other, cur("1.63"));                // 100 den
    EXPECT_EQ(r.services, cur("1"));                // 61.5 den
    EXPECT_EQ(r.costs, (std::map<int, Currency>{{16, cur("500")}}));   // a cost at share 0.5; col 0 and 0 den left out

    RecoDocument usd;
    usd.svaluta = QStringLiteral("USD");
    usd.iznosdev = cur("1000");
    usd.rate = cur("55");
    usd.eurRate = cur("61.5");
    usd.costs = {{16, 1000}};
    const RecoRow u = recoRow(usd, kFixed);
    ASSERT_TRUE(u.eur);
    EXPECT_EQ(*u.eur, cur("894.3089"));
    // Lines without a work-order number: no pieces, no materials, costs whole.
    EXPECT_EQ(u.pieces, 0);
    EXPECT_EQ(u.main + u.other + u.services, Currency());
    EXPECT_EQ(u.costs.at(16), cur("1000"));

    usd.eurRate = Currency();
    EXPECT_FALSE(recoRow(usd, kFixed).eur);          // no euro rate: column 11 left empty
}

// The template as a bureau keeps it: titles in row 3, a styled sheet.
QString recoModel(const QString& dir)
{
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    s.cell(1, 1).setValue(QStringLiteral("RECO")).setBold();
    const char* titles[] = {"Year", "Month", "Order", "Country", "Invoice", "Principal", "Pieces", "", "Curr.",
                            "Amount", "EUR", "Date", "Main", "Other", "Services"};
    for (int c = 0; c < int(std::size(titles)); ++c)
        s.cell(3, c + 1).setValue(QString::fromLatin1(titles[c])).setBold();
    s.cell(3, 23).setValue(QStringLiteral("W")).setBold();
    const QString path = dir + QStringLiteral("/Reco model.xlsx");
    wb.saveAs(path);
    return path;
}

QString sheetXml(const QString& path)
{
    return QString::fromUtf8(office::ZipArchive::read(path).entry(QStringLiteral("xl/worksheets/sheet1.xml")));
}

TEST(RecoWorkbook, RowsFormulasAndTotalRow)
{
    QTemporaryDir dir;
    office::WorkbookTemplate book = office::WorkbookTemplate::open(recoModel(dir.path()));
    RecoDocument a;
    a.godina = 2025;
    a.data = QDate(2025, 3, 14);
    a.datafak = QStringLiteral("PO-77");
    a.faktura = QStringLiteral("00012");
    a.fir_ime = QStringLiteral("Principal GmbH");
    a.svaluta = QStringLiteral("EUR");
    a.iznosdev = cur("1000");
    a.costs = {{16, 1000}, {0, 300}};
    RecoDocument b = a;
    b.faktura = QStringLiteral("00013");
    b.costs = {};
    fillReco(book, QStringLiteral("Шиење"), {a, b}, kFixed);
    const QString out = dir.filePath(QStringLiteral("Reco report.xlsx"));
    book.saveAs(out);

    const office::SheetReader r = office::SheetReader::open(out);
    EXPECT_EQ(r.text(1, 3), QStringLiteral("Шиење"));
    EXPECT_EQ(r.text(3, 1), QStringLiteral("Year"));           // the template's titles stay
    EXPECT_EQ(r.number(4, 1), 2025.0);
    EXPECT_EQ(r.number(4, 2), 3.0);
    EXPECT_EQ(r.text(4, 3), QStringLiteral("PO-77"));
    EXPECT_EQ(r.text(4, 4), QStringLiteral("Macedonia"));
    EXPECT_EQ(r.value(4, 5), QVariant(QStringLiteral("00012")));   // text, leading zeros kept
    EXPECT_EQ(r.text(4, 6), QStringLiteral("Principal GmbH"));
    EXPECT_EQ(r.number(4, 10), 1000.0);
    EXPECT_EQ(r.number(4, 11), 1000.0);
    EXPECT_EQ(r.number(4, 16), 1000.0);
    EXPECT_TRUE(r.isEmpty(5, 16));
    const QString xml = sheetXml(out);
    EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"W4\"><f>K4-sum(M4:V4)</f></c>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<f>K5-sum(M5:V5)</f>")));
    for (const char* col : {"G", "K", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W"})
        EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"") + QLatin1String(col) + QStringLiteral("6\" s=\""))
                    && xml.contains(QStringLiteral("<f>sum(%1:%2)</f>").arg(QLatin1String(col) + QStringLiteral("4"),
                                                                            QLatin1String(col) + QStringLiteral("5"))))
            << col;
}

class RecoTest : public OutgoingTabTest {
protected:
    void SetUp() override
    {
        OutgoingTabTest::SetUp();
        ASSERT_TRUE(xls.isValid());
        core::Settings::instance().setValue(QStringLiteral("folders.xls"), xls.path());
        db().exec(QStringLiteral("update clients set ime2='Шиење Струга'"));
        db().exec(QStringLiteral("replace into dok (dok, dok_opis, vid, red, mat, dol, pob) values"
                                 " ('trbp', 'Требовање', 2, 20, 1, 0, 1)"));
        db().exec(data::Sql("insert into es_trosvid (knig, vid_tros, opis_tros, red, col) values"
                            " (?, 'PR', 'Превоз', 1, 16), (?, 'CA', 'Царина', 2, 0), (?, 'PA', 'Пакување', 3, 17)",
                            {Knig, Knig, Knig}));
        db().exec(data::Sql("insert into rn_nalog (knig, client, godina, orderno, orderno2, plankol, skroeno)"
                            " values (?, ?, ?, 'N-1', 'RN1', 500, 0)",
                            {Knig, Client, Godina}));
        for (auto [item, osnoven, usluga] :
             std::initializer_list<std::tuple<const char*, int, int>>{{"MAT", 1, 0}, {"KON", 0, 0}, {"USL", 0, 1}, {"P1", 0, 0}})
            db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, osnoven, usluga)"
                                " values (?,1,?,?,?,?,?)",
                                {Knig, QLatin1String(item), session().citemno(QLatin1String(item)), QLatin1String(item),
                                 osnoven, usluga}));
        // The materials issued to the work order, and a service received for it.
        document(M1, QStringLiteral("trbp"), 1, QDate(2025, 3, 1), {});
        db().exec(data::Sql("update dok1 set orderno='RN1' where dok='trbp'"));
        const QString trbp = goods::dokbroj1(kcg(), M1, QStringLiteral("trbp"), 1);
        storedLine(trbp, QStringLiteral("MAT"), {{"pobaruva_m1", "2460"}});
        storedLine(trbp, QStringLiteral("KON"), {{"pobaruva_m1", "200"}});
        // Two documents: 250 pieces of RN1 in euro with costs, and one in
        // dollars without a work order.
        document(M1, QStringLiteral("isk"), 1, QDate(2025, 3, 14), {});
        document(M1, QStringLiteral("isk"), 2, QDate(2025, 3, 15), {});
        db().exec(data::Sql("update dok1 set svaluta='EUR', iznosdev=1000, faktura='00001', cfirma=? where dok='isk' and broj=1",
                            {session().cfirma(56)}));
        db().exec(QStringLiteral("update dok1 set svaluta='USD', iznosdev=1000, faktura='00002' where dok='isk' and broj=2"));
        first = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 1);
        storedLine(first, QStringLiteral("P1"), {{"fa", "RN1"}, {"kol0", "250"}});
        // The second names a work order that does not exist.
        storedLine(goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 2), QStringLiteral("P1"), {{"fa", "RN9"}, {"kol0", "0"}});
        db().exec(data::Sql("insert into dok_tros (dokbroj1, vid_tros, iznos) values (?, 'PR', 1000), (?, 'CA', 400)",
                            {first, first}));
        db().exec(QStringLiteral("insert into knbm1 (oznaka, datum, sreden) values"
                                 " ('USD', '2025-03-15', 55), ('EUR', '2025-03-15', 61.5)"));
        openKind(QStringLiteral("isk"));
        tab->CheckBox1->setChecked(true);
        costs = new OutgoingCosts(*vi, *tab, sales, goods);
    }
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.xls"), QString());
        OutgoingTabTest::TearDown();
    }

    QTemporaryDir xls;
    QString first;
    OutgoingCosts* costs = nullptr;
};

TEST_F(RecoTest, RefreshAddsTheMissingKindsWithAColumn)
{
    EXPECT_TRUE(tab->PageControl1->isTabVisible(goods::outgoingpage::Costs));
    EXPECT_EQ(tab->PageControl1->tabText(goods::outgoingpage::Costs), QStringLiteral("Трошкови"));
    EXPECT_EQ(costs->DBGrid129->parentWidget(), tab->subTabs[goods::outgoingpage::Costs]);
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    goods.Qizlez1_tros.close();
    goods.Qizlez1_tros.open();
    EXPECT_EQ(goods.Qizlez1_tros.recordCount(), 2);
    costs->Button223Click();
    // PA added at 0; CA (no column) neither listed nor added; PR kept.
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok_tros where dokbroj1=?", {first})).toInt(), 3);
    EXPECT_EQ(db().scalar(data::Sql("select iznos from dok_tros where dokbroj1=? and vid_tros='PA'", {first})).toInt(), 0);
    ASSERT_TRUE(goods.Qizlez1_tros.locate(QStringLiteral("vid_tros"), QStringLiteral("PR")));
    EXPECT_EQ(goods.Qizlez1_tros.fieldByName(QStringLiteral("opis_tros"))->asString(), QStringLiteral("Превоз"));
    EXPECT_EQ(goods.Qizlez1_tros.fieldByName(QStringLiteral("col"))->asInteger(), 16);
    costs->Button223Click();
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok_tros where dokbroj1=?", {first})).toInt(), 3);

    // A document closed for changes takes no rows.
    db().exec(data::Sql("delete from dok_tros where dokbroj1=? and vid_tros='PA'", {first}));
    tab->CheckBox1->setChecked(false);
    goods.Qizlez1_tros.close();
    goods.Qizlez1_tros.open();
    EXPECT_EQ(sales.refreshCosts(), -1);
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from dok_tros where dokbroj1=?", {first})).toInt(), 2);
}

TEST_F(RecoTest, WorkOrderCheckNamesEachLineWithoutOne)
{
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 1));
    costs->Label375Click();
    EXPECT_TRUE(dialogs().messages().isEmpty());
    ASSERT_TRUE(goods.QList_iz.locate(QStringLiteral("broj"), 2));
    costs->Label375Click();
    EXPECT_EQ(dialogs().messages(), (QStringList{QStringLiteral("Не постои налог RN9")}));
}

TEST_F(RecoTest, WorkbookOfTheListedDocuments)
{
    // Without the template nothing is written.
    costs->Label374Click();
    ASSERT_EQ(dialogs().messages().size(), 1);
    EXPECT_EQ(dialogs().messages().first(), QStringLiteral("Ne postoi fajl ") + OutgoingCosts::recoTemplate());
    EXPECT_TRUE(uiScope->desktop().opened.isEmpty());

    recoModel(xls.path());
    costs->Label374Click();
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const QString out = uiScope->desktop().opened.first().toLocalFile();
    EXPECT_TRUE(out.endsWith(QStringLiteral("/Reco report.xlsx")));
    const office::SheetReader r = office::SheetReader::open(out);
    EXPECT_EQ(r.text(1, 3), QStringLiteral("Шиење Струга"));
    // The euro document: 250 of the 500 planned pieces take half the
    // materials and half the costs.
    EXPECT_EQ(r.number(4, 7), 250.0);
    EXPECT_EQ(r.text(4, 6), QStringLiteral("Купувач"));
    EXPECT_EQ(r.number(4, 11), 1000.0);
    EXPECT_EQ(r.number(4, 13), 20.0);
    EXPECT_EQ(r.number(4, 14), 1.63);
    EXPECT_EQ(r.number(4, 16), 500.0);
    EXPECT_TRUE(r.isEmpty(4, 17));
    // The dollar document at 55 against 61.50 the euro; its line's work
    // order does not exist: no pieces, no materials.
    EXPECT_EQ(r.text(5, 9), QStringLiteral("USD"));
    EXPECT_NEAR(r.number(5, 11), 894.3089, 1e-9);
    EXPECT_EQ(r.number(5, 7), 0.0);
    EXPECT_EQ(r.number(5, 13), 0.0);
    EXPECT_TRUE(sheetXml(out).contains(QStringLiteral("<f>sum(W4:W5)</f>")));
}

} // namespace
} // namespace kovra::sales::testing
