// Bank statements into the journal: the lines a period gives, one voucher
// made by the posting, posting again, removal, the locks and rights, the
// treasury's additional lines, payments split over open items, and a
// statement that does not add up.

#include "money_fixture.h"

#include "data/guard.h"
#include "ledger/journal/posting.h"
#include "money/statement_posting.h"

using namespace kovra;
using core::Currency;
using money::PostingChoices;
using money::StatementEntry;
using money::StatementHead;
using money::StatementPosting;
using money::StatementSet;

namespace {

// Builds bank statements in memory, turns them into journal lines and reads the journal tables
// back. A test fills a StatementSet with heads and lines that belong together by account and
// statement number, and StatementPosting previews it, posts it into a voucher or removes a
// statement again. In the preview a head with amounts becomes one line on the bank's account,
// followed by the lines of that statement, so debit and credit meet if the statement adds up. The
// bank's account and the voucher's subgroup come from rows in ak2, which some tests delete or
// extend.
const QString kA = QStringLiteral("300000000012345");
// The fixture stores no bank row for this account, so its bank lines fall back to 1000.
const QString kB = QStringLiteral("300000000054321");

Currency C(qint64 units) { return Currency::fromUnits(units); }

// The amounts come as paid, then received, the reverse of head(); both are plain integers, so a
// swap would compile.
StatementEntry line(const QString& smetka, int izvod, int red, const QString& konto, int firma, qint64 paid,
                    qint64 received)
{
    StatementEntry e;
    e.smetka = smetka;
    e.izvod = izvod;
    e.red = red;
    // The date is fixed, also for a line whose head lies in another month.
    e.data = QDate(2024, 3, 5);
    e.konto = konto;
    e.firma = firma;
    e.dolguva = C(paid);
    e.pobaruva = C(received);
    return e;
}

// Takes received before paid, unlike line(). On the bank's own line the received total becomes the
// debit and the paid total the credit.
StatementHead head(const QString& smetka, int izvod, qint64 received, qint64 paid, QDate d = QDate(2024, 3, 5))
{
    return StatementHead{smetka, d, izvod, C(received), C(paid), {}};
}

class StatementPostingTest : public test::MoneyTestBase {
protected:
    void SetUp() override
    {
        MoneyTestBase::SetUp();
        test::Scenario(test::db(), session())
            .partner(5, QStringLiteral("Бор Трговија"))
            .partner(6, QStringLiteral("Јасен Градба"))
            .accountPair(QStringLiteral("1200"), QStringLiteral("2200"), {{"den", 1}});
        // The client's account A posts on 1010 in subgroup 10.
        bankRow(kA, QStringLiteral("1010"), QStringLiteral("10"));
    }
    static void bankRow(const QString& smetka, const QString& konto, const QString& grnal)
    {
        // zadolz holds the bank account number, konto the account it posts on, and grnal the
        // subgroup that begins the proposed voucher numbers.
        test::db().exec("insert into ak2 (knig, vidkn, id, red, zadolz, konto, grnal) values (?,'IZV','+',?,?,?,?)",
                        {Knig, Client, smetka, konto, grnal});
    }
    // Builds a new object at each call, so a test can pass another session to try different rights
    // on the same database.
    static StatementPosting posting(const data::Session& s = session()) { return StatementPosting(test::db(), s); }
    static PostingChoices march(bool openItems = false)
    {
        PostingChoices c;
        c.od = QDate(2024, 3, 1);
        c.doo = QDate(2024, 3, 31);
        c.openItems = openItems;
        return c;
    }
    // "konto firma dolguva pobaruva vvrska opis dokbroj1-suffix" of the preview.
    static QStringList rows(const ledger::Preview& p)
    {
        // An empty vvrska still takes its place in the join, which explains the two blanks before
        // the description. section() counts from 0 and keeps parts 4 and 5 of the key, such as
        // 300000000012345#11.
        QStringList out;
        for (const auto& l : p)
            out << QStringList{l.konto, QString::number(l.firma), l.dolguva.toString(0), l.pobaruva.toString(0), l.vvrska,
                               l.opis, l.dokbroj1.section(u'#', 4, 5)}
                       .join(u' ');
        return out;
    }
    // Lines of the journal as "nalog konto firma dolguva pobaruva vvrska".
    static QStringList journal()
    {
        QStringList out;
        // Sorted by voucher and line number so that a comparison does not depend on the order the
        // database returns. An empty link leaves a blank at the end of a row.
        auto rs = test::db().query(QStringLiteral("select nalog, konto, firma, dolguva, pobaruva, vvrska from gkniga order by nalog, red"));
        while (rs.next())
            out << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.value(3).value<Currency>().toString(0),
                               rs.value(4).value<Currency>().toString(0), rs.text(5)}
                       .join(u' ');
        return out;
    }
    // Open invoices of partner 5 on 1200: F1 600 due 1 February, F2 700 due 1 March.
    static void invoices()
    {
        ledger::PostingService service(test::db(), ledger::PostingScope::fromSession(session()));
        ledger::Preview p;
        // F2 is entered before the older F1, so a split that followed the order of entry instead
        // of the date would show in the results.
        for (const auto& [link, amount, d] : {std::tuple{"F2", 700, QDate(2024, 3, 1)}, std::tuple{"F1", 600, QDate(2024, 2, 1)}}) {
            ledger::PreviewLine debit;
            debit.konto = QStringLiteral("1200");
            debit.firma = 5;
            debit.data = d;
            debit.opis = QStringLiteral("Фактура");
            debit.vvrska = QString::fromLatin1(link);
            debit.dolguva = C(amount);
            debit.dokbroj1 = QStringLiteral("inv#") + debit.vvrska;
            // The copy keeps date, description and key; partner and link are cleared and the
            // amount moves to the other side. Each invoice is thus balanced on its own, and the
            // 7600 line does not count as an open item of partner 5.
            ledger::PreviewLine credit = debit;
            credit.konto = QStringLiteral("7600");
            credit.firma = 0;
            credit.vvrska.clear();
            credit.dolguva = {};
            credit.pobaruva = C(amount);
            p.push_back(debit);
            p.push_back(credit);
        }
        // A voucher of its own keeps the invoices apart from 10-0001, which the tests post into.
        service.postIntoVoucher(QStringLiteral("10-0099"), p);
    }
};

