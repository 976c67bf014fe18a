// The advance income-tax calculations: the gross/net conversions, the line
// rules typed and written by code, the header totals, the refusals of a
// posted calculation, and the tab's commands (numbering, payee search,
// holiday allowance from a payroll, copy and paste, copy into a new one,
// the note from the payee) and the posting window, on tenant 1, client 1,
// 2025 with income sub-kinds:
//   A10   10 %                      S1.7.  10 % (holiday allowance, kind T1)
//   P50   10 %, deduction 50 %      P25    10 %, deduction 25 %
//   L18   10 % / 18 % above 1,000,000          L18P50  the same, deduction 50 %
//   O100  10 %, deduction 100 %

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/posting/epddreturns.h"
#include "ledger/posting/epddrules.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "statutory/dm6_statutory.h"
#include "statutory/epddpage.h"
#include "statutory/epddprints.h"
#include "statutory/epddtab.h"
#include "ledger/reports/reps.h"
#include "statutory/f_epdd_kn.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

namespace kovra::test {
namespace {

using core::Currency;
using data::F;
using data::Sql;

// Builds an income sub-kind from whole numbers: the rate, the higher rate with the limit it starts
// from, and the recognised deduction in per cent. With the last three left at 0 the tax is one
// flat rate on the whole amount.
ledger::IncomeKind kind(int procent, int procent1 = 0, qint64 granica1 = 0, int poslob = 0)
{
    ledger::IncomeKind k;
    k.procent = Currency::fromUnits(procent);
    k.procent1 = Currency::fromUnits(procent1);
    k.granica1 = granica1;
    k.poslob = Currency::fromUnits(poslob);
    return k;
}

// Each case is run from gross to net and back, so the two conversions must be exact opposites for
// these amounts. The tax is taken on the gross less the exempt part and less the deduction: with
// 3000 exempt, 10 % of 7000 is 700 and the net is 9300.
TEST(EpddConversion, GrossAndNetBothWays)
{
    struct Case {
        const char* name;
        ledger::IncomeKind kind;
        qint64 exempt, gross, net;
    };
    // The limit is compared with the base after the deduction, not with the gross. At 50 % a gross
    // of 2000000 has a base of 1000000 and stays at 10 %. A gross of 3000000 has a base of
    // 1500000: 100000 + 18 % of 500000 = 190000, which leaves 2810000.
    const Case cases[] = {
        {"10 %", kind(10), 0, 10000, 9000},
        {"deduction 50 %", kind(10, 0, 0, 50), 0, 10000, 9500},
        {"deduction 25 %", kind(10, 0, 0, 25), 0, 10000, 9250},
        {"18 % above the limit", kind(10, 18, 1000000), 0, 2000000, 1720000},
        {"limit, deduction 50 %, at the threshold", kind(10, 18, 1000000, 50), 0, 2000000, 1900000},
        {"limit, deduction 50 %, above it", kind(10, 18, 1000000, 50), 0, 3000000, 2810000},
        {"limit, deduction 50 %, below it", kind(10, 18, 1000000, 50), 0, 1000000, 950000},
        {"exempt 3,000", kind(10), 3000, 10000, 9300},
        {"exempt 3,000, all exempt", kind(10), 3000, 2000, 2000},
        {"deduction 100 %: no taxable base", kind(10, 0, 0, 100), 0, 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger::epdd_b2n(c.kind, c.gross, c.exempt), c.net);
        EXPECT_EQ(ledger::epdd_n2b(c.kind, c.net, c.exempt), c.gross);
    }
    // Rounding: 5,166.67 to the whole denar.
    EXPECT_EQ(ledger::epdd_n2b(kind(10), 5000, 3500), 5167);
    // Zero and negative amounts give 0 in both directions and no negative tax. The same holds
    // below for a line whose sub-kind is not known.
    for (const qint64 amount : {0LL, -5LL}) {
        EXPECT_EQ(ledger::epdd_b2n(kind(10), amount), 0);
        EXPECT_EQ(ledger::epdd_n2b(kind(10), amount), 0);
    }
    EXPECT_EQ(ledger::epdd_b2n(std::nullopt, 10000), 0);
    EXPECT_EQ(ledger::epdd_n2b(std::nullopt, 9000), 0);
}

// Prepares one tenant, client, operator and workstation, and the income kinds the lines refer to.
// Tests write lines through the Qepdd2 dataset, so the line rules run as they do in the window,
// and then compare the datasets with the stored rows.
class EpddTest : public UiTest {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2025;

