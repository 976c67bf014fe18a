/*
 * Fills the stock, price and financial lists of a warehouse and writes two of the reports as
 * workbooks. postavi_lager loads a warehouse's stock and its groups; the group methods then set
 * the marks in dane, and fillPriceList takes its group filter from those marks.
 * fillFinancialListing copies documents into a memory table with a running balance, and
 * financialListingWorkbook exports that table, so it must be filled first. The session's keys come
 * from the shell at each call, except in rebuildAllWarehouses, which works with the session its
 * caller passes.
 */
#include "stockreports/dm1_stockreports.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "goods/stock.h"
#include "office/workbook.h"
#include "shell/dm1shell.h"
#include "stockreports/engine.h"

#include <QHash>

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::FieldType;

// Turns the text of the price box into a column name of the price list. " 3 " is trimmed and goes
// to priceColumn as "3", while an empty box or "7" falls back to cena1. The emptiness test is
// needed because QString::contains is true for an empty string.
QString priceListColumn(const QString& edit26)
{
    const QString t = edit26.trimmed();
    // "6" is one of the digits the box takes but names no price column.
    if (!t.isEmpty() && QStringLiteral("123456").contains(t))
        return priceColumn(t);
    return QStringLiteral("cena1");
}

// The analyses get goods.Mvlezizlez by reference and register its address, so the goods module
// must outlive this object.
Dm1StockReports::Dm1StockReports(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm1Goods& goods,
                                 goods::Dm1GoodsReports& reports)
    : m_conn(conn), m_shell(shell), m_goods(goods), m_reports(reports), analyses(conn, shell, goods.Mvlezizlez), docs(conn),
      colours(conn, reports), fine(conn, reports), tenders(conn), checks(conn), detailed(conn)
{
    for (data::Query* q : {&Qnazaliha, &Qmgrupi0, &Qcenovnik, &Qambalaza, &Qvlezizlez_fin}) {
        q->setConnection(&conn);
        q->setReadOnly(true);
    }
    // The group's name joined by the session's item group (the first part
    // of citemno), the key the product-group list is read by.
    const QString groupName = QStringLiteral(
        "(select g.grupa_opis from grupaproizv g where (g.knig=b.knig) and (g.grupap=b.grupap) and (g.grp=b.grp) limit 1)");
    Qnazaliha.setObjectName(QStringLiteral("Qnazaliha"));
    // The condition is "not zero", so items with negative stock are listed too. The left join
    // keeps stock whose item is missing from parts, with empty texts and an empty group. The order
    // by group lets groupClicked jump to the start of a group's rows.
    Qnazaliha.setSql(QStringList{
        QStringLiteral("select a.itemno, a.kolicina, a.iznos, a.rezerv, coalesce(b.opis_item,'') as opis_item,"
                       " coalesce(b.em,'') as em, coalesce(b.grp,'') as grp, coalesce(b.cena1,0) as cena1,"
                       " coalesce(b.cena2,0) as cena2, coalesce(b.cena3,0) as cena3, coalesce(b.cena4,0) as cena4,"
                       " coalesce(b.cena5,0) as cena5, coalesce(")
            + groupName + QStringLiteral(",'') as grupa_opis"),
        QStringLiteral("from zaliha a left outer join parts b on (b.citemno=a.citemno)"),
        QStringLiteral("where (a.kcgm=:kcgm) and (a.kolicina<>0)"), QStringLiteral("order by grp, a.itemno")});
    Qnazaliha.afterOpen = [](data::Dataset& ds) {
        F(ds, "kolicina")->setDisplayFormat(QStringLiteral("#,###.####"));
    };

    Qmgrupi0.setObjectName(QStringLiteral("Qmgrupi0"));
    // Uses the same source and conditions as Qnazaliha, so kolku is the number of rows the stock
    // list shows for that group. Grouping by the coalesced value puts null and empty groups into
    // one row. The name is fetched by a subselect with limit 1, so it cannot multiply the rows.
    Qmgrupi0.setSql(QStringList{
        QStringLiteral("select x.grp, x.kolku, coalesce((select g.grupa_opis from grupaproizv g where (g.knig=:knig)"
                       " and (g.grupap=:grupap) and (g.grp=x.grp) limit 1),'') as grupa_opis from ("
                       "select coalesce(b.grp,'') as grp, count(*) as kolku"),
        QStringLiteral("from zaliha a left outer join parts b on (b.citemno=a.citemno)"),
        QStringLiteral("where (a.kcgm=:kcgm) and (a.kolicina<>0)"), QStringLiteral("group by coalesce(b.grp,'')) x"),
        QStringLiteral("order by x.grp")});

    Qcenovnik.setObjectName(QStringLiteral("Qcenovnik"));
    // All five prices are selected because fillPriceList chooses its column by name only when it
    // runs. Items with activ other than 1 never reach the list.
    Qcenovnik.setSql(QStringList{
        QStringLiteral("select p.grp, p.itemno, p.opis_item, p.em, p.cena1, p.cena2, p.cena3, p.cena4, p.cena5, p.zbirno,"
                       " coalesce((select g.grupa_opis from grupaproizv g where (g.knig=:knig) and (g.grupap=:grupap)"
                       " and (g.grp=p.grp) limit 1),'') as grupa_opis"),
        QStringLiteral("from parts p"), QStringLiteral("where (p.kn_pgr=:kn_pgr) and (p.activ=1)"),
        QStringLiteral("order by p.grp, p.zbirno")});

    Qambalaza.setObjectName(QStringLiteral("Qambalaza"));
    // groupStockWorkbook depends on this order: an item's rows must be adjacent, as it reads them
    // as one run, and m.red influences the order in which warehouses are first met and so given
    // columns. The inner join leaves out items without any stock row.
    Qambalaza.setSql(QStringList{
        QStringLiteral("select p.itemno, p.opis_item, z.mag, z.kolicina, coalesce(m.mag_opis,'') as mag_opis"),
        QStringLiteral("from parts p join zaliha z on (z.kcgi=concat(:kcg,'#',p.itemno))"
                       " left outer join mag m on (m.cmag=z.cmag)"),
        QStringLiteral("where (p.cgrp=:cgrp) and (p.itemno<>'')"), QStringLiteral("order by p.itemno, m.red, z.mag")});

    // Both halves: the warehouse's own documents, and issues that carried
    // goods into it as their second warehouse (named by the first).
    const QString perDocument = QStringLiteral(
        "select h.dokbroj1, h.nalog, h.dok, h.broj, h.data, h.faktura, h.nplt, coalesce(k.dok_opis,'') as dok_opis,"
        " k.vid, coalesce(f.fir_ime,'') as fir_ime, %1 as mag12, coalesce(m.mag_opis,'') as mag_opis,"
        " cast(sum(l.%2) as decimal(18,4)) as dolguva, cast(sum(l.%3) as decimal(18,4)) as pobaruva"
        " from dok2 l join dok1 h on (h.dokbroj1=l.dokbroj1) join dok k on (k.dok=h.dok)"
        " left outer join firmi f on (f.cfirma=h.cfirma)"
        " left outer join mag m on (m.knig=h.knig) and (m.client=h.client) and (m.mag=%4)"
        " where (h.kcg=:kcg) and (%5=:mag) and (k.vid in %6) and (l.itemno<>'') and (h.data between :d1 and :d2)"
        " and ((l.%2<>0) or (l.%3<>0))"
        " group by h.dokbroj1, h.nalog, h.dok, h.broj, h.data, h.faktura, h.nplt, k.dok_opis, k.vid, f.fir_ime, %1,"
        " m.mag_opis");
    Qvlezizlez_fin.setObjectName(QStringLiteral("Qvlezizlez_fin"));
    // The first half lists documents whose own warehouse is :mag, with the m1 amounts; the second
    // lists vid 2 documents whose second warehouse is :mag, with the m2 amounts. For an issue from
    // 01 to 02, the listing of 01 shows it with mag12 = 02 and the listing of 02 shows it with
    // mag12 = 01. mag_opis names the listed warehouse in both halves. UNION ALL keeps the halves
    // apart without removing equal rows.
    Qvlezizlez_fin.setSql(QStringList{
        QStringLiteral("select * from ("),
        perDocument.arg(QStringLiteral("h.mag2"), QStringLiteral("dolguva_m1"), QStringLiteral("pobaruva_m1"),
                        QStringLiteral("h.mag"), QStringLiteral("h.mag"), QStringLiteral("(1,2,4)")),
        QStringLiteral("union all"),
        perDocument.arg(QStringLiteral("h.mag"), QStringLiteral("dolguva_m2"), QStringLiteral("pobaruva_m2"),
                        QStringLiteral("h.mag2"), QStringLiteral("h.mag2"), QStringLiteral("(2)")),
        QStringLiteral(") x"), QStringLiteral("order by x.data, x.vid")});

    Mvlezizlez_fin.setObjectName(QStringLiteral("Mvlezizlez_fin"));
    // These names match the columns of Qvlezizlez_fin, because fillFinancialListing copies the
    // text fields by the same name on both sides.
    for (const auto& [name, size] : {std::pair{"dokbroj1", 60}, {"nalog", 20}, {"dok", 10}, {"faktura", 30},
                                     {"nplt", 30}, {"dok_opis", 60}, {"fir_ime", 100}, {"mag12", 8},
                                     {"mag_opis", 30}})
        Mvlezizlez_fin.addFieldDef(QLatin1String(name), FieldType::String, size);
    // rb has no source column; it is the line number counted during the fill.
    Mvlezizlez_fin.addFieldDef(QStringLiteral("rb"), FieldType::Integer);
    Mvlezizlez_fin.addFieldDef(QStringLiteral("broj"), FieldType::Integer);
    Mvlezizlez_fin.addFieldDef(QStringLiteral("vid"), FieldType::Integer);
    Mvlezizlez_fin.addFieldDef(QStringLiteral("data"), FieldType::Date);
    // dolguva and pobaruva are copied from the query, while saldo exists only here and is computed
    // row by row. The fields must all be defined before createTable below.
    for (const char* name : {"dolguva", "pobaruva", "saldo"})
        Mvlezizlez_fin.addFieldDef(QLatin1String(name), FieldType::Currency);
    Mvlezizlez_fin.createTable();
}

