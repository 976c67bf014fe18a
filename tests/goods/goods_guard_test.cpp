// The edit guards of the incoming, outgoing and offers tabs.

#include "data/transaction.h"
#include "goods/guards.h"
#include "goods_fixture.h"

#include <gtest/gtest.h>

namespace kovra::goods {
namespace {

// Builds the session by hand, so the table test below runs on plain values without the database
// fixture. Only the listed rights are switched on; liveServer and yearLocked are left to the
// caller, which sets both for each row.
data::Session operatorWith(const QStringList& rights)
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.userId = QStringLiteral("u1");
    for (const QString& r : rights)
        s.rights.set(r, true);
    return s;
}

// One row of the table: the input of editGuard and the verdict it must give. Refused with an empty
// status means the edit is blocked silently, which is why the two are compared separately. The
// defaults describe a live, unlocked session; a row that needs yearLocked has to spell out
// liveServer as well, because the members are filled by position.
struct Case {
    const char* what;
    GuardedTab tab;
    QStringList rights;
    GuardContext context;
    GuardedDocument document;
    bool refused;
    QString status;
    bool liveServer = true;
    bool yearLocked = false;
};

// Two kinds of precedence are pinned down. Early reasons stop the test: an inactive year keeps a
// posted document silent, and a posted document reports kStatusPosted even with the check box off.
// Right, operator and year lock overwrite one another instead: a receipt that fails all three ends
// with kStatusYearLocked.
TEST(EditGuard, TestsInOrderWithTheLastReason)
{
    const QStringList f02{QStringLiteral("f02")};
    const GuardContext open{true, true, false, false};
    const GuardedDocument own{{}, QStringLiteral("u1"), 3};
    const GuardedDocument others{{}, QStringLiteral("u2"), 3};
    const GuardedDocument posted{QStringLiteral("10-0005"), QStringLiteral("u1"), 3};
    // The variants are copies with one switch turned, so a refusal can be traced to that switch;
    // only ownOnlyUnticked differs from the open context in two.
    GuardContext unticked = open;
    unticked.mozePromeni = false;
    GuardContext inactiveYear = open;
    inactiveYear.yearActive = false;
    GuardContext bulk = open;
    bulk.flagprengg = true;
    GuardContext ownOnly = open;
    ownOnly.ownDocumentsOnly = true;
    GuardContext ownOnlyUnticked = ownOnly;
    ownOnlyUnticked.mozePromeni = false;
    // Differs from own only in the third value, -1 instead of 3; offerClosed differs only in the
    // two values added at its end.
    const GuardedDocument belowZero{{}, QStringLiteral("u1"), -1};
    const GuardedDocument offerClosed{{}, QStringLiteral("u1"), 3, 1, 0};

    using enum GuardedTab;
    const Case cases[] = {
        {"an open document", Incoming, f02, open, own, false, {}},
        {"backup server: protected without a word", Incoming, f02, open, own, true, {}, false},
        {"inactive year", Incoming, f02, inactiveYear, posted, true, {}},
        {"posted", Incoming, f02, open, posted, true, kStatusPosted},
        {"posted, but a bulk writer is at work", Incoming, f02, bulk, posted, false, {}},
        {"posted skips the check box", Outgoing, f02, unticked, posted, true, kStatusPosted},
        {"list row below 0", Incoming, f02, open, belowZero, true, {}},
        {"check box off", Incoming, f02, unticked, own, true, {}},
        {"no f02", Incoming, {}, open, own, true, kStatusNoRight},
        {"r02 and r10 on an issue", Outgoing, {QStringLiteral("r02"), QStringLiteral("r10")}, open, own, false, {}},
        {"r02 and r10 on a receipt", Incoming, {QStringLiteral("r02"), QStringLiteral("r10")}, open, own, true,
         kStatusNoRight},
        {"r02 alone on an issue", Outgoing, {QStringLiteral("r02")}, open, own, true, kStatusNoRight},
        {"another operator's issue, check box on", Outgoing, f02, ownOnly, others, true, kStatusOtherOperator},
        {"another operator's, administrator", Outgoing, {QStringLiteral("f02"), QStringLiteral("f00")}, ownOnly, others,
         false, {}},
        {"another operator's without fl5", Incoming, f02, open, others, false, {}},
        {"locked year", Incoming, f02, open, own, true, kStatusYearLocked, true, true},
        {"several reasons: the last stays", Incoming, {}, ownOnly, others, true, kStatusYearLocked, true, true},
        {"offer: no rights and no year test", Offers, {}, open, own, false, {}, true, true},
        {"offer: no voucher test", Offers, {}, open, posted, false, {}},
        {"offer fl4 whatever the check box", Offers, f02, open, offerClosed, true, {}},
        {"offer of another operator", Offers, {}, ownOnlyUnticked, others, true, kStatusOtherOperator},
    };
    for (const Case& c : cases) {
        data::Session s = operatorWith(c.rights);
        s.liveServer = c.liveServer;
        s.yearLocked = c.yearLocked;
        const GuardVerdict v = editGuard(c.tab, s, c.context, c.document);
        // EXPECT and not ASSERT, so a failing row is reported by its name and the remaining rows
        // still run.
        EXPECT_EQ(v.refused, c.refused) << c.what;
        EXPECT_EQ(v.status, c.status) << c.what;
    }
}

} // namespace

