/*
 * Loads a folder of CSV files into database tables in two passes. The first turns each file into
 * an in-memory File, checking header, cell counts and key cells against the table's real columns,
 * working out derived columns and gathering rows by key. The second runs in one transaction and
 * inserts the groups whose key the table lacks. An error in the first pass is thrown before that
 * transaction begins. Inside it, the write guard and the lock come before the first existence
 * check.
 */
#include "app/installdata.h"

#include "core/errors.h"
#include "data/guard.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "ledger/masters/konta.h"
#include "office/textfiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <functional>

namespace kovra::app {

namespace {

using Row = QHash<QString, QString>;

// Columns a table's own rules work out from the others, as its windows do
// when a row is typed: a file names only what a person decides.
const QHash<QString, std::function<void(Row&)>>& derivedColumns()
{
    static const QHash<QString, std::function<void(Row&)>> rules{
        {QStringLiteral("konta"),
         [](Row& r) {
             ledger::Account a;
             a.kn_kgr = r.value(QStringLiteral("kn_kgr"));
             a.konto = r.value(QStringLiteral("konto"));
             a.konto_ime = r.value(QStringLiteral("konto_ime"));
             ledger::accountKontoChanged(a);
             // With kn_kgr "1#2" and konto "1200", ckonto becomes "1#2#1200", knig "1" and grupak
             // "2", which is everything after the first '#'. ckonto is filled before
             // accountBeforePost sees the account, and the fields are copied back to the row only
             // after both ledger calls. A derived value replaces one the file gave for the same
             // column.
             a.ckonto = a.kn_kgr + u'#' + a.konto;
             ledger::accountBeforePost(a);
             r[QStringLiteral("knig")] = a.kn_kgr.section(u'#', 0, 0);
             r[QStringLiteral("grupak")] = a.kn_kgr.section(u'#', 1);
             r[QStringLiteral("ckonto")] = a.ckonto;
             r[QStringLiteral("konto_vid")] = a.konto_vid;
             r[QStringLiteral("klasa")] = a.klasa;
             r[QStringLiteral("podklasa")] = a.podklasa;
             r[QStringLiteral("sintetika")] = a.sintetika;
             r[QStringLiteral("zbirno")] = a.zbirno;
             r[QStringLiteral("gk_kf")] = QString::number(a.gk_kf);
         }},
        {QStringLiteral("konta_eng"),
         [](Row& r) {
             const QString chart = r.value(QStringLiteral("kn_kgr"));
             r[QStringLiteral("knig")] = chart.section(u'#', 0, 0);
             r[QStringLiteral("ckonto")] = chart + u'#' + r.value(QStringLiteral("konto"));
         }},
    };
    return rules;
}

// The unit of loading: its rows go in together or are skipped together, depending on one lookup of
// the key.
struct Group {
    QStringList key;              // the key cells
    QList<Row> rows;
};

// Holds what load() needs, so the disk is not read again once the transaction is open.
struct File {
    QString name;
    QString table;
    QStringList keys;             // key columns, in header order
    QSet<QString> textColumns;    // an empty cell is empty text; elsewhere the default
    QList<Group> groups;          // in file order
};

// The table's columns with their data types.
QHash<QString, QString> tableColumns(data::Connection& conn, const QString& table)
{
    // Names are lowered to match the header cells, which readFile() lowers too. A table missing
    // from the current database gives an empty hash, which readFile() takes as "no such table".
    QHash<QString, QString> out;
    auto rs = conn.query(data::Sql("select lower(column_name), lower(data_type) from information_schema.columns"
                                   " where table_schema=database() and table_name=?",
                                   {table}));
    while (rs.next())
        out.insert(rs.text(0), rs.text(1));
    return out;
}

// The suffix covers the whole family: "char" and "varchar", "text" and "longtext". Types such as
// "int", "date" or "enum" do not match, so their empty cells become null variants in load().
bool isText(const QString& dataType)
{
    return dataType.endsWith(QLatin1String("char")) || dataType.endsWith(QLatin1String("text"));
}

// The file's bytes with every comment line emptied, so line numbers stay.
QByteArray withoutComments(const QByteArray& data)
{
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& l : lines)
        if (l.startsWith('#'))
            l.clear();
    return lines.join('\n');
}

File readFile(data::Connection& conn, const QString& dir, const QString& name)
{
    File f;
    f.name = name;
    // Everything before the first dot is the table, so "konta.extra.csv" and "konta.csv" both fill
    // konta.
    f.table = name.section(u'.', 0, 0);
    const QHash<QString, QString> known = tableColumns(conn, f.table);
    if (known.isEmpty())
        throw core::KovraError(QStringLiteral("%1: there is no table %2").arg(name, f.table));
    // Taken from the whole table, not just the header, so that derived columns are also classed
    // correctly.
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (isText(it.value()))
            f.textColumns.insert(it.key());

    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
    office::DelimitedFormat format;
    format.delimiter = QLatin1Char(',');
    format.codepage = core::Codepage::Utf8;
    format.quoting = true;
    const QByteArray text = withoutComments(file.readAll());
    const QList<QStringList> records = office::readDelimited(text, format, name);
    if (records.isEmpty())
        throw core::KovraError(QStringLiteral("%1: no header line").arg(name));

    // The line each record starts on: blank and comment lines make none.
    QList<int> lineOf;
    {
        int line = 1;
        bool quoted = false;
        bool inRecord = false;
        for (const char ch : text) {
            if (!inRecord && ch != '\n' && ch != '\r') {
                inRecord = true;
                lineOf << line;
            }
            if (ch == '"') {
                quoted = !quoted;
            } else if (ch == '\n') {
                ++line;
                if (!quoted)
                    inRecord = false;
            }
        }
    }

    QStringList columns;
    for (const QString& cell : records.first()) {
        QString c = cell.trimmed().toLower();
        const bool key = c.startsWith(u'*');
        if (key)
            c.remove(0, 1);
        if (!known.contains(c))
            throw core::KovraError(QStringLiteral("%1: table %2 has no column %3").arg(name, f.table, c));
        if (columns.contains(c))
            throw core::KovraError(QStringLiteral("%1: column %2 named twice").arg(name, c));
        columns << c;
        if (key)
            f.keys << c;
    }
    if (f.keys.isEmpty())
        throw core::KovraError(QStringLiteral("%1: no key column (mark one with *)").arg(name));

    // A table without a rule yields an empty function, which the test below skips.
    const auto derive = derivedColumns().value(f.table);
    QHash<QStringList, qsizetype> groupOf;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const int line = i < lineOf.size() ? lineOf.at(i) : int(i + 1);
        const QStringList& cells = records.at(i);
        if (cells.size() != columns.size())
            throw core::KovraError(
                QStringLiteral("%1, line %2: %3 values, %4 columns").arg(name).arg(line).arg(cells.size()).arg(columns.size()));
        Row row;
        for (qsizetype c = 0; c < columns.size(); ++c)
            row.insert(columns.at(c), cells.at(c));
        // The key is built from the cells as the file gives them, before any rule runs; load()
        // looks up these values.
        QStringList key;
        for (const QString& k : f.keys) {
            if (row.value(k).isEmpty())
                throw core::KovraError(QStringLiteral("%1, line %2: the key column %3 is empty").arg(name).arg(line).arg(k));
            key << row.value(k);
        }
        if (derive) {
            derive(row);
            // The file's own columns passed the header check, so only a column added by the rule
            // can fail here.
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                if (!known.contains(it.key()))
                    throw core::KovraError(QStringLiteral("%1: table %2 has no column %3").arg(name, f.table, it.key()));
        }
        // Rows with the same key join one group even when they are not adjacent. The hash keeps
        // positions, not pointers, because appending to the list may move its groups.
        auto at = groupOf.find(key);
        if (at == groupOf.end()) {
            at = groupOf.insert(key, f.groups.size());
            f.groups.append(Group{key, {}});
        }
        f.groups[*at].rows.append(row);
    }
    return f;
}

