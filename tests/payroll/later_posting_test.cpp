// The later payroll's month posted into its declaration voucher by the
// payroll posting schemes: the accounts by client group and obligation, the
// owners' lower-case codes, per-employee net lines, deductions to their
// creditors, an unbalanced preview taken only once confirmed, and the
// default scheme rows added once.

#include "data/guard.h"
#include "payroll/payroll_posting.h"
#include "later_fixture.h"
#include "support/scenario.h"


namespace kovra::payroll::testing {
namespace {

// Base for the posting tests. It writes a finished month straight into the tables, so the expected
// lines rest on figures fixed here and not on the pay calculation. The helpers then change one
// setting, such as client, obligation or scheme account, and build a fresh preview.
class LaterPosting : public LaterPayroll {
protected:
    static constexpr const char* Vrska = "1#7#2012#06";

    void SetUp() override
    {
        // The base fixture has to run first, since the chart, the schemes and the month below are
        // written through its database and session.
        LaterPayroll::SetUp();
        QList<test::ChartAccount> accounts;
        for (const char* k : {"4200", "2400", "2340", "2341", "2342", "2343", "2344", "2200", "42001", "24001", "24101",
                              "2800", "28001", "2410"})
            accounts.append({QString::fromLatin1(k), QStringLiteral("-")});
        test::Scenario(db(), shell.session()).voucherSubgroup(1, "10", "Плати").chart(QStringLiteral("1"), accounts);
        shippedTemplateSchemes(db());
        db().exec(data::Sql("insert into platan1 (knig, client, godina, kcg, mes, godmes, vrska, obvrska, nalog, dataispl)"
                            " values (?,?,?,'1#7#2012','06','2012-06',?,'101','10-0001','2012-07-05')",
                            {Knig, Client, Godina, QLatin1String(Vrska)}));
        employee(3, {{"firma", 31}});
        employee(4, {{"firma", 41}});
        // The month's employee of 20,000 gross with 1,000 held back for
        // creditor 17: net 13,840, 12,840 paid out.
        payRow(3, "20000", "13840", "1000", "760", "3600", "1460", "100", "240");
    }

