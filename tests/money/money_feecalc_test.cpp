// The accounting-fee calculator: yearly kinds prorated over the period, the
// counts of goods lines, documents, ledger lines and payrolls, the fee rows'
// amounts and total, the guard on the period, and the work overview per
// client and operator.

#include "data/fields.h"
#include "data/sql.h"
#include "money/dm6_money.h"
#include "money/f_knig_calc.h"
#include "money/feecalc.h"
#include "office/sheet_reader.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kovra;
using core::Currency;
using data::F;

namespace {

// The quantity is times per year × days / 365, to four decimals: 12 × 31 / 365 = 1.0192. The
// divisor stays 365 in a leap year, so 366 days give 12.0329. Only results within 0.01 of a whole
// number snap to it; 0.9863 is 0.0137 away and stays.
TEST(FeeCalculatorRules, YearlyKindsAreProratedByThePeriodsDays)
{
    struct Case {
        int vogodina;
        qint64 days;
        const char* quantity;
    } cases[] = {{12, 365, "12"}, {12, 31, "1.0192"}, {12, 366, "12.0329"}, {12, 30, "0.9863"},
                 {1, 363, "1"} /* 0.9945 lies within 0.01 of 1 */, {4, 90, "0.9863"}};
    for (const Case& c : cases)
        EXPECT_EQ(money::yearlyQuantity(c.vogodina, c.days), Currency::fromString(QLatin1String(c.quantity)))
            << c.vogodina << " over " << c.days;
}

// For "prd" and "krcen" the warehouse decides: P1 and P2 give "plt", 01 and 02 give "mat". "DP"
// has a kind of its own even in P1, and "trbp" gives "rnal1" there. An empty kind, as for "izvoz",
// means the line enters no count.
TEST(FeeCalculatorRules, GoodsLinesGoToOneCountByKindAndWarehouse)
{
    struct Case {
        const char* dok;
        const char* mag;
        const char* kind;
    } cases[] = {{"prd", "P1", "plt"},  {"prd", "01", "mat"},   {"krcen", "P2", "plt"}, {"krcen", "02", "mat"},
                 {"DP", "P1", "dp"},    {"uvoz", "01", "uvoz"}, {"izvoz", "01", ""},    {"prp", "01", "rnal1"},
                 {"trbp", "P1", "rnal1"}, {"isk", "01", "mat"}};
    for (const Case& c : cases)
        EXPECT_EQ(money::goodsLineKind(QLatin1String(c.dok), QLatin1String(c.mag)), QLatin1String(c.kind))
            << c.dok << " in " << c.mag;
}

// Builds a tenant with three clients and opens the real calculator form on it. Tests either work
// through the form and the fee rows in dm or call the counting directly with counts().
class FeeCalculator : public ::testing::Test {
protected:
    static constexpr int Knig = 1003;
    static constexpr int Client = 7;
    static constexpr int Godina = 2024;

    data::Connection& db() { return test::db(); }

