// Review of imported statements: the texts the name search tries, the
// scheme rows "Шеми" and "пополни" add (and who may add them), the
// official accounts.

#include "money_fixture.h"

#include "core/text.h"
#include "data/guard.h"
#include "money/statement_review.h"

#include <functional>

using namespace kovra;
using money::StatementReview;

namespace {

// The searches come as the whole remaining name, its first word and its first two words. A shorter
// name repeats itself instead of shortening the list, and a blank name gives no search at all.
TEST(StatementReviewNames, TheLegalFormGoesAndTheWordsAreTriedInTurn)
{
    // The expected texts pass through the same conversion as the searches, so the cases check how
    // the words are split and not how letters are converted.
    auto latin = [](const char* text) { return core::mb_en2(QString::fromUtf8(text)); };
    const struct {
        const char* name;
        QStringList searches;
    } cases[] = {
        {"ДООЕЛ Бор Трговија Скопје", {latin("Бор Трговија Скопје"), latin("Бор"), latin("Бор Трговија")}},
        {"  ТП Јасен", {latin("Јасен"), latin("Јасен"), latin("Јасен")}},
        {"ДОО Липа Градба", {latin("Липа Градба"), latin("Липа"), latin("Липа Градба")}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementReview::nameSearches(QString::fromUtf8(c.name)), c.searches) << c.name;
}

class StatementReviewTest : public test::MoneyTestBase {
protected:
    // Gives one string per row with the columns joined by "|". A column without a value shows as
    // nothing between two bars. The rows are compared in sequence, so a query that can return
    // several needs an order by.
    static QStringList rows(const char* sql)
    {
        QStringList out;
        auto rs = test::db().query(QString::fromLatin1(sql));
        while (rs.next()) {
            QStringList f;
            for (int i = 0; i < rs.columnCount(); ++i)
                f << rs.text(i);
            out << f.join(u'|');
        }
        return out;
    }
    static constexpr const char* Treasury = "select konto, dolguva, dod1, pobaruva, dod2 from ak2 where vidkn='TRZ' order by konto";
};

// Both ways of adding the rows have to give the same result. Of the four accounts passed in, 1200
// gets no row and the second 425790, with a blank in front, is recognised as a repetition.
TEST_F(StatementReviewTest, SchemeOnATreasuryStatementAddsWhatFillAdds)
{
    StatementReview(test::db(), session(Godina, {"f01"})).addTreasuryRows({"425790", "723219", "1200", " 425790"});
    const QStringList fromLines = rows(Treasury);
    EXPECT_EQ(fromLines, (QStringList{"425790|2200|1981||", "723219|||1220|2981"}));
    // Clears the rows of the first way. Otherwise fillTreasury() would find them present and the
    // comparison would prove nothing about what it adds.
    test::db().exec(QStringLiteral("delete from ak2"));
    StatementReview(test::db(), session(Godina, {"f10"})).fillTreasury();
    EXPECT_EQ(rows(Treasury), fromLines);
    // A second fill finds its rows and adds none.
    EXPECT_EQ(StatementReview(test::db(), session(Godina, {"f10"})).fillTreasury(), 0);
}

TEST_F(StatementReviewTest, BankAccountsAndCodeRulesOnceEach)
{
    StatementReview r(test::db(), session(Godina, {"f00"}));
    // cl_smetka1..3, cl_dep1..3: an empty one and one not beginning with 1-9 are passed over.
    EXPECT_EQ(r.registerBankAccounts({"300000000012345", "", "0123", "210000000011111", "", ""}), 2);
    EXPECT_EQ(r.registerBankAccounts({"300000000012345"}), 0);
    // The number and the konto follow the place in the list, counted from 0, and not the count of
    // accounts added: the fourth entry gets 3 and 1003 although it is only the second one stored.
    EXPECT_EQ(rows("select mag2, zadolz, konto, grnal from ak2 where id='+' order by mag2"),
              (QStringList{"0|300000000012345|1000|10", "3|210000000011111|1003|10"}));
    // For code 110 the reference is dropped, so X and Y fall together into one rule. For 843 it is
    // kept and trimmed, so " R1 " and "R1" are one rule and R2 another, three in all.
    EXPECT_EQ(r.addCodeRules({{"110", "X"}, {"110", "Y"}, {"843", " R1 "}, {"843", "R2"}, {"843", "R1"}}), 3);
    EXPECT_EQ(rows("select mag2, zadolz from ak2 where id='*' order by mag2, zadolz"),
              (QStringList{"110|", "843|R1", "843|R2"}));
}

// A statement of more lines than one batch: a rule of a later batch that an
// earlier one added, or the scheme held, is not added again; the rules come
// in the order of their first lines.
TEST_F(StatementReviewTest, CodeRulesOfALongStatementOnceEachOverItsBatches)
{
    StatementReview r(test::db(), session(Godina, {"f00"}));
    ASSERT_EQ(r.addCodeRules({{"120", ""}}), 1);
    std::vector<std::pair<QString, QString>> lines;
    // Fills the lines with the codes 200, 201 and 202 in turn, so these three rules come up again
    // in every batch.
    for (int i = 0; i < 1100; ++i)
        lines.emplace_back(QString::number(200 + i % 3), QString());
    lines[10] = {QStringLiteral("843"), QStringLiteral("R9")};
    lines[700] = {QStringLiteral("843"), QStringLiteral("r9 ")};
    lines[701] = {QStringLiteral("120"), QString()};
    lines[1050] = {QStringLiteral("843"), QStringLiteral("R8")};
    lines[1099] = {QStringLiteral("110"), QStringLiteral("X")};
    // Six are new: 200, 201, 202, 843 with R9, 843 with R8, and 110. The rule for 120 was there
    // already, which makes seven rows in the table.
    EXPECT_EQ(r.addCodeRules(lines), 6);
    EXPECT_EQ(rows("select mag2, zadolz from ak2 where id='*' order by idak2"),
              (QStringList{"120|", "200|", "201|", "202|", "843|R9", "843|R8", "110|"}));
}

TEST_F(StatementReviewTest, WritesNeedTheirRightsAndAWritableSession)
{
    // Holds a sufficient right, f01, so a refusal in the cases below can only come from the
    // session being view-only.
    data::Session viewOnly = session(Godina, {"f01"});
    viewOnly.viewOnly = true;
    const struct {
        const char* what;
        std::function<void()> call;
    } refused[] = {
        {"scheme without f10/f00/f01", [] { StatementReview(test::db(), session(Godina, {"f05"})).fillTreasury(); }},
        {"scheme view-only", [&] { StatementReview(test::db(), viewOnly).fillTreasury(); }},
        {"official account view-only",
         [&] { StatementReview(test::db(), viewOnly).addOfficialAccount(QStringLiteral("100000000063095")); }},
        {"official account without f10/f00/f01",
         [] { StatementReview(test::db(), session(Godina, {"f05"})).addOfficialAccount(QStringLiteral("100000000063095")); }},
    };
    for (const auto& c : refused)
        EXPECT_THROW(c.call(), data::Refused) << c.what;
    // The refusal has to come before anything is written, so both tables are still empty after the
    // four calls.
    EXPECT_EQ(count("select count(*) from ak2") + count("select count(*) from crnismetki"), 0);

    // With f10 and a writable session the same call succeeds. The account is stored trimmed, so
    // the second call finds it and returns false.
    StatementReview r(test::db(), session(Godina, {"f10"}));
    EXPECT_TRUE(r.addOfficialAccount(QStringLiteral(" 100000000063095 ")));
    EXPECT_FALSE(r.addOfficialAccount(QStringLiteral("100000000063095")));
    EXPECT_EQ(rows("select smetka from crnismetki"), QStringList{"100000000063095"});
}

// Two workstations adding the same row at once: the second waits for the
// first one's transaction and then finds the row, so it is there once.
TEST_F(StatementReviewTest, ARowAddedOnTwoWorkstationsAtOnceIsThereOnce)
{
    // Each count looks only at the rows of its own case, told apart by vidkn and id or by the
    // table, because earlier cases leave their rows behind.
    const struct {
        const char* what;
        std::function<int(StatementReview&)> add;
        const char* rows;
    } cases[] = {
        {"bank account", [](StatementReview& r) { return r.registerBankAccounts({"300000000012345"}); },
         "select count(*) from ak2 where vidkn='IZV' and id='+'"},
        {"code rule", [](StatementReview& r) { return r.addCodeRules({{"843", "R1"}}); },
         "select count(*) from ak2 where vidkn='IZV' and id='*'"},
        {"treasury row", [](StatementReview& r) { return r.addTreasuryRows({"425790"}); },
         "select count(*) from ak2 where vidkn='TRZ'"},
        {"official account",
         [](StatementReview& r) { return int(r.addOfficialAccount(QStringLiteral("100000000063095"))); },
         "select count(*) from crnismetki"},
    };
    const data::Session s = session(Godina, {"f00"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto other = test::newConnection();
        // The first row is added inside a transaction that stays open, so the second connection
        // meets it uncommitted.
        other->begin();
        StatementReview first(*other, s);
        EXPECT_EQ(c.add(first), 1);
        // Starts at -1, which no add returns, so a callback that never ran cannot pass for the
        // expected 0.
        int added = -1;
        test::commitOnceWaiting(*other, test::db(), [&] {
            StatementReview second(test::db(), s);
            added = c.add(second);
        });
        EXPECT_EQ(added, 0);
        EXPECT_EQ(count(c.rows), 1);
    }
}

// The flag of a line marks an official account. An ordinary partner may receive such an account,
// an employee may not.
TEST_F(StatementReviewTest, CounterAccountsGoIntoOrdinaryPartnersAndOnlyOrdinaryOnesIntoEmployees)
{
    const QString official = QStringLiteral("100000000063095");
    test::Scenario(test::db(), session())
        .partner(5, QStringLiteral("Бор Трговија"), {{"fir_smetka1", "210000000099887"}})
        .partner(50001, QStringLiteral("Вработен Еден"), {{"rab", 1}});
    // Only two of the five lines change anything. Partner 5 gets the official account in its next
    // free field and already holds the other one. Employee 50001 is passed over for the official
    // account and gets the ordinary one. The last line has no partner.
    const std::vector<StatementReview::CounterAccount> lines{
        {5, official, true}, {5, QStringLiteral("210000000099887"), false}, {50001, official, true},
        {50001, QStringLiteral("250000000011111"), false}, {0, QStringLiteral("250000000022222"), false}};
    const char* accounts = "select firma, fir_smetka1, fir_smetka2, fir_dep1 from firmi where firma in (5, 50001) order by firma";

    data::Session viewOnly = session(Godina, {"f01"});
    viewOnly.viewOnly = true;
    // A view-only session is not refused with an exception here, unlike in the scheme calls. It
    // simply assigns nothing and returns 0.
    EXPECT_EQ(StatementReview(test::db(), viewOnly).assignAccounts(lines), 0);
    const QStringList before = rows(accounts);

    EXPECT_EQ(StatementReview(test::db(), session(Godina, {"f01"})).assignAccounts(lines), 2);
    EXPECT_EQ(rows(accounts), (QStringList{"5|210000000099887|" + official + "|", "50001|250000000011111||"}));
    EXPECT_NE(rows(accounts), before);
    // Running the same lines again assigns nothing, since the accounts are already held.
    EXPECT_EQ(StatementReview(test::db(), session(Godina, {"f01"})).assignAccounts(lines), 0);
}

// The direction selects the konto that is searched, 1200 when receiving and 2200 otherwise, so one
// reference can lead to two different partners.
TEST_F(StatementReviewTest, AReferenceFoundInOneEarlierLineGivesItsPartner)
{
    const QString kcgpn = session().kcg() + QStringLiteral("#10#0001");
    test::db().exec("insert into gkniga2 (kcgpn, nalog) values (?, '10-0001')", {kcgpn});
    auto line = [&](const char* konto, int firma, const char* opis) {
        test::db().exec("insert into gkniga (kcg, kcgpn, nalog, konto, firma, opis) values (?, ?, '10-0001', ?, ?, ?)",
                        {session().kcg(), kcgpn, QString::fromLatin1(konto), firma, QString::fromUtf8(opis)});
    };
    line("1200", 5, "Фактура 2024-117");
    line("2200", 6, "Фактура 2024-117 набавка");
    // The reference 88 occurs in lines of two partners, 7 and 8. The result is then 0, as no
    // choice is made between them.
    line("2200", 7, "Фактура 88");
    line("2200", 8, "Фактура 88 втор дел");
    const StatementReview r(test::db(), session());
    // Blanks around the reference are ignored, and an empty or unknown one gives 0. If the
    // underscore in 2024_117 worked as a wildcard, it would match 2024-117 and wrongly return
    // partner 6.
    const struct {
        const char* reference;
        bool receiving;
        int firma;
    } cases[] = {{" 2024-117 ", true, 5}, {"2024-117", false, 6}, {"88", false, 0}, {"", true, 0}, {"999", true, 0},
                 {"2024_117", false, 0}};   // a wildcard in the reference stands for itself only
    for (const auto& c : cases)
        EXPECT_EQ(r.referencePartner(QString::fromLatin1(c.reference), c.receiving), c.firma) << c.reference;
}

} // namespace
