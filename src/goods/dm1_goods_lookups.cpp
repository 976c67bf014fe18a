// The goods part's lookups: the current partner and item, and bringing a
// document onto its tab.

#include "goods/dm1_goods.h"

#include "data/fields.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/lookups.h"
#include "data/sql.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"
#include "ui/effects.h"

#include <limits>

namespace kovra::goods {

using data::Dataset;
using data::F;
using data::text;
using data::Query;

namespace {

// The window's tabs the lookups bring forward.
constexpr int IncomingPage = 0;
// Both values index the pages handed to pageWanted, so they have to follow the order of the
// window's tabs.
constexpr int OutgoingPage = 1;

// A code with no entry, or one whose entry holds an empty function, does nothing; calling an empty
// std::function would throw.
void run(const std::map<int, std::function<void()>>& routes, int code)
{
    const auto it = routes.find(code);
    if (it != routes.end() && it->second)
        it->second();
}

} // namespace

// Binds the lookup queries without opening them and hooks the tab views to their lists. It is
// meant to run once: follow wraps whatever handler it finds, so a second run would compute each
// view twice per scroll.
void Dm1Goods::setUpLookups()
{
    Qparts.setConnection(&m_conn);
    Qparts.setObjectName(QStringLiteral("Qparts"));
    // Left joins keep the item's row when its tax row or its producer is missing; the joined
    // columns are then null.
    Qparts.setSql(QStringList{"select a.*, b.ddvp, c.fir_ime as proizv_ime from parts a",
                              "left outer join ddvtarifi b on (b.ddvt=a.ddvt)",
                              "left outer join firmi c on (c.cfirma=a.cproizv)", "where a.citemno=:citemno"});
    Qparts.setReadOnly(true);
    Qnajdokbroj1.setConnection(&m_conn);
    Qnajdokbroj1.setObjectName(QStringLiteral("Qnajdokbroj1"));
    Qnajdokbroj1.setSql(QStringList{"select a.dok, b.vid, a.mag, a.broj, a.godina, a.client, a.knig from dok1 a",
                                    "left outer join dok b on (b.dok=a.dok)", "where a.dokbroj1=:dokbroj1"});
    Qnajdokbroj1.setReadOnly(true);

    // A tab's view follows its warehouse, kind and document lists.
    auto follow = [](Query& list, std::function<void()> view) {
        // The handler already set is copied and called first, so hooks stack up in the order they
        // were added. QList_vl gets two: its scroll runs vidlivost3 and then the partner step
        // below.
        auto earlier = list.afterScroll;
        list.afterScroll = [earlier, view](Dataset& ds) {
            if (earlier)
                earlier(ds);
            view();
        };
    };
    for (Query* q : {&QMag_vl, &Qdok_vl, &QList_vl})
        follow(*q, [this] { vidlivost3(); });
    for (Query* q : {&Qmag_iz, &Qdok_iz, &QList_iz})
        follow(*q, [this] { vidlivost4(); });
    // A document reached in the incoming list (its grid, its navigator, a
    // search) makes its partner current and offers no lot of the document
    // left behind to its new lines.
    follow(QList_vl, [this] {
        // Cleared even when the list is closed or empty, whereas the current partner is left alone
        // in that case.
        prenlot.clear();
        if (QList_vl.isActive() && !QList_vl.isEmpty())
            postavi_firma(QList_vl.fieldByName(QStringLiteral("firma"))->asInteger());
    });
    follow(Qdok_fin, [this] { vidlivost7(); });
}

void Dm1Goods::postavi_firma(int firma)
{
    ledger::Lookups(m_conn, m_shell.scope(), m_ledger).postavi_firma(firma);
}

// Item rows are kept for one pair of documents, the current incoming and the current outgoing one.
// The same pair returns early and so leaves the kept rows in place; moving from A|B to A|C sets
// the reuse again. The joined key contains a bar in every case, so it never equals an empty
// m_partsDocuments.
void Dm1Goods::keepPartsFor(const QString& documents)
{
    // Items as a document's lines name them: a few thousand rows at most.
    constexpr int kItemsKept = 4096;
    if (documents == m_partsDocuments)
        return;
    m_partsDocuments = documents;
    // Set again, it drops what it kept.
    Qparts.setResultReuse(std::numeric_limits<int>::max(),
                          {QStringLiteral("parts"), QStringLiteral("ddvtarifi"), QStringLiteral("firmi")}, kItemsKept);
}

void Dm1Goods::openParts(const QString& itemno)
{
    // This comes before the open, so that rows kept for an earlier pair of documents cannot answer
    // for the present one.
    keepPartsFor(text(Qvlez1, "dokbroj1") + u'|' + text(Qizlez1, "dokbroj1"));
    Qparts.close();
    Qparts.setParam(QStringLiteral("citemno"), m_shell.scope().citemno(itemno));
    Qparts.open();
}

// Avoids a query when the item is already current. An empty itemno leaves the previous item in
// Qparts, so a caller has to compare the row with what it asked for, as postaviItemno does.
void Dm1Goods::postaviPart(const QString& itemno)
{
    if (itemno.isEmpty() || text(Qparts, "itemno") == itemno)
        return;
    openParts(itemno);
}

// Returns 2 for an empty itemno, 0 for an unknown one when povik is positive, and 1 otherwise. So
// an unknown item gives 1 with povik 0, although the not-found notice is shown, and gives 0 with
// povik 1, with a message unless flagimport is set.
int Dm1Goods::postaviItemno(const QString& itemno, int povik)
{
    // Done before the empty test, so that emptying the entry also takes away an earlier notice.
    if (itemNotFoundShown)
        itemNotFoundShown(false);
    if (itemno.isEmpty())
        return 2;
    postaviPart(itemno);
    // The comparison is exact and case-sensitive: a row that spells the item in other letter case
    // counts as not found.
    const bool found = text(Qparts, "itemno") == itemno;
    if (itemNotFoundShown)
        itemNotFoundShown(!found);
    if (povik <= 0 || found)
        return 1;
    if (!flagimport)
        ui::dialogs().message(QStringLiteral("Таков артикал не постои ") + itemno);
    return 0;
}

// Unlike postaviPart it opens the item even when it is already current. The clipboard gets the
// itemno from the row, not the argument.
void Dm1Goods::set_itemno(const QString& itemno)
{
    openParts(itemno);
    ui::effects().setClipboardText(text(Qparts, "itemno"));
}

// Finds the document by its key alone, then goes on just when it belongs to the session's knig,
// client and godina and its kind is of class 1 or 2. In every other case the tabs stay as they
// are.
void Dm1Goods::lociraj_dokument(const QString& dokbroj1)
{
    if (dokbroj1.isEmpty())
        return;
    Qnajdokbroj1.close();
    Qnajdokbroj1.setParam(QStringLiteral("dokbroj1"), dokbroj1);
    Qnajdokbroj1.open();
    if (Qnajdokbroj1.isEmpty())
        return;
    const data::Session s = m_shell.scope();
    auto number = [this](const char* name) { return Qnajdokbroj1.fieldByName(QLatin1String(name))->asInteger(); };
    if (number("knig") != s.knig || number("client") != s.client || number("godina") != s.godina)
        return;
    const int vid = number("vid");
    if (vid != 1 && vid != 2)
        return;
    showDocument(vid, text(Qnajdokbroj1, "mag"), text(Qnajdokbroj1, "dok"), "dokbroj1", dokbroj1, 0, false);
}

void Dm1Goods::postavi_dokument(int vid, const QString& mag, const QString& dok, qint64 iddok1, qint64 iddok2)
{
    if (vid == 1 || vid == 2)
        showDocument(vid, mag, dok, "iddok1", iddok1, iddok2, false);
}

// Works from the outside in: warehouse, kind, list, header, lines, and the page last. Any vid
// other than 1 is handled as outgoing, so callers let through 1 and 2 alone. No locate result is
// checked; a document absent from the list still brings its tab forward.
void Dm1Goods::showDocument(int vid, const QString& mag, const QString& dok, const char* listKey,
                            const QVariant& listValue, qint64 iddok2, bool anyLine)
{
    const bool incoming = vid == 1;
    Query& warehouses = incoming ? QMag_vl : Qmag_iz;
    Query& kinds = incoming ? Qdok_vl : Qdok_iz;
    Query& list = incoming ? QList_vl : QList_iz;
    Query& header = incoming ? Qvlez1 : Qizlez1;
    Query& lines = incoming ? Qvlez2 : Qizlez2;
    for (Query* q : {&warehouses, &kinds})
        if (!q->isActive())
            q->open();
    warehouses.locate(QStringLiteral("mag"), mag);
    kinds.locate(QStringLiteral("dok"), dok);
    // The list follows the session record's pick, which a locate that
    // does not move leaves as it was.
    writeSelection(incoming ? "mag_vl" : "mag_iz", warehouses, "mag");
    writeSelection(incoming ? "dok_vl" : "dok_iz", kinds, "dok");
    if (!list.isActive())
        list.open();
    list.locate(QLatin1String(listKey), listValue);
    for (Query* q : {&header, &lines})
        if (!q->isActive())
            q->open();
    // With anyLine the line is sought even when iddok2 is 0; without it, 0 means that no
    // particular line was asked for.
    if (anyLine || iddok2 > 0)
        lines.locate(QStringLiteral("iddok2"), iddok2);
    pageWanted(incoming ? IncomingPage : OutgoingPage);
}

// Opens the document behind a card row, down to the row's own line.
void Dm1Goods::najdi_dokument(const Dataset& card)
{
    if (!card.isActive() || card.isEmpty())
        return;
    auto field = [&card](const char* name) { return card.fieldByName(QLatin1String(name)); };
    const int vid = field("vid")->asInteger();
    if (vid != 1 && vid != 2)
        return;
    // For example, vid 2 with mag 01, mag2 02 and vlez 5 opens the document in 02; with vlez 0 the
    // row is the issuing side and 01 stays.
    QString mag = field("mag")->asString();
    // The receiving side of a transfer: its document lives in the issuing
    // warehouse.
    if (vid == 2 && !field("mag2")->asString().isEmpty() && field("vlez")->asCurrency() != core::Currency())
        mag = field("mag2")->asString();
    showDocument(vid, mag, field("dok")->asString(), "iddok1", field("iddok1")->asLargeInt(),
                 field("iddok2")->asLargeInt(), true);
}

// Does the same for a serial number's row, where the class is in viddok. There is no quantity test
// here: a filled mag2 on an issue is enough to switch the warehouse.
void Dm1Goods::najdi_dokument2(const Dataset& serials)
{
    if (!serials.isActive() || serials.isEmpty())
        return;
    auto field = [&serials](const char* name) { return serials.fieldByName(QLatin1String(name)); };
    const int vid = field("viddok")->asInteger();
    if (vid != 1 && vid != 2)
        return;
    QString mag = field("mag")->asString();
    if (vid == 2 && !field("mag2")->asString().isEmpty())
        mag = field("mag2")->asString();
    showDocument(vid, mag, field("dok")->asString(), "iddok1", field("iddok1")->asLargeInt(),
                 field("iddok2")->asLargeInt(), true);
}

// The follow-up chosen by kadebaraj runs when the pick leaves exactly one partner; none or several
// leave the choice open.
void Dm1Goods::partnerPicked(int firma)
{
    ledger::Lookups(m_conn, m_shell.scope(), m_ledger).pickPartner(firma);
    if (m_ledger.Qfirmi.isActive() && m_ledger.Qfirmi.recordCount() == 1)
        run(pickRoutes.partner, kadebaraj);
}

// Opens nothing itself: it judges the rows that Qparts already holds.
void Dm1Goods::itemPicked()
{
    if (Qparts.isActive() && Qparts.recordCount() == 1)
        run(pickRoutes.item, kadebaraj);
}

void Dm1Goods::accountPicked(const QString& konto)
{
    m_ledger.openQkonta(m_shell.scope().kn_kgr() + u'#' + konto);
    // An account must be longer than three characters to count as picked: 120 runs nothing, 1200
    // runs the route.
    if (m_ledger.Qkonta.isActive() && !m_ledger.Qkonta.isEmpty() && m_ledger.currentKonto().size() > 3)
        run(pickRoutes.account, kadebaraj);
}

// ---------------------------------------------------------------- views

KindViewInputs Dm1Goods::viewInputs(const Query& warehouse, const Query& kinds, const Query& header)
{
    KindViewInputs in;
    auto number = [](const Query& q, const char* name) {
        // A closed or empty query reads as 0, so a view can be worked out before its tab's queries
        // are open.
        return q.isActive() && !q.isEmpty() ? q.fieldByName(QLatin1String(name))->asInteger() : 0;
    };
    in.dok = text(kinds, "dok");
    for (const char* f : {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f10", "f_lon", "f_firma"})
        in.flags[QLatin1String(f)] = number(kinds, f);
    in.warehouseVid = text(warehouse, "vid");
    in.f_lot = number(warehouse, "f_lot");
    in.poz = number(warehouse, "poz");
    in.faktura_vid2 = number(warehouse, "faktura_vid2");
    in.imarabat = number(header, "imarabat");
    in.imaopis = number(header, "imaopis");
    in.headerDok = text(header, "dok");
    in.rezerv = m_clients.clientFlag(QStringLiteral("rezerv"));
    in.faktura_vid = m_clients.clientFlag(QStringLiteral("faktura_vid"));
    const data::Session s = m_shell.session();
    in.f_mag1 = s.rights.has(QStringLiteral("f_mag1"));
    // Not the f10 put into flags above: that one belongs to the kind, this one is a right of the
    // session.
    in.f10 = s.rights.has(QStringLiteral("f10"));
    in.vidfisk = text(m_shell.Qcomp, "vidfisk");
    return in;
}

// Runs on each scroll of the incoming tab's three lists. Both amounts are reset before
// viewChanged, so whatever it calls finds them at zero.
KindView Dm1Goods::vidlivost3()
{
    const KindView v = incomingView(viewInputs(QMag_vl, Qdok_vl, Qvlez1));
    prenrabat = core::Currency();
    prenrabat2 = core::Currency();
    viewChanged(KindViewTab::Incoming, v);
    return v;
}

KindView Dm1Goods::vidlivost4()
{
    KindViewInputs in = viewInputs(Qmag_iz, Qdok_iz, Qizlez1);
    const int firma = Qizlez1.isActive() && !Qizlez1.isEmpty() ? Qizlez1.fieldByName(QStringLiteral("firma"))->asInteger() : 0;
    // The count goes to the database on each call, so it is skipped when there is no header or no
    // partner; partnerHasUnits then keeps its default.
    if (firma > 0)
        in.partnerHasUnits = m_conn.scalar(data::Sql("select count(*) from fir_del where cfirma=?",
                                                     {m_shell.scope().cfirma(firma)}))
                                 .toInt()
                             > 0;
    const KindView v = outgoingView(in);
    prenrabat3 = core::Currency();
    prenrabat4 = core::Currency();
    viewChanged(KindViewTab::Outgoing, v);
    return v;
}

KindView Dm1Goods::vidlivost7()
{
    // With no kind current the view is worked out for class 0.
    const int vid = Qdok_fin.isActive() && !Qdok_fin.isEmpty() ? Qdok_fin.fieldByName(QStringLiteral("vid"))->asInteger() : 0;
    const KindView v = financialEntryView(vid);
    viewChanged(KindViewTab::FinancialEntries, v);
    return v;
}

} // namespace kovra::goods
