/*
 * Exercises the partner register: numbering, saving, duplicate checks, deleting, merging, units
 * and the tax office link. Database tests seed rows, act through a PartnerRegister and mostly read
 * the tables back with text() and count(), so stored data is checked along with return values. A
 * partner is referenced by its number firma and by a composite key cfirma such as 1#1#5, which
 * ends in that number, and the two must stay in step. Changes depend on both the edit gate and the
 * rights in the session.
 */
#include "ledger/masters/firmi.h"
#include "ledger/ledger_fixture.h"
#include "office/desktop.h"
#include "support/recording_desktop.h"

#include <QUrlQuery>

#include <set>
#include <thread>

using namespace kovra;
using namespace kovra::ledger;
using kovra::ledger::testing::LedgerTest;
using kovra::ledger::testing::adminSession;

namespace {

// ---- numbering rule

struct NumberCase {
    const char* what;
    // The highest number in use in the whole group, among ordinary partners and among employees;
    // an empty optional means there are none.
    std::optional<int> all, ordinary, employee;
    bool employeeBox;
    int expected;
};

class Numbering : public ::testing::TestWithParam<NumberCase> {};

// An ordinary partner gets the highest ordinary number plus one, so employees at 50010 do not push
// 120 beyond 121. Once 50000 is used up, numbering continues above the whole group: with a group
// maximum of 50020 the next is 50021.
TEST_P(Numbering, NextNumber)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(nextPartnerNumber({c.all, c.ordinary, c.employee}, c.employeeBox), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Partners, Numbering, ::testing::Values(
    NumberCase{"empty group", {}, {}, {}, false, 1},
    NumberCase{"after partners 0 and 1", 1, 1, {}, false, 2},
    NumberCase{"ordinary beside payroll employees", 50010, 120, 50010, false, 121},
    NumberCase{"employee beside payroll employees", 50010, 120, 50010, true, 50011},
    NumberCase{"50000 is still ordinary", 49999, 49999, {}, false, 50000},
    NumberCase{"ordinary range full", 50000, 50000, {}, false, 50001},
    NumberCase{"ordinary range full, employees above", 50020, 50000, 50020, false, 50021},
    NumberCase{"only an unnumbered row", -1, -1, {}, false, 0},
    NumberCase{"only an unnumbered row, employee", -1, -1, {}, true, 1}));

class PartnerTest : public LedgerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, before this class adds its own table. "if not exists"
        // lets the statement repeat for each test.
        LedgerTest::SetUp();
        // A table of some later subsystem that names partners by key only.
        db().exec(QStringLiteral("create table if not exists t_partner_notes (id int auto_increment primary key,"
                                 " cfirma varchar(22)) engine=InnoDB default charset=utf8mb4"));
    }

    data::Session session = adminSession();
    // Returns a new register with the gate already ticked. Tests that change session.rights do so
    // before calling this, and tests of the gate itself build the register directly.
    PartnerRegister reg() { PartnerRegister r(db(), session); r.setEditGate(true); return r; }

    void addPartner(int firma, const QString& ime, int rab = 0, const QString& edb = {}, int activ = 1)
    {
        scenario.partner(firma, ime, {{"rab", rab}, {"fir_edb", edb}, {"activ", activ}});
    }
};

TEST_F(PartnerTest, NewPartnersOfAnEmptyGroupAndAfterTheInitialOnes)
{
    auto r = reg();
    auto first = r.novaFirma({{QStringLiteral("fir_ime"), QStringLiteral("Алфа")}});
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.firma, 1);
    // Emptied by plain SQL so that initialPartners meets a group with no rows; it adds its two
    // partners once and reports 0 when called again.
    db().exec(QStringLiteral("delete from firmi"));

    auto init = r.initialPartners();
    EXPECT_EQ(init.count, 2);
    EXPECT_EQ(text("select group_concat(concat(firma,':',vid,':',fir_ime,':',fir_mesto) order by firma) from firmi"),
              QStringLiteral("0:*::,1:S:Клиент ДООЕЛ:Скопје"));
    EXPECT_EQ(r.initialPartners().count, 0);
    EXPECT_EQ(r.novaFirma().firma, 2);
    // The date comparison yields 1 when gym_data is today, so the expected string needs no fixed
    // date.
    EXPECT_EQ(text("select concat(cfirma,'|',gym_data=curdate(),'|',cgrupa,'|',kipo,'|',vidfakt) from firmi where firma=2"),
              QStringLiteral("1#1#2|1|1|7|D"));
}

