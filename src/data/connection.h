#pragma once
// One logical database connection over MariaDB Connector/C: compressed
// protocol over TCP (not through the local socket), short connect timeout,
// a new link when the old one is gone. A read that finds the link gone is
// sent once more on the new link; a write never is (the server may have
// carried it out before the link broke).

#include "core/currency.h"
#include "data/sql.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

typedef struct st_mysql MYSQL;
typedef struct st_mysql_res MYSQL_RES;

namespace kovra::data {

class DbError : public std::runtime_error {
public:
    DbError(unsigned code, QString sqlState, QString message, QString sql = {});
    unsigned code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }
    QString text() const { return m_message; }
    QString sql() const { return m_sql; }
    bool isConnectionLost() const;   // the server went away or the link broke
    bool isDuplicateKey() const;     // 1062
    bool isDeadlock() const;         // 1213 or lock wait timeout 1205
    // Lost to another workstation: a deadlock, a lock wait, a transaction
    // rolled back after one, a lost race (SQLSTATE 40001). Worth running the
    // whole unit again.
    bool isConflict() const;
    // The unique key a duplicate entry (1062) was refused by, as the schema
    // names it; empty for other errors.
    QString duplicateKey() const;

private:
    unsigned m_code;
    QString m_sqlState;
    QString m_message;
    QString m_sql;
};

struct ConnectionParams {
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString socket;          // unix socket; used when host is "localhost" and set
    QString user;
    QString password;
    QString database;
    int connectTimeoutMs = 2000;
    bool compress = true;    // over TCP only
    // The installation's account: open() refuses it without a password.
    bool passwordRequired = false;
    // TLS: the link is refused unless encrypted; with a CA file the server's
    // certificate and name are verified against it.
    bool tls = false;
    QString tlsCa;

    // Installation settings (host, port, socket, user, password, schema).
    static ConnectionParams fromSettings();
};

// Column metadata of a result.
struct ColumnInfo {
    QString name;       // label in the result
    QString table;      // table alias
    QString orgTable;   // real table
    QString orgName;    // real column
    int type = 0;       // enum_field_types
    unsigned flags = 0; // NOT_NULL_FLAG, PRI_KEY_FLAG, AUTO_INCREMENT_FLAG...
    unsigned long length = 0;
    unsigned decimals = 0;
    bool isPrimaryKey() const;
    bool isAutoIncrement() const;
    bool isNumeric() const;
    bool isBinary() const;
    // A DECIMAL with at most four decimals: read exactly as core::Currency.
    bool isCurrency() const;
    QMetaType variantType() const;
};

// A result read row by row straight from the server (unbuffered): the caller
// keeps what it needs and the client library holds one row at a time.
//
// A row that cannot be fetched (the server ended the result with an error: a
// deadlock hitting a locking read half-way, a lock wait that timed out, a
// broken link) is an error like any other, thrown by next() through the
// connection, never taken for the end of the rows.
class Connection;
class ResultSet {
public:
    ResultSet(MYSQL_RES* res, Connection* conn);
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    ResultSet(ResultSet&& other) noexcept;

    int columnCount() const { return int(m_columns.size()); }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    int columnIndex(const QString& name) const;   // case-insensitive, -1 if none

    bool next();                                  // advances; false at the end; throws DbError
    bool isNull(int col) const;
    const char* rawData(int col) const;
    unsigned long rawLength(int col) const;
    QVariant value(int col) const;                // typed by the column's type
    QString text(int col) const;
    // A DATE column as the datasets read it: invalid for NULL or a zero date.
    QDate date(int col) const;
    // An amount, exact: a DECIMAL column as it is, whole numbers and other
    // exact text parsed; NULL gives 0.
    core::Currency amount(int col) const;

private:
    MYSQL_RES* m_res = nullptr;
    Connection* m_conn = nullptr;
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
    std::vector<ColumnInfo> m_columns;
};

QVariant decodeValue(const ColumnInfo& col, const char* data, unsigned long len);

class Connection {
public:
    explicit Connection(ConnectionParams params = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectionParams& params() const { return m_params; }
    void setParams(const ConnectionParams& params);   // closes an open link

    void open();                 // throws DbError
    void close();
    bool isOpen() const { return m_mysql != nullptr; }
    void ensureOpen() { if (!isOpen()) open(); }

    // Statements. Each throws DbError. When the link is found gone outside a
    // transaction, a new one is opened; a read (writes::isRead: SELECT, SHOW,
    // SET, USE...) is then sent once more, anything else fails with an error
    // saying it may have been carried out. Inside a transaction a lost link
    // is an error for every statement: the transaction's work is gone.
    quint64 exec(const QString& sql);
    quint64 exec(const QByteArray& sql);
    quint64 exec(const Sql& statement);
    ResultSet query(const QString& sql);
    ResultSet query(const QByteArray& sql);
    ResultSet query(const Sql& statement);
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString& sql);
    QVariant scalar(const Sql& statement);
    // `?` placeholders taking `values` in order: exec("delete from t where k=?", {k}).
    quint64 exec(const char* text, const QVariantList& values) { return exec(Sql(text, values)); }
    ResultSet query(const char* text, const QVariantList& values) { return query(Sql(text, values)); }
    QVariant scalar(const char* text, const QVariantList& values) { return scalar(Sql(text, values)); }

