#pragma once
// In-memory tables with field definitions in code, and SQL over them
// (SQLite in memory) with the same Dataset interface.

#include "data/dataset.h"
#include "data/query.h"

#include <QHash>

struct sqlite3;

namespace kovra::data {

class MemTable : public Dataset {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    void addFieldDef(const QString& name, FieldType type, int size = 0);
    void clearFieldDefs();
    // Creates the fields from the definitions and opens the empty table.
    void createTable();
    void emptyTable();
    // A named sort order; setIndexName("") returns to insertion order.
    void addIndex(const QString& name, const QString& fields);
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    // Structure and rows of another dataset (visible rows, data fields).
    void copyFrom(Dataset& source);

    // Bumped by every change of rows or structure (MemQuery reloads by it).
    quint64 generation() const { return m_generation; }

protected:
    void doOpen() override;
    void doClose() override;
    void writeInsert(int) override { ++m_generation; }
    void writeUpdate(int, const RowEntry&) override { ++m_generation; }
    void writeDelete(int) override { ++m_generation; }
    void afterWrite() override;

private:
    friend class MemDatabase;
    void applyIndex();
    std::vector<std::pair<int, FieldType>> indexColumns() const;
    bool rowLess(const char* a, const char* b, const std::vector<std::pair<int, FieldType>>& cols) const;
    std::vector<ColumnDef> m_defs;
    QHash<QString, QString> m_indexes;
    QString m_indexName;
    quint64 m_generation = 1;
    bool m_created = false;
};

// Memory tables by name, mirrored into one in-memory SQLite database when a
// MemQuery runs.
class MemDatabase : public QObject {
    Q_OBJECT
public:
    explicit MemDatabase(QObject* parent = nullptr);
    ~MemDatabase() override;
    static MemDatabase& global();

    void addTable(const QString& name, MemTable* table);
    void removeTable(const QString& name);
    MemTable* table(const QString& name) const;

    sqlite3* handle();
    // Copies every registered table whose rows changed since the last sync.
    void sync();

private:
    struct Entry { QPointer<MemTable> table; quint64 loaded = 0; QString name; };
    void load(Entry& e);
    void exec(const QByteArray& sql);
    QHash<QString, Entry> m_tables;
    sqlite3* m_db = nullptr;
};

class MemQuery : public Dataset {
    Q_OBJECT
public:
    explicit MemQuery(QObject* parent = nullptr);
    ~MemQuery() override;

    void setDatabase(MemDatabase* db) { m_db = db; }
    MemDatabase& database() const;

    QStringList& sql() { return m_sql; }
    void setSql(const QString& text);
    void setSql(const QStringList& lines);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    int paramCount();
    Param& param(int index);
    Param& paramByName(const QString& name);
    void setParam(const QString& name, const QVariant& value);

protected:
    void doOpen() override;

private:
    void ensureParams();
    QStringList m_sql;
    QString m_parsedText;
    ParamList m_params;
    MemDatabase* m_db = nullptr;
};

} // namespace kovra::data