TEST_F(StatementPostingTest, TwoStatementsMakeTheVoucherOnceAndComeOutAgain)
{
    StatementSet set;
    // The heads are deliberately out of order. Statement 13 has no amounts and gives no bank line;
    // statement 14 lies in April, and its line stays out too although that line is dated 5 March,
    // so the head's date decides.
    set.heads = {head(kB, 12, 0, 250), head(kA, 11, 1000, 300), head(kA, 13, 0, 0), head(kA, 14, 50, 0, QDate(2024, 4, 2))};
    set.lines = {line(kA, 11, 2, QStringLiteral("2200"), 6, 300, 0), line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000),
                 line(kA, 11, 3, QStringLiteral("1200"), 5, 0, 0), line(kB, 12, 1, QStringLiteral("4400"), 0, 250, 0),
                 line(kA, 14, 1, QStringLiteral("1200"), 5, 0, 50)};
    StatementPosting p = posting();
    // Statement order; the bank line on the account's row or 1000; lines in
    // their order; no line without an amount; nothing outside the period.
    EXPECT_EQ(rows(p.preview(set, march())),
              (QStringList{"1010 0 1000 300  Извод 11 300000000012345#11", "1200 5 0 1000  Извод 11 300000000012345#11",
                           "2200 6 300 0  Извод 11 300000000012345#11", "1000 0 0 250  Извод 12 300000000054321#12",
                           "4400 0 250 0  Извод 12 300000000054321#12"}));

    const ledger::PostingResult r = p.post(QStringLiteral("10-0001"), set, march());
    EXPECT_TRUE(r.created);
    // Debit is 1000 + 300 + 250 and credit 300 + 1000 + 250, so both sides of the voucher come to
    // 1550.
    EXPECT_EQ(count("select count(*) from gkniga2 where nalog='10-0001' and dolguva=1550 and pobaruva=1550"), 1);
    EXPECT_EQ(count("select count(*) from gkniga where nalog='10-0001'"), 5);

    // The headers now lie in the voucher; posting again finds nothing.
    const auto vouchers = p.vouchersOf(set.heads);
    // Posting does not fill in the caller's heads. The voucher numbers are fetched from the
    // journal by statement key and copied here, which lets the next post() see what is already
    // done.
    for (auto& h : set.heads)
        h.nalog = vouchers.value(p.statementKey(h.smetka, h.izvod));
    EXPECT_EQ(set.heads[0].nalog, QStringLiteral("10-0001"));
    // Statement 13 wrote no lines, so there is no voucher to find for it.
    EXPECT_EQ(set.heads[2].nalog, QString());
    // Statements 11 and 12 now have a voucher, 13 is empty and 14 is outside March; with nothing
    // left to post, the call throws instead of making an empty voucher.
    EXPECT_THROW(p.post(QStringLiteral("10-0001"), set, march()), ledger::PostingError);
    EXPECT_EQ(count("select count(*) from gkniga"), 5);

    // Returns the number of the voucher the statement was taken from.
    EXPECT_EQ(p.remove(kA, 11), QStringLiteral("10-0001"));
    EXPECT_EQ(count("select count(*) from gkniga where dokbroj1 like '%#izv#300000000012345#11'"), 0);
    // The voucher's totals follow the removal: 1550 less the 1300 of statement 11 leaves the 250
    // of statement 12.
    EXPECT_EQ(count("select count(*) from gkniga2 where nalog='10-0001' and dolguva=250 and pobaruva=250"), 1);
    // Removing a statement that is no longer in the journal is no error; the empty number says
    // that nothing was found.
    EXPECT_EQ(p.remove(kA, 11), QString());
}

