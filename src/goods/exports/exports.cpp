/*
 * Reads receipt lines, joined to their header and item card, and lays them out as cells on a
 * workbook's first sheet. Both readers share one column list and go through readLines, which
 * builds ExportLine values by column position; the list reader then attaches serial numbers from a
 * second statement. Both writers share the columns that are the same in the two workbooks and add
 * their own amounts and trailing columns. The two export functions chain reading, writing and
 * saving, with saving last, so a stopped list returns before there is a file.
 */
#include "goods/exports/exports.h"

#include "data/connection.h"
#include "data/sql.h"
#include "office/filenames.h"
#include "office/workbook.h"

#include <QHash>

namespace kovra::goods {

using core::Currency;

namespace {

// Both writers start here and leave the rows above untouched.
constexpr int kFirstRow = 5;

// The columns a line is read with, the header's after the line's.
const char* const kLineColumns =
    "select a.iddok2, a.itemno, p.opis_item, a.model1, a.kol0, p.em, a.cena01, a.iznos01, a.ddvp, a.cena02,"
    " a.iznos02, a.cena3, a.cena_m1, b.broj, b.data, b.orderno"
    " from dok1 b join dok2 a on (a.dokbroj1=b.dokbroj1) left outer join parts p on (p.citemno=a.citemno) ";

// The lines a statement gives, each with its id.
std::vector<ExportLine> readLines(data::Connection& conn, const data::Sql& statement, std::vector<qint64>* ids)
{
    // Values are taken by position, so the indexes below must follow the order of kLineColumns; a
    // column added in the middle shifts those after it. The join to parts is an outer one, so a
    // line whose item has no card is still returned.
    std::vector<ExportLine> out;
    auto rs = conn.query(statement);
    while (rs.next()) {
        ExportLine l;
        // Pushed in step with the lines, so ids[i] belongs to out[i]; ExportLine itself does not
        // carry the id.
        if (ids)
            ids->push_back(rs.value(0).toLongLong());
        l.itemno = rs.text(1);
        l.opis_item = rs.text(2);
        l.model1 = rs.text(3);
        l.kol0 = rs.amount(4);
        l.em = rs.text(5);
        l.cena01 = rs.amount(6);
        l.iznos01 = rs.amount(7);
        l.ddvp = rs.amount(8);
        l.cena02 = rs.amount(9);
        l.iznos02 = rs.amount(10);
        l.cena3 = rs.amount(11);
        l.cena_m1 = rs.amount(12);
        l.broj = rs.value(13).toLongLong();
        l.data = rs.date(14);
        l.orderno = rs.text(15);
        out.push_back(std::move(l));
    }
    return out;
}

QVariant number(Currency c)
{
    return c.toDouble();
}

// The columns every row of a line carries in both workbooks.
void writeLineText(office::Sheet& s, int row, const ExportLine& l)
{
    // Columns 4, 7 and 10 are skipped here because the list writes them on a line's first row
    // only, and from column 12 on the two workbooks differ.
    s.setValue(row, 1, l.itemno);
    s.setValue(row, 2, l.opis_item);
    s.setValue(row, 3, l.model1);
    s.setValue(row, 5, l.em);
    s.setValue(row, 6, number(l.cena01));
    s.setValue(row, 8, l.ddvp.roundToUnits());
    s.setValue(row, 9, number(l.cena02));
    s.setValue(row, 11, number(l.cena3));
}

} // namespace

std::vector<ExportLine> documentLines(data::Connection& conn, const QString& dokbroj1)
{
    return readLines(conn, data::Sql(QString::fromLatin1(kLineColumns) + QStringLiteral("where b.dokbroj1=? order by a.iddok2"),
                                     {dokbroj1}),
                     nullptr);
}

std::vector<ExportLine> listLines(data::Connection& conn, const QString& kcg, const QString& mag, const QString& dok)
{
    // The incoming list's documents: the client-year's of the warehouse and kind with a key.
    const QString list = QStringLiteral("where (b.kcg=?) and (b.mag=?) and (b.dok=?) and (b.dokbroj1>'') ");
    // The same condition and the same three values serve both statements, so the serial numbers
    // come from exactly the documents whose lines were read. Change the condition in the shared
    // string, not in one statement.
    std::vector<qint64> ids;
    std::vector<ExportLine> lines = readLines(
        conn, data::Sql(QString::fromLatin1(kLineColumns) + list + QStringLiteral("order by b.broj, b.iddok1, a.iddok2"),
                        {kcg, mag, dok}),
        &ids);
    // Keyed by the line's iddok2. The rows arrive ordered by sbroj within a line, so appending
    // keeps each list in number order.
    QHash<qint64, QStringList> serials;
    auto rs = conn.query(data::Sql(QStringLiteral("select s.iddok2, s.sbroj from dok1 b join dok2 a on (a.dokbroj1=b.dokbroj1)"
                                                  " join sbroevi s on (s.iddok2=a.iddok2) ")
                                       + list + QStringLiteral("order by s.iddok2, s.sbroj"),
                                   {kcg, mag, dok}));
    while (rs.next())
        serials[rs.value(0).toLongLong()].append(rs.text(1));
    // Lines and ids run in parallel, so index i finds the line's own serial numbers; a line
    // without any gets an empty list from value().
    if (!serials.isEmpty())
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i].serials = serials.value(ids[i]);
    return lines;
}

