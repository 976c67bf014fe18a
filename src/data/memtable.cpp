/*
 * Keeps table rows in memory, orders them by an index and lets SQL run over them through an
 * in-memory SQLite database. A MemTable holds its rows in the Dataset row store; MemDatabase keeps
 * a SQL copy of each registered table and reloads it when the table's generation differs from the
 * one last loaded. MemQuery::doOpen drives this: it syncs the copies, binds the parameters, runs
 * the statement and encodes the result into its own store. Changes made to a SQL copy are not
 * carried back to its table.
 */
#include "data/memtable.h"

#include "data/dataset_p.h"
#include "data/memrows.h"
#include "data/rowstore.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

namespace kovra::data {

namespace {

int compareCells(const RowStore& st, FieldType t, const char* a, const char* b, int col)
{
    const bool na = st.isNull(a, col), nb = st.isNull(b, col);
    // When only a is null the result is 0 - 1 = -1, so a sorts before b; two nulls give 0 and the
    // next index column decides.
    if (na || nb)
        return int(nb) - int(na);   // nulls first
    const std::string_view x = st.bytes(a, col), y = st.bytes(b, col);
    if (t == FieldType::Currency) {
        const core::Currency cx = decodeCurrency(x), cy = decodeCurrency(y);
        return cx < cy ? -1 : cx > cy ? 1 : 0;
    }
    // Stored numbers are text, and as bytes 10 would come before 9, so they are decoded before
    // they are compared.
    if (isNumericType(t) || t == FieldType::Boolean) {
        const double dx = decodeValue(FieldType::Float, x).toDouble();
        const double dy = decodeValue(FieldType::Float, y).toDouble();
        return dx < dy ? -1 : dx > dy ? 1 : 0;
    }
    // Dates are stored as ISO text and strings as UTF-8: byte order is their order.
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// These names do two jobs: typeFromDecl maps them back to the field type when a query reads the
// column, and SQLite derives the column's affinity from the words inside them, such as REAL in
// CURRENCY_REAL or INT in BOOLEAN_INT. A new name has to be added to both functions.
const char* declType(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return "INTEGER";
    case FieldType::LargeInt: return "BIGINT";
    case FieldType::Float: return "DOUBLE";
    case FieldType::Currency: return "CURRENCY_REAL";
    case FieldType::Boolean: return "BOOLEAN_INT";
    case FieldType::Date: return "DATE_TEXT";
    case FieldType::DateTime: return "DATETIME_TEXT";
    case FieldType::Time: return "TIME_TEXT";
    case FieldType::Memo: return "TEXT";
    case FieldType::Blob: return "BLOB";
    case FieldType::String: break;
    }
    return "VARCHAR";
}

bool typeFromDecl(const char* decl, FieldType* t)
{
    // SQLite reports no declared type for an expression such as sum(x); false then tells
    // MemQuery::doOpen to find the type from the values.
    if (!decl)
        return false;
    static const std::pair<const char*, FieldType> map[] = {
        {"INTEGER", FieldType::Integer}, {"BIGINT", FieldType::LargeInt}, {"DOUBLE", FieldType::Float},
        {"CURRENCY_REAL", FieldType::Currency}, {"BOOLEAN_INT", FieldType::Boolean}, {"DATE_TEXT", FieldType::Date},
        {"DATETIME_TEXT", FieldType::DateTime}, {"TIME_TEXT", FieldType::Time}, {"TEXT", FieldType::Memo},
        {"BLOB", FieldType::Blob}, {"VARCHAR", FieldType::String}};
    for (const auto& [name, type] : map)
        if (qstricmp(decl, name) == 0) {
            *t = type;
            return true;
        }
    return false;
}

QByteArray quoted(const QString& name)
{
    QByteArray n = name.toUtf8();
    // A quote inside a name is doubled, as SQL asks: a"b becomes "a""b".
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

} // namespace

// ================================================================= MemTable

MemTable::MemTable(QObject* parent) : Dataset(parent) {}

MemTable::~MemTable() = default;

void MemTable::addFieldDef(const QString& name, FieldType type, int size)
{
    if (isActive())
        throw error(QStringLiteral("field definitions cannot change while the table is open"));
    ColumnDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    m_defs.push_back(d);
    m_created = false;
}

void MemTable::clearFieldDefs()
{
    if (isActive())
        throw error(QStringLiteral("field definitions cannot change while the table is open"));
    m_defs.clear();
    m_created = false;
}

void MemTable::createTable()
{
    close();
    m_created = true;
    open();
}

void MemTable::doOpen()
{
    if (m_defs.empty())
        throw error(QStringLiteral("no field definitions"));
    setColumns(m_defs);
    // Opening and closing both raise the generation, so the next sync reloads the SQL copy with
    // the columns and rows that now apply.
    ++m_generation;
}

void MemTable::doClose() { ++m_generation; }

void MemTable::emptyTable()
{
    if (!isActive())
        return;
    guarded([&] {
        // An edit in progress is dropped first, while the store still has its rows.
        cancel();
        store().reset(store().columns());
        ++m_generation;
        resetCursorAfterLoad();
        notifyReset();
    });
}

void MemTable::addIndex(const QString& name, const QString& fields)
{
    // Names are stored in lower case, so lookups ignore case, and adding a name again replaces its
    // fields. The field list is not checked until indexColumns uses it.
    m_indexes.insert(name.toLower(), fields);
}

void MemTable::setIndexName(const QString& name)
{
    // An empty name is allowed and ends the ordering: applyIndex then returns at once and the rows
    // stay in the order they have.
    if (!name.isEmpty() && !m_indexes.contains(name.toLower()))
        throw error(QStringLiteral("index '%1' not found").arg(name));
    m_indexName = name;
    if (isActive()) {
        guarded([&] {
            checkBrowseMode();
            applyIndex();
        });
    }
}

std::vector<std::pair<int, FieldType>> MemTable::indexColumns() const
{
    std::vector<std::pair<int, FieldType>> cols;
    if (m_indexName.isEmpty())
        return cols;
    for (const QString& n : splitNames(m_indexes.value(m_indexName.toLower()))) {
        const Field* f = fieldByName(n);
        if (f->kind() != FieldKind::Data)
            throw error(QStringLiteral("index field '%1' is not a data field").arg(n));
        // compareCells addresses the row store by column, not by field, so the column number is
        // looked up by name.
        for (size_t i = 0; i < columns().size(); ++i)
            if (columns()[i].name.compare(f->name(), Qt::CaseInsensitive) == 0)
                cols.emplace_back(int(i), columns()[i].type);
    }
    return cols;
}

bool MemTable::rowLess(const char* a, const char* b, const std::vector<std::pair<int, FieldType>>& cols) const
{
    for (const auto& [col, type] : cols) {
        const int c = compareCells(store(), type, a, b, col);
        if (c)
            return c < 0;
    }
    return false;
}

void MemTable::applyIndex()
{
    const auto cols = indexColumns();
    if (cols.empty())
        return;
    const Bookmark b = bookmark();
    auto& rows = store().rows;
    // The store itself is reordered, not just a view of it. The sort is stable, so rows with equal
    // keys keep their order, and the bookmark taken above finds the current row again at its new
    // position.
    std::stable_sort(rows.begin(), rows.end(), [&](const RowEntry& x, const RowEntry& y) { return rowLess(x.data, y.data, cols); });
    rebuildVisible();
    restoreCursor(storeIndexOfBookmark(b));
    notifyReset();
}

void MemTable::afterWrite()
{
    // A posted row moves to its place in the active index.
    const auto cols = indexColumns();
    if (cols.empty() || currentRow() < 0)
        return;
    auto& rows = store().rows;
    const int s = visibleToStore(currentRow());
    const RowEntry e = rows[size_t(s)];
    const Bookmark b = e.id;
    rows.erase(rows.begin() + s);
    // The search needs the remaining rows in index order, which is why the changed row was taken
    // out first. With keys 10, 20, 30 and 20 changed to 35, the place found is 2 and the row
    // moves; changed to 25, the place is 1, where it was, and the visible rows need no rebuilding.
    auto pos = std::upper_bound(rows.begin(), rows.end(), e, [&](const RowEntry& x, const RowEntry& y) { return rowLess(x.data, y.data, cols); });
    if (pos - rows.begin() == s) {
        rows.insert(pos, e);
        return;
    }
    rows.insert(pos, e);
    rebuildVisible();
    restoreCursor(storeIndexOfBookmark(b));
    notifyReset();
}

void MemTable::copyFrom(Dataset& source)
{
    if (!source.isActive())
        throw error(QStringLiteral("the source dataset is closed"));
    std::vector<ColumnDef> defs;
    // Each field of the source becomes a plain column here, whatever its kind, so the values of
    // calculated fields are copied as data.
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field* f = source.field(i);
        ColumnDef d;
        d.name = f->name();
        d.type = f->dataType();
        d.size = f->size();
        defs.push_back(d);
    }
    guarded([&] {
        close();
        m_defs = defs;
        m_created = true;
        open();
        disableControls();
        const int n = source.rowCount();
        std::vector<QVariant> values(defs.size());
        auto& st = store();
        st.rows.reserve(size_t(n));
        // Rows built for this table come encoded already: their bytes are
        // copied as they are.
        const auto* built = qobject_cast<const MemRows*>(&source);
        std::vector<RowStore::Cell> cells(defs.size());
        for (int r = 0; r < n; ++r) {
            RowEntry e;
            // This path reads the source's store by row number, which agrees with rowCount only
            // while the visible rows match the stored ones; MemRows::moveInto rebuilds them before
            // it calls.
            if (built) {
                const RowStore& from = built->encodedRows();
                const char* row = from.rows[size_t(r)].data;
                for (size_t c = 0; c < defs.size(); ++c) {
                    cells[c].null = from.isNull(row, int(c));
                    const std::string_view b = cells[c].null ? std::string_view() : from.bytes(row, int(c));
                    cells[c].p = b.data();
                    cells[c].len = quint32(b.size());
                }
                e.data = st.encode(cells.data());
            } else {
                for (size_t c = 0; c < defs.size(); ++c)
                    values[c] = source.valueAt(r, int(c));
                e.data = encodeValues(values);
            }
            // Ids come from this table's store, not from the source, so a bookmark of the source
            // does not carry over.
            e.id = st.newId();
            st.rows.push_back(e);
        }
        // open raised the generation while the table was still empty; it is raised again now that
        // the rows are in.
        ++m_generation;
        resetCursorAfterLoad();
        enableControls();
        notifyReset();
    });
}

// ============================================================== MemDatabase

MemDatabase::MemDatabase(QObject* parent) : QObject(parent) {}

MemDatabase::~MemDatabase()
{
    if (m_db)
        sqlite3_close(m_db);
}

MemDatabase& MemDatabase::global()
{
    static MemDatabase db;
    return db;
}

void MemDatabase::addTable(const QString& name, MemTable* table)
{
    // The key is in lower case so that lookups ignore case, while the entry keeps the name as
    // given for the SQL table.
    const QString key = name.toLower();
    m_tables[key] = Entry{table, 0, name};
    connect(table, &QObject::destroyed, this, [this, key] { m_tables.remove(key); });
}

void MemDatabase::removeTable(const QString& name)
{
    const QString key = name.toLower();
    auto it = m_tables.find(key);
    if (it == m_tables.end())
        return;
    m_tables.erase(it);
    // IF EXISTS covers a table that was registered but never synced and so has no SQL copy yet.
    exec("DROP TABLE IF EXISTS " + quoted(name));
}

MemTable* MemDatabase::table(const QString& name) const
{
    return m_tables.value(name.toLower()).table.data();
}

sqlite3* MemDatabase::handle()
{
    if (!m_db && sqlite3_open(":memory:", &m_db) != SQLITE_OK)
        throw DatasetError(QStringLiteral("cannot open the in-memory SQL database"));
    return m_db;
}

void MemDatabase::exec(const QByteArray& sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(handle(), sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        // SQLite allocated the message, so its text is copied before the memory is given back.
        const QString text = QString::fromUtf8(msg ? msg : "error");
        sqlite3_free(msg);
        throw DatasetError(QStringLiteral("memory SQL: %1").arg(text));
    }
}

void MemDatabase::sync()
{
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it) {
        Entry& e = it.value();
        if (e.table && e.loaded != e.table->generation())
            load(e);
    }
}