TEST_F(StatementPostingTest, LocksRightsAndTheNumberRefuseAndKeepTheJournal)
{
    StatementSet set;
    set.heads = {head(kA, 11, 1000, 0)};
    set.lines = {line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000)};
    StatementPosting p = posting();
    p.post(QStringLiteral("10-0001"), set, march());
    // Locks the voucher directly in its header, after the posting, since a locked voucher would
    // have refused it.
    test::db().exec(QStringLiteral("update gkniga2 set zk=1 where nalog='10-0001'"));

    // Runs a call and returns the text of its refusal. A call that goes through gives a text that
    // equals no expected message, so a missing refusal fails the comparison; an exception of
    // another type is not caught here.
    auto refusal = [&](auto&& call) {
        try {
            call();
        } catch (const ledger::PostingError& e) {
            return e.text();
        }
        return QStringLiteral("(nothing refused)");
    };
    const QString readOnlyText = data::Refused::messageFor(data::Refusal::ViewOnly);
    // Changes a copy, so the other cases keep a session that may write.
    data::Session viewOnly = session();
    viewOnly.viewOnly = true;
    // The calls are stored as functions and run inside refusal(), where the exception can be
    // caught. Their captures are references to locals of this test, which outlive the loop.
    const struct {
        const char* what;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"remove from a locked voucher", [&] { p.remove(kA, 11); }, QStringLiteral("Налогот е заклучен !")},
        {"post into a locked voucher", [&] { p.post(QStringLiteral("10-0001"), set, march()); },
         QStringLiteral("Налогот е заклучен !")},
        {"a bad number", [&] { p.post(QStringLiteral("10-5"), set, march()); },
         QStringLiteral("Невалиден формат на налог, пример: 10-0005")},
        {"remove without the finance right",
         [&] { posting(session(Godina, {"f05"})).remove(kA, 11); },
         data::Refused::messageFor(data::Refusal::NoRight)},
        {"remove view-only", [&] { posting(viewOnly).remove(kA, 11); }, readOnlyText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.call), c.message) << c.what;
    // The two rows are those of the first posting: none of the five refused calls added or removed
    // anything.
    EXPECT_EQ(journal(), (QStringList{"10-0001 1010 0 1000 0 ", "10-0001 1200 5 0 1000 "}));
}

