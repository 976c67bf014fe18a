/*
 * Makes small, separate changes to work orders in rn_nalog and to their file links in dok_link. A
 * change to an existing order runs in one transaction: first a guard that may refuse it, then any
 * reading of stored values, then the update. New orders are numbered within book, client, year and
 * kind, and the methods that insert one directly pass a retry rule, since two sessions can want
 * the same number. Column names cannot be bound as SQL parameters, so those coming from a caller
 * are checked against a fixed list before they are joined into a statement.
 */
#include "production/orderdesk.h"

#include "core/text.h"
#include "data/numbers.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "production/orderwrites.h"
#include "production/rules.h"

#include <QSet>

namespace kovra::production {

using data::Connection;
using data::Sql;

namespace {

// Typed codes take this one form before they are compared or stored. Skipping it for one side
// would make an existing kind or product look absent.
QString code(const QString& typed) { return core::mb_en2(typed).trimmed(); }

// Transactions that insert an order pass this rule, so their bodies may run more than once. They
// must read the numbers they depend on inside the body and not carry them over from an earlier
// try.
const data::RetryRule NumberRetry{12, {QStringLiteral("rn_nalog_number")}};

// The order page's columns a typed value may change.
const QSet<QString> GeneralColumns{"objekt", "opis1", "opis2", "data_start", "data_kraj", "data_isp", "verz",
                                   "glavennalog", "podnalog", "orderno2", "aktiven", "spremen", "pusten",
                                   "porackakup", "opismodel", "plan_broj"};
// fp1 stands only in this list, so saveGeneral refuses it, while the other three can be changed
// both ways.
const QSet<QString> StateBoxes{"aktiven", "spremen", "pusten", "fp1"};

} // namespace

// Only references are kept: connection, session and switches must outlive the desk, and a switch
// changed by the window counts from the next call on.
OrderDesk::OrderDesk(Connection& conn, const data::Session& session, const ChangeSwitches& switches)
    : m_conn(conn), m_session(session), m_switches(switches)
{
}

int OrderDesk::proposedNumber(const QString& rn_vid)
{
    // coalesce turns "no orders of this kind" into 0, which the return below makes 1. A highest
    // number of 41 proposes 42.
    const int highest = m_conn
                            .scalar(Sql("select coalesce(max(norderno),0) from rn_nalog where (knig=?) and (client=?)"
                                        " and (godina=?) and (rn_vid=?)",
                                        {m_session.knig, m_session.client, m_session.godina, code(rn_vid)}))
                            .toInt();
    return highest < 1 ? 1 : highest + 1;
}

NumberBoxResult OrderDesk::numberBox(const QString& rn_vid, const QString& text, int currentNorderno, int plan_broj)
{
    bool ok = false;
    // The conversion fails for an empty text, "12a" or a number too large for an int. Those, as
    // well as 0 and negative numbers, leave the default outcome Nothing.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return {};
    const QString vid = code(rn_vid);
    {
        // The search covers this book, client, year and kind only, so the same number may exist
        // under another kind. The block closes the result set before a transaction starts on the
        // connection.
        auto rs = m_conn.query(Sql("select corderno from rn_nalog where (knig=?) and (client=?) and (godina=?)"
                                   " and (rn_vid=?) and (norderno=?)",
                                   {m_session.knig, m_session.client, m_session.godina, vid, n}));
        if (rs.next())
            return {NumberBoxResult::Found, rs.text(0)};
    }
    // From here on the number is known to be free. Either of the two switches is enough to allow
    // creating it.
    if ((!m_switches.mozeNov && !m_switches.textileMozeNov) || n == currentNorderno)
        return {};
    NewOrder o;
    o.rn_vid = vid;
    o.plan_broj = plan_broj;
    // The typed number is handed to insertOrder as the wanted one. newPlan and addSubOrder leave
    // that argument out.
    const QString corderno = data::runTransaction(
        m_conn, [&](Connection& c) { return detail::insertOrder(c, m_session, o, n); }, NumberRetry);
    return {NumberBoxResult::Created, corderno};
}

QString OrderDesk::newOrderInPlan(const QString& rn_vid, int plan_broj)
{
    NewOrder o;
    o.rn_vid = rn_vid;
    o.plan_broj = plan_broj;
    // The switches go along to WorkOrders::create, so this method does not test them itself.
    return WorkOrders(m_conn, m_session, m_switches).create(o);
}

// Throws OrderRefused when creating is switched off, where addSubOrder returns an empty text
// instead. Callers must handle both ways.
int OrderDesk::newPlan(const QString& rn_vid, QString* corderno)
{
    if (!m_switches.mozeNov && !m_switches.textileMozeNov)
        throw OrderRefused({});
    const QString vid = code(rn_vid);
    return data::runTransaction(
        m_conn,
        [&](Connection& c) {
            data::guardWrite(c, detail::productionRule(m_session));
            // The claim's key holds book, client, year and kind, so plans of different kinds do
            // not wait for each other. Claim and first order share one transaction: if the insert
            // fails, no plan is left behind, because a plan exists only through its orders.
            const int plan = int(data::claimNumber(
                c, QStringLiteral("rn_plan:%1#%2").arg(m_session.kcg(), vid),
                Sql("select max(plan_broj) from rn_nalog where (knig=?) and (client=?) and (godina=?) and (rn_vid=?)",
                    {m_session.knig, m_session.client, m_session.godina, vid})));
            NewOrder o;
            o.rn_vid = vid;
            o.plan_broj = plan;
            const QString made = detail::insertOrder(c, m_session, o);
            // Set inside the transaction body, before the commit, so the value counts only once
            // the call has returned normally.
            if (corderno)
                *corderno = made;
            return plan;
        },
        NumberRetry);
}

int OrderDesk::toggle(const QString& corderno, const QString& flag)
{
    // The flag becomes part of the SQL text below, so only these three column names may pass.
    if (flag != u"spremen" && flag != u"pusten" && flag != u"aktiven")
        throw core::KovraError(QStringLiteral("Непознато поле: ") + flag);
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // The stored value decides, not the one on screen, which may be stale. An empty column
        // reads as 0 and therefore turns to 1.
        const int now =
            c.scalar(Sql("select " + flag.toLatin1() + " from rn_nalog where (corderno=?)", {corderno})).toInt();
        const int next = toggledFlag(now);
        c.exec(Sql("update rn_nalog set " + flag.toLatin1() + "=? where (corderno=?)", {next, corderno}));
        return next;
    });
}

