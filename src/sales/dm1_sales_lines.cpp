// The issue lines on DM1's Qizlez2: the new line, the item and its default
// price, packages and normalised codes, the price chain bound to the
// selected field, the quantity rule against the stock, saving with the
// stock queue, the post counter, the line guards, the calculated fields,
// and writing the pending lines under the header's lock.

#include "sales/dm1_sales.h"

#include "data/editcontext.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "data/transactionend.h"
#include "data/writestamps.h"
#include "goods/dm1_goods.h"
#include "goods/stock.h"
#include "ledger/dm1_ledger.h"
#include "sales/issuelines.h"
#include "sales/pricechain_iz.h"
#include "sales/pricefields.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <optional>

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldSelection;
using data::FieldType;
using data::Query;
using data::Sql;
using data::amount;
using data::F;
using data::hasRows;
using data::normalised;
using data::putChanged;
using data::reopen;
using data::text;

namespace {

// Pairs a column of the lines with the entry point the price rule starts from when that column
// changes. setUpLines turns each row into a Currency field and its change handler.
struct ChainField {
    const char* name;
    IssuePriceEntry entry;
};

// A column listed here gets its field and its handler from the loop in setUpLines, so a new price
// column needs a row here and a case for its entry in the price rule.
const ChainField kChainFields[] = {
    {"cena0", IssuePriceEntry::Cena0},     {"rabatp", IssuePriceEntry::Rabatp},
    {"cena01", IssuePriceEntry::Cena01},   {"rabatp2", IssuePriceEntry::Rabatp2},
    {"cena02", IssuePriceEntry::Cena02},   {"iznos02", IssuePriceEntry::Iznos02},
};

// Kinds are matched with their # marks, so a kind cannot match inside a longer one: "pvp" is
// searched as "#pvp#" and is not found in "#pvpm#". Letter case counts. An empty kind would become
// "##", so it is turned away first.
bool within(const QString& list, const QString& dok)
{
    return !dok.isEmpty() && list.contains(u'#' + dok + u'#');
}

// Kinds that never check stock.
const QString kUncheckedKinds = QStringLiteral("#pvpm#povK#povPM#pvpro#avf#");
// Kinds whose lines take the item's VAT percent.
const QString kVatKinds =
    QStringLiteral("#isk#prePP#isMP#povPM#povK#isKns#OdKns#fnod#avf#DP#pvpm#rshd#pprm2#is2k#preMM#isOb#povob#uptOb#ii#knod#fnzdi#");

// What the chain reads of the header and the outgoing kind.
IssuePriceContext priceContext(const goods::Dm1Goods& g)
{
    // Built anew on each call, because the header and the chosen kind can change between two
    // rules.
    IssuePriceContext c;
    c.dok = text(g.Qizlez1, "dok");
    // A header without a kind takes the kind chosen in Qdok_iz, while pob below comes from Qdok_iz
    // in either case.
    if (c.dok.isEmpty())
        c.dok = text(g.Qdok_iz, "dok");
    // Any one of the three flags is enough here. The reverse charge in linesBeforePost looks at
    // fl2 and fl3 alone, so the two conditions are not interchangeable.
    c.vatFree = data::number(g.Qizlez1, "fl2") == 1 || data::number(g.Qizlez1, "fl3") == 1 || data::number(g.Qizlez1, "fl6") == 1;
    c.grabat = amount(g.Qizlez1, "grabat");
    c.pob = data::number(g.Qdok_iz, "pob");
    return c;
}

} // namespace

