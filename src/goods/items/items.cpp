/*
 * Derives item codes, search texts and scale readings from typed text, and writes item rows to
 * table parts. The free functions need only their arguments, while ItemRegister adds the session's
 * keys. Writes started from the item form ask a refusal check first and throw ItemRefused before
 * any transaction opens, then pass a write guard inside it. create and takeOver share one insert
 * statement, so a new row gets the same keys and defaults either way. takeOver works in the
 * caller's transaction; the other writes open their own.
 */
#include "goods/items/items.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"

#include <QDateTime>

namespace kovra::goods {

using core::Currency;
using data::Sql;

QString itemCodeKey(const QString& typed)
{
    return core::mb_en2(typed).trimmed().left(20);
}

std::optional<ScaleBarcode> scaleBarcode(const QString& typed)
{
    // "2200127015304" splits into "22", "00127" and "01530": the item is "127" and the weight 1530
    // grams, so 1.53. Characters after the twelfth are not read.
    if (!typed.startsWith(QLatin1String("22")) || typed.size() <= 10)
        return std::nullopt;
    bool number = false;
    const int code = typed.mid(2, 5).toInt(&number);
    ScaleBarcode b{QString::number(number ? code : 0), {}};
    const int grams = typed.mid(7, 5).toInt(&number);
    // Multiplied before dividing, since 1530 / 1000 in integers would lose the .53; the 64-bit
    // operand keeps the product from overflowing an int.
    b.kol = core::Currency::fromRaw(qint64(number ? grams : 0) * core::Currency::Scale / 1000);
    return b;
}

int numitemOf(const QString& code)
{
    // The leading zero gives toInt a valid number when the code starts with no digit. Eight digits
    // at most follow it, so the result fits an int.
    QString digits = QStringLiteral("0");
    for (QChar c : code.left(8)) {
        if (c < u'0' || c > u'9')
            break;
        digits.append(c);
    }
    return digits.toInt();
}

QString zbirnoOf(const QString& opis_item, const QString& itemno, const QString& descr_item, const QString& vozilo)
{
    // Empty parts keep their separators. The cut at 250 takes from the end, so what the item fits
    // is lost before its name or code.
    return (core::mb_en2(opis_item + u'#' + itemno) + u'#' + core::mb_en2(descr_item) + u'#' + core::mb_en2(vozilo))
        .left(250);
}

data::WriteRule itemRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f02"), data::WriteScope::Any);
}

ItemRegister::ItemRegister(data::Connection& conn, const data::Session& session) : m_conn(conn), m_session(session) {}

std::optional<ItemRefusal> ItemRegister::editRefusal(const ItemSwitches& sw) const
{
    // A default ItemRefusal is Silent and has no text, but the optional is still filled, so
    // callers must test the optional and not the text.
    if (!m_session.liveServer || !sw.mozeKorekcija)
        return ItemRefusal{};
    const auto why = data::writeRefusal(m_session, data::Right("f02"), data::WriteScope::Any);
    if (!why)
        return std::nullopt;
    if (*why == data::Refusal::NoRight)
        return ItemRefusal{ItemRefusal::Shown::Status, kNoRightText};
    return ItemRefusal{};
}

std::optional<ItemRefusal> ItemRegister::insertRefusal(const ItemSwitches& sw, const QString& codeBox,
                                                       const QString& grp) const
{
    // The silent reasons come first; the message about the group appears only when nothing else
    // stands in the way.
    if (!m_session.liveServer || !sw.mozeNov)
        return ItemRefusal{};
    if (const auto why = data::writeRefusal(m_session, data::Right("f02"), data::WriteScope::Any))
        return *why == data::Refusal::NoRight ? ItemRefusal{ItemRefusal::Shown::Status, kNoRightText} : ItemRefusal{};
    if (codeBox.trimmed().isEmpty())
        return ItemRefusal{};
    if (grp.trimmed().isEmpty())
        return ItemRefusal{ItemRefusal::Shown::Message, kNoGroupText};
    return std::nullopt;
}

