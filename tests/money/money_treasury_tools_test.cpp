// The treasury window's list tools and payroll transfers headless: orders
// from the month's payroll (contributions, tax, net pay with allowances,
// deductions, union dues, interest), the copy and split of lists, the short
// order sheet and its prints.

#include "payment_lists_fixture.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "money/f_tris.h"
#include "ledger/masters/firmi.h"
#include "money/treasury_payroll.h"
#include "money/treasury_tools.h"
#include "report/exports.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace kovra;
using core::Currency;

namespace {

// Runs the real window on the test database and calls its button handlers directly. Results are
// read back by SQL, so a test sees what was stored and not just what the window shows.
class TreasuryTools : public test::PaymentListsTest {
protected:
    void SetUp() override
    {
        PaymentListsTest::SetUp();
        // Set up before the window is made, so that messages are recorded from the start and can
        // be compared as a list.
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_tris>(shell, clients, ledger, openitems, money);
        // Fixes the day for the window, so that the expected months and dates do not depend on
        // when the tests run.
        form->today = [] { return QDate(2024, 3, 5); };
        form->showPayroll = [this] { ++payrollShown; };
        ensurePayer(QStringLiteral("789012345678901"));
        form->otvori();
    }
    void TearDown() override
    {
        // The window goes first, because it works with the interface scope and with the objects of
        // the base fixture.
        form.reset();
        ui.reset();
        PaymentListsTest::TearDown();
    }
    void insert(const char* table, const QVariantMap& row)
    {
        // Names, marks and values are all taken in the key order of the map, so the n-th mark
        // belongs to the n-th column. The values are bound; the table and column names become part
        // of the statement text.
        QStringList marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            marks << QStringLiteral("?");
            values << it.value();
        }
        db().exec(data::Sql(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(QLatin1String(table), row.keys().join(u','), marks.join(u',')),
                            values));
    }
    void subAccountClass(const QString& benstaz)
    {
        // Changes the current sub-account through the dataset the window uses, so no refresh is
        // needed afterwards.
        money.Qtris_podsm.edit();
        money.Qtris_podsm.fieldByName(QStringLiteral("benstaz"))->setAsString(benstaz);
        money.Qtris_podsm.post();
    }
    // The orders of the current list as stored: amount by order of entry.
    QList<qint64> amounts(const char* where = "1=1")
    {
        // Reads the database, so an edit that has not been posted does not show here. The
        // condition is pasted in as SQL and further restricts the orders of the current list.
        QList<qint64> out;
        data::ResultSet rs = db().query(data::Sql(
            QStringLiteral("select iznos from tris_trans2 where vrska=? and %1 order by idtris_trans2").arg(QLatin1String(where)),
            {list("vrska")->asString()}));
        while (rs.next())
            out << rs.amount(0).roundToUnits();
        return out;
    }
    // Amount per partner paid.
    std::map<int, qint64> byPartner()
    {
        // Adds up all orders of one partner. The number of orders and their sequence are lost,
        // which amounts() covers.
        std::map<int, qint64> out;
        data::ResultSet rs = db().query(
            data::Sql("select firma, iznos from tris_trans2 where vrska=? order by idtris_trans2", {list("vrska")->asString()}));
        while (rs.next())
            out[rs.value(0).toInt()] += rs.amount(1).roundToUnits();
        return out;
    }
    // Searches all lists, not just the current one, and takes the order with the lowest id. The
    // condition has to be narrow enough to hit the right order when several lists exist.
    QString stored(const char* column, const char* where)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from tris_trans2 where %2 order by idtris_trans2 limit 1")
                                         .arg(QLatin1String(column), QLatin1String(where))))
            .toString();
    }

    ledger::Dm1OpenItems openitems{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_tris> form;
    // Counts how often the window asked for the payroll window to be opened.
    int payrollShown = 0;
};

