/*
 * Loads, edits and searches the account pair rows of one tenant, taking the tenant number from the
 * session and not from the caller's row. Writes pass through guarded, which checks the write rule
 * inside a transaction before the SQL runs. The archive kind rule is a plain function on one row;
 * the member of the same name applies it to the tenant's rows and stores just those it altered.
 */
#include "ledger/masters/konta120220.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/transaction.h"

namespace kovra::ledger {

// The kind is tested for empty once, before the flags, so dev can still overwrite what den has
// just set: k120 "1200" with den=1 and dev=1 ends as 0504-004. A kind already entered stays as it
// is.
void fillArchiveKinds(AccountPair& p)
{
    if (p.kod_doks1.isEmpty() && p.k120.startsWith(QLatin1String("12"))) {
        if (p.den == 1)
            p.kod_doks1 = QStringLiteral("0504-003");
        if (p.dev == 1)
            p.kod_doks1 = QStringLiteral("0504-004");
    }
    if (p.kod_doks2.isEmpty() && p.k220.startsWith(QLatin1String("22"))) {
        if (p.den == 1)
            p.kod_doks2 = QStringLiteral("0504-001");
        if (p.dev == 1)
            p.kod_doks2 = QStringLiteral("0504-002");
    }
}

namespace {
// Column order matters, because readPairs takes the values by position, 0 to 7. The trailing blank
// separates this text from the where clause that callers append.
constexpr const char* kSelect = "select idkonta120220,knig,k120,k220,den,dev,kod_doks1,kod_doks2 from konta120220 ";

QList<AccountPair> readPairs(data::Connection& c, const data::Sql& sql)
{
    QList<AccountPair> out;
    auto rs = c.query(sql);
    while (rs.next())
        out << AccountPair{rs.value(0).toInt(), rs.value(1).toInt(), rs.text(2), rs.text(3),
                           rs.value(4).toInt(), rs.value(5).toInt(), rs.text(6), rs.text(7)};
    return out;
}
} // namespace

AccountPairs::AccountPairs(data::Connection& conn, const data::Session& session)
    : m_conn(conn), m_session(session)
{
}

QList<AccountPair> AccountPairs::pairs() const
{
    return readPairs(m_conn, data::Sql(kSelect) + data::Sql("where knig=? order by idkonta120220", {m_session.knig}));
}

data::WriteRule AccountPairs::writeRule(const data::Session& session)
{
    return data::WriteRule(session, data::Right("f00"), data::WriteScope::Any);
}

void AccountPairs::guarded(const std::function<void(data::Connection&)>& unit)
{
    data::runTransaction(m_conn, [&](data::Connection& c) {
        // Checked ahead of the unit, so a refusal thrown here leaves the unit unrun.
        data::guardWrite(c, writeRule(m_session));
        unit(c);
    });
}

void AccountPairs::insert(AccountPair& p)
{
    p.knig = m_session.knig;
    guarded([&](data::Connection& c) {
        c.exec(data::Sql("insert into konta120220 (knig,k120,k220,den,dev,kod_doks1,kod_doks2) values (?,?,?,?,?,?,?)",
                         {p.knig, p.k120, p.k220, p.den, p.dev, p.kod_doks1, p.kod_doks2}));
        p.idkonta120220 = int(c.lastInsertId());
    });
}

// Starts no transaction and checks no right itself, so call it from within guarded, as update and
// the fill do. p.knig is ignored.
void AccountPairs::store(const AccountPair& p)
{
    m_conn.exec(data::Sql(
        "update konta120220 set k120=?,k220=?,den=?,dev=?,kod_doks1=?,kod_doks2=? "
        "where (idkonta120220=?) and (knig=?)",
        {p.k120, p.k220, p.den, p.dev, p.kod_doks1, p.kod_doks2, p.idkonta120220, m_session.knig}));
}

void AccountPairs::update(const AccountPair& p)
{
    guarded([&](data::Connection&) { store(p); });
}

void AccountPairs::remove(int idkonta120220)
{
    guarded([&](data::Connection& c) {
        c.exec(data::Sql("delete from konta120220 where (idkonta120220=?) and (knig=?)", {idkonta120220, m_session.knig}));
    });
}

int AccountPairs::fillArchiveKinds()
{
    int changed = 0;
    guarded([&](data::Connection&) {
        // Reset inside the unit too, so that a repeated run would count from zero.
        changed = 0;
        for (AccountPair p : pairs()) {
            const AccountPair before = p;
            // The qualifier is needed: inside the class the plain name finds the member without
            // parameters.
            ledger::fillArchiveKinds(p);
            if (p.kod_doks1 != before.kod_doks1 || p.kod_doks2 != before.kod_doks2) {
                store(p);
                ++changed;
            }
        }
    });
    return changed;
}

std::optional<AccountPair> AccountPairs::first(const char* column, const QString& konto) const
{
    // A column name cannot be bound as a parameter, so it goes through identifier. With several
    // matching rows the lowest id is returned.
    const data::Sql where("where (knig=?) and (" + data::Connection::identifier(QString::fromLatin1(column))
                              + "=?) order by idkonta120220 limit 1",
                          {m_session.knig, konto});
    auto list = readPairs(m_conn, data::Sql(kSelect) + where);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

std::optional<AccountPair> AccountPairs::receivable(const QString& konto) const { return first("k120", konto); }
std::optional<AccountPair> AccountPairs::payable(const QString& konto) const { return first("k220", konto); }

// A row with den and dev both 1 is in both lists, and an account held by two rows comes twice,
// since nothing removes duplicates.
QStringList AccountPairs::accountsOf(const char* column, bool currency) const
{
    const QByteArray col = data::Connection::identifier(QString::fromLatin1(column));
    QStringList out;
    auto rs = m_conn.query(data::Sql("select " + col + " from konta120220 where (knig=?) and ("
                                     + (currency ? "dev" : "den") + "=1) and (" + col + "<>'') order by idkonta120220",
                                     {m_session.knig}));
    while (rs.next())
        out << rs.text(0);
    return out;
}

QStringList AccountPairs::receivableAccounts(bool currency) const { return accountsOf("k120", currency); }
QStringList AccountPairs::payableAccounts(bool currency) const { return accountsOf("k220", currency); }

} // namespace kovra::ledger
