// The offer and order lines on Qprof2: the new line, the item and its
// default price, the price chain bound to the selected field, the stock
// warning, saving with the stock queue, the post counter, the line guards,
// the header totals, the whole-document recalculations, the calculated
// fields, and writing the pending lines under the header's lock.

#include "sales/dm1_offers.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/writestamps.h"
#include "goods/dm1_goods.h"
#include "goods/guards.h"
#include "sales/issuelines.h"
#include "sales/offerlines.h"
#include "sales/pricefields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QScopedValueRollback>

namespace kovra::sales {

using core::Currency;
using data::amount;
using data::Dataset;
using data::F;
using data::Field;
using data::FieldSelection;
using data::FieldType;
using data::hasRows;
using data::putChanged;
using data::Query;
using data::Sql;
using data::text;

namespace {

// The price chain's entry points past those of the issue chain.
constexpr int kQuantityRule = 100;
constexpr int kNetPriceRule = 101;

// The entry is a plain int because runOfferPriceRule takes both the IssuePriceEntry values and the
// two constants above, 100 and 101, through the same parameter.
struct ChainField {
    const char* name;
    int entry;
};

const ChainField kChainFields[] = {
    {"cena0", int(IssuePriceEntry::Cena0)},   {"rabatp", int(IssuePriceEntry::Rabatp)},
    {"rabatp2", int(IssuePriceEntry::Rabatp2)}, {"cena02", int(IssuePriceEntry::Cena02)},
    {"iznos02", int(IssuePriceEntry::Iznos02)},
};

} // namespace

// Both modules are kept as pointers and not owned, so they have to outlive their use here. Until
// this is called, clientFlag answers false and singleSupplier leaves the line as it is.
void Dm1Offers::useClientsAndItems(shell::Dm1Clients& clients, goods::Dm1Items& items)
{
    m_clients = &clients;
    m_items = &items;
}

bool Dm1Offers::clientFlag(const char* column) const
{
    return m_clients && m_clients->clientFlag(QLatin1String(column)) == 1;
}

// Read from the header's current row at each call, so a rule sees the VAT marks and the document
// discount as they stand at that moment. One of fl2, fl3 or fl6 at 1 is enough to make the
// document free of VAT.
IssuePriceContext Dm1Offers::priceContext() const
{
    IssuePriceContext c;
    c.dok = text(Qprof1, "dok");
    c.vatFree = data::number(Qprof1, "fl2") == 1 || data::number(Qprof1, "fl3") == 1 || data::number(Qprof1, "fl6") == 1;
    c.grabat = amount(Qprof1, "grabat");
    return c;
}

void Dm1Offers::setUpLines()
{
    Query& q = Qprof2;
    for (Query* d : {&Qprof2, &Qponudi, &Qprof_cs})
        d->setConnection(&m_conn);
    q.setObjectName(QStringLiteral("Qprof2"));
    q.setSql(QStringList{"select a.*, b.opis_item, b.em, b.ddvt, b.descr_item, b.unt, b.lon, b.cel_opis, b.usluga"
                         " from dok2 a",
                         "left outer join parts b on (b.citemno=a.citemno)", "where a.dokbroj1=:dokbroj1",
                         "order by a.iddok2"});
    q.setUpdatingTable(QStringLiteral("dok2"));
    q.setKeyFields(QStringLiteral("iddok2"));
    q.setCachedUpdates(true);
    q.setApplyEvery(0);   // the post counter mpoProf writes, under the header's lock
    q.setMasterSource(&DQprof1);
    // A closed document's lines are added or deleted with r10 besides the
    // change right.
    q.setWriteRule([this] { return linesWriteRule(); });
    // A line still being edited is posted first, so that its values are among the pending changes
    // applyOfferLines then writes.
    q.beforeClose = [this](Dataset& ds) {
        if (data::editing(ds))
            ds.post();
        applyOfferLines();
    };
    // The lines are written before the header moves because applyOfferLines takes the document it
    // locks from the lines' own parameter, which must still name the old one.
    q.applyBeforeMasterMove = [this](Query&) { applyOfferLines(); };
    setUpLineFields(q);
    setUpQuantityFields(q);

    q.onNewRecord = [this](Dataset& ds) { lineNewRecord(ds); };
    q.beforeInsert = [this](Dataset& ds) { lineGuard(ds, true); };
    // The item is queued before the edit because the edit may replace it: changing a line from
    // item A to item B queues A here and B in lineBeforePost.
    q.beforeEdit = [this](Dataset& ds) {
        lineGuard(ds, false);
        if (!ds.lastOperationAborted())
            queueLinePair(F(ds, "itemno")->asString());
    };
    // The item and the key are noted while the row still exists. A line without iddok2 has no key
    // under which sizeskol rows could be found, so only its item is queued.
    q.beforeDelete = [this](Dataset& ds) {
        lineGuard(ds, true);
        if (ds.lastOperationAborted())
            return;
        queueLinePair(F(ds, "itemno")->asString());
        if (!F(ds, "iddok2")->isNull())
            m_deletedLines.push_back(F(ds, "iddok2")->asLargeInt());
    };
    // A deletion is written at once instead of waiting for the post counter; the totals are then
    // taken from the remaining lines.
    q.afterDelete = [this](Dataset&) {
        applyOfferLines();
        Qprof2_total();
    };
    q.beforePost = [this](Dataset& ds) { lineBeforePost(ds); };
    q.afterPost = [this](Dataset& ds) { lineAfterPost(ds); };

    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 500);
    q.addCalculatedField(QStringLiteral("em2"), FieldType::String, 5);
    q.addCalculatedField(QStringLiteral("test_razlika"), FieldType::Integer);
    q.onCalcFields = [this](Dataset& ds) { lineCalcFields(ds); };

