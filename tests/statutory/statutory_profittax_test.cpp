// The profit-tax balance DB and DB-VP: the sum lines over the value table
// and the annual accounts' finals, the client-year's amounts through the
// window's datasets, the two XML returns and the payment orders PP50 of
// the profit tax, the VAT and the monthly advance.

#include "statutory_fixture.h"

#include "core/formats.h"
#include "core/paths.h"
#include "core/settings.h"
#include "ledger/reports/reps.h"
#include "shell/f_mail.h"
#include "statutory/f_xml.h"
#include "statutory/pp50.h"
#include "statutory/profittax.h"
#include "statutory/profittaxxml.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kovra;
using test::db;

namespace {

// Builds the expected text with the application's own formatter, so the tests do not depend on
// which thousands separator is in force.
QString grouped(qint64 v) { return core::formatFloat(QStringLiteral("#,##0"), core::Currency::fromUnits(v)); }

// The lines of the DB form with their kinds as shipped.
void dbDefinitions()
{
    // Kind A lines come from the annual accounts and kind S lines are computed from other lines of
    // the form. All remaining codes are V, whose amounts are entered or follow a formula.
    const QStringList a{"01", "65"};
    const QStringList s{"02", "40", "41", "49", "50", "51", "56", "59", "62"};
    for (int n = 1; n <= 70; ++n) {
        const QString kod = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString vid = a.contains(kod) ? QStringLiteral("A") : s.contains(kod) ? QStringLiteral("S") : QStringLiteral("V");
        // Only V lines get a recommended formula, 120. A later test relies on the sum lines having
        // none.
        db().exec(data::Sql("insert into obrazci1 (obrazec, kod, opis, vid, formula3) values ('DB', ?, ?, ?, ?)",
                            {kod, QStringLiteral("Ред %1").arg(kod), vid, vid == u"V" ? QStringLiteral("120") : QString()}));
    }
}

TEST(DbSumLines, EachSumFromTheTableAndTheFinals)
{
    // v fills lines of the form by number and finals gives annual-accounts positions by code;
    // whatever a case leaves out counts as 0.
    struct Case {
        const char* vid;
        const char* kod;
        std::vector<std::pair<int, qint64>> v;
        std::vector<std::pair<const char*, qint64>> finals;
        qint64 expected;
    };
    const Case cases[] = {
        {"S", "50", {{49, 125}}, {}, 13},            // 12.51 to 13
        {"S", "50", {{49, 124}}, {}, 12},
        {"S", "50", {{49, -5}}, {}, 0},
        {"S", "50", {{49, 5}}, {}, 1},               // 0.51: the hundredth tips a half up
        {"A", "01", {}, {{"250", 0}, {"251", 800}}, -800},
        {"A", "01", {}, {{"250", 500}, {"251", 800}}, 500},
        {"A", "01", {}, {}, 0},                      // no finals yet
        {"A", "65", {}, {{"201", 1000}, {"223", 20}}, 1020},
        {"S", "40", {{1, -800}, {2, 300}}, {}, -500},
        {"S", "62", {{40, -500}}, {}, 500},
        {"S", "62", {{40, 500}}, {}, 0},
        {"S", "49", {{40, -500}}, {}, 0},
        {"S", "49", {{40, 600}, {41, 50}}, {}, 550},
        {"S", "02", {{3, 60}, {10, 40}, {39, 1}, {40, 1000}}, {}, 101},
        {"S", "41", {{42, 5}, {48, 6}, {49, 100}}, {}, 11},
        {"S", "51", {{52, 5}, {55, 1}, {56, 100}}, {}, 6},
        {"S", "56", {{50, 55}, {51, 5}}, {}, 50},
        {"S", "59", {{56, 50}, {57, 20}, {58, 5}}, {}, 25},
        {"V", "50", {{49, 125}}, {}, 0},             // a kind that is no sum
        {"S", "03", {{3, 9}}, {}, 0},                // a code without a sum
        {"A", "02", {{3, 9}}, {}, 0},
        {"SA", "40", {{1, 9}}, {}, 0},               // kinds read exactly
    };
    for (const Case& c : cases) {
        statutory::DbValues v;
        for (const auto& [n, amount] : c.v)
            v.set(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), amount);
        // Stands in for the lookup of final amounts; an unknown position answers 0, which is how a
        // client-year without value rows looks.
        const auto final = [&c](const QString& caop) -> qint64 {
            for (const auto& [code, value] : c.finals)
                if (caop == QLatin1String(code))
                    return value;
            return 0;
        };
        EXPECT_EQ(statutory::dbSumLine(QLatin1String(c.vid), QLatin1String(c.kod), v, final), c.expected)
            << c.vid << " " << c.kod;
    }
}

