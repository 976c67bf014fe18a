/*
 * Runs a SELECT with named parameters and holds its rows in the Dataset store, then turns edits of
 * those rows back into INSERT, UPDATE and DELETE statements. Opening binds the parameters, reads
 * rows from the server or a recent kept result, and fills the store. On the first write
 * prepareLayout works out table, columns and keys, and that layout holds until the columns are
 * taken again or the dataset closes. Writes go at once, or with cached updates gather as row
 * statuses that applyUpdates sends in one transaction. A master source can set the parameters and
 * reopen the query as its current row moves.
 */
#include "data/query.h"

#include "data/connection.h"
#include "data/dataset_p.h"
#include "data/guard.h"
#include "data/insertbatch.h"
#include "data/newrow.h"
#include "data/placeholders_p.h"
#include "data/transactionend.h"
#include "data/writestamps.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QHash>

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_set>

#include <mysql.h>
#include <mysqld_error.h>

namespace kovra::data {

// ================================================================ ParamList

void ParamList::parse(const QString& sql)
{
    // Values survive a change of the text by lower-case name. Where a name stood several times,
    // the first occurrence's value is kept, the same one that substitute sends.
    QHash<QString, QVariant> kept;
    for (const auto& p : m_params)
        if (!kept.contains(p->m_name.toLower()))
            kept.insert(p->m_name.toLower(), p->m_value);
    m_sql = sql;
    m_slots.clear();
    // The old Param objects are destroyed here, so a reference or pointer taken before a parse
    // must not be used after it.
    m_params.clear();
    detail::scanPlaceholders(QStringView(m_sql), [&](qsizetype at, qsizetype length) {
        if (length == 1)
            return;   // `?` is no parameter of a query
        auto p = std::make_unique<Param>();
        // The placeholder includes its colon: for `:id` the length is 3 and the name is the 2
        // characters after it. Each occurrence gets its own Param and slot, even when the name
        // repeats.
        p->m_name = m_sql.mid(at + 1, length - 1);
        p->m_value = kept.value(p->m_name.toLower());
        m_slots.push_back({int(at), int(length), int(m_params.size())});
        m_params.push_back(std::move(p));
    });
}

Param& ParamList::at(int i)
{
    return *m_params.at(size_t(i));
}

Param* ParamList::find(const QString& name)
{
    // Returns the first of several occurrences, which is the one whose value counts. Setting a
    // later occurrence through its index changes nothing in the statement sent.
    for (const auto& p : m_params)
        if (p->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param& ParamList::byName(const QString& name, const QString& owner)
{
    if (Param* p = find(name))
        return *p;
    throw DatasetError(QStringLiteral("%1: parameter '%2' not found").arg(owner, name));
}

// Copies the text between slots and puts a literal in place of each placeholder. In `a=:x or b=:X`
// both places get the value of the first `x`. A `?` has no slot and passes through as plain text.
QByteArray ParamList::substitute(Connection& c) const
{
    QByteArray out;
    int pos = 0;
    for (const Slot& slot : m_slots) {
        out += QStringView(m_sql).mid(pos, slot.start - pos).toUtf8();
        const Param* first = nullptr;
        for (const auto& p : m_params)
            if (p->m_name.compare(m_params[size_t(slot.param)]->m_name, Qt::CaseInsensitive) == 0) {
                first = p.get();
                break;
            }
        out += c.literal(first->m_value);
        pos = slot.start + slot.length;
    }
    out += QStringView(m_sql).mid(pos).toUtf8();
    return out;
}

// Rewrites names as numbered placeholders, a repeated name sharing its number: `a=:x and b=:y or
// c=:X` gives `a=?1 and b=?2 or c=?1`, and distinctNames holds x, y. Values are then bound by
// position in that list, which must not be null and is emptied first.
QString ParamList::numbered(QStringList* distinctNames) const
{
    QString out;
    int pos = 0;
    distinctNames->clear();
    for (const Slot& slot : m_slots) {
        out += QStringView(m_sql).mid(pos, slot.start - pos);
        const QString name = m_params[size_t(slot.param)]->m_name.toLower();
        int k = int(distinctNames->indexOf(name));
        if (k < 0) {
            distinctNames->append(name);
            k = int(distinctNames->size()) - 1;
        }
        out += QLatin1Char('?') + QString::number(k + 1);
        pos = slot.start + slot.length;
    }
    out += QStringView(m_sql).mid(pos);
    return out;
}

// ==================================================================== Query

// A result kept for reuse: its statement, when and through which
// connection it was read, the write stamp before it was sent, and its cells.
struct KeptResult {
    QByteArray sql;
    const Connection* conn = nullptr;
    quint64 stamp = 0;
    quint64 serial = 0;   // its place in the order kept
    qint64 readAt = 0;
    std::shared_ptr<const std::vector<ColumnInfo>> cols;   // shared with the query that read it
    std::string bytes;                 // every cell's text, one after the other
    std::vector<quint32> lengths;      // per cell; kNull for a null
    // A null needs its own mark because length 0 is already an empty text.
    static constexpr quint32 kNull = 0xffffffffu;
};

struct Query::Private {
    // The result's columns, shared with the results kept from the same
    // statement rather than copied for each.
    std::shared_ptr<const std::vector<ColumnInfo>> shared = std::make_shared<const std::vector<ColumnInfo>>();
    const std::vector<ColumnInfo>& cols() const { return *shared; }
    // Reuse of recent results (setResultReuse).
    int reuseMs = 0;
    QStringList reuseTables;
    size_t keptMost = 0;
    QHash<QByteArray, KeptResult> kept;   // by statement
    // Entries are not removed when a result is forgotten early. The serial tells such a leftover
    // from a newer result of the same statement.
    std::deque<std::pair<QByteArray, quint64>> keptOrder;   // statement and serial, oldest first
    quint64 keptSerial = 0;
    size_t keptBytes = 0;
    void forget(QHash<QByteArray, KeptResult>::iterator it)
    {
        // The size is taken off before the erase, while the iterator still points at the entry.
        // Results must leave through here, or keptBytes drifts from what is held.
        keptBytes -= it->bytes.size();
        kept.erase(it);
    }
    QStringList parsedLines;   // the text the parameters were parsed from
    // Updating-table layout, worked out on first write after an open.
    bool layoutReady = false;
    QString table;
    std::vector<int> writable;    // stored columns of the updating table
    std::vector<int> keys;        // stored columns of the key
    // Index of the result column that takes generated ids, or -1 when the result has none.
    int autoInc = -1;
    // Server settings that decide whether batched auto-increment ids are consecutive.
    Connection* settingsOf = nullptr;
    AutoIncrement autoIncrement;
    // Counts the times the rows were dropped (closed, read again): rows kept
    // from before point into storage that is gone.
    quint64 rowsGeneration = 0;
};

namespace {

FieldType typeOf(const ColumnInfo& c)
{
    switch (c.type) {
    case MYSQL_TYPE_TINY: case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24: case MYSQL_TYPE_YEAR:
        // An unsigned 32-bit column reaches 4294967295, past a signed 32-bit integer, so it
        // becomes LargeInt. The smaller unsigned types still fit in Integer.
        return (c.flags & UNSIGNED_FLAG) && c.type == MYSQL_TYPE_LONG ? FieldType::LargeInt : FieldType::Integer;
    case MYSQL_TYPE_LONGLONG: case MYSQL_TYPE_BIT:
        return FieldType::LargeInt;
    case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
        return c.isCurrency() ? FieldType::Currency : FieldType::Float;
    case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
        return FieldType::Float;
    case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE:
        return FieldType::Date;
    case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP:
        return FieldType::DateTime;
    case MYSQL_TYPE_TIME:
        return FieldType::Time;
    case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB: case MYSQL_TYPE_BLOB:
        // The server reports TEXT and BLOB columns under the same type codes; only the binary
        // property tells them apart.
        return c.isBinary() ? FieldType::Blob : FieldType::Memo;
    default:
        return c.isBinary() ? FieldType::Blob : FieldType::String;
    }
}

// Kept results: statements read by key, each small, all of them together
// a few megabytes at most.
constexpr size_t kKeptBytes = 64 * 1024;
// Counted for each Query on its own, and over cell text only. At 64 KiB a result, 256 results of
// full size fit before the oldest must go.
constexpr size_t kKeptTotalBytes = 16 * 1024 * 1024;

// Milliseconds since the first call, so only differences between two readings mean anything. A
// monotonic clock keeps a change of the system time from ageing or renewing kept results.
qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Adds one fetched row; BIT cells arrive as raw bytes and are kept as text.
void storeRow(RowStore& st, std::vector<RowStore::Cell>& cells, const std::vector<int>& bits,
              std::vector<std::string>& bitText)
{
    for (int b : bits) {
        if (!cells[size_t(b)].null) {
            // The bytes come highest first: 0x01 0x02 becomes 1 * 256 + 2 = 258, stored as the
            // text "258".
            qulonglong v = 0;
            for (quint32 k = 0; k < cells[size_t(b)].len; ++k)
                v = (v << 8) | quint8(cells[size_t(b)].p[k]);
            bitText[size_t(b)] = std::to_string(v);
            // The cell now points into bitText, which therefore has to outlive the encode below.
            // The caller's cell is changed in place, so anyone wanting the raw bytes must copy
            // them before this call.
            cells[size_t(b)].p = bitText[size_t(b)].data();
            cells[size_t(b)].len = quint32(bitText[size_t(b)].size());
        }
    }
    RowEntry e;
    e.data = st.encode(cells.data());
    e.id = st.newId();
    st.rows.push_back(e);
}

} // namespace

Query::Query(QObject* parent) : Dataset(parent), p(std::make_unique<Private>()) {}

Query::~Query() = default;

QStringList& Query::sql() { return m_sql; }

void Query::setSql(const QString& text) { setSql(text.split(QLatin1Char('\n'))); }

void Query::setSql(const QStringList& lines)
{
    // Closing comes before the assignment, so if it throws the old text is still in place.
    if (isActive())
        close();
    m_sql = lines;
}

QString Query::sqlLine(int i) const { return m_sql.value(i); }

void Query::setSqlLine(int i, const QString& text)
{
    if (i < 0)
        throw error(QStringLiteral("SQL line %1 out of range").arg(i));
    // Fills the gap with empty lines: with 1 line and i = 3, three are added and the last one
    // takes the text.
    while (m_sql.size() <= i)
        m_sql << QString();
    m_sql[i] = text;
}

void Query::addLine(const QString& text) { m_sql << text; }

void Query::replaceOrderBy(const QString& line)
{
    // Searches from the end, so an outer ORDER BY is found before one in a subquery higher up.
    // Only a line that begins with the words counts, and all of that line is replaced; without one
    // the new line is appended.
    for (int i = int(m_sql.size()) - 1; i >= 0; --i) {
        if (m_sql[i].trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive)) {
            m_sql[i] = line;
            return;
        }
    }
    m_sql << line;
}

QString Query::sqlText() const { return m_sql.join(QLatin1Char('\n')); }

// Called before each use of the parameters, since sql() lets callers edit the lines directly. A
// parse makes new Param objects, so references taken before an edit do not outlive the next call.
void Query::ensureParams()
{
    // Lines still shared with the parsed copy have not been touched: no
    // join and compare on every parameter set.
    const bool same = m_sql.constData() == p->parsedLines.constData() || m_sql == p->parsedLines;
    if (!same || m_paramsDirty) {
        m_params.parse(sqlText());
        p->parsedLines = m_sql;
        m_paramsDirty = false;
    }
}

int Query::paramCount()
{
    ensureParams();
    return m_params.count();
}

Param& Query::param(int index)
{
    ensureParams();
    if (index < 0 || index >= m_params.count())
        throw error(QStringLiteral("parameter index %1 out of range").arg(index));
    return m_params.at(index);
}

Param& Query::paramByName(const QString& name)
{
    ensureParams();
    return m_params.byName(name, objectName().isEmpty() ? QStringLiteral("Query") : objectName());
}

Param* Query::findParam(const QString& name)
{
    ensureParams();
    return m_params.find(name);
}

void Query::setParam(const QString& name, const QVariant& value) { paramByName(name).setValue(value); }

// Resolved on each call: without a connection of its own the query uses the main one.
Connection& Query::connection() const { return m_conn ? *m_conn : Connection::main(); }

QByteArray Query::boundSql()
{
    ensureParams();
    return m_params.substitute(connection());
}

quint64 Query::execSQL()
{
    return connection().exec(boundSql());
}

void Query::setResultReuse(int maxAgeMs, const QStringList& tables, int most)
{
    // No tables or no room turns reuse off, because without table names there is no way to tell
    // that a result has gone stale.
    p->reuseMs = tables.isEmpty() || most <= 0 ? 0 : std::max(0, maxAgeMs);
    p->reuseTables.clear();
    for (const QString& t : tables)
        p->reuseTables << t.toLower();
    p->keptMost = size_t(std::max(0, most));
    // Earlier results were kept under the former table list and age limit, so none of them may be
    // served under the new ones.
    p->kept.clear();
    p->keptOrder.clear();
    p->keptBytes = 0;
}

void Query::doOpen() { read(true); }

// Gives the column's different texts in order of first appearance, over the visible rows only. The
// set holds views rather than copies, which works because nothing changes the store during the
// loop.
QStringList Query::distinctTexts(const QString& column) const
{
    checkActive();
    const auto& cols = columns();
    const auto it = std::find_if(cols.begin(), cols.end(), [&](const ColumnDef& c) {
        return c.name.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (it == cols.end())
        throw error(QStringLiteral("no column '%1'").arg(column));
    const int col = int(it - cols.begin());
    const RowStore& st = store();
    QStringList out;
    std::unordered_set<std::string_view> seen;   // views into the stored rows
    std::string_view previous;
    for (int row = 0, n = recordCount(); row < n; ++row) {
        const std::string_view text = st.bytes(st.rows[size_t(visibleToStore(row))].data, col);
        // Runs of equal values, usual in a sorted column, skip the set. The row > 0 test keeps an
        // empty text in the first row from passing for a repeat of the still empty `previous`.
        if (row > 0 && text == previous)
            continue;
        previous = text;
        if (seen.insert(text).second)
            out << QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    return out;
}

// Fills the store from a kept result or from the server. With mayReuse false the kept result is
// passed over, but the fresh rows may still be kept for the next open.
void Query::read(bool mayReuse)
{
    Connection& c = connection();
    const QByteArray sql = boundSql();
    // A transaction that wrote one of the tables must see its own state
    // (its writes are stamped at its COMMIT); a locking read must reach the
    // rows to lock them. Neither is served from nor kept for reuse.
    bool reuse = p->reuseMs > 0 && !writes::isLockingRead(sql);
    if (reuse && c.inTransaction()) {
        // A "*" among the transaction's writes rules out reuse whichever tables were named.
        reuse = !c.m_txWrites.contains(QStringLiteral("*"));
        for (const QString& t : std::as_const(p->reuseTables))
            reuse = reuse && !c.m_txWrites.contains(t);
    }
    if (p->reuseMs > 0) {
        if (const auto it = p->kept.find(sql); it != p->kept.end()) {
            const bool fresh = it->conn == &c && steadyMs() - it->readAt < p->reuseMs
                               && writes::unchangedSince(it->stamp, p->reuseTables);
            if (fresh && reuse && mayReuse) {
                loadKept(*it);
                return;
            }
            // Whatever was not served is dropped, even if still fresh, since the rows read below
            // take its place. Going through forget keeps its bytes from being counted twice.
            p->forget(it);
        }
    }
    // Taken before the statement is sent: a write landing while the rows are read then makes the
    // kept result stale. A stamp taken afterwards would cover that write and pass old rows as
    // current.
    const quint64 stamp = writes::current();
    ResultSet rs = c.query(sql);
    // The statement has already been sent when this is found out, so an UPDATE opened by mistake
    // may have taken effect.
    if (rs.columnCount() == 0)
        throw error(QStringLiteral("the statement returns no rows (use execSQL)"));
    p->shared = std::make_shared<const std::vector<ColumnInfo>>(rs.columns());
    const std::vector<int> bits = takeColumns(*p->shared);
    KeptResult keep;
    bool keeping = reuse;
    const int n = rs.columnCount();
    std::vector<RowStore::Cell> cells(static_cast<size_t>(n));
    std::vector<std::string> bitText(static_cast<size_t>(n));
    while (rs.next()) {
        for (int i = 0; i < n; ++i) {
            const char* data = rs.rawData(i);
            cells[size_t(i)].null = data == nullptr;
            cells[size_t(i)].p = data;
            cells[size_t(i)].len = quint32(rs.rawLength(i));
        }
        // Copied before storeRow, which turns BIT cells into text. The kept copy holds the raw
        // bytes, and loadKept passes them through storeRow again, so both ways give the same rows.
        if (keeping) {
            for (const RowStore::Cell& cell : cells) {
                keep.lengths.push_back(cell.null ? KeptResult::kNull : cell.len);
                if (!cell.null)
                    keep.bytes.append(cell.p, cell.len);
            }
            // Checked after each row. Once past the limit the copying stops for good, while the
            // rows themselves are still read to the end.
            keeping = keep.bytes.size() <= kKeptBytes;
        }
        storeRow(store(), cells, bits, bitText);
    }
    if (keeping) {
        keep.sql = sql;
        keep.conn = &c;
        keep.stamp = stamp;
        keep.readAt = steadyMs();
        keep.cols = p->shared;
        keep.serial = ++p->keptSerial;
        p->keptBytes += keep.bytes.size();
        // Trimming happens after the new result is added, so the limits hold again once the loop
        // ends.
        p->keptOrder.emplace_back(sql, keep.serial);
        p->kept.emplace(sql, std::move(keep));
        // The oldest go; the order also drops what was forgotten already.
        while (size_t(p->kept.size()) > p->keptMost || p->keptBytes > kKeptTotalBytes
               || p->keptOrder.size() > 2 * p->keptMost) {
            // Copied out before pop_front destroys the entry. If a statement was kept as serial 1,
            // forgotten and kept again as serial 4, the old entry finds serial 4 and leaves that
            // result alone.
            const auto [oldSql, serial] = p->keptOrder.front();
            p->keptOrder.pop_front();
            if (const auto old = p->kept.find(oldSql); old != p->kept.end() && old->serial == serial)
                p->forget(old);
        }
    }
}

void Query::loadKept(const KeptResult& k)
{
    p->shared = k.cols;
    const std::vector<int> bits = takeColumns(*k.cols);
    const size_t n = k.cols->size();
    std::vector<RowStore::Cell> cells(n);
    std::vector<std::string> bitText(n);
    size_t at = 0;
    // Cuts the joined text back into cells. With two columns, lengths {3, kNull, 2, 0} and bytes
    // "abcde" give the rows ("abc", null) and ("de", ""). The step n is at least 1, as read
    // refuses a result without columns.
    for (size_t first = 0; first < k.lengths.size(); first += n) {
        for (size_t i = 0; i < n; ++i) {
            const quint32 len = k.lengths[first + i];
            cells[i].null = len == KeptResult::kNull;
            cells[i].p = cells[i].null ? nullptr : k.bytes.data() + at;
            cells[i].len = cells[i].null ? 0 : len;
            at += cells[i].len;
        }
        storeRow(store(), cells, bits, bitText);
    }
}

std::vector<int> Query::takeColumns(const std::vector<ColumnInfo>& cols)
{
    // Read or kept results share their columns (set before): not copied again.
    if (&cols != p->shared.get())
        p->shared = std::make_shared<const std::vector<ColumnInfo>>(cols);
    // The layout stores column positions, which mean nothing once the columns change.
    p->layoutReady = false;
    std::vector<ColumnDef> defs;
    std::vector<int> bits;
    for (size_t i = 0; i < p->cols().size(); ++i) {
        const ColumnInfo& ci = p->cols()[i];
        ColumnDef d;
        d.name = ci.name;
        d.type = typeOf(ci);
        // The server gives the width in bytes, at up to four per character: 80 becomes 20
        // characters. A width below 4 would divide to 0, so it is used as it is.
        d.size = (d.type == FieldType::String) ? int(ci.length / 4 > 0 ? ci.length / 4 : ci.length) : 0;
        defs.push_back(d);
        if (ci.type == MYSQL_TYPE_BIT)
            bits.push_back(int(i));
    }
    // Marks saved copies of the rows as outdated, so the callback left by applyUpdates will not
    // put them back.
    ++p->rowsGeneration;
    setColumns(std::move(defs));
    return bits;
}

void Query::doClose()
{
    p->layoutReady = false;
    ++p->rowsGeneration;
}

QString Query::updatingTable() const
{
    if (!m_updatingTable.isEmpty())
        return m_updatingTable;
    // Without an explicit name the first column that comes from a real table decides, so in a join
    // the order of the select list matters. Computed columns have no table and are passed over.
    for (const ColumnInfo& c : p->cols())
        if (!c.orgTable.isEmpty())
            return c.orgTable;
    return QString();
}

QString Query::keyFields() const
{
    if (!m_keyFieldsText.isEmpty())
        return m_keyFieldsText;
    const QString t = updatingTable();
    QStringList keys;
    for (size_t i = 0; i < p->cols().size(); ++i) {
        const ColumnInfo& c = p->cols()[i];
        // Either the real table name or its alias in the statement may match. The names returned
        // are those of the result's columns, which can differ from the table's own.
        if (c.isPrimaryKey() && (c.orgTable.compare(t, Qt::CaseInsensitive) == 0 || c.table.compare(t, Qt::CaseInsensitive) == 0))
            keys << columns()[i].name;
    }
    if (keys.isEmpty() && !t.isEmpty()) {
        // A sorted join hides the key flags: ask the table itself.
        for (const QString& k : connection().tableKeys(t).primaryKey)
            for (size_t i = 0; i < p->cols().size(); ++i) {
                const ColumnInfo& c = p->cols()[i];
                if (c.orgName.compare(k, Qt::CaseInsensitive) == 0
                    && (c.orgTable.compare(t, Qt::CaseInsensitive) == 0 || c.table.compare(t, Qt::CaseInsensitive) == 0))
                    keys << columns()[i].name;
            }
    }
    return keys.join(QLatin1Char(';'));
}

// Works out once per set of columns what the writes need: the table, its columns in the result,
// the key and the auto-increment column. It throws when one of the first three cannot be found,
// before any statement is built.
void Query::prepareLayout()
{
    if (p->layoutReady)
        return;
    p->table = updatingTable();
    if (p->table.isEmpty())
        throw error(QStringLiteral("no updating table"));
    p->writable.clear();
    p->keys.clear();
    p->autoInc = -1;
    for (size_t i = 0; i < p->cols().size(); ++i) {
        const ColumnInfo& c = p->cols()[i];
        // An expression has no column behind it, so it can be read but is left out of writes.
        if (c.orgName.isEmpty())
            continue;
        if (c.orgTable.compare(p->table, Qt::CaseInsensitive) != 0 && c.table.compare(p->table, Qt::CaseInsensitive) != 0)
            continue;
        p->writable.push_back(int(i));
        if (c.isAutoIncrement())
            p->autoInc = int(i);
    }
    if (p->writable.empty())
        throw error(QStringLiteral("no column of table '%1' in the result").arg(p->table));
    // The column flag can be missing from the result, so the table itself is asked.
    if (p->autoInc < 0) {
        const QString ai = connection().tableKeys(p->table).autoIncrement;
        for (int col : p->writable)
            if (!ai.isEmpty() && p->cols()[size_t(col)].orgName.compare(ai, Qt::CaseInsensitive) == 0)
                p->autoInc = col;
    }
    for (const QString& k : splitNames(keyFields())) {
        const Field* f = fieldByName(k);
        if (f->kind() != FieldKind::Data)
            throw error(QStringLiteral("key field '%1' is not a data field").arg(k));
        int col = -1;
        for (size_t i = 0; i < columns().size(); ++i)
            if (columns()[i].name.compare(f->name(), Qt::CaseInsensitive) == 0)
                col = int(i);
        // A name that matched no column leaves col at -1, which is never among the writable ones,
        // so that case ends here too.
        if (std::find(p->writable.begin(), p->writable.end(), col) == p->writable.end())
            throw error(QStringLiteral("key field '%1' is not a column of '%2'").arg(k, p->table));
        p->keys.push_back(col);
    }
    if (p->keys.empty())
        throw error(QStringLiteral("table '%1' has no key fields").arg(p->table));
    // Set last: if a check above throws, the next write works out the whole layout again instead
    // of using half of one.
    p->layoutReady = true;
}

QByteArray Query::cellLiteral(const char* row, int col, bool forInsert)
{
    RowStore& st = store();
    // On insert a null cell takes the column's default, as a value the user never filled in. In an
    // update or a key it has to be NULL itself.
    if (st.isNull(row, col))
        return forInsert ? QByteArrayLiteral("DEFAULT") : QByteArrayLiteral("NULL");
    const std::string_view b = st.bytes(row, col);
    const FieldType t = columns()[size_t(col)].type;
    if (isNumericType(t) || t == FieldType::Boolean) {
        // Stored numbers are the server's own text or ours: plain digits.
        return QByteArray(b.data(), qsizetype(b.size()));
    }
    // The introducer makes the server take the bytes as they are, not as text in the connection's
    // character set.
    if (t == FieldType::Blob)
        return "_binary'" + connection().escape(QByteArray::fromRawData(b.data(), qsizetype(b.size()))) + '\'';
    return '\'' + connection().escape(QByteArray::fromRawData(b.data(), qsizetype(b.size()))) + '\'';
}

QByteArray Query::whereKey(const char* row)
{
    QByteArray w = " WHERE ";
    for (size_t k = 0; k < p->keys.size(); ++k) {
        const int col = p->keys[k];
        if (k)
            w += " AND ";
        // `<=>` treats NULL as equal to NULL, where `=` would match no row. For the key columns a
        // = 5 and b null the clause reads a<=>5 AND b<=>NULL.
        w += Connection::identifier(p->cols()[size_t(col)].orgName) + "<=>" + cellLiteral(row, col, false);
    }
    return w;
}

bool Query::sameCell(const char* a, const char* b, int col) const
{
    const RowStore& st = store();
    const bool na = st.isNull(a, col), nb = st.isNull(b, col);
    // Two nulls are the same, but a null and an empty text are not. Other values are compared by
    // stored text, so 1.0 and 1.00 count as a change.
    if (na || nb)
        return na == nb;
    return st.bytes(a, col) == st.bytes(b, col);
}

bool Query::rowDiffers(const char* row, const char* original) const
{
    for (int col : p->writable)
        if (!sameCell(row, original, col))
            return true;
    return false;
}

// Writes only the columns that changed, so another user's changes to the other columns stay. The
// row is found by its original key, which lets an update change the key itself.
void Query::execUpdate(const char* row, const char* original)
{
    QByteArray set;
    for (int col : p->writable) {
        if (sameCell(row, original, col))
            continue;
        if (!set.isEmpty())
            set += ',';
        set += Connection::identifier(p->cols()[size_t(col)].orgName) + '=' + cellLiteral(row, col, false);
    }
    // A row edited back to its old values needs no statement, and the strict check on matched rows
    // does not apply to it.
    if (set.isEmpty())
        return;
    Connection& c = connection();
    const QByteArray sql = "UPDATE " + Connection::identifier(p->table) + " SET " + set + whereKey(original);
    const quint64 n = c.exec(sql);
    if (m_strict && n != 1)
        throw error(QStringLiteral("the row was changed or deleted by another user (%1 rows matched)").arg(n));
}

void Query::execDelete(const std::vector<const char*>& rows)
{
    Connection& c = connection();
    const QByteArray head = "DELETE FROM " + Connection::identifier(p->table);
    if (p->keys.size() == 1) {
        const int col = p->keys[0];
        const QByteArray keyCol = Connection::identifier(p->cols()[size_t(col)].orgName);
        size_t i = 0;
        while (i < rows.size()) {
            QByteArray list;
            size_t count = 0;
            bool hasNull = false;
            // A list stops growing once it reaches 1 MiB, to bound the length of a statement; the
            // rest goes in the next round. In strict mode each round checks its own count.
            for (; i < rows.size() && list.size() < (1 << 20); ++i, ++count) {
                if (store().isNull(rows[i], col)) {
                    // IN never matches NULL, so such a row ends the list and is deleted by itself.
                    // Keys 4, 7, NULL, 9 give IN (4,7), then the null-safe match, then IN (9).
                    hasNull = true;
                    break;
                }
                if (!list.isEmpty())
                    list += ',';
                list += cellLiteral(rows[i], col, false);
            }
            if (count) {
                const quint64 n = c.exec(head + " WHERE " + keyCol + " IN (" + list + ')');
                if (m_strict && n != count)
                    throw error(QStringLiteral("%1 of %2 rows to delete were found").arg(n).arg(count));
            }
            if (hasNull) {
                const quint64 n = c.exec(head + whereKey(rows[i]));
                if (m_strict && n != 1)
                    throw error(QStringLiteral("the row to delete was not found"));
                ++i;
            }
        }
        return;
    }
    // A key of several columns gets one statement per row.
    for (const char* r : rows) {
        const quint64 n = c.exec(head + whereKey(r));
        if (m_strict && n != 1)
            throw error(QStringLiteral("the row to delete was not found"));
    }
}

void Query::loadServerSettings()
{
    Connection& c = connection();
    // The settings are read once and again only after the query moves to another connection.
    if (p->settingsOf == &c)
        return;
    p->autoIncrement = autoIncrement(c);
    p->settingsOf = &c;
}

// Builds the INSERT statements without sending them. Rows whose auto-increment cell is null leave
// that column out and get an id from the server; the others carry their own key. A guard, when
// given, goes into the first value of the first row.
std::vector<Query::InsertBatch> Query::planInserts(const std::vector<int>& storeRows, const QByteArray& guard)
{
    std::vector<InsertBatch> batches;
    if (storeRows.empty())
        return batches;
    RowStore& st = store();
    std::vector<int> generated, explicitKey;
    for (int s : storeRows) {
        if (p->autoInc >= 0 && st.isNull(st.rows[size_t(s)].data, p->autoInc))
            generated.push_back(s);
        else
            explicitKey.push_back(s);
    }
    if (!generated.empty())
        loadServerSettings();
    auto plan = [&](const std::vector<int>& rows, bool gen) {
        QByteArray head = "INSERT INTO " + Connection::identifier(p->table) + " (";
        bool firstCol = true;
        for (int col : p->writable) {
            if (gen && col == p->autoInc)
                continue;
            if (!firstCol)
                head += ',';
            head += Connection::identifier(p->cols()[size_t(col)].orgName);
            firstCol = false;
        }
        head += ") VALUES ";
        // The ids of a batch can be worked out only if the server hands them out in sequence.
        // Otherwise each row gets its own statement, so that its id can be read back.
        const size_t maxRows = gen && !p->autoIncrement.consecutive ? 1 : size_t(-1);
        size_t i = 0;
        while (i < rows.size()) {
            InsertBatch b;
            b.sql = head;
            b.generated = gen;
            // The size is tested before a row is added, so a batch may pass the limit by one row.
            while (i < rows.size() && b.sql.size() < kInsertBatchBytes && b.rows.size() < maxRows) {
                const char* r = st.rows[size_t(rows[i])].data;
                if (!b.rows.empty())
                    b.sql += ',';
                b.sql += '(';
                bool first = true;
                for (int col : p->writable) {
                    if (gen && col == p->autoInc)
                        continue;
                    if (!first)
                        b.sql += ',';
                    // A guard G around the value 5 gives IF(G,5,1/0). One place is enough, since
                    // an error there fails the whole statement; it covers the first batch only, so
                    // the caller must make sure there is just one.
                    if (first && batches.empty() && b.rows.empty() && !guard.isEmpty()) {
                        const QByteArray name = Connection::identifier(p->cols()[size_t(col)].orgName);
                        // A bare DEFAULT is accepted only as a complete value. Inside IF the
                        // server needs the form that names the column.
                        const QByteArray value = st.isNull(r, col) ? "DEFAULT(" + name + ')' : cellLiteral(r, col, true);
                        b.sql += "IF(" + guard + ',' + value + ",1/0)";
                    } else
                        b.sql += cellLiteral(r, col, true);
                    first = false;
                }
                b.sql += ')';
                b.rows.push_back(rows[i++]);
            }
            batches.push_back(std::move(b));
        }
    };
    // Rows with their own keys go first, so the server knows those keys before it generates ids
    // for the rest.
    plan(explicitKey, false);
    plan(generated, true);
    return batches;
}

// Pairs each generated id with its row's store index but leaves the rows alone. The callers set
// the cells only once the write as a whole has succeeded.
std::vector<std::pair<int, qint64>> Query::runInserts(const std::vector<InsertBatch>& batches)
{
    std::vector<std::pair<int, qint64>> ids;
    Connection& c = connection();
    for (const InsertBatch& b : batches) {
        c.exec(b.sql);
        if (b.generated) {
            // Asked for right after its own batch, before the next insert replaces the
            // connection's last id.
            const std::vector<qint64> got = insertedIds(c, b.rows.size(), p->autoIncrement);
            for (size_t k = 0; k < b.rows.size(); ++k)
                ids.emplace_back(b.rows[k], got[k]);
        }
    }
    return ids;
}

std::vector<std::pair<int, qint64>> Query::execInserts(const std::vector<int>& storeRows)
{
    return runInserts(planInserts(storeRows));
}

void Query::setCell(int storeIndex, int col, const QVariant& v)
{
    RowStore& st = store();
    RowEntry& e = st.rows[size_t(storeIndex)];
    // A row is encoded as a whole, so all its values are read back, one is exchanged, and the
    // entry gets a new data pointer.
    std::vector<QVariant> values(columns().size());
    for (size_t c = 0; c < values.size(); ++c)
        values[c] = cellValue(storeIndex, int(c));
    values[size_t(col)] = v;
    e.data = encodeValues(values);
    rowsChangedInStore();
}

void Query::writeInsert(int storeIndex)
{
    if (m_readOnly)
        throw error(QStringLiteral("cannot modify a read-only dataset"));
    if (m_cached) {
        // Called although nothing is sent yet, so a query that cannot be written fails when the
        // row is posted and not later when it is applied.
        prepareLayout();
        store().rows[size_t(storeIndex)].status = RowInserted;
        return;
    }
    prepareLayout();
    std::vector<std::pair<int, qint64>> ids;
    guardedWrite([&] { ids = execInserts({storeIndex}); });
    // Reached only when the write went through, so a failed insert leaves the cell null.
    for (const auto& [s, id] : ids)
        setCell(s, p->autoInc, qlonglong(id));
}

void Query::writeUpdate(int storeIndex, const RowEntry& oldRow)
{
    RowEntry& e = store().rows[size_t(storeIndex)];
    prepareLayout();
    if (m_cached) {
        // Only the first change keeps the original, so several edits end in one UPDATE against the
        // row as it was read. A row still marked inserted stays so, and its INSERT carries the
        // final values.
        if (oldRow.status == RowUnchanged) {
            store().originals[e.id] = oldRow.data;
            e.status = RowModified;
        }
        return;
    }
    guardedWrite([&] { execUpdate(e.data, oldRow.data); });
}

void Query::writeDelete(int storeIndex)
{
    prepareLayout();
    RowEntry& e = store().rows[size_t(storeIndex)];
    if (m_cached) {
        // A row that never reached the server needs no DELETE; it is only marked so that it
        // disappears from the store later.
        e.status = e.status == RowInserted ? RowDiscarded : RowDeleted;
        return;
    }
    guardedWrite([&] { execDelete({e.data}); });
}

void Query::afterWrite()
{
    ++m_postCount;
    if (m_cached && m_applyEvery > 0 && m_postCount >= m_applyEvery) {
        // Reset first, so if applying throws the next attempt comes after another full count
        // rather than on the very next write.
        m_postCount = 0;
        applyUpdates();
    }
}

void Query::beforeCloseHook()
{
    // Closing drops the rows, so pending changes are written first. To close without writing them,
    // call cancelUpdates before.
    if (m_cached && updatesPending())
        applyUpdates();
}

void Query::setCachedUpdates(bool on)
{
    if (m_cached == on)
        return;
    // Applied while the cache is still on, because updatesPending answers false without it. If
    // applying throws, the mode stays as it was.
    if (!on && updatesPending())
        applyUpdates();
    m_cached = on;
}

bool Query::updatesPending() const
{
    if (!isActive() || !m_cached)
        return false;
    // Discarded rows do not count, as there is nothing to send for them.
    for (const RowEntry& e : store().rows)
        if (e.status == RowModified || e.status == RowInserted || e.status == RowDeleted)
            return true;
    return false;
}

// Sorts the changed rows into deletes, updates and inserts, sends them in one guarded transaction,
// and only then resets the statuses in the store. A throw on the way leaves them pending for
// another try.
void Query::applyUpdates()
{
    guarded([&] {
        if (!isActive())
            return;
        checkBrowseMode();
        if (!updatesPending())
            return;
        prepareLayout();
        RowStore& st = store();
        std::vector<const char*> deletes;
        std::vector<std::pair<const char*, const char*>> updates;
        std::vector<int> inserts;
        for (size_t i = 0; i < st.rows.size(); ++i) {
            const RowEntry& e = st.rows[i];
            auto orig = st.originals.find(e.id);
            // A row edited and then deleted must be found by the key the server still has. A row
            // without a saved original was never edited, so its own data serves.
            const char* original = orig != st.originals.end() ? orig->second : e.data;
            switch (e.status) {
            case RowDeleted: deletes.push_back(original); break;
            case RowModified: updates.emplace_back(e.data, original); break;
            case RowInserted: inserts.push_back(int(i)); break;
            default: break;
            }
        }
        // Planned before the transaction opens, so the building of long statements does not
        // lengthen the time locks are held.
        const std::vector<InsertBatch> batches = planInserts(inserts);
        std::vector<std::pair<int, qint64>> ids;
        // Nothing reaches the server unless all of it does; the cache stays
        // as it was when anything fails.
        guardedWrite([&] {
            // Deletes go first and inserts last, so a new row can take a unique key that a deleted
            // or changed row gives up in the same round.
            if (!deletes.empty())
                execDelete(deletes);
            for (const auto& [row, original] : updates)
                execUpdate(row, original);
            ids = runInserts(batches);
        });
        // Written into a transaction opened before: until it commits, the
        // rows are pending again should it end otherwise (a unit refused
        // further on, or run again by the runner).
        if (Connection& c = connection(); c.inTransaction())
            whenTransactionEnds(c, [self = QPointer<Query>(this), generation = p->rowsGeneration, rows = st.rows,
                                    originals = st.originals](bool committed) mutable {
                // The saved rows point into the store's memory, so they may return only while that
                // same set of rows is loaded. After a commit there is nothing to restore.
                if (committed || !self || !self->isActive() || self->p->rowsGeneration != generation)
                    return;
                Query& q = *self;
                // An open edit belongs to the rows about to be replaced, so it is ended first.
                if (q.state() == DatasetState::Edit || q.state() == DatasetState::Insert)
                    q.cancel();
                const Bookmark b = q.bookmark();
                q.store().rows = std::move(rows);
                q.store().originals = std::move(originals);
                q.rebuildVisible();
                q.restoreCursor(q.storeIndexOfBookmark(b));
            });
        // The ids are set after the rows were copied for the callback, so a rollback brings the
        // rows back without ids. It also has to come before clearUpdateLog, which removes entries
        // and shifts the store indexes used here.
        for (const auto& [s, id] : ids)
            setCell(s, p->autoInc, qlonglong(id));
        clearUpdateLog();
    });
}

// Sends pending inserts as a single conditional statement, with no explicit transaction around it.
// False means nothing was written and the rows are still pending, so the caller can go on to
// applyUpdates. It also returns false when nothing is pending or a transaction is already open.
bool Query::applyInsertsIf(const Sql& condition)
{
    bool applied = false;
    guarded([&] {
        if (!isActive())
            return;
        checkBrowseMode();
        Connection& c = connection();
        if (!updatesPending() || c.inTransaction())
            return;
        prepareLayout();
        RowStore& st = store();
        std::vector<int> inserts;
        for (size_t i = 0; i < st.rows.size(); ++i) {
            const RowEntry& e = st.rows[i];
            if (e.status == RowDeleted)
                return;
            // A row marked modified but equal to its original needs no UPDATE, so it does not
            // stand in the way.
            if (e.status == RowModified) {
                auto orig = st.originals.find(e.id);
                if (orig != st.originals.end() && rowDiffers(e.data, orig->second))
                    return;
            }
            if (e.status == RowInserted)
                inserts.push_back(int(i));
        }
        if (inserts.empty())
            return;
        // The condition guards the first value of the first row: where it
        // does not hold, the value is a division by zero, which the session's
        // strict mode makes an error that ends the statement with nothing
        // written. Its reads are locking reads, as in any write.
        const QByteArray guard = '(' + (condition + Sql(" and ") + writeCondition(writeRule())).render(c) + ')';
        const std::vector<InsertBatch> batches = planInserts(inserts, guard);
        // Two statements without a transaction could succeed by halves. Besides sheer size, a mix
        // of rows with and without their own key also makes more than one batch.
        if (batches.size() != 1)
            return;
        const InsertBatch& b = batches.front();
        try {
            c.exec(b.sql);
        } catch (const DbError& e) {
            // A refusal, a deadlock or a lock wait ends the statement, which
            // was the whole transaction: nothing was written.
            if (e.code() == ER_DIVISION_BY_ZERO || e.isDeadlock())
                return;
            throw;
        }
        if (b.generated) {
            const std::vector<qint64> got = insertedIds(c, b.rows.size(), p->autoIncrement);
            for (size_t k = 0; k < b.rows.size(); ++k)
                setCell(b.rows[k], p->autoInc, qlonglong(got[k]));
        }
        clearUpdateLog();
        applied = true;
    });
    return applied;
}

WriteRule Query::writeRule() const
{
    // A query without a rule cannot write through guardedWrite or applyInsertsIf. The rule is
    // asked for at each write, so it can follow the current state.
    if (!m_writeRule)
        throw error(QStringLiteral("writes to the server without a write rule"));
    return m_writeRule();
}

void Query::guardedWrite(const std::function<void()>& write)
{
    // Fetched before the transaction begins, so a missing rule throws with nothing opened. The
    // guard then runs inside the transaction, ahead of the write, and a throw from either skips
    // the commit.
    const WriteRule rule = writeRule();
    Connection& c = connection();
    Transaction tx(c);
    guardWrite(c, rule);
    write();
    tx.commit();
}

void Query::clearUpdateLog()
{
    RowStore& st = store();
    // Taken before the rows are exchanged, since removing entries moves the ones behind them. With
    // a deleted row at index 1, the row at index 2 ends up at 1 and the cursor has to follow it.
    const Bookmark b = bookmark();
    std::vector<RowEntry> kept;
    kept.reserve(st.rows.size());
    for (RowEntry e : st.rows) {
        if (e.status == RowDeleted || e.status == RowDiscarded)
            continue;
        // Rows now match the server and become the new starting point; a RowPending entry keeps
        // its status.
        if (e.status != RowPending)
            e.status = RowUnchanged;
        kept.push_back(e);
    }
    st.rows.swap(kept);
    st.originals.clear();
    rebuildVisible();
    restoreCursor(storeIndexOfBookmark(b));
}

void Query::commitUpdates()
{
    applyUpdates();
}

void Query::cancelUpdates()
{
    guarded([&] {
        if (!isActive())
            return;
        // Ends an open edit first, so that its row is judged by its status like the others.
        cancel();
        RowStore& st = store();
        const Bookmark b = bookmark();
        std::vector<RowEntry> kept;
        kept.reserve(st.rows.size());
        for (RowEntry e : st.rows) {
            // Rows the server never had disappear, while changed and deleted ones return with
            // their original values. A deleted row that was never edited has no saved original and
            // already holds the right data.
            if (e.status == RowInserted || e.status == RowDiscarded)
                continue;
            if (e.status == RowModified || e.status == RowDeleted) {
                auto orig = st.originals.find(e.id);
                if (orig != st.originals.end())
                    e.data = orig->second;
                e.status = RowUnchanged;
            }
            kept.push_back(e);
        }
        st.rows.swap(kept);
        st.originals.clear();
        rebuildVisible();
        restoreCursor(storeIndexOfBookmark(b));
        notifyReset();
    });
}

void Query::refresh()
{
    guarded([&] {
        checkActive();
        checkBrowseMode();
        // Reading again replaces the rows, so changes still pending are written first.
        if (m_cached && updatesPending())
            applyUpdates();
        QVariantList keyValues;
        const QString keys = keyFields();
        bool haveKey = !keys.isEmpty() && currentRow() >= 0;
        // Copied as values before the read, because the row they come from is about to go.
        if (haveKey)
            for (const QString& k : splitNames(keys))
                keyValues << fieldByName(k)->value();
        const int oldRow = currentRow();
        read(false);   // the server's rows, never a kept result
        rebuildVisible();
        int storeIndex = -1;
        if (haveKey) {
            // Without moving through events: find the row by its key.
            const QStringList names = splitNames(keys);
            std::vector<int> cols;
            for (const QString& n : names)
                for (size_t i = 0; i < columns().size(); ++i)
                    if (columns()[i].name.compare(n, Qt::CaseInsensitive) == 0)
                        cols.push_back(int(i));
            for (int r = 0; r < recordCount() && storeIndex < 0; ++r) {
                const int s = visibleToStore(r);
                bool match = true;
                for (size_t k = 0; k < cols.size() && match; ++k)
                    match = cellValue(s, cols[k]) == keyValues[int(k)];
                if (match)
                    storeIndex = s;
            }
        }
        // If the row is gone or there is no key, the cursor stays near its old place: row 9 of a
        // result that now has 5 rows becomes row 4. An empty result leaves -1.
        if (storeIndex < 0 && recordCount() > 0)
            storeIndex = visibleToStore(std::clamp(oldRow, 0, recordCount() - 1));
        restoreCursor(storeIndex);
        notifyReset();
    });
}

// ------------------------------------------------------------ master-detail

void Query::setMasterSource(DataSource* src)
{
    // Links to the former source go first, so it can no longer reopen this query. Passing null
    // simply detaches it.
    for (const auto& c : m_masterLinks)
        disconnect(c);
    m_masterLinks.clear();
    m_master = src;
    if (!src)
        return;
    m_masterLinks << connect(src, &DataSource::opened, this, [this] { masterMoved(true); });
    m_masterLinks << connect(src, &DataSource::rowsReset, this, [this] { masterMoved(true); });
    m_masterLinks << connect(src, &DataSource::currentChanged, this, [this](int) { masterMoved(true); });
    m_masterLinks << connect(src, &DataSource::rowChanged, this, [this](int row) {
        // A change to the master's current row reopens the details only if it altered a value they
        // use; the signals above reopen them regardless.
        if (m_master && m_master->dataset() && row == m_master->dataset()->currentRow())
            masterMoved(false);
    });
    m_masterLinks << connect(src, &DataSource::closed, this, [this] {
        try {
            close();
        } catch (const core::KovraError&) {
            // Held now, because the second close below has its own handler and the first refusal
            // is the one to report.
            const std::exception_ptr refusal = std::current_exception();
            if (state() == DatasetState::Edit || state() == DatasetState::Insert)
                cancel();
            // With the pending changes dropped, the second close has nothing left to write that
            // could be refused.
            cancelUpdates();
            try {
                close();
            } catch (const core::KovraError&) {
                // Its own details refused too and dropped theirs: this
                // dataset's refusal is the one reported.
            }
            noteDetailRefusal(refusal);
        }
    });
}

void Query::masterMoved(bool scrolled)
{
    Dataset* m = m_master ? m_master->dataset() : nullptr;
    if (!m || !m->isActive())
        return;
    ensureParams();
    std::vector<std::pair<Param*, QVariant>> values;
    bool changed = false;
    for (int i = 0; i < m_params.count(); ++i) {
        Param& prm = m_params.at(i);
        if (m_params.find(prm.name()) != &prm)
            continue;   // later occurrences take the first one's value
        // A parameter with no field of that name in the master keeps the value it was given.
        if (Field* f = m->findField(prm.name())) {
            QVariant v = f->value();
            // The null state is compared as well, since a null can compare equal to an empty
            // value.
            changed = changed || v != prm.value() || v.isNull() != prm.value().isNull();
            values.emplace_back(&prm, v);
        }
    }
    // An open query whose values are unchanged is left alone, which saves a read and keeps its
    // cursor.
    if (!scrolled && !changed && isActive())
        return;
    guarded([&] {
        if (isActive()) {
            // Pending rows belong to the old master row, so they are written before the parameters
            // change.
            checkBrowseMode();
            if (m_cached && updatesPending()) {
                if (applyBeforeMasterMove)
                    applyBeforeMasterMove(*this);
                else
                    applyUpdates();
            }
        }
        for (auto& [prm, v] : values)
            prm->setValue(v);
        // A closed detail only receives the new values; they take effect when it is opened.
        if (isActive()) {
            close();
            open();
        }
    });
}

bool appendApplied(Query& q, const std::function<void()>& fill)
{
    q.append();
    // A refused append leaves no new row, so there is nothing to undo.
    if (q.lastOperationAborted())
        return false;
    try {
        fill();
        q.post();
        if (q.lastOperationAborted()) {
            q.cancel();
            return false;
        }
        // Sends everything pending in the query, not just the new row. If the caller's transaction
        // later ends without a commit, the callback set by applyUpdates makes the rows pending
        // again.
        q.applyUpdates();
    } catch (...) {
        if (q.state() == DatasetState::Edit || q.state() == DatasetState::Insert)
            q.cancel();
        // Drops earlier pending changes along with the new row, so a second run of the unit does
        // not find them or add the row twice.
        q.cancelUpdates();
        throw;
    }
    return true;
}

} // namespace kovra::data
