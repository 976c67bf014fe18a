// The employee master: numbering, defaults and derived values of Qpl_rab,
// its guards, the employee search and the link to business partners.

#include "core/text.h"
#include "payroll_fixture.h"
#include "support/ui_harness.h"

namespace kovra::payroll::testing {
namespace {

// Tests on the employee dataset Qpl_rab with its gate open. Rows made with add go through the
// dataset and so get numbering, defaults and derived values; rows made with the employee helper
// are put in as given. Results are mostly read back with stored, which asks the table and not the
// dataset. Derived fixtures change the client's settings through rabFir.
class EmployeeTest : public PayrollTest {
protected:
    // prg_tris is the programme a new employee starts with. rab_fir decides whether saving an
    // employee also makes a business partner for him.
    QVariantMap clientColumns() const override
    {
        return {{"prg_tris", "P1"}, {"rab_fir", rabFir ? 1 : 0}};
    }
    void SetUp() override
    {
        PayrollTest::SetUp();
        // With this gate closed the dataset refuses edits, inserts and deletes, apart from bulk
        // import and the HR form's edit.
        dm.rabMozePromeni = true;
    }
    data::Field* R(const char* name) { return dm.Qpl_rab.fieldByName(QLatin1String(name)); }
    // A new employee through the dataset; its code.
    int add(const QString& ime, const QString& prezime = QStringLiteral("Петровски"),
            const QVariantMap& columns = {})
    {
        // Further columns are set after the names and so can override them. The map is walked in
        // key order, not in the order written in the test.
        dm.Qpl_rab.append();
        R("ime")->setAsString(ime);
        R("prezime")->setAsString(prezime);
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            dm.Qpl_rab.fieldByName(it.key())->setValue(it.value());
        dm.saveEmployee();
        // Read only after the save, because the code shown while typing may be replaced when the
        // row is written.
        return R("sifra")->asInteger();
    }
    QVariant stored(int sifra, const char* column)
    {
        // Reads the table, so a value that is only in the dataset's buffer does not count. The
        // column is put into the text because a placeholder can stand only for a value.
        return db().scalar(data::Sql(QStringLiteral("select %1 from pl_rab where kn_cli='1#7' and sifra=?")
                                         .arg(QLatin1String(column)),
                                     {sifra}));
    }
    void rights(const QStringList& granted)
    {
        // The three flags are cleared first, so the user ends up with exactly the listed rights
        // and nothing left from the previous case. The datasets are reopened afterwards, since the
        // update goes directly to the table.
        db().exec(data::Sql("update users set f03=0, f07=0, tex_kart=0 where user_id='op1'"));
        for (const QString& r : granted)
            db().exec(data::Sql(QStringLiteral("update users set %1=1 where user_id='op1'").arg(r)));
        (void)shell.activation.reopenDatasets(shell.session());
        dm.Qpl_rab.open();
    }
    bool rabFir = false;
    test::UiScope ui;
};

TEST_F(EmployeeTest, CodesAreTheHighestPlusOneAtTheSave)
{
    EXPECT_EQ(add(QStringLiteral("Прв")), 1);
    // Codes 1 to 5 exist and 3 is deleted again. The next code is 6: the highest plus one, never a
    // gap.
    for (int s = 2; s <= 5; ++s)
        employee(s);
    db().exec(data::Sql("delete from pl_rab where sifra=3"));
    // The delete went past the dataset, which has to read the table again.
    dm.Qpl_rab.refresh();
    EXPECT_EQ(add(QStringLiteral("Шести")), 6);

    // Another workstation took the code shown while the row was typed.
    dm.Qpl_rab.append();
    EXPECT_EQ(R("sifra")->asInteger(), 7);
    // Takes code 7 behind the dataset's back while the open row still shows it. The post must read
    // the highest code again and move to 8.
    db().exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra) values (1, 7, '1#7', 7, '1#7#7')"));
    R("ime")->setAsString(QStringLiteral("Осми"));
    // Posted as the grid posts it: the code is read and the row written in
    // one transaction.
    bool inTransaction = false;
    // The callback runs while the post is still under way, which lets the test see the transaction
    // from inside. After the post it must be closed.
    dm.employeeAdded = [&](int) { inTransaction = db().inTransaction(); };
    dm.Qpl_rab.post();
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(R("sifra")->asInteger(), 8);
    EXPECT_EQ(stored(8, "ime").toString(), QStringLiteral("Осми"));
    // The derived key follows the final code 8, not the 7 first shown.
    EXPECT_EQ(stored(8, "csifra").toString(), QStringLiteral("1#7#8"));
}

TEST_F(EmployeeTest, NewEmployeeDefaultsAndDerivedValues)
{
    // The counter goes up by one for the whole save, although two point columns are set.
    const int before = dm.bodpromeni;
    const int s = add(QStringLiteral("Марија"), QStringLiteral("Шишковска"),
                      {{"mbroj", "0101990450011"}, {"bod1", 1.5}, {"bod2", 2}, {"programa", "пр"}, {"firma", 14}});
    EXPECT_EQ(dm.bodpromeni, before + 1);
    EXPECT_EQ(stored(s, "knig").toInt(), 1);
    EXPECT_EQ(stored(s, "client").toInt(), 7);
    EXPECT_EQ(stored(s, "konto").toString(), QStringLiteral("401130"));
    EXPECT_EQ(stored(s, "pez").toString(), QStringLiteral("0000"));
    EXPECT_EQ(stored(s, "aktiven").toInt(), 1);
    // Gender was not given, so this is the default; it is not worked out from the name.
    EXPECT_EQ(stored(s, "pol").toString(), QStringLiteral("M"));
    // The total is the sum of the parts: 1.5 + 2 = 3.5.
    EXPECT_EQ(Currency::fromString(stored(s, "bod").toString()), C("3.5"));
    EXPECT_EQ(stored(s, "programa").toString(), core::mb_en2(QStringLiteral("пр")));
    // The search text is name, surname and personal number joined by #, in Latin capitals without
    // diacritics, so Ш becomes S. The employee search relies on this form.
    EXPECT_EQ(stored(s, "zbirno").toString(), QStringLiteral("MARIJA#SISKOVSKA#0101990450011"));
    EXPECT_EQ(stored(s, "cfirma").toString(), shell.scope().cfirma(14));

    // The client's programme is the default; no partner clears the key.
    dm.Qpl_rab.append();
    EXPECT_EQ(R("programa")->asString(), QStringLiteral("P1"));
    // Setting the partner number to 0 empties the derived key at once, before any post.
    R("firma")->setAsInteger(0);
    EXPECT_EQ(R("cfirma")->asString(), QString());
    dm.Qpl_rab.cancel();
}

TEST_F(EmployeeTest, GenderIsStoredAsMOrZ)
{
    const struct {
        // Only ж and z, in either case, give Z. Everything else falls back to M, including letters
        // that mean nothing here. The conversion happens when the field is set, so the row needs
        // no post.
        const char* typed;
        const char* kept;
    } cases[] = {{"ж", "Z"}, {"Ж", "Z"}, {"z", "Z"}, {"м", "M"}, {"m", "M"}, {"x", "M"}, {"а", "M"}};
    dm.Qpl_rab.append();
    for (const auto& c : cases) {
        R("pol")->setAsString(QString::fromUtf8(c.typed));
        EXPECT_EQ(R("pol")->asString(), QLatin1String(c.kept)) << c.typed;
    }
    dm.Qpl_rab.cancel();
}

TEST_F(EmployeeTest, ChangesNeedTheGateAndARight)
{
    employee(1);
    // A change needs the gate and at least one of the three rights. Bulk import and the HR form's
    // edit replace the gate: their cases pass with it closed, while the payroll right alone does
    // not.
    const struct {
        const char* name;
        bool gate, import, hr;
        QStringList rights;
        bool changes;
    } cases[] = {
        {"gate and payroll right", true, false, false, {"f03"}, true},
        {"gate and HR right", true, false, false, {"f07"}, true},
        {"gate and work-card right", true, false, false, {"tex_kart"}, true},
        {"gate without a right", true, false, false, {}, false},
        {"gate unticked", false, false, false, {"f03"}, false},
        {"bulk import", false, true, false, {"f03"}, true},
        {"HR form's edit", false, false, true, {"f07"}, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        rights(c.rights);
        dm.rabMozePromeni = c.gate;
        dm.flagimport = c.import;
        const bool hr = c.hr;
        // The flag is copied into the callback, which stays set on dm after this round of the
        // loop.
        dm.hrEdit = [hr] { return hr; };
        // A new name for each case: otherwise a refused edit could pass for a successful one
        // through a name stored earlier.
        const QString name = QStringLiteral("Име-%1").arg(++n);
        // Needed in each round, because the append and cancel of the round before can leave
        // another record current.
        dm.Qpl_rab.locate(QStringLiteral("sifra"), 1);
        dm.Qpl_rab.edit();
        // A refused edit leaves the dataset out of the Edit state. The field is then not touched
        // and the stored name stays as it was.
        if (dm.Qpl_rab.state() == data::DatasetState::Edit) {
            R("ime")->setAsString(name);
            dm.saveEmployee();
        }
        EXPECT_EQ(stored(1, "ime").toString() == name, c.changes) << c.name;
        // Inserting follows the same rule as editing. The row is cancelled, so employee 1 remains
        // the only one.
        dm.Qpl_rab.append();
        const bool inserts = dm.Qpl_rab.state() == data::DatasetState::Insert;
        dm.Qpl_rab.cancel();
        EXPECT_EQ(inserts, c.changes) << c.name;
    }
}

TEST_F(EmployeeTest, DeleteNeedsTheWholeDocumentPermission)
{
    employee(1);
    employee(2);
    // Without the permission the delete only shows the advice to mark the employee inactive; both
    // rows stay.
    ui.dialogs().expectMessage(QStringLiteral("Не се препорачува бришење на вработен. означете го како неактивен."));
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 2);
    dm.Qpl_rab.remove();
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab")), 2);

    // Without the gate nothing is asked and nothing goes.
    shell.setWholeDocument(true);
    // The gate is checked as well, and silently: the permission alone removes nothing and shows no
    // message.
    dm.rabMozePromeni = false;
    dm.Qpl_rab.remove();
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab")), 2);

    dm.rabMozePromeni = true;
    dm.Qpl_rab.remove();
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab where sifra=2")), 0);
    // Still only the message from the first attempt; neither the refused nor the successful delete
    // added one.
    EXPECT_EQ(ui.dialogs().messages().size(), 1);
}

TEST_F(EmployeeTest, ActiveFilter)
{
    employee(1);
    employee(2, {{"aktiven", 0}});
    // The dataset's filter hides employees with aktiven 0. Switching it off brings them back
    // without reopening.
    dm.Qpl_rab.setFiltered(true);
    EXPECT_EQ(dm.Qpl_rab.recordCount(), 1);
    dm.Qpl_rab.setFiltered(false);
    EXPECT_EQ(dm.Qpl_rab.recordCount(), 2);
}

// Codes 1 to 4 come from add, in this order, and have a search text built by the dataset. Employee
// 12 is put in with a fixed one, which also leaves a gap after 4.
class EmployeeSearchTest : public EmployeeTest {
protected:
    void SetUp() override
    {
        EmployeeTest::SetUp();
        add(QStringLiteral("Петар"), QStringLiteral("Шишков"), {{"mbroj", "1204985450021"}, {"transakciona", "300000001234567"}});
        add(QStringLiteral("Ана"), QStringLiteral("Шишкова"), {{"mbroj", "0307990455099"}});
        // Employees 3 and 4 differ only where one has % or an apostrophe and the other X. If the
        // search took % as a wildcard, it would find both. Employee 4 is inactive as well.
        add(QStringLiteral("AB%CD"), QStringLiteral("O'BRIEN"));
        add(QStringLiteral("ABXCD"), QStringLiteral("OXBRIEN"), {{"aktiven", 0}});
        employee(12, {{"zbirno", "DVANAESETI"}});
    }
    // Keeps the order of the result list, so a comparison also checks the sorting. Leaves Qbaraj
    // at its end.
    QList<int> found()
    {
        QList<int> codes;
        for (dm.Qbaraj.first(); !dm.Qbaraj.eof(); dm.Qbaraj.next())
            codes << dm.Qbaraj.fieldByName(QStringLiteral("sifra"))->asInteger();
        return codes;
    }
};

TEST_F(EmployeeSearchTest, EveryWordInNameNumberOrAccount)
{
    // Every word must occur, in any order. "sis 4985" finds only employee 1: both surnames contain
    // SIS, but only his personal number contains 4985. Cyrillic text is converted first, so "шиш"
    // works like "sis". "sisko" lists 2 before 1 because ANA sorts before PETAR. With aktiven 1
    // the inactive employee 4 is left out, with 0 he is found. A double space does not count as an
    // extra word.
    const struct {
        const char* text;
        int aktiven;
        QList<int> codes;   // in zbirno order
    } cases[] = {
        {"sis 4985", 0, {1}},
        {"шиш 4985", 0, {1}},
        {"sisko", 0, {2, 1}},
        {"1234567", 0, {1}},
        {"nowhere", 0, {}},
        {"b%c", 0, {3}},
        {"o'b", 0, {3}},
        {"abxcd", 0, {4}},
        {"abxcd", 1, {}},
        {"sis  ana", 0, {2}},
    };
    for (const auto& c : cases) {
        dm.barajime(QString::fromUtf8(c.text), c.aktiven);
        EXPECT_EQ(found(), c.codes) << c.text;
    }
    // A blank text keeps the last list.
    dm.barajime(QStringLiteral("sisko"), 0);
    // The loop ended on a list with employee 2 alone, so the search before this one makes sure a
    // kept list can be told from an older one.
    dm.barajime(QStringLiteral(" "), 0);
    EXPECT_EQ(found(), (QList<int>{2, 1}));
}

TEST_F(EmployeeSearchTest, CodeBoxMovesToACodeOrSearches)
{
    using CB = Dm2Payroll::CodeBox;
    // A number that is an existing code moves to that employee, also when letters stand before it,
    // as in ab12. Other input goes to the search: 120498545 is no code but the beginning of a
    // personal number, and 77 is neither.
    const struct {
        const char* text;
        CB outcome;
        int current;   // the employee current afterwards (0: not checked)
    } cases[] = {
        {"ab12", CB::Moved, 12},
        {"2", CB::Moved, 2},
        {"120498545", CB::Listed, 0},
        {"77", CB::NothingFound, 0},
        {"ana", CB::Listed, 0},
        {"", CB::Blank, 0},
    };
    for (const auto& c : cases) {
        // Each case starts from the first employee, so being on 12 or 2 afterwards means the box
        // really moved there.
        dm.Qpl_rab.first();
        EXPECT_EQ(dm.codeBox(QString::fromUtf8(c.text)), c.outcome) << c.text;
        if (c.current) {
            EXPECT_EQ(R("sifra")->asInteger(), c.current) << c.text;
        }
    }
    // Run again because the later cases of the loop searched too and may have replaced the list.
    dm.codeBox(QStringLiteral("120498545"));
    EXPECT_EQ(found(), QList<int>{1});
}

class EmployeePartnerTest : public EmployeeTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up, so that clientColumns already returns 1 when the client is
        // created there.
        rabFir = true;
        EmployeeTest::SetUp();
    }
    void partner(int firma)
    {
        test::Scenario(db(), shell.session()).partner(firma, QStringLiteral("Фирма %1").arg(firma));
    }
    // Finds the partner by the employee's key, such as 1#7#1, so it also checks that the link from
    // partner to employee is stored.
    QVariant partnerOf(int sifra, const char* column)
    {
        return db().scalar(data::Sql(QStringLiteral("select %1 from firmi where rcsifra=?").arg(QLatin1String(column)),
                                     {QStringLiteral("1#7#%1").arg(sifra)}));
    }
};

