// The books' write entry points in the write guard's table: the income and
// expense book (its rules and DM6's datasets and methods), the VAT invoice
// book, the archive register (its services and DM2's datasets), the
// year-end transfer with what it carries besides the ledger (the opening
// stock, the claims and obligations, the cash balances) and the bankruptcy
// transfer, and the document store with the archive marks.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session),
// operator "ana" whose row holds every right the entries name, so the
// windows' own pre-checks (on the operator's row) let each write reach its
// rule; the table then denies through the session the write runs under.
// Data-module writes run on a workstation whose session hub announces that
// session first, as an activation does. The document store's table is made
// in the test database, where the store's connection is opened.

#include "write_entries.h"

#include "books/archive.h"
#include "books/carryover.h"
#include "books/dm1_books.h"
#include "books/dm2_archive.h"
#include "books/dm6_books.h"
#include "books/docstore.h"
#include "books/esbook.h"
#include "books/f_arh.h"
#include "books/journal_import.h"
#include "books/workbook_import.h"
#include "books/openingstock.h"
#include "books/yeartransfer.h"
#include "data/schema.h"
#include "data/sql.h"
#include "ledger/journal/findok.h"
#include "ledger/openitems/dm1_openitems.h"
#include "office/workbook.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "stockreports/buyoff.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using core::Currency;
using data::Sql;

constexpr int Knig = 7;
// Composite keys join their parts with `#`: tenant, client, year. Several fixtures below spell
// 7#1#2024 out as text instead of using this constant, so a change of tenant, client or year has
// to be made in both, and in the session the table opens.
const QString Kcg = QStringLiteral("7#1#2024");
// The key of the opening voucher: the client-year, subgroup 00 and the number 00-0001, which
// itself repeats the subgroup. onTransfer writes the header and its line under it and names it as
// the voucher to lock.
const QString Opening = QStringLiteral("7#1#2024#00#00-0001");

void exec(const QString& sql, const QVariantList& values = {}) { db().exec(Sql(sql, values)); }
int lastId() { return int(db().lastInsertId()); }

void world();

// An empty voucher 10-0001 of the client-year for an import to write into.
void importVoucher(WriteCase& c)
{
    world();
    c.session.grupak = QStringLiteral("000");
    // Yields 7#1#2024#10#10-0001. Naming it in the case lets the table lock this very row from
    // another connection, and lets an entry hand it to an import that takes the voucher's key.
    c.voucher = Kcg + QStringLiteral("#10#10-0001");
    exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcg, kcgp, kcgpn, podgrupa_kn, nnalog, nalog,"
                        " data_kn, kn_kgr, kn_fgr) values (7,1,2024,?,?,?,'10','0001','10-0001','2024-03-01',"
                        "'7#000','7#0')"),
         {Kcg, Kcg + QStringLiteral("#10"), c.voucher});
}

// The path of file `name` in a folder the entry keeps.
QString keptFile(WriteCase& c, const QString& name)
{
    // QTemporaryDir deletes its folder when destroyed, so the case holds it until the write is
    // over. Only a path comes back: the caller creates the file.
    auto dir = std::make_shared<QTemporaryDir>();
    c.kept.push_back(dir);
    return dir->filePath(name);
}

// The tenant, its client and years, the operator, the workstation and the
// kinds of the income book: made once per entry (the table empties the
// tables before each entry, then arranges it once per denial).
void world()
{
    // The tenant's row stands for everything below: once it is there, a further call returns at
    // once instead of inserting the kinds and the rest a second time.
    if (db().scalar(Sql("select count(*) from knig where knig=?", {Knig})).toInt() > 0)
        return;
    // Both years are made because the transfers read 2023 and write into 2024. The workstation's
    // record is what Station and ClientsStation open, so world() has to run before either is
    // built.
    Scenario(db())
        .tenant(Knig)
        .client(1, QStringLiteral("Книговодство ДОО"), {{"grupaf", 0}})
        .year(2023, false)
        .year(2024)
        .chartGroup("000")
        .chart("000", {{"1000", QStringLiteral("Жиро сметка")},
                       {"1200", QStringLiteral("Купувачи")},
                       {"2200", QStringLiteral("Добавувачи")},
                       {"2300", QStringLiteral("ДДВ излезни")},
                       {"2301", QStringLiteral("ДДВ излезни КЈП")},
                       {"7000", QStringLiteral("Приходи")},
                       {"74034", QStringLiteral("Вода")}})
        .voucherSubgroup(0, "00", QStringLiteral("Почетна состојба"))
        .user(QStringLiteral("ana"), QStringLiteral("Ана"), {"f00", "f01", "f08", "f13"})
        .workstation(QStringLiteral("wsb"), {{"user_id", "ana"}, {"lng", 0}, {"grupak", "000"}, {"kcg", Kcg},
                                             {"kn_cli", "7#1"}, {"kn_fgr", "7#0"}, {"kn_kgr", "7#000"},
                                             {"vid_knig", "vfd"}});
    // TR is the expense kind (tros 1) with ddv1 set, PR the income kind (prih 1) without it. The
    // entries' lines refer to these two codes, so both have to be present before a line is saved.
    exec(QStringLiteral("insert into es_trosvid (knig, vid_tros, opis_tros, red, tros, prih, ddv1) values"
                        " (7,'TR','Кирија',10,1,0,1), (7,'PR','Промет',5,0,1,0)"));
}

// ---- the income and expense book

void months()
{
    exec(QStringLiteral("delete from es_mesec"));
    for (int m = 1; m <= 12; ++m)
        exec(QStringLiteral("insert into es_mesec (knig, client, godina, mesec) values (7,1,2024,?)"), {m});
}

// The book's lines and unit rows as `rows` leave them: each arrangement
// starts again from these.
void bookRows(const QStringList& rows = {})
{
    // Both tables are emptied even when no rows are given: an entry that passes none starts from
    // an empty book. The statements run in the order given, which lets a unit row precede its
    // lines.
    exec(QStringLiteral("delete from es_promet"));
    exec(QStringLiteral("delete from es_mesedin"));
    for (const QString& r : rows)
        exec(r);
}
// Returns the statement only; bookRows runs it. Month and unit are written into the text as they
// are, so a unit code must not contain a quote.
QString unitRow(int mesec, const char* edin)
{
    return QStringLiteral("insert into es_mesedin (knig, client, godina, mesec, edin) values (7,1,2024,%1,'%2')")
        .arg(mesec)
        .arg(QLatin1String(edin));
}
// The calls of arg fill the placeholders in rising order, so their sequence has to match the
// columns. The partner fills %6 twice: line(2, "P1", "TR", 118, 18, 5) gives a February expense of
// 118 with VAT 18, firma 5 and cfirma 7#0#5; a partner of 0 gives 7#0#0.
QString line(int mesec, const char* edin, const char* vid, int rashod1, int ddv = 0, int firma = 0, int prihod1 = 0)
{
    return QStringLiteral("insert into es_promet (knig, client, godina, mesec, edin, vid_tros, rashod1, ddv, firma,"
                          " cfirma, prihod1) values (7,1,2024,%1,'%2','%3',%4,%5,%6,concat('7#0#',%6),%7)")
        .arg(mesec)
        .arg(QLatin1String(edin), QLatin1String(vid))
        .arg(rashod1)
        .arg(ddv)
        .arg(firma)
        .arg(prihod1);
}
// With a single line in the book this is that line's id; on an empty book min() yields null, which
// reads as 0.
int firstLine() { return db().scalar(Sql("select min(ides_promet) from es_promet")).toInt(); }

