/*
 * Sets up the goods datasets and holds the rules by which they are filled, guarded and written.
 * The session drives them: an activation sets the parameters of the warehouse lists and opens
 * them, a scroll in a list stores its pick in the session record Qcomp, and the document lists,
 * bound to that record, follow with their header and lines. Headers and lines keep their changes
 * in a cache, so whatever moves off a document has to save it first, lines before header. The rest
 * are services for the forms: adding kinds to warehouses, settling the stock of changed items,
 * finding purchase prices and deciding whether a document may be edited.
 */
#include "goods/dm1_goods.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/document.h"
#include "goods/registers/warehouses.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::editing;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;
using data::toSearchKey;
using data::Field;
using data::FieldType;
using data::Query;
using data::Session;
using data::Sql;

namespace {

// Lets one handler serve queries with different parameters: a name that the query's SQL lacks is
// passed over.
void setIfPresent(Query& q, const char* name, const QVariant& value)
{
    if (q.findParam(QLatin1String(name)))
        q.setParam(QLatin1String(name), value);
}

// These pieces are joined into several selects below. A parameter renamed here must be renamed
// where it is set, in followSession.
const QString kWarehouseScope = QStringLiteral("where (knig=:knig) and (client=:client)");
// With ifmag 1 the first half is true for all rows and grm2 does not matter; with ifmag 0 just the
// warehouses of the operator's own group remain.
const QString kVisible = QStringLiteral("and ((:ifmag=1) or (grm2=:grm2))");
const QString kKindsOfWarehouse = QStringLiteral("from mag_dok a join dok b on (b.dok=a.dok)");

} // namespace

// followSession comes last: it hands the queries to the session hub, and its handlers set
// parameters that exist only once the set-up methods have given the queries their SQL.
Dm1Goods::Dm1Goods(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                   ledger::Dm1Ledger& ledger)
    : Qdok(shell.Qdok), DQdok(&shell.Qdok), stock(conn), m_conn(conn), m_shell(shell), m_clients(clients),
      m_ledger(ledger)
{
    setUpWarehouses();
    setUpDocuments();
    setUpLookups();
    setUpIncoming();
    setUpIncomingLines();
    setUpIncomingPage();
    setUpImport();
    setUpPostingTab();
    setUpSerials();
    setUpColourSizes();
    setUpPanels();
    setUpPostingPreview();
    setUpBuyOff();
    setUpStockList();
    setUpInvoicing();
    setUpTender();
    setUpLinks();
    followSession();
}