    void SetUp() override
    {
        UiTest::SetUp();
        // Messages are collected instead of being announced beforehand, so a test can make several
        // refused calls and then check their texts and number together.
        dialogs().recordMessages();
        wipeTables(db());
        Scenario(db())
            .tenant(Knig)
            .client(Client, QStringLiteral("Прв клиент"), {{"grupaf", 1}})
            .voucherSubgroup(1, "10", QStringLiteral("Е-ПДД"))
            .active(Client, Godina)
            .chart(QStringLiteral("1"), {{QStringLiteral("2205"), QStringLiteral("Обврски спрема лица")},
                                         {QStringLiteral("2351"), QStringLiteral("Данок на личен доход")},
                                         {QStringLiteral("4190"), QStringLiteral("Надоместоци")}})
            .user(QStringLiteral("op1"), QStringLiteral("Книговодител"), {"f01"})
            .workstation(QStringLiteral("EPDDWS"), {{"knig", Knig}, {"client", Client}, {"godina", Godina}, {"grupaf", 1},
                                                    {"grupak", "1"}, {"user_id", "op1"}});
        // The workstation's row names the tenant, client, year and user, so the scenario must be
        // stored before it is opened here. The datasets are then reopened for that session.
        shell.openQcomp(QStringLiteral("EPDDWS"), QString::number(Knig));
        (void)shell.activation.reopenDatasets(shell.session());
        db().exec(QStringLiteral(
            "insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, podpr_opis, procent, procent1, granica1, poslob, vazi)"
            " values ('A', 101, 'A10', 'Хонорар', 10, 0, 0, 0, 1), ('T1', 117, 'S1.7.', 'Регрес', 10, 0, 0, 0, 1),"
            " ('A', 102, 'P50', 'Авторски', 10, 0, 0, 50, 1), ('A', 103, 'P25', 'Закуп', 10, 0, 0, 25, 1),"
            " ('A', 104, 'L18', 'Повисока', 10, 18, 1000000, 0, 1), ('A', 105, 'O100', 'Ослободен', 10, 0, 0, 100, 1)"));
        db().exec(QStringLiteral("insert into prihodi (prihod_kod, prihod_opis, prihod_kodc) values (1, 'Други приходи', 'A'),"
                                 " (20, 'Регрес', 'T1')"));
        // The date and the client's account are replaced by fixed values, which a new calculation
        // takes over as its datado and smetka.
        dm.today = [] { return QDate(2025, 6, 30); };
        dm.defaultAccount = [] { return QStringLiteral("300-0000000001-23"); };
        dm.Qvidprihodi.open();
        dm.Qprihodi.open();
        dm.Qepdd1.open();
    }

    // zbirno is the text in Latin capitals that the payee search looks through. plice is 1 for a
    // natural person; the search leaves out partners with 0.
    static void partner(int firma, const QString& name, const QString& edb, const QString& smetka, const QString& zbirno,
                        int plice = 1)
    {
        db().exec(Sql("insert into firmi (kn_fgr, firma, cfirma, fir_ime, fir_edb, fir_smetka1, opstina, plice, activ, zbirno)"
                      " values ('1#1', ?, ?, ?, ?, ?, 5, ?, 1, ?)",
                      {firma, QStringLiteral("1#1#%1").arg(firma), name, edb, smetka, plice, zbirno}));
    }

    // csifra is tenant#client#number, the key by which the payroll lines find the employee. pola
    // marks half-time work and casned the weekly hours, and the holiday allowance depends on them.
    static void employee(int sifra, const QString& ime, const QString& prezime, const QString& zbirno, int pola = 0,
                         int casned = 40, int firma = 0)
    {
        db().exec(Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, mbroj, ime, prezime, opstina, transakciona,"
                      " zbirno, aktiven, pola, casned, firma) values (1, 1, '1#1', ?, ?, ?, ?, ?, '7', '210-123', ?, 1, ?, ?, ?)",
                      {sifra, QStringLiteral("1#1#%1").arg(sifra), QStringLiteral("01019900%1").arg(sifra), ime, prezime,
                       zbirno, pola, casned, firma}));
    }

    // A line typed or written by code: the values in order, each one typed
    // into its column when `typed`.
    void line(std::initializer_list<std::pair<const char*, QVariant>> values, bool typed = false)
    {
        // The values are assigned in the order they are listed, and the order matters: the rules
        // run at each assignment, so a net typed after the advance is converted with it. lineEntry
        // tells the rules that the operator is typing, and it is switched off again after the
        // post.
        data::Query& l = dm.Qepdd2;
        l.append();
        dm.lineEntry = typed;
        for (const auto& [field, value] : values) {
            // Makes the field the selected column for this one assignment. A typed amount is
            // converted according to the column it stands in; for values written by code the
            // selection is empty and no column counts as typed.
            data::FieldSelection column(l, typed ? QLatin1String(field) : QString());
            data::Field* f = F(l, field);
            if (f->dataType() == data::FieldType::Currency)
                f->setAsCurrency(Currency::fromUnits(value.toLongLong()));
            else
                f->setValue(value);
        }
        l.post();
        dm.lineEntry = false;
    }

    // Reads from the current line of the dataset, so a test has to be on the line it means; after
    // line() that is the one just posted.
    qint64 amount(const char* field) const { return F(dm.Qepdd2, field)->asCurrency().roundToUnits(); }
    // Reads the stored calculation and not the dataset, to see that a total really reached the
    // database. The field name goes into the SQL text, so pass literal column names.
    qint64 header(const char* field) const
    {
        return db().scalar(Sql(QStringLiteral("select %1 from epdd1 where broj=?").arg(QLatin1String(field)), {dm.currentNumber()}))
            .toLongLong();
    }
    // Σ of the stored lines of calculation `broj`.
    static qint64 sum(const char* field, int broj)
    {
        // coalesce turns the null sum of a calculation without lines into 0, the value its header
        // totals must then have.
        return db().scalar(Sql(QStringLiteral("select coalesce(sum(%1),0) from epdd2 where broj=?").arg(QLatin1String(field)), {broj}))
            .toLongLong();
    }
    static int lines(int broj) { return db().scalar(Sql("select count(*) from epdd2 where broj=?", {broj})).toInt(); }

    // Compares the totals in two places: the stored header and the open dataset. A total written
    // to the table but not shown in the window, or the other way round, fails one of them.
    void expectTotalsFollowLines()
    {
        for (const char* f : {"neto", "bruto", "pdd"}) {
            SCOPED_TRACE(f);
            EXPECT_EQ(header(f), sum(f, dm.currentNumber()));
            EXPECT_EQ(F(dm.Qepdd1, f)->asCurrency().roundToUnits(), sum(f, dm.currentNumber()));
        }
    }

