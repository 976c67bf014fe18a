#include "data/connection.h"

#include "core/currency.h"
#include "core/heap.h"
#include "core/settings.h"
#include "data/transactionend.h"
#include "data/rowstore.h"
#include "data/writestamps.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <cmath>
#include <exception>
#include <mutex>
#include <vector>

namespace kovra::data {

namespace {
Connection* g_main = nullptr;

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Strict tables keep bad data out; the rules' SQL needs loose GROUP BY and
// double-quoted string literals.
constexpr const char* kSessionSetup =
    "SET SESSION sql_mode='STRICT_TRANS_TABLES,STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
    "NO_ENGINE_SUBSTITUTION,NO_AUTO_CREATE_USER',"
    // Locking reads lock the rows they find, not the gaps beside them, and a
    // plain read sees what was committed when it runs: numbers are taken
    // under their series' lock row (data/numbers.h), not under range locks.
    " SESSION tx_isolation='READ-COMMITTED'";
} // namespace

DbError::DbError(unsigned code, QString sqlState, QString message, QString sql)
    : std::runtime_error(QStringLiteral("[%1] %2").arg(code).arg(message).toStdString()),
      m_code(code), m_sqlState(std::move(sqlState)), m_message(std::move(message)), m_sql(std::move(sql))
{
}

bool DbError::isConnectionLost() const
{
    return m_code == CR_SERVER_GONE_ERROR || m_code == CR_SERVER_LOST || m_code == CR_CONNECTION_ERROR
        || m_code == CR_CONN_HOST_ERROR || m_code == ER_CONNECTION_KILLED;
}
bool DbError::isDuplicateKey() const { return m_code == ER_DUP_ENTRY; }
bool DbError::isDeadlock() const { return m_code == ER_LOCK_DEADLOCK || m_code == ER_LOCK_WAIT_TIMEOUT; }
bool DbError::isConflict() const { return isDeadlock() || m_sqlState == u"40001"; }

QString DbError::duplicateKey() const
{
    // "Duplicate entry '...' for key 'name'": the entry may hold quotes, the
    // name is last.
    if (m_code != ER_DUP_ENTRY || !m_message.endsWith(u'\''))
        return {};
    const qsizetype open = m_message.lastIndexOf(u'\'', m_message.size() - 2);
    return open < 0 ? QString() : m_message.mid(open + 1, m_message.size() - open - 2);
}

ConnectionParams ConnectionParams::fromSettings()
{
    auto& s = core::Settings::instance();
    ConnectionParams p;
    p.host = s.dbHost();
    p.port = s.dbPort();
    p.socket = s.dbSocket();
    p.user = s.dbUser();
    p.password = s.dbPassword();
    p.database = s.dbName();
    p.passwordRequired = true;
    return p;
}

bool ColumnInfo::isPrimaryKey() const { return flags & PRI_KEY_FLAG; }
bool ColumnInfo::isAutoIncrement() const { return flags & AUTO_INCREMENT_FLAG; }
bool ColumnInfo::isBinary() const { return (flags & BINARY_FLAG) && (type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB || type == MYSQL_TYPE_LONG_BLOB || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_STRING) && !(flags & ENUM_FLAG); }

bool ColumnInfo::isNumeric() const
{
    switch (type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE: case MYSQL_TYPE_YEAR: case MYSQL_TYPE_BIT:
        return true;
    default:
        return false;
    }
}

bool ColumnInfo::isCurrency() const
{
    return (type == MYSQL_TYPE_NEWDECIMAL || type == MYSQL_TYPE_DECIMAL) && decimals <= 4;
}

QMetaType ColumnInfo::variantType() const
{
    if (isCurrency())
        return QMetaType::fromType<core::Currency>();
    switch (type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_BIT:
        return QMetaType(QMetaType::LongLong);
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    default:
        return QMetaType(isBinary() ? QMetaType::QByteArray : QMetaType::QString);
    }
}

QVariant decodeValue(const ColumnInfo& col, const char* data, unsigned long len)
{
    if (!data)
        return QVariant(col.variantType());
    if (col.isCurrency())
        return QVariant::fromValue(decodeCurrency(std::string_view(data, len)));
    const QByteArray raw = QByteArray::fromRawData(data, qsizetype(len));
    switch (col.variantType().id()) {
    case QMetaType::Int:
        return raw.toInt();
    case QMetaType::LongLong:
        if (col.type == MYSQL_TYPE_BIT) {
            qlonglong v = 0;
            for (unsigned long i = 0; i < len; ++i)
                v = (v << 8) | (unsigned char)data[i];
            return v;
        }
        if (col.flags & UNSIGNED_FLAG)
            return QVariant(qlonglong(raw.toULongLong()));
        return raw.toLongLong();
    case QMetaType::Double:
        return raw.toDouble();
    // Dates and times by the row store's parsers: the format parser of
    // QDate/QDateTime costs more than the rest of a row.
    case QMetaType::QDate:
        return decodeValue(FieldType::Date, std::string_view(data, len));
    case QMetaType::QDateTime:
        return decodeValue(FieldType::DateTime, std::string_view(data, len));
    case QMetaType::QTime:
        return decodeValue(FieldType::Time, std::string_view(data, len));
    case QMetaType::QByteArray:
        return QByteArray(data, qsizetype(len));
    default:
        return QString::fromUtf8(data, qsizetype(len));
    }
}

// ---------------------------------------------------------------- ResultSet

ResultSet::ResultSet(MYSQL_RES* res, Connection* conn) : m_res(res), m_conn(conn)
{
    if (!m_res)
        return;
    const unsigned n = mysql_num_fields(m_res);
    MYSQL_FIELD* f = mysql_fetch_fields(m_res);
    m_columns.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = fromUtf8(f[i].name);
        c.table = fromUtf8(f[i].table);
        c.orgTable = fromUtf8(f[i].org_table);
        c.orgName = fromUtf8(f[i].org_name);
        c.type = f[i].type;
        c.flags = f[i].flags;
        if (f[i].charsetnr != 63)   // 63 = binary
            c.flags &= ~BINARY_FLAG;
        c.length = f[i].length;
        c.decimals = f[i].decimals;
        m_columns.push_back(std::move(c));
    }
}