TEST_F(PartnerTest, InitialPartnersAreSeenWhateverTheViewShows)
{
    addPartner(0, QString(), 0, {}, 0);   // inactive
    addPartner(1, QStringLiteral("Клиент"), 0, {}, 0);
    auto r = reg();
    // Employee view plus inactive rows hides both partners from the normal list. The check for
    // existing initial partners must ignore that view, or it would insert 0 and 1 a second time.
    r.setEmployeeView(true);
    EXPECT_EQ(r.initialPartners().count, 0);
    EXPECT_EQ(count("select count(*) from firmi"), 2);
}

TEST_F(PartnerTest, EmployeePartnersNumberAboveTheGroup)
{
    for (int i = 1; i <= 3; ++i)
        addPartner(i, QStringLiteral("P%1").arg(i));
    for (int i = 50001; i <= 50010; ++i)
        addPartner(i, QStringLiteral("E%1").arg(i), 1);
    auto r = reg();
    // The ordinary view continues after 3 although 50010 exists. Switching the view changes both
    // the number range and the rab value of the new row.
    EXPECT_EQ(r.novaFirma().firma, 4);
    r.setEmployeeView(true);
    auto e = r.novaFirma();
    EXPECT_EQ(e.firma, 50011);
    EXPECT_EQ(count("select rab from firmi where firma=50011"), 1);
    // Ten seeded employees and the new one; the four ordinary partners are not in this view.
    EXPECT_EQ(r.partners().size(), 11);
}

// With -1 as the only number, the numbering rule arrives at 0. That is no number for a new
// partner, so novaFirma refuses and inserts no row.
TEST_F(PartnerTest, UnnumberedOnlyRowGivesNothing)
{
    addPartner(-1, QStringLiteral("X"));
    auto r = reg();
    EXPECT_FALSE(r.novaFirma().ok);
    EXPECT_EQ(count("select count(*) from firmi"), 1);
}

TEST_F(PartnerTest, TwoWorkstationsNeverShareANumber)
{
    // Each thread works on its own connection, as two workstations would, so the numbers must be
    // kept apart through the database and not by state inside one register.
    auto c1 = test::newConnection();
    auto c2 = test::newConnection();
    // One result list per thread, so the pushes need no lock; the lists are read only after both
    // joins.
    std::vector<int> n1, n2;
    auto work = [&](data::Connection* c, std::vector<int>* out) {
        PartnerRegister r(*c, session);
        r.setEditGate(true);
        for (int i = 0; i < 15; ++i)
            out->push_back(r.novaFirma().firma);
    };
    std::thread t1(work, c1.get(), &n1);
    std::thread t2(work, c2.get(), &n2);
    t1.join();
    t2.join();
    // A set drops duplicates. Thirty distinct values with lowest 1 and highest 30 therefore prove
    // that no number was shared and none was skipped.
    std::set<int> all(n1.begin(), n1.end());
    all.insert(n2.begin(), n2.end());
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 30);
}

TEST_F(PartnerTest, SaveRuleBuildsSearchTextAndKeepsPartnerZeroNameless)
{
    auto r = reg();
    // Partner 0 stays nameless: the save succeeds, but the given name is discarded.
    Partner zero{{QStringLiteral("firma"), 0}, {QStringLiteral("fir_ime"), QStringLiteral("Име")}};
    ASSERT_TRUE(r.save(zero));
    EXPECT_EQ(text("select fir_ime from firmi where firma=0"), QString());

    // The search text joins name, place, address, tax number, further fields and contact with
    // single blanks, and an empty field still leaves its blank. The missing address therefore
    // shows as two blanks before 4030. The invoice kind is trimmed and converted, from " и " to I.
    Partner p{{QStringLiteral("firma"), 5},
              {QStringLiteral("fir_ime"), QStringLiteral("Шишко")},
              {QStringLiteral("fir_mesto"), QStringLiteral("Битола")},
              {QStringLiteral("fir_edb"), QStringLiteral("4030")},
              {QStringLiteral("contact"), QStringLiteral("жиро")},
              {QStringLiteral("kod"), QStringLiteral("K1")},
              {QStringLiteral("vidfakt"), QStringLiteral(" и ")}};
    ASSERT_TRUE(r.save(p));
    EXPECT_EQ(text("select concat(cfirma,'|',zbirno,'|',ckod,'|',vidfakt) from firmi where firma=5"),
              QStringLiteral("1#1#5|SISKO BITOLA  4030   ZIRO|1#1#K1|I"));

    // The first save wrote idfirmi back into p, which makes this an update. The map carries only
    // the changed field, so the search text must be rebuilt from the stored row as well; otherwise
    // name and place would vanish from it.
    Partner change{{QStringLiteral("idfirmi"), p.value(QStringLiteral("idfirmi"))},
                   {QStringLiteral("fir_adresa"), QStringLiteral("Улица 1")}};
    ASSERT_TRUE(r.save(change));
    EXPECT_EQ(text("select zbirno from firmi where firma=5"), QStringLiteral("SISKO BITOLA ULICA 1 4030   ZIRO"));
}

