// The fixed-asset register's write entry points in the write guard's table:
// every write of the register service (hr_assets::FixedAssets), with the
// fixed-asset right f04, and the depreciation's transfer into the ledger
// with the finance right.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session):
// group 01 at 10 %, asset A of 10 pieces bought in 2023 for 100,000 with a
// write-off of 4 on 30 June 2024 and a depreciation row of 31 December 2024
// under voucher 10-0005; asset B without a rate; asset C with a write-off
// that carries a cost and an acquisition without place or quantity.
//
// The personnel archive (hr_assets/hrarchive.h) writes with the HR right
// f07; the annual-leave list and its parts (hr_assets/annualleave.h) with
// the HR rows' right, f07 or f03. Employee 12 is paid in the client's
// current payroll and its scanned file lies in a temporary scan folder.
//
// The leave decisions' archive numbers (hr_assets/hrdecisions.h) and the
// contract annexes (hr_assets/hrforms.h) change the HR rows with their
// right; the decisions' filing writes the register with the archive right
// f08 in the business year.
//
// The safety-at-work register (hr_assets/safety.h, DM7's part) writes its
// subjects, plans, records and lines with the safety right f_bezb, on
// partner 1 of the client.

#include "write_entries.h"

#include "data/sql.h"
#include "hr_assets/annualleave.h"
#include "hr_assets/fixedassets.h"
#include "hr_assets/hrdecisions.h"
#include "hr_assets/hrforms.h"
#include "hr_assets/hrarchive.h"
#include "hr_assets/safety.h"
#include "ledger/dm1_ledger.h"
#include "ledger/reports/reps.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using data::Sql;
using hr_assets::FixedAssets;

// The key joins tenant, client, year, voucher subgroup and voucher number with '#': 7, 1, 2024, 10
// and 10-0005. onRegister writes it as kcgpn of the voucher header and hands the same text to the
// case, so the two can't drift apart.
const QString Voucher = QStringLiteral("7#1#2024#10#10-0005");
// The day of asset A's stored depreciation row and of the voucher header. removeDepreciation and
// transfer are called with it because they need rows that already stand on that day.
const QDate YearEnd(2024, 12, 31);

// Runs one statement on the test database. Most of the setup goes through here as plain SQL, so
// rows appear without passing the services whose writes are being checked.
void exec(const char* sql, const QVariantList& values = {}) { db().exec(Sql(sql, values)); }

// Reads the id of asset A's write-off, which the database assigns on insert. The filter on A
// matters because asset C has an OTP row too. The entries call it inside their work, once
// onRegister has put the rows in.
qint64 writeOffId()
{
    return db().scalar("SELECT idosn_promet FROM osn_promet WHERE kod='A' AND dok='OTP'", {}).toLongLong();
}

