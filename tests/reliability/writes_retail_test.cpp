// The write entry points of retail (sales days, bills and their lines, the
// daily turnover reports, direct charges, the point of sale's changes of a
// bill) in the write guard's table. Each arrangement is the shop P1 with
// till 1 on the harness's client-year; the write announces the harness's
// session to the session hub first, as the main window's activation does,
// since every retail rule takes its session from there.

#include "till_fixture.h"
#include "write_entries.h"

#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/reports/dm1_goods_reports.h"
#include "ledger/dm1_ledger.h"
#include "ledger/openitems/dm1_openitems.h"
#include "retail/corrections.h"
#include "retail/dm1_retail.h"
#include "retail/offerbill.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

// Describes the shop's writes as table entries and runs them through checkWriteEntries in two
// groups. An entry's arranging function builds a fixture, Till for the day-to-day till work or
// Corrections for the documents formed over a period, and returns a closure. That closure
// announces c.session to the fixture's shell and then calls the step under test. The fixture is
// held both by WriteCase::kept and by the closure, and rows a step needs beforehand are stored
// while arranging, so they are not part of the write. After a direct SQL change to an open
// dataset's table, the arrangement refreshes the dataset.
const QString P1 = QStringLiteral("P1");

// Two rights in one string, parted by a space, shared by the entries made with atTill. The entries
// made with correcting ask for f02 alone.
const char* const kTill = "f02 r10";

// The entry of `step` at the till; `before`, part of the arrangement, sets
// up what the step changes.
WriteEntry atTill(const char* name, QStringList tables, bool bill, std::function<void(Till&)> step,
                  std::function<void(Till&)> before = {})
{
    // The functions are moved into the arranging lambda because the entry is used after atTill has
    // returned. `bill` goes to the fixture unchanged: the entries that open a new day, a daily
    // report or a direct charge pass false, and those that work on a bill pass true.
    return {name, kTill, true, false, std::move(tables),
            [bill, step = std::move(step), before = std::move(before)](WriteCase& c) -> std::function<void()> {
                auto t = std::make_shared<Till>(c, bill);
                c.kept.push_back(t);
                // Runs during the arrangement, on the session the fixture starts with. Its own
                // writes therefore come before c.session is announced and do not count as the
                // step's.
                if (before)
                    before(*t);
                // c is captured by reference, so the session announced is the one the case holds
                // at the moment of the write. Copying it here would fix the session at arrangement
                // time.
                return [t, &c, step] {
                    t->announce(c.session);
                    step(*t);
                };
            }};
}

// Callers use the returned pointer at once, without a null check, so the name has to be a field of
// the dataset.
data::Field* F(data::Dataset& ds, const char* name) { return ds.fieldByName(QLatin1String(name)); }

