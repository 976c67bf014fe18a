// The default-interest lists' write entry points in the write guard's
// table, all with the finance right f01: the lists and their items (work of
// the year) and the tenant's rate tables, through the lists' service and
// DM7's item dataset.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session),
// with list 1 holding one item and kind 2's rate of 6 % from 2024.

#include "write_entries.h"

#include "data/fields.h"
#include "data/sql.h"
#include "shell/dm1shell.h"
#include "statutory/dm7_statutory.h"
#include "statutory/interest.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;

// Inserts the rows that the list entries and the dataset entry share. The workstation row ties wsk
// to the user and to the year 7#1#2024, which Desk needs when it opens the shell.
void world()
{
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("Камати ДОО"), {{"grupaf", 1}})
        .year(2024)
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f01"})
        .workstation(QStringLiteral("wsk"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}, {"kn_cli", "7#1"}});
    // The list is in EUR, so that setCurrency to the denar is a real change. Its kind 2 is the one
    // the rate below belongs to.
    db().exec(QStringLiteral("insert into kamati1 (kcg, broj, knig, vid, valuta, data3) values ('7#1#2024', 1, 7, 2, 'EUR', '2024-06-30')"));
    // The item joins its list through kcg and broj together. Its span, 1 to 31 March 2024, lies
    // after the rate's start on 1 January, so a recalculation finds a rate of 6 for all of it.
    db().exec(QStringLiteral("insert into kamati2 (kcg, broj, faktura, data1, data2, data3, osnovica) values"
                             " ('7#1#2024', 1, 'F1', '2024-03-01', '2024-03-01', '2024-03-31', 1000)"));
    db().exec(QStringLiteral("insert into kam_stapki (knig, vid, data, stapka) values (7, 2, '2024-01-01', 6)"));
}

// A second invoice with its own number, dates in the session's year and a base of 500, so that
// adding it can't be confused with the stored F1.
const statutory::InterestItem Item{QStringLiteral("F2"), QString(), {2024, 4, 1}, {2024, 4, 1}, {2024, 5, 1},
                                   core::Currency::fromUnits(500)};

// The service takes its write rules as functions, so a rule is made from the session as it stands
// at the moment of the write. The first is bound to the year, the second to none, matching the
// true and false year flags of the list entries and the rate entries.
std::function<void()> onLists(WriteCase& c, std::function<void(statutory::InterestLists&, const data::Session&)> work)
{
    world();
    return [&c, work] {
        statutory::InterestLists l(
            db(), [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Year); },
            [&c] { return data::WriteRule(c.session, data::Right("f01"), data::WriteScope::Any); });
        work(l, c.session);
    };
}

// The shell is declared first because the statutory module keeps to it. The constructor looks up
// workstation wsk, so world() has to run before a Desk is made.
struct Desk {
    shell::Dm1Shell shell;
    statutory::Dm7Statutory dm7{db(), shell};
    Desk() { shell.openQcomp(QStringLiteral("wsk"), QStringLiteral("7")); }
};

TEST(WriteGuardTable, InterestLists)
{
    checkWriteEntries({
        {"InterestLists::newList", "f01", true, false, {"kamati1"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.newList(s, QDate(2024, 6, 30)); }); }},
        {"InterestLists::setPartner", "f01", true, false, {"kamati1"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.setPartner(s, 1, 5); }); }},
        {"InterestLists::setCurrency", "f01", true, false, {"kamati1", "kamati2"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.setCurrency(s, 1, statutory::DenarCurrency); }); }},
        {"InterestLists::recalculate", "f01", true, false, {"kamati1", "kamati2"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.recalculate(s, 1); }); }},
        {"InterestLists::addItems", "f01", true, false, {"kamati1", "kamati2"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.addItems(s, 1, {Item}, true); }); }},
        {"InterestLists::deleteItems", "f01", true, false, {"kamati1", "kamati2"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.deleteItems(s, 1); }); }},
        {"InterestLists::deleteList", "f01", true, false, {"kamati1", "kamati2"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.deleteList(s, 1); }); }},
        {"InterestLists::mergeRates", "f01", false, false, {"kam_stapki"},
         [](WriteCase& c) {
             // The stored rate of kind 2 starts on 1 January 2024. The merged one starts on 1 July
             // with 7, so it comes as a new row beside the old one.
             return onLists(c, [](auto& l, const auto& s) {
                 l.mergeRates(s, 2, {{QDate(2024, 7, 1), core::Currency::fromUnits(7)}});
             });
         }},
        {"InterestLists::deleteRates", "f01", false, false, {"kam_stapki"},
         [](WriteCase& c) { return onLists(c, [](auto& l, const auto& s) { l.deleteRates(s, 2); }); }},
        {"Dm7Statutory::Qkamati2", "f01", true, false, {"kamati2", "kamati1"},
         [](WriteCase& c) {
             // The rows come before the desk, whose constructor reads the workstation row. The
             // function captures a plain pointer, which stays valid because the case holds the
             // shared one.
             world();
             auto desk = std::make_shared<Desk>();
             c.kept.push_back(desk);
             return [&c, d = desk.get()] {
                 (void)d->shell.activation.reopenDatasets(c.session);
                 // Opening and editing are both inside the try, as a refusal may come at any of
                 // these steps and not just at the post.
                 try {
                     d->dm7.openInterest();
                     // Works on the item that openInterest leaves current, F1, and raises its base
                     // from 1,000 to 2,000. Both tables are watched, because a changed item can
                     // alter the list's totals.
                     d->dm7.Qkamati2.edit();
                     data::F(d->dm7.Qkamati2, "osnovica")->setAsCurrency(core::Currency::fromUnits(2000));
                     d->dm7.Qkamati2.post();
                 } catch (...) {
                     // The dataset may not be open if openInterest itself failed, hence the check.
                     // Cancelling drops the pending edit, so the desk isn't left in edit state
                     // after a refusal.
                     if (d->dm7.Qkamati2.isActive())
                         d->dm7.Qkamati2.cancel();
                     // Passed on after the clean-up, because the table has to see the exception;
                     // swallowing it would hide the refusal.
                     throw;
                 }
             };
         }},
    });
}

} // namespace
} // namespace kovra::test