    Qponudi.setObjectName(QStringLiteral("Qponudi"));
    // Only lines with a quantity and a price above 0, in date order, so the last row carries the
    // latest price. fillFromItem relies on that order when it calls last().
    Qponudi.setSql(QStringList{"select b.data, a.cena2, e.fir_ime from dok2 a",
                               "join dok1 b on (b.dokbroj1=a.dokbroj1) left outer join firmi e on (e.cfirma=b.cfirma)",
                               "where (b.kcg=:kcg) and (b.dok='prof') and (b.firma>=:f1) and (b.firma<=:f2)"
                               " and (a.itemno=:itemno) and (a.kol_iz>0) and (a.cena2>0)",
                               "order by b.data, a.iddok2"});
    Qponudi.setReadOnly(true);

    Qprof_cs.setObjectName(QStringLiteral("Qprof_cs"));
    Qprof_cs.setSql(QStringList{"select * from sizeskol", "where iddok2=:iddok2", "order by idsizeskol"});
    Qprof_cs.setReadOnly(true);
    Qprof_cs.setMasterSource(&DQprof2);
}

void Dm1Offers::setUpLineFields(Query& q)
{
    // A column starts its rule only while it is the selected one, so a value written by code under
    // an empty FieldSelection sets off no further pricing.
    for (const ChainField& c : kChainFields)
        q.addDataField(QLatin1String(c.name), FieldType::Currency)->onChange = [this, entry = c.entry](Field& f) {
            if (data::isSelected(f))
                runOfferPriceRule(entry);
        };
    // The VAT percent answers to the first discount's column.
    q.addDataField(QStringLiteral("ddvp"), FieldType::Currency)->onChange = [this](Field& f) {
        if (data::selectedField(*f.dataset()).compare(u"rabatp", Qt::CaseInsensitive) == 0)
            runOfferPriceRule(int(IssuePriceEntry::Rabatp));
    };
    q.addDataField(QStringLiteral("cena01"), FieldType::Currency)->onChange = [this](Field& f) {
        if (data::isSelected(f))
            runOfferPriceRule(kNetPriceRule);
        // A procurement order prices its net amount on the quantity to order.
        Dataset& ds = *f.dataset();
        // This stands outside the selection test, so a price written by code, such as the
        // supplier's price from Prof2_kolpor, sets the amount too. It also comes after the rule:
        // 12 to order at 5.00 leaves 60.00 in iznos01.
        if (isProcurementOrder(text(Qdok_prof, "dok")))
            putChanged(ds, "iznos01", F(ds, "kol_por")->asCurrency() * f.asCurrency());
    };
    q.addDataField(QStringLiteral("kol0"), FieldType::Currency)->onChange = [this](Field& f) {
        lineQuantityChanged(f);
    };
    q.addDataField(QStringLiteral("itemno"), FieldType::String, 20)->onChange = [this](Field& f) { lineItemChanged(f); };
    for (const auto& [name, size] : {std::pair{"icolor", 4}, {"isize", 10}})
        q.addDataField(QLatin1String(name), FieldType::String, size)->onChange = [](Field& f) { data::normalised(f); };
}