// Shows the stock of one warehouse and places the cursor on an item, then rebuilds the group list
// for the same warehouse.
void Dm1StockReports::postavi_lager(const QString& mag, const QString& itemno)
{
    const data::Session s = m_shell.scope();
    // The stock table is keyed by client-year and warehouse joined with '#'; both queries below
    // get the same key, which keeps the groups in step with the stock rows.
    const QString kcgm = s.kcg() + u'#' + mag;
    data::reopen(Qnazaliha, {{"kcgm", kcgm}});
    Qnazaliha.disableControls();
    // An item without stock in this warehouse is not in the list, so the cursor goes to the first
    // row instead.
    if (!Qnazaliha.locate(QStringLiteral("itemno"), itemno))
        Qnazaliha.first();
    Qnazaliha.enableControls();

    data::MemTable& groups = m_reports.Qmgrupi;
    groups.disableControls();
    // Emptying the table also drops the user's marks: each group comes back with dane 0, even when
    // the same warehouse is loaded again.
    groups.emptyTable();
    data::reopen(Qmgrupi0, {{"kcgm", kcgm}, {"knig", s.knig}, {"grupap", s.grupap}});
    for (Qmgrupi0.first(); !Qmgrupi0.eof(); Qmgrupi0.next()) {
        groups.append();
        F(groups, "grp")->setAsString(F(Qmgrupi0, "grp")->asString());
        F(groups, "grupa_opis")->setAsString(F(Qmgrupi0, "grupa_opis")->asString());
        F(groups, "kolku2")->setValue(F(Qmgrupi0, "kolku")->asInteger());
        F(groups, "dane")->setAsInteger(0);
        groups.post();
    }
    groups.first();
    groups.enableControls();
}

