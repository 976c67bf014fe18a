// The write entry points of sales (issue headers, lines, serial numbers,
// invoice and archive numbers, offer headers) in the write guard's table. Each arrangement
// is the outgoing tab on warehouse M1 and kind isk (prePP for the transfer
// notes) with an issue of the harness's client-year open; the write announces the harness's session to
// the session hub first, as the main window's activation does, since every
// rule of the issue desk takes its session from there.

#include "write_entries.h"

#include "core/errors.h"
#include "core/paths.h"
#include "core/settings.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/openitems/dm1_openitems.h"
#include "ledger/dm1_ledger.h"
#include "office/workbook.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/cumulative.h"
#include "sales/forming.h"
#include "sales/reservations.h"
#include "sales/price_repair.h"
#include "sales/shop_recalc.h"
#include "sales/invoicearchive.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/equalisation.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Lists the writes of the issue desk and the offers tab as entries for checkWriteEntries. An
// entry's arranging function builds an IssueDesk, which stores the master rows and issue 1, opens
// the workstation and reads the outgoing chain, and then runs the entry's own preparation. The
// closure it returns announces the session and performs the step. Rows stored with plain SQL do
// not show in datasets that are already open, so a preparation ends with reread() or
// openIssueChain() where the step works through the chain. Refusals that come back as a result and
// not as an exception are thrown, so that such a write counts as failed.
const QString M1 = QStringLiteral("M1");
// The second warehouse, used as the shop that receives goods from M1.
const QString P1 = QStringLiteral("P1");

