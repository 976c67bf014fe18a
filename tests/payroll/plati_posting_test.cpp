// The payroll window's posting: the declaration and the bank statement of a
// payroll by the default schemes, the accounts by obligation and client
// group, the owners' group, and both documents written into vouchers once.

#include "payroll/payroll_posting.h"
#include "payroll_fixture.h"
#include "support/scenario.h"

namespace kovra::payroll::testing {
namespace {

// Fixture with one payroll, May 2012, and one employee's row in it whose net and deductions add up
// to the gross. The tests add the default schemes themselves, have a preview filled from the
// plata1 and plata2 rows, and then compare its lines as text or send them to gkniga with
// transfer(). The order is fixed: preview() returns the object that declaration() or statement()
// then fills.
class PlatiPosting : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        QList<test::ChartAccount> accounts;
        // 42001 and 2800 are the gross accounts reached through another obligation or client
        // group.
        for (const char* k : {"1000", "4200", "2400", "2340", "2341", "2342", "2343", "2344", "2200", "42001", "2800"})
            accounts.append({QString::fromLatin1(k), QStringLiteral("-")});
        test::Scenario(db(), shell.session()).voucherSubgroup(1, "10", "Плати").chart(QStringLiteral("1"), accounts);
        shippedTemplateSchemes(db());
        payroll("05");
        employee(3, {{"firma", 31}});
        // Gross 100,000: net 66,000, tax 6,000, pension 18,800, health
        // 7,500, injury 500, employment 1,200.
        payRow("05", 3, "100000", "66000", "6000", "18800", "7500", "500", "1200");
    }
    // The key that ties plata2 rows to their plata1 payroll: "05" gives "1#7#2012#05".
    static QString vrska(const char* mes) { return QStringLiteral("1#7#2012#") + QLatin1String(mes); }
    void payroll(const char* mes)
    {
        // The voucher numbers do not depend on the month, so two payrolls made here share 10-0001
        // for the declaration and 10-0002 for the statement.
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kcg, mes, godmes, vrska, obvrska, nalog, dataispl,"
                            " nalogizvod, dataizvod, izvod) values (1,7,2012,'1#7#2012',?,?,?,'101','10-0001',"
                            "'2012-06-05','10-0002','2012-06-10','Извод бр.5')",
                            {QLatin1String(mes), QStringLiteral("2012-") + QLatin1String(mes), vrska(mes)}));
    }
    void payRow(const char* mes, int sifra, const char* gross, const char* net, const char* tax, const char* pio,
                const char* zd, const char* dz, const char* vr)
    {
        // The net goes into both plataef1 and zaisplata. For employee 3 in May vrska2 becomes
        // "1#7#2012#05#3#1", the payroll key followed by the code and a payment number of 1.
        db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, sifra, csifra, vrska2, plata_vkup, plataef1,"
                            " zaisplata, persdan, pio1, zdrav1, dzdrav1, nevrab1) values (1,7,2012,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {vrska(mes), sifra, QStringLiteral("1#7#%1").arg(sifra),
                             vrska(mes) + QStringLiteral("#%1#1").arg(sifra), QLatin1String(gross), QLatin1String(net),
                             QLatin1String(net), QLatin1String(tax), QLatin1String(pio), QLatin1String(zd),
                             QLatin1String(dz), QLatin1String(vr)}));
    }
    PayrollPosting posting() { return PayrollPosting(db(), postingSession()); }
    int addDefaults() { return LaterPayrollPosting(db(), postingSession()).addDefaultSchemes(); }
    PayrollPreview declaration(const char* mes = "05")
    {
        // Works on a new posting object and rereads the tables, so a test can change a scheme,
        // client or payroll by SQL and call this again to see the effect.
        PayrollPosting p = posting();
        PayrollPreview preview = p.preview(vrska(mes));
        p.declaration(preview, vrska(mes), {});
        return preview;
    }
    static QStringList lines(const PayrollPreview& p) { return previewLines(p); }
    void client(const char* column, const QVariant& value)
    {
        // The column name is spliced into the text because a placeholder can only stand for a
        // value; the value itself is bound.
        db().exec(data::Sql(QStringLiteral("update clients set %1=? where client=?").arg(QLatin1String(column)),
                            {value, Client}));
    }
};