    quint64 lastInsertId() const { return m_lastInsertId; }
    quint64 affectedRows() const { return m_affectedRows; }

    // An identifier from a fixed list in the caller, quoted with backticks.
    static QByteArray identifier(const QString& name);

    // Tables (views too) and columns of the current database.
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    // Base tables that have a column of that name, in name order.
    QStringList tablesWithColumn(const QString& column);

    // The primary key (in key order) and the auto-increment column of a table
    // as the server defines them, read once per table. Result metadata loses
    // these flags when the server sorts a join through a temporary table.
    struct TableKeys {
        QStringList primaryKey;
        QString autoIncrement;
    };
    const TableKeys& tableKeys(const QString& table);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }
    // What a locking read (`read`, as sent) of `table` gave in the open
    // transaction: its rows stay as read until the transaction ends, so the
    // same read again gives the same answer unless the transaction itself
    // wrote `table` since (then, and outside a transaction, none). For the
    // write guard's reads, which every write of a unit repeats.
    std::optional<QVariant> heldRead(const QByteArray& read) const;
    void keepHeldRead(const QByteArray& read, const QString& table, const QVariant& value);
    // Ends the open transaction at once (ROLLBACK) while its guards remain:
    // every later statement and commit of it fails with `why`. A conflict
    // (lost to another workstation) is run again by the outermost runner.
    void abortTransaction(const QString& why, bool conflict);

    // Called after every successful (re)connect, and on every database error
    // before it is thrown.
    std::function<void(Connection&)> afterConnect;
    std::function<void(const DbError&)> onError;

    // A short random pause before retrying work that lost a race for a
    // number or a lock, growing with the attempt, so two workstations that
    // collided do not collide again in step.
    static void pauseBeforeRetry(int attempt);

    int reconnectCount() const { return m_reconnects; }
    unsigned long serverThreadId() const;
    MYSQL* handle() { return m_mysql; }

    // The program's one connection (DM1->MyConn1); tests may install another.
    static Connection& main();
    static void setMain(Connection* c);

private:
    friend class Query;       // escapes the cells of its writes as stored
    friend class Sql;         // turns the values of a statement into literals
    friend class ParamList;   // and the parameters of a dataset's statement
    friend class ResultSet;   // reports a row it could not fetch
    // SQL literal for a value: NULL, a number, an amount (core::Currency) to
    // the last decimal, a date, or a quoted and escaped string. Doubles go
    // as the shortest decimal text that reads back as the same double.
    // Statements outside the data layer take values through Sql.
    QByteArray literal(const QVariant& value);
    QByteArray escape(QByteArrayView utf8);
    template <class F> auto send(const QByteArray& sql, F&& f) -> decltype(f());
    void noteWrite(const QString& table);
    DbError lastError(const QByteArray& sql) const;
    DbError rolledBack() const;
    void fail(const DbError& e);
    // A statement or a fetch failed with `e`: when that ended the open
    // transaction (a deadlock, a lock wait that timed out, a broken link, a
    // result cut off), the rest of the unit must not run on its own.
    void noteFailure(const DbError& e, bool resultCutOff);

    ConnectionParams m_params;
    MYSQL* m_mysql = nullptr;
    quint64 m_lastInsertId = 0;
    quint64 m_affectedRows = 0;
    int m_txDepth = 0;           // guards begun and not yet finished
    int m_reconnects = 0;
    bool m_txAborted = false;    // the server's transaction is gone while guards remain
    bool m_abortConflict = false; // it ended in a conflict: the runner tries the unit again
    QString m_abortText;
    QSet<QString> m_txWrites;    // tables the open transaction wrote, marked at its COMMIT
    struct HeldRead {
        QString table;
        QVariant value;
    };
    QHash<QByteArray, HeldRead> m_heldReads;   // by statement, for the open transaction
    QHash<QString, TableKeys> m_tableKeys;
};

// Begins a transaction; rolls it back on destruction unless committed.
// Nested guards join the outer transaction; once any of them rolls back, every
// statement and commit fails until the outermost guard has ended.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_conn;
    bool m_done = false;
};

} // namespace kovra::data
