// The printed periodic count: groups with their totals, serial numbers
// under their item, zeros hidden in the difference columns, a PDF written.

#include "goods/inventory/count_print.h"
#include "report/exports.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::goods::testing {
namespace {

using core::Currency;

// Builds a small count comparison by hand, lays it out as a report and checks the text of its
// pages, then exports the same pages to a PDF and reads back its first bytes. No database takes
// part: the row helper works out each item's differences and amounts itself, so the expected
// totals follow from the quantities and prices given.
Currency c(const char* v) { return Currency::fromString(QLatin1String(v)); }

CountRow row(const char* grp, const char* itemno, const char* ksaldo, const char* kvlez, const char* cena)
{
    CountRow r;
    r.grp = QLatin1String(grp);
    r.grupa_opis = QStringLiteral("Група ") + r.grp;
    r.itemno = QLatin1String(itemno);
    r.opis_item = QStringLiteral("Артикал ") + r.itemno;
    r.em = QStringLiteral("кг");
    r.ksaldo = c(ksaldo);
    r.kvlez = c(kvlez);
    r.cena = c(cena);
    r.dolguva = r.kvlez * r.cena;
    // One difference at most is set; the other stays at its default.
    if (r.kvlez < r.ksaldo)
        r.kusok = r.ksaldo - r.kvlez;
    else
        r.visok = r.kvlez - r.ksaldo;
    r.ikusok = r.kusok * r.cena;
    r.ivisok = r.visok * r.cena;
    return r;
}

TEST(CountPrintTest, GroupsTotalsAndSerialRowsInThePdf)
{
    CountComparison cmp;
    // Group 1 counts 8 x 1000 + 3 x 5 = 8.015,00, short 2 x 1000 and over 2 x 5; S1 adds 100 to
    // the value and to the shortage, giving 8.115,00 and 2.100,00.
    cmp.rows = {row("1", "A1", "10", "8", "1000"), row("1", "A2", "1", "3", "5"), row("2", "S1", "2", "1", "100")};
    cmp.serials = {{QStringLiteral("S1"), QStringLiteral("SB-77"), 1, 1}, {QStringLiteral("S1"), QStringLiteral("SB-78"), 1, 0}};
    CountTitle t;
    t.mag = QStringLiteral("M1");
    t.mag_opis = QStringLiteral("Главен магацин");
    t.data = QDate(2025, 6, 30);
    t.klient = QStringLiteral("Клиент");
    t.godina = 2025;
    const report::PreparedReport pages = countReport(cmp, t);
    QStringList all;
    for (int p = 0; p < pages.pageCount(); ++p)
        all += pages.pageText(p);
    const QString text = all.join(u'\n');
    for (const char* part : {"ПЕРИОДИЧЕН ПОПИС", "Во магацин: M1  Главен магацин", "Дата: 30.06.2025", "Вкупно 1:",
                             "8.015,00", "2.000,00", "10,00", "Вкупно:", "8.115,00", "2.100,00", "SB-78",
                             "Пописна комисија"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();

    QTemporaryDir dir;
    // Setting KOVRA_COUNT_PDF keeps the file for viewing; otherwise it goes with the temporary
    // directory.
    const QString path = qEnvironmentVariableIsSet("KOVRA_COUNT_PDF") ? qEnvironmentVariable("KOVRA_COUNT_PDF")
                                                                        : dir.filePath(QStringLiteral("count.pdf"));
    ASSERT_TRUE(report::exportPdf(pages, path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

} // namespace
} // namespace kovra::goods::testing