// Configures the warehouse lists, the kinds of document of each warehouse and the counters beside
// them. Lists for picking are read-only; Qmag, Qmag6 and Qmag_dok can be edited and carry the
// guards and the write rule.
void Dm1Goods::setUpWarehouses()
{
    for (Query* q : {&Qmag, &QMag_vl, &Qmag_iz, &Qmag5, &Qmag6, &Qmag_dok, &Qdok_vl, &Qdok_iz, &Qmag_dok5, &Qdok_fin,
                     &Qdok_pro, &QNdok})
        q->setConnection(&m_conn);
    Qmag.setObjectName(QStringLiteral("Qmag"));
    Qmag.setSql(QStringList{"select * from mag", kWarehouseScope, kVisible, "order by red, mag"});
    QMag_vl.setObjectName(QStringLiteral("QMag_vl"));
    // With tekgod 1 inactive warehouses are hidden, with tekgod 0 they are listed too. Kinds U and
    // S are left out here, while the outgoing list below leaves out S alone.
    QMag_vl.setSql(QStringList{"select * from mag", kWarehouseScope, kVisible,
                               "and (vid<>'U') and (vid<>'S') and ((activ=1) or (:tekgod=0))", "order by red, mag"});
    QMag_vl.setReadOnly(true);
    Qmag_iz.setObjectName(QStringLiteral("Qmag_iz"));
    Qmag_iz.setSql(QStringList{"select * from mag", kWarehouseScope, kVisible, "and (vid<>'S') and ((activ=1) or (:tekgod=0))",
                               "order by red, mag"});
    Qmag_iz.setReadOnly(true);
    Qmag5.setObjectName(QStringLiteral("Qmag5"));
    Qmag5.setSql(QStringList{"select mag, mag_opis, red, firma, poz, concat(mag, ' - ', mag_opis) as mag_opis2 from mag",
                             kWarehouseScope, "order by red, mag"});
    Qmag5.setReadOnly(true);
    Qmag6.setObjectName(QStringLiteral("Qmag6"));
    Qmag6.setSql(QStringList{"select * from mag", kWarehouseScope, "order by red, mag"});
    // Both lists edit the table mag, so they share their key, defaults, guards and change
    // handlers. They differ in deleting: Qmag asks guardOwner, Qmag6 refuses it.
    for (Query* q : {&Qmag, &Qmag6}) {
        q->setUpdatingTable(QStringLiteral("mag"));
        q->setKeyFields(QStringLiteral("idmag"));
        q->onNewRecord = [this](Dataset& ds) { QmagNewRecord(ds); };
        q->beforeInsert = [this](Dataset& ds) { guardOwner(ds); };
        q->beforePost = [this](Dataset& ds) { guardWrite(ds); };
        q->setWriteRule([this] { return warehouseRule(); });
        q->addDataField(QStringLiteral("mag"), FieldType::String, 8)->onChange = [this](Field& f) { QmagmagChange(f); };
        // The first letter tells the two fields apart: vid gets a length of 15, edin one of 5. A
        // further name in this list would need its own length.
        for (const char* name : {"vid", "edin"})
            q->addDataField(QLatin1String(name), FieldType::String, name[0] == 'v' ? 15 : 5)->onChange = toSearchKey;
    }
    Qmag.beforeDelete = [this](Dataset& ds) { guardOwner(ds); };
    Qmag6.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };

    // The class is a parameter of its own name: the warehouse row, the
    // master, has a `vid` of its own (its kind letter).
    Qmag_dok.setObjectName(QStringLiteral("Qmag_dok"));
    Qmag_dok.setSql(QStringList{"select a.*, b.dok_opis, b.vid, b.dol2", kKindsOfWarehouse,
                                "where (a.knig=:knig) and (a.client=:client) and (a.mag=:mag) and (b.vid=:klasa)",
                                "order by b.red, a.idmag_dok"});
    Qmag_dok.setUpdatingTable(QStringLiteral("mag_dok"));
    Qmag_dok.setKeyFields(QStringLiteral("idmag_dok"));
    Qmag_dok.setMasterSource(&DQmag);
    Qmag_dok.setParam(QStringLiteral("klasa"), m_class);
    Qmag_dok.onNewRecord = [this](Dataset& ds) { Qmag_dokNewRecord(ds); };
    Qmag_dok.beforeInsert = [this](Dataset& ds) { guardOwner(ds); };
    Qmag_dok.beforeDelete = [this](Dataset& ds) { guardOwner(ds); };
    Qmag_dok.beforePost = [this](Dataset& ds) { guardWrite(ds); };
    Qmag_dok.setWriteRule([this] { return warehouseRule(); });
    // Runs on each move in the list, so the posting display follows the vidkn of the current kind.
    Qmag_dok.afterScroll = [this](Dataset& ds) { postingKindShown(text(ds, "vidkn")); };
    Qmag_dok.addDataField(QStringLiteral("dok"), FieldType::String, 5)->onChange = [this](Field& f) {
        Qmag_dokdokChange(f);
    };
    Qmag_dok.addDataField(QStringLiteral("vidkn"), FieldType::String, 10)->onChange = toSearchKey;

    QNdok.setObjectName(QStringLiteral("QNdok"));
    QNdok.setSql(QStringList{"select magdok, count(*) as kolku from dok1", "where (kcg=:kcg) and (:dalin=1)",
                             "group by magdok"});
    // The SQL's test (:dalin=1) is a switch: any other value makes the query return no rows, and
    // the counts looked up from it would be missing.
    QNdok.setParam(QStringLiteral("dalin"), 1);
    QNdok.setReadOnly(true);

    Qdok_vl.setObjectName(QStringLiteral("Qdok_vl"));
    Qdok_vl.setSql(QStringList{"select a.*, b.dok_opis, b.vid, b.red, b.mat, b.dol, b.pob, b.kod_doks, b.blwh",
                               kKindsOfWarehouse,
                               "where (a.knig=:knig) and (a.client=:client) and (a.mag=:mag) and (b.vid=1)",
                               "order by b.red, a.idmag_dok"});
    Qdok_vl.setMasterSource(&DQMag_vl);
    Qdok_iz.setObjectName(QStringLiteral("Qdok_iz"));
    Qdok_iz.setSql(QStringList{"select a.*, b.dok_opis, b.vid, b.red, b.mat, b.dol, b.pob, b.dol2, b.pob2, b.kod_doks, b.blwh",
                               kKindsOfWarehouse,
                               "where (a.knig=:knig) and (a.client=:client) and (a.mag=:mag) and (b.vid=2)",
                               "order by b.red, a.idmag_dok"});
    Qdok_iz.setMasterSource(&DQmag_iz);
    // The column kolku is no part of the SQL: it is looked up in QNdok by magdok and shows how
    // many documents a kind has in that warehouse.
    for (Query* q : {&Qdok_vl, &Qdok_iz}) {
        q->setReadOnly(true);
        q->addLookupField(QStringLiteral("kolku"), FieldType::Integer, 0, QStringLiteral("magdok"), &QNdok,
                          QStringLiteral("magdok"), QStringLiteral("kolku"));
    }

    Qmag_dok5.setObjectName(QStringLiteral("Qmag_dok5"));
    // The subselect counts, for each kind, the documents of this kcg and warehouse whose nalog is
    // still empty.
    Qmag_dok5.setSql(QStringList{"select a.*, b.dok_opis, b.red,",
                                 "(select count(*) from dok1 d where (d.kcg=:kcg) and (d.mag=a.mag) and (d.dok=a.dok)"
                                 " and (d.nalog='')) as kolkun",
                                 kKindsOfWarehouse,
                                 "where (a.knig=:knig) and (a.client=:client) and (a.mag=:mag) and (b.vid=:klasa)",
                                 "order by b.red, a.idmag_dok"});
    Qmag_dok5.setMasterSource(&DQmag5);
    Qmag_dok5.setParam(QStringLiteral("klasa"), 1);
    Qmag_dok5.setReadOnly(true);

    Qdok_fin.setObjectName(QStringLiteral("Qdok_fin"));
    Qdok_fin.setSql(QStringList{"select * from dok", "where vid in (8,9)", "order by red"});
    Qdok_fin.setReadOnly(true);

    Qdok_pro.setObjectName(QStringLiteral("Qdok_pro"));
    Qdok_pro.setSql(QStringList{"select iddok1, kcg, mag, dok, broj, dokbroj1, cbroj, data, firma, orderno, nalog from dok1",
                                "where ((kcg=:kcg1) or (kcg=:kcg2)) and (dok=:dok) and (orderno=:orderno) and (orderno>'')",
                                "order by data, broj"});
    Qdok_pro.setReadOnly(true);
    Qdok_pro.addCalculatedField(QStringLiteral("godina"), FieldType::Integer);
    // A document without a valid date gets year 0.
    Qdok_pro.onCalcFields = [](Dataset& ds) {
        const QDate d = F(ds, "data")->asDate();
        F(ds, "godina")->setAsInteger(d.isValid() ? d.year() : 0);
    };

    // Picking a warehouse or kind goes into the session record; the open
    // document is saved before the list moves off it.
    QMag_vl.beforeScroll = [this](Dataset&) { applyPending({&Qvlez2, &Qvlez1}); };
    Qdok_vl.beforeScroll = [this](Dataset&) { applyPending({&Qvlez2, &Qvlez1}); };
    Qmag_iz.beforeScroll = [this](Dataset&) { applyPending({&Qizlez2, &Qizlez1}); };
    Qdok_iz.beforeScroll = [this](Dataset&) { applyPending({&Qizlez2, &Qizlez1}); };
    struct Pick {
        Query* list;
        const char* field;
        const char* column;
    };
    // Ties five lists to their fields in the session record. The handlers capture p by value,
    // since the loop's copy is gone when they run. A list that opens with rows reports its pick
    // through the scroll; an empty one has no row to scroll to, so afterOpen reports it.
    for (Pick p : {Pick{&QMag_vl, "mag_vl", "mag"}, Pick{&Qdok_vl, "dok_vl", "dok"}, Pick{&Qmag_iz, "mag_iz", "mag"},
                   Pick{&Qdok_iz, "dok_iz", "dok"}, Pick{&Qdok_fin, "dok_fin", "dok"}}) {
        p.list->afterScroll = [this, p](Dataset& ds) { writeSelection(p.field, ds, p.column); };
        p.list->afterOpen = [this, p](Dataset& ds) {
            if (ds.isEmpty())
                writeSelection(p.field, ds, p.column);
        };
    }
}