// Saving looks up the country code in drzavi and stores the English name, not the Macedonian one.
TEST_F(PartnerTest, CountryCodeGivesTheCountryName)
{
    db().exec(QStringLiteral("insert into drzavi (ime_mak,ime_eng,drz_sif) values ('Србија','Serbia','688')"));
    auto r = reg();
    Partner p{{QStringLiteral("firma"), 7}, {QStringLiteral("drz_sif"), QStringLiteral("688")}};
    ASSERT_TRUE(r.save(p));
    EXPECT_EQ(text("select fir_zemja from firmi where firma=7"), QStringLiteral("Serbia"));
}

TEST_F(PartnerTest, DuplicateTaxNumbers)
{
    // An inactive partner still counts as a holder of the tax number, so the checks below name
    // partner 3.
    addPartner(3, QStringLiteral("Стара"), 0, QStringLiteral("4030999"), 0);   // inactive
    addPartner(8, QStringLiteral("Нова"), 0, QStringLiteral("4030999"));
    addPartner(9, QStringLiteral("Празна"));
    auto r = reg();
    // An empty tax number is never a duplicate, even though other partners may have none.
    EXPECT_EQ(r.duplicateTaxNumber(9, QString()), std::nullopt);
    EXPECT_EQ(r.duplicateRegistrationNumber(9, QStringLiteral("12345")), std::nullopt);

    // With the gate closed the check only reports. With it open it also clears the number on the
    // partner being checked, here 8, and leaves the earlier holder alone.
    r.setEditGate(false);
    EXPECT_EQ(r.checkTaxNumber(8), QStringLiteral("Фирма со тој даночен број веке постои, 3 Стара"));
    EXPECT_EQ(text("select fir_edb from firmi where firma=8"), QStringLiteral("4030999"));

    r.setEditGate(true);
    EXPECT_EQ(r.checkTaxNumber(8), QStringLiteral("Фирма со тој даночен број веке постои, 3 Стара"));
    EXPECT_EQ(text("select fir_edb from firmi where firma=8"), QString());

    db().exec(QStringLiteral("update firmi set fir_mb='1234567' where firma in (3,9)"));
    EXPECT_EQ(r.checkRegistrationNumber(9), QStringLiteral("Фирма со тој матичен број веке постои, 3 Стара"));
}

struct GateCase {
    const char* what;
    bool gate;
    data::Rights rights;
    bool edit, remove;
};

class PartnerGate : public PartnerTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PartnerGate, EditAndDelete)
{
    const GateCase& c = GetParam();
    session.rights = c.rights;
    addPartner(4, QStringLiteral("Бета"));
    PartnerRegister r(db(), session);
    r.setEditGate(c.gate);
    EXPECT_EQ(r.mayEdit(), c.edit) << c.what;
    EXPECT_EQ(r.mayDelete(), c.remove) << c.what;
    // The row is read before any change because the steps build on it: save needs an existing
    // partner, and remove comes last so that the final count shows whether it went through.
    Partner p = *r.partner(4);
    p.insert(QStringLiteral("fir_ime"), QStringLiteral("Гама"));
    EXPECT_EQ(r.save(p), c.edit);
    EXPECT_EQ(r.novaFirma().ok, c.edit);
    EXPECT_EQ(r.remove(4).ok, c.remove);
    EXPECT_EQ(count("select count(*) from firmi where firma=4"), c.remove ? 0 : 1) << c.what;
}

// Switches on just the named columns; the rest keep the default of a fresh Rights.
data::Rights rightsOf(std::initializer_list<const char*> on)
{
    data::Rights r;
    for (const char* column : on)
        r.set(QLatin1String(column), true);
    return r;
}

// Any of f01, f02 and f03 allows editing, but f03 alone does not allow deleting. The r columns
// allow neither, and a closed gate overrules even f00 with f01.
INSTANTIATE_TEST_SUITE_P(Partners, PartnerGate, ::testing::Values(
    GateCase{"finance", true, rightsOf({"f01"}), true, true},
    GateCase{"materials", true, rightsOf({"f02"}), true, true},
    GateCase{"payroll edits, never deletes", true, rightsOf({"f03"}), true, false},
    GateCase{"view-only finance", true, rightsOf({"r01"}), false, false},
    GateCase{"view-only payroll", true, rightsOf({"r03"}), false, false},
    GateCase{"gate unticked", false, rightsOf({"f00", "f01"}), false, false}));

