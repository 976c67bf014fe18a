// The write entry points of goods: documents (headers, lines, dependent
// rows, voucher marks), the stock cache, items and their details, and the
// small registers, each refused as the write guard says.

#include "write_entries.h"

#include "core/errors.h"
#include "core/settings.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/items/dm1_items.h"
#include "goods/registers/dm1_registers.h"
#include "goods/registers/dm3_tariffs.h"
#include "goods/cards/dm6_cards.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/import/costing.h"
#include "goods/invoicing/invoicing.h"
#include "goods/receipt/incoming.h"
#include "goods/items/itemtools.h"
#include "goods/posting/postingtab.h"
#include "goods/stock.h"
#include "goods/registers/warehouses.h"
#include "ledger/dm1_ledger.h"
#include "office/workbook.h"
#include "ledger/openitems/dm1_openitems.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace kovra::test {
namespace {

using core::Currency;
using data::Query;
using data::Session;
using data::Sql;

// The book, client and year joined with # as the tables' kcg column holds them: knig 7, client 1,
// godina 2024. The same three numbers are written out again in seed(), document() and
// newReceipt(), so a change here has to be made there as well, or the lists opened on Kcg no
// longer find the documents.
const QString Kcg = QStringLiteral("7#1#2024");
const QString M1 = QStringLiteral("M1");

// One above the number the query returns. The queries passed in wrap max() in coalesce, so an
// empty table gives 0 and the result is 1. The number is not reserved; it is free only until the
// next insert, which is why the callers ask for it inside the write and not in the arrangement.
int next(const char* sql)
{
    return db().scalar(QString::fromLatin1(sql)).toInt() + 1;
}

// A new name each time it is asked.
QString fresh(const char* prefix)
{
    // One counter serves all prefixes and lasts as long as the process, so it is not reset when
    // the tables are emptied. Asking for "T" and then "S" gives T1 and S2, and an empty prefix
    // gives the bare number, which the colour and size codes use.
    static int n = 0;
    return QLatin1String(prefix) + QString::number(++n);
}

// The tenant, client and year of the table, an operator with the goods
// right, the warehouse M1 with receipts and issues, an item, a partner and a
// workstation standing on them. Once per entry: the table empties the
// tables before each entry, not before each way.
void seed()
{
    // The arrangement of an entry runs again for a further way while the rows of the first are
    // still there. The tenant's row stands for the whole seed: once it is found nothing is
    // inserted twice, and callers may call seed() as often as they like, as buyOffNote() does
    // before desk().
    if (db().scalar(QStringLiteral("select count(*) from knig where knig=7")).toInt() > 0)
        return;
    Scenario s(db());
    s.tenant(7).client(1, QStringLiteral("Клиент")).year(2024).goodsKinds();
    s.user(QStringLiteral("ana"), QStringLiteral("Ана"), {QStringLiteral("f02")});
    s.warehouse(M1, {QStringLiteral("prd"), QStringLiteral("isk"), QStringLiteral("otkb")});
    s.item(QStringLiteral("A1"), QStringLiteral("Брашно"));
    s.partner(55, QStringLiteral("Добавувач"));
    // The row Desk reads when it opens ws7. Its user, item groups, kcg and the warehouse and kind
    // for each direction agree with what document() writes, so a new receipt or issue appears on
    // the tab's list. A test that needs another incoming kind changes this row before the Desk is
    // built.
    s.workstation(QStringLiteral("ws7"), {{QStringLiteral("user_id"), QStringLiteral("ana")},
                                          {QStringLiteral("grupap"), 1},
                                          {QStringLiteral("grupaf"), 1},
                                          {QStringLiteral("kcg"), Kcg},
                                          {QStringLiteral("mag_vl"), M1},
                                          {QStringLiteral("dok_vl"), QStringLiteral("prd")},
                                          {QStringLiteral("mag_iz"), M1},
                                          {QStringLiteral("dok_iz"), QStringLiteral("isk")}});
    // The group 000 of item group 1, with cgrp built as knig#grupap#grp. ItemRegister::create puts
    // its new item into this group, so the row has to exist before that entry runs.
    db().exec(QStringLiteral("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp)"
                             " values (7,1,'000','Општа','7#1#000')"));
}

// A document of ana in M1 with one line of A1 (the item counted in); its key.
QString document(const QString& dok, const QString& columns = {}, const QVariantList& values = {})
{
    // Numbers run per kind: the first prd is 1, the second prd is 2, and the first isk is 1 again.
    // The kind is part of the key too, so prd 1 and isk 1 stay apart. An entry that calls
    // document() twice therefore gets two different documents.
    const int broj = db().scalar(Sql("select coalesce(max(broj),0)+1 from dok1 where dok=?", {dok})).toInt();
    const QString key = goods::dokbroj1(Kcg, M1, dok, broj);
    // The order here is the order of the placeholders: five fixed values, then those of the
    // caller. With the columns "firma, faktura" the statement gains two names and two question
    // marks, and the caller's two values follow magdok. Columns and values must come in equal
    // number and in the same order.
    QVariantList all{key, dok, broj, QString::number(broj), goods::magdok(M1, dok)};
    all += values;
    db().exec(Sql(QStringLiteral("insert into dok1 (knig, client, godina, kcg, mag, cmag, dokbroj1, dok, broj, cbroj,"
                                 " magdok, data, user_id%1) values (7,1,2024,'7#1#2024','M1','7#1#M1',?,?,?,?,?,"
                                 "'2024-03-01','ana'%2)")
                      .arg(columns.isEmpty() ? QString() : u',' + columns,
                           QString(QStringLiteral(",?")).repeated(int(values.size()))),
                  all));
    // Only isk counts as an issue; prd, uvoz and otkb all take the receipt side. The single unit
    // goes to kol_iz for an issue and to kol_vl otherwise, with 0 on the other side, while kol0 is
    // 1 in both cases. Another outgoing kind would have to be added to this test.
    const bool issue = dok == u"isk";
    db().exec(Sql("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno, citemno, kol0, kol_vl, kol_iz)"
                  " values (?,7,1,2024,'M1',?,'A1','7#1#A1',1,?,?)",
                  {key, dok, issue ? 0 : 1, issue ? 1 : 0}));
    return key;
}

// An item of the group 1 without lines.
void item(const QString& itemno)
{
    // The full key citemno is the group key 7#1 followed by # and the code, so F3 becomes 7#1#F3.
    // ItemRegister::remove is given that full key, while openItem and fold take the bare code.
    db().exec(Sql("insert into parts (knig, grupap, kn_pgr, itemno, citemno) values (7,1,'7#1',?,?)",
                  {itemno, QStringLiteral("7#1#") + itemno}));
}

qint64 lineOf(const QString& dokbroj1)
{
    // The newest line of the document, which is its single line when document() made it. Without
    // any line max() is null and the result is 0, which names no row.
    return db().scalar(Sql("select max(iddok2) from dok2 where dokbroj1=?", {dokbroj1})).toLongLong();
}

// The main data module's parts a write of goods goes through, on the
// workstation ws7.
struct Desk {
    // The members below are already built when this body runs, so the workstation is opened on a
    // shell the other modules hold by reference. The row of ws7 must be in the tables by then,
    // which is why desk() seeds before it makes a Desk.
    Desk()
    {
        shell.openQcomp(QStringLiteral("ws7"), QStringLiteral("7"));
        goods.vlezSwitches = {true, true};
        goods.izlezSwitches = {true, true};
        items.switches = {true, true};
    }
    // The session the write runs in, announced as the login does: the
    // datasets' rules take it.
    void use(const Session& s) { (void)shell.activation.reopenDatasets(s); }
    // The incoming tab on receipt `key`, its header and lines open.
    void receipt(const QString& key) { open({&goods.QMag_vl, &goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2}, key); }
    // The outgoing counterpart of receipt(). The order of the four datasets matters, since open()
    // takes the first two by position as the warehouse list and the document list.
    void issue(const QString& key) { open({&goods.Qmag_iz, &goods.QList_iz, &goods.Qizlez1, &goods.Qizlez2}, key); }

