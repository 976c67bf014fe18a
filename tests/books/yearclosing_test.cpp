// Compensations of the page "120-220" (the proposal, and its posting into
// the open voucher) and the closing voucher of classes 4 and 7 of the page
// "Завршна сметка".

#include "overviews_fixture.h"

#include "books/closingvoucher.h"
#include "books/compensation.h"

namespace kovra::test {
namespace {

using books::ClosingOptions;
using books::ClosingResult;
using books::CompensationPosting;

// The tests share one open voucher: SetUp opens it and leaves its key in kcgpn, which voucher(),
// amounts() and headerTotals() read. A test that opens another voucher must set kcgpn again, or
// these helpers keep showing the lines of the old one.
class YearClosingTest : public OverviewsTest {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it has to be called, and called first: the lines
        // below already use scenario and dm.
        OverviewsTest::SetUp();
        // The closing refuses to write when an account it books to is absent from the chart, so
        // its own accounts (4900, 7900, 8000, 2330 and so on) have to be here beside those that
        // the tests book to directly.
        scenario.chart("000", {{"1210", QStringLiteral("Купувачи во странство")},
                               {"2210", QStringLiteral("Добавувачи во странство")},
                               {"2330", QStringLiteral("Обврски за данок на добивка")},
                               {"4900", QStringLiteral("Распоред на расходите")},
                               {"499991", QStringLiteral("Расходи за распоред")},
                               {"4020", QStringLiteral("Услуги")},
                               {"6630", QStringLiteral("Стоки")},
                               {"6640", QStringLiteral("ДДВ во стоки")},
                               {"6690", QStringLiteral("Разлика во цена")},
                               {"6694", QStringLiteral("Разлика во цена на продадени стоки")},
                               {"7010", QStringLiteral("Набавна вредност на продадени стоки")},
                               {"7410", QStringLiteral("Други приходи")},
                               {"7900", QStringLiteral("Распоред на приходите")},
                               {"8000", QStringLiteral("Добивка пред оданочување")},
                               {"8010", QStringLiteral("Загуба")},
                               {"8200", QStringLiteral("Нераспоредена добивка")},
                               {"8210", QStringLiteral("Непокриена загуба")},
                               {"9510", QStringLiteral("Нераспоредена добивка")},
                               {"9610", QStringLiteral("Пренесена загуба")}});
        kcgpn = newVoucher(QStringLiteral("0002"));
        ASSERT_FALSE(kcgpn.isEmpty());
        // The key is taken from the current row of Qgkniga2, the voucher dm has open, since the
        // posting and closing calls receive dm and no key.
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    }

    // The lines of the open voucher: "konto|debit|credit|opis|zabeleska"
    // (amounts with `decimals`), in the order written.
    QStringList voucher(int decimals = 0, const QString& of = {})
    {
        QStringList out;
        // Ordering by idgkniga makes the expected lists check the sequence of the lines too, not
        // just their content.
        auto rs = db().query("select konto,dolguva,pobaruva,opis,zabeleska from gkniga where kcgpn=? "
                             "order by idgkniga",
                             {of.isEmpty() ? kcgpn : of});
        while (rs.next())
            out << QStringList{rs.text(0), rs.amount(1).toString(decimals), rs.amount(2).toString(decimals),
                               rs.text(3), rs.text(4)}
                       .join(u'|');
        return out;
    }
    // Just "konto|debit|credit".
    QStringList amounts(const QString& of = {})
    {
        QStringList out;
        // The cut keeps fields 0 to 2, so a text in opis or zabeleska cannot affect the
        // comparison. Amounts come out without decimals.
        for (const QString& l : voucher(0, of))
            out << l.section(u'|', 0, 2);
        return out;
    }
    // Reads the totals stored in the header row instead of adding up the lines, so a header that
    // was not updated after a posting shows. An empty string means there is no header row.
    QString headerTotals()
    {
        auto rs = db().query("select dolguva,pobaruva from gkniga2 where kcgpn=?", {kcgpn});
        return rs.next() ? rs.amount(0).toString(0) + u'/' + rs.amount(1).toString(0) : QString();
    }
    // Keeps just the result code. A test that needs the message calls writeClosingVoucher itself.
    ClosingResult close(const ClosingOptions& o = {QDate(2025, 12, 31)})
    {
        return books::writeClosingVoucher(*dm, o).result;
    }