// The session the write runs under, announced as an activation does.
void announce(shell::Dm1Shell& shell, const data::Session& s)
{
    // The returned list must be empty: a dataset dropped here could make a later step fail for a
    // reason other than the denial. The expectation is not fatal, so the write still goes on.
    const QStringList dropped = shell.activation.reopenDatasets(s);
    EXPECT_TRUE(dropped.isEmpty()) << dropped.join(u';').toStdString();
}

// A workstation on the operator's session record.
struct Station {
    // The constructor opens the record of workstation wsb, which world() inserts; a desk is
    // therefore kept only after world().
    shell::Dm1Shell shell;
    Station() { shell.openQcomp(QStringLiteral("wsb"), QString::number(Knig)); }
    // Called inside the write rather than on building, so that the hub gets the session after the
    // table has made it view-only or cleared its rights. The qualifier is needed since the member
    // hides the free function.
    void announce(const data::Session& s) { test::announce(shell, s); }
};

// DM6's books part (the income book and the VAT book) on a workstation.
struct BooksDesk : Station {
    books::Dm6Books books{db(), shell};
    // The income book opened on March, its unit rows and lines.
    void openMarch()
    {
        // An open book below means March 2024: entries put rows in month 3 to be changed and in
        // month 2 to be carried. openBook receives the period first, and only then are the three
        // lists opened.
        books.openBook(QDate(2024, 3, 15));
        books.Qes_mesedint.open();
        books.Qes_prih2.open();
        books.Qes_trosok.open();
    }
};

// A refused post leaves its row being edited: it is given up, so that
// nothing posts it again when the objects go.
void runGivingUp(const std::function<void()>& work, std::initializer_list<data::Dataset*> datasets)
{
    // Runs the work and, if it throws, cancels what is half edited before passing the exception
    // on. Swallowing it would hide the refusal's text and make a permitted run look as though
    // nothing was refused.
    try {
        work();
    } catch (...) {
        for (data::Dataset* ds : datasets)
            if (ds->isActive())
                ds->cancel();
        throw;
    }
}

// Builds the desk on the heap and leaves its ownership with the case, so the reference stays valid
// until the run ends and the returned write may capture it. The shared_ptr<void> still destroys
// the object as its own type.
template <class Desk>
Desk& keep(WriteCase& c)
{
    auto desk = std::make_shared<Desk>();
    c.kept.push_back(desk);
    return *desk;
}

// An entry on DM6's income book: the book's rows as `rows` leave them, the
// write made on the announced session after `work` opens what it needs.
std::function<void()> onIncomeBook(WriteCase& c, const QStringList& rows,
                                   std::function<void(books::Dm6Books&)> work)
{
    world();
    months();
    bookRows(rows);
    BooksDesk& d = keep<BooksDesk>(c);
    // The case and the desk are captured by reference because run() keeps both beyond the write;
    // `work` is copied, as the parameter is gone by then.
    return [&c, &d, work] {
        d.announce(c.session);
        d.openMarch();
        books::Dm6Books& b = d.books;
        runGivingUp([&] { work(b); }, {&b.Qes_trosvid, &b.Qes_mesedint, &b.Qes_prih2, &b.Qes_trosok});
    };
}

// ---- the VAT invoice book

void kvifRows(int rows)
{
    // Rows are numbered from 1 with invoices F-1, F-2 and so on, all of March and partner 5 for
    // 100; zero rows leave an empty book, which the adding, filling and importing entries start
    // from.
    exec(QStringLiteral("delete from kvif_dok"));
    for (int no = 1; no <= rows; ++no)
        exec(QStringLiteral("insert into kvif_dok (knig, client, godina, vid_knig, no, mes, data, firma, cfirma,"
                            " faktura, iznos) values (7,1,2024,'vfd',?,3,'2024-03-01',5,'7#0#5',?,100)"),
             {no, QStringLiteral("F-%1").arg(no)});
}

// An entry on the VAT book: `rows` rows of kind vfd, the book opened on the
// announced session with every permission box ticked and the whole-document
// permission on, then `work`.
std::function<void()> onVatBook(WriteCase& c, int rows, std::function<void(books::Dm6Kvif&)> work)
{
    world();
    kvifRows(rows);
    BooksDesk& d = keep<BooksDesk>(c);
    // A permission of the workstation, not of the session. Granted here, together with the boxes
    // below, it lets a refusal come from the session or a lock instead of from the window.
    d.shell.setWholeDocument(true);
    return [&c, &d, work] {
        d.announce(c.session);
        d.books.kvif.boxes = {true, true, true};
        d.books.kvif.openBook();
        runGivingUp([&] { work(d.books.kvif); }, {&d.books.kvif.Qkvif_dok, &d.books.Qes_trosvid});
    };
}

// ---- the archive register

// The client register declares its fields on the session record before
// the record opens.
struct ClientsStation {
    // The members are built before the constructor's body runs, so the client register exists when
    // openQcomp opens the record. Deriving from Station would reverse that, as a base's
    // constructor finishes before the members are built.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ClientsStation() { shell.openQcomp(QStringLiteral("wsb"), QString::number(Knig)); }
    void announce(const data::Session& s) { test::announce(shell, s); }
};

// The payroll module is here because the archive module takes it. Members are built in the order
// written, so payroll has to stay above archive.
struct ArchiveDesk : ClientsStation {
    payroll::Dm2Payroll payroll{db(), shell, clients};
    books::Dm2Archive archive{db(), shell, payroll};
};

// Makes an entry dated 1 March 2024 and returns its id for the writes that need one. Callers that
// leave out `folderdok` get an entry with no file path yet.
int archiveEntry(const QString& kind, int number, const QString& folderdok = {})
{
    exec(QStringLiteral("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj, opis, folderdok, data,"
                        " datapriem) values (7,1,2024,?,?,'Договор',?,'2024-03-01','2024-03-01')"),
         {kind, number, folderdok});
    return lastId();
}

// An entry on DM2's register: one entry of kind 0203, the year 2024 open
// with "Може промени" ticked on the announced session, then `work`.
std::function<void()> onRegister(WriteCase& c, std::function<void(books::Dm2Archive&)> work)
{
    world();
    // Emptied so that entry 17 is the only one: the entries that edit or delete in Qarh_lista act
    // on its current row without locating it.
    exec(QStringLiteral("delete from arhiva"));
    archiveEntry(QStringLiteral("0203"), 17);
    ArchiveDesk& d = keep<ArchiveDesk>(c);
    return [&c, &d, work] {
        d.announce(c.session);
        d.archive.openYear(2024);
        // The window's tick for changes. It is on in the denied runs too, so that it cannot be
        // what stops the write there.
        d.archive.mozePromeni = true;
        runGivingUp([&] { work(d.archive); }, {&d.archive.Qarh_lista, &d.archive.Qarh_nov});
    };
}