// Builds the same chain for incoming and outgoing documents: the session record feeds the list,
// the list's row the header through dokbroj1, and the header the lines. A change of pick in the
// session record therefore travels down to the lines.
void Dm1Goods::setUpDocuments()
{
    struct Chain {
        Query* list;
        data::DataSource* dlist;
        Query* header;
        data::DataSource* dheader;
        Query* lines;
        const char* mag;
        const char* dok;
    };
    for (Chain c : {Chain{&QList_vl, &DQList_vl, &Qvlez1, &DQvlez1, &Qvlez2, "mag_vl", "dok_vl"},
                    Chain{&QList_iz, &DQList_iz, &Qizlez1, &DQizlez1, &Qizlez2, "mag_iz", "dok_iz"}}) {
        for (Query* q : {c.list, c.header, c.lines})
            q->setConnection(&m_conn);
        // The placeholders become parameter names, not values: for incoming documents the text
        // reads (mag=:mag_vl) and (dok=:dok_vl), and the master Qcomp supplies both from its
        // fields of those names.
        c.list->setSql(QStringList{"select iddok1, dokbroj1, broj, cbroj, data, faktura, firma, mag2, nalog, vogotovo from dok1",
                                   QStringLiteral("where (kcg=:kcg) and (mag=:%1) and (dok=:%2) and (dokbroj1>'')")
                                       .arg(QLatin1String(c.mag), QLatin1String(c.dok)),
                                   "order by broj"});
        c.list->setReadOnly(true);
        c.list->setMasterSource(&m_shell.DQcomp);
        c.header->setSql(QStringList{"select a.*, b.fir_ime from dok1 a",
                                     "left outer join firmi b on (b.cfirma=a.cfirma)", "where a.dokbroj1=:dokbroj1"});
        c.header->setUpdatingTable(QStringLiteral("dok1"));
        c.header->setKeyFields(QStringLiteral("iddok1"));
        c.header->setCachedUpdates(true);
        c.header->setMasterSource(c.dlist);
        c.lines->setSql(QStringList{"select a.*, b.opis_item, b.em, b.ddvt, b.ctarifa, b.tezina, b.dm3, b.descr_item,"
                                    " b.unt, b.usluga, b.iso, b.cena1 as cenag1 from dok2 a",
                                    "left outer join parts b on (b.citemno=a.citemno)", "where a.dokbroj1=:dokbroj1",
                                    "order by a.iddok2"});
        c.lines->setUpdatingTable(QStringLiteral("dok2"));
        c.lines->setKeyFields(QStringLiteral("iddok2"));
        c.lines->setCachedUpdates(true);
        c.lines->setApplyEvery(26);
        c.lines->setMasterSource(c.dheader);
        // Header and lines write as their document's rule says (goods/guards.h).
        // The lines of a posted document stay as they are; the header itself
        // takes what the program writes into it past its edit guard (totals
        // of lines already stored, the voucher mark), its edits being the
        // header guard's to refuse before they start.
        const GuardedTab tab = c.list == &QList_vl ? GuardedTab::Incoming : GuardedTab::Outgoing;
        // The rule is worked out when a write happens, from the dokbroj1 the query holds at that
        // moment. The query's pointer is captured by value because c is a copy that lives for one
        // turn of the loop.
        c.header->setWriteRule([this, tab, q = c.header] {
            return documentRule(writer(), tab, q->paramByName(QStringLiteral("dokbroj1")).value().toString(), true);
        });
        c.lines->setWriteRule([this, tab, q = c.lines] {
            return documentWriteRule(tab, q->paramByName(QStringLiteral("dokbroj1")).value().toString());
        });
    }
    QList_vl.setObjectName(QStringLiteral("QList_vl"));
    Qvlez1.setObjectName(QStringLiteral("Qvlez1"));
    Qvlez2.setObjectName(QStringLiteral("Qvlez2"));
    QList_iz.setObjectName(QStringLiteral("QList_iz"));
    Qizlez1.setObjectName(QStringLiteral("Qizlez1"));
    Qizlez2.setObjectName(QStringLiteral("Qizlez2"));
}

