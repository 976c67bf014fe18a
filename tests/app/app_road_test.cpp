// The road of a new bureau through the services its windows call, on the
// installation a first start makes: a receipt at two VAT rates and its
// posting, an invoice with a discount printed to PDF and written as XML and
// its posting, a shop's bill sent to the register and its day's totals, the
// stock, a bank statement closing both open items, and the cash book. Every
// figure is checked against the calculation written beside it.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "books/kvif_data.h"
#include "books/yeartransfer.h"
#include "core/settings.h"
#include "data/editcontext.h"
#include "devices/simulated_register.h"
#include "goods/f_vi.h"
#include "goods/posting/posting.h"
#include "goods/stock.h"
#include "ledger/journal/posting.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "money/cashbook.h"
#include "money/cashposting.h"
#include "money/statement_import.h"
#include "money/statement_lines.h"
#include "money/statement_posting.h"
#include "money/statements.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/payroll_posting.h"
#include "report/prepared.h"
#include "shell/glaven0.h"
#include "retail/dm1_retail.h"
#include "retail/f_vi_retail.h"
#include "sales/invoiceprint.h"
#include "sales/invoicexml.h"
#include "support/print_text.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/statement_files.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

// The partners' bank accounts, as their payments name them.
const QString SupplierAccount = QStringLiteral("210000000055555");
const QString BuyerAccount = QStringLiteral("250000000056565");

Currency cur(const char* v)
{
    return Currency::fromString(QString::fromLatin1(v));
}

class RoadTest : public test::ProgramTest {
protected:
    data::Connection& conn() { return test::db(); }
    QString text(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(data::Sql(sql, values)).toString();
    }
    // A column of a document's header.
    Currency column(const char* table, const char* name, const QString& dokbroj1)
    {
        return conn()
            .scalar(data::Sql(QStringLiteral("select %1 from %2 where dokbroj1=?")
                                  .arg(QLatin1String(name), QLatin1String(table)),
                              {dokbroj1}))
            .value<Currency>();
    }
    // A voucher's lines as "account partner debit credit", in line order.
    QStringList lines(const QString& nalog)
    {
        QStringList out;
        auto rs = conn().query(data::Sql("select konto, firma, dolguva, pobaruva from gkniga where nalog=? order by red",
                                         {nalog}));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.text(0))
                       .arg(rs.value(1).toInt())
                       .arg(rs.value(2).value<Currency>().toString(2), rs.value(3).value<Currency>().toString(2));
        return out;
    }
    // The operator's warehouse and kind of a tab, as its boxes write them
    // into the session record.
    void sessionColumns(const QVariantMap& values)
    {
        data::Query& comp = app::DM1->shell.Qcomp;
        comp.edit();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            comp.fieldByName(it.key())->setAsString(it.value().toString());
        comp.post();
    }
    // A column typed into the lines grid of `ds`.
    static void type(data::Dataset& ds, const char* field, const QString& value)
    {
        data::FieldSelection typed(ds, QLatin1String(field));
        ds.fieldByName(QLatin1String(field))->setAsString(value);
    }
    static Currency field(data::Dataset& ds, const char* name)
    {
        return ds.fieldByName(QLatin1String(name))->asCurrency();
    }
    // A receipt of the supplier typed on the incoming tab: the number "Нов"
    // offers in warehouse `mag`, the partner, invoice and date in the
    // header, each line's item, quantity, purchase price and, in a shop,
    // its retail price; the lines written and the totals saved. Its key.
    struct TypedLine {
        const char* itemno;
        const char* kol0;
        const char* cena01;
        const char* cena3 = nullptr;
    };
    QString enterReceipt(const QString& mag, const QString& faktura, QDate date, const QList<TypedLine>& typed)
    {
        goods::Dm1Goods& goods = app::DM1->goods;
        sessionColumns({{"mag_vl", mag}, {"dok_vl", "prd"}});
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.QMag_vl, &goods.Qdok_vl})
            q->close();
        for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl})
            q->open();
        EXPECT_TRUE(goods.QMag_vl.locate(QStringLiteral("mag"), mag));
        EXPECT_TRUE(goods.Qdok_vl.locate(QStringLiteral("dok"), QStringLiteral("prd")));
        goods.openIncoming(QString::number(goods.offerIncomingNumber().broj), true);
        EXPECT_TRUE(goods.Qvlez1.isActive());
        goods.Qvlez1.edit();
        goods.Qvlez1.fieldByName(QStringLiteral("firma"))->setAsString(QStringLiteral("55"));
        goods.Qvlez1.fieldByName(QStringLiteral("faktura"))->setAsString(faktura);
        goods.Qvlez1.fieldByName(QStringLiteral("data"))->setAsDate(date);
        goods.Qvlapdate();
        const QString key = goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
        for (const TypedLine& l : typed) {
            goods.Qvlez2.append();
            type(goods.Qvlez2, "itemno", QLatin1String(l.itemno));
            type(goods.Qvlez2, "kol0", QLatin1String(l.kol0));
            type(goods.Qvlez2, "cena01", QLatin1String(l.cena01));
            if (l.cena3)
                type(goods.Qvlez2, "cena3", QLatin1String(l.cena3));
            goods.Qvlez2.post();
        }
        goods.applyIncomingLines();
        goods.QVlez2_total();
        goods.Qvlapdate();
        return key;
    }
    // A header's columns against their figures.
    struct Figure {
        const char* column;
        const char* value;
    };
    void expectFigures(const QString& dokbroj1, std::initializer_list<Figure> figures)
    {
        for (const Figure& f : figures)
            EXPECT_EQ(column("dok1", f.column, dokbroj1), cur(f.value)) << f.column << ' ' << qPrintable(dokbroj1);
    }
};

