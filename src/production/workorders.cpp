/*
 * Creates, changes and deletes work orders (`rn_nalog`) with their material lines (`rn_sostav`)
 * and labour lines (`rn_raka`). A change to an existing order runs in a transaction that starts
 * with the guard: it checks the write rule, locks the order's row and asks daliNal whether the
 * change is allowed. Results then flow upward, from the line's value to the order's total and on
 * to the markup when a percentage is set. The `detail` functions take a connection and open no
 * transaction of their own, so they belong inside a caller's. Refusals travel as OrderRefused,
 * sometimes with an empty message.
 */
#include "production/workorders.h"

#include "core/text.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "production/orderwrites.h"
#include "production/rules.h"

#include <QDateTime>
#include <algorithm>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

const QString NoRight = QStringLiteral("Немате овластвување за промени");
const QString OtherOperator = QStringLiteral("Документот е од друг оператор");
const QString Closed = QStringLiteral("Nalogot e spremen i isporacan");
const QString WholeDocument = QStringLiteral("Потребна е дозвола за бришење на цел документ");

// Puts a Currency into a QVariant as its own type, so that it can stand in a bound list without
// passing through a double.
QVariant amount(Currency c) { return QVariant::fromValue(c); }

// Typed codes go through here before being looked up or stored, so both use one form. The result
// can be empty, which callers test for where a code is optional.
QString code(const QString& typed) { return core::mb_en2(typed).trimmed(); }

} // namespace

namespace detail {

// Names the same two rights, f06 or r06, that daliNal checks; change them together.
data::WriteRule productionRule(const data::Session& s)
{
    return data::WriteRule(s, data::Right("f06").orAll({"r06"}), data::WriteScope::Year);
}

namespace {

// `for update` holds the row until the transaction ends, so two changes of one order run one after
// the other and the flags read here stay true meanwhile. A flag is set only when its column is 1;
// null reads as not set.
OrderState lockedOrder(Connection& c, const QString& corderno)
{
    auto rs = c.query("select user_id, spremen, pusten from rn_nalog where (corderno=?) for update", {corderno});
    if (!rs.next())
        throw OrderRefused(QStringLiteral("Нема таков работен налог: ") + corderno);
    return {rs.text(0), rs.value(1).toInt() == 1, rs.value(2).toInt() == 1};
}

// Just the value 1 switches it on; a null or another number reads as off.
bool fl5Of(Connection& c, const data::Session& s)
{
    return c.scalar("select fl5 from clients where (knig=?) and (client=?)", {s.knig, s.client}).toInt() == 1;
}

} // namespace

// The order is locked before it is judged, so daliNal decides on a state that cannot change before
// the caller writes. Call it first in the transaction.
void guardOrder(Connection& c, const data::Session& s, const ChangeSwitches& sw, const QString& corderno)
{
    data::guardWrite(c, productionRule(s));
    const OrderState order = lockedOrder(c, corderno);
    const GuardAnswer a = daliNal(s, sw, fl5Of(c, s), order);
    if (a.refuse)
        throw OrderRefused(a.message);
}

// For changing an order's state rather than its content. The two flags are cleared in the local
// copy only, so the rule for closed orders cannot refuse, and the raised switch satisfies the
// switch test. What remains in force is the live server, the rights and the operator rule.
void guardStateBox(Connection& c, const data::Session& s, const QString& corderno)
{
    data::guardWrite(c, productionRule(s));
    OrderState order = lockedOrder(c, corderno);
    order.spremen = order.pusten = false;
    ChangeSwitches raised;
    raised.otkluceno = true;
    const GuardAnswer a = daliNal(s, raised, fl5Of(c, s), order);
    if (a.refuse)
        throw OrderRefused(a.message);
}

} // namespace detail

using detail::productionRule;

OrderRefused::OrderRefused(const QString& message) : core::KovraError(message) {}

