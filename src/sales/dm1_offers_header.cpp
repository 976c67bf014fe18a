// The offer and order header: its defaults, field rules and guards on
// Qprof1, its calculated fields, the list's scroll rules, numbering and
// deleting a whole document.

#include "sales/dm1_offers.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/newrow.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/guards.h"
#include "goods/numbering.h"
#include "goods/receipt/incoming.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <QRandomGenerator>

namespace kovra::sales {

using core::Currency;
using data::Dataset;
using data::Field;
using data::FieldType;
using data::Query;
using data::Sql;
using data::editing;
using data::F;
using data::hasRows;
using data::normalised;
using data::text;

namespace {
const QString kServiceJob = QStringLiteral("srvs");
const QString kEmptyLast = QStringLiteral("Внимавајте, последниот документ е празен и не се зафаќа нов !");
} // namespace

// Wires the header's guards and field rules to the events of Qprof1 and Qprof. The insert and edit
// guards send their reason to refusedStatus and then abort silently, so callers such as openOffer
// learn of a refusal only by finding nothing written.
void Dm1Offers::setUpHeader()
{
    Query& h = Qprof1;
    h.onNewRecord = [this](Dataset& ds) { headerNewRecord(ds); };
    h.beforeInsert = [this](Dataset& ds) {
        const data::Session s = m_shell.session();
        goods::HeaderGuardState g;
        g.liveServer = s.liveServer;
        g.yearLockedOrViewOnly = s.yearLocked || s.viewOnly;
        g.mozeNov = m_goods.profSwitches.mozeNov;
        // The right is checked only when headerInsertGuard has not refused, so the first reason
        // found is the one reported.
        goods::GuardVerdict v = goods::headerInsertGuard(g);
        if (!v.refused && !goods::documentRight(goods::GuardedTab::Offers).heldBy(m_goods.writer().rights))
            v = {true, goods::kStatusNoRight};
        refusedStatus(v.status);
        if (v.refused)
            ds.abortSilently();
    };
    h.beforeEdit = [this](Dataset& ds) {
        const data::Session s = m_shell.session();
        // This first refusal, for a server that is not live or with mozePromeni off, carries an
        // empty status, so refusedStatus shows nothing. The later checks for the year and the
        // right do give a reason.
        goods::GuardVerdict v{!s.liveServer || !m_goods.profSwitches.mozePromeni, {}};
        if (!v.refused && (s.yearLocked || s.viewOnly))
            v = {true, goods::kStatusYearLocked};
        if (!v.refused && !goods::documentRight(goods::GuardedTab::Offers).heldBy(m_goods.writer().rights))
            v = {true, goods::kStatusNoRight};
        refusedStatus(v.status);
        if (v.refused)
            ds.abortSilently();
    };
    h.beforePost = [](Dataset& ds) {
        // Both fields are stored as 0 rather than null. 0 in firma stands for no partner, which
        // the mag2 and cfirma rules test for.
        for (const char* name : {"firma", "dval"})
            if (F(ds, name)->isNull())
                F(ds, name)->setAsInteger(0);
    };
    h.beforeClose = [this](Dataset& ds) {
        // An edit still open is posted into the cached updates first, because applyHeader can only
        // write what has been posted. Every close of Qprof1 therefore saves the header.
        if (editing(ds))
            ds.post();
        applyHeader();
    };
    setUpHeaderFields(h);
    setUpHeaderCalcFields(h);

    // The header is written before the list moves, while Qprof1 still stands on the document the
    // change belongs to.
    Qprof.beforeScroll = [this](Dataset&) { Qprofapdate(); };
    Qprof.afterScroll = [this](Dataset& ds) { listScrolled(ds); };
}

void Dm1Offers::setUpHeaderFields(Query& h)
{
    // Declares a data field and hangs its change rule on it. Rules set other fields whose own
    // rules run in turn, so the order in which a row is filled matters; see headerNewRecord.
    auto rule = [&h](const char* name, FieldType type, int size, std::function<void(Field&)> fn) {
        h.addDataField(QLatin1String(name), type, size)->onChange = std::move(fn);
    };
    rule("broj", FieldType::Integer, 0, [this](Field& f) { numberChanged(f); });
    rule("data", FieldType::Date, 0, [this](Field& f) { dateChanged(f); });
    // The due date is the document date plus dval days: 10 March with 30 days gives 9 April.
    // Without a valid date valuta2 is left alone, and dateChanged computes it once the date comes.
    rule("dval", FieldType::Integer, 0, [](Field& f) {
        Dataset& ds = *f.dataset();
        const QDate d = F(ds, "data")->asDate();
        if (d.isValid())
            F(ds, "valuta2")->setAsDate(d.addDays(f.asInteger()));
    });
    // The rate belongs to both the currency and the document date, so dateChanged looks it up
    // again when the date moves.
    rule("svaluta", FieldType::String, 5, [this](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "kurs")->setAsCurrency(m_shell.vratikurs(f.asString(), F(ds, "data")->asDate()));
    });
    rule("firma", FieldType::Integer, 0, [this](Field& f) { partnerChanged(f); });
    rule("cfirma", FieldType::String, 24, [this](Field& f) { partnerKeyChanged(f); });
    // cmag is built from knig, client and mag together, so knig and client must already be in the
    // row when mag is set.
    rule("mag", FieldType::String, 8, [](Field& f) {
        if (normalised(f))
            return;
        Dataset& ds = *f.dataset();
        F(ds, "cmag")->setAsString(goods::cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), f.asString()));
    });
    rule("mag2", FieldType::String, 8, [this](Field& f) {
        if (normalised(f))
            return;
        Dataset& ds = *f.dataset();
        // With a partner on the document, the price group in cg2 comes from the partner
        // (partnerKeyChanged) and the second warehouse must not replace it.
        if (F(ds, "firma")->asInteger() != 0)
            return;
        const QString cmag2 = goods::cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), f.asString());
        F(ds, "cg2")->setAsString(
            QString::number(m_conn.scalar(Sql("select cgrupa from mag where cmag=?", {cmag2})).toInt()));
    });
    rule("orderno", FieldType::String, 20, [](Field& f) { normalised(f); });
    rule("datafak", FieldType::String, 80, [this](Field& f) {
        if (serviceJob(*f.dataset()))
            normalised(f);
    });
    rule("vozac", FieldType::String, 45, [this](Field& f) {
        Dataset& ds = *f.dataset();
        if (serviceJob(ds))
            F(ds, "mzr")->setAsString(core::mb_en2(f.asString()).trimmed());
    });
    rule("user_id", FieldType::String, 5, [](Field& f) { F(*f.dataset(), "kmc_id")->setAsString(f.asString()); });
    // The date is stamped only when the flag turns to 1 from another old value. Setting 1 over an
    // old 1 keeps the date already there.
    rule("fl5", FieldType::Integer, 0, [this](Field& f) {
        if (f.asInteger() == 1 && f.oldValue().toInt() != 1)
            F(*f.dataset(), "dfak")->setAsDate(m_shell.clock().date());
    });
    // Only a signal is sent here; the lines are priced again later through recalcLinesAfterVat.
    rule("fl6", FieldType::Integer, 0, [this](Field&) { linesToRecalc(); });
    rule("rezerv", FieldType::Integer, 0, [this](Field& f) { reservationChanged(f); });
    auto workOrders = [this](Field&) {
        if (workOrdersRefresh)
            workOrdersRefresh();
    };
    rule("plan_broj", FieldType::Integer, 0, workOrders);
    rule("rn_vid", FieldType::String, 5, workOrders);
}