// Registers what happens when the session changes: the followed queries get new parameters, and
// lists that are still closed are opened.
void Dm1Goods::followSession()
{
    data::SessionHub& hub = m_shell.activation;
    for (Query* q : {&Qmag, &QMag_vl, &Qmag_iz})
        hub.followDataset(q, [this](Query& q, const Session& s) {
            // An empty group means that the operator sees all warehouses of the client. A group
            // such as A gives ifmag 0 and grm2 A, which leaves the warehouses marked A.
            const QString group = operatorGroup(s);
            q.setParam(QStringLiteral("knig"), s.knig);
            q.setParam(QStringLiteral("client"), s.client);
            q.setParam(QStringLiteral("ifmag"), group.isEmpty() ? 1 : 0);
            q.setParam(QStringLiteral("grm2"), group);
            // Working in 2023 while the clock says 2024 gives 0, so warehouses that have since
            // been made inactive stay visible for that year.
            setIfPresent(q, "tekgod", s.godina == m_shell.clock().date().year() ? 1 : 0);
        });
    // Each of these queries knows some of the three parameters only, hence the test for presence
    // before setting.
    for (Query* q : {&Qmag5, &Qmag6, &Qmag_dok5, &QNdok})
        hub.followDataset(q, [](Query& q, const Session& s) {
            setIfPresent(q, "knig", s.knig);
            setIfPresent(q, "client", s.client);
            setIfPresent(q, "kcg", s.kcg());
        });
    // The master lists stand before their details, Qdok_vl after QMag_vl and Qdok_iz after
    // Qmag_iz, and QNdok first, since the details look their counts up in it. A list already open
    // is left alone here.
    hub.onActivation([this](const Session&, bool) {
        for (Query* q : {&QNdok, &QMag_vl, &Qdok_vl, &Qmag_iz, &Qdok_iz, &Qdok_fin})
            if (!q->isActive())
                q->open();
    });
}

// Read from the users table at each call, by book and user. Without a user, or without a matching
// row, the result is an empty text, which followSession takes as no restriction.
QString Dm1Goods::operatorGroup(const Session& s)
{
    if (s.userId.isEmpty())
        return {};
    return m_conn.scalar(data::Sql("select grm2 from users where (knig=?) and (user_id=?)", {s.knig, s.userId})).toString();
}

const Session& Dm1Goods::writer() const
{
    return m_shell.activation.current();
}

// Lines of a document get the exception flag when a bulk run is on or the tab's own switch is set:
// doz1 for incoming, doz2 for the others. flagprengg and doz2 are reached through pointers, and a
// pointer not set counts as off.
data::WriteRule Dm1Goods::documentWriteRule(GuardedTab tab, const QString& dokbroj1) const
{
    const bool bulk = flagprengg && *flagprengg;
    const bool own = tab == GuardedTab::Incoming ? doz1 : (doz2 && *doz2);
    return documentRule(writer(), tab, dokbroj1, bulk || own);
}

