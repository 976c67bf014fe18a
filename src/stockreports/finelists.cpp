/*
 * Fills in-memory tables with one warehouse's stock over a period, one row per serial number or
 * one per item and lot, and copies the serial rows to a workbook sheet. A fill binds a query's
 * parameters, opens it, filters and sums while walking it, and moves the finished rows into the
 * caller's table in one step. The lot queries belong to FineLists, while the serial list runs a
 * movement query borrowed from the reports and matches it by item code with serial balances read
 * beforehand. Summing lots relies on rows of the same item and lot being adjacent, so every lot
 * order must keep them together.
 */
#include "stockreports/finelists.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/memrows.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/serialstock.h"
#include "office/workbook.h"

#include <QHash>
#include <QScopeGuard>

namespace kovra::stockreports {

using core::Currency;
using data::F;

namespace {

// Both orders keep the rows of one item and lot adjacent, which fillLots needs to sum them: grp
// and zbirno come from the item's own parts row, and ec sorts last.
const QString LotByGroup = QStringLiteral("order by grp, itemno, lot, ec");
const QString LotBySummaryName = QStringLiteral("order by grp, zbirno, itemno, lot, ec");

// The lot queries' two halves: the warehouse's own lines per item and lot,
// and the transfers that carried a lot in, as intake, per item, lot and ec;
// the item master joined after summing. `lotFilter` narrows both halves.
// Each half reads the period's headers of the warehouse by date from its key
// (its own documents by `dok1_mag_date`, the transfers it received by
// `dok1_mag2`), then their kind and their lines by the header's key, whatever
// the table statistics say: left to choose, the server read the kinds first
// and the headers by kind and number (`dok1_list`), and grouping the same
// lines in that order took twice as long.
QStringList lotSql(const QString& lotFilter, const QString& order)
{
    // Puts the index name into the shared from and where text; the lot filter is appended after
    // the substitution. Both ends of the period are included, and lines with an empty item code
    // are left out.
    const auto lines = [&lotFilter](QLatin1StringView headerKey) {
        return QStringLiteral(" from dok1 h force index (%1) straight_join dok k on (k.dok=h.dok)"
                              " straight_join dok2 l force index (dok2_doc) on (l.dokbroj1=h.dokbroj1)"
                              " where (h.kcg=:kcg) and (h.data between :d1 and :d2) and (l.itemno<>'')")
                   .arg(headerKey)
               + lotFilter;
    };
    // The own half has one row per item and lot, with max(ec), while the transfer half may have
    // several, one for each ec. A transfer is a document of kind 2: it counts as issue for mag in
    // the first half and as intake for mag2 in the second. "union all" keeps rows that happen to
    // be equal, so no quantity is lost. The left join keeps items without a parts row. The order
    // clause must stay the last element, because setLotOrder compares and replaces it there.
    return {QStringLiteral("select coalesce(p.grp,'') as grp, x.itemno, x.lot, x.ec, x.kvlez, x.kizlez, x.dolguva,"
                           " x.pobaruva, coalesce(p.opis_item,'') as opis_item, coalesce(p.em,'') as em,"
                           " coalesce(p.ddvt,0) as ddvt, coalesce(p.zbirno,'') as zbirno from ("),
            QStringLiteral("select l.itemno, l.lot, max(l.ec) as ec, sum(l.kol_vl) as kvlez, sum(l.kol_iz) as kizlez,"
                           " sum(l.dolguva_m1) as dolguva, sum(l.pobaruva_m1) as pobaruva")
                + lines(QLatin1StringView("dok1_mag_date"))
                + QStringLiteral(" and (h.mag=:mag) and (k.vid in (1,2)) group by l.itemno, l.lot"),
            QStringLiteral("union all"),
            QStringLiteral("select l.itemno, l.lot, l.ec, sum(l.kol_vl2), 0.0, sum(l.dolguva_m2), 0.0")
                + lines(QLatin1StringView("dok1_mag2"))
                + QStringLiteral(" and (h.mag2=:mag) and (k.vid=2) group by l.itemno, l.lot, l.ec"),
            QStringLiteral(") x left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"), order};
}

// Read once before a fill, so that the loops look names up in memory instead of querying for each
// row. A group missing here gives an empty name.
QHash<QString, QString> groupNames(data::Connection& conn, const data::Session& s)
{
    QHash<QString, QString> names;
    auto rs = conn.query(data::Sql("select grp, grupa_opis from grupaproizv where (knig=?) and (grupap=?)", {s.knig, s.grupap}));
    while (rs.next())
        names.insert(rs.text(0), rs.text(1));
    return names;
}

// Closes the query before binding and leaves it closed, so a caller can set further parameters
// before opening it. The query must use these five parameter names; fillSerialList relies on that
// for the borrowed one too.
void setPeriod(data::Query& q, const data::Session& s, const StockListFilter& f)
{
    q.close();
    q.setParam(QStringLiteral("kcg"), s.kcg());
    q.setParam(QStringLiteral("mag"), f.mag);
    q.setParam(QStringLiteral("d1"), f.d1);
    q.setParam(QStringLiteral("d2"), f.d2);
    q.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
}

} // namespace

// Text that is not a whole number, empty text included, gives 0, which serialPasses takes as any
// class: " 3 " gives 3, "3a" gives 0.
int serialClass(const QString& edit77)
{
    bool ok = false;
    const int c = edit77.trimmed().toInt(&ok);
    return ok ? c : 0;
}

// The class must match, unless the filter's class is 0, and the balance must also fall in at least
// one ticked range. With no range ticked nothing passes, and a balance of 0 fits none of the
// three.
bool serialPasses(const SerialFilter& sf, int klasa, Currency kol)
{
    if (sf.klasa != 0 && sf.klasa != klasa)
        return false;
    return (sf.one && kol.roundToUnits() == 1) || (sf.negative && kol < Currency())
           || (sf.twoAndMore && kol >= Currency::fromUnits(2));
}

// A run with no quantity and no value is always hidden. One with 5 in and 5 out but some value
// left is shown, unless hideIssued is set; that flag also hides a run holding value alone, since 0
// equals 0.
bool lotRunShown(Currency kvlez, Currency kizlez, Currency dolguva, Currency pobaruva, bool hideIssued)
{
    const Currency zero;
    if (kvlez == zero && kizlez == zero && dolguva == zero && pobaruva == zero)
        return false;
    return !(hideIssued && kvlez == kizlez);
}

// The SQL is set here but nothing is opened; later calls bind parameters, and setLotOrder may swap
// the order clause of Qvlezizl_lot.
FineLists::FineLists(data::Connection& conn, goods::Dm1GoodsReports& reports) : m_conn(conn), m_reports(reports)
{
    for (data::Query* q : {&Qvlezizl_lot, &Qlot2, &QLotvoFA}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    Qvlezizl_lot.setObjectName(QStringLiteral("Qvlezizl_lot"));
    Qvlezizl_lot.setSql(lotSql(QString(), LotByGroup));
    Qlot2.setObjectName(QStringLiteral("Qlot2"));
    // With :alllots at 1 the range has no effect. Sorting by lot and then item still keeps each
    // pair's rows adjacent for fillLots.
    Qlot2.setSql(lotSql(QStringLiteral(" and ((:alllots=1) or (l.lot between :lot1 and :lot2))"),
                        QStringLiteral("order by lot, itemno, ec")));
    QLotvoFA.setObjectName(QStringLiteral("QLotvoFA"));
    // Sums what the warehouse issued of one lot, per order number and item. Documents without an
    // order number are left out, and max() picks one value for the columns outside the grouping.
    QLotvoFA.setSql(QStringList{
        "select l.lot, h.orderno, l.itemno, max(l.ec) as ec, sum(l.kol_iz) as kizlez, sum(l.pobaruva_m1) as pobaruva,",
        "coalesce(max(p.opis_item),'') as opis_item, coalesce(max(p.em),'') as em",
        "from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)",
        "left outer join parts p on (p.citemno=concat(:kn_pgr,'#',l.itemno))",
        "where (h.kcg=:kcg) and (h.mag=:mag) and (k.vid=2) and (l.lot=:lot) and (h.orderno>'')",
        "group by h.orderno, l.itemno, l.lot", "order by orderno, itemno"});
}

// The current order is read back from the last line of the SQL, so no separate flag has to be kept
// in step. When it already matches, the query is left untouched.
void FineLists::setLotOrder(bool bySummaryName)
{
    const QString order = bySummaryName ? LotBySummaryName : LotByGroup;
    if (Qvlezizl_lot.sql().last() == order)
        return;
    Qvlezizl_lot.close();
    Qvlezizl_lot.replaceOrderBy(order);
}

// Returns the number of rows written, one per passing serial number. An item with no serial
// numbers, or none that pass, adds no row.
int FineLists::fillSerialList(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f,
                              const SerialFilter& sf, const std::function<void(const QString&)>& progress)
{
    const QHash<QString, QString> names = groupNames(m_conn, s);
    const QHash<QString, QList<goods::SerialBalance>> serials =
        goods::warehouseSerialStock(m_conn, s.kcg(), s.kn_pgr(), f.mag, f.d1, f.d2);

    Mvlezizlez.disableControls();
    // Turns the controls back on at every exit, an exception included. On the normal path that is
    // after moveInto, so bound controls meet the finished list.
    const auto enable = qScopeGuard([&Mvlezizlez] { Mvlezizlez.enableControls(); });
    data::MemRows out(Mvlezizlez);
    const int grpCol = out.column(QLatin1StringView("grp")), grupaCol = out.column(QLatin1StringView("grupa_opis")),
              sbrojCol = out.column(QLatin1StringView("sbroj")), sbkCol = out.column(QLatin1StringView("sbk")),
              sbvCol = out.column(QLatin1StringView("sbv")), sbiCol = out.column(QLatin1StringView("sbi")),
              klasaCol = out.column(QLatin1StringView("klasa")), itemnoCol = out.column(QLatin1StringView("itemno")),
              emCol = out.column(QLatin1StringView("em")), opisCol = out.column(QLatin1StringView("opis_item")),
              ksaldoCol = out.column(QLatin1StringView("ksaldo")), saldoCol = out.column(QLatin1StringView("saldo")),
              cenaCol = out.column(QLatin1StringView("cena")), zbrCol = out.column(QLatin1StringView("zbr"));
    // The movement sums as the last list ordered them.
    data::Query& q = m_reports.Qvlezizlez;
    setPeriod(q, s, f);
    q.open();
    // The fields are looked up once after opening and follow the cursor, which spares a lookup by
    // name for every row.
    const data::Field* const itemnoField = F(q, "itemno");
    const data::Field* const grpField = F(q, "grp");
    const data::Field* const kvlezField = F(q, "kol_vl");
    const data::Field* const kizlezField = F(q, "kol_iz");
    const data::Field* const dolguvaField = F(q, "dolguva");
    const data::Field* const pobaruvaField = F(q, "pobaruva");
    const data::Field* const emField = F(q, "em");
    const data::Field* const opisField = F(q, "opis_item");
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QString itemno = itemnoField->asString();
        const QString grp = grpField->asString();
        const Currency kvlez = kvlezField->asCurrency();
        const Currency kizlez = kizlezField->asCurrency();
        // Judged on the item's totals: 7 in and 7 out skips the item, whatever its single serial
        // numbers show.
        if (!groupPasses(f, grp) || kvlez == kizlez)
            continue;
        // Reported after the filter but before the serial lookup, so items without serial numbers
        // are announced too. An empty callback is allowed.
        if (progress)
            progress(itemno);
        const auto numbers = serials.constFind(itemno);
        if (numbers == serials.constEnd())
            continue;
        // Points into the serials hash, which stays unchanged for the whole fill. Passing numbers
        // are gathered first because their total, zbr, goes on the item's first row, before the
        // others are written.
        QList<const goods::SerialBalance*> passing;
        qint64 zbr = 0;
        for (const goods::SerialBalance& b : *numbers)
            if (serialPasses(sf, b.klasa, b.kol)) {
                passing.append(&b);
                // Counts passing serial numbers only, so zbr can differ from the item's ksaldo.
                zbr += b.kv - b.ki;
            }
        const Currency ksaldo = kvlez - kizlez;
        const Currency saldo = dolguvaField->asCurrency() - pobaruvaField->asCurrency();
        const QString grupaOpis = names.value(grp);
        bool first = true;
        for (const goods::SerialBalance* b : passing) {
            out.setText(grpCol, grp);
            out.setText(grupaCol, grupaOpis);
            out.setText(sbrojCol, b->sbroj);
            out.setInteger(sbkCol, b->kol.roundToUnits());
            out.setInteger(sbvCol, b->kv);
            out.setInteger(sbiCol, b->ki);
            out.setInteger(klasaCol, b->klasa);
            // The item's own figures are set on its first row only, so a column total counts them
            // once. An item with a balance of 3 and three passing serial numbers gives three rows,
            // with ksaldo 3 on the first.
            if (first) {
                first = false;
                out.setText(itemnoCol, itemno);
                out.setText(emCol, emField->asString());
                out.setText(opisCol, opisField->asString());
                out.setAmount(ksaldoCol, ksaldo);
                out.setAmount(saldoCol, saldo);
                out.setAmount(cenaCol, averageCost(saldo, ksaldo));
                out.setInteger(zbrCol, zbr);
            }
            out.appendRow();
            ++rows;
        }
    }
    // The borrowed query is left closed, still holding this fill's parameters.
    q.close();
    out.moveInto(Mvlezizlez);
    return rows;
}

// Shared by both lot lists. The query must arrive closed, fully bound and sorted so that an item
// and lot stay together. A null groups switches off the group and VAT filters and leaves the group
// columns unset.
int FineLists::fillLots(data::Query& q, data::MemTable& Mvlezizlez, const data::Session& s,
                        const StockListFilter* groups, bool hideIssued)
{
    const QHash<QString, QString> names = groups ? groupNames(m_conn, s) : QHash<QString, QString>();
    Mvlezizlez.disableControls();
    const auto enable = qScopeGuard([&Mvlezizlez] { Mvlezizlez.enableControls(); });
    data::MemRows out(Mvlezizlez);
    const int grpCol = out.column(QLatin1StringView("grp")), grupaCol = out.column(QLatin1StringView("grupa_opis")),
              itemnoCol = out.column(QLatin1StringView("itemno")), lotCol = out.column(QLatin1StringView("lot")),
              ecCol = out.column(QLatin1StringView("ec")), emCol = out.column(QLatin1StringView("em")),
              opisCol = out.column(QLatin1StringView("opis_item")), kvlezCol = out.column(QLatin1StringView("kvlez")),
              kizlezCol = out.column(QLatin1StringView("kizlez")), ksaldoCol = out.column(QLatin1StringView("ksaldo")),
              dolguvaCol = out.column(QLatin1StringView("dolguva")),
              pobaruvaCol = out.column(QLatin1StringView("pobaruva")), saldoCol = out.column(QLatin1StringView("saldo")),
              cenaCol = out.column(QLatin1StringView("cena"));
    q.open();
    const data::Field* const itemnoField = F(q, "itemno");
    const data::Field* const lotField = F(q, "lot");
    const data::Field* const ecField = F(q, "ec");
    const data::Field* const grpField = F(q, "grp");
    const data::Field* const emField = F(q, "em");
    const data::Field* const opisField = F(q, "opis_item");
    const data::Field* const ddvtField = F(q, "ddvt");
    const data::Field* const kvlezField = F(q, "kvlez");
    const data::Field* const kizlezField = F(q, "kizlez");
    const data::Field* const dolguvaField = F(q, "dolguva");
    const data::Field* const pobaruvaField = F(q, "pobaruva");
    int rows = 0;
    q.first();
    // The inner loop does all the advancing. It takes at least one row, since the first always
    // matches its own key, so each "continue" below moves on to the next run.
    while (!q.eof()) {
        // Copied before the inner loop moves the cursor, because the fields would then show the
        // next run. The run's first row therefore supplies ec and the descriptions.
        const QString itemno = itemnoField->asString();
        const QString lot = lotField->asString();
        const QString ec = ecField->asString();
        const QString grp = grpField->asString();
        const QString em = emField->asString();
        const QString opis = opisField->asString();
        const int ddvt = ddvtField->asInteger();
        Currency kvlez, kizlez, dolguva, pobaruva;
        // The own lines and the transfers in of one item and lot come together.
        while (!q.eof() && itemnoField->asString() == itemno && lotField->asString() == lot) {
            // Own lines of 10 in and 4 out plus a transfer of 5 in give kvlez 15 and kizlez 4,
            // hence a ksaldo of 11.
            kvlez += kvlezField->asCurrency();
            kizlez += kizlezField->asCurrency();
            dolguva += dolguvaField->asCurrency();
            pobaruva += pobaruvaField->asCurrency();
            q.next();
        }
        if (groups && !groupPasses(*groups, grp))
            continue;
        // Tested on the summed run, not on single rows: an own row of 0 in and 5 out with a
        // transfer of 5 in counts as fully issued.
        if (!lotRunShown(kvlez, kizlez, dolguva, pobaruva, hideIssued))
            continue;
        if (groups && !vatClassPasses(*groups, ddvt))
            continue;
        const Currency ksaldo = kvlez - kizlez;
        const Currency saldo = dolguva - pobaruva;
        if (groups) {
            out.set(grpCol, grp);
            out.set(grupaCol, names.value(grp));
        }
        out.set(itemnoCol, itemno);
        out.set(lotCol, lot);
        out.set(ecCol, ec);
        out.set(emCol, em);
        out.set(opisCol, opis);
        out.setAmount(kvlezCol, kvlez);
        out.setAmount(kizlezCol, kizlez);
        out.setAmount(ksaldoCol, ksaldo);
        out.setAmount(dolguvaCol, dolguva);
        out.setAmount(pobaruvaCol, pobaruva);
        out.setAmount(saldoCol, saldo);
        out.setAmount(cenaCol, averageCost(saldo, ksaldo));
        out.appendRow();
        ++rows;
    }
    q.close();
    out.moveInto(Mvlezizlez);
    return rows;
}

int FineLists::fillLotList(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f, bool hideIssued)
{
    // The order is settled first, so the parameters are bound to the final SQL.
    setLotOrder(f.bySummaryName);
    setPeriod(Qvlezizl_lot, s, f);
    return fillLots(Qvlezizl_lot, Mvlezizlez, s, &f, hideIssued);
}

// Takes only the warehouse and period from the filter; its group and VAT choices are not applied,
// as the null passed to fillLots shows.
int FineLists::fillLotsByLot(data::MemTable& Mvlezizlez, const data::Session& s, const StockListFilter& f,
                             const QString& lot, bool hideIssued)
{
    setPeriod(Qlot2, s, f);
    // An empty lot lists every lot. Otherwise the same value is bound to both ends of the range,
    // which narrows it to that one lot.
    Qlot2.setParam(QStringLiteral("alllots"), lot.isEmpty() ? 1 : 0);
    Qlot2.setParam(QStringLiteral("lot1"), lot);
    Qlot2.setParam(QStringLiteral("lot2"), lot);
    return fillLots(Qlot2, Mvlezizlez, s, nullptr, hideIssued);
}

// Leaves QLotvoFA open for the caller to read. No period is bound, so the lot's orders of any date
// appear.
void FineLists::openLotOrders(const data::Session& s, const QString& mag, const QString& lot)
{
    QLotvoFA.close();
    QLotvoFA.setParam(QStringLiteral("kcg"), s.kcg());
    QLotvoFA.setParam(QStringLiteral("mag"), mag);
    QLotvoFA.setParam(QStringLiteral("lot"), lot);
    QLotvoFA.setParam(QStringLiteral("kn_pgr"), s.kn_pgr());
    QLotvoFA.open();
}

// Headings go in rows 1 and 2, column titles in row 4 and data from row 5. The translate function
// is called without a check, so it must not be empty.
void writeSerialListSheet(office::Sheet& sheet, data::MemTable& Mvlezizlez, const QString& magacin,
                          const QString& period, const std::function<QString(const QString&)>& translate)
{
    sheet.setValue(1, 2, QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин ") + magacin);
    sheet.setValue(2, 2, period);
    const double widths[] = {12, 50, 5, 10, 5, 10, 10, 20, 5, 10, 10, 10};
    for (int col = 1; col <= 12; ++col)
        sheet.setColumnWidth(col, widths[col - 1]);
    const char* titles[] = {"Код", "Опис на артиклот", "ем", "Состојба", "#s", "Цена",
                            "Салдо", "Сериски број", "Класа", "Влез", "Излез", "Салдо"};
    for (int col = 1; col <= 12; ++col)
        sheet.setValue(4, col, translate(QString::fromUtf8(titles[col - 1])));
    int row = 4;
    Mvlezizlez.disableControls();
    // Puts the cursor on the first row before the controls come back, so they do not show the end
    // of the table that the loop ran to.
    const auto enable = qScopeGuard([&Mvlezizlez] {
        Mvlezizlez.first();
        Mvlezizlez.enableControls();
    });
    for (Mvlezizlez.first(); !Mvlezizlez.eof(); Mvlezizlez.next()) {
        ++row;
        auto str = [&Mvlezizlez](const char* name) { return F(Mvlezizlez, name)->asString(); };
        auto num = [&Mvlezizlez](const char* name) { return F(Mvlezizlez, name)->asCurrency().toDouble(); };
        auto whole = [&Mvlezizlez](const char* name) { return F(Mvlezizlez, name)->asInteger(); };
        // Columns 1 to 7 describe the item and are filled from its first row only; columns 8 to 12
        // describe the serial number on every row. Column 4 is thus the item's balance and column
        // 12 the single number's.
        sheet.setValue(row, 1, str("itemno"));
        sheet.setValue(row, 2, str("opis_item"));
        sheet.setValue(row, 3, str("em"));
        sheet.setValue(row, 4, num("ksaldo"));
        sheet.setValue(row, 5, whole("zbr"));
        sheet.setValue(row, 6, num("cena"));
        sheet.setValue(row, 7, num("saldo"));
        sheet.setValue(row, 8, str("sbroj"));
        sheet.setValue(row, 9, whole("klasa"));
        sheet.setValue(row, 10, whole("sbv"));
        sheet.setValue(row, 11, whole("sbi"));
        sheet.setValue(row, 12, whole("sbk"));
    }
}

// Builds the sheet in a local workbook, so what remains after the call is the saved file; the
// result is whatever saveToTemp returns.
QString serialListWorkbook(data::MemTable& Mvlezizlez, const QString& magacin, const QString& period,
                           const std::function<QString(const QString&)>& translate, bool openIt)
{
    office::Workbook book;
    writeSerialListSheet(book.sheet(1), Mvlezizlez, magacin, period, translate);
    return book.saveToTemp(QStringLiteral("Kovra_VlezIzlez_SB.xlsx"),
                           openIt ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::stockreports