    // The order of the members matters: the later ones are constructed with references to the
    // shell and to dm, and are destroyed before them.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll{db(), shell, clients};
    statutory::Dm6Statutory dm{db(), shell};
    statutory::EpddTab tab{db(), dm, shell};
};

TEST_F(EpddTest, TypedAmountsConvertAndCodeWritesOnlyRecomputeTheTax)
{
    ASSERT_EQ(tab.newCalculation(), 1);
    // Typed: the net with an advance gives the gross of both.
    line({{"podprih_kodc", "A10"}, {"avans", 1000}, {"isddv", 18}, {"neto", 4000}}, true);
    EXPECT_EQ(amount("bruto"), 5556);
    EXPECT_EQ(amount("pdd"), 556);
    EXPECT_EQ(amount("ddv"), 1000);
    EXPECT_EQ(amount("zaisplata"), 5000);
    EXPECT_EQ(amount("ddv18"), 1000);
    EXPECT_EQ(F(dm.Qepdd2, "podprih_kod")->asInteger(), 101);
    // The remembered codes go to the next line.
    dm.Qepdd2.append();
    EXPECT_EQ(F(dm.Qepdd2, "podprih_kodc")->asString(), QStringLiteral("A10"));
    dm.Qepdd2.cancel();

    // Written by code: the gross stays, the tax follows.
    line({{"podprih_kodc", "A10"}, {"avans", 1000}, {"bruto", 6000}, {"neto", 4000}});
    EXPECT_EQ(amount("bruto"), 6000);
    EXPECT_EQ(amount("pdd"), 1000);
    // A typed gross gives the net less the advance.
    line({{"podprih_kodc", "A10"}, {"avans", 1000}, {"bruto", 5556}}, true);
    EXPECT_EQ(amount("neto"), 4000);
    // A typed exempt part converts the gross again.
    line({{"podprih_kodc", "A10"}, {"bruto", 10000}, {"bezdan", 3000}}, true);
    EXPECT_EQ(amount("neto"), 9300);
    EXPECT_EQ(amount("pdd"), 700);
    expectTotalsFollowLines();

    // An edit and a delete keep the totals.
    dm.Qepdd2.first();
    dm.lineEntry = true;
    {
        // The column stays selected and lineEntry stays on during the edit, as when an operator
        // changes the amount in the grid. With the line's advance of 1000, the new net of 8000
        // gives 9000 / 0.9 = 10000.
        data::FieldSelection column(dm.Qepdd2, QStringLiteral("neto"));
        dm.Qepdd2.edit();
        F(dm.Qepdd2, "neto")->setAsCurrency(Currency::fromUnits(8000));
        dm.Qepdd2.post();
    }
    dm.lineEntry = false;
    EXPECT_EQ(amount("bruto"), 10000);
    expectTotalsFollowLines();
    dm.Qepdd2.last();
    dm.Qepdd2.remove();
    // Four lines were written, so three remain. The cancelled one must not be among them.
    EXPECT_EQ(lines(1), 3);
    expectTotalsFollowLines();
}

// Choosing a partner or an employee copies their data into the line. A name is split at the space,
// the letters before the tax number are dropped, and the dashes and spaces of an account are taken
// out, so 300-1 becomes 3001.
TEST_F(EpddTest, PayeeDataFromPartnerEmployeeAndTypedAccount)
{
    partner(7, QStringLiteral("Благој Петров"), QStringLiteral("MK4030990123456"), QStringLiteral("300-1"), "BLAGOJ PETROV");
    partner(8, QStringLiteral("Сметководство"), QStringLiteral("4030990000008"), QStringLiteral("300-2"), "SMETKOVODSTVO");
    employee(3, QStringLiteral("Ана"), QStringLiteral("Трајкова"), "ANA TRAJKOVA");
    tab.newCalculation();
    line({{"firma", 7}});
    EXPECT_EQ(F(dm.Qepdd2, "ime")->asString(), QStringLiteral("Благој"));
    EXPECT_EQ(F(dm.Qepdd2, "prezime")->asString(), QStringLiteral("Петров"));
    EXPECT_EQ(F(dm.Qepdd2, "embg")->asString(), QStringLiteral("4030990123456"));
    EXPECT_EQ(F(dm.Qepdd2, "transakciona")->asString(), QStringLiteral("3001"));
    EXPECT_EQ(F(dm.Qepdd2, "opstina")->asInteger(), 5);
    // One word: the first name only, the surname kept.
    line({{"prezime", "Постоечко"}, {"firma", 8}});
    EXPECT_EQ(F(dm.Qepdd2, "ime")->asString(), QStringLiteral("Сметководство"));
    EXPECT_EQ(F(dm.Qepdd2, "prezime")->asString(), QStringLiteral("Постоечко"));
    // The account comes after the employee, whose own account would otherwise replace it. The
    // typed one stays and is reduced to its digits.
    line({{"srab", 3}, {"transakciona", "210-0000-12 3"}});
    EXPECT_EQ(F(dm.Qepdd2, "ime")->asString(), QStringLiteral("Ана"));
    EXPECT_EQ(F(dm.Qepdd2, "embg")->asString(), QStringLiteral("010199003"));
    EXPECT_EQ(F(dm.Qepdd2, "opstina")->asInteger(), 7);
    EXPECT_EQ(F(dm.Qepdd2, "transakciona")->asString(), QStringLiteral("2100000123"));
    // An unknown employee copies nothing.
    line({{"ime", "Рачно"}, {"srab", 99}});
    EXPECT_EQ(F(dm.Qepdd2, "ime")->asString(), QStringLiteral("Рачно"));
}

// Deleting a whole document needs a permission of its own, and a calculation with a voucher
// refuses changes even with it. Each refusal gives one message and leaves the stored lines as they
// were.
TEST_F(EpddTest, PostedCalculationAndDeletesAreRefused)
{
    tab.newCalculation();
    line({{"podprih_kodc", "A10"}, {"neto", 9000}, {"bruto", 10000}});
    line({{"podprih_kodc", "A10"}, {"neto", 4500}, {"bruto", 5000}});

    // Without the whole-document permission.
    EXPECT_FALSE(dm.deleteCalculation());
    EXPECT_FALSE(tab.deleteAll());
    EXPECT_EQ(dialogs().messages(), QStringList(2, QStringLiteral("Потребна е дозвола за бришење на цел документ")));
    EXPECT_EQ(lines(1), 2);

    shell.setWholeDocument(true);
    // The voucher is written past the open dataset, which is not refreshed here, so the refusals
    // have to look at the stored calculation.
    db().exec(QStringLiteral("update epdd1 set nalog='10-0001' where broj=1"));
    dialogs().clearShown();
    dm.Qepdd2.append();
    dm.Qepdd2.first();
    dm.Qepdd2.remove();
    EXPECT_FALSE(dm.deleteCalculation());
    EXPECT_FALSE(tab.deleteAll());
    EXPECT_FALSE(tab.copyDown());
    // One message each for the append, the remove, deleteCalculation, deleteAll and copyDown.
    // Moving to the first line gives none.
    EXPECT_EQ(dialogs().messages(), QStringList(5, QStringLiteral("Има книговодствен налог")));
    EXPECT_EQ(lines(1), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from epdd1")).toInt(), 1);

    // Cleared: everything goes, the lines with the calculation.
    db().exec(QStringLiteral("update epdd1 set nalog='' where broj=1"));
    dm.Qepdd1.refresh();
    // deleteAll empties the calculation but keeps its header, with the totals back at 0.
    // deleteCalculation further down takes the header and its lines together.
    EXPECT_TRUE(tab.deleteAll());
    EXPECT_EQ(lines(1), 0);
    EXPECT_EQ(header("bruto"), 0);
    line({{"podprih_kodc", "A10"}, {"neto", 9000}, {"bruto", 10000}});
    EXPECT_TRUE(dm.deleteCalculation());
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from epdd1")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from epdd2")).toInt(), 0);
}

