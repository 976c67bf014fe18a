/*
 * Fills the table Mvlezizlez with stock lists and writes it to a sheet. The opening list runs the
 * list engine twice, for the time before the period and for the period itself, joins both results
 * by item code in memory and then replaces the table's rows. The position list instead sums
 * document lines with its own SQL, merging neighbouring rows. The sheet writer takes the rows as
 * they stand, so a fill must come first and leave them ordered by group.
 */
#include "stockreports/stocklists.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "data/memtable.h"
#include "office/workbook.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace kovra::stockreports {

using core::Currency;
using data::F;

namespace {

// A balance of at most this size, either way, counts as no stock when closingPrice() looks for a
// divisor.
const Currency kTenth = Currency::fromString(QStringLiteral("0.1"));

Currency absolute(Currency v) { return v < Currency() ? -v : v; }

// One item of the opening/in/out list as both passes leave it.
struct OpeningRow {
    StockListItem item;     // the item fields of the pass that found it first
    // Both are net figures, in less out and debit less credit, up to the start of the period.
    Currency kvlez0, kdolguva0;
    // The period's own movement; it stays zero for an item that the second pass does not return.
    Currency kvlez, kizlez, dolguva, pobaruva;
    // Opening plus movement, and the price belonging to that closing balance.
    Currency ksaldo, saldo, cena;
};

// The engine's items of one range, filters applied, nothing written.
std::vector<StockListItem> passItems(goods::Dm1GoodsReports& reports, data::MemTable& table,
                                     const data::Session& session, StockListFilter f, const QDate& d1, const QDate& d2)
{
    // The filter is a copy, so the caller's dates survive both passes.
    f.d1 = d1;
    f.d2 = d2;
    std::vector<StockListItem> items;
    // Returning false keeps the engine from adding the item to the table; the list is collected in
    // `items` instead.
    fillStockList(reports, table, session, f, [&items](const StockListItem& it, data::MemTable&) {
        items.push_back(it);
        return false;
    });
    return items;
}

} // namespace

// The two ranges touch without overlapping, so no document counts twice or is lost between them.
// In 2023 a from date of 1 March gives an opening of 1 January to 28 February and movements from 1
// March. The from date is expected to lie in `godina`.
OpeningRanges openingRanges(int godina, const QDate& from, const QDate& to)
{
    const QDate newYear(godina, 1, 1);
    OpeningRanges r;
    r.open1 = newYear;
    r.move2 = to;
    // A period starting on 1 January has no earlier day in the year to draw an opening from, so
    // that day itself becomes the opening and the movements start on 2 January. If `to` is 1
    // January as well, the movement range is empty.
    if (from == newYear) {
        r.open2 = newYear;
        r.move1 = newYear.addDays(1);
    } else {
        r.open2 = from.addDays(-1);
        r.move1 = from;
    }
    return r;
}

// Prefers the value of the remaining stock per unit, then the average price of everything
// received, then `current`. With 10 worth 500 at the opening, 5 worth 400 received and all 15
// issued, no stock is left and the price is 900 / 15 = 60.
Currency closingPrice(Currency kvlez0, Currency kdolguva0, Currency kvlez, Currency dolguva, Currency ksaldo,
                      Currency saldo, Currency current)
{
    Currency cena = current;
    // Testing against a tenth rather than zero keeps a tiny remainder from blowing up the
    // quotient; a negative balance beyond it still counts as stock.
    const bool stockLeft = absolute(ksaldo) > kTenth;
    if (stockLeft)
        cena = saldo / ksaldo;
    // A balance of 4 with value -20 gives -5, which is no usable price, so the receipts decide.
    // The quantity test also guards the division; when it fails, a non-positive quotient is
    // returned as it is, not `current`.
    if ((!stockLeft || cena <= Currency()) && kvlez0 + kvlez > kTenth)
        cena = (kdolguva0 + dolguva) / (kvlez0 + kvlez);
    return cena;
}