void Dm1Offers::setUpHeaderCalcFields(Query& h)
{
    for (const char* name : {"vkup03", "ddv3", "ddv03", "osn03", "osn012", "rab5", "ostatok"})
        h.addCalculatedField(QLatin1String(name), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    h.addCalculatedField(QStringLiteral("ddvaluta"), FieldType::Date);
    // These values are derived from stored columns on the fly and never written. With osn0 1000,
    // vkup3 900 and iznosdev 400, rab5 is 100 and ostatok 500.
    h.onCalcFields = [](Dataset& ds) {
        auto sum = [&ds](std::initializer_list<const char*> names) {
            Currency s;
            for (const char* n : names)
                s += F(ds, n)->asCurrency();
            return s;
        };
        F(ds, "vkup03")->setAsCurrency(sum({"vkup00", "vkup01", "vkup02", "vkup05"}));
        F(ds, "ddv3")->setAsCurrency(sum({"ddv1", "ddv2", "ddv5"}));
        F(ds, "ddv03")->setAsCurrency(sum({"ddv01", "ddv02", "ddv05"}));
        const Currency base = sum({"osn0", "osn1", "osn2", "osn5"});
        F(ds, "osn03")->setAsCurrency(base);
        F(ds, "osn012")->setAsCurrency(base);
        const Currency vkup3 = F(ds, "vkup3")->asCurrency();
        F(ds, "rab5")->setAsCurrency(F(ds, "osn0")->asCurrency() - vkup3);
        F(ds, "ostatok")->setAsCurrency(vkup3 - F(ds, "iznosdev")->asCurrency());
        const QDate d = F(ds, "data")->asDate();
        // The same sum as the stored valuta2, but always from the current data and dval; it stays
        // unset while the document has no valid date.
        if (d.isValid())
            F(ds, "ddvaluta")->setAsDate(d.addDays(F(ds, "dval")->asInteger()));
    };
}

// Tests the row's own dok and not the session's kind, so on a new row it answers false until
// headerNewRecord has set dok.
bool Dm1Offers::serviceJob(const Dataset& ds) const
{
    return F(ds, "dok")->asString() == kServiceJob;
}

// Fills a new header in an order its field rules depend on. firma comes before dok, so
// partnerChanged does not yet see a service job and copies no client details. broj is not set
// here; openOffer sets it afterwards, when the parts of the document key are in place.
void Dm1Offers::headerNewRecord(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    const QDateTime now = m_shell.clock();
    const QString dok = kind();
    // The partner first: its rules have run before the warehouses' group
    // sets the price group of a document without one.
    F(ds, "firma")->setAsInteger(0);
    // Set before data, so the date's rule finds 0 days and makes valuta2 the document date itself.
    F(ds, "dval")->setAsInteger(0);
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "dok")->setAsString(dok);
    // A service job is booked on the warehouse in prod_mp, the other kinds on the one picked in
    // the outgoing list. knig and client are already set, as the mag rule needs them for cmag.
    F(ds, "mag")->setAsString(dok == kServiceJob ? text(m_shell.Qcomp, "prod_mp") : text(m_goods.Qmag_iz, "mag"));
    // With firma at 0, the rule of mag2 takes the document's price group from this warehouse.
    F(ds, "mag2")->setAsString(
        m_conn.scalar(Sql("select grm2 from users where (knig=?) and (user_id=?)", {s.knig, s.userId})).toString());
    F(ds, "vreme")->setAsDateTime(now);
    // The date's rule may move today's date into the business year. It also looks up a rate while
    // svaluta is still empty; setting the currency in openOffer looks it up again.
    F(ds, "data")->setAsDate(now.date());
    F(ds, "kcg")->setAsString(s.kcg());
    F(ds, "user_id")->setAsString(s.userId);
}

