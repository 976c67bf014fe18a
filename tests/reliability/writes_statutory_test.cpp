// The VAT return's write entry points in the write guard's table, all with
// the finance right f01: a new return, the recalculation of every position,
// the tenant's formula rows completed from the central ones (data that
// outlives years), DM5's returns, formula rows and invoice lists, the
// lists' fills and the deletion of a return with its lists, the closing
// entry's account defaults on the formula rows, and the tenant's list
// accounts.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session):
// return 1 of January with the formula 2300p for position 02, and a
// January journal line crediting 2300 with 1,800.

#include "write_entries.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "shell/tenant.h"
#include "statutory/ddv04.h"
#include "statutory/ddv04lists.h"
#include "statutory/ddv04post.h"
#include "statutory/dm5_statutory.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;

void exec(const char* sql, const QVariantList& values = {}) { db().exec(Sql(sql, values)); }

// The common start of the entries in this table. It inserts without looking for rows of an earlier
// run, unlike the shell's desk, so it relies on starting from a database that does not hold them.
void world()
{
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("ДДВ ДОО"), {{"grupaf", 1}})
        .year(2024)
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f01"})
        .workstation(QStringLiteral("wsd"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}, {"kn_cli", "7#1"}});
    // The return covers 1 to 31 January. The journal line below is dated the 15th, so it falls
    // inside and counts towards this return.
    exec("insert into obrazcik0 (knig, client, godina, obrazec, no, data1, data2) values"
         " (7, 1, 2024, 'DDV-04', 1, '2024-01-01', '2024-01-31')");
    exec("insert into obrazcik1 (knig, obrazec, kod, formula) values (7, 'DDV-04', '02', '2300p')");
    // The central rows hold positions 01 and 02, the tenant's just 02, so completing the tenant's
    // rows has exactly 01 to add. With 1,800 credited on 2300, the formula 2300p gives 1,800 and
    // 2300p/0.18 gives 10,000, the base on which 18% is 1,800.
    exec("insert into obrazci1 (obrazec, kod, formula) values ('DDV-04', '01', '2300p/0.18'), ('DDV-04', '02', '2300p')");
    exec("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva) values"
         " (7, 1, 2024, '7#1#2024', '7#1#2024#10#10-0001', '10-0001', '2300', '2024-01-15', 0, 1800)");
}

// The id is given by the database, so it is looked up. The lowest one is the return world() made,
// even after newReturn has added another.
int firstReturn() { return db().scalar(Sql("select min(idobrazcik0) from obrazcik0")).toInt(); }

// Arranges the common rows at once and leaves the rest for the returned function. The returns
// object asks for its rule through a callback, so the rule is built from the session as it stands
// when the write runs.
std::function<void()> onReturns(WriteCase& c, std::function<void(statutory::Ddv04Returns&)> work)
{
    world();
    return [&c, work] {
        statutory::Ddv04Returns r(db(), [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Year); });
        work(r);
    };
}

// DM5 on a workstation whose session hub announces the write's session.
struct Desk {
    // dm5 is constructed from shell and parts, so both must be declared above it.
    shell::Dm1Shell shell;
    data::Query parts;
    statutory::Dm5Statutory dm5{db(), shell, parts};
    Desk() { shell.openQcomp(QStringLiteral("wsd"), QStringLiteral("7")); }
};

// The counterpart of onReturns for the datasets of DM5. The session reaches them through the
// shell's activation, which has to run before the work opens a dataset.
std::function<void()> onDm5(WriteCase& c, std::function<void(statutory::Dm5Statutory&)> work)
{
    world();
    auto desk = std::make_shared<Desk>();
    c.kept.push_back(desk);
    // A plain pointer is enough, as c.kept owns the desk for the length of the case.
    return [&c, d = desk.get(), work] {
        (void)d->shell.activation.reopenDatasets(c.session);
        try {
            work(d->dm5);
        } catch (...) {
            // A refused post leaves the dataset in the middle of an edit or append. The pending
            // row is dropped here, so that it cannot get in the way later. Datasets the work never
            // opened are passed over, and the exception goes on so that the table sees the
            // refusal.
            for (data::Query* q : {&d->dm5.Qddv04A, &d->dm5.Qddv04B, &d->dm5.Qddv04t1})
                if (q->isActive())
                    q->cancel();
            throw;
        }
    };
}

