// The treasury window headless: order forms by the client's system, new
// lists, the recipient search and the transfer file.

#include "payment_lists_fixture.h"

#include "core/codepage.h"
#include "core/text.h"
#include "data/sql.h"
#include "money/f_tris.h"
#include "support/ui_harness.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;
using core::Currency;

namespace {

// Runs the treasury window over the payment lists fixture, with its dialogs and desktop recorded
// instead of shown. Tests call the button handlers directly and read the outcome back through
// order(), list(), the grids or SQL. The client row decides which order forms the window offers,
// so a test that changes it calls otvori() again before looking at the buttons.
class TreasuryWindow : public test::PaymentListsTest {
protected:
    void SetUp() override
    {
        PaymentListsTest::SetUp();
        // The two accounts differ on purpose: the recipient search must put the first into pr_smet
        // and the second into pr_podsm.
        test::Scenario(db(), shell.session())
            .partner(5, QStringLiteral("Добавувач"),
                     {{"fir_smetka1", "300000000000005"}, {"fir_smetka2", "300000000000055"}, {"fir_edb", "4030000000005"}});
        ui = std::make_unique<test::UiScope>();
        ui->dialogs().recordMessages();
        form = std::make_unique<money::Tf_tris>(shell, clients, ledger, openitems, money);
        // A fixed day makes derived values predictable: the value date becomes 6 March 2014 and
        // the transfer file's name carries 050314.
        form->today = [] { return QDate(2014, 3, 5); };
        // Edit1 holds the folder the transfer file is written to, so the output stays in this
        // test's own directory.
        form->Edit1->setText(dir.path());
        ensurePayer(QStringLiteral("789012345678901"));
        form->otvori();
    }
    void TearDown() override
    {
        // The form refers to the base fixture's datasets and lives inside the UI scope, so it goes
        // first, then the scope, then the base.
        form.reset();
        ui.reset();
        PaymentListsTest::TearDown();
    }
    void setClient(const char* column, const QString& value)
    {
        // A column name can't be a bound parameter, so it is spliced into the text; the value and
        // the client are bound. The update bypasses the dataset, hence the refresh.
        db().exec(data::Sql(QStringLiteral("update clients set %1=? where client=?").arg(QLatin1String(column)),
                            {value, Client}));
        clients.Qclients.refresh();
    }
    void setAmount(qint64 iznos)
    {
        money.Qtris_trans2.edit();
        order("iznos")->setAsCurrency(Currency::fromUnits(iznos));
        money.Qtris_trans2.post();
    }
    QString payerSmetka() { return money.Qtris_podsm.fieldByName(QStringLiteral("smetka"))->asString(); }

    QTemporaryDir dir;
    ledger::Dm1OpenItems openitems{test::db()};
    std::unique_ptr<test::UiScope> ui;
    std::unique_ptr<money::Tf_tris> form;
};

TEST_F(TreasuryWindow, TheClientsSystemDecidesTheFormsAndTheirPresets)
{
    EXPECT_TRUE(form->Button1->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Button12->isVisibleTo(form.get()));
    setClient("cl_tristrz", QStringLiteral("FZM"));
    setClient("cl_edb", QStringLiteral("4030999999999"));
    form->otvori();
    EXPECT_FALSE(form->Button1->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Button12->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Button18->isVisibleTo(form.get()));
    // A list has to exist before orders are added to it.
    form->Button4Click();
    form->Button2Click();
    EXPECT_EQ(order("obrazec")->asString(), QStringLiteral("92"));
    EXPECT_EQ(order("pr_naziv")->asString(), QStringLiteral("Budzet na FZOM - Trezorska smetka"));
    form->Button3Click();
    EXPECT_EQ(order("obrazec")->asString(), QStringLiteral("76"));
    // Form 76 mixes three sources: a fixed budget account, the client's own tax number set above,
    // and the payer account from SetUp.
    EXPECT_EQ(order("pr_smet")->asString(), money::TreasuryBudgetAccount);
    EXPECT_EQ(order("edb")->asString(), QStringLiteral("4030999999999"));
    EXPECT_EQ(order("podsmetka")->asString(), QStringLiteral("789012345678901"));
}

TEST_F(TreasuryWindow, OnlyTheCashOrderLeavesAnEmptyPayerAccount)
{
    // The authorised person's rabmesto '3' leads to the worker with sifra 3 below. The cash order
    // takes that worker's mbroj as edb and the name as recipient.
    db().exec("insert into ovlasteni (knig, client, ovl, imeiprezime, rabmesto) values (?,?,1,'Благајник','3')",
              {Knig, Client});
    db().exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, mbroj, ime, prezime) values"
              " (?,?,'1001#7',3,'1001#7#3','0101990450001','Ivan','Ivanov')",
              {Knig, Client});
    setClient("cl_tristrz", QStringLiteral("FZM"));
    form->otvori();
    form->Button4Click();   // "Нов" fills the payer account too
    // Blanked behind the dataset's back, so the refresh is needed before a button handler reads
    // the row.
    db().exec(QStringLiteral("update tris_podsm set smetka=''"));
    money.Qtris_podsm.refresh();
    form->Button16Click();
    // Button16 makes form 94 and keeps the blank account; Button13 afterwards finds the same blank
    // and fills in the FZM account.
    EXPECT_EQ(payerSmetka(), QString());
    EXPECT_EQ(order("obrazec")->asString(), QStringLiteral("94"));
    EXPECT_EQ(order("pr_podsm")->asString(), QStringLiteral("660000000079812"));
    EXPECT_EQ(order("edb")->asString(), QStringLiteral("0101990450001"));
    EXPECT_EQ(order("pr_naziv")->asString(), core::en_mb(QStringLiteral("Ivan Ivanov")));
    form->Button13Click();
    EXPECT_EQ(payerSmetka(), money::TreasuryFzmAccount);
}