using DocumentGuardTest = testing::GoodsTest;

TEST_F(DocumentGuardTest, IncomingTabReadsItsDocumentAndSaysWhy)
{
    scenario.user(QStringLiteral("u1"), QStringLiteral("Оператор"), {QStringLiteral("f02")});
    warehouse(QStringLiteral("M1"));
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {});
    // A filled nalog makes the document posted. It is also given to u1, the operator of the test,
    // so that ownership cannot be a second reason for the refusal.
    db().exec(data::Sql("update dok1 set user_id=?, nalog=? where broj=1", {QStringLiteral("u1"), QStringLiteral("10-0005")}));
    // The operator has to be in the comp row before openQcomp opens it.
    db().exec(data::Sql("update comp set user_id=? where comp_id=?", {QStringLiteral("u1"), QStringLiteral("ws1")}));
    shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
    // the tab's list on the document's warehouse and kind
    goods.QList_vl.setParam(QStringLiteral("kcg"), kcg());
    goods.QList_vl.setParam(QStringLiteral("mag_vl"), QStringLiteral("M1"));
    goods.QList_vl.setParam(QStringLiteral("dok_vl"), QStringLiteral("prd"));
    goods.QList_vl.open();
    ASSERT_EQ(goods.QList_vl.recordCount(), 1);
    goods.Qvlez1.open();
    ASSERT_FALSE(goods.Qvlez1.isEmpty());
    QString status;
    // Captures the local by reference, so status has to outlive every guard call made through
    // goods.
    goods.guardStatus = [&status](const QString& text) { status = text; };
    goods.vlezSwitches.mozePromeni = true;

    EXPECT_TRUE(goods.DaliMatVlez());
    EXPECT_EQ(status, kStatusPosted);
    bool bulk = true;
    // goods holds the address and not the value: the flag can change between two calls, and bulk
    // must live as long as the guard may be asked.
    goods.flagprengg = &bulk;
    EXPECT_FALSE(goods.DaliMatVlez()) << "a bulk writer may change a posted document";
    goods.Qvlez1.close();
    goods.QList_vl.close();
}

// What a write of a document checks besides the write guard: under the
// client's fl5, another operator's document is an administrator's alone.
TEST_F(DocumentGuardTest, AWriteOfAnotherOperatorsDocumentNeedsAnAdministratorUnderFl5)
{
    warehouse(QStringLiteral("M1"));
    document(QStringLiteral("M1"), QStringLiteral("prd"), 1, QDate(2025, 3, 1), {});
    const QString key = dokbroj1(kcg(), QStringLiteral("M1"), QStringLiteral("prd"), 1);
    db().exec(data::Sql("update dok1 set user_id='u2' where dokbroj1=?", {key}));
    // Returns an empty string when the write is allowed, otherwise the text of the error that
    // guardDocumentWrite threw inside the transaction. The rights go onto a copy of the session,
    // so one call does not affect the next. An exception of another type is not caught and fails
    // the test.
    auto write = [&](const QString& userId, const QStringList& rights) {
        data::Session s = session();
        s.userId = userId;
        for (const QString& r : rights)
            s.rights.set(r, true);
        try {
            data::runTransaction(db(), [&](data::Connection& c) {
                guardDocumentWrite(c, documentRule(s, GuardedTab::Incoming, key, false), key);
            });
        } catch (const core::KovraError& e) {
            return e.text();
        }
        return QString();
    };
    const QStringList f02{QStringLiteral("f02")};
    EXPECT_EQ(write(QStringLiteral("u1"), f02), QString()) << "every operator's documents without fl5";
    // The setting must count from the next write on: the same u1 with the same right passed just
    // above and is refused just below.
    db().exec(QStringLiteral("update clients set fl5=1"));
    EXPECT_EQ(write(QStringLiteral("u1"), f02), kStatusOtherOperator);
    EXPECT_EQ(write(QStringLiteral("u2"), f02), QString());
    EXPECT_EQ(write(QStringLiteral("u1"), {QStringLiteral("f02"), QStringLiteral("f00")}), QString());
    // u2 owns the document, so the fl5 rule has nothing against this write; the missing right
    // alone refuses it.
    EXPECT_EQ(write(QStringLiteral("u2"), {}), data::Refused::messageFor(data::Refusal::NoRight)) << "the guard first";
}

} // namespace kovra::goods