TEST(DbValueTable, CodesOneToSeventyOnly)
{
    statutory::DbValues v;
    // Of the four codes only 07 is valid. The total over all lines stays 70, which shows that the
    // others were dropped and not stored under some other number.
    v.set(QStringLiteral("07"), 70);
    v.set(QStringLiteral("7a"), 1);
    v.set(QStringLiteral("71"), 2);
    v.set(QStringLiteral("00"), 3);
    EXPECT_EQ(v[7], 70);
    EXPECT_EQ(v.sum(1, 70), 70);
    EXPECT_EQ(statutory::dbLineNumber(QStringLiteral("70")), 70);
    // 0 means that the code names no line, which works as a marker because the lines start at 1.
    EXPECT_EQ(statutory::dbLineNumber(QStringLiteral("7a")), 0);
}

TEST(DbVp, TotalAndOnePercentTax)
{
    struct Case {
        const char *e5, *e6, *e7;
        qint64 total, tax;
    };
    // The inputs are texts from edit boxes, so x and an empty string count as 0. The tax is one
    // percent rounded half to even: 1.50 and 2.50 both give 2, and a negative total gives a
    // negative tax.
    for (const Case& c : {Case{"1000", "200", "x", 1200, 12}, Case{"150", "", "0", 150, 2}, Case{"250", "0", "0", 250, 2},
                          Case{"-100", "0", "0", -100, -1}})
    {
        const statutory::DbVpTotals t = statutory::dbVpTotals(QLatin1String(c.e5), QLatin1String(c.e6), QLatin1String(c.e7));
        EXPECT_EQ(t.total, c.total) << c.e5;
        EXPECT_EQ(t.tax, c.tax) << c.e5;
    }
}

class ProfitTaxTest : public test::StatutoryTestBase {
protected:
    // The definitions and the open client dataset are in place before the form is created. Its
    // clock and ledger period are replaced by fixed values, so deadlines, file contents and
    // payment periods do not depend on the day the tests run.
    void SetUp() override
    {
        StatutoryTestBase::SetUp();
        set450();
        definition(450, 251, "251", 1, "");
        dbDefinitions();
        clients.Qclients.open();
        ui = std::make_unique<test::UiScope>();
        ledger::f_reps = &reps;
        form = std::make_unique<statutory::Tf_xml>(dm, shell, clients);
        form->ledgerPeriod = [] { return std::pair{QStringLiteral("01-01-25"), QStringLiteral("31-12-25")}; };
        form->now = [] { return QDateTime(QDate(2026, 2, 20), QTime(0, 0)); };
        test::showActive(form.get());
    }
    // The form goes first, while the report window and the UI scope it was created under still
    // exist; the scope goes last.
    void TearDown() override
    {
        form.reset();
        ledger::f_reps = nullptr;
        ui.reset();
    }

    // A final of the annual accounts (the client-year's value row).
    static void final(int aop, qint64 value)
    {
        // A plain insert, so a test can give each position only once: xml02 has a unique key on
        // kcg, aop and isp. The literal kcg has to match the fixture's knig, client and year.
        db().exec(data::Sql("insert into xml02 (knig, client, godina, kcg, aop, isp, tekovna3) values (?, ?, ?, ?, ?, '', ?)",
                            {Knig, Client, Godina, QStringLiteral("1#1#2025"), aop, value}));
    }
    // Types an amount into the direct-entry view's row of `kod`.
    void type(const char* kod, qint64 amount)
    {
        // The row must already exist, so the form's refresh has to run before this. Posting
        // through the dataset instead of SQL keeps the window's view and its post handling
        // involved.
        ASSERT_TRUE(dm.Qdb2.locate(QStringLiteral("kod"), QLatin1String(kod)));
        dm.Qdb2.edit();
        data::F(dm.Qdb2, "iznos1")->setAsCurrency(core::Currency::fromUnits(amount));
        dm.Qdb2.post();
    }
    qint64 stored(const char* kod) const
    {
        // Goes past the datasets to the table, so a value that exists only on screen is not
        // accepted.
        return db().scalar(data::Sql("select iznos1 from obrazcik2 where knig=? and client=? and godina=? and obrazec='DB' and kod=?",
                                     {Knig, Client, Godina, QLatin1String(kod)}))
            .toLongLong();
    }

