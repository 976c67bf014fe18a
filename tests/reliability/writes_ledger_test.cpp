// The ledger's write entry points in the write guard's table: postings,
// journal lines and headers, archive numbers, the chart, account pairs,
// partners and posting schemes.

#include "write_entries.h"

#include "books/closingvoucher.h"
#include "books/compensation.h"
#include "ledger/journal/dm1_journal.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/dm1_ledger.h"
#include "ledger/posting/dm1_schemes.h"
#include "ledger/posting/epddreturns.h"
#include "ledger/masters/firmi.h"
#include "ledger/masters/konta.h"
#include "ledger/masters/konta120220.h"
#include "ledger/journal/posting.h"
#include "ledger/posting/scheme.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using Write = std::function<void()>;

// The table's session (tenant 7, client 1, 2024) in partner and chart group 1.
void groups(WriteCase& c)
{
    // These three values have to match the rows masters() creates: partner group 1, chart group
    // "1" and voucher subgroup "10". The helpers below spell the resulting keys out as literals
    // ('7#1' for chart and partners, '7#1#2024#10' for the subgroup), so a change here alone would
    // leave them looking in another group.
    c.session.grupaf = 1;
    c.session.grupak = QStringLiteral("1");
    c.session.podgrupa_kn = QStringLiteral("10");
}

// Rows the arrangements share, made once per run (an arrangement may ask
// for them more than once).
void masters()
{
    // One client of tenant 7 is taken as proof that the whole set exists. A row added to the chain
    // below therefore appears only in a database where the chain has not run yet.
    if (db().scalar(QStringLiteral("select count(*) from clients where knig=7")).toInt() > 0)
        return;
    // The rows are made under a session of their own holding f00 and f01, so the arrangement does
    // not depend on the rights of the case's session and leaves that session unchanged.
    data::Session admin;
    admin.knig = 7;
    admin.client = 1;
    admin.godina = 2024;
    admin.grupaf = 1;
    admin.grupak = QStringLiteral("1");
    admin.rights.set(QStringLiteral("f00"), true);
    admin.rights.set(QStringLiteral("f01"), true);
    // Composite keys join their parts with '#': 7#1#2024 is tenant, client and year, and
    // 7#1#2024#10 adds the subgroup. Chart, partner and client keys all read 7#1 here because both
    // groups and the client are number 1, so a mix-up between them would not show in these rows.
    Scenario(db(), admin)
        .tenant(7)
        .client(1, QStringLiteral("Клиент"), {{"grupaf", 1}})
        .year(2024)
        .chartGroup(QStringLiteral("1"))
        .voucherSubgroup(1, QStringLiteral("10"), QStringLiteral("Влезни"))
        .chart(QStringLiteral("1"), {{QStringLiteral("1000"), QStringLiteral("Жиро сметка")},
                                     {QStringLiteral("2200"), QStringLiteral("Добавувачи")},
                                     {QStringLiteral("6600"), QStringLiteral("Стоки")}})
        .partner(5, QStringLiteral("Алфа"))
        .partner(6, QStringLiteral("Бета"))
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {QStringLiteral("f01"), QStringLiteral("f08")})
        .workstation(QStringLiteral("wsl"), {{"user_id", "ana"}, {"grupa_kn", 1}, {"podgrupa_kn", "10"}, {"grupaf", 1},
                                             {"grupak", "1"}, {"kcg", "7#1#2024"}, {"kcgp", "7#1#2024#10"},
                                             {"kn_kgr", "7#1"}, {"kn_fgr", "7#1"}, {"kn_cli", "7#1"}});
}

// Builds a balanced two-line document: receipt("D1", 100) puts 100 in dolguva on 6600 and 100 in
// pobaruva on 2200. The key goes into dokbroj1 of both lines, and it is the same text the
// removeDocument case passes to take the document out again.
ledger::Preview receipt(const char* key, double amount)
{
    auto line = [&](const char* konto, double d, double p) {
        ledger::PreviewLine l;
        l.konto = QString::fromLatin1(konto);
        l.dolguva = core::Currency::fromDouble(d);
        l.pobaruva = core::Currency::fromDouble(p);
        l.dokbroj1 = QString::fromLatin1(key);
        l.data = QDate(2024, 3, 15);
        return l;
    };
    return {line("6600", amount, 0), line("2200", 0, amount)};
}

// Voucher 10-0001 of the table's session with document D1 posted into it.
QString postedVoucher(WriteCase& c)
{
    // The groups come first because the posting scope is taken from the session, and the master
    // rows must exist before lines are posted on their accounts.
    groups(c);
    masters();
    ledger::PostingService(db(), ledger::PostingScope::fromSession(c.session))
        .postIntoVoucher(QStringLiteral("10-0001"), receipt("D1", 100));
    // The key is written out by hand, not read back from the database. It holds for the session
    // set by groups() and the voucher number posted above, and must change together with them.
    return QStringLiteral("7#1#2024#10#10-0001");
}