// The first matching test decides, so the order of the tests decides which message is given. The
// first two refuse with an empty message. It touches no database, so the caller supplies the
// order's state and fl5.
GuardAnswer daliNal(const data::Session& s, const ChangeSwitches& sw, bool fl5, const OrderState& order)
{
    if (!s.liveServer)
        return {true, {}};
    // One raised switch of the three is enough.
    if (!sw.otkluceno && !sw.mozePromeni && !sw.textileMozePromeni)
        return {true, {}};
    if (!s.rights.has(QStringLiteral("f06")) && !s.rights.has(QStringLiteral("r06")))
        return {true, NoRight};
    // Ownership matters only when fl5 is on: then an order of another user is refused, except to
    // an administrator.
    if (fl5 && !s.rights.isAdministrator() && order.userId != s.userId)
        return {true, OtherOperator};
    // Both flags are needed to close an order; with spremen set and pusten not, it can still be
    // changed.
    if (order.spremen && order.pusten)
        return {true, Closed};
    return {};
}

WorkOrders::WorkOrders(Connection& conn, const data::Session& session, const ChangeSwitches& switches)
    : m_conn(conn), m_session(session), m_switches(switches)
{
}

bool WorkOrders::clientFl5(Connection& c) { return detail::fl5Of(c, m_session); }

OrderState WorkOrders::lockOrder(Connection& c, const QString& corderno) { return detail::lockedOrder(c, corderno); }

void WorkOrders::guard(Connection& c, const QString& corderno)
{
    detail::guardOrder(c, m_session, m_switches, corderno);
}

// Answers without locking and without throwing, so the state may change right after. It is a hint
// for the caller; the writing methods ask again through the guard. An unknown order is refused
// with an empty message, where lockedOrder would throw.
GuardAnswer WorkOrders::mayChange(const QString& corderno)
{
    OrderState order;
    {
        // The block ends the result set before clientFl5 runs the next query on the same
        // connection.
        auto rs = m_conn.query("select user_id, spremen, pusten from rn_nalog where (corderno=?)", {corderno});
        if (!rs.next())
            return {true, {}};
        order = {rs.text(0), rs.value(1).toInt() == 1, rs.value(2).toInt() == 1};
    }
    return daliNal(m_session, m_switches, clientFl5(m_conn), order);
}

namespace detail {

// A `norderno` of 0 asks for the next free number, and another value is used as given if it is not
// taken. Returns the new corderno. All checks come before the insert, so a refusal leaves no row
// behind.
QString insertOrder(Connection& c, const data::Session& s, const NewOrder& order, qint64 norderno)
{
    const QString vid = code(order.rn_vid);
    const QString itemno = code(order.itemno);
    data::guardWrite(c, productionRule(s));
    if (!s.rights.has(QStringLiteral("f06")) && !s.rights.has(QStringLiteral("r06")))
        throw OrderRefused(NoRight);
    QString opis;
    Currency cena;
    // The item is optional: without one, the description stays empty and the price 0. With one,
    // its cena1 becomes the order's starting price.
    if (!itemno.isEmpty()) {
        auto rs = c.query("select opis_item, cena1 from parts where (citemno=?)", {s.citemno(itemno)});
        if (!rs.next())
            throw OrderRefused(QStringLiteral("Таков артикал не постои ") + itemno);
        opis = rs.text(0);
        cena = rs.amount(1);
    }
    const QString verz = code(order.verz);
    // A version is accepted only if `sostav1` holds at least one row for this item and version.
    if (!verz.isEmpty()
        && c.scalar("select count(*) from sostav1 where (citemno1=?) and (verz=?)",
                    {s.citemno(itemno), verz})
                .toInt()
            == 0)
        throw OrderRefused(QStringLiteral("Нема составница за верзија ") + verz);
    // The series is made of the client-year key and the kind, so each kind of order is numbered on
    // its own within a year.
    const QString series = QStringLiteral("rn_nalog:%1#%2").arg(s.kcg(), vid);
    qint64 n = norderno;
    if (n == 0) {
        n = data::claimNumber(
            c, series,
            Sql("select max(norderno) from rn_nalog where (knig=?) and (client=?) and (godina=?) and (rn_vid=?)",
                {s.knig, s.client, s.godina, vid}));
    } else {
        // Taking the series lock before counting keeps another holder of that lock from inserting
        // the same number between the count and the insert.
        data::lockRow(c, series);
        if (c.scalar("select count(*) from rn_nalog where (knig=?) and (client=?) and (godina=?) and (rn_vid=?)"
                     " and (norderno=?)",
                     {s.knig, s.client, s.godina, vid, n})
                .toInt()
            > 0)
            throw OrderRefused(QStringLiteral("Налогот веќе постои: ") + QString::number(n));
    }
    const QString orderno = orderCode(int(n), s.godina, vid);
    // The key prefixes the order number with the client-year key, so equal numbers in different
    // years do not collide.
    const QString corderno = s.kcg() + u'#' + orderno;
    const QDateTime now = QDateTime::currentDateTime();
    // `orderno` is bound twice because orderno2 starts out equal to it. The user_id stored here is
    // the one daliNal later compares when fl5 is on. aktiven is the literal 1 in the values list,
    // so 20 values are bound for 21 columns. zbirno joins number and description into one
    // normalised text.
    c.exec(Sql("insert into rn_nalog (knig, client, godina, rn_vid, norderno, orderno, corderno, orderno2,"
               " itemno, citemno, verz, plankol, firma, cfirma, plan_broj, user_id, data_start, aktiven, cena,"
               " ponudeno, zbirno)"
               " values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,1,?,?,?)",
               {s.knig, s.client, s.godina, vid, n, orderno, corderno, orderno, itemno,
                itemno.isEmpty() ? QString() : s.citemno(itemno), verz,
                amount(order.plankol), order.firma, order.firma ? s.cfirma(order.firma) : QString(),
                order.plan_broj, s.userId, now, amount(cena),
                agreedValue(cena, order.plankol), core::mb_en2(orderno + u'#' + opis)}));
    return corderno;
}

} // namespace detail