ResultSet::~ResultSet()
{
    if (m_res) {
        // An unbuffered result must be drained before the link can be reused.
        while (mysql_fetch_row(m_res)) {
        }
        // Rows left unread that the server could not send still end the
        // transaction: the next statement of the unit is refused.
        MYSQL* link = m_conn ? m_conn->m_mysql : nullptr;
        const bool cutOff = link && mysql_errno(link) != 0;
        mysql_free_result(m_res);
        if (cutOff)
            m_conn->noteFailure(m_conn->lastError(QByteArrayLiteral("(fetching a row)")), true);
    }
}

ResultSet::ResultSet(ResultSet&& o) noexcept
    : m_res(o.m_res), m_conn(o.m_conn), m_row(o.m_row), m_lengths(o.m_lengths), m_columns(std::move(o.m_columns))
{
    o.m_res = nullptr;
    o.m_row = nullptr;
}

int ResultSet::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool ResultSet::next()
{
    if (!m_res)
        return false;
    m_row = mysql_fetch_row(m_res);
    if (m_row) {
        m_lengths = mysql_fetch_lengths(m_res);
        return true;
    }
    // The end of the rows, or the server cut the result off with an error.
    MYSQL* link = m_conn ? m_conn->m_mysql : nullptr;
    if (!link || mysql_errno(link) == 0)
        return false;
    DbError e = m_conn->lastError(QByteArrayLiteral("(fetching a row)"));
    mysql_free_result(m_res);
    m_res = nullptr;
    m_conn->noteFailure(e, true);
    m_conn->fail(e);
    return false;
}

bool ResultSet::isNull(int col) const { return !m_row[col]; }
const char* ResultSet::rawData(int col) const { return m_row[col]; }
unsigned long ResultSet::rawLength(int col) const { return m_lengths[col]; }
QVariant ResultSet::value(int col) const { return decodeValue(m_columns[size_t(col)], m_row[col], m_lengths[col]); }
QString ResultSet::text(int col) const { return m_row[col] ? QString::fromUtf8(m_row[col], qsizetype(m_lengths[col])) : QString(); }

QDate ResultSet::date(int col) const
{
    if (!m_row[col])
        return {};
    return decodeDate(std::string_view(m_row[col], m_lengths[col]));
}