// The register as the header says; the voucher's header for the entries
// that name it.
std::function<void()> onRegister(WriteCase& c, std::function<void(FixedAssets&)> work, bool voucher = false)
{
    // Everything down to the return runs at once, while the case is being set up. The returned
    // function holds nothing but the write, so what it changes can be told from what the setup
    // inserted.
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("Основни ДОО"), {{"grupaf", 1}})
        .voucherSubgroup(1, "10", QStringLiteral("Амортизација"))
        .chart(QStringLiteral("1"), {{QStringLiteral("1090"), QStringLiteral("Исправка")},
                                     {QStringLiteral("4100"), QStringLiteral("Амортизација")}});
    // The codes in dok are the ones the movement rows below carry: NAB, OTP, AMO and REV. A
    // movement kind added to the rows below needs its line here as well.
    exec("INSERT INTO osn_dok (dok, opis_dok, red, mat) VALUES ('NAB','Набавка',1,1), ('AMO','Амортизација',2,0),"
         " ('REV','Ревалоризација',3,0), ('OTP','Отпис',4,1), ('OTT','Оттуѓување',5,1), ('ABT','Амортизација на отпис',6,0)");
    // January and February 2024 have a revaluation rate of 1 each. The revaluation entries run to
    // 31 March 2024, so both months lie inside their span.
    exec("INSERT INTO osn_reval (godina, mesec, procent) VALUES (2024, 1, 1), (2024, 2, 1)");
    // Group 01 belongs to tenant 7 and names the accounts 1090 and 4100, both of which are in the
    // chart above. Group 03 stands under 1001 and not under tenant 7, which leaves
    // copyPredefinedGroups a group to bring over.
    exec("INSERT INTO osn_grupi (knig, grupa, grupa_opis, stapka, konto, konto_d) VALUES"
         " (7,'01','Опрема',10,'1090','4100'), (1001,'03','Компјутери',25,'','')");
    // The rates differ on purpose from asset to asset. A has 15 against the group's 10, so
    // applyGroupRate finds something to change; B has 0, so fillMissingRates does; C already
    // agrees with the group at 10.
    exec("INSERT INTO osn_maticna (knig, client, kod, grupa, aktivno, kolicina, stapka, nabavna, knvrednost) VALUES"
         " (7,1,'A','01',1,10,15,100000,100000), (7,1,'B','01',1,1,0,0,0), (7,1,'C','01',1,3,10,5100,5100)");
    // Each movement feeds some entry. A's AMO row of 9,000 is there to be removed or transferred
    // and its REV row of 28 February to be taken back. C's OTP row with a cost of 5,000 serves
    // writeOffsToAcquisitions, and C's NAB row with empty place and quantity serves
    // acquisitionPlaces.
    exec("INSERT INTO osn_promet (knig, client, kod, data, dok, mesto1, kol1, mesto2, kol2, nabavna, ispravka, nalog)"
         " VALUES (7,1,'A','2023-01-10','NAB','000',10,'',0,100000,0,''),"
         " (7,1,'A','2024-06-30','OTP','',0,'000',4,0,0,'10-0009'),"
         " (7,1,'A','2024-12-31','AMO','',0,'',0,0,9000,'10-0005'),"
         " (7,1,'A','2024-02-28','REV','',0,'',0,2000,0,''),"
         " (7,1,'C','2024-01-05','OTP','',0,'',2,5000,0,''),"
         " (7,1,'C','2024-02-01','NAB','',0,'',0,100,0,'')");
    // Brings A's stored totals in line with its movements: cost 100,000 + 2,000 revaluation =
    // 102,000, book value 102,000 - 9,000 = 93,000, stock 10 - 4 = 6. C needs no such update, as
    // its 5,100 is already 5,000 + 100.
    exec("UPDATE osn_maticna SET nabavna=102000, ispravka=9000, knvrednost=93000, kol_otp=4, nazaliha=6 WHERE kod='A'");
    // The header is added just for entries that work under voucher 10-0005. Those are the entries
    // whose second flag in the table is true, so the argument and the flag have to be changed
    // together.
    if (voucher) {
        exec("INSERT INTO gkniga2 (knig, client, godina, kcgpn, nalog, nnalog, podgrupa_kn, data_kn, kn_kgr, kn_fgr, zk)"
             " VALUES (7,1,2024,?,'10-0005','0005','10','2024-12-31','7#1','7#1',0)",
             {Voucher});
        // Must be the key of the row inserted just above, because this is how the case knows which
        // voucher the write belongs to.
        c.voucher = Voucher;
    }
    // The session gets the same groups as the rows: the client was created with grupaf 1 and the
    // chart under group 1.
    c.session.grupaf = 1;
    c.session.grupak = QStringLiteral("1");
    // The case is captured by reference and the service is built inside the function, so
    // FixedAssets sees the session as it stands when the write runs, with changes made to it after
    // the setup. The case must therefore outlive the returned function.
    return [&c, work] {
        FixedAssets fa(db(), c.session);
        work(fa);
    };
}

// The tables in which a register entry's change is looked for. Asset rows and movements are listed
// together because the asset row carries totals of its movements, as A's figures in onRegister
// show.
const QStringList Register{"osn_maticna", "osn_promet"};