Sql ItemRegister::newItemInsert(const NewItem& item, const QString& opis_item, Currency cena1) const
{
    Sql insert("insert into parts (knig, grupap, kn_pgr, itemno, citemno, numitem, grp, cgrp, activ, vreme, ddvt,"
               " em, unt, zbirno, opis_item, cena1) values (:knig,:grupap,:kn_pgr,:itemno,:citemno,:numitem,:grp,:cgrp,1,"
               " :vreme,:ddvt,:em,:unt,:zbirno,:opis_item,:cena1)");
    // zbirno is built without description or vozilo because this insert sets neither column.
    // takeOver and ItemTools::rebuildSearchKeys rebuild it from the stored values.
    insert.bind("knig", m_session.knig)
        .bind("grupap", m_session.grupap)
        .bind("kn_pgr", m_session.kn_pgr())
        .bind("itemno", item.itemno)
        .bind("citemno", citemno(item.itemno))
        .bind("numitem", numitemOf(item.itemno))
        .bind("grp", item.grp)
        .bind("cgrp", cgrp(item.grp))
        .bind("vreme", QDateTime::currentDateTime())
        .bind("ddvt", item.neddv ? 0 : 1)
        .bind("em", item.em.isEmpty() ? QStringLiteral("бр.") : item.em)
        .bind("unt", item.unt.isEmpty() ? QStringLiteral("pcs") : item.unt)
        .bind("zbirno", zbirnoOf(opis_item, item.itemno, QString(), QString()))
        .bind("opis_item", opis_item)
        .bind("cena1", QVariant::fromValue(cena1));
    return insert;
}

bool ItemRegister::create(const ItemSwitches& sw, const QString& codeBox, const NewItem& item)
{
    if (auto r = insertRefusal(sw, codeBox, item.grp))
        throw ItemRefused(*r);
    // The code is put in stored form on a copy, so itemno, citemno, numitem and zbirno all come
    // from the same text.
    NewItem stored = item;
    stored.itemno = itemCodeKey(item.itemno);
    const Sql insert = newItemInsert(stored, QString(), Currency());
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            data::guardWrite(c, itemRule(m_session));
            c.exec(insert);
        });
    } catch (const data::DbError& e) {
        // Only a clash on parts_key means that the code is taken. Any other database error, a
        // duplicate on another key included, goes on to the caller.
        if (e.isDuplicateKey() && e.duplicateKey() == QLatin1String("parts_key"))
            return false;
        throw;
    }
    return true;
}

void ItemRegister::takeOver(data::Connection& c, const TakenOverItem& item) const
{
    data::guardWrite(c, itemRule(m_session));
    const QString key = citemno(item.itemno);
    QString descr, vozilo;
    bool known = false;
    {
        // The row stays locked until the caller's transaction ends, so the description and vozilo
        // read here still hold when zbirno is rebuilt from them below.
        auto rs = c.query(Sql("select descr_item, vozilo from parts where citemno=? for update", {key}));
        if ((known = rs.next())) {
            descr = rs.text(0);
            vozilo = rs.text(1);
        }
    }
    if (known) {
        c.exec(Sql("update parts set opis_item=?, cena1=?, grp=?, cgrp=?, ddvt=1, zbirno=? where citemno=?",
                   {item.opis_item, QVariant::fromValue(item.cena1), item.grp, cgrp(item.grp),
                    zbirnoOf(item.opis_item, item.itemno, descr, vozilo), key}));
        return;
    }
    // neddv is false, so the insert stores ddvt 1, the same tariff the update above sets.
    c.exec(newItemInsert({item.itemno, item.grp, QString(), QString(), false}, item.opis_item, item.cena1));
}

