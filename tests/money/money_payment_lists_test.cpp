// The rules of the payment lists and their orders, as the treasury window
// and the payment plan both get them from DM2's money part.

#include "payment_lists_fixture.h"

#include "data/sql.h"

using namespace kovra;
using core::Currency;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, beside
// PartnerRule, which extends the same base with a partner.
class PaymentLists : public test::PaymentListsTest {};

// Friday, Saturday and Sunday all lead to Monday 18 March, hence three lists with that value date;
// Wednesday's is paid on Thursday. The key ends in the list's running number, 4 for the last one
// created.
TEST_F(PaymentLists, AListIsKeyedAndPaidOnTheNextWorkingDay)
{
    struct Case {
        QDate data, valuta;
    };
    const Case cases[] = {
        {QDate(2024, 3, 15), QDate(2024, 3, 18)},   // Friday
        {QDate(2024, 3, 16), QDate(2024, 3, 18)},   // Saturday
        {QDate(2024, 3, 17), QDate(2024, 3, 18)},   // Sunday
        {QDate(2024, 3, 13), QDate(2024, 3, 14)},   // Wednesday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toString().toStdString());
        newList(c.data);
        EXPECT_EQ(list("valuta")->asDate(), c.valuta);
    }
    EXPECT_EQ(list("vrska")->asString(), QStringLiteral("1001#7#2024#4"));
    EXPECT_EQ(count("select count(*) from tris_trans1 where kcg='1001#7#2024' and valuta='2024-03-18'"), 3);
}

TEST_F(PaymentLists, AnOrderTakesItsDefaultsBankCodeAndProgramInCapitals)
{
    db().exec("update clients set prg_tris='12' where client=?", {Client});
    // Qclients already holds the client's row, so a change made directly in the table has to be
    // fetched before the next order takes its defaults from it.
    clients.Qclients.refresh();
    ensurePayer("210000000000001");
    newList(QDate(2024, 3, 15));
    struct Case {
        const char* pr_smet;
        const char* banka;
    };
    // The bank code is the first three characters of the recipient's account. A shorter account
    // gives what there is, so "21" stays "21" and an empty one leaves the code empty.
    const Case cases[] = {{"300000000012345", "300"}, {"", ""}, {"21", "21"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pr_smet);
        money.Qtris_trans2.append();
        // The client's program is filled in on append, before anything is typed; the typed "ab1"
        // replaces it and turns into capitals by the time the order is posted.
        EXPECT_EQ(order("programa")->asString(), QStringLiteral("12"));
        order("pr_smet")->setAsString(QLatin1String(c.pr_smet));
        order("programa")->setAsString(QStringLiteral("ab1"));
        money.Qtris_trans2.post();
        EXPECT_EQ(order("banka")->asString(), QLatin1String(c.banka));
        EXPECT_EQ(order("programa")->asString(), QStringLiteral("AB1"));
        EXPECT_EQ(order("podsmetka")->asString(), QStringLiteral("210000000000001"));
        EXPECT_EQ(order("nacin")->asString(), QStringLiteral("2"));
        // The order takes over the value date and the key of its list: 18 March, the Monday after
        // the list's Friday.
        EXPECT_EQ(order("valuta2")->asDate(), QDate(2024, 3, 18));
        EXPECT_EQ(order("vrska")->asString(), list("vrska")->asString());
    }
}

// Of 100, 0 and -5 only the first counts, so the total is 100 with one order, yet all three are
// stored as rows.
TEST_F(PaymentLists, TotalsCountOnlyPositiveAmounts)
{
    newList(QDate(2024, 3, 15));
    addOrder(QStringLiteral("60"), 100);
    addOrder(QStringLiteral("60"), 0);
    addOrder(QStringLiteral("60"), -5);
    EXPECT_EQ(list("vkupno")->asCurrency(), Currency::fromUnits(100));
    EXPECT_EQ(list("stavki")->asInteger(), 1);
    money.Tris_snimi();
    EXPECT_EQ(count("select stavki from tris_trans1"), 1);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 3);
    // A deleted order leaves the totals.
    money.Qtris_trans2.first();
    // The order removed is the one of 100, so the totals fall to zero although two orders remain.
    // The row leaves the table at once, without another Tris_snimi().
    money.Qtris_trans2.remove();
    EXPECT_EQ(list("vkupno")->asCurrency(), Currency());
    EXPECT_EQ(list("stavki")->asInteger(), 0);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 2);
}