// The HR records of employee 12, with a scan folder and an archive root.
std::function<void()> onHr(WriteCase& c, std::function<void(const QString& scanFolder)> work, bool listed = true)
{
    // As in onRegister, the rows and files are made right away and the returned function does just
    // the write. With listed false the employee is left out of the year's leave list.
    Scenario(db()).tenant(7).client(1, QStringLiteral("Кадри ДОО"));
    // QTemporaryDir deletes its folder when it is destroyed. The case keeps a shared pointer to
    // it, so the scan is still on disk when the write runs, long after this function has returned.
    auto dir = std::make_shared<QTemporaryDir>();
    c.kept.push_back(dir);
    QDir(dir->path()).mkpath(QStringLiteral("scan"));
    const QString scan = dir->path() + QStringLiteral("/scan");
    // The file name is the employee number padded to five digits, 12 as 00012. scanRequest names
    // the same file and the same number, so the two must stay in step.
    QFile f(scan + QStringLiteral("/00012.pdf"));
    (void)f.open(QIODevice::WriteOnly);
    f.write("scan");
    f.close();
    // Points the client's archive root at a folder inside the temporary one, so nothing is filed
    // outside it. The value P1 ties the client to the payroll row inserted below under the same
    // vrska, which is what makes employee 12 count as currently paid.
    exec("UPDATE clients SET folderkadro=?, plata_vrska='P1' WHERE knig=7 AND client=1", {dir->path() + QStringLiteral("/arh")});
    // Kind 0402-005 belongs to tenant 7 and is the one the link entries use. Kind 0402-001 stands
    // under 1001 and not under tenant 7, so copyHrKinds has a kind to copy.
    exec("INSERT INTO vid_doks (knig, kod_doks, opis_doks, ime_doks, rok, rab) VALUES (7,'0402-005','Уверение','Uverenie',2,1),"
         " (1001,'0402-001','Договор','Dogovor',10,1)");
    exec("INSERT INTO pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, aktiven) VALUES"
         " (7,1,'7#1',12,'7#1#12','Ана','Петрова',1)");
    exec("INSERT INTO plata2 (vrska, sifra) VALUES ('P1', 12)");
    // refreshList and addToList pass false here: with the employee already on the list they might
    // have no row to add, and a permitted write would then look like a refused one.
    if (listed)
        exec("INSERT INTO pl_obrazec1 (knig, client, godina, sifra, den0, vkup_odmor) VALUES (7,1,2024,12,20,20)");
    // One leave part of three days from 1 July 2024. deleteParts, numberDocuments and
    // fileDocuments are called with that same date, so moving it here means moving it there.
    exec("INSERT INTO pl_obrazec2 (knig, client, godina, sifra, kod_doks, nobr, data1, denovi) VALUES"
         " (7,1,2024,12,'0402-011',1,'2024-07-01',3)");
    // This is the one archive row of the setup, which lets repointDocument and deleteDocument
    // fetch its id without a condition.
    exec("INSERT INTO arhiva (knig, client, godina, sifra, kod_doks, arhivskibroj) VALUES (7,1,2024,12,'0402-005',1)");
    // The scan path is copied into the function, since the local string is gone by the time the
    // write runs.
    return [&c, work, scan] { work(scan); };
}

hr_assets::LinkRequest scanRequest(const QString& scan)
{
    // The source is a bare file name next to its folder. The kind has to be one that onHr created
    // for tenant 7, and the employee the one whose number the file carries.
    hr_assets::LinkRequest r;
    r.scanFolder = scan;
    r.source = QStringLiteral("00012.pdf");
    r.sifra = 12;
    r.kind = QStringLiteral("0402-005");
    r.data = QDate(2024, 3, 5);
    return r;
}

// A link the right refuses says so without throwing; the table sees the
// refusal by what was (not) written.
void link(const WriteCase& c, const QString& scan)
{
    (void)hr_assets::linkFile(db(), c.session, scanRequest(scan));
}

// Selecting everybody comes down to employee 12, the one person onHr inserts, so the leave entries
// need no list of numbers.
hr_assets::Selection allEmployees()
{
    hr_assets::Selection s;
    s.mode = hr_assets::Selection::Mode::All;
    return s;
}

// The yearly list and the leave parts are watched together, because an entry may touch either:
// addToList works on the list, deleteParts on the parts.
const QStringList Leave{"pl_obrazec1", "pl_obrazec2"};

