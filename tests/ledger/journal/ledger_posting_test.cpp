/*
 * Posts previews of ledger lines into vouchers through PostingService and compares the rows in
 * gkniga (lines) and gkniga2 (headers) with what should be there. The key in dokbroj1 ties lines
 * to their source document: posting it again replaces its lines, and finding it in another voucher
 * is a reason to refuse. Refusals arrive as PostingError with a reason and a text, and the tests
 * then check that lines and header totals stayed as they were. A second connection plays another
 * workstation where the order of locks and commits matters. The last test needs no posting and
 * checks how a session becomes the scope's keys.
 */
#include "ledger/ledger3_fixture.h"

using namespace kovra;
using ledger::PostingError;
using ledger::PostingService;
using ledger::Preview;
using ledger::PreviewLine;

namespace {

// The fixed date and description matter to the results: the date ends up in valuta, and the 123 in
// the description becomes the link when the client keeps open items.
PreviewLine line(const char* konto, double d, double p, const char* key, int firma = 0)
{
    PreviewLine l;
    l.konto = QString::fromLatin1(konto);
    l.dolguva = core::Currency::fromDouble(d);
    l.pobaruva = core::Currency::fromDouble(p);
    l.dokbroj1 = QString::fromLatin1(key);
    l.firma = firma;
    l.data = QDate(2024, 3, 15);
    l.opis = QStringLiteral("Ф-ра 123");
    return l;
}

// Two balanced lines with one source key, a debit on 6600 and a credit on 2200 for firma 55. Each
// posted receipt therefore adds two lines and its amount to both sides of the header.
Preview receipt(const char* key, double amount)
{
    return {line("6600", amount, 0, key), line("2200", 0, amount, key, 55)};
}

class PostingTest : public test::PostingTestBase {
protected:
    // Returns the reason of an expected refusal and, on request, its text. If the posting goes
    // through, the test is marked as failed and NoScheme is returned, a reason no test here
    // expects, so the caller's comparison fails too.
    PostingError::Reason refusal(const QString& nalog, const Preview& p, QString* message = nullptr)
    {
        PostingService s(conn(), scope());
        try {
            s.postIntoVoucher(nalog, p);
        } catch (const PostingError& e) {
            if (message)
                *message = e.text();
            return e.reason();
        }
        ADD_FAILURE() << "posting into " << nalog.toStdString() << " was not refused";
        return PostingError::Reason::NoScheme;
    }
    // Lines of a voucher as "red konto firma dolguva pobaruva dokbroj1" texts.
    QStringList lines(const QString& nalog)
    {
        // The column order is part of the contract with the tests: they compare whole texts and
        // also pick fields by position, such as index 9 for mes.
        QStringList out;
        auto rs = conn().query(QStringLiteral(
            "SELECT red, konto, firma, dolguva, pobaruva, dokbroj1, ckonto, cfirma, kcgpn, mes, valuta FROM gkniga"
            " WHERE nalog='%1' ORDER BY red, idgkniga").arg(nalog));
        while (rs.next()) {
            QStringList f;
            for (int i = 0; i < rs.columnCount(); ++i)
                f << rs.value(i).toString();   // amounts without trailing zeros
            out << f.join(u' ');
        }
        return out;
    }
};

TEST_F(PostingTest, CreatesTheVoucherAndWritesTheLinesWithTheirSourceKey)
{
    PostingService s(conn(), scope());
    PostingService::Options o;
    // The year 2026 lies outside the business year 2024 on purpose: the header must get
    // 2024-05-20, with day and month kept.
    o.voucherDate = QDate(2026, 5, 20);
    const auto r = s.postIntoVoucher(QStringLiteral("10-0005"), receipt("1001#7#2024#M1#prd#1", 1180), o);
    EXPECT_TRUE(r.created);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.message(), QStringLiteral("Пренесени се 2 ставки"));
    // The 5 is the month of the voucher date, while 2024-03-15 comes from the preview line itself.
    // The lines are numbered 10 and 20 in the order of the preview.
    EXPECT_EQ(lines(QStringLiteral("10-0005")), (QStringList{
        "10 6600 0 1180 0 1001#7#2024#M1#prd#1 1001#1#6600 1001#1#0 1001#7#2024#10#10-0005 5 2024-03-15",
        "20 2200 55 0 1180 1001#7#2024#M1#prd#1 1001#1#2200 1001#1#55 1001#7#2024#10#10-0005 5 2024-03-15"}));
    auto rs = conn().query(QStringLiteral(
        "SELECT nnalog, podgrupa_kn, data_kn, dolguva, pobaruva, kcgp, user_id, zk FROM gkniga2 WHERE nalog='10-0005'"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("0005"));
    EXPECT_EQ(rs.text(1), QStringLiteral("10"));
    EXPECT_EQ(rs.value(2).toDate(), QDate(2024, 5, 20));   // kept inside the business year
    EXPECT_EQ(rs.value(3).toDouble(), 1180.0);
    EXPECT_EQ(rs.value(4).toDouble(), 1180.0);
    EXPECT_EQ(rs.text(5), QStringLiteral("1001#7#2024#10"));
    EXPECT_EQ(rs.text(6), QStringLiteral("op1"));
    EXPECT_FALSE(rs.next());
}

TEST_F(PostingTest, PostingAgainReplacesOnlyTheDocumentsEarlierLines)
{
    // The header starts with 50 on both sides, matching the hand-entered lines below, so that the
    // totals expected after the postings add up.
    exec("INSERT INTO gkniga2 (knig, client, godina, podgrupa_kn, nnalog, nalog, data_kn, kn_kgr, kn_fgr, kcg, kcgp, kcgpn,"
         " dolguva, pobaruva) VALUES (1001, 7, 2024, '10', '0005', '10-0005', '2024-02-01', '1001#1', '1001#1', '1001#7#2024',"
         " '1001#7#2024#10', '1001#7#2024#10#10-0005', 50, 50)");
    // These lines have no source key, which marks them as entered by hand. The third has no
    // amounts but still holds number 30, so posted lines have to start at 40.
    exec("INSERT INTO gkniga (kcg, kcgpn, nalog, red, konto, dolguva, pobaruva) VALUES"
         " ('1001#7#2024', '1001#7#2024#10#10-0005', '10-0005', 10, '1000', 50, 0),"
         " ('1001#7#2024', '1001#7#2024#10#10-0005', '10-0005', 20, '2200', 0, 50),"
         " ('1001#7#2024', '1001#7#2024#10#10-0005', '10-0005', 30, '2200', 0, 0)");
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0005"), receipt("D1", 1000));
    s.postIntoVoucher(QStringLiteral("10-0005"), receipt("D2", 300));
    const QStringList first = lines(QStringLiteral("10-0005"));
    // Three lines by hand and two for each document. D1 takes the numbers 40 and 50, D2 takes 60
    // and 70.
    ASSERT_EQ(first.size(), 7);
    EXPECT_TRUE(first[3].startsWith("40 6600 0 1000"));     // after the hand lines, in steps of ten
    EXPECT_TRUE(first[6].startsWith("70 2200 55 0 300"));
    EXPECT_EQ(first[3].split(u' ')[9], QStringLiteral("2"));   // VAT month of the voucher date

    s.postIntoVoucher(QStringLiteral("10-0005"), receipt("D1", 1000));
    const QStringList again = lines(QStringLiteral("10-0005"));
    EXPECT_EQ(again.size(), 7);
    // Still two lines and not four, as the second posting of D1 removed its earlier pair first.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D1'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1=''"), 3);
    // 50 by hand, 1,000 for D1 counted once, and 300 for D2.
    EXPECT_EQ(scalar("SELECT dolguva FROM gkniga2 WHERE nalog='10-0005'").toDouble(), 1350.0);
    EXPECT_EQ(scalar("SELECT pobaruva FROM gkniga2 WHERE nalog='10-0005'").toDouble(), 1350.0);
}

TEST_F(PostingTest, LockedVoucherAndLockedYearAreRefusedWithNothingChanged)
{
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    exec("UPDATE gkniga2 SET zk=1");
    QString msg;
    // The amount differs from the posted 100, so a replacement that slipped through would show in
    // the sum.
    EXPECT_EQ(refusal(QStringLiteral("10-0001"), receipt("D1", 999), &msg), PostingError::Reason::VoucherLocked);
    EXPECT_EQ(msg, QStringLiteral("Налогот е заклучен !"));
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga"), 100);

    exec("UPDATE gkniga2 SET zk=0");
    exec("UPDATE aktivni SET zk=1");
    EXPECT_EQ(refusal(QStringLiteral("10-0001"), receipt("D1", 999), &msg), PostingError::Reason::YearLocked);
    EXPECT_EQ(msg, QStringLiteral("Годината е заклучена !"));
    // The second voucher does not exist yet. A locked year must stop the posting before a header
    // for it remains, which the header count of 1 confirms.
    EXPECT_EQ(refusal(QStringLiteral("10-0002"), receipt("D2", 999)), PostingError::Reason::YearLocked);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga"), 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2"), 1);

    exec("UPDATE aktivni SET zk=0");
    // Both locks are off again, so the refusal can only come from the scope's viewOnly flag.
    auto viewOnly = scope();
    viewOnly.viewOnly = true;
    PostingService v(conn(), viewOnly);
    EXPECT_THROW(v.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 999)), PostingError);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga"), 100);
}

