// The issue header: its defaults, field rules and guards on DM1's Qizlez1,
// its calculated fields, the list's scroll rules, and deleting a whole
// document.

#include "sales/dm1_sales.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/document.h"
#include "goods/documents.h"
#include "goods/receipt/incoming.h"
#include "ledger/dm1_ledger.h"
#include "ledger/session.h"
#include "sales/billingrun.h"
#include "sales/issueheader.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

#include <algorithm>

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

// Ties the rules of the issue header and its list to dataset events, so that a changed field
// derives its dependants and a move to another document first stores pending lines and header.
// Field rules set further fields whose own rules follow: the number can set the invoice number,
// which sets the invoice text, which sets the description. Insert, edit and delete are judged on
// one state built by guardState. While a billing run is on, m_run keeps the client options,
// partner rows and texts already read, and the questions of the screen are partly skipped.
void Dm1Sales::setUpHeader()
{
    Query& list = m_goods.QList_iz;
    Query& h = m_goods.Qizlez1;

    // The list and the header read more than the chain the goods part
    // shares between its tabs: the list's short invoice and partner texts,
    // the receiving warehouse's name and the payment columns; the header's
    // partner flag, delivery-point name and the operator who made it.
    list.setSql(QStringList{
        "select a.iddok1, a.dokbroj1, a.broj, a.cbroj, a.data, a.nalog, a.firma, left(a.faktura,15) as faktura,"
        " left(b.fir_ime,15) as fir_ime, a.mag2, c.mag_opis, a.pobaruva_m1, a.dolguva_f, a.orderno, a.afaktura,"
        " a.arhivskibroj, a.fisk, a.nfakt, a.vogotovo, a.firdel, a.user_id, a.iznosdev, a.nplt from dok1 a",
        "left outer join firmi b on (b.cfirma=a.cfirma)", "left outer join mag c on (c.cmag=a.cmag2)",
        "where (a.kcg=:kcg) and (a.mag=:mag_iz) and (a.dok=:dok_iz) and (a.dokbroj1>'')", "order by a.broj"});
    // Left joins keep the header readable when its partner, delivery point or user has no row; an
    // inner join would make the document vanish from the form.
    h.setSql(QStringList{"select a.*, b.fir_ime, b.plice as plice2, c.firdel_opis, u.user_ime as oper_ime from dok1 a",
                         "left outer join firmi b on (b.cfirma=a.cfirma)",
                         "left outer join fir_del c on (c.cfirma=a.cfirma) and (c.firdel=a.firdel)",
                         "left outer join users u on (u.knig=a.knig) and (u.user_id=a.user_id)",
                         "where a.dokbroj1=:dokbroj1"});
    h.addLookupField(QStringLiteral("mag_opis2"), FieldType::String, 45, QStringLiteral("mag2"), &m_goods.Qmag,
                     QStringLiteral("mag"), QStringLiteral("mag_opis"));
    h.addLookupField(QStringLiteral("f_brzo"), FieldType::Integer, 0, QStringLiteral("mag2"), &m_goods.Qmag,
                     QStringLiteral("mag"), QStringLiteral("f_brzo"));

    h.onNewRecord = [this](Dataset& ds) { headerNewRecord(ds); };
    h.beforeInsert = [this](Dataset& ds) {
        refused(goods::headerInsertGuard(guardState()), ds);
        refusedWithoutRight(ds);
    };
    h.beforeEdit = [this](Dataset& ds) {
        // The module's own header writes (totals after every line) pass on
        // the live server whatever else the guard would read; the write rule
        // still decides whether they are stored.
        if (doz2 && m_shell.scope().liveServer)
            return;
        refused(goods::headerEditGuard(guardState()), ds);
        refusedWithoutRight(ds);
    };
    // Every write of the header, its box saves as much as the apply when the
    // list moves or the header closes, passes the issue desk's rule.
    h.setWriteRule([this] { return issueWriteRule(); });
    h.beforePost = [this](Dataset& ds) { headerBeforePost(ds); };
    // An open edit is posted first because applyHeader sends only updates already pending; without
    // the post the last typed values would not be among them.
    h.beforeClose = [this](Dataset& ds) {
        if (editing(ds))
            ds.post();
        applyHeader();
    };
    h.beforeScroll = [this](Dataset&) { applyLines(); };
    setUpHeaderFields(h);
    setUpHeaderCalcFields(h);

    // The handler set earlier is kept and called first, so this module adds to the list's
    // scrolling instead of replacing what was there.
    auto earlierAfterScroll = list.afterScroll;
    list.afterScroll = [this, earlierAfterScroll](Dataset& ds) {
        if (earlierAfterScroll)
            earlierAfterScroll(ds);
        listScrolled(ds);
    };
    // The order matters: saving a line recomputes the header's totals, so the lines go first, then
    // the header's open edit is posted, and applyHeader last carries both the typed values and the
    // new totals.
    list.beforeScroll = [this](Dataset&) {
        if (!m_goods.Qizlez1.isActive())
            return;
        applyLines();
        if (editing(m_goods.Qizlez1))
            m_goods.Qizlez1.post();
        applyHeader();
    };
}

