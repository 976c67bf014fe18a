/*
 * Checks how typed text turns into a partner or account search, first on plain string functions
 * and then against a seeded database. Typed text goes through mb_en2, which turns Cyrillic into
 * upper-case Latin, and is then split into a text part and a number part. The database tests call
 * barajFirma and barajkonto, which leave their rows in the queries of dm1, so assertions read dm1
 * as well as the returned outcome. A later text search replaces the hit list, so hits have to be
 * read before searching again.
 */
#include "core/text.h"
#include "data/sql.h"
#include "ledger/masters/konta.h"
#include "ledger/masters/lookups.h"
#include "ledger/ledger_fixture.h"

using namespace kovra;
using namespace kovra::ledger;
using kovra::ledger::testing::LedgerTest;
using kovra::ledger::testing::adminSession;

namespace {

struct SplitCase {
    const char* typed;
    const char* text;
    const char* number;
};

class PartnerSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PartnerSplit, KeyParts)
{
    const SplitCase& c = GetParam();
    // The split expects text already converted by mb_en2; that step is why the expected parts are
    // upper-case Latin, with Шишко arriving as SISKO.
    const auto parts = splitPartnerKey(core::mb_en2(QString::fromUtf8(c.typed)));
    EXPECT_EQ(parts.text, QString::fromUtf8(c.text)) << c.typed;
    EXPECT_EQ(parts.number, QString::fromUtf8(c.number)) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Lookups, PartnerSplit, ::testing::Values(
    SplitCase{"123", "", "123"},
    SplitCase{"4030999123456", "4030999123456", ""},          // tax number: a word
    SplitCase{"12345678", "", "12345678"},                    // 8 digits: still a number
    SplitCase{"Шишко 12", "SISKO", "12"},
    SplitCase{"жито лукс", "ZITO LUKS", ""},
    SplitCase{"a.b", "A.B", ""},
    SplitCase{"a/b", "AB", "/"},
    SplitCase{"o_k", "O_K", ""},
    SplitCase{"a\\b", "A\\B", ""},
    SplitCase{"100% ddv", "DDV", "100%"},                     // % goes with the number part
    SplitCase{"d'arc", "DARC", "'"},
    SplitCase{"mc\"don", "MCDON", "\""},
    SplitCase{"a&b-c", "A&B-C", ""},
    SplitCase{"x  y", "X  Y", ""}));

// Account keys differ from partner keys: the leading digits form the number, and signs stay in the
// text because account names may contain them. "5% ддв" gives 5 and "% DDV", where the partner
// split would move the percent sign too.
class AccountSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AccountSplit, KeyParts)
{
    const SplitCase& c = GetParam();
    const auto parts = splitAccountKey(core::mb_en2(QString::fromUtf8(c.typed)));
    EXPECT_EQ(parts.text, QString::fromUtf8(c.text)) << c.typed;
    EXPECT_EQ(parts.number, QString::fromUtf8(c.number)) << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Lookups, AccountSplit, ::testing::Values(
    SplitCase{"12", "", "12"},
    SplitCase{"1200", "", "1200"},
    SplitCase{"купувачи", "KUPUVACI", ""},
    SplitCase{"12 купувачи", "KUPUVACI", "12"},
    SplitCase{"5% ддв", "% DDV", "5"},
    SplitCase{"\"drin\"", "\"DRIN\"", ""},
    SplitCase{"o'neil", "O'NEIL", ""},
    SplitCase{"a_b", "A_B", ""}));

// A doubled blank yields an empty word instead of being collapsed. It narrows nothing, since its
// pattern becomes "%%".
TEST(LookupWords, SplitAtSingleBlanks)
{
    EXPECT_EQ(searchWords(QStringLiteral("A B")), (QStringList{"A", "B"}));
    EXPECT_EQ(searchWords(QStringLiteral("A  B")), (QStringList{"A", "", "B"}));
}