data::WriteRule Dm1Goods::warehouseRule() const
{
    return data::WriteRule(writer(), data::Right("f02"), data::WriteScope::Any);
}

// Adding and deleting need more than the right f02: the warehouse form must also be the current
// owner in kadesum. The refusal is silent, so code that appends has to ask lastOperationAborted
// afterwards.
void Dm1Goods::guardOwner(Dataset& ds)
{
    if (!data::mayWrite(writer(), data::Right("f02"), data::WriteScope::Any) || m_clients.kadesum != WarehouseFormOwner)
        ds.abortSilently();
}

// Saving a changed row asks for the right alone, whichever form is the owner. That lets changes
// made by code, such as flags, be posted from elsewhere.
void Dm1Goods::guardWrite(Dataset& ds)
{
    if (!data::mayWrite(writer(), data::Right("f02"), data::WriteScope::Any))
        ds.abortSilently();
}

// Writes the datasets in the order given. Callers name the lines before their header, and closed
// datasets are skipped.
void Dm1Goods::applyPending(std::initializer_list<Query*> datasets)
{
    for (Query* q : datasets) {
        if (!q->isActive())
            continue;
        // The row under edit is posted first, otherwise its values would not be among the cached
        // updates written next.
        if (editing(*q))
            q->post();
        // A dataset whose owner writes its rows its own way (the lines, under
        // their header's lock) is written that way.
        if (q->applyBeforeMasterMove)
            q->applyBeforeMasterMove(*q);
        else if (q->updatesPending())
            q->applyUpdates();
    }
}

// Puts the pick of a list into one field of the session record. An empty list writes zzz in place
// of a code, so the document list does not go on showing the documents of an earlier pick.
void Dm1Goods::writeSelection(const char* field, const Dataset& list, const char* column)
{
    Query& comp = m_shell.Qcomp;
    if (!comp.isActive() || comp.isEmpty())
        return;
    const QString value = list.isEmpty() ? QStringLiteral("zzz") : F(list, column)->asString();
    // An unchanged value is not posted again, which spares the datasets bound to this record a
    // needless pass. A null field reads as an empty text, so it is told apart and still gets
    // written.
    if (F(comp, field)->asString() == value && !F(comp, field)->isNull())
        return;
    if (!startEdit(comp))
        return;
    F(comp, field)->setAsString(value);
    comp.post();
}

// ---------------------------------------------------------------- rules

void Dm1Goods::QmagNewRecord(Dataset& ds)
{
    const Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "cmag")->setAsString(cmag(s.knig, s.client, F(ds, "mag")->asString()));
    // What the table gives a new row, so that the row shows it before it is read again.
    F(ds, "red")->setAsInteger(99);
    F(ds, "f_brzo")->setAsInteger(1);
    F(ds, "activ")->setAsInteger(1);
}

// Derives cmag, the kind letter and the price basis from the warehouse code. A code not yet in its
// normal form is replaced and the method returns; setting the field raises this handler again, and
// that second call does the rest. This ends only because mb_en2 leaves its own result unchanged.
void Dm1Goods::QmagmagChange(Field& f)
{
    const QString key = core::mb_en2(f.asString());
    if (f.asString() != key) {
        f.setAsString(key);
        return;
    }
    Dataset& ds = *f.dataset();
    F(ds, "cmag")->setAsString(cmag(F(ds, "knig")->asInteger(), F(ds, "client")->asInteger(), key));
    const QString letter = warehouseKind(key);
    F(ds, "vid")->setAsString(letter);
    const PriceBasis basis = priceBasisFor(letter);
    F(ds, "soddv")->setAsInteger(basis.soddv);
    F(ds, "cgrupa")->setAsInteger(basis.cgrupa);
}

// The warehouse is taken from the current row of Qmag, the master; magdok and the flags follow
// later, when dok is set.
void Dm1Goods::Qmag_dokNewRecord(Dataset& ds)
{
    const Session s = m_shell.scope();
    F(ds, "knig")->setAsInteger(s.knig);
    F(ds, "client")->setAsInteger(s.client);
    F(ds, "mag")->setAsString(text(Qmag, "mag"));
}

// Needs mag in the row already, as both the combined key and the recommended flags are built from
// warehouse and kind.
void Dm1Goods::Qmag_dokdokChange(Field& f)
{
    Dataset& ds = *f.dataset();
    const QString mag = F(ds, "mag")->asString();
    F(ds, "magdok")->setAsString(magdok(mag, f.asString()));
    const QString flags = vratipravilo(mag, f.asString());
    // Position i of the text fills field f(i+1), so 100000001 sets f1 and f9 to 1 and the others
    // to 0. The text must have at least nine characters.
    for (int i = 0; i < 9; ++i)
        F(ds, QStringLiteral("f%1").arg(i + 1).toLatin1().constData())->setAsInteger(flags[i] == u'1' ? 1 : 0);
}