// Takes the line's prices out into a plain structure, lets one rule recompute them there, and
// writes the result back in one go. An entry other than 100 or 101 is passed on as a rule of the
// issue chain.
void Dm1Offers::runOfferPriceRule(int entry)
{
    Dataset& ds = Qprof2;
    IssuePrices p = readLinePrices(ds);
    const IssuePriceContext c = priceContext();
    if (entry == kQuantityRule)
        applyOfferQuantity(p, c);
    else if (entry == kNetPriceRule)
        applyOfferNetPrice(p, c);
    else
        applyIssuePriceRule(IssuePriceEntry(entry), p, c);
    // The rule's writes start no rule: no field is selected while they go in.
    FieldSelection none(ds, {});
    writeLinePrices(ds, p);
}

// Refusals are silent, so a handler that goes on after this guard has to test
// lastOperationAborted. Without the live server every change is refused; on a closed document an
// edit is refused even with r10, which only opens inserting and deleting.
void Dm1Offers::lineGuard(Dataset& ds, bool insertOrDelete)
{
    const data::Session s = m_shell.session();
    if (!s.liveServer) {
        ds.abortSilently();
        return;
    }
    if (!m_goods.DaliMatProf())
        return;
    // A closed document takes new lines and loses lines with r10.
    if (!insertOrDelete || !m_goods.writer().rights.has(QStringLiteral("r10")))
        ds.abortSilently();
}

// The document comes from the lines' parameter and not from the header's current row, so the rule
// is about the document the pending lines belong to. The second form applies only while
// applyOfferLines has raised m_closedLinesWrite, and then f02 and r10 are both required.
data::WriteRule Dm1Offers::linesWriteRule()
{
    const QString key = Qprof2.paramByName(QStringLiteral("dokbroj1")).value().toString();
    if (!m_closedLinesWrite)
        return goods::documentRule(m_goods.writer(), goods::GuardedTab::Offers, key, true);
    return data::WriteRule(m_goods.writer(), data::Right::none().orAll({"f02", "r10"}), data::WriteScope::Year);
}

// The warehouse is the header's, so the lines of one document all queue their items for the same
// warehouse.
void Dm1Offers::queueLinePair(const QString& itemno)
{
    m_goods.dodaj_nesred(text(Qprof1, "mag"), itemno, 1);
}

// Fills the session's keys and the header's values with no field selected, so the defaults start
// no price rule. dokbroj1 is what the lines' query filters on and therefore ties the new line to
// its document.
void Dm1Offers::lineNewRecord(Dataset& ds)
{
    FieldSelection none(ds, {});
    const data::Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "mag")->setAsString(text(Qprof1, "mag"));
    F(ds, "dok")->setAsString(text(Qprof1, "dok"));
    F(ds, "dokbroj1")->setAsString(text(Qprof1, "dokbroj1"));
}

