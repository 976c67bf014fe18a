/*
 * Tells from a statement's opening words which table it may write, and keeps numbered marks of
 * those writes so that a cached result can be checked for age. Statement text goes through
 * targetOf(), whose answer mark() files under the next counter value; a reader keeps current() and
 * later hands it to unchangedSince(). Wherever the text leaves doubt about the target, the answer
 * is "*", which makes every older stamp stale. One mutex guards the counter and the marks, while
 * the text functions share no state.
 */
#include "data/writestamps.h"

#include <QHash>

#include <mutex>
#include <vector>

namespace kovra::data::writes {

namespace {

std::mutex g_lock;
quint64 g_counter = 0;
quint64 g_all = 0;                 // last statement that may have written anything
// A table without an entry reads as 0, which is newer than no stamp, so unwritten tables need no
// setting up.
QHash<QString, quint64> g_tables;  // last write per table

bool isNameByte(char c)
{
    // Where char is signed, the bytes of a UTF-8 letter outside ASCII are negative; without the
    // cast the test against 0x80 would fail and cut such a name short.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
        || u >= 0x80;
}

// Reads a statement's leading words the way the server splits them.
class Reader {
public:
    explicit Reader(QByteArrayView s) : m_s(s) {}

    bool atEnd()
    {
        skipSpace();
        return m_i >= m_s.size() || m_s[m_i] == ';';
    }
    char peek()
    {
        skipSpace();
        return m_i < m_s.size() ? m_s[m_i] : '\0';
    }
    // The next bare word in upper case; empty when the next thing is not one.
    QByteArray word()
    {
        // On a quote or punctuation this gives an empty word and stays where it is, so a caller
        // expecting a keyword ends up at "*".
        skipSpace();
        return bare().toByteArray().toUpper();
    }
    // A table name, `quoted` or bare, qualified by a schema or not: the
    // table part in lower case; empty when there is none.
    QString tableName()
    {
        QString part = namePart();
        // Each dot throws away the part before it: Kasa.Firmi gives firmi. The dot must touch the
        // first part; with a space before it the loop stops, and the leftover dot makes targetOf()
        // answer "*".
        while (!part.isEmpty() && m_i < m_s.size() && m_s[m_i] == '.') {
            ++m_i;
            part = namePart();
        }
        return part.toLower();
    }

private:
    QString namePart()
    {
        skipSpace();
        if (m_i < m_s.size() && m_s[m_i] == '`') {
            QByteArray out;
            for (++m_i; m_i < m_s.size(); ++m_i) {
                if (m_s[m_i] == '`') {
                    // A doubled backtick inside a quoted name stands for one, so `a``b` reads as
                    // a`b and does not end at the second backtick.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '`') {
                        out += '`';
                        ++m_i;
                        continue;
                    }
                    ++m_i;
                    return QString::fromUtf8(out);
                }
                out += m_s[m_i];
            }
            return {};   // unterminated
        }
        return QString::fromUtf8(bare());
    }

    QByteArrayView bare()
    {
        const qsizetype start = m_i;
        while (m_i < m_s.size() && isNameByte(m_s[m_i]))
            ++m_i;
        return m_s.sliced(start, m_i - start);
    }

    void skipSpace()
    {
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                ++m_i;
            } else if (c == '/' && m_i + 1 < m_s.size() && m_s[m_i + 1] == '*') {
                const qsizetype end = m_s.indexOf("*/", m_i + 2);
                // A comment that is never closed takes the rest of the text, which atEnd() then
                // reports as the end.
                m_i = end < 0 ? m_s.size() : end + 2;
            } else if (c == '#' || (c == '-' && m_i + 2 < m_s.size() && m_s[m_i + 1] == '-'
                                    && (m_s[m_i + 2] == ' ' || m_s[m_i + 2] == '\t'))) {
                const qsizetype end = m_s.indexOf('\n', m_i);
                m_i = end < 0 ? m_s.size() : end + 1;
            } else {
                break;
            }
        }
    }

    QByteArrayView m_s;
    qsizetype m_i = 0;
};

const QString kAll = QStringLiteral("*");

bool oneOf(const QByteArray& w, std::initializer_list<const char*> words)
{
    for (const char* x : words)
        if (w == x)
            return true;
    return false;
}

} // namespace