    void SetUp() override
    {
        test::wipeTables(db());
        test::Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Клиент"))
            .client(8, QStringLiteral("Втор клиент"))
            .client(9, QStringLiteral("Трет клиент"))
            .active(Client, Godina)
            .user(QStringLiteral("adm"), QStringLiteral("Админ"), {"f00"})
            .user(QStringLiteral("aa"), QStringLiteral("Ана"))
            .user(QStringLiteral("zz"), QStringLiteral("Зоран"))
            .workstation(QStringLiteral("CALCWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina},
                                                    {"grupaf", 1}, {"grupak", "1"}, {"user_id", "adm"}});
        // A fixed clock keeps the results from depending on the day the tests run. It is set
        // before the workstation is opened.
        shell.clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("CALCWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        // These six kinds are the template for the price list and the fee rows. "rezerva" has no
        // description on purpose, to show how such a kind is treated.
        for (const auto& [vid, opis, red] : {std::tuple{"mes", "Месечно водење", 10}, {"mat", "Материјално", 20},
                                             {"fakt", "Фактури", 30}, {"plt", "Малопродажба", 40},
                                             {"fddrk", "Книжења", 50}, {"rezerva", "", 60}})
            db().exec(data::Sql("insert into knig_calc0 (vid, opis, red) values (?,?,?)",
                                {QLatin1String(vid), QString::fromUtf8(opis), red}));
        // The prices are stored under 1001 while the tenant is 1003. Any price found for 1003
        // therefore comes from the opening step, which copies them.
        for (const auto& [vid, cena, vogodina] : {std::tuple{"mes", "3000", 12}, {"mat", "25.25", 0}, {"fakt", "40", 0}})
            db().exec(data::Sql("insert into knig_calc1 (knig, vid, cena, vogodina) values (1001,?,?,?)",
                                {QLatin1String(vid), QVariant::fromValue(Currency::fromString(QLatin1String(cena))),
                                 vogodina}));
        // The dialog harness has to be in place before the form exists, so that messages are
        // recorded instead of waiting for a user.
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_knig_calc>(shell, dm);
        form->openWorkbook = false;
        // Opens the calculator, so each test of this fixture starts with its price and fee rows
        // already made.
        form->N31Click();
    }
    // The form goes before the harness it was created under, the reverse of SetUp.
    void TearDown() override
    {
        form.reset();
        ui.reset();
    }

    // A goods document of `dok` in `mag` dated `data` with lines, the empty
    // item codes being lines without item.
    void document(const char* dok, const char* mag, QDate data, const QStringList& items, int client = Client,
                  const char* user = "aa")
    {
        // The running counter keeps keys unique when a test makes two documents of the same kind
        // in the same warehouse. The first one of "prd" in "P1" gets 1003#7#prd#P1#1.
        const QString key = QStringLiteral("%1#%2#%3#%4#%5").arg(Knig).arg(client).arg(dok, mag).arg(++m_docs);
        const QString kcg = QStringLiteral("%1#%2#%3").arg(Knig).arg(client).arg(Godina);
        db().exec(data::Sql("insert into dok1 (dokbroj1, knig, client, godina, kcg, user_id, mag, dok, data) "
                            "values (?,?,?,?,?,?,?,?,?)",
                            {key, Knig, client, Godina, kcg, QLatin1String(user), QLatin1String(mag),
                             QLatin1String(dok), data}));
        for (const QString& item : items)
            db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno) values (?,?,?,?,?,?,?)",
                                {key, Knig, client, Godina, QLatin1String(mag), QLatin1String(dok), item}));
    }
    // Posts one ledger line, always dated 10 February 2024, which lies inside the period counts()
    // uses. The defaults describe a line of the main client without currency amount, source
    // document or invoice link, so a test names only what it needs.
    void line(const char* nalog, const char* konto, double dolguva, double pobaruva, double doleur = 0,
              const char* dokbroj1 = "", const char* vvrska = "", int client = Client, const char* user = "aa")
    {
        auto amount = [](double v) { return QVariant::fromValue(Currency::fromDouble(v)); };
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,data,dolguva,pobaruva,doleur,"
                            "dokbroj1,vvrska,user_id) values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            {Knig, client, Godina, QStringLiteral("%1#%2#%3").arg(Knig).arg(client).arg(Godina),
                             QLatin1String(nalog), QLatin1String(konto), QDate(2024, 2, 10), amount(dolguva),
                             amount(pobaruva), amount(doleur), QLatin1String(dokbroj1), QLatin1String(vvrska),
                             QLatin1String(user)}));
    }
    // Counts over the whole of 2024 without the form, so the period typed there has no influence.
    money::FeeCounts counts()
    {
        return money::FeeCalculator(dm, shell.scope()).count(QDate(2024, 1, 1), QDate(2024, 12, 31));
    }
    // Moves the dataset to the row of that kind and leaves it there. Field reads that follow refer
    // to this row until the next call.
    bool fee(const char* vid) { return dm.Qknig_calc2.locate(QStringLiteral("vid"), QLatin1String(vid)); }
    Currency feeField(const char* vid, const char* field)
    {
        // A missing row is reported but does not stop the read, which then takes the row the
        // dataset happens to stand on.
        EXPECT_TRUE(fee(vid)) << vid;
        return F(dm.Qknig_calc2, field)->asCurrency();
    }
    void setFee(const char* vid, const char* field, const char* value)
    {
        // The assertion leaves only this helper and not the calling test. It keeps a value from
        // being written to a wrong row.
        ASSERT_TRUE(fee(vid));
        dm.Qknig_calc2.edit();
        F(dm.Qknig_calc2, field)->setAsCurrency(Currency::fromString(QLatin1String(value)));
        dm.Qknig_calc2.post();
    }

    int m_docs = 0;
    shell::Dm1Shell shell;
    // Built from shell, so it must be declared after it; members are constructed in order of
    // declaration.
    money::Dm6Money dm{test::db(), shell};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_knig_calc> form;
};

