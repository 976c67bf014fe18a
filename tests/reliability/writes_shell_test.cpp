// The shell's write entry points in the write guard's table: operators and
// their groups (the administrator f00), the workstation's own bookkeeping
// (no right), the client register and the clients active in a year (f00),
// product groups (f02), voucher subgroups (f01 or r01), messages, the
// activity log, the terms collection (f_termini beside f00), and the
// document standards the standards window edits (f00). None is
// work of a business year.
//
// The writes of a new installation (the first tenant, client and
// administrator, and the reference tables that kovra-admin loads) have no
// session: no operator exists yet, so no view-only session or right can
// refuse them, and they are not rows of this table.
#include "data/sql.h"
#include "ledger/reports/trialbalance.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/dm7shell.h"
#include "shell/f_admin.h"
#include "shell/notes.h"
#include "shell/notifications.h"
#include "shell/operators.h"
#include "shell/translation.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "write_entries.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// The shell's data module on the table's tenant 7, client 1, year 2024, with
// operator "ana", an administrator in the users table (the windows' guards
// read the acting operator's rights afresh), on workstation "ws1".
struct ShellDesk {
    // Stands before clients because members are built in the order they are declared, and clients
    // is constructed from it. Destruction runs the other way, so clients is gone before the shell
    // it was given. Swapping the two lines would hand clients a shell that does not exist yet.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};

    // Seeds tenant 7 once, judged by its row in knig, then opens the record of workstation ws1. A
    // second desk in the same database skips the scenario and finds the rows as earlier entries
    // left them, so an entry should not count on a seeded value being unchanged. bob is made
    // without rights, which gives the operator entries someone other than ana to change.
    ShellDesk()
    {
        // The rows stay from the table's earlier runs of the entry.
        if (test::db().scalar("select count(*) from knig where knig=7", {}).toInt() == 0)
            test::Scenario(test::db())
                .tenant(7)
                .client(1, QStringLiteral("Клиент"))
                .client(2, QStringLiteral("Друг клиент"))
                .year(2024)
                .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f00"})
                .user(QStringLiteral("bob"), QStringLiteral("Боб"))
                .workstation(QStringLiteral("ws1"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}});
        // Runs for each new desk, seeded or not, since the opened record belongs to this shell
        // object and not to the database.
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("7"));
    }

    // The operator's session activated as the write runs (the table changes
    // it after arranging).
    void activate(const data::Session& s) { (void)shell.activation.reopenDatasets(s); }
};

// Makes a new desk and puts it in c.kept, which shares ownership. A caller may therefore drop the
// result, as the entries do that need just the seeded rows, while those that use the shell copy
// the pointer into the write they return.
std::shared_ptr<ShellDesk> desk(test::WriteCase& c)
{
    auto d = std::make_shared<ShellDesk>();
    c.kept.push_back(d);
    return d;
}

// A message bob sent to ana, there from an earlier run or made now; its id.
qint64 receivedMessage()
{
    auto& c = test::db();
    // Counts the whole table, so one row of any kind stops the insert. The row made here carries
    // procitana=1, which means it starts as already read: toggleRead would turn it back, and
    // deleteRead finds something to remove.
    if (c.scalar("select count(*) from notification", {}).toInt() == 0)
        c.exec("insert into notification (knig, user_id, odkoj, subjekt, poraka, procitana, vreme) values"
               " (7,'ana','bob','Тема','Порака',1,now())",
               {});
    return c.scalar("select max(idnotification) from notification", {}).toLongLong();
}

// Writes one field of the current row. It neither opens the row nor stores it: the callers below
// first put ds in edit() or append() and call post() afterwards. Field names go through
// QLatin1String, so they must stay plain Latin text, while the value may be Cyrillic.
void set(data::Dataset& ds, const char* field, const QVariant& value)
{
    ds.fieldByName(QLatin1String(field))->setValue(value);
}