// The journal window's datasets on workstation "wsl", activated with the
// table's session as arranged; `activate` gives the write the session as
// the table then holds it.
struct Journal {
    // Members are built in this order and destroyed in reverse, so the dialogs stay quiet from
    // before the shell is built until after the journal is gone.
    QuietDialogs quiet;   // the journal's refusals are shown as messages: here nobody reads them
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{&db()};
    // Declared last because it is built from the shell, the clients and the ledger above. It is
    // therefore destroyed first, while they still exist.
    std::unique_ptr<ledger::Dm1Journal> journal;

    // Brings the shell to the state the journal is built on: workstation, years, operators,
    // clients, then activation. It relies on masters() having run, since it opens workstation
    // "wsl" and locates user "ana"; journal() sees to that by posting the voucher first.
    explicit Journal(WriteCase& c)
    {
        shell.openQcomp(QStringLiteral("wsl"), QStringLiteral("7"));
        shell.Qgod.open();
        shell.reopenOperators(true, QString());
        shell.Qusers.locate(QStringLiteral("user_id"), QStringLiteral("ana"));
        clients.setClientGroups(QString());
        clients.setNamePattern(QString());
        clients.Qclients.setParam(QStringLiteral("knig"), 7);
        clients.Qclients.open();
        clients.Qaktivni.setParam(QStringLiteral("knig"), 7);
        clients.Qaktivni.setParam(QStringLiteral("godina"), 2024);
        clients.Qaktivni.open();
        shell.setWholeDocument(true);
        // This activation uses the session as arranged, so opening the journal and typing lines
        // happen before the table hands over the session for the write.
        activate(c.session);
        // Built only after the activation, and held by pointer because the shell and the clients
        // have to be opened in the constructor body first.
        journal = std::make_unique<ledger::Dm1Journal>(db(), shell, clients, ledger);
        journal->openJournal();
    }
    // The datasets take their session from the last activation, not from the case. A write through
    // them therefore calls this first, where the services simply receive c.session. The result is
    // dropped, so the caller goes on whatever it reports.
    void activate(const data::Session& s) { (void)shell.activation.reopenDatasets(s); }
    // Two lines typed into voucher 10-0001, still in the cache.
    void typeLines()
    {
        // The lines belong to the voucher current in the journal, so it is located before the
        // first append. A fatal gtest assertion returns from the enclosing function, which is why
        // this method has to be void.
        ASSERT_TRUE(journal->locateVoucher(QStringLiteral("10-0001")));
        data::Query& q = journal->Qgkniga;
        // One line has 50 in dolguva on 6600 and the other 50 in pobaruva on 2200, so the voucher
        // stays balanced once they are applied: 100 and 100 from D1 become 150 and 150.
        for (const auto& [konto, d, p] : {std::tuple{"6600", 50.0, 0.0}, std::tuple{"2200", 0.0, 50.0}}) {
            q.append();
            q.fieldByName(QStringLiteral("konto"))->setAsString(QString::fromLatin1(konto));
            q.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 14));
            // The zero side of a line is left untouched instead of being set to 0, as when a user
            // fills in one amount and skips the other.
            if (d != 0.0)
                q.fieldByName(QStringLiteral("dolguva"))->setAsFloat(d);
            if (p != 0.0)
                q.fieldByName(QStringLiteral("pobaruva"))->setAsFloat(p);
            q.post();
        }
    }
};

std::shared_ptr<Journal> journal(WriteCase& c)
{
    // Posting comes before the window is built: it creates the master rows the constructor opens
    // and the voucher 10-0001 that the cases locate.
    c.voucher = postedVoucher(c);
    auto j = std::make_shared<Journal>(c);
    // The case shares ownership, so the datasets outlive the closure returned to the table and
    // remain until the case lets go of them.
    c.kept.push_back(j);
    return j;
}

// The journal with an empty voucher 10-0002 opened beside 10-0001: the
// voucher the books' lines go into.
std::shared_ptr<Journal> emptyVoucher(WriteCase& c)
{
    // Starts from journal(), so voucher 10-0001 with document D1 already exists and can hold the
    // source lines of the closing and compensation cases.
    auto j = journal(c);
    j->journal->openOrCreateVoucher(QStringLiteral("0002"), false);
    // openOrCreateVoucher leaves the new voucher current in Qgkniga2, so its key can be read
    // straight from there. It replaces the key of 10-0001 that journal() stored in the case.
    c.voucher = j->journal->Qgkniga2.fieldByName(QStringLiteral("kcgpn"))->asString();
    return j;
}