TEST_F(PartnerTest, DeleteGuard)
{
    addPartner(0, QString());
    addPartner(5, QStringLiteral("Материјал"));
    addPartner(6, QStringLiteral("Финансии"));
    addPartner(7, QStringLiteral("Белешки"));
    addPartner(8, QStringLiteral("Чиста"));
    // Material use blocks the delete whichever client booked it, because the partner is shared by
    // the clients of the group.
    db().exec(QStringLiteral("insert into dok1 (knig,client,firma,cfirma) values (1,2,5,'1#1#5')"));   // another client
    db().exec(QStringLiteral("insert into gkniga (knig,client,firma,cfirma) values (1,1,6,'1#1#6')"));
    db().exec(QStringLiteral("insert into t_partner_notes (cfirma) values ('1#1#7')"));
    // A business unit belongs to its partner and does not block the delete; it goes with the
    // partner, as the last count shows.
    db().exec(QStringLiteral("insert into fir_del (knig,grupaf,firma,cfirma,firdel) values (1,1,8,'1#1#8','A')"));
    auto r = reg();

    // Partner 0 is refused without a message, so a caller cannot rely on the text alone to detect
    // a failure.
    auto zero = r.remove(0);
    EXPECT_FALSE(zero.ok);
    EXPECT_TRUE(zero.message.isEmpty());
    EXPECT_EQ(r.remove(5).message, QStringLiteral("Фирмата има материјален промет !"));
    EXPECT_EQ(r.remove(6).message, QStringLiteral("Фирмата има финансиски промет !"));
    auto notes = r.remove(7);
    EXPECT_FALSE(notes.ok);
    // For a table without a wording of its own, the message gives the table name to show where the
    // partner is still used.
    EXPECT_TRUE(notes.message.contains(QStringLiteral("t_partner_notes")));
    EXPECT_TRUE(r.remove(8).ok);
    EXPECT_EQ(text("select group_concat(firma order by firma) from firmi"), QStringLiteral("0,5,6,7"));
    EXPECT_EQ(count("select count(*) from fir_del"), 0);
}

TEST_F(PartnerTest, MergeIntoAMissingNumberChangesNothing)
{
    addPartner(7, QStringLiteral("Дупла"));
    db().exec(QStringLiteral("insert into gkniga (knig,client,firma,cfirma) values (1,1,7,'1#1#7')"));
    auto r = reg();
    // One target for each refusal: a number that does not exist, text that is no number, partner
    // 0, the source itself and a negative number. The checks after the loop show that no reference
    // moved and no log entry was written.
    for (const char* target : {"33", "###", "0", "7", "-3"}) {
        auto m = r.merge(7, QString::fromLatin1(target));
        EXPECT_FALSE(m.ok) << target;
        EXPECT_EQ(m.message, QStringLiteral("Podatocite ne se celosni validni")) << target;
    }
    EXPECT_EQ(text("select cfirma from gkniga"), QStringLiteral("1#1#7"));
    EXPECT_EQ(count("select count(*) from firmi where firma=7"), 1);
    EXPECT_EQ(activityLog().size(), 0);
}