    std::unique_ptr<test::UiScope> ui;
    ledger::Tf_reps reps;
    std::unique_ptr<statutory::Tf_xml> form;
};

TEST_F(ProfitTaxTest, RefreshMakesEveryLineAndTheSumsChainUpTheCodes)
{
    // Creates 70 rows in obrazcik1, which are shared by the whole knig, and 70 in obrazcik2, which
    // belong to this client-year.
    form->Button7Click();
    EXPECT_EQ(count("select count(*) from obrazcik1 where obrazec='DB' and knig=1"), 70);
    EXPECT_EQ(count("select count(*) from obrazcik2 where obrazec='DB' and knig=1 and client=1 and godina=2025"), 70);
    // A second refresh adds nothing.
    form->Button7Click();
    EXPECT_EQ(count("select count(*) from obrazcik2"), 70);
    // A row another workstation makes while this one refreshes is taken.
    db().exec(QStringLiteral("delete from obrazcik2 where kod in ('04', '05')"));
    const auto other = test::newConnection();
    dm.Qdb2.beforePost = [&other](data::Dataset& ds) {
        if (data::F(ds, "kod")->asString() == u"05")
            other->exec(data::Sql("insert into obrazcik2 (knig, client, godina, obrazec, kod, iznos1) values (1, 1, 2025, 'DB', '05', 55)", {}));
    };
    form->Button7Click();
    // The hook refers to the local connection and would also fire on the posts further down, so it
    // is removed at once.
    dm.Qdb2.beforePost = nullptr;
    EXPECT_EQ(count("select count(*) from obrazcik2"), 70);
    // The other workstation's 55 is taken over, not overwritten with an empty amount.
    EXPECT_EQ(form->profitTax().line(5), 55);
    type("05", 0);

    // Without finals line 01 reads 0, whatever value row is current.
    final(201, 7);
    form->Button9Click();
    EXPECT_EQ(stored("01"), 0);
    EXPECT_EQ(stored("65"), 7);

    // The chain to expect: 60,000 + 40,000 = 100,000 in 02, with the profit 600,000 in 40, less
    // 50,000 gives 550,000 in 49. A tenth is 55,000 in 50, less 5,000 gives 50,000 in 56, less
    // 20,000 leaves 30,000 in 59.
    final(250, 500000);
    type("03", 60000);
    type("10", 40000);
    type("42", 50000);
    type("52", 5000);
    type("57", 20000);
    form->Button9Click();
    const std::pair<const char*, qint64> expected[] = {{"01", 500000}, {"02", 100000}, {"40", 600000}, {"41", 50000},
                                                       {"49", 550000}, {"50", 55000},  {"51", 5000},   {"56", 50000},
                                                       {"59", 30000},  {"62", 0}};
    for (const auto& [kod, value] : expected) {
        // Checks the table and the window's own values, since the payment order and the return
        // need both to agree.
        EXPECT_EQ(stored(kod), value) << kod;
        EXPECT_EQ(form->profitTax().line(statutory::dbLineNumber(QLatin1String(kod))), value) << kod;
    }

    // The payment order of the tax: line 59 grouped as the workstation groups.
    form->pp50(1, false);
    EXPECT_EQ(data::F(reps.Mtemp, "opis4")->asString(), QStringLiteral("*** ") + grouped(30000));
    // The ledger period is given with two-digit years; the payment order writes it with four and
    // without separators.
    EXPECT_EQ(data::F(reps.Mtemp, "opis3")->asString(), QStringLiteral("01012025-31122025"));
    EXPECT_EQ(data::F(reps.Mtemp, "opis6")->asString(), QStringLiteral("01060"));
    EXPECT_EQ(data::F(reps.Mtemp, "opis7")->asString(), QStringLiteral("711216"));
}

TEST_F(ProfitTaxTest, LossGivesNegativeBaseCarriedLossAndNoTax)
{
    form->Button7Click();
    final(251, 800);
    type("02", 300);   // a sum line typed over is recomputed from its lines
    type("03", 300);
    form->Button9Click();
    EXPECT_EQ(stored("01"), -800);
    EXPECT_EQ(stored("40"), -500);
    EXPECT_EQ(stored("62"), 500);
    EXPECT_EQ(stored("49"), 0);
    EXPECT_EQ(stored("50"), 0);
}