// The write goes into the empty voucher whatever the activation left current.
void intoEmptyVoucher(Journal& j, const WriteCase& c)
{
    // Order matters: the activation reopens the datasets and may move the current row, so the
    // voucher is located after it.
    j.activate(c.session);
    // Section 4, counted from zero, is the voucher number: 7#1#2024#10#10-0002 splits into 7, 1,
    // 2024, 10 and 10-0002.
    j.journal->locateVoucher(c.voucher.section(u'#', 4));
}

// The session's chart key, and an account of it made once.
int account(const char* konto)
{
    // The lookup uses chart key and account number, so a repeated call returns the same idkonta
    // and adds no duplicate.
    const QVariant id = db().scalar(data::Sql("select idkonta from konta where kn_kgr='7#1' and konto=?",
                                              {QString::fromLatin1(konto)}));
    if (id.isValid())
        return id.toInt();
    // Inserted with plain SQL and not through ChartOfAccounts, so that an arrangement does not go
    // through the class whose writes are being checked. The ckonto of "4000" becomes "7#1#4000".
    db().exec(data::Sql("insert into konta (knig, grupak, kn_kgr, konto, ckonto, konto_ime) values (7,'1','7#1',?,?,'-')",
                        {QString::fromLatin1(konto), QStringLiteral("7#1#") + QString::fromLatin1(konto)}));
    // Read directly after the insert on the same connection; another insert in between would
    // change the value.
    return int(db().lastInsertId());
}

// Returns the id of some pair of tenant 7, making 1200/2200 if there is none. The query has no
// order and does not look at the accounts, so callers may count on a pair existing but not on
// which one it is.
int accountPair()
{
    const QVariant id = db().scalar(QStringLiteral("select idkonta120220 from konta120220 where knig=7 limit 1"));
    if (id.isValid())
        return id.toInt();
    db().exec(QStringLiteral("insert into konta120220 (knig, k120, k220, den, dev) values (7, '1200', '2200', 1, 0)"));
    return int(db().lastInsertId());
}

// Turns the partner number into the row id that PartnerRegister::save is given. It needs masters()
// to have run: without the row the empty result converts to 0.
int partnerId(int firma)
{
    return db().scalar(data::Sql("select idfirmi from firmi where kn_fgr='7#1' and firma=?", {firma})).toInt();
}

// Makes the kind PRIEM for the scheme cases that delete it or hang rows and templates on it. The
// count keeps a repeated arrangement from inserting it twice.
void schemeKind()
{
    if (db().scalar(QStringLiteral("select count(*) from ak0 where knig=7 and vidkn='PRIEM'")).toInt() == 0)
        db().exec(QStringLiteral("insert into ak0 (knig, vidkn, opiskn) values (7, 'PRIEM', 'Приемници')"));
}

// Return 1 of the table's client-year and the farm products' income kind.
void epddReturn()
{
    // The count on epdd1 stands for both inserts below, so the return and the income kind are
    // created together or not at all.
    if (db().scalar(QStringLiteral("select count(*) from epdd1")).toInt() > 0)
        return;
    db().exec(QStringLiteral("insert into epdd1 (knig, client, godina, broj, data) values (7, 1, 2024, 1, '2024-03-01')"));
    // The code S4.2. is the one the addLine case passes, so the two have to stay the same.
    db().exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, procent, poslob)"
                             " values ('S4', 142, 'S4.2.', 10, 60)"));
}

// Rights are listed in one string separated by spaces, the form in which the table entries carry
// them.
const char* const kEpddRights = "f00 f01";

const char* const kPartnerRights = "f00 f01 f02 f03 f07";