TEST_F(PostingTest, TheFinanceRightPostsAndRemovesAViewingRightNeither)
{
    PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    struct Case {
        const char* who;
        std::function<void(ledger::PostingScope&)> rights;
    };
    // Each entry replaces the whole set of rights of scope(), so nothing of the default rights is
    // left to let the posting through.
    const Case cases[] = {
        {"the viewing right r01", [](ledger::PostingScope& p) { p.rights = data::Rights({{"r01", 1}}); }},
        {"the goods right alone", [](ledger::PostingScope& p) { p.rights = data::Rights({{"f02", 1}}); }},
        {"no right", [](ledger::PostingScope& p) { p.rights = data::Rights(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ledger::PostingScope viewer = scope();
        c.rights(viewer);
        PostingService v(conn(), viewer);
        // One voucher exists and the other would have to be created; the missing right must stop
        // both ways.
        for (const char* nalog : {"10-0001", "10-0002"}) {
            try {
                v.postIntoVoucher(QString::fromLatin1(nalog), receipt("D2", 999));
                ADD_FAILURE() << "posted into " << nalog;
            } catch (const PostingError& e) {
                EXPECT_EQ(e.reason(), PostingError::Reason::NotAllowed);
                EXPECT_EQ(e.text(), QStringLiteral("Немате овластување за промена"));
            }
        }
        EXPECT_THROW(v.removeDocument(QStringLiteral("D1")), PostingError);
        // Every attempt has to leave the first posting as it was. That is also why the cases can
        // share one voucher without being set up again.
        EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2"), 1);
        EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga2"), 100);
    }
}

TEST_F(PostingTest, AnAccountMissingFromTheChartRefusesThePosting)
{
    // The scenario's chart normally holds 6600, which the receipt debits, so taking it out makes
    // just that line invalid.
    exec("DELETE FROM konta WHERE konto='6600'");
    QString msg;
    EXPECT_EQ(refusal(QStringLiteral("10-0001"), receipt("D1", 100), &msg), PostingError::Reason::NoAccount);
    EXPECT_EQ(msg, QStringLiteral("Непостоечко конто 6600"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga"), 0);

    // A line without an amount names no account the chart must hold.
    Preview p = receipt("D1", 100);
    // The debit moves to an account that is in the chart, and the missing 6600 comes back only on
    // a line of 0. All three lines are stored, the empty one included.
    p[0].konto = QStringLiteral("1000");
    p.push_back(line("6600", 0, 0, "D1"));
    PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0001"), p);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga"), 3);
}

TEST_F(PostingTest, AnAccountDeletedByAnotherWorkstationMeanwhileRefusesThePosting)
{
    // This first posting proves that 6600 is usable before the other workstation deletes it.
    PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    auto other = test::newConnection();
    other->begin();
    // The delete is not yet committed, so an ordinary read from this connection would still find
    // the account. The expected refusal needs a check that waits for the other transaction and
    // sees its outcome.
    other->exec(QStringLiteral("DELETE FROM konta WHERE konto='6600'"));
    QString message;
    test::commitOnceWaiting(*other, conn(), [&] {
        try {
            PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0001"), receipt("D2", 200));
            // Set only if no exception came, so a posting that went through shows up as "posted"
            // in the comparison.
            message = QStringLiteral("posted");
        } catch (const PostingError& e) {
            message = e.text();
        }
    });
    EXPECT_EQ(message, QStringLiteral("Непостоечко конто 6600"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D2'"), 0);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga2"), 100);
}

TEST_F(PostingTest, DocumentPostedIntoAnotherVoucherIsRecognised)
{
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    EXPECT_EQ(s.postedElsewhere(QStringLiteral("D1"), QStringLiteral("10-0002")), QStringLiteral("10-0001"));
    // A document that sits in the voucher asked about is not elsewhere, so the answer is empty;
    // this is what allows posting it again into the same voucher.
    EXPECT_EQ(s.postedElsewhere(QStringLiteral("D1"), QStringLiteral("10-0001")), QString());
    QString msg;
    // D2 is new and comes first, D1 is already in 10-0001. One such document refuses the whole
    // preview, so D2 must not be written either.
    Preview both = receipt("D2", 10);
    for (const auto& l : receipt("D1", 100))
        both.push_back(l);
    EXPECT_EQ(refusal(QStringLiteral("10-0002"), both, &msg), PostingError::Reason::PostedElsewhere);
    EXPECT_EQ(msg, QStringLiteral("Документот е веќе раскнижен во налог 10-0001"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D2'"), 0);
}

TEST_F(PostingTest, CompletingLeavesOutDocumentsPostedAnywhereAndBalancesWhatIsLeft)
{
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    s.postIntoVoucher(QStringLiteral("10-0002"), receipt("D3", 30));
    PostingService::Options complete;
    complete.leavePostedOut = true;
    // D1 sits in another voucher, D3 in this one: both stay as they are.
    Preview all = receipt("D1", 999);
    for (const char* key : {"D2", "D3"})
        for (const auto& l : receipt(key, key[1] == '2' ? 10 : 888))
            all.push_back(l);
    // Only the two lines of D2 are written. Voucher 10-0002 then holds 30 for D3 and 10 for D2,
    // hence the 40.
    EXPECT_EQ(s.postIntoVoucher(QStringLiteral("10-0002"), all, complete).lines, 2);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga WHERE nalog='10-0002'"), 40);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga2 WHERE nalog='10-0002'"), 40);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga WHERE nalog='10-0001'"), 100);

    // Nothing left, or what is left does not balance although the whole
    // preview did: refused, nothing written.
    QString msg;
    // Does the work of refusal(), but with the completing option and the service already in use.
    // NoScheme again stands for a posting that was not refused.
    const auto refusedWith = [&](const Preview& p) {
        try {
            s.postIntoVoucher(QStringLiteral("10-0002"), p, complete);
        } catch (const PostingError& e) {
            msg = e.text();
            return e.reason();
        }
        return PostingError::Reason::NoScheme;
    };
    // D2 was posted just above, so leaving out posted documents empties this preview.
    EXPECT_EQ(refusedWith(receipt("D2", 5)), PostingError::Reason::NothingToPost);
    EXPECT_EQ(msg, QStringLiteral("Нема ништо за книжење !"));
    // Together the four lines give 201 on each side. D1 is already posted and drops out, which
    // leaves D4 with 100 against 101, a difference of -1. The balance therefore has to be checked
    // after the documents are left out.
    Preview skewed = {line("6600", 101, 0, "D1"), line("2200", 0, 100, "D1"),
                      line("6600", 100, 0, "D4"), line("2200", 0, 101, "D4")};
    EXPECT_EQ(refusedWith(skewed), PostingError::Reason::NotBalanced);
    EXPECT_EQ(msg, QStringLiteral("Има разлика должи - побарува -1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D4'"), 0);
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga2"), 140);
}

TEST_F(PostingTest, FailureBetweenDeleteAndInsertKeepsTheEarlierLines)
{
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    const QStringList before = lines(QStringLiteral("10-0001"));
    // The failure is raised once after the old lines are gone and once after the new ones are
    // written. In both cases the whole change has to be rolled back, lines and header alike.
    for (auto stage : {PostingService::Stage::EarlierLinesDeleted, PostingService::Stage::LinesWritten}) {
        s.setStageHook([stage](PostingService::Stage st) {
            if (st == stage)
                throw core::KovraError(QStringLiteral("injected"));
        });
        EXPECT_THROW(s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 700)), core::KovraError);
        EXPECT_EQ(lines(QStringLiteral("10-0001")), before);
        EXPECT_EQ(scalar("SELECT dolguva FROM gkniga2").toDouble(), 100.0);
        // Nothing of a voucher the failed posting would have created.
        EXPECT_THROW(s.postIntoVoucher(QStringLiteral("10-0009"), receipt("D9", 1)), core::KovraError);
        EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2 WHERE nalog='10-0009'"), 0);
    }
    // The hook is removed and the same service used again, which shows that a failed posting
    // leaves neither the service nor its connection stuck in an open transaction.
    s.setStageHook({});
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 700));
    EXPECT_EQ(scalar("SELECT dolguva FROM gkniga2").toDouble(), 700.0);
}

TEST_F(PostingTest, RefusesBadNumbersEmptyAndUnbalancedPreviews)
{
    QString msg;
    // The last two have digits on both sides of the dash and are refused all the same: 30-0001
    // although it looks just like 10-0005, and 1000-0001 with four characters before the dash,
    // where 100-0001 is accepted below.
    for (const char* bad : {"10-5", "1-0005", "10/0005", "", "30-0001", "1000-0001"}) {
        EXPECT_EQ(refusal(QString::fromLatin1(bad), receipt("D1", 1), &msg), PostingError::Reason::BadVoucherNumber) << bad;
        EXPECT_EQ(msg, QStringLiteral("Невалиден формат на налог, пример: 10-0005"));
    }
    EXPECT_EQ(refusal(QStringLiteral("10-0001"), {}, &msg), PostingError::Reason::NothingToPost);
    EXPECT_EQ(msg, QStringLiteral("Нема ништо за книжење !"));
    // The text gives debit minus credit with its sign, so 100 against 105 reads -5. A difference
    // of 1 is already enough for a refusal.
    struct { double d, p; const char* message; } unbalanced[] = {
        {105, 100, "Има разлика должи - побарува 5"}, {100, 105, "Има разлика должи - побарува -5"},
        {106, 100, "Има разлика должи - побарува 6"}, {101, 100, "Има разлика должи - побарува 1"}};
    for (const auto& u : unbalanced) {
        Preview p = {line("6600", u.d, 0, "D1"), line("2200", 0, u.p, "D1")};
        EXPECT_EQ(refusal(QStringLiteral("10-0001"), p, &msg), PostingError::Reason::NotBalanced);
        EXPECT_EQ(msg, QString::fromUtf8(u.message));
    }
    // None of the refused attempts may leave a header behind, neither for a bad number nor for an
    // unbalanced preview.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga2"), 0);
    // Three-character subgroups are valid voucher numbers.
    PostingService s(conn(), scope());
    EXPECT_EQ(s.postIntoVoucher(QStringLiteral("100-0001"), receipt("D1", 1)).lines, 2);
}

TEST_F(PostingTest, LinesPassTheJournalLineRules)
{
    // A client that keeps open items: a supplier's invoice on a payable
    // account is linked by its description, other lines are not.
    scenario.accountPair("1200", "2200", {});
    exec("UPDATE clients SET f_otvoreni=1");
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    // The description "Ф-ра 123" yields the link 123 on the payable account 2200. The 6600 line
    // has the same description and stays without a link.
    EXPECT_EQ(scalar("SELECT group_concat(concat(konto, '=', vvrska) ORDER BY red) FROM gkniga").toString(),
              QStringLiteral("6600=,2200=123"));

    Preview p = receipt("D2", 50);
    // An empty account gives the same reason as one missing from the chart but its own text, so
    // callers that need to tell them apart have only the message.
    p[0].konto.clear();
    QString msg;
    EXPECT_EQ(refusal(QStringLiteral("10-0001"), p, &msg), PostingError::Reason::NoAccount);
    EXPECT_EQ(msg, QStringLiteral("Немате конто"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga"), 2);
}

TEST_F(PostingTest, CurrencyLinesMarkTheVoucherAndArchiveLinesTakeThePairsKind)
{
    // The two kinds belong to the two accounts of the pair. The archive line is on 2200, the
    // second account, and so must get VF and not IF.
    scenario.accountPair("1200", "2200", {{"kod_doks1", "IF"}, {"kod_doks2", "VF"}});
    Preview p = receipt("D1", 6150);
    // Only the credit line is in currency: 100 USD at 61.5 make the 6,150 of the receipt. The
    // debit line keeps the defaults, EUR with a rate of 0.
    p[1].svaluta = QStringLiteral("USD");
    p[1].kurs = core::Currency::fromDouble(61.5);
    p[1].pobeur = core::Currency::fromDouble(100);
    p[1].arhivskibroj = 12;
    p[1].vvrska = QStringLiteral("123");
    PostingService s(conn(), scope());
    s.postIntoVoucher(QStringLiteral("10-0001"), p);
    {
    // The braces around this query end the result set before the header is queried further down.
    auto rs = conn().query(QStringLiteral(
        "SELECT svaluta, kurs, pobeur, kod_doks, arhivskibroj, vvrska FROM gkniga ORDER BY red"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("EUR"));
    EXPECT_EQ(rs.value(1).toDouble(), 0.0);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("USD"));
    EXPECT_EQ(rs.value(1).toDouble(), 61.5);
    EXPECT_EQ(rs.value(2).toDouble(), 100.0);
    EXPECT_EQ(rs.text(3), QStringLiteral("VF"));
    EXPECT_EQ(rs.value(4).toInt(), 12);
    EXPECT_EQ(rs.text(5), QStringLiteral("123"));
    EXPECT_FALSE(rs.next());
    }
    // A single currency line is enough to mark the header as a currency voucher, and its 100 goes
    // into the header's currency total.
    EXPECT_EQ(count("SELECT f_devizi FROM gkniga2"), 1);
    EXPECT_EQ(scalar("SELECT pobeur FROM gkniga2").toDouble(), 100.0);
}

TEST_F(PostingTest, HeaderTotalsMovedByEachPostingEqualTheLineSums)
{
    ledger::PostingScope finance = scope();
    finance.rights.set(QStringLiteral("f01"), true);
    PostingService s(conn(), finance);
    Preview currency = receipt("D3", 6150);
    currency[1].svaluta = QStringLiteral("USD");
    currency[1].kurs = core::Currency::fromDouble(61.5);
    currency[1].pobeur = core::Currency::fromDouble(100);
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps build on each other and cannot be reordered: D1 is posted and then replaced by a
    // larger amount, D2 and D3 are added and taken out again. The lambdas hold s and currency by
    // reference.
    const Step steps[] = {
        {"D1 posted", [&] { s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100.40)); }},
        {"D2 posted", [&] { s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D2", 300)); }},
        {"D1 posted again, larger", [&] { s.postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 1250)); }},
        {"a currency document", [&] { s.postIntoVoucher(QStringLiteral("10-0001"), currency); }},
        {"D2 taken out", [&] { EXPECT_EQ(s.removeDocument(QStringLiteral("D2")), QStringLiteral("10-0001")); }},
        {"the currency document taken out", [&] { s.removeDocument(QStringLiteral("D3")); }},
    };
    for (const Step& step : steps) {
        step.run();
        // All four totals, local and currency, debit and credit, are compared after every step, so
        // a wrong difference is reported at the step that caused it. The sum takes in the whole
        // table, which works because only one voucher exists.
        EXPECT_EQ(scalar("SELECT concat(h.dolguva, ' ', h.pobaruva, ' ', h.doleur, ' ', h.pobeur) FROM gkniga2 h").toString(),
                  scalar("SELECT concat(sum(dolguva), ' ', sum(pobaruva), ' ', sum(doleur), ' ', sum(pobeur)) FROM gkniga")
                      .toString())
            << step.what;
    }
    EXPECT_EQ(count("SELECT f_devizi FROM gkniga2"), 1);   // once a currency voucher, it stays one
    // After D2 and D3 are taken out only the replaced D1 is left, with 1,250 and not 1,350.40.
    EXPECT_EQ(count("SELECT dolguva FROM gkniga2"), 1250);
}

// Two workstations: `other` has posted and not yet committed.
class PostingTwoWorkstationsTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // Both vouchers exist: making a header takes the subgroup's series
        // row, which would queue the postings below on it.
        PostingService s(conn(), scope());
        s.postIntoVoucher(QStringLiteral("10-0001"), receipt("A", 1));
        s.postIntoVoucher(QStringLiteral("10-0002"), receipt("B", 1));
        // The journal balances take each connection's additions in its own
        // slot (its id modulo 16): the other workstation takes another slot
        // than this one, as workstations mostly do. In one slot a posting
        // into the same accounts waits for the other's balance row.
        auto slot = [](data::Connection& c) { return c.scalar(QStringLiteral("SELECT CONNECTION_ID() MOD 16")).toInt(); };
        // A connection that lands in the same slot is dropped and another opened until the slots
        // differ.
        do
            other = test::newConnection();
        while (slot(*other) == slot(conn()));
        // The posting runs inside a transaction opened here, and the service must not commit it:
        // the tests depend on D1 being written but invisible to others when they start.
        other->begin();
        PostingService(*other, scope()).postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    }
    void TearDown() override
    {
        // A test that ended early can leave the transaction open. It is rolled back first, so that
        // its locks are gone before the base class cleans up.
        if (other->inTransaction())
            other->rollback();
        PostingTest::TearDown();
    }
    std::unique_ptr<data::Connection> other;
};

