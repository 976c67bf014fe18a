// Exchange-rate differences of the open voucher: payments against their
// invoices' rate, invoices after advances, the revaluation of the year's
// currency balances and the removal of the generated lines.

#include "ledger/journal/exchangediff.h"
#include "ledger/ledger_journal_fixture.h"
#include "ledger/reports/analytic.h"
#include "ledger/reports/trialbalance.h"
#include "support/qt_print.h"

namespace kovra::test {
namespace {

using core::Currency;
using ledger::DifferenceAccounts;
using ledger::ExchangeDifferences;

// Amounts are written as text, so a value such as 100.01 does not pass through a double on its way
// into Currency.
Currency money(const char* text) { return Currency::fromString(QString::fromLatin1(text)); }

TEST(NearestUnits, HalvesGoToTheEvenNumber)
{
    struct Case {
        const char* a;
        const char* b;
        const char* c;
        qint64 expected;
    };
    // Each case is a x b / c in whole units. 30.5 goes down to 30 and 91.5 up to 92, both even,
    // where rounding halves up would give 31 for the first. In the last case the two minus signs
    // cancel out.
    const Case cases[] = {
        {"0.5", "61", "1", 30},            // 30.5
        {"1.5", "61", "1", 92},            // 91.5
        {"-0.5", "61", "1", -30},          // -30.5
        {"1000", "61500", "1000", 61500},  // the invoices' rate, exactly
        {"1", "200", "3", 67},             // 66.67
        {"100.01", "61.5", "1", 6151},     // 6150.615
        {"1000", "-61500", "-1000", 61500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b + " / " + c.c);
        EXPECT_EQ(ledger::nearestUnits(money(c.a), money(c.b), money(c.c)), c.expected);
    }
}

class ExchangeTest : public JournalTest {
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        scenario.chart("000", {{"4710", QStringLiteral("Негативни курсни разлики")},
                               {"7710", QStringLiteral("Позитивни курсни разлики")},
                               {"4790", QStringLiteral("Други расходи")}});
        db().exec(QStringLiteral("update konta120220 set dev=1"));
        newVoucher("0002");
        // Read after newVoucher(), when the header row is that of voucher 0002. The queries on the
        // open voucher's lines go by this key.
        kcgpn = dm->Qgkniga2.fieldByName("kcgpn")->asString();
    }

    // A line of an earlier voucher, stored as another workstation wrote it.
    void earlier(const QString& konto, int firma, const QDate& data, const char* dolguva, const char* pobaruva,
                 const char* doleur, const char* pobeur, const QString& svaluta, const QString& vvrska)
    {
        // Written by plain SQL under voucher 0001, so these lines are not in the open voucher's
        // dataset and lines(), which selects by kcgpn, does not return them. The client-year is
        // fixed as 1#1#2025, which the dates built from Godina have to match.
        db().exec(data::Sql(
            "insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,ckonto,firma,cfirma,data,mes,opis,dolguva,"
            "pobaruva,doleur,pobeur,svaluta,vvrska,red) values (1,1,2025,'1#1#2025','1#1#2025#10#0001','0001',?,?,?,?,?,"
            "?,'earlier',?,?,?,?,?,?,10)",
            {konto, QStringLiteral("1#000#") + konto, firma, QStringLiteral("1#1#") + QString::number(firma), data,
             data.month(),
             money(dolguva).toString(4), money(pobaruva).toString(4), money(doleur).toString(4),
             money(pobeur).toString(4), svaluta, vvrska}));
    }

