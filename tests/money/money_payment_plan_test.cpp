// The payment plan window headless: the suppliers' obligations from the
// journal, invoices into lines, payments to employees and the payee search.

#include "payment_lists_fixture.h"

#include "data/sql.h"
#include "money/f_plakjanje.h"
#include "support/ui_harness.h"

using namespace kovra;
using core::Currency;

namespace {

// Fixture for the plan window over seeded data: two linked accounts, three partners with bank
// accounts, and an empty journal that a test fills through journal(). The window gets its data
// modules from outside, so a test can check the same line in the grid, in the dataset and in the
// table.
class PaymentPlan : public test::PaymentListsTest {
protected:
    void SetUp() override
    {
        PaymentListsTest::SetUp();
        test::Scenario(db(), shell.session())
            .chart(QStringLiteral("1"), {{QStringLiteral("1200"), QStringLiteral("Купувачи")},
                                         {QStringLiteral("2200"), QStringLiteral("Добавувачи")}})
            .accountPair("1200", "2200", {{"den", 1}, {"dev", 1}})
            .partner(5, QStringLiteral("Алфа ДОО"), {{"fir_smetka1", "300000000000005"}, {"fir_dep1", "DEP5"}})
            .partner(7, QStringLiteral("Бета ДООЕЛ"), {{"fir_smetka1", "300000000000007"}})
            .partner(9, QStringLiteral("Гама АД"), {{"fir_smetka1", "300000000000009"}});
        // The UI scope comes before the window and starts recording at once, so messages from
        // building the window are captured too.
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_plakjanje>(shell, clients, ledger, openitems, payroll, money);
        // A fixed date keeps the window's results independent of the day the tests run. The
        // invoices written by journal() fall due from 1 March 2024 on, around this date.
        form->today = [] { return QDate(2024, 3, 15); };
    }
    void TearDown() override
    {
        // Reverse of SetUp: the window goes while the UI scope and the base's data modules still
        // exist.
        form.reset();
        ui.reset();
        PaymentListsTest::TearDown();
    }

    // A supplier's invoice (credit on 2200) or payment (debit), in denars.
    void journal(int firma, const char* opis, double pobaruva, double dolguva = 0, const char* svaluta = "MKD")
    {
        auto amount = [](double v) { return QVariant::fromValue(Currency::fromDouble(v)); };
        // The amounts go in as denars whatever svaluta says; it only marks the line's currency.
        // The due date comes from m_lines, so the first call gives 1 March, the second 2 March and
        // so on, and the order of the calls decides the order of the invoices in the grid.
        db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,nalog,konto,firma,cfirma,data,valuta,opis,"
                            "dolguva,pobaruva,svaluta) values (?,?,?,?,'10-0001','2200',?,?,?,?,?,?,?,?)",
                            {Knig, Client, Godina, "1001#7#2024", firma, shell.session().cfirma(firma),
                             QDate(2024, 2, 1), QDate(2024, 3, 1).addDays(m_lines++), QLatin1String(opis), amount(dolguva),
                             amount(pobaruva), QLatin1String(svaluta)}));
    }
    // Button3 is pressed only if opening the window leaves Qtris_trans1 empty, so a list that is
    // already there stays in use. Call it after the journal lines are written, as the tests that
    // use both do.
    void open()
    {
        form->otvori();
        if (!money.Qtris_trans1.isEmpty())
            return;
        form->Button3Click();
    }
    QStringList obligations() { return test::gridRows(form->DBGrid3); }
    // Reads a field of the current payment line, so the result depends on where the last command
    // left the dataset.
    QString line(const char* f) { return order(f)->asString(); }

    int m_lines = 0;   // each line falls due a day later: the invoices keep their order
    // Handed to the window by SetUp, so it stands before form here: members are destroyed in
    // reverse order and the window goes first.
    ledger::Dm1OpenItems openitems{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_plakjanje> form;
};

