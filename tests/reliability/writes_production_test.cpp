// Production's write entry points in the write guard's table: every write
// of the work-order services with the production right f06 in the business
// year (reservations and purchase orders also with the materials right f02
// of the documents they write), every write of the bill-of-materials service with the materials
// right f02, and the production documents of the material records (costing,
// documents from bills, batches) with f02 in the business year, and the
// check-in's time cards and an order's operations with f06 in the year.
//
// Every entry works on tenant 7, client 1, year 2024 (the table's session,
// item group 1): items GP, P and A; order 1-24RN of GP for 10 pieces with a
// material line of A and a labour line of code RR; the bill of GP for one
// piece with the line P 4 and the bill of P for two pieces with A 3.

#include "till_fixture.h"
#include "write_entries.h"

#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "production/batches.h"
#include "production/boms.h"
#include "production/checkin.h"
#include "production/codetables.h"
#include "production/costing.h"
#include "production/dm1_production.h"
#include "production/dm3_production.h"
#include "production/generators.h"
#include "shell/dm1shell.h"
#include "production/orderdesk.h"
#include "production/servicebilling.h"
#include "production/ordermaterials.h"
#include "production/recalculation.h"
#include "production/supplyorders.h"
#include "production/workorders.h"
#include "sales/dm1_sales.h"
#include "sales/issue_reprice.h"
#include "shell/clients.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using production::Boms;
using production::WorkOrders;

// The full key of the arranged order: tenant, client, year and order number joined by '#'.
// arrange() stores it as corderno on the order, its material line and its labour line, so the
// services find all three through this one string. The number alone, 1-24RN, goes into the orderno
// columns and into OrderScope.
const QString Order = QStringLiteral("7#1#2024#1-24RN");

// Runs one statement on the test database, past the services and their guards. It is therefore
// used to lay out data, while the write being checked goes through a service or a dataset.
void exec(const char* sql, const QVariantList& values = {}) { db().exec(data::Sql(sql, values)); }

// Reads one number, mostly a generated key that cannot be written down in advance. The query must
// single out its row: several callers have no WHERE clause and rely on arrange() having put
// exactly one row in the table.
qint64 id(const char* sql) { return db().scalar(sql, {}).toLongLong(); }

// Lays the base data down with plain SQL. The helpers below call it while the write is being
// prepared, so these inserts do not belong to the write that the returned function makes later.
void arrange(WriteCase& c)
{
    // Workstation ws7 has to exist with its client-year 7#1#2024 before a Desk or a
    // DocumentsWindow is built, since both open it by that name in their constructors.
    Scenario(db())
        .tenant(7)
        .client(1, QStringLiteral("Погон ДОО"), {{"grupap", 1}, {"fl6", 1}})
        .year(2024)
        .active(1, 2024)
        .workstation(QStringLiteral("ws7"), {{"grupap", 1}, {"grupaf", 1}, {"kcg", QStringLiteral("7#1#2024")}});
    // Only the raw material A carries a price, 100. P and GP stand at 0, so a value for them has
    // to come from their bills or from documents.
    exec("INSERT INTO parts (knig, grupap, kn_pgr, itemno, citemno, opis_item, em, cena0) VALUES"
         " (7,1,'7#1','GP','7#1#GP','Орман','бр.',0), (7,1,'7#1','P','7#1#P','Страна','бр.',0),"
         " (7,1,'7#1','A','7#1#A','Лепак','кг',100)");
    // The planned quantity of 10 and the material line below belong together: 1 of A a piece times
    // 10 pieces gives the line's kol of 10. Change one and the other no longer fits.
    exec("INSERT INTO rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, orderno2, itemno, citemno,"
         " plankol, user_id) VALUES (7,1,2024,'RN',1,'1-24RN',?,'1-24RN','GP','7#1#GP',10,'ana')",
         {Order});
    exec("INSERT INTO rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, citemno2, mag, kol1, kol)"
         " VALUES (7,1,2024,'1-24RN',?,10,'A','7#1#A','M1',1,10)",
         {Order});
    // The labour code must be on file with its rate of 300, and the order's labour line repeats
    // that rate next to its own time of 1. A second code needs its own row here, as the addLabour
    // entry shows.
    exec("INSERT INTO rn_kodraka (knig, client, kn_cli, kod, kck, cena) VALUES (7,1,'7#1','RR','7#1#RR',300)");
    exec("INSERT INTO rn_raka (knig, client, corderno, kod, kck, casvkup, cena) VALUES (7,1,?,'RR','7#1#RR',1,300)",
         {Order});
    // The two heads form a two-level structure with different base quantities. One GP takes 4 P;
    // the bill of P is for 2 pieces, so 4 P are two runs of it and take 2 x 3 = 6 A. The order's
    // 10 GP would come to 60 A by the bills, while its own material line says 10.
    exec("INSERT INTO sostav1 (kn_pgr, knig, grupap, itemno1, citemno1, kol1) VALUES"
         " ('7#1',7,1,'GP','7#1#GP',1), ('7#1',7,1,'P','7#1#P',2)");
    // Bill lines hang on their head by the item key citemno1, not by a numeric id, so they can be
    // inserted without reading back the heads' generated keys.
    exec("INSERT INTO sostav2 (citemno1, itemno2, citemno2, kol2, mag) VALUES"
         " ('7#1#GP','P','7#1#P',4,'M1'), ('7#1#P','A','7#1#A',3,'M1')");
    // The items and bills above are stored under item group 1, so the session must carry the same
    // group for a service to look among them.
    c.session.grupap = 1;
}