    // A line of the open voucher, typed.
    void typed(const QString& konto, int firma, const QString& opis, const char* dolguva, const char* pobaruva,
               const char* doleur = "0", const char* pobeur = "0", const QString& vvrska = {},
               const QString& svaluta = QStringLiteral("EUR"))
    {
        auto& q = dm->Qgkniga;
        q.append();
        q.fieldByName(QStringLiteral("konto"))->setAsString(konto);
        // For 0 the field is not touched at all, as in a line typed without a firm.
        if (firma)
            q.fieldByName(QStringLiteral("firma"))->setAsInteger(firma);
        q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(Godina, 3, 14));
        q.fieldByName(QStringLiteral("svaluta"))->setAsString(svaluta);
        q.fieldByName(QStringLiteral("opis"))->setAsString(opis);
        q.fieldByName(QStringLiteral("doleur"))->setAsCurrency(money(doleur));
        q.fieldByName(QStringLiteral("pobeur"))->setAsCurrency(money(pobeur));
        q.fieldByName(QStringLiteral("dolguva"))->setAsCurrency(money(dolguva));
        q.fieldByName(QStringLiteral("pobaruva"))->setAsCurrency(money(pobaruva));
        q.fieldByName(QStringLiteral("vvrska"))->setAsString(vvrska);
        // The line is now in the dataset only; store() has to follow before a query on the
        // database can see it.
        q.post();
    }

    void store()
    {
        // applyLines() writes the typed lines, and the refresh then reads them back as stored, so
        // a run starts from the rows in the database.
        dm->applyLines();
        dm->Qgkniga.refresh();
    }

    // The stored lines of the voucher in the grid's order:
    // "konto/firma D debit C credit marker" with whole amounts.
    QStringList lines()
    {
        QStringList rows;
        // Rows come in the order of red, with idgkniga deciding between equal ones, so the
        // expected lists also check where a generated line was put. A typed line has no marker and
        // reads "1000/0 D61700 C0" after trimming; a generated one reads "1200/5 D0 C-200 kr1:F1".
        auto rs = db().query(data::Sql(
            "select konto, firma, round(dolguva), round(pobaruva), dokbroj1 from gkniga where kcgpn=? "
            "order by red, idgkniga",
            {kcgpn}));
        while (rs.next())
            rows << QStringLiteral("%1/%2 D%3 C%4 %5")
                        .arg(rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4))
                        .trimmed();
        return rows;
    }

    // Debits equal credits, and the header holds the line sums.
    void expectBalanced()
    {
        const QVariant d = scalar(QStringLiteral("select sum(dolguva) from gkniga where kcgpn='%1'").arg(kcgpn));
        const QVariant c = scalar(QStringLiteral("select sum(pobaruva) from gkniga where kcgpn='%1'").arg(kcgpn));
        EXPECT_EQ(d.toString(), c.toString());
        EXPECT_EQ(scalar(QStringLiteral("select dolguva from gkniga2 where kcgpn='%1'").arg(kcgpn)).toString(),
                  d.toString());
        EXPECT_EQ(scalar(QStringLiteral("select pobaruva from gkniga2 where kcgpn='%1'").arg(kcgpn)).toString(),
                  c.toString());
    }

    QString column(const QString& col, const QString& marker)
    {
        // Expects one line with this marker in the voucher, as it returns a single value.
        // Revaluation lines share the marker kr3:, so they are looked up by account instead.
        return scalar(QStringLiteral("select concat(%1) from gkniga where kcgpn='%2' and dokbroj1='%3'")
                          .arg(col, kcgpn, marker))
            .toString();
    }

    ExchangeDifferences run(bool afterTheirLines = true)
    {
        // A new object for each call, over the same dm, so a repeated run can know of the earlier
        // one only through the voucher's lines and dm.
        return ExchangeDifferences(*dm, DifferenceAccounts{}, afterTheirLines);
    }

    QString kcgpn;
};