TEST_F(PaymentPlan, ObligationsListEachSupplierOnceAndLeaveOutTheSettled)
{
    journal(5, "12", 1000.50);
    journal(7, "30", 800);
    journal(7, "Извод", 0, 800);      // nets to 0: not listed
    journal(9, "40", 600, 0, "EUR");   // a currency invoice, in denars
    journal(9, "41", 400, 0, "EUR");
    open();
    // A row is the sum for one supplier: 600 + 400 gives 1.000,00 for partner 9, and 800 - 800
    // removes partner 7 altogether. The 1000.50 keeps its decimals here, because rounding comes
    // only when a payment line is made.
    EXPECT_EQ(obligations(), (QStringList{"5|Алфа ДОО||1.000,50", "9|Гама АД||1.000,00"}));
}

TEST_F(PaymentPlan, SelectedInvoicesMakeOneLineOfTheirRoundedSum)
{
    journal(5, "12", 1000.50);
    journal(5, "15", 2000.25);
    journal(5, "20", 499.75);
    open();
    form->postavi_zafirma(5);
    ASSERT_EQ(form->DBGrid5->model()->rowCount(), 3);
    form->DBGrid5->selectAllRows();
    // The click handler totals the selected rows into Label7, still unrounded: 1000.50 + 2000.25 +
    // 499.75 = 3500.50.
    form->DBGrid5CellClick();
    EXPECT_EQ(form->Label7->text(), QStringLiteral("3.500,50"));
    EXPECT_EQ(form->Label11->text(), QStringLiteral("300000000000005"));
    form->Label7Click();
    EXPECT_EQ(line("cel"), QStringLiteral("Po f-ri  12 15 20"));
    // An exact half goes to the even whole number: 3500.50 becomes 3500 here and 1000.50 becomes
    // 1000 below, while 1235.50 becomes 1236 in the double-click test. Plain rounding up would
    // break the first two.
    EXPECT_EQ(order("iznos")->asCurrency(), Currency::fromUnits(3500));
    EXPECT_EQ(line("pr_smet"), QStringLiteral("300000000000005"));
    EXPECT_EQ(line("obrazec"), QStringLiteral("01"));
    EXPECT_EQ(line("konto"), QStringLiteral("200"));
    EXPECT_EQ(line("cel2"), QStringLiteral("0"));
    // The partner's own line is overwritten, not doubled.
    form->DBGrid5->clearSelection();
    // Row 0 is invoice 12, the first one due. The second Label7Click must find the line already
    // made for partner 5 and replace both its purpose and its amount.
    test::clickCell(form->DBGrid5, 0, 0);
    form->Label7Click();
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 1);
    // This path writes the plural wording with two blanks even for a single invoice; the singular
    // "Po f-ra" belongs to the double click.
    EXPECT_EQ(line("cel"), QStringLiteral("Po f-ri  12"));
    EXPECT_EQ(order("iznos")->asCurrency(), Currency::fromUnits(1000));
}

TEST_F(PaymentPlan, OneInvoiceByDoubleClickIsSavedAtOnce)
{
    journal(5, "77", 1235.50);
    open();
    form->postavi_zafirma(5);
    // No row is selected first: the double click works from the grid's current row, which is the
    // only invoice.
    form->DBGrid5DblClick();
    EXPECT_EQ(line("cel"), QStringLiteral("Po f-ra 77"));
    EXPECT_EQ(order("iznos")->asCurrency(), Currency::fromUnits(1236));
    // These two read the tables and not the datasets, so they fail if the line or the list's total
    // is merely pending in memory.
    EXPECT_EQ(count("select iznos from tris_trans2"), 1236);
    EXPECT_EQ(count("select vkupno from tris_trans1"), 1236);
}