void Dm1Sales::setUpHeaderFields(Query& h)
{
    // Declares the data field and attaches its change rule in one step. A rule may set other
    // fields of the same record, so take care not to build a circle of rules that keep changing
    // each other.
    auto rule = [&h](const char* name, FieldType type, int size, std::function<void(Field&)> fn) {
        h.addDataField(QLatin1String(name), type, size)->onChange = std::move(fn);
    };
    // ---- numbering
    rule("broj", FieldType::Integer, 0, [this](Field& f) { numberChanged(f); });
    // The warehouse sign enters the invoice text only with the client's faktmag option; otherwise
    // an empty sign is passed and no warehouse is looked up.
    rule("nfakt", FieldType::Integer, 0, [this](Field& f) {
        Dataset& ds = *f.dataset();
        const QString mag = F(ds, "mag")->asString();
        F(ds, "faktura")->setAsString(invoiceText(f.asLargeInt(), goods::cg2(m_shell.scope().godina),
                                                  clientOptions().faktmag ? warehouseSign(mag) : QString(),
                                                  F(ds, "dok")->asString()));
    });
    rule("anfakt", FieldType::Integer, 0, [this](Field& f) {
        F(*f.dataset(), "afaktura")->setAsString(advanceInvoiceText(f.asLargeInt(), goods::cg2(m_shell.scope().godina)));
    });
    // Each change of the invoice text rewrites opis, so it replaces the description that
    // numberChanged has set just before.
    rule("faktura", FieldType::String, 25, [](Field& f) {
        F(*f.dataset(), "opis")->setAsString(QStringLiteral("Фактура бр.") + f.asString());
    });
    rule("afaktura", FieldType::String, 25, [](Field& f) {
        Dataset& ds = *f.dataset();
        if (F(ds, "dok")->asString() == u"avf")
            F(ds, "opis")->setAsString(QStringLiteral("Авансна фактура бр.") + f.asString());
    });

    // ---- partner and delivery point
    rule("firma", FieldType::Integer, 0, [this](Field& f) { partnerChanged(f); });
    rule("cfirma", FieldType::String, 24, [this](Field& f) {
        Dataset& ds = *f.dataset();
        // A billing run's new header has no partner until the invoice gives
        // it one: no partner is made current for it on the way.
        const int firma = F(ds, "firma")->asInteger();
        if (!m_run || firma > 0)
            m_goods.postavi_firma(firma);
        // Asked after postavi_firma on purpose: within a billing run partnerRow can then use the
        // row that call made current and spare a query.
        const PartnerRow p = partnerRow(f.asString());
        F(ds, "fir_ime")->setAsString(p.name);
        F(ds, "plice2")->setAsInteger(p.plice);
        F(ds, "cg2")->setAsString(p.group);
    });
    rule("firdel", FieldType::String, 5, [this](Field& f) {
        if (normalised(f))
            return;
        Dataset& ds = *f.dataset();
        // The point's code is looked up within one partner, so cfirma has to be in the record
        // before firdel is set. A pair not found gives an empty description.
        F(ds, "firdel_opis")->setAsString(
            m_conn.scalar(Sql("select firdel_opis from fir_del where (cfirma=?) and (firdel=?)",
                              {F(ds, "cfirma")->asString(), f.asString()}))
                .toString());
    });

    // ---- warehouses
    rule("mag", FieldType::String, 8, [](Field& f) {
        Dataset& ds = *f.dataset();
        F(ds, "cmag")->setAsString(goods::cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), f.asString()));
    });
    rule("mag2", FieldType::String, 8, [this](Field& f) {
        Dataset& ds = *f.dataset();
        const QString cmag2 = goods::cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), f.asString());
        F(ds, "cmag2")->setAsString(cmag2);
        // Without a partner the group comes from the receiving warehouse. With one, the value set
        // by the cfirma rule stands.
        if (F(ds, "firma")->asInteger() == 0)
            F(ds, "cg2")->setAsString(m_conn.scalar(Sql("select cgrupa from mag where cmag=?", {cmag2})).toString());
    });

    // ---- dates and currency
    goods::addDateRules(h, m_shell);

    // ---- payment
    auto cash = [](Field& f) {
        // Shared by vogotovo and dolguva_f, so the paid amount comes out the same whichever is set
        // last. With vogotovo 1 and dolguva_f 1234.60, pobaruva_f becomes 1235; with any other
        // vogotovo it becomes 0.
        Dataset& ds = *f.dataset();
        const qint64 paid = F(ds, "vogotovo")->asInteger() == 1 ? F(ds, "dolguva_f")->asCurrency().roundToUnits() : 0;
        F(ds, "pobaruva_f")->setAsCurrency(Currency::fromUnits(paid));
    };
    rule("vogotovo", FieldType::Integer, 0, cash);
    rule("dolguva_f", FieldType::Currency, 0, cash);
    // Setting fisk to 1 also sets vogotovo, whose rule fills in the paid amount. Clearing fisk
    // leaves vogotovo as it was.
    rule("fisk", FieldType::Integer, 0, [](Field& f) {
        if (f.asInteger() == 1)
            F(*f.dataset(), "vogotovo")->setAsInteger(1);
    });

    // ---- the rest
    rule("nalog", FieldType::String, 12, [this](Field& f) { voucherChanged(f); });
    rule("orderno", FieldType::String, 20, [](Field& f) { normalised(f); });
    rule("rnedin", FieldType::String, 8, [](Field& f) { normalised(f); });
    rule("user_id", FieldType::String, 5, [](Field& f) { F(*f.dataset(), "kmc_id")->setAsString(f.asString()); });
    for (const char* flag : {"fl1", "fl2", "fl3", "fl6"})
        rule(flag, FieldType::Integer, 0, [this](Field&) { linesToRecalc(); });
    rule("grabat", FieldType::Currency, 0, [this](Field&) { linesToRecalc(); });
    rule("imaopis", FieldType::Integer, 0, [this](Field& f) { descriptionShown(f.asInteger() == 1); });
}