// Adds the file's groups the table lacks; the number of rows added.
int load(data::Connection& c, const File& f)
{
    QStringList byteForByte;
    for (const QString& k : f.keys)
        if (f.textColumns.contains(k))
            byteForByte << k;
    int added = 0;
    // The table is asked once per group, before its first row goes in. Asking per row would find
    // the group's own first row and drop the rest.
    for (const Group& g : f.groups) {
        QVariantList keyValues;
        for (const QString& k : g.key)
            keyValues << k;
        // Letters of the formulas differ by case alone: text keys match
        // byte for byte, not by the table's collation.
        if (c.scalar(data::rowExists(f.table, f.keys, keyValues, byteForByte)).isValid())
            continue;
        for (const Row& r : g.rows) {
            // QHash gives keys() in the same order as its iterators while it is unchanged, so the
            // values line up with r.keys() below.
            QVariantList values;
            for (auto it = r.cbegin(); it != r.cend(); ++it)
                values << (it.value().isEmpty() && !f.textColumns.contains(it.key()) ? QVariant() : QVariant(it.value()));
            c.exec(data::insertRow(f.table, r.keys(), values));
            ++added;
        }
    }
    return added;
}

} // namespace

QString installDataDir()
{
    return QDir(data::SchemaRunner::defaultDir()).filePath(QStringLiteral("reference"));
}

QList<InstallDataLoad> loadInstallData(data::Connection& conn, const QString& dir)
{
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    QList<File> files;
    for (const QString& name : names)
        files << readFile(conn, dir, name);
    QList<InstallDataLoad> out;
    data::runTransaction(conn, [&](data::Connection& c) {
        // Starts the list afresh, so a repeated run of this body would not report a file twice.
        out.clear();
        // The installation's administration tool writes these rows, outside
        // any operator's session: no right, no year.
        data::guardWrite(c, data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any));
        // Two loads at once: the second waits and then finds the rows.
        data::lockRow(c, QStringLiteral("installation-data"));
        // Files are loaded in name order and see each other's rows: if two files for one table
        // share a key, the first one's group is added and the later one's is skipped.
        for (const File& f : files)
            if (const int n = load(c, f))
                out.append({f.name, f.table, n});
    });
    return out;
}

} // namespace kovra::app