TEST_F(ExchangeTest, PaymentsAreBroughtToTheInvoiceRate)
{
    struct Case {
        const char* name;
        const char* paid;   // denars for 1,000 EUR
        QStringList expected;
    };
    // The invoice is 61,500 for 1,000 EUR. Paid with 61,700, the customer's account is credited
    // 200 too much, so its credit is corrected by -200 and 7710 gets the 200 as a gain. Paid with
    // 61,300, the credit lacks 200, which 4710 carries as a loss.
    const Case cases[] = {
        {"paid at 61.70: a gain",
         "61700",
         {"1000/0 D61700 C0", "1200/5 D0 C61700", "1200/5 D0 C-200 kr1:F1", "7710/0 D0 C200 kr2:"}},
        {"paid at 61.30: a loss",
         "61300",
         {"1000/0 D61300 C0", "1200/5 D0 C61300", "1200/5 D0 C200 kr1:F1", "4710/0 D200 C0 kr2:"}},
    };
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the open voucher for the next case; the invoice belongs to voucher 0001 and
        // stays.
        db().exec(data::Sql("delete from gkniga where kcgpn=?", {kcgpn}));
        dm->Qgkniga.refresh();
        dm->prenopis.clear();
        typed("1000", 0, QStringLiteral("Извод 1"), c.paid, "0");
        typed("1200", 5, QStringLiteral("Извод 1"), "0", c.paid, "0", "1000", QStringLiteral("F1"));
        store();
        ASSERT_TRUE(run().payments());
        EXPECT_EQ(lines(), c.expected);
        expectBalanced();
        // 61,500 / 1,000: the correction carries the invoice's rate, not the 61.70 or 61.30 of the
        // payment.
        EXPECT_EQ(column("kurs", "kr1:F1"), "61.5000");
        EXPECT_EQ(column("opis", "kr1:F1"), QStringLiteral("курсна разлика F1"));
        EXPECT_EQ(column("zabeleska", "kr1:F1"), QStringLiteral(": к.р."));
        EXPECT_EQ(column("svaluta", "kr2:"), "EUR");
        EXPECT_EQ(column("opis", "kr2:"), QStringLiteral("Курсни разлики"));
        // Again: the earlier result is replaced, not added to.
        ASSERT_TRUE(run().payments());
        EXPECT_EQ(lines(), c.expected);
        expectBalanced();
    }
}

TEST_F(ExchangeTest, OneStatementItemBalancesOncePerAccumulatorAndPayablesMirror)
{
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    earlier("1200", 5, QDate(Godina, 3, 2), "61500", "0", "1000", "0", "EUR", "F2");
    earlier("2200", 7, QDate(Godina, 3, 1), "0", "61500", "0", "1000", "EUR", "V1");
    // The statement item "Извод 1" pays two invoices at once: 123,400 is twice 61,700. In "Извод
    // 2" the supplier's line comes before the bank's, the other way round.
    typed("1000", 0, QStringLiteral("Извод 1"), "123400", "0");
    typed("1200", 5, QStringLiteral("Извод 1"), "0", "61700", "0", "1000", QStringLiteral("F1"));
    typed("1200", 5, QStringLiteral("Извод 1"), "0", "61700", "0", "1000", QStringLiteral("F2"));
    typed("2200", 7, QStringLiteral("Извод 2"), "61700", "0", "1000", "0", QStringLiteral("V1"));
    typed("1000", 0, QStringLiteral("Извод 2"), "0", "61700");
    store();
    ASSERT_TRUE(run().payments());
    // Each payment has its own correction of -200, but the gains of one item are closed by a
    // single 400 after its last line. Paying the supplier 61,700 for an invoice of 61,500 is a
    // loss, so the correction is on the debit side and 4710 takes the 200.
    EXPECT_EQ(lines(), (QStringList{"1000/0 D123400 C0", "1200/5 D0 C61700", "1200/5 D0 C-200 kr1:F1",
                                    "1200/5 D0 C61700", "1200/5 D0 C-200 kr1:F2", "7710/0 D0 C400 kr2:",
                                    "2200/7 D61700 C0", "2200/7 D-200 C0 kr1:V1", "1000/0 D0 C61700",
                                    "4710/0 D200 C0 kr2:"}));
    expectBalanced();
}

TEST_F(ExchangeTest, ACancelledRunChangesNothing)
{
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    typed("1000", 0, QStringLiteral("Извод 1"), "61700", "0");
    typed("1200", 5, QStringLiteral("Извод 1"), "0", "61700", "0", "1000", QStringLiteral("F1"));
    store();
    const QStringList before = lines();
    ExchangeDifferences r = run();
    int asked = 0;
    // Lets the run go on at the first call and stops it at the second. That asked is still 2
    // afterwards shows that nothing was called after the refusal.
    r.progress = [&asked](int done, int total) { return ++asked < 2; };
    EXPECT_FALSE(r.payments());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lines(), before);
    // The dataset is checked besides the database, since generated lines could otherwise remain
    // there unsaved.
    EXPECT_EQ(dm->Qgkniga.rowCount(), 2);
}