// The outgoing tab's data modules on the harness's client-year, with the
// operator "ana" of the entry's rights in `users` (the goods part's own
// guards read them there) and issue 1 of kind isk in M1 open.
struct IssueDesk {
    // The order is fixed: master rows and issue 1 are stored first, then the workstation is
    // opened, the session is announced, and last the chain is read. A step moved forward would
    // find no row to open on.
    explicit IssueDesk(WriteCase& c, const char* rights)
    {
        // The operator's session takes the workstation's item and partner
        // groups, as logging in on it gives them.
        c.session.grupap = c.session.grupaf = c.session.client;
        const data::Session& s = c.session;
        Scenario scenario(db());
        scenario.tenant(s.knig).client(s.client, QStringLiteral("Клиент")).year(s.godina).goodsKinds();
        // The entry's rights are one string parted by spaces; "f02 r02 r10" becomes a list of
        // three.
        scenario.user(s.userId, QStringLiteral("Ана"), QString::fromLatin1(rights).split(u' ', Qt::SkipEmptyParts));
        // mag_iz and dok_iz put the outgoing tab of ws1 on M1 and isk. These are the same
        // warehouse and kind that openIssueChain picks.
        scenario.workstation(QStringLiteral("ws1"), {{QStringLiteral("grupap"), s.client},
                                                     {QStringLiteral("grupaf"), s.client},
                                                     {QStringLiteral("kcg"), s.kcg()},
                                                     {QStringLiteral("user_id"), s.userId},
                                                     {QStringLiteral("mag_iz"), M1},
                                                     {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
        // The first letter of the code becomes the kind of warehouse: M1 is stored as M and P1 as
        // P.
        for (const QString& mag : {M1, P1})
            db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (?,?,?,?,?,1)",
                                {s.knig, s.client, mag, goods::cmag(s.knig, s.client, mag), mag.left(1)}));
        // isk is allowed in M1 alone. An entry that needs another kind, or a kind in P1, adds it
        // in its preparation.
        db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,'isk',?)",
                            {s.knig, s.client, M1, goods::magdok(M1, QStringLiteral("isk"))}));
        db().exec("insert into ddvtarifi (ddvt, ddvp) values (1, 18)", {});
        // A1 points at tariff 1, stored above with 18 %, so a price of 100 comes to 118 with tax.
        // Its group price 1 is 110.
        db().exec(data::Sql("insert into parts (knig, grupap, itemno, citemno, opis_item, em, ddvt, cena0, cena1)"
                            " values (?,?,'A1',?,'Стол','бр.',1,100,110)",
                            {s.knig, s.client, QStringLiteral("%1#%2#A1").arg(s.knig).arg(s.client)}));
        issue(1);
        // The clock stands on the date of issue 1, 10 June 2024, so a date taken from it falls in
        // the open year whenever the test runs.
        shell.clock = [] { return QDateTime(QDate(2024, 6, 10), QTime(10, 0)); };
        shell.openQcomp(QStringLiteral("ws1"), QString::number(s.knig));
        announce(s);
        // Both switches are on before the chain opens. The production entry turns them off again
        // to show that a generation gets its lines in without them.
        goods.izlezSwitches = {true, true};
        openIssueChain();
        sales.notestsb = true;   // no stock warnings for serial numbers
    }
    // The outgoing chain on M1, the desk's kind and its document 1.
    void openIssueChain()
    {
        // Closed from the lines up to the warehouse and opened again the other way round. A
        // dataset is read for the current row of the one before it, so a locate has to come before
        // the next open.
        for (data::Query* q : {&goods.Qizlez2, &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz})
            q->close();
        goods.Qmag_iz.open();
        goods.Qmag_iz.locate(QStringLiteral("mag"), M1);
        goods.Qdok_iz.open();
        // Uses the member `dok`, so the same chain opens on isk or, once onTransferKind has run,
        // on prePP.
        goods.Qdok_iz.locate(QStringLiteral("dok"), dok);
        goods.QList_iz.open();
        goods.QList_iz.locate(QStringLiteral("broj"), 1);
        goods.Qizlez1.open();
        goods.Qizlez2.open();
    }
    // Leaves no edit or unsent row behind in the datasets. The body runs before the members are
    // destroyed, so the modules it reaches through are still there.
    ~IssueDesk()
    {
        // Offers and serial numbers go before the issue chain, and within a chain the lines go
        // before their header.
        for (data::Query* q : {&offers.Qprof2, &offers.Qprof1, &offers.Qprof, &offers.Qdok_prof, &sales.QizlezSB, &goods.Qizlez2,
                               &goods.Qizlez1, &goods.QList_iz, &goods.Qdok_iz, &goods.Qmag_iz}) {
            // A destructor that lets an exception out ends the program, so the calls for a dataset
            // are wrapped and the loop carries on with the next one.
            try {
                // cancel() gives up the row being edited, cancelUpdates() the posted rows not yet
                // written; after that the dataset can close without anything to save.
                q->cancel();
                q->cancelUpdates();
                q->close();
            } catch (const std::exception&) {
                // refused rows of a denied run stay behind; nothing is written
            }
        }
        // The settings are shared by the whole process and would outlive this desk, so the names
        // set by onTransferKind are taken out again. Desks on other kinds did not touch them.
        if (dok == kTransferKind)
            for (const char* key : kTransferClients)
                core::Settings::instance().setValue(QLatin1String(key), QString());
    }
    // The session made the hub's current one, as the main window announces
    // an activation. The reopened kinds start on the first (isk): a desk on
    // another kind picks it and its document again, as the operator would.
    void announce(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        // The activation steps run on the datasets reopened for the new session, so they come
        // second. In the constructor `dok` is still isk, and the chain is opened there by a
        // separate call.
        shell.activation.runActivationSteps(false);
        if (dok != QStringLiteral("isk"))
            openIssueChain();
    }
    // Keys are built for isk whatever `dok` says. On the transfer kind the key of document 1 must
    // be made with goods::dokbroj1, as the item list entry does.
    QString key(int broj) const { return goods::dokbroj1(kcg, M1, QStringLiteral("isk"), broj); }
    // Issue `broj` of kind isk in M1, dated 10 June, with the assignments `set`.
    void issue(int broj, const QString& set = {})
    {
        // The row is built from the desk's own members and not from the session, so those members
        // must agree with the session of the case.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, user_id)"
                            " values (?,?,?,?,?,?,'isk',?,?,'2024-06-10',?)",
                            {knig, client, godina, kcg, M1, goods::cmag(knig, client, M1), broj, key(broj), userId}));
        // `set` is pasted into the statement as SQL, so it takes fixed assignments from this test
        // such as "nfakt=4". It runs after the insert and can also replace a value given there, as
        // the entry dated 9 June does with the date.
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key(broj)}));
    }
    // A stored line of issue 1; its id.
    qint64 line(const QString& itemno, const char* kol = "1")
    {
        // The amounts are those of one piece, 100 net and 118 with 18 % tax. `kol` changes kol0
        // and kol_iz alone, so an entry that depends on the amounts of more pieces updates them
        // itself. An empty item number gives a line without item and without item key.
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_iz,"
                            " cena0, cena01, cena02, iznos01, iznos02, iznos2) values (?,?,?,?,?,'isk',?,?,?,?,100,100,118,"
                            "100,118,100)",
                            {key(1), knig, client, godina, M1, itemno,
                             itemno.isEmpty() ? QString() : QStringLiteral("%1#%2#%3").arg(knig).arg(client).arg(itemno),
                             QString::fromLatin1(kol), QString::fromLatin1(kol)}));
        // The id belongs to the last insert on this connection, so no other insert may come
        // between the two statements.
        return db().scalar("select last_insert_id()", {}).toLongLong();
    }
    // The offers tab's chain on kind `dok` (ponud unless given) with its
    // offer 1 in M1 for buyer 15 (header assignments `set`), with a line of
    // one A1 at 100 (`line`: further column assignments), open.
    void openOffers(const QString& dok = QStringLiteral("ponud"), const QString& set = {}, const QString& line = {})
    {
        // Inside this method `key`, `dok` and `line` are the local names and hide the desk's
        // members. The desk's own `dok` stays on the outgoing kind, and the key here is the
        // offer's.
        const QString key = goods::dokbroj1(kcg, M1, dok, 1);
        // The offer runs from 1 June to 31 December 2024, so the desk's date of 10 June lies
        // within it.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, valuta2,"
                            " firma, user_id) values (?,?,?,?,?,?,?,1,?,'2024-06-01','2024-12-31',15,?)",
                            {knig, client, godina, kcg, M1, goods::cmag(knig, client, M1), dok, key, userId}));
        if (!set.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok1 set %1 where dokbroj1=?").arg(set), {key}));
        db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, cena01,"
                            " iznos01, cena02, iznos02, ddvp) values (?,?,?,?,?,?,'A1',?,1,100,100,118,118,18)",
                            {key, knig, client, godina, M1, dok, QStringLiteral("%1#%2#A1").arg(knig).arg(client)}));
        if (!line.isEmpty())
            db().exec(data::Sql(QStringLiteral("update dok2 set %1 where dokbroj1=?").arg(line), {key}));
        // The workstation row names the kind the offers tab opens on. The shell has read that row
        // already, hence the second openQcomp.
        db().exec(data::Sql("update comp set dok_prof=? where comp_id='ws1'", {dok}));
        shell.openQcomp(QStringLiteral("ws1"), QString::number(knig));
        // The switches and the kind are settled before the chain opens, which then goes from the
        // kind to the list, the header and the lines, as on the outgoing side.
        goods.profSwitches = {true, true};
        offers.Qdok_prof.open();
        offers.Qdok_prof.locate(QStringLiteral("dok"), dok);
        offers.Qprof.open();
        offers.Qprof.locate(QStringLiteral("broj"), 1);
        offers.Qprof1.open();
        offers.Qprof2.open();
    }
    // Document kind `dok` in the kinds' table (order kinds and transfers are
    // not among the installed ones) and allowed in warehouse `mag`.
    void kind(const char* dok, int vid, const QString& mag = M1)
    {
        // The flags follow from `vid`: 2 gives mat, pob and dol2 the value 1, 1 gives it to mat
        // alone, and 6 leaves the three at 0. A kind with vid 2 thus gets the same flags as the
        // isMP row written out in the entry of the receiving movement. A kind already in the table
        // keeps its own flags.
        db().exec(data::Sql("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2, rez)"
                            " values (?,?,?,40,?,0,?,?,0,0)",
                            {QLatin1String(dok), QLatin1String(dok), vid, vid <= 2 ? 1 : 0, vid == 2 ? 1 : 0,
                             vid == 2 ? 1 : 0}));
        // A kind has to be allowed in a warehouse before a chain can be placed on it there, so
        // kind() comes before openOffers() or openIssueChain().
        db().exec(data::Sql("insert ignore into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                            {knig, client, mag, QLatin1String(dok), goods::magdok(mag, QLatin1String(dok))}));
    }
    // The current order formed as `how` does it; a refusal fails the write.
    void form(const std::function<sales::OrderForming::Formed(sales::OrderForming&)>& how)
    {
        // Built inside the write, on the desk's modules as they stand after the session was
        // announced.
        sales::OrderForming forming(db(), shell, goods, sales, offers, autoizlez);
        const sales::OrderForming::Formed f = how(forming);
        // formInvoice and its sisters report a refusal as text in the result. Without this throw,
        // a refused forming would look like a write that went through.
        if (!f.refusal.isEmpty())
            throw core::KovraError(f.refusal);
    }
    // The outgoing chain on kind prePP of M1 and its document 1, whose
    // transfer notes are the client's (the settings name it).
    void onTransferKind()
    {
        kind("prePP", 2);
        // Both settings name the client by its number, here "1". The destructor relies on `dok`
        // being prePP to know that they have to be cleared.
        for (const char* key : kTransferClients)
            core::Settings::instance().setValue(QLatin1String(key), QString::number(client));
        // Set before the chain opens, because openIssueChain locates the kind by this member and
        // announce() reads it too.
        dok = kTransferKind;
        openIssueChain();
    }
    // The transfer note of the entry saved as "<prefix>_<desk>.xlsx" in the
    // temp folder.
    void keepTransferNote(const office::Workbook& wb, const char* prefix)
    {
        // The desk's address is part of the name, so two desks alive at the same time do not write
        // to the same file.
        workbook = core::paths::tempFile(QStringLiteral("%1_%2.xlsx").arg(QLatin1String(prefix)).arg(quintptr(this)));
        wb.saveAs(workbook);
    }
    // A transfer note's outcome: a problem, or the workbook skipped, fails the write.
    static void booked(const sales::Dm1Sales::TransferResult& r)
    {
        // An import reports trouble in its result. A skipped workbook has nothing written either,
        // so it is treated like a problem, and its message wins when both are set.
        if (!r.problem.isEmpty() || r.skipped)
            throw core::KovraError(r.skipped ? QStringLiteral("the workbook was skipped") : r.problem);
    }
    // The chain read again on issue 1 (after rows were stored beside it).
    void reread()
    {
        // The warehouse and the kind stay open; only the list and what hangs below it are read
        // again. The locate after the refresh makes issue 1 current before its header and lines
        // open. After a change to the warehouse row itself use openIssueChain().
        goods.Qizlez2.close();
        goods.Qizlez1.close();
        goods.QList_iz.refresh();
        goods.QList_iz.locate(QStringLiteral("broj"), 1);
        goods.Qizlez1.open();
        goods.Qizlez2.open();
    }


    static inline const QString kTransferKind = QStringLiteral("prePP");
    // Written by onTransferKind and cleared by the destructor, both by walking this list, so a key
    // added here is covered in both places.
    static constexpr const char* kTransferClients[] = {"sales.transfer_summary_client", "sales.transfer_items_client"};
    QString dok = QStringLiteral("isk");   // the outgoing kind the desk keeps open
    QString workbook;                      // a transfer note written for the entry
    // The values of the harness's session, repeated for the SQL of the helper methods; kcg below
    // joins the same three with #. The constructor takes its rows from c.session instead, so a
    // difference between the two would split the data over two client-years.
    int knig = 7, client = 1, godina = 2024;
    QString kcg = QStringLiteral("7#1#2024");
    QString userId = QStringLiteral("ana");
    // Declared ahead of the modules, so it is in place before they are built and goes after them.
    QuietDialogs quiet;   // forming into the operator's empty issue says so
    // The modules are built in this order and each takes earlier ones as arguments: clients and
    // ledger need the shell, goods needs these, sales and offers need goods. Moving a line up
    // would hand over an object not yet built.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{db(), shell, clients, ledger};
    sales::Dm1Sales sales{db(), shell, clients, ledger, goods};
    sales::Dm1Offers offers{db(), shell, goods};
    // Handed to OrderForming and to Equalisations together with the modules; it starts out false.
    bool autoizlez = false;
};

// The default rights of an issue desk entry. The offer entries take f02 alone, the archive number
// f08, and moving an issue to another number f02 with f00.
const char* const kIssueDesk = "f02 r02 r10";

// An entry on the issue desk: `step` is the write, run after the session
// was announced.
WriteEntry onDesk(const char* name, QStringList tables, std::function<void(IssueDesk&)> prepare,
                  std::function<void(IssueDesk&, WriteCase&)> step, const char* rights = kIssueDesk)
{
    // The same string serves as the entry's rights and, through IssueDesk, as the operator's
    // rights in `users`. It is captured as a pointer, so it must be a literal or a constant that
    // outlives the entry.
    return {name, rights, true, false, std::move(tables),
            [rights, prepare = std::move(prepare), step = std::move(step)](WriteCase& c) -> std::function<void()> {
                auto d = std::make_shared<IssueDesk>(c, rights);
                // Entries that need no more than the open issue pass {}, and calling an empty
                // std::function would throw.
                if (prepare)
                    prepare(*d);
                c.kept.push_back(d);
                // The step gets the case as well as the desk, because some writes take the session
                // directly and not from the hub.
                return [d, &c, step] {
                    d->announce(c.session);
                    step(*d, c);
                };
            }};
}

// The result is used without a null check, so a misspelt field name shows up as a crash of the
// test.
data::Field* F(data::Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name)); }