// Gives Qizlez2 its fields and rules and prepares the three lookup queries. A changed field runs
// its rule on the line in memory, a post completes the line and counts it, and applyIssueLines
// alone takes the pending lines to the database. The handlers hold this object, so it must outlive
// their use.
void Dm1Sales::setUpLines()
{
    Query& q = m_goods.Qizlez2;
    q.setApplyEvery(0);   // the post counter mpoIzlez writes, under the header's lock
    // The entry is copied into each handler. A price column starts the rule when the user is in
    // that column. Writes from other rules go in with no column selected and stop at this test,
    // which keeps the chain from running in circles.
    for (const ChainField& c : kChainFields)
        q.addDataField(QLatin1String(c.name), FieldType::Currency)->onChange = [this, entry = c.entry](Field& f) {
            // the packages column carries a package price on into the amounts
            if (data::isSelected(f)
                || (entry == IssuePriceEntry::Cena02
                    && data::selectedField(*f.dataset()).compare(u"pack_num", Qt::CaseInsensitive) == 0))
                runIssuePriceRule(int(entry));
        };
    q.addDataField(QStringLiteral("kol0"), FieldType::Currency)->onChange = [this](Field& f) { quantityChanged(f); };
    q.addDataField(QStringLiteral("itemno"), FieldType::String, 20)->onChange = [this](Field& f) { itemChanged(f); };
    q.addDataField(QStringLiteral("pack_num"), FieldType::String, 20)->onChange = [this](Field& f) {
        packagesChanged(f);
    };
    // Normalising the text is the whole rule for these columns. The item and the lot also
    // normalise theirs, but go on to look up prices, so they have methods of their own.
    for (const auto& [name, size] : {std::pair{"icolor", 4}, {"isize", 10}, {"model2", 15}, {"poz1", 15},
                                     {"poz2", 15}, {"ec", 12}, {"fa", 20}})
        q.addDataField(QLatin1String(name), FieldType::String, size)->onChange = [](Field& f) { normalised(f); };
    q.addDataField(QStringLiteral("lot"), FieldType::String, 20)->onChange = [this](Field& f) { lotChanged(f); };
    q.addDataField(QStringLiteral("cena_m1"), FieldType::Currency)->onChange = [this](Field& f) {
        warehousePriceChanged(f);
    };
    // Both amounts of the receiving side follow its price: with kol_vl2 10, kol_iz2 0 and a price
    // of 2.50, dolguva_m2 becomes 25 and pobaruva_m2 becomes 0.
    q.addDataField(QStringLiteral("cena_m2"), FieldType::Currency)->onChange = [](Field& f) {
        Dataset& ds = *f.dataset();
        putChanged(ds, "dolguva_m2", F(ds, "kol_vl2")->asCurrency() * f.asCurrency());
        putChanged(ds, "pobaruva_m2", F(ds, "kol_iz2")->asCurrency() * f.asCurrency());
    };
    // The count becomes the quantity just for items with sbkol 1. The write to kol0 reaches
    // quantityChanged, which goes no further unless a quantity column is selected, the production
    // page is on or the issue is automatic.
    q.addDataField(QStringLiteral("kol_sb"), FieldType::Integer)->onChange = [this](Field& f) {
        if (data::number(m_goods.Qparts, "sbkol") == 1)
            F(*f.dataset(), "kol0")->setAsCurrency(Currency::fromUnits(f.asInteger()));
    };

    q.addCalculatedField(QStringLiteral("em2"), FieldType::String, 5);
    q.addCalculatedField(QStringLiteral("opis2"), FieldType::String, 500);
    for (const char* name : {"m3", "t3", "tb3"})
        q.addCalculatedField(QLatin1String(name), FieldType::Currency);
    q.addCalculatedField(QStringLiteral("test_razlika"), FieldType::Integer);
    q.onCalcFields = [this](Dataset& ds) { linesCalcFields(ds); };

    q.onNewRecord = [this](Dataset& ds) { linesNewRecord(ds); };
    // The header totals run on the goods part's running sums, kept here.
    const auto bulk = [this] { return m_goods.flagprengg && *m_goods.flagprengg; };
    // The guard comes first, so a refused insert leaves the running sums untouched. An insert has
    // no earlier line to take out of them and passes false, where edit and delete pass true.
    q.beforeInsert = [this, bulk](Dataset& ds) {
        lineGuard(ds);
        if (!ds.lastOperationAborted())
            m_goods.outgoingRunning.leaving(false, bulk());
    };
    // The pair is queued here with the item the line has before the edit, and linesBeforePost
    // queues the item it has afterwards. If the user changes item A to item B, the stock of both
    // is brought up to date.
    q.beforeEdit = [this, bulk](Dataset& ds) {
        lineGuard(ds);
        if (ds.lastOperationAborted())
            return;
        queueLinePairs(F(ds, "itemno")->asString());   // the old quantity is accounted for
        m_goods.outgoingRunning.leaving(true, bulk());
    };
    // The item and iddok2 must be read now, while the line still exists. A line that was never
    // written has a null iddok2 and so no dependent rows to delete; any other id is kept until
    // applyIssueLines has committed.
    q.beforeDelete = [this, bulk](Dataset& ds) {
        lineGuard(ds);
        if (ds.lastOperationAborted())
            return;
        queueLinePairs(F(ds, "itemno")->asString());
        if (!F(ds, "iddok2")->isNull())
            m_deletedIssueLines.push_back(F(ds, "iddok2")->asLargeInt());
        m_goods.outgoingRunning.leaving(true, bulk());
    };
    // A deletion does not wait for the post counter. The lines are written first, then the queued
    // stock pairs are settled against what is now stored, and the header totals come last.
    q.afterDelete = [this](Dataset&) {
        m_goods.outgoingRunning.saved(true);
        applyIssueLines();
        if (stockChecked(false) && stockControlled())
            m_goods.sredi_nesred();
        headerTotals();
    };
    q.beforePost = [this](Dataset& ds) { linesBeforePost(ds); };
    q.afterPost = [this](Dataset& ds) { linesAfterPost(ds); };
    q.afterScroll = [this](Dataset&) {
        if (lineItemShown)
            lineItemShown();
    };
    // The lines are written only their owner's way, under the header's lock
    // (applyIssueLines); the rule is that write's, for the document the
    // lines were read for.
    q.setWriteRule([this] { return issueRowsRule(m_goods.Qizlez2.paramByName(QStringLiteral("dokbroj1")).value().toString()); });
    // Lines still waiting for the post counter would be lost with the closing dataset, so they are
    // written first.
    q.beforeClose = [this](Dataset&) { applyIssueLines(); };
    // The pending lines belong to the document in the dokbroj1 parameter. They must be written
    // before the header moves and the lines are read for another document.
    q.applyBeforeMasterMove = [this](Query&) { applyIssueLines(); };

    // Another document or kind: nothing carried from the last line.
    for (Query* list : {&m_goods.QList_iz, &m_goods.Qdok_iz}) {
        // The handler already set on the list is copied and called first, so this one adds to it
        // and does not replace it.
        auto earlier = list->afterScroll;
        list->afterScroll = [this, earlier](Dataset& ds) {
            if (earlier)
                earlier(ds);
            // linesNewRecord offers these two values to the next trbp line, and they must not pass
            // from one document to another.
            prenfa.clear();
            prenmodel2.clear();
        };
    }

    // The kept answer of ownDocumentsOnly belongs to one session. Dropping it on activation makes
    // the next guard read it again.
    m_shell.activation.onActivation(&Qcenitender, [this](const data::Session&, bool) { m_ownership.reset(); });

    // These three serve as lookups alone: read-only, and opened again with new parameters each
    // time a rule needs them.
    for (Query* p : {&Qcenitender, &Qrez_list, &Qlot_vlez}) {
        p->setConnection(&m_conn);
        p->setReadOnly(true);
    }
    Qcenitender.setObjectName(QStringLiteral("Qcenitender"));
    // Finds the newest tender line for the buyer, order and item. The caller gives this year's kcg
    // and last year's, so a tender made before the new year still sets the price. Of two tenders
    // on one date the line with the lower iddok2 is taken.
    Qcenitender.setSql(QStringList{"select a.itemno, a.cena02, a.cena01, a.rabatp2 from dok2 a",
                                   "join dok1 b on (b.dokbroj1=a.dokbroj1)",
                                   "where ((b.kcg=:kcg) or (b.kcg=:kcg_pret)) and (b.dok='tend') and (b.orderno=:orderno)"
                                   " and (b.firma=:firma) and (a.itemno=:itemno)",
                                   "order by b.data desc, a.iddok2", "limit 1"});
    // A reservation belongs to a buyer, a work order or a shop (its code in
    // datafak); a criterion given "-1-" matches nothing.
    Qrez_list.setObjectName(QStringLiteral("Qrez_list"));
    // Returns one row per reserving line, not a sum, so quantityChanged adds up the rows of its
    // item itself. A reservation counts while its valuta2 has not passed the date given.
    Qrez_list.setSql(QStringList{"select a.itemno, a.kol0, b.dokbroj1, b.dok, b.broj, b.data, b.valuta2, b.firma,"
                                 " b.orderno, b.datafak, a.iddok2, p.opis_item from dok2 a",
                                 "join dok1 b on (b.dokbroj1=a.dokbroj1)", "join dok k on (k.dok=b.dok)",
                                 "left outer join parts p on (p.citemno=a.citemno)",
                                 "where (b.kcg=:kcg) and (b.mag=:mag) and ((b.rezerv=1) or (k.rez=1))"
                                 " and (b.valuta2>=:data) and (a.kol0>0)"
                                 " and ((b.firma=:firma) or (b.orderno=:orderno) or (b.datafak=:datafak))",
                                 "order by b.data, a.iddok2"});
    Qlot_vlez.setObjectName(QStringLiteral("Qlot_vlez"));
    // Takes the price at which the lot first came into the warehouse, either by a receipt (vid 1,
    // cena_m1) or by a transfer into it (vid 2, where the warehouse stands in mag2 and the price
    // in cena_m2). Rows without a price are left out, so an oldest receipt at 0 gives way to the
    // next one.
    Qlot_vlez.setSql(QStringList{
        "select x.cena from (",
        "select a.cena_m1 as cena, b.data, a.iddok2 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
        " join dok k on (k.dok=b.dok)"
        " where (b.kcg=:kcg) and (b.mag=:mag) and (k.vid=1) and (a.itemno=:itemno) and (a.lot=:lot) and (a.cena_m1>0)",
        "union all",
        "select a.cena_m2, b.data, a.iddok2 from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1)"
        " join dok k on (k.dok=b.dok)"
        " where (b.kcg=:kcg) and (b.mag2=:mag) and (k.vid=2) and (a.itemno=:itemno) and (a.lot=:lot) and (a.cena_m2>0)",
        ") x order by x.data, x.iddok2", "limit 1"});
}

// Reads the line's prices into a plain structure, lets the rule work there and writes the result
// back in one go. The number is cast straight to IssuePriceEntry, so the caller must pass the
// value of one of its members.
void Dm1Sales::runIssuePriceRule(int entry)
{
    Dataset& ds = m_goods.Qizlez2;
    IssuePrices p = readLinePrices(ds);
    applyIssuePriceRule(IssuePriceEntry(entry), p, priceContext(m_goods));
    // The rule's writes start no rule: no field is selected while they go in.
    FieldSelection none(ds, {});
    writeLinePrices(ds, p);
}

// Decides whether the lines may be inserted, edited or deleted. It refuses by aborting the dataset
// operation, so a handler that calls it must test lastOperationAborted before it goes on to the
// running sums or the stock queue.
void Dm1Sales::lineGuard(Dataset& ds)
{
    data::Session s = entrySession();
    if (s.yearLocked || s.viewOnly) {
        if (m_goods.guardStatus)
            m_goods.guardStatus(goods::kStatusYearLocked);
        ds.abortSilently();
        return;
    }
    // Without a live server the operation is stopped with no status shown, unlike the locked year
    // above.
    if (!s.liveServer) {
        ds.abortSilently();
        return;
    }
    goods::GuardContext c;
    c.mozePromeni = m_goods.mayChange(m_goods.izlezSwitches);
    c.flagprengg = m_goods.flagprengg && *m_goods.flagprengg;
    c.ownDocumentsOnly = ownDocumentsOnly(s);
    // The verdict carries a status and a refusal apart from each other: a status is shown even
    // when the change is allowed.
    const goods::GuardVerdict v =
        goods::editGuard(goods::GuardedTab::Outgoing, s, c, goods::guardedDocument(m_goods.Qizlez1, m_goods.QList_iz));
    if (!v.status.isEmpty() && m_goods.guardStatus)
        m_goods.guardStatus(v.status);
    if (v.refused)
        ds.abortSilently();
}