TEST_F(ProfitTaxTest, FormulasOnlyMoveTheirVLinesAndTheViewSwitchKeepsTheLine)
{
    form->Button7Click();
    // Fills the trial balance that formulas are evaluated against; without it account 120 would
    // have no balance for the V line to take.
    accounts.prvRefresh(450);
    // A "V" line follows its formula: 120 is the balance of 120 (1,300)...
    ASSERT_TRUE(dm.Qdb1.locate(QStringLiteral("kod"), QStringLiteral("03")));
    // Copies the recommended formula into the current row and computes its amount at once; the
    // balance of 1,300.40 is stored as 1,300.
    form->DBText10DblClick();
    EXPECT_EQ(data::F(dm.Qdb1, "formula")->asString(), QStringLiteral("120"));
    const qint64 line3 = stored("03");
    EXPECT_EQ(line3, 1300);
    // ... a sum line's formula changes nothing.
    ASSERT_TRUE(dm.Qdb1.locate(QStringLiteral("kod"), QStringLiteral("40")));
    // A formula typed on a sum line is saved but not evaluated: the amount stays 0 here and is set
    // only by the recalculation of the sums.
    dm.Qdb1.edit();
    data::F(dm.Qdb1, "formula")->setAsString(QStringLiteral("999"));
    dm.Qdb1.post();
    EXPECT_EQ(stored("40"), 0);
    form->DBText10DblClick();   // no recommended formula for a sum line
    EXPECT_EQ(data::F(dm.Qdb1, "formula")->asString(), QStringLiteral("999"));

    form->Button8Click();
    EXPECT_EQ(stored("02"), line3);
    EXPECT_EQ(stored("40"), line3);

    ASSERT_TRUE(dm.Qdb1.locate(QStringLiteral("kod"), QStringLiteral("40")));
    form->RadioButton2->setChecked(true);
    form->RadioButton2Click();
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also depend
    // on its parents and on the page being shown.
    EXPECT_FALSE(form->DBGrid7->isHidden());
    EXPECT_TRUE(form->DBGrid6->isHidden());
    EXPECT_FALSE(form->Button9->isHidden());
    EXPECT_EQ(data::F(dm.Qdb2, "kod")->asString(), QStringLiteral("40"));
    ASSERT_TRUE(dm.Qdb2.locate(QStringLiteral("kod"), QStringLiteral("59")));
    form->RadioButton1->setChecked(true);
    form->RadioButton1Click();
    EXPECT_EQ(data::F(dm.Qdb1, "kod")->asString(), QStringLiteral("59"));
    EXPECT_FALSE(form->DBGrid6->isHidden());
    // Checks the button only up to the page control, so a disabled window further out would not
    // matter.
    EXPECT_TRUE(form->Button8->isEnabledTo(form->PageControl1));
}

TEST_F(ProfitTaxTest, DbVpBoxesFromTheFinalsAndTheirTotals)
{
    final(201, 1000);
    final(223, 200);
    // Fills the boxes from positions 201, 223 and 244, giving 1,000 + 200 + 0 = 1,200 and one
    // percent of it, 12.
    form->Button10Click();
    EXPECT_EQ(form->Edit5->text(), QStringLiteral("1000"));
    EXPECT_EQ(form->Edit7->text(), QStringLiteral("0"));   // 244 has no value row
    EXPECT_EQ(form->Edit4->text(), QStringLiteral("1200"));
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("12"));
    // Changing a box recalculates at once, without a button. The text that is no number counts as
    // 0, so the 200 drops out and the tax falls to 10.
    form->Edit6->setText(QStringLiteral("x"));
    EXPECT_EQ(form->Edit4->text(), QStringLiteral("1000"));
    EXPECT_EQ(form->Edit9->text(), QStringLiteral("10"));
}