// ---- the year-end transfer

struct TransferDesk {
    // `books` takes `openitems`, so the order of the two matters. There is no shell and no hub
    // here: YearTransfer and its companions get the session directly.
    ledger::Dm1OpenItems openitems{db()};
    books::Dm1Books books{db(), openitems};
};

// Balances of 2023 on accounts 1000 and 2200; the opening voucher as
// `header` leaves it (none, or its header with zk as given and one line).
std::function<void()> onTransfer(WriteCase& c, std::optional<int> header,
                                 std::function<void(books::YearTransfer&)> work)
{
    world();
    c.session.grupak = QStringLiteral("000");
    exec(QStringLiteral("delete from gkniga"));
    exec(QStringLiteral("delete from gkniga2"));
    for (const auto& [konto, d, p] : {std::tuple{"1000", 500, 0}, std::tuple{"2200", 0, 500}})
        exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, podgrupa_kn, nalog, kcgpn, konto, ckonto,"
                            " data, opis, dolguva, pobaruva) values (7,1,2023,'7#1#2023','10','10-0001',"
                            "'7#1#2023#10#10-0001',?,concat('7#000#',?),'2023-05-01','Промет',?,?)"),
             {QString::fromLatin1(konto), QString::fromLatin1(konto), d, p});
    // nullopt leaves no opening voucher, 0 makes an open one and 1 a locked one. The voucher gets
    // a line for account 1000 only, so the credit of 500 on 2200 is still absent and a completing
    // transfer has something to add.
    if (header) {
        exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcg, kcgp, kcgpn, podgrupa_kn, nnalog, nalog,"
                            " data_kn, zk) values (7,1,2024,?,?,?,'00','0001','00-0001','2024-01-01',?)"),
             {Kcg, Kcg + QStringLiteral("#00"), Opening, *header});
        exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, podgrupa_kn, nalog, kcgpn, konto, data,"
                            " opis, dolguva) values (7,1,2024,?,'00','00-0001',?,'1000','2024-01-01','Прен. салдо 2023',"
                            "500)"),
             {Kcg, Opening});
        c.voucher = Opening;
    }
    TransferDesk& d = keep<TransferDesk>(c);
    return [&c, &d, work] {
        // Built at the time of the write, from the session as the table has left it.
        books::YearTransfer t(d.books, c.session);
        work(t);
    };
}

// ---- what the year-end transfer carries besides the ledger

// The goods kinds, warehouse M1 of client 1 taking stocktakes, item A, and
// client 2 of the tenant, active in 2024, the bankruptcy transfer's source.
void goodsWorld(WriteCase& c)
{
    world();
    c.session.grupak = QStringLiteral("000");
    // The item group of client 2 and of item A. In 7#1#A the middle number is this group, while in
    // the warehouse key 7#1#M1 it is the client.
    c.session.grupap = 1;
    if (db().scalar(Sql("select count(*) from dok where dok='popis'")).toInt() == 0)
        Scenario(db()).goodsKinds();
    exec(QStringLiteral("insert ignore into ddvtarifi (ddvt, ddvp) values (1, 18)"));
    exec(QStringLiteral("insert into mag (knig, client, mag, cmag, vid, f_brzo, activ) values (7,1,'M1','7#1#M1','M',1,1)"));
    exec(QStringLiteral("insert into mag_dok (knig, client, mag, dok, magdok) values (7,1,'M1','popis','M1#popis')"));
    exec(QStringLiteral("insert into parts (knig, grupap, itemno, citemno, opis_item, ddvt) values"
                        " (7,1,'A','7#1#A','Материјал',1)"));
    exec(QStringLiteral("insert into clients (knig, client, cl_ime, grupaf, grupap) values (7,2,'Стечаен ДОО',0,1)"));
    // Client 2 gets its own unlocked year. The table locks client 1's year only, the one written
    // into, so the source stays open in each run.
    exec(QStringLiteral("insert into aktivni (knig, godina, client, zk) values (7,2024,2,0)"));
}

// A receipt of 5 pieces of A for 50.00 into M1 of client-year `kcg`.
void stockReceipt(const QString& kcg, const QDate& data)
{
    // For 7#2#2024 the key becomes 7#2#2024#M1#prd#1, client 2 and year 2024 being cut out of
    // `kcg`. The tenant is fixed at 7 and the number at 1, so one client-year can take one
    // receipt.
    const QString key = kcg + QStringLiteral("#M1#prd#1");
    const int client = kcg.section(u'#', 1, 1).toInt(), godina = kcg.section(u'#', 2, 2).toInt();
    exec(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data) values"
                        " (7,?,?,?,'M1','prd',1,?,?)"),
         {client, godina, kcg, key, data});
    exec(QStringLiteral("insert into dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, kol0, kol_vl,"
                        " dolguva_m1) values (7,?,?,'M1','prd',?,'A','7#1#A',5,5,50)"),
         {client, godina, key});
}

struct CarryDesk : TransferDesk {
    ledger::Dm1Findok findok;
    CarryDesk() { findok.setUpFindok(db()); }
    // The financial documents written on the session as it is now.
    ledger::Dm1Findok& findokOf(const data::Session& s)
    {
        // The scope is taken anew on each call. Taken while arranging, it would still carry the
        // rights the table has cleared since.
        findok.scope = ledger::PostingScope::fromSession(s);
        return findok;
    }
};

// The opening stock of M1 from last year's receipt; `written` carries it
// first (on the arranging session, which holds the right).
std::function<void()> onOpeningStock(WriteCase& c, bool written, std::function<void(books::OpeningStock&)> work)
{
    goodsWorld(c);
    stockReceipt(QStringLiteral("7#1#2023"), QDate(2023, 3, 1));
    TransferDesk& d = keep<TransferDesk>(c);
    // Writes the opening stock while the session is still allowed, so that removing has something
    // to remove. If this does not report Written, the entry fails here rather than as an
    // unexplained unchanged table.
    if (written) {
        EXPECT_EQ(books::OpeningStock(d.books, c.session).carry(QStringLiteral("M1"), {}).outcome,
                  books::StockOutcome::Written);
    }
    return [&c, &d, work] {
        books::OpeningStock st(d.books, c.session);
        work(st);
    };
}