    QString kcgpn;
};

// ---- compensations

TEST_F(YearClosingTest, ProposalSettlesEachPartnerUpToTheSmallerSide)
{
    // Partner 7 owes 300 + 200 = 500 and is owed 350, so 350 is settled: all 300 of the first
    // invoice and 50 of the second, which is marked "дел" as a part. The second row has no payable
    // left to pair with and shows 0.00 there, while dolzi220 repeats the partner's 350 in both
    // rows. The count returned is the number of rows.
    gline(7, "1200", QDate(2025, 1, 10), 300, 0, "Ф-1");
    gline(7, "1200", QDate(2025, 2, 10), 200, 0, "Ф-2");
    gline(7, "2200", QDate(2025, 1, 20), 0, 350, "Ф-3");
    gline(8, "1200", QDate(2025, 1, 10), 900, 0, "Ф-4");   // receivables only: no statement
    EXPECT_EQ(books::compensationProposal(*openitems, session, allPartners()), 2);
    EXPECT_EQ(rows(openitems->QMFtemp1, {"firma", "konto120", "faktura120", "saldo120", "del1", "konto220",
                                         "faktura220", "saldo220", "del2", "dolzi220"}),
              (QStringList{"7|1200 7|Ф-1|300.00||2200 7|Ф-3|350.00||350.00",
                           "7|1200 7|Ф-2|50.00|дел|2200 7||0.00||350.00"}));
}

TEST_F(YearClosingTest, PostingBooksEachCompensatedSideIntoTheOpenVoucher)
{
    gline(7, "1200", QDate(2025, 1, 10), 300, 0, "Ф-1");
    gline(7, "1200", QDate(2025, 2, 10), 200, 0, "Ф-2");
    gline(7, "2200", QDate(2025, 1, 20), 0, 350, "Ф-3");
    const QDate march31(2025, 3, 31);

    // The open items' rows are no proposal.
    allowWholeDocument();
    // openItems fills the same QMFtemp1 that the proposal uses, so rows being present is not
    // enough for posting. With permission granted, both values of the last argument still give
    // NoProposal.
    books::openItems(*openitems, session, allPartners());
    EXPECT_EQ(books::postCompensations(*dm, *openitems, march31, false), CompensationPosting::NoProposal);
    EXPECT_EQ(books::postCompensations(*dm, *openitems, march31, true), CompensationPosting::NoProposal);
    EXPECT_TRUE(voucher().isEmpty());

    books::compensationProposal(*openitems, session, allPartners());
    // Permission is withdrawn only after the proposal exists, so that its absence is what stops
    // the posting. The refusal leaves the proposal usable: the successful posting below runs
    // without building it again.
    dm1shell->setWholeDocument(false);
    EXPECT_EQ(books::postCompensations(*dm, *openitems, march31, true), CompensationPosting::NoPermission);
    EXPECT_EQ(books::compensationMessage(CompensationPosting::NoPermission),
              QStringLiteral("Потребна е дозвола за манипулации на цел документ"));
    EXPECT_TRUE(voucher().isEmpty());

    allowWholeDocument();
    ASSERT_EQ(books::postCompensations(*dm, *openitems, march31, true), CompensationPosting::Posted);
    // Two proposal rows give three lines, because the empty payable side of the second row is not
    // booked. Each amount goes to the side opposite its open item: the receivable 1200 is credited
    // 300 and 50, the payable 2200 is debited 350.
    EXPECT_EQ(voucher(), (QStringList{"1200|0|300|Компензација|", "1200|0|50|Компензација|дел",
                                      "2200|350|0|Компензација|"}));
    {
        // The links as the journal keeps them (in Latin letters).
        auto rs = db().query("select count(*), min(data), max(data), min(firma), max(firma), group_concat(vvrska "
                             "order by idgkniga) from gkniga where kcgpn=?",
                             {kcgpn});
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.text(0), "3");
        // Equal minimum and maximum show that all three lines carry the posting date, not the
        // dates of their invoices. The same method checks the partner below.
        EXPECT_EQ(rs.date(1), march31);
        EXPECT_EQ(rs.date(2), march31);
        EXPECT_EQ(rs.text(3), "7");
        EXPECT_EQ(rs.text(4), "7");
        EXPECT_EQ(rs.text(5), QStringLiteral("F-1,F-2,F-3"));
    }
    EXPECT_EQ(headerTotals(), "350/350");

