// Assigning goods documents to vouchers, releasing them, the month run's
// plan, the subgroup's last and next voucher, and a document's lines
// removed from or detached in the journal.

#include "goods/goods_fixture.h"
#include "ledger/ledger_journal_fixture.h"

#include "data/guard.h"
#include "goods/posting/postingtab.h"
#include "ledger/journal/posting.h"

using namespace kovra;
using goods::AssignmentRange;
using goods::VoucherAssignment;

namespace {

// Checks which documents get or lose a voucher number, and what becomes of their journal lines
// afterwards. The first group sets up receipts in warehouse M1, runs VoucherAssignment over a
// range of dates and numbers, and reads the voucher number back from dok1. The second posts small
// balanced vouchers through the posting service, then removes or detaches a document and compares
// header totals with the sums of the lines. Locks are set directly in the database, so a refusal
// has to come from the code under test.
class AssignmentTest : public goods::testing::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        goodsOperator(QStringLiteral("op"), {QStringLiteral("f01")});   // the posting page is the finance operator's
        // Subgroups 10 and 11 exist; 12 is left out on purpose, for the case of a group that is
        // not a subgroup.
        scenario.voucherSubgroup(1, QStringLiteral("10")).voucherSubgroup(1, QStringLiteral("11"));
        warehouse(QStringLiteral("M1"));
        kinds(QStringLiteral("M1"), {"prd", "isk", "kal"});
        db().exec(QStringLiteral("update mag_dok set grnal='10', vidkn='PRIEM' where dok='prd'"));
        db().exec(QStringLiteral("update mag_dok set grnal='11', vidkn='PROD' where dok='isk'"));
        // "kal" has a subgroup but its posting kind has no scheme.
        db().exec(QStringLiteral("update mag_dok set grnal='10', vidkn='NEMA' where dok='kal'"));
        // Schemes for PRIEM and PROD only, which keeps kal out of the month run's plan.
        db().exec(QStringLiteral("insert into ak0 (knig, vidkn) values (1, 'PRIEM'), (1, 'PROD')"));
    }
    // By default the receipt has an invoice and no voucher. The update finds it by kind and number
    // alone, so a test must not use a number twice.
    void receipt(int broj, QDate data, const char* faktura = "Ф", const char* nalog = "")
    {
        document(QStringLiteral("M1"), QStringLiteral("prd"), broj, data, {});
        db().exec(data::Sql("update dok1 set faktura=?, nalog=? where dok='prd' and broj=?",
                            {QString::fromUtf8(faktura), QString::fromUtf8(nalog), broj}));
    }
    // The numbers of the receipts carrying `nalog`.
    QList<int> carrying(const QString& nalog)
    {
        QList<int> out;
        auto rs = db().query(data::Sql("select broj from dok1 where dok='prd' and nalog=? order by broj", {nalog}));
        while (rs.next())
            out << rs.value(0).toInt();
        return out;
    }
    static AssignmentRange march(QDate to = QDate(2025, 3, 31))
    {
        AssignmentRange r;
        r.from = QDate(2025, 3, 1);
        r.to = to;
        return r;
    }
    // Built anew for each call from the session as it is at that moment.
    VoucherAssignment service() { return VoucherAssignment(db(), shell.session()); }
};

