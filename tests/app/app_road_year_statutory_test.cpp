// The year-end road of the statutory reports, on the installation a first
// start makes: a small trading firm's year 2026, its first quarter's trade
// as documents posted by their kinds (the goods bought at 18 % and 5 % as
// receipts, the sales at both rates as an invoice, a shop's receipt and one
// sales day on the register), the buyer's and the supplier's payments as a
// bank statement imported and posted, the rest in the ledger (the founders'
// capital, a computer, a credit note, the second half's goods and
// invoices, rent, pay, depreciation), then
// - the VAT return of the first quarter in "УЈП образци": its positions by
//   the installed formulas, the check, the closing entry posted and its XML
//   file read back; the second quarter's return and the year's returns in a
//   workbook;
// - the annual accounts in "XML фајлови": the first calculation, the final
//   calculation and the verification over the year, and the registry's XML
//   file read back;
// - the profit-tax advances of 2027 from the year's tax, March's advance
//   posted.
// Every figure is checked against the calculation written beside it.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/f_kupdob.h"
#include "core/settings.h"
#include "data/fields.h"
#include "goods/f_vi.h"
#include "goods/posting/posting.h"
#include "goods/stock.h"
#include "ledger/journal/posting.h"
#include "money/statement_posting.h"
#include "retail/dm1_retail.h"
#include "shell/glaven0.h"
#include "statutory/annual.h"
#include "statutory/f_obrazci.h"
#include "statutory/f_xml.h"
#include "statutory/registryxml.h"
#include "support/program_run.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"
#include "support/written_workbook.h"
#include "road_start.h"
#include "road_support.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kovra;

namespace {

using namespace test::road;

constexpr int Year = 2026;

struct Line {
    const char* konto;
    int firma;
    const char* dolguva;
    const char* pobaruva;
};
struct Voucher {
    int number;
    int month, day;
    const char* opis;
    QList<Line> lines;
};

// The firm's vouchers of the year by number; the documents of the first
// quarter post into 3 to 6 and 18, the bank statement of September into 13.
const Voucher YearVouchers[] = {
    {1, 1, 2, "Основачки влог", {{"1000", 0, "200000", "0"}, {"9000", 0, "0", "200000"}}},
    // A computer at 60,000 + 18 % from the supplier.
    {2, 1, 15, "Фактура ВФ-11", {{"0120", 0, "60000", "0"}, {"1300", 0, "10800", "0"}, {"2200", 55, "0", "70800"}}},
    // The credit note to the invoice: 10,000 + 18 % taken back, in red.
    {7, 3, 25, "Книжно одобрение 1", {{"1200", 56, "-11800", "0"}, {"7420", 0, "0", "-10000"}, {"2300", 0, "0", "-1800"}}},
    // The second quarter: goods at 18 % at a higher price, an invoice.
    {8, 4, 5, "Фактура ВФ-14", {{"6600", 0, "80000", "0"}, {"1300", 0, "14400", "0"}, {"2200", 55, "0", "94400"}}},
    {9, 4, 15, "Фактура 3", {{"1200", 56, "236000", "0"}, {"7420", 0, "0", "200000"}, {"2300", 0, "0", "36000"},
                             {"7010", 0, "90000", "0"}, {"6600", 0, "0", "90000"}}},
    {10, 6, 30, "Закупнина", {{"4400", 0, "30000", "0"}, {"1000", 0, "0", "30000"}}},
    // The year's pay: gross 120,000, nets 84,000, tax and contributions 36,000; paid.
    {11, 7, 31, "Плати", {{"4200", 0, "120000", "0"}, {"2400", 0, "0", "84000"}, {"2341", 0, "0", "36000"}}},
    {12, 8, 5, "Исплата плати", {{"2400", 0, "84000", "0"}, {"2341", 0, "36000", "0"}, {"1000", 0, "0", "120000"}}},
    {14, 10, 12, "Фактура 4", {{"1200", 56, "105000", "0"}, {"7420", 0, "0", "100000"}, {"2301", 0, "0", "5000"},
                               {"7010", 0, "20000", "0"}, {"6600", 0, "0", "20000"}}},
    // The computer written off at 20 % a year.
    {15, 12, 31, "Амортизација", {{"4311", 0, "12000", "0"}, {"0192", 0, "0", "12000"}}},
    // The profit tax: 10 % of the profit before tax 123,000 (below).
    {16, 12, 31, "Данок на добивка", {{"8100", 0, "12300", "0"}, {"2320", 0, "0", "12300"}}},
};

// The registry's definitions of form set 450 the road files (balance sheet
// 36, income statement 37): the level-1 positions read account groups, the
// totals add positions.
struct Position {
    const char* vid;
    int aop;
    int nivo;
    const char* opis;
    const char* formula;
};
const Position Set450[] = {
    {"36", 2, 1, "Нетековни средства", "01"},
    {"36", 36, 1, "Залихи", "66"},
    {"36", 45, 1, "Краткорочни побарувања", "12+13"},
    {"36", 62, 1, "Парични средства", "10"},
    {"36", 63, 2, "Вкупна актива", "002+036+045+062"},
    {"36", 65, 1, "Капитал", "90p-90d"},
    {"36", 76, 1, "Добивка за финансиската година", "74p-74d-70-42-43-44-81"},
    {"36", 85, 1, "Краткорочни обврски", "22p-22d+23p-23d+24p-24d"},
    {"36", 111, 2, "Вкупна пасива", "065+076+085"},
    {"37", 201, 1, "Приходи од работењето", "74p-74d"},
    {"37", 207, 1, "Расходи од работењето", "70+42+43+44"},
    {"37", 250, 2, "Добивка пред оданочување", "201-207"},
    {"37", 252, 1, "Данок на добивка", "81"},
    {"37", 255, 3, "Нето добивка", "250-252"},
};

class RoadYearStatutoryTest : public test::road::RoadStartTest {
protected:
    int number(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(data::Sql(sql, values)).toInt();
    }

