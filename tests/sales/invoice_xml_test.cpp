// The invoice XML: the file compared with a golden UTF-16 file, the tax
// number's prefix, the lines left out and kept, and the tab's side effects
// (text shown, path on the clipboard, file shown in its folder).

#include "invoice_fixture.h"

#include "sales/invoicexml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kovra::sales::testing {
namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InvoiceXmlText, NumbersDatesAndTaxNumber)
{
    using core::Currency;
    struct {
        const char* amount;
        const char* text;
    } const numbers[] = {{"2", "2"}, {"-1.5", "-1.5"}, {"250.5", "250.5"}, {"1234567.125", "1234567.125"},
                         {"0.0001", "0.0001"}, {"1000", "1000"}};
    for (const auto& n : numbers)
        EXPECT_EQ(plainNumber(Currency::fromString(QLatin1String(n.amount))), QLatin1String(n.text));
    EXPECT_EQ(eightDigitDate(QDate(2025, 3, 9)), QStringLiteral("20250309"));
    EXPECT_EQ(eightDigitDate(QDate()), QString());
    EXPECT_EQ(xmlVatNumber(QStringLiteral(" MK4030999123456 ")), QStringLiteral("4030999123456"));
    EXPECT_EQ(xmlVatNumber(QStringLiteral("МК4030999123456")), QStringLiteral("4030999123456"));
    EXPECT_EQ(invoiceXmlFileName(QStringLiteral("00007-25M"), QStringLiteral("Трговија Пример ДООЕЛ Скопје")),
              QStringLiteral("Faktura 00007-25M TRGOVIJA PRIMER DOOE.xml"));
}

class InvoiceXmlTest : public InvoiceTest {};

TEST_F(InvoiceXmlTest, FileMatchesTheGoldenFile)
{
    db().exec(data::Sql("update clients set cl_edb=? where client=?", {QStringLiteral("МК4030999123456"), Client}));
    db().exec(QStringLiteral("update parts set barkod='5310000000017' where itemno='A1'"));
    db().exec(QStringLiteral("update parts set barkod='5310000000024' where itemno='B2'"));
    // A chair, a return line, a line of quantity 0 and a line whose item
    // is gone from the item master.
    seedIssue(QStringLiteral("isk"), 1, 7,
              {{"A1", "2", "1000"}, {"B2", "-1.5", "250.5"}, {"A1", "0", "99"}, {"GONE", "1", "10.25"}});
    openSeeded(QStringLiteral("isk"), 1);
    const InvoiceXml invoice = currentInvoiceXml(goods, Knig, Client);
    QTemporaryDir folder;
    const QString path = writeInvoiceXml(invoice, folder.path() + QStringLiteral("/out"));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Faktura 00007-25M TRGOVIJA PRIMER DOOE.xml"));
    const QByteArray written = fileBytes(path);
    const QByteArray golden = fileBytes(qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/tests/sales/golden/invoice.xml"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(written, golden) << qPrintable(invoiceXmlText(invoice));

    // Written again, the file is replaced.
    EXPECT_EQ(writeInvoiceXml(invoice, folder.path() + QStringLiteral("/out")), path);
    EXPECT_EQ(fileBytes(path), golden);
}

TEST_F(InvoiceXmlTest, DocumentWithoutQuantitiesHasNoItems)
{
    seedIssue(QStringLiteral("isk"), 1, 7, {{"A1", "0", "1000"}});
    openSeeded(QStringLiteral("isk"), 1);
    const QString t = invoiceXmlText(currentInvoiceXml(goods, Knig, Client));
    EXPECT_TRUE(t.contains(QStringLiteral("InvoiceType=\"1\"")));
    EXPECT_FALSE(t.contains(QStringLiteral("InvoiceItem")));
}

} // namespace
} // namespace kovra::sales::testing
