/*
 * Loads a CSV file into one of a fixed set of database tables, replacing rows whose key is already
 * stored. The list in tables() decides which names may be used: the caller's table name and the
 * file's header are matched against it, and the insert statement is built from the list's own
 * strings. The header, the key columns and the row widths are checked before a transaction opens;
 * then the rows are written one by one with bound values.
 */
#include "app/reference.h"

#include "core/errors.h"
#include "data/guard.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "office/textfiles.h"

namespace kovra::app {

namespace {

// One loadable table. The keys must form a unique key in the database as well, because "on
// duplicate key update" finds the row to replace by that index and not by this list.
struct ReferenceTable {
    QString name;
    QStringList keys;       // the unique key's columns a row is replaced by
    QStringList columns;    // every column a file may name
};

const QList<ReferenceTable>& tables()
{
    // Built on the first call and kept until the program ends, so loadReferenceTable can hold a
    // pointer to an entry.
    static const QList<ReferenceTable> list{
        {QStringLiteral("pl_mpar"), {QStringLiteral("godmes")},
         {QStringLiteral("godina"), QStringLiteral("mes"), QStringLiteral("godmes"), QStringLiteral("denovi"),
          QStringLiteral("casovi"), QStringLiteral("mpp"), QStringLiteral("pnz"), QStringLiteral("o_pnz"),
          QStringLiteral("zdrv"), QStringLiteral("o_zdrv"), QStringLiteral("nevrb"), QStringLiteral("o_nevrb"),
          QStringLiteral("zzdrv"), QStringLiteral("o_zzdrv"), QStringLiteral("pdan"), QStringLiteral("granica1"),
          QStringLiteral("pdd1"), QStringLiteral("dosl"), QStringLiteral("minplata"), QStringLiteral("minplata2"),
          QStringLiteral("minbruto"), QStringLiteral("lprosecna"), QStringLiteral("zpd"), QStringLiteral("o_zpd"),
          QStringLiteral("fkt2"), QStringLiteral("bs1"), QStringLiteral("bs2"), QStringLiteral("bs3"),
          QStringLiteral("bs4"), QStringLiteral("bs5"), QStringLiteral("bs6")}},
        {QStringLiteral("banki_sifri"), {QStringLiteral("sifra")}, {QStringLiteral("sifra"), QStringLiteral("opis")}},
        {QStringLiteral("osn_reval"), {QStringLiteral("godina"), QStringLiteral("mesec")},
         {QStringLiteral("godina"), QStringLiteral("mesec"), QStringLiteral("procent")}},
    };
    return list;
}

} // namespace

QStringList referenceTables()
{
    QStringList names;
    for (const ReferenceTable& t : tables())
        names << t.name;
    return names;
}

int loadReferenceTable(data::Connection& conn, const QString& table, const QString& csvPath)
{
    // The table name must match exactly, case included: "PL_MPAR" is refused, although the file's
    // column names may be in any case.
    const ReferenceTable* def = nullptr;
    for (const ReferenceTable& t : tables())
        if (t.name == table)
            def = &t;
    if (!def)
        throw core::KovraError(QStringLiteral("unknown reference table %1 (known: %2)")
                                   .arg(table, referenceTables().join(QStringLiteral(", "))));
    office::DelimitedFormat format;
    format.delimiter = QLatin1Char(',');
    format.codepage = core::Codepage::Utf8;
    format.quoting = true;
    const QList<QStringList> records = office::readDelimitedFile(csvPath, format);
    if (records.isEmpty())
        throw core::KovraError(QStringLiteral("%1: no header line").arg(csvPath));
    // Column names from the file are checked against the table's fixed list
    // and written as that list's own strings.
    QStringList columns;
    // A header cell " Sifra " is found as "sifra". An empty cell matches no column and stops the
    // load.
    for (const QString& typed : records.first()) {
        const QString name = typed.trimmed().toLower();
        const qsizetype at = def->columns.indexOf(name);
        if (at < 0)
            throw core::KovraError(QStringLiteral("%1: %2 has no column %3").arg(csvPath, table, typed));
        if (columns.contains(name))
            throw core::KovraError(QStringLiteral("%1: column %2 named twice").arg(csvPath, name));
        columns << def->columns.at(at);
    }
    for (const QString& key : def->keys)
        if (!columns.contains(key))
            throw core::KovraError(QStringLiteral("%1: the key column %2 is missing").arg(csvPath, key));
    // The three lists grow together, one item per column, so the bound values fit the marks by
    // position. A column the file leaves out is missing from the update list too and keeps its
    // stored value in a row that is replaced.
    QStringList quoted, marks, updates;
    for (const QString& c : columns) {
        const QString id = QString::fromUtf8(data::Connection::identifier(c));
        quoted << id;
        marks << QStringLiteral("?");
        updates << id + QStringLiteral("=values(") + id + u')';
    }
    const QString statement = QStringLiteral("insert into %1 (%2) values (%3) on duplicate key update %4")
                                  .arg(QString::fromUtf8(data::Connection::identifier(def->name)), quoted.join(u','),
                                       marks.join(u','), updates.join(u','));
    for (qsizetype i = 1; i < records.size(); ++i)
        if (records.at(i).size() != columns.size())
            throw core::KovraError(QStringLiteral("%1, line %2: %3 values, %4 columns")
                                       .arg(csvPath)
                                       .arg(i + 1)
                                       .arg(records.at(i).size())
                                       .arg(columns.size()));
    data::runTransaction(conn, [&](data::Connection& c) {
        // The installation's administration tool loads the tables on the
        // live server, outside any operator's session: no right, no year.
        data::guardWrite(c, data::WriteRule(data::Session(), data::Right::none(), data::WriteScope::Any));
        // Two rows with the same key in one file are no error: the later one overwrites the
        // earlier.
        for (qsizetype i = 1; i < records.size(); ++i) {
            QVariantList values;
            for (const QString& v : records.at(i))
                values << v.trimmed();
            c.exec(data::Sql(statement, values));
        }
    });
    // The file's data rows, inserted or replaced alike; a file with only a header gives 0.
    return int(records.size() - 1);
}

} // namespace kovra::app