TEST(WritesHrAssets, EveryWriteOfTheRegisterPassesTheGuard)
{
    // An entry gives its name, the rights that allow the write, a flag for work bound to the
    // business year, a flag for work under a voucher, the tables it may change, and a function
    // that prepares the rows and returns the write.
    checkWriteEntries({
        {"FixedAssets::saveAsset", "f04", true, false, Register,
         [](WriteCase& c) {
             return onRegister(c, [](FixedAssets& fa) {
                 // Asset B comes from onRegister, so the lookup finds it and the result can be
                 // dereferenced. Loading the row first keeps its other fields as stored; only the
                 // description differs when it is saved.
                 hr_assets::Asset a = *fa.asset(QStringLiteral("B"));
                 a.os_opis = QStringLiteral("Печатач");
                 fa.saveAsset(a);
             });
         }},
        {"FixedAssets::saveMovement", "f04", true, false, Register,
         [](WriteCase& c) {
             return onRegister(c, [](FixedAssets& fa) {
                 // newMovement supplies the starting values for B, and the lines below set the
                 // date, cost and quantity. The date lies in 2024 because the entry is bound to
                 // the session's year.
                 hr_assets::Movement m = fa.newMovement(QStringLiteral("B"));
                 m.data = QDate(2024, 3, 1);
                 m.nabavna = core::Currency::fromUnits(700);
                 m.kol1 = 1;
                 fa.saveMovement(m);
             });
         }},
        {"FixedAssets::deleteMovement", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.deleteMovement(writeOffId()); }); }},
        {"FixedAssets::deleteAsset", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.deleteAsset(QStringLiteral("A"), true); }); }},
        {"FixedAssets::saveGroup", "f04", false, false, {"osn_grupi"},
         [](WriteCase& c) {
             // Code 09 is used by neither group of the setup, so the save adds a row. Groups are
             // stored per tenant, with no client or year in their key, hence the false year flag.
             return onRegister(c, [](FixedAssets& fa) {
                 hr_assets::Group g;
                 g.grupa = QStringLiteral("09");
                 g.grupa_opis = QStringLiteral("Останато");
                 fa.saveGroup(g);
             });
         }},
        {"FixedAssets::savePlace", "f04", true, false, {"osn_mesto"},
         [](WriteCase& c) {
             // The setup inserts no places, so M1 is new and a permitted write leaves a row
             // behind.
             return onRegister(c, [](FixedAssets& fa) { fa.savePlace(QStringLiteral("M1"), QStringLiteral("Канцеларија")); });
         }},
        {"FixedAssets::copyPredefinedGroups", "f04", false, false, {"osn_grupi"},
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.copyPredefinedGroups(); }); }},
        {"FixedAssets::applyGroupRate", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.applyGroupRate(QStringLiteral("01")); }); }},
        {"FixedAssets::fillMissingRates", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.fillMissingRates(); }); }},
        {"FixedAssets::resaveMovements", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.resaveMovements(); }); }},
        {"FixedAssets::writeOffsToAcquisitions", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.writeOffsToAcquisitions(); }); }},
        {"FixedAssets::acquisitionPlaces", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.acquisitionPlaces(); }); }},
        {"FixedAssets::depreciate", "f04", true, true, Register,
         [](WriteCase& c) {
             // Depreciates A on the day and under the voucher of its stored AMO row, so this entry
             // meets a depreciation that is already there. The closing true asks onRegister for
             // the voucher header.
             return onRegister(
                 c,
                 [](FixedAssets& fa) {
                     fa.depreciate(QStringLiteral("A"), YearEnd, QStringLiteral("10-0005"), FixedAssets::Method::Daily);
                 },
                 true);
         }},
        {"FixedAssets::depreciateAll", "f04", true, true, Register,
         [](WriteCase& c) {
             // Uses 30 November, a day on which the setup has no depreciation row, whereas the
             // entry for a single asset works on 31 December.
             return onRegister(
                 c, [](FixedAssets& fa) { fa.depreciateAll(QDate(2024, 11, 30), QStringLiteral("10-0005")); }, true);
         }},
        {"FixedAssets::removeDepreciation", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.removeDepreciation(YearEnd); }); }},
        {"FixedAssets::writeOffDaily", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.writeOffDaily(writeOffId(), {}); }); }},
        {"FixedAssets::writeOffDepreciation", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.writeOffDepreciation(writeOffId(), {}); }); }},
        {"FixedAssets::writeOffMonthly", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.writeOffMonthly(writeOffId()); }); }},
        {"FixedAssets::revalue", "f04", true, false, Register,
         [](WriteCase& c) {
             // The date lies a month after A's stored revaluation of 28 February and still within
             // the session's year.
             return onRegister(c, [](FixedAssets& fa) { fa.revalue(QStringLiteral("A"), QDate(2024, 3, 31), {}); });
         }},
        {"FixedAssets::revalueAll", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.revalueAll(QDate(2024, 3, 31), {}); }); }},
        {"FixedAssets::removeRevaluation", "f04", true, false, Register,
         [](WriteCase& c) { return onRegister(c, [](FixedAssets& fa) { fa.removeRevaluation(QDate(2024, 2, 28)); }); }},
        {"FixedAssets::transfer", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) {
             // The preview is taken inside the write from the same service, with the day and
             // voucher of A's depreciation of 9,000, so there is something to post. The right is
             // f01 and the tables are the ledger's, because the rows land there and not in the
             // register.
             return onRegister(
                 c,
                 [](FixedAssets& fa) {
                     fa.transfer(fa.postingPreview(YearEnd, QStringLiteral("10-0005")), QStringLiteral("10-0005"),
                                 YearEnd);
                 },
                 true);
         }},
    });
}

