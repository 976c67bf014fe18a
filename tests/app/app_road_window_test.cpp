// The road's documents typed by an operator in the program's own windows,
// on the installation a first start makes: the warehouses and their posting
// kinds set in the warehouse window, a receipt at two VAT rates on the
// incoming tab and an invoice with a discount on the outgoing tab, each
// posted from its header into its voucher, the bank statement paying both
// imported and posted with their open items closed, the VAT book filled for
// the month from the goods documents, and the cash book of a month typed
// and posted, by keyboard and mouse only. The stored figures
// are the hand calculation written beside them.

#include "road_window.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;

namespace {

using namespace test::road;

TEST_F(RoadWindowTest, AReceiptAnInvoiceTheirPaymentsAndTheVatBookInTheWindows)
{
    goods::Dm1Goods& goods = app::DM1->goods;
    // The bureau keeps open items on its receivable and payable accounts.
    conn().exec(data::Sql("update clients set f_otvoreni=1 where knig=? and client=?", {s.knig, s.client}));
    test::Scenario(conn(), s).accountPair(QStringLiteral("1200"), QStringLiteral("2200"));

    // ---- The receipt on the incoming tab: M1, "Приемница", "Може
    // промени", "Може нов", "Нов"; the date, the supplier and the invoice
    // in the header; 10 × A1 at 100.00 and 20 × A2 at 50.00.
    openPage(goods::Tf_vi::PageIncoming);
    pick(vi->DBGrid1, QStringLiteral("M1"));
    pick(vi->DBGrid2, QStringLiteral("prd"));
    test::click(vi->CheckBox3);
    test::click(vi->CheckBox2);
    ASSERT_TRUE(vi->Button1->isEnabled());
    test::click(vi->Button1);
    ASSERT_TRUE(vi->DBEdit1->hasFocus()) << "the date box takes the focus after \"Нов\"";
    const QString receipt = goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    fill(vi->DBEdit1, QStringLiteral("02.03.2026"));
    fill(vi->DBEdit2, QStringLiteral("55"));
    fill(vi->DBEdit4, QStringLiteral("ВФ-1"));
    typeLines(vi->DBGrid6, {QStringLiteral("itemno"), QStringLiteral("kol0"), QStringLiteral("cena01")},
              {{QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("100")},
               {QStringLiteral("A2"), QStringLiteral("20"), QStringLiteral("50")}});
    // Its voucher typed into the header, then "Книг. налог": posted by the
    // receipt's kind: stock, input VAT 18 % and 5 %, the supplier.
    const QString receiptVoucher = sub + QStringLiteral("-0001");
    fill(vi->DBEdit6, receiptVoucher);
    QTest::mouseClick(vi->findChild<QLabel*>(QStringLiteral("Label_knignalog")), Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(voucher(receiptVoucher), (QStringList{"6600 0 2000.00 0.00", "1300 0 180.00 0.00", "1301 0 50.00 0.00",
                                                    "2200 55 0.00 2230.00"}));

    // ---- The invoice on the outgoing tab (leaving the incoming tab stores
    // the receipt): M1, "Испратница", 4 × A1 at 295.00 and 5 × A2 at 84.00
    // with VAT, 10 % off each, to the buyer.
    openPage(goods::Tf_vi::PageOutgoing);
    EXPECT_EQ(linesOf(receipt), QStringLiteral("A1 10, A2 20"));
    expectFigures(receipt, {{"osn1", "1000"},          // 10 × 100.00
                            {"ddv1", "180"},           // 18 % of 1000
                            {"osn2", "1000"},          // 20 × 50.00
                            {"ddv2", "50"},            // 5 % of 1000
                            {"dolguva_m1", "2000"},    // into stock at purchase price
                            {"pobaruva_f", "2230"}});  // owed to the supplier: 2000 + 180 + 50
    EXPECT_EQ(conn().scalar(data::Sql("select concat_ws(' ', data, firma, faktura) from dok1 where dokbroj1=?",
                                      {receipt}))
                  .toString(),
              QStringLiteral("2026-03-02 55 VF-1"));   // the invoice number kept as its search key

    auto* out = vi->findChild<sales::OutgoingTab*>();
    ASSERT_NE(out, nullptr);
    pick(out->DBGrid3, QStringLiteral("M1"));
    pick(out->DBGrid4, QStringLiteral("isk"));
    test::click(out->CheckBox1);
    test::click(out->CheckBox4);
    test::click(out->Button4);
    EXPECT_TRUE(test::gridTitles(out->DBGrid10).contains(QStringLiteral("Раб%")))
        << "the new document's kind gives line discounts: their columns show at once";
    const QString invoice = goods.Qizlez1.fieldByName(QStringLiteral("dokbroj1"))->asString();
    fill(out->DBEdit9, QStringLiteral("10.03.2026"));
    fill(out->DBEdit10, QStringLiteral("56"));
    // "Фактура": the next invoice number.
    QTest::mouseClick(out->Label41, Qt::LeftButton);
    test::processEvents();
    typeLines(out->DBGrid10,
              {QStringLiteral("itemno"), QStringLiteral("kol0"), QStringLiteral("cena0"), QStringLiteral("rabatp")},
              {{QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("295"), QStringLiteral("10")},
               {QStringLiteral("A2"), QStringLiteral("5"), QStringLiteral("84"), QStringLiteral("10")}});
    // Its voucher and "Книг. налог": the buyer, revenue, output VAT by rate,
    // the cost of the goods sold out of stock.
    const QString invoiceVoucher = sub + QStringLiteral("-0002");
    fill(out->DBEdit15, invoiceVoucher);
    QTest::mouseClick(out->Label45, Qt::LeftButton);
    test::processEvents();
    EXPECT_EQ(voucher(invoiceVoucher), (QStringList{"1200 56 1440.00 0.00", "7420 0 0.00 1260.00", "2300 0 0.00 162.00",
                                                    "2301 0 0.00 18.00", "7010 0 650.00 0.00", "6600 0 0.00 650.00"}));

    // ---- Back on the incoming tab, which stores the invoice.
    openPage(goods::Tf_vi::PageIncoming);
    EXPECT_EQ(linesOf(invoice), QStringLiteral("A1 4, A2 5"));
    expectFigures(invoice, {{"osn1", "900"},          // 4 × (250.00 − 10 %)
                            {"ddv1", "162"},          // 18 % of 900
                            {"osn2", "360"},          // 5 × (80.00 − 10 %)
                            {"ddv2", "18"},           // 5 % of 360
                            {"dolguva_f", "1440"},    // the buyer owes 900 + 162 + 360 + 18
                            {"pobaruva_m1", "650"}}); // out of stock at purchase price: 4 × 100 + 5 × 50
    EXPECT_EQ(conn().scalar(data::Sql("select faktura from dok1 where dokbroj1=?", {invoice})).toString(),
              QStringLiteral("00001-26"));

    // ---- The bank statement of 20 March, dropped into the statement
    // folder: the buyer pays the invoice, the bureau pays the supplier.
    // "Импорт на извод", "Импорт од фајлови", the voucher, "Отворени
    // ставки", "Пренеси во финансии": both open items closed.
    conn().exec(data::Sql("update clients set cl_smetka1=? where knig=? and client=?", {OwnAccount, s.knig, s.client}));
    {
        const money::StatementPosting open(conn(), s);
        EXPECT_EQ(open.openItems(QStringLiteral("1200"), 56).size(), 1u);
        EXPECT_EQ(open.openItems(QStringLiteral("2200"), 55).size(), 1u);
    }
    test::ProgramRun::menuItem("Importnaizvod1")->trigger();
    money::Tf_izvodi* bank = money::f_izvodi;
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(QDir().mkpath(bank->folder));
    {
        QFile headers(QDir(bank->folder).filePath(QStringLiteral("0001.300")));
        ASSERT_TRUE(headers.open(QIODevice::WriteOnly));
        headers.write(test::komercijalnaHeader(OwnAccount, 1, QStringLiteral("2026-03-20"), 2230, 1440).toUtf8() + "\r\n");
        QFile entries(QDir(bank->folder).filePath(QStringLiteral("0002.300")));
        ASSERT_TRUE(entries.open(QIODevice::WriteOnly));
        entries.write((test::komercijalnaLine(OwnAccount, QStringLiteral("Купувач"), 0, test::zeros(1440, 16),
                                              QStringLiteral("2026-03-20"), QStringLiteral("930"), BuyerAccount,
                                              QStringLiteral("Фактура 00001-26")) +
                       QStringLiteral("\r\n") +
                       test::komercijalnaLine(OwnAccount, QStringLiteral("Добавувач"), 2230, test::zeros(0, 16),
                                              QStringLiteral("2026-03-20"), QStringLiteral("930"), SupplierAccount,
                                              QStringLiteral("Фактура VF-1")) +
                       QStringLiteral("\r\n"))
                          .toUtf8());
    }
    test::showActive(bank);
    test::click(bank->Button1);
    ASSERT_EQ(test::gridRows(bank->DBGrid2).size(), 2) << qPrintable(dialogs().messages().join(u'\n'));
    const QString bankVoucher = sub + QStringLiteral("-0003");
    fill(bank->Edit1, bankVoucher);
    test::click(bank->CheckBox1);
    test::click(bank->Button6);
    EXPECT_EQ(voucher(bankVoucher),
              (QStringList{"1000 0 1440.00 2230.00", "1200 56 0.00 1440.00", "2200 55 2230.00 0.00"}));
    money::StatementPosting posted(conn(), s);
    EXPECT_TRUE(posted.openItems(QStringLiteral("1200"), 56).empty());
    EXPECT_TRUE(posted.openItems(QStringLiteral("2200"), 55).empty());

    // ---- The VAT book: the whole-document permission ticked in the main
    // menu, the book of received invoices and then of issued ones chosen
    // from its kind list, "Може нов", March in the period boxes, "Импорт од
    // материјално": each invoice with its amount and VAT per rate.
    test::ProgramRun::menuItem("N18")->trigger();
    ASSERT_TRUE(shell::Glaven0->wholeDocument());
    shell::Glaven0->moduleButton(QStringLiteral("b_kvif"))->click();
    books::Tf_kvif* vat = books::f_kvif;
    ASSERT_NE(vat, nullptr);
    test::showActive(vat);
    test::click(vat->CheckBox2);   // "Може нов"
    struct VatBook {
        const char* kind;
        const char* name;
        QStringList rows;   // faktura, iznos, ddv1, ddv2
    };
    for (const VatBook& v : {VatBook{"vfd", "Примени фактури", {"VF-1 2230.00 180.00 50.00"}},
                             {"ifd", "Издадени фактури", {"00001-26 1440.00 162.00 18.00"}}}) {
        test::click(vat->DBText1);
        pick(vat->DBGrid1, QString::fromUtf8(v.name));
        fill(vat->ME1, QStringLiteral("01/03/26"));
        fill(vat->ME2, QStringLiteral("31/03/26"));
        test::click(vat->Label16);
        const QStringList rows = vatBookRows(conn(), QLatin1String(v.kind));
        EXPECT_EQ(rows, v.rows) << v.kind << ' ' << qPrintable(dialogs().messages().join(u'\n'));
    }

    // Stock of every item: receipts − issues.
    for (auto [itemno, qty, value] : {std::tuple{"A1", "6", "600"},    // 10 − 4; 6 × 100.00
                                      {"A2", "15", "750"}}) {         // 20 − 5; 15 × 50.00
        const goods::StockFigure stock = goods::stockOf(conn(), s.kcg(), QStringLiteral("M1"), QLatin1String(itemno));
        EXPECT_EQ(stock.kolicina, cur(qty)) << itemno;
        EXPECT_EQ(stock.iznos, cur(value)) << itemno;
    }
}

// The cash book of March in its window: the month's sheet, two entries
// typed with their accounts (500 drawn from the bank into the till, 300
// paid out for a business trip), the voucher, "Контирање по Конто" and
// "Пренеси во налог".
TEST_F(RoadWindowTest, TheCashBookOfMarchTypedAndPostedInItsWindow)
{
    shell::Glaven0->moduleButton(QStringLiteral("B_blagajna"))->click();
    money::Tf_blagajna* book = money::f_blagajna;
    ASSERT_NE(book, nullptr);
    test::showActive(book);
    // The book's currency: a new workstation has none; the denar picked.
    test::focus(book->DBLookupComboBox1);
    test::pressKey(book->DBLookupComboBox1, Qt::Key_Down);
    ASSERT_EQ(book->DBLookupComboBox1->keyValue().toString(), QStringLiteral("DEN"));
    const QStringList sheets = test::gridRows(book->DBGrid1);
    ASSERT_EQ(sheets.size(), 12) << qPrintable(sheets.join(u'\n'));
    test::clickCell(book->DBGrid1, 2, 0);   // March
    // "Дополнителни колони" (the voucher) and "Единица, Конто и Ден".
    test::click(book->CheckBox1);
    test::click(book->CheckBox2);
    ASSERT_TRUE(test::waitUntil([&] { return book->DBEdit1->isVisible(); }));
    typeLines(book->DBGrid2,
              {QStringLiteral("data"), QStringLiteral("opis"), QStringLiteral("vlez"), QStringLiteral("izlez"),
               QStringLiteral("konto")},
              {{QStringLiteral("21-03-26"), QStringLiteral("Од банка"), QStringLiteral("500"), QStringLiteral("0"),
                QStringLiteral("1000")},
               {QStringLiteral("23-03-26"), QStringLiteral("Службен пат"), QStringLiteral("0"), QStringLiteral("300"),
                QStringLiteral("4400")}});
    test::pressKey(book->DBGrid2, Qt::Key_Up);   // the last entry left: saved
    EXPECT_EQ(test::gridRows(book->DBGrid2).size(), 2);

    const QString cashVoucher = sub + QStringLiteral("-0004");
    fill(book->DBEdit1, cashVoucher);
    test::click(book->Button3);
    ASSERT_TRUE(book->Button4->isEnabled()) << qPrintable(dialogs().messages().join(u'\n'));
    test::click(book->Button4);
    // The receipt credits the bank, the payment debits the expense; the
    // till takes both: 500 in, 300 out.
    EXPECT_EQ(voucher(cashVoucher),
              (QStringList{"1000 0 0.00 500.00", "4400 0 300.00 0.00", "1020 0 500.00 300.00"}));
}

} // namespace