// Tells whether operators are held to their own documents (fl5 of the client). The answer is kept
// per knig and client and read again once a write has touched the clients table, which spares a
// query on each line guard. lockIssueHeader does not rely on it and reads the flag again under a
// lock.
bool Dm1Sales::ownDocumentsOnly(const data::Session& s)
{
    // During a run the option comes from clientOptions, and the kept answer is neither used nor
    // changed.
    if (m_run)
        return clientOptions().fl5;
    static const QStringList sources{QStringLiteral("clients")};
    const std::optional<KeptOwnership>& k = m_ownership;
    if (!k || k->knig != s.knig || k->client != s.client || !data::writes::unchangedSince(k->stamp, sources)) {
        // The stamp is taken before the read. If a write to clients falls between the two, the
        // answer counts as old and is read once more; with the order turned round, an old answer
        // could pass as current.
        const quint64 stamp = data::writes::current();
        const bool own =
            m_conn.scalar(Sql("select fl5 from clients where (knig=?) and (client=?)", {s.knig, s.client})).toInt() == 1;
        m_ownership = KeptOwnership{s.knig, s.client, stamp, own};
    }
    return m_ownership->ownDocumentsOnly;
}

// The switch is a pointer owned elsewhere, and while it is not set the issue counts as not
// automatic.
bool Dm1Sales::automaticIssue() const
{
    return autoizlez && *autoizlez;
}

// Tells whether the document's kind takes part in the stock check at all. With movesStock true,
// kinds whose mat is 0 drop out as well; the quantity rule and refusesShortStock ask it that way,
// while the steps after a post or a delete pass false. The two switches on m_goods turn the check
// off for every kind.
bool Dm1Sales::stockChecked(bool movesStock)
{
    if (movesStock && data::number(m_goods.Qdok_iz, "mat") == 0)
        return false;
    return !within(kUncheckedKinds, priceContext(m_goods).dok) && !m_goods.netestiraj && !m_goods.bez_proverka_zaliha;
}

// Either control is enough. With kontrola1 at 1 and kontrola2 at 0 the sum is 1: a shortfall is
// reported, but the quantity stays. Cutting the quantity and refusing the write need kontrola2
// above 0.
bool Dm1Sales::stockControlled()
{
    return data::number(m_goods.Qmag_iz, "kontrola1") + data::number(m_goods.Qmag_iz, "kontrola2") > 0;
}

// Notes the item's stock as out of date in the issuing warehouse and, on a transfer, in the
// receiving one too. The figures are rebuilt later by sredi_nesred, so the queueing must come
// before that call.
void Dm1Sales::queueLinePairs(const QString& itemno)
{
    m_goods.dodaj_nesred(text(m_goods.Qizlez1, "mag"), itemno, data::number(m_goods.Qmag_iz, "f_brzo"));
    const QString mag2 = text(m_goods.Qizlez1, "mag2");
    if (!mag2.isEmpty())
        m_goods.dodaj_nesred(mag2, itemno, receivingBrzo(mag2));
}

// Qmag_iz stands on the issuing warehouse, so the receiving one's flag has to be read from the mag
// table by its full code.
int Dm1Sales::receivingBrzo(const QString& mag2)
{
    const data::Session s = m_shell.scope();
    return m_conn.scalar(Sql("select f_brzo from mag where cmag=?", {goods::cmag(s.knig, s.client, mag2)})).toInt();
}

// Fills a new line with its keys and carried values. No column is selected meanwhile, so the
// discount written here does not start the price rule on a line that has no item yet.
void Dm1Sales::linesNewRecord(Dataset& ds)
{
    FieldSelection none(ds, {});
    const data::Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "mag")->setAsString(text(m_goods.Qmag_iz, "mag"));
    F(ds, "dok")->setAsString(text(m_goods.Qdok_iz, "dok"));
    F(ds, "dokbroj1")->setAsString(text(m_goods.Qizlez1, "dokbroj1"));
    const QString dok = text(m_goods.Qizlez1, "dok");
    // The buyer's standing discount goes just to isk and is2k lines, and a discount of 0 is not
    // written.
    const Currency standing = amount(m_ledger.Qfirmi, "grabat");
    if (standing > Currency() && (dok == u"isk" || dok == u"is2k"))
        F(ds, "rabatp")->setAsCurrency(standing);
    // Entry of trbp lines goes on with the fa and model2 of the line posted last. Both are empty
    // after a change of document or kind, and then nothing is carried.
    if (dok == u"trbp" && !prenfa.isEmpty()) {
        F(ds, "fa")->setAsString(prenfa);
        F(ds, "model2")->setAsString(prenmodel2);
    }
}

// Finds the item for the code entered and fills the line from it. All writes below go in with no
// column selected, so the price rule runs once, at the end of fillFromItem, and not for each
// column.
void Dm1Sales::itemChanged(Field& f)
{
    if (normalised(f))
        return;   // the rule ran again on the search form
    Dataset& ds = *f.dataset();
    FieldSelection none(ds, {});
    const QString itemno = f.asString();
    F(ds, "citemno")->setAsString(m_shell.scope().citemno(itemno));
    // The item read afresh: its prices may have changed since it was current.
    // A carry reads it once for the lines of one item in a row: the lines
    // after the first take the row read for it in the same unit.
    Query& item = m_goods.Qparts;
    // Outside a carry m_carriedItem holds no value, which compares unequal to any code, so the row
    // is read again whenever the item is already current. Within a carry the read is skipped while
    // the code stays the same.
    if (hasRows(item) && text(item, "itemno") == itemno && m_carriedItem != itemno)
        item.refresh();
    // The lookup's result alone is not enough: the item query must also stand on exactly this
    // code, and an empty code never counts as found.
    const bool found = m_goods.postaviItemno(itemno, 1) == 1 && text(item, "itemno") == itemno && !itemno.isEmpty();
    // A failed lookup leaves an empty string, not an empty optional. The carry stays under way,
    // and the next line reads its item afresh.
    if (m_carriedItem)
        m_carriedItem = found ? itemno : QString();
    if (found)
        fillFromItem(ds, itemno);
    else
        F(ds, "opis_item")->setAsString(QString());
    if (lineItemShown)
        lineItemShown();
}