// March 2024's payroll (folio "F-77") with its payees: partner 100 + code.
class PayrollTransfer : public TreasuryTools {
protected:
    void SetUp() override
    {
        TreasuryTools::SetUp();
        // The key in vrska ends in 031, month 03 followed by kroz 1. The payment list made below
        // has to carry the matching godmes 2024-031, or the window would not find this payroll.
        insert("plata1", {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"kcg", "1001#7#2024"},
                          {"kn_cli", "1001#7"}, {"mes", "03"}, {"godmes", "2024-03"}, {"kroz", "1"},
                          {"vrska", Month}, {"folio1", "F-77"}, {"aktiven", 1}});
        test::Scenario sc(db(), shell.session());
        // Contributions and tax use the codes 1 to 5, union dues 11 to 16 and interest 21 to 24.
        // Each code has its partner 100 + code and an account ending in the code, so a stored
        // order shows which payee was chosen: code 2 has 100000000000002.
        for (int code : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24}) {
            sc.partner(100 + code, QStringLiteral("Примач %1").arg(code),
                       {{"fir_smetka1", QStringLiteral("1000000000%1").arg(code, 5, 10, QLatin1Char('0'))},
                        {"raskonto", "401110"}, {"prkonto", QStringLiteral("7210%1").arg(code, 2, 10, QLatin1Char('0'))}});
            payee(code, 100 + code);
        }
        // The two recipients of deductions. Partner 50 has an expense account, 401500, which the
        // credit test expects to find in the order.
        sc.partner(50, QStringLiteral("Банка кредит"), {{"fir_smetka1", "300000000000050"}, {"raskonto", "401500"}});
        sc.partner(51, QStringLiteral("Штедилница"), {{"fir_smetka1", "300000000000051"}});
        // Makes the new payment list in which every payroll test works. The fatal check stops
        // SetUp() at once if the list belongs to another month.
        form->Button4Click();
        ASSERT_EQ(list("godmes")->asString(), QStringLiteral("2024-031"));
    }
    void payee(int code, int firma)
    {
        insert("tris_prid", {{"kn_cli", "1001#7"}, {"broj", code}, {"opis", money::payeeText(code, {}).left(25)}, {"firma", firma}});
    }
    // Writes the employee and the pay of the month, joined by sifra and csifra. Account and
    // personal number end in the sifra, so the tests can tell whose order they read; a one-digit
    // sifra keeps the account at 15 places.
    void employee(int sifra, const QString& benstaz, const QVariantMap& pay)
    {
        insert("pl_rab", {{"knig", Knig}, {"client", Client}, {"kn_cli", "1001#7"}, {"sifra", sifra},
                          {"csifra", QStringLiteral("1001#7#%1").arg(sifra)}, {"ime", QStringLiteral("Име%1").arg(sifra)},
                          {"prezime", "Презиме"}, {"mbroj", QStringLiteral("010199045000%1").arg(sifra)},
                          {"transakciona", QStringLiteral("21000000000000%1").arg(sifra)}, {"konto", "401130"},
                          {"programa", "11"}, {"opstina", "01"}, {"benstaz", benstaz}});
        QVariantMap row{{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"vrska", Month}, {"godmes", "2024-03"},
                        {"sifra", sifra}, {"csifra", QStringLiteral("1001#7#%1").arg(sifra)},
                        {"vrska2", QStringLiteral("%1#%2#1").arg(QLatin1String(Month)).arg(sifra)}};
        // The amounts come in last, so a test can also replace one of the common columns.
        row.insert(pay);
        insert("plata2", row);
    }
    // A deduction kind with its employees' amounts.
    void deduction(int broj, int firma, int zbiren, int sind, double proc_neto, const QList<std::pair<int, int>>& amounts)
    {
        // Joins the kind of deduction to the employees' amounts. With zbiren 1 they are paid in
        // one order, with 0 in one order each; sind 1 marks union dues, whose payees come from the
        // codes and not from firma.
        const QString key = QStringLiteral("%1#%2").arg(QLatin1String(Month)).arg(broj);
        insert("pl_odbitok1", {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"vrska", Month}, {"broj", broj},
                               {"vrska2", key}, {"opis", QStringLiteral("Кредит %1").arg(broj)}, {"firma", firma},
                               {"zbiren", zbiren}, {"sind", sind}, {"proc_neto", proc_neto}});
        for (const auto& [sifra, iznos] : amounts)
            insert("pl_odbitok2", {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"vrska", Month},
                                   {"vrska2", key}, {"sifra", sifra}, {"csifra", QStringLiteral("1001#7#%1").arg(sifra)},
                                   {"partija", QStringLiteral("P%1").arg(sifra)}, {"opis", "рата"}, {"iznos", iznos}});
    }
    // The first box covers two transfers, contributions with tax and net pay: with it off, the
    // tests for interest and deductions find neither kind of order.
    void boxes(bool net, bool interest, bool deductions)
    {
        form->CheckBox4->setChecked(net);
        form->CheckBox5->setChecked(interest);
        form->CheckBox6->setChecked(deductions);
    }
    static constexpr const char* Month = "1001#7#2024#031";
};

// The parts add up to the gross: 9400 + 3750 + 250 + 600 in contributions, 2721 in tax and 33279
// net make 50000. Changing one of them breaks the check of the sum below.
QVariantMap grossOf50000()
{
    return {{"plata_vkup", 50000}, {"pio1", 9400}, {"zdrav1", 3750}, {"dzdrav1", 250}, {"nevrab1", 600},
            {"persdan", 2721}, {"plataef1", 33279}, {"zaisplata", 33279}};
}

