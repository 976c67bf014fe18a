#pragma once
// The office's calendar of periodic activities per client (DM7's part): a
// two-level tree of period kinds (groups) and their activities in
// notes_act, the dated executions in notes_real, and the deadlines worked
// out from the clock and the last finished execution into the memory table
// Mtermin, which the activity lists read by vidno. Nothing about deadlines
// is stored: they are recomputed whenever the lists open, the due list is
// chosen or an execution changes.

#include "data/guard.h"
#include "data/memtable.h"
#include "data/query.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

namespace kovra::shell {

class Dm1Shell;

// The period kinds in their order (kind = position 1..5) and the twelve
// predefined activities (number = position 1..12).
const QStringList& periodKinds();
const QStringList& predefinedActivities();

// Whole days from `from` to `to`, truncated toward zero, counted by
// calendar days and time of day (a clock change does not shorten a day):
// from 10:00 today, midnight of tomorrow is 0 days, of the day after 1.
// The deadlines of the notes and of the payroll reminders read it.
int wholeDays(const QDateTime& from, const QDateTime& to);

// The due moment in the current period of an activity of kind `vid` with
// month `startm` and day `startd`, seen at `now`: daily now (a Sunday the
// next day), weekly weekday d (Monday 1 .. Saturday 6) of the
// Sunday-to-Saturday week of now, monthly day d of this month, these three
// keeping the time of day; quarterly month m of this quarter, yearly month m,
// at midnight. Days past the month's end fall on its last day.
QDateTime dueMoment(int vid, int startm, int startd, const QDateTime& now);

// The groups' delete takes the group's activities with it in its
// transaction.
class NotesGroupQuery : public data::Query {
public:
    using data::Query::Query;
    std::function<void(data::Connection&)> deleteWith;

protected:
    void writeDelete(int storeIndex) override;
};

class Dm7Notes {
public:
    Dm7Notes(data::Connection& conn, Dm1Shell& shell);
    Dm7Notes(const Dm7Notes&) = delete;
    Dm7Notes& operator=(const Dm7Notes&) = delete;

    NotesGroupQuery Qnotes_act1;   // the client's groups (follows the session)
    data::DataSource DQnotes_act1{&Qnotes_act1};
    data::Query Qnotes_act2;       // activities of the current group; deadlines from Mtermin
    data::DataSource DQnotes_act2{&Qnotes_act2};
    data::Query Qnotes_act;        // the whole tree, read only; deadlines from Mtermin
    data::DataSource DQnotes_act{&Qnotes_act};
    data::Query Qnotes_real;       // the current activity's newest 30 executions
    data::DataSource DQnotes_real{&Qnotes_real};
    data::Query Qnotes_last;       // the last finished execution of one activity
    data::Query Qnotes_act0;       // another client's tree, read only (copy source)
    data::MemTable Mtermin;        // vidno, dospeva, posledna, ost2; calculated ost

    // The tree of the window showing the notes; every post or delete of a
    // group or activity, and every refresh of the groups, rebuilds it.
    std::function<void()> treeChanged;

    // Reopens the groups, activities, tree and history for the session's
    // client (the window's opening), and closes them.
    void openLists();
    void closeLists();

    // Rebuilds Mtermin for the current client from the clock and the
    // history, then reads the tree and the current group's activities again.
    void recalc_termini();

    // "+1": a new execution of the current activity dated today, "прип",
    // posted; nothing when its history holds one of today. True when added.
    bool plusOne();
    // A click in "прип" or "крај" of the current execution: 1 becomes 0,
    // anything else 1; posted.
    void toggle(const char* field);
    // The setup page: the group of a period kind (1..5), added when missing,
    // made current.
    void addGroup(int kind);
    // A predefined activity (1..12) added to the current group when that
    // group does not have its number yet.
    void addActivity(int actno);
    // "Активирај иницијални": for a client without groups, the eight
    // starting pairs. False when the client had groups.
    bool activateInitial();
    // "Превземи од клиент": for a client without groups, the groups and
    // activities of the tenant's client typed in the box (not a number reads
    // 0). False when the client had groups or nothing was copied.
    bool copyFromClient(const QString& typed);

    // Writes of notes and executions: the right that shows them (f01), data
    // of the client beyond its years.
    data::WriteRule writeRule() const;
    // The session may change notes (data::mayWrite with that rule).
    bool mayChange() const;

private:
    void setUpActivityTable(data::Query& q, const QString& name, const QString& where, const QString& order);
    void setUpGroups();
    void setUpActivities();
    void setUpTree();
    void setUpHistory();
    void bindClient(data::Query& q);
    bool hasGroups();
    void appendGroup(int kind);
    void appendActivity(int actno, const QString& opis, int startm, int startd);
    void guardChange(data::Dataset& ds);
    void rebuildTree();

    data::Connection& m_conn;
    Dm1Shell& m_shell;
    bool m_listsOpen = false;   // between openLists and closeLists
};

} // namespace kovra::shell
