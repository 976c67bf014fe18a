// The profit-tax write entry points in the write guard's table, all with
// the finance right f01: the tax balance's formula rows (the tenant's, kept
// across years) and amounts (DM3), the monthly advances' recalculation,
// months and percentages (the service) and DM7's datasets of the advances.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session),
// with the DB line "03" defined and a monthly obligation of 10,000.

#include "write_entries.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "statutory/dm3_statutory.h"
#include "statutory/dm7_statutory.h"
#include "statutory/mdb.h"
#include "statutory/profittax.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;

// Puts the calls that write profit-tax data into one table for checkWriteEntries, a row holding a
// call's right, its flags, the tables it writes and a function that arranges it. The arranging
// function seeds the rows through world() at once and returns the write as a closure to be run
// later. onDesk gives that closure a workstation with both data modules, kept alive in
// WriteCase::kept, while onAdvances builds the service afresh inside the closure. Both read
// c.session when the closure runs, so a session changed after the arrangement is the one the write
// meets.
void exec(const char* sql, const QVariantList& values = {}) { db().exec(Sql(sql, values)); }

// Has to run before a Desk is made, because the Desk opens workstation wsp, whose row is inserted
// here. The keys 7#1#2024 and 7#1 on that row repeat the tenant, client and year of the inserts
// below, so they must change together.
void world()
{
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("Добивка ДОО"), {{"grupaf", 1}})
        .year(2024)
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f01"})
        .workstation(QStringLiteral("wsp"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}, {"kn_cli", "7#1"}});
    exec("insert into obrazci1 (obrazec, kod, vid) values ('DB', '03', 'V')");
    exec("insert into obrazcik1 (knig, obrazec, kod) values (7, 'DB', '03')");
    exec("insert into obrazcik2 (knig, client, godina, obrazec, kod) values (7, 1, 2024, 'DB', '03')");
    exec("insert into mdb1 (knig, client, godina, mesobvrska) values (7, 1, 2024, 10000)");
    exec("insert into mdb2 (knig, client, godina, mesec) values (7, 1, 2024, 2)");
    // Tenant 7's February row matches the advance month stored just above. Tenant 8's March row
    // lies outside the tenant that Qmdbpr is opened for further down.
    exec("insert into mdbpr (knig, godina, mesec, procent) values (7, 2024, 2, 2.5), (8, 2024, 3, 1.5)");
}

// The data modules on a workstation whose session hub announces the write's session.
struct Desk {
    // Declared first because both modules are built on the shell; members are destroyed in reverse
    // order, so it also outlives them.
    shell::Dm1Shell shell;
    statutory::Dm3Statutory dm3{db(), shell};
    statutory::Dm7Statutory dm7{db(), shell};
    Desk() { shell.openQcomp(QStringLiteral("wsp"), QStringLiteral("7")); }
};

template <class Work>
std::function<void()> onDesk(WriteCase& c, Work work)
{
    world();
    auto desk = std::make_shared<Desk>();
    // The closure below holds a bare pointer, so this shared owner is what keeps the desk alive
    // until the write has run.
    c.kept.push_back(desk);
    return [&c, d = desk.get(), work] {
        (void)d->shell.activation.reopenDatasets(c.session);
        // A refused write can leave a dataset in the middle of an edit. Cancelling those that are
        // open drops the half-made row before the exception goes on to the caller.
        const auto cancel = [d] {
            for (data::Query* q : {&d->dm3.Qdb1, &d->dm3.Qdb2, &d->dm7.Qmdbpr, &d->dm7.Qmdb1, &d->dm7.Qmdb2, &d->dm7.Qmdb_konta})
                if (q->isActive())
                    q->cancel();
        };
        try {
            work(*d);
        } catch (...) {
            cancel();
            throw;
        }
    };
}

std::function<void()> onAdvances(WriteCase& c, std::function<void(statutory::MonthlyAdvances&, const data::Session&)> work)
{
    world();
    return [&c, work] {
        // The rule is handed over as a callable, so it is built from c.session when the service
        // asks for it, not when the entry was arranged.
        statutory::MonthlyAdvances a(db(), [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Year); });
        work(a, c.session);
    };
}