TEST_F(PayrollTransfer, ContributionsTaxAndNetPayAddUpToTheGross)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    employee(2, QStringLiteral("0"), grossOf50000());
    form->Button6Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{});
    // Contributions and tax are collected over both employees, hence 2 x 9400 = 18800 and so on,
    // while each net pay stays an order of its own.
    EXPECT_EQ(amounts(), (QList<qint64>{18800, 7500, 500, 1200, 5442, 33279, 33279}));
    qint64 sum = 0;
    for (qint64 a : amounts())
        sum += a;
    EXPECT_EQ(sum, 100000);
    // 7500 is 2 x 3750, the second contribution. It goes to the payee of code 2 on form 70 and
    // through the budget account, while net pay uses form 62 and goes straight to the employee's
    // account.
    EXPECT_EQ(stored("obrazec", "iznos=7500"), QStringLiteral("70"));
    EXPECT_EQ(stored("pr_podsm", "iznos=7500"), QStringLiteral("100000000000002"));
    EXPECT_EQ(stored("pr_smet", "iznos=7500"), money::TreasuryBudgetAccount);
    EXPECT_EQ(stored("cel", "iznos=7500"), QStringLiteral("F-77"));
    EXPECT_EQ(stored("valuta2", "iznos=7500"), QStringLiteral("2024-03-15"));
    EXPECT_EQ(stored("obrazec", "iznos=33279"), QStringLiteral("62"));
    EXPECT_EQ(stored("cel", "iznos=33279"),
              QStringLiteral("F-77 ") + core::en_mb(QStringLiteral("Име1 Презиме")) + QStringLiteral(" Plata za 2024-031"));
    // Both net pays are 33279, and stored() takes the earlier one, so this is the account of
    // employee 1.
    EXPECT_EQ(stored("pr_smet", "iznos=33279"), QStringLiteral("210000000000001"));
    // The total of the list has to follow the new orders without a further step by the user.
    EXPECT_EQ(list("vkupno")->asCurrency(), Currency::fromUnits(100000));

    // Again into the same list: answered no, nothing more.
    ui->dialogs().expectQuestion(ui::Answer::No, QStringLiteral("F-77"));
    // The question names the folio that is already in the list. After a No all transfers leave the
    // list alone, so the seven orders stay seven.
    form->Button6Click();
    EXPECT_EQ(amounts().size(), 7);
}

TEST_F(PayrollTransfer, AMissingPayeeStopsItsTransferAndLeavesNoneOfItsOrders)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    // Code 4 stands in the middle: the payees of 1 to 3 exist, so their orders could already be
    // under way when the gap is found. None of them may remain.
    db().exec(QStringLiteral("delete from tris_prid where broj=4"));
    form->Button6Click();
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    EXPECT_TRUE(ui->dialogs().messages()[0].startsWith(QStringLiteral("Шифрата 4 нема фирма во \"одб.->фирми\"")));
    EXPECT_EQ(amounts(), QList<qint64>{33279});   // the net pay is a transfer of its own
}

TEST_F(PayrollTransfer, NoFolioOrNoPayrollStopWithTheirMessage)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    db().exec(QStringLiteral("update plata1 set folio1=''"));
    boxes(true, false, true);
    form->Button6Click();
    // One message from each of the three transfers behind the ticked boxes: contributions, net pay
    // and deductions. Each of them also asks for the payroll window.
    EXPECT_EQ(ui->dialogs().messages(), QStringList(3, QStringLiteral("Нема фолио број")));
    EXPECT_EQ(payrollShown, 3);
    // Now the payroll itself is gone, which gives another message than the missing folio. The
    // earlier messages stay recorded, so just the last one is compared.
    db().exec(QStringLiteral("delete from plata1"));
    form->Button6Click();
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Не постои плата од тој месец !"));
    EXPECT_TRUE(amounts().isEmpty());
}

TEST_F(PayrollTransfer, AllowancesTakeTheirShareOfTheNetPay)
{
    subAccountClass(QStringLiteral("1"));
    employee(1, QStringLiteral("1"), {{"plata_vkup", 45000}, {"zaisplata", 30000}});
    // The allowances are fixed against a net of 40000, but 30000 is paid out, so they shrink in
    // proportion: 10000 / 40000 x 30000 = 7500 and 6000 / 40000 x 30000 = 4500. The remaining
    // 18000 is pay.
    insert("plata5", {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"vrska", Month}, {"sifra", 1},
                      {"vrska2", QStringLiteral("%1#1#1").arg(QLatin1String(Month))}, {"vkneto", 40000},
                      {"izn1", 10000}, {"izn3", 6000}});
    boxes(true, false, false);
    db().exec(QStringLiteral("update plata2 set pio1=0"));
    form->Button6Click();
    // Filtered to form 62, so that the orders for contributions and tax do not enter the
    // comparison.
    EXPECT_EQ(amounts("obrazec='62'"), (QList<qint64>{7500, 4500, 18000}));
    EXPECT_EQ(stored("konto", "iznos=7500"), QStringLiteral("401210"));
    EXPECT_EQ(stored("konto", "iznos=4500"), QStringLiteral("401220"));
    EXPECT_EQ(stored("konto", "iznos=18000"), QStringLiteral("401130"));
    // In this class the pay is a collective order, and the text in cel2 says what was collected.
    // The short order sheet groups by such texts.
    EXPECT_EQ(stored("cel2", "iznos=18000"), QStringLiteral("Zbiren nalog za plata"));
    EXPECT_TRUE(stored("cel2", "iznos=7500").startsWith(QStringLiteral("Zbiren nalog za nadomest za ")));
}