TEST_F(TreasuryWindow, ANewListTakesThePayMonthAndTheDaysCycle)
{
    // The active payroll month is 2023-12 while the window's day is in 2014, so the list's godmes
    // can only come from this row.
    db().exec("insert into plata1 (knig, client, godina, kcg, kn_cli, godmes, kroz, vrska, aktiven) values"
              " (?,?,2023,'1001#7#2023','1001#7','2023-12','','1001#7#2023#2023-12',1)",
              {Knig, Client});
    // Two lists on the same day: the second gets number 2 and cycle 2.
    form->Button4Click();
    form->Button4Click();
    EXPECT_EQ(list("broj")->asInteger(), 2);
    EXPECT_EQ(list("cikl")->asInteger(), 2);
    EXPECT_EQ(list("godmes")->asString(), QStringLiteral("2023-12"));
    EXPECT_EQ(list("valuta")->asDate(), QDate(2014, 3, 6));
    form->Button5Click();
    EXPECT_EQ(test::gridRows(form->DBGrid5), QStringList{"2023-12||"});
}

TEST_F(TreasuryWindow, ThePartnerNumberFillsTheRecipientButNotThePartner)
{
    form->Button4Click();
    form->Button1Click();
    money.Qtris_trans2.edit();
    order("baraj")->setAsString(QStringLiteral("5"));
    money.Qtris_trans2.post();
    // The exit handler works on the selected column, so the selection must be set before the call.
    form->DBGrid2->setSelectedColumn(form->DBGrid2->columnOf(QStringLiteral("baraj")));
    form->DBGrid2ColExit();
    EXPECT_EQ(order("pr_naziv")->asString(), QStringLiteral("Добавувач"));
    EXPECT_EQ(order("pr_smet")->asString(), QStringLiteral("300000000000005"));
    EXPECT_EQ(order("pr_podsm")->asString(), QStringLiteral("300000000000055"));
    // The number was only a search key: firma stays 0 and baraj is emptied once the recipient is
    // filled.
    EXPECT_EQ(order("firma")->asInteger(), 0);
    EXPECT_EQ(order("baraj")->asString(), QString());
}

TEST_F(TreasuryWindow, TheFileLeavesOutOrdersOfZeroAndRemovesThem)
{
    // This mark becomes the extension of the file name.
    setClient("cl_trisznak", QStringLiteral("123"));
    for (int i = 0; i < 9; ++i)
        form->Button4Click();   // the tenth list of the day: cycle A
    form->Button4Click();
    ASSERT_EQ(list("cikl")->asInteger(), 10);
    for (qint64 iznos : {1500, 0, 250}) {
        form->Button1Click();
        setAmount(iznos);
    }
    form->Button8Click();
    // 050314 is the day and A stands for cycle 10, the first that doesn't fit one digit.
    const QString path = dir.filePath(QStringLiteral("N050314A.123"));
    EXPECT_EQ(ui->dialogs().messages(), QStringList{QStringLiteral("Успешно креиран фајл ") + QDir::toNativeSeparators(path)});
    EXPECT_EQ(ui->desktop().shown, QStringList{path});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = core::fromCodepage(f.readAll(), core::Codepage::Cp1251).split(QStringLiteral("\r\n"));
    // Three CRLF separators give four pieces: the header, two orders and whatever follows the last
    // separator.
    ASSERT_EQ(lines.size(), 4);
    // The header counts two orders and totals 1500 + 250 = 1750; the zero order is in neither
    // figure.
    EXPECT_EQ(lines[0].mid(16, 25), QStringLiteral("000002+000000000001750,00"));
    // Orders are numbered as written, so 250 gets 2 although it was entered third.
    EXPECT_EQ(lines[1].left(7), QStringLiteral("2000001"));
    EXPECT_EQ(lines[2].left(7), QStringLiteral("2000002"));
    EXPECT_EQ(form->StatusBar1->text(), QString());
    // The zero order must be gone from the open dataset and the table alike, and the list's stavki
    // must follow.
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 2);
    EXPECT_EQ(count("select count(*) from tris_trans2 where iznos=0"), 0);
    EXPECT_EQ(count("select stavki from tris_trans1 where cikl=10"), 2);
}

TEST_F(TreasuryWindow, AValueTooWideRefusesTheFileAndRemovesNothing)
{
    // The zero order comes first so that the test can tell whether the refusal happens before zero
    // orders are deleted.
    form->Button4Click();
    form->Button1Click();
    setAmount(0);
    form->Button1Click();
    money.Qtris_trans2.edit();
    order("iznos")->setAsCurrency(Currency::fromUnits(10));
    order("sifra")->setAsString(QStringLiteral("12345678"));
    money.Qtris_trans2.post();
    form->Button8Click();
    ASSERT_EQ(ui->dialogs().messages().size(), 1);
    // The wide order was entered second but is reported as 1, because the zero order isn't
    // counted.
    EXPECT_TRUE(ui->dialogs().messages()[0].startsWith(QStringLiteral("Налог 1, поле sifra")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(money.Qtris_trans2.recordCount(), 2);
    EXPECT_EQ(count("select count(*) from tris_trans2"), 2);
}

} // namespace