// The switches are tested before a transaction is opened. insertOrder works out its number anew at
// each call, so a repeat under the retry rule does not reuse the number that clashed.
QString WorkOrders::create(const NewOrder& order)
{
    if (!m_switches.mozeNov && !m_switches.textileMozeNov)
        throw OrderRefused({});
    return data::runTransaction(
        m_conn, [&](Connection& c) { return detail::insertOrder(c, m_session, order); },
        data::RetryRule{12, {QStringLiteral("rn_nalog_number")}});
}

// Both values feed other figures: the agreed value, the labour lines and the order's totals are
// worked out again in the same transaction. Material lines keep their stored quantities and
// values; only the totals drawn from them are redone.
void WorkOrders::setPriceAndQuantity(const QString& corderno, Currency cena, Currency plankol)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        c.exec(Sql("update rn_nalog set cena=?, plankol=?, ponudeno=? where (corderno=?)",
                   {amount(cena), amount(plankol), agreedValue(cena, plankol), corderno}));
        // The new values are collected first and written after the result set is closed, so no
        // update runs while rows are still being read on the same connection.
        QList<std::pair<qint64, Currency>> values;
        {
            auto rs = c.query("select idrn_raka, casvkup, cena from rn_raka where (corderno=?) for update", {corderno});
            while (rs.next())
                values.append({rs.value(0).toLongLong(), labourValue(rs.amount(1), rs.amount(2), plankol)});
        }
        for (const auto& [id, v] : values)
            c.exec("update rn_raka set iznos=? where (idrn_raka=?)", {amount(v), id});
        labourTotals(c, corderno);
        // Reads the new plankol back from the order, so it must follow the update above: zagotovi
        // depends on it even though no material line changed.
        materialTotals(c, corderno);
    });
}

// With a `proc_plus` above 0 the markup is worked out again from the stored totals. With 0 or less
// the markup amount already stored stays as it is.
void WorkOrders::setCostsAndMarkup(const QString& corderno, qint64 vr_trosok, int proc_plus)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        c.exec("update rn_nalog set vr_trosok=?, proc_plus=? where (corderno=?)", {vr_trosok, proc_plus, corderno});
        markupFollows(c, corderno);
    });
}