QString targetOf(QByteArrayView sql)
{
    Reader r(sql);
    if (r.atEnd() || r.peek() == '(')
        return {};   // nothing, or a parenthesised SELECT
    const QByteArray verb = r.word();
    if (oneOf(verb, {"SELECT", "SHOW", "DESCRIBE", "DESC", "EXPLAIN", "SET", "START", "BEGIN", "COMMIT",
                     "SAVEPOINT", "RELEASE", "LOCK", "UNLOCK"}))
        return {};
    if (verb == "INSERT" || verb == "REPLACE") {
        QByteArray w = r.word();
        while (oneOf(w, {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE"}))
            w = r.word();
        const QString table = w == "INTO" ? r.tableName() : QString();
        if (table.isEmpty())
            return kAll;   // INSERT without INTO: read no further
        if (r.peek() == '(')
            return table;
        return oneOf(r.word(), {"VALUES", "VALUE", "SELECT", "SET", "PARTITION"}) ? table : kAll;
    }
    if (verb == "UPDATE") {
        QString table = r.tableName();
        // The modifiers are read through tableName(), hence the lower-case comparison, unlike the
        // upper-case words elsewhere.
        while (table == u"low_priority" || table == u"ignore")
            table = r.tableName();
        if (table.isEmpty())
            return kAll;
        QByteArray w = r.word();
        if (w == "AS")
            w = r.word();
        // Steps over one alias at most. In "update firmi f set", w is F and then SET, so firmi is
        // returned; in "update a join b set" it is JOIN and then B, and "update a, b set" stops at
        // the comma, so both give "*".
        if (!w.isEmpty() && w != "SET")
            w = r.word();   // after an alias
        return w == "SET" ? table : kAll;
    }
    if (verb == "DELETE") {
        QByteArray w = r.word();
        while (oneOf(w, {"LOW_PRIORITY", "QUICK", "IGNORE"}))
            w = r.word();
        if (w != "FROM")
            return kAll;   // DELETE t1 FROM t1 JOIN ...
        const QString table = r.tableName();
        if (table.isEmpty())
            return kAll;
        // A DELETE with nothing after its table, or just a semicolon, empties that one table and
        // still has a known target.
        if (r.atEnd())
            return table;
        return oneOf(r.word(), {"WHERE", "ORDER", "LIMIT", "RETURNING", "PARTITION"}) ? table : kAll;
    }
    return kAll;
}

bool isRead(QByteArrayView sql)
{
    Reader r(sql);
    if (r.peek() == '(')
        return true;   // a parenthesised SELECT
    // Not the same list as in targetOf(): USE is here though its target is "*", and COMMIT is
    // absent though it has none. One answer cannot stand in for the other.
    return oneOf(r.word(), {"SELECT", "SHOW", "DESCRIBE", "DESC", "EXPLAIN", "SET", "USE", "START", "BEGIN"});
}

bool isLockingRead(QByteArrayView sql)
{
    // The bare words outside quoted text and comments, in order.
    std::vector<QByteArray> words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            // A backslash hides the next character except inside backticks, where it is ordinary.
            // A doubled quote, as in 'it''s', reads as two literals side by side, so its text
            // still yields no words. Unterminated text can push i past n, which ends the outer
            // loop.
            for (++i; i < n && sql[i] != c; ++i)
                if (sql[i] == '\\' && c != '`')
                    ++i;
            ++i;
        } else if (c == '#' || (c == '-' && i + 2 < n && sql[i + 1] == '-' && (sql[i + 2] == ' ' || sql[i + 2] == '\t'))) {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (isNameByte(c)) {
            const qsizetype start = i;
            while (i < n && isNameByte(sql[i]))
                ++i;
            words.push_back(sql.sliced(start, i - start).toByteArray().toUpper());
        } else {
            ++i;
        }
    }
    // k is a copy, so moving it along the sequence leaves the outer loop's position alone.
    const auto at = [&](size_t k, std::initializer_list<const char*> seq) {
        for (const char* w : seq)
            if (k >= words.size() || words[k++] != w)
                return false;
        return true;
    };
    for (size_t k = 0; k < words.size(); ++k)
        if (at(k, {"FOR", "UPDATE"}) || at(k, {"LOCK", "IN", "SHARE", "MODE"}))
            return true;
    return false;
}

void mark(const QString& table)
{
    std::lock_guard lock(g_lock);
    // The counter moves for each mark, so two writes never share a number and a later one is
    // always greater than a stamp already given out.
    ++g_counter;
    if (table == kAll)
        g_all = g_counter;
    else
        g_tables.insert(table, g_counter);
}

void noteAll() { mark(kAll); }

quint64 current()
{
    std::lock_guard lock(g_lock);
    return g_counter;
}

// Take the stamp before reading, not after: with current() at 7, a write to firmi during the read
// is marked 8, and 8 > 7 reports the change. A stamp of 8 taken afterwards would hide it. Names
// are looked up exactly, so one not in lower case finds no mark.
bool unchangedSince(quint64 stamp, const QStringList& tables)
{
    std::lock_guard lock(g_lock);
    if (g_all > stamp)
        return false;
    for (const QString& t : tables)
        if (g_tables.value(t) > stamp)
            return false;
    return true;
}

} // namespace kovra::data::writes
