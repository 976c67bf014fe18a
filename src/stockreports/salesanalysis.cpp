/*
 * Queries the sales and purchases of a client-year into in-memory tables and writes two workbooks
 * from them. Each query is put together from shared pieces: headers() opens the where clause and
 * further conditions follow it. The open methods each refill one table through load(), which
 * copies columns into the fields the constructor defined. The workbook methods fetch the items
 * themselves but walk the buyers or suppliers table as it stands, so openBuyers or openSuppliers
 * has to run first with the same filter.
 */
#include "stockreports/salesanalysis.h"

#include "data/connection.h"
#include "data/fields.h"
#include "data/sql.h"
#include "office/workbook.h"

#include <QHash>

namespace kovra::stockreports {

using core::Currency;
using data::F;
using data::FieldType;
using data::Sql;

namespace {

struct Def {
    const char* name;
    FieldType type;
};

// Strings get a length of 250 whatever the column's length in the database; the other types pass
// 0. The fields have to be added before createTable.
void define(data::MemTable& t, const char* name, std::initializer_list<Def> defs)
{
    t.setObjectName(QString::fromLatin1(name));
    for (const Def& d : defs)
        t.addFieldDef(QString::fromLatin1(d.name), d.type, d.type == FieldType::String ? 250 : 0);
    t.createTable();
}

// The rows of `statement` into `t` (emptied first), each column into the
// field of its name; a null leaves the field null. `row` completes a row.
void load(data::Connection& c, const Sql& statement, data::MemTable& t,
          const std::function<void(data::MemTable&)>& row = {})
{
    t.emptyTable();
    auto rs = c.query(statement);
    // Columns are matched to fields once, before the rows are read. A column without a field is
    // dropped, as firma is when supplier items go into Mvlezni_mat; a field without a column is
    // left to the row callback, as cena is.
    std::vector<std::pair<int, data::Field*>> columns;
    for (int i = 0; i < rs.columnCount(); ++i)
        if (data::Field* f = t.findField(rs.columns()[size_t(i)].name))
            columns.emplace_back(i, f);
    while (rs.next()) {
        t.append();
        for (const auto& [i, f] : columns) {
            if (rs.isNull(i))
                continue;
            switch (f->dataType()) {
            case FieldType::Currency: f->setAsCurrency(rs.amount(i)); break;
            case FieldType::Integer: f->setAsInteger(rs.value(i).toInt()); break;
            case FieldType::Date: f->setAsDate(rs.date(i)); break;
            default: f->setAsString(rs.text(i)); break;
            }
        }
        // Runs after the columns are in and before post, so it can compute from the values just
        // read and still write to the new row.
        if (row)
            row(t);
        t.post();
    }
    t.first();
}

// The headers of the filter: client-year, warehouses, kinds, period.
Sql headers(const SalesFilter& f, const QStringList& kinds)
{
    // This opens the where clause, so it must follow the from part directly, and later conditions
    // begin with "and". It expects dok1 under the alias a. Both ranges include their ends: equal
    // mag1 and mag2 select one warehouse, and a mag1 above mag2 selects nothing. The kinds must
    // not be empty, since an in-list needs at least one value.
    return Sql(" where (a.kcg=:kcg) and (a.mag between :mag1 and :mag2) and (a.dok in (:kinds))"
               " and (a.data between :d1 and :d2)")
        .bind("kcg", f.kcg)
        .bind("mag1", f.mag1)
        .bind("mag2", f.mag2)
        .bindList("kinds", QVariantList(kinds.begin(), kinds.end()))
        .bind("d1", f.d1)
        .bind("d2", f.d2);
}

// The salesman and region-or-place clauses; `e` the alias of the buyer.
Sql partnerClauses(const SalesFilter& f, const char* e)
{
    // The region wins over the place: with both set, only fir_reon is tested. The alias has to be
    // the one the query gives to firmi, b in openBuyers and e in the item and document queries.
    // With nothing set, no condition is added.
    Sql s("");
    if (f.kmc)
        s += Sql(" and (a.kmc_id=:kmc)").bind("kmc", *f.kmc);
    if (f.reon)
        s += Sql(QStringLiteral(" and (%1.fir_reon=:reon)").arg(QLatin1String(e))).bind("reon", *f.reon);
    else if (f.mesto)
        s += Sql(QStringLiteral(" and (%1.fir_mesto=:mesto)").arg(QLatin1String(e))).bind("mesto", *f.mesto);
    return s;
}

// The unit and the buyer are tested separately: with allFirms the cfirma argument is ignored, but
// a set firdel still narrows the result.
Sql buyerClauses(const SalesFilter& f, const QString& cfirma)
{
    Sql s("");
    if (f.firdel)
        s += Sql(" and (a.firdel=:firdel)").bind("firdel", *f.firdel);
    if (!f.allFirms)
        s += Sql(" and (a.cfirma=:cfirma)").bind("cfirma", cfirma);
    return s;
}

// The totals per salesman, region, place and unit leave out revr even when the filter has it,
// while the buyer, item and document queries keep it. So isk and revr become isk alone, and revr
// by itself becomes the placeholder, because the in-list of headers() must hold something.
QStringList withoutReversals(const QStringList& kinds)
{
    QStringList out = kinds;
    out.removeAll(QStringLiteral("revr"));
    if (out.isEmpty())
        out << QStringLiteral("###");
    return out;
}

// Goes after a subquery named x that has a kmc_id column. The join is an outer one, so a row whose
// salesman is not found keeps its place, with a null name.
Sql salesmanName(const SalesFilter& f)
{
    return Sql(" left outer join users u on (u.knig=:knig and u.user_id=x.kmc_id)").bind("knig", f.knig);
}

// The item rows of buyer `cfirma`, of every buyer with allFirms; with
// `perBuyer` every buyer's own rows, each with its cfirma.
Sql itemsStatement(const SalesFilter& f, const QString& cfirma, bool perBuyer)
{
    // The inner query sums the lines; the names are joined on afterwards. An item not in parts
    // keeps its row, with empty texts. Where the grouped documents differ in firdel or svaluta,
    // min picks one value. Mind the names: the result's iznos1 is the sum of iznos01, while
    // razlika uses the line's own iznos1, so lines of 100 less 70 and 50 less 40 give 40.
    Sql s(QStringLiteral("select x.*, coalesce(k.dok_opis,'') as dok_opis, coalesce(p.opis_item,'') as opis_item,"
                         " coalesce(p.zbirno,'') as zbirno, coalesce(p.em,'') as em, coalesce(p.grp,'') as grp,"
                         " coalesce(p.brend,'') as brend, coalesce(g.grupa_opis,'') as grupa_opis"
                         " from (select %1a.dok, b.itemno, sum(b.kol_iz) as kol, sum(b.iznos2) as iznos,"
                         " sum(b.iznos1-b.pobaruva_m1) as razlika, min(a.firdel) as firdel, min(a.svaluta) as svaluta,"
                         " sum(b.pobaruva_m1) as pobaruva_m1, max(b.cena02) as cena02, sum(b.iznos01) as iznos1"
                         " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1) join firmi e on (e.cfirma=a.cfirma)")
              .arg(perBuyer ? QStringLiteral("a.cfirma, ") : QString()));
    s += headers(f, f.kinds);
    s += partnerClauses(f, "e");
    if (perBuyer) {
        // The same limit on firma as in openBuyers, so that the items fit the buyers listed there.
        // Neither cfirma nor allFirms plays a part in this branch.
        s += Sql(" and (a.firma>=0)");
        if (f.firdel)
            s += Sql(" and (a.firdel=:firdel)").bind("firdel", *f.firdel);
    } else {
        s += buyerClauses(f, cfirma);
    }
    // With byPrice an item with cena02 of 10 and of 12 gives two rows; without it there is one
    // row, and max(cena02) shows 12. The a.cfirma prefix must be present here exactly when it is
    // in the select list above.
    s += Sql(QStringLiteral(" group by %1a.dok, b.itemno%2) x")
                 .arg(perBuyer ? QStringLiteral("a.cfirma, ") : QString(),
                      f.byPrice ? QStringLiteral(", b.cena02") : QString()));
    // The key of parts is put together from kn_pgr and the item number: 7 and 0012 look up 7#0012.
    s += Sql(" left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"
             " left outer join dok k on (k.dok=x.dok) left outer join grupaproizv g on (g.cgrp=p.cgrp)"
             " order by zbirno, x.itemno, x.dok, x.cena02")
             .bind("kn_pgr", f.kn_pgr);
    return s;
}

// A row of an item list as the workbooks write it.
struct ItemRow {
    // For purchases svaluta stays empty and pobaruva_m1 zero, as their statement has no such
    // columns. The cena is computed, not read.
    QString grp, grupa_opis, itemno, opis_item, em, brend, dok_opis, svaluta;
    Currency kol, cena, iznos, pobaruva_m1;
};

// The rows of an item statement per partner key (column `key`).
QHash<QString, QList<ItemRow>> itemsByPartner(data::Connection& c, const Sql& statement, const char* key)
{
    QHash<QString, QList<ItemRow>> out;
    auto rs = c.query(statement);
    auto col = [&rs](const char* name) { return rs.columnIndex(QLatin1String(name)); };
    const int k = col(key), grp = col("grp"), go = col("grupa_opis"), it = col("itemno"), oi = col("opis_item"),
              em = col("em"), br = col("brend"), dk = col("dok_opis"), sv = col("svaluta"), kol = col("kol"),
              izn = col("iznos"), pob = col("pobaruva_m1");
    while (rs.next()) {
        // A negative position means the statement lacks the column, so a default is taken instead
        // of reading it.
        ItemRow r{rs.text(grp), rs.text(go), rs.text(it), rs.text(oi), rs.text(em), rs.text(br), rs.text(dk),
                  sv < 0 ? QString() : rs.text(sv), rs.amount(kol), {}, rs.amount(izn),
                  pob < 0 ? Currency() : rs.amount(pob)};
        r.cena = averagePrice(r.iznos, r.kol);
        // The key is the column's text, and the workbooks look it up with a field's asString, so
        // both must write a partner alike. Appending keeps the statement's order within a partner.
        out[rs.text(k)].append(r);
    }
    return out;
}

// Fixes the shape both workbooks share: the title in row 2 and the headings in row 4, which is why
// their data starts in row 5. Only the headings go through tr, which must hold a function, since
// calling an empty std::function throws.
void workbookHead(office::Sheet& sheet, const QString& me1, const QString& me2, const QStringList& headings,
                  const std::function<QString(const QString&)>& tr)
{
    sheet.cell(1, 1).setBold();
    sheet.setValue(2, 1, QStringLiteral("'") + me1 + u' ' + me2);
    for (int c = 0; c < headings.size(); ++c)
        sheet.cell(4, c + 1).setValue(tr(headings.at(c))).setBold();
}

// A leading apostrophe is the spreadsheet convention for keeping an entry as text. Item codes and
// names get it; amounts are written as numbers.
QString quoted(const QString& text) { return QStringLiteral("'") + text; }

} // namespace

// Each switch adds its own document kinds, so isprat with reversi gives isk and revr. With all
// switches off the list holds only the placeholder, which keeps the in-list of headers() from
// being empty.
QStringList salesKinds(bool isprat, bool izvoz, bool gotovinski, bool ostanati, bool reversi)
{
    QStringList kinds;
    if (isprat)
        kinds << QStringLiteral("isk");
    if (izvoz)
        kinds << QStringLiteral("izvoz");
    if (gotovinski)
        kinds << QStringLiteral("is2k");
    if (ostanati)
        kinds << QStringList{QStringLiteral("povK"), QStringLiteral("OdKns"), QStringLiteral("fnod"),
                             QStringLiteral("avf"), QStringLiteral("islon"), QStringLiteral("rshd"), QStringLiteral("ii")};
    if (reversi)
        kinds << QStringLiteral("revr");
    if (kinds.isEmpty())
        kinds << QStringLiteral("###");
    return kinds;
}

// Both supplier queries use this fixed list and pass over the kinds of the filter.
QStringList purchaseKinds()
{
    return {QStringLiteral("prd"), QStringLiteral("povd"), QStringLiteral("uvoz"),
            QStringLiteral("Usl1"), QStringLiteral("pr2d"), QStringLiteral("otkb")};
}

// A quantity of zero gives a price of zero instead of a division by zero, as when a sale and its
// return cancel out. An amount of 150 over 12 gives 12.5, and -50 over -4 gives 12.5 as well.
Currency averagePrice(Currency iznos, Currency kol)
{
    return kol == Currency() ? Currency() : iznos / kol;
}

// The field names must match the column names of the statements, because load() pairs them by name
// and drops a column that has no field without any message. A new column in a query therefore
// needs its field here too.
SalesAnalysis::SalesAnalysis(data::Connection& conn) : m_conn(conn)
{
    const FieldType S = FieldType::String, I = FieldType::Integer, C = FieldType::Currency, D = FieldType::Date;
    define(Mizlezni_fir, "Qizlezni_fir",
           {{"cfirma", S}, {"firma", I}, {"fir_ime", S}, {"fir_mesto", S}, {"zbirno", S}, {"fir_reon", S},
            {"kmc_id", S}, {"firdel", S}, {"dolguva_f", C}, {"kmc_ime", S}, {"Obvrska", C}});
    define(Mizlezni_mat, "Qizlezni_mat",
           {{"dok", S}, {"dok_opis", S}, {"itemno", S}, {"opis_item", S}, {"zbirno", S}, {"em", S}, {"grp", S},
            {"grupa_opis", S}, {"brend", S}, {"kol", C}, {"iznos", C}, {"razlika", C}, {"firdel", S}, {"svaluta", S},
            {"pobaruva_m1", C}, {"cena02", C}, {"iznos1", C}, {"cena", C}});
    define(Mizlezni_doks, "Qizlezni_doks",
           {{"broj", I}, {"dok", S}, {"mag", S}, {"data", D}, {"faktura", S}, {"firma", I}, {"fir_ime", S},
            {"fir_mesto", S}, {"dolguva_f", C}, {"fir_reon", S}, {"kmc_id", S}, {"kmc_ime", S}, {"dok_opis", S},
            {"datafak", S}, {"firdel", S}, {"pobaruva_m1", C}, {"svaluta", S}});
    define(Mizlezni_komc, "Qizlezni_komc", {{"kmc_id", S}, {"kmc_ime", S}, {"dolguva_f", C}});
    define(Mizlezni_reon, "Qizlezni_reon", {{"fir_reon", S}, {"dolguva_f", C}});
    define(Mizlezni_mesto, "Qizlezni_mesto", {{"fir_mesto", S}, {"dolguva_f", C}});
    define(Mizlezni_ded, "Qizlezni_ded", {{"firdel", S}, {"firdel_opis", S}, {"dolguva_f", C}});
    define(Mvlezni_fir, "Qvlezni_fir",
           {{"firma", I}, {"fir_ime", S}, {"fir_mesto", S}, {"zbirno", S}, {"pobaruva_f", C}});
    define(Mvlezni_mat, "Qvlezni_mat",
           {{"dok", S}, {"dok_opis", S}, {"itemno", S}, {"opis_item", S}, {"zbirno", S}, {"em", S}, {"grp", S},
            {"grupa_opis", S}, {"brend", S}, {"kol", C}, {"iznos", C}, {"cena", C}});
}

void SalesAnalysis::openBuyers(const SalesFilter& f)
{
    // The receivable: the positive balance of the accounts beginning with
    // "12" per partner of the client-year.
    Sql s("select x.*, u.user_ime as kmc_ime, p.Obvrska from (select a.cfirma, a.firma, min(b.fir_ime) as fir_ime,"
          " min(b.fir_mesto) as fir_mesto, min(b.zbirno) as zbirno, min(b.fir_reon) as fir_reon,"
          " min(a.kmc_id) as kmc_id, min(a.firdel) as firdel, sum(a.dolguva_f) as dolguva_f"
          " from dok1 a join firmi b on (b.cfirma=a.cfirma)");
    s += headers(f, f.kinds);
    // Partners with a negative number are left out, and the ledger subquery below sets the same
    // limit.
    s += Sql(" and (a.firma>=0)");
    s += partnerClauses(f, "b");
    s += Sql(" group by a.cfirma, a.firma) x");
    s += salesmanName(f);
    // This balance is not narrowed by the filter's warehouses, kinds or period. A partner with
    // 1000 against 400 gets 600; one at or below zero is cut by the having clause and, through the
    // outer join, shows a null Obvrska, not 0.
    s += Sql(" left outer join (select firma, sum(dolguva-pobaruva) as Obvrska from gkniga"
             " where (kcg=:kcg) and (konto like '12%') and (firma>=0) group by firma"
             " having sum(dolguva-pobaruva)>0) p on (p.firma=x.firma)"
             " order by x.zbirno, x.firma")
             .bind("kcg", f.kcg);
    load(m_conn, s, Mizlezni_fir);
}

void SalesAnalysis::openItems(const SalesFilter& f, const QString& cfirma)
{
    // The price comes from the summed amount and quantity of the row, not from averaging line
    // prices: amounts of 50 and 270 over quantities of 10 and 30 give 320 / 40 = 8.
    load(m_conn, itemsStatement(f, cfirma, false), Mizlezni_mat, [](data::MemTable& t) {
        F(t, "cena")->setAsCurrency(averagePrice(F(t, "iznos")->asCurrency(), F(t, "kol")->asCurrency()));
    });
}

void SalesAnalysis::openDocuments(const SalesFilter& f, const QString& cfirma)
{
    // One row per document, nothing summed, with the filter's kinds taken as they are. A document
    // needs its partner in firmi to appear, but one whose kind is not in dok still does, with a
    // null dok_opis.
    Sql s("select x.*, u.user_ime as kmc_ime from (select a.broj, a.dok, a.mag, a.data, a.faktura, a.firma,"
          " e.fir_ime, e.fir_mesto, a.dolguva_f, e.fir_reon, a.kmc_id, k.dok_opis, a.datafak, a.firdel,"
          " a.pobaruva_m1, a.svaluta"
          " from dok1 a join firmi e on (e.cfirma=a.cfirma) left outer join dok k on (k.dok=a.dok)");
    s += headers(f, f.kinds);
    s += partnerClauses(f, "e");
    s += buyerClauses(f, cfirma);
    s += Sql(") x");
    s += salesmanName(f);
    s += Sql(" order by x.data, x.mag, x.dok, x.broj");
    load(m_conn, s, Mizlezni_doks);
}

void SalesAnalysis::openSalesmen(const SalesFilter& f)
{
    // Of the filter only the client-year, warehouses, period and kinds apply; a chosen salesman,
    // region, place, unit or buyer does not narrow this list.
    Sql s("select x.*, u.user_ime as kmc_ime from (select a.kmc_id, sum(a.dolguva_f) as dolguva_f from dok1 a");
    s += headers(f, withoutReversals(f.kinds));
    s += Sql(" and (a.firma>=0) group by a.kmc_id) x");
    s += salesmanName(f);
    s += Sql(" order by x.kmc_id");
    load(m_conn, s, Mizlezni_komc);
}

void SalesAnalysis::openRegions(const SalesFilter& f)
{
    // The region belongs to the partner, not to the document, hence the join to firmi. Partners
    // with a null region form a group of their own.
    Sql s("select b.fir_reon, sum(a.dolguva_f) as dolguva_f from dok1 a join firmi b on (b.cfirma=a.cfirma)");
    s += headers(f, withoutReversals(f.kinds));
    s += Sql(" group by b.fir_reon order by b.fir_reon");
    load(m_conn, s, Mizlezni_reon);
}

void SalesAnalysis::openPlaces(const SalesFilter& f)
{
    // The same documents as in openRegions, grouped by place, so for one filter both lists add up
    // to the same total.
    Sql s("select b.fir_mesto, sum(a.dolguva_f) as dolguva_f from dok1 a join firmi b on (b.cfirma=a.cfirma)");
    s += headers(f, withoutReversals(f.kinds));
    s += Sql(" group by b.fir_mesto order by b.fir_mesto");
    load(m_conn, s, Mizlezni_mesto);
}

void SalesAnalysis::openUnits(const SalesFilter& f, int firma)
{
    // Takes the buyer's number firma, where the item and document queries take cfirma. The join to
    // fir_del is an inner one on buyer and unit, so a document without a matching unit counts in
    // no row.
    Sql s("select a.firdel, min(d.firdel_opis) as firdel_opis, sum(a.dolguva_f) as dolguva_f"
          " from dok1 a join fir_del d on (d.cfirma=a.cfirma and d.firdel=a.firdel)");
    s += headers(f, withoutReversals(f.kinds));
    s += Sql(" and (a.firma=:firma) group by a.firdel order by a.firdel").bind("firma", firma);
    load(m_conn, s, Mizlezni_ded);
}

void SalesAnalysis::openSuppliers(const SalesFilter& f)
{
    // Purchases are summed from pobaruva_f, where sales use dolguva_f. The number must be above 0,
    // so firma 0, which the buyers' list admits, is left out. The salesman, region and place of
    // the filter are not applied.
    Sql s("select a.firma, min(b.fir_ime) as fir_ime, min(b.fir_mesto) as fir_mesto, min(b.zbirno) as zbirno,"
          " sum(a.pobaruva_f) as pobaruva_f from dok1 a join firmi b on (b.cfirma=a.cfirma)");
    s += headers(f, purchaseKinds());
    s += Sql(" and (a.firma>0) group by a.firma order by zbirno, a.firma");
    load(m_conn, s, Mvlezni_fir);
}

namespace {

Sql supplierItemsStatement(const SalesFilter& f, std::optional<int> firma)
{
    // The quantity is the sum of kol0, where the sales statement sums kol_iz; the amount is iznos2
    // in both. The firma column is selected so that itemsByPartner can use it as its key.
    Sql s(QStringLiteral("select x.*, coalesce(k.dok_opis,'') as dok_opis, coalesce(p.opis_item,'') as opis_item,"
                         " coalesce(p.zbirno,'') as zbirno, coalesce(p.em,'') as em, coalesce(p.grp,'') as grp,"
                         " coalesce(p.brend,'') as brend, coalesce(g.grupa_opis,'') as grupa_opis"
                         " from (select a.firma, a.dok, b.itemno, sum(b.kol0) as kol, sum(b.iznos2) as iznos"
                         " from dok1 a join dok2 b on (b.dokbroj1=a.dokbroj1)"));
    s += headers(f, purchaseKinds());
    // With a number the rows are one supplier's, for openSupplierItems; without one they cover the
    // same suppliers as openSuppliers, for the workbook.
    if (firma)
        s += Sql(" and (a.firma=:firma)").bind("firma", *firma);
    else
        s += Sql(" and (a.firma>0)");
    s += Sql(" group by a.firma, a.dok, b.itemno) x");
    s += Sql(" left outer join parts p on (p.citemno=concat(:kn_pgr,'#',x.itemno))"
             " left outer join dok k on (k.dok=x.dok) left outer join grupaproizv g on (g.cgrp=p.cgrp)"
             " order by zbirno, x.itemno, x.dok")
             .bind("kn_pgr", f.kn_pgr);
    return s;
}

} // namespace

void SalesAnalysis::openSupplierItems(const SalesFilter& f, int firma)
{
    // The price is computed as in openItems, since the statement has no cena column.
    load(m_conn, supplierItemsStatement(f, firma), Mvlezni_mat, [](data::MemTable& t) {
        F(t, "cena")->setAsCurrency(averagePrice(F(t, "iznos")->asCurrency(), F(t, "kol")->asCurrency()));
    });
}

QString SalesAnalysis::salesWorkbook(const SalesFilter& f, const QString& me1, const QString& me2,
                                     const std::function<QString(const QString&)>& tr, bool open)
{
    // One statement fetches the items of all buyers and the hash shares them out, which saves a
    // query per buyer.
    const QHash<QString, QList<ItemRow>> items = itemsByPartner(m_conn, itemsStatement(f, QString(), true), "cfirma");
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    for (const auto& [c, w] : {std::pair{1, 15.0}, {2, 10.0}, {3, 25.0}, {6, 15.0}})
        sheet.setColumnWidth(c, w);
    workbookHead(sheet, me1, me2,
                 {QStringLiteral("Купувач"), QStringLiteral("Место"), QStringLiteral("Комерцијалист"),
                  QStringLiteral("Реон"), QStringLiteral("Група"), QStringLiteral("Опис група"),
                  QStringLiteral("Артикал"), QStringLiteral("Име на артиклот"), QStringLiteral("ем"),
                  QStringLiteral("Количина"), QStringLiteral("Цена"), QStringLiteral("Износ"),
                  QStringLiteral("Бренд"), QStringLiteral("Документ"), QStringLiteral("Валута"),
                  QStringLiteral("Маг.вреdност")},
                 tr);
    int row = 5;
    data::MemTable& b = Mizlezni_fir;
    for (b.first(); !b.eof(); b.next()) {
        // A buyer without items gives an empty list and so no row, and items of a buyer not in the
        // table are not written.
        for (const ItemRow& r : items.value(F(b, "cfirma")->asString())) {
            // The column number runs on through the loops below, so their order is the column
            // order: 4 buyer texts, 5 item texts, 3 numbers, 3 texts and 1 amount fill the 16
            // headings. A change to one side needs the same change to the other.
            int c = 1;
            for (const char* name : {"fir_ime", "fir_mesto", "kmc_ime", "fir_reon"})
                sheet.setValue(row, c++, F(b, name)->asString());
            for (const QString& t : {r.grp, r.grupa_opis, r.itemno, r.opis_item, r.em})
                sheet.setValue(row, c++, quoted(t));
            for (Currency v : {r.kol, r.cena, r.iznos})
                sheet.setValue(row, c++, v.toDouble());
            for (const QString& t : {r.brend, r.dok_opis, r.svaluta})
                sheet.setValue(row, c++, quoted(t));
            sheet.setValue(row, c++, r.pobaruva_m1.toDouble());
            ++row;
        }
    }
    // The walk has moved the table's current row; it ends on the first row, not on the one that
    // was current before the call.
    b.first();
    return book.saveToTemp(QStringLiteral("Kovra_Analiza Prodazba.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

QString SalesAnalysis::purchaseWorkbook(const SalesFilter& f, const QString& me1, const QString& me2,
                                        const std::function<QString(const QString&)>& tr, bool open)
{
    const QHash<QString, QList<ItemRow>> items =
        itemsByPartner(m_conn, supplierItemsStatement(f, std::nullopt), "firma");
    office::Workbook book;
    office::Sheet& sheet = book.sheet(1);
    for (const auto& [c, w] : {std::pair{1, 15.0}, {2, 10.0}, {4, 15.0}})
        sheet.setColumnWidth(c, w);
    workbookHead(sheet, me1, me2,
                 {QStringLiteral("Добавувач"), QStringLiteral("Место"), QStringLiteral("Група"),
                  QStringLiteral("Опис група"), QStringLiteral("Артикал"), QStringLiteral("Име на артиклот"),
                  QStringLiteral("ем"), QStringLiteral("Количина"), QStringLiteral("Цена"), QStringLiteral("Износ"),
                  QStringLiteral("Бренд"), QStringLiteral("Документ")},
                 tr);
    int row = 5;
    // The suppliers are taken in the order openSuppliers left them, by zbirno and number.
    data::MemTable& s = Mvlezni_fir;
    for (s.first(); !s.eof(); s.next()) {
        for (const ItemRow& r : items.value(F(s, "firma")->asString())) {
            // Here 2 supplier texts, 5 item texts, 3 numbers and 2 texts fill the 12 headings, in
            // that order.
            int c = 1;
            for (const char* name : {"fir_ime", "fir_mesto"})
                sheet.setValue(row, c++, F(s, name)->asString());
            for (const QString& t : {r.grp, r.grupa_opis, r.itemno, r.opis_item, r.em})
                sheet.setValue(row, c++, quoted(t));
            for (Currency v : {r.kol, r.cena, r.iznos})
                sheet.setValue(row, c++, v.toDouble());
            for (const QString& t : {r.brend, r.dok_opis})
                sheet.setValue(row, c++, quoted(t));
            ++row;
        }
    }
    s.first();
    return book.saveToTemp(QStringLiteral("Kovra_Analiza Nabavka.xlsx"),
                           open ? office::Workbook::Open::Yes : office::Workbook::Open::No);
}

} // namespace kovra::stockreports