TEST_F(StatementPostingTest, WithoutABankRowTheBankLineIsOn1000AndTheNumberInSubgroup10)
{
    // Takes away the row that SetUp stored for account A.
    test::db().exec(QStringLiteral("delete from ak2"));
    StatementPosting p = posting();
    EXPECT_EQ(p.bankAccountOf(kA), QStringLiteral("1000"));
    EXPECT_EQ(p.lastVoucher(kA), QString());
    // With no earlier voucher the numbering starts at 1 in subgroup 10.
    EXPECT_EQ(p.nextVoucher(kA), QStringLiteral("10-0001"));
    StatementSet set;
    set.heads = {head(kA, 11, 1000, 0)};
    set.lines = {line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000)};
    p.post(p.nextVoucher(kA), set, march());
    EXPECT_EQ(p.lastVoucher(kA), QStringLiteral("10-0001"));
    // The number is derived from what is in the journal, so it moves on once 10-0001 has been
    // posted.
    EXPECT_EQ(p.nextVoucher(kA), QStringLiteral("10-0002"));
    // A subgroup the tenant does not have proposes nothing.
    bankRow(kA, QStringLiteral("1010"), QStringLiteral("77"));
    // The row's subgroup 77 is decisive here; there is no falling back to subgroup 10, although
    // 10-0001 exists there.
    EXPECT_EQ(p.nextVoucher(kA), QString());
}

TEST_F(StatementPostingTest, TheNoteTakesThePurposeAndTheReferencesAsTicked)
{
    StatementSet set;
    set.heads = {head(kA, 11, 1000, 0)};
    set.lines = {line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000)};
    // The outer blanks are part of the test: the note is expected without them.
    set.lines[0].cel_doznaka = QStringLiteral(" за фактура 7 ");
    set.lines[0].povikuvanje = QStringLiteral("R1");
    set.lines[0].zadolz = QStringLiteral("Z1");
    const struct {
        bool cel, povik;
        // The parts are joined by one blank in a fixed order: purpose, povikuvanje, zadolz.
        QString note;
    } cases[] = {{false, false, {}},
                 {true, false, QStringLiteral("за фактура 7")},
                 {false, true, QStringLiteral("R1 Z1")},
                 {true, true, QStringLiteral("за фактура 7 R1 Z1")}};
    StatementPosting p = posting();
    for (const auto& c : cases) {
        PostingChoices ch = march();
        ch.cel = c.cel;
        ch.povik = c.povik;
        const ledger::Preview pv = p.preview(set, ch);
        // Stops the test if the size is wrong, because the next checks index both lines.
        ASSERT_EQ(pv.size(), 2u);
        EXPECT_EQ(pv[0].zabeleska, QString()) << "the bank line";
        EXPECT_EQ(pv[1].zabeleska, c.note) << c.cel << c.povik;
    }
}

TEST_F(StatementPostingTest, TreasuryLinesWithAPartnerGetTheirAdditionalLines)
{
    // Each row names a treasury account and its two additional accounts, filled for one side only:
    // 425790 for paying out, 723219 for receiving.
    for (const QVariantList& row : {QVariantList{"425790", "2200", "1981", "", ""}, QVariantList{"723219", "", "", "1220", "2981"}})
        test::db().exec("insert into ak2 (knig, vidkn, id, konto, dolguva, dod1, pobaruva, dod2) values (?,'TRZ','T',?,?,?,?,?)",
                        QVariantList{Knig} + row);
    StatementSet set;
    set.heads = {head(kA, 11, 800, 600)};
    // The first line pays 500, so 2200 is debited and 1981 credited with 500. The second receives
    // 800, so 1220 is credited and 2981 debited with 800. Each additional pair balances itself and
    // leaves the bank line at 800 and 600. The third line has no partner and gets no pair,
    // although its account has a row.
    set.lines = {line(kA, 11, 1, QStringLiteral("425790"), 5, 500, 0), line(kA, 11, 2, QStringLiteral("723219"), 6, 0, 800),
                 line(kA, 11, 3, QStringLiteral("425790"), 0, 100, 0)};
    PostingChoices c = march();
    c.treasury = true;
    const QStringList treasury = rows(posting().preview(set, c));
    EXPECT_EQ(treasury, (QStringList{"1010 0 800 600  Извод 11 300000000012345#11",
                                     "425790 5 500 0  Извод 11 300000000012345#11",
                                     "2200 5 500 0  Извод 11 300000000012345#11",
                                     "1981 5 0 500  Извод 11 300000000012345#11",
                                     "723219 6 0 800  Извод 11 300000000012345#11",
                                     "1220 6 0 800  Извод 11 300000000012345#11",
                                     "2981 6 800 0  Извод 11 300000000012345#11",
                                     "425790 0 100 0  Извод 11 300000000012345#11"}));
    c.treasury = false;   // another bank: no additional lines
    // One bank line and the three statement lines remain.
    EXPECT_EQ(posting().preview(set, c).size(), 4u);
}