// The corrections of shop P1 (kinds krcen, fink and isk besides DP) with
// source warehouse M1 (kind isMP): on 10 June the shop sold 2 pieces of A1
// booked at 130 for 100 and never received them, and it sent a dispatch
// note of A1 with a 10 % discount.
struct Corrections {
    // The till starts without a bill; the rows the corrections work from are stored here directly.
    // The choice is filled last and covers 1 to 30 June, which takes in both documents of 10 June.
    explicit Corrections(WriteCase& c) : till(c, false)
    {
        const data::Session& s = c.session;
        db().exec(data::Sql("insert into mag (knig, client, mag, cmag, vid, f_brzo) values (?,?,'M1',?,'M',1)",
                            {s.knig, s.client, goods::cmag(s.knig, s.client, QStringLiteral("M1"))}));
        // Allows the kinds the corrections use in their warehouses: three in the shop and isMP in
        // M1, which has just been added.
        for (const auto& [mag, dok] : {std::pair{"P1", "krcen"}, std::pair{"P1", "fink"}, std::pair{"P1", "isk"},
                                       std::pair{"M1", "isMP"}})
            db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (?,?,?,?,?)",
                                {s.knig, s.client, QLatin1String(mag), QLatin1String(dok),
                                 goods::magdok(QLatin1String(mag), QLatin1String(dok))}));
        // With "insert ignore" a kind that is already in the table keeps its own row.
        db().exec("insert ignore into dok (dok, dok_opis, vid, red, mat, dol, pob, dol2, pob2) values"
                  " ('isMP', 'Испратница МП', 2, 40, 1, 0, 1, 1, 0)",
                  {});
        // Stores a header numbered 1 and one line of A1 for the given kind. `columns` is pasted
        // into the statement, which has 13 placeholders: 8 for the fixed columns and 5 for the
        // extra ones. A call must therefore name exactly five columns and pass five values in the
        // same order.
        auto document = [&](const char* dok, const char* columns, const QVariantList& values) {
            const QString key = goods::dokbroj1(s.kcg(), P1, QLatin1String(dok), 1);
            db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data)"
                                " values (?,?,?,?,?,?,1,?,'2024-06-10')",
                                {s.knig, s.client, s.godina, s.kcg(), P1, QLatin1String(dok), key}));
            QVariantList row{key, s.knig, s.client, s.godina, P1, QLatin1String(dok), QStringLiteral("A1"),
                             s.citemno(QStringLiteral("A1"))};
            row << values;
            db().exec(data::Sql(QStringLiteral("insert into dok2 (dokbroj1, knig, client, godina, mag, dok, itemno,"
                                               " citemno, %1) values (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                                    .arg(QLatin1String(columns)),
                                row));
        };
        // Two pieces booked at 130 make the 260 in pobaruva_m1, while the sale at 100 brought 200.
        // The gap of 60 is what gives a price correction something to work on. No receipt is
        // stored, so the stock of A1 is at minus 2.
        document("DP", "kol0, kol_iz, staracena, cena3, pobaruva_m1", {"2", "2", "130", "100", "260"});
        // The amounts already include the discount set on the next line: 100 less 10 % is 90, and
        // 90 with 18 % tax is 106.2.
        document("isk", "kol0, kol_iz, iznos01, ddvp, iznos2", {"1", "1", "100", "18", "106.2"});
        db().exec("update dok2 set rabatp2=10 where dok='isk'", {});
        choice = {P1, QStringLiteral("1"), QDate(2024, 6, 1), QDate(2024, 6, 30), QStringLiteral("М1"), false, true};
    }
    // An unposted correction of the whole month, to be replaced.
    void earlierCorrection()
    {
        // Read from the hub while arranging, before the write announces its session, so the till
        // must already have made a session current.
        const data::Session& s = till.shell.activation.current();
        // The header takes its date and its period reference from `choice`, here 30 June and the
        // reference of 1 to 30 June. If the period in the constructor changes, the earlier
        // correction still belongs to the same period as the new one.
        db().exec(data::Sql("insert into dok1 (knig, client, godina, kcg, mag, dok, broj, dokbroj1, data, faktura)"
                            " values (?,?,?,?,?,'krcen',1,?,?,?)",
                            {s.knig, s.client, s.godina, s.kcg(), P1,
                             goods::dokbroj1(s.kcg(), P1, QStringLiteral("krcen"), 1), choice.d2,
                             retail::periodReference(choice.d1, choice.d2)}));
    }

    // The order of the members matters: reports needs the till's shell and openitems, and run
    // needs the till's modules and reports. C++ builds them in the order declared here and
    // destroys them in reverse.
    Till till;
    ledger::Dm1OpenItems openitems{db()};
    goods::Dm1GoodsReports reports{db(), till.shell, openitems};
    retail::RetailCorrections run{db(), till.shell, till.goods, reports, till.sales, till.retail};
    retail::CorrectionChoice choice;
};

// The entry of a correction formed for shop P1.
WriteEntry correcting(const char* name, std::function<void(Corrections&)> step, bool earlier = false)
{
    // The corrections form whole documents, so an entry made here names both the header table and
    // the line table.
    return {name, "f02", true, false, {QStringLiteral("dok1"), QStringLiteral("dok2")},
            [step = std::move(step), earlier](WriteCase& c) -> std::function<void()> {
                auto t = std::make_shared<Corrections>(c);
                c.kept.push_back(t);
                // The earlier document has to be stored while arranging. Stored inside the write,
                // it would count among the rows the step itself wrote.
                if (earlier)
                    t->earlierCorrection();
                return [t, &c, step] {
                    t->till.announce(c.session);
                    step(*t);
                };
            }};
}