void MemDatabase::load(Entry& e)
{
    MemTable& t = *e.table;
    // A closed table still gets an empty SQL table from its definitions, so a query that names it
    // can be prepared and finds no rows.
    const std::vector<MemTable::ColumnDef>& cols = t.isActive() ? t.columns() : t.m_defs;
    const QByteArray name = quoted(e.name);
    // The copy is dropped and created anew rather than emptied, because the columns may have
    // changed since the last load.
    exec("DROP TABLE IF EXISTS " + name);
    QByteArray create = "CREATE TABLE " + name + " (";
    QByteArray insert = "INSERT INTO " + name + " VALUES (";
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) {
            create += ',';
            insert += ',';
        }
        create += quoted(cols[i].name) + ' ' + declType(cols[i].type);
        insert += '?';
    }
    exec(create + ')');
    insert += ')';
    if (t.isActive()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(handle(), insert.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw DatasetError(QStringLiteral("memory SQL: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        // One transaction spans all the rows; without it SQLite would commit after every single
        // INSERT.
        exec("BEGIN");
        const RowStore& st = t.store();
        for (const RowEntry& r : st.rows) {
            if (r.status == RowDeleted || r.status == RowDiscarded || r.status == RowPending)
                continue;
            for (size_t c = 0; c < cols.size(); ++c) {
                const int k = int(c) + 1;
                if (st.isNull(r.data, int(c))) {
                    // Bindings survive sqlite3_reset, so a null has to be bound explicitly or the
                    // previous row's value would be inserted again.
                    sqlite3_bind_null(stmt, k);
                    continue;
                }
                const std::string_view b = st.bytes(r.data, int(c));
                switch (cols[c].type) {
                case FieldType::Integer: case FieldType::LargeInt: case FieldType::Boolean:
                    sqlite3_bind_int64(stmt, k, decodeValue(FieldType::LargeInt, b).toLongLong());
                    break;
                case FieldType::Float: case FieldType::Currency:
                    sqlite3_bind_double(stmt, k, decodeValue(FieldType::Float, b).toDouble());
                    break;
                case FieldType::Blob:
                    sqlite3_bind_blob(stmt, k, b.data(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_text(stmt, k, b.data(), int(b.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                // The message is fetched before the statement is finalized and rolled back, since
                // later calls on the connection can replace it.
                const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
                sqlite3_finalize(stmt);
                exec("ROLLBACK");
                throw DatasetError(QStringLiteral("memory SQL: %1").arg(msg));
            }
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        exec("COMMIT");
    }
    // Noted only after a complete load: if a step above throws, the old number stays and the next
    // sync tries again.
    e.loaded = t.generation();
}

// ================================================================= MemQuery

MemQuery::MemQuery(QObject* parent) : Dataset(parent) {}

MemQuery::~MemQuery() = default;

MemDatabase& MemQuery::database() const { return m_db ? *m_db : MemDatabase::global(); }

void MemQuery::setSql(const QString& text) { setSql(text.split(QLatin1Char('\n'))); }

void MemQuery::setSql(const QStringList& lines)
{
    if (isActive())
        close();
    m_sql = lines;
}

void MemQuery::ensureParams()
{
    const QString text = sqlText();
    // Parsing only when the text differs leaves the parameter values in place between two openings
    // of the same SQL.
    if (text != m_parsedText) {
        m_params.parse(text);
        m_parsedText = text;
    }
}

int MemQuery::paramCount()
{
    ensureParams();
    return m_params.count();
}

Param& MemQuery::param(int index)
{
    ensureParams();
    if (index < 0 || index >= m_params.count())
        throw error(QStringLiteral("parameter index %1 out of range").arg(index));
    return m_params.at(index);
}

Param& MemQuery::paramByName(const QString& name)
{
    ensureParams();
    return m_params.byName(name, objectName().isEmpty() ? QStringLiteral("MemQuery") : objectName());
}

void MemQuery::setParam(const QString& name, const QVariant& value) { paramByName(name).setValue(value); }

void MemQuery::doOpen()
{
    MemDatabase& db = database();
    // The copies must be current before the statement is prepared, because prepare already needs
    // the tables and columns to exist.
    db.sync();
    ensureParams();
    QStringList names;
    // names follows the order of the numbered placeholders, so names[k] is bound at k + 1; SQLite
    // counts parameters from 1.
    const QByteArray sql = m_params.numbered(&names).toUtf8();
    sqlite3* h = db.handle();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw error(QStringLiteral("memory SQL: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
    // Finalizes the statement on every way out from here, the throw after the row loop included.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (int k = 0; k < names.size(); ++k) {
        const QVariant v = m_params.find(names[k])->value();
        const int idx = k + 1;
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(stmt, idx);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
            sqlite3_bind_int64(stmt, idx, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, idx, v.toDouble());
            break;
        case QMetaType::QDate: {
            // A date is bound as ISO text, such as 2024-03-05, the form in which load copies date
            // columns, so that the two compare equal in SQL.
            const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            // load writes currency columns as doubles, so a currency parameter is bound as one
            // too.
            if (v.metaType() == QMetaType::fromType<core::Currency>()) {
                sqlite3_bind_double(stmt, idx, v.value<core::Currency>().toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    }
    const int n = sqlite3_column_count(stmt);
    std::vector<ColumnDef> defs(static_cast<size_t>(n));
    std::vector<bool> typed(static_cast<size_t>(n), false);
    for (int c = 0; c < n; ++c) {
        defs[size_t(c)].name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        typed[size_t(c)] = typeFromDecl(sqlite3_column_decltype(stmt, c), &defs[size_t(c)].type);
    }
    // The store needs its columns before a row can be encoded; those without a declared type get
    // theirs from retypeColumn after the last row.
    setColumns(defs);
    // Expression columns take their type from the values: any real makes a
    // Float, integers alone a LargeInt.
    std::vector<int> seen(static_cast<size_t>(n), SQLITE_NULL);
    RowStore& st = store();
    std::vector<RowStore::Cell> cells(static_cast<size_t>(n));
    std::vector<std::string> texts(static_cast<size_t>(n));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            RowStore::Cell& cell = cells[size_t(c)];
            const int t = sqlite3_column_type(stmt, c);
            cell.null = t == SQLITE_NULL;
            if (cell.null)
                continue;
            int& s = seen[size_t(c)];
            // A column takes the type of its first value that is not null and moves from integer
            // to float when a real follows: 1, 2.5 and 3 end as SQLITE_FLOAT.
            if (s == SQLITE_NULL || (s == SQLITE_INTEGER && t == SQLITE_FLOAT))
                s = t;
            std::string& txt = texts[size_t(c)];
            if (t == SQLITE_INTEGER) {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, qint64(sqlite3_column_int64(stmt, c)));
                txt.assign(buf, r.ptr);
            } else if (t == SQLITE_FLOAT) {
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, c));
                txt.assign(buf, r.ptr);
            } else {
                // The value is fetched before sqlite3_column_bytes is asked for its length, since
                // fetching may convert the value and change that length.
                const void* p = t == SQLITE_BLOB ? sqlite3_column_blob(stmt, c) : static_cast<const void*>(sqlite3_column_text(stmt, c));
                txt.assign(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt, c)));
            }
            // The pointer is taken after the assignment, which may move the buffer. Each column
            // has its own string, so the pointers hold until encode has read them.
            cell.p = txt.data();
            cell.len = quint32(txt.size());
        }
        RowEntry e;
        e.data = st.encode(cells.data());
        e.id = st.newId();
        st.rows.push_back(e);
    }
    // The loop ends on an error as well as after the last row; only SQLITE_DONE means that the
    // result is complete.
    if (rc != SQLITE_DONE)
        throw error(QStringLiteral("memory SQL: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
    for (int c = 0; c < n; ++c) {
        if (typed[size_t(c)])
            continue;
        // A column without a single value, because all were null or no row came back, ends as
        // String.
        const int s = seen[size_t(c)];
        retypeColumn(c, s == SQLITE_FLOAT ? FieldType::Float : s == SQLITE_INTEGER ? FieldType::LargeInt
                        : s == SQLITE_BLOB ? FieldType::Blob : FieldType::String);
    }
}

} // namespace kovra::data
