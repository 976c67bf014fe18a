#pragma once
// A dataset over SQL: numbered statement lines, :name parameters sent as
// escaped literals, editing through the key of one updating table, cached
// updates applied in batches, and master-detail through a DataSource.

#include "data/dataset.h"

#include <QStringList>

namespace kovra::data {

class Connection;
class Sql;
class WriteRule;
struct KeptResult;
struct ColumnInfo;

class Param {
public:
    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    void setValue(const QVariant& v) { m_value = v; }
    void setAsString(const QString& v) { m_value = v; }
    void setAsInteger(int v) { m_value = v; }
    void setAsLargeInt(qint64 v) { m_value = qlonglong(v); }
    void setAsFloat(double v) { m_value = v; }
    void setAsDate(const QDate& v) { m_value = v; }
    void setAsDateTime(const QDateTime& v) { m_value = v; }
    void clear() { m_value = QVariant(); }

    QString asString() const { return m_value.toString(); }
    int asInteger() const { return m_value.toInt(); }

private:
    friend class ParamList;
    QString m_name;
    QVariant m_value;
};

// The :name placeholders of a statement, one entry per occurrence, in text
// order. A name used twice takes the value given to its first occurrence.
class ParamList {
public:
    // Re-reads the placeholders of `sql`; values of names that stay are kept.
    void parse(const QString& sql);
    int count() const { return int(m_params.size()); }
    Param& at(int i);
    Param* find(const QString& name);          // first occurrence, case-insensitive
    Param& byName(const QString& name, const QString& owner);   // throws DatasetError
    // The statement with every placeholder replaced by the connection's
    // literal of the value of the first occurrence of its name.
    QByteArray substitute(Connection& c) const;
    // Placeholder positions for binders that number distinct names (SQLite).
    QString numbered(QStringList* distinctNames) const;

private:
    struct Slot { int start; int length; int param; };
    QString m_sql;
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Param>> m_params;
};

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // ---- statement (numbered lines, 0-based)
    QStringList& sql();
    void setSql(const QString& text);
    void setSql(const QStringList& lines);
    QString sqlLine(int i) const;
    void setSqlLine(int i, const QString& text);
    void addLine(const QString& text);
    // Replaces the last line that starts with "order by" (or adds one).
    void replaceOrderBy(const QString& line);
    QString sqlText() const;

    // ---- parameters
    int paramCount();
    Param& param(int index);
    Param& paramByName(const QString& name);   // throws DatasetError when missing
    Param* findParam(const QString& name);
    void setParam(const QString& name, const QVariant& value);

    // ---- connection and statements
    void setConnection(Connection* c) { m_conn = c; }
    Connection& connection() const;
    quint64 execSQL();            // rows affected
    void refresh();               // re-runs the statement on the server, keeps the current row by key
    // Opens whose statement, parameter values included, equals one this
    // query read less than maxAgeMs ago are served from that result, unless
    // this program wrote to one of `tables` since (any connection, any
    // statement that may write them; a transaction's writes count from its
    // COMMIT). Other workstations' changes are seen at most maxAgeMs late.
    // Inside a transaction of the query's connection only while it has
    // written none of `tables` (at READ COMMITTED a plain read there sees
    // what one outside would); never for a locking read, never on
    // refresh(). For names, pick lists and items that bulk entry repeats,
    // never for a check that decides a write; `tables` must name every
    // table the statement reads. Up to `most` results are kept (each small,
    // the oldest go first); 0 switches it off. Setting it again drops what
    // was kept.
    void setResultReuse(int maxAgeMs, const QStringList& tables, int most = 16);

    // The texts of a column as read, each once, in the order of the visible
    // rows (a null as an empty text): the keys a caller reads names for,
    // without decoding every row (rows in key order repeat the row before).
    QStringList distinctTexts(const QString& column) const;

    // ---- updating
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    void setUpdatingTable(const QString& table) { m_updatingTable = table; }
    QString updatingTable() const;
    void setKeyFields(const QString& fields) { m_keyFieldsText = fields; }
    QString keyFields() const;
    // An UPDATE or DELETE that finds no row (or more than one) is an error.
    void setStrictUpdate(bool on) { m_strict = on; }
    // The write guard's rule (data/guard.h), built afresh for each write:
    // every write of this dataset to the server (a post or delete without
    // cached updates, applyUpdates, applyInsertsIf, the apply on close)
    // runs in a transaction that passes it first. A dataset without a rule
    // writes nothing: the write is refused (DatasetError).
    void setWriteRule(std::function<WriteRule()> rule) { m_writeRule = std::move(rule); }

