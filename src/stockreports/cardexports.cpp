/*
 * Writes stock cards for a whole warehouse into one sheet, names the files and folders they are
 * saved under, and totals the bare movements of a single item. cardItems gives the list of items,
 * writeCardsHeading the titles, and writeWarehouseCards the rows below them. That last step reads
 * all the warehouse's lines at once through WarehouseCardLines, sorts them by item and picks out
 * each item's range, while writeItemCardRows does the same output from an open card dataset. Both
 * go through writeItemCardRow, so the two ways share one row format and one running balance rule.
 * DetailedCard stands apart with its own query.
 */
#include "stockreports/cardexports.h"

#include "books/finalaccounts.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/reports/stockcardsql.h"
#include "office/filenames.h"
#include "office/workbook.h"
#include "stockreports/engine.h"
#include "stockreports/stockcard.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <tuple>

namespace kovra::stockreports {

using core::Currency;
using data::F;

std::vector<StockListItem> cardItems(goods::Dm1GoodsReports& reports, goods::Dm1Goods& goods,
                                     const data::Session& session, const QString& mag, const QDate& d1,
                                     const QDate& d2, bool bySummaryName)
{
    std::vector<StockListItem> items;
    // The callback keeps its own copy of each item, so the list stays valid after Qvlezizlez is
    // closed below.
    fillStockList(reports, goods.Mvlezizlez, session, everyItemFilter(mag, d1, d2, bySummaryName), [&items](const StockListItem& it, data::MemTable&) {
        items.push_back(it);
        return false;
    });
    reports.Qvlezizlez.close();
    return items;
}

void writeCardsHeading(office::Sheet& sheet, const QString& mag, const std::function<QString(const QString&)>& translate)
{
    sheet.setValue(1, 1, translate(QStringLiteral("Список на Материјална картица ")));
    sheet.setValue(2, 1, translate(QStringLiteral("Магацин")));
    // Text, as the leading apostrophe keeps it: a code of digits stays a code.
    sheet.setValue(2, 2, mag);
    // The first three titles belong to the cells writeItemCardRow fills itself; from the fourth on
    // they must follow the columns that writeCardRow writes.
    const char* titles[] = {"Магацин", "Артикал", "Опис артикалOpis", "Дата", "Документ", "Број", "Кн.Налог",
                            "Од-Во", "Ф#", "Фирма", "Раб.Налог", "Влез", "Излез", "Состојба", "Цена", "Долгува",
                            "Побарува", "Салдо", "Лот", "цена со ддв", "д.ед.", "Деловна единица"};
    // Bold titles as cells, not as a row: a sheet without row styles is
    // written row by row rather than held whole by the writer.
    for (int c = 0; c < 22; ++c) {
        sheet.setValue(4, c + 1, translate(QString::fromUtf8(titles[c])));
        sheet.style(4, c + 1).bold = true;
    }
    const double widths[] = {6, 12, 20, 12, 20, 10, 10, 8, 6, 20};
    for (int c = 0; c < 10; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
}

namespace {

// One row of an item's card in the all-cards sheet, its running balances
// moved on by the line.
void writeItemCardRow(office::Sheet& sheet, int row, const QString& mag, const QString& itemno,
                      const QString& opis_item, const CardLine& line, Currency& kolicina, Currency& saldo)
{
    // The balances move before the row is written, so each row shows the state after its own
    // movement: 10 in and then 4 out give 10 and 6. The caller owns both sums and starts them
    // afresh for each item.
    kolicina += line.vlez - line.izlez;
    saldo += line.dolguva - line.pobaruva;
    sheet.setValue(row, 1, mag);
    sheet.setValue(row, 2, itemno);
    sheet.setValue(row, 3, opis_item);
    writeCardRow(sheet, row, 4, line, kolicina, saldo, false);
}

// The card lines of a whole warehouse, those of one item (the codes the
// server takes as equal) side by side in the card's order.
struct WarehouseCardLines {
    // A deque grows without moving the lines already held, which matters when a whole warehouse is
    // loaded.
    std::deque<CardLine> lines;
    // Indexes into `lines`: by item, then as the card orders them.
    std::vector<quint32> order;
    // [first, last) of each item's entries in `order`.
    std::vector<std::pair<size_t, size_t>> items;
    // An item code as it stands on its lines (and without trailing blanks)
    // to its entry in `items`.
    QHash<QString, int> itemOf;

    void read(data::Connection& conn, const data::Session& session, const QString& mag, const QDate& d1,
              const QDate& d2);
    // Looks the code up exactly as given, with no trimming here. An unknown code yields the empty
    // range {0, 0}, so its item simply gets no rows.
    std::pair<size_t, size_t> linesOf(const QString& itemno) const
    {
        const auto it = itemOf.constFind(itemno);
        return it == itemOf.cend() ? std::pair<size_t, size_t>{0, 0} : items[size_t(*it)];
    }
};

// Text of a column, sharing the previous line's string when it is the same:
// the lines of a document repeat most of theirs.
QString sharedText(const data::ResultSet& rs, int col, const QString& previous)
{
    // Qt strings share their buffer when copied, so returning `previous` lets equal texts on
    // neighbouring lines use one buffer and the fresh copy is dropped.
    const QString t = rs.text(col);
    return t == previous ? previous : t;
}

void WarehouseCardLines::read(data::Connection& conn, const data::Session& session, const QString& mag,
                              const QDate& d1, const QDate& d2)
{
    data::Sql sql(goods::stockCardSql(true).join(u'\n'));
    sql.bind("kcg", session.kcg()).bind("mag", mag).bind("d1", d1).bind("d2", d2);
    auto rs = conn.query(sql);
    // Column positions are resolved once, before the loop, so a statement that lost a column stops
    // here by name instead of failing somewhere among the rows.
    auto col = [&rs](const char* name) {
        const int c = rs.columnIndex(QLatin1String(name));
        if (c < 0)
            throw std::logic_error(std::string("the card statement has no column ") + name);
        return c;
    };
    const int cData = col("data"), cDokOpis = col("dok_opis"), cCbroj = col("cbroj"), cNalog = col("nalog"),
              cMag2 = col("mag2"), cFirma = col("firma"), cFirIme1 = col("fir_ime1"), cOrderno = col("orderno"),
              cVlez = col("vlez"), cIzlez = col("izlez"), cCena = col("cena"), cDolguva = col("dolguva"),
              cPobaruva = col("pobaruva"), cLot = col("lot"), cCena2 = col("cena2"), cDdvp = col("ddvp"),
              cFirdel = col("firdel"), cFirIme2 = col("fir_ime2"), cItemno = col("itemno"), cKey = col("ikey"),
              cVid = col("vid"), cIddok2 = col("iddok2");
    // Per line the card's order: item, date, class (receipts first), line.
    struct Place {
        // The sort keys are kept apart from the card lines; places[i] always describes lines[i].
        int item, vid;
        QDate data;
        qint64 iddok2;
    };
    std::vector<Place> places;
    QHash<QByteArray, int> itemByKey;
    QString itemno;
    int item = -1;
    CardLine prev;
    while (rs.next()) {
        const QString code = rs.text(cItemno);
        // A run of lines with the same code skips the key look-up. The test for item < 0 covers
        // the very first line, whose code could equal the empty starting value.
        if (item < 0 || code != itemno) {
            // Items are told apart by the raw bytes of ikey, not by the spelling of the code, so
            // two spellings with the same key share one index. The bytes are copied because they
            // must outlast this row.
            const QByteArray key(rs.rawData(cKey), qsizetype(rs.rawLength(cKey)));
            const auto found = itemByKey.constFind(key);
            // The size is taken before the insert, so new keys are numbered 0, 1, 2 in order of
            // first appearance, ready to index `items`.
            item = found != itemByKey.cend() ? *found : *itemByKey.insert(key, int(itemByKey.size()));
            itemno = code;
            itemOf.insert(code, item);
            QString bare = code;
            while (bare.endsWith(u' '))
                bare.chop(1);
            // The form without trailing blanks is added only where no entry holds it yet, while
            // the insert above overwrites, so a code that really stands on a line wins over a
            // trimmed one.
            if (!itemOf.contains(bare))
                itemOf.insert(bare, item);
        }
        CardLine l;
        l.data = rs.date(cData);
        l.dok_opis = sharedText(rs, cDokOpis, prev.dok_opis);
        l.cbroj = sharedText(rs, cCbroj, prev.cbroj);
        l.nalog = sharedText(rs, cNalog, prev.nalog);
        l.mag2 = sharedText(rs, cMag2, prev.mag2);
        l.firma = rs.value(cFirma).toInt();
        l.fir_ime2 = sharedText(rs, cFirIme2, prev.fir_ime2);
        l.fir_ime = goods::stockCardPartner(rs.text(cFirIme1), l.fir_ime2);
        // This name is computed rather than read from one column, so it can only be compared with
        // the previous line's, and shared, after it is built.
        if (l.fir_ime == prev.fir_ime)
            l.fir_ime = prev.fir_ime;
        l.orderno = sharedText(rs, cOrderno, prev.orderno);
        l.vlez = rs.amount(cVlez);
        l.izlez = rs.amount(cIzlez);
        l.cena = rs.amount(cCena);
        l.dolguva = rs.amount(cDolguva);
        l.pobaruva = rs.amount(cPobaruva);
        l.lot = sharedText(rs, cLot, prev.lot);
        l.cena2 = rs.amount(cCena2);
        l.ddvp = rs.amount(cDdvp);
        l.firdel = sharedText(rs, cFirdel, prev.firdel);
        // Has to be pushed in step with `lines`, as the sort below uses one index for both.
        places.push_back({item, rs.value(cVid).toInt(), l.data, rs.value(cIddok2).toLongLong()});
        lines.push_back(l);
        // The line is copied into `lines` first and moved into prev afterwards; the other way
        // round an emptied line would be stored.
        prev = std::move(l);
    }
    order.resize(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    // Only the small indexes are moved, not the card lines. Sorting by item first puts each item's
    // entries next to each other, which the ranges below depend on.
    std::sort(order.begin(), order.end(), [&places](quint32 a, quint32 b) {
        const Place& x = places[a];
        const Place& y = places[b];
        return std::tie(x.item, x.data, x.vid, x.iddok2) < std::tie(y.item, y.data, y.vid, y.iddok2);
    });
    items.assign(size_t(itemByKey.size()), {0, 0});
    for (size_t i = 0; i < order.size(); ++i) {
        auto& range = items[size_t(places[order[i]].item)];
        // Equal ends mean the range is still untouched, so its start is set once and its end grows
        // with each entry. Sorted entries of items 0, 0, 1 give {0, 2} and {2, 3}.
        if (range.first == range.second)
            range.first = i;
        range.second = i + 1;
    }
}

} // namespace

int writeItemCardRows(office::Sheet& sheet, int row, data::Dataset& q, const QString& mag, const QString& itemno,
                      const QString& opis_item)
{
    Currency kolicina, saldo;
    // Walks the dataset's own cursor and leaves it past the last row. The rows must already be in
    // card order, since the balances are summed as they come.
    for (q.first(); !q.eof(); q.next())
        writeItemCardRow(sheet, row++, mag, itemno, opis_item, cardLine(q), kolicina, saldo);
    return row;
}

int writeWarehouseCards(office::Sheet& sheet, int row, data::Connection& conn, const data::Session& session,
                        const QString& mag, const QDate& d1, const QDate& d2, const std::vector<StockListItem>& items,
                        const std::function<void(const StockListItem&)>& progress)
{
    WarehouseCardLines all;
    all.read(conn, session, mag, d1, d2);
    // The order of `items` decides the order of the cards, whatever order the lines were read in.
    // An item without lines is still reported to `progress` but leaves `row` as it was.
    for (const StockListItem& it : items) {
        if (progress)
            progress(it);
        Currency kolicina, saldo;
        const auto [first, last] = all.linesOf(it.itemno);
        // The code and name come from the item list, so every row of a card shows one spelling
        // even where its lines differ.
        for (size_t i = first; i < last; ++i)
            writeItemCardRow(sheet, row++, mag, it.itemno, it.opis_item, all.lines[all.order[i]], kolicina, saldo);
    }
    return row;
}

QString cardsWorkbookName(const QString& mag)
{
    return office::safeFileName(QStringLiteral("Kovra_MatKartici_") + mag + QStringLiteral(".xlsx"));
}

QString cardPdfName(const QString& mag, const QString& itemno)
{
    QString name = QStringLiteral("Materijalna kartica ") + mag + u' ' + itemno;
    // The points are replaced before the extension is added, so the one in ".pdf" survives:
    // warehouse 01 and item A/1.5 give "Materijalna kartica 01 A-1-5.pdf".
    for (QChar c : {u'/', u'*', u'.'})
        name.replace(c, u'-');
    return office::safeFileName(name + QStringLiteral(".pdf"));
}

QString cardsFolder(const data::Session& session, const QString& clientName)
{
    const QString root = core::paths::settingFolder(QStringLiteral("folders.cards"), QStringLiteral("kartici"));
    const QString year = office::pathUnder(root, QString::number(session.godina));
    const QString folder = office::pathUnder(year, books::clientFolderName(session.client, clientName));
    // mkpath also succeeds when the folder is already there, so repeated exports go to the same
    // place; only a real failure throws, with the path in the error.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), folder);
    return folder;
}

DetailedCard::DetailedCard(data::Connection& conn)
{
    Qzaliha2a.setConnection(&conn);
    Qzaliha2a.setReadOnly(true);
    Qzaliha2a.setObjectName(QStringLiteral("Qzaliha2a"));
    const QString cols = QStringLiteral(
        "select a.mag, c.itemno, b.dok_opis, a.broj, a.data, coalesce(p.usluga,0) as usluga, c.iddok2, ");
    const QString from = QStringLiteral(
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " left outer join parts p on (p.citemno=concat(:kn_pgr,'#',c.itemno))"
        " where (a.kcg=:kcg) and (c.itemno=:itemno) and ");
    // The first half takes the warehouse's own documents, the second the transfers it received,
    // whose quantities stand in kol_vl2 and kol_iz2. The condition a.mag<>:mag keeps a transfer
    // from a warehouse to itself out of the second half, as the first already counts it. Both
    // halves need the same columns in the same order.
    Qzaliha2a.setSql(QStringList{
        cols + QStringLiteral("c.kol_vl, c.kol_iz") + from + QStringLiteral("(a.mag=:mag) and (b.vid in (1,2))"),
        QStringLiteral("union all"),
        cols + QStringLiteral("c.kol_vl2 as kol_vl, c.kol_iz2 as kol_iz") + from +
            QStringLiteral("(a.mag2=:mag) and (a.mag<>:mag) and (b.vid=2)"),
        QStringLiteral("order by data, iddok2")});
}

void DetailedCard::open(const data::Session& session, const QString& mag, const QString& itemno)
{
    data::reopen(Qzaliha2a, {{"kcg", session.kcg()}, {"mag", mag}, {"itemno", itemno}, {"kn_pgr", session.kn_pgr()}});
}

DetailedCard::Totals DetailedCard::totals()
{
    Totals t;
    // Before open() has run there is nothing to add up, and both totals stay at zero.
    if (!Qzaliha2a.isActive())
        return t;
    const int vl = F(Qzaliha2a, "kol_vl")->index();
    const int iz = F(Qzaliha2a, "kol_iz")->index();
    // Rows are read by index, so the cursor, and with it whatever is shown through DQzaliha2a,
    // stays where it is.
    for (int r = 0; r < Qzaliha2a.rowCount(); ++r) {
        t.vlez += Qzaliha2a.currencyAt(r, vl);
        t.izlez += Qzaliha2a.currencyAt(r, iz);
    }
    return t;
}

QString detailedCardStatus(const DetailedCard::Totals& t)
{
    auto n = [](Currency v) { return core::formatFloat(QStringLiteral("#,##0.00"), v); };
    // The balance is taken from the two totals before formatting, not from rounded texts: 12.5 in
    // and 4 out give 8.5.
    return QStringLiteral("Вкупно за картица:                      Влез: ") + n(t.vlez) + QStringLiteral("    Излез: ") +
           n(t.izlez) + QStringLiteral("     Состојба: ") + n(t.vlez - t.izlez);
}

} // namespace kovra::stockreports