// False means only that the product is already in the plan. Other refusals, such as an unknown
// product, arrive as exceptions.
bool OrderDesk::setPlanProduct(const QString& corderno, const QString& itemno)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        const QString item = code(itemno);
        QVariantList plan;
        {
            auto rs = c.query(Sql("select knig, client, godina, rn_vid, plan_broj from rn_nalog where (corderno=?)",
                                  {corderno}));
            rs.next();
            // The values are copied out so that the result set is closed before the next query
            // runs.
            plan = {rs.value(0), rs.value(1), rs.value(2), rs.value(3), rs.value(4)};
        }
        // The binding order must match the query below: five plan values, then the product, then
        // this order's key. Leaving the order itself out lets the user choose its present product
        // again. If another order of the plan has product A, the count is 1 and A is refused.
        plan << item << corderno;
        if (c.scalar(Sql("select count(*) from rn_nalog where (knig=?) and (client=?) and (godina=?) and (rn_vid=?)"
                         " and (plan_broj=?) and (itemno=?) and (corderno<>?)",
                         plan))
                .toInt()
            > 0)
            return false;
        setProduct(corderno, item);
        return true;
    });
}

void OrderDesk::setProduct(const QString& corderno, const QString& itemno)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        const QString item = code(itemno);
        QString opis;
        {
            // The product must exist in parts under the session's key for it. Otherwise the call
            // throws before anything is updated.
            auto rs = c.query(Sql("select opis_item from parts where (citemno=?)", {m_session.citemno(item)}));
            if (!rs.next())
                throw OrderRefused(QStringLiteral("Таков артикал не постои ") + item);
            opis = rs.text(0);
        }
        const QString orderno = c.scalar(Sql("select orderno from rn_nalog where (corderno=?)", {corderno})).toString();
        // The three columns belong together: the code, its key into parts, and a text joining
        // order code and product name with "#". Order "15" with product "Masa" gives mb_en2 of
        // "15#Masa". Changing itemno alone would leave the other two describing the old product.
        c.exec(Sql("update rn_nalog set itemno=?, citemno=?, zbirno=? where (corderno=?)",
                   {item, m_session.citemno(item), core::mb_en2(orderno + u'#' + opis), corderno}));
    });
}

void OrderDesk::setPartner(const QString& corderno, int firma)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // firma 0 means no customer, and cfirma is then emptied instead of getting a key built
        // from 0.
        c.exec(Sql("update rn_nalog set firma=?, cfirma=? where (corderno=?)",
                   {firma, firma ? m_session.cfirma(firma) : QString(), corderno}));
    });
}

QString OrderDesk::cycleCurrency(const QString& corderno)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // The next mark follows from the stored one, read in the same transaction that writes it.
        // The caller should show the returned mark.
        const QString next =
            nextCurrencyMark(c.scalar(Sql("select vald from rn_nalog where (corderno=?)", {corderno})).toString());
        c.exec(Sql("update rn_nalog set vald=? where (corderno=?)", {next, corderno}));
        return next;
    });
}