// Copies the item's data to the line and works out its default prices. The selling price P starts
// as the group price and can be replaced in turn by the tender, the last price to the buyer, the
// last sale and the warehouse's own group price. The order matters: the VAT percent is written
// before the transfer price and the price rule read it back from the line.
void Dm1Sales::fillFromItem(Dataset& ds, const QString& itemno)
{
    Query& item = m_goods.Qparts;
    Query& h = m_goods.Qizlez1;
    Query& wh = m_goods.Qmag_iz;
    const Currency zero;
    for (const char* name : {"opis_item", "em", "mk", "ddvt", "dm3", "tezina", "bruto", "usluga", "zivotinsko",
                             "pack_kol", "packunit", "cena4", "iso", "descr_item", "unt"})
        F(ds, name)->setValue(F(item, name)->value());

    const IssuePriceContext pc = priceContext(m_goods);
    const QString& dok = pc.dok;
    F(ds, "ddvp")->setAsCurrency(within(kVatKinds, dok) ? amount(item, "ddvp") : zero);
    // A client with neddv set has no VAT on any line, so this comes after the item's values and
    // overrides them.
    if (m_clients.clientFlag(QStringLiteral("neddv")) == 1) {
        F(ds, "ddvt")->setValue(0);
        F(ds, "ddvp")->setAsCurrency(zero);
    }

    const QString mag = text(h, "mag");
    const QDate data = F(h, "data")->asDate();
    const int fLot = data::number(wh, "f_lot");
    // Proposes the first lot in the filtered list, and just when something is left of it. Writing
    // the lot starts lotChanged, which may set cena_m1; the price worked out further down is
    // written after it and takes its place.
    if (fLot == 1) {
        m_goods.postavi_lot1(mag, itemno, data);
        data::MemTable& lots = m_goods.lots.Mlot_vi;
        lots.setFiltered(true);
        if (m_goods.lots.queried == 1 && hasRows(lots) && amount(lots, "kol") > zero) {
            F(ds, "lot")->setAsString(text(lots, "lot"));
            F(ds, "ec")->setAsString(text(lots, "ec"));
        }
    }

    const QString cg2 = text(h, "cg2");
    Currency P = groupPrice(item, cg2);
    const int firma = data::number(h, "firma");
    const QString mag2 = text(h, "mag2");
    // Transfers have a mag2 and are not compared. The buyer is loaded first if the ledger stands
    // on another one, since the last comparison reads his row. A different price group is
    // reported, and the document's group stays in force.
    if (firma > 0 && mag2.isEmpty()) {
        if (data::number(m_ledger.Qfirmi, "firma") != firma)
            m_goods.postavi_firma(firma);
        if (hasRows(m_ledger.Qfirmi) && text(m_ledger.Qfirmi, "cgrupa") != cg2)
            ui::dialogs().message(QStringLiteral("Разлика во ценовната група на документот и купувачот!"));
    }

    Currency T, N;
    const data::Session session = m_shell.scope();
    const QString orderno = text(h, "orderno");
    // A tender found replaces the price and brings its discount T and price N as well. Its values
    // are taken even when they are 0, and then the last-sale step below can still supply a price.
    if ((dok == u"isk" || dok == u"povPM") && !orderno.isEmpty() && firma > 0) {
        reopen(Qcenitender, {{"kcg", session.kcg()}, {"kcg_pret", session.kcgOf(session.godina - 1)}, {"orderno", orderno},
                             {"firma", firma}, {"itemno", itemno}});
        if (hasRows(Qcenitender)) {
            P = amount(Qcenitender, "cena02");
            T = amount(Qcenitender, "rabatp2");
            N = amount(Qcenitender, "cena01");
        }
    }

    const QString vid = text(wh, "vid");
    const QString cgrupa = text(wh, "cgrupa");
    const qint64 iddok1 = F(h, "iddok1")->asLargeInt();
    // A line not yet written has no iddok2, so nab_cena gets 10000000 in its place.
    // linesBeforePost does the same, and the two must stay alike or entry and saving could ask for
    // different prices.
    const qint64 iddok2 = F(ds, "iddok2")->isNull() ? 10000000 : F(ds, "iddok2")->asLargeInt();
    const QString dokbroj1 = text(h, "dokbroj1");
    Currency cenaM1;
    // Services carry no warehouse price. A warehouse with vid M and cgrupa 0 takes the item's
    // cena0, others ask nab_cena. With lots and cgrupa -1, or with nocalc set, the price stays 0
    // here; for such a lot line, linesBeforePost fetches the lot's price when saving, unless
    // keepWarehousePrice is on.
    if (data::number(item, "usluga") == 1)
        cenaM1 = zero;
    else if (vid == u"M" && cgrupa == u"0")
        cenaM1 = amount(item, "cena0");
    else if (!(fLot == 1 && cgrupa == u"-1") && m_clients.clientFlag(QStringLiteral("nocalc")) != 1)
        cenaM1 = m_goods.nab_cena(cgrupa.toInt(), mag, itemno, dokbroj1, data, iddok1, iddok2);
    // This write starts warehousePriceChanged, which can set cena_m2 itself. The transfer block
    // therefore comes after it, so that its own result is the one that stays.
    F(ds, "cena_m1")->setAsCurrency(cenaM1);

    if (!mag2.isEmpty()) {
        Currency cenaM2;
        // Receiving warehouses with codes in M, K or O take over the issuing price, except on
        // pprm2, which prices the goods by the receiving side's own group.
        if (mag2.startsWith(u'M') || mag2.startsWith(u'K') || mag2.startsWith(u'O')) {
            if (dok != u"pprm2") {
                cenaM2 = cenaM1;
            } else if (cg2 == u"0") {
                cenaM2 = amount(item, "cena0");
            } else {
                cenaM2 = m_goods.nab_cena(cg2.toInt(), mag2, itemno, dokbroj1, data, iddok1, iddok2);
                if (lineStatus)
                    lineStatus(quantityText(cenaM2));
                const Currency procm = amount(wh, "procm");
                // Used when the receiving side has no price yet: the issuing group's price is
                // lowered by procm and freed of the line's VAT. The comparison with "0" is one of
                // text, so an empty cgrupa and "-1", which sorts before "0", are both left out.
                if (cenaM2 == zero && vid == u"P" && procm > zero && cgrupa > u"0")
                    cenaM2 = (PriceFactor::minus(procm) / PriceFactor::plus(F(ds, "ddvp")->asCurrency()))
                                 .times(groupPrice(item, cgrupa));
            }
        } else if (mag2.startsWith(u'P')) {
            cenaM2 = groupPrice(item, cg2);
        }
        F(ds, "cena_m2")->setAsCurrency(cenaM2);
    }

    Currency LP;
    // The last price charged to this buyer is kept in LP as well as in P, because the step for vid
    // P below replaces P and has to know whether such a price was found.
    if (poslednaCenaIz && firma > 0) {
        reopen(m_goods.Qnabprod,
               {{"kcg", session.kcg()}, {"firma", firma}, {"dok1", QStringLiteral("isk")}, {"dok2", QStringLiteral("is2k")},
                {"itemno", itemno}});
        if (amount(m_goods.Qnabprod, "cena2") > zero)
            P = LP = amount(m_goods.Qnabprod, "cena2");
    }
    // Runs when neither a price nor a discount has come from the steps above. A value from
    // runLastSale is taken as it is; without one, the last row of the sales list is used if its
    // price is above 0.
    if (within(QStringLiteral("#isk#is2k#isKns#OdKns#"), dok) && P == zero && T == zero && firma > 0) {
        if (const std::optional<Currency> sold = runLastSale(firma, itemno)) {
            P = *sold;
        } else {
            reopen(m_goods.Qprodazbi, {{"kcg", session.kcg()}, {"f1", firma}, {"f2", firma}, {"itemno", itemno}});
            m_goods.Qprodazbi.last();
            if (amount(m_goods.Qprodazbi, "cena2") > zero)
                P = amount(m_goods.Qprodazbi, "cena2");
        }
    }
    // Shown before the step for vid P, so the caller gets the price found for the buyer, not the
    // warehouse's group price.
    if (defaultPriceShown)
        defaultPriceShown(P);
    // Here the warehouse's own group price replaces even a tender price, and staracena keeps it
    // for reference. With a group price of 100 and a last price of 90, staracena is 100 and the
    // line starts from 90.
    if (vid == u"P") {
        P = groupPrice(item, cgrupa);
        F(ds, "staracena")->setAsCurrency(P);
        if (LP > zero)
            P = LP;
    }

    // Read after the VAT percent has gone into the line, so the rule works with the new one. P
    // goes into cena0 directly just when there is no discount T; otherwise applyDefaultPrice gets
    // P, T and N to work from.
    IssuePrices prices = readLinePrices(ds);
    if (T == zero)
        prices.cena0 = P;
    applyDefaultPrice(prices, pc, P, T, N);
    writeLinePrices(ds, prices);

    m_goods.serialBalances(itemno, mag, QDate(session.godina, 1, 1), data);
}

// Turns a number of packages into quantity and price. With 12 pieces to a package, cena4 at 60 and
// 3 packages typed, cena0 and cena02 become 5 and kol0 becomes 36. Without a package unit, a
// positive package size or a number other than 0, the line is left alone.
void Dm1Sales::packagesChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const Currency packKol = F(ds, "pack_kol")->asCurrency();
    const Currency packNum = Currency::fromString(f.asString());
    if (m_clients.clientFlag(QStringLiteral("mat_modeli")) != 1 || F(ds, "packunit")->asString().isEmpty()
        || packKol <= Currency() || packNum == Currency())
        return;
    const QString dok = priceContext(m_goods).dok;
    const Currency cena4 = F(ds, "cena4")->asCurrency();
    // Written with the packages column still selected: the price with VAT
    // and the quantity run their rules as if typed.
    if ((dok == u"isk" || dok == u"povPM") && cena4 > Currency()) {
        // Writing cena0 starts no rule, as its own column is not selected; cena02 is the one whose
        // handler lets the packages column through. The price goes in before the quantity, so the
        // quantity rule below already finds it.
        F(ds, "cena0")->setAsCurrency(cena4 / packKol);
        F(ds, "cena02")->setAsCurrency(F(ds, "cena0")->asCurrency());
    }
    F(ds, "kol0")->setAsCurrency(packNum * packKol);
}

