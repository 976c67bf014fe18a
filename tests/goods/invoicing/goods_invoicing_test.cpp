// One supplier invoice over several receipts: the collective invoice's list,
// the invoice carried into earlier receipts, and the invoice's dependent
// costs spread over every receipt that carries it.

#include "core/formats.h"
#include "data/guard.h"
#include "goods/goods_receipt_fixture.h"

namespace kovra::goods::testing {
namespace {

using core::Currency;

class InvoicingTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        clientFlags(0, 0);
    }
    QString storedLine(const QString& key, const char* itemno, const char* column)
    {
        return db()
            .scalar(data::Sql(QStringLiteral("select %1 from dok2 where (dokbroj1=?) and (itemno=?)").arg(QLatin1String(column)),
                              {key, QLatin1String(itemno)}))
            .value<Currency>()
            .toString(2);
    }
    Currency amountOf(const QString& key)
    {
        return db().scalar(data::Sql("select pobaruva_f from dok1 where dokbroj1=?", {key})).value<Currency>();
    }
    QString header(const QString& key, const char* column)
    {
        return stored(QStringLiteral("select %1 from dok1 where dokbroj1=?").arg(QLatin1String(column)), {key});
    }
    // Two receipts of invoice F-1 in two warehouses, 300 (lines 200 and
    // 100) and 700 (one line), and one of another invoice; the first open.
    void invoiceOfTwoReceipts(const QString& secondHeader = {})
    {
        first = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                        {{"A1", {{"kol0", "2"}, {"cena02", "100"}, {"iznos02", "200"}, {"iznos2", "200"}, {"ddvp", "18"}}},
                         {"A2", {{"kol0", "1"}, {"cena02", "100"}, {"iznos02", "100"}, {"iznos2", "100"}, {"ddvp", "5"}}}},
                        QStringLiteral("faktura='F-1', pobaruva_f=300"), 1);
        second = receipt(QStringLiteral("P1"), QStringLiteral("prd"),
                         {{"A3", {{"kol0", "7"}, {"cena02", "100"}, {"iznos02", "700"}, {"iznos2", "700"}, {"ddvp", "18"}}}},
                         QStringLiteral("faktura='F-1', pobaruva_f=700") + secondHeader, 1);
        other = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                        {{"A1", {{"kol0", "1"}, {"cena02", "500"}, {"iznos02", "500"}, {"iznos2", "500"}}}},
                        QStringLiteral("faktura='F-2', pobaruva_f=500"), 2);
        open(QStringLiteral("M1"), QStringLiteral("prd"));
        ASSERT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), first);
    }
    QString amounts()
    {
        return storedLine(first, "A1", "iznos02") + u' ' + storedLine(first, "A2", "iznos02") + u' '
               + storedLine(second, "A3", "iznos02") + u' ' + storedLine(other, "A1", "iznos02");
    }
    QString first, second, other;
};