// Stores the amount directly. If the order still has a proc_plus above 0, the next change of its
// totals replaces this amount through markupFollows.
void WorkOrders::setMarkup(const QString& corderno, qint64 vr_plus)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        c.exec("update rn_nalog set vr_plus=? where (corderno=?)", {vr_plus, corderno});
    });
}

namespace detail {

// Reads the totals back from the order's row, so it must run after they have been written. Does
// nothing for a missing order or a percentage of 0 or less, which leaves a markup set by hand
// untouched.
void markupFollows(Connection& c, const QString& corderno)
{
    qint64 vr_plus = 0;
    {
        auto rs = c.query("select vr_materijal, vr_raka, vr_trosok, proc_plus from rn_nalog where (corderno=?)",
                          {corderno});
        if (!rs.next() || rs.value(3).toInt() <= 0)
            return;
        vr_plus =
            markup(rs.value(0).toLongLong(), rs.value(1).toLongLong(), rs.value(2).toLongLong(), rs.value(3).toInt());
    }
    c.exec("update rn_nalog set vr_plus=? where (corderno=?)", {vr_plus, corderno});
}

// Goes over the order's material lines once for both the total value and the number of products
// they cover. Call it after any change to a line or to plankol, in the same transaction.
void materialTotals(Connection& c, const QString& corderno)
{
    Currency plankol;
    {
        auto rs = c.query("select plankol from rn_nalog where (corderno=?)", {corderno});
        if (rs.next())
            plankol = rs.amount(0);
    }
    Currency sum;
    std::optional<qint64> least;
    {
        auto rs =
            c.query("select iznos, kol1, rezerva, zaliha, trebuvano from rn_sostav where (corderno=?)", {corderno});
        while (rs.next()) {
            sum += rs.amount(0);
            const qint64 covers = productsCovered(rs.amount(1), rs.amount(2), rs.amount(3), rs.amount(4), plankol);
            // The scarcest material sets the limit: lines covering 12, 7 and 30 products give 7.
            // An order without lines leaves `least` empty, stored as zagotovi 0 and ima_norm 0,
            // which tells it apart from an order whose material covers nothing.
            least = least ? std::min(*least, covers) : covers;
        }
    }
    // Rounding comes after adding: two lines of 10.40 make 20.80 and are stored as 21, where
    // rounding each line would give 20.
    c.exec("update rn_nalog set vr_materijal=?, zagotovi=?, ima_norm=? where (corderno=?)",
           {sum.roundToUnits(), least.value_or(0), least ? 1 : 0, corderno});
    markupFollows(c, corderno);
}

} // namespace detail

void WorkOrders::markupFollows(Connection& c, const QString& corderno) { detail::markupFollows(c, corderno); }

void WorkOrders::materialTotals(Connection& c, const QString& corderno) { detail::materialTotals(c, corderno); }

// The sum passes as text from the server to Currency, so it is not bent by a double. `coalesce`
// turns an order without labour lines into 0 instead of null.
void WorkOrders::labourTotals(Connection& c, const QString& corderno)
{
    const Currency sum = Currency::fromString(
        c.scalar("select coalesce(sum(iznos),0) from rn_raka where (corderno=?)", {corderno}).toString());
    c.exec("update rn_nalog set vr_raka=? where (corderno=?)", {sum.roundToUnits(), corderno});
    markupFollows(c, corderno);
}