// Brings the lot to its search form and, in a warehouse that keeps lots, takes over the lot's
// price. When no price is found, cena_m1 keeps what it had.
void Dm1Sales::lotChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString key = core::mb_en2(f.asString());
    if (f.asString() != key) {
        f.setAsString(key);
        return;   // the rule runs again on the search form
    }
    if (data::number(m_goods.Qmag_iz, "f_lot") != 1 || key.isEmpty())
        return;
    const Currency price = lotPrice(F(ds, "itemno")->asString(), key);
    if (price != Currency())
        F(ds, "cena_m1")->setAsCurrency(price);
}

// Looks in the header's warehouse, so the header must stand on the line's own document.
Currency Dm1Sales::lotPrice(const QString& itemno, const QString& lot)
{
    reopen(Qlot_vlez,
           {{"kcg", m_shell.scope().kcg()}, {"mag", text(m_goods.Qizlez1, "mag")}, {"itemno", itemno}, {"lot", lot}});
    return amount(Qlot_vlez, "cena");   // 0: none (a price found is above 0)
}

// Carries a new warehouse price into the issued amount and, on a transfer, to the receiving side.
// Unlike the price chain it does not ask which column is selected, so it also runs on prices
// written by other rules.
void Dm1Sales::warehousePriceChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString dok = priceContext(m_goods).dok;
    const Currency price = f.asCurrency();
    // A quantity of 4 at a price of 25 gives 100. On fini documents the amount is not derived from
    // the price here.
    if (dok != u"fini")
        putChanged(ds, "pobaruva_m1", F(ds, "kol0")->asCurrency() * price);
    const QString mag2 = text(m_goods.Qizlez1, "mag2");
    if ((mag2.startsWith(u'M') || mag2.startsWith(u'K') || mag2.startsWith(u'O')) && dok != u"pprm2") {
        putChanged(ds, "cena_m2", price);
    } else if (mag2.startsWith(u'P') && !m_goods.flagimport && F(ds, "cena_m2")->asCurrency() == Currency()) {
        // The item query may stand on another line's item, and groupPrice would then read the
        // wrong row. This branch fills a receiving price that is still 0 and leaves one already
        // there.
        if (text(m_goods.Qparts, "itemno") != F(ds, "itemno")->asString())
            m_goods.postaviPart(F(ds, "itemno")->asString());
        putChanged(ds, "cena_m2", groupPrice(m_goods.Qparts, text(m_goods.Qizlez1, "cg2")));
    }
}

// Checks a new quantity against the stock and then works out the line's amounts. The item's free
// stock comes first, the chosen lot second, and the price rule last, since the checks may cut the
// quantity it uses.
void Dm1Sales::quantityChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString selected = data::selectedField(ds);
    const bool typed = selected.compare(u"kol0", Qt::CaseInsensitive) == 0
                       || selected.compare(u"pack_num", Qt::CaseInsensitive) == 0;
    // Programs write kol0 too, and those writes must not open the stock check. Besides a typed
    // quantity or package count, the production page and the automatic issue let a change through.
    if (!typed && !(productionPage && productionPage()) && !automaticIssue())
        return;
    FieldSelection none(ds, {});
    const Currency zero;
    const Currency kol0 = f.asCurrency();
    const QString itemno = F(ds, "itemno")->asString();
    // Returns with a negative quantity, empty quantities and services skip the check but still go
    // on to the price rule.
    const bool checks = stockChecked(true) && stockControlled() && F(ds, "usluga")->asInteger() == 0 && kol0 > zero;
    if (checks) {
        const data::Session session = m_shell.scope();
        const QString mag = text(m_goods.Qizlez1, "mag");
        reopen(m_goods.Qimazaliha1, {{"kcgmi", session.kcgmi(mag, itemno)}});
        // An item with no stock row stays without a value, which freeStock is given as something
        // different from a stock of 0.
        std::optional<Currency> kolicina;
        Currency reserved, own;
        if (hasRows(m_goods.Qimazaliha1)) {
            kolicina = amount(m_goods.Qimazaliha1, "kolicina");
            reserved = amount(m_goods.Qimazaliha1, "rezerv");
        }
        const bool rezerv = m_clients.clientFlag(QStringLiteral("rezerv")) == 1;
        const int firma = data::number(m_goods.Qizlez1, "firma");
        if (rezerv && firma > 0) {
            // The order and shop criteria are given "-1-", so just the buyer's own reservations
            // come back. They are passed on apart from the total, because goods reserved for this
            // buyer may be issued to him.
            reopen(Qrez_list, {{"kcg", session.kcg()}, {"mag", mag}, {"data", F(m_goods.Qizlez1, "data")->asDate()},
                               {"firma", firma}, {"orderno", QStringLiteral("-1-")}, {"datafak", QStringLiteral("-1-")}});
            // the buyer's own reservation: all his reserving lines of the item
            for (int r = 0; r < Qrez_list.rowCount(); ++r)
                if (Qrez_list.valueAt(r, Qrez_list.fieldByName(QStringLiteral("itemno"))->index()).toString() == itemno)
                    own += Qrez_list.currencyAt(r, Qrez_list.fieldByName(QStringLiteral("kol0"))->index());
        }
        const Currency available = freeStock(kolicina, reserved, own, rezerv);
        // The lot is looked at just when the item as a whole is sufficient; a shortfall already
        // handled must not be reported twice.
        if (!cutToStock(ds, kol0, available, QString()) && data::number(m_goods.Qmag_iz, "f_lot") == 1
            && !F(ds, "lot")->asString().isEmpty()) {
            const QString lot = F(ds, "lot")->asString();
            std::optional<Currency> balance;
            data::MemTable& lots = m_goods.lots.Mlot_vi;
            if (lots.isActive() && lots.locate(QStringLiteral("lot"), lot))
                balance = amount(lots, "kol");
            cutToStock(ds, kol0, lotBalance(balance), lot);
        }
        // Cut, stored, and its edit then refused: nothing more is written.
        if (!data::editing(ds))
            return;
    }
    // Read from the line again and not from kol0 above, which still holds the quantity asked for
    // before any cut.
    IssuePrices p = readLinePrices(ds);
    applyIssuePriceRule(IssuePriceEntry::Kol0, p, priceContext(m_goods));
    writeLinePrices(ds, p);
    putChanged(ds, "dolguva_m2", F(ds, "kol_vl2")->asCurrency() * F(ds, "cena_m2")->asCurrency());
    putChanged(ds, "pobaruva_m2", F(ds, "kol_iz2")->asCurrency() * F(ds, "cena_m2")->asCurrency());
}

// Returns true for any shortfall, whether or not the quantity was cut, and false when the stock is
// enough. An empty lot means the item as a whole is being checked. When it does cut, it posts and
// writes the line in the middle of the change rule, so the caller must test afterwards that the
// line is still being edited.
bool Dm1Sales::cutToStock(Dataset& ds, Currency requested, Currency available, const QString& lot)
{
    const StockVerdict v = stockVerdict(requested, available, F(ds, "itemno")->asString(), lot, automaticIssue());
    if (!v.shortfall)
        return false;
    // On the production page a trbp document may settle the shortfall through takeAvailable; if
    // that returns true, no message appears and nothing is cut here.
    if (text(m_goods.Qizlez1, "dok") == u"trbp" && productionPage && productionPage() && takeAvailable
        && takeAvailable())
        return true;
    if (lineStatus)
        lineStatus(v.status);
    if (!v.message.isEmpty())
        ui::dialogs().message(v.message);
    // Without the stricter control the user has been told, and the quantity stays as entered.
    if (data::number(m_goods.Qmag_iz, "kontrola2") <= 0)
        return true;
    // Refused: the quantity cut, the document written and the stock rebuilt at once.
    if (quantityColumnWanted)
        quantityColumnWanted();
    // In an automatic issue the quantity first asked for is kept in the description in brackets,
    // since the cut replaces it in kol0.
    if (automaticIssue())
        F(ds, "opis")->setAsString(
            (F(ds, "opis")->asString() + QStringLiteral(" (") + quantityText(requested) + u')').trimmed());
    // The order counts from here on: quantity, queue, post, lines, header, stock. sredi_nesred
    // comes last so that it rebuilds the figures from rows already written.
    F(ds, "kol0")->setAsCurrency(v.cut);
    queueLinePairs(F(ds, "itemno")->asString());
    ds.post();
    applyIssueLines();
    if (hasRows(m_goods.Qizlez1) && m_goods.Qizlez1.updatesPending())
        m_goods.Qizlez1.applyUpdates();
    m_goods.sredi_nesred();
    // Back in edit for the rest of the change rule; the rule stops when a
    // guard refuses.
    data::startEdit(ds);
    return true;
}

