// The import receipt's customs and cost rows on DM1 (Quvoz2, Quvoz3) with
// their rules, the tests and distributions of the paid customs and VAT, the
// calculation "Калкулирај", the receipt-sheet number "ПЛТ" and the agreed
// supplier prices.

#include "goods/dm1_goods.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/documents.h"
#include "goods/import/costing.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QScopeGuard>

#include <string_view>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldSelection;
using data::FieldType;
using data::Query;
using data::Sql;
using data::hasRows;
using data::startEdit;
using data::text;

namespace {

// The columns of a cost row whose change, typed, gives the amount with VAT
// (the costs grid's positions 4 to 9: base to fee).
const char* const kCostAdditions[] = {"iznos1", "ddv", "ddv5", "ddvt3", "ddv2", "taksa"};

// Tells a typed change from one made by code. The handlers below clear the selection before they
// write, so this returns false for their own writes and the recalculation does not feed itself.
bool costColumnSelected(const Dataset& ds)
{
    const QString selected = data::selectedField(ds);
    for (const char* name : kCostAdditions)
        if (selected.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

CostAdditions additionsOf(const Dataset& ds)
{
    // Positional, in the field order of CostAdditions: ddv, ddv5, ddvt3, ddv2, taksa. Reordering
    // the struct would still compile with the Currency fields swapped.
    return {F(ds, "ddv")->asCurrency(), F(ds, "ddv5")->asCurrency(), F(ds, "ddvt3")->asCurrency(),
            F(ds, "ddv2")->asCurrency(), F(ds, "taksa")->asLargeInt()};
}

// Skips the write when the value is unchanged, which avoids needless change events. Null is
// treated as different from 0, so a computed 0 does get stored in an empty field.
void putWhole(Dataset& ds, const char* name, qint64 v)
{
    if (F(ds, name)->isNull() || F(ds, name)->asLargeInt() != v)
        F(ds, name)->setAsLargeInt(v);
}

} // namespace

// Sets up both row sets over the one table uvoz2, told apart by vid, then attaches the amount
// rules of the cost rows. Edits are cached and reach the database through writeLineDetails, called
// from the events below and by the methods that need the rows stored.
void Dm1Goods::setUpImport()
{
    // The settings in which the two queries differ. posts points to a member counter, so the count
    // outlives this function; the event lambdas copy what they need because the table itself is
    // local.
    struct Rows {
        Query* q;
        const char* name;
        QStringList sql;
        int vid;
        int* posts;
        void (Dm1Goods::*total)();
    };
    const Rows all[] = {
        {&Quvoz2, "Quvoz2",
         {"select a.* from uvoz2 a", "where (a.dokbroj1=:dokbroj1) and (a.vid=1)", "order by a.ctarifa"}, 1, &mpoUvoz2,
         &Dm1Goods::QUvoz2_total},
        {&Quvoz3, "Quvoz3",
         {"select a.*, f.fir_ime from uvoz2 a left outer join firmi f on (f.cfirma=a.cfirma)",
          "where (a.dokbroj1=:dokbroj1) and (a.vid=2)", "order by a.iduvoz2"},
         2, &mpoUvoz3, &Dm1Goods::QUvoz3_total},
    };
    for (const Rows& r : all) {
        Query& q = *r.q;
        q.setObjectName(QLatin1String(r.name));
        q.setConnection(&m_conn);
        q.setSql(r.sql);
        q.setUpdatingTable(QStringLiteral("uvoz2"));
        q.setKeyFields(QStringLiteral("iduvoz2"));
        q.setCachedUpdates(true);
        q.setMasterSource(&DQvlez1);
        // Rows of the receipt they name: its rule.
        q.setWriteRule([this, rows = r.q] { return documentWriteRule(GuardedTab::Incoming, detailDocument(*rows)); });
        // Fills the columns that tie a new row to the current receipt. Without the right dokbroj1
        // and vid, the row would not match its own query after a reload.
        q.onNewRecord = [this, vid = r.vid](Dataset& ds) {
            const data::Session s = m_shell.scope();
            F(ds, "knig")->setAsInteger(s.knig);
            F(ds, "client")->setAsInteger(s.client);
            F(ds, "godina")->setAsInteger(s.godina);
            F(ds, "dokbroj1")->setAsString(text(Qvlez1, "dokbroj1"));
            F(ds, "vid")->setAsInteger(vid);
        };
        // The same veto for insert, edit and delete, so no way of changing a row bypasses
        // DaliMatVlez.
        for (Dataset::Event* e : {&q.beforeInsert, &q.beforeEdit, &q.beforeDelete})
            *e = [this](Dataset& ds) {
                if (DaliMatVlez())
                    ds.abortSilently();
            };
        q.afterPost = [this, r](Dataset&) {
            // Writes in batches: posts 1 to 25 stay cached and the 26th writes them and resets the
            // counter, while client flag fl12 equal to 1 writes on each post. The totals are
            // recomputed after each post in either case.
            if (++*r.posts > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
                *r.posts = 0;
                writeLineDetails(*r.q);
            }
            (this->*r.total)();
        };
        // A deletion is written at once instead of waiting for the batch.
        q.afterDelete = [this, r](Dataset&) {
            writeLineDetails(*r.q);
            (this->*r.total)();
        };
        // Closing, like moving to another receipt below, writes whatever is still cached, since a
        // batch is rarely full at that moment.
        q.beforeClose = [this, rows = r.q](Dataset&) { writeLineDetails(*rows); };
        q.applyBeforeMasterMove = [this](Query& rows) { writeLineDetails(rows); };
    }

    // The cost rows' amounts.
    Quvoz3.addDataField(QStringLiteral("firma"), FieldType::Integer)->onChange = [this](Field& f) {
        // First link of a chain: firma sets cfirma, and the change of cfirma sets the partner
        // name. Setting firma alone therefore fills all three.
        const QString cfirma = m_shell.scope().cfirma(f.asInteger());
        Field* key = F(*f.dataset(), "cfirma");
        if (key->asString() != cfirma)
            key->setAsString(cfirma);
    };
    Quvoz3.addDataField(QStringLiteral("cfirma"), FieldType::String, 24)->onChange = [this](Field& f) {
        // Looks the partner up by number and takes the name only if the row found carries the same
        // cfirma; otherwise the name is emptied, so no stale name stays.
        postavi_firma(F(*f.dataset(), "firma")->asInteger());
        const bool found = hasRows(m_ledger.Qfirmi) && text(m_ledger.Qfirmi, "cfirma") == f.asString();
        F(*f.dataset(), "fir_ime")->setAsString(found ? text(m_ledger.Qfirmi, "fir_ime") : QString());
    };
    Quvoz3.addDataField(QStringLiteral("iznoseur"), FieldType::Currency)->onChange = [this](Field& f) {
        Dataset& ds = *f.dataset();
        // With the selection cleared, writing iznos1 does not start the VAT recalculation. Both
        // amounts begin equal, for example 100 at kurs 61.5 gives 6150 in each, and typing an
        // addition later raises iznos2.
        FieldSelection none(ds, {});
        const qint64 base = costBaseOfCurrency(data::amount(Qvlez1, "kurs"), f.asCurrency());
        putWhole(ds, "iznos1", base);
        putWhole(ds, "iznos2", base);
    };
    for (const char* name : kCostAdditions) {
        const bool whole = std::string_view(name) == "iznos1" || std::string_view(name) == "taksa";
        Quvoz3.addDataField(QLatin1String(name), whole ? FieldType::Integer : FieldType::Currency)->onChange =
            [](Field& f) {
                Dataset& ds = *f.dataset();
                // Changes made by code stop here, so iznos2 follows typed values only.
                if (!costColumnSelected(ds))
                    return;
                FieldSelection none(ds, {});
                putWhole(ds, "iznos2", costWithVat(F(ds, "iznos1")->asLargeInt(), additionsOf(ds)));
            };
    }
    Quvoz3.addDataField(QStringLiteral("iznos2"), FieldType::Integer)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        if (!data::isSelected(f))
            return;
        // The opposite direction: a typed total gives the base, 118 with ddv 18 giving 100.
        // Clearing the selection stops iznos1 from recalculating the total just typed.
        FieldSelection none(ds, {});
        putWhole(ds, "iznos1", costBase(f.asLargeInt(), additionsOf(ds)));
    };
}

Dm1Goods::PartnerSearch Dm1Goods::costPartnerFromText(const QString& typed)
{
    PartnerSearch out;
    const ledger::PartnerHit hit = searchPartner(typed, out);
    // Several candidates leave the choice to the user; nothing is written in this call.
    if (hit.kind == ledger::PartnerHit::Choice)
        kadebaraj = 38;
    if (hit.kind != ledger::PartnerHit::Taken || hit.firma <= 0 || !hasRows(Qvlez1))
        return out;
    if (!Quvoz3.isActive())
        Quvoz3.open();
    // The current cost row (a first one when there is none).
    if (!startEdit(Quvoz3))
        return out;
    // The firma handler fills the partner key and name before the post. written stays false if the
    // post was aborted.
    F(Quvoz3, "firma")->setAsInteger(hit.firma);
    Quvoz3.post();
    out.written = !Quvoz3.lastOperationAborted();
    return out;
}

void Dm1Goods::saveImportRows(Query& rows)
{
    if (!rows.isActive() || DaliMatVlez())
        return;
    // An open edit has to be posted first, because it is not yet among the cached rows that get
    // written.
    if (data::editing(rows))
        rows.post();
    writeLineDetails(rows);
}

namespace {

// The receipt's currency values per customs tariff and item VAT tariff.
std::vector<TariffValue> tariffValues(data::Connection& conn, const QString& dokbroj1)
{
    // Reads the database and not the datasets, so callers must apply pending line edits first.
    // Lines whose item is not found fall into the group of empty tariff and VAT tariff 0, which
    // expectedVat skips.
    std::vector<TariffValue> out;
    auto rs = conn.query(Sql("select coalesce(p.ctarifa,''), coalesce(p.ddvt,0), sum(a.iznos01) from dok2 a"
                             " left outer join parts p on (p.citemno=a.citemno) where a.dokbroj1=?"
                             " group by coalesce(p.ctarifa,''), coalesce(p.ddvt,0)",
                             {dokbroj1}));
    while (rs.next())
        out.push_back({rs.text(0), rs.value(1).toInt(), rs.amount(2)});
    return out;
}

CustomsRates customsRates(data::Connection& conn, int knig)
{
    CustomsRates out;
    // max makes one rate out of repeated registrations: 5 and 10 for the same tariff give 10.
    auto rs = conn.query(Sql("select ctarifa, max(cprocent) from cartarifi where knig=? group by ctarifa", {knig}));
    while (rs.next())
        out[rs.text(0)] = rs.amount(1);
    return out;
}

std::vector<CustomsRow> customsRows(Query& rows)
{
    std::vector<CustomsRow> out;
    if (!rows.isActive())
        rows.open();
    // Reads the dataset, cached edits included, and leaves the last row current. The vector index
    // equals the row number, which the spreading methods rely on when they write back.
    for (int r = 0; r < rows.rowCount(); ++r) {
        rows.setCurrentRow(r);
        out.push_back({text(rows, "ctarifa"), F(rows, "iznoseur")->asCurrency(), F(rows, "carina")->asCurrency()});
    }
    return out;
}

} // namespace

qint64 Dm1Goods::testCustoms()
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"uvoz")
        return 0;
    // The receipt lines must be in dok2 before tariffValues sums them by SQL.
    applyPending({&Qvlez2});
    return expectedCustoms(data::amount(Qvlez1, "kurs"), tariffValues(m_conn, text(Qvlez1, "dokbroj1")),
                           customsRates(m_conn, m_shell.scope().knig));
}