TEST(WriteGuardTable, ProfitTax)
{
    checkWriteEntries({
        {"MonthlyAdvances::recalculate", "f01", true, false, {"mdb2", "mdb1"},
         [](WriteCase& c) { return onAdvances(c, [](auto& a, const auto& s) { a.recalculate(s, QString()); }); }},
        {"MonthlyAdvances::addMonth", "f01", true, false, {"mdb2"},
         [](WriteCase& c) { return onAdvances(c, [](auto& a, const auto& s) { a.addMonth(s); }); }},
        {"MonthlyAdvances::ensureMonth", "f01", true, false, {"mdb2"},
         [](WriteCase& c) { return onAdvances(c, [](auto& a, const auto& s) { a.ensureMonth(s, 5); }); }},
        {"MonthlyAdvances::activateAll", "f01", true, false, {"mdb2"},
         [](WriteCase& c) {
             auto write = onAdvances(c, [](auto& a, const auto& s) { a.activateAll(s); });
             // Stored after onAdvances has seeded the world and before the returned write runs.
             // April then has a row in mdbpr but none in mdb2, while February has both.
             exec("insert into mdbpr (knig, godina, mesec) values (7, 2024, 4)");
             return write;
         }},
        {"MonthlyAdvances::takePercentages", "f01", true, false, {"mdbpr"},
         [](WriteCase& c) { return onAdvances(c, [](auto& a, const auto& s) { a.takePercentages(s, 1001); }); }},
        {"Dm3Statutory::Qdb1", "f01", false, false, {"obrazcik1"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 d.dm3.openDb();
                 d.dm3.Qdb1.edit();
                 data::F(d.dm3.Qdb1, "formula")->setAsString(QStringLiteral("2.5"));
                 d.dm3.Qdb1.post();
             });
         }},
        {"Dm3Statutory::Qdb2", "f01", true, false, {"obrazcik2"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 d.dm3.openDb();
                 d.dm3.Qdb2.edit();
                 data::F(d.dm3.Qdb2, "iznos1")->setAsCurrency(core::Currency::fromUnits(900));
                 d.dm3.Qdb2.post();
             });
         }},
        {"Dm7Statutory::Qmdbpr", "f01", false, false, {"mdbpr"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 // The dataset is closed so that the two parameters count at the next open. They
                 // select tenant 7's row for February 2024, whose 2.5 is then edited to 3.
                 d.dm7.Qmdbpr.close();
                 d.dm7.Qmdbpr.setParam(QStringLiteral("knig"), 7);
                 d.dm7.Qmdbpr.setParam(QStringLiteral("godina"), 2024);
                 d.dm7.Qmdbpr.open();
                 d.dm7.Qmdbpr.edit();
                 data::F(d.dm7.Qmdbpr, "procent")->setAsCurrency(core::Currency::fromUnits(3));
                 d.dm7.Qmdbpr.post();
             });
         }},
        {"Dm7Statutory::Qmdb1", "f01", true, false, {"mdb1"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 data::reopen(d.dm7.Qmdb1, {{"knig", 7}, {"client", 1}, {"godina", 2024}});
                 d.dm7.Qmdb1.edit();
                 // Twelve times the seeded monthly obligation: 12 x 10,000 = 120,000.
                 data::F(d.dm7.Qmdb1, "godisnaobvrska")->setAsCurrency(core::Currency::fromUnits(120000));
                 d.dm7.Qmdb1.post();
             });
         }},
        {"Dm7Statutory::Qmdb2", "f01", true, false, {"mdb2"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 data::reopen(d.dm7.Qmdb2, {{"knig", 7}, {"client", 1}, {"godina", 2024}});
                 d.dm7.Qmdb2.edit();
                 data::F(d.dm7.Qmdb2, "nalog")->setAsString(QStringLiteral("10-0002"));
                 d.dm7.Qmdb2.post();
             });
         }},
        {"Dm7Statutory::Qmdb_konta", "f01", false, false, {"obrazcik1"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 data::reopen(d.dm7.Qmdb_konta, {{"knig", 7}});
                 // No field is set between append and post, so what the new obrazcik1 row holds is
                 // filled in by the dataset, not by the test.
                 d.dm7.Qmdb_konta.append();
                 d.dm7.Qmdb_konta.post();
             });
         }},
    });
}

} // namespace
} // namespace kovra::test
