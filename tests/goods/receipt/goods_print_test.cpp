// The receipt's printed forms: which layouts a kind prints, the receipt
// with its total (also as PDF), the stock count by item group, the order
// form's logo and stamp, and the colour rows under their size titles.

#include "goods/receipt/incoming_print.h"
#include "goods/goods_receipt_fixture.h"
#include "report/exports.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace kovra::goods::testing {
namespace {

// Fixture for the printed forms. The tests look at the prepared report, its texts and picture
// items, and not at drawn pages.
class PrintTest : public ReceiptTest {
protected:
    // The third and fourth values of the client are the logo and stamp paths, and the last makes
    // the stock count follow the search text. The default prints with a name only.
    ReceiptPrints prints(PrintingClient client = {QStringLiteral("Клиент"), {}, {}, {}, false})
    {
        return ReceiptPrints(goods, std::move(client));
    }
    static QString text(const report::PreparedReport& r)
    {
        // Each text item becomes a line of its own, so a test can match neighbouring items with a
        // line break between them.
        QStringList all;
        for (int p = 0; p < r.pageCount(); ++p)
            all += r.pageText(p);
        return all.join(u'\n');
    }
    static int images(const report::PreparedReport& r)
    {
        // The comparison adds 1 for each picture item and 0 for the others.
        int n = 0;
        for (const report::PreparedPage& p : r.pages)
            for (const report::PreparedItem& i : p.items)
                n += i.kind == report::PreparedItem::Kind::Image;
        return n;
    }
};

TEST_F(PrintTest, EachKindPrintsItsLayouts)
{
    struct Case {
        const char* dok;
        bool a5, partner;
        QStringList expected;
    };
    // The lists are compared in order, so frxRfnZad has to come second. The paper size switches
    // frxRQvlez2 to frxRQvlez2a, while the price and count layouts appear under one name in rows
    // of both sizes.
    const Case cases[] = {
        {"krcen", false, true, {"frxRkcena"}},
        {"kckon", true, true, {"frxRkcena"}},
        {"popis", false, true, {"frxRQpopis"}},
        {"tpop", true, false, {"frxRQpopis"}},
        {"prd", false, true, {"frxRQvlez2"}},
        {"prd", true, true, {"frxRQvlez2a"}},
        {"fnzd", false, true, {"frxRQvlez2", "frxRfnZad"}},
        {"fink", true, true, {"frxRQvlez2a", "frxRfnZad"}},
        {"povd", false, false, {"frxRQvlez2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiptPrints::layouts(QLatin1String(c.dok), c.a5, c.partner), c.expected) << c.dok;
}

TEST_F(PrintTest, TheReceiptRendersWithItsTotalOnA4AndA5)
{
    // Net values are 500 + 400 + 30 = 930,00, and with VAT 590 + 420 + 35.4 = 1.045,40. The amount
    // to pay is 1.045,00 because it comes from pobaruva_f on the header and not from the sum of
    // the lines.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"),
            {{"A1", {{"kol0", "10"}, {"cena01", "50"}, {"iznos01", "500"}, {"ddvp", "18"}, {"cena02", "59"},
                     {"iznos02", "590"}, {"iznos2", "590"}}},
             {"A2", {{"kol0", "4"}, {"cena01", "100"}, {"iznos01", "400"}, {"ddvp", "5"}, {"cena02", "105"},
                     {"iznos02", "420"}, {"iznos2", "420"}}},
             {"A3", {{"kol0", "1.5"}, {"cena01", "20"}, {"iznos01", "30"}, {"ddvp", "18"}, {"cena02", "23.6"},
                     {"iznos02", "35.4"}, {"iznos2", "35.4"}}}},
            QStringLiteral("pobaruva_f=1045, faktura='Ф-77'"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // Page heights in millimetres: 297 for upright A4 and 148 for A5 lying on its side.
    for (auto [name, height] : {std::pair{"frxRQvlez2", 297.0}, {"frxRQvlez2a", 148.0}}) {
        const report::PreparedReport r = prints().print(QLatin1String(name));
        // An assertion and not an expectation, because the next line takes the first page without
        // asking whether there is one.
        ASSERT_EQ(r.pageCount(), 1) << name;
        EXPECT_NEAR(r.pages[0].size.height(), height, 1.0) << name;
        const QString all = text(r);
        for (const char* part : {"Брашно", "Шеќер", "Сол", "Ф-77", "930,00", "1.045,40", "Вкупно за плаќање: 1.045,00"})
            EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << name << " " << part;
    }

    QTemporaryDir dir;
    // With KOVRA_RECEIPT_PDF set, the file is written there and outlives the test; otherwise it
    // goes with the temporary directory.
    const QString path = qEnvironmentVariableIsSet("KOVRA_RECEIPT_PDF") ? qEnvironmentVariable("KOVRA_RECEIPT_PDF")
                                                                          : dir.filePath(QStringLiteral("receipt.pdf"));
    report::exportPdf(prints().print(QStringLiteral("frxRQvlez2")), path);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The signature is enough to tell that a PDF was written; the content was checked on the
    // prepared report.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}

TEST_F(PrintTest, TheStockCountSumsPerItemWithinItsGroup)
{
    // Two count sheets of the same day: A1 counted on both; the items of
    // group 001 come first, A3 before A1 when the search text orders them.
    db().exec(QStringLiteral("update parts set zbirno='b' where itemno='A1'"));
    // The search text a puts A3 before A1, which has b, the reverse of their codes. That makes the
    // two orders tell each other apart.
    db().exec(QStringLiteral("update parts set zbirno='a', ddvt=1 where itemno='A3'"));
    db().exec(QStringLiteral("update parts set ddvt=2 where itemno='A2'"));
    // Two pieces at 10 make 20. The same line goes on both sheets, so A1 must come out as 40 in
    // one row.
    const Columns a1{{"kol0", "2"}, {"kol_vl", "2"}, {"cena_m1", "10"}, {"dolguva_m1", "20"}};
    receipt(QStringLiteral("M1"), QStringLiteral("popis"),
            {{"A1", a1}, {"A2", {{"kol0", "1"}, {"kol_vl", "1"}, {"cena_m1", "7"}, {"dolguva_m1", "7"}}}});
    receipt(QStringLiteral("M1"), QStringLiteral("popis"),
            {{"A1", a1}, {"A3", {{"kol0", "5"}, {"kol_vl", "5"}, {"cena_m1", "1"}, {"dolguva_m1", "5"}}}}, {}, 2);
    open(QStringLiteral("M1"), QStringLiteral("popis"));
    // A2 is last either way, since the ordering works within a group and A2 belongs to group 002.
    for (auto [rediabc, order] : {std::pair{false, "A1,A3,A2"}, {true, "A3,A1,A2"}}) {
        const QString all = text(prints({QStringLiteral("Клиент"), {}, {}, {}, rediabc}).print(QStringLiteral("frxRQpopis")));
        const QStringList codes = QString::fromLatin1(order).split(u',');
        // The search starts at the title of the first group and each code is looked for after the
        // one before it, so finding them all proves their order.
        qsizetype at = all.indexOf(QStringLiteral("Група 001"));
        ASSERT_GE(at, 0);
        for (const QString& code : codes) {
            // A2 must stand under the title of its own group, so the search first moves on to that
            // title.
            if (code == u"A2") {
                const qsizetype group = all.indexOf(QStringLiteral("Група 002"), at);
                ASSERT_GT(group, at) << order;
                at = group;
            }
            const qsizetype next = all.indexOf(code, at);
            EXPECT_GT(next, at) << order << " " << code.toStdString();
            at = next;
        }
        // Values are A1 40, A3 5 and A2 7. The tariff check below expects their sum 52, split into
        // 45 for A1 and A3 and 7 for A2.
        EXPECT_TRUE(all.contains(QStringLiteral("40,00"))) << "A1 summed over both sheets";
        EXPECT_TRUE(all.contains(QStringLiteral("Вкупно група 001:"))) << order;
        // The value again by VAT tariff: A1 and A3 at 18 %, A2 at 5 %.
        EXPECT_TRUE(all.contains(QStringLiteral("Вкупно:\n52,00\n0,00\n45,00\n7,00\n0,00"))) << all.toStdString();
    }
}

TEST_F(PrintTest, TheOrderFormShowsTheLogoAndTheStampWhenTheirFilesExist)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    const QString stamp = dir.filePath(QStringLiteral("pecat.png"));
    // The form needs picture files that can really be read, so a small one is drawn and saved
    // under both names.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(Qt::red));
    ASSERT_TRUE(image.save(logo));
    ASSERT_TRUE(image.save(stamp));
    receipt(QStringLiteral("M1"), QStringLiteral("fnzd"), {{"A1", {{"kol0", "1"}, {"iznos02", "10"}}}});
    open(QStringLiteral("M1"), QStringLiteral("fnzd"));
    struct Case {
        const char* what;
        QString logo, stamp;
        bool stampTicked;
        int images;
    };
    // The last case keeps the stamp ticked but points to files that do not exist: the form must
    // print without pictures and not fail.
    const Case cases[] = {
        {"both files, stamp ticked", logo, stamp, true, 2},
        {"stamp not ticked", logo, stamp, false, 1},
        {"missing files", dir.filePath(QStringLiteral("no.png")), dir.filePath(QStringLiteral("no2.png")), true, 0},
    };
    for (const Case& c : cases) {
        const report::PreparedReport r =
            prints({QStringLiteral("Клиент"), QStringLiteral("Петре Петров"), c.logo, c.stamp, false})
                .print(QStringLiteral("frxRfnZad"), c.stampTicked);
        EXPECT_EQ(images(r), c.images) << c.what;
        // The printed text shows that the form was really filled in, which a count of 0 pictures
        // alone would not.
        EXPECT_TRUE(text(r).contains(QStringLiteral("Петре Петров"))) << c.what;
    }
}

TEST_F(PrintTest, ColourRowsPrintUnderTheirSizeTitles)
{
    // Only A1 gets a size group, so the table heading is expected once although the receipt has
    // two lines.
    db().exec(QStringLiteral("update parts set vidsize='KOS' where itemno='A1'"));
    // The number in red links a title to a quantity column: XS at 1 goes with k1, and XXL at 3
    // with k3. X17 at 17 must stay off the page.
    db().exec(QStringLiteral("insert into sizes2 (vidsize, isize, red) values ('KOS','XS',1), ('KOS','XXL',3),"
                             " ('KOS','X17',17)"));
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"),
                                {{"A1", {{"kol0", "7"}}}, {"A2", {{"kol0", "1"}}}});
    const qint64 line = db().scalar(QStringLiteral("select iddok2 from dok2 where itemno='A1'")).toLongLong();
    // Colour CRV has 2 of XS and 5 of XXL, together the line's 7 pieces. The row is attached by
    // the line number read back above.
    db().exec(data::Sql("insert into sizeskol (dokbroj1, iddok2, icolor, k1, k3) values (?,?,'CRV',2,5)", {key, line}));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    // Kept as a list so that 2 and 5 must match a whole printed item; in the joined text they
    // could be part of another number.
    const QStringList page = prints().colourSizes().pageText(0);
    const QString all = page.join(u'\n');
    for (const char* part : {"XS", "XXL", "CRV", "2", "5"})
        EXPECT_TRUE(page.contains(QLatin1String(part))) << part;
    EXPECT_FALSE(all.contains(QStringLiteral("X17")));
    EXPECT_EQ(all.count(QStringLiteral("Боја / величина")), 1) << "A2 has no size group";
}

} // namespace
} // namespace kovra::goods::testing