    // The order of declaration is the order of construction: shell comes first because the others
    // refer to it, goods before items, and openitems before reports. Destruction runs the other
    // way round, so no module outlives one it refers to. Moving a member up past one it takes
    // would hand over an object not yet built.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{db(), shell, clients, ledger};
    goods::Dm1Items items{db(), shell, clients, ledger, goods};
    goods::Dm1GoodsRegisters registers{db(), shell};
    goods::Dm3Tariffs tariffs{db(), shell};
    goods::Dm6Cards cards{db(), shell};
    ledger::Dm1OpenItems openitems{db()};
    goods::Dm1GoodsReports reports{db(), shell, openitems};

private:
    // The warehouse list, then the document list on `key`, its header and lines.
    static void open(std::initializer_list<Query*> chain, const QString& key)
    {
        // The document list is positioned on the key before the header and lines are opened, so
        // they open on that document. A key missing from the list throws at once, because
        // otherwise the write would run on whatever row happened to be current. The last loop
        // skips datasets that are already active, the two lists among them.
        Query* const* q = chain.begin();
        q[0]->open();
        q[1]->open();
        if (!q[1]->locate(QStringLiteral("dokbroj1"), key))
            throw std::runtime_error("the document is not on its list");
        for (Query* d : chain)
            if (!d->isActive())
                d->open();
    }
};

// Seeds, sets the session to item group 1, builds the Desk and hands it the session. The Desk is
// held both by the case and by the closure the caller returns, so the datasets opened while
// arranging are the ones the write uses. The Desk is built after seed(), and use() comes before
// any list is opened.
std::shared_ptr<Desk> desk(WriteCase& c)
{
    seed();
    c.session.grupap = 1;
    c.session.grupaf = 1;
    auto d = std::make_shared<Desk>();
    c.kept.push_back(d);
    // The lists the arrangement opens follow the session, as after a login.
    d->use(c.session);
    return d;
}

// A buy-off note of 10,000 (one line of that amount) open on the incoming
// tab, with the farm products' income kind (10 %, deduction 60 %).
std::shared_ptr<Desk> buyOffNote(WriteCase& c)
{
    // The workstation row must exist before its incoming kind can be switched to otkb, and the
    // switch must come before desk() opens ws7. Otherwise the incoming list would still be the one
    // for prd and receipt() would not find the note. The seed() inside desk() then returns at
    // once.
    seed();
    db().exec(QStringLiteral("update comp set dok_vl='otkb' where comp_id='ws7'"));
    db().exec(QStringLiteral("insert into podprihodi (prihod_kodc, podprih_kod, podprih_kodc, procent, poslob)"
                             " values ('S4', 142, 'S4.2.', 10, 60)"));
    auto d = desk(c);
    const QString key = document(QStringLiteral("otkb"), QStringLiteral("vkup3"), {10000});
    // The amounts are set by SQL before the note is opened, so the datasets load them. The one
    // line carries the whole 10,000 that vkup3 holds in the header, which keeps header and line in
    // agreement when the entry scales the note.
    db().exec(Sql("update dok2 set cena02=10000, iznos02=10000, cena01=10000, iznos01=10000 where dokbroj1=?", {key}));
    d->receipt(key);
    return d;
}

// A dataset's current row changed and posted, when its guard lets the edit
// start.
void change(Query& q, const char* field, const QVariant& value)
{
    // A refusal at this point is not thrown but left as a flag on the dataset, so it has to be
    // asked for after edit(). Returning without a post leaves the row as it was. What post() does
    // with the change depends on the dataset: some entries need an apply call afterwards, others
    // do not.
    q.edit();
    if (q.lastOperationAborted())
        return;
    q.fieldByName(QLatin1String(field))->setValue(value);
    q.post();
}

// A row appended with `values` and posted, when its guard lets it in.
void add(Query& q, std::initializer_list<std::pair<const char*, QVariant>> values)
{
    // Detail datasets may still be closed when an entry gets here, so they are opened on first
    // use, after use() has announced the session. As in change(), the flag is read straight after
    // append(), before any field is set. The values are set in the order given.
    if (!q.isActive())
        q.open();
    q.append();
    if (q.lastOperationAborted())
        return;
    for (const auto& [field, value] : values)
        q.fieldByName(QLatin1String(field))->setValue(value);
    q.post();
}

// A header for prd in M1 with the same book, client, year and user as the rows of document(). The
// time is fixed rather than taken from the clock, so the header stays inside the year 2024
// whenever the test runs.
goods::NewHeader newReceipt()
{
    goods::NewHeader h;
    h.knig = 7;
    h.client = 1;
    h.godina = 2024;
    h.kcg = Kcg;
    h.mag = M1;
    h.dok = QStringLiteral("prd");
    h.userId = QStringLiteral("ana");
    h.now = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    return h;
}

// The whole of 2024, so the date 2024-03-01 that document() gives its rows falls inside. Assigning
// and releasing a voucher both work over this range.
const goods::AssignmentRange kYear{QDate(2024, 1, 1), QDate(2024, 12, 31), 0, 10000, false};

TEST(WriteGuardTable, Goods)
{
    using goods::GuardedTab;
    // An entry gives its name, the rights it goes by, two flags, the tables the write changes, and
    // an arrangement that returns the write itself. What the arrangement does happens before the
    // write is tried, so rows needed beforehand belong there. The returned closure holds the case
    // by reference and reads the session when it is run, not when it was made.
    checkWriteEntries({
        // ---- documents: services
        {"goods::createHeader", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             seed();
             return [&c] {
                 // The number is asked for inside the write, so a second run sees the header the
                 // first one stored and takes the next. Asked for in the arrangement, two runs of
                 // the closure would carry the same number.
                 goods::createHeader(db(), c.session, GuardedTab::Incoming, newReceipt(),
                                     next("select coalesce(max(broj),0) from dok1"), false);
             };
         }},
        {"goods::deleteReceipt", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             seed();
             const QString key = document(QStringLiteral("prd"));
             // The deletion wants both the row id and the key. Both are read while the receipt
             // still stands and are copied into the closure.
             const qint64 id = db().scalar(Sql("select iddok1 from dok1 where dokbroj1=?", {key})).toLongLong();
             return [&c, key, id] { goods::deleteReceipt(db(), c.session, id, key, QStringLiteral("M1 prd")); };
         }},
        {"goods::VoucherAssignment::assign", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             seed();
             document(QStringLiteral("prd"));
             return [&c] {
                 goods::VoucherAssignment(db(), c.session).assign(M1, QStringLiteral("prd"), QStringLiteral("10-0001"), kYear);
             };
         }},
        {"goods::VoucherAssignment::release", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             seed();
             // The receipt already carries the voucher that is to be released. Without it
             // release() would match no row, and an allowed write would leave dok1 untouched.
             document(QStringLiteral("prd"), QStringLiteral("nalog"), {QStringLiteral("10-0002")});
             return [&c] {
                 goods::VoucherAssignment(db(), c.session).release(M1, QStringLiteral("prd"), QStringLiteral("10-0002"), kYear);
             };
         }},
        {"goods::Documents::changeOwner", "f00 f_termini", false, false, {"dok1"},
         [](WriteCase& c) {
             seed();
             // Inserted directly because document() signs its rows with ana, and the change of
             // owner needs a row that belongs to somebody else. The handover is from bob to ana.
             db().exec("insert into dok1 (knig, client, godina, user_id) values (7,1,2024,'bob')", {});
             return [&c] {
                 // The rule is put together here from the right f00 and the widest scope, since
                 // the change goes over a user's documents and not over one of them.
                 // claimReceiptSheet and renumberDocument instead get their rule from
                 // documentRule, which takes the key of a single document.
                 goods::Documents(db(), data::WriteRule(c.session, data::Right("f00"), data::WriteScope::Any))
                     .changeOwner(QStringLiteral("bob"), QStringLiteral("ana"));
             };
         }},
        {"goods::StockCache::sredi_nesred", "f02", false, false, {"zaliha"},
         [](WriteCase& c) {
             seed();
             document(QStringLiteral("prd"));
             auto cache = std::make_shared<goods::StockCache>(db());
             c.kept.push_back(cache);
             return [&c, cache] {
                 // Both calls go to the same cache object: the first names A1 in M1, the second
                 // brings the stock up to the date. The date 2024-06-30 lies after the receipt of
                 // 2024-03-01, so its one unit is in range. A new cache for the second call would
                 // not know of the item.
                 cache->dodaj_nesred(c.session, M1, QStringLiteral("A1"), 1);
                 cache->sredi_nesred(c.session, QDate(2024, 6, 30));
             };
         }},
        {"goods::StockCache::rebuildWarehouse", "f02", false, false, {"zaliha"},
         [](WriteCase& c) {
             seed();
             document(QStringLiteral("prd"));
             auto cache = std::make_shared<goods::StockCache>(db());
             c.kept.push_back(cache);
             return [&c, cache] { cache->rebuildWarehouse(c.session, M1, QDate(2024, 6, 30)); };
         }},
        {"goods::StockCache::deleteWarehouse", "f02", false, false, {"zaliha"},
         [](WriteCase& c) {
             seed();
             // The stock row is written by hand, with kcgm as 7#1#2024#M1 and kcgmi as the same
             // plus #A1, so there is something to delete without first building the cache from
             // documents.
             db().exec(Sql("insert into zaliha (knig, client, godina, mag, itemno, kolicina, kcgm, kcgmi)"
                           " values (7, 1, 2024, ?, 'A1', 1, ?, ?)",
                           {M1, QStringLiteral("7#1#2024#") + M1, QStringLiteral("7#1#2024#") + M1 + QStringLiteral("#A1")}));
             auto cache = std::make_shared<goods::StockCache>(db());
             c.kept.push_back(cache);
             return [&c, cache] { cache->deleteWarehouse(c.session, M1); };
         }},
        {"goods::StockCache::deleteWarehouseColourSizes", "f02", false, false, {"zaliha_cs"},
         [](WriteCase& c) {
             seed();
             db().exec(Sql("insert into zaliha_cs (knig, client, godina, mag, itemno, icolor, k1) values (7, 1, 2024, ?, 'A1', 'CRV', 1)",
                           {M1}));
             auto cache = std::make_shared<goods::StockCache>(db());
             c.kept.push_back(cache);
             return [&c, cache] { cache->deleteWarehouseColourSizes(c.session, M1); };
         }},

        {"goods::costImport", "f02", true, false, {"dok2"},
         [](WriteCase& c) {
             seed();
             // An import receipt of 10 in foreign currency at a rate of 1, so the amount is 10 on
             // either side. The updates below give its line the same 10 and add a cost row with 5
             // of customs, which leaves the costing one line to put everything on.
             const QString key = document(QStringLiteral("uvoz"), QStringLiteral("faktura, kurs, iznosdev"),
                                          {fresh("Ф-"), 1, 10});
             db().exec(Sql("update dok2 set iznos01=10 where dokbroj1=?", {key}));
             db().exec(Sql("insert into uvoz2 (knig, client, godina, dokbroj1, vid, iznoseur, carina)"
                           " values (7, 1, 2024, ?, 1, 10, 5)",
                           {key}));
             return [&c, key] { goods::costImport(db(), c.session, key); };
         }},
        {"goods::spreadDependentCosts", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             seed();
             // The invoice number is made once and used both for the receipt and for the write,
             // which finds its receipts by year key, kind, partner and invoice. Being new for each
             // arrangement, it keeps receipts left by an earlier way out of the spreading.
             const QString faktura = fresh("Ф-");
             const QString key = document(QStringLiteral("prd"), QStringLiteral("firma, faktura, pobaruva_f"),
                                          {55, faktura, 10});
             db().exec(Sql("update dok2 set iznos02=10, iznos2=10 where dokbroj1=?", {key}));
             return [&c, faktura] {
                 goods::spreadDependentCosts(db(), c.session, {Kcg, QStringLiteral("prd"), 55, faktura},
                                             Currency::fromUnits(1));
             };
         }},
        {"goods::Documents::claimReceiptSheet", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             seed();
             const QString key = document(QStringLiteral("prd"));
             return [&c, key] {
                 goods::Documents(db(), goods::documentRule(c.session, GuardedTab::Incoming, key, true))
                     .claimReceiptSheet(key);
             };
         }},

        // ---- documents: the data module's chains
        {"Dm1Goods incoming lines (applyIncomingLines)", "f02", true, false, {"dok2"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 // document() wrote kol0 as 1, so 2 is a real change. The post leaves it with the
                 // dataset and applyIncomingLines() carries it to dok2. If the edit was refused,
                 // the second call has no changed line to store.
                 change(d->goods.Qvlez2, "kol0", 2);
                 d->goods.applyIncomingLines();
             };
         }},
        {"Dm1Goods::carryInvoice", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             auto d = desk(c);
             // The earlier receipt of partner 55 has no invoice, the one opened after it has an
             // invoice number and date. The carry therefore has another receipt of the same
             // partner to fill.
             document(QStringLiteral("prd"), QStringLiteral("firma"), {55});
             d->receipt(document(QStringLiteral("prd"), QStringLiteral("firma, faktura, dfak"),
                                 {55, fresh("Ф-"), QDate(2024, 3, 31)}));
             return [&c, d] {
                 d->use(c.session);
                 const goods::Dm1Goods::InvoiceCarry carry = d->goods.carryInvoice();
                 // carryInvoice() reports a refusal as text in its result and does not throw it.
                 // It is turned into an error here, so that a refused carry is not taken for a
                 // write that went through.
                 if (!carry.refusal.isEmpty())
                     throw core::KovraError(carry.refusal);
             };
         }},
        {"Dm1Goods incoming header (Qvlapdate)", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 change(d->goods.Qvlez1, "opis", fresh("Опис "));
                 d->goods.Qvlapdate();
             };
         }},
        {"Dm1Goods::spreadStoragePositions", "f02", true, false, {"dok2"},
         [](WriteCase& c) {
             auto d = desk(c);
             document(QStringLiteral("prd"));
             const QString key = document(QStringLiteral("prd"));
             // Both receipts have a line of A1, but only the second gets a storage position. It is
             // set before the receipt is opened, so the loaded line already shows R1 and the
             // spreading has a line elsewhere to give it to.
             db().exec(Sql("update dok2 set poz1='R1' where dokbroj1=?", {key}));
             d->receipt(key);
             return [&c, d] {
                 d->use(c.session);
                 d->goods.spreadStoragePositions();
             };
         }},
        {"Dm1Goods voucher typed into a receipt (its invoice's other receipts)", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             auto d = desk(c);
             // Two receipts share partner 55 and this invoice, and the second is the open one.
             // Posting its header with a voucher is the whole write here: no apply call follows,
             // and the other receipt is reached through the shared invoice.
             const QString faktura = fresh("Ф-");
             document(QStringLiteral("prd"), QStringLiteral("firma, faktura"), {55, faktura});
             d->receipt(document(QStringLiteral("prd"), QStringLiteral("firma, faktura"), {55, faktura}));
             return [&c, d] {
                 d->use(c.session);
                 change(d->goods.Qvlez1, "nalog", QStringLiteral("10-0003"));
             };
         }},
        {"Dm1Goods import cost rows (Quvoz3)", "f02", true, false, {"uvoz2"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.Quvoz3, {{"faktros", fresh("Т-")}});
                 d->goods.saveImportRows(d->goods.Quvoz3);
             };
         }},
        {"Dm1Goods::pasteIncoming", "f02", true, false, {"dok2"},
         [](WriteCase& c) {
             auto d = desk(c);
             // The source is made before the receipt that is opened, and the numbering gives the
             // two different keys. The paste therefore copies a line from one document into
             // another and not into itself.
             const QString source = document(QStringLiteral("prd"));
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d, source] {
                 d->use(c.session);
                 d->goods.pasteIncoming(source, false);
             };
         }},
        {"Dm1Goods::formFromSource", "f02", true, false, {"dok2"},
         [](WriteCase& c) {
             auto d = desk(c);
             const QString source = document(QStringLiteral("prd"));
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d, source] {
                 d->use(c.session);
                 d->goods.formFromSource(source, false);
             };
         }},
        {"Dm1Goods::importPlt1", "f02", true, false, {"dok1", "dok2", "imported_files"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             // The import is tied to a client by this setting, and 1 is the client of the seed.
             // The settings object is shared by the whole process, so the value stays set after
             // this entry.
             core::Settings::instance().setValue(QStringLiteral("goods.plt1_import_client"), QStringLiteral("1"));
             auto dir = std::make_shared<QTemporaryDir>();
             // QTemporaryDir removes its folder when it is destroyed. The closure captures only
             // the path, so the case has to hold the directory, or the workbook would be gone
             // before the write reads it.
             c.kept.push_back(dir);
             office::Workbook book;
             book.sheet().setValue(1, 1, QStringLiteral("DOKRE"));
             book.sheet().setValue(1, 12, QStringLiteral("RABAT"));
             // Pairs of column and value for row 2, directly below the headings. The name in
             // column 8 is that of the seeded partner 55, and the fresh text in column 7 makes the
             // row differ from one way to the next.
             const std::pair<int, QVariant> row[] = {{2, QStringLiteral("x")}, {5, QDate(2024, 3, 4)},
                                                     {7, fresh("Ф-")}, {8, QStringLiteral("Добавувач")},
                                                     {14, 1000}, {16, 180}, {20, 180}};
             for (const auto& [col, v] : row)
                 book.sheet().setValue(2, col, v);
             const QString path = dir->filePath(QStringLiteral("plt.xlsx"));
             book.saveAs(path);
             return [&c, d, path] {
                 d->use(c.session);
                 const goods::Dm1Goods::Plt1Result r = d->goods.importPlt1(path);
                 // A file that was not taken in comes back as a result with a problem text,
                 // without an exception. Throwing here keeps such an outcome from counting as a
                 // successful import.
                 if (!r.imported)
                     throw core::KovraError(QStringLiteral("not imported: ") + r.problem);
             };
         }},
        {"goods::Documents::renumberDocument", "f02 f00", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             seed();
             const QString key = document(QStringLiteral("prd"));
             return [&c, key] {
                 // The new number is one above the highest in dok1 over all kinds, so it cannot
                 // meet an existing document. With a single receipt numbered 1 it becomes 2.
                 goods::Documents(db(), goods::documentRule(c.session, GuardedTab::Incoming, key, false))
                     .renumberDocument(key, next("select coalesce(max(broj),0) from dok1"));
             };
         }},
        {"Dm1Goods incoming serial numbers (QvlezSB)", "f02", true, false, {"sbroevi"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.QvlezSB, {{"sbroj", fresh("S")}});
                 d->goods.applyIncomingSerials();
             };
         }},
        {"Dm1Goods incoming colours and sizes (Qvlez_cs)", "f02", true, false, {"sizeskol"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.Qvlez_cs, {{"icolor", fresh("C")}, {"k1", 1}});
             };
         }},
        {"Dm1Goods import customs rows (Quvoz2)", "f02", true, false, {"uvoz2"},
         [](WriteCase& c) {
             auto d = desk(c);
             const QString key = document(QStringLiteral("prd"));
             d->receipt(key);
             return [&c, d, key] {
                 d->use(c.session);
                 // The document key and vid are given by hand, as the row is added to Quvoz2
                 // directly. applyUpdates() then sends the posted row to uvoz2; the colour and
                 // size entry above manages with the post alone.
                 add(d->goods.Quvoz2, {{"dokbroj1", key}, {"vid", 1}, {"ctarifa", fresh("T")}});
                 d->goods.Quvoz2.applyUpdates();
             };
         }},
        {"Dm1Goods::resaveSerials", "f02", true, false, {"sbroevi"},
         [](WriteCase& c) {
             auto d = desk(c);
             const QString key = document(QStringLiteral("prd"));
             // The serial number is tied to the document and to its line, whose id lineOf() looks
             // up. It is inserted before the receipt is opened, so that there is a stored serial
             // to save again.
             db().exec(Sql("insert into sbroevi (dokbroj1, iddok2, sbroj, sbv, sbi) values (?,?,?,0,0)",
                           {key, lineOf(key), fresh("S")}));
             d->receipt(key);
             return [&c, d] {
                 d->use(c.session);
                 d->goods.resaveSerials({});
             };
         }},
        {"Dm1Goods::storeBuyOffTax", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             auto d = buyOffNote(c);
             return [&c, d] {
                 d->use(c.session);
                 // The tax that fits the note: 10,000 less the 60 % deduction leaves 4,000, and 10
                 // % of that is 400.
                 d->goods.storeBuyOffTax(400);
             };
         }},
        {"Dm1Goods::scaleBuyOff", "f02", true, false, {"dok1", "dok2"},
         [](WriteCase& c) {
             auto d = buyOffNote(c);
             return [&c, d] {
                 d->use(c.session);
                 d->goods.scaleBuyOff(true);
             };
         }},
        {"Dm1Goods outgoing colours and sizes (Qizlez_cs)", "f02", true, false, {"sizeskol"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->issue(document(QStringLiteral("isk")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.Qizlez_cs, {{"icolor", fresh("C")}, {"k1", 1}});
             };
         }},
        {"Dm1Goods incoming file links (Qvlez_link)", "f02", true, false, {"dok_link"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->receipt(document(QStringLiteral("prd")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.Qvlez_link, {{"link", fresh("/dok/L")}});
             };
         }},
        {"Dm1Goods outgoing file links and costs (Qizlez_link, Qizlez1_tros)", "f02", true, false,
         {"dok_link", "dok_tros"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->issue(document(QStringLiteral("isk")));
             return [&c, d] {
                 d->use(c.session);
                 add(d->goods.Qizlez_link, {{"link", fresh("/dok/L")}});
                 // This entry names two tables, so both adds are needed for an allowed write to
                 // reach dok_link and dok_tros. They are separate datasets, and a refusal of the
                 // first does not stop the second from being tried.
                 add(d->goods.Qizlez1_tros, {{"vid_tros", fresh("T")}, {"iznos", 100}});
             };
         }},
        {"Dm1GoodsReports invoice numbers of issues (Qnfakt5)", "f02", true, false, {"dok1"},
         [](WriteCase& c) {
             auto d = desk(c);
             document(QStringLiteral("isk"), QStringLiteral("firma, cfirma"), {55, QStringLiteral("7#1#55")});
             Query& q = d->reports.Qnfakt5;
             // The parameters are set before the query is opened, since they choose the issues it
             // lists. The partner key 7#1#55 is the same text the issue above was given in cfirma;
             // if the two differed, the list would have no row to edit.
             for (const auto& [name, value] :
                  {std::pair<const char*, QVariant>{"kcg", Kcg}, {"cfirma", QStringLiteral("7#1#55")},
                   {"dok", QStringLiteral("isk")}, {"firdel", QString()}, {"nfakt", 7}})
                 q.setParam(QLatin1String(name), value);
             q.open();
             return [&c, d] {
                 d->use(c.session);
                 change(d->reports.Qnfakt5, "nfakt", 7);
             };
         }},

        // ---- warehouses
        {"Dm1Goods warehouses (Qmag)", "f02", false, false, {"mag"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 Query& q = d->goods.Qmag;
                 if (!q.isActive())
                     q.open();
                 // flipActive() works on the current row, so the list is put on M1 first. As it
                 // turns the state over instead of setting it, a repeated run still changes the
                 // row.
                 q.locate(QStringLiteral("mag"), M1);
                 d->goods.flipActive();
             };
         }},
        {"Dm1Goods kinds of a warehouse (Qmag_dok)", "f02", false, false, {"mag_dok"},
         [](WriteCase& c) {
             auto d = desk(c);
             d->clients.kadesum = goods::WarehouseFormOwner;
             return [&c, d] {
                 d->use(c.session);
                 Query& q = d->goods.Qmag;
                 if (!q.isActive())
                     q.open();
                 q.locate(QStringLiteral("mag"), M1);
                 d->goods.postavigrupa(1);
                 // The seed gives M1 the kinds prd, isk and otkb, so povd is a new one and adding
                 // it inserts a row. The warehouse has to be located and the group chosen before
                 // this call.
                 d->goods.addKind(QStringLiteral("povd"));
             };
         }},

        // ---- items
        {"goods::ItemRegister::create", "f02", false, false, {"parts"},
         [](WriteCase& c) {
             seed();
             return [&c] {
                 // The code is made inside the write, so running the closure twice creates two
                 // items and does not run into a duplicate. The new item goes into group 000,
                 // which seed() inserted.
                 const QString code = fresh("N");
                 goods::ItemRegister(db(), c.session)
                     .create({true, true}, code, {code, QStringLiteral("000"), {}, {}, false});
             };
         }},
        {"goods::ItemRegister::remove", "f02", false, false, {"parts"},
         [](WriteCase& c) {
             seed();
             const QString code = fresh("R");
             // A new item without document lines, so nothing refers to it when it is removed. A1
             // would not do, as the later entries and the lines of document() rest on it.
             item(code);
             return [&c, code] { goods::ItemRegister(db(), c.session).remove({true, false}, QStringLiteral("7#1#") + code); };
         }},
        {"goods::ItemRegister::assignGroup", "f02", false, false, {"grupaproizv", "parts"},
         [](WriteCase& c) {
             seed();
             return [&c] {
                 goods::ItemRegister(db(), c.session)
                     .assignGroup({true, true}, fresh("G"), QStringLiteral("Добавувач"), {QStringLiteral("A1")});
             };
         }},
        {"goods::ItemRegister::raiseSearchRate", "", false, false, {"parts"},
         [](WriteCase& c) {
             seed();
             // The one entry with an empty right: raising the search rate of an item asks for none
             // by name, although it writes to parts.
             return [&c] { goods::ItemRegister(db(), c.session).raiseSearchRate(QStringLiteral("7#1#A1")); };
         }},
        {"Dm1Items current item (Qparts)", "f02", false, false, {"parts"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->items.openItem(QStringLiteral("A1"));
                 // The current item lives in a dataset of the goods module, not of the items
                 // module, though openItem() is what places it on A1. Without that call the edit
                 // would have no chosen row.
                 change(d->goods.Qparts, "opis_item", fresh("Брашно "));
             };
         }},
        {"Dm1Items OEM numbers (Qoem)", "f02", false, false, {"oem"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->items.openItem(QStringLiteral("A1"));
                 add(d->items.Qoem, {{"oem", fresh("O")}});
             };
         }},
        {"Dm1Items colour/size barcodes (Qbarcod_cs)", "f02", false, false, {"barcod_cs"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->items.openItem(QStringLiteral("A1"));
                 add(d->items.Qbarcod_cs, {{"icolor", QStringLiteral("1")}, {"isize", fresh("")}});
             };
         }},
        {"Dm1Items suppliers (Qsupply)", "f02", false, false, {"supply"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->items.openItem(QStringLiteral("A1"));
                 add(d->items.Qsupply, {{"firma", 55}});
             };
         }},
        {"Dm1Items product groups (Qgrupaproizv)", "f02", false, false, {"grupaproizv"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->items.refreshGroups();
                 add(d->items.Qgrupaproizv, {{"grp", fresh("G")}, {"grupa_opis", QStringLiteral("Група")}});
             };
         }},
        {"goods::ItemTools::fold", "f02", false, false, {"dok2", "parts"},
         [](WriteCase& c) {
             auto d = desk(c);
             const QString from = fresh("F"), into = fresh("I");
             item(from);
             item(into);
             const QString key = document(QStringLiteral("prd"));
             // document() writes its line for A1, so it is moved to the item that is to be folded.
             // The code and the full key are changed together to keep them in agreement. This
             // gives the fold a line to carry over in dok2, besides the change in parts.
             db().exec(Sql("update dok2 set itemno=?, citemno=? where dokbroj1=?", {from, QStringLiteral("7#1#") + from, key}));
             auto tools = std::make_shared<goods::ItemTools>(db(), d->shell, d->clients, d->goods, d->items);
             c.kept.push_back(tools);
             // The tools were built on modules that belong to the Desk, so the closure holds the
             // Desk as well as the tools. The item to be folded is opened first, and fold() is
             // given only the one it goes into.
             return [&c, d, tools, from, into] {
                 d->use(c.session);
                 d->items.switches = {true, false};
                 d->items.openItem(from);
                 tools->fold(into);
             };
         }},

        // ---- registers
        {"Dm1GoodsRegisters business units (Qedinici)", "f02", false, false, {"edinici"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 // The register is opened through the module, not by the fallback in add(), and
                 // after the session has been announced. The brands and colours below follow the
                 // same order.
                 d->registers.openRegister(d->registers.Qedinici);
                 add(d->registers.Qedinici, {{"edin", fresh("E")}});
             };
         }},
        {"Dm1GoodsRegisters brands (Qbrendovi)", "f00", false, false, {"brendovi"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->registers.openRegister(d->registers.Qbrendovi);
                 add(d->registers.Qbrendovi, {{"brend", fresh("B")}});
             };
         }},
        {"Dm1GoodsRegisters colours (Qcolors)", "f02", false, false, {"colors"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->registers.openRegister(d->registers.Qcolors);
                 add(d->registers.Qcolors, {{"icolor", fresh("")}, {"opis_color", QStringLiteral("Сина")}});
             };
         }},
        {"goods::numberColours", "f02", false, false, {"colors"},
         [](WriteCase& c) {
             seed();
             db().exec(QStringLiteral("insert into colors (knig, client, icolor, opis_color) values (7,1,'','Сина')"));
             return [&c] { goods::numberColours(db(), c.session); };
         }},
        {"goods::deleteColours", "f02", false, false, {"colors"},
         [](WriteCase& c) {
             seed();
             // deleteColours() is given no colour, just the session, so the colour inserted here
             // is what it has to find.
             db().exec(QStringLiteral("insert into colors (knig, client, icolor, opis_color) values (7,1,'1','Сина')"));
             return [&c] { goods::deleteColours(db(), c.session); };
         }},
        {"Dm3Tariffs customs tariffs (Qcartarifi)", "f02", false, false, {"cartarifi"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->tariffs.openRegister();
                 add(d->tariffs.Qcartarifi, {{"ctarifa", fresh("T")}});
             };
         }},
        {"goods::fillTariffsFromItems", "f02", false, false, {"cartarifi"},
         [](WriteCase& c) {
             seed();
             // This entry has no Desk, so the item group that desk() would set in the session is
             // set by hand. It has to match the kn_pgr of 7#1 given to A1 below, together with a
             // new tariff code for the register to take over.
             c.session.grupap = 1;
             db().exec(Sql("update parts set ctarifa=?, kn_pgr='7#1' where itemno='A1'", {fresh("T")}));
             return [&c] { goods::fillTariffsFromItems(db(), c.session); };
         }},
        {"Dm6Cards card kinds (Qkarticka_vid)", "f02", false, false, {"karticka_vid"},
         [](WriteCase& c) {
             auto d = desk(c);
             return [&c, d] {
                 d->use(c.session);
                 d->cards.openKinds();
                 add(d->cards.Qkarticka_vid, {{"vid_kart", fresh("V")}, {"opis_kart", QStringLiteral("Вид")}});
             };
         }},
        {"Dm6Cards::addCard (Qkart_broja1)", "f02", false, false, {"karticka_broj"},
         [](WriteCase& c) {
             auto d = desk(c);
             // A card belongs to a kind, so a kind has to stand before the kinds are opened and
             // addCard() is called. It is inserted in the arrangement, which keeps karticka_broj
             // the only table the write itself is meant to change.
             db().exec(Sql("insert into karticka_vid (knig, client, vid_kart, opis_kart) values (7,1,?,'Вид')", {fresh("V")}));
             return [&c, d] {
                 d->use(c.session);
                 d->cards.openKinds();
                 d->cards.addCard();
             };
         }},
        {"Dm6Cards::transferValidity", "f02", false, false, {"karticka_broj"},
         [](WriteCase& c) {
             auto d = desk(c);
             const QString vid = fresh("V");
             db().exec(Sql("insert into karticka_vid (knig, client, vid_kart, opis_kart) values (7,1,?,'Вид')", {vid}));
             db().exec(Sql("insert into karticka_broj (knig, client, vid_kart, broj_kart, vazecka) values (7,1,?,1,1)", {vid}));
             return [&c, d, vid] {
                 d->use(c.session);
                 d->cards.openKinds();
                 // The kind is looked up by the fresh name because kinds from an earlier way may
                 // be on the list too. The transfer takes the current kind, whose card 1 was
                 // inserted as valid, so without this step it could work on another kind.
                 d->cards.Qkart_vida0.locate(QStringLiteral("vid_kart"), vid);
                 d->cards.transferValidity(QDate(2025, 12, 31));
             };
         }},
    });
}

} // namespace
} // namespace kovra::test