TEST_F(EmployeePartnerTest, NumbersFrom50001AboveTheGroup)
{
    // An ordinary partner with a low number must not pull the numbering down: employees still
    // start at 50001.
    partner(120);
    const int a = add(QStringLiteral("Петар"), QStringLiteral("Петров"),
                      {{"mbroj", "1204985450021"}, {"transakciona", "300000001234567"}, {"opstina", "12"}});
    const int b = add(QStringLiteral("Ана"));
    EXPECT_EQ(stored(a, "firma").toInt(), 50001);
    EXPECT_EQ(stored(b, "firma").toInt(), 50002);
    EXPECT_EQ(stored(a, "cfirma").toString(), shell.scope().cfirma(50001));
    EXPECT_EQ(partnerOf(a, "firma").toInt(), 50001);
    EXPECT_EQ(partnerOf(a, "rab").toInt(), 1);
    EXPECT_EQ(partnerOf(a, "rsifra").toInt(), a);
    EXPECT_EQ(partnerOf(a, "fir_ime").toString(), QStringLiteral("Петар Петров"));
    EXPECT_EQ(partnerOf(a, "fir_smetka1").toString(), QStringLiteral("300000001234567"));
    EXPECT_EQ(partnerOf(a, "fir_edb").toString(), QStringLiteral("1204985450021"));
    EXPECT_EQ(partnerOf(a, "opstina").toInt(), 12);

    // A partner above the range moves the numbering up. The next number is the highest plus one,
    // 60001, and not 50003.
    partner(60000);
    EXPECT_EQ(stored(add(QStringLiteral("Трет")), "firma").toInt(), 60001);

    // Renaming the employee renames its partner; no second partner.
    dm.Qpl_rab.locate(QStringLiteral("sifra"), a);
    // The link already exists, so the save updates the partner's name instead of making a new
    // partner.
    dm.Qpl_rab.edit();
    R("prezime")->setAsString(QStringLiteral("Петревски"));
    dm.saveEmployee();
    EXPECT_EQ(partnerOf(a, "fir_ime").toString(), QStringLiteral("Петар Петревски"));
    // One partner for each of the three employees added; 120 and 60000 do not carry the employee
    // mark.
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where rab=1")), 3);
}