void Dm1Sales::setUpHeaderCalcFields(Query& h)
{
    for (const char* name : {"vkup03", "ddv3", "ddv03", "osn03"})
        h.addCalculatedField(QLatin1String(name), FieldType::Currency)->setDisplayFormat(QStringLiteral("#,##0.00"));
    h.addCalculatedField(QStringLiteral("ddvaluta"), FieldType::Date);
    h.addCalculatedField(QStringLiteral("platgot"), FieldType::Integer);
    // These fields are worked out from the record's own columns and are not stored, so they follow
    // every change of the amounts. For example, vkup00 100, vkup01 200, vkup02 0 and vkup05 50
    // give a vkup03 of 350.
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
        F(ds, "osn03")->setAsCurrency(sum({"osn0", "osn1", "osn2", "osn5"}));
        const QDate dfak = F(ds, "dfak")->asDate();
        // Without a valid dfak no due date is set. With dval 15, a dfak on the 1st of a month
        // gives the 16th.
        if (dfak.isValid())
            F(ds, "ddvaluta")->setAsDate(dfak.addDays(F(ds, "dval")->asInteger()));
        // The difference is taken in 64 bits and cut off at zero before it is narrowed to int:
        // 1500 owed less a tros6 of 200 gives 1300, while a tros6 of 2000 gives 0 and not -500.
        const qint64 owed = F(ds, "dolguva_f")->asCurrency().roundToUnits() - F(ds, "tros6")->asInteger();
        F(ds, "platgot")->setAsInteger(int(std::max<qint64>(0, owed)));
    };
}