// Lays out the data at once and hands back the write as a function to be run later. The function
// holds the case by reference, so the case must outlive it.
std::function<void()> onOrders(WriteCase& c, std::function<void(WorkOrders&)> work)
{
    arrange(c);
    auto switches = std::make_shared<production::ChangeSwitches>();
    // All three switches are on, so that the window's own permission to add or change is not what
    // stops a write and the outcome is left to the rights of the session.
    switches->mozeNov = switches->mozePromeni = switches->wholeDocument = true;
    // Kept with the case as well as in the returned function, so the switches live on for as long
    // as the case does, whatever becomes of copies of the function.
    c.kept.push_back(switches);
    return [&c, switches, work] {
        // Made inside the function, so it takes the session as it stands when the write runs. Made
        // outside, it would be bound to the session as it was while the data was being laid out.
        WorkOrders orders(db(), c.session, *switches);
        work(orders);
    };
}

// A service of the work-order desk made inside the write, on the table's
// session and with both switches of the window on.
template <class Service>
std::function<void()> onService(WriteCase& c, std::function<void(Service&)> work)
{
    // Runs after anything its caller inserted first, such as covered(). Such earlier rows must
    // spell out their keys, because the tenant, the items and the order do not exist yet at that
    // point.
    arrange(c);
    auto switches = std::make_shared<production::ChangeSwitches>();
    // Unlike onOrders(), this leaves wholeDocument at its default. An entry that needs it has to
    // go through a helper that sets it.
    switches->mozeNov = switches->mozePromeni = true;
    c.kept.push_back(switches);
    return [&c, switches, work] {
        // Any service constructed from database, session and switches fits here. It is built anew
        // for each run, on the session of that moment.
        Service service(db(), c.session, *switches);
        work(service);
    };
}

using production::OrderDesk;
using production::OrderMaterials;

// The currency's code with its printed mark. It is handed to the two order-desk writes that
// produce goods documents, reserve and orderFromSuppliers.
const production::CurrencyMark Denars{QStringLiteral("MKD"), QStringLiteral("ден")};

// What was issued to, and is in stock for, the order's material A in M1,
// and A's supplier.
void covered()
{
    // Together with the order line of 10 A these rows leave something for each way of covering it:
    // 2 are issued already, 5 are in stock, and 10 - 2 - 5 = 3 are covered by neither and can go
    // to the supplier.
    exec("INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, orderno) VALUES"
         " (7,1,2024,'7#1#2024','M1','trbp',1,'7#1#2024#M1#trbp#1','1-24RN')");
    // The issue is worth 200 for 2 of A, which is 100 each and so agrees with A's price in parts.
    // Column itemno2 names the product GP for which the material was drawn.
    exec("INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, itemno2, kol0, pobaruva_m1) VALUES"
         " (7,1,2024,'M1','trbp','7#1#2024#M1#trbp#1','A','GP',2,200)");
    // The stock row's kcgmi joins client-year, warehouse and item. The followMaterialPrice entry
    // puts the same form of key on an order line.
    exec("INSERT INTO zaliha (knig, client, godina, mag, itemno, kolicina, kcgmi) VALUES"
         " (7,1,2024,'M1','A',5,'7#1#2024#M1#A')");
    // Without a supplier row for A there would be no firm to address a purchase order to.
    exec("INSERT INTO supply (knig, itemno, citemno, firma, fcode, pe) VALUES (7,'A','7#1#A',5,'A-5',0)");
}

// The same pattern as onOrders(), with the bills' own switch type: data first, the switches kept
// with the case, and the service made when the write runs.
std::function<void()> onBoms(WriteCase& c, std::function<void(Boms&)> work)
{
    arrange(c);
    auto switches = std::make_shared<production::BomSwitches>();
    switches->mozePromeni = switches->wholeDocument = true;
    c.kept.push_back(switches);
    return [&c, switches, work] {
        Boms boms(db(), c.session, *switches);
        work(boms);
    };
}

// The production parts of DM1 and DM3 on the workstation, following the
// session the write runs in.
struct Desk {
    // The constructor opens workstation ws7, so arrange() must have run before. The change switch
    // is set on dm1, whose bill datasets are edited here; nothing is switched on for dm3.
    Desk()
    {
        shell.openQcomp(QStringLiteral("ws7"), QStringLiteral("7"));
        dm1.switches.mozePromeni = true;
    }
    // Moves the open datasets to the session of this run. It has to come before the work, because
    // the Desk is built once during preparation and would otherwise go on with the data it was
    // opened on.
    void use(const data::Session& s) { (void)shell.activation.reopenDatasets(s); }

    // Declared before dm1 and dm3 because both are initialised with it. Members are built in this
    // order and destroyed in reverse, so the shell also outlasts the two that refer to it.
    shell::Dm1Shell shell;
    production::Dm1Production dm1{db(), shell};
    production::Dm3Production dm3{db(), shell};
};

// A row appended with `values` and posted, when its guard lets it in.
void add(data::Query& q, std::initializer_list<std::pair<const char*, QVariant>> values)
{
    q.append();
    // A refused append leaves no new row to fill, so neither the fields nor the post are touched.
    // The refusal then shows as an unchanged table and not as an error from setting a field.
    if (q.lastOperationAborted())
        return;
    // Fields are set in the order given, and the row reaches the table only with the post that
    // follows.
    for (const auto& [field, value] : values)
        q.fieldByName(QLatin1String(field))->setValue(value);
    q.post();
}