// Partner 5's claim of 500.00 from last year's financial documents and a
// cash balance of 1,000.00 in the denar book; `carried` writes the claims
// into 1 January first.
std::function<void()> onCarryOver(WriteCase& c, bool carried,
                                  std::function<void(books::CarryOver&, CarryDesk&, const data::Session&)> work)
{
    goodsWorld(c);
    // Partner keys go by the partner group: 7#0#5 is tenant 7, group 0, partner 5, with group 0
    // being the one client 1 was given in world().
    exec(QStringLiteral("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                        " (7,0,'7#0',5,'7#0#5','Алфа ДОО')"));
    exec(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma, cfirma,"
                        " dolguva_f) values (7,1,2023,'7#1#2023','FF','fin',0,'','2023-05-05',5,'7#0#5',500)"));
    exec(QStringLiteral("insert into bl_dnevnik (knig, client, godina, dev, mes, den, data, opis, vlez, izlez, firma,"
                        " cfirma, vid_tros) values (7,1,2023,'DEN',3,0,'2023-03-03','уплата',1000,0,0,'##','')"));
    CarryDesk& d = keep<CarryDesk>(c);
    if (carried) {
        EXPECT_EQ(books::CarryOver(d.books, c.session).carryClaims(d.findokOf(c.session)), 1);
    }
    return [&c, &d, work] {
        books::CarryOver co(d.books, c.session);
        work(co, d, c.session);
    };
}

// ---- the document store

// The store's table, in the test database the store's connection opens.
void storeTable()
{
    QFile f(QDir(data::SchemaRunner::defaultDir()).filePath(QStringLiteral("docstore/01_dokumenti.sql")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    db().exec(f.readAll());
    // The table is dropped only at the end of the test, so rows of an earlier run are cleared
    // here.
    exec(QStringLiteral("delete from dokumenti"));
}

// The link of partner 5's record. `vrska` has to equal the key storedFile writes, or the form
// would list no file for it.
books::DocLink partnerLink()
{
    books::DocLink l;
    l.poteklo = QStringLiteral("FIR");
    l.poteklo2 = QStringLiteral("FIR");
    l.vrska = QStringLiteral("7#0#5");
    l.firma = 5;
    l.opis1 = QStringLiteral("Алфа ДОО");
    return l;
}

// An attached file carries the partner's key and obraboten 1; one still waiting has an empty key
// and 0. Server 0, tenant 7 and client 1 match the scope onStore opens.
int storedFile(bool attached)
{
    exec(QStringLiteral("insert into dokumenti (server, knig, client, poteklo, poteklo2, vrska, obraboten, imefajl,"
                        " celdokument) values (0,7,1,'FIR','FIR',?,?,'dogovor.pdf','%PDF')"),
         {attached ? QStringLiteral("7#0#5") : QString(), attached ? 1 : 0});
    return lastId();
}

std::function<void()> onStore(WriteCase& c, bool attached, std::function<void(books::DocStore&, int id)> work)
{
    world();
    storeTable();
    const int id = storedFile(attached);
    return [&c, id, work] {
        books::DocStore store(db(), books::StoreScope{0, Knig, 1}, c.session);
        work(store, id);
    };
}

// The store's form on the record of partner 5, its lists open.
struct StoreDesk : Station {
    books::Tf_arh form{shell};
    StoreDesk()
    {
        shell.setWholeDocument(true);
        // The link is set before reload() opens the lists, because it says whose files they hold.
        // The parameters are those of the test database, where storeTable has made the table.
        form.link = partnerLink();
        form.storeParams = [] { return dbParams(); };
    }
};

std::function<void()> onStoreForm(WriteCase& c, std::function<void(data::Query&)> work)
{
    world();
    storeTable();
    storedFile(true);
    StoreDesk& d = keep<StoreDesk>(c);
    return [&c, &d, work] {
        d.announce(c.session);
        // Reload follows the announcement, so the list is opened under the session the write is
        // judged by; it holds the one attached file, which the entries edit or delete.
        d.form.reload();
        runGivingUp([&] { work(d.form.Qpovrzani); }, {&d.form.Qpovrzani});
    };
}

TEST(WriteGuardTable, Books)
{
    // Saving a line may also touch its unit row, so both tables are watched. A denied run must
    // leave both as they were; the permitted one has to change at least one of them.
    const QStringList lines{"es_promet", "es_mesedin"};
    checkWriteEntries({
        // ---- the income and expense book's rules
        {"IncomeBook::ensureMonths", "f00", true, false, {"es_mesec"},
         [](WriteCase& c) -> std::function<void()> {
             // months() is not called: es_mesec has to start without the rows this write is to
             // add.
             world();
             return [&c] { books::IncomeBook(db(), c.session).ensureMonths(); };
         }},
        {"IncomeBook::saveLine", "f00", true, false, lines,
         [](WriteCase& c) -> std::function<void()> {
             world();
             bookRows({unitRow(3, "P1")});
             return [&c] {
                 books::BookLine l;
                 l.mesec = 3;
                 l.edin = QStringLiteral("P1");
                 l.vid_tros = QStringLiteral("TR");
                 l.rashod1 = Currency::fromUnits(118);
                 books::IncomeBook(db(), c.session).saveLine(l);
             };
         }},
        {"IncomeBook::deleteLine", "f00", true, false, lines,
         [](WriteCase& c) -> std::function<void()> {
             world();
             bookRows({unitRow(3, "P1"), line(3, "P1", "TR", 118, 18)});
             // The id is read in the capture, while arranging, so that the write contains only the
             // deletion.
             return [&c, id = firstLine()] { books::IncomeBook(db(), c.session).deleteLine(id); };
         }},
        {"IncomeBook::recomputeVat", "f00", true, false, lines,
         [](WriteCase& c) -> std::function<void()> {
             world();
             // VAT is stored as 0 on a kind with ddv1 set, which leaves the recomputation a value
             // to change. A line already holding its VAT could come out as it was and fail the
             // permitted run.
             bookRows({unitRow(3, "P1"), line(3, "P1", "TR", 118)});
             return [&c] { books::IncomeBook(db(), c.session).recomputeVat(3, QStringLiteral("P1")); };
         }},
        {"IncomeBook::saveUnitMonth", "f00", true, false, {"es_mesedin"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             bookRows();
             return [&c] { books::IncomeBook(db(), c.session).saveUnitMonth(0, 3, QStringLiteral("P2")); };
         }},
        {"IncomeBook::carryIncome", "f00", true, false, {"es_promet"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             bookRows();
             return [&c] { books::IncomeBook(db(), c.session).carryIncome(3, {{QStringLiteral("P1"), QStringLiteral("PR"), 0}}); };
         }},
        {"IncomeBook::carryExpenses", "f00", true, false, lines,
         [](WriteCase& c) -> std::function<void()> {
             world();
             bookRows();
             return [&c] {
                 books::IncomeBook(db(), c.session).carryExpenses(3, {{QStringLiteral("P1"), QStringLiteral("TR"), 5}});
             };
         }},

        // ---- DM6's income book
        {"Dm6Books: a kind saved (Qes_trosvid)", "f00", false, false, {"es_trosvid"},
         [](WriteCase& c) {
             // The kinds have neither client nor year in their rows, so the entry is not work of
             // the year and gets no year-lock run.
             return onIncomeBook(c, {}, [](books::Dm6Books& b) {
                 b.Qes_trosvid.append();
                 b.Qes_trosvid.fieldByName(QStringLiteral("vid_tros"))->setAsString(QStringLiteral("EL"));
                 b.Qes_trosvid.fieldByName(QStringLiteral("opis_tros"))->setAsString(QStringLiteral("Струја"));
                 b.Qes_trosvid.post();
             });
         }},
        {"Dm6Books: a unit row saved (Qes_mesedint)", "f00", true, false, {"es_mesedin"},
         [](WriteCase& c) {
             return onIncomeBook(c, {}, [](books::Dm6Books& b) {
                 b.Qes_mesedint.append();
                 b.Qes_mesedint.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("P2"));
                 b.Qes_mesedint.post();
             });
         }},
        {"Dm6Books: an income line saved (Qes_prih2)", "f00", true, false, {"es_promet"},
         [](WriteCase& c) {
             return onIncomeBook(c, {}, [](books::Dm6Books& b) {
                 b.Qes_prih2.append();
                 b.Qes_prih2.fieldByName(QStringLiteral("edin"))->setAsString(QStringLiteral("P1"));
                 b.Qes_prih2.fieldByName(QStringLiteral("prihod1"))->setAsCurrency(Currency::fromUnits(300));
                 b.Qes_prih2.post();
             });
         }},
        {"Dm6Books: an expense line saved (Qes_trosok)", "f00", true, false, lines,
         [](WriteCase& c) {
             // P1's row for March comes first and is the only one, since the line to be added sets
             // no unit itself.
             return onIncomeBook(c, {unitRow(3, "P1")}, [](books::Dm6Books& b) {
                 b.Qes_trosok.append();
                 b.Qes_trosok.fieldByName(QStringLiteral("vid_tros"))->setAsString(QStringLiteral("TR"));
                 b.Qes_trosok.fieldByName(QStringLiteral("rashod1"))->setAsCurrency(Currency::fromUnits(118));
                 b.Qes_trosok.post();
             });
         }},
        {"Dm6Books: an expense line deleted (Qes_trosok)", "f00", true, false, lines,
         [](WriteCase& c) {
             return onIncomeBook(c, {unitRow(3, "P1"), line(3, "P1", "TR", 118, 18)},
                                 [](books::Dm6Books& b) { b.Qes_trosok.remove(); });
         }},
        {"Dm6Books::carryIncome", "f00", true, false, {"es_promet"},
         [](WriteCase& c) {
             // February holds an income of 300, the last argument; the zeros before it are
             // expense, VAT and partner. The open book is March, so the previous month has
             // something to carry while March has none.
             return onIncomeBook(c, {line(2, "P1", "PR", 0, 0, 0, 300)}, [](books::Dm6Books& b) { b.carryIncome(); });
         }},
        {"Dm6Books::carryExpenses", "f00", true, false, lines,
         [](WriteCase& c) {
             return onIncomeBook(c, {unitRow(2, "P1"), line(2, "P1", "TR", 118, 18, 5)},
                                 [](books::Dm6Books& b) { b.carryExpenses(); });
         }},
        {"Dm6Books::copyPrevious", "f00", true, false, lines,
         [](WriteCase& c) {
             // February has 500 and March the same unit and kind with 0, so the copied amount
             // shows as a change from 0 to 500.
             return onIncomeBook(c, {unitRow(2, "P1"), line(2, "P1", "TR", 500), unitRow(3, "P1"), line(3, "P1", "TR", 0)},
                                 [](books::Dm6Books& b) { b.copyPrevious(); });
         }},
        {"Dm6Books::recomputeVat", "f00", true, false, lines,
         [](WriteCase& c) {
             return onIncomeBook(c, {unitRow(3, "P1"), line(3, "P1", "TR", 118)},
                                 [](books::Dm6Books& b) { b.recomputeVat(); });
         }},
        {"Dm6Books::putIncome", "f00", true, false, {"es_promet"},
         [](WriteCase& c) {
             return onIncomeBook(c, {line(3, "P1", "PR", 0)},
                                 [](books::Dm6Books& b) { b.putIncome(400, 0, 100, 0); });
         }},

        // ---- the VAT invoice book
        {"Dm6Kvif: a row added (Qkvif_dok)", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) {
             return onVatBook(c, 0, [](books::Dm6Kvif& k) {
                 k.Qkvif_dok.append();
                 k.Qkvif_dok.fieldByName(QStringLiteral("data"))->setAsDate(QDate(2024, 3, 5));
                 k.Qkvif_dok.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
                 k.Qkvif_dok.fieldByName(QStringLiteral("faktura"))->setAsString(QStringLiteral("VF-1"));
                 k.Qkvif_dok.fieldByName(QStringLiteral("iznos"))->setAsCurrency(Currency::fromUnits(118));
                 k.Qkvif_dok.post();
             });
         }},
        {"Dm6Kvif: a row changed (Qkvif_dok)", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) {
             return onVatBook(c, 1, [](books::Dm6Kvif& k) {
                 k.Qkvif_dok.edit();
                 // The row starts at 100; a different amount is needed, as storing 100 again would
                 // leave the checksum as it was.
                 k.Qkvif_dok.fieldByName(QStringLiteral("iznos"))->setAsCurrency(Currency::fromUnits(200));
                 k.Qkvif_dok.post();
             });
         }},
        {"Dm6Kvif: a row deleted (Qkvif_dok)", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) { return onVatBook(c, 1, [](books::Dm6Kvif& k) { k.Qkvif_dok.remove(); }); }},
        {"Dm6Kvif::setPartner", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) { return onVatBook(c, 1, [](books::Dm6Kvif& k) { k.setPartner(7); }); }},
        {"Dm6Kvif::deleteAll", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) { return onVatBook(c, 2, [](books::Dm6Kvif& k) { k.deleteAll(); }); }},
        {"Dm6Kvif::fillFromLedger", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) {
             exec(QStringLiteral("delete from gkniga"));
             // A supplier's invoice of 118: a credit on 2200 for partner 5 dated 5 March, inside
             // the range from 1 January to 31 December that the fill is given.
             exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, nalog, konto, firma, cfirma, data, opis,"
                                 " vvrska, pobaruva, dokbroj1) values (7,1,2024,?,'10-0001','2200',5,'7#0#5',"
                                 "'2024-03-05','Фактура','VF-9',118,'')"),
                  {Kcg});
             return onVatBook(c, 0, [](books::Dm6Kvif& k) { k.fillFromLedger(QDate(2024, 1, 1), QDate(2024, 12, 31)); });
         }},
        {"Dm6Kvif::fillFromGoods", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) {
             books::KvifGoodsSource source;
             // This reader ignores the flag and the dates and answers whichever kind is asked for
             // with one group. Its total of 590 includes VAT of 90, so 500 is net.
             source.read = [](bool, const QString& dok, const QDate&, const QDate&) {
                 books::KvifGoodsGroup g;
                 g.dok = dok;
                 g.firma = 5;
                 g.faktura = QStringLiteral("VF-2");
                 g.data = QDate(2024, 3, 6);
                 g.valuta2 = QDate(2024, 4, 6);
                 g.pobaruva_f = Currency::fromUnits(590);
                 g.ddv1 = Currency::fromUnits(90);
                 g.magacin = QStringLiteral("M1");
                 g.lines = {QStringLiteral("Материјал 10 кг")};
                 return std::vector<books::KvifGoodsGroup>{g};
             };
             return onVatBook(c, 0, [source](books::Dm6Kvif& k) {
                 k.fillFromGoods(source, QDate(2024, 1, 1), QDate(2024, 12, 31));
             });
         }},
        {"Dm6Kvif::importIncoming", "f13", true, false, {"kvif_dok"},
         [](WriteCase& c) {
             auto dir = std::make_shared<QTemporaryDir>();
             c.kept.push_back(dir);
             office::Workbook wb;
             office::Sheet& s = wb.sheet(1);
             // Row 1 holds the heading, row 2 the invoice for partner 5 with the amounts 118 and
             // 18. The values sit in fixed columns, so a shift in the layout the import reads has
             // to be followed here.
             s.setValue(1, 3, QStringLiteral("Година"));
             s.setValue(2, 3, 2024);
             s.setValue(2, 5, QStringLiteral("05.03.2024"));
             s.setValue(2, 6, QStringLiteral("VF-3"));
             s.setValue(2, 8, 5);
             s.setValue(2, 9, QStringLiteral("Кирија"));
             s.setValue(2, 10, 118);
             s.setValue(2, 12, 18);
             s.setValue(2, 14, 0);
             const QString path = dir->filePath(QStringLiteral("Incoming Invoices.xlsx"));
             wb.saveAs(path);
             return onVatBook(c, 0, [path](books::Dm6Kvif& k) {
                 QString error;
                 k.importIncoming(path, &error);
                 // Checked whenever the import returns, in the denied runs as well: a refusal has
                 // to come as an exception or without error text, and a workbook the import
                 // complains about shows up here.
                 EXPECT_TRUE(error.isEmpty()) << error.toStdString();
             });
         }},

        // ---- the archive register's services
        {"books::addArchiveEntry", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             return [&c] { books::addArchiveEntry(db(), c.session, 2024, QStringLiteral("0203"), QDate(2024, 3, 14)); };
         }},
        {"stockreports: a farmer's processing entry", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             return [&c] { stockreports::processingEntry(db(), c.session, 2024, 5, QDate(2024, 3, 14)); };
         }},
        {"books::registerDocument", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             return [&c] {
                 books::DocumentEntry e;
                 e.year = 2024;
                 e.kind = QStringLiteral("IF");
                 e.number = 4;
                 e.data = QDate(2024, 3, 10);
                 e.opis = QStringLiteral("Фактура 4");
                 e.firma = 5;
                 books::registerDocument(db(), c.session, e);
             };
         }},
        {"books::archiveIncoming", "f08", true, false, {"arhiva", "dok1"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             if (db().scalar(Sql("select count(*) from dok where dok='prd'")).toInt() == 0)
                 Scenario(db()).goodsKinds();
             // The key passed to the write, 7#1#2024#M1#prd#1, has to equal this dokbroj1. Since
             // dok1 is watched together with arhiva, a refused run must leave the document
             // untouched as well as the register.
             exec(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, firma)"
                                 " values (7, 1, 2024, ?, 'M1', 'prd', 1, '7#1#2024#M1#prd#1', '2024-03-10', 5)"),
                  {Kcg});
             return [&c] { books::archiveIncoming(db(), c.session, QStringLiteral("7#1#2024#M1#prd#1")); };
         }},
        {"books::ensureArchiveRoot", "f08", false, false, {"clients"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             // With no folder set, there is a root to be filled in. The folder belongs to the
             // client's row, not to a year, so the year's lock plays no part.
             exec(QStringLiteral("update clients set folderkadro='' where knig=7"));
             return [&c] { books::ensureArchiveRoot(db(), c.session); };
         }},
        {"books::moveScanIntoArchive", "f08", true, false, {"arhiva"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             auto dir = std::make_shared<QTemporaryDir>();
             c.kept.push_back(dir);
             // The root lies inside the kept folder, so a scan moved into the archive disappears
             // with it at the end of the run.
             exec(QStringLiteral("update clients set folderkadro=? where knig=7"), {dir->filePath(QStringLiteral("root"))});
             exec(QStringLiteral("delete from arhiva"));
             const int id = archiveEntry(QStringLiteral("0203"), 17);
             const QString scan = dir->filePath(QStringLiteral("scan.pdf"));
             QFile f(scan);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("%PDF");
             f.close();
             return [&c, id, scan] { books::moveScanIntoArchive(db(), c.session, id, scan); };
         }},
        {"books::migrateArchiveRoot", "f00 f08", true, false, {"arhiva"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             exec(QStringLiteral("delete from arhiva"));
             // The path begins with the old root given to the write. The doubled backslashes are
             // C++ escapes: the stored text has single ones, and it goes in as a value rather than
             // as part of the SQL.
             archiveEntry(QStringLiteral("0203"), 17, QStringLiteral("C:\\Arhiva\\2024\\0203\\0203 0017.pdf"));
             return [&c] {
                 books::migrateArchiveRoot(db(), c.session, true, 2024, QStringLiteral("C:\\Arhiva\\"),
                                           QStringLiteral("D:\\Nova\\"));
             };
         }},
        {"books::copyTemplateKinds", "f08", false, false, {"vid_doks"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             // Tenant 7 begins with no kinds and tenant 1001 holds the one to copy, so the
             // permitted run has to add a row.
             exec(QStringLiteral("delete from vid_doks"));
             exec(QStringLiteral("insert into vid_doks (knig, kod_doks, opis_doks, ime_doks, rok, rab) values"
                                 " (1001, '0203', 'Договори', 'Договор', 10, 0)"));
             return [&c] { books::copyTemplateKinds(db(), c.session); };
         }},

        // ---- DM2's archive register
        {"Dm2Archive: an entry added in the register (Qarh_lista)", "f08", true, false, {"arhiva"},
         [](WriteCase& c) {
             // A refused append may end as an aborted operation with no exception. Returning then
             // matters: the lines after it would set a field and post without a row in edit.
             return onRegister(c, [](books::Dm2Archive& a) {
                 a.Qarh_lista.append();
                 if (a.Qarh_lista.lastOperationAborted())   // the register's guard said no
                     return;
                 a.Qarh_lista.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Анекс"));
                 a.Qarh_lista.post();
             });
         }},
        {"Dm2Archive: an entry changed (Qarh_lista)", "f08", true, false, {"arhiva"},
         [](WriteCase& c) {
             return onRegister(c, [](books::Dm2Archive& a) {
                 a.Qarh_lista.edit();
                 if (a.Qarh_lista.lastOperationAborted())
                     return;
                 a.Qarh_lista.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Сменет"));
                 a.Qarh_lista.post();
             });
         }},
        {"Dm2Archive: an entry deleted (Qarh_lista)", "f08", true, false, {"arhiva"},
         [](WriteCase& c) { return onRegister(c, [](books::Dm2Archive& a) { a.Qarh_lista.remove(); }); }},
        {"Dm2Archive::novDokument", "f08", true, false, {"arhiva"},
         [](WriteCase& c) {
             return onRegister(c, [](books::Dm2Archive& a) { a.novDokument(QStringLiteral("0301")); });
         }},
        {"Dm2Archive: the entry being added changed (Qarh_nov)", "f08", true, false, {"arhiva"},
         [](WriteCase& c) {
             return onRegister(c, [](books::Dm2Archive& a) {
                 // The year, kind and number of the entry onRegister has made; a different number
                 // would open no row to edit.
                 a.openNew(2024, QStringLiteral("0203"), 17);
                 a.Qarh_nov.edit();
                 if (a.Qarh_nov.lastOperationAborted())
                     return;
                 a.Qarh_nov.fieldByName(QStringLiteral("firma"))->setAsInteger(5);
                 a.Qarh_nov.post();
             });
         }},

        // ---- the year-end transfer
        {"YearTransfer::transfer", "f01", true, false, {"gkniga2", "gkniga"},
         [](WriteCase& c) {
             return onTransfer(c, std::nullopt, [](books::YearTransfer& t) {
                 books::TransferOptions o;
                 o.onlyBalances = true;
                 t.transfer(o);
             });
         }},
        {"YearTransfer::transfer, completing the opening voucher", "f01", true, true, {"gkniga2", "gkniga"},
         [](WriteCase& c) {
             return onTransfer(c, 0, [](books::YearTransfer& t) {
                 books::TransferOptions o;
                 o.onlyBalances = true;
                 o.complete = true;
                 t.transfer(o);
             });
         }},
        {"YearTransfer::removeOpening", "f01", true, true, {"gkniga2", "gkniga"},
         [](WriteCase& c) { return onTransfer(c, 0, [](books::YearTransfer& t) { t.removeOpening(true); }); }},
        {"YearTransfer::unlock", "f01", true, false, {"gkniga2"},
         [](WriteCase& c) {
             // Starts from a voucher with zk 1, so clearing the lock is itself the change looked
             // for in gkniga2.
             std::function<void()> write = onTransfer(c, 1, [](books::YearTransfer& t) { t.unlock(); });
             c.voucher.clear();   // the voucher's lock is what it clears
             return write;
         }},

        // ---- the journal transfer file into the year's vouchers
        {"TransferImport::run", "f01", true, true, {"gkniga2", "gkniga"},
         [](WriteCase& c) -> std::function<void()> {
             importVoucher(c);
             const QString path = keptFile(c, QStringLiteral("Nalozi.txt"));
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             // Each line is a field name, a type and a value. Account 1000 gets a debit of 5 and
             // 2200 a credit of 5, so the voucher balances. The file says 10-1 while the voucher
             // is 10-0001; the lock run works only if the import writes into that same voucher.
             f.write("nalog:s:10-1\nkonto:s:1000\ndolguva:f:5\nkonto:s:2200\npobaruva:f:5\n");
             f.close();
             return [&c, path] { books::TransferImport(db(), c.session).run(path); };
         }},

        // ---- the workbook imports into vouchers
        {"WorkbookImport::utility", "f01", true, true, {"gkniga2", "gkniga"},
         [](WriteCase& c) -> std::function<void()> {
             importVoucher(c);
             office::Workbook book;
             office::Sheet& s = book.sheet(1);
             s.setValue(1, 2, QStringLiteral("КЈП ТРИВЕЛКА"));
             s.setValue(1, 9, QStringLiteral("СМЕТКА"));
             s.setValue(5, 7, QStringLiteral("Вода"));
             s.setValue(5, 9, QStringLiteral("15.03.2024"));
             s.setValue(21, 9, 100);
             s.setValue(30, 9, 118);
             const QString path = keptFile(c, QStringLiteral("Фактури КЈП Тривелка.xlsx"));
             book.saveAs(path);
             return [&c, path] { books::WorkbookImport(db(), c.session).utility(path, c.voucher, 1, 1); };
         }},
        {"WorkbookImport::sales", "f01", true, true, {"gkniga2", "gkniga", "firmi"},
         [](WriteCase& c) -> std::function<void()> {
             importVoucher(c);
             office::Workbook book;
             office::Sheet& s = book.sheet(1);
             s.setValue(1, 3, QStringLiteral("DATUM_VALUTA"));
             s.setValue(2, 2, QDate(2024, 3, 10));
             // The buyer is not among the rows arranged, and firmi is watched too: a denied run
             // that added only the partner would still fail.
             s.setValue(2, 4, QStringLiteral("4030999"));
             s.setValue(2, 6, QStringLiteral("Alfa"));
             s.setValue(2, 10, 100);
             s.setValue(2, 11, 18);
             s.setValue(2, 12, 118);
             s.setValue(2, 14, QStringLiteral("F-1"));
             const QString path = keptFile(c, QStringLiteral("veldora.xlsx"));
             book.saveAs(path);
             return [&c, path] { books::WorkbookImport(db(), c.session).sales(path, c.voucher); };
         }},
        {"WorkbookImport::shop", "f01", true, false, {"gkniga2", "gkniga", "firmi"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             c.session.grupak = QStringLiteral("000");
             // Ties P1, the beginning of the file's name below, to 10. There is no voucher to name
             // beforehand, which is why the entry has no voucher-lock run.
             exec(QStringLiteral("insert into konta_paralel (knig, client, konto1, konto2) values (7,1,'P1','10')"));
             office::Workbook book;
             office::Sheet& s = book.sheet(1);
             s.setValue(5, 8, QStringLiteral("Pobarva"));
             // Row 6 has 5 in column 7 and row 7 has 5 in column 8, under the heading for credits:
             // one debit and one credit that balance.
             s.setValue(6, 2, QStringLiteral("1000"));
             s.setValue(6, 3, 44);
             s.setValue(6, 4, QStringLiteral("Нова фирма"));
             s.setValue(6, 6, QDate(2024, 5, 1));
             s.setValue(6, 7, 5);
             s.setValue(7, 2, QStringLiteral("2200"));
             s.setValue(7, 6, QDate(2024, 5, 1));
             s.setValue(7, 8, 5);
             const QString path = keptFile(c, QStringLiteral("P1-7 maj.xlsx"));
             book.saveAs(path);
             return [&c, path] { books::WorkbookImport(db(), c.session).shop(path); };
         }},

        // ---- the opening stock, the carried balances, the bankruptcy transfer
        {"OpeningStock::carry", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             return onOpeningStock(c, false, [](books::OpeningStock& st) { st.carry(QStringLiteral("M1"), {}); });
         }},
        {"OpeningStock::remove", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             return onOpeningStock(c, true, [](books::OpeningStock& st) {
                 // `found` is required by the call but not checked: the table judges by the rows
                 // of dok1 and dok2.
                 bool found = false;
                 st.remove(QStringLiteral("M1"), found);
             });
         }},
        {"OpeningStock::carryFrom, a bankrupt client's stock", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             std::function<void()> write = onOpeningStock(c, false, [](books::OpeningStock& st) {
                 st.carryFrom(QStringLiteral("7#2#2024"), QDate(2024, 6, 30), QStringLiteral("M1"), {});
             });
             // Added after onOpeningStock, which creates client 2, and before the write runs. The
             // receipt of 1 March lies before the transfer's date, 30 June, so its five pieces are
             // in stock by then.
             stockReceipt(QStringLiteral("7#2#2024"), QDate(2024, 3, 1));
             return write;
         }},
        {"CarryOver::carryClaims", "f01", true, false, {"dok1"},
         [](WriteCase& c) {
             return onCarryOver(c, false, [](books::CarryOver& co, CarryDesk& d, const data::Session& s) {
                 co.carryClaims(d.findokOf(s));
             });
         }},
        {"CarryOver::removeClaims", "f01", true, false, {"dok1"},
         [](WriteCase& c) {
             // The claims are carried first, while the right is held; otherwise the permitted run
             // would find none to remove.
             return onCarryOver(c, true, [](books::CarryOver& co, CarryDesk& d, const data::Session& s) {
                 co.removeClaims(d.findokOf(s));
             });
         }},
        {"CarryOver::carryCash", "f05", true, false, {"bl_dnevnik", "bl_mesec"},
         [](WriteCase& c) {
             return onCarryOver(c, false, [](books::CarryOver& co, CarryDesk&, const data::Session&) { co.carryCash(); });
         }},
        {"YearTransfer::transfer, a bankrupt client's ledger", "f01", true, false, {"gkniga2", "gkniga"},
         [](WriteCase& c) -> std::function<void()> {
             goodsWorld(c);
             exec(QStringLiteral("delete from gkniga"));
             // The source's lines lie in 2024 itself, not in the year before: 300 debit on 1000
             // and 300 credit on 2200, dated 1 March and so within the date of 30 June.
             for (const auto& [konto, d, p] : {std::tuple{"1000", 300, 0}, std::tuple{"2200", 0, 300}})
                 exec(QStringLiteral("insert into gkniga (knig, client, godina, kcg, podgrupa_kn, nalog, kcgpn, konto,"
                                     " ckonto, data, opis, dolguva, pobaruva) values (7,2,2024,'7#2#2024','10',"
                                     "'10-0001','7#2#2024#10#10-0001',?,concat('7#000#',?),'2024-03-01','Промет',?,?)"),
                      {QString::fromLatin1(konto), QString::fromLatin1(konto), d, p});
             TransferDesk& d = keep<TransferDesk>(c);
             return [&c, &d] {
                 books::YearTransfer t(d.books, c.session);
                 // Client 2 is made the source before transfer() runs; without this call the
                 // transfer would read client 1's previous year, which has no lines here.
                 t.fromClient(2, QDate(2024, 6, 30));
                 books::TransferOptions o;
                 o.onlyBalances = true;
                 t.transfer(o);
             };
         }},

        // ---- the document store and the records' marks
        {"DocStore::upload", "", false, false, {"dokumenti"},
         [](WriteCase& c) {
             // The store's entries name no right and are not tied to the year, so each has two
             // runs, view-only and permitted.
             auto dir = std::make_shared<QTemporaryDir>();
             c.kept.push_back(dir);
             const QString path = dir->filePath(QStringLiteral("izvod.pdf"));
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("%PDF-1.4");
             f.close();
             return onStore(c, true, [path](books::DocStore& s, int) {
                 s.upload({path}, partnerLink(), false, QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
             });
         }},
        {"DocStore::attach", "", false, false, {"dokumenti"},
         [](WriteCase& c) {
             // Starts from a file with no link, so that attaching it to partner 5 changes the row.
             return onStore(c, false, [](books::DocStore& s, int id) { s.attach({id}, partnerLink(), true); });
         }},
        {"DocStore::detach", "", false, false, {"dokumenti"},
         [](WriteCase& c) {
             // The opposite case: the file is attached under FIR, the origin named in the call.
             return onStore(c, true, [](books::DocStore& s, int id) { s.detach({id}, QStringLiteral("FIR"), true); });
         }},
        {"DocStore::remove", "", false, false, {"dokumenti"},
         [](WriteCase& c) { return onStore(c, true, [](books::DocStore& s, int id) { s.remove({id}, true); }); }},
        {"Tf_arh: a file's description changed (Qpovrzani)", "", false, false, {"dokumenti"},
         [](WriteCase& c) {
             return onStoreForm(c, [](data::Query& q) {
                 q.edit();
                 q.fieldByName(QStringLiteral("opis"))->setAsString(QStringLiteral("Договор за закуп"));
                 q.post();
             });
         }},
        {"Tf_arh: a file deleted (Qpovrzani)", "", false, false, {"dokumenti"},
         [](WriteCase& c) { return onStoreForm(c, [](data::Query& q) { q.remove(); }); }},
        {"books::writeArchiveMark, a voucher", "f01", false, false, {"gkniga2"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             exec(QStringLiteral("delete from gkniga2"));
             exec(QStringLiteral("insert into gkniga2 (knig, client, godina, kcgpn, nalog, arh2) values"
                                 " (7,1,2024,'7#1#2024#10#10-0001','10-0001',0)"));
             return [&c] {
                 books::DocLink l;
                 l.poteklo = l.poteklo2 = QStringLiteral("FIN");
                 // Has to be the key of the row above, letter for letter; otherwise no voucher
                 // gets the mark and the permitted run fails.
                 l.vrska = l.grupa = QStringLiteral("7#1#2024#10#10-0001");
                 books::writeArchiveMark(db(), c.session, l, 1);
             };
         }},
        {"books::writeArchiveMark, a goods document", "", false, false, {"dok1"},
         [](WriteCase& c) -> std::function<void()> {
             world();
             exec(QStringLiteral("delete from dok1"));
             exec(QStringLiteral("insert into dok1 (knig, client, godina, mag, dok, broj, dokbroj1, arh2) values"
                                 " (7,1,2024,'M1','prd',4,'7#1#2024#M1#prd#4',0)"));
             return [&c] {
                 books::DocLink l;
                 // MAT1 and MT1 take the mark to dok1 where FIN above takes it to gkniga2, and
                 // this one needs no right.
                 l.poteklo = QStringLiteral("MAT1");
                 l.poteklo2 = QStringLiteral("MT1");
                 l.vrska = QStringLiteral("7#1#2024#M1#prd#4");
                 books::writeArchiveMark(db(), c.session, l, 2);
             };
         }},
    });
    // The store's table was made by this test, so it goes at the end. Failed expectations do not
    // stop the test, so this is reached after them as well.
    db().exec(QStringLiteral("drop table if exists dokumenti"));
}

} // namespace
} // namespace kovra::test