    // Writes one employee's result, with the gross in both bruto and brutopres and netoefekt as
    // net less deduction. Amounts are stored without decimals, so pass whole figures.
    void payRow(int sifra, const char* bruto, const char* neto, const char* odbitok, const char* pdn, const char* pio,
                const char* fzo, const char* pvrd, const char* vrab, const char* edin = "")
    {
        db().exec(data::Sql("insert into platan2 (vrska, vrska2, sifra, csifra, knig, client, godina, mes, bruto, brutopres,"
                            " neto, odbitok, netoefekt, pdn, pio, fzo, pvrd, vrab, edin) values"
                            " (?,?,?,?,?,?,?,'06',?,?,?,?,?,?,?,?,?,?,?)",
                            {QLatin1String(Vrska), QStringLiteral("%1#%2").arg(QLatin1String(Vrska)).arg(sifra), sifra,
                             QStringLiteral("1#7#%1").arg(sifra), Knig, Client, Godina, C(bruto).toString(0),
                             C(bruto).toString(0), C(neto).toString(0), C(odbitok).toString(0),
                             (C(neto) - C(odbitok)).toString(0), C(pdn).toString(0), C(pio).toString(0),
                             C(fzo).toString(0), C(pvrd).toString(0), C(vrab).toString(0), QLatin1String(edin)}));
        // A deduction also needs its document, because the creditor comes from there: header
        // number 1 names firma 17 and the line names the employee. The number in vrska2 is the
        // document's, not the employee's.
        if (C(odbitok) > Currency()) {
            db().exec(data::Sql("insert into pl_odbitok1 (vrska, vrska2, broj, firma) values (?, ?, 1, 17)",
                                {QLatin1String(Vrska), QStringLiteral("%1#1").arg(QLatin1String(Vrska))}));
            db().exec(data::Sql("insert into pl_odbitok2 (vrska, vrska2, sifra, csifra, iznos) values (?,?,?,?,?)",
                                {QLatin1String(Vrska), QStringLiteral("%1#1").arg(QLatin1String(Vrska)), sifra,
                                 QStringLiteral("1#7#%1").arg(sifra), C(odbitok).toString(0)}));
        }
    }
    // Each call builds a new posting object and so sees changes made to the tables since the last
    // one. Of the two choices the first splits by unit and the second includes deductions; the
    // default does both.
    PayrollPreview preview(MonthPostingChoices choices = {})
    {
        return LaterPayrollPosting(db(), postingSession()).preview(QLatin1String(Vrska), choices);
    }
    // "konto firma debit credit" of every line.
    static QStringList lines(const PayrollPreview& p) { return previewLines(p); }
    // The column name is put into the statement as text, since a placeholder can stand only for a
    // value. Pass a literal column name here.
    void client(const char* column, const QVariant& value)
    {
        db().exec(data::Sql(QStringLiteral("update clients set %1=? where client=?").arg(QLatin1String(column)),
                            {value, Client}));
    }
    void obligation(const char* obvrska)
    {
        db().exec(data::Sql("update platan1 set obvrska=? where vrska=?", {QLatin1String(obvrska), QLatin1String(Vrska)}));
    }
    // The comparison is binary because upper and lower case are different schemes: NT is the net
    // of employees and nt that of owners. Without it one call would change both.
    void scheme(const char* mag2, const char* konto)
    {
        db().exec(data::Sql("update ak2 set konto=? where knig=? and binary mag2=?",
                            {QLatin1String(konto), Knig, QLatin1String(mag2)}));
    }
    int addDefaults() { return LaterPayrollPosting(db(), postingSession()).addDefaultSchemes(); }
};

TEST_F(LaterPosting, TheMonthBalancesOnTheDefaultSchemes)
{
    // The result is the number of rows added: all 33 on the first run and none on the second, so
    // repeating it neither duplicates nor counts existing rows.
    EXPECT_EQ(addDefaults(), 33);
    EXPECT_EQ(addDefaults(), 0);
    const PayrollPreview p = preview();
    // The credits 12,840 + 760 + 3,600 + 1,460 + 100 + 240 + 1,000 add up to the debit of 20,000.
    // The 1,000 held back stands on 2200 under creditor 17, and the net line carries what is left
    // to pay out.
    EXPECT_EQ(lines(p), (QStringList{"4200 0 20000 0", "2400 0 0 12840", "2340 0 0 760", "2341 0 0 3600", "2342 0 0 1460",
                                     "2343 0 0 100", "2344 0 0 240", "2200 17 0 1000"}));
    EXPECT_EQ(p.difference(), 0);
    const ledger::PreviewLine& first = p.lines().front();
    EXPECT_EQ(first.nalog, QStringLiteral("10-0001"));
    EXPECT_EQ(first.opis, QStringLiteral("Декларација 06-2012 101 110"));
    EXPECT_EQ(first.dokbroj1, QStringLiteral("1#7#2012#06#P"));
    EXPECT_EQ(p.lines().back().zabeleska, QStringLiteral("задршка"));

    // Without deductions the net before them, and no creditor.
    EXPECT_EQ(lines(preview({true, false})),
              (QStringList{"4200 0 20000 0", "2400 0 0 13840", "2340 0 0 760", "2341 0 0 3600", "2342 0 0 1460",
                           "2343 0 0 100", "2344 0 0 240"}));
}

TEST_F(LaterPosting, AccountsFollowTheClientGroupAndTheObligation)
{
    addDefaults();
    struct Case {
        const char* name;
        const char* grkplus;
        const char* obvrska;
        const char* grossAccount;
        const char* netAccount;
    };
    // Obligation 123 moves to the accounts ending in 1, for instance 2800 to 28001. The group is
    // written once as NP and once as np, and both must lead to the non-profit accounts.
    const Case cases[] = {
        {"non-profit, 101", "NP", "101", "2800", "2810"},
        {"non-profit, 123", "np", "123", "28001", "28101"},
        {"no group, 123", "", "123", "42001", "24001"},
        // Under 223 every client takes the suffix 4, whose rows are the
        // non-profit kind's.
        {"no group, 223", "", "223", "28001", "28101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client("grkplus", QLatin1String(c.grkplus));
        obligation(c.obvrska);
        const QStringList l = lines(preview());
        // Stops here if the preview is too short, since the next two checks index the gross and
        // net lines directly.
        ASSERT_GE(l.size(), 2);
        EXPECT_EQ(l[0], QStringLiteral("%1 0 20000 0").arg(QLatin1String(c.grossAccount)));
        EXPECT_EQ(l[1], QStringLiteral("%1 0 0 12840").arg(QLatin1String(c.netAccount)));
    }
    // Without NT2 the net goes to NT's account with "1" appended.
    client("grkplus", QString());
    obligation("123");
    db().exec("delete from ak2 where knig=1 and binary mag2='NT2'", {});
    EXPECT_EQ(lines(preview())[1], QStringLiteral("24001 0 0 12840"));
    // 24001 is also what the deleted NT2 row gave, so that result alone would not prove the
    // fallback. Moving NT to 2410 must move the line to 24101, which shows that the account is
    // built from NT.
    scheme("NT", "2410");
    EXPECT_EQ(lines(preview())[1], QStringLiteral("24101 0 0 12840"));
}

TEST_F(LaterPosting, OwnersAndPerEmployeeNetLines)
{
    addDefaults();
    employee(5, {{"firma", 51}, {"sopstvenik", 1}});
    // Employee 4 is no owner and joins employee 3 in the common lines: net 12,840 + 7,000 =
    // 19,840, tax 760 + 300 = 1,060. Employee 5 is the owner and gets a separate set, 10,000 =
    // 7,420 + 1,800 + 730 + 50.
    payRow(4, "10000", "7000", "0", "300", "1800", "730", "50", "120");
    payRow(5, "10000", "7420", "0", "0", "1800", "730", "50", "0");
    // Non-owners: one line per code; the owner: the lower-case codes only
    // (no tax or employment rows for owners by default).
    QStringList l = lines(preview());
    EXPECT_EQ(l, (QStringList{"4200 0 30000 0", "2400 0 0 19840", "2340 0 0 1060", "2341 0 0 5400", "2342 0 0 2190",
                              "2343 0 0 150", "2344 0 0 360", "4200 0 10000 0", "2400 0 0 7420", "2341 0 0 1800",
                              "2342 0 0 730", "2343 0 0 50", "2200 17 0 1000"}));

    // With rab_fir set, each employee's net becomes a line under that employee's own firma. The
    // count of three shows that no collective net line remains beside them.
    client("rab_fir", 1);
    l = lines(preview());
    EXPECT_TRUE(l.contains(QStringLiteral("2400 31 0 12840")));
    EXPECT_TRUE(l.contains(QStringLiteral("2400 41 0 7000")));
    EXPECT_TRUE(l.contains(QStringLiteral("2400 51 0 7420")));
    EXPECT_EQ(l.filter(QStringLiteral("2400 ")).size(), 3);

    // An owners' net row without an account: their gross is taken less their net.
    client("rab_fir", 0);
    scheme("nt", "");
    l = lines(preview());
    // 10,000 less the owner's net of 7,420 is 2,580, exactly the owner's contributions of 1,800,
    // 730 and 50. Dropping the net line without reducing the gross would leave the voucher 7,420
    // out of balance.
    EXPECT_TRUE(l.contains(QStringLiteral("4200 0 2580 0")));
    EXPECT_EQ(preview().difference(), 0);
}

TEST_F(LaterPosting, PerUnitPostingSplitsEachUnit)
{
    addDefaults();
    client("po_edinici", 1);
    payRow(4, "10000", "7000", "0", "300", "1800", "730", "50", "120", "B");
    // The base fixture row has no unit, so employee 3 gets A here and the gross falls into two
    // lines, 20,000 for A and 10,000 for B.
    db().exec("update platan2 set edin='A' where sifra=3", {});
    const PayrollPreview p = preview();
    QStringList units;
    for (const ledger::PreviewLine& l : p.lines())
        if (l.konto == QLatin1String("4200"))
            units << l.edin + u':' + l.dolguva.toString(0);
    EXPECT_EQ(units, (QStringList{"A:20000", "B:10000"}));
    EXPECT_EQ(p.difference(), 0);
    // Unchecked, the units are not split.
    EXPECT_EQ(lines(preview({false, true})).filter(QStringLiteral("4200 ")).size(), 1);
}

TEST_F(LaterPosting, IntoTheVoucherOnceAndAnUnbalancedPreviewOnlyWhenConfirmed)
{
    addDefaults();
    LaterPayrollPosting posting(db(), postingSession());
    // The first line alone is a debit of 20,000 with no credit, the simplest unbalanced preview.
    // An empty preview is refused as well.
    const auto one = [&] { return ledger::Preview{preview().lines().front()}; };
    EXPECT_THROW(posting.transfer(one()), ledger::PostingError);
    EXPECT_THROW(posting.transfer({}), ledger::PostingError);

    posting.transfer(preview().lines());
    // The second transfer replaces the lines of the first under the same dokbroj1, so the voucher
    // holds 8 lines and not 16.
    posting.transfer(preview().lines());
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001' and dokbroj1='1#7#2012#06#P'")), 8);
    EXPECT_EQ(count(QStringLiteral("select sum(dolguva)-sum(pobaruva) from gkniga where nalog='10-0001'")), 0);
    EXPECT_EQ(count(QStringLiteral("select firma from gkniga where konto='2200'")), 17);

    // The employment account emptied: no 2344 line, a difference of 240
    // that goes into the voucher only once the operator confirmed it.
    scheme("VR", "");
    const PayrollPreview p = preview();
    EXPECT_EQ(p.lines().size(), 7u);
    EXPECT_EQ(p.difference(), 240);
    EXPECT_THROW(posting.transfer(p.lines()), ledger::PostingError);
    // The confirmation is the amount itself, not a yes: 100 does not match the difference of 240
    // and is refused. The count of 8 after both refusals shows that the old lines are not removed
    // before the check passes.
    EXPECT_THROW(posting.transfer(p.lines(), 100), ledger::PostingError);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001'")), 8);
    posting.transfer(p.lines(), 240);
    // The confirmed transfer replaces the eight earlier lines with the seven of this preview.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001'")), 7);
}

TEST_F(LaterPosting, DefaultSchemesNeedTheSchemesRight)
{
    // This session is the shell's own and not the one from postingSession, and it lacks the right
    // to change schemes. The refusal must come before anything is written, hence the empty table
    // below.
    data::Session s = shell.session();
    LaterPayrollPosting posting(db(), s);
    EXPECT_THROW(posting.addDefaultSchemes(), data::Refused);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ak2 where knig=1")), 0);
}

} // namespace
} // namespace kovra::payroll::testing