core::Currency ResultSet::amount(int col) const
{
    if (!m_row[col])
        return {};
    // A DECIMAL column straight from its text: long results read millions.
    if (m_columns[size_t(col)].isCurrency())
        return decodeCurrency(std::string_view(m_row[col], m_lengths[col]));
    const QVariant v = value(col);
    if (v.metaType() == QMetaType::fromType<core::Currency>())
        return v.value<core::Currency>();
    return core::Currency::fromString(text(col));
}

// --------------------------------------------------------------- Connection

Connection::Connection(ConnectionParams params) : m_params(std::move(params)) {}

namespace {
QHash<const Connection*, std::vector<std::function<void(bool)>>>& endWork();
} // namespace

Connection::~Connection()
{
    if (g_main == this)
        g_main = nullptr;
    close();
    endWork().remove(this);   // nothing left to put back
}

void Connection::setParams(const ConnectionParams& params)
{
    close();
    m_params = params;
    m_tableKeys.clear();
}

void Connection::open()
{
    close();
    if (m_params.passwordRequired && m_params.password.isEmpty())
        fail(DbError(ER_ACCESS_DENIED_ERROR, QStringLiteral("28000"),
                     QStringLiteral("No database password is set: put db.password in %1 or set KOVRA_DB_PASSWORD")
                         .arg(core::Settings::instance().path())));
    MYSQL* m = mysql_init(nullptr);
    if (!m)
        throw DbError(CR_OUT_OF_MEMORY, QStringLiteral("HY000"), QStringLiteral("out of memory"));
    unsigned timeout = unsigned(std::max(1, (m_params.connectTimeoutMs + 999) / 1000));
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = m_params.host.toUtf8();
    const QByteArray user = m_params.user.toUtf8();
    const QByteArray pass = m_params.password.toUtf8();
    const QByteArray db = m_params.database.toUtf8();
    const QByteArray sock = m_params.socket.toUtf8();
    const bool useSocket = !m_params.socket.isEmpty() && (m_params.host.isEmpty() || m_params.host == QLatin1String("localhost"));
    // Compression saves network bytes; through the local socket it only
    // costs time.
    if (m_params.compress && !useSocket) {
        core::keepFreedHeap();
        mysql_optionsv(m, MYSQL_OPT_COMPRESS, nullptr);
    }
    if (!useSocket && m_params.host == QLatin1String("localhost")) {
        // "localhost" would mean the default socket; the program means the TCP port.
        unsigned proto = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &proto);
    }
    const QByteArray ca = m_params.tlsCa.toUtf8();
    if (m_params.tls) {
        my_bool on = 1;
        mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
        if (!ca.isEmpty()) {
            mysql_optionsv(m, MYSQL_OPT_SSL_CA, ca.constData());
            mysql_optionsv(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        }
    }
    if (!mysql_real_connect(m, host.isEmpty() ? nullptr : host.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), unsigned(m_params.port),
                            useSocket ? sock.constData() : nullptr, CLIENT_FOUND_ROWS)) {
        DbError e(mysql_errno(m), fromUtf8(mysql_sqlstate(m)), fromUtf8(mysql_error(m)));
        mysql_close(m);
        fail(e);
    }
    m_mysql = m;
    // A new link may reach another database or a restarted server: results
    // read before it are not this link's.
    writes::noteAll();
    if (mysql_query(m_mysql, kSessionSetup) != 0) {
        DbError e = lastError(kSessionSetup);
        close();
        fail(e);
    }
    if (afterConnect)
        afterConnect(*this);
}

void Connection::close()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
    // The server drops an open transaction with the link; the guards still
    // open must see their work as lost.
    if (m_txDepth > 0 && !m_txAborted) {
        m_txAborted = true;
        m_abortConflict = false;
        m_abortText = QStringLiteral("the link to the server was closed");
        writes::noteAll();
    }
}

void Connection::noteFailure(const DbError& e, bool resultCutOff)
{
    if (e.isConnectionLost()) {
        close();
        return;
    }
    if (m_txDepth == 0)
        return;
    // A deadlock rolled the whole transaction back on the server; a lock wait
    // that timed out and a result cut off leave it open with part of the
    // unit's work undone. Either way the unit cannot go on, and nothing after
    // this may run or commit outside it.
    if (e.isDeadlock() || resultCutOff)
        abortTransaction(e.text(), e.isDeadlock());
}