Dm1Sales::ClientOptions Dm1Sales::clientOptions()
{
    // Outside a billing run the options are read again on each call, so a change to the client's
    // row takes effect at once. Within a run the first answer holds to its end.
    if (m_run && m_run->client)
        return *m_run->client;
    const data::Session s = m_shell.scope();
    ClientOptions o;
    auto rs = m_conn.query(
        Sql("select fl22, faktmag, fl5, denval from clients where (knig=?) and (client=?)", {s.knig, s.client}));
    if (rs.next()) {
        o.fl22 = rs.value(0).toInt() == 1;
        o.faktmag = rs.value(1).toInt() == 1;
        o.fl5 = rs.value(2).toInt() == 1;
        o.denval = rs.value(3).toInt();
    }
    // Kept even if no client row was found, in which case the defaults of ClientOptions serve the
    // whole run.
    if (m_run)
        m_run->client = o;
    return o;
}

namespace {

// `read` once per key while `kept` is there (a billing run), else each time.
template <typename Value, typename Read>
Value keptRead(QHash<QString, Value>* kept, const QString& key, Read read)
{
    // A null map is how the callers say that no billing run is on.
    if (!kept)
        return read();
    const auto it = kept->constFind(key);
    if (it != kept->constEnd())
        return *it;
    // Whatever read returns is stored, an empty answer included, so a key without a row is not
    // asked for twice in a run.
    return *kept->insert(key, read());
}

} // namespace

Dm1Sales::PartnerRow Dm1Sales::partnerRow(const QString& cfirma)
{
    return keptRead(m_run ? &m_run->partners : nullptr, cfirma, [&] {
        PartnerRow p;
        // In a billing run the partner rule has just read the row as the
        // ledger's current partner: taken from there, not read again.
        Query& current = m_ledger.Qfirmi;
        // The cfirma comparison is needed because the current partner may be another one: the
        // partner rule leaves it alone when a run's new header has no partner yet.
        if (m_run && hasRows(current) && text(current, "cfirma") == cfirma) {
            p.name = text(current, "fir_ime");
            p.plice = data::number(current, "plice");
            p.group = text(current, "cgrupa");
            p.dval = data::number(current, "dval");
            return p;
        }
        // An unknown cfirma is no error here. The default PartnerRow comes back, and the cfirma
        // rule copies its fields into the header, replacing the former partner's.
        auto rs = m_conn.query(Sql("select fir_ime, plice, cgrupa, dval from firmi where cfirma=?", {cfirma}));
        if (rs.next()) {
            p.name = rs.value(0).toString();
            p.plice = rs.value(1).toInt();
            p.group = rs.value(2).toString();
            p.dval = rs.value(3).toInt();
        }
        return p;
    });
}