TEST_F(PayrollTransfer, CreditsGoCollectivelyOrOnePerEmployee)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    employee(2, QStringLiteral("0"), grossOf50000());
    // The first deduction is collective, so its 1000 and 2000 become one order of 3000. The second
    // goes out as 500 and 700, one order per employee, although both have the same recipient.
    deduction(1, 50, 1, 0, 0, {{1, 1000}, {2, 2000}});
    deduction(2, 51, 0, 0, 0, {{1, 500}, {2, 700}});
    boxes(false, false, true);
    form->Button6Click();
    EXPECT_EQ(byPartner(), (std::map<int, qint64>{{50, 3000}, {51, 1200}}));
    EXPECT_EQ(amounts(), (QList<qint64>{3000, 500, 700}));
    EXPECT_EQ(stored("cel2", "iznos=3000"), QStringLiteral("Zbiren nalog za kredit"));
    EXPECT_EQ(stored("konto", "iznos=3000"), QStringLiteral("401500"));
    // The purpose of a single order names the employee, the deduction and the month, so that the
    // recipient can assign the payment. The contract number and its text go to povbroj.
    EXPECT_EQ(stored("cel", "iznos=500"),
              core::en_mb(QStringLiteral("Име1 Презиме")) + QStringLiteral("  Кредит 2  za 2024-031"));
    EXPECT_EQ(stored("povbroj", "iznos=700"), QStringLiteral("P2 рата"));
}

TEST_F(PayrollTransfer, UnionDuesAreSharedByTheSubAccountsClass)
{
    // Each case shares out the same 1000. In class 0 with proc_neto 1, code 11 first takes 400 and
    // the remaining 600 is split 30, 30 and 40 percent into 180, 180 and 240. With proc_neto 0
    // that split applies to the whole 1000. Class 3 pays 700 and 300 to the codes 15 and 16.
    const struct {
        const char* benstaz;
        double proc_neto;
        std::map<int, qint64> paid;
    } cases[] = {
        {"0", 1, {{111, 400}, {112, 180}, {113, 180}, {114, 240}}},
        {"0", 0, {{112, 300}, {113, 300}, {114, 400}}},
        {"3", 1, {{115, 700}, {116, 300}}},
    };
    employee(1, QStringLiteral("0"), grossOf50000());
    deduction(9, 0, 0, 1, 1, {{1, 1000}});
    boxes(false, false, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.benstaz);
        // byPartner() adds up the whole list, so the orders of the previous case have to be gone
        // before the next transfer, or its sums would be mixed in.
        form->Label5Click();
        subAccountClass(QLatin1String(c.benstaz));
        // The employee gets the same class as the sub-account, so that he belongs to its transfer
        // in every case.
        db().exec(data::Sql("update pl_rab set benstaz=?", {QLatin1String(c.benstaz)}));
        db().exec(data::Sql("update pl_odbitok1 set proc_neto=?", {c.proc_neto}));
        form->Button6Click();
        EXPECT_EQ(byPartner(), c.paid);
        EXPECT_EQ(stored("cel2", "1=1"), QStringLiteral("Sindikalna clanarina"));
    }
}

TEST_F(PayrollTransfer, InterestOrdersOfZeroLeaveWithTheTreasuryFile)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    boxes(false, true, false);
    form->Button6Click();
    // No interest has been entered, so there is one order of 0 for each of the codes 21 to 24,
    // ready to be filled in.
    EXPECT_EQ(amounts(), (QList<qint64>{0, 0, 0, 0}));
    EXPECT_EQ(stored("pr_podsm", "1=1"), QStringLiteral("100000000000021"));
    EXPECT_EQ(stored("valuta2", "1=1"), list("valuta")->asDate().toString(Qt::ISODate));
    db().exec(data::Sql("update clients set cl_trisznak='123' where client=?", {Client}));
    // The sign was changed by SQL, past the open dataset, so it has to be read again before the
    // window can use it for the file.
    clients.Qclients.refresh();
    QTemporaryDir dir;
    form->Edit1->setText(dir.path());
    form->Button8Click();
    // Writing the file clears the list of orders still at 0; here that is all of them.
    EXPECT_TRUE(amounts().isEmpty());
}