void Connection::abortTransaction(const QString& why, bool conflict)
{
    if (m_txDepth == 0 || m_txAborted)
        return;
    m_txAborted = true;
    m_abortConflict = conflict;
    m_abortText = why;
    if (m_mysql)
        mysql_real_query(m_mysql, "ROLLBACK", 8);
    writes::noteAll();
}

DbError Connection::lastError(const QByteArray& sql) const
{
    return DbError(mysql_errno(m_mysql), fromUtf8(mysql_sqlstate(m_mysql)), fromUtf8(mysql_error(m_mysql)),
                   QString::fromUtf8(sql.left(2000)));
}

void Connection::fail(const DbError& e)
{
    if (onError)
        onError(e);
    throw e;
}

void Connection::noteWrite(const QString& table)
{
    if (m_txDepth == 0) {
        writes::mark(table);
        return;
    }
    // Other links see a transaction's writes when it commits: that is when
    // results read before must go. What may not wait (DDL commits on its
    // own) is marked at once as well.
    m_txWrites.insert(table);
    if (table == u"*") {
        writes::mark(table);
        m_heldReads.clear();
    } else {
        m_heldReads.removeIf([&table](const auto& held) { return held.value().table == table; });
    }
}

std::optional<QVariant> Connection::heldRead(const QByteArray& read) const
{
    if (m_txDepth == 0 || m_txAborted)
        return std::nullopt;
    const auto it = m_heldReads.constFind(read);
    if (it == m_heldReads.cend())
        return std::nullopt;
    return it->value;
}

void Connection::keepHeldRead(const QByteArray& read, const QString& table, const QVariant& value)
{
    if (m_txDepth > 0)
        m_heldReads.insert(read, HeldRead{table, value});
}

template <class F>
auto Connection::send(const QByteArray& sql, F&& f) -> decltype(f())
{
    // After the transaction was rolled back, a statement of its remaining
    // guards would run on its own and commit: refuse until they unwind.
    if (m_txAborted)
        fail(rolledBack());
    ensureOpen();
    const QString target = writes::targetOf(sql);
    // Marked once the statement has run (or failed: it may have written).
    const auto marked = qScopeGuard([&] {
        if (!target.isEmpty())
            noteWrite(target);
    });
    if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()) != 0) {
        DbError e = lastError(sql);
        if (e.isConnectionLost() && m_txDepth == 0 && writes::isRead(sql)) {
            // The server dropped us (timeout, restart, kill): a read is sent
            // once more on a new link.
            ++m_reconnects;
            open();
            if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()) != 0)
                fail(lastError(sql));
        } else {
            if (e.isConnectionLost()) {
                close();
                // Anything else may have been carried out before the link
                // broke: sending it again could write twice. Inside a
                // transaction the earlier work is gone as well.
                if (m_txDepth == 0)
                    e = DbError(e.code(), e.sqlState(),
                                QStringLiteral("the link to the server broke while the statement was sent; it may "
                                               "have been carried out and is not sent again (%1)")
                                    .arg(e.text()),
                                e.sql());
            }
            noteFailure(e, false);
            fail(e);
        }
    }
    return f();
}

quint64 Connection::exec(const QString& sql) { return exec(sql.toUtf8()); }

quint64 Connection::exec(const Sql& statement) { return exec(statement.render(*this)); }

quint64 Connection::exec(const QByteArray& sql)
{
    return send(sql, [&]() -> quint64 {
        // A statement that returns rows is drained and discarded.
        if (MYSQL_RES* r = mysql_store_result(m_mysql))
            mysql_free_result(r);
        else if (mysql_field_count(m_mysql) != 0)
            fail(lastError(sql));
        m_affectedRows = mysql_affected_rows(m_mysql);
        if (m_affectedRows == (my_ulonglong)-1)
            m_affectedRows = 0;
        m_lastInsertId = mysql_insert_id(m_mysql);
        return m_affectedRows;
    });
}

ResultSet Connection::query(const QString& sql) { return query(sql.toUtf8()); }

ResultSet Connection::query(const Sql& statement) { return query(statement.render(*this)); }

ResultSet Connection::query(const QByteArray& sql)
{
    return send(sql, [&]() -> ResultSet {
        MYSQL_RES* r = mysql_use_result(m_mysql);
        if (!r && mysql_field_count(m_mysql) != 0)
            fail(lastError(sql));
        m_affectedRows = r ? 0 : mysql_affected_rows(m_mysql);
        m_lastInsertId = mysql_insert_id(m_mysql);
        return ResultSet(r, this);
    });
}