TEST_F(ExchangeTest, NewLinesGoToTheEndWithoutTheInsertButton)
{
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    typed("1200", 5, QStringLiteral("Извод 1"), "0", "61700", "0", "1000", QStringLiteral("F1"));
    typed("1000", 0, QStringLiteral("Извод 1"), "61700", "0");
    store();
    // With false, the correction goes after the bank's line at the end of the voucher instead of
    // directly under the payment in the first row.
    ASSERT_TRUE(run(false).payments());
    EXPECT_EQ(lines(), (QStringList{"1200/5 D0 C61700", "1000/0 D61700 C0", "1200/5 D0 C-200 kr1:F1",
                                    "7710/0 D0 C200 kr2:"}));
}

TEST_F(ExchangeTest, InvoicesAfterAdvancesTakeTheAdvanceRate)
{
    // The customer paid 1,000 EUR in advance at 61.50; the supplier was paid so.
    earlier("1200", 5, QDate(Godina, 3, 1), "0", "61500", "0", "1000", "EUR", "AV1");
    earlier("2200", 7, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "AV2");
    // The advances carry AV1 and AV2 while the invoices carry F9 and V4, so vvrska cannot be what
    // pairs them here.
    typed("1200", 5, QStringLiteral("Фактура 9"), "61700", "0", "1000", "0", QStringLiteral("F9"));
    typed("7400", 0, QStringLiteral("Фактура 9"), "0", "61700");
    typed("4010", 0, QStringLiteral("Влезна 4"), "61700", "0");
    typed("2200", 7, QStringLiteral("Влезна 4"), "0", "61700", "0", "1000", QStringLiteral("V4"));
    store();
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(run().advances());
        // The invoice of 61,700 comes down to the 61,500 paid in advance: -200 on the customer's
        // debit and 200 on 4710, and for the supplier -200 on the credit and 200 on 7710. Each
        // balancing line stands right under its correction, ahead of the document's remaining
        // lines. The second pass must give the same list.
        EXPECT_EQ(lines(), (QStringList{"1200/5 D61700 C0", "1200/5 D-200 C0 kr4:F9", "4710/0 D200 C0 kr4:",
                                        "7400/0 D0 C61700", "4010/0 D61700 C0", "2200/7 D0 C61700",
                                        "2200/7 D0 C-200 kr4:V4", "7710/0 D0 C200 kr4:"}));
        EXPECT_EQ(column("kurs", "kr4:F9"), "61.5000");
        expectBalanced();
    }
}

class RevaluationTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        // analytic is given a reference to reports, so reports must be made first.
        reports = std::make_unique<ledger::Dm1Reports>(db());
        analytic = std::make_unique<ledger::Dm1Analytic>(db(), *reports);
    }

    bool revalue()
    {
        // A currency not in the map gets a default Currency, that is zero, which is how GBP comes
        // to have no rate.
        const QMap<QString, Currency> rates{{"EUR", money("61.70")}, {"USD", money("61")}};
        return run().revaluation(*analytic, QDate(Godina, 12, 31),
                                 [&rates](const QString& c, const QDate&) { return rates.value(c); });
    }

    // Declared before analytic so that it is destroyed after it.
    std::unique_ptr<ledger::Dm1Reports> reports;
    std::unique_ptr<ledger::Dm1Analytic> analytic;
};