TEST_F(FeeCalculator, OpeningGivesThePriceListTheTemplatesPricesAndTheClientARowPerKind)
{
    // The period offered is the whole working year, although the clock stands at 15 March.
    EXPECT_EQ(form->ME1->text(), QStringLiteral("01.01.2024"));
    EXPECT_EQ(form->ME2->text(), QStringLiteral("31.12.2024"));
    // The tenant gets six price rows although only three kinds have a template price.
    EXPECT_EQ(dm.Qknig_calc1.recordCount(), 6);
    ASSERT_TRUE(dm.Qknig_calc1.locate(QStringLiteral("vid"), QStringLiteral("mat")));
    EXPECT_EQ(F(dm.Qknig_calc1, "cena")->asCurrency(), Currency::fromString("25.25"));
    ASSERT_TRUE(dm.Qknig_calc1.locate(QStringLiteral("vid"), QStringLiteral("mes")));
    EXPECT_EQ(F(dm.Qknig_calc1, "vogodina")->asInteger(), 12);
    EXPECT_EQ(dm.Qknig_calc2.recordCount(), 6);
    ASSERT_TRUE(fee("rezerva"));
    EXPECT_EQ(F(dm.Qknig_calc2, "dali")->asInteger(), 0);   // no description: not charged
    ASSERT_TRUE(fee("mat"));
    EXPECT_EQ(F(dm.Qknig_calc2, "dali")->asInteger(), 1);
    // A second opening adds nothing.
    form->N31Click();
    // Opening again must not duplicate rows: six fee rows remain, and the price table holds the 3
    // template rows plus the tenant's 6.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from knig_calc2")).toInt(), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from knig_calc1")).toInt(), 3 + 6);
}