// Handles a click on the group list: the stock list always follows to the clicked group, and the
// mark changes only when toggle is set.
void Dm1StockReports::groupClicked(bool toggle)
{
    data::MemTable& groups = m_reports.Qmgrupi;
    if (!data::hasRows(groups))
        return;
    // The group table can hold rows while the stock query is closed, so the jump is made only when
    // there is a list to move in. The stock list is ordered by group, so the row found opens that
    // group's block.
    if (Qnazaliha.isActive())
        Qnazaliha.locate(QStringLiteral("grp"), F(groups, "grp")->asString());
    if (!toggle)
        return;
    groups.edit();
    // A mark of 1 becomes 0 and every other value becomes 1, so dane holds only these two after a
    // click.
    F(groups, "dane")->setAsInteger(F(groups, "dane")->asInteger() == 1 ? 0 : 1);
    groups.post();
}

// Marks every group when none is marked, otherwise clears them all. With 2 of 5 groups marked, the
// first call leaves none and the second marks all 5.
void Dm1StockReports::toggleAllGroups()
{
    data::MemTable& groups = m_reports.Qmgrupi;
    if (!groups.isActive())
        return;
    // The loop below moves the cursor through the whole table, so the current row is remembered
    // here and restored at the end.
    const int row = groups.recNo();
    groups.disableControls();
    // Decided once before the loop, because each post changes the very marks this answer is based
    // on.
    const int mark = m_reports.markedGroups().isEmpty() ? 1 : 0;
    for (groups.first(); !groups.eof(); groups.next()) {
        groups.edit();
        F(groups, "dane")->setAsInteger(mark);
        groups.post();
    }
    groups.setRecNo(row);
    groups.enableControls();
}