// Builds the document key dokbroj1 and the printed form cbroj from the number. kcg, mag and dok
// must be in the row beforehand, or the key would be made of empty parts.
void Dm1Offers::numberChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const qint64 broj = f.asLargeInt();
    const data::Session s = m_shell.scope();
    F(ds, "dokbroj1")->setAsString(
        goods::dokbroj1(F(ds, "kcg")->asString(), F(ds, "mag")->asString(), F(ds, "dok")->asString(), broj));
    // The sign of the warehouse picked in the outgoing list.
    const QString znak =
        m_conn.scalar(Sql("select znak from mag where cmag=?", {goods::cmag(s.knig, s.client, text(m_goods.Qmag_iz, "mag"))}))
            .toString();
    F(ds, "cbroj")->setAsString(goods::cbroj(broj, goods::cg2(s.godina), znak));
}

void Dm1Offers::dateChanged(Field& f)
{
    const QDate d = f.asDate();
    const QDate inYear = goods::intoYear(d, m_shell.scope().godina);
    // Setting the corrected date runs this rule again, and that second run computes the due date
    // and the rate. Returning here keeps them from being worked out for the date that was
    // rejected.
    if (inYear != d) {
        f.setAsDate(inYear);
        return;
    }
    Dataset& ds = *f.dataset();
    if (d.isValid())
        F(ds, "valuta2")->setAsDate(d.addDays(F(ds, "dval")->asInteger()));
    F(ds, "kurs")->setAsCurrency(m_shell.vratikurs(F(ds, "svaluta")->asString(), d));
}

