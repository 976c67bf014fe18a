/*
 * Runs the queries and the document writes behind the offers tab, working on the current kind and
 * header held by Dm1Offers. Searches and lists reopen read-only queries bound to the client-year,
 * while renumbering, pasting and the web-shop takeover write through goods::Documents under the
 * offers' write rule. Pending edits of the current document are applied before those writes, and
 * the document is reopened afterwards so that the tab shows what was stored. Copy and paste share
 * kopidokbroj1 or the copy Dm1Sales holds in memory. Paste and takeover insert their lines and the
 * totals in one transaction, so a document is not left with only part of its lines.
 */
#include "sales/f_vi_offers_data.h"

#include "core/formats.h"
#include "core/text.h"
#include "data/fields.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/dm1_goods.h"
#include "goods/numbering.h"
#include "ledger/masters/firmi.h"
#include "sales/dm1_offers.h"
#include "sales/dm1_sales.h"
#include "sales/offerlines.h"
#include "sales/offerwrites.h"
#include "shell/dm1shell.h"

namespace kovra::sales {

using core::Currency;
using data::Sql;
using data::hasRows;
using data::text;

namespace {

const QString kServiceJob = QStringLiteral("srvs");

// A web order with id 57 is marked "ID:57" in orderno. takeOverWebOrder writes this mark and later
// looks for it, so changing its form would let orders already taken over be taken again.
QString orderMark(const QString& id) { return QStringLiteral("ID:") + id; }


} // namespace

OffersTabData::OffersTabData(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                             Dm1Offers& offers, Dm1Sales& sales)
    : m_conn(conn), m_shell(shell), m_goods(goods), m_offers(offers), m_sales(sales)
{
    for (data::Query* q : {&Qnajprof, &Qpon1, &Qporf, &Qtestprof, &Qnajservis}) {
        q->setConnection(&m_conn);
        q->setReadOnly(true);
    }
    // The '#' between the joined fields keeps the end of one and the start of the next from
    // matching as one text. The ifnull calls are needed because concat returns null as soon as one
    // part is null, and such a row would never match.
    Qnajprof.setObjectName(QStringLiteral("Qnajprof"));
    // The shop condition is a bound parameter: every kind binds it, only a
    // service job's search applies it.
    Qnajprof.setSql(QStringList{
        "select a.iddok1, a.broj, a.data, b.fir_ime, a.orderno, a.mzr, a.vkup3 from dok1 a",
        "left outer join firmi b on (b.cfirma=a.cfirma)",
        "where (a.kcg=:kcg) and (a.dok=:dok) and (a.dokbroj1>'')",
        "and ((:shoponly=0) or (a.mag=:prod_mp))",
        "and (concat(a.broj,'#',ifnull(a.orderno,''),'#',ifnull(a.mzr,''),'#',ifnull(b.zbirno,'')) like :text)",
        "order by a.broj"});
    Qpon1.setObjectName(QStringLiteral("Qpon1"));
    // One row stands for each different item and price: an item sold at 10 and later at 12 appears
    // twice, while repeats at the same price collapse. Lines without a positive cena2 are left
    // out.
    Qpon1.setSql(QStringList{"select distinct b.itemno, c.opis_item, b.cena2, c.zbirno from dok1 a",
                             "join dok2 b on (b.dokbroj1=a.dokbroj1)",
                             "left outer join parts c on (c.citemno=b.citemno)",
                             "where (a.kcg=:kcg) and (a.dok=:dok) and (a.firma=:firma) and (b.cena2>0)",
                             "order by c.zbirno"});
    Qporf.setObjectName(QStringLiteral("Qporf"));
    Qporf.setSql(QStringList{"select a.iddok1, a.dokbroj1, a.broj, a.porackakup, a.data, a.datafak from dok1 a",
                             "where (a.kcg=:kcg) and (a.dok='pork') and (a.firma=:firma) and (a.dokbroj1>'')",
                             "order by a.broj"});
    Qtestprof.setObjectName(QStringLiteral("Qtestprof"));
    // The total stored in the header and the sum of its lines come back in one row. A document
    // without lines gives 0 rather than null, so checkTotals can subtract.
    Qtestprof.setSql(QStringList{"select a.vkup3, (select ifnull(sum(b.iznos2),0) from dok2 b"
                                 " where b.dokbroj1=a.dokbroj1) as lines2 from dok1 a",
                                 "where (a.dokbroj1=:dokbroj1)"});
    Qnajservis.setObjectName(QStringLiteral("Qnajservis"));
    Qnajservis.setSql(QStringList{
        "select a.iddok1, a.broj, a.data, a.vozac, a.datafak, a.fl4, a.fl5 from dok1 a",
        "where (a.kcg=:kcg) and (a.dok=:dok) and (a.dokbroj1>'') and (a.mag=:prod_mp)",
        "and (concat(ifnull(a.mzr,''),'#',ifnull(a.datafak,'')) like :text)",
        "order by a.broj"});
}

// Returns the number of documents found. The query is closed first, so an empty search text leaves
// the list closed instead of showing the previous result.
int OffersTabData::searchOffers(const QString& typed)
{
    Qnajprof.close();
    const QString key = core::mb_en2(typed);
    if (key.isEmpty())
        return 0;
    const QString dok = text(m_offers.Qdok_prof, "dok");
    // The percent signs on both sides find the text anywhere in the joined fields, so "12" also
    // finds number 3120.
    data::reopen(Qnajprof, {{"kcg", m_shell.scope().kcg()},
                            {"dok", dok},
                            {"shoponly", dok == kServiceJob ? 1 : 0},
                            {"prod_mp", text(m_shell.Qcomp, "prod_mp")},
                            {"text", QStringLiteral("%") + key + QStringLiteral("%")}});
    return Qnajprof.recordCount();
}

// Works as searchOffers does, but over mzr and datafak, and the shop condition applies whatever
// the current kind is.
int OffersTabData::searchServices(const QString& typed)
{
    Qnajservis.close();
    const QString key = core::mb_en2(typed);
    if (key.isEmpty())
        return 0;
    data::reopen(Qnajservis, {{"kcg", m_shell.scope().kcg()},
                              {"dok", text(m_offers.Qdok_prof, "dok")},
                              {"prod_mp", text(m_shell.Qcomp, "prod_mp")},
                              {"text", QStringLiteral("%") + key + QStringLiteral("%")}});
    return Qnajservis.recordCount();
}

// Client-year, kind and partner are taken from the header itself, so the prices are those of
// earlier documents of the same kind and also of the current one.
void OffersTabData::refreshPreviousPrices()
{
    const data::Query& h = m_offers.Qprof1;
    data::reopen(Qpon1, {{"kcg", text(h, "kcg")}, {"dok", text(h, "dok")}, {"firma", data::number(h, "firma")}});
}

void OffersTabData::refreshBuyerOrders(int firma)
{
    data::reopen(Qporf, {{"kcg", m_shell.scope().kcg()}, {"firma", firma}});
}

// Returns an empty text when the totals agree well enough, otherwise the warning to show. A header
// total of 1000.00 against lines of 998.50 differs by 1.50: that is over 1, so the recalculation
// runs, but if it stays at 1.50 there is no warning, since that needs more than 2.
QString OffersTabData::checkTotals()
{
    const QString key = text(m_offers.Qprof1, "dokbroj1");
    if (key.isEmpty())
        return {};
    // Each call reopens the query, so it compares what is stored at that moment, and returns the
    // difference without its sign.
    auto difference = [&] {
        data::reopen(Qtestprof, {{"dokbroj1", key}});
        const Currency d = data::amount(Qtestprof, "vkup3") - data::amount(Qtestprof, "lines2");
        return d < Currency() ? Currency() - d : d;
    };
    if (difference() > Currency::fromUnits(1)) {
        // All four passes run without a check in between. In each one the lines go first, because
        // the totals are taken from them, and the header follows.
        for (int i = 0; i < 4; ++i) {
            m_offers.applyOfferLines();
            m_offers.Qprof2_total();
            m_offers.Qprofapdate();
        }
        if (difference() > Currency::fromUnits(2)) {
            // The text is built before Qtestprof is closed, because both amounts are read from its
            // current row.
            const QString msg = QStringLiteral("Внимание!!! Вкупниот збир не е точен.") +
                                core::formatFloat(QStringLiteral("#,##0.00"), data::amount(Qtestprof, "vkup3")) +
                                u' ' +
                                core::formatFloat(QStringLiteral("#,##0.00"), data::amount(Qtestprof, "lines2"));
            Qtestprof.close();
            return msg;
        }
    }
    Qtestprof.close();
    return {};
}

// Only an administrator with mozeNov set may renumber, and only an existing document to a
// different number above zero. Anything else returns BadParameters before a write is made.
OffersTabData::Renumber OffersTabData::renumber(const QString& typed, bool mozeNov)
{
    data::Query& h = m_offers.Qprof1;
    const qint64 old = hasRows(h) ? h.fieldByName(QStringLiteral("broj"))->asLargeInt() : 0;
    bool ok = false;
    const qint64 wanted = typed.trimmed().toLongLong(&ok);
    if (old <= 0 || !ok || wanted <= 0 || wanted == old || !mozeNov ||
        !m_shell.session().rights.isAdministrator())
        return Renumber::BadParameters;
    // The key is kept now because the header is closed before renumberDocument needs it.
    const QString oldKey = text(h, "dokbroj1");
    // Offers are numbered per kind over every warehouse: the list holds them all.
    m_offers.Qprofapdate();
    m_offers.Qprof.refresh();
    // A number already in the list ends the attempt here, with the old document made current
    // again.
    if (m_offers.Qprof.locate(QStringLiteral("broj"), wanted)) {
        m_offers.reopenOffer(old);
        return Renumber::Exists;
    }
    m_offers.reopenOffer(old);
    // The old printed number stays in the work order box when that is free.
    if (text(h, "orderno").isEmpty() && data::put(h, "orderno", text(h, "cbroj"))) {
        h.post();
        m_offers.Qprofapdate();
    }
    // The header is closed while its key changes underneath it, so that the open row does not hold
    // on to the old key.
    m_offers.Qprof1.close();
    goods::Documents docs(m_conn, m_offers.offersWriteRule());
    const auto done = docs.renumberDocument(oldKey, wanted);
    m_offers.Qprof.refresh();
    // The document is reopened under the new number only when the renumbering was done; after any
    // other outcome the old number is still the valid one.
    m_offers.reopenOffer(done == goods::Documents::Renumbered::Done ? wanted : old);
    if (!m_offers.Qprof1.isActive())
        m_offers.Qprof1.open();
    return done == goods::Documents::Renumbered::Exists ? Renumber::Exists : Renumber::Done;
}

// On a live server only the key is kept and the lines are read at the paste, so changes made to
// the source in between are included. Otherwise the lines are copied now, and the key is cleared
// because pasteDocument prefers it over the memory copy.
void OffersTabData::copyDocument()
{
    const QString key = text(m_offers.Qprof1, "dokbroj1");
    if (m_shell.session().liveServer) {
        kopidokbroj1 = key;
    } else {
        kopidokbroj1.clear();
        m_sales.copyToMemory(key);
    }
}

// Adds the copied lines to the current document and returns how many, or 0 when nothing was copied
// or no document is current. The copy it uses is given up, so pasting again needs a new copy.
int OffersTabData::pasteDocument()
{
    std::vector<Dm1Sales::CarriedLine> lines;
    if (!kopidokbroj1.isEmpty()) {
        lines = m_sales.documentLines(kopidokbroj1);
    } else if (m_sales.memoryCopyHeld()) {
        lines = m_sales.memoryCopyLines();
        m_sales.dropMemoryCopy();
    }
    kopidokbroj1.clear();
    // Pending edits of the target are applied before rows are inserted beside them and the totals
    // are written.
    m_offers.applyOfferLines();
    m_offers.Qprofapdate();
    const data::Query& h = m_offers.Qprof1;
    const QString key = text(h, "dokbroj1");
    if (lines.empty() || key.isEmpty())
        return 0;
    const data::Session s = m_shell.scope();
    const QString mag = text(h, "mag");
    const QString dok = text(h, "dok");
    goods::Documents docs(m_conn, m_offers.offersWriteRule());
    data::runTransaction(m_conn, [&](data::Connection& c) {
        for (const Dm1Sales::CarriedLine& l : lines) {
            // The entered quantity, prices and amounts are carried over unchanged; only the
            // figures that saveOfferLine returns are worked out anew.
            IssuePrices p;
            p.kol0 = l.kol0;
            p.cena01 = l.cena01;
            p.iznos01 = l.iznos01;
            p.cena02 = l.cena02;
            p.iznos02 = l.iznos02;
            // The VAT rate comes from the item's present tariff, not from the copied line, so a
            // copy of an old document gets the rate valid now.
            const QVariant ddvp = c.scalar(Sql("select t.ddvp from parts p left join ddvtarifi t on (t.ddvt=p.ddvt)"
                                               " where p.citemno=?",
                                               {s.citemno(l.itemno)}));
            p.ddvp = Currency::fromString(ddvp.toString());
            const OfferLineSaved saved = saveOfferLine(p, {.dok = dok});
            docs.addLine({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mag", mag},
                          {"dok", dok}, {"dokbroj1", key}, {"itemno", l.itemno}, {"citemno", s.citemno(l.itemno)},
                          {"opis", l.opis}, {"kol0", l.kol0.toString(4)}, {"cena0", 0},
                          {"cena01", l.cena01.toString(4)}, {"iznos01", l.iznos01.toString(4)},
                          {"cena02", l.cena02.toString(4)}, {"iznos02", l.iznos02.toString(4)},
                          {"cena3", l.cena3.toString(4)}, {"ddvp", p.ddvp.toString(4)},
                          {"cena1", saved.cena1.toString(4)}, {"iznos1", saved.iznos1.toString(4)},
                          {"cena2", saved.cena2.toString(4)}, {"iznos2", saved.iznos2.toString(4)},
                          {"izn_ddv", saved.izn_ddv.toString(4)}});
        }
        // The totals come after the last line and in the same transaction, so the header and its
        // lines are stored together or not at all.
        writeOfferTotals(c, docs, key, dok);
    });
    m_offers.reopenOffer(data::number(h, "broj"));
    return int(lines.size());
}

// A partner is matched by exact name within the partner group; with several of that name the
// lowest number wins. Town, address, telephone and email are not compared and serve only a new
// partner.
int OffersTabData::partnerFor(const WebOrder& order, bool& created)
{
    const data::Session s = m_shell.session();
    const QVariant found = m_conn.scalar(
        Sql("select firma from firmi where (kn_fgr=?) and (fir_ime=?) order by firma limit 1", {s.kn_fgr(), order.ime}));
    created = false;
    if (found.isValid() && !found.isNull())
        return found.toInt();
    ledger::PartnerRegister reg(m_conn, s);
    reg.setEditGate(true);
    const ledger::PartnerResult r = reg.novaFirma({{QStringLiteral("fir_ime"), order.ime},
                                                   {QStringLiteral("fir_mesto"), order.mesto},
                                                   {QStringLiteral("fir_adresa"), order.adresa},
                                                   {QStringLiteral("fir_tel1"), order.tel},
                                                   {QStringLiteral("email"), order.email}});
    // A refusal is thrown rather than returned, which stops the takeover before any part of the
    // order is written.
    if (!r.ok)
        throw core::KovraError(r.message.isEmpty() ? QStringLiteral("Немате овластување за промени") : r.message);
    created = true;
    return r.firma;
}

// Taking the same web order over twice gives one document: the second call returns the first one's
// number, key and partner with created left false. The mark counts within the client-year and the
// current kind, so the same order can still be taken over into another kind.
WebTakeOver OffersTabData::takeOverWebOrder(const WebOrder& order, const std::vector<WebOrderItem>& items)
{
    WebTakeOver out;
    const data::Session s = m_shell.scope();
    const QString kcg = s.kcg();
    const QString dok = text(m_offers.Qdok_prof, "dok");
    const QString mark = orderMark(QString::number(order.id));
    // The order taken over before: its number, key and partner.
    auto taken = [&](data::Connection& c) {
        // When nothing is found, broj stays at its default, and the callers test for a number
        // above zero.
        auto q = c.query(Sql("select broj, dokbroj1, firma from dok1 where (kcg=?) and (dok=?) and (orderno=?)"
                             " order by broj limit 1",
                             {kcg, dok, mark}));
        WebTakeOver t;
        if (q.next()) {
            t.broj = q.value(0).toLongLong();
            t.dokbroj1 = q.text(1);
            t.firma = q.value(2).toInt();
        }
        return t;
    };
    // This early look avoids registering a partner for an order that is already there.
    if (const WebTakeOver before = taken(m_conn); before.broj > 0)
        return before;
    m_offers.Qprofapdate();
    // The partner is settled before the order's transaction begins, so its registration is not
    // part of what that transaction undoes on failure.
    out.firma = partnerFor(order, out.partnerCreated);
    const QString mag = text(m_goods.Qmag_iz, "mag");
    const QString znak = text(m_goods.Qmag_iz, "znak");
    const QVariant group =
        m_conn.scalar(Sql("select cgrupa from firmi where (kn_fgr=?) and (firma=?)", {s.kn_fgr(), out.firma}));
    goods::Documents docs(m_conn, m_offers.offersWriteRule());
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, m_offers.offersWriteRule());
        // The order is looked for again inside the transaction, because another workstation may
        // have taken it over since the first look. Its number and key are then returned and
        // nothing is inserted.
        if (const WebTakeOver before = taken(c); before.broj > 0) {
            out.broj = before.broj;
            out.dokbroj1 = before.dokbroj1;
            return;
        }
        // Numbers run per kind over all warehouses: with 120 as the highest, 121 is asked for. An
        // empty kind starts at 1.
        const qint64 last = c.scalar(Sql("select ifnull(max(broj),0) from dok1 where (kcg=?) and (dok=?)"
                                         " and (dokbroj1>'')",
                                         {kcg, dok}))
                                .toLongLong();
        const goods::NumberClaim claim = goods::claimKindNumber(c, kcg, dok, last + 1, true);
        // Key and printed number are built from the number the claim returned, not from last + 1,
        // so they agree with the number actually obtained.
        const QString key = goods::dokbroj1(kcg, mag, dok, claim.broj);
        // An order without a valid time gets today's date from the program clock.
        const QDate date = order.data.isValid() ? order.data.date() : m_shell.clock().date();
        // The header carries the mark that later calls search for, and the order's note goes into
        // both datafak and opis5.
        docs.insertHeader({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"kcg", kcg},
                           {"mag", mag}, {"cmag", goods::cmag(s.knig, s.client, mag)}, {"dok", dok},
                           {"broj", claim.broj}, {"dokbroj1", key},
                           {"cbroj", goods::cbroj(claim.broj, goods::cg2(s.godina), znak)}, {"data", date},
                           {"valuta2", date}, {"vreme", m_shell.clock()}, {"user_id", s.userId},
                           {"kmc_id", s.userId}, {"firma", out.firma}, {"cfirma", s.cfirma(out.firma)},
                           {"cg2", group.toString()}, {"svaluta", QStringLiteral("EUR")},
                           {"symbol", QStringLiteral("€")}, {"orderno", mark}, {"datafak", order.note},
                           {"opis5", order.note}});
        const IssuePriceContext ctx{.dok = dok};
        for (const WebOrderItem& it : items) {
            // The item's VAT rate (its texts come with the lines' view).
            const Currency ddvp = Currency::fromString(
                c.scalar(Sql("select t.ddvp from parts p left join ddvtarifi t on (t.ddvt=p.ddvt) where p.citemno=?",
                             {s.citemno(it.itemno)}))
                    .toString());
            IssuePrices p;
            // Foreign kinds are calculated without VAT, so their rate is zero whatever the item's
            // tariff says.
            p.ddvp = isForeignOfferKind(dok) ? Currency() : ddvp;
            p.kol0 = it.qty;
            // The quantity is applied before the price is set, because the price rule that follows
            // works from cena02 and needs the quantity in place for the amounts.
            applyOfferQuantity(p, ctx);
            p.cena02 = it.price;
            applyIssuePriceRule(IssuePriceEntry::Cena02, p, ctx);
            const OfferLineSaved saved = saveOfferLine(p, ctx);
            docs.addLine({{"knig", s.knig}, {"client", s.client}, {"godina", s.godina}, {"mag", mag},
                          {"dok", dok}, {"dokbroj1", key}, {"itemno", it.itemno}, {"citemno", s.citemno(it.itemno)},
                          {"ddvp", p.ddvp.toString(4)},
                          {"kol0", p.kol0.toString(4)}, {"cena0", p.cena0.toString(4)},
                          {"cena01", p.cena01.toString(4)}, {"iznos01", p.iznos01.toString(4)},
                          {"cena02", p.cena02.toString(4)}, {"iznos02", p.iznos02.toString(4)},
                          {"cena1", saved.cena1.toString(4)}, {"iznos1", saved.iznos1.toString(4)},
                          {"cena2", saved.cena2.toString(4)}, {"iznos2", saved.iznos2.toString(4)},
                          {"izn_ddv", saved.izn_ddv.toString(4)}, {"izn_rab", saved.izn_rab.toString(4)}});
        }
        writeOfferTotals(c, docs, key, dok);
        out.created = true;
        out.broj = claim.broj;
        out.dokbroj1 = key;
    },
    {.raceKeys = {goods::kHeaderKey}});
    // Only a newly written order is brought forward; one found inside the transaction is returned
    // without changing the current document.
    if (out.created)
        m_offers.reopenOffer(out.broj);
    return out;
}

} // namespace kovra::sales
