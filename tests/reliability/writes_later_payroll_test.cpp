// The later payroll's write entry points in the write guard's table: its
// month headers, employee rows and periods, the deletes of months and of
// chosen employee rows, the month's calculation, its deduction kinds and
// rows, credit series and automatic instalments and their removal, agreed
// pay cancelled, a month formed from the previous one (the payroll right
// f03, work of the year), the tenant's
// working-time types brought in step with the template and their flags, the
// client's net-per-employee option (f03, beyond any year), the month posted
// into its voucher (f01) and the default payroll schemes (the schemes'
// rights).
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_later.h"
#include "payroll/dm2_payroll.h"
#include "payroll/payroll_posting.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "write_entries.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

// Tenant 7, client 1, year 2024 with May's parameters and employee 1.
struct LaterDesk {
    // Declared in the order they depend on each other: the clients need the shell, the payroll
    // needs both, and the later payroll needs all three. Reordering them would hand a constructor
    // a reference to something not yet built.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{test::db(), shell, clients};
    payroll::Dm2LaterPayroll later{test::db(), shell, clients, dm};

    LaterDesk()
    {
        // The basic rows go in only when tenant 7 is missing, so making another desk on the same
        // database doesn't insert them twice.
        if (test::db().scalar("select count(*) from knig where knig=7", {}).toInt() == 0)
            addRows();
        // Comes after the rows, because the workstation ws1 it opens is among them.
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("7"));
    }

    static void addRows()
    {
        test::Scenario(test::db())
            .tenant(7)
            .client(1, QStringLiteral("Клиент"))
            .year(2024)
            .user(QStringLiteral("ana"), QStringLiteral("Ана"))
            .workstation(QStringLiteral("ws1"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}});
        auto& c = test::db();
        // The month's parameters have no tenant or client column; they are found by year and
        // month. Only May is given here, so an entry that forms June has to add June's row itself.
        c.exec("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, nevrb, o_nevrb,"
               " zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
               " (2024,'05','2024-05',31,176,60000,18.8,50,7.5,50,1.2,50,0.5,50,10,90000,10,0)",
               {});
        c.exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, bod) values"
               " (7,1,'7#1',1,'7#1#1','Име','Презиме',40)",
               {});
    }

    // A month of May with employee 1 and one period of each paid kind.
    static void addMonth()
    {
        // Static, so an entry can call it during setup without activating a desk. The keys build
        // on each other: the month is 7#1#2024#05, and the employee's row adds its number to make
        // 7#1#2024#05#1.
        auto& c = test::db();
        c.exec("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, cenabod) values"
               " (7,1,2024,'05','2024-05','7#1#2024','7#1#2024#05','7#1',100)",
               {});
        c.exec("insert into platan2 (knig, client, godina, vrska, sifra, csifra, vrska2) values"
               " (7,1,2024,'7#1#2024#05',1,'7#1#1','7#1#2024#05#1')",
               {});
        // Both periods hang on the employee's row through vrska2. Their type codes 001 and 125 are
        // the ones the calculation and forming entries define for tenant 7.
        c.exec("insert into platan3 (knig, client, godina, vrska, vrska2, sifra, stip, tiprcas) values"
               " (7,1,2024,'7#1#2024#05','7#1#2024#05#1',1,'1','001'), (7,1,2024,'7#1#2024#05','7#1#2024#05#1',1,'2','125')",
               {});
    }

    // A deduction kind of the month (a credit in instalments at creditor 5,
    // fixed 1,000) with employee 1's row of series "P1".
    static void addDeductions()
    {
        // The last part of vrska2 is the number of the deduction kind here, not the employee. It
        // reads the same as the employee row's key in platan2 merely because both numbers are 1.
        test::db().exec("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, firma, kcbf, fiks,"
                        " narati) values (7,1,2024,'05','7#1#2024#05',1,'7#1#2024#05#1',5,'7#1#1#5',1000,1)",
                        {});
        // Joined to its kind through vrska2 and to the month through vrska. The row's amount is
        // 500 against an obligation of 10,000, so the series is still running when an entry stops
        // it.
        test::db().exec("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, kcbf, partija,"
                        " obvrska, iznos) values (7,1,2024,'05','7#1#2024#05','7#1#2024#05#1',1,'7#1#1','7#1#1#5','P1',"
                        " 10000, 500)",
                        {});
    }

    // Opens the datasets in the order in which they depend on each other: the session first, then
    // employees and years, then the months with May made current, and the employee rows last.
    void activate(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        dm.Qpl_rab.open();
        dm.Qpl_god.open();
        // The year has to be current before the months are opened below.
        dm.Qpl_god.locate(QStringLiteral("godina"), 2024);
        later.Qplatan1.open();
        // The result isn't used: the entry that adds a month has no May at this point, so there is
        // nothing to find, and it goes on regardless.
        later.Qplatan1.locate(QStringLiteral("mes"), QStringLiteral("05"));
        // Some of these may already be open by now, so each is opened only if it isn't active.
        for (data::Query* q : {&later.Qpln_mpar, &later.Qplatan2, &later.Qplatan3ef})
            if (!q->isActive())
                q->open();
    }
};