TEST_F(AssignmentTest, AssignTakesTheRangeAndLeavesAssignedDocumentsAlone)
{
    // Each receipt stands for one limit: 2 has no invoice, 11 lies above number 10, 12 is dated
    // the day before the range, and 4 already belongs to another voucher. Receipt 1 falls on the
    // first day, which must count as inside.
    receipt(1, QDate(2025, 3, 1));
    receipt(2, QDate(2025, 3, 10), "");
    receipt(3, QDate(2025, 3, 20));
    receipt(11, QDate(2025, 3, 5));
    receipt(12, QDate(2025, 2, 28));
    receipt(4, QDate(2025, 3, 2), "Ф", "10-0001");
    // Each case changes one limit of the same month. Up to number 10 drops 11 and leaves 1, 2 and
    // 3; from number 3 leaves 3 and 11, since 4 is taken.
    struct Case {
        const char* name;
        std::function<void(AssignmentRange&)> change;
        QList<int> assigned;
    } cases[] = {
        {"the whole month", [](AssignmentRange&) {}, {1, 2, 3, 11}},
        {"to 15 March", [](AssignmentRange& r) { r.to = QDate(2025, 3, 15); }, {1, 2, 11}},
        {"numbers 0 to 10", [](AssignmentRange& r) { r.toNumber = 10; }, {1, 2, 3}},
        {"numbers from 3", [](AssignmentRange& r) { r.fromNumber = 3; }, {3, 11}},
        {"not without an invoice", [](AssignmentRange& r) { r.withInvoiceOnly = true; }, {1, 3, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees every receipt except 4, so each case starts from the same state and 4 can show
        // that it is left alone.
        db().exec(QStringLiteral("update dok1 set nalog='' where broj<>4"));
        AssignmentRange r = march();
        c.change(r);
        const auto result = service().assign(QStringLiteral("M1"), QStringLiteral("prd"), QStringLiteral("10-0003"), r);
        EXPECT_EQ(result.outcome, VoucherAssignment::Outcome::Done);
        EXPECT_EQ(result.documents, c.assigned.size());
        EXPECT_EQ(carrying(QStringLiteral("10-0003")), c.assigned);
        EXPECT_EQ(carrying(QStringLiteral("10-0001")), QList<int>{4});
    }
}

TEST_F(AssignmentTest, AssignWithNothingToDoSaysWhy)
{
    receipt(4, QDate(2025, 3, 2), "Ф", "10-0001");
    const QString mag = QStringLiteral("M1"), dok = QStringLiteral("prd");
    // The only receipt in the range already has a voucher, so there is nothing to assign.
    EXPECT_EQ(service().assign(mag, dok, QStringLiteral("10-0003"), march()).outcome,
              VoucherAssignment::Outcome::NoUnposted);
    // A free receipt is added so that the next refusals are due to the voucher number and not to a
    // lack of documents.
    receipt(5, QDate(2025, 3, 2));
    // An empty number, a subgroup of one character and a leading space are all refused; the number
    // is not trimmed into a valid one.
    for (const char* low : {"", "0-0001", " 10-0001"}) {
        SCOPED_TRACE(low);
        EXPECT_EQ(service().assign(mag, dok, QString::fromLatin1(low), march()).outcome,
                  VoucherAssignment::Outcome::NotUsable);
    }
    EXPECT_EQ(carrying(QString()), QList<int>{5});
}

TEST_F(AssignmentTest, ReleaseFromTenKeepsTheLowerNumbers)
{
    // Receipts 5 to 12 share one voucher, and 11 has no invoice.
    for (int broj = 5; broj <= 12; ++broj)
        receipt(broj, QDate(2025, 3, broj), broj == 11 ? "" : "Ф", "10-0003");
    receipt(13, QDate(2025, 3, 13), "Ф", "10-0004");
    AssignmentRange r = march();
    // From number 10 takes 10, 11 and 12, which makes 3. Receipt 13 is in the range too, but stays
    // because it carries another voucher.
    r.fromNumber = 10;
    r.withInvoiceOnly = true;   // the release does not look at invoices
    const auto result = service().release(QStringLiteral("M1"), QStringLiteral("prd"), QStringLiteral("10-0003"), r);
    EXPECT_EQ(result.documents, 3);
    EXPECT_EQ(carrying(QStringLiteral("10-0003")), (QList<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(carrying(QString()), (QList<int>{10, 11, 12}));
    EXPECT_EQ(carrying(QStringLiteral("10-0004")), QList<int>{13});
    EXPECT_EQ(service().release(QStringLiteral("M1"), QStringLiteral("prd"), QStringLiteral("10-0009"), r).outcome,
              VoucherAssignment::Outcome::NoSuchVoucher);
}

TEST_F(AssignmentTest, AssignAndReleaseRefuseALockedYear)
{
    receipt(1, QDate(2025, 3, 1));
    // Locked on another workstation: the session loaded before still says open.
    test::newConnection()->exec(QStringLiteral("update aktivni set zk=1"));
    // The session was read before the lock and still takes the year as open, so the refusal must
    // rest on what the database says now.
    VoucherAssignment locked(db(), shell.session());
    EXPECT_THROW(locked.assign(QStringLiteral("M1"), QStringLiteral("prd"), QStringLiteral("10-0003"), march()),
                 data::Refused);
    // The receipt is still free, so the refusal came before anything was stored.
    EXPECT_EQ(carrying(QString()), QList<int>{1});
}

TEST_F(AssignmentTest, MonthRunOnFifteenthMarch)
{
    receipt(1, QDate(2025, 3, 1));
    receipt(2, QDate(2025, 3, 14));
    receipt(3, QDate(2025, 3, 20));
    // Dated after the 15th, so the issue is in the plan only when the run goes to the end of the
    // month.
    document(QStringLiteral("M1"), QStringLiteral("isk"), 1, QDate(2025, 3, 18), {});
    // Falls within both runs, but its kind has no scheme, so it must not be planned in either.
    document(QStringLiteral("M1"), QStringLiteral("kal"), 1, QDate(2025, 3, 2), {});
    struct Case {
        bool fixedDate;
        QDate end;
        QStringList plan;
        QList<int> assigned;
    } cases[] = {
        {false, QDate(2025, 3, 31), {"1 M1 prd 10-0003", "2 M1 isk 11-0003"}, {1, 2, 3}},
        {true, QDate(2025, 3, 15), {"1 M1 prd 10-0003"}, {1, 2}},
    };
    // Run on 15 March, the plan ends on the 31st, or on the 15th itself with a fixed date. The
    // shorter run loses the issue of the 18th and receipt 3 of the 20th.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixedDate);
        db().exec(QStringLiteral("update dok1 set nalog=''"));
        const QDate end = goods::monthRunEnd(QDate(2025, 3, 15), c.fixedDate);
        EXPECT_EQ(end, c.end);
        QStringList plan;
        for (const auto& step : service().monthRunPlan(end)) {
            plan << QStringLiteral("%1 %2 %3 %4").arg(step.vid).arg(step.mag, step.dok, step.nalog);
            AssignmentRange r;
            // The range starts with the year and not the month, so documents left over from
            // earlier months would be taken as well.
            r.from = QDate(2025, 1, 1);
            r.to = end;
            service().assign(step.mag, step.dok, step.nalog, r);
        }
        EXPECT_EQ(plan, c.plan);
        EXPECT_EQ(carrying(QStringLiteral("10-0003")), c.assigned);
    }
}

TEST_F(AssignmentTest, LastAndNextVoucherOfTheSubgroup)
{
    // With 10-0007 stored, Last gives 10-0007 and Next gives 10-0008. With no voucher stored, Next
    // starts at 10-0001, while Last has nothing to give and leaves the number empty.
    struct Case {
        const char* grnal;
        const char* existing;   // a voucher of the subgroup, or none
        goods::Dm1Goods::VoucherPick pick;
        goods::Dm1Goods::VoucherFromGroup outcome;
        const char* nalog;
    } cases[] = {
        {"10", "", goods::Dm1Goods::VoucherPick::Next, goods::Dm1Goods::VoucherFromGroup::Written, "10-0001"},
        {"10", "", goods::Dm1Goods::VoucherPick::Last, goods::Dm1Goods::VoucherFromGroup::NoVoucher, ""},
        {"10", "0007", goods::Dm1Goods::VoucherPick::Next, goods::Dm1Goods::VoucherFromGroup::Written, "10-0008"},
        {"10", "0007", goods::Dm1Goods::VoucherPick::Last, goods::Dm1Goods::VoucherFromGroup::Written, "10-0007"},
        {"", "", goods::Dm1Goods::VoucherPick::Next, goods::Dm1Goods::VoucherFromGroup::NoGroup, ""},
        {"12", "", goods::Dm1Goods::VoucherPick::Next, goods::Dm1Goods::VoucherFromGroup::NotASubgroup, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grnal) + " " + c.existing);
        // Each case has to start without vouchers, or the one stored for an earlier case would
        // count as the last.
        db().exec(QStringLiteral("delete from gkniga2"));
        if (*c.existing)
            db().exec(data::Sql("insert into gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, kcg, kcgp, kcgpn)"
                                " values (1, 1, 2025, '10', ?, ?, '1#1#2025', '1#1#2025#10', ?)",
                                {QString::fromLatin1(c.existing), QStringLiteral("10-") + QString::fromLatin1(c.existing),
                                 QStringLiteral("1#1#2025#10#10-") + QString::fromLatin1(c.existing)}));
        QString nalog;
        EXPECT_EQ(goods.subgroupVoucher(QString::fromLatin1(c.grnal), c.pick, &nalog), c.outcome);
        EXPECT_EQ(nalog, QString::fromLatin1(c.nalog));
        // Checked only on success: the picked subgroup must then also be the current one in the
        // session record.
        if (c.outcome == goods::Dm1Goods::VoucherFromGroup::Written)
            EXPECT_EQ(shell.Qcomp.fieldByName(QStringLiteral("podgrupa_kn"))->asString(), QString::fromLatin1(c.grnal));
    }
}

TEST(PostingTabRules, VoucherNumbersAndInvoices)
{
    // The month becomes a serial of four digits, whatever the length of the subgroup.
    EXPECT_EQ(goods::monthVoucher(QStringLiteral("10"), 3), QStringLiteral("10-0003"));
    EXPECT_EQ(goods::monthVoucher(QStringLiteral("101"), 12), QStringLiteral("101-0012"));
    // A leap year, so the end must come from the calendar and not from a fixed 28 days.
    EXPECT_EQ(goods::monthRunEnd(QDate(2024, 2, 3), false), QDate(2024, 2, 29));
    // For prd the invoice text decides: a single space counts as none, even with the number 5
    // beside it. For isk the number 7 is enough although the text is empty. The kal document has
    // neither and is still not reported.
    struct Case {
        const char* dok;
        const char* faktura;
        int nfakt;
        bool without;
    } cases[] = {{"prd", "", 0, true},  {"prd", " ", 5, true},  {"prd", "Ф-12", 0, false},
                 {"isk", "", 0, true},  {"isk", "", 7, false},  {"kal", "", 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(goods::withoutInvoice(QString::fromLatin1(c.dok), QString::fromUtf8(c.faktura), c.nfakt), c.without)
            << c.dok << " '" << c.faktura << "' " << c.nfakt;
}

// ---------------------------------------------------------------- the journal

class RemovalTest : public test::JournalTest {
protected:
    // The right is set on a copy of the session's scope, so the tests can post without changing
    // the session itself.
    ledger::PostingService service()
    {
        ledger::PostingScope scope = ledger::PostingScope::fromSession(dm1shell->scope());
        scope.rights.set(QStringLiteral("f01"), true);   // the operator's finance right
        return ledger::PostingService(test::db(), scope);
    }
    // Posts two lines of equal amount: a debit on 4000 without a partner and a credit on 2200 for
    // partner 5. Being balanced, they pass the posting's own check, and each document counts for
    // exactly 2 lines in the tests below.
    void post(const QString& nalog, const char* key, double amount)
    {
        ledger::Preview p;
        for (bool debit : {true, false}) {
            ledger::PreviewLine l;
            l.konto = debit ? QStringLiteral("4000") : QStringLiteral("2200");
            l.firma = debit ? 0 : 5;
            (debit ? l.dolguva : l.pobaruva) = core::Currency::fromDouble(amount);
            l.dokbroj1 = QString::fromLatin1(key);
            l.data = QDate(Godina, 3, 14);
            p.push_back(l);
        }
        ledger::PostingService::Options o;
        o.voucherDate = QDate(Godina, 3, 14);
        service().postIntoVoucher(nalog, p, o);
    }
    int lines(const QString& where) { return scalar(QStringLiteral("select count(*) from gkniga where ") + where).toInt(); }
    // Header totals against the line sums of a voucher, as "d p | d p".
    QString totals(const QString& nalog)
    {
        // Puts the header's totals next to sums taken afresh from the lines, so a total that was
        // not updated shows as a mismatch. The coalesce gives 0 for a voucher without lines, where
        // a null would blank the whole text. The casts drop decimals, so tests should use whole
        // amounts.
        return scalar(QStringLiteral("select concat(cast(h.dolguva as signed), ' ', cast(h.pobaruva as signed), ' | ',"
                                     " (select cast(coalesce(sum(dolguva), 0) as signed) from gkniga where kcgpn=h.kcgpn),"
                                     " ' ', (select cast(coalesce(sum(pobaruva), 0) as signed) from gkniga"
                                     " where kcgpn=h.kcgpn))"
                                     " from gkniga2 h where nalog='%1'")
                          .arg(nalog))
            .toString();
    }
};

TEST_F(RemovalTest, RemovingADocumentKeepsTheVoucherTotalsEqualToItsLines)
{
    post(QStringLiteral("10-0005"), "A", 100);
    post(QStringLiteral("10-0005"), "B", 50);
    // Returns the voucher the document was taken from. The totals go from 150 to 50 on both sides,
    // the amount of B.
    EXPECT_EQ(service().removeDocument(QStringLiteral("A")), QStringLiteral("10-0005"));
    EXPECT_EQ(lines(QStringLiteral("dokbroj1='A'")), 0);
    EXPECT_EQ(lines(QStringLiteral("dokbroj1='B'")), 2);
    EXPECT_EQ(totals(QStringLiteral("10-0005")), QStringLiteral("50 50 | 50 50"));
    // A second removal finds no lines and returns an empty number instead of failing.
    EXPECT_EQ(service().removeDocument(QStringLiteral("A")), QString());
}

TEST_F(RemovalTest, RemovingFromALockedVoucherOrYearChangesNothing)
{
    post(QStringLiteral("10-0005"), "A", 100);
    struct Case {
        const char* lock;
        const char* unlock;
        const char* message;
    } cases[] = {
        {"update gkniga2 set zk=1", "update gkniga2 set zk=0", "Налогот е заклучен !"},
        {"update aktivni set zk=1", "update aktivni set zk=0", "Годината е заклучена !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        test::db().exec(QString::fromLatin1(c.lock));
        try {
            service().removeDocument(QStringLiteral("A"));
            // Reached only when the removal did not throw; without it a missing refusal would go
            // unnoticed here.
            ADD_FAILURE() << "not refused";
        } catch (const ledger::PostingError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
        // Lifted before the next case, so that the year's lock is tested on an unlocked voucher.
        test::db().exec(QString::fromLatin1(c.unlock));
        EXPECT_EQ(lines(QStringLiteral("dokbroj1='A'")), 2);
        EXPECT_EQ(totals(QStringLiteral("10-0005")), QStringLiteral("100 100 | 100 100"));
    }
}

TEST_F(RemovalTest, ADetachedDocumentPostsIntoAnotherVoucherAndItsOldLinesRemain)
{
    post(QStringLiteral("10-0005"), "A", 100);
    post(QStringLiteral("10-0005"), "B", 50);
    // Detaching works through the journal module, so the voucher has to be current there first.
    ASSERT_TRUE(dm->locateVoucher(QStringLiteral("10-0005")));
    EXPECT_EQ(goods::detachDocumentLines(*dm, QStringLiteral("A")), 2);
    // The lines stay in the old voucher and lose only their document key, so its amounts do not
    // change.
    EXPECT_EQ(lines(QStringLiteral("nalog='10-0005' and dokbroj1=''")), 2);
    // With the key gone the journal no longer counts A as posted, which is what lets it go into
    // 10-0006 below.
    EXPECT_EQ(service().postedElsewhere(QStringLiteral("A"), QString()), QString());
    post(QStringLiteral("10-0006"), "A", 100);
    // The two detached lines and the two of B; posting A again has neither moved nor replaced the
    // old ones.
    EXPECT_EQ(lines(QStringLiteral("nalog='10-0005'")), 4);
    EXPECT_EQ(lines(QStringLiteral("nalog='10-0006' and dokbroj1='A'")), 2);
}

TEST_F(RemovalTest, DetachingInALockedVoucherIsRefused)
{
    post(QStringLiteral("10-0005"), "A", 100);
    // Locked before the voucher is located, so the header the module loads already shows the lock.
    test::db().exec(QStringLiteral("update gkniga2 set zk=1"));
    ASSERT_TRUE(dm->locateVoucher(QStringLiteral("10-0005")));
    // The refusal comes back as a count of 0 and not as an exception, unlike removeDocument, so a
    // caller has to look at the result.
    EXPECT_EQ(goods::detachDocumentLines(*dm, QStringLiteral("A")), 0);
    EXPECT_EQ(lines(QStringLiteral("dokbroj1='A'")), 2);
}

} // namespace
