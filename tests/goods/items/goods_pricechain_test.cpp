// The price chain of an incoming line, rule by rule.

#include "core/errors.h"
#include "goods/items/pricechain.h"

#include <gtest/gtest.h>

namespace kovra::goods {
namespace {

using core::Currency;

// Amounts are written as text, so a value such as 72.4576 does not pass through a binary
// floating-point number.
Currency c(const char* text)
{
    return Currency::fromString(QLatin1String(text));
}

// The line's values in the order of PriceLine's members; the rest zero.
PriceLine L(std::initializer_list<Currency> values)
{
    // The position in the braces picks the member: in L({c("2"), {}, {}, c("100")}) the 2 goes to
    // kol0 and the 100 to cena01, while {} leaves a zero. The index is not checked, so a list may
    // hold at most twelve values, and a change of this order shifts every row of the tables below.
    Currency PriceLine::*const order[] = {&PriceLine::kol0,    &PriceLine::cena0,   &PriceLine::rabatp,
                                          &PriceLine::cena01,  &PriceLine::iznos01, &PriceLine::rabatp2,
                                          &PriceLine::ddvp,    &PriceLine::cena02,  &PriceLine::iznos02,
                                          &PriceLine::staracena, &PriceLine::cena3, &PriceLine::iznos3};
    PriceLine line;
    int i = 0;
    for (Currency v : values)
        line.*order[i++] = v;
    return line;
}

// One row of the rule table: the edited column, the surroundings, the line before the rule and the
// whole line expected after it.
struct Case {
    const char* what;
    int column;
    PriceContext ctx;
    PriceLine in;
    PriceLine out;
};

// The defaults describe a plain line in store M1 without grabat. magVid is always the first letter
// of mag, so "P1" gives "P", which the cases below use as a shop, and "M1" gives "M".
PriceContext ctx(const char* dok, const char* mag = "M1", int fl2 = 0, const char* grabat = "0", int dol = 1)
{
    PriceContext x;
    x.dok = QLatin1String(dok);
    x.mag = QLatin1String(mag);
    x.magVid = x.mag.left(1);
    x.fl2 = fl2;
    x.grabat = c(grabat);
    x.dol = dol;
    return x;
}

// Amounts are compared as text with four decimals, so a failure shows readable numbers together
// with the case and the member. A member added to PriceLine must be added here too, or its changes
// go unnoticed.
void expectLine(const PriceLine& got, const PriceLine& want, const char* what)
{
    const struct {
        const char* name;
        Currency PriceLine::*field;
    } fields[] = {
        {"kol0", &PriceLine::kol0},       {"cena0", &PriceLine::cena0},   {"rabatp", &PriceLine::rabatp},
        {"cena01", &PriceLine::cena01},   {"iznos01", &PriceLine::iznos01}, {"rabatp2", &PriceLine::rabatp2},
        {"ddvp", &PriceLine::ddvp},       {"cena02", &PriceLine::cena02}, {"iznos02", &PriceLine::iznos02},
        {"staracena", &PriceLine::staracena}, {"cena3", &PriceLine::cena3}, {"iznos3", &PriceLine::iznos3},
    };
    for (const auto& f : fields)
        EXPECT_EQ((got.*f.field).toString(4), (want.*f.field).toString(4)) << what << ": " << f.name;
}

// The rabatp and rabatp2 rows run in opposite directions. With rabatp, 100 less 10 % and less 5 %
// is 85.5 gross, and 85.5 / 1.18 = 72.4576 net. With rabatp2, 100 stays the gross price and the
// net price is worked back: 100 / 0.95 / 0.9 / 1.18 = 99.1179. In levelling, 10 % off 450 is 405,
// which becomes 400 when the discount was edited but stays 405 when the old price was; 95 gives
// 85.5 and so 86.
TEST(PriceChain, RulesOfTheEditedColumn)
{
    // kol0, cena0, rabatp, cena01, iznos01, rabatp2, ddvp, cena02, iznos02, staracena, cena3, iznos3
    const Case cases[] = {
        {"net price, 18 %, fl2 0", ColCena01, ctx("prd"),
         L({c("2"), {}, {}, c("100"), {}, {}, c("18")}),
         L({c("2"), {}, {}, c("100"), c("200"), {}, c("18"), c("118"), c("236")})},
        {"net price, 18 %, fl2 1", ColCena01, ctx("prd", "M1", 1),
         L({c("2"), {}, {}, c("100"), {}, {}, c("18")}),
         L({c("2"), {}, {}, c("100"), c("200"), {}, c("18"), c("100"), c("200")})},
        {"list price with rabatp 10 and grabat 5", ColCena0, ctx("prd", "M1", 0, "5"),
         L({c("1"), c("100"), c("10"), {}, {}, {}, c("18")}),
         L({c("1"), c("100"), c("10"), c("72.4576"), c("72.4576"), {}, c("18"), c("85.5"), c("85.5")})},
        {"list price with rabatp2 10 and grabat 5", ColCena0, ctx("prd", "M1", 0, "5"),
         L({c("1"), c("100"), {}, {}, {}, c("10"), c("18")}),
         L({c("1"), c("100"), {}, c("99.1179"), c("99.1179"), c("10"), c("18"), c("100"), c("100")})},
        {"list price in a shop sets the retail price", ColCena0, ctx("prd", "P1"),
         L({c("3"), c("10"), {}, {}, {}, {}, {}}),
         L({c("3"), c("10"), {}, c("10"), c("30"), {}, {}, c("10"), c("30"), {}, c("10"), c("30")})},
        {"levelling 1234 by 10 %", ColRabatp2, ctx("krcen", "P1", 0, "0", 0),
         L({c("2"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("1234")}),
         L({c("2"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("1234"), c("1110"), c("2220")})},
        {"levelling 95 by 10 %", ColRabatp2, ctx("krcen", "P1", 0, "0", 0),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("95")}),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("95"), c("86"), c("86")})},
        {"levelling 450 through the discount: tens above 100", ColRabatp2, ctx("krcen", "P1", 0, "0", 0),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("450")}),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("450"), c("400"), c("400")})},
        {"levelling 450 through the old price: tens above 500", ColStaracena, ctx("krcen", "P1", 0, "0", 0),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("450")}),
         L({c("1"), {}, {}, {}, {}, c("10"), {}, {}, {}, c("450"), c("405"), c("405")})},
        {"fink keeps its net amount on a quantity change", ColKol0, ctx("fink"),
         L({c("3"), {}, {}, c("10"), c("50"), {}, c("18")}),
         L({c("3"), {}, {}, c("10"), c("50"), {}, c("18"), c("11.8"), c("59")})},
        {"fink: the net amount typed divides into the price", ColIznos01, ctx("fink"),
         L({c("3"), {}, {}, c("10"), c("50"), {}, {}}),
         L({c("3"), {}, {}, c("16.6667"), c("50"), {}, {}, c("16.6667"), c("50")})},
        {"quantity 0: the gross amount changes no price", ColIznos02, ctx("prd"),
         L({{}, {}, {}, c("10"), {}, {}, c("18"), c("11.8"), c("59")}),
         L({{}, {}, {}, c("10"), c("50"), {}, c("18"), c("11.8"), c("59")})},
        {"quantity 0: the net amount leaves the net price", ColIznos01, ctx("prd"),
         L({{}, {}, {}, c("10"), c("50"), {}, c("18"), c("11.8")}),
         L({{}, {}, {}, c("10"), c("50"), {}, c("18"), c("11.8"), c("59")})},
        {"prp outside a shop: quantity without VAT", ColKol0, ctx("prp"),
         L({c("2"), {}, {}, c("10"), {}, {}, c("18")}),
         L({c("2"), {}, {}, c("10"), c("20"), {}, c("18"), c("10"), c("20")})},
        {"a column without a rule changes nothing", 5, ctx("prd"),
         L({c("2"), c("100"), {}, c("10"), {}, {}, c("18")}),
         L({c("2"), c("100"), {}, c("10"), {}, {}, c("18")})},
    };
    // The fink rows show which amount leads: 3 pieces at 10 keep the typed 50 instead of becoming
    // 30, and the gross amount follows as 50 * 1.18 = 59. When the 50 itself is edited, the price
    // gives way: 50 / 3 = 16.6667. With quantity 0 there is nothing to divide by, so only the
    // other amount is worked out, 59 / 1.18 = 50 or back.
    for (const Case& k : cases) {
        // The rule changes the line in place, so it works on a copy and the table row stays as
        // written.
        PriceLine line = k.in;
        applyPriceRule(k.column, line, k.ctx);
        // All twelve members are compared, so a rule that touches a member it should leave alone
        // fails as well.
        expectLine(line, k.out, k.what);
    }
}