void Dm1Offers::partnerChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const int firma = f.asInteger();
    const QString cfirma = m_shell.scope().cfirma(firma);
    // Setting the key runs partnerKeyChanged, which fills the name and the price group. It reads
    // firma, which already holds the new partner at this point.
    F(ds, "cfirma")->setAsString(cfirma);
    m_goods.postavi_firma(firma);
    // A client name already entered keeps vozac, vozilo and opis as they are; a later change of
    // partner does not overwrite them.
    if (!serviceJob(ds) || !F(ds, "vozac")->asString().isEmpty())
        return;
    // A service job takes the client's details from the partner.
    QString name, email;
    QStringList contact;
    {
        auto rs = m_conn.query(
            Sql("select fir_ime, email, fir_tel1, fir_tel2, fir_adresa, fir_mesto from firmi where cfirma=?", {cfirma}));
        if (rs.next()) {
            name = rs.value(0).toString();
            email = rs.value(1).toString();
            for (int i = 2; i < 6; ++i)
                contact << rs.value(i).toString();
        }
    }
    // The rule of vozac also derives mzr from this name. A partner not found in firmi leaves all
    // three fields empty.
    F(ds, "vozac")->setAsString(name);
    F(ds, "vozilo")->setAsString(email);
    F(ds, "opis")->setAsString(contact.join(u' ').trimmed());
}

// A key missing from firmi clears the name and counts as group 0.
void Dm1Offers::partnerKeyChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    QString name;
    int group = 0;
    {
        auto rs = m_conn.query(Sql("select fir_ime, cgrupa from firmi where cfirma=?", {f.asString()}));
        if (rs.next()) {
            name = rs.value(0).toString();
            group = rs.value(1).toInt();
        }
    }
    F(ds, "fir_ime")->setAsString(name);
    // For a document without a partner cg2 keeps the group taken from the second warehouse; a
    // service job takes the partner row's group even then.
    if (F(ds, "firma")->asInteger() > 0 || serviceJob(ds))
        F(ds, "cg2")->setAsString(QString::number(group));
}

void Dm1Offers::reservationChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString mag = F(ds, "mag")->asString();
    QStringList items;
    {
        // Reads the lines as stored in dok2, each item once: three lines over two items give two
        // calls of dodaj_nesred.
        auto rs = m_conn.query(Sql("select distinct itemno from dok2 where dokbroj1=?", {F(ds, "dokbroj1")->asString()}));
        while (rs.next())
            items << rs.value(0).toString();
    }
    for (const QString& itemno : items)
        m_goods.dodaj_nesred(mag, itemno, 1);
}

void Dm1Offers::refusedStatus(const QString& status)
{
    if (!status.isEmpty() && m_goods.guardStatus)
        m_goods.guardStatus(status);
}