// An id of 0 adds a line, another id rewrites that line; both return the line's id. Description,
// unit, weight and stock are copied from the item and the stock table at the time of saving, so
// later changes there do not reach the line until it is saved again.
qint64 WorkOrders::saveMaterial(const QString& corderno, const MaterialLine& in)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        QString orderno;
        Currency plankol;
        {
            auto rs = c.query("select orderno, plankol from rn_nalog where (corderno=?)", {corderno});
            // The result is not tested because the guard has already found and locked this row.
            rs.next();
            orderno = rs.text(0);
            plankol = rs.amount(1);
        }
        const QString itemno2 = code(in.itemno2);
        const QString mag = code(in.mag);
        QString opis, em, rnedin;
        Currency tezina, planPrice, salePrice;
        if (!itemno2.isEmpty()) {
            auto rs = c.query("select opis_item, em, tezina, rnedin, cena0, cena1 from parts where (citemno=?)",
                              {m_session.citemno(itemno2)});
            if (!rs.next())
                throw OrderRefused(QStringLiteral("Таков артикал не постои ") + itemno2);
            opis = rs.text(0);
            em = rs.text(1);
            tezina = rs.amount(2);
            rnedin = rs.text(3);
            planPrice = rs.amount(4);
            salePrice = rs.amount(5);
        }
        // A price given by the caller wins, even when it is 0. Otherwise cena0 is used, and cena1
        // when cena0 is 0: with 0 and 120 the line gets 120.
        const Currency cena = in.cena.value_or(planPrice != Currency() ? planPrice : salePrice);
        MaterialQuantities q{in.kol1, in.rezerva, in.cel.value_or(countedUnit(em)), in.fiks, in.vleguva, in.kol,
                             in.kol2};
        // A non-empty vodezeni replaces the caller's vleguva with one worked out from the order's
        // designs and sizes. Without a row in tex_nalog the number of sizes is 0.
        if (!in.vodezeni.isEmpty()) {
            int sizes = 0;
            {
                auto rs = c.query("select nsize from tex_nalog where (corderno=?)", {corderno});
                if (rs.next())
                    sizes = rs.value(0).toInt();
            }
            QList<Design> designs;
            QByteArray cols = "ndez";
            // Builds the column names kol1 to kol32; the reading loop below counts the same 32,
            // with position 0 taken by ndez.
            for (int j = 1; j <= 32; ++j)
                cols += ", kol" + QByteArray::number(j);
            auto rs = c.query(Sql("select " + cols + " from tex_dezeni where (corderno=?) order by ndez", {corderno}));
            while (rs.next()) {
                Design d{rs.value(0).toInt(), {}};
                for (int j = 1; j <= 32; ++j)
                    d.sizes.append(rs.value(j).toInt());
                designs.append(d);
            }
            q.vleguva = vleguvaVo(in.vodezeni, plankol, sizes, designs);
        }
        // Works on `q` in place and must come before the status and the line's value, which both
        // use q.kol.
        smetajPotkol(q, plankol);
        const QString kcgmi = m_session.kcgmi(mag, itemno2);
        Currency zaliha = Currency::fromString(
            c.scalar("select coalesce(sum(kolicina),0) from zaliha where (kcgmi=?)", {kcgmi}).toString());
        // Negative stock counts as none: a sum of -5 becomes 0, both for the status and in the
        // stored line.
        zaliha = std::max(Currency(), zaliha);
        const int status = coverageStatus(q.kol, zaliha, in.trebuvano);
        // The 21 values must stand in the same order as the placeholders in `columns`; a new
        // column needs an entry at the same place in both.
        const QVariantList values{itemno2, m_session.citemno(itemno2), opis, em, rnedin, mag, kcgmi,
                                  amount(q.kol1), amount(q.rezerva), q.cel ? 1 : 0, q.fiks ? 1 : 0, q.vleguva,
                                  in.vodezeni, amount(q.kol), amount(q.kol2), amount(cena),
                                  amount(materialValue(q.kol, cena)), amount(tezina), amount(zaliha),
                                  amount(in.trebuvano), status};
        const char* columns = "itemno2=?, citemno2=?, opis_item=?, em=?, rnedin=?, mag=?, kcgmi=?, kol1=?, rezerva=?,"
                              " cel=?, fiks=?, vleguva=?, vodezeni=?, kol=?, kol2=?, cena=?, iznos=?, tezina=?,"
                              " zaliha=?, trebuvano=?, status=?";
        qint64 id = in.id;
        // A new line is inserted with its keys alone and then filled by the same update that
        // serves existing lines, so the column list is kept once. Sequence numbers grow by 10:
        // after 30 comes 40, and the first line gets 10.
        if (id == 0) {
            const qint64 red =
                c.scalar("select coalesce(max(red),0) from rn_sostav where (corderno=?)", {corderno}).toLongLong() + 10;
            c.exec("insert into rn_sostav (knig, client, godina, orderno, corderno, red) values (?,?,?,?,?,?)",
                   {m_session.knig, m_session.client, m_session.godina, orderno, corderno, red});
            id = qint64(c.lastInsertId());
        }
        QVariantList bound = values;
        bound << id << corderno;
        // Zero updated rows alone does not prove a wrong id, since some servers, MySQL among them,
        // can report only rows whose values changed. The count settles whether the line really
        // belongs to this order.
        if (c.exec(Sql(QByteArray("update rn_sostav set ") + columns + " where (idrn_sostav=?) and (corderno=?)", bound))
                == 0
            && c.scalar("select count(*) from rn_sostav where (idrn_sostav=?) and (corderno=?)", {id, corderno}).toInt()
                == 0)
            throw OrderRefused(QStringLiteral("Ставката не е на овој налог"));
        materialTotals(c, corderno);
        return id;
    });
}