TEST_F(PostingTwoWorkstationsTest, APostingIntoAnotherVoucherGoesOnAtOnce)
{
    // -1 is no possible count, so a posting that failed before the query can't pass for the
    // expected 0.
    int seen = -1;
    test::commitOnceWaiting(*other, conn(), [&] {
        PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0002"), receipt("D2", 200));
        // Done before the other posting committed: it did not wait for it.
        seen = count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D1'");
    });
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1 IN ('D1','D2')"), 4);
    // 1 each from the two postings of the setup, 100 for D1 and 200 for D2.
    EXPECT_EQ(count("SELECT SUM(dolguva) FROM gkniga2"), 302);
}

TEST_F(PostingTwoWorkstationsTest, TheSameDocumentWaitsAndIsThenRefused)
{
    QString message;
    test::commitOnceWaiting(*other, conn(), [&] {
        message = QStringLiteral("posted");
        try {
            // The same document goes into a different voucher while D1 is still uncommitted. A
            // check that did not wait would find no trace of it and the document would end up in
            // two vouchers.
            PostingService(conn(), scope()).postIntoVoucher(QStringLiteral("10-0002"), receipt("D1", 100));
        } catch (const PostingError& e) {
            message = e.text();
        }
    });
    EXPECT_EQ(message, QStringLiteral("Документот е веќе раскнижен во налог 10-0001"));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT nalog) FROM gkniga WHERE dokbroj1='D1'"), 1);
}