// Posted orders are held in memory: after 25 posts the table is still empty, and the 26th writes
// all of them together.
TEST_F(PaymentLists, TheTwentySixthPostSavesTheCachedOrders)
{
    newList(QDate(2024, 3, 15));
    for (int i = 1; i <= 25; ++i)
        addOrder(QStringLiteral("60"), i);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 0);
    addOrder(QStringLiteral("60"), 26);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 26);
    // The lists were saved with the orders, before this post's totals.
    EXPECT_EQ(count("select stavki from tris_trans1"), 25);
    // The stored list is one order behind the one in memory, 25 against 26, until the next save.
    EXPECT_EQ(list("stavki")->asInteger(), 26);
}

// With fl12 set the very first post reaches the table, with no Tris_snimi() and no waiting for the
// 26th.
TEST_F(PaymentLists, AClientThatAppliesEveryPostSavesEachOrder)
{
    db().exec("update clients set fl12=1 where client=?", {Client});
    clients.Qclients.refresh();
    newList(QDate(2024, 3, 15));
    addOrder(QStringLiteral("60"), 10);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 1);
}

// Puts a partner with two bank accounts, its own form, accounts and program in place, and opens a
// list for its orders.
class PartnerRule : public test::PaymentListsTest {
protected:
    void SetUp() override
    {
        PaymentListsTest::SetUp();
        test::Scenario(db(), shell.session())
            .partner(5, QStringLiteral("Општина"),
                     {{"fir_adresa", "Плоштад 1"}, {"fir_mesto", "Скопје"}, {"fir_smetka1", "740000000001111"},
                      {"fir_smetka2", "740000000002222"}, {"fir_edb", "4030000000001"}, {"obrazec", "70"},
                      {"raskonto", "423100"}, {"prkonto", "722100"}, {"programa", "20"}, {"contact", "комунална"}});
        newList(QDate(2024, 3, 15));
    }
    void setPartner(const QString& obrazec)
    {
        money.Qtris_trans2.append();
        // The form goes in before the partner because it decides whether the partner's data are
        // taken over. The program is emptied so that the value found later can't be the client's
        // default.
        order("obrazec")->setAsString(obrazec);
        order("programa")->setAsString(QString());
        order("firma")->setAsInteger(5);
        money.Qtris_trans2.post();
    }
};

TEST_F(PartnerRule, AFormSixtyOrderTakesThePartnersDataAndForm)
{
    setPartner(QStringLiteral("60"));
    EXPECT_EQ(order("obrazec")->asString(), QStringLiteral("70"));
    // Name, address and city are joined with commas into one recipient line.
    EXPECT_EQ(order("pr_naziv")->asString(), QStringLiteral("Општина, Плоштад 1, Скопје"));
    EXPECT_EQ(order("pr_smet")->asString(), money::TreasuryBudgetAccount);
    // The partner's first account becomes the sub-account, while the recipient's account is the
    // treasury's budget account. The second account, ending in 2222, is not used.
    EXPECT_EQ(order("pr_podsm")->asString(), QStringLiteral("740000000001111"));
    EXPECT_EQ(order("edb")->asString(), QStringLiteral("4030000000001"));
    EXPECT_EQ(order("konto")->asString(), QStringLiteral("423100"));
    EXPECT_EQ(order("pr_konto")->asString(), QStringLiteral("722100"));
    EXPECT_EQ(order("programa")->asString(), QStringLiteral("20"));
    EXPECT_EQ(order("cel")->asString(), QStringLiteral("комунална"));
    // Since the code is cut from pr_smet, it follows the budget account; the partner's own account
    // would have given 740.
    EXPECT_EQ(order("banka")->asString(), QStringLiteral("100"));
}