// Completes the line before it is stored: reads it into a plain record, settles the warehouse
// price, lets saveIssueLine work out amounts and movements, and writes the results back. It also
// notes the item and lot for the check that applyIssueLines makes under the lock.
void Dm1Sales::linesBeforePost(Dataset& ds)
{
    Query& h = m_goods.Qizlez1;
    Query& wh = m_goods.Qmag_iz;
    IssueLine l;
    l.p = readLinePrices(ds);
    l.usluga = F(ds, "usluga")->asInteger() == 1;
    // One table serves both directions, so a column added here is read before the calculation and
    // written after it. The four quantities in the second table are results alone and are not read
    // from the line.
    const std::pair<const char*, Currency IssueLine::*> kept[] = {
        {"cena_m1", &IssueLine::cena_m1},     {"cena_m2", &IssueLine::cena_m2},   {"pobaruva_m1", &IssueLine::pobaruva_m1},
        {"cena1", &IssueLine::cena1},         {"iznos1", &IssueLine::iznos1},     {"cena2", &IssueLine::cena2},
        {"iznos2", &IssueLine::iznos2},       {"cena3", &IssueLine::cena3},       {"iznos3", &IssueLine::iznos3},
        {"izn_ddv", &IssueLine::izn_ddv},     {"izn_ddv2", &IssueLine::izn_ddv2}, {"izn_ddv3", &IssueLine::izn_ddv3},
        {"prenddv", &IssueLine::prenddv},     {"izn_rab", &IssueLine::izn_rab},   {"dolguva_m1", &IssueLine::dolguva_m1},
        {"dolguva_m2", &IssueLine::dolguva_m2}, {"pobaruva_m2", &IssueLine::pobaruva_m2},
    };
    for (const auto& [name, member] : kept)
        l.*member = F(ds, name)->asCurrency();

    IssueSaveContext c;
    c.price = priceContext(m_goods);
    c.kind = {2, data::number(m_goods.Qdok_iz, "mat"), data::number(m_goods.Qdok_iz, "dol"), data::number(m_goods.Qdok_iz, "pob"),
              data::number(m_goods.Qdok_iz, "dol2"), data::number(m_goods.Qdok_iz, "pob2")};
    c.mag2 = text(h, "mag2");
    c.magCgrupa = data::number(wh, "cgrupa");
    c.kurs = amount(h, "kurs");
    c.reverseCharge = data::number(h, "fl2") == 1 || data::number(h, "fl3") == 1;
    c.ddvplt = m_clients.clientFlag(QStringLiteral("ddvplt")) == 1;

    // The issuing warehouse's price, unless the line has one.
    const QString itemno = F(ds, "itemno")->asString();
    const QString lot = F(ds, "lot")->asString();
    if (l.usluga) {
        l.cena_m1 = Currency();
    } else {
        // A price already on the line stays, and with keepWarehousePrice set a price of 0 stays as
        // well. The lot's price goes before the calculated one.
        if (l.cena_m1 == Currency() && !keepWarehousePrice) {
            if (data::number(wh, "f_lot") == 1 && !lot.isEmpty()) {
                l.cena_m1 = lotPrice(itemno, lot);
            } else if (m_clients.clientFlag(QStringLiteral("nocalc")) != 1) {
                const qint64 iddok2 = F(ds, "iddok2")->isNull() ? 10000000 : F(ds, "iddok2")->asLargeInt();
                l.cena_m1 = m_goods.nab_cena(c.magCgrupa, text(h, "mag"), itemno, text(h, "dokbroj1"),
                                             F(h, "data")->asDate(), F(h, "iddok1")->asLargeInt(), iddok2);
            }
        }
        // In warehouses whose vid starts with P the goods are carried at the selling price, so
        // cena02 replaces whatever was found above, even a price the line already had. On prePP it
        // is the receiving price instead.
        if (text(wh, "vid").startsWith(u'P'))
            l.cena_m1 = c.price.dok == u"prePP" ? l.cena_m2 : l.p.cena02;
    }
    saveIssueLine(l, c);

    FieldSelection none(ds, {});
    // While this is raised linesCalcFields returns at once, so the many writes below do not each
    // rebuild the shown texts. It drops back on leaving the method, also by an exception.
    const QScopedValueRollback saving(m_savingLine, true);
    writeLinePrices(ds, l.p);
    const std::pair<const char*, Currency IssueLine::*> written[] = {
        {"kol_vl", &IssueLine::kol_vl},   {"kol_iz", &IssueLine::kol_iz}, {"kol_vl2", &IssueLine::kol_vl2},
        {"kol_iz2", &IssueLine::kol_iz2},
    };
    for (const auto& [name, member] : written)
        putChanged(ds, name, l.*member);
    for (const auto& [name, member] : kept)
        putChanged(ds, name, l.*member);
    queueLinePairs(itemno);
    // Noted just when a shortfall would refuse the write. Each item and lot goes in once; the
    // locked check sums all the document's lines for it, so one entry is enough.
    if (!l.usluga && l.p.kol0 > Currency() && refusesShortStock()) {
        if (!m_drawnItems.contains(itemno))
            m_drawnItems.append(itemno);
        if (!lot.isEmpty() && data::number(wh, "f_lot") == 1 && !m_drawnLots.contains(std::pair{itemno, lot}))
            m_drawnLots.append({itemno, lot});
    }
}

// Tells whether a shortfall stops the write, which needs kontrola2, a kind that moves stock, and
// no bulk work under way.
bool Dm1Sales::refusesShortStock()
{
    return data::number(m_goods.Qmag_iz, "kontrola2") > 0 && stockChecked(true) && !(m_goods.flagprengg && *m_goods.flagprengg);
}

// Decides after each post whether the pending lines go to the database now, then refreshes the
// totals and keeps the discounts, fa and model2 for the next line.
void Dm1Sales::linesAfterPost(Dataset& ds)
{
    m_goods.outgoingRunning.saved(false);
    if (stockControlled() && stockChecked(false))
        mpoIzlez = 50;   // a stock-controlled line is written at once
    // Counting from 0, posts 1 to 25 stay pending and the 26th writes them all. The 50 set above
    // becomes 51 and passes the test at once, and fl12 makes every post write.
    if (++mpoIzlez > 25 || m_clients.clientFlag(QStringLiteral("fl12")) == 1) {
        mpoIzlez = 0;
        applyIssueLines();
    }
    headerTotals();
    m_goods.prenrabat3 = F(ds, "rabatp")->asCurrency();
    m_goods.prenrabat4 = F(ds, "rabatp2")->asCurrency();
    prenfa = F(ds, "fa")->asString();
    prenmodel2 = F(ds, "model2")->asString();
}

// Left out while flagprengg is on, so bulk work does not total the header again after each line.
void Dm1Sales::headerTotals()
{
    if (m_goods.flagprengg && *m_goods.flagprengg)
        return;
    // the program's own write of the header: past its edit guard
    const QScopedValueRollback raised(doz2, true);
    m_goods.QIzlez2_total();
}