// The register on partner 1 with subject 1, plan PZP and record 1 with a
// line; the session activated as the write runs.
struct SafetyDesk {
    // The order of these members matters: the ledger takes the shell by reference and the safety
    // module takes both. C++ builds members as declared and destroys them in reverse, so the users
    // go before what they refer to.
    shell::Dm1Shell shell;
    ledger::Dm1Ledger ledger{shell};
    hr_assets::Dm7Safety safety{db(), shell, ledger};

    // Inserts the rows and prepares the session without opening a dataset. That is left to open,
    // so that the datasets are loaded under the session the write runs with.
    explicit SafetyDesk(WriteCase& c)
    {
        Scenario(db()).tenant(7).client(1, QStringLiteral("Безбедност ДОО")).year(2024).partner(1, QStringLiteral("Партнер"));
        // Two active subjects, of whom just the first has a line in the record below. The second
        // gives takeOverActive somebody to add. Their keys join tenant, client, partner, kind and
        // number.
        exec("INSERT INTO bezb_vm (knig, client, firma, vid, sifra, kcvs, naziv, aktiven) VALUES"
             " (7,1,1,1,1,'7#1#1#1#1','Ана',1), (7,1,1,1,2,'7#1#1#1#2','Бобан',1)");
        exec("INSERT INTO bezb_plan (knig, client, firma, vid, kod, opis, period1, period2, kcvk) VALUES"
             " (7,1,1,1,'PZP','Преглед',2,1,'7#1#1#1#PZP')");
        // The record's key 7#1#1#1#2024#1 joins tenant, client, partner, kind, year and number.
        // The line inserted next carries the same text in kcfvb, and that alone ties it to this
        // record.
        exec("INSERT INTO bezb_akt1 (knig, client, firma, vid, godina, broj, oznaka, kod, kcvk, data, cfirma, kcfvb)"
             " VALUES (7,1,1,1,2024,1,'1/24','PZP','7#1#1#1#PZP','2024-03-01','7#1#1','7#1#1#1#2024#1')");
        exec("INSERT INTO bezb_akt2 (kcfvb, knig, client, firma, vid, sifra, kcvs) VALUES"
             " ('7#1#1#1#2024#1',7,1,1,1,1,'7#1#1#1#1')");
        c.session.grupaf = 1;
    }
    // The steps depend on their order: the session's datasets first, then partner 1 in the ledger,
    // then the safety lists, which are those of the chosen partner.
    void open(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        ledger.openQfirmi(s.cfirma(1));
        safety.openLists();
        safety.rab.nov = true;
    }
};

// The desk is created at once, so its rows are in place before the write. Both the case and the
// returned function hold it, which keeps the datasets alive as long as either needs them.
std::function<void()> onSafety(WriteCase& c, std::function<void(hr_assets::Dm7Safety&)> work)
{
    auto d = std::make_shared<SafetyDesk>(c);
    c.kept.push_back(d);
    return [d, &c, work] {
        // Opening happens inside the write because the session may have been changed since the
        // setup, and the datasets have to be activated with it as it is now.
        d->open(c.session);
        work(d->safety);
    };
}

// The four tables of the register: subjects, plans, records and the records' lines. Entries that
// touch fewer of them name their own.
const QStringList Safety{"bezb_vm", "bezb_plan", "bezb_akt1", "bezb_akt2"};