TEST_F(EmployeePartnerTest, ACopiedEmployeeGetsItsOwnPartner)
{
    const int a = add(QStringLiteral("Петар"), QStringLiteral("Петров"), {{"mbroj", "1204985450021"}, {"bod", 2}});
    // After the copy the new employee is the current record, which is how its code is read below.
    ASSERT_TRUE(dm.copyToNewEmployee());
    const int b = R("sifra")->asInteger();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(stored(b, "prezime").toString(), QStringLiteral("Петров"));
    EXPECT_EQ(stored(b, "mbroj").toString(), QStringLiteral("1204985450021"));
    EXPECT_EQ(stored(a, "firma").toInt(), 50001);
    // The partner number is the one thing that must not be copied here, or two employees would
    // share a partner. The original keeps 50001.
    EXPECT_EQ(stored(b, "firma").toInt(), 50002);
    EXPECT_EQ(partnerOf(b, "firma").toInt(), 50002);

    // The copy obeys the gate too: it returns false and adds no row.
    dm.rabMozePromeni = false;
    EXPECT_FALSE(dm.copyToNewEmployee());
    EXPECT_EQ(count(QStringLiteral("select count(*) from pl_rab")), 2);
}

TEST_F(EmployeeTest, ACopyKeepsThePartnerWithoutTheClientsChoice)
{
    // With rab_fir 0 no partner is made, so the copy takes over number 77 together with the other
    // columns.
    const int a = add(QStringLiteral("Петар"), QStringLiteral("Петров"), {{"firma", 77}, {"kr2", 3}});
    ASSERT_TRUE(dm.copyToNewEmployee());
    const int b = R("sifra")->asInteger();
    EXPECT_NE(a, b);
    EXPECT_EQ(stored(b, "firma").toInt(), 77);
    EXPECT_EQ(stored(b, "kr2").toInt(), 3);
    EXPECT_EQ(stored(b, "cfirma").toString(), shell.scope().cfirma(77));
}

