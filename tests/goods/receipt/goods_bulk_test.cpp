// Leaving the incoming lines (write, total check and its warning) and the
// passes that set every line of a receipt.

#include "goods/goods_receipt_fixture.h"

namespace kovra::goods::testing {
namespace {

using BulkTest = ReceiptTest;

// Two lines whose amounts with VAT add up to 237.
std::vector<ReceiptLine> twoLines()
{
    return {{"A1", {{"kol0", "1"}, {"cena02", "100"}, {"iznos02", "100"}, {"iznos2", "100"}, {"ddvp", "18"}}},
            {"A3", {{"kol0", "1"}, {"cena02", "137"}, {"iznos02", "137"}, {"iznos2", "137"}, {"ddvp", "18"}}}};
}

// Each case stores a receipt, opens it, leaves the lines once, then checks both the returned
// warning and the header total in the database. The two belong together: a repair changes the
// total and returns no text, while a warning leaves the total as it was.
TEST_F(BulkTest, LeavingTheLinesChecksTheTotal)
{
    struct Case {
        const char* what;
        const char* dok;
        const char* header;          // dok1 assignments
        const char* message;         // expected warning, empty for none
        const char* pobaruvaAfter;   // the header's pobaruva_f afterwards
    };
    // The lines add up to 237, so 238 is off by 1 and stays, while 247 is off by 10 and becomes
    // 237. With nalog set the header may not change, so the same 10 gives a warning that ends with
    // the header's total and the lines' total, "247 237". A posted 242 is off by 5 and passes on
    // its own, but not once dolguva_m1 is off as well.
    const Case cases[] = {
        {"agrees within 1: no repair", "prd", "pobaruva_f=238", "", "238.00"},
        {"off by 10, may change: repaired", "prd", "pobaruva_f=247", "", "237.00"},
        {"off by 10, posted: warned", "prd", "pobaruva_f=247, nalog='10-0001'",
         "Внимание!!! Вкупниот збир не е точен.247 237", "247.00"},
        {"off by 5 with the stock value off by 1, posted: warned", "prd",
         "pobaruva_f=242, dolguva_m1=1, nalog='10-0001'", "Внимание!!! Вкупниот збир не е точен.242 237", "242.00"},
        {"off by 5, posted: within the check", "prd", "pobaruva_f=242, nalog='10-0001'", "", "242.00"},
        {"import: never checked", "uvoz", "pobaruva_f=999, nalog='10-0001'", "", "999.00"},
        {"buy-off: never checked", "otkb", "pobaruva_f=999, nalog='10-0001'", "", "999.00"},
    };
    for (const Case& c : cases) {
        // Every case starts without the receipts of the one before, so the stored total can only
        // come from its own header.
        clearReceipts();
        const QString key = receipt(QStringLiteral("M1"), QLatin1String(c.dok), twoLines(), QString::fromUtf8(c.header));
        open(QStringLiteral("M1"), QLatin1String(c.dok));
        EXPECT_EQ(goods.leaveIncomingLines(), QString::fromUtf8(c.message)) << c.what;
        // Compared as currency, so the number of decimals in the text read back does not matter.
        EXPECT_EQ(core::Currency::fromString(stored(QStringLiteral("select pobaruva_f from dok1 where dokbroj1=?"), {key})),
                  core::Currency::fromString(QLatin1String(c.pobaruvaAfter)))
            << c.what;
    }
}

TEST_F(BulkTest, LeavingTheGridWhileASearchIsOpenWritesNothing)
{
    // The header is 10 above the lines and not posted, so a check that runs must turn 247 into
    // 237. That makes pobaruva_f show whether the check ran, while opis shows whether the line was
    // written.
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("prd"), twoLines(), QStringLiteral("pobaruva_f=247"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    window();
    // A line changed in the dataset only.
    goods.Qvlez2.locate(QStringLiteral("itemno"), QStringLiteral("A1"));
    // Posting the dataset does not reach dok2 yet; leaving the grid is what writes the line.
    goods.Qvlez2.edit();
    goods.Qvlez2.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("нов опис"));
    goods.Qvlez2.post();
    const QString opis = QStringLiteral("select opis from dok2 where dokbroj1=? and itemno='A1'");
    const QString pobaruva = QStringLiteral("select pobaruva_f from dok1 where dokbroj1=?");

    // With the flag up, leaving the grid must skip both steps: the description stays empty in the
    // table and the total stays 247.
    w->nesreduvaj = true;
    w->DBGrid6Exit();
    EXPECT_EQ(stored(opis, {key}), QString());
    EXPECT_TRUE(stored(pobaruva, {key}).startsWith(QLatin1String("247")));

    // The same exit with the flag down does both, and silently, because an unposted header is
    // repaired and not warned about.
    w->nesreduvaj = false;
    w->DBGrid6Exit();
    EXPECT_EQ(stored(opis, {key}), QStringLiteral("нов опис"));
    EXPECT_TRUE(stored(pobaruva, {key}).startsWith(QLatin1String("237")));
    EXPECT_TRUE(ui->dialogs().messages().isEmpty());
}

TEST_F(BulkTest, DocumentDiscountPricesEveryLineFromItsNetPrice)
{
    // A line with a list price keeps cena01 x V; one without takes the
    // line's and the document's discounts too: 0.9 x 0.95 = 0.855.
    receipt(QStringLiteral("M1"), QStringLiteral("prd"),
            {{"A1", {{"kol0", "2"}, {"cena0", "100"}, {"cena01", "90"}, {"iznos01", "180"}, {"ddvp", "18"}}},
             {"A3", {{"kol0", "2"}, {"cena01", "100"}, {"iznos01", "200"}, {"ddvp", "18"}, {"rabatp2", "10"}}},
             {"A2", {{"kol0", "1"}, {"cena01", "100"}, {"iznos01", "100"}, {"ddvp", "5"}, {"rabatp2", "100"}}}},
            QStringLiteral("grabat=5"));
    open(QStringLiteral("M1"), QStringLiteral("prd"));
    goods.documentDiscountPass();
    // A1 is 90 x 1.18 = 106.20 and twice that 212.40, so the document's 5% is not taken again. A3
    // is 100 x 0.855 x 1.18 = 100.89. A2 has a line discount of 100%, which must not bring the
    // price to zero: it keeps 100 x 1.05 = 105.00, without the document's discount either.
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"A1", "106.20", "212.40"}, {"A3", "100.89", "201.78"}, {"A2", "105.00", "105.00"}};
    for (auto [itemno, cena02, iznos02] : expected) {
        EXPECT_EQ(line(itemno, "cena02"), QLatin1String(cena02)) << itemno;
        EXPECT_EQ(line(itemno, "iznos02"), QLatin1String(iznos02)) << itemno;
    }
}