QString Dm1Sales::warehouseSign(const QString& mag)
{
    // The sign is kept under mag alone although the query also depends on knig and client, so one
    // billing run has to stay within one client.
    return keptRead(m_run ? &m_run->warehouseSigns : nullptr, mag, [&] {
        const data::Session s = m_shell.scope();
        return m_conn.scalar(Sql("select znak from mag where cmag=?", {goods::cmag(s.knig, s.client, mag)})).toString();
    });
}

QString Dm1Sales::kindDescription(const QString& dok)
{
    return keptRead(m_run ? &m_run->kindDescriptions : nullptr, dok,
                    [&] { return m_conn.scalar(Sql("select dok_opis from dok where dok=?", {dok})).toString(); });
}

void Dm1Sales::headerNewRecord(Dataset& ds)
{
    const data::Session s = m_shell.scope();
    const QDateTime now = m_shell.clock();
    Query& kinds = m_goods.Qdok_iz;
    const QString dok = text(kinds, "dok");
    // knig and client are set before mag because the rule on mag builds cmag from all three; set
    // later, they would leave a wrong cmag behind.
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "godina")->setAsInteger(s.godina);
    F(ds, "kcg")->setAsString(s.kcg());
    F(ds, "mag")->setAsString(text(m_goods.Qmag_iz, "mag"));
    F(ds, "dok")->setAsString(dok);
    F(ds, "vreme")->setAsDateTime(now);
    F(ds, "data")->setAsDate(now.date());
    F(ds, "magdok")->setAsString(text(kinds, "magdok"));
    F(ds, "user_id")->setAsString(s.userId);
    // These kinds start in euro. For other kinds both currency fields keep whatever the new record
    // brings.
    if (QStringList{"izvoz", "trsp2", "crdnt", "dbtnt", "islon"}.contains(dok)) {
        F(ds, "svaluta")->setAsString(QStringLiteral("EUR"));
        F(ds, "symbol")->setAsString(QStringLiteral("€"));
    }
    // The client's default term. Choosing a partner with a term of its own replaces it later, in
    // partnerChanged.
    F(ds, "dval")->setAsInteger(clientOptions().denval);
    F(ds, "imarabat")->setAsInteger(hasRows(kinds) ? F(kinds, "f2")->asInteger() : 0);
    F(ds, "avansna")->setAsInteger(dok == u"avf" ? 1 : 0);
}

void Dm1Sales::numberChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const qint64 broj = f.asLargeInt();
    // The key and texts below are built from kcg, mag and dok as they stand in the record, so
    // these have to be set before the number.
    const QString mag = F(ds, "mag")->asString();
    const QString dok = F(ds, "dok")->asString();
    F(ds, "dokbroj1")->setAsString(goods::dokbroj1(F(ds, "kcg")->asString(), mag, dok, broj));
    F(ds, "cbroj")->setAsString(goods::cbroj(broj, goods::cg2(m_shell.scope().godina), warehouseSign(mag)));
    // Comes before the invoice number on purpose: if the number is also passed to nfakt or anfakt
    // below, the rules those start may replace this description with the invoice's.
    F(ds, "opis")->setAsString(numberDescription(dok, kindDescription(dok), broj));
    if (!clientOptions().fl22)
        return;
    // With fl22 on, number 57 of an avf becomes anfakt 57, and for kinds that follow the number it
    // becomes nfakt 57. Other kinds get no invoice number here.
    if (dok == u"avf")
        F(ds, "anfakt")->setAsLargeInt(broj);
    else if (invoiceFollowsNumber(dok))
        F(ds, "nfakt")->setAsLargeInt(broj);
}