TEST_F(EpddTest, NumbersFollowTheLastOfTheYearAlsoFromTwoWorkstations)
{
    EXPECT_EQ(tab.newCalculation(), 1);
    EXPECT_EQ(F(dm.Qepdd1, "smetka")->asString(), QStringLiteral("300-0000000001-23"));
    EXPECT_EQ(F(dm.Qepdd1, "datado")->asDate(), QDate(2025, 6, 30));
    EXPECT_EQ(tab.newCalculation(), 2);
    // The next number is one above the highest of the same tenant, client and year: 5 gives 6. The
    // numbers 9 of client 2 and of 2024 must not count, and the gap at 3 and 4 is not filled.
    db().exec(QStringLiteral("insert into epdd1 (knig, client, godina, broj) values (1, 1, 2025, 5), (1, 2, 2025, 9), (1, 1, 2024, 9)"));
    dm.Qepdd1.refresh();
    EXPECT_EQ(tab.newCalculation(), 6);

    // Another workstation holds number 7 uncommitted: this one waits and takes 8.
    auto other = newConnection();
    // The transaction has to be open before the number is claimed, so that the claim is held until
    // the commit. Without it there would be nothing for this workstation to wait for.
    other->begin();
    const data::Session s = shell.activation.current();
    const int theirs = ledger::claimEpddNumber(*other, s);
    other->exec(Sql("insert into epdd1 (knig, client, godina, broj) values (1, 1, 2025, ?)", {theirs}));
    int ours = 0;
    // Commits the other connection once this one is seen waiting. Had newCalculation not waited,
    // it would not have seen the uncommitted 7 and would have taken the same number.
    commitOnceWaiting(*other, db(), [&] { ours = tab.newCalculation(); });
    EXPECT_EQ(theirs, 7);
    EXPECT_EQ(ours, 8);
}