ExpectedVat Dm1Goods::testVat()
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"uvoz")
        return {};
    // Customs rows are applied together with the lines because their carina is part of the VAT
    // base.
    applyPending({&Qvlez2, &Quvoz2});
    return expectedVat(data::amount(Qvlez1, "kurs"), tariffValues(m_conn, text(Qvlez1, "dokbroj1")),
                       customsRows(Quvoz2));
}

bool Dm1Goods::spreadPaidCustoms(Currency paid)
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"uvoz" || DaliMatVlez())
        return false;
    // Runs first because it also stores pending lines; the expected total comes from the lines,
    // while the spread uses the customs rows' own values.
    const qint64 expected = testCustoms();
    const std::optional<std::vector<qint64>> spread =
        spreadCustoms(data::amount(Qvlez1, "kurs"), customsRows(Quvoz2), customsRates(m_conn, m_shell.scope().knig),
                      paid, expected);
    if (!spread)
        return false;
    // Writes by index into the row order customsRows read. If a row refuses editing the method
    // returns false, and the rows before it keep their new customs.
    for (int r = 0; r < int(spread->size()); ++r) {
        Quvoz2.setCurrentRow(r);
        if (!startEdit(Quvoz2))
            return false;
        F(Quvoz2, "carina")->setAsCurrency(Currency::fromUnits((*spread)[r]));
        Quvoz2.post();
    }
    writeLineDetails(Quvoz2);
    return true;
}

