// The advance income-tax calculations' write entry points in the write
// guard's table, all with the finance right (f01 or f00) for the year: DM6's
// calculations and lines, the totals, deleting the lines and deleting a
// calculation with its lines. Every entry works on tenant 7, client 1, 2024
// (the table's session): calculation 1 with one line of sub-kind A10.

#include "write_entries.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "statutory/dm6_statutory.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;

void world()
{
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("ПДД ДОО"), {{"grupaf", 1}})
        .year(2024)
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f01"})
        .workstation(QStringLiteral("wse"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}, {"kn_cli", "7#1"}});
    db().exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, procent) values ('A', 101, 'A10', 10)"));
    db().exec(QStringLiteral("insert into epdd1 (knig, client, godina, broj, data) values (7, 1, 2024, 1, '2024-03-01')"));
    db().exec(QStringLiteral("insert into epdd2 (knig, client, godina, broj, podprih_kodc, neto, bruto, pdd)"
                             " values (7, 1, 2024, 1, 'A10', 9000, 10000, 1000)"));
}

// DM6 on a workstation whose session hub announces the write's session,
// with the calculation open.
struct Desk {
    shell::Dm1Shell shell;
    statutory::Dm6Statutory dm6{db(), shell};
    Desk()
    {
        shell.openQcomp(QStringLiteral("wse"), QStringLiteral("7"));
        shell.setWholeDocument(true);
    }
};

std::function<void()> onDm6(WriteCase& c, std::function<void(statutory::Dm6Statutory&)> work)
{
    world();
    auto desk = std::make_shared<Desk>();
    c.kept.push_back(desk);
    return [&c, d = desk.get(), work] {
        (void)d->shell.activation.reopenDatasets(c.session);
        d->dm6.Qepdd1.open();
        try {
            work(d->dm6);
        } catch (...) {
            for (data::Query* q : {&d->dm6.Qepdd1, &d->dm6.Qepdd2})
                if (q->isActive())
                    q->cancel();
            throw;
        }
    };
}

const char* const kRights = "f00 f01";

TEST(WriteGuardTable, Epdd)
{
    checkWriteEntries({
        {"Dm6Statutory::Qepdd1", kRights, true, false, {"epdd1"},
         [](WriteCase& c) {
             return onDm6(c, [](statutory::Dm6Statutory& dm) {
                 dm.Qepdd1.append();
                 dm.Qepdd1.post();
             });
         }},
        {"Dm6Statutory::Qepdd2", kRights, true, false, {"epdd2", "epdd1"},
         [](WriteCase& c) {
             return onDm6(c, [](statutory::Dm6Statutory& dm) {
                 dm.Qepdd2.append();
                 data::F(dm.Qepdd2, "podprih_kodc")->setAsString(QStringLiteral("A10"));
                 data::F(dm.Qepdd2, "neto")->setAsCurrency(core::Currency::fromUnits(900));
                 dm.Qepdd2.post();
             });
         }},
        {"Dm6Statutory::Qepdd2_total", kRights, true, false, {"epdd1"},
         [](WriteCase& c) { return onDm6(c, [](statutory::Dm6Statutory& dm) { dm.Qepdd2_total(); }); }},
        {"Dm6Statutory::deleteLines", kRights, true, false, {"epdd2", "epdd1"},
         [](WriteCase& c) { return onDm6(c, [](statutory::Dm6Statutory& dm) { dm.deleteLines(); }); }},
        {"Dm6Statutory::deleteCalculation", kRights, true, false, {"epdd1", "epdd2"},
         [](WriteCase& c) { return onDm6(c, [](statutory::Dm6Statutory& dm) { dm.deleteCalculation(); }); }},
    });
}

} // namespace
} // namespace kovra::test