// Works out the columns that are shown but not stored. It may run for any row on display, so it
// reads from the dataset it is given and not from the edited line.
void Dm1Sales::linesCalcFields(Dataset& ds)
{
    if (m_savingLine)
        return;
    IssueLineTexts t;
    t.opis_item = F(ds, "opis_item")->asString();
    t.opis = F(ds, "opis")->asString();
    t.lot = F(ds, "lot")->asString();
    t.em = F(ds, "em")->asString();
    t.descr_item = F(ds, "descr_item")->asString();
    t.unt = F(ds, "unt")->asString();
    t.packunit = F(ds, "packunit")->asString();
    t.pack_kol = F(ds, "pack_kol")->asCurrency();
    t.pack_num = Currency::fromString(F(ds, "pack_num")->asString());
    t.dm3 = F(ds, "dm3")->asCurrency();
    t.tezina = F(ds, "tezina")->asCurrency();
    t.bruto = F(ds, "bruto")->asCurrency();
    t.packages = m_clients.clientFlag(QStringLiteral("mat_modeli")) == 1;
    const IssuePriceContext c = priceContext(m_goods);
    const IssuePrices p = readLinePrices(ds);
    const IssueLineShown shown = issueLineShown(t, p.kol0, c.dok);
    F(ds, "em2")->setAsString(shown.em2);
    F(ds, "opis2")->setAsString(shown.opis2);
    F(ds, "m3")->setAsCurrency(shown.m3);
    F(ds, "t3")->setAsCurrency(shown.t3);
    F(ds, "tb3")->setAsCurrency(shown.tb3);
    // the indicator follows the kind chosen on the outgoing tab
    IssuePriceContext listed = c;
    listed.dok = text(m_goods.Qdok_iz, "dok");
    F(ds, "test_razlika")->setAsInteger(issueMismatch(p, listed));
}

// Writes the pending lines of one document in a single transaction: header locked, stock checked,
// dependent rows deleted, lines written. A failure at any step rolls all of it back and leaves the
// lines and the noted deletions for another try. With nothing pending it returns without touching
// the database.
void Dm1Sales::applyIssueLines()
{
    Query& lines = m_goods.Qizlez2;
    if (!lines.isActive() || (!lines.updatesPending() && m_deletedIssueLines.empty()))
        return;
    // Taken from the query's parameter, not from Qizlez1: the header may be about to move, and
    // these lines belong to the document they were read for.
    const QString dokbroj1 = lines.paramByName(QStringLiteral("dokbroj1")).value().toString();
    // Asked before the write and handed to written() at the end, since the write itself may change
    // the answer.
    const bool runningHeld = m_goods.outgoingRunning.holds();
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // An empty dokbroj1 in the result means the header has no stored row, and then the
            // stock check is left out.
            const IssueHeaderRow header = lockIssueHeader(c, dokbroj1);
            // Decided before anything is written: a refusal leaves the lines pending.
            if (!m_drawnItems.isEmpty() && !header.dokbroj1.isEmpty())
                lockedStockCheck(c, header);
            // The rows in sbroevi and sizeskol hang on iddok2 and go in the same transaction as
            // their line, so a rollback keeps both together.
            for (qint64 id : m_deletedIssueLines) {
                c.exec(Sql("delete from sbroevi where iddok2=?", {id}));
                c.exec(Sql("delete from sizeskol where iddok2=?", {id}));
            }
            lines.applyUpdates();
        });
    } catch (const core::KovraError&) {
        // After a failure the guard's remembered answers may no longer match the database, so the
        // next edit reads them again.
        m_goods.forgetGuardReads();
        throw;
    }
    // Inside a larger unit, kept until it commits: run again, it checks and
    // deletes them again.
    data::whenTransactionEnds(m_conn, [this](bool committed) {
        if (!committed)
            return;
        m_deletedIssueLines.clear();
        m_drawnItems.clear();
        m_drawnLots.clear();
    });
    m_goods.outgoingRunning.written(runningHeld);
}

// Locks what the write depends on and tests the rules once more on the locked rows, as the answers
// given at entry may have changed since. It must be the first step of the transaction, and a
// refusal leaves it by an exception.
Dm1Sales::IssueHeaderRow Dm1Sales::lockIssueHeader(data::Connection& c, const QString& dokbroj1)
{
    // Locks in the order of every write (data/numbers.h): the client-year
    // rows (the guard's share lock on the year, then the client's row), the
    // header, the lines, the stock. Shared until the commit: a year locked
    // or documents given to their operators elsewhere wait for this write,
    // and this write waits for such a change under way.
    const data::WriteRule rule = issueWriteRule();
    data::guardWrite(c, rule);
    const data::Session& s = rule.session();
    // Read from the database under a share lock and not through ownDocumentsOnly, whose kept
    // answer could be older than a change made on another workstation.
    const bool ownOnly =
        c.scalar(Sql("select fl5 from clients where (knig=?) and (client=?) lock in share mode", {s.knig, s.client}))
            .toInt()
        == 1;
    // Then the header: a posting of this document waits, and one posted
    // meanwhile refuses the rows.
    QString nalog;
    IssueHeaderRow header;
    {
        auto rs = c.query(
            Sql("select nalog, mag, user_id, firma, data from dok1 where dokbroj1=? for update", {dokbroj1}));
        if (rs.next()) {
            nalog = rs.value(0).toString().trimmed();
            header = {dokbroj1, rs.text(1), rs.text(2), rs.value(3).toInt(), rs.value(4).toDate()};
        }
    }
    // A nalog on the header marks the document as posted, and its lines are then closed unless
    // pastPosted allows the write.
    if (!nalog.isEmpty() && !pastPosted())
        throw data::Refused(data::Refusal::Posted);
    // Without a stored header the operator comes from the header in memory. Administrators may
    // write any operator's document.
    const QString owner = header.dokbroj1.isEmpty() ? text(m_goods.Qizlez1, "user_id") : header.user_id;
    if (ownOnly && !s.rights.isAdministrator() && owner != s.userId)
        throw core::KovraError(goods::kStatusOtherOperator);
    return header;
}