TEST(PriceChain, RetailPriceRecomputesItsAmountOnAnyColumn)
{
    PriceLine line;
    line.kol0 = c("3");
    line.cena3 = c("33.35");
    // Only quantity and retail price are set, and the rule is called without any edited column: 3
    // * 33.35 = 100.05, which a shop rounds to 100.
    retailPriceRule(line, ctx("prd", "P1"));
    EXPECT_EQ(line.iznos3, c("100"));   // 100.05 in a shop: whole
    // The same line goes in again while iznos3 still holds 100. Getting 100.05 shows that the
    // amount is worked out afresh from kol0 and cena3, not from the earlier rounded amount.
    retailPriceRule(line, ctx("prd", "M1"));
    EXPECT_EQ(line.iznos3, c("100.05"));
}

TEST(PriceChain, VatOfMinusHundredCannotDivide)
{
    PriceLine line;
    line.kol0 = c("1");
    line.cena02 = c("10");
    // The net price is the gross price divided by 1 + ddvp / 100, and -100 makes that divisor 0.
    // The rule must report this as a KovraError instead of dividing.
    line.ddvp = c("-100");
    EXPECT_THROW(applyPriceRule(ColCena02, line, ctx("prd")), core::KovraError);
}

} // namespace
} // namespace kovra::goods