// The partner's number stays on the order, but with form 62 neither the recipient's name nor its
// account is filled in.
TEST_F(PartnerRule, AnOrderOfAnotherFormIsLeftAsItIs)
{
    setPartner(QStringLiteral("62"));
    EXPECT_EQ(order("obrazec")->asString(), QStringLiteral("62"));
    EXPECT_EQ(order("pr_naziv")->asString(), QString());
    EXPECT_EQ(order("pr_smet")->asString(), QString());
    EXPECT_EQ(order("firma")->asInteger(), 5);
}

TEST_F(PaymentLists, GuardsRefuseOrdersAndSayWhy)
{
    newList(QDate(2024, 3, 15));
    // An order has to exist before the guards close, or edit and delete would have no row to be
    // refused on.
    addOrder(QStringLiteral("60"), 10);
    money.Tris_snimi();
    // A case closes one guard, tries the operations and opens it again, so that the next case
    // meets its own guard alone. An empty status list means the refusal comes without a message,
    // as for the backup server and cycle 0.
    struct Case {
        const char* name;
        std::function<void()> set, reset;
        QStringList status;
        bool deleteRefused;
    };
    const QStringList locked{QStringLiteral("Годината е заклучена !")};
    const Case cases[] = {
        {"backup server", [&] { shell.liveServer = [] { return false; }; },
         [&] { shell.liveServer = [] { return true; }; }, {}, true},
        {"locked year", [&] { db().exec(QStringLiteral("update aktivni set zk=1")); },
         [&] { db().exec(QStringLiteral("update aktivni set zk=0")); }, locked, true},
        {"view-only session", [&] { shell.samodagleda = true; }, [&] { shell.samodagleda = false; }, locked, true},
        {"cycle 0", [&] { setCycle(0); }, [&] { setCycle(1); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        // Qaktivni is reopened so that the guard sees the year's lock as it now stands in the
        // table; the same is needed after the reset.
        clients.Qaktivni.close();
        clients.Qaktivni.open();
        status.clear();
        money.Qtris_trans2.append();
        EXPECT_TRUE(money.Qtris_trans2.lastOperationAborted());
        money.Qtris_trans2.edit();
        EXPECT_TRUE(money.Qtris_trans2.lastOperationAborted());
        if (c.deleteRefused) {   // the cycle does not hold deletes
            money.Qtris_trans2.remove();
            EXPECT_TRUE(money.Qtris_trans2.lastOperationAborted());
        }
        // Append, edit and delete report the same text, so the repeated messages are reduced to
        // one before comparing.
        status.removeDuplicates();
        EXPECT_EQ(status, c.status);
        c.reset();
        clients.Qaktivni.close();
        clients.Qaktivni.open();
    }
    // After all the refusals the one order is still there, in memory and in the table.
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 1);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 1);
}

TEST_F(PaymentLists, DeletingAListTakesItsOrdersWithIt)
{
    newList(QDate(2024, 3, 15));
    addOrder(QStringLiteral("60"), 10);
    newList(QDate(2024, 3, 15));
    addOrder(QStringLiteral("60"), 20);
    money.Tris_snimi();
    // The second list is the current one after newList(), so the test moves to the first before
    // removing it. The remaining order of 20 proves that the right one went.
    money.Qtris_trans1.first();
    money.Qtris_trans1.remove();
    EXPECT_EQ(count("select count(*) from tris_trans1"), 1);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 1);
    EXPECT_EQ(count("select iznos from tris_trans2"), 20);
}

TEST_F(PaymentLists, DeletingTheOrdersLeavesAnEmptyList)
{
    newList(QDate(2024, 3, 15));
    addOrder(QStringLiteral("60"), 10);
    addOrder(QStringLiteral("60"), 30);
    // The orders were never saved here; the call clears them from memory and also stores the list
    // with zero totals.
    money.deleteListOrders();
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 0);
    EXPECT_EQ(list("stavki")->asInteger(), 0);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 0);
    EXPECT_EQ(count("select count(*) from tris_trans1 where vkupno=0 and stavki=0"), 1);
}