    // ---- cached updates
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cached; }
    void applyUpdates();          // one transaction; the log is cleared on success
    void commitUpdates();         // applies what is still pending, then clears the log
    void cancelUpdates();         // restores the rows as last applied
    bool updatesPending() const;
    // Appended rows that go in one statement, outside a transaction: sent as
    // one multi-row INSERT that the server carries out only when `condition`
    // holds as it writes (rows the condition reads are share-locked by the
    // statement, so a change to them waits until the rows are stored). The
    // condition reads other tables only and is evaluated once. True: the
    // rows are stored and the log is cleared. False: nothing was written and
    // the cache is as it was, because the condition did not hold, the
    // statement lost a lock race, or the changes are of another shape
    // (updates, deletes, several statements); the caller then applies them
    // the ordinary way.
    bool applyInsertsIf(const Sql& condition);
    int postCount() const { return m_postCount; }
    void resetPostCount() { m_postCount = 0; }
    // Apply after every n-th post (0: only when asked, on close and on master moves).
    void setApplyEvery(int n) { m_applyEvery = n; }
    int applyEvery() const { return m_applyEvery; }

    // ---- master-detail: parameters named like master fields take their
    // values on every move of the master and the query reopens.
    void setMasterSource(DataSource* src);
    DataSource* masterSource() const { return m_master; }
    // Writes the pending rows of a cached detail before its master moves, in
    // place of applyUpdates, for an owner that writes them its own way (under
    // a lock, in its own transaction). What it throws stops the move: the
    // detail keeps its parameters and its pending rows.
    std::function<void(Query&)> applyBeforeMasterMove;

protected:
    void doOpen() override;
    void doClose() override;
    void writeInsert(int storeIndex) override;
    void writeUpdate(int storeIndex, const RowEntry& oldRow) override;
    void writeDelete(int storeIndex) override;
    void afterWrite() override;
    void beforeCloseHook() override;
    bool canModify() const override { return !m_readOnly; }

private:
    struct Private;
    void ensureParams();
    QByteArray boundSql();
    // Opens from the server, or from a kept result when mayReuse.
    void read(bool mayReuse);
    void masterMoved(bool scrolled);
    // Sets the fields from a result's columns; the BIT columns' indexes.
    std::vector<int> takeColumns(const std::vector<ColumnInfo>& cols);
    void loadKept(const KeptResult& k);
    void prepareLayout();
    QByteArray cellLiteral(const char* row, int col, bool forInsert);
    QByteArray whereKey(const char* row);
    bool sameCell(const char* a, const char* b, int col) const;
    struct InsertBatch {
        QByteArray sql;
        std::vector<int> rows;   // store indexes, in the order of the values
        bool generated = false;  // the server numbers the auto-increment column
    };
    bool rowDiffers(const char* row, const char* original) const;
    void execUpdate(const char* row, const char* original);
    void execDelete(const std::vector<const char*>& rows);
    // Runs `write` in a transaction (the caller's, when one is open) after
    // the write rule passed in it.
    void guardedWrite(const std::function<void()>& write);
    WriteRule writeRule() const;
    // guard: a condition the server checks on the first value of the first
    // batch (applyInsertsIf)
    std::vector<InsertBatch> planInserts(const std::vector<int>& storeRows, const QByteArray& guard = {});
    std::vector<std::pair<int, qint64>> runInserts(const std::vector<InsertBatch>& batches);
    std::vector<std::pair<int, qint64>> execInserts(const std::vector<int>& storeRows);
    void loadServerSettings();
    void setCell(int storeIndex, int col, const QVariant& v);
    void clearUpdateLog();

    QStringList m_sql;
    ParamList m_params;
    bool m_paramsDirty = true;
    Connection* m_conn = nullptr;
    bool m_readOnly = false;
    bool m_strict = true;
    std::function<WriteRule()> m_writeRule;
    bool m_cached = false;
    int m_postCount = 0;
    int m_applyEvery = 0;
    QString m_updatingTable;
    QString m_keyFieldsText;
    QPointer<DataSource> m_master;
    QList<QMetaObject::Connection> m_masterLinks;
    std::unique_ptr<Private> p;
};

} // namespace kovra::data