    // The list of posted compensations finds them in its period only.
    EXPECT_EQ(books::postedCompensations(*books, session, QDate(2025, 1, 1), QDate(2025, 12, 31)), 3);
    EXPECT_EQ(rows(books->Qfin_komp, {"konto", "firma", "fir_ime", "dolguva", "pobaruva"}),
              (QStringList{"1200|7|Бета ДООЕЛ|0.00|300.00", "1200|7|Бета ДООЕЛ|0.00|50.00",
                           "2200|7|Бета ДООЕЛ|350.00|0.00"}));
    // The lines are dated 31 March, so a period starting on 1 April misses them.
    EXPECT_EQ(books::postedCompensations(*books, session, QDate(2025, 4, 1), QDate(2025, 12, 31)), 0);

    // What stays open: 200 − 50 receivable, no payable.
    books::openItems(*openitems, session, allPartners());
    EXPECT_EQ(rows(openitems->QMFtemp1, {"firma", "saldo120", "saldo220"}), (QStringList{"7|150.00|0.00"}));
}

// The smaller side decides in both halves. In denars it is 120.40 against 500, and both lines are
// booked as 120. In euros it is 100.40 against 150, and the cents stay.
TEST_F(YearClosingTest, DenarsPostWholeUnitsAndTheCurrencyPartItsDecimals)
{
    allowWholeDocument();
    gline(7, "1200", QDate(2025, 1, 10), 120.40, 0, "Ф-1");
    gline(7, "2200", QDate(2025, 1, 20), 0, 500, "Ф-2");
    books::compensationProposal(*openitems, session, allPartners());
    ASSERT_EQ(books::postCompensations(*dm, *openitems, QDate(2025, 3, 31), true), CompensationPosting::Posted);
    EXPECT_EQ(amounts(), (QStringList{"1200|0|120", "2200|120|0"}));

    const QString denars = kcgpn;
    kcgpn = newVoucher(QStringLiteral("0003"));
    kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    // The second half needs a voucher of its own, otherwise the query by kcgpn would also return
    // the two denar lines.
    ASSERT_NE(kcgpn, denars);
    gline(7, "1210", QDate(2025, 1, 10), 6175, 0, "INV-1", "EUR", 100.40, 0);
    gline(7, "2210", QDate(2025, 1, 20), 0, 9225, "INV-2", "EUR", 0, 150);
    books::PageChoices c = allPartners();
    // postCompensations gets the same arguments as in the denar half, so the choice of currency
    // reaches it through the proposal held in openitems.
    c.currencyPart = true;
    books::compensationProposal(*openitems, session, c);
    ASSERT_EQ(books::postCompensations(*dm, *openitems, QDate(2025, 3, 31), true), CompensationPosting::Posted);
    auto rs = db().query("select konto,svaluta,doleur,pobeur from gkniga where kcgpn=? order by idgkniga", {kcgpn});
    QStringList got;
    while (rs.next())
        got << QStringList{rs.text(0), rs.text(1), rs.amount(2).toString(2), rs.amount(3).toString(2)}.join(u'|');
    EXPECT_EQ(got, (QStringList{"1210|EUR|0.00|100.40", "2210|EUR|100.40|0.00"}));
}

// ---- the closing voucher

TEST_F(YearClosingTest, ClosingNeedsAnEmptyVoucher)
{
    line("1000", 100, 0);
    EXPECT_EQ(close(), ClosingResult::NotEmpty);   // totals not 0
    line("1000", 0, 100);
    EXPECT_EQ(close(), ClosingResult::NotEmpty);   // two lines, totals 100/100
    EXPECT_EQ(books::closingMessage(ClosingResult::NotEmpty),
              QStringLiteral("Потребно е претходно да отворите празен налог."));
    dm->applyLines();
    // The two refused runs added nothing: the voucher holds just the two lines entered by the
    // test.
    EXPECT_EQ(amounts(), (QStringList{"1000|100|0", "1000|0|100"}));

    // One line without amounts is accepted.
    kcgpn = newVoucher(QStringLiteral("0003"));
    kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    line("1000", 0, 0);
    ASSERT_EQ(close(), ClosingResult::Written);
    // The empty line stays in place and the closing is written after it. With no balances in
    // classes 4 and 7, the three balancing lines are still written with zeros, but the lines for a
    // result are left out.
    EXPECT_EQ(amounts(), (QStringList{"1000|0|0", "4900|0|0", "7900|0|0", "7900|0|0"}));
}