TEST_F(PartnerTest, MergeMovesEveryReferenceAndDeletesTheSource)
{
    addPartner(3, QStringLiteral("Прва"));
    addPartner(7, QStringLiteral("Дупла"));
    addPartner(9, QStringLiteral("Ќерка"));
    db().exec(QStringLiteral("update firmi set maticna=7 where firma=9"));
    // Two rows of the source under different clients must both move, while the row of partner 9
    // has to stay as it is.
    db().exec(QStringLiteral("insert into gkniga (knig,client,firma,cfirma) values (1,1,7,'1#1#7'),(1,2,7,'1#1#7'),(1,1,9,'1#1#9')"));
    db().exec(QStringLiteral("insert into dok1 (knig,client,firma,cfirma) values (1,1,7,'1#1#7')"));
    // This table holds no number, only the composite key, so a merge that rewrote just firma would
    // miss it.
    db().exec(QStringLiteral("insert into t_partner_notes (cfirma) values ('1#1#7')"));
    db().exec(QStringLiteral("insert into fir_del (knig,grupaf,firma,cfirma,firdel) values (1,1,7,'1#1#7','B')"));

    PartnerRegister r(db(), session);   // the merge ticks the gate itself
    // Blanks around the target are ignored, so " 3 " means partner 3.
    auto m = r.merge(7, QStringLiteral(" 3 "));
    ASSERT_TRUE(m.ok) << m.message.toStdString();
    EXPECT_EQ(m.firma, 3);
    EXPECT_EQ(text("select group_concat(concat(client,':',firma,':',cfirma) order by idgkniga) from gkniga"),
              QStringLiteral("1:3:1#1#3,2:3:1#1#3,1:9:1#1#9"));
    EXPECT_EQ(text("select concat(firma,':',cfirma) from dok1"), QStringLiteral("3:1#1#3"));
    EXPECT_EQ(text("select cfirma from t_partner_notes"), QStringLiteral("1#1#3"));
    EXPECT_EQ(text("select concat(firma,':',cfirma) from fir_del"), QStringLiteral("3:1#1#3"));
    // The parent link is a plain partner number inside firmi itself and must follow the merge too,
    // or partner 9 would point to a deleted row.
    EXPECT_EQ(count("select maticna from firmi where firma=9"), 3);
    EXPECT_EQ(text("select group_concat(firma order by firma) from firmi"), QStringLiteral("3,9"));
    QStringList log;
    // Keeps the first field of each log row, the action text; the whole merge must leave exactly
    // one entry.
    for (const QString& row : activityLog())
        log << row.section(u'|', 0, 0);
    EXPECT_EQ(log, QStringList{QStringLiteral("Спојување на фирми 7 во 3")});
    EXPECT_TRUE(r.references(7).isEmpty());
}

// f01 is enough to edit and delete partners but not to merge them.
TEST_F(PartnerTest, MergeNeedsTheAdministrator)
{
    session.rights = rightsOf({"f01"});
    addPartner(3, QStringLiteral("Прва"));
    addPartner(7, QStringLiteral("Дупла"));
    EXPECT_FALSE(reg().merge(7, QStringLiteral("3")).ok);
    EXPECT_EQ(count("select count(*) from firmi"), 2);
}

TEST(PartnerTaxOffice, TaxNumberIsUrlEncodedInTheQuery)
{
    // The number is converted like search text, so x becomes X and ш becomes S. The characters & +
    // # and the blank have a meaning in a URL and must be encoded: a bare & would end the value
    // early, and a bare # would start the fragment and cut the query.
    const QUrl url = PartnerRegister::taxOfficeUrl(QStringLiteral("40&30 x+1#ш"));
    EXPECT_EQ(url.path(), QStringLiteral("/mk/prebaruvanje_pravni_lica/prikazi"));
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("edb=40%2630%20X%2B1%23S"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("edb"), QUrl::FullyDecoded), QStringLiteral("40&30 X+1#S"));
    EXPECT_TRUE(url.fragment().isEmpty());
}

TEST_F(PartnerTest, TaxOfficePageOpensThroughTheDesktop)
{
    addPartner(4, QStringLiteral("Бета"), 0, QStringLiteral("4030&1"));
    test::RecordingDesktop desktop;
    // Declared after the recording desktop, so it is destroyed first and the desktop outlives the
    // scope that refers to it.
    office::ScopedDesktop scope(desktop);
    EXPECT_TRUE(reg().openTaxOfficePage(4));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(QUrlQuery(desktop.opened.first()).queryItemValue(QStringLiteral("edb"), QUrl::FullyDecoded),
              QStringLiteral("4030&1"));
    // An unknown partner opens nothing and gives false.
    EXPECT_FALSE(reg().openTaxOfficePage(99));
}

TEST_F(PartnerTest, BusinessUnitsFollowTheirPartner)
{
    addPartner(4, QStringLiteral("Бета"));
    auto r = reg();
    QVariantMap u{{QStringLiteral("firdel"), QStringLiteral("ш1")}, {QStringLiteral("firdel_opis"), QStringLiteral("Магацин")}};
    // saveUnit writes the converted code back into the map, ш1 becoming S1, and takes the group
    // and partner keys from partner 4 instead of expecting them from the caller.
    ASSERT_TRUE(r.saveUnit(4, u));
    EXPECT_EQ(u.value(QStringLiteral("firdel")).toString(), QStringLiteral("S1"));
    EXPECT_EQ(text("select concat(knig,':',grupaf,':',firma,':',cfirma) from fir_del"), QStringLiteral("1:1:4:1#1#4"));
    EXPECT_FALSE(r.saveUnit(99, u));
    // Removing a unit follows the delete rule of partners: payroll rights alone are refused, and
    // the unit is still listed.
    session.rights = rightsOf({"f03"});
    EXPECT_FALSE(reg().removeUnit(u.value(QStringLiteral("idfir_del")).toInt()));
    EXPECT_EQ(r.units(4).size(), 1);
}

} // namespace