void OrderDesk::saveGeneral(const QString& corderno, const QVariantMap& values)
{
    // All names are checked before the transaction opens, so one unknown column refuses the whole
    // map and saves nothing.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!GeneralColumns.contains(it.key()))
            throw core::KovraError(QStringLiteral("Непознато поле: ") + it.key());
    // An empty map would produce an update with no columns, which is not valid SQL.
    if (values.isEmpty())
        return;
    data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        QByteArray set;
        QVariantList bound;
        // Placeholders and values grow in the same loop, which keeps them in step. With opis1 and
        // verz given, the text is "opis1=?, verz=?" and the bound list holds those two values
        // followed by the order's key.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            set += (set.isEmpty() ? "" : ", ") + it.key().toLatin1() + "=?";
            // Only the version is a code and takes the common code form. The other values are
            // stored as they come.
            bound << (it.key() == u"verz" ? QVariant(code(it.value().toString())) : it.value());
        }
        bound << corderno;
        c.exec(Sql("update rn_nalog set " + set + " where (corderno=?)", bound));
    });
}

void OrderDesk::setStateBox(const QString& corderno, const QString& flag, bool on)
{
    if (!StateBoxes.contains(flag))
        throw core::KovraError(QStringLiteral("Непознато поле: ") + flag);
    data::runTransaction(m_conn, [&](Connection& c) {
        // This guard is not given the switches, unlike guardOrder, which is why the window's
        // setting does not block a state box.
        detail::guardStateBox(c, m_session, corderno);
        // Writes the given state instead of flipping the stored one, so saving the same box twice
        // changes nothing.
        c.exec(Sql("update rn_nalog set " + flag.toLatin1() + "=? where (corderno=?)", {on ? 1 : 0, corderno}));
    });
}

void OrderDesk::takeVehicle(const QString& corderno, const Vehicle& v)
{
    data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // All five columns are overwritten, including with empty values, so nothing of the order's
        // former vehicle or customer remains.
        c.exec(Sql("update rn_nalog set firma=?, cfirma=?, objekt=?, porackakup=?, opismodel=? where (corderno=?)",
                   {v.firma, v.firma ? m_session.cfirma(v.firma) : QString(), v.objekt, v.porackakup, v.opismodel,
                    corderno}));
    });
}

QString OrderDesk::addSubOrder(const QString& corderno)
{
    if (!m_switches.mozeNov && !m_switches.textileMozeNov)
        return {};
    return data::runTransaction(
        m_conn,
        [&](Connection& c) -> QString {
            QString vid, glavennalog, orderno2;
            int firma = 0, plan = 0;
            {
                auto rs = c.query(Sql("select rn_vid, glavennalog, orderno2, firma, plan_broj from rn_nalog"
                                      " where (corderno=?)",
                                      {corderno}));
                if (!rs.next())
                    return {};
                vid = rs.text(0);
                glavennalog = rs.text(1);
                orderno2 = rs.text(2);
                firma = rs.value(3).toInt();
                plan = rs.value(4).toInt();
            }
            // A sub-order needs a main order to belong to; without one the transaction ends with
            // nothing written.
            if (glavennalog.isEmpty())
                return {};
            // The highest sub-order number is read inside the body, so a repeated try sees the
            // latest one. Sub-orders 1, 2 and 3 lead to 4, while a result of 0 means none is
            // numbered yet and nothing is made.
            const int last = c.scalar(Sql("select coalesce(max(podnalog),0) from rn_nalog where (knig=?) and (client=?)"
                                          " and (godina=?) and (rn_vid=?) and (glavennalog=?)",
                                          {m_session.knig, m_session.client, m_session.godina, vid, glavennalog}))
                                 .toInt();
            if (last <= 0)
                return {};
            NewOrder o;
            o.rn_vid = vid;
            o.firma = firma;
            o.plan_broj = plan;
            // The order is first inserted with an ordinary number of its kind, then tied to the
            // main order by the update. Both stand in one transaction, so other sessions do not
            // see an order without its main order in between.
            const QString made = detail::insertOrder(c, m_session, o);
            c.exec(Sql("update rn_nalog set glavennalog=?, orderno2=?, podnalog=? where (corderno=?)",
                       {glavennalog, orderno2, last + 1, made}));
            return made;
        },
        NumberRetry);
}

int OrderDesk::linkFiles(const QString& corderno, const QStringList& paths)
{
    return data::runTransaction(m_conn, [&](Connection& c) {
        detail::guardOrder(c, m_session, m_switches, corderno);
        // Holds the links stored so far and grows with each insert, so a path repeated in `paths`
        // is added once. With "a" linked and "a", "b", "b" and an empty path given, one row is
        // added and 1 returned. Paths are compared as exact text, so two spellings of one file
        // count as two.
        QSet<QString> linked;
        {
            auto rs = c.query(Sql("select link from dok_link where (dokbroj1=?)", {corderno}));
            while (rs.next())
                linked.insert(rs.text(0));
        }
        int added = 0;
        for (const QString& path : paths) {
            if (path.isEmpty() || linked.contains(path))
                continue;
            linked.insert(path);
            c.exec(Sql("insert into dok_link (dokbroj1, link) values (?,?)", {corderno, path}));
            ++added;
        }
        return added;
    });
}

} // namespace kovra::production