TEST_F(YearClosingTest, ClosingBooksTheProfitAndBalancesEveryClassFourAndSevenAccount)
{
    gline(0, "4000", QDate(2025, 5, 1), 600, 0);
    gline(0, "7400", QDate(2025, 6, 1), 0, 1000);
    // If this line were counted, 7400 would close with 6000 instead of 1000.
    gline(0, "7400", QDate(2026, 1, 2), 0, 5000);   // another year
    ASSERT_EQ(close(), ClosingResult::Written);
    // Cost 600 and income 1000 leave a profit of 400. 4000 is credited 600, which passes through
    // 4900 to the debit of 7900; 7400 is debited 1000 against the credit of 7900. The remaining
    // 400 leaves 7900 through 8000, where 40 goes to 2330 and 360 passes through 8200 to 9510.
    // Accounts that only pass an amount on have it on both sides in one line.
    EXPECT_EQ(voucher(),
              (QStringList{"4000|0|600|Затворање на 4|", "4900|600|600|Порамнување на затворање на 4|",
                           "7900|600|0|Порамнување на затворање на 4|", "7400|1000|0|Затворање на 7|",
                           "7900|0|1000|Порамнување на затворање на 7|",
                           "7900|400|0|Книжења за разлика 4-7|добивка", "8000|400|400|Книжења за разлика 4-7|добивка",
                           "2330|0|40|Книжења за разлика 4-7|добивка", "8200|360|360|Книжења за разлика 4-7|добивка",
                           "9510|0|360|Книжења за разлика 4-7|добивка"}));
    // Debits are 600 + 600 + 1000 + 400 + 400 + 360 = 3360, and the credits give the same sum.
    EXPECT_EQ(headerTotals(), "3360/3360");
    EXPECT_EQ(db().scalar(data::Sql("select count(*) from gkniga where kcgpn=? and data<>'2025-12-31'", {kcgpn})).toInt(), 0);
    // HAVING keeps just the accounts that still have a balance, so a count of 0 means that all of
    // them are closed, including 4900 and 7900: the latter has 600 + 400 against 1000.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from (select konto from gkniga where kcg='1#1#2025' and "
                                    "left(konto,1) in ('4','7') group by konto having sum(dolguva-pobaruva)<>0) x"))
                  .toInt(),
              0);

    // A second run finds everything closed.
    const QString first = kcgpn;
    kcgpn = newVoucher(QStringLiteral("0003"));
    kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    ASSERT_NE(first, kcgpn);
    ASSERT_EQ(close(), ClosingResult::Written);
    // The lines of the first closing now count as bookings, so 4000 and 7400 have no balance and
    // get no line. Just the three zero balancing lines remain.
    EXPECT_EQ(amounts(), (QStringList{"4900|0|0", "7900|0|0", "7900|0|0"}));
}

TEST_F(YearClosingTest, ClosingLinesOfEachKindOfBalance)
{
    struct Line {
        const char* konto;
        double debit, credit;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
        QStringList expected;
    };
    // In the first case the credit balance of 4000 is written as a credit of -50, not as a debit,
    // so class 4 totals 300 - 50 = 250. The two sides of 7400 are swapped, 20/200 becoming 200/20,
    // which makes its income 180. The loss of 70 goes through 7900, 8010 and 8210 to 9610, with no
    // line on 2330.
    const std::vector<Case> cases = {
        {"a class-4 credit balance, a class-7 account with both sides, a loss",
         {{"4000", 0, 50}, {"4010", 300, 0}, {"7400", 20, 200}},
         {"4000|0|-50", "4010|0|300", "4900|250|250", "7900|250|0", "7400|200|20", "7900|20|200", "7900|0|70",
          "8010|70|70", "8210|70|70", "9610|70|0"}},
        {"no result",
         {{"4000", 500.4, 0}, {"7400", 0, 500}},
         {"4000|0|500", "4900|500|500", "7900|500|0", "7400|500|0", "7900|0|500"}},
        {"six-digit accounts", {{"499991", 80, 0}, {"7410", 0, 80}},
         {"499991|0|80", "4900|80|80", "7900|80|0", "7410|80|0", "7900|0|80"}},
    };
    // Voucher 0002 is already taken by SetUp.
    int n = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the bookings of the previous case, so that the balances do not add up from case
        // to case.
        db().exec(QStringLiteral("delete from gkniga where nalog='10-0001'"));
        for (const Line& l : c.lines)
            gline(0, QString::fromLatin1(l.konto), QDate(2025, 4, 1), l.debit, l.credit);
        kcgpn = newVoucher(QStringLiteral("000%1").arg(n++));
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
        ASSERT_EQ(close(), ClosingResult::Written);
        // In the second case 500.4 is closed as 500, which equals the income, so no result lines
        // follow for the 0.4 left over.
        EXPECT_EQ(amounts(), c.expected);
        // The closing must go together with the bookings it closed. Left behind, the first case's
        // credit of -50 on 4000 would count as a debit balance of 50 in the next case.
        db().exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
    }
}

