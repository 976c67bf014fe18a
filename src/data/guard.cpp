#include "data/guard.h"

#include "data/connection.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kovra::data {

namespace {

// Table and column names of a rule are the program's own words; anything
// else is a fault of the caller, never sent.
QByteArray name(const char* word)
{
    const QByteArray n(word);
    if (n.isEmpty())
        throw std::logic_error("write rule: an empty name");
    for (const char ch : n)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_'))
            throw std::logic_error("write rule: not a name: " + n.toStdString());
    return n;
}

Sql yearLockRead(const Session& s)
{
    return Sql("select coalesce(max(zk),0) from aktivni where (knig=?) and (godina=?) and (client=?)",
               {s.knig, s.godina, s.client});
}

// What the rows a locking read of `table` found say (`answer`), read once
// in the writing transaction: every write of a unit passes the guard, and
// the rows it locked stay as read until the unit ends
// (Connection::heldRead). Where it found none, nothing is locked (no gap
// locks): a row another workstation adds meanwhile counts, so the read is
// made again.
struct Answer {
    QVariant value;
    bool found = false;
};
QVariant lockedRead(Connection& c, const Sql& read, const QString& table, const std::function<Answer(ResultSet&)>& answer)
{
    const QByteArray text = read.render(c);
    if (const auto held = c.heldRead(text))
        return *held;
    auto rs = c.query(text);
    const Answer a = answer(rs);
    if (a.found)
        c.keepHeldRead(text, table, a.value);
    return a.value;
}

Answer firstValue(ResultSet& rs)
{
    return rs.next() ? Answer{rs.value(0), true} : Answer{};
}

} // namespace

Right::Right(const char* column) : m_ways{{QString::fromLatin1(name(column))}} {}

Right Right::none()
{
    return Right();
}

Right Right::orAll(std::initializer_list<const char*> columns) const
{
    Right r = *this;
    std::vector<QString> way;
    for (const char* c : columns)
        way.push_back(QString::fromLatin1(name(c)));
    if (way.empty())
        throw std::logic_error("write rule: a way to hold a right names no column");
    r.m_ways.push_back(std::move(way));
    return r;
}

bool Right::heldBy(const Rights& rights) const
{
    if (m_ways.empty())
        return true;
    for (const auto& way : m_ways) {
        bool all = true;
        for (const QString& column : way)
            all = all && rights.mayChange(column);
        if (all)
            return true;
    }
    return false;
}

WriteRule::WriteRule(const Session& session, Right right, WriteScope scope)
    : m_session(session), m_right(std::move(right)), m_scope(scope)
{
}

WriteRule& WriteRule::voucher(const QString& kcgpn, bool exclusive)
{
    if (!kcgpn.isEmpty())
        m_vouchers.push_back({kcgpn, exclusive});
    return *this;
}

WriteRule& WriteRule::unposted(const char* table, const char* keyColumn, const QVariant& key, const char* mark)
{
    m_documents.push_back({name(table), name(keyColumn), name(mark), key});
    return *this;
}

Refused::Refused(Refusal reason) : core::KovraError(messageFor(reason)), m_reason(reason) {}

QString Refused::messageFor(Refusal reason)
{
    switch (reason) {
    case Refusal::BackupServer:
        return {};
    case Refusal::ViewOnly:
    case Refusal::YearLocked:
        return QStringLiteral("Годината е заклучена !");
    case Refusal::NoRight:
        return QStringLiteral("Немате овластување за промена");
    case Refusal::VoucherLocked:
        return QStringLiteral("Налогот е заклучен !");
    case Refusal::Posted:
        return QStringLiteral("Има книговодствен налог");
    }
    return {};
}

std::optional<Refusal> writeRefusal(const Session& s, const Right& right, WriteScope scope)
{
    if (!s.liveServer)
        return Refusal::BackupServer;
    if (s.viewOnly)
        return Refusal::ViewOnly;
    if (scope == WriteScope::Year && s.yearLocked)
        return Refusal::YearLocked;
    if (!right.heldBy(s.rights))
        return Refusal::NoRight;
    return std::nullopt;
}

void guardWrite(Connection& c, const WriteRule& rule)
{
    if (!c.inTransaction())
        throw std::logic_error("a guarded write runs in a transaction");
    const Session& s = rule.m_session;
    // What the session knows decides first; the year as the server holds it
    // is read again below, so a lock set after activation counts as well.
    Session loaded = s;
    loaded.yearLocked = false;
    if (const auto why = writeRefusal(loaded, rule.m_right, rule.m_scope))
        throw Refused(*why);
    // Shared locks, client-year row first (the documented lock order): the
    // other writers of the year go on, a workstation that locks the year
    // or a voucher waits until this write commits.
    if (rule.m_scope == WriteScope::Year) {
        const Sql read("select zk from aktivni where (knig=?) and (godina=?) and (client=?) lock in share mode",
                       {s.knig, s.godina, s.client});
        const QVariant zk = lockedRead(c, read, QStringLiteral("aktivni"), [](ResultSet& rs) {
            // as coalesce(max(zk),0): any row locked counts
            Answer a{QVariant(0), false};
            while (rs.next()) {
                a.found = true;
                a.value = std::max(a.value.toInt(), rs.value(0).toInt());
            }
            return a;
        });
        if (zk.toInt() == 1)
            throw Refused(Refusal::YearLocked);
    }
    for (const auto& v : rule.m_vouchers) {
        Sql read("select zk from gkniga2 where (kcgpn=?)", {v.kcgpn});
        read += Sql(v.exclusive ? " for update" : " lock in share mode");
        if (lockedRead(c, read, QStringLiteral("gkniga2"), firstValue).toInt() == 1)
            throw Refused(Refusal::VoucherLocked);
    }
    // A document named here is a row the write changes (its totals, its
    // number, its mark): taken for the write at once, so that two writers
    // of one document queue here instead of both sharing the row and then
    // deadlocking over who changes it.
    for (const auto& d : rule.m_documents) {
        const QByteArray text = "select " + d.mark + " from " + d.table + " where (" + d.keyColumn + "=?) for update";
        const bool posted = lockedRead(c, Sql(text, {d.key}), QString::fromLatin1(d.table), [](ResultSet& rs) {
                                Answer a{QVariant(false), false};
                                while (rs.next()) {
                                    a.found = true;
                                    if (!rs.value(0).toString().trimmed().isEmpty())
                                        a.value = true;
                                }
                                return a;
                            }).toBool();
        if (posted)
            throw Refused(Refusal::Posted);
    }
}

Sql writeCondition(const WriteRule& rule)
{
    Session loaded = rule.m_session;
    loaded.yearLocked = false;
    if (const auto why = writeRefusal(loaded, rule.m_right, rule.m_scope))
        throw Refused(*why);
    Sql condition("(1=1)");
    if (rule.m_scope == WriteScope::Year)
        condition += Sql(" and (") + yearLockRead(rule.m_session) + Sql(")<>1");
    for (const auto& v : rule.m_vouchers)
        condition += Sql(" and coalesce((select max(zk) from gkniga2 where (kcgpn=?)),0)<>1", {v.kcgpn});
    for (const auto& d : rule.m_documents)
        condition += Sql(" and not exists (select 1 from " + d.table + " where (" + d.keyColumn + "=?) and (trim(coalesce("
                             + d.mark + ",''))<>''))",
                         {d.key});
    return condition;
}

} // namespace kovra::data