// A write through one of the datasets, on the desk opened for the session.
std::function<void()> onDesk(WriteCase& c, std::function<void(Desk&)> work)
{
    // Must come before the Desk is made, since its constructor opens the workstation that is
    // inserted here.
    arrange(c);
    auto d = std::make_shared<Desk>();
    c.kept.push_back(d);
    return [&c, d, work] {
        // First the session, then the work: the datasets read their rights and keys from what
        // use() has just put in place.
        d->use(c.session);
        work(*d);
    };
}

// Looked up when needed, as the id is given out by the database. The bills hold one head for GP,
// so the query yields one value.
qint64 gpHead() { return id("SELECT idsostav1 FROM sostav1 WHERE itemno1='GP'"); }

// The order's goods documents: raw-material warehouse M1 (requisitions,
// receipts) with 5 of A, goods warehouse M2 (receipts from production,
// price basis 1) at -3 of P; a receipt from production of 2 GP for order
// 1-24RN and its requisition of 8 P worth 400 for GP.
const QString Receipt = QStringLiteral("7#1#2024#M2#prp#1");
// Goods document keys are built from the client-year, the warehouse, the document kind and the
// number within that kind. Both documents are number 1; warehouse and kind keep them apart.
const QString Requisition = QStringLiteral("7#1#2024#M1#trbp#1");

// Adds the goods side to the order of arrange(): warehouses, the document kinds they may hold,
// document heads and lines. The costing, generator and batch entries all start from it.
void documents(WriteCase& c)
{
    arrange(c);
    Scenario(db()).goodsKinds();
    exec("INSERT INTO mag (knig, client, mag, cmag, vid, cgrupa) VALUES (7,1,'M1','7#1#M1','M',0),"
         " (7,1,'M2','7#1#M2','M',1)");
    // Pairs a warehouse with a document kind it works with. M1 takes requisitions and both sorts
    // of receipt, so a generator can write its requisition there, while M2 has the receipt from
    // production.
    exec("INSERT INTO mag_dok (knig, client, mag, dok, magdok) VALUES (7,1,'M1','trbp','M1#trbp'),"
         " (7,1,'M1','prd','M1#prd'), (7,1,'M1','prp','M1#prp'), (7,1,'M2','prp','M2#prp')");
    // The first two heads carry the order number and so fall within the order's scope; the two prd
    // receipts have none and just supply stock. The value of 400 stands on the requisition while
    // the receipt is still at 0, which gives costing a difference to write. All dates lie in March
    // 2024, the month the batch entries work on.
    exec("INSERT INTO dok1 (knig, client, godina, kcg, mag, cmag, dok, broj, dokbroj1, data, orderno, pobaruva_m1) VALUES"
         " (7,1,2024,'7#1#2024','M2','7#1#M2','prp',1,?,'2024-03-05','1-24RN',0),"
         " (7,1,2024,'7#1#2024','M1','7#1#M1','trbp',1,?,'2024-03-05','1-24RN',400),"
         " (7,1,2024,'7#1#2024','M1','7#1#M1','prd',1,'7#1#2024#M1#prd#1','2024-03-01','',0),"
         " (7,1,2024,'7#1#2024','M2','7#1#M2','prd',1,'7#1#2024#M2#prd#1','2024-03-01','',0)",
         {Receipt, Requisition});
    // The quantities follow from the bill: 2 GP received at 4 P each make the 8 P of the
    // requisition, and its 400 is 50 for a P or 200 for a GP. Receipts fill kol_vl and the issue
    // fills kol_iz. The shortage of P in M2 is made by a receipt of -3, not by an issue.
    exec("INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, itemno2, kol0, kol_vl, kol_iz,"
         " pobaruva_m1) VALUES (7,1,2024,'M2','prp',?,'GP','7#1#GP','P',2,2,0,0),"
         " (7,1,2024,'M1','trbp',?,'P','7#1#P','GP',8,0,8,400),"
         " (7,1,2024,'M1','prd','7#1#2024#M1#prd#1','A','7#1#A','',5,5,0,0),"
         " (7,1,2024,'M2','prd','7#1#2024#M2#prd#1','P','7#1#P','',-3,-3,0,0)",
         {Receipt, Requisition});
}

// Options for the generator writes: changes allowed, quantities not held to the stock. The
// arranged stock is small, 5 of A in M1 and -3 of P in M2, so a cap could leave a generator with
// nothing to write.
production::PullOptions mayChange()
{
    production::PullOptions o;
    o.mayChange = true;
    o.capAtStock = false;
    return o;
}

// A production-documents write on the table's session, the documents above arranged.
std::function<void()> onDocuments(WriteCase& c, std::function<void(const data::Session&)> work)
{
    // Here the documents are laid out beforehand, and the work receives the session itself, from
    // which it makes its own service during the run.
    documents(c);
    return [&c, work] { work(c.session); };
}