TEST_F(YearClosingTest, TheRatioOf663ClosesPartOf669First)
{
    // The ratio is credit to debit of 663: 250 / 1000 × 400 = 100, booked as a debit of 100 on
    // 6694 and of -100 on 7010. These lines come before the closing of class 7, which therefore
    // closes 7010 too and arrives at a profit of 100. The amounts on 6640 play no part until
    // minus664 is set.
    gline(0, "6630", QDate(2025, 4, 1), 1000, 250);
    gline(0, "6690", QDate(2025, 4, 1), 0, 400);
    gline(0, "6640", QDate(2025, 4, 1), 10, 50);
    ClosingOptions o{QDate(2025, 12, 31), true, false};
    ASSERT_EQ(close(o), ClosingResult::Written);
    EXPECT_EQ(amounts(), (QStringList{"6694|100|0", "7010|-100|0", "4900|0|0", "7900|0|0", "7010|0|-100",
                                      "7900|-100|0", "7900|100|0", "8000|100|100", "2330|0|10", "8200|90|90",
                                      "9510|0|90"}));

    // With 664 taken off: X = round(240 / 950 × 400) = 101.
    db().exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
    kcgpn = newVoucher(QStringLiteral("0003"));
    kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    o.minus664 = true;
    ASSERT_EQ(close(o), ClosingResult::Written);
    EXPECT_EQ(amounts().mid(0, 2), (QStringList{"6694|101|0", "7010|-101|0"}));

    // No debit on 663: no 6694/7010 lines.
    db().exec(data::Sql("delete from gkniga where kcgpn=? or konto='6630'", {kcgpn}));
    kcgpn = newVoucher(QStringLiteral("0004"));
    kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    // minus664 is still on, so this also shows that the amounts on 6640 alone do not start the
    // ratio.
    ASSERT_EQ(close(o), ClosingResult::Written);
    EXPECT_EQ(amounts(), (QStringList{"4900|0|0", "7900|0|0", "7900|0|0"}));
}

TEST_F(YearClosingTest, AClosingAccountMissingFromTheChartStopsTheWholeClosing)
{
    gline(0, "4000", QDate(2025, 5, 1), 600, 0);
    gline(0, "7400", QDate(2025, 6, 1), 0, 1000);
    // Two accounts are removed to check that the message lists all the missing ones, not just the
    // first.
    db().exec(QStringLiteral("delete from konta where konto in ('4900','8000')"));
    const books::ClosingOutcome r = books::writeClosingVoucher(*dm, ClosingOptions{QDate(2025, 12, 31)});
    EXPECT_EQ(r.result, ClosingResult::MissingAccounts);
    EXPECT_EQ(r.message, QStringLiteral("Налогот за затварање не е креиран: Непостоечко конто 4900, 8000"));
    // The table, the open dataset and the header are checked separately, since a half-written
    // closing could remain in any one of them.
    EXPECT_TRUE(voucher().isEmpty());
    EXPECT_EQ(dm->Qgkniga.recordCount(), 0);
    EXPECT_EQ(headerTotals(), "0/0");

    // With the accounts back the same voucher takes the closing.
    scenario.chart("000", {{"4900", QStringLiteral("Распоред на расходите")},
                           {"8000", QStringLiteral("Добивка пред оданочување")}});
    ASSERT_EQ(close(), ClosingResult::Written);
    EXPECT_EQ(headerTotals(), "3360/3360");
}

TEST_F(YearClosingTest, NothingIsWrittenInALockedYear)
{
    gline(0, "4000", QDate(2025, 5, 1), 600, 0);
    setOne(aktivni, "zk", 1);
    // The voucher is empty and 4000 has a balance to close, so the refusal comes from the flag zk
    // set above.
    EXPECT_EQ(close(), ClosingResult::Refused);
    EXPECT_TRUE(voucher().isEmpty());
}

} // namespace
} // namespace kovra::test