int ItemRegister::highestNumitem() const
{
    // An empty group gives 0, which makes "1" the first code nextFreeCode tries.
    return m_conn.scalar(Sql("select coalesce(max(numitem),0) from parts where (kn_pgr=?)", {m_session.kn_pgr()}))
        .toInt();
}

bool ItemRegister::exists(const QString& itemno) const
{
    return m_conn.scalar(Sql("select count(*) from parts where citemno=?", {citemno(itemno)})).toInt() > 0;
}

QString ItemRegister::nextFreeCode(const ItemSwitches& sw, NewItem item)
{
    // Read once: with 127 as the highest number, the codes tried are "128" to "228".
    const int n = highestNumitem();
    for (int i = 1; i <= 101; ++i) {
        item.itemno = QString::number(qint64(n) + i);
        if (exists(item.itemno))
            continue;
        // Without mozeNov the code is only proposed and nothing reserves it. With it, a false from
        // create means the code was taken after the exists check, so the loop goes on; a refusal
        // leaves the loop as an exception.
        if (!sw.mozeNov || create(sw, item.itemno, item))
            return item.itemno;
    }
    return {};
}

bool ItemRegister::hasMovement(const QString& citemno) const
{
    // A plain read without a lock, good for an early answer; remove asks again under a lock before
    // it deletes.
    return m_conn.scalar(Sql("select count(*) from dok2 where (knig=?) and (citemno=?)", {m_session.knig, citemno}))
               .toInt()
           > 0;
}

void ItemRegister::remove(const ItemSwitches& sw, const QString& citemno)
{
    if (auto r = editRefusal(sw))
        throw ItemRefused(*r);
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, itemRule(m_session));
        c.query(Sql("select idparts from parts where citemno=? for update", {citemno}));
        // A line written meanwhile by another workstation waits for this
        // read (it locks the gap where the item's lines would go), or is
        // seen by it.
        const bool used = c.query(Sql("select iddok2 from dok2 where (knig=?) and (citemno=?) limit 1 lock in share mode",
                                      {m_session.knig, citemno}))
                              .next();
        // Thrown before the first delete, so the item and its details are still complete.
        if (used)
            throw ItemRefused(ItemRefusal{ItemRefusal::Shown::Message, kHasMovementText});
        c.exec(Sql("delete from oem where citemno=?", {citemno}));
        c.exec(Sql("delete from barcod_cs where citemno=?", {citemno}));
        c.exec(Sql("delete from parts where citemno=?", {citemno}));
    }, {.gapLocks = true});
}

void ItemRegister::assignGroup(const ItemSwitches& sw, const QString& grp, const QString& name,
                               const QStringList& itemnos)
{
    if (auto r = editRefusal(sw))
        throw ItemRefused(*r);
    QVariantList keys;
    for (const QString& itemno : itemnos)
        keys << citemno(itemno);
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, itemRule(m_session));
        const bool known = c.query(Sql("select idgrupaproizv from grupaproizv where cgrp=? for update", {cgrp(grp)})).next();
        if (!known)
            c.exec(Sql("insert into grupaproizv (knig, grupap, grp, grupa_opis, cgrp) values (?,?,?,?,?)",
                       {m_session.knig, m_session.grupap, grp, name.left(45), cgrp(grp)}));
        // An empty list would give "in ()", which is not valid SQL. The group itself is still
        // added in that case.
        if (!keys.isEmpty())
            c.exec(Sql("update parts set grp=:grp, cgrp=:cgrp where citemno in (:keys)")
                       .bind("grp", grp)
                       .bind("cgrp", cgrp(grp))
                       .bindList("keys", keys));
    }, {.gapLocks = true});
}

void ItemRegister::raiseSearchRate(const QString& citemno)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, data::WriteRule(m_session, data::Right::none(), data::WriteScope::Any));
        // The database does the adding, so picks made at the same moment on two workstations both
        // count.
        c.exec(Sql("update parts set searchrate=searchrate+1 where citemno=?", {citemno}));
    });
}

} // namespace kovra::goods