// The material-records window's goods and sales parts on workstation ws7,
// following the session the write runs in: the generators write their
// requisitions through the outgoing tab's datasets. The operator has the
// materials right in `users`, where the goods part's own guards read it.
struct DocumentsWindow {
    // The members below are built before this body runs, so none of them can rely on the user row
    // in its constructor. Within the body the order counts: first the operator, then ws7 is tied
    // to that operator, and last the workstation is opened, so that it already reads the right
    // user.
    explicit DocumentsWindow(const data::Session& s)
    {
        // This right sits in the users table and stays put whichever session the write later runs
        // under, since use() does not touch it. A change of rights in the session is thus seen
        // apart from the goods part's own guards.
        Scenario(db(), s).user(s.userId, QStringLiteral("Ана"), {QStringLiteral("f02")});
        exec("UPDATE comp SET user_id=? WHERE comp_id='ws7'", {s.userId});
        shell.openQcomp(QStringLiteral("ws7"), QStringLiteral("7"));
    }
    void use(const data::Session& s)
    {
        (void)shell.activation.reopenDatasets(s);
        // Comes after the datasets have been reopened, so the activation steps work on the new
        // session's data and not on the previous one's.
        shell.activation.runActivationSteps(false);
    }

    // Declared first so that it is in place before the parts below are built and goes away after
    // they are gone.
    QuietDialogs quiet;
    // From here on the order of declaration is an order of dependence: each part is initialised
    // with ones above it, up to sales, which needs all four. Moving a member up would pass on a
    // reference to something not yet built.
    shell::Dm1Shell shell;
    shell::Dm1Clients clients{shell};
    ledger::Dm1Ledger ledger{shell};
    goods::Dm1Goods goods{db(), shell, clients, ledger};
    sales::Dm1Sales sales{db(), shell, clients, ledger, goods};
};

// A production-documents write on the window, the documents above arranged.
std::function<void()> onWindow(WriteCase& c, std::function<void(DocumentsWindow&)> work)
{
    // Has to precede the window, whose constructor updates and opens ws7 and therefore needs the
    // row that arrange() inserts by way of documents().
    documents(c);
    // The operator is written to users and comp here, from the session as it stands during
    // preparation. Later runs reopen the datasets through use() but do not write these two rows
    // again.
    auto w = std::make_shared<DocumentsWindow>(c.session);
    c.kept.push_back(w);
    return [&c, w, work] {
        w->use(c.session);
        work(*w);
    };
}

// Tables listed with an entry are those its write concerns. The documents' heads and lines are
// named together, since a generator may touch either.
const QStringList DocumentTables{"dok1", "dok2"};

// An order write can reach the head, the materials or the labour, and a change in a line may carry
// over to the head, so the three are listed as one group.
const QStringList OrderTables{"rn_nalog", "rn_sostav", "rn_raka"};
const QStringList BillTables{"sostav1", "sostav2"};