TEST_F(PostingTwoWorkstationsTest, LockingTheYearWaitsForThePostingAndRefusesTheNext)
{
    // The lock on the year has to wait until the open posting is committed. D1 then keeps its two
    // lines, and the first posting to be refused is the one after it.
    test::commitOnceWaiting(*other, conn(), [&] { exec("UPDATE aktivni SET zk=1"); });
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D1'"), 2);
    EXPECT_EQ(refusal(QStringLiteral("10-0002"), receipt("D2", 200)), PostingError::Reason::YearLocked);

    // The other way round: a posting waits for the year being locked.
    exec("UPDATE aktivni SET zk=0");
    // The other connection's first transaction is finished by now, so it can start a new one, this
    // time holding the year's row.
    other->begin();
    other->exec(QStringLiteral("UPDATE aktivni SET zk=1"));
    // Starts with a reason that no refusal here gives, so the comparison fails if the posting is
    // never refused.
    PostingError::Reason reason = PostingError::Reason::NoScheme;
    test::commitOnceWaiting(*other, conn(), [&] { reason = refusal(QStringLiteral("10-0002"), receipt("D2", 200)); });
    EXPECT_EQ(reason, PostingError::Reason::YearLocked);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gkniga WHERE dokbroj1='D2'"), 0);
}

} // namespace

namespace {

// Needs no database. The keys are joined with # from knig, client and year, with the subgroup as a
// fourth part. The group keys start with knig alone: grupak and grkplus run together to 000A, and
// grupaf gives the 2. The second argument becomes viewOnly.
TEST(PostingScope, TakesTheLedgerSessionsKeys)
{
    data::Session s;
    s.knig = 1001;
    s.client = 7;
    s.godina = 2024;
    s.grupaf = 2;
    s.grupak = "000";
    s.grkplus = "A";
    s.userId = "op9";
    const auto p = ledger::PostingScope::fromSession(s, true);
    EXPECT_EQ(p.kcg(), QStringLiteral("1001#7#2024"));
    EXPECT_EQ(p.kcgp("10"), QStringLiteral("1001#7#2024#10"));
    EXPECT_EQ(p.kn_kgr, QStringLiteral("1001#000A"));
    EXPECT_EQ(p.kn_fgr, QStringLiteral("1001#2"));
    EXPECT_EQ(p.userId, QStringLiteral("op9"));
    EXPECT_TRUE(p.viewOnly);
}

} // namespace