// The number runs on from day to day while the cycle starts again: two lists on Monday get 1/1 and
// 2/2, Tuesday's gets 3/1. nextCycle() is asked before the list is created, so it counts the lists
// already there.
TEST_F(PaymentLists, ListsAreNumberedAndCycledByDay)
{
    const QDate monday(2024, 3, 11);
    for (const auto& [day, broj, cikl] : {std::tuple{monday, 1, 1}, {monday, 2, 2}, {monday.addDays(1), 3, 1}}) {
        SCOPED_TRACE(broj);
        money.newList(day, {money.nextCycle(day), {}, true});
        EXPECT_EQ(list("broj")->asInteger(), broj);
        EXPECT_EQ(list("cikl")->asInteger(), cikl);
    }
    EXPECT_EQ(count("select count(*) from tris_trans1"), 3);
}

// ovl and bezdata are set by hand on the first list, and the next one starts with the same 2 and
// 1.
TEST_F(PaymentLists, ANewListCopiesTheSignatoryOfTheLastOne)
{
    newList(QDate(2024, 3, 11));
    money.Qtris_trans1.edit();
    list("ovl")->setAsInteger(2);
    list("bezdata")->setAsInteger(1);
    money.Qtris_trans1.post();
    money.newList(QDate(2024, 3, 12), {1, {}, true});
    EXPECT_EQ(list("ovl")->asInteger(), 2);
    EXPECT_EQ(list("bezdata")->asInteger(), 1);
}

TEST_F(PaymentLists, ThePayMonthIsTheLatestActivePayrollOfThisOrLastYear)
{
    // Without any payroll the answer is an empty string, not an error.
    EXPECT_EQ(money.latestPayMonth(), QString());
    auto payroll = [&](int godina, const char* godmes, const char* kroz, int aktiven) {
        db().exec("insert into plata1 (knig, client, godina, kn_cli, godmes, kroz, vrska, aktiven) values (?,?,?,?,?,?,?,?)",
                  {Knig, Client, godina, "1001#7", godmes, kroz,
                   QStringLiteral("1001#7#%1#%2%3").arg(godina).arg(QLatin1String(godmes), QLatin1String(kroz)), aktiven});
    };
    payroll(2023, "2023-12", "", 1);
    EXPECT_EQ(money.latestPayMonth(), QStringLiteral("2023-12"));
    payroll(2024, "2024-02", "", 1);
    payroll(2024, "2024-02", "B", 1);
    payroll(2024, "2024-03", "", 0);
    payroll(2022, "2022-12", "", 1);
    // The result joins godmes and kroz, so "2024-02B" comes after "2024-02". March is later but
    // not active, and 2022 lies before last year.
    EXPECT_EQ(money.latestPayMonth(), QStringLiteral("2024-02B"));
}

TEST_F(PaymentLists, TheClientsBankAccountsBecomePayerAccountsOnce)
{
    db().exec("update clients set cl_smetka1='300000000011111', cl_smetka3='210000000033333' where client=?", {Client});
    clients.Qclients.refresh();
    money.ensurePayerAccounts();
    // The second call adds nothing: the two accounts filled in give two rows, and the gap at
    // cl_smetka2 makes none.
    money.ensurePayerAccounts();
    EXPECT_EQ(count("select count(*) from tris_podsm where kn_cli='1001#7'"), 2);
    // Afterwards the dataset stands on the client's first account, with the budget account and the
    // client's name filled in beside it.
    EXPECT_EQ(money.Qtris_podsm.fieldByName(QStringLiteral("podsmetka"))->asString(), QStringLiteral("300000000011111"));
    EXPECT_EQ(money.Qtris_podsm.fieldByName(QStringLiteral("smetka"))->asString(), money::TreasuryBudgetAccount);
    EXPECT_EQ(money.Qtris_podsm.fieldByName(QStringLiteral("podsm_ime2"))->asString(), shell.session().clientName);
}

} // namespace
