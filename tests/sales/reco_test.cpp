// The costs of an outgoing document and the RECO workbook: the figures of a
// row as a table, the workbook written from a template and read back, the
// cost list refreshed from the cost kinds, the work-order check, and the
// window's commands on a fixture of work orders, materials and costs.

#include "core/errors.h"
#include "core/settings.h"
#include "office/sheet_reader.h"
#include "office/workbook.h"
#include "office/workbook_template.h"
#include "office/xlsx_parts.h"
#include "office/zip_archive.h"
#include "outgoing_fixture.h"
#include "sales/f_vi_outgoing_costs.h"
#include "sales/reco.h"
#include "support/written_workbook.h"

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

// The template: titles in row 3, in bold. A bureau's own (`formatted`) also
// gives the amount columns two decimals, the date column a date format and
// widths, merges its title, names the cost columns and keeps notes on a
// second sheet.
QString recoModel(const QString& dir, bool formatted = false)
{
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    s.cell(1, 1).setValue(QStringLiteral("RECO")).setBold();
    const char* titles[] = {"Year", "Month", "Order", "Country", "Invoice", "Principal", "Pieces", "", "Curr.",
                            "Amount", "EUR", "Date", "Main", "Other", "Services"};
    for (int c = 0; c < int(std::size(titles)); ++c)
        s.cell(3, c + 1).setValue(QString::fromLatin1(titles[c])).setBold();
    s.cell(3, 23).setValue(QStringLiteral("W")).setBold();
    if (formatted) {
        s.merge(1, 1, 1, 2);
        for (int c : {10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
            s.columnStyle(c).numberFormat = QStringLiteral("#,##0.00");
            s.setColumnWidth(c, 12);
        }
        s.columnStyle(12).numberFormat = QStringLiteral("dd.mm.yyyy");
        s.setColumnWidth(6, 30);
        const char* costs[] = {"Transport", "Packing", "Forwarding", "Insurance", "Bank", "Customs", "Other costs"};
        for (int c = 0; c < int(std::size(costs)); ++c)
            s.cell(3, c + 16).setValue(QString::fromLatin1(costs[c])).setBold();
        wb.addSheet(QStringLiteral("Notes")).cell(1, 1) = QStringLiteral("Rates: the bureau's fixed rate");
    }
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

// A bureau's month: four documents of the list in euro, dollars and pounds;
// two work orders, one cut and one only planned, their materials issued in
// this year and the last and a service received; cost kinds of several
// columns and one without. The workbook is read back as a spreadsheet
// program opens it: the "W" formulas and the total row work out over the
// written cells.
TEST_F(RecoTest, BureausMonthOpensWithItsFormulasWorking)
{
    db().exec(data::Sql("insert into es_trosvid (knig, vid_tros, opis_tros, red, col) values (?, 'SP', 'Шпедиција', 4, 18)",
                        {Knig}));
    db().exec(data::Sql("insert into rn_nalog (knig, client, godina, norderno, orderno, orderno2, plankol, skroeno)"
                        " values (?, ?, ?, 2, 'N-2', 'RN2', 500, 400)",
                        {Knig, Client, Godina}));
    // RN2's main material issued last December, its sewing bought in as a service.
    const QString lastYear = session().kcgOf(Godina - 1);
    document(M1, QStringLiteral("trbp"), 2, QDate(2024, 12, 20), {}, {}, lastYear);
    const QString trbp2 = goods::dokbroj1(lastYear, M1, QStringLiteral("trbp"), 2);
    db().exec(data::Sql("update dok1 set orderno='RN2' where dokbroj1=?", {trbp2}));
    storedLine(trbp2, QStringLiteral("MAT"), {{"pobaruva_m1", "1230"}});
    document(M1, QStringLiteral("prd"), 1, QDate(2025, 3, 2), {});
    storedLine(goods::dokbroj1(kcg(), M1, QStringLiteral("prd"), 1), QStringLiteral("USL"),
               {{"fa", "RN2"}, {"dolguva_m1", "615"}});
    // The pounds: 200 pieces of RN2 over two lines and 50 of RN1.
    document(M1, QStringLiteral("isk"), 3, QDate(2025, 3, 20), {});
    document(M1, QStringLiteral("isk"), 4, QDate(2025, 3, 28), {});
    db().exec(data::Sql("update dok1 set svaluta='GBP', iznosdev=2000, faktura='00003', datafak='PO-81', cfirma=?"
                        " where dok='isk' and broj=3",
                        {session().cfirma(56)}));
    db().exec(QStringLiteral("update dok1 set svaluta='EUR', iznosdev=750, faktura='00004' where dok='isk' and broj=4"));
    const QString third = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 3);
    const QString fourth = goods::dokbroj1(kcg(), M1, QStringLiteral("isk"), 4);
    for (auto [fa, kol0] : std::initializer_list<std::pair<const char*, const char*>>{{"RN2", "120"}, {"RN2", "80"}, {"RN1", "50"}})
        storedLine(third, QStringLiteral("P1"), {{"fa", fa}, {"kol0", kol0}});
    storedLine(fourth, QStringLiteral("P1"), {{"kol0", "10"}});   // no work order
    db().exec(data::Sql("insert into dok_tros (dokbroj1, vid_tros, iznos) values"
                        " (?, 'PR', 800), (?, 'PA', 300), (?, 'SP', 1230), (?, 'CA', 500), (?, 'PR', 200), (?, 'SP', 100)",
                        {third, third, third, third, fourth, fourth}));
    db().exec(QStringLiteral("insert into knbm1 (oznaka, datum, sreden) values ('GBP', '2025-03-20', 73.8), ('EUR', '2025-03-20', 61.5)"));
    recoModel(xls.path(), true);
    costs->Label374Click();
    ASSERT_EQ(uiScope->desktop().opened.size(), 1);
    const test::WrittenSheet sheet =
        test::WrittenSheet::open(uiScope->desktop().opened.first().toLocalFile(), QStringLiteral("Sheet1"));
    const office::SheetReader& r = sheet.values();

    // The template stays as the bureau keeps it.
    EXPECT_EQ(r.text(1, 1), QStringLiteral("RECO"));
    EXPECT_EQ(r.text(1, 3), QStringLiteral("Шиење Струга"));
    EXPECT_EQ(r.text(3, 16), QStringLiteral("Transport"));
    for (int col : {1, 6, 16, 23})
        EXPECT_TRUE(sheet.bold(3, col)) << col;

    // A row per document of the list, by number.
    struct Row {
        const char* faktura;
        const char* order;
        const char* partner;
        const char* currency;
        QDate date;
        double pieces, amount, eur;
        std::map<int, double> figures;   // M.. and the cost columns; the rest empty or 0
        double w;                        // K - (M..V)
    };
    const double usd = 1000 * 55 / 61.5;
    const Row rows[] = {
        // RN1 at 250 of 500 planned: half of 2,460 + 200 materials, half of the transport.
        {"00001", "", "Купувач", "EUR", QDate(2025, 3, 14), 250, 1000, 1000, {{13, 20}, {14, 1.63}, {15, 0}, {16, 500}}, 478.37},
        // RN9 does not exist: no pieces, no materials, no costs.
        {"00002", "", "", "USD", QDate(2025, 3, 15), 0, 1000, usd, {{13, 0}, {14, 0}, {15, 0}}, usd},
        // RN1 at 50/500 and RN2 at 200 of 400 cut: 246 + 615 main (last year's
        // issue), 20 other, 307.50 service; the costs at RN2's share, customs
        // (no column) left out; 2,000 pounds at 73.80 against 61.50.
        {"00003", "PO-81", "Купувач", "GBP", QDate(2025, 3, 20), 250, 2000, 2400,
         {{13, 14}, {14, 0.33}, {15, 5}, {16, 400}, {17, 150}, {18, 615}}, 2400 - 1184.33},
        // No work order: the costs whole.
        {"00004", "", "", "EUR", QDate(2025, 3, 28), 0, 750, 750, {{13, 0}, {14, 0}, {15, 0}, {16, 200}, {18, 100}}, 450},
    };
    int n = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.faktura);
        EXPECT_EQ(r.number(n, 1), 2025.0);
        EXPECT_EQ(r.number(n, 2), 3.0);
        EXPECT_EQ(r.text(n, 3), QString::fromLatin1(row.order));
        EXPECT_EQ(r.text(n, 4), QStringLiteral("Macedonia"));
        EXPECT_EQ(r.value(n, 5), QVariant(QString::fromLatin1(row.faktura)));
        EXPECT_EQ(r.text(n, 6), QString::fromUtf8(row.partner));
        EXPECT_EQ(r.number(n, 7), row.pieces);
        EXPECT_EQ(r.text(n, 9), QString::fromLatin1(row.currency));
        EXPECT_EQ(r.number(n, 10), row.amount);
        EXPECT_NEAR(r.number(n, 11), row.eur, 1e-4);
        EXPECT_EQ(r.value(n, 12), QVariant(row.date));   // a date in the template's date column
        for (int col = 13; col <= 22; ++col) {
            const auto it = row.figures.find(col);
            if (it != row.figures.end()) {
                EXPECT_NEAR(r.number(n, col), it->second, 1e-9) << col;
            } else {
                EXPECT_TRUE(r.isEmpty(n, col)) << col;
            }
        }
        const QString at = QString::number(n);
        EXPECT_EQ(sheet.formula(n, 23), QStringLiteral("K") + at + QStringLiteral("-sum(M") + at + QStringLiteral(":V") + at + QStringLiteral(")"));
        EXPECT_NEAR(sheet.computed(n, 23), row.w, 1e-4);
        for (int col = 1; col <= 23; ++col)
            EXPECT_FALSE(sheet.bold(n, col)) << col;
        ++n;
    }

    // The total row right below the last document sums rows 4 to 7 of G, K
    // and M to W, every cell of it in bold; the rest of it holds no formula.
    const int total = 8;
    const QString summed = QStringLiteral("GKMNOPQRSTUVW");
    for (int col = 1; col <= 23; ++col) {
        const QString name = office::xlsx::columnName(col);
        EXPECT_TRUE(sheet.bold(total, col)) << qPrintable(name);
        EXPECT_EQ(sheet.formula(total, col),
                  summed.contains(name) ? QString(QStringLiteral("sum(") + name + QStringLiteral("4:") + name + QStringLiteral("7)"))
                                        : QString())
            << qPrintable(name);
    }
    EXPECT_EQ(sheet.computed(total, 7), 500.0);
    EXPECT_NEAR(sheet.computed(total, 11), 1000 + usd + 2400 + 750, 1e-4);
    EXPECT_NEAR(sheet.computed(total, 13), 34, 1e-9);
    EXPECT_NEAR(sheet.computed(total, 14), 1.96, 1e-9);
    EXPECT_NEAR(sheet.computed(total, 16), 1100, 1e-9);
    EXPECT_NEAR(sheet.computed(total, 18), 715, 1e-9);
    EXPECT_NEAR(sheet.computed(total, 23), 478.37 + usd + 1215.67 + 450, 1e-4);
    // The total's W is the total amount less the total materials and costs.
    double spent = 0;
    for (int col = 13; col <= 22; ++col)
        spent += sheet.computed(total, col);
    EXPECT_NEAR(sheet.computed(total, 23), sheet.computed(total, 11) - spent, 1e-6);
    EXPECT_TRUE(r.isEmpty(total + 1, 1));
    EXPECT_TRUE(sheet.formula(total + 1, 23).isEmpty());

    // The bureau's notes stay on their sheet.
    office::SheetReader notes = office::SheetReader::open(uiScope->desktop().opened.first().toLocalFile());
    notes.selectSheet(QStringLiteral("Notes"));
    EXPECT_EQ(notes.text(1, 1), QStringLiteral("Rates: the bureau's fixed rate"));
}

} // namespace
} // namespace kovra::sales::testing