    // A first start; the client files form set 450 and names its tax
    // number, registration number and signatories.
    void SetUp() override
    {
        RoadStartTest::SetUp();
        firstStart(Year, [this] {
            conn().exec(QStringLiteral(
                "update clients set cl_ime='Трговец ДООЕЛ', cl_adresa='Партизанска 5', cl_mesto='Битола',"
                " cl_tel1='047 111 222', email='trgovec@primer.mk', cl_edb='МК4002026512345', cl_mb='7654321',"
                " obrazec='450', kontakt='Марија Николовска', embg1='0101980455011', upravitel='Петар Петровски',"
                " embg2='0202975450022' where client=1"));
        });
        if (HasFatalFailure())
            return;
        test::Scenario(conn(), s)
            .partner(55, QStringLiteral("Добавувач"), {{"fir_smetka1", SupplierAccount}})
            .partner(56, QStringLiteral("Купувач"), {{"fir_smetka1", BuyerAccount}});
        core::Settings::instance().setValue(QStringLiteral("folders.statutory"), files.filePath(QStringLiteral("Zavrsni")));
        core::Settings::instance().setValue(QStringLiteral("folders.vat_returns"), files.filePath(QStringLiteral("UJP")));
    }
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.statutory"), QString());
        core::Settings::instance().setValue(QStringLiteral("folders.vat_returns"), QString());
        RoadStartTest::TearDown();
    }

    QString voucherNumber(int n) const { return sub + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')); }

    // The year's vouchers through the posting service, each under its own key.
    void postYear()
    {
        ledger::PostingService service(conn(), ledger::PostingScope::fromSession(s));
        for (const Voucher& v : YearVouchers) {
            ledger::PostingService::Options at;
            at.voucherDate = QDate(Year, v.month, v.day);
            ledger::Preview preview;
            for (const Line& l : v.lines) {
                ledger::PreviewLine p;
                p.konto = QLatin1String(l.konto);
                p.firma = l.firma;
                p.data = *at.voucherDate;
                p.opis = QString::fromUtf8(v.opis);
                p.dolguva = cur(l.dolguva);
                p.pobaruva = cur(l.pobaruva);
                p.dokbroj1 = QStringLiteral("road-%1").arg(v.number);
                preview.push_back(p);
            }
            service.postIntoVoucher(voucherNumber(v.number), preview, at);
        }
    }

    // The registry's lists of the year as the office loads them: the
    // definitions and the verification rules of form set 450.
    static void registryLists()
    {
        for (const Position& p : Set450)
            test::db().exec(data::Sql("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop, nnula, isp)"
                                      " values (450, ?, ?, ?, ?, ?, ?, ?, 0, '')",
                                      {Year, QLatin1String(p.vid), p.aop, p.nivo, QString::fromUtf8(p.opis),
                                       QLatin1String(p.formula), QStringLiteral("%1").arg(p.aop, 3, 10, QLatin1Char('0'))}));
        test::db().exec(data::Sql(
            "insert into xml_test (godina, obrazec, pravilo, opis, uslov1, togas) values"
            " (?, 450, 1001, 'Вкупна актива = вкупна пасива', '063 = 111', ''),"
            " (?, 450, 1002, 'Добивка = приходи - расходи', '250=201-207', ''),"
            " (?, 450, 1003, 'Со добивка има и данок', '250>0', '252>0')",
            {Year, Year, Year}));
    }

    // The overviews window "Дополнителни прегледи" as the menu opens it.
    static books::Tf_kupdob& overviews()
    {
        test::ProgramRun::menuItem("Dopolnitelnipregledi1")->trigger();
        EXPECT_TRUE(books::f_kupdob->isVisible());
        return *books::f_kupdob;
    }
    // A click on the tab of `page` in the overviews window.
    static void openTab(books::Tf_kupdob& w, QWidget* page)
    {
        QTabBar* bar = w.PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(w.PageControl1->indexOf(page)).center());
        test::processEvents();
        ASSERT_EQ(w.PageControl1->currentWidget(), page);
    }
    // A box of a window: everything in it replaced by `text`, then left.
    static void fill(QWidget* box, const QString& text)
    {
        test::focus(box);
        test::pressKey(box, Qt::Key_A, Qt::ControlModifier);
        test::typeInto(box, text);
        test::leave(box);
    }
    // A file's bytes as written.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
        return f.readAll();
    }
    // Whether a file opens with the declaration of version 1.0 in UTF-8
    // (the encoding's name in either case).
    static bool utf8Declaration(const QByteArray& xml)
    {
        return xml.left(xml.indexOf('\n')).trimmed().toLower() == "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    }
    // The element names of the children of `e`, in order.
    static QStringList childNames(const QDomElement& e)
    {
        QStringList names;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            names << c.tagName();
        return names;
    }
    // "name=value" of each attribute of the first element of the file's
    // text that begins with `elementStart`.
    static QStringList attributesOf(const QByteArray& xml, const QString& elementStart)
    {
        const QString text = QString::fromUtf8(xml);
        const qsizetype at = text.indexOf(elementStart);
        if (at < 0)
            return {};
        const QString tag = text.mid(at, text.indexOf(u'>', at) - at);
        QStringList out;
        static const QRegularExpression attribute(QStringLiteral("([\\w:]+)=\"([^\"]*)\""));
        for (auto it = attribute.globalMatch(tag); it.hasNext();) {
            const auto m = it.next();
            out << m.captured(1) + u'=' + m.captured(2);
        }
        return out;
    }

    QTemporaryDir files;
};

