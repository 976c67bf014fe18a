/*
 * Builds the Excel workbooks of issued documents in memory and holds small rules for their texts,
 * selection and prices. The single-document workbooks walk the lines dataset they are given,
 * moving its cursor, while the group workbook reads the lines of a period straight from the
 * database. For a group, a BulkRange first picks rows of the document list through bulkRows, and
 * groupWorkbook then takes the same range with the keys of the wanted documents. In each workbook
 * the data starts in row 5. Nothing is saved here; the name functions only supply file names.
 */
#include "sales/exportdocs.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/query.h"
#include "data/sql.h"
#include "office/workbook.h"

#include <QHash>
#include <QSet>

namespace kovra::sales {

using core::Currency;
using data::amount;
using data::F;
using data::text;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Columns are counted from 1, and the names are read as UTF-8.
void titles(office::Sheet& s, int row, const std::initializer_list<const char*>& names)
{
    int col = 1;
    for (const char* name : names)
        s.cell(row, col++) = QString::fromUtf8(name);
}

} // namespace

// Any code other than USD and GBP, an empty one included, gets the euro sign.
QString currencySymbol(const QString& svaluta)
{
    if (svaluta == u"USD")
        return QStringLiteral("$");
    if (svaluta == u"GBP")
        return QStringLiteral("£");
    return QStringLiteral("€");
}

// Puts the tariff caption below the existing text, or alone when that text is blank, then one
// tariff a line. "Goods" with tariffs "3920" and "" gives three lines: Goods, the caption and
// 3920.
QString withCustomsTariffs(const QString& opis5, const QStringList& tariffs)
{
    const QString caption = QStringLiteral("Customs Tariff Number:");
    QString out = opis5.trimmed().isEmpty() ? caption : opis5.trimmed() + kCrLf + caption;
    for (const QString& tariff : tariffs)
        if (!tariff.trimmed().isEmpty())
            out += kCrLf + tariff;
    return out;
}

QString transportTemplate()
{
    return QStringList{QStringLiteral("Destination:"), QStringLiteral("CMR No.:"), QStringLiteral("Truck:"),
                       QStringLiteral("Kind of goods:"), QStringLiteral("Customs Tariff Number:")}
        .join(kCrLf);
}

// ---------------------------------------------------------------- workbooks of one document

office::Workbook packingWorkbook(data::Connection& conn, data::Dataset& lines)
{
    // The items' widths by line (the lines dataset does not read them).
    QHash<qint64, Currency> widths;
    // The document key is read from the current line, so a closed or empty dataset must not get
    // this far.
    if (lines.isActive() && lines.recordCount() > 0) {
        // The outer join keeps lines whose item is not in parts; their width is null.
        data::ResultSet rs = conn.query(data::Sql("select a.iddok2, p.sirina from dok2 a "
                                                  "left outer join parts p on (p.citemno=a.citemno) where a.dokbroj1=?",
                                                  {text(lines, "dokbroj1")}));
        while (rs.next())
            widths.insert(rs.value(0).toLongLong(), rs.amount(1));
    }
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    titles(s, 4, {"Item No", "Description", "pack#", "Packing", "Units in packing", "Boxes", "Quantity", "unt",
                  "Net. (kg)", "Bto. (kg)", "Width (cm)"});
    // Column 6 is not in the list and keeps its default width.
    const std::pair<int, double> widthsOfColumns[] = {{1, 18}, {2, 46}, {3, 5},  {4, 12}, {5, 8}, {7, 12},
                                                      {8, 5},  {9, 8},  {10, 8}, {11, 8}};
    for (const auto& [col, width] : widthsOfColumns)
        s.setColumnWidth(col, width);
    // Without open lines the result is still a workbook, with headings and column widths only.
    if (!lines.isActive())
        return wb;
    int row = 5;
    // The walk leaves the dataset at its end; a caller that needs the former line must go back to
    // it.
    for (lines.first(); !lines.eof(); lines.next(), ++row) {
        s.cell(row, 1) = text(lines, "itemno");
        s.cell(row, 2) = text(lines, "opis2").trimmed();
        s.cell(row, 3) = text(lines, "pack_num");
        s.cell(row, 4) = text(lines, "packunit");
        s.cell(row, 5) = amount(lines, "pack_kol").toDouble();
        s.cell(row, 6) = text(lines, "fa");
        s.cell(row, 7) = amount(lines, "kol_iz").toDouble();
        s.cell(row, 8) = text(lines, "em2");
        s.cell(row, 9) = amount(lines, "t3").toDouble();
        s.cell(row, 10) = amount(lines, "tb3").toDouble();
        // The width is matched by iddok2 and not by item; a line missing from the table gets 0.
        s.cell(row, 11) = widths.value(F(lines, "iddok2")->asLargeInt()).toDouble();
    }
    return wb;
}