void Dm1Offers::listScrolled(Dataset& list)
{
    // An empty list shows number 0 and positions partner 0, so nothing of the previous document
    // stays on view.
    numberShown(hasRows(list) ? F(list, "broj")->asLargeInt() : 0);
    m_goods.postavi_firma(hasRows(list) ? F(list, "firma")->asInteger() : 0);
    if (workOrdersRefresh)
        workOrdersRefresh();
}

// ---------------------------------------------------------------- numbering

Dm1Offers::Proposal Dm1Offers::proposeOfferNumber()
{
    const data::Session s = m_shell.session();
    if (!Qdok_prof.isActive())
        Qdok_prof.open();
    const QString dok = kind();
    Proposal p;
    qint64 last = 0;
    QString lastKey, lastUser;
    // The last row of a filtered list need not be the kind's highest number, so that number is
    // asked from the database and its newest header is looked up by hand.
    if (Qprof.filtered()) {
        data::reopen(Qprof_nov, {{"kcg", s.kcg()}, {"dok_prof", dok}});
        last = F(Qprof_nov, "broj")->asLargeInt();
        auto rs = m_conn.query(Sql("select dokbroj1, user_id from dok1 where (kcg=?) and (dok=?) and (broj=?)"
                                   " and (dokbroj1>'') order by iddok1 desc limit 1",
                                   {s.kcg(), dok, last}));
        if (rs.next()) {
            lastKey = rs.value(0).toString();
            lastUser = rs.value(1).toString();
        }
    } else {
        // Two workstations pressing "Нова" at once seldom read the list at
        // the same moment; the number box's claim decides in the end.
        if (pause)
            pause(100 + int(QRandomGenerator::global()->bounded(100)));
        // The pending header change is written before the list is refreshed and moved to its end.
        Qprofapdate();
        if (Qprof.isActive())
            Qprof.refresh();
        else
            Qprof.open();
        Qprof.last();
        if (hasRows(Qprof)) {
            last = F(Qprof, "broj")->asLargeInt();
            lastKey = text(Qprof, "dokbroj1");
            lastUser = text(Qprof, "user_id");
        }
    }
    // After document 41 the proposal is 42, and with no document at all it is 1. If 41 turns out
    // to be empty below, 41 itself goes back with lastEmpty set.
    p.broj = last + 1;
    if (dok == kServiceJob || lastKey.isEmpty())
        return p;
    // max over no rows gives null, hence the coalesce to 0. The second column is 1 as soon as one
    // line has an item.
    auto rs = m_conn.query(Sql("select count(*), coalesce(max(itemno<>''),0) from dok2 where dokbroj1=?", {lastKey}));
    rs.next();
    const int lines = rs.value(0).toInt();
    const bool anItem = rs.value(1).toInt() != 0;
    if (lines == 0 || (lines == 1 && !anItem && lastUser == s.userId)) {
        p.broj = last;
        p.lastEmpty = true;
        ui::dialogs().message(kEmptyLast);
    }
    return p;
}

bool Dm1Offers::reopenOffer(qint64 broj)
{
    // Remembered before the list closes, so that an unknown number can bring the list back to its
    // place; -1 means there was none.
    const qint64 was = hasRows(Qprof) ? F(Qprof, "broj")->asLargeInt() : -1;
    if (!Qdok_prof.isActive())
        Qdok_prof.open();
    Qprofapdate();
    // The header is closed before the list and opened again only after locate, so it opens on the
    // document the list ends up on.
    Qprof1.close();
    Qprof.close();
    Qprof.open();
    const bool found = Qprof.locate(QStringLiteral("broj"), broj);
    if (!found && was >= 0)
        Qprof.locate(QStringLiteral("broj"), was);
    Qprof1.open();
    return found;
}

