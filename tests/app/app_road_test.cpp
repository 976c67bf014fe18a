// The road of a new bureau through the services its windows call, on the
// installation a first start makes: a receipt at two VAT rates and its
// posting, an invoice with a discount printed to PDF and written as XML and
// its posting, a shop's bill sent to the register and its day's totals and
// posting, the stock, a bank statement closing both open items, the cash
// book, a payroll month of two employees and its posting, the VAT book's
// fills, the partners' cards, the trial balance and the year-end transfer.
// Every figure is checked against the calculation written beside it.

#include "app/bootstrap.h"
#include "app/datamodules.h"
#include "app/installdata.h"
#include "app/reference.h"
#include "books/kvif_data.h"
#include "books/yeartransfer.h"
#include "core/formats.h"
#include "data/editcontext.h"
#include "goods/f_vi.h"
#include "goods/posting/posting.h"
#include "goods/stock.h"
#include "ledger/journal/posting.h"
#include "ledger/reports/cards.h"
#include "ledger/reports/reps.h"
#include "ledger/reports/trialbalance.h"
#include "money/cashbook.h"
#include "money/cashposting.h"
#include "money/statement_posting.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/payroll_posting.h"
#include "report/prepared.h"
#include "shell/glaven0.h"
#include "retail/dm1_retail.h"
#include "sales/invoiceprint.h"
#include "sales/invoicexml.h"
#include "support/print_text.h"
#include "support/program_run.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "road_start.h"
#include "road_support.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

using namespace test::road;

class RoadTest : public test::road::RoadStartTest {
protected:
    QString text(const char* sql, const QVariantList& values = {})
    {
        return conn().scalar(data::Sql(sql, values)).toString();
    }
    QStringList lines(const QString& nalog) { return voucherLines(conn(), nalog); }
    static Currency field(data::Dataset& ds, const char* name)
    {
        return ds.fieldByName(QLatin1String(name))->asCurrency();
    }
    // A receipt of the supplier typed on the incoming tab.
    static QString enterReceipt(const QString& mag, const QString& faktura, QDate date, const QList<TypedLine>& typed)
    {
        return RoadStartTest::enterReceipt(mag, QStringLiteral("prd"), date, {55, faktura}, typed);
    }
    void expectFigures(const QString& dokbroj1, std::initializer_list<Figure> figures)
    {
        test::road::expectFigures(conn(), dokbroj1, figures);
    }
};