TEST(WritesHrAssets, EveryWriteOfTheSafetyRegisterPassesTheGuard)
{
    using hr_assets::SafetyKind;
    checkWriteEntries({
        {"Dm7Safety subjects, plans, records, lines (posts)", "f_bezb", false, false, Safety,
         [](WriteCase& c) {
             // One call for each part in the entry's name, in that order. A refusal that throws in
             // the first call leaves the other three unrun, so this entry shows a refusal of the
             // group and not of each call separately.
             return onSafety(c, [](hr_assets::Dm7Safety& s) {
                 s.newSubject(SafetyKind::Employees);
                 s.addPresets(SafetyKind::Employees);
                 s.newRecord(SafetyKind::Employees);
                 s.takeOverActive(SafetyKind::Employees);
             });
         }},
        {"Dm7Safety next dates and assessment (line edits)", "f_bezb", false, false, {"bezb_akt2"},
         [](WriteCase& c) {
             // Both calls edit existing lines, so they rely on the line of record 1 that
             // SafetyDesk inserts. Without it there would be nothing to change.
             return onSafety(c, [](hr_assets::Dm7Safety& s) {
                 s.applyNextDates(SafetyKind::Employees);
                 s.toggleAssessment(SafetyKind::Employees);
             });
         }},
        {"Dm7Safety record delete with its lines", "f_bezb", false, false, {"bezb_akt1", "bezb_akt2"},
         [](WriteCase& c) { return onSafety(c, [](hr_assets::Dm7Safety& s) { s.rab.records.remove(); }); }},
        {"Dm7Safety payroll import", "f_bezb", false, false, {"bezb_vm"},
         [](WriteCase& c) {
             // The import needs somebody in the payroll who is not yet a subject. Employee 12
             // fits, since the desk's subjects have the numbers 1 and 2.
             exec("INSERT INTO pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, mbroj, aktiven) VALUES"
                  " (7,1,'7#1',12,'7#1#12','Ана','Петрова','0101985450001',1)");
             return onSafety(c, [](hr_assets::Dm7Safety& s) { s.importEmployees(); });
         }},
    });
}