void Dm1Offers::lineItemChanged(Field& f)
{
    if (data::normalised(f))
        return;   // the rule runs again on the search key
    Dataset& ds = *f.dataset();
    FieldSelection none(ds, {});
    const QString itemno = f.asString();
    // citemno is the column the lines' query joins parts on, so it has to follow every change of
    // itemno.
    F(ds, "citemno")->setAsString(m_shell.scope().citemno(itemno));
    Query& item = m_goods.Qparts;
    // When the item list already stands on this code its row is read again, so the line is filled
    // from stored values and not from an older read.
    if (hasRows(item) && text(item, "itemno") == itemno)
        item.refresh();
    // The item counts as found only when the list really stands on the typed code afterwards. An
    // unknown code stays in the line with an empty name, and the other fields keep what they held.
    const bool found = !itemno.isEmpty() && m_goods.postaviItemno(itemno, 1) == 1 && text(item, "itemno") == itemno;
    if (!found) {
        F(ds, "opis_item")->setAsString(QString());
        return;
    }
    fillFromItem(ds, itemno);
    // The supplier comes after the item's default price, because setting nb2 runs Prof2_kolpor,
    // which may replace cena01 with the supplier's price.
    if (isProcurementOrder(text(Qprof1, "dok")))
        singleSupplier();
}

void Dm1Offers::fillFromItem(Dataset& ds, const QString& itemno)
{
    Query& item = m_goods.Qparts;
    const Query& h = Qprof1;
    for (const char* name : {"opis_item", "em", "ddvt", "lon", "usluga", "descr_item", "unt"})
        F(ds, name)->setValue(F(item, name)->value());
    F(ds, "ddvp")->setAsCurrency(amount(item, "ddvp"));
    const QString dok = text(h, "dok");
    const bool foreign = isForeignOfferKind(dok);
    // The VAT is zeroed before the line's prices are read below, so the default price is worked
    // out on a line that already carries 0 percent.
    if (foreign) {
        F(ds, "ddvt")->setValue(0);
        F(ds, "ddvp")->setAsCurrency(Currency());
    }

    Currency P = foreign ? amount(item, "cena5") : groupPrice(item, text(h, "cg2"));
    // Without a list price the partner's latest earlier price is taken; f1 and f2 are both the
    // header's partner, which narrows the range to that one. With earlier prices of 90 and then
    // 95, P becomes 95; with none above 0 it stays 0.
    if (P == Currency()) {
        const int firma = data::number(h, "firma");
        data::reopen(Qponudi, {{"kcg", m_shell.scope().kcg()}, {"f1", firma}, {"f2", firma}, {"itemno", itemno}});
        Qponudi.last();
        if (amount(Qponudi, "cena2") > Currency())
            P = amount(Qponudi, "cena2");
    }
    IssuePrices prices = readLinePrices(ds);
    applyOfferDefaultPrice(prices, priceContext(), P);
    writeLinePrices(ds, prices);

    const QDate data = F(h, "data")->asDate();
    // The balances run from 1 January of the session's year to the document's date.
    m_goods.serialBalances(itemno, text(h, "mag"), QDate(m_shell.scope().godina, 1, 1), data);
}

void Dm1Offers::lineQuantityChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    // Whether the operator typed the quantity has to be read before the next line, since the empty
    // selection would make the answer false every time.
    const bool typed = data::isSelected(f);
    FieldSelection none(ds, {});
    if (typed) {
        stockWarning(ds);
        runOfferPriceRule(kQuantityRule);
    }
    // Runs for quantities written by code as well; refr_poracka itself returns unless the line is
    // being edited on a procurement order.
    refr_poracka();
}