bool Dm1Goods::spreadPaidVat(Currency paid1, Currency paid2, Currency paid3)
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"uvoz" || DaliMatVlez())
        return false;
    // Uses the customs currently in the rows, so paid customs should be spread before paid VAT.
    const ExpectedVat e = testVat();
    const std::vector<TariffValue> values = tariffValues(m_conn, text(Qvlez1, "dokbroj1"));
    // Pairs each VAT tariff with its column, its paid amount and its expected amount; the three
    // are handled independently.
    const struct {
        int ddvt;
        const char* column;
        Currency paid;
        qint64 expected;
    } tariffs[] = {{1, "ddv", paid1, e.t1}, {2, "ddv5", paid2, e.t2}, {3, "ddvt3", paid3, e.t3}};
    bool changed = false;
    for (const auto& t : tariffs) {
        const std::optional<std::vector<qint64>> spread =
            spreadVat(t.ddvt, data::amount(Qvlez1, "kurs"), customsRows(Quvoz2), values, t.paid, t.expected);
        // A tariff with no expected VAT leaves its column as it stands and does not stop the
        // others.
        if (!spread)
            continue;
        for (int r = 0; r < int(spread->size()); ++r) {
            Quvoz2.setCurrentRow(r);
            if (!startEdit(Quvoz2))
                return changed;
            F(Quvoz2, t.column)->setAsCurrency(Currency::fromUnits((*spread)[r]));
            Quvoz2.post();
            writeLineDetails(Quvoz2);
            changed = true;
        }
    }
    return changed;
}