TEST(WritesHrAssets, EveryWriteOfThePersonnelRecordsPassesTheGuard)
{
    // Where two rights are named, as in "f07 f03", either one is enough for the write.
    checkWriteEntries({
        {"hr_assets::linkFile", "f07", false, false, {"arhiva"},
         [](WriteCase& c) { return onHr(c, [&c](const QString& scan) { link(c, scan); }); }},
        {"hr_assets::linkScanFolder", "f07", false, false, {"arhiva"},
         [](WriteCase& c) {
             // Sends the same request as the single link, but through the call for the whole
             // folder. The folder holds one file, so both entries come to one archive row.
             return onHr(c, [&c](const QString& scan) {
                 (void)hr_assets::linkScanFolder(db(), c.session, scanRequest(scan));
             });
         }},
        {"hr_assets::addWithoutFile", "f07", false, false, {"arhiva"},
         [](WriteCase& c) {
             return onHr(c, [&c](const QString&) {
                 hr_assets::addWithoutFile(db(), c.session, 12, QStringLiteral("0402-005"), QString(), QDate(2024, 1, 2));
             });
         }},
        {"hr_assets::repointDocument", "f07", false, false, {"arhiva"},
         [](WriteCase& c) {
             return onHr(c, [&c](const QString&) {
                 // Read inside the write because the id is assigned by the database. The setup has
                 // a single archive row, so no filter is needed.
                 const int id = db().scalar("SELECT idarhiva FROM arhiva", {}).toInt();
                 hr_assets::repointDocument(db(), c.session, id, QStringLiteral("/drugo/dogovor.pdf"));
             });
         }},
        {"hr_assets::deleteDocument", "f07", false, false, {"arhiva"},
         [](WriteCase& c) {
             return onHr(c, [&c](const QString&) {
                 const int id = db().scalar("SELECT idarhiva FROM arhiva", {}).toInt();
                 hr_assets::deleteDocument(db(), c.session, id);
             });
         }},
        {"hr_assets::copyHrKinds", "f08", false, false, {"vid_doks"},
         [](WriteCase& c) { return onHr(c, [&c](const QString&) { hr_assets::copyHrKinds(db(), c.session); }); }},
        {"hr_assets::saveLeaveCriteria", "f07 f03", false, false, {"pl_obrazec0"},
         [](WriteCase& c) {
             // Empty criteria are enough here: what counts is whether a row of pl_obrazec0 gets
             // written, not what it says.
             return onHr(c, [&c](const QString&) { hr_assets::saveLeaveCriteria(db(), c.session, {}); });
         }},
        {"AnnualLeave::refreshList", "f07 f03", false, false, Leave,
         [](WriteCase& c) {
             // Called with the employee not yet on the list, so that refreshing it has a row to
             // add.
             return onHr(
                 c,
                 [&c](const QString&) {
                     hr_assets::AnnualLeave(db(), c.session).refreshList(allEmployees(), QDate(2024, 6, 15));
                 },
                 false);
         }},
        {"AnnualLeave::addToList", "f07 f03", false, false, Leave,
         [](WriteCase& c) {
             return onHr(
                 c, [&c](const QString&) { hr_assets::AnnualLeave(db(), c.session).addToList(12, QDate(2024, 6, 15)); },
                 false);
         }},
        {"AnnualLeave::clearList", "f07 f03", false, false, Leave,
         [](WriteCase& c) { return onHr(c, [&c](const QString&) { hr_assets::AnnualLeave(db(), c.session).clearList(); }); }},
        {"AnnualLeave::carryOut", "f07 f03", false, false, Leave,
         [](WriteCase& c) {
             // Starts on 1 March, away from the stored part of 1 July, so the new part doesn't
             // fall on an existing one.
             return onHr(c, [&c](const QString&) {
                 hr_assets::AnnualLeave(db(), c.session).carryOut(allEmployees(), QDate(2024, 3, 1), 5, false);
             });
         }},
        {"AnnualLeave::deleteParts", "f07 f03", false, false, Leave,
         [](WriteCase& c) {
             // The date has to be the start of the stored part, 1 July, or the delete would match
             // nothing and a permitted write would leave no trace.
             return onHr(c, [&c](const QString&) {
                 hr_assets::AnnualLeave(db(), c.session).deleteParts(allEmployees(), QDate(2024, 7, 1));
             });
         }},
        {"AnnualLeave::recomputeUsed", "f07 f03", false, false, Leave,
         [](WriteCase& c) {
             // The list row counts none of the part's three days yet.
             return onHr(c, [&c](const QString&) { hr_assets::AnnualLeave(db(), c.session).recomputeUsed(); });
         }},
        {"hr_assets::numberDocuments", "f07 f03", false, false, {"pl_obrazec2"},
         [](WriteCase& c) {
             return onHr(c, [&c](const QString&) {
                 hr_assets::numberDocuments(db(), c.session, hr_assets::HrDocument::Leave, allEmployees(),
                                            QDate(2024, 7, 1), QStringLiteral("5"), true);
             });
         }},
        {"hr_assets::addAnnex", "f07 f03", false, false, {"pl_obrazec2"},
         [](WriteCase& c) {
             return onHr(c, [&c](const QString&) {
                 // The three fields agree with one another: 1 August to 31 October 2024 is August,
                 // September and October, three months.
                 hr_assets::AnnexInput a;
                 a.sifra = 12;
                 a.months = 3;
                 a.from = QDate(2024, 8, 1);
                 a.to = QDate(2024, 10, 31);
                 hr_assets::addAnnex(db(), c.session, a);
             });
         }},
        {"hr_assets::fileDocuments", "f08", true, false, {"arhiva"},
         [](WriteCase& c) {
             // The order matters: onHr inserts the leave part first, and the update below then
             // gives that part its archive number. Both belong to the setup; the write itself is
             // the filing alone.
             auto work = onHr(c, [&c](const QString&) {
                 ledger::Tf_reps reps;
                 hr_assets::fileDocuments(db(), reps, c.session, hr_assets::HrDocument::Leave, allEmployees(),
                                          QDate(2024, 7, 1), false, QStringLiteral("28.06.2024"), true);
             });
             // The number has the form kind, slash, number: kind 0402-011 of the stored part and
             // number 5. It is set directly, so that the filing doesn't depend on numberDocuments
             // having run.
             exec("UPDATE pl_obrazec2 SET zabeleska='0402-011/5' WHERE sifra=12");
             return work;
         }},
    });
}

} // namespace
} // namespace kovra::test