// The children of the root by name, in order.
QStringList childNames(const QDomElement& root)
{
    QStringList names;
    // Walks elements only, skipping text between them, and keeps repeated names, which the check
    // for two receipt dates needs.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

// A complete filing for 2024 made in February 2025, with the name left to the caller because the
// company form is read from it. The period dates are optional values and are dereferenced
// directly, which is valid only because both texts are real dates.
statutory::ProfitTaxFiling filing(const QString& name)
{
    statutory::ProfitTaxFiling f;
    f.client.client = 1;
    f.client.cl_ime = name;
    f.client.cl_adresa = QStringLiteral("ул. Прва 1");
    f.client.cl_mesto = QStringLiteral("Скопје");
    f.client.cl_edb = QStringLiteral("МК4030000000001");
    f.godina = 2024;
    f.datumOd = *statutory::returnPeriodDate(QStringLiteral("01-01-24"));
    f.datumDo = *statutory::returnPeriodDate(QStringLiteral("31-12-24"));
    f.now = QDateTime(QDate(2025, 2, 20), QTime(0, 0));
    return f;
}

TEST(DbXml, SeventyInputsAroundTheSurchargeFlagAndTwoReceiptDates)
{
    // Only three of the 70 lines have amounts, so the rest show what an absent line looks like in
    // the file.
    const office::XmlDocument doc = statutory::dbDocument(filing(QStringLiteral("Фирма ДОО")), {{7, 700}, {59, 30000}, {70, -1}});
    const QDomElement root = doc.dom().documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("danocen_bilans_db2019"));
    const QStringList names = childNames(root);
    // Compares names and order together, since an element in the wrong place is as much a
    // difference as a missing one.
    EXPECT_EQ(names.mid(0, 15), (QStringList{"ujp_prijava_broj", "datumpriem", "zastitni_drustva", "tirz", "kazneno_popravni",
                                             "edb", "naziv_adresa", "telefon", "email", "datum_od", "datum_do", "deadline",
                                             "ispravka_na_prijava", "ujp_prijava_broj_ispravka", "input01"}));
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^input\\d\\d$"))).size(), 70);
    EXPECT_EQ(names.indexOf(QStringLiteral("znak_za_doplata")), names.indexOf(QStringLiteral("input58")) + 1);
    EXPECT_EQ(names.indexOf(QStringLiteral("input59")), names.indexOf(QStringLiteral("znak_za_doplata")) + 1);
    EXPECT_EQ(names.count(QStringLiteral("datumpriem")), 2);
    // The element appears twice under one name: the first is left empty and the last carries the
    // filing date, so they must be fetched from opposite ends.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("datumpriem")).text(), QString());
    EXPECT_EQ(root.lastChildElement(QStringLiteral("datumpriem")).text(), QStringLiteral("20/02/2025"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("deadline")).text(), QStringLiteral("28/02/2025"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("datum_od")).text(), QStringLiteral("01/01/2024"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("input07")).text(), QStringLiteral("700"));
    // A line without an amount is written as an empty element, not as 0 and not left out.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("input08")).text(), QString());
    EXPECT_EQ(root.firstChildElement(QStringLiteral("input59")).text(), QStringLiteral("30000"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("input70")).text(), QStringLiteral("-1"));
    // The deadline is 28 February of the following year, also when that year is a leap year: 2023
    // gives 28/02/2024, not the 29th.
    EXPECT_EQ(statutory::profitTaxDeadline(2023), QStringLiteral("28/02/2024"));
    // The blank mask of a date box yields no date, which callers have to check before using the
    // result.
    EXPECT_FALSE(statutory::returnPeriodDate(QStringLiteral("  -  -  ")));
}