QString packingWorkbookName(const QString& faktura)
{
    return QStringLiteral("Kovra_Packing_") + faktura.trimmed() + QStringLiteral(".xlsx");
}

office::Workbook issueWorkbook(data::Dataset& lines)
{
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    // No headings are written for this workbook, so a closed dataset gives an empty sheet.
    if (!lines.isActive())
        return wb;
    int row = 5;
    for (lines.first(); !lines.eof(); lines.next(), ++row) {
        s.cell(row, 1) = text(lines, "itemno");
        s.cell(row, 2) = text(lines, "opis_item");
        s.cell(row, 3) = text(lines, "model1");
        s.cell(row, 4) = amount(lines, "kol0").toDouble();
        s.cell(row, 5) = text(lines, "em");
        s.cell(row, 6) = amount(lines, "cena01").toDouble();
        s.cell(row, 7) = amount(lines, "iznos01").toDouble();
        // This value is rounded to a whole number and stored as an integer, unlike the amounts
        // around it.
        s.cell(row, 8) = qint64(amount(lines, "ddvp").roundToUnits());
        s.cell(row, 9) = amount(lines, "cena02").toDouble();
        s.cell(row, 10) = amount(lines, "iznos02").toDouble();
        s.cell(row, 11) = amount(lines, "cena3").toDouble();
        // Written as text with four decimals, not as a number, so a sum in the sheet would pass
        // over this column.
        s.cell(row, 12) = amount(lines, "cena_m1").toString(4);
        s.cell(row, 13) = text(lines, "itemno2");
    }
    return wb;
}

QString issueWorkbookName(const QString& cbroj)
{
    return QStringLiteral("Kovra_Izlez_") + cbroj.trimmed() + QStringLiteral(".xlsx");
}

// ---------------------------------------------------------------- the list walk

qint64 BulkRange::boxNumber(const QString& typed)
{
    bool ok = false;
    const qint64 n = typed.trimmed().toLongLong(&ok);
    // Text that is not a whole number, an empty box included, counts as 0.
    return ok ? n : 0;
}

// Both ends of the dates and of the numbers belong to the range, so low and high of 12 select just
// document 12. A row without a valid date never counts.
bool BulkRange::counts(QDate data, qint64 number) const
{
    return data.isValid() && data >= from && data <= to && number >= low && number <= high;
}

// Returns the indexes of the list rows within the range without moving the list's cursor. With
// positive set, rows numbered 0 or less are left out even if the range would admit them.
std::vector<int> bulkRows(const data::Query& list, const BulkRange& range, const char* numberColumn, bool positive)
{
    std::vector<int> rows;
    if (!list.isActive() || list.recordCount() == 0)
        return rows;
    const int date = F(list, "data")->index();
    const int number = F(list, numberColumn)->index();
    const int count = list.recordCount();
    // The walk starts at the first row dated exactly from. If no row has that date, start stays 0
    // and the whole list is tested.
    int start = 0;
    for (int r = 0; r < count; ++r)
        if (list.valueAt(r, date).toDate() == range.from) {
            start = r;
            break;
        }
    // It goes on to the end of the list and does not stop at the first row outside the range, so
    // later rows that fit are still found.
    for (int r = start; r < count; ++r) {
        const qint64 n = list.valueAt(r, number).toLongLong();
        if ((!positive || n > 0) && range.counts(list.valueAt(r, date).toDate(), n))
            rows.push_back(r);
    }
    return rows;
}

// ---------------------------------------------------------------- the group workbook