// Costs of 100 over receipts of 300 and 700 raise every line of the invoice
// by a tenth, once: the box goes back to "0"; a text that is no amount
// changes nothing.
TEST_F(InvoicingTest, DependentCostsRaiseEveryLineOfTheInvoiceOnce)
{
    invoiceOfTwoReceipts();
    window();
    const QString before = QStringLiteral("200.00 100.00 700.00 500.00");
    ASSERT_EQ(amounts(), before);

    w->Edit50->setText(QStringLiteral("abc"));
    w->Button204Click();
    EXPECT_EQ(amounts(), before);
    EXPECT_EQ(w->Edit50->text(), QStringLiteral("abc"));
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_TRUE(ui->dialogs().messages().last().contains(QStringLiteral("abc")));

    w->Edit50->setText(QStringLiteral("100"));
    w->Button204Click();
    EXPECT_EQ(amounts(), QStringLiteral("220.00 110.00 770.00 500.00"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Вкупната вредност на фактурата изнесува 1.100,00"));
    EXPECT_EQ(w->Edit50->text(), QStringLiteral("0"));
    // The lines' saved figures and the headers follow the new amounts.
    EXPECT_EQ(storedLine(first, "A1", "iznos2"), QStringLiteral("220.00"));
    EXPECT_EQ(storedLine(first, "A1", "cena02"), QStringLiteral("110.00"));
    EXPECT_EQ(amountOf(first), Currency::fromUnits(330));
    EXPECT_EQ(amountOf(second), Currency::fromUnits(770));
    // The open receipt shows what was written.
    EXPECT_EQ(line("A1", "iznos02"), QStringLiteral("220.00"));

    w->Button204Click();
    EXPECT_EQ(amounts(), QStringLiteral("220.00 110.00 770.00 500.00"));
}

// Receipts whose amounts sum to 0 take nothing; a posted receipt of the
// invoice refuses the spread over all of them, and the amount stays typed.
TEST_F(InvoicingTest, NothingIsSpreadOverNothingOrPastAPostedReceipt)
{
    invoiceOfTwoReceipts(QStringLiteral(", nalog='10-0001'"));
    window();
    const QString before = amounts();
    w->Edit50->setText(QStringLiteral("100"));
    EXPECT_THROW(w->Button204Click(), data::Refused);
    EXPECT_EQ(amounts(), before);
    EXPECT_EQ(w->Edit50->text(), QStringLiteral("100"));

    db().exec(QStringLiteral("update dok1 set nalog='', pobaruva_f=0"));
    w->Button204Click();
    EXPECT_EQ(amounts(), before);
    EXPECT_EQ(w->Edit50->text(), QStringLiteral("0"));
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());
}

// The collective invoice lists the partner's receipts of the kind up to the
// invoice date with the invoice's number or none, in any warehouse; the
// carry fills only those without number and voucher.
TEST_F(InvoicingTest, TheCollectiveInvoiceFillsOnlyUnpostedReceiptsUpToTheInvoiceDate)
{
    const QDate day(2025, 3, 1);
    const QString open_ = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                  QStringLiteral("faktura='F-9', dfak='2025-03-20', dval=30, valuta2='2025-04-19',"
                                                 " pobaruva_f=1000"),
                                  3, day.addDays(9));
    const QString free1 = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, QStringLiteral("pobaruva_f=100"), 1, day);
    const QString shop = receipt(QStringLiteral("P1"), QStringLiteral("prd"), {}, QStringLiteral("pobaruva_f=200"), 1,
                                 day.addDays(4));
    const QString posted = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                   QStringLiteral("nalog='10-0001', pobaruva_f=300"), 2, day.addDays(1));
    const QString later = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {}, QStringLiteral("pobaruva_f=50"), 4,
                                  day.addDays(24));
    const QString invoiced = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                     QStringLiteral("faktura='F-7', pobaruva_f=70"), 5, day.addDays(2));
    const QString otherPartner = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                         QStringLiteral("firma=56, pobaruva_f=80"), 6, day.addDays(2));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("dokbroj1"), open_));
    window();

    w->Button203Click();
    EXPECT_EQ(w->Label383->text(), QStringLiteral("1.600,00"));
    ASSERT_EQ(goods.Qnvlfak.recordCount(), 4);
    EXPECT_EQ(goods.Qnvlfak.fieldByName(QStringLiteral("dokbroj1"))->asString(), open_);

    w->Button236Click();
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("Ok"));
    for (const QString& key : {free1, shop}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(header(key, "faktura"), QStringLiteral("F-9"));
        EXPECT_EQ(header(key, "dfak"), QStringLiteral("2025-03-20"));
        EXPECT_EQ(header(key, "dval"), QStringLiteral("30"));
        EXPECT_EQ(header(key, "valuta2"), QStringLiteral("2025-04-19"));
    }
    for (const QString& key : {posted, later, otherPartner}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(header(key, "faktura"), QString());
    }
    EXPECT_EQ(header(invoiced, "faktura"), QStringLiteral("F-7"));

    // A double click brings the listed receipt forward in its warehouse.
    ASSERT_TRUE(goods.Qnvlfak.locate(QStringLiteral("dokbroj1"), shop));
    w->DBGrid130DblClick();
    EXPECT_EQ(goods.QMag_vl.fieldByName(QStringLiteral("mag"))->asString(), QStringLiteral("P1"));
    EXPECT_EQ(goods.Qvlez1.fieldByName(QStringLiteral("dokbroj1"))->asString(), shop);
}

// A receipt without partner leaves the list and its total as they were;
// one without invoice number carries nothing.
TEST_F(InvoicingTest, WithoutPartnerOrInvoiceNothingHappens)
{
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                QStringLiteral("firma=0, dfak='2025-03-20'"), 1);
    const QString earlier = receipt(QStringLiteral("M1"), QStringLiteral("prd"), {},
                                    QStringLiteral("firma=0, pobaruva_f=10"), 2, QDate(2025, 2, 1));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    ASSERT_TRUE(goods.QList_vl.locate(QStringLiteral("dokbroj1"), key));
    window();
    w->Button203Click();
    EXPECT_EQ(w->Label383->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(goods.Qnvlfak.isActive());
    w->Button236Click();
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());
    EXPECT_EQ(header(earlier, "faktura"), QString());
}

} // namespace
} // namespace kovra::goods::testing