TEST_F(PayrollTransfer, FolioReplacesTheFirstCharactersOfEveryPurpose)
{
    addOrder(QStringLiteral("60"), 10);
    money.Qtris_trans2.edit();
    order("cel")->setAsString(QStringLiteral("OLD1 za mart"));
    money.Qtris_trans2.post();
    form->Label22Click();
    // "F-77" has four characters and replaces the first four, "OLD1". The rest of the purpose,
    // with its blank, is kept.
    EXPECT_EQ(stored("cel", "1=1"), QStringLiteral("F-77 za mart"));
}

TEST_F(PayrollTransfer, PayeesAreMadeForEveryCodeOnce)
{
    employee(1, QStringLiteral("0"), grossOf50000());
    // Takes away one contribution payee and one union payee. Of these two, only code 1 gets a row
    // in tris_pridonesi below, so the test covers a partner made with account data and one made
    // without.
    db().exec(QStringLiteral("delete from tris_prid where broj in (1, 12)"));
    db().exec(QStringLiteral("delete from tris_pridonesi"));
    insert("tris_pridonesi", {{"broj", 1}, {"opis", "ПИО"}, {"smet1", "840"}, {"smet2", "011"}, {"rashodno", "401110"},
                              {"prihodno", "721111"}});
    // The municipality goes into the middle of the account: 840, then 05, then 011 gives 84005011.
    db().exec(data::Sql("update clients set opst='05' where client=?", {Client}));
    clients.Qclients.refresh();
    form->Button7Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{});
    EXPECT_TRUE(form->DBGrid4->isVisibleTo(form.get()));
    const int pio = db().scalar(QStringLiteral("select firma from tris_prid where broj=1")).toInt();
    EXPECT_GT(pio, 0);
    ledger::PartnerRegister partners(db(), shell.session());
    const std::optional<ledger::Partner> made = partners.partner(pio);
    ASSERT_TRUE(made);
    QStringList values;
    for (const char* c : {"fir_ime", "fir_smetka1", "raskonto", "prkonto"})
        values << made->value(QLatin1String(c)).toString();
    EXPECT_EQ(values, (QStringList{"ПИО 1", "84005011", "401110", "721111"}));
    const int union12 = db().scalar(QStringLiteral("select firma from tris_prid where broj=12")).toInt();
    const std::optional<ledger::Partner> unionPartner = partners.partner(union12);
    ASSERT_TRUE(unionPartner);
    // Nothing is known about the account of a union, so the new partner carries a text asking for
    // it.
    EXPECT_EQ(unionPartner->value(QStringLiteral("fir_smetka1")).toString(), QStringLiteral("Vnesi smetka"));
    // Further clicks must find the payee made by the first one and not add a second row for the
    // code.
    form->Button7Click();
    form->Button7Click();
    EXPECT_EQ(count("select count(*) from tris_prid where broj=1"), 1);

    // Without a month in the list the window cannot tell which payroll is meant, so it asks for
    // one.
    db().exec(data::Sql("update tris_trans1 set godmes=''"));
    money.Qtris_trans1.refresh();
    form->Button7Click();
    form->Button7Click();
    EXPECT_EQ(ui->dialogs().messages().last(), QStringLiteral("Избери месец за плата "));
}

TEST_F(TreasuryTools, TheEpddTransferNeedsAnActivatedReturn)
{
    // This fixture sets no epddReturn, so there is no current return and the button can do no more
    // than say so.
    form->Button20Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Не постои активиран Е-ПДД !")});
}