CostingRun Dm1Goods::calculateImport()
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"uvoz")
        return {};
    // costImport reads the tables directly, so edits held in the datasets have to be stored before
    // it runs.
    applyPending({&Qvlez2, &Qvlez1});
    if (!DaliMatVlez()) {
        // The header's import totals from the rows as they stand.
        for (Query* rows : {&Quvoz2, &Quvoz3}) {
            if (!rows->isActive())
                rows->open();
            if (data::editing(*rows))
                rows->post();
        }
        // The totals are computed after open edits are posted and before Qvlez1 is applied, since
        // costImport takes the cost and VAT sums from the stored header.
        QUvoz2_total();
        QUvoz3_total();
        applyPending({&Quvoz2, &Quvoz3, &Qvlez1});
    }
    uvz = true;
    // Lowers the flag on every way out, including an exception from costImport.
    const auto lower = qScopeGuard([this] { uvz = false; });
    const CostingRun run = costImport(m_conn, writer(), text(Qvlez1, "dokbroj1"));
    queueStockPlaces(run.places);
    sredi_nesred();
    // The figures were changed in the database behind these datasets, so header and lines are read
    // again.
    Qvlez1.refresh();
    if (Qvlez2.isActive())
        Qvlez2.refresh();
    return run;
}

qint64 Dm1Goods::giveReceiptSheet()
{
    if (!hasRows(Qvlez1))
        return 0;
    const qint64 held = F(Qvlez1, "nplt")->asLargeInt();
    // A receipt that already has a number gets the same one back, so repeating the call does not
    // claim another.
    if (held != 0)
        return held;
    Qvlapdate();
    // The header's edit guard decides whether the receipt takes a number.
    if (!startEdit(Qvlez1))
        return 0;
    // The edit served only as a permission test and is cancelled before the number is claimed
    // through Documents; the refresh then shows the stored value.
    Qvlez1.cancel();
    const QString key = text(Qvlez1, "dokbroj1");
    const qint64 n = Documents(m_conn, documentRule(writer(), GuardedTab::Incoming, key, true)).claimReceiptSheet(key);
    Qvlez1.refresh();
    return n;
}

int Dm1Goods::agreedSupplierPrices()
{
    if (!hasRows(Qvlez1) || text(Qvlez1, "dok") != u"prd" || !Qvlez2.isActive())
        return 0;
    const int firma = F(Qvlez1, "firma")->asInteger();
    postavi_firma(firma);
    int taken = 0;
    Query& lines = Qvlez2;
    // As typed into the price column: its price rule follows.
    FieldSelection typed(lines, QStringLiteral("cena01"));
    for (int r = 0; r < lines.rowCount(); ++r) {
        lines.setCurrentRow(r);
        const QString itemno = text(lines, "itemno");
        // Prices already entered are kept: only a line with an item and a zero cena01 is looked
        // up.
        if (itemno.isEmpty() || F(lines, "cena01")->asCurrency() != Currency())
            continue;
        postaviPart(itemno);
        std::optional<Currency> price;
        {
            // If the supplier has several prices for the item, the row with the lowest idsupply
            // wins, which keeps the result repeatable.
            auto rs = m_conn.query(Sql("select cena1 from supply where (citemno=?) and (firma=?) order by idsupply"
                                       " limit 1",
                                       {text(lines, "citemno"), firma}));
            if (rs.next())
                price = rs.amount(0);
        }
        // An item without an agreed price is passed over and not counted.
        if (!price)
            continue;
        if (!startEdit(lines))
            return taken;
        F(lines, "cena01")->setAsCurrency(*price);
        lines.post();
        ++taken;
    }
    applyPending({&Qvlez2, &Qvlez1});
    return taken;
}

} // namespace kovra::goods
