// The annual return per employee's write entry points in the write guard's
// table, all with the payroll right f03 for the year: the kinds, the rows of
// a kind, a gathering from the payroll, the standard kinds, the list's
// deletion and the detail file's import; the service contracts' kinds and
// payments, and the return for other recipients' rows, take-over, code and
// transfer file. Every entry works on tenant 7,
// client 1, 2024 (the table's session) with a kind "01" and a payroll of
// March with one employee.

#include "write_entries.h"

#include "core/paths.h"
#include "data/fields.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "payrollreports/annualfiles.h"
#include "payrollreports/annualreturn.h"
#include "payrollreports/dm2_payrollreports.h"
#include "payrollreports/otherincome.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Built top down, each part from those above it: ret works on dm, dm on payroll, payroll on
// clients and shell. The temporary directory comes last, so it is the first to be destroyed.
struct ReturnDesk {
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    payroll::Dm2Payroll payroll{db(), shell, clients};
    payrollreports::Dm2PayrollReports dm{db(), shell, payroll};
    payrollreports::AnnualReturn ret{dm};
    QTemporaryDir work;

    ReturnDesk()
    {
        if (db().scalar("select count(*) from knig where knig=7", {}).toInt() == 0)
            addRows();
        shell.openQcomp(QStringLiteral("wsr"), QStringLiteral("7"));
        // Set for all entries of this desk, as some delete or rewrite a whole list.
        shell.setWholeDocument(true);
        // Both hooks answer yes, so the parts' own question whether a change is allowed never
        // stops an entry, and the outcome is left to the write guard. The other-income part has a
        // hook of its own and needs it set separately.
        dm.mayChange = [] { return true; };
        dm.other.mayChange = [] { return true; };
        // The work directory is a setting outside the desk, so the newest desk decides it. It has
        // to be set before a write asks for the import or transfer path.
        core::paths::setWorkDir(work.path());
    }

    static void addRows()
    {
        Scenario(db())
            .tenant(7)
            .client(1, QStringLiteral("Клиент"))
            .year(2024)
            .user(QStringLiteral("ana"), QStringLiteral("Ана"))
            .workstation(QStringLiteral("wsr"), {{"user_id", "ana"}, {"kcg", "7#1#2024"}});
        auto& c = db();
        // The first kind is the tenant's own; the second belongs to knig 1001. The entry for the
        // standard kinds inserts nothing of its own, so it starts from these two.
        c.exec("insert into pdd_givid (knig, vid, opis, kod) values (7, '01', 'Редовна плата', '01'),"
               " (1001, '02', 'Регрес', '02')",
               {});
        // March is tied to kind 01 through vid_pl and is marked active, so the gathering has a
        // month to find.
        c.exec("insert into plata1 (knig, client, godina, mes, godmes, kcg, vrska, kn_cli, obvrska, vid_pl, aktiven)"
               " values (7,1,2024,'03','2024-03','7#1#2024','7#1#2024#03','7#1','101','01',1)",
               {});
        // The amounts agree with each other: 30000 less 8400 and 1281 leaves 20319. The row names
        // no tenant or client and belongs to March through vrska alone.
        c.exec("insert into plata2 (vrska, sifra, csifra, brpri, plata_vkup, vk_odbit, persdan, plata_ef) values"
               " ('7#1#2024#03', 1, '7#1#1', '1', 30000, 8400, 1281, 20319)",
               {});
        c.exec("insert into pl_rab (knig, client, kn_cli, sifra, csifra, mbroj, ime, prezime) values"
               " (7,1,'7#1',1,'7#1#1','0101985450011','Име','Презиме')",
               {});
    }

    // The operator's session activated as the write runs, the kinds and
    // the rows of kind "01" open.
    void activate(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        // The kind is located last, because reopening puts the datasets back to their start and
        // would lose the place.
        clients.Qclients.open();
        dm.reopenAll();
        dm.locateKod(QStringLiteral("01"));
    }
};

// Wraps the work of an entry into a write that activates the session first. The write holds a
// plain pointer to the desk, and the case's kept list is the sole owner, so that list must not be
// emptied before the last run.
std::function<void()> onReturn(WriteCase& c, std::function<void(ReturnDesk&)> work)
{
    auto d = std::make_shared<ReturnDesk>();
    c.kept.push_back(d);
    return [&c, d = d.get(), work] {
        d->activate(c.session);
        try {
            work(*d);
        } catch (...) {
            // A refused write can leave changed rows pending in these two datasets, so they are
            // dropped before the desk is used again. The exception is then thrown on unchanged, as
            // the table has to see it.
            for (data::Query* q : {&d->dm.Qpdd_gi1, &d->dm.Qpdd_givid})
                if (q->isActive())
                    q->cancelUpdates();
            throw;
        }
    };
}

// A service-contract kind of the table's client and year.
void contractKind()
{
    // Unlike the kinds in addRows, this one names a client and a year, which makes it a contract
    // kind of 7#1#2024.
    db().exec(data::Sql("insert into pdd_givid (knig, client, godina, kcg, vid, opis, kod) values (7,1,2024,'7#1#2024','1','Хонорари','08')"));
}

// Posts one row of 100 under the current kind but does not apply it; the caller has to call
// applyRows for it to reach the table.
void oneRow(payrollreports::Dm2PayrollReports& dm)
{
    dm.Qpdd_gi1.append();
    data::F(dm.Qpdd_gi1, "neto")->setAsCurrency(core::Currency::fromUnits(100));
    dm.Qpdd_gi1.post();
}