// The current e-PDD return as the tax-forms window hands it over: its
// header, its payees and its tax per municipality.
class EpddTransfer : public TreasuryTools {
protected:
    // Builds the return in memory, so the transfer is tested without the tax forms window. The
    // return and its callbacks are in place before the list is made, and the base SetUp() has to
    // run first because it creates the form.
    void SetUp() override
    {
        TreasuryTools::SetUp();
        header.addFieldDef(QStringLiteral("folio"), data::FieldType::String, 20);
        header.addFieldDef(QStringLiteral("povikuva"), data::FieldType::String, 30);
        header.addFieldDef(QStringLiteral("zabeleska"), data::FieldType::String, 100);
        header.createTable();
        lines.addFieldDef(QStringLiteral("firma"), data::FieldType::Integer);
        for (const char* f : {"ime", "prezime", "transakciona", "embg"})
            lines.addFieldDef(QLatin1String(f), data::FieldType::String, 25);
        for (const char* f : {"neto", "ddv"})
            lines.addFieldDef(QLatin1String(f), data::FieldType::Currency);
        lines.createTable();
        tax.addFieldDef(QStringLiteral("opstina"), data::FieldType::Integer);
        tax.addFieldDef(QStringLiteral("pdd"), data::FieldType::Currency);
        tax.createTable();
        header.append();
        data::F(header, "folio")->setAsString(QStringLiteral("F-9"));
        data::F(header, "povikuva")->setAsString(QStringLiteral("Регрес 24"));
        data::F(header, "zabeleska")->setAsString(QStringLiteral("Регрес"));
        header.post();
        // The names of the municipalities end up in the payee's name, as in "Opstina 5 Битола".
        db().exec(QStringLiteral("replace into opstini (opstina_kod, ime_opstina) values (5, 'Битола'), (7, 'Охрид')"));
        test::Scenario(db(), shell.session()).partner(50, QStringLiteral("Благој Петров"), {{"raskonto", "401500"}, {"prkonto", "721500"}});
        // Three kinds of payee: one linked to partner 50, whose accounts go into the order; one
        // without a partner, whose 4500 net and 500 ddv become a single order of 5000; and one
        // with no net amount, for whom no order is made.
        line(50, QStringLiteral("Благој"), QStringLiteral("Петров"), 9000, 0);
        line(0, QStringLiteral("Ана"), QStringLiteral("Трајкова"), 4500, 500);
        line(0, QStringLiteral("Нула"), QStringLiteral("Нето"), 0, 0);
        for (const auto& [opstina, pdd] : {std::pair{5, 1000}, {7, 500}}) {
            tax.append();
            data::F(tax, "opstina")->setAsInteger(opstina);
            data::F(tax, "pdd")->setAsCurrency(Currency::fromUnits(pdd));
            tax.post();
        }
        // The view holds pointers to the fixture's own tables. They outlive the window, since
        // TearDown() destroys it before the fixture's members go.
        form->epddReturn = [this] { return money::EpddReturnView{&header, &lines, &tax}; };
        form->showTaxForms = [this] { ++taxFormsShown; };
        form->Button4Click();   // a new list
    }
    // Account and personal number end in the net amount, so an order can be traced to its payee:
    // 4500 gives the account 2100000000004500.
    void line(int firma, const QString& ime, const QString& prezime, qint64 neto, qint64 ddv)
    {
        lines.append();
        data::F(lines, "firma")->setAsInteger(firma);
        data::F(lines, "ime")->setAsString(ime);
        data::F(lines, "prezime")->setAsString(prezime);
        data::F(lines, "transakciona")->setAsString(QStringLiteral("210000000000%1").arg(neto));
        data::F(lines, "embg")->setAsString(QStringLiteral("0101990450%1").arg(neto));
        data::F(lines, "neto")->setAsCurrency(Currency::fromUnits(neto));
        data::F(lines, "ddv")->setAsCurrency(Currency::fromUnits(ddv));
        lines.post();
    }
    data::MemTable header, lines, tax;
    int taxFormsShown = 0;
};

TEST_F(EpddTransfer, PayeesAndTheTaxPerMunicipalityBecomeOrders)
{
    form->Button20Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{});
    // Net and VAT per payee with a net amount, then each municipality's tax.
    EXPECT_EQ(amounts(), (QList<qint64>{9000, 5000, 1000, 500}));
    // The amount serves as the key of an order, which works because the four amounts differ.
    struct Case {
        const char* where;
        const char* column;
        QString value;
    };
    // The order of 9000 takes its accounts from partner 50. The order of 5000 has no partner, so
    // konto stays empty and name, account and number come from the return itself. The tax goes out
    // on form 70 to accounts that differ just in the digit of the municipality, 5 or 7.
    const Case cases[] = {
        {"iznos=9000", "obrazec", "60"},
        {"iznos=9000", "nacin", "2"},
        {"iznos=9000", "konto", "401500"},   // the partner's expense account
        {"iznos=9000", "pr_konto", "721500"},
        {"iznos=9000", "cel", QStringLiteral("F-9 ") + core::en_mb(QStringLiteral("Благој Петров"))},
        {"iznos=9000", "povbroj", core::en_mb(QStringLiteral("Регрес 24"))},
        {"iznos=9000", "cel2", QStringLiteral("Zbiren nalog za ") + core::en_mb(QStringLiteral("Регрес"))},
        {"iznos=5000", "konto", ""},
        {"iznos=5000", "pr_naziv", "Ана Трајкова"},
        {"iznos=5000", "pr_smet", "2100000000004500"},
        {"iznos=5000", "edb", "01019904504500"},
        {"iznos=5000", "valuta2", "2024-03-15"},
        {"iznos=1000", "obrazec", "70"},
        {"iznos=1000", "pr_naziv", "Opstina 5 Битола"},
        {"iznos=1000", "pr_podsm", "840501403"},
        {"iznos=1000", "pr_konto", "711115"},
        {"iznos=1000", "cel", "F-9"},
        {"iznos=500", "pr_podsm", "840701403"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + c.column);
        EXPECT_EQ(stored(c.column, c.where), c.value);
    }
    // 9000 + 5000 + 1000 + 500.
    EXPECT_EQ(list("vkupno")->asCurrency(), Currency::fromUnits(15500));
}