// ---------------------------------------------------------------- services

void Dm1Goods::postavigrupa(int vid)
{
    m_class = vid;
    Qmag_dok.close();
    Qmag_dok.setParam(QStringLiteral("klasa"), vid);
    Qmag_dok.open();
    Qdok.close();
    Qdok.setParam(QStringLiteral("vid"), vid);
    Qdok.open();
}

// Adds a kind to the current warehouse and tells whether a row was added. False covers no
// warehouse, an empty code, a kind already there and a refusal by the guards.
bool Dm1Goods::addKind(const QString& dok)
{
    if (!Qmag.isActive() || Qmag.isEmpty() || dok.isEmpty())
        return false;
    const QString mag = text(Qmag, "mag");
    // Asked of the database and not of Qmag_dok, which holds the rows of one class only and would
    // miss a kind of another class.
    const int there = m_conn
                          .scalar(data::Sql("select count(*) from mag_dok where (knig=?) and (client=?) and (mag=?) and (dok=?)",
                                            {F(Qmag, "knig")->asInteger(), F(Qmag, "client")->asInteger(), mag, dok}))
                          .toInt();
    if (there > 0)
        return false;
    if (!Qmag_dok.isActive())
        Qmag_dok.open();
    Qmag_dok.append();
    if (Qmag_dok.lastOperationAborted())
        return false;
    // Setting dok raises Qmag_dokdokChange, which fills magdok and f1 to f9 before the row is
    // posted.
    F(Qmag_dok, "dok")->setAsString(dok);
    Qmag_dok.post();
    // A refused post leaves the row in edit; cancelling drops it, so it cannot be stored by a
    // later move.
    if (Qmag_dok.lastOperationAborted()) {
        Qmag_dok.cancel();
        return false;
    }
    // The new row lacks the columns joined from dok, and its place depends on their order. Opening
    // again brings both, but the cursor no longer stands on the new row.
    Qmag_dok.close();
    Qmag_dok.open();
    return true;
}

// Can be run again without harm to what is there: a warehouse whose code is found is skipped. A
// refusal ends the run, as the next one would meet the same guard.
void Dm1Goods::addStarterWarehouses()
{
    if (!Qmag.isActive())
        Qmag.open();
    const struct {
        const char* mag;
        const char* opis;
    } starters[] = {{"M1", "Магацин за трговска стока"}, {"P1", "Продавница P1"}};
    for (const auto& w : starters) {
        if (Qmag.locate(QStringLiteral("mag"), QString::fromUtf8(w.mag)))
            continue;
        Qmag.append();
        if (Qmag.lastOperationAborted())
            return;
        // The code goes in first: its change handler sets cmag, the kind letter and the price
        // basis of the new row.
        F(Qmag, "mag")->setAsString(QString::fromUtf8(w.mag));
        F(Qmag, "mag_opis")->setAsString(QString::fromUtf8(w.opis));
        Qmag.post();
        if (Qmag.lastOperationAborted()) {
            Qmag.cancel();
            return;
        }
    }
}

// Walks the warehouses with the cursor itself, because addKind works on Qmag's current row. Kinds
// already present are skipped there, and the cursor ends behind the last row.
void Dm1Goods::activateRecommended()
{
    if (!Qmag.isActive())
        return;
    for (Qmag.first(); !Qmag.eof(); Qmag.next())
        for (const QString& dok : recommendedKinds(text(Qmag, "mag")))
            addKind(dok);
}

// Gives the current warehouse all kinds that Qdok lists at the moment. The codes are gathered by
// row number first, which leaves Qdok's cursor where it was.
void Dm1Goods::activateWholeClass()
{
    if (!Qdok.isActive())
        return;
    QStringList kinds;
    for (int r = 0; r < Qdok.rowCount(); ++r)
        kinds << Qdok.valueAt(r, F(Qdok, "dok")->index()).toString();
    for (const QString& dok : kinds)
        addKind(dok);
}

// Overwrites all nine flags of the current kind with the recommended ones, including those set by
// hand.
void Dm1Goods::applyRecommendedFlags()
{
    if (!Qmag_dok.isActive() || Qmag_dok.isEmpty())
        return;
    const QString flags = vratipravilo(text(Qmag_dok, "mag"), text(Qmag_dok, "dok"));
    if (!startEdit(Qmag_dok))
        return;
    for (int i = 0; i < 9; ++i)
        F(Qmag_dok, QStringLiteral("f%1").arg(i + 1).toLatin1().constData())->setAsInteger(flags[i] == u'1' ? 1 : 0);
    Qmag_dok.post();
    if (Qmag_dok.lastOperationAborted())
        Qmag_dok.cancel();
}