// Fills the table with the active items that have a price in the chosen column, limited by the
// marked groups, and returns the number of rows written. The rows keep the query's order, by group
// and then zbirno.
int Dm1StockReports::fillPriceList(data::MemTable& Mvlezizlez, const QString& priceGroup)
{
    const data::Session s = m_shell.scope();
    StockListFilter groups;
    groups.groups = m_reports.markedGroups();
    // The field lookup below takes a plain character pointer, so the bytes are held in a named
    // variable that lives through the whole loop; a pointer into a temporary would dangle.
    const QByteArray column = priceListColumn(priceGroup).toLatin1();
    Mvlezizlez.emptyTable();
    data::reopen(Qcenovnik, {{"kn_pgr", s.kn_pgr()}, {"knig", s.knig}, {"grupap", s.grupap}});
    int rows = 0;
    for (Qcenovnik.first(); !Qcenovnik.eof(); Qcenovnik.next()) {
        const QString grp = F(Qcenovnik, "grp")->asString();
        const Currency cena = F(Qcenovnik, column.constData())->asCurrency();
        // Only the chosen column counts: with column cena2, an item with cena1 100 and cena2 0 is
        // left out. Skipping happens before append, so no half-filled row is created.
        if (!groupPasses(groups, grp) || cena <= Currency())
            continue;
        Mvlezizlez.append();
        F(Mvlezizlez, "grp")->setAsString(grp);
        F(Mvlezizlez, "grupa_opis")->setAsString(F(Qcenovnik, "grupa_opis")->asString());
        F(Mvlezizlez, "itemno")->setAsString(F(Qcenovnik, "itemno")->asString());
        F(Mvlezizlez, "em")->setAsString(F(Qcenovnik, "em")->asString());
        F(Mvlezizlez, "opis_item")->setAsString(F(Qcenovnik, "opis_item")->asString());
        F(Mvlezizlez, "cena")->setAsCurrency(cena);
        Mvlezizlez.post();
        ++rows;
    }
    Mvlezizlez.first();
    return rows;
}