// Each entry pairs an arrangement with the write it returns. Rows, windows and pending lines are
// prepared in the outer function, and the inner one makes the call being checked. The write holds
// the case by reference and reads c.session when it runs, so changes the table makes to the
// session after the arrangement take effect. Locals of the arrangement must be captured by value,
// since they are gone by then.
TEST(WriteGuardTable, Ledger)
{
    checkWriteEntries({
        // ---- postings
        {"PostingService::postIntoVoucher", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             // The voucher already holds D1 for 100, so the write adds a second document, D2 for
             // 200, to an existing voucher.
             c.voucher = postedVoucher(c);
             return [&c] {
                 // The scope is built inside the write. Built in the arrangement, it would carry
                 // the session as it was before the table changed it.
                 ledger::PostingService(db(), ledger::PostingScope::fromSession(c.session))
                     .postIntoVoucher(QStringLiteral("10-0001"), receipt("D2", 200));
             };
         }},
        {"PostingService::postIntoVoucher, a new voucher", "f01", true, false, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             // postedVoucher() is avoided on purpose here: the groups and master rows are enough,
             // and voucher 10-0002 must not exist yet so that the posting has to create it.
             groups(c);
             masters();
             return [&c] {
                 ledger::PostingService(db(), ledger::PostingScope::fromSession(c.session))
                     .postIntoVoucher(QStringLiteral("10-0002"), receipt("D2", 200));
             };
         }},
        {"PostingService::removeDocument", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             // Posts D1, giving the removal two lines to take out. The write names the document
             // and not the voucher.
             c.voucher = postedVoucher(c);
             return [&c] {
                 ledger::PostingService(db(), ledger::PostingScope::fromSession(c.session))
                     .removeDocument(QStringLiteral("D1"));
             };
         }},
        // ---- the journal's datasets
        {"Dm1Journal::applyLines (Qgkniga)", "f01", true, true, {"gkniga"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             // The lines are typed while arranging, so the write consists of applying them and
             // nothing else.
             j->typeLines();
             return [&c, j] {
                 // Hands the datasets the session as it now stands; without it applyLines would
                 // run under the one from the arrangement.
                 j->activate(c.session);
                 j->journal->applyLines();
             };
         }},
        // ---- the books' lines into the open voucher
        {"books::writeClosingVoucher", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = emptyVoucher(c);
             // Every account the closing writes, the loss accounts too.
             for (const char* konto : {"4000", "4900", "7900", "8010", "8210", "9610"})
                 account(konto);
             // A cost of 50 on 4000 gives the closing a balance to close. It lies in 10-0001,
             // apart from the empty voucher the closing lines go into, and its date falls before
             // the closing date of 31 December.
             db().exec(QStringLiteral("insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,ckonto,data,opis,"
                                      "dolguva,pobaruva) values (7,1,2024,'7#1#2024','7#1#2024#10#10-0001','10-0001',"
                                      "'4000','7#1#4000','2024-02-01','Трошок',50,0)"));
             return [&c, j] {
                 // Reactivates the session and returns to 10-0002, because the closing writes into
                 // whichever voucher is open in the journal.
                 intoEmptyVoucher(*j, c);
                 books::writeClosingVoucher(*j->journal, books::ClosingOptions{QDate(2024, 12, 31)});
             };
         }},
        {"books::postCompensations", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = emptyVoucher(c);
             // Links 1200 with 2200, the two accounts that carry the partner's opposite balances
             // below.
             accountPair();
             // Partner 5 gets 100 in dolguva on 1200 and 80 in pobaruva on 2200 under the same
             // opis F-1. The two sides overlap by 80, so there is something to set off and 20 is
             // left over.
             for (const auto& [konto, d, p] : {std::tuple{"1200", 100, 0}, std::tuple{"2200", 0, 80}})
                 db().exec(data::Sql("insert into gkniga (knig,client,godina,kcg,kcgpn,nalog,konto,ckonto,firma,cfirma,"
                                     "data,opis,dolguva,pobaruva) values (7,1,2024,'7#1#2024','7#1#2024#10#10-0001',"
                                     "'10-0001',?,?,5,'7#1#5','2024-02-01','F-1',?,?)",
                                     {QString::fromLatin1(konto), QStringLiteral("7#1#") + QString::fromLatin1(konto), d, p}));
             // The open items are filled now and read by the later posting, so both the case and
             // the closure keep them alive.
             auto items = std::make_shared<ledger::Dm1OpenItems>(db());
             c.kept.push_back(items);
             books::PageChoices all;
             all.onePartner = false;
             // The date is passed as day-month-year text, here 31 December 2024, which takes in
             // the February lines above.
             all.stateDate = QStringLiteral("31-12-24");
             // The proposal is worked out while arranging, under the arranged session, so the
             // write is limited to posting it.
             books::compensationProposal(*items, c.session, all);
             return [&c, j, items] {
                 intoEmptyVoucher(*j, c);
                 books::postCompensations(*j->journal, *items, QDate(2024, 3, 31), true);
             };
         }},
        {"Qgkniga closed with lines pending", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             j->typeLines();
             return [&c, j] {
                 j->activate(c.session);
                 // The close is called on Qgkniga2 while the typed lines are still pending in
                 // Qgkniga. No applyLines comes before it, so whatever reaches the tables is
                 // written by the close itself.
                 j->journal->Qgkniga2.close();
             };
         }},
        {"Qgkniga2: totals taking in lines still pending", "f01", true, true, {"gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             j->typeLines();
             return [&c, j] {
                 j->activate(c.session);
                 // Commits the header dataset alone. The two typed lines stay pending, which is
                 // why this entry names gkniga2 and not gkniga.
                 ledger::Dm1Journal::applyCommit(j->journal->Qgkniga2);
             };
         }},
        {"Qgkniga2: a header edit (date, lock)", "f01", true, false, {"gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             return [&c, j] {
                 j->activate(c.session);
                 data::Query& h = j->journal->Qgkniga2;
                 // Located after the activation and before edit(), otherwise the new date would go
                 // to whichever header the reopened dataset stands on.
                 j->journal->locateVoucher(QStringLiteral("10-0001"));
                 h.edit();
                 h.fieldByName(QStringLiteral("data_kn"))->setAsDate(QDate(2024, 4, 1));
                 h.post();
                 // post() finishes the edit in the dataset and applyCommit carries it to the
                 // database, so the write is complete only after both.
                 ledger::Dm1Journal::applyCommit(h);
             };
         }},
        {"Dm1Journal::repairHeaderTotals", "f01", true, true, {"gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             // Makes the stored total wrong: the posted lines add up to 100 while the header now
             // says 7. Without a difference the repair would have nothing to correct.
             db().exec(QStringLiteral("update gkniga2 set dolguva=7"));
             return [&c, j] {
                 j->activate(c.session);
                 j->journal->locateVoucher(QStringLiteral("10-0001"));
                 j->journal->repairHeaderTotals({});
             };
         }},
        {"Dm1Journal::openOrCreateVoucher", "f01", true, false, {"gkniga2"},
         [](WriteCase& c) -> Write {
             // The journal starts with 10-0001 alone, so asking for 0002 takes the creating path
             // and not the opening one.
             auto j = journal(c);
             return [&c, j] {
                 j->activate(c.session);
                 j->journal->openOrCreateVoucher(QStringLiteral("0002"), false);
             };
         }},
        {"Dm1Journal::deleteVoucher", "f01", true, true, {"gkniga", "gkniga2"},
         [](WriteCase& c) -> Write {
             auto j = journal(c);
             return [&c, j] {
                 j->activate(c.session);
                 // deleteVoucher takes no argument and works on the current voucher, so the row
                 // has to be located first.
                 j->journal->locateVoucher(QStringLiteral("10-0001"));
                 j->journal->deleteVoucher();
             };
         }},
        {"JournalLines::takeArchiveNumber", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             return [&c] {
                 // No number is passed here; the call takes the next one itself, in contrast to
                 // registerArchiveNumber further down, which is given 7.
                 ledger::JournalLines(db(), c.session)
                     .takeArchiveNumber(QStringLiteral("VF"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)), QDate(2024, 3, 1),
                                        QStringLiteral("Ф-ра 1"), 5);
             };
         }},
        // ---- the chart
        {"ChartOfAccounts::insertAccount", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             // Account 4000 is deliberately not prepared with account(), since the write is to
             // insert it.
             groups(c);
             return [&c] {
                 ledger::Account a;
                 a.konto = QStringLiteral("4000");
                 ledger::ChartOfAccounts(db(), c.session).insertAccount(a);
             };
         }},
        {"ChartOfAccounts::updateAccount", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             // Captured by value below, as this local no longer exists when the write runs.
             const int id = account("4000");
             return [&c, id] {
                 ledger::Account a;
                 // The id selects the row and the account number stays 4000. Only the name
                 // differs, from the '-' that account() stores, so the update has a real change to
                 // make.
                 a.idkonta = id;
                 a.konto = QStringLiteral("4000");
                 a.konto_ime = QStringLiteral("Материјали");
                 ledger::ChartOfAccounts(db(), c.session).updateAccount(a);
             };
         }},
        {"ChartOfAccounts::removeAccount", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             const int id = account("4000");
             return [&c, id] { ledger::ChartOfAccounts(db(), c.session).removeAccount(id); };
         }},
        {"ChartOfAccounts::toggleFlag", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             const int id = account("4000");
             return [&c, id] { ledger::ChartOfAccounts(db(), c.session).toggleFlag(id, QStringLiteral("kzd")); };
         }},
        {"ChartOfAccounts::copyFromChart", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             // The source is a second chart, 7#2, with account 5000, which the arrangements do not
             // put in the session's own chart 7#1. The count avoids a duplicate on a repeated
             // arrangement.
             if (!db().scalar(QStringLiteral("select count(*) from konta where kn_kgr='7#2'")).toInt())
                 db().exec(QStringLiteral("insert into konta (knig, kn_kgr, konto, ckonto, konto_ime) values"
                                          " (7, '7#2', '5000', '7#2#5000', 'Плати')"));
             return [&c] { ledger::ChartOfAccounts(db(), c.session).copyFromChart(QStringLiteral("7#2")); };
         }},
        {"ChartOfAccounts::creditBan", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             account("4000");
             return [&c] { ledger::ChartOfAccounts(db(), c.session).creditBan(); };
         }},
        {"ChartOfAccounts::insertMissingFromJournal", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             postedVoucher(c);
             // Moves the posted line to 6610, which masters() does not put in the chart, so the
             // journal uses an account the chart lacks. Otherwise there would be nothing to
             // insert.
             db().exec(QStringLiteral("update gkniga set konto='6610' where konto='6600'"));
             return [&c] { ledger::ChartOfAccounts(db(), c.session).insertMissingFromJournal(); };
         }},
        {"ChartOfAccounts::recode", "f01", true, false, {"gkniga"},
         [](WriteCase& c) -> Write {
             postedVoucher(c);
             // Gives the chart the target account, while the posted line on 6600 is the journal
             // row to be recoded.
             account("6610");
             return [&c] {
                 ledger::ChartOfAccounts(db(), c.session).recode(QStringLiteral("6600"), QStringLiteral("6610"), false, 2024);
             };
         }},
        {"ChartOfAccounts::deleteChart", "f01", false, false, {"konta"},
         [](WriteCase& c) -> Write {
             groups(c);
             account("4000");
             // The callback agrees to whatever text it is asked about, so the deletion goes ahead
             // without a user.
             return [&c] { ledger::ChartOfAccounts(db(), c.session).deleteChart([](const QString&) { return true; }); };
         }},
        {"ChartOfAccounts::setTranslation", "f01", false, false, {"konta_eng"},
         [](WriteCase& c) -> Write {
             groups(c);
             return [&c] { ledger::ChartOfAccounts(db(), c.session).setTranslation(QStringLiteral("4000"), QStringLiteral("Materials")); };
         }},
        {"ChartOfAccounts::deleteTranslations", "f01", false, false, {"konta_eng"},
         [](WriteCase& c) -> Write {
             groups(c);
             if (!db().scalar(QStringLiteral("select count(*) from konta_eng")).toInt())
                 db().exec(QStringLiteral("insert into konta_eng (knig, kn_kgr, lng, konto, ckonto, konto_descr) values"
                                          " (7, '7#1', 0, '4000', '7#1#4000', 'Materials')"));
             return [&c] { ledger::ChartOfAccounts(db(), c.session).deleteTranslations(); };
         }},
        // ---- account pairs
        {"AccountPairs::insert", "f00", false, false, {"konta120220"},
         [](WriteCase& c) -> Write {
             // No groups() here: pairs are stored by tenant alone, as the insert in accountPair()
             // shows.
             return [&c] {
                 ledger::AccountPair p;
                 p.k120 = QStringLiteral("1200");
                 p.k220 = QStringLiteral("2200");
                 ledger::AccountPairs(db(), c.session).insert(p);
             };
         }},
        {"AccountPairs::update", "f00", false, false, {"konta120220"},
         [](WriteCase& c) -> Write {
             const int id = accountPair();
             return [&c, id] {
                 ledger::AccountPair p;
                 p.idkonta120220 = id;
                 // 1210 differs from the 1200 that accountPair() stores, so the row really
                 // changes.
                 p.k120 = QStringLiteral("1210");
                 p.k220 = QStringLiteral("2200");
                 ledger::AccountPairs(db(), c.session).update(p);
             };
         }},
        {"AccountPairs::remove", "f00", false, false, {"konta120220"},
         [](WriteCase& c) -> Write {
             const int id = accountPair();
             return [&c, id] { ledger::AccountPairs(db(), c.session).remove(id); };
         }},
        {"AccountPairs::fillArchiveKinds", "f00", false, false, {"konta120220"},
         [](WriteCase& c) -> Write {
             accountPair();
             return [&c] { ledger::AccountPairs(db(), c.session).fillArchiveKinds(); };
         }},
        // ---- partners
        {"PartnerRegister::novaFirma", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             return [&c] {
                 ledger::PartnerRegister r(db(), c.session);
                 // The gate is state of this one register object, and the write builds a new one,
                 // so it has to be opened here and not in the arrangement. This leaves the
                 // session's rights, not the gate, to decide.
                 r.setEditGate(true);
                 r.novaFirma({{QStringLiteral("fir_ime"), QStringLiteral("Гама")}});
             };
         }},
        {"PartnerRegister::initialPartners", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             return [&c] { ledger::PartnerRegister(db(), c.session).initialPartners(); };
         }},
        {"PartnerRegister::save", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             return [&c] {
                 ledger::PartnerRegister r(db(), c.session);
                 r.setEditGate(true);
                 // Carries the row id and the one field to change, not a whole partner. The id is
                 // looked up inside the write, so it belongs to the row as it is then.
                 ledger::Partner p{{QStringLiteral("idfirmi"), partnerId(5)}, {QStringLiteral("fir_mesto"), QStringLiteral("Скопје")}};
                 r.save(p);
             };
         }},
        {"PartnerRegister::remove", "f01 f02", false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             return [&c] {
                 ledger::PartnerRegister r(db(), c.session);
                 r.setEditGate(true);
                 // Partner 6 appears in none of the journal lines arranged in this table; where a
                 // partner is named there, it is 5.
                 r.remove(6);
             };
         }},
        {"PartnerRegister::merge", "f00 f01 f02", false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             // Adds f00 to the case's session while arranging, so it is present in addition to the
             // rights the session came with.
             c.session.rights.set(QStringLiteral("f00"), true);
             return [&c] { ledger::PartnerRegister(db(), c.session).merge(6, QStringLiteral("5")); };
         }},
        {"PartnerRegister::rebuildSearchTexts", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             // Clears the stored search texts, so that the rebuild finds rows to change.
             db().exec(QStringLiteral("update firmi set zbirno=''"));
             return [&c] {
                 ledger::PartnerRegister r(db(), c.session);
                 r.setEditGate(true);
                 r.rebuildSearchTexts();
             };
         }},
        {"PartnerRegister::nameClientPartner", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             c.session.clientName = QStringLiteral("Клиент");
             // The partner number equals the client number, 1, and the row starts without a name,
             // which gives the write something to fill in. The session's client name is the same
             // text the call passes.
             if (!db().scalar(QStringLiteral("select count(*) from firmi where kn_fgr='7#1' and firma=1")).toInt())
                 db().exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                                          " (7, 1, '7#1', 1, '7#1#1', '')"));
             return [&c] { ledger::PartnerRegister(db(), c.session).nameClientPartner(QStringLiteral("Клиент")); };
         }},
        {"PartnerRegister::raiseSearchRate", "", false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             // This entry's rights string is empty: it lists no right for the write, although it
             // does change firmi.
             groups(c);
             masters();
             return [&c] { ledger::PartnerRegister(db(), c.session).raiseSearchRate(5); };
         }},
        {"PartnerRegister::saveUnit", "f01 f02", false, false, {"fir_del"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             return [&c] {
                 ledger::PartnerRegister r(db(), c.session);
                 r.setEditGate(true);
                 QVariantMap unit{{QStringLiteral("firdel"), QStringLiteral("A1")}};
                 r.saveUnit(5, unit);
             };
         }},
        {"PartnerRegister::removeUnit", "f01 f02", false, false, {"fir_del"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             if (!db().scalar(QStringLiteral("select count(*) from fir_del")).toInt())
                 db().exec(QStringLiteral("insert into fir_del (knig, grupaf, firma, cfirma, firdel) values"
                                          " (7, 1, 5, '7#1#5', 'A1')"));
             // Reads the id without a filter, so it may be a unit left by an earlier arrangement
             // or the A1 just inserted; the removal accepts either.
             const int id = db().scalar(QStringLiteral("select idfir_del from fir_del")).toInt();
             return [&c, id] {
                 ledger::PartnerRegister r(db(), c.session);
                 r.setEditGate(true);
                 r.removeUnit(id);
             };
         }},
        {"Dm1Ledger::Qfirmi post", kPartnerRights, false, false, {"firmi"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             auto shell = std::make_shared<shell::Dm1Shell>();
             auto part = std::make_shared<ledger::Dm1Ledger>(*shell);
             // The shell is kept as well as the ledger module, because the module was built on a
             // reference to it and must not outlive it.
             c.kept.push_back(shell);
             c.kept.push_back(part);
             // The connection is set before the first open, since the dataset needs one to run its
             // query.
             part->Qfirmi.setConnection(&db());
             part->openQfirmi(QStringLiteral("7#1#5"));
             return [&c, shell, part] {
                 (void)shell->activation.reopenDatasets(c.session);
                 // Opened again after the activation so that the edit falls on partner 7#1#5 with
                 // the datasets as they were just reopened.
                 part->openQfirmi(QStringLiteral("7#1#5"));
                 data::Query& q = part->Qfirmi;
                 q.edit();
                 q.fieldByName(QStringLiteral("fir_mesto"))->setAsString(QStringLiteral("Битола"));
                 q.post();
             };
         }},
        // ---- e-PDD returns
        {"EpddReturns::create", kEpddRights, true, false, {"epdd1"},
         [](WriteCase& c) -> Write {
             // No return is arranged, as the call makes its own; the two cases below work on
             // return 1 from epddReturn().
             return [&c] { ledger::EpddReturns(db(), c.session).create(QStringLiteral("Откуп 1"), QDate(2024, 3, 1)); };
         }},
        {"EpddReturns::addLine", kEpddRights, true, false, {"epdd1", "epdd2"},
         [](WriteCase& c) -> Write {
             epddReturn();
             return [&c] {
                 ledger::EpddReturns(db(), c.session)
                     .addLine(1, {5, QStringLiteral("S4.2."), QStringLiteral("Откуп 1"),
                                  ledger::EpddLineInput::Given::Gross, 10000});
             };
         }},
        {"EpddReturns::setPeriod", kEpddRights, true, false, {"epdd1"},
         [](WriteCase& c) -> Write {
             epddReturn();
             return [&c] { ledger::EpddReturns(db(), c.session).setPeriod(1, QDate(2024, 3, 1), QDate(2024, 3, 31)); };
         }},
        // ---- posting schemes
        {"SchemeStore::addKind", "f10 f00 f01", false, false, {"ak0"},
         [](WriteCase& c) -> Write {
             return [&c] { ledger::SchemeStore(db(), c.session).addKind(QStringLiteral("izlez"), QStringLiteral("Излез")); };
         }},
        {"SchemeStore::deleteKind", "f10 f00 f01", false, false, {"ak0"},
         [](WriteCase& c) -> Write {
             // The kind must be there beforehand, or the deletion would have no row to remove.
             schemeKind();
             return [&c] { ledger::SchemeStore(db(), c.session).deleteKind(QStringLiteral("PRIEM")); };
         }},
        {"SchemeStore::addRow", "f10 f00 f01", false, false, {"ak2"},
         [](WriteCase& c) -> Write {
             schemeKind();
             return [&c] {
                 ledger::SchemeRow r;
                 r.konto = QStringLiteral("2200");
                 r.pobaruva = QStringLiteral("A");
                 ledger::SchemeStore(db(), c.session).addRow(QStringLiteral("PRIEM"), r);
             };
         }},
        {"SchemeStore::addInvoiceTemplate", "f10 f00 f01", false, false, {"ak3"},
         [](WriteCase& c) -> Write {
             schemeKind();
             return [&c] {
                 ledger::SchemeStore(db(), c.session).addInvoiceTemplate(QStringLiteral("PRIEM"), QStringLiteral("M1"), 1);
             };
         }},
        {"SchemeStore::copyFromTemplate", "f10 f00 f01", false, false, {"ak0", "ak2"},
         [](WriteCase& c) -> Write {
             // The template belongs to tenant 1001, apart from the session's tenant 7. One count
             // covers both inserts, so the kind and its single row are made together.
             if (!db().scalar(QStringLiteral("select count(*) from ak0 where knig=1001")).toInt()) {
                 db().exec(QStringLiteral("insert into ak0 (knig, vidkn, opiskn) values (1001, 'PRD', 'Приемница')"));
                 db().exec(QStringLiteral("insert into ak2 (knig, vidkn, red, konto, dolguva) values (1001, 'PRD', 0, '6600', 'A')"));
             }
             return [&c] {
                 // The source connection is passed separately from the store's own; here both are
                 // the same database. Source and target kind share the code PRD and differ by
                 // tenant.
                 ledger::SchemeStore(db(), c.session).copyFromTemplate(db(), 1001, QStringLiteral("PRD"), QStringLiteral("PRD"));
             };
         }},
        // ---- archive numbers given by hand, analytic programmes
        {"JournalLines::registerArchiveNumber", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> Write {
             groups(c);
             masters();
             return [&c] {
                 ledger::JournalLines(db(), c.session)
                     .registerArchiveNumber(QStringLiteral("VF"), 7, QDateTime(QDate(2024, 3, 1), QTime(9, 0)),
                                            QDate(2024, 3, 1), QStringLiteral("Ф-ра 7"), 5);
             };
         }},
        {"Dm1Ledger::Qjavprog post", "f01", false, false, {"javprog"},
         [](WriteCase& c) -> Write {
             auto part = std::make_shared<ledger::Dm1Ledger>(&db());
             c.kept.push_back(part);
             // This module is built on the connection without a shell, so there is no activation
             // to bring it a session. The function returns the case's session at the moment it is
             // asked, which keeps later changes visible.
             part->writeSession = [&c] { return c.session; };
             return [part] {
                 part->openProgrammes();
                 data::Query& q = part->Qjavprog;
                 q.append();
                 // A refused append leaves the dataset outside Insert state. The write then ends
                 // quietly, since setting a field on a dataset that is not being edited would
                 // raise an error of its own and hide the refusal.
                 if (q.state() != data::DatasetState::Insert)
                     return;
                 q.fieldByName(QStringLiteral("jgr"))->setAsString(QStringLiteral("P1"));
                 q.post();
             };
         }},
    });
}

} // namespace
} // namespace kovra::test