void Dm1Sales::partnerChanged(Field& f)
{
    Dataset& ds = *f.dataset();
    const int old = f.oldValue().toInt();
    const int now = f.asInteger();
    // Only the replacement of one partner by another is questioned: from 0 to 12 passes unasked,
    // from 12 to 30 asks. With wholeDocument true there is neither a question nor a log entry.
    if (old > 0 && old != now && !m_shell.wholeDocument()) {
        const ui::Answer a = ui::dialogs().question(
            QStringLiteral("Правите измена на постоечка фирма %1 во %2, во ред е?").arg(old).arg(now),
            ui::Answers(ui::Answer::No) | ui::Answer::Ok);
        if (a != ui::Answer::Ok) {
            // The old number goes back and the rule ends, so no code, term or credit check is
            // derived from the refused partner.
            f.setAsInteger(old);
            return;
        }
        ledger::logActivity(m_conn, m_shell.scope(), QStringLiteral("Promena na firma na izlezen dokument"),
                            partnerChangeText(F(ds, "mag")->asString(), kindDescription(F(ds, "dok")->asString()),
                                              F(ds, "broj")->asLargeInt(), F(ds, "faktura")->asString(), old, now));
    }
    const QString cfirma = m_shell.scope().cfirma(now);
    F(ds, "cfirma")->setAsString(cfirma);
    // A partner's positive term wins over the one already in the header: with 15 there, a
    // partner's 30 makes it 30, while a partner's 0 leaves the 15.
    const int dval = partnerRow(cfirma).dval;
    if (dval > 0)
        F(ds, "dval")->setAsInteger(dval);
    if (creditLimitCheck)
        creditLimitCheck(now);
}

void Dm1Sales::voucherChanged(Field& f)
{
    if (normalised(f))
        return;
    Dataset& ds = *f.dataset();
    const QString dok = F(ds, "dok")->asString();
    const int firma = F(ds, "firma")->asInteger();
    // The voucher is spread by partner and invoice, so both have to be present. A header without
    // them simply keeps its own voucher.
    if (!voucherSpreads(dok) || firma <= 0 || F(ds, "nfakt")->asInteger() <= 0)
        return;
    // This write goes through the connection and not through the header dataset, so the rule set
    // on that dataset does not cover it and has to be handed over here.
    goods::Documents(m_conn, issueWriteRule())
        .spreadVoucher({f.asString(), F(ds, "kcg")->asString(), dok, firma, F(ds, "faktura")->asString(),
                        F(ds, "iddok1")->asLargeInt()});
    if (m_goods.guardStatus)
        m_goods.guardStatus(QStringLiteral("Налог"));
}

void Dm1Sales::headerBeforePost(Dataset& ds)
{
    // Nulls become zeros before the record is stored, so an untouched partner or term is saved as
    // 0.
    for (const char* name : {"firma", "dval"})
        if (F(ds, name)->isNull())
            F(ds, name)->setAsInteger(0);
    const QString dok = F(ds, "dok")->asString();
    // For these kinds the denar amount follows from the foreign amount and the rate at each post:
    // 100.50 at a rate of 61.50 is 6180.75, stored as 6181. Setting dolguva_f also starts the rule
    // that updates the paid amount.
    if (dok == u"islon" || dok == u"izvoz") {
        const Currency denars = F(ds, "iznosdev")->asCurrency() * F(ds, "kurs")->asCurrency();
        F(ds, "dolguva_f")->setAsCurrency(Currency::fromUnits(denars.roundToUnits()));
    }
    // Rebuilt at each post, so this kind keeps the description of its number whatever the invoice
    // rules wrote into opis.
    if (dok == u"povK")
        F(ds, "opis")->setAsString(kindDescription(dok) + u' ' + QString::number(F(ds, "broj")->asLargeInt()));
}

// ---------------------------------------------------------------- guards