// Adds two employees with a payroll for March 2024 and opens the window, but leaves the payroll
// datasets closed. A test that needs them calls openPayroll() itself.
class PayAdvance : public PaymentPlan {
protected:
    void SetUp() override
    {
        PaymentPlan::SetUp();
        // The amounts due end in .40 and .60 so that rounding shows in both directions: 25000.40
        // is paid as 25000 and 18000.60 as 18001. They also differ from the total pay of 30000, so
        // paying the wrong column would show.
        for (const auto& [sifra, account, zaisplata] :
             {std::tuple{1, "210000000000001", 25000.40}, {2, "210000000000002", 18000.60}}) {
            db().exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, transakciona) values"
                      " (?,?,'1001#7',?,?,'Име','Презиме',?)",
                      {Knig, Client, sifra, QStringLiteral("1001#7#%1").arg(sifra), QLatin1String(account)});
            // The text keys are written out by hand beside the bound Knig, Client and Godina, so a
            // change of those constants has to be carried over here. The same vrska stands in
            // plata1 and plata2 and ties the employees' rows to the month.
            db().exec("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, plata_vkup, zaisplata)"
                      " values (?,?,?,'1001#7#2024#2024-03','2024-03',?,?,30000,?)",
                      {Knig, Client, Godina, sifra, QStringLiteral("1001#7#%1").arg(sifra),
                       QVariant::fromValue(Currency::fromDouble(zaisplata))});
        }
        db().exec("insert into plata1 (knig, client, godina, kcg, kn_cli, mes, godmes, vrska) values"
                  " (?,?,?,'1001#7#2024','1001#7','03','2024-03','1001#7#2024#2024-03')",
                  {Knig, Client, Godina});
        db().exec(QStringLiteral("insert into pl_mpar (godina, mes, godmes) values (2024, '03', '2024-03')"));
        open();
    }
    // Brings payroll to the state Button4 asks for: the year's row current and the months open.
    // Without it the button shows a message and adds nothing.
    void openPayroll()
    {
        payroll.Qpl_god.open();
        payroll.Qpl_god.locate(QStringLiteral("godina"), Godina);
        payroll.Qplata1.open();
    }
};

TEST_F(PayAdvance, WithoutAnOpenPayrollNothingIsAdded)
{
    form->Button4Click();
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Прво влези во Плата и избери месец")});
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 0);
}

TEST_F(PayAdvance, TheBoxTickedPaysWhatEachEmployeeIsDue)
{
    openPayroll();
    form->CheckBox1->setChecked(true);
    form->Button4Click();
    // The first column is the search text, empty for lines made this way. The lines follow the
    // employees' numbers and carry the rounded amount due.
    EXPECT_EQ(test::gridRows(form->DBGrid2),
              (QStringList{"|Име Презиме|210000000000001|25.000|Avans od plata|Avans od 2024-03|2|01|171",
                           "|Име Презиме|210000000000002|18.001|Avans od plata|Avans od 2024-03|2|01|171"}));
}

TEST_F(PayAdvance, TheAmountBoxPaysEveryoneTheSameOrNothing)
{
    openPayroll();
    struct Case {
        const char* box;
        int lines;
        int messages;
    };
    // The cases share one list and the counts are totals, so the case that adds lines has to be
    // last. A zero adds nothing silently, "12a" is no number and gives one message, and 5000 gives
    // a line to both employees, 10000 in all.
    for (const Case& c : {Case{"0", 0, 0}, Case{"12a", 0, 1}, Case{"5000", 2, 0}}) {
        SCOPED_TRACE(c.box);
        // Clears what the previous case showed, so that the message count belongs to this box
        // value alone.
        ui->dialogs().clearShown();
        form->Edit1->setText(QLatin1String(c.box));
        form->Button4Click();
        EXPECT_EQ(money.Qtris_trans2.recordCount(), c.lines);
        EXPECT_EQ(ui->dialogs().messages().size(), c.messages);
    }
    EXPECT_EQ(list("vkupno")->asCurrency(), Currency::fromUnits(10000));
}