TEST(DbVpXml, CompanyFormFlagsActivityAndTheBoxes)
{
    struct Case {
        const char* name;
        bool dooel, doo, jtd;
    };
    // ДООЕЛ begins with ДОО, so a plain search for the shorter form would match both. The first
    // case requires that only the longer one is flagged.
    const Case cases[] = {{"Трговско друштво ДООЕЛ Скопје", true, false, false},
                          {"Петровски и други ЈТД", false, false, true},
                          {"Маркет ДОО", false, true, false}};
    const statutory::DbVpBoxes boxes{"2024", "1200", "1000", "200", "0", "1", "12", "0"};
    // A missing element also reads as false, so the negative checks alone do not prove that the
    // flag was written.
    const auto flag = [](const QDomElement& root, const char* name) {
        return root.firstChildElement(QLatin1String(name)).text() == u"true";
    };
    for (const Case& c : cases) {
        const office::XmlDocument doc = statutory::dbVpDocument(filing(QString::fromUtf8(c.name)),
                                                                QStringLiteral("46.190  Посредување во трговија"), boxes);
        const QDomElement root = doc.dom().documentElement();
        EXPECT_EQ(flag(root, "dooel_ch"), c.dooel) << c.name;
        EXPECT_EQ(flag(root, "doo_ch"), c.doo) << c.name;
        EXPECT_EQ(flag(root, "javno_trg_drustvo"), c.jtd) << c.name;
        EXPECT_FALSE(flag(root, "akcion_ch"));
        // The activity text is split at its first gap into code and name, and the two spaces
        // between them must not end up in either part.
        EXPECT_EQ(root.firstChildElement(QStringLiteral("nace_prv")).text(), QStringLiteral("46.190"));
        EXPECT_EQ(root.firstChildElement(QStringLiteral("naziv_dejnost")).text(), QStringLiteral("Посредување во трговија"));
        EXPECT_EQ(root.firstChildElement(QStringLiteral("rok")).text(), QStringLiteral("28/02/2025"));
        EXPECT_EQ(root.firstChildElement(QStringLiteral("prop_stapka")).text(), QStringLiteral("1"));
        EXPECT_EQ(root.firstChildElement(QStringLiteral("god_danok")).text(), QStringLiteral("12"));
    }
    // Without an activity both elements are still present but empty; splitting an empty text must
    // not fail.
    const QDomElement none = statutory::dbVpDocument(filing(QStringLiteral("Маркет ДОО")), QString(), boxes).dom().documentElement();
    EXPECT_EQ(none.firstChildElement(QStringLiteral("nace_prv")).text(), QString());
    EXPECT_EQ(none.firstChildElement(QStringLiteral("naziv_dejnost")).text(), QString());
    EXPECT_EQ(childNames(none).first(), QStringLiteral("embg"));
}

TEST_F(ProfitTaxTest, FilesGoToTheClientFolderAndABoxWithoutADateWritesNothing)
{
    QTemporaryDir root;
    core::Settings::instance().setValue(QStringLiteral("folders.statutory"), root.path());
    // The setting is global, so it is emptied again on every way out, including a failed ASSERT.
    // Being declared after the temporary folder, the guard runs before the folder is removed.
    const auto restore = qScopeGuard([] { core::Settings::instance().setValue(QStringLiteral("folders.statutory"), QString()); });
    form->Button7Click();
    type("07", 700);
    form->Kreiraj_DB();
    // The folder is derived with the same function the program offers, so the test does not repeat
    // its naming rule.
    const QString folder = statutory::clientFolder(root.path(), Godina, Client, QStringLiteral("Прв клиент"));
    const QString path = QDir(folder).filePath(QStringLiteral("DB.xml"));
    ASSERT_TRUE(QFileInfo::exists(path));
    const QDomElement doc = office::readXmlFile(path).documentElement();
    EXPECT_EQ(doc.firstChildElement(QStringLiteral("input07")).text(), QStringLiteral("700"));
    EXPECT_EQ(doc.firstChildElement(QStringLiteral("deadline")).text(), QStringLiteral("28/02/2026"));
    EXPECT_EQ(doc.firstChildElement(QStringLiteral("datum_do")).text(), QStringLiteral("31/12/2025"));

    form->Kreiraj_DBVP();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("DB_VP.xml"))));

    // The earlier file has to go first, otherwise its presence would hide whether the refused call
    // wrote anything.
    QFile::remove(path);
    form->ledgerPeriod = [] { return std::pair{QStringLiteral("  -  -  "), QStringLiteral("31-12-25")}; };
    // The expected message is registered beforehand because it appears while Kreiraj_DB is still
    // running.
    ui->dialogs().expectMessage(QStringLiteral("не е датум"));
    form->Kreiraj_DB();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ProfitTaxTest, MailedPaymentOrderIsAPdfInTheTempFolderAndAFilledMail)
{
    db().exec(data::Sql("update clients set email='klient@primer.mk', upravitel='Ана Петрова', cl_mesto='Скопје' where knig=1 and client=1", {}));
    // The client row was changed by SQL, so the open dataset must be read again before the mail
    // takes its recipient and greeting from it.
    clients.Qclients.refresh();
    // A zero amount is accepted: the order is still made and prints 0.
    form->Edit5->setText(QStringLiteral("0"));
    // The first argument picks the DB-VP tax, which has a different code in opis6 than the DB tax;
    // the second asks for a mail instead of only the order.
    form->pp50(2, true);
    EXPECT_EQ(data::F(reps.Mtemp, "opis4")->asString(), QStringLiteral("*** 0"));
    EXPECT_EQ(data::F(reps.Mtemp, "opis6")->asString(), QStringLiteral("01151"));
    // The mail window is reached through a global pointer; the ASSERT stops the test before the
    // lines below would use a null one.
    ASSERT_TRUE(shell::f_mail);
    const QString pdf = shell::f_mail->Edit3->text();
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("Uplatnica PP50 za данок на добивка.pdf"));
    EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(core::paths::tempDir()).absoluteFilePath());
    // An existing name is not enough: the file must have content by the time it is attached.
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(shell::f_mail->Edit1->text(), QStringLiteral("klient@primer.mk"));
    EXPECT_EQ(shell::f_mail->Edit2->text(), QStringLiteral("Uplatnica PP50 za данок на добивка.pdf"));
    EXPECT_EQ(shell::f_mail->Memo1->toPlainText().split(u'\n'),
              (QStringList{"Здраво Ана Петрова,", "", "Во прилог е уплатницата за данок на добивка", "",
                           QStringLiteral("Поздрав, ") + data::text(shell.Qcomp, "user_ime")}));
    // The amount is on the printed page.
    const report::PreparedReport pages = statutory::preparePp50(statutory::pp50DbVp({}, Godina, QStringLiteral("12")));
    EXPECT_TRUE(pages.pageText(0).contains(QStringLiteral("*** 12")));
    // The mail window is still there after pp50 returns, so the test frees it.
    delete shell::f_mail;
}