TEST_F(StatementPostingTest, PaymentsAreSplitOverTheOpenItemsOldestFirst)
{
    invoices();
    const struct {
        const char* what;
        std::vector<qint64> received;
        // A part with nothing after the blank is money that no open item takes up.
        QStringList parts;   // "pobaruva vvrska"
    } cases[] = {
        {"less than both", {1000}, {"600 F1", "400 F2"}},
        {"more than all", {1500}, {"600 F1", "700 F2", "200 "}},
        {"two payments take the items in turn", {700, 700}, {"600 F1", "100 F2", "600 F2", "100 "}},
    };
    // The preview writes nothing, so each case meets the same open items, F1 600 and F2 700. With
    // 700 twice, the first payment takes F1 and 100 of F2, and the second takes the 600 left on F2
    // and keeps 100 without a link. What an earlier line used is therefore remembered within one
    // preview.
    for (const auto& c : cases) {
        StatementSet set;
        // The head has to carry the sum of the payments for the statement to add up.
        qint64 total = 0;
        for (size_t i = 0; i < c.received.size(); ++i) {
            set.lines.push_back(line(kA, 11, int(i) + 1, QStringLiteral("1200"), 5, 0, c.received[i]));
            total += c.received[i];
        }
        set.heads = {head(kA, 11, total, 0)};
        QStringList parts;
        for (const auto& l : posting().preview(set, march(true)))
            if (l.konto == QLatin1String("1200"))
                parts << l.pobaruva.toString(0) + u' ' + l.vvrska;
        EXPECT_EQ(parts, c.parts) << c.what;
    }
    // Unticked, or a partner's line on another account: no split.
    StatementSet set;
    set.heads = {head(kA, 11, 1000, 0)};
    set.lines = {line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000)};
    // Two lines are the bank line and the payment in one piece.
    EXPECT_EQ(posting().preview(set, march(false)).size(), 2u);
    set.lines[0].konto = QStringLiteral("1210");
    EXPECT_EQ(posting().preview(set, march(true)).size(), 2u);

    // Posted, the links close the invoices.
    set.lines[0].konto = QStringLiteral("1200");
    posting().post(QStringLiteral("10-0001"), set, march(true));
    // The 1000 pays F1 in full and 400 of F2, so one item stays open.
    EXPECT_EQ(posting().openItems(QStringLiteral("1200"), 5).size(), 1u);
    // The link ties invoice and payment together: 700 less 400 leaves 300.
    EXPECT_EQ(count("select sum(dolguva-pobaruva) from gkniga where vvrska='F2'"), 300);
}

TEST_F(StatementPostingTest, AStatementThatDoesNotAddUpIsRefusedByNumberAndNothingIsWritten)
{
    StatementSet set;
    // Statement 11 adds up and statement 12 does not, which shows whether a good statement is
    // still posted beside a bad one.
    set.heads = {head(kA, 11, 1000, 0), head(kA, 12, 1000, 0)};
    // Statement 12 lacks a line of 100.
    set.lines = {line(kA, 11, 1, QStringLiteral("1200"), 5, 0, 1000), line(kA, 12, 1, QStringLiteral("1200"), 5, 0, 900)};
    try {
        posting().post(QStringLiteral("10-0001"), set, march());
        // Reached only if post() returns normally; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "posted";
    } catch (const money::StatementUnbalanced& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Извод 12"))) << e.text().toStdString();
        // The difference is the head's 1000 less the 900 found in the lines.
        EXPECT_TRUE(e.text().contains(QStringLiteral("разлика 100"))) << e.text().toStdString();
    }
    // Statement 11 is not written either: one unbalanced statement holds back the whole posting,
    // including the voucher's header.
    EXPECT_EQ(count("select count(*) from gkniga"), 0);
    EXPECT_EQ(count("select count(*) from gkniga2"), 0);
}

} // namespace