TEST_F(PayAdvance, TheHolidayAllowancePaysTheReturnsPositiveLines)
{
    // isVisibleTo tells whether the button would show along with its window, so the check holds
    // even if the window is not on screen.
    EXPECT_FALSE(form->Button5->isVisibleTo(form.get()));
    // The last value of an item is the employee number. Number 2 brings the bank account from
    // pl_rab; 99 is not there, so the line keeps the given name with an empty account. The item
    // with no amount gives no line.
    form->prevzemiRegres({{Currency::fromUnits(5000), QStringLiteral("Име Презиме"), 2},
                          {Currency(), QStringLiteral("Без износ"), 1},
                          {Currency::fromUnits(3000), QStringLiteral("Непознат"), 99}});
    EXPECT_EQ(test::gridRows(form->DBGrid2),
              (QStringList{"|Име Презиме|210000000000002|5.000|REGRES ZA GODISEN ODMOR|REGRES 2024|2|01|171",
                           "|Непознат||3.000|REGRES ZA GODISEN ODMOR|REGRES 2024|2|01|171"}));
}

TEST_F(PaymentPlan, ThePayeeSearchFindsEveryWordAndNothingElse)
{
    test::Scenario(db(), shell.session())
        .partner(11, QStringLiteral("AB CD Трговија"), {{"fir_smetka1", "300000000000011"}})
        .partner(12, QStringLiteral("AB Трговија"), {{"fir_smetka1", "300000000000012"}})
        .partner(13, QStringLiteral("O'REILLY"), {{"fir_smetka1", "300000000000013"}});
    // The words stand in zbirno in the opposite order and not in the name, so a hit shows that
    // zbirno is searched and that word order does not matter.
    db().exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, zbirno, transakciona, aktiven)"
              " values (?,?,'1001#7',4,'1001#7#4','Ана','Абцд','CD ANA AB','210000000000004',1)",
              {Knig, Client});
    db().exec(QStringLiteral("update firmi set zbirno=upper(fir_ime) where firma in (11,12,13)"));
    ASSERT_TRUE(money.najfirrab(QStringLiteral("AB CD")));
    // Partner 11 and employee 4 have both words. Partner 12 has AB but not CD and must stay out.
    EXPECT_EQ(test::gridRows(form->DBGrid6).size(), 2);
    EXPECT_EQ(money.Qnajfirrab.fieldByName(QStringLiteral("firma"))->asInteger(), 11);
    money.Qnajfirrab.last();
    EXPECT_EQ(money.Qnajfirrab.fieldByName(QStringLiteral("rab"))->asInteger(), 4);
    // Quotes are characters to look for and must not disturb the query: the single one finds
    // O'REILLY, the double one finds nothing and returns false.
    ASSERT_TRUE(money.najfirrab(QStringLiteral("O'R")));
    EXPECT_EQ(money.Qnajfirrab.recordCount(), 1);
    EXPECT_FALSE(money.najfirrab(QStringLiteral("O\"R")));
}

TEST_F(PaymentPlan, APickedEmployeeFillsTheLine)
{
    db().exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, zbirno, transakciona, aktiven)"
              " values (?,?,'1001#7',4,'1001#7#4','Ана','Петрова','ANA PETROVA','210000000000004',1)",
              {Knig, Client});
    open();
    money.Qtris_trans2.append();
    // Typed in lower-case Cyrillic, while the employee's zbirno holds Latin capitals; the search
    // has to bridge both differences.
    order("baraj")->setAsString(QStringLiteral("ана"));
    money.Qtris_trans2.post();
    // isVisible is true only for a widget whose window is shown, so the checks on DBGrid6 below
    // need the window on screen.
    test::showActive(form.get());
    form->DBGrid2->setSelectedColumn(0);
    // Leaving the search column starts the search and brings up the list of hits. Clicking a hit
    // then fills in payee and account, empties the search text and hides the list again.
    form->DBGrid2ColExit();
    ASSERT_TRUE(form->DBGrid6->isVisible());
    form->DBGrid6CellClick();
    EXPECT_EQ(line("baraj"), QString());
    EXPECT_EQ(line("pr_naziv"), QStringLiteral("Ана Петрова"));
    EXPECT_EQ(line("pr_smet"), QStringLiteral("210000000000004"));
    EXPECT_FALSE(form->DBGrid6->isVisible());
}

} // namespace