// Tests the stock again for the noted items and lots, now with their rows locked, and throws on
// the first shortfall. What counts is the increase over the stored document: a line stored with 10
// and now at 12 needs 2 more, and a lowered quantity passes without a check. It must run before
// the lines are written, or the stored figures would already be the new ones.
void Dm1Sales::lockedStockCheck(data::Connection& c, const IssueHeaderRow& header)
{
    const QString& dokbroj1 = header.dokbroj1;
    const QString& mag = header.mag;
    const int firma = header.firma;
    const QDate& data = header.data;
    const data::Session session = m_shell.scope();
    const QString kcg = session.kcg();
    QVariantList keys, items;
    QList<goods::StockPair> pairs;
    for (const QString& itemno : std::as_const(m_drawnItems)) {
        keys << session.kcgmi(mag, itemno);
        items << itemno;
        pairs.append({mag, itemno});
    }
    // The cache rows locked (the last locks of the write: after the header
    // and its lines): another workstation writing these items waits until
    // this transaction ends, and it has committed whatever it wrote before
    // the lock was granted; the plain reads below see it (the session reads
    // committed rows). An item without a cache row has none (the rule's
    // 0.001), as at entry.
    QSet<QString> cached;
    {
        auto rs = c.query(Sql("select kcgmi from zaliha where kcgmi in (:keys) for update").bindList("keys", keys));
        // Keys from the database and from the lines can differ in letter case, and these hashes
        // and sets compare it strictly, so keys are put in upper case on both sides.
        while (rs.next())
            cached.insert(rs.text(0).toUpper());
    }
    // The reservations the rule counts, as committed: other documents'
    // headers and lines are not locked after the stock rows.
    const bool rezerv = m_clients.clientFlag(QStringLiteral("rezerv")) == 1;
    QHash<QString, std::pair<Currency, Currency>> reservations;   // all, the buyer's own
    if (rezerv) {
        const QDate today = m_shell.clock().date();
        for (const goods::StockPair& pair : std::as_const(pairs)) {
            // The total counts reservations still valid today, the buyer's own those valid on the
            // document's date, so the query starts from the earlier of the two. With today on day
            // 10, the document on day 3 and a reservation to day 5, the row is read and counts as
            // the buyer's own but not in the total.
            auto rs = c.query(Sql("select cast(coalesce(sum(case when b.valuta2>=:today then a.kol0 else 0 end),0)"
                                  " as decimal(18,4)),"
                                  " cast(coalesce(sum(case when (:firma>0) and (b.firma=:firma) and (b.valuta2>=:data)"
                                  " and (a.kol0>0) then a.kol0 else 0 end),0) as decimal(18,4))"
                                  " from dok2 a join dok1 b on (b.dokbroj1=a.dokbroj1) join dok k on (k.dok=b.dok)"
                                  " where (b.kcg=:kcg) and (b.mag=:mag) and (a.itemno=:itemno)"
                                  " and ((b.rezerv=1) or (k.rez=1)) and (b.valuta2>=least(:today,:data))")
                                  .bind("today", today)
                                  .bind("firma", firma)
                                  .bind("data", data)
                                  .bind("kcg", kcg)
                                  .bind("mag", mag)
                                  .bind("itemno", pair.itemno));
            if (rs.next())
                reservations.insert(pair.itemno.toUpper(), {rs.amount(0), rs.amount(1)});
        }
    }
    // What this document draws of each item, and of each noted lot, as
    // stored and as its lines are now.
    using Lot = std::pair<QString, QString>;   // item, lot, upper case
    QSet<Lot> lots;
    for (const auto& [itemno, lot] : std::as_const(m_drawnLots))
        lots.insert({itemno.toUpper(), lot.toUpper()});
    QHash<QString, Currency> stored, drawn;
    QHash<Lot, Currency> storedLot, drawnLot;
    {
        // Still the old state, as nothing has been written yet. Summing by item lets quantity move
        // between lines: 5 taken off one line and put on another needs no new stock.
        auto rs = c.query(Sql("select itemno, lot, cast(coalesce(sum(kol_iz-kol_vl),0) as decimal(18,4)) from dok2"
                              " where (dokbroj1=:dokbroj1) and (itemno in (:items)) group by itemno, lot")
                              .bind("dokbroj1", dokbroj1)
                              .bindList("items", items));
        while (rs.next()) {
            const Lot key{rs.text(0).toUpper(), rs.text(1).toUpper()};
            stored[key.first] += rs.amount(2);
            if (lots.contains(key))
                storedLot[key] += rs.amount(2);
        }
    }
    const Query& lines = m_goods.Qizlez2;
    const int cItem = F(lines, "itemno")->index(), cLot = F(lines, "lot")->index(), cOut = F(lines, "kol_iz")->index(),
              cIn = F(lines, "kol_vl")->index();
    // All lines in memory count, not just the changed ones, because the stored sum they are
    // compared with also covers the whole document.
    for (int r = 0; r < lines.rowCount(); ++r) {
        const Lot key{lines.valueAt(r, cItem).toString().toUpper(), lines.valueAt(r, cLot).toString().toUpper()};
        const Currency draw = lines.currencyAt(r, cOut) - lines.currencyAt(r, cIn);
        if (m_drawnItems.contains(key.first, Qt::CaseInsensitive))
            drawn[key.first] += draw;
        if (lots.contains(key))
            drawnLot[key] += draw;
    }
    const auto refuse = [this](const StockVerdict& v) {
        if (lineStatus)
            lineStatus(v.status);
        throw core::KovraError(v.message.isEmpty() ? v.status : v.message);
    };
    const QHash<QString, goods::StockFigure> stock = goods::stockOfPairs(c, kcg, pairs);
    for (const goods::StockPair& pair : std::as_const(pairs)) {
        const QString itemno = pair.itemno.toUpper();
        const Currency more = drawn.value(itemno) - stored.value(itemno);
        if (more <= Currency())
            continue;
        std::optional<Currency> kolicina;
        // An item without a cache row stays without a value, even if stockOfPairs returns a figure
        // for it, so the verdict follows the same rule as at entry.
        if (cached.contains(session.kcgmi(mag, pair.itemno).toUpper()))
            kolicina = stock.value(pair.key()).kolicina;
        const auto [reserved, own] = reservations.value(itemno);
        const StockVerdict v =
            stockVerdict(more, freeStock(kolicina, reserved, own, rezerv), pair.itemno, QString(), automaticIssue());
        if (v.shortfall)
            refuse(v);
    }
    if (m_drawnLots.isEmpty())
        return;
    // Each lot's balance up to the document's date, as the lot list has it
    // at entry: the warehouse's receipts and issues, and transfers into it.
    // A lot with nothing left is not in the list.
    QVariantList lotItems, lotCodes;
    for (const auto& [itemno, lot] : std::as_const(m_drawnLots)) {
        lotItems << itemno;
        lotCodes << lot;
    }
    QHash<Lot, Currency> balances;
    {
        const QString moves = QStringLiteral("dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)");
        // Receipts add, issues subtract, and transfers into the warehouse add what the other one
        // issued: 20 received, 8 issued and 3 transferred in leave 15. The item and lot lists are
        // matched separately, so pairs nobody asked for may come back; they are never looked up
        // below.
        auto rs = c.query(Sql(QStringLiteral(
                                  "select x.itemno, x.lot, cast(sum(x.q) as decimal(18,4)) from ("
                                  "select l.itemno, l.lot, l.kol_vl-l.kol_iz as q from %1"
                                  " where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid in (1,2)) and (h.data<=:data)"
                                  " and (l.itemno in (:items)) and (l.lot in (:lots))"
                                  " union all "
                                  "select l.itemno, l.lot, l.kol_iz from %1"
                                  " where (h.kcg=:kcg) and (h.mag2=:mag) and (k.vid=2) and (h.data<=:data)"
                                  " and (l.itemno in (:items)) and (l.lot in (:lots))"
                                  ") x group by x.itemno, x.lot")
                                  .arg(moves))
                              .bind("kcg", kcg)
                              .bind("mag", mag)
                              .bind("data", data)
                              .bindList("items", lotItems)
                              .bindList("lots", lotCodes));
        while (rs.next())
            balances.insert({rs.text(0).toUpper(), rs.text(1).toUpper()}, rs.amount(2));
    }
    for (const auto& [itemno, lot] : std::as_const(m_drawnLots)) {
        const Lot key{itemno.toUpper(), lot.toUpper()};
        const Currency more = drawnLot.value(key) - storedLot.value(key);
        if (more <= Currency())
            continue;
        std::optional<Currency> balance;
        // A balance of 0 or less is treated like a lot that is missing from the list, with no
        // value.
        if (balances.value(key) > Currency())
            balance = balances.value(key);
        const StockVerdict v = stockVerdict(more, lotBalance(balance), itemno, lot, automaticIssue());
        if (v.shortfall)
            refuse(v);
    }
}

// Works the lines out again after a change in the header, such as its discount or VAT flags. It
// returns false both when there is nothing to do and when a line refused the edit or the post, so
// false does not mean that no line was changed.
bool Dm1Sales::recalcLinesAfterHeader()
{
    Query& lines = m_goods.Qizlez2;
    if (!hasRows(m_goods.Qizlez1) || m_goods.DaliMatIzlez() || text(m_goods.Qizlez1, "dok") == u"DP"
        || !hasRows(lines))
        return false;
    // A line still being edited is posted first, since the loop below moves through the rows.
    if (data::editing(lines)) {
        lines.post();
        if (lines.lastOperationAborted())
            return false;
    }
    const IssuePriceContext c = priceContext(m_goods);
    bool redone = true;
    data::eachRow(lines, [&](Dataset&) {
        IssuePrices p = readLinePrices(lines);
        reapplyHeaderFactors(p, c);
        if (!data::startEdit(lines))
            return redone = false;
        {
            // The block ends the empty selection before the post, so the post's own handlers find
            // the selection as it was.
            FieldSelection none(lines, {});
            writeLinePrices(lines, p);
        }
        lines.post();
        // A refused line is put back as it was and the loop stops there. Lines already done keep
        // their new values and are written below together with the header.
        if (lines.lastOperationAborted()) {
            lines.cancel();
            return redone = false;
        }
        return true;
    });
    applyIssueLines();
    applyHeader();
    return redone;
}

} // namespace kovra::sales
