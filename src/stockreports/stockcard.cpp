/*
 * Opens one item's stock card, sums its rows and writes them to a workbook. The card query belongs
 * to the goods reports object; open() binds its parameters and the getters read them back, so the
 * size view and the workbook describe whichever card was opened last. The serial and colour
 * queries take iddok2 from the card's current row, so moving the card's cursor moves them too. The
 * row writer gets its running balances from the caller.
 */
#include "stockreports/stockcard.h"

#include "core/formats.h"
#include "data/connection.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "data/sql.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/stock.h"
#include "office/workbook.h"

namespace kovra::stockreports {

using core::Currency;
using data::F;

// A value left on a zero quantity would divide by zero, so such a card reports price 0. With 10
// in, 4 out, 600 debit and 240 credit the price is 360 / 6 = 60.
Currency CardTotals::cena() const
{
    return kolicina() == Currency() ? Currency() : saldo() / kolicina();
}

// Reads the cells by row and column index instead of stepping the cursor, so the detail queries
// that follow the current row are not driven through the whole card. A closed card gives all
// zeros.
CardTotals cardTotals(data::Dataset& card)
{
    CardTotals t;
    if (!card.isActive())
        return t;
    // The column indexes are looked up once, before the loop, rather than by name for each row.
    const int cVl = F(card, "vlez")->index(), cIz = F(card, "izlez")->index();
    const int cDg = F(card, "dolguva")->index(), cPb = F(card, "pobaruva")->index();
    for (int r = 0; r < card.rowCount(); ++r) {
        t.vlez += card.currencyAt(r, cVl);
        t.izlez += card.currencyAt(r, cIz);
        t.dolguva += card.currencyAt(r, cDg);
        t.pobaruva += card.currencyAt(r, cPb);
    }
    return t;
}

// Quantities print with three decimals, price and values with two. The balances and the price are
// derived from `t` here, so the text agrees with the totals passed in.
QString cardStatusText(const QString& mag, const QString& itemno, const CardTotals& t)
{
    auto q = [](Currency v) { return core::formatFloat(QStringLiteral("#,##0.000"), v); };
    auto a = [](Currency v) { return core::formatFloat(QStringLiteral("#,##0.00"), v); };
    return QStringLiteral("Вкупно за картица:    ") + mag + QStringLiteral("    ") + itemno
           + QStringLiteral("                  Влез: ") + q(t.vlez) + QStringLiteral("    Излез: ") + q(t.izlez)
           + QStringLiteral("     Состојба: ") + q(t.kolicina()) + QStringLiteral("       Цена: ") + a(t.cena())
           + QStringLiteral("      Долгува:  ") + a(t.dolguva) + QStringLiteral("     Побарува: ") + a(t.pobaruva)
           + QStringLiteral("    Салдо: ") + a(t.saldo());
}

// StockCard::year() later takes the year from the card's from date, so for the session year `me1`
// should lie in that year. For year 2022 in a 2023 session both box dates are ignored.
CardPeriod cardPeriod(int year, int sessionYear, const QDate& me1, const QDate& me2)
{
    if (year == sessionYear)
        return {me1, me2};
    return {QDate(year, 1, 1), QDate(year, 12, 31)};
}

// Prepares the queries without opening any of them. The connection and the reports object are held
// by reference and must outlive this object.
StockCard::StockCard(data::Connection& conn, goods::Dm1GoodsReports& reports) : m_conn(conn), m_reports(reports)
{
    for (data::Query* q : {&QMkart_sb, &Qmkart_cs2, &Qzaliha_cs3}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    // The position table gets its columns here, before fillPositions() puts rows into it.
    goods::definePositionTable(Mitpoz12);
    QMkart_sb.setObjectName(QStringLiteral("QMkart_sb"));
    QMkart_sb.setSql(QStringList{QStringLiteral("select * from sbroevi"), QStringLiteral("where (iddok2=:iddok2)"),
                                 QStringLiteral("order by sbroj")});
    // The serial numbers follow the card's current row.
    QMkart_sb.setMasterSource(&m_reports.DQmkart);
    // Follows the card's row by iddok2 like the serials, but is opened by colourSizes().
    Qmkart_cs2.setObjectName(QStringLiteral("Qmkart_cs2"));
    Qmkart_cs2.setSql(QStringList{QStringLiteral("select * from sizeskol"), QStringLiteral("where (iddok2=:iddok2)"),
                                  QStringLiteral("order by icolor")});
    Qmkart_cs2.setMasterSource(&m_reports.DQmkart);
    // Has no master source: its five parameters describe the whole card, not a row, and
    // colourSizes() binds them at each reopening.
    Qzaliha_cs3.setObjectName(QStringLiteral("Qzaliha_cs3"));
    Qzaliha_cs3.setSql(QStringList{
        QStringLiteral("select * from zaliha_cs"),
        QStringLiteral("where (knig=:knig) and (client=:client) and (godina=:godina) and (mag=:mag)"
                       " and (itemno=:itemno) and (icolor>'')"),
        QStringLiteral("order by icolor")});
}

// This is the reports object's own query, so closing or reopening it through either object changes
// the card for both.
data::Query& StockCard::card() { return m_reports.Qmkart; }

// Closes the query before binding, so the new parameters take effect with the open at the end. The
// dates are bound as given; cardPeriod() is what fits them to a year.
void StockCard::open(const data::Session& session, const QString& mag, const QString& itemno, int year,
                     const QDate& d1, const QDate& d2)
{
    data::Query& q = card();
    q.close();
    // The key takes tenant and client from the session but the year from the argument, which lets
    // a card of another year open without changing the session. Tenant 1, client 25 and year 2022
    // give "1#25#2022".
    q.setParam(QStringLiteral("kcg"), QStringLiteral("%1#%2#%3").arg(session.knig).arg(session.client).arg(year));
    q.setParam(QStringLiteral("mag"), mag);
    q.setParam(QStringLiteral("itemno"), itemno);
    q.setParam(QStringLiteral("d1"), d1);
    q.setParam(QStringLiteral("d2"), d2);
    q.open();
}

// This getter checks that the card is open; the four below return whatever the parameters hold,
// also after a close.
int StockCard::year() const { return m_reports.Qmkart.isActive() ? d1().year() : 0; }
// A parameter the query does not have gives an invalid QVariant, which the getters turn into an
// empty string or a null date.
QVariant StockCard::param(const char* name) const
{
    data::Param* p = m_reports.Qmkart.findParam(QLatin1String(name));
    return p ? p->value() : QVariant();
}
QString StockCard::mag() const { return param("mag").toString(); }
QString StockCard::itemno() const { return param("itemno").toString(); }
QDate StockCard::d1() const { return param("d1").toDate(); }
QDate StockCard::d2() const { return param("d2").toDate(); }

// The result tells whether serials are kept, not whether QMkart_sb is open: with a closed card it
// can be true while the query stays closed.
bool StockCard::refreshSerials(const data::Session& session, const QString& itemno)
{
    QMkart_sb.close();
    // The item is looked up only when the client keeps serials. The parts key joins item group and
    // code with '#', so group "5" and code "100" are sought as "5#100".
    const bool kept =
        m_conn.scalar(data::Sql("select ima_sb from clients where (knig=?) and (client=?)", {session.knig, session.client}))
                .toInt()
            == 1
        && m_conn.scalar(data::Sql("select imasb from parts where (citemno=?)", {session.kn_pgr() + u'#' + itemno}))
                   .toInt()
               == 1;
    // The query needs the card's current row for iddok2, so it stays closed without an open card.
    if (kept && card().isActive())
        QMkart_sb.open();
    return kept;
}

int StockCard::serialKind(const data::Session& session, const QString& itemno)
{
    return m_conn.scalar(data::Sql("select sbkol from parts where (citemno=?)", {session.kn_pgr() + u'#' + itemno}))
        .toInt();
}

// Works on the card's own item, warehouse and year, so open() must come first. `titles` ends with
// exactly one row, which is posted even when the item has no sizes.
void StockCard::colourSizes(const data::Session& session, data::MemTable& titles)
{
    titles.disableControls();
    titles.emptyTable();
    titles.append();
    // The limit on red keeps the field name built below within isize1 to isize16; red 3 fills
    // isize3.
    auto rs = m_conn.query(data::Sql("select s.red, s.isize from sizes2 s join parts p on (p.vidsize=s.vidsize)"
                                     " where (p.citemno=?) and (s.vidsize<>'') and (s.red between 1 and 16) order by s.red",
                                     {session.kn_pgr() + u'#' + itemno()}));
    while (rs.next())
        F(titles, QStringLiteral("isize%1").arg(rs.value(0).toInt()).toLatin1().constData())->setAsString(rs.text(1));
    titles.post();
    titles.enableControls();
    Qmkart_cs2.close();
    if (card().isActive())
        Qmkart_cs2.open();
    // Runs whether or not the card is open; a closed card binds godina 0, as year() returns then.
    data::reopen(Qzaliha_cs3, {{"knig", session.knig}, {"client", session.client}, {"godina", year()}, {"mag", mag()},
                               {"itemno", itemno()}});
}

// Uses its arguments and the session's key, not the card's parameters, so it needs no open card
// and does not follow a card of another year.
void StockCard::fillPositions(const data::Session& session, const QString& mag, const QString& itemno)
{
    goods::fillPositionTable(Mitpoz12, goods::positionStock(m_conn, session.kcg(), mag, itemno));
}

// Copies the row into plain values without moving the cursor, so the result stays usable after the
// caller steps on.
CardLine cardLine(const data::Dataset& q)
{
    auto str = [&q](const char* name) { return F(q, name)->asString(); };
    auto cur = [&q](const char* name) { return F(q, name)->asCurrency(); };
    CardLine l;
    l.data = F(q, "data")->asDate();
    l.dok_opis = str("dok_opis");
    l.cbroj = str("cbroj");
    l.nalog = str("nalog");
    l.mag2 = str("mag2");
    l.firma = F(q, "firma")->asInteger();
    l.fir_ime = str("fir_ime");
    l.orderno = str("orderno");
    l.vlez = cur("vlez");
    l.izlez = cur("izlez");
    l.cena = cur("cena");
    l.dolguva = cur("dolguva");
    l.pobaruva = cur("pobaruva");
    l.lot = str("lot");
    l.cena2 = cur("cena2");
    l.ddvp = cur("ddvp");
    l.firdel = str("firdel");
    l.fir_ime2 = str("fir_ime2");
    return l;
}

int writeCardRow(office::Sheet& sheet, int row, int col, const CardLine& l, Currency kolicina, Currency saldo,
                 bool vatRate)
{
    // The order here is the column order and must match the titles in writeWorkbook().
    const QVariant values[] = {l.data, l.dok_opis, l.cbroj, l.nalog, l.mag2, l.firma, l.fir_ime, l.orderno,
                               l.vlez.toDouble(), l.izlez.toDouble(), kolicina.toDouble(), l.cena.toDouble(),
                               l.dolguva.toDouble(), l.pobaruva.toDouble(), saldo.toDouble(), l.lot, l.cena2.toDouble()};
    for (const QVariant& v : values)
        sheet.setValue(row, col++, v);
    // The rate goes in as text, 18.00 as "18". Without it the last two columns move one to the
    // left: starting at column 1 the function returns 21 with the rate and 20 without.
    if (vatRate)
        sheet.setValue(row, col++, core::formatFloat(QStringLiteral("0.##"), l.ddvp));
    sheet.setValue(row, col++, l.firdel);
    sheet.setValue(row, col++, l.fir_ime2);
    return col;
}

// The header comes from the card's parameters and is written even for a closed card, which then
// gives a sheet with titles and no rows.
void StockCard::writeWorkbook(office::Sheet& sheet, const QString& warehouseName, const QString& itemName,
                              const std::function<QString(const QString&)>& translate)
{
    const double widths[] = {12, 20, 10, 10, 8, 6, 25, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    for (int c = 0; c < 16; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
    sheet.setValue(1, 1, translate(QStringLiteral("Материјална картица ")));
    sheet.style(1, 1).bold = true;
    sheet.setValue(2, 1, translate(QStringLiteral("Магацин")));
    sheet.setValue(2, 2, mag());
    sheet.setValue(2, 3, warehouseName);
    sheet.setValue(3, 1, translate(QStringLiteral("Артикал")));
    sheet.setValue(3, 2, itemno());
    sheet.setValue(3, 3, itemName);
    sheet.setValue(4, 3, d1());
    sheet.setValue(4, 4, d2());
    const char* titles[] = {"Дата", "Документ", "Број", "Кн.Налог", "Од-Во", "Ф#", "Фирма", "Раб.Налог", "Влез", "Излез",
                            "Состојба", "Цена", "Долгува", "Побарува", "Салдо", "Лот", "цена со ддв", "ддв", "д.ед.",
                            "Деловна единица"};
    for (int c = 0; c < 20; ++c)
        sheet.setValue(6, c + 1, translate(QString::fromUtf8(titles[c])));
    sheet.rowStyle(6).bold = true;

    data::Query& q = card();
    if (!q.isActive())
        return;
    // Both balances start at zero on the first row shown. A row with 10 in gives 10, a following
    // row with 4 out gives 6.
    Currency kolicina, saldo;
    int row = 6;
    q.disableControls();
    // The loop moves the cursor that the grid and the detail queries follow, so the row number is
    // kept and restored afterwards; an empty card has no row to go back to.
    const int keep = q.recNo();
    for (q.first(); !q.eof(); q.next()) {
        ++row;
        const CardLine l = cardLine(q);
        kolicina += l.vlez - l.izlez;
        saldo += l.dolguva - l.pobaruva;
        writeCardRow(sheet, row, 1, l, kolicina, saldo, true);
    }
    if (keep > 0)
        q.setRecNo(keep);
    q.enableControls();
}

// The workbook lives just for this call, so it is saved before the path is returned. The file name
// is fixed, whatever the item.
QString StockCard::workbook(const QString& warehouseName, const QString& itemName,
                            const std::function<QString(const QString&)>& translate, bool openIt)
{
    office::Workbook book;
    writeWorkbook(book.sheet(1), warehouseName, itemName, translate);
    return book.saveToTemp(QStringLiteral("Kovra_MatKartica.xlsx"),
                           openIt ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::stockreports
