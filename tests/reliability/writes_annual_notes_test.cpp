// The annual accounts' notes and small commands in the write guard's table,
// all with the finance right f01: the notes refresh (the client's text row,
// the tenant's note rows, the client-year's amounts), a note formula saved
// with its amounts, the previous-year values file and the clean-up of the
// formula rows.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session),
// form set 450 with position 201 computed from account 120, and note 12's
// row of amounts with the formula 120.

#include "write_entries.h"

#include "data/fields.h"
#include "data/sql.h"
#include "money/dm3_money.h"
#include "shell/dm1shell.h"
#include "statutory/annual.h"
#include "statutory/annualcommands.h"
#include "statutory/crmimport.h"
#include "statutory/dm3_statutory.h"
#include "statutory/notes.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;

void exec(const char* sql) { db().exec(QString::fromUtf8(sql)); }

void world()
{
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("Белешки ДОО"), {{"grupaf", 1}, {"obrazec", "450"}})
        .year(2024)
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f01"})
        .workstation(QStringLiteral("wsn"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}, {"kn_cli", "7#1"}});
    exec("insert into xml00 (obrazec, godina, vid, aop, nivo, opis, formula, caop) values"
         " (450, 2024, '36', 201, 1, 'Позиција', '120', '201'), (450, 2024, '36', 900, 1, 'Позиција', '', '900')");
    exec("insert into beleski00 (grp, red, vid, opis) values (12, 1, 'V', 'Побарувања')");
    exec("insert into gkniga (knig, client, godina, kcg, kcgpn, nalog, konto, data, dolguva, pobaruva) values"
         " (7, 1, 2024, '7#1#2024', '7#1#2024#10#10-0001', '10-0001', '1200', '2024-01-15', 1800, 0)");
}

// The data modules on a workstation whose session hub announces the write's session.
struct Desk {
    shell::Dm1Shell shell;
    statutory::Dm3Statutory dm3{db(), shell};
    money::Dm3Money money{db(), shell};
    statutory::AnnualAccounts accounts{db(), dm3};
    statutory::AnnualNotes notes{db(), dm3, accounts};
    statutory::AnnualCommands commands{db(), dm3, accounts};
    QTemporaryDir dir;
    Desk()
    {
        shell.openQcomp(QStringLiteral("wsn"), QStringLiteral("7"));
        dm3.attachNotesLocks(money);
    }
};

// Arranges the world and a desk; `prepare` runs on it allowed (before the
// table takes rights away), `work` is the write.
std::function<void()> onDesk(WriteCase& c, std::function<void(Desk&)> prepare, std::function<void(Desk&)> work)
{
    world();
    auto desk = std::make_shared<Desk>();
    c.kept.push_back(desk);
    (void)desk->shell.activation.reopenDatasets(c.session);
    if (prepare)
        prepare(*desk);
    return [&c, d = desk.get(), work] {
        (void)d->shell.activation.reopenDatasets(c.session);
        try {
            work(*d);
        } catch (...) {
            for (data::Query* q : {&d->dm3.Qbeleski10, &d->dm3.Qxml01, &d->dm3.Qxml02})
                if (q->isActive()) {
                    q->cancel();
                    if (q->cachedUpdates())
                        q->cancelUpdates();
                }
            throw;
        }
    };
}

TEST(WriteGuardTable, AnnualNotes)
{
    checkWriteEntries({
        {"AnnualNotes::refresh", "f01", true, false, {"beleski0", "beleski1", "beleski2"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) { d.accounts.prvRefresh(450); }, [](Desk& d) { d.notes.refresh(); });
         }},
        {"Dm3Statutory::Qbeleski10", "f01", true, false, {"beleski1", "beleski2"},
         [](WriteCase& c) {
             return onDesk(
                 c,
                 [](Desk& d) {
                     d.accounts.prvRefresh(450);
                     d.notes.refresh();
                 },
                 [](Desk& d) {
                     d.dm3.openNotes();
                     d.dm3.Qbeleski10.first();
                     d.dm3.Qbeleski10.edit();
                     data::F(d.dm3.Qbeleski10, "formula1")->setAsString(QStringLiteral("120"));
                     d.dm3.Qbeleski10.post();
                 });
         }},
        {"importPreviousYear", "f01", true, false, {"xml02"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) { d.accounts.prvRefresh(450); }, [](Desk& d) {
                 const QString path = d.dir.filePath(QStringLiteral("crm.txt"));
                 QFile f(path);
                 if (f.open(QIODevice::WriteOnly))
                     f.write(QStringLiteral("АОП \tПретходна година систем\tПретходна година\r\n900\t1.500\t0\r\n").toUtf8());
                 f.close();
                 statutory::importPreviousYear(d.dm3, d.accounts, path, 900);
             });
         }},
        {"AnnualCommands::cleanFormulas", "f01", true, false, {"xml01"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) { d.accounts.prvRefresh(450); }, [](Desk& d) { d.commands.cleanFormulas(true); });
         }},
    });
}

} // namespace
} // namespace kovra::test