TEST(WritesProduction, EveryWriteOfWorkOrdersAndBillsPassesTheGuard)
{
    // Each row gives the write's name, the rights it needs (two are separated by a space), whether
    // it is bound to the business year, the tables concerned, and a function that lays out the
    // data and returns the write. A new write method needs a row of its own. The write must stay
    // inside the returned function, or it would run as part of the preparation.
    checkWriteEntries({
        {"WorkOrders::create", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onOrders(c, [](WorkOrders& o) {
                 production::NewOrder n;
                 n.rn_vid = QStringLiteral("RN");
                 o.create(n);
             });
         }},
        {"WorkOrders::setPriceAndQuantity", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onOrders(c, [](WorkOrders& o) {
                 // Price 50 and quantity 12. The arranged order plans 10 pieces, so the write
                 // really changes the row.
                 o.setPriceAndQuantity(Order, core::Currency::fromUnits(50), core::Currency::fromUnits(12));
             });
         }},
        {"WorkOrders::setCostsAndMarkup", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onOrders(c, [](WorkOrders& o) { o.setCostsAndMarkup(Order, 500, 20); }); }},
        {"WorkOrders::setMarkup", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onOrders(c, [](WorkOrders& o) { o.setMarkup(Order, 700); }); }},
        {"WorkOrders::saveMaterial", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onOrders(c, [](WorkOrders& o) {
                 production::MaterialLine l;
                 l.itemno2 = QStringLiteral("A");
                 l.mag = QStringLiteral("M1");
                 o.saveMaterial(Order, l);
             });
         }},
        {"WorkOrders::removeMaterial", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // The id is read without a condition because the order has a single material line. A
             // second line in arrange() would make this lookup ambiguous.
             return onOrders(c, [](WorkOrders& o) { o.removeMaterial(Order, id("SELECT idrn_sostav FROM rn_sostav")); });
         }},
        {"WorkOrders::saveLabour", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onOrders(c, [](WorkOrders& o) {
                 production::LabourLine l;
                 l.kod = QStringLiteral("RR");
                 l.casvkup = core::Currency::fromUnits(2);
                 o.saveLabour(Order, l);
             });
         }},
        {"WorkOrders::removeLabour", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // As with the material, this counts on the one labour line that arrange() inserts.
             return onOrders(c, [](WorkOrders& o) { o.removeLabour(Order, id("SELECT idrn_raka FROM rn_raka")); });
         }},
        {"WorkOrders::remove", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onOrders(c, [](WorkOrders& o) { o.remove(Order); }); }},
        {"OrderMaterials::fromBom", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.fromBom(Order); });
         }},
        {"OrderMaterials::fromRequisitions", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // The issued quantity that the write reads from requisitions must be there first;
             // arrange() alone makes no goods documents.
             covered();
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.fromRequisitions(Order); });
         }},
        {"OrderMaterials::addItem", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.addItem(Order, QStringLiteral("P")); });
         }},
        {"OrderMaterials::addLabour", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // The order already has labour of code RR, so a second code is put on file for this
             // entry to add.
             exec("INSERT INTO rn_kodraka (knig, client, kn_cli, kod, kck, cena) VALUES (7,1,'7#1','MS','7#1#MS',80)");
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.addLabour(Order, {QStringLiteral("MS")}); });
         }},
        {"OrderMaterials::refresh", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             covered();
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.refresh(Order); });
         }},
        {"OrderMaterials::reserve", "f06 f02", true, false, {"rn_sostav", "dok1", "dok2"},
         [](WriteCase& c) {
             // Reserving writes goods documents as well as the order's lines. That is why the
             // entry asks for both rights and lists the document tables next to rn_sostav.
             covered();
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.reserve(Order, Denars); });
         }},
        {"OrderMaterials::orderFromSuppliers", "f06 f02", true, false, {"rn_sostav", "dok1", "dok2"},
         [](WriteCase& c) {
             // Relies on covered() for the supplier of A and for the part of the need that stock
             // does not meet.
             covered();
             return onService<OrderMaterials>(c, [](OrderMaterials& m) { m.orderFromSuppliers(Order, Denars); });
         }},
        {"Checkin::scan", "f06", true, false, {"tex_kartoni"},
         [](WriteCase& c) {
             arrange(c);
             // The scanned text has the arranged order's number in the middle. The scan takes no
             // switches, so the service is made for this single call and nothing has to be kept
             // with the case.
             return [&c] { production::Checkin(db(), c.session).scan(QStringLiteral("20/1-24RN/1"), QDateTime::currentDateTime()); };
         }},
        {"Checkin::addAllOperations", "f06", true, false, {"rn_oper2"},
         [](WriteCase& c) {
             arrange(c);
             // The order can only be given operations that exist in the code table, and arrange()
             // leaves that table alone, so one is inserted here.
             exec("INSERT INTO rn_operacii (knig, client, operacija, opis) VALUES (7,1,10,'Сечење')");
             auto switches = std::make_shared<production::ChangeSwitches>();
             // One switch is enough here: operations are added to an existing order. The entry
             // builds its own switches because Checkin takes them with the call and not in its
             // constructor, so onService() does not fit.
             switches->mozePromeni = true;
             c.kept.push_back(switches);
             return [&c, switches] { production::Checkin(db(), c.session).addAllOperations(Order, *switches); };
         }},
        {"OrderDesk::numberBox", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(
                 c, [](OrderDesk& d) { d.numberBox(QStringLiteral("RN"), QStringLiteral("5"), 1, 0); });
         }},
        {"OrderDesk::newOrderInPlan", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.newOrderInPlan(QStringLiteral("RN"), 2); });
         }},
        {"OrderDesk::newPlan", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onService<OrderDesk>(c, [](OrderDesk& d) { d.newPlan(QStringLiteral("RN")); }); }},
        {"OrderDesk::toggle", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.toggle(Order, QStringLiteral("aktiven")); });
         }},
        {"OrderDesk::setPlanProduct", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // P instead of the order's present product GP, so that there is a change to write.
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.setPlanProduct(Order, QStringLiteral("P")); });
         }},
        {"OrderDesk::setProduct", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.setProduct(Order, QStringLiteral("P")); });
         }},
        {"OrderDesk::setPartner", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onService<OrderDesk>(c, [](OrderDesk& d) { d.setPartner(Order, 14); }); }},
        {"OrderDesk::cycleCurrency", "f06", true, false, OrderTables,
         [](WriteCase& c) { return onService<OrderDesk>(c, [](OrderDesk& d) { d.cycleCurrency(Order); }); }},
        {"OrderDesk::saveGeneral", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(
                 c, [](OrderDesk& d) { d.saveGeneral(Order, {{"objekt", QStringLiteral("Хотел")}}); });
         }},
        {"OrderDesk::addSubOrder", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             // The order of steps matters: onService() inserts the order, the update below then
             // makes it a numbered part of main order G1, and the returned write runs last. Before
             // onService() the update would find no row. It needs no condition, as there is one
             // order.
             auto write = onService<OrderDesk>(c, [](OrderDesk& d) { d.addSubOrder(Order); });
             exec("UPDATE rn_nalog SET glavennalog='G1', podnalog=1");
             return write;
         }},
        {"OrderDesk::setStateBox", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.setStateBox(Order, QStringLiteral("fp1"), true); });
         }},
        {"OrderDesk::takeVehicle", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             return onService<OrderDesk>(c, [](OrderDesk& d) {
                 d.takeVehicle(Order, {14, QStringLiteral("Голф"), QStringLiteral("SK-1234-AB"), QStringLiteral("WVW")});
             });
         }},
        {"OrderDesk::linkFiles", "f06", true, false, {"dok_link"},
         [](WriteCase& c) {
             // The link is a row in dok_link, so that table is listed and not the order's own
             // three.
             return onService<OrderDesk>(c, [](OrderDesk& d) { d.linkFiles(Order, {QStringLiteral("/d/nacrt.pdf")}); });
         }},
        {"Boms::addHead", "f02", false, false, BillTables,
         [](WriteCase& c) { return onBoms(c, [](Boms& b) { b.addHead(QStringLiteral("A")); }); }},
        {"Boms::updateHead", "f02", false, false, BillTables,
         [](WriteCase& c) {
             return onBoms(c, [](Boms& b) {
                 // Reads the whole head, changes one field and writes it back, so the other fields
                 // keep their values. The dereference needs the head to exist, which arrange()
                 // sees to. The base quantity goes from 1 to 5.
                 production::BomHead h = *b.head(gpHead());
                 h.kol1 = core::Currency::fromUnits(5);
                 b.updateHead(h);
             });
         }},
        {"Boms::removeHead", "f02", false, false, BillTables,
         [](WriteCase& c) { return onBoms(c, [](Boms& b) { b.removeHead(gpHead()); }); }},
        {"Boms::saveLine", "f02", false, false, BillTables,
         [](WriteCase& c) {
             return onBoms(c, [](Boms& b) {
                 production::BomLine l;
                 l.itemno2 = QStringLiteral("A");
                 // Adds A directly under GP, whose bill so far has the one line of P. The head is
                 // named by id here, while the line names its item.
                 b.saveLine(gpHead(), l);
             });
         }},
        {"Boms::removeLine", "f02", false, false, BillTables,
         [](WriteCase& c) {
             // There are two bill lines, P under GP and A under P; the condition picks the first.
             return onBoms(c, [](Boms& b) { b.removeLine(id("SELECT idsostav2 FROM sostav2 WHERE itemno2='P'")); });
         }},
        {"Boms::copyInto", "f02", false, false, BillTables,
         [](WriteCase& c) {
             return onBoms(c, [](Boms& b) {
                 // A has no bill in the arranged data, so its head is made first and the id it
                 // returns is the target of the copy from GP.
                 b.copyInto(b.addHead(QStringLiteral("A")), QStringLiteral("GP"), {});
             });
         }},
        {"Boms::flattenAll", "f02", false, false, BillTables,
         [](WriteCase& c) { return onBoms(c, [](Boms& b) { b.flattenAll(); }); }},
        {"Boms::unitPrice", "f02", false, false, BillTables,
         [](WriteCase& c) {
             // Takes the head of P because its bill is made for two pieces; GP's is already for
             // one.
             return onBoms(c, [](Boms& b) { b.unitPrice(id("SELECT idsostav1 FROM sostav1 WHERE itemno1='P'")); });
         }},
        {"Boms::unitPriceAll", "f02", false, false, BillTables,
         [](WriteCase& c) { return onBoms(c, [](Boms& b) { b.unitPriceAll(); }); }},
        {"Dm1Production bill heads (Qsostav1)", "f02", false, false, BillTables,
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 // The bill datasets must be open before a row can be appended. A is used because
                 // GP and P have their heads already.
                 d.dm1.openBills();
                 add(d.dm1.Qsostav1, {{"itemno1", QStringLiteral("A")}});
             });
         }},
        {"Dm1Production bill lines (Qsostav2)", "f02", false, false, BillTables,
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 d.dm1.openBills();
                 // The new line names no head, so it belongs to whichever head is current in
                 // Qsostav1. Without moving to GP first it could land under the other bill.
                 d.dm1.Qsostav1.locate(QStringLiteral("itemno1"), QStringLiteral("GP"));
                 add(d.dm1.Qsostav2, {{"itemno2", QStringLiteral("A")}, {"kol2", 2}});
             });
         }},
        {"Dm1Production kinds (Qrn_vidovi)", "f02", false, false, {"rn_vidovi"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 // A code table has to be opened for the shell before a row is added. The same two
                 // steps, open and add, make up the other code table entries below.
                 production::openCodeTable(d.dm1.Qrn_vidovi, d.shell);
                 add(d.dm1.Qrn_vidovi, {{"rn_vid", QStringLiteral("RN")}});
             });
         }},
        {"Dm1Production work units (Qrn_edinici)", "f02", false, false, {"rn_edinici"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm1.Qrn_edinici, d.shell);
                 add(d.dm1.Qrn_edinici, {{"rnedin", QStringLiteral("P1")}});
             });
         }},
        {"Dm3Production labour codes (Qrn_kodraka)", "f02", false, false, {"rn_kodraka"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm3.Qrn_kodraka, d.shell);
                 // A new code, because RR is already on file from arrange().
                 add(d.dm3.Qrn_kodraka, {{"kod", QStringLiteral("MS")}});
             });
         }},
        {"Dm3Production model types (Qrn_modeltip)", "f02", false, false, {"rn_modeltip"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm3.Qrn_modeltip, d.shell);
                 add(d.dm3.Qrn_modeltip, {{"tip", QStringLiteral("T")}});
             });
         }},
        {"Dm3Production seasons (Qsezoni)", "f02", false, false, {"sezoni"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm3.Qsezoni, d.shell);
                 add(d.dm3.Qsezoni, {{"sezona", QStringLiteral("L25")}});
             });
         }},
        {"Dm3Production operations (Qrn_operacii)", "f02", false, false, {"rn_operacii"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm3.Qrn_operacii, d.shell);
                 add(d.dm3.Qrn_operacii, {{"operacija", 10}});
             });
         }},
        {"Dm3Production kinds of carriage (Qtr_vidprev)", "f02", false, false, {"tr_vidprev"},
         [](WriteCase& c) {
             return onDesk(c, [](Desk& d) {
                 production::openCodeTable(d.dm3.Qtr_vidprev, d.shell);
                 add(d.dm3.Qtr_vidprev, {{"vidprev", QStringLiteral("J")}});
             });
         }},
        {"Costing::recalculate", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onDocuments(c, [](const data::Session& s) {
                 // The scope is made from the run's session and the order's number. The arranged
                 // figures put the requisition's 400 against 2 GP received, which is 200 a piece.
                 production::Costing(db(), s).recalculate(production::OrderScope::of(s, QStringLiteral("1-24RN"), false));
             });
         }},
        {"Costing::spreadByWeight", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onDocuments(c, [](const data::Session& s) {
                 production::Costing(db(), s).spreadByWeight(production::OrderScope::of(s, QStringLiteral("1-24RN"), false));
             });
         }},
        {"Costing::recalculateZeroPrice", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onDocuments(c, [](const data::Session& s) {
                 // Aimed at the arranged receipt, which still has a value of 0.
                 production::Costing(db(), s).recalculateZeroPrice(
                     production::OrderScope::of(s, QStringLiteral("1-24RN"), false), Receipt);
             });
         }},
        {"Costing::recalculateFromIssue", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onDocuments(c, [](const data::Session& s) {
                 // The issue comes first and the receipt second. Both are plain strings, so a swap
                 // would compile and aim the write at the wrong documents.
                 production::Costing(db(), s).recalculateFromIssue(
                     production::OrderScope::of(s, QStringLiteral("1-24RN"), false), Requisition, Receipt);
             });
         }},
        {"Recalculation::run", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onDocuments(c, [](const data::Session& s) {
                 // The repricing of issue lines belongs to the sales part and is handed in as a
                 // function.
                 production::Recalculation(db(), s, &sales::repriceIssueLine).run({QStringLiteral("1-24RN")});
             });
         }},
        {"followMaterialPrice", "f06", true, false, OrderTables,
         [](WriteCase& c) {
             arrange(c);
             // arrange() leaves kcgmi unset on the order line. It must equal the key passed below
             // (client-year, warehouse, item), or the new price would find no line to follow.
             exec("UPDATE rn_sostav SET kcgmi='7#1#2024#M1#A'");
             // Left at their defaults, unlike in the helpers above: this write follows a changed
             // material price and is not an edit in the order's window.
             auto switches = std::make_shared<production::ChangeSwitches>();
             c.kept.push_back(switches);
             return std::function<void()>([&c, switches] {
                 production::followMaterialPrice(db(), c.session, *switches, QStringLiteral("7#1#2024#M1#A"),
                                                 QStringLiteral("1-24RN"), core::Currency::fromUnits(7));
             });
         }},
        {"Generators::pullOrder", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 // The receipt of 2 GP is the starting point; by the bill it calls for 2 x 4 = 8
                 // P.
                 production::Generators(w.goods, w.sales).pullOrder(Receipt, mayChange());
             });
         }},
        {"Generators::pullProduct", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 production::Generators(w.goods, w.sales).pullProduct(Receipt, QStringLiteral("GP"), QString(),
                                                                      mayChange());
             });
         }},
        {"Generators::handOver", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 // Starts from the requisition, where the two pull entries start from the receipt.
                 production::Generators(w.goods, w.sales).handOver(Requisition, mayChange());
             });
         }},
        {"Batches::issueRawStock", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 // Month 3 of 2024 is the month of the arranged documents. The result of
                 // monthlyOrder is dereferenced at once, so it must be given a month it can turn
                 // into an order.
                 production::Batches(w.goods, w.sales)
                     .issueRawStock(QStringLiteral("M1"), *production::monthlyOrder(QStringLiteral("3"), 2024, QString()));
             });
         }},
        {"Batches::balanceNegativeStock", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 // M2 is the warehouse where P stands at -3, and the range from 1 to 31 March
                 // takes in the receipt of 1 March that put it there. Another warehouse or month
                 // would leave nothing to balance.
                 production::Batches(w.goods, w.sales)
                     .balanceNegativeStock(QStringLiteral("M2"), QStringLiteral("3/24"), QDate(2024, 3, 1),
                                           QDate(2024, 3, 31), false, false);
             });
         }},
        {"Batches::pullWithDates", "f02", true, false, DocumentTables,
         [](WriteCase& c) {
             return onWindow(c, [](DocumentsWindow& w) {
                 // The end of the month is passed before its start. Both are dates, so the
                 // compiler would not notice an exchange.
                 production::Batches(w.goods, w.sales)
                     .pullWithDates(Receipt, QStringLiteral("1-24RN"), QDate(2024, 3, 31), QDate(2024, 3, 1), true, true,
                                    mayChange());
             });
         }},
    });
}

