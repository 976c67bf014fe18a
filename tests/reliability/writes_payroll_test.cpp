// The payroll's write entry points in the write guard's table: the month's
// header, pay rows, additional-calculation rows and deductions (the payroll
// right f03, work of the year), the employee master (f03, f07 or tex_kart)
// and the HR rows (f07 or f03), beyond any year.
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/deduction_ops.h"
#include "payroll/dm2_payroll.h"
#include "payroll/row_ops.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "write_entries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// The payroll part on the table's tenant 7, client 1, year 2024, with a May
// month whose parameters allow a calculation, and employee 1.
struct PayrollDesk {
    // Declaration order is construction order: clients takes shell, and dm takes both, so the
    // three must stay in this sequence.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll dm{test::db(), shell, clients};

    PayrollDesk()
    {
        // The rows stay from the table's earlier runs of the entry.
        if (test::db().scalar("select count(*) from knig where knig=7", {}).toInt() == 0)
            addRows();
        // Runs for every new desk, whether or not the rows were just added, and needs the
        // workstation row ws1 that addRows puts in.
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("7"));
    }

    // Uses no member of the desk, only the shared test database, and must run just once per
    // database, which the constructor's count ensures. The entries below rely on these exact keys
    // in their own inserts.
    static void addRows()
    {
        test::Scenario(test::db())
            .tenant(7)
            .client(1, QStringLiteral("Клиент"))
            .year(2024)
            .user(QStringLiteral("ana"), QStringLiteral("Ана"))
            .workstation(QStringLiteral("ws1"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}});
        auto& c = test::db();
        // Only May gets parameters here. An entry that works on another month has to insert that
        // month's pl_mpar row itself, as the June and July entries do.
        c.exec("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv, nevrb, o_nevrb,"
               " zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values"
               " (2024,'05','2024-05',31,176,30000,18,50,7.3,50,1.2,50,0.5,50,10,100000,10,7000)",
               {});
        // The keys are written out by hand and have to agree with each other: kn_cli is 7#1, kcg
        // adds the year to give 7#1#2024, and vrska adds the month to give 7#1#2024#05. A row
        // whose vrska differs does not belong to this month.
        c.exec("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, datapresm) values"
               " (7,1,2024,'05','2024-05','7#1#2024','7#1#2024#05','7#1','101','2024-05-31')",
               {});
        // The employee's csifra is kn_cli with sifra added, 7#1 and 1 giving 7#1#1. No mbroj is
        // set, which matters to the import entry below.
        c.exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime) values"
               " (7,1,'7#1',1,'7#1#1','Име','Презиме')",
               {});
    }

    // The operator's session activated (as the write runs: the table changes
    // it after arranging), the employees and the month's rows open.
    void activate(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        // The order goes from the outside in: the year is located before the months open, and
        // month 05 before the rows that hang on it. The entries then append to the current month
        // without naming it.
        dm.Qpl_rab.open();
        dm.Qpl_god.open();
        dm.Qpl_god.locate(QStringLiteral("godina"), 2024);
        dm.Qplata1.open();
        dm.Qplata1.locate(QStringLiteral("mes"), QStringLiteral("05"));
        // Some of these may be open already by the time the loop comes to them, so just the closed
        // ones are opened and the others keep their place.
        for (data::Query* q : {&dm.Qpl_mpar, &dm.Qplata2, &dm.Qplata5, &dm.Qpl_odbitok1, &dm.Qpl_odbitok2})
            if (!q->isActive())
                q->open();
    }
};

// The case holds one reference to the desk and the returned write another, so the desk lives as
// long as either of them.
std::shared_ptr<PayrollDesk> desk(test::WriteCase& c)
{
    auto d = std::make_shared<PayrollDesk>();
    c.kept.push_back(d);
    return d;
}

// Sets one field of the current row, which must already be in append or edit. Names are read as
// Latin-1, which suits the plain ASCII column names; amounts go through setAsCurrency instead, so
// that they stay Currency values.
void set(data::Dataset& ds, const char* field, const QVariant& value)
{
    ds.fieldByName(QLatin1String(field))->setValue(value);
}

} // namespace