goods::HeaderGuardState Dm1Sales::guardState()
{
    // A billing run builds this state again for its documents, so the session is fetched once and
    // held. Rights or locks changed during the run are therefore not seen in this state until it
    // ends.
    if (m_run && !m_run->session)
        m_run->session = m_shell.session();
    const data::Session s = m_run ? *m_run->session : m_shell.session();
    const Query& h = m_goods.Qizlez1;
    goods::HeaderGuardState g;
    g.liveServer = s.liveServer;
    g.yearLockedOrViewOnly = s.yearLocked || s.viewOnly;
    g.mozeNov = m_goods.izlezSwitches.mozeNov;
    g.mozePromeni = m_goods.mayChange(m_goods.izlezSwitches);
    g.doz1 = doz2;
    g.ownDocumentsOnly = clientOptions().fl5;
    g.mayEditOthers = s.rights.isAdministrator() || s.rights.has(QStringLiteral("f10"));
    g.wholeDocument = m_shell.wholeDocument();
    g.nalog = text(h, "nalog");
    g.headerUser = text(h, "user_id");
    g.sessionUser = s.userId;
    return g;
}

void Dm1Sales::refused(const goods::GuardVerdict& v, Dataset& ds)
{
    // The status is shown before the verdict is tested, since a verdict may carry a message
    // without refusing. The abort itself is silent because the reason has already been given.
    refusedStatus(v);
    if (v.refused)
        ds.abortSilently();
}

void Dm1Sales::refusedWithoutRight(Dataset& ds)
{
    if (issueRight().heldBy(entrySession().rights))
        return;
    refusedStatus({true, goods::kStatusNoRight});
    ds.abortSilently();
}

// ---------------------------------------------------------------- the list

void Dm1Sales::applyLines()
{
    Query& lines = m_goods.Qizlez2;
    if (!lines.isActive())
        return;
    // An open edit has to be posted first, or the line being typed would not be among the updates
    // sent.
    if (editing(lines))
        lines.post();
    applyIssueLines();   // under the header's lock, as every write of the lines
}

void Dm1Sales::applyHeader()
{
    Query& h = m_goods.Qizlez1;
    // An edit still open is not posted here; callers that may have one post it first, as the
    // list's beforeScroll does.
    if (h.isActive() && h.updatesPending())
        h.applyUpdates();
}

void Dm1Sales::listScrolled(Dataset& list)
{
    m_ownership.reset();
    const int firma = hasRows(list) ? F(list, "firma")->asInteger() : 0;
    // An empty list shows number 0, so the number of the document last looked at does not stay on
    // screen.
    numberShown(hasRows(list) ? F(list, "broj")->asLargeInt() : 0);
    const Query& h = m_goods.Qizlez1;
    descriptionShown(hasRows(h) && F(h, "imaopis")->asInteger() == 1);
    // A billing run passes its documents by without anyone looking: its
    // partner becomes current as the invoice gets it (the header's partner
    // rule), not each document the list passes on the way.
    if (!m_run)
        m_goods.postavi_firma(firma);
    m_goods.prenlot.clear();
    if (reservationsRefresh)
        reservationsRefresh();
    if (creditLimitCheck && !m_run)
        creditLimitCheck(firma);
}

// ---------------------------------------------------------------- deleting