// `before`, part of the arrangement, sets up what the write changes.
test::WriteEntry operatorEntry(const char* name, const char* rights, QStringList tables,
                               std::function<void(shell::Operators&, const data::Session&)> write,
                               std::function<void()> before = {})
{
    // Builds a row in two stages. The outer function arranges: it seeds the rows and runs
    // `before`. The inner one, which it returns, is the write itself and makes its Operators
    // object for tenant 7 at that moment. Work placed in the wrong stage would either escape the
    // check or be counted as part of the write.
    return {name, rights, false, false, std::move(tables), [write, before](test::WriteCase& c) -> std::function<void()> {
                desk(c);
                // `before` is empty by default, and calling an empty std::function throws.
                // clearPassword passes one: it sets bob's user_pwd to 'x', so that clearing the
                // password has something to change.
                if (before)
                    before();
                // c is held by reference so that c.session is read when the write runs, after the
                // table has changed it. A copy taken here would keep the session as it was while
                // arranging. The case must therefore outlive the returned function; write is
                // copied and has no such tie.
                return [write, &c] {
                    shell::Operators ops(test::db(), 7);
                    write(ops, c.session);
                };
            }};
}

} // namespace

TEST(WriteGuardTable, Shell)
{
    using shell::Operators;
    // A row gives the entry's name, its rights, two flags, the database tables it writes and the
    // arranging function. The table list names where the rows end up, which need not be the
    // dataset that is posted: the chart group entry posts Qcomp and expects kngrupakon.
    test::checkWriteEntries({
        operatorEntry("Operators::addOperator", "f00", {"users"},
                      [](Operators& ops, const data::Session& s) { ops.addOperator(s, QStringLiteral("cec"), QStringLiteral("Цеца")); }),
        operatorEntry("Operators::setRight", "f00", {"users"},
                      [](Operators& ops, const data::Session& s) { ops.setRight(s, QStringLiteral("bob"), QStringLiteral("f02"), true); }),
        operatorEntry("Operators::setField", "f00", {"users"},
                      [](Operators& ops, const data::Session& s) {
                          // The column is named by a string, so this one method stands for the
                          // changes of an operator's separate fields.
                          ops.setField(s, QStringLiteral("bob"), QStringLiteral("grus2"), QStringLiteral("G1"));
                      }),
        operatorEntry("Operators::clearPassword", "f00", {"users"},
                      [](Operators& ops, const data::Session& s) { ops.clearPassword(s, QStringLiteral("bob")); },
                      [] { test::db().exec("update users set user_pwd='x' where user_id='bob'", {}); }),
        operatorEntry("Operators::setPassword of another operator", "f00", {"users"},
                      [](Operators& ops, const data::Session& s) { ops.setPassword(s, QStringLiteral("bob"), QStringLiteral("лозинка")); }),
        operatorEntry("Operators::setPassword and setName, the operator's own", "", {"users"},
                      [](Operators& ops, const data::Session& s) {
                          // The target is ana, the acting operator, where the entry above aims the
                          // same setPassword at bob. That difference alone takes this entry from
                          // f00 to no right. Both calls run in one write, so a refusal of the
                          // first would keep the second from being tried.
                          ops.setPassword(s, QStringLiteral("ana"), QStringLiteral("лозинка"));
                          ops.setName(s, QStringLiteral("ana"), QStringLiteral("Ана Анева"));
                      }),
        operatorEntry("Operators::addGroup", "f00", {"grupausers"},
                      [](Operators& ops, const data::Session& s) { ops.addGroup(s, QStringLiteral("G1"), QStringLiteral("Група")); }),
        {"operators (Qusers post)", "f00", false, false, {"users"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The desk is captured by value, as a shared pointer, and the case by reference, for
             // the session it will hold later. The other desk entries follow the same pattern.
             return [d, &c] {
                 d->activate(c.session);
                 d->shell.reopenOperators(true, QString());
                 // edit() works on whichever row is current, so the cursor is moved to bob first.
                 // The locate must come after reopenOperators, which fetches the list anew.
                 d->shell.Qusers.locate(QStringLiteral("user_id"), QStringLiteral("bob"));
                 d->shell.Qusers.edit();
                 set(d->shell.Qusers, "user_ime", QStringLiteral("Боб Бобев"));
                 d->shell.Qusers.post();
             };
         }},
        {"operator groups (QGrupausers post)", "f00", false, false, {"grupausers"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->shell.reopenOperators(true, QString());
                 // Appends rather than edits, so the entry does not depend on a group left by
                 // addGroup further up.
                 d->shell.QGrupausers.append();
                 set(d->shell.QGrupausers, "grupaus5", QStringLiteral("G2"));
                 d->shell.QGrupausers.post();
             };
         }},
        {"the session record (Qcomp apply)", "", false, false, {"comp"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Changes the session record through the shell's own method and then sends it
                 // with applyUpdates, where the next entry goes through edit() and post() on the
                 // same dataset. The two cover different ways out of Qcomp.
                 d->shell.takeMonth(7);
                 d->shell.Qcomp.applyUpdates();
             };
         }},
        {"the year's chart group, made as a year is picked (Qkngrupakon post)", "", false, false, {"kngrupakon"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The scenario made 2024 alone, so 2025 is a year for which it left no chart
                 // group. Posting the new year on the workstation's record is what brings the row
                 // in kngrupakon about; nothing here touches Qkngrupakon directly.
                 d->shell.Qcomp.edit();
                 set(d->shell.Qcomp, "godina", 2025);
                 d->shell.Qcomp.post();
             };
         }},
        {"a refused connection (recordRefusedConnection)", "", false, false, {"natrapnik"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // ws9 is not among the seeded workstations: the call records a machine that was
                 // turned away, for tenant 7.
                 d->shell.recordRefusedConnection(QStringLiteral("ws9"), QStringLiteral("pc"), QStringLiteral("u"), 7);
             };
         }},
        {"the tenant's workstations (f_admin Qcomp post)", "f00", false, false, {"comp"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             auto window = std::make_shared<shell::Tf_admin>(d->shell);
             // The window was built from the desk's shell while arranging, so both are kept for
             // the length of the case. Its query stays closed until the write.
             c.kept.push_back(window);
             return [d, window, &c] {
                 d->activate(c.session);
                 // The tenant is a parameter of the query and has to be set before open(), which
                 // reads it. The edit below then falls on the first of the tenant's workstations;
                 // the seeded ws1 makes sure there is one.
                 window->Qcomp->setParam(QStringLiteral("knig"), 7);
                 window->Qcomp->open();
                 window->Qcomp->edit();
                 set(*window->Qcomp, "comp_note", QStringLiteral("Каса"));
                 window->Qcomp->post();
             };
         }},
        {"the activity log (Log_insert)", "", false, false, {"log_file"},
         [](test::WriteCase& c) -> std::function<void()> {
             return [&c] {
                 // The log takes a function that returns the session, not a session, and so asks
                 // for it when it writes. No desk is made here, as the log works from the database
                 // and that function alone.
                 shell::Dm7Shell log(test::db(), [&c] { return c.session; });
                 log.Log_insert(QStringLiteral("Проба"), QStringLiteral("Опис"));
             };
         }},
        {"a message (Notifications::send)", "", false, false, {"notification"},
         [](test::WriteCase& c) -> std::function<void()> {
             desk(c);
             return [&c] {
                 shell::Notifications notes(test::db(), [&c] { return c.session; });
                 notes.send({QStringLiteral("bob")}, QStringLiteral("Тема"), QStringLiteral("Порака"));
             };
         }},
        {"a received message marked read (Notifications::toggleRead)", "", false, false, {"notification"},
         [](test::WriteCase& c) -> std::function<void()> {
             desk(c);
             // Found or inserted while arranging, so that making the message is not part of the
             // write under test. The id is copied into the returned function.
             const qint64 message = receivedMessage();
             return [&c, message] {
                 shell::Notifications notes(test::db(), [&c] { return c.session; });
                 notes.toggleRead(message);
             };
         }},
        {"read messages deleted (Notifications::deleteRead)", "", false, false, {"notification"},
         [](test::WriteCase& c) -> std::function<void()> {
             desk(c);
             // Both starting points lead to a read message. If rows exist, this marks them read
             // and the next call adds nothing; if the table is empty, this changes nothing and the
             // next call inserts a row with procitana=1. Without one the deletion would have no
             // row to touch.
             test::db().exec("update notification set procitana=1", {});
             receivedMessage();
             return [&c] {
                 shell::Notifications notes(test::db(), [&c] { return c.session; });
                 notes.deleteRead();
             };
         }},
        {"terms collection (Translation::Prevedi)", "f00 f_termini", false, false, {"trans2"},
         [](test::WriteCase& c) -> std::function<void()> {
             return [&c] {
                 // Set inside the write and on the case's own session, so that Translation sees it
                 // through its callback. Set while arranging, it could be lost when the table
                 // changes the session.
                 c.session.lng = 2;
                 shell::Translation t(test::db(), [&c] { return c.session; });
                 // The mode is taken from the rights the session holds now, and has to be in place
                 // before Prevedi meets the new text.
                 t.setCollectionMode(c.session.rights);
                 t.Prevedi(QStringLiteral("Нов текст за превод"));
             };
         }},
        {"a new client (addClient)", "f00", false, false, {"clients"},
         [](test::WriteCase& c) -> std::function<void()> {
             desk(c);
             return [&c] {
                 // addClient reports a refusal by returning false, whereas the table learns of one
                 // from an exception. Without this translation a refused call would look like a
                 // write that went through.
                 if (!shell::addClient(test::db(), c.session))
                     throw core::KovraError(QStringLiteral("refused"));
             };
         }},
        {"the client register (Qclients post)", "f00", false, false, {"clients"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // These two flags and the field edited are what set this entry apart from the
                 // next one, which posts the same dataset with both flags left alone and needs no
                 // right. They must be set before the row is edited and posted.
                 d->clients.registerInCharge = true;
                 d->clients.mozePromeni = true;
                 d->clients.Qclients.open();
                 d->clients.Qclients.edit();
                 set(d->clients.Qclients, "cl_mesto", QStringLiteral("Скопје"));
                 d->clients.Qclients.post();
             };
         }},
        {"a module window's client options (Qclients post)", "", false, false, {"clients"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The desk is new for this entry, so the flags set in the one above do not carry
                 // over. The client edited is the first row of the register.
                 d->clients.Qclients.open();
                 d->clients.Qclients.edit();
                 set(d->clients.Qclients, "plata_godina", 2024);
                 d->clients.Qclients.post();
             };
         }},
        {"clients active in the year (aktivirajKlient, Qaktivni post)", "f00", false, false, {"aktivni"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->clients.Qclients.open();
                 // aktivirajKlient takes no argument and works from the register's current row,
                 // hence the locate. Client 2 is chosen because the workstation already stands on
                 // client 1, as its kcg of 7#1#2024 shows.
                 d->clients.Qclients.locate(QStringLiteral("client"), 2);
                 d->clients.aktivirajKlient();
             };
         }},
        {"authorised persons (Qovlasteni post)", "f00", false, false, {"ovlasteni"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->clients.Qclients.open();
                 // Opened after the client register, so that a client is current when the new
                 // person is added.
                 d->clients.Qovlasteni.open();
                 d->clients.Qovlasteni.append();
                 set(d->clients.Qovlasteni, "imeiprezime", QStringLiteral("Ана Анева"));
                 d->clients.Qovlasteni.post();
             };
         }},
        {"the general product group (ensureGeneralProductGroup)", "f02", false, false, {"grupaproizv"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->clients.Qclients.open();
                 // The call does its own writing; the entry opens the register it needs and edits
                 // no dataset itself.
                 d->clients.ensureGeneralProductGroup();
             };
         }},
        {"voucher subgroups the activation makes (Qgkniga3 post)", "f01 r01", false, false, {"gkniga3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Posts to the activation's dataset directly, so the write does not hang on
                 // whether an activation would find a subgroup to make.
                 data::Query& sub = d->clients.Qgkniga3;
                 sub.open();
                 sub.append();
                 set(sub, "podgrupa_kn", QStringLiteral("10"));
                 sub.post();
             };
         }},
        {"client activity notes (Qnotes_act1, Qnotes_act2, Qnotes_real posts)", "f01", false, false,
         {"notes_act", "notes_real"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             auto notes = std::make_shared<shell::Dm7Notes>(test::db(), d->shell);
             c.kept.push_back(notes);
             return [d, notes, &c] {
                 d->activate(c.session);
                 // The lists must be open before anything is added. The three calls that follow
                 // make the posts in the entry's name, and between them they reach two tables,
                 // notes_act and notes_real.
                 notes->openLists();
                 notes->addGroup(3);
                 notes->addActivity(7);
                 notes->plusOne();
             };
         }},
        {"document standards (the ledger's Qstandardi post, the standards window)", "f00", false, false, {"standardi"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             auto reports = std::make_shared<ledger::Dm1Reports>(test::db());
             c.kept.push_back(reports);
             // Ties the ledger's standards to this shell before the write, since the reports
             // module is built from the database alone and would otherwise have no link to the
             // session activated below.
             reports->bindStandards(d->shell);
             return [d, reports, &c] {
                 d->activate(c.session);
                 data::Query& q = reports->Qstandardi;
                 // Opens the query for the session of the write; append() needs it open. The
                 // reference taken above stays valid, as it names a member of reports.
                 reports->openStandards(c.session);
                 q.append();
                 set(q, "kluc", 1);
                 set(q, "oznaka1", QStringLiteral("ОБ-01"));
                 q.post();
             };
         }},
    });
}