TEST_F(EmployeeTest, GrossPointsForActiveEmployeesWithout)
{
    month(QStringLiteral("05"), QString());
    // Only employee 1 qualifies: 2 is inactive, 3 already has gross points and 4 has no points to
    // start from.
    employee(1, {{"bod", 100}});
    employee(2, {{"bod", 100}, {"aktiven", 0}});
    employee(3, {{"bod", 100}, {"bodb", 5}});
    employee(4);
    dm.laterPointValue = [] { return C("200"); };
    ASSERT_TRUE(dm.bodBruto());
    const Currency bodb = Currency::fromString(stored(1, "bodb").toString());
    EXPECT_EQ(Currency::fromString(stored(2, "bodb").toString()), Currency{});
    EXPECT_EQ(Currency::fromString(stored(3, "bodb").toString()), C("5"));
    EXPECT_EQ(Currency::fromString(stored(4, "bodb").toString()), Currency{});
    // The gross of the stored points pays the net of 200 x 100, within the
    // rounding of four decimals.
    const Currency net = dm.grossNet().Brutovoneto(bodb * C("200"), C("176"), {}, {}, {}, {});
    EXPECT_GE(net, C("19999"));
    EXPECT_LE(net, C("20001"));
    EXPECT_GT(bodb, C("100"));

    // A point value of 0 counts as 1.
    db().exec(data::Sql("update pl_rab set bodb=0"));
    dm.Qpl_rab.refresh();
    dm.laterPointValue = [] { return Currency{}; };
    ASSERT_TRUE(dm.bodBruto());
    const Currency one = Currency::fromString(stored(1, "bodb").toString());
    dm.laterPointValue = [] { return C("1"); };
    db().exec(data::Sql("update pl_rab set bodb=0"));
    dm.Qpl_rab.refresh();
    ASSERT_TRUE(dm.bodBruto());
    EXPECT_EQ(Currency::fromString(stored(1, "bodb").toString()), one);
    // Without this the equality above would also hold if both runs had stored 0.
    EXPECT_GT(one, Currency{});
}

