/*
 * Builds SQL text whose values are kept apart until render() writes them in as literals. The
 * constructor records where each placeholder sits, bind() and bindList() fill the named ones, +=
 * joins two statements, and render() walks the recorded slots in text order. A placeholder left
 * without a value, or a value without a placeholder, throws std::logic_error. The free functions
 * at the end put together ready statements for one table.
 */
#include "data/sql.h"

#include "data/connection.h"
#include "data/placeholders_p.h"

#include <stdexcept>

namespace kovra::data {

namespace {

[[noreturn]] void statementFault(const QByteArray& text, const char* what)
{
    throw std::logic_error(std::string(what) + " in: " + text.left(300).toStdString());
}

} // namespace

Sql::Sql(const char* text, QVariantList values) : Sql(QByteArray(text), std::move(values)) {}

Sql::Sql(const QString& text, QVariantList values) : Sql(text.toUtf8(), std::move(values)) {}

Sql::Sql(QByteArray text, QVariantList values) : m_text(std::move(text)), m_values(std::move(values))
{
    parse();
}

void Sql::parse()
{
    // A length of 1 is a bare "?", stored with name -1 and filled by position. In "a=:id" the slot
    // is at 2 with length 3, and the name is the 2 bytes from 3. A name used twice shares one
    // entry, so one bind fills both places.
    detail::scanPlaceholders(QByteArrayView(m_text), [&](qsizetype at, qsizetype length) {
        if (length == 1) {
            m_slots.push_back({at, length, -1});
            return;
        }
        const QByteArrayView name = QByteArrayView(m_text).sliced(at + 1, length - 1);
        int k = nameIndex(name);
        if (k < 0) {
            m_names.push_back({name.toByteArray().toLower(), {}, false, false});
            k = int(m_names.size()) - 1;
        }
        m_slots.push_back({at, length, k});
    });
}

int Sql::nameIndex(QByteArrayView name) const
{
    const QByteArray key = name.toByteArray().toLower();
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].key == key)
            return int(i);
    return -1;
}

Sql::Name& Sql::named(QByteArrayView name)
{
    // Both "id" and ":id" are accepted, in either case. A name the text lacks throws here, so a
    // misspelt bind does not go unnoticed.
    const int k = nameIndex(name.startsWith(':') ? name.sliced(1) : name);
    if (k < 0)
        statementFault(m_text, (":" + name.toByteArray() + " is not a placeholder").constData());
    return m_names[size_t(k)];
}

Sql& Sql::bind(QByteArrayView name, const QVariant& value)
{
    Name& n = named(name);
    n.value = value;
    n.bound = true;
    n.list = false;
    return *this;
}

Sql& Sql::bindList(QByteArrayView name, const QVariantList& values)
{
    Name& n = named(name);
    // An empty list would render as "in ()", which is not valid SQL, so callers have to handle
    // that case before binding.
    if (values.isEmpty())
        statementFault(m_text, (":" + name.toByteArray() + " bound to an empty list").constData());
    n.value = values;
    n.bound = true;
    n.list = true;
    return *this;
}

Sql& Sql::operator+=(const Sql& more)
{
    const qsizetype shift = m_text.size();
    m_text += more.m_text;
    m_values += more.m_values;
    for (Slot s : more.m_slots) {
        // Slots are byte offsets, so the appended ones move by the old length: "a=? " plus "and
        // b=?" shifts the second mark from 6 to 10.
        s.at += shift;
        if (s.name >= 0) {
            const Name& theirs = more.m_names[size_t(s.name)];
            // A name in both statements becomes one entry: a value bound on either side serves
            // both and equal values are fine, but different ones throw.
            int k = nameIndex(theirs.key);
            if (k < 0) {
                m_names.push_back(theirs);
                k = int(m_names.size()) - 1;
            } else if (theirs.bound) {
                Name& ours = m_names[size_t(k)];
                if (ours.bound && (ours.list != theirs.list || ours.value != theirs.value))
                    statementFault(m_text, (":" + theirs.key + " bound to two values").constData());
                ours = theirs;
            }
            s.name = k;
        }
        m_slots.push_back(s);
    }
    return *this;
}

QByteArray Sql::render(Connection& c) const
{
    QByteArray out;
    out.reserve(m_text.size() + qsizetype(m_slots.size()) * 8);
    qsizetype pos = 0;
    qsizetype next = 0;
    for (const Slot& s : m_slots) {
        out.append(QByteArrayView(m_text).sliced(pos, s.at - pos));
        pos = s.at + s.length;
        if (s.name < 0) {
            if (next >= m_values.size())
                statementFault(m_text, "more ? than values");
            out += c.literal(m_values.at(next++));
            continue;
        }
        const Name& n = m_names[size_t(s.name)];
        if (!n.bound)
            statementFault(m_text, (":" + n.key + " has no value").constData());
        if (!n.list) {
            out += c.literal(n.value);
            continue;
        }
        // Only the commas come from here; the parentheses belong to the statement, so 1, 2 and 3
        // for "in (:ids)" give "in (1,2,3)".
        const QVariantList items = n.value.toList();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i)
                out += ',';
            out += c.literal(items.at(i));
        }
    }
    if (next != m_values.size())
        statementFault(m_text, "more values than ?");
    out.append(QByteArrayView(m_text).sliced(pos));
    return out;
}

// Escapes the signs LIKE treats specially, so that the word is matched literally: "50%" becomes
// "%50\%%".
QString containsPattern(const QString& word)
{
    QString esc;
    esc.reserve(word.size() + 4);
    for (QChar c : word) {
        if (c == u'%' || c == u'_' || c == u'\\')
            esc.append(u'\\');
        esc.append(c);
    }
    return u'%' + esc + u'%';
}

Sql insertRow(const QString& table, const QStringList& columns, const QVariantList& values)
{
    QByteArray names, marks;
    QVariantList bound;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names += (i ? "," : "") + Connection::identifier(columns.at(i));
        const QVariant& v = values.at(i);
        marks += i ? "," : "";
        // Only an invalid QVariant asks for the column's default; a null but valid one is bound
        // like other values. The values 1 and invalid give "(?,default)" with one value bound.
        if (v.isValid()) {
            marks += '?';
            bound << v;
        } else {
            marks += "default";
        }
    }
    return Sql("insert into " + Connection::identifier(table) + " (" + names + ") values (" + marks + ")", bound);
}

Sql updateRows(const QString& table, const QStringList& columns, const QVariantList& values, const QString& keyColumn,
               const QVariant& key)
{
    QByteArray set;
    for (qsizetype i = 0; i < columns.size(); ++i)
        set += (i ? "," : "") + Connection::identifier(columns.at(i)) + "=?";
    QVariantList bound = values;
    // The key goes last because its mark comes after those of the set list.
    bound << key;
    return Sql("update " + Connection::identifier(table) + " set " + set + " where " + Connection::identifier(keyColumn)
                   + "=?",
               bound);
}

Sql rowExists(const QString& table, const QStringList& keys, const QVariantList& values,
              const QStringList& byteForByte)
{
    QByteArray where;
    // "binary" compares bytes, so "abc" does not find "ABC" even under a collation that ignores
    // case. Names in byteForByte must be spelled exactly as in keys.
    for (qsizetype i = 0; i < keys.size(); ++i)
        where += (i ? " and " : "") + Connection::identifier(keys.at(i))
                 + (byteForByte.contains(keys.at(i)) ? "=binary ?" : "=?");
    return Sql("select 1 from " + Connection::identifier(table) + " where " + where + " limit 1", values);
}

} // namespace kovra::data