// The purchasing of a plan from its plan document (an order "plpor" of
// plan 3 of kind RN in M1, with a line of A to order from partner 5 and to
// reserve); order 1-24RN belongs to plan 3.
const QString PlanDocument = QStringLiteral("7#1#2024#M1#plpor#1");

// Prepares a plan's document on top of the order of arrange(). SupplyOrders takes no switches, so
// there is nothing to keep with the case.
std::function<void()> onPlan(WriteCase& c, std::function<void(production::SupplyOrders&)> work)
{
    arrange(c);
    // Ties the order to plan 3, the number on the document's head. The updates here need no
    // condition because arrange() makes one order with one material line.
    exec("UPDATE rn_nalog SET plan_broj=3");
    exec("UPDATE rn_sostav SET kol2=10");
    exec("INSERT INTO dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, rn_vid, plan_broj) VALUES"
         " (7,1,2024,'7#1#2024','M1','plpor',1,?,'RN',3)",
         {PlanDocument});
    // The document's single line is for 4 of item P, and recordDelivery looks it up by that item.
    // Changing the item here means changing that query as well.
    exec("INSERT INTO dok2 (knig, client, godina, mag, dok, dokbroj1, itemno, citemno, kol0, kol_por, cena01, nb2,"
         " cena3) VALUES (7,1,2024,'M1','plpor',?,'P','7#1#P',4,4,2,5,1)",
         {PlanDocument});
    return [&c, work] {
        // Made when the write runs, so it works on the session of that moment.
        production::SupplyOrders orders(db(), c.session);
        work(orders);
    };
}