TEST_F(EmployeeTest, CommandsOverTheListedEmployees)
{
    employee(1, {{"konto", "401100"}, {"programa", "A1"}, {"ime", "Petar"}, {"prezime", "Nikolov"}});
    employee(2, {{"ime", "Ana"}});
    // The command takes account and programme from the current employee, so the first one has to
    // be current before the call.
    dm.Qpl_rab.first();
    dm.rabMozePromeni = false;
    EXPECT_FALSE(dm.kontoPrograma());
    EXPECT_EQ(stored(2, "konto").toString(), QStringLiteral("401130"));

    dm.rabMozePromeni = true;
    dm.Qpl_rab.first();
    EXPECT_TRUE(dm.kontoPrograma());
    EXPECT_EQ(stored(2, "konto").toString(), QStringLiteral("401100"));
    EXPECT_EQ(stored(2, "programa").toString(), QStringLiteral("A1"));

    // A current employee without a programme copies nothing.
    dm.Qpl_rab.locate(QStringLiteral("sifra"), 2);
    // Employee 2 gets an account but no programme. The command still returns true, yet employee 1
    // keeps 401100: the result tells that it was allowed to run, not that something was copied.
    dm.Qpl_rab.edit();
    R("programa")->setAsString(QString());
    R("konto")->setAsString(QStringLiteral("409999"));
    dm.saveEmployee();
    EXPECT_TRUE(dm.kontoPrograma());
    EXPECT_EQ(stored(1, "konto").toString(), QStringLiteral("401100"));

    EXPECT_TRUE(dm.namesToCyrillic());
    EXPECT_EQ(stored(1, "prezime").toString(), core::en_mb(QStringLiteral("Nikolov")));
    EXPECT_EQ(stored(2, "ime").toString(), core::en_mb(QStringLiteral("Ana")));
    // Latin and Cyrillic Ana look the same on screen. This line proves that the stored letters
    // really changed.
    EXPECT_NE(stored(2, "ime").toString(), QStringLiteral("Ana"));
}

TEST_F(EmployeePartnerTest, LinkingEveryListedEmployee)
{
    // The helper adds employees without going through a save in the dataset, so they have no
    // partner although the client wants them.
    employee(1);
    employee(2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where rab=1")), 0);
    EXPECT_TRUE(dm.linkPartners());
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where rab=1")), 2);
    EXPECT_EQ(stored(2, "firma").toInt(), 50002);
    // A second run finds the links in place and adds no partner, so the command can be repeated.
    EXPECT_TRUE(dm.linkPartners());
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where rab=1")), 2);
}

TEST_F(EmployeeTest, NoPartnerWithoutTheClientsChoice)
{
    // The same add that makes partner 50001 in the partner tests makes none here, and the
    // employee's partner number stays 0.
    add(QStringLiteral("Петар"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from firmi where rab=1")), 0);
    EXPECT_EQ(stored(1, "firma").toInt(), 0);
}

} // namespace
} // namespace kovra::payroll::testing