TEST_F(PlatiPosting, DeclarationAndStatementBalanceAndPostOnce)
{
    // The second call returns 0 because schemes already present are not added again.
    EXPECT_EQ(addDefaults(), 33);
    EXPECT_EQ(addDefaults(), 0);
    PayrollPosting p = posting();
    PayrollPreview preview = declaration();
    // The last two numbers of a line are debit and credit. The gross is debited once, and the net
    // and the five deductions are credited: 66,000 + 6,000 + 18,800 + 7,500 + 500 + 1,200 =
    // 100,000.
    EXPECT_EQ(lines(preview), (QStringList{"4200 0 100000 0", "2400 0 0 66000", "2340 0 0 6000", "2341 0 0 18800",
                                           "2342 0 0 7500", "2343 0 0 500", "2344 0 0 1200"}));
    EXPECT_EQ(preview.difference(), 0);
    EXPECT_EQ(preview.lines().front().opis, QStringLiteral("Декларација 05-2012 101 110"));
    EXPECT_EQ(preview.lines().front().dokbroj1, QStringLiteral("1#7#2012#05#P"));

    PayrollPreview statement = p.preview(vrska("05"));
    p.statement(statement, vrska("05"), {});
    // The mirror of the declaration: the same six liabilities are now debited, which clears them,
    // against a single bank credit for their sum.
    EXPECT_EQ(lines(statement), (QStringList{"1000 0 0 100000", "2400 0 66000 0", "2340 0 6000 0", "2341 0 18800 0",
                                             "2342 0 7500 0", "2343 0 500 0", "2344 0 1200 0"}));
    EXPECT_EQ(statement.difference(), 0);
    const ledger::PreviewLine& bank = statement.lines().front();
    EXPECT_EQ(bank.dokbroj1, QStringLiteral("1#7#2012#05#I"));
    EXPECT_EQ(bank.nalog, QStringLiteral("10-0002"));
    EXPECT_EQ(bank.opis, QStringLiteral("Извод бр.5"));

    // Each into its voucher, twice: the lines once.
    for (int i = 0; i < 2; ++i) {
        // The declaration is built anew on each pass while the statement sends the same lines
        // again; neither way may double the seven rows of its voucher.
        p.transfer(declaration().lines());
        p.transfer(statement.lines());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0001'")), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0002'")), 7);
    EXPECT_EQ(count(QStringLiteral("select sum(dolguva)-sum(pobaruva) from gkniga")), 0);

    // A second payroll's statement in the same voucher keeps the first one's bank line.
    payroll("06");
    // Half of May's amounts throughout, so the June bank line is 50,000 and can be told from May's
    // 100,000.
    payRow("06", 3, "50000", "33000", "3000", "9400", "3750", "250", "600");
    PayrollPreview june = p.preview(vrska("06"));
    p.statement(june, vrska("06"), {});
    p.transfer(june.lines());
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga where nalog='10-0002' and konto='1000'")), 2);
    // 100,000 from May plus 50,000 from June; had June replaced May's line, the sum would be
    // 50,000.
    EXPECT_EQ(count(QStringLiteral("select sum(pobaruva) from gkniga where nalog='10-0002' and konto='1000'")), 150000);
}

TEST_F(PlatiPosting, AnUnbalancedPreviewIsRefused)
{
    addDefaults();
    // A scheme with an empty account yields no line, so the employment credit of 1,200 drops out
    // and the credits reach only 98,800. The binary comparison keeps upper and lower case apart in
    // mag2.
    db().exec("update ak2 set konto='' where knig=1 and binary mag2='VR'", {});
    const PayrollPreview p = declaration();
    EXPECT_EQ(p.difference(), 1200);
    EXPECT_THROW(posting().transfer(p.lines()), ledger::PostingError);
    // The refusal covers the whole set: the lines that do have accounts are not written either.
    EXPECT_EQ(count(QStringLiteral("select count(*) from gkniga")), 0);
}

TEST_F(PlatiPosting, AccountsByObligationAndClientGroup)
{
    addDefaults();
    struct Case {
        const char* name;
        const char* grkplus;
        const char* obvrska;
        const char* grossAccount;
    };
    for (const Case& c : {Case{"ordinary, 123", "", "123", "42001"}, Case{"non-profit, 101", "NP", "101", "2800"}}) {
        SCOPED_TRACE(c.name);
        client("grkplus", QLatin1String(c.grkplus));
        // No where clause is needed, as the fixture holds a single payroll.
        db().exec(data::Sql("update plata1 set obvrska=?", {QLatin1String(c.obvrska)}));
        EXPECT_EQ(lines(declaration())[0], QStringLiteral("%1 0 100000 0").arg(QLatin1String(c.grossAccount)));
    }
    // Without BT2 the BT account with "1" appended.
    client("grkplus", QString());
    db().exec("update plata1 set obvrska='123'", {});
    db().exec("delete from ak2 where knig=1 and binary mag2='BT2'", {});
    // With BT left at 4200 the fallback would give 42001, the same account the ordinary 123 case
    // gave above. Moving BT to 4300 makes the result, 43001, show which path was taken.
    db().exec("update ak2 set konto='4300' where knig=1 and binary mag2='BT'", {});
    EXPECT_EQ(lines(declaration())[0], QStringLiteral("43001 0 100000 0"));
}

TEST_F(PlatiPosting, TheOwnersGroup)
{
    addDefaults();
    db().exec("update ak2 set konto='' where knig=1 and binary mag2='nt'", {});
    // The sopstvenik flag puts this employee in a group with lines of its own, placed after those
    // of employee 3.
    employee(5, {{"firma", 51}, {"sopstvenik", 1}});
    payRow("05", 5, "10000", "7420", "0", "1800", "730", "50", "0");
    // The first seven lines belong to employee 3, so mid(7) leaves the owner's. Their debit is
    // 10,000 - 7,420 = 2,580, which equals the credits 1,800 + 730 + 50.
    const QStringList l = lines(declaration());
    // The owner's net stays out of both sides; no tax or employment line.
    EXPECT_EQ(l.mid(7), (QStringList{"4200 0 2580 0", "2341 0 0 1800", "2342 0 0 730", "2343 0 0 50"}));
    EXPECT_EQ(declaration().difference(), 0);
}

} // namespace
} // namespace kovra::payroll::testing