// Adds the kind chosen in the class list. One that works with a second warehouse, dol2 equal to 1,
// also gets f7 switched on, over whatever the recommended flags say.
void Dm1Goods::addKindFromClassList()
{
    if (!Qdok.isActive() || Qdok.isEmpty())
        return;
    const QString dok = text(Qdok, "dok");
    const bool secondWarehouse = F(Qdok, "dol2")->asInteger() == 1;
    if (!addKind(dok) || !secondWarehouse)
        return;
    // addKind has reopened the list, so the new row has to be found again. It is not found when
    // the kind's class is not the one shown.
    if (Qmag_dok.locate(QStringLiteral("dok"), dok) && startEdit(Qmag_dok)) {
        F(Qmag_dok, "f7")->setAsInteger(1);
        Qmag_dok.post();
    }
}

// Goes through classes 1 and 2 and, in each, through all warehouses. Moving Qmag refills Qmag_dok
// as its detail, so the inner loop sees the kinds of one warehouse.
void Dm1Goods::removeDuplicateKinds()
{
    if (!Qmag.isActive())
        return;
    const int keep = m_class;
    for (int vid : {1, 2}) {
        Qmag_dok.close();
        Qmag_dok.setParam(QStringLiteral("klasa"), vid);
        Qmag_dok.open();
        for (Qmag.first(); !Qmag.eof(); Qmag.next()) {
            // The rows to go first, then each deleted by its key: deleting
            // moves the cursor.
            const int idColumn = F(Qmag_dok, "idmag_dok")->index();
            const int dokColumn = F(Qmag_dok, "dok")->index();
            QVariantList doubles;
            QString previous;
            // A row whose dok equals that of the row before it is a double, so the result rests on
            // the query's order by red and idmag_dok. Rows 10, 14 and 20 with kinds A, A and B
            // lose row 14; the lowest key is kept.
            for (int r = 0; r < Qmag_dok.rowCount(); ++r) {
                const QString dok = Qmag_dok.valueAt(r, dokColumn).toString();
                if (dok == previous)
                    doubles << Qmag_dok.valueAt(r, idColumn);
                previous = dok;
            }
            for (const QVariant& id : doubles)
                if (Qmag_dok.locate(QStringLiteral("idmag_dok"), id))
                    Qmag_dok.remove();
        }
    }
    // The warehouse cursor goes back to the first row and the lists to the class shown before,
    // which the loop left unchanged in m_class.
    Qmag.first();
    postavigrupa(keep);
}

// Anything but 1 becomes 1, so an empty field turns active on the first flip.
void Dm1Goods::flipActive()
{
    if (!Qmag.isActive() || Qmag.isEmpty())
        return;
    if (!startEdit(Qmag))
        return;
    F(Qmag, "activ")->setAsInteger(F(Qmag, "activ")->asInteger() == 1 ? 0 : 1);
    Qmag.post();
    if (Qmag.lastOperationAborted())
        Qmag.cancel();
}

// Lists that are closed stay closed. The order of the two steps matters: whether the detail is
// open must be noted before closing the master closes it.
void Dm1Goods::refreshLists()
{
    // Reopened, not refreshed: an open list with a first row puts its pick
    // into the session record.
    // A detail closes with its master; it opens again when it was open.
    for (auto [master, detail] : {std::pair{&QMag_vl, &Qdok_vl}, std::pair{&Qmag_iz, &Qdok_iz},
                                  std::pair{&Qmag5, &Qmag_dok5}}) {
        if (!master->isActive())
            continue;
        const bool detailOpen = detail->isActive();
        master->close();
        master->open();
        if (detailOpen && !detail->isActive())
            detail->open();
    }
}

// Hands out the lists with a call for changing the class, so that the receiver goes through
// postavigrupa and m_class stays in step with what is shown.
ledger::WarehouseLists Dm1Goods::warehouseLists()
{
    return {Qmag, Qmag_dok, [this](int vid) { postavigrupa(vid); }};
}

// ---------------------------------------------------------------- stock

void Dm1Goods::dodaj_nesred(const QString& mag, const QString& itemno, int dali)
{
    stock.dodaj_nesred(m_shell.scope(), mag, itemno, dali);
}

// Saves both chains, incoming and outgoing, whichever of them is in use. In each the lines go
// before the header.
void Dm1Goods::saveOpenDocuments()
{
    applyPending({&Qvlez2, &Qvlez1, &Qizlez2, &Qizlez1});
}

// Settles the stock of the item and warehouse pairs that dodaj_nesred has queued. With an empty
// queue no transaction is opened here and pending lines are not saved.
void Dm1Goods::sredi_nesred()
{
    const QDate today = m_shell.clock().date();
    if (stock.Mnesred.recordCount() == 0) {
        stock.sredi_nesred(writer(), today, stockStatus);
        return;
    }
    // The pending lines and the stock they move are stored together, the
    // guard's reads taken by the first write: refused or failed, neither
    // is, the lines stay pending and their pairs queued. Inside a caller's
    // unit (leaving a document's lines) this is part of it.
    try {
        data::runTransaction(
            m_conn,
            [&](data::Connection&) {
                // The lines are stored first, inside the same transaction, so the stock is worked
                // out from rows that include them.
                saveOpenDocuments();
                stock.sredi_nesred(writer(), today, stockStatus);
            },
            {.raceKeys = {QStringLiteral("zaliha_key"), QStringLiteral("zaliha_cs_key")}});
    } catch (...) {
        // What the guard read inside the failed transaction may no longer hold once it is rolled
        // back, so the next check has to read it anew.
        forgetGuardReads();
        throw;
    }
}

