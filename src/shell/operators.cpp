/*
 * Builds and runs the SQL behind one tenant's rows in `users` and `grupausers`. Column names go
 * into statements as text, so setRight and setField first look them up in the fixed lists, while
 * typed values are bound as parameters. Changes made by an operator all meet in Operators::write,
 * which opens the transaction, passes the guard and only then runs the caller's lambda.
 * createFirstAdministrator opens its own transaction with an empty session instead. The reads go
 * straight to the connection.
 */
#include "shell/operators.h"

#include "data/connection.h"
#include "data/transaction.h"
#include "shell/dm7shell.h"
#include "shell/password.h"

namespace kovra::shell {

// Built once, on the first call. The list is both the whitelist for setRight and the select list
// of rightsOf, so a name added here must exist as a column of `users`, or reading any operator's
// rights fails.
const QStringList& rightColumns()
{
    static const QStringList cols = [] {
        QStringList c;
        // Width 2 with '0' as fill gives f00 to f13: 7 becomes f07 and 10 stays f10.
        for (int i = 0; i <= 13; ++i)
            c << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        c << QStringLiteral("f17") << QStringLiteral("f18") << QStringLiteral("f_gym") << QStringLiteral("f_mag1")
          << QStringLiteral("f_sost") << QStringLiteral("f_afis") << QStringLiteral("f_bezb");
        for (int i = 0; i <= 13; ++i)
            c << QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'));
        c << QStringLiteral("tr1") << QStringLiteral("tr2") << QStringLiteral("bezzaliha") << QStringLiteral("tex_nal")
          << QStringLiteral("tex_nal2") << QStringLiteral("tex_oper") << QStringLiteral("tex_kart")
          << QStringLiteral("tex_mat");
        // No fill here, so the names are rp1 to rp5, and fp1 to fp5 in the next loop.
        for (int i = 1; i <= 5; ++i)
            c << QStringLiteral("rp%1").arg(i);
        for (int i = 1; i <= 5; ++i)
            c << QStringLiteral("fp%1").arg(i);
        c << QStringLiteral("f_termini");
        return c;
    }();
    return cols;
}

// The whitelist of setField. The key columns knig and user_id are not in it, so an edit through
// setField cannot move a row to another tenant or operator code.
const QStringList& operatorTextColumns()
{
    static const QStringList cols{
        QStringLiteral("user_ime"),  QStringLiteral("department"), QStringLiteral("e_mail"),
        QStringLiteral("grus2"),     QStringLiteral("grcl2"),      QStringLiteral("grm2"),
        QStringLiteral("magplus"),   QStringLiteral("pogon"),      QStringLiteral("samoclient"),
        QStringLiteral("samomag"),   QStringLiteral("grupaus5"),   QStringLiteral("firma_info"),
        QStringLiteral("blwh")};
    return cols;
}

// The comparison is case-sensitive, so the name must come in lower case, as rightColumns() spells
// it; "F00" gives false.
bool isAdministratorOnly(const QString& column)
{
    return column == QLatin1String("f00") || column == QLatin1String("f_termini");
}

// createFirstAdministrator leaves these columns out of its insert. A new right column that takes
// something away from the operator belongs in this list too, or the first administrator would
// start with it set.
bool isRestriction(const QString& column)
{
    static const QStringList cols{QStringLiteral("r10"), QStringLiteral("r12"), QStringLiteral("bezzaliha"),
                                  QStringLiteral("f_mag1"), QStringLiteral("f_sost")};
    return cols.contains(column);
}

// The connection is kept by reference and must outlive this object.
Operators::Operators(data::Connection& conn, int knig) : m_conn(conn), m_knig(knig) {}

// The leading space lets the clause be appended directly to a statement. Its two parameters come
// after those of the statement before it, so it has to stay the last part. The knig condition
// keeps an equal operator code in another tenant out of reach.
data::Sql Operators::whereUser(const QString& userId) const
{
    return data::Sql(" where knig=? and user_id=?", {m_knig, userId});
}

// The common path of the operator changes. Exceptions from the guard or from the work leave
// runTransaction first and are sorted here, outside the transaction.
void Operators::write(const data::Session& acting, const data::Right& right,
                      const std::function<void(data::Connection&)>& work)
{
    try {
        data::runTransaction(m_conn, [&](data::Connection& c) {
            // The guard comes before the work, so a refused change has not run any of its
            // statements.
            data::guardWrite(c, data::WriteRule(acting, right, data::WriteScope::Any));
            work(c);
        });
    } catch (const data::Refused& e) {
        // Only the missing right becomes a RightsError, which callers catch as the shell's own
        // type; the bare throw passes the other refusals on unchanged, with their reason.
        if (e.reason() == data::Refusal::NoRight)
            throw RightsError(e.text());
        throw;
    }
}

void Operators::writeAsAdministrator(const data::Session& acting, const std::function<void(data::Connection&)>& work)
{
    write(acting, data::Right("f00"), work);
}

// Both tenant and code must match: operator A1 of tenant 1 acting on A1 of tenant 2 is not
// changing an own row and needs f00.
data::Right Operators::ownOrAdministrator(const data::Session& acting, const QString& userId) const
{
    return acting.knig == m_knig && acting.userId == userId ? data::Right::none() : data::Right("f00");
}

// Asks for the right columns by name in the order of rightColumns(), then stores the values by
// position. With no matching row the map stays empty.
OperatorRights Operators::rightsOf(const QString& userId)
{
    QByteArray cols;
    for (const QString& c : rightColumns())
        cols += (cols.isEmpty() ? "" : ",") + data::Connection::identifier(c);
    auto rs = m_conn.query(data::Sql("select " + cols + " from users") + whereUser(userId));
    QHash<QString, int> v;
    // Position i of the row belongs to position i of rightColumns() only because the select list
    // was built from that same list; adding a column to the select alone would shift the names.
    if (rs.next())
        for (int i = 0; i < rs.columnCount(); ++i)
            v.insert(rightColumns().at(i), rs.value(i).toInt());
    return OperatorRights(std::move(v));
}

bool Operators::exists(const QString& userId)
{
    return m_conn.scalar(data::Sql("select count(*) from users") + whereUser(userId)).toInt() > 0;
}

// The group counts only when allGroups is false; an empty group then selects the operators whose
// grus2 is empty, not everybody.
QList<OperatorRow> Operators::list(const QString& group, bool allGroups)
{
    data::Sql sql("select * from users where knig=?", {m_knig});
    if (!allGroups)
        sql += data::Sql(" and grus2=?", {group});
    auto rs = m_conn.query(sql + data::Sql(" order by user_id"));
    QList<OperatorRow> out;
    while (rs.next()) {
        OperatorRow r;
        for (int i = 0; i < rs.columnCount(); ++i) {
            // Names are lower-cased so that the tests below do not depend on how the server spells
            // them. Since the select takes every column, one added to the table appears in
            // `values` by itself. The password is reduced to a yes or no, and its hash is not
            // copied into the row.
            const QString name = rs.columns()[size_t(i)].name.toLower();
            if (name == QLatin1String("idusers")) r.idusers = rs.value(i).toLongLong();
            else if (name == QLatin1String("user_id")) r.userId = rs.text(i);
            else if (name == QLatin1String("user_ime")) r.userIme = rs.text(i);
            else if (name == QLatin1String("user_pwd")) r.hasPassword = !rs.text(i).isEmpty();
            else r.values.insert(name, rs.value(i));
        }
        out.append(r);
    }
    return out;
}

// The empty user_pwd marks an operator without a password. The name is cut to 45 characters, as in
// setName.
void Operators::addOperator(const data::Session& acting, const QString& userId, const QString& userIme)
{
    const QString code = userId.trimmed();
    // The length is taken after trimming, so " ab12 " counts as 4 characters and passes, while a
    // code of blanks counts as empty and is refused before any transaction starts.
    if (code.isEmpty() || code.size() > 5)
        throw core::KovraError(QStringLiteral("Шифрата на операторот е од 1 до 5 знаци"));
    writeAsAdministrator(acting, [&](data::Connection& c) {
        c.exec("insert into users(knig,user_id,user_ime,user_pwd) values(?,?,?,'')",
               {m_knig, code, leftChars(userIme, 45)});
    });
}

// The column may come in any letter case, but must be in rightColumns() before it is put into the
// statement text.
void Operators::setRight(const data::Session& acting, const QString& userId, const QString& column, bool on)
{
    const QString col = column.toLower();
    if (!rightColumns().contains(col))
        throw core::KovraError(QStringLiteral("unknown right column %1").arg(column));
    writeAsAdministrator(acting, [&](data::Connection& c) {
        // Only an administrator may hold the collection right.
        if (col == QLatin1String("f_termini") && on && !rightsOf(userId).isAdministrator())
            throw RightsError(QStringLiteral("Само администратор може да собира термини"));
        c.exec(data::Sql("update users set " + data::Connection::identifier(col) + '=' + (on ? "1" : "0"))
               + whereUser(userId));
        // Taking away f00 also takes away f_termini in the same transaction, so the collection
        // right does not stay behind with someone who is no longer an administrator. With both at
        // 1, switching f00 off leaves both at 0.
        if (col == QLatin1String("f00") && !on)
            c.exec(data::Sql("update users set f_termini=0") + whereUser(userId));
    });
}

// Unlike setName, this needs the administrator right even for the acting operator's own row.
// user_pwd is not among the accepted columns, so a password cannot be stored unhashed this way.
void Operators::setField(const data::Session& acting, const QString& userId, const QString& column,
                         const QVariant& value)
{
    const QString col = column.toLower();
    if (!operatorTextColumns().contains(col))
        throw core::KovraError(QStringLiteral("unknown operator column %1").arg(column));
    writeAsAdministrator(acting, [&](data::Connection& c) {
        c.exec(data::Sql("update users set " + data::Connection::identifier(col) + "=?", {value}) + whereUser(userId));
    });
}

// An empty user_pwd means no password: list() then reports hasPassword as false, and
// password::verify matches nothing against it.
void Operators::clearPassword(const data::Session& acting, const QString& userId)
{
    writeAsAdministrator(acting, [&](data::Connection& c) {
        c.exec(data::Sql("update users set user_pwd=''") + whereUser(userId));
    });
}

void Operators::setPassword(const data::Session& acting, const QString& userId, const QString& typed)
{
    // Hashed before the transaction opens: it is slow on purpose, and it throws on an empty
    // password, so neither holds up the database.
    const QString hash = password::hash(typed);
    write(acting, ownOrAdministrator(acting, userId), [&](data::Connection& c) {
        c.exec(data::Sql("update users set user_pwd=?", {hash}) + whereUser(userId));
    });
}

void Operators::setName(const data::Session& acting, const QString& userId, const QString& userIme)
{
    write(acting, ownOrAdministrator(acting, userId), [&](data::Connection& c) {
        c.exec(data::Sql("update users set user_ime=?", {leftChars(userIme, 45)}) + whereUser(userId));
    });
}

// The hash carries a random salt, so comparing it with a fresh password::hash of the same text
// fails; password::verify has to do the check.
QString Operators::storedHash(const QString& userId)
{
    return m_conn.scalar(data::Sql("select user_pwd from users") + whereUser(userId)).toString();
}

QList<Operators::Group> Operators::groups()
{
    // The columns are read by position into Group, so the select list and the field order must
    // change together.
    auto rs = m_conn.query(
        "select idgrupausers,grupaus5,cgrupaus5,opis_grupa from grupausers where knig=? order by grupaus5", {m_knig});
    QList<Group> out;
    while (rs.next())
        out.append({rs.value(0).toLongLong(), rs.text(1), rs.text(2), rs.text(3)});
    return out;
}

// Texts that are too long are shortened, not refused: a code of 7 characters keeps its first 5, a
// description its first 25.
void Operators::addGroup(const data::Session& acting, const QString& grupaus5, const QString& opis)
{
    writeAsAdministrator(acting, [&](data::Connection& c) {
        c.exec("insert into grupausers(knig,grupaus5,opis_grupa) values(?,?,?)",
               {m_knig, leftChars(grupaus5, 5), leftChars(opis, 25)});
    });
}

void createFirstAdministrator(data::Connection& conn, int knig, const QString& userId, const QString& userIme,
                              const QString& password)
{
    // Every right; not the flags that narrow what an operator sees (salesperson
    // only, without finance, no stock, receipts without prices, no
    // composition changes), nor the terms collection, a deliberate choice.
    QByteArray cols = "knig,user_id,user_ime,user_pwd";
    // These four values answer to the four names in `cols`. From here each name added needs
    // exactly one value in the same order. An empty password already throws here, before the
    // database is touched.
    QVariantList vals{knig, userId.trimmed(), leftChars(userIme, 45), password::hash(password)};
    for (const QString& c : rightColumns()) {
        // A skipped column is not named in the insert at all, so it gets the table's default. f00
        // is not skipped, and its 1 is what makes this operator an administrator.
        if (c == QLatin1String("f_termini") || isRestriction(c))
            continue;
        cols += ',' + data::Connection::identifier(c);
        vals << 1;
    }
    Operators ops(conn, knig);
    if (userId.trimmed().isEmpty() || userId.trimmed().size() > 5)
        throw core::KovraError(QStringLiteral("the operator code has 1 to 5 characters"));
    if (ops.exists(userId.trimmed()))
        throw core::KovraError(QStringLiteral("operator %1 already exists in tenant %2").arg(userId).arg(knig));
    data::runTransaction(conn, [&](data::Connection& c) {
        data::guardWrite(c, data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any));
        c.exec(data::Sql("insert into users(" + cols + ") values(:vals)").bindList("vals", vals));
    });
}

} // namespace kovra::shell