// The corderno in the condition keeps an id of another order from being deleted under this order's
// guard. An id that matches nothing leaves the lines alone, and the totals are simply worked out
// again.
void WorkOrders::removeMaterial(const QString& corderno, qint64 id)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        c.exec("delete from rn_sostav where (idrn_sostav=?) and (corderno=?)", {id, corderno});
        materialTotals(c, corderno);
    });
}

// The price comes from rn_kodraka, not from the caller, and is copied into the line;
// setPriceAndQuantity later reuses that copy. A code without an entry there is refused. As with
// material, id 0 adds a line.
qint64 WorkOrders::saveLabour(const QString& corderno, const LabourLine& in)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        const QString kod = code(in.kod);
        const QString kck = m_session.kn_cli() + u'#' + kod;
        Currency cena;
        {
            auto rs = c.query("select cena from rn_kodraka where (kck=?)", {kck});
            if (!rs.next())
                throw OrderRefused(QStringLiteral("Непостоечка шифра на работна рака: ") + kod);
            cena = rs.amount(0);
        }
        const Currency plankol = Currency::fromString(
            c.scalar("select plankol from rn_nalog where (corderno=?)", {corderno}).toString());
        // The line's value depends on the order's planned quantity, which is why
        // setPriceAndQuantity has to redo it when plankol changes.
        const QVariant iznos = amount(labourValue(in.casvkup, cena, plankol));
        qint64 id = in.id;
        if (id == 0) {
            c.exec("insert into rn_raka (knig, client, corderno, kod, kck, casvkup, cena, iznos) values (?,?,?,?,?,?,?,?)",
                   {m_session.knig, m_session.client, corderno, kod, kck, amount(in.casvkup), amount(cena), iznos});
            id = qint64(c.lastInsertId());
        } else {
            c.exec("update rn_raka set kod=?, kck=?, casvkup=?, cena=?, iznos=? where (idrn_raka=?) and (corderno=?)",
                   {kod, kck, amount(in.casvkup), amount(cena), iznos, id, corderno});
        }
        labourTotals(c, corderno);
        return id;
    });
}

// Follows removeMaterial, but ends in labourTotals, so the labour total and a markup by percentage
// follow the deletion.
void WorkOrders::removeLabour(const QString& corderno, qint64 id)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        c.exec("delete from rn_raka where (idrn_raka=?) and (corderno=?)", {id, corderno});
        labourTotals(c, corderno);
    });
}

// Needs the wholeDocument switch on top of the usual guard, and tests it before a transaction is
// opened.
void WorkOrders::remove(const QString& corderno)
{
    if (!m_switches.wholeDocument)
        throw OrderRefused(WholeDocument);
    data::runTransaction(m_conn, [&](Connection& c) {
        guard(c, corderno);
        // Dependent rows go before the order itself, so no step leaves lines pointing to an order
        // that is gone. A new table keyed by corderno has to be added to this list.
        for (const char* table : {"rn_sostav", "rn_raka", "tex_dezeni", "tex_nalog"})
            c.exec(Sql(QByteArray("delete from ") + table + " where (corderno=?)", {corderno}));
        c.exec("delete from rn_nalog where (corderno=?)", {corderno});
    });
}

} // namespace kovra::production