// This only informs: the quantity stays as typed even when the stock falls short. Nothing is
// checked for a quantity of 0 or less, a service, a kind that is not warned about, or a header
// whose two control marks add up to less than 1.
void Dm1Offers::stockWarning(Dataset& ds)
{
    const Currency kol0 = F(ds, "kol0")->asCurrency();
    if (kol0 <= Currency() || F(ds, "usluga")->asInteger() == 1 || !isStockWarnedOfferKind(text(Qdok_prof, "dok"))
        || data::number(Qprof1, "kontrola1") + data::number(Qprof1, "kontrola2") < 1)
        return;
    const QString itemno = F(ds, "itemno")->asString();
    data::reopen(m_goods.Qimazaliha1, {{"kcgmi", m_shell.scope().kcgmi(text(Qprof1, "mag"), itemno)}});
    Currency reserved;
    // Reservations count only for clients with the rezerv option, and a negative one counts as 0,
    // so -3 does not raise the free stock.
    if (clientFlag("rezerv"))
        reserved = std::max(Currency(), amount(m_goods.Qimazaliha1, "rezerv"));
    // Left empty when the warehouse has no stock row for the item, which lets freeStock tell that
    // case from a stored quantity of 0.
    std::optional<Currency> kolicina;
    if (hasRows(m_goods.Qimazaliha1))
        kolicina = amount(m_goods.Qimazaliha1, "kolicina");
    const Currency available = freeStock(kolicina, reserved, Currency(), true);
    const StockVerdict v = stockVerdict(kol0, available, itemno, QString(), false);
    if (!v.shortfall)
        return;
    if (lineStatus)
        lineStatus(v.status);
    ui::dialogs().message(QStringLiteral("На залиха има само ") + quantityText(available) + QStringLiteral(" од шифра ")
                          + itemno);
}

// Works out the stored amounts from the line's prices in one step and writes them with no field
// selected, so saving does not start the price chain again. The item queued here is the one the
// line is saved with.
void Dm1Offers::lineBeforePost(Dataset& ds)
{
    const IssuePrices p = readLinePrices(ds);
    const OfferLineSaved s = saveOfferLine(p, priceContext());
    FieldSelection none(ds, {});
    const std::pair<const char*, Currency OfferLineSaved::*> written[] = {
        {"cena1", &OfferLineSaved::cena1},     {"iznos1", &OfferLineSaved::iznos1}, {"cena2", &OfferLineSaved::cena2},
        {"iznos2", &OfferLineSaved::iznos2},   {"izn_ddv", &OfferLineSaved::izn_ddv},
        {"izn_rab", &OfferLineSaved::izn_rab},
    };
    for (const auto& [name, member] : written)
        putChanged(ds, name, s.*member);
    queueLinePair(F(ds, "itemno")->asString());
}

void Dm1Offers::lineAfterPost(Dataset&)
{
    // The counter is raised before the test, so posts 1 to 25 stay pending and the 26th writes
    // them all. With the client's fl12 each post writes at once.
    if (++mpoProf > 25 || clientFlag("fl12")) {
        mpoProf = 0;
        applyOfferLines();
    }
    Qprof2_total();
}

// Does nothing, and opens no transaction, when there are neither pending rows nor noted deletions.
// Otherwise the deleted lines' sizeskol rows and the lines themselves are written together or not
// at all.
void Dm1Offers::applyOfferLines()
{
    Query& lines = Qprof2;
    if (!lines.isActive() || (!lines.updatesPending() && m_deletedLines.empty()))
        return;
    const QString dokbroj1 = lines.paramByName(QStringLiteral("dokbroj1")).value().toString();
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // Locks in the order of every write: the client-year rows (the
            // guard's), then the header, whose closed marks as stored decide
            // whether the lines' write also names r10.
            data::guardWrite(c, linesWriteRule());
            bool closedHeader = false;
            {
                auto rs = c.query(Sql("select fl4, fl5 from dok1 where dokbroj1=? for update", {dokbroj1}));
                // A header that is not stored leaves closedHeader false, so the ordinary document
                // rule applies.
                closedHeader = rs.next() && (rs.value(0).toInt() == 1 || rs.value(1).toInt() == 1);
            }
            // Raised before applyUpdates, because the lines' write rule calls linesWriteRule,
            // which reads this flag. It falls back when the block is left, also by an exception.
            const QScopedValueRollback closed(m_closedLinesWrite, closedHeader);
            if (closedHeader)
                data::guardWrite(c, linesWriteRule());
            for (qint64 id : m_deletedLines)
                c.exec(Sql("delete from sizeskol where iddok2=?", {id}));
            lines.applyUpdates();
        });
    } catch (const core::KovraError&) {
        m_goods.forgetGuardReads();
        throw;
    }
    // Reached only once the transaction has succeeded. After an error the keys stay noted, so the
    // next write deletes their sizeskol rows.
    m_deletedLines.clear();
    if (Qprof_cs.isActive())
        Qprof_cs.refresh();
}