TEST_F(BulkTest, RetailValuePassByWarehouseKind)
{
    struct Case {
        const char* mag;
        const char* header;
        const char* iznos3;   // after the pass
        const char* iznos2;   // re-saved: the amount with VAT again
    };
    const Case cases[] = {
        {"P1", "", "31.00", "37.26"},                 // 3 x 10.35 = 31.05 in whole denars
        {"M1", "", "7.00", "37.26"},                  // no retail value in a warehouse, still saved
        {"M1", "nalog='10-0001'", "7.00", "1.00"},    // posted: left alone
    };
    for (const Case& c : cases) {
        clearReceipts();
        // iznos3 = 7 and iznos2 = 1 deliberately disagree with the other amounts. A 7 that
        // survives means the retail value was not computed, and a 1 that survives means the line
        // was not saved at all.
        receipt(QLatin1String(c.mag), QStringLiteral("prd"),
                {{"A1", {{"kol0", "3"}, {"cena3", "10.35"}, {"iznos3", "7"}, {"cena01", "10.5254"},
                         {"iznos01", "31.5763"}, {"cena02", "12.42"}, {"iznos02", "37.26"}, {"iznos2", "1"},
                         {"ddvp", "18"}}}},
                QLatin1String(c.header));
        open(QLatin1String(c.mag), QStringLiteral("prd"));
        goods.retailValuePass();
        EXPECT_EQ(line("A1", "iznos3"), QLatin1String(c.iznos3)) << c.mag << c.header;
        EXPECT_EQ(line("A1", "iznos2"), QLatin1String(c.iznos2)) << c.mag << c.header;
        // The pass must leave this flag down when it ends, also when the receipt is posted and no
        // line changes.
        EXPECT_FALSE(goods.flagimport);
    }
}

TEST_F(BulkTest, VatPassInAShopKeepsTheAmountWithVat)
{
    // The line starts at 5%: 118 / 1.05 = 112.38 net. The pass sets 18% and holds the 118 with
    // VAT, so the net amount has to move to 118 / 1.18 = 100.00. Holding the net amount instead
    // would give 132.61 with VAT.
    receipt(QStringLiteral("P1"), QStringLiteral("prd"),
            {{"A1", {{"kol0", "1"}, {"cena01", "112.38"}, {"iznos01", "112.38"}, {"cena02", "118"},
                     {"iznos02", "118"}, {"ddvp", "5"}}}});
    open(QStringLiteral("P1"), QStringLiteral("prd"));
    goods.vatResetPass();
    EXPECT_EQ(line("A1", "ddvp"), QStringLiteral("18.00"));
    EXPECT_EQ(line("A1", "iznos02"), QStringLiteral("118.00"));
    EXPECT_EQ(line("A1", "iznos01"), QStringLiteral("100.00"));
}

TEST_F(BulkTest, EcdGoesIntoEveryLinesLot)
{
    const QString key = receipt(QStringLiteral("M1"), QStringLiteral("uvoz"), twoLines(), QStringLiteral("ECD='25MK01'"));
    open(QStringLiteral("M1"), QStringLiteral("uvoz"));
    goods.ecdToLot();
    // Read from the table and joined over both lines, so a line the pass missed or did not write
    // changes the text.
    EXPECT_EQ(stored(QStringLiteral("select group_concat(lot order by itemno) from dok2 where dokbroj1=?"), {key}),
              QStringLiteral("25MK01,25MK01"));
}

} // namespace
} // namespace kovra::goods::testing