// Creates the desk and lets the case hold it, so that its datasets are still there when the
// returned function runs. Entries call it before adding a month, since it brings in tenant 7.
std::shared_ptr<LaterDesk> desk(test::WriteCase& c)
{
    auto d = std::make_shared<LaterDesk>();
    c.kept.push_back(d);
    return d;
}

} // namespace

TEST(WriteGuardTable, LaterPayroll)
{
    // The entries share one pattern: the rows are prepared at once, and the returned function
    // activates the desk with the session of the moment and then does the write. Activating during
    // setup would fix the datasets to a session that may change before the write.
    test::checkWriteEntries({
        {"later payroll month (Qplatan1 post)", "f03", true, false, {"platan1"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // June is free, as this entry adds no month beforehand, so the post makes a new
                 // row. Only the month is filled in by hand.
                 d->later.Qplatan1.append();
                 d->later.Qplatan1.fieldByName(QStringLiteral("mes"))->setAsString(QStringLiteral("06"));
                 d->later.Qplatan1.post();
             };
         }},
        {"later employee row and period (Qplatan2, Qplatan3ef posts)", "f03", true, false, {"platan2", "platan3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // Just the month header, not addMonth: that would also insert employee 1's row and
             // periods, which this entry has to add itself.
             test::db().exec("insert into platan1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, cenabod) values"
                             " (7,1,2024,'05','2024-05','7#1#2024','7#1#2024#05','7#1',100)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& rows = d->later.Qplatan2;
                 // The employee's row is posted before the period is appended, because a period
                 // belongs to a row and needs its key.
                 rows.append();
                 rows.fieldByName(QStringLiteral("sifra"))->setAsInteger(1);
                 rows.post();
                 d->later.Qplatan3ef.append();
                 d->later.Qplatan3ef.post();
             };
         }},
        {"deleting a later month (deleteMonth)", "f03", true, false, {"platan1", "platan2", "platan3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             return [d, &c] {
                 d->activate(c.session);
                 // Switched on before the delete, which takes the month away together with its
                 // employee rows and periods.
                 d->shell.setWholeDocument(true);
                 d->later.deleteMonth(2024, QStringLiteral("05"), {});
             };
         }},
        {"forming a later month from the previous one (formMonth)", "f03", true, false,
         {"platan1", "platan2", "platan3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             // The desk gives parameters for May alone, and the month being formed is June, so its
             // own row is added here.
             test::db().exec("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv,"
                             " nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
                             " (2024,'06','2024-06',30,160,60000,18.8,50,7.5,50,1.2,50,0.5,50,10,90000,10,0)",
                             {});
             // Defines for tenant 7 the two types that May's periods use, so the periods carried
             // into June have a known type.
             test::db().exec("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent) values"
                             " (7,'1','001','Редовна работа',1,100), (7,'2','125','Боледување',1,70)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 // Source and target lie in the same year: May 2024 is read and June 2024 is
                 // written, so the existing month isn't the one being formed.
                 payroll::Dm2LaterPayroll::NewMonth m;
                 m.sourceYear = m.year = 2024;
                 m.sourceMes = QStringLiteral("05");
                 m.mes = QStringLiteral("06");
                 m.obvrska = QStringLiteral("101");
                 d->later.formMonth(m);
             };
         }},
        {"later month calculation (NormalnaPlata2)", "f03", true, false, {"platan2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             // Without a condition, this reaches both periods of addMonth and gives each a gross
             // of 1,000 for 8 hours and one day. The calculation then has amounts to add up in the
             // employee's row, the one table watched here.
             test::db().exec("update platan3 set bruto=1000, brutopres=1000, casovi=8, denovi=1", {});
             test::db().exec("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent) values"
                             " (7,'1','001','Редовна работа',1,100), (7,'2','125','Боледување',1,70)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 d->later.NormalnaPlata2(0);
             };
         }},
        {"later deduction kinds and rows (Qpl_odbitokn1, Qpl_odbitokn2 posts)", "f03", true, false,
         {"pl_odbitok1", "pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             return [d, &c] {
                 d->activate(c.session);
                 // Both datasets are opened here because activate doesn't open them. The kind is
                 // appended first, as the deduction for employee 1 belongs to the current kind.
                 d->later.Qpl_odbitokn1.open();
                 d->later.Qpl_odbitokn2.open();
                 d->later.appendKind();
                 d->later.employeeDeduction(1);
             };
         }},
        {"deleting a later deduction kind (deleteKind)", "f03", true, false, {"pl_odbitok1", "pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             LaterDesk::addDeductions();
             d->shell.setWholeDocument(true);
             return [d, &c] {
                 d->activate(c.session);
                 d->later.Qpl_odbitokn1.open();
                 d->later.Qpl_odbitokn2.open();
                 // No argument says which kind to delete; it is the current row, and addDeductions
                 // leaves exactly one. Its employee row is watched too, since it can't stay
                 // without its kind.
                 d->later.deleteKind();
             };
         }},
        {"stopping a credit series (finishSeries)", "f03", true, false, {"pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             LaterDesk::addDeductions();
             return [d, &c] {
                 d->activate(c.session);
                 d->later.Qpl_odbitokn1.open();
                 d->later.Qpl_odbitokn2.open();
                 // Touches series P1 of employee 1, the one credit row of the setup. Only the rows
                 // are watched, as the kind itself stays as it is.
                 d->later.finishSeries(true);
             };
         }},
        {"automatic instalments of the net (auto_kreditn)", "f03", true, false, {"pl_odbitok1", "pl_odbitok2", "platan2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             LaterDesk::addDeductions();
             // Marks employee 1 for automatic instalments. Without it the net posted below would
             // be an ordinary edit of the employee's row.
             test::db().exec("update pl_rab set kr1=1 where csifra='7#1#1'", {});
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& rows = d->later.Qplatan2;
                 rows.edit();
                 // auto_kreditn is never called by name: posting a changed net on the employee's
                 // row is what sets it off. The net of 20,000 leaves ample room for the kind's
                 // fixed 1,000.
                 rows.fieldByName(QStringLiteral("neto"))->setAsCurrency(core::Currency::fromUnits(20000));
                 rows.post();
             };
         }},
        {"removing the automatic instalments (ponisti_kreditin)", "f03", true, false, {"pl_odbitok1", "pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             LaterDesk::addDeductions();
             // Makes the kind's amount equal to its one employee row of 500, so the removal starts
             // from figures that agree.
             test::db().exec("update pl_odbitok1 set vkiznos=500", {});
             return [d, &c] {
                 d->activate(c.session);
                 d->later.ponisti_kreditin();
             };
         }},
        {"cancelling agreed pay (cancelAgreed)", "f03", true, false, {"platan2", "platan3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             // Agreed pay shows in two places: type 099 on the first period and the agreed net on
             // the employee's row. Both are set, so cancelling has something to undo in each of
             // the watched tables. The second period keeps type 125.
             test::db().exec("update platan3 set tiprcas='099' where stip='1'", {});
             test::db().exec("update platan2 set dog_neto=15000", {});
             return [d, &c] {
                 d->activate(c.session);
                 d->later.cancelAgreed();
             };
         }},
        {"posting the month (LaterPayrollPosting::transfer)", "f01", true, true, {"gkniga", "gkniga2"},
         [](test::WriteCase& c) -> std::function<void()> {
             // This entry needs no desk, as the posting works straight on the database. The
             // session's account group must be the one the chart is created under.
             c.session.grupak = QStringLiteral("1");
             test::Scenario(test::db(), c.session)
                 .voucherSubgroup(1, QStringLiteral("10"), QStringLiteral("Плати"))
                 .chart(QStringLiteral("1"), {{QStringLiteral("4200"), QStringLiteral("-")},
                                              {QStringLiteral("2400"), QStringLiteral("-")}});
             LaterDesk::addMonth();
             auto& db = test::db();
             // The month names its voucher, 10-0001, whose first part is the subgroup 10 created
             // above. The key given to the case further down is built from the same number.
             db.exec("update platan1 set nalog='10-0001', dataispl='2024-05-31', obvrska='101'", {});
             db.exec("update platan2 set brutopres=1000, neto=1000, netoefekt=1000", {});
             // Two scheme lines, one for account 4200 and one for 2400, and both accounts are in
             // the chart. The amounts come from the 1,000 put on the employee's row above.
             db.exec("insert into ak2 (knig, vidkn, red, konto, mag2) values (7,'DOOEL',1,'4200','BT'),"
                     " (7,'DOOEL',2,'2400','NT')",
                     {});
             // The month is posted once during setup, so that the voucher exists before the write
             // is checked. A copy of the session gets f01 for this, and the rights of the session
             // under test stay as they were.
             data::Session poster = c.session;
             poster.rights.set(QStringLiteral("f01"), true);
             payroll::LaterPayrollPosting first(db, poster);
             first.transfer(first.preview(QStringLiteral("7#1#2024#05"), {}).lines());
             // Tenant, client, year, subgroup and number, joined in the same way as the register's
             // voucher key. It names the voucher that the first transfer has just made.
             c.voucher = QStringLiteral("7#1#2024#10#10-0001");
             return [&c] {
                 // Previews and transfers again under the case's own session, so this is a second
                 // posting into an existing voucher, and its outcome depends on that session's
                 // rights.
                 payroll::LaterPayrollPosting p(test::db(), c.session);
                 p.transfer(p.preview(QStringLiteral("7#1#2024#05"), {}).lines());
             };
         }},
        {"default payroll schemes (LaterPayrollPosting::addDefaultSchemes)", "f10 f00 f01", false, false, {"ak2"},
         [](test::WriteCase& c) -> std::function<void()> {
             // The scheme line stands under 1001 and tenant 7 has none, so adding the defaults has
             // a line to bring over.
             test::db().exec("insert into ak2 (knig, vidkn, red, konto, mag2) values (1001,'DOOEL',1,'4200','BT')", {});
             return [&c] { payroll::LaterPayrollPosting(test::db(), c.session).addDefaultSchemes(); };
         }},
        {"working-time type flag (flipTypeFlag)", "f03", false, false, {"pln_tiprabcas"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             test::db().exec("insert into pln_tiprabcas (knig, stip, tiprcas, opis, vocas, procent) values"
                             " (7,'1','001','Редовна работа',1,100)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 // activate doesn't open the working-time types, so they are loaded here for
                 // tenant 7. The single type of the setup becomes the current row, and its vocas
                 // flag of 1 is the one to flip.
                 data::reopen(d->later.Qpln_rabcas, {{"knig", 7}});
                 d->later.flipTypeFlag(payroll::PeriodKind::Effective, QStringLiteral("vocas"));
             };
         }},
        {"one net line per employee (setNetPerEmployee)", "f03", false, false, {"clients"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The option is a field of the client's row, so that dataset has to be open. It
                 // may already be, and is then left as it is. The option belongs to the client and
                 // not to a year, hence the false year flag.
                 if (!d->clients.Qclients.isActive())
                     d->clients.Qclients.open();
                 d->later.setNetPerEmployee(true);
             };
         }},
        {"deleting chosen later employee rows (deleteEmployees)", "f03", true, false, {"platan2", "platan3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             LaterDesk::addMonth();
             return [d, &c] {
                 d->activate(c.session);
                 // Removes employee 1's row with its two periods. The month header isn't among the
                 // watched tables, because the month stays.
                 d->later.deleteEmployees({1});
             };
         }},
        {"working-time types (syncWorkingTimeTypes)", "f03", false, false, {"pln_tiprabcas"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The two sides differ in both directions: 001 stands only under 1001 and 199 only
             // under tenant 7. Bringing them in step therefore leaves a change to see.
             test::db().exec("insert into pln_tiprabcas (knig, stip, tiprcas, opis, procent) values"
                             " (1001,'1','001','Редовна работа',100), (7,'2','199','Стар тип',50)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 d->later.syncWorkingTimeTypes();
             };
         }},
    });
}