TEST(WritesProduction, EveryWriteOfAPlansPurchasingPassesTheGuard)
{
    // Purchasing writes goods documents only, in heads and lines, hence the materials right and no
    // order tables.
    const QStringList tables{"dok1", "dok2"};
    checkWriteEntries({
        {"SupplyOrders::takeMaterials", "f02", true, false, tables,
         [](WriteCase& c) {
             return onPlan(c, [](production::SupplyOrders& o) { o.takeMaterials(PlanDocument, QStringLiteral("RN")); });
         }},
        {"SupplyOrders::generateOrders", "f02", true, false, tables,
         [](WriteCase& c) { return onPlan(c, [](production::SupplyOrders& o) { o.generateOrders(PlanDocument); }); }},
        {"SupplyOrders::reserve", "f02", true, false, tables,
         [](WriteCase& c) { return onPlan(c, [](production::SupplyOrders& o) { o.reserve(PlanDocument); }); }},
        {"SupplyOrders::recordDelivery", "f02", true, false, tables,
         [](WriteCase& c) {
             return onPlan(c, [](production::SupplyOrders& o) {
                 // The line is found by its item, which is enough because the plan document has
                 // one line and this preparation inserts no others.
                 o.recordDelivery(id("SELECT iddok2 FROM dok2 WHERE itemno='P'"), 2, core::Currency::fromUnits(3),
                                  QDate(2024, 5, 2));
             });
         }},
        {"SupplyOrders::scheduleAll", "f02", true, false, tables,
         [](WriteCase& c) {
             return onPlan(c, [](production::SupplyOrders& o) {
                 o.scheduleAll(PlanDocument, core::Currency::fromUnits(1), QDate(2024, 5, 2));
             });
         }},
    });
}