// Each typed word must occur in the payee's zbirno, in any order, and Cyrillic words are matched
// with its Latin letters. Signs with a meaning in SQL are plain characters here: taken as a
// wildcard, "1%0" would find the partner whose text begins with 100%.
TEST_F(EpddTest, PayeeSearchBindsEveryWord)
{
    partner(7, QStringLiteral("Петар Сметковод"), QStringLiteral("4030990123456"), QStringLiteral("300-1"), "PETAR SMETKOVOD");
    partner(8, QStringLiteral("Сметковод ДООЕЛ"), QStringLiteral("4030990000008"), QStringLiteral("300-2"), "SMETKOVOD DOOEL", 0);
    partner(9, QStringLiteral("100% Сметковод"), QStringLiteral("4030990000009"), QStringLiteral("300-3"), "100% O'NEIL");
    employee(3, QStringLiteral("Ана"), QStringLiteral("Сметководителка"), "ANA SMETKOVODITELKA");
    tab.newCalculation();
    struct Case {
        const char* typed;
        statutory::EpddTab::Found found;
        int firma, srab;
    };
    const Case cases[] = {
        {"сметковод", statutory::EpddTab::Found::Many, 0, 0},   // a natural person and an employee
        {"сметковод петар", statutory::EpddTab::Found::One, 7, 0},
        {"ana smetkovod", statutory::EpddTab::Found::One, 0, 3},
        {"100% o'neil", statutory::EpddTab::Found::One, 9, 0},
        {"1%0", statutory::EpddTab::Found::Nothing, 0, 0},          // % matches itself only
        {"' or 1=1 --", statutory::EpddTab::Found::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dm.Qepdd2.append();
        F(dm.Qepdd2, "baraj")->setAsString(QString::fromUtf8(c.typed));
        EXPECT_EQ(tab.search(), c.found);
        // The search column is emptied whatever the result, also when nobody was found, so the old
        // words do not start a second search.
        EXPECT_EQ(F(dm.Qepdd2, "baraj")->asString(), QString());
        if (c.found == statutory::EpddTab::Found::One) {
            EXPECT_EQ(F(dm.Qepdd2, "firma")->asInteger(), c.firma);
            EXPECT_EQ(F(dm.Qepdd2, "srab")->asInteger(), c.srab);
        }
        dm.Qepdd2.cancel();
    }
    // Two cases find nothing and give one message each. One or several results are reported by the
    // return value alone.
    EXPECT_EQ(dialogs().messages(), QStringList(2, QStringLiteral("Нема избор")));
    // From the list: the choice fills and posts the line.
    dm.Qepdd2.append();
    F(dm.Qepdd2, "baraj")->setAsString(QStringLiteral("сметковод"));
    ASSERT_EQ(tab.search(), statutory::EpddTab::Found::Many);
    // The two are partner 7 and the employee. Partner 8 is not a natural person, and partner 9 has
    // the word in the name but not in zbirno, where the search looks.
    EXPECT_EQ(dm.Qnajfirrab.recordCount(), 2);
    dm.Qnajfirrab.last();
    tab.pickPayee();
    EXPECT_EQ(lines(1), 1);
    EXPECT_EQ(F(dm.Qepdd2, "srab")->asInteger(), 3);
}

// The full amount goes to an employee with full hours and half of it to one who works 20 hours.
// The third employee's payroll line has brpri 2 and gets no line.
TEST_F(EpddTest, HolidayAllowanceFromAPayroll)
{
    employee(1, QStringLiteral("Ана"), QStringLiteral("Полна"), "ANA");
    employee(2, QStringLiteral("Бојан"), QStringLiteral("Половина"), "BOJAN", 1, 20);
    employee(3, QStringLiteral("Цане"), QStringLiteral("Договор"), "CANE");
    for (const auto& [sifra, brpri] : {std::pair{1, "1"}, {2, "1"}, {3, "2"}})
        db().exec(Sql("insert into plata2 (vrska, sifra, csifra, brpri, plata_vkup, zaisplata) values ('PL6', ?, ?, ?, 100, 80)",
                      {sifra, QStringLiteral("1#1#%1").arg(sifra), QLatin1String(brpri)}));
    // Stands in for the payroll window's own query. It gives one row per employee of the payroll
    // named by :vrska, with the marks the allowance is calculated from.
    data::Query plata12;
    plata12.setConnection(&db());
    plata12.setSql(QStringList{"select a.sifra, max(b.pola) as pola, max(b.casned) as casned, min(a.brpri) as brpri from plata2 a",
                               "left outer join pl_rab b on (b.csifra=a.csifra)", "where (a.vrska=:vrska) and (a.plata_vkup>0)",
                               "group by a.sifra", "order by a.sifra"});
    plata12.setReadOnly(true);
    tab.newCalculation();

    // These amounts end the command quietly. The two messages counted below come from the missing
    // payroll and from "6 000", which is not accepted as a number.
    for (const char* nothing : {"0", "", "-5"})
        EXPECT_FALSE(tab.fromPayroll(QLatin1String(nothing), plata12, QStringLiteral("PL6")));
    EXPECT_FALSE(tab.fromPayroll(QStringLiteral("6000"), plata12, QString()));
    EXPECT_FALSE(tab.fromPayroll(QStringLiteral("6 000"), plata12, QStringLiteral("PL6")));
    EXPECT_EQ(dialogs().messages().size(), 2);
    EXPECT_EQ(dialogs().messages().first(), QStringLiteral("Избери месец за плата од кој се превзема"));
    EXPECT_EQ(lines(1), 0);

    ASSERT_TRUE(tab.fromPayroll(QStringLiteral("6000"), plata12, QStringLiteral("PL6")));
    // The lines are written by code, and the typing mark must be off afterwards. Left on, later
    // writes by code would be converted as if they were typed.
    EXPECT_FALSE(dm.lineEntry);
    auto rs = db().query(QStringLiteral("select srab, ime, neto, bruto, pdd, prihod_kodc, podprih_kodc from epdd2 order by srab"));
    QStringList got;
    while (rs.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(rs.value(0).toInt())
                   .arg(rs.text(1))
                   .arg(rs.amount(2).roundToUnits())
                   .arg(rs.amount(3).roundToUnits())
                   .arg(rs.amount(4).roundToUnits())
                   .arg(rs.text(5), rs.text(6));
    // The amount is the net: 6000 / 0.9 = 6666.67 gives a gross of 6667 and a tax of 667. Half of
    // it, 3000, gives 3333 and 333.
    EXPECT_EQ(got, (QStringList{"1 Ана 6000 6667 667 T1 S1.7.", "2 Бојан 3000 3333 333 T1 S1.7."}));
    expectTotalsFollowLines();
}

// A copy takes the stored values of the lines and does not look the payee up again. The partner is
// renamed after the lines are made, so a fresh lookup would show in the copied names and account.
TEST_F(EpddTest, CopiesKeepTheStoredLinesAndTheSource)
{
    partner(7, QStringLiteral("Благој Петров"), QStringLiteral("4030990123456"), QStringLiteral("300-1"), "BLAGOJ PETROV");
    tab.newCalculation();
    data::putPosted(dm.Qepdd1, "zabeleska", QStringLiteral("Хонорари"));
    line({{"firma", 7}, {"podprih_kodc", "A10"}, {"neto", 9000}}, true);
    line({{"podprih_kodc", "P50"}, {"ime", "Ана"}, {"bruto", 20000}}, true);
    line({{"podprih_kodc", "A10"}, {"ime", "Весна"}, {"neto", 1800}}, true);
    // The partner changes after the lines were made.
    db().exec(QStringLiteral("update firmi set fir_ime='Друго Име', fir_smetka1='999' where firma=7"));

    const int copy = tab.copyIntoNew();
    ASSERT_EQ(copy, 2);
    EXPECT_EQ(lines(2), 3);
    for (const char* f : {"neto", "bruto", "pdd"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(sum(f, 2), sum(f, 1));
        // The new calculation is the current one by now, so header() reads number 2 while the
        // expected sum is taken from number 1.
        EXPECT_EQ(header(f), sum(f, 1));
    }
    EXPECT_EQ(lines(1), 3);
    EXPECT_EQ(data::text(dm.Qepdd1, "zabeleska"), QStringLiteral("Хонорари"));
    EXPECT_EQ(db().scalar(QStringLiteral("select concat(ime,'|',prezime,'|',transakciona) from epdd2 where broj=2 and firma=7")),
              QStringLiteral("Благој|Петров|3001"));

    // Copy down: the first line's codes and net onto the following ones.
    dm.Qepdd2.first();
    ASSERT_TRUE(tab.copyDown());
    // Net 9000 at 10 % is gross 10000. The second line had another sub-kind and the third another
    // net, so finding all three proves that both values were copied and the gross worked out
    // again.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from epdd2 where broj=2 and neto=9000 and bruto=10000"
                                         " and podprih_kodc='A10'")).toInt(), 3);
    expectTotalsFollowLines();

    // A copied line gone meanwhile: nothing of the paste is written.
    dm.Qepdd2.first();
    // One id exists and one does not. The existing line comes first, so it could have been pasted
    // before the missing one was noticed; the unchanged count shows that the paste is done as a
    // whole or not at all.
    tab.copyLines({F(dm.Qepdd2, "idepdd2")->asInteger(), 999999});
    EXPECT_FALSE(tab.paste());
    EXPECT_EQ(lines(2), 3);
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Копираната ставка 999999 веќе не постои")});
}