// Invoice 2 of June to partner 15, one line of A1 at 100.00, as a run bills it.
void billJuneInvoice(IssueDesk& d)
{
    sales::Dm1Sales::BilledInvoice inv;
    // Number 2, since issue 1 is already stored on the desk.
    inv.broj = 2;
    inv.data = QDate(2024, 6, 10);
    inv.firma = 15;
    // One piece at 100. The text is the line's description, "for the month 6-24", to match the
    // invoice date.
    inv.lines.push_back({QStringLiteral("A1"), QStringLiteral("за месец 6-24"), core::Currency::fromUnits(1),
                         core::Currency::fromUnits(100), false});
    d.sales.billInvoice(inv, {});
}

TEST(WriteGuardTable, Sales)
{
    checkWriteEntries({
        onDesk("sales: the issue header saved (Qizapdate)", {QStringLiteral("dok1")}, {},
               [](IssueDesk& d, WriteCase&) {
                   // The change is left in edit state and Qizapdate, the entry under test, is what
                   // saves it.
                   d.goods.Qizlez1.edit();
                   F(d.goods.Qizlez1, "orderno")->setAsString(QStringLiteral("N-7"));
                   d.sales.Qizapdate();
               }),
        onDesk("sales: a new issue (openIssue)", {QStringLiteral("dok1")}, {},
               [](IssueDesk& d, WriteCase&) { d.sales.openIssue(QStringLiteral("2"), true); }),
        onDesk("sales: issue lines written (applyIssueLines)", {QStringLiteral("dok2")}, {},
               [](IssueDesk& d, WriteCase&) {
                   d.goods.Qizlez2.append();
                   F(d.goods.Qizlez2, "itemno")->setAsString(QStringLiteral("A1"));
                   F(d.goods.Qizlez2, "kol0")->setAsString(QStringLiteral("2"));
                   // The post completes the row in the dataset; applyIssueLines on the next line
                   // is the call that takes the lines to dok2.
                   d.goods.Qizlez2.post();
                   d.sales.applyIssueLines();
               }),
        onDesk("sales: a document's lines carried in (carryLines)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // Line and reread go together: the first stores the row, the second makes the
                   // open chain see it.
                   d.line(QStringLiteral("A1"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) {
                   // Source and target are the same issue, so its one line is pasted in a second
                   // time and no other document is needed.
                   d.sales.carryLines(d.sales.documentLines(d.key(1)), sales::Dm1Sales::Carry::Paste);
               }),
        // A generation's flags let the lines in without "Може промени";
        // the session's rights and the year lock still refuse them.
        onDesk("sales: raw materials issued to production (carryLines, a generation)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) { d.goods.izlezSwitches = {false, false}; },
               [](IssueDesk& d, WriteCase&) {
                   sales::Dm1Sales::CarriedLine l;
                   l.itemno = QStringLiteral("A1");
                   l.kol0 = core::Currency::fromUnits(2);
                   l.itemno2 = QStringLiteral("P");
                   // A named object on purpose: the generation's flags have to last until
                   // carryLines has returned, and a temporary would be gone at the end of its own
                   // line.
                   const goods::AutomaticDocuments generation(d.goods);
                   d.sales.carryLines({l}, sales::Dm1Sales::Carry::Production);
               }),
        onDesk("sales: lines without an item deleted (brisi_prazen_izlez)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // An empty number stores the line without an item, which is the sort of row the
                   // step clears out.
                   d.line(QString());
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.brisi_prazen_izlez(); }),
        onDesk("sales: leaving the lines writes the totals (leaveIssueLines)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   // Gives the header something to total: one line of 100, or 118 with tax.
                   d.line(QStringLiteral("A1"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.leaveIssueLines(); }),
        onDesk("sales: a whole issue deleted (deleteIssue)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.line(QStringLiteral("A1"));
                   // Deleting a whole document goes with this shell switch, so it is set before
                   // the step, as for the offer further down.
                   d.shell.setWholeDocument(true);
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.deleteIssue(); }),
        onDesk("sales: the next invoice number (nextInvoice)", {QStringLiteral("dok1")}, {},
               [](IssueDesk& d, WriteCase&) { d.sales.nextInvoice(); }),
        onDesk("sales: the last invoice joined (joinLastInvoice)", {QStringLiteral("dok1")},
               [](IssueDesk& d) { d.issue(2, QStringLiteral("nfakt=4")); },
               [](IssueDesk& d, WriteCase&) { d.sales.joinLastInvoice(); }),
        onDesk("sales: the next advance invoice (nextAdvanceInvoice)", {QStringLiteral("dok1")}, {},
               [](IssueDesk& d, WriteCase&) { d.sales.nextAdvanceInvoice(); }),
        onDesk("sales: the next receipt sheet (nextReceiptSheet)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   // Names P1 as the receiving warehouse, then reads the chain again so the open
                   // header knows it.
                   db().exec(data::Sql("update dok1 set mag2='P1' where dokbroj1=?", {d.key(1)}));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.nextReceiptSheet(); }),
        onDesk("sales: the typed invoice's description (checkInvoiceNumber)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   // Number 3 of 2024 is written as 00003-24: five digits, a dash and the last two
                   // of the year. Both forms are stored so that they agree with each other.
                   db().exec(data::Sql("update dok1 set nfakt=3, faktura='00003-24' where dokbroj1=?", {d.key(1)}));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.checkInvoiceNumber(); }),
        onDesk("sales: a voucher spread over the invoice's issues (nalog)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   db().exec(data::Sql("update dok1 set firma=15, nfakt=3, faktura='00003-24' where dokbroj1=?",
                                       {d.key(1)}));
                   // A second issue with the same partner and the same invoice, so the voucher has
                   // another document to spread to.
                   d.issue(2, QStringLiteral("firma=15, nfakt=3, faktura='00003-24'"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) {
                   d.sales.doz2 = true;   // the voucher box writes past the edit guard
                   d.goods.Qizlez1.edit();
                   // Setting the field is itself the write here. The edit is cancelled straight
                   // after and nothing is posted, so what reaches dok1 comes from the change of
                   // the field.
                   F(d.goods.Qizlez1, "nalog")->setAsString(QStringLiteral("10-0001"));
                   d.goods.Qizlez1.cancel();
               }),
        onDesk("sales: serial numbers of a line written (applyIssueSerials)", {QStringLiteral("sbroevi")},
               [](IssueDesk& d) {
                   d.line(QStringLiteral("A1"));
                   d.reread();
                   // Readies the stored line for serial numbers as part of the arrangement, so
                   // that the step starts with the append.
                   d.sales.issueLineReadyForSerials();
               },
               [](IssueDesk& d, WriteCase&) {
                   d.sales.QizlezSB.append();
                   F(d.sales.QizlezSB, "sbroj")->setAsString(QStringLiteral("SN1"));
                   d.sales.QizlezSB.post();
                   d.sales.applyIssueSerials();
               }),
        onDesk("sales: serial directions repaired (repairIssueSerials)", {QStringLiteral("sbroevi")},
               [](IssueDesk& d) {
                   const qint64 id = d.line(QStringLiteral("A1"));
                   // Both direction marks, sbv and sbi, are 0 although the line is an issue, which
                   // leaves the repair something to set.
                   db().exec(data::Sql("insert into sbroevi (iddok2, dokbroj1, sbroj, sbv, sbi) values (?,?,'SN1',0,0)",
                                       {id, d.key(1)}));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.repairIssueSerials({}); }),
        onDesk("sales: every line given its one storage position (setPositionsForAll)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.line(QStringLiteral("A1"));
                   // A line of minus 3 stands for a return and is the one that gets position R1.
                   // The other line of A1 has none, so the item has a single position to be found.
                   const qint64 returned = d.line(QStringLiteral("A1"), "-3");
                   db().exec(data::Sql("update dok2 set poz1='R1' where iddok2=?", {returned}));
                   // This changes the warehouse row itself, so the chain is opened again from the
                   // top; reread() would leave Qmag_iz as it was.
                   db().exec(data::Sql("update mag set poz=1 where mag=?", {M1}));
                   d.openIssueChain();
               },
               [](IssueDesk& d, WriteCase&) {
                   // Both lines of the item (the issue and the return) take its one position.
                   if (d.sales.setPositionsForAll() != 2)
                       throw core::KovraError(QStringLiteral("the lines did not take the position"));
               }),
        onDesk("sales: a shop's documents recalculated (recalculateShopDocuments)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   const qint64 id = d.line(QStringLiteral("A1"));
                   // Two pieces at 118 make 236. With 18 % tax inside, that is 200 net and 36 tax.
                   db().exec(data::Sql("update dok2 set kol0=2, kol_iz=2, iznos02=236, ddvp=18 where iddok2=?", {id}));
                   // A card payment the header's tros3 takes over.
                   db().exec(data::Sql("update dok1 set tros6=5 where dokbroj1=?", {d.key(1)}));
               },
               [](IssueDesk&, WriteCase& c) { sales::recalculateShopDocuments(db(), c.session, M1, QStringLiteral("isk")); }),
        onDesk("sales: warehouse prices of issues repaired (repriceDocuments)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // The document's own warehouse prices at the item's group price 1.
                   db().exec(data::Sql("update mag m join dok1 h on (m.knig=h.knig) and (m.client=h.client) and (m.mag=h.mag)"
                                       " set m.cgrupa='1' where h.dokbroj1=?",
                                       {d.key(1)}));
                   // A warehouse price of 0 makes this an unpriced line, the scope the step asks
                   // for.
                   db().exec(data::Sql("update dok2 set kol0=2, kol_iz=2, cena_m1=0 where iddok2=?",
                                       {d.line(QStringLiteral("A1"))}));
                   // Group price 1 goes from 110 to 50, so two pieces come to 100 at the price the
                   // repair is to find.
                   db().exec(data::Sql("update parts set cena1=50 where citemno=?",
                                       {d.shell.session().citemno(QStringLiteral("A1"))}));
               },
               [](IssueDesk& d, WriteCase& c) {
                   sales::repriceDocuments(db(), c.session, {d.key(1)}, sales::RepairScope::UnpricedLines);
               }),
        onDesk("sales: the movement into the receiving warehouse posted again (repostReceivingMovement)",
               {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // The line is stored first, since line() writes it as isk; the header is turned
                   // into an isMP to P1 afterwards. The document key stays the one built for isk,
                   // so key(1) still finds it.
                   const qint64 id = d.line(QStringLiteral("A1"));
                   db().exec("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
                             " ('isMP', 'Испратница МП', 2, 40, 1, 0, 1, 1, 0)",
                             {});
                   db().exec(data::Sql("update dok1 set dok='isMP', mag2=? where dokbroj1=?", {P1, d.key(1)}));
                   // Three pieces leave while kol_vl2 is 0, so the receiving side disagrees with
                   // the line. At a cena_m2 of 20 the movement is worth 60.
                   db().exec(data::Sql("update dok2 set kol0=3, kol_iz=3, kol_vl2=0, cena_m2=20 where iddok2=?", {id}));
               },
               [](IssueDesk& d, WriteCase& c) { sales::repostReceivingMovement(db(), c.session, {d.key(1)}); }),
        onDesk("sales: the lines posted again after the rate (repostIssueLines)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.line(QStringLiteral("A1"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) {
                   // A refused line comes back as false and has to be turned into an exception to
                   // count as a failed write.
                   if (!d.sales.repostIssueLines())
                       throw core::KovraError(QStringLiteral("a line refused"));
               }),
        onDesk("sales: the buyer's last outgoing prices into the lines (lastOutgoingPrices)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.line(QStringLiteral("A1"));
                   // Dated one day before issue 1, so it is the earlier sale. Neither header names
                   // a partner, which puts both under the same buyer.
                   d.issue(2, QStringLiteral("data='2024-06-09'"));
                   // Sold at 90, where the line of issue 1 has 118 in cena02, so taking over the
                   // last price changes the line.
                   db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                                       " kol_iz, cena02, cena2) values (?,?,?,?,?,'isk','A1',?,1,1,90,90)",
                                       {d.key(2), d.knig, d.client, d.godina, M1,
                                        QStringLiteral("%1#%2#A1").arg(d.knig).arg(d.client)}));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.lastOutgoingPrices(); }),
        onDesk("sales: the levelling receipt of a transfer into a shop (levelShopPrices)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   const data::Session& s = d.shell.session();
                   // The levelling document is a krcen in P1, and the desk's set-up allows no kind
                   // there.
                   db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,'krcen',?)",
                                       {s.knig, s.client, P1, goods::magdok(P1, QStringLiteral("krcen"))}));
                   db().exec(data::Sql("update dok1 set mag2=?, cg2='1' where dokbroj1=?", {P1, d.key(1)}));
                   // The line carries 120 for the shop while group price 1 of A1 is 110. The
                   // difference is 10 a piece, 20 for the two.
                   db().exec(data::Sql("update dok2 set kol0=2, cena_m2=120 where iddok2=?", {d.line(QStringLiteral("A1"))}));
               },
               [](IssueDesk& d, WriteCase& c) {
                   const sales::LevellingOutcome out =
                       sales::levelShopPrices(db(), c.session, d.shell.clock(), d.key(1));
                   // A message means that no levelling receipt was made, so it is thrown as the
                   // reason.
                   if (!out.message.isEmpty())
                       throw core::KovraError(out.message);
               }),
        onDesk("sales: the archive number (giveArchiveNumber)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   // Gives the kind its archive code. The next statement adds the partner and
                   // invoice number to issue 1; no reread is needed, since the step works from the
                   // document key.
                   db().exec("update dok set kod_doks='IF' where dok='isk'", {});
                   db().exec(data::Sql("update dok1 set firma=15, nfakt=3 where dokbroj1=?", {d.key(1)}));
               },
               [](IssueDesk& d, WriteCase& c) { sales::giveArchiveNumber(db(), c.session, d.key(1), true); }, "f08"),
        onDesk("sales: the offer's file links (Qprof_link)", {QStringLiteral("dok_link")},
               [](IssueDesk& d) {
                   d.openOffers();
                   // openOffers() does not open the links, so they are opened here, once the offer
                   // they belong to is current.
                   d.offers.Qprof_link.open();
               },
               [](IssueDesk& d, WriteCase&) {
                   d.offers.Qprof_link.append();
                   F(d.offers.Qprof_link, "link")->setAsString(QStringLiteral("/dok/ponuda.pdf"));
                   d.offers.Qprof_link.post();
               }, "f02"),
        onDesk("sales: the offer header saved (Qprofapdate)", {QStringLiteral("dok1")},
               [](IssueDesk& d) { d.openOffers(); },
               [](IssueDesk& d, WriteCase&) {
                   d.offers.Qprof1.edit();
                   F(d.offers.Qprof1, "orderno")->setAsString(QStringLiteral("N-7"));
                   d.offers.Qprofapdate();
               },
               "f02"),
        onDesk("sales: a new offer (openOffer)", {QStringLiteral("dok1")}, [](IssueDesk& d) { d.openOffers(); },
               [](IssueDesk& d, WriteCase&) { d.offers.openOffer(QStringLiteral("2"), true); }, "f02"),
        onDesk("sales: a whole offer deleted (deleteOffer)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.shell.setWholeDocument(true);
                   d.openOffers();
               },
               [](IssueDesk& d, WriteCase&) { d.offers.deleteOffer(); }, "f02"),
        onDesk("sales: offer lines written (applyOfferLines)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.openOffers();
                   d.offers.Qprof2.open();
               },
               [](IssueDesk& d, WriteCase&) {
                   d.offers.Qprof2.edit();
                   // A refused edit can end as an aborted operation without an exception. Going on
                   // would set a field on a row that is not being edited, so the step stops with
                   // nothing written.
                   if (d.offers.Qprof2.lastOperationAborted())
                       return;
                   F(d.offers.Qprof2, "opis")->setAsString(QStringLiteral("бело"));
                   d.offers.Qprof2.post();
                   d.offers.applyOfferLines();
               },
               "f02"),
        onDesk("sales: an order formed into an invoice (formInvoice)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // The kind is stored before openOffers(), which has to find it in the list of
                   // kinds to place the chain on it.
                   d.kind("prof", 6);
                   d.openOffers(QStringLiteral("prof"));
               },
               [](IssueDesk& d, WriteCase&) {
                   d.form([](sales::OrderForming& f) { return f.formInvoice(sales::OrderForming::Invoice::Dispatch); });
               }),
        onDesk("sales: an order formed into an issue (formIssue)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.kind("prof", 6);
                   d.openOffers(QStringLiteral("prof"));
               },
               [](IssueDesk& d, WriteCase&) { d.form([](sales::OrderForming& f) { return f.formIssue(); }); }),
        onDesk("sales: a supplier order formed into a receipt (formReceipt)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.kind("pord", 6);
                   // The kind of the document to be formed, a receipt with vid 1, besides the
                   // order kind opened below.
                   d.kind("prd", 1);
                   d.openOffers(QStringLiteral("pord"));
               },
               [](IssueDesk& d, WriteCase&) { d.form([](sales::OrderForming& f) { return f.formReceipt(); }); }),
        onDesk("sales: confirmed quantities transferred (formConfirmedTransfer)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.kind("pormp", 6);
                   d.kind("preMM", 2);
                   // A second warehouse for the transfer to go to; the order's header names it in
                   // mag2.
                   db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (?,?,'M2',?,'M',1)",
                                       {d.knig, d.client, goods::cmag(d.knig, d.client, QStringLiteral("M2"))}));
                   // One piece is confirmed out of the one ordered, so there is a quantity to
                   // transfer.
                   d.openOffers(QStringLiteral("pormp"), QStringLiteral("mag2='M2'"), QStringLiteral("conf_p1=1"));
               },
               [](IssueDesk& d, WriteCase&) {
                   d.form([](sales::OrderForming& f) { return f.formConfirmedTransfer(); });
               }),
        onDesk("stockreports: a warehouse's outgoing value correction (Equalisations, fini)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.kind("fini", 2);
                   // M1 took 2 A1 valued 100.00 and issued 1: 50.00 is left over its average.
                   d.kind("prd", 1);
                   // key() builds keys for isk alone, so the receipt's key is made directly.
                   const QString receipt = goods::dokbroj1(d.kcg, M1, QStringLiteral("prd"), 1);
                   db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data,"
                                       " user_id) values (?,?,?,?,?,?,'prd',1,?,'2024-06-01',?)",
                                       {d.knig, d.client, d.godina, d.kcg, M1, goods::cmag(d.knig, d.client, M1), receipt,
                                        d.userId}));
                   db().exec(data::Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0,"
                                       " kol_vl, dolguva_m1) values (?,?,?,?,?,'prd','A1',?,2,2,100)",
                                       {receipt, d.knig, d.client, d.godina, M1, QStringLiteral("7#1#A1")}));
                   // line() writes no warehouse value, so the receipt's whole 100 stays on the one
                   // piece left. At an average of 50 it should carry 50.
                   d.line(QStringLiteral("A1"));
               },
               [](IssueDesk& d, WriteCase&) {
                   // The report modules are local to the write and used by it alone. They are
                   // declared before eq, which holds on to reports while it works.
                   ledger::Dm1OpenItems openitems{db()};
                   goods::Dm1GoodsReports reports{db(), d.shell, openitems};
                   stockreports::Equalisations eq(db(), d.shell, d.goods, reports, d.sales, d.autoizlez);
                   const stockreports::Equalisations::Outcome made =
                       eq.correctToIncomingPrices(M1, QDate(2024, 12, 31), stockreports::Equalisations::Side::Outgoing);
                   // The outcome tells whether a document was made; if not, its message becomes
                   // the failure.
                   if (!made.made())
                       throw core::KovraError(made.message);
               }),
        onDesk("sales: the issue's reservations released (releaseOwn)", {QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   d.kind("rez", 6);
                   // kind() stores rez as 0, so the mark that makes this a reserving kind is set
                   // here.
                   db().exec("update dok set rez=1 where dok='rez'", {});
                   d.openOffers(QStringLiteral("rez"), {}, QStringLiteral("kol0=5"));
                   // openOffers() stored the reservation for partner 15, and the issue must be
                   // that partner's to count as its own. It issues 2 pieces against 5 reserved.
                   db().exec(data::Sql("update dok1 set firma=15 where dokbroj1=?", {d.key(1)}));
                   d.line(QStringLiteral("A1"), "2");
                   d.openIssueChain();
               },
               [](IssueDesk& d, WriteCase&) {
                   sales::Reservations reservations(db(), d.shell, d.goods, d.sales, d.offers);
                   // The reservations are read before the release. A released quantity of zero
                   // would mean that the step wrote nothing, so it counts as a failure.
                   reservations.refresh();
                   if (reservations.releaseOwn() == core::Currency())
                       throw core::KovraError(QStringLiteral("nothing released"));
               }),
        onDesk("sales: the invoice carried back (carryInvoiceBack)", {QStringLiteral("dok1")},
               [](IssueDesk& d) {
                   db().exec(data::Sql("update dok1 set firma=15, cfirma='1#15', nfakt=3, faktura='00003-24' where dokbroj1=?",
                                       {d.key(1)}));
                   // The same partner without an invoice number: this is the issue the invoice
                   // 00003-24 of issue 1 can be carried to.
                   d.issue(2, QStringLiteral("firma=15, cfirma='1#15'"));
               },
               [](IssueDesk& d, WriteCase&) { sales::carryInvoiceBack(db(), d.sales.issueWriteRule(), d.key(1), true); }),
        onDesk("sales: an invoice billed from another register (billInvoice)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")}, {},
               [](IssueDesk& d, WriteCase&) {
                   billJuneInvoice(d);
               }),
        // In a series the header's partner, number and totals wait for one
        // write inside the invoice's transaction.
        onDesk("sales: an invoice billed in a series (billInvoice under a BillingRun)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")}, {},
               [](IssueDesk& d, WriteCase&) {
                   // The run has to be in force while the invoice is billed, so it is a named
                   // object that lives to the end of the step.
                   sales::Dm1Sales::BillingRun run(d.sales);
                   billJuneInvoice(d);
               }),
        onDesk("sales: a sale of an outside point of sale invoiced (bookSaleInvoice)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")}, {},
               [](IssueDesk& d, WriteCase&) {
                   sales::OutsideSale sale;
                   sale.id = 9;
                   sale.itemno = QStringLiteral("A1");
                   sale.kol = core::Currency::fromUnits(1);
                   sale.cena = core::Currency::fromUnits(118);
                   // Both prices are 118, that is 100 with 18 % tax, so the sale carries no price
                   // difference.
                   sale.prava_cena = sale.cena;
                   d.sales.bookSaleInvoice(sale, 15, QDate(2024, 6, 10), QStringLiteral("Дизел; "));
               }),
        // The cash note kind is no installed one: without it in M1 the
        // booking finds no document kind and writes nothing.
        onDesk("sales: a fuel station's shift booked at its list prices (bookShift)",
               {QStringLiteral("dok1"), QStringLiteral("dok2"), QStringLiteral("parts")},
               [](IssueDesk& d) { d.kind("is2k", 2); },
               [](IssueDesk& d, WriteCase&) {
                   sales::ShiftSales shift;
                   shift.smena = 1;
                   // Five pieces with the two prices 90 and 88. At 88 they come to 440, which is
                   // the card amount set below, so the shift is paid in full by card.
                   shift.lines.push_back({QStringLiteral("A1"), core::Currency::fromUnits(90),
                                          core::Currency::fromUnits(88), core::Currency::fromUnits(5)});
                   shift.card = 440;
                   const sales::Dm1Sales::Booked b = d.sales.bookShift(shift, QDate(2024, 6, 10));
                   // Number 0 is how bookShift reports that no document was booked, and it raises
                   // no exception for it.
                   if (b.broj == 0)
                       throw core::KovraError(QStringLiteral("the shift was not booked"));
               }),
        onDesk("sales: a source document's lines taken over (takeOverSource)",
               {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // The issue serves as its own source, as in the carry entry above: its one line
                   // is taken over into the same document.
                   d.line(QStringLiteral("A1"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.takeOverSource(d.key(1), false); }),
        onDesk("sales: an issue moved to another number (renumberIssue)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               [](IssueDesk& d) {
                   // One stored line, so that the move to the free number 5 has to change dok2 as
                   // well as the header.
                   d.line(QStringLiteral("A1"));
                   d.reread();
               },
               [](IssueDesk& d, WriteCase&) { d.sales.renumberIssue(QStringLiteral("5")); }, "f02 f00"),
        onDesk("sales: the cost kinds' rows added (refreshCosts)", {QStringLiteral("dok_tros")},
               [](IssueDesk& d) {
                   // A cost kind for the tenant that the issue has no row for yet, so refreshCosts
                   // has one to add.
                   db().exec(data::Sql("insert into es_trosvid (knig, vid_tros, opis_tros, col) values (?, 'PR', 'Превоз', 16)",
                                       {d.knig}));
               },
               [](IssueDesk& d, WriteCase&) { d.sales.refreshCosts(); }),
        onDesk("sales: a transfer summary booked (importTransferSummary)",
               {QStringLiteral("dok1"), QStringLiteral("dok2"), QStringLiteral("imported_files")},
               [](IssueDesk& d) {
                   d.onTransferKind();
                   // The name is the same as the one in cell (2, 8) of the workbook, so the buyer
                   // in the note is a known partner.
                   db().exec(data::Sql("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                                       " (?, ?, ?, 15, ?, 'Купувач')",
                                       {d.knig, d.client, QStringLiteral("%1#%2").arg(d.knig).arg(d.client),
                                        QStringLiteral("%1#%2#15").arg(d.knig).arg(d.client)}));
                   office::Workbook wb;
                   office::Sheet& s = wb.sheet(1);
                   // Row 1 holds the column headings and row 2 the single invoice, F-1 of 10 June
                   // with 120 in the column headed PRODAZNA18.
                   s.cell(1, 1) = QStringLiteral("DOKRE");
                   s.cell(1, 23) = QStringLiteral("PRODAZNA18");
                   s.cell(2, 2) = QStringLiteral("x");
                   s.cell(2, 5) = QDate(2024, 6, 10);
                   s.cell(2, 7) = QStringLiteral("F-1");
                   s.cell(2, 8) = QStringLiteral("Купувач");
                   s.cell(2, 23) = 120.0;
                   d.keepTransferNote(wb, "prenos");
               },
               [](IssueDesk& d, WriteCase&) { IssueDesk::booked(d.sales.importTransferSummary(d.workbook)); }),
        onDesk("sales: a transfer's item list booked (importTransferItems)",
               {QStringLiteral("dok2"), QStringLiteral("parts"), QStringLiteral("imported_files")},
               [](IssueDesk& d) {
                   // Turns issue 1 into document 1 of prePP, kind and key together. This must
                   // precede onTransferKind(), which opens the chain on that document.
                   db().exec(data::Sql("update dok1 set dok=?, dokbroj1=? where dokbroj1=?",
                                       {IssueDesk::kTransferKind, goods::dokbroj1(d.kcg, M1, IssueDesk::kTransferKind, 1),
                                        d.key(1)}));
                   d.onTransferKind();
                   office::Workbook wb;
                   office::Sheet& s = wb.sheet(1);
                   s.cell(1, 1) = QStringLiteral("Sifra robe");
                   s.cell(1, 4) = QStringLiteral("ulaz");
                   // NEW is not among the stored items, A1 being the one there is, so the import
                   // has to add it; that is why parts is in the entry's table list. Its quantity
                   // of 5 stands under the heading "ulaz".
                   s.cell(2, 1) = QStringLiteral("NEW");
                   s.cell(2, 4) = 5.0;
                   s.cell(2, 9) = 10.0;
                   d.keepTransferNote(wb, "EXPORT_P");
               },
               [](IssueDesk& d, WriteCase&) { IssueDesk::booked(d.sales.importTransferItems(d.workbook)); }),
    });
}

} // namespace
} // namespace kovra::test