// Writes a sheet with a row per item of the group, the total in column 3 and a column per
// warehouse from 4 on. With item A holding 5 in 01 and 3 in 02, and item B 7 in 02, row 4 reads 8,
// 5, 3 and row 5 reads 7, blank, 7.
QString Dm1StockReports::groupStockWorkbook(const QString& grp, bool open)
{
    const data::Session s = m_shell.scope();
    // The caller knows the group by its short grp, but parts are selected by cgrp, so it is looked
    // up first within the session's knig and grupap.
    const QString cgrp =
        m_conn.scalar(data::Sql("select cgrp from grupaproizv where (knig=?) and (grupap=?) and (grp=?) limit 1",
                                {s.knig, s.grupap, grp}))
            .toString();
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    sheet.setColumnWidth(1, 12);
    sheet.setColumnWidth(2, 50);
    for (int col = 3; col <= 20; ++col)
        sheet.setColumnWidth(col, 10);
    // Row 3 holds the headings and row 2 the warehouse names above them, both completed as
    // warehouses turn up; items start at row 4.
    sheet.setValue(3, 1, QStringLiteral("Артикал"));
    sheet.setValue(3, 2, QStringLiteral("Име на артиклот"));
    sheet.setValue(3, 3, QStringLiteral("Вкупно"));
    sheet.rowStyle(3).bold = true;
    sheet.columnStyle(3).bold = true;

    data::reopen(Qambalaza, {{"kcg", s.kcg()}, {"cgrp", cgrp}});
    QHash<QString, int> columns;   // warehouse -> its column, in the order first met
    int row = 3;
    Qambalaza.first();
    // The outer loop runs once per item and the inner loop does the advancing. The item number is
    // copied first, since the inner loop compares each new row with it and stops at the next item
    // or at the end.
    while (!Qambalaza.eof()) {
        const QString itemno = F(Qambalaza, "itemno")->asString();
        ++row;
        sheet.setValue(row, 1, itemno);
        sheet.setValue(row, 2, F(Qambalaza, "opis_item")->asString());
        Currency total;
        for (; !Qambalaza.eof() && F(Qambalaza, "itemno")->asString() == itemno; Qambalaza.next()) {
            const QString mag = F(Qambalaza, "mag")->asString();
            auto col = columns.constFind(mag);
            if (col == columns.constEnd()) {
                // The size is taken before the insertion, so the first warehouse gets column 4,
                // the second 5 and so on, without gaps. The iterator is replaced by the one insert
                // returns, which makes *col valid for both a new and a known warehouse.
                col = columns.insert(mag, int(columns.size()) + 4);
                sheet.setValue(2, *col, F(Qambalaza, "mag_opis")->asString());
                sheet.setValue(3, *col, mag);
            }
            const Currency kolicina = F(Qambalaza, "kolicina")->asCurrency();
            sheet.setValue(row, *col, kolicina.toDouble());
            // The total is summed as Currency and turned into a double only for its cell, so
            // binary rounding does not build up.
            total += kolicina;
        }
        sheet.setValue(row, 3, total.toDouble());
    }
    return book.saveToTemp(QStringLiteral("Kovra_ZalihaPoMagacini.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

// Loads the documents of one warehouse in a period into the memory table, adding a line number and
// a running balance. It replaces the previous listing.
void Dm1StockReports::fillFinancialListing(const QString& mag, const QDate& d1, const QDate& d2)
{
    data::reopen(Qvlezizlez_fin, {{"kcg", m_shell.scope().kcg()}, {"mag", mag}, {"d1", d1}, {"d2", d2}});
    Mvlezizlez_fin.disableControls();
    Mvlezizlez_fin.emptyTable();
    // The balance starts at zero with the first document of the period; nothing from before d1 is
    // carried in.
    Currency saldo;
    int rb = 0;
    for (Qvlezizlez_fin.first(); !Qvlezizlez_fin.eof(); Qvlezizlez_fin.next()) {
        Mvlezizlez_fin.append();
        for (const char* name : {"dokbroj1", "nalog", "dok", "faktura", "nplt", "dok_opis", "fir_ime", "mag12", "mag_opis"})
            F(Mvlezizlez_fin, name)->setAsString(F(Qvlezizlez_fin, name)->asString());
        F(Mvlezizlez_fin, "rb")->setAsInteger(++rb);
        F(Mvlezizlez_fin, "broj")->setAsInteger(F(Qvlezizlez_fin, "broj")->asInteger());
        F(Mvlezizlez_fin, "vid")->setAsInteger(F(Qvlezizlez_fin, "vid")->asInteger());
        F(Mvlezizlez_fin, "data")->setAsDate(F(Qvlezizlez_fin, "data")->asDate());
        const Currency dolguva = F(Qvlezizlez_fin, "dolguva")->asCurrency();
        const Currency pobaruva = F(Qvlezizlez_fin, "pobaruva")->asCurrency();
        // Because saldo accumulates in reading order, it depends on the query's order by date and
        // vid. A row with dolguva 1000 followed by one with pobaruva 300 gives 1000 and then 700.
        saldo += dolguva - pobaruva;
        F(Mvlezizlez_fin, "dolguva")->setAsCurrency(dolguva);
        F(Mvlezizlez_fin, "pobaruva")->setAsCurrency(pobaruva);
        F(Mvlezizlez_fin, "saldo")->setAsCurrency(saldo);
        Mvlezizlez_fin.post();
    }
    Mvlezizlez_fin.first();
    Mvlezizlez_fin.enableControls();
}

// Exports what fillFinancialListing last put in the memory table; title and period are only
// printed, and do not select any rows. The running balance and the line number are not exported.
QString Dm1StockReports::financialListingWorkbook(const QString& title, const QString& period,
                                                  const std::function<QString(const QString&)>& translate, bool open)
{
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    const std::pair<int, double> widths[] = {{1, 12}, {2, 50}, {3, 10}, {4, 10}, {5, 10},
                                             {6, 15}, {7, 10}, {8, 10}, {9, 10}};
    for (const auto& [col, width] : widths)
        sheet.setColumnWidth(col, width);
    sheet.setValue(1, 2, QStringLiteral("ВЛЕЗ ИЗЛЕЗ за магацин ") + title);
    sheet.setValue(2, 2, period);
    sheet.style(1, 1).bold = true;
    // The order here must match the column numbers written in the loop below, since caption col -
    // 1 heads column col.
    const char* captions[] = {"Дата", "Фирма", "Фактура", "Налог", "ПЛТ", "Документ", "Број", "Долгува", "Побарува"};
    for (int col = 1; col <= 9; ++col) {
        const QString caption = QString::fromUtf8(captions[col - 1]);
        // translate may be empty, and calling an empty std::function would throw, so the caption
        // is then used unchanged. Only the column captions are translated, not the title.
        sheet.setValue(4, col, translate ? translate(caption) : caption);
    }
    sheet.rowStyle(4).bold = true;
    int row = 4;
    for (Mvlezizlez_fin.first(); !Mvlezizlez_fin.eof(); Mvlezizlez_fin.next()) {
        ++row;
        sheet.setValue(row, 1, F(Mvlezizlez_fin, "data")->asDate());
        sheet.setValue(row, 2, F(Mvlezizlez_fin, "fir_ime")->asString());
        sheet.setValue(row, 3, F(Mvlezizlez_fin, "faktura")->asString());
        sheet.setValue(row, 4, F(Mvlezizlez_fin, "nalog")->asString());
        sheet.setValue(row, 5, F(Mvlezizlez_fin, "nplt")->asString());
        sheet.setValue(row, 6, F(Mvlezizlez_fin, "dok_opis")->asString());
        sheet.setValue(row, 7, F(Mvlezizlez_fin, "broj")->asInteger());
        // The two amounts go through roundToUnits for the sheet alone; the memory table keeps them
        // as they were read.
        sheet.setValue(row, 8, F(Mvlezizlez_fin, "dolguva")->asCurrency().roundToUnits());
        sheet.setValue(row, 9, F(Mvlezizlez_fin, "pobaruva")->asCurrency().roundToUnits());
    }
    Mvlezizlez_fin.first();
    return book.saveToTemp(QStringLiteral("Kovra_Magacinska_finansiska_kartica.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

// Rebuilds the stock of each warehouse in the goods module's list, one after another, with the
// writer session and date passed by the caller.
void Dm1StockReports::rebuildAllWarehouses(const data::Session& writer, const QDate& today,
                                           const std::function<void(const QString&)>& status)
{
    data::Query& mags = m_goods.Qmag;
    // The warehouse list is shared with the goods module, so it is opened only when it is not
    // already active; an open list is walked as it stands, without being read again.
    if (!mags.isActive())
        mags.open();
    for (mags.first(); !mags.eof(); mags.next()) {
        const QString mag = F(mags, "mag")->asString();
        // The message is sent before the rebuild, so it names the warehouse being worked on. The
        // callback is optional and is tested before each call.
        if (status)
            status(QStringLiteral("Залихи за ") + mag);
        m_goods.stock.rebuildWarehouse(writer, mag, today);
    }
}

} // namespace kovra::stockreports