TEST_F(RevaluationTest, CurrencyBalancesAreRevaluedAtTheRateOfTheDate)
{
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    // 0.5 USD at 61 is 30.5, which goes to the even 30, so the difference from 29 is 1. Rounding
    // halves up would make it 2.
    earlier("1200", 7, QDate(Godina, 3, 1), "29", "0", "0.5", "0", "USD", "F2");
    earlier("1200", 5, QDate(Godina, 3, 1), "8000", "0", "100", "0", "GBP", "F3");   // no rate
    earlier("2200", 7, QDate(Godina, 3, 1), "0", "61500", "0", "1000", "EUR", "V1");
    // Closes the earlier voucher, 8,029 being the 8,000 and 29 above. It has no currency amounts,
    // so there is nothing in it to revalue.
    earlier("7400", 0, QDate(Godina, 3, 1), "0", "8029", "0", "0", "EUR", "");
    // 1,000 EUR at 61.70 is 61,700, which is 200 over the booked 61,500. The customers' 200 and 1
    // are closed by one line of 201 on 7710; the same rise in the debt to the supplier is a loss
    // of 200 on 4710.
    const QStringList expected{"1200/5 D200 C0 kr3:", "1200/7 D1 C0 kr3:", "7710/0 D0 C201 kr3:",
                               "2200/7 D0 C200 kr3:", "4710/0 D200 C0 kr3:"};
    // The second pass finds the first one's lines in the voucher. Counted as part of the balances,
    // they would leave no difference to book, so the same list shows that they are replaced.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(revalue());
        EXPECT_EQ(lines(), expected);
        expectBalanced();
    }
    // The description names the account whose differences the line closes.
    EXPECT_EQ(scalar(QStringLiteral("select opis from gkniga where kcgpn='%1' and konto='7710'").arg(kcgpn)).toString(),
              QStringLiteral("Курсни разлики 1200"));
    EXPECT_EQ(scalar(QStringLiteral("select concat(svaluta,' ',kurs) from gkniga where kcgpn='%1' and konto='1200' "
                                    "and firma=7")
                         .arg(kcgpn))
                  .toString(),
              "USD 61.0000");
}

TEST_F(RevaluationTest, CorrectedPaymentsAreNotCorrectedAgainAndRemovalTakesOnlyGeneratedLines)
{
    earlier("1200", 5, QDate(Godina, 3, 1), "61500", "0", "1000", "0", "EUR", "F1");
    earlier("1200", 7, QDate(Godina, 3, 1), "29", "0", "0.5", "0", "USD", "F2");
    typed("1000", 0, QStringLiteral("Извод 1"), "61700", "0");
    typed("1200", 5, QStringLiteral("Извод 1"), "0", "61700", "0", "1000", QStringLiteral("F1"));
    store();
    ASSERT_TRUE(run(false).payments());
    // The EUR item is closed in currency and, with its correction, in
    // denars: only the USD balance is revalued.
    ASSERT_TRUE(run(false).revaluation(*analytic, QDate(Godina, 12, 31), [](const QString& c, const QDate&) {
        return c == QLatin1String("USD") ? money("61") : money("61.70");
    }));
    const QStringList all = lines();
    // For firm 5 the currency is 1,000 - 1,000 = 0 and the denars are 61,500 - 61,700 + 200 = 0,
    // so no kr3: line appears for it. The lines of payments() stay in place beside those of the
    // revaluation.
    EXPECT_EQ(all, (QStringList{"1000/0 D61700 C0", "1200/5 D0 C61700", "1200/5 D0 C-200 kr1:F1",
                                "7710/0 D0 C200 kr2:", "1200/7 D1 C0 kr3:", "7710/0 D0 C1 kr3:"}));

    other(QStringLiteral("update gkniga2 set zk=1"));
    // zk was changed in the database behind dm, so the header has to be read again before the runs
    // can see it. With zk at 1, both runs return false and leave the lines alone.
    dm->Qgkniga2.refresh();
    EXPECT_FALSE(run().removeAll());
    EXPECT_FALSE(run().payments());
    EXPECT_EQ(lines(), all);

    other(QStringLiteral("update gkniga2 set zk=0"));
    dm->Qgkniga2.refresh();
    ASSERT_TRUE(run().removeAll());
    // The lines marked kr1:, kr2: and kr3: are gone and the two typed ones remain, with the header
    // sums back to theirs.
    EXPECT_EQ(lines(), (QStringList{"1000/0 D61700 C0", "1200/5 D0 C61700"}));
    expectBalanced();
}

} // namespace
} // namespace kovra::test