void writeDocumentRows(office::Sheet& s, const std::vector<ExportLine>& lines)
{
    int row = kFirstRow;
    for (const ExportLine& l : lines) {
        writeLineText(s, row, l);
        s.setValue(row, 4, number(l.kol0));
        s.setValue(row, 7, number(l.iznos01));
        s.setValue(row, 10, number(l.iznos02));
        s.setValue(row, 12, number(l.cena_m1));
        ++row;
    }
}

bool writeListRows(office::Sheet& s, const std::vector<ExportLine>& lines, const ExportProgress& progress)
{
    const int total = int(lines.size());
    int row = kFirstRow;
    for (int i = 0; i < total; ++i) {
        if (progress && i % 500 == 0 && !progress(i, total))
            return false;
        const ExportLine& l = lines[size_t(i)];
        // At least one row, so a line without serial numbers still appears.
        const int rows = l.serials.isEmpty() ? 1 : int(l.serials.size());
        // The row counter runs on across lines, since a line may take several rows.
        for (int k = 0; k < rows; ++k, ++row) {
            const bool first = k == 0;
            writeLineText(s, row, l);
            // Zeros on the further rows keep column sums right: a line with kol0 3 and three
            // serial numbers gives 3, 0, 0, which still adds up to 3.
            s.setValue(row, 4, first ? number(l.kol0) : QVariant(0));
            s.setValue(row, 7, first ? number(l.iznos01) : QVariant(0));
            s.setValue(row, 10, first ? number(l.iznos02) : QVariant(0));
            s.setValue(row, 12, l.broj);
            s.setValue(row, 13, l.data.isValid() ? QVariant(l.data) : QVariant());
            s.setValue(row, 14, l.orderno);
            // A line without serial numbers also passes here once, and at(0) on its empty list
            // would be out of range.
            if (!l.serials.isEmpty())
                s.setValue(row, 15, l.serials.at(k));
            if (first)
                s.setValue(row, 16, number(l.cena_m1));
        }
    }
    // The closing call can still stop the export. For an empty list it is the only call, with 0 of
    // 0.
    return !progress || progress(total, total);
}

QString documentWorkbookName(const QString& cbroj)
{
    return office::safeFileName(QStringLiteral("Kovra_Vlez_") + cbroj + QStringLiteral(".xlsx"));
}

QString exportDocument(data::Connection& conn, const QString& dokbroj1, const QString& cbroj)
{
    office::Workbook wb;
    writeDocumentRows(wb.sheet(1), documentLines(conn, dokbroj1));
    return wb.saveToTemp(documentWorkbookName(cbroj));
}

std::optional<QString> exportList(data::Connection& conn, const QString& kcg, const QString& mag, const QString& dok,
                                  const ExportProgress& progress)
{
    office::Workbook wb;
    if (!writeListRows(wb.sheet(1), listLines(conn, kcg, mag, dok), progress))
        return std::nullopt;
    return wb.saveToTemp(kListWorkbookName);
}

} // namespace kovra::goods