// Adds up every line as it stands in the dataset, pending changes included, and puts the sums into
// the header through an ordinary edit and post.
void Dm1Offers::Qprof2_total()
{
    if (!hasRows(Qprof1) || !Qprof2.isActive())
        return;
    std::vector<OfferTotalsLine> lines;
    data::eachRow(Qprof2, [&](Dataset& ds) {
        OfferTotalsLine l;
        l.iznos01 = F(ds, "iznos01")->asCurrency();
        l.iznos1 = F(ds, "iznos1")->asCurrency();
        l.iznos2 = F(ds, "iznos2")->asCurrency();
        l.izn_ddv = F(ds, "izn_ddv")->asCurrency();
        l.ddvp = F(ds, "ddvp")->asCurrency();
        // The three delivery slots are numbered from 1 in the columns and from 0 in the arrays: i
        // = 0 reads kol_p1, conf_p1 and rec_p1.
        for (int i = 0; i < 3; ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            l.kol_p[i] = F(ds, ("kol_p" + n).constData())->asCurrency();
            l.conf_p[i] = F(ds, ("conf_p" + n).constData())->asInteger();
            l.rec_p[i] = F(ds, ("rec_p" + n).constData())->asInteger();
        }
        lines.push_back(l);
    });
    const OfferTotals t = offerTotals(lines, text(Qdok_prof, "dok"));
    Query& h = Qprof1;
    // A header that may not be edited keeps its old totals.
    if (!data::startEdit(h))
        return;
    const std::pair<const char*, Currency OfferTotals::*> sums[] = {
        {"osn0", &OfferTotals::osn0},   {"osn1", &OfferTotals::osn1},   {"osn2", &OfferTotals::osn2},
        {"osn5", &OfferTotals::osn5},   {"ddv1", &OfferTotals::ddv1},   {"ddv2", &OfferTotals::ddv2},
        {"ddv5", &OfferTotals::ddv5},   {"vkup1", &OfferTotals::vkup1}, {"vkup2", &OfferTotals::vkup2},
        {"vkup5", &OfferTotals::vkup5}, {"vkup3", &OfferTotals::vkup3},
    };
    for (const auto& [name, member] : sums)
        putChanged(h, name, t.*member);
    for (const char* name : {"vkup00", "vkup01", "vkup02", "vkup05", "ddv01", "ddv02", "ddv05"})
        putChanged(h, name, Currency());
    // These marks are only ever raised here, not taken back. applyOfferLines treats a stored fl4
    // or fl5 of 1 as a closed header.
    if (t.ok1)
        F(h, "fl4")->setAsInteger(1);
    if (t.ok2)
        F(h, "fl5")->setAsInteger(1);
    h.post();
    // A refused post is cancelled so that the header does not stay in edit with totals that were
    // not accepted.
    if (h.lastOperationAborted())
        h.cancel();
}

// A line left in edit is posted first, and if that is refused no line is repriced. Each line is
// then posted through the usual handlers, so the totals and the post counter follow. A false
// result can leave earlier lines with their new prices, as nothing is undone here.
bool Dm1Offers::repriceLines(const std::function<void(Dataset&)>& reprice)
{
    Query& lines = Qprof2;
    if (data::editing(lines)) {
        lines.post();
        if (lines.lastOperationAborted())
            return false;
    }
    bool redone = true;
    data::eachRow(lines, [&](Dataset& ds) {
        if (!data::startEdit(ds))
            return redone = false;
        reprice(ds);
        ds.post();
        if (ds.lastOperationAborted()) {
            ds.cancel();
            return redone = false;
        }
        return true;
    });
    return redone;
}