// Returns the number of items written. `progress` may be empty; otherwise it is called once before
// each pass.
int fillOpeningList(goods::Dm1GoodsReports& reports, data::MemTable& Mvlezizlez, const data::Session& session,
                    const StockListFilter& f, const std::function<void(const QString&)>& progress)
{
    const OpeningRanges r = openingRanges(session.godina, f.d1, f.d2);
    if (progress)
        progress(QStringLiteral("Почетна состојба ..."));
    std::vector<OpeningRow> rows;
    QHash<QString, size_t> byItem;
    for (const StockListItem& it : passItems(reports, Mvlezizlez, session, f, r.open1, r.open2)) {
        OpeningRow row;
        row.item = it;
        // The closing figures start equal to the opening ones, so an item without movement in the
        // period is already complete after this pass.
        row.kvlez0 = row.ksaldo = it.ksaldo();
        row.kdolguva0 = row.saldo = it.saldo();
        row.cena = it.cena;
        // The map holds positions, not pointers, because the vector may move its rows as it grows.
        // The size is read before the push, so it is the new row's index.
        byItem.insert(it.itemno, rows.size());
        rows.push_back(row);
    }
    if (progress)
        progress(QStringLiteral("Влез - излез ..."));
    // For such a warehouse the engine's price stands; elsewhere closingPrice() works it out from
    // the merged figures.
    const bool selling = sellingPriceWarehouse(f.mag);
    for (const StockListItem& it : passItems(reports, Mvlezizlez, session, f, r.move1, r.move2)) {
        auto found = byItem.constFind(it.itemno);
        // An item first met in the period gets a row whose opening quantity and value are zero.
        if (found == byItem.constEnd()) {
            OpeningRow row;
            row.item = it;
            found = byItem.insert(it.itemno, rows.size());
            rows.push_back(row);
        }
        // Taken after the possible push above, which could have invalidated an earlier reference.
        OpeningRow& row = rows[*found];
        row.kvlez = it.kvlez;
        row.kizlez = it.kizlez;
        row.dolguva = it.dolguva;
        row.pobaruva = it.pobaruva;
        // An opening of 10 with 5 in and 3 out closes at 12; the value is carried the same way.
        row.ksaldo = row.kvlez0 + it.ksaldo();
        row.saldo = row.kdolguva0 + it.saldo();
        row.cena = it.cena;
        if (!selling)
            row.cena = closingPrice(row.kvlez0, row.kdolguva0, row.kvlez, row.dolguva, row.ksaldo, row.saldo, row.cena);
    }
    // The engine's order: by group, then by code (or, by summary name, in
    // the order the passes met the items).
    std::stable_sort(rows.begin(), rows.end(), [&f](const OpeningRow& a, const OpeningRow& b) {
        if (a.item.grp != b.item.grp)
            return a.item.grp < b.item.grp;
        // By summary name, items of one group compare as equal, and the stable sort is what then
        // keeps their order. Items found in the opening pass stand before those met only in the
        // movements.
        return !f.bySummaryName && a.item.itemno < b.item.itemno;
    });

    // The table is cleared after both passes are done, since each of them hands it to the engine.
    Mvlezizlez.disableControls();
    Mvlezizlez.emptyTable();
    for (const OpeningRow& row : rows) {
        Mvlezizlez.append();
        auto str = [&Mvlezizlez](const char* name, const QString& v) { F(Mvlezizlez, name)->setAsString(v); };
        auto cur = [&Mvlezizlez](const char* name, Currency v) { F(Mvlezizlez, name)->setAsCurrency(v); };
        str("grp", row.item.grp);
        str("grupa_opis", row.item.grupa_opis);
        str("itemno", row.item.itemno);
        str("opis_item", row.item.opis_item);
        str("em", row.item.em);
        str("brend", row.item.brend);
        F(Mvlezizlez, "ddvt")->setAsInteger(row.item.ddvt);
        cur("tezina", row.item.tezina);
        cur("kvlez0", row.kvlez0);
        cur("kdolguva0", row.kdolguva0);
        cur("kvlez", row.kvlez);
        cur("kizlez", row.kizlez);
        cur("dolguva", row.dolguva);
        cur("pobaruva", row.pobaruva);
        cur("ksaldo", row.ksaldo);
        cur("saldo", row.saldo);
        cur("cena", row.cena);
        Mvlezizlez.post();
    }
    Mvlezizlez.first();
    Mvlezizlez.enableControls();
    return int(rows.size());
}