bool Dm1Sales::deleteIssue()
{
    Query& list = m_goods.QList_iz;
    if (!hasRows(list))
        return false;
    goods::HeaderGuardState g = guardState();
    // Whether the document is locked is asked only when the other conditions hold; otherwise the
    // field keeps its default. broj is compared as text: "12" is greater than "0", while "0" and
    // an empty text are not.
    if (g.liveServer && !g.yearLockedOrViewOnly && g.wholeDocument)
        g.documentLocked = text(list, "broj") > QStringLiteral("0") && m_goods.DaliMatIzlez();
    const goods::GuardVerdict v = goods::headerDeleteGuard(g);
    refusedStatus(v);
    if (v.refused)
        return false;
    // Key and id are copied now because the list is closed before the removal and could not give
    // them afterwards.
    const QString key = text(list, "dokbroj1");
    const qint64 iddok1 = F(list, "iddok1")->asLargeInt();
    if (key.isEmpty())
        return false;
    const data::Session s = m_shell.session();
    QString mag, mag2, dok, faktura;
    qint64 broj = 0;
    Currency dolguva_f;
    {
        // Read from dok1 and not from the list, which has no mag or dok column and cuts the
        // invoice text to 15 characters; the log entry needs them whole.
        auto head = m_conn.query(
            Sql("select mag, mag2, dok, broj, faktura, dolguva_f from dok1 where iddok1=?", {iddok1}));
        if (!head.next())
            return false;
        mag = head.value(0).toString();
        mag2 = head.value(1).toString();
        dok = head.value(2).toString();
        broj = head.value(3).toLongLong();
        faktura = head.value(4).toString();
        dolguva_f = head.amount(5);
    }
    const QString log = goods::deletedReceiptText(mag, kindDescription(dok), broj, faktura, dolguva_f);
    QStringList items;
    {
        // Collected before the removal, since afterwards the document's lines would no longer tell
        // which items need their stock rebuilt. distinct gives one entry for an item on several
        // lines.
        auto rs = m_conn.query(Sql("select distinct itemno from dok2 where dokbroj1=?", {key}));
        while (rs.next())
            items << rs.value(0).toString();
    }
    auto quick = [this, &s](const QString& m) {
        return m_conn.scalar(Sql("select f_brzo from mag where cmag=?", {goods::cmag(s.knig, s.client, m)})).toInt();
    };
    // Closed from the lines up to the list and reopened the other way round, so that the header is
    // open before its lines. Closing the header also posts and applies it through its beforeClose.
    const std::vector<Query*> chain{&m_goods.Qizlez2, &m_goods.Qizlez1, &list};
    for (Query* q : chain)
        q->close();
    auto reopen = [&] {
        list.open();
        m_goods.Qizlez1.open();
        m_goods.Qizlez2.open();
    };
    try {
        data::WriteRule rule = issueWriteRule();
        // Unless pastPosted allows more, the rule gets the added condition that this document is
        // unposted, so the removal is bound to it as well.
        if (!pastPosted())
            rule.unposted("dok1", "iddok1", iddok1);
        removeIssue(m_conn, rule, iddok1, key, log);
    } catch (...) {
        // After a failed removal the three datasets are opened again on the same document, and the
        // error goes on to the caller.
        reopen();
        list.locate(QStringLiteral("iddok1"), iddok1);
        throw;
    }
    // Each warehouse's cache by its own flag: a transfer out of a warehouse
    // without one still leaves the receiving warehouse's cache to rebuild.
    const int quick1 = quick(mag);
    const int quick2 = mag2.isEmpty() ? 0 : quick(mag2);
    // Queued only once the removal has succeeded, so a failed one leaves no rebuild behind. Three
    // items moved between two warehouses make six entries.
    for (const QString& itemno : items) {
        m_goods.dodaj_nesred(mag, itemno, quick1);
        if (!mag2.isEmpty())
            m_goods.dodaj_nesred(mag2, itemno, quick2);
    }
    reopen();
    // The removed document's place is gone, so the list goes to its last row.
    list.last();
    for (Query* q : {&m_goods.QNdok, &m_goods.Qdok_iz}) {
        if (!q->isActive())
            continue;
        // Reopening loses the position, so the selected kind is noted and found again; otherwise
        // the operator could land on another kind. QNdok is reopened without this.
        const QString at = q == &m_goods.Qdok_iz ? text(*q, "dok") : QString();
        q->close();
        q->open();
        if (!at.isEmpty())
            q->locate(QStringLiteral("dok"), at);
    }
    return true;
}

void Dm1Sales::refusedStatus(const goods::GuardVerdict& v)
{
    // The guardStatus callback is optional. Without a listener the message is dropped, but a
    // refusal still takes effect in the callers.
    if (!v.status.isEmpty() && m_goods.guardStatus)
        m_goods.guardStatus(v.status);
}

} // namespace kovra::sales
