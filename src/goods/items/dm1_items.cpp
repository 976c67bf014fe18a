/*
 * Sets up the item datasets and runs the item search around one current item, the row open in
 * Dm1Goods::Qparts. The constructor attaches the SQL, write rules and field handlers; after that
 * openPartsKey moves the current item, and the OEM numbers, barcodes and suppliers follow it
 * through DQparts. Edits in the datasets pass through handlers that ask ItemRegister and show its
 * refusal through allowed, while creating, numbering and deleting items go to the register
 * directly. The group list depends on the current group row, so groups are refreshed or located
 * before refreshGroupList. barajPart tries six kinds of match, from the exact code down to words,
 * and its result code tells the caller where the answer lies.
 */
#include "goods/items/dm1_items.h"

#include "core/text.h"
#include "data/fields.h"
#include "data/guard.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "ledger/masters/firmi.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "ui/dialogs.h"

namespace kovra::goods {

using data::Dataset;
using data::Field;
using data::Query;
using data::Sql;

namespace {

using data::text;
using data::F;

// A field kept in its search-key form.
void keepAsKey(Dataset& ds, const char* name, bool trimmed = false)
{
    // Writing back only when the text differs ends the recursion: setAsString raises onChange
    // again, and that pass finds nothing left to change.
    F(ds, name)->onChange = [trimmed](Field& f) {
        QString key = core::mb_en2(f.asString());
        if (trimmed)
            key = key.trimmed();
        if (key != f.asString())
            f.setAsString(key);
    };
}

// The price column of a price group, from a fixed list only.
const char* priceColumn(const QString& vid)
{
    // A column name cannot be bound as a statement parameter, so it goes into the SQL text and has
    // to come from this list.
    static const char* const columns[] = {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"};
    // Anything but a single digit 0 to 5 gives null, which the word search takes as no price
    // group: it shows cena1 and does not filter on price.
    if (vid.size() != 1 || vid.at(0) < u'0' || vid.at(0) > u'5')
        return nullptr;
    // The digit is the index: "3" gives 3 and so "cena3". A column added to the list needs the
    // range check above widened with it.
    return columns[vid.at(0).unicode() - u'0'];
}

// The warehouse key of no warehouse.
const QString kNoWarehouse = QStringLiteral("##$##$##");

} // namespace

// Keeps references only, so all five objects must outlive this one. Qparts and DQparts of goods
// must already be constructed, because the set-up calls attach handlers and master sources to
// them.
Dm1Items::Dm1Items(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients,
                   ledger::Dm1Ledger& ledger, Dm1Goods& goods)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_ledger(ledger), m_goods(goods)
{
    // A query member added to the class must be added here too, or it has no connection to open
    // on.
    for (Query* q : {&Qgrupaproizv, &Qkolkupg, &Qparts_gr, &Qoem, &Qbarcod_cs, &Qsupply, &QpartLast, &Qsizes1,
                     &Qsizes2, &Qnajpart, &Qoemdrugi, &Qnajbarkod, &Qnajbarcod_cs, &Qbaraj_sb})
        q->setConnection(&conn);
    setUpItemRules();
    setUpDetails();
    setUpSearches();
}

// Built anew for each call, so a rule is checked against the session active at that moment and not
// the one at construction.
ItemRegister Dm1Items::reg() const { return ItemRegister(m_conn, m_shell.activation.current()); }

bool Dm1Items::allowed(const std::optional<ItemRefusal>& r)
{
    if (!r)
        return true;
    // A status refusal with no itemStatus set shows nothing, but the result is still false and the
    // caller still stops.
    if (r->shown == ItemRefusal::Shown::Status && itemStatus)
        itemStatus(r->text);
    else if (r->shown == ItemRefusal::Shown::Message)
        ui::dialogs().message(r->text);
    return false;
}

QString Dm1Items::current(const char* field) const { return text(m_goods.Qparts, field); }

// ---------------------------------------------------------------- the item

void Dm1Items::setUpItemRules()
{
    Query& q = m_goods.Qparts;
    q.setReadOnly(false);
    q.setUpdatingTable(QStringLiteral("parts"));
    q.setKeyFields(QStringLiteral("idparts"));
    // The rule is a lambda so that the session is read at each check; a value computed here would
    // stay that of the start.
    q.setWriteRule([this] { return itemRule(m_shell.activation.current()); });
    // New items take a code through the register (the unique key decides),
    // and deleting takes the item's OEM numbers and barcodes with it.
    q.beforeInsert = [](Dataset& ds) { ds.abortSilently(); };
    q.beforeDelete = [](Dataset& ds) { ds.abortSilently(); };
    q.beforeEdit = [this](Dataset& ds) {
        if (!allowed(reg().editRefusal(switches)))
            ds.abortSilently();
    };
    // The refusal is asked again at post because switches is public and can change between the
    // start of the edit and the post.
    q.beforePost = [this](Dataset& ds) {
        if (!allowed(reg().editRefusal(switches))) {
            ds.abortSilently();
            return;
        }
        const data::Session s = m_shell.scope();
        const QString itemno = F(ds, "itemno")->asString();
        // The derived columns are rebuilt from the final field values just before the row is
        // written, so a value set without its onChange handler still gets matching keys and search
        // text.
        F(ds, "citemno")->setAsString(s.citemno(itemno));
        F(ds, "numitem")->setAsInteger(numitemOf(itemno));
        F(ds, "cgrp")->setAsString(s.kn_pgr() + u'#' + F(ds, "grp")->asString());
        F(ds, "zbirno")->setAsString(zbirnoOf(F(ds, "opis_item")->asString(), itemno,
                                              F(ds, "descr_item")->asString(), F(ds, "vozilo")->asString()));
    };
    // Joins the four text fields into zbirno, the column the word search of barajPart looks in. A
    // field added to the search text must be added here and in beforePost alike.
    auto rebuildSearch = [](Field& f) {
        Dataset& ds = *f.dataset();
        const QString z = zbirnoOf(F(ds, "opis_item")->asString(), F(ds, "itemno")->asString(),
                                   F(ds, "descr_item")->asString(), F(ds, "vozilo")->asString());
        if (F(ds, "zbirno")->asString() != z)
            F(ds, "zbirno")->setAsString(z);
    };
    // Qparts belongs to Dm1Goods and may already have an afterOpen handler; it is kept and run
    // first, since plain assignment would drop it.
    auto earlier = q.afterOpen;
    q.afterOpen = [this, earlier, rebuildSearch](Dataset& ds) {
        if (earlier)
            earlier(ds);
        F(ds, "itemno")->onChange = [this, rebuildSearch](Field& f) {
            const QString key = core::mb_en2(f.asString());
            // Each correction returns at once and relies on setAsString raising onChange again.
            // Only the last pass, with the text in key form and trimmed, sets the derived columns.
            if (key != f.asString()) {
                f.setAsString(key);
                return;
            }
            // A key of "12 " is stored as "12"; otherwise the blank would become part of citemno
            // and the code would not be found without it.
            if (key.trimmed() != key) {
                f.setAsString(key.trimmed());
                return;
            }
            Dataset& d = *f.dataset();
            F(d, "citemno")->setAsString(m_shell.scope().citemno(key));
            F(d, "numitem")->setAsInteger(numitemOf(key));
            rebuildSearch(f);
        };
        for (const char* name : {"brend", "vid"})
            keepAsKey(ds, name);
        for (const char* name : {"opis_item", "descr_item", "vozilo"})
            F(ds, name)->onChange = rebuildSearch;
        // The items join their group on cgrp, so this key must equal the one the group's own grp
        // handler builds as knig#grupap#grp. The two agree as long as kn_pgr() reads knig#grupap.
        F(ds, "grp")->onChange = [this](Field& f) {
            F(*f.dataset(), "cgrp")->setAsString(m_shell.scope().kn_pgr() + u'#' + f.asString());
        };
        F(ds, "proizv")->onChange = [this](Field& f) {
            const QString cproizv = m_shell.scope().kn_fgr() + u'#' + f.asString();
            F(*f.dataset(), "cproizv")->setAsString(cproizv);
            // The partner dataset then stands on the producer.
            m_ledger.openQfirmi(cproizv);
            // The name is read from the row openQfirmi has just opened, so the order of these two
            // calls matters.
            F(*f.dataset(), "proizv_ime")->setAsString(text(m_ledger.Qfirmi, "fir_ime"));
        };
    };
}

void Dm1Items::openPartsKey(const QString& citemno)
{
    // The one place here that moves the current item. An empty key is used on purpose to leave no
    // item current.
    Query& q = m_goods.Qparts;
    q.close();
    q.setParam(QStringLiteral("citemno"), citemno);
    q.open();
}

void Dm1Items::openItem(const QString& itemno) { openPartsKey(m_shell.scope().citemno(itemno)); }

void Dm1Items::openFirstGroupLastItem()
{
    // The group row must be set before the list is read, and last() must follow refreshGroupList,
    // which itself moves to the current item. The list is ordered by itemno, so the last row is
    // the highest code; an empty group leaves no item current.
    refreshGroups();
    Qgrupaproizv.first();
    refreshGroupList();
    Qparts_gr.last();
    openPartsKey(Qparts_gr.isEmpty() ? QString() : text(Qparts_gr, "citemno"));
}

void Dm1Items::Qpsr_inc(const QString& citemno)
{
    // The rate is raised only when Qparts holds exactly this item, so a stale or failed opening
    // counts nothing.
    if (citemno.isEmpty() || current("citemno") != citemno || m_goods.Qparts.recordCount() != 1)
        return;
    // Counting a pick is a side effect of searching, so a session without write rights skips it
    // quietly instead of showing a refusal.
    if (data::mayWrite(m_shell.scope(), data::Right::none(), data::WriteScope::Any))
        reg().raiseSearchRate(citemno);
}

void Dm1Items::Qfsr_inc(const QString& cfirma)
{
    // The argument only confirms that Qfirmi stands on the expected partner; the rate is raised
    // for the ledger's current one.
    const Query& f = m_ledger.Qfirmi;
    if (cfirma.isEmpty() || text(f, "cfirma") != cfirma)
        return;
    ledger::PartnerRegister(m_conn, m_shell.scope()).raiseSearchRate(m_ledger.currentFirma());
}

// ---------------------------------------------------------------- groups and details

void Dm1Items::guardDetail(Query& q)
{
    // One guard serves insert, edit and delete of a detail row. The switches are read when it
    // runs, so a change in the item form takes effect at once.
    auto guard = [this](Dataset& ds) {
        if (!allowed(reg().detailRefusal(switches)))
            ds.abortSilently();
    };
    q.beforeInsert = guard;
    q.beforeEdit = guard;
    q.beforeDelete = guard;
    q.setWriteRule([this] { return itemRule(m_shell.activation.current()); });
}

void Dm1Items::setUpDetails()
{
    Qkolkupg.setObjectName(QStringLiteral("Qkolkupg"));
    // Counts only items at or above the activity threshold, the same :act that Qparts_gr uses, so
    // kolku agrees with the length of the list shown.
    Qkolkupg.setSql(QStringList{"select grp, count(itemno) as kolku from parts",
                                "where (kn_pgr=:kn_pgr) and (activ>=:act)", "group by grp"});
    Qkolkupg.setReadOnly(true);

    Qgrupaproizv.setObjectName(QStringLiteral("Qgrupaproizv"));
    Qgrupaproizv.setSql(QStringList{"select * from grupaproizv", "where (knig=:knig) and (grupap=:grupap)", "order by grp"});
    Qgrupaproizv.setUpdatingTable(QStringLiteral("grupaproizv"));
    Qgrupaproizv.setKeyFields(QStringLiteral("idgrupaproizv"));
    Qgrupaproizv.setWriteRule([this] { return itemRule(m_shell.activation.current()); });
    // kolku is looked up by grp in Qkolkupg and not stored in grupaproizv, so the counts must be
    // reopened before the groups, as refreshGroups does.
    Qgrupaproizv.addLookupField(QStringLiteral("kolku"), data::FieldType::Integer, 0, QStringLiteral("grp"), &Qkolkupg,
                                QStringLiteral("grp"), QStringLiteral("kolku"));
    Qgrupaproizv.beforeInsert = [this](Dataset& ds) {
        const data::Session& s = m_shell.activation.current();
        // Without a live server or the mozeNov switch the insert ends silently; refusals from the
        // register further down are shown.
        if (!s.liveServer || !switches.mozeNov) {
            ds.abortSilently();
            return;
        }
        // A new group needs only mozeNov, so the check runs on a copy with mozeKorekcija turned
        // on. The form's own switches stay as they are.
        ItemSwitches sw = switches;
        sw.mozeKorekcija = true;
        if (!allowed(ItemRegister(m_conn, s).editRefusal(sw)))
            ds.abortSilently();
    };
    auto change = [this](Dataset& ds) {
        if (!allowed(reg().editRefusal(switches)))
            ds.abortSilently();
    };
    Qgrupaproizv.beforeEdit = change;
    Qgrupaproizv.beforeDelete = [this, change](Dataset& ds) {
        change(ds);
        // The abort inside change does not leave this handler, so it is tested here before the
        // count is asked for.
        if (ds.lastOperationAborted())
            return;
        // A group that still has items is kept, whatever their activity. With a threshold of 1, a
        // group whose single item has activ 0 counts no items in kolku and still cannot be
        // deleted.
        const QString cgrp = F(ds, "cgrp")->asString();
        if (m_conn.scalar(Sql("select count(*) from parts where cgrp=?", {cgrp})).toInt() > 0)
            ds.abortSilently();
    };
    Qgrupaproizv.onNewRecord = [this](Dataset& ds) {
        // The keys come from the parameters the list was opened with and not from the session, so
        // a new group belongs to the list the user sees.
        F(ds, "knig")->setValue(Qgrupaproizv.paramByName(QStringLiteral("knig")).value());
        F(ds, "grupap")->setValue(Qgrupaproizv.paramByName(QStringLiteral("grupap")).value());
    };
    Qgrupaproizv.afterOpen = [](Dataset& ds) {
        F(ds, "grp")->onChange = [](Field& f) {
            const QString key = core::mb_en2(f.asString());
            if (key != f.asString()) {
                f.setAsString(key);
                return;
            }
            Dataset& d = *f.dataset();
            // With knig 1, grupap 2 and key "A" this gives "1#2#A", the value items carry in their
            // own cgrp.
            F(d, "cgrp")->setAsString(F(d, "knig")->asString() + u'#' + F(d, "grupap")->asString() + u'#' + key);
        };
    };

    Qparts_gr.setObjectName(QStringLiteral("Qparts_gr"));
    Qparts_gr.setSql(QStringList{"select itemno, opis_item, ddvt, brend, citemno from parts",
                                 "where (cgrp=:cgrp) and (activ>=:act)", "order by itemno"});
    Qparts_gr.setReadOnly(true);

    Qoem.setObjectName(QStringLiteral("Qoem"));
    Qoem.setSql(QStringList{"select * from oem where (citemno=:citemno) order by oem"});
    Qoem.setUpdatingTable(QStringLiteral("oem"));
    Qoem.setKeyFields(QStringLiteral("idoem"));
    // The :citemno parameter follows the current row of Qparts, so the OEM numbers change with the
    // item without being reopened by hand.
    Qoem.setMasterSource(&m_goods.DQparts);
    guardDetail(Qoem);
    Qoem.onNewRecord = [this](Dataset& ds) {
        F(ds, "knig")->setAsInteger(m_shell.scope().knig);
        // kn_pgr must be set on the new row before a number is typed, because the oem handler
        // builds coem from it.
        F(ds, "kn_pgr")->setAsString(current("kn_pgr"));
        F(ds, "itemno")->setAsString(current("itemno"));
        F(ds, "citemno")->setAsString(current("citemno"));
    };
    Qoem.afterOpen = [](Dataset& ds) {
        F(ds, "oem")->onChange = [](Field& f) {
            const QString key = core::mb_en2(f.asString());
            if (key != f.asString()) {
                f.setAsString(key);
                return;
            }
            Dataset& d = *f.dataset();
            // barajPart looks for kn_pgr, '#' and the typed number in coem, so a change of this
            // form must be made in both places.
            F(d, "coem")->setAsString(F(d, "kn_pgr")->asString() + u'#' + key);
        };
    };

    Qbarcod_cs.setObjectName(QStringLiteral("Qbarcod_cs"));
    Qbarcod_cs.setSql(QStringList{"select * from barcod_cs where (citemno=:citemno) order by icolor, isize, idbarcod_cs"});
    Qbarcod_cs.setUpdatingTable(QStringLiteral("barcod_cs"));
    Qbarcod_cs.setKeyFields(QStringLiteral("idbarcod_cs"));
    Qbarcod_cs.setMasterSource(&m_goods.DQparts);
    guardDetail(Qbarcod_cs);
    Qbarcod_cs.onNewRecord = [this](Dataset& ds) {
        F(ds, "citemno")->setAsString(current("citemno"));
        F(ds, "kn_pgr")->setAsString(m_shell.scope().kn_pgr());
    };
    Qbarcod_cs.afterOpen = [](Dataset& ds) {
        // Colour and size are trimmed as well as put in key form, since rows are matched on these
        // values, by addColourSizes and by the colour name lookup.
        keepAsKey(ds, "icolor", true);
        keepAsKey(ds, "isize", true);
    };

    Qsupply.setObjectName(QStringLiteral("Qsupply"));
    // The outer join keeps a supplier row whose partner is not in firmi. fir_ime comes from that
    // join and is not a column the supply table itself provides here.
    Qsupply.setSql(QStringList{"select a.*, b.fir_ime from supply a", "left outer join firmi b on (b.cfirma=a.cfirma)",
                               "where (a.citemno=:citemno)", "order by a.red, a.idsupply"});
    Qsupply.setUpdatingTable(QStringLiteral("supply"));
    Qsupply.setKeyFields(QStringLiteral("idsupply"));
    Qsupply.setMasterSource(&m_goods.DQparts);
    guardDetail(Qsupply);
    Qsupply.onNewRecord = [this](Dataset& ds) {
        const data::Session s = m_shell.scope();
        F(ds, "knig")->setAsInteger(s.knig);
        F(ds, "grupap")->setAsInteger(s.grupap);
        F(ds, "grupaf")->setAsInteger(s.grupaf);
        F(ds, "itemno")->setAsString(current("itemno"));
        F(ds, "citemno")->setAsString(current("citemno"));
    };
    Qsupply.afterOpen = [this](Dataset& ds) {
        F(ds, "firma")->onChange = [this](Field& f) {
            const QString cfirma = m_shell.scope().cfirma(f.asInteger());
            Dataset& d = *f.dataset();
            F(d, "cfirma")->setAsString(cfirma);
            // The joined name would stay that of the old partner until the query is reopened, so
            // it is fetched as soon as the number changes.
            F(d, "fir_ime")->setValue(m_conn.scalar(Sql("select fir_ime from firmi where cfirma=?", {cfirma})));
        };
    };

    QpartLast.setObjectName(QStringLiteral("QpartLast"));
    // There is no activity filter, so inactive items appear too. ima reads 'Има промет' when at
    // least one dok2 line names the item; exists avoids repeating an item for each of its lines.
    QpartLast.setSql(QStringList{
        "select a.itemno, a.opis_item, a.citemno,",
        " case when exists (select 1 from dok2 d where (d.knig=a.knig) and (d.citemno=a.citemno)) then 'Има промет'"
        " else '' end as ima",
        "from parts a where (a.kn_pgr=:kn_pgr)", "order by a.numitem desc, a.itemno desc", "limit 10"});
    QpartLast.setReadOnly(true);

    Qsizes1.setObjectName(QStringLiteral("Qsizes1"));
    Qsizes1.setSql(QStringLiteral("select * from sizes1 order by vidsize"));
    Qsizes1.setReadOnly(true);
    Qsizes2.setObjectName(QStringLiteral("Qsizes2"));
    Qsizes2.setSql(QStringLiteral("select * from sizes2 where (vidsize=:vidsize) order by red"));
    Qsizes2.setReadOnly(true);
    // Qsizes2 takes :vidsize from the current row of Qsizes1, so choosing a size group changes the
    // sizes offered to addColourSizes.
    Qsizes2.setMasterSource(&DQsizes1);
}

QString Dm1Items::currentGroup() const { return text(Qgrupaproizv, "grp"); }

void Dm1Items::refreshGroups()
{
    const data::Session s = m_shell.scope();
    // Read before the close below loses the row. With no group row current, the group of the
    // current item is used instead.
    const QString grp = currentGroup().isEmpty() ? current("grp") : currentGroup();
    // Counts first, groups second: the kolku lookup of the groups reads from this dataset.
    Qkolkupg.close();
    Qkolkupg.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
    Qkolkupg.setParam(QStringLiteral("act"), m_act);
    Qkolkupg.open();
    Qgrupaproizv.close();
    Qgrupaproizv.setParam(QStringLiteral("knig"), s.knig);
    Qgrupaproizv.setParam(QStringLiteral("grupap"), s.grupap);
    Qgrupaproizv.open();
    if (!grp.isEmpty())
        Qgrupaproizv.locate(QStringLiteral("grp"), grp);
}

void Dm1Items::refreshGroupList()
{
    Qparts_gr.close();
    // Built from the current group row, so callers position Qgrupaproizv first. The key has the
    // same form as cgrp in parts.
    Qparts_gr.setParam(QStringLiteral("cgrp"), m_shell.scope().kn_pgr() + u'#' + currentGroup());
    Qparts_gr.setParam(QStringLiteral("act"), m_act);
    Qparts_gr.open();
    const QString itemno = current("itemno");
    if (!itemno.isEmpty())
        Qparts_gr.locate(QStringLiteral("itemno"), itemno);
}

// ---------------------------------------------------------------- codes

QString Dm1Items::openOrCreate(const QString& typed)
{
    // Unit values and group are taken before openItem replaces the row in Qparts; a new item
    // inherits them from the item that was current.
    const QString em = current("em");
    const QString unt = current("unt");
    const QString grp = currentGroup();
    const QString key = itemCodeKey(typed);
    // An empty code leaves the current item as it is and returns its code.
    if (key.isEmpty())
        return current("itemno");
    codeBox = key;
    openItem(key);
    // The texts are compared, and not just the row count, because the database may match a code in
    // another letter case. Without mozeNov an unknown code is only looked up.
    if (current("itemno") != key && switches.mozeNov) {
        ItemRegister r = reg();
        try {
            // A code another workstation took meanwhile is simply opened.
            r.create(switches, key, {key, grp, em, unt, m_clients.clientFlag(QStringLiteral("neddv")) == 1});
        } catch (const ItemRefused& e) {
            allowed(e.refusal());
        }
        openItem(key);
    }
    // The group row moves to the item's group before the list is refreshed; otherwise the list
    // would show the previous group without the item.
    if (!current("grp").isEmpty() && Qgrupaproizv.isActive())
        Qgrupaproizv.locate(QStringLiteral("grp"), current("grp"));
    refreshGroupList();
    // The box takes the code really open, not the typed one, so it becomes empty when the code was
    // not found or its creation was refused.
    codeBox = current("itemno");
    return codeBox;
}

QString Dm1Items::nextCode()
{
    // As in openOrCreate, these are read while the previous item is still open.
    const QString em = current("em");
    const QString unt = current("unt");
    refreshGroupList();
    ItemRegister::NewItem item{QString(), currentGroup(), em, unt, m_clients.clientFlag(QStringLiteral("neddv")) == 1};
    QString code;
    try {
        code = reg().nextFreeCode(switches, item);
    } catch (const ItemRefused& e) {
        // The refusal is shown and "" returned; the code box and the current item keep their
        // values.
        allowed(e.refusal());
        return {};
    }
    codeBox = code;
    openItem(code);
    refreshGroupList();
    return code;
}

bool Dm1Items::deleteItem()
{
    if (!switches.mozeKorekcija || current("citemno").isEmpty())
        return false;
    try {
        reg().remove(switches, current("citemno"));
    } catch (const ItemRefused& e) {
        allowed(e.refusal());
        return false;
    }
    // Counts and list are reopened before a new item is chosen, so the deleted one cannot be
    // picked again. The row the list then stands on becomes the current item.
    refreshGroups();
    refreshGroupList();
    openItem(text(Qparts_gr, "itemno"));
    codeBox = current("itemno");
    // Refreshed only when already open; the last items are not loaded just because something was
    // deleted.
    if (QpartLast.isActive())
        QpartLast.refresh();
    return true;
}

int Dm1Items::addColourSizes(const QString& icolor)
{
    if (!Qbarcod_cs.isActive() || !Qsizes2.isActive() || icolor.isEmpty())
        return 0;
    int added = 0;
    QStringList sizes;
    // The sizes are copied through valueAt, which reads by row number and needs no move of the
    // Qsizes2 cursor that the form shows.
    const int isizeField = F(Qsizes2, "isize")->index();
    for (int row = 0; row < Qsizes2.rowCount(); ++row)
        sizes << Qsizes2.valueAt(row, isizeField).toString();
    for (const QString& isize : sizes) {
        // Colour and size pairs already present are skipped, so a repeated double click adds
        // nothing. With sizes S, M and L and a row for M, two rows are added.
        if (Qbarcod_cs.locate(QStringLiteral("icolor;isize"), QVariantList{icolor, isize}))
            continue;
        Qbarcod_cs.append();
        // guardDetail may refuse the append. The loop then stops, so the refusal is not shown
        // again for each size, and the rows already posted stay and are counted.
        if (Qbarcod_cs.lastOperationAborted())
            return added;
        F(Qbarcod_cs, "icolor")->setAsString(icolor);
        F(Qbarcod_cs, "isize")->setAsString(isize);
        Qbarcod_cs.post();
        if (Qbarcod_cs.lastOperationAborted())
            return added;
        ++added;
    }
    return added;
}

// ---------------------------------------------------------------- search

void Dm1Items::setUpSearches()
{
    Qnajbarkod.setObjectName(QStringLiteral("Qnajbarkod"));
    Qnajbarkod.setSql(QStringList{"select itemno, barkod from parts ",
                                  "where (kn_pgr=:kn_pgr) and (barkod=:barkod) and (itemno>'')"});
    Qnajbarcod_cs.setObjectName(QStringLiteral("Qnajbarcod_cs"));
    // The join drops barcodes whose item does not exist or has no code, so a hit can be opened as
    // an item.
    Qnajbarcod_cs.setSql(QStringList{"select a.* from barcod_cs a", "join parts b on (b.citemno=a.citemno)",
                                     "where (a.kn_pgr=:kn_pgr) and (a.barcod=:barcod) and (b.itemno>'')"});
    Qoemdrugi.setObjectName(QStringLiteral("Qoemdrugi"));
    // distinct folds an item that carries the same number twice, which would otherwise count as
    // several items in barajPart. The outer joins keep items without group, stock or producer. The
    // plain comparison on coem can use an index, while the binary one settles the letter case.
    Qoemdrugi.setSql(QStringList{
        "select distinct b.itemno,b.opis_item,b.vozilo,b.cena1,c.kolicina,d.grupa_opis,e.fir_ime,b.searchrate from oem a",
        "join parts b on (b.citemno=a.citemno)", "left outer join grupaproizv d on (d.cgrp=b.cgrp)",
        "left outer join zaliha c on (c.kcgm=:kcgm) and (c.itemno=a.itemno)",
        "left outer join firmi e on (e.cfirma=b.cproizv)",
        // The number as typed: a lower-case number is another number.
        "where (a.coem=:coem) and (binary a.coem=:coem)",
        "order BY b.searchrate DESC,opis_item", "limit 100"});
    Qbaraj_sb.setObjectName(QStringLiteral("Qbaraj_sb"));
    // Both halves of the union share these columns, since a union matches columns by position. A
    // column added to one tail must be added to the other at the same place.
    const char* const serialColumns =
        "k.vid as viddok, h.dok, h.broj, h.cbroj, h.data, h.iddok1, s.iddok2, l.itemno, s.citemno, f.fir_ime,"
        " s.sbroj, s.garancija, s.note, coalesce(p.sbkol,0) as sbkol";
    const char* const serialFrom =
        "from sbroevi s join dok2 l on (l.iddok2=s.iddok2) join dok1 h on (h.dokbroj1=s.dokbroj1)"
        " join dok k on (k.dok=h.dok) left outer join firmi f on (f.cfirma=h.cfirma)"
        " left outer join parts p on (p.citemno=s.citemno)"
        " where (s.csbroj=:csbroj) and (h.kcg=:kcg)";
    // A transfer gives two rows. One with sbi 1 and koliz 5 from A to B shows 5 going out of A in
    // the first half, and in the second, with mag and mag2 swapped, 5 coming into B and 0 going
    // out.
    Qbaraj_sb.setSql(QStringList{
        QStringLiteral("select %1, h.mag, h.mag2, s.sbv, s.sbi, s.kolvl, s.koliz").arg(QLatin1String(serialColumns)),
        QLatin1String(serialFrom), "and (k.vid in (1,2))", "union all",
        // A transfer seen from its receiving warehouse.
        QStringLiteral("select %1, h.mag2 as mag, h.mag as mag2, s.sbi as sbv, 0 as sbi, s.koliz as kolvl, 0 as koliz")
            .arg(QLatin1String(serialColumns)),
        QLatin1String(serialFrom), "and (k.vid=2) and (h.mag2<>'')", "order by itemno, mag, data"});
    // In and out as the item counts its serial numbers: by quantity
    // (sbkol 1) or by pieces.
    Qbaraj_sb.addCalculatedField(QStringLiteral("kvlez"), data::FieldType::Currency);
    Qbaraj_sb.addCalculatedField(QStringLiteral("kizlez"), data::FieldType::Currency);
    Qbaraj_sb.onCalcFields = [](Dataset& ds) {
        // With sbkol 1, kolvl 10 and sbv 1, kvlez is 10; with any other sbkol it is 1. The
        // statement turns a missing item into sbkol 0, so it counts by pieces.
        const bool byQuantity = ds.fieldByName(QStringLiteral("sbkol"))->asInteger() == 1;
        ds.fieldByName(QStringLiteral("kvlez"))
            ->setAsCurrency(ds.fieldByName(byQuantity ? QStringLiteral("kolvl") : QStringLiteral("sbv"))->asCurrency());
        ds.fieldByName(QStringLiteral("kizlez"))
            ->setAsCurrency(ds.fieldByName(byQuantity ? QStringLiteral("koliz") : QStringLiteral("sbi"))->asCurrency());
    };
    for (Query* q : {&Qnajbarkod, &Qnajbarcod_cs, &Qoemdrugi, &Qbaraj_sb, &Qnajpart})
        q->setReadOnly(true);
    // No SQL is set here, because barajPart writes the statement for each search to suit the price
    // group and the number of words.
    Qnajpart.setObjectName(QStringLiteral("Qnajpart"));
}

bool Dm1Items::serialMovements(const QString& sbroj)
{
    const data::Session s = m_shell.scope();
    Qbaraj_sb.close();
    // sbroj must already be in key form, as it is joined to the key unchanged. The query stays
    // open, and barajPart reads the item from it.
    Qbaraj_sb.setParam(QStringLiteral("csbroj"), s.kn_cli() + u'#' + sbroj);
    Qbaraj_sb.setParam(QStringLiteral("kcg"), s.kcg());
    Qbaraj_sb.open();
    return !Qbaraj_sb.isEmpty();
}

QString Dm1Items::secondStockKey()
{
    const data::Session s = m_shell.scope();
    const QString magplus =
        m_conn.scalar(Sql("select magplus from users where (knig=?) and (user_id=?)", {s.knig, s.userId}))
            .toString()
            .trimmed();
    // Without a second warehouse the key matches no stock row, so kolmag stays null while the
    // outer join still returns the items.
    return magplus.isEmpty() ? kNoWarehouse : s.kcgm(magplus);
}

int Dm1Items::barajPart(const QString& mag, const QString& sto, int activ, const QString& vid)
{
    // Cleared before anything else, so that colour and size of an earlier scan cannot be taken for
    // this one's.
    nicolor.clear();
    nisize.clear();
    nidx = 0;
    // The key form serves the serial number and word steps; codes, barcodes and OEM numbers are
    // compared as typed. An empty key returns before any dataset is touched.
    const QString key = core::mb_en2(sto);
    if (key.isEmpty())
        return NothingFound;
    const data::Session s = m_shell.scope();
    const QString kn_pgr = s.kn_pgr();

    // 1. The exact code, as typed.
    openPartsKey(kn_pgr + u'#' + sto);
    // The comparison here is case-sensitive, so a row the database matched in another letter case
    // does not count as exact and the search goes on.
    if (m_goods.Qparts.recordCount() == 1 && current("itemno") == sto)
        return ExactCode;

    // 2. The item's own barcode.
    Qnajbarkod.close();
    Qnajbarkod.setParam(QStringLiteral("kn_pgr"), kn_pgr);
    Qnajbarkod.setParam(QStringLiteral("barkod"), sto);
    Qnajbarkod.open();
    // Comparing the text covers both an empty result and a match in another letter case.
    if (text(Qnajbarkod, "barkod") == sto) {
        openItem(text(Qnajbarkod, "itemno"));
        return ItemBarcode;
    }

    // 3. A colour/size barcode.
    Qnajbarcod_cs.close();
    Qnajbarcod_cs.setParam(QStringLiteral("kn_pgr"), kn_pgr);
    Qnajbarcod_cs.setParam(QStringLiteral("barcod"), sto);
    Qnajbarcod_cs.open();
    if (text(Qnajbarcod_cs, "barcod") == sto) {
        openPartsKey(text(Qnajbarcod_cs, "citemno"));
        // Without the colorsize flag only the item is reported, and nicolor, nisize and nidx stay
        // cleared.
        if (m_clients.clientFlag(QStringLiteral("colorsize")) != 1)
            return ColourSizeBarcode;
        nicolor = text(Qnajbarcod_cs, "icolor");
        nisize = text(Qnajbarcod_cs, "isize");
        const QString vidsize = current("vidsize");
        if (!vidsize.isEmpty()) {
            auto rs = m_conn.query(Sql("select b.red from sizes1 a join sizes2 b on (b.vidsize=a.vidsize)"
                                       " where (a.vidsize=?) and (b.isize=?) order by b.red limit 1",
                                       {vidsize, nisize}));
            // A size whose red is 3 gives nidx 3; one with red 17 has no column and leaves nidx 0,
            // though colour and size are still reported. If the size occurs twice, the lowest red
            // wins.
            if (rs.next() && rs.value(0).toInt() <= 16)
                nidx = rs.value(0).toInt();
        }
        return ColourSizeBarcodeWithSize;
    }

    // 4. A serial number.
    if (m_clients.clientFlag(QStringLiteral("ima_sb")) == 1) {
        // The movements are ordered by itemno, so a serial number found on several items opens the
        // one with the lowest code.
        if (serialMovements(key)) {
            openPartsKey(text(Qbaraj_sb, "citemno"));
            return SerialNumber;
        }
    }

    // 5. An OEM number, as typed.
    const QString prod_mp = text(m_shell.Qcomp, "prod_mp");
    Qoemdrugi.close();
    // The stock shown in this list is that of the warehouse in prod_mp, not of the mag argument,
    // which only the word search uses.
    Qoemdrugi.setParam(QStringLiteral("kcgm"), s.kcgm(prod_mp));
    Qoemdrugi.setParam(QStringLiteral("coem"), kn_pgr + u'#' + sto);
    Qoemdrugi.open();
    if (Qoemdrugi.recordCount() == 1) {
        openItem(text(Qoemdrugi, "itemno"));
        // Must follow openItem, since the counter is raised only for the item Qparts holds. The
        // code, barcode and serial steps above do not raise it.
        Qpsr_inc(current("citemno"));
        return OneItem;
    }
    if (Qoemdrugi.recordCount() > 1)
        return SeveralByOem;

    // 6. Words: every word of the key occurs in the search column. The
    // statement's lines are fixed texts; the words are parameters.
    const char* price = priceColumn(vid);
    // The chosen price is always returned under the name cena1, so readers of the list need one
    // name. For vid "3" it is a.cena3, and only items with cena3 above 0 are listed; for an empty
    // vid it is a.cena1 with no price filter. kolicina is the stock of mag, kolmag that of the
    // user's second warehouse.
    QStringList lines{
        QStringLiteral("select a.itemno,a.opis_item,a.grp,a.activ,b.grupa_opis,a.%1 as cena1,c.kolicina,c.rezerv,"
                       "a.zbirno,a.ddvt,d.kolicina as kolmag,a.popust,a.brend,a.vozilo,e.fir_ime as proizvoditel,"
                       "a.em from parts a")
            .arg(QLatin1String(price ? price : "cena1")),
        QStringLiteral("left outer join grupaproizv b on (b.cgrp=a.cgrp)"),
        QStringLiteral("left outer join zaliha c on (c.kcgm=:kcgm) and (c.itemno=a.itemno)"),
        QStringLiteral("left outer join zaliha d on (d.kcgm=:kcgm2) and (d.itemno=a.itemno)"),
        QStringLiteral("left outer join firmi e on (e.cfirma=a.cproizv)"),
        QStringLiteral("where (a.kn_pgr=:kn_pgr) and (a.activ>=:activ) and (a.itemno>'')")};
    if (price)
        lines << QStringLiteral(" and (a.%1>0)").arg(QLatin1String(price));
    // Two words give :w0 and :w1, each tested on its own, so their order in the text does not
    // matter. The same list is used for the binding below, which keeps numbers and values in step.
    const QStringList words = key.split(u' ', Qt::KeepEmptyParts);
    for (int i = 0; i < words.size(); ++i)
        lines << QStringLiteral(" and (a.zbirno like :w%1)").arg(i);
    lines << QStringLiteral("order BY a.searchrate DESC, a.grp,a.zbirno,a.itemno") << QStringLiteral("limit 200");
    Qnajpart.close();
    Qnajpart.setSql(lines);
    Qnajpart.setParam(QStringLiteral("kcgm"), s.kcgm(mag));
    Qnajpart.setParam(QStringLiteral("kcgm2"), secondStockKey());
    Qnajpart.setParam(QStringLiteral("kn_pgr"), kn_pgr);
    Qnajpart.setParam(QStringLiteral("activ"), activ);
    for (int i = 0; i < words.size(); ++i)
        Qnajpart.setParam(QStringLiteral("w%1").arg(i), data::containsPattern(words.at(i)));
    Qnajpart.open();
    if (Qnajpart.isEmpty()) {
        // Nothing found: no item stays current (the exact step may have
        // matched a code in another letter case).
        openPartsKey(QString());
        return NothingFound;
    }
    if (Qnajpart.recordCount() == 1 && !text(Qnajpart, "itemno").isEmpty()) {
        openItem(text(Qnajpart, "itemno"));
        // One row in the list is reported as OneItem only if the item really opens; otherwise the
        // result is SeveralByWords and the list stays for the caller to show.
        if (m_goods.Qparts.recordCount() == 1 && !current("itemno").isEmpty()) {
            Qpsr_inc(current("citemno"));
            return OneItem;
        }
    }
    return SeveralByWords;
}

void Dm1Items::lookUpColourNames(data::Dataset& colours)
{
    // colours is handed over by address, so it must stay alive as long as the barcodes are in use.
    Qbarcod_cs.addLookupField(QStringLiteral("opis_color"), data::FieldType::String, 20, QStringLiteral("icolor"),
                              &colours, QStringLiteral("icolor"), QStringLiteral("opis_color"));
}

} // namespace kovra::goods