office::Workbook groupWorkbook(data::Connection& conn, const data::Session& session, const QString& mag,
                               const QString& dok, const BulkRange& range, const QStringList& keys,
                               const std::function<QString(const QString&)>& translate,
                               const std::function<bool(qint64 broj)>& shown)
{
    office::Workbook wb;
    office::Sheet& s = wb.sheet(1);
    const std::pair<int, double> widths[] = {{1, 5},  {2, 26}, {3, 5},  {4, 10}, {5, 5},   {6, 20}, {7, 12},
                                             {8, 5},  {9, 18}, {10, 36}, {11, 5}, {14, 20}, {16, 16}};
    for (const auto& [col, width] : widths)
        s.setColumnWidth(col, width);
    const char* names[] = {"Маг.",     "Документ", "Број",     "Дата",     "Фирма",   "Име на фирмата",
                           "Фактура",  "Маг 2",    "Артикал",  "Опис на артиклот", "ем", "Количина",
                           "Пакување", "Лот/ЕЦД",  "Р.Налог",  "Модел",    "Цена"};
    int col = 1;
    for (const char* name : names) {
        const QString title = QString::fromUtf8(name);
        // The unit heading "ем" is kept as it is, and without a translate function so are all the
        // others.
        s.cell(4, col++).setValue(title == u"ем" || !translate ? title : translate(title)).setBold();
    }
    s.cell(1, 1).setBold();

    const QSet<QString> counted(keys.begin(), keys.end());
    // With no documents chosen the query is not run, and the workbook holds only its headings.
    if (counted.isEmpty())
        return wb;
    // The period's lines in one read; the walk's documents among them.
    data::ResultSet rs = conn.query(data::Sql(
        "select a.dokbroj1, a.mag, k.dok_opis, a.broj, a.data, a.firma, f.fir_ime, a.faktura, a.mag2, b.itemno,"
        " p.opis_item, p.em, b.kol0, b.pack_num, b.lot, a.orderno, b.itemno2, a.datafak, b.cena01, b.iznos01,"
        " b.ddvp, b.cena02, b.iznos02, b.cena3, b.cena_m1"
        " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"
        " left outer join dok k on (k.dok=a.dok)"
        " left outer join firmi f on (f.cfirma=a.cfirma)"
        " left outer join parts p on (p.citemno=b.citemno)"
        " where (a.kcg=?) and (a.mag=?) and (a.dok=?) and (a.data between ? and ?) and (a.broj between ? and ?)"
        " order by a.broj, b.iddok2",
        {session.kcg(), mag, dok, range.from, range.to, range.low, range.high}));
    int row = 5;
    QString document;
    while (rs.next()) {
        // The query is bounded by period and numbers only, so it can return documents that are not
        // among the keys; their lines are dropped here.
        if (!counted.contains(rs.text(0)))
            continue;
        const qint64 broj = rs.value(3).toLongLong();
        // The ordering by number keeps a document's lines together, so shown is called once, at
        // its first line. When it returns false the walk ends, and the rows written so far stay in
        // the workbook.
        if (rs.text(0) != document) {
            document = rs.text(0);
            if (shown && !shown(broj))
                break;
        }
        s.cell(row, 1) = rs.text(1);
        s.cell(row, 2) = rs.text(2);
        s.cell(row, 3) = broj;
        s.cell(row, 4) = rs.date(4);
        s.cell(row, 5) = rs.value(5).toLongLong();
        s.cell(row, 6) = rs.text(6);
        s.cell(row, 7) = rs.text(7);
        s.cell(row, 8) = rs.text(8);
        s.cell(row, 9) = rs.text(9);
        s.cell(row, 10) = rs.text(10);
        s.cell(row, 11) = rs.text(11);
        // Two query columns, itemno2 and datafak, share this cell with nothing between them.
        s.cell(row, 12) = rs.amount(12).toDouble();
        s.cell(row, 13) = rs.text(13);
        s.cell(row, 14) = rs.text(14);
        s.cell(row, 15) = rs.text(15);
        s.cell(row, 16) = rs.text(16) + rs.text(17);
        // Because of that shared cell the amounts move one column left: query columns 18 to 24
        // land in sheet columns 17 to 23.
        for (int c = 18; c <= 24; ++c)
            s.cell(row, c - 1) = rs.amount(c).toDouble();
        ++row;
    }
    return wb;
}

QString groupWorkbookName() { return QStringLiteral("Kovra_Izlez.xlsx"); }

// ---------------------------------------------------------------- last outgoing price

bool takesLastOutgoingPrice(const QString& dok)
{
    // The empty kind is excluded first because contains() is true for an empty string.
    return !dok.isEmpty() && QStringLiteral("#isk#is2k#isKns#OdKns#").contains(dok);
}

// Gives the price of the sale before the line iddok2, taking the list as running from oldest to
// newest. Without an earlier sale the result is 0.
Currency lastOutgoingPrice(const std::vector<SoldPrice>& sales, qint64 iddok2)
{
    if (sales.empty())
        return {};
    // If the newest sale is another line, its price is used. If it is this very line, the one
    // before it counts: prices 10 and 12, with 12 on this line, give 10.
    if (sales.back().iddok2 != iddok2)
        return sales.back().cena2;
    return sales.size() > 1 ? sales[sales.size() - 2].cena2 : Currency();
}

} // namespace kovra::sales