// Leaving the grid writes the payee's full name into the note when the calculation has a single
// payee, which saves typing it. With two payees the emptied note stays empty.
TEST_F(EpddTest, TheOnlyPayeeBecomesTheNote)
{
    tab.newCalculation();
    line({{"ime", "Ана"}, {"prezime", "Трајкова"}});
    tab.leaveGrid();
    EXPECT_EQ(db().scalar(QStringLiteral("select zabeleska from epdd1 where broj=1")).toString(), QStringLiteral("Ана Трајкова"));
    // A note already there, or two payees: nothing changes.
    line({{"ime", "Бојан"}});
    data::putPosted(dm.Qepdd1, "zabeleska", QString());
    tab.leaveGrid();
    EXPECT_EQ(db().scalar(QStringLiteral("select zabeleska from epdd1 where broj=1")).toString(), QString());
    // Without a voucher there is nothing to link to. With one, the key is
    // tenant#client#year#subgroup#voucher, the subgroup being the part of 10-0004 before the dash.
    EXPECT_FALSE(tab.voucherLink());
    db().exec(QStringLiteral("update epdd1 set nalog='10-0004'"));
    dm.Qepdd1.refresh();
    EXPECT_EQ(tab.voucherLink(), QStringLiteral("1#1#2025#10#10-0004"));
}

TEST_F(EpddTest, PostingWindowAccruesTheCalculationIntoItsVoucherOnce)
{
    // Connects the letters used in a posting scheme with the amounts of a line: P stands for the
    // tax in pdd, for example. The rows have to exist before the default scheme is loaded and
    // worked out.
    db().exec(QStringLiteral("insert into sema0 (vid, znak, opis, pole) values (5, 'B', 'бруто', 'bruto'),"
                             " (5, 'D', 'ддв 18', 'ddv18'), (5, 'd', 'ддв 5', 'ddv5'), (5, 'Z', 'за исплата', 'zaisplata'),"
                             " (5, 'P', 'данок', 'pdd')"));
    partner(7, QStringLiteral("Благој Петров"), QStringLiteral("4030990123456"), QStringLiteral("300-1"), "BLAGOJ PETROV");
    partner(8, QStringLiteral("Ана Трајкова"), QStringLiteral("4030990000008"), QStringLiteral("300-2"), "ANA TRAJKOVA");
    tab.newCalculation();
    line({{"firma", 7}, {"podprih_kodc", "A10"}, {"opis", "Хонорар"}, {"bruto", 10000}}, true);
    line({{"firma", 8}, {"podprih_kodc", "A10"}, {"opis", "Хонорар"}, {"bruto", 5000}}, true);
    data::putPosted(dm.Qepdd1, "nalog", QStringLiteral("10-0001"));

    data::Query mag, magDok;
    ledger::Dm1Schemes schemes{shell, ledger::WarehouseLists{mag, magDok, [](int) {}}};
    schemes.scope = ledger::PostingScope::fromSession(shell.activation.current());
    statutory::Tf_epdd_kn window(db(), schemes);
    window.setList(tab.postingList(), 101);
    EXPECT_EQ(window.ME1->text(), QStringLiteral("30-06-2025"));
    window.Button4Click();   // ">>>": the default scheme
    // The default scheme carries 41xx in place of a cost account. It is replaced by 4190, which
    // the test's chart contains, before the entry is built.
    db().exec(QStringLiteral("update ak2 set konto='4190' where konto='41xx'"));
    // A scheme that already has rows is not loaded over: the second click gives the message, and
    // the account just set stays.
    window.Button4Click();
    EXPECT_EQ(dialogs().messages(), QStringList{QStringLiteral("Шемата има ставки")});
    EXPECT_GT(window.Qak2.recordCount(), 0);

    // Reads the voucher's lines in a fixed order. The larger debit comes first within an account
    // and partner, because the two lines on 4190 differ in nothing else.
    const auto journal = [] {
        QStringList out;
        auto rs = db().query(QStringLiteral("select konto, firma, dolguva, pobaruva from gkniga where nalog='10-0001'"
                                            " order by konto, firma, dolguva desc"));
        while (rs.next())
            out << QStringLiteral("%1 %2 %3/%4")
                       .arg(rs.text(0))
                       .arg(rs.value(1).toInt())
                       .arg(rs.amount(2).roundToUnits())
                       .arg(rs.amount(3).roundToUnits());
        return out;
    };
    // The second run builds and posts the same entry into the same voucher. The lines must come
    // out the same and not doubled, so posting again replaces what the first run wrote.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        window.Button1Click();
        EXPECT_EQ(schemes.Mknizi.recordCount(), 6);
        ASSERT_TRUE(window.Button5Click()) << dialogs().messages().join(u'|').toStdString();
        // A gross of 10000 is split into 9000 for the payee and 1000 of tax, and 5000 into 4500
        // and 500. The debits on 4190 carry no partner, and 15000 stands on each side.
        EXPECT_EQ(journal(), (QStringList{"2205 7 0/9000", "2205 8 0/4500", "2351 7 0/1000", "2351 8 0/500", "4190 0 10000/0",
                                          "4190 0 5000/0"}));
    }
}

