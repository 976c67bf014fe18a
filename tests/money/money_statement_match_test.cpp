// The account a statement line is saved with.

#include "money/statement_match.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// Checks how a line's account is found from plain values, without a dataset or a database.
// money::kontoOnSave gets a line, the scheme rules, the default accounts and a test for natural
// persons; it keeps an account already present, otherwise looks for a rule, and falls back on a
// default if the line has a partner. money::referenceRule handles the earlier moment when a
// reference is entered and returns the cleaned text, a partner and an account. Both take the side
// from the amounts, so each rule carries one account for paying out and one for receiving.
TEST(StatementMatch, TheAccountOfASavedLine)
{
    // The second field serves as a counter account, a reference or a list of keywords, depending
    // on the rule. The order matters: a line with neither code nor a matching counter account
    // takes the first rule without a code, here 4200, so a codeless rule placed above it would
    // change that case.
    const QList<money::SchemeRule> rules{
        {QStringLiteral("930"), QString(), QStringLiteral("2200"), QStringLiteral("1200"), QString()},
        {QString(), QStringLiteral("300000000077777"), QStringLiteral("4200"), QStringLiteral("7400"), QString()},
        {QStringLiteral("843"), QStringLiteral("72111111"), QStringLiteral("4480"), QString(), QString()},
        {QString(), QStringLiteral("ZAKUP MAGACIN"), QStringLiteral("4610"), QStringLiteral("7610"), QString()},
        {QString(), QStringLiteral("закуп"), QStringLiteral("4611"), QStringLiteral("7611"), QString()},
        {QString(), QStringLiteral("kamata  banka"), QStringLiteral("4740"), QStringLiteral("7740"), QString()},
        {QString(), QString(), QStringLiteral("4999"), QStringLiteral("7999"), QString()},   // an empty keyword list never matches
        {QStringLiteral("840"), QStringLiteral("REF-1"), QStringLiteral("1220"), QStringLiteral("1220"), QString()},
    };
    // Being a natural person depends on the number alone here: 55 is one, 7 is not, and 0 stands
    // for no partner.
    const int natural = 55, firm = 7;
    auto isNatural = [&](int f) { return f == natural; };
    const money::DefaultAccounts defaults{QStringLiteral("1201"), QStringLiteral("2201")};
    // The 0.4 is above zero but rounds to 0, so a line with it counts as neither paying nor
    // receiving and gets no account, although both a rule for 930 and a partner are there.
    const core::Currency none, thousand = core::Currency::fromUnits(1000), half = core::Currency::fromDouble(0.4);
    // konto, payment code, counter account, zadolz, purpose, paid out, received, partner
    auto L = [](QString konto, QString sifra, QString smetka2, QString zadolz, QString purpose, core::Currency out,
                core::Currency in, int firma) {
        // The values go in by position and five of them are strings, so a changed member order
        // could still compile and mix them up.
        return money::LineToSave{konto, sifra, smetka2, zadolz, purpose, out, in, firma};
    };
    struct Case {
        const char* name;
        money::LineToSave line;
        const char* konto;
    };
    // Keywords are matched word by word in any order: "plakjanje za Magacin po zakup" holds both
    // words of "ZAKUP MAGACIN", so paying out gives 4610. Blanks around a counter account or a
    // reference do not hinder a match. For partner 55 the last digit becomes 5 in 1200, 1220 and
    // the default 1201, while the keyword account 7610 stays as it is.
    const Case cases[] = {
        {"a line that has an account keeps it", L(QStringLiteral("1020"), QStringLiteral("930"), QString(), QString(), QString(), none, none, 0), "1020"},
        {"payment code, receiving", L(QString(), QStringLiteral("930"), QString(), QString(), QString(), none, thousand, 0), "1200"},
        {"payment code, paying out", L(QString(), QStringLiteral("930"), QString(), QString(), QString(), thousand, none, 0), "2200"},
        {"the counter account's rule before the code",
         L(QString(), QStringLiteral("930"), QStringLiteral("300000000077777 "), QString(), QString(), thousand, none, 0), "4200"},
        {"no code, no counter-account rule: the first rule without code",
         L(QString(), QString(), QStringLiteral("300000000012345"), QString(), QString(), thousand, none, 0), "4200"},
        {"843 with its reference", L(QString(), QStringLiteral("843"), QString(), QStringLiteral(" 72111111 "), QString(), thousand, none, 0), "4480"},
        {"843 with another reference: no rule, no partner", L(QString(), QStringLiteral("843"), QString(), QStringLiteral("72111112"), QString(), thousand, none, 0), ""},
        {"840 gets a natural person's 5",
         L(QString(), QStringLiteral("840"), QString(), QStringLiteral("REF-1"), QString(), none, thousand, natural), "1225"},
        {"Latin keywords in any case",
         L(QString(), QStringLiteral("999"), QString(), QString(), QStringLiteral("plakjanje za Magacin po zakup"), thousand, none, 0), "4610"},
        {"Cyrillic keywords only in the same case",
         L(QString(), QStringLiteral("999"), QString(), QString(), QStringLiteral("ЗАКУП за мај"), none, thousand, 0), ""},
        {"Cyrillic keywords in the same case",
         L(QString(), QStringLiteral("999"), QString(), QString(), QStringLiteral("закуп за мај"), none, thousand, 0), "7611"},
        {"two spaces in a row never match",
         L(QString(), QStringLiteral("999"), QString(), QString(), QStringLiteral("kamata  banka"), none, thousand, 0), ""},
        {"a rule account 1200 becomes 1205 for a natural person",
         L(QString(), QStringLiteral("930"), QString(), QString(), QString(), none, thousand, natural), "1205"},
        {"a keyword account stays for a natural person",
         L(QString(), QStringLiteral("999"), QString(), QString(), QStringLiteral("zakup magacin"), none, thousand, natural), "7610"},
        {"no rule: a natural person's receipt gets 1205",
         L(QString(), QStringLiteral("843"), QString(), QStringLiteral("x"), QString(), none, thousand, natural), "1205"},
        {"no rule: a firm's payment gets the default payable account",
         L(QString(), QStringLiteral("843"), QString(), QStringLiteral("x"), QString(), thousand, none, firm), "2201"},
        {"both sides: the receiving side wins",
         L(QString(), QStringLiteral("843"), QString(), QStringLiteral("x"), QString(), thousand, thousand, firm), "1201"},
        {"an amount that rounds to 0 takes no side",
         L(QString(), QStringLiteral("930"), QString(), QString(), QString(), none, half, firm), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An expected "" stands for no account; Qt compares a null and an empty string as equal,
        // so either result passes.
        EXPECT_EQ(money::kontoOnSave(c.line, rules, defaults, isNatural), QString::fromUtf8(c.konto));
    }
}

TEST(StatementMatch, WithoutRulesOnlyTheDefaultsRemain)
{
    // A fresh line has no partner, account or code, so the amount received is the one thing it
    // offers.
    money::LineToSave line;
    line.pobaruva = core::Currency::fromUnits(5);
    // Without a partner no default is taken, even though the line receives money.
    EXPECT_EQ(money::kontoOnSave(line, {}, {}, [](int) { return false; }), QString());
    line.firma = 3;
    // With a partner the fallback works even from an empty set of defaults: 1200 for a receipt.
    EXPECT_EQ(money::kontoOnSave(line, {}, {}, [](int) { return false; }), QStringLiteral("1200"));
}

TEST(StatementMatch, AReferenceFindsItsRule)
{
    // The last field is the partner number as text. "12" gives partner 12, while "x" is no number
    // and gives 0, and the rule's account is still used.
    const QList<money::SchemeRule> rules{
        {QStringLiteral("843"), QStringLiteral("7211111"), QStringLiteral("4480"), QStringLiteral("1480"), QStringLiteral("12")},
        {QStringLiteral("930"), QStringLiteral("7222222"), QString(), QStringLiteral("7400"), QStringLiteral("x")},
    };
    const core::Currency none, some = core::Currency::fromUnits(100);
    using R = money::Reference;
    struct Case {
        const char* name;
        R which;
        QString text;
        core::Currency out, in;
        QString konto;
        // False means the reference is left alone; text, partner and account then come back empty.
        bool applies;
        const char* stored;
        int firma;
        const char* newKonto;
    };
    // "7211111  за   мај" is looked up by its first word and stored with single blanks; paying out
    // gives 4480 and partner 12. The payer's reference replaces an account already there, 1200 by
    // 1480, whereas the payee's needs a receiving line without one. With both amounts filled, the
    // payee's still takes the receiving account. 7222222 has no account for paying out, so nothing
    // is proposed on that side.
    const Case cases[] = {
        {"payer's reference, paying out", R::Zadolz, QStringLiteral("7211111  за   мај"), some, none, {}, true, "7211111 за мај", 12, "4480"},
        {"payer's reference, receiving", R::Zadolz, QStringLiteral("7211111"), none, some, QStringLiteral("1200"), true, "7211111", 12, "1480"},
        {"a rule without a partner number", R::Zadolz, QStringLiteral("7222222 x"), some, none, {}, true, "7222222 x", 0, ""},
        {"a first word of 6 characters", R::Zadolz, QStringLiteral("721111"), some, none, {}, true, "721111", 0, ""},
        {"no rule", R::Zadolz, QStringLiteral("7999999"), some, none, {}, true, "7999999", 0, ""},
        {"payee's reference on a receiving line", R::Povikuvanje, QStringLiteral("7222222"), none, some, {}, true, "7222222", 0, "7400"},
        {"payee's reference takes only the receiving side", R::Povikuvanje, QStringLiteral("7211111"), some, some, {}, true, "7211111", 12, "1480"},
        {"payee's reference on a line with an account", R::Povikuvanje, QStringLiteral("7222222  a"), none, some, QStringLiteral("1200"), false, "", 0, ""},
        {"payee's reference on a paying line", R::Povikuvanje, QStringLiteral("7222222"), some, none, {}, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No payment code is passed, so a rule is found by its reference whatever code it carries.
        const money::ReferenceMatch m = money::referenceRule(c.which, c.text, c.out, c.in, c.konto, rules);
        EXPECT_EQ(m.applies, c.applies);
        EXPECT_EQ(m.text, QString::fromUtf8(c.stored));
        EXPECT_EQ(m.firma, c.firma);
        EXPECT_EQ(m.konto, QString::fromUtf8(c.newKonto));
    }
}

} // namespace