TEST_F(EpddTransfer, AReturnWithoutFolioShowsTheTaxFormsAndAddsNothing)
{
    // Everything except the folio is left in place, so the missing folio alone has to stop the
    // transfer before the first order.
    header.edit();
    data::F(header, "folio")->setAsString(QString());
    header.post();
    form->Button20Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Нема фолио број")});
    EXPECT_EQ(taxFormsShown, 1);
    EXPECT_TRUE(amounts().isEmpty());
}

// ---------------------------------------------------------------- copy and split

TEST_F(TreasuryTools, SplitKeepsThePercentAndMovesTheRest)
{
    // The split needs a second sub-account to move to. After it is made the first one is chosen
    // again, as the source.
    ensurePayer(QStringLiteral("789012345678902"));
    money.Qtris_podsm.first();
    // The kept part is cut down to whole units and the moved part is the remainder, so nothing is
    // lost: 33.3333 percent of 999 is 332.99, so 332 stays and 999 - 332 = 667 moves. At 100
    // nothing is moved, while at 0 the old orders stay behind with amount 0. Comma and point are
    // both accepted.
    const struct {
        const char* percent;
        bool newCycle;
        QList<qint64> kept, moved;
    } cases[] = {
        {"100.0000", true, {1000, 999}, {}},
        {"0", true, {0, 0}, {1000, 999}},
        {"33,3333", true, {333, 332}, {667, 667}},
        {"33.3333", false, {333, 332, 667, 667}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // Starts each case from the first sub-account, whichever row the previous split left
        // current.
        money.Qtris_podsm.first();
        form->Button4Click();
        const QString source = list("vrska")->asString();
        addOrder(QStringLiteral("60"), 1000);
        addOrder(QStringLiteral("60"), 999);
        form->Edit4->setText(QLatin1String(c.percent));
        form->CheckBox3->setChecked(c.newCycle);
        form->Button23Click();
        // With a new cycle the list made by the split becomes the current one, even when it
        // receives no orders. amounts() then reads the moved part, and the source has to be read
        // by its remembered key.
        EXPECT_EQ(list("vrska")->asString() != source, c.newCycle);
        if (c.newCycle) {
            // All moved orders must belong to the second sub-account, which the count of 0 below
            // confirms.
            EXPECT_EQ(amounts(), c.moved);
            EXPECT_EQ(count(QStringLiteral("select count(*) from tris_trans2 where vrska='%1' and podsmetka<>'789012345678902'")
                                .arg(list("vrska")->asString())),
                      0);
        }
        QList<qint64> kept;
        data::ResultSet rs =
            db().query(data::Sql("select iznos from tris_trans2 where vrska=? order by idtris_trans2", {source}));
        while (rs.next())
            kept << rs.amount(0).roundToUnits();
        EXPECT_EQ(kept, c.kept);
    }
    EXPECT_TRUE(ui->dialogs().messages().isEmpty());
}

TEST_F(TreasuryTools, ASplitOfABadPercentChangesNothing)
{
    form->Button4Click();
    addOrder(QStringLiteral("60"), 1000);
    // Saves before counting, so that the number of lists can be compared after the refused splits.
    money.Tris_snimi();
    const int lists = count("select count(*) from tris_trans1");
    // A text that is no number, one above 100 and one below 0. The message repeats the entry as
    // typed.
    for (const char* percent : {"abc", "120", "-1"}) {
        form->Edit4->setText(QLatin1String(percent));
        form->Button23Click();
        EXPECT_TRUE(ui->dialogs().messages().last().startsWith(QStringLiteral("Остануват %: \"%1\"").arg(QLatin1String(percent))));
    }
    // Now the percent is good and the second sub-account is wrong, so the message can come from
    // that field alone.
    form->Edit4->setText(QStringLiteral("50"));
    form->Edit5->setText(QStringLiteral("7"));
    form->Button23Click();
    EXPECT_TRUE(ui->dialogs().messages().last().startsWith(QStringLiteral("Втора подсметка")));
    EXPECT_EQ(amounts(), QList<qint64>{1000});
    EXPECT_EQ(count("select count(*) from tris_trans1"), lists);
}

TEST_F(TreasuryTools, CopyTakesThePositiveOrdersWithTheirSubAccounts)
{
    form->Button4Click();
    // The 0 and the -3 are there to be left out; the copy keeps 500 and 700 in their order.
    for (qint64 iznos : {500, 0, -3, 700})
        addOrder(QStringLiteral("62"), iznos);
    money.Qtris_trans2.first();
    money.Qtris_trans2.edit();
    // Gives the first order a sub-account and a partner of its own. The copy has to keep the
    // sub-account but put the partner back to 0.
    order("podsmetka")->setAsString(QStringLiteral("OWN-SUB"));
    order("firma")->setAsInteger(5);
    money.Qtris_trans2.post();
    // Remembers the number of the source list, because the next click on Button4 makes a new list
    // the current one.
    const int first = list("broj")->asInteger();
    money.Tris_snimi();
    form->Button4Click();
    form->Edit2->setText(QString::number(Client));
    form->Edit3->setText(QString::number(first));
    form->Button19Click();
    EXPECT_EQ(amounts(), (QList<qint64>{500, 700}));
    // The source holds an order of 500 too, and stored() searches all lists; broj>1 excludes the
    // source list.
    EXPECT_EQ(stored("podsmetka", "iznos=500 and broj>1"), QStringLiteral("OWN-SUB"));
    EXPECT_EQ(stored("firma", "iznos=500 and broj>1"), QStringLiteral("0"));

    const struct {
        const char* client;
        const char* broj;
        QString message;
    } refused[] = {
        {"7x", "1", QStringLiteral("Клиент и Плаќање # мора да бидат цели броеви. Ништо не е дополнето.")},
        {"8", "1", QStringLiteral("Плаќање 1 на клиентот 8 не постои. Ништо не е дополнето.")},
        {"7", "99", QStringLiteral("Плаќање 99 на клиентот 7 не постои. Ништо не е дополнето.")},
    };
    for (const auto& r : refused) {
        form->Edit2->setText(QLatin1String(r.client));
        form->Edit3->setText(QLatin1String(r.broj));
        form->Button19Click();
        EXPECT_EQ(ui->dialogs().messages().last(), r.message);
    }
    EXPECT_EQ(amounts().size(), 2);
}

TEST_F(TreasuryTools, TheShortOrderSheetGroupsCollectivePayOrders)
{
    form->Button4Click();
    // Adds an order and then fills in its texts. All lines share account and expense account, so
    // the grouping can depend just on form and text.
    const auto line = [&](const char* obrazec, qint64 iznos, const char* cel2, const char* cel) {
        addOrder(QLatin1String(obrazec), iznos);
        money.Qtris_trans2.edit();
        order("cel2")->setAsString(QLatin1String(cel2));
        order("cel")->setAsString(QLatin1String(cel));
        order("konto")->setAsString(QStringLiteral("401130"));
        order("pr_smet")->setAsString(QStringLiteral("210000000000001"));
        money.Qtris_trans2.post();
    };
    line("62", 100, "Zbiren nalog za plata", "a");
    line("60", 40, "x", "Po f-ra 1");
    line("62", 200, "Zbiren nalog za plata", "b");
    line("62", 0, "Zbiren nalog za plata", "c");
    line("62", 50, "Zbiren nalog za kredit", "d");
    QTemporaryDir dir;
    // Has to come before the loop, since the sheet fills Qtris_spec. The loop starts at the row
    // where the query stands and does not go back to the first.
    const report::PreparedReport shortSpec = form->orderSheet(false);
    QStringList rows;
    for (data::Query& q = money.Qtris_spec; !q.eof(); q.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.fieldByName(QStringLiteral("obrazec"))->asString(), q.fieldByName(QStringLiteral("cel"))->asString())
                    .arg(q.fieldByName(QStringLiteral("nn"))->asInteger())
                    .arg(q.fieldByName(QStringLiteral("iznos"))->asCurrency().roundToUnits());
    // The two pay orders of 100 and 200 become one row with count 2; the order of 0 is neither
    // shown nor counted. The credit has another text and stays separate. An order on form 60 is
    // listed by its own cel, and its cel2 "x" does not appear.
    EXPECT_EQ(rows, (QStringList{"62|Zbiren nalog za plata|2|300", "62|Zbiren nalog za kredit|1|50", "60|Po f-ra 1|1|40"}));
    for (const auto& [name, pages] : {std::pair{"short.pdf", shortSpec}, {"extended.pdf", form->orderSheet(true)}}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(report::exportPdf(pages, path)) << name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Checks the signature at the start of the file, not the content of the pages.
        EXPECT_TRUE(f.read(5).startsWith("%PDF")) << name;
    }
}

} // namespace