// Works through the page as an operator does, so the rules are set off by moving between the
// columns and not by calls from the test. The page shares dm with the fixture, and its results are
// checked there.
TEST_F(EpddTest, TheTabEntersALineFindsItsPayeeAndHandsItToThePosting)
{
    employee(3, QStringLiteral("Ана"), QStringLiteral("Трајкова"), "ANA TRAJKOVA");
    statutory::EpddPage page(db(), dm, shell);
    std::optional<ledger::EpddList> handed;
    int handedKind = 0;
    page.openPosting = [&](const ledger::EpddList& list, int kod) {
        handed = list;
        handedKind = kod;
    };
    showActive(&page);
    page.windowActivated();
    EXPECT_TRUE(dm.lineEntry);
    click(page.Button2);
    EXPECT_EQ(dm.currentNumber(), 1);

    // The operator moves through the line's columns, typing.
    ui::DBGrid* grid = page.DBGrid8;
    focus(grid);
    EXPECT_TRUE(dm.lineEntry);
    dm.Qepdd2.append();
    // Changing the grid's current cell is what leaves the old column and enters the next. The move
    // to firma starts the search, and the move to neto makes it the column whose typed amount is
    // converted.
    const auto moveTo = [&](const char* field) {
        grid->setCurrentIndex(grid->model()->index(dm.Qepdd2.currentRow(), grid->columnOf(QLatin1String(field))));
    };
    F(dm.Qepdd2, "baraj")->setValueFromControl(QStringLiteral("трајкова"));
    moveTo("firma");   // leaving the search column finds the payee
    EXPECT_EQ(F(dm.Qepdd2, "srab")->asInteger(), 3);
    EXPECT_EQ(F(dm.Qepdd2, "ime")->asString(), QStringLiteral("Ана"));
    moveTo("podprih_kodc");
    F(dm.Qepdd2, "podprih_kodc")->setValueFromControl(QStringLiteral("A10"));
    moveTo("neto");
    F(dm.Qepdd2, "neto")->setValueFromControl(9000);
    dm.Qepdd2.post();
    EXPECT_EQ(amount("bruto"), 10000);
    EXPECT_EQ(header("bruto"), 10000);

    // Leaving the grid: the only payee names the calculation.
    grid->onExit();
    // Once the grid is left, amounts are no longer taken as typed. A write by code that follows
    // must not set off the conversions.
    EXPECT_FALSE(dm.lineEntry);
    EXPECT_EQ(data::text(dm.Qepdd1, "zabeleska"), QStringLiteral("Ана Трајкова"));

    click(page.Button6);
    // The optional is read through below, so the test must stop here if the button handed nothing
    // over.
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->broj, 1);
    EXPECT_EQ(handedKind, 101);
    ASSERT_EQ(handed->lines.size(), 1u);
    EXPECT_EQ(handed->lines[0].amounts.value(QStringLiteral("zaisplata")).roundToUnits(), 9000);
}

// The list of sub-kinds follows the kind of the current line, while the municipality's name is
// looked up from its code. A sub-kind with vazi 0 is no longer in force and must not be offered,
// which is why A-OLD is missing below.
TEST_F(EpddTest, TheLineGridOffersTheSubKindsOfTheLinesKindAndNamesTheMunicipality)
{
    db().exec(QStringLiteral("replace into opstini (opstina_kod, ime_opstina) values (5, 'Битола'), (7, 'Охрид')"));
    db().exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, podpr_opis, procent, vazi)"
                             " values ('A', 106, 'A-OLD', 'Укинат', 10, 0)"));
    statutory::EpddPage page(db(), dm, shell);
    showActive(&page);
    page.windowActivated();
    tab.newCalculation();
    ui::DBGrid* grid = page.DBGrid8;
    // Takes the list from the grid at each call, so the result belongs to the line that is current
    // at that moment.
    const auto offered = [&](const char* column) { return grid->column(grid->columnOf(QLatin1String(column))).pickList; };
    EXPECT_TRUE(offered("opstina").contains(QStringLiteral("5")));
    EXPECT_TRUE(offered("opstina").contains(QStringLiteral("7")));

    line({{"prihod_kodc", "T1"}, {"podprih_kodc", "S1.7."}, {"opstina", 7}, {"neto", 1000}});
    line({{"prihod_kodc", "A"}, {"podprih_kodc", "A10"}, {"opstina", 5}, {"neto", 2000}});
    struct Case {
        bool first;
        QStringList subKinds;
        QString municipality;
    };
    const Case cases[] = {
        {true, {"S1.7."}, "Охрид"},
        {false, {"A10", "P50", "P25", "L18", "O100"}, "Битола"},   // the kind's codes in force only
    };
    for (const Case& c : cases) {
        c.first ? dm.Qepdd2.first() : dm.Qepdd2.last();
        EXPECT_EQ(offered("podprih_kodc"), c.subKinds);
        EXPECT_EQ(F(dm.Qepdd2, "ime_opstina")->asString(), c.municipality);
    }
    // A kind changed on the line offers that kind's sub-kinds at once; an
    // unknown one none.
    dm.Qepdd2.edit();
    F(dm.Qepdd2, "prihod_kodc")->setAsString(QStringLiteral("T1"));
    EXPECT_EQ(offered("podprih_kodc"), QStringList{QStringLiteral("S1.7.")});
    F(dm.Qepdd2, "prihod_kodc")->setAsString(QStringLiteral("ZZ"));
    EXPECT_TRUE(offered("podprih_kodc").isEmpty());
    dm.Qepdd2.cancel();
}

