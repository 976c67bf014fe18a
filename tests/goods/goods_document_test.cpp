/*
 * Checks the goods rules that are plain functions of their arguments, so no database or window is
 * needed. Tables of cases cover the keys and numbers built for a document header, the quantities
 * and values a line moves, and the flags recommended for a document kind in a warehouse. Expected
 * values are written out by hand as text and compared exactly.
 */
#include "goods/document.h"
#include "goods/registers/warehouses.h"

#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::goods;
using core::Currency;

namespace {

// Amounts are given as text so that decimals such as 0.3333 never pass through binary floating
// point.
Currency c(const char* text)
{
    return Currency::fromString(QString::fromLatin1(text));
}

TEST(GoodsKeys, NumberedHeaderKeys)
{
    // The number is padded to five digits and longer ones are kept whole, followed by the
    // two-digit year and the mark: 17 with S gives 00017-25S. The invoice text is the full year,
    // the number padded to six digits and the mark, and appears only for otkb with warehouse kind
    // M.
    struct Case {
        const char* dok;
        const char* magVid;
        const char* znak;
        qint64 broj;
        const char* cbroj;
        const char* faktura;   // nullptr: the number gives no invoice text
    } cases[] = {
        {"prd", "M", "", 17, "00017-25", nullptr},
        {"prd", "M", "A", 123456, "123456-25A", nullptr},
        {"otkb", "M", "S", 17, "00017-25S", "2025000017S"},
        {"otkb", "M", "", 1234567, "1234567-25", "20251234567"},
        {"otkb", "P", "S", 17, "00017-25S", nullptr},
    };
    for (const Case& k : cases) {
        NumberedHeader h;
        h.kcg = QStringLiteral("1#2#2025");
        h.godina = 2025;
        // The code stays M1 even in the case with kind P, so it is magVid and not the first letter
        // of the code that decides about the invoice text.
        h.mag = QStringLiteral("M1");
        h.magVid = QString::fromLatin1(k.magVid);
        h.znak = QString::fromLatin1(k.znak);
        h.dok = QString::fromLatin1(k.dok);
        h.dokOpis = QStringLiteral("Откуп");
        h.broj = k.broj;
        const HeaderKeys keys = headerKeys(h);
        SCOPED_TRACE(k.broj);
        // The key takes the bare number, without padding or mark: 1#2#2025#M1#prd#17.
        EXPECT_EQ(keys.dokbroj1, QStringLiteral("1#2#2025#M1#") + h.dok + u'#' + QString::number(k.broj));
        EXPECT_EQ(keys.cbroj, QString::fromLatin1(k.cbroj));
        EXPECT_EQ(keys.opis, QStringLiteral("Откуп ") + QString::number(k.broj));
        EXPECT_EQ(keys.hasFaktura, k.faktura != nullptr);
        if (k.faktura) {
            EXPECT_EQ(keys.faktura, QString::fromLatin1(k.faktura));
        }
    }
    // A year below ten in its century keeps the leading zero.
    EXPECT_EQ(cg2(2007), QStringLiteral("-07"));
    EXPECT_EQ(magdok(QStringLiteral("P1"), QStringLiteral("DP")), QStringLiteral("P1#DP"));
    EXPECT_EQ(cmag(3, 14, QStringLiteral("K1")), QStringLiteral("3#14#K1"));
}

TEST(GoodsMovement, LineMovesByItsKind)
{
    // The values follow the order in which the fixture fills them from dok: vid, mat, dol, pob,
    // dol2, pob2. So the transfer moves stock, credits the first warehouse and debits the second.
    const KindFlags receipt{Receipts, 1, 1, 0, 0, 0};
    const KindFlags noStock{Receipts, 0, 1, 0, 0, 0};
    const KindFlags transfer{Issues, 1, 0, 1, 1, 0};
    const KindFlags receiptWithSecond{Receipts, 1, 1, 0, 1, 0};
    // cena1 values the first warehouse and cena2 the second: a transfer of 3 at 10 and 11 credits
    // 30 and debits 33. With mat 0 neither quantity nor value moves, even though dol is set. A
    // blank second warehouse counts as none, and a return keeps its side with a minus sign.
    struct Case {
        const char* name;
        KindFlags kind;
        const char* mag2;
        const char* kol0;
        const char* cena1;
        const char* cena2;
        const char* kol_vl, *kol_iz, *kol_vl2, *kol_iz2, *dolguva_m1, *pobaruva_m1, *dolguva_m2;
    } cases[] = {
        {"receipt", receipt, "", "5", "2.5", "0", "5", "0", "0", "0", "12.5", "0", "0"},
        {"no stock", noStock, "", "5", "2.5", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"transfer", transfer, "M2", "3", "10", "11", "0", "3", "3", "0", "0", "30", "33"},
        {"issue without a second warehouse", transfer, " ", "3", "10", "11", "0", "3", "0", "0", "0", "30", "0"},
        {"second warehouse only on issues", receiptWithSecond, "M2", "3", "10", "11", "3", "0", "0", "0", "30", "0", "0"},
        {"value to four decimals, halves to even", receipt, "", "0.3333", "0.3333", "0", "0.3333", "0", "0", "0",
         "0.1111", "0", "0"},
        {"returned quantity", receipt, "", "-2", "1.25", "0", "-2", "0", "0", "0", "-2.5", "0", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LineMovement m = lineMovement(k.kind, QString::fromLatin1(k.mag2), c(k.kol0), c(k.cena1), c(k.cena2));
        EXPECT_EQ(m.kol_vl, c(k.kol_vl));
        EXPECT_EQ(m.kol_iz, c(k.kol_iz));
        EXPECT_EQ(m.kol_vl2, c(k.kol_vl2));
        EXPECT_EQ(m.kol_iz2, c(k.kol_iz2));
        EXPECT_EQ(m.dolguva_m1, c(k.dolguva_m1));
        EXPECT_EQ(m.pobaruva_m1, c(k.pobaruva_m1));
        EXPECT_EQ(m.dolguva_m2, c(k.dolguva_m2));
        // Zero in every case, because none of the kinds above sets pob2.
        EXPECT_EQ(m.pobaruva_m2, Currency());
    }
}

TEST(GoodsWarehouses, RecommendedFlagsAndKinds)
{
    // One character per flag, nine in all. The same kind can differ by warehouse: prd has a fifth
    // flag in P1 that it lacks in M1. Pairs without a recommendation give nine zeros, not an empty
    // string.
    struct Case {
        const char* mag;
        const char* dok;
        const char* flags;
    } cases[] = {
        {"M1", "prd", "111100000"},   {"M2", "otkb", "100000000"}, {"M1", "povd", "101100000"},
        {"M1", "rshd", "010100000"},  {"P1", "prd", "111110000"},  {"P2", "popis", "000010000"},
        {"P1", "kckon", "000011000"}, {"P1", "kusok", "000000000"}, {"K1", "prd", "000000000"},
        {"M1", "DP", "000000000"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(vratipravilo(QString::fromLatin1(k.mag), QString::fromLatin1(k.dok)), QString::fromLatin1(k.flags))
            << k.mag << " " << k.dok;
    // The lists are compared in order, so rearranging the recommendations fails here too.
    EXPECT_EQ(recommendedKinds(QStringLiteral("M1")), (QStringList{"prd", "pri", "isk"}));
    EXPECT_EQ(recommendedKinds(QStringLiteral("P2")), (QStringList{"prd", "DP", "krcen"}));
    EXPECT_TRUE(recommendedKinds(QStringLiteral("K1")).isEmpty());
    EXPECT_EQ(priceBasisFor(QStringLiteral("M")).cgrupa, -1);
    EXPECT_EQ(priceBasisFor(QStringLiteral("P")).soddv, 1);
}

} // namespace
