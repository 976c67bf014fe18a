/*
 * Runs bulk jobs over the item list, folds one item code into another and writes the list to
 * workbooks. A bulk job hands a step to walk, which opens the items one after another in Qparts;
 * the step reads that dataset or edits it through change. A step that returns false ends the walk,
 * and the rows before it are already posted. fold does its database work in one transaction and
 * turns to stock and the form's lists only after that. The exports take their rows from exportRows
 * and leave the open item alone.
 */
#include "goods/items/itemtools.h"

#include "data/fields.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "goods/dm1_goods.h"
#include "goods/items/dm1_items.h"
#include "goods/documents.h"
#include "goods/items/pricechain.h"
#include "office/workbook.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"

#include <QHash>

#include <iterator>
#include <map>
#include <set>

namespace kovra::goods {

using core::Currency;
using data::Dataset;
using data::Sql;
using data::F;
using data::hasRows;
using data::startEdit;
using data::text;

QString priceColumnOf(int group)
{
    // Column names come only from this fixed list, so 3 gives "cena3". Any number outside 0 to 5
    // gives an empty name, which priceUplift and priceCopy take as a reason to stop before
    // touching an item.
    static const char* const columns[] = {"cena0", "cena1", "cena2", "cena3", "cena4", "cena5"};
    return group >= 0 && group <= 5 ? QLatin1String(columns[group]) : QString();
}

ItemTools::ItemTools(data::Connection& conn, shell::Dm1Shell& shell, shell::Dm1Clients& clients, Dm1Goods& goods,
                     Dm1Items& items)
    : m_conn(conn), m_shell(shell), m_clients(clients), m_goods(goods), m_items(items)
{
    Qoemdrugi.setConnection(&conn);
    Qoemdrugi.setObjectName(QStringLiteral("Qoemdrugi"));
    Qoemdrugi.setReadOnly(true);
}

// ---------------------------------------------------------------- the walk

QStringList ItemTools::walkOrder() const
{
    const data::Session s = m_shell.scope();
    QStringList codes;
    // The join leaves out items whose cgrp has no row among the product groups of this knig and
    // grupap, so bulk jobs do not reach them.
    auto rs = m_conn.query(Sql("select p.itemno from grupaproizv g join parts p on (p.cgrp=g.cgrp)"
                               " where (g.knig=?) and (g.grupap=?) and (p.activ>=?)"
                               " order by g.grp, p.itemno",
                               {s.knig, s.grupap, m_items.listActivity()}));
    while (rs.next())
        codes << rs.text(0);
    return codes;
}

bool ItemTools::walk(const std::function<bool()>& step)
{
    // All codes are collected before the first step runs, so a step may delete or edit its item
    // without disturbing the list being walked.
    for (const QString& itemno : walkOrder()) {
        m_items.openItem(itemno);
        // The item may have gone since the list was read. The step must not run on whatever row is
        // open instead, so the code is passed over without counting as a failure.
        if (!hasRows(m_goods.Qparts) || text(m_goods.Qparts, "itemno") != itemno)
            continue;
        if (!step())
            return false;
    }
    return true;
}

bool ItemTools::change(const std::function<void(Dataset&)>& change)
{
    Dataset& q = m_goods.Qparts;
    if (!startEdit(q))
        return false;
    change(q);
    q.post();
    // A post can be aborted without an exception. Cancelling drops the edit, so the dataset is not
    // left in edit mode when the walk opens the next item.
    if (q.lastOperationAborted()) {
        q.cancel();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- folding

ItemTools::Fold ItemTools::fold(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return Fold::CloseForm;
    if (!hasRows(m_goods.Qparts))
        return Fold::BadTarget;
    const data::Session s = m_shell.scope();
    ItemRegister reg = m_items.reg();
    const QString target = itemCodeKey(typed);
    // The old code and key are read now because the row they come from is deleted below and the
    // form then moves to the target.
    const QString oldItemno = text(m_goods.Qparts, "itemno");
    const QString oldKey = text(m_goods.Qparts, "citemno");
    const QString newKey = reg.citemno(target);
    // Folding a code into itself would end by removing the item. The exists check is only an early
    // answer; the transaction repeats it under a lock.
    if (target == oldItemno || !reg.exists(target))
        return Fold::BadTarget;
    if (!m_items.allowed(reg.editRefusal(m_items.switches)))
        return Fold::Refused;
    if (status)
        status(QString());

    struct Place {
        int client, godina;
        QString mag;
    };
    // Filled from the transaction's result, so the stock work below starts only when the whole
    // fold has succeeded.
    std::vector<Place> places;
    try {
        places = data::runTransaction(m_conn, [&](data::Connection& c) {
            // An item write, whatever year its lines belong to.
            data::guardWrite(c, itemRule(reg.session()));
            // Both items held to the commit; the target must still be there.
            if (!c.query(Sql("select idparts from parts where citemno=? for update", {newKey})).next())
                throw ItemRefused(ItemRefusal{ItemRefusal::Shown::Status, kFoldTargetText});
            c.query(Sql("select idparts from parts where citemno=? for update", {oldKey}));
            // The client-years and warehouses the moving lines stock.
            std::vector<Place> moved;
            {
                // A line can touch two warehouses, its own mag and the mag2 of its document
                // header. A line without a header, or with a null mag2, gives an empty text there
                // and counts for one.
                auto rs = c.query(Sql("select distinct l.client, l.godina, l.mag, coalesce(h.mag2, '')"
                                      " from dok2 l left outer join dok1 h on (h.dokbroj1=l.dokbroj1)"
                                      " where (l.knig=?) and (l.citemno=?) and (l.itemno>'')",
                                      {s.knig, oldKey}));
                while (rs.next()) {
                    moved.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.text(2)});
                    if (!rs.text(3).isEmpty())
                        moved.push_back({rs.value(0).toInt(), rs.value(1).toInt(), rs.text(3)});
                }
            }
            QStringList barcodes;
            {
                // Read before the removal, which deletes the old item's barcod_cs rows.
                auto rs = c.query(Sql("select barcod from barcod_cs where (citemno=?) and (barcod<>'')"
                                      " order by idbarcod_cs",
                                      {oldKey}));
                while (rs.next())
                    barcodes << rs.text(0);
            }
            // The document lines must move first: remove looks in dok2 again and throws while any
            // line still has oldKey.
            Documents(c, itemRule(reg.session())).renameItem(s.knig, oldKey, target, newKey);
            // remove does not touch sostav2, so its rows are pointed at the new code here;
            // otherwise they would keep the key of a deleted item.
            c.exec(Sql("update sostav2 set itemno2=?, citemno2=? where (citemno2=?) and (itemno2>'')",
                       {target, newKey, oldKey}));
            reg.remove(m_items.switches, oldKey);
            for (const QString& barcod : barcodes) {
                // A barcode the target already has is not entered a second time.
                const bool has = c.query(Sql("select idbarcod_cs from barcod_cs where (citemno=?) and (barcod=?)",
                                             {newKey, barcod}))
                                     .next();
                if (!has)
                    c.exec(Sql("insert into barcod_cs (citemno, kn_pgr, barcod) values (?,?,?)",
                               {newKey, s.kn_pgr(), barcod}));
            }
            return moved;
        });
    } catch (const ItemRefused& e) {
        // Covers both a target that vanished before the lock and a refusal from remove. Returning
        // here leaves stock and lists untouched.
        m_items.allowed(e.refusal());
        return Fold::Refused;
    }

    // The stock of both codes, in every client-year the lines moved in.
    std::set<std::tuple<int, int, QString>> queued;
    for (const Place& p : places) {
        // Warehouses repeat when one line has A and B and another B and A: four places come in,
        // two go on.
        if (!queued.insert({p.client, p.godina, p.mag}).second)
            continue;
        // The lines may belong to another client or year than the one now open, so each place gets
        // a session copy with its own. Both codes are passed on, since the fold changes the stock
        // of each.
        data::Session at = s;
        at.client = p.client;
        at.godina = p.godina;
        m_goods.stock.dodaj_nesred(at, p.mag, oldItemno, 1);
        m_goods.stock.dodaj_nesred(at, p.mag, target, 1);
    }
    // The form still stands on the old code, which no longer exists, so it moves to the target
    // before the lists are read again.
    m_goods.postaviPart(target);
    m_items.refreshGroups();
    m_items.refreshGroupList();
    if (m_items.Qbarcod_cs.isActive())
        m_items.Qbarcod_cs.refresh();
    if (status)
        status(kDoneText);
    return Fold::Done;
}

// ---------------------------------------------------------------- bulk changes

int ItemTools::deleteUnused()
{
    ItemRegister reg = m_items.reg();
    int deleted = 0;
    // The result of walk is not needed: the count tells how many items went, also when a refusal
    // ended the walk early.
    walk([&] {
        const QString itemno = text(m_goods.Qparts, "itemno");
        m_items.codeBox = itemno;
        if (status)
            status(itemno);
        const QString citemno = text(m_goods.Qparts, "citemno");
        // Spares used items the exception that remove would throw. A line written between this
        // check and the removal is still caught there, and then ends the walk.
        if (reg.hasMovement(citemno))
            return true;
        try {
            reg.remove(m_items.switches, citemno);
        } catch (const ItemRefused& e) {
            m_items.allowed(e.refusal());
            return false;
        }
        ++deleted;
        return true;
    });
    m_items.refreshGroups();
    m_items.refreshGroupList();
    return deleted;
}

bool ItemTools::priceUplift(int from, int to, Currency percent)
{
    const QString f = priceColumnOf(from);
    const QString t = priceColumnOf(to);
    if (f.isEmpty() || t.isEmpty())
        return false;
    const Currency hundred = Currency::fromUnits(100);
    return walk([&] {
        return change([&](Dataset& q) {
            // The percentage is applied first and the result rounded to whole units: 15.50 raised
            // by 10 is 15.50 * 110 / 100 = 17.05, stored as 17. When from and to are the same
            // column the price is raised in place, so a second run raises it again.
            const Currency raised = scaled(q.fieldByName(f)->asCurrency(), hundred + percent, hundred);
            q.fieldByName(t)->setAsCurrency(Currency::fromUnits(raised.roundToUnits()));
        });
    });
}

bool ItemTools::priceCopy(int from, int to)
{
    const QString f = priceColumnOf(from);
    const QString t = priceColumnOf(to);
    if (f.isEmpty() || t.isEmpty())
        return false;
    // The amount is copied within the same row without rounding, so unlike priceUplift it keeps
    // its decimals.
    return walk([&] { return change([&](Dataset& q) { q.fieldByName(t)->setAsCurrency(q.fieldByName(f)->asCurrency()); }); });
}

bool ItemTools::normalise()
{
    return walk([&] {
        return change([](Dataset& q) {
            // Each flag is read as an integer and written back, so the field afterwards holds
            // exactly the number the program reads from it.
            for (const char* flag : {"usluga", "imasb"})
                F(q, flag)->setAsInteger(F(q, flag)->asInteger());
            for (const char* code : {"itemno", "ctarifa", "barkod"}) {
                const QString v = F(q, code)->asString();
                // Only a code that has outer spaces is assigned; the others keep their field
                // untouched.
                if (v.trimmed() != v)
                    F(q, code)->setAsString(v.trimmed());
            }
        });
    });
}

bool ItemTools::rebuildSearchKeys()
{
    return walk([&] {
        return change([](Dataset& q) {
            // Uses the same function as a new item's insert, so rebuilt rows and new ones are
            // searched by texts of the same form.
            F(q, "zbirno")->setAsString(zbirnoOf(F(q, "opis_item")->asString(), F(q, "itemno")->asString(),
                                                 F(q, "descr_item")->asString(), F(q, "vozilo")->asString()));
        });
    });
}

QString ItemTools::tariffCheck()
{
    QString missing;
    walk([&] {
        const QString ddvt = text(m_goods.Qparts, "ddvt");
        // An empty text counts as contained in any text, so it needs its own test or an item
        // without a tariff would pass.
        if (!ddvt.isEmpty() && QStringLiteral("0123").contains(ddvt))
            return true;
        // The first item that fails is enough: returning false stops the walk with that item open.
        // An empty result means that no visited item failed.
        missing = text(m_goods.Qparts, "itemno");
        return false;
    });
    return missing;
}

int ItemTools::domesticRule()
{
    int marked = 0;
    walk([&] {
        const QString barkod = text(m_goods.Qparts, "barkod");
        const QString itemno = text(m_goods.Qparts, "itemno");
        // A code counts by itself only from nine characters on: "531000123" does, "531001" does
        // not unless the barkod starts with 531.
        const bool domestic = barkod.startsWith(QStringLiteral("531"))
                              || (itemno.size() >= 9 && itemno.startsWith(QStringLiteral("531")));
        // Items that do not match keep their mk as it is; this job sets the mark and does not
        // clear it.
        if (!domestic)
            return true;
        if (!change([](Dataset& q) { F(q, "mk")->setAsInteger(1); }))
            return false;
        ++marked;
        return true;
    });
    return marked;
}

bool ItemTools::jokerItems()
{
    // create and the edits below depend on these switches. They are not put back, so both remain
    // on afterwards, also when the method returns false.
    m_items.switches.mozeNov = true;
    m_items.switches.mozeKorekcija = true;
    const QString group = QStringLiteral("000");
    m_items.refreshGroups();
    data::Query& groups = m_items.Qgrupaproizv;
    // The group must exist before the items: walkOrder and exportRows join on it, and items
    // without it would not be listed.
    if (!groups.locate(QStringLiteral("grp"), group)) {
        groups.append();
        if (groups.lastOperationAborted())
            return false;
        F(groups, "grp")->setAsString(group);
        F(groups, "grupa_opis")->setAsString(QStringLiteral("Општа група"));
        groups.post();
        if (groups.lastOperationAborted()) {
            groups.cancel();
            return false;
        }
        // Puts the groups dataset back on the new row after the post.
        groups.locate(QStringLiteral("grp"), group);
    }
    ItemRegister reg = m_items.reg();
    // The number serves as both item code and tariff, so item "2" gets ddvt 2.
    for (int i = 0; i <= 3; ++i) {
        const QString code = QString::number(i);
        m_items.codeBox = code;
        // An existing item is left as it is, so running this again adds only the codes that are
        // lacking.
        if (reg.exists(code))
            continue;
        const Currency ddvp =
            m_conn.scalar(Sql("select ddvp from ddvtarifi where ddvt=?", {i})).value<Currency>();
        try {
            reg.create(m_items.switches, code, {code, group, QStringLiteral("бр"), QString(), false});
        } catch (const ItemRefused& e) {
            m_items.allowed(e.refusal());
            return false;
        }
        // create stores ddvt 1 and an empty name, so the new row is opened and given its own
        // tariff and name through the dataset.
        m_items.openItem(code);
        QString percent = ddvp.toString(4);
        // Trailing zeros go only while a point is left: "18.0000" becomes "18" and "5.5000"
        // becomes "5.5". Without that test "10.0000" would lose the zero of the 10 as well.
        while (percent.contains(u'.') && (percent.endsWith(u'0') || percent.endsWith(u'.')))
            percent.chop(1);
        const bool posted = change([&](Dataset& q) {
            F(q, "ddvt")->setAsInteger(i);
            F(q, "opis_item")->setAsString(QStringLiteral("Артикал ") + percent + u'%');
        });
        if (!posted)
            return false;
    }
    m_items.refreshGroups();
    m_items.refreshGroupList();
    return true;
}

bool ItemTools::otherOemItems()
{
    const QString citemno = text(m_goods.Qparts, "citemno");
    QStringList coems;
    {
        auto rs = m_conn.query(Sql("select coem from oem where (citemno=?) and (oem<>'') order by idoem", {citemno}));
        while (rs.next())
            coems << rs.text(0);
    }
    // Without a number to look for, the query could find nothing. Returning here leaves the
    // previous list in Qoemdrugi.
    if (citemno.isEmpty() || coems.isEmpty())
        return false;
    // One parameter per OEM number; the statement's lines are fixed texts.
    QStringList lines{
        QStringLiteral("select distinct b.itemno,b.opis_item,b.vozilo,b.cena1,c.kolicina,d.grupa_opis,e.fir_ime from oem a"),
        QStringLiteral("join parts b on (b.citemno=a.citemno)"),
        QStringLiteral("left outer join grupaproizv d on (d.cgrp=b.cgrp)"),
        QStringLiteral("left outer join zaliha c on (c.kcgm=:kcgm) and (c.itemno=a.itemno)"),
        QStringLiteral("left outer join firmi e on (e.cfirma=b.cproizv)"), QStringLiteral("where (1=0)")};
    // The where clause starts with a false condition so that every number can be added with "or".
    // Two numbers give (1=0) or (a.coem=:c0) or (a.coem=:c1). The open item has these numbers too,
    // so it can appear in its own list.
    for (int i = 0; i < coems.size(); ++i)
        lines << QStringLiteral(" or (a.coem=:c%1)").arg(i);
    lines << QStringLiteral("order BY opis_item") << QStringLiteral("limit 100");
    Qoemdrugi.close();
    Qoemdrugi.setSql(lines);
    Qoemdrugi.setParam(QStringLiteral("kcgm"), m_shell.scope().kcgm(text(m_shell.Qcomp, "prod_mp")));
    // The names must follow the same count as in the statement text above, one value for each :cN.
    for (int i = 0; i < coems.size(); ++i)
        Qoemdrugi.setParam(QStringLiteral("c%1").arg(i), coems.at(i));
    Qoemdrugi.open();
    return true;
}

int ItemTools::supplierRebuild()
{
    int added = 0;
    // The supplier rows are a detail of the item: the walk closes them with
    // every item it opens.
    data::Query& supply = m_items.Qsupply;
    const int godina = m_shell.scope().godina;
    walk([&] {
        if (status)
            status(text(m_goods.Qparts, "itemno"));
        if (!supply.isActive())
            supply.open();
        m_goods.itemDocuments(0, 99999999, godina);
        data::Query& receipts = m_goods.Qnabavna;
        // Starts with the partners that already have a row, so existing suppliers keep their
        // prices and are not added twice.
        std::set<int> partners;
        for (int row = 0; row < supply.rowCount(); ++row)
            partners.insert(supply.valueAt(row, F(supply, "firma")->index()).toInt());
        // Going from the last row to the first lets a partner's last receipt decide the price.
        // With partners 7, 9, 7 in rows 1 to 3, row 3 adds 7, row 2 adds 9 and row 1 is passed
        // over.
        for (int row = receipts.recordCount(); row >= 1; --row) {
            receipts.setRecNo(row);
            const int firma = F(receipts, "firma")->asInteger();
            const QString dok = F(receipts, "dok")->asString();
            // The insert comes last in the condition, so a "popis" row does not mark its partner
            // as seen and an earlier real receipt can still add it.
            if (firma > 0 && dok != u"popis" && partners.insert(firma).second) {
                supply.append();
                if (supply.lastOperationAborted())
                    return false;
                F(supply, "firma")->setAsInteger(firma);
                // The price read is the receipt's cena2 either way; only the column it goes to
                // depends on the kind of document.
                F(supply, dok == u"uvoz" ? "cena2" : "cena1")->setAsCurrency(F(receipts, "cena2")->asCurrency());
                supply.post();
                if (supply.lastOperationAborted()) {
                    supply.cancel();
                    return false;
                }
                ++added;
            }
        }
        return true;
    });
    return added;
}

// ---------------------------------------------------------------- workbooks

struct ItemTools::ExportRow {
    // Values are found by column name. A name that was not selected gives an empty text or 0
    // instead of an error, so a misspelt one shows up only as an empty cell.
    QHash<QString, QVariant> v;
    struct Barcode {
        QString barcod, opis_color, isize;
    };
    std::vector<Barcode> barcodes;
    QString s(const char* name) const { return v.value(QLatin1String(name)).toString(); }
    double d(const char* name) const { return v.value(QLatin1String(name)).toDouble(); }
    int i(const char* name) const { return v.value(QLatin1String(name)).toInt(); }
};

std::vector<ItemTools::ExportRow> ItemTools::exportRows() const
{
    const data::Session s = m_shell.scope();
    // The order here is also the order of the select list, and the values are read back by the
    // same index. A column needed by an export has to be added here first.
    static const char* const columns[] = {"grp",   "grupa_opis", "itemno", "opis_item", "em",     "ddvt",     "cena0",
                                          "cena1", "cena2",      "cena3",  "cena4",     "cena5",  "barkod",   "vozilo",
                                          "usluga", "mk",        "ctarifa", "ISO",      "descr_item", "unt", "minkol",
                                          "tezina", "origin",    "hazard", "proizv",    "brend",  "pack_kol", "packunit",
                                          "citemno"};
    QStringList select;
    for (const char* c : columns)
        select << (QLatin1String(c) == QLatin1String("grupa_opis") ? QStringLiteral("g.grupa_opis")
                                                                   : QStringLiteral("p.") + QLatin1String(c));
    std::vector<ExportRow> rows;
    // Holds positions, not pointers, because the vector moves its rows as it grows.
    std::map<QString, size_t> byKey;
    {
        auto rs = m_conn.query(Sql(QStringLiteral("select %1 from grupaproizv g join parts p on (p.cgrp=g.cgrp)"
                                                  " where (g.knig=?) and (g.grupap=?) and (p.activ>=?)"
                                                  " order by g.grp, p.itemno")
                                       .arg(select.join(u',')),
                                   {s.knig, s.grupap, m_items.listActivity()}));
        while (rs.next()) {
            ExportRow r;
            for (int i = 0; i < int(std::size(columns)); ++i)
                r.v.insert(QLatin1String(columns[i]), rs.value(i));
            // The size before the push is the position the row is about to take.
            byKey[r.s("citemno")] = rows.size();
            rows.push_back(std::move(r));
        }
    }
    // One query brings the barcodes of the whole item group, so there is no query per item. A
    // colour that is not in colors gives an empty text, and the barcode still comes.
    auto rs = m_conn.query(Sql("select b.citemno, b.barcod, coalesce(c.opis_color, ''), b.isize from barcod_cs b"
                               " join parts p on (p.citemno=b.citemno)"
                               " left outer join colors c on (c.knig=?) and (c.client=?) and (c.icolor=b.icolor)"
                               " where (p.kn_pgr=?) order by b.citemno, b.icolor, b.isize, b.idbarcod_cs",
                               {s.knig, s.client, s.kn_pgr()}));
    while (rs.next()) {
        const auto at = byKey.find(rs.text(0));
        // Barcodes of items outside the list, such as those below the chosen activity, find no row
        // and are dropped.
        if (at != byKey.end())
            rows[at->second].barcodes.push_back({rs.text(1), rs.text(2), rs.text(3)});
    }
    return rows;
}

namespace {

void widths(office::Sheet& sheet, std::initializer_list<double> list)
{
    int col = 1;
    for (double w : list)
        sheet.setColumnWidth(col++, w);
}

void headings(office::Sheet& sheet, int row, std::initializer_list<const char*> list)
{
    int col = 1;
    // The headings are UTF-8 byte texts, so they are converted explicitly to keep the Cyrillic
    // letters.
    for (const char* h : list)
        sheet.setValue(row, col++, QString::fromUtf8(h));
}

} // namespace

QString ItemTools::exportItemList()
{
    if (status)
        status(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    widths(sh, {5, 30, 12, 50, 5, 5, 10, 10, 10, 10, 10, 10, 13, 13});
    headings(sh, 4, {"Група", "Опис на група", "Код", "Опис на артиклот", "ем", "ддв", "Цена1", "Цена2", "Цена3",
                     "Цена4", "Цена5", "Цена0", "Бар код", "Дополнитено", "Услуга", "МК"});
    int row = 5;
    for (const ExportRow& r : exportRows()) {
        sh.setValue(row, 1, r.s("grp"));
        sh.setValue(row, 2, r.s("grupa_opis"));
        sh.setValue(row, 3, r.s("itemno"));
        sh.setValue(row, 4, r.s("opis_item"));
        sh.setValue(row, 5, r.s("em"));
        sh.setValue(row, 6, r.i("ddvt"));
        // cena1 to cena5 go to columns 7 to 11 and cena0 follows in 12, in the order of the
        // headings. The temporary byte array lives until the call ends, so the pointer taken from
        // it is valid inside d.
        for (int i = 1; i <= 5; ++i)
            sh.setValue(row, 6 + i, r.d(priceColumnOf(i).toLatin1().constData()));
        sh.setValue(row, 12, r.d("cena0"));
        sh.setValue(row, 13, r.s("barkod"));
        sh.setValue(row, 14, r.s("vozilo"));
        sh.setValue(row, 15, r.i("usluga"));
        sh.setValue(row, 16, r.i("mk"));
        ++row;
    }
    const QString path = wb.saveToTemp(QStringLiteral("Kovra_Artikli.xls"));
    if (status)
        status(path);
    return path;
}

QString ItemTools::exportBarcodes()
{
    if (status)
        status(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    widths(sh, {5, 30, 12, 50, 5, 5, 10, 10, 10, 13, 13, 13, 13});
    headings(sh, 4, {"Група", "Опис на група", "Код", "Опис на артиклот", "ем", "ддв", "Цена1", "Цена2", "Цена3",
                     "Бар код", "Color", "Size", "Barcode"});
    // Fills the nine columns that the item's first row and each of its barcode rows have in
    // common.
    auto item = [&sh](int row, const ExportRow& r) {
        sh.setValue(row, 1, r.s("grp"));
        sh.setValue(row, 2, r.s("grupa_opis"));
        sh.setValue(row, 3, r.s("itemno"));
        sh.setValue(row, 4, r.s("opis_item"));
        sh.setValue(row, 5, r.s("em"));
        sh.setValue(row, 6, r.i("ddvt"));
        sh.setValue(row, 7, r.d("cena1"));
        sh.setValue(row, 8, r.d("cena2"));
        sh.setValue(row, 9, r.d("cena3"));
    };
    int row = 5;
    for (const ExportRow& r : exportRows()) {
        item(row, r);
        sh.setValue(row, 10, r.s("barkod"));
        // The first barcode shares the row that holds barkod; further ones repeat the item without
        // it. An item at row 5 with two barcodes fills rows 5 and 6, and the next item starts at
        // row 8.
        for (const ExportRow::Barcode& b : r.barcodes) {
            item(row, r);
            sh.setValue(row, 11, b.opis_color);
            sh.setValue(row, 12, b.isize);
            sh.setValue(row, 13, b.barcod);
            ++row;
        }
        ++row;
    }
    const QString path = wb.saveToTemp(QStringLiteral("Kovra_Artikli.xls"));
    if (status)
        status(path);
    return path;
}

QString ItemTools::exportForImport()
{
    if (status)
        status(QStringLiteral("Експорт во ексцел фајл"));
    office::Workbook wb;
    office::Sheet& sh = wb.sheet(1);
    widths(sh, {12, 50, 5, 5, 10, 10, 10, 10, 10, 10, 13, 5, 13});
    headings(sh, 1, {"Код", "Опис на артиклот", "ем", "ддв", "Цена0", "Цена1", "Цена2", "Цена3", "Цена4", "Цена5",
                     "Ц.тарифа", "Група", "Бар код"});
    sh.setValue(1, 15, QStringLiteral("МК"));
    // The headings are in row 1 here, not in row 4 as in the other two exports, so the items start
    // at row 2.
    int row = 2;
    for (const ExportRow& r : exportRows()) {
        sh.setValue(row, 1, r.s("itemno"));
        sh.setValue(row, 2, r.s("opis_item"));
        sh.setValue(row, 3, r.s("em"));
        sh.setValue(row, 4, r.i("ddvt"));
        // Unlike in the other lists, cena0 comes first: the prices 0 to 5 fill columns 5 to 10.
        for (int i = 0; i <= 5; ++i)
            sh.setValue(row, 5 + i, r.d(priceColumnOf(i).toLatin1().constData()));
        sh.setValue(row, 11, r.s("ctarifa"));
        sh.setValue(row, 12, r.s("grp"));
        sh.setValue(row, 13, r.s("barkod"));
        sh.setValue(row, 14, r.s("ISO"));
        sh.setValue(row, 15, r.s("mk"));
        sh.setValue(row, 16, r.s("descr_item"));
        sh.setValue(row, 17, r.s("unt"));
        sh.setValue(row, 18, r.d("minkol"));
        sh.setValue(row, 19, r.d("tezina"));
        sh.setValue(row, 20, r.s("origin"));
        sh.setValue(row, 21, r.s("hazard"));
        // Column 22 is not written; the values after it keep their own fixed positions.
        sh.setValue(row, 23, r.i("proizv"));
        sh.setValue(row, 24, r.s("brend"));
        sh.setValue(row, 25, r.s("vozilo"));
        // Written as text with four decimals straight from the currency value, without passing
        // through a double.
        sh.setValue(row, 26, r.v.value(QStringLiteral("pack_kol")).value<Currency>().toString(4));
        sh.setValue(row, 27, r.s("packunit"));
        int col = 28;
        // Empty barcodes take no column, so the filled ones stand side by side from column 28: "",
        // "A", "B" puts A in 28 and B in 29.
        for (const ExportRow::Barcode& b : r.barcodes)
            if (!b.barcod.isEmpty())
                sh.setValue(row, col++, b.barcod);
        ++row;
    }
    const QString path = wb.saveToTemp(QStringLiteral("Kovra_Artikli_za_Import.xlsx"));
    if (status)
        status(path);
    return path;
}

} // namespace kovra::goods