TEST(WriteGuardTable, PayrollReports)
{
    checkWriteEntries({
        {"Dm2PayrollReports::Qpdd_givid", "f03", true, false, {"pdd_givid"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 d.dm.Qpdd_givid.append();
                 // The number 09 is free: addRows uses 01 and 02.
                 data::F(d.dm.Qpdd_givid, "vid")->setAsString(QStringLiteral("09"));
                 d.dm.Qpdd_givid.post();
             });
         }},
        {"Dm2PayrollReports::Qpdd_gi1 (applyRows)", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 oneRow(d.dm);
                 d.dm.applyRows();
             });
         }},
        {"AnnualReturn::gatherFromPayroll", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 // The list of months is read first, since the gathering works from it and March
                 // has to be on it.
                 d.ret.refreshMonths();
                 d.ret.gatherFromPayroll();
             });
         }},
        {"AnnualReturn::initKinds", "f03", true, false, {"pdd_givid"},
         [](WriteCase& c) { return onReturn(c, [](ReturnDesk& d) { d.ret.initKinds(); }); }},
        {"AnnualReturn::deleteList", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             // The row is of kind 01, the one activate makes current, so the list to delete is not
             // empty.
             db().exec(data::Sql("insert into pdd_gi (knig, client, godina, kcg, gioz, vid, neto) values (7,1,2024,'7#1#2024',1,'01',5)"));
             return onReturn(c, [](ReturnDesk& d) { d.ret.deleteList(); });
         }},
        {"importDetailFile", "f03", true, false, {"pdd_gi", "imported_files"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 // The path is asked for while the write runs, when the desk has already set its
                 // work directory. The line written starts with 01 and then 0101985450011, the
                 // mbroj of the employee in addRows, so the record finds its person.
                 QFile f(payrollreports::detailImportPath());
                 if (f.open(QIODevice::WriteOnly))
                     f.write("010101985450011" + QByteArray(40, 'x') + "00000400000000011200000878800000020010000026799\r\n");
                 f.close();
                 payrollreports::importDetailFile(d.ret, d.dm, f.fileName());
             });
         }},
        {"Dm2Contracts::addKind", "f03", true, false, {"pdd_givid", "lock_rows"},
         [](WriteCase& c) { return onReturn(c, [](ReturnDesk& d) { d.dm.contracts.addKind(); }); }},
        {"Dm2Contracts::Qdog_delo2", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             // Runs before the desk is built. It adds no knig row, so the desk's check still sees
             // an empty tenant and puts in the base rows.
             contractKind();
             return onReturn(c, [](ReturnDesk& d) {
                 // activate does not name the contract datasets, so they are reopened here to pick
                 // up the arranged kind before a payment is appended under it.
                 d.dm.contracts.reopenAll();
                 data::Query& q = d.dm.contracts.Qdog_delo2;
                 q.append();
                 data::F(q, "isplateno")->setAsCurrency(core::Currency::fromUnits(9000));
                 q.post();
             });
         }},
        {"Dm2Contracts::deleteKind", "f03", true, false, {"pdd_givid"},
         [](WriteCase& c) {
             contractKind();
             return onReturn(c, [](ReturnDesk& d) {
                 d.dm.contracts.reopenAll();
                 // Takes no argument and so deletes the current kind, which the reopening has to
                 // supply.
                 d.dm.contracts.deleteKind();
             });
         }},
        {"Dm2OtherIncome::Qpdd_giozp", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 d.dm.other.reopenAll();
                 d.dm.other.Qpdd_giozp.append();
                 data::F(d.dm.other.Qpdd_giozp, "bruto")->setAsCurrency(core::Currency::fromUnits(100));
                 d.dm.other.Qpdd_giozp.post();
             });
         }},
        {"OtherIncome::takeFromLedger", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             // A ledger row with code 501 in cozp and the amount 100, for the take-over to turn
             // into a row of the return.
             db().exec(data::Sql("insert into gkniga (knig, client, godina, kcg, firma, cozp, dolguva) values (7,1,2024,'7#1#2024',5,'501',100)"));
             return onReturn(c, [](ReturnDesk& d) { payrollreports::OtherIncome(d.dm.other, d.dm).takeFromLedger(); });
         }},
        {"OtherIncome::codeToAll", "f03", true, false, {"pdd_gi"},
         [](WriteCase& c) {
             // Two rows with different codes, 501 and 502. Whichever is current after reopening,
             // giving its code to all changes the other one; equal codes would leave nothing to
             // write.
             db().exec(data::Sql("insert into pdd_gi (knig, client, godina, kcg, gioz, kod, bruto) values (7,1,2024,'7#1#2024',2,'501',5),"
                                 " (7,1,2024,'7#1#2024',2,'502',6)"));
             return onReturn(c, [](ReturnDesk& d) {
                 d.dm.other.reopenAll();
                 payrollreports::OtherIncome(d.dm.other, d.dm).codeToAll();
             });
         }},
        {"OtherIncome::readTransfer", "f03", true, false, {"pdd_gi", "imported_files"},
         [](WriteCase& c) {
             return onReturn(c, [](ReturnDesk& d) {
                 // The file is made with buildTransferFile, so its layout follows the program's
                 // own and no sample has to be kept in step. It holds one recipient with code 501
                 // and the amount 100.
                 const QString path = payrollreports::transferFilePath();
                 QFile f(path);
                 if (f.open(QIODevice::WriteOnly))
                     f.write(payrollreports::buildTransferFile({{"0101985450011", "Име", "Адреса", "501", 100}}));
                 f.close();
                 payrollreports::OtherIncome(d.dm.other, d.dm).readTransfer(path);
             });
         }},
    });
}

} // namespace
} // namespace kovra::test