// Prepares the reports without a printer and looks for the expected texts on the first page. The
// names, dates and marks come partly from the lines and partly from the input structure filled
// here.
TEST_F(EpddTest, PrintsCarryTheCalculationAndItsPayee)
{
    ledger::Tf_reps reps;
    ledger::f_reps = &reps;
    // The global pointer refers to a local object, so it is cleared however the test ends. The
    // guard is declared after reps and therefore runs before reps is destroyed.
    const auto restore = qScopeGuard([] { ledger::f_reps = nullptr; });
    partner(7, QStringLiteral("Благој Петров"), QStringLiteral("4030990123456"), QStringLiteral("300-1"), "BLAGOJ PETROV");
    db().exec(QStringLiteral("update firmi set fir_mesto='Битола', fir_adresa='Широк Сокак 1' where firma=7"));
    tab.newCalculation();
    data::putPosted(dm.Qepdd1, "zabeleska", QStringLiteral("Хонорари јуни"));
    line({{"firma", 7}, {"podprih_kodc", "A10"}, {"bruto", 10000}}, true);
    line({{"ime", "Ана"}, {"prezime", "Трајкова"}, {"embg", "0101990450001"}, {"podprih_kodc", "A10"}, {"bruto", 5000}}, true);
    // The invoice is made for the current line, so the dataset is placed on the partner's line
    // here and moved to the line without a partner at the end.
    dm.Qepdd2.first();
    // The annual return's holiday allowances: only kind "02" with a net.
    employee(4, QStringLiteral("Вера"), QStringLiteral("Регрес"), "VERA");
    // The first row alone belongs in the decision. The others fail one condition each: kind 01, a
    // net of 0, and the year 2024. Their names differ so that each can be searched for by itself.
    db().exec(QStringLiteral("insert into pdd_gi (knig, client, godina, kcg, gioz, vid, srab, embg, imeprez, neto) values"
                             " (1, 1, 2025, '1#1#2025', 1, '02', 4, '0404990450004', 'Вера Регрес', 12000),"
                             " (1, 1, 2025, '1#1#2025', 1, '01', 4, '0404990450004', 'Плата Вера', 30000),"
                             " (1, 1, 2025, '1#1#2025', 1, '02', 5, '0505990450005', 'Без Исплата', 0),"
                             " (1, 1, 2024, '1#1#2024', 1, '02', 4, '0404990450004', 'Лани Вера', 11000)"));
    statutory::EpddPrintInput in;
    in.holidayAllowances = &payroll.Qregres2;
    in.invoiceMark = QStringLiteral("07");
    in.decisionDate = QStringLiteral("01/07/2025");
    in.upravitel = QStringLiteral("Управител Петков");
    // An empty report counts as a failure but returns an empty text, so that the first page is not
    // read when there is none. The lambda reads `in` at the call, so later changes to it would
    // take effect.
    const auto text = [&](statutory::EpddPrint p) {
        const report::PreparedReport pages = statutory::prepareEpddPrint(p, dm, in);
        EXPECT_GE(pages.pageCount(), 1);
        return pages.pageCount() > 0 ? pages.pageText(0).join(u'\n') : QString();
    };
    struct Case {
        statutory::EpddPrint print;
        QStringList shown;
    };
    const Case cases[] = {
        {statutory::EpddPrint::Invoice, {"Благој Петров", "Широк Сокак 1 Битола", "4030990123456", "Хонорари јуни", "07", "A10 | Хонорар"}},
        {statutory::EpddPrint::Certificates, {"30-06-2025", "Благој", "Трајкова", "0101990450001"}},
        {statutory::EpddPrint::Overview, {"Хонорари јуни", "Ана Трајкова"}},
        {statutory::EpddPrint::Decision, {"01/07/2025", "Ана Трајкова", "Вера Регрес", "0404990450004"}},
        {statutory::EpddPrint::Yearly, {"0101990450001", "Хонорар"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(statutory::layoutName(c.print).toStdString());
        const QString page = text(c.print);
        for (const QString& s : c.shown)
            EXPECT_TRUE(page.contains(s)) << page.toStdString();
    }
    const QString decision = text(statutory::EpddPrint::Decision);
    for (const char* other : {"Плата Вера", "Без Исплата", "Лани Вера"})
        EXPECT_FALSE(decision.contains(QString::fromUtf8(other))) << other;
    // A payee without a partner: the second form names the client's manager.
    dm.Qepdd2.last();
    // The payee on this line has no partner behind it. The second form then carries the manager's
    // name from the input, and the first takes the payee's name from the line itself.
    EXPECT_TRUE(text(statutory::EpddPrint::Invoice2).contains(QStringLiteral("Управител Петков")));
    EXPECT_TRUE(text(statutory::EpddPrint::Invoice).contains(QStringLiteral("Ана Трајкова")));
}

} // namespace
} // namespace kovra::test