TEST(LookupPatterns, WildcardsAreEscaped)
{
    EXPECT_EQ(data::containsPattern(QStringLiteral("5%_\\x")), QStringLiteral("%5\\%\\_\\\\x%"));
    EXPECT_EQ(data::containsPattern(QString()), QStringLiteral("%%"));
}

// Pads with leading zeros to four characters; longer input passes through uncut, and empty input
// becomes 0000.
TEST(LookupPadding, Vodeckinuli)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "0000"}, {"5", "0005"}, {"12", "0012"}, {"1234", "1234"}, {"12345", "12345"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vodeckinuli(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

class LookupTest : public LedgerTest {
protected:
    data::Session session = adminSession();
    // Initialised while the fixture is constructed, before SetUp runs, so db() has to return a
    // valid connection by then.
    Dm1Ledger dm1{&db()};
    // Each call builds a new Lookups over the same dm1. That lets a temporary run the search while
    // its hits stay readable afterwards.
    Lookups lookups() { return Lookups(db(), session, dm1); }

    // A partner whose name is its search text.
    void addPartner(int firma, const QString& name, int rab = 0, int searchrate = 0, int activ = 1)
    {
        scenario.partner(firma, name, {{"rab", rab}, {"searchrate", searchrate}, {"activ", activ}});
    }
    void addAccount(const QString& konto, const QString& ime)
    {
        scenario.chart(session.grupak, {{konto, ime}});
    }
    QList<int> hits()
    {
        // Rows are collected in cursor order, so comparing the list checks the sort order as well
        // as the set of hits. The loop leaves Qnajfir at its end.
        QList<int> out;
        for (dm1.Qnajfir.first(); !dm1.Qnajfir.eof(); dm1.Qnajfir.next())
            out << dm1.Qnajfir.fieldByName(QStringLiteral("firma"))->asInteger();
        return out;
    }
    QStringList accountHits()
    {
        QStringList out;
        for (dm1.Qnajkon.first(); !dm1.Qnajkon.eof(); dm1.Qnajkon.next())
            out << dm1.Qnajkon.fieldByName(QStringLiteral("konto"))->asString();
        return out;
    }
};

TEST_F(LookupTest, PartnerNumberLookup)
{
    addPartner(123, QStringLiteral("ALFA"));
    auto l = lookups();
    auto found = l.barajFirma(QStringLiteral("123"), 0);
    EXPECT_EQ(found.kind, SearchKind::Number);
    EXPECT_TRUE(found.message.isEmpty());
    EXPECT_EQ(dm1.currentFirma(), 123);

    // A failed number lookup also empties Qfirmi, so partner 123 from the lookup before does not
    // linger as the current one.
    auto missing = l.barajFirma(QStringLiteral("124"), 0);
    EXPECT_EQ(missing.message, QStringLiteral("Ne postoi takva firma !"));
    EXPECT_TRUE(dm1.Qfirmi.isEmpty());

    EXPECT_EQ(l.barajFirma(QStringLiteral("   "), 0).kind, SearchKind::Nothing);
}

struct TextSearchCase {
    const char* typed;
    std::vector<int> expected;
};

// The nine seeded partners are near twins on purpose: O_K beside OXK exposes an unescaped
// underscore, and A\B beside AB a lost backslash.
class PartnerTextSearch : public LookupTest, public ::testing::WithParamInterface<TextSearchCase> {};

TEST_P(PartnerTextSearch, FindsByWords)
{
    addPartner(1, QStringLiteral("SISKO BITOLA"));
    addPartner(2, QStringLiteral("O_K TRADE"));
    addPartner(3, QStringLiteral("OXK TRADE"));
    addPartner(4, QStringLiteral("A\\B DOO"));
    addPartner(5, QStringLiteral("AB DOO"));
    addPartner(6, QStringLiteral("D'ARC SKOPJE 4030999123456"));
    addPartner(7, QStringLiteral("DARC"));
    addPartner(8, QStringLiteral("100% BIO"));
    addPartner(9, QStringLiteral("SISKO STARO"), 0, 0, 0);   // inactive
    const TextSearchCase& c = GetParam();
    auto out = lookups().barajFirma(QString::fromUtf8(c.typed), 1);
    // The kind tells how the text was searched, not whether anything was found: x"y has no hits
    // and is still a List.
    EXPECT_EQ(out.kind, SearchKind::List) << c.typed;
    EXPECT_EQ(hits(), QList<int>(c.expected.begin(), c.expected.end())) << c.typed;
}

// Every word must occur somewhere in the search text, in any order: "sisko bit" finds SISKO BITOLA
// because BIT is part of BITOLA. The number part is ignored here, so "d'arc" searches for DARC and
// misses D'ARC.
INSTANTIATE_TEST_SUITE_P(Lookups, PartnerTextSearch, ::testing::Values(
    TextSearchCase{"Шишко", {1}},
    TextSearchCase{"sisko bit", {1}},
    TextSearchCase{"шишко 12", {1}},                 // the 12 is dropped
    TextSearchCase{"o_k", {2}},                      // _ is no wildcard
    TextSearchCase{"a\\b", {4}},
    TextSearchCase{"trade", {3, 2}},                 // by search text
    TextSearchCase{"4030999123456", {6}},            // tax number as a word
    TextSearchCase{"d'arc", {7}},                    // the quote goes with the number part
    TextSearchCase{"x\"y", {}},
    TextSearchCase{"bio 100%", {8}},
    TextSearchCase{"doo  ab", {5}}));                 // an empty word matches all

// Hits sort by rab ascending, then searchrate descending. Partner 3 comes last in spite of its
// rate of 9 because its rab is 1. The second argument 0 includes inactive partners, 1 leaves them
// out.
TEST_F(LookupTest, PartnerListOrderAndPickCounter)
{
    addPartner(1, QStringLiteral("BETA A"));
    addPartner(2, QStringLiteral("BETA B"), 0, 5);
    addPartner(3, QStringLiteral("BETA C"), 1, 9);
    addPartner(4, QStringLiteral("BETA D"), 0, 0, 0);
    auto l = lookups();
    l.barajFirma(QStringLiteral("beta"), 0);
    EXPECT_EQ(hits(), (QList<int>{2, 1, 4, 3}));
    l.barajFirma(QStringLiteral("beta"), 1);
    EXPECT_EQ(hits(), (QList<int>{2, 1, 3}));

    l.barajFirma(QStringLiteral("beta d"), 0);   // a single hit is made current and counted
    EXPECT_EQ(dm1.currentFirma(), 4);
    l.barajFirma(QStringLiteral("beta d"), 0);
    l.pickPartner(1);
    // The rates start at 0,5,9,0. The two "beta" searches had several hits and count for nobody,
    // the two single hits add 2 to partner 4, and pickPartner adds 1 to partner 1.
    EXPECT_EQ(text("select group_concat(searchrate order by firma) from firmi"), QStringLiteral("1,5,9,2"));
}

TEST_F(LookupTest, PartnerHitAfterASearch)
{
    addPartner(1, QStringLiteral("SISKO BITOLA"));
    addPartner(2, QStringLiteral("TRADE A"));
    addPartner(3, QStringLiteral("TRADE B"));
    struct Case {
        const char* typed;
        // Decides what a single hit means: Taken accepts it at once, Listed still offers it as a
        // choice, so "sisko" gives partner 1 or -1.
        OneHit oneHit;
        PartnerHit::Kind kind;
        bool byNumber;
        int firma;
        const char* message;
    };
    // In this order: each search follows one that left another hit list.
    const Case cases[] = {
        {"trade", OneHit::Taken, PartnerHit::Choice, false, -1, ""},
        {"2", OneHit::Taken, PartnerHit::Taken, true, 2, ""},   // the list of the search before is not read
        {"sisko", OneHit::Taken, PartnerHit::Taken, false, 1, ""},
        {"sisko", OneHit::Listed, PartnerHit::Choice, false, -1, ""},
        {"99", OneHit::Taken, PartnerHit::None, true, -1, "Ne postoi takva firma !"},
        {"zzz", OneHit::Taken, PartnerHit::None, false, -1, "Не постои избор"},
        {"  ", OneHit::Taken, PartnerHit::Blank, false, -1, ""},
    };
    auto l = lookups();
    for (const Case& c : cases) {
        // The search is an argument, so it has filled dm1 before partnerHit reads it. For a number
        // the partner must come from the current row, because the hit list may still hold the
        // previous search.
        const PartnerHit hit = partnerHit(l.barajFirma(QString::fromUtf8(c.typed), 1), dm1, c.oneHit);
        EXPECT_EQ(hit.kind, c.kind) << c.typed;
        EXPECT_EQ(hit.byNumber, c.byNumber) << c.typed;
        EXPECT_EQ(hit.firma, c.firma) << c.typed;
        EXPECT_EQ(hit.message, QString::fromUtf8(c.message)) << c.typed;
    }
}

// A full number such as 1200 is looked up exactly and made current, while 12 is a prefix. A prefix
// and words together must both match, so "12 странство" leaves only 1210.
TEST_F(LookupTest, AccountSearches)
{
    addAccount(QStringLiteral("12"), QStringLiteral("Побарувања"));
    addAccount(QStringLiteral("120"), QStringLiteral("Купувачи во земјата"));
    addAccount(QStringLiteral("1200"), QStringLiteral("Купувачи"));
    addAccount(QStringLiteral("1210"), QStringLiteral("Купувачи странство"));
    // Accounts 5000 and 5001 share the prefix 5, but only this name holds a percent sign. An
    // unescaped % would match both.
    addAccount(QStringLiteral("5000"), QStringLiteral("Промет 5% \"Дрин\""));
    addAccount(QStringLiteral("5001"), QStringLiteral("Промет 5 O'Neil"));
    auto l = lookups();

    auto exact = l.barajkonto(QStringLiteral("1200"));
    EXPECT_EQ(exact.kind, SearchKind::Number);
    EXPECT_EQ(dm1.currentKonto(), QStringLiteral("1200"));
    EXPECT_EQ(l.barajkonto(QStringLiteral("1299")).message, QStringLiteral("Ne postoi takvo konto !"));

    const std::pair<const char*, QStringList> cases[] = {
        {"12", {"120", "1200", "1210"}},                       // kinds A and S only
        {"купувачи", {"120", "1200", "1210"}},
        {"12 странство", {"1210"}},
        {"%", {"5000"}},
        {"5%", {"5000"}},                                      // 5 is the prefix, % a word
        {"\"дрин\"", {"5000"}},
        {"o'neil", {"5001"}},
        {"_", {}},
    };
    for (const auto& [typed, expected] : cases) {
        auto out = l.barajkonto(QString::fromUtf8(typed));
        EXPECT_EQ(out.kind, SearchKind::List) << typed;
        EXPECT_EQ(accountHits(), expected) << typed;
    }
}

// Both setters return the key as text when the row exists and an empty string when it does not. A
// miss clears the current partner instead of keeping the old one.
TEST_F(LookupTest, MakingCurrent)
{
    addPartner(7, QStringLiteral("GAMA"));
    addAccount(QStringLiteral("1000"), QStringLiteral("Жиро"));
    auto l = lookups();
    EXPECT_EQ(l.postavi_firma(7), QStringLiteral("7"));
    EXPECT_EQ(dm1.Qfirmi.fieldByName(QStringLiteral("zbirno"))->asString(), QStringLiteral("GAMA"));
    EXPECT_EQ(l.postavi_firma(8), QString());
    EXPECT_TRUE(dm1.Qfirmi.isEmpty());
    EXPECT_EQ(l.postavi_konto(QStringLiteral("1000")), QStringLiteral("1000"));
    EXPECT_EQ(dm1.Qkonta.fieldByName(QStringLiteral("konto_ime"))->asString(), QStringLiteral("Жиро"));
    EXPECT_EQ(l.postavi_konto(QStringLiteral("9")), QString());
}

} // namespace