TEST(WriteGuardTable, Statutory)
{
    checkWriteEntries({
        {"Ddv04Returns::newReturn", "f01", true, false, {"obrazcik0"},
         [](WriteCase& c) { return onReturns(c, [&c](auto& r) { r.newReturn(c.session, QDate(2024, 3, 1)); }); }},
        {"Ddv04Returns::recalculateAll", "f01", true, false, {"obrazcik0"},
         [](WriteCase& c) { return onReturns(c, [](auto& r) { r.recalculateAll(firstReturn(), false); }); }},
        {"Ddv04Returns::completeFormulaRows", "f01", false, false, {"obrazcik1"},
         [](WriteCase& c) { return onReturns(c, [](auto& r) { r.completeFormulaRows(7); }); }},
        {"Ddv04Lists::append", "f01", true, false, {"obrtabeli", "obrazcik0"},
         [](WriteCase& c) {
             world();
             return [&c] {
                 statutory::DdvListRow row;
                 row.edb = QStringLiteral("4030");
                 row.iznosfak = 100000;
                 // 18% of the 100,000 above. The new list row goes to obrtabeli, and the entry
                 // expects its return in obrazcik0 to change with it.
                 row.iznosddv = 18000;
                 statutory::Ddv04Lists(db(), [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Year); })
                     .append(firstReturn(), QStringLiteral("IPDOP"), {row});
             };
         }},
        {"Ddv04Lists::deleteReturn", "f01", true, false, {"obrtabeli", "obrazcik0"},
         [](WriteCase& c) {
             world();
             // Number 1 ties this list line to the seeded return. Without it the deletion would
             // have nothing to remove from obrtabeli.
             exec("insert into obrtabeli (knig, client, godina, obrazec, vid, no, iznosfak) values (7, 1, 2024, 'DDV-04', 'PRED', 1, 10)");
             return [&c] {
                 statutory::Ddv04Lists(db(), [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Year); })
                     .deleteReturn(firstReturn());
             };
         }},
        {"Ddv04Posting::build (the balance's accounts)", "f01", false, false, {"obrazcik1"},
         [](WriteCase& c) {
             world();
             // world() gives the tenant position 02 alone; this row for position 31 is where build
             // puts its account defaults.
             exec("insert into obrazcik1 (knig, obrazec, kod, formula) values (7, 'DDV-04', '31', '')");
             return [&c] {
                 const auto rule = [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Any); };
                 // The constructor takes two rules and gets the same one twice. Its scope is Any,
                 // where the returns and lists use Year, because formula rows do not belong to one
                 // year.
                 statutory::Ddv04Posting(db(), rule, rule).build(firstReturn());
             };
         }},
        {"shell::setTenantAccounts", "f01", false, false, {"knig"},
         [](WriteCase& c) {
             world();
             return [&c] {
                 shell::setTenantAccounts(db(), data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Any), 7,
                                          QStringLiteral("1307"), QStringLiteral("7409"));
             };
         }},
        {"Dm5Statutory::Qddv04A", "f01", true, false, {"obrazcik0"},
         [](WriteCase& c) {
             return onDm5(c, [](statutory::Dm5Statutory& dm) {
                 dm.Qddv04A.open();
                 dm.Qddv04A.edit();
                 // Agrees with what the formula gives, but is typed in by hand: this entry tests
                 // the post and not the calculation.
                 data::F(dm.Qddv04A, "pole02")->setAsInteger(1800);
                 dm.Qddv04A.post();
             });
         }},
        {"Dm5Statutory::Qddv04B", "f01", false, false, {"obrazcik1"},
         [](WriteCase& c) {
             return onDm5(c, [](statutory::Dm5Statutory& dm) {
                 dm.Qddv04B.open();
                 dm.Qddv04B.edit();
                 data::F(dm.Qddv04B, "formula")->setAsString(QStringLiteral("2300p+2301p"));
                 dm.Qddv04B.post();
             });
         }},
        {"Dm5Statutory::Qddv04t1", "f01", true, false, {"obrtabeli", "obrazcik0"},
         [](WriteCase& c) {
             return onDm5(c, [](statutory::Dm5Statutory& dm) {
                 // The lists belong to a return, so the return is opened first and the lists are
                 // reopened for it before a line is appended. The line holds 1,000 and its 18%,
                 // 180, and posting it is expected to reach the return as well.
                 dm.Qddv04A.open();
                 dm.reopenLists();
                 dm.Qddv04t1.append();
                 data::F(dm.Qddv04t1, "iznosfak")->setAsInteger(1000);
                 data::F(dm.Qddv04t1, "iznosddv")->setAsInteger(180);
                 dm.Qddv04t1.post();
             });
         }},
    });
}

} // namespace
} // namespace kovra::test