TEST_F(RoadYearStatutoryTest, VatReturnAnnualAccountsAndProfitTaxAdvancesOfAYear)
{
    postYear();

    // ==== The first quarter's trade as documents. The warehouse M1 with
    // receipts and dispatch notes posting by the installed kinds PRD and
    // ISK, the shop P1 of price group 1 whose receipts post at selling
    // prices (PRDP) and whose sales days post by DP; flour at 18 % (tariff
    // 1), sugar at 5 % (tariff 2).
    test::Scenario(conn(), s)
        .warehouse(QStringLiteral("M1"), {QStringLiteral("prd"), QStringLiteral("isk")})
        .warehouse(QStringLiteral("P1"), {QStringLiteral("prd"), QStringLiteral("DP")})
        .item(QStringLiteral("A1"), QStringLiteral("Брашно"), 1)
        .item(QStringLiteral("A2"), QStringLiteral("Шеќер"), 2);
    conn().exec(QStringLiteral("update mag set cgrupa=1 where mag='P1'"));
    conn().exec(QStringLiteral("update mag_dok set vidkn=if(mag='P1' and dok='prd', 'PRDP', upper(dok))"));
    goods::Dm1Goods& goods = app::DM1->goods;
    goods.vlezSwitches = {true, true};
    goods.izlezSwitches = {true, true};
    ledger::PostingService service(conn(), ledger::PostingScope::fromSession(s));

    // The goods of February typed on the incoming tab: 1,000 × A1 at 100.00
    // on the supplier's invoice ВФ-12, 800 × A2 at 50.00 on ВФ-13.
    const QString flour = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 2, 10),
                                       {55, QStringLiteral("ВФ-12")}, {{"A1", "1000", "100"}});
    expectFigures(conn(), flour, {{"osn1", "100000"},         // 1,000 × 100.00
                                  {"ddv1", "18000"},          // 18 % of 100,000
                                  {"dolguva_m1", "100000"},   // into stock at purchase price
                                  {"pobaruva_f", "118000"}}); // owed to the supplier
    goods::postDocument(service, flour, voucherNumber(3), {});
    const QString sugar = enterReceipt(QStringLiteral("M1"), QStringLiteral("prd"), QDate(Year, 2, 20),
                                       {55, QStringLiteral("ВФ-13")}, {{"A2", "800", "50"}});
    expectFigures(conn(), sugar, {{"osn2", "40000"},          // 800 × 50.00
                                  {"ddv2", "2000"},           // 5 % of 40,000
                                  {"dolguva_m1", "40000"},
                                  {"pobaruva_f", "42000"}});
    goods::postDocument(service, sugar, voucherNumber(4), {});
    // The receipt's kind: stock (A), input VAT 18 % (B) or 5 % (C), the
    // supplier (E).
    EXPECT_EQ(voucherLines(conn(), voucherNumber(3)),
              (QStringList{"6600 0 100000.00 0.00", "1300 0 18000.00 0.00", "2200 55 0.00 118000.00"}));
    EXPECT_EQ(voucherLines(conn(), voucherNumber(4)),
              (QStringList{"6600 0 40000.00 0.00", "1301 0 2000.00 0.00", "2200 55 0.00 42000.00"}));

    // The sales of March on the outgoing tab: one invoice to the buyer,
    // 750 × A1 at 200.00 and 600 × A2 at 100.00 without VAT; the
    // selling-price column takes the price with VAT: 200.00 × 1.18 = 236.00
    // and 100.00 × 1.05 = 105.00.
    const QString invoice = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 3, 10),
                                       {56, {}, {}, {}, true}, {{"A1", "750", "236"}, {"A2", "600", "105"}});
    // "Фактура": the kind's first invoice number.
    EXPECT_EQ(conn().scalar(data::Sql("select faktura from dok1 where dokbroj1=?", {invoice})).toString(),
              QStringLiteral("00001-26"));
    expectFigures(conn(), invoice, {{"osn1", "150000"},          // 750 × 200.00
                                    {"ddv1", "27000"},           // 18 % of 150,000
                                    {"osn2", "60000"},           // 600 × 100.00
                                    {"ddv2", "3000"},            // 5 % of 60,000
                                    {"dolguva_f", "240000"},     // the buyer owes 150,000 + 27,000 + 60,000 + 3,000
                                    {"pobaruva_m1", "105000"}}); // out of stock at purchase price: 750 × 100 + 600 × 50
    goods::postDocument(service, invoice, voucherNumber(5), {});
    // The dispatch note's kind: the buyer, revenue, output VAT 18 % and 5 %,
    // the cost of goods sold out of stock.
    EXPECT_EQ(voucherLines(conn(), voucherNumber(5)),
              (QStringList{"1200 56 240000.00 0.00", "7420 0 0.00 210000.00", "2300 0 0.00 27000.00",
                           "2301 0 0.00 3000.00", "7010 0 105000.00 0.00", "6600 0 0.00 105000.00"}));

    // The shop's receipt: 50 × A1 at 80.00 on the supplier's invoice ВФ-20,
    // to be sold at 118.00 with VAT.
    const QString shopReceipt = enterReceipt(QStringLiteral("P1"), QStringLiteral("prd"), QDate(Year, 3, 3),
                                             {55, QStringLiteral("ВФ-20")}, {{"A1", "50", "80", "118"}});
    expectFigures(conn(), shopReceipt, {{"osn1", "4000"},         // 50 × 80.00
                                        {"ddv1", "720"},          // 18 % of 4,000
                                        {"pobaruva_f", "4720"},   // owed to the supplier: 4,000 + 720
                                        {"dolguva_m1", "5900"},   // into the shop at selling price: 50 × 118.00
                                        {"ddv01", "900"},         // the VAT in the selling value: 5,900 × 18 / 118
                                        {"v6690", "1000"}});      // the margin: 5,900 − 4,000 − 900
    goods::postDocument(service, shopReceipt, voucherNumber(6), {});
    // Stock at selling price (A), input VAT (B), the supplier (E), the
    // margin (F) and the VAT in the price (G).
    EXPECT_EQ(voucherLines(conn(), voucherNumber(6)),
              (QStringList{"6610 0 5900.00 0.00", "1300 0 720.00 0.00", "2200 55 0.00 4720.00", "6690 0 0.00 1000.00",
                           "6691 0 0.00 900.00"}));

    // The shop's sales day of 25 March: one bill of 20 × A1 at 118.00 sent
    // to the simulated register over its line.
    const ShopBill bill = sellOnRegister(QStringLiteral("P1"), QStringLiteral("25-03-26"), "A1", "118", "20");
    const retail::Dm1Retail::DayOpening& day = bill.day;
    ASSERT_EQ(bill.receipts.size(), 1u);
    EXPECT_EQ(bill.receipts[0].lines.qty[0], cur("20"));
    EXPECT_EQ(bill.receipts[0].lines.price[0], cur("118"));
    // The day's totals from its bill, and its posting.
    goods.retailDayTotals(day.dokbroj1);
    expectFigures(conn(), day.dokbroj1, {{"ddv1", "360"},            // 2,360 − 2,360 / 1.18
                                         {"dolguva_f", "2360"},      // the till takes 20 × 118.00
                                         {"pobaruva_m1", "2360"}});  // out of the shop at selling price
    goods::postDocument(service, day.dokbroj1, voucherNumber(18), {});
    // The sales day's kind: the till, revenue (2,360 − 360), output VAT,
    // the VAT in the price released, the cost at selling value less VAT,
    // the shop's stock. The price difference of the goods sold stays on
    // 6690 (the month's end moves it, which this road does not): the day
    // neither gains nor loses (revenue 2,000, cost 2,000), and group 66
    // holds the shop at 3,540 − 1,000 − 540 = 2,000.
    EXPECT_EQ(voucherLines(conn(), voucherNumber(18)),
              (QStringList{"1020 0 2360.00 0.00", "7425 0 0.00 2000.00", "2300 0 0.00 360.00", "6691 0 360.00 0.00",
                           "7010 0 2000.00 0.00", "6610 0 0.00 2360.00"}));
    // The stock the documents leave: receipts − issues.
    for (auto [mag, itemno, qty, value] : {std::tuple{"M1", "A1", "250", "25000"},   // 1,000 − 750; 250 × 100.00
                                           {"M1", "A2", "200", "10000"},              // 800 − 600; 200 × 50.00
                                           {"P1", "A1", "30", "3540"}}) {             // 50 − 20; 30 × 118.00
        const goods::StockFigure stock = goods::stockOf(conn(), s.kcg(), QLatin1String(mag), QLatin1String(itemno));
        EXPECT_EQ(stock.kolicina, cur(qty)) << mag << ' ' << itemno;
        EXPECT_EQ(stock.iznos, cur(value)) << mag << ' ' << itemno;
    }

    // The bank statement of 20 September from the bank's files: the buyer
    // pays 400,000, the firm pays the supplier 250,000; the lines find their
    // partners by the counter accounts.
    money::PostingChoices september;
    september.od = QDate(Year, 9, 1);
    september.doo = QDate(Year, 9, 30);
    postStatement(OwnAccount, QStringLiteral("2026-09-20"),
                  {{QStringLiteral("Купувач"), 0, 400000, BuyerAccount, QStringLiteral("Фактури")},
                   {QStringLiteral("Добавувач"), 250000, 0, SupplierAccount, QStringLiteral("Фактури ВФ")}},
                  voucherNumber(13), september);
    // The bank takes 400,000 and gives 250,000; the buyer's and the
    // supplier's lines carry the payments.
    EXPECT_EQ(voucherLines(conn(), voucherNumber(13)),
              (QStringList{"1000 0 400000.00 250000.00", "1200 56 0.00 400000.00", "2200 55 250000.00 0.00"}));

    // Every voucher balances, the year as a whole too: 11 vouchers of 33
    // lines, the receipts' 3 + 3 + 5, the invoice's 6, the day's 6 and the
    // statement's 3.
    EXPECT_EQ(number("select count(*) from gkniga2 where kcg=? and dolguva<>pobaruva", {s.kcg()}), 0);
    EXPECT_EQ(number("select count(*) from gkniga where kcg=? having sum(dolguva)=sum(pobaruva)", {s.kcg()}), 59);

    // ==== The VAT return of the first quarter, in "УЈП образци" opened from
    // the overviews window.
    books::Tf_kupdob& kupdob = overviews();
    openTab(kupdob, kupdob.TabSheet3);   // "  Образци"
    ASSERT_TRUE(kupdob.Button16->isVisible());   // " УЈП Образци ..."
    test::click(kupdob.Button16);
    statutory::Tf_obrazci& obrazci = *statutory::f_obrazci;
    ASSERT_TRUE(obrazci.isVisible());
    statutory::Dm5Statutory& dm5 = app::DM5->statutory;
    // The tenant's formula rows come from the installed ones.
    EXPECT_EQ(conn().scalar(data::Sql("select group_concat(concat(kod, '=', formula) order by kod separator ' ')"
                                      " from obrazcik1 where knig=? and obrazec='DDV-04' and formula<>''",
                                      {s.knig}))
                  .toString(),
              QStringLiteral("01=2300p/0.18 02=2300p 05=2301p/0.05 06=2301p 21=1300d/0.18+1301d/0.05 22=1300d+1301d"));

    // "Нова пријава": the first return of the year covers the quarter.
    test::click(obrazci.Button1);
    ASSERT_EQ(data::number(dm5.Qddv04A, "no"), 1);
    EXPECT_EQ(data::F(dm5.Qddv04A, "data1")->asDate(), QDate(Year, 1, 1));
    EXPECT_EQ(data::F(dm5.Qddv04A, "data2")->asDate(), QDate(Year, 3, 31));
    // "Рекалкулирај ги сите кодови" over January to March.
    emit obrazci.Image6->clicked();
    struct Box {
        const char* field;
        const char* shown;
    };
    for (const Box& b : {
             Box{"pole01", "142.000"},   // 2300 credits: the invoice 27,000 + the day 360 − 1,800 (the
                                         // credit note) = 25,560; / 0.18
             {"pole02", "25.560"},
             {"pole05", "60.000"},       // 2301 credits: the invoice's 3,000 / 0.05
             {"pole06", "3.000"},
             {"pole21", "204.000"},      // 1300 debits: the computer 10,800 + ВФ-12 18,000 + the shop's 720
                                         // = 29,520; / 0.18 = 164,000; + 1301 debits 2,000 / 0.05
             {"pole22", "31.520"},       // 29,520 + 2,000
             {"pole20", "28.560"},       // 25,560 + 3,000
             {"pole29", "31.520"},       // 22
             {"pole31", "-2.960"},       // 28,560 − 31,520: a claim
         })
        EXPECT_EQ(obrazci.boxes.value(QLatin1String(b.field))->text(), QLatin1String(b.shown)) << b.field;
    // The second quarter's invoice and goods are not in it; the check
    // marks nothing: 142,000 × 18 % = 25,560, 60,000 × 5 % = 3,000.
    for (const char* field : {"pole01", "pole02", "pole05", "pole06"})
        EXPECT_FALSE(obrazci.marked(QLatin1String(field))) << field;
    EXPECT_EQ(number("select pole31 from obrazcik0 where knig=? and client=? and godina=? and no=1", {s.knig, s.client, Year}),
              -2960);

    // The closing entry into voucher 0017: every VAT account the positions
    // read closed by its quarter's turnover, the claim on 1309.
    const QString vatVoucher = voucherNumber(17);
    fill(obrazci.DBEdit61, vatVoucher);
    ASSERT_EQ(data::text(dm5.Qddv04A, "nalog"), vatVoucher);
    test::click(obrazci.Button10);
    EXPECT_EQ(obrazci.Label132->text(), QStringLiteral("0"));
    ASSERT_TRUE(obrazci.Button12->isEnabled());
    test::click(obrazci.Button12);
    EXPECT_EQ(voucherLines(conn(), vatVoucher), (QStringList{"2300 0 25560.00 0.00",     // 02: 2300p
                                                             "2301 0 3000.00 0.00",      // 06: 2301p
                                                             "1300 0 0.00 29520.00",     // 22: 1300d
                                                             "1301 0 0.00 2000.00",      // 22: 1301d
                                                             "1309 0 2960.00 0.00"}));   // 31: −2,960, a claim

    // Every line dated the quarter's end, described by the quarter, under
    // the return's key, noting the position that closed it.
    EXPECT_EQ(conn().scalar(data::Sql("select group_concat(concat_ws(' ', data, opis, dokbroj1, zabeleska) order by red"
                                      " separator '|') from gkniga where kcg=? and nalog=?",
                                      {s.kcg(), vatVoucher}))
                  .toString()
                  .split(u'|'),
              (QStringList{"2026-03-31 ДДВ 01-03м/2026 " + s.kcg() + "#DDV-04 1 02",
                           "2026-03-31 ДДВ 01-03м/2026 " + s.kcg() + "#DDV-04 1 06",
                           "2026-03-31 ДДВ 01-03м/2026 " + s.kcg() + "#DDV-04 1 22",
                           "2026-03-31 ДДВ 01-03м/2026 " + s.kcg() + "#DDV-04 1 22",
                           "2026-03-31 ДДВ 01-03м/2026 " + s.kcg() + "#DDV-04 1 31"}));
    // The returns grid: the quarter, VAT due 28,560, deductible 31,520, the
    // claim and the voucher.
    EXPECT_EQ(test::gridRows(obrazci.DBGrid1),
              (QStringList{"1|01-01-26|31-03-26|28.560|31.520|-2.960|0|" + vatVoucher}));

    // The XML file ("Креирање на XML фајл"): UTF-8 with its declaration,
    // the elements in their order, whole denars, the signatories.
    emit obrazci.Image2->clicked();
    ASSERT_EQ(desktop().shown.size(), 1);
    const QString vatFile = desktop().shown.takeLast();
    EXPECT_EQ(QFileInfo(vatFile).fileName(), QStringLiteral("DDV-04 1 01-01-2026 31-03-2026.xml"));
    const QString clientFolder = QStringLiteral("/2026/%1 - TRGOVEC DOOEL/").arg(s.client);
    EXPECT_TRUE(vatFile.contains(clientFolder)) << qPrintable(vatFile);
    const QByteArray vatXml = bytesOf(vatFile);
    EXPECT_TRUE(utf8Declaration(vatXml)) << vatXml.left(60).constData();
    QStringDecoder strict(QStringConverter::Utf8);
    (void)strict.decode(vatXml);
    EXPECT_FALSE(strict.hasError());
    QDomDocument vat;
    ASSERT_TRUE(vat.setContent(vatXml));
    const QDomElement vatRoot = vat.documentElement();
    EXPECT_EQ(vatRoot.tagName(), QStringLiteral("ddv_04_2021"));
    EXPECT_TRUE(vatRoot.namespaceURI().isEmpty());
    QStringList expected{"danocen_mk", "edb", "datumpriem", "ujp_prijava_broj", "naziv", "telefon", "email", "datumod",
                         "datumdo", "rok_podnesuvanje", "ispravka", "broj_ispravka"};
    for (int i = 1; i <= 32; ++i)
        expected << QStringLiteral("input%1").arg(i, 2, 10, QLatin1Char('0'));
    expected << "vrakanje" << "otstapuvanje";
    for (int i = 1; i <= 6; ++i)
        expected << QStringLiteral("input%1").arg(i);
    // No invoice lists: their totals are 0.
    expected << "drugo_opis" << "drugo_iznos" << "vkupno_tabela" << "sostojba_na" << "vkupno_dinamicka" << "vkupno_neto"
             << "netoipdop" << "ddvipdop" << "sostavuvac_ime" << "sostavuvac_prezime" << "sostavuvac_edb"
             << "popolnuvac_svojstvo" << "odgovoren_ime" << "odgovoren_prezime" << "odgovoren_edb"
             << "odgovoren_svojstvo" << "pecat" << "zabeleska";
    EXPECT_EQ(childNames(vatRoot), expected);
    const auto vatText = [&vatRoot](const char* name) { return vatRoot.firstChildElement(QLatin1String(name)).text(); };
    struct Element {
        const char* name;
        const char* text;
    };
    for (const Element& e : {Element{"danocen_mk", "MK"},   // the tax number begins with the Cyrillic МК
                             {"edb", "4002026512345"},
                             {"naziv", "TRGOVEC DOOEL PARTIZANSKA 5 BITOLA"},
                             {"telefon", "047 111 222"},
                             {"email", "trgovec@primer.mk"},
                             {"datumod", "01/01/2026"},
                             {"datumdo", "31/03/2026"},
                             {"rok_podnesuvanje", "25/04/2026"},   // 31 March + 25 days: in April
                             {"ispravka", "false"},
                             {"input01", "142000"},
                             {"input02", "25560"},
                             {"input03", "0"},
                             {"input05", "60000"},
                             {"input06", "3000"},
                             {"input20", "28560"},
                             {"input21", "204000"},
                             {"input22", "31520"},
                             {"input29", "31520"},
                             {"input31", "-2960"},   // a claim, with its minus
                             {"vrakanje", "false"},
                             {"vkupno_tabela", "0"},
                             {"sostojba_na", ""},
                             {"vkupno_neto", "0"},
                             {"sostavuvac_ime", "Марија"},
                             {"sostavuvac_prezime", "Николовска"},
                             {"sostavuvac_edb", "0101980455011"},
                             {"popolnuvac_svojstvo", "сметководител"},
                             {"odgovoren_ime", "Петар"},
                             {"odgovoren_prezime", "Петровски"},
                             {"odgovoren_edb", "0202975450022"},
                             {"odgovoren_svojstvo", "управител"},
                             {"pecat", ""},
                             {"zabeleska", "!--nema--"}})
        EXPECT_EQ(vatText(e.name), QString::fromUtf8(e.text)) << e.name;
    EXPECT_FALSE(obrazci.Memo1->toPlainText().isEmpty());

    // The second quarter's return: only April's goods and invoice.
    test::click(obrazci.Button1);
    ASSERT_EQ(data::number(dm5.Qddv04A, "no"), 2);
    EXPECT_EQ(data::F(dm5.Qddv04A, "data1")->asDate(), QDate(Year, 4, 1));
    EXPECT_EQ(data::F(dm5.Qddv04A, "data2")->asDate(), QDate(Year, 6, 30));
    emit obrazci.Image6->clicked();
    for (const Box& b : {
             Box{"pole01", "200.000"},   // 2300 credits 36,000 / 0.18
             {"pole02", "36.000"},
             {"pole05", "0"},
             {"pole21", "80.000"},       // 1300 debits 14,400 / 0.18; nothing at 5 %
             {"pole22", "14.400"},
             {"pole31", "21.600"},       // 36,000 − 14,400: a debt
         })
        EXPECT_EQ(obrazci.boxes.value(QLatin1String(b.field))->text(), QLatin1String(b.shown)) << b.field;

    // "Export 2 Excel": the year's returns side by side, summed below.
    emit obrazci.Label134->clicked();
    ASSERT_FALSE(desktop().opened.isEmpty());
    const test::WrittenSheet book =
        test::WrittenSheet::open(desktop().opened.takeLast().toLocalFile(), QStringLiteral("Sheet1"));
    EXPECT_EQ(book.values().text(1, 1), QStringLiteral("Трговец ДООЕЛ"));
    EXPECT_EQ(book.computed(3, 1), Year);
    EXPECT_TRUE(book.bold(3, 2));
    EXPECT_EQ(book.values().text(3, 2), QStringLiteral("Поле (01)"));
    EXPECT_EQ(book.values().text(3, 33), QStringLiteral("Поле (32)"));
    EXPECT_EQ(book.values().text(4, 1), QStringLiteral("I - квартал"));
    EXPECT_EQ(book.values().text(5, 1), QStringLiteral("II - квартал"));
    EXPECT_EQ(book.values().text(6, 1), QStringLiteral("Вкупно:"));
    struct Column {
        int col;   // position + 1
        double q1, q2, total;
    };
    for (const Column& c : {Column{2, 142000, 200000, 342000},   // 01
                            {3, 25560, 36000, 61560},            // 02
                            {6, 60000, 0, 60000},                // 05
                            {22, 204000, 80000, 284000},         // 21
                            {23, 31520, 14400, 45920},           // 22
                            {32, -2960, 21600, 18640}}) {        // 31
        EXPECT_EQ(book.computed(4, c.col), c.q1) << c.col;
        EXPECT_EQ(book.computed(5, c.col), c.q2) << c.col;
        EXPECT_EQ(book.computed(6, c.col), c.total) << c.col;
    }
    EXPECT_EQ(book.formula(6, 2), QStringLiteral("sum(B4:B5)"));
    obrazci.close();

    // ==== The annual accounts in "XML фајлови" ("XML" of the overviews
    // window), over the whole year.
    registryLists();
    openTab(kupdob, kupdob.TabSheet2);   // "Завршна сметка"
    ASSERT_TRUE(kupdob.Button8->isVisible());   // "XML"
    test::click(kupdob.Button8);
    statutory::Tf_xml& xml = *statutory::f_xml;
    ASSERT_TRUE(xml.isVisible());
    statutory::Dm3Statutory& dm3 = app::DM3->statutory;
    // "Прв рефреш": a formula and a value row per position, the first
    // calculation from the year's balances.
    test::click(xml.Button1);
    ASSERT_TRUE(xml.PageControl1->isEnabled()) << qPrintable(dialogs().messages().join(u'\n'));
    EXPECT_EQ(number("select count(*) from xml02 where kcg=?", {s.kcg()}), 14);
    QStringList firstColumn;
    for (const QString& row : test::gridRows(xml.DBGrid1))
        firstColumn << row.section(u'|', 2, 2) + u' ' + row.section(u'|', 4, 4);
    EXPECT_EQ(firstColumn, (QStringList{
                               "002 48.000",    // 0120 60,000 − 0192 12,000
                               "036 7.000",     // 6600: 220,000 in − 215,000 out = 5,000; the shop: 6610
                                                // 5,900 − 2,360, 6690 −1,000, 6691 −900 + 360: 2,000
                               "045 186.560",   // 1200 240,000 + 236,000 + 105,000 − 11,800 − 400,000 = 169,200;
                                                // 1300 43,920 − 29,520; 1309 2,960
                               "062 202.360",   // 1000: 600,000 − 400,000; 1020: the day's 2,360
                               "063 443.920",   // total assets: 48,000 + 7,000 + 186,560 + 202,360
                               "065 200.000",   // 9000
                               "076 110.700",   // 502,000 − 217,000 − 120,000 − 12,000 − 30,000 − 12,300
                               "085 133.220",   // 2200 329,920 − 250,000 = 79,920; 2300 36,000; 2301 5,000;
                                                // 2320 12,300
                               "111 443.920",   // total liabilities: 200,000 + 110,700 + 133,220
                               "201 502.000",   // 7420: 210,000 − 10,000 + 200,000 + 100,000; 7425 2,000
                               "207 379.000",   // 7010 105,000 + 2,000 + 90,000 + 20,000; 4200 120,000;
                                                // 4311 12,000; 4400 30,000
                               "250 123.000",   // profit before tax: 502,000 − 379,000
                               "252 12.300",    // 8100
                               "255 110.700"})) // net: the year's profit in the balance sheet
        << qPrintable(test::gridRows(xml.DBGrid1).join(u'\n'));

    // The window's trial balance of the year beside it, by account group:
    // debit, credit, balance (no closing voucher: the same after it).
    QStringList groups;
    for (const QString& row : test::gridRows(xml.DBGrid2))
        if (QStringList{"10", "12", "13", "23", "74", "81"}.contains(row.section(u'|', 0, 0)))
            groups << row.section(u'|', 0, 3);
    EXPECT_EQ(groups, (QStringList{
                          "10|602.360|400.000|202.360",    // 1000 in 200,000 + 400,000, out 30,000 + 120,000
                                                           // + 250,000; 1020 the day's 2,360
                          "12|569.200|400.000|169.200",    // 240,000 − 11,800 + 236,000 + 105,000; paid 400,000
                          "13|48.880|31.520|17.360",       // 1300 10,800 + 18,000 + 720 + 14,400; 1301 2,000;
                                                           // 1309 2,960; closed 29,520 + 2,000
                          "23|64.560|117.860|-53.300",     // VAT closed 25,560 + 3,000, pay taxes 36,000 paid;
                                                           // VAT 61,560 + 8,000, tax 12,300, pay taxes 36,000
                          "74|0|502.000|-502.000",         // the invoices less the credit note, the shop's day
                          "81|12.300|0|12.300"}));

    // The final calculation ("Рекалкулирај" with "Со прва пресметка"): the
    // base positions take their first calculation, the totals add the
    // finals: the same figures.
    ASSERT_TRUE(xml.CheckBox1->isChecked());
    test::click(xml.Button3);
    QStringList finals;
    for (const QString& row : test::gridRows(xml.DBGrid3))
        finals << row.section(u'|', 2, 2) + u' ' + row.section(u'|', 6, 6);
    EXPECT_EQ(finals, firstColumn) << qPrintable(test::gridRows(xml.DBGrid3).join(u'\n'));

    // The decision on the year's result ("Одлука"): revenue 201, expenses
    // 207, the profit before and after the tax 252.
    const statutory::Decision decision = statutory::AnnualAccounts(conn(), dm3).decision(450);
    EXPECT_EQ(decision.prihodi, 502000);
    EXPECT_EQ(decision.rashodi, 379000);
    EXPECT_EQ(decision.rezultat, 123000);
    EXPECT_EQ(decision.danok, 12300);
    EXPECT_EQ(decision.neto, 110700);
    EXPECT_EQ(decision.opis1, QStringLiteral("3. Остварена добивка пред оданочување (1-2)"));

    // The verification: the three rules hold; without the activities'
    // revenue the revenue check fails.
    xml.CheckBox4->setChecked(false);   // "Прикажи само грешки" cleared: every rule listed
    const QStringList rules{"Ok      1001  Вкупна актива = вкупна пасива", "Ok      1002  Добивка = приходи - расходи",
                            "Ok      1003  Со добивка има и данок"};
    test::click(xml.Button5);
    EXPECT_EQ(xml.Memo1->toPlainText().split(u'\n'),
              (rules + QStringList{"    No  2901  Вкупни приходи од СПД образец=201+223+244"}));
    // The second list names failed rules only; the revenue check is no rule.
    EXPECT_EQ(xml.Memo2->toPlainText().split(u'\n'), (QStringList{"", " Има тестови кои НЕ поминуваат !"}));
    test::click(xml.Button5);   // the lists hidden

    // The main activity with the year's revenue, typed on "Основни
    // параметри": now everything passes.
    dm3.Qxml03.edit();
    data::F(dm3.Qxml03, "dejnost0")->setAsInteger(4690);
    data::F(dm3.Qxml03, "prihod0")->setAsInteger(502000);
    dm3.Qxml03.post();
    test::click(xml.Button5);
    EXPECT_EQ(xml.Memo1->toPlainText().split(u'\n'),
              (rules + QStringList{"Ok      2901  Вкупни приходи од СПД образец=201+223+244", "",
                                   " Ви честитаме, сите тестови се во ред, може да креирате XML фајл"}));
    EXPECT_TRUE(xml.Memo2->toPlainText().isEmpty()) << qPrintable(xml.Memo2->toPlainText());
    test::click(xml.Button5);

    // The registry's file: "450.xml" in the client's folder.
    test::click(xml.Image1);
    ASSERT_EQ(desktop().shown.size(), 1);
    const QString registryFile = desktop().shown.takeLast();
    EXPECT_TRUE(registryFile.endsWith(clientFolder + QStringLiteral("450.xml"))) << qPrintable(registryFile);
    const QByteArray registryXml = bytesOf(registryFile);
    EXPECT_TRUE(utf8Declaration(registryXml)) << registryXml.left(60).constData();
    EXPECT_FALSE(registryXml.contains("xmlns=\"\""));   // the children lie in the root's namespace
    // The root's attributes (the DOM writes them in an order of its own,
    // which XML gives no meaning: compared as a set).
    QStringList rootAttributes = attributesOf(registryXml, QStringLiteral("<AnnualAccount"));
    rootAttributes.sort();
    EXPECT_EQ(rootAttributes, (QStringList{"AATypeID=122", "DocTypeID=110", "LEID=7654321", "Period=1",
                                           "StatChangeTypeID=1", "UnitID=", "WorkingMonths=12", "Year=2026",
                                           "xmlns:xsi=http://www.w3.org/2001/XMLSchema-instance",
                                           "xmlns=" + statutory::registryNamespace()}));
    QDomDocument registry;
    ASSERT_TRUE(registry.setContent(registryXml, true));
    const QDomElement account = registry.documentElement();
    EXPECT_EQ(account.tagName(), QStringLiteral("AnnualAccount"));
    EXPECT_EQ(childNames(account), (QStringList{"Operation", "Statement"}));
    const QDomElement operation = account.firstChildElement();
    EXPECT_EQ(operation.attribute(QStringLiteral("ID")), QStringLiteral("450"));
    QStringList forms;
    for (QDomElement form = operation.firstChildElement(); !form.isNull(); form = form.nextSiblingElement()) {
        QStringList aops;
        for (QDomElement a = form.firstChildElement(); !a.isNull(); a = a.nextSiblingElement()) {
            EXPECT_EQ(a.tagName(), QStringLiteral("AOP"));
            EXPECT_EQ(a.namespaceURI(), statutory::registryNamespace());
            aops << a.attribute(QStringLiteral("ID")) + u'=' + a.attribute(QStringLiteral("Current"));
            EXPECT_EQ(a.attributeNS(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("type")),
                      QStringLiteral("aop-form-") + form.attribute(QStringLiteral("ID")));
        }
        forms << form.attribute(QStringLiteral("ID")) + u':' + aops.join(u' ');
    }
    // Form 35 the activity and its revenue, 36 and 37 the positions with a
    // final other than 0 in whole denars, 38 none.
    EXPECT_EQ(forms, (QStringList{"35:4690=502000",
                                  "36:002=48000 036=7000 045=186560 062=202360 063=443920 065=200000 076=110700"
                                  " 085=133220 111=443920",
                                  "37:201=502000 207=379000 250=123000 252=12300 255=110700", "38:"}));
    EXPECT_EQ(account.firstChildElement(QStringLiteral("Statement")).text(),
              QStringLiteral("Изјавувам, под морална, материјална и кривична одговорност, дека податоците во годишната "
                             "сметка се точни и вистинити."));
    xml.close();

    // ==== 2027: the monthly profit-tax advances from 2026's tax 12,300.
    app::bootstrapInstallation(conn(), run().workDir(), Year + 1);
    app::DM1->shell.clock = [] { return QDateTime(QDate(Year + 1, 3, 31), QTime(9, 0)); };
    QTest::mouseClick(shell::Glaven0->Lgodina, Qt::LeftButton);
    ASSERT_TRUE(shell::Glaven0->DBGrid2->isVisible());
    {
        const QStringList years = test::gridRows(shell::Glaven0->DBGrid2);
        int row = 0;
        while (row < years.size() && years[row].section(u'|', 0, 0).trimmed() != QString::number(Year + 1))
            ++row;
        ASSERT_LT(row, years.size()) << qPrintable(years.join(u'\n'));
        test::clickCell(shell::Glaven0->DBGrid2, row, 0);
    }
    const data::Session next = app::DM1->shell.session();
    ASSERT_EQ(next.godina, Year + 1) << qPrintable(dialogs().messages().join(u'\n'));
    openTab(overviews(), kupdob.TabSheet3);
    test::click(kupdob.Button16);
    ASSERT_TRUE(obrazci.isVisible());
    obrazci.PageControl1->setCurrentIndex(3);   // "МДБ"
    statutory::Dm7Statutory& dm7 = app::DM7->statutory;
    ASSERT_TRUE(dm7.Qmdb2.isActive());
    // "Годишна обврска" 12,300 over 12 months: 1,025 a month.
    fill(obrazci.DBEdit54, QStringLiteral("12300"));
    EXPECT_EQ(obrazci.DBEdit56->text(), QStringLiteral("1.025"));
    // The tenant's revaluation of the first three months, typed in its
    // grid: none in January and February, 2 % in March.
    for (const char* procent : {"0", "0", "2"}) {
        dm7.Qmdbpr.append();
        data::F(dm7.Qmdbpr, "procent")->setAsCurrency(cur(procent));
        dm7.Qmdbpr.post();
    }
    // Three months with "+1", then the whole calculation again: January
    // takes 2026's monthly obligation (none: the firm's first year),
    // February 1,025, March 1,025 × 1.02 = 1,045.50, rounded to 1,046.
    for (int i = 0; i < 3; ++i)
        test::click(obrazci.Button9);
    emit obrazci.Image8->clicked();
    QStringList months;
    auto rs = conn().query(data::Sql("select mesec, presmetano, plateno from mdb2 where knig=? and client=? and godina=?"
                                     " order by mesec",
                                     {next.knig, next.client, next.godina}));
    while (rs.next())
        months << QStringLiteral("%1 %2 %3").arg(rs.text(0), rs.amount(1).toString(0), rs.amount(2).toString(0));
    EXPECT_EQ(months, (QStringList{"1 0 0", "2 1025 1025", "3 1046 1046"}));
    EXPECT_EQ(number("select round(sumpresmetano) from mdb1 where knig=? and client=? and godina=?",
                     {next.knig, next.client, next.godina}),
              2071);   // 0 + 1,025 + 1,046

    // March posted: its voucher, the tax payable account of the chart, then
    // "Контирај" and "Спроведи".
    ASSERT_TRUE(dm7.Qmdb2.locate(QStringLiteral("mesec"), 3));
    const QString mdbVoucher = voucherNumber(3);
    fill(obrazci.DBEdit62, mdbVoucher);
    fill(obrazci.DBEdit64, QStringLiteral("2320"));
    EXPECT_EQ(data::text(dm7.Qmdb_konta, "konto_dolguva"), QStringLiteral("8100"));
    test::click(obrazci.Button13);
    ASSERT_TRUE(obrazci.Button14->isEnabled()) << qPrintable(dialogs().messages().join(u'\n'));
    test::click(obrazci.Button14);
    // The advance on the profit tax and on the tax payable, dated 31 March
    // 2027, under the month's key.
    QStringList marchLines;
    auto march = conn().query(data::Sql("select konto, dolguva, pobaruva from gkniga where kcg=? and nalog=? order by red",
                                        {next.kcg(), mdbVoucher}));
    while (march.next())
        marchLines << QStringLiteral("%1 %2 %3").arg(march.text(0), march.amount(1).toString(2), march.amount(2).toString(2));
    EXPECT_EQ(marchLines, (QStringList{"8100 1046.00 0.00", "2320 0.00 1046.00"}));
    EXPECT_EQ(conn().scalar(data::Sql("select group_concat(distinct concat(data, ' ', opis, ' ', dokbroj1)) from gkniga"
                                      " where nalog=? and kcg=?",
                                      {mdbVoucher, next.kcg()}))
                  .toString(),
              QStringLiteral("2027-03-31 МДБ 3м/2027 ") + next.kcg() + QStringLiteral("#MDB 3-2027"));
}

} // namespace