// Returns the purchase price and leaves a second one in moznanabavna for the caller to read. That
// field is cleared at the start, so a call without item or warehouse does not leave the value of
// an earlier one.
Currency Dm1Goods::nab_cena(int cgrupa, const QString& mag, const QString& itemno, const QString& dokbroj1,
                            const QDate& data, qint64 iddok1, qint64 iddok2)
{
    moznanabavna = Currency();
    if (itemno.trimmed().isEmpty() || mag.trimmed().isEmpty())
        return Currency();
    // The item becomes current; an unknown one is reported by the item
    // lookup when a fixed price was asked for.
    postaviPart(itemno);
    // If the item did not become current and a price group from 0 to 5 was asked for, the lookup
    // with its message runs. Other groups go on without it.
    if (cgrupa >= 0 && cgrupa <= 5 && text(Qparts, "itemno") != itemno)
        postaviItemno(itemno, 1);
    PricePoint p{cgrupa, mag, itemno, dokbroj1, data, iddok1, iddok2, {}};
    // The kind comes from the outgoing document open at the time, not from dokbroj1, and stays
    // empty when there is none.
    if (Qizlez1.isActive() && !Qizlez1.isEmpty())
        p.issueKind = Qizlez1.fieldByName(QStringLiteral("dok"))->asString();
    const PurchasePrice price = goods::nab_cena(m_conn, m_shell.scope(), p);
    moznanabavna = price.moznanabavna;
    return price.cena;
}

void Dm1Goods::postavi_lot1(const QString& mag, const QString& itemno, const QDate& data)
{
    lots.postavi_lot1(m_conn, m_shell.scope(), mag, itemno, data, m_shell.clock().date());
}

// True means refused: the document may not be changed. The same holds for the two methods below.
bool Dm1Goods::DaliMatVlez()
{
    return documentGuard(GuardedTab::Incoming, Qvlez1, QList_vl, vlezSwitches);
}

bool Dm1Goods::DaliMatIzlez()
{
    return documentGuard(GuardedTab::Outgoing, Qizlez1, QList_iz, izlezSwitches);
}

bool Dm1Goods::DaliMatProf()
{
    // Without the chain there is no document to change.
    if (!profHeader || !profList)
        return true;
    return documentGuard(GuardedTab::Offers, *profHeader, *profList, profSwitches);
}

// All three tabs forget together, since a failed transaction may have touched what any of them
// relied on.
void Dm1Goods::forgetGuardReads()
{
    m_incomingGuardReads.forget();
    m_outgoingGuardReads.forget();
    m_offersGuardReads.forget();
}

// Collects what the verdict depends on, namely rights, the state of the year, the tab's switches
// and the document itself, and leaves the decision to editGuard. Besides the answer it may send a
// text to the status line.
bool Dm1Goods::documentGuard(GuardedTab tab, Query& header, Query& list, const TabSwitches& switches)
{
    data::Session s = m_shell.scope();
    // Each tab keeps its reads apart, as they belong to the document open on that tab.
    KeptGuardReads& kept = tab == GuardedTab::Incoming   ? m_incomingGuardReads
                           : tab == GuardedTab::Outgoing ? m_outgoingGuardReads
                                                         : m_offersGuardReads;
    const GuardReads r = kept.read(m_conn, s, text(header, "dokbroj1"));
    // s is a copy of the session, so the rights just read count for this check and do not change
    // the session itself.
    s.rights = r.rights;
    // The client-year's lock as the server holds it: another workstation
    // may have locked the year since this one loaded its lists.
    s.yearLocked = s.yearLocked || r.yearLocked;
    GuardContext c;
    c.yearActive = r.yearActive;
    c.mozePromeni = mayChange(switches);
    c.flagprengg = flagprengg && *flagprengg;
    c.ownDocumentsOnly = r.ownDocumentsOnly;
    GuardedDocument d = guardedDocument(header, list);
    // fl4 and fl5 are read for offers alone, and only with a row present; the other tabs leave
    // them at their defaults.
    if (tab == GuardedTab::Offers && hasRows(header)) {
        d.fl4 = F(header, "fl4")->asInteger();
        d.fl5 = F(header, "fl5")->asInteger();
    }
    const GuardVerdict v = editGuard(tab, s, c, d);
    // The text is passed on whether or not the change was refused, provided that someone has set
    // guardStatus.
    if (!v.status.isEmpty() && guardStatus)
        guardStatus(v.status);
    return v.refused;
}

} // namespace kovra::goods