// A service job billed at the till's client-year: job 3-24SV of partner 56
// with one line of two A1 at 150, into an invoice of M1 or into the open
// day's bill; the document and the job's link with the materials right.
const QString ServiceJob = QStringLiteral("7#1#2024#3-24SV");

std::function<void()> onServiceJob(WriteCase& c, bool bill, std::function<void(Till&, const data::Session&)> work)
{
    // The till takes the place of arrange() here and must come first: the rows below are keyed
    // from the session of the case it was given. The flag chooses whether a bill is to be open.
    auto t = std::make_shared<Till>(c, bill);
    c.kept.push_back(t);
    const data::Session& s = c.session;
    Scenario(db(), s).partner(56, QStringLiteral("Купувач"));
    // The combined keys come from the goods part's own helpers, so they have the form its lookups
    // expect.
    exec("INSERT INTO mag (knig, client, mag, cmag, vid, f_brzo) VALUES (?,?,'M1',?,'M',1)",
         {s.knig, s.client, goods::cmag(s.knig, s.client, QStringLiteral("M1"))});
    // Lets M1 hold documents of kind isk.
    exec("INSERT INTO mag_dok (knig, client, mag, dok, magdok) VALUES (?,?,'M1','isk',?)",
         {s.knig, s.client, goods::magdok(QStringLiteral("M1"), QStringLiteral("isk"))});
    // The columns come from the session but the key ServiceJob is a fixed text for tenant 7,
    // client 1, year 2024. The two agree only while the till's session is in that client-year.
    exec("INSERT INTO rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, firma, cfirma, user_id)"
         " VALUES (?,?,?,'SV',3,'3-24SV',?,56,?,?)",
         {s.knig, s.client, s.godina, ServiceJob, s.cfirma(56), s.userId});
    // The job's one line comes to 2 x 150 = 300, the amount to be billed.
    exec("INSERT INTO rn_sostav (knig, client, godina, orderno, corderno, red, itemno2, kol, cena)"
         " VALUES (?,?,?,'3-24SV',?,10,'A1',2,150)",
         {s.knig, s.client, s.godina, ServiceJob});
    return [t, &c, work] {
        // The till is told of the session before the work starts, so that its parts and the
        // service work under the same one.
        t->announce(c.session);
        work(*t, c.session);
    };
}

TEST(WritesProduction, BillingAServiceJobPassesTheGuard)
{
    // Billing also notes the document on the job, so rn_nalog is listed although the right asked
    // for is that of the materials and not the orders' f06.
    checkWriteEntries({
        {"ServiceBilling::invoice", "f02", true, false, {"dok1", "dok2", "rn_nalog"},
         [](WriteCase& c) {
             return onServiceJob(c, false, [](Till& t, const data::Session& s) {
                 // An invoice carries its own date, which lies in the session's business year, and
                 // is written through the till's sales and goods parts.
                 production::ServiceBilling(db(), s).invoice(ServiceJob, production::ServiceBill::Invoice,
                                                             QDate(2024, 6, 10), t.sales, t.goods);
             });
         }},
        {"ServiceBilling::retailBill", "f02", true, false, {"dok2", "dok3", "rn_nalog"},
         [](WriteCase& c) {
             return onServiceJob(c, true, [](Till& t, const data::Session& s) {
                 // Takes no date: the lines go into the bill that the till was set up with,
                 // through its retail part.
                 production::ServiceBilling(db(), s).retailBill(ServiceJob, t.retail, t.goods);
             });
         }},
    });
}

} // namespace
} // namespace kovra::test