namespace {
QVariant firstValue(ResultSet rs)
{
    if (rs.columnCount() > 0 && rs.next())
        return rs.value(0);
    return {};
}
} // namespace

QVariant Connection::scalar(const QString& sql) { return firstValue(query(sql)); }

QVariant Connection::scalar(const Sql& statement) { return firstValue(query(statement)); }

QByteArray Connection::escape(QByteArrayView utf8)
{
    ensureOpen();
    QByteArray out(utf8.size() * 2 + 1, Qt::Uninitialized);
    unsigned long n = mysql_real_escape_string(m_mysql, out.data(), utf8.constData(), (unsigned long)utf8.size());
    out.truncate(qsizetype(n));
    return out;
}

QByteArray Connection::literal(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QByteArrayLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return v.toByteArray();
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return QByteArrayLiteral("NULL");
        // Without an exponent the server reads it as an exact decimal.
        return QByteArray::number(d, 'f', QLocale::FloatingPointShortest);
    }
    case QMetaType::QVariantList: case QMetaType::QStringList:
        throw std::logic_error("a list where one value belongs (bind lists with Sql::bindList)");
    case QMetaType::QDate:
        return '\'' + v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + '\'';
    case QMetaType::QDateTime:
        return '\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + '\'';
    case QMetaType::QTime:
        return '\'' + v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1() + '\'';
    case QMetaType::QByteArray:
        // Escaped rather than hex: a file's bytes cross the wire and the
        // server's parser once, not twice their size.
        return "_binary'" + escape(v.toByteArray()) + '\'';
    default:
        if (v.metaType() == QMetaType::fromType<core::Currency>())
            return currencyToText(v.value<core::Currency>()).toLatin1();
        return '\'' + escape(v.toString().toUtf8()) + '\'';
    }
}

QByteArray Connection::identifier(const QString& name)
{
    QByteArray n = name.toUtf8();
    n.replace('`', "``");
    return '`' + n + '`';
}

bool Connection::tableExists(const QString& table)
{
    return scalar(Sql("select count(*) from information_schema.tables"
                      " where table_schema=database() and table_name=?",
                      {table}))
               .toInt()
        > 0;
}

bool Connection::columnExists(const QString& table, const QString& column)
{
    return scalar(Sql("select count(*) from information_schema.columns"
                      " where table_schema=database() and table_name=? and column_name=?",
                      {table, column}))
               .toInt()
        > 0;
}

QStringList Connection::tablesWithColumn(const QString& column)
{
    QStringList out;
    ResultSet rs = query(Sql("select c.table_name from information_schema.columns c"
                             " join information_schema.tables t on t.table_schema=c.table_schema"
                             " and t.table_name=c.table_name and t.table_type='BASE TABLE'"
                             " where c.table_schema=database() and c.column_name=? order by c.table_name",
                             {column}));
    while (rs.next())
        out << rs.text(0);
    return out;
}

void Connection::begin()
{
    if (m_txDepth > 0) {
        ++m_txDepth;   // joins the outer transaction
        return;
    }
    exec(QByteArrayLiteral("START TRANSACTION"));
    m_txDepth = 1;
    m_txAborted = false;
    m_abortConflict = false;
    m_abortText.clear();
    m_txWrites.clear();
    m_heldReads.clear();
}

void Connection::commit()
{
    if (m_txDepth <= 0)
        return;
    --m_txDepth;
    if (m_txAborted) {
        // An inner guard, a lost link or a deadlock rolled the work back:
        // committing must not look like success.
        const DbError e = rolledBack();
        if (m_txDepth == 0) {
            m_txAborted = false;
            m_abortConflict = false;
            m_abortText.clear();
            detail::transactionEnded(*this, false);
        }
        fail(e);
    }
    if (m_txDepth > 0)
        return;
    m_heldReads.clear();
    // Never resent (it is no read): on a fresh link COMMIT would succeed with
    // nothing to commit, and the lost work would look saved.
    try {
        exec(QByteArrayLiteral("COMMIT"));
    } catch (...) {
        writes::noteAll();   // committed or not: nobody can tell
        m_txWrites.clear();
        // Rows marked stored stay so: sending them again could store them twice.
        detail::transactionEnded(*this, true);
        throw;
    }
    detail::transactionEnded(*this, true);
    for (const QString& table : std::as_const(m_txWrites))
        writes::mark(table);
    m_txWrites.clear();
}