// The header's factors are read once for all lines. The repriced lines stay pending unless the
// post counter writes them on the way.
void Dm1Offers::recalcDocumentDiscount()
{
    if (!hasRows(Qprof2))
        return;
    const IssuePriceContext c = priceContext();
    repriceLines([&](Dataset& ds) {
        IssuePrices p = readLinePrices(ds);
        reapplyOfferDiscount(p, c);
        FieldSelection none(ds, {});
        writeLinePrices(ds, p);
    });
}

void Dm1Offers::recalcPricesWithVat()
{
    if (!hasRows(Qprof2))
        return;
    {
        FieldSelection netPrice(Qprof2, QStringLiteral("cena01"));
        repriceLines([this](Dataset& ds) {
            runOfferPriceRule(kNetPriceRule);
            // Set after the rule has written the line back, so that the amount on the quantity to
            // order is the one that stays.
            if (isProcurementOrder(text(Qdok_prof, "dok")))
                putChanged(ds, "iznos01", F(ds, "kol_por")->asCurrency() * F(ds, "cena01")->asCurrency());
        });
    }
    applyOfferLines();
    Qprofapdate();
}

// Refuses without a header, on a closed document or without lines. Otherwise lines and header are
// written even when a line refused its new price; the result tells whether all of them took it.
bool Dm1Offers::recalcLinesAfterVat()
{
    if (!hasRows(Qprof1) || m_goods.DaliMatProf() || !hasRows(Qprof2))
        return false;
    const IssuePriceContext c = priceContext();
    const bool redone = repriceLines([&](Dataset& ds) {
        IssuePrices p = readLinePrices(ds);
        reapplyHeaderFactors(p, c);
        FieldSelection none(ds, {});
        writeLinePrices(ds, p);
    });
    applyOfferLines();
    Qprofapdate();
    return redone;
}

QString Dm1Offers::partnerInvoiceKind()
{
    // Read once per partner, again after this program wrote the partners.
    static const QStringList sources{QStringLiteral("firmi")};
    const QString cfirma = text(Qprof1, "cfirma");
    if (cfirma != m_invoiceKind.cfirma || !data::writes::unchangedSince(m_invoiceKind.stamp, sources)) {
        // The stamp is taken before the query, so a write to firmi that falls between the two is
        // newer than the stamp and makes the next call read again.
        const quint64 stamp = data::writes::current();
        const QString vidfakt =
            cfirma.isEmpty() ? QString() : m_conn.scalar(Sql("select vidfakt from firmi where cfirma=?", {cfirma})).toString();
        m_invoiceKind = {cfirma, vidfakt, stamp};
    }
    return m_invoiceKind.vidfakt;
}

// The texts are shown in their Latin form for a foreign offer kind or a partner whose invoice kind
// is I. This runs for line after line, which is why partnerInvoiceKind keeps its last answer.
void Dm1Offers::lineCalcFields(Dataset& ds)
{
    OfferLineTexts t;
    t.opis_item = F(ds, "opis_item")->asString();
    t.opis = F(ds, "opis")->asString();
    t.em = F(ds, "em")->asString();
    t.descr_item = F(ds, "descr_item")->asString();
    t.unt = F(ds, "unt")->asString();
    const bool latin = isForeignOfferKind(text(Qprof1, "dok")) || partnerInvoiceKind() == u"I";
    const OfferLineShown shown = offerLineShown(t, latin);
    F(ds, "opis2")->setAsString(shown.opis2);
    F(ds, "em2")->setAsString(shown.em2);
    F(ds, "test_razlika")->setAsInteger(priceMismatch(readLinePrices(ds), priceContext()));
}

} // namespace kovra::sales