TEST_F(FeeCalculator, AmountsAreQuantityTimesPriceTimesCoefficientAndTheTotalLeavesOutUncharged)
{
    // With the template prices this gives 37 × 25.25 = 934.25 for "mat" and 12 × 40 × 1.5 = 720
    // for "fakt".
    setFee("mat", "kol", "37");
    setFee("fakt", "kol", "12");
    setFee("fakt", "koef", "1.5");
    // The price is changed behind the dataset's back, so the calculator is reopened to load it
    // before the "plt" row is edited.
    db().exec(QStringLiteral("update knig_calc1 set cena=1000 where knig=1003 and vid='plt'"));
    dm.openCalculator();
    setFee("plt", "kol", "1");
    form->DBGrid2->setFocus();
    ASSERT_TRUE(fee("plt"));
    // recNo counts from 1 and grid rows from 0, hence the subtraction. The row is located again
    // afterwards, so the check does not depend on where the click left the dataset.
    test::clickCell(form->DBGrid2, dm.Qknig_calc2.recNo() - 1, 1);   // the charging flag off
    ASSERT_TRUE(fee("plt"));
    EXPECT_EQ(F(dm.Qknig_calc2, "dali")->asInteger(), 0);
    // The row keeps its amount of 1000 though it is not charged. Only the total leaves it out:
    // 934.25 + 720 = 1654.25, shown on the label as whole denars with a point between the
    // thousands.
    EXPECT_EQ(feeField("plt", "iznos"), Currency::fromUnits(1000));
    EXPECT_EQ(feeField("mat", "iznos"), Currency::fromString("934.25"));
    EXPECT_EQ(feeField("fakt", "iznos"), Currency::fromUnits(720));
    EXPECT_EQ(dm.Qknig_calc2Total(), Currency::fromString("1654.25"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("1.654"));

    // "Рекалк" keeps the uncharged row's quantity; "0" and "1" reach every row.
    form->Button1Click();
    EXPECT_EQ(feeField("plt", "kol"), Currency::fromUnits(1));
    // The typed 37 is replaced by the real count, which is zero as no goods document exists.
    EXPECT_EQ(feeField("mat", "kol"), Currency());
    EXPECT_EQ(feeField("mes", "kol"), Currency::fromString("12.0329"));   // 2024 has 366 days
    // Unlike the recalculation, this button also clears the quantity of the uncharged row. The
    // next one sets the coefficient back to 1, seen on "fakt", which had 1.5.
    form->Button3Click();
    EXPECT_EQ(feeField("plt", "kol"), Currency());
    form->Button4Click();
    EXPECT_EQ(feeField("fakt", "koef"), Currency::fromUnits(1));
}

TEST_F(FeeCalculator, RecalculationCountsGoodsLinesDocumentsAndProratesTheYearlyKinds)
{
    document("prd", "P1", QDate(2024, 1, 10), {"A1", "A2", ""});   // a line without item counts nowhere
    document("prd", "01", QDate(2024, 1, 20), {"B1", "B2", "B3"});
    document("isk", "01", QDate(2024, 1, 25), {"C1"});
    document("isk", "01", QDate(2024, 2, 5), {"C2"});                 // after the period
    // The form offers the whole year, so the period is narrowed to January; the second "isk"
    // document, of 5 February, then falls outside.
    form->ME1->setText(QStringLiteral("01.01.2024"));
    form->ME2->setText(QStringLiteral("31.01.2024"));
    form->Button1Click();
    // Of the three lines in P1 one has no item, which leaves 2.
    EXPECT_EQ(feeField("plt", "kol"), Currency::fromUnits(2));
    EXPECT_EQ(feeField("mat", "kol"), Currency::fromUnits(4));        // 3 of "prd" in "01", 1 of "isk"
    // "fakt" counts documents and not lines, and of the January ones only the "isk" document
    // qualifies.
    EXPECT_EQ(feeField("fakt", "kol"), Currency::fromUnits(1));
    // Both end dates belong to the period: January has 31 days, and 12 × 31 / 365 = 1.0192. For
    // "mat" the amount is 4 × 25.25 = 101.
    EXPECT_EQ(feeField("mes", "kol"), Currency::fromString("1.0192"));
    EXPECT_EQ(feeField("mat", "iznos"), Currency::fromUnits(101));
}

TEST_F(FeeCalculator, APeriodThatIsNoDateRecountsNothing)
{
    setFee("mat", "kol", "5");
    // Neither 32 nor 13 can be a day or month. The user gets one message, and the quantity of 5
    // typed before must survive.
    form->ME1->setText(QStringLiteral("32-13-24"));
    form->Button1Click();
    EXPECT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_EQ(feeField("mat", "kol"), Currency::fromUnits(5));
}

TEST_F(FeeCalculator, LedgerLinesAreCountedByCurrencyAndSource)
{
    line("01-0005", "4000", 100, 0);
    line("01-0005", "1000", 0, 100);
    line("01-0005", "1200", 600, 0, 10);          // currency amounts
    line("01-0005", "7600", 0, 600, 0);
    // line() can fill only the debit currency amount, so the credit one is set here. Both sides
    // must count as currency lines.
    db().exec(QStringLiteral("update gkniga set pobeur=10 where konto='7600'"));
    line("01-0006", "1200", 50, 0, 0, "1003#7#2024#01#isk#1");   // from a document
    line("00-0001", "1000", 500, 0);
    line("00-0001", "2200", 0, 300);
    line("00-0001", "9000", 0, 200);
    const money::FeeCounts c = counts();
    // The manual lines split into two in denars (4000 and 1000) and two with a currency amount
    // (1200 and 7600).
    EXPECT_EQ(c.fddrk, 2);
    EXPECT_EQ(c.fdvrk, 2);
    // The line made from a document and the three lines of voucher 00-0001 make 4. None of them
    // has a currency amount, so the matching currency count is 0.
    EXPECT_EQ(c.fddak, 4);
    EXPECT_EQ(c.fdvak, 0);
    // Counts can also be asked for by kind name. A kind without rows and a name that does not
    // exist both give 0.
    EXPECT_EQ(c.of(QStringLiteral("fddak")), 4);
    EXPECT_EQ(c.of(QStringLiteral("osnamo")), 0);
    EXPECT_EQ(c.of(QStringLiteral("nepoznat")), 0);
}

// A payment is told by side and account: credit on 1200 or debit on 2200, and it needs an invoice
// link. The debit on 1200 is an invoice and the last line has no link, so 2 of the 4 count.
TEST_F(FeeCalculator, OnlyLinkedPaymentsCountAsPaidInvoices)
{
    line("10-0001", "1200", 0, 500, 0, "", "F-1");    // a customer's payment linked to its invoice
    line("10-0001", "1200", 500, 0, 0, "", "F-2");    // an invoice: a debit
    line("10-0001", "2200", 300, 0, 0, "", "U-1");    // a payment to a supplier
    line("10-0001", "1200", 0, 200);                  // unlinked
    EXPECT_EQ(counts().fdpif, 2);
}

TEST_F(FeeCalculator, PayrollsOfThePeriodCountWithTheirRowsAndChanges)
{
    // Both payrolls are stored with the year 2024, but the second is dated 31 December 2023. The
    // date must decide, since going by the year column would count both.
    for (const auto& [vrska, datapresm] : {std::pair{"1003#7#2024#2024-03", QDate(2024, 4, 5)},
                                           {"1003#7#2023#2023-12", QDate(2023, 12, 31)}}) {
        db().exec(data::Sql("insert into plata1 (knig, client, godina, kn_cli, vrska, datapresm) values (?,?,?,?,?,?)",
                            {Knig, Client, Godina, "1003#7", QLatin1String(vrska), datapresm}));
        // Of the three rows only the one with code "1" is a change; "0" and an empty code are
        // ordinary. One payroll in the period therefore gives 1 payroll, 3 rows and 1 change.
        for (const char* prom : {"0", "1", ""})
            db().exec(data::Sql("insert into plata2 (knig, client, godina, vrska, sif_prom) values (?,?,?,?,?)",
                                {Knig, Client, Godina, QLatin1String(vrska), QLatin1String(prom)}));
    }
    const money::FeeCounts c = counts();
    EXPECT_EQ(c.ppr, 1);
    EXPECT_EQ(c.plvrb, 3);
    EXPECT_EQ(c.ppo, 1);
}

TEST_F(FeeCalculator, FixedAssetMovementsOfTheClientCountAsDepreciationOrOther)
{
    struct Move { int client; const char* dok; QDate data; };
    // The movement of 31 December 2024 sits on the last day of the period and must count. "AMO"
    // goes to depreciation, while "NAB" and "OTP" share the other count, 2 each.
    for (const Move& m : {Move{Client, "AMO", QDate(2024, 6, 30)}, Move{Client, "AMO", QDate(2024, 12, 31)},
                          Move{Client, "NAB", QDate(2024, 3, 1)}, Move{Client, "OTP", QDate(2024, 9, 1)},
                          Move{Client, "NAB", QDate(2023, 12, 31)},   // before the period
                          Move{8, "AMO", QDate(2024, 6, 30)}})        // another client
        db().exec(data::Sql("insert into osn_promet (knig, client, kod, data, dok) values (?,?,'A1',?,?)",
                            {Knig, m.client, m.data, QLatin1String(m.dok)}));
    const money::FeeCounts c = counts();
    EXPECT_EQ(c.of(QStringLiteral("osnamo")), 2);
    EXPECT_EQ(c.of(QStringLiteral("osnnab")), 2);
}

TEST_F(FeeCalculator, TheWorkOverviewListsOperatorsByFirstAppearanceAndSkipsOpeningOnlyClients)
{
    // The rows of "zz" are inserted first, yet "aa" is expected in the first operator column:
    // within a client the operators come sorted. "adm" is last because it first appears with
    // client 8, although it sorts before "zz".
    line("10-0001", "1000", 10, 0, 0, "", "", Client, "zz");
    line("10-0001", "1000", 10, 0, 0, "", "", Client, "zz");
    document("prd", "01", QDate(2024, 5, 1), {"A", "B", ""}, Client, "aa");
    line("10-0001", "1000", 10, 0, 0, "", "", 8, "adm");
    line("10-0001", "1000", 10, 0, 0, "1003#8#2024#x", "", 8, "aa");   // from a document: not counted
    line("00-0001", "1000", 10, 0, 0, "", "", 9, "zz");                 // opening only: no row
    // The click returns the path of the workbook it wrote. The file is then read back, so the
    // checks cover what was really saved.
    const QString file = form->Button6Click();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(file.endsWith(QStringLiteral("Kovra_Realizacija po klienti i operatori.xlsx")));
    office::SheetReader r = office::SheetReader::fromXlsx(file);
    EXPECT_EQ(r.text(1, 1), QStringLiteral("Преглед по клиенти и оператори за период"));
    EXPECT_EQ(r.text(2, 1), QStringLiteral("01.01.2024 31.12.2024"));
    EXPECT_EQ(r.text(4, 2), QStringLiteral("Клиент"));
    EXPECT_EQ(r.text(4, 3), QStringLiteral("aa-Ана"));
    EXPECT_EQ(r.text(4, 4), QStringLiteral("zz-Зоран"));
    EXPECT_EQ(r.text(4, 5), QStringLiteral("adm-Админ"));
    EXPECT_EQ(r.text(6, 1), QStringLiteral("7"));
    // "aa" gets 2 from the document, whose third line has no item, and "zz" gets 2 from ledger
    // lines. Goods lines and ledger lines thus go into one figure per operator.
    EXPECT_EQ(r.text(6, 3), QStringLiteral("2"));
    EXPECT_EQ(r.text(6, 4), QStringLiteral("2"));
    EXPECT_EQ(r.text(7, 1), QStringLiteral("8"));
    EXPECT_EQ(r.text(7, 5), QStringLiteral("1"));
    // The only line "aa" has for client 8 comes from a document, so the cell stays blank and does
    // not show a zero.
    EXPECT_TRUE(r.isEmpty(7, 3));
    // Client 9 has nothing but a line of voucher 00-0001 and gets no row, so the list ends after
    // client 8.
    EXPECT_TRUE(r.isEmpty(8, 1));
}

} // namespace