TEST_F(RoadTest, ANewBureausMonthFromReceiptToCashBook)
{
    // ---- A first start: the installation's data, tenant 1 with its first
    // client, the administrator logged in.
    test::wipeTables(conn());
    test::Scenario(conn()).goodsKinds();
    app::loadInstallData(conn());
    constexpr int Year = 2026;   // the year the shipped payroll parameters cover
    const app::BootstrapResult first = app::bootstrapInstallation(conn(), run().workDir(), Year);
    run().createForms();
    ASSERT_TRUE(run().startAndLogIn(first.adminName, first.adminPassword.toLower()));
    dialogs().recordMessages();
    const data::Session s = app::DM1->shell.session();
    ASSERT_EQ(s.godina, Year);
    const QString sub = text("select min(podgrupa_kn) from gkniga3 where knig=? and grupa_kn=1", {s.knig});
    ASSERT_FALSE(sub.isEmpty());

    // The bureau's warehouse M1 with receipts and dispatch notes posting by
    // the installed kinds, a supplier, a buyer, and two items: flour at
    // 18 % (tariff 1) and sugar at 5 % (tariff 2).
    test::Scenario scenario(conn(), s);
    scenario.warehouse(QStringLiteral("M1"), {QStringLiteral("prd"), QStringLiteral("isk")})
        .partner(55, QStringLiteral("Добавувач"), {{"fir_smetka1", SupplierAccount}})
        .partner(56, QStringLiteral("Купувач"), {{"fir_smetka1", BuyerAccount}})
        .item(QStringLiteral("A1"), QStringLiteral("Брашно"), 1)
        .item(QStringLiteral("A2"), QStringLiteral("Шеќер"), 2);
    // The shop P1 of price group 1, whose receipts post at selling prices
    // and whose sales days post by the shop's kind.
    scenario.warehouse(QStringLiteral("P1"), {QStringLiteral("prd"), QStringLiteral("DP")});
    conn().exec(QStringLiteral("update mag set cgrupa=1 where mag='P1'"));
    conn().exec(QStringLiteral("update mag_dok set vidkn=if(mag='P1' and dok='prd', 'PRDP', upper(dok))"));
    goods::Dm1Goods& goods = app::DM1->goods;
    sales::Dm1Sales& salesPart = app::DM1->sales;
    goods.vlezSwitches = {true, true};
    goods.izlezSwitches = {true, true};
    ledger::PostingService service(conn(), ledger::PostingScope::fromSession(s));

    // ---- The founders' capital paid into the bank.
    {
        ledger::PostingService::Options at;
        at.voucherDate = QDate(Year, 3, 1);
        ledger::Preview capital;
        for (auto [konto, d, p] : {std::tuple{"1000", "10000", "0"}, {"9000", "0", "10000"}}) {
            ledger::PreviewLine l;
            l.konto = QLatin1String(konto);
            l.data = *at.voucherDate;
            l.opis = QStringLiteral("Основачки влог");
            l.dolguva = cur(d);
            l.pobaruva = cur(p);
            l.dokbroj1 = QStringLiteral("osnovacki");
            capital.push_back(l);
        }
        service.postIntoVoucher(sub + QStringLiteral("-0001"), capital, at);
    }

    // ---- The receipt: 10 × A1 at 100.00 and 20 × A2 at 50.00 from the
    // supplier's invoice ВФ-1.
    const QString receipt = enterReceipt(QStringLiteral("M1"), QStringLiteral("ВФ-1"), QDate(Year, 3, 2),
                                         {{"A1", "10", "100"}, {"A2", "20", "50"}});
    expectFigures(receipt, {{"osn1", "1000"},          // 10 × 100.00
                            {"ddv1", "180"},           // 18 % of 1000
                            {"osn2", "1000"},          // 20 × 50.00
                            {"ddv2", "50"},            // 5 % of 1000
                            {"dolguva_m1", "2000"},    // into stock at purchase price: 1000 + 1000
                            {"pobaruva_f", "2230"}});  // owed to the supplier: 2000 + 180 + 50
    const QString receiptVoucher = sub + QStringLiteral("-0002");
    goods::postDocument(service, receipt, receiptVoucher, {});
    // The receipt's kind: stock (A), input VAT 18 % (B) and 5 % (C), the
    // supplier (E).
    EXPECT_EQ(lines(receiptVoucher), (QStringList{"6600 0 2000.00 0.00", "1300 0 180.00 0.00", "1301 0 50.00 0.00",
                                                  "2200 55 0.00 2230.00"}));

    // ---- The shop's receipt: 5 × A1 at 80.00 from the supplier's invoice
    // ВФ-2, to be sold at 118.00 with VAT.
    const QString shopReceipt = enterReceipt(QStringLiteral("P1"), QStringLiteral("ВФ-2"), QDate(Year, 3, 3),
                                             {{"A1", "5", "80", "118"}});
    expectFigures(shopReceipt, {{"osn1", "400"},          // 5 × 80.00
                                {"ddv1", "72"},           // 18 % of 400
                                {"pobaruva_f", "472"},    // owed to the supplier: 400 + 72
                                {"dolguva_m1", "590"},    // into the shop at selling price: 5 × 118.00
                                {"ddv01", "90"},          // the VAT in the selling value: 590 × 18 / 118
                                {"v6690", "100"}});       // the margin: 590 − 400 − 90
    const QString shopVoucher = sub + QStringLiteral("-0003");
    goods::postDocument(service, shopReceipt, shopVoucher, {});
    // The shop's receipt kind: stock at selling price (A), input VAT (B),
    // the supplier (E), the margin (F) and the VAT in the price (G).
    EXPECT_EQ(lines(shopVoucher), (QStringList{"6610 0 590.00 0.00", "1300 0 72.00 0.00", "2200 55 0.00 472.00",
                                               "6690 0 0.00 100.00", "6691 0 0.00 90.00"}));

    // ---- The invoice: 4 × A1 and 5 × A2 to the buyer at 250.00 and 80.00
    // without VAT, 10 % off each. The selling-price column takes the price
    // with VAT: 250.00 × 1.18 = 295.00 and 80.00 × 1.05 = 84.00.
    sessionColumns({{"mag_iz", "M1"}, {"dok_iz", "isk"}});
    for (data::Query* q : {&goods.Qmag_iz, &goods.Qdok_iz}) {
        q->close();
        q->open();
    }
    ASSERT_TRUE(goods.Qmag_iz.locate(QStringLiteral("mag"), QStringLiteral("M1")));
    ASSERT_TRUE(goods.Qdok_iz.locate(QStringLiteral("dok"), QStringLiteral("isk")));
    ASSERT_TRUE(salesPart.openIssue(QString::number(salesPart.offerIssueNumber().broj), true));
    goods.Qizlez1.edit();
    goods.Qizlez1.fieldByName(QStringLiteral("firma"))->setAsString(QStringLiteral("56"));
    goods.Qizlez1.fieldByName(QStringLiteral("data"))->setAsDate(QDate(Year, 3, 10));
    salesPart.Qizapdate();
    EXPECT_EQ(salesPart.nextInvoice(), 1);
    const QString invoice = goods.Qizlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    const QString faktura = goods.Qizlez1.fieldByName(QStringLiteral("faktura"))->asString();
    EXPECT_EQ(faktura, QStringLiteral("00001-26"));
    for (auto [itemno, kol0, cena0] : {std::tuple{"A1", "4", "295"}, {"A2", "5", "84"}}) {
        goods.Qizlez2.append();
        type(goods.Qizlez2, "itemno", QLatin1String(itemno));
        type(goods.Qizlez2, "kol0", QLatin1String(kol0));
        type(goods.Qizlez2, "cena0", QLatin1String(cena0));
        type(goods.Qizlez2, "rabatp", QStringLiteral("10"));
        goods.Qizlez2.post();
    }
    salesPart.applyIssueLines();
    goods.QIzlez2_total();
    salesPart.Qizapdate();
    expectFigures(invoice, {{"osn1", "900"},          // 4 × (250.00 − 10 %) = 4 × 225.00
                            {"ddv1", "162"},          // 18 % of 900
                            {"osn2", "360"},          // 5 × (80.00 − 10 %) = 5 × 72.00
                            {"ddv2", "18"},           // 5 % of 360
                            {"dolguva_f", "1440"},    // the buyer owes 900 + 162 + 360 + 18
                            {"pobaruva_m1", "650"}}); // out of stock at purchase price: 4 × 100 + 5 × 50

    // Printed to PDF: the number, the buyer and the sum to pay.
    ledger::Tf_reps reps;
    data::Session printing = app::DM1->shell.session();
    const sales::InvoicePrinter::Outcome printed =
        sales::InvoicePrinter(goods, printing, reps.Mtemp).prepare(sales::InvoiceMode::Pdf);
    ASSERT_FALSE(printed.pdf.isEmpty()) << qPrintable(printed.message);
    const QString pdf = test::pdfText(printed.pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("00001-26"))) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Купувач"))) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("1.440,00"))) << qPrintable(pdf);   // 900 + 162 + 360 + 18

    // Its XML: the number, and each line's quantity and price.
    const QString xml = QFileInfo(sales::writeInvoiceXml(sales::currentInvoiceXml(goods, s.knig, s.client),
                                                         QDir(run().workDir()).filePath(QStringLiteral("xml"))))
                            .absoluteFilePath();
    QFile xmlFile(xml);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly));
    QStringDecoder utf16(QStringConverter::Utf16);   // the file's byte-order mark says which
    const QString xmlText = QString(utf16(xmlFile.readAll())).remove(u'\r');
    EXPECT_TRUE(xmlText.contains(QStringLiteral("InvoiceID=\"%1\"").arg(faktura))) << qPrintable(xmlText);
    // Each line at its price after the discount: 250.00 − 10 % and 80.00 − 10 %.
    for (const char* item : {"<Description>Брашно</Description>\n    <Quantity>4</Quantity>\n    <Price>225</Price>",
                             "<Description>Шеќер</Description>\n    <Quantity>5</Quantity>\n    <Price>72</Price>"})
        EXPECT_TRUE(xmlText.contains(QString::fromUtf8(item))) << item << '\n' << qPrintable(xmlText);

    const QString invoiceVoucher = sub + QStringLiteral("-0004");
    goods::postDocument(service, invoice, invoiceVoucher, {});
    // The dispatch note's kind: the buyer (a), revenue (b + c + d + e),
    // output VAT 18 % (f) and 5 % (g), the cost of goods sold out of stock (i).
    EXPECT_EQ(lines(invoiceVoucher), (QStringList{"1200 56 1440.00 0.00", "7420 0 0.00 1260.00", "2300 0 0.00 162.00",
                                                  "2301 0 0.00 18.00", "7010 0 650.00 0.00", "6600 0 0.00 650.00"}));

    // ---- A bill in the shop: 2 × A1 at 118.00, sent to the simulated
    // register over its line.
    devices::SimulatedRegister reg;
    devices::SimulatedRegisterServer registerLine(reg);
    core::Settings::instance().setValue(QStringLiteral("fiscal.port.2"), registerLine.address());
    sessionColumns({{"prod_mp", "P1"}, {"kasa2", "1"}, {"vidfisk", "S"}, {"port", "2"}});
    retail::Dm1Retail& shop = app::DM1->retail;
    const retail::Dm1Retail::DayOpening day = shop.activateDay({QStringLiteral("25-03-%1").arg(Year % 100), QStringLiteral("1")});
    ASSERT_EQ(day.outcome, retail::Dm1Retail::DayOutcome::Opened) << qPrintable(day.message);
    ASSERT_GT(shop.nextBill(), 0);
    if (shop.Qpblok.isEmpty())
        shop.Qpblok.append();
    else
        shop.Qpblok.edit();
    type(shop.Qpblok, "itemno", QStringLiteral("A1"));
    type(shop.Qpblok, "staracena", QStringLiteral("118"));
    type(shop.Qpblok, "kol0", QStringLiteral("2"));
    shop.Qpblok.post();
    EXPECT_EQ(field(shop.Qdok3, "vkupno2"), cur("236"));   // 2 × 118.00
    retail::RetailTab* till = goods::f_vi->findChild<retail::RetailTab*>();
    ASSERT_NE(till, nullptr);
    EXPECT_TRUE(till->smetka_na_fisk()) << qPrintable(dialogs().messages().join(u'\n'));
    const auto receipts = reg.receipts();
    EXPECT_EQ(receipts.size(), 1u);
    if (!receipts.empty()) {
        EXPECT_EQ(receipts[0].lines.count(), 1);
        EXPECT_EQ(receipts[0].lines.texts[0], QStringLiteral("Брашно"));
        EXPECT_EQ(receipts[0].lines.qty[0], cur("2"));
        EXPECT_EQ(receipts[0].lines.price[0], cur("118"));
    }
    core::Settings::instance().setValue(QStringLiteral("fiscal.port.2"), QString());

    // The day's totals from its bills, as the posting page writes them
    // with its lists read again.
    goods.QList_iz.refresh();
    goods.retailDayTotals(day.dokbroj1);
    expectFigures(day.dokbroj1, {{"ddv1", "36"},            // 236 − 236 / 1.18
                                 {"dolguva_f", "236"},      // the till takes 2 × 118.00
                                 {"pobaruva_m1", "236"}});  // out of the shop at selling price

    // ---- Stock of every item: receipts − issues.
    for (auto [mag, itemno, qty, value] : {std::tuple{"M1", "A1", "6", "600"},    // 10 − 4; 6 × 100.00
                                           {"M1", "A2", "15", "750"},             // 20 − 5; 15 × 50.00
                                           {"P1", "A1", "3", "354"}}) {           // 5 − 2; 3 × 118.00
        const goods::StockFigure stock = goods::stockOf(conn(), s.kcg(), QLatin1String(mag), QLatin1String(itemno));
        EXPECT_EQ(stock.kolicina, cur(qty)) << mag << ' ' << itemno;
        EXPECT_EQ(stock.iznos, cur(value)) << mag << ' ' << itemno;
    }

    // ---- The bank statement of 20 March: the buyer pays the invoice, the
    // bureau pays the supplier's two invoices (2230 + 472 = 2702); the
    // lines find their partners by the counter accounts, the payments
    // close the open items.
    const QString ownAccount = QStringLiteral("300000000012345");
    conn().exec(data::Sql("update clients set cl_smetka1=? where knig=? and client=?", {ownAccount, s.knig, s.client}));
    QTemporaryDir statements;
    {
        QFile headers(QDir(statements.path()).filePath(QStringLiteral("0001.300")));
        ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
        // Paid out 2702 (the supplier), received 1440 (the buyer).
        headers.write(test::komercijalnaHeader(ownAccount, 1, QStringLiteral("2026-03-20"), 2702, 1440).toUtf8() + "\r\n");
        QFile entries(QDir(statements.path()).filePath(QStringLiteral("0002.300")));
        ASSERT_TRUE(entries.open(QIODevice::WriteOnly));
        entries.write((test::komercijalnaLine(ownAccount, QStringLiteral("Купувач"), 0, test::zeros(1440, 16),
                                              QStringLiteral("2026-03-20"), QStringLiteral("930"), BuyerAccount,
                                              QStringLiteral("Фактура ") + faktura) +
                       QStringLiteral("\r\n") +
                       test::komercijalnaLine(ownAccount, QStringLiteral("Добавувач"), 2702, test::zeros(0, 16),
                                              QStringLiteral("2026-03-20"), QStringLiteral("930"), SupplierAccount,
                                              QStringLiteral("Фактури ВФ-1, ВФ-2")) +
                       QStringLiteral("\r\n"))
                          .toUtf8());
    }
    money::StatementTables tables;
    money::StatementPartners statementPartners(conn(), [] { return app::DM1->shell.session(); });
    statementPartners.load();
    money::StatementLineRules lineRules(tables, statementPartners);
    money::StatementImport import(tables);
    EXPECT_EQ(import.run(statements.path()), 0);
    ASSERT_EQ(tables.Mizvod2.recordCount(), 2);
    money::StatementPosting bank(conn(), s);
    money::PostingChoices march;
    march.od = QDate(Year, 3, 1);
    march.doo = QDate(Year, 3, 31);
    march.openItems = true;
    const QString bankVoucher = sub + QStringLiteral("-0006");
    bank.post(bankVoucher, money::StatementSet::of(tables), march);
    EXPECT_EQ(lines(bankVoucher), (QStringList{"1000 0 1440.00 2702.00", "1200 56 0.00 1440.00", "2200 55 2702.00 0.00"}));
    EXPECT_TRUE(bank.openItems(QStringLiteral("1200"), 56).empty());
    EXPECT_TRUE(bank.openItems(QStringLiteral("2200"), 55).empty());

    // ---- The cash book of March: 500 drawn from the bank into the till,
    // 300 paid out for a business trip.
    money::MoneyRegisters(conn(), s).ensureDenar();
    money::CashBook cash(conn(), s, QStringLiteral("DEN"));
    cash.ensureMonthSheets();
    for (auto [day, in, out, konto] : {std::tuple{21, "500", "0", "1000"}, {23, "0", "300", "4400"}}) {
        money::Entry e;
        e.mes = 3;
        e.data = QDate(Year, 3, day);
        e.vlez = cur(in);
        e.izlez = cur(out);
        e.konto = QLatin1String(konto);
        e.opis = QStringLiteral("Каса");
        cash.saveEntry(e, true);
    }
    const int marchSheet = cash.sheet(3, 0)->id;
    const QString cashVoucher = sub + QStringLiteral("-0007");
    cash.setVoucher(marchSheet, cashVoucher);
    money::CashPosting cashPosting = app::DM3->money.posting(cash);
    cashPosting.transfer(cashVoucher, cashPosting.byAccount(marchSheet));
    // The receipt credits the bank, the payment debits the expense; the
    // till takes both: 500 in, 300 out.
    EXPECT_EQ(lines(cashVoucher), (QStringList{"1000 0 0.00 500.00", "4400 0 300.00 0.00", "1020 0 500.00 300.00"}));
}

} // namespace