TEST(Pp50, PeriodsAmountsAndRefusals)
{
    const statutory::Pp50Payer p{QStringLiteral("Фирма"), QStringLiteral("Битола"), QStringLiteral("МК4002000000001"),
                                 QStringLiteral("02"), {}, {}};
    // The period runs from the first to the last day of the month, so February ends on the 29th in
    // 2024 and on the 28th in 2025.
    const statutory::Pp50Order feb24 = statutory::pp50Advance(p, 2024, 2, 5000);
    EXPECT_EQ(feb24.opis3, QStringLiteral("01022024-29022024"));
    EXPECT_EQ(statutory::pp50Advance(p, 2025, 2, 5000).opis3, QStringLiteral("01022025-28022025"));
    EXPECT_EQ(feb24.opis4, QStringLiteral("*** 5000"));
    EXPECT_EQ(feb24.opis6 + feb24.opis7, QStringLiteral("01076711212"));
    EXPECT_EQ(feb24.opis15, QStringLiteral("Аконтација за данок на добивка за 2м/2024"));
    EXPECT_EQ(feb24.fileName, QStringLiteral("Uplatnica PP50 za akontacija za 2 mesec.pdf"));
    EXPECT_EQ(feb24.opis1, QStringLiteral("Фирма, Битола"));
    // The letters in front of the tax number are dropped and only the digits are printed.
    EXPECT_EQ(feb24.opis2, QStringLiteral("4002000000001"));
    // Months outside 1 to 12 are refused on both sides, so no order with an impossible period is
    // produced.
    for (int bad : {0, 13})
        EXPECT_THROW(statutory::pp50Advance(p, 2024, bad, 1), core::KovraError);

    // The VAT order takes its period from the two dates, while the number 3 only shows up in the
    // file name here.
    const statutory::Pp50Order vat = statutory::pp50Vat(p, 3, QDate(2025, 3, 1), QDate(2025, 3, 31), 18000);
    EXPECT_EQ(vat.opis3, QStringLiteral("01032025-31032025"));
    EXPECT_EQ(vat.opis4, QStringLiteral("*** 18000"));
    EXPECT_EQ(vat.opis6 + vat.opis7, QStringLiteral("02687714116"));
    EXPECT_EQ(vat.fileName, QStringLiteral("Uplatnica PP50 za ddv 3.pdf"));
    try {
        // A negative amount means a refund. The call must throw, and the exact text is compared
        // because the operator reads it.
        statutory::pp50Vat(p, 3, QDate(2025, 3, 1), QDate(2025, 3, 31), -1);
        ADD_FAILURE() << "a refund has no payment order";
    } catch (const core::KovraError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Пријавата е за поврат: нема уплатница"));
    }
}

} // namespace