void Connection::rollback()
{
    if (m_txDepth <= 0)
        return;
    if (!m_txAborted && m_mysql)
        mysql_real_query(m_mysql, "ROLLBACK", 8);
    writes::noteAll();
    m_heldReads.clear();
    --m_txDepth;
    const bool wasAborted = m_txAborted;
    m_txAborted = m_txDepth > 0;
    if (!m_txAborted) {
        m_abortConflict = false;
        m_abortText.clear();
        // Runs while the failure unwinds (a Transaction's destructor): what
        // puts the client's side back cannot fail the rollback.
        try {
            detail::transactionEnded(*this, false);
        } catch (...) {
        }
    } else if (!wasAborted) {
        m_abortText = QStringLiteral("an inner unit of work failed");
    }
}

DbError Connection::rolledBack() const
{
    // What ended the transaction decides what the caller sees: a conflict
    // (deadlock, lock wait) stays one, so that the outermost runner runs the
    // whole unit again even when an inner handler swallowed the first error.
    return DbError(0, m_abortConflict ? QStringLiteral("40001") : QStringLiteral("40000"),
                   m_abortText.isEmpty() ? QStringLiteral("transaction was rolled back")
                                         : QStringLiteral("transaction was rolled back (%1)").arg(m_abortText));
}

const Connection::TableKeys& Connection::tableKeys(const QString& table)
{
    const QString name = table.toLower();
    auto it = m_tableKeys.find(name);
    if (it != m_tableKeys.end())
        return *it;
    TableKeys keys;
    {
        ResultSet rs = query(Sql("SELECT column_name FROM information_schema.statistics WHERE table_schema=DATABASE()"
                                 " AND LOWER(table_name)=? AND index_name='PRIMARY' ORDER BY seq_in_index",
                                 {name}));
        while (rs.next())
            keys.primaryKey << rs.text(0);
    }
    {
        ResultSet rs = query(Sql("SELECT column_name FROM information_schema.columns WHERE table_schema=DATABASE()"
                                 " AND LOWER(table_name)=? AND extra LIKE '%auto_increment%'",
                                 {name}));
        if (rs.next())
            keys.autoIncrement = rs.text(0);
    }
    return *m_tableKeys.insert(name, keys);
}

void Connection::pauseBeforeRetry(int attempt)
{
    const int ceilingMs = std::min(10 * attempt, 120);
    QThread::msleep(1 + QRandomGenerator::global()->bounded(ceilingMs + 1));
}

unsigned long Connection::serverThreadId() const { return m_mysql ? mysql_thread_id(m_mysql) : 0; }

Connection& Connection::main()
{
    if (!g_main) {
        static Connection fallback(ConnectionParams::fromSettings());
        g_main = &fallback;
    }
    return *g_main;
}

void Connection::setMain(Connection* c) { g_main = c; }

// -------------------------------------------------------------- work at the end of a transaction

namespace {
// By connection; the program's connections live on one thread. Never destroyed: a connection
// held in a static may close after the program's other statics are gone, and still looks here.
QHash<const Connection*, std::vector<std::function<void(bool)>>>& endWork()
{
    static auto* lists = new QHash<const Connection*, std::vector<std::function<void(bool)>>>;
    return *lists;
}
} // namespace

void whenTransactionEnds(Connection& c, std::function<void(bool committed)> then)
{
    if (!c.inTransaction()) {
        then(true);
        return;
    }
    endWork()[&c].push_back(std::move(then));
}

namespace detail {

void transactionEnded(Connection& c, bool committed)
{
    const auto it = endWork().find(&c);
    if (it == endWork().end())
        return;
    const std::vector<std::function<void(bool)>> work = std::move(*it);
    endWork().erase(it);
    std::exception_ptr first;
    for (auto w = work.rbegin(); w != work.rend(); ++w) {
        try {
            (*w)(committed);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace detail

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& c) : m_conn(c) { m_conn.begin(); }

Transaction::~Transaction()
{
    if (!m_done)
        m_conn.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_conn.commit();
}

} // namespace kovra::data