bool Dm1Offers::openOffer(const QString& typed, bool proposed)
{
    const QString t = typed.trimmed();
    // Compared as text, an empty box and "-5" sort before "0" and stop here. "abc" passes but
    // converts to 0 and is refused below, while "007" passes and means 7.
    if (t <= QStringLiteral("0"))
        return false;
    const qint64 wanted = t.toLongLong();
    if (wanted <= 0)
        return false;
    // Read first, because reopenOffer closes the header and may reopen it on another document.
    const qint64 current = hasRows(Qprof1) ? F(Qprof1, "broj")->asLargeInt() : -1;
    // The order of the tests matters: the list is repositioned even when new documents are not
    // allowed, so an existing number can still be opened.
    if (reopenOffer(wanted) || !m_goods.profSwitches.mozeNov || wanted == current)
        return false;
    const QString dok = kind();
    const QString kcg = m_shell.session().kcg();
    Query& h = Qprof1;
    // Stays 0 unless a header was really written, which is how a taken number or a refused insert
    // is told apart after the transaction.
    qint64 created = 0;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // The client-year rows first, then the kind's numbering lock row.
        data::guardWrite(c, offersWriteRule());
        const goods::NumberClaim claim = goods::claimKindNumber(c, kcg, dok, wanted, proposed);
        if (claim.taken)
            return;
        // A refused insert (the header's guard) creates nothing; a lost race
        // runs the unit again from a header without this row.
        const bool written = data::appendApplied(h, [&] {
            // Set after the defaults of headerNewRecord, so numberChanged finds kcg, mag and dok
            // for the key. svaluta then fetches the rate for the date.
            F(h, "broj")->setAsLargeInt(claim.broj);
            F(h, "svaluta")->setAsString(QStringLiteral("EUR"));
            F(h, "symbol")->setAsString(QStringLiteral("€"));
        });
        if (written)
            created = claim.broj;
    },
    {.raceKeys = {goods::kHeaderKey}});
    if (created == 0)
        return false;
    // Uses the number actually claimed, which may differ from the wanted one: a proposed 42 taken
    // meanwhile can become 43.
    reopenOffer(created);
    return true;
}

// ---------------------------------------------------------------- deleting

bool Dm1Offers::deleteOffer()
{
    if (!hasRows(Qprof))
        return false;
    const data::Session s = m_shell.session();
    goods::HeaderGuardState g;
    g.liveServer = s.liveServer;
    g.yearLockedOrViewOnly = s.yearLocked || s.viewOnly;
    g.wholeDocument = m_shell.wholeDocument();
    g.mozePromeni = m_goods.profSwitches.mozePromeni;
    // DaliMatProf is asked only when the server, the year and the permission already allow the
    // delete.
    if (g.liveServer && !g.yearLockedOrViewOnly && g.wholeDocument)
        g.documentLocked = m_goods.DaliMatProf();
    const goods::GuardVerdict v = goods::headerDeleteGuard(g);
    refusedStatus(v.status);
    if (v.refused)
        return false;
    // The key and id are read now, because the list is closed before the rows are removed.
    const QString key = text(Qprof, "dokbroj1");
    const qint64 iddok1 = F(Qprof, "iddok1")->asLargeInt();
    if (key.isEmpty())
        return false;
    // Closing the header writes its pending change first, so no cached update is left to be
    // applied to a deleted document.
    Qprof1.close();
    Qprof.close();
    auto reopen = [this] {
        // The list opens first, since the header shows the list's current document.
        Qprof.open();
        Qprof1.open();
    };
    std::vector<goods::StockPlace> places;
    try {
        places = goods::Documents(m_conn, offersWriteRule()).remove(iddok1, key);
    } catch (...) {
        // The datasets are opened again and the list put back on the document before the error
        // goes on, so the tab does not stay with closed datasets.
        reopen();
        Qprof.locate(QStringLiteral("iddok1"), iddok1);
        throw;
    }
    // A reserving document's lines leave the stock cache's reservations.
    for (const goods::StockPlace& p : places)
        m_goods.dodaj_nesred(p.mag, p.itemno, 1);
    reopen();
    // The deleted row can no longer be located, so the list goes to its last document.
    Qprof.last();
    return true;
}

} // namespace kovra::sales