TEST_F(RoadTest, ANewBureausMonthFromReceiptToYearEnd)
{
    // ---- A first start: the installation's data, tenant 1 with its first
    // client, the administrator logged in.
    constexpr int Year = 2026;   // the year the shipped payroll parameters cover
    firstStart(Year);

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
    goods.vlezSwitches = {true, true};
    goods.izlezSwitches = {true, true};
    // The bureau keeps open items on its receivable and payable accounts.
    conn().exec(data::Sql("update clients set f_otvoreni=1 where knig=? and client=?", {s.knig, s.client}));
    scenario.accountPair(QStringLiteral("1200"), QStringLiteral("2200"));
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
    test::road::expectShopReceiptFigures(conn(), shopReceipt);
    const QString shopVoucher = sub + QStringLiteral("-0003");
    goods::postDocument(service, shopReceipt, shopVoucher, {});
    // The shop's receipt kind: stock at selling price (A), input VAT (B),
    // the supplier (E), the margin (F) and the VAT in the price (G).
    EXPECT_EQ(lines(shopVoucher), (QStringList{"6610 0 590.00 0.00", "1300 0 72.00 0.00", "2200 55 0.00 472.00",
                                               "6690 0 0.00 100.00", "6691 0 0.00 90.00"}));

    // ---- The invoice: 4 × A1 and 5 × A2 to the buyer at 250.00 and 80.00
    // without VAT, 10 % off each. The selling-price column takes the price
    // with VAT: 250.00 × 1.18 = 295.00 and 80.00 × 1.05 = 84.00.
    const QString invoice = enterIssue(QStringLiteral("M1"), QStringLiteral("isk"), QDate(Year, 3, 10),
                                       {56, {}, {}, {}, true},
                                       {{"A1", "4", "295", nullptr, "10"}, {"A2", "5", "84", nullptr, "10"}});
    const QString faktura = goods.Qizlez1.fieldByName(QStringLiteral("faktura"))->asString();
    EXPECT_EQ(faktura, QStringLiteral("00001-26"));   // "Фактура": the kind's first invoice number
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
    const ShopBill bill = sellOnRegister(QStringLiteral("P1"), QStringLiteral("25-03-%1").arg(Year % 100), "A1", "118", "2");
    const retail::Dm1Retail::DayOpening& day = bill.day;
    ASSERT_EQ(day.outcome, retail::Dm1Retail::DayOutcome::Opened) << qPrintable(day.message);
    EXPECT_EQ(bill.total, cur("236"));   // 2 × 118.00
    EXPECT_EQ(bill.receipts.size(), 1u);
    if (!bill.receipts.empty()) {
        EXPECT_EQ(bill.receipts[0].lines.count(), 1);
        EXPECT_EQ(bill.receipts[0].lines.texts[0], QStringLiteral("Брашно"));
        EXPECT_EQ(bill.receipts[0].lines.qty[0], cur("2"));
        EXPECT_EQ(bill.receipts[0].lines.price[0], cur("118"));
    }

    // The day's totals from its bills, as the posting page writes them,
    // and its posting.
    goods.retailDayTotals(day.dokbroj1);
    expectFigures(day.dokbroj1, {{"ddv1", "36"},            // 236 − 236 / 1.18
                                 {"dolguva_f", "236"},      // the till takes 2 × 118.00
                                 {"pobaruva_m1", "236"}});  // out of the shop at selling price
    const QString dayVoucher = sub + QStringLiteral("-0005");
    goods::postDocument(service, day.dokbroj1, dayVoucher, {});
    // The sales day's kind: the till (i), revenue (i − f), output VAT (f),
    // the VAT in the price released (f), the cost at selling value less VAT
    // (i − f), the shop's stock (i).
    EXPECT_EQ(lines(dayVoucher), (QStringList{"1020 0 236.00 0.00", "7425 0 0.00 200.00", "2300 0 0.00 36.00",
                                              "6691 0 36.00 0.00", "7010 0 200.00 0.00", "6610 0 0.00 236.00"}));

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
    // close the open items (the bureau keeps them on its pair of accounts).
    {
        const money::StatementPosting open(conn(), s);
        EXPECT_EQ(open.openItems(QStringLiteral("1200"), 56).size(), 1u);
        EXPECT_EQ(open.openItems(QStringLiteral("2200"), 55).size(), 2u);
    }
    money::PostingChoices march;
    march.od = QDate(Year, 3, 1);
    march.doo = QDate(Year, 3, 31);
    march.openItems = true;
    const QString bankVoucher = sub + QStringLiteral("-0006");
    postStatement(OwnAccount, QStringLiteral("2026-03-20"),
                  {{QStringLiteral("Купувач"), 0, 1440, BuyerAccount, QStringLiteral("Фактура ") + faktura},
                   {QStringLiteral("Добавувач"), 2702, 0, SupplierAccount, QStringLiteral("Фактури ВФ-1, ВФ-2")}},
                  bankVoucher, march);
    const money::StatementPosting bank(conn(), s);
    // The supplier's payment split over its two open invoices, the older first.
    EXPECT_EQ(lines(bankVoucher), (QStringList{"1000 0 1440.00 2702.00", "1200 56 0.00 1440.00", "2200 55 2230.00 0.00",
                                               "2200 55 472.00 0.00"}));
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

    // ---- January's payroll of two employees at a point value of 100: Ана
    // at 400 points, Марко at 350. The month's published amounts are loaded
    // as the administrator loads them: an average pay of 60,000 and a tax
    // exemption of 10,000.
    EXPECT_EQ(loadRoadPayParameters(conn(), run().workDir()), 1);
    shell::Glaven0->moduleButtonClick(QStringLiteral("B_platin"));   // "Плати Е-ПДД" opens the month's datasets
    payroll::Dm2Payroll& staff = app::DM2->payroll;
    payroll::Dm2LaterPayroll& later = app::DM2->later;
    later.Qplatan1.append();
    later.Qplatan1.fieldByName(QStringLiteral("mes"))->setAsString(QStringLiteral("01"));
    later.Qplatan1.fieldByName(QStringLiteral("obvrska"))->setAsString(QStringLiteral("101"));
    later.Qplatan1.fieldByName(QStringLiteral("cenabod"))->setAsString(QStringLiteral("100"));
    later.Qplatan1.post();
    staff.rabMozePromeni = true;
    const struct {
        const char *ime, *prezime, *mbroj, *bod;
    } people[] = {{"Ана", "Петровска", "0101990455001", "400"}, {"Марко", "Илиевски", "0202985450002", "350"}};
    for (const auto& p : people) {
        staff.Qpl_rab.append();
        for (const auto& [name, value] : {std::pair{"ime", p.ime}, {"prezime", p.prezime}, {"mbroj", p.mbroj},
                                          {"bod", p.bod}})
            staff.Qpl_rab.fieldByName(QLatin1String(name))->setAsString(QString::fromUtf8(value));
        staff.saveEmployee();
        later.pickEmployee(staff.Qpl_rab.fieldByName(QStringLiteral("sifra"))->asInteger());
        later.appendPeriod(payroll::PeriodKind::Effective);
    }
    later.refreshMonth();
    EXPECT_EQ(payRows(conn(), s), RoadPayRows)
        << qPrintable(dialogs().messages().join(u'\n'));
    const QString payrollVoucher = sub + QStringLiteral("-0008");
    later.Qplatan1.edit();
    later.Qplatan1.fieldByName(QStringLiteral("nalog"))->setAsString(payrollVoucher);
    later.Qplatan1.fieldByName(QStringLiteral("dataispl"))->setAsDate(QDate(Year, 2, 5));
    later.Qplatan1.post();
    payroll::LaterPayrollPosting payrollPosting(conn(), app::DM1->shell.session());
    const payroll::PayrollPreview payrollLines =
        payrollPosting.preview(later.Qplatan1.fieldByName(QStringLiteral("vrska"))->asString(), {});
    EXPECT_EQ(payrollLines.difference(), 0);
    payrollPosting.transfer(payrollLines.lines());
    // The declaration: the gross 75000 an expense, the nets 26920 + 23680
    // owed to the employees, the tax 1880 + 1520 and each contribution owed
    // to the state.
    EXPECT_EQ(lines(payrollVoucher), (QStringList{"4200 0 75000.00 0.00", "2400 0 0.00 50600.00", "2340 0 0.00 3400.00",
                                                  "2341 0 0.00 14100.00", "2342 0 0.00 5625.00", "2343 0 0.00 375.00",
                                                  "2344 0 0.00 900.00"}));

    // ---- The VAT book's fills for March from the goods documents: the
    // receipts in the book of received invoices, the invoice in the book
    // of issued ones, each with its amount and VAT per rate.
    books::Dm6Kvif& kvif = app::DM6->books.kvif;
    kvif.boxes = {true, true, true};
    app::DM1->shell.setWholeDocument(true);   // the operator's "whole document" tick
    struct VatBook {
        const char* kind;
        QStringList rows;   // faktura, iznos, ddv1, ddv2
    };
    // The book keeps the suppliers' invoice numbers in Latin letters.
    for (const VatBook& v : {VatBook{"vfd", {"VF-1 2230.00 180.00 50.00",    // the warehouse's receipt
                                             "VF-2 472.00 72.00 0.00"}},        // the shop's receipt
                             {"ifd", {"00001-26 1440.00 162.00 18.00"}}}) {  // the invoice
        sessionColumns({{"vid_knig", QLatin1String(v.kind)}});
        kvif.openBook();
        const books::KvifRun filled =
            kvif.fillFromGoods(books::kvifGoodsSource(app::DM1->goodsinvoices), QDate(Year, 3, 1), QDate(Year, 3, 31));
        EXPECT_EQ(filled.rows, v.rows.size()) << v.kind;
        const QStringList rows = vatBookRows(conn(), QLatin1String(v.kind));
        EXPECT_EQ(rows, v.rows) << v.kind;
    }

    // ---- The partners' cards of the year: the buyer's invoice and its
    // payment, the supplier's two invoices and their payment; nothing left.
    // The period boxes hold dates as the program writes them ("01-01-2026").
    ledger::Dm1Cards cards(conn(), app::DM1->reports);
    const ledger::ReportContext year = ledger::reportContext(s, Year, core::dateText(QDate(Year, 1, 1)),
                                                             core::dateText(QDate(Year, 12, 31)));
    struct Card {
        int firma;
        QStringList rows;   // voucher, debit, credit
    };
    for (const Card& c : {Card{56, {invoiceVoucher + QStringLiteral(" 1440.00 0.00"),    // the invoice
                                    bankVoucher + QStringLiteral(" 0.00 1440.00")}},   // its payment
                          Card{55, {receiptVoucher + QStringLiteral(" 0.00 2230.00"),  // ВФ-1
                                    shopVoucher + QStringLiteral(" 0.00 472.00"),      // ВФ-2
                                    bankVoucher + QStringLiteral(" 2230.00 0.00"),     // ВФ-1 paid
                                    bankVoucher + QStringLiteral(" 472.00 0.00")}}}) { // ВФ-2 paid
        ledger::CardSelection partner;
        partner.firma = c.firma;
        partner.cfirma = s.cfirma(c.firma);
        const ledger::CardForm card = cards.openCard(ledger::CardKind::Partner, s, year, {}, partner, true);
        QStringList cardRows;
        for (card.dataset->first(); !card.dataset->eof(); card.dataset->next())
            cardRows << QStringLiteral("%1 %2 %3").arg(card.dataset->fieldByName(QStringLiteral("nalog"))->asString(),
                                                       field(*card.dataset, "dolguva").toString(2),
                                                       field(*card.dataset, "pobaruva").toString(2));
        EXPECT_EQ(cardRows, c.rows) << c.firma;
    }

    // ---- The ledger: every voucher balances, the journal as a whole too,
    // and the VAT accounts hold exactly the documents' VAT.
    EXPECT_EQ(text("select count(*) from gkniga2 where kcg=? and dolguva<>pobaruva", {s.kcg()}).toInt(), 0);
    EXPECT_EQ(Currency::fromString(text("select sum(dolguva)-sum(pobaruva) from gkniga where kcg=?", {s.kcg()})),
              Currency());
    struct Balance {
        const char* konto;
        const char* saldo;   // debit − credit
    };
    for (const Balance& b : {Balance{"1300", "252"},    // the receipts' VAT at 18 %: 180 + 72
                             {"1301", "50"},            // the receipt's VAT at 5 %
                             {"2300", "-198"},          // VAT at 18 % of the invoice and the day: 162 + 36
                             {"2301", "-18"}}) {        // the invoice's VAT at 5 %
        EXPECT_EQ(Currency::fromString(text("select coalesce(sum(dolguva)-sum(pobaruva),0) from gkniga where kcg=? and konto=?",
                                            {s.kcg(), QLatin1String(b.konto)})),
                  cur(b.saldo))
            << b.konto;
    }

    // ---- The trial balance of the year per account: debit, credit and
    // balance.
    ledger::Dm1Reports& reports = app::DM1->reports;
    data::Query& q = reports.openTrialBalance(ledger::TrialBalanceKind::Accounts, s, year, {});
    ledger::fillTrialBalance(q, ledger::TrialBalanceKind::Accounts, reps.Mpregled2, 0);
    QStringList trial;
    Currency debit, credit;
    for (reps.Mpregled2.first(); !reps.Mpregled2.eof(); reps.Mpregled2.next()) {
        trial << QStringLiteral("%1 %2 %3 %4").arg(reps.Mpregled2.fieldByName(QStringLiteral("konto"))->asString(),
                                                   field(reps.Mpregled2, "dol3").toString(2),
                                                   field(reps.Mpregled2, "pob3").toString(2),
                                                   field(reps.Mpregled2, "sal3").toString(2));
        debit += field(reps.Mpregled2, "dol3");
        credit += field(reps.Mpregled2, "pob3");
    }
    EXPECT_EQ(trial, (QStringList{"1000 11440.00 3202.00 8238.00",     // capital 10000 + the buyer 1440; the supplier 2702 + the till 500
                                  "1020 736.00 300.00 436.00",         // the till: the day 236 + 500 from the bank; the trip 300
                                  "1200 1440.00 1440.00 0.00",         // the invoice, paid
                                  "1300 252.00 0.00 252.00",           // input VAT 18 %: 180 + 72
                                  "1301 50.00 0.00 50.00",             // input VAT 5 %
                                  "2200 2702.00 2702.00 0.00",         // the supplier's invoices 2230 + 472, paid
                                  "2300 0.00 198.00 -198.00",          // output VAT 18 %: 162 + 36
                                  "2301 0.00 18.00 -18.00",            // output VAT 5 %
                                  "2340 0.00 3400.00 -3400.00",        // January's income tax 1880 + 1520
                                  "2341 0.00 14100.00 -14100.00",      // pension 7520 + 6580
                                  "2342 0.00 5625.00 -5625.00",        // health 3000 + 2625
                                  "2343 0.00 375.00 -375.00",          // additional health 200 + 175
                                  "2344 0.00 900.00 -900.00",          // unemployment 480 + 420
                                  "2400 0.00 50600.00 -50600.00",      // nets 26920 + 23680
                                  "4200 75000.00 0.00 75000.00",       // gross 40000 + 35000
                                  "4400 300.00 0.00 300.00",           // the business trip
                                  "6600 2000.00 650.00 1350.00",       // the warehouse: 2000 in, 650 out
                                  "6610 590.00 236.00 354.00",         // the shop at selling value: 590 in, 236 out
                                  "6690 0.00 100.00 -100.00",          // the shop's margin
                                  "6691 36.00 90.00 -54.00",           // the VAT in the shop's prices: 90 in, 36 sold
                                  "7010 850.00 0.00 850.00",           // cost of goods sold: 650 + 200
                                  "7420 0.00 1260.00 -1260.00",        // revenue of the invoice 900 + 360
                                  "7425 0.00 200.00 -200.00",          // revenue of the shop
                                  "9000 0.00 10000.00 -10000.00"}));   // the capital
    // Σ debit = 11440 + 736 + 1440 + 252 + 50 + 2702 + 75000 + 300 + 2000 + 590 + 36 + 850 = 95396
    // Σ credit = 3202 + 300 + 1440 + 2702 + 198 + 18 + 3400 + 14100 + 5625 + 375 + 900 + 50600 + 650
    //            + 236 + 100 + 90 + 1260 + 200 + 10000 = 95396
    EXPECT_EQ(debit, cur("95396"));
    EXPECT_EQ(credit, cur("95396"));

    // ---- The year-end transfer: the next year's opening voucher carries
    // the balances; the paid invoices carry nothing.
    test::Scenario(conn(), s).year(Year + 1).active(s.client, Year + 1).voucherSubgroup(0, QStringLiteral("00"));
    data::Session next = s;
    next.godina = Year + 1;
    const books::TransferResult carried = books::YearTransfer(app::DM1->books, next).transfer({});
    EXPECT_TRUE(carried.created);
    QStringList opening;
    auto rs = conn().query(data::Sql("select konto, firma, dolguva, pobaruva from gkniga where kcg=? and nalog='00-0001'"
                                     " order by konto, firma",
                                     {next.kcg()}));
    while (rs.next())
        opening << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.text(0))
                       .arg(rs.value(1).toInt())
                       .arg(rs.value(2).value<Currency>().toString(2), rs.value(3).value<Currency>().toString(2));
    EXPECT_EQ(opening, (QStringList{"1000 0 8238.00 0.00",      // the bank
                                    "1020 0 436.00 0.00",       // the till
                                    "1300 0 252.00 0.00",       // input VAT 18 %
                                    "1301 0 50.00 0.00",        // input VAT 5 %
                                    "2300 0 0.00 198.00",       // output VAT 18 %
                                    "2301 0 0.00 18.00",        // output VAT 5 %
                                    "2340 0 0.00 3400.00",      // the payroll's tax and contributions, unpaid
                                    "2341 0 0.00 14100.00",
                                    "2342 0 0.00 5625.00",
                                    "2343 0 0.00 375.00",
                                    "2344 0 0.00 900.00",
                                    "2400 0 0.00 50600.00",     // the nets, unpaid
                                    "6600 0 1350.00 0.00",      // the warehouse: 600 + 750
                                    "6610 0 354.00 0.00",       // the shop: 3 × 118.00
                                    "6690 0 0.00 100.00",       // the shop's margin
                                    "6691 0 0.00 54.00",        // the VAT left in the shop's prices
                                    "9000 0 0.00 10000.00"}));  // the capital
    // The year's result stays out of the balances: revenue 1260 + 200 −
    // cost of goods 850 − the trip 300 − the gross pay 75000 = −74690, the
    // opening voucher's difference (10680 debit − 85370 credit).
    EXPECT_EQ(carried.difference, -74690);
}

} // namespace