TEST(WriteGuardTable, Payroll)
{
    // The second column holds one right or several parted by spaces. The flag after it is true for
    // entries on the rows of a month and false for those the year does not bind, such as employees
    // and HR documents. The last column names the tables the write concerns.
    test::checkWriteEntries({
        {"payroll month (Qplata1 post)", "f03", true, false, {"plata1"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // June is appended because May is already there from addRows; the same month
                 // again would collide with it.
                 d->dm.Qplata1.append();
                 set(d->dm.Qplata1, "mes", QStringLiteral("06"));
                 set(d->dm.Qplata1, "obvrska", QStringLiteral("101"));
                 d->dm.Qplata1.post();
             };
         }},
        {"pay rows and their plata5 rows (Qplata2 post, applyMonthDetails)", "f03", true, false, {"plata2", "plata5"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& rows = d->dm.Qplata2;
                 // The new row falls under May, the month activate left current, so no month is
                 // set here.
                 rows.append();
                 set(rows, "sifra", 1);
                 rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(20000));
                 rows.post();
                 // The post alone does not finish the entry. Nothing here touches plata5 directly,
                 // so its rows have to come out of the pay row's post and this call.
                 d->dm.applyMonthDetails();
             };
         }},
        {"deductions of the month (Qpl_odbitok1, applyMonthDetails)", "f03", true, false, {"pl_odbitok1"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& kinds = d->dm.Qpl_odbitok1;
                 // Unlike the pay row above, the deduction kind is given its month key by hand,
                 // and it must equal the vrska of the May row in plata1.
                 kinds.append();
                 set(kinds, "vrska", QStringLiteral("7#1#2024#05"));
                 set(kinds, "broj", 1);
                 set(kinds, "opis", QStringLiteral("Кредит"));
                 kinds.post();
                 d->dm.applyMonthDetails();
             };
         }},
        {"automatic instalments of a pay row (auto_kredit)", "f03", true, false, {"pl_odbitok1", "pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // A kind with a fixed instalment of 1000. Its vrska2 is the month key with broj
             // added: 7#1#2024#05 and 1 give 7#1#2024#05#1.
             test::db().exec("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, fiks) values"
                             " (7,1,2024,'05','7#1#2024#05',1,'7#1#2024#05#1',1000)",
                             {});
             // Sets kr1 on employee 1. Without this and the kind above, the write below would be
             // the same as in the plain pay row entry.
             test::db().exec("update pl_rab set kr1=1 where csifra='7#1#1'", {});
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& rows = d->dm.Qplata2;
                 // auto_kredit is not called by name: the write just adds a pay row for employee 1
                 // and applies it, and the instalment has to follow from the arranged rows.
                 rows.append();
                 set(rows, "sifra", 1);
                 rows.fieldByName(QStringLiteral("plata_vkup"))->setAsCurrency(core::Currency::fromUnits(20000));
                 rows.post();
                 d->dm.applyMonthDetails();
             };
         }},
        {"allowances of the month (Qpl_dodatok1, Qpl_dodatok2 posts)", "f03", true, false,
         {"pl_dodatok1", "pl_dodatok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& kinds = d->dm.Qpl_dodatok1;
                 // The two allowance datasets are not among those activate opens, so the write
                 // opens them itself. The kind is posted before Qpl_dodatok2 opens, so that the
                 // row has a kind to belong to.
                 kinds.open();
                 kinds.append();
                 set(kinds, "broj", 1);
                 set(kinds, "opis", QStringLiteral("Додаток"));
                 kinds.post();
                 data::Query& rows = d->dm.Qpl_dodatok2;
                 rows.open();
                 rows.append();
                 set(rows, "sifra", 1);
                 rows.fieldByName(QStringLiteral("iznos"))->setAsCurrency(core::Currency::fromUnits(1000));
                 rows.post();
             };
         }},
        {"collective payment number (Qzbirna1, assignPayment)", "f03", true, false, {"plata1"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // A second client of the same tenant, since a collective payment reaches beyond one
             // client.
             test::db().exec("insert into clients (knig, client, cl_ime, superclient) values (7,2,'Подружница',0)", {});
             // This row has the same godmes as the desk's own May but sets aktiven to 1, which
             // addRows leaves unset for client 1.
             test::db().exec("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, aktiven) values"
                             " (7,2,2024,'05','2024-05','7#2#2024','7#2#2024#05','7#2',1)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 // The collective list is asked for by month alone, without a client, and has to
                 // be open before assignPayment gives its rows the number 1.
                 d->dm.openCollective(QStringLiteral("2024-05"));
                 d->dm.assignPayment(1);
             };
         }},
        {"employee (saveEmployee)", "f03 f07 tex_kart", false, false, {"pl_rab"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // Set once in arranging, so that it is the same under every session and the outcome
             // turns on the rights in the second column.
             d->dm.rabMozePromeni = true;
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& r = d->dm.Qpl_rab;
                 r.append();
                 set(r, "ime", QStringLiteral("Нов"));
                 set(r, "prezime", QStringLiteral("Вработен"));
                 // saveEmployee takes the place of a plain post, so the row is left in append
                 // until this call.
                 d->dm.saveEmployee();
             };
         }},
        {"HR document (Qrab_kadro post)", "f07 f03", false, false, {"pl_obrazec2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Opened here because activate leaves the HR datasets closed, and an append needs
                 // an open one.
                 d->dm.Qrab_kadro.open();
                 d->dm.Qrab_kadro.append();
                 set(d->dm.Qrab_kadro, "kod_doks", QStringLiteral("0402-001"));
                 d->dm.Qrab_kadro.post();
             };
         }},
        {"contract annex (saveAnnex)", "f07 f03", false, false, {"pl_obrazec2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Opens the annexes for 1 and 2024 first; the append that follows needs
                 // Qpl_vrabanex2 open. The row gets no values here and goes to saveAnnex as the
                 // append left it.
                 d->dm.openAnnexes(1, 2024);
                 d->dm.Qpl_vrabanex2.append();
                 d->dm.saveAnnex();
             };
         }},
        {"sick-leave note (Qreminder2 post)", "f07 f03", false, false, {"reminder"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 data::Query& notes = d->dm.Qreminder2;
                 // The three parameters have to be set before open, as the query runs with the
                 // values it finds then: employee 7#1#1 and the days from 1 to 31 May.
                 notes.setParam(QStringLiteral("csifra"), QStringLiteral("7#1#1"));
                 notes.setParam(QStringLiteral("data_m1"), QDate(2024, 5, 1));
                 notes.setParam(QStringLiteral("data_m2"), QDate(2024, 5, 31));
                 notes.open();
                 notes.append();
                 // No field is filled by hand, so the post works with just what the dataset itself
                 // put into the new row.
                 notes.post();
             };
         }},
        {"HR document kind (Qvid_doks post)", "f07 f03", false, false, {"vid_doks"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Two datasets write the same table vid_doks, so both are tried in one entry. The
                 // codes differ, 0402-901 and 0402-902, so that the second row does not repeat the
                 // first.
                 for (data::Query* kinds : {&d->dm.Qvid_doks, &d->dm.Qvid_doks2}) {
                     kinds->open();
                     kinds->append();
                     set(*kinds, "kod_doks", kinds == &d->dm.Qvid_doks ? QStringLiteral("0402-901") : QStringLiteral("0402-902"));
                     kinds->post();
                 }
             };
         }},
        {"reminder (Qreminder post)", "f03", false, false, {"reminder"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 d->dm.Qreminder.open();
                 // There is no post after this, so appendReminder has to save the row itself.
                 d->dm.appendReminder(1);
             };
         }},
        {"additional-calculation columns (Qplata4 post)", "f03", false, false, {"plata4"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // Reopened with the tenant as parameter, since activate does not open this
                 // dataset and it needs a knig to select by.
                 data::reopen(d->dm.Qplata4, {{"knig", 7}});
                 d->dm.Qplata4.append();
                 d->dm.Qplata4.post();
             };
         }},
        {"kinds of output-based pay (Qpl_mat3 post)", "f03", false, false, {"pl_mat3"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The parameter is the tenant's number with the separator, 7#, and no client
                 // after it, so it is shorter than the kn_cli 7#1 used elsewhere.
                 data::reopen(d->dm.Qpl_mat3, {{"kn_cli_pl", QStringLiteral("7#")}});
                 d->dm.Qpl_mat3.append();
                 set(d->dm.Qpl_mat3, "vid", 1);
                 d->dm.Qpl_mat3.post();
             };
         }},
        {"new month from an earlier one (createMonth)", "f03", true, false, {"plata1", "plata2", "plata5"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // June needs its own parameters, because addRows has them for May only and the new
             // month is calculated from them.
             test::db().exec("insert into pl_mpar (godina, mes, godmes, denovi, casovi, mpp, pnz, o_pnz, zdrv, o_zdrv,"
                             " nevrb, o_nevrb, zzdrv, o_zzdrv, pdan, granica1, pdd1, dosl) values (2024,'06','2024-06',"
                             "30,176,30000,18,50,7.3,50,1.2,50,0.5,50,10,100000,10,7000)",
                             {});
             // A May pay row for the new month to take over; without it plata2 and plata5 would
             // have nothing to receive. Its vrska2 is the month key, sifra and brpri joined:
             // 7#1#2024#05, 1 and 1 give 7#1#2024#05#1#1.
             test::db().exec("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2,"
                             " plataef1) values (7,1,2024,'7#1#2024#05','2024-05',1,'7#1#1','1','7#1#2024#05#1#1',"
                             "15000)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 payroll::Dm2Payroll::NewMonth m;
                 // Source and target lie in the same year, so the step from 05 to 06 never leaves
                 // the year of the table's session.
                 m.sourceYear = m.year = 2024;
                 m.sourceMes = QStringLiteral("05");
                 m.mes = QStringLiteral("06");
                 m.obvrska = QStringLiteral("101");
                 d->dm.createMonth(m);
             };
         }},
        {"month deleted (deleteMonth)", "f03", true, false, {"plata1"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // Set on the shell before the write; no other entry of this table does so.
             d->shell.setWholeDocument(true);
             return [d, &c] {
                 d->activate(c.session);
                 // Deletes the May row that addRows put in. The entry arranges no pay rows for it,
                 // which is why plata1 stands alone in the list of tables.
                 d->dm.deleteMonth(2024, QStringLiteral("05"), {});
             };
         }},
        {"automatic instalments undone (ponisti_krediti)", "f03", true, false, {"pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The kind has to exist for the instalment below, and the two are tied by vrska2,
             // 7#1#2024#05#1. The undoing concerns just the instalment, so pl_odbitok1 is not in
             // the list of tables.
             test::db().exec("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, fiks) values"
                             " (7,1,2024,'05','7#1#2024#05',1,'7#1#2024#05#1',1000)",
                             {});
             test::db().exec("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, iznos)"
                             " values (7,1,2024,'05','7#1#2024#05','7#1#2024#05#1',1,'7#1#1',1000)",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 d->dm.ponisti_krediti();
             };
         }},
        {"month imported from a return file (Importiraj_plata)", "f03", true, false, {"plata1", "plata2", "pl_rab"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The file is for July, so July's parameters have to be there first; only working
             // days, hours and dosl are given besides the month itself.
             test::db().exec("insert into pl_mpar (godina, mes, godmes, denovi, casovi, dosl) values"
                             " (2024,'07','2024-07',31,184,7000)",
                             {});
             // The write captures just the path, not the directory. Keeping the directory in the
             // case is what stops it from being deleted, with the file in it, when arranging ends.
             auto dir = std::make_shared<QTemporaryDir>();
             c.kept.push_back(dir);
             // The name repeats what the file says inside: 4030999100011 is its third line, and
             // 2024, 07, 101 and 110 stand in its second line. A change in one place needs the
             // same change in the other.
             const QString path = dir->filePath(QStringLiteral("MPI3_4030999100011_2024_07_101_110.txt"));
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             // A pay line of 46 fields, of which three are filled: the number, the employee's
             // mbroj and the amount 20000 at index 16. Joining gives 45 separators and one more is
             // added at the end, so the empty fields still count.
             QStringList pay(46);
             pay[0] = QStringLiteral("1");
             // No employee in addRows has this mbroj, so the import has to add one, and pl_rab is
             // therefore among the tables.
             pay[1] = QStringLiteral("0101990450001");
             pay[16] = QStringLiteral("20000");
             f.write("1;\r\n07;2024;101;110;1;\r\n4030999100011;\r\n" + (pay.join(u';') + u';').toLatin1() + "\r\n");
             // Closing flushes the content to disk; the import opens the file anew by its path.
             f.close();
             return [d, &c, path] {
                 d->activate(c.session);
                 // Switched on for the import and off again after it returns, so that the desk
                 // goes back to ordinary work.
                 d->dm.flagimport = true;
                 d->dm.Importiraj_plata(path);
                 d->dm.flagimport = false;
             };
         }},
        {"output entries and their totals (Qpl_mat1 post, applyPlata5)", "f03", true, false, {"pl_mat1", "plata5"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             return [d, &c] {
                 d->activate(c.session);
                 // The plata5 row of employee 1 is posted first, and only then does Qpl_mat1 open,
                 // so that the output entry has a current row to belong to.
                 data::Query& rows = d->dm.Qplata5;
                 rows.append();
                 set(rows, "sifra", 1);
                 rows.post();
                 d->dm.Qpl_mat1.open();
                 d->dm.Qpl_mat1.append();
                 set(d->dm.Qpl_mat1, "vid", 1);
                 set(d->dm.Qpl_mat1, "den", 2);
                 d->dm.Qpl_mat1.post();
                 // Comes last because the totals depend on the output entry, which must be posted
                 // by then.
                 d->dm.applyPlata5();
             };
         }},
        {"loan finished in every payroll (DeductionOps::setLoanFinished)", "f03", true, false, {"pl_odbitok2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The key kcbf is csifra with firma added: 7#1#1 and 5 give 7#1#1#5. It holds no year
             // or month, so it can tie one loan together across payrolls.
             test::db().exec("insert into pl_odbitok1 (knig, client, godina, mes, vrska, broj, vrska2, firma, narati, kcbf)"
                             " values (7,1,2024,'05','7#1#2024#05',1,'7#1#2024#05#1',5,1,'7#1#1#5')",
                             {});
             // The instalment has the same kcbf as its kind, as well as the shared vrska2; it is
             // the row on which the loan can be marked finished.
             test::db().exec("insert into pl_odbitok2 (knig, client, godina, mes, vrska, vrska2, sifra, csifra, partija,"
                             " kcbf) values (7,1,2024,'05','7#1#2024#05','7#1#2024#05#1',1,'7#1#1','P-1','7#1#1#5')",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 // No loan is passed, so the call depends on where activate left the datasets, on
                 // May and the single kind and instalment arranged there.
                 payroll::DeductionOps(d->dm).setLoanFinished(true);
             };
         }},
        {"pay rows deleted with their plata5 rows (PayRowOps::deleteRows)", "f03", true, false, {"plata2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // One pay row for employee 1 in May, so that there is something to delete. It must be
             // in before activate opens Qplata2, or the dataset would not show it.
             test::db().exec("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2)"
                             " values (7,1,2024,'7#1#2024#05','2024-05',1,'7#1#1','1','7#1#2024#05#1#1')",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 payroll::PayRowOps(d->dm).deleteRows({});
             };
         }},
        {"a further payment row, \"2+\" (PayRowOps::furtherRow)", "f03", true, false, {"plata2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The existing payment has brpri 1, so a further one for the same employee is the
             // second. Without a first row there would be nothing to continue from.
             test::db().exec("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2)"
                             " values (7,1,2024,'7#1#2024#05','2024-05',1,'7#1#1','1','7#1#2024#05#1#1')",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 payroll::PayRowOps(d->dm).furtherRow();
             };
         }},
        {"business units from the employees, \"ед=ед\" (PayRowOps::unitsFromMaster)", "f03", true, false, {"plata2"},
         [](test::WriteCase& c) -> std::function<void()> {
             auto d = desk(c);
             // The master says 001 and the pay row below says 009. They have to differ, or taking
             // the unit over from the employee would change nothing and there would be no write to
             // check.
             test::db().exec("update pl_rab set edin='001' where csifra='7#1#1'", {});
             test::db().exec("insert into plata2 (knig, client, godina, vrska, godmes, sifra, csifra, brpri, vrska2, edin)"
                             " values (7,1,2024,'7#1#2024#05','2024-05',1,'7#1#1','1','7#1#2024#05#1#1','009')",
                             {});
             return [d, &c] {
                 d->activate(c.session);
                 payroll::PayRowOps(d->dm).unitsFromMaster();
             };
         }},
    });
}