TEST(WriteGuardTable, Retail)
{
    const QStringList dok1{QStringLiteral("dok1")};
    const QStringList dok2{QStringLiteral("dok2")};
    const QStringList dok3{QStringLiteral("dok3")};
    checkWriteEntries({
        atTill("retail: a new sales day (activateDay)", dok1, false, [](Till& t) { t.retail.activateDay(Till::day()); }),
        atTill("retail: the next bill (nextBill)", dok3, true, [](Till& t) {
            t.retail.markFiscal();   // a used bill: the next one is new
            t.retail.nextBill();
        }),
        atTill("retail: a bill line saved, stock checked (Qpblok)", dok2, true, [](Till& t) {
            // The row goes in through saveLine and not through a plain post, because saveLine is
            // the entry under test. The test sets the item alone; the other values are left to the
            // module.
            t.retail.Qpblok.append();
            F(t.retail.Qpblok, "itemno")->setAsString(QStringLiteral("A1"));
            t.retail.saveLine();
        }),
        atTill("retail: a bill line deleted (Qpblok)", dok2, true, [](Till& t) { t.retail.Qpblok.remove(); }),
        atTill("retail: the bill's lines deleted (deleteLines)", dok2, true, [](Till& t) { t.retail.deleteLines(); }),
        atTill("retail: a bill deleted (deleteBill)", dok3, true, [](Till& t) { t.retail.deleteBill(); }),
        atTill("retail: a sales day deleted (QPdata)", dok1, true, [](Till& t) { t.retail.QPdata.remove(); }),
        atTill("retail: a bill put on hold (holdBill)", dok3, true, [](Till& t) { t.retail.holdBill(); }),
        atTill("retail: a held bill taken up (takeUpBill)", dok3, true, [](Till& t) { t.retail.takeUpBill(1); },
               [](Till&) { db().exec("update dok3 set onwait=1", {}); }),
        atTill("retail: a bill closed without a receipt (stampClosed)", dok3, true, [](Till& t) {
            // Pins the shell's clock to 11:30 on 10 June 2024, so a time taken from it does not
            // depend on when the test runs.
            t.shell.clock = [] { return QDateTime(QDate(2024, 6, 10), QTime(11, 30)); };
            t.retail.stampClosed();
        }),
        atTill("retail: a bill marked fiscalised (markFiscal)", dok3, true, [](Till& t) { t.retail.markFiscal(); }),
        atTill("retail: the bill's partner (setBillPartner)", dok3, true, [](Till& t) { t.retail.setBillPartner(15); }),
        atTill("retail: the bill paid by card (payAllByCard)", dok3, true, [](Till& t) { t.retail.payAllByCard(); }),
        atTill("retail: the bill's seller (setSeller)", dok3, true,
               [](Till& t) { t.retail.setSeller(QStringLiteral("ana")); },
               [](Till& t) {
                   // Gives the bill another seller first, so that setting ana is a real change of
                   // the row. The refresh brings the open dataset level with the direct update.
                   db().exec("update dok3 set user_id='bo'", {});
                   t.retail.Qdok3.refresh();
               }),
        atTill("retail: lines priced from a price group (priceLinesFromGroup)", dok2, true,
               [](Till& t) { t.retail.priceLinesFromGroup(2); }),
        atTill("retail: the line priced from the item box (priceLineFromItem)", dok2, true,
               [](Till& t) { t.retail.priceLineFromItem(2); }),
        atTill("retail: lines priced 0 priced again (repriceZeroLines)", dok2, true,
               [](Till& t) { t.retail.repriceZeroLines(); },
               [](Till& t) {
                   // Sets the bill's lines to price 0, which is the condition repriceZeroLines
                   // looks for.
                   db().exec("update dok2 set cena3=0", {});
                   t.retail.Qpblok.refresh();
               }),
        atTill("retail: the bill discount on its lines (repriceBillDiscount)", dok2, true,
               [](Till& t) { t.retail.repriceBillDiscount(); },
               [](Till& t) {
                   // Puts a 10 % discount on the bill header behind the dataset's back. Without
                   // the refresh below, Qdok3 would still hold the header as it was before.
                   db().exec("update dok3 set grabat=10", {});
                   t.retail.Qdok3.refresh();
               }),
        atTill("retail: the bill made an outgoing invoice (billToInvoice)", {"dok1", "dok2", "dok3"}, true,
               [](Till& t) { t.retail.billToInvoice(); },
               [](Till& t) {
                   // Partner 15 on the bill, the shop's invoices ("isk") on the outgoing tab.
                   db().exec("insert into firmi (knig, grupaf, kn_fgr, firma, cfirma, fir_ime) values"
                             " (7,1,'7#1',15,'7#1#15','Купувач')",
                             {});
                   db().exec(data::Sql("insert into mag_dok (knig, client, mag, dok, magdok) values (7,1,?,'isk',?)",
                                       {P1, goods::magdok(P1, QStringLiteral("isk"))}));
                   // Points the workstation's outgoing tab at the shop and its invoices. The shell
                   // holds the workstation row in Qcomp, so the row is refreshed before the step
                   // relies on it.
                   db().exec(data::Sql("update comp set mag_iz=?, dok_iz='isk' where comp_id='ws1'", {P1}));
                   t.shell.Qcomp.refresh();
                   // Comes after the partner's row has been stored, and belongs to the
                   // arrangement: the step itself is billToInvoice.
                   t.retail.setBillPartner(15);
               }),
        atTill("retail: an offer sold into the bill (offerIntoBill)", {QStringLiteral("dok1"), QStringLiteral("dok2")},
               true, [](Till& t) { retail::offerIntoBill(t.retail, t.offers, t.goods); },
               [](Till& t) { t.openOffer(); }),
        atTill("retail: a daily turnover report (Qdnpr)", dok1, false, [](Till& t) {
            // The client-year key and the shop are bound before the open. The report is a new row,
            // so the entry starts without a bill and appends.
            t.retail.Qdnpr.setParam(QStringLiteral("kcg"), t.shell.scope().kcg());
            t.retail.Qdnpr.setParam(QStringLiteral("mag"), P1);
            t.retail.Qdnpr.open();
            t.retail.Qdnpr.append();
            F(t.retail.Qdnpr, "vkup1")->setAsString(QStringLiteral("118"));
            t.retail.Qdnpr.post();
        }),
        atTill("retail: a sales day's daily financial report number (Qpdfi)", dok1, true, [](Till& t) {
            // Bound like the daily report above, but here an existing day is edited. That is why
            // the entry starts with a bill, whose sales day is the row first() lands on.
            t.retail.Qpdfi.setParam(QStringLiteral("kcg"), t.shell.scope().kcg());
            t.retail.Qpdfi.setParam(QStringLiteral("mag"), P1);
            t.retail.Qpdfi.open();
            t.retail.Qpdfi.first();
            t.retail.Qpdfi.edit();
            F(t.retail.Qpdfi, "cbroj")->setAsString(QStringLiteral("0042"));
            t.retail.Qpdfi.post();
        }),
        atTill("retail: a direct charge (Qdok3b)", dok3, false, [](Till& t) {
            t.retail.Qdok3b.open();
            t.retail.Qdok3b.append();
            F(t.retail.Qdok3b, "vkupno2")->setAsString(QStringLiteral("300"));
            t.retail.Qdok3b.post();
        }),
        atTill("retail: a direct charge's partner (setChargePartner)", dok3, false,
               [](Till& t) {
                   // Opened inside the step, after the charge has been stored, so the dataset
                   // reads the row that setChargePartner is to change.
                   t.retail.Qdok3b.open();
                   t.retail.setChargePartner(15);
               },
               [](Till&) {
                   // The tenant, client and year are written out as 7, 1 and 2024, so this row
                   // fits the harness's session only as long as that session keeps those values.
                   db().exec(data::Sql("insert into dok3 (knig, client, godina, kcg, vid, mag, data, vkupno2, odlozeno)"
                                       " values (7,1,2024,'7#1#2024','2',?,'2024-06-10',300,1)",
                                       {P1}));
               }),
    });
    // A separate call because these entries use the Corrections fixture and the right f02 alone.
    checkWriteEntries({
        correcting("retail: price corrections per day (priceCorrections)",
                   [](Corrections& t) { t.run.priceCorrections(t.choice, true); }),
        correcting("retail: a price correction replacing an unposted one (priceCorrections)",
                   [](Corrections& t) {
                       // The choice is switched to replacing inside the step, since the fixture's
                       // constructor leaves it off. The whole-document switch is set as well,
                       // because the document formed earlier has to go as a whole.
                       t.choice.replace = true;
                       t.till.shell.setWholeDocument(true);
                       t.run.priceCorrections(t.choice, false);
                   },
                   true),
        correcting("retail: discounted dispatch notes levelled (levelDispatchNotes)",
                   [](Corrections& t) { t.run.levelDispatchNotes(t.choice); }),
        correcting("retail: the financial balancing (financialBalancing)",
                   [](Corrections& t) { t.run.financialBalancing(t.choice); }),
        correcting("retail: negative stock filled from a warehouse (fillNegativeStock)",
                   [](Corrections& t) { t.run.fillNegativeStock(t.choice); }),
        correcting("retail: the shop filled with what it sold (fillSold)",
                   [](Corrections& t) { t.run.fillSold(t.choice); }),
    });
}

} // namespace
} // namespace kovra::test