// Writes the titles to row 4 and the items below, a heading before each group. `kind` alone picks
// the column layout and is not checked against the table, so it must match the fill that was run.
void writeStockListSheet(office::Sheet& sheet, data::MemTable& Mvlezizlez, StockListKind kind, const StockListFilter& f,
                         const QString& magacin, const std::function<QString(const QString&)>& translate)
{
    const bool opening = kind == StockListKind::Opening;
    // Columns: the opening list has an opening quantity before the movements
    // and an opening value before the debit, so the rest move right by two.
    struct Cols {
        // Sheet column numbers counted from 1; 0 marks a column the layout does not have.
        int kvlez0, kvlez, kizlez, ksaldo, cena, kdolguva0, dolguva, pobaruva, saldo, ddvt, tezina, tvlez, tizlez, brend;
    };
    // Both layouts leave one column free between the value and the tariff: 13 in the opening list,
    // 11 in the others.
    const Cols c = opening ? Cols{4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18}
                           : Cols{0, 4, 5, 6, 7, 0, 8, 9, 10, 12, 13, 14, 15, 16};
    sheet.setColumnWidth(1, 12);
    sheet.setColumnWidth(2, 50);
    sheet.setColumnWidth(3, 5);
    for (int col = 4; col <= c.saldo; ++col)
        sheet.setColumnWidth(col, 10);

    sheet.setValue(1, 2, (f.inventory ? QStringLiteral("ПОПИСНА ЛИСТА за магацин ") : QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин "))
                             + magacin);
    // An inventory list shows the state on one day, so just the end of the period is printed.
    sheet.setValue(2, 2, f.inventory ? f.me2 : f.me1 + u' ' + f.me2);

    // Skipping column 0 lets the calls below name both opening columns for every kind of list.
    auto title = [&](int col, const char* text) {
        if (col > 0)
            sheet.setValue(4, col, translate(QString::fromUtf8(text)));
    };
    title(1, "Код");
    title(2, "Опис на артиклот");
    title(3, "ем");
    title(c.kvlez0, "Почетна");
    title(c.kvlez, "Кол.влез");
    title(c.kizlez, "Кол.излез");
    title(c.ksaldo, "Состојба");
    title(c.cena, "Цена");
    title(c.kdolguva0, "Почетна");
    title(c.dolguva, "Долгува");
    title(c.pobaruva, "Побарува");
    title(c.saldo, "Салдо");
    if (opening)
        title(c.ddvt, "тарифа");
    sheet.setValue(4, c.tezina, QStringLiteral("Kg/1"));
    title(c.tvlez, "Kg влез");
    title(c.tizlez, "Kg Излез");
    title(c.brend, "Brend");
    sheet.rowStyle(4).bold = true;

    // Gives a single letter, 1 for A and 7 for G, so it holds up to column 26; the formula needs
    // columns 6 to 8 at most.
    auto col = [](int n) { return QString(QChar(u'A' + n - 1)); };
    int row = 4;
    QString grp;
    // Makes the first row open a group even if its group code is empty and so equals the initial
    // `grp`.
    bool first = true;
    Mvlezizlez.disableControls();
    for (Mvlezizlez.first(); !Mvlezizlez.eof(); Mvlezizlez.next()) {
        auto str = [&Mvlezizlez](const char* name) { return F(Mvlezizlez, name)->asString(); };
        auto num = [&Mvlezizlez](const char* name) { return F(Mvlezizlez, name)->asCurrency().toDouble(); };
        // A heading appears at each change of group, so rows not sorted by group would repeat
        // headings. Adding two leaves a blank row above: the first heading falls in row 6 and its
        // first item in row 7.
        if (first || str("grp") != grp) {
            first = false;
            grp = str("grp");
            row += 2;
            sheet.setValue(row, 1, grp);
            sheet.setValue(row, 2, str("grupa_opis"));
            sheet.rowStyle(row).bold = true;
        }
        ++row;
        sheet.setValue(row, 1, str("itemno"));
        sheet.setValue(row, 2, str("opis_item"));
        sheet.setValue(row, 3, str("em"));
        sheet.setValue(row, c.ksaldo, num("ksaldo"));
        sheet.setValue(row, c.cena, num("cena"));
        // An inventory row leaves the movement cells blank and has a formula for its value, so
        // changing the quantity in the sheet recalculates it. In the layout without opening
        // columns, row 7 gets "=F7*G7".
        if (f.inventory) {
            sheet.setFormula(row, c.saldo,
                             QStringLiteral("=%1%2*%3%2").arg(col(c.ksaldo), QString::number(row), col(c.cena)));
        } else {
            if (opening) {
                sheet.setValue(row, c.kvlez0, num("kvlez0"));
                sheet.setValue(row, c.kdolguva0, num("kdolguva0"));
            }
            sheet.setValue(row, c.kvlez, num("kvlez"));
            sheet.setValue(row, c.kizlez, num("kizlez"));
            sheet.setValue(row, c.dolguva, num("dolguva"));
            sheet.setValue(row, c.pobaruva, num("pobaruva"));
            sheet.setValue(row, c.saldo, num("saldo"));
        }
        sheet.setValue(row, c.ddvt, F(Mvlezizlez, "ddvt")->asInteger());
        sheet.setValue(row, c.tezina, num("tezina"));
        sheet.setValue(row, c.tvlez, num("tvlez"));
        sheet.setValue(row, c.tizlez, num("tizlez"));
        sheet.setValue(row, c.brend, str("brend"));
    }
    // The cursor ends on the first row; the row that was current before the call is not restored.
    Mvlezizlez.first();
    Mvlezizlez.enableControls();
}

// Saves under one fixed file name for every kind of list and returns what saveToTemp() gives.
QString stockListWorkbook(data::MemTable& Mvlezizlez, StockListKind kind, const StockListFilter& f,
                          const QString& magacin, const std::function<QString(const QString&)>& translate, bool openIt)
{
    office::Workbook book;
    writeStockListSheet(book.sheet(1), Mvlezizlez, kind, f, magacin, translate);
    return book.saveToTemp(QStringLiteral("Kovra_VlezIzlez.xlsx"),
                           openIt ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

// Returns the number of rows written. Lines without a position are not filtered out; they are
// summed under their own empty pair.
int fillPositionList(data::Connection& conn, data::MemTable& Mvlezizlez, const data::Session& session, const QString& mag,
                     const QDate& d1, const QDate& d2, PositionOrder order)
{
    // The names are read once into a map; a group not found there gets an empty name.
    QHash<QString, QString> groupNames;
    {
        auto rs = conn.query(
            data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)", {session.knig, session.grupap}));
        while (rs.next())
            groupNames.insert(rs.text(0), rs.text(1));
    }
    const QString kcg = session.kcg();
    // A template for both halves of the union: %1 and %2 are the quantity columns, %3 the
    // warehouse condition. The outer join keeps lines whose item has no parts row, and max()
    // merely satisfies the grouping.
    const QString part = QStringLiteral(
        "select e.grp, c.itemno, c.poz1, c.poz2, sum(%1) as kvlez, sum(%2) as kizlez, max(e.opis_item) as opis_item,"
        " max(e.em) as em"
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " left outer join parts e on (e.citemno=c.citemno)"
        " where (a.kcg=?) and %3 and (a.data between ? and ?)"
        " group by e.grp, c.itemno, c.poz1, c.poz2");
    // The first half reads the documents of the warehouse, the second the transfers into it from
    // another one. Without a.mag<>? a document naming this warehouse on both sides would be read
    // by both halves. The order clause applies to the whole union, so matching rows of the halves
    // meet.
    const QString sql = part.arg(QStringLiteral("c.kol_vl"), QStringLiteral("c.kol_iz"),
                                 QStringLiteral("(a.mag=?) and (b.vid in (1,2))"))
                        + QStringLiteral(" union all ")
                        + part.arg(QStringLiteral("c.kol_vl2"), QStringLiteral("c.kol_iz2"),
                                   QStringLiteral("(a.mag2=?) and (a.mag<>?) and (b.vid=2)"))
                        + (order == PositionOrder::ByItem ? QStringLiteral(" order by grp, itemno, poz1, poz2")
                                                          : QStringLiteral(" order by poz1, poz2, grp, itemno"));
    // The values follow the question marks in the text: four for the first half, then five for the
    // second, where `mag` is bound twice.
    auto rs = conn.query(data::Sql(sql, {kcg, mag, d1, d2, kcg, mag, mag, d1, d2}));

    Mvlezizlez.disableControls();
    Mvlezizlez.emptyTable();
    const Currency tolerance = Currency::fromString(QStringLiteral("0.001"));
    struct Run {
        QString grp, itemno, poz1, poz2, opis_item, em;
        Currency kvlez, kizlez;
    };
    // Holds the item and position pair being summed; it is empty until the first row arrives.
    std::optional<Run> run;
    int rows = 0;
    // Writes the finished sum unless its balance is within 0.001 of zero, and does nothing before
    // the first row. 5 in and 5 out leave no row; 2.5 in from one half, 1 in from the other and 3
    // out give one row of 0.5. Negative balances are listed too.
    auto flush = [&] {
        if (!run)
            return;
        const Currency ksaldo = run->kvlez - run->kizlez;
        if (ksaldo > tolerance || ksaldo < Currency() - tolerance) {
            Mvlezizlez.append();
            F(Mvlezizlez, "grp")->setAsString(run->grp);
            F(Mvlezizlez, "grupa_opis")->setAsString(groupNames.value(run->grp));
            F(Mvlezizlez, "itemno")->setAsString(run->itemno);
            F(Mvlezizlez, "em")->setAsString(run->em);
            F(Mvlezizlez, "opis_item")->setAsString(run->opis_item);
            F(Mvlezizlez, "poz1")->setAsString(run->poz1);
            F(Mvlezizlez, "poz2")->setAsString(run->poz2);
            F(Mvlezizlez, "kvlez")->setAsCurrency(run->kvlez);
            F(Mvlezizlez, "kizlez")->setAsCurrency(run->kizlez);
            F(Mvlezizlez, "ksaldo")->setAsCurrency(ksaldo);
            // The query reads no prices or values, so the table's money fields are set to zero
            // explicitly.
            for (const char* zero : {"cena", "dolguva", "pobaruva", "saldo"})
                F(Mvlezizlez, zero)->setAsCurrency(Currency());
            Mvlezizlez.post();
            ++rows;
        }
        run.reset();
    };
    // The two parts of one item on one pair come next to each other.
    while (rs.next()) {
        // Each half is grouped already, so this adds the second half's quantities to the first's.
        // It works in both orders, because each sorts by item and by both position fields.
        if (run && run->itemno == rs.text(1) && run->poz1 == rs.text(2) && run->poz2 == rs.text(3)) {
            run->kvlez += rs.amount(4);
            run->kizlez += rs.amount(5);
            continue;
        }
        flush();
        // The query returns the amounts before the name and unit, while Run holds them last, hence
        // columns 6 and 7 ahead of 4 and 5.
        run = Run{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(6), rs.text(7), rs.amount(4), rs.amount(5)};
    }
    // No further row follows the last sum to trigger its writing, so it is written here.
    flush();
    Mvlezizlez.first();
    Mvlezizlez.enableControls();
    return rows;
}

} // namespace kovra::stockreports
