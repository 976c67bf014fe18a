#pragma once
// Statements with bound values: the one way values reach SQL text outside
// the dataset layer. A statement names its values with `?` (taken in text
// order) or `:name` (every occurrence takes the value bound to the name);
// the connection that sends it turns each into its literal: NULL, a number,
// an amount to the last decimal, a date, or a quoted and escaped string.
// Identifiers chosen at run time come from fixed lists through
// Connection::identifier().

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <vector>

namespace kovra::data {

class Connection;

class Sql {
public:
    explicit Sql(const char* text, QVariantList values = {});
    explicit Sql(QByteArray text, QVariantList values = {});
    explicit Sql(const QString& text, QVariantList values = {});

    // Every `:name` of the statement (names compare case-insensitively)
    // takes `value`. Throws std::logic_error when the statement has no such name.
    Sql& bind(QByteArrayView name, const QVariant& value);
    // `:name` becomes the values separated by commas, for `in (:name)` and
    // `values (:name)`. An empty list is refused: `in ()` is no statement.
    Sql& bindList(QByteArrayView name, const QVariantList& values);
    // Appends text, placeholders and values. A name bound on both sides
    // must have the same value.
    Sql& operator+=(const Sql& more);
    friend Sql operator+(Sql a, const Sql& b) { return a += b; }

    // The statement as written, placeholders included.
    const QByteArray& text() const { return m_text; }
    // The statement as `c` sends it. A placeholder without a value, a value
    // without a placeholder, or a list bound where one value belongs throws
    // std::logic_error: a fault of the statement, not of the data.
    QByteArray render(Connection& c) const;

private:
    struct Slot {
        qsizetype at;
        qsizetype length;
        int name;   // index into m_names; -1 for `?`
    };
    struct Name {
        QByteArray key;   // lower case, without the colon
        QVariant value;
        bool bound = false;
        bool list = false;
    };
    void parse();
    int nameIndex(QByteArrayView name) const;
    Name& named(QByteArrayView name);

    QByteArray m_text;
    QVariantList m_values;
    std::vector<Slot> m_slots;
    std::vector<Name> m_names;
};

// "%word%" with %, _ and \ escaped: `like :w` then matches the word as
// typed anywhere in the text.
QString containsPattern(const QString& word);

// Statements over a table and columns named at run time (rows a file
// describes): the caller has checked every name against the table as the
// server describes it; the names are quoted here and every value is bound.
// One row into `table`; an invalid QVariant writes the column's default.
Sql insertRow(const QString& table, const QStringList& columns, const QVariantList& values);
// The rows of `table` whose `keyColumn` holds `key`: `columns` set to
// `values` (an invalid QVariant writes NULL).
Sql updateRows(const QString& table, const QStringList& columns, const QVariantList& values, const QString& keyColumn,
               const QVariant& key);
// "select 1" of a row whose `keys` hold `values`; keys in `byteForByte`
// compare as bytes, not by the column's collation.
Sql rowExists(const QString& table, const QStringList& keys, const QVariantList& values,
              const QStringList& byteForByte);

} // namespace kovra::data
